/*
 * Writes small configuration files into a temporary directory, loads them through ConfigFile and
 * checks what its getters and iterators return. Text before any section header belongs to a
 * section with an empty name, and a key may hold several values. The tests cover separators and
 * trimming, repeated keys and sections, replacing and clearing the contents, error details, and
 * input that is binary or very long. A lookup by key falls back to a default, while asking to
 * iterate over an unknown section throws.
 */
#include <gtest/gtest.h>

#include <random>

#include "ZorvConfigFile.h"
#include "ZorvException.h"
#include "ZorvTestSupport.h"

using namespace Zorv;

namespace {

// Packs the awkward cases into one file: a repeated key, CRLF line ends, blanks around a key and
// value, a doubled separator, a line without one, an empty value, and sections that are opened
// twice.
const char* const kPluginsFile = "# plug-ins to load\n"
                                 "@include nothing here\n"
                                 "PluginFolder=.\n"
                                 "Plugin=RenderSystem_GL\n"
                                 "Plugin=RenderSystem_GL\n"
                                 "Plugin=Plugin_ParticleFX\n"
                                 "\n"
                                 "[GL Renderer]\r\n"
                                 "Full Screen=No\r\n"
                                 "  Video Mode : 800 x 600  \r\n"
                                 "[Paths]\n"
                                 "Zip==C:\\media\\pack.zip\n"
                                 "NoSeparatorHere\n"
                                 "Empty=\n"
                                 "[]\n"
                                 "Render System=Zorv GL Rendering Subsystem\n"
                                 "[GL Renderer]\n"
                                 "FSAA=4\n";

class ConfigFileTest : public testing::Test {
protected:
    ZorvTest::TempDir mDir{"configfile"};
};

TEST_F(ConfigFileTest, ReadsSectionsKeysAndValues) {
    ConfigFile cf;
    cf.load(mDir.write("plugins.cfg", kPluginsFile));

    EXPECT_EQ(cf.getSetting("PluginFolder"), ".");
    // Repeated keys keep all their values, equal ones included, in file order.
    EXPECT_EQ(cf.getMultiSetting("Plugin"), (StringVector{"RenderSystem_GL", "RenderSystem_GL", "Plugin_ParticleFX"}));
    EXPECT_EQ(cf.getSetting("Plugin"), "RenderSystem_GL");
    // "[]" re-opened the unnamed section; blanks are not separators.
    EXPECT_EQ(cf.getSetting("Render System"), "Zorv GL Rendering Subsystem");
    EXPECT_EQ(cf.getSetting("Full Screen", "GL Renderer"), "No");
    EXPECT_EQ(cf.getSetting("Video Mode", "GL Renderer"), "800 x 600");
    // A re-opened section keeps accumulating.
    EXPECT_EQ(cf.getSetting("FSAA", "GL Renderer"), "4");
    // Only the first run of separators splits.
    EXPECT_EQ(cf.getSetting("Zip", "Paths"), "C:\\media\\pack.zip");
    // A key with nothing after the separator is a setting whose value is empty. The line without a
    // separator, checked next, makes no setting at all, so its lookup yields the default.
    EXPECT_EQ(cf.getMultiSetting("Empty", "Paths"), StringVector{""});
    EXPECT_EQ(cf.getSetting("NoSeparatorHere", "Paths", "dflt"), "dflt");
    EXPECT_EQ(cf.getSetting("#", "", "dflt"), "dflt");
    EXPECT_EQ(cf.getSetting("Plugin", "No Such Section", "dflt"), "dflt");
    EXPECT_TRUE(cf.getMultiSetting("Plugin", "No Such Section").empty());
    EXPECT_TRUE(cf.getMultiSetting("Missing").empty());

    // Sections in name order, then each section's settings in key order.
    ConfigFile::SectionIterator sections = cf.getSectionIterator();
    StringVector names;
    while (sections.hasMoreElements()) {
        names.push_back(sections.peekNextKey());
        sections.moveNext();
    }
    EXPECT_EQ(names, (StringVector{"", "GL Renderer", "Paths"}));

    ConfigFile::SettingsIterator settings = cf.getSettingsIterator("GL Renderer");
    StringVector keys;
    while (settings.hasMoreElements()) {
        // The key has to be read in a statement of its own before getNext(), which moves on to the
        // following setting.
        const String key = settings.peekNextKey();
        keys.push_back(key + "=" + settings.getNext());
    }
    // FSAA comes from the second [GL Renderer] block at the end of the file, yet sorts first.
    EXPECT_EQ(keys, (StringVector{"FSAA=4", "Full Screen=No", "Video Mode=800 x 600"}));
}

TEST_F(ConfigFileTest, TrimmingOffKeepsBlanksAroundTheSeparator) {
    ConfigFile cf;
    cf.load(mDir.write("zorv.cfg", "  Video Mode : 800 x 600  \nRender System=GL\n"), "\t:=", false);
    // The line itself is still trimmed; key and value keep what surrounds the separator.
    EXPECT_EQ(cf.getSetting("Video Mode "), " 800 x 600");
    // The stored key ends in a blank, so the name without it is not found and the empty default
    // comes back.
    EXPECT_EQ(cf.getSetting("Video Mode"), "");
    EXPECT_EQ(cf.getSetting("Render System"), "GL");
}

TEST_F(ConfigFileTest, OtherSeparatorSets) {
    ConfigFile cf;
    // With a blank as the only separator, "=" is ordinary text and stays in the value, and the
    // three blanks after "other" count as one separator.
    cf.load(mDir.write("a.cfg", "key value with=equals\nother   spaced\n"), " ", true);
    EXPECT_EQ(cf.getSetting("key"), "value with=equals");
    EXPECT_EQ(cf.getSetting("other"), "spaced");
}

TEST_F(ConfigFileTest, LoadReplacesAndClearEmpties) {
    ConfigFile cf;
    cf.load(mDir.write("one.cfg", "a=1\n[S]\nb=2\n"));
    cf.load(mDir.write("two.cfg", "c=3\n"));
    EXPECT_EQ(cf.getSetting("a", "", "gone"), "gone");
    EXPECT_EQ(cf.getSetting("c"), "3");
    // Replacing the contents drops the sections of the earlier file too, not just their settings.
    EXPECT_THROW(cf.getSettingsIterator("S"), ItemIdentityException);

    cf.clear();
    // After clear() even the unnamed section is gone; the next load brings it back.
    EXPECT_FALSE(cf.getSectionIterator().hasMoreElements());

    // An empty file still has the unnamed section.
    cf.load(mDir.write("empty.cfg", ""));
    EXPECT_NO_THROW(cf.getSettingsIterator());
    EXPECT_FALSE(cf.getSettingsIterator().hasMoreElements());
}

TEST_F(ConfigFileTest, Errors) {
    ConfigFile cf;
    const String missing = mDir.file("missing.cfg");
    try {
        cf.load(missing);
        FAIL() << "no exception";
    } catch (const FileNotFoundException& e) {
        EXPECT_EQ(e.getNumber(), Exception::ERR_FILE_NOT_FOUND);
        EXPECT_EQ(e.getDescription(), "'" + missing + "' file not found!");
        EXPECT_EQ(e.getSource(), "ConfigFile::load");
    }
    // The path of a directory is reported in the same way as a missing file.
    EXPECT_THROW(cf.load(mDir.path()), FileNotFoundException);

    cf.load(mDir.write("a.cfg", "x=1\n"));
    try {
        cf.getSettingsIterator("Nope");
        FAIL() << "no exception";
    } catch (const ItemIdentityException& e) {
        EXPECT_EQ(e.getNumber(), Exception::ERR_ITEM_NOT_FOUND);
        EXPECT_EQ(e.getDescription(), "Cannot find section Nope");
        EXPECT_EQ(e.getSource(), "ConfigFile::getSettingsIterator");
    }
}

TEST_F(ConfigFileTest, SurvivesBinaryJunkAndHugeLines) {
    // A fixed seed gives the same junk on every run, so a failure can be repeated.
    std::mt19937 rng(1234);
    String junk;
    for (int i = 0; i < 64 * 1024; ++i) junk += static_cast<char>(rng() & 0xFF);
    const String hugeValue(4 * 1024 * 1024, 'v');
    using namespace std::string_literals;
    // The s suffix keeps the embedded zero bytes, where a plain literal would end at the first.
    // "[]" returns to the unnamed section, since the junk may have opened another.
    const String content = junk + "\n[]\n[\n]\n=\n:::\n\0\0=\0\n"s + "big=" + hugeValue + "\n[After]\nok=yes\n";

    ConfigFile cf;
    cf.load(mDir.write("junk.cfg", content));
    EXPECT_EQ(cf.getSetting("big").size(), hugeValue.size());
    EXPECT_EQ(cf.getSetting("ok", "After"), "yes");
    // "=" and ":::" are empty keys with empty values, after whatever the junk produced.
    const StringVector emptyKey = cf.getMultiSetting("");
    // The junk may hold empty keys of its own, so there are at least two and only the last two are
    // known.
    ASSERT_GE(emptyKey.size(), 2u);
    EXPECT_EQ(emptyKey[emptyKey.size() - 2], "");
    EXPECT_EQ(emptyKey.back(), "");
    EXPECT_EQ(cf.getSetting("\0\0"s), "\0"s);
}

} // namespace
