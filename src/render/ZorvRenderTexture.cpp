#include "ZorvRenderTexture.h"

#include "ZorvException.h"
#include "ZorvHardwarePixelBuffer.h"

namespace Zorv {

RenderTexture::RenderTexture(HardwarePixelBuffer* buffer, size_t zoffset) : mBuffer(buffer), mZOffset(zoffset) {
    mPriority = RENDER_TEXTURE_GROUP;
    if (mBuffer) {
        mWidth = mBuffer->getWidth();
        mHeight = mBuffer->getHeight();
        mColourDepth = static_cast<unsigned int>(PixelUtil::getNumElemBits(mBuffer->getFormat()));
        mFormat = mBuffer->getFormat();
    }
}

// The buffer keeps one render target per slice; forgetting slice 0 for any other slice would
// leave the buffer pointing at this destroyed object.
RenderTexture::~RenderTexture() {
    if (mBuffer) mBuffer->_clearSliceRTT(mZOffset);
}

void RenderTexture::copyContentsToMemory(const PixelBox& dst, FrameBuffer buffer) {
    if (buffer == FRAME_BUFFER_BACK || !mBuffer)
        ZORV_EXCEPT(Exception::ERR_INVALID_PARAMETERS, "Invalid buffer.", "RenderTexture::copyContentsToMemory");
    // This texture's own slice of the buffer.
    const uint32 z = static_cast<uint32>(mZOffset);
    mBuffer->blitToMemory(Box(0, 0, z, mBuffer->getWidth(), mBuffer->getHeight(), z + 1), dst);
}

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
