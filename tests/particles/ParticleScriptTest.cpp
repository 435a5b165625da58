// ".particle" scripts: properties reach the system, its emitters and affectors; malformed objects
// and misplaced emitters are script errors, never exceptions or crashes.
#include <string>
#include <vector>

#include "ParticleTestSupport.h"
#include "ScriptTestSupport.h"
#include "ZorvScriptCompiler.h"

using namespace Zorv;

namespace {

// Compiles ".particle" text from strings and checks what comes out: either a template with its
// properties, emitters and affectors, or a list of script errors. The fixture hooks a recording
// listener into the shared compiler, and compile() returns the errors of that one call. One test
// reads a full template back property by property, a table of short scripts covers the error
// cases, and a last test looks at the template left behind by a broken script.
struct ParticleScriptTest : ZorvTest::ParticleTest {
    void SetUp() override {
        ParticleTest::SetUp();
        // A fatal failure in the base SetUp merely returns from it, so it has to be asked for
        // here. The compiler pointer then stays null.
        if (HasFatalFailure()) return;
        compiler = ScriptCompilerManager::getSingleton().getCompiler();
        compiler->setListener(&listener);
    }
    void TearDown() override {
        // The compiler outlives this fixture, while the listener is a member of it, so the link is
        // cut first. The null check covers a SetUp that stopped early.
        if (compiler) compiler->setListener(nullptr);
        ParticleTest::TearDown();
    }
    std::vector<std::string> compile(const std::string& text) {
        // Without this, a second call in the same test would return the errors of the first as
        // well.
        listener.errors.clear();
        // The file name given here turns up in the error texts and as the origin of the templates.
        compiler->compile(text, "test.particle", "General");
        return listener.errors;
    }
    ScriptCompiler* compiler = nullptr;
    ZorvTest::RecordingListener listener;
};

// The script sets a value for each property that is read back below, most of them different from
// the defaults, so a property that gets lost on the way shows up.
TEST_F(ParticleScriptTest, PropertiesReachTheSystemEmittersAndAffectors) {
    // Comparing with an empty list, rather than asking whether it is empty, prints the errors when
    // the test fails.
    EXPECT_EQ(compile("particle_system Zorv/Test/Full\n"
                      "{\n"
                      "    quota 250\n"
                      "    emit_emitter_quota 7\n"
                      "    material BaseWhite\n"
                      "    particle_width 3.5\n"
                      "    particle_height 2\n"
                      "    cull_each true\n"
                      "    renderer \"\"\n"
                      "    sorted true\n"
                      "    local_space true\n"
                      "    iteration_interval 0.05\n"
                      "    nonvisible_update_timeout 2\n"
                      "    emitter test_emitter\n"
                      "    {\n"
                      "        angle 30\n"
                      "        colour 1 0 0 1\n"
                      "        colour_range_end 0 0 1 0.5\n"
                      "        direction 0 2 0\n"
                      "        emission_rate 45\n"
                      "        position 1 2 3\n"
                      "        velocity_min 2\n"
                      "        velocity_max 4\n"
                      "        time_to_live 6\n"
                      "        duration_min 1\n"
                      "        duration_max 2\n"
                      "        repeat_delay 3\n"
                      "        name spark\n"
                      "        emit_emitter other\n"
                      "    }\n"
                      "    affector test_affector\n"
                      "    {\n"
                      "    }\n"
                      "}\n"),
              std::vector<std::string>{});
    ParticleSystem* t = psm->getTemplate("Zorv/Test/Full");
    ASSERT_NE(t, nullptr);
    EXPECT_EQ(t->getOrigin(), "test.particle");
    EXPECT_EQ(t->getParticleQuota(), 250u);
    EXPECT_EQ(t->getEmittedEmitterQuota(), 7u);
    EXPECT_EQ(t->getMaterialName(), "BaseWhite");
    EXPECT_FLOAT_EQ(t->getDefaultWidth(), 3.5f);
    EXPECT_FLOAT_EQ(t->getDefaultHeight(), 2.0f);
    EXPECT_TRUE(t->getCullIndividually());
    EXPECT_EQ(t->getRenderer(), nullptr);
    EXPECT_TRUE(t->getSortingEnabled());
    EXPECT_TRUE(t->getKeepParticlesInLocalSpace());
    EXPECT_FLOAT_EQ(t->getIterationInterval(), 0.05f);
    EXPECT_FLOAT_EQ(t->getNonVisibleUpdateTimeout(), 2.0f);
    ASSERT_EQ(t->getNumEmitters(), 1u);
    ParticleEmitter* e = t->getEmitter(0);
    EXPECT_EQ(e->getType(), "test_emitter");
    EXPECT_NEAR(e->getAngle().valueDegrees(), 30.0f, 1e-4f) << "degrees are the script angle unit";
    // As a parameter the angle is text in degrees, the same unit as in the script.
    EXPECT_EQ(e->getParameter("angle"), "30");
    EXPECT_EQ(e->getColourRangeStart(), ColourValue(1, 0, 0, 1));
    EXPECT_EQ(e->getColourRangeEnd(), ColourValue(0, 0, 1, 0.5f));
    EXPECT_EQ(e->getDirection(), Vector3::UNIT_Y) << "normalised";
    EXPECT_FLOAT_EQ(e->getEmissionRate(), 45.0f);
    EXPECT_EQ(e->getPosition(), Vector3(1, 2, 3));
    EXPECT_FLOAT_EQ(e->getMinParticleVelocity(), 2.0f);
    EXPECT_FLOAT_EQ(e->getMaxParticleVelocity(), 4.0f);
    // The script has a single time_to_live, which must set both ends of the range.
    EXPECT_FLOAT_EQ(e->getMinTimeToLive(), 6.0f);
    EXPECT_FLOAT_EQ(e->getMaxTimeToLive(), 6.0f);
    EXPECT_FLOAT_EQ(e->getMinDuration(), 1.0f);
    EXPECT_FLOAT_EQ(e->getMaxDuration(), 2.0f);
    EXPECT_FLOAT_EQ(e->getMinRepeatDelay(), 3.0f);
    EXPECT_EQ(e->getName(), "spark");
    EXPECT_EQ(e->getEmittedEmitter(), "other");
    ASSERT_EQ(t->getNumAffectors(), 1u);
    EXPECT_EQ(t->getAffector(0)->getType(), "test_affector");
}

struct ErrorCase {
    const char* name;
    const char* script;
    // Expected beginnings of the messages in the order reported, written as code@file:line and,
    // where given, the start of the text.
    std::vector<std::string> errors;
};

// GoogleTest finds this by its name and signature and prints the case name instead of the raw
// bytes of the struct.
void PrintTo(const ErrorCase& c, std::ostream* os) { *os << c.name; }

// The fixture already derives from the GoogleTest base class, so the parameter comes in through
// WithParamInterface; TestWithParam would bring in that base a second time.
struct ParticleScriptErrorTest : ParticleScriptTest, ::testing::WithParamInterface<ErrorCase> {};

TEST_P(ParticleScriptErrorTest, IsReportedAsAScriptError) {
    const ErrorCase& c = GetParam();
    std::vector<std::string> got = compile(c.script);
    // Stops on a different number of errors, which also keeps the index into c.errors valid below.
    // The message lists all that was reported.
    ASSERT_EQ(got.size(), c.errors.size()) << ::testing::PrintToString(got);
    // Compares just the expected beginning, so the rest of a message may change. A message that is
    // too short gives a shorter substr and fails without throwing.
    for (size_t i = 0; i < got.size(); ++i) EXPECT_EQ(got[i].substr(0, c.errors[i].size()), c.errors[i]) << got[i];
}

INSTANTIATE_TEST_SUITE_P(
    Cases, ParticleScriptErrorTest,
    ::testing::Values(
        ErrorCase{"NoName", "particle_system\n{\n}\n", {"5@test.particle:1"}},
        ErrorCase{"EmptyPropertyEndsTheObject", "particle_system P\n{\n quota\n bogus 1\n}\n", {"0@test.particle:3"}},
        ErrorCase{"EmptyMaterial", "particle_system P\n{\n material\n}\n", {"0@test.particle:3"}},
        ErrorCase{"UnknownProperty", "particle_system P\n{\n bogus 1\n quota 5\n}\n", {"7@test.particle:3"}},
        // Scripts are outside input: a quota is a bounded allocation, an interval a bounded loop.
        ErrorCase{"HugeQuota", "particle_system P\n{\n quota 4000000000\n}\n", {"7@test.particle:3 quota must be"}},
        ErrorCase{"NegativeQuota", "particle_system P\n{\n quota -5\n}\n", {"7@test.particle:3 quota must be"}},
        ErrorCase{"HugeEmitterQuota", "particle_system P\n{\n emit_emitter_quota 1e9\n}\n",
                  {"7@test.particle:3 emit_emitter_quota must be"}},
        ErrorCase{"TinyIterationInterval", "particle_system P\n{\n iteration_interval 1e-12\n}\n",
                  {"7@test.particle:3 iteration_interval must be"}},
        ErrorCase{"UnknownRenderer", "particle_system P\n{\n renderer nothing_like_it\n}\n",
                  {"7@test.particle:3 Cannot find requested renderer type."}},
        ErrorCase{"EmitterWithoutType", "particle_system P\n{\n emitter\n {\n }\n}\n", {"0@test.particle:3"}},
        ErrorCase{"UnknownEmitterType", "particle_system P\n{\n emitter warp\n {\n }\n}\n",
                  {"6@test.particle:3 Cannot find requested emitter type."}},
        ErrorCase{"UnknownAffectorType", "particle_system P\n{\n affector warp\n {\n }\n}\n",
                  {"6@test.particle:3 Cannot find requested affector type."}},
        ErrorCase{"UnknownEmitterProperty",
                  "particle_system P\n{\n emitter test_emitter\n {\n  bogus 1\n  emission_rate 3\n }\n}\n",
                  {"7@test.particle:5"}},
        // Outside a particle system the word after "emitter" is its name: no type.
        ErrorCase{"TopLevelEmitter", "emitter test_emitter\n{\n emission_rate 3\n}\n", {"0@test.particle:1"}},
        ErrorCase{"TopLevelEmitterWithType", "emitter E test_emitter\n{\n emission_rate 3\n}\n",
                  {"9@test.particle:1 token \"emitter\" is not recognized"}},
        ErrorCase{"EmitterInsideEmitter",
                  "particle_system P\n{\n emitter test_emitter\n {\n  emitter test_emitter\n  {\n  }\n }\n}\n",
                  {"9@test.particle:5"}},
        ErrorCase{"AffectorInsideMaterial",
                  "material M\n{\n technique\n {\n  pass\n  {\n   affector test_affector\n   {\n   }\n  }\n }\n}\n",
                  {"0@test.particle:7"}},
        ErrorCase{"AffectorWithTypeInsideMaterial",
                  "material M\n{\n technique\n {\n  pass\n  {\n   affector A test_affector\n   {\n   }\n  }\n }\n}\n",
                  {"9@test.particle:7"}},
        ErrorCase{"DuplicateTemplate", "particle_system P\n{\n}\nparticle_system P\n{\n}\n",
                  {"6@test.particle:4 ParticleSystem template with name 'P' already exists."}}),
    [](const ::testing::TestParamInfo<ErrorCase>& info) { return std::string(info.param.name); });

// The template still exists and keeps what came before the empty quota, here the width 7. The
// height after it stays at the default 100, and the emitter is never created. The returned errors
// are not looked at, as the table above covers them.
TEST_F(ParticleScriptTest, AnEmptyPropertyLeavesTheRestOfTheObjectUntranslated) {
    compile("particle_system P\n{\n particle_width 7\n quota\n particle_height 9\n emitter test_emitter\n {\n }\n}\n");
    ParticleSystem* t = psm->getTemplate("P");
    ASSERT_NE(t, nullptr);
    EXPECT_FLOAT_EQ(t->getDefaultWidth(), 7.0f);
    EXPECT_FLOAT_EQ(t->getDefaultHeight(), 100.0f);
    EXPECT_EQ(t->getNumEmitters(), 0u);
}

} // namespace
