// What the render system last told GL, so that a request for the state GL is already in costs
// no GL call. Passes set their whole render state before every renderable, and most of it is
// the same as the last renderable's. GL state is per context: the render system forgets it all
// whenever it makes a new context, and the cache starts knowing nothing, so the first request of
// each kind always reaches GL. Whatever else changes GL state (such as buffer deletion, which
// unbinds) tells the cache through the context.
#ifndef ZORV_GLSTATECACHE_H
#define ZORV_GLSTATECACHE_H

#include "ZorvGLPrerequisites.h"

namespace Zorv {

class GLStateCache {
public:
    /// The capabilities switched through `setEnabled`; every other one is switched directly.
    enum Capability {
        CAP_LIGHTING,
        CAP_BLEND,
        CAP_ALPHA_TEST,
        CAP_SAMPLE_ALPHA_TO_COVERAGE,
        CAP_DEPTH_TEST,
        CAP_CULL_FACE,
        CAP_POLYGON_OFFSET_FILL,
        CAP_POLYGON_OFFSET_LINE,
        CAP_POLYGON_OFFSET_POINT,
        CAP_STENCIL_TEST,
        CAP_FOG,
        CAP_NORMALIZE,
        CAP_COLOR_MATERIAL,
        CAP_COLOR_SUM,
        CAP_COUNT
    };

    GLStateCache() { invalidate(); }
    GLStateCache(const GLStateCache&) = delete;
    GLStateCache& operator=(const GLStateCache&) = delete;

    /// Forgets everything, for state changed behind the cache's back.
    void invalidate();

    void setEnabled(Capability cap, bool enabled) {
        const signed char want = enabled ? 1 : 0;
        if (mEnabled[cap] == want) return;
        mEnabled[cap] = want;
        if (enabled)
            glEnable(glCapability(cap));
        else
            glDisable(glCapability(cap));
    }

    /// Colour and alpha factors apart (glBlendFunc is the case of equal pairs).
    void blendFunc(GLenum src, GLenum dst, GLenum srcAlpha, GLenum dstAlpha);
    void blendEquation(GLenum colour, GLenum alpha);
    void alphaFunc(GLenum func, GLfloat ref);
    void depthFunc(GLenum func) {
        if (mDepthFunc == func) return;
        mDepthFunc = func;
        glDepthFunc(func);
    }
    void depthMask(bool write) {
        const signed char want = write ? 1 : 0;
        if (mDepthMask == want) return;
        mDepthMask = want;
        glDepthMask(write ? GL_TRUE : GL_FALSE);
    }
    void colourMask(bool red, bool green, bool blue, bool alpha) {
        const signed char want = static_cast<signed char>((red ? 1 : 0) | (green ? 2 : 0) | (blue ? 4 : 0) |
                                                          (alpha ? 8 : 0));
        if (mColourMask == want) return;
        mColourMask = want;
        glColorMask(red, green, blue, alpha);
    }
    void cullFace(GLenum face) {
        if (mCullFace == face) return;
        mCullFace = face;
        glCullFace(face);
    }
    /// For both faces.
    void polygonMode(GLenum mode) {
        if (mPolygonMode == mode) return;
        mPolygonMode = mode;
        glPolygonMode(GL_FRONT_AND_BACK, mode);
    }
    void polygonOffset(GLfloat factor, GLfloat units);

    void bindArrayBuffer(GLuint id) {
        if (mArrayBuffer == id) return;
        mArrayBuffer = id;
        glBindBuffer(GL_ARRAY_BUFFER, id);
    }
    void bindElementBuffer(GLuint id) {
        if (mElementBuffer == id) return;
        mElementBuffer = id;
        glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, id);
    }
    /**
     * A buffer is being deleted: GL unbinds it, and may hand its name to a new buffer, which
     * must then be bound for real.
     */
    void forgetBuffer(GLuint id) {
        if (mArrayBuffer == id) mArrayBuffer = kUnknown;
        if (mElementBuffer == id) mElementBuffer = kUnknown;
    }

private:
    static GLenum glCapability(Capability cap);

    /// No GL name or enumerant has this value.
    static constexpr GLuint kUnknown = 0xFFFFFFFFu;

    // -1: unknown, else 0 or 1 (the colour mask: a bit per channel).
    signed char mEnabled[CAP_COUNT];
    signed char mDepthMask;
    signed char mColourMask;
    GLenum mBlend[4];
    GLenum mBlendEquation[2];
    GLenum mAlphaFunc;
    GLfloat mAlphaRef;
    GLenum mDepthFunc;
    GLenum mCullFace;
    GLenum mPolygonMode;
    bool mOffsetKnown;
    GLfloat mOffsetFactor;
    GLfloat mOffsetUnits;
    GLuint mArrayBuffer;
    GLuint mElementBuffer;
};

} // namespace Zorv

#endif
