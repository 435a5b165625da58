/**
 * @file ZorvSerializer.h
 * @brief The chunked binary file base shared by the mesh and skeleton files: chunk headers,
 * byte order detection and flipping, and bounds-checked primitive readers and writers.
 */
#ifndef ZORV_SERIALIZER_H
#define ZORV_SERIALIZER_H

#include "ZorvPrerequisites.h"
#include "ZorvSharedPtr.h"

#include <cstdio>
#include <vector>

namespace Zorv {

class Vector3;
class Quaternion;
typedef SharedPtr<DataStream> DataStreamPtr;

/**
 * @brief Reads and writes files made of chunks (a 16-bit id and a 32-bit length, then the fields).
 *
 * Every reader checks that the stream still holds the bytes it is about to read and throws
 * `InvalidParametersException` naming the offset, the bytes expected and the bytes found otherwise,
 * so truncated or forged files fail cleanly. Multi-byte values are swapped when the flip flag is set.
 */
class ZORV_EXPORT Serializer {
public:
    enum Endian { ENDIAN_NATIVE = 0, ENDIAN_BIG = 1, ENDIAN_LITTLE = 2 };

    /// Size of a chunk header in the file (id and length).
    static constexpr size_t STREAM_OVERHEAD_SIZE = sizeof(uint16) + sizeof(uint32);
    static constexpr uint16 HEADER_STREAM_ID = 0x1000;
    static constexpr uint16 OTHER_ENDIAN_HEADER_STREAM_ID = 0x0010;

    Serializer();
    virtual ~Serializer();
    Serializer(const Serializer&) = delete;
    Serializer& operator=(const Serializer&) = delete;

    /// The version string written and expected.
    const String& getVersion() const { return mVersion; }
    /// True when multi-byte values are byte-swapped.
    bool getFlipEndian() const { return mFlipEndian; }

protected:
    virtual void writeFileHeader();
    virtual void writeChunkHeader(uint16 id, size_t size);
    /// Reads the header id and version string; throws `InternalErrorException` on a mismatch.
    virtual void readFileHeader(DataStreamPtr& stream);
    /// Reads a chunk header, remembers its length in `mCurrentstreamLen` and returns its id.
    virtual unsigned short readChunk(DataStreamPtr& stream);
    /// True when nothing is left to read. A file stream reports its end only after a read has
    /// failed there, so the position is checked against a known size as well.
    static bool atEnd(const DataStreamPtr& stream);
    virtual void flipToLittleEndian(void* pData, size_t size, size_t count = 1);
    virtual void flipFromLittleEndian(void* pData, size_t size, size_t count = 1);
    /// Reverses the bytes of `count` consecutive items of `size` bytes.
    virtual void flipEndian(void* pData, size_t size, size_t count);
    virtual void flipEndian(void* pData, size_t size);
    /// Sets the flip flag from the first two bytes; the stream must be at 0 and is left there.
    virtual void determineEndianness(DataStreamPtr& stream);
    virtual void determineEndianness(Endian requestedEndian);

    void writeFloats(const float* pfloat, size_t count);
    void writeFloats(const double* pfloat, size_t count);
    void writeShorts(const uint16* pShort, size_t count);
    void writeInts(const uint32* pInt, size_t count);
    void writeBools(const bool* pBool, size_t count);
    void writeData(const void* buf, size_t size, size_t count);
    /// Writes the characters and a line feed.
    void writeString(const String& string);
    void writeObject(const Vector3& vec);
    void writeObject(const Quaternion& q);

    void readBools(DataStreamPtr& stream, bool* pDest, size_t count);
    void readFloats(DataStreamPtr& stream, float* pDest, size_t count);
    void readFloats(DataStreamPtr& stream, double* pDest, size_t count);
    void readShorts(DataStreamPtr& stream, uint16* pDest, size_t count);
    void readInts(DataStreamPtr& stream, uint32* pDest, size_t count);
    /// Reads up to the next line feed (dropped, nothing trimmed); a missing line feed is an error.
    String readString(DataStreamPtr& stream);
    /// Reads exactly `numChars` bytes and keeps the text before the first zero byte.
    String readString(DataStreamPtr& stream, size_t numChars);
    void readObject(DataStreamPtr& stream, Vector3& pDest);
    void readObject(DataStreamPtr& stream, Quaternion& pDest);

    /**
     * @brief Throws unless `bytes` more bytes can be read at the current position.
     *
     * Called before any allocation sized from file contents, so a forged count cannot exhaust memory.
     * Streams of unknown size (0) are checked after each read instead.
     */
    void checkAvailable(DataStreamPtr& stream, uint64 bytes, const char* what);
    /// Bytes left in a stream of known size (0 for unknown sizes).
    static size_t bytesRemaining(const DataStreamPtr& stream);
    /// Reads exactly `bytes` bytes or throws with the offset and the shortfall.
    void readRaw(DataStreamPtr& stream, void* dest, size_t bytes, const char* what);
    /**
     * @brief Reads `bytes` bytes into memory of its own, or throws as `readRaw` does.
     *
     * Buffers are filled from memory like this, never read back from a mapping: a discard lock
     * may hand out write-only memory. On a stream of unknown size the memory grows block by block,
     * so a forged size fails at the end of the data instead of allocating all of it first.
     */
    std::vector<unsigned char> readBlock(DataStreamPtr& stream, uint64 bytes, const char* what);

    /// Writes `count` items of `size` bytes, through a flipped copy when the flip flag is set.
    void writeSwapped(const void* p, size_t size, size_t count);

    /// The class name used as the source of read errors.
    String mErrorSource = "Serializer";
    uint32 mCurrentstreamLen = 0;
    FILE* mpfFile = nullptr;
    String mVersion;
    bool mFlipEndian = false;
};

} // namespace Zorv

#endif
