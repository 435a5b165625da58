// The particle framework: emission counts over simulated time, the pool and free list, update
// stepping, local and world space, emitted emitters, bounds and the error paths.
#include <algorithm>
#include <cmath>
#include <vector>

#include "ParticleTestSupport.h"
#include "ZorvMath.h"
#include "ZorvCamera.h"
#include "ZorvQuaternion.h"

using namespace Zorv;
using ZorvTest::ParticleTest;
using ZorvTest::TestAffector;

namespace {

// Drives the particle framework by calling _update with chosen time steps and comparing counts,
// positions and bounds with values worked out by hand. Systems come from the fixture's makeSystem
// and are attached to its node where a test needs them to run, since a detached system ignores
// updates. Emission is measured through the change in the particle count, and stepping through a
// test affector that records how often it ran and with what time. Later tests cover emitters that
// emit clones of other emitters, bounds, error messages and copying a template into an instance.
struct EmissionCase {
    const char* name;
    Real rate;
    Real duration;
    Real repeatDelay;
    Real startTime;
    std::vector<unsigned> perFrame; // frames of 0.25 s
};

void PrintTo(const EmissionCase& c, std::ostream* os) { *os << c.name; }

class EmissionCountTest : public ParticleTest, public ::testing::WithParamInterface<EmissionCase> {};

} // namespace

// Turns the running particle count into the number of new particles per frame. The long life and
// the large quota keep expiry and a full pool out of those numbers.
TEST_P(EmissionCountTest, CountsPerFrame) {
    const EmissionCase& c = GetParam();
    ParticleSystem* ps = makeSystem("ps", 1000);
    node->attachObject(ps);
    ParticleEmitter* e = ps->addEmitter("test_emitter");
    e->setTimeToLive(100);
    e->setEmissionRate(c.rate);
    // Zero in a row means that the setting is not touched and the emitter keeps its default.
    if (c.duration > 0) e->setDuration(c.duration);
    if (c.repeatDelay > 0) e->setRepeatDelay(c.repeatDelay);
    if (c.startTime > 0) e->setStartTime(c.startTime);
    std::vector<unsigned> got;
    size_t before = 0;
    for (size_t i = 0; i < c.perFrame.size(); ++i) {
        ps->_update(0.25f);
        got.push_back(static_cast<unsigned>(ps->getNumParticles() - before));
        before = ps->getNumParticles();
    }
    EXPECT_EQ(got, c.perFrame);
}

INSTANTIATE_TEST_SUITE_P(
    Emitter, EmissionCountTest,
    ::testing::Values(EmissionCase{"FractionsCarried", 2, 0, 0, 0, {0, 1, 0, 1, 0, 1}},
                      EmissionCase{"Steady", 8, 0, 0, 0, {2, 2, 2}},
                      EmissionCase{"DurationStops", 4, 0.75f, 0, 0, {1, 1, 1, 0, 0, 0}},
                      EmissionCase{"DurationAndRepeat", 4, 0.5f, 0.5f, 0, {1, 1, 0, 0, 1, 1, 0, 0, 1}},
                      EmissionCase{"StartDelay", 4, 0, 0, 0.5f, {0, 0, 1, 1}}),
    [](const ::testing::TestParamInfo<EmissionCase>& info) { return std::string(info.param.name); });

// Calls the emission counter directly, so no node or update is involved. It keeps a fraction
// between calls, which is why the order of the calls matters.
TEST_F(ParticleTest, EmissionCountSaturatesAndIgnoresNegativeRates) {
    ParticleSystem* ps = makeSystem("ps");
    ParticleEmitter* e = ps->addEmitter("test_emitter");
    e->setEmissionRate(1e6f);
    // 1e6 * 0.1 would be 100000, which is cut to 65535, the largest 16-bit value; the enormous
    // time below must end at the same limit.
    EXPECT_EQ(e->genConstantEmissionCount(0.1f), 65535u);
    EXPECT_EQ(e->genConstantEmissionCount(1e30f), 65535u);
    e->setEmissionRate(-50);
    EXPECT_EQ(e->genConstantEmissionCount(1.0f), 0u);
    e->setEmissionRate(10);
    // 10 * 0.1 is one particle. Had the -50 from the call before been carried over, the count
    // would still be 0.
    EXPECT_EQ(e->genConstantEmissionCount(0.1f), 1u) << "a negative rate must not leave a debt behind";
}

