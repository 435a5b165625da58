// Billboard vertex generation for 100,000 camera-facing quads: a billboard set filled by
// injection, the billboard particle renderer copying live particles into it, and beside them a
// hand-written structure-of-arrays loop writing the same 24-byte vertices into plain memory, so
// the ratios are the cost of the set's per-billboard path and of the hardware buffer lock.
#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstring>
#include <memory>
#include <stdexcept>
#include <vector>

#include "ZorvBillboardParticleRenderer.h"
#include "ZorvBillboardSet.h"
#include "ZorvCamera.h"
#include "ZorvLogManager.h"
#include "ZorvParticle.h"
#include "ZorvRenderQueue.h"
#include "ZorvRoot.h"
#include "ZorvSceneManager.h"

using namespace Zorv;

namespace {

const size_t kBillboards = 100000;

// Starts the engine on the null render system, so no GPU work enters the figures, and holds the
// input shared by the three benchmarks. The scene manager and camera are plain pointers that
// callers must not delete. mRoot is declared after mLogs and so is destroyed before it.
class BillboardScene {
public:
    BillboardScene() {
        mLogs.createLog("bench-billboards.log", true, false, true)->setLogDetail(LL_LOW);
        const String list = "bench-billboards-plugins.cfg";
        {
            std::FILE* f = std::fopen(list.c_str(), "w");
            std::fprintf(f, "PluginFolder=%s\nPlugin=RenderSystem_Null\n", ZORV_BENCH_PLUGIN_DIR);
            // Closing flushes the text to disk, which has to happen before Root reads the plug-in
            // list.
            std::fclose(f);
        }
        mRoot = std::make_unique<Root>(list, "", "");
        RenderSystem* rs = mRoot->getRenderSystemByName("Null Render System");
        if (!rs) throw std::runtime_error("the null render system plug-in was not found in " ZORV_BENCH_PLUGIN_DIR);
        mRoot->setRenderSystem(rs);
        mRoot->initialise(true, "bench");
        sm = mRoot->createSceneManager("DefaultSceneManager", "billboards");
        camera = sm->createCamera("camera");
        camera->setPosition(0, 0, 500);
        camera->lookAt(Vector3::ZERO);
        for (size_t i = 0; i < kBillboards; ++i) {
            // A grid 1000 wide and 100 high with depths 0 to 6: billboard 12345 lies at (345, 12,
            // 4).
            positions.push_back(Vector3(Real(i % 1000), Real(i / 1000), Real(i % 7)));
            colours.push_back(ColourValue(Real(i % 255) / 255, 0.5f, 0.25f, 1));
        }
    }
    ~BillboardScene() {
        // The scene manager goes while the root is still running; the root object itself is
        // released after this body, with the members.
        mRoot->destroySceneManager(sm);
        mRoot->shutdown();
    }

