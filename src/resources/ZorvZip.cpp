/*
 * Reads zip archives through zziplib and hands out their entries as seekable streams. Loading
 * first checks the central directory against the file's own bytes and keeps the name and sizes of
 * each entry that passes; listing, existence tests and opening all go by that set. The archive and
 * its open streams share one directory handle, so a stream can outlive an unload. A stream reads
 * through a cache that holds bytes already delivered as well as bytes still pending, which makes
 * short steps backwards cheap. Until load() has succeeded, look-ups find nothing and open()
 * returns a null stream.
 */
#include "ZorvZip.h"

#include <algorithm>
#include <cstring>
#include <fcntl.h>
#include <fstream>
#include <set>
#include <tuple>
#include <sys/stat.h>
#include <zzip/zzip.h>

#include "ZorvException.h"
#include "ZorvStringUtil.h"
#include "resources/ZorvResourcesLog.h"

namespace Zorv {

namespace {
/// Name, compressed and uncompressed size of one entry whose sizes agree with the file.
typedef std::tuple<String, uint32, uint32> CheckedEntry;
} // namespace

// Owns the zziplib directory together with the set of entries that passed the checks. The archive
// and each open stream hold it by shared pointer, and the last one to let go closes the directory.
// Copying is disabled because two copies would close the same directory twice.
struct ZipDirectoryHandle {
    explicit ZipDirectoryHandle(ZZIP_DIR* d) : dir(d) {}
    ~ZipDirectoryHandle() {
        if (dir) zzip_dir_close(dir);
    }
    ZipDirectoryHandle(const ZipDirectoryHandle&) = delete;
    ZipDirectoryHandle& operator=(const ZipDirectoryHandle&) = delete;
    /// Whether zziplib's view of an entry is one that was checked against the file.
    bool checked(const char* name, zzip_ssize_t csize, zzip_off_t usize) const {
        // The casts undo zziplib's signed sizes: 3000000000 bytes arrive as the int -1294967296
        // and become 3000000000 again as uint32. Name and both sizes must match together, so a
        // same-named entry with other sizes is not accepted.
        return name && entries.count(CheckedEntry(name, static_cast<uint32>(csize), static_cast<uint32>(usize)));
    }
    ZZIP_DIR* dir;
    std::set<CheckedEntry> entries;
};

namespace {
// Stored as the compressed size of folder entries, which is how the listing methods tell folders
// from files. No file can carry it by chance, since checkCentralDirectory() rejects a compressed
// size of 0xFFFFFFFF.
const size_t FOLDER_MARK = 0xFFFFFFFF;
// zziplib's entry open reads the new-style flag, its directory look-up the old one (O_APPEND).
const int ZIP_NOCASE = ZZIP_CASELESS | ZZIP_CASEINSENSITIVE;

// Deflate cannot expand data more than about 1032 times (a long run coded as repeated matches).
const uint64 MAX_DEFLATE_RATIO = 1032;
const uint32 EOCD_SIGNATURE = 0x06054b50, CENTRAL_SIGNATURE = 0x02014b50, LOCAL_SIGNATURE = 0x04034b50;
// Lengths of the fixed part of each record, before its name, extra field or comment. MAX_COMMENT
// is the largest value the 16-bit comment length can hold.
const size_t EOCD_SIZE = 22, CENTRAL_SIZE = 46, LOCAL_SIZE = 30, MAX_COMMENT = 0xFFFF;

// Assembling from single bytes keeps the result independent of the host's byte order and of
// alignment. The bytes 50 4B 05 06 give 0x4B50 and 0x0605, which le32 joins to 0x06054B50.
uint32 le16(const uchar* p) { return uint32(p[0]) | uint32(p[1]) << 8; }
uint32 le32(const uchar* p) { return le16(p) | le16(p + 2) << 16; }

/**
 * The central directory's entries that stand checks against the archive: the local header is where
 * the directory says, the data ends before the directory starts, and the uncompressed size is one
 * that the compressed data can produce. zziplib takes these sizes on trust, and readers allocate by
 * them. An entry that fails is left out and described in `faults`; a directory that cannot be walked
 * throws its description.
 */
std::set<CheckedEntry> checkCentralDirectory(const String& path, StringVector& faults) {
    std::ifstream file(path, std::ios::binary);
    file.seekg(0, std::ios::end);
    const std::streamoff end = file.tellg();
    if (!file || end < std::streamoff(EOCD_SIZE)) throw String("the file is too short for a zip directory");
    const uint64 fileSize = uint64(end);
    // Each read seeks to an absolute offset, so calls may come in any order. A short read throws
    // and thereby rejects the whole archive, which is why the entry loop tests an offset before
    // reading there.
    auto readAt = [&](uint64 offset, uchar* out, size_t count) {
        file.seekg(std::streamoff(offset));
        file.read(reinterpret_cast<char*>(out), std::streamsize(count));
        if (!file) throw String("the file ends inside a zip header");
    };

    // The end record is the last signature whose comment reaches the end of the file at most.
    const size_t tailSize = size_t(std::min<uint64>(fileSize, EOCD_SIZE + MAX_COMMENT));
    std::vector<uchar> tail(tailSize);
    readAt(fileSize - tailSize, tail.data(), tailSize);
    // One past the last place where an end record fits, because the loop condition decrements
    // before the body runs. With a tail of 100 bytes, it starts at 79 and the first position tried
    // is 78; the last is 0.
    size_t at = tailSize - EOCD_SIZE + 1;
    bool found = false;
    while (at-- > 0) {
        // The comment length weeds out signature bytes that merely occur in other data. In a
        // 100-byte tail, a match at 78 with comment length 0 ends at exactly 100 and is taken;
        // with length 1 it would end at 101 and the search goes on.
        if (le32(&tail[at]) == EOCD_SIGNATURE && at + EOCD_SIZE + le16(&tail[at + 20]) <= tailSize) {
            found = true;
            break;
        }
    }
    if (!found) throw String("no end of central directory record");
    // Turns the index in the tail into a file offset. For a file of 100000 bytes the tail is 65557
    // long and starts at 34443, so index 65535 means offset 99978.
    const uint64 eocdOffset = fileSize - tailSize + at;
    const uint32 entries = le16(&tail[at + 10]);
    const uint64 directorySize = le32(&tail[at + 12]), directoryOffset = le32(&tail[at + 16]);
    // Both values come from 32-bit fields, so their 64-bit sum cannot wrap. Passing this test also
    // bounds the buffer allocated next by the size of the file.
    if (directoryOffset + directorySize > eocdOffset)
        throw String("the central directory reaches past its end record");

    std::vector<uchar> directory(static_cast<size_t>(directorySize));
    if (directorySize) readAt(directoryOffset, directory.data(), directory.size());
    std::set<CheckedEntry> checked;
    size_t pos = 0;
    for (uint32 i = 0; i < entries; ++i) {
        // The length test has to come first: it keeps the signature, and the fixed fields read
        // below, inside the buffer. It also catches a preceding entry whose extra field or comment
        // ran past the end.
        if (pos + CENTRAL_SIZE > directory.size() || le32(&directory[pos]) != CENTRAL_SIGNATURE)
            throw String("the central directory holds fewer entries than it announces");
        const uchar* h = &directory[pos];
        const uint32 method = le16(h + 10), csize = le32(h + 20), usize = le32(h + 24);
        const size_t nameLength = le16(h + 28), extraLength = le16(h + 30), commentLength = le16(h + 32);
        const uint64 localOffset = le32(h + 42);
        if (pos + CENTRAL_SIZE + nameLength > directory.size())
            throw String("an entry name runs past the central directory");
        const String name(reinterpret_cast<const char*>(h + CENTRAL_SIZE), nameLength);
        // Advance before any of the checks below can skip the entry; otherwise the next turn would
        // parse the same header again.
        pos += CENTRAL_SIZE + nameLength + extraLength + commentLength;
        const String what = "entry \"" + name + "\" ";
        // In the zip format these all-ones values say that the real number is in a zip64 extra
        // field, so they must not be used as sizes or offsets.
        if (csize == 0xFFFFFFFF || usize == 0xFFFFFFFF || localOffset == 0xFFFFFFFF) {
            faults.push_back(what + "needs zip64, which is not supported");
            continue;
        }
        // Keeps the local header wholly in front of the directory, so the read below stays inside
        // the file and a bad offset costs one entry instead of the whole archive.
        if (localOffset + LOCAL_SIZE > directoryOffset) {
            faults.push_back(what + "has its local header past the entries");
            continue;
        }
        uchar local[LOCAL_SIZE];
        readAt(localOffset, local, LOCAL_SIZE);
        // The name and extra lengths are taken from the local header because they may differ from
        // the directory's copy. A header at offset 0 with an 8-byte name and no extra field puts
        // the data at 38.
        const uint64 dataStart = localOffset + LOCAL_SIZE + le16(local + 26) + le16(local + 28);
        if (le32(local) != LOCAL_SIGNATURE) {
            faults.push_back(what + "has no local header where the directory says");
        } else if (dataStart + csize > directoryOffset) {
            faults.push_back(what + "claims " + std::to_string(csize) + " compressed bytes; the archive holds fewer");
        } else if (method == 0 && usize != csize) {
            faults.push_back(what + "is stored, yet its sizes differ (" + std::to_string(csize) + " and " +
                             std::to_string(usize) + ")");
        } else if (method == 8 && uint64(usize) > uint64(csize) * MAX_DEFLATE_RATIO) {
            // Ten deflated bytes may claim up to 10320 bytes; 10321 is refused. With zero
            // compressed bytes, only an uncompressed size of zero passes.
            faults.push_back(what + "claims " + std::to_string(usize) + " bytes from " + std::to_string(csize) +
                             " deflated ones");
        } else {
            checked.emplace(name, csize, usize);
        }
    }
    return checked;
}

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

// Returns only for ZZIP_NO_ERROR and throws for every other code. load() relies on this: it uses
// the directory pointer afterwards without another null test.
void ZipArchive::checkZzipError(int zzipError, const String& operation) const {
    if (zzipError != ZZIP_NO_ERROR)
        ZORV_EXCEPT(Exception::ERR_INTERNAL,
                    mName + " - error whilst " + operation + ": " + getZzipErrorDescription(zzipError),
                    "ZipArchive::checkZzipError");
}

void ZipArchive::load() {
    if (mZzipDir) return;
    zzip_error_t zzipError = ZZIP_NO_ERROR;
    ZZIP_DIR* dir = zzip_dir_open(mName.c_str(), &zzipError);
    // A null directory without an error code would pass checkZzipError(), so it is given a code
    // here.
    if (!dir && zzipError == ZZIP_NO_ERROR) zzipError = ZZIP_DIR_OPEN;
    if (zzipError != ZZIP_NO_ERROR) {
        if (dir) zzip_dir_close(dir);
        checkZzipError(zzipError, "opening archive");
    }
    // From here on the handle owns the directory, so an exception thrown further down closes it.
    ZipDirectoryHandlePtr handle(new ZipDirectoryHandle(dir));
    StringVector faults;
    try {
        handle->entries = checkCentralDirectory(mName, faults);
    } catch (const String& fault) {
        resourcesLog(mName + " - " + fault);
        checkZzipError(ZZIP_CORRUPTED, "opening archive");
    }
    for (const String& fault : faults) resourcesLog(mName + " - " + fault + "; it cannot be opened");

    FileInfoList entries;
    ZZIP_DIRENT zzipEntry;
    while (zzip_dir_read(dir, &zzipEntry)) {
        // Only entries whose sizes were checked, with those sizes, are listed.
        if (!handle->checked(zzipEntry.d_name, zzipEntry.d_csize, zzipEntry.st_size)) continue;
        FileInfo info;
        info.archive = this;
        info.filename = zzipEntry.d_name;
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
        entries.push_back(std::move(info));
    }
    // Members are assigned only after everything that can reject the archive, so a failed load
    // leaves it unloaded and load() can be tried again.
    mZzipDir = handle;
    mFileList = std::move(entries);
}

void ZipArchive::unload() {
    // Streams still open keep the directory alive through their own handle.
    mZzipDir.setNull();
    mFileList.clear();
}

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
    // The entry's own name comes from the directory look-up (a file's stat has none).
    ZZIP_STAT zstat;
    if (zzip_dir_stat(dir, filename.c_str(), &zstat, ZIP_NOCASE) != ZZIP_NO_ERROR ||
        !mZzipDir->checked(zstat.d_name, zstat.d_csize, zstat.st_size)) {
        // No stream owns the file yet, so it has to be closed by hand on this path.
        zzip_file_close(zzipFile);
        resourcesLog(mName + " - Unable to open file " + filename + ", error was '" +
                     getZzipErrorDescription(ZZIP_CORRUPTED) + "'");
        return DataStreamPtr();
    }
    ZipDataStream* stream = new ZipDataStream(filename, zzipFile, static_cast<uint32>(zstat.st_size));
    // Without its own reference the stream would be left with a closed directory after unload().
    stream->_setDirectoryHandle(mZzipDir);
    return DataStreamPtr(stream);
}

DataStreamPtr ZipArchive::create(const String&) const {
    ZORV_EXCEPT(Exception::ERR_NOT_IMPLEMENTED, "Modification of zipped archives is not supported",
                "ZipArchive::create");
}

void ZipArchive::remove(const String&) const {}

// `dirs` selects one kind, never both: true gives folders only, false files only. Without
// `recursive`, only entries with an empty path remain, so "a.txt" is listed and "sub/a.txt" is
// not.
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

// Selects by the same tests as find(); change both together, or names and file infos will disagree
// for the same pattern.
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

// Finding the name is not enough: zziplib also knows entries that failed the checks, and open()
// refuses those.
bool ZipArchive::exists(const String& filename) {
    if (!mZzipDir) return false;
    ZZIP_STAT zstat;
    return zzip_dir_stat(mZzipDir->dir, filename.c_str(), &zstat, ZIP_NOCASE) == ZZIP_NO_ERROR &&
           mZzipDir->checked(zstat.d_name, zstat.d_csize, zstat.st_size);
}

// The entry name is ignored: the answer is the modification time of the archive file itself, or 0
// when that cannot be read. The archive need not be loaded.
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
// Bytes before mCachePos have been delivered and those from there to mCacheValid are pending.
// zziplib's own position always corresponds to mCacheValid, which tell() and skip() depend on.
const size_t CACHE_CAPACITY = ZipDataStream::LOOK_BEHIND_SIZE + ZipDataStream::READ_AHEAD_SIZE;
}

