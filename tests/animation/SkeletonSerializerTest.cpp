// The skeleton file: round trips, optional scales, byte order, and malformed files made from one valid file.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>

#include "AnimationTestSupport.h"
#include "ZorvAnimation.h"
#include "ZorvBone.h"
#include "ZorvDataStream.h"
#include "ZorvException.h"
#include "ZorvSkeleton.h"
#include "ZorvSkeletonSerializer.h"

using namespace Zorv;
using namespace ZorvTest;

namespace {

// Builds one small skeleton, exports it to a temporary file and imports the bytes again, then
// checks the copy, exact chunk lengths and the errors for damaged input. The offset helpers search
// for a bone or animation name and add fixed field sizes, so they fit only the layout sample()
// produces. Parameterised cases patch a valid native-order export and expect a message, while the
// truncation test tries every shorter prefix. Each test gets fresh managers and a fresh directory.
class SkeletonSerializerTest : public ::testing::Test {
protected:
    SkeletonPtr newSkeleton(const std::string& name) {
        return env.skeletons->create(name, ResourceGroupManager::DEFAULT_RESOURCE_GROUP_NAME).staticCast<Skeleton>();
    }
    /// root(0) → arm(1) → hand(2, scaled); "wave" turns the arm, "empty" has no tracks; one link.
    SkeletonPtr sample() {
        SkeletonPtr s = newSkeleton("sample.skeleton");
        Bone* root = s->createBone("root", 0);
        Bone* arm = s->createBone("arm", 1);
        Bone* hand = s->createBone("hand", 2);
        root->addChild(arm);
        arm->addChild(hand);
        arm->setPosition(0, 1, 0);
        hand->setPosition(0, 1, 0);
        hand->setScale(2, 2, 2);
        s->setBindingPose();
        NodeAnimationTrack* t = s->createAnimation("wave", 1)->createNodeTrack(1, arm);
        t->createNodeKeyFrame(0);
        TransformKeyFrame* k = t->createNodeKeyFrame(0.5f);
        k->setRotation(Quaternion(Radian(Math::HALF_PI), Vector3::UNIT_Z));
        // Just far enough from one that the key's scale must be written: this key takes 50 bytes
        // where the first, with unit scale, takes 38.
        k->setScale(Vector3(1, 1, 1.0001f));
        s->createAnimation("empty", 0.5f);
        s->addLinkedSkeletonAnimationSource("other.skeleton", 0.5f);
        return s;
    }
    std::string exportBytes(const Skeleton* s, Serializer::Endian endian = Serializer::ENDIAN_NATIVE) {
        const std::string path = dir.file("out.skeleton");
        SkeletonSerializer().exportSkeleton(s, path, endian);
        return readFile(path);
    }
    void import(const std::string& bytes, Skeleton* into) {
        MemoryDataStream* m = new MemoryDataStream(bytes.size(), true, false);
        if (!bytes.empty()) std::memcpy(m->getPtr(), bytes.data(), bytes.size());
        DataStreamPtr stream(m);
        SkeletonSerializer().importSkeleton(stream, into);
    }