TEST_F(ParticleTest, DetachedSystemDoesNothingAndFirstUpdateAllocatesThePool) {
    ParticleSystem* ps = makeSystem("ps", 10);
    ps->addEmitter("test_emitter")->setEmissionRate(100);
    ps->_update(1.0f);
    EXPECT_EQ(ps->_getPoolSize(), 0u);
    EXPECT_EQ(ps->getNumParticles(), 0u);

    node->attachObject(ps);
    // 100 per second for 0.05 s asks for 5 of the 10 pooled particles.
    ps->_update(0.05f);
    EXPECT_EQ(ps->_getPoolSize(), 10u);
    EXPECT_EQ(ps->getNumParticles(), 5u);
    EXPECT_EQ(ps->_getNumFreeParticles(), 5u);
    // Asks for 100 more while 5 are free.
    ps->_update(1.0f);
    EXPECT_EQ(ps->getNumParticles(), 10u) << "emission stops at the quota";
    EXPECT_EQ(ps->_getNumFreeParticles(), 0u);

    ps->setParticleQuota(5);
    EXPECT_EQ(ps->getParticleQuota(), 10u) << "a quota below the allocated pool is ignored";
    ps->setParticleQuota(12);
    // Raising the quota takes effect in the next update, and a step of no length is enough for
    // that.
    ps->_update(0.0f);
    EXPECT_EQ(ps->_getPoolSize(), 12u);
}

// Follows four particles through emission, expiry and reuse. The first step emits them, the second
// uses up their 0.25 s, the third removes them, and a fourth emits again from the freed slots.
TEST_F(ParticleTest, ExpiredParticlesReturnToTheFreeListAndAreReused) {
    ParticleSystem* ps = makeSystem("ps", 4);
    node->attachObject(ps);
    ParticleEmitter* e = ps->addEmitter("test_emitter");
    e->setEmissionRate(16); // 4 per 0.25 s
    e->setTimeToLive(0.25f);
    ps->_update(0.25f);
    ASSERT_EQ(ps->getNumParticles(), 4u);
    std::vector<Particle*> first(ps->_getActiveParticles().begin(), ps->_getActiveParticles().end());
    // Otherwise new particles would take the freed slots and hide the expiry.
    ps->setEmitting(false);
    // A time to live equal to the step survives it with nothing left...
    ps->_update(0.25f);
    ASSERT_EQ(ps->getNumParticles(), 4u);
    EXPECT_EQ(ps->getParticle(0)->timeToLive, 0.0f);
    // ...and expires in the next.
    ps->_update(0.25f);
    EXPECT_EQ(ps->getNumParticles(), 0u);
    EXPECT_EQ(ps->_getNumFreeParticles(), 4u);
    ps->setEmitting(true);
    ps->_update(0.25f);
    std::vector<Particle*> second(ps->_getActiveParticles().begin(), ps->_getActiveParticles().end());
    // The slots may come back in another order, so both lists are sorted before they are compared
    // as sets.
    std::sort(first.begin(), first.end());
    std::sort(second.begin(), second.end());
    EXPECT_EQ(first, second) << "the same pool slots come back";
    EXPECT_EQ(ps->_getPoolSize(), 4u);
}

// The emitters ask for 30 and 10 while 20 are free, so both requests are halved to 15 and 5.
TEST_F(ParticleTest, RequestsBeyondTheFreeParticlesAreScaledDown) {
    ParticleSystem* ps = makeSystem("ps", 20);
    node->attachObject(ps);
    ParticleEmitter* a = ps->addEmitter("test_emitter");
    a->setEmissionRate(30);
    // The x position marks which emitter a particle came from. With no velocity it stays exactly 1
    // or 2, so it can be compared with ==.
    a->setPosition(Vector3(1, 0, 0));
    a->setParticleVelocity(0);
    ParticleEmitter* b = ps->addEmitter("test_emitter");
    b->setEmissionRate(10);
    b->setPosition(Vector3(2, 0, 0));
    b->setParticleVelocity(0);
    ps->_update(1.0f);
    int fromA = 0, fromB = 0;
    // getNext both returns the particle and moves on, which is why the loop header has no
    // increment.
    for (ParticleIterator it = ps->_getIterator(); !it.end();) {
        Particle* p = it.getNext();
        (p->position.x == 1 ? fromA : fromB)++;
    }
    EXPECT_EQ(fromA, 15);
    EXPECT_EQ(fromB, 5);
}

