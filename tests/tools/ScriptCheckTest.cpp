// zorv-scriptcheck: the project's scripts pass; broken ones are reported with file, line and code.
#include <gtest/gtest.h>

#include <filesystem>

#include "ToolTestSupport.h"

using namespace ZorvTest;
namespace fs = std::filesystem;

namespace {

// Goes two levels up from the test data folder: /p/tests/data leads to /p/media. A trailing slash
// in the macro would use up one of the steps.
const fs::path kMedia = fs::path(ZORV_TEST_DATA_DIR).parent_path().parent_path() / "media";

TEST(ScriptCheckTest, MediaScriptsPass) {
    TempDir dir("scriptcheck");
    std::vector<std::string> args;
    // The iterator does not descend into subfolders, so the particle scripts are left to their own
    // test.
    for (const auto& e : fs::directory_iterator(kMedia))
        if (e.path().extension() == ".material" || e.path().extension() == ".program") args.push_back(e.path().string());
    // Without this a wrong or emptied folder would leave little or nothing to check.
    ASSERT_GE(args.size(), 3u);
    const ToolRun run = runTool(ZORV_TOOL_SCRIPTCHECK, args, dir);
    EXPECT_EQ(run.status, 0) << run.out << run.err;
    // Success is silent, so anything printed counts as a failure even with status 0.
    EXPECT_EQ(run.out, "");
}

#ifdef ZORV_PARTICLE_EFFECTS_PLUGIN
// Particle scripts name emitter and affector types that only a plug-in provides.
TEST(ScriptCheckTest, MediaParticleAndCompositorScriptsPassWithTheEffectsPlugin) {
    TempDir dir("scriptcheck");
    const std::vector<std::string> scripts = {(kMedia / "particles" / "zorv.particle").string(),
                                              (kMedia / "zorv.compositor").string()};
    // The run without the plug-in must fail; otherwise the second run would not show that loading
    // it makes the difference.
    const ToolRun without = runTool(ZORV_TOOL_SCRIPTCHECK, scripts, dir);
    EXPECT_EQ(without.status, 1);
    EXPECT_NE(without.out.find("Cannot find requested"), std::string::npos) << without.out;
    std::vector<std::string> args = {"--plugin", ZORV_PARTICLE_EFFECTS_PLUGIN};
    args.insert(args.end(), scripts.begin(), scripts.end());
    const ToolRun run = runTool(ZORV_TOOL_SCRIPTCHECK, args, dir);
    EXPECT_EQ(run.status, 0) << run.out << run.err;
    EXPECT_EQ(run.out, "");
}
#endif

TEST(ScriptCheckTest, ErrorsArePrintedWithFileLineAndCodeAndFailTheRun) {
    TempDir dir("scriptcheck");
    const std::string bad = dir.write("bad.material", "material Zorv/Bad\n{\n technique\n {\n  pass\n  {\n"
                                                      "   scene_blend replace\n   wobble 1\n  }\n }\n}\n");
    const std::string broken = dir.write("broken.material", "material Zorv/Broken\n{\n diffuse \"1 0 0\n}\n");
    const ToolRun run = runTool(ZORV_TOOL_SCRIPTCHECK, {bad, broken}, dir);
    EXPECT_EQ(run.status, 1);
    // Both files are reported, in argument order, so errors in the first do not stop the second
    // from being read. An unclosed quote has its line in the message and not after the path.
    EXPECT_EQ(run.out, bad + ":7: error 7 (invalid parameters): scene_blend does not support \"replace\" for argument 1\n" +
                           bad + ":8: error 9 (unknown error): token \"wobble\" is not recognized\n" + broken +
                           ": error: no matching \" found for \" at line 3\n");
    // No scripts at all is a usage error, status 2, distinct from 1 for scripts with errors.
    const ToolRun none = runTool(ZORV_TOOL_SCRIPTCHECK, {}, dir);
    EXPECT_EQ(none.status, 2);
}

} // namespace
