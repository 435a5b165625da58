// zorv-view on the project's media: what the frames show, turntables, missing materials and
// textures, failures, and the window under a virtual X server.
#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <filesystem>

#include "ToolTestSupport.h"
#include "ZorvDataStream.h"
#include "ZorvFreeImageCodec.h"
#include "ZorvImage.h"

using namespace Zorv;
using namespace ZorvTest;
namespace fs = std::filesystem;

namespace {

const std::string kMedia = (fs::path(ZORV_TEST_DATA_DIR).parent_path().parent_path() / "media").string();
const ColourValue kBackground(0.18f, 0.2f, 0.24f);

class ViewTest : public ::testing::Test {
protected:
    static void SetUpTestSuite() { setenv("LSAN_OPTIONS", ZORV_GL_LSAN_OPTIONS, 1); }
    void SetUp() override { FreeImageCodec::startup(); }
    void TearDown() override { FreeImageCodec::shutdown(); }

    Image load(const std::string& path) {
        const std::string bytes = readFile(path);
        EXPECT_FALSE(bytes.empty()) << path;
        MemoryDataStream* s = new MemoryDataStream(bytes.size(), true, false);
        std::memcpy(s->getPtr(), bytes.data(), bytes.size());
        DataStreamPtr stream(s);
        Image img;
        img.load(stream, "png");
        return img;
    }
    static bool near(const ColourValue& a, const ColourValue& b, float tol = 0.02f) {
        return std::fabs(a.r - b.r) <= tol && std::fabs(a.g - b.g) <= tol && std::fabs(a.b - b.b) <= tol;
    }

