/*
 * Answers questions about pixel formats from one constant table that holds a row per format,
 * indexed by the format's enum value. The size, flag, depth, mask and shift queries all go through
 * describe(), and the yes/no queries test bits of that row's flags. Surface sizes combine the
 * row's element size with block rules for compressed formats, name lookup scans the rows in order,
 * and the bit-depth substitution is a fixed mapping that does not read the table. Nothing here
 * changes after start-up, so the queries can be called in any order.
 */
#include "ZorvPixelFormat.h"

#include <algorithm>

#include "ZorvException.h"
#include "ZorvStringUtil.h"
#include "image/ZorvPixelFormatTable.h"

namespace Zorv {
namespace PixelDetail {

namespace {

// Short aliases that keep the flags column of the table narrow; a row combines them with bitwise
// or.
const uint32 A = PFF_HASALPHA;
const uint32 C = PFF_COMPRESSED;
const uint32 F = PFF_FLOAT;
const uint32 D = PFF_DEPTH;
const uint32 N = PFF_NATIVEENDIAN;
const uint32 L = PFF_LUMINANCE;

// Indexed by PixelFormat value; the order is part of the interface.
const FormatDescription kFormats[PF_COUNT] = {
    {"PF_UNKNOWN", 0, 0, PCT_BYTE, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0},
    {"PF_L8", 1, N | L, PCT_BYTE, 1, 8, 0, 0, 0, 0xFF, 0, 0, 0, 0, 0, 0, 0},
    {"PF_L16", 2, N | L, PCT_SHORT, 1, 16, 0, 0, 0, 0xFFFF, 0, 0, 0, 0, 0, 0, 0},
    {"PF_A8", 1, A | N, PCT_BYTE, 1, 0, 0, 0, 8, 0, 0, 0, 0xFF, 0, 0, 0, 0},
    {"PF_A4L4", 1, A | N | L, PCT_BYTE, 2, 4, 0, 0, 4, 0x0F, 0, 0, 0xF0, 0, 0, 0, 4},
    {"PF_BYTE_LA", 2, A | L, PCT_BYTE, 2, 8, 0, 0, 8, 0, 0, 0, 0, 0, 0, 0, 0},
    {"PF_R5G6B5", 2, N, PCT_BYTE, 3, 5, 6, 5, 0, 0xF800, 0x07E0, 0x001F, 0, 11, 5, 0, 0},
    {"PF_B5G6R5", 2, N, PCT_BYTE, 3, 5, 6, 5, 0, 0x001F, 0x07E0, 0xF800, 0, 0, 5, 11, 0},
    {"PF_A4R4G4B4", 2, A | N, PCT_BYTE, 4, 4, 4, 4, 4, 0x0F00, 0x00F0, 0x000F, 0xF000, 8, 4, 0, 12},
    {"PF_A1R5G5B5", 2, A | N, PCT_BYTE, 4, 5, 5, 5, 1, 0x7C00, 0x03E0, 0x001F, 0x8000, 10, 5, 0, 15},
    {"PF_R8G8B8", 3, N, PCT_BYTE, 3, 8, 8, 8, 0, 0xFF0000, 0x00FF00, 0x0000FF, 0, 16, 8, 0, 0},
    {"PF_B8G8R8", 3, N, PCT_BYTE, 3, 8, 8, 8, 0, 0x0000FF, 0x00FF00, 0xFF0000, 0, 0, 8, 16, 0},
    {"PF_A8R8G8B8", 4, A | N, PCT_BYTE, 4, 8, 8, 8, 8, 0x00FF0000, 0x0000FF00, 0x000000FF, 0xFF000000, 16, 8, 0,
     24},
    {"PF_A8B8G8R8", 4, A | N, PCT_BYTE, 4, 8, 8, 8, 8, 0x000000FF, 0x0000FF00, 0x00FF0000, 0xFF000000, 0, 8, 16,
     24},
    {"PF_B8G8R8A8", 4, A | N, PCT_BYTE, 4, 8, 8, 8, 8, 0x0000FF00, 0x00FF0000, 0xFF000000, 0x000000FF, 8, 16, 24,
     0},
    {"PF_A2R10G10B10", 4, A | N, PCT_BYTE, 4, 10, 10, 10, 2, 0x3FF00000, 0x000FFC00, 0x000003FF, 0xC0000000, 20,
     10, 0, 30},
    {"PF_A2B10G10R10", 4, A | N, PCT_BYTE, 4, 10, 10, 10, 2, 0x000003FF, 0x000FFC00, 0x3FF00000, 0xC0000000, 0,
     10, 20, 30},
    {"PF_DXT1", 0, A | C, PCT_BYTE, 3, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0},
    {"PF_DXT2", 0, A | C, PCT_BYTE, 4, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0},
    {"PF_DXT3", 0, A | C, PCT_BYTE, 4, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0},
    {"PF_DXT4", 0, A | C, PCT_BYTE, 4, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0},
    {"PF_DXT5", 0, A | C, PCT_BYTE, 4, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0},
    {"PF_FLOAT16_RGB", 6, F, PCT_FLOAT16, 3, 16, 16, 16, 0, 0, 0, 0, 0, 0, 0, 0, 0},
    {"PF_FLOAT16_RGBA", 8, A | F, PCT_FLOAT16, 4, 16, 16, 16, 16, 0, 0, 0, 0, 0, 0, 0, 0},
    {"PF_FLOAT32_RGB", 12, F, PCT_FLOAT32, 3, 32, 32, 32, 0, 0, 0, 0, 0, 0, 0, 0, 0},
    {"PF_FLOAT32_RGBA", 16, A | F, PCT_FLOAT32, 4, 32, 32, 32, 32, 0, 0, 0, 0, 0, 0, 0, 0},
    {"PF_X8R8G8B8", 4, N, PCT_BYTE, 3, 8, 8, 8, 0, 0x00FF0000, 0x0000FF00, 0x000000FF, 0xFF000000, 16, 8, 0, 24},
    {"PF_X8B8G8R8", 4, N, PCT_BYTE, 3, 8, 8, 8, 0, 0x000000FF, 0x0000FF00, 0x00FF0000, 0xFF000000, 0, 8, 16, 24},
    {"PF_R8G8B8A8", 4, A | N, PCT_BYTE, 4, 8, 8, 8, 8, 0xFF000000, 0x00FF0000, 0x0000FF00, 0x000000FF, 24, 16, 8,
     0},
    {"PF_DEPTH", 4, D, PCT_FLOAT32, 1, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0},
    {"PF_SHORT_RGBA", 8, A, PCT_SHORT, 4, 16, 16, 16, 16, 0, 0, 0, 0, 0, 0, 0, 0},
    {"PF_R3G3B2", 1, N, PCT_BYTE, 3, 3, 3, 2, 0, 0xE0, 0x1C, 0x03, 0, 5, 2, 0, 0},
    {"PF_FLOAT16_R", 2, F, PCT_FLOAT16, 1, 16, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0},
    {"PF_FLOAT32_R", 4, F, PCT_FLOAT32, 1, 32, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0},
    {"PF_SHORT_GR", 4, N, PCT_SHORT, 2, 16, 16, 0, 0, 0x0000FFFF, 0xFFFF0000, 0, 0, 0, 16, 0, 0},
    {"PF_FLOAT16_GR", 4, F, PCT_FLOAT16, 2, 16, 16, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0},
    {"PF_FLOAT32_GR", 8, F, PCT_FLOAT32, 2, 32, 32, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0},
    {"PF_SHORT_RGB", 6, 0, PCT_SHORT, 3, 16, 16, 16, 0, 0, 0, 0, 0, 0, 0, 0, 0},
    {"PF_PVRTC_RGB2", 0, C, PCT_BYTE, 3, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0},
    {"PF_PVRTC_RGBA2", 0, A | C, PCT_BYTE, 4, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0},
    {"PF_PVRTC_RGB4", 0, C, PCT_BYTE, 3, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0},
    {"PF_PVRTC_RGBA4", 0, A | C, PCT_BYTE, 4, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0},
};

} // namespace

// The reference points into the static table, so it stays valid and callers need not copy it. An
// out-of-range value lands on the PF_UNKNOWN row, whose sizes, flags and masks are all zero.
const FormatDescription& describe(PixelFormat format) {
    return isInTable(format) ? kFormats[format] : kFormats[PF_UNKNOWN];
}

} // namespace PixelDetail

using PixelDetail::describe;

// Zero for compressed formats as well as unknown ones, because a single compressed pixel has no
// address of its own; use getMemorySize() for those.
size_t PixelUtil::getNumElemBytes(PixelFormat format) { return describe(format).elemBytes; }

// Counts storage, not meaningful bits: PF_X8R8G8B8 gives 32 although its colour depths add up to
// 24.
size_t PixelUtil::getNumElemBits(PixelFormat format) { return size_t(describe(format).elemBytes) * 8; }

unsigned int PixelUtil::getFlags(PixelFormat format) { return describe(format).flags; }

// Relies on the flag because the other columns can disagree with it: PF_DXT1 has alpha with an
// alpha depth of 0, while PF_X8R8G8B8 has an alpha mask but no alpha.
bool PixelUtil::hasAlpha(PixelFormat format) { return (getFlags(format) & PFF_HASALPHA) != 0; }

// PF_DEPTH answers false here even though its component type is PCT_FLOAT32, since its row carries
// only the depth flag.
bool PixelUtil::isFloatingPoint(PixelFormat format) { return (getFlags(format) & PFF_FLOAT) != 0; }

bool PixelUtil::isCompressed(PixelFormat format) { return (getFlags(format) & PFF_COMPRESSED) != 0; }

bool PixelUtil::isDepth(PixelFormat format) { return (getFlags(format) & PFF_DEPTH) != 0; }

bool PixelUtil::isNativeEndian(PixelFormat format) { return (getFlags(format) & PFF_NATIVEENDIAN) != 0; }

bool PixelUtil::isLuminance(PixelFormat format) { return (getFlags(format) & PFF_LUMINANCE) != 0; }

// Packed formats report PCT_BYTE even when their fields are not whole bytes, as PF_R5G6B5 does, so
// this alone does not tell how a pixel is laid out.
PixelComponentType PixelUtil::getComponentType(PixelFormat format) { return describe(format).componentType; }

size_t PixelUtil::getComponentCount(PixelFormat format) { return describe(format).componentCount; }

// Luminance depth is reported in the red slot, so PF_L8 gives 8, 0, 0, 0. Compressed formats and
// PF_DEPTH give four zeros.
void PixelUtil::getBitDepths(PixelFormat format, int rgba[4]) {
    const PixelDetail::FormatDescription& des = describe(format);
    rgba[0] = des.rbits;
    rgba[1] = des.gbits;
    rgba[2] = des.bbits;
    rgba[3] = des.abits;
}

// Masks apply to the whole element read as one integer. They are all zero for rows without the
// native-endian flag, such as PF_BYTE_LA and the float formats, whose channels are separate array
// elements.
void PixelUtil::getBitMasks(PixelFormat format, uint32 rgba[4]) {
    const PixelDetail::FormatDescription& des = describe(format);
    rgba[0] = des.rmask;
    rgba[1] = des.gmask;
    rgba[2] = des.bmask;
    rgba[3] = des.amask;
}

// A shift of 0 means either a channel in the lowest bits or no channel at all, so check the mask
// or depth too. For PF_R5G6B5, red is (v & 0xF800) >> 11 and blue has shift 0.
void PixelUtil::getBitShifts(PixelFormat format, unsigned char rgba[4]) {
    const PixelDetail::FormatDescription& des = describe(format);
    rgba[0] = des.rshift;
    rgba[1] = des.gshift;
    rgba[2] = des.bshift;
    rgba[3] = des.ashift;
}

// An out-of-range value gives an empty string, which keeps it distinct from PF_UNKNOWN, whose own
// name is returned.
String PixelUtil::getFormatName(PixelFormat format) {
    return PixelDetail::isInTable(format) ? String(describe(format).name) : String();
}

bool PixelUtil::isAccessible(PixelFormat format) {
    // PF_UNKNOWN has no flags set and would pass the test below, so it has to be rejected here.
    if (format == PF_UNKNOWN || !PixelDetail::isInTable(format)) return false;
    return (getFlags(format) & (PFF_COMPRESSED | PFF_DEPTH)) == 0;
}

size_t PixelUtil::getMemorySize(uint32 width, uint32 height, uint32 depth, PixelFormat format) {
    // Widening the first factor makes the whole product size_t, so large surfaces do not wrap at
    // 32 bits where size_t is wider. Unknown formats give 0.
    if (!isCompressed(format)) return size_t(width) * height * depth * getNumElemBytes(format);

    switch (format) {
    case PF_DXT1:
        // Each 4x4 block takes 8 bytes and partial blocks count as whole ones: 5x5 needs 2x2
        // blocks, 32 bytes per slice.
        return size_t((width + 3) / 4) * ((height + 3) / 4) * depth * 8;
    case PF_DXT2:
    case PF_DXT3:
    case PF_DXT4:
    case PF_DXT5:
        // Same block count at 16 bytes each, so 5x5 takes 64 bytes per slice.
        return size_t((width + 3) / 4) * ((height + 3) / 4) * depth * 16;
    case PF_PVRTC_RGB2:
    case PF_PVRTC_RGBA2:
        // PVRTC surfaces have a minimum size and are always two-dimensional.
        return (size_t(std::max<uint32>(width, 16)) * std::max<uint32>(height, 8) * 2 + 7) / 8;
    case PF_PVRTC_RGB4:
    case PF_PVRTC_RGBA4:
        // Four bits per pixel, rounded up to whole bytes: a 4x4 surface is sized as 8x8, 256 bits
        // or 32 bytes.
        return (size_t(std::max<uint32>(width, 8)) * std::max<uint32>(height, 8) * 4 + 7) / 8;
    // Every compressed row in the table has a case above; a new compressed format must get one
    // too, or its size request ends here.
    default:
        ZORV_EXCEPT(Exception::ERR_INVALID_PARAMETERS, "Invalid compressed pixel format", "PixelUtil::getMemorySize");
    }
}

// Stricter than getMemorySize(), which rounds partial blocks up: a DXT width of 6 fails because 6
// & 3 is 2. Zero width or height passes, and other formats accept any extent.
bool PixelUtil::isValidExtent(size_t width, size_t height, size_t depth, PixelFormat format) {
    switch (format) {
    case PF_DXT1:
    case PF_DXT2:
    case PF_DXT3:
    case PF_DXT4:
    case PF_DXT5:
        return (width & 3) == 0 && (height & 3) == 0 && depth == 1;
    default:
        return true;
    }
}

PixelFormat PixelUtil::getFormatFromName(const String& name, bool accessibleOnly, bool caseSensitive) {
    String wanted = name;
    // Only the requested name is converted, so case-insensitive lookup works because the table
    // names are all upper case. A new row has to keep to that.
    if (!caseSensitive) StringUtil::toUpperCase(wanted);
    for (int i = 0; i < PF_COUNT; ++i) {
        const PixelFormat format = static_cast<PixelFormat>(i);
        if (accessibleOnly && !isAccessible(format)) continue;
        if (wanted == describe(format).name) return format;
    }
    // Also the result for a name that exists but was skipped as inaccessible, such as PF_DXT1 with
    // accessibleOnly set.
    return PF_UNKNOWN;
}

String PixelUtil::getBNFExpressionOfPixelFormats(bool accessibleOnly) {
    std::vector<PixelFormat> formats;
    for (int i = 0; i < PF_COUNT; ++i) {
        const PixelFormat format = static_cast<PixelFormat>(i);
        if (!accessibleOnly || isAccessible(format)) formats.push_back(format);
    }
    // Longer names first so that no name is matched by a shorter name that is its prefix.
    std::sort(formats.begin(), formats.end(), [](PixelFormat a, PixelFormat b) {
        const size_t la = std::char_traits<char>::length(describe(a).name);
        const size_t lb = std::char_traits<char>::length(describe(b).name);
        // Equal lengths fall back to the higher enum value first, which fixes the order, since
        // std::sort does not keep ties in place.
        return la != lb ? la > lb : a > b;
    });
    String result;
    for (size_t i = 0; i < formats.size(); ++i) {
        if (i) result += " | ";
        result += "'";
        result += describe(formats[i]).name;
        result += "'";
    }
    return result;
}

// The two depths act independently: integerBits affects only the listed integer formats and
// floatBits only the listed float formats, so at most one of the switches changes a given format.
PixelFormat PixelUtil::getFormatForBitDepths(PixelFormat format, ushort integerBits, ushort floatBits) {
    switch (integerBits) {
    case 16:
        switch (format) {
        case PF_R8G8B8:
        case PF_X8R8G8B8:
            return PF_R5G6B5;
        case PF_B8G8R8:
        case PF_X8B8G8R8:
            return PF_B5G6R5;
        // All four byte orders share one 16-bit format, so the channel order can change here,
        // unlike the formats without alpha above.
        case PF_A8R8G8B8:
        case PF_A8B8G8R8:
        case PF_B8G8R8A8:
        case PF_R8G8B8A8:
            return PF_A4R4G4B4;
        case PF_A2R10G10B10:
        case PF_A2B10G10R10:
            return PF_A1R5G5B5;
        default:
            break;
        }
        break;
    case 32:
        switch (format) {
        // Not an exact inverse of the 16-bit mapping: PF_R8G8B8 becomes PF_R5G6B5, which widens to
        // PF_X8R8G8B8.
        case PF_R5G6B5:
            return PF_X8R8G8B8;
        case PF_B5G6R5:
            return PF_X8B8G8R8;
        case PF_A4R4G4B4:
            return PF_A8R8G8B8;
        case PF_A1R5G5B5:
            return PF_A2R10G10B10;
        default:
            break;
        }
        break;
    default:
        break;
    }

    switch (floatBits) {
    case 16:
        switch (format) {
        case PF_FLOAT32_R:
            return PF_FLOAT16_R;
        case PF_FLOAT32_RGB:
            return PF_FLOAT16_RGB;
        case PF_FLOAT32_RGBA:
            return PF_FLOAT16_RGBA;
        default:
            break;
        }
        break;
    case 32:
        switch (format) {
        case PF_FLOAT16_R:
            return PF_FLOAT32_R;
        case PF_FLOAT16_RGB:
            return PF_FLOAT32_RGB;
        case PF_FLOAT16_RGBA:
            return PF_FLOAT32_RGBA;
        default:
            break;
        }
        break;
    default:
        break;
    }
    // Reached when no mapping applies, including for depths other than 16 and 32, so passing 0
    // leaves that kind of format as it is.
    return format;
}

} // namespace Zorv
