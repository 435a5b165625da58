// Automatic constants: GpuProgramParameters::_updateAutoParams for a pass with 12 typical
// automatic constants, once per renderable (new world matrix each time, everything written),
// against a hand-written loop that computes and stores the same 12 values for the same
// renderables. "seconds_per_renderable" is the figure to hold against the target (under 0.5 us).
#include <benchmark/benchmark.h>

#include <cmath>
#include <cstring>
#include <vector>

#include "ZorvAutoParamDataSource.h"
#include "ZorvCamera.h"
#include "ZorvGpuProgramParams.h"
#include "ZorvLight.h"
#include "ZorvMath.h"
#include "ZorvQuaternion.h"
#include "ZorvRenderable.h"
#include "ZorvSceneManager.h"

using namespace Zorv;
typedef GpuProgramParameters GPP;

namespace {

constexpr int kRenderables = 1000;

// The smallest renderable the parameter source can work with: it supplies a world matrix and
// leaves the material, render operation and light list empty. The benchmark's light is handed to
// the source separately, through setCurrentLightList.
class Placed : public Renderable {
public:
    Matrix4 world = Matrix4::IDENTITY;
    const MaterialPtr& getMaterial() const override {
        // The empty pointer object is allocated once and not destroyed at exit, so the returned
        // reference stays valid for the life of the process.
        static const MaterialPtr* none = new MaterialPtr();
        return *none;
    }
    void getRenderOperation(RenderOperation&) override {}
    void getWorldTransforms(Matrix4* xform) const override { *xform = world; }
    Real getSquaredViewDepth(const Camera*) const override { return 0; }
    const LightList& getLights() const override { return mLights; }

private:
    LightList mLights;
};

class BenchSceneManager : public SceneManager {
public:
    BenchSceneManager() : SceneManager("bench") {}
    const String& getTypeName() const override {
        static const String type = "BenchSceneManager";
        return type;
    }
};

// Holds the inputs for both benchmarks, each of which builds its own. sm has to be declared before
// cam, because cam's initialiser calls createCamera on it.
struct Fixture {
    BenchSceneManager sm;
    Camera* cam = sm.createCamera("cam");
    Light light{"lamp"};
    LightList lights;
    std::vector<Placed> objects = std::vector<Placed>(kRenderables);
    AutoParamDataSource source;
    GpuProgramParametersSharedPtr params;

