/*
 * Brings a GL device up from its configuration options, makes its windows, render targets and
 * queries, and takes it down again. _initialise validates the options, then builds the context,
 * the capabilities, the buffer and texture managers and the programs in that order, and may end by
 * creating a window. New targets are handed to attachRenderTarget, and shutdown deletes what owns
 * GL objects before it releases the context. mState is a bare pointer into mContext, so the two
 * are set and cleared together, and a null mContext is what marks the system as not initialised.
 */
#include "ZorvGLRenderSystem.h"

#include <cstdio>
#include <cstdlib>

#include "ZorvException.h"
#include "ZorvGLCapabilities.h"
#include "ZorvGLContext.h"
#include "ZorvGLHardwareBufferManager.h"
#include "ZorvGLHardwareOcclusionQuery.h"
#include "ZorvGLHeadlessWindow.h"
#include "ZorvGLRenderTexture.h"
#include "ZorvGLTextureManager.h"
#include "ZorvGLX11Window.h"
#include "ZorvLogManager.h"
#include "ZorvStringConverter.h"

// Xlib last: its macros must not reach the engine headers.
#include <X11/Xlib.h>

namespace Zorv {

namespace {

const char* const kVideoMode = "Video Mode";
const char* const kFullScreen = "Full Screen";
const char* const kVSync = "VSync";
const char* const kFSAA = "FSAA";
const char* const kHeadless = "Headless";

void logLine(const String& msg) {
    // Without a log manager the message is dropped, so start-up and destruction do not depend on
    // one.
    if (LogManager* lm = LogManager::getSingletonPtr()) lm->logMessage(msg);
}

bool yes(const ConfigOptionMap& options, const char* name) {
    auto it = options.find(name);
    // A missing option counts as No, and the match is exact: "yes" or "true" would also be No.
    return it != options.end() && it->second.currentValue == "Yes";
}

} // namespace

const String& GLRenderSystem::renderSystemName() {
    static const String name = "GL Render System";
    return name;
}

GLRenderSystem::GLRenderSystem() {
    mEventNames = {"DeviceLost", "DeviceRestored"};
    initConfigOptions();
}

// shutdown may have run already; the pointers it sets to null make the second pass skip this
// class's own deletes.
GLRenderSystem::~GLRenderSystem() { shutdown(); }

const String& GLRenderSystem::getName() const { return renderSystemName(); }

void GLRenderSystem::initConfigOptions() {
    auto add = [this](const char* name, const String& value, StringVector values) {
        ConfigOption opt;
        opt.name = name;
        opt.currentValue = value;
        opt.possibleValues = std::move(values);
        mOptions[name] = opt;
    };
    add(kVideoMode, "800 x 600", {"640 x 480", "800 x 600", "1024 x 768", "1280 x 720", "1280 x 1024", "1600 x 900",
                                  "1920 x 1080"});
    add(kFullScreen, "No", {"Yes", "No"});
    add(kVSync, "Yes", {"Yes", "No"});
    add(kFSAA, "0", {"0", "2", "4", "8", "16"});
    // Without an X display there is nothing else to draw into.
    const char* display = std::getenv("DISPLAY");
    // An empty DISPLAY counts as unset. This default is fixed at construction, while
    // validateConfigOptions reads the environment again.
    add(kHeadless, (display && *display) ? "No" : "Yes", {"Yes", "No"});
}

void GLRenderSystem::setConfigOption(const String& name, const String& value) {
    const char* source = "GLRenderSystem::setConfigOption";
    ConfigOption& opt = checkConfigOption(mOptions, name, value, source);
    if (name == kVideoMode) {
        // Any size may be asked for, not just the listed ones.
        unsigned int w = 0, h = 0;
        if (!parseVideoMode(value, w, h))
            ZORV_EXCEPT(Exception::ERR_INVALID_PARAMETERS,
                        String(source) + ": video mode '" + value + "' is not of the form \"W x H\" with sizes 1 to 16384",
                        source);
        // The value is rebuilt from the parsed numbers instead of being kept as typed, so a width
        // of 1024 and a height of 768 are stored as "1024 x 768", the spelling of the listed
        // modes.
        opt.currentValue = StringConverter::toString(w) + " x " + StringConverter::toString(h);
        return;
    }
    opt.currentValue = value;
}

String GLRenderSystem::validateConfigOptions() {
    // Only the first problem is reported. An empty result means there is none; _initialise turns
    // anything else into an exception.
    const String modeProblem = videoModeProblem(mOptions);
    if (!modeProblem.empty()) return modeProblem;
    if (!yes(mOptions, kHeadless)) {
        const char* display = std::getenv("DISPLAY");
        if (!display || !*display) return "A window was asked for (Headless = No) but DISPLAY is not set";
    }
    return "";
}

void GLRenderSystem::createContext() {
    GLContext::Options options;
    options.headless = yes(mOptions, kHeadless);
    options.fsaa = StringConverter::parseUnsignedInt(mOptions[kFSAA].currentValue);
    // A new context starts in GL's initial state, with a tracker that knows nothing yet.
    mContext.reset(new GLContext(options));
    mState = &mContext->getState();

    // The version is ten times the major number plus the minor, so 3.1 is 31. An older context
    // still passes if it has all three extensions; a 2.1 context lacking one is refused, and the
    // message prints 21 / 10 and 21 % 10 as "2.1".
    const int version = mContext->getGLVersion();
    // Buffer mapping by range and the copy targets are what the buffer code stands on.
    if (version < 31 && !(epoxy_has_gl_extension("GL_ARB_map_buffer_range") &&
                          epoxy_has_gl_extension("GL_ARB_copy_buffer") &&
                          epoxy_has_gl_extension("GL_ARB_framebuffer_object"))) {
        // The context is dropped before throwing, so that the `!mContext` tests elsewhere see a
        // system that never started. The message below uses the local copy of the version, which
        // outlives it.
        mContext.reset();
        mState = nullptr;
        ZORV_EXCEPT(Exception::ERR_RENDERING_API,
                    "GLRenderSystem::_initialise: OpenGL " + StringConverter::toString(version / 10) + "." +
                        StringConverter::toString(version % 10) +
                        " lacks buffer range mapping, buffer copies or framebuffer objects (3.1 needed)",
                    "GLRenderSystem::_initialise");
    }
    logLine("GL Render System: " + mContext->describe());
    logLine("GL_VERSION = " + String(reinterpret_cast<const char*>(glGetString(GL_VERSION))));
    logLine("GL_VENDOR = " + String(reinterpret_cast<const char*>(glGetString(GL_VENDOR))));
    logLine("GL_RENDERER = " + String(reinterpret_cast<const char*>(glGetString(GL_RENDERER))));
}

RenderWindow* GLRenderSystem::_initialise(bool autoCreateWindow, const String& windowTitle) {
    RenderSystem::_initialise(autoCreateWindow, windowTitle);
    const String problem = validateConfigOptions();
    if (!problem.empty())
        ZORV_EXCEPT(Exception::ERR_INVALID_PARAMETERS, "GLRenderSystem::_initialise: " + problem,
                    "GLRenderSystem::_initialise");
    // The device is set up once per context. A further call while the context lives only validates
    // the options and, if asked, creates another window; changed FSAA or headless options do not
    // rebuild the context.
    if (!mContext) {
        createContext();
        delete mRealCapabilities;
        mRealCapabilities = detectGLCapabilities(getName());
        mDriverVersion = mRealCapabilities->getDriverVersion();
        // A custom set from the capabilities database stays in force.
        if (!mUseCustomCapabilities) mCurrentCapabilities = mRealCapabilities;
        // This logs the set in force, which may be the custom one and not what was detected.
        if (LogManager* lm = LogManager::getSingletonPtr()) mCurrentCapabilities->log(lm->getDefaultLog());
        mHardwareBufferManager = new GLHardwareBufferManager();
        // A borrowed pointer: shutdown deletes only the manager and clears this along with it.
        mGLBufferManagerBase = mHardwareBufferManager->_getImpl();
        initialiseState();
        // Another render system's manager may still be there (it is made by whoever starts first).
        if (!TextureManager::getSingletonPtr()) mTextureManager = new GLTextureManager(*this);
        initialisePrograms();
    }

    if (!autoCreateWindow) return nullptr;
    unsigned int w = 800, h = 600;
    parseVideoMode(mOptions[kVideoMode].currentValue, w, h);
    NameValuePairList misc;
    misc["title"] = windowTitle;
    misc["FSAA"] = mOptions[kFSAA].currentValue;
    misc["vsync"] = yes(mOptions, kVSync) ? "true" : "false";
    misc["headless"] = yes(mOptions, kHeadless) ? "true" : "false";
    return _createRenderWindow(windowTitle, w, h, yes(mOptions, kFullScreen), &misc);
}

RenderWindow* GLRenderSystem::_createRenderWindow(const String& name, unsigned int width, unsigned int height,
                                                  bool fullScreen, const NameValuePairList* miscParams) {
    if (!mContext)
        ZORV_EXCEPT(Exception::ERR_INVALID_STATE,
                    "GLRenderSystem::_createRenderWindow: the render system is not initialised",
                    "GLRenderSystem::_createRenderWindow");
    // The window is wrapped in a one-entry list to reuse the base class's checks, and `none` is a
    // throwaway output. This has to come before anything is created, so that a refused name leaves
    // nothing to undo.
    RenderWindowDescriptionList descs(1);
    descs[0].name = name;
    descs[0].width = width;
    descs[0].height = height;
    descs[0].useFullScreen = fullScreen;
    RenderWindowList none;
    RenderSystem::_createRenderWindows(descs, none); // throws for a name already in use

    bool headless = mContext->isHeadless();
    if (miscParams) {
        auto it = miscParams->find("headless");
        // The parameter can add headlessness but not remove it: under a headless context "false"
        // still gives a headless window, while under an X11 context "true" gives a headless one.
        if (it != miscParams->end()) headless = headless || StringConverter::parseBool(it->second);
    }
    std::unique_ptr<GLRenderWindow> win;
    if (headless)
        win.reset(new GLHeadlessWindow(*mContext));
    else
        win.reset(new GLX11Window(*mContext));
    // create may throw, in which case the unique_ptr still owns the window and deletes it.
    win->create(name, width, height, fullScreen, miscParams);
    logLine("GL Render System: created " + String(headless ? "headless" : "X11") + " window '" + name + "' " +
            StringConverter::toString(width) + "x" + StringConverter::toString(height) +
            (win->getFSAA() ? ", " + StringConverter::toString(win->getFSAA()) + " samples requested" : String()));
    // Ownership passes to the render system's target list here, so the caller must not delete the
    // returned window.
    GLRenderWindow* ret = win.release();
    attachRenderTarget(*ret);
    bindTarget(ret);
    return ret;
}

bool GLRenderSystem::_createRenderWindows(const RenderWindowDescriptionList& descs, RenderWindowList& created) {
    // The base class sees the whole list before the first window is made. Each name is then
    // checked again in _createRenderWindow, and if a later window throws, the earlier ones remain
    // attached and listed in `created`.
    RenderSystem::_createRenderWindows(descs, created);
    for (const RenderWindowDescription& d : descs)
        created.push_back(_createRenderWindow(d.name, d.width, d.height, d.useFullScreen, &d.miscParams));
    return true;
}

MultiRenderTarget* GLRenderSystem::createMultiRenderTarget(const String& name) {
    const char* source = "GLRenderSystem::createMultiRenderTarget";
    if (!mContext)
        ZORV_EXCEPT(Exception::ERR_INVALID_STATE, String(source) + ": the render system is not initialised", source);
    if (getRenderTarget(name))
        ZORV_EXCEPT(Exception::ERR_DUPLICATE_ITEM,
                    String(source) + ": a render target named '" + name + "' already exists", source);
    GLFBOMultiRenderTarget* mrt = new GLFBOMultiRenderTarget(*this, name);
    attachRenderTarget(*mrt);
    return mrt;
}

GLFBORenderTexture* GLRenderSystem::_createTextureRenderTarget(const String& name, GLTextureBuffer* buffer,
                                                               size_t zoffset, uint fsaa) {
    const char* source = "GLRenderSystem::_createTextureRenderTarget";
    // The name is tested before the object is built, so a duplicate leaves nothing to clean up.
    if (getRenderTarget(name))
        ZORV_EXCEPT(Exception::ERR_DUPLICATE_ITEM,
                    String(source) + ": a render target named '" + name + "' already exists", source);
    GLFBORenderTexture* rtt = new GLFBORenderTexture(*this, name, buffer, zoffset, fsaa);
    attachRenderTarget(*rtt);
    return rtt;
}

HardwareOcclusionQuery* GLRenderSystem::createHardwareOcclusionQuery() {
    if (!mContext)
        ZORV_EXCEPT(Exception::ERR_INVALID_STATE,
                    "GLRenderSystem::createHardwareOcclusionQuery: the render system is not initialised",
                    "GLRenderSystem::createHardwareOcclusionQuery");
    GLHardwareOcclusionQuery* q = new GLHardwareOcclusionQuery();
    // The query is recorded so that one the caller never destroys is still deleted in the base
    // class's shutdown, while the context is alive.
    mHwOcclusionQueries.push_back(q);
    return q;
}

GLStateTracker& GLRenderSystem::_getStateTracker() const {
    if (!mContext)
        ZORV_EXCEPT(Exception::ERR_INVALID_STATE, "GLRenderSystem::_getStateTracker: the render system is not initialised",
                    "GLRenderSystem::_getStateTracker");
    // The reference is valid only until shutdown, because the tracker belongs to the context.
    return mContext->getState();
}

void GLRenderSystem::deleteContextObjects() {
    // Without a context there is nothing to delete in GL, but the bookkeeping below is still
    // reset.
    if (mContext) {
        GLStateTracker& state = mContext->getState();
        for (GLuint& s : mSamplers) {
            if (!s) continue;
            // Deleting a sampler unbinds it in GL, and its name may be handed out again. A tracker
            // that still remembered the old binding could then skip a bind that is needed.
            state.forgetSampler(s);
            glDeleteSamplers(1, &s);
        }
    }
    for (GLuint& s : mSamplers) s = 0;
    // Cached parameters describe the deleted samplers; marking them invalid makes the next
    // samplers receive theirs in full.
    for (GLSamplerValues& v : mAppliedSamplers) v.valid = false;
    mScratchVertexArray.release();
    mFixedVertexArray.release();
    // These values describe the vertex arrays just released. Left as they were, they would claim
    // that arrays are set up in a new context where nothing is.
    mEnabledArrays = 0;
    mFixedArraysDeclaration = mFixedArraysBinding = mFixedArraysTexCoords = 0;
}

void GLRenderSystem::shutdown() {
    // Textures first: their render targets go with them, before the base deletes the rest.
    delete mTextureManager;
    mTextureManager = nullptr;
    shutdownPrograms();
    // Targets and queries own GL objects: they go while the context is still alive.
    RenderSystem::shutdown();
    deleteContextObjects();
    delete mHardwareBufferManager;
    mHardwareBufferManager = nullptr;
    mGLBufferManagerBase = nullptr;
    // A custom capability set is not owned here and stays. The detected one is about to be
    // deleted, so the current pointer must let go of it first.
    if (mCurrentCapabilities == mRealCapabilities) mCurrentCapabilities = nullptr;
    delete mRealCapabilities;
    mRealCapabilities = nullptr;
    // The message appears only if a context existed, so a repeated shutdown from the destructor
    // logs nothing.
    if (mContext) logLine("GL Render System: shut down");
    mContext.reset();
    mState = nullptr;
}

String GLRenderSystem::getErrorDescription(long errorNumber) const {
    // GL error codes are plain numbers, not an engine enumeration.
    switch (errorNumber) {
    case GL_NO_ERROR: return "no error";
    case GL_INVALID_ENUM: return "invalid enumerant";
    case GL_INVALID_VALUE: return "invalid value";
    case GL_INVALID_OPERATION: return "invalid operation";
    case GL_STACK_OVERFLOW: return "stack overflow";
    case GL_STACK_UNDERFLOW: return "stack underflow";
    case GL_OUT_OF_MEMORY: return "out of memory";
    case GL_INVALID_FRAMEBUFFER_OPERATION: return "invalid framebuffer operation";
    case GL_CONTEXT_LOST: return "context lost";
    default: return "unknown GL error " + StringConverter::toString(errorNumber);
    }
}

unsigned int GLRenderSystem::getDisplayMonitorCount() const {
    // Zero is the answer both before initialisation and for a context without an X display.
    if (!mContext || !mContext->getXDisplay()) return 0;
    // This counts X screens, so several monitors joined into one screen count as one.
    return static_cast<unsigned int>(XScreenCount(mContext->getXDisplay()));
}

// The unnamed flag has no effect: the matrix is the same whichever way it is to be used.
void GLRenderSystem::_convertProjectionMatrix(const Matrix4& matrix, Matrix4& dest, bool) {
    // The engine's projections already map depth to -1..1, GL's own clip range.
    dest = matrix;
}

} // namespace Zorv
