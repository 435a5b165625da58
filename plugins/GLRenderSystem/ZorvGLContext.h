// The EGL layer: one display and one GL context per render system. Headless rendering uses
// Mesa's surfaceless platform (the context is made current without a surface and windows
// draw into framebuffer objects); with an X server the display is the X11 one and windows get
// EGL window surfaces. Every window shares the one context.
#ifndef ZORV_GLCONTEXT_H
#define ZORV_GLCONTEXT_H

#include <epoxy/egl.h>

#include "ZorvGLPrerequisites.h"
#include "ZorvGLStateTracker.h"

typedef struct _XDisplay Display;

namespace Zorv {

class GLContext {
public:
    struct Options {
        /// Draw without a window system; otherwise open the X display named by DISPLAY.
        bool headless = true;
        /// Samples per pixel of the window surfaces (X11 only; headless windows choose their own).
        unsigned int fsaa = 0;
    };

    /**
     * Opens the display, picks a configuration and creates the newest compatibility context
     * the driver gives (4.5 first); leaves it current. Throws RenderingAPIException on failure.
     */
    explicit GLContext(const Options& options);
    /// Releases the context, the display and (X11) the X connection.
    ~GLContext();
    GLContext(const GLContext&) = delete;
    GLContext& operator=(const GLContext&) = delete;

    bool isHeadless() const { return mHeadless; }
    EGLDisplay getEGLDisplay() const { return mDisplay; }
    EGLConfig getEGLConfig() const { return mConfig; }
    EGLContext getEGLContext() const { return mContext; }
    /// The X connection, or null when headless.
    Display* getXDisplay() const { return mXDisplay; }
    /// The samples per pixel of the chosen configuration.
    int getConfigSamples() const { return mConfigSamples; }

    /// Makes the context current on `surface` (EGL_NO_SURFACE: surfaceless or the fallback pbuffer).
    void makeCurrent(EGLSurface surface);
    EGLSurface getCurrentSurface() const { return mCurrentSurface; }
    /// Sets the swap interval of the current surface; false when the driver refuses.
    bool setSwapInterval(int interval);

    /// Major and minor GL version of the context.
    int getGLVersion() const { return mGLVersion; }
    /// The EGL version text and the platform in use, for the log.
    String describe() const;

    /// The owner of every binding and switch of this context.
    GLStateTracker& getState() { return mState; }

    /**
     * A number no other context of the process had or will have. GL objects keep the one of
     * the context that made them and delete their names only while `findLive` finds it: a
     * name outliving its context may belong to another object of a newer context.
     */
    uint64 getGeneration() const { return mGeneration; }
    /// The live context of that generation (made current if another one is), or null.
    static GLContext* findLive(uint64 generation);
    /// The context made last that is still alive (the one new GL objects belong to), or null.
    static GLContext* getActive() { return msActive; }

private:
    void openDisplay(const Options& options);
    void chooseConfig(const Options& options);
    void createContext();
    void release();
    [[noreturn]] void fail(const String& what, const char* source);

    bool mHeadless;
    Display* mXDisplay = nullptr;
    EGLDisplay mDisplay = EGL_NO_DISPLAY;
    EGLConfig mConfig = nullptr;
    EGLContext mContext = EGL_NO_CONTEXT;
    /// Only when the driver cannot make a context current without a surface.
    EGLSurface mFallbackPbuffer = EGL_NO_SURFACE;
    EGLSurface mCurrentSurface = EGL_NO_SURFACE;
    int mConfigSamples = 0;
    int mGLVersion = 0;
    int mEGLMajor = 0, mEGLMinor = 0;
    String mPlatformName;
    GLStateTracker mState;
    uint64 mGeneration = 0;

    static GLContext* msActive;
    static uint64 msLastGeneration;
};

/// The name of an EGL error code, for messages.
String eglErrorName(EGLint error);

} // namespace Zorv

#endif
