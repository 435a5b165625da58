/**
 * @file ZorvLight.h
 * @brief Point, directional and spot lights, and the factory that makes them.
 */
#ifndef ZORV_LIGHT_H
#define ZORV_LIGHT_H

#include "ZorvPrerequisites.h"

#include "ZorvColourValue.h"
#include "ZorvGpuProgramParams.h"
#include "ZorvMath.h"
#include "ZorvMovableObject.h"
#include "ZorvPlaneBoundedVolume.h"
#include "ZorvShadowCameraSetup.h"
#include "ZorvVector3.h"
#include "ZorvVector4.h"

#include <map>

namespace Zorv {

/**
 * @brief A light source, placed in the scene like any movable object.
 *
 * Position and direction are relative to the parent node; the derived (world) values apply the
 * node's orientation and position but never its scale, so scaling a node does not move its lights.
 * Created through `SceneManager::createLight` and the "Light" factory.
 */
class ZORV_EXPORT Light : public MovableObject {
public:
    /// The kind of light; the numbers are part of the interface.
    enum LightTypes {
        /// Shines in all directions from a position.
        LT_POINT = 0,
        /// Shines along one direction from infinitely far away.
        LT_DIRECTIONAL = 1,
        /// A cone of light from a position along a direction.
        LT_SPOTLIGHT = 2
    };

    /// Scratch value used when sorting lights; not part of the light's state.
    Real tempSquareDist = 0;

    Light();
    explicit Light(const String& name);
    ~Light() override;

    // ---- type, placement ------------------------------------------------------------

    void setType(LightTypes type) { mLightType = type; }
    LightTypes getType() const { return mLightType; }

    /// The position relative to the parent node (ignored for directional lights).
    void setPosition(Real x, Real y, Real z);
    void setPosition(const Vector3& vec);
    const Vector3& getPosition() const { return mPosition; }
    /// The direction relative to the parent node; not normalised here.
    void setDirection(Real x, Real y, Real z);
    void setDirection(const Vector3& vec);
    const Vector3& getDirection() const { return mDirection; }

    // ---- spotlight -------------------------------------------------------------------

    /**
     * @brief Sets the spotlight cone in one call.
     * @throws InvalidParametersException when the light is not a spotlight.
     */
    void setSpotlightRange(const Radian& innerAngle, const Radian& outerAngle, Real falloff = 1.0);
    const Radian& getSpotlightInnerAngle() const { return mSpotInner; }
    const Radian& getSpotlightOuterAngle() const { return mSpotOuter; }
    Real getSpotlightFalloff() const { return mSpotFalloff; }
    void setSpotlightInnerAngle(const Radian& val) { mSpotInner = val; }
    void setSpotlightOuterAngle(const Radian& val) { mSpotOuter = val; }
    void setSpotlightFalloff(Real val) { mSpotFalloff = val; }

    // ---- colours and attenuation ------------------------------------------------------

    void setDiffuseColour(Real red, Real green, Real blue);
    void setDiffuseColour(const ColourValue& colour) { mDiffuse = colour; }
    const ColourValue& getDiffuseColour() const { return mDiffuse; }
    void setSpecularColour(Real red, Real green, Real blue);
    void setSpecularColour(const ColourValue& colour) { mSpecular = colour; }
    const ColourValue& getSpecularColour() const { return mSpecular; }

    /// Range beyond which the light has no effect, and the factors of 1 / (c + l·d + q·d²).
    void setAttenuation(Real range, Real constant, Real linear, Real quadratic);
    Real getAttenuationRange() const { return mRange; }
    Real getAttenuationConstant() const { return mAttenuationConst; }
    Real getAttenuationLinear() const { return mAttenuationLinear; }
    Real getAttenuationQuadric() const { return mAttenuationQuad; }

    /// Scales the light's brightness in high dynamic range rendering.
    void setPowerScale(Real power) { mPowerScale = power; }
    Real getPowerScale() const { return mPowerScale; }

    // ---- derived values ---------------------------------------------------------------

    /**
     * @brief Refreshes the derived position and direction from the parent node when they are out
     * of date, then the camera-relative position.
     */
    virtual void update() const;

    /// The world position; relative to the relative camera when asked and one is set.
    const Vector3& getDerivedPosition(bool cameraRelative = false) const;
    /// The world direction.
    const Vector3& getDerivedDirection() const;
    /// (derived position, 1), or (−derived direction, 0) for a directional light.
    Vector4 getAs4DVector(bool cameraRelativeIfSet = false) const;
    /// Stores the squared distance to `boundsCentre` in `tempSquareDist` (0 for directional lights).
    void _calcTempSquareDist(const Vector3& worldPos);
    /// The camera whose position camera-relative values are measured from; null for none.
    void _setCameraRelative(Camera* cam);

    /// Which light this is in the current frame's light list.
    void _notifyIndexInFrame(size_t i) { mIndexInFrame = i; }
    size_t _getIndexInFrame() const { return mIndexInFrame; }

    // ---- shadows ---------------------------------------------------------------------

    /// This light's own shadow far distance, overriding the scene manager's.
    void setShadowFarDistance(Real distance);
    /// Goes back to the scene manager's shadow far distance.
    void resetShadowFarDistance();
    /// The light's own distance when set, else the scene manager's; 0 when there is neither.
    Real getShadowFarDistance() const;
    Real getShadowFarDistanceSquared() const;

