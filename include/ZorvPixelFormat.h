/**
 * @file ZorvPixelFormat.h
 * @brief Pixel formats, their description table, and the static pixel utilities (sizes, names,
 * packing and unpacking of colours, whole-box conversion).
 */
#ifndef ZORV_PIXELFORMAT_H
#define ZORV_PIXELFORMAT_H

#include "ZorvPrerequisites.h"

namespace Zorv {

class PixelBox;
class ColourValue;

/**
 * @brief The layout of one pixel in memory.
 *
 * The values are fixed: scripts, image files and texture settings store them. Formats flagged
 * native-endian are read and written as one little-endian integer of their element size.
 */
enum PixelFormat {
    PF_UNKNOWN = 0,
    PF_L8 = 1,            ///< 8-bit luminance
    PF_L16 = 2,           ///< 16-bit luminance
    PF_A8 = 3,            ///< 8-bit alpha
    PF_A4L4 = 4,          ///< luminance in the low nibble, alpha in the high nibble
    PF_BYTE_LA = 5,       ///< a luminance byte, then an alpha byte
    PF_R5G6B5 = 6,
    PF_B5G6R5 = 7,
    PF_A4R4G4B4 = 8,
    PF_A1R5G5B5 = 9,
    PF_R8G8B8 = 10,
    PF_B8G8R8 = 11,
    PF_A8R8G8B8 = 12,
    PF_A8B8G8R8 = 13,
    PF_B8G8R8A8 = 14,
    PF_A2R10G10B10 = 15,
    PF_A2B10G10R10 = 16,
    PF_DXT1 = 17,         ///< block-compressed, 8 bytes per 4x4 block
    PF_DXT2 = 18,         ///< block-compressed, 16 bytes per 4x4 block
    PF_DXT3 = 19,
    PF_DXT4 = 20,
    PF_DXT5 = 21,
    PF_FLOAT16_RGB = 22,  ///< three IEEE half floats
    PF_FLOAT16_RGBA = 23,
    PF_FLOAT32_RGB = 24,  ///< three single-precision floats
    PF_FLOAT32_RGBA = 25,
    PF_X8R8G8B8 = 26,     ///< like A8R8G8B8 with the top byte unused
    PF_X8B8G8R8 = 27,
    PF_R8G8B8A8 = 28,
    PF_DEPTH = 29,        ///< depth buffer contents; not accessible pixel by pixel
    PF_SHORT_RGBA = 30,   ///< four unsigned 16-bit values
    PF_R3G3B2 = 31,
    PF_FLOAT16_R = 32,
    PF_FLOAT32_R = 33,
    PF_SHORT_GR = 34,     ///< red in the low 16 bits, green in the high 16 bits
    PF_FLOAT16_GR = 35,   ///< green first, then red
    PF_FLOAT32_GR = 36,
    PF_SHORT_RGB = 37,
    PF_PVRTC_RGB2 = 38,   ///< PowerVR compressed, 2 bits per pixel
    PF_PVRTC_RGBA2 = 39,
    PF_PVRTC_RGB4 = 40,   ///< PowerVR compressed, 4 bits per pixel
    PF_PVRTC_RGBA4 = 41,
    /// Not a format: the number of formats, the bound of every loop over them.
    PF_COUNT = 42
};

typedef std::vector<PixelFormat> PixelFormatList;

/// Flags of a pixel format, OR-ed in its description.
enum PixelFormatFlags {
    PFF_HASALPHA = 0x00000001,
    PFF_COMPRESSED = 0x00000002,
    PFF_FLOAT = 0x00000004,
    PFF_DEPTH = 0x00000008,
    /// Read and written as one little-endian integer; the masks and shifts apply.
    PFF_NATIVEENDIAN = 0x00000010,
    PFF_LUMINANCE = 0x00000020
};

/// The type of each component of a pixel format.
enum PixelComponentType {
    PCT_BYTE = 0,
    PCT_SHORT = 1,
    PCT_FLOAT16 = 2,
    PCT_FLOAT32 = 3,
    PCT_COUNT = 4
};

/**
 * @brief Static operations over the pixel format table; holds no state.
 *
 * Table queries never fail: a value outside the enumeration is described as `PF_UNKNOWN`
 * (with an empty name).
 */
class ZORV_EXPORT PixelUtil {
public:
    /// Bytes of one pixel; 0 for block-compressed formats.
    static size_t getNumElemBytes(PixelFormat format);
    /// Element bytes times 8.
    static size_t getNumElemBits(PixelFormat format);
    /// The `PixelFormatFlags` of the format.
    static unsigned int getFlags(PixelFormat format);
    static bool hasAlpha(PixelFormat format);
    static bool isFloatingPoint(PixelFormat format);
    static bool isCompressed(PixelFormat format);
    static bool isDepth(PixelFormat format);
    static bool isNativeEndian(PixelFormat format);
    static bool isLuminance(PixelFormat format);
    static PixelComponentType getComponentType(PixelFormat format);
    static size_t getComponentCount(PixelFormat format);
    /// Bit counts of red, green, blue and alpha.
    static void getBitDepths(PixelFormat format, int rgba[4]);
    /// Bit masks of red, green, blue and alpha (native-endian formats only; else zeros).
    static void getBitMasks(PixelFormat format, uint32 rgba[4]);
    /// Shifts of red, green, blue and alpha (native-endian formats only; else zeros).
    static void getBitShifts(PixelFormat format, unsigned char rgba[4]);
    /// The enumerator's spelling, for example "PF_A8R8G8B8"; empty for a value outside the table.
    static String getFormatName(PixelFormat format);

