/*
 * Holds the settings of one compositor pass: its material, its input textures by slot and the
 * corners of its quad. Setters just store values, and slot numbers are checked on both writing and
 * reading. Whether the pass can run is decided in _isSupported, from its type and material.
 */
#include "ZorvCompositionPass.h"

#include "ZorvException.h"
#include "ZorvMaterial.h"
#include "ZorvMaterialManager.h"

namespace Zorv {

CompositionPass::CompositionPass(CompositionTargetPass* parent) : mParent(parent) {}

CompositionPass::~CompositionPass() = default;

void CompositionPass::setMaterial(const MaterialPtr& mat) { mMaterial = mat; }

void CompositionPass::setMaterialName(const String& name) {
    mMaterial = MaterialManager::getSingleton().getByName(name).staticCast<Material>();
}

void CompositionPass::setInput(size_t id, const String& input, size_t mrtIndex) {
    if (id >= MAX_INPUTS)
        ZORV_EXCEPT(Exception::ERR_INVALID_PARAMETERS,
                    "Input slot " + std::to_string(id) + " out of range (16 slots)", "CompositionPass::setInput");
    // Replaces what the slot held; an empty name makes it count as unused.
    mInputs[id] = InputTex(input, mrtIndex);
}

const CompositionPass::InputTex& CompositionPass::getInput(size_t id) const {
    if (id >= MAX_INPUTS)
        ZORV_EXCEPT(Exception::ERR_INVALID_PARAMETERS,
                    "Input slot " + std::to_string(id) + " out of range (16 slots)", "CompositionPass::getInput");
    return mInputs[id];
}

// Returns the highest used slot plus one, not the number of used slots: with only 0 and 3 set it
// gives 4.
size_t CompositionPass::getNumInputs() const {
    size_t count = 0;
    for (size_t i = 0; i < MAX_INPUTS; ++i)
        if (!mInputs[i].name.empty()) count = i + 1;
    return count;
}

void CompositionPass::clearAllInputs() {
    for (InputTex& input : mInputs) input = InputTex();
}

void CompositionPass::setQuadCorners(Real left, Real top, Real right, Real bottom) {
    mQuadCornerModified = true;
    mQuadLeft = left;
    mQuadTop = top;
    mQuadRight = right;
    mQuadBottom = bottom;
}

// Fills in the corners in either case; the result tells whether setQuadCorners was ever called.
bool CompositionPass::getQuadCorners(Real& left, Real& top, Real& right, Real& bottom) const {
    left = mQuadLeft;
    top = mQuadTop;
    right = mQuadRight;
    bottom = mQuadBottom;
    return mQuadCornerModified;
}

void CompositionPass::setQuadFarCorners(bool farCorners, bool farCornersViewSpace) {
    mQuadFarCorners = farCorners;
    mQuadFarCornersViewSpace = farCornersViewSpace;
}

bool CompositionPass::_isSupported() {
    // Only quad passes depend on a material.
    if (mType != PT_RENDERQUAD) return true;
    if (mMaterial.isNull()) return false;
    // Compiled first because the count of supported techniques depends on it.
    mMaterial->compile();
    return mMaterial->getNumSupportedTechniques() > 0;
}

} // namespace Zorv
