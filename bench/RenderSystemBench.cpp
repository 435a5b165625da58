// The render system's own costs: a whole frame of Root on the null render system (one window,
// four viewports, nothing to draw), and the base bookkeeping of one draw call.
#include <benchmark/benchmark.h>

#include <memory>

#include "ZorvCamera.h"
#include "ZorvLogManager.h"
#include "ZorvRenderOperation.h"
#include "ZorvRenderSystem.h"
#include "ZorvRoot.h"
#include "ZorvSceneManager.h"
#include "ZorvTimer.h"
#include "ZorvVertexIndexData.h"
#include "ZorvViewport.h"

using namespace Zorv;

namespace {

// Root with the null render system loaded through a plug-in list, one window and four
// viewports side by side; with `cameras`, each viewport shows a camera of an empty scene.
class NullFrame {
public:
    explicit NullFrame(bool cameras) {
        mLogs.createLog("bench-render.log", true, false, true)->setLogDetail(LL_LOW);
        const String list = "bench-render-plugins.cfg";
        {
            std::FILE* f = std::fopen(list.c_str(), "w");
            std::fprintf(f, "PluginFolder=%s\nPlugin=RenderSystem_Null\n", ZORV_BENCH_PLUGIN_DIR);
            std::fclose(f);
        }
        mRoot = std::make_unique<Root>(list, "", "");
        RenderSystem* rs = mRoot->getRenderSystemByName("Null Render System");
        if (!rs) throw std::runtime_error("the null render system plug-in was not found in " ZORV_BENCH_PLUGIN_DIR);
        rs->setConfigOption("VSync", "No");
        mRoot->setRenderSystem(rs);
        RenderWindow* win = mRoot->initialise(true, "bench");
        SceneManager* sm = cameras ? mRoot->createSceneManager("DefaultSceneManager", "empty") : nullptr;
        for (int i = 0; i < 4; ++i) {
            Camera* cam = sm ? sm->createCamera("cam" + std::to_string(i)) : nullptr;
            win->addViewport(cam, i, 0.25f * static_cast<Real>(i), 0.0f, 0.25f, 1.0f);
        }
        mRoot->getRenderSystem()->_initRenderTargets();
        mRoot->clearEventTimes();
    }
    ~NullFrame() { mRoot->shutdown(); }
    Root& root() { return *mRoot; }

private:
    LogManager mLogs;
    std::unique_ptr<Root> mRoot;
};

void BM_RenderOneFrame_NullRS_1Window4Viewports(benchmark::State& state) {
    NullFrame frame(false);
    for (auto _ : state) benchmark::DoNotOptimize(frame.root().renderOneFrame());
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_RenderOneFrame_NullRS_1Window4Viewports);

void BM_RenderOneFrame_NullRS_1Window4ViewportsEmptyScene(benchmark::State& state) {
    NullFrame frame(true);
    for (auto _ : state) benchmark::DoNotOptimize(frame.root().renderOneFrame());
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_RenderOneFrame_NullRS_1Window4ViewportsEmptyScene);

// Baseline for the frame: the clock reads a frame cannot avoid (three frame events and the
// window's statistics), with nothing else.
void BM_FrameClockReadsBaseline(benchmark::State& state) {
    Timer timer;
    for (auto _ : state) {
        for (int i = 0; i < 4; ++i) benchmark::DoNotOptimize(timer.getMilliseconds());
    }
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_FrameClockReadsBaseline);

// The library's base render system with nothing supplied: `_render` is only the bookkeeping.
class BareRenderSystem : public RenderSystem {
public:
    const String& getName() const override {
        static const String n = "Bare Render System";
        return n;
    }
    ConfigOptionMap& getConfigOptions() override { return mOptions; }
    void setConfigOption(const String&, const String&) override {}
    String validateConfigOptions() override { return ""; }
    RenderWindow* _createRenderWindow(const String&, unsigned int, unsigned int, bool,
                                      const NameValuePairList*) override {
        return nullptr;
    }
    unsigned int getDisplayMonitorCount() const override { return 1; }
    String getErrorDescription(long) const override { return ""; }

private:
    ConfigOptionMap mOptions;
};

struct DrawFixture {
    DrawFixture() : vertices(nullptr, nullptr) {
        vertices.vertexCount = 24;
        indices.indexCount = 36;
        op.operationType = RenderOperation::OP_TRIANGLE_LIST;
        op.useIndexes = true;
        op.vertexData = &vertices;
        op.indexData = &indices;
    }
    VertexData vertices;
    IndexData indices;
    RenderOperation op;
};

void BM_RenderBookkeeping_Base(benchmark::State& state) {
    BareRenderSystem rs;
    DrawFixture draw;
    rs.setCurrentPassIterationCount(1);
    RenderSystem* through = &rs; // called the way the scene manager calls it: virtually
    benchmark::DoNotOptimize(through);
    for (auto _ : state) {
        through->_render(draw.op);
        benchmark::ClobberMemory();
    }
    benchmark::DoNotOptimize(rs._getFaceCount());
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_RenderBookkeeping_Base);

void BM_RenderBookkeeping_NullRS(benchmark::State& state) {
    NullFrame frame(false);
    RenderSystem* rs = frame.root().getRenderSystem();
    DrawFixture draw;
    rs->setCurrentPassIterationCount(1);
    for (auto _ : state) {
        rs->_render(draw.op);
        benchmark::ClobberMemory();
    }
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_RenderBookkeeping_NullRS);

// Baseline for the bookkeeping: the same counting written inline on plain counters.
void BM_RenderBookkeepingInlineBaseline(benchmark::State& state) {
    DrawFixture draw;
    unsigned int faces = 0, vertices = 0, batches = 0;
    size_t iterations = 1;
    bool dirty = false;
    for (auto _ : state) {
        const RenderOperation& op = draw.op;
        size_t val = op.useIndexes ? op.indexData->indexCount : op.vertexData->vertexCount;
        if (iterations > 1) val *= iterations;
        if (op.operationType == RenderOperation::OP_TRIANGLE_LIST) faces += static_cast<unsigned int>(val / 3);
        vertices += static_cast<unsigned int>(op.vertexData->vertexCount);
        batches += static_cast<unsigned int>(iterations);
        if (dirty) dirty = false;
        benchmark::DoNotOptimize(faces);
        benchmark::DoNotOptimize(vertices);
        benchmark::DoNotOptimize(batches);
        benchmark::ClobberMemory();
    }
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_RenderBookkeepingInlineBaseline);

} // namespace
