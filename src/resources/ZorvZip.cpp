/*
 * Reads zip files through zziplib, offering an archive with a listing of its entries and a stream
 * for reading one entry. load() opens the directory and copies its entries into mFileList, which
 * the list and find methods filter, while open() and exists() ask zziplib directly. The directory
 * is held by a shared ZipDirectoryHandle, which each opened stream also keeps, so a stream can
 * outlive unload(). A stream reads through a cache that holds bytes already delivered, for short
 * backward skips, followed by bytes read ahead.
 */
#include "ZorvZip.h"

#include <algorithm>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <zzip/zzip.h>

#include "ZorvException.h"
#include "ZorvStringUtil.h"
#include "resources/ZorvResourcesLog.h"

namespace Zorv {

// Closes the directory when the last shared owner lets go. Copying is disabled because two copies
// would close the same ZZIP_DIR twice.
struct ZipDirectoryHandle {
    explicit ZipDirectoryHandle(ZZIP_DIR* d) : dir(d) {}
    ~ZipDirectoryHandle() {
        if (dir) zzip_dir_close(dir);
    }
    ZipDirectoryHandle(const ZipDirectoryHandle&) = delete;
    ZipDirectoryHandle& operator=(const ZipDirectoryHandle&) = delete;
    ZZIP_DIR* dir;
};

namespace {
// Stored as compressedSize to mark an entry as a folder; the list and find methods compare against
// it to tell folders from files.
const size_t FOLDER_MARK = 0xFFFFFFFF;
// zziplib's entry open reads the new-style flag, its directory look-up the old one (O_APPEND).
const int ZIP_NOCASE = ZZIP_CASELESS | ZZIP_CASEINSENSITIVE;

/// Zip entry names always separate folders with "/".
String zipPattern(const String& pattern) {
    String p = pattern;
    std::replace(p.begin(), p.end(), '\\', '/');
    return p;
}
} // namespace

ZipArchive::ZipArchive(const String& name, const String& archType) : Archive(name, archType) {}

ZipArchive::~ZipArchive() { unload(); }

String ZipArchive::getZzipErrorDescription(int zzipError) {
    switch (zzipError) {
    case ZZIP_NO_ERROR:
        return String();
    case ZZIP_OUTOFMEM:
        return "Out of memory.";
    case ZZIP_DIR_OPEN:
    case ZZIP_DIR_STAT:
    case ZZIP_DIR_SEEK:
    case ZZIP_DIR_READ:
        return "Unable to read zip file.";
    case ZZIP_UNSUPP_COMPR:
        return "Unsupported compression format.";
    case ZZIP_CORRUPTED:
        return "Corrupted archive.";
    default:
        return "Unknown error.";
    }
}

// Returns normally for ZZIP_NO_ERROR, so it can be called on a result without testing it first.
void ZipArchive::checkZzipError(int zzipError, const String& operation) const {
    if (zzipError != ZZIP_NO_ERROR)
        ZORV_EXCEPT(Exception::ERR_INTERNAL,
                    mName + " - error whilst " + operation + ": " + getZzipErrorDescription(zzipError),
                    "ZipArchive::checkZzipError");
}

// Does nothing when already loaded, so mFileList is not filled twice. A failed open throws before
// mZzipDir is set, which leaves the archive unloaded.
void ZipArchive::load() {
    if (mZzipDir) return;
    zzip_error_t zzipError = ZZIP_NO_ERROR;
    ZZIP_DIR* dir = zzip_dir_open(mName.c_str(), &zzipError);
    // A missing directory without an error code would pass the test below, so it is given one.
    if (!dir && zzipError == ZZIP_NO_ERROR) zzipError = ZZIP_DIR_OPEN;
    if (zzipError != ZZIP_NO_ERROR) {
        // Close by hand, as no ZipDirectoryHandle owns the directory yet and checkZzipError()
        // throws.
        if (dir) zzip_dir_close(dir);
        checkZzipError(zzipError, "opening archive");
    }
    mZzipDir = ZipDirectoryHandlePtr(new ZipDirectoryHandle(dir));

    ZZIP_DIRENT zzipEntry;
    while (zzip_dir_read(dir, &zzipEntry)) {
        if (!zzipEntry.d_name) continue;
        FileInfo info;
        info.archive = this;
        info.filename = zzipEntry.d_name;
        // An empty base name is what identifies a folder: "gfx/ui/" ends in the separator, so
        // nothing is left after it. Without the slash, the second split gives the base name "ui".
        StringUtil::splitFilename(info.filename, info.basename, info.path);
        // zziplib reports sizes as int; the central directory holds them unsigned 32-bit.
        info.compressedSize = static_cast<uint32>(zzipEntry.d_csize);
        info.uncompressedSize = static_cast<uint32>(zzipEntry.st_size);
        if (info.basename.empty()) {
            // A folder entry: "path/name/".
            info.filename = info.filename.substr(0, info.filename.size() - 1);
            StringUtil::splitFilename(info.filename, info.basename, info.path);
            info.compressedSize = FOLDER_MARK;
        }
        mFileList.push_back(std::move(info));
    }
}

void ZipArchive::unload() {
    // Streams still open keep the directory alive through their own handle.
    mZzipDir.setNull();
    mFileList.clear();
}

// Failure is logged and gives a null stream instead of an exception. The second parameter is
// unused because entries can only be read.
DataStreamPtr ZipArchive::open(const String& filename, bool) const {
    if (!mZzipDir) {
        resourcesLog(mName + " - Unable to open file " + filename + ", error was 'archive not loaded'");
        return DataStreamPtr();
    }
    ZZIP_DIR* dir = mZzipDir->dir;
    ZZIP_FILE* zzipFile = zzip_file_open(dir, filename.c_str(), ZIP_NOCASE);
    if (!zzipFile) {
        const int zerr = zzip_error(dir);
        resourcesLog(mName + " - Unable to open file " + filename + ", error was '" +
                     getZzipErrorDescription(zerr) + "'");
        return DataStreamPtr();
    }
    ZZIP_STAT zstat;
    if (zzip_file_stat(zzipFile, &zstat) != 0) zstat.st_size = 0;
    // The cast to uint32 comes before the widening to size_t: a size of 3000000000 arrives as the
    // int -1294967296 and would otherwise be sign-extended to a huge value.
    ZipDataStream* stream = new ZipDataStream(filename, zzipFile, static_cast<uint32>(zstat.st_size));
    // From here on the stream shares the directory, which zziplib needs for as long as the entry
    // is open.
    stream->_setDirectoryHandle(mZzipDir);
    return DataStreamPtr(stream);
}

DataStreamPtr ZipArchive::create(const String&) const {
    ZORV_EXCEPT(Exception::ERR_NOT_IMPLEMENTED, "Modification of zipped archives is not supported",
                "ZipArchive::create");
}

void ZipArchive::remove(const String&) const {}

// Returns either folders or files, not both: dirs has to equal the entry's folder state. Without
// recursive, entries with a path are left out.
StringVectorPtr ZipArchive::list(bool recursive, bool dirs) {
    StringVectorPtr ret(new StringVector());
    for (const FileInfo& fi : mFileList)
        if ((dirs == (fi.compressedSize == FOLDER_MARK)) && (recursive || fi.path.empty()))
            ret->push_back(fi.filename);
    return ret;
}

FileInfoListPtr ZipArchive::listFileInfo(bool recursive, bool dirs) {
    FileInfoListPtr ret(new FileInfoList());
    for (const FileInfo& fi : mFileList)
        if ((dirs == (fi.compressedSize == FOLDER_MARK)) && (recursive || fi.path.empty())) ret->push_back(fi);
    return ret;
}

StringVectorPtr ZipArchive::find(const String& rawPattern, bool recursive, bool dirs) {
    StringVectorPtr ret(new StringVector());
    const String pattern = zipPattern(rawPattern);
    const bool fullMatch = pattern.find('/') != String::npos;
    for (const FileInfo& fi : mFileList) {
        if (dirs != (fi.compressedSize == FOLDER_MARK)) continue;
        if (fullMatch) {
            if (StringUtil::match(fi.filename, pattern, false)) ret->push_back(fi.filename);
        } else if ((recursive || fi.path.empty()) && StringUtil::match(fi.basename, pattern, false)) {
            ret->push_back(fi.filename);
        }
    }
    return ret;
}

// Selects by the same rules as find() but returns copies of the full records; a change to the
// matching must be made in both.
FileInfoListPtr ZipArchive::findFileInfo(const String& rawPattern, bool recursive, bool dirs) {
    FileInfoListPtr ret(new FileInfoList());
    const String pattern = zipPattern(rawPattern);
    const bool fullMatch = pattern.find('/') != String::npos;
    for (const FileInfo& fi : mFileList) {
        if (dirs != (fi.compressedSize == FOLDER_MARK)) continue;
        if (fullMatch) {
            if (StringUtil::match(fi.filename, pattern, false)) ret->push_back(fi);
        } else if ((recursive || fi.path.empty()) && StringUtil::match(fi.basename, pattern, false)) {
            ret->push_back(fi);
        }
    }
    return ret;
}

// An archive that is not loaded reports every name as absent.
bool ZipArchive::exists(const String& filename) {
    if (!mZzipDir) return false;
    ZZIP_STAT zstat;
    return zzip_dir_stat(mZzipDir->dir, filename.c_str(), &zstat, ZIP_NOCASE) == ZZIP_NO_ERROR;
}

// The time is that of the archive file itself, whichever entry is asked for, and 0 if the file
// cannot be examined.
time_t ZipArchive::getModifiedTime(const String&) {
    struct stat st;
    if (::stat(mName.c_str(), &st) != 0) return 0;
    return st.st_mtime;
}

// ---------------------------------------------------------------------------------------------

ZipDataStream::ZipDataStream(ZZIP_FILE* zzipFile, size_t uncompressedSize)
    : DataStream(READ), mZzipFile(zzipFile) {
    mSize = uncompressedSize;
}

ZipDataStream::ZipDataStream(const String& name, ZZIP_FILE* zzipFile, size_t uncompressedSize)
    : DataStream(name, READ), mZzipFile(zzipFile) {
    mSize = uncompressedSize;
}

ZipDataStream::~ZipDataStream() { close(); }

void ZipDataStream::_setDirectoryHandle(const ZipDirectoryHandlePtr& handle) { mDirHandle = handle; }

namespace {
// Room for a full look-behind tail plus one full read-ahead, so refill() can ask for at least
// READ_AHEAD_SIZE bytes whatever it keeps.
const size_t CACHE_CAPACITY = ZipDataStream::LOOK_BEHIND_SIZE + ZipDataStream::READ_AHEAD_SIZE;
}

void ZipDataStream::throwReadError() const {
    ZZIP_DIR* dir = zzip_dirhandle(mZzipFile);
    const String msg = dir ? zzip_strerror_of(dir) : "unknown error";
    ZORV_EXCEPT(Exception::ERR_INTERNAL, mName + " - error from zziplib: " + msg, "ZipDataStream::read");
}

// Call this with no pending bytes. Bytes before mCachePos have been delivered and those from there
// to mCacheValid are pending; afterwards the kept tail lies in front and new data behind it. At
// the end of the entry nothing is added, so the two positions stay equal, which read() takes as
// its signal to stop.
void ZipDataStream::refill() {
    if (!mCache) mCache = new uchar[CACHE_CAPACITY];
    // Everything in the cache has been delivered: keep its tail for backward skips.
    const size_t keep = std::min(mCacheValid, LOOK_BEHIND_SIZE);
    std::memmove(mCache, mCache + mCacheValid - keep, keep);
    // Set before reading, so that the positions still describe the kept tail if the read throws.
    mCacheValid = mCachePos = keep;
    const zzip_ssize_t r = zzip_file_read(mZzipFile, mCache + keep, CACHE_CAPACITY - keep);
    if (r < 0) throwReadError();
    mCacheValid += static_cast<size_t>(r);
}

// Records bytes that went straight to the caller, so that backward skips work after large reads
// too. A big block supplies the whole tail, a smaller one is appended if it fits, and otherwise
// the oldest cached bytes make way. Nothing may be pending on entry, as the new bytes must follow
// directly on the cached ones.
void ZipDataStream::keepDelivered(const uchar* data, size_t fresh) {
    if (!mCache) mCache = new uchar[CACHE_CAPACITY];
    if (fresh >= LOOK_BEHIND_SIZE) {
        std::memcpy(mCache, data + fresh - LOOK_BEHIND_SIZE, LOOK_BEHIND_SIZE);
        mCacheValid = LOOK_BEHIND_SIZE;
    } else if (mCacheValid + fresh <= CACHE_CAPACITY) {
        std::memcpy(mCache + mCacheValid, data, fresh);
        mCacheValid += fresh;
    } else {
        const size_t keep = LOOK_BEHIND_SIZE - fresh;
        std::memmove(mCache, mCache + mCacheValid - keep, keep);
        std::memcpy(mCache + keep, data, fresh);
        mCacheValid = LOOK_BEHIND_SIZE;
    }
    mCachePos = mCacheValid;
}

// Serves pending bytes first, then either refills or reads directly. With 10 pending and 30
// wanted, 10 come from the cache and the remaining 20 go through refill() if that is below
// READ_AHEAD_SIZE. The result is less than count at the end of the entry.
size_t ZipDataStream::read(void* buf, size_t count) {
    if (!mZzipFile || count == 0) return 0;
    uchar* out = static_cast<uchar*>(buf);
    size_t served = 0;
    while (served < count) {
        const size_t pending = mCacheValid - mCachePos;
        if (pending > 0) {
            const size_t n = std::min(count - served, pending);
            std::memcpy(out + served, mCache + mCachePos, n);
            mCachePos += n;
            served += n;
            continue;
        }
        const size_t wanted = count - served;
        if (wanted >= READ_AHEAD_SIZE) {
            // Large reads go straight into the caller's buffer.
            const zzip_ssize_t r = zzip_file_read(mZzipFile, out + served, wanted);
            if (r < 0) throwReadError();
            keepDelivered(out + served, static_cast<size_t>(r));
            served += static_cast<size_t>(r);
            break;
        }
        refill();
        if (mCacheValid == mCachePos) break; // the end of the entry
    }
    return served;
}

void ZipDataStream::skip(long count) {
    if (!mZzipFile) return;
    const size_t pending = mCacheValid - mCachePos;
    // The negative case is written so that the lowest long does not overflow on negation: for -5
    // it computes 4 + 1 = 5 and compares that with the delivered bytes still cached.
    if (count >= 0 ? static_cast<size_t>(count) <= pending : static_cast<size_t>(-(count + 1)) + 1 <= mCachePos) {
        mCachePos = static_cast<size_t>(static_cast<long>(mCachePos) + count);
        return;
    }
    // Past the cache: the logical position is the entry's position less the pending bytes, in
    // either direction.
    const size_t here = tell();
    if (here == static_cast<size_t>(-1)) return;
    long target = static_cast<long>(here) + count;
    if (target < 0) target = 0;
    seekEntry(static_cast<size_t>(target));
}

// The cache must be dropped, since its bytes would no longer adjoin the entry's new position.
void ZipDataStream::seekEntry(size_t target) {
    mCacheValid = mCachePos = 0;
    if (target > mSize) target = mSize;
    zzip_seek(mZzipFile, static_cast<zzip_off_t>(target), SEEK_SET);
}

// Turned into a relative skip so that a target inside the cache needs no seek in the compressed
// entry.
void ZipDataStream::seek(size_t pos) {
    if (!mZzipFile) return;
    const size_t here = tell();
    if (here == static_cast<size_t>(-1)) {
        seekEntry(pos);
        return;
    }
    if (pos > mSize) pos = mSize;
    skip(static_cast<long>(pos) - static_cast<long>(here));
}

size_t ZipDataStream::tell() const {
    if (!mZzipFile) return static_cast<size_t>(-1);
    const zzip_off_t pos = zzip_tell(mZzipFile);
    if (pos < 0) return static_cast<size_t>(-1);
    // zziplib has already read past the pending bytes, which the caller has not seen: with the
    // entry at 500 and 120 pending, the stream is at 380.
    return static_cast<size_t>(pos) - (mCacheValid - mCachePos);
}

bool ZipDataStream::eof() const {
    const size_t pos = tell();
    return pos == static_cast<size_t>(-1) || pos >= mSize;
}

// Can be called again, as the destructor does, because the pointers are cleared. The entry is
// closed before the directory handle is released, since that release may close the directory it
// belongs to.
void ZipDataStream::close() {
    mCacheValid = mCachePos = 0;
    delete[] mCache;
    mCache = nullptr;
    if (mZzipFile) {
        zzip_file_close(mZzipFile);
        mZzipFile = nullptr;
    }
    mDirHandle.setNull();
}

// ---------------------------------------------------------------------------------------------

ZipArchiveFactory::~ZipArchiveFactory() = default;

const String& ZipArchiveFactory::getType() const {
    static const String name = "Zip";
    return name;
}

// The caller receives ownership and gives the archive back through destroyInstance().
Archive* ZipArchiveFactory::createInstance(const String& name) { return new ZipArchive(name, getType()); }

void ZipArchiveFactory::destroyInstance(Archive* arch) { delete arch; }

} // namespace Zorv
