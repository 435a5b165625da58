// Font definition scripts: every attribute, the glyph code point forms, and bad lines, which are
// logged and skipped without stopping the script or the resource group that holds it.
#include "FontTestSupport.h"
#include "ZorvStringConverter.h"

using namespace Zorv;

namespace {

// Feeds script text straight to the font manager and looks up the fonts that result, so most tests
// need no files. The fixture supplies the manager, the group and the captured log.
class FontScriptTest : public ZorvTest::FontFixture {
protected:
    // The stream's name matters: it becomes the font's origin and appears in the message about
    // skipped duplicates.
    void parse(const std::string& text, const std::string& name = "test.fontdef") {
        DataStreamPtr s = ZorvTest::textStream(name, text);
        fonts->parseScript(s, group);
    }
    // Gives a null pointer for an unknown name, which the tests use to show that a font was not
    // created.
    FontPtr font(const std::string& name) { return fonts->getByName(name).staticCast<Font>(); }
};

} // namespace

// One script mixes the accepted spellings: a header with and without the font keyword, a comment
// line, tabs and repeated spaces as separators, an upper-case attribute name and a mixed-case
// value.
TEST_F(FontScriptTest, AttributesSetTheFontsProperties) {
    parse("// the interface font\n"
          "font ZorvTest\n"
          "{\n"
          "\tTYPE  TrueType\n"
          "    source DejaVuSans.ttf\n"
          "    size 17.5\n"
          "    resolution 95.6\n"
          "    antialias_colour true\n"
          "    code_points 32-126\t160-255 junk 9000-9001\n"
          "    unknown_attribute is ignored\n"
          "}\n"
          "Plain\n"
          "{\n"
          "    type image\n"
          "    source glyphs.png\n"
          "    glyph A 0 0 0.5 0.25\n"
          "    glyph u8364 0.5 0 0.75 0.25\n"
          "    glyph u 0 0.5 0.25 0.75\n"
          "    glyph \xE9 0.25 0.5 0.5 0.5\n"
          "}\n");
    FontPtr tt = font("ZorvTest");
    ASSERT_FALSE(tt.isNull());
    EXPECT_EQ(tt->getOrigin(), "test.fontdef");
    EXPECT_EQ(tt->getType(), FT_TRUETYPE);
    EXPECT_EQ(tt->getSource(), "DejaVuSans.ttf");
    EXPECT_FLOAT_EQ(tt->getTrueTypeSize(), 17.5f);
    // The resolution is a whole number, so 95.6 is rounded to 96 and not cut to 95.
    EXPECT_EQ(tt->getTrueTypeResolution(), 96u);
    EXPECT_TRUE(tt->getAntialiasColour());
    // Only the unreadable token is dropped; the ranges on both sides of it are kept. The text is
    // rebuilt from the parsed ranges, which is why the tab is gone and a space follows the last
    // one.
    EXPECT_EQ(tt->getParameter("code_points"), "32-126 160-255 9000-9001 ");
    EXPECT_EQ(tt->getParameter("type"), "truetype");
    EXPECT_TRUE(log.contains("Bad code point range: junk in font ZorvTest"));

    FontPtr img = font("Plain");
    ASSERT_FALSE(img.isNull());
    EXPECT_EQ(img->getType(), FT_IMAGE);
    EXPECT_EQ(img->getParameter("type"), "image");
    EXPECT_EQ(img->getSource(), "glyphs.png");
    // Width over height of the rectangle: 0.5 / 0.25 = 2.
    EXPECT_FLOAT_EQ(img->getGlyphAspectRatio('A'), 2.0f);
    // A u followed by digits is a decimal code point, while a u alone is the letter itself.
    EXPECT_FLOAT_EQ(img->getGlyphTexCoords(8364).left, 0.5f);
    EXPECT_FLOAT_EQ(img->getGlyphTexCoords('u').top, 0.5f);
    // A byte above 127 is its own code point; a rectangle without height has aspect 1.
    ASSERT_NE(img->getGlyphInfo(0xE9), nullptr);
    EXPECT_FLOAT_EQ(img->getGlyphAspectRatio(0xE9), 1.0f);
    EXPECT_EQ(img->getGlyphs().size(), 4u);
}

// One malformed line and the log text it should cause. The name becomes part of the test's name,
// so it must be unique and made of letters, digits or underscores.
struct BadLine {
    const char* name;
    const char* line;
    const char* message; // logged text, the font name appended
};

