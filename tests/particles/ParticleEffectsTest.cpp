// The effects plug-in, loaded through the plug-in list: every emitter's positions lie inside its
// shape, the shared emitter parameters work, and every affector has its effect after a known time.
#include <cmath>
#include <functional>
#include <string>
#include <vector>

#include "ParticleTestSupport.h"
#include "ZorvImage.h"
#include "ZorvResourceGroupManager.h"

using namespace Zorv;

namespace {

// Loads the effects plug-in and holds its emitters and affectors to results that can be worked out
// by hand. Two tables drive the large tests: kShapes pairs an emitter type with predicates over
// shape coordinates, which Frame computes from a particle's position, and AffectorCase pairs
// parameters and a starting particle with the state expected after one step. The other two tests
// step a burst emitter frame by frame and hand affectors values they must refuse. Systems come
// from system(), which attaches them to the fixture's node; their pool appears with the first
// _update, so that call has to precede createParticle.
struct EffectsTest : ZorvTest::ParticleTest {
    EffectsTest() { extraPlugins = "Plugin=Plugin_ParticleEffects\n"; }

    /// An attached system with no renderer; particles stay in its node's space.
    ParticleSystem* system(size_t quota) {
        // The counter gives each system of a test its own name (fx1, fx2 and so on). It starts
        // again with the next test, as GoogleTest builds a new fixture for each.
        ParticleSystem* ps = makeSystem("fx" + std::to_string(++mCount), quota);
        ps->setKeepParticlesInLocalSpace(true);
        node->attachObject(ps);
        return ps;
    }
    int mCount = 0;
};

// Shape coordinates in units of the half axes of the emitter's frame.
struct Frame {
    // The three axes must have unit length and stand at right angles, because local() reads each
    // coordinate as a plain dot product.
    Vector3 pos, width, up, dir;
    // Half sizes in the order width, up, dir; they have to match half of the width, height and
    // depth given to the emitter.
    Vector3 half;
    // Projects the offset from the centre onto each axis and divides by the half size, so the
    // surface lies at 1. With pos (5, 0, 0), width +X and half.x 2, the point (7, 0, 0) gives x =
    // 2 / 2 = 1. A half size of zero leaves the distance undivided instead of dividing by zero.
    Vector3 local(const Vector3& p) const {
        const Vector3 d = p - pos;
        return Vector3(half.x > 0 ? d.dotProduct(width) / half.x : d.dotProduct(width),
                       half.y > 0 ? d.dotProduct(up) / half.y : d.dotProduct(up),
                       half.z > 0 ? d.dotProduct(dir) / half.z : d.dotProduct(dir));
    }
};

// One row per emitter type, whose name goes straight to addEmitter. A null extent means that the
// shape has no reach to measure, and the test then skips that check.
struct ShapeCase {
    const char* type;
    std::function<bool(const Vector3&)> inside; // of local coordinates
    std::function<Real(const Vector3&)> extent; // how far out a point is; the samples must reach 1
};

const Real kEps = 1e-4f;

Real r2(const Vector3& l) { return l.squaredLength(); }
// Squared distance from the depth axis, for the shapes that are round about it.
Real rxy2(const Vector3& l) { return l.x * l.x + l.y * l.y; }

// The lower bound 0.25 for shell and disc is the inner fraction 0.5 squared, because the
// predicates compare squared radii. It has to change together with the inner_fraction set in the
// test.
const ShapeCase kShapes[] = {
    {"point", [](const Vector3& l) { return l.squaredLength() < kEps; }, nullptr},
    {"box",
     [](const Vector3& l) {
         return std::fabs(l.x) <= 1 + kEps && std::fabs(l.y) <= 1 + kEps && std::fabs(l.z) <= 1 + kEps;
     },
     [](const Vector3& l) { return std::max(std::fabs(l.x), std::max(std::fabs(l.y), std::fabs(l.z))); }},
    {"ellipsoid", [](const Vector3& l) { return r2(l) <= 1 + kEps; }, [](const Vector3& l) { return std::sqrt(r2(l)); }},
    {"shell", [](const Vector3& l) { return r2(l) <= 1 + kEps && r2(l) >= 0.25f - kEps; },
     [](const Vector3& l) { return std::sqrt(r2(l)); }},
    {"cylinder", [](const Vector3& l) { return rxy2(l) <= 1 + kEps && std::fabs(l.z) <= 1 + kEps; },
     [](const Vector3& l) { return std::max(std::sqrt(rxy2(l)), std::fabs(l.z)); }},
    {"disc", [](const Vector3& l) { return std::fabs(l.z) < kEps && rxy2(l) <= 1 + kEps && rxy2(l) >= 0.25f - kEps; },
     [](const Vector3& l) { return std::sqrt(rxy2(l)); }},
    {"line", [](const Vector3& l) { return std::fabs(l.y) < kEps && std::fabs(l.z) < kEps && std::fabs(l.x) <= 1 + kEps; },
     [](const Vector3& l) { return std::fabs(l.x); }},
};

// Fills each shape with 2000 resting particles in one step, converts their positions to shape
// coordinates and checks two things: none lies outside, and the farthest comes close to the
// surface.
TEST_F(EffectsTest, EveryEmitterEmitsInsideItsShape) {
    for (const ShapeCase& c : kShapes) {
        SCOPED_TRACE(c.type);
        // Reseeding for each shape makes the samples the same on every run and independent of the
        // rows before.
        Math::seedRandom(1234);
        const size_t n = 2000;
        ParticleSystem* ps = system(n);
        ParticleEmitter* e = ps->addEmitter(c.type);
        // A frame that is not the world's: depth along +Y, height along -Z, width along +X.
        e->setDirection(Vector3(0, 3, 0));
        e->setPosition(Vector3(5, 0, 0));
        // Particles of one step are otherwise spread along their paths, which would carry them out
        // of the shape.
        e->setParticleVelocity(0);
        // 2000 per second over the single step of one second asks for exactly the quota.
        e->setEmissionRate(Real(n));
        // Wrapping the literal in std::string compares characters; two const char pointers would
        // compare addresses. The sizes 4, 6 and 10 are twice the half sizes 2, 3 and 5 given to
        // Frame below.
        if (c.type != std::string("point")) {
            ASSERT_TRUE(e->setParameter("width", "4"));
            ASSERT_TRUE(e->setParameter("height", "6"));
            ASSERT_TRUE(e->setParameter("depth", "10"));
        }
        if (c.type == std::string("shell") || c.type == std::string("disc")) {
            ASSERT_TRUE(e->setParameter("inner_fraction", "0.5"));
        }
        ps->_update(1.0f);
        ASSERT_EQ(ps->getNumParticles(), n);
        // The width axis is up cross direction: (0, 0, -1) x (0, 1, 0) = (1, 0, 0). Swapping the
        // operands would flip its sign.
        Frame f{e->getPosition(), e->getUp().crossProduct(e->getDirection()), e->getUp(), e->getDirection(),
                Vector3(2, 3, 5)};
        // The axes are checked first, so that a wrong frame is not mistaken for particles outside
        // the shape.
        ASSERT_NEAR(f.width.distance(Vector3::UNIT_X), 0, 1e-5f);
        ASSERT_NEAR(f.up.distance(Vector3::NEGATIVE_UNIT_Z), 0, 1e-5f);
        Real reach = 0;
        // Counting gives one failure for a bad shape instead of up to 2000.
        int outside = 0;
        for (Particle* p : ps->_getActiveParticles()) {
            const Vector3 l = f.local(p->position);
            if (!c.inside(l)) ++outside;
            if (c.extent) reach = std::max(reach, c.extent(l));
        }
        EXPECT_EQ(outside, 0);
        if (c.extent) {
            // Samples huddled at the centre would pass the containment check; this one catches
            // them.
            EXPECT_GT(reach, 0.95f) << "the samples fill the shape";
        }
        sm->destroyMovableObject(ps);
    }
}

// Steps a burst emitter through six frames of 0.25 s and records how many particles each frame
// adds, then checks the particle sizes and that a disabled emitter adds nothing.
TEST_F(EffectsTest, SharedEmitterParametersSizeBurstDelayAndEnabled) {
    Math::seedRandom(7);
    ParticleSystem* ps = system(200);
    ParticleEmitter* e = ps->addEmitter("point");
    ASSERT_TRUE(e->setParameter("size_min", "2"));
    ASSERT_TRUE(e->setParameter("size_max", "3"));
    ASSERT_TRUE(e->setParameter("burst_count", "5"));
    ASSERT_TRUE(e->setParameter("burst_interval", "0.5"));
    ASSERT_TRUE(e->setParameter("start_delay", "0.25"));
    // Outlives the whole test, so a difference in the particle count is purely what was emitted.
    e->setTimeToLive(100);
    std::vector<size_t> perFrame;
    size_t before = 0;
    // The frames end at 0.25, 0.5, 0.75, 1, 1.25 and 1.5 s. The bursts at 0.75 and 1.25 s count in
    // the frames that end there, the third and the fifth, while the one at 0.25 s falls to the
    // second.
    for (int i = 0; i < 6; ++i) {
        ps->_update(0.25f);
        perFrame.push_back(ps->getNumParticles() - before);
        before = ps->getNumParticles();
    }
    // On after the delay (0.25 s): bursts at 0.25 (emitted in the next step), 0.75 and 1.25 s.
    EXPECT_EQ(perFrame, (std::vector<size_t>{0, 5, 5, 0, 5, 0}));
    for (Particle* p : ps->_getActiveParticles()) {
        ASSERT_TRUE(p->hasOwnDimensions());
        EXPECT_GE(p->getOwnWidth(), 2.0f);
        EXPECT_LE(p->getOwnWidth(), 3.0f);
        // Width and height have to come from one random size; two separate draws between 2 and 3
        // would hardly ever agree.
        EXPECT_EQ(p->getOwnWidth(), p->getOwnHeight());
    }
    ASSERT_TRUE(e->setParameter("enabled", "false"));
    // A full second spans two burst intervals, and the quota of 200 still has room after 15
    // particles, so an unchanged count shows that the switch works.
    ps->_update(1.0f);
    EXPECT_EQ(ps->getNumParticles(), before);
    EXPECT_EQ(e->getParameter("enabled"), "false");
}

struct AffectorCase {
    const char* name;
    const char* type;
    std::vector<std::pair<const char*, const char*>> params;
    // Runs after the affector has initialised the particle, so it can override what that set; null
    // keeps the particle as it is.
    std::function<void(Particle*)> setup;
    // Seconds passed to the affectors in a single step.
    Real time;
    std::function<void(const Particle*)> check;
};

void near(const Vector3& got, const Vector3& want) { EXPECT_NEAR(got.distance(want), 0, 1e-4f) << got.x << " " << got.y << " " << got.z; }
void near(const ColourValue& got, const ColourValue& want) {
    EXPECT_NEAR(got.r, want.r, 1e-4f);
    EXPECT_NEAR(got.g, want.g, 1e-4f);
    EXPECT_NEAR(got.b, want.b, 1e-4f);
    EXPECT_NEAR(got.a, want.a, 1e-4f);
}

// Each case gets its own system with one affector and one hand-made particle, and compares the
// particle after one call with a closed-form result.
TEST_F(EffectsTest, EveryAffectorChangesParticlesAsDescribed) {
    // A two-pixel ramp from red to blue for "colour_ramp".
    {
        uchar px[8] = {255, 0, 0, 255, 0, 0, 255, 255};
        Image img;
        img.loadDynamicImage(px, 2, 1, PF_A8B8G8R8 /* bytes r, g, b, a */);
        // Saved to the test's directory, which then becomes a resource location, so that
        // "ramp.png" can be given as a bare name.
        img.save(dir.file("ramp.png"));
        ResourceGroupManager::getSingleton().addResourceLocation(dir.path(), "FileSystem", "General");
    }
    // Sums behind the first rows: force adds -10 * 0.5 = -5 to y, and blend moves by 1 - exp(-1),
    // about 0.632, of the way to -10. After 0.5 s colour_fade has red 1 - 0.25 = 0.75 and blue 0.5
    // + 0.125 = 0.625; after 10 s the channels stop at 0 and 1. The two stage rows pick the rate
    // by the time left: 2 s is above switch_at and loses 0.1 * 0.5, 0.5 s is below it and loses 1
    // * 0.5.
    const std::vector<AffectorCase> cases = {
        {"force add", "force", {{"acceleration", "0 -10 0"}}, [](Particle* p) { p->direction = Vector3(1, 0, 0); }, 0.5f,
         [](const Particle* p) { near(p->direction, Vector3(1, -5, 0)); }},
        {"force blend", "force", {{"acceleration", "0 -10 0"}, {"mode", "blend"}}, nullptr, 1.0f,
         [](const Particle* p) { near(p->direction, Vector3(0, -10 * (1 - std::exp(-1.0f)), 0)); }},
        {"colour_fade", "colour_fade", {{"rate", "-0.5 0 0.25 -1"}},
         [](Particle* p) { p->colour = ColourValue(1, 1, 0.5f, 1); }, 0.5f,
         [](const Particle* p) { near(p->colour, ColourValue(0.75f, 1, 0.625f, 0.5f)); }},
        {"colour_fade clamps", "colour_fade", {{"rate", "-0.5 0 0.25 -1"}},
         [](Particle* p) { p->colour = ColourValue(1, 1, 0.5f, 1); }, 10.0f,
         [](const Particle* p) { near(p->colour, ColourValue(0, 1, 1, 0)); }},
        {"two stage early", "colour_fade_two_stage",
         {{"rate_early", "0 0 0 -0.1"}, {"rate_late", "0 0 0 -1"}, {"switch_at", "1"}},
         [](Particle* p) { p->timeToLive = 2; }, 0.5f, [](const Particle* p) { EXPECT_NEAR(p->colour.a, 0.95f, 1e-5f); }},
        {"two stage late", "colour_fade_two_stage",
         {{"rate_early", "0 0 0 -0.1"}, {"rate_late", "0 0 0 -1"}, {"switch_at", "1"}},
         [](Particle* p) { p->timeToLive = 0.5f; }, 0.5f, [](const Particle* p) { EXPECT_NEAR(p->colour.a, 0.5f, 1e-5f); }},
        {"colour_keys", "colour_keys",
         {{"key_time_0", "0"}, {"key_colour_0", "1 0 0 1"}, {"key_time_1", "1"}, {"key_colour_1", "0 0 1 1"}},
         [](Particle* p) {
             // With 1 of 4 seconds left, three quarters of the life are over, hence a quarter red
             // and three quarters blue. The expected colour leaves out the 0.1 s step, as running
             // the affectors does not age the particle.
             p->timeToLive = 1;
             p->totalTimeToLive = 4;
         },
         0.1f, [](const Particle* p) { near(p->colour, ColourValue(0.25f, 0, 0.75f, 1)); }},
        {"colour_ramp", "colour_ramp", {{"ramp_image", "ramp.png"}},
         [](Particle* p) {
             // With 3 of 4 seconds left, a quarter of the ramp is passed: 0.75 red and 0.25 blue.
             p->timeToLive = 3;
             p->totalTimeToLive = 4;
         },
         0.1f, [](const Particle* p) { near(p->colour, ColourValue(0.75f, 0, 0.25f, 1)); }},
        {"scale", "scale", {{"growth", "2"}}, nullptr, 0.5f, [](const Particle* p) {
             ASSERT_TRUE(p->hasOwnDimensions());
             // The default size 100 plus 2 units per second for 0.5 s.
             EXPECT_FLOAT_EQ(p->getOwnWidth(), 101.0f);
             EXPECT_FLOAT_EQ(p->getOwnHeight(), 101.0f);
         }},
        {"spin", "spin", {{"start_angle_min", "10"}, {"start_angle_max", "10"}, {"spin_min", "90"}, {"spin_max", "90"}},
         nullptr, 0.5f, [](const Particle* p) { EXPECT_NEAR(p->getRotation().valueDegrees(), 55.0f, 1e-3f); }},
        {"jitter keeps speed", "jitter", {{"strength", "50"}, {"fraction", "1"}, {"preserve_speed", "true"}},
         [](Particle* p) { p->direction = Vector3(3, 4, 0); }, 0.5f, [](const Particle* p) {
             // The starting velocity (3, 4, 0) has length 5, which must survive; the next check
             // makes sure that the direction did change.
             EXPECT_NEAR(p->direction.length(), 5.0f, 1e-4f);
             EXPECT_GT(p->direction.distance(Vector3(3, 4, 0)), 1e-3f);
         }},
        {"jitter of no particles", "jitter", {{"strength", "50"}, {"fraction", "0"}},
         [](Particle* p) { p->direction = Vector3(3, 4, 0); }, 0.5f,
         [](const Particle* p) { near(p->direction, Vector3(3, 4, 0)); }},
        {"bounce_plane", "bounce_plane", {{"point", "0 0 0"}, {"normal", "0 2 0"}, {"restitution", "0.5"}},
         [](Particle* p) {
             // At 1 unit per second the particle would travel 0.5 in the step and cross the plane
             // 0.1 below. Its downward speed of 1 returns as 0.5 upwards, and the sideways speed
             // stays. The normal is given with length 2, so an unnormalised one would spoil the
             // result.
             p->position = Vector3(0, 0.1f, 0);
             p->direction = Vector3(1, -1, 0);
         },
         0.5f, [](const Particle* p) { near(p->direction, Vector3(1, 0.5f, 0)); }},
        {"bounce_plane far away", "bounce_plane", {{"point", "0 0 0"}, {"normal", "0 1 0"}, {"restitution", "0.5"}},
         [](Particle* p) {
             // A travel of 0.5 does not reach a plane 10 units away, so the velocity must stay
             // untouched.
             p->position = Vector3(0, 10, 0);
             p->direction = Vector3(1, -1, 0);
         },
         0.5f, [](const Particle* p) { near(p->direction, Vector3(1, -1, 0)); }},
        {"attract constant", "attract", {{"centre", "10 0 0"}, {"strength", "2"}, {"falloff", "0"}}, nullptr, 0.5f,
         [](const Particle* p) { near(p->direction, Vector3(1, 0, 0)); }},
        {"attract inverse square", "attract", {{"centre", "0 10 0"}, {"strength", "100"}, {"falloff", "2"}}, nullptr,
         1.0f, [](const Particle* p) { near(p->direction, Vector3(0, 1, 0)); }},
        {"swirl", "swirl", {{"axis", "0 1 0"}, {"angular_speed", "90"}}, [](Particle* p) { p->direction = Vector3(1, 0, 0); },
         1.0f, [](const Particle* p) { near(p->direction, Vector3(0, 0, -1)); }},
    };
    for (const AffectorCase& c : cases) {
        SCOPED_TRACE(c.name);
        ParticleSystem* ps = system(4);
        ps->_update(0); // allocates the pool
        ParticleAffector* a = ps->addAffector(c.type);
        for (const auto& kv : c.params) ASSERT_TRUE(a->setParameter(kv.first, kv.second)) << kv.first;
        // No emitter was added, so this is the system's single particle.
        Particle* p = ps->createParticle();
        ASSERT_NE(p, nullptr);
        p->timeToLive = p->totalTimeToLive = 10;
        // Lets the affector set start values before the step. The spin row expects its start angle
        // plus half a second of turning: 10 + 90 * 0.5 = 55 degrees.
        a->_initParticle(p);
        if (c.setup) c.setup(p);
        // The last rows follow from this one step: attract adds 2 * 0.5 = 1 towards its centre, or
        // with falloff 2 it adds 100 / 10^2 * 1 = 1, and swirl turns +X by 90 degrees about +Y
        // into -Z.
        ps->_triggerAffectors(c.time);
        c.check(p);
        sm->destroyMovableObject(ps);
    }
}

TEST_F(EffectsTest, RefusedAffectorValues) {
    ParticleSystem* ps = system(4);
    EXPECT_THROW(ps->addAffector("force")->setParameter("mode", "sideways"), InvalidParametersException);
    ParticleAffector* ramp = ps->addAffector("colour_ramp");
    // The base Exception is accepted here, so the kind of load error is left open, unlike the mode
    // check above.
    EXPECT_THROW(ramp->setParameter("ramp_image", "no_such_ramp.png"), Exception);
    EXPECT_EQ(ramp->getParameter("ramp_image"), "") << "a failed load keeps the previous state";
}

} // namespace
