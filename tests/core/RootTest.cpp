/*
 * Exercises Root as a whole: start-up, the frame loop and its listeners, event timing, windows,
 * the configuration file, object factories, render queue sequences and file streams. The fixture
 * supplies a temporary directory, a test render system that writes its calls to a journal, and a
 * Root that starts with no render system selected. Tests that need one call useRenderSystem()
 * first, and the others check what happens without it. Frame order is checked by letting listeners
 * and the render system write to journals that are compared as whole lists.
 */
#include <gtest/gtest.h>

#include <cmath>

#include "ZorvConfigFile.h"
#include "ZorvDataStream.h"
#include "ZorvException.h"
#include "ZorvLogManager.h"
#include "ZorvAxisAlignedBox.h"
#include "ZorvMovableObject.h"
#include "ZorvRenderQueueInvocation.h"
#include "ZorvRoot.h"
#include "ZorvTestRenderSystem.h"
#include "ZorvTestSupport.h"

using namespace Zorv;

namespace {

class RootTest : public ::testing::Test {
protected:
    // The paths come from dir, which therefore has to be declared, and so initialised, before
    // root.
    RootTest() : root("", dir.file("zorv.cfg"), dir.file("root.log")) {}
    // Not part of the constructor, because some tests need a Root without an active render system.
    void useRenderSystem() {
        root.addRenderSystem(&rs);
        root.setRenderSystem(&rs);
    }

    ZorvTest::TempDir dir{"root"};
    ZorvTest::TestRenderSystem rs;
    // Declared last and so destroyed first, while the render system it points to is still alive.
    Root root;
};

// Records which events it saw and optionally misbehaves.
struct ScriptedListener : FrameListener {
    // Must be set before the listener is added, since the callbacks use it unchecked. Several
    // listeners may share one journal, which then shows their calls in order.
    std::vector<std::string>* journal = nullptr;
    std::string name;
    // These are inverted for the return value: setting one makes the matching callback return
    // false.
    bool failStarted = false, failEnded = false;
    // Needs root to be set as well; the removal then happens in the middle of a dispatch.
    FrameListener* removeOnStart = nullptr;
    Root* root = nullptr;

    bool frameStarted(const FrameEvent&) override {
        journal->push_back(name + " started");
        if (removeOnStart) root->removeFrameListener(removeOnStart);
        return !failStarted;
    }
    bool frameRenderingQueued(const FrameEvent&) override {
        journal->push_back(name + " queued");
        return true;
    }
    bool frameEnded(const FrameEvent&) override {
        journal->push_back(name + " ended");
        return !failEnded;
    }
};

} // namespace

TEST_F(RootTest, StartUpLinesAndVersion) {
    EXPECT_EQ(root.getVersion(), "1.7.4 (Vintrel)");
    // Read while Root is still running, so the start-up lines must already have reached the file.
    std::string log = ZorvTest::readFile(dir.file("root.log"));
    EXPECT_NE(log.find("*-*-* ZORV Initialising\n"), std::string::npos);
    EXPECT_NE(log.find("*-*-* Version 1.7.4 (Vintrel)\n"), std::string::npos);
    EXPECT_EQ(&Root::getSingleton(), &root);
}

TEST_F(RootTest, FrameRoadOrder) {
    useRenderSystem();
    root.initialise(true, "main");
    // Drops what initialise() recorded, leaving only the calls of the frame.
    rs.journal.clear();
    ScriptedListener l;
    // Sharing the render system's journal puts listener events and render calls into one sequence.
    l.journal = &rs.journal;
    l.name = "L";
    root.addFrameListener(&l);
    EXPECT_TRUE(root.renderOneFrame());
    // Targets render without swapping, rendering-queued fires, then everything swaps.
    std::vector<std::string> expected = {"L started", "updateAll", "update main", "L queued",
                                         "swapAll", "swap main vsync", "L ended"};
    EXPECT_EQ(rs.journal, expected);
    // The counter started at 0, so one finished frame makes it 1.
    EXPECT_EQ(root.getNextFrameNumber(), 1u);
    EXPECT_TRUE(root.getAutoCreatedWindow()->isPrimary());
    // The listener is local and dies before the fixture's Root, so it has to be unregistered here.
    root.removeFrameListener(&l);
}

