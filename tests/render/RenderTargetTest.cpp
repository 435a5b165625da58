// Render targets and viewports through the null render system: update order, skipping, listener
// events, Z-order, read-back of cleared surfaces, and what a deleted viewport leaves behind.
#include "NullRenderSystemFixture.h"
#include "ZorvCamera.h"
#include "ZorvException.h"
#include "ZorvPixelBox.h"
#include "ZorvRenderTargetListener.h"
#include "ZorvRenderTexture.h"
#include "ZorvSceneManager.h"
#include "ZorvViewport.h"

using namespace Zorv;

namespace {

// Writes every event as "<event> <target or viewport Z-order>".
struct EventRecorder : RenderTargetListener {
    // In order of arrival. Adding one recorder to several targets therefore shows the order
    // between the targets too.
    std::vector<std::string> events;
    void preRenderTargetUpdate(const RenderTargetEvent& e) override { events.push_back("pre " + e.source->getName()); }
    void postRenderTargetUpdate(const RenderTargetEvent& e) override {
        events.push_back("post " + e.source->getName());
    }
    void preViewportUpdate(const RenderTargetViewportEvent& e) override { events.push_back("preVp " + z(e)); }
    void postViewportUpdate(const RenderTargetViewportEvent& e) override { events.push_back("postVp " + z(e)); }
    void viewportAdded(const RenderTargetViewportEvent& e) override { events.push_back("added " + z(e)); }
    void viewportRemoved(const RenderTargetViewportEvent& e) override { events.push_back("removed " + z(e)); }
    // Viewport entries carry only the Z-order and not the target's name, so viewports of different
    // targets with equal Z-orders would look alike.
    static std::string z(const RenderTargetViewportEvent& e) { return std::to_string(e.source->getZOrder()); }
};

class RenderTargetTest : public ZorvTest::NullRenderSystemTest {
protected:
    void SetUp() override {
        // The base comes first because it provides the root used on the next line.
        NullRenderSystemTest::SetUp();
        // False means no automatic window, so the tests work only with the targets they create.
        root->initialise(false);
    }
};

} // namespace

// The window is created first yet handled last: the priority group decides, not the order of
// creation. Textures are finished before the windows that may show them. Swaps follow the same
// order.
TEST_F(RenderTargetTest, RenderTexturesUpdateAndSwapBeforeWindowsWhateverTheAttachOrder) {
    RenderWindow* win = root->createRenderWindow("win", 64, 32, false);
    RenderTexture* rtt = control->createRenderTexture("rtt", 8, 8);
    EXPECT_EQ(win->getPriority(), RenderTarget::DEFAULT_RT_GROUP);
    EXPECT_EQ(rtt->getPriority(), RenderTarget::RENDER_TEXTURE_GROUP);

    EventRecorder rec;
    win->addListener(&rec);
    rtt->addListener(&rec);
    control->setRecording(true);
    ASSERT_TRUE(root->renderOneFrame());

    EXPECT_EQ(rec.events, (std::vector<std::string>{"pre rtt", "post rtt", "pre win", "post win"}));
    EXPECT_EQ(calls("swapBuffers"), (std::vector<std::string>{"swapBuffers rtt true", "swapBuffers win true"}));
}

TEST_F(RenderTargetTest, InactiveHiddenAndManualTargetsAreNeitherUpdatedNorSwapped) {
    RenderWindow* shown = root->createRenderWindow("shown", 8, 8, false);
    RenderWindow* inactive = root->createRenderWindow("inactive", 8, 8, false);
    RenderWindow* hidden = root->createRenderWindow("hidden", 8, 8, false);
    RenderTexture* manual = control->createRenderTexture("manual", 8, 8);
    inactive->setActive(false);
    hidden->setVisible(false);
    manual->setAutoUpdated(false);
    // Only visibility was switched off, but a hidden window also reports itself as inactive.
    EXPECT_FALSE(hidden->isActive());

    EventRecorder rec;
    // The list is of base class pointers, since it mixes windows with a texture.
    for (RenderTarget* t : std::vector<RenderTarget*>{shown, inactive, hidden, manual}) t->addListener(&rec);
    control->setRecording(true);
    root->renderOneFrame();

    EXPECT_EQ(rec.events, (std::vector<std::string>{"pre shown", "post shown"}));
    EXPECT_EQ(calls("swapBuffers"), (std::vector<std::string>{"swapBuffers shown true"}));
}

