// Particle systems with the billboard renderer: the media effects load from their scripts and
// run, and sorting orders particles back to front.
#include <filesystem>
#include <string>
#include <vector>

#include "ParticleTestSupport.h"
#include "ScriptTestSupport.h"
#include "ZorvCamera.h"
#include "ZorvParticleSystemRenderer.h"
#include "ZorvResourceGroupManager.h"

using namespace Zorv;

namespace {

// Runs particle systems together with the billboard renderer. Two tests register the media
// directory as a resource group and let initialising it parse the scripts, with a recording
// listener installed beforehand to collect script errors. The first then builds and steps a system
// from each of four templates, the second parses the group twice. The third places particles by
// hand and sorts them for a camera.
struct RendererTest : ZorvTest::ParticleTest {
    RendererTest() { extraPlugins = "Plugin=Plugin_ParticleEffects\n"; }
};

TEST_F(RendererTest, MediaEffectsCompileAndRun) {
    ZorvTest::RecordingListener listener;
    ScriptCompilerManager::getSingleton().setListener(&listener);
    // The media directory sits two levels above the test data directory.
    const std::string media =
        (std::filesystem::path(ZORV_TEST_DATA_DIR).parent_path().parent_path() / "media").string();
    ResourceGroupManager& rgm = ResourceGroupManager::getSingleton();
    rgm.createResourceGroup("ZorvMedia");
    rgm.addResourceLocation(media, "FileSystem", "ZorvMedia");
    rgm.addResourceLocation(media + "/particles", "FileSystem", "ZorvMedia");
    rgm.initialiseResourceGroup("ZorvMedia");
    // The listener is a local object, so the manager has to let go of it before the test can
    // return, also through a failing ASSERT.
    ScriptCompilerManager::getSingleton().setListener(nullptr);
    EXPECT_EQ(listener.errors, std::vector<std::string>{});

    for (const char* name : {"Zorv/Smoke", "Zorv/Sparks", "Zorv/Rain", "Zorv/Fountain"}) {
        SCOPED_TRACE(name);
        ASSERT_NE(psm->getTemplate(name), nullptr);
        NameValuePairList params{{"templateName", name}};
        auto* ps = static_cast<ParticleSystem*>(sm->createMovableObject(name, "ParticleSystem", &params));
        ASSERT_NE(ps->getRenderer(), nullptr);
        EXPECT_EQ(ps->getRendererName(), "billboard");
        node->attachObject(ps);
        // One second in steps of a thirtieth, enough for each effect to have live particles.
        ps->fastForward(1.0f, 1.0f / 30);
        EXPECT_GT(ps->getNumParticles(), 0u);
        EXPECT_LE(ps->getNumParticles(), ps->getParticleQuota());
        EXPECT_TRUE(ps->getBoundingBox().isFinite());
        node->detachObject(ps);
        sm->destroyMovableObject(ps);
    }
    // Templates are removed by group name, and the lookup that follows must then find nothing.
    psm->removeTemplatesByResourceGroup("ZorvMedia");
    EXPECT_EQ(psm->getTemplate("Zorv/Smoke"), nullptr);
    rgm.destroyResourceGroup("ZorvMedia");
}

TEST_F(RendererTest, ParsingAGroupAgainReplacesItsScriptTemplatesAndKeepsCodeOnes) {
    const std::string media =
        (std::filesystem::path(ZORV_TEST_DATA_DIR).parent_path().parent_path() / "media").string();
    ResourceGroupManager& rgm = ResourceGroupManager::getSingleton();
    rgm.createResourceGroup("ZorvMedia");
    rgm.addResourceLocation(media, "FileSystem", "ZorvMedia");
    rgm.addResourceLocation(media + "/particles", "FileSystem", "ZorvMedia");
    // Made in code but in the same group; it must outlast the second parse, while the script
    // templates are replaced.
    psm->createTemplate("Zorv/Test/InCode", "ZorvMedia");
    ZorvTest::RecordingListener listener;
    ScriptCompilerManager::getSingleton().setListener(&listener);
    rgm.initialiseResourceGroup("ZorvMedia");
    ParticleSystem* first = psm->getTemplate("Zorv/Smoke");
    ASSERT_NE(first, nullptr);
    // Clearing and initialising again parses the same scripts a second time. Templates left over
    // from the first pass would be reported as duplicates.
    rgm.clearResourceGroup("ZorvMedia");
    rgm.initialiseResourceGroup("ZorvMedia");
    ScriptCompilerManager::getSingleton().setListener(nullptr);
    EXPECT_EQ(listener.errors, std::vector<std::string>{}) << "no duplicate templates";
    EXPECT_NE(psm->getTemplate("Zorv/Smoke"), nullptr);
    EXPECT_NE(psm->getTemplate("Zorv/Test/InCode"), nullptr);
    rgm.destroyResourceGroup("ZorvMedia");
}

// The camera stands at z = 100 and looks at the origin, so a smaller z is farther away: -40 is 140
// units off and 30 is 70. All particles lie on the view axis, where sorting by direction and by
// distance gives the same order.
TEST_F(RendererTest, SortingOrdersParticlesBackToFront) {
    Camera* cam = sm->createCamera("cam");
    sm->getRootSceneNode()->createChildSceneNode(Vector3(0, 0, 100))->attachObject(cam);
    cam->lookAt(Vector3::ZERO);
    NameValuePairList params{{"quota", "8"}};
    auto* ps = static_cast<ParticleSystem*>(sm->createMovableObject("sorted", "ParticleSystem", &params));
    ASSERT_NE(ps->getRenderer(), nullptr);
    ps->setSortingEnabled(true);
    node->attachObject(ps);
    ps->_update(0); // allocates the pool
    const Real zs[] = {10, -40, 30, 0, -5};
    for (Real z : zs) ps->createParticle()->position = Vector3(0, 0, z);
    for (SortMode mode : {SM_DIRECTION, SM_DISTANCE}) {
        SCOPED_TRACE(mode == SM_DIRECTION ? "direction" : "distance");
        // The renderer decides which key the sort uses, so the other mode is passed over.
        if (mode != ps->getRenderer()->_getSortMode()) continue; // the renderer chooses
        ps->_sortParticles(cam);
        std::vector<Real> got;
        for (Particle* p : ps->_getActiveParticles()) got.push_back(p->position.z);
        EXPECT_EQ(got, (std::vector<Real>{-40, -5, 0, 10, 30}));
    }
}

} // namespace
