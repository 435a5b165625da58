// The one owner of a GL context's bindings and switches. Every part of the render system (the
// render system itself, windows, render textures, buffers, textures and, later, GPU programs)
// changes GL state only through the tracker of the context it works on, so the tracker always
// knows what GL has: a request for the state GL is already in costs no GL call, and whoever
// binds something for its own purpose (a read-back, a blit, an upload) sees and restores what
// was there before. It starts knowing nothing (a new context, or state changed behind its
// back after `invalidate`), so the first request of each kind always reaches GL.
//
// Covered: draw and read framebuffers, renderbuffer, active texture unit (server and client),
// the texture bound to each unit and target, the sampler of each unit, the fixed-function
// texture target and coordinate generation switched on per unit, program, vertex array,
// buffers (array, element of the bound vertex array, copy, pixel pack and unpack), the
// switches (glEnable), lights and clip planes, colour, depth and stencil write masks,
// viewport and scissor rectangles, blending, depth, culling, polygon mode and offset, pixel
// storage alignment.
#ifndef ZORV_GLSTATETRACKER_H
#define ZORV_GLSTATETRACKER_H

#include "ZorvGLPrerequisites.h"

namespace Zorv {

class GLStateTracker {
public:
    /// The switches set through `setEnabled`.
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
        CAP_SCISSOR_TEST,
        CAP_POINT_SPRITE,
        CAP_COUNT
    };
    static constexpr size_t kMaxUnits = 16;
    static constexpr size_t kMaxLights = 8;
    static constexpr size_t kMaxClipPlanes = 8;
    /// Bits of `setTexGenEnabled`.
    enum TexGenBit : unsigned { TEXGEN_S = 1, TEXGEN_T = 2, TEXGEN_R = 4, TEXGEN_Q = 8 };

    GLStateTracker() { invalidate(); }
    GLStateTracker(const GLStateTracker&) = delete;
    GLStateTracker& operator=(const GLStateTracker&) = delete;

    /// Forgets everything, for state changed behind the tracker's back.
    void invalidate();

    // ---- switches ---------------------------------------------------------------------------
    void setEnabled(Capability cap, bool enabled) {
        const signed char want = enabled ? 1 : 0;
        if (mEnabled[cap] == want) return;
        mEnabled[cap] = want;
        if (enabled)
            glEnable(glCapability(cap));
        else
            glDisable(glCapability(cap));
    }
    /// True only when known to be on.
    bool isEnabled(Capability cap) const { return mEnabled[cap] == 1; }
    void setLightEnabled(size_t light, bool enabled);
    void setClipPlaneEnabled(size_t plane, bool enabled);

    // ---- masks and rectangles -----------------------------------------------------------------
    void depthMask(bool write) {
        const signed char want = write ? 1 : 0;
        if (mDepthMask == want) return;
        mDepthMask = want;
        glDepthMask(write ? GL_TRUE : GL_FALSE);
    }
    /// The depth write mask last set (true when unknown, GL's initial value).
    bool getDepthMask() const { return mDepthMask != 0; }
    void colourMask(bool red, bool green, bool blue, bool alpha) {
        const signed char want = static_cast<signed char>((red ? 1 : 0) | (green ? 2 : 0) | (blue ? 4 : 0) |
                                                          (alpha ? 8 : 0));
        if (mColourMask == want) return;
        mColourMask = want;
        glColorMask(red, green, blue, alpha);
    }
    /// Bits 1, 2, 4, 8 for red, green, blue, alpha (all set when unknown).
    unsigned getColourMask() const { return mColourMask < 0 ? 15u : static_cast<unsigned>(mColourMask); }
    void stencilMask(GLuint mask);
    GLuint getStencilMask() const { return mStencilMaskKnown ? mStencilMask : 0xFFFFFFFFu; }
    /// GL coordinates (origin at the bottom left).
    void viewport(GLint x, GLint y, GLsizei w, GLsizei h);
    void scissor(GLint x, GLint y, GLsizei w, GLsizei h);
    /// The scissor rectangle last set (x, y, w, h); zeros when unknown.
    const GLint* getScissor() const { return mScissor; }

