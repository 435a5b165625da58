/*
 * Serves resources from a folder on disk through the Archive interface. A caller's name first goes
 * through resolvePath, which turns it into a path below the folder mName or rejects it by text
 * alone; open for writing, create and remove then ask writeStaysInside, which looks at the real
 * location behind symbolic links. Listing and searching end in findFiles, which reads one folder
 * with readFolder and calls itself for subfolders. load finds out by trial whether the folder can
 * be written. With an empty mName neither check confines the path, and names are used relative to
 * the working folder or as absolute paths.
 */
#include "ZorvFileSystem.h"

#include <algorithm>
#include <climits>
#include <cstdlib>
#include <dirent.h>
#include <fcntl.h>
#include <fstream>
#include <sys/stat.h>
#include <unistd.h>

#include "ZorvException.h"
#include "resources/ZorvPathUtil.h"
#include "resources/ZorvResourcesLog.h"

namespace Zorv {

// Shared by the archives of this class. While true, findFiles drops names that start with a dot
// and does not enter such folders, but open and exists still reach them.
bool FileSystemArchive::ms_IgnoreHidden = true;

namespace {

// For a link, isDir and size describe the target, while isLink stays set so that findFiles does
// not descend into it. size is filled in when the entry had to be examined with fstatat and is 0
// otherwise.
struct DirEntry {
    String name;
    bool isDir;
    bool isLink;
    size_t size;
};

/// The entries of one folder, sorted by name, without "." and ".."; false when it cannot be read.
bool readFolder(const String& folder, bool needSizes, std::vector<DirEntry>& out) {
    DIR* dir = ::opendir(folder.empty() ? "." : folder.c_str());
    if (!dir) return false;
    // fstatat looks names up relative to this descriptor, so no full path has to be built. It
    // belongs to dir and is closed by closedir.
    const int fd = ::dirfd(dir);
    while (const dirent* ent = ::readdir(dir)) {
        const String name = ent->d_name;
        if (name == "." || name == "..") continue;
        DirEntry e{name, false, false, 0};
        // d_type often settles the kind without a further call; a link, an unknown type or a
        // wanted size still needs fstatat.
        bool known = false;
        switch (ent->d_type) {
        case DT_DIR:
            e.isDir = true;
            known = !needSizes;
            break;
        case DT_REG:
            known = !needSizes;
            break;
        case DT_LNK:
            e.isLink = true;
            break;
        case DT_UNKNOWN:
            break;
        default:
            continue; // devices, pipes and sockets are not resources
        }
        if (!known) {
            struct stat st;
            if (ent->d_type == DT_UNKNOWN) {
                // Some file systems do not report a type. The entry is then examined without
                // following links first, because the second call sees the target and could not
                // tell that a link was there.
                if (::fstatat(fd, ent->d_name, &st, AT_SYMLINK_NOFOLLOW) != 0) continue;
                e.isLink = S_ISLNK(st.st_mode);
            }
            // Classify what a link points at; a dangling link is skipped.
            if (::fstatat(fd, ent->d_name, &st, 0) != 0) continue;
            if (!S_ISDIR(st.st_mode) && !S_ISREG(st.st_mode)) continue;
            e.isDir = S_ISDIR(st.st_mode);
            e.size = e.isDir ? 0 : static_cast<size_t>(st.st_size);
        }
        out.push_back(std::move(e));
    }
    ::closedir(dir);
    std::sort(out.begin(), out.end(), [](const DirEntry& a, const DirEntry& b) { return a.name < b.name; });
    return true;
}

/// Whether a relative name has only plain segments (no "", "." or ".."), so it cannot leave the folder.
bool isPlainRelative(const String& name) {
    if (name.empty() || PathUtil::isAbsoluteName(name)) return false;
    size_t start = 0;
    // The <= lets a trailing separator count as an empty last segment: for "a/" the second round
    // starts at 2, finds len 0 and returns false.
    while (start <= name.size()) {
        size_t end = name.find('/', start);
        if (end == String::npos) end = name.size();
        const size_t len = end - start;
        if (len == 0 || (name[start] == '.' && (len == 1 || (len == 2 && name[start + 1] == '.')))) return false;
        start = end + 1;
    }
    return true;
}

bool isHidden(const String& name) { return !name.empty() && name[0] == '.'; }

String parentOf(const String& path) {
    const size_t slash = path.rfind('/');
    if (slash == String::npos) return ".";
    if (slash == 0) return "/";
    return path.substr(0, slash);
}

// realpath fails for a path that does not exist, which is why writeStaysInside resolves the parent
// folder rather than a file still to be created.
bool realPath(const String& path, String& out) {
    char buf[PATH_MAX];
    if (!::realpath(path.empty() ? "." : path.c_str(), buf)) return false;
    out = buf;
    return true;
}

} // namespace

FileSystemArchive::FileSystemArchive(const String& name, const String& archType) : Archive(name, archType) {}

FileSystemArchive::~FileSystemArchive() { unload(); }

bool FileSystemArchive::resolvePath(const String& filename, String& outPath) const {
    // A zero byte would cut the name short behind the check's back.
    if (filename.find('\0') != String::npos) return false;
    if (mName.empty()) {
        outPath = filename;
        return true;
    }
    if (isPlainRelative(filename)) {
        // The common case needs no normalising: plain segments stay below the folder.
        outPath = mName + "/" + filename;
        return true;
    }
    // Within "data", "sub/../a.png" becomes "data/a.png" and is accepted, while "../b.png" becomes
    // "b.png" and fails isWithin. An absolute name is not joined and must already lie below the
    // folder.
    const String joined = PathUtil::isAbsoluteName(filename) ? filename : mName + "/" + filename;
    const PathUtil::NormalPath normal = PathUtil::normalise(joined);
    if (!PathUtil::isWithin(normal, PathUtil::normalise(mName))) return false;
    outPath = PathUtil::toString(normal);
    return true;
}

bool FileSystemArchive::writeStaysInside(const String& path, bool refuseLink) const {
    if (mName.empty()) return true;
    String realFolder, realParent;
    if (!realPath(mName, realFolder) || !realPath(parentOf(path), realParent)) return false;
    // A bare prefix test would take "/data/res2" for a part of "/data/res"; the character at index
    // 9 must be "/". The root already ends in a separator, so that test is left out for it.
    const bool inside = realParent == realFolder ||
                        (realParent.size() > realFolder.size() &&
                         realParent.compare(0, realFolder.size(), realFolder) == 0 &&
                         (realFolder == "/" || realParent[realFolder.size()] == '/'));
    if (!inside) return false;
    // Opening a link for writing would change its target, wherever that is. remove passes false
    // because unlink takes away the link itself. A file that does not exist yet passes, as lstat
    // fails.
    if (refuseLink) {
        struct stat st;
        if (::lstat(path.c_str(), &st) == 0 && S_ISLNK(st.st_mode)) return false;
    }
    return true;
}

void FileSystemArchive::load() {
    // An exclusive create of a fresh name never touches a file of the user's.
    String pattern = (mName.empty() ? String() : mName + "/") + "__testwrite.zorv.XXXXXX";
    // mkstemp replaces the X characters in place, so it needs a writable buffer with its own
    // terminating zero.
    std::vector<char> buf(pattern.begin(), pattern.end());
    buf.push_back('\0');
    const int fd = ::mkstemp(buf.data());
    // Whatever the cause, a missing folder included, a failed probe marks the archive read-only.
    if (fd < 0) {
        mReadOnly = true;
    } else {
        mReadOnly = false;
        ::close(fd);
        ::unlink(buf.data());
    }
}

void FileSystemArchive::unload() {}

DataStreamPtr FileSystemArchive::open(const String& filename, bool readOnly) const {
    String path;
    struct stat st;
    // Asking for write access to a read-only archive is no error: the caller gets a reading stream
    // instead.
    const bool writeAccess = !readOnly && !isReadOnly();
    if (!resolvePath(filename, path) || ::stat(path.c_str(), &st) != 0 || S_ISDIR(st.st_mode) ||
        (writeAccess && !writeStaysInside(path, true)))
        ZORV_EXCEPT(Exception::ERR_FILE_NOT_FOUND, "Cannot open file: " + filename, "FileSystemArchive::open");
    const size_t size = static_cast<size_t>(st.st_size);
    if (writeAccess) {
        // in together with out keeps the present contents; create adds trunc, which empties an
        // existing file or makes a new one.
        std::fstream* rw = new std::fstream(path.c_str(), std::ios::in | std::ios::out | std::ios::binary);
        if (!rw->is_open()) {
            delete rw;
            ZORV_EXCEPT(Exception::ERR_FILE_NOT_FOUND, "Cannot open file: " + filename, "FileSystemArchive::open");
        }
        return DataStreamPtr(new FileStreamDataStream(filename, rw, size, true));
    }
    std::ifstream* ro = new std::ifstream(path.c_str(), std::ios::in | std::ios::binary);
    if (!ro->is_open()) {
        delete ro;
        ZORV_EXCEPT(Exception::ERR_FILE_NOT_FOUND, "Cannot open file: " + filename, "FileSystemArchive::open");
    }
    return DataStreamPtr(new FileStreamDataStream(filename, ro, size, true));
}

DataStreamPtr FileSystemArchive::create(const String& filename) const {
    if (isReadOnly())
        ZORV_EXCEPT(Exception::ERR_INVALID_PARAMETERS, "Cannot create a file in a read-only archive",
                    "FileSystemArchive::create");
    String path;
    if (!resolvePath(filename, path) || !writeStaysInside(path, true))
        ZORV_EXCEPT(Exception::ERR_FILE_NOT_FOUND, "Cannot open file: " + filename, "FileSystemArchive::create");
    std::fstream* rw =
        new std::fstream(path.c_str(), std::ios::in | std::ios::out | std::ios::binary | std::ios::trunc);
    if (!rw->is_open()) {
        delete rw;
        ZORV_EXCEPT(Exception::ERR_FILE_NOT_FOUND, "Cannot open file: " + filename, "FileSystemArchive::create");
    }
    return DataStreamPtr(new FileStreamDataStream(filename, rw, 0, true));
}

void FileSystemArchive::remove(const String& filename) const {
    if (isReadOnly())
        ZORV_EXCEPT(Exception::ERR_INVALID_PARAMETERS, "Cannot remove a file from a read-only archive",
                    "FileSystemArchive::remove");
    String path;
    if (!resolvePath(filename, path) || !writeStaysInside(path, false))
        ZORV_EXCEPT(Exception::ERR_INVALID_PARAMETERS,
                    "FileSystemArchive::remove: '" + filename + "' lies outside the archive folder '" + mName + "'",
                    "FileSystemArchive::remove");
    ::unlink(path.c_str());
}

StringVectorPtr FileSystemArchive::list(bool recursive, bool dirs) { return find("*", recursive, dirs); }

FileInfoListPtr FileSystemArchive::listFileInfo(bool recursive, bool dirs) {
    return findFileInfo("*", recursive, dirs);
}

StringVectorPtr FileSystemArchive::find(const String& pattern, bool recursive, bool dirs) {
    StringVectorPtr ret(new StringVector());
    findFiles(pattern, recursive, dirs, ret.get(), nullptr);
    return ret;
}

FileInfoListPtr FileSystemArchive::findFileInfo(const String& pattern, bool recursive, bool dirs) {
    FileInfoListPtr ret(new FileInfoList());
    findFiles(pattern, recursive, dirs, nullptr, ret.get());
    return ret;
}

void FileSystemArchive::findFiles(const String& pattern, bool recursive, bool dirs, StringVector* simpleList,
                                  FileInfoList* detailList) const {
    // The folder part (with its separator) and the mask; "\" separates like "/".
    const size_t pos1 = pattern.rfind('/');
    const size_t pos2 = pattern.rfind('\\');
    size_t pos = pos1;
    if (pos == String::npos || (pos2 != String::npos && pos2 > pos)) pos = pos2;
    String directory;
    String mask = pattern;
    if (pos != String::npos) {
        directory = pattern.substr(0, pos + 1);
        std::replace(directory.begin(), directory.end(), '\\', '/');
        mask = pattern.substr(pos + 1);
    }

    String folderPath;
    if (!resolvePath(directory.empty() ? String(".") : directory, folderPath)) return;
    std::vector<DirEntry> entries;
    // A folder that cannot be read adds no matches and raises nothing, so a recursive search goes
    // on with its siblings.
    if (!readFolder(folderPath, detailList != nullptr, entries)) return;

    for (const DirEntry& e : entries) {
        if (ms_IgnoreHidden && isHidden(e.name)) continue;
        if (e.isDir != dirs) continue;
        if (!PathUtil::wildcardMatchNoCase(e.name.c_str(), mask.c_str())) continue;
        if (simpleList) {
            simpleList->push_back(directory + e.name);
        } else {
            FileInfo fi;
            fi.archive = const_cast<FileSystemArchive*>(this);
            fi.filename = directory + e.name;
            fi.path = directory;
            fi.basename = e.name;
            fi.compressedSize = e.size;
            fi.uncompressedSize = e.size;
            detailList->push_back(std::move(fi));
        }
    }

    if (recursive) {
        for (const DirEntry& e : entries) {
            // Linked folders are not followed: they may lead outside or round in a circle.
            if (!e.isDir || e.isLink) continue;
            if (ms_IgnoreHidden && isHidden(e.name)) continue;
            findFiles(directory + e.name + "/" + mask, recursive, dirs, simpleList, detailList);
        }
    }
}

// Also true for a folder, which open refuses.
bool FileSystemArchive::exists(const String& filename) {
    String path;
    struct stat st;
    return resolvePath(filename, path) && ::stat(path.c_str(), &st) == 0;
}

time_t FileSystemArchive::getModifiedTime(const String& filename) {
    String path;
    struct stat st;
    if (!resolvePath(filename, path) || ::stat(path.c_str(), &st) != 0) return 0;
    return st.st_mtime;
}

// ---------------------------------------------------------------------------------------------

FileSystemArchiveFactory::~FileSystemArchiveFactory() = default;

const String& FileSystemArchiveFactory::getType() const {
    static const String name = "FileSystem";
    return name;
}

Archive* FileSystemArchiveFactory::createInstance(const String& name) {
    return new FileSystemArchive(name, getType());
}

void FileSystemArchiveFactory::destroyInstance(Archive* arch) { delete arch; }

} // namespace Zorv
