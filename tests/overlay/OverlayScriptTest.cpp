// The ".overlay" reader: properties, templates and inheritance, includes (twice and in a cycle),
// and bad lines, which are logged and skipped without stopping the script or the resource group.
#include "OverlayTestSupport.h"

#include "ZorvBorderPanelOverlayElement.h"
#include "ZorvDataStream.h"
#include "ZorvPanelOverlayElement.h"
#include "ZorvResourceGroupManager.h"

#include <string>

using namespace Zorv;
using namespace ZorvTest;

namespace {

// Each test feeds script text to the overlay manager, then asks it by name for the overlays and
// elements it should hold, and the log for the messages it should have written. Manager and log
// are shared by all scripts of one test, so names left by one script are still taken when the next
// is parsed. Text from memory goes through parse(); tests with includes or files let a resource
// group find the scripts.
class OverlayScriptTest : public OverlayTest {
protected:
    // Drops the material handle before the base class takes Root down; as a member it would
    // otherwise live until the fixture's destructor, after Root has gone.
    void TearDown() override {
        material.setNull();
        OverlayTest::TearDown();
    }

    // The stream gets a bare pointer and a size, so it reads from a copy kept in scripts rather
    // than from the argument, which may be a temporary. The name plays the part of the file name:
    // it turns up as the overlay's origin and in messages such as "Skipping overlay 'Good0' in
    // top.overlay".
    void parse(const std::string& name, const std::string& text) {
        scripts.push_back(text);
        std::string& kept = scripts.back();
        DataStreamPtr stream(new MemoryDataStream(name, &kept[0], kept.size()));
        om->parseScript(stream, ResourceGroupManager::DEFAULT_RESOURCE_GROUP_NAME);
    }

    /// Log lines of the default log that contain `text`.
    int logged(const std::string& text) const {
        int n = 0;
        for (const auto& e : log.entries) n += e.message.find(text) != std::string::npos;
        return n;
    }

    // A list, because its elements stay where they are when more are added; in a vector, growth
    // could move the strings and leave earlier streams with dead pointers.
    std::list<std::string> scripts;
    MaterialPtr material;
};

// Frame comes before the overlay that inherits from it. Hud/Box sets only its top, so its pixel
// mode, border and child must come from Frame.
const char* const kHud = R"(// A heads-up display.
template container BorderPanel(Frame)
{
    metrics_mode pixels
    border_size 4 4 2 2
    border_topleft_uv 0 0 0.5 0.5
    element Panel(Fill)
    {
        left 10
        uv_coords 0 0 1 1
    }
}

overlay Hud
{
    zorder 300
    container Panel(Hud/Root)
    {
        metrics_mode pixels
        left 100
        top 50
        width 400
        height 300
        material HudFlat
        horz_align center
        element Panel(Hud/Bar)
        {
            left 0.5
            transparent true
            tiling 0 2 3
        }
        container BorderPanel(Hud/Box) : Frame
        {
            top 20
        }
    }
}
)";

} // namespace

TEST_F(OverlayScriptTest, PropertiesTemplatesAndInheritance) {
    // Made before parsing, since a material line naming an unknown material is logged as bad and
    // skipped.
    material = makeMaterial("HudFlat");
    parse("hud.overlay", kHud);

    Overlay* hud = om->getByName("Hud");
    ASSERT_NE(hud, nullptr);
    EXPECT_EQ(hud->getZOrder(), 300);
    EXPECT_EQ(hud->getOrigin(), "hud.overlay");
    ASSERT_EQ(hud->get2DElements().size(), 1u);

    auto* root = static_cast<PanelOverlayElement*>(om->getOverlayElement("Hud/Root"));
    EXPECT_EQ(hud->getChild("Hud/Root"), root);
    EXPECT_EQ(root->getMetricsMode(), GMM_PIXELS);
    EXPECT_FLOAT_EQ(root->getLeft(), 100);
    EXPECT_FLOAT_EQ(root->getHeight(), 300);
    EXPECT_EQ(root->getHorizontalAlignment(), GHA_CENTER);
    EXPECT_EQ(root->getMaterialName(), "HudFlat");

    auto* bar = static_cast<PanelOverlayElement*>(root->getChild("Hud/Bar"));
    EXPECT_TRUE(bar->isTransparent());
    EXPECT_FLOAT_EQ(bar->getTileX(0), 2);
    EXPECT_FLOAT_EQ(bar->getTileY(0), 3);

    // The template lives apart; the instance copies its parameters and, renamed, its children.
    ASSERT_TRUE(om->hasOverlayElement("Frame", true));
    EXPECT_TRUE(om->hasOverlayElement("Fill", true));
    auto* box = static_cast<BorderPanelOverlayElement*>(root->getChild("Hud/Box"));
    EXPECT_EQ(box->getTypeName(), "BorderPanel");
    EXPECT_EQ(box->getMetricsMode(), GMM_PIXELS);
    EXPECT_EQ(box->getParameter("border_size"), "4 4 2 2");
    EXPECT_EQ(box->getTopLeftBorderUVString(), "0 0 0.5 0.5");
    EXPECT_FLOAT_EQ(box->getTop(), 20);
    EXPECT_EQ(box->getSourceTemplate(), om->getOverlayElement("Frame", true));
    // The copied child's name is the instance's name, a slash and the template child's name:
    // Hud/Box, then Fill.
    ASSERT_TRUE(om->hasOverlayElement("Hud/Box/Fill"));
    EXPECT_FLOAT_EQ(box->getChild("Hud/Box/Fill")->getLeft(), 10);

    hud->show();
    // Pixels turn into fractions of a viewport, so a pass over the 800 x 600 one comes before the
    // derived position is read. Centre alignment measures left from the middle: 0.5 + 100 / 800 =
    // 0.625.
    queueOverlays();
    EXPECT_FLOAT_EQ(root->_getDerivedLeft(), 0.5f + 100.0f / 800);
}

