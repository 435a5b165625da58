// The render system base through the null render system: draw statistics, texture unit and clip
// plane bookkeeping, window checks, capabilities, configuration and its lifetime under Root.
#include "NullRenderSystemFixture.h"
#include "ZorvException.h"
#include "ZorvRenderOperation.h"
#include "ZorvRenderSystemCapabilities.h"
#include "ZorvVertexIndexData.h"

using namespace Zorv;
using ZorvTest::NullRenderSystemTest;

namespace {

// One row of the draw table: the draw to submit and the totals the statistics must show after it.
// The rows in kDrawCases fill the fields by position, so reordering the fields means reordering
// the rows.
struct DrawCase {
    const char* name;
    RenderOperation::OperationType type;
    bool useIndexes;
    size_t count;       // indices when indexed, else vertices
    size_t iterations;  // pass iteration count
    // Expected after a single _render; the test expects twice this after a second one.
    unsigned int faces;
    // Equals the pass iteration count in each row, even where no face is drawn: EmptyFan still
    // costs one batch.
    unsigned int batches;
};
// Test names and failure messages show the case, not its bytes.
void PrintTo(const DrawCase& c, std::ostream* os) { *os << c.name; }

// The iterations multiply the count before faces are worked out: StripOfFiveThreeTimes gives 5 * 3
// - 2 = 13 faces, not three times the 3 faces of one strip. A fan of four gives 4 - 2 = 2 and a
// list of twelve gives 12 / 3 = 4. With one index or none, taking 2 away would go below zero, so
// those rows pin the face count at 0. Points and lines have no faces but still count batches.
const DrawCase kDrawCases[] = {
    {"TriangleList", RenderOperation::OP_TRIANGLE_LIST, true, 12, 1, 4, 1},
    {"StripOfFiveThreeTimes", RenderOperation::OP_TRIANGLE_STRIP, true, 5, 3, 13, 3},
    {"FanOfFour", RenderOperation::OP_TRIANGLE_FAN, true, 4, 1, 2, 1},
    {"StripOfOneIndex", RenderOperation::OP_TRIANGLE_STRIP, true, 1, 1, 0, 1},
    {"EmptyFan", RenderOperation::OP_TRIANGLE_FAN, true, 0, 1, 0, 1},
    {"UnindexedList", RenderOperation::OP_TRIANGLE_LIST, false, 9, 1, 3, 1},
    {"Points", RenderOperation::OP_POINT_LIST, false, 9, 2, 0, 2},
    {"LineStrip", RenderOperation::OP_LINE_STRIP, true, 9, 1, 0, 1},
};

// Joins the null render system fixture to the table. googletest makes a new fixture object and
// runs SetUp again for each row.
class DrawCountTest : public NullRenderSystemTest, public ::testing::WithParamInterface<DrawCase> {};

} // namespace

TEST_P(DrawCountTest, CountsFacesVerticesAndBatches) {
    const DrawCase& c = GetParam();
    VertexData vertices(nullptr, nullptr);
    // Seven matches no count in the table, so an index count reported as the vertex count would
    // show up.
    vertices.vertexCount = 7;
    IndexData indices;
    indices.indexCount = c.useIndexes ? c.count : 0;
    if (!c.useIndexes) vertices.vertexCount = c.count;
    RenderOperation op;
    op.operationType = c.type;
    op.useIndexes = c.useIndexes;
    op.vertexData = &vertices;
    op.indexData = &indices;

    rs->_beginGeometryCount();
    // Has to come before _render, because both the face and the batch totals depend on it.
    rs->setCurrentPassIterationCount(c.iterations);
    rs->_render(op);
    EXPECT_EQ(rs->_getFaceCount(), c.faces);
    EXPECT_EQ(rs->_getBatchCount(), c.batches);
    // Vertices are not multiplied by the iterations: the Points row draws 9 vertices with two
    // iterations and still counts 9.
    EXPECT_EQ(rs->_getVertexCount(), vertices.vertexCount);
    EXPECT_EQ(rs->getCurrentPassIterationNumber(), 0u);

    rs->_render(op); // counters add up until the next _beginGeometryCount
    // Doubling also relies on the iteration count staying set after the first draw: the strip row
    // goes from 13 to 26 faces.
    EXPECT_EQ(rs->_getFaceCount(), 2 * c.faces);
    rs->_beginGeometryCount();
    EXPECT_EQ(rs->_getFaceCount() + rs->_getBatchCount() + rs->_getVertexCount(), 0u);
}

