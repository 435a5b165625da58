/*
 * Loads small test libraries into a Root and checks when each plug-in is started, installed,
 * initialised, shut down, stopped and uninstalled. The plug-ins write a line to the log at each
 * step, and a listener on that log gives the tests the sequence to compare. Loading goes either
 * through a list file passed to Root's constructor or through loadPlugin(). The remaining tests
 * cover failed loads, the removal of a render system in use, and Root's constructor cleaning up
 * after an error or refusing a second instance.
 */
#include <gtest/gtest.h>

#include <fstream>

#include "ZorvAssert.h"
#include "ZorvException.h"
#include "ZorvMeshManager.h"
#include "ZorvRenderSystem.h"
#include "ZorvResourceGroupManager.h"
#include "ZorvLogManager.h"
#include "ZorvPlugin.h"
#include "ZorvRoot.h"
#include "ZorvTestRenderSystem.h"
#include "ZorvTestSupport.h"

using namespace Zorv;
using ZorvTest::CapturingLogListener;

namespace {

// Lines a test plug-in reported, in order.
std::vector<std::string> pluginCalls(const CapturingLogListener& l, const std::string& prefix = "TestPlugin: ") {
    std::vector<std::string> out;
    // rfind() with position 0 can match only at the very start, so this is a test for the prefix,
    // which is then cut off.
    for (const auto& e : l.entries)
        if (e.message.rfind(prefix, 0) == 0) out.push_back(e.message.substr(prefix.size()));
    return out;
}

std::string pluginPath(const std::string& name) { return std::string(ZORV_TEST_PLUGIN_DIR) + "/" + name; }

// Creates the log manager before any Root and deletes it after the test body has ended. Lines
// logged by the destructor of a Root inside the test are therefore still captured.
class PluginTest : public ::testing::Test {
protected:
    void SetUp() override {
        logs = new LogManager();
        logs->createLog(dir.file("plugin.log"), true, false, false)->addListener(&listener);
    }
    void TearDown() override {
        delete logs;
    }
    // Puts the folder of the test libraries ahead of the given lines, so the body can name
    // plug-ins without a path.
    std::string writePluginList(const std::string& body) {
        return dir.write("plugins.cfg", "# test plug-ins\nPluginFolder=" + std::string(ZORV_TEST_PLUGIN_DIR) + "\n" + body);
    }

    ZorvTest::TempDir dir{"plugins"};
    LogManager* logs = nullptr;
    CapturingLogListener listener;
};

} // namespace

TEST_F(PluginTest, ListFileLoadsEachLibraryOnceAndRunsTheLifecycleInOrder) {
    std::string list = writePluginList("Plugin=ZorvTestPlugin\nPlugin=ZorvTestPlugin\n");
    {
        // Root lives in a block of its own, because the last calls come from its destructor and
        // have to be logged before the comparison.
        Root root(list, "", "");
        ASSERT_EQ(root.getInstalledPlugins().size(), 1u);
        EXPECT_EQ(root.getInstalledPlugins()[0]->getName(), "Test Plugin");
        EXPECT_NO_THROW(root.getSceneManagerMetaData("TestSceneManager"));
        root.createSceneManager("TestSceneManager", "scene");

        ZorvTest::TestRenderSystem rs;
        root.addRenderSystem(&rs);
        root.setRenderSystem(&rs);
        root.initialise(true);
        root.shutdown();
        root.shutdown(); // a second shutdown must not shut the plug-in down twice
    }
    // Listed twice, started once.
    std::vector<std::string> expected = {"dllStartPlugin", "install",  "initialise",
                                         "shutdown",       "destroyInstance scene", "dllStopPlugin",
                                         "uninstall"};
    std::vector<std::string> calls = pluginCalls(listener);
    // The whole sequence is compared, so a repeated call fails as well as a missing one. The scene
    // manager is destroyed after the plug-in's shutdown but before its library is stopped.
    EXPECT_EQ(calls, expected);
    EXPECT_TRUE(listener.contains("Installing plugin: Test Plugin"));
    EXPECT_TRUE(listener.contains("Plugin successfully uninstalled"));
}

