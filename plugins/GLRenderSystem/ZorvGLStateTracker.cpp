/*
 * Compares requested GL state with a recorded copy and calls GL only where the two differ, writing
 * the record just before the call. The record starts as markers that no ordinary request equals,
 * or as separate known flags where every value is legal, so a first request gets through. Per-unit
 * state also has to select its texture unit first, which is done only once a change is certain.
 * When an object is deleted, the matching forget method corrects the record, because GL may give
 * the same name to a new object, and a stale entry would then suppress a bind that is needed.
 */
#include "ZorvGLStateTracker.h"

namespace Zorv {

// Resets only the record and makes no GL call, so GL keeps its real state until the next requests
// overwrite it. A newly added field must be reset here too, since the constructor relies on this
// method for initial values.
void GLStateTracker::invalidate() {
    for (signed char& e : mEnabled) e = -1;
    for (signed char& e : mLights) e = -1;
    for (signed char& e : mClipPlanes) e = -1;
    mDepthMask = -1;
    mColourMask = -1;
    // A stencil mask of all ones is a legal request and has the same bits as kUnknown, so a flag
    // rather than a marker value says whether the mask is known.
    mStencilMaskKnown = false;
    mStencilMask = 0xFFFFFFFFu;
    for (GLint& v : mViewport) v = 0;
    for (GLint& v : mScissor) v = 0;
    // Any integers can form a legal rectangle, so flags mark these as unknown; the zeros only give
    // getScissor something defined to return.
    mViewportKnown = mScissorKnown = false;
    for (GLenum& b : mBlend) b = kUnknown;
    mBlendEquation[0] = mBlendEquation[1] = kUnknown;
    mAlphaFunc = kUnknown;
    // Needs no marker of its own: alphaFunc compares the function as well, and that is unknown
    // here.
    mAlphaRef = 0.0f;
    mDepthFunc = kUnknown;
    mCullFace = kUnknown;
    mPolygonMode = kUnknown;
    mOffsetKnown = false;
    mOffsetFactor = mOffsetUnits = 0.0f;
    // GL accepts only 1, 2, 4 and 8 as alignments, so -1 cannot match a valid request.
    mPackAlignment = mUnpackAlignment = -1;
    mDrawFramebuffer = mReadFramebuffer = mRenderbuffer = kUnknown;
    // One past the last tracked unit stands for unknown, which getActiveTexture reports as unit 0.
    mActiveUnit = mClientActiveUnit = kMaxUnits;
    for (auto& unit : mTextures)
        for (GLuint& t : unit) t = kUnknown;
    for (GLenum& t : mTextureTarget) t = kUnknown;
    for (signed char& t : mTexGen) t = -1;
    for (GLuint& s : mSamplers) s = kUnknown;
    mProgram = mVertexArray = mArrayBuffer = mElementBuffer = kUnknown;
    mArbProgram[0] = mArbProgram[1] = kUnknown;
    mArbEnabled[0] = mArbEnabled[1] = -1;
    for (GLuint& b : mBuffers) b = kUnknown;
}

// Has no default case, so a compiler can warn when a new Capability is left out. CAP_COUNT is a
// size, not a switch, and ends up as GL_NONE.
GLenum GLStateTracker::glCapability(Capability cap) {
    switch (cap) {
    case CAP_LIGHTING: return GL_LIGHTING;
    case CAP_BLEND: return GL_BLEND;
    case CAP_ALPHA_TEST: return GL_ALPHA_TEST;
    case CAP_SAMPLE_ALPHA_TO_COVERAGE: return GL_SAMPLE_ALPHA_TO_COVERAGE;
    case CAP_DEPTH_TEST: return GL_DEPTH_TEST;
    case CAP_CULL_FACE: return GL_CULL_FACE;
    case CAP_POLYGON_OFFSET_FILL: return GL_POLYGON_OFFSET_FILL;
    case CAP_POLYGON_OFFSET_LINE: return GL_POLYGON_OFFSET_LINE;
    case CAP_POLYGON_OFFSET_POINT: return GL_POLYGON_OFFSET_POINT;
    case CAP_STENCIL_TEST: return GL_STENCIL_TEST;
    case CAP_FOG: return GL_FOG;
    case CAP_NORMALIZE: return GL_NORMALIZE;
    case CAP_COLOR_MATERIAL: return GL_COLOR_MATERIAL;
    case CAP_COLOR_SUM: return GL_COLOR_SUM;
    case CAP_SCISSOR_TEST: return GL_SCISSOR_TEST;
    case CAP_POINT_SPRITE: return GL_POINT_SPRITE;
    case CAP_COUNT: break;
    }
    return GL_NONE;
}

// Lights from kMaxLights upwards are ignored without an error. GL numbers its light enumerants
// consecutively, so light 3 is GL_LIGHT0 + 3.
void GLStateTracker::setLightEnabled(size_t light, bool enabled) {
    if (light >= kMaxLights) return;
    const signed char want = enabled ? 1 : 0;
    if (mLights[light] == want) return;
    mLights[light] = want;
    const GLenum cap = static_cast<GLenum>(GL_LIGHT0 + light);
    if (enabled)
        glEnable(cap);
    else
        glDisable(cap);
}

// Works as setLightEnabled does, with planes past kMaxClipPlanes ignored.
void GLStateTracker::setClipPlaneEnabled(size_t plane, bool enabled) {
    if (plane >= kMaxClipPlanes) return;
    const signed char want = enabled ? 1 : 0;
    if (mClipPlanes[plane] == want) return;
    mClipPlanes[plane] = want;
    const GLenum cap = static_cast<GLenum>(GL_CLIP_PLANE0 + plane);
    if (enabled)
        glEnable(cap);
    else
        glDisable(cap);
}

void GLStateTracker::stencilMask(GLuint mask) {
    if (mStencilMaskKnown && mStencilMask == mask) return;
    mStencilMaskKnown = true;
    mStencilMask = mask;
    glStencilMask(mask);
}

// The four numbers are one piece of state: a change in any of them sends the whole rectangle.
void GLStateTracker::viewport(GLint x, GLint y, GLsizei w, GLsizei h) {
    if (mViewportKnown && mViewport[0] == x && mViewport[1] == y && mViewport[2] == w && mViewport[3] == h) return;
    mViewportKnown = true;
    mViewport[0] = x;
    mViewport[1] = y;
    mViewport[2] = w;
    mViewport[3] = h;
    glViewport(x, y, w, h);
}

void GLStateTracker::scissor(GLint x, GLint y, GLsizei w, GLsizei h) {
    if (mScissorKnown && mScissor[0] == x && mScissor[1] == y && mScissor[2] == w && mScissor[3] == h) return;
    mScissorKnown = true;
    mScissor[0] = x;
    mScissor[1] = y;
    mScissor[2] = w;
    mScissor[3] = h;
    glScissor(x, y, w, h);
}

void GLStateTracker::blendFunc(GLenum src, GLenum dst, GLenum srcAlpha, GLenum dstAlpha) {
    if (mBlend[0] == src && mBlend[1] == dst && mBlend[2] == srcAlpha && mBlend[3] == dstAlpha) return;
    mBlend[0] = src;
    mBlend[1] = dst;
    mBlend[2] = srcAlpha;
    mBlend[3] = dstAlpha;
    // Equal pairs take the plain call, so the separate entry point is used only when colour and
    // alpha really differ.
    if (src == srcAlpha && dst == dstAlpha)
        glBlendFunc(src, dst);
    else
        glBlendFuncSeparate(src, dst, srcAlpha, dstAlpha);
}

void GLStateTracker::blendEquation(GLenum colour, GLenum alpha) {
    if (mBlendEquation[0] == colour && mBlendEquation[1] == alpha) return;
    mBlendEquation[0] = colour;
    mBlendEquation[1] = alpha;
    if (colour == alpha)
        glBlendEquation(colour);
    else
        glBlendEquationSeparate(colour, alpha);
}

void GLStateTracker::alphaFunc(GLenum func, GLfloat ref) {
    if (mAlphaFunc == func && mAlphaRef == ref) return;
    mAlphaFunc = func;
    mAlphaRef = ref;
    glAlphaFunc(func, ref);
}

// Any float pair is a legal offset, hence the known flag next to the values.
void GLStateTracker::polygonOffset(GLfloat factor, GLfloat units) {
    if (mOffsetKnown && mOffsetFactor == factor && mOffsetUnits == units) return;
    mOffsetKnown = true;
    mOffsetFactor = factor;
    mOffsetUnits = units;
    glPolygonOffset(factor, units);
}

void GLStateTracker::packAlignment(GLint alignment) {
    if (mPackAlignment == alignment) return;
    mPackAlignment = alignment;
    glPixelStorei(GL_PACK_ALIGNMENT, alignment);
}

void GLStateTracker::unpackAlignment(GLint alignment) {
    if (mUnpackAlignment == alignment) return;
    mUnpackAlignment = alignment;
    glPixelStorei(GL_UNPACK_ALIGNMENT, alignment);
}

void GLStateTracker::forgetFramebuffer(GLuint fbo) {
    // Deleting a bound framebuffer reverts the binding to 0.
    if (mDrawFramebuffer == fbo) mDrawFramebuffer = 0;
    if (mReadFramebuffer == fbo) mReadFramebuffer = 0;
}

void GLStateTracker::forgetRenderbuffer(GLuint rb) {
    if (mRenderbuffer == rb) mRenderbuffer = 0;
}

// Gives the column of mTextures for a target, in the order that field documents. A target that
// yields -1 is not tracked, and callers must test for that before indexing.
int GLStateTracker::targetSlot(GLenum target) {
    switch (target) {
    case GL_TEXTURE_1D: return 0;
    case GL_TEXTURE_2D: return 1;
    case GL_TEXTURE_3D: return 2;
    case GL_TEXTURE_CUBE_MAP: return 3;
    case GL_TEXTURE_2D_ARRAY: return 4;
    default: return -1;
    }
}

void GLStateTracker::bindTexture(size_t unit, GLenum target, GLuint texture) {
    const int slot = targetSlot(target);
    if (unit >= kMaxUnits || slot < 0) {
        // Beyond what is tracked: bind for real and forget what that unit's target had.
        activeTexture(unit);
        glBindTexture(target, texture);
        return;
    }
    // Returns before the unit is selected, so after a redundant bind the active unit may be a
    // different one. Code that goes on to upload or set parameters must not take this call as
    // having activated the unit.
    if (mTextures[unit][slot] == texture) return;
    activeTexture(unit);
    mTextures[unit][slot] = texture;
    glBindTexture(target, texture);
}

// kUnknown means the binding cannot be restored, so callers that save and rebind have to check for
// it first.
GLuint GLStateTracker::getBoundTexture(size_t unit, GLenum target) const {
    const int slot = targetSlot(target);
    if (unit >= kMaxUnits || slot < 0) return kUnknown;
    return mTextures[unit][slot];
}

void GLStateTracker::setTextureTargetEnabled(size_t unit, GLenum target) {
    if (unit >= kMaxUnits || mTextureTarget[unit] == target) return;
    activeTexture(unit);
    static const GLenum kTargets[4] = {GL_TEXTURE_1D, GL_TEXTURE_2D, GL_TEXTURE_3D, GL_TEXTURE_CUBE_MAP};
    // With a known previous target at most two switches change: going from 2D to cube map enables
    // the cube map and disables 2D. With an unknown one, each of the other three is disabled, as
    // any might be on. GL_NONE matches no entry, so it only disables.
    const bool unknown = mTextureTarget[unit] == kUnknown;
    for (GLenum t : kTargets) {
        if (t == target) {
            glEnable(t);
        } else if (unknown || mTextureTarget[unit] == t) {
            glDisable(t);
        }
    }
    mTextureTarget[unit] = target;
}

void GLStateTracker::setTexGenEnabled(size_t unit, unsigned bits) {
    if (unit >= kMaxUnits) return;
    // Keeps four bits, so the stored value is 0 to 15 and never collides with the -1 for unknown.
    const signed char want = static_cast<signed char>(bits & 15u);
    if (mTexGen[unit] == want) return;
    activeTexture(unit);
    static const GLenum kGen[4] = {GL_TEXTURE_GEN_S, GL_TEXTURE_GEN_T, GL_TEXTURE_GEN_R, GL_TEXTURE_GEN_Q};
    for (unsigned i = 0; i < 4; ++i) {
        const bool on = (want >> i) & 1;
        // Skips coordinates already in the wanted state. Going from 1 (S) to 3 (S and T) leaves S,
        // R and Q alone and enables T; from -1 all four are set.
        if (mTexGen[unit] >= 0 && ((mTexGen[unit] >> i) & 1) == on) continue;
        if (on)
            glEnable(kGen[i]);
        else
            glDisable(kGen[i]);
    }
    mTexGen[unit] = want;
}

// Units past the tracked range go to GL on every call, and the range checks keep them out of the
// array.
void GLStateTracker::bindSampler(size_t unit, GLuint sampler) {
    if (unit < kMaxUnits && mSamplers[unit] == sampler) return;
    if (unit < kMaxUnits) mSamplers[unit] = sampler;
    glBindSampler(static_cast<GLuint>(unit), sampler);
}

// Scans all units and targets, as one texture may be bound in several places. The entries become 0
// because that is the binding GL falls back to on deletion.
void GLStateTracker::forgetTexture(GLuint texture) {
    for (auto& unit : mTextures)
        for (GLuint& t : unit)
            if (t == texture) t = 0;
}

void GLStateTracker::forgetSampler(GLuint sampler) {
    for (GLuint& s : mSamplers)
        if (s == sampler) s = 0;
}

int GLStateTracker::bufferSlot(GLenum target) {
    switch (target) {
    case GL_COPY_READ_BUFFER: return 0;
    case GL_COPY_WRITE_BUFFER: return 1;
    case GL_PIXEL_PACK_BUFFER: return 2;
    case GL_PIXEL_UNPACK_BUFFER: return 3;
    default: return -1;
    }
}

// The array and element targets go to their own methods so that each binding has a single record.
// A target without a slot is bound every time and not remembered.
void GLStateTracker::bindBuffer(GLenum target, GLuint id) {
    if (target == GL_ARRAY_BUFFER) return bindArrayBuffer(id);
    if (target == GL_ELEMENT_ARRAY_BUFFER) return bindElementBuffer(id);
    const int slot = bufferSlot(target);
    if (slot >= 0 && mBuffers[slot] == id) return;
    if (slot >= 0) mBuffers[slot] = id;
    glBindBuffer(target, id);
}

void GLStateTracker::forgetBuffer(GLuint id) {
    // GL unbinds a deleted buffer from the targets of the context and from the bound vertex
    // array; other vertex arrays keep it until they are respecified.
    if (mArrayBuffer == id) mArrayBuffer = 0;
    if (mElementBuffer == id) mElementBuffer = 0;
    for (GLuint& b : mBuffers)
        if (b == id) b = 0;
}

} // namespace Zorv
