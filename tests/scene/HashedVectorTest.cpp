#include <gtest/gtest.h>

#include <cstdint>
#include <string>

#include "ZorvHashedVector.h"

using namespace Zorv;

namespace {

uint32 hashOf(const std::string& s, uint32 seed = 0) {
    return FastHash(s.data(), static_cast<int>(s.size()), seed);
}

// Expected values come from a separate implementation of the published SuperFastHash
// algorithm (a Python port kept outside the engine), not from this one.
TEST(FastHashTest, MatchesReferenceValues) {
    struct Case {
        std::string bytes;
        uint32 expected;
    };
    const Case cases[] = {
        {"a", 0x115ea782u},                                            // one trailing byte
        {"ab", 0x516b8b44u},                                           // two trailing bytes
        {"abc", 0xd2be198au},                                          // three trailing bytes
        {"abcd", 0xdad8b8dbu},                                         // one whole block
        {"hello world", 0xa68c6882u},                                  // blocks and a tail
        {"\xff\xfe\x80", 0x60a5f00bu},                                 // tail byte read as signed
        {"\x80", 0xf30533c4u},                                         // negative single byte
        {"The quick brown fox jumps over the lazy dog", 0x05bf7ce3u},
    };
    for (const Case& c : cases) EXPECT_EQ(hashOf(c.bytes), c.expected) << "input \"" << c.bytes << "\"";

    EXPECT_EQ(hashOf("abc", 12345), 0xc3f3695du) << "a non-zero seed replaces the length";
}

TEST(FastHashTest, NullOrEmptyInputHashesToZero) {
    EXPECT_EQ(FastHash(nullptr, 4, 0), 0u);
    EXPECT_EQ(FastHash("abc", 0, 77), 0u);
    EXPECT_EQ(FastHash("abc", -1, 0), 0u);
}

Light* fakeLight(std::uintptr_t address) { return reinterpret_cast<Light*>(address); }

// The three addresses of the reference chain; the first two differ only above bit 32.
const std::uintptr_t kA = 0x00007f1234567890u, kB = 0x00007f2234567890u, kC = 0x0000555500001000u;

TEST(HashedVectorTest, HashChainsEveryPointerInOrder) {
    static_assert(sizeof(void*) == 8, "these reference values are for 64-bit pointers");
    LightList list;
    EXPECT_EQ(list.getHash(), 0u);
    list.push_back(fakeLight(kA));
    EXPECT_EQ(list.getHash(), 0x307905ffu);
    list.push_back(fakeLight(kB));
    EXPECT_EQ(list.getHash(), 0x1181079eu);
    list.push_back(fakeLight(kC));
    EXPECT_EQ(list.getHash(), 0xdacf0da2u);
}

TEST(HashedVectorTest, PointersDifferingOnlyInTheirUpperBytesHashApart) {
    LightList a, b;
    a.push_back(fakeLight(kA));
    b.push_back(fakeLight(kB));
    ASSERT_EQ(static_cast<uint32>(kA), static_cast<uint32>(kB));
    EXPECT_NE(a.getHash(), b.getHash());
    EXPECT_FALSE(a == b);
}

TEST(HashedVectorTest, IncrementalHashEqualsRecomputedHash) {
    LightList incremental;
    for (std::uintptr_t p : {kA, kB, kC}) incremental.push_back(fakeLight(p));
    ASSERT_FALSE(incremental.isHashDirty());

    // Built while dirty, so the hash is computed in one pass at the end.
    LightList recomputed;
    recomputed.push_back(fakeLight(kC));
    recomputed.erase(recomputed.begin());
    for (std::uintptr_t p : {kA, kB, kC}) recomputed.push_back(fakeLight(p));
    ASSERT_TRUE(recomputed.isHashDirty());

    EXPECT_EQ(incremental.getHash(), recomputed.getHash());
    EXPECT_TRUE(incremental == recomputed);
}

TEST(HashedVectorTest, ChangesOtherThanAppendingAreSeenOnTheNextQuery) {
    LightList list;
    for (std::uintptr_t p : {kA, kB, kC}) list.push_back(fakeLight(p));
    uint32 full = list.getHash();

    list.pop_back();
    EXPECT_EQ(list.getHash(), 0x1181079eu) << "pop_back";

    list[1] = fakeLight(kC); // written through a mutable reference
    LightList expected;
    expected.push_back(fakeLight(kA));
    expected.push_back(fakeLight(kC));
    EXPECT_EQ(list.getHash(), expected.getHash()) << "operator[]";

    list.insert(list.begin() + 1, fakeLight(kB));
    list.back() = fakeLight(kC);
    EXPECT_EQ(list.getHash(), full) << "insert";

    list.clear();
    EXPECT_EQ(list.getHash(), 0u);
    EXPECT_FALSE(list.isHashDirty());
    list.push_back(fakeLight(kA));
    EXPECT_EQ(list.getHash(), 0x307905ffu) << "appending after clear extends from an empty hash";
}

} // namespace
