// What headless and X11 windows share: the context they draw with, read-back into pixel
// boxes (rows reordered top-down and converted to the box's format), viewport upkeep on resize.
#ifndef ZORV_GLRENDERWINDOW_H
#define ZORV_GLRENDERWINDOW_H

#include "ZorvGLPrerequisites.h"

#include "ZorvGLFrameBufferTarget.h"
#include "ZorvRenderWindow.h"

namespace Zorv {

class GLRenderWindow : public RenderWindow, public GLFrameBufferTarget {
public:
    explicit GLRenderWindow(GLContext& context);

    /// Makes the window's surface current and binds the framebuffer it draws into.
    void bindForRendering() override;
    /// The framebuffer object a draw goes to (0 for the window system's own).
    virtual GLuint getDrawFramebuffer() const = 0;

    /**
     * Reads the box's rectangle of the window (top-down coordinates) into the box.
     * FRAME_BUFFER_AUTO reads the front buffer in full screen and the back buffer otherwise.
     * Throws InvalidParametersException when the box does not lie within the window or is
     * not two-dimensional. The target being drawn into stays what it was: the surface and
     * the read framebuffer are put back.
     */
    void copyContentsToMemory(const PixelBox& dst, FrameBuffer buffer = FRAME_BUFFER_AUTO) override;
    bool requiresTextureFlipping() const override { return false; }
    PixelFormat suggestPixelFormat() const override;

    /// "GLCONTEXT" gives the GLContext*; "FBO" the framebuffer object drawn into (GLuint).
    void getCustomAttribute(const String& name, void* pData) override;

    bool isClosed() const override { return mClosed; }
    bool isVisible() const override { return mVisible; }
    void setVisible(bool visible) override { mVisible = visible; }
    void setVSyncEnabled(bool vsync) { mVSync = vsync; }
    bool isVSyncEnabled() const { return mVSync; }

protected:
    /// Makes the window's surface current (its default framebuffer is then framebuffer 0).
    virtual void makeSurfaceCurrent() = 0;
    /// Binds the framebuffer to read `buffer` from (resolving anti-aliasing first if needed).
    virtual void bindForReading(FrameBuffer buffer) = 0;
    /// Puts back what `bindForReading` changed beyond the read binding (the read buffer).
    virtual void endReading() {}
    /// Every viewport takes the new size of the window.
    void updateViewportDimensions();

    GLContext& mContext;
    bool mClosed = false;
    bool mVisible = true;
    bool mVSync = true;
};

} // namespace Zorv

#endif
