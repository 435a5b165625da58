/*
 * Keeps the ordered passes of one compositor target. A pass is created in place, handed out as a
 * plain pointer and owned here, so it is deleted on removal or with the target. An index at or
 * past the end raises an exception before the list is touched.
 */
#include "ZorvCompositionTargetPass.h"

#include "ZorvCompositionPass.h"
#include "ZorvException.h"
#include "ZorvMaterialManager.h"

namespace Zorv {

namespace {
void checkIndex(size_t idx, size_t size, const char* source) {
    if (idx >= size) ZORV_EXCEPT(Exception::ERR_INVALID_PARAMETERS, "Index out of bounds.", source);
}
} // namespace

CompositionTargetPass::CompositionTargetPass(CompositionTechnique* parent)
    : mParent(parent), mMaterialScheme(MaterialManager::DEFAULT_SCHEME_NAME) {}

CompositionTargetPass::~CompositionTargetPass() { removeAllPasses(); }

CompositionPass* CompositionTargetPass::createPass() {
    mPasses.push_back(new CompositionPass(this));
    return mPasses.back();
}

void CompositionTargetPass::removePass(size_t idx) {
    checkIndex(idx, mPasses.size(), "CompositionTargetPass::removePass");
    delete mPasses[idx];
    mPasses.erase(mPasses.begin() + std::ptrdiff_t(idx));
}

CompositionPass* CompositionTargetPass::getPass(size_t idx) const {
    checkIndex(idx, mPasses.size(), "CompositionTargetPass::getPass");
    return mPasses[idx];
}

void CompositionTargetPass::removeAllPasses() {
    for (CompositionPass* p : mPasses) delete p;
    mPasses.clear();
}

// One unsupported pass rules out the whole target; a target without passes counts as supported.
bool CompositionTargetPass::_isSupported() {
    for (CompositionPass* p : mPasses)
        if (!p->_isSupported()) return false;
    return true;
}

} // namespace Zorv
