// The capability model and the ".rendercaps" database: bit arithmetic, vendors, the log report,
// the parser's error cases, a write/read round trip, and custom capabilities through Root.
#include <gtest/gtest.h>

#include <memory>

#include "NullRenderSystemFixture.h"
#include "ZorvDataStream.h"
#include "ZorvException.h"
#include "ZorvLogManager.h"
#include "ZorvRenderSystemCapabilities.h"
#include "ZorvRenderSystemCapabilitiesManager.h"
#include "ZorvRenderSystemCapabilitiesSerializer.h"
#include "ZorvTestSupport.h"

using namespace Zorv;
using ZorvTest::CapturingLogListener;

namespace {

// A default log that tests read back, and the capabilities database the parser fills.
class CapabilitiesTest : public ::testing::Test {
protected:
    // The log made here is the one getDefaultLog() returns later, and the listener copies its
    // messages into log.entries. Nearly every check on messages in these tests reads that list and
    // not the file on disk.
    void SetUp() override {
        logs.createLog(dir.file("caps.log"), true, false, false)->addListener(&log);
    }

    // The stream is built from a raw pointer and a length, so the characters need an owner that
    // lasts beyond this call. Each text sits behind its own unique_ptr in a member of the fixture:
    // when the vector grows it moves the pointers, while the strings and their characters stay at
    // the same address. Keeping the strings directly in the vector would break this, above all for
    // short ones stored inside the string object.
    DataStreamPtr stream(const std::string& name, const std::string& text) {
        texts.push_back(std::make_unique<std::string>(text));
        return DataStreamPtr(new MemoryDataStream(name, &(*texts.back())[0], texts.back()->size()));
    }
    // The name given to the stream comes back in the parser's messages, so the expected texts
    // below contain "test.rendercaps". Parsed sets are not returned; tests fetch them from
    // manager.
    void parse(const std::string& text, const std::string& name = "test.rendercaps") {
        DataStreamPtr s = stream(name, text);
        serializer.parseScript(s);
    }
    // Matches only at the start of a message and keeps log order, so front() is the first problem
    // reported. A message shorter than the prefix compares unequal and is left out.
    std::vector<std::string> messages(const std::string& prefix) const {
        std::vector<std::string> out;
        for (const auto& e : log.entries)
            if (e.message.compare(0, prefix.size(), prefix) == 0) out.push_back(e.message);
        return out;
    }

    // Declared first and so destroyed last: the folder outlives the log manager that keeps a file
    // in it.
    ZorvTest::TempDir dir{"caps"};
    // Comes before the manager and the serializer, so a log exists for as long as they do.
    LogManager logs;
    CapturingLogListener log;
    // The serializer has no reference to this object, yet the sets it parses turn up here: the
    // manager is reached as a singleton. It must therefore exist before parse() is called, and
    // each test starts with an empty one.
    RenderSystemCapabilitiesManager manager;
    RenderSystemCapabilitiesSerializer serializer;
    std::vector<std::unique_ptr<std::string>> texts;
};

} // namespace

TEST(RenderSystemCapabilities, BitsOfEachCategoryAreIndependent) {
    RenderSystemCapabilities caps;
    // Bit 0 of categories 0, 1 and 2: the same bit, three different capabilities.
    caps.setCapability(RSC_TEXTURE_COMPRESSION);
    // A capability value holds its category in the top four bits and a single bit in the lower 28.
    // Comparing the low bits alone would make all three of these checks true.
    EXPECT_TRUE(caps.hasCapability(RSC_TEXTURE_COMPRESSION));
    EXPECT_FALSE(caps.hasCapability(RSC_AUTOMIPMAP));
    EXPECT_FALSE(caps.hasCapability(RSC_PERSTAGECONSTANT));

    caps.setCapability(RSC_HWRENDER_TO_VERTEX_BUFFER); // the highest bit of category 0
    caps.setCapability(RSC_GL1_5_NOHWOCCLUSION);
    // Clearing one bit must leave the others alone, both in the same category and in other ones,
    // which the next lines check.
    caps.unsetCapability(RSC_TEXTURE_COMPRESSION);
    EXPECT_FALSE(caps.hasCapability(RSC_TEXTURE_COMPRESSION));
    EXPECT_TRUE(caps.hasCapability(RSC_HWRENDER_TO_VERTEX_BUFFER));
    EXPECT_TRUE(caps.hasCapability(RSC_GL1_5_NOHWOCCLUSION));
    EXPECT_FALSE(caps.hasCapability(RSC_GEOMETRY_PROGRAM));
    EXPECT_FALSE(caps.hasCapability(RSC_PBUFFER));

    // The values spell out the layout. 0x08000000 is category 0, bit 27, the last bit below the
    // category field; 0x10000010 is category 1, bit 4; 0x30000004 is category 3, bit 2.
    EXPECT_EQ(static_cast<uint32>(RSC_HWRENDER_TO_VERTEX_BUFFER), 0x08000000u);
    EXPECT_EQ(static_cast<uint32>(RSC_FIXED_FUNCTION), 0x10000010u);
    EXPECT_EQ(static_cast<uint32>(RSC_FBO), 0x30000004u);
    // Relevance is kept apart from the capability bits. The common category counts as relevant in
    // a fresh object, while the GL one has to be switched on with setCategoryRelevant, as the log
    // test does.
    EXPECT_TRUE(caps.isCategoryRelevant(CAPS_CATEGORY_COMMON_2));
    EXPECT_FALSE(caps.isCategoryRelevant(CAPS_CATEGORY_GL));
    // One render target is the starting value, not zero, since nothing in this test has set it.
    EXPECT_EQ(caps.getNumMultiRenderTargets(), 1u);
}