// googletest needs these names to be unique and made of letters and digits, which limits what a
// new row may be called.
INSTANTIATE_TEST_SUITE_P(RenderSystem, DrawCountTest, ::testing::ValuesIn(kDrawCases),
                         [](const ::testing::TestParamInfo<DrawCase>& info) { return std::string(info.param.name); });

// The argument is the number of units the pass uses. The render system keeps that number from the
// last call and disables the units from the new number up to the old one, so the result of each
// call here depends on the calls before it.
TEST_F(NullRenderSystemTest, DisablingTextureUnitsTouchesOnlyTheUnitsEnabledSince) {
    control->setRecording(true);
    rs->_disableTextureUnitsFrom(5); // a pass used units 0 to 4: nothing was enabled past them before
    EXPECT_TRUE(calls("_setTexture").empty());
    rs->_disableTextureUnitsFrom(2); // the next pass uses two units
    EXPECT_EQ(calls("_setTexture"), (std::vector<std::string>{"_setTexture 2 false none", "_setTexture 3 false none",
                                                              "_setTexture 4 false none"}));
    control->clearJournal();
    rs->_disableTextureUnitsFrom(4); // units 2 and 3 were never enabled again
    EXPECT_TRUE(calls("_setTexture").empty());
    // Disables nothing itself but raises the remembered number, which is held at 16. The next call
    // therefore yields units 14 and 15, not 14 to 39.
    rs->_disableTextureUnitsFrom(40);
    rs->_disableTextureUnitsFrom(14); // never past 16 units
    EXPECT_EQ(calls("_setTexture"), (std::vector<std::string>{"_setTexture 14 false none", "_setTexture 15 false none"}));
}

// Planes are handed over lazily: setting, adding or resetting them only marks a change, and the
// next _render passes the whole list to the device. The number in the journal entry is the length
// of that list.
TEST_F(NullRenderSystemTest, ClipPlanesReachTheDeviceOnlyWhenTheyChanged) {
    VertexData vertices(nullptr, nullptr);
    RenderOperation op;
    op.vertexData = &vertices;
    // The operation is given no index data, so it has to be drawn unindexed.
    op.useIndexes = false;
    auto drawAndCollect = [&] {
        // Cleared before each draw, so the result holds only what this draw sent.
        control->clearJournal();
        rs->_render(op);
        return calls("setClipPlanesImpl");
    };
    using V = std::vector<std::string>;
    control->setRecording(true);

    EXPECT_EQ(drawAndCollect(), V{"setClipPlanesImpl 0"}); // dirty at start
    EXPECT_EQ(drawAndCollect(), V{});
    PlaneList planes{Plane(Vector3::UNIT_X, 1), Plane(Vector3::UNIT_Y, 2)};
    rs->setClipPlanes(planes);
    EXPECT_EQ(drawAndCollect(), V{"setClipPlanesImpl 2"});
    rs->setClipPlanes(planes); // the same list
    EXPECT_EQ(drawAndCollect(), V{});
    // Changes only the local list. The render system compares it with its own copy on the next
    // setClipPlanes and finds the difference, although the length is still 2.
    planes[1].d = 3;
    rs->setClipPlanes(planes);
    EXPECT_EQ(drawAndCollect(), V{"setClipPlanesImpl 2"});
    // Appends to the planes already set, hence 3 and not 1.
    rs->addClipPlane(0, 0, 1, 4);
    EXPECT_EQ(drawAndCollect(), V{"setClipPlanesImpl 3"});
    rs->unbindGpuProgram(GPT_VERTEX_PROGRAM); // none was bound: the planes stay valid
    EXPECT_EQ(drawAndCollect(), V{});
    rs->resetClipPlanes();
    EXPECT_EQ(drawAndCollect(), V{"setClipPlanesImpl 0"});
    // The list is already empty, so a second reset marks no change.
    rs->resetClipPlanes();
    EXPECT_EQ(drawAndCollect(), V{});
}

