/*
 * Sets up targets that render into textures, and lets a multiple render target track its surfaces
 * by attachment index before passing changes to the implementation hooks.
 */
#include "ZorvRenderTexture.h"

#include "ZorvException.h"

namespace Zorv {

RenderTexture::RenderTexture(HardwarePixelBuffer* buffer, size_t zoffset) : mBuffer(buffer), mZOffset(zoffset) {
    mPriority = RENDER_TEXTURE_GROUP;
}

RenderTexture::~RenderTexture() = default;

MultiRenderTarget::MultiRenderTarget(const String& name) {
    mPriority = RENDER_TEXTURE_GROUP;
    mName = name;
}

void MultiRenderTarget::bindSurface(size_t attachment, RenderTexture* target) {
    // Binding attachment 2 first gives three slots, with 0 and 1 null.
    if (mBoundSurfaces.size() <= attachment) mBoundSurfaces.resize(attachment + 1, nullptr);
    mBoundSurfaces[attachment] = target;
    bindSurfaceImpl(attachment, target);
}

void MultiRenderTarget::unbindSurface(size_t attachment) {
    // The slot is emptied but the list keeps its size, so other indexes stay valid.
    if (attachment < mBoundSurfaces.size()) mBoundSurfaces[attachment] = nullptr;
    unbindSurfaceImpl(attachment);
}

void MultiRenderTarget::copyContentsToMemory(const PixelBox&, FrameBuffer) {
    ZORV_EXCEPT(Exception::ERR_INVALID_PARAMETERS, "Cannot get MultiRenderTargets pixels",
                "MultiRenderTarget::copyContentsToMemory");
}

} // namespace Zorv
