#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "mesh/ZorvIndexScan.h"

using namespace Zorv;

namespace {

// Every length around the vector widths and their unrolled loops, the largest value first, in
// the middle and in the scalar tail, values with the top bit set (a signed compare gets these
// wrong), and a start one byte off alignment.
template <typename T> void checkScan(uint32 (*scan)(const void*, size_t)) {
    const T top = T(~T(0));
    for (size_t count : {0u, 1u, 3u, 7u, 8u, 9u, 15u, 16u, 17u, 31u, 32u, 33u, 63u, 64u, 65u, 127u, 128u, 129u, 1000u}) {
        for (size_t where : {size_t(0), count / 2, count ? count - 1 : 0}) {
            for (T largest : {T(5), T(top / 2 + 1), top}) {
                std::vector<T> values(count);
                for (size_t i = 0; i < count; ++i) values[i] = T(i % 5);
                if (count) values[where] = largest;
                std::vector<unsigned char> bytes(count * sizeof(T) + 1);
                if (count) std::memcpy(bytes.data() + 1, values.data(), count * sizeof(T));
                const uint32 expected = count ? uint32(largest) : 0;
                SCOPED_TRACE(::testing::Message() << sizeof(T) * 8 << "-bit, " << count << " indices, largest "
                                                  << uint32(largest) << " at " << where);
                EXPECT_EQ(scan(bytes.data() + 1, count), expected);
            }
        }
    }
}

TEST(IndexScanTest, EveryImplementationFindsTheLargestIndex) {
    const std::vector<MeshDetail::IndexScanVariant> variants = MeshDetail::availableIndexScans();
    ASSERT_FALSE(variants.empty());
    EXPECT_STREQ(variants.front().name, "plain");
    for (const MeshDetail::IndexScanVariant& v : variants) {
        SCOPED_TRACE(v.name);
        checkScan<uint16>(v.index16);
        checkScan<uint32>(v.index32);
    }
    checkScan<uint16>(&MeshDetail::largestIndex16);
    checkScan<uint32>(&MeshDetail::largestIndex32);
}

} // namespace
