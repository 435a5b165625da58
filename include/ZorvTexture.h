/**
 * @file ZorvTexture.h
 * @brief Pixel data on the graphics device: 1-D, 2-D, 3-D and cube-map textures with mipmaps.
 */
#ifndef ZORV_TEXTURE_H
#define ZORV_TEXTURE_H

#include "ZorvHardwareBuffer.h"
#include "ZorvHardwarePixelBuffer.h"
#include "ZorvImage.h"
#include "ZorvPixelFormat.h"
#include "ZorvPrerequisites.h"
#include "ZorvResource.h"
#include "ZorvSharedPtr.h"

#include <vector>

namespace Zorv {

class Texture;
typedef SharedPtr<Texture> TexturePtr;
typedef std::vector<const Image*> ConstImagePtrList;

/// How a texture is used (a bit set): the buffer usages plus mipmap generation and rendering.
enum TextureUsage {
    TU_STATIC = HardwareBuffer::USAGE_STATIC,
    TU_DYNAMIC = HardwareBuffer::USAGE_DYNAMIC,
    TU_WRITE_ONLY = HardwareBuffer::USAGE_WRITE_ONLY,
    TU_STATIC_WRITE_ONLY = HardwareBuffer::USAGE_STATIC_WRITE_ONLY,
    TU_DYNAMIC_WRITE_ONLY = HardwareBuffer::USAGE_DYNAMIC_WRITE_ONLY,
    TU_DYNAMIC_WRITE_ONLY_DISCARDABLE = HardwareBuffer::USAGE_DYNAMIC_WRITE_ONLY_DISCARDABLE,
    /// Mipmaps are generated from level 0.
    TU_AUTOMIPMAP = 0x100,
    /// The texture is a render target.
    TU_RENDERTARGET = 0x200,
    /// Automatic mipmaps, static, write-only.
    TU_DEFAULT = TU_AUTOMIPMAP | TU_STATIC_WRITE_ONLY
};

enum TextureType { TEX_TYPE_1D = 1, TEX_TYPE_2D = 2, TEX_TYPE_3D = 3, TEX_TYPE_CUBE_MAP = 4 };

/// Special mipmap counts.
enum TextureMipmap {
    /// As many levels as the extents allow.
    MIP_UNLIMITED = 0x7FFFFFFF,
    /// The texture manager's default count.
    MIP_DEFAULT = -1
};

/**
 * @brief A texture resource, made by the render system's `TextureManager`.
 *
 * A new texture is 512 x 512 x 1, 2-D, `PF_UNKNOWN`, usage `TU_DEFAULT`, gamma 1, no mipmaps.
 * Its surfaces are pixel buffers, one per face and mip level (`getBuffer`), which exist while the
 * internal resources do: `createInternalResources` makes them (once), `freeInternalResources`
 * and unloading release them.
 *
 * The render system supplies `loadImpl` (reading the named file(s) through the resource groups and
 * handing the images to `_loadImages`), `createInternalResourcesImpl`, `freeInternalResourcesImpl`
 * and `getBuffer`. Its destructor must free the internal resources itself (this base cannot call
 * the render system's part any more once it runs).
 */
class ZORV_EXPORT Texture : public Resource {
public:
    Texture(ResourceManager* creator, const String& name, ResourceHandle handle, const String& group,
            bool isManual = false, ManualResourceLoader* loader = nullptr);
    ~Texture() override;

    virtual void setTextureType(TextureType ttype) { mTextureType = ttype; }
    virtual TextureType getTextureType() const { return mTextureType; }
    /// Mip levels below the full-size one.
    virtual size_t getNumMipmaps() const { return mNumMipmaps; }
    /// Sets both the requested and the current mipmap count.
    virtual void setNumMipmaps(size_t num) { mNumRequestedMipmaps = mNumMipmaps = num; }
    /// Whether the device generates the mipmaps (set by the render system).
    virtual bool getMipmapsHardwareGenerated() const { return mMipmapsHardwareGenerated; }
    virtual float getGamma() const { return mGamma; }
    /// Gamma applied to 8-bit colour images while loading (1 changes nothing).
    virtual void setGamma(float g) { mGamma = g; }
    virtual void setHardwareGammaEnabled(bool enabled) { mHwGamma = enabled; }
    virtual bool isHardwareGammaEnabled() const { return mHwGamma; }
    /// Anti-aliasing level and hint of a render-target texture.
    virtual void setFSAA(uint fsaa, const String& fsaaHint) {
        mFSAA = fsaa;
        mFSAAHint = fsaaHint;
    }
    virtual uint getFSAA() const { return mFSAA; }
    virtual const String& getFSAAHint() const { return mFSAAHint; }
    virtual uint32 getHeight() const { return mHeight; }
    virtual uint32 getWidth() const { return mWidth; }
    virtual uint32 getDepth() const { return mDepth; }
    /// Extents of the source images (before the render system adjusted them).
    virtual uint32 getSrcHeight() const { return mSrcHeight; }
    virtual uint32 getSrcWidth() const { return mSrcWidth; }
    virtual uint32 getSrcDepth() const { return mSrcDepth; }
    /// Also sets the source extent.
    virtual void setHeight(uint32 h) { mHeight = mSrcHeight = h; }
    virtual void setWidth(uint32 w) { mWidth = mSrcWidth = w; }
    virtual void setDepth(uint32 d) { mDepth = mSrcDepth = d; }
    /// The `TextureUsage` bits.
    virtual int getUsage() const { return mUsage; }
    virtual void setUsage(int u) { mUsage = u; }

    /// Makes the device objects and pixel buffers, once; later calls do nothing until they are freed.
    virtual void createInternalResources();
    /// Releases the device objects and pixel buffers when they exist.
    virtual void freeInternalResources();