// Four particles in a step of 1 s are 0.25 s apart. Particle k has already flown for k * 0.25 s at
// speed 2, so they stand at y = 0, 0.5, 1 and 1.5 rather than all at the emitter.
TEST_F(ParticleTest, ParticlesOfOneStepAreSpreadAlongTheirPaths) {
    ParticleSystem* ps = makeSystem("ps", 10);
    node->attachObject(ps);
    ParticleEmitter* e = ps->addEmitter("test_emitter");
    e->setEmissionRate(4);
    e->setDirection(Vector3::UNIT_Y);
    e->setParticleVelocity(2);
    e->setTimeToLive(100);
    ps->_update(1.0f);
    ASSERT_EQ(ps->getNumParticles(), 4u);
    for (size_t k = 0; k < 4; ++k) EXPECT_FLOAT_EQ(ps->getParticle(k)->position.y, 2.0f * k * 0.25f) << k;
}

// With steps of 0.1 s, the first 0.25 s run two and leave 0.05 s. Together with the next 0.3 s
// that is 0.35 s, enough for three more, five in all.
TEST_F(ParticleTest, FixedIterationIntervalCarriesTheRemainder) {
    ParticleSystem* ps = makeSystem("ps");
    node->attachObject(ps);
    auto* aff = static_cast<TestAffector*>(ps->addAffector("test_affector"));
    ps->setIterationInterval(0.1f);
    ps->_update(0.25f);
    EXPECT_EQ(aff->applications, 2);
    EXPECT_FLOAT_EQ(aff->lastTime, 0.1f);
    ps->_update(0.3f);
    EXPECT_EQ(aff->applications, 5);
}

// 3600 s in steps of 0.001 s would be 3.6 million steps; one update stops at MAX_STEPS_PER_UPDATE
// and drops the time it did not use. The next 0.0105 s then run about ten steps. The tolerance of
// one step allows for rounding in the remainder.
TEST_F(ParticleTest, AStallRunsABoundedNumberOfFixedSteps) {
    ParticleSystem* ps = makeSystem("ps");
    node->attachObject(ps);
    auto* aff = static_cast<TestAffector*>(ps->addAffector("test_affector"));
    ps->setIterationInterval(0.001f);
    ps->_update(3600.0f);
    EXPECT_NEAR(aff->applications, int(ParticleSystem::MAX_STEPS_PER_UPDATE), 1);
    ps->_update(0.0105f);
    EXPECT_NEAR(aff->applications, int(ParticleSystem::MAX_STEPS_PER_UPDATE) + 10, 1) << "the stall left no backlog";
}

TEST_F(ParticleTest, SpeedFactorScalesTime) {
    ParticleSystem* ps = makeSystem("ps");
    node->attachObject(ps);
    auto* aff = static_cast<TestAffector*>(ps->addAffector("test_affector"));
    ps->setSpeedFactor(0.5f);
    ps->_update(0.5f);
    EXPECT_FLOAT_EQ(aff->lastTime, 0.25f);
}

// Unseen time adds up over the updates: 0.6 s is still below the limit of 1 s, 1.2 s is above it.
// So of the first two updates one reaches the affector, and the third does not either.
TEST_F(ParticleTest, NonVisibleTimeoutStopsUpdatesUntilSeenAgain) {
    ParticleSystem* ps = makeSystem("ps");
    node->attachObject(ps);
    auto* aff = static_cast<TestAffector*>(ps->addAffector("test_affector"));
    ps->setNonVisibleUpdateTimeout(1.0f);
    // Two frames later the system counts as unseen.
    for (int i = 0; i < 3; ++i) root->renderOneFrame();
    ps->_update(0.6f);
    ps->_update(0.6f);
    const int before = aff->applications;
    ps->_update(0.6f);
    EXPECT_EQ(aff->applications, before) << "no update once the timeout has passed";
    EXPECT_EQ(before, 1) << "the first unseen update still runs";
    // Seen again: updates resume at once.
    Camera* cam = sm->createCamera("cam");
    // Being handed a camera is what marks the system as seen.
    ps->_notifyCurrentCamera(cam);
    ps->_update(0.6f);
    EXPECT_EQ(aff->applications, before + 1);
}

