/*
 * Holds a light's settings and derives its world-space position and direction from the node it is
 * attached to. Setters and node notifications raise dirty flags; update() recomputes when a getter
 * next needs the values, first the world transform and then the camera-relative position that
 * depends on it. The animable classes let generic animation code read and write single settings
 * through the light's accessors. LightFactory builds a light from optional text parameters and
 * deletes it again.
 */
#include "ZorvLight.h"

#include "ZorvCamera.h"
#include "ZorvException.h"
#include "ZorvNode.h"
#include "ZorvQuaternion.h"
#include "ZorvSceneManager.h"
#include "ZorvStringConverter.h"

namespace Zorv {

Light::Light() = default;

Light::Light(const String& name) : MovableObject(name) {}

Light::~Light() = default;

// ---- placement -----------------------------------------------------------------------

void Light::setPosition(Real x, Real y, Real z) { setPosition(Vector3(x, y, z)); }

void Light::setPosition(const Vector3& vec) {
    mPosition = vec;
    mDerivedTransformDirty = true;
    mDerivedCamRelativeDirty = true;
}

void Light::setDirection(Real x, Real y, Real z) { setDirection(Vector3(x, y, z)); }

// The vector is stored at the length it is given; update() only rotates it into world space.
void Light::setDirection(const Vector3& vec) {
    mDirection = vec;
    mDerivedTransformDirty = true;
}

void Light::setSpotlightRange(const Radian& innerAngle, const Radian& outerAngle, Real falloff) {
    // The type has to be set before the angles. On failure the light keeps its old values, as the
    // throw comes first.
    if (mLightType != LT_SPOTLIGHT)
        ZORV_EXCEPT(Exception::ERR_INVALID_PARAMETERS, "setSpotlightRange is only valid for spotlights.",
                    "Light::setSpotlightRange");
    mSpotInner = innerAngle;
    mSpotOuter = outerAngle;
    mSpotFalloff = falloff;
}

void Light::setDiffuseColour(Real red, Real green, Real blue) {
    mDiffuse.r = red;
    mDiffuse.g = green;
    mDiffuse.b = blue;
}

void Light::setSpecularColour(Real red, Real green, Real blue) {
    mSpecular.r = red;
    mSpecular.g = green;
    mSpecular.b = blue;
}

void Light::setAttenuation(Real range, Real constant, Real linear, Real quadratic) {
    // None of these enter the derived transform, so no flag is raised. The range also serves as
    // shadow far clip distance for point and spot lights without one of their own.
    mRange = range;
    mAttenuationConst = constant;
    mAttenuationLinear = linear;
    mAttenuationQuad = quadratic;
}

// ---- derived values --------------------------------------------------------------------

void Light::update() const {
    // Example: a parent at (10, 0, 0) is turned 90 degrees about +Y, and the light has local
    // position and direction (0, 0, −1). Both turn into (−1, 0, 0), so the world position is (9,
    // 0, 0). With a camera at (4, 0, 0) the relative position is (5, 0, 0).
    if (mDerivedTransformDirty) {
        if (mParentNode) {
            // Orientation and position only: a node's scale must not move or bend its lights.
            const Quaternion& parentOrientation = mParentNode->_getDerivedOrientation();
            const Vector3& parentPosition = mParentNode->_getDerivedPosition();
            mDerivedDirection = parentOrientation * mDirection;
            mDerivedPosition = (parentOrientation * mPosition) + parentPosition;
        } else {
            mDerivedPosition = mPosition;
            mDerivedDirection = mDirection;
        }
        mDerivedTransformDirty = false;
        // A moved light is no longer where the camera-relative value says.
        mDerivedCamRelativeDirty = true;
    }
    // Must follow the step above, since it subtracts from mDerivedPosition. Without a camera the
    // flag stays raised until one is set. Camera movement is not noticed here; calling
    // _setCameraRelative again raises the flag, so that the camera's position is read afresh.
    if (mCameraToBeRelativeTo && mDerivedCamRelativeDirty) {
        mDerivedCamRelativePosition = mDerivedPosition - mCameraToBeRelativeTo->getDerivedPosition();
        mDerivedCamRelativeDirty = false;
    }
}

const Vector3& Light::getDerivedPosition(bool cameraRelative) const {
    update();
    // Falls back to the world position when no camera is set, so a caller asking for a relative
    // position may get either.
    if (cameraRelative && mCameraToBeRelativeTo) return mDerivedCamRelativePosition;
    return mDerivedPosition;
}

const Vector3& Light::getDerivedDirection() const {
    update();
    return mDerivedDirection;
}

// w is 0 for a direction and 1 for a position. A directional light shining along (0, −1, 0) gives
// (0, 1, 0, 0), pointing towards the light, so light.xyz − point × light.w yields a vector to the
// light in both cases.
Vector4 Light::getAs4DVector(bool cameraRelativeIfSet) const {
    if (mLightType == LT_DIRECTIONAL) {
        const Vector3& dir = getDerivedDirection();
        return Vector4(-dir.x, -dir.y, -dir.z, 0);
    }
    const Vector3& pos = getDerivedPosition(cameraRelativeIfSet);
    return Vector4(pos.x, pos.y, pos.z, 1);
}

void Light::_calcTempSquareDist(const Vector3& worldPos) {
    // A directional light has no meaningful position, so it gets 0 and compares as nearest.
    // Squared distances sort in the same order as distances and save a square root.
    if (mLightType == LT_DIRECTIONAL)
        tempSquareDist = 0;
    else
        tempSquareDist = worldPos.squaredDistance(getDerivedPosition());
}

// Null turns camera-relative values off, as update() and getDerivedPosition both test the pointer.
// The camera must stay alive until it is replaced or cleared.
void Light::_setCameraRelative(Camera* cam) {
    mCameraToBeRelativeTo = cam;
    mDerivedCamRelativeDirty = true;
}

// ---- shadows -------------------------------------------------------------------------

void Light::setShadowFarDistance(Real distance) {
    mOwnShadowFarDist = true;
    mShadowFarDist = distance;
    mShadowFarDistSquared = distance * distance;
}

// The stored distances remain but are ignored by both getters while the flag is down.
void Light::resetShadowFarDistance() { mOwnShadowFarDist = false; }

Real Light::getShadowFarDistance() const {
    if (mOwnShadowFarDist) return mShadowFarDist;
    // A light made outside a scene manager has no scene value to fall back on.
    return mManager ? mManager->getShadowFarDistance() : 0;
}

Real Light::getShadowFarDistanceSquared() const {
    // Has to choose by the same flag as getShadowFarDistance, or the two would describe different
    // distances.
    if (mOwnShadowFarDist) return mShadowFarDistSquared;
    return mManager ? mManager->getShadowFarDistanceSquared() : 0;
}

Real Light::_deriveShadowNearClipDistance(const Camera* maincam) const {
    // Zero or below counts as unset. maincam is then dereferenced, so it cannot be null in that
    // case.
    if (mShadowNearClipDist > 0) return mShadowNearClipDist;
    return maincam->getNearClipDistance();
}

Real Light::_deriveShadowFarClipDistance(const Camera*) const {
    // Unlike the near distance, 0 is an explicit value here and a negative one means unset. A
    // directional light falls back to 0, which Frustum treats as an infinite far plane.
    if (mShadowFarClipDist >= 0) return mShadowFarClipDist;
    return mLightType == LT_DIRECTIONAL ? 0 : mRange;
}

void Light::setCustomShadowCameraSetup(const ShadowCameraSetupPtr& customShadowSetup) {
    mCustomShadowCameraSetup = customShadowSetup;
}

void Light::resetCustomShadowCameraSetup() { mCustomShadowCameraSetup.setNull(); }

const ShadowCameraSetupPtr& Light::getCustomShadowCameraSetup() const { return mCustomShadowCameraSetup; }

// ---- custom parameters -----------------------------------------------------------------

void Light::setCustomParameter(uint16 index, const Vector4& value) { mCustomParameters[index] = value; }

const Vector4& Light::getCustomParameter(uint16 index) const {
    // An index that was never set throws here, while _updateCustomGpuParameter skips it and leaves
    // the constant in params unchanged.
    auto i = mCustomParameters.find(index);
    if (i == mCustomParameters.end())
        ZORV_EXCEPT(Exception::ERR_ITEM_NOT_FOUND, "Parameter at the given index was not found.",
                    "Light::getCustomParameter");
    return i->second;
}

void Light::_updateCustomGpuParameter(uint16 paramIndex, const GpuProgramParameters::AutoConstantEntry& constantEntry,
                                      GpuProgramParameters* params) const {
    auto i = mCustomParameters.find(paramIndex);
    if (i != mCustomParameters.end()) params->_writeRawConstant(constantEntry.physicalIndex, i->second, constantEntry.elementCount);
}

// ---- movable object --------------------------------------------------------------------

const String& Light::getMovableType() const { return LightFactory::FACTORY_TYPE_NAME; }

// A different parent, or none, changes the branch update() takes, so the derived values go stale
// even if the local ones are unchanged.
void Light::_notifyAttached(Node* parent, bool isTagPoint) {
    mDerivedTransformDirty = true;
    MovableObject::_notifyAttached(parent, isTagPoint);
}

// Marks the values without computing them, so several moves between two reads cost a single
// recalculation.
void Light::_notifyMoved() {
    mDerivedTransformDirty = true;
    MovableObject::_notifyMoved();
}

const AxisAlignedBox& Light::getBoundingBox() const {
    // Frustum::isVisible rejects a null box, so a light cannot be found by that test.
    static const AxisAlignedBox box; // null: a light has no extent
    return box;
}

uint32 Light::getTypeFlags() const { return SceneManager::LIGHT_TYPE_MASK; }

// ---- animable values -------------------------------------------------------------------

namespace {

// A delta is added to the light's current colour and written back, so successive deltas build up.
// The using declarations are needed because overriding one overload hides the base class's others.
// The light is held by raw pointer and must outlive this object.
class LightDiffuseColourValue : public AnimableValue {
public:
    explicit LightDiffuseColourValue(Light* l) : AnimableValue(COLOUR), mLight(l) {}
    void setValue(const ColourValue& val) override { mLight->setDiffuseColour(val); }
    void applyDeltaValue(const ColourValue& val) override { setValue(mLight->getDiffuseColour() + val); }
    void setCurrentStateAsBaseValue() override { setAsBaseValue(mLight->getDiffuseColour()); }
    using AnimableValue::applyDeltaValue;
    using AnimableValue::setValue;

private:
    Light* mLight;
};

// Works like LightDiffuseColourValue, on the specular colour.
class LightSpecularColourValue : public AnimableValue {
public:
    explicit LightSpecularColourValue(Light* l) : AnimableValue(COLOUR), mLight(l) {}
    void setValue(const ColourValue& val) override { mLight->setSpecularColour(val); }
    void applyDeltaValue(const ColourValue& val) override { setValue(mLight->getSpecularColour() + val); }
    void setCurrentStateAsBaseValue() override { setAsBaseValue(mLight->getSpecularColour()); }
    using AnimableValue::applyDeltaValue;
    using AnimableValue::setValue;

private:
    Light* mLight;
};

/// Range, constant, linear and quadratic as one `Vector4`.
class LightAttenuationValue : public AnimableValue {
public:
    explicit LightAttenuationValue(Light* l) : AnimableValue(VECTOR4), mLight(l) {}
    void setValue(const Vector4& val) override { mLight->setAttenuation(val.x, val.y, val.z, val.w); }
    // The range takes part as well: a delta of (10, 0, 0, 0) takes a range of 100 to 110 and
    // leaves the factors alone.
    void applyDeltaValue(const Vector4& val) override { setValue(current() + val); }
    void setCurrentStateAsBaseValue() override { setAsBaseValue(current()); }
    using AnimableValue::applyDeltaValue;
    using AnimableValue::setValue;

private:
    // The component order must match setValue, or a delta would mix up range and factors.
    Vector4 current() const {
        return Vector4(mLight->getAttenuationRange(), mLight->getAttenuationConstant(),
                       mLight->getAttenuationLinear(), mLight->getAttenuationQuadric());
    }
    Light* mLight;
};

/// Spotlight angles animate as plain radians.
class LightSpotlightInnerValue : public AnimableValue {
public:
    explicit LightSpotlightInnerValue(Light* l) : AnimableValue(REAL), mLight(l) {}
    void setValue(Real val) override { mLight->setSpotlightInnerAngle(Radian(val)); }
    // The delta is in radians too, whereas the factory reads its text in Math's angle units.
    void applyDeltaValue(Real val) override { setValue(mLight->getSpotlightInnerAngle().valueRadians() + val); }
    void setCurrentStateAsBaseValue() override { setAsBaseValue(mLight->getSpotlightInnerAngle().valueRadians()); }
    using AnimableValue::applyDeltaValue;
    using AnimableValue::setValue;

private:
    Light* mLight;
};

class LightSpotlightOuterValue : public AnimableValue {
public:
    explicit LightSpotlightOuterValue(Light* l) : AnimableValue(REAL), mLight(l) {}
    void setValue(Real val) override { mLight->setSpotlightOuterAngle(Radian(val)); }
    void applyDeltaValue(Real val) override { setValue(mLight->getSpotlightOuterAngle().valueRadians() + val); }
    void setCurrentStateAsBaseValue() override { setAsBaseValue(mLight->getSpotlightOuterAngle().valueRadians()); }
    using AnimableValue::applyDeltaValue;
    using AnimableValue::setValue;

private:
    Light* mLight;
};

class LightSpotlightFalloffValue : public AnimableValue {
public:
    explicit LightSpotlightFalloffValue(Light* l) : AnimableValue(REAL), mLight(l) {}
    void setValue(Real val) override { mLight->setSpotlightFalloff(val); }
    void applyDeltaValue(Real val) override { setValue(mLight->getSpotlightFalloff() + val); }
    void setCurrentStateAsBaseValue() override { setAsBaseValue(mLight->getSpotlightFalloff()); }
    using AnimableValue::applyDeltaValue;
    using AnimableValue::setValue;

private:
    Light* mLight;
};

} // namespace

const String& Light::getAnimableDictionaryName() const { return LightFactory::FACTORY_TYPE_NAME; }

void Light::initialiseAnimableDictionary(StringVector& vec) const {
    // These names must match the ones createAnimableValue compares, character for character, so a
    // new animable value has to be added in both places.
    vec.push_back("diffuseColour");
    vec.push_back("specularColour");
    vec.push_back("attenuation");
    vec.push_back("spotlightInner");
    vec.push_back("spotlightOuter");
    vec.push_back("spotlightFalloff");
}

// A recognised name yields a new object that refers to this light by raw pointer; other names go
// to the base class.
AnimableValuePtr Light::createAnimableValue(const String& valueName) {
    if (valueName == "diffuseColour") return AnimableValuePtr(new LightDiffuseColourValue(this));
    if (valueName == "specularColour") return AnimableValuePtr(new LightSpecularColourValue(this));
    if (valueName == "attenuation") return AnimableValuePtr(new LightAttenuationValue(this));
    if (valueName == "spotlightInner") return AnimableValuePtr(new LightSpotlightInnerValue(this));
    if (valueName == "spotlightOuter") return AnimableValuePtr(new LightSpotlightOuterValue(this));
    if (valueName == "spotlightFalloff") return AnimableValuePtr(new LightSpotlightFalloffValue(this));
    return MovableObject::createAnimableValue(valueName);
}

// ---- factory ---------------------------------------------------------------------------

String LightFactory::FACTORY_TYPE_NAME = "Light";

const String& LightFactory::getType() const { return FACTORY_TYPE_NAME; }

// Counterpart of the new in createInstanceImpl. Deleting through the base pointer relies on a
// virtual destructor in MovableObject.
void LightFactory::destroyInstance(MovableObject* obj) { delete obj; }

// The keys are optional, those not looked up are ignored, and a null params gives a light with its
// defaults.
MovableObject* LightFactory::createInstanceImpl(const String& name, const NameValuePairList* params) {
    Light* light = new Light(name);
    if (!params) return light;

    try {
        // Text that does not parse leaves the light's current value in place.
        NameValuePairList::const_iterator ni;
        if ((ni = params->find("type")) != params->end()) {
            // The comparison is exact and case-sensitive, and an unknown type throws instead of
            // keeping the current one.
            if (ni->second == "directional")
                light->setType(Light::LT_DIRECTIONAL);
            else if (ni->second == "point")
                light->setType(Light::LT_POINT);
            else if (ni->second == "spotlight")
                light->setType(Light::LT_SPOTLIGHT);
            else
                ZORV_EXCEPT(Exception::ERR_INVALID_PARAMETERS,
                            "Invalid light type '" + ni->second + "', expected point, directional or spotlight.",
                            "LightFactory::createInstance");
        }
        if ((ni = params->find("position")) != params->end())
            light->setPosition(StringConverter::parseVector3(ni->second, light->getPosition()));
        if ((ni = params->find("direction")) != params->end())
            light->setDirection(StringConverter::parseVector3(ni->second, light->getDirection()));
        if ((ni = params->find("diffuseColour")) != params->end())
            light->setDiffuseColour(StringConverter::parseColourValue(ni->second, light->getDiffuseColour()));
        if ((ni = params->find("specularColour")) != params->end())
            light->setSpecularColour(StringConverter::parseColourValue(ni->second, light->getSpecularColour()));
        if ((ni = params->find("attenuation")) != params->end()) {
            // The text holds range, constant, linear and quadratic in that order; the current
            // values serve as the fallback.
            Vector4 current(light->getAttenuationRange(), light->getAttenuationConstant(),
                            light->getAttenuationLinear(), light->getAttenuationQuadric());
            Vector4 att = StringConverter::parseVector4(ni->second, current);
            light->setAttenuation(att.x, att.y, att.z, att.w);
        }
        if ((ni = params->find("castShadows")) != params->end())
            light->setCastShadows(StringConverter::parseBool(ni->second, light->getCastShadows()));
        if ((ni = params->find("visible")) != params->end())
            light->setVisible(StringConverter::parseBool(ni->second, light->getVisible()));
        if ((ni = params->find("powerScale")) != params->end())
            light->setPowerScale(StringConverter::parseReal(ni->second, light->getPowerScale()));
        // Using this key makes the light keep its own distance instead of following the scene
        // manager's.
        if ((ni = params->find("shadowFarDistance")) != params->end())
            light->setShadowFarDistance(StringConverter::parseReal(ni->second, light->getShadowFarDistance()));
        if ((ni = params->find("spotlightInner")) != params->end()) {
            // The text is in Math's angle units but the light stores radians, so the fallback is
            // converted to those units first and both take the same way back. If the unit is
            // degrees, 60 is stored as about 1.047.
            Real current = Math::RadiansToAngleUnits(light->getSpotlightInnerAngle().valueRadians());
            light->setSpotlightInnerAngle(
                Radian(Math::AngleUnitsToRadians(StringConverter::parseReal(ni->second, current))));
        }
        if ((ni = params->find("spotlightOuter")) != params->end()) {
            Real current = Math::RadiansToAngleUnits(light->getSpotlightOuterAngle().valueRadians());
            light->setSpotlightOuterAngle(
                Radian(Math::AngleUnitsToRadians(StringConverter::parseReal(ni->second, current))));
        }
        if ((ni = params->find("spotlightFalloff")) != params->end())
            light->setSpotlightFalloff(StringConverter::parseReal(ni->second, light->getSpotlightFalloff()));
    } catch (...) {
        // The light is held by a raw pointer until it is returned, so it has to be freed here. The
        // bare throw passes on the original exception with its type intact.
        delete light;
        throw;
    }
    return light;
}

} // namespace Zorv
