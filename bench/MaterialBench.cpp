// Controllers and materials: one controller update pass over 10,000 controllers against a loop
// written out over the same value and function objects, and compiling a material of four
// techniques against the null render system's capabilities.
#include <benchmark/benchmark.h>

#include <cstdio>
#include <memory>
#include <stdexcept>
#include <vector>

#include "ZorvControllerManager.h"
#include "ZorvLogManager.h"
#include "ZorvMaterial.h"
#include "ZorvMaterialManager.h"
#include "ZorvPass.h"
#include "ZorvPredefinedControllers.h"
#include "ZorvRenderSystem.h"
#include "ZorvRoot.h"
#include "ZorvTechnique.h"

using namespace Zorv;

namespace {

struct SinkValue : ControllerValue<Real> {
    Real value = 0;
    Real getValue() const override { return value; }
    void setValue(Real v) override { value = v; }
};

constexpr int kControllers = 10000;

// Without a Root the manager updates on every call, which is what one frame's update costs.
struct ControllerSet {
    ControllerSet() {
        static_cast<FrameTimeControllerValue*>(cm.getFrameTimeSource().get())->frameStarted(FrameEvent{0.016f, 0.016f});
        for (int i = 0; i < kControllers; ++i) {
            ControllerValueRealPtr dest(new SinkValue());
            ControllerFunctionRealPtr func(i % 2 ? static_cast<ControllerFunction<Real>*>(new ScaleControllerFunction(0.5f, true))
                                                 : new WaveformControllerFunction(WFT_SINE, 0, 1, 0, 1, true));
            Controller<Real>* c = cm.createController(cm.getFrameTimeSource(), dest, func);
            links.push_back(c);
        }
    }
    ControllerManager cm;
    std::vector<Controller<Real>*> links;
};

void BM_UpdateAllControllers_10000(benchmark::State& state) {
    ControllerSet set;
    for (auto _ : state) set.cm.updateAllControllers();
    state.SetItemsProcessed(state.iterations() * kControllers);
}
BENCHMARK(BM_UpdateAllControllers_10000);

// The baseline: the same objects, walked in creation order from a plain array.
void BM_HandWrittenControllerLoop_10000(benchmark::State& state) {
    ControllerSet set;
    struct Link {
        ControllerValue<Real>* src;
        ControllerValue<Real>* dest;
        ControllerFunction<Real>* func;
    };
    std::vector<Link> links;
    for (Controller<Real>* c : set.links)
        links.push_back({c->getSource().get(), c->getDestination().get(), c->getFunction().get()});
    for (auto _ : state) {
        for (const Link& l : links) l.dest->setValue(l.func->calculate(l.src->getValue()));
        benchmark::ClobberMemory();
    }
    state.SetItemsProcessed(state.iterations() * kControllers);
}
BENCHMARK(BM_HandWrittenControllerLoop_10000);

// Root on the null render system, initialised (so the material manager has its defaults).
class NullRoot {
public:
    NullRoot() {
        mLogs.createLog("bench-material.log", true, false, true)->setLogDetail(LL_LOW);
        const String list = "bench-material-plugins.cfg";
        std::FILE* f = std::fopen(list.c_str(), "w");
        std::fprintf(f, "PluginFolder=%s\nPlugin=RenderSystem_Null\n", ZORV_BENCH_PLUGIN_DIR);
        std::fclose(f);
        mRoot = std::make_unique<Root>(list, "", "");
        RenderSystem* rs = mRoot->getRenderSystemByName("Null Render System");
        if (!rs) throw std::runtime_error("the null render system plug-in was not found in " ZORV_BENCH_PLUGIN_DIR);
        mRoot->setRenderSystem(rs);
        mRoot->initialise(true, "bench");
    }
    ~NullRoot() { mRoot->shutdown(); }

private:
    LogManager mLogs;
    std::unique_ptr<Root> mRoot;
};

// Four techniques as a script might give them: a vendor-excluded one, a programmable-looking
// one with many layers, a two-pass one with three layers each, and a single-pass fallback.
void BM_MaterialCompile_4Techniques(benchmark::State& state) {
    NullRoot root;
    MaterialPtr mat = MaterialManager::getSingleton().create("Bench4", "General").staticCast<Material>();
    mat->removeAllTechniques();
    Technique* t0 = mat->createTechnique();
    t0->addGPUVendorRule(GPU_NVIDIA, Technique::INCLUDE);
    t0->addGPUDeviceNameRule("*Radeon*", Technique::EXCLUDE);
    t0->createPass()->createTextureUnitState("a.png");
    Technique* t1 = mat->createTechnique();
    for (int i = 0; i < 8; ++i) t1->createPass()->createTextureUnitState("b.png");
    Technique* t2 = mat->createTechnique();
    for (int p = 0; p < 2; ++p) {
        Pass* pass = t2->createPass();
        for (int i = 0; i < 3; ++i) pass->createTextureUnitState("c" + std::to_string(i) + ".png");
    }
    t2->setLodIndex(1);
    Technique* t3 = mat->createTechnique();
    t3->setSchemeName("Low");
    t3->createPass();
    for (auto _ : state) {
        mat->compile();
        benchmark::DoNotOptimize(mat->getNumSupportedTechniques());
    }
    state.SetItemsProcessed(state.iterations());
    Pass::processPendingPassUpdates();
}
BENCHMARK(BM_MaterialCompile_4Techniques);

} // namespace