TEST_F(RootTest, ListenerRemovedDuringDispatchFinishesTheWalkThenStops) {
    useRenderSystem();
    std::vector<std::string> journal;
    ScriptedListener a, b;
    a.journal = b.journal = &journal;
    a.root = b.root = &root;
    // Set order is by address: make whichever comes first remove itself.
    ScriptedListener* first = &a < &b ? &a : &b;
    // The other one of the pair; the expected order below depends on knowing which comes second.
    ScriptedListener* second = first == &a ? &b : &a;
    first->name = "first";
    second->name = "second";
    // Makes the listener remove itself from inside its own frameStarted().
    first->removeOnStart = first;
    root.addFrameListener(&a);
    root.addFrameListener(&b);

    ASSERT_TRUE(root.renderOneFrame());
    // The removed listener is missing from "queued" on, so a removal takes effect before the next
    // dispatch of the same frame. The second listener is not skipped in the walk during which the
    // removal happened.
    std::vector<std::string> expected = {"first started", "second started", "second queued", "second ended"};
    EXPECT_EQ(journal, expected);

    // Re-adding before the next dispatch cancels a pending removal.
    journal.clear();
    first->removeOnStart = nullptr;
    root.removeFrameListener(second);
    // The add follows the remove with no frame between them, so the listener must stay registered
    // and be called once per event.
    root.addFrameListener(second);
    ASSERT_TRUE(root.renderOneFrame());
    EXPECT_EQ(journal, (std::vector<std::string>{"second started", "second queued", "second ended"}));
    // The first listener has already removed itself, so only this one is left to unregister.
    root.removeFrameListener(second);
}

TEST_F(RootTest, FalseResultsStopDispatchButEndOfFrameWorkStillRuns) {
    useRenderSystem();
    std::vector<std::string> journal;
    ScriptedListener a, b;
    a.journal = b.journal = &journal;
    ScriptedListener* first = &a < &b ? &a : &b;
    ScriptedListener* second = first == &a ? &b : &a;
    first->name = "first";
    second->name = "second";
    root.addFrameListener(&a);
    root.addFrameListener(&b);

    first->failStarted = true;
    EXPECT_FALSE(root.renderOneFrame());
    // The false result ends the walk before the second listener is called, and the frame gets no
    // "queued" or "ended" event.
    EXPECT_EQ(journal, (std::vector<std::string>{"first started"}));

    first->failStarted = false;
    first->failEnded = true;
    journal.clear();
    root.startRendering(); // leaves its loop after the first frame whose frameEnded returned false
    // In "started" and "queued" both listeners are called, since only frameEnded() fails. That
    // failure keeps the second listener from its own "ended" call.
    std::vector<std::string> expected = {"first started", "second started", "first queued", "second queued",
                                         "first ended"};
    EXPECT_EQ(journal, expected);
    root.removeFrameListener(&a);
    root.removeFrameListener(&b);
}

TEST_F(RootTest, QueueEndRenderingStopsTheLoop) {
    useRenderSystem();
    struct Stopper : FrameListener {
        Root* root;
        int frames = 0;
        bool frameEnded(const FrameEvent&) override {
            // Asks for the end from inside the third frame. That frame still completes, and no
            // fourth one begins.
            if (++frames == 3) root->queueEndRendering();
            // Returning true leaves queueEndRendering() as the only thing that can end the loop.
            return true;
        }
    } stopper;
    stopper.root = &root;
    root.addFrameListener(&stopper);
    root.startRendering();
    EXPECT_EQ(stopper.frames, 3);
    EXPECT_EQ(root.getNextFrameNumber(), 3u);
    root.removeFrameListener(&stopper);
}

