// Light list building: the hashed list against a plain vector with an FNV-1a hash, and the scene
// manager's per-object light search against a bare distance filter and sort.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "ZorvLight.h"
#include "ZorvSceneManager.h"

using namespace Zorv;

namespace {

// The smallest concrete SceneManager: it supplies a type name and inherits the rest, so the
// inherited light search is what gets measured.
class BenchSceneManager : public SceneManager {
public:
    BenchSceneManager() : SceneManager("bench") {}
    const String& getTypeName() const override {
        static const String t = "Bench";
        return t;
    }
};

// Makes addresses 0x140 (320) bytes apart without any Light behind them: entry 1 is
// 0x7f0000001140. They may be stored and hashed but must not be dereferenced. Fixed values also
// give the hash the same input on every run, and they need 64-bit pointers.
std::vector<Light*> fakeLights(size_t n) {
    std::vector<Light*> v;
    for (size_t i = 0; i < n; ++i) v.push_back(reinterpret_cast<Light*>(0x00007f0000001000u + 0x140u * i));
    return v;
}

void BM_HashedLightList(benchmark::State& state) {
    std::vector<Light*> lights = fakeLights(static_cast<size_t>(state.range(0)));
    LightList list;
    for (auto _ : state) {
        list.clear();
        for (Light* l : lights) list.push_back(l);
        // Reads the hash inside the loop, so its cost counts whether it is built up during
        // push_back or on demand.
        benchmark::DoNotOptimize(list.getHash());
    }
    state.SetItemsProcessed(state.iterations() * state.range(0));
}
BENCHMARK(BM_HashedLightList)->Arg(8)->Arg(64);

// Baseline: a plain vector hashed afterwards with FNV-1a over the same bytes.
void BM_BaselineVectorFnv1a(benchmark::State& state) {
    std::vector<Light*> lights = fakeLights(static_cast<size_t>(state.range(0)));
    std::vector<Light*> list;
    for (auto _ : state) {
        list.clear();
        for (Light* l : lights) list.push_back(l);
        uint32 h = 2166136261u;
        const unsigned char* p = reinterpret_cast<const unsigned char*>(list.data());
        // Eight lights mean 64 bytes with 8-byte pointers, one multiplication per byte. The
        // unsigned product wraps modulo 2^32, as the 32-bit hash requires.
        for (size_t i = 0; i < list.size() * sizeof(Light*); ++i) h = (h ^ p[i]) * 16777619u;
        benchmark::DoNotOptimize(h);
    }
    state.SetItemsProcessed(state.iterations() * state.range(0));
}
BENCHMARK(BM_BaselineVectorFnv1a)->Arg(8)->Arg(64);

struct LightScene {
    explicit LightScene(int n) {
        LightList inFrustum;
        for (int i = 0; i < n; ++i) {
            lights.emplace_back(new Light("l" + std::to_string(i)));
            // Scatters the lights repeatably, with x and z from -100 to 99: light 2 gets 74 - 100
            // = -26 and 106 - 100 = 6.
            lights.back()->setPosition(Real((i * 37) % 200) - 100, 0, Real((i * 53) % 200) - 100);
            // The range of 40 is repeated as a literal in BM_BaselineDistanceFilterSort; change
            // both together.
            lights.back()->setAttenuation(40, 1, 0, 0);
            // Raw pointers: the lights vector keeps ownership, so its entries must stay alive
            // while sm is searched.
            inFrustum.push_back(lights.back().get());
        }
        sm._setLightsAffectingFrustum(inFrustum);
    }
    BenchSceneManager sm;
    std::vector<std::unique_ptr<Light>> lights;
};

void BM_PopulateLightList(benchmark::State& state) {
    LightScene scene(static_cast<int>(state.range(0)));
    LightList dest;
    for (auto _ : state) {
        // Searches around (5, 0, 5) with radius 10, the same values the baseline uses. dest is
        // reused between iterations.
        scene.sm._populateLightList(Vector3(5, 0, 5), 10, dest);
        benchmark::DoNotOptimize(dest.getHash());
    }
    state.SetItemsProcessed(state.iterations() * state.range(0));
}
BENCHMARK(BM_PopulateLightList)->Arg(8)->Arg(64);

// Baseline: the same reach test and stable sort on a plain vector, positions read directly.
void BM_BaselineDistanceFilterSort(benchmark::State& state) {
    LightScene scene(static_cast<int>(state.range(0)));
    struct Entry {
        Light* light;
        Real dist;
    };
    std::vector<Vector3> positions;
    // Copied before the loop, so the baseline pays nothing for asking the lights.
    for (auto& l : scene.lights) positions.push_back(l->getPosition());
    std::vector<Entry> dest;
    const Vector3 centre(5, 0, 5);
    for (auto _ : state) {
        dest.clear();
        for (size_t i = 0; i < positions.size(); ++i) {
            Real d = centre.squaredDistance(positions[i]);
            // Compares squares to avoid a root: the limit is 50 x 50 = 2,500. Light 2 at (-26, 0,
            // 6) has 961 + 1 = 962 and is kept; light 1 at (-63, 0, -47) has 7,328 and is dropped.
            if ((40 + 10) * (40 + 10) >= d) dest.push_back({scene.lights[i].get(), d});
        }
        // Stable, so lights at equal distance keep their original order.
        std::stable_sort(dest.begin(), dest.end(), [](const Entry& a, const Entry& b) { return a.dist < b.dist; });
        benchmark::DoNotOptimize(dest.data());
    }
    state.SetItemsProcessed(state.iterations() * state.range(0));
}
BENCHMARK(BM_BaselineDistanceFilterSort)->Arg(8)->Arg(64);

} // namespace
