/**
 * @file ZorvFileSystem.h
 * @brief Archives that are folders of the host file system, and their factory (type "FileSystem").
 */
#ifndef ZORV_FILESYSTEM_H
#define ZORV_FILESYSTEM_H

#include "ZorvArchive.h"
#include "ZorvArchiveFactory.h"

namespace Zorv {

/**
 * @brief A folder of the host file system seen as an archive.
 *
 * Names are joined to the folder as folder + "/" + name, or used as they are when the folder is
 * empty or the name is absolute. With a non-empty folder every name is first normalised lexically
 * ("." and ".." segments resolved): a name that lands outside the folder is treated as absent
 * (`exists` false, `getModifiedTime` 0, `open` and `create` throw `FileNotFoundException`, `remove`
 * throws `InvalidParametersException`).
 *
 * Symbolic links inside the folder are part of its content and are followed when reading, since only
 * the folder's owner can place them. Anything that writes (`create`, `open` with write access,
 * `remove`) also requires the resolved parent folder to lie inside the resolved archive folder, and
 * `create` and write-access `open` refuse to write through a symbolic link. Searches do not descend
 * into linked folders.
 *
 * Searches match "*" and "?" without regard to case, leave out names starting with "." while
 * `ms_IgnoreHidden` is set, and list each folder's entries in byte order of their names.
 */
class ZORV_EXPORT FileSystemArchive : public Archive {
public:
    FileSystemArchive(const String& name, const String& archType);
    ~FileSystemArchive() override;

    /// False: names are also indexed lower-cased by the resource groups.
    bool isCaseSensitive() const override { return false; }
    /// Decides whether the folder is writeable by creating (and deleting) a uniquely named test file.
    void load() override;
    void unload() override;

    /**
     * @brief Opens a file as a `FileStreamDataStream` named `filename`.
     *
     * Read-write when `readOnly` is false and the archive is writeable, else read-only. Throws
     * `FileNotFoundException` "Cannot open file: " + filename when it cannot be opened.
     */
    DataStreamPtr open(const String& filename, bool readOnly = true) const override;
    /// Creates or truncates a file; throws on a read-only archive or when it cannot be created.
    DataStreamPtr create(const String& filename) const override;
    /// Deletes a file (a missing one is ignored); throws on a read-only archive.
    void remove(const String& filename) const override;

    StringVectorPtr list(bool recursive = true, bool dirs = false) override;
    FileInfoListPtr listFileInfo(bool recursive = true, bool dirs = false) override;
    StringVectorPtr find(const String& pattern, bool recursive = true, bool dirs = false) override;
    FileInfoListPtr findFileInfo(const String& pattern, bool recursive = true, bool dirs = false) override;
    bool exists(const String& filename) override;
    time_t getModifiedTime(const String& filename) override;

    /**
     * @brief The host path a name refers to.
     * @return false when the name lies outside the folder (or contains a zero byte).
     */
    bool resolvePath(const String& filename, String& outPath) const;

    /// Whether searches leave out hidden files and folders (names starting with "."); default true.
    static bool ms_IgnoreHidden;

private:
    void findFiles(const String& pattern, bool recursive, bool dirs, StringVector* simpleList,
                   FileInfoList* detailList) const;
    /// Whether a write to `path` stays inside the resolved folder.
    bool writeStaysInside(const String& path, bool refuseLink) const;
};

/// Makes `FileSystemArchive`s; type "FileSystem".
class ZORV_EXPORT FileSystemArchiveFactory : public ArchiveFactory {
public:
    ~FileSystemArchiveFactory() override;
    const String& getType() const override;
    Archive* createInstance(const String& name) override;
    void destroyInstance(Archive* arch) override;
};

} // namespace Zorv

#endif
