/**
 * @file ZorvRenderTexture.h
 * @brief Render targets that are textures: one slice of a pixel buffer, or several surfaces at once.
 */
#ifndef ZORV_RENDERTEXTURE_H
#define ZORV_RENDERTEXTURE_H

#include "ZorvRenderTarget.h"

#include <vector>

namespace Zorv {

class HardwarePixelBuffer;

/**
 * @brief A render target over one slice (Z offset) of a texture's pixel buffer.
 *
 * Updated before windows (priority 2). Render systems derive their render textures from it. Over
 * a pixel buffer, the width, height, colour depth and format are the buffer's; a render texture
 * without a pixel buffer (null) is a plain surface the render system keeps itself and sizes
 * through the protected fields.
 */
class ZORV_EXPORT RenderTexture : public RenderTarget {
public:
    RenderTexture(HardwarePixelBuffer* buffer, size_t zoffset);
    /**
     * @brief Destroyed by its render system; tells the buffer to forget the render target of this
     * texture's own slice (`getZOffset`).
     */
    ~RenderTexture() override;

    /**
     * @brief Copies this texture's slice of the pixel buffer into `dst` (converting, and scaling when the extents differ).
     * @throws InvalidParametersException "Invalid buffer." for the back buffer, which a render
     * texture does not have, and when there is no pixel buffer to read.
     */
    void copyContentsToMemory(const PixelBox& dst, FrameBuffer buffer = FRAME_BUFFER_AUTO) override;

    PixelFormat suggestPixelFormat() const override { return mFormat; }
    /// The pixel buffer this texture renders into (null for a plain surface).
    HardwarePixelBuffer* getBuffer() const { return mBuffer; }
    size_t getZOffset() const { return mZOffset; }

protected:
    HardwarePixelBuffer* mBuffer;
    size_t mZOffset;
    PixelFormat mFormat = PF_A8B8G8R8;
};

/**
 * @brief Renders into several surfaces at once (one per attachment index).
 *
 * Updated before windows (priority 2). Its pixels cannot be read back. The surfaces are bound and
 * unbound by attachment index; compositors rebind them as their inputs change.
 */
class ZORV_EXPORT MultiRenderTarget : public RenderTarget {
public:
    typedef std::vector<RenderTexture*> BoundSufaceList;

    explicit MultiRenderTarget(const String& name);

    /// Binds a surface at an attachment index (the list grows with null entries as needed).
    virtual void bindSurface(size_t attachment, RenderTexture* target);
    /// Unbinds the surface at an index; an index past the list is passed on unchanged.
    virtual void unbindSurface(size_t attachment);
    /// The bound surfaces by attachment index (null where nothing is bound).
    const BoundSufaceList& getBoundSurfaceList() const { return mBoundSurfaces; }
    /// The surface at an index, or null.
    RenderTexture* getBoundSurface(size_t index) const {
        return index < mBoundSurfaces.size() ? mBoundSurfaces[index] : nullptr;
    }

    /// Always throws `InvalidParametersException` "Cannot get MultiRenderTargets pixels".
    void copyContentsToMemory(const PixelBox& dst, FrameBuffer buffer = FRAME_BUFFER_AUTO) override;

protected:
    /// The render system's part of binding and unbinding.
    virtual void bindSurfaceImpl(size_t attachment, RenderTexture* target) = 0;
    virtual void unbindSurfaceImpl(size_t attachment) = 0;

    BoundSufaceList mBoundSurfaces;
};

} // namespace Zorv

#endif