    // ---- fixed-function and blending state ----------------------------------------------------
    /// Colour and alpha factors apart (glBlendFunc is the case of equal pairs).
    void blendFunc(GLenum src, GLenum dst, GLenum srcAlpha, GLenum dstAlpha);
    void blendEquation(GLenum colour, GLenum alpha);
    void alphaFunc(GLenum func, GLfloat ref);
    void depthFunc(GLenum func) {
        if (mDepthFunc == func) return;
        mDepthFunc = func;
        glDepthFunc(func);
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
    void packAlignment(GLint alignment);
    void unpackAlignment(GLint alignment);

    // ---- framebuffers -------------------------------------------------------------------------
    /// Both the draw and the read framebuffer.
    void bindFramebuffer(GLuint fbo) {
        bindDrawFramebuffer(fbo);
        bindReadFramebuffer(fbo);
    }
    void bindDrawFramebuffer(GLuint fbo) {
        if (mDrawFramebuffer == fbo) return;
        mDrawFramebuffer = fbo;
        glBindFramebuffer(GL_DRAW_FRAMEBUFFER, fbo);
    }
    void bindReadFramebuffer(GLuint fbo) {
        if (mReadFramebuffer == fbo) return;
        mReadFramebuffer = fbo;
        glBindFramebuffer(GL_READ_FRAMEBUFFER, fbo);
    }
    /// The framebuffer drawn into; kUnknown when not known.
    GLuint getDrawFramebuffer() const { return mDrawFramebuffer; }
    GLuint getReadFramebuffer() const { return mReadFramebuffer; }
    void bindRenderbuffer(GLuint rb) {
        if (mRenderbuffer == rb) return;
        mRenderbuffer = rb;
        glBindRenderbuffer(GL_RENDERBUFFER, rb);
    }
    /// A framebuffer or renderbuffer is being deleted: GL unbinds it.
    void forgetFramebuffer(GLuint fbo);
    void forgetRenderbuffer(GLuint rb);

    // ---- texture units ------------------------------------------------------------------------
    void activeTexture(size_t unit) {
        if (mActiveUnit == unit) return;
        mActiveUnit = unit;
        glActiveTexture(static_cast<GLenum>(GL_TEXTURE0 + unit));
    }
    /// The active unit (0 when not known yet: binding on it makes it active).
    size_t getActiveTexture() const { return mActiveUnit < kMaxUnits ? mActiveUnit : 0; }
    void clientActiveTexture(size_t unit) {
        if (mClientActiveUnit == unit) return;
        mClientActiveUnit = unit;
        glClientActiveTexture(static_cast<GLenum>(GL_TEXTURE0 + unit));
    }
    /**
     * Binds `texture` to `target` of `unit`, making that unit active (texture uploads and
     * parameter changes go to the active unit's binding).
     */
    void bindTexture(size_t unit, GLenum target, GLuint texture);
    /// The texture bound to `target` of `unit`, or kUnknown.
    GLuint getBoundTexture(size_t unit, GLenum target) const;
    /// The one fixed-function texture target switched on for `unit` (GL_NONE: texturing off).
    void setTextureTargetEnabled(size_t unit, GLenum target);
    /// Texture coordinate generation switches of `unit` (TexGenBit bits).
    void setTexGenEnabled(size_t unit, unsigned bits);
    void bindSampler(size_t unit, GLuint sampler);
    /// A texture or sampler is being deleted: GL unbinds it everywhere.
    void forgetTexture(GLuint texture);
    void forgetSampler(GLuint sampler);

    // ---- programs, vertex arrays, buffers -----------------------------------------------------
    /// Makes `program` current (0: the fixed-function pipeline).
    void useProgram(GLuint program) {
        if (mProgram == program) return;
        mProgram = program;
        glUseProgram(program);
    }
    GLuint getProgram() const { return mProgram; }
    void forgetProgram(GLuint program) {
        if (mProgram == program) mProgram = kUnknown;
    }
    /// ARB assembler programs: the one bound per target (vertex 0, fragment 1) and its switch.
    void bindProgramARB(GLenum target, GLuint program) {
        const int t = target == GL_VERTEX_PROGRAM_ARB ? 0 : 1;
        if (mArbProgram[t] == program) return;
        mArbProgram[t] = program;
        glBindProgramARB(target, program);
    }
    void setProgramARBEnabled(GLenum target, bool enabled) {
        const int t = target == GL_VERTEX_PROGRAM_ARB ? 0 : 1;
        const signed char want = enabled ? 1 : 0;
        if (mArbEnabled[t] == want) return;
        mArbEnabled[t] = want;
        if (enabled)
            glEnable(target);
        else
            glDisable(target);
    }
    /// Whether the ARB program of `target` is known to be switched on.
    bool isProgramARBEnabled(GLenum target) const { return mArbEnabled[target == GL_VERTEX_PROGRAM_ARB ? 0 : 1] == 1; }
    void forgetProgramARB(GLuint program) {
        for (GLuint& p : mArbProgram)
            if (p == program) p = kUnknown;
    }
    /// Binds a vertex array object (0: the context's default one). The element buffer binding
    /// belongs to the vertex array, so it is unknown afterwards.
    void bindVertexArray(GLuint vao) {
        if (mVertexArray == vao) return;
        mVertexArray = vao;
        mElementBuffer = kUnknown;
        glBindVertexArray(vao);
    }
    GLuint getVertexArray() const { return mVertexArray; }
    void forgetVertexArray(GLuint vao) {
        if (mVertexArray == vao) mVertexArray = kUnknown;
    }
    void bindArrayBuffer(GLuint id) {
        if (mArrayBuffer == id) return;
        mArrayBuffer = id;
        glBindBuffer(GL_ARRAY_BUFFER, id);
    }
    /// Into the bound vertex array.
    void bindElementBuffer(GLuint id) {
        if (mElementBuffer == id) return;
        mElementBuffer = id;
        glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, id);
    }
    /// GL_COPY_READ_BUFFER, GL_COPY_WRITE_BUFFER, GL_PIXEL_PACK_BUFFER or GL_PIXEL_UNPACK_BUFFER
    /// (the array and element targets have their own calls).
    void bindBuffer(GLenum target, GLuint id);
    /**
     * A buffer is being deleted: GL unbinds it, and may hand its name to a new buffer, which
     * must then be bound for real.
     */
    void forgetBuffer(GLuint id);