void ZipDataStream::throwReadError() const {
    ZZIP_DIR* dir = zzip_dirhandle(mZzipFile);
    const String msg = dir ? zzip_strerror_of(dir) : "unknown error";
    ZORV_EXCEPT(Exception::ERR_INTERNAL, mName + " - error from zziplib: " + msg, "ZipDataStream::read");
}

// Comparing before subtracting keeps the unsigned result from wrapping. An unknown position counts
// as nothing left, so readers stop there.
size_t ZipDataStream::entryRemaining() const {
    const zzip_off_t pos = zzip_tell(mZzipFile);
    return pos < 0 || static_cast<size_t>(pos) >= mSize ? 0 : mSize - static_cast<size_t>(pos);
}

// Call only when nothing is pending, as the move below would treat undelivered bytes as delivered.
// If no new byte arrives, mCachePos equals mCacheValid on return, which read() takes as the end of
// the entry.
void ZipDataStream::refill() {
    if (!mCache) mCache = new uchar[CACHE_CAPACITY];
    // Everything in the cache has been delivered: keep its tail for backward skips.
    const size_t keep = std::min(mCacheValid, LOOK_BEHIND_SIZE);
    std::memmove(mCache, mCache + mCacheValid - keep, keep);
    mCacheValid = mCachePos = keep;
    // zziplib can inflate more than the entry's size: the size is where the entry ends.
    const size_t want = std::min(CACHE_CAPACITY - keep, entryRemaining());
    if (want == 0) return;
    const zzip_ssize_t r = zzip_file_read(mZzipFile, mCache + keep, want);
    if (r < 0) throwReadError();
    mCacheValid += static_cast<size_t>(r);
}

