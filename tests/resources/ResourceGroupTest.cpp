/*
 * Checks how the resource group manager indexes locations, parses scripts, and loads, unloads and
 * moves resources, using small files written to a temporary folder. Each test gets a fresh archive
 * manager and group manager; the fake resource managers register with the group manager's
 * singleton when constructed and unregister when destroyed, so they must live strictly within its
 * lifetime. Loading a fake resource goes back through the group manager to open a file with the
 * resource's own name, and the size of that content feeds the memory figures. Parses and load
 * attempts go into one global journal, so tests can compare order across managers, while the
 * listener classes record callbacks separately.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>

#include "ResourceTestSupport.h"
#include "ZipFixture.h"
#include "ZorvArchiveManager.h"
#include "ZorvException.h"
#include "ZorvFileSystem.h"
#include "ZorvResourceGroupManager.h"
#include "ZorvResourceManager.h"

using namespace Zorv;
using namespace ZorvTest;

namespace {

// Shared by all managers and resources of a test, which is what makes ordering between managers
// visible. It outlives each test, so SetUp must empty it.
std::vector<std::string> gJournal;

class TestResource : public Resource {
public:
    using Resource::Resource;
    // These switches are read at the moment of the call, so a test can make an existing resource
    // fail once, turn the switch off and try again.
    bool throwOnLoad = false;
    bool throwOnUnload = false;
    bool reenterOnLoad = false;
    String content;

protected:
    // The journal entry comes before anything that can throw, so a failed attempt is still
    // recorded. The content is assigned last, so a failure leaves it as it was.
    void loadImpl() override {
        gJournal.push_back("load:" + mName);
        // Enters the public load() while this same resource is already loading. The exception that
        // the re-entrancy test expects passes out through here, so the file is not opened on that
        // attempt.
        if (reenterOnLoad) load();
        if (throwOnLoad) throw std::runtime_error("cannot load " + mName);
        // The true widens the search beyond mGroup, which resources created in "Autodetect" depend
        // on. Unless a manual loader does the loading, a test must write a file named exactly like
        // the resource.
        DataStreamPtr s = ResourceGroupManager::getSingleton().openResource(mName, mGroup, true, this);
        content = s->getAsString();
    }
    // Throws before clearing, so a refused unload keeps the content and therefore the calculated
    // size.
    void unloadImpl() override {
        if (throwOnUnload) throw std::runtime_error("cannot unload " + mName);
        content.clear();
    }
    // Memory use equals the byte length of the file, so expected totals can be read off the test
    // data: a file holding "uuu" counts as 3.
    size_t calculateSize() const override { return content.size(); }
};

/// A manager whose scripts list one resource name per line; "!" makes the parser fail after it.
class TestManager : public ResourceManager {
public:
    // The fields are filled in before registration, because mResourceType is the key and the group
    // manager should see a complete object. A manager without patterns is not registered as a
    // script loader.
    TestManager(const String& type, Real order, const StringVector& patterns = StringVector()) {
        mResourceType = type;
        mLoadingOrder = order;
        mScriptPatterns = patterns;
        ResourceGroupManager::getSingleton()._registerResourceManager(mResourceType, this);
        if (!patterns.empty()) ResourceGroupManager::getSingleton()._registerScriptLoader(this);
    }
    // Removes the resources while the manager is still registered, then withdraws it. Needs the
    // group manager singleton to be alive. The script loader call is made even for managers that
    // were built without patterns.
    ~TestManager() override {
        removeAll();
        ResourceGroupManager::getSingleton()._unregisterScriptLoader(this);
        ResourceGroupManager::getSingleton()._unregisterResourceManager(mResourceType);
    }
    // Resources are created line by line, so an error does not undo earlier lines here: "early",
    // "!", "late" creates "early", then throws, and "late" is never reached. Cleaning up is left
    // to the caller.
    void parseScript(DataStreamPtr& stream, const String& group) override {
        gJournal.push_back("parse:" + stream->getName());
        while (!stream->eof()) {
            const String line = stream->getLine();
            if (line == "!") throw std::runtime_error("script error");
            if (!line.empty()) create(line, group);
        }
    }
    // Returns a plain pointer that does not keep the resource alive or count as a reference to it.
    TestResource* get(const String& name) { return static_cast<TestResource*>(getByName(name).get()); }

protected:
    // Makes nothing but TestResource objects, which is what the static casts in get() and in the
    // tests rely on.
    Resource* createImpl(const String& name, ResourceHandle handle, const String& group, bool isManual,
                         ManualResourceLoader* loader, const NameValuePairList*) override {
        return new TestResource(this, name, handle, group, isManual, loader);
    }
};

// Writes every callback into one flat list, so a test can compare the exact sequence, including
// the counts announced at the start of each phase.
class RecordingGroupListener : public ResourceGroupListener {
public:
    std::vector<std::string> events;
    std::string skip;
    void resourceGroupScriptingStarted(const String& g, size_t n) override {
        events.push_back("scripting " + g + " " + std::to_string(n));
    }
    // Sets the flag for the one script named in skip and otherwise leaves it untouched. A skipped
    // script still gets its scriptEnded callback, with skipped set.
    void scriptStarted(const String& s, bool& skipThis) override {
        events.push_back("script " + s);
        if (s == skip) skipThis = true;
    }
    void scriptEnded(const String& s, bool skipped) override {
        events.push_back("scriptEnded " + s + (skipped ? " skipped" : ""));
    }
    void resourceGroupScriptingEnded(const String& g) override { events.push_back("scriptingEnded " + g); }
    void resourceGroupLoadStarted(const String& g, size_t n) override {
        events.push_back("load " + g + " " + std::to_string(n));
    }
    void resourceLoadStarted(const ResourcePtr& r) override { events.push_back("res " + r->getName()); }
    void resourceLoadEnded() override { events.push_back("resEnded"); }
    // No expected sequence contains these entries, so a world geometry stage that ran unexpectedly
    // would break the exact comparison in the listener test.
    void worldGeometryStageStarted(const String&) override { events.push_back("world"); }
    void worldGeometryStageEnded() override { events.push_back("worldEnded"); }
    void resourceGroupLoadEnded(const String& g) override { events.push_back("loadEnded " + g); }
    void resourceGroupPrepareStarted(const String& g, size_t n) override {
        events.push_back("prepare " + g + " " + std::to_string(n));
    }
    void resourceGroupPrepareEnded(const String& g) override { events.push_back("prepareEnded " + g); }
};

class ResourceGroupTest : public ::testing::Test {
protected:
    // The factories are handed over by address, so they must outlive the archive manager; their
    // position among the members sees to that.
    void SetUp() override {
        gJournal.clear();
        archives.reset(new ArchiveManager());
        groups.reset(new ResourceGroupManager());
        archives->addArchiveFactory(&fsFactory);
        archives->addArchiveFactory(&zipFactory);
    }
    // Managers go first because their destructors call the group manager's singleton. Resetting
    // archives does nothing when a test has already destroyed the archive manager itself.
    void TearDown() override {
        // The order Root uses: managers, archive manager, factories, group manager.
        managers.clear();
        archives.reset();
        groups.reset();
    }
    // The fixture owns the manager. The returned pointer stays valid as the vector grows, since
    // only the unique_ptrs move, and managers[i] follows the order of the calls.
    TestManager* addManager(const String& type, Real order, const StringVector& patterns = StringVector()) {
        managers.emplace_back(new TestManager(type, order, patterns));
        return managers.back().get();
    }
    void open(const std::string& name, const std::string& group, std::string& out) {
        out = groups->openResource(name, group)->getAsString();
    }

    // Declared first, so logging is available before the other members are built and until after
    // they are destroyed.
    QuietLog log;
    TempDir dir{"groups"};
    // Declared before archives, so that even without TearDown the factories would be destroyed
    // after the manager that points to them.
    FileSystemArchiveFactory fsFactory;
    ZipArchiveFactory zipFactory;
    std::unique_ptr<ArchiveManager> archives;
    std::unique_ptr<ResourceGroupManager> groups;
    std::vector<std::unique_ptr<TestManager>> managers;
};

// Other tests build on this starting state: they use "General" and "Autodetect" without creating
// them.
TEST_F(ResourceGroupTest, StartsWithTheThreeGroupsInTheGlobalPool) {
    EXPECT_EQ((StringVector{"Autodetect", "General", "Internal"}), groups->getResourceGroups());
    for (const String& g : groups->getResourceGroups()) {
        EXPECT_TRUE(groups->isResourceGroupInGlobalPool(g));
        EXPECT_FALSE(groups->isResourceGroupInitialised(g));
    }
    EXPECT_EQ("General", groups->getWorldResourceGroupName());
    EXPECT_THROW(groups->createResourceGroup("General"), ItemIdentityException);
}

TEST_F(ResourceGroupTest, TheLaterLocationWinsTheIndexAndTheEarlierRemainsReachable) {
    dir.write("one/a.material", "from one");
    dir.write("two/a.material", "from two");
    // "G" is never created explicitly here; adding a location to an unknown group creates it.
    groups->addResourceLocation(dir.file("one"), "FileSystem", "G");
    groups->addResourceLocation(dir.file("two"), "FileSystem", "G");
    EXPECT_TRUE(log.listener.contains("Added resource location '" + dir.file("two") +
                                      "' of type 'FileSystem' to resource group 'G'"));
    EXPECT_EQ("from two", groups->openResource("a.material", "G")->getAsString());
    EXPECT_TRUE(groups->resourceExists("G", "a.material"));

    // Both folders hold the same name, so dropping the winner must bring the index entry back to
    // the first folder rather than delete it.
    groups->removeResourceLocation(dir.file("two"), "G");
    EXPECT_EQ("from one", groups->openResource("a.material", "G")->getAsString());
}

TEST_F(ResourceGroupTest, LowerCasedNamesFindTheRealFileInFoldersAndZips) {
    dir.write("media/Texture.PNG", "png");
    dir.write("media/sub/Deep.Mesh", "mesh");
    // The third field of a zip entry asks for deflate compression, so this also reads compressed
    // data through the lookup.
    dir.write("pack.zip", buildZip({{"Inside/Zipped.Material", "zipped", true}}));
    // The final true includes subfolders, so Deep.Mesh is indexed under its path "sub/Deep.Mesh".
    groups->addResourceLocation(dir.file("media"), "FileSystem", "G", true);
    groups->addResourceLocation(dir.file("pack.zip"), "Zip", "G");

    EXPECT_EQ("png", groups->openResource("texture.png", "G")->getAsString());
    EXPECT_EQ("mesh", groups->openResource("SUB/deep.mesh", "G")->getAsString());
    EXPECT_EQ("zipped", groups->openResource("inside/zipped.material", "G")->getAsString());
    EXPECT_TRUE(groups->resourceExists("G", "TEXTURE.png"));
    EXPECT_GT(groups->resourceModifiedTime("G", "texture.png"), 0);
    // A modification time of 0 stands for a resource that was not found; no exception is thrown.
    EXPECT_EQ(0, groups->resourceModifiedTime("G", "nothing.png"));
}

TEST_F(ResourceGroupTest, FilesOutsideTheIndexAreStillFoundThroughTheArchives) {
    dir.write("media/top.txt", "top");
    dir.write("media/sub/below.txt", "below");
    // With false the subfolder stays out of the index, so the file below has to be found by asking
    // the archive directly.
    groups->addResourceLocation(dir.file("media"), "FileSystem", "G", false);
    EXPECT_EQ("below", groups->openResource("sub/below.txt", "G")->getAsString());
    // But nothing outside the location's folder.
    dir.write("secret.txt", "secret");
    // The file really exists one level above the location, so a false result means that the path
    // was refused, not that there was nothing to find.
    EXPECT_FALSE(groups->resourceExists("G", "../secret.txt"));
    EXPECT_THROW(groups->openResource("../secret.txt", "G", false), FileNotFoundException);
}

TEST_F(ResourceGroupTest, OpenResourceReportsMissingGroupsAndFiles) {
    groups->createResourceGroup("Empty");
    try {
        groups->openResource("x.mesh", "Nowhere");
        // Reached only if the call did not throw; FAIL then returns from the test. The later try
        // blocks use the same pattern.
        FAIL();
    } catch (const ItemIdentityException& e) {
        EXPECT_EQ("Cannot locate a resource group called 'Nowhere' for resource 'x.mesh'", e.getDescription());
    }
    try {
        // The third argument decides how far the search goes, and the message must say which:
        // false names the group alone, true adds "or any other group".
        groups->openResource("x.mesh", "Empty", false);
        FAIL();
    } catch (const FileNotFoundException& e) {
        EXPECT_EQ("Cannot locate resource x.mesh in resource group Empty.", e.getDescription());
    }
    try {
        groups->openResource("x.mesh", "Empty", true);
        FAIL();
    } catch (const FileNotFoundException& e) {
        EXPECT_EQ("Cannot locate resource x.mesh in resource group Empty or any other group.", e.getDescription());
    }
    try {
        groups->loadResourceGroup("Nowhere");
        FAIL();
    } catch (const ItemIdentityException& e) {
        EXPECT_EQ("Cannot find a group named Nowhere", e.getDescription());
        EXPECT_EQ("ResourceGroupManager::loadResourceGroup", e.getSource());
    }
}

// Loading order must decide both phases, not the order of registration or creation. Scripts give
// p.program (50), then a.material and b.material (100), although b was written first. Loading
// gives prog1, mat1, mat2 and finally mesh1 (350), although mesh1 was created before any script
// ran.
TEST_F(ResourceGroupTest, ScriptsAreParsedAndResourcesLoadedInLoadingOrder) {
    // Registered out of order: meshes (350), materials (100), programs (50).
    TestManager* meshes = addManager("Mesh", 350);
    addManager("Material", 100, {"*.material"});
    addManager("Program", 50, {"*.program"});
    dir.write("media/b.material", "mat2\n");
    dir.write("media/a.material", "mat1\n");
    dir.write("media/p.program", "prog1\n");
    // Each file contains its own name, so the content check at the end shows that the resource
    // read the right file.
    for (const char* f : {"mat1", "mat2", "prog1", "mesh1"}) dir.write(std::string("media/") + f, f);
    groups->addResourceLocation(dir.file("media"), "FileSystem", "G");
    meshes->create("mesh1", "G");

    groups->initialiseResourceGroup("G");
    EXPECT_TRUE(groups->isResourceGroupInitialised("G"));
    groups->loadResourceGroup("G");
    EXPECT_TRUE(groups->isResourceGroupLoaded("G"));
    EXPECT_EQ((std::vector<std::string>{"parse:p.program", "parse:a.material", "parse:b.material", "load:prog1",
                                        "load:mat1", "load:mat2", "load:mesh1"}),
              gJournal);
    // Index 1 is the "Material" manager, the second one added.
    EXPECT_EQ("mat1", managers[1]->get("mat1")->content);
}

TEST_F(ResourceGroupTest, ListenersSeeEveryStepAndASkippedScriptIsNotParsed) {
    addManager("Material", 100, {"*.material"});
    dir.write("media/a.material", "r1\n");
    dir.write("media/b.material", "r2\n");
    // There is no file for r2: its script is skipped, so the resource is never created and nothing
    // tries to load it.
    dir.write("media/r1", "1");
    groups->addResourceLocation(dir.file("media"), "FileSystem", "G");
    RecordingGroupListener listener;
    listener.skip = "b.material";
    groups->addResourceGroupListener(&listener);
    groups->initialiseResourceGroup("G");
    groups->loadResourceGroup("G");
    groups->prepareResourceGroup("G");
    // The listener is a local that dies at the end of the test, while the group manager lives
    // until TearDown, so it has to be removed here. The unload that follows is therefore not
    // recorded.
    groups->removeResourceGroupListener(&listener);
    groups->unloadResourceGroup("G");
    EXPECT_EQ((std::vector<std::string>{"scripting G 2", "script a.material", "scriptEnded a.material",
                                        "script b.material", "scriptEnded b.material skipped", "scriptingEnded G",
                                        "load G 1", "res r1", "resEnded", "loadEnded G", "prepare G 1",
                                        "prepareEnded G"}),
              listener.events);
    EXPECT_TRUE(log.listener.contains("Skipping script b.material"));
    EXPECT_FALSE(managers[0]->getByName("r2"));
}

// "good" is created first and is already loaded when "bad" throws. It must stay loaded, "bad" must
// return to the unloaded state, and a second group load must complete the rest.
TEST_F(ResourceGroupTest, AThrowingLoadLeavesTheGroupUsable) {
    TestManager* m = addManager("Thing", 10);
    dir.write("media/good", "g");
    dir.write("media/bad", "b");
    groups->addResourceLocation(dir.file("media"), "FileSystem", "G");
    groups->initialiseResourceGroup("G");
    m->create("good", "G");
    static_cast<TestResource*>(m->create("bad", "G").get())->throwOnLoad = true;

    EXPECT_THROW(groups->loadResourceGroup("G"), std::runtime_error);
    EXPECT_FALSE(groups->isResourceGroupLoaded("G"));
    EXPECT_TRUE(groups->isResourceGroupInitialised("G"));
    EXPECT_EQ(Resource::LS_UNLOADED, m->get("bad")->getLoadingState());
    EXPECT_EQ(Resource::LS_LOADED, m->get("good")->getLoadingState());

    m->get("bad")->throwOnLoad = false;
    groups->loadResourceGroup("G");
    EXPECT_TRUE(groups->isResourceGroupLoaded("G"));
    EXPECT_EQ("b", m->get("bad")->content);
    // One byte for "g" and one for "b". Counting "good" again on the second attempt would give 3.
    EXPECT_EQ(2u, m->getMemoryUsage());
}

// Three attempts: the first fails in the script, the second in creating a declared resource, the
// third succeeds. After each failure "early" must be gone, or the next attempt would clash with
// it.
TEST_F(ResourceGroupTest, AFailedInitialisationCanBeRetried) {
    TestManager* m = addManager("Material", 100, {"*.material"});
    dir.write("media/a.material", "early\n!\nlate\n");
    groups->addResourceLocation(dir.file("media"), "FileSystem", "G");
    groups->declareResource("declared", "NoSuchType", "G");
    m->create("before", "G");

    EXPECT_THROW(groups->initialiseResourceGroup("G"), std::runtime_error);
    EXPECT_FALSE(groups->isResourceGroupInitialised("G"));
    // What the failed attempt created is gone again; what existed before stays.
    EXPECT_FALSE(m->getByName("early"));
    EXPECT_TRUE(m->getByName("before"));

    dir.write("media/a.material", "early\nlate\n");
    // The script is now valid, but no manager is registered for "NoSuchType". Resources made by
    // the script in this attempt have to be rolled back too.
    EXPECT_THROW(groups->initialiseResourceGroup("G"), ItemIdentityException); // the declaration's type
    EXPECT_FALSE(groups->isResourceGroupInitialised("G"));
    EXPECT_FALSE(m->getByName("early"));

    groups->undeclareResource("declared", "G");
    groups->declareResource("declared", "Material", "G");
    // Drops the messages of the failed attempts, so the warning check below covers the successful
    // one alone.
    log.listener.entries.clear();
    groups->initialiseResourceGroup("G");
    EXPECT_TRUE(groups->isResourceGroupInitialised("G"));
    EXPECT_TRUE(m->getByName("early"));
    EXPECT_TRUE(m->getByName("late"));
    EXPECT_TRUE(m->getByName("declared"));
    EXPECT_FALSE(log.listener.contains("WARNING")); // no clash with leftovers of the failed attempts
}

TEST_F(ResourceGroupTest, DeclaredResourcesAreListedOnceAndCountAsUnreferenced) {
    TestManager* m = addManager("Thing", 10);
    dir.write("media/d1", "1");
    dir.write("media/d2", "22");
    groups->addResourceLocation(dir.file("media"), "FileSystem", "G");
    groups->declareResource("d1", "Thing", "G");
    groups->declareResource("d2", "Thing", "G");
    RecordingGroupListener listener;
    groups->addResourceGroupListener(&listener);
    groups->initialiseResourceGroup("G");
    groups->loadResourceGroup("G");
    groups->removeResourceGroupListener(&listener);
    // Two declared resources must be announced as 2; listing each of them twice would announce 4.
    EXPECT_NE(listener.events.end(), std::find(listener.events.begin(), listener.events.end(), "load G 2"));

    // This extra shared pointer is what makes d1 count as referenced. d2 is fetched as a plain
    // pointer, so it is still unloaded.
    ResourcePtr held = m->getByName("d1");
    m->unloadUnreferencedResources();
    EXPECT_TRUE(held->isLoaded());
    EXPECT_FALSE(m->get("d2")->isLoaded());
    // The files hold 1 and 2 bytes; with d2 unloaded, the total drops from 3 to the 1 byte of d1.
    EXPECT_EQ(1u, m->getMemoryUsage());
}

// Loading x moves it out of the "Autodetect" list while that list is being worked through. The
// journal must still show y, which a careless step to the next element would miss.
TEST_F(ResourceGroupTest, AutodetectResourcesMoveToTheirGroupWithoutSkippingTheNext) {
    TestManager* m = addManager("Thing", 10);
    dir.write("media/x", "X");
    dir.write("media/y", "Y");
    groups->addResourceLocation(dir.file("media"), "FileSystem", "G");
    m->create("x", "Autodetect");
    m->create("y", "Autodetect");
    groups->loadResourceGroup("Autodetect");
    EXPECT_EQ((std::vector<std::string>{"load:x", "load:y"}), gJournal);
    EXPECT_EQ("G", m->get("x")->getGroup());
    EXPECT_EQ("G", m->get("y")->getGroup());
    // They are now listed with their new group.
    gJournal.clear();
    // Unloading "G" reaches both resources only if the move also updated the lists of the group,
    // not just the group name in each resource. The false includes resources that cannot be
    // reloaded.
    groups->unloadResourceGroup("G", false);
    EXPECT_FALSE(m->get("x")->isLoaded());
    EXPECT_FALSE(m->get("y")->isLoaded());
    EXPECT_EQ(0u, m->getMemoryUsage());
}

// A name clash without a loading listener does not throw: the caller gets a usable second object,
// but lookups and group loads see the first one alone.
TEST_F(ResourceGroupTest, ADuplicateNameGivesAnUnregisteredObjectThatTheGroupIgnores) {
    TestManager* m = addManager("Thing", 10);
    dir.write("media/dup", "d");
    groups->addResourceLocation(dir.file("media"), "FileSystem");
    ResourcePtr first = m->create("dup", "General");
    ResourcePtr second = m->create("dup", "General");
    ASSERT_TRUE(second);
    EXPECT_NE(first.get(), second.get());
    EXPECT_EQ(first.get(), m->getByName("dup").get());
    EXPECT_TRUE(log.listener.contains("WARNING"));
    groups->loadResourceGroup("General");
    // A single entry shows that the second object was not listed with the group.
    EXPECT_EQ((std::vector<std::string>{"load:dup"}), gJournal);
    EXPECT_TRUE(first->isLoaded());
    EXPECT_FALSE(second->isLoaded());
    // Removing the stray object leaves the registered one alone.
    m->remove(second);
    EXPECT_EQ(first.get(), m->getByName("dup").get());
    EXPECT_EQ(first.get(), m->getByHandle(first->getHandle()).get());
    EXPECT_EQ(1u, first->getHandle());
    // The rejected object still used up a handle, so handles are not necessarily consecutive among
    // registered resources.
    EXPECT_EQ(2u, second->getHandle());
}

class RenamingCollisionListener : public ResourceLoadingListener {
public:
    DataStreamPtr resourceStreamRequested(const String& name, const String&, Resource*) override {
        // A returned stream replaces the normal lookup; "virtual" gives a size of 7 bytes. The
        // buffer is never filled, so the test compares the size and not the content. The empty
        // pointer below lets the lookup go on as usual.
        if (name == "virtual.txt") return DataStreamPtr(new MemoryDataStream(std::string("virtual").size()));
        return DataStreamPtr();
    }
    void resourceStreamOpened(const String& name, const String&, Resource*, DataStreamPtr&) override {
        opened.push_back(name);
    }
    // Removing the older resource frees the name, and returning true tells the manager to go ahead
    // and register the newer one.
    bool resourceCollision(Resource* resource, ResourceManager* manager) override {
        manager->remove(resource->getName()); // the newer definition replaces the older
        return true;
    }
    std::vector<std::string> opened;
};

TEST_F(ResourceGroupTest, TheLoadingListenerSuppliesStreamsAndSettlesClashes) {
    TestManager* m = addManager("Thing", 10);
    dir.write("media/real.txt", "real");
    groups->addResourceLocation(dir.file("media"), "FileSystem");
    RenamingCollisionListener listener;
    groups->setLoadingListener(&listener);
    EXPECT_EQ(7u, groups->openResource("virtual.txt")->size());
    EXPECT_EQ("real", groups->openResource("real.txt")->getAsString());
    // "virtual.txt" is absent because the opened callback is made for streams found by the normal
    // lookup, not for those the listener supplied.
    EXPECT_EQ((std::vector<std::string>{"real.txt"}), listener.opened);

    ResourcePtr first = m->create("r", "General");
    ResourcePtr second = m->create("r", "General");
    EXPECT_EQ(second.get(), m->getByName("r").get());
    // Must happen before the local listener goes out of scope, because the group manager outlives
    // the test body.
    groups->setLoadingListener(nullptr);
}

// The outer load() runs loadImpl, which calls load() again on the same thread. Waiting for the
// load in progress would never end, so the inner call must throw.
TEST_F(ResourceGroupTest, AReentrantLoadFailsInsteadOfWaitingForever) {
    TestManager* m = addManager("Thing", 10);
    dir.write("media/self", "s");
    groups->addResourceLocation(dir.file("media"), "FileSystem");
    TestResource* r = static_cast<TestResource*>(m->create("self", "General").get());
    r->reenterOnLoad = true;
    try {
        r->load();
        FAIL();
    } catch (const InvalidParametersException& e) {
        EXPECT_EQ("Another thread failed in resource operation", e.getDescription());
        EXPECT_EQ("Resource::load", e.getSource());
    }
    // The exception also ends the outer load, which must put the state back; otherwise the second
    // load() would find the resource still loading.
    EXPECT_EQ(Resource::LS_UNLOADED, r->getLoadingState());
    r->reenterOnLoad = false;
    r->load();
    EXPECT_TRUE(r->isLoaded());
}

TEST_F(ResourceGroupTest, AFailedUnloadKeepsTheResourceLoaded) {
    TestManager* m = addManager("Thing", 10);
    dir.write("media/u", "uuu");
    groups->addResourceLocation(dir.file("media"), "FileSystem");
    TestResource* r = static_cast<TestResource*>(m->load("u", "General").get());
    EXPECT_EQ(3u, m->getMemoryUsage());
    r->throwOnUnload = true;
    // The throw comes before the content is cleared, so state and memory use must both stay as
    // they were: loaded, 3 bytes.
    EXPECT_THROW(r->unload(), std::runtime_error);
    EXPECT_EQ(Resource::LS_LOADED, r->getLoadingState());
    EXPECT_EQ(3u, m->getMemoryUsage());
    r->throwOnUnload = false;
    r->unload();
    EXPECT_EQ(0u, m->getMemoryUsage());
    // The 3 bytes exceed a budget of 0, yet the resource that was just loaded must not be evicted
    // to meet it.
    m->setMemoryBudget(0);
    r->load();
    EXPECT_TRUE(r->isLoaded());
}

class CountingLoader : public ManualResourceLoader {
public:
    int loads = 0;
    void loadResource(Resource*) override { ++loads; }
};

TEST_F(ResourceGroupTest, UnloadingReloadableOnlyKeepsManualResourcesWithoutALoader) {
    TestManager* m = addManager("Thing", 10);
    CountingLoader loader;
    // No file called "withLoader" exists, so TestResource::loadImpl would fail. The load succeeds
    // because the manual loader does the work in its place.
    ResourcePtr withLoader = m->create("withLoader", "General", true, &loader);
    // With no loader the group load logs a warning and still marks the resource as loaded, rather
    // than failing.
    ResourcePtr orphan = m->create("orphan", "General", true, nullptr);
    groups->loadResourceGroup("General");
    EXPECT_EQ(1, loader.loads);
    EXPECT_TRUE(log.listener.contains("WARNING: Thing instance 'orphan' was defined as manually loaded"));
    // The true limits unloading to resources that can be loaded again. Nothing could bring
    // "orphan" back, so it stays.
    groups->unloadResourceGroup("General", true);
    EXPECT_FALSE(withLoader->isLoaded());
    EXPECT_TRUE(orphan->isLoaded());
    EXPECT_FALSE(orphan->isReloadable());
}

class StateListener : public Resource::Listener {
public:
    std::vector<std::string> events;
    void loadingComplete(Resource* r) override { events.push_back("loaded " + r->getName()); }
    void backgroundLoadingComplete(Resource* r) override { events.push_back("background " + r->getName()); }
    void preparingComplete(Resource* r) override { events.push_back("prepared " + r->getName()); }
    void unloadingComplete(Resource* r) override { events.push_back("unloaded " + r->getName()); }
};

// The expected events follow the calls: prepare gives "prepared", unload from there gives
// "unloaded", escalateLoading gives "background" and "loaded", and reload gives "unloaded" and
// "loaded". The plain load() in between adds nothing.
TEST_F(ResourceGroupTest, ResourceListenersFollowTheLoadingStates) {
    TestManager* m = addManager("Thing", 10);
    dir.write("media/r", "r");
    groups->addResourceLocation(dir.file("media"), "FileSystem");
    ResourcePtr r = m->create("r", "General");
    StateListener listener;
    r->addListener(&listener);
    r->prepare();
    EXPECT_TRUE(r->isPrepared());
    r->unload(); // back from prepared
    r->setBackgroundLoaded(true);
    r->load(); // the background loader owns it: nothing happens
    EXPECT_FALSE(r->isLoaded());
    r->escalateLoading();
    // load() did nothing while this flag was set, so it is cleared before the reload.
    r->setBackgroundLoaded(false);
    const size_t stateAfterLoad = r->getStateCount();
    r->reload();
    // A reload reports an unload and a load but must raise the state count by exactly 1.
    EXPECT_EQ(stateAfterLoad + 1, r->getStateCount());
    r->removeListener(&listener);
    EXPECT_EQ((std::vector<std::string>{"prepared r", "unloaded r", "background r", "loaded r", "unloaded r",
                                        "loaded r"}),
              listener.events);
}

TEST_F(ResourceGroupTest, ClearingAndDestroyingGroupsRemovesTheirResources) {
    TestManager* m = addManager("Thing", 10);
    dir.write("media/c", "c");
    groups->addResourceLocation(dir.file("media"), "FileSystem", "G");
    // The false keeps "Own" out of the global pool, so "c" can exist there and in "G" at once
    // without a name clash.
    groups->createResourceGroup("Own", false);
    ResourcePtr inOwn = m->create("c", "Own");
    ResourcePtr inG = m->create("c", "G");
    EXPECT_NE(inOwn.get(), inG.get()); // separate name spaces
    EXPECT_EQ(inOwn.get(), m->getByName("c", "Own").get());
    EXPECT_EQ(inG.get(), m->getByName("c", "G").get());

    groups->loadResourceGroup("G");
    groups->clearResourceGroup("G");
    EXPECT_FALSE(m->getByName("c", "G"));
    EXPECT_FALSE(groups->isResourceGroupInitialised("G"));
    EXPECT_TRUE(groups->resourceExists("G", "c")); // locations stay

    groups->destroyResourceGroup("Own");
    EXPECT_FALSE(groups->resourceGroupExists("Own"));
    // inOwn still holds the object after its group is gone, so its handle can be read to show that
    // the manager has dropped it.
    EXPECT_FALSE(m->getByHandle(inOwn->getHandle()));
    EXPECT_TRUE(archives->getArchiveIterator().hasMoreElements()); // archives stay loaded
}

TEST_F(ResourceGroupTest, CreatedFilesGoToTheFirstWriteableLocationAndStayInside) {
    std::filesystem::create_directories(dir.file("out"));
    groups->addResourceLocation(dir.file("missing"), "FileSystem", "W"); // read-only: cannot be written
    groups->addResourceLocation(dir.file("out"), "FileSystem", "W");
    {
        // The inner scope releases the stream, so that the data is written out before the file is
        // read back.
        DataStreamPtr s = groups->createResource("saved.txt", "W");
        s->write("saved", 5);
    }
    EXPECT_EQ("saved", readFile(dir.file("out/saved.txt")));
    // The new file must have entered the index, since it is found again under different case.
    EXPECT_EQ("saved", groups->openResource("SAVED.TXT", "W")->getAsString());
    EXPECT_THROW(groups->createResource("saved.txt", "W"), ItemIdentityException);
    // The true permits overwriting, so the refusal can come only from the path leaving the
    // location.
    EXPECT_THROW(groups->createResource("../escaped.txt", "W", true), FileNotFoundException);
    EXPECT_FALSE(std::filesystem::exists(dir.file("escaped.txt")));
    try {
        // The pattern restricts which locations may be used; it matches neither, so "out" is
        // rejected although it is writeable.
        groups->createResource("x", "W", false, "*nomatch*");
        FAIL();
    } catch (const ItemIdentityException& e) {
        EXPECT_EQ("Cannot find a writable location in group W", e.getDescription());
    }
    groups->deleteResource("saved.txt", "W");
    EXPECT_FALSE(groups->resourceExists("W", "saved.txt"));
}

TEST_F(ResourceGroupTest, ArchivesAreSharedAndTheirDestructionLeavesNoDanglingLocation) {
    dir.write("media/f", "f");
    groups->addResourceLocation(dir.file("media"), "FileSystem", "A");
    groups->addResourceLocation(dir.file("media"), "FileSystem", "B");
    // Loading a path again returns the same archive object that the groups already hold, not a
    // second one.
    EXPECT_EQ(archives->load(dir.file("media"), "FileSystem"), groups->getResourceLocationList("A").front()->archive);
    try {
        archives->load("x", "Rar");
        FAIL();
    } catch (const ItemIdentityException& e) {
        EXPECT_EQ("Cannot find an archive factory to deal with archive of type Rar", e.getDescription());
    }
    // One unload is enough even though two groups use the archive; the locations of both must
    // disappear with it.
    archives->unload(dir.file("media"));
    EXPECT_TRUE(groups->getResourceLocationList("A").empty());
    EXPECT_FALSE(groups->resourceExists("B", "f"));

    // Destroying the archive manager first (as Root does) leaves the groups safe to use and destroy.
    groups->addResourceLocation(dir.file("media"), "FileSystem", "A");
    archives.reset();
    EXPECT_FALSE(groups->resourceExists("A", "f"));
}

} // namespace