    Fixture() {
        cam->setPosition(0, 5, 20);
        cam->lookAt(0, 0, 0);
        light.setPosition(10, 10, 10);
        // The list and the source are given addresses of members of this Fixture, so it has to
        // stay in place while the source is in use.
        lights.push_back(&light);
        // The digits of i become a position in a 10 x 10 x 10 grid: i = 345 gives (5, 4, 3),
        // turned 3.45 radians about Y. The scale is 1, so each matrix is affine and can be
        // inverted.
        for (int i = 0; i < kRenderables; ++i)
            objects[i].world.makeTransform(Vector3(float(i % 10), float(i / 10 % 10), float(i / 100)), Vector3(1, 1, 1),
                                           Quaternion(Radian(0.01f * float(i)), Vector3::UNIT_Y));
        source.setCurrentCamera(cam, false);
        source.setCurrentLightList(&lights);
        // The hand-written loop stores the same 12.5 as its last value; change both together.
        source.setTimeValues(12.5f, 0.016f);

        // The layout a GLSL program would have: packed sizes, one after the other.
        GpuNamedConstantsPtr named;
        named.bind(new GpuNamedConstants());
        // Four matrices, seven four-float vectors and one float: 64 + 28 + 1 = 93 floats. The
        // order of the rows fixes the layout, and the hand-written loop fills its array in the
        // same order.
        const struct {
            const char* name;
            GpuConstantType type;
            GPP::AutoConstantType act;
            uint32 extra;
        } rows[] = {{"wvp", GCT_MATRIX_4X4, GPP::ACT_WORLDVIEWPROJ_MATRIX, 0},
                    {"world", GCT_MATRIX_4X4, GPP::ACT_WORLD_MATRIX, 0},
                    {"itWorld", GCT_MATRIX_4X4, GPP::ACT_INVERSE_TRANSPOSE_WORLD_MATRIX, 0},
                    {"worldView", GCT_MATRIX_4X4, GPP::ACT_WORLDVIEW_MATRIX, 0},
                    {"lightPos", GCT_FLOAT4, GPP::ACT_LIGHT_POSITION_OBJECT_SPACE, 0},
                    {"lightDiffuse", GCT_FLOAT4, GPP::ACT_LIGHT_DIFFUSE_COLOUR, 0},
                    {"lightAtten", GCT_FLOAT4, GPP::ACT_LIGHT_ATTENUATION, 0},
                    {"eye", GCT_FLOAT4, GPP::ACT_CAMERA_POSITION_OBJECT_SPACE, 0},
                    {"ambient", GCT_FLOAT4, GPP::ACT_AMBIENT_LIGHT_COLOUR, 0},
                    {"diffuse", GCT_FLOAT4, GPP::ACT_SURFACE_DIFFUSE_COLOUR, 0},
                    {"fog", GCT_FLOAT4, GPP::ACT_FOG_PARAMS, 0},
                    {"time", GCT_FLOAT1, GPP::ACT_TIME, 0x3F800000u /* 1.0f */}};
        for (const auto& r : rows) {
            GpuConstantDefinition d;
            d.constType = r.type;
            d.elementSize = GpuConstantDefinition::getElementSize(r.type, false);
            // The offset is the buffer size before this constant is added, so constants follow
            // each other without gaps: wvp at 0, world at 16, lightPos at 64, lightDiffuse at 68
            // and time at 92.
            d.physicalIndex = named->floatBufferSize;
            named->floatBufferSize += d.elementSize;
            named->map[r.name] = d;
        }
        params.bind(new GPP());
        // The definitions are attached first because the calls below refer to constants by name.
        params->_setNamedConstants(named);
        for (const auto& r : rows) params->setNamedAutoConstant(r.name, r.act, r.extra);
    }
};

void BM_UpdateAutoParams(benchmark::State& state) {
    Fixture f;
    for (auto _ : state) {
        for (Placed& o : f.objects) {
            // The renderable has to be set before the update, since the world matrix and the
            // values derived from it depend on it.
            f.source.setCurrentRenderable(&o);
            f.params->_updateAutoParams(&f.source, GPV_ALL);
        }
        benchmark::DoNotOptimize(f.params->getFloatConstantList().data());
    }
    state.SetItemsProcessed(state.iterations() * kRenderables);
    // The rate is renderables per second over all iterations, and kInvert turns it into seconds
    // per renderable. A pass of 400 us over 1,000 renderables shows as 4e-7, or 0.4 us.
    state.counters["seconds_per_renderable"] =
        benchmark::Counter(double(kRenderables), benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
}
BENCHMARK(BM_UpdateAutoParams)->Unit(benchmark::kMicrosecond);

// The same 12 values computed directly from the camera, the light and the world matrix.
void BM_UpdateAutoParamsHandWritten(benchmark::State& state) {
    Fixture f;
    // 93 floats are used: 64 for the matrices and 29 for rest.
    float out[96];
    for (auto _ : state) {
        // The camera doesn't move, so its matrices are fetched once per pass and not once per
        // renderable.
        const Matrix4& view = f.cam->getViewMatrix();
        const Matrix4& proj = f.cam->getProjectionMatrixWithRSDepth();
        for (Placed& o : f.objects) {
            const Matrix4& w = o.world;
            const Matrix4 wv = view.concatenateAffine(w);
            const Matrix4 wvp = proj * wv;
            // A single inverse serves three results: the inverse transpose, and the light and
            // camera positions in object space.
            const Matrix4 inv = w.inverseAffine();
            const Matrix4 it = inv.transpose();
            // 64 bytes are the 16 floats of one matrix, hence the steps of 16 in the offsets that
            // follow.
            std::memcpy(out, &wvp.m[0][0], 64);
            std::memcpy(out + 16, &w.m[0][0], 64);
            std::memcpy(out + 32, &it.m[0][0], 64);
            std::memcpy(out + 48, &wv.m[0][0], 64);
            const Vector3 lp = inv.transformAffine(f.light.getDerivedPosition());
            const Vector3 ep = inv.transformAffine(f.cam->getDerivedPosition());
            const ColourValue& ld = f.light.getDiffuseColour();
            // In groups of four: light position, light diffuse, attenuation, camera position,
            // ambient, surface diffuse and fog, then the time. Ambient, surface diffuse and fog
            // are written as fixed numbers.
            const float rest[] = {lp.x, lp.y, lp.z, 1, ld.r, ld.g, ld.b, ld.a, f.light.getAttenuationRange(),
                                  f.light.getAttenuationConstant(), f.light.getAttenuationLinear(),
                                  f.light.getAttenuationQuadric(), ep.x, ep.y, ep.z, 1, 0, 0, 0, 1, 1, 1, 1, 1, 0, 0, 0,
                                  0, 12.5f};
            std::memcpy(out + 64, rest, sizeof(rest));
            // Each renderable overwrites the same array, so without this the compiler could drop
            // all stores but the last.
            benchmark::DoNotOptimize(out);
        }
    }
    state.SetItemsProcessed(state.iterations() * kRenderables);
    state.counters["seconds_per_renderable"] =
        benchmark::Counter(double(kRenderables), benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
}
BENCHMARK(BM_UpdateAutoParamsHandWritten)->Unit(benchmark::kMicrosecond);

} // namespace
