// Render state: texture unit settings, blending, alpha rejection, depth, stencil, culling,
// polygon mode, scissor and user clip planes.
#include "ZorvGLRenderSystem.h"

#include <algorithm>

#include "ZorvGLContext.h"
#include "ZorvGLMappings.h"
#include "ZorvGLFrameBufferTarget.h"
#include "ZorvGLStateTracker.h"
#include "ZorvGLTexture.h"
#include "ZorvRenderTarget.h"

namespace Zorv {

// Puts GL and the members that mirror it into one known starting state. It queries the context
// straight away, so that context must be current, and mContext must be set; mCurrentCapabilities
// may still be null. The limits come first because the later per-unit and clip plane code is
// bounded by them.
void GLRenderSystem::initialiseState() {
    GLStateTracker& state = this->state();
    // Starting at 1 means a query that writes nothing still leaves one usable unit. The result is
    // then held between 1 and kMaxUnits, the size that the per-unit code here checks against.
    GLint units = 1;
    glGetIntegerv(GL_MAX_TEXTURE_UNITS, &units);
    mFixedFunctionUnits = std::min<size_t>(static_cast<size_t>(std::max(units, 1)), kMaxUnits);
    glGetIntegerv(GL_MAX_CLIP_PLANES, &mMaxClipPlanes);
    // The tracker only has room for its own number of planes, so a driver offering more is cut
    // down to that.
    mMaxClipPlanes = std::min<GLint>(mMaxClipPlanes, static_cast<GLint>(GLStateTracker::kMaxClipPlanes));
    glGetIntegerv(GL_MAX_VERTEX_ATTRIBS, &mMaxVertexAttributes);
    // Sampler objects are core from GL 3.3 and an extension before it. This flag decides whether
    // applySampler writes to a sampler object or to the bound texture.
    mSamplerObjects = mContext->getGLVersion() >= 33 || epoxy_has_gl_extension("GL_ARB_sampler_objects");
    // A limit of 1 means no anisotropic filtering. It stays so when the capability is missing, and
    // applySampler then never sends the anisotropy parameter, which GL would reject as unknown.
    mMaxAnisotropy = 1.0f;
    if (mCurrentCapabilities && mCurrentCapabilities->hasCapability(RSC_ANISOTROPY))
        glGetFloatv(GL_MAX_TEXTURE_MAX_ANISOTROPY_EXT, &mMaxAnisotropy);
    // Forgetting what was last sent makes the next applySampler of a unit send all its values
    // rather than compare against stale ones.
    for (GLSamplerValues& v : mAppliedSamplers) v.valid = false;

    // Specular light is added after texturing, as materials expect.
    glLightModeli(GL_LIGHT_MODEL_COLOR_CONTROL, GL_SEPARATE_SPECULAR_COLOR);
    // Specular highlights use the true direction from the vertex to the eye, not a fixed direction
    // along the view axis.
    glLightModeli(GL_LIGHT_MODEL_LOCAL_VIEWER, GL_TRUE);
    // Rows are transferred without padding. Five RGB pixels of one byte per channel take 15 bytes,
    // where GL's default alignment of 4 would expect 16 and skew the following rows.
    state.packAlignment(1);
    state.unpackAlignment(1);
    // Clears and draws are limited to the current viewport through the scissor rectangle.
    state.setEnabled(GLStateTracker::CAP_SCISSOR_TEST, true);
    state.setEnabled(GLStateTracker::CAP_DEPTH_TEST, true);
    state.depthFunc(GL_LEQUAL);
    state.depthMask(true);
    state.colourMask(true, true, true, true);
    state.stencilMask(0xFFFFFFFF);
    // This winding stays fixed. Mirroring is handled in applyCulling by choosing the other face to
    // cull, so changing it here would turn culling round everywhere.
    glFrontFace(GL_CCW);
    mCullingMode = CULL_CLOCKWISE;
    applyCulling();
    mColourArrayUsed = true;
    state.bindArrayBuffer(0);
    mModelViewDirty = true;
    // The context's arrays are not known from here on.
    mFixedArraysDeclaration = mFixedArraysBinding = mFixedArraysTexCoords = 0;
    for (size_t i = 0; i < kMaxUnits; ++i) {
        // Writing the index first means _setTextureCoordSet sees no change, so it leaves
        // mTexCoordIndexVersion alone and only fills in the packed bits.
        mTexCoordIndex[i] = i;
        _setTextureCoordSet(i, i);
        mUnitSamplers[i] = UnitSampler();
        mUnitTexturing[i] = UnitTexturing();
    }
    state.activeTexture(0);
    state.clientActiveTexture(0);
}

// With no active target the answer is false, so callers can ask before a target has been bound.
bool GLRenderSystem::isFlipping() const { return mActiveRenderTarget && mActiveRenderTarget->requiresTextureFlipping(); }

// Makes a target the active one and brings the state that depends on its orientation into line.
// Null is accepted: the old target is still released, and the null one counts as not flipped.
// Binding the same target again skips the release.
void GLRenderSystem::bindTarget(RenderTarget* target) {
    if (mActiveRenderTarget && mActiveRenderTarget != target) {
        if (GLFrameBufferTarget* previous = dynamic_cast<GLFrameBufferTarget*>(mActiveRenderTarget))
            previous->unbindAfterRendering();
    }
    // This must be read before mActiveRenderTarget changes, since isFlipping looks at that member.
    // Afterwards the old orientation could no longer be compared with the new one.
    const bool wasFlipping = isFlipping();
    mActiveRenderTarget = target;
    // Upside-down targets take the projection upside down: load it again when that changes.
    if (wasFlipping != isFlipping()) _setProjectionMatrix(mProjectionMatrix);
    // Cheap when it is bound already; the tracker skips what GL has.
    if (GLFrameBufferTarget* glTarget = dynamic_cast<GLFrameBufferTarget*>(target)) glTarget->bindForRendering();
    // Front faces swap with the vertical flip of upside-down targets.
    applyCulling();
}

// Creates the unit's sampler object on first use and binds it to the unit there and then. Later
// calls only return the name, so parameter changes reach the unit without binding again.
GLuint GLRenderSystem::samplerFor(size_t unit) {
    if (!mSamplers[unit]) {
        glGenSamplers(1, &mSamplers[unit]);
        state().bindSampler(unit, mSamplers[unit]);
    }
    return mSamplers[unit];
}

// ---- texture units ------------------------------------------------------------------------

void GLRenderSystem::_setTexture(size_t unit, bool enabled, const TexturePtr& texPtr) {
    if (unit >= kMaxUnits) return;
    GLStateTracker& state = this->state();
    const GLTexture* tex = texPtr ? dynamic_cast<const GLTexture*>(texPtr.get()) : nullptr;
    if (!enabled || !tex || !tex->getGLID()) {
        // Texture targets can only be enabled on fixed-function units; higher units are reached by
        // shaders alone, and enabling a target there is a GL error. The texture itself stays
        // bound.
        if (unit < mFixedFunctionUnits) state.setTextureTargetEnabled(unit, GL_NONE);
        mUnitTargets[unit] = GL_NONE;
        return;
    }
    const GLenum target = tex->getGLTarget();
    state.bindTexture(unit, target, tex->getGLID());
    // Recorded before applySampler runs, because without sampler objects that method takes the
    // target from here and does nothing while it is GL_NONE.
    mUnitTargets[unit] = target;
    if (unit < mFixedFunctionUnits) state.setTextureTargetEnabled(unit, target);
    // The unit's sampler settings hold for whatever it samples: with sampler objects they are
    // in the unit's (made with the defaults on first use), else they go into this texture.
    if (!mSamplerObjects || !mSamplers[unit]) applySampler(unit);
}

void GLRenderSystem::_setTextureCoordSet(size_t unit, size_t index) {
    if (unit >= kMaxUnits) return;
    // The version moves only on a real change, so the comparison has to come before the new index
    // is stored.
    if (mTexCoordIndex[unit] != index) ++mTexCoordIndexVersion;
    mTexCoordIndex[unit] = index;
    // Each unit owns four bits of mTexCoordSets, so 64 bits hold sixteen units. For unit 2 and
    // index 3 the shift is 8: bits 8 to 11 are cleared, then 0x300 is put in. An index above 15 is
    // packed as 15, while mTexCoordIndex keeps the full value.
    mTexCoordSets &= ~(uint64(15) << (4 * unit));
    mTexCoordSets |= uint64(std::min<size_t>(index, 15)) << (4 * unit);
}

// Translates a unit's stored settings to GL values and sends them either to its sampler object or
// to the texture it has bound. The setters below change one part of UnitSampler and then come
// here, so settings made before a texture is bound are not lost.
void GLRenderSystem::applySampler(size_t unit) {
    const UnitSampler& us = mUnitSamplers[unit];
    GLSamplerValues v;
    v.minFilter = static_cast<GLint>(GLMappings::minFilter(us.min, us.mip));
    v.magFilter = static_cast<GLint>(GLMappings::magFilter(us.mag));
    v.wrap[0] = static_cast<GLint>(GLMappings::addressingMode(us.u));
    v.wrap[1] = static_cast<GLint>(GLMappings::addressingMode(us.v));
    v.wrap[2] = static_cast<GLint>(GLMappings::addressingMode(us.w));
    v.border[0] = us.border.r;
    v.border[1] = us.border.g;
    v.border[2] = us.border.b;
    v.border[3] = us.border.a;
    v.bias = us.bias;
    // Zero is raised to 1, the lowest value GL accepts, and the driver's limit caps the rest: a
    // request of 16 with a limit of 8 gives 8.
    v.anisotropy = std::min(mMaxAnisotropy, static_cast<GLfloat>(std::max(1u, us.anisotropy)));
    const bool anisotropy = mMaxAnisotropy > 1.0f;

    if (mSamplerObjects) {
        // A pass sets every sampler setting of a unit, mostly as they were: only changes reach GL.
        const GLuint s = samplerFor(unit);
        GLSamplerValues& had = mAppliedSamplers[unit];
        // With nothing valid remembered the comparisons below mean nothing, so all values are
        // sent.
        const bool all = !had.valid;
        if (all || had.minFilter != v.minFilter) glSamplerParameteri(s, GL_TEXTURE_MIN_FILTER, v.minFilter);
        if (all || had.magFilter != v.magFilter) glSamplerParameteri(s, GL_TEXTURE_MAG_FILTER, v.magFilter);
        if (all || had.wrap[0] != v.wrap[0]) glSamplerParameteri(s, GL_TEXTURE_WRAP_S, v.wrap[0]);
        if (all || had.wrap[1] != v.wrap[1]) glSamplerParameteri(s, GL_TEXTURE_WRAP_T, v.wrap[1]);
        if (all || had.wrap[2] != v.wrap[2]) glSamplerParameteri(s, GL_TEXTURE_WRAP_R, v.wrap[2]);
        if (all || !std::equal(v.border, v.border + 4, had.border))
            glSamplerParameterfv(s, GL_TEXTURE_BORDER_COLOR, v.border);
        if (all || had.bias != v.bias) glSamplerParameterf(s, GL_TEXTURE_LOD_BIAS, v.bias);
        if (anisotropy && (all || had.anisotropy != v.anisotropy))
            glSamplerParameterf(s, GL_TEXTURE_MAX_ANISOTROPY_EXT, v.anisotropy);
        // The copy has to match what the sampler object now holds, or a later change would be
        // wrongly skipped as already applied.
        had = v;
        had.valid = true;
        return;
    }
    // Without sampler objects the unit's settings go into the texture it has bound.
    if (mUnitTargets[unit] == GL_NONE) return;
    const GLenum target = mUnitTargets[unit];
    // glTexParameter works on the texture bound to the active unit, so the unit must be selected
    // first or another unit's texture would be changed.
    state().activeTexture(unit);
    glTexParameteri(target, GL_TEXTURE_MIN_FILTER, v.minFilter);
    glTexParameteri(target, GL_TEXTURE_MAG_FILTER, v.magFilter);
    glTexParameteri(target, GL_TEXTURE_WRAP_S, v.wrap[0]);
    glTexParameteri(target, GL_TEXTURE_WRAP_T, v.wrap[1]);
    glTexParameteri(target, GL_TEXTURE_WRAP_R, v.wrap[2]);
    glTexParameterfv(target, GL_TEXTURE_BORDER_COLOR, v.border);
    glTexParameterf(target, GL_TEXTURE_LOD_BIAS, v.bias);
    if (anisotropy) glTexParameterf(target, GL_TEXTURE_MAX_ANISOTROPY_EXT, v.anisotropy);
}

void GLRenderSystem::_setTextureUnitFiltering(size_t unit, FilterType ftype, FilterOptions filter) {
    if (unit >= kMaxUnits) return;
    // The mip filter combines with the minification filter already set, and the other way round.
    UnitSampler& us = mUnitSamplers[unit];
    switch (ftype) {
    case FT_MIN: us.min = filter; break;
    case FT_MAG: us.mag = filter; break;
    case FT_MIP: us.mip = filter; break;
    }
    applySampler(unit);
}

void GLRenderSystem::_setTextureLayerAnisotropy(size_t unit, unsigned int maxAnisotropy) {
    if (unit >= kMaxUnits) return;
    mUnitSamplers[unit].anisotropy = maxAnisotropy;
    applySampler(unit);
}

void GLRenderSystem::_setTextureAddressingMode(size_t unit, const UVWAddressingMode& uvw) {
    if (unit >= kMaxUnits) return;
    UnitSampler& us = mUnitSamplers[unit];
    us.u = uvw.u;
    us.v = uvw.v;
    us.w = uvw.w;
    applySampler(unit);
}

void GLRenderSystem::_setTextureBorderColour(size_t unit, const ColourValue& colour) {
    if (unit >= kMaxUnits) return;
    mUnitSamplers[unit].border = colour;
    applySampler(unit);
}

void GLRenderSystem::_setTextureMipmapBias(size_t unit, float bias) {
    if (unit >= kMaxUnits) return;
    mUnitSamplers[unit].bias = bias;
    applySampler(unit);
}

// ---- blending and alpha rejection -----------------------------------------------------------

void GLRenderSystem::_setSceneBlending(SceneBlendFactor sourceFactor, SceneBlendFactor destFactor,
                                       SceneBlendOperation op) {
    // One times the source plus zero times the destination is a plain overwrite, so blending is
    // switched off. The factors and equation are left as they were, which is harmless while it is
    // off and they are set again when it comes on.
    if (sourceFactor == SBF_ONE && destFactor == SBF_ZERO && op == SBO_ADD) {
        state().setEnabled(GLStateTracker::CAP_BLEND, false);
        return;
    }
    state().setEnabled(GLStateTracker::CAP_BLEND, true);
    const GLenum src = GLMappings::blendFactor(sourceFactor), dst = GLMappings::blendFactor(destFactor);
    state().blendFunc(src, dst, src, dst);
    const GLenum equation = GLMappings::blendOperation(op);
    state().blendEquation(equation, equation);
}

void GLRenderSystem::_setSeparateSceneBlending(SceneBlendFactor sourceFactor, SceneBlendFactor destFactor,
                                               SceneBlendFactor sourceFactorAlpha, SceneBlendFactor destFactorAlpha,
                                               SceneBlendOperation op, SceneBlendOperation alphaOp) {
    // All six values must amount to an overwrite. Colour with one and zero but alpha with one and
    // one still has to blend, because the destination alpha counts.
    if (sourceFactor == SBF_ONE && destFactor == SBF_ZERO && sourceFactorAlpha == SBF_ONE &&
        destFactorAlpha == SBF_ZERO && op == SBO_ADD && alphaOp == SBO_ADD) {
        state().setEnabled(GLStateTracker::CAP_BLEND, false);
        return;
    }
    state().setEnabled(GLStateTracker::CAP_BLEND, true);
    state().blendFunc(GLMappings::blendFactor(sourceFactor), GLMappings::blendFactor(destFactor),
                      GLMappings::blendFactor(sourceFactorAlpha), GLMappings::blendFactor(destFactorAlpha));
    state().blendEquation(GLMappings::blendOperation(op), GLMappings::blendOperation(alphaOp));
}

// Sets the alpha test and, from the same function, alpha to coverage. The sample count is read
// from the target active at the time of the call, so the target should be bound first.
void GLRenderSystem::_setAlphaRejectSettings(CompareFunction func, unsigned char value, bool alphaToCoverage) {
    if (func == CMPF_ALWAYS_PASS) {
        state().setEnabled(GLStateTracker::CAP_ALPHA_TEST, false);
    } else {
        state().setEnabled(GLStateTracker::CAP_ALPHA_TEST, true);
        // The byte is scaled to GL's range of 0 to 1, so 255 gives 1.0 and 128 gives about 0.502.
        state().alphaFunc(GLMappings::compareFunction(func), static_cast<GLfloat>(value) / 255.0f);
    }
    // Coverage from alpha only means something with samples to cover.
    const bool coverage = alphaToCoverage && func != CMPF_ALWAYS_PASS && mActiveRenderTarget &&
                          mActiveRenderTarget->getFSAA() > 1;
    state().setEnabled(GLStateTracker::CAP_SAMPLE_ALPHA_TO_COVERAGE, coverage);
}

// ---- depth, colour mask, bias ---------------------------------------------------------------

void GLRenderSystem::_setDepthBufferParams(bool depthTest, bool depthWrite, CompareFunction depthFunction) {
    _setDepthBufferCheckEnabled(depthTest);
    _setDepthBufferWriteEnabled(depthWrite);
    _setDepthBufferFunction(depthFunction);
}

// The clear depth is not part of it: every depth clear sets its own.
void GLRenderSystem::_setDepthBufferCheckEnabled(bool enabled) {
    // GL also writes no depth while the test is off, whatever the depth mask says. Writing without
    // comparing takes an enabled test with a function that always passes.
    state().setEnabled(GLStateTracker::CAP_DEPTH_TEST, enabled);
}

void GLRenderSystem::_setDepthBufferWriteEnabled(bool enabled) { state().depthMask(enabled); }

void GLRenderSystem::_setDepthBufferFunction(CompareFunction func) {
    state().depthFunc(GLMappings::compareFunction(func));
}

void GLRenderSystem::_setColourBufferWriteEnabled(bool red, bool green, bool blue, bool alpha) {
    state().colourMask(red, green, blue, alpha);
}

// Works from its arguments and leaves the stored bias alone; _setDepthBias is what records the
// values. Fill, point and line offsets switch together so the bias holds in any polygon mode.
void GLRenderSystem::applyDepthBias(float constantBias, float slopeScaleBias) {
    const bool on = constantBias != 0.0f || slopeScaleBias != 0.0f;
    state().setEnabled(GLStateTracker::CAP_POLYGON_OFFSET_FILL, on);
    state().setEnabled(GLStateTracker::CAP_POLYGON_OFFSET_POINT, on);
    state().setEnabled(GLStateTracker::CAP_POLYGON_OFFSET_LINE, on);
    // A positive bias pulls towards the camera; GL offsets pull towards it when negative.
    if (on) state().polygonOffset(-slopeScaleBias, -constantBias);
}

void GLRenderSystem::_setDepthBias(float constantBias, float slopeScaleBias) {
    mDepthBiasConstant = constantBias;
    mDepthBiasSlope = slopeScaleBias;
    applyDepthBias(constantBias, slopeScaleBias);
}

// ---- culling and polygon mode ---------------------------------------------------------------

void GLRenderSystem::applyCulling() {
    // The engine's front faces wind anticlockwise as seen by the camera. Upside-down targets
    // and the inverted-winding switch each mirror the winding.
    const bool flip = isFlipping() != mInvertVertexWinding;
    GLenum face = GL_BACK;
    switch (mCullingMode) {
    case CULL_NONE: state().setEnabled(GLStateTracker::CAP_CULL_FACE, false); return;
    case CULL_CLOCKWISE: face = flip ? GL_FRONT : GL_BACK; break;
    case CULL_ANTICLOCKWISE: face = flip ? GL_BACK : GL_FRONT; break;
    }
    state().setEnabled(GLStateTracker::CAP_CULL_FACE, true);
    state().cullFace(face);
}

void GLRenderSystem::_setCullingMode(CullingMode mode) {
    mCullingMode = mode;
    applyCulling();
}

void GLRenderSystem::_setPolygonMode(PolygonMode level) {
    state().polygonMode(GLMappings::polygonMode(level));
}

// ---- stencil --------------------------------------------------------------------------------

void GLRenderSystem::setStencilCheckEnabled(bool enabled) {
    state().setEnabled(GLStateTracker::CAP_STENCIL_TEST, enabled);
}

// Sends the operations kept in mStencilOps, so they can be worked out again without the caller's
// parameters. The second argument of stencilOperation asks for the inverse operation.
void GLRenderSystem::applyStencilOps() {
    const StencilOperation fail = mStencilOps[0], depthFail = mStencilOps[1], pass = mStencilOps[2];
    if (mTwoSidedStencil) {
        // Back faces take the operations as given, front faces their inverse; a mirrored
        // winding swaps which faces are which.
        const bool flip = isFlipping() != mInvertVertexWinding;
        glStencilOpSeparate(GL_BACK, GLMappings::stencilOperation(fail, flip),
                            GLMappings::stencilOperation(depthFail, flip), GLMappings::stencilOperation(pass, flip));
        glStencilOpSeparate(GL_FRONT, GLMappings::stencilOperation(fail, !flip),
                            GLMappings::stencilOperation(depthFail, !flip), GLMappings::stencilOperation(pass, !flip));
    } else {
        glStencilOp(GLMappings::stencilOperation(fail), GLMappings::stencilOperation(depthFail),
                    GLMappings::stencilOperation(pass));
    }
}

void GLRenderSystem::setStencilBufferParams(CompareFunction func, uint32 refValue, uint32 mask,
                                            StencilOperation stencilFailOp, StencilOperation depthFailOp,
                                            StencilOperation passOp, bool twoSidedOperation) {
    // Without the capability the request falls back to the same operations for both faces, and
    // glStencilOpSeparate is not called.
    const bool twoSided =
        twoSidedOperation && mCurrentCapabilities && mCurrentCapabilities->hasCapability(RSC_TWO_SIDED_STENCIL);
    mTwoSidedStencil = twoSided;
    mStencilOps[0] = stencilFailOp;
    mStencilOps[1] = depthFailOp;
    mStencilOps[2] = passOp;
    // One mask serves twice: here it limits which bits are written, and in glStencilFunc it limits
    // which bits of the reference and the stored value are compared.
    state().stencilMask(mask);
    glStencilFunc(GLMappings::compareFunction(func), static_cast<GLint>(refValue), mask);
    applyStencilOps();
}

// ---- scissor and clip planes ----------------------------------------------------------------

void GLRenderSystem::applyScissor() {
    const GLint* r = mUserScissor ? mUserScissorRect : mViewportRect;
    state().scissor(r[0], r[1], r[2], r[3]);
}

// Takes edges counted from the top left and stores them as GL's origin and size. Disabling keeps
// the old rectangle but stops using it.
void GLRenderSystem::setScissorTest(bool enabled, size_t left, size_t top, size_t right, size_t bottom) {
    mUserScissor = enabled;
    if (enabled) {
        const GLint targetHeight = mActiveRenderTarget ? static_cast<GLint>(mActiveRenderTarget->getHeight()) : 0;
        const GLint l = static_cast<GLint>(left), t = static_cast<GLint>(top);
        // The edges are unsigned, so subtracting a larger left from right would wrap to a huge
        // width. Reversed edges give zero instead, and nothing is drawn.
        const GLint w = static_cast<GLint>(right > left ? right - left : 0);
        const GLint h = static_cast<GLint>(bottom > top ? bottom - top : 0);
        mUserScissorRect[0] = l;
        // Windows count rows from the bottom in GL; upside-down targets already match.
        mUserScissorRect[1] = isFlipping() ? t : targetHeight - t - h;
        mUserScissorRect[2] = w;
        mUserScissorRect[3] = h;
    }
    applyScissor();
}

void GLRenderSystem::setClipPlanesImpl(const PlaneList& clipPlanes) {
    // Planes are in world space; GL fixes them in eye space through the modelview matrix.
    glMatrixMode(GL_MODELVIEW);
    // The current modelview matrix is saved here and restored at the end, so loading the plain
    // view matrix does not disturb the one used for drawing.
    glPushMatrix();
    GLfloat view[16];
    GLMappings::toGL(mViewMatrix, view);
    glLoadMatrixf(view);
    // Planes beyond the limit are dropped from the end of the list. The inner maximum keeps a
    // negative limit from turning into a huge unsigned count.
    const size_t count = std::min(clipPlanes.size(), static_cast<size_t>(std::max(mMaxClipPlanes, 0)));
    for (size_t i = 0; i < count; ++i) {
        const Plane& p = clipPlanes[i];
        const GLdouble eq[4] = {p.normal.x, p.normal.y, p.normal.z, p.d};
        glClipPlane(static_cast<GLenum>(GL_CLIP_PLANE0 + i), eq);
        state().setClipPlaneEnabled(i, true);
    }
    // Switches off planes left from the previous call. Going from four planes to two disables 2
    // and 3, and an empty list disables all that were in use. mClipPlanesInUse may only be updated
    // after this loop.
    for (size_t i = count; i < mClipPlanesInUse; ++i) state().setClipPlaneEnabled(i, false);
    mClipPlanesInUse = count;
    glPopMatrix();
}

} // namespace Zorv
