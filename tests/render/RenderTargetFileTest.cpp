// Writing a render target's contents to image files through the codecs.
#include <gtest/gtest.h>

#include <regex>

#include "NullRenderSystemFixture.h"
#include "ZorvColourValue.h"
#include "ZorvDataStream.h"
#include "ZorvException.h"
#include "ZorvImage.h"
#include "ZorvRenderWindow.h"
#include "ZorvViewport.h"

using namespace Zorv;

namespace {

class RenderTargetFileTest : public ZorvTest::NullRenderSystemTest {
protected:
    void SetUp() override {
        NullRenderSystemTest::SetUp();
        root->initialise(false);
    }

    Image loadPng(const std::string& path) {
        std::string bytes = ZorvTest::readFile(path);
        DataStreamPtr stream(new MemoryDataStream(bytes.size()));
        stream->write(bytes.data(), bytes.size());
        stream->seek(0);
        Image img;
        img.load(stream, "png");
        return img;
    }
};

} // namespace

TEST_F(RenderTargetFileTest, WritesWhatWasRendered) {
    RenderWindow* win = root->createRenderWindow("shot", 8, 6, false);
    // The left half red, the rest blue: the file must keep both where they were.
    Viewport* all = win->addViewport(nullptr, 0);
    Viewport* left = win->addViewport(nullptr, 1, 0, 0, 0.5f, 1);
    rs->_setViewport(all); // a viewport clears only while the render system has one set
    all->clear(FBT_COLOUR, ColourValue::Blue);
    left->clear(FBT_COLOUR, ColourValue::Red);

    win->writeContentsToFile(dir.file("shot.png"));
    Image img = loadPng(dir.file("shot.png"));
    ASSERT_EQ(img.getWidth(), 8u);
    ASSERT_EQ(img.getHeight(), 6u);
    EXPECT_EQ(img.getColourAt(1, 2, 0), ColourValue::Red);
    EXPECT_EQ(img.getColourAt(6, 4, 0), ColourValue::Blue);

    std::string name = win->writeContentsToTimestampedFile(dir.file("frame_"), ".png");
    EXPECT_TRUE(std::regex_match(name, std::regex(".*/frame_[0-9]{8}_[0-9]{9}\\.png"))) << name;
    EXPECT_EQ(loadPng(name).getColourAt(6, 4, 0), ColourValue::Blue);

    EXPECT_THROW(win->writeContentsToFile(dir.file("shot.unknownformat")), Exception);
}
