// Root with the null render system (loaded through a real plug-in list), materials, a scene
// manager and renderables whose depth and lights the tests choose.
#pragma once

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "ZorvCamera.h"
#include "ZorvLight.h"
#include "ZorvLogManager.h"
#include "ZorvMaterial.h"
#include "ZorvMaterialManager.h"
#include "ZorvNullRenderSystemControl.h"
#include "ZorvPass.h"
#include "ZorvRenderOperation.h"
#include "ZorvRenderQueue.h"
#include "ZorvRenderSystem.h"
#include "ZorvRenderTexture.h"
#include "ZorvRenderable.h"
#include "ZorvResourceGroupManager.h"
#include "ZorvRoot.h"
#include "ZorvSceneManager.h"
#include "ZorvTechnique.h"
#include "ZorvTestSupport.h"
#include "ZorvViewport.h"

namespace ZorvTest {

/// A renderable with a chosen view depth, world transforms and light list.
class TestRenderable : public Zorv::Renderable {
public:
    // The depth defaults to 0 and is stored as given; the fields are public, so a test can still
    // change the depth, lights or transforms after construction.
    TestRenderable(const Zorv::MaterialPtr& mat, Zorv::Real depth = 0) : material(mat), depth(depth) {}
    const Zorv::MaterialPtr& getMaterial() const override { return material; }
    // A technique set on the object wins; otherwise the material picks its best one, and with
    // neither of them the result is null.
    Zorv::Technique* getTechnique() const override {
        return technique ? technique : (material ? material->getBestTechnique(0, this) : nullptr);
    }
    void getRenderOperation(Zorv::RenderOperation& op) override {
        op.operationType = Zorv::RenderOperation::OP_TRIANGLE_LIST;
        op.useIndexes = false;
        op.vertexData = nullptr;
    }
    // The caller's array needs room for getNumWorldTransforms() matrices. An empty list still
    // writes one identity, which matches the count of 1 reported there, so change the two
    // together.
    void getWorldTransforms(Zorv::Matrix4* xform) const override {
        for (size_t i = 0; i < transforms.size(); ++i) xform[i] = transforms[i];
        if (transforms.empty()) *xform = Zorv::Matrix4::IDENTITY;
    }
    unsigned short getNumWorldTransforms() const override {
        return transforms.empty() ? 1 : static_cast<unsigned short>(transforms.size());
    }
    // Returned as it stands, whatever the camera, so tests supply the value already squared: 9 for
    // a distance of 3.
    Zorv::Real getSquaredViewDepth(const Zorv::Camera*) const override { return depth; }
    const Zorv::LightList& getLights() const override { return lights; }

    Zorv::MaterialPtr material;
    Zorv::Technique* technique = nullptr;
    Zorv::Real depth;
    std::vector<Zorv::Matrix4> transforms;
    Zorv::LightList lights;
};

class SceneRenderTest : public ::testing::Test {
protected:
    void SetUp() override {
        logs = std::make_unique<Zorv::LogManager>();
        // The listener is attached before the root exists, so it is in place while the root is
        // constructed and given its plug-in list.
        logs->createLog(dir.file("scene.log"), true, false, false)->addListener(&log);
        root = std::make_unique<Zorv::Root>(
            dir.write("plugins.cfg",
                      "PluginFolder=" + std::string(ZORV_TEST_PLUGIN_DIR) + "\nPlugin=RenderSystem_Null\n"),
            dir.file("zorv.cfg"), "");
        rs = root->getRenderSystemByName("Null Render System");
        // A failed ASSERT ends SetUp and makes GoogleTest skip the test body, so tests can use rs
        // and control without checking them.
        ASSERT_NE(rs, nullptr);
        control = Zorv::NullRenderSystemControl::from(rs);
        ASSERT_NE(control, nullptr);
        root->setRenderSystem(rs);
        // A window, so that the material manager makes its built-in materials.
        root->initialise(true, "scene");
        target = control->createRenderTexture("target", 64, 32);
        sm = root->createSceneManager("DefaultSceneManager", "scene");
        camera = sm->createCamera("camera");
        camera->setNearClipDistance(1);
        camera->setFarClipDistance(1000);
        viewport = target->addViewport(camera);
    }
    // Takes things down in the reverse order of SetUp: the scene manager while its root still
    // exists, then the root, then the log manager that was made before it.
    void TearDown() override {
        if (root) root->destroySceneManager(sm);
        root.reset();
        logs.reset();
    }

    /// A material with one technique of one pass, loaded.
    Zorv::MaterialPtr makeMaterial(const std::string& name) {
        Zorv::MaterialPtr m = Zorv::MaterialManager::getSingleton()
                                  .create(name, Zorv::ResourceGroupManager::DEFAULT_RESOURCE_GROUP_NAME)
                                  .staticCast<Zorv::Material>();
        // Both guards add only what create() left out, so a material that already comes with a
        // technique or a pass keeps it and does not get a second.
        if (m->getNumTechniques() == 0) m->createTechnique();
        if (m->getTechnique(0)->getNumPasses() == 0) m->getTechnique(0)->createPass();
        m->load();
        return m;
    }

    /// The journal entries that start with `prefix`, in order.
    std::vector<std::string> calls(const std::string& prefix) const {
        std::vector<std::string> out;
        // compare() clips to the entry's length, so an entry shorter than the prefix is simply
        // unequal. An empty prefix matches every entry.
        for (const auto& e : control->getJournal())
            if (e.compare(0, prefix.size(), prefix) == 0) out.push_back(e);
        return out;
    }

    // Declared first and so destroyed last, after the log manager and the root that were given
    // paths inside it.
    TempDir dir{"scene-render"};
    // Declared before logs, so it outlives the log that holds a pointer to it.
    CapturingLogListener log;
    std::unique_ptr<Zorv::LogManager> logs;
    std::unique_ptr<Zorv::Root> root;
    Zorv::RenderSystem* rs = nullptr;
    Zorv::NullRenderSystemControl* control = nullptr;
    Zorv::RenderTexture* target = nullptr;
    Zorv::SceneManager* sm = nullptr;
    Zorv::Camera* camera = nullptr;
    Zorv::Viewport* viewport = nullptr;
};

} // namespace ZorvTest
