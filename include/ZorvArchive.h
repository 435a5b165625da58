/**
 * @file ZorvArchive.h
 * @brief The abstract container of files (a folder or a zip file) and the record of one file in it.
 */
#ifndef ZORV_ARCHIVE_H
#define ZORV_ARCHIVE_H

#include "ZorvDataStream.h"
#include "ZorvPrerequisites.h"
#include "ZorvSharedPtr.h"

#include <ctime>
#include <vector>

namespace Zorv {

/// One file or folder found in an archive.
struct FileInfo {
    /// The archive that holds it (not owned).
    Archive* archive = nullptr;
    /// Path relative to the archive, with its folder part.
    String filename;
    /// The folder part including its trailing "/", empty for top-level entries.
    String path;
    /// The name without the folder part.
    String basename;
    /// Stored size; a zip archive marks folders with 0xFFFFFFFF.
    size_t compressedSize = 0;
    size_t uncompressedSize = 0;
};

typedef std::vector<FileInfo> FileInfoList;
typedef SharedPtr<FileInfoList> FileInfoListPtr;
typedef SharedPtr<StringVector> StringVectorPtr;

/**
 * @brief A container of files that resources are read from.
 *
 * Created by its `ArchiveFactory`, loaded, used and then unloaded and destroyed by the
 * `ArchiveManager`. Names passed to an archive are relative to it and use "/" between folders.
 */
class ZORV_EXPORT Archive {
public:
    /// `name` is the path the archive is opened with, `archType` the factory's type name.
    Archive(const String& name, const String& archType) : mName(name), mType(archType) {}
    Archive(const Archive&) = delete;
    Archive& operator=(const Archive&) = delete;
    virtual ~Archive() = default;

    const String& getName() const { return mName; }
    const String& getType() const { return mType; }

    /// Whether names are compared with case; the group indexes add lower-cased names otherwise.
    virtual bool isCaseSensitive() const = 0;
    /// Opens the archive; after this it can be searched and read.
    virtual void load() = 0;
    /// Releases what `load` acquired.
    virtual void unload() = 0;
    /// True until `load` found the archive writeable.
    virtual bool isReadOnly() const { return mReadOnly; }

    /**
     * @brief Opens a file; `readOnly` false asks for write access where the archive allows it.
     *
     * Folders throw `FileNotFoundException` for a missing file; zip archives log and return a
     * null pointer, which callers treat as a file that is not in this archive.
     */
    virtual DataStreamPtr open(const String& filename, bool readOnly = true) const = 0;
    /// Creates (or truncates) a file and returns a writeable stream; read-only archives throw.
    virtual DataStreamPtr create(const String& filename) const = 0;
    /// Deletes a file; read-only archives throw.
    virtual void remove(const String& filename) const = 0;

    /// Names of all files (or folders when `dirs`), at every level when `recursive`.
    virtual StringVectorPtr list(bool recursive = true, bool dirs = false) = 0;
    virtual FileInfoListPtr listFileInfo(bool recursive = true, bool dirs = false) = 0;
    /// Names matching a wildcard pattern ("*" and "?", case-insensitive).
    virtual StringVectorPtr find(const String& pattern, bool recursive = true, bool dirs = false) = 0;
    virtual bool exists(const String& filename) = 0;
    /// Seconds since the epoch; 0 when it cannot be read.
    virtual time_t getModifiedTime(const String& filename) = 0;
    virtual FileInfoListPtr findFileInfo(const String& pattern, bool recursive = true, bool dirs = false) = 0;

protected:
    String mName;
    String mType;
    bool mReadOnly = true;
};

} // namespace Zorv

#endif
