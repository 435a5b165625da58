/*
 * Maps binding indices to shared vertex buffers and takes a fresh version number at each change,
 * so two states can be told apart by one number. mHighIndex runs one past the highest index set;
 * unsetBinding does not lower it, while unsetAllBindings and closeGaps reset it.
 */
#include "ZorvVertexDeclaration.h"

#include <algorithm>

#include "ZorvException.h"
#include "ZorvHardwareVertexBuffer.h"

namespace Zorv {

namespace {
// Shared by every binding, so that no two ever hold the same version.
// The library runs on one thread, so a plain counter is enough.
uint64 gLastBindingVersion = 0;
} // namespace

VertexBufferBinding::VertexBufferBinding() { markChanged(); }
VertexBufferBinding::~VertexBufferBinding() { unsetAllBindings(); }

void VertexBufferBinding::markChanged() {
    mVersion = ++gLastBindingVersion;
}

void VertexBufferBinding::setBinding(unsigned short index, const HardwareVertexBufferSharedPtr& buffer) {
    mBindingMap[index] = buffer;
    markChanged();
    // The last index cannot be exceeded, so it saturates rather than wrapping to 0.
    mHighIndex = static_cast<unsigned short>(std::max<unsigned>(mHighIndex, std::min<unsigned>(index + 1u, 0xFFFFu)));
}

void VertexBufferBinding::unsetBinding(unsigned short index) {
    auto i = mBindingMap.find(index);
    if (i == mBindingMap.end())
        ZORV_EXCEPT(Exception::ERR_ITEM_NOT_FOUND, "Cannot find buffer binding for index " + std::to_string(index),
                    "VertexBufferBinding::unsetBinding");
    mBindingMap.erase(i);
    markChanged();
}

void VertexBufferBinding::unsetAllBindings() {
    mBindingMap.clear();
    mHighIndex = 0;
    markChanged();
}

const HardwareVertexBufferSharedPtr& VertexBufferBinding::getBuffer(unsigned short index) const {
    auto i = mBindingMap.find(index);
    if (i == mBindingMap.end())
        ZORV_EXCEPT(Exception::ERR_ITEM_NOT_FOUND, "No buffer is bound to that index.", "VertexBufferBinding::getBuffer");
    // The reference points into the map, so it is good only until that entry is removed.
    return i->second;
}

bool VertexBufferBinding::isBufferBound(unsigned short index) const { return mBindingMap.count(index) != 0; }

unsigned short VertexBufferBinding::getLastBoundIndex() const {
    // One past the highest bound index: 4 for buffers at 0 and 3, and 0 when nothing is bound.
    return mBindingMap.empty() ? 0 : static_cast<unsigned short>(mBindingMap.rbegin()->first + 1);
}

bool VertexBufferBinding::hasGaps() const {
    if (mBindingMap.empty()) return false;
    // Indices 0, 1 and 3 give 4 against 3 entries, hence a gap. A lone buffer at index 1 is a gap
    // too.
    return size_t(mBindingMap.rbegin()->first) + 1 != mBindingMap.size();
}

void VertexBufferBinding::closeGaps(BindingIndexMap& bindingIndexMap) {
    bindingIndexMap.clear();
    VertexBufferBindingMap newBindingMap;
    unsigned short target = 0;
    // The map is sorted, so the buffers keep their order: 0, 2, 5 become 0, 1, 2. The caller must
    // apply bindingIndexMap to the declaration's sources, as VertexData::closeGapsInBindings does.
    for (auto& entry : mBindingMap) {
        bindingIndexMap[entry.first] = target;
        newBindingMap[target] = entry.second;
        ++target;
    }
    mBindingMap.swap(newBindingMap);
    mHighIndex = target;
    markChanged();
}

} // namespace Zorv