    /// No GL name or enumerant has this value.
    static constexpr GLuint kUnknown = 0xFFFFFFFFu;

private:
    static GLenum glCapability(Capability cap);
    static int targetSlot(GLenum target);
    static int bufferSlot(GLenum target);

    // What passes and draws touch first, together (a pass sets its state before every
    // renderable); the per-unit tables after them.
    // -1: unknown, else 0 or 1 (the colour mask: a bit per channel).
    signed char mEnabled[CAP_COUNT];
    signed char mDepthMask;
    signed char mColourMask;
    GLenum mDepthFunc;
    GLenum mCullFace;
    GLenum mPolygonMode;
    GLenum mBlend[4];
    GLenum mBlendEquation[2];
    GLenum mAlphaFunc;
    GLfloat mAlphaRef;
    bool mOffsetKnown;
    GLfloat mOffsetFactor;
    GLfloat mOffsetUnits;
    GLuint mProgram, mVertexArray, mArrayBuffer, mElementBuffer;
    GLuint mArbProgram[2];
    signed char mArbEnabled[2];
    size_t mActiveUnit, mClientActiveUnit;
    bool mStencilMaskKnown;
    GLuint mStencilMask;
    GLint mViewport[4];
    GLint mScissor[4];
    bool mViewportKnown, mScissorKnown;
    GLint mPackAlignment, mUnpackAlignment;
    GLuint mDrawFramebuffer, mReadFramebuffer, mRenderbuffer;
    /// Copy read, copy write, pixel pack, pixel unpack.
    GLuint mBuffers[4];
    signed char mLights[kMaxLights];
    signed char mClipPlanes[kMaxClipPlanes];
    /// Per unit: 1D, 2D, 3D, cube map, 2D array.
    GLuint mTextures[kMaxUnits][5];
    GLenum mTextureTarget[kMaxUnits];
    signed char mTexGen[kMaxUnits];
    GLuint mSamplers[kMaxUnits];
};

} // namespace Zorv

#endif