// Names come out in lower case and are matched without regard to case on the way in. A name that
// is not known gives GPU_UNKNOWN and no exception.
TEST(RenderSystemCapabilities, VendorsByName) {
    EXPECT_EQ(RenderSystemCapabilities::vendorToString(GPU_IMAGINATION_TECHNOLOGIES), "imagination technologies");
    EXPECT_EQ(RenderSystemCapabilities::vendorFromString("NVidia"), GPU_NVIDIA);
    EXPECT_EQ(RenderSystemCapabilities::vendorFromString("apple"), GPU_APPLE);
    EXPECT_EQ(RenderSystemCapabilities::vendorFromString("voodoo"), GPU_UNKNOWN);
    // Runs over the whole enum, so a vendor added without a name of its own, or with the name of
    // another, fails here because it comes back as a different value.
    for (int v = 0; v < GPU_VENDOR_COUNT; ++v) {
        GPUVendor vendor = static_cast<GPUVendor>(v);
        EXPECT_EQ(RenderSystemCapabilities::vendorFromString(RenderSystemCapabilities::vendorToString(vendor)), vendor);
    }
}

TEST_F(CapabilitiesTest, LogReportsEveryCapabilityInOrder) {
    RenderSystemCapabilities caps;
    caps.setRenderSystemName("Null Render System");
    caps.setVendor(GPU_NVIDIA);
    caps.setDeviceName("Test Device");
    caps.parseDriverVersionFromString("1.2.3.4");
    // A mix of set and unset capabilities, so that the expected report contains both "yes" and
    // "no" and a line printed for the wrong bit is noticed.
    for (Capabilities c : {RSC_HWSTENCIL, RSC_TWO_SIDED_STENCIL, RSC_VERTEX_PROGRAM, RSC_TEXTURE_COMPRESSION,
                           RSC_TEXTURE_COMPRESSION_DXT, RSC_NON_POWER_OF_2_TEXTURES, RSC_FBO})
        caps.setCapability(c);
    caps.setStencilBufferBitDepth(8);
    caps.setVertexProgramConstantFloatCount(256);
    // Added in the opposite order to the one expected in the report, "arbvp1 glsl": the profiles
    // are kept sorted, not in order of insertion.
    caps.addShaderProfile("glsl");
    caps.addShaderProfile("arbvp1");
    // Only changes the wording of the texture line to "yes (limited)"; the "yes" itself comes from
    // RSC_NON_POWER_OF_2_TEXTURES set above.
    caps.setNonPOW2TexturesLimited(true);
    caps.setNumMultiRenderTargets(4);
    caps.setMaxPointSize(64.5f);
    caps.setNumTextureUnits(8);
    // Without this the report would lack the GL lines at its end, from the 1.5 workaround to the
    // occlusion one. The DirectX line is missing from the list below because its category has not
    // been marked yet.
    caps.setCategoryRelevant(CAPS_CATEGORY_GL, true);
    // Drops whatever was logged during setup, since the whole list is compared below and one
    // earlier message would shift every line.
    log.entries.clear();
    caps.log(logs.getDefaultLog());

    std::vector<std::string> lines;
    for (const auto& e : log.entries) {
        EXPECT_EQ(e.level, MESSAGE_NORMAL);
        lines.push_back(e.message);
    }
    // The full report, compared as one list, so a missing, extra or moved line fails. Stencil
    // depth appears twice on purpose: as a detail under the hardware stencil line and again among
    // the plain numbers further down. A new line in the report must be added here at the same
    // position.
    const std::vector<std::string> expected = {
        "RenderSystem capabilities",
        "-------------------------",
        "RenderSystem Name: Null Render System",
        "GPU Vendor: nvidia",
        "Device Name: Test Device",
        "Driver Version: 1.2.3.4",
        " * Fixed function pipeline: no",
        " * Hardware generation of mipmaps: no",
        " * Texture blending: no",
        " * Anisotropic texture filtering: no",
        " * Dot product texture operation: no",
        " * Cube mapping: no",
        " * Hardware stencil buffer: yes",
        "   - Stencil depth: 8",
        "   - Two sided stencil support: yes",
        "   - Wrap stencil values: no",
        " * Hardware vertex / index buffers: no",
        " * Vertex programs: yes",
        " * Number of floating-point constants for vertex programs: 256",
        " * Number of integer constants for vertex programs: 0",
        " * Number of boolean constants for vertex programs: 0",
        " * Fragment programs: no",
        " * Number of floating-point constants for fragment programs: 0",
        " * Number of integer constants for fragment programs: 0",
        " * Number of boolean constants for fragment programs: 0",
        " * Geometry programs: no",
        " * Number of floating-point constants for geometry programs: 0",
        " * Number of integer constants for geometry programs: 0",
        " * Number of boolean constants for geometry programs: 0",
        " * Supported Shader Profiles: arbvp1 glsl",
        " * Texture Compression: yes",
        "   - DXT: yes",
        "   - VTC: no",
        "   - PVRTC: no",
        " * Scissor Rectangle: no",
        " * Hardware Occlusion Query: no",
        " * User clip planes: no",
        " * VET_UBYTE4 vertex element type: no",
        " * Infinite far plane projection: no",
        " * Hardware render-to-texture: no",
        " * Floating point textures: no",
        " * Non-power-of-two textures: yes (limited)",
        " * Volume textures: no",
        " * Multiple Render Targets: 4",
        "   - With different bit depths: no",
        " * Point Sprites: no",
        " * Extended point parameters: no",
        " * Max Point Size: 64.5",
        " * Vertex texture fetch: no",
        " * Number of world matrices: 0",
        " * Number of texture units: 8",
        " * Stencil buffer depth: 8",
        " * Number of vertex blend matrices: 0",
        "   - Max vertex textures: 0",
        "   - Vertex textures shared: no",
        " * Render to Vertex Buffer : no",
        " * GL 1.5 without VBO workaround: no",
        " * Frame Buffer objects: yes",
        " * Frame Buffer objects (ARB extension): no",
        " * Frame Buffer objects (ATI extension): no",
        " * PBuffer support: no",
        " * GL 1.5 without HW-occlusion workaround: no",
    };
    EXPECT_EQ(lines, expected);

    // Without a stencil buffer its details are left out.
    caps.unsetCapability(RSC_HWSTENCIL);
    // The DirectX category is printed after the GL one, which stays switched on, so its line
    // becomes the last of the report.
    caps.setCategoryRelevant(CAPS_CATEGORY_D3D9, true);
    log.entries.clear();
    caps.log(logs.getDefaultLog());
    // The search text matches only the indented detail. The later line reads "Stencil buffer
    // depth" and is printed even without a hardware stencil buffer, so it must not be caught by
    // this check.
    EXPECT_FALSE(log.contains("Stencil depth"));
    EXPECT_EQ(log.entries.back().message, " * DirectX per stage constants: no");
}

