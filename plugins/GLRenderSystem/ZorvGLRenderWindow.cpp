/*
 * Makes a window the target of drawing and reads its pixels back into memory. Both paths first
 * make the window's surface current, because the current surface decides which window the GL calls
 * reach. Read-back checks the box, borrows the context, reads into a temporary buffer and gives
 * the context back, and only then turns the rows over and converts them to the caller's format.
 */
#include "ZorvGLRenderWindow.h"

#include <vector>

#include "ZorvException.h"
#include "ZorvGLContext.h"
#include "ZorvGLStateTracker.h"
#include "ZorvPixelBox.h"
#include "ZorvPixelFormat.h"
#include "ZorvStringConverter.h"
#include "ZorvViewport.h"

namespace Zorv {

GLRenderWindow::GLRenderWindow(GLContext& context) : mContext(context) { mColourDepth = 32; }

void GLRenderWindow::bindForRendering() {
    makeSurfaceCurrent();
    mContext.getState().bindFramebuffer(getDrawFramebuffer());
}

// GL_RGBA with GL_UNSIGNED_BYTE gives the bytes R, G, B, A: one little-endian ABGR word.
PixelFormat GLRenderWindow::suggestPixelFormat() const { return PF_A8B8G8R8; }

// The caller's pointer must fit the name: a GLContext* for "GLCONTEXT", a GLuint for "FBO".
void GLRenderWindow::getCustomAttribute(const String& name, void* pData) {
    if (name == "GLCONTEXT") {
        *static_cast<GLContext**>(pData) = &mContext;
    } else if (name == "FBO") {
        *static_cast<GLuint*>(pData) = getDrawFramebuffer();
    } else {
        RenderWindow::getCustomAttribute(name, pData);
    }
}

void GLRenderWindow::updateViewportDimensions() {
    for (auto& entry : mViewportList) entry.second->_updateDimensions();
}

void GLRenderWindow::copyContentsToMemory(const PixelBox& dst, FrameBuffer buffer) {
    const char* source = "GLRenderWindow::copyContentsToMemory";
    // Right and bottom are exclusive, so an 800 pixel wide window accepts right = 800. Equal edges
    // pass here and count as an empty box further down.
    if (dst.right > mWidth || dst.bottom > mHeight || dst.left > dst.right || dst.top > dst.bottom)
        ZORV_EXCEPT(Exception::ERR_INVALID_PARAMETERS,
                    String(source) + ": box (" + StringConverter::toString(dst.left) + ", " +
                        StringConverter::toString(dst.top) + ")-(" + StringConverter::toString(dst.right) + ", " +
                        StringConverter::toString(dst.bottom) + ") does not lie within the " +
                        StringConverter::toString(mWidth) + "x" + StringConverter::toString(mHeight) + " window",
                    source);
    if (dst.getDepth() != 1)
        ZORV_EXCEPT(Exception::ERR_INVALID_PARAMETERS,
                    String(source) + ": a window has one slice but the box has " +
                        StringConverter::toString(dst.getDepth()),
                    source);
    if (PixelUtil::isCompressed(dst.format) || dst.format == PF_DEPTH || dst.format == PF_UNKNOWN)
        ZORV_EXCEPT(Exception::ERR_INVALID_PARAMETERS,
                    String(source) + ": cannot read a window into format " + PixelUtil::getFormatName(dst.format),
                    source);
    const uint32 width = dst.getWidth(), height = dst.getHeight();
    if (width == 0 || height == 0) return;
    // Checked after the empty box has returned, so a box without pixels may come without data.
    if (!dst.data)
        ZORV_EXCEPT(Exception::ERR_INVALID_PARAMETERS, String(source) + ": the box has no data", source);

    if (buffer == FRAME_BUFFER_AUTO) buffer = mIsFullScreen ? FRAME_BUFFER_FRONT : FRAME_BUFFER_BACK;
    // Reading this window must not move the drawing of another: whatever surface and read
    // framebuffer were in use come back afterwards, and the draw framebuffer is never touched.
    GLStateTracker& state = mContext.getState();
    // Both must be noted before makeSurfaceCurrent() and bindForReading() change them.
    const EGLSurface previousSurface = mContext.getCurrentSurface();
    const GLuint previousRead = state.getReadFramebuffer();
    makeSurfaceCurrent();
    bindForReading(buffer);

    // Four bytes per pixel; widening to size_t first keeps the product from wrapping at 32 bits.
    std::vector<unsigned char> rows(size_t(width) * height * 4);
    // Rows must lie without gaps, as the loop below steps by width * 4: under an alignment of 8, a
    // row of 3 pixels would take 16 bytes instead of 12.
    state.packAlignment(1);
    // With a pack buffer bound, glReadPixels would take the pointer as an offset into that buffer.
    state.bindBuffer(GL_PIXEL_PACK_BUFFER, 0);
    // GL counts rows from the bottom.
    glReadPixels(static_cast<GLint>(dst.left), static_cast<GLint>(mHeight - dst.bottom), static_cast<GLsizei>(width),
                 static_cast<GLsizei>(height), GL_RGBA, GL_UNSIGNED_BYTE, rows.data());
    endReading();
    if (previousRead != GLStateTracker::kUnknown) state.bindReadFramebuffer(previousRead);
    mContext.makeCurrent(previousSurface);

    const size_t dstPixelSize = PixelUtil::getNumElemBytes(dst.format);
    // Pitches count pixels, not bytes: left 2, top 1, front 0 and a row pitch of 100 at 4 bytes
    // per pixel start at (100 + 2) * 4 = 408.
    unsigned char* dstBase = static_cast<unsigned char*>(dst.data) +
                             (size_t(dst.front) * dst.slicePitch + size_t(dst.top) * dst.rowPitch + dst.left) *
                                 dstPixelSize;
    for (uint32 y = 0; y < height; ++y) {
        // Turns the picture the right way up: with 3 rows, y = 0 takes row 2, the last one read.
        // Rows are converted singly because the destination's pitch may be wider than the box.
        unsigned char* src = rows.data() + size_t(height - 1 - y) * width * 4;
        PixelUtil::bulkPixelConversion(src, PF_A8B8G8R8, dstBase + size_t(y) * dst.rowPitch * dstPixelSize,
                                       dst.format, width);
    }
}

} // namespace Zorv