// Runs the same emitter in both spaces under a node that is moved, turned and scaled. In world
// space the emitter's (1, 0, 0) is scaled to 2, turned to (0, 0, -2) and moved to (10, 0, -2). The
// direction is turned but not scaled, so the speed stays 1.
TEST_F(ParticleTest, WorldAndLocalSpaceWithAMovedNode) {
    node->setPosition(10, 0, 0);
    node->setOrientation(Quaternion(Degree(90), Vector3::UNIT_Y));
    node->setScale(2, 2, 2);
    for (bool local : {false, true}) {
        SCOPED_TRACE(local ? "local" : "world");
        ParticleSystem* ps = makeSystem(local ? "local" : "world", 10);
        ps->setKeepParticlesInLocalSpace(local);
        node->attachObject(ps);
        ParticleEmitter* e = ps->addEmitter("test_emitter");
        e->setEmissionRate(1);
        e->setPosition(Vector3(1, 0, 0));
        e->setDirection(Vector3::UNIT_X);
        e->setParticleVelocity(1);
        e->setTimeToLive(100);
        ps->_update(1.0f);
        // At one per second there is a single particle, the first of its step, so it still stands
        // at the emitter in spite of its velocity.
        ASSERT_EQ(ps->getNumParticles(), 1u);
        Particle* p = ps->getParticle(0);
        // X of the node points along -Z of the world; the emitter sits 2 units out.
        const Vector3 expectedPos = local ? Vector3(1, 0, 0) : Vector3(10, 0, -2);
        const Vector3 expectedDir = local ? Vector3(1, 0, 0) : Vector3(0, 0, -1);
        EXPECT_NEAR(p->position.distance(expectedPos), 0, 1e-5f);
        EXPECT_NEAR(p->direction.distance(expectedDir), 0, 1e-5f);

        // Moving the node leaves world particles where they are; local ones move with it.
        node->setPosition(20, 0, 0);
        // A step of no length lets the system take in the node's new position without moving
        // particles by their own velocity.
        ps->_update(0.0f);
        EXPECT_NEAR(p->position.distance(expectedPos), 0, 1e-5f);
        // Puts the node back for the second pass, whose expected values assume x = 10.
        node->setPosition(10, 0, 0);
        node->detachObject(ps);
        sm->destroyMovableObject(ps);
    }
}

// Emitters named by another emitter's setEmittedEmitter serve as templates: they are marked as
// emitted, and the particles of their parent are clones of them. The quota limits the clones of
// the whole system, not those of one name.
TEST_F(ParticleTest, EmittedEmittersShareTheQuotaAndMarkTheirTemplates) {
    ParticleSystem* ps = makeSystem("ps", 50);
    node->attachObject(ps);
    ps->setEmittedEmitterQuota(3);
    ParticleEmitter* launcher = ps->addEmitter("test_emitter");
    launcher->setEmittedEmitter("a");
    // Asks for 10 clones in 0.1 s, far more than the one available per name.
    launcher->setEmissionRate(100);
    ParticleEmitter* launcher2 = ps->addEmitter("test_emitter");
    launcher2->setEmittedEmitter("b");
    launcher2->setEmissionRate(100);
    ParticleEmitter* a = ps->addEmitter("test_emitter");
    a->setName("a");
    ParticleEmitter* b = ps->addEmitter("test_emitter");
    b->setName("b");
    ParticleEmitter* self = ps->addEmitter("test_emitter");
    self->setName("self");
    self->setEmittedEmitter("self");
    ps->_update(0.1f);
    EXPECT_TRUE(a->isEmitted());
    EXPECT_TRUE(b->isEmitted());
    EXPECT_TRUE(self->isEmitted()) << "an emitter emitting itself only serves as template";
    EXPECT_FALSE(launcher->isEmitted());
    // 3 clones over three names: one each, and no clone is handed out twice.
    size_t emitterParticles = 0;
    std::vector<Particle*> seen;
    for (Particle* p : ps->_getActiveParticles()) {
        if (p->particleType != Particle::Emitter) continue;
        ++emitterParticles;
        // The same pointer twice in the active list would mean that one clone was handed out again
        // while still in use.
        EXPECT_EQ(std::count(seen.begin(), seen.end(), p), 0);
        seen.push_back(p);
    }
    EXPECT_EQ(emitterParticles, 2u) << "one clone of a and one of b (self has no emitting parent besides itself)";
    for (int i = 0; i < 5; ++i) ps->_update(0.1f);
    emitterParticles = 0;
    // The comparison adds 1 for an emitter particle and 0 for a visual one.
    for (Particle* p : ps->_getActiveParticles()) emitterParticles += p->particleType == Particle::Emitter;
    EXPECT_LE(emitterParticles, 3u);
    // Without a live clone the teardown below would prove nothing.
    ASSERT_GT(emitterParticles, 0u);
    // Destroying the clones while they are live takes them off the particle list first.
    ps->_notifyReorganiseEmittedEmitterData();
    for (Particle* p : ps->_getActiveParticles()) EXPECT_EQ(p->particleType, Particle::Visual);
    // The system must also keep running after its clones are gone, and clear() must cope with that
    // state.
    ps->_update(0.1f);
    ps->clear();
    EXPECT_EQ(ps->getNumParticles(), 0u);
}

