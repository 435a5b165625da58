// The project's media scripts, loaded the way applications load them: by initialising a group.
#include <gtest/gtest.h>

#include <filesystem>

#include "MaterialTestSupport.h"
#include "ScriptTestSupport.h"
#include "ZorvGpuProgramManager.h"
#include "ZorvResourceGroupManager.h"
#include "ZorvTextureUnitState.h"

using namespace Zorv;

namespace {

struct MediaScriptsTest : ZorvTest::MaterialFixture {};

TEST_F(MediaScriptsTest, GroupInitialisationMakesEveryMediaMaterialWithoutErrors) {
    ZorvTest::RecordingListener listener;
    ScriptCompilerManager::getSingleton().setListener(&listener);
    // Media sits beside the folder that holds the data directory: /src/tests/data gives
    // /src/media. A trailing slash in ZORV_TEST_DATA_DIR would use up one parent_path step and
    // lead to /src/tests/media instead.
    const std::string media =
        (std::filesystem::path(ZORV_TEST_DATA_DIR).parent_path().parent_path() / "media").string();
    ResourceGroupManager& rgm = ResourceGroupManager::getSingleton();
    rgm.createResourceGroup("ZorvMedia");
    rgm.addResourceLocation(media, "FileSystem", "ZorvMedia");
    rgm.initialiseResourceGroup("ZorvMedia");
    // The listener lives on this function's stack while the singleton does not, so it is taken off
    // as soon as parsing is over, ahead of the ASSERT below that could return early.
    ScriptCompilerManager::getSingleton().setListener(nullptr);
    EXPECT_EQ(listener.errors, std::vector<std::string>{});

    auto material = [](const String& name) {
        return MaterialManager::getSingleton().getByName(name, "ZorvMedia").staticCast<Material>();
    };
    // EXPECT_TRUE carries on after a miss, so a single run names each material that was not made.
    for (const char* name : {"Zorv/Demo/Plain", "Zorv/Demo/Checker", "Zorv/Demo/TwoLayer", "Zorv/Demo/PerPixel",
                             "Zorv/Demo/Scrolling", "Zorv/Demo/Glow", "Media/Crate"})
        EXPECT_TRUE(material(name)) << name;
    Pass* twoLayer = material("Zorv/Demo/TwoLayer")->getTechnique(0)->getPass(0);
    // ASSERT, because the next two lines index units 0 and 1.
    ASSERT_EQ(twoLayer->getNumTextureUnitStates(), 2);
    EXPECT_EQ(twoLayer->getTextureUnitState(0)->getTextureName(), "zorv_checker.tga"); // inherited
    EXPECT_EQ(twoLayer->getTextureUnitState(1)->getColourBlendMode().operation, LBX_MODULATE);
    Pass* perPixel = material("Zorv/Demo/PerPixel")->getTechnique(0)->getPass(0);
    EXPECT_EQ(perPixel->getVertexProgramName(), "Zorv/PerPixel/VS");
    EXPECT_EQ(perPixel->getFragmentProgramName(), "Zorv/PerPixel/FS");
    EXPECT_TRUE(material("Zorv/Demo/Glow")->isTransparent());
    rgm.destroyResourceGroup("ZorvMedia");
}

} // namespace