TEST_F(PluginTest, InstalledAfterInitialiseIsInitialisedAtOnceAndShutDownBeforeUninstall) {
    ZorvTest::TestRenderSystem rs; // outlives Root, which shuts it down
    Root root("", "", "");
    root.addRenderSystem(&rs);
    root.setRenderSystem(&rs);
    root.initialise(false);
    // Root is already initialised, so "initialise" has to follow "install" within this call.
    root.loadPlugin(std::string(ZORV_TEST_PLUGIN_DIR) + "/ZorvTestPlugin");
    root.unloadPlugin(std::string(ZORV_TEST_PLUGIN_DIR) + "/ZorvTestPlugin");
    // shutdown comes between dllStopPlugin and uninstall, because no Root::shutdown() ran earlier
    // and unloading has to do it.
    std::vector<std::string> expected = {"dllStartPlugin", "install", "initialise", "dllStopPlugin", "shutdown",
                                         "uninstall"};
    EXPECT_EQ(pluginCalls(listener), expected);
    EXPECT_TRUE(root.getInstalledPlugins().empty());
    // The scene manager type that the plug-in registered goes away with it.
    EXPECT_THROW(root.getSceneManagerMetaData("TestSceneManager"), ItemIdentityException);
}

TEST_F(PluginTest, LibraryWithoutStartSymbolThrowsStaysListedAndStillUnloads) {
    std::string name = std::string(ZORV_TEST_PLUGIN_DIR) + "/ZorvBrokenPlugin";
    {
        Root root("", "", "");
        try {
            root.loadPlugin(name);
            FAIL() << "expected an exception";
        } catch (const ItemIdentityException& e) {
            EXPECT_EQ(e.getNumber(), Exception::ERR_ITEM_NOT_FOUND);
            EXPECT_EQ(e.getDescription(), "Cannot find symbol dllStartPlugin in library " + name);
            EXPECT_EQ(e.getSource(), "Root::loadPlugin");
        }
        // Still listed: a second load does not look the symbol up again.
        EXPECT_NO_THROW(root.loadPlugin(name));
        // Unloading a library without "dllStopPlugin" logs and unloads.
        root.unloadPlugin(name);
        EXPECT_TRUE(listener.contains("Unloading library " + name));
        root.loadPlugin(std::string(ZORV_TEST_PLUGIN_DIR) + "/ZorvTestPlugin");
        // The earlier unload took the library off the list, so the symbol is looked up again and
        // its absence throws. The failed load leaves it listed once more for Root's destructor.
        EXPECT_THROW(root.loadPlugin(name), ItemIdentityException);
    } // the destructor unloads the broken library again without dllStopPlugin
    EXPECT_TRUE(listener.contains("Cannot find symbol dllStopPlugin in library " + name));
}

TEST_F(PluginTest, LoaderErrors) {
    // A missing list file is only logged; the constructor succeeds and plug-ins can still be
    // loaded by hand.
    Root root(dir.file("missing.cfg"), "", "");
    EXPECT_TRUE(listener.contains(dir.file("missing.cfg") + " not found, automatic plugin loading disabled."));

    try {
        root.loadPlugin(dir.file("NoSuchPlugin"));
        FAIL() << "expected an exception";
    } catch (const InternalErrorException& e) {
        // The text after this prefix comes from the operating system and varies, so only its
        // presence is checked.
        const std::string prefix = "Could not load dynamic library " + dir.file("NoSuchPlugin") + ".  System Error: ";
        EXPECT_EQ(e.getDescription().rfind(prefix, 0), 0u) << e.getDescription();
        EXPECT_GT(e.getDescription().size(), prefix.size()); // the loader's own text follows
        EXPECT_EQ(e.getSource(), "DynLib::load");
    }
}

TEST_F(PluginTest, PluginsThatThrowWhileStartingAreNotInstalledAndRootStaysUsable) {
    {
        Root root("", "", "");
        // The plug-in's own exception passes through loadPlugin() with its type unchanged.
        EXPECT_THROW(root.loadPlugin(pluginPath("ZorvThrowingStartPlugin")), std::runtime_error);
        EXPECT_THROW(root.loadPlugin(pluginPath("ZorvThrowingInstallPlugin")), std::runtime_error);
        EXPECT_TRUE(root.getInstalledPlugins().empty());
        // A good plug-in still loads after the failures, and runs its whole lifecycle.
        root.loadPlugin(pluginPath("ZorvTestPlugin"));
        ASSERT_EQ(root.getInstalledPlugins().size(), 1u);
        EXPECT_EQ(root.getInstalledPlugins()[0]->getName(), "Test Plugin");
    }
    // The plug-in whose install failed is never shut down or uninstalled; both libraries are
    // still stopped, in reverse load order, when Root goes.
    std::vector<std::string> expected = {"dllStartPlugin", "dllStartPlugin", "install", "dllStopPlugin",
                                         "dllStopPlugin"};
    // The first library fails in its start function, the second only after "install", hence two
    // starts but one install. Both stops are logged when Root is destroyed.
    EXPECT_EQ(pluginCalls(listener, "ThrowingPlugin: "), expected);
    EXPECT_EQ(pluginCalls(listener).back(), "uninstall");
}