// By default particles live in world space, so the clone already contains the node's offset of
// 100. If the offset were applied again to what the clone emits, those particles would appear at x
// = 200.
TEST_F(ParticleTest, CloneEmissionUnderATranslatedNodeHappensAtTheClone) {
    node->setPosition(100, 0, 0);
    ParticleSystem* ps = makeSystem("ps", 50);
    node->attachObject(ps);
    ps->setEmittedEmitterQuota(1);
    ParticleEmitter* launcher = ps->addEmitter("test_emitter");
    launcher->setEmittedEmitter("child");
    launcher->setEmissionRate(10);
    launcher->setParticleVelocity(0);
    launcher->setTimeToLive(100);
    launcher->setPosition(Vector3(0, 5, 0));
    ParticleEmitter* child = ps->addEmitter("test_emitter");
    child->setName("child");
    // One particle per update of 0.1 s, as for the launcher; the zero speeds keep clone and
    // particles at the same point.
    child->setEmissionRate(10);
    child->setParticleVelocity(0);
    child->setTimeToLive(100);
    ps->_update(0.1f); // emits the clone at (100, 5, 0)
    ps->_update(0.1f); // the clone emits one particle
    ps->_update(0.1f);
    bool sawVisual = false;
    for (Particle* p : ps->_getActiveParticles()) {
        if (p->particleType != Particle::Visual) {
            EXPECT_NEAR(p->position.distance(Vector3(100, 5, 0)), 0, 1e-4f);
            continue;
        }
        sawVisual = true;
        EXPECT_NEAR(p->position.distance(Vector3(100, 5, 0)), 0, 1e-4f) << "not moved by the node a second time";
    }
    // The loop would also pass with no visual particle at all, so one must have been seen.
    EXPECT_TRUE(sawVisual);
}

// World bounds are those of the live particles, while the local box keeps the largest extent
// reached so far.
TEST_F(ParticleTest, BoundsFollowParticlesAndLocalBoundsOnlyGrow) {
    ParticleSystem* ps = makeSystem("ps", 10);
    ps->setDefaultDimensions(2, 4);
    node->attachObject(ps);
    ParticleEmitter* e = ps->addEmitter("test_emitter");
    e->setEmissionRate(1);
    e->setParticleVelocity(0);
    e->setPosition(Vector3(3, 0, 0));
    e->setTimeToLive(1);
    ps->_update(1.0f);
    ASSERT_EQ(ps->getNumParticles(), 1u);
    // Each particle is padded on all axes by half its larger dimension, 4 / 2 = 2, as it may be
    // turned any way: (3, 0, 0) gives (1, -2, -2) to (5, 2, 2).
    EXPECT_EQ(ps->_getWorldBounds().getMinimum(), Vector3(1, -2, -2));
    EXPECT_EQ(ps->_getWorldBounds().getMaximum(), Vector3(5, 2, 2));
    ps->setEmitting(false);
    // Longer than the life of 1 s, so the single particle is gone.
    ps->_update(2.0f);
    EXPECT_EQ(ps->getNumParticles(), 0u);
    EXPECT_TRUE(ps->_getWorldBounds().isNull());
    EXPECT_EQ(ps->getBoundingBox().getMaximum(), Vector3(5, 2, 2));
    // The far corner (5, 2, 2) lies sqrt(33), about 5.74, from the origin, so the radius must
    // exceed the x extent alone.
    EXPECT_GT(ps->getBoundingRadius(), 5.0f);
}

