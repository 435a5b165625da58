/*
 * Keeps a window's pixels in framebuffer objects. Drawing goes to mBack, swapBuffers copies it to
 * the single-sampled mFront, and reads take either of them, going through mResolve when the back
 * buffer is multisampled. create records the size and options before createStorage allocates the
 * surfaces, and resize frees and allocates them again. A zero mBack.fbo marks a window without
 * storage, for which resize and swapBuffers issue no GL commands.
 */
#include "ZorvGLHeadlessWindow.h"

#include <algorithm>

#include "ZorvException.h"
#include "ZorvGLContext.h"
#include "ZorvLogManager.h"
#include "ZorvStringConverter.h"

namespace Zorv {

GLHeadlessWindow::GLHeadlessWindow(GLContext& context) : GLRenderWindow(context) {}

// destroy may already have run; a second run finds the GL names at zero and deletes nothing.
GLHeadlessWindow::~GLHeadlessWindow() { destroy(); }

void GLHeadlessWindow::create(const String& name, unsigned int width, unsigned int height, bool fullScreen,
                              const NameValuePairList* miscParams) {
    mName = name;
    mWidth = width;
    mHeight = height;
    mIsFullScreen = fullScreen;
    if (miscParams) {
        auto it = miscParams->find("FSAA");
        // A negative request becomes 0. createStorage treats 0 and 1 alike, as no anti-aliasing.
        if (it != miscParams->end()) mRequestedSamples = std::max(0, StringConverter::parseInt(it->second));
        if ((it = miscParams->find("vsync")) != miscParams->end()) mVSync = StringConverter::parseBool(it->second);
        if ((it = miscParams->find("left")) != miscParams->end()) mLeft = StringConverter::parseInt(it->second);
        if ((it = miscParams->find("top")) != miscParams->end()) mTop = StringConverter::parseInt(it->second);
    }
    mFSAA = static_cast<uint>(mRequestedSamples);
    // The context must be current before createStorage issues its first GL call.
    mContext.makeCurrent(EGL_NO_SURFACE);
    createStorage();
    mActive = true;
    mClosed = false;
}

void GLHeadlessWindow::createSurface(Surface& s, int samples, bool withDepth) {
    glGenFramebuffers(1, &s.fbo);
    glBindFramebuffer(GL_FRAMEBUFFER, s.fbo);
    glGenRenderbuffers(1, &s.colour);
    glBindRenderbuffer(GL_RENDERBUFFER, s.colour);
    // An attachment of zero width or height makes a framebuffer incomplete, so each side is at
    // least 1: a 0x600 window gets 1x600 storage.
    const GLsizei w = static_cast<GLsizei>(std::max(1u, mWidth)), h = static_cast<GLsizei>(std::max(1u, mHeight));
    if (samples > 0)
        glRenderbufferStorageMultisample(GL_RENDERBUFFER, samples, GL_RGBA8, w, h);
    else
        glRenderbufferStorage(GL_RENDERBUFFER, GL_RGBA8, w, h);
    glFramebufferRenderbuffer(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_RENDERBUFFER, s.colour);
    if (withDepth) {
        glGenRenderbuffers(1, &s.depthStencil);
        glBindRenderbuffer(GL_RENDERBUFFER, s.depthStencil);
        // Depth and colour must have the same sample count, or the framebuffer is incomplete.
        if (samples > 0)
            glRenderbufferStorageMultisample(GL_RENDERBUFFER, samples, GL_DEPTH24_STENCIL8, w, h);
        else
            glRenderbufferStorage(GL_RENDERBUFFER, GL_DEPTH24_STENCIL8, w, h);
        glFramebufferRenderbuffer(GL_FRAMEBUFFER, GL_DEPTH_STENCIL_ATTACHMENT, GL_RENDERBUFFER, s.depthStencil);
    }
    const GLenum status = glCheckFramebufferStatus(GL_FRAMEBUFFER);
    if (status != GL_FRAMEBUFFER_COMPLETE) {
        // Frees the half-built surface before throwing and leaves its names at zero.
        destroySurface(s);
        ZORV_EXCEPT(Exception::ERR_RENDERING_API,
                    "GLHeadlessWindow::create: the framebuffer of window '" + mName + "' (" +
                        StringConverter::toString(mWidth) + "x" + StringConverter::toString(mHeight) + ", " +
                        StringConverter::toString(samples) + " samples) is incomplete, status 0x" +
                        StringConverter::toString(static_cast<unsigned int>(status)),
                    "GLHeadlessWindow::create");
    }
    // Defined contents from the start, like a freshly mapped window.
    glDisable(GL_SCISSOR_TEST);
    glClearColor(0, 0, 0, 1);
    glClear(GL_COLOR_BUFFER_BIT | (withDepth ? GL_DEPTH_BUFFER_BIT | GL_STENCIL_BUFFER_BIT : 0));
    glEnable(GL_SCISSOR_TEST);
}

// The names are zeroed even without a live context, since the objects went with it. That makes a
// repeated call harmless.
void GLHeadlessWindow::destroySurface(Surface& s) {
    if (GLContext::getActive()) {
        if (s.fbo) glDeleteFramebuffers(1, &s.fbo);
        if (s.colour) glDeleteRenderbuffers(1, &s.colour);
        if (s.depthStencil) glDeleteRenderbuffers(1, &s.depthStencil);
    }
    s = Surface();
}

void GLHeadlessWindow::createStorage() {
    GLint maxSamples = 0;
    glGetIntegerv(GL_MAX_SAMPLES, &maxSamples);
    // With a driver limit of 8, a request of 4 stays 4, while 16 becomes 8 and is logged.
    mSamples = mRequestedSamples > 1 ? std::min(mRequestedSamples, static_cast<int>(maxSamples)) : 0;
    if (mRequestedSamples > 1 && mSamples != mRequestedSamples)
        LogManager::getSingleton().logMessage("GLHeadlessWindow: window '" + mName + "' asked for " +
                                              StringConverter::toString(mRequestedSamples) + " samples, the driver gives " +
                                              StringConverter::toString(mSamples));
    // createSurface leaves its own framebuffer bound, so the caller's two bindings are saved here
    // and put back at the end. If resize has just deleted the bound framebuffer, GL has already
    // reset that binding to 0, and bindForRendering is needed before drawing into the window
    // again.
    GLint drawFbo = 0, readFbo = 0;
    glGetIntegerv(GL_DRAW_FRAMEBUFFER_BINDING, &drawFbo);
    glGetIntegerv(GL_READ_FRAMEBUFFER_BINDING, &readFbo);
    createSurface(mBack, mSamples, true);
    createSurface(mFront, 0, false);
    // A single-sampled back buffer can be read directly, so it needs no resolve surface.
    if (mSamples > 0) createSurface(mResolve, 0, false);
    mBackFbo = mBack.fbo;
    glBindFramebuffer(GL_DRAW_FRAMEBUFFER, static_cast<GLuint>(drawFbo));
    glBindFramebuffer(GL_READ_FRAMEBUFFER, static_cast<GLuint>(readFbo));
}

void GLHeadlessWindow::destroyStorage() {
    destroySurface(mBack);
    destroySurface(mFront);
    destroySurface(mResolve);
    mBackFbo = 0;
}

void GLHeadlessWindow::destroy() {
    destroyStorage();
    mClosed = true;
    mActive = false;
}

void GLHeadlessWindow::resize(unsigned int width, unsigned int height) {
    // An unchanged size returns early and so keeps the buffer contents.
    if (width == mWidth && height == mHeight) return;
    mWidth = width;
    mHeight = height;
    // Before create or after destroy only the size is recorded.
    if (mBack.fbo) {
        mContext.makeCurrent(EGL_NO_SURFACE);
        destroyStorage();
        createStorage();
    }
    updateViewportDimensions();
}

void GLHeadlessWindow::windowMovedOrResized() { updateViewportDimensions(); }

void GLHeadlessWindow::reposition(int left, int top) {
    mLeft = left;
    mTop = top;
}

void GLHeadlessWindow::setFullscreen(bool fullScreen, unsigned int width, unsigned int height) {
    mIsFullScreen = fullScreen;
    resize(width, height);
}

// Copies the whole colour buffer from one framebuffer to another of the same size. If the source
// is multisampled and the target is not, the copy also resolves the samples, for which GL requires
// rectangles of equal size. The scissor test would clip the copy, so it is switched off meanwhile;
// it and both bindings are restored afterwards.
void GLHeadlessWindow::blit(GLuint from, GLuint to) {
    GLint drawFbo = 0, readFbo = 0;
    glGetIntegerv(GL_DRAW_FRAMEBUFFER_BINDING, &drawFbo);
    glGetIntegerv(GL_READ_FRAMEBUFFER_BINDING, &readFbo);
    GLboolean scissor = glIsEnabled(GL_SCISSOR_TEST);
    glDisable(GL_SCISSOR_TEST);
    glBindFramebuffer(GL_READ_FRAMEBUFFER, from);
    glBindFramebuffer(GL_DRAW_FRAMEBUFFER, to);
    const GLint w = static_cast<GLint>(mWidth), h = static_cast<GLint>(mHeight);
    glBlitFramebuffer(0, 0, w, h, 0, 0, w, h, GL_COLOR_BUFFER_BIT, GL_NEAREST);
    if (scissor) glEnable(GL_SCISSOR_TEST);
    glBindFramebuffer(GL_DRAW_FRAMEBUFFER, static_cast<GLuint>(drawFbo));
    glBindFramebuffer(GL_READ_FRAMEBUFFER, static_cast<GLuint>(readFbo));
}

// The argument is ignored because there is no display refresh to wait for. The back buffer keeps
// its contents, as this is a copy and not an exchange.
void GLHeadlessWindow::swapBuffers(bool) {
    if (!mBack.fbo) return;
    mContext.makeCurrent(EGL_NO_SURFACE);
    blit(mBack.fbo, mFront.fbo);
}

void GLHeadlessWindow::bindForRendering() {
    mContext.makeCurrent(EGL_NO_SURFACE);
    glBindFramebuffer(GL_FRAMEBUFFER, mBack.fbo);
}

void GLHeadlessWindow::bindForReading(FrameBuffer buffer) {
    GLuint fbo = mFront.fbo;
    // Any value other than the front buffer reads the back buffer.
    if (buffer != FRAME_BUFFER_FRONT) {
        fbo = mBack.fbo;
        if (mSamples > 0) {
            // Multisampled pixels cannot be read directly.
            blit(mBack.fbo, mResolve.fbo);
            fbo = mResolve.fbo;
        }
    }
    // This has to follow the blit, which restores the earlier read binding when it ends.
    glBindFramebuffer(GL_READ_FRAMEBUFFER, fbo);
    glReadBuffer(GL_COLOR_ATTACHMENT0);
}

} // namespace Zorv
