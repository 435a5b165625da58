// zorv-view on the project's media: what the frames show, turntables, missing materials and
// textures, failures, and the window under a virtual X server.
#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <spawn.h>
#include <sys/wait.h>
#include <thread>

#include <unistd.h>

#include <X11/Xlib.h>

#include "ToolTestSupport.h"
#include "ZorvDataStream.h"
#include "ZorvFreeImageCodec.h"
#include "ZorvImage.h"

using namespace Zorv;
using namespace ZorvTest;
namespace fs = std::filesystem;

namespace {

const std::string kMedia = (fs::path(ZORV_TEST_DATA_DIR).parent_path().parent_path() / "media").string();
// The clear colour the tests expect from the viewer; near allows for rounding to 8 bits.
const ColourValue kBackground(0.18f, 0.2f, 0.24f);

class ViewTest : public ::testing::Test {
protected:
    static void SetUpTestSuite() {
        // The viewer inherits this environment. The final 1 replaces a value that is already set,
        // while the 0 below leaves the caller's choice in place.
        setenv("LSAN_OPTIONS", ZORV_GL_LSAN_OPTIONS, 1);
        // The viewer's GL processes run without Mesa's shader cache thread (see the GL test environment).
        setenv("MESA_SHADER_CACHE_DISABLE", "true", 0);
    }
    // The PNG decoding in load needs the codec registered, so it is started and stopped around
    // each test.
    void SetUp() override { FreeImageCodec::startup(); }
    void TearDown() override { FreeImageCodec::shutdown(); }

    Image load(const std::string& path) {
        const std::string bytes = readFile(path);
        // A non-fatal check, because the ASSERT macros cannot be used in a function that returns a
        // value.
        EXPECT_FALSE(bytes.empty()) << path;
        MemoryDataStream* s = new MemoryDataStream(bytes.size(), true, false);
        std::memcpy(s->getPtr(), bytes.data(), bytes.size());
        DataStreamPtr stream(s);
        Image img;
        // The format is named explicitly, as a memory stream has no file extension to tell it.
        img.load(stream, "png");
        return img;
    }
    // Compares channel by channel and ignores alpha. The default tolerance is about 5 steps of an
    // 8-bit channel (0.02 * 255 = 5.1).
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
    // The bounds are loose on purpose: they ask for the material's order of channels, blue over
    // green over red, and not for exact shading.
    EXPECT_GT(centre.b, 0.45f);
    EXPECT_GT(centre.b, centre.r + 0.2f);
    EXPECT_GT(centre.g, centre.r);
    // One pixel in from two opposite corners. Background at both means that the mesh is framed
    // inside the picture.
    EXPECT_TRUE(near(img.getColourAt(1, 1, 0), kBackground));
    EXPECT_TRUE(near(img.getColourAt(94, 62, 0), kBackground));
    EXPECT_EQ(listFolder(dir.path()), std::vector<std::string>{"sphere.png"});

    // Without --material-file, a script named after the mesh beside it is used.
    TempDir other("view-beside");
    // The pair goes into a separate folder under a name of its own, so the script can be found
    // only through the mesh's name.
    other.write("ball.mesh", readFile(kMedia + "/sphere.mesh"));
    other.write("ball.material", readFile(kMedia + "/media.material"));
    const ToolRun beside = runTool(ZORV_TOOL_VIEW, {other.file("ball.mesh"), "--output", dir.file("ball.png"), "--size", "96x64"}, dir);
    ASSERT_EQ(beside.status, 0) << beside.err;
    // A material that was not found would be logged here, as the grey crate in a later test shows.
    EXPECT_EQ(beside.err, "");
    const ColourValue ball = load(dir.file("ball.png")).getColourAt(48, 32, 0);
    EXPECT_GT(ball.b, ball.r + 0.2f);
}

TEST_F(ViewTest, TurntableWritesOneFrameEachAroundTheMesh) {
    const ToolRun run = runTool(ZORV_TOOL_VIEW,
                                {kMedia + "/figure.mesh", "--material-file", kMedia + "/figure.material", "--output",
                                 dir.file("fig.png"), "--size", "48x64", "--turntable", "3"},
                                dir);
    ASSERT_EQ(run.status, 0) << run.err;
    // The frame number goes between the name and the extension, from 000, and no plain fig.png is
    // written.
    ASSERT_EQ(listFolder(dir.path()), (std::vector<std::string>{"fig_000.png", "fig_001.png", "fig_002.png"}));
    Image a = load(dir.file("fig_000.png"));
    Image b = load(dir.file("fig_001.png"));
    // memcmp reads a.getSize() bytes from both images, so they must be equally large.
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
    // Must stop the test: without a match, at would be npos and the substr calls below would not
    // cut out the name.
    ASSERT_NE(at, std::string::npos);
    // The 9 is the length of "crate.tga". The changed script goes into the test's folder, so the
    // media stay untouched.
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
            // Red and blue high with almost no green. The limits are well below full magenta
            // because lighting may darken the surface.
            magenta += (c.r > 0.4f && c.b > 0.4f && c.g < 0.15f) ? 1 : 0;
        }
    }
    // A small share of the 1024 pixels is enough, since the checker's other squares and the
    // background do not count.
    EXPECT_GT(magenta, 20);

    // No --material-file this time, and no script named after the mesh is expected beside it.
    const ToolRun grey = runTool(ZORV_TOOL_VIEW, {kMedia + "/crate.mesh", "--output", dir.file("grey.png"), "--size", "32x32"}, dir);
    ASSERT_EQ(grey.status, 0) << grey.err;
    EXPECT_NE(grey.err.find("material Media/Crate not found; sub-mesh 0 is drawn grey"), std::string::npos) << grey.err;
    const ColourValue c = load(dir.file("grey.png")).getColourAt(16, 16, 0);
    // Equal channels mean grey. The background would not pass for it: its green and blue differ by
    // 0.04, and its red is only 0.18.
    EXPECT_NEAR(c.r, c.g, 0.02f);
    EXPECT_NEAR(c.g, c.b, 0.02f);
    EXPECT_GT(c.r, 0.3f);
}