TEST_F(OverlayScriptTest, BadLinesAreLoggedAndSkipped) {
    struct Case {
        const char* name;
        const char* body; // inside "overlay Bad { ... }"
        const char* message;
    };
    // Messages are matched as substrings, so a row may give just the telling part. A body must
    // keep its braces balanced, because the loop adds the one that closes Bad. The malformed
    // caption uses the bytes FF and FE, which never occur in valid UTF-8.
    const Case cases[] = {
        {"plain element in overlay", "element Panel(Loose)\n{\n}\n", "Bad overlay attribute line: 'element Panel(Loose)"},
        {"unknown overlay attribute", "colour 1 0 0\n", "Bad overlay attribute line: 'colour 1 0 0' for overlay Bad"},
        {"unknown element attribute", "container Panel(P)\n{\nsparkle 3\n}\n",
         "Bad element attribute line: 'sparkle 3' for element P in overlay Bad"},
        {"no inheritance colon", "container Panel(P) Frame Extra\n{\n}\n", "expecting ':' for element inheritance"},
        {"too many parts", "container Panel(P) : Frame Extra\n{\n}\n", "expecting ':' templateName"},
        {"too few parts", "container Panel\n{\n}\n", "expecting 'element type(name)'"},
        {"unknown type", "container Gauge(G)\n{\nleft 1\n}\n", "Skipping overlay element 'G': Cannot locate factory for element type Gauge"},
        {"unknown template", "container Panel(P) : Nowhere\n{\n}\n", "Skipping overlay element 'P': OverlayElement with name Nowhere not found."},
        {"missing material", "container Panel(P)\n{\nmaterial Nope\n}\n", "Bad element attribute line: 'material Nope' for element P in overlay Bad"},
        {"bad numbers", "container Panel(P)\n{\nuv_coords 0 1\n}\n", "Bad element attribute line: 'uv_coords 0 1'"},
        {"tiling layer", "container Panel(P)\n{\ntiling 99 2 2\n}\n", "Bad element attribute line: 'tiling 99 2 2'"},
        {"malformed caption", "container Panel(P)\n{\ncaption \xff\xfe\n}\n", "Bad element attribute line: 'caption"},
        {"non-container at overlay level", "container TestLeaf(L)\n{\n}\n", "is not a container"},
        {"element inside a non-container", "container Panel(P)\n{\nelement TestLeaf(L)\n{\nelement Panel(Q)\n{\nleft 5\n}\n}\n}\n",
         "Bad element attribute line: 'element Panel(Q)' for element L"},
        {"include without file", "#include\n", "expecting a file name"},
        {"include of a missing file", "#include <nowhere.overlay>\n", "Could not open overlay include 'nowhere.overlay'"},
    };
    int n = 0;
    for (const Case& c : cases) {
        // The number keeps script and overlay names apart, since the Good overlays stay for the
        // whole test while Bad is made anew each time.
        const std::string tag = std::to_string(n++);
        log.entries.clear();
        // Every script ends with a good overlay, which must still be made.
        parse("bad" + tag + ".overlay", std::string("overlay Bad\n{\n") + c.body + "}\noverlay Good" + tag +
                                            "\n{\nzorder 7\n}\n");
        EXPECT_EQ(logged(c.message), 1) << c.name;
        ASSERT_NE(om->getByName("Good" + tag), nullptr) << c.name;
        EXPECT_EQ(om->getByName("Good" + tag)->getZOrder(), 7) << c.name;
        // One element when only an attribute was bad and P survives, none when the element itself
        // was refused, as with the unknown type Gauge.
        EXPECT_TRUE(om->getByName("Bad")->get2DElements().size() <= 1) << c.name;
        // Later rows use the names Bad, P and L again, and an overlay name still in use would make
        // the parser skip the new block.
        om->destroy("Bad");
        om->destroyAllOverlayElements();
    }
    // The nested element of a non-container was dropped, its attributes not applied to the leaf.
    EXPECT_FALSE(om->hasOverlayElement("Q"));

    // Outside any overlay: a lone "template", a duplicate overlay and garbage.
    log.entries.clear();
    // Good0 is left over from the first row above, so this one is a duplicate: its block is passed
    // over up to the matching brace, Lost included, and After still gets made.
    parse("top.overlay", "template\nwhatever this is\noverlay Good0\n{\ncontainer Panel(Lost)\n{\n}\n}\noverlay After\n{\n}\n");
    EXPECT_EQ(logged("Bad overlay script line: 'template'"), 1);
    EXPECT_EQ(logged("Bad overlay script line: 'whatever this is'"), 1);
    EXPECT_EQ(logged("Skipping overlay 'Good0' in top.overlay"), 1);
    EXPECT_FALSE(om->hasOverlayElement("Lost")) << "the duplicate overlay's block is skipped";
    EXPECT_NE(om->getByName("After"), nullptr);
}

