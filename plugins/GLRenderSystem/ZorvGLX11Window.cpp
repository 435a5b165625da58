/*
 * Puts an EGL window surface on an X11 window made for the visual of the context's configuration,
 * and keeps the two in step until the window closes. Size and position changes go out as requests
 * to the X server; the resulting geometry is read back when a resize is asked for or a
 * ConfigureNotify arrives. Events are handled only when a swap, a closed query or the application
 * calls for it, and a close request found there frees everything at once. After that the null
 * window and surface handles turn most calls into no-ops.
 */
#include "ZorvGLX11Window.h"

#include <algorithm>

#include "ZorvException.h"
#include "ZorvGLContext.h"
#include "ZorvGLStateTracker.h"
#include "ZorvStringConverter.h"

// Xlib last: its macros (None, Bool, Status, ...) must not reach the engine's headers.
#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>

namespace Zorv {

GLX11Window::GLX11Window(GLContext& context) : GLRenderWindow(context) {}

// Harmless after an earlier close: destroy() clears each handle it frees, so a second run finds
// nothing to do.
GLX11Window::~GLX11Window() { destroy(); }

// Needs a context with an X display. Either the window, colormap and surface all exist on return,
// or an exception leaves none of them behind.
void GLX11Window::create(const String& name, unsigned int width, unsigned int height, bool fullScreen,
                         const NameValuePairList* miscParams) {
    const char* source = "GLX11Window::create";
    Display* dpy = mContext.getXDisplay();
    if (!dpy) ZORV_EXCEPT(Exception::ERR_INVALID_STATE, String(source) + ": the context has no X display", source);
    mName = name;
    mWidth = width;
    mHeight = height;
    mIsFullScreen = fullScreen;
    String title = name;
    bool hidden = false;
    if (miscParams) {
        // Absent keys leave the position and vsync members as they were, the title equal to the
        // name, and the window shown.
        auto it = miscParams->find("title");
        if (it != miscParams->end()) title = it->second;
        if ((it = miscParams->find("left")) != miscParams->end()) mLeft = StringConverter::parseInt(it->second);
        if ((it = miscParams->find("top")) != miscParams->end()) mTop = StringConverter::parseInt(it->second);
        if ((it = miscParams->find("vsync")) != miscParams->end()) mVSync = StringConverter::parseBool(it->second);
        if ((it = miscParams->find("hidden")) != miscParams->end()) hidden = StringConverter::parseBool(it->second);
    }

    // The window's visual must be the one of the context's configuration.
    EGLint visualId = 0;
    eglGetConfigAttrib(mContext.getEGLDisplay(), mContext.getEGLConfig(), EGL_NATIVE_VISUAL_ID, &visualId);
    XVisualInfo templ{};
    templ.visualid = static_cast<VisualID>(visualId);
    int count = 0;
    XVisualInfo* vi = XGetVisualInfo(dpy, VisualIDMask, &templ, &count);
    const int screen = DefaultScreen(dpy);
    Window root = RootWindow(dpy, screen);
    Visual* visual = vi ? vi->visual : DefaultVisual(dpy, screen);
    const int depth = vi ? vi->depth : DefaultDepth(dpy, screen);
    // Only the info array is freed; the Visual it pointed to belongs to the display connection and
    // stays valid.
    if (vi) XFree(vi);

    XSetWindowAttributes attrs{};
    // A window whose visual differs from the root's needs its own colormap and an explicit border
    // pixel; the values inherited from the parent would make XCreateWindow fail with BadMatch.
    attrs.colormap = XCreateColormap(dpy, root, visual, AllocNone);
    mColormap = attrs.colormap;
    attrs.event_mask = StructureNotifyMask | ExposureMask;
    attrs.border_pixel = 0;
    // X rejects a zero width or height with BadValue, so a 0 x 0 request makes a 1 x 1 window.
    mWindow = XCreateWindow(dpy, root, mLeft, mTop, std::max(1u, width), std::max(1u, height), 0, depth, InputOutput,
                            visual, CWColormap | CWEventMask | CWBorderPixel, &attrs);
    if (!mWindow) {
        XFreeColormap(dpy, mColormap);
        mColormap = 0;
        ZORV_EXCEPT(Exception::ERR_RENDERING_API, String(source) + ": XCreateWindow failed", source);
    }
    XStoreName(dpy, mWindow, title.c_str());
    Atom deleteAtom = XInternAtom(dpy, "WM_DELETE_WINDOW", False);
    mDeleteAtom = deleteAtom;
    // With this protocol the window manager sends a ClientMessage when the user closes the window,
    // instead of cutting the client's connection. processEvents() compares against the atom kept
    // here.
    XSetWMProtocols(dpy, mWindow, &deleteAtom, 1);
    if (!hidden) XMapWindow(dpy, mWindow);
    mVisible = !hidden;
    if (fullScreen) sendFullscreenState(true);
    XFlush(dpy);

    mSurface = eglCreateWindowSurface(mContext.getEGLDisplay(), mContext.getEGLConfig(),
                                      static_cast<EGLNativeWindowType>(mWindow), nullptr);
    if (mSurface == EGL_NO_SURFACE) {
        const String err = eglErrorName(eglGetError());
        // Clearing the handles after freeing them keeps the later destroy() from freeing them
        // again.
        XDestroyWindow(dpy, mWindow);
        XFreeColormap(dpy, mColormap);
        mWindow = 0;
        mColormap = 0;
        ZORV_EXCEPT(Exception::ERR_RENDERING_API, String(source) + ": eglCreateWindowSurface failed (" + err + ")",
                    source);
    }
    mFSAA = static_cast<uint>(mContext.getConfigSamples());
    mActive = true;
    mClosed = false;
}

void GLX11Window::destroy() {
    Display* dpy = mContext.getXDisplay();
    // The surface goes before the window it draws to. EGL puts off destroying a surface that is
    // current, so it is released from the context first.
    if (mSurface != EGL_NO_SURFACE) {
        if (mContext.getCurrentSurface() == mSurface) mContext.makeCurrent(EGL_NO_SURFACE);
        eglDestroySurface(mContext.getEGLDisplay(), mSurface);
        mSurface = EGL_NO_SURFACE;
    }
    if (mWindow && dpy) {
        XDestroyWindow(dpy, mWindow);
        XFlush(dpy);
    }
    if (mColormap && dpy) XFreeColormap(dpy, mColormap);
    mColormap = 0;
    mWindow = 0;
    mClosed = true;
    mActive = false;
}

// Changes nothing locally: it asks the window manager, which listens on the root window for
// messages sent with these substructure masks. Any new size comes back later as a ConfigureNotify.
void GLX11Window::sendFullscreenState(bool fullScreen) {
    Display* dpy = mContext.getXDisplay();
    XEvent ev{};
    ev.type = ClientMessage;
    ev.xclient.window = mWindow;
    ev.xclient.message_type = XInternAtom(dpy, "_NET_WM_STATE", False);
    // Xlib takes format 32 data as longs, also where a long has 64 bits.
    ev.xclient.format = 32;
    // 1 adds the state named in the next element, 0 removes it.
    ev.xclient.data.l[0] = fullScreen ? 1 : 0;
    ev.xclient.data.l[1] = static_cast<long>(XInternAtom(dpy, "_NET_WM_STATE_FULLSCREEN", False));
    XSendEvent(dpy, DefaultRootWindow(dpy), False, SubstructureRedirectMask | SubstructureNotifyMask, &ev);
}

void GLX11Window::resize(unsigned int width, unsigned int height) {
    if (!mWindow) return;
    XResizeWindow(mContext.getXDisplay(), mWindow, std::max(1u, width), std::max(1u, height));
    // Waits until the server has processed the request, so that the geometry query below does not
    // run ahead of it.
    XSync(mContext.getXDisplay(), False);
    // The server (or window manager) decides the final size.
    windowMovedOrResized();
}

// Takes the geometry from the server, not from the event that led here. If the query fails the old
// values stay, and the viewports are still updated from them.
void GLX11Window::windowMovedOrResized() {
    if (!mWindow) return;
    Window root = 0;
    int x = 0, y = 0;
    unsigned int w = 0, h = 0, border = 0, depth = 0;
    if (XGetGeometry(mContext.getXDisplay(), mWindow, &root, &x, &y, &w, &h, &border, &depth)) {
        mLeft = x;
        mTop = y;
        mWidth = w;
        mHeight = h;
    }
    updateViewportDimensions();
}

void GLX11Window::reposition(int left, int top) {
    if (!mWindow) return;
    XMoveWindow(mContext.getXDisplay(), mWindow, left, top);
    XFlush(mContext.getXDisplay());
    mLeft = left;
    mTop = top;
}

// The state message goes out only on a change, but the resize is always made, so a call with the
// same mode just changes the size.
void GLX11Window::setFullscreen(bool fullScreen, unsigned int width, unsigned int height) {
    if (!mWindow) return;
    if (fullScreen != mIsFullScreen) sendFullscreenState(fullScreen);
    mIsFullScreen = fullScreen;
    resize(width, height);
}

// Drains the queue without blocking and acts afterwards, so three ConfigureNotify events cost one
// geometry query. Destruction and close requests win over a resize, which would have no window
// left to query.
void GLX11Window::processEvents() {
    Display* dpy = mContext.getXDisplay();
    if (!mWindow || !dpy) return;
    bool resized = false, closeRequested = false, destroyed = false;
    XEvent ev;
    while (XCheckWindowEvent(dpy, mWindow, StructureNotifyMask | ExposureMask, &ev)) {
        if (ev.type == ConfigureNotify) resized = true;
        if (ev.type == DestroyNotify) destroyed = true;
    }
    // Client messages are not selected by mask: look for the window manager's close request.
    while (XCheckTypedWindowEvent(dpy, mWindow, ClientMessage, &ev)) {
        if (static_cast<unsigned long>(ev.xclient.data.l[0]) == mDeleteAtom) closeRequested = true;
    }
    if (destroyed) {
        // Gone on the server already: only our side is left to free.
        mWindow = 0;
        // With the window handle at 0, destroy() skips XDestroyWindow, which would raise BadWindow
        // for an id the server no longer knows.
        destroy();
        return;
    }
    if (closeRequested) {
        destroy();
        return;
    }
    if (resized) windowMovedOrResized();
}

// Despite being const, this may free the window and its surface when a close request is waiting.
bool GLX11Window::isClosed() const {
    // Whoever asks whether the window is still there gets the answer of the pending events.
    const_cast<GLX11Window*>(this)->processEvents();
    return mClosed;
}

void GLX11Window::swapBuffers(bool waitForVSync) {
    if (mSurface == EGL_NO_SURFACE) return;
    // The swap needs the surface current; the one drawn into comes back afterwards.
    const EGLSurface previous = mContext.getCurrentSurface();
    makeSurfaceCurrent();
    // Both the caller and the window's setting must want vsync: true with mVSync false gives 0.
    // The driver is called only when the interval differs from the last one applied.
    const int interval = (waitForVSync && mVSync) ? 1 : 0;
    if (interval != mAppliedSwapInterval) {
        mContext.setSwapInterval(interval);
        mAppliedSwapInterval = interval;
    }
    eglSwapBuffers(mContext.getEGLDisplay(), mSurface);
    if (previous != mSurface) mContext.makeCurrent(previous);
    // Comes last because it may destroy the surface that the swap above still needs.
    processEvents();
}

void GLX11Window::makeSurfaceCurrent() { mContext.makeCurrent(mSurface); }

// Framebuffer 0 is the default framebuffer of whichever surface is current, so this window's
// surface must be current already.
void GLX11Window::bindForReading(FrameBuffer buffer) {
    mContext.getState().bindReadFramebuffer(0);
    glReadBuffer(buffer == FRAME_BUFFER_FRONT ? GL_FRONT : GL_BACK);
}

// glReadBuffer acts on the bound read framebuffer, so call this while the binding from
// bindForReading() still holds.
void GLX11Window::endReading() {
    // The read buffer belongs to the window's default framebuffer: back is what draws expect.
    glReadBuffer(GL_BACK);
}

// pData must point to an unsigned long for WINDOW and to a Display* for DISPLAY. After a close,
// WINDOW yields 0.
void GLX11Window::getCustomAttribute(const String& name, void* pData) {
    if (name == "WINDOW") {
        *static_cast<unsigned long*>(pData) = mWindow;
    } else if (name == "DISPLAY") {
        *static_cast<Display**>(pData) = mContext.getXDisplay();
    } else {
        GLRenderWindow::getCustomAttribute(name, pData);
    }
}

} // namespace Zorv