TEST_F(ViewTest, UnreadableInputGivesStatusOneAndWrongArgumentsTwo) {
    // The length is given because the data starts with a zero byte. The 28 bytes are 2 of id, 23
    // of version line and 3 of the next chunk: its id 0x3000 and one of the four length bytes.
    const std::string broken = dir.write("broken.mesh", std::string("\x00\x10[MeshSerializer_v1.41]\n\x00\x30\x05", 28) /* M_MESH cut short */);
    for (const std::string& input : {broken, dir.file("absent.mesh")}) {
        const ToolRun run = runTool(ZORV_TOOL_VIEW, {input, "--output", dir.file("out.png")}, dir);
        EXPECT_EQ(run.status, 1) << input << ": " << run.err;
    }
    // A turntable without --output has nowhere to write its frames.
    EXPECT_EQ(runTool(ZORV_TOOL_VIEW, {kMedia + "/crate.mesh", "--turntable", "3"}, dir).status, 2);
    // A width of 0 is rejected as an argument, before any picture is made.
    EXPECT_EQ(runTool(ZORV_TOOL_VIEW, {kMedia + "/crate.mesh", "--output", dir.file("x.png"), "--size", "0x9"}, dir).status, 2);
    // None of the four runs may leave an image, not even an empty one.
    EXPECT_EQ(listFolder(dir.path()), std::vector<std::string>{"broken.mesh"});
}

// Runs under xvfb-run (the ZorvToolGLTests.X11Window test); skipped without a display.
class ViewWindowTest : public ViewTest {};

