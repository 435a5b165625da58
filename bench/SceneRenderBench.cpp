// A whole viewport render of a large scene on the null render system: 10,000 objects sharing 10
// materials, lit by 8 point lights; beside it a hand-written loop that issues the same render
// system calls per material and per object, so the ratio is the cost of the scene pipeline.
#include <benchmark/benchmark.h>

#include <chrono>
#include <memory>
#include <vector>

#include "ZorvCamera.h"
#include "ZorvLight.h"
#include "ZorvLogManager.h"
#include "ZorvMaterial.h"
#include "ZorvMaterialManager.h"
#include "ZorvMovableObject.h"
#include "ZorvPass.h"
#include "ZorvRenderOperation.h"
#include "ZorvRenderQueue.h"
#include "ZorvRenderSystem.h"
#include "ZorvRenderWindow.h"
#include "ZorvRenderable.h"
#include "ZorvResourceGroupManager.h"
#include "ZorvRoot.h"
#include "ZorvSceneManager.h"
#include "ZorvSceneNode.h"
#include "ZorvTechnique.h"
#include "ZorvViewport.h"

using namespace Zorv;

namespace {

// Times full viewport updates of a generated scene against a loop that makes render system calls
// directly. LargeScene starts the engine on the null render system, builds the grid, materials and
// lights, and renders one frame before any timing begins. HandLoop borrows that scene, copies its
// world matrices, lights and render operation once, and replays them each frame. Two benchmarks
// time the sides apart, and a third alternates them to get a ratio. A HandLoop must not outlive
// its LargeScene, since it holds a reference to it.
const int kObjects = 10000;
const int kMaterials = 10;
const int kLights = 8;

// A unit box that queues itself: the smallest honest movable renderable.
class BoxObject : public MovableObject, public Renderable {
public:
    BoxObject(const String& name, const MaterialPtr& m) : MovableObject(name), mMaterial(m) {
        mBox.setExtents(-0.5f, -0.5f, -0.5f, 0.5f, 0.5f, 0.5f);
    }
    const String& getMovableType() const override {
        static const String t = "BenchBox";
        return t;
    }
    const AxisAlignedBox& getBoundingBox() const override { return mBox; }
    // Half the diagonal of the unit box, rounded up: 0.5 * sqrt(3) is about 0.866, so the sphere
    // still encloses the corners.
    Real getBoundingRadius() const override { return 0.87f; }
    void _updateRenderQueue(RenderQueue* q) override { q->addRenderable(this, mRenderQueueID); }
    void visitRenderables(Renderable::Visitor* v, bool) override { v->visit(this, 0, false); }
    const MaterialPtr& getMaterial() const override { return mMaterial; }
    Technique* getTechnique() const override { return mMaterial->getBestTechnique(0, this); }
    void getRenderOperation(RenderOperation& op) override {
        op.operationType = RenderOperation::OP_TRIANGLE_LIST;
        op.useIndexes = false;
        op.vertexData = nullptr;
    }
    void getWorldTransforms(Matrix4* xform) const override { *xform = _getParentNodeFullTransform(); }
    // The squared distance orders boxes just as the true distance would and saves a square root
    // per box. It reads the parent node, so the box must be attached first.
    Real getSquaredViewDepth(const Camera* cam) const override {
        return (getParentSceneNode()->_getDerivedPosition() - cam->getDerivedPosition()).squaredLength();
    }
    const LightList& getLights() const override { return queryLights(); }

private:
    MaterialPtr mMaterial;
    AxisAlignedBox mBox;
};

class LargeScene {
public:
    LargeScene() {
        mLogs.createLog("bench-scene-render.log", true, false, true)->setLogDetail(LL_LOW);
        const String list = "bench-scene-render-plugins.cfg";
        {
            // The list has to be complete on disk before Root is given its name, so the file is
            // closed inside this block.
            std::FILE* f = std::fopen(list.c_str(), "w");
            std::fprintf(f, "PluginFolder=%s\nPlugin=RenderSystem_Null\n", ZORV_BENCH_PLUGIN_DIR);
            std::fclose(f);
        }
        mRoot = std::make_unique<Root>(list, "", "");
        rs = mRoot->getRenderSystemByName("Null Render System");
        if (!rs) throw std::runtime_error("the null render system plug-in was not found in " ZORV_BENCH_PLUGIN_DIR);
        mRoot->setRenderSystem(rs);
        RenderWindow* win = mRoot->initialise(true, "bench");
        sm = mRoot->createSceneManager("DefaultSceneManager", "large");
        camera = sm->createCamera("cam");
        camera->setNearClipDistance(0.5f);
        camera->setFarClipDistance(1000);
        // Above and in front of the grid, aimed near its middle: x and z run from 0 to 99, and the
        // farthest corner is about 206 units away, well inside the far distance of 1000.
        camera->setPosition(50, 120, 160);
        camera->lookAt(Vector3(50, 0, 50));
        viewport = win->addViewport(camera);
        for (int i = 0; i < kMaterials; ++i) {
            MaterialPtr m = MaterialManager::getSingleton()
                                .create("bench" + std::to_string(i), ResourceGroupManager::DEFAULT_RESOURCE_GROUP_NAME)
                                .staticCast<Material>();
            // Adds a technique and pass only when the new material has none, so technique 0 and
            // pass 0 exist for the lines below and for HandLoop.
            if (m->getNumTechniques() == 0) m->createTechnique()->createPass();
            // Red steps from 0 to 0.9, so no two materials share a diffuse colour; material 3 gets
            // (0.3, 0.5, 0.5).
            m->getTechnique(0)->getPass(0)->setDiffuse(ColourValue(0.1f * Real(i), 0.5f, 0.5f));
            m->load();
            materials.push_back(m);
        }
        for (int i = 0; i < kObjects; ++i) {
            // Materials are dealt out in turn, 1,000 boxes to each: box 1234 uses material 4.
            // HandLoop::frame depends on this pattern.
            auto obj = std::make_unique<BoxObject>("box" + std::to_string(i), materials[i % kMaterials]);
            // Rows of 100 at a spacing of one unit: box 1234 stands at (34, 0, 12), touching its
            // neighbours.
            SceneNode* n = sm->getRootSceneNode()->createChildSceneNode(Vector3(Real(i % 100), 0, Real(i / 100)));
            // The node gets a bare pointer while the vector keeps ownership. Each box is allocated
            // on its own, so its address holds when the vector grows.
            n->attachObject(obj.get());
            objects.push_back(std::move(obj));
        }
        for (int i = 0; i < kLights; ++i) {
            Light* l = sm->createLight("light" + std::to_string(i));
            l->setPosition(Real(12 * i), 5, 50);
            l->setAttenuation(500, 1, 0, 0);
        }
        // The first frame compiles, sorts and caches; the measured ones are steady state.
        viewport->update();
    }
    ~LargeScene() {
        // The boxes belong to this class, not to the scene manager, so they leave their nodes
        // while those nodes still exist. The scene manager then goes before Root shuts down.
        for (auto& o : objects) o->detachFromParent();
        mRoot->destroySceneManager(sm);
        mRoot->shutdown();
    }