TEST_F(CapabilitiesTest, ParsesSettingsOfEveryKind) {
    // One body with a setting of each kind: free text, version, vendor, number, flag, real number,
    // capability bit and shader profile. Every setting stands on a line of its own, as keyword and
    // value.
    parse("render_system_capabilities \"Full\"\n"
          "{\n"
          "\trender_system_name Null Render System\n"
          "\tdevice_name   Three   Word\tDevice\n"
          "\tdriver_version 10.2\n"
          "\tvendor ATI\n"
          "\tnum_texture_units 6\n"
          "\tnon_pow2_textures_limited true\n"
          "\tmax_point_size 2.5\n"
          "\thwstencil true\n"
          "\tautomipmap false\n"
          "\tgeometry_program yes\n"
          "\tshader_profile gp4\n"
          "\tshader_profile arbfp1\n"
          "}\n");
    // Sets are looked up by the quoted name of their header, here without the quotes.
    const RenderSystemCapabilities* caps = manager.loadParsedCapabilities("Full");
    ASSERT_NE(caps, nullptr);
    EXPECT_EQ(caps->getRenderSystemName(), "Null Render System");
    // The three spaces and the tab in the script come back as single spaces. A device name that
    // depends on its exact spacing would therefore not survive being read.
    EXPECT_EQ(caps->getDeviceName(), "Three Word Device");
    // Parts of a version that are not given count as zero, so 10.2 becomes 10.2.0.0.
    EXPECT_EQ(caps->getDriverVersion().toString(), "10.2.0.0");
    EXPECT_EQ(caps->getVendor(), GPU_ATI);
    EXPECT_EQ(caps->getNumTextureUnits(), 6u);
    EXPECT_TRUE(caps->getNonPOW2TexturesLimited());
    EXPECT_FLOAT_EQ(caps->getMaxPointSize(), 2.5f);
    EXPECT_TRUE(caps->hasCapability(RSC_HWSTENCIL));
    // An explicit false is accepted as a value and leaves the bit clear; it is not reported as an
    // error.
    EXPECT_FALSE(caps->hasCapability(RSC_AUTOMIPMAP));
    // The script says "yes" here, which is taken as true just like the word "true".
    EXPECT_TRUE(caps->hasCapability(RSC_GEOMETRY_PROGRAM));
    // A repeated shader_profile line adds to the set instead of replacing the earlier value. The
    // expected order is the sorted one, not that of the script.
    EXPECT_EQ(caps->getSupportedShaderProfiles(), (RenderSystemCapabilities::ShaderProfiles{"arbfp1", "gp4"}));
    EXPECT_TRUE(messages("Error in .rendercaps").empty());
    EXPECT_TRUE(log.contains("Created RenderSystemCapabilitiesFull"));
}