    /**
     * @brief Copies every face and the common mip levels into `target` (level 0 only when either
     * texture generates its mipmaps).
     * @throws InvalidParametersException "Texture types must match" when the face counts differ.
     */
    virtual void copyToTexture(TexturePtr& target);
    /**
     * @brief Uploads one image: from the unloaded or prepared state only (otherwise nothing happens).
     *
     * A failure restores the previous loading state and propagates.
     */
    virtual void loadImage(const Image& img);
    /// Reads width x height pixels of `format` from `stream` (one face, no mipmaps), then `loadImage`.
    virtual void loadRawData(DataStreamPtr& stream, ushort width, ushort height, PixelFormat format);
    /**
     * @brief Uploads a list of images: one per face, or one image carrying all faces.
     *
     * Takes the extents from the first image and the format from the desired format, or from the
     * first image adjusted to the desired bit depths (`PF_L8` counts as `PF_A8` when luminance is
     * treated as alpha). An image carrying mipmaps replaces the mipmap count and turns automatic
     * mipmaps off. Each face keeps its own image's format; `blitFromMemory` converts it.
     * @throws InvalidParametersException "Cannot load empty vector of images" for an empty list.
     */
    virtual void _loadImages(const ConstImagePtrList& images);

    virtual PixelFormat getFormat() const { return mFormat; }
    /// The format asked for (`PF_UNKNOWN`: none).
    virtual PixelFormat getDesiredFormat() const { return mDesiredFormat; }
    /// The format of the source images.
    virtual PixelFormat getSrcFormat() const { return mSrcFormat; }
    /// Sets the format, the desired format and the source format together.
    virtual void setFormat(PixelFormat pf);
    virtual bool hasAlpha() const;

    /// Integer bits per pixel to convert to while loading (0 keeps the source's).
    virtual void setDesiredIntegerBitDepth(ushort bits) { mDesiredIntegerBitDepth = bits; }
    virtual ushort getDesiredIntegerBitDepth() const { return mDesiredIntegerBitDepth; }
    /// Float bits per pixel to convert to while loading (0 keeps the source's).
    virtual void setDesiredFloatBitDepth(ushort bits) { mDesiredFloatBitDepth = bits; }
    virtual ushort getDesiredFloatBitDepth() const { return mDesiredFloatBitDepth; }
    virtual void setDesiredBitDepths(ushort integerBits, ushort floatBits) {
        mDesiredIntegerBitDepth = integerBits;
        mDesiredFloatBitDepth = floatBits;
    }
    /// Loads `PF_L8` images as alpha-only (`PF_A8`).
    virtual void setTreatLuminanceAsAlpha(bool asAlpha) { mTreatLuminanceAsAlpha = asAlpha; }
    virtual bool getTreatLuminanceAsAlpha() const { return mTreatLuminanceAsAlpha; }

    /// 6 for a cube map, else 1.
    virtual size_t getNumFaces() const;
    /**
     * @brief The pixel buffer of one face at one mip level. Supplied by the render system.
     * @throws InvalidParametersException when the face or level does not exist.
     */
    virtual HardwarePixelBufferSharedPtr getBuffer(size_t face = 0, size_t mipmap = 0) = 0;

    /// Reads the texture back into `destImage` (all faces; all levels with `includeMipMaps`).
    virtual void convertToImage(Image& destImage, bool includeMipMaps = false);
    /// A render-system-specific value by name; the base knows none and does nothing.
    virtual void getCustomAttribute(const String& name, void* pData);

    /**
     * @brief The file type of the texture's source: the name's extension (lower case), else the
     * type recognised from the file's first bytes; empty when neither is found.
     */
    String getSourceFileType() const;

    /// The manager that made this texture is being destroyed: forget it.
    void _notifyCreatorDestroyed() { mCreator = nullptr; }

protected:
    /// Makes the device objects and pixel buffers. Supplied by the render system.
    virtual void createInternalResourcesImpl() = 0;
    /// Releases them. Supplied by the render system.
    virtual void freeInternalResourcesImpl() = 0;

    /**
     * @brief Reads the source images of a texture loaded by name, for render systems' `loadImpl`.
     *
     * The name is read with `Image::load` from the texture's group. A cube map whose name is not a
     * file in the group reads six files instead, the name with "_rt", "_lf", "_up", "_dn", "_fr"
     * and "_bk" before its extension (the faces +X, -X, +Y, -Y, +Z, -Z). `images` is replaced by
     * one image, or by six.
     */
    void readSourceImages(std::vector<Image>& images) const;

    void unloadImpl() override;
    /// Faces x the memory size of level 0.
    size_t calculateSize() const override;

    uint32 mHeight = 512;
    uint32 mWidth = 512;
    uint32 mDepth = 1;
    size_t mNumRequestedMipmaps = 0;
    size_t mNumMipmaps = 0;
    bool mMipmapsHardwareGenerated = false;
    float mGamma = 1.0f;
    bool mHwGamma = false;
    uint mFSAA = 0;
    String mFSAAHint;
    TextureType mTextureType = TEX_TYPE_2D;
    PixelFormat mFormat = PF_UNKNOWN;
    int mUsage = TU_DEFAULT;
    PixelFormat mSrcFormat = PF_UNKNOWN;
    uint32 mSrcWidth = 0;
    uint32 mSrcHeight = 0;
    uint32 mSrcDepth = 0;
    PixelFormat mDesiredFormat = PF_UNKNOWN;
    ushort mDesiredIntegerBitDepth = 0;
    ushort mDesiredFloatBitDepth = 0;
    bool mTreatLuminanceAsAlpha = false;
    bool mInternalResourcesCreated = false;
};

} // namespace Zorv

#endif
