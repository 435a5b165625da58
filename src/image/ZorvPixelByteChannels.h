// Conversion from the formats whose channels are whole bytes to any other format through tables
// indexed by byte; private to the library.
#ifndef ZORV_PIXELBYTECHANNELS_H
#define ZORV_PIXELBYTECHANNELS_H

#include "ZorvPixelFormat.h"

namespace Zorv {
namespace PixelDetail {

/**
 * A source channel of 8 bits can take only 256 values, so each destination channel's encoding
 * of value / 255 (a half float, a float, an n-bit fixed-point field) is looked up instead of
 * computed. The tables are filled with the per-pixel codecs' own rules, so the results are
 * those of the float path, bit for bit.
 */
struct ByteChannelConverter {
    /// Prepares a pair: false unless every source channel is a whole byte (or absent) and the
    /// destination has a per-pixel layout.
    bool prepare(PixelFormat src, PixelFormat dst);

    /// Converts `count` consecutive pixels of the prepared pair.
    void convertRow(const uint8* src, uint8* dst, size_t count) const { mRow(*this, src, dst, count); }

    /// Where one destination channel (or, for native-endian destinations, one field) comes from.
    struct Channel {
        const uint32* table; // encoding of each byte value
        uint32 offset;       // byte of the source element
        uint32 keep;         // 0xFF, or 0 for a constant channel ...
        uint32 constant;     // ... which then reads this byte value instead
        uint32 shift;        // field position, native-endian destinations only
        uint32 mask;
    };
    typedef void (*Row)(const ByteChannelConverter& c, const uint8* src, uint8* dst, size_t count);

    // Filled by prepare: the destination's channels in memory order (native-endian
    // destinations: red, green, blue, alpha), the source element size, and the row loop.
    Channel mChannels[4];
    size_t mSrcBytes = 0;
    Row mRow = nullptr;
};

} // namespace PixelDetail
} // namespace Zorv

#endif