namespace {

// Each case patches one valid document and names the set it expects (or none) and the one
// message about the problem.
struct ParseCase {
    // Becomes the last part of the gtest name, so it has to be unique in the table and may hold
    // only letters, digits and underscores.
    const char* name;
    const char* text;
    const char* setName;    // the set that must exist afterwards, or null
    unsigned int texUnits;  // its texture units: 4 when the body reached it
    const char* message;    // the logged problem, or null for none
};
// Test names and failure messages show the case, not its bytes.
void PrintTo(const ParseCase& c, std::ostream* os) { *os << c.name; }

const char* const kValid = "render_system_capabilities \"Set\"\n{\n\tnum_texture_units 4\n}\n";

const ParseCase kParseCases[] = {
    {"Valid", kValid, "Set", 4, nullptr},
    {"CommentsAndBlankLinesAnywhere",
     "// leading comment\n\nrender_system_capabilities \"Set\"\n// between header and brace\n{\n  // inside\n"
     "\tnum_texture_units 4\n\n}\n// trailing\n",
     "Set", 4, nullptr},
    {"MissingClosingBrace", "render_system_capabilities \"Set\"\n{\n\tnum_texture_units 4\n", "Set", 0,
     "Error in .rendercaps test.rendercaps : Bad .rendercaps file. Were not able to find a '}'"},
    {"MissingOpeningBrace", "render_system_capabilities \"Set\"\n", "Set", 0,
     "Error in .rendercaps test.rendercaps : Bad .rendercaps file. Were not able to find a '{'"},
    {"TextInsteadOfBrace", "render_system_capabilities \"Set\"\n{ num_texture_units 4\n{\n\tnum_texture_units 4\n}\n",
     "Set", 4, "Error in .rendercaps test.rendercaps:2 : Expected '{' got: { num_texture_units 4. Continuing to next line."},
    {"WrongFirstKeyword", "capabilities \"Set\"\n{\n}\n", nullptr, 0,
     "Error in .rendercaps test.rendercaps:1 : The first keyword must be render_system_capabilities. "
     "RenderSystemCapabilities NOT created!"},
    {"UnquotedName", "render_system_capabilities Set\n{\n}\n", nullptr, 0,
     "Error in .rendercaps test.rendercaps:1 : The argument to render_system_capabilities must be a quote delimited "
     "(\"...\") string. RenderSystemCapabilities NOT created!"},
    {"LoneQuote", "render_system_capabilities \"\n{\n}\n", nullptr, 0,
     "Error in .rendercaps test.rendercaps:1 : The argument to render_system_capabilities must be a quote delimited "
     "(\"...\") string. RenderSystemCapabilities NOT created!"},
    {"Empty", "\n// nothing\n", nullptr, 0, "Error in .rendercaps test.rendercaps : The file is empty"},
    {"KeywordWithoutValue", "render_system_capabilities \"Set\"\n{\n\tnum_texture_units\n}\n", "Set", 0,
     "Error in .rendercaps test.rendercaps:3 : No parameters given for the capability keyword"},
    {"UnknownKeyword", "render_system_capabilities \"Set\"\n{\n\twarp_drive true\n}\n", "Set", 0,
     "Error in .rendercaps test.rendercaps:3 : Can't find the type for keyword: warp_drive"},
};

// CapabilitiesTest already derives from testing::Test, so only the parameter interface is added.
// Deriving from TestWithParam as well would bring in a second Test base.
class RenderCapsParseTest : public CapabilitiesTest, public ::testing::WithParamInterface<ParseCase> {};

} // namespace

