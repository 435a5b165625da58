/*
 * Sorts small and large vectors by a key taken from each element and checks both the numeric order
 * and the stability of the result. Elements carry their original position, so a swap between equal
 * keys shows up.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <random>
#include <vector>

#include "ZorvRadixSort.h"

using namespace Zorv;

namespace {

struct Item {
    float key;
    int order;
};

struct IntItem {
    uint32 key;
    int order;
};

} // namespace

TEST(RadixSort, FloatKeysSortNumericallyWithNegativesFirst) {
    std::vector<float> v{3.0f, -1.0f, 0.0f, -5.0f};
    RadixSort<std::vector<float>, float, float> sorter;
    sorter.sort(v, [](float f) { return f; });
    EXPECT_EQ(v, (std::vector<float>{-5.0f, -1.0f, 0.0f, 3.0f}));
}

TEST(RadixSort, EqualKeysKeepTheirOrderForNegativeAndPositiveFloats) {
    // Depth keys are all <= 0; equal depths must keep the order of a previous pass.
    std::vector<Item> v{{-2.0f, 0}, {-7.5f, 1}, {-2.0f, 2}, {4.0f, 3}, {-7.5f, 4}, {4.0f, 5}, {-2.0f, 6}};
    RadixSort<std::vector<Item>, Item, float> sorter;
    sorter.sort(v, [](const Item& i) { return i.key; });
    // The keys alone could not reveal a swap of equals. Expected are -7.5 from positions 1 and 4,
    // then -2 from 0, 2 and 6, then 4 from 3 and 5.
    std::vector<int> order;
    for (const Item& i : v) order.push_back(i.order);
    EXPECT_EQ(order, (std::vector<int>{1, 4, 0, 2, 6, 3, 5}));
}

TEST(RadixSort, MatchesStableSortOnRandomInput) {
    // A fixed seed makes the engine give the same sequence in each run.
    std::mt19937 rng(7);
    std::uniform_int_distribution<uint32> keys(0, 50000);
    std::uniform_real_distribution<float> fkeys(-1000.0f, 1000.0f);
    std::vector<IntItem> ints;
    std::vector<Item> floats;
    // Multiplying by 65537 repeats the 16-bit value in both halves, so 1 becomes 0x00010001. The
    // largest product, 50000 * 65537 = 3276850000, still fits in 32 bits.
    for (int i = 0; i < 5000; ++i) {
        // Repeated keys exercise stability; the large range exercises every digit.
        ints.push_back({keys(rng) % 3 == 0 ? 42u : keys(rng) * 65537u, i});
        floats.push_back({i % 4 == 0 ? -0.5f : fkeys(rng), i});
    }
    std::vector<IntItem> intsExpected = ints;
    std::stable_sort(intsExpected.begin(), intsExpected.end(),
                     [](const IntItem& a, const IntItem& b) { return a.key < b.key; });
    std::vector<Item> floatsExpected = floats;
    std::stable_sort(floatsExpected.begin(), floatsExpected.end(),
                     [](const Item& a, const Item& b) { return a.key < b.key; });

    RadixSort<std::vector<IntItem>, IntItem, uint32> intSorter;
    intSorter.sort(ints, [](const IntItem& i) { return i.key; });
    RadixSort<std::vector<Item>, Item, float> floatSorter;
    floatSorter.sort(floats, [](const Item& i) { return i.key; });
    // Positions are unique, so comparing them checks order and stability together.
    for (size_t i = 0; i < ints.size(); ++i) {
        ASSERT_EQ(ints[i].order, intsExpected[i].order) << "at " << i;
        ASSERT_EQ(floats[i].order, floatsExpected[i].order) << "at " << i;
    }
}