// Each call moves on to the next iteration and says whether there is one. A count of 3 gives true
// twice, with iteration numbers 1 and 2, then false on the third call, which leaves the count at
// 1.
TEST_F(NullRenderSystemTest, PassIterationsCountDown) {
    rs->setCurrentPassIterationCount(3);
    EXPECT_TRUE(rs->updatePassIterationRenderState());
    EXPECT_EQ(rs->getCurrentPassIterationNumber(), 1u);
    EXPECT_TRUE(rs->updatePassIterationRenderState());
    EXPECT_EQ(rs->getCurrentPassIterationNumber(), 2u);
    EXPECT_FALSE(rs->updatePassIterationRenderState());
    EXPECT_EQ(rs->getCurrentPassIterationCount(), 1u);
    // Setting a count also restarts the iteration number, so a new pass does not carry on from the
    // last one.
    rs->setCurrentPassIterationCount(2);
    EXPECT_EQ(rs->getCurrentPassIterationNumber(), 0u);
}

TEST_F(NullRenderSystemTest, WindowDescriptionsAreCheckedBeforeAnyWindowIsMade) {
    root->initialise(false);
    // Exists before the batch calls, so that a clash with a live window can be told from a clash
    // inside one list.
    root->createRenderWindow("taken", 8, 8, false);
    auto desc = [](const char* name, bool full) {
        RenderWindowDescription d;
        d.name = name;
        d.width = 8;
        d.height = 8;
        d.useFullScreen = full;
        return d;
    };
    // Shared by the refused calls, so one check after them covers them all.
    RenderWindowList created;
    try {
        // The repeated name comes last on purpose: if windows were made one by one, "a" and "b"
        // would already exist when the clash is found.
        root->createRenderWindows({desc("a", false), desc("b", false), desc("a", false)}, created);
        FAIL() << "a repeated name was accepted";
    } catch (const InternalErrorException& e) {
        EXPECT_EQ(e.getDescription(),
                  "A render target of the same name 'a' already exists.  You cannot create a new window with this name.");
        EXPECT_EQ(e.getSource(), "RenderSystem::createRenderWindow");
    }
    EXPECT_THROW(root->createRenderWindows({desc("taken", false)}, created), InternalErrorException);
    try {
        root->createRenderWindows({desc("c", true), desc("d", false)}, created);
        FAIL() << "a mix of full screen and windowed was accepted";
    } catch (const InvalidParametersException& e) {
        EXPECT_EQ(e.getDescription(), "Can not create mix of full screen and windowed rendering windows");
    }
    EXPECT_TRUE(created.empty());
    EXPECT_EQ(rs->getRenderTarget("a"), nullptr);

    // "c" and "d" were in the refused mix. Their names must still be free, and full screen is fine
    // when every window in the list asks for it.
    ASSERT_TRUE(root->createRenderWindows({desc("c", true), desc("d", true)}, created));
    ASSERT_EQ(created.size(), 2u);
    EXPECT_TRUE(static_cast<RenderWindow*>(rs->getRenderTarget("d"))->isFullScreen());
}

TEST_F(NullRenderSystemTest, CustomCapabilitiesMustComeBeforeInitialisation) {
    RenderSystemCapabilities custom;
    custom.setDeviceName("Custom");
    root->useCustomRenderSystemCapabilities(&custom);
    root->initialise(false);
    // Compares addresses: the render system uses the caller's object itself, not a copy of it.
    EXPECT_EQ(rs->getCapabilities(), &custom);

    try {
        // Goes straight to the render system, which itself refuses the change once initialised.
        rs->useCustomRenderSystemCapabilities(&custom);
        FAIL();
    } catch (const InternalErrorException& e) {
        EXPECT_EQ(e.getDescription(), "Custom render capabilities must be set before the RenderSystem is initialised.");
    }
}