TEST_P(RenderCapsParseTest, ReportsTheProblemAndKeepsWhatItCan) {
    const ParseCase& c = GetParam();
    parse(c.text);
    // Collects only the parser's own complaints; ordinary messages, such as the one about a
    // created set, do not start with this prefix.
    std::vector<std::string> errors = messages("Error in .rendercaps");
    if (c.message) {
        // Fatal, because front() on an empty list in the next line would be undefined.
        ASSERT_FALSE(errors.empty());
        // Only the first complaint is compared. A broken header may lead to further messages about
        // the lines that follow it, and these are left open.
        EXPECT_EQ(errors.front(), c.message);
    } else {
        // The streamed text is evaluated only when the check fails, and then there is at least one
        // entry, so front() is valid.
        EXPECT_TRUE(errors.empty()) << errors.front();
    }
    if (c.setName) {
        const RenderSystemCapabilities* caps = manager.loadParsedCapabilities(c.setName);
        ASSERT_NE(caps, nullptr);
        EXPECT_EQ(caps->getNumTextureUnits(), c.texUnits);
    } else {
        // A refused header must leave nothing behind. The check is meaningful because each case
        // runs with a manager of its own.
        EXPECT_TRUE(manager.getCapabilities().empty());
    }
}

// The last argument turns the name field into the test name; without it gtest would number the
// cases.
INSTANTIATE_TEST_SUITE_P(RenderSystemCapabilitiesSerializer, RenderCapsParseTest, ::testing::ValuesIn(kParseCases),
                         [](const ::testing::TestParamInfo<ParseCase>& info) { return std::string(info.param.name); });

// The first set with a name wins. The body of the second "Dup" still has to be read past, so that
// its 9 units do not end up in the first set and the parser is in the right place for "After".
TEST_F(CapabilitiesTest, LaterSetOfATakenNameIsDroppedWithAWarning) {
    parse("render_system_capabilities \"Dup\"\n{\n\tnum_texture_units 3\n}\n"
          "render_system_capabilities \"Dup\"\n{\n\tnum_texture_units 9\n}\n"
          "render_system_capabilities \"After\"\n{\n\tnum_texture_units 5\n}\n");
    ASSERT_EQ(manager.getCapabilities().size(), 2u);
    EXPECT_EQ(manager.loadParsedCapabilities("Dup")->getNumTextureUnits(), 3u);
    EXPECT_EQ(manager.loadParsedCapabilities("After")->getNumTextureUnits(), 5u);
    EXPECT_TRUE(log.contains("capabilities named 'Dup' already exist"));
    // An unknown name gives null and does not throw, so callers have to check the result.
    EXPECT_EQ(manager.loadParsedCapabilities("Nope"), nullptr);
}