    TempDir dir{"view"};
    Tools::ToolEnvironment env; // the log the codecs write to
};

TEST_F(ViewTest, ThumbnailShowsTheLitMeshInItsMaterialFramedOnTheBackground) {
    const ToolRun run = runTool(ZORV_TOOL_VIEW,
                                {kMedia + "/sphere.mesh", "--material-file", kMedia + "/media.material", "--output",
                                 dir.file("sphere.png"), "--size", "96x64"},
                                dir);
    ASSERT_EQ(run.status, 0) << run.err;
    Image img = load(dir.file("sphere.png"));
    ASSERT_EQ(img.getWidth(), 96u);
    ASSERT_EQ(img.getHeight(), 64u);
    // The material is blue (0.2, 0.4, 0.8); the centre of the sphere faces the camera and the light.
    const ColourValue centre = img.getColourAt(48, 32, 0);
    EXPECT_GT(centre.b, 0.45f);
    EXPECT_GT(centre.b, centre.r + 0.2f);
    EXPECT_GT(centre.g, centre.r);
    EXPECT_TRUE(near(img.getColourAt(1, 1, 0), kBackground));
    EXPECT_TRUE(near(img.getColourAt(94, 62, 0), kBackground));
    EXPECT_EQ(listFolder(dir.path()), std::vector<std::string>{"sphere.png"});
}

TEST_F(ViewTest, TurntableWritesOneFrameEachAroundTheMesh) {
    const ToolRun run = runTool(ZORV_TOOL_VIEW,
                                {kMedia + "/figure.mesh", "--material-file", kMedia + "/figure.material", "--output",
                                 dir.file("fig.png"), "--size", "48x64", "--turntable", "3"},
                                dir);
    ASSERT_EQ(run.status, 0) << run.err;
    ASSERT_EQ(listFolder(dir.path()), (std::vector<std::string>{"fig_000.png", "fig_001.png", "fig_002.png"}));
    Image a = load(dir.file("fig_000.png"));
    Image b = load(dir.file("fig_001.png"));
    ASSERT_EQ(a.getSize(), b.getSize());
    EXPECT_NE(std::memcmp(a.getData(), b.getData(), a.getSize()), 0); // the view turned
}

TEST_F(ViewTest, TexturesAreDrawnAndMissingOnesAndMissingMaterialsAreLoggedAndStoodInFor) {
    // The crate's planks texture, found beside the material file: brown, not the grey of no material.
    const ToolRun crate = runTool(ZORV_TOOL_VIEW,
                                  {kMedia + "/crate.mesh", "--material-file", kMedia + "/media.material", "--output",
                                   dir.file("crate.png"), "--size", "32x32"},
                                  dir);
    ASSERT_EQ(crate.status, 0) << crate.err;
    EXPECT_EQ(crate.err, "");
    const ColourValue wood = load(dir.file("crate.png")).getColourAt(16, 16, 0);
    EXPECT_GT(wood.r, wood.b + 0.1f);

    // The same material naming a texture that is not there: a log line and the magenta checker.
    const std::string script = readFile(kMedia + "/media.material");
    const size_t at = script.find("crate.tga");
    ASSERT_NE(at, std::string::npos);
    const std::string missing = dir.write("missing.material", script.substr(0, at) + "absent.tga" + script.substr(at + 9));
    const ToolRun checker = runTool(ZORV_TOOL_VIEW,
                                    {kMedia + "/crate.mesh", "--material-file", missing, "--output",
                                     dir.file("checker.png"), "--size", "32x32"},
                                    dir);
    ASSERT_EQ(checker.status, 0) << checker.err;
    EXPECT_NE(checker.err.find("texture absent.tga of material Media/Crate cannot be loaded"), std::string::npos)
        << checker.err;
    Image img = load(dir.file("checker.png"));
    int magenta = 0;
    for (size_t y = 0; y < 32; ++y) {
        for (size_t x = 0; x < 32; ++x) {
            const ColourValue c = img.getColourAt(x, y, 0);
            magenta += (c.r > 0.4f && c.b > 0.4f && c.g < 0.15f) ? 1 : 0;
        }
    }
    EXPECT_GT(magenta, 20);

    const ToolRun grey = runTool(ZORV_TOOL_VIEW, {kMedia + "/crate.mesh", "--output", dir.file("grey.png"), "--size", "32x32"}, dir);
    ASSERT_EQ(grey.status, 0) << grey.err;
    EXPECT_NE(grey.err.find("material Media/Crate not found; sub-mesh 0 is drawn grey"), std::string::npos) << grey.err;
    const ColourValue c = load(dir.file("grey.png")).getColourAt(16, 16, 0);
    EXPECT_NEAR(c.r, c.g, 0.02f);
    EXPECT_NEAR(c.g, c.b, 0.02f);
    EXPECT_GT(c.r, 0.3f);
}

TEST_F(ViewTest, UnreadableInputGivesStatusOneAndWrongArgumentsTwo) {
    const std::string broken = dir.write("broken.mesh", std::string("\x00\x10[MeshSerializer_v1.41]\n\x00\x30\x05", 28) /* M_MESH cut short */);
    for (const std::string& input : {broken, dir.file("absent.mesh")}) {
        const ToolRun run = runTool(ZORV_TOOL_VIEW, {input, "--output", dir.file("out.png")}, dir);
        EXPECT_EQ(run.status, 1) << input << ": " << run.err;
    }
    EXPECT_EQ(runTool(ZORV_TOOL_VIEW, {kMedia + "/crate.mesh", "--turntable", "3"}, dir).status, 2);
    EXPECT_EQ(runTool(ZORV_TOOL_VIEW, {kMedia + "/crate.mesh", "--output", dir.file("x.png"), "--size", "0x9"}, dir).status, 2);
    EXPECT_EQ(listFolder(dir.path()), std::vector<std::string>{"broken.mesh"});
}

// Runs under xvfb-run (the ZorvToolGLTests.X11Window test); skipped without a display.
class ViewWindowTest : public ViewTest {};

TEST_F(ViewWindowTest, WindowShowsTheMeshAndClosesAfterTheFramesAskedFor) {
    if (!std::getenv("DISPLAY")) GTEST_SKIP() << "no X display";
    const ToolRun run = runTool(ZORV_TOOL_VIEW,
                                {kMedia + "/sphere.mesh", "--material-file", kMedia + "/media.material", "--window",
                                 "--frames", "3", "--output", dir.file("window.png"), "--size", "64x48"},
                                dir);
    ASSERT_EQ(run.status, 0) << run.err;
    Image img = load(dir.file("window.png"));
    ASSERT_EQ(img.getWidth(), 64u);
    const ColourValue centre = img.getColourAt(32, 24, 0);
    EXPECT_GT(centre.b, centre.r + 0.2f);
    EXPECT_TRUE(near(img.getColourAt(1, 1, 0), kBackground));
}

} // namespace