TEST_F(NullRenderSystemTest, DeviceCapabilitiesExistOnlyWhileInitialised) {
    EXPECT_EQ(rs->getCapabilities(), nullptr);
    // Has to answer false while there are no capabilities to look at, rather than read through the
    // null pointer.
    EXPECT_FALSE(rs->_supportsVertexPrograms());
    root->initialise(false);
    ASSERT_NE(rs->getCapabilities(), nullptr);
    EXPECT_EQ(rs->getCapabilities()->getRenderSystemName(), "Null Render System");
    EXPECT_TRUE(log.contains("RenderSystem capabilities"));
    root->shutdown();
    EXPECT_EQ(rs->getCapabilities(), nullptr);
}

TEST_F(NullRenderSystemTest, RootShutsTheRenderSystemDownOnceAndForgetsItsWindow) {
    RenderWindow* win = root->initialise(true, "main window");
    ASSERT_NE(win, nullptr);
    EXPECT_EQ(win->getName(), "main window");
    EXPECT_TRUE(win->isPrimary());
    EXPECT_EQ(win->getWidth(), 800u);
    control->setRecording(true);
    root->shutdown();
    // The second call must not reach the render system again, so the journal holds a single
    // shutdown.
    root->shutdown();
    EXPECT_EQ(calls("shutdown"), std::vector<std::string>{"shutdown"});
    EXPECT_EQ(root->getAutoCreatedWindow(), nullptr);
    EXPECT_EQ(rs->getRenderTarget("main window"), nullptr);
}

TEST_F(NullRenderSystemTest, ColoursArePackedInTheDeviceOrder) {
    EXPECT_EQ(rs->getColourVertexElementType(), VET_COLOUR_ABGR);
    uint32 packed = 0;
    root->convertColourValue(ColourValue(1.0f, 0.0f, 0.0f, 1.0f), &packed);
    // Red sits in the lowest byte and alpha in the highest: opaque red is FF 00 00 FF from the
    // top. In ARGB order it would be 0xFFFF0000.
    EXPECT_EQ(packed, 0xFF0000FFu);
}

// Enum arguments are journalled as numbers. The three-filter call is split into one entry per
// filter type, 0 to 2, each followed by its filter option. The scissor entry also shows the
// arguments the caller left to their defaults.
TEST_F(NullRenderSystemTest, RecordingAppendsEachCallWithItsArguments) {
    rs->_setCullingMode(CULL_ANTICLOCKWISE); // not recorded yet, but stored
    EXPECT_EQ(rs->_getCullingMode(), CULL_ANTICLOCKWISE);
    control->setRecording(true);
    rs->_setCullingMode(CULL_NONE);
    rs->_setDepthBufferParams(true, false, CMPF_GREATER);
    rs->_setTextureUnitFiltering(1, FO_LINEAR, FO_POINT, FO_NONE);
    rs->setScissorTest(false);
    control->setRecording(false);
    // Comes after recording stops, so it must be absent, while the entries already in the journal
    // stay readable.
    rs->_setFog(FOG_LINEAR);
    EXPECT_EQ(control->getJournal(),
              (std::vector<std::string>{"_setCullingMode 1", "_setDepthBufferParams true false 7",
                                        "_setTextureUnitFiltering 1 0 2", "_setTextureUnitFiltering 1 1 1",
                                        "_setTextureUnitFiltering 1 2 0", "setScissorTest false 0 0 800 600"}));
}

namespace {

struct VideoModeCase {
    const char* name;
    const char* mode;
    // Serves both as the validity flag and as the expected size, written the way the test formats
    // the window's width and height.
    const char* windowSize; // null when the mode is invalid
};
// Test names and failure messages show the case, not its bytes.
void PrintTo(const VideoModeCase& c, std::ostream* os) { *os << c.name; }

// A mode is two plain positive numbers with an x between them. Blanks are optional and may repeat,
// but a sign is refused even when it is a plus, and so is a third part. A size need not be a
// common one: 333 x 222 passes, while 99999 is too large.
const VideoModeCase kVideoModes[] = {
    {"Listed", "1024 x 768", "1024 x 768"}, {"Unlisted", "333 x 222", "333 x 222"},
    {"NoBlanks", "640x480", "640 x 480"},   {"ZeroWidth", "0 x 480", nullptr},
    {"NoHeight", "640 x", nullptr},         {"Words", "big", nullptr},
    {"Negative", "-640 x 480", nullptr},    {"Huge", "99999 x 480", nullptr},
    {"ThreeParts", "1 x 2 x 3", nullptr},     {"Signed", "+640 x 480", nullptr},
    {"Blanks", "  640   x   480 ", "640 x 480"},
};

class VideoModeTest : public NullRenderSystemTest, public ::testing::WithParamInterface<VideoModeCase> {};

} // namespace