TEST_F(CapabilitiesTest, WrittenSetReadsBackUnchanged) {
    RenderSystemCapabilities caps;
    caps.setRenderSystemName("Null Render System");
    caps.setDeviceName("Round Trip Device");
    caps.parseDriverVersionFromString("3.1.4.1");
    caps.setVendor(GPU_IMAGINATION_TECHNOLOGIES);
    // Picked from several categories and including the highest bit of category 0, so an error in
    // writing one category or the end of its range shows up.
    for (Capabilities c : {RSC_FIXED_FUNCTION, RSC_BLENDING, RSC_GEOMETRY_PROGRAM, RSC_HWRENDER_TO_VERTEX_BUFFER,
                           RSC_TEXTURE_COMPRESSION_PVRTC, RSC_PBUFFER, RSC_PERSTAGECONSTANT})
        caps.setCapability(c);
    caps.addShaderProfile("vs_3_0");
    caps.addShaderProfile("arbvp1");
    caps.setMaxPointSize(12.25f);
    caps.setNonPOW2TexturesLimited(true);
    // From here on the fifteen counts get the values 1 to 15, each used once. Two fields swapped
    // in writing or reading would therefore give a different list below.
    caps.setNumWorldMatrices(1);
    caps.setNumTextureUnits(2);
    caps.setStencilBufferBitDepth(3);
    caps.setNumVertexBlendMatrices(4);
    caps.setNumMultiRenderTargets(5);
    caps.setVertexProgramConstantFloatCount(6);
    caps.setVertexProgramConstantIntCount(7);
    caps.setVertexProgramConstantBoolCount(8);
    caps.setFragmentProgramConstantFloatCount(9);
    caps.setFragmentProgramConstantIntCount(10);
    caps.setFragmentProgramConstantBoolCount(11);
    caps.setGeometryProgramConstantFloatCount(12);
    caps.setGeometryProgramConstantIntCount(13);
    caps.setGeometryProgramConstantBoolCount(14);
    caps.setNumVertexTextureUnits(15);

    const std::string file = dir.file("written.rendercaps");
    // The set is written under a name given here, as RenderSystemCapabilities is not told it in
    // this test. That name is the key for the lookup after parsing.
    serializer.writeScript(&caps, "Written", file);
    const std::string text = ZorvTest::readFile(file);
    // Pins the layout the parser depends on: a quoted name, the brace alone on its line, then one
    // setting per line.
    const std::string head = "render_system_capabilities \"Written\"\n{\n\trender_system_name Null Render System\n\n";
    EXPECT_EQ(text.substr(0, head.size()), head);
    parse(text, "written.rendercaps");
    // Stops the test on any complaint and shows the first one, which tells more than the field
    // comparisons that would fail after it.
    ASSERT_TRUE(messages("Error in .rendercaps").empty()) << messages("Error in .rendercaps").front();

    const RenderSystemCapabilities* back = manager.loadParsedCapabilities("Written");
    ASSERT_NE(back, nullptr);
    EXPECT_EQ(back->getRenderSystemName(), caps.getRenderSystemName());
    EXPECT_EQ(back->getDeviceName(), caps.getDeviceName());
    EXPECT_EQ(back->getDriverVersion().toString(), "3.1.4.1");
    EXPECT_EQ(back->getVendor(), GPU_IMAGINATION_TECHNOLOGIES);
    EXPECT_EQ(back->getSupportedShaderProfiles(), caps.getSupportedShaderProfiles());
    // 12.25 has an exact binary form, so a difference here comes from the text that was written
    // and not from rounding.
    EXPECT_FLOAT_EQ(back->getMaxPointSize(), 12.25f);
    EXPECT_TRUE(back->getNonPOW2TexturesLimited());
    // Left at its initial value above, so this checks that an unset flag is also false after the
    // round trip.
    EXPECT_FALSE(back->getVertexTextureUnitsShared());
    // The order must follow that of the setters above, since the position in the list is what ties
    // a count to its value.
    const std::vector<unsigned int> counts = {
        back->getNumWorldMatrices(),
        back->getNumTextureUnits(),
        back->getStencilBufferBitDepth(),
        back->getNumVertexBlendMatrices(),
        back->getNumMultiRenderTargets(),
        back->getVertexProgramConstantFloatCount(),
        back->getVertexProgramConstantIntCount(),
        back->getVertexProgramConstantBoolCount(),
        back->getFragmentProgramConstantFloatCount(),
        back->getFragmentProgramConstantIntCount(),
        back->getFragmentProgramConstantBoolCount(),
        back->getGeometryProgramConstantFloatCount(),
        back->getGeometryProgramConstantIntCount(),
        back->getGeometryProgramConstantBoolCount(),
        back->getNumVertexTextureUnits(),
    };
    EXPECT_EQ(counts, (std::vector<unsigned int>{1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15}));
    for (int cat = 0; cat < CAPS_CATEGORY_COUNT; ++cat) {
        // 28 bits per category, as the top four bits of a value hold the category. The loop also
        // visits bits that were not set, so a capability switched on by mistake while reading is
        // found as well as a lost one.
        for (int bit = 0; bit < 28; ++bit) {
            Capabilities c = static_cast<Capabilities>(ZORV_CAPS_VALUE(cat, bit));
            EXPECT_EQ(back->hasCapability(c), caps.hasCapability(c)) << "category " << cat << " bit " << bit;
        }
    }
}

