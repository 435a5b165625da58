/**
 * @file ZorvDataStream.h
 * @brief Named, sized, seekable byte sources with line operations: the base class and the
 * memory, C++ file stream and C file handle streams.
 */
#ifndef ZORV_DATASTREAM_H
#define ZORV_DATASTREAM_H

#include "ZorvPrerequisites.h"
#include "ZorvSharedPtr.h"

#include <cstdio>
#include <iosfwd>
#include <list>

namespace Zorv {

/**
 * @brief A byte source (and optionally sink) that every file the engine reads arrives as.
 *
 * Streams are handed around as `DataStreamPtr`; the last holder closes and destroys it.
 * The line operations are written in terms of `read` and `skip`, so a subclass needs only the
 * primitive operations; fast subclasses override them. Reading a closed stream is not allowed.
 */
class ZORV_EXPORT DataStream {
public:
    /// Bits of the access mode.
    enum AccessMode { READ = 1, WRITE = 2 };

    explicit DataStream(uint16 accessMode = READ) : mAccess(accessMode) {}
    DataStream(const String& name, uint16 accessMode = READ) : mName(name), mAccess(accessMode) {}
    DataStream(const DataStream&) = delete;
    DataStream& operator=(const DataStream&) = delete;

    /// The name the stream was opened under (relative to its archive), or empty.
    const String& getName() const { return mName; }
    uint16 getAccessMode() const { return mAccess; }
    virtual bool isReadable() const { return (mAccess & READ) != 0; }
    virtual bool isWriteable() const { return (mAccess & WRITE) != 0; }

    virtual ~DataStream();

    /// Reads up to `count` bytes; returns how many were read (0 at the end).
    virtual size_t read(void* buf, size_t count) = 0;
    /// Writes up to `count` bytes; the default writes nothing and returns 0.
    virtual size_t write(const void* buf, size_t count);

    /**
     * @brief Reads up to `maxCount` characters, stopping at the first byte that is in `delim`.
     *
     * The delimiter is consumed but not stored; when `delim` contains the newline a carriage
     * return before it is dropped. `buf` must hold `maxCount + 1` bytes: the text is always
     * terminated with a zero byte. Returns the number of characters stored.
     */
    virtual size_t readLine(char* buf, size_t maxCount, const String& delim = "\n");

    /**
     * @brief Reads up to the next newline (consumed), drops one trailing carriage return and,
     * when `trimAfter`, blanks, tabs and carriage returns at both ends.
     */
    virtual String getLine(bool trimAfter = true);

    /// The whole content from position 0 as one string.
    virtual String getAsString();

    /// Skips past the next byte that is in `delim`; returns the bytes skipped, the delimiter included.
    virtual size_t skipLine(const String& delim = "\n");

    /// Moves the read position by `count` bytes (may be negative).
    virtual void skip(long count) = 0;
    /// Moves the read position to the absolute byte `pos`.
    virtual void seek(size_t pos) = 0;
    /// The current read position.
    virtual size_t tell() const = 0;
    /// Whether the read position has reached the end.
    virtual bool eof() const = 0;
    /// Total size in bytes; 0 when it could not be determined.
    size_t size() const { return mSize; }
    /// Releases what the stream holds; the destructor calls it too.
    virtual void close() = 0;

protected:
    /// Scratch block of the generic line readers (127 bytes of data and a terminator).
    static constexpr size_t STREAM_TEMP_SIZE = 128;

    String mName;
    size_t mSize = 0;
    uint16 mAccess;
};

typedef std::list<DataStreamPtr> DataStreamList;
typedef SharedPtr<DataStreamList> DataStreamListPtr;

/**
 * @brief A stream over a block of memory, either wrapped or owned.
 *
 * Blocks the stream frees (free-on-close) are released with `delete[]` as a `uchar` array,
 * so a wrapped block handed over with `freeOnClose` must come from `new uchar[n]`.
 * The block never grows: writes stop at its end. Positions are clamped to the block.
 */
class ZORV_EXPORT MemoryDataStream : public DataStream {
public:
    /// Wraps an existing block.
    MemoryDataStream(void* pMem, size_t size, bool freeOnClose = false, bool readOnly = false);
    MemoryDataStream(const String& name, void* pMem, size_t size, bool freeOnClose = false,
                     bool readOnly = false);
    /// Copies the remaining content of another stream into a new block.
    MemoryDataStream(DataStream& sourceStream, bool freeOnClose = true, bool readOnly = false);
    MemoryDataStream(const DataStreamPtr& sourceStream, bool freeOnClose = true, bool readOnly = false);
    MemoryDataStream(const String& name, DataStream& sourceStream, bool freeOnClose = true,
                     bool readOnly = false);
    MemoryDataStream(const String& name, const DataStreamPtr& sourceStream, bool freeOnClose = true,
                     bool readOnly = false);
    /// Allocates a new zero-filled block of `size` bytes.
    explicit MemoryDataStream(size_t size, bool freeOnClose = true, bool readOnly = false);
    MemoryDataStream(const String& name, size_t size, bool freeOnClose = true, bool readOnly = false);