// Viewports are addressed in two ways. getViewport takes a position in the sorted list, here -1,
// 2, 5, while _updateViewport and removeViewport take the Z-order itself. A wrong position and an
// unknown Z-order throw different exceptions.
TEST_F(RenderTargetTest, ViewportsUpdateInZOrderBetweenTheTargetEvents) {
    RenderWindow* win = root->createRenderWindow("win", 64, 32, false);
    EventRecorder rec;
    win->addListener(&rec);
    win->addViewport(nullptr, 5);
    win->addViewport(nullptr, -1);
    Viewport* manual = win->addViewport(nullptr, 2);
    manual->setAutoUpdated(false);

    ASSERT_EQ(win->getNumViewports(), 3u);
    EXPECT_EQ(win->getViewport(0)->getZOrder(), -1);
    EXPECT_EQ(win->getViewport(2)->getZOrder(), 5);
    EXPECT_THROW(win->getViewport(3), InvalidParametersException);

    win->update(false);
    // Auto-update off only keeps the viewport out of update; asking for it by Z-order still draws
    // it, after "post win" in the record.
    win->_updateViewport(2);
    EXPECT_THROW(win->_updateViewport(7), ItemIdentityException);
    win->removeViewport(5);
    win->removeViewport(5); // absent: ignored
    // Destroying the target removes the viewports left on it, and each removal is an event. Doing
    // it here, while the recorder is still alive, puts "removed -1" and "removed 2" at the end of
    // the record.
    root->destroyRenderTarget(win);

    EXPECT_EQ(rec.events, (std::vector<std::string>{"added 5", "added -1", "added 2", "pre win", "preVp -1",
                                                    "postVp -1", "preVp 5", "postVp 5", "post win", "preVp 2",
                                                    "postVp 2", "removed 5", "removed -1", "removed 2"}));
}

TEST_F(RenderTargetTest, SecondViewportWithTheSameZOrderIsRefused) {
    RenderWindow* win = root->createRenderWindow("main", 64, 32, false);
    win->addViewport(nullptr, 3);
    try {
        // A different rectangle does not help: the Z-order alone identifies a viewport within its
        // target.
        win->addViewport(nullptr, 3, 0.5f, 0.5f, 0.5f, 0.5f);
        FAIL() << "a second viewport with Z-order 3 was accepted";
    } catch (const InvalidParametersException& e) {
        EXPECT_EQ(e.getDescription(), "Can't create another viewport for main with Z-Order 3 because a viewport exists "
                                      "with this Z-Order already.");
        EXPECT_EQ(e.getSource(), "RenderTarget::addViewport");
    }
    // The refused viewport must not have been stored.
    EXPECT_EQ(win->getNumViewports(), 1u);
}

TEST_F(RenderTargetTest, ViewportDimensionsFollowTheTarget) {
    RenderWindow* win = root->createRenderWindow("win", 90, 30, false);
    SceneManager* sm = root->createSceneManager("DefaultSceneManager", "scene");
    Camera* cam = sm->createCamera("cam");
    // Lets the viewport set the camera's ratio whenever its size changes.
    cam->setAutoAspectRatio(true);
    // Differs from the ratios expected later, 3 and 4, so a wrong overwrite by the flat viewport
    // would be seen.
    cam->setAspectRatio(2.0f);

    // A viewport of no height has no aspect ratio to give the camera.
    Viewport* vp = win->addViewport(cam, 0, 0.5f, 0.25f, 0.5f, 0.0f);
    int l, t, w, h;
    vp->getActualDimensions(l, t, w, h);
    // Positions are cut down to whole pixels: the left edge is 0.5 * 90 = 45, and the top is 0.25
    // * 30 = 7.5, which becomes 7.
    EXPECT_EQ((std::vector<int>{l, t, w, h}), (std::vector<int>{45, 7, 45, 0}));
    EXPECT_FLOAT_EQ(cam->getAspectRatio(), 2.0f);
    EXPECT_EQ(cam->getViewport(), vp);

    vp->setDimensions(0, 0, 1, 1);
    // The full target is 90 by 30, which gives 3. After the resize below, 40 by 10 gives 4.
    EXPECT_FLOAT_EQ(cam->getAspectRatio(), 3.0f);
    win->resize(40, 10);
    EXPECT_EQ(vp->getActualWidth(), 40);
    EXPECT_FLOAT_EQ(cam->getAspectRatio(), 4.0f);
}