// GoogleTest finds this by argument type and prints the case name where it would otherwise dump
// the struct's bytes.
void PrintTo(const BadLine& b, std::ostream* os) { *os << b.name; }

class FontScriptBadLineTest : public FontScriptTest, public ::testing::WithParamInterface<BadLine> {};

TEST_P(FontScriptBadLineTest, IsLoggedAndSkippedAndTheRestOfTheFontIsRead) {
    const BadLine& b = GetParam();
    // The bad line sits between two good ones. The source before it shows that earlier values
    // survive, and the antialias line after it shows that reading goes on.
    parse(std::string("Victim\n{\n    source first.ttf\n    ") + b.line + "\n    antialias_colour yes\n}\n");
    FontPtr f = font("Victim");
    ASSERT_FALSE(f.isNull());
    EXPECT_TRUE(log.contains(std::string(b.message) + " in font Victim")) << "expected: " << b.message;
    // The bad line changed nothing; the lines around it were read.
    EXPECT_EQ(f->getSource(), "first.ttf");
    EXPECT_TRUE(f->getAntialiasColour());
    // No good line sets the attributes from here on, so these are a new font's defaults. A bad
    // line that was partly applied would change one of them.
    EXPECT_EQ(f->getType(), FT_TRUETYPE);
    EXPECT_EQ(f->getTrueTypeSize(), 0.0f);
    EXPECT_EQ(f->getTrueTypeResolution(), 0u);
    EXPECT_TRUE(f->getCodePointRangeList().empty());
    EXPECT_TRUE(f->getGlyphs().empty());
}

// Several cases sit just past a limit: Unicode ends at 1114111, so 1114112 is the first value to
// be refused, both as a glyph and as the end of a range. The others cover wrong value counts, text
// in place of numbers, zero, negative and oversized values, and ranges that are reversed or
// malformed.
INSTANTIATE_TEST_SUITE_P(
    Lines, FontScriptBadLineTest,
    ::testing::Values(BadLine{"TypeWithTwoValues", "type image truetype", "Bad attribute line: type image truetype"},
                      BadLine{"SourceWithoutValue", "source", "Bad attribute line: source"},
                      BadLine{"GlyphMissingACoordinate", "glyph A 0 0 1", "Bad attribute line: glyph A 0 0 1"},
                      BadLine{"GlyphBeyondUnicode", "glyph u1114112 0 0 1 1",
                              "Bad attribute line: glyph u1114112 0 0 1 1"},
                      BadLine{"ZeroSize", "size 0", "Bad attribute line: size 0"},
                      BadLine{"NegativeSize", "size -12", "Bad attribute line: size -12"},
                      BadLine{"OversizedSize", "size 100000", "Bad attribute line: size 100000"},
                      BadLine{"SizeNotANumber", "size large", "Bad attribute line: size large"},
                      BadLine{"ZeroResolution", "resolution 0", "Bad attribute line: resolution 0"},
                      BadLine{"OversizedResolution", "resolution 72000", "Bad attribute line: resolution 72000"},
                      BadLine{"CodePointsWithoutRange", "code_points", "Bad attribute line: code_points"},
                      BadLine{"ReversedRange", "code_points 90-65", "Bad code point range: 90-65"},
                      BadLine{"RangeBeyondUnicode", "code_points 32-1114112", "Bad code point range: 32-1114112"},
                      BadLine{"NegativeRange", "code_points -5-10", "Bad code point range: -5-10"},
                      BadLine{"RangeNotNumbers", "code_points a-z", "Bad code point range: a-z"},
                      BadLine{"RangeOfThree", "code_points 1-2-3", "Bad code point range: 1-2-3"},
                      BadLine{"LoneNumber", "code_points 65", "Bad code point range: 65"}),
    [](const ::testing::TestParamInfo<BadLine>& info) { return std::string(info.param.name); });

// The first definition wins. Size stays 10 and resolution stays 0, so nothing from the second
// block is merged in.
TEST_F(FontScriptTest, ADuplicateFontSkipsItsWholeBlockAndTheNextFontIsRead) {
    parse("font Twice\n{\n    size 10\n}\n"
          "font Twice\n{\n    size 20\n    resolution 50\n}\n"
          "font After\n{\n    size 30\n}\n");
    EXPECT_FLOAT_EQ(font("Twice")->getTrueTypeSize(), 10.0f);
    EXPECT_EQ(font("Twice")->getTrueTypeResolution(), 0u);
    ASSERT_FALSE(font("After").isNull());
    EXPECT_FLOAT_EQ(font("After")->getTrueTypeSize(), 30.0f);
    // If only the header were skipped, the lines of the block could be taken for font headers
    // themselves. These lookups show that no such fonts appeared.
    EXPECT_TRUE(font("size 20").isNull() && font("resolution 50").isNull() && font("}").isNull());
    EXPECT_TRUE(log.contains("Skipping font definition Twice in test.fontdef"));
}