TEST_F(CapabilitiesTest, UnwritableFileIsLoggedAsAnError) {
    RenderSystemCapabilities caps;
    // The parent folders do not exist, so opening the file fails. The failure is expected in the
    // log only: an exception leaving writeScript would fail this test.
    serializer.writeScript(&caps, "Lost", dir.file("no/such/folder/lost.rendercaps"));
    ASSERT_TRUE(log.contains("cannot open"));
    bool critical = false;
    // Text and level must match in the same entry. The contains() check above ignores the level,
    // and a critical message about something else must not count.
    for (const auto& e : log.entries) critical = critical || (e.message.find("cannot open") != std::string::npos &&
                                                              e.level == MESSAGE_CRITICAL);
    EXPECT_TRUE(critical);
}

// Root reads the database and hands the chosen set to the render system before it initialises.
using CustomCapabilitiesTest = ZorvTest::NullRenderSystemTest;

TEST_F(CustomCapabilitiesTest, ComeFromTheConfiguredDatabase) {
    // The first line, ahead of any section, names the set to use, and the section below it lists
    // where sets are read from. The name is looked up among the sets found there.
    const std::string config =
        dir.write("caps.cfg", "Custom Capabilities=Reduced\n[Capabilities Database]\nFileSystem=" +
                                  std::string(ZORV_TEST_DATA_DIR) + "/rendercaps\n");
    root->initialise(false, "", config);
    const RenderSystemCapabilities* caps = rs->getCapabilities();
    ASSERT_NE(caps, nullptr);
    // These values come from the chosen set, which shows that it is used in place of what the
    // render system would report about itself.
    EXPECT_EQ(caps->getDeviceName(), "Reduced Test Device");
    EXPECT_EQ(caps->getVendor(), GPU_IMAGINATION_TECHNOLOGIES);
    EXPECT_TRUE(caps->hasCapability(RSC_VERTEX_PROGRAM));
    EXPECT_FALSE(caps->hasCapability(RSC_FRAGMENT_PROGRAM));
    // The render system's own query has to agree with the custom set and not only the object it
    // hands out.
    EXPECT_TRUE(rs->_supportsVertexPrograms());
    EXPECT_TRUE(log.contains("Device Name: Reduced Test Device"));

    // This fixture creates no manager, so the one used here was set up by Root. It holds all
    // parsed sets, not just the chosen one.
    RenderSystemCapabilitiesManager& db = RenderSystemCapabilitiesManager::getSingleton();
    EXPECT_NE(db.loadParsedCapabilities("Second"), nullptr);
    EXPECT_NE(db.loadParsedCapabilities("Nested"), nullptr); // found recursively
    // A name carried by no parsed set gives null here too, while the same situation stops Root in
    // the next test.
    EXPECT_EQ(db.loadParsedCapabilities("NotARendercapsFile"), nullptr);
}

TEST_F(CustomCapabilitiesTest, WithAnUnknownNameStopInitialisation) {
    const std::string config = dir.write("caps.cfg", "Custom Capabilities=Missing\n[Capabilities Database]\nFileSystem=" +
                                                         std::string(ZORV_TEST_DATA_DIR) + "/rendercaps\n");
    // Written as try and catch because the text is checked too. An exception of another type is
    // not caught here, and gtest reports it as a failure.
    try {
        root->initialise(false, "", config);
        // Records a failure and returns from the test; it does not throw, so the handler below is
        // not entered.
        FAIL() << "initialise accepted an unknown capabilities name";
    } catch (const ItemIdentityException& e) {
        EXPECT_EQ(e.getDescription(), "Cannot load a RenderSystemCapability named Missing");
    }
    // The exception has to leave Root in its uninitialised state, not half started.
    EXPECT_FALSE(root->isInitialised());
}
