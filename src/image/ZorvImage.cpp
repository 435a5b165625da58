/*
 * Holds one picture in a single buffer and loads, saves, flips, resizes and combines such
 * pictures. The buffer stores face after face, and within a face the mipmap levels from largest to
 * smallest; calculateSize and getPixelBox both depend on that order. mAutoDelete records whether
 * the image owns the buffer, and freeMemory acts on it. Loading and saving pick a Codec by
 * extension, with leading bytes as the fallback on load, and exchange an ImageData description
 * plus a stream of pixels. Code that replaces the buffer must update extents, flags, sizes and
 * ownership together.
 */
#include "ZorvImage.h"

#include <algorithm>
#include <cstring>

#include "ZorvAssert.h"
#include "ZorvCodec.h"
#include "ZorvException.h"
#include "ZorvResourceGroupManager.h"

namespace Zorv {

namespace {

// Returns the text after the last dot, so "a.b.png" gives "png". Without a dot the result is
// empty, which makes load inspect the content and makes save fail.
String extensionOf(const String& fileName) {
    const size_t pos = fileName.find_last_of('.');
    return pos == String::npos ? String() : fileName.substr(pos + 1);
}

} // namespace

Image::Image() = default;

// Assignment frees the current buffer first, so this relies on the member defaults leaving nothing
// to free.
Image::Image(const Image& other) { *this = other; }

// An owned buffer is copied in full, while a borrowed one is shared and must outlive both images.
Image& Image::operator=(const Image& other) {
    // Without this check, self-assignment would free the very buffer it is about to copy.
    if (this == &other) return *this;
    // Must come before mAutoDelete is overwritten, because that flag still describes the old
    // buffer.
    freeMemory();
    mWidth = other.mWidth;
    mHeight = other.mHeight;
    mDepth = other.mDepth;
    mFormat = other.mFormat;
    mBufSize = other.mBufSize;
    mFlags = other.mFlags;
    mPixelSize = other.mPixelSize;
    mNumMipmaps = other.mNumMipmaps;
    mAutoDelete = other.mAutoDelete;
    if (mAutoDelete && other.mBuffer) {
        mBuffer = new uchar[mBufSize];
        std::memcpy(mBuffer, other.mBuffer, mBufSize);
    } else {
        // Neither side owns a borrowed buffer: copying it would silently change who frees it.
        mBuffer = other.mBuffer;
        mAutoDelete = false;
    }
    return *this;
}

Image::~Image() { freeMemory(); }

// Deletes an owned buffer and merely forgets a borrowed one. Extents, size and flags stay as they
// were, so callers have to reset or replace them.
void Image::freeMemory() {
    if (mBuffer && mAutoDelete) {
        delete[] mBuffer;
    }
    mBuffer = nullptr;
}

bool Image::getHasAlpha() const { return PixelUtil::hasAlpha(mFormat); }

// Here mipmaps counts the levels below the base, so the loop runs mipmaps + 1 times. A 4 x 2 x 1
// image with 4-byte pixels, 2 mipmaps and 1 face takes 32 + 8 + 4 = 44 bytes; six faces take 264.
// Each extent halves, rounding down, and stops at 1.
size_t Image::calculateSize(size_t mipmaps, size_t faces, uint32 width, uint32 height, uint32 depth,
                            PixelFormat format) {
    size_t size = 0;
    for (size_t level = 0; level <= mipmaps; ++level) {
        size += PixelUtil::getMemorySize(width, height, depth, format) * faces;
        if (width != 1) width /= 2;
        if (height != 1) height /= 2;
        if (depth != 1) depth /= 2;
    }
    return size;
}

// Adopts data without copying it. Its size is derived from the extents, so data must hold at least
// calculateSize bytes. With autoDelete set it must come from new uchar[], because freeMemory uses
// delete[]. A wrong face count throws before data is adopted, but the previous picture is already
// gone by then.
Image& Image::loadDynamicImage(uchar* data, uint32 width, uint32 height, uint32 depth, PixelFormat format,
                               bool autoDelete, size_t numFaces, size_t numMipmaps) {
    freeMemory();
    if (numFaces != 1 && numFaces != 6) {
        ZORV_EXCEPT(Exception::ERR_INVALID_PARAMETERS, "Number of faces currently must be 6 or 1.",
                    "Image::loadDynamicImage");
    }
    mWidth = width;
    mHeight = height;
    mDepth = depth;
    mFormat = format;
    mPixelSize = uchar(PixelUtil::getNumElemBytes(format));
    mNumMipmaps = numMipmaps;
    mFlags = 0;
    if (PixelUtil::isCompressed(format)) mFlags |= IF_COMPRESSED;
    if (depth != 1) mFlags |= IF_3D_TEXTURE;
    if (numFaces == 6) mFlags |= IF_CUBEMAP;
    mBufSize = calculateSize(numMipmaps, numFaces, width, height, depth, format);
    mBuffer = data;
    mAutoDelete = autoDelete;
    return *this;
}

// The stream must hold exactly the calculated number of bytes, neither fewer nor more. The current
// picture is kept until the read has succeeded.
Image& Image::loadRawData(DataStreamPtr& stream, uint32 width, uint32 height, uint32 depth, PixelFormat format,
                          size_t numFaces, size_t numMipmaps) {
    const size_t size = calculateSize(numMipmaps, numFaces, width, height, depth, format);
    if (size != stream->size()) {
        ZORV_EXCEPT(Exception::ERR_INVALID_PARAMETERS, "Stream size does not match calculated image size",
                    "Image::loadRawData");
    }
    uchar* buffer = new uchar[size];
    if (stream->read(buffer, size) != size) {
        // Nothing owns the buffer yet, so it is released by hand before throwing.
        delete[] buffer;
        ZORV_EXCEPT(Exception::ERR_INVALID_PARAMETERS,
                    "Image::loadRawData: the stream ended before " + std::to_string(size) + " bytes were read",
                    "Image::loadRawData");
    }
    return loadDynamicImage(buffer, width, height, depth, format, true, numFaces, numMipmaps);
}

// The file extension becomes the type; a name without one passes an empty type, and the codec is
// then found from the content.
Image& Image::load(const String& fileName, const String& group) {
    const String type = extensionOf(fileName);
    DataStreamPtr stream = ResourceGroupManager::getSingleton().openResource(fileName, group, true);
    return load(stream, type);
}

// Drops the current picture first, then selects a codec, decodes and adopts the result. After an
// exception from codec selection or decoding, the image is empty rather than restored.
Image& Image::load(DataStreamPtr& stream, const String& type) {
    freeMemory();
    // A failed load must not leave a size or extents that describe no buffer.
    mWidth = mHeight = mDepth = 0;
    mBufSize = mNumMipmaps = 0;
    mFlags = 0;
    mFormat = PF_UNKNOWN;
    mPixelSize = 0;
    Codec* codec = nullptr;
    if (!type.empty()) {
        codec = Codec::getCodec(type);
    } else {
        char magic[32];
        // Streams shorter than 32 bytes are read as far as they go, and count carries the real
        // length to the lookup.
        const size_t count = stream->read(magic, std::min<size_t>(32, stream->size()));
        // Rewinds so that the codec sees the leading bytes as well. The image data must therefore
        // start at position 0.
        stream->seek(0);
        codec = Codec::getCodec(magic, count);
    }
    if (!codec) {
        ZORV_EXCEPT(Exception::ERR_INVALID_PARAMETERS,
                    "Unable to load image: Image format is unknown. Unable to identify codec. Check it or "
                    "specify format explicitly.",
                    "Image::load");
    }
    Codec::DecodeResult result = codec->decode(stream);
    auto* data = static_cast<ImageCodec::ImageData*>(result.second.get());
    mWidth = data->width;
    mHeight = data->height;
    mDepth = data->depth;
    mBufSize = data->size;
    mNumMipmaps = data->numMipmaps;
    mFlags = int(data->flags);
    mFormat = data->format;
    mPixelSize = uchar(PixelUtil::getNumElemBytes(mFormat));
    // Takes over the decoder's buffer instead of copying it. The stream is told not to free it,
    // because it is destroyed with result at the end of this method while mBuffer stays in use.
    mBuffer = result.first->getPtr();
    result.first->setFreeOnClose(false);
    mAutoDelete = true;
    return *this;
}

// Reads up to 32 bytes and rewinds to 0, so the stream can be loaded afterwards. Gives an empty
// string when no codec recognises the bytes.
String Image::getFileExtFromMagic(DataStreamPtr stream) {
    char magic[32];
    const size_t count = stream->read(magic, std::min<size_t>(32, stream->size()));
    stream->seek(0);
    Codec* codec = Codec::getCodec(magic, count);
    return codec ? codec->magicNumberToFileExt(magic, count) : String();
}

// Chooses the codec from the file extension alone, then hands it the pixels and a description of
// them.
void Image::save(const String& fileName) {
    if (!mBuffer) {
        ZORV_EXCEPT(Exception::ERR_INVALID_PARAMETERS, "No image data loaded", "Image::save");
    }
    const String ext = extensionOf(fileName);
    Codec* codec = nullptr;
    if (!ext.empty()) {
        try {
            codec = Codec::getCodec(ext);
        } catch (const ItemIdentityException&) {
            codec = nullptr;
        }
    }
    if (!codec) {
        ZORV_EXCEPT(Exception::ERR_INVALID_PARAMETERS, "Unable to save image file '" + fileName + "' - invalid extension.",
                    "Image::save");
    }
    auto* data = new ImageCodec::ImageData();
    data->width = mWidth;
    data->height = mHeight;
    data->depth = mDepth;
    data->size = mBufSize;
    data->format = mFormat;
    // The description is owned from here on, so it is released even if the codec throws.
    Codec::CodecDataPtr codecData(data);
    MemoryDataStreamPtr input(new MemoryDataStream(mBuffer, mBufSize, false, true));
    codec->codeToFile(input, fileName, codecData);
}

// The in-memory counterpart of save. formatExtension is given without a dot, in the form
// extensionOf returns.
DataStreamPtr Image::encode(const String& formatExtension) {
    if (!mBuffer) {
        ZORV_EXCEPT(Exception::ERR_INVALID_PARAMETERS, "No image data loaded", "Image::encode");
    }
    Codec* codec = nullptr;
    try {
        codec = Codec::getCodec(formatExtension);
    } catch (const ItemIdentityException&) {
        codec = nullptr;
    }
    if (!codec) {
        ZORV_EXCEPT(Exception::ERR_INVALID_PARAMETERS,
                    "Unable to encode image data as '" + formatExtension + "' - invalid extension.", "Image::encode");
    }
    auto* data = new ImageCodec::ImageData();
    data->width = mWidth;
    data->height = mHeight;
    data->depth = mDepth;
    data->size = mBufSize;
    data->format = mFormat;
    Codec::CodecDataPtr codecData(data);
    MemoryDataStreamPtr input(new MemoryDataStream(mBuffer, mBufSize, false, true));
    return codec->code(input, codecData);
}

// Returns a view into mBuffer, valid until the buffer is freed or replaced. Level 0 is the base
// and mNumMipmaps is itself a valid index.
PixelBox Image::getPixelBox(size_t face, size_t mipmap) const {
    if (mipmap > mNumMipmaps) {
        ZORV_EXCEPT(Exception::ERR_NOT_IMPLEMENTED, "Mipmap index out of range", "Image::getPixelBox");
    }
    if (face >= getNumFaces()) {
        ZORV_EXCEPT(Exception::ERR_INVALID_PARAMETERS, "Face index out of range", "Image::getPixelBox");
    }
    uchar* offset = mBuffer;
    uint32 width = mWidth, height = mHeight, depth = mDepth;
    // Whole faces are skipped first, then the larger levels of the chosen face. In a 4 x 2 cube
    // map with 4-byte pixels and 2 mipmaps, face 1 at level 1 starts at 44 + 32 = 76.
    const size_t faceSize = calculateSize(mNumMipmaps, 1, width, height, depth, mFormat);
    offset += face * faceSize;
    for (size_t level = 0; level < mipmap; ++level) {
        offset += PixelUtil::getMemorySize(width, height, depth, mFormat);
        if (width != 1) width /= 2;
        if (height != 1) height /= 2;
        if (depth != 1) depth /= 2;
    }
    return PixelBox(width, height, depth, mFormat, offset);
}

// Addresses the base level of the first face. With 4-byte pixels and a width of 4, pixel (1, 1, 0)
// is at 4 * (1 + 1 * 4) = 20. The formula needs a fixed number of bytes per pixel, which
// block-compressed formats do not have.
ColourValue Image::getColourAt(size_t x, size_t y, size_t z) const {
    ZORV_ASSERT(mBuffer && x < mWidth && y < mHeight && z < mDepth, "Image::getColourAt: pixel outside the image");
    ColourValue colour;
    PixelUtil::unpackColour(&colour, mFormat, &mBuffer[mPixelSize * (x + (y + z * mHeight) * mWidth)]);
    return colour;
}

// Uses the same addressing and limits as getColourAt. Mipmap levels are not updated.
void Image::setColourAt(const ColourValue& colour, size_t x, size_t y, size_t z) {
    ZORV_ASSERT(mBuffer && x < mWidth && y < mHeight && z < mDepth, "Image::setColourAt: pixel outside the image");
    PixelUtil::packColour(colour, mFormat, &mBuffer[mPixelSize * (x + (y + z * mHeight) * mWidth)]);
}

// Mirrors rows left to right in place by swapping pixels inward from both ends. At width 5 it
// swaps 0 with 4 and 1 with 3, and pixel 2 stays.
Image& Image::flipAroundY() {
    if (!mBuffer) {
        ZORV_EXCEPT(Exception::ERR_INTERNAL, "Can not flip an unitialized texture", "Image::flipAroundY");
    }
    // The swap goes through a four-byte temporary, so wider pixels are refused.
    if (mPixelSize < 1 || mPixelSize > 4) {
        ZORV_EXCEPT(Exception::ERR_INTERNAL, "Unknown pixel depth", "Image::flipAroundY");
    }
    // The smaller levels are not mirrored and would no longer match the base, so they are dropped
    // from the count.
    mNumMipmaps = 0;
    for (uint32 y = 0; y < mHeight; ++y) {
        uchar* row = mBuffer + size_t(y) * getRowSpan();
        // The test for zero keeps mWidth - 1 from wrapping to the largest uint32.
        for (uint32 left = 0, right = mWidth ? mWidth - 1 : 0; left < right; ++left, --right) {
            uchar tmp[4];
            std::memcpy(tmp, row + size_t(left) * mPixelSize, mPixelSize);
            std::memcpy(row + size_t(left) * mPixelSize, row + size_t(right) * mPixelSize, mPixelSize);
            std::memcpy(row + size_t(right) * mPixelSize, tmp, mPixelSize);
        }
    }
    return *this;
}

// Turns the picture upside down by exchanging whole rows, so pixel size does not matter here. With
// an odd height the middle row stays in place.
Image& Image::flipAroundX() {
    if (!mBuffer) {
        ZORV_EXCEPT(Exception::ERR_INTERNAL, "Can not flip an unitialized texture", "Image::flipAroundX");
    }
    mNumMipmaps = 0;
    const size_t rowSpan = getRowSpan();
    for (uint32 top = 0, bottom = mHeight ? mHeight - 1 : 0; top < bottom; ++top, --bottom) {
        std::swap_ranges(mBuffer + size_t(top) * rowSpan, mBuffer + size_t(top + 1) * rowSpan,
                         mBuffer + size_t(bottom) * rowSpan);
    }
    return *this;
}

// Resamples the first slice of the base level into a new buffer that this image owns, even if the
// old one was borrowed. Other slices, faces and mipmaps are not carried over.
void Image::resize(uint32 width, uint32 height, Filter filter) {
    if (!mBuffer || PixelUtil::isCompressed(mFormat)) {
        ZORV_EXCEPT(Exception::ERR_INVALID_PARAMETERS,
                    "Image::resize: " + String(mBuffer ? "compressed format " + PixelUtil::getFormatName(mFormat)
                                                       : String("no image data")) +
                        " cannot be resampled",
                    "Image::resize");
    }
    // The old picture lives on in a temporary image that frees it once scaled.
    Image source;
    // Passing mAutoDelete along moves ownership as it stands, so a borrowed buffer is still not
    // freed.
    source.loadDynamicImage(mBuffer, mWidth, mHeight, 1, mFormat, mAutoDelete);
    // From here source alone refers to the old pixels; keeping the pointer would let both images
    // free it.
    mBuffer = nullptr;
    mWidth = width;
    mHeight = height;
    // Only one flat level survives: extents and flags must describe the new buffer.
    mDepth = 1;
    mFlags &= ~(IF_CUBEMAP | IF_3D_TEXTURE);
    mBufSize = PixelUtil::getMemorySize(width, height, 1, mFormat);
    mBuffer = new uchar[mBufSize];
    mAutoDelete = true;
    mNumMipmaps = 0;
    scale(source.getPixelBox(), PixelBox(width, height, 1, mFormat, mBuffer), filter);
}

// Multiplies the three colour bytes by gamma, a linear gain rather than a power curve. Other
// depths than 24 and 32 bits are left untouched, as is the fourth byte of 32-bit pixels. size is
// in bytes, and a trailing partial pixel is ignored.
void Image::applyGamma(uchar* buffer, Real gamma, size_t size, uchar bpp) {
    if (gamma == 1.0f) return;
    if (bpp != 24 && bpp != 32) return;
    const size_t stride = bpp >> 3;
    for (size_t i = 0, count = size / stride; i < count; ++i, buffer += stride) {
        float r = float(buffer[0]) * gamma;
        float g = float(buffer[1]) * gamma;
        float b = float(buffer[2]) * gamma;
        const float largest = std::max(r, std::max(g, b));
        // Scaling all three by one factor keeps their ratio, where clamping each would shift the
        // hue. With gamma 2, (200, 100, 50) becomes (400, 200, 100), the factor is 0.6375 and the
        // stored result is (255, 127, 63).
        if (largest > 255.0f) {
            const float factor = 255.0f / largest;
            r *= factor;
            g *= factor;
            b *= factor;
        }
        buffer[0] = uchar(r);
        buffer[1] = uchar(g);
        buffer[2] = uchar(b);
    }
}

// Both files are loaded into temporaries, so a failed load leaves this image unchanged.
Image& Image::loadTwoImagesAsRGBA(const String& rgbFilename, const String& alphaFilename, const String& groupName,
                                  PixelFormat format) {
    Image rgb, alpha;
    rgb.load(rgbFilename, groupName);
    alpha.load(alphaFilename, groupName);
    return combineTwoImagesAsRGBA(rgb, alpha, format);
}

// An empty type makes load identify that stream from its leading bytes.
Image& Image::loadTwoImagesAsRGBA(DataStreamPtr& rgbStream, DataStreamPtr& alphaStream, PixelFormat format,
                                  const String& rgbType, const String& alphaType) {
    Image rgb, alpha;
    rgb.load(rgbStream, rgbType);
    alpha.load(alphaStream, alphaType);
    return combineTwoImagesAsRGBA(rgb, alpha, format);
}

// Takes colour from rgb and builds alpha from the brightness of the other image. The checks come
// before freeMemory, so a rejected pair leaves this image as it was. Neither argument may be this
// image, because its buffer is freed before they are read.
Image& Image::combineTwoImagesAsRGBA(const Image& rgb, const Image& alpha, PixelFormat format) {
    const char* source = "Image::combineTwoImagesAsRGBA";
    if (rgb.getWidth() != alpha.getWidth() || rgb.getHeight() != alpha.getHeight() ||
        rgb.getDepth() != alpha.getDepth()) {
        ZORV_EXCEPT(Exception::ERR_INVALID_PARAMETERS, "Images must be the same dimensions", source);
    }
    if (rgb.getNumMipmaps() != alpha.getNumMipmaps() || rgb.getNumFaces() != alpha.getNumFaces()) {
        ZORV_EXCEPT(Exception::ERR_INVALID_PARAMETERS, "Images must have the same number of surfaces (faces & mipmaps)",
                    source);
    }
    if (PixelUtil::getComponentCount(format) != 4) {
        ZORV_EXCEPT(Exception::ERR_INVALID_PARAMETERS, "Target format must have 4 components", source);
    }
    if (PixelUtil::isCompressed(format) || PixelUtil::isCompressed(rgb.getFormat()) ||
        PixelUtil::isCompressed(alpha.getFormat())) {
        ZORV_EXCEPT(Exception::ERR_INVALID_PARAMETERS, "Compressed formats are not supported in this method", source);
    }
    freeMemory();
    mWidth = rgb.getWidth();
    mHeight = rgb.getHeight();
    mDepth = rgb.getDepth();
    mFormat = format;
    mNumMipmaps = rgb.getNumMipmaps();
    const size_t numFaces = rgb.getNumFaces();
    mFlags = 0;
    if (numFaces == 6) mFlags |= IF_CUBEMAP;
    if (mDepth > 1) mFlags |= IF_3D_TEXTURE;
    mPixelSize = uchar(PixelUtil::getNumElemBytes(format));
    mBufSize = calculateSize(mNumMipmaps, numFaces, mWidth, mHeight, mDepth, format);
    mBuffer = new uchar[mBufSize];
    mAutoDelete = true;
    for (size_t face = 0; face < numFaces; ++face) {
        for (size_t mip = 0; mip <= mNumMipmaps; ++mip) {
            PixelBox dst = getPixelBox(face, mip);
            // Converts the colours to the target format first; the loop below then replaces just
            // the alpha of each pixel.
            PixelUtil::bulkPixelConversion(rgb.getPixelBox(face, mip), dst);
            PixelBox srcAlpha = alpha.getPixelBox(face, mip);
            const size_t dstElem = PixelUtil::getNumElemBytes(format);
            const size_t srcElem = PixelUtil::getNumElemBytes(srcAlpha.format);
            auto* dstPtr = static_cast<uchar*>(dst.data);
            auto* srcPtr = static_cast<const uchar*>(srcAlpha.data);
            // A single index covers the whole box because rows and slices from getPixelBox are
            // contiguous.
            for (size_t i = 0, count = size_t(dst.getWidth()) * dst.getHeight() * dst.getDepth(); i < count; ++i) {
                uint8 r, g, b, a, ar, ag, ab, aa;
                PixelUtil::unpackColour(&r, &g, &b, &a, format, dstPtr + i * dstElem);
                PixelUtil::unpackColour(&ar, &ag, &ab, &aa, srcAlpha.format, srcPtr + i * srcElem);
                // Alpha is the mean of the source's red, green and blue, and the source's own
                // alpha is ignored: (90, 120, 150) gives 360 / 3 = 120.
                PixelUtil::packColour(r, g, b, uint8((unsigned(ar) + ag + ab) / 3), format, dstPtr + i * dstElem);
            }
        }
    }
    return *this;
}

} // namespace Zorv