// Goes through three ways of losing a viewport: removing one, removing them all and detaching the
// target. After each, the render system must hold no pointer to it, or a later clear would try to
// restore a viewport that is gone.
TEST_F(RenderTargetTest, DeletedViewportIsForgottenByTheRenderSystemAndItsCamera) {
    RenderWindow* win = root->createRenderWindow("win", 16, 16, false);
    SceneManager* sm = root->createSceneManager("DefaultSceneManager", "scene");
    Camera* cam = sm->createCamera("cam");

    Viewport* vp = win->addViewport(cam, 0);
    rs->_setViewport(vp);
    win->removeViewport(0);
    EXPECT_EQ(rs->_getViewport(), nullptr);
    EXPECT_EQ(cam->getViewport(), nullptr);

    vp = win->addViewport(cam, 1);
    rs->_setViewport(vp);
    win->removeAllViewports();
    EXPECT_EQ(rs->_getViewport(), nullptr);

    // A detached target's viewport is no longer the render system's, even while it lives.
    RenderWindow* other = root->createRenderWindow("other", 16, 16, false);
    rs->_setViewport(other->addViewport(nullptr, 0));
    // Detaching hands the target over to the caller, which is why the test deletes it itself.
    RenderTarget* detached = root->detachRenderTarget("other");
    EXPECT_EQ(rs->_getViewport(), nullptr);
    delete detached;

    // And a clear after all this restores nothing stale: no viewport is current, nothing happens.
    Viewport* fresh = win->addViewport(cam, 2);
    // Recording starts after the viewport is added, so the journal can hold only what the clear
    // does.
    control->setRecording(true);
    fresh->clear();
    EXPECT_TRUE(control->getJournal().empty());
}

// Clearing a viewport that is not current takes three steps: make it current, clear, put the old
// one back. When it is already current, as for the second clear, no switch is recorded.
TEST_F(RenderTargetTest, ClearOfAnotherViewportRestoresTheCurrentOne) {
    RenderWindow* win = root->createRenderWindow("win", 16, 16, false);
    Viewport* a = win->addViewport(nullptr, 0, 0, 0, 0.5f, 1);
    Viewport* b = win->addViewport(nullptr, 1, 0.5f, 0, 0.5f, 1);
    rs->_setViewport(a);
    control->setRecording(true);
    b->clear(FBT_COLOUR | FBT_DEPTH, ColourValue::White, 1.0f, 0);
    a->clear(FBT_STENCIL, ColourValue::Black, 1.0f, 7);
    // A clear entry lists the buffer flags, red, green, blue, alpha, depth and stencil. Colour and
    // depth together are 3, and stencil alone is 4.
    EXPECT_EQ(control->getJournal(),
              (std::vector<std::string>{"_setViewport win:1", "clearFrameBuffer 3 1 1 1 1 1 0", "_setViewport win:0",
                                        "clearFrameBuffer 4 0 0 0 1 1 7"}));
    EXPECT_EQ(rs->_getViewport(), a);
}

TEST_F(RenderTargetTest, SurfacesReadBackWhatWasCleared) {
    RenderWindow* win = root->createRenderWindow("win", 4, 2, false);
    Viewport* left = win->addViewport(nullptr, 0, 0, 0, 0.5f, 1);
    // Needed for the clear below to do anything, since a clear is skipped while no viewport is
    // current.
    rs->_setViewport(left);
    left->clear(FBT_COLOUR, ColourValue::Red);

    uint8 pixels[4 * 2 * 4] = {};
    PixelBox box(4, 2, 1, PF_R8G8B8A8, pixels);
    win->copyContentsToMemory(box);
    EXPECT_EQ(box.getColourAt(0, 0, 0), ColourValue::Red);
    EXPECT_EQ(box.getColourAt(1, 1, 0), ColourValue::Red);
    // The viewport covers columns 0 and 1 of 4. The untouched columns read back as black.
    EXPECT_EQ(box.getColourAt(2, 0, 0), ColourValue::Black);
    EXPECT_EQ(box.getColourAt(3, 1, 0), ColourValue::Black);

    uint8 small[4 * 4 * 4] = {};
    // The memory is large enough for this box; it is refused because its 4 rows exceed the
    // window's 2.
    PixelBox tooBig(4, 4, 1, PF_R8G8B8A8, small);
    EXPECT_THROW(win->copyContentsToMemory(tooBig), InvalidParametersException);

    RenderTexture* rtt = control->createRenderTexture("rtt", 2, 2, PF_A8R8G8B8);
    EXPECT_EQ(rtt->suggestPixelFormat(), PF_A8R8G8B8);
    EXPECT_EQ(rtt->getColourDepth(), 32u);
    rs->_setViewport(rtt->addViewport(nullptr, 0));
    rs->clearFrameBuffer(FBT_COLOUR, ColourValue::Blue);
    // Reuses the first 16 bytes of the larger array. The box's format differs from the texture's,
    // so the read also has to convert the pixels.
    PixelBox rttBox(2, 2, 1, PF_R8G8B8A8, pixels);
    rtt->copyContentsToMemory(rttBox, RenderTarget::FRAME_BUFFER_FRONT);
    EXPECT_EQ(rttBox.getColourAt(1, 1, 0), ColourValue::Blue);
    try {
        rtt->copyContentsToMemory(rttBox, RenderTarget::FRAME_BUFFER_BACK);
        FAIL() << "the back buffer of a render texture was read";
    } catch (const InvalidParametersException& e) {
        EXPECT_EQ(e.getDescription(), "Invalid buffer.");
    }
}

