#include "ZorvNullTextures.h"

#include <algorithm>

#include "ZorvDDSCodec.h"
#include "ZorvException.h"
#include "ZorvImage.h"
#include "ZorvNullRenderSystem.h"
#include "ZorvNullRenderTargets.h"
#include "ZorvRenderSystemCapabilities.h"
#include "ZorvStringConverter.h"

namespace Zorv {

namespace {

uint32 halved(uint32 v) { return v > 1 ? v / 2 : 1; }

bool sameExtents(const Box& a, const Box& b) {
    return a.getWidth() == b.getWidth() && a.getHeight() == b.getHeight() && a.getDepth() == b.getDepth();
}

bool covers(const Box& box, uint32 w, uint32 h, uint32 d) {
    return box.left == 0 && box.top == 0 && box.front == 0 && box.right == w && box.bottom == h && box.back == d;
}

// Converts, or scales when the extents differ; compressed pixels can only be copied.
void transfer(const PixelBox& src, const PixelBox& dst, const char* source) {
    if (sameExtents(src, dst)) {
        PixelUtil::bulkPixelConversion(src, dst);
        return;
    }
    if (PixelUtil::isCompressed(src.format) || PixelUtil::isCompressed(dst.format))
        ZORV_EXCEPT(Exception::ERR_INVALID_PARAMETERS,
                    String(source) + ": cannot scale " + PixelUtil::getFormatName(src.format) + " " +
                        std::to_string(src.getWidth()) + " x " + std::to_string(src.getHeight()) + " into " +
                        PixelUtil::getFormatName(dst.format) + " " + std::to_string(dst.getWidth()) + " x " +
                        std::to_string(dst.getHeight()) + ": compressed pixels can only be copied at equal extents",
                    source);
    Image::scale(src, dst, Image::FILTER_BILINEAR);
}

} // namespace

// ---- NullHardwarePixelBuffer ---------------------------------------------------------------

NullHardwarePixelBuffer::NullHardwarePixelBuffer(NullRenderSystem& rs, uint32 width, uint32 height, uint32 depth,
                                                 PixelFormat format, Usage usage)
    : HardwarePixelBuffer(width, height, depth, format, usage, true, false), mRenderSystem(rs) {}

NullHardwarePixelBuffer::~NullHardwarePixelBuffer() { destroyRenderTargets(); }

uchar* NullHardwarePixelBuffer::data(bool willOverwriteAll) {
    if (!mData) mData.reset(willOverwriteAll ? new uchar[mSizeInBytes] : new uchar[mSizeInBytes]());
    return mData.get();
}

PixelBox NullHardwarePixelBuffer::surface() { return PixelBox(mWidth, mHeight, mDepth, mFormat, data(false)); }

PixelBox NullHardwarePixelBuffer::lockImpl(const Box& lockBox, LockOptions options) {
    const bool overwriteAll = options == LOCK_DISCARD && covers(lockBox, mWidth, mHeight, mDepth);
    PixelBox box = PixelBox(mWidth, mHeight, mDepth, mFormat, data(overwriteAll)).getSubVolume(lockBox);
    mWriteLocked = options != LOCK_READ_ONLY;
    return box;
}

void NullHardwarePixelBuffer::unlockImpl() {
    const bool written = mWriteLocked;
    mWriteLocked = false;
    if (written) generateLowerLevels();
}

void NullHardwarePixelBuffer::blitFromMemory(const PixelBox& src, const Box& dstBox) {
    checkBox(dstBox, "NullHardwarePixelBuffer::blitFromMemory");
    // Left uninitialised only when the conversion below cannot fail half-way.
    const bool overwriteAll = covers(dstBox, mWidth, mHeight, mDepth) && sameExtents(src, dstBox) &&
                              src.data && PixelUtil::isAccessible(src.format) && PixelUtil::isAccessible(mFormat);
    const PixelBox dst = PixelBox(mWidth, mHeight, mDepth, mFormat, data(overwriteAll)).getSubVolume(dstBox);
    transfer(src, dst, "NullHardwarePixelBuffer::blitFromMemory");
    generateLowerLevels();
}

void NullHardwarePixelBuffer::blitToMemory(const Box& srcBox, const PixelBox& dst) {
    checkBox(srcBox, "NullHardwarePixelBuffer::blitToMemory");
    const PixelBox src = surface().getSubVolume(srcBox);
    transfer(src, dst, "NullHardwarePixelBuffer::blitToMemory");
}

void NullHardwarePixelBuffer::generateLowerLevels() {
    for (NullHardwarePixelBuffer* level = this; level->mNextLevel; level = level->mNextLevel)
        Image::scale(level->surface(), level->mNextLevel->surface(), Image::FILTER_BILINEAR);
}

RenderTexture* NullHardwarePixelBuffer::getRenderTarget(size_t zoffset) {
    if (zoffset >= mSliceRTT.size() || !mSliceRTT[zoffset])
        ZORV_EXCEPT(Exception::ERR_INVALID_PARAMETERS,
                    "NullHardwarePixelBuffer::getRenderTarget: no render target for slice " +
                        std::to_string(zoffset) + " (the buffer has " + std::to_string(mSliceRTT.size()) +
                        "; only level 0 of a TU_RENDERTARGET texture has them)",
                    "NullHardwarePixelBuffer::getRenderTarget");
    return mSliceRTT[zoffset];
}

void NullHardwarePixelBuffer::_clearSliceRTT(size_t zoffset) {
    if (zoffset < mSliceRTT.size()) mSliceRTT[zoffset] = nullptr;
}

void NullHardwarePixelBuffer::createRenderTargets(const String& name) {
    destroyRenderTargets();
    mSliceRTT.assign(mDepth, nullptr);
    const PixelBox whole = surface();
    for (uint32 z = 0; z < mDepth; ++z) {
        const String rttName = mDepth == 1 ? name : name + "/" + std::to_string(z);
        NullRenderTexture* rtt = mRenderSystem.createBufferRenderTexture(
            rttName, this, z, whole.getSubVolume(Box(0, 0, z, mWidth, mHeight, z + 1)));
        mSliceRTT[z] = rtt;
    }
}

void NullHardwarePixelBuffer::destroyRenderTargets() {
    for (size_t z = 0; z < mSliceRTT.size(); ++z) {
        // Destroying a render texture clears its slot through _clearSliceRTT.
        if (NullRenderTexture* rtt = mSliceRTT[z]) mRenderSystem.destroyRenderTarget(rtt->getName());
        mSliceRTT[z] = nullptr;
    }
    mSliceRTT.clear();
}

// ---- NullTexture ---------------------------------------------------------------------------

NullTexture::NullTexture(NullRenderSystem& rs, ResourceManager* creator, const String& name, ResourceHandle handle,
                         const String& group, bool isManual, ManualResourceLoader* loader)
    : Texture(creator, name, handle, group, isManual, loader), mRenderSystem(rs) {}

NullTexture::~NullTexture() {
    // The base cannot reach this class's part any more, so the device objects go here.
    if (isLoaded())
        unload();
    else
        freeInternalResources();
}

HardwarePixelBufferSharedPtr NullTexture::getBuffer(size_t face, size_t mipmap) {
    if (face >= getNumFaces() || mipmap > mNumMipmaps || mSurfaces.empty())
        ZORV_EXCEPT(Exception::ERR_INVALID_PARAMETERS,
                    "NullTexture::getBuffer: texture '" + mName + "' has no surface for face " +
                        std::to_string(face) + " level " + std::to_string(mipmap) + " (" +
                        std::to_string(getNumFaces()) + " faces, " + std::to_string(mNumMipmaps) + " mipmaps" +
                        (mSurfaces.empty() ? ", no internal resources" : "") + ")",
                    "NullTexture::getBuffer");
    return mSurfaces[face * (mNumMipmaps + 1) + mipmap];
}

void NullTexture::prepareImpl() { readSourceImages(mSourceImages); }

void NullTexture::unprepareImpl() { mSourceImages.clear(); }

void NullTexture::loadImpl() {
    if (mSourceImages.empty()) readSourceImages(mSourceImages);
    // The images are only needed for this upload, whether it succeeds or not.
    std::vector<Image> images;
    images.swap(mSourceImages);
    ConstImagePtrList list;
    for (const Image& img : images) list.push_back(&img);
    _loadImages(list);
}

void NullTexture::createInternalResourcesImpl() {
    const char* const source = "NullTexture::createInternalResources";
    if (!mCreator)
        ZORV_EXCEPT(Exception::ERR_INVALID_STATE,
                    String(source) + ": texture '" + mName + "' outlived its texture manager", source);
    NullTextureManager* manager = static_cast<NullTextureManager*>(mCreator);
    const PixelFormat native = manager->getNativeFormat(mTextureType, mFormat, mUsage);
    if (native == PF_UNKNOWN)
        ZORV_EXCEPT(Exception::ERR_INVALID_PARAMETERS,
                    String(source) + ": texture '" + mName + "' has no format the device takes (asked for " +
                        (mFormat == PF_UNKNOWN ? String("none") : PixelUtil::getFormatName(mFormat)) + ")",
                    source);
    if (mWidth == 0 || mHeight == 0 || mDepth == 0)
        ZORV_EXCEPT(Exception::ERR_INVALID_PARAMETERS,
                    String(source) + ": texture '" + mName + "' needs extents, got " + std::to_string(mWidth) +
                        " x " + std::to_string(mHeight) + " x " + std::to_string(mDepth),
                    source);
    if (mTextureType != TEX_TYPE_3D && mDepth != 1)
        ZORV_EXCEPT(Exception::ERR_INVALID_PARAMETERS,
                    String(source) + ": texture '" + mName + "' is not 3-D but has depth " + std::to_string(mDepth),
                    source);
    mFormat = native;

    // As many levels as the extents allow at most.
    size_t maxMips = 0;
    for (uint32 e = std::max(mWidth, std::max(mHeight, mDepth)); e > 1; e /= 2) ++maxMips;
    mNumMipmaps = std::min(mNumRequestedMipmaps, maxMips);
    const bool automatic = (mUsage & TU_AUTOMIPMAP) != 0;
    const RenderSystemCapabilities* caps = mRenderSystem.getCapabilities();
    mMipmapsHardwareGenerated = automatic && caps && caps->hasCapability(RSC_AUTOMIPMAP);

    const HardwareBuffer::Usage usage = static_cast<HardwareBuffer::Usage>(mUsage & 0xFF);
    std::vector<HardwarePixelBufferSharedPtr> surfaces;
    for (size_t face = 0; face < getNumFaces(); ++face) {
        uint32 w = mWidth, h = mHeight, d = mDepth;
        NullHardwarePixelBuffer* previous = nullptr;
        for (size_t level = 0; level <= mNumMipmaps; ++level) {
            NullHardwarePixelBuffer* buf = new NullHardwarePixelBuffer(mRenderSystem, w, h, d, mFormat, usage);
            surfaces.push_back(HardwarePixelBufferSharedPtr(buf));
            if (previous && mMipmapsHardwareGenerated && PixelUtil::isAccessible(mFormat))
                previous->setNextMipLevel(buf);
            previous = buf;
            w = halved(w);
            h = halved(h);
            d = halved(d);
        }
    }
    if (mUsage & TU_RENDERTARGET) {
        for (size_t face = 0; face < getNumFaces(); ++face) {
            auto* buf = static_cast<NullHardwarePixelBuffer*>(surfaces[face * (mNumMipmaps + 1)].get());
            buf->createRenderTargets(getNumFaces() == 1 ? mName : mName + "/" + std::to_string(face));
        }
    }
    mSurfaces.swap(surfaces);
}

void NullTexture::freeInternalResourcesImpl() {
    // A buffer held elsewhere outlives the texture; its render targets must not.
    for (HardwarePixelBufferSharedPtr& buf : mSurfaces) {
        auto* nb = static_cast<NullHardwarePixelBuffer*>(buf.get());
        nb->destroyRenderTargets();
        nb->setNextMipLevel(nullptr);
    }
    mSurfaces.clear();
}

// ---- NullTextureManager --------------------------------------------------------------------

NullTextureManager::NullTextureManager(NullRenderSystem& rs) : mRenderSystem(rs) {
    const RenderSystemCapabilities* caps = rs.getCapabilities();
    DDSCodec::setKeepCompressedDXT(caps && caps->hasCapability(RSC_TEXTURE_COMPRESSION_DXT));
}

NullTextureManager::~NullTextureManager() { releaseTextures(); }

PixelFormat NullTextureManager::getNativeFormat(TextureType, PixelFormat format, int usage) {
    const PixelFormat set = mRenderSystem.nativeFormatFor(format);
    if (set != PF_COUNT) return set;
    if ((usage & TU_RENDERTARGET) && PixelUtil::isCompressed(format)) return PF_A8R8G8B8;
    return format;
}

Resource* NullTextureManager::createImpl(const String& name, ResourceHandle handle, const String& group,
                                         bool isManual, ManualResourceLoader* loader, const NameValuePairList*) {
    return new NullTexture(mRenderSystem, this, name, handle, group, isManual, loader);
}

} // namespace Zorv
