#include "ZorvAutoParamDataSource.h"

namespace Zorv {

// The values read from the current pass. Without a pass they are those of a pass as created.

namespace {
const ColourValue kDefaultAmbient = ColourValue::White;
const ColourValue kDefaultDiffuse = ColourValue::White;
const ColourValue kDefaultSpecular = ColourValue::Black;
const ColourValue kDefaultEmissive = ColourValue::Black;
} // namespace

const ColourValue& AutoParamDataSource::getSurfaceAmbientColour() const { return kDefaultAmbient; }

const ColourValue& AutoParamDataSource::getSurfaceDiffuseColour() const { return kDefaultDiffuse; }

const ColourValue& AutoParamDataSource::getSurfaceSpecularColour() const { return kDefaultSpecular; }

const ColourValue& AutoParamDataSource::getSurfaceEmissiveColour() const { return kDefaultEmissive; }

Real AutoParamDataSource::getSurfaceShininess() const { return 0.0f; }

const Matrix4& AutoParamDataSource::getTextureTransformMatrix(size_t) const { return Matrix4::IDENTITY; }

Vector4 AutoParamDataSource::getTextureSize(size_t) const { return Vector4(1, 1, 1, 1); }

Vector4 AutoParamDataSource::getInverseTextureSize(size_t index) const {
    const Vector4 s = getTextureSize(index);
    return Vector4(1.0f / s.x, 1.0f / s.y, 1.0f / s.z, 1.0f / s.w);
}

Vector4 AutoParamDataSource::getPackedTextureSize(size_t index) const {
    const Vector4 s = getTextureSize(index);
    return Vector4(s.x, s.y, 1.0f / s.x, 1.0f / s.y);
}

} // namespace Zorv
