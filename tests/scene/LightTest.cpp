/*
 * Exercises Light on its own, the factory that builds one from text parameters, and the scene
 * manager's selection of lights for an object. Several light tests change a local value, a parent
 * node or a relative camera and then read the derived value back, so they cover the refresh of
 * cached results as well as the arithmetic. The selection tests hand the manager a frustum list
 * with _setLightsAffectingFrustum, since _populateLightList picks from that list, and then compare
 * the order it produces.
 */
#include <gtest/gtest.h>

#include <memory>
#include <vector>

#include "SceneTestObjects.h"
#include "ZorvAny.h"
#include "ZorvCamera.h"
#include "ZorvException.h"
#include "ZorvLight.h"
#include "ZorvMath.h"
#include "ZorvQuaternion.h"
#include "ZorvSceneNode.h"

using namespace Zorv;
using ZorvTest::TestSceneManager;

namespace {

::testing::AssertionResult near(const Vector3& actual, const Vector3& expected) {
    // The tolerance of 1e-4 absorbs the rounding that a quaternion rotation leaves, where an exact
    // comparison could fail.
    if (actual.positionEquals(expected, 1e-4f)) return ::testing::AssertionSuccess();
    return ::testing::AssertionFailure() << actual << " is not " << expected;
}

TEST(LightTest, DerivedTransformUsesParentOrientationAndPositionButNotScale) {
    TestSceneManager sm;
    SceneNode node(&sm, "node");
    node.setPosition(10, 0, 0);
    node.setOrientation(Quaternion(Radian(Math::HALF_PI), Vector3::UNIT_Y)); // z -> x, x -> -z
    node.setScale(2, 3, 4);

    Light light("l");
    light.setPosition(1, 0, 0);
    light.setDirection(0, 0, 1);
    // The local position (1, 0, 0) turns to (0, 0, -1), and adding the node position (10, 0, 0)
    // gives (10, 0, -1).
    node.attachObject(&light);

    // With the scale applied the position would be (10, 0, -2).
    EXPECT_TRUE(near(light.getDerivedPosition(), Vector3(10, 0, -1)));
    EXPECT_TRUE(near(light.getDerivedDirection(), Vector3(1, 0, 0)));

    // A node update tells the light it moved.
    node.setPosition(0, 5, 0);
    node._update(true, false);
    EXPECT_TRUE(near(light.getDerivedPosition(), Vector3(0, 5, -1)));

    // Local changes are seen at once, without a node update.
    light.setPosition(0, 0, 2);
    light.setDirection(0, 0, -3); // not normalised
    // The local position (0, 0, 2) turns to (2, 0, 0) and lands at (2, 5, 0). The direction is
    // turned but not normalised, so its length of 3 survives into the derived value.
    EXPECT_TRUE(near(light.getDerivedPosition(), Vector3(2, 5, 0)));
    EXPECT_TRUE(near(light.getDerivedDirection(), Vector3(-3, 0, 0)));

    node.detachObject(&light);
    EXPECT_TRUE(near(light.getDerivedPosition(), Vector3(0, 0, 2))) << "detached: the local values";
    EXPECT_TRUE(near(light.getDerivedDirection(), Vector3(0, 0, -3)));
}

TEST(LightTest, As4DVectorIsAPointOrAnIncomingDirection) {
    Light light("l");
    light.setPosition(1, 2, 3);
    light.setDirection(0, -1, 0);
    Vector4 p = light.getAs4DVector();
    EXPECT_EQ(p, Vector4(1, 2, 3, 1));

    light.setType(Light::LT_DIRECTIONAL);
    EXPECT_EQ(light.getAs4DVector(), Vector4(0, 1, 0, 0)) << "towards the light, w = 0";

    // A directional light stores 0 whatever point is given. This agrees with the selection tests
    // below, where directional lights come first.
    light._calcTempSquareDist(Vector3(100, 0, 0));
    EXPECT_EQ(light.tempSquareDist, 0);
    light.setType(Light::LT_SPOTLIGHT);
    // Only z differs from the light's (1, 2, 3), by 10, so the square is 100. The position
    // survived the time as a directional light.
    light._calcTempSquareDist(Vector3(1, 2, 13));
    EXPECT_FLOAT_EQ(light.tempSquareDist, 100);
}

TEST(LightTest, CameraRelativePositionIsMeasuredFromTheRelativeCamera) {
    TestSceneManager sm;
    Camera cam("cam", &sm);
    cam.setPosition(Vector3(100, 0, 0));
    Light light("l");
    light.setPosition(110, 5, 0);

    EXPECT_TRUE(near(light.getDerivedPosition(true), Vector3(110, 5, 0))) << "no relative camera yet";
    light._setCameraRelative(&cam);
    EXPECT_TRUE(near(light.getDerivedPosition(true), Vector3(10, 5, 0)));
    EXPECT_TRUE(near(light.getDerivedPosition(false), Vector3(110, 5, 0)));
    EXPECT_EQ(light.getAs4DVector(true), Vector4(10, 5, 0, 1));

    light.setPosition(120, 0, 0);
    EXPECT_TRUE(near(light.getDerivedPosition(true), Vector3(20, 0, 0)));

    // Moving the light's node must not leave a stale camera-relative value behind.
    SceneNode node(&sm, "node");
    node.attachObject(&light);
    node.setPosition(0, 0, 7);
    node._update(true, false);
    // The node adds (0, 0, 7) to the light's (120, 0, 0), and the camera's (100, 0, 0) is
    // subtracted from that sum.
    EXPECT_TRUE(near(light.getDerivedPosition(true), Vector3(20, 0, 7)));
    // The node is declared after the light and is destroyed before it, so the light is taken off
    // while both exist. This also removes the offset of 7 before the last check.
    node.detachObject(&light);

    light._setCameraRelative(nullptr);
    EXPECT_TRUE(near(light.getDerivedPosition(true), Vector3(120, 0, 0)));
}

TEST(LightTest, ShadowNearClipDistanceFallsBackToTheCamera) {
    TestSceneManager sm;
    Camera cam("cam", &sm);
    cam.setNearClipDistance(0.5f);
    Light light("l");
    EXPECT_FLOAT_EQ(light._deriveShadowNearClipDistance(&cam), 0.5f);
    light.setShadowNearClipDistance(3);
    EXPECT_FLOAT_EQ(light._deriveShadowNearClipDistance(&cam), 3);
}

TEST(LightTest, SpotlightRangeIsOnlyForSpotlights) {
    Light light("l");
    EXPECT_FLOAT_EQ(light.getSpotlightOuterAngle().valueDegrees(), 40);
    EXPECT_FLOAT_EQ(light.getSpotlightInnerAngle().valueDegrees(), 30);
    try {
        // A new light is a point light, so the range is refused. FAIL returns from the test
        // instead of throwing something the handler below would catch.
        light.setSpotlightRange(Radian(0.1f), Radian(0.2f), 2);
        FAIL() << "a point light took a spotlight range";
    } catch (const InvalidParametersException& e) {
        EXPECT_EQ(e.getDescription(), "setSpotlightRange is only valid for spotlights.");
        EXPECT_EQ(e.getSource(), "Light::setSpotlightRange");
    }
    // The refused call asked for a falloff of 2, so still reading 1 shows that the type is checked
    // before the falloff is stored.
    EXPECT_FLOAT_EQ(light.getSpotlightFalloff(), 1) << "a refused range changes nothing";

    light.setSpotlightInnerAngle(Radian(0.3f)); // the single setters do not check the type
    EXPECT_FLOAT_EQ(light.getSpotlightInnerAngle().valueRadians(), 0.3f);

    light.setType(Light::LT_SPOTLIGHT);
    light.setSpotlightRange(Radian(0.1f), Radian(0.2f), 2);
    EXPECT_FLOAT_EQ(light.getSpotlightInnerAngle().valueRadians(), 0.1f);
    EXPECT_FLOAT_EQ(light.getSpotlightOuterAngle().valueRadians(), 0.2f);
    EXPECT_FLOAT_EQ(light.getSpotlightFalloff(), 2);
}

TEST(LightTest, ShadowFarDistanceFallsBackToTheSceneThenToZero) {
    Light light("l");
    EXPECT_EQ(light.getShadowFarDistance(), 0) << "no scene manager to ask";
    EXPECT_EQ(light.getShadowFarDistanceSquared(), 0);

    TestSceneManager sm;
    sm.setShadowFarDistance(30);
    light._notifyManager(&sm);
    EXPECT_FLOAT_EQ(light.getShadowFarDistance(), 30);
    EXPECT_FLOAT_EQ(light.getShadowFarDistanceSquared(), 900);

    light.setShadowFarDistance(7);
    EXPECT_FLOAT_EQ(light.getShadowFarDistance(), 7);
    EXPECT_FLOAT_EQ(light.getShadowFarDistanceSquared(), 49);
    // Resetting drops the light's own 7 and brings back the scene's 30, not 0, because the manager
    // is still known.
    light.resetShadowFarDistance();
    EXPECT_FLOAT_EQ(light.getShadowFarDistance(), 30);
}

TEST(LightTest, ShadowFarClipDistanceIsDerivedFromTheTypeUnlessSet) {
    Light light("l");
    light.setAttenuation(250, 1, 0, 0);
    EXPECT_FLOAT_EQ(light._deriveShadowFarClipDistance(nullptr), 250);
    light.setType(Light::LT_DIRECTIONAL);
    EXPECT_FLOAT_EQ(light._deriveShadowFarClipDistance(nullptr), 0);
    // The directional light cannot show whether this 0 was stored, since its derived distance is 0
    // as well. Back as a point light, an unset distance would give the range of 250.
    light.setShadowFarClipDistance(0);
    EXPECT_FLOAT_EQ(light._deriveShadowFarClipDistance(nullptr), 0);
    light.setType(Light::LT_POINT);
    EXPECT_FLOAT_EQ(light._deriveShadowFarClipDistance(nullptr), 0) << "0 is a set value";
}

TEST(LightTest, CustomParametersAreFoundByIndex) {
    Light light("l");
    light.setCustomParameter(3, Vector4(1, 2, 3, 4));
    EXPECT_EQ(light.getCustomParameter(3), Vector4(1, 2, 3, 4));
    try {
        light.getCustomParameter(4);
        FAIL() << "a missing parameter was found";
    } catch (const ItemIdentityException& e) {
        EXPECT_EQ(e.getDescription(), "Parameter at the given index was not found.");
        EXPECT_EQ(e.getSource(), "Light::getCustomParameter");
    }
}

TEST(LightTest, IsAnEmptyMovableOfItsOwnType) {
    Light light("l");
    EXPECT_EQ(light.getMovableType(), "Light");
    // No factory made this light, so the mask comes from the light type itself. A plain
    // TestMovable without a creator reports all bits instead.
    EXPECT_EQ(light.getTypeFlags(), uint32(SceneManager::LIGHT_TYPE_MASK));
    EXPECT_TRUE(light.getBoundingBox().isNull());
    EXPECT_EQ(light.getBoundingRadius(), 0);
}

TEST(LightFactoryTest, ReadsCreationParameters) {
    LightFactory factory;
    TestSceneManager sm;
    NameValuePairList params{
        {"type", "spotlight"},
        {"position", "1 2 3"},
        {"direction", "0 -1 0"},
        {"diffuseColour", "0.5 0.25 1"},
        {"specularColour", "0.1 0.2 0.3 0.4"},
        {"attenuation", "500 1 0.5 0.25"},
        {"castShadows", "false"},
        {"visible", "no"},
        {"powerScale", "3"},
        {"shadowFarDistance", "80"},
        {"spotlightInner", "20"},
        {"spotlightOuter", "60"},
        {"spotlightFalloff", "0.5"},
    };
    // The cast holds because LightFactory creates Light objects. The caller owns the result, and
    // here unique_ptr deletes it directly instead of going through the factory.
    std::unique_ptr<Light> light(static_cast<Light*>(factory.createInstance("lamp", &sm, &params)));
    EXPECT_EQ(light->getName(), "lamp");
    EXPECT_EQ(light->_getManager(), &sm);
    EXPECT_EQ(light->getType(), Light::LT_SPOTLIGHT);
    EXPECT_EQ(light->getPosition(), Vector3(1, 2, 3));
    EXPECT_EQ(light->getDirection(), Vector3(0, -1, 0));
    // Three numbers leave alpha at 1; the specular colour below gives a fourth, which is taken as
    // alpha.
    EXPECT_EQ(light->getDiffuseColour(), ColourValue(0.5f, 0.25f, 1, 1));
    EXPECT_EQ(light->getSpecularColour(), ColourValue(0.1f, 0.2f, 0.3f, 0.4f));
    EXPECT_FLOAT_EQ(light->getAttenuationRange(), 500);
    EXPECT_FLOAT_EQ(light->getAttenuationConstant(), 1);
    EXPECT_FLOAT_EQ(light->getAttenuationLinear(), 0.5f);
    EXPECT_FLOAT_EQ(light->getAttenuationQuadric(), 0.25f);
    EXPECT_FALSE(light->getCastShadows());
    EXPECT_FALSE(light->getVisible());
    EXPECT_FLOAT_EQ(light->getPowerScale(), 3);
    EXPECT_FLOAT_EQ(light->getShadowFarDistance(), 80);
    EXPECT_FLOAT_EQ(light->getSpotlightInnerAngle().valueDegrees(), 20) << "degrees are the default angle unit";
    EXPECT_FLOAT_EQ(light->getSpotlightOuterAngle().valueDegrees(), 60);
    EXPECT_FLOAT_EQ(light->getSpotlightFalloff(), 0.5f);
}

TEST(LightFactoryTest, BadParametersKeepDefaultsOrAreRefused) {
    LightFactory factory;
    NameValuePairList params{{"position", "1 2"}, {"attenuation", "nonsense"}};
    std::unique_ptr<MovableObject> light(factory.createInstance("lamp", nullptr, &params));
    // Two numbers do not make a vector, so the position stays at zero. Attenuation that cannot be
    // parsed leaves the range at 100000, the value a new light has.
    EXPECT_EQ(static_cast<Light*>(light.get())->getPosition(), Vector3::ZERO);
    EXPECT_FLOAT_EQ(static_cast<Light*>(light.get())->getAttenuationRange(), 100000);

    // An unknown type throws, unlike an unparsable number, so a misspelt type cannot silently give
    // a light of another kind.
    NameValuePairList badType{{"type", "laser"}};
    EXPECT_THROW(factory.createInstance("laser", nullptr, &badType), InvalidParametersException);
}

TEST(LightTest, AnimableValuesDriveTheLight) {
    Light light("l");
    const StringVector& names = light.getAnimableValueNames();
    EXPECT_EQ(names, (StringVector{"diffuseColour", "specularColour", "attenuation", "spotlightInner",
                                   "spotlightOuter", "spotlightFalloff"}));

    AnimableValuePtr att = light.createAnimableValue("attenuation");
    ASSERT_EQ(att->getType(), AnimableValue::VECTOR4);
    // The base has to be stored before setValue, since resetToBaseValue below restores what was
    // current here: range 100000 and constant 1.
    att->setCurrentStateAsBaseValue();
    att->setValue(Any(Vector4(10, 2, 3, 4)));
    EXPECT_FLOAT_EQ(light.getAttenuationRange(), 10);
    EXPECT_FLOAT_EQ(light.getAttenuationQuadric(), 4);
    // A delta adds to the current value and not to the base: 10 + 1 = 11.
    att->applyDeltaValue(Any(Vector4(1, 0, 0, 0)));
    EXPECT_FLOAT_EQ(light.getAttenuationRange(), 11);
    att->resetToBaseValue();
    EXPECT_FLOAT_EQ(light.getAttenuationRange(), 100000);
    EXPECT_FLOAT_EQ(light.getAttenuationConstant(), 1);

    AnimableValuePtr diffuse = light.createAnimableValue("diffuseColour");
    diffuse->setValue(Any(ColourValue(0.5f, 0, 0, 1)));
    EXPECT_EQ(light.getDiffuseColour(), ColourValue(0.5f, 0, 0, 1));
    EXPECT_THROW(diffuse->setValue(Any(Real(1))), InvalidParametersException) << "wrong type in the Any";

    EXPECT_THROW(light.createAnimableValue("position"), ItemIdentityException);

    ZorvTest::TestMovable plain;
    EXPECT_TRUE(plain.getAnimableValueNames().empty());
}

// The per-object light list: only the lights in the frustum, in reach and in the mask, nearest first.
class PopulateLightListTest : public ::testing::Test {
protected:
    PopulateLightListTest() {
        sun.setType(Light::LT_DIRECTIONAL);
        far.setPosition(0, 0, 9);  // distance 9, reaches 10
        near.setPosition(0, 3, 0); // distance 3, reaches 10
        out.setPosition(20, 0, 0); // distance 20, reaches 10: only for radii of 10 and more
        masked.setPosition(1, 0, 0);
        masked.setLightMask(0x2);
        for (Light* l : {&far, &near, &out, &masked}) l->setAttenuation(10, 1, 0, 0);

        // This order is unlike the order by distance, so a list that was left unsorted would be
        // noticed.
        LightList all;
        for (Light* l : {&far, &near, &out, &sun, &masked}) all.push_back(l);
        sm._setLightsAffectingFrustum(all);
    }