// The glyph size depends on both values together, so it can be judged only once the block is
// complete. At 72 points to the inch, 400 * 400 / 72 is about 2222 pixels, far above 512.
TEST_F(FontScriptTest, ASizeAndResolutionThatMakeOversizedGlyphsAreReportedAtTheEndOfTheFont) {
    parse("Huge\n{\n    size 400\n    resolution 400\n}\n");
    EXPECT_TRUE(log.contains("Font Huge: size 400 at resolution 400 makes glyphs larger than 512 pixels"));
}

TEST_F(FontScriptTest, ResourceGroupInitialisationReadsEveryFontScriptDespiteBadOnes) {
    EXPECT_EQ(fonts->getLoadingOrder(), 200.0f);
    ASSERT_EQ(fonts->getScriptPatterns().size(), 1u);
    EXPECT_EQ(fonts->getScriptPatterns()[0], "*.fontdef");

    // Garbage, a duplicate, an unterminated block: none of it stops the group.
    dir.write("fonts/a_broken.fontdef", std::string("\x01\xff garbage\n{\n size\n}\nfont Good\n{\n size 12\n}\n") +
                                            "Good\n{\n resolution 1\n}\nOpen\n{\n size 9\n");
    // A separate file, so that finding this font shows the unclosed block in the other script did
    // not affect it.
    dir.write("fonts/b_fine.fontdef", "font Fine\n{\n type truetype\n source DejaVuSans.ttf\n size 11\n"
                                      " resolution 72\n code_points 65-90\n}\n");
    ResourceGroupManager& rgm = ResourceGroupManager::getSingleton();
    rgm.createResourceGroup("Fonts");
    rgm.addResourceLocation(dir.file("fonts"), "FileSystem", "Fonts");
    // The scripts name their font file without a folder, so the folder holding it must be in the
    // same group for the later load to find it.
    rgm.addResourceLocation(ZorvTest::dejaVuFolder(), "FileSystem", "Fonts");
    ASSERT_NO_THROW(rgm.initialiseResourceGroup("Fonts"));

    EXPECT_FLOAT_EQ(font("Good")->getTrueTypeSize(), 12.0f);
    // The second Good block sets resolution 1; a 0 here shows it was skipped.
    EXPECT_EQ(font("Good")->getTrueTypeResolution(), 0u);
    // The script ends inside this block, yet the size read before the end is kept.
    EXPECT_FLOAT_EQ(font("Open")->getTrueTypeSize(), 9.0f);
    FontPtr fine = font("Fine");
    ASSERT_FALSE(fine.isNull());
    EXPECT_EQ(fine->getGroup(), "Fonts");
    fine->load();
    // Both ends of a range count: 65 to 90 is 26 glyphs, A to Z.
    EXPECT_EQ(fine->getGlyphs().size(), 26u);
}

// Checks the real media scripts against the real font files. Loading is needed as well as parsing,
// because a wrong source name would show only when the file is opened.
TEST_F(FontScriptTest, TheMediaFontsLoadFromTheDejaVuPackage) {
    ResourceGroupManager& rgm = ResourceGroupManager::getSingleton();
    rgm.createResourceGroup("Media");
    rgm.addResourceLocation(std::string(ZORV_TEST_DATA_DIR) + "/../../media", "FileSystem", "Media");
    rgm.addResourceLocation(ZorvTest::dejaVuFolder(), "FileSystem", "Media");
    rgm.initialiseResourceGroup("Media");
    for (const char* name : {"ZorvSans", "ZorvMono"}) {
        SCOPED_TRACE(name);
        FontPtr f = font(name);
        ASSERT_FALSE(f.isNull());
        f->load();
        // Samples a digit, a letter and 0xFF, which lies beyond ASCII, so a code point range cut
        // short at either end is likely to show.
        for (Font::CodePoint c : {Font::CodePoint('0'), Font::CodePoint('z'), Font::CodePoint(0xFF)})
            EXPECT_NE(f->getGlyphInfo(c), nullptr) << c;
    }
}