TEST_F(RootTest, EventTimesAndSmoothing) {
    // Period 0: the time between the last two stamps of the kind.
    EXPECT_FLOAT_EQ(root.calculateEventTime(0, Root::FETT_STARTED), 0.0f);
    // Stamps are in milliseconds and results in seconds: 20 - 0 gives 0.02, then 50 - 20 gives
    // 0.03. The first stamp has nothing before it and gives 0.
    EXPECT_FLOAT_EQ(root.calculateEventTime(20, Root::FETT_STARTED), 0.02f);
    EXPECT_FLOAT_EQ(root.calculateEventTime(50, Root::FETT_STARTED), 0.03f);
    // Each kind keeps its own queue.
    EXPECT_FLOAT_EQ(root.calculateEventTime(60, Root::FETT_ENDED), 0.0f);

    // Without this the stamps from the first half would still be in the queues.
    root.clearEventTimes();
    root.setFrameSmoothingPeriod(0.1f); // average over the stamps of the last 100 ms
    const unsigned long stamps[] = {0, 10, 30, 60, 100, 150};
    Real last = 0;
    // Only the result for the last stamp is checked; the earlier calls just fill the queue.
    for (unsigned long s : stamps) last = root.calculateEventTime(s, Root::FETT_QUEUED);
    // Kept: 60, 100, 150 (0, 10 and 30 are older than 100 ms): (150 - 60) / 2 frames.
    EXPECT_FLOAT_EQ(last, 0.045f);
}

// Runs a list of calls on a Root that has no render system, and compares the text and source of
// the exception for each.
TEST_F(RootTest, NoRenderSystemIsAnInvalidStateNotACrash) {
    struct Case {
        std::function<void()> call;
        const char* description;
        const char* source;
    };
    // The lambdas hold this by reference, so it must live as long as the table does.
    RenderWindowList created;
    const Case cases[] = {
        {[&] { root.initialise(false); }, "Cannot initialise - no render system has been selected.",
         "Root::initialise"},
        {[&] { root.createRenderWindow("w", 1, 1, false); },
         "Cannot create window - no render system has been selected.", "Root::createRenderWindow"},
        {[&] { root.createRenderWindows({}, created); },
         "Cannot create render windows - no render system has been selected.", "Root::createRenderWindows"},
        {[&] { root.getRenderTarget("w"); }, "Cannot get target - no render system has been selected.",
         "Root::getRenderTarget"},
        {[&] { root.detachRenderTarget("w"); }, "Cannot detach target - no render system has been selected.",
         "Root::detachRenderTarget"},
        {[&] { root.getDisplayMonitorCount(); },
         "Cannot get display monitor count No render system has been selected.", "Root::getDisplayMonitorCount"},
        {[&] { root.renderOneFrame(); }, "Cannot render a frame - no render system has been selected.",
         "Root::renderOneFrame"},
        {[&] { root.startRendering(); }, "Cannot start rendering - no render system has been selected.",
         "Root::startRendering"},
        {[&] { root._updateAllRenderTargets(); },
         "Cannot update render targets - no render system has been selected.", "Root::_updateAllRenderTargets"},
    };
    for (const Case& c : cases) {
        try {
            c.call();
            // Records the failure without leaving the test, so the remaining rows still run.
            ADD_FAILURE() << "no exception from " << c.source;
        } catch (const InvalidStateException& e) {
            EXPECT_EQ(e.getDescription(), c.description);
            EXPECT_EQ(e.getSource(), c.source);
        }
    }
    // Unlike the calls in the table, this one answers with an empty text instead of throwing.
    EXPECT_EQ(root.getErrorDescription(3), "");
}

TEST_F(RootTest, WindowsAndPrimaryFlag) {
    useRenderSystem();
    RenderWindowList created;
    EXPECT_TRUE(root.createRenderWindows({}, created)); // nothing created: nothing marked, no crash
    RenderWindowDescriptionList descs(2);
    descs[0].name = "one";
    descs[1].name = "two";
    RenderWindow* later = root.createRenderWindow("later", 10, 10, false);
    EXPECT_FALSE(later->isPrimary()); // the one-time initialisation already ran above
    root.destroyRenderTarget("later");
    // Looking up a target that is gone gives null, not an exception.
    EXPECT_EQ(root.getRenderTarget("later"), nullptr);
    EXPECT_EQ(root.getDisplayMonitorCount(), 1u);
    // With a render system selected the text comes from that system; without one the same call
    // returned an empty string.
    EXPECT_EQ(root.getErrorDescription(3), "error 3");
}

