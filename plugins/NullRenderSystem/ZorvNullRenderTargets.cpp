#include "ZorvNullRenderTargets.h"

#include <algorithm>
#include <cstring>

#include "ZorvException.h"
#include "ZorvNullRenderSystem.h"
#include "ZorvStringConverter.h"
#include "ZorvViewport.h"

namespace Zorv {

// ---- NullSurface ---------------------------------------------------------------------------

NullSurface::NullSurface(unsigned int width, unsigned int height, PixelFormat format)
    : mWidth(0), mHeight(0), mFormat(format) {
    // The size members start at zero and resize() sets them, so construction and later resizing
    // share one path that allocates and clears.
    resize(width, height);
}

NullSurface::NullSurface(const PixelBox& pixels)
    : mWidth(pixels.getWidth()), mHeight(pixels.getHeight()), mFormat(pixels.format),
      mView(static_cast<uchar*>(pixels.data)) {}

void NullSurface::resize(unsigned int width, unsigned int height) {
    if (mView) return;
    mWidth = width;
    mHeight = height;
    mPixels.assign(PixelUtil::getMemorySize(width, height, 1, mFormat), 0);
    fill(ColourValue::Black, 0, 0, static_cast<int>(width), static_cast<int>(height));
}

void NullSurface::fill(const ColourValue& colour, int left, int top, int width, int height) {
    // Clip to the surface: a viewport may reach past a target that shrank.
    int x0 = std::max(left, 0), y0 = std::max(top, 0);
    int x1 = std::min(left + width, static_cast<int>(mWidth));
    int y1 = std::min(top + height, static_cast<int>(mHeight));
    // Depth (and any other inaccessible) surfaces keep no colour to look at.
    if (x0 >= x1 || y0 >= y1 || !PixelUtil::isAccessible(mFormat)) return;

    uchar packed[16];
    PixelUtil::packColour(colour, mFormat, packed);
    // A view's pixels belong to a texture that may be read without us: those are written now.
    const bool whole = x0 == 0 && y0 == 0 && x1 == static_cast<int>(mWidth) && y1 == static_cast<int>(mHeight);
    if (whole && !mView) {
        std::copy(packed, packed + sizeof(packed), mClearColour);
        mClearPending = true;
        return;
    }
    resolvePendingClear();
    fillNow(packed, x0, y0, x1, y1);
}

void NullSurface::fillNow(const uchar* packed, int x0, int y0, int x1, int y1) const {
    const size_t bpp = PixelUtil::getNumElemBytes(mFormat);
    const size_t rowBytes = static_cast<size_t>(x1 - x0) * bpp;
    // One row pixel by pixel, the others copied from it.
    uchar* first = pixels() + (static_cast<size_t>(y0) * mWidth + static_cast<size_t>(x0)) * bpp;
    for (uchar* p = first; p != first + rowBytes; p += bpp) std::memcpy(p, packed, bpp);
    for (int y = y0 + 1; y < y1; ++y)
        std::memcpy(pixels() + (static_cast<size_t>(y) * mWidth + static_cast<size_t>(x0)) * bpp, first, rowBytes);
}

void NullSurface::resolvePendingClear() const {
    if (!mClearPending) return;
    mClearPending = false;
    fillNow(mClearColour, 0, 0, static_cast<int>(mWidth), static_cast<int>(mHeight));
}

void NullSurface::copyTo(const PixelBox& dst, const char* source) const {
    if (dst.getDepth() != 1 || dst.right > mWidth || dst.bottom > mHeight || !dst.isValid())
        ZORV_EXCEPT(Exception::ERR_INVALID_PARAMETERS,
                    String(source) + ": the box (" + StringConverter::toString(dst.left) + ", " +
                        StringConverter::toString(dst.top) + ") - (" + StringConverter::toString(dst.right) + ", " +
                        StringConverter::toString(dst.bottom) + ") with depth " +
                        StringConverter::toString(dst.getDepth()) + " does not lie in the " +
                        StringConverter::toString(mWidth) + " x " + StringConverter::toString(mHeight) + " surface",
                    source);
    resolvePendingClear();
    PixelBox whole(mWidth, mHeight, 1, mFormat, pixels());
    PixelBox part = whole.getSubVolume(Box(dst.left, dst.top, dst.right, dst.bottom));
    PixelUtil::bulkPixelConversion(part, dst);
}

// ---- NullRenderWindow ----------------------------------------------------------------------

NullRenderWindow::NullRenderWindow(NullRenderSystem& rs) : mRenderSystem(rs), mSurface(0, 0, PF_A8R8G8B8) {}

NullRenderWindow::~NullRenderWindow() = default;

// Reads "left", "top" and "hidden" from miscParams and ignores other entries. A null list or an
// absent entry leaves the matching field unchanged. Note that "hidden" is inverted into mVisible.
void NullRenderWindow::create(const String& name, unsigned int width, unsigned int height, bool fullScreen,
                              const NameValuePairList* miscParams) {
    mName = name;
    mWidth = width;
    mHeight = height;
    mColourDepth = 32;
    mIsFullScreen = fullScreen;
    if (miscParams) {
        auto it = miscParams->find("left");
        if (it != miscParams->end()) mLeft = StringConverter::parseInt(it->second);
        it = miscParams->find("top");
        if (it != miscParams->end()) mTop = StringConverter::parseInt(it->second);
        it = miscParams->find("hidden");
        if (it != miscParams->end()) mVisible = !StringConverter::parseBool(it->second);
    }
    mSurface.resize(width, height);
    mClosed = false;
}

// Leaves two entries in the record for one call, setFullscreen first and then the one that
// resize() makes.
void NullRenderWindow::setFullscreen(bool fullScreen, unsigned int width, unsigned int height) {
    mRenderSystem.record("setFullscreen", mName, fullScreen, width, height);
    mIsFullScreen = fullScreen;
    resize(width, height);
}

void NullRenderWindow::destroy() {
    mRenderSystem.record("destroy", mName);
    // Only the flag changes: the surface keeps its pixels and can still be read, and create()
    // opens the window again.
    mClosed = true;
}

void NullRenderWindow::resize(unsigned int width, unsigned int height) {
    mRenderSystem.record("resize", mName, width, height);
    mWidth = width;
    mHeight = height;
    mSurface.resize(width, height);
    // Runs last so that the viewports recompute their dimensions against the new window size.
    for (auto& entry : mViewportList) entry.second->_updateDimensions();
}

void NullRenderWindow::reposition(int left, int top) {
    mRenderSystem.record("reposition", mName, left, top);
    mLeft = left;
    mTop = top;
}

void NullRenderWindow::swapBuffers(bool waitForVSync) { mRenderSystem.record("swapBuffers", mName, waitForVSync); }

void NullRenderWindow::copyContentsToMemory(const PixelBox& dst, FrameBuffer) {
    mSurface.copyTo(dst, "NullRenderWindow::copyContentsToMemory");
}

// ---- NullRenderTexture ---------------------------------------------------------------------

NullRenderTexture::NullRenderTexture(NullRenderSystem& rs, const String& name, unsigned int width,
                                     unsigned int height, PixelFormat format)
    : RenderTexture(nullptr, 0), mRenderSystem(rs), mSurface(width, height, format) {
    // The base constructor gets only a null buffer and a zero, so the name, size, depth and format
    // are filled in here.
    mName = name;
    mWidth = width;
    mHeight = height;
    mColourDepth = static_cast<unsigned int>(PixelUtil::getNumElemBits(format));
    mFormat = format;
}

NullRenderTexture::NullRenderTexture(NullRenderSystem& rs, const String& name, HardwarePixelBuffer* buffer,
                                     size_t zoffset, const PixelBox& slice)
    : RenderTexture(buffer, zoffset), mRenderSystem(rs), mSurface(slice) {
    mName = name;
}

void NullRenderTexture::copyContentsToMemory(const PixelBox& dst, FrameBuffer buffer) {
    if (buffer == FRAME_BUFFER_BACK)
        ZORV_EXCEPT(Exception::ERR_INVALID_PARAMETERS, "Invalid buffer.", "RenderTexture::copyContentsToMemory");
    mSurface.copyTo(dst, "RenderTexture::copyContentsToMemory");
}

void NullRenderTexture::swapBuffers(bool waitForVSync) { mRenderSystem.record("swapBuffers", mName, waitForVSync); }

// ---- NullMultiRenderTarget -----------------------------------------------------------------

NullMultiRenderTarget::NullMultiRenderTarget(NullRenderSystem& rs, const String& name)
    : MultiRenderTarget(name), mRenderSystem(rs) {}

void NullMultiRenderTarget::bindSurfaceImpl(size_t attachment, RenderTexture* target) {
    mRenderSystem.record("bindSurface", mName, attachment, target ? target->getName() : String("none"));
    // The target takes the size of its first surface, as a device's frame buffer object does.
    if (attachment == 0 && target) {
        mWidth = target->getWidth();
        mHeight = target->getHeight();
        mColourDepth = target->getColourDepth();
    }
}

// The size and colour depth taken from attachment 0 stay as they are, even when that attachment is
// the one removed.
void NullMultiRenderTarget::unbindSurfaceImpl(size_t attachment) {
    mRenderSystem.record("unbindSurface", mName, attachment);
}

// ---- NullHardwareOcclusionQuery ------------------------------------------------------------

void NullHardwareOcclusionQuery::beginOcclusionQuery() { mRenderSystem.record("beginOcclusionQuery"); }

void NullHardwareOcclusionQuery::endOcclusionQuery() { mRenderSystem.record("endOcclusionQuery"); }

bool NullHardwareOcclusionQuery::pullOcclusionQuery(unsigned int* numOfFragments) {
    mRenderSystem.record("pullOcclusionQuery");
    // The count is kept in the query as well as handed out, and the caller may pass null when it
    // does not want the value.
    mPixelCount = 0;
    if (numOfFragments) *numOfFragments = mPixelCount;
    return true;
}

} // namespace Zorv
