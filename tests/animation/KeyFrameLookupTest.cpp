// Finding the keys around a time: wrapping, the time equal to the length, single keys, the key index.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "ZorvAnimation.h"
#include "ZorvException.h"

using namespace Zorv;

namespace {

/// A pose track (keys without data) with keys at the given times, in a 1 s animation.
struct Fixture {
    Animation anim{"a", 1};
    VertexAnimationTrack* track;
    explicit Fixture(std::initializer_list<Real> times) {
        track = anim.createVertexTrack(1, VERTEX_ANIM_POSE);
        for (Real t : times) track->createVertexPoseKeyFrame(t);
    }
    /// First key's time, second key's time and t.
    std::tuple<Real, Real, Real> at(Real time, bool indexed = true) {
        KeyFrame* k1;
        KeyFrame* k2;
        const TimeIndex ti = indexed ? anim._getTimeIndex(time) : TimeIndex(time);
        const Real t = track->getKeyFramesAtTime(ti, &k1, &k2);
        return std::make_tuple(k1->getTime(), k2->getTime(), t);
    }
};

TEST(KeyFrameLookupTest, WrapsPastTheLengthAndKeepsTheLengthItself) {
    Fixture f{0.0f, 0.25f, 0.75f};
    EXPECT_EQ(f.at(0.5f), std::make_tuple(0.25f, 0.75f, 0.5f));
    EXPECT_EQ(f.at(1.5f), std::make_tuple(0.25f, 0.75f, 0.5f));
    // Between the last key and the length the track wraps to the first key, counted at 1 + 0.
    EXPECT_EQ(f.at(0.875f), std::make_tuple(0.75f, 0.0f, 0.5f));
    // A time equal to the length is not wrapped to 0.
    EXPECT_EQ(f.at(1.0f), std::make_tuple(0.75f, 0.0f, 1.0f));
    EXPECT_EQ(f.at(2.0f), std::make_tuple(0.75f, 0.0f, 1.0f));
    // Before the first key both keys are the first.
    EXPECT_EQ(f.at(-0.5f), std::make_tuple(0.0f, 0.0f, 0.0f));
}

TEST(KeyFrameLookupTest, SingleKeyAndNoKeys) {
    Fixture one{0.4f};
    for (Real time : {0.0f, 0.4f, 0.9f, 7.3f}) EXPECT_EQ(one.at(time), std::make_tuple(0.4f, 0.4f, 0.0f)) << time;
    Fixture none{};
    KeyFrame* k1;
    KeyFrame* k2;
    EXPECT_EQ(none.track->getKeyFramesAtTime(TimeIndex(0.5f), &k1, &k2), 0.0f);
    EXPECT_EQ(k1, nullptr);
}

TEST(KeyFrameLookupTest, TimesThatCouldHangTheWrapEndQuickly) {
    Fixture f{0.0f, 0.5f};
    for (Real time : {1e30f, std::numeric_limits<Real>::infinity(), std::numeric_limits<Real>::quiet_NaN(),
                      std::numeric_limits<Real>::max()}) {
        const Real t = std::get<2>(f.at(time));
        EXPECT_TRUE(std::isfinite(t)) << time;
        const Real wrapped = f.anim._getTimeIndex(time).getTimePos();
        EXPECT_TRUE(wrapped >= 0 && wrapped <= 1) << time;
    }
    EXPECT_EQ(Animation::wrapTime(5.0f, 0), 5.0f);
}

TEST(KeyFrameLookupTest, KeyIndexAgreesWithSearchAndFollowsChanges) {
    Fixture f{0.0f, 0.1f, 0.3f, 0.3001f, 0.9f};
    // A second track with other times, so the global times differ from this track's.
    VertexAnimationTrack* other = f.anim.createVertexTrack(2, VERTEX_ANIM_POSE);
    for (Real t : {0.05f, 0.3f, 0.6f}) other->createVertexPoseKeyFrame(t);
    for (int i = -10; i <= 230; ++i) {
        const Real time = i * 0.01f;
        EXPECT_EQ(f.at(time, true), f.at(time, false)) << time;
    }
    // A key added later rebuilds the index before the next lookup.
    f.track->createVertexPoseKeyFrame(0.5f);
    EXPECT_EQ(f.at(0.45f), std::make_tuple(0.3001f, 0.5f, std::get<2>(f.at(0.45f, false))));
    EXPECT_EQ(f.anim._getKeyFrameTimes().size(), 8u); // 0.3 is shared by both tracks
}

TEST(KeyFrameLookupTest, TracksAreKeyedByHandleAndKindChecked) {
    Animation anim("a", 1);
    VertexAnimationTrack* morph = anim.createVertexTrack(3, VERTEX_ANIM_MORPH);
    try {
        anim.createVertexTrack(3, VERTEX_ANIM_POSE);
        FAIL();
    } catch (const ItemIdentityException& e) {
        EXPECT_EQ(e.getDescription(), "Vertex track with the specified handle 3 already exists");
    }
    try {
        morph->createVertexPoseKeyFrame(0);
        FAIL();
    } catch (const InvalidParametersException& e) {
        EXPECT_EQ(e.getDescription(), "Pose keyframes can only be created on vertex tracks of type pose.");
    }
    try {
        anim.getVertexTrack(4);
        FAIL();
    } catch (const ItemIdentityException& e) {
        EXPECT_EQ(e.getDescription(), "Cannot find vertex track with the specified handle 4");
    }
    // Keys with equal times keep their creation order; the clone copies them.
    morph->createVertexMorphKeyFrame(0.5f);
    KeyFrame* second = morph->createVertexMorphKeyFrame(0.5f);
    morph->createVertexMorphKeyFrame(0.2f);
    EXPECT_EQ(morph->getKeyFrame(2), second);
    std::unique_ptr<Animation> copy(anim.clone("b"));
    EXPECT_EQ(copy->getVertexTrack(3)->getNumKeyFrames(), 3u);
    EXPECT_NE(copy->getVertexTrack(3)->getKeyFrame(0), morph->getKeyFrame(0));
}

} // namespace