    std::vector<Vector3> positions;
    std::vector<ColourValue> colours;
    SceneManager* sm = nullptr;
    Camera* camera = nullptr;

private:
    LogManager mLogs;
    std::unique_ptr<Root> mRoot;
};

void BM_BillboardSetInject(benchmark::State& state) {
    BillboardScene s; // per benchmark: a process-wide one would outlive the library's statics
    // Declared after the scene, so it is destroyed while the engine is still up. Its pool size
    // equals the number injected per iteration.
    BillboardSet set("bench set", kBillboards, true);
    set.setBillboardsInWorldSpace(true);
    set.setDefaultDimensions(2, 2);
    // The quads face the camera, so the set must know it before any billboard is injected.
    set._notifyCurrentCamera(s.camera);
    // One object is refilled for every quad, so the loop times two field copies and the injection,
    // not construction. Size comes from the set's default dimensions.
    Billboard bb;
    for (auto _ : state) {
        set.beginBillboards(kBillboards);
        for (size_t i = 0; i < kBillboards; ++i) {
            bb.mPosition = s.positions[i];
            bb.mColour = s.colours[i];
            set.injectBillboard(bb);
        }
        set.endBillboards();
        benchmark::DoNotOptimize(set._getNumVisibleBillboards());
    }
    state.SetItemsProcessed(state.iterations() * kBillboards);
}
BENCHMARK(BM_BillboardSetInject)->Unit(benchmark::kMillisecond);

void BM_BillboardParticleRenderer(benchmark::State& state) {
    BillboardScene s;
    BillboardParticleRenderer renderer;
    renderer._notifyParticleQuota(kBillboards);
    renderer._notifyDefaultDimensions(2, 2);
    // Sized once and never grown, because the live list keeps pointers to its elements and a
    // reallocation would leave them dangling.
    std::vector<Particle> pool(kBillboards);
    ParticleList live;
    for (size_t i = 0; i < kBillboards; ++i) {
        pool[i].position = s.positions[i];
        pool[i].colour = s.colours[i];
        live.push_back(&pool[i]);
    }
    RenderQueue* queue = s.sm->getRenderQueue();
    renderer._notifyCurrentCamera(s.camera);
    for (auto _ : state) {
        renderer._updateRenderQueue(queue, live, false);
        // Empties the queue after each update, so that entries do not pile up over the iterations.
        queue->clear();
        benchmark::DoNotOptimize(renderer.getBillboardSet()->_getNumVisibleBillboards());
    }
    state.SetItemsProcessed(state.iterations() * kBillboards);
}
BENCHMARK(BM_BillboardParticleRenderer)->Unit(benchmark::kMillisecond);

// The same positions and colours as arrays, the same corner offsets, written to plain memory.
void BM_BillboardHandLoopBaseline(benchmark::State& state) {
    BillboardScene s;
    std::vector<float> x(kBillboards), y(kBillboards), z(kBillboards);
    std::vector<float> r(kBillboards), g(kBillboards), b(kBillboards), a(kBillboards);
    for (size_t i = 0; i < kBillboards; ++i) {
        x[i] = s.positions[i].x;
        y[i] = s.positions[i].y;
        z[i] = s.positions[i].z;
        r[i] = s.colours[i].r;
        g[i] = s.colours[i].g;
        b[i] = s.colours[i].b;
        a[i] = s.colours[i].a;
    }
    // Clamps to 0..1 and then truncates: 0.5 becomes 127 and 0.25 becomes 63. A NaN fails both
    // comparisons and gives 0.
    auto byte = [](float v) { return uint32((v > 1 ? 1 : (v >= 0 ? v : 0)) * 255); };
    const Vector3 camX = s.camera->getDerivedOrientation() * Vector3::UNIT_X;
    const Vector3 camY = s.camera->getDerivedOrientation() * Vector3::UNIT_Y;
    // The quads are 2 by 2, so half a side is 1 and the camera axes need no scaling. Corners run
    // top left, top right, bottom left, bottom right, the same order as the texture coordinates
    // below.
    const Vector3 off[4] = {-camX + camY, camX + camY, -camX - camY, camX - camY};
    const float uv[4][2] = {{0, 0}, {1, 0}, {0, 1}, {1, 1}};
    // Four corners of six floats: three for position, one slot for the packed colour and two for
    // texture coordinates.
    std::vector<float> out(kBillboards * 4 * 6);
    for (auto _ : state) {
        float* p = out.data();
        for (size_t i = 0; i < kBillboards; ++i) {
            // Red goes in the lowest byte and alpha in the highest: billboard 0, with colour (0,
            // 0.5, 0.25, 1), packs to 0xFF3F7F00.
            const uint32 packed = (byte(a[i]) << 24) | (byte(b[i]) << 16) | (byte(g[i]) << 8) | byte(r[i]);
            for (int k = 0; k < 4; ++k) {
                p[0] = x[i] + off[k].x;
                p[1] = y[i] + off[k].y;
                p[2] = z[i] + off[k].z;
                // Copies the colour's bits unchanged into the float slot; a plain assignment would
                // convert the integer to a float value.
                std::memcpy(p + 3, &packed, 4);
                p[4] = uv[k][0];
                p[5] = uv[k][1];
                p += 6;
            }
        }
        benchmark::DoNotOptimize(out.data());
        benchmark::ClobberMemory();
    }
    state.SetItemsProcessed(state.iterations() * kBillboards);
}
BENCHMARK(BM_BillboardHandLoopBaseline)->Unit(benchmark::kMillisecond);

} // namespace
