// Transforms, fixed-function lighting, surface parameters, points and fog.
#include "ZorvGLRenderSystem.h"

#include <algorithm>

#include "ZorvGLMappings.h"
#include "ZorvGLStateTracker.h"
#include "ZorvHashedVector.h"
#include "ZorvLight.h"
#include "ZorvMath.h"

namespace Zorv {

namespace {

using GLMappings::toGL;

void toGL(const ColourValue& c, GLfloat out[4]) {
    out[0] = c.r;
    out[1] = c.g;
    out[2] = c.b;
    out[3] = c.a;
}

} // namespace

void GLRenderSystem::loadModelView() {
    GLfloat mat[16];
    toGL(mViewMatrix * mWorldMatrix, mat);
    // Every other matrix edit returns to the modelview mode, so it is current here.
    glLoadMatrixf(mat);
    mModelViewDirty = false;
}

// The modelview matrix reaches GL with the next draw (lights and clip planes load the view
// matrix they need themselves): a matrix set and replaced before drawing costs no GL call.
void GLRenderSystem::_setWorldMatrix(const Matrix4& m) {
    mWorldMatrix = m;
    mModelViewDirty = true;
}

void GLRenderSystem::_setViewMatrix(const Matrix4& m) {
    mViewMatrix = m;
    mModelViewDirty = true;
    // Clip planes are given in world space and fixed in eye space when sent: they follow the view.
    if (!mClipPlanes.empty()) mClipPlanesDirty = true;
    // Coordinates calculated in eye space are taken back to world space through the view.
    for (size_t unit = 0; unit < mFixedFunctionUnits; ++unit)
        if (mUnitTexturing[unit].calculation != TEXCALC_NONE) applyTextureMatrix(unit);
}

void GLRenderSystem::_setProjectionMatrix(const Matrix4& m) {
    mProjectionMatrix = m;
    Matrix4 proj = m;
    // Targets read back upside down (render textures) are drawn upside down.
    if (isFlipping())
        for (size_t col = 0; col < 4; ++col) proj[1][col] = -proj[1][col];
    GLfloat mat[16];
    toGL(proj, mat);
    glMatrixMode(GL_PROJECTION);
    glLoadMatrixf(mat);
    glMatrixMode(GL_MODELVIEW);
}

void GLRenderSystem::setAmbientLight(float r, float g, float b) {
    const GLfloat ambient[4] = {r, g, b, 1.0f};
    glLightModelfv(GL_LIGHT_MODEL_AMBIENT, ambient);
}

void GLRenderSystem::setShadingType(ShadeOptions so) { glShadeModel(GLMappings::shadeModel(so)); }

void GLRenderSystem::setLightingEnabled(bool enabled) { state().setEnabled(GLStateTracker::CAP_LIGHTING, enabled); }

void GLRenderSystem::_useLights(const LightList& lights, unsigned short limit) {
    // Positions and directions are world-space: with the view matrix loaded, GL keeps them in
    // eye space, where lighting is computed.
    glMatrixMode(GL_MODELVIEW);
    glPushMatrix();
    GLfloat view[16];
    toGL(mViewMatrix, view);
    glLoadMatrixf(view);

    const size_t count = std::min<size_t>({lights.size(), static_cast<size_t>(limit), kMaxLights});
    size_t i = 0;
    for (auto it = lights.begin(); i < count && it != lights.end(); ++it, ++i) {
        const Light* light = *it;
        const GLenum id = static_cast<GLenum>(GL_LIGHT0 + i);
        if (!light) {
            state().setLightEnabled(i, false);
            continue;
        }
        GLfloat colour[4];
        const Real power = light->getPowerScale();
        toGL(light->getDiffuseColour() * power, colour);
        colour[3] = 1.0f;
        glLightfv(id, GL_DIFFUSE, colour);
        toGL(light->getSpecularColour() * power, colour);
        colour[3] = 1.0f;
        glLightfv(id, GL_SPECULAR, colour);
        const GLfloat black[4] = {0, 0, 0, 1};
        glLightfv(id, GL_AMBIENT, black);

        const Vector4 pos = light->getAs4DVector();
        const GLfloat p[4] = {pos.x, pos.y, pos.z, pos.w};
        glLightfv(id, GL_POSITION, p);
        if (light->getType() == Light::LT_SPOTLIGHT) {
            const Vector3& dir = light->getDerivedDirection();
            const GLfloat d[3] = {dir.x, dir.y, dir.z};
            glLightfv(id, GL_SPOT_DIRECTION, d);
            // GL's cut-off is the half angle of the cone, at most 90 degrees.
            const Real cutoff = std::min<Real>(light->getSpotlightOuterAngle().valueDegrees() * 0.5f, 90.0f);
            glLightf(id, GL_SPOT_CUTOFF, cutoff);
            glLightf(id, GL_SPOT_EXPONENT, std::min<Real>(std::max<Real>(light->getSpotlightFalloff(), 0.0f), 128.0f));
        } else {
            glLightf(id, GL_SPOT_CUTOFF, 180.0f);
        }
        glLightf(id, GL_CONSTANT_ATTENUATION, light->getAttenuationConstant());
        glLightf(id, GL_LINEAR_ATTENUATION, light->getAttenuationLinear());
        glLightf(id, GL_QUADRATIC_ATTENUATION, light->getAttenuationQuadric());
        state().setLightEnabled(i, true);
    }
    for (size_t j = i; j < mLightsInUse; ++j) state().setLightEnabled(j, false);
    mLightsInUse = i;
    glPopMatrix();
}

void GLRenderSystem::_setSurfaceParams(const ColourValue& ambient, const ColourValue& diffuse,
                                       const ColourValue& specular, const ColourValue& emissive, Real shininess,
                                       TrackVertexColourType tracking) {
    // GL tracks one material colour (or ambient and diffuse together) from the vertex colour.
    if (tracking != TVC_NONE) {
        GLenum mode = GL_AMBIENT_AND_DIFFUSE;
        if ((tracking & TVC_AMBIENT) && (tracking & TVC_DIFFUSE))
            mode = GL_AMBIENT_AND_DIFFUSE;
        else if (tracking & TVC_AMBIENT)
            mode = GL_AMBIENT;
        else if (tracking & TVC_DIFFUSE)
            mode = GL_DIFFUSE;
        else if (tracking & TVC_SPECULAR)
            mode = GL_SPECULAR;
        else if (tracking & TVC_EMISSIVE)
            mode = GL_EMISSION;
        glColorMaterial(GL_FRONT_AND_BACK, mode);
        state().setEnabled(GLStateTracker::CAP_COLOR_MATERIAL, true);
    } else {
        state().setEnabled(GLStateTracker::CAP_COLOR_MATERIAL, false);
    }
    GLfloat c[4];
    toGL(diffuse, c);
    glMaterialfv(GL_FRONT_AND_BACK, GL_DIFFUSE, c);
    toGL(ambient, c);
    glMaterialfv(GL_FRONT_AND_BACK, GL_AMBIENT, c);
    toGL(specular, c);
    glMaterialfv(GL_FRONT_AND_BACK, GL_SPECULAR, c);
    toGL(emissive, c);
    glMaterialfv(GL_FRONT_AND_BACK, GL_EMISSION, c);
    glMaterialf(GL_FRONT_AND_BACK, GL_SHININESS, std::min<Real>(std::max<Real>(shininess, 0.0f), 128.0f));
}

void GLRenderSystem::_setPointSpritesEnabled(bool enabled) {
    GLStateTracker& state = this->state();
    state.setEnabled(GLStateTracker::CAP_POINT_SPRITE, enabled);
    // Every unit's coordinates run across the sprite.
    for (size_t u = 0; u < mFixedFunctionUnits; ++u) {
        state.activeTexture(u);
        glTexEnvi(GL_POINT_SPRITE, GL_COORD_REPLACE, enabled ? GL_TRUE : GL_FALSE);
    }
}

void GLRenderSystem::_setPointParameters(Real size, bool attenuationEnabled, Real constant, Real linear,
                                         Real quadratic, Real minSize, Real maxSize) {
    const Real capsMax = mCurrentCapabilities ? mCurrentCapabilities->getMaxPointSize() : 1.0f;
    if (maxSize <= 0.0f || (capsMax > 0.0f && maxSize > capsMax)) maxSize = capsMax > 0.0f ? capsMax : 1.0f;
    glPointSize(std::max<Real>(size, 0.0f) > 0.0f ? size : 1.0f);
    if (attenuationEnabled) {
        const GLfloat att[3] = {constant, linear, quadratic};
        glPointParameterfv(GL_POINT_DISTANCE_ATTENUATION, att);
        glPointParameterf(GL_POINT_SIZE_MIN, std::max<Real>(minSize, 0.0f));
        glPointParameterf(GL_POINT_SIZE_MAX, maxSize);
    } else {
        const GLfloat none[3] = {1.0f, 0.0f, 0.0f};
        glPointParameterfv(GL_POINT_DISTANCE_ATTENUATION, none);
        glPointParameterf(GL_POINT_SIZE_MIN, 0.0f);
        glPointParameterf(GL_POINT_SIZE_MAX, maxSize);
    }
}

void GLRenderSystem::setNormaliseNormals(bool normalise) {
    state().setEnabled(GLStateTracker::CAP_NORMALIZE, normalise);
}

void GLRenderSystem::_setFog(FogMode mode, const ColourValue& colour, Real expDensity, Real linearStart,
                             Real linearEnd) {
    const GLenum glMode = GLMappings::fogMode(mode);
    if (glMode == GL_NONE) {
        state().setEnabled(GLStateTracker::CAP_FOG, false);
        return;
    }
    state().setEnabled(GLStateTracker::CAP_FOG, true);
    glFogi(GL_FOG_COORD_SRC, GL_FRAGMENT_DEPTH);
    glFogi(GL_FOG_MODE, static_cast<GLint>(glMode));
    GLfloat c[4];
    toGL(colour, c);
    glFogfv(GL_FOG_COLOR, c);
    glFogf(GL_FOG_DENSITY, expDensity);
    glFogf(GL_FOG_START, linearStart);
    glFogf(GL_FOG_END, linearEnd);
}

} // namespace Zorv