TEST_F(RootTest, FirstCreatedWindowIsPrimary) {
    useRenderSystem();
    RenderWindowList created;
    RenderWindowDescriptionList descs(2);
    descs[0].name = "one";
    descs[1].name = "two";
    // An assertion that stops the test, because the lines below index into the list of windows.
    ASSERT_TRUE(root.createRenderWindows(descs, created));
    ASSERT_EQ(created.size(), 2u);
    EXPECT_TRUE(created[0]->isPrimary());
    // One call created both windows, but only the first of the batch gets the primary flag.
    EXPECT_FALSE(created[1]->isPrimary());
}

TEST_F(RootTest, ConfigSaveAndRestore) {
    // A second system under another name, so that the file holds two sections and restoring has a
    // real choice.
    ZorvTest::TestRenderSystem other("Other System");
    root.addRenderSystem(&rs);
    root.addRenderSystem(&other);
    root.saveConfig();
    // No system has been selected yet, so the first line has an empty value. The sections follow
    // the order in which the systems were added, not their names.
    EXPECT_EQ(ZorvTest::readFile(dir.file("zorv.cfg")),
              "Render System=\n"
              "\n[Test Render System]\nVSync=Yes\nVideo Mode=800 x 600\n"
              "\n[Other System]\nVSync=Yes\nVideo Mode=800 x 600\n");

    root.setRenderSystem(&rs);
    rs.setConfigOption("Video Mode", "640 x 480");
    root.saveConfig();
    // Changes the option and then the active system after saving, so restoring has to bring back
    // both.
    rs.setConfigOption("Video Mode", "800 x 600");
    root.setRenderSystem(&other);
    ASSERT_TRUE(root.restoreConfig());
    EXPECT_EQ(root.getRenderSystem(), &rs);
    EXPECT_EQ(rs.getConfigOptions()["Video Mode"].currentValue, "640 x 480");

    // A configuration naming an unknown render system: false, active one unchanged.
    dir.write("zorv.cfg", "Render System=Missing System\n[Unknown Section]\nx=y\n");
    EXPECT_FALSE(root.restoreConfig());
    EXPECT_EQ(root.getRenderSystem(), &rs);

    // Invalid options: false.
    dir.write("zorv.cfg", "Render System=Other System\n[Other System]\nVideo Mode=1 x 1\n");
    // The named system exists, but the mode "1 x 1" is refused, and the active system stays as it
    // was.
    EXPECT_FALSE(root.restoreConfig());
    EXPECT_EQ(root.getRenderSystem(), &rs);

    std::remove(dir.file("zorv.cfg").c_str());
    // A missing file gives false as well; no exception gets out.
    EXPECT_FALSE(root.restoreConfig());
}

TEST_F(RootTest, SaveConfigToAnUnwritablePlaceThrows) {
    Root* r = &root;
    // Root is a singleton, so the old one must be destroyed before another is built. Building the
    // new one in the same storage means that the fixture's destructor later destroys exactly one
    // live object.
    r->~Root(); // rebuild with a configuration file in a folder that does not exist
    new (r) Root("", dir.file("no/such/dir/zorv.cfg"), dir.file("root2.log"));
    try {
        // Only saving fails: constructing Root with an unusable configuration path went through
        // without an exception.
        root.saveConfig();
        FAIL();
    } catch (const IOException& e) {
        EXPECT_EQ(e.getDescription(), "Cannot create settings file.");
        EXPECT_EQ(e.getSource(), "Root::saveConfig");
    }
}

namespace {
// The least a movable object needs: an empty box, radius 0 and nothing to render. It sets neither
// creator nor type flags, so the test can see that createInstance() does.
struct FakeObject : MovableObject {
    explicit FakeObject(const String& n) : MovableObject(n) {}
    const String& getMovableType() const override {
        // Static because the method returns a reference, which must stay valid after the call.
        static const String t = "Fake";
        return t;
    }
    const AxisAlignedBox& getBoundingBox() const override { return AxisAlignedBox::BOX_NULL; }
    Real getBoundingRadius() const override { return 0; }
    void _updateRenderQueue(RenderQueue*) override {}
    void visitRenderables(Renderable::Visitor*, bool) override {}
};
// The flags argument decides whether the factory asks Root for a type flag of its own.
struct FakeFactory : MovableObjectFactory {
    explicit FakeFactory(String type, bool flags = true) : mType(std::move(type)), mFlags(flags) {}
    const String& getType() const override { return mType; }
    // Counterpart of createInstanceImpl(), which allocates with new; objects have to come back to
    // a factory that frees them the same way.
    void destroyInstance(MovableObject* o) override { delete o; }
    bool requestTypeFlags() const override { return mFlags; }

protected:
    MovableObject* createInstanceImpl(const String& name, const NameValuePairList*) override {
        return new FakeObject(name);
    }
    String mType;
    bool mFlags;
};
} // namespace