TEST_P(VideoModeTest, IsValidatedBeforeAWindowIsMade) {
    const VideoModeCase& c = GetParam();
    // Even a malformed mode is stored without an exception. It is reported later, as a message
    // from validateConfigOptions and as an exception from initialise.
    rs->setConfigOption("Video Mode", c.mode);
    // An empty string means the options are valid; otherwise the text explains the problem and is
    // printed if the check fails.
    EXPECT_EQ(rs->validateConfigOptions().empty(), c.windowSize != nullptr) << rs->validateConfigOptions();
    if (c.windowSize) {
        RenderWindow* win = root->initialise(true);
        ASSERT_NE(win, nullptr);
        EXPECT_EQ(std::to_string(win->getWidth()) + " x " + std::to_string(win->getHeight()), c.windowSize);
    } else {
        EXPECT_THROW(root->initialise(true), InvalidParametersException);
    }
}

INSTANTIATE_TEST_SUITE_P(NullRenderSystem, VideoModeTest, ::testing::ValuesIn(kVideoModes),
                         [](const ::testing::TestParamInfo<VideoModeCase>& info) {
                             return std::string(info.param.name);
                         });

TEST_F(NullRenderSystemTest, SwitchesAcceptOnlyTheirValuesAndUnknownOptionsAreRefused) {
    EXPECT_THROW(rs->setConfigOption("VSync", "Maybe"), InvalidParametersException);
    EXPECT_THROW(rs->setConfigOption("Colour Depth", "32"), InvalidParametersException);
    // The refused value must leave the old one in place.
    EXPECT_EQ(rs->getConfigOptions().at("VSync").currentValue, "Yes");
    rs->setConfigOption("VSync", "No");
    // Takes effect as soon as the option is set, with no initialise in between.
    EXPECT_FALSE(rs->getWaitForVerticalBlank());
}

TEST_F(NullRenderSystemTest, SavedConfigurationIsRestoredByTheNextRoot) {
    rs->setConfigOption("Video Mode", "320 x 200");
    rs->setConfigOption("VSync", "No");
    root->saveConfig();
    // The old Root has to go before the next one is made, so that the settings can only come from
    // the file.
    root.reset();

    root = std::make_unique<Root>(pluginList(), dir.file("zorv.cfg"), "");
    ASSERT_TRUE(root->restoreConfig());
    // Fetched again, because the pointer held so far came from the Root just destroyed.
    rs = root->getRenderSystem();
    ASSERT_NE(rs, nullptr);
    EXPECT_EQ(rs->getName(), "Null Render System");
    EXPECT_EQ(rs->getConfigOptions().at("Video Mode").currentValue, "320 x 200");
    RenderWindow* win = root->initialise(true);
    EXPECT_EQ(win->getWidth(), 320u);
    EXPECT_EQ(win->getHeight(), 200u);
    EXPECT_FALSE(rs->getWaitForVerticalBlank());

    // A saved mode that no longer makes sense leaves the choice to the application.
    root.reset();
    dir.write("zorv.cfg", "Render System=Null Render System\n\n[Null Render System]\nVideo Mode=wide\n");
    root = std::make_unique<Root>(pluginList(), dir.file("zorv.cfg"), "");
    // The file names a render system that does exist, so it is the option value alone that makes
    // the restore fail and leaves none selected.
    EXPECT_FALSE(root->restoreConfig());
    EXPECT_EQ(root->getRenderSystem(), nullptr);
}
