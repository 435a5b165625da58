/**
 * @file
 * @brief The in-memory picture: one pixel format, optional mipmaps, six faces or a depth.
 */
#ifndef ZORV_IMAGE_H
#define ZORV_IMAGE_H

#include "ZorvColourValue.h"
#include "ZorvDataStream.h"
#include "ZorvPixelBox.h"
#include "ZorvPixelFormat.h"
#include "ZorvPrerequisites.h"

namespace Zorv {

/// Bits of `Image` flags.
enum ImageFlags { IF_COMPRESSED = 0x00000001, IF_CUBEMAP = 0x00000002, IF_3D_TEXTURE = 0x00000004 };

/**
 * @brief Pixels in one format, laid out face by face and, within a face, level 0 first.
 *
 * Each mipmap level halves the previous extents (minimum 1). The image frees its buffer when it
 * owns it (autoDelete); loading a new picture first frees an owned buffer.
 */
class ZORV_EXPORT Image {
public:
    /// Resampling filters; any other value samples the nearest pixel.
    enum Filter : int { FILTER_NEAREST = 0, FILTER_LINEAR = 1, FILTER_BILINEAR = 2 };

    Image();
    /// Copies the bytes when `other` owns its buffer, otherwise shares the pointer without owning it.
    Image(const Image& other);
    Image& operator=(const Image& other);
    virtual ~Image();

    /// Frees an owned buffer; the image is left without data.
    void freeMemory();

    /**
     * @brief Takes `data` as the buffer; numFaces must be 1 or 6 (InvalidParametersException).
     * With autoDelete the buffer must come from `new uchar[]`.
     */
    Image& loadDynamicImage(uchar* data, uint32 width, uint32 height, uint32 depth, PixelFormat format,
                            bool autoDelete = false, size_t numFaces = 1, size_t numMipmaps = 0);
    Image& loadDynamicImage(uchar* data, uint32 width, uint32 height, PixelFormat format) {
        return loadDynamicImage(data, width, height, 1, format);
    }
    /// Reads exactly the computed size from `stream` into a new owned buffer.
    Image& loadRawData(DataStreamPtr& stream, uint32 width, uint32 height, uint32 depth, PixelFormat format,
                       size_t numFaces = 1, size_t numMipmaps = 0);
    Image& loadRawData(DataStreamPtr& stream, uint32 width, uint32 height, PixelFormat format) {
        return loadRawData(stream, width, height, 1, format);
    }
    /// Loads a file through the resource group manager; the extension selects the codec.
    Image& load(const String& fileName, const String& group);
    /// Decodes `stream`; an empty type lets the first bytes choose the codec.
    Image& load(DataStreamPtr& stream, const String& type = "");
    Image& loadTwoImagesAsRGBA(const String& rgbFilename, const String& alphaFilename, const String& groupName,
                               PixelFormat format = PF_A8B8G8R8);
    Image& loadTwoImagesAsRGBA(DataStreamPtr& rgbStream, DataStreamPtr& alphaStream,
                               PixelFormat format = PF_A8B8G8R8, const String& rgbType = "",
                               const String& alphaType = "");
    /// Combines the colour of `rgb` with the mean of red, green and blue of `alpha` as alpha.
    Image& combineTwoImagesAsRGBA(const Image& rgb, const Image& alpha, PixelFormat format = PF_A8B8G8R8);

    /// Writes the image to a file; the extension selects the codec.
    void save(const String& fileName);
    /// Encodes the image as a file of the given type into a memory stream.
    DataStreamPtr encode(const String& formatExtension);

    uchar* getData() { return mBuffer; }
    const uchar* getData() const { return mBuffer; }
    size_t getSize() const { return mBufSize; }
    size_t getNumMipmaps() const { return mNumMipmaps; }
    bool hasFlag(ImageFlags flag) const { return (mFlags & flag) != 0; }
    uint32 getWidth() const { return mWidth; }
    uint32 getHeight() const { return mHeight; }
    uint32 getDepth() const { return mDepth; }
    /// 6 for cube maps, else 1.
    size_t getNumFaces() const { return hasFlag(IF_CUBEMAP) ? 6 : 1; }
    size_t getRowSpan() const { return size_t(mWidth) * mPixelSize; }
    PixelFormat getFormat() const { return mFormat; }
    uchar getBPP() const { return uchar(mPixelSize * 8); }
    bool getHasAlpha() const;

    /// The pixels of one face and level; throws for indices out of range.
    PixelBox getPixelBox(size_t face = 0, size_t mipmap = 0) const;
    /// Reads a pixel of the first face's level 0.
    ColourValue getColourAt(size_t x, size_t y, size_t z) const;
    /// Writes a pixel of the first face's level 0.
    void setColourAt(const ColourValue& colour, size_t x, size_t y, size_t z);

    /// The extension recognised from the first bytes of `stream`, or empty; the stream is rewound.
    static String getFileExtFromMagic(DataStreamPtr stream);
    /// Bytes of `faces` faces with `mipmaps` levels beyond level 0.
    static size_t calculateSize(size_t mipmaps, size_t faces, uint32 width, uint32 height, uint32 depth,
                                PixelFormat format);

    /// Mirrors every row of level 0; pixel sizes of 1 to 4 bytes only.
    Image& flipAroundY();
    /// Turns level 0 upside down.
    Image& flipAroundX();
    /// Resamples level 0 to new extents; mipmaps are dropped.
    void resize(uint32 width, uint32 height, Filter filter = FILTER_BILINEAR);
    /// Resamples `src` into `dst` (any uncompressed formats and extents).
    static void scale(const PixelBox& src, const PixelBox& dst, Filter filter = FILTER_BILINEAR);
    /// Scales the first three bytes of every 24- or 32-bit pixel by `gamma`, keeping hue when clipping.
    static void applyGamma(uchar* buffer, Real gamma, size_t size, uchar bpp);

protected:
    uint32 mWidth = 0;
    uint32 mHeight = 0;
    uint32 mDepth = 0;
    size_t mBufSize = 0;
    size_t mNumMipmaps = 0;
    int mFlags = 0;
    PixelFormat mFormat = PF_UNKNOWN;
    uchar mPixelSize = 0;
    uchar* mBuffer = nullptr;
    bool mAutoDelete = true;
};

} // namespace Zorv

#endif
