/*
 * Reads surface colours, texture transforms and texture sizes from the current pass, and the time
 * from the controller manager, with substitutes when either is absent. Nothing is cached here, so
 * a change to the pass shows up at the next request.
 */
#include "ZorvAutoParamDataSource.h"

#include "ZorvControllerManager.h"
#include "ZorvPass.h"
#include "ZorvTexture.h"
#include "ZorvTextureUnitState.h"

namespace Zorv {

// The values read from the current pass (without a pass, those of a pass as created) and from
// the controller manager's clock.

namespace {

// Named constants because the colour getters return references, which must not refer to a
// temporary.
const ColourValue kDefaultAmbient = ColourValue::White;
const ColourValue kDefaultDiffuse = ColourValue::White;
const ColourValue kDefaultSpecular = ColourValue::Black;
const ColourValue kDefaultEmissive = ColourValue::Black;

// Folds a missing pass and an index past the last unit into one null result, so callers test once.
const TextureUnitState* unit(const Pass* pass, size_t index) {
    if (!pass || index >= pass->getNumTextureUnitStates()) return nullptr;
    return pass->getTextureUnitState(static_cast<unsigned short>(index));
}

} // namespace

const ColourValue& AutoParamDataSource::getSurfaceAmbientColour() const {
    return mCurrentPass ? mCurrentPass->getAmbient() : kDefaultAmbient;
}

const ColourValue& AutoParamDataSource::getSurfaceDiffuseColour() const {
    return mCurrentPass ? mCurrentPass->getDiffuse() : kDefaultDiffuse;
}

const ColourValue& AutoParamDataSource::getSurfaceSpecularColour() const {
    return mCurrentPass ? mCurrentPass->getSpecular() : kDefaultSpecular;
}

const ColourValue& AutoParamDataSource::getSurfaceEmissiveColour() const {
    return mCurrentPass ? mCurrentPass->getSelfIllumination() : kDefaultEmissive;
}

Real AutoParamDataSource::getSurfaceShininess() const { return mCurrentPass ? mCurrentPass->getShininess() : 0.0f; }

const Matrix4& AutoParamDataSource::getTextureTransformMatrix(size_t index) const {
    const TextureUnitState* t = unit(mCurrentPass, index);
    return t ? t->getTextureTransform() : Matrix4::IDENTITY;
}

// Width, height, depth and 1. A missing unit or texture reports all ones, so the reciprocals taken
// by the two functions below are also 1.
Vector4 AutoParamDataSource::getTextureSize(size_t index) const {
    const TextureUnitState* t = unit(mCurrentPass, index);
    if (!t) return Vector4(1, 1, 1, 1);
    const TexturePtr& tex = t->_getTexturePtr();
    if (tex.isNull()) return Vector4(1, 1, 1, 1);
    return Vector4(static_cast<Real>(tex->getWidth()), static_cast<Real>(tex->getHeight()),
                   static_cast<Real>(tex->getDepth()), 1.0f);
}

Vector4 AutoParamDataSource::getInverseTextureSize(size_t index) const {
    const Vector4 s = getTextureSize(index);
    return Vector4(1.0f / s.x, 1.0f / s.y, 1.0f / s.z, 1.0f / s.w);
}

// A 256 by 128 texture gives (256, 128, 0.00390625, 0.0078125): the size, then the step of one
// texel.
Vector4 AutoParamDataSource::getPackedTextureSize(size_t index) const {
    const Vector4 s = getTextureSize(index);
    return Vector4(s.x, s.y, 1.0f / s.x, 1.0f / s.y);
}

// The controller manager's clock takes precedence; the value from setTimeValues counts just while
// no manager exists. The cyclic time getters build on this.
Real AutoParamDataSource::getTime() const {
    if (const ControllerManager* cm = ControllerManager::getSingletonPtr()) return cm->getElapsedTime();
    return mElapsedTime;
}

Real AutoParamDataSource::getFrameTime() const {
    if (const ControllerManager* cm = ControllerManager::getSingletonPtr())
        return cm->getFrameTimeSource()->getValue();
    return mFrameTime;
}

} // namespace Zorv
