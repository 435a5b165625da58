#include "ZorvHashedVector.h"

namespace Zorv {

namespace {
/// Two bytes as a little-endian 16-bit number, whatever the machine's byte order.
inline uint32 get16bits(const char* d) {
    const unsigned char* u = reinterpret_cast<const unsigned char*>(d);
    return (static_cast<uint32>(u[1]) << 8) + static_cast<uint32>(u[0]);
}

/// A byte read as signed, widened the way the algorithm adds it.
inline uint32 signedByte(char c) { return static_cast<uint32>(static_cast<int32>(static_cast<signed char>(c))); }
} // namespace

uint32 FastHash(const char* data, int len, uint32 hashSoFar) {
    if (len <= 0 || data == nullptr) return 0;

    uint32 hash = hashSoFar ? hashSoFar : static_cast<uint32>(len);
    uint32 tmp;
    int rem = len & 3;
    len >>= 2;

    for (; len > 0; --len) {
        hash += get16bits(data);
        tmp = (get16bits(data + 2) << 11) ^ hash;
        hash = (hash << 16) ^ tmp;
        data += 4;
        hash += hash >> 11;
    }

    switch (rem) {
    case 3:
        hash += get16bits(data);
        hash ^= hash << 16;
        hash ^= signedByte(data[2]) << 18;
        hash += hash >> 11;
        break;
    case 2:
        hash += get16bits(data);
        hash ^= hash << 11;
        hash += hash >> 17;
        break;
    case 1:
        hash += signedByte(*data);
        hash ^= hash << 10;
        hash += hash >> 1;
        break;
    default:
        break;
    }

    // Avalanche the last bits.
    hash ^= hash << 3;
    hash += hash >> 5;
    hash ^= hash << 4;
    hash += hash >> 17;
    hash ^= hash << 25;
    hash += hash >> 6;
    return hash;
}

} // namespace Zorv
