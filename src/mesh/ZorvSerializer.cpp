/*
 * Provides the basic reads and writes for a binary format of chunks, each opened by a 16-bit id
 * and a 32-bit size. One of the determineEndianness overloads has to run first, because it sets
 * mFlipEndian, which the number readers and writers consult. Numbers are written through
 * writeSwapped to mpfFile, which must be open by then, and read through readRaw, which throws on
 * missing data before the values are swapped in place. A stream size of 0 is treated as unknown,
 * so such streams are checked by what a read actually delivers.
 */
#include "ZorvSerializer.h"

#include <algorithm>
#include <cstring>
#include <vector>

#include "ZorvDataStream.h"
#include "ZorvException.h"
#include "ZorvQuaternion.h"
#include "ZorvStringConverter.h"
#include "ZorvVector3.h"

namespace Zorv {

// Derived serializers replace this string in their constructors. It goes into the file header and
// has to match exactly when a file is read.
Serializer::Serializer() : mVersion("[Serializer_v1.00]") {}

Serializer::~Serializer() = default;

void Serializer::determineEndianness(DataStreamPtr& stream) {
    if (stream->tell() != 0) {
        ZORV_EXCEPT(Exception::ERR_INVALID_PARAMETERS,
                    "Can only determine the endianness of the input stream if it is at the start",
                    "Serializer::determineEndianness");
    }
    // Read directly rather than with readShorts, which would apply the very flag being determined
    // here.
    uint16 dest = 0;
    const size_t actually = stream->read(&dest, sizeof(uint16));
    // The header is put back, even after a short read, so that readFileHeader can read it again.
    stream->skip(-static_cast<long>(actually));
    if (actually != sizeof(uint16)) {
        ZORV_EXCEPT(Exception::ERR_INVALID_PARAMETERS, "Couldn't read 16 bit header value from input stream.",
                    "Serializer::determineEndianness");
    }
    if (dest == HEADER_STREAM_ID) {
        mFlipEndian = false;
    } else if (dest == OTHER_ENDIAN_HEADER_STREAM_ID) {
        mFlipEndian = true;
    } else {
        ZORV_EXCEPT(Exception::ERR_INVALID_PARAMETERS, "Header chunk didn't match either endian: Corrupted stream?",
                    "Serializer::determineEndianness");
    }
}

void Serializer::determineEndianness(Endian requestedEndian) {
    // Zorv runs on little-endian hosts only.
    mFlipEndian = requestedEndian == ENDIAN_BIG;
}

// The file header has no size field, just the id and the version line, so it is not written with
// writeChunkHeader.
void Serializer::writeFileHeader() {
    const uint16 val = HEADER_STREAM_ID;
    writeShorts(&val, 1);
    writeString(mVersion);
}

// size counts the header's own 6 bytes as well. It has to be known before the contents are
// written, since nothing goes back to fill it in.
void Serializer::writeChunkHeader(uint16 id, size_t size) {
    writeShorts(&id, 1);
    const uint32 uint32size = static_cast<uint32>(size);
    writeInts(&uint32size, 1);
}

// Needs determineEndianness to have run: with the flag set, the id of a file in either byte order
// compares equal here.
void Serializer::readFileHeader(DataStreamPtr& stream) {
    uint16 headerID = 0;
    readShorts(stream, &headerID, 1);
    if (headerID == HEADER_STREAM_ID) {
        const String ver = readString(stream);
        if (ver != mVersion) {
            ZORV_EXCEPT(Exception::ERR_INTERNAL,
                        "Invalid file: version incompatible, file reports " + ver + " Serializer is version " +
                            mVersion,
                        "Serializer::readFileHeader");
        }
    } else {
        ZORV_EXCEPT(Exception::ERR_INTERNAL, "Invalid file: no header", "Serializer::readFileHeader");
    }
}

bool Serializer::atEnd(const DataStreamPtr& stream) {
    // A size of 0 means unknown, in which case eof() alone decides.
    return stream->eof() || (stream->size() != 0 && stream->tell() >= stream->size());
}

unsigned short Serializer::readChunk(DataStreamPtr& stream) {
    uint16 id = 0;
    readShorts(stream, &id, 1);
    // Holds the size of the latest chunk read, so a caller that goes on to nested chunks has to
    // save it first.
    readInts(stream, &mCurrentstreamLen, 1);
    return id;
}

// The same operation as flipFromLittleEndian, because reversing bytes is its own inverse.
void Serializer::flipToLittleEndian(void* pData, size_t size, size_t count) {
    if (mFlipEndian) flipEndian(pData, size, count);
}

void Serializer::flipFromLittleEndian(void* pData, size_t size, size_t count) {
    if (mFlipEndian) flipEndian(pData, size, count);
}

void Serializer::flipEndian(void* pData, size_t size, size_t count) {
    unsigned char* p = static_cast<unsigned char*>(pData);
    // Reverses each element separately: with size 4 and count 2, bytes 0 to 3 and bytes 4 to 7.
    for (size_t i = 0; i < count; ++i) std::reverse(p + i * size, p + (i + 1) * size);
}

void Serializer::flipEndian(void* pData, size_t size) { flipEndian(pData, size, 1); }

void Serializer::writeData(const void* buf, size_t size, size_t count) {
    // fwrite returns 0 for a zero size, which would look like a failed write below.
    if (count == 0 || size == 0) return;
    if (std::fwrite(buf, size, count, mpfFile) != count) {
        ZORV_EXCEPT(Exception::ERR_CANNOT_WRITE_FILE, "Unable to write " + StringConverter::toString(size * count) +
                        " bytes", "Serializer::writeData");
    }
}

void Serializer::writeSwapped(const void* p, size_t size, size_t count) {
    if (!mFlipEndian) {
        writeData(p, size, count);
        return;
    }
    // Flip a copy: the caller's array is never changed.
    const unsigned char* src = static_cast<const unsigned char*>(p);
    std::vector<unsigned char> copy(src, src + size * count);
    flipEndian(copy.data(), size, count);
    writeData(copy.data(), size, count);
}

void Serializer::writeFloats(const float* pfloat, size_t count) {
    writeSwapped(pfloat, sizeof(float), count);
}

// The format stores 32-bit floats, so doubles lose precision on the way out.
void Serializer::writeFloats(const double* pfloat, size_t count) {
    std::vector<float> narrowed(pfloat, pfloat + count);
    writeFloats(narrowed.data(), count);
}

void Serializer::writeShorts(const uint16* pShort, size_t count) {
    writeSwapped(pShort, sizeof(uint16), count);
}

void Serializer::writeInts(const uint32* pInt, size_t count) {
    writeSwapped(pInt, sizeof(uint32), count);
}

// One byte per value, 0 or 1, whatever size bool has on the platform.
void Serializer::writeBools(const bool* pBool, size_t count) {
    std::vector<unsigned char> bytes(count);
    for (size_t i = 0; i < count; ++i) bytes[i] = pBool[i] ? 1 : 0;
    writeData(bytes.data(), 1, count);
}

// The line feed is the sole end mark and no length is stored, so the text must not contain one
// itself.
void Serializer::writeString(const String& string) {
    writeData(string.data(), 1, string.size());
    const char lf = '\n';
    writeData(&lf, 1, 1);
}

void Serializer::writeObject(const Vector3& vec) {
    const float v[3] = {vec.x, vec.y, vec.z};
    writeFloats(v, 3);
}

void Serializer::writeObject(const Quaternion& q) {
    const float v[4] = {q.x, q.y, q.z, q.w};
    writeFloats(v, 4);
}

size_t Serializer::bytesRemaining(const DataStreamPtr& stream) {
    const size_t size = stream->size();
    const size_t pos = stream->tell();
    // Returns 0 for a position past the end, where the unsigned subtraction would wrap.
    return size > pos ? size - pos : 0;
}

void Serializer::checkAvailable(DataStreamPtr& stream, uint64 bytes, const char* what) {
    // Nothing can be checked up front when the size is unknown; readRaw and readBlock then detect
    // missing data by a short read.
    if (stream->size() == 0) return;
    const size_t left = bytesRemaining(stream);
    if (bytes > left) {
        ZORV_EXCEPT(Exception::ERR_INVALID_PARAMETERS,
                    mErrorSource + ": " + what + " at offset " + StringConverter::toString(stream->tell()) +
                        " needs " + StringConverter::toString(static_cast<size_t>(bytes)) + " bytes but only " +
                        StringConverter::toString(left) + " remain",
                    mErrorSource + "::read");
    }
}

void Serializer::readRaw(DataStreamPtr& stream, void* dest, size_t bytes, const char* what) {
    checkAvailable(stream, bytes, what);
    const size_t offset = stream->tell();
    // A request for zero bytes does not touch the stream, so dest may be the data pointer of an
    // empty vector.
    const size_t got = bytes ? stream->read(dest, bytes) : 0;
    if (got != bytes) {
        ZORV_EXCEPT(Exception::ERR_INVALID_PARAMETERS,
                    mErrorSource + ": " + what + " at offset " + StringConverter::toString(offset) + " needs " +
                        StringConverter::toString(bytes) + " bytes but only " + StringConverter::toString(got) +
                        " remain",
                    mErrorSource + "::read");
    }
}

// With a known size the data is checked, allocated once and read. Otherwise it grows by blocks of
// up to 1 MiB, so a false length fails soon after the real data ends instead of being allocated in
// full. A request for 2.5 MiB takes reads of 1, 1 and 0.5 MiB.
std::vector<unsigned char> Serializer::readBlock(DataStreamPtr& stream, uint64 bytes, const char* what) {
    checkAvailable(stream, bytes, what);
    std::vector<unsigned char> out;
    if (stream->size() != 0) {
        out.resize(static_cast<size_t>(bytes));
        readRaw(stream, out.data(), out.size(), what);
        return out;
    }
    const size_t offset = stream->tell();
    const uint64 block = 1u << 20;
    while (out.size() < bytes) {
        const size_t want = static_cast<size_t>(std::min<uint64>(block, bytes - out.size()));
        const size_t have = out.size();
        out.resize(have + want);
        const size_t got = stream->read(out.data() + have, want);
        if (got != want) {
            ZORV_EXCEPT(Exception::ERR_INVALID_PARAMETERS,
                        mErrorSource + ": " + what + " at offset " + StringConverter::toString(offset) + " needs " +
                            StringConverter::toString(static_cast<size_t>(bytes)) + " bytes but only " +
                            StringConverter::toString(have + got) + " remain",
                        mErrorSource + "::read");
        }
    }
    return out;
}

void Serializer::readBools(DataStreamPtr& stream, bool* pDest, size_t count) {
    std::vector<unsigned char> bytes(count);
    readRaw(stream, bytes.data(), count, "bool");
    // Any nonzero byte counts as true. Reading into bool directly could store a byte that is not a
    // valid bool value.
    for (size_t i = 0; i < count; ++i) pDest[i] = bytes[i] != 0;
}

void Serializer::readFloats(DataStreamPtr& stream, float* pDest, size_t count) {
    readRaw(stream, pDest, sizeof(float) * count, "float");
    flipFromLittleEndian(pDest, sizeof(float), count);
}

void Serializer::readFloats(DataStreamPtr& stream, double* pDest, size_t count) {
    std::vector<float> tmp(count);
    readFloats(stream, tmp.data(), count);
    std::copy(tmp.begin(), tmp.end(), pDest);
}

void Serializer::readShorts(DataStreamPtr& stream, uint16* pDest, size_t count) {
    readRaw(stream, pDest, sizeof(uint16) * count, "unsigned short");
    flipFromLittleEndian(pDest, sizeof(uint16), count);
}

void Serializer::readInts(DataStreamPtr& stream, uint32* pDest, size_t count) {
    readRaw(stream, pDest, sizeof(uint32) * count, "unsigned int");
    flipFromLittleEndian(pDest, sizeof(uint32), count);
}

// Reads ahead in blocks of 64 bytes and then steps back to just after the line feed, so the stream
// must support moving backwards.
String Serializer::readString(DataStreamPtr& stream) {
    const size_t start = stream->tell();
    String out;
    char block[64];
    for (;;) {
        const size_t got = stream->read(block, sizeof(block));
        if (got == 0) {
            ZORV_EXCEPT(Exception::ERR_INVALID_PARAMETERS,
                        mErrorSource + ": string at offset " + StringConverter::toString(start) +
                            " has no line feed before the end of the data",
                        mErrorSource + "::readString");
        }
        const char* lf = static_cast<const char*>(std::memchr(block, '\n', got));
        if (lf) {
            const size_t used = static_cast<size_t>(lf - block);
            out.append(block, used);
            // For "mesh" and its line feed in a full block, used is 4 and the stream goes back 64
            // - 4 - 1 = 59 bytes, to position 5 of the string.
            stream->skip(-static_cast<long>(got - used - 1));
            return out;
        }
        out.append(block, got);
    }
}

// Reads a fixed-width field: numChars bytes are consumed in full, and the result is cut at the
// first zero byte.
String Serializer::readString(DataStreamPtr& stream, size_t numChars) {
    String raw(numChars, '\0');
    readRaw(stream, &raw[0], numChars, "string");
    const size_t zero = raw.find('\0');
    if (zero != String::npos) raw.resize(zero);
    return raw;
}

void Serializer::readObject(DataStreamPtr& stream, Vector3& pDest) {
    float v[3];
    readFloats(stream, v, 3);
    pDest = Vector3(v[0], v[1], v[2]);
}

void Serializer::readObject(DataStreamPtr& stream, Quaternion& pDest) {
    float v[4];
    readFloats(stream, v, 4);
    // The file order is x, y, z, w, as writeObject puts it, while the constructor takes w first.
    pDest = Quaternion(v[3], v[0], v[1], v[2]);
}

} // namespace Zorv