    // Members are destroyed in reverse order: boxes and material pointers first, then Root, and
    // the log manager last, so that it outlives Root.
    LogManager mLogs;
    std::unique_ptr<Root> mRoot;
    RenderSystem* rs = nullptr;
    SceneManager* sm = nullptr;
    Camera* camera = nullptr;
    Viewport* viewport = nullptr;
    std::vector<MaterialPtr> materials;
    std::vector<std::unique_ptr<BoxObject>> objects;
};

void BM_RenderScene_10000Objects10Materials8Lights(benchmark::State& state) {
    LargeScene scene;
    for (auto _ : state) scene.viewport->update();
    state.SetItemsProcessed(state.iterations() * kObjects);
    state.counters["batches"] = static_cast<double>(scene.camera->_getNumRenderedBatches());
}
BENCHMARK(BM_RenderScene_10000Objects10Materials8Lights)->Unit(benchmark::kMillisecond);

// The same render system calls without the scene: per material the pass state, per object its
// world matrix, lights and draw (the object's lights only change with the material here).
class HandLoop {
public:
    explicit HandLoop(LargeScene& scene) : mScene(scene) {
        // Entry i belongs to scene.objects[i]. The copies stay right because no node moves after
        // the scene is built.
        for (auto& o : scene.objects) mWorlds.push_back(o->getParentSceneNode()->_getFullTransform());
        for (Light* l : scene.objects[0]->getLights()) mLights.push_back(l);
        scene.objects[0]->getRenderOperation(mOp);
    }
    void frame() {
        RenderSystem* rs = mScene.rs;
        // The same target as the scene's frame, so the clear costs the same.
        rs->_setViewport(mScene.viewport);
        rs->_beginGeometryCount();
        rs->clearFrameBuffer(FBT_COLOUR | FBT_DEPTH, ColourValue::Black, 1.0f, 0);
        rs->_beginFrame();
        rs->_setProjectionMatrix(mScene.camera->getProjectionMatrixRS());
        rs->_setViewMatrix(mScene.camera->getViewMatrix(true));
        for (int m = 0; m < kMaterials; ++m) {
            const Pass* p = mScene.materials[size_t(m)]->getTechnique(0)->getPass(0);
            rs->_setSurfaceParams(p->getAmbient(), p->getDiffuse(), p->getSpecular(), p->getSelfIllumination(),
                                  p->getShininess(), p->getVertexColourTracking());
            // This state is set once per material, ten times a frame. If the scene pipeline starts
            // to set other state, mirror it here, or the ratio compares different work.
            rs->setLightingEnabled(true);
            rs->_setFog(FOG_NONE, ColourValue::White, 0, 0, 0);
            rs->_setSceneBlending(SBF_ONE, SBF_ZERO, SBO_ADD);
            rs->_setPointParameters(1, false, 1, 0, 0, 1, 0);
            rs->_disableTextureUnitsFrom(0);
            rs->_setDepthBufferFunction(CMPF_LESS_EQUAL);
            rs->_setDepthBufferCheckEnabled(true);
            rs->_setDepthBufferWriteEnabled(true);
            rs->_setDepthBias(0, 0);
            rs->_setAlphaRejectSettings(CMPF_ALWAYS_PASS, 0, false);
            rs->_setColourBufferWriteEnabled(true, true, true, true);
            rs->_setCullingMode(CULL_CLOCKWISE);
            rs->setShadingType(SO_GOURAUD);
            rs->_setPolygonMode(PM_SOLID);
            rs->_useLights(mLights, 8);
            // Steps through the boxes that share material m: for m = 3 that is 3, 13, and so on to
            // 9993. The ten rounds together draw each box once, 10,000 draws a frame.
            for (int i = m; i < kObjects; i += kMaterials) {
                rs->_setWorldMatrix(mWorlds[size_t(i)]);
                rs->setNormaliseNormals(false);
                rs->_setPolygonMode(PM_SOLID);
                rs->setCurrentPassIterationCount(1);
                rs->setDeriveDepthBias(false);
                rs->_render(mOp);
            }
        }
        rs->_endFrame();
    }

private:
    LargeScene& mScene;
    std::vector<Matrix4> mWorlds;
    LightList mLights;
    RenderOperation mOp;
};

void BM_RenderSceneHandLoopBaseline(benchmark::State& state) {
    LargeScene scene;
    HandLoop loop(scene);
    for (auto _ : state) loop.frame();
    state.SetItemsProcessed(state.iterations() * kObjects);
}
BENCHMARK(BM_RenderSceneHandLoopBaseline)->Unit(benchmark::kMillisecond);

// A scene frame and a hand-loop frame in every iteration, each timed on its own: on a shared,
// noisy machine both see the same load, so "ratio" (scene time over hand-loop time) and
// "scene_ns_per_object" drift far less than figures of two separate benchmarks.
void BM_RenderSceneOverHandLoop(benchmark::State& state) {
    LargeScene scene;
    HandLoop loop(scene);
    double sceneTime = 0, loopTime = 0;
    for (auto _ : state) {
        const auto t0 = std::chrono::steady_clock::now();
        scene.viewport->update();
        // One clock reading ends the scene's share and starts the loop's, so nothing falls between
        // the two.
        const auto t1 = std::chrono::steady_clock::now();
        loop.frame();
        const auto t2 = std::chrono::steady_clock::now();
        sceneTime += std::chrono::duration<double>(t1 - t0).count();
        loopTime += std::chrono::duration<double>(t2 - t1).count();
    }
    const double objects = static_cast<double>(state.iterations()) * kObjects;
    state.SetItemsProcessed(state.iterations() * kObjects * 2);
    state.counters["ratio"] = loopTime > 0 ? sceneTime / loopTime : 0;
    // Seconds become nanoseconds per object: 100 iterations at 20 ms give 2 s over 1,000,000
    // objects, or 2,000 ns. A hand loop at 5 ms would give 500 ns and a ratio of 4.
    state.counters["scene_ns_per_object"] = sceneTime * 1e9 / objects;
    state.counters["loop_ns_per_object"] = loopTime * 1e9 / objects;
}
BENCHMARK(BM_RenderSceneOverHandLoop)->Unit(benchmark::kMillisecond);

} // namespace
