// The render system as the library sees it: name, options and their validation, the saved
// configuration, capabilities from the driver, read-back of windows, resizing, more windows.
#include "GLTestEnvironment.h"

#include <fstream>

#include "ZorvException.h"

using namespace Zorv;
using namespace ZorvGLTest;

namespace {

// Drives the GL render system through the interface the library uses and compares the results with
// known values. Some tests look at plain data, such as option strings, capabilities, log lines and
// matrices; others clear or draw flat colours and copy the pixels back from a window. They work on
// the render system, root, log and window that gl() provides, so the tests that change options or
// the current viewport set them again before they end.
class GLRenderSystemTest : public GLTest {};

TEST_F(GLRenderSystemTest, RegistersUnderItsNameWithValidatedOptions) {
    RenderSystem* rs = gl().rs;
    EXPECT_EQ(rs->getName(), "GL Render System");
    // Held by reference, so a value stored later through setConfigOption can be read here without
    // fetching the map again.
    ConfigOptionMap& opts = rs->getConfigOptions();
    for (const char* name : {"Video Mode", "Full Screen", "VSync", "FSAA", "Headless"})
        EXPECT_EQ(opts.count(name), 1u) << name;
    EXPECT_EQ(rs->validateConfigOptions(), "");

    struct Bad {
        const char* name;
        const char* value;
    };
    // Covers separate grounds for refusal: a size with a missing height, a zero width, a third
    // dimension, a value outside an option's choices, and an unknown option name.
    for (const Bad& b : {Bad{"Video Mode", "64x"}, Bad{"Video Mode", "0 x 480"}, Bad{"Video Mode", "640 x 480 x 2"},
                         Bad{"Full Screen", "maybe"}, Bad{"FSAA", "3"}, Bad{"No Such Option", "Yes"}})
        EXPECT_THROW(rs->setConfigOption(b.name, b.value), InvalidParametersException) << b.name << " = " << b.value;
    // Any size, spaces or not, is stored in its canonical form.
    rs->setConfigOption("Video Mode", "1000x500");
    EXPECT_EQ(opts["Video Mode"].currentValue, "1000 x 500");
    // Leaves the size at 64 x 64, the same value the save and restore test ends with.
    rs->setConfigOption("Video Mode", "64 x 64");
}

TEST_F(GLRenderSystemTest, OptionsAreSavedAndRestoredThroughTheConfigurationFile) {
    RenderSystem* rs = gl().rs;
    rs->setConfigOption("FSAA", "4");
    rs->setConfigOption("Video Mode", "320 x 200");
    gl().root->saveConfig();
    std::ifstream in(gl().configFile);
    // The extra parentheses around the first iterator keep this from being parsed as a function
    // declaration.
    const std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    EXPECT_NE(text.find("Render System=GL Render System"), std::string::npos) << text;
    EXPECT_NE(text.find("[GL Render System]"), std::string::npos) << text;
    EXPECT_NE(text.find("FSAA=4"), std::string::npos) << text;

    // Both options move away from the saved values first, so finding 4 and 320 x 200 afterwards
    // shows that they came from the file.
    rs->setConfigOption("FSAA", "0");
    rs->setConfigOption("Video Mode", "64 x 64");
    ASSERT_TRUE(gl().root->restoreConfig());
    EXPECT_EQ(rs->getConfigOptions()["FSAA"].currentValue, "4");
    EXPECT_EQ(rs->getConfigOptions()["Video Mode"].currentValue, "320 x 200");
    rs->setConfigOption("FSAA", "0");
    rs->setConfigOption("Video Mode", "64 x 64");
}

TEST_F(GLRenderSystemTest, CapabilitiesComeFromTheDriverAndAreLogged) {
    const RenderSystemCapabilities* caps = gl().rs->getCapabilities();
    ASSERT_NE(caps, nullptr);
    EXPECT_EQ(caps->getRenderSystemName(), "GL Render System");
    EXPECT_FALSE(caps->getDeviceName().empty());
    // Ties the reported device name to the renderer string written to the log, so the test needs
    // no particular hardware.
    EXPECT_TRUE(gl().log.contains("GL_RENDERER = " + caps->getDeviceName()));
    for (Capabilities c : {RSC_FIXED_FUNCTION, RSC_VBO, RSC_SCISSOR_TEST, RSC_HWSTENCIL, RSC_USER_CLIP_PLANES,
                           RSC_HWOCCLUSION, RSC_BLENDING})
        EXPECT_TRUE(caps->hasCapability(c)) << std::hex << c;
    EXPECT_GE(caps->getNumTextureUnits(), 1);
    EXPECT_EQ(caps->getStencilBufferBitDepth(), 8);
    EXPECT_GT(caps->getMaxPointSize(), 0.0f);
    EXPECT_TRUE(caps->isCategoryRelevant(CAPS_CATEGORY_GL));
    EXPECT_TRUE(gl().log.contains("RenderSystem capabilities"));
    EXPECT_TRUE(gl().log.contains("Device Name: " + caps->getDeviceName()));
    EXPECT_TRUE(gl().log.contains("GL_VERSION = "));
}

TEST_F(GLRenderSystemTest, DeviceFormsAndOffsetsAreGLs) {
    RenderSystem* rs = gl().rs;
    // Sixteen different values make any change visible. Remapping depth from -1..1 to 0..1, for
    // example, would average the last two rows and turn 9 into (9 + 13) / 2 = 11.
    Matrix4 proj(1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16), out;
    rs->_convertProjectionMatrix(proj, out, false);
    EXPECT_EQ(out, proj);
    rs->_convertProjectionMatrix(proj, out, true);
    EXPECT_EQ(out, proj);
    EXPECT_EQ(rs->getHorizontalTexelOffset(), 0.0f);
    EXPECT_EQ(rs->getVerticalTexelOffset(), 0.0f);
    EXPECT_EQ(rs->getMaximumDepthInputValue(), 1.0f);
    EXPECT_EQ(rs->getMinimumDepthInputValue(), -1.0f);
    EXPECT_TRUE(rs->areFixedFunctionLightsInViewSpace());
    EXPECT_EQ(rs->getErrorDescription(0x0500), "invalid enumerant"); // GL_INVALID_ENUM
    EXPECT_EQ(rs->getErrorDescription(0x0505), "out of memory");     // GL_OUT_OF_MEMORY
}

TEST_F(GLRenderSystemTest, CopyContentsReadsTopDownIntoAnyFormatAndSubBox) {
    clear(ColourValue::Black);
    // The top half red, the bottom half blue.
    Mesh top(quad(-1, 0, 1, 1, 0, ColourValue(1, 0, 0, 1)));
    Mesh bottom(quad(-1, -1, 1, 0, 0, ColourValue(0, 0, 1, 1)));
    top.draw();
    bottom.draw();

    std::vector<uint8_t> rgb(kWidth * kHeight * 3);
    // The format name runs from the high bits to the low ones, so in memory red is byte 0 and blue
    // is byte 2 of each pixel.
    gl().window->copyContentsToMemory(PixelBox(kWidth, kHeight, 1, PF_B8G8R8, rgb.data()));
    EXPECT_EQ(rgb[0], 255);
    EXPECT_EQ(rgb[2], 0);
    // Offset of the first pixel in the last row. It must be blue: GL itself reads rows from the
    // bottom up, so the copy has to flip them.
    const size_t last = (size_t(kHeight - 1) * kWidth) * 3;
    EXPECT_EQ(rgb[last], 0);
    EXPECT_EQ(rgb[last + 2], 255);

    std::vector<float> floats(kWidth * kHeight * 4);
    gl().window->copyContentsToMemory(PixelBox(kWidth, kHeight, 1, PF_FLOAT32_RGBA, floats.data()));
    EXPECT_FLOAT_EQ(floats[0], 1.0f);
    EXPECT_FLOAT_EQ(floats[(size_t(kHeight - 1) * kWidth) * 4 + 2], 1.0f);

    // A box of rows 30..33 and columns 10..11 inside a buffer of the window's size: only it is written.
    std::vector<uint32_t> words(kWidth * kHeight, 0xDEADBEEF);
    // Right and bottom are exclusive, giving 2 x 4 pixels. The data pointer is the start of the
    // whole buffer, not of the box, and the pitches count pixels, so column 10 of row 31 lands at
    // 31 * kWidth + 10.
    PixelBox sub(Box(10, 30, 12, 34), PF_A8R8G8B8, words.data());
    sub.rowPitch = kWidth;
    sub.slicePitch = size_t(kWidth) * kHeight;
    gl().window->copyContentsToMemory(sub);
    EXPECT_EQ(words[31 * kWidth + 10], 0xFFFF0000u); // row 31: still the red half
    EXPECT_EQ(words[32 * kWidth + 11], 0xFF0000FFu); // row 32: the blue half
    // Column 12 is the first one past the box, and row 29 below is the last one before it; both
    // must keep the fill value.
    EXPECT_EQ(words[31 * kWidth + 12], 0xDEADBEEFu);
    EXPECT_EQ(words[29 * kWidth + 10], 0xDEADBEEFu);

    // One column wider than the window. The buffer has three bytes per pixel where this format
    // needs four, so the refusal must come before any pixel is written.
    EXPECT_THROW(gl().window->copyContentsToMemory(PixelBox(kWidth + 1, kHeight, 1, PF_A8B8G8R8, rgb.data())),
                 InvalidParametersException);
    // This box fits the window; the block-compressed format alone is the reason to refuse it.
    EXPECT_THROW(gl().window->copyContentsToMemory(PixelBox(4, 4, 1, PF_DXT1, rgb.data())),
                 InvalidParametersException);
}

TEST_F(GLRenderSystemTest, FrontBufferShowsTheLastSwappedFrame) {
    clear(ColourValue::Green);
    // The swap moves green to the front; the red clear after it is not swapped, so the two buffers
    // must differ.
    gl().window->swapBuffers(false);
    clear(ColourValue::Red);
    std::vector<uint8_t> front(kWidth * kHeight * 4), back(kWidth * kHeight * 4);
    gl().window->copyContentsToMemory(PixelBox(kWidth, kHeight, 1, PF_A8B8G8R8, front.data()),
                                      RenderTarget::FRAME_BUFFER_FRONT);
    gl().window->copyContentsToMemory(PixelBox(kWidth, kHeight, 1, PF_A8B8G8R8, back.data()),
                                      RenderTarget::FRAME_BUFFER_AUTO);
    // Byte 0 is red and byte 1 is green in this format.
    EXPECT_EQ(front[1], 255);
    EXPECT_EQ(front[0], 0);
    EXPECT_EQ(back[0], 255);
    EXPECT_EQ(back[1], 0);
}

TEST_F(GLRenderSystemTest, SecondWindowSharesTheContextAndFollowsResizes) {
    RenderSystem* rs = gl().rs;
    NameValuePairList misc;
    misc["FSAA"] = "4";
    RenderWindow* second = rs->_createRenderWindow("second", 32, 16, false, &misc);
    ASSERT_NE(second, nullptr);
    EXPECT_EQ(rs->getRenderTarget("second"), second);
    EXPECT_THROW(rs->_createRenderWindow("second", 8, 8, false), Exception);
    // Position and size are fractions of the window: left 0.5 x 32 = 16 and width 0.5 x 32 = 16.
    Viewport* vp = second->addViewport(nullptr, 0, 0.5f, 0.0f, 0.5f, 1.0f);
    EXPECT_EQ(vp->getActualWidth(), 16);

    // Buffers made before the window draw into it: one context serves both.
    rs->_setViewport(vp);
    rs->clearFrameBuffer(FBT_COLOUR | FBT_DEPTH, ColourValue::Red);
    // The corners are relative to the viewport, so this quad fills columns 16 to 31 only.
    Mesh q(quad(-1, -1, 1, 1, 0, ColourValue::Blue));
    q.draw();
    std::vector<uint8_t> px(32 * 16 * 4);
    second->copyContentsToMemory(PixelBox(32, 16, 1, PF_A8B8G8R8, px.data()));
    // Row 8, column 24, byte 2, which is blue.
    EXPECT_EQ(px[(8 * 32 + 24) * 4 + 2], 255); // inside the viewport, anti-aliased but uniform
    EXPECT_EQ(px[(8 * 32 + 4) * 4 + 2], 0);    // the left half was never touched
    // The first window still shows its own frame.
    EXPECT_TRUE(colourNear(readPixel(32, 32), ColourValue::Black));

    // The viewport keeps its fractions, so its left edge and width both become 0.5 x 64 = 32 and
    // its height 1.0 x 32 = 32.
    second->resize(64, 32);
    EXPECT_EQ(second->getWidth(), 64u);
    EXPECT_EQ(vp->getActualWidth(), 32);
    EXPECT_EQ(vp->getActualLeft(), 32);
    EXPECT_EQ(vp->getActualHeight(), 32);
    rs->destroyRenderWindow("second");
    EXPECT_EQ(rs->getRenderTarget("second"), nullptr);
    // The test pointed the render system at a viewport of the window just destroyed, so the first
    // window's viewport is made current again.
    rs->_setViewport(gl().viewport);
}

} // namespace