// Whole-surface clears are kept as a colour until read: later partial clears and reads must see them.
TEST_F(RenderTargetTest, WholeClearThenPartialClearReadsBackBoth) {
    RenderWindow* win = root->createRenderWindow("win", 4, 2, false);
    Viewport* whole = win->addViewport(nullptr, 0);
    Viewport* right = win->addViewport(nullptr, 1, 0.5f, 0, 0.5f, 1);
    uint8 pixels[4 * 2 * 4] = {};
    PixelBox box(4, 2, 1, PF_R8G8B8A8, pixels);

    rs->_setViewport(whole);
    whole->clear(FBT_COLOUR, ColourValue::Green);
    // The right half starts at 0.5 * 4 = column 2. The partial clear must first let the kept green
    // reach the surface, or columns 0 and 1 would lose it.
    rs->_setViewport(right);
    right->clear(FBT_COLOUR, ColourValue::Blue);
    win->copyContentsToMemory(box);
    EXPECT_EQ(box.getColourAt(0, 0, 0), ColourValue::Green);
    EXPECT_EQ(box.getColourAt(1, 1, 0), ColourValue::Green);
    EXPECT_EQ(box.getColourAt(2, 0, 0), ColourValue::Blue);
    EXPECT_EQ(box.getColourAt(3, 1, 0), ColourValue::Blue);

    // Two whole clears in a row: the last colour wins, read twice.
    rs->_setViewport(whole);
    whole->clear(FBT_COLOUR, ColourValue::Red);
    whole->clear(FBT_COLOUR, ColourValue::White);
    win->copyContentsToMemory(box);
    // The second read checks that reading does not use up the kept colour.
    win->copyContentsToMemory(box);
    EXPECT_EQ(box.getColourAt(0, 1, 0), ColourValue::White);
    EXPECT_EQ(box.getColourAt(3, 0, 0), ColourValue::White);
}

TEST_F(RenderTargetTest, MultiRenderTargetBindsSurfacesByIndexAndCannotBeRead) {
    MultiRenderTarget* mrt = rs->createMultiRenderTarget("mrt");
    RenderTexture* a = control->createRenderTexture("a", 8, 4);
    RenderTexture* b = control->createRenderTexture("b", 8, 4);
    EXPECT_EQ(mrt->getPriority(), RenderTarget::RENDER_TEXTURE_GROUP);
    control->setRecording(true);
    // Binding index 2 first makes the list three long, with null in the gaps. Index 1 stays null,
    // as nothing is bound there.
    mrt->bindSurface(2, b);
    mrt->bindSurface(0, a);
    ASSERT_EQ(mrt->getBoundSurfaceList().size(), 3u);
    EXPECT_EQ(mrt->getBoundSurface(1), nullptr);
    EXPECT_EQ(mrt->getWidth(), 8u);
    mrt->unbindSurface(2);
    // Index 9 lies past the end of the list. Unbinding it is harmless, but the call is still
    // journalled.
    mrt->unbindSurface(9);
    EXPECT_EQ(mrt->getBoundSurface(2), nullptr);
    EXPECT_EQ(control->getJournal(), (std::vector<std::string>{"bindSurface mrt 2 b", "bindSurface mrt 0 a",
                                                               "unbindSurface mrt 2", "unbindSurface mrt 9"}));

    uint8 pixels[8 * 4 * 4];
    // The box fits the surfaces exactly, so the refusal comes from the kind of target and not from
    // the size.
    PixelBox box(8, 4, 1, PF_R8G8B8A8, pixels);
    try {
        mrt->copyContentsToMemory(box);
        FAIL();
    } catch (const InvalidParametersException& e) {
        EXPECT_EQ(e.getDescription(), "Cannot get MultiRenderTargets pixels");
    }
}