    SkeletonEnvironment env;
    TempDir dir{"skelser"};
};

size_t at(const std::string& bytes, const std::string& marker) {
    const size_t p = bytes.find(marker);
    EXPECT_NE(p, std::string::npos) << marker;
    return p;
}
// The argument chunk is the offset of a chunk's 16-bit id, which the 32-bit length follows. The
// bytes are taken in the host's order, so this suits native exports only, and memcpy avoids an
// unaligned read.
uint32 lengthAt(const std::string& b, size_t chunk) {
    uint32 v;
    std::memcpy(&v, &b[chunk + 2], 4);
    return v;
}
void put16(std::string& b, size_t pos, uint16 v) { std::memcpy(&b[pos], &v, 2); }
void putF(std::string& b, size_t pos, float v) { std::memcpy(&b[pos], &v, 4); }
// The first bone parent chunk follows the hand bone (name, handle, position, orientation, scale).
size_t parentsAt(const std::string& b) { return at(b, "hand\n") + 5 + 2 + 12 + 16 + 12; }
// Skips the five characters of the name with its newline and the four-byte animation length,
// landing on the track chunk's id. From there +6 is the bone handle and +8 the first key's chunk.
size_t trackAt(const std::string& b) { return at(b, "wave\n") + 5 + 4; }

// Compares bones between a and b, but checks animations and links against the literal values set
// in sample(), so it suits only copies of that skeleton. A failed ASSERT leaves this helper, not
// the calling test.
void expectSameSkeleton(const Skeleton* a, const Skeleton* b) {
    ASSERT_EQ(a->getNumBones(), b->getNumBones());
    for (unsigned short h = 0; h < a->getNumBones(); ++h) {
        const Bone* x = a->getBone(h);
        const Bone* y = b->getBone(h);
        EXPECT_EQ(x->getName(), y->getName());
        EXPECT_EQ(x->getPosition(), y->getPosition());
        EXPECT_EQ(x->getScale(), y->getScale());
        EXPECT_EQ(x->getParent() ? x->getParent()->getName() : "", y->getParent() ? y->getParent()->getName() : "");
    }
    ASSERT_TRUE(b->hasAnimation("wave"));
    const NodeAnimationTrack* t = b->getAnimation("wave")->getNodeTrack(1);
    EXPECT_EQ(t->getAssociatedNode(), b->getBone(static_cast<unsigned short>(1)));
    ASSERT_EQ(t->getNumKeyFrames(), 2u);
    EXPECT_EQ(t->getNodeKeyFrame(1)->getScale(), Vector3(1, 1, 1.0001f));
    EXPECT_TRUE(t->getNodeKeyFrame(1)->getRotation().equals(Quaternion(Radian(Math::HALF_PI), Vector3::UNIT_Z), Radian(1e-3f)));
    EXPECT_EQ(b->getAnimation("empty")->getNumNodeTracks(), 0);
    EXPECT_FLOAT_EQ(b->getAnimation("empty")->getLength(), 0.5f);
    ASSERT_EQ(b->getLinkedSkeletonAnimationSources().size(), 1u);
    EXPECT_EQ(b->getLinkedSkeletonAnimationSources()[0].skeletonName, "other.skeleton");
    EXPECT_FLOAT_EQ(b->getLinkedSkeletonAnimationSources()[0].scale, 0.5f);
}

TEST_F(SkeletonSerializerTest, RoundTripWithOptionalScalesAndBothByteOrders) {
    SkeletonPtr orig = sample();
    const std::string bytes = exportBytes(orig.get());
    // The length 21 is passed because the leading zero byte would otherwise end the literal: 2
    // bytes of id, 18 of version text and a newline. The id's low byte comes first, as on a
    // little-endian host.
    EXPECT_EQ(bytes.substr(0, 21), std::string("\x00\x10[Serializer_v1.10]\n", 21));
    // A unit scale is left out (36), another is written (48); the same for keys (38, 50).
    EXPECT_EQ(lengthAt(bytes, at(bytes, "arm\n") - 6), 36u);
    // Lengths count the 6-byte chunk header but not the name: 6 + 2 handle + 12 position + 16
    // orientation = 36, and 12 more for the hand's scale make 48.
    EXPECT_EQ(lengthAt(bytes, at(bytes, "hand\n") - 6), 48u);
    EXPECT_EQ(lengthAt(bytes, trackAt(bytes) + 8), 38u);
    // A key is 6 header + 4 time + 16 rotation + 12 translation = 38, so the second key starts 38
    // bytes after the first, and its scale brings it to 50.
    EXPECT_EQ(lengthAt(bytes, trackAt(bytes) + 8 + 38), 50u);
    SkeletonPtr read = newSkeleton("read.skeleton");
    import(bytes, read.get());
    expectSameSkeleton(orig.get(), read.get());
    EXPECT_EQ(exportBytes(read.get()), bytes);

    const std::string big = exportBytes(orig.get(), Serializer::ENDIAN_BIG);
    EXPECT_EQ(big.substr(0, 2), std::string("\x10\x00", 2));
    SkeletonPtr readBig = newSkeleton("big.skeleton");
    import(big, readBig.get());
    expectSameSkeleton(orig.get(), readBig.get());
}

TEST_F(SkeletonSerializerTest, UnknownChunksArePassedOverAndGapsAreNotWritten) {
    SkeletonPtr s = newSkeleton("gaps");
    // Handle 3 leaves 0 to 2 unused; the bone count read back is still 4, the highest handle plus
    // one.
    s->createBone("a", 3);
    std::string bytes = exportBytes(s.get());
    // An unknown empty chunk between the header and the bone.
    bytes.insert(21, std::string("\x00\x70\x06\x00\x00\x00", 6));
    SkeletonPtr read = newSkeleton("gaps-read");
    import(bytes, read.get());
    EXPECT_EQ(read->getNumBones(), 4);
    EXPECT_EQ(read->getBone("a")->getHandle(), 3);
}

struct Malformed {
    const char* name;
    void (*patch)(std::string& bytes);
    const char* message;
};
void PrintTo(const Malformed& m, std::ostream* os) { *os << m.name; }

// A parent chunk is 10 bytes, with the child handle at +6 and the parent at +8. The first links
// arm to root, the second hand to arm. Writing 2 over the second's parent makes hand its own
// parent; writing 0 over its child puts root under arm, which already hangs from root. The cut at
// arm + 10 keeps the name, the handle and 4 of the position's 12 bytes.
const Malformed kMalformed[] = {
    {"Empty", [](std::string& b) { b.clear(); }, "Couldn't read 16 bit header value from input stream."},
    {"WrongVersion", [](std::string& b) { b[at(b, "1.10") + 3] = '9'; }, "Invalid file: version incompatible"},
    {"ParentOfUnknownChild", [](std::string& b) { put16(b, parentsAt(b) + 6, 7); },
     "bone 7 of bad.skeleton is named as a child but was never defined"},
    {"UnknownParent", [](std::string& b) { put16(b, parentsAt(b) + 8, 9); },
     "bone 9 of bad.skeleton is named as a parent but was never defined"},
    {"BoneItsOwnParent", [](std::string& b) { put16(b, parentsAt(b) + 10 + 8, 2); },
     "cannot be the parent of bone 2, which is itself or one of its ancestors"},
    {"ParentCycle", [](std::string& b) { put16(b, parentsAt(b) + 10 + 6, 0); },
     "cannot be the parent of bone 0, which is itself or one of its ancestors"},
    {"TrackOnUnknownBone", [](std::string& b) { put16(b, trackAt(b) + 6, 9); },
     "has a track for bone 9, which does not exist"},
    {"BoneHandle256", [](std::string& b) { put16(b, at(b, "root\n") + 5, 256); },
     "Exceeded the maximum number of bones per skeleton."},
    {"DuplicateHandle", [](std::string& b) { put16(b, at(b, "arm\n") + 4, 0); }, "A bone with the handle 0 already exists"},
    {"KeyTimeNotFinite", [](std::string& b) { putF(b, trackAt(b) + 8 + 6, NAN); }, "a key frame time before offset"},
    {"AnimationLengthNotFinite", [](std::string& b) { putF(b, at(b, "wave\n") + 5, INFINITY); },
     "the length of animation wave"},
    {"CutInsideABone", [](std::string& b) { b.resize(at(b, "arm\n") + 10); }, "at offset"},
};

class MalformedSkeletonTest : public SkeletonSerializerTest, public ::testing::WithParamInterface<Malformed> {};

TEST_P(MalformedSkeletonTest, ThrowsClearError) {
    std::string bytes = exportBytes(sample().get());
    GetParam().patch(bytes);
    // The expected messages for undefined parents and children quote this name, so the two must
    // match.
    SkeletonPtr read = newSkeleton("bad.skeleton");
    try {
        import(bytes, read.get());
        FAIL() << "no exception";
    } catch (const Exception& e) {
        EXPECT_NE(e.getDescription().find(GetParam().message), String::npos) << e.getDescription();
    }
}

INSTANTIATE_TEST_SUITE_P(Cases, MalformedSkeletonTest, ::testing::ValuesIn(kMalformed),
                         [](const ::testing::TestParamInfo<Malformed>& info) { return std::string(info.param.name); });

TEST_F(SkeletonSerializerTest, EveryTruncationFailsCleanlyOrLoadsAPrefix) {
    const std::string bytes = exportBytes(sample().get());
    size_t loaded = 0;
    for (size_t n = 0; n < bytes.size(); ++n) {
        SkeletonPtr read = newSkeleton("cut" + std::to_string(n));
        try {
            import(bytes.substr(0, n), read.get());
            // Reached only when the import returns; an exception not derived from Exception would
            // escape the catch and fail the test.
            ++loaded;
        } catch (const Exception&) {
        }
        env.skeletons->remove(read->getName());
    }
    // Cuts at chunk boundaries are shorter valid files: after the header, each bone, each parent, ...
    EXPECT_GE(loaded, 6u);
}

TEST_F(SkeletonSerializerTest, RetryAfterAFailedLoadStartsEmpty) {
    std::string bytes = exportBytes(sample().get());
    const std::string good = bytes;
    // The track chunk comes after the bones and parent links, so the load fails with three bones
    // already read.
    put16(bytes, trackAt(bytes) + 6, 9);
    dir.write("media/retry.skeleton", bytes);
    env.groups->addResourceLocation(dir.file("media"), "FileSystem", "G");
    env.groups->initialiseResourceGroup("G");
    EXPECT_THROW(env.skeletons->load("retry.skeleton", "G"), InvalidParametersException);
    dir.write("media/retry.skeleton", good);
    // Fetches the resource left registered by the failed load, so the retry runs on that same
    // object and not on a new one.
    SkeletonPtr s = env.skeletons->getByName("retry.skeleton", "G").staticCast<Skeleton>();
    // Without clearing, the bones read by the failed attempt would make this fail as duplicates.
    s->load();
    EXPECT_EQ(s->getNumBones(), 3);
    EXPECT_TRUE(env.listener.contains("Skeleton: Loading retry.skeleton"));
}

} // namespace
