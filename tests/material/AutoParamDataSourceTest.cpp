#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "SceneTestObjects.h"
#include "ZorvAutoParamDataSource.h"
#include "ZorvCamera.h"
#include "ZorvGpuProgramParams.h"
#include "ZorvLight.h"
#include "ZorvMath.h"
#include "ZorvQuaternion.h"

using namespace Zorv;
typedef GpuProgramParameters GPP;

namespace {

/// A renderable placed by a fixed world matrix.
class PlacedRenderable : public ZorvTest::TestRenderable {
public:
    Matrix4 world = Matrix4::IDENTITY;
    void getWorldTransforms(Matrix4* xform) const override { *xform = world; }
};

Vector4 transformBy(const std::vector<float>& m16, const Vector4& v) {
    Matrix4 m(m16[0], m16[1], m16[2], m16[3], m16[4], m16[5], m16[6], m16[7], m16[8], m16[9], m16[10], m16[11],
              m16[12], m16[13], m16[14], m16[15]);
    return m * v;
}

Vector4 v4(const std::vector<float>& v) { return Vector4(v[0], v[1], v[2], v[3]); }

::testing::AssertionResult near(const Vector4& a, const Vector4& b, Real tol = Real(1e-4)) {
    if (std::fabs(a.x - b.x) < tol && std::fabs(a.y - b.y) < tol && std::fabs(a.z - b.z) < tol &&
        std::fabs(a.w - b.w) < tol)
        return ::testing::AssertionSuccess();
    return ::testing::AssertionFailure() << "(" << a.x << ", " << a.y << ", " << a.z << ", " << a.w << ") differs from ("
                                         << b.x << ", " << b.y << ", " << b.z << ", " << b.w << ")";
}

/**
 * Camera at (0, 0, 10) looking down -Z, 90 degrees, square, near 1, far 100. The object is turned
 * 90 degrees about +Y, scaled by 2 and moved to (1, 2, 3). A point light sits at (1, 2, 5).
 */
struct KnownScene : ::testing::Test {
    ZorvTest::TestSceneManager sm;
    Camera* cam = sm.createCamera("cam");
    PlacedRenderable object;
    Light light{"lamp"};
    LightList lights;
    AutoParamDataSource source;
    GpuProgramParametersSharedPtr params;

    void SetUp() override {
        cam->setFOVy(Radian(Math::HALF_PI));
        cam->setAspectRatio(1);
        cam->setNearClipDistance(1);
        cam->setFarClipDistance(100);
        cam->setPosition(0, 0, 10);
        object.world.makeTransform(Vector3(1, 2, 3), Vector3(2, 2, 2), Quaternion(Degree(90), Vector3::UNIT_Y));
        light.setType(Light::LT_POINT);
        light.setPosition(1, 2, 5);
        lights.push_back(&light);

        source.setCurrentCamera(cam, false);
        source.setCurrentRenderable(&object);
        source.setCurrentLightList(&lights);

        GpuLogicalBufferStructPtr f, i;
        f.bind(new GpuLogicalBufferStruct());
        i.bind(new GpuLogicalBufferStruct());
        params.bind(new GPP());
        params->_setLogicalIndexes(f, i);
    }

    std::vector<float> registers(size_t index, size_t count) {
        const size_t phys = params->getFloatLogicalBufferStruct()->map.at(index).physicalIndex;
        const FloatConstantList& all = params->getFloatConstantList();
        return std::vector<float>(all.begin() + phys, all.begin() + phys + count);
    }
};

} // namespace

TEST_F(KnownScene, MatricesAndObjectSpaceLightAgainstHandComputedValues) {
    params->setAutoConstant(0, GPP::ACT_WORLDVIEWPROJ_MATRIX);
    params->setAutoConstant(4, GPP::ACT_INVERSE_TRANSPOSE_WORLD_MATRIX);
    params->setAutoConstant(8, GPP::ACT_LIGHT_POSITION_OBJECT_SPACE, 0);
    params->setAutoConstant(9, GPP::ACT_CAMERA_POSITION_OBJECT_SPACE);
    params->setAutoConstant(10, GPP::ACT_LIGHT_POSITION, 0);
    params->_updateAutoParams(&source, GPV_ALL);

    // (1, 0, 0): turned to (0, 0, -1), scaled to (0, 0, -2), moved to (1, 2, 1); the view moves it to
    // (1, 2, -9); the projection gives z = (-101/99)(-9) - 200/99 = 709/99 and w = 9.
    EXPECT_TRUE(near(transformBy(registers(0, 16), Vector4(1, 0, 0, 1)), Vector4(1, 2, 709.0f / 99.0f, 9)));
    // Normals go through (R S)^-T = R S^-1: the x axis turns to -z and halves.
    const Vector4 n = transformBy(registers(4, 16), Vector4(1, 0, 0, 0));
    EXPECT_TRUE(near(Vector4(n.x, n.y, n.z, 0), Vector4(0, 0, -0.5f, 0)));
    // The light at (1, 2, 5) is (0, 0, 2) from the object, (0, 0, 1) unscaled, and turned back about Y (-1, 0, 0).
    EXPECT_TRUE(near(v4(registers(8, 4)), Vector4(-1, 0, 0, 1)));
    // The camera at (0, 0, 10): (-1, -2, 7) from the object, halved, turned back: (-3.5, -1, -0.5).
    EXPECT_TRUE(near(v4(registers(9, 4)), Vector4(-3.5f, -1, -0.5f, 1)));
    EXPECT_TRUE(near(v4(registers(10, 4)), Vector4(1, 2, 5, 1)));
}