// Records bytes that went straight to the caller, so that skipping back works after large reads
// too. Supposing a look-behind of 100 and a capacity of 300, with 250 valid bytes and 60 fresh
// ones: 310 does not fit, so the last 40 old bytes move to the front, the 60 follow, and 100 are
// valid.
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

// Serves pending bytes first, then refills or reads directly. Asked for 10 with 4 pending, it
// copies 4, refills and copies up to 6 more. The result falls short of `count` when the entry ends
// first.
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
        const size_t wanted = std::min(count - served, entryRemaining());
        if (wanted == 0) break; // the end of the entry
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
    // Stays in the cache when the target lies there, in either direction. With mCachePos at 10 and
    // 50 valid, -10 to +40 need no zziplib call. Adding 1 before negating avoids overflow for the
    // smallest long.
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

void ZipDataStream::seekEntry(size_t target) {
    // The cached bytes no longer border on the new position, and tell() would subtract pending
    // bytes that do not belong to it.
    mCacheValid = mCachePos = 0;
    if (target > mSize) target = mSize;
    zzip_seek(mZzipFile, static_cast<zzip_off_t>(target), SEEK_SET);
}

void ZipDataStream::seek(size_t pos) {
    if (!mZzipFile) return;
    const size_t here = tell();
    if (here == static_cast<size_t>(-1)) {
        seekEntry(pos);
        return;
    }
    if (pos > mSize) pos = mSize;
    // Going through skip() lets a target that is still cached be reached without moving zziplib,
    // which would have to inflate a deflated entry again from its start to go back.
    skip(static_cast<long>(pos) - static_cast<long>(here));
}

size_t ZipDataStream::tell() const {
    if (!mZzipFile) return static_cast<size_t>(-1);
    const zzip_off_t pos = zzip_tell(mZzipFile);
    if (pos < 0) return static_cast<size_t>(-1);
    // zziplib is ahead of the caller by the pending bytes: at 500 with 40 pending, the caller is
    // at 460.
    return static_cast<size_t>(pos) - (mCacheValid - mCachePos);
}

bool ZipDataStream::eof() const {
    const size_t pos = tell();
    return pos == static_cast<size_t>(-1) || pos >= mSize;
}

// Can be called repeatedly, as the destructor calls it again. The file must be closed before the
// handle is released, because this stream may hold the last reference, and releasing that closes
// the directory.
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
    // Static, so the returned reference stays valid after the call.
    static const String name = "Zip";
    return name;
}

// The caller owns the new archive, still unloaded, and gives it back through destroyInstance().
Archive* ZipArchiveFactory::createInstance(const String& name) { return new ZipArchive(name, getType()); }

void ZipArchiveFactory::destroyInstance(Archive* arch) { delete arch; }

} // namespace Zorv