TEST_F(ViewWindowTest, WindowShowsTheMeshAndClosesAfterTheFramesAskedFor) {
    if (!std::getenv("DISPLAY")) GTEST_SKIP() << "no X display";
    // With --frames the window closes by itself, so runTool returns without any input.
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

/// Runs the viewer in a window and, once its window shows, sends it the events `send` makes.
template <typename Send> int runWindowWithInput(const std::vector<std::string>& args, Send send) {
    // The pointers refer to tool and args, which outlive the spawn call, and the list has to end
    // with a null pointer.
    std::vector<char*> argv;
    const std::string tool = ZORV_TOOL_VIEW;
    argv.push_back(const_cast<char*>(tool.c_str()));
    for (const std::string& a : args) argv.push_back(const_cast<char*>(a.c_str()));
    argv.push_back(nullptr);
    pid_t pid = 0;
    // Returns an error number instead of setting errno; no child exists then, so there is nothing
    // to wait for.
    if (posix_spawn(&pid, tool.c_str(), nullptr, nullptr, argv.data(), environ) != 0) return -1;
    Display* dpy = XOpenDisplay(nullptr);
    ::Window found = 0;
    // Polls for up to 400 * 25 ms, about 10 seconds, as the viewer needs time to open its window.
    // Without a display connection the loop is skipped.
    for (int tries = 0; dpy && !found && tries < 400; ++tries) {
        ::Window root = 0, parent = 0, *children = nullptr;
        unsigned count = 0;
        // Only direct children of the root are searched, so the window must not have been moved
        // into a window manager's frame.
        XQueryTree(dpy, DefaultRootWindow(dpy), &root, &parent, &children, &count);
        for (unsigned i = 0; i < count && !found; ++i) {
            char* name = nullptr;
            if (XFetchName(dpy, children[i], &name) && name) {
                // Finding the prefix at position 0 is a starts-with test; the rest of the title is
                // free.
                if (std::string(name).rfind("zorv-view: ", 0) == 0) found = children[i];
                XFree(name);
            }
        }
        // Xlib allocates a new list on each query, so it is freed on every round, as each name is
        // above.
        if (children) XFree(children);
        if (!found) std::this_thread::sleep_for(std::chrono::milliseconds(25));
    }
    // Events sent before the viewer selects them would be dropped by the server: wait for that.
    bool listening = false;
    for (int tries = 0; found && !listening && tries < 400; ++tries) {
        XWindowAttributes attrs{};
        // all_event_masks joins what all clients have selected on the window. This program selects
        // nothing there, so the bit comes from the viewer.
        listening = XGetWindowAttributes(dpy, found, &attrs) && (attrs.all_event_masks & ButtonPressMask);
        if (!listening) std::this_thread::sleep_for(std::chrono::milliseconds(25));
    }
    if (listening) send(dpy, found);
    if (dpy) XCloseDisplay(dpy);
    int status = 0;
    // Waits even when no window was found, so no child is left behind. Nothing here ends the
    // viewer, so args must contain --frames.
    waitpid(pid, &status, 0);
    // A clean exit still gives -1 if the input could not be sent; a test cannot pass without its
    // events.
    return listening && WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

void sendButton(Display* dpy, ::Window w, int type, unsigned button, int x, int y) {
    XEvent ev{};
    ev.xbutton.type = type;
    ev.xbutton.display = dpy;
    ev.xbutton.window = w;
    ev.xbutton.button = button;
    ev.xbutton.x = x;
    ev.xbutton.y = y;
    ev.xbutton.same_screen = True;
    // The server hands the event to clients that selected the given mask, so press and release
    // each need their own. The remaining fields, such as time and state, stay zero.
    XSendEvent(dpy, w, False, type == ButtonPress ? ButtonPressMask : ButtonReleaseMask, &ev);
}

void sendMotion(Display* dpy, ::Window w, int x, int y) {
    XEvent ev{};
    ev.xmotion.type = MotionNotify;
    ev.xmotion.display = dpy;
    ev.xmotion.window = w;
    ev.xmotion.x = x;
    ev.xmotion.y = y;
    ev.xmotion.same_screen = True;
    // The state field is zero, so the event does not say that a button is held; a viewer has to
    // remember the press before it.
    XSendEvent(dpy, w, False, PointerMotionMask, &ev);
}

TEST_F(ViewWindowTest, DraggingOrbitsAndTheWheelZooms) {
    if (!std::getenv("DISPLAY")) GTEST_SKIP() << "no X display";
    // The three runs differ only in the output name and the input sent, so a difference between
    // the pictures comes from the input. 120 frames leave time for the events to arrive and be
    // drawn.
    auto args = [&](const std::string& out) {
        return std::vector<std::string>{kMedia + "/figure.mesh", "--material-file", kMedia + "/figure.material",
                                        "--window", "--frames", "120", "--output", dir.file(out), "--size", "48x64"};
    };
    ASSERT_EQ(runWindowWithInput(args("still.png"), [](Display*, ::Window) {}), 0); // same run, no input
    ASSERT_EQ(runWindowWithInput(args("dragged.png"),
                                 [](Display* d, ::Window w) {
                                     // Press, move, release, in this order, make the drag. The end
                                     // at x = 90 is outside the 48-pixel window, which a sent
                                     // event may be.
                                     sendButton(d, w, ButtonPress, Button1, 10, 30);
                                     sendMotion(d, w, 90, 30); // 80 pixels: a quarter turn and a bit
                                     sendButton(d, w, ButtonRelease, Button1, 90, 30);
                                     // Xlib buffers requests; flushing sends them while the viewer
                                     // is still drawing.
                                     XFlush(d);
                                 }),
              0);
    ASSERT_EQ(runWindowWithInput(args("zoomed.png"),
                                 [](Display* d, ::Window w) {
                                     // X reports a wheel step up as a press of button 4, so no
                                     // motion or held button is involved.
                                     for (int i = 0; i < 4; ++i) sendButton(d, w, ButtonPress, Button4, 24, 32);
                                     XFlush(d);
                                 }),
              0);
    Image still = load(dir.file("still.png"));
    Image dragged = load(dir.file("dragged.png"));
    Image zoomed = load(dir.file("zoomed.png"));
    // Counts the pixels that differ from the background, a measure of how large the figure
    // appears.
    auto covered = [&](const Image& img) {
        int n = 0;
        for (size_t y = 0; y < img.getHeight(); ++y) {
            for (size_t x = 0; x < img.getWidth(); ++x) n += near(img.getColourAt(x, y, 0), kBackground) ? 0 : 1;
        }
        return n;
    };
    ASSERT_EQ(still.getSize(), dragged.getSize());
    EXPECT_NE(std::memcmp(still.getData(), dragged.getData(), still.getSize()), 0);
    // Four steps of the wheel bring the camera to 0.9^4 of its distance: the figure covers more.
    EXPECT_GT(covered(zoomed), covered(still) * 1.3);
}

} // namespace
