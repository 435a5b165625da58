// A real X11 window drawn through an EGL window surface of the shared context.
#ifndef ZORV_GLX11WINDOW_H
#define ZORV_GLX11WINDOW_H

#include <epoxy/egl.h>

#include "ZorvGLRenderWindow.h"

namespace Zorv {

class GLX11Window : public GLRenderWindow {
public:
    explicit GLX11Window(GLContext& context);
    ~GLX11Window() override;

    /// Misc parameters: "title", "left", "top", "vsync", "hidden" ("true" leaves it unmapped).
    void create(const String& name, unsigned int width, unsigned int height, bool fullScreen,
                const NameValuePairList* miscParams) override;
    void destroy() override;
    void resize(unsigned int width, unsigned int height) override;
    /// Reads the window's geometry from the server and updates the viewports.
    void windowMovedOrResized() override;
    void reposition(int left, int top) override;
    void setFullscreen(bool fullScreen, unsigned int width, unsigned int height) override;
    /// Presents the back buffer, then handles the window's pending events (close, resize).
    void swapBuffers(bool waitForVSync = true) override;
    /**
     * Handles the window's pending events first: a close request from the window manager (or
     * the window destroyed by someone else) destroys the window, which is then closed and
     * inactive.
     */
    bool isClosed() const override;
    /// Handles the window's pending events: close requests, destruction, size changes.
    void processEvents();

    GLuint getDrawFramebuffer() const override { return 0; }
    /// "WINDOW" (the X window id, unsigned long) and "DISPLAY" (Display*) beside the common ones.
    void getCustomAttribute(const String& name, void* pData) override;

protected:
    void makeSurfaceCurrent() override;
    void bindForReading(FrameBuffer buffer) override;
    void endReading() override;

private:
    void sendFullscreenState(bool fullScreen);

    unsigned long mWindow = 0;
    unsigned long mColormap = 0;
    unsigned long mDeleteAtom = 0;
    EGLSurface mSurface = EGL_NO_SURFACE;
    int mAppliedSwapInterval = -1;
};

} // namespace Zorv

#endif