TEST_F(RenderTargetTest, FrameRatesStayAtTheirResetValuesForTheFirstSecondThenAreReal) {
    // Time moves only when the test advances this clock, so the rates do not depend on the speed
    // of the machine. It is declared before the object that uses it and so outlives it.
    ZorvTest::ManualClock clock;
    ZorvTest::ScopedTimerClock useClock(*root->getTimer(), clock);
    RenderWindow* win = root->createRenderWindow("win", 8, 8, false);
    // Starts the measuring period at the manual clock's time, not at one taken earlier.
    win->resetStatistics();
    for (int i = 0; i < 3; ++i) win->update();
    const RenderTarget::FrameStats& s = win->getStatistics();
    EXPECT_EQ(s.lastFPS, 0.0f);
    EXPECT_EQ(s.avgFPS, 0.0f);
    EXPECT_EQ(s.bestFPS, 0.0f);
    EXPECT_EQ(s.worstFPS, 999.0f);
    EXPECT_LE(s.worstFrameTime, 1000ul);

    // A little over a second later the rate is worked out from the frames counted: a handful of
    // frames per second must not come out as 0.
    clock.advanceMs(1050);
    // The fourth frame ends the period: 4 * 1000 / 1050 is about 3.81 frames per second.
    win->update();
    EXPECT_GT(win->getLastFPS(), 0.5f);
    EXPECT_LT(win->getLastFPS(), 10.0f);
    EXPECT_NEAR(win->getLastFPS(), 4 * 1000.0f / 1050, 1e-4f); // four frames in 1,050 ms
    // The first real rate replaces the reset values. Averaging it with the initial 0 would give
    // about 1.90 instead.
    EXPECT_EQ(win->getAverageFPS(), win->getLastFPS());
    EXPECT_EQ(win->getBestFPS(), win->getLastFPS());
    EXPECT_EQ(win->getWorstFPS(), win->getLastFPS());
    // The pause before the last update counts as the time of one frame, 1,050 ms.
    EXPECT_GE(win->getWorstFrameTime(), 1000.0f);
}

namespace {
// Takes itself (or another listener) off the target when a viewport goes, as a compositor chain does.
struct RemovingListener : EventRecorder {
    RenderTarget* target = nullptr;
    // May point to this listener itself or to another one on the same target.
    RenderTargetListener* toRemove = nullptr;
    void viewportRemoved(const RenderTargetViewportEvent& e) override {
        // Records before removing anything, so the event that triggers the removal is still in the
        // listener's own list.
        EventRecorder::viewportRemoved(e);
        target->removeListener(toRemove);
    }
};
} // namespace

// The target is walking its listener list when the list changes. With self gone, other must not be
// skipped; with removed taken off before its turn, it must not be called, and last must still hear
// the event.
TEST_F(RenderTargetTest, ListenersRemovedDuringAnEventNeitherHideTheNextOneNorHearItAfterwards) {
    RenderWindow* win = root->createRenderWindow("win", 8, 8, false);
    Camera* cam = root->createSceneManager("DefaultSceneManager")->createCamera("cam");
    win->addViewport(cam, 1);
    win->addViewport(cam, 2);
    RemovingListener self, other;
    EventRecorder last, removed;
    self.target = other.target = win;
    self.toRemove = &self;     // removes itself
    other.toRemove = &removed; // removes a listener further down the list
    // The order matters: removed has to come after other, or it would have heard the event before
    // being taken off.
    for (RenderTargetListener* l : std::vector<RenderTargetListener*>{&self, &other, &removed, &last})
        win->addListener(l);
    win->removeViewport(1);
    EXPECT_EQ(self.events, std::vector<std::string>{"removed 1"});
    EXPECT_EQ(other.events, std::vector<std::string>{"removed 1"});
    EXPECT_TRUE(removed.events.empty());
    EXPECT_EQ(last.events, std::vector<std::string>{"removed 1"});
    // Viewport 2 is still on the window, and its later removal would raise another event. By then
    // these local listeners would no longer exist, so they are taken off first.
    win->removeAllListeners();
}