    // The manager is declared ahead of the lights and so is destroyed after them. Within the
    // fixture the light named near hides the helper function of that name.
    TestSceneManager sm;
    Light sun{"sun"}, far{"far"}, near{"near"}, out{"out"}, masked{"masked"};
};

TEST_F(PopulateLightListTest, SelectsByReachAndMaskAndSortsByDistance) {
    LightList list;
    // With radius 0 the light at 20 is beyond its range of 10, and mask 0x1 shares no bit with the
    // masked light's 0x2. The directional light counts as distance 0, so the order is 0, 3, 9.
    sm._populateLightList(Vector3::ZERO, 0, list, 0x1);
    ASSERT_EQ(list.size(), 3u);
    EXPECT_EQ(list[0], &sun);
    EXPECT_EQ(list[1], &near);
    EXPECT_EQ(list[2], &far);
    for (size_t i = 0; i < list.size(); ++i) EXPECT_EQ(list[i]->_getIndexInFrame(), i);

    // A hash kept from appending in frustum order, before the sort, would differ from this one.
    LightList expected;
    for (Light* l : {&sun, &near, &far}) expected.push_back(l);
    EXPECT_EQ(list.getHash(), expected.getHash()) << "the hash follows the sorted order";

    // The light at 20 is accepted because 20 minus the radius 10 equals its range of 10: the limit
    // is inclusive. The full mask lets the masked light in at distance 1. The list is refilled,
    // not appended to, hence 5 entries and not 8.
    sm._populateLightList(Vector3::ZERO, 10, list, 0xFFFFFFFF);
    ASSERT_EQ(list.size(), 5u) << "a radius of 10 reaches the light 20 away";
    EXPECT_EQ(list[1], &masked);
    EXPECT_EQ(list[4], &out);
}

TEST_F(PopulateLightListTest, TextureShadowsKeepTheFirstLightsInPlace) {
    sm.setShadowTechnique(SHADOWS_TEXTURE_MODULATIVE);
    // The first two places keep the frustum order, far before near, although near is closer. Only
    // the remainder, out and sun, is sorted, which swaps them.
    sm.setShadowTextureCount(2);
    LightList list;
    sm._populateLightList(Vector3::ZERO, 10, list, 0x1);
    ASSERT_EQ(list.size(), 4u);
    EXPECT_EQ(list[0], &far) << "frustum order for the lights that get shadow textures";
    EXPECT_EQ(list[1], &near);
    EXPECT_EQ(list[2], &sun) << "the rest sorted by distance";
    EXPECT_EQ(list[3], &out);

    sm.setShadowTextureCount(8); // more textures than lights: nothing moves
    sm._populateLightList(Vector3::ZERO, 10, list, 0x1);
    EXPECT_EQ(list[2], &out);
    EXPECT_EQ(list[3], &sun);
}

TEST(SceneManagerLightsTest, LightsAtEqualDistancesKeepTheirFrustumOrder) {
    TestSceneManager sm;
    Light a("a"), b("b"), sunA("sunA"), sunB("sunB"), c("c");
    a.setPosition(0, 4, 0);
    b.setPosition(4, 0, 0);
    c.setPosition(0, 1, 0);
    sunA.setType(Light::LT_DIRECTIONAL);
    sunB.setType(Light::LT_DIRECTIONAL);
    LightList all;
    // The distances are 4 for a and b, 1 for c and 0 for both suns. Ties must keep the order of
    // this list, so the sort has to be stable: sunB stays before sunA, and a before b.
    for (Light* l : {&a, &sunB, &b, &c, &sunA}) all.push_back(l);
    sm._setLightsAffectingFrustum(all);

    LightList list;
    sm._populateLightList(Vector3::ZERO, 0, list);
    std::vector<Light*> order(list.begin(), list.end());
    EXPECT_EQ(order, (std::vector<Light*>{&sunB, &sunA, &c, &a, &b}));
}

TEST(SceneManagerLightsTest, ReplacingTheFrustumLightsMovesTheDirtyCounter) {
    TestSceneManager sm;
    uint32 before = sm._getLightsDirtyCounter();
    // The counter moves even when an empty list replaces an empty one. Objects rely on it to
    // notice that their cached light lists are stale.
    sm._setLightsAffectingFrustum(LightList());
    EXPECT_EQ(sm._getLightsDirtyCounter(), before + 1);
    sm._notifyLightsDirty();
    EXPECT_EQ(sm._getLightsDirtyCounter(), before + 2);
}

} // namespace