TEST_F(RootTest, MovableObjectFactoryRegistryAndTypeFlags) {
    // Two factories share the type name "A" to test refusal and replacement; the third does not
    // ask for a flag.
    FakeFactory a("A"), replacement("A"), plain("Plain", false);
    root.addMovableObjectFactory(&a);
    // The first flag handed out is the lowest bit.
    EXPECT_EQ(a.getTypeFlags(), 1u);
    try {
        root.addMovableObjectFactory(&replacement);
        FAIL();
    } catch (const ItemIdentityException& e) {
        EXPECT_EQ(e.getNumber(), Exception::ERR_DUPLICATE_ITEM);
        EXPECT_EQ(e.getDescription(), "A factory of type 'A' already exists.");
    }
    // The second argument allows the replacement that was refused above.
    root.addMovableObjectFactory(&replacement, true);
    EXPECT_EQ(replacement.getTypeFlags(), 1u); // keeps the replaced factory's flag
    EXPECT_EQ(root.getMovableObjectFactory("A"), &replacement);
    root.addMovableObjectFactory(&plain);
    // A factory that asks for no flag has every bit set and uses up none of the available flags.
    EXPECT_EQ(plain.getTypeFlags(), 0xFFFFFFFFu);

    // The public call wraps createInstanceImpl() and fills in the creator and type flags checked
    // next.
    MovableObject* obj = replacement.createInstance("obj", nullptr);
    EXPECT_EQ(obj->_getCreator(), &replacement);
    EXPECT_EQ(obj->getTypeFlags(), 1u);
    replacement.destroyInstance(obj);

    // 26 flags in all (0x1 was the first); the 27th request throws.
    uint32 flag = 0;
    // Factory A holds flag 1, so these 25 calls hand out flags 2 to 26. The last is 1 shifted left
    // by 25, which is 0x02000000.
    for (int i = 2; i <= 26; ++i) flag = root._allocateNextMovableObjectTypeFlag();
    EXPECT_EQ(flag, 0x02000000u);
    EXPECT_THROW(root._allocateNextMovableObjectTypeFlag(), ItemIdentityException);

    root.removeMovableObjectFactory(&plain);
    // Asking whether a type exists gives false, while fetching it below throws.
    EXPECT_FALSE(root.hasMovableObjectFactory("Plain"));
    try {
        root.getMovableObjectFactory("Plain");
        FAIL();
    } catch (const ItemIdentityException& e) {
        EXPECT_EQ(e.getDescription(), "MovableObjectFactory of type Plain does not exist");
    }
}

TEST_F(RootTest, RenderQueueInvocationSequences) {
    RenderQueueInvocationSequence* s = root.createRenderQueueInvocationSequence("seq");
    s->add(50, "main");
    EXPECT_EQ(root.getRenderQueueInvocationSequence("seq"), s);
    // A name can be used only once at a time; creating it again does not return the existing
    // sequence.
    EXPECT_THROW(root.createRenderQueueInvocationSequence("seq"), ItemIdentityException);
    root.destroyRenderQueueInvocationSequence("seq");
    // Destroying an unknown name does nothing, whereas looking one up throws.
    root.destroyRenderQueueInvocationSequence("never there");
    try {
        root.getRenderQueueInvocationSequence("seq");
        FAIL();
    } catch (const ItemIdentityException& e) {
        EXPECT_EQ(e.getDescription(), "RenderQueueInvocationSequence with the name seq not found.");
    }
}

