// Fixed-function texture units: how a layer combines with the layers below it (GL_COMBINE),
// how its coordinates are calculated (sphere, reflection and normal maps, projective
// texturing) and its texture matrix.
#include "ZorvGLRenderSystem.h"

#include <algorithm>

#include "ZorvFrustum.h"
#include "ZorvGLMappings.h"
#include "ZorvGLStateTracker.h"

namespace Zorv {

namespace {

using GLMappings::toGL;

GLint combineSource(LayerBlendSource src) {
    switch (src) {
    case LBS_CURRENT: return GL_PREVIOUS;
    case LBS_TEXTURE: return GL_TEXTURE;
    case LBS_DIFFUSE: return GL_PRIMARY_COLOR;
    // The combiners cannot read the specular colour, which is added after them (separate
    // specular): the diffuse colour stands in.
    case LBS_SPECULAR: return GL_PRIMARY_COLOR;
    case LBS_MANUAL: return GL_CONSTANT;
    }
    return GL_PREVIOUS;
}

float clamp01(float v) { return std::min(1.0f, std::max(0.0f, v)); }

/// Whether `op` on two known values gives a known value (it reads no other source).
bool isConstantOperation(LayerBlendOperationEx op) {
    switch (op) {
    case LBX_SOURCE1:
    case LBX_SOURCE2:
    case LBX_MODULATE:
    case LBX_MODULATE_X2:
    case LBX_MODULATE_X4:
    case LBX_ADD:
    case LBX_ADD_SIGNED:
    case LBX_ADD_SMOOTH:
    case LBX_SUBTRACT:
    case LBX_BLEND_MANUAL:
    case LBX_DOTPRODUCT: return true;
    case LBX_BLEND_DIFFUSE_ALPHA:
    case LBX_BLEND_TEXTURE_ALPHA:
    case LBX_BLEND_CURRENT_ALPHA:
    case LBX_BLEND_DIFFUSE_COLOUR: return false;
    }
    return false;
}

/// `op` on one channel of two known values (the dot product is done by the caller).
float evaluate(LayerBlendOperationEx op, float a, float b, float factor) {
    switch (op) {
    case LBX_SOURCE1: return a;
    case LBX_SOURCE2: return b;
    case LBX_MODULATE: return a * b;
    case LBX_MODULATE_X2: return clamp01(2 * a * b);
    case LBX_MODULATE_X4: return clamp01(4 * a * b);
    case LBX_ADD: return clamp01(a + b);
    case LBX_ADD_SIGNED: return clamp01(a + b - 0.5f);
    case LBX_ADD_SMOOTH: return clamp01(a + b - a * b);
    case LBX_SUBTRACT: return clamp01(a - b);
    case LBX_BLEND_MANUAL: return a * factor + b * (1 - factor);
    case LBX_DOTPRODUCT:
    case LBX_BLEND_DIFFUSE_ALPHA:
    case LBX_BLEND_TEXTURE_ALPHA:
    case LBX_BLEND_CURRENT_ALPHA:
    case LBX_BLEND_DIFFUSE_COLOUR: break;
    }
    return a;
}

} // namespace

void GLRenderSystem::_setTextureBlendMode(size_t unit, const LayerBlendModeEx& bm) {
    if (unit >= mFixedFunctionUnits) return;
    state().activeTexture(unit);
    UnitTexturing& ut = mUnitTexturing[unit];
    const bool colour = bm.blendType == LBT_COLOUR;
    const GLint operand = colour ? GL_SRC_COLOR : GL_SRC_ALPHA;
    const bool manual1 = bm.source1 == LBS_MANUAL, manual2 = bm.source2 == LBS_MANUAL;
    // The constant colour is the one place for manual values: red, green and blue for the
    // colour operation, alpha for the alpha operation.
    auto setConstant = [&](const ColourValue& c, float alpha) {
        if (colour) {
            ut.constant.r = c.r;
            ut.constant.g = c.g;
            ut.constant.b = c.b;
        } else {
            ut.constant.a = alpha;
        }
    };

    GLint func = GL_MODULATE;
    GLfloat scale = 1.0f;
    GLint src[3] = {combineSource(bm.source1), combineSource(bm.source2), GL_CONSTANT};
    GLint op[3] = {operand, operand, operand};

    if (manual1 && manual2 && isConstantOperation(bm.operation)) {
        // Both sources known: the result is known too, and replaces what is below.
        ColourValue result;
        const ColourValue &a = bm.colourArg1, &b = bm.colourArg2;
        if (bm.operation == LBX_DOTPRODUCT) {
            const float dot = clamp01(4 * ((a.r - 0.5f) * (b.r - 0.5f) + (a.g - 0.5f) * (b.g - 0.5f) +
                                           (a.b - 0.5f) * (b.b - 0.5f)));
            result = ColourValue(dot, dot, dot, dot);
        } else {
            result = ColourValue(evaluate(bm.operation, a.r, b.r, bm.factor), evaluate(bm.operation, a.g, b.g, bm.factor),
                                 evaluate(bm.operation, a.b, b.b, bm.factor), 1.0f);
        }
        const float alpha = bm.operation == LBX_DOTPRODUCT ? result.a
                                                           : evaluate(bm.operation, bm.alphaArg1, bm.alphaArg2, bm.factor);
        setConstant(result, alpha);
        func = GL_REPLACE;
        src[0] = GL_CONSTANT;
    } else {
        if (manual1) setConstant(bm.colourArg1, bm.alphaArg1);
        if (manual2) setConstant(bm.colourArg2, bm.alphaArg2);
        const bool constantFree = !manual1 && !manual2;
        switch (bm.operation) {
        case LBX_SOURCE1: func = GL_REPLACE; break;
        case LBX_SOURCE2:
            func = GL_REPLACE;
            src[0] = src[1];
            break;
        case LBX_MODULATE: func = GL_MODULATE; break;
        case LBX_MODULATE_X2:
            func = GL_MODULATE;
            scale = 2.0f;
            break;
        case LBX_MODULATE_X4:
            func = GL_MODULATE;
            scale = 4.0f;
            break;
        case LBX_ADD: func = GL_ADD; break;
        case LBX_ADD_SIGNED: func = GL_ADD_SIGNED; break;
        case LBX_ADD_SMOOTH:
            // s1 + s2 - s1 s2 = 1 x s1 + s2 x (1 - s1): an interpolation of one and source 2 by
            // source 1. With a manual source the constant is taken, and s1 stands in for the one.
            func = GL_INTERPOLATE;
            src[2] = src[0];
            if (constantFree) {
                setConstant(ColourValue::White, 1.0f);
                src[0] = GL_CONSTANT;
            }
            break;
        case LBX_SUBTRACT: func = GL_SUBTRACT; break;
        case LBX_BLEND_DIFFUSE_ALPHA:
            func = GL_INTERPOLATE;
            src[2] = GL_PRIMARY_COLOR;
            op[2] = GL_SRC_ALPHA;
            break;
        case LBX_BLEND_TEXTURE_ALPHA:
            func = GL_INTERPOLATE;
            src[2] = GL_TEXTURE;
            op[2] = GL_SRC_ALPHA;
            break;
        case LBX_BLEND_CURRENT_ALPHA:
            func = GL_INTERPOLATE;
            src[2] = GL_PREVIOUS;
            op[2] = GL_SRC_ALPHA;
            break;
        case LBX_BLEND_MANUAL:
            func = GL_INTERPOLATE;
            src[2] = GL_CONSTANT;
            if (colour && constantFree) {
                // The factor in red, green and blue, leaving alpha to the alpha operation.
                setConstant(ColourValue(bm.factor, bm.factor, bm.factor), 0);
                op[2] = GL_SRC_COLOR;
            } else {
                // The factor in alpha (shared with a manual alpha, which then loses).
                ut.constant.a = bm.factor;
                op[2] = GL_SRC_ALPHA;
            }
            break;
        case LBX_DOTPRODUCT:
            // GL has no dot product of alphas: the alpha operation modulates instead.
            func = colour ? GL_DOT3_RGB : GL_MODULATE;
            break;
        case LBX_BLEND_DIFFUSE_COLOUR:
            func = GL_INTERPOLATE;
            src[2] = GL_PRIMARY_COLOR;
            op[2] = operand;
            break;
        }
    }

    glTexEnvi(GL_TEXTURE_ENV, GL_TEXTURE_ENV_MODE, GL_COMBINE);
    glTexEnvi(GL_TEXTURE_ENV, colour ? GL_COMBINE_RGB : GL_COMBINE_ALPHA, func);
    const GLenum srcNames[2][3] = {{GL_SRC0_RGB, GL_SRC1_RGB, GL_SRC2_RGB}, {GL_SRC0_ALPHA, GL_SRC1_ALPHA, GL_SRC2_ALPHA}};
    const GLenum opNames[2][3] = {{GL_OPERAND0_RGB, GL_OPERAND1_RGB, GL_OPERAND2_RGB},
                                  {GL_OPERAND0_ALPHA, GL_OPERAND1_ALPHA, GL_OPERAND2_ALPHA}};
    const int kind = colour ? 0 : 1;
    for (int i = 0; i < 3; ++i) {
        glTexEnvi(GL_TEXTURE_ENV, srcNames[kind][i], src[i]);
        // Alpha operands read alpha only.
        glTexEnvi(GL_TEXTURE_ENV, opNames[kind][i], colour ? op[i] : GL_SRC_ALPHA);
    }
    glTexEnvf(GL_TEXTURE_ENV, colour ? GL_RGB_SCALE : GL_ALPHA_SCALE, scale);
    const GLfloat constant[4] = {ut.constant.r, ut.constant.g, ut.constant.b, ut.constant.a};
    glTexEnvfv(GL_TEXTURE_ENV, GL_TEXTURE_ENV_COLOR, constant);
}

void GLRenderSystem::_setTextureCoordCalculation(size_t unit, TexCoordCalcMethod m, const Frustum* frustum) {
    if (unit >= mFixedFunctionUnits) return;
    GLStateTracker& state = this->state();
    UnitTexturing& ut = mUnitTexturing[unit];
    ut.calculation = m;
    ut.projector = m == TEXCALC_PROJECTIVE_TEXTURE ? frustum : nullptr;
    GLint mode = 0;
    unsigned gen = GLStateTracker::TEXGEN_S | GLStateTracker::TEXGEN_T;
    switch (m) {
    case TEXCALC_NONE: gen = 0; break;
    // The planar map is the sphere map's projection of the eye-space reflection, as far as the
    // fixed pipeline goes.
    case TEXCALC_ENVIRONMENT_MAP:
    case TEXCALC_ENVIRONMENT_MAP_PLANAR: mode = GL_SPHERE_MAP; break;
    case TEXCALC_ENVIRONMENT_MAP_REFLECTION:
        mode = GL_REFLECTION_MAP;
        gen |= GLStateTracker::TEXGEN_R;
        break;
    case TEXCALC_ENVIRONMENT_MAP_NORMAL:
        mode = GL_NORMAL_MAP;
        gen |= GLStateTracker::TEXGEN_R;
        break;
    case TEXCALC_PROJECTIVE_TEXTURE:
        if (!frustum) {
            ut.calculation = TEXCALC_NONE;
            gen = 0;
            break;
        }
        mode = GL_EYE_LINEAR;
        gen |= GLStateTracker::TEXGEN_R | GLStateTracker::TEXGEN_Q;
        break;
    }
    if (mode) {
        state.activeTexture(unit);
        const GLenum coords[4] = {GL_S, GL_T, GL_R, GL_Q};
        for (int i = 0; i < 4; ++i)
            if (gen & (1u << i)) glTexGeni(coords[i], GL_TEXTURE_GEN_MODE, mode);
        if (mode == GL_EYE_LINEAR) {
            // Eye planes are fixed through the modelview matrix current when given: with the
            // identity they give the eye-space position itself, which the texture matrix takes on.
            glMatrixMode(GL_MODELVIEW);
            glPushMatrix();
            glLoadIdentity();
            const GLfloat planes[4][4] = {{1, 0, 0, 0}, {0, 1, 0, 0}, {0, 0, 1, 0}, {0, 0, 0, 1}};
            for (int i = 0; i < 4; ++i) glTexGenfv(coords[i], GL_EYE_PLANE, planes[i]);
            glPopMatrix();
        }
    }
    state.setTexGenEnabled(unit, gen);
    applyTextureMatrix(unit);
}

void GLRenderSystem::applyTextureMatrix(size_t unit) {
    const UnitTexturing& ut = mUnitTexturing[unit];
    Matrix4 m = ut.transform;
    switch (ut.calculation) {
    case TEXCALC_NONE:
    case TEXCALC_ENVIRONMENT_MAP:
    case TEXCALC_ENVIRONMENT_MAP_PLANAR: break;
    case TEXCALC_ENVIRONMENT_MAP_REFLECTION:
    case TEXCALC_ENVIRONMENT_MAP_NORMAL: {
        // GL makes the vectors in eye space; cube maps are in world space: undo the view's rotation.
        Matrix4 inverseRotation = Matrix4::IDENTITY;
        for (size_t r = 0; r < 3; ++r)
            for (size_t c = 0; c < 3; ++c) inverseRotation[r][c] = mViewMatrix[c][r];
        m = m * inverseRotation;
        break;
    }
    case TEXCALC_PROJECTIVE_TEXTURE: {
        // Eye space back to world space, into the projector's clip space, then to texture
        // space (v runs downwards: the top of the projector's picture is the texture's first row).
        Matrix4 bias(0.5f, 0, 0, 0.5f, 0, -0.5f, 0, 0.5f, 0, 0, 1, 0, 0, 0, 0, 1);
        Matrix4 world = mViewMatrix.inverse();
        Matrix4 projectorView = ut.projector->getViewMatrix();
        // Rendering relative to the camera: positions are relative to that origin.
        if (mTexProjRelative) {
            Matrix4 back = Matrix4::IDENTITY;
            back.setTrans(mTexProjRelativeOrigin);
            projectorView = projectorView * back;
        }
        m = m * bias * ut.projector->getProjectionMatrix() * projectorView * world;
        break;
    }
    }
    state().activeTexture(unit);
    GLfloat mat[16];
    toGL(m, mat);
    glMatrixMode(GL_TEXTURE);
    glLoadMatrixf(mat);
    glMatrixMode(GL_MODELVIEW);
}

void GLRenderSystem::_setTextureMatrix(size_t unit, const Matrix4& xform) {
    if (unit >= mFixedFunctionUnits) return;
    mUnitTexturing[unit].transform = xform;
    applyTextureMatrix(unit);
}

} // namespace Zorv