    /// Near clip distance of this light's shadow camera; a value not above 0 means "derive".
    void setShadowNearClipDistance(Real nearClip) { mShadowNearClipDist = nearClip; }
    Real getShadowNearClipDistance() const { return mShadowNearClipDist; }
    /// Far clip distance of this light's shadow camera; a negative value means "derive".
    void setShadowFarClipDistance(Real farClip) { mShadowFarClipDist = farClip; }
    Real getShadowFarClipDistance() const { return mShadowFarClipDist; }
    /// The near clip distance to use: the set one, else the main camera's.
    Real _deriveShadowNearClipDistance(const Camera* maincam) const;
    /// The far clip distance to use: the set one, else 0 for directional lights and the range otherwise.
    Real _deriveShadowFarClipDistance(const Camera* maincam) const;

    /// A shadow camera set-up of this light's own, used instead of the scene manager's.
    void setCustomShadowCameraSetup(const ShadowCameraSetupPtr& customShadowSetup);
    void resetCustomShadowCameraSetup();
    const ShadowCameraSetupPtr& getCustomShadowCameraSetup() const;

    // ---- custom parameters -----------------------------------------------------------

    /// Stores a value GPU programs can read through "light_custom" with this index.
    void setCustomParameter(uint16 index, const Vector4& value);
    /**
     * @brief The value stored under `index`.
     * @throws ItemIdentityException when there is none.
     */
    const Vector4& getCustomParameter(uint16 index) const;
    /// Writes custom parameter `paramIndex` at the entry's place in `params` ("light_custom"); nothing when absent.
    void _updateCustomGpuParameter(uint16 paramIndex, const GpuProgramParameters::AutoConstantEntry& constantEntry,
                                   GpuProgramParameters* params) const;

    // ---- movable object --------------------------------------------------------------

    const String& getMovableType() const override;
    void _notifyAttached(Node* parent, bool isTagPoint = false) override;
    void _notifyMoved() override;
    /// Lights have no extent: the box is null.
    const AxisAlignedBox& getBoundingBox() const override;
    /// Lights have no extent: 0.
    Real getBoundingRadius() const override { return 0; }
    /// Lights draw nothing.
    void _updateRenderQueue(RenderQueue*) override {}
    void visitRenderables(Renderable::Visitor*, bool = false) override {}
    /// `SceneManager::LIGHT_TYPE_MASK`.
    uint32 getTypeFlags() const override;

    AnimableValuePtr createAnimableValue(const String& valueName) override;

protected:
    const String& getAnimableDictionaryName() const override;
    void initialiseAnimableDictionary(StringVector& vec) const override;

    LightTypes mLightType = LT_POINT;
    Vector3 mPosition{0, 0, 0};
    ColourValue mDiffuse{1, 1, 1, 1};
    ColourValue mSpecular{0, 0, 0, 1};
    Vector3 mDirection{0, 0, 1};
    Radian mSpotOuter{Real(0.6981317)}; // 40 degrees
    Radian mSpotInner{Real(0.5235988)}; // 30 degrees
    Real mSpotFalloff = 1;
    Real mRange = 100000;
    Real mAttenuationConst = 1;
    Real mAttenuationLinear = 0;
    Real mAttenuationQuad = 0;
    Real mPowerScale = 1;
    size_t mIndexInFrame = 0;
    bool mOwnShadowFarDist = false;
    Real mShadowFarDist = 0;
    Real mShadowFarDistSquared = 0;
    Real mShadowNearClipDist = -1;
    Real mShadowFarClipDist = -1;

    mutable Vector3 mDerivedPosition{0, 0, 0};
    mutable Vector3 mDerivedDirection{0, 0, 1};
    mutable Vector3 mDerivedCamRelativePosition{0, 0, 0};
    mutable bool mDerivedCamRelativeDirty = false;
    Camera* mCameraToBeRelativeTo = nullptr;

    mutable PlaneBoundedVolume mNearClipVolume;
    mutable PlaneBoundedVolumeList mFrustumClipVolumes;
    mutable bool mDerivedTransformDirty = false;

    ShadowCameraSetupPtr mCustomShadowCameraSetup;

    typedef std::map<uint16, Vector4> CustomParameterMap;
    CustomParameterMap mCustomParameters;
};

/**
 * @brief Makes lights for scene managers; type name "Light".
 *
 * Reads the creation parameters "type" ("point", "directional", "spotlight"), "position",
 * "direction", "diffuseColour", "specularColour", "attenuation" (range, constant, linear,
 * quadratic), "castShadows", "visible", "powerScale", "shadowFarDistance", "spotlightInner",
 * "spotlightOuter" (in the current angle unit) and "spotlightFalloff".
 */
class ZORV_EXPORT LightFactory : public MovableObjectFactory {
public:
    LightFactory() = default;
    ~LightFactory() override = default;

    static String FACTORY_TYPE_NAME;

    const String& getType() const override;
    void destroyInstance(MovableObject* obj) override;

protected:
    MovableObject* createInstanceImpl(const String& name, const NameValuePairList* params) override;
};

} // namespace Zorv

#endif
