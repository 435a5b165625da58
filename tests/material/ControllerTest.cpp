// Controllers: the predefined functions and values, the frame-time source, and the manager's
// once-per-frame update.
#include "MaterialTestSupport.h"

#include <cmath>
#include <limits>

#include "ZorvCamera.h"
#include "ZorvControllerManager.h"
#include "ZorvGpuProgramParams.h"
#include "ZorvPredefinedControllers.h"
#include "ZorvRenderWindow.h"
#include "ZorvSceneManager.h"
#include "ZorvTextureUnitState.h"

using namespace Zorv;

namespace ZorvTest {
namespace {

// Fills both time fields with the same step, so a listener gets that step whichever field it
// reads.
FrameEvent frameOf(Real seconds) {
    FrameEvent evt;
    evt.timeSinceLastEvent = evt.timeSinceLastFrame = seconds;
    return evt;
}

// One point on a waveform: t is handed over as the phase, and expected is the height there as a
// fraction of the amplitude, from 0 at the bottom of the swing to 1 at the top.
struct WaveCase {
    const char* name;
    WaveformType type;
    Real t;
    Real expected;
};

// GoogleTest finds this by argument-dependent lookup, so it has to stay in the namespace of
// WaveCase; failures then show the case name instead of raw bytes.
void PrintTo(const WaveCase& c, std::ostream* os) { *os << c.name; }

class WaveShapeTest : public ::testing::TestWithParam<WaveCase> {};

TEST_P(WaveShapeTest, SwingsBetweenBaseAndBasePlusAmplitude) {
    const WaveCase& c = GetParam();
    // Not in delta mode: t is x × frequency + phase, here 0 + t.
    WaveformControllerFunction wave(c.type, 2.0f, 1.0f, c.t, 3.0f, false, 0.25f);
    // With base 2 and amplitude 3 the swing runs from 2 to 5: an expected 0 means 2, 0.5 means 3.5
    // and 1 means 5.
    EXPECT_NEAR(wave.calculate(0), 2.0f + 3.0f * c.expected, 1e-5f);
}

// The boundary cases fix which side owns the edge: a square wave is still high at exactly 0.5, and
// PWM is still high at exactly its duty length of 0.25. A phase of 1.3 has to act like 0.3, and a
// type outside the enum gives the middle of the swing. The lambda reuses the case names as test
// names, so they must be unique and hold only letters, digits and underscores.
INSTANTIATE_TEST_SUITE_P(
    Controllers, WaveShapeTest,
    ::testing::Values(WaveCase{"sine_quarter", WFT_SINE, 0.25f, 1.0f}, WaveCase{"sine_start", WFT_SINE, 0.0f, 0.5f},
                      WaveCase{"triangle_start", WFT_TRIANGLE, 0.0f, 0.5f},
                      WaveCase{"triangle_peak", WFT_TRIANGLE, 0.25f, 1.0f},
                      WaveCase{"triangle_trough", WFT_TRIANGLE, 0.75f, 0.0f},
                      WaveCase{"square_high_at_half", WFT_SQUARE, 0.5f, 1.0f},
                      WaveCase{"square_low", WFT_SQUARE, 0.6f, 0.0f},
                      WaveCase{"sawtooth", WFT_SAWTOOTH, 0.3f, 0.3f},
                      WaveCase{"inverse_sawtooth", WFT_INVERSE_SAWTOOTH, 0.3f, 0.7f},
                      WaveCase{"pwm_within_duty", WFT_PWM, 0.25f, 1.0f},
                      WaveCase{"pwm_after_duty", WFT_PWM, 0.3f, 0.0f},
                      WaveCase{"wrapped_phase", WFT_SAWTOOTH, 1.3f, 0.3f},
                      WaveCase{"unknown_type", static_cast<WaveformType>(7), 0.1f, 0.5f}),
    [](const ::testing::TestParamInfo<WaveCase>& info) { return std::string(info.param.name); });

TEST(ControllerFunctionTest, DeltaInputsAreSummedAndWrappedIntoTheUnitRange) {
    // Each input is doubled and added to the sum: 0.7, then 1.4 wrapped to 0.4, then 0.4 - 0.7 =
    // -0.3 wrapped to 0.7. The last input adds -1, a full turn, which leaves 0.7 where it was.
    ScaleControllerFunction scale(2.0f, true);
    EXPECT_FLOAT_EQ(scale.calculate(0.35f), 0.7f);
    EXPECT_NEAR(scale.calculate(0.35f), 0.4f, 1e-6f);
    EXPECT_NEAR(scale.calculate(-0.35f), 0.7f, 1e-6f);
    EXPECT_NEAR(scale.calculate(-0.5f), 0.7f, 1e-6f) << "a whole negative turn";

    PassthroughControllerFunction plain(false);
    // Without delta mode nothing is summed or wrapped, so values outside [0, 1) pass unchanged.
    EXPECT_FLOAT_EQ(plain.calculate(7.5f), 7.5f);

    // In delta mode the phase is where the running sum starts.
    WaveformControllerFunction saw(WFT_SAWTOOTH, 0, 1, 0.5f, 1, true);
    // With base 0 and amplitude 1 a sawtooth returns its own position: 0.5 + 0.25 = 0.75, then
    // 1.25 wrapped to 0.25.
    EXPECT_NEAR(saw.calculate(0.25f), 0.75f, 1e-6f);
    EXPECT_NEAR(saw.calculate(0.5f), 0.25f, 1e-6f);

    // The result is the position as a fraction of a 2 second sequence: 1 s gives 0.5, 2.5 s wraps
    // to 0.5 s and gives 0.25, and going back 1 s lands on 1.5 s, or 0.75.
    AnimationControllerFunction anim(2.0f);
    EXPECT_FLOAT_EQ(anim.calculate(1.0f), 0.5f);
    EXPECT_FLOAT_EQ(anim.calculate(1.5f), 0.25f);
    EXPECT_FLOAT_EQ(anim.calculate(-1.0f), 0.75f);
}

TEST(ControllerFunctionTest, NoInputMakesAWrapLoopHang) {
    const Real inf = std::numeric_limits<Real>::infinity();
    const Real nan = std::numeric_limits<Real>::quiet_NaN();
    // Subtracting 1 from 1e30 gives 1e30 again, and infinity never shrinks, so wrapping by
    // repeated subtraction would not end for these. NaN fails every comparison and needs its own
    // handling to end up in range.
    const Real inputs[] = {inf, -inf, nan, 1e30f, -1e30f, 16777218.0f, -16777218.0f, -1e-9f, 3.4e38f};
    for (Real x : inputs) {
        SCOPED_TRACE(x);
        ScaleControllerFunction scale(1.0f, true);
        Real v = scale.calculate(x);
        EXPECT_GE(v, 0.0f);
        // The upper end is excluded. In single precision -1e-9 + 1 rounds to exactly 1, so adding
        // a turn to a tiny negative value is not enough.
        EXPECT_LT(v, 1.0f);

        // The huge frequency makes the product overflow too: 1e30 × 1e30 is infinite in single
        // precision. The upper bound is inclusive here because the wave does reach its full
        // amplitude.
        WaveformControllerFunction fast(WFT_SINE, 0, 1e30f, 0, 1, true);
        Real w = fast.calculate(x);
        EXPECT_GE(w, 0.0f);
        EXPECT_LE(w, 1.0f);
        // x serves as both phase and input, so their sum can overflow even at frequency 1, as
        // 3.4e38 + 3.4e38 does.
        WaveformControllerFunction absolute(WFT_TRIANGLE, 0, 1, x, 1, false);
        Real a = absolute.calculate(x);
        EXPECT_GE(a, 0.0f);
        EXPECT_LE(a, 1.0f);

        // A zero length would divide by zero, and 1e-30 turns ordinary times into enormous
        // quotients; the result must stay in [0, 1) for these as well.
        const Real sequences[] = {2.0f, -2.0f, 0.0f, 1e-30f, inf, nan};
        for (Real seq : sequences) {
            AnimationControllerFunction anim(seq);
            Real r = anim.calculate(x);
            EXPECT_GE(r, 0.0f) << "sequence " << seq;
            EXPECT_LT(r, 1.0f) << "sequence " << seq;
        }
    }
    AnimationControllerFunction negative(-2.0f);
    EXPECT_EQ(negative.calculate(0.5f), 0.0f) << "a sequence that is not positive stays at its start";
}

TEST(FrameTimeTest, FrameDelayTimeFactorAndElapsedTime) {
    FrameTimeControllerValue ft;
    ft.frameStarted(frameOf(0.5f));
    EXPECT_FLOAT_EQ(ft.getValue(), 0.5f);

    ft.setTimeFactor(0.5f);
    ft.frameStarted(frameOf(0.5f));
    EXPECT_FLOAT_EQ(ft.getValue(), 0.25f);
    // A negative factor is refused and the previous one stays in force.
    ft.setTimeFactor(-1.0f);
    EXPECT_FLOAT_EQ(ft.getTimeFactor(), 0.5f);

    // A frame delay replaces the time factor: the factor reads 0 until a frame arrives, and is
    // then worked out from that frame's real length.
    ft.setFrameDelay(0.1f);
    EXPECT_FLOAT_EQ(ft.getTimeFactor(), 0.0f);
    ft.setElapsedTime(0);
    ft.frameStarted(frameOf(0.0f)); // a first frame: no time since the last one
    // The factor is delay over frame time, which would be 0.1 / 0 for this frame.
    EXPECT_TRUE(std::isfinite(ft.getTimeFactor()));
    ft.frameStarted(frameOf(0.37f));
    ft.frameStarted(frameOf(0.01f));
    // Three frames have passed since the reset, and each counts as 0.1 s whatever its real length,
    // giving 0.3 rather than 0.37 + 0.01. The factor comes from the last frame alone: 0.1 / 0.01 =
    // 10.
    EXPECT_FLOAT_EQ(ft.getElapsedTime(), 0.3f);
    EXPECT_FLOAT_EQ(ft.getTimeFactor(), 10.0f);
    ft.setTimeFactor(-1.0f);
    EXPECT_FLOAT_EQ(ft.getFrameDelay(), 0.1f) << "a refused time factor keeps the frame delay";

    // An accepted factor switches the frame delay off again, so the next value is 2 × 0.1 = 0.2.
    ft.setTimeFactor(2.0f);
    EXPECT_FLOAT_EQ(ft.getFrameDelay(), 0.0f);
    ft.frameStarted(frameOf(0.1f));
    EXPECT_FLOAT_EQ(ft.getValue(), 0.2f);
}

// A standalone manager (no Root): every update call advances the controllers.
class ControllerManagerTest : public ::testing::Test {
protected:
    // Stands in for the frame events a Root would send. The time source has to be stepped before
    // the update, or the controllers would read the previous frame's time. The cast relies on the
    // manager's source being a FrameTimeControllerValue.
    void advance(Real seconds) {
        static_cast<FrameTimeControllerValue*>(cm.getFrameTimeSource().get())->frameStarted(frameOf(seconds));
        cm.updateAllControllers();
    }
    ControllerManager cm;
};

struct RecordingValue : ControllerValue<Real> {
    // Starts at -1 so that a destination nobody wrote to differs from one that received 0.
    Real value = -1;
    int writes = 0;
    Real getValue() const override { return value; }
    void setValue(Real v) override {
        value = v;
        ++writes;
    }
};

TEST_F(ControllerManagerTest, TextureEffectsAdvanceWithFrameTime) {
    TextureUnitState layer(nullptr);
    // A speed of 0 would never move the layer, so no controller is made and null is returned.
    EXPECT_EQ(cm.createTextureUScroller(&layer, 0), nullptr);
    EXPECT_EQ(cm.createTextureRotater(&layer, 0), nullptr);
    EXPECT_TRUE(cm.getControllers().empty());

    Controller<Real>* scroll = cm.createTextureUScroller(&layer, 0.5f);
    ASSERT_NE(scroll, nullptr);
    for (int i = 0; i < 3; ++i) advance(1.0f);
    EXPECT_NEAR(layer.getTextureUScroll(), 0.5f, 1e-6f) << "-1.5 brought into [0, 1)";
    EXPECT_FLOAT_EQ(layer.getTextureVScroll(), 0.0f);
    cm.destroyController(scroll);

    TextureUnitState anim(nullptr);
    // Four frames over 2 seconds: after 1 s the position is 0.5, which is frame 2; after 2 s it
    // wraps to frame 0.
    anim.setAnimatedTextureName("frame.png", 4, 2.0f);
    Controller<Real>* animator = cm.createTextureAnimator(&anim, 2.0f);
    advance(1.0f);
    EXPECT_EQ(anim.getCurrentFrame(), 2u);
    advance(1.0f);
    EXPECT_EQ(anim.getCurrentFrame(), 0u);

    // A layer that lost its frames under its animator is left alone.
    anim.setContentType(TextureUnitState::CONTENT_SHADOW);
    advance(0.7f);
    EXPECT_FLOAT_EQ(animator->getDestination()->getValue(), 0.0f);
    cm.destroyController(animator);

    TextureUnitState waved(nullptr);
    // A sawtooth with base 1 and amplitude 2 is at 1 + 2 × 0.25 = 1.5 after a quarter second. Only
    // the V scale may change.
    cm.createTextureWaveTransformer(&waved, TextureUnitState::TT_SCALE_V, WFT_SAWTOOTH, 1.0f, 1.0f, 0.0f, 2.0f);
    advance(0.25f);
    EXPECT_NEAR(waved.getTextureVScale(), 1.5f, 1e-6f);
    EXPECT_FLOAT_EQ(waved.getTextureUScale(), 1.0f);
}

TEST_F(ControllerManagerTest, DisabledControllerFreezesItsDestinationAndItsRunningSum) {
    SharedPtr<RecordingValue> dest(new RecordingValue());
    Controller<Real>* c = cm.createController(cm.getFrameTimeSource(), dest,
                                              ControllerFunctionRealPtr(new ScaleControllerFunction(1.0f, true)));
    advance(0.25f);
    EXPECT_FLOAT_EQ(dest->value, 0.25f);
    c->setEnabled(false);
    advance(0.25f);
    advance(0.25f);
    EXPECT_FLOAT_EQ(dest->value, 0.25f);
    // The count catches a disabled controller that keeps writing the same value, which the value
    // alone would not show.
    EXPECT_EQ(dest->writes, 1);
    c->setEnabled(true);
    advance(0.25f);
    EXPECT_FLOAT_EQ(dest->value, 0.5f) << "the sum resumes where it stopped";

    ControllerManager::ControllerList before = cm.getControllers();
    // This controller lives on the stack and was not made by the manager, so destroying it through
    // the manager must neither delete it nor disturb the list.
    Controller<Real> stranger(cm.getFrameTimeSource(), dest, cm.getPassthroughControllerFunction());
    cm.destroyController(&stranger);
    EXPECT_EQ(cm.getControllers(), before);
    cm.clearControllers();
    EXPECT_TRUE(cm.getControllers().empty());
}

TEST_F(ControllerManagerTest, DestroyingControllersInAnyOrderKeepsTheOthersRunning) {
    std::vector<SharedPtr<RecordingValue>> dests;
    std::vector<Controller<Real>*> made;
    for (int i = 0; i < 5; ++i) {
        dests.emplace_back(new RecordingValue());
        made.push_back(cm.createFrameTimePassthroughController(dests.back()));
    }
    cm.destroyController(made[0]);
    cm.destroyController(made[3]);
    cm.destroyController(made[3]); // a second time: no longer held, ignored
    advance(0.5f);
    std::vector<int> writes;
    for (const auto& d : dests) writes.push_back(d->writes);
    // Controllers 1, 2 and 4 are left, and each must run exactly once: removing others may neither
    // skip one nor run one twice.
    EXPECT_EQ(writes, (std::vector<int>{0, 1, 1, 0, 1}));
    EXPECT_EQ(cm.getControllers().size(), 3u);
}

TEST_F(ControllerManagerTest, GpuTimerParameterHoldsTheScaledRunningTime) {
    GpuProgramParametersSharedPtr params(new GpuProgramParameters());
    GpuLogicalBufferStructPtr floats(new GpuLogicalBufferStruct()), ints(new GpuLogicalBufferStruct());
    params->_setLogicalIndexes(floats, ints);
    // Filling the register with 9s first shows that the timer writes all four values, the running
    // time followed by three zeros.
    params->setConstant(3, Vector4(9, 9, 9, 9));
    cm.createGpuProgramTimerParam(params, 3, 0.5f);
    advance(0.5f);
    advance(1.0f);
    const size_t phys = floats->map.at(3).physicalIndex;
    const float* reg = params->getFloatPointer(phys);
    // The sum is (0.5 + 1.0) × 0.5 = 0.75.
    EXPECT_NEAR(reg[0], 0.75f, 1e-6f);
    EXPECT_EQ((std::vector<float>(reg + 1, reg + 4)), (std::vector<float>{0, 0, 0}));
    advance(1.0f);
    EXPECT_NEAR(params->getFloatPointer(phys)[0], 0.25f, 1e-6f) << "1.25 brought into [0, 1)";
}

class RootControllerTest : public MaterialFixture {};

TEST_F(RootControllerTest, TwoViewportsInOneFrameAdvanceControllersOnce) {
    ControllerManager* cm = ControllerManager::getSingletonPtr();
    ASSERT_NE(cm, nullptr) << "Root::initialise makes the controller manager";
    SharedPtr<RecordingValue> dest(new RecordingValue());
    cm->createFrameTimePassthroughController(dest);

    SceneManager* sm = root->createSceneManager("DefaultSceneManager", "scene");
    Camera* cam = sm->createCamera("cam");
    RenderWindow* win = root->getAutoCreatedWindow();
    ASSERT_NE(win, nullptr);
    // Two viewports side by side in one window, so every frame renders the scene twice with the
    // same frame number.
    win->addViewport(cam, 0, 0, 0, 0.5f, 1);
    win->addViewport(cam, 1, 0.5f, 0, 0.5f, 1);

    for (int i = 0; i < 4; ++i) root->renderOneFrame(0.5f);
    // The first frame has frame number 0, the number the manager starts from: it skips that one.
    EXPECT_EQ(dest->writes, 3);
}

TEST(ControllerLifetimeTest, ManagerDestroyedBeforeRootLeavesNoListenerBehind) {
    TempDir dir("controllers");
    // Declared before the Root so that it is destroyed after it and logging is available for the
    // Root's whole life.
    LogManager logs;
    logs.createLog(dir.file("controllers.log"), true, false, true);
    Root root("", dir.file("zorv.cfg"), "");
    {
        // Created while a Root exists and destroyed at the closing brace, while that Root lives on
        // and can still send events.
        ControllerManager cm;
    }
    // The frame-time source is gone; dispatching frame events must not reach it.
    EXPECT_TRUE(root._fireFrameStarted());
    EXPECT_TRUE(root._fireFrameEnded());
}

} // namespace
} // namespace ZorvTest
