/*
 * Stands in for a window by drawing into framebuffer objects, with a back buffer that takes the
 * rendering and a front buffer that holds the last swapped picture. A swap copies back to front,
 * which also resolves anti-aliased samples; with anti-aliasing a third surface serves for reading
 * the back buffer. The storage is made in create and made anew on a resize, and mGeneration ties
 * it to its context. Creating and copying change tracked GL state and put framebuffers, masks and
 * scissor back afterwards.
 */
#include "ZorvGLHeadlessWindow.h"

#include <algorithm>

#include "ZorvException.h"
#include "ZorvGLContext.h"
#include "ZorvGLStateTracker.h"
#include "ZorvLogManager.h"
#include "ZorvStringConverter.h"

namespace Zorv {

GLHeadlessWindow::GLHeadlessWindow(GLContext& context) : GLRenderWindow(context) {}

// Harmless after an explicit destroy, since the surfaces are reset to empty and hold no ids to
// delete a second time.
GLHeadlessWindow::~GLHeadlessWindow() { destroy(); }

void GLHeadlessWindow::create(const String& name, unsigned int width, unsigned int height, bool fullScreen,
                              const NameValuePairList* miscParams) {
    mName = name;
    mWidth = width;
    mHeight = height;
    mIsFullScreen = fullScreen;
    if (miscParams) {
        auto it = miscParams->find("FSAA");
        // A negative number counts as 0, meaning no anti-aliasing.
        if (it != miscParams->end()) mRequestedSamples = std::max(0, StringConverter::parseInt(it->second));
        if ((it = miscParams->find("vsync")) != miscParams->end()) mVSync = StringConverter::parseBool(it->second);
        if ((it = miscParams->find("left")) != miscParams->end()) mLeft = StringConverter::parseInt(it->second);
        if ((it = miscParams->find("top")) != miscParams->end()) mTop = StringConverter::parseInt(it->second);
    }
    mFSAA = static_cast<uint>(mRequestedSamples);
    // The context has to be current before createStorage makes GL objects in it.
    makeSurfaceCurrent();
    createStorage();
    mActive = true;
    mClosed = false;
}

// Leaves its framebuffer and renderbuffer bound; createStorage restores the framebuffers once all
// surfaces exist.
void GLHeadlessWindow::createSurface(Surface& s, int samples, bool withDepth) {
    GLStateTracker& state = mContext.getState();
    glGenFramebuffers(1, &s.fbo);
    state.bindFramebuffer(s.fbo);
    glGenRenderbuffers(1, &s.colour);
    state.bindRenderbuffer(s.colour);
    // A framebuffer with a zero-sized attachment is never complete, so a 0x0 window still gets
    // storage of 1x1.
    const GLsizei w = static_cast<GLsizei>(std::max(1u, mWidth)), h = static_cast<GLsizei>(std::max(1u, mHeight));
    if (samples > 0)
        glRenderbufferStorageMultisample(GL_RENDERBUFFER, samples, GL_RGBA8, w, h);
    else
        glRenderbufferStorage(GL_RENDERBUFFER, GL_RGBA8, w, h);
    glFramebufferRenderbuffer(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_RENDERBUFFER, s.colour);
    if (withDepth) {
        glGenRenderbuffers(1, &s.depthStencil);
        state.bindRenderbuffer(s.depthStencil);
        if (samples > 0)
            glRenderbufferStorageMultisample(GL_RENDERBUFFER, samples, GL_DEPTH24_STENCIL8, w, h);
        else
            glRenderbufferStorage(GL_RENDERBUFFER, GL_DEPTH24_STENCIL8, w, h);
        glFramebufferRenderbuffer(GL_FRAMEBUFFER, GL_DEPTH_STENCIL_ATTACHMENT, GL_RENDERBUFFER, s.depthStencil);
    }
    const GLenum status = glCheckFramebufferStatus(GL_FRAMEBUFFER);
    if (status != GL_FRAMEBUFFER_COMPLETE) {
        // Removes only the surface being built, before the exception leaves; surfaces finished
        // earlier stay in their members until destroyStorage.
        destroySurface(s);
        ZORV_EXCEPT(Exception::ERR_RENDERING_API,
                    "GLHeadlessWindow::create: the framebuffer of window '" + mName + "' (" +
                        StringConverter::toString(mWidth) + "x" + StringConverter::toString(mHeight) + ", " +
                        StringConverter::toString(samples) + " samples) is incomplete, status 0x" +
                        StringConverter::toString(static_cast<unsigned int>(status)),
                    "GLHeadlessWindow::create");
    }
    // Defined contents from the start, like a freshly mapped window: every buffer cleared
    // in full, whatever the masks and scissor of the last pass, which then come back.
    const bool scissor = state.isEnabled(GLStateTracker::CAP_SCISSOR_TEST);
    const unsigned colourMask = state.getColourMask();
    const bool depthMask = state.getDepthMask();
    const GLuint stencilMask = state.getStencilMask();
    state.setEnabled(GLStateTracker::CAP_SCISSOR_TEST, false);
    state.colourMask(true, true, true, true);
    state.depthMask(true);
    state.stencilMask(0xFFFFFFFFu);
    glClearColor(0, 0, 0, 1);
    glClearDepth(1.0);
    glClearStencil(0);
    glClear(GL_COLOR_BUFFER_BIT | (withDepth ? GL_DEPTH_BUFFER_BIT | GL_STENCIL_BUFFER_BIT : 0));
    state.setEnabled(GLStateTracker::CAP_SCISSOR_TEST, scissor);
    // Each bit stands for one argument in order: a saved mask of 7 turns the first three channels
    // on and leaves the fourth off.
    state.colourMask(colourMask & 1, colourMask & 2, colourMask & 4, colourMask & 8);
    state.depthMask(depthMask);
    state.stencilMask(stencilMask);
}

void GLHeadlessWindow::destroySurface(Surface& s) {
    // A dead context took its framebuffers with it.
    if (GLContext* c = GLContext::findLive(mGeneration)) {
        GLStateTracker& state = c->getState();
        if (s.fbo) {
            // Forgotten before deletion, because GL may reuse the number and the tracker would
            // then skip binding the new framebuffer.
            state.forgetFramebuffer(s.fbo);
            glDeleteFramebuffers(1, &s.fbo);
        }
        if (s.colour) {
            state.forgetRenderbuffer(s.colour);
            glDeleteRenderbuffers(1, &s.colour);
        }
        if (s.depthStencil) {
            state.forgetRenderbuffer(s.depthStencil);
            glDeleteRenderbuffers(1, &s.depthStencil);
        }
    }
    // Clears the ids even when the context is dead, so that nothing refers to objects that went
    // with it.
    s = Surface();
}

void GLHeadlessWindow::createStorage() {
    GLint maxSamples = 0;
    glGetIntegerv(GL_MAX_SAMPLES, &maxSamples);
    // A request of 8 on a driver that allows 4 gives 4; a request of 1 counts as none and gives 0.
    mSamples = mRequestedSamples > 1 ? std::min(mRequestedSamples, static_cast<int>(maxSamples)) : 0;
    if (mRequestedSamples > 1 && mSamples != mRequestedSamples)
        LogManager::getSingleton().logMessage("GLHeadlessWindow: window '" + mName + "' asked for " +
                                              StringConverter::toString(mRequestedSamples) + " samples, the driver gives " +
                                              StringConverter::toString(mSamples));
    // Set before the first createSurface, whose failure path calls destroySurface, and that
    // deletes only when this generation is live.
    mGeneration = mContext.getGeneration();
    GLStateTracker& state = mContext.getState();
    const GLuint drawFbo = state.getDrawFramebuffer(), readFbo = state.getReadFramebuffer();
    createSurface(mBack, mSamples, true);
    // Single-sampled and without depth: it only receives finished colour from the back buffer.
    createSurface(mFront, 0, false);
    // Needed only with anti-aliasing, as a place where the back buffer's samples are merged for
    // reading.
    if (mSamples > 0) createSurface(mResolve, 0, false);
    mBackFbo = mBack.fbo;
    // Whatever was drawn into before stays so.
    if (drawFbo != GLStateTracker::kUnknown) state.bindDrawFramebuffer(drawFbo);
    if (readFbo != GLStateTracker::kUnknown) state.bindReadFramebuffer(readFbo);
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
    if (width == mWidth && height == mHeight) return;
    mWidth = width;
    mHeight = height;
    // Without storage, before create or after destroy, only the new size is recorded. Otherwise
    // the buffers are replaced, and their old contents are lost to the clear in createSurface.
    if (mBack.fbo) {
        makeSurfaceCurrent();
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
    // When the size is unchanged resize returns at once, so only the flag changes.
    resize(width, height);
}

void GLHeadlessWindow::blit(GLuint from, GLuint to) {
    // The copy must not change what is drawn or read afterwards, nor be cut by the scissor or
    // the colour mask of the last pass.
    GLStateTracker& state = mContext.getState();
    const GLuint drawFbo = state.getDrawFramebuffer(), readFbo = state.getReadFramebuffer();
    const bool scissor = state.isEnabled(GLStateTracker::CAP_SCISSOR_TEST);
    const unsigned colourMask = state.getColourMask();
    state.setEnabled(GLStateTracker::CAP_SCISSOR_TEST, false);
    state.colourMask(true, true, true, true);
    state.bindReadFramebuffer(from);
    state.bindDrawFramebuffer(to);
    const GLint w = static_cast<GLint>(mWidth), h = static_cast<GLint>(mHeight);
    // Both rectangles are the same, so nothing is scaled. That also meets GL's rule for a
    // multisampled source, whose samples are resolved by this copy.
    glBlitFramebuffer(0, 0, w, h, 0, 0, w, h, GL_COLOR_BUFFER_BIT, GL_NEAREST);
    state.setEnabled(GLStateTracker::CAP_SCISSOR_TEST, scissor);
    state.colourMask(colourMask & 1, colourMask & 2, colourMask & 4, colourMask & 8);
    if (drawFbo != GLStateTracker::kUnknown) state.bindDrawFramebuffer(drawFbo);
    if (readFbo != GLStateTracker::kUnknown) state.bindReadFramebuffer(readFbo);
}

void GLHeadlessWindow::swapBuffers(bool) {
    if (!mBack.fbo) return;
    // A copy and not an exchange: the back buffer keeps its picture and its id, so mBackFbo stays
    // valid across swaps.
    blit(mBack.fbo, mFront.fbo);
}

// Framebuffer objects draw the same whatever surface the context has: keep the current one.
void GLHeadlessWindow::makeSurfaceCurrent() { mContext.makeCurrent(mContext.getCurrentSurface()); }

// Leaves the chosen framebuffer bound for the caller's read. Any value other than the front buffer
// means the back buffer.
void GLHeadlessWindow::bindForReading(FrameBuffer buffer) {
    GLuint fbo = mFront.fbo;
    if (buffer != FRAME_BUFFER_FRONT) {
        fbo = mBack.fbo;
        if (mSamples > 0) {
            // Multisampled pixels cannot be read directly.
            blit(mBack.fbo, mResolve.fbo);
            fbo = mResolve.fbo;
        }
    }
    mContext.getState().bindReadFramebuffer(fbo);
    // The read buffer is a setting of the bound framebuffer, so it has to follow the bind.
    glReadBuffer(GL_COLOR_ATTACHMENT0);
}

} // namespace Zorv
