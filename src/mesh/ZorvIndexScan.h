// The largest index of an index block, checked against the vertex count after a mesh is read.
#pragma once

#include "ZorvPrerequisites.h"

#include <cstddef>
#include <vector>

namespace Zorv {
namespace MeshDetail {

/// The largest of `count` native-order 16-bit indices (0 for none); `data` needs no alignment.
ZORV_EXPORT uint32 largestIndex16(const void* data, size_t count);
/// The largest of `count` native-order 32-bit indices (0 for none); `data` needs no alignment.
ZORV_EXPORT uint32 largestIndex32(const void* data, size_t count);

/// The portable loops the vector versions must agree with.
ZORV_EXPORT uint32 largestIndex16Plain(const void* data, size_t count);
ZORV_EXPORT uint32 largestIndex32Plain(const void* data, size_t count);

/// One implementation of both scans.
struct IndexScanVariant {
    const char* name;
    uint32 (*index16)(const void*, size_t);
    uint32 (*index32)(const void*, size_t);
};
/// Every implementation this processor can run, the plain one first (the last is the one used).
ZORV_EXPORT std::vector<IndexScanVariant> availableIndexScans();

} // namespace MeshDetail
} // namespace Zorv
