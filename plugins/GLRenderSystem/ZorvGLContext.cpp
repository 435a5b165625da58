/*
 * Opens an EGL display, creates one desktop GL context on it and keeps a list of the live
 * contexts. The constructor runs openDisplay, chooseConfig, createContext and makeCurrent in that
 * order, because each step uses handles stored by the one before. Only a context that passes all
 * of them gets a generation number and enters the list. GL objects later reach their context
 * through findLive, which switches to it when another is current. The destructor and a failed
 * construction share release, which copes with partly filled members.
 */
#include "ZorvGLContext.h"

#include <X11/Xlib.h>

#include <cstddef>
#include <cstdio>
#include <cstdlib>
#include <vector>

#include "ZorvException.h"
#include "ZorvLogManager.h"
#include "ZorvStringConverter.h"

namespace Zorv {

GLContext* GLContext::msActive = nullptr;
// Only ever counts up, so a number is not reused after its context is gone.
uint64 GLContext::msLastGeneration = 0;

namespace {
// Contexts alive, for GL objects to find theirs by generation. One thread uses the library.
std::vector<GLContext*>& liveContexts() {
    // Built on first use, so it does not depend on the order in which static objects of other
    // source files are initialised.
    static std::vector<GLContext*> live;
    return live;
}
} // namespace

GLContext* GLContext::findLive(uint64 generation) {
    for (GLContext* c : liveContexts()) {
        if (c->mGeneration != generation) continue;
        // Callers issue GL calls right after the lookup, so the context is made current here, on
        // the surface it last used.
        if (eglGetCurrentContext() != c->mContext) c->makeCurrent(c->mCurrentSurface);
        return c;
    }
    return nullptr;
}

String eglErrorName(EGLint error) {
    switch (error) {
    case EGL_SUCCESS: return "EGL_SUCCESS";
    case EGL_NOT_INITIALIZED: return "EGL_NOT_INITIALIZED";
    case EGL_BAD_ACCESS: return "EGL_BAD_ACCESS";
    case EGL_BAD_ALLOC: return "EGL_BAD_ALLOC";
    case EGL_BAD_ATTRIBUTE: return "EGL_BAD_ATTRIBUTE";
    case EGL_BAD_CONTEXT: return "EGL_BAD_CONTEXT";
    case EGL_BAD_CONFIG: return "EGL_BAD_CONFIG";
    case EGL_BAD_CURRENT_SURFACE: return "EGL_BAD_CURRENT_SURFACE";
    case EGL_BAD_DISPLAY: return "EGL_BAD_DISPLAY";
    case EGL_BAD_SURFACE: return "EGL_BAD_SURFACE";
    case EGL_BAD_MATCH: return "EGL_BAD_MATCH";
    case EGL_BAD_PARAMETER: return "EGL_BAD_PARAMETER";
    case EGL_BAD_NATIVE_PIXMAP: return "EGL_BAD_NATIVE_PIXMAP";
    case EGL_BAD_NATIVE_WINDOW: return "EGL_BAD_NATIVE_WINDOW";
    case EGL_CONTEXT_LOST: return "EGL_CONTEXT_LOST";
    default: {
        char buf[32];
        // An unknown code is shown in hexadecimal, so 0x1234 gives "EGL error 0x1234". The longest
        // text takes 21 bytes with its terminator and fits the buffer.
        std::snprintf(buf, sizeof(buf), "EGL error 0x%x", static_cast<unsigned>(error));
        return buf;
    }
    }
}

namespace {

bool hasClientExtension(const char* name) {
    // Client extensions are queried on no display; drivers older than EGL 1.5 return null.
    const char* exts = eglQueryString(EGL_NO_DISPLAY, EGL_EXTENSIONS);
    return exts && epoxy_extension_in_string(exts, name);
}

} // namespace

// A throwing constructor skips the destructor, so the catch block releases whatever the finished
// steps had opened and then passes the exception on.
GLContext::GLContext(const Options& options) : mHeadless(options.headless) {
    try {
        openDisplay(options);
        chooseConfig(options);
        createContext();
        makeCurrent(EGL_NO_SURFACE);
    } catch (...) {
        release();
        throw;
    }
    // Needs a current context, so it follows makeCurrent. Version 4.6 is reported as 46.
    mGLVersion = epoxy_gl_version();
    // The increment comes first, so the first context gets 1 and a generation of 0 matches no
    // context.
    mGeneration = ++msLastGeneration;
    liveContexts().push_back(this);
    msActive = this;
}

GLContext::~GLContext() { release(); }

// Takes the context off the list before destroying it, so findLive cannot return it half torn
// down. The handles are reset at the end, which makes a second call harmless.
void GLContext::release() {
    if (msActive == this) msActive = nullptr;
    auto& live = liveContexts();
    // A context is listed at most once, so it does not matter that the loop steps over the element
    // moved into the erased slot.
    for (size_t i = 0; i < live.size(); ++i)
        if (live[i] == this) live.erase(live.begin() + static_cast<std::ptrdiff_t>(i));
    if (mDisplay != EGL_NO_DISPLAY) {
        // EGL puts off destroying a context while it is current, so it is unbound first.
        eglMakeCurrent(mDisplay, EGL_NO_SURFACE, EGL_NO_SURFACE, EGL_NO_CONTEXT);
        if (mFallbackPbuffer != EGL_NO_SURFACE) eglDestroySurface(mDisplay, mFallbackPbuffer);
        if (mContext != EGL_NO_CONTEXT) eglDestroyContext(mDisplay, mContext);
        eglTerminate(mDisplay);
        eglReleaseThread();
    }
    mFallbackPbuffer = EGL_NO_SURFACE;
    mContext = EGL_NO_CONTEXT;
    mDisplay = EGL_NO_DISPLAY;
    // Closed after eglTerminate, because the EGL display was opened on this connection.
    if (mXDisplay) XCloseDisplay(mXDisplay);
    mXDisplay = nullptr;
}

// Call it straight after the failing EGL call, since eglGetError reports only the most recent call
// on the thread. A search that succeeds but matches nothing therefore shows EGL_SUCCESS.
void GLContext::fail(const String& what, const char* source) {
    ZORV_EXCEPT(Exception::ERR_RENDERING_API, String(source) + ": " + what + " (" + eglErrorName(eglGetError()) + ")",
                source);
}

void GLContext::openDisplay(const Options& options) {
    const bool platformBase = hasClientExtension("EGL_EXT_platform_base");
    if (options.headless) {
        // Both extensions are needed: the base one provides eglGetPlatformDisplayEXT, the other
        // the platform value passed to it.
        if (platformBase && hasClientExtension("EGL_MESA_platform_surfaceless")) {
            mDisplay = eglGetPlatformDisplayEXT(EGL_PLATFORM_SURFACELESS_MESA, EGL_DEFAULT_DISPLAY, nullptr);
            mPlatformName = "surfaceless";
        }
        // Reached when an extension is missing and also when the surfaceless display was refused.
        if (mDisplay == EGL_NO_DISPLAY) {
            // Not Mesa: the default display, with a pbuffer if surfaceless contexts are refused.
            mDisplay = eglGetDisplay(EGL_DEFAULT_DISPLAY);
            mPlatformName = "default";
        }
    } else {
        // Read only for the error message, as XOpenDisplay(nullptr) looks up DISPLAY itself.
        const char* name = std::getenv("DISPLAY");
        mXDisplay = XOpenDisplay(nullptr);
        if (!mXDisplay)
            ZORV_EXCEPT(Exception::ERR_RENDERING_API,
                        String("GLContext::openDisplay: cannot open the X display '") + (name ? name : "") + "'",
                        "GLContext::openDisplay");
        if (platformBase && hasClientExtension("EGL_EXT_platform_x11"))
            mDisplay = eglGetPlatformDisplayEXT(EGL_PLATFORM_X11_EXT, mXDisplay, nullptr);
        else
            mDisplay = eglGetDisplay(reinterpret_cast<EGLNativeDisplayType>(mXDisplay));
        mPlatformName = "x11";
    }
    if (mDisplay == EGL_NO_DISPLAY) fail("no EGL display for the " + mPlatformName + " platform", "GLContext::openDisplay");
    if (!eglInitialize(mDisplay, &mEGLMajor, &mEGLMinor)) {
        // Without this reset, release would try to tear down a display that was never initialised.
        mDisplay = EGL_NO_DISPLAY;
        fail("eglInitialize failed on the " + mPlatformName + " platform", "GLContext::openDisplay");
    }
    // EGL creates contexts for the API bound to the thread, which is OpenGL ES by default, so this
    // must precede createContext.
    if (!eglBindAPI(EGL_OPENGL_API)) fail("the driver offers no desktop OpenGL", "GLContext::openDisplay");
}

void GLContext::chooseConfig(const Options& options) {
    std::vector<EGLint> attribs = {EGL_RENDERABLE_TYPE, EGL_OPENGL_BIT, EGL_RED_SIZE, 8, EGL_GREEN_SIZE, 8,
                                   EGL_BLUE_SIZE, 8};
    // The 0 has to be written out, because EGL asks for window support when the attribute is left
    // away.
    if (mHeadless) {
        // Headless windows are framebuffer objects; the surface type only matters for the pbuffer fallback.
        attribs.insert(attribs.end(), {EGL_SURFACE_TYPE, 0});
    } else {
        attribs.insert(attribs.end(), {EGL_SURFACE_TYPE, EGL_WINDOW_BIT, EGL_ALPHA_SIZE, 8, EGL_DEPTH_SIZE, 24,
                                       EGL_STENCIL_SIZE, 8});
    }
    // Copied before either list gets its EGL_NONE, which must come last. An fsaa of 4 adds one
    // sample buffer and 4 samples; with 0 or 1 both lists stay equal.
    std::vector<EGLint> withSamples = attribs;
    if (!mHeadless && options.fsaa > 1)
        withSamples.insert(withSamples.end(), {EGL_SAMPLE_BUFFERS, 1, EGL_SAMPLES, static_cast<EGLint>(options.fsaa)});
    withSamples.push_back(EGL_NONE);
    attribs.push_back(EGL_NONE);

    EGLint count = 0;
    if (!eglChooseConfig(mDisplay, withSamples.data(), &mConfig, 1, &count) || count == 0) {
        // Anti-aliasing is a wish: fall back to a configuration without it.
        count = 0;
        if (!eglChooseConfig(mDisplay, attribs.data(), &mConfig, 1, &count) || count == 0)
            fail("no EGL configuration with 8-bit colour channels", "GLContext::chooseConfig");
    }
    // EGL treats the requested count as a minimum and the fallback ignores it, so the real number
    // is read back.
    eglGetConfigAttrib(mDisplay, mConfig, EGL_SAMPLES, &mConfigSamples);
}

void GLContext::createContext() {
    // The newest compatibility context first: the fixed-function pipeline stays available.
    static const int kVersions[][2] = {{4, 6}, {4, 5}, {4, 4}, {4, 3}, {4, 2}, {4, 1}, {4, 0},
                                       {3, 3}, {3, 2}, {3, 1}, {3, 0}};
    // EGL 1.5 accepts version attributes by itself, while 1.4 needs the extension.
    const bool createContextExt = mEGLMajor > 1 || mEGLMinor >= 5 ||
                                  epoxy_has_egl_extension(mDisplay, "EGL_KHR_create_context");
    if (createContextExt) {
        for (const auto& v : kVersions) {
            const EGLint attribs[] = {EGL_CONTEXT_MAJOR_VERSION, v[0], EGL_CONTEXT_MINOR_VERSION, v[1],
                                      EGL_CONTEXT_OPENGL_PROFILE_MASK,
                                      EGL_CONTEXT_OPENGL_COMPATIBILITY_PROFILE_BIT, EGL_NONE};
            mContext = eglCreateContext(mDisplay, mConfig, EGL_NO_CONTEXT, attribs);
            // A refused version is no error; the loop goes on to the next lower one.
            if (mContext != EGL_NO_CONTEXT) return;
        }
    }
    // Whatever the driver gives by default (a legacy context).
    mContext = eglCreateContext(mDisplay, mConfig, EGL_NO_CONTEXT, nullptr);
    if (mContext == EGL_NO_CONTEXT) fail("cannot create an OpenGL context", "GLContext::createContext");
}

void GLContext::makeCurrent(EGLSurface surface) {
    // Once the pbuffer exists, it replaces every request for no surface, so the driver is not
    // asked again for what it refused.
    if (surface == EGL_NO_SURFACE && mFallbackPbuffer != EGL_NO_SURFACE) surface = mFallbackPbuffer;
    // Both must match, since the same context may be current on another window's surface.
    if (eglGetCurrentContext() == mContext && mCurrentSurface == surface) return;
    if (!eglMakeCurrent(mDisplay, surface, surface, mContext)) {
        // Only a refused surfaceless request has a fallback; failing on a real surface is an
        // error.
        if (surface != EGL_NO_SURFACE) fail("eglMakeCurrent failed", "GLContext::makeCurrent");
        // The driver wants a surface: a 1x1 pbuffer stands in.
        const EGLint attribs[] = {EGL_WIDTH, 1, EGL_HEIGHT, 1, EGL_NONE};
        mFallbackPbuffer = eglCreatePbufferSurface(mDisplay, mConfig, attribs);
        if (mFallbackPbuffer == EGL_NO_SURFACE)
            fail("the context needs a surface and no pbuffer can be made", "GLContext::makeCurrent");
        surface = mFallbackPbuffer;
        if (!eglMakeCurrent(mDisplay, surface, surface, mContext)) fail("eglMakeCurrent failed", "GLContext::makeCurrent");
    }
    // Stored only after success, because findLive uses it to restore the context and the check
    // above compares against it.
    mCurrentSurface = surface;
}

// EGL applies the interval to the surface that is current on the calling thread, so make the
// window's surface current first.
bool GLContext::setSwapInterval(int interval) { return eglSwapInterval(mDisplay, interval) == EGL_TRUE; }

String GLContext::describe() const {
    const char* vendor = eglQueryString(mDisplay, EGL_VENDOR);
    return "EGL " + StringConverter::toString(mEGLMajor) + "." + StringConverter::toString(mEGLMinor) + " (" +
           (vendor ? vendor : "unknown vendor") + "), platform " + mPlatformName +
           (mFallbackPbuffer != EGL_NO_SURFACE ? ", pbuffer stand-in" : "");
}

} // namespace Zorv