    ~MemoryDataStream() override;

    /// Start of the block.
    uchar* getPtr() { return mData; }
    /// The byte at the read position.
    uchar* getCurrentPtr() { return mPos; }

    size_t read(void* buf, size_t count) override;
    /// Copies into the block up to its end; 0 when the stream is read-only.
    size_t write(const void* buf, size_t count) override;
    size_t readLine(char* buf, size_t maxCount, const String& delim = "\n") override;
    String getLine(bool trimAfter = true) override;
    size_t skipLine(const String& delim = "\n") override;
    /// Moves by `count`, stopping at either end of the block.
    void skip(long count) override;
    /// Moves to `pos`, or to the end when `pos` lies past it.
    void seek(size_t pos) override;
    size_t tell() const override;
    bool eof() const override;
    void close() override;

    /// Whether `close` frees the block.
    void setFreeOnClose(bool free) { mFreeOnClose = free; }

private:
    void copyFrom(DataStream& sourceStream, bool readOnly);

    uchar* mData = nullptr;
    uchar* mPos = nullptr;
    uchar* mEnd = nullptr;
    bool mFreeOnClose;
};

typedef SharedPtr<MemoryDataStream> MemoryDataStreamPtr;

/**
 * @brief A stream over a standard file stream: an input stream (read access) or a read-write
 * `std::fstream` (read and write access).
 *
 * With `freeOnClose` the stream takes ownership of the file stream object and deletes it on close.
 */
class ZORV_EXPORT FileStreamDataStream : public DataStream {
public:
    /// Finds the size by seeking to the end and back.
    explicit FileStreamDataStream(std::ifstream* s, bool freeOnClose = true);
    explicit FileStreamDataStream(std::fstream* s, bool freeOnClose = true);
    FileStreamDataStream(const String& name, std::ifstream* s, bool freeOnClose = true);
    FileStreamDataStream(const String& name, std::fstream* s, bool freeOnClose = true);
    /// Takes the size from the caller (0 when unknown).
    FileStreamDataStream(const String& name, std::ifstream* s, size_t size, bool freeOnClose = true);
    FileStreamDataStream(const String& name, std::fstream* s, size_t size, bool freeOnClose = true);

    ~FileStreamDataStream() override;

    size_t read(void* buf, size_t count) override;
    /// Writes all `count` bytes through the read-write stream; 0 without write access.
    size_t write(const void* buf, size_t count) override;
    /**
     * @brief Reads a line with the standard line extraction, split at the first delimiter only.
     *
     * Throws `InvalidParametersException` for an empty delimiter set and `InternalErrorException`
     * when the file stream fails; a line longer than `maxCount` is continued by the next call.
     */
    size_t readLine(char* buf, size_t maxCount, const String& delim = "\n") override;
    String getLine(bool trimAfter = true) override;
    size_t skipLine(const String& delim = "\n") override;
    void skip(long count) override;
    void seek(size_t pos) override;
    size_t tell() const override;
    bool eof() const override;
    void close() override;

private:
    void determineSize();
    /// Sets the end-of-file state when no byte is left.
    void noteEnd();

    std::istream* mInStream = nullptr;
    std::ifstream* mFStreamRO = nullptr;
    std::fstream* mFStream = nullptr;
    bool mFreeOnClose;
};

/// A stream over an open C `FILE*`; `close` closes the handle once.
class ZORV_EXPORT FileHandleDataStream : public DataStream {
public:
    explicit FileHandleDataStream(FILE* handle, uint16 accessMode = READ);
    FileHandleDataStream(const String& name, FILE* handle, uint16 accessMode = READ);
    ~FileHandleDataStream() override;

    size_t read(void* buf, size_t count) override;
    size_t write(const void* buf, size_t count) override;
    void skip(long count) override;
    void seek(size_t pos) override;
    size_t tell() const override;
    bool eof() const override;
    void close() override;

private:
    void determineSize();

    FILE* mFileHandle;
};

} // namespace Zorv

#endif
