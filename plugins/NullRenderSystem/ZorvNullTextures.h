// The null render system's textures: pixel buffers in system memory that keep what was uploaded,
// textures made of them, render textures drawing into them, and the manager that makes them.
#ifndef ZORV_NULLTEXTURES_H
#define ZORV_NULLTEXTURES_H

#include <memory>
#include <vector>

#include "ZorvHardwarePixelBuffer.h"
#include "ZorvTexture.h"
#include "ZorvTextureManager.h"

namespace Zorv {

class NullRenderSystem;
class NullRenderTexture;

/**
 * A surface in memory. The pixels are allocated on first use: uninitialised when that use
 * overwrites the whole surface, zeroed otherwise, so that nothing unwritten is ever read.
 */
class NullHardwarePixelBuffer : public HardwarePixelBuffer {
public:
    NullHardwarePixelBuffer(NullRenderSystem& rs, uint32 width, uint32 height, uint32 depth, PixelFormat format,
                            Usage usage);
    ~NullHardwarePixelBuffer() override;

    void blitFromMemory(const PixelBox& src, const Box& dstBox) override;
    using HardwarePixelBuffer::blitFromMemory;
    void blitToMemory(const Box& srcBox, const PixelBox& dst) override;
    using HardwarePixelBuffer::blitToMemory;
    RenderTexture* getRenderTarget(size_t zoffset = 0) override;
    void _clearSliceRTT(size_t zoffset) override;

    /// Makes one render texture per slice, named `name` (1 slice) or `name` + "/" + slice.
    void createRenderTargets(const String& name);
    /// Destroys the render textures through the render system.
    void destroyRenderTargets();
    /// The next smaller level, filled by scaling whenever this one is uploaded (automatic mipmaps).
    void setNextMipLevel(NullHardwarePixelBuffer* next) { mNextLevel = next; }
    /// The pixels of the whole surface (allocated, zeroed, when still missing).
    PixelBox surface();

protected:
    PixelBox lockImpl(const Box& lockBox, LockOptions options) override;
    /// After a writing lock of a level with automatic mipmaps, the levels below are made again.
    void unlockImpl() override;

private:
    uchar* data(bool willOverwriteAll);
    void generateLowerLevels();

    NullRenderSystem& mRenderSystem;
    std::unique_ptr<uchar[]> mData;
    std::vector<NullRenderTexture*> mSliceRTT;
    NullHardwarePixelBuffer* mNextLevel = nullptr;
    bool mWriteLocked = false;
};

class NullTexture : public Texture {
public:
    NullTexture(NullRenderSystem& rs, ResourceManager* creator, const String& name, ResourceHandle handle,
                const String& group, bool isManual, ManualResourceLoader* loader);
    ~NullTexture() override;

    HardwarePixelBufferSharedPtr getBuffer(size_t face = 0, size_t mipmap = 0) override;

protected:
    void prepareImpl() override;
    void unprepareImpl() override;
    void loadImpl() override;
    void createInternalResourcesImpl() override;
    void freeInternalResourcesImpl() override;

private:
    NullRenderSystem& mRenderSystem;
    /// face-major: the buffer of (face, level) is at face x (mipmaps + 1) + level.
    std::vector<HardwarePixelBufferSharedPtr> mSurfaces;
    std::vector<Image> mSourceImages;
};

class NullTextureManager : public TextureManager {
public:
    explicit NullTextureManager(NullRenderSystem& rs);
    ~NullTextureManager() override;

    /// The format asked for (memory takes any), unless a test set another for it; render targets
    /// cannot be compressed and get `PF_A8R8G8B8`.
    PixelFormat getNativeFormat(TextureType ttype, PixelFormat format, int usage) override;

protected:
    Resource* createImpl(const String& name, ResourceHandle handle, const String& group, bool isManual,
                         ManualResourceLoader* loader, const NameValuePairList* createParams) override;

private:
    NullRenderSystem& mRenderSystem;
};

} // namespace Zorv

#endif