// The include chain closes on itself twice: a reads b, b reads a again and then c, c reads self,
// and self reads itself. A script has to count as loaded before its own includes are followed, or
// these would recurse without end. The file name may stand in angle brackets, parentheses, quotes
// or bare.
TEST_F(OverlayScriptTest, IncludesAreReadOnceAndCyclesStop) {
    dir.write("a.overlay", "#include <b.overlay>\noverlay FromA\n{\n}\n");
    dir.write("b.overlay", "#include (a.overlay)\n#include \"c.overlay\"\noverlay FromB\n{\n}\n");
    dir.write("c.overlay", "#include self.overlay\n");
    dir.write("self.overlay", "#include self.overlay\noverlay Self\n{\nzorder 3\n}\n");
    // Ends inside two open blocks, so the end of the text must do for both missing braces.
    dir.write("broken.overlay", "overlay Broken\n{\ncontainer Panel(B)\n{\nmaterial Missing\n");
    ResourceGroupManager& rgm = ResourceGroupManager::getSingleton();
    rgm.addResourceLocation(dir.file(""), "FileSystem", "Scripts");
    // Group initialisation parses every script; none of their problems may stop it.
    ASSERT_NO_THROW(rgm.initialiseResourceGroup("Scripts"));

    EXPECT_NE(om->getByName("FromA"), nullptr);
    EXPECT_NE(om->getByName("FromB"), nullptr);
    ASSERT_NE(om->getByName("Self"), nullptr);
    EXPECT_EQ(om->getByName("Self")->getZOrder(), 3);
    EXPECT_NE(om->getByName("Broken"), nullptr);
    EXPECT_EQ(logged("Bad element attribute line: 'material Missing' for element B in overlay Broken"), 1);
    // At least once, since the test does not fix the order in which the group reads its files, and
    // a loaded script can be met by more than one route.
    EXPECT_GE(logged("Skipping loading overlay include: 'a.overlay as it is already loaded."), 1);
    EXPECT_GE(logged("Skipping loading overlay include: 'self.overlay as it is already loaded."), 1);

    // Forgetting the parsed scripts lets them be read again.
    om->destroyAll();
    DataStreamPtr again = rgm.openResource("self.overlay", "Scripts");
    om->parseScript(again, "Scripts");
    // destroyAll removed the first Self, so finding it proves that the script was parsed again and
    // not skipped as loaded.
    EXPECT_NE(om->getByName("Self"), nullptr);
}

TEST_F(OverlayScriptTest, TheStatisticsOverlayOfTheMediaFolderParsesCleanly) {
    ResourceGroupManager& rgm = ResourceGroupManager::getSingleton();
    rgm.addResourceLocation(std::string(ZORV_TEST_DATA_DIR) + "/../../media", "FileSystem", "Media");
    rgm.initialiseResourceGroup("Media");

    Overlay* stats = om->getByName("Zorv/Stats");
    ASSERT_NE(stats, nullptr);
    EXPECT_EQ(stats->getZOrder(), 500);
    // These prefixes cover bad attribute lines, bad script lines, skipped elements and skipped
    // overlays.
    EXPECT_EQ(logged("Bad element") + logged("Bad overlay") + logged("Skipping overlay"), 0);
    OverlayContainer* panel = stats->getChild("Zorv/Stats/Panel");
    ASSERT_NE(panel, nullptr);
    EXPECT_EQ(panel->getTypeName(), "BorderPanel");
    EXPECT_EQ(panel->getVerticalAlignment(), GVA_BOTTOM);
    EXPECT_EQ(panel->getMaterialName(), "Zorv/Stats/Background");
    const char* const lines[][2] = {{"Zorv/Stats/FPS", "FPS: -"},
                                    {"Zorv/Stats/Triangles", "Triangles: -"},
                                    {"Zorv/Stats/Batches", "Batches: -"}};
    for (const auto& line : lines) {
        OverlayElement* text = panel->getChild(line[0]);
        EXPECT_EQ(text->getTypeName(), "TextArea") << line[0];
        EXPECT_EQ(text->getParameter("font_name"), "ZorvSans") << line[0];
        EXPECT_EQ(text->getMetricsMode(), GMM_PIXELS) << line[0];
        EXPECT_EQ(text->getCaption().asUTF8(), line[1]);
    }
}