TEST_F(PluginTest, UnloadingTheActiveRenderSystemPluginLeavesRootWithoutItAndRenderingThrows) {
    const std::string lib = pluginPath("RenderSystem_Null");
    Root root("", "", "");
    root.loadPlugin(lib);
    RenderSystem* rs = root.getRenderSystemByName("Null Render System");
    ASSERT_NE(rs, nullptr);
    root.setRenderSystem(rs);
    root.initialise(true);
    EXPECT_TRUE(root.renderOneFrame());

    root.unloadPlugin(lib);
    EXPECT_TRUE(root.getAvailableRenderers().empty());
    EXPECT_EQ(root.getRenderSystem(), nullptr);
    EXPECT_EQ(root.getAutoCreatedWindow(), nullptr);
    // Before Root forgot it, this frame used the deleted render system.
    EXPECT_THROW(root.renderOneFrame(), InvalidStateException);

    // Loaded again, the plug-in brings a working render system.
    root.loadPlugin(lib);
    ASSERT_EQ(root.getAvailableRenderers().size(), 1u);
    // Taken afresh from the list, since rs pointed to the object that went with the unloaded
    // library.
    root.setRenderSystem(root.getAvailableRenderers()[0]);
    root.initialise(true);
    EXPECT_TRUE(root.renderOneFrame());
}

TEST(RootConstructionTest, MissingPluginReleasesEverythingTheConstructorMadeAndASecondRootStarts) {
    ZorvTest::TempDir dir{"root-start"};
    const std::string folder = "PluginFolder=" + std::string(ZORV_TEST_PLUGIN_DIR) + "\n";
    // A plug-in that loads comes before one that does not, so the constructor fails with something
    // to undo.
    std::string broken = dir.write("broken.cfg", folder + "Plugin=ZorvTestPlugin\nPlugin=NoSuchPlugin\n");
    EXPECT_THROW(Root(broken, "", dir.file("first.log")), InternalErrorException);

    // No singleton survives the failed start, the log manager Root made included.
    EXPECT_EQ(Root::getSingletonPtr(), nullptr);
    EXPECT_EQ(LogManager::getSingletonPtr(), nullptr);
    EXPECT_EQ(ResourceGroupManager::getSingletonPtr(), nullptr);
    EXPECT_EQ(MeshManager::getSingletonPtr(), nullptr);
    // The plug-in loaded before the failure was stopped and uninstalled.
    std::string firstLog = ZorvTest::readFile(dir.file("first.log"));
    EXPECT_NE(firstLog.find("TestPlugin: uninstall"), std::string::npos) << firstLog;

    std::string good = dir.write("good.cfg", folder + "Plugin=ZorvTestPlugin\n");
    Root second(good, "", dir.file("second.log"));
    EXPECT_EQ(Root::getSingletonPtr(), &second);
    ASSERT_EQ(second.getInstalledPlugins().size(), 1u);
    EXPECT_NO_THROW(second.getSceneManagerMetaData("TestSceneManager"));
}

TEST(RootConstructionTest, SecondLiveInstanceOfASingletonIsRefusedInEveryBuild) {
    // Turns a failed assertion into an exception that EXPECT_THROW can catch.
    AssertionHandler previous = setAssertionHandler(&throwingAssertionHandler);
    {
        Root first("", "", "");
        EXPECT_THROW(Root("", "", ""), RuntimeAssertionException);
        // The refused constructor must leave the pointer to the first instance alone.
        EXPECT_EQ(Root::getSingletonPtr(), &first);
        EXPECT_THROW(LogManager(), RuntimeAssertionException);
        EXPECT_NO_THROW(LogManager::getSingleton().logMessage("the first log manager is intact"));
    }
    // The first Root is gone by now, and asking for the instance asserts. The throwing handler is
    // still needed, so it is restored only afterwards.
    EXPECT_THROW(Root::getSingleton(), RuntimeAssertionException);
    setAssertionHandler(previous);
}
