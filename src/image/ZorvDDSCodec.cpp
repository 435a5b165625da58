/*
 * Reads DDS images into ImageData plus a pixel buffer, and writes a narrow set of uncompressed
 * ones back to disk. decode checks the magic and header, derives extents, faces, mipmap count and
 * pixel format, and proves that the stream holds enough bytes before it allocates the output. It
 * then walks face by face, largest level first, and copies rows, passes DXT blocks through or
 * unpacks them to plain pixels. codeToFile builds the same header layout byte by byte, so the
 * offsets there and the Header struct must stay in step. startup and shutdown own the single
 * registered instance, while msKeepCompressedDXT is shared state that decode consults on each
 * call.
 */
#include "ZorvDDSCodec.h"

#include <cstring>
#include <fstream>

#include "ZorvColourValue.h"
#include "ZorvException.h"
#include "ZorvImage.h"
#include "ZorvLogManager.h"

namespace Zorv {

DDSCodec* DDSCodec::msInstance = nullptr;
// When true, decode hands DXT data on in its compressed format and sets IF_COMPRESSED; when false,
// DXT images are unpacked to 8-bit channels.
bool DDSCodec::msKeepCompressedDXT = false;

namespace {

const uint32 kHeaderSize = 124;
const uint32 kPixelFormatSize = 32;
const uint32 DDSD_CAPS = 0x1, DDSD_HEIGHT = 0x2, DDSD_WIDTH = 0x4, DDSD_PITCH = 0x8, DDSD_PIXELFORMAT = 0x1000,
             DDSD_DEPTH = 0x800000;
const uint32 DDPF_ALPHAPIXELS = 0x1, DDPF_FOURCC = 0x4, DDPF_RGB = 0x40;
const uint32 DDSCAPS_COMPLEX = 0x8, DDSCAPS_TEXTURE = 0x1000, DDSCAPS_MIPMAP = 0x400000;
// DDSCAPS2_CUBEMAP_ALLFACES already contains the DDSCAPS2_CUBEMAP bit (0xFE00 & 0x200 is 0x200),
// so the cube test in decode also matches what codeToFile writes.
const uint32 DDSCAPS2_CUBEMAP = 0x200, DDSCAPS2_CUBEMAP_ALLFACES = 0xFE00, DDSCAPS2_VOLUME = 0x200000;

// Packs the first character into the lowest byte, the order in which readLE32 sees the four bytes
// in a file: 'D','X','T','1' gives 0x31545844. It must stay constexpr because convertFourCCFormat
// uses it in case labels. The casts through uint8 keep a negative char from spreading its sign
// into the higher bytes.
constexpr uint32 fourCC(char a, char b, char c, char d) {
    return uint32(uint8(a)) | (uint32(uint8(b)) << 8) | (uint32(uint8(c)) << 16) | (uint32(uint8(d)) << 24);
}

/// The header words in file order: the 124 bytes after the magic.
struct Header {
    uint32 size, flags, height, width, pitchOrLinearSize, depth, mipMapCount, reserved1[11];
    uint32 pfSize, pfFlags, pfFourCC, pfRGBBits, pfRMask, pfGMask, pfBMask, pfAMask;
    uint32 caps1, caps2, caps3, caps4, reserved2;
};
// decode fills the struct as a plain array of 32-bit words, so padding or an added field would
// shift every later value.
static_assert(sizeof(Header) == kHeaderSize, "DDS header is 31 words");

// Assembles the value from single bytes, so the result does not depend on the machine's byte order
// or on the alignment of p. Each byte is widened first because shifting a promoted int left by 24
// could run into its sign bit.
uint32 readLE32(const uchar* p) { return uint32(p[0]) | (uint32(p[1]) << 8) | (uint32(p[2]) << 16) | (uint32(p[3]) << 24); }
void writeLE32(uchar* p, uint32 v) {
    p[0] = uchar(v);
    p[1] = uchar(v >> 8);
    p[2] = uchar(v >> 16);
    p[3] = uchar(v >> 24);
}

[[noreturn]] void tooShort(const DataStreamPtr& stream, size_t wanted, size_t got, const char* what) {
    ZORV_EXCEPT(Exception::ERR_INVALID_PARAMETERS,
                String("DDSCodec::decode: file too short: ") + what + " at offset " + std::to_string(stream->tell()) +
                    " needs " + std::to_string(wanted) + " bytes but only " + std::to_string(got) + " remain",
                "DDSCodec::decode");
}

// Reads exactly count bytes or throws. On a short read it first seeks back, because tooShort
// reports the current stream position and the message should name where the item began, not where
// the data ran out.
void readExact(DataStreamPtr& stream, void* dest, size_t count, const char* what) {
    const size_t pos = stream->tell();
    const size_t got = stream->read(dest, count);
    if (got != count) {
        stream->seek(pos);
        tooShort(stream, count, got, what);
    }
}

/// Bytes of one level, or false when the product does not fit in size_t.
bool levelBytes(uint64 width, uint64 height, uint64 depth, PixelFormat format, size_t& out) {
    uint64 units, unitBytes;
    // DXT data is stored in 4 x 4 blocks, and a partly covered block still takes its full size. A
    // 5 x 5 DXT1 level has 2 x 2 blocks of 8 bytes, 32 in all, and a 1 x 1 DXT5 level still needs
    // 16. From here on width and height count blocks. The range test relies on PF_DXT2 to PF_DXT5
    // being consecutive enum values.
    if (format == PF_DXT1 || (format >= PF_DXT2 && format <= PF_DXT5)) {
        units = ((width + 3) / 4);
        width = units;
        height = (height + 3) / 4;
        unitBytes = format == PF_DXT1 ? 8 : 16;
    } else {
        unitBytes = PixelUtil::getNumElemBytes(format);
    }
    uint64 r;
    // The extents come straight from the file, so each product is checked; a wrapped result would
    // look small and let decode pass its length test. The last comparison matters where size_t is
    // narrower than 64 bits.
    if (__builtin_mul_overflow(width, height, &r) || __builtin_mul_overflow(r, depth, &r) ||
        __builtin_mul_overflow(r, unitBytes, &r) || r > uint64(SIZE_MAX)) {
        return false;
    }
    out = size_t(r);
    return true;
}

/// Total bytes of all faces and levels, or false on overflow.
bool totalBytes(size_t mipmaps, size_t faces, uint32 width, uint32 height, uint32 depth, PixelFormat format,
                size_t& out) {
    size_t total = 0;
    // mipmaps does not count the top level, hence the <=. For a 4 x 4 DXT1 cube with 2 mipmaps the
    // levels 4, 2 and 1 take one block each, so the total is 3 * 8 * 6 = 144 bytes. The halving,
    // which stops at 1, must match the loop in decode, or the length check would cover a different
    // amount than is read.
    for (size_t level = 0; level <= mipmaps; ++level) {
        size_t bytes;
        if (!levelBytes(width, height, depth, format, bytes) || __builtin_mul_overflow(bytes, faces, &bytes) ||
            __builtin_add_overflow(total, bytes, &total)) {
            return false;
        }
        if (width != 1) width /= 2;
        if (height != 1) height /= 2;
        if (depth != 1) depth /= 2;
    }
    out = total;
    return true;
}

/// Unpacks a DXT colour block into its four-colour palette and 16 two-bit indices.
uint32 decodeColourBlock(const uchar* block, bool dxt1, ColourValue palette[4]) {
    const uint16 e0 = uint16(block[0] | (block[1] << 8)), e1 = uint16(block[2] | (block[3] << 8));
    PixelUtil::unpackColour(&palette[0], PF_R5G6B5, &e0);
    PixelUtil::unpackColour(&palette[1], PF_R5G6B5, &e1);
    // The order of the two endpoints selects the mode. In DXT1, e0 <= e1 means three colours, with
    // the midpoint as entry 2 and transparent black as entry 3. Otherwise entries 2 and 3 lie one
    // third and two thirds of the way from the first endpoint to the second. The other DXT formats
    // use the four-colour form whatever the order, since their alpha comes from a separate block.
    if (dxt1 && e0 <= e1) {
        palette[2] = (palette[0] + palette[1]) * 0.5f;
        palette[3] = ColourValue(0, 0, 0, 0);
    } else {
        palette[2] = (palette[0] * 2 + palette[1]) / 3;
        palette[3] = (palette[0] + palette[1] * 2) / 3;
        palette[3].a = 1.0f;
    }
    palette[2].a = 1.0f;
    return readLE32(block + 4);
}

// Spreads 16 four-bit alphas over 0 to 1, lowest bits first. The bytes are gathered from last to
// first so that block[0] ends up lowest: with block[0] = 0xF0, alpha[0] is 0 and alpha[1] is 15/15
// = 1.
void decodeExplicitAlpha(const uchar* block, float alpha[16]) {
    uint64 bits = 0;
    for (int i = 7; i >= 0; --i) bits = (bits << 8) | block[i];
    for (int i = 0; i < 16; ++i) alpha[i] = float((bits >> (4 * i)) & 0xF) / 15.0f;
}

// Builds eight alpha levels from two endpoint bytes and looks up a three-bit index per pixel. If
// the first byte is larger, six blends lie between the endpoints: 255 and 0 make palette[2] 6/7.
// Otherwise there are four blends, and entries 6 and 7 are fixed at 0 and 1: 0 and 255 make
// palette[2] 1/5.
void decodeInterpolatedAlpha(const uchar* block, float alpha[16]) {
    const float a0 = block[0] / 255.0f, a1 = block[1] / 255.0f;
    float palette[8] = {a0, a1, 0, 0, 0, 0, 0, 0};
    if (block[0] > block[1]) {
        for (int i = 1; i <= 6; ++i) palette[i + 1] = ((7 - i) * a0 + i * a1) / 7.0f;
    } else {
        for (int i = 1; i <= 4; ++i) palette[i + 1] = ((5 - i) * a0 + i * a1) / 5.0f;
        palette[6] = 0.0f;
        palette[7] = 1.0f;
    }
    // The indices fill bytes 2 to 7, 48 bits for 16 pixels. Byte 2 ends up lowest, so pixel 0
    // takes its lowest three bits, and an index may straddle two bytes.
    uint64 bits = 0;
    for (int i = 7; i >= 2; --i) bits = (bits << 8) | block[i];
    for (int i = 0; i < 16; ++i) alpha[i] = palette[(bits >> (3 * i)) & 7];
}

} // namespace

DDSCodec::DDSCodec() = default;
DDSCodec::~DDSCodec() = default;

// A repeated call does nothing, so the codec is registered once until shutdown clears the
// instance.
void DDSCodec::startup() {
    if (msInstance) return;
    if (LogManager* log = LogManager::getSingletonPtr()) log->logMessage("DDS codec registering", MESSAGE_NORMAL);
    msInstance = new DDSCodec();
    Codec::registerCodec(msInstance);
}

void DDSCodec::shutdown() {
    if (!msInstance) return;
    // Unregister before deleting, so that the codec registry is not left holding a pointer to a
    // destroyed object.
    Codec::unRegisterCodec(msInstance);
    delete msInstance;
    msInstance = nullptr;
}

String DDSCodec::magicNumberToFileExt(const char* magic, size_t length) const {
    // The length test comes first because magic may be shorter than four bytes and need not be
    // terminated.
    if (length >= 4 && std::memcmp(magic, "DDS ", 4) == 0) return "dds";
    return String();
}

DataStreamPtr DDSCodec::code(MemoryDataStreamPtr&, CodecDataPtr&) const {
    ZORV_EXCEPT(Exception::ERR_NOT_IMPLEMENTED, "DDS encoding not supported", "DDSCodec::code");
}

// Writes the input bytes unchanged behind a 128-byte header. codecData must point to an ImageData,
// since the cast is unchecked. All refusals come before the file is opened, because opening it
// truncates an existing one.
void DDSCodec::codeToFile(MemoryDataStreamPtr& input, const String& fileName, CodecDataPtr& codecData) const {
    const auto* data = static_cast<const ImageData*>(codecData.get());
    const bool isVolume = data->depth > 1;
    const bool formatOk = data->format == PF_R8G8B8 || data->format == PF_A8R8G8B8 ||
                          data->format == PF_X8R8G8B8 || data->format == PF_FLOAT32_R;
    const bool pow2 = data->width != 0 && (data->width & (data->width - 1)) == 0;
    if (data->numMipmaps != 0 || (isVolume && data->width != data->height) || !pow2 || !formatOk) {
        String reasons;
        if (!formatOk) {
            reasons = " unsupported pixel format";
        } else {
            if (data->numMipmaps != 0) reasons += " mipmaps";
            if (isVolume && data->width != data->height) reasons += " non square textures";
            if (!pow2) reasons += " non power two textures";
        }
        ZORV_EXCEPT(Exception::ERR_NOT_IMPLEMENTED, "DDS encoding for" + reasons + " not supported",
                    "DDSCodec::codeToFile");
    }
    const size_t faceSize = PixelUtil::getMemorySize(data->width, data->height, 1, data->format);
    // ImageData passed here is recognised as a cube by its size alone: a 64 x 64 image with 4
    // bytes per pixel has faces of 16384 bytes, so a size of 98304 means six faces.
    const bool isCube = !isVolume && data->size == 6 * faceSize;

    uchar header[4 + kHeaderSize] = {};
    std::memcpy(header, "DDS ", 4);
    uchar* h = header + 4;
    const bool isFloat = data->format == PF_FLOAT32_R;
    const bool hasAlpha = data->format == PF_A8R8G8B8;
    writeLE32(h + 0, kHeaderSize);
    writeLE32(h + 4, DDSD_CAPS | DDSD_HEIGHT | DDSD_WIDTH | DDSD_PIXELFORMAT | (isVolume ? DDSD_DEPTH : 0));
    writeLE32(h + 8, data->height);
    writeLE32(h + 12, data->width);
    writeLE32(h + 16, uint32(data->width * PixelUtil::getNumElemBytes(data->format)));
    writeLE32(h + 20, isCube ? 6 : (isVolume ? data->depth : 0));
    writeLE32(h + 24, 0);
    // Offsets from h leave out the magic. The pixel format block follows 7 words and 11 reserved
    // ones, 18 * 4 = 72 bytes, and its own 32 bytes put the first caps word at 104.
    uchar* pf = h + 72;
    writeLE32(pf + 0, kPixelFormatSize);
    if (isFloat) {
        writeLE32(pf + 4, DDPF_FOURCC);
        // Must agree with convertFourCCFormat, which maps this code back to PF_FLOAT32_R.
        writeLE32(pf + 8, 114);
        writeLE32(pf + 12, 32);
        writeLE32(pf + 16, 0xFFFFFFFF);
    } else {
        writeLE32(pf + 4, DDPF_RGB | (hasAlpha ? DDPF_ALPHAPIXELS : 0));
        writeLE32(pf + 12, data->format == PF_R8G8B8 ? 24 : 32);
        writeLE32(pf + 16, 0xFF0000);
        writeLE32(pf + 20, 0xFF00);
        writeLE32(pf + 24, 0xFF);
        writeLE32(pf + 28, hasAlpha ? 0xFF000000 : 0);
    }
    writeLE32(h + 104, (isCube || isVolume) ? (DDSCAPS_COMPLEX | DDSCAPS_TEXTURE) : DDSCAPS_TEXTURE);
    writeLE32(h + 108, isCube ? DDSCAPS2_CUBEMAP_ALLFACES : (isVolume ? DDSCAPS2_VOLUME : 0));

    std::ofstream file(fileName.c_str(), std::ios::out | std::ios::binary);
    if (!file) {
        ZORV_EXCEPT(Exception::ERR_CANNOT_WRITE_FILE, "DDSCodec::codeToFile: cannot open '" + fileName + "' for writing",
                    "DDSCodec::codeToFile");
    }
    file.write(reinterpret_cast<const char*>(header), sizeof(header));
    file.write(reinterpret_cast<const char*>(input->getPtr()), std::streamsize(input->size()));
    if (!file) {
        ZORV_EXCEPT(Exception::ERR_CANNOT_WRITE_FILE, "DDSCodec::codeToFile: writing '" + fileName + "' failed",
                    "DDSCodec::codeToFile");
    }
}

PixelFormat DDSCodec::convertFourCCFormat(uint32 code) const {
    switch (code) {
    case fourCC('D', 'X', 'T', '1'): return PF_DXT1;
    case fourCC('D', 'X', 'T', '2'): return PF_DXT2;
    case fourCC('D', 'X', 'T', '3'): return PF_DXT3;
    case fourCC('D', 'X', 'T', '4'): return PF_DXT4;
    case fourCC('D', 'X', 'T', '5'): return PF_DXT5;
    case 111: return PF_FLOAT16_R;
    case 112: return PF_FLOAT16_GR;
    case 113: return PF_FLOAT16_RGBA;
    case 114: return PF_FLOAT32_R;
    case 115: return PF_FLOAT32_GR;
    case 116: return PF_FLOAT32_RGBA;
    default:
        ZORV_EXCEPT(Exception::ERR_ITEM_NOT_FOUND, "Unsupported FourCC format found in DDS file", "DDSCodec::decode");
    }
}

// Returns the first format in enum order whose bit count and channel masks match, so the order of
// PixelFormat decides between equal candidates. A format without alpha bits also matches when the
// file gives no alpha mask, whatever mask the format itself reports.
PixelFormat DDSCodec::convertPixelFormat(uint32 rgbBits, uint32 rMask, uint32 gMask, uint32 bMask,
                                         uint32 aMask) const {
    for (int i = PF_UNKNOWN + 1; i < PF_COUNT; ++i) {
        const auto format = PixelFormat(i);
        if (PixelUtil::getNumElemBits(format) != rgbBits) continue;
        uint32 masks[4];
        PixelUtil::getBitMasks(format, masks);
        int depths[4];
        PixelUtil::getBitDepths(format, depths);
        if (masks[0] == rMask && masks[1] == gMask && masks[2] == bMask &&
            (masks[3] == aMask || (aMask == 0 && depths[3] == 0))) {
            return format;
        }
    }
    ZORV_EXCEPT(Exception::ERR_ITEM_NOT_FOUND, "Cannot determine pixel format", "DDSCodec::convertPixelFormat");
}

Codec::DecodeResult DDSCodec::decode(DataStreamPtr& stream) const {
    const char* source = "DDSCodec::decode";
    char magic[4];
    if (stream->read(magic, 4) != 4 || std::memcmp(magic, "DDS ", 4) != 0) {
        ZORV_EXCEPT(Exception::ERR_INVALID_PARAMETERS, "This is not a DDS file!", source);
    }
    uchar raw[kHeaderSize];
    readExact(stream, raw, kHeaderSize, "the header");
    Header header;
    uint32* words = reinterpret_cast<uint32*>(&header);
    // Converting word by word gives the right values on machines of either byte order, which
    // copying the raw bytes into the struct would not.
    for (size_t i = 0; i < kHeaderSize / 4; ++i) words[i] = readLE32(raw + 4 * i);
    if (header.size != kHeaderSize || header.pfSize != kPixelFormatSize) {
        ZORV_EXCEPT(Exception::ERR_INVALID_PARAMETERS, "DDS header size mismatch!", source);
    }

    auto data = new ImageData();
    CodecDataPtr dataPtr(data);
    data->width = header.width;
    data->height = header.height;
    data->depth = 1;
    size_t numFaces = 1;
    // The cube flag takes precedence over the volume flag. The depth word is used for volumes
    // alone, so the 6 that codeToFile stores there for a cube has no effect on reading.
    if (header.caps2 & DDSCAPS2_CUBEMAP) {
        numFaces = 6;
        data->flags |= IF_CUBEMAP;
    } else if (header.caps2 & DDSCAPS2_VOLUME) {
        data->flags |= IF_3D_TEXTURE;
        data->depth = header.depth;
    }
    if (data->width == 0 || data->height == 0 || data->depth == 0) {
        ZORV_EXCEPT(Exception::ERR_INVALID_PARAMETERS,
                    "DDSCodec::decode: invalid extents " + std::to_string(data->width) + " x " +
                        std::to_string(data->height) + " x " + std::to_string(data->depth),
                    source);
    }
    // A chain never has more levels than it takes every extent to reach 1.
    uint32 largest = std::max(data->width, std::max(data->height, data->depth));
    // Counts the halvings until the largest extent reaches 1: 256 x 64 gives 8, so 9 levels
    // including the top one are allowed.
    uint32 fullChain = 0;
    while (largest > 1) {
        largest /= 2;
        ++fullChain;
    }
    // The file's count includes the top level while numMipmaps does not, so 9 becomes 8. Without
    // the mipmap flag, or with a count of 0, the image has just its top level; testing for 0 also
    // keeps the subtraction from wrapping.
    const uint32 mipmaps = (header.caps1 & DDSCAPS_MIPMAP) && header.mipMapCount > 0 ? header.mipMapCount - 1 : 0;
    if (mipmaps > fullChain) {
        ZORV_EXCEPT(Exception::ERR_INVALID_PARAMETERS,
                    "DDSCodec::decode: " + std::to_string(header.mipMapCount) + " mipmap levels for a " +
                        std::to_string(data->width) + " x " + std::to_string(data->height) + " x " +
                        std::to_string(data->depth) + " image, at most " + std::to_string(fullChain + 1) +
                        " are possible",
                    source);
    }
    // The cast cannot lose anything: a 32-bit extent allows at most 31 halvings, and larger counts
    // were rejected above.
    data->numMipmaps = ushort(mipmaps);

    PixelFormat sourceFormat;
    if (header.pfFlags & DDPF_FOURCC) {
        sourceFormat = convertFourCCFormat(header.pfFourCC);
    } else {
        // The alpha mask counts only if the header flags alpha; otherwise 0 is passed, so a
        // leftover value in that word cannot prevent a match with a format that has no alpha.
        sourceFormat = convertPixelFormat(header.pfRGBBits, header.pfRMask, header.pfGMask, header.pfBMask,
                                          (header.pfFlags & DDPF_ALPHAPIXELS) ? header.pfAMask : 0);
    }

    // Every byte the file must still hold is known before anything is allocated.
    size_t needed;
    if (!totalBytes(mipmaps, numFaces, data->width, data->height, data->depth, sourceFormat, needed)) {
        ZORV_EXCEPT(Exception::ERR_INVALID_PARAMETERS,
                    "DDSCodec::decode: image of " + std::to_string(data->width) + " x " +
                        std::to_string(data->height) + " x " + std::to_string(data->depth) +
                        " pixels is too large to address",
                    source);
    }
    // Comparing first keeps the unsigned subtraction from wrapping when the position is at or past
    // the end.
    const size_t remaining = stream->size() > stream->tell() ? stream->size() - stream->tell() : 0;
    if (remaining < needed) tooShort(stream, needed, remaining, "the pixel data");

    const bool compressed = PixelUtil::isCompressed(sourceFormat);
    const bool keepCompressed = compressed && msKeepCompressedDXT;
    // Chooses the output format, which may differ from the file's. DXT2 to DXT5 unpack to a format
    // with alpha, while DXT1 needs a look at its data.
    if (keepCompressed) {
        data->format = sourceFormat;
        data->flags |= IF_COMPRESSED;
    } else if (sourceFormat == PF_DXT1) {
        uchar block[8];
        readExact(stream, block, 8, "the first colour block");
        // The block was only peeked at; going back 8 bytes lets the main loop read it again as the
        // first block of the image.
        stream->skip(-8);
        const uint16 e0 = uint16(block[0] | (block[1] << 8)), e1 = uint16(block[2] | (block[3] << 8));
        data->format = e0 <= e1 ? PF_A8B8G8R8 : PF_B8G8R8;
    } else if (compressed) {
        data->format = PF_A8B8G8R8;
    } else {
        data->format = sourceFormat;
    }

    // Sized for the output format, not for the file's bytes: unpacked DXT takes more room than its
    // blocks. The loops below move dest through this buffer without further checks, so their level
    // sizes must add up to the same total.
    data->size = Image::calculateSize(mipmaps, numFaces, data->width, data->height, data->depth, data->format);
    MemoryDataStreamPtr output(new MemoryDataStream(data->size));
    uchar* dest = output->getPtr();
    const size_t destElem = PixelUtil::getNumElemBytes(data->format);

    for (size_t face = 0; face < numFaces; ++face) {
        uint32 width = data->width, height = data->height, depth = data->depth;
        for (uint32 level = 0; level <= mipmaps; ++level) {
            if (keepCompressed) {
                const size_t bytes = PixelUtil::getMemorySize(width, height, depth, sourceFormat);
                readExact(stream, dest, bytes, "a compressed level");
                dest += bytes;
            } else if (compressed) {
                const size_t blocksX = (size_t(width) + 3) / 4, blocksY = (size_t(height) + 3) / 4;
                for (uint32 z = 0; z < depth; ++z) {
                    for (size_t by = 0; by < blocksY; ++by) {
                        for (size_t bx = 0; bx < blocksX; ++bx) {
                            float alpha[16];
                            uchar block[8];
                            const bool hasAlphaBlock = sourceFormat != PF_DXT1;
                            if (hasAlphaBlock) {
                                readExact(stream, block, 8, "an alpha block");
                                if (sourceFormat == PF_DXT2 || sourceFormat == PF_DXT3) {
                                    decodeExplicitAlpha(block, alpha);
                                } else {
                                    decodeInterpolatedAlpha(block, alpha);
                                }
                            }
                            readExact(stream, block, 8, "a colour block");
                            ColourValue palette[4];
                            const uint32 indices = decodeColourBlock(block, sourceFormat == PF_DXT1, palette);
                            // Without per-pixel alpha the four palette entries are packed once per block.
                            uchar packed[4][4];
                            // Four bytes per entry suffice because DXT1 is unpacked to PF_A8B8G8R8
                            // or PF_B8G8R8.
                            if (!hasAlphaBlock) {
                                for (int i = 0; i < 4; ++i) PixelUtil::packColour(palette[i], data->format, packed[i]);
                            }
                            for (size_t py = 0; py < 4; ++py) {
                                const size_t y = by * 4 + py;
                                // Blocks at the right and bottom edges may reach beyond the level.
                                // With a width of 5 the second block supplies just its first
                                // column; writing the rest would spill into the next row or past
                                // the buffer.
                                if (y >= height) break;
                                for (size_t px = 0; px < 4; ++px) {
                                    const size_t x = bx * 4 + px;
                                    if (x >= width) break;
                                    const size_t i = py * 4 + px;
                                    // Two bits per pixel, row by row from the lowest bits: column
                                    // 1 of row 2 is i = 9, so its index sits at bits 18 and 19.
                                    const uint32 index = (indices >> (2 * i)) & 3;
                                    uchar* out = dest + ((size_t(z) * height + y) * width + x) * destElem;
                                    if (hasAlphaBlock) {
                                        ColourValue c = palette[index];
                                        c.a = alpha[i];
                                        PixelUtil::packColour(c, data->format, out);
                                    } else {
                                        std::memcpy(out, packed[index], destElem);
                                    }
                                }
                            }
                        }
                    }
                }
                // Blocks are written by absolute position inside the level, so dest moves on once,
                // after all slices are done.
                dest += size_t(width) * height * depth * destElem;
            } else {
                const size_t rowSize = size_t(width) * destElem;
                size_t skip = 0;
                // Rows in the file may be padded, but the output is tightly packed. Five 3-byte
                // pixels take 15 bytes, so a pitch of 16 leaves 1 byte to skip; at level 1 the
                // pitch is halved to 8, the row takes 6 and 2 are skipped. A pitch below the row
                // size is ignored.
                if (header.flags & DDSD_PITCH) {
                    const size_t pitch = level < 32 ? size_t(header.pitchOrLinearSize >> level) : 0;
                    skip = pitch > rowSize ? pitch - rowSize : 0;
                }
                for (uint32 z = 0; z < depth; ++z) {
                    for (uint32 y = 0; y < height; ++y) {
                        readExact(stream, dest, rowSize, "a pixel row");
                        dest += rowSize;
                        if (skip) {
                            const size_t before = stream->tell();
                            stream->skip(long(skip));
                            // The earlier length check counted pixel bytes without padding, so a
                            // file that ends inside the padding is caught here.
                            if (stream->tell() - before != skip) {
                                tooShort(stream, skip, stream->tell() - before, "the row padding");
                            }
                        }
                    }
                }
            }
            // Each extent stops at 1 on its own, so an 8 x 2 level is followed by 4 x 1, 2 x 1 and
            // 1 x 1.
            if (width != 1) width /= 2;
            if (height != 1) height /= 2;
            if (depth != 1) depth /= 2;
        }
    }
    return DecodeResult(output, dataPtr);
}

} // namespace Zorv