TEST_F(KnownScene, TimeAndItsPeriodicForms) {
    params->setAutoConstantReal(0, GPP::ACT_TIME, 2.0f);
    params->setAutoConstantReal(1, GPP::ACT_TIME_0_1, 2.0f);
    params->setAutoConstantReal(2, GPP::ACT_SINTIME_0_2PI, 4.0f);
    params->setAutoConstantReal(3, GPP::ACT_TIME_0_X_PACKED, 2.0f);
    source.setTimeValues(3.0f, 0.25f);
    params->_updateAutoParams(&source, GPV_GLOBAL);
    EXPECT_FLOAT_EQ(registers(0, 1)[0], 6.0f);
    EXPECT_FLOAT_EQ(registers(1, 1)[0], 0.5f);
    // 3 s in a period of 4 is three quarters of a turn: sin(3 pi / 2) = -1.
    EXPECT_NEAR(registers(2, 1)[0], -1.0f, 1e-5);
    EXPECT_TRUE(near(v4(registers(3, 4)), Vector4(1, std::sin(1.0f), std::cos(1.0f), std::tan(1.0f))));
}

TEST_F(KnownScene, LightsPastTheListAndNonSpotlights) {
    params->setAutoConstant(0, GPP::ACT_SPOTLIGHT_PARAMS, 0);
    params->setAutoConstant(1, GPP::ACT_LIGHT_DIFFUSE_COLOUR, 3); // no fourth light: the blank one
    params->setAutoConstant(2, GPP::ACT_LIGHT_COUNT);
    params->setAutoConstant(3, GPP::ACT_TEXTURE_VIEWPROJ_MATRIX, 8);
    params->setAutoConstant(7, GPP::ACT_SCENE_DEPTH_RANGE);
    params->_updateAutoParams(&source, GPV_ALL);
    EXPECT_EQ(registers(0, 4), (std::vector<float>{1, 0, 0, 1}));
    EXPECT_EQ(registers(1, 4), (std::vector<float>{0, 0, 0, 1}));
    EXPECT_EQ(registers(2, 1)[0], 1.0f);
    const Matrix4& I = Matrix4::IDENTITY;
    EXPECT_EQ(registers(3, 16), std::vector<float>(&I.m[0][0], &I.m[0][0] + 16));
    EXPECT_EQ(registers(7, 4), (std::vector<float>{0, 100000, 100000, 0}));
}

TEST_F(KnownScene, CustomParametersOfTheRenderableAndTheLight) {
    object.setCustomParameter(3, Vector4(1, 2, 3, 4));
    light.setCustomParameter(2, Vector4(5, 6, 7, 8));
    params->setAutoConstant(0, GPP::ACT_CUSTOM, 3);
    params->setAutoConstant(1, GPP::ACT_CUSTOM, 9); // nothing stored under 9: left alone
    params->setAutoConstant(2, GPP::ACT_LIGHT_CUSTOM, uint16(0), uint16(2));
    params->_updateAutoParams(&source, GPV_ALL);
    EXPECT_EQ(registers(0, 4), (std::vector<float>{1, 2, 3, 4}));
    EXPECT_EQ(registers(1, 4), (std::vector<float>(4, 0.0f)));
    EXPECT_EQ(registers(2, 4), (std::vector<float>{5, 6, 7, 8}));
}

// Setting a new renderable invalidates everything derived from the world matrix.
TEST_F(KnownScene, DerivedValuesFollowTheRenderable) {
    EXPECT_TRUE(near(source.getCameraPositionObjectSpace(), Vector4(-3.5f, -1, -0.5f, 1)));
    PlacedRenderable other;
    other.world = Matrix4::getTrans(0, 0, 4);
    source.setCurrentRenderable(&other);
    EXPECT_TRUE(near(source.getCameraPositionObjectSpace(), Vector4(0, 0, 6, 1)));
    EXPECT_TRUE(near(source.getWorldViewMatrix() * Vector4(0, 0, 0, 1), Vector4(0, 0, -6, 1)));
    // World matrices handed over directly (instancing, skinning) count as a new object too.
    const Matrix4 supplied[2] = {Matrix4::getTrans(0, 0, 8), Matrix4::IDENTITY};
    source.setWorldMatrices(supplied, 2);
    EXPECT_EQ(source.getWorldMatrixCount(), 2u);
    EXPECT_TRUE(near(source.getCameraPositionObjectSpace(), Vector4(0, 0, 2, 1)));
    EXPECT_TRUE(near(source.getWorldViewMatrix() * Vector4(0, 0, 0, 1), Vector4(0, 0, -2, 1)));
}