TEST_F(ParticleTest, ErrorsFromTheSystemAndTheManager) {
    ParticleSystem* ps = makeSystem("ps");
    ps->addEmitter("test_emitter");
    // Runs the function and looks for the text within the full description, which holds more than
    // the message. A call that does not throw is reported with ADD_FAILURE, as falling through
    // would pass silently.
    auto expectMessage = [](auto fn, const std::string& text) {
        try {
            fn();
            ADD_FAILURE() << "no exception for " << text;
        } catch (const Exception& ex) {
            EXPECT_NE(ex.getFullDescription().find(text), std::string::npos) << ex.getFullDescription();
        }
    };
    // The system has one emitter, so index 1 is the first invalid one; the lists of affectors and
    // particles are empty, which makes 0 invalid already.
    expectMessage([&] { ps->getEmitter(1); }, "Index out of bounds.");
    expectMessage([&] { ps->removeEmitter(1); }, "Index out of bounds.");
    expectMessage([&] { ps->getAffector(0); }, "Index out of bounds.");
    expectMessage([&] { ps->removeAffector(0); }, "Index out of bounds.");
    expectMessage([&] { ps->getParticle(0); }, "Index out of bounds.");
    // An interval of zero would never use up the time, and NaN compares false with every number,
    // so neither can drive the loop.
    EXPECT_THROW(ps->fastForward(1, 0), InvalidParametersException);
    EXPECT_THROW(ps->fastForward(1, std::nanf("")), InvalidParametersException);
    expectMessage([&] { ps->addEmitter("nope"); }, "Cannot find requested emitter type.");
    expectMessage([&] { ps->addAffector("nope"); }, "Cannot find requested affector type.");
    expectMessage([&] { ps->setRenderer("nope"); }, "Cannot find requested renderer type.");

    psm->createTemplate("T", "General");
    expectMessage([&] { psm->createTemplate("T", "General"); }, "ParticleSystem template with name 'T' already exists.");
    expectMessage([&] { psm->removeTemplate("U"); }, "ParticleSystem template with name 'U' cannot be found.");
    expectMessage([&] { psm->createSystemImpl("x", "U"); }, "Cannot find required template 'U'");
}

// 1 s in intervals of 0.25 s gives four updates. A time shorter than the interval still runs one,
// which brings the total to five.
TEST_F(ParticleTest, FastForwardRunsWholeIntervals) {
    ParticleSystem* ps = makeSystem("ps", 100);
    node->attachObject(ps);
    auto* aff = static_cast<TestAffector*>(ps->addAffector("test_affector"));
    ps->fastForward(1.0f, 0.25f);
    EXPECT_EQ(aff->applications, 4);
    ps->fastForward(0.05f, 0.1f);
    EXPECT_EQ(aff->applications, 5) << "the first call always happens";
}

// Sets values on a template, creates an instance by the template's name and checks that
// properties, emitters and affectors arrive in it.
TEST_F(ParticleTest, InstancesCopyTheirTemplateThroughParameters) {
    ParticleSystem* tpl = psm->createTemplate("Tpl", "General");
    tpl->setParticleQuota(77);
    tpl->setDefaultDimensions(3, 4);
    tpl->setSortingEnabled(true);
    tpl->setIterationInterval(0.05f);
    tpl->setRenderer("");
    ParticleEmitter* e = tpl->addEmitter("test_emitter");
    e->setEmissionRate(42);
    e->setDirection(Vector3::UNIT_Z);
    e->setAngle(Degree(30));
    tpl->addAffector("test_affector");

    // The factory takes its options as text pairs; templateName selects the template to copy.
    Zorv::NameValuePairList params{{"templateName", "Tpl"}};
    auto* ps = static_cast<ParticleSystem*>(sm->createMovableObject("inst", "ParticleSystem", &params));
    EXPECT_EQ(ps->getParticleQuota(), 77u);
    EXPECT_EQ(ps->getDefaultWidth(), 3.0f);
    EXPECT_EQ(ps->getDefaultHeight(), 4.0f);
    EXPECT_TRUE(ps->getSortingEnabled());
    EXPECT_FLOAT_EQ(ps->getIterationInterval(), 0.05f);
    ASSERT_EQ(ps->getNumEmitters(), 1u);
    ASSERT_EQ(ps->getNumAffectors(), 1u);
    EXPECT_EQ(ps->getEmitter(0)->getEmissionRate(), 42.0f);
    EXPECT_EQ(ps->getEmitter(0)->getDirection(), Vector3::UNIT_Z);
    EXPECT_NEAR(ps->getEmitter(0)->getAngle().valueDegrees(), 30.0f, 1e-4f);
    EXPECT_EQ(ps->getParameter("quota"), "77");
}
