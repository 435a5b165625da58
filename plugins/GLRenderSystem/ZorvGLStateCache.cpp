/*
 * Forwards a state request to OpenGL when it differs from the values recorded for the last one,
 * and returns early otherwise. The setters store the new values and then make the call, while
 * invalidate replaces the records with markers that no valid request matches. The records describe
 * one context, which must be current when a setter runs.
 */
#include "ZorvGLStateCache.h"

namespace Zorv {

void GLStateCache::invalidate() {
    for (signed char& e : mEnabled) e = -1;
    mDepthMask = -1;
    mColourMask = -1;
    for (GLenum& b : mBlend) b = kUnknown;
    mBlendEquation[0] = mBlendEquation[1] = kUnknown;
    mAlphaFunc = kUnknown;
    mAlphaRef = 0.0f;
    mDepthFunc = kUnknown;
    mCullFace = kUnknown;
    mPolygonMode = kUnknown;
    // Any float may be a legal offset, so no value could mark it as unknown; the flag makes the
    // next polygonOffset call reach GL even for 0, 0.
    mOffsetKnown = false;
    mOffsetFactor = mOffsetUnits = 0.0f;
    mArrayBuffer = kUnknown;
    mElementBuffer = kUnknown;
}

GLenum GLStateCache::glCapability(Capability cap) {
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
    case CAP_COUNT: break;
    }
    // CAP_COUNT sizes the mEnabled array and names no capability; setEnabled must not be given it,
    // as it would index one past the end.
    return GL_NONE;
}

void GLStateCache::blendFunc(GLenum src, GLenum dst, GLenum srcAlpha, GLenum dstAlpha) {
    // All four factors must match: a change of srcAlpha alone still needs a GL call.
    if (mBlend[0] == src && mBlend[1] == dst && mBlend[2] == srcAlpha && mBlend[3] == dstAlpha) return;
    mBlend[0] = src;
    mBlend[1] = dst;
    mBlend[2] = srcAlpha;
    mBlend[3] = dstAlpha;
    if (src == srcAlpha && dst == dstAlpha)
        glBlendFunc(src, dst);
    else
        glBlendFuncSeparate(src, dst, srcAlpha, dstAlpha);
}

void GLStateCache::blendEquation(GLenum colour, GLenum alpha) {
    if (mBlendEquation[0] == colour && mBlendEquation[1] == alpha) return;
    mBlendEquation[0] = colour;
    mBlendEquation[1] = alpha;
    if (colour == alpha)
        glBlendEquation(colour);
    else
        glBlendEquationSeparate(colour, alpha);
}

void GLStateCache::alphaFunc(GLenum func, GLfloat ref) {
    if (mAlphaFunc == func && mAlphaRef == ref) return;
    mAlphaFunc = func;
    mAlphaRef = ref;
    glAlphaFunc(func, ref);
}

void GLStateCache::polygonOffset(GLfloat factor, GLfloat units) {
    if (mOffsetKnown && mOffsetFactor == factor && mOffsetUnits == units) return;
    mOffsetKnown = true;
    mOffsetFactor = factor;
    mOffsetUnits = units;
    glPolygonOffset(factor, units);
}

} // namespace Zorv