TEST_F(RootTest, SwitchingRenderSystemShutsDownThePreviousOne) {
    ZorvTest::TestRenderSystem other("Other System");
    useRenderSystem();
    root.addRenderSystem(&other);
    EXPECT_EQ(root.getRenderSystemByName("Other System"), &other);
    // An empty name matches no system and gives null.
    EXPECT_EQ(root.getRenderSystemByName(""), nullptr);
    // Clears earlier entries so that only the effects of the two switches below are seen.
    rs.journal.clear();
    root.setRenderSystem(&rs); // same one: nothing happens
    EXPECT_TRUE(rs.journal.empty());
    root.setRenderSystem(&other);
    // Only the system being replaced is shut down, and only once.
    EXPECT_EQ(rs.journal, (std::vector<std::string>{"shutdown"}));
    SceneManager* sm = root.createSceneManager("DefaultSceneManager", "s");
    // A scene manager created after the switch is tied to the system that is active at that
    // moment.
    EXPECT_EQ(sm->getDestinationRenderSystem(), &other);
}

TEST_F(RootTest, FileStreamsThroughGroupsAndTheFileSystem) {
    // Kept apart from the fixture's directory, which stays outside the resource groups and serves
    // for the direct path cases further down.
    ZorvTest::TempDir res("rootres");
    res.write("existing.txt", "keep me");
    root.addResourceLocation(res.path(), "FileSystem", "General");

    // A bare name goes through the group's writable location.
    {
        // The stream lives in a block of its own, so it is released before the file is read back.
        DataStreamPtr out = root.createFileStream("fresh.txt", "General", false);
        out->write("hello", 5);
    }
    EXPECT_EQ(ZorvTest::readFile(res.file("fresh.txt")), "hello");
    EXPECT_EQ(root.openFileStream("fresh.txt", "General")->getAsString(), "hello");

    // Overwrite off: an existing file is refused and left as it was, in a group or by path.
    for (const std::string& name : {std::string("existing.txt"), res.file("existing.txt")}) {
        // Runs once with the bare name, found through the group, and once with the full path to
        // the same file.
        try {
            root.createFileStream(name, "General", false);
            ADD_FAILURE() << "no exception for " << name;
        } catch (const IOException& e) {
            EXPECT_EQ(e.getNumber(), Exception::ERR_CANNOT_WRITE_FILE);
        }
        EXPECT_EQ(ZorvTest::readFile(res.file("existing.txt")), "keep me");
    }
    {
        DataStreamPtr out = root.createFileStream(res.file("existing.txt"), "General", true);
        out->write("new", 3);
    }
    // The old seven characters are gone entirely; writing over them in place would have left "newp
    // me".
    EXPECT_EQ(ZorvTest::readFile(res.file("existing.txt")), "new");

    // A path outside every group is read directly; a missing one is the specified error.
    std::string direct = dir.write("direct.txt", "direct");
    // With no group given, a full path still opens the file directly.
    EXPECT_EQ(root.openFileStream(direct)->getAsString(), "direct");
    try {
        root.openFileStream(dir.file("missing.txt"));
        FAIL();
    } catch (const FileNotFoundException& e) {
        EXPECT_EQ(e.getDescription(), "'" + dir.file("missing.txt") + "' file not found!");
    }
    try {
        // Permission to overwrite does not create missing folders, so this must fail.
        root.createFileStream(dir.file("no/such/dir/x.txt"), "General", true);
        FAIL();
    } catch (const IOException& e) {
        EXPECT_EQ(e.getDescription(), "Can't open " + dir.file("no/such/dir/x.txt") + " for writing");
    }
}

TEST_F(RootTest, BuiltInFactoriesAreRegistered) {
    // Nothing was registered by the test, so the factory must come from Root's own constructor.
    ASSERT_TRUE(root.hasMovableObjectFactory("Light"));
    MovableObjectFactory* f = root.getMovableObjectFactory("Light");
    MovableObject* light = f->createInstance("sun", nullptr);
    EXPECT_EQ(light->getMovableType(), "Light");
    // Lights use a fixed mask and not a flag from the allocator, which is why the first custom
    // factory can still get flag 1.
    EXPECT_EQ(light->getTypeFlags(), SceneManager::LIGHT_TYPE_MASK);
    // Goes back to the factory that made it, which is responsible for freeing it.
    f->destroyInstance(light);
}
