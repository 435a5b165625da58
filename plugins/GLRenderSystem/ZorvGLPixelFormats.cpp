/*
 * Pure table lookups turn an engine pixel format into the GL values for storing and transferring
 * it. A texture request goes through nativeFormat first, and its answer has an internal format in
 * each case, so internalFormat can then be asked about it without meeting GL_NONE. GL_NONE is the
 * shared signal for "not kept", which nativeFormat and isRenderable both test instead of holding
 * lists of their own. No function here calls GL or keeps state, so none needs a current context.
 */
#include "ZorvGLPixelFormats.h"

namespace Zorv {
namespace GLPixelFormats {

// Engine formats are native-endian words (A8R8G8B8: alpha in the top byte), which the packed
// GL types with _REV describe exactly on either byte order.
GLenum internalFormat(PixelFormat format) {
    // Channel order does not matter for storage, only for the transfer: PF_A8R8G8B8 and
    // PF_A8B8G8R8 are both kept as GL_RGBA8 and differ only in what transfer gives.
    switch (format) {
    case PF_L8: return GL_LUMINANCE8;
    case PF_L16: return GL_LUMINANCE16;
    case PF_A8: return GL_ALPHA8;
    case PF_BYTE_LA: return GL_LUMINANCE8_ALPHA8;
    case PF_R5G6B5:
    case PF_B5G6R5: return GL_RGB5;
    case PF_A4R4G4B4: return GL_RGBA4;
    case PF_A1R5G5B5: return GL_RGB5_A1;
    case PF_R8G8B8:
    case PF_B8G8R8:
    case PF_X8R8G8B8:
    case PF_X8B8G8R8: return GL_RGB8;
    case PF_A8R8G8B8:
    case PF_A8B8G8R8:
    case PF_B8G8R8A8:
    case PF_R8G8B8A8: return GL_RGBA8;
    case PF_A2R10G10B10:
    case PF_A2B10G10R10: return GL_RGB10_A2;
    // The RGBA variant keeps the one-bit transparency a DXT1 block can carry; with the RGB variant
    // those texels would sample as opaque black.
    case PF_DXT1: return GL_COMPRESSED_RGBA_S3TC_DXT1_EXT;
    // Premultiplied alpha is a matter of the blending, not of the block layout.
    case PF_DXT2:
    case PF_DXT3: return GL_COMPRESSED_RGBA_S3TC_DXT3_EXT;
    case PF_DXT4:
    case PF_DXT5: return GL_COMPRESSED_RGBA_S3TC_DXT5_EXT;
    case PF_FLOAT16_RGB: return GL_RGB16F;
    case PF_FLOAT16_RGBA: return GL_RGBA16F;
    case PF_FLOAT32_RGB: return GL_RGB32F;
    case PF_FLOAT32_RGBA: return GL_RGBA32F;
    case PF_DEPTH: return GL_DEPTH_COMPONENT24;
    case PF_SHORT_RGBA: return GL_RGBA16;
    case PF_R3G3B2: return GL_R3_G3_B2;
    case PF_FLOAT16_R: return GL_R16F;
    case PF_FLOAT32_R: return GL_R32F;
    case PF_SHORT_GR: return GL_RG16;
    case PF_SHORT_RGB: return GL_RGB16;
    // Nibble pairs, green-first float pairs and PowerVR blocks have no GL layout.
    case PF_A4L4:
    case PF_FLOAT16_GR:
    case PF_FLOAT32_GR:
    case PF_PVRTC_RGB2:
    case PF_PVRTC_RGBA2:
    case PF_PVRTC_RGB4:
    case PF_PVRTC_RGBA4:
    case PF_UNKNOWN:
    case PF_COUNT: return GL_NONE;
    }
    // Reached only by a value outside the enumeration, which gets the same answer as an
    // unsupported format.
    return GL_NONE;
}

GLenum gammaFormat(GLenum internal) {
    // Takes a GL format, not an engine one, so it is applied to the result of internalFormat:
    // PF_X8R8G8B8 gives GL_RGB8 there and GL_SRGB8 here. GL_NONE passes through unchanged.
    switch (internal) {
    case GL_RGB8: return GL_SRGB8;
    case GL_RGBA8: return GL_SRGB8_ALPHA8;
    case GL_COMPRESSED_RGBA_S3TC_DXT1_EXT: return GL_COMPRESSED_SRGB_ALPHA_S3TC_DXT1_EXT;
    case GL_COMPRESSED_RGBA_S3TC_DXT3_EXT: return GL_COMPRESSED_SRGB_ALPHA_S3TC_DXT3_EXT;
    case GL_COMPRESSED_RGBA_S3TC_DXT5_EXT: return GL_COMPRESSED_SRGB_ALPHA_S3TC_DXT5_EXT;
    default: return internal;
    }
}

Transfer transfer(PixelFormat format) {
    switch (format) {
    case PF_L8: return {GL_LUMINANCE, GL_UNSIGNED_BYTE};
    case PF_L16: return {GL_LUMINANCE, GL_UNSIGNED_SHORT};
    case PF_A8: return {GL_ALPHA, GL_UNSIGNED_BYTE};
    case PF_BYTE_LA: return {GL_LUMINANCE_ALPHA, GL_UNSIGNED_BYTE};
    case PF_R5G6B5: return {GL_RGB, GL_UNSIGNED_SHORT_5_6_5};
    // Without _REV the first component sits in the highest bits, so GL_BGR puts blue in bits 11 to
    // 15 and red in bits 0 to 4.
    case PF_B5G6R5: return {GL_BGR, GL_UNSIGNED_SHORT_5_6_5};
    case PF_A4R4G4B4: return {GL_BGRA, GL_UNSIGNED_SHORT_4_4_4_4_REV};
    case PF_A1R5G5B5: return {GL_BGRA, GL_UNSIGNED_SHORT_1_5_5_5_REV};
#if defined(__BYTE_ORDER__) && __BYTE_ORDER__ == __ORDER_BIG_ENDIAN__
    case PF_R8G8B8: return {GL_RGB, GL_UNSIGNED_BYTE};
    case PF_B8G8R8: return {GL_BGR, GL_UNSIGNED_BYTE};
#else
    // Three-byte pixels have no packed word type, so GL reads them byte by byte and the order
    // depends on the machine: with red as the most significant byte, a little-endian pixel lies in
    // memory as blue, green, red.
    case PF_R8G8B8: return {GL_BGR, GL_UNSIGNED_BYTE};
    case PF_B8G8R8: return {GL_RGB, GL_UNSIGNED_BYTE};
#endif
    // With _REV the first component is in the lowest bits: in 0xAARRGGBB, GL_BGRA takes blue from
    // bits 0 to 7 and alpha from bits 24 to 31. The X format shares the entry, its unused byte
    // being dropped by the GL_RGB8 storage.
    case PF_A8R8G8B8:
    case PF_X8R8G8B8: return {GL_BGRA, GL_UNSIGNED_INT_8_8_8_8_REV};
    case PF_A8B8G8R8:
    case PF_X8B8G8R8: return {GL_RGBA, GL_UNSIGNED_INT_8_8_8_8_REV};
    case PF_B8G8R8A8: return {GL_BGRA, GL_UNSIGNED_INT_8_8_8_8};
    case PF_R8G8B8A8: return {GL_RGBA, GL_UNSIGNED_INT_8_8_8_8};
    case PF_A2R10G10B10: return {GL_BGRA, GL_UNSIGNED_INT_2_10_10_10_REV};
    case PF_A2B10G10R10: return {GL_RGBA, GL_UNSIGNED_INT_2_10_10_10_REV};
    case PF_FLOAT16_RGB: return {GL_RGB, GL_HALF_FLOAT};
    case PF_FLOAT16_RGBA: return {GL_RGBA, GL_HALF_FLOAT};
    case PF_FLOAT32_RGB: return {GL_RGB, GL_FLOAT};
    case PF_FLOAT32_RGBA: return {GL_RGBA, GL_FLOAT};
    case PF_DEPTH: return {GL_DEPTH_COMPONENT, GL_FLOAT};
    case PF_SHORT_RGBA: return {GL_RGBA, GL_UNSIGNED_SHORT};
    case PF_R3G3B2: return {GL_RGB, GL_UNSIGNED_BYTE_3_3_2};
    case PF_FLOAT16_R: return {GL_RED, GL_HALF_FLOAT};
    case PF_FLOAT32_R: return {GL_RED, GL_FLOAT};
    case PF_SHORT_GR: return {GL_RG, GL_UNSIGNED_SHORT};
    case PF_SHORT_RGB: return {GL_RGB, GL_UNSIGNED_SHORT};
    case PF_DXT1:
    case PF_DXT2:
    case PF_DXT3:
    case PF_DXT4:
    case PF_DXT5:
    case PF_A4L4:
    case PF_FLOAT16_GR:
    case PF_FLOAT32_GR:
    case PF_PVRTC_RGB2:
    case PF_PVRTC_RGBA2:
    case PF_PVRTC_RGB4:
    case PF_PVRTC_RGBA4:
    case PF_UNKNOWN:
    case PF_COUNT: return {GL_NONE, GL_NONE};
    }
    return {GL_NONE, GL_NONE};
}

PixelFormat nativeFormat(PixelFormat format, bool dxt, bool renderTarget) {
    // Compressed formats are settled before the switch: PF_DXT5 without `dxt`, or for a render
    // target, becomes PF_A8R8G8B8, and so do the PowerVR formats in either case.
    if (PixelUtil::isCompressed(format)) {
        const bool s3tc = format == PF_DXT1 || format == PF_DXT2 || format == PF_DXT3 || format == PF_DXT4 ||
                          format == PF_DXT5;
        if (s3tc && dxt && !renderTarget) return format;
        return PF_A8R8G8B8;
    }
    switch (format) {
    case PF_A4L4: return PF_BYTE_LA;
    // The float pairs are widened to three channels of the same width, so no precision is lost.
    case PF_FLOAT16_GR: return PF_FLOAT16_RGB;
    case PF_FLOAT32_GR: return PF_FLOAT32_RGB;
    case PF_UNKNOWN:
    case PF_COUNT: return PF_A8R8G8B8;
    default: break;
    }
    // Depth textures are drawn into as the depth attachment.
    if (renderTarget && format != PF_DEPTH && !isRenderable(format))
        return PixelUtil::hasAlpha(format) ? PF_A8R8G8B8 : PF_X8R8G8B8;
    return internalFormat(format) != GL_NONE ? format : PF_A8R8G8B8;
}

bool isRenderable(PixelFormat format) {
    switch (format) {
    // Luminance and alpha-only formats cannot be drawn into.
    case PF_L8:
    case PF_L16:
    case PF_A8:
    case PF_BYTE_LA:
    case PF_A4L4:
    // The question is about colour attachments only; nativeFormat exempts depth before asking.
    case PF_DEPTH:
    case PF_UNKNOWN:
    case PF_COUNT: return false;
    // Both tests are needed: DXT formats have an internal format yet cannot be drawn into, while
    // PF_FLOAT16_GR is uncompressed but has none.
    default: return !PixelUtil::isCompressed(format) && internalFormat(format) != GL_NONE;
    }
}

} // namespace GLPixelFormats
} // namespace Zorv
