/**
 * @file ZorvRadixSort.h
 * @brief A stable radix sort of containers by a 32-bit key (unsigned, signed or float).
 */
#ifndef ZORV_RADIXSORT_H
#define ZORV_RADIXSORT_H

#include "ZorvPrerequisites.h"

#include <cstdint>
#include <cstring>
#include <type_traits>
#include <vector>

namespace Zorv {

/**
 * @brief Stable least-significant-digit radix sort by a 32-bit key, ascending.
 *
 * `Container` is any sequence with random access iterators holding `T`; the functor is called
 * once per element and returns its key (`uint32`, `int32` or `float`). Equal keys keep their
 * order. An input that is already in order is left untouched, which is the usual case from one
 * frame to the next. Floats sort in numeric order (negative before positive, -0 equal to +0 only
 * by bit pattern: -0 comes first); NaNs go after +infinity or before -infinity by their sign.
 *
 * The scratch storage is kept between calls, so one sorter per use site avoids reallocation.
 * Not for concurrent use.
 */
template <class Container, class T, class KeyType>
class RadixSort {
    static_assert(sizeof(KeyType) == 4, "RadixSort keys are 32 bits");

public:
    template <class Functor>
    void sort(Container& container, Functor func) {
        const size_t n = static_cast<size_t>(container.size());
        if (n < 2) return;
        mKeys.resize(n);
        mTmpKeys.resize(n);
        mIdx.resize(n);
        mTmpIdx.resize(n);

        uint32 counts[4][256];
        std::memset(counts, 0, sizeof(counts));
        bool sorted = true;
        uint32 prev = 0;
        size_t i = 0;
        for (auto it = container.begin(); it != container.end(); ++it, ++i) {
            const uint32 k = toOrderedKey(func(*it));
            mKeys[i] = k;
            mIdx[i] = static_cast<uint32>(i);
            if (k < prev) sorted = false;
            prev = k;
            ++counts[0][k & 0xFF];
            ++counts[1][(k >> 8) & 0xFF];
            ++counts[2][(k >> 16) & 0xFF];
            ++counts[3][k >> 24];
        }
        if (sorted) return;

        uint32* keys = mKeys.data();
        uint32* tmpKeys = mTmpKeys.data();
        uint32* idx = mIdx.data();
        uint32* tmpIdx = mTmpIdx.data();
        for (int pass = 0; pass < 4; ++pass) {
            const int shift = pass * 8;
            // A digit every key shares moves nothing.
            if (counts[pass][(keys[0] >> shift) & 0xFF] == n) continue;
            uint32 offsets[256];
            uint32 sum = 0;
            for (int b = 0; b < 256; ++b) {
                offsets[b] = sum;
                sum += counts[pass][b];
            }
            for (size_t j = 0; j < n; ++j) {
                const uint32 dst = offsets[(keys[j] >> shift) & 0xFF]++;
                tmpKeys[dst] = keys[j];
                tmpIdx[dst] = idx[j];
            }
            std::swap(keys, tmpKeys);
            std::swap(idx, tmpIdx);
        }

        mValues.clear();
        mValues.reserve(n);
        auto begin = container.begin();
        for (size_t j = 0; j < n; ++j) mValues.push_back(begin[idx[j]]);
        i = 0;
        for (auto it = container.begin(); it != container.end(); ++it, ++i) *it = mValues[i];
    }

    /// The unsigned key whose ascending order is the numeric order of `k`.
    static uint32 toOrderedKey(KeyType k) {
        uint32 bits;
        std::memcpy(&bits, &k, 4);
        if (std::is_floating_point<KeyType>::value) {
            // Negative floats: flip every bit (larger magnitude sorts first); others: set the sign bit.
            return (bits & 0x80000000u) ? ~bits : (bits | 0x80000000u);
        }
        if (std::is_signed<KeyType>::value) return bits ^ 0x80000000u;
        return bits;
    }

private:
    std::vector<uint32> mKeys, mTmpKeys, mIdx, mTmpIdx;
    std::vector<T> mValues;
};

} // namespace Zorv

#endif
