/*
 * Draws into textures through framebuffer objects. A single render texture attaches its texture
 * slice to one framebuffer; with anti-aliasing a second, multisampled framebuffer takes the
 * drawing and a blit resolves it into the first. Binding marks the texture as drawn into, and
 * unbinding or swapping resolves first and then generates mipmaps, because these are made from the
 * resolved image. A multiple render target has no colour storage of its own: it attaches the
 * slices of its surfaces to one framebuffer, which is built anew whenever a surface is bound or
 * unbound.
 */
#include "ZorvGLRenderTexture.h"

#include <algorithm>
#include <cstdio>

#include "ZorvException.h"
#include "ZorvGLContext.h"
#include "ZorvGLHardwarePixelBuffer.h"
#include "ZorvGLRenderSystem.h"
#include "ZorvGLStateTracker.h"
#include "ZorvStringConverter.h"

namespace Zorv {

namespace {

/// Binds a framebuffer for drawing while it is built and puts back the one drawn into before.
class DrawFramebufferScope {
public:
    // mPrevious is read in the initialiser list, before the body binds `fbo`; read any later it
    // would name `fbo` itself.
    DrawFramebufferScope(GLStateTracker& state, GLuint fbo) : mState(state), mPrevious(state.getDrawFramebuffer()) {
        state.bindDrawFramebuffer(fbo);
    }
    ~DrawFramebufferScope() {
        // With an unknown earlier binding there is no name to go back to, so the framebuffer just
        // built stays bound.
        if (mPrevious != GLStateTracker::kUnknown) mState.bindDrawFramebuffer(mPrevious);
    }
    DrawFramebufferScope(const DrawFramebufferScope&) = delete;
    DrawFramebufferScope& operator=(const DrawFramebufferScope&) = delete;

private:
    GLStateTracker& mState;
    GLuint mPrevious;
};

} // namespace

// ---- GLFrameBufferObject ------------------------------------------------------------------

GLFrameBufferObject::GLFrameBufferObject(GLContext& context) : mContext(context), mGeneration(context.getGeneration()) {
    // This only reserves a name: GL creates the framebuffer at its first bind, which the render
    // targets do through DrawFramebufferScope before they attach anything.
    glGenFramebuffers(1, &mFbo);
}

GLFrameBufferObject::~GLFrameBufferObject() {
    // A dead context took its framebuffers and renderbuffers with it.
    GLContext* c = GLContext::findLive(mGeneration);
    // The lookup goes by generation rather than through mContext, so the reference is not touched
    // when the context is no longer live.
    if (!c) return;
    GLStateTracker& state = c->getState();
    // GL may hand out a deleted name again, so the tracker drops it first and cannot take a later
    // object for this one.
    state.forgetFramebuffer(mFbo);
    glDeleteFramebuffers(1, &mFbo);
    for (GLuint rb : mRenderbuffers) {
        state.forgetRenderbuffer(rb);
        glDeleteRenderbuffers(1, &rb);
    }
}

void GLFrameBufferObject::attachRenderbuffer(GLenum attachment, GLenum internal, GLsizei width, GLsizei height,
                                             GLsizei samples) {
    GLStateTracker& state = mContext.getState();
    GLuint rb = 0;
    glGenRenderbuffers(1, &rb);
    // Recorded before storage is allocated, so the destructor also deletes it when a later
    // completeness check throws.
    mRenderbuffers.push_back(rb);
    state.bindRenderbuffer(rb);
    // Sample counts of 0 and 1 both mean ordinary, single-sampled storage.
    if (samples > 1)
        glRenderbufferStorageMultisample(GL_RENDERBUFFER, samples, internal, width, height);
    else
        glRenderbufferStorage(GL_RENDERBUFFER, internal, width, height);
    glFramebufferRenderbuffer(GL_DRAW_FRAMEBUFFER, attachment, GL_RENDERBUFFER, rb);
}

void GLFrameBufferObject::checkComplete(const String& what, const char* source) const {
    // GL reports on whatever is bound for drawing, not on mFbo as such, so callers check while
    // their DrawFramebufferScope is still open.
    const GLenum status = glCheckFramebufferStatus(GL_DRAW_FRAMEBUFFER);
    if (status != GL_FRAMEBUFFER_COMPLETE) {
        char hex[16];
        std::snprintf(hex, sizeof(hex), "0x%04x", static_cast<unsigned int>(status));
        ZORV_EXCEPT(Exception::ERR_RENDERING_API,
                    String(source) + ": the framebuffer of " + what + " is incomplete (status " + hex + ")", source);
    }
}

// ---- GLFBORenderTexture -------------------------------------------------------------------

GLFBORenderTexture::GLFBORenderTexture(GLRenderSystem& rs, const String& name, GLTextureBuffer* buffer,
                                       size_t zoffset, uint fsaa)
    : RenderTexture(buffer, zoffset), mRenderSystem(rs), mTextureBuffer(buffer), mFbo(*rs._getContext()) {
    const char* source = "GLFBORenderTexture::GLFBORenderTexture";
    mName = name;
    GLStateTracker& state = rs._getStateTracker();
    const GLsizei w = static_cast<GLsizei>(mWidth), h = static_cast<GLsizei>(mHeight);
    GLint maxSamples = 0;
    glGetIntegerv(GL_MAX_SAMPLES, &maxSamples);
    // A depth texture is drawn into as the depth buffer, with no colour (and no anti-aliasing).
    const bool depth = buffer->getFormat() == PF_DEPTH;
    // The request is capped by what GL offers: 8 samples with a maximum of 4 become 4, while a
    // request of 1 or a depth texture gives 0.
    const GLsizei samples = fsaa > 1 && !depth ? std::min<GLsizei>(static_cast<GLsizei>(fsaa), maxSamples) : 0;
    // Keeps the count really used rather than the one asked for; the rest of the constructor
    // chooses its path by it.
    mFSAA = samples > 1 ? static_cast<uint>(samples) : 0;
    {
        DrawFramebufferScope scope(state, mFbo.getId());
        if (depth) {
            buffer->attachToFramebuffer(GL_DEPTH_ATTACHMENT, zoffset);
            // The draw buffer belongs to the framebuffer bound here, so having no colour output is
            // set once and holds for each later bind.
            glDrawBuffer(GL_NONE);
            glReadBuffer(GL_NONE);
        } else {
            buffer->attachToFramebuffer(GL_COLOR_ATTACHMENT0, zoffset);
            // With anti-aliasing, depth and stencil tests happen in the multisampled framebuffer,
            // and this one only receives resolved colour, so it needs no such buffer.
            if (!mFSAA) mFbo.attachRenderbuffer(GL_DEPTH_STENCIL_ATTACHMENT, GL_DEPTH24_STENCIL8, w, h, 0);
            glDrawBuffer(GL_COLOR_ATTACHMENT0);
        }
        mFbo.checkComplete("render texture '" + name + "'", source);
    }
    if (mFSAA) {
        // Made after the first scope has closed, so the second scope saves the caller's
        // framebuffer and not mFbo.
        mMultisampleFbo.reset(new GLFrameBufferObject(*rs._getContext()));
        DrawFramebufferScope scope(state, mMultisampleFbo->getId());
        mMultisampleFbo->attachRenderbuffer(GL_COLOR_ATTACHMENT0, GL_RGBA8, w, h, samples);
        // Colour and depth must have the same number of samples, or the framebuffer would be
        // incomplete.
        mMultisampleFbo->attachRenderbuffer(GL_DEPTH_STENCIL_ATTACHMENT, GL_DEPTH24_STENCIL8, w, h, samples);
        mMultisampleFbo->checkComplete("render texture '" + name + "' (multisampled)", source);
    }
}

// The render system detached this target before deleting it; the framebuffers go with the members.
GLFBORenderTexture::~GLFBORenderTexture() = default;

// Binding alone counts as drawing: both flags are set here, whether or not anything is drawn
// afterwards. Without a multisampled framebuffer mNeedsResolve stays false and resolve() returns
// at once.
void GLFBORenderTexture::bindForRendering() {
    GLStateTracker& state = mRenderSystem._getStateTracker();
    state.bindFramebuffer(mMultisampleFbo ? mMultisampleFbo->getId() : mFbo.getId());
    mNeedsResolve = mMultisampleFbo != nullptr;
    mDrawn = true;
}

// The resolve has to come first, or the mipmaps would be made from the texture's old contents.
// Clearing mDrawn keeps an unbind that follows a swap from generating them a second time.
void GLFBORenderTexture::unbindAfterRendering() {
    resolve();
    if (mDrawn) mTextureBuffer->generateMipmaps();
    mDrawn = false;
}

// Blits the multisampled colour into the texture and puts back the scissor, the colour mask and
// both framebuffer bindings, so it can be called in the middle of rendering.
void GLFBORenderTexture::resolve() {
    if (!mNeedsResolve || !mMultisampleFbo) return;
    mNeedsResolve = false;
    GLStateTracker& state = mRenderSystem._getStateTracker();
    const GLuint draw = state.getDrawFramebuffer(), read = state.getReadFramebuffer();
    const bool scissor = state.isEnabled(GLStateTracker::CAP_SCISSOR_TEST);
    const unsigned mask = state.getColourMask();
    // The scissor test clips blits too: with a 100x100 scissor box left on, the rest of the
    // texture would keep its old contents.
    state.setEnabled(GLStateTracker::CAP_SCISSOR_TEST, false);
    state.colourMask(true, true, true, true);
    state.bindReadFramebuffer(mMultisampleFbo->getId());
    state.bindDrawFramebuffer(mFbo.getId());
    const GLint w = static_cast<GLint>(mWidth), h = static_cast<GLint>(mHeight);
    // Source and destination rectangles are equal because GL does not scale while resolving
    // samples. Depth and stencil are not copied.
    glBlitFramebuffer(0, 0, w, h, 0, 0, w, h, GL_COLOR_BUFFER_BIT, GL_NEAREST);
    state.setEnabled(GLStateTracker::CAP_SCISSOR_TEST, scissor);
    // One bit per channel, in argument order: a saved mask of 7 turns the first three on again and
    // leaves the fourth off.
    state.colourMask(mask & 1, mask & 2, mask & 4, mask & 8);
    if (draw != GLStateTracker::kUnknown) state.bindDrawFramebuffer(draw);
    if (read != GLStateTracker::kUnknown) state.bindReadFramebuffer(read);
    // Still drawn into (the render system has not moved on): resolve again next time.
    if (draw == mMultisampleFbo->getId()) mNeedsResolve = true;
}

// The wait flag is ignored, as a texture has no buffers to exchange; a swap only brings the
// texture and its mipmaps up to date.
void GLFBORenderTexture::swapBuffers(bool) {
    resolve();
    if (mDrawn) mTextureBuffer->generateMipmaps();
    mDrawn = false;
}

void GLFBORenderTexture::getCustomAttribute(const String& name, void* pData) {
    if (name == "FBO") {
        *static_cast<GLuint*>(pData) = mMultisampleFbo ? mMultisampleFbo->getId() : mFbo.getId();
        return;
    }
    RenderTexture::getCustomAttribute(name, pData);
}

// mDrawn is left as it is, so mipmaps still due are generated at the next unbind or swap.
void GLFBORenderTexture::copyContentsToMemory(const PixelBox& dst, FrameBuffer buffer) {
    resolve();
    RenderTexture::copyContentsToMemory(dst, buffer);
}

// ---- GLFBOMultiRenderTarget ---------------------------------------------------------------

GLFBOMultiRenderTarget::GLFBOMultiRenderTarget(GLRenderSystem& rs, const String& name)
    : MultiRenderTarget(name), mRenderSystem(rs) {}

void GLFBOMultiRenderTarget::bindSurfaceImpl(size_t attachment, RenderTexture* target) {
    const char* source = "GLFBOMultiRenderTarget::bindSurface";
    GLFBORenderTexture* rtt = dynamic_cast<GLFBORenderTexture*>(target);
    // A null target fails this cast as well. Passing it is what allows the static_cast in
    // rebuild(). The slot is cleared before throwing so that a later rebuild does not pick up the
    // rejected surface.
    if (!rtt) {
        mBoundSurfaces[attachment] = nullptr;
        ZORV_EXCEPT(Exception::ERR_INVALID_PARAMETERS,
                    String(source) + ": surface " + StringConverter::toString(attachment) + " of '" + mName +
                        "' is not a render texture of the GL render system",
                    source);
    }
    GLint maxAttachments = 1;
    glGetIntegerv(GL_MAX_COLOR_ATTACHMENTS, &maxAttachments);
    RenderTexture* first = nullptr;
    // The target itself is skipped, so a surface is compared with another one and the only surface
    // may have any size.
    for (RenderTexture* s : mBoundSurfaces)
        if (s && s != target && !first) first = s;
    if (attachment >= static_cast<size_t>(maxAttachments) ||
        (first && (first->getWidth() != target->getWidth() || first->getHeight() != target->getHeight()))) {
        mBoundSurfaces[attachment] = nullptr;
        ZORV_EXCEPT(Exception::ERR_INVALID_PARAMETERS,
                    String(source) + ": surface " + StringConverter::toString(attachment) + " of '" + mName +
                        "' must be below " + StringConverter::toString(maxAttachments) +
                        " and of the size of the others",
                    source);
    }
    rebuild();
}

void GLFBOMultiRenderTarget::unbindSurfaceImpl(size_t) { rebuild(); }

// Starts from nothing each time: the old framebuffer goes first, so with no surface left mFbo
// stays null, which bindForRendering() tests for.
void GLFBOMultiRenderTarget::rebuild() {
    const char* source = "GLFBOMultiRenderTarget::bindSurface";
    mFbo.reset();
    mWidth = mHeight = 0;
    std::vector<GLenum> drawBuffers;
    for (size_t i = 0; i < mBoundSurfaces.size(); ++i) {
        // The position in the list is the shader output's number, so gaps are kept: surfaces in
        // slots 0 and 2 give attachment 0, none, attachment 2.
        drawBuffers.push_back(mBoundSurfaces[i] ? static_cast<GLenum>(GL_COLOR_ATTACHMENT0 + i) : GL_NONE);
        if (mBoundSurfaces[i] && !mWidth) {
            mWidth = mBoundSurfaces[i]->getWidth();
            mHeight = mBoundSurfaces[i]->getHeight();
        }
    }
    if (!mWidth) return;
    GLStateTracker& state = mRenderSystem._getStateTracker();
    mFbo.reset(new GLFrameBufferObject(*mRenderSystem._getContext()));
    DrawFramebufferScope scope(state, mFbo->getId());
    for (size_t i = 0; i < mBoundSurfaces.size(); ++i) {
        auto* rtt = static_cast<GLFBORenderTexture*>(mBoundSurfaces[i]);
        if (rtt) rtt->getTextureBuffer()->attachToFramebuffer(static_cast<GLenum>(GL_COLOR_ATTACHMENT0 + i),
                                                              rtt->getZOffset());
    }
    // The surfaces' textures are attached directly, past any multisampled framebuffers of their
    // own, so depth is single-sampled too.
    mFbo->attachRenderbuffer(GL_DEPTH_STENCIL_ATTACHMENT, GL_DEPTH24_STENCIL8, static_cast<GLsizei>(mWidth),
                             static_cast<GLsizei>(mHeight), 0);
    // Draw buffers are stored in the bound framebuffer, so this must happen before the scope
    // restores the previous one.
    glDrawBuffers(static_cast<GLsizei>(drawBuffers.size()), drawBuffers.data());
    mFbo->checkComplete("multiple render target '" + mName + "'", source);
}

void GLFBOMultiRenderTarget::bindForRendering() {
    if (!mFbo)
        ZORV_EXCEPT(Exception::ERR_INVALID_STATE,
                    "GLFBOMultiRenderTarget::bindForRendering: '" + mName + "' has no surface bound",
                    "GLFBOMultiRenderTarget::bindForRendering");
    mRenderSystem._getStateTracker().bindFramebuffer(mFbo->getId());
}

void GLFBOMultiRenderTarget::getCustomAttribute(const String& name, void* pData) {
    if (name == "FBO") {
        *static_cast<GLuint*>(pData) = mFbo ? mFbo->getId() : 0;
        return;
    }
    MultiRenderTarget::getCustomAttribute(name, pData);
}

} // namespace Zorv
