/**
 * @file ZorvZip.h
 * @brief Zip files as archives (read through zziplib), the stream over one zip entry, and the
 * factory (type "Zip").
 */
#ifndef ZORV_ZIP_H
#define ZORV_ZIP_H

#include "ZorvArchive.h"
#include "ZorvArchiveFactory.h"

// zziplib's handle types, declared as zziplib itself does so that this header stays light.
typedef struct zzip_dir ZZIP_DIR;
typedef struct zzip_file ZZIP_FILE;

namespace Zorv {

/// Keeps a zip directory open while the archive or any of its entry streams still uses it.
struct ZipDirectoryHandle;
typedef SharedPtr<ZipDirectoryHandle> ZipDirectoryHandlePtr;

/**
 * @brief A zip file seen as a read-only archive.
 *
 * Entry names are compared without case. Folder entries are listed with `compressedSize`
 * 0xFFFFFFFF. Streams opened from it stay readable after the archive is unloaded.
 */
class ZORV_EXPORT ZipArchive : public Archive {
public:
    ZipArchive(const String& name, const String& archType);
    ~ZipArchive() override;

    bool isCaseSensitive() const override { return false; }
    /**
     * @brief Opens the zip directory and lists its entries.
     *
     * Throws `InternalErrorException` name + " - error whilst opening archive: " + description when
     * the file is missing, truncated or corrupt. An entry whose sizes the archive cannot back (data
     * past the central directory, a local header missing, a stored entry whose sizes differ, a
     * deflated one claiming more than deflate can expand to) is logged, not listed and cannot be
     * opened.
     */
    void load() override;
    void unload() override;

    /// A `ZipDataStream` over the entry, or a null pointer (and a log line) when it cannot be opened.
    DataStreamPtr open(const String& filename, bool readOnly = true) const override;
    /// Throws `UnimplementedException`: zip archives are not modified.
    DataStreamPtr create(const String& filename) const override;
    /// Does nothing.
    void remove(const String& filename) const override;

    StringVectorPtr list(bool recursive = true, bool dirs = false) override;
    FileInfoListPtr listFileInfo(bool recursive = true, bool dirs = false) override;
    /**
     * @brief Entries matching a "*" pattern without case.
     *
     * A pattern with a folder part ("/" or "\") is matched against full names at every level;
     * otherwise against base names, only at the top level unless `recursive`.
     */
    StringVectorPtr find(const String& pattern, bool recursive = true, bool dirs = false) override;
    FileInfoListPtr findFileInfo(const String& pattern, bool recursive = true, bool dirs = false) override;
    bool exists(const String& filename) override;
    /// The modification time of the zip file itself, for every entry.
    time_t getModifiedTime(const String& filename) override;

    /// The description of a zziplib error code.
    static String getZzipErrorDescription(int zzipError);

protected:
    /// Throws `InternalErrorException` for a non-zero zziplib error code.
    void checkZzipError(int zzipError, const String& operation) const;

    ZipDirectoryHandlePtr mZzipDir;
    FileInfoList mFileList;
};

/**
 * @brief Read-only stream over one zip entry.
 *
 * A compressed entry cannot seek backwards cheaply, while the line readers read ahead and skip back;
 * the stream therefore remembers at least the last 256 bytes it delivered, and short backward skips
 * are served from them without touching the entry. Longer backward skips re-read the entry.
 * Small reads are served from a read-ahead block, so that line reading does not call the
 * decompressor for every few bytes.
 */
class ZORV_EXPORT ZipDataStream : public DataStream {
public:
    /// Takes ownership of the entry handle; `uncompressedSize` is the entry's size.
    ZipDataStream(ZZIP_FILE* zzipFile, size_t uncompressedSize);
    ZipDataStream(const String& name, ZZIP_FILE* zzipFile, size_t uncompressedSize);
    ~ZipDataStream() override;

    /// Throws `InternalErrorException` when zziplib reports an error (a corrupt entry).
    size_t read(void* buf, size_t count) override;
    void skip(long count) override;
    void seek(size_t pos) override;
    size_t tell() const override;
    bool eof() const override;
    void close() override;

    /// Keeps the zip directory open as long as this stream (used by `ZipArchive`).
    void _setDirectoryHandle(const ZipDirectoryHandlePtr& handle);

    /// Bytes of delivered data always kept for backward skips.
    static constexpr size_t LOOK_BEHIND_SIZE = 256;
    /// Reads smaller than this are served from a block of this size read ahead.
    static constexpr size_t READ_AHEAD_SIZE = 16384;

private:
    /// Seeks the entry to an absolute position, emptying the cache; positions past the end stop there.
    void seekEntry(size_t target);
    /// Bytes of the entry not yet taken from zziplib, by the entry's size.
    size_t entryRemaining() const;
    /// Keeps the last delivered bytes and reads the next block behind them.
    void refill();
    /// Remembers the last delivered bytes after a read straight into the caller's buffer.
    void keepDelivered(const uchar* data, size_t count);
    [[noreturn]] void throwReadError() const;

    ZZIP_FILE* mZzipFile;
    ZipDirectoryHandlePtr mDirHandle;
    /// Bytes [entry position - valid, entry position) of the entry; the logical position is at mCachePos.
    uchar* mCache = nullptr;
    size_t mCacheValid = 0;
    size_t mCachePos = 0;
};

/// Makes `ZipArchive`s; type "Zip".
class ZORV_EXPORT ZipArchiveFactory : public ArchiveFactory {
public:
    ~ZipArchiveFactory() override;
    const String& getType() const override;
    Archive* createInstance(const String& name) override;
    void destroyInstance(Archive* arch) override;
};

} // namespace Zorv

#endif