    /// Whether pixels can be read and written one by one: false for unknown, compressed and depth formats.
    static bool isAccessible(PixelFormat format);

    /**
     * @brief Bytes needed by an image of these extents.
     *
     * Block-compressed formats round up to whole blocks (DXT: 4x4 blocks; PVRTC: a minimum
     * surface, depth not counted).
     * @throws InvalidParametersException "Invalid compressed pixel format" for a compressed format
     * without a known block layout.
     */
    static size_t getMemorySize(uint32 width, uint32 height, uint32 depth, PixelFormat format);

    /// Whether the format can hold an image of these extents (DXT: width and height multiples of 4, depth 1).
    static bool isValidExtent(size_t width, size_t height, size_t depth, PixelFormat format);

    /**
     * @brief The format whose name is `name`, or `PF_UNKNOWN`.
     * @param accessibleOnly skip unknown, compressed and depth formats.
     * @param caseSensitive unless set, the name is upper-cased before comparing.
     */
    static PixelFormat getFormatFromName(const String& name, bool accessibleOnly = false,
                                         bool caseSensitive = false);

    /**
     * @brief The format names as a grammar alternative: "'PF_X' | 'PF_Y' | ...".
     *
     * Longest names come first (the higher value first among equal lengths), so that a parser
     * trying the alternatives in order never stops at a prefix of a longer name.
     */
    static String getBNFExpressionOfPixelFormats(bool accessibleOnly = false);

    /**
     * @brief The format a texture of `format` takes for the desired bit depths.
     * @param integerBits 16 or 32 to change integer formats, anything else to keep them.
     * @param floatBits 16 or 32 to change float formats when the integer rule did not apply.
     */
    static PixelFormat getFormatForBitDepths(PixelFormat format, ushort integerBits, ushort floatBits);

    /**
     * @brief Writes one colour given as 8-bit components.
     * @throws UnimplementedException for formats that are not accessible.
     */
    static void packColour(uint8 r, uint8 g, uint8 b, uint8 a, PixelFormat format, void* dest);
    /**
     * @brief Writes one colour given as floats (clamped to [0, 1] for integer formats; NaN gives 0).
     * @throws UnimplementedException "pack to <name> not implemented" for formats that are not accessible.
     */
    static void packColour(float r, float g, float b, float a, PixelFormat format, void* dest);
    /// Writes one colour; forwards its four components.
    static void packColour(const ColourValue& colour, PixelFormat format, void* dest);

    /**
     * @brief Reads one colour as 8-bit components.
     * @throws UnimplementedException for formats that are not accessible.
     */
    static void unpackColour(uint8* r, uint8* g, uint8* b, uint8* a, PixelFormat format, const void* src);
    /**
     * @brief Reads one colour as floats; luminance fills red, green and blue; a format
     * without alpha reads alpha 1.
     * @throws UnimplementedException "unpack from <name> not implemented" for formats that are not accessible.
     */
    static void unpackColour(float* r, float* g, float* b, float* a, PixelFormat format, const void* src);
    /// Reads one colour into `colour`.
    static void unpackColour(ColourValue* colour, PixelFormat format, const void* src);

    /**
     * @brief Converts `count` consecutive pixels.
     * @see bulkPixelConversion(const PixelBox&, const PixelBox&)
     */
    static void bulkPixelConversion(void* src, PixelFormat srcFormat, void* dest, PixelFormat dstFormat,
                                    unsigned int count);

    /**
     * @brief Converts every pixel of `src` into `dst`, honouring both boxes' offsets and pitches.
     *
     * Equal formats are copied; the common 8-bit-per-channel pairs have direct loops; every
     * other pair goes through a float unpack and pack per pixel.
     * @throws InvalidParametersException when the extents differ, a box is inverted or a
     * non-empty box has no data.
     * @throws UnimplementedException "This method can not be used to compress or decompress images"
     * when exactly one side is compressed or the formats are compressed and differ.
     */
    static void bulkPixelConversion(const PixelBox& src, const PixelBox& dst);
};

} // namespace Zorv

#endif
