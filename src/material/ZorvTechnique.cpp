/*
 * Manages the ordered passes of one way to render a material, and decides whether the current
 * hardware can run it. _compile checks the GPU rules, then the passes, and may split passes that
 * use too many texture units. Changes to the pass list renumber the passes and ask the parent
 * material to recompile. A second list, built on demand by getIlluminationPassIterator, sorts the
 * work into ambient, per-light and decal stages; its entries refer either to the technique's own
 * passes or to derived copies. That list is dropped on each compile or copy, since it depends on
 * the passes.
 */
#include "ZorvTechnique.h"

#include <algorithm>
#include <sstream>

#include "ZorvException.h"
#include "ZorvMaterial.h"
#include "ZorvMaterialManager.h"
#include "ZorvRenderSystem.h"
#include "ZorvRoot.h"
#include "ZorvStringConverter.h"
#include "ZorvStringUtil.h"

namespace Zorv {

namespace {

// Null means that no hardware is known, because Root, the render system or its capabilities are
// absent. Both compile checks then accept the technique.
const RenderSystemCapabilities* currentCapabilities() {
    Root* root = Root::getSingletonPtr();
    RenderSystem* rs = root ? root->getRenderSystem() : nullptr;
    return rs ? rs->getCapabilities() : nullptr;
}

// A layer of a derived illumination pass that only passes the current colour through, so that
// alpha rejection still sees the texture's alpha.
void passCurrentColourThrough(Pass* p) {
    Pass::TextureUnitStateIterator it = p->getTextureUnitStateIterator();
    while (it.hasMoreElements())
        it.getNext()->setColourOperationEx(LBX_SOURCE1, LBS_CURRENT, LBS_CURRENT, ColourValue::White,
                                           ColourValue::White, 0);
}

} // namespace

Technique::Technique(Material* parent) : mParent(parent) {}

// Unlike operator=, this sends no recompile request to the parent.
Technique::Technique(Material* parent, const Technique& oth) : mParent(parent) { copyFrom(oth); }

Technique::~Technique() {
    // Not removeAllPasses: a dying technique must not ask its material to recompile or unload.
    for (Pass* p : mPasses) p->queueForDeletion();
    mPasses.clear();
    clearIlluminationPasses();
}

Technique& Technique::operator=(const Technique& rhs) {
    // Self-assignment has to be skipped, because copyFrom empties mPasses before it reads the
    // passes of rhs.
    if (this != &rhs) {
        copyFrom(rhs);
        _notifyNeedsRecompile();
    }
    return *this;
}

// mParent is left as it is, so the technique stays with its own material. Passes are copied as new
// objects belonging to this technique and numbered from 0 in the order of rhs. The illumination
// list is not copied but reset, so the next request builds it from the new passes.
void Technique::copyFrom(const Technique& rhs) {
    mName = rhs.mName;
    mIsSupported = rhs.mIsSupported;
    mLodIndex = rhs.mLodIndex;
    mSchemeIndex = rhs.mSchemeIndex;
    mShadowCasterMaterial = rhs.mShadowCasterMaterial;
    mShadowCasterMaterialName = rhs.mShadowCasterMaterialName;
    mShadowReceiverMaterial = rhs.mShadowReceiverMaterial;
    mShadowReceiverMaterialName = rhs.mShadowReceiverMaterialName;
    mGPUVendorRules = rhs.mGPUVendorRules;
    mGPUDeviceNameRules = rhs.mGPUDeviceNameRules;
    mUserObjectBindings = rhs.mUserObjectBindings;
    for (Pass* p : mPasses) p->queueForDeletion();
    mPasses.clear();
    for (size_t i = 0; i < rhs.mPasses.size(); ++i)
        mPasses.push_back(new Pass(this, static_cast<unsigned short>(i), *rhs.mPasses[i]));
    clearIlluminationPasses();
    mIlluminationPassesCompilationPhase = IPS_NOT_COMPILED;
}

// ---- compiling ------------------------------------------------------------------------

String Technique::_compile(bool autoManageTextureUnits) {
    std::ostringstream errors;
    mIsSupported = checkGPURules(errors);
    if (mIsSupported) mIsSupported = checkHardwareSupport(autoManageTextureUnits, errors);
    // Splitting may have changed the passes, so entries derived from the old ones are discarded
    // and the next iterator request rebuilds them.
    clearIlluminationPasses();
    mIlluminationPassesCompilationPhase = IPS_NOT_COMPILED;
    return errors.str();
}

// An exclude rule that matches refuses at once. Include rules have to be gathered first, since one
// match among them is enough: with includes for vendors A and B, a card from B passes and one from
// C is refused with both listed. Without include rules, whatever is not excluded passes. Vendor
// and device name rules must both be satisfied.
bool Technique::checkGPURules(std::ostream& errors) {
    const RenderSystemCapabilities* caps = currentCapabilities();
    if (!caps) return true;

    std::ostringstream includeRules;
    bool includeRulesPresent = false;
    bool includeRuleMatched = false;
    for (const GPUVendorRule& rule : mGPUVendorRules) {
        if (rule.includeOrExclude == INCLUDE) {
            includeRulesPresent = true;
            includeRules << RenderSystemCapabilities::vendorToString(rule.vendor) << " ";
            if (rule.vendor == caps->getVendor()) includeRuleMatched = true;
        } else if (rule.vendor == caps->getVendor()) {
            errors << "Excluded GPU vendor: " << RenderSystemCapabilities::vendorToString(rule.vendor) << "\n";
            return false;
        }
    }
    if (includeRulesPresent && !includeRuleMatched) {
        errors << "Failed to match GPU vendor: " << includeRules.str() << "\n";
        return false;
    }

    // The text and both flags start afresh, so that a vendor match cannot count as a device match
    // and the device message lists only device patterns.
    includeRules.str(String());
    includeRulesPresent = false;
    includeRuleMatched = false;
    for (const GPUDeviceNameRule& rule : mGPUDeviceNameRules) {
        bool matches = StringUtil::match(caps->getDeviceName(), rule.devicePattern, rule.caseSensitive);
        if (rule.includeOrExclude == INCLUDE) {
            includeRulesPresent = true;
            includeRules << rule.devicePattern << " ";
            if (matches) includeRuleMatched = true;
        } else if (matches) {
            errors << "Excluded GPU device: " << rule.devicePattern << "\n";
            return false;
        }
    }
    if (includeRulesPresent && !includeRuleMatched) {
        errors << "Failed to match GPU device: " << includeRules.str() << "\n";
        return false;
    }
    return true;
}

// Goes through the passes in order and stops at the first one that cannot run, with the reason in
// compileErrors. This is more than a query: it renumbers passes, loads programs and may insert new
// passes into mPasses.
bool Technique::checkHardwareSupport(bool autoManageTextureUnits, std::ostream& compileErrors) {
    const RenderSystemCapabilities* caps = currentCapabilities();
    // Without a render system (tools checking scripts) there is no hardware to refuse anything.
    if (!caps) return true;
    const unsigned short numTexUnits = caps->getNumTextureUnits();

    for (size_t i = 0; i < mPasses.size(); ++i) {
        Pass* pass = mPasses[i];
        pass->_notifyIndex(static_cast<unsigned short>(i));

        const bool tooMany = pass->getNumTextureUnitStates() > numTexUnits;
        // The layer count only matters without a fragment program; with one, neither this refusal
        // nor the splitting further down applies.
        if (!pass->hasFragmentProgram() && tooMany) {
            // With zero texture units no amount of splitting could make a pass fit, so that case
            // is refused here too.
            if (!autoManageTextureUnits || numTexUnits == 0) {
                compileErrors << "Pass " << i
                              << ": Too many texture units for the current hardware and no splitting allowed."
                              << "\n";
                return false;
            }
            // A geometry program is as unsplittable as a vertex program.
            if (pass->hasVertexProgram() || pass->hasGeometryProgram()) {
                compileErrors << "Pass " << i
                              << ": Too many texture units for the current hardware and cannot split programmable "
                                 "passes."
                              << "\n";
                return false;
            }
        }

        // A program's compile errors are only known once it has been loaded.
        const struct {
            bool present;
            const GpuProgramPtr& program;
            const char* label;
        } programs[] = {{pass->hasVertexProgram(), pass->getVertexProgram(), "Vertex program "},
                        {pass->hasGeometryProgram(), pass->getGeometryProgram(), "Geometry program "},
                        {pass->hasFragmentProgram(), pass->getFragmentProgram(), "Fragment program "}};
        // The programs are tried in the order vertex, geometry, fragment, and the first unusable
        // one is reported. A slot whose program pointer is null is skipped and does not refuse the
        // technique.
        for (const auto& p : programs) {
            if (!p.present || p.program.isNull()) continue;
            if (!p.program->isLoaded()) p.program->load();
            if (!p.program->isSupported()) {
                compileErrors << "Pass " << i << ": " << p.label << p.program->getName() << " cannot be used - "
                              << (p.program->hasCompileError() ? "compile error." : "not supported.") << "\n";
                return false;
            }
        }

        // What follows concerns fixed-function texturing: layer types, blend operations and
        // splitting. A pass with a fragment program is finished at this point.
        if (pass->hasFragmentProgram()) continue;

        Pass::TextureUnitStateIterator layers = pass->getTextureUnitStateIterator();
        // Counts layers only to name the offending one in the messages.
        size_t j = 0;
        while (layers.hasMoreElements()) {
            TextureUnitState* tex = layers.getNext();
            if (tex->getTextureType() == TEX_TYPE_CUBE_MAP && !caps->hasCapability(RSC_CUBEMAPPING)) {
                compileErrors << "Pass " << i << " Tex " << j << ": Cube maps not supported by current environment."
                              << "\n";
                return false;
            }
            if (tex->getTextureType() == TEX_TYPE_3D && !caps->hasCapability(RSC_TEXTURE_3D)) {
                compileErrors << "Pass " << i << " Tex " << j
                              << ": Volume textures not supported by current environment." << "\n";
                return false;
            }
            if (tex->getColourBlendMode().operation == LBX_DOTPRODUCT && !caps->hasCapability(RSC_DOT3)) {
                compileErrors << "Pass " << i << " Tex " << j << ": DOT3 blending not supported by current environment."
                              << "\n";
                return false;
            }
            ++j;
        }

        // Only passes that may be split get here: those with a fragment program have left the loop
        // body, and those with a vertex or geometry program, or without permission to split, were
        // refused above.
        if (tooMany) {
            // Split into passes right after this one until each fits.
            Pass* current = pass;
            // Suppose pass 2 has 10 layers on hardware with 4 units, and each split leaves 4
            // behind. The first new pass goes to index 3 with 6 layers, the next to index 4 with
            // 2, and the loop ends with position at 4.
            size_t position = i;
            while (current->getNumTextureUnitStates() > numTexUnits) {
                Pass* newPass = current->_split(numTexUnits);
                // Without a new pass the layer count would not shrink, and the loop would not end.
                if (!newPass) break;
                // _split appended it; it belongs right after the pass it came from.
                mPasses.erase(std::find(mPasses.begin(), mPasses.end(), newPass));
                mPasses.insert(mPasses.begin() + static_cast<std::ptrdiff_t>(position + 1), newPass);
                // The insertion moves the following passes up by one, so their stored indexes must
                // follow.
                renumberPasses(position + 1);
                current = newPass;
                ++position;
            }
            // Resumes after the last part, so that the new passes are not examined again.
            i = position;
        }
    }
    return true;
}

// ---- passes ---------------------------------------------------------------------------

Pass* Technique::createPass() {
    // The size before the push is the index the new pass will have.
    Pass* p = new Pass(this, static_cast<unsigned short>(mPasses.size()));
    mPasses.push_back(p);
    _notifyNeedsRecompile();
    return p;
}

// An index out of range throws, whereas the overload taking a name returns null when nothing
// matches.
Pass* Technique::getPass(unsigned short index) {
    if (index >= mPasses.size())
        ZORV_EXCEPT(Exception::ERR_INVALID_PARAMETERS,
                    "Index " + StringConverter::toString(static_cast<unsigned int>(index)) +
                        " is out of range: the technique has " +
                        StringConverter::toString(static_cast<unsigned int>(mPasses.size())) + " passes",
                    "Technique::getPass");
    return mPasses[index];
}

// If several passes share a name, the first one in order is returned.
Pass* Technique::getPass(const String& name) {
    for (Pass* p : mPasses)
        if (p->getName() == name) return p;
    return nullptr;
}

void Technique::removePass(unsigned short index) {
    if (index >= mPasses.size()) return;
    // The pass is queued instead of deleted on the spot, while its pointer leaves the list at
    // once. Later passes move down by one and are renumbered from the gap.
    mPasses[index]->queueForDeletion();
    mPasses.erase(mPasses.begin() + index);
    renumberPasses(index);
    _notifyNeedsRecompile();
}

void Technique::removeAllPasses() {
    for (Pass* p : mPasses) p->queueForDeletion();
    mPasses.clear();
    _notifyNeedsRecompile();
}

// destinationIndex is the position the pass has afterwards. Moving 0 to 2 in A B C D first leaves
// B C D, then inserts A at 2 to give B C A D. Passes before the smaller of the two indexes keep
// their place, so renumbering starts there.
bool Technique::movePass(const unsigned short sourceIndex, const unsigned short destinationIndex) {
    if (sourceIndex >= mPasses.size() || destinationIndex >= mPasses.size()) return false;
    if (sourceIndex == destinationIndex) return true;
    Pass* p = mPasses[sourceIndex];
    mPasses.erase(mPasses.begin() + sourceIndex);
    mPasses.insert(mPasses.begin() + destinationIndex, p);
    renumberPasses(std::min(sourceIndex, destinationIndex));
    _notifyNeedsRecompile();
    return true;
}

// The pass joins mPasses and is from then on queued for deletion like the others, so the caller
// must not delete it. An index past the end is clamped, which appends the pass.
void Technique::_insertPass(Pass* pass, unsigned short index) {
    if (index > mPasses.size()) index = static_cast<unsigned short>(mPasses.size());
    mPasses.insert(mPasses.begin() + index, pass);
    renumberPasses(index);
    _notifyNeedsRecompile();
}

// Restores the rule that the index stored in a pass equals its position in mPasses. Callers pass
// the lowest position they changed.
void Technique::renumberPasses(size_t from) {
    for (size_t i = from; i < mPasses.size(); ++i) mPasses[i]->_notifyIndex(static_cast<unsigned short>(i));
}

const String& Technique::getResourceGroup() const { return mParent->getGroup(); }

// ---- what the first pass says ---------------------------------------------------------

bool Technique::isTransparent() const { return !mPasses.empty() && mPasses[0]->isTransparent(); }
// The first pass answers for the whole technique in this group of queries. With no passes, sorting
// counts as enabled and colour writing as disabled, while the other queries return false.
bool Technique::isTransparentSortingEnabled() const {
    return mPasses.empty() || mPasses[0]->getTransparentSortingEnabled();
}
bool Technique::isTransparentSortingForced() const {
    return !mPasses.empty() && mPasses[0]->getTransparentSortingForced();
}
bool Technique::isDepthWriteEnabled() const { return !mPasses.empty() && mPasses[0]->getDepthWriteEnabled(); }
bool Technique::isDepthCheckEnabled() const { return !mPasses.empty() && mPasses[0]->getDepthCheckEnabled(); }
bool Technique::hasColourWriteDisabled() const { return mPasses.empty() || !mPasses[0]->getColourWriteEnabled(); }

// ---- lifecycle ------------------------------------------------------------------------

void Technique::_prepare() {
    for (Pass* p : mPasses) p->_prepare();
    // Entries that reuse one of the technique's own passes were covered by the loop above. Only
    // derived copies, which are not in mPasses, need a call of their own.
    for (IlluminationPass* ip : mIlluminationPasses)
        if (ip->pass != ip->originalPass) ip->pass->_prepare();
}

void Technique::_unprepare() {
    for (Pass* p : mPasses) p->_unprepare();
}

void Technique::_load() {
    for (Pass* p : mPasses) p->_load();
    for (IlluminationPass* ip : mIlluminationPasses)
        if (ip->pass != ip->originalPass) ip->pass->_load();

    // A shadow material may have been set by name when it could not be found yet. The lookup is
    // repeated here while the pointer is still null; a pointer already held is kept and just
    // loaded.
    MaterialManager* mm = MaterialManager::getSingletonPtr();
    if (mShadowCasterMaterial.isNull() && !mShadowCasterMaterialName.empty() && mm)
        mShadowCasterMaterial = mm->getByName(mShadowCasterMaterialName).staticCast<Material>();
    if (!mShadowCasterMaterial.isNull()) mShadowCasterMaterial->load();
    if (mShadowReceiverMaterial.isNull() && !mShadowReceiverMaterialName.empty() && mm)
        mShadowReceiverMaterial = mm->getByName(mShadowReceiverMaterialName).staticCast<Material>();
    if (!mShadowReceiverMaterial.isNull()) mShadowReceiverMaterial->load();
}

void Technique::_unload() {
    for (Pass* p : mPasses) p->_unload();
}

// The technique keeps no loaded flag of its own and reports the state of its material.
bool Technique::isLoaded() const { return mParent && mParent->isLoaded(); }

void Technique::_notifyNeedsRecompile() {
    // Building illumination passes copies passes; that must not throw the material's compile away.
    if (mIlluminationPassesCompilationPhase != IPS_COMPILE_DISABLED && mParent) mParent->_notifyNeedsRecompile();
}

// ---- forwarding setters ---------------------------------------------------------------

#define ZORV_FOR_EACH_PASS(call) \
    for (Pass* p : mPasses) p->call

// The setters from here on pass the value to each pass that exists at the time of the call. The
// technique stores nothing, so a pass created later does not receive it, and without passes the
// call has no effect.
void Technique::setPointSize(Real ps) { ZORV_FOR_EACH_PASS(setPointSize(ps)); }
void Technique::setAmbient(Real red, Real green, Real blue) { ZORV_FOR_EACH_PASS(setAmbient(red, green, blue)); }
void Technique::setAmbient(const ColourValue& ambient) { ZORV_FOR_EACH_PASS(setAmbient(ambient)); }
void Technique::setDiffuse(Real red, Real green, Real blue, Real alpha) {
    ZORV_FOR_EACH_PASS(setDiffuse(red, green, blue, alpha));
}
void Technique::setDiffuse(const ColourValue& diffuse) { ZORV_FOR_EACH_PASS(setDiffuse(diffuse)); }
void Technique::setSpecular(Real red, Real green, Real blue, Real alpha) {
    ZORV_FOR_EACH_PASS(setSpecular(red, green, blue, alpha));
}
void Technique::setSpecular(const ColourValue& specular) { ZORV_FOR_EACH_PASS(setSpecular(specular)); }
void Technique::setShininess(Real val) { ZORV_FOR_EACH_PASS(setShininess(val)); }
void Technique::setSelfIllumination(Real red, Real green, Real blue) {
    ZORV_FOR_EACH_PASS(setSelfIllumination(red, green, blue));
}
void Technique::setSelfIllumination(const ColourValue& selfIllum) {
    ZORV_FOR_EACH_PASS(setSelfIllumination(selfIllum));
}
void Technique::setDepthCheckEnabled(bool enabled) { ZORV_FOR_EACH_PASS(setDepthCheckEnabled(enabled)); }
void Technique::setDepthWriteEnabled(bool enabled) { ZORV_FOR_EACH_PASS(setDepthWriteEnabled(enabled)); }
void Technique::setDepthFunction(CompareFunction func) { ZORV_FOR_EACH_PASS(setDepthFunction(func)); }
void Technique::setColourWriteEnabled(bool enabled) { ZORV_FOR_EACH_PASS(setColourWriteEnabled(enabled)); }
void Technique::setCullingMode(CullingMode mode) { ZORV_FOR_EACH_PASS(setCullingMode(mode)); }
void Technique::setManualCullingMode(ManualCullingMode mode) { ZORV_FOR_EACH_PASS(setManualCullingMode(mode)); }
void Technique::setLightingEnabled(bool enabled) { ZORV_FOR_EACH_PASS(setLightingEnabled(enabled)); }
void Technique::setShadingMode(ShadeOptions mode) { ZORV_FOR_EACH_PASS(setShadingMode(mode)); }
void Technique::setFog(bool overrideScene, FogMode mode, const ColourValue& colour, Real expDensity,
                       Real linearStart, Real linearEnd) {
    ZORV_FOR_EACH_PASS(setFog(overrideScene, mode, colour, expDensity, linearStart, linearEnd));
}
void Technique::setDepthBias(float constantBias, float slopeScaleBias) {
    ZORV_FOR_EACH_PASS(setDepthBias(constantBias, slopeScaleBias));
}
void Technique::setTextureFiltering(TextureFilterOptions filterType) {
    ZORV_FOR_EACH_PASS(setTextureFiltering(filterType));
}
void Technique::setTextureAnisotropy(unsigned int maxAniso) { ZORV_FOR_EACH_PASS(setTextureAnisotropy(maxAniso)); }
void Technique::setSceneBlending(const SceneBlendType sbt) { ZORV_FOR_EACH_PASS(setSceneBlending(sbt)); }
void Technique::setSeparateSceneBlending(const SceneBlendType sbt, const SceneBlendType sbta) {
    ZORV_FOR_EACH_PASS(setSeparateSceneBlending(sbt, sbta));
}
void Technique::setSceneBlending(const SceneBlendFactor sourceFactor, const SceneBlendFactor destFactor) {
    ZORV_FOR_EACH_PASS(setSceneBlending(sourceFactor, destFactor));
}
void Technique::setSeparateSceneBlending(const SceneBlendFactor sourceFactor, const SceneBlendFactor destFactor,
                                         const SceneBlendFactor sourceFactorAlpha,
                                         const SceneBlendFactor destFactorAlpha) {
    ZORV_FOR_EACH_PASS(setSeparateSceneBlending(sourceFactor, destFactor, sourceFactorAlpha, destFactorAlpha));
}

#undef ZORV_FOR_EACH_PASS

// ---- scheme and LOD -------------------------------------------------------------------

void Technique::setLodIndex(unsigned short index) {
    mLodIndex = index;
    _notifyNeedsRecompile();
}

void Technique::setSchemeName(const String& schemeName) {
    // Only the index is stored, and getSchemeName turns it back into a name. Both need an existing
    // MaterialManager, unlike the shadow material setters, which cope without one.
    mSchemeIndex = MaterialManager::getSingleton()._getSchemeIndex(schemeName);
    _notifyNeedsRecompile();
}

const String& Technique::getSchemeName() const { return MaterialManager::getSingleton()._getSchemeName(mSchemeIndex); }

// ---- shadow materials -----------------------------------------------------------------

void Technique::setShadowCasterMaterial(const MaterialPtr& val) {
    mShadowCasterMaterial = val;
    // The name is kept in step with the pointer. A null material must clear it too, or the next
    // _load would look up the old name and bring that material back.
    mShadowCasterMaterialName = val.isNull() ? String() : val->getName();
}

void Technique::setShadowCasterMaterial(const String& name) {
    // The name is kept even if the lookup finds nothing or there is no manager yet, so that _load
    // can try again.
    mShadowCasterMaterialName = name;
    MaterialManager* mm = MaterialManager::getSingletonPtr();
    mShadowCasterMaterial = mm ? mm->getByName(name).staticCast<Material>() : MaterialPtr();
}

MaterialPtr Technique::getShadowCasterMaterial() const { return mShadowCasterMaterial; }

// Pointer and name of the receiver follow the same rules as those of the caster.
void Technique::setShadowReceiverMaterial(const MaterialPtr& val) {
    mShadowReceiverMaterial = val;
    mShadowReceiverMaterialName = val.isNull() ? String() : val->getName();
}

void Technique::setShadowReceiverMaterial(const String& name) {
    mShadowReceiverMaterialName = name;
    MaterialManager* mm = MaterialManager::getSingletonPtr();
    mShadowReceiverMaterial = mm ? mm->getByName(name).staticCast<Material>() : MaterialPtr();
}

MaterialPtr Technique::getShadowReceiverMaterial() const { return mShadowReceiverMaterial; }

// ---- GPU rules ------------------------------------------------------------------------

void Technique::addGPUVendorRule(GPUVendor vendor, IncludeOrExclude includeOrExclude) {
    addGPUVendorRule(GPUVendorRule(vendor, includeOrExclude));
}

// An earlier rule for the same vendor is removed first, so there is at most one per vendor and the
// latest wins. Including a vendor after excluding it therefore leaves only the include.
void Technique::addGPUVendorRule(const GPUVendorRule& rule) {
    removeGPUVendorRule(rule.vendor);
    mGPUVendorRules.push_back(rule);
}

void Technique::removeGPUVendorRule(GPUVendor vendor) {
    mGPUVendorRules.erase(std::remove_if(mGPUVendorRules.begin(), mGPUVendorRules.end(),
                                         [vendor](const GPUVendorRule& r) { return r.vendor == vendor; }),
                          mGPUVendorRules.end());
}

void Technique::addGPUDeviceNameRule(const String& devicePattern, IncludeOrExclude includeOrExclude,
                                     bool caseSensitive) {
    addGPUDeviceNameRule(GPUDeviceNameRule(devicePattern, includeOrExclude, caseSensitive));
}

// Rules are told apart by their pattern text alone. Adding the same pattern with another case
// setting or the opposite include choice replaces the old rule.
void Technique::addGPUDeviceNameRule(const GPUDeviceNameRule& rule) {
    removeGPUDeviceNameRule(rule.devicePattern);
    mGPUDeviceNameRules.push_back(rule);
}

void Technique::removeGPUDeviceNameRule(const String& devicePattern) {
    mGPUDeviceNameRules.erase(
        std::remove_if(mGPUDeviceNameRules.begin(), mGPUDeviceNameRules.end(),
                       [&devicePattern](const GPUDeviceNameRule& r) { return r.devicePattern == devicePattern; }),
        mGPUDeviceNameRules.end());
}

bool Technique::applyTextureAliases(const std::map<String, String>& aliasList, const bool apply) const {
    bool found = false;
    // The loop does not stop at the first hit, because each pass has to get the chance to apply
    // the aliases.
    for (Pass* p : mPasses)
        if (p->applyTextureAliases(aliasList, apply)) found = true;
    return found;
}

// ---- illumination passes --------------------------------------------------------------

Technique::IlluminationPassIterator Technique::getIlluminationPassIterator() {
    if (mIlluminationPassesCompilationPhase == IPS_NOT_COMPILED) {
        mIlluminationPassesCompilationPhase = IPS_COMPILE_DISABLED;
        _compileIlluminationPasses();
        mIlluminationPassesCompilationPhase = IPS_COMPILED;
    }
    return IlluminationPassIterator(mIlluminationPasses.begin(), mIlluminationPasses.end());
}

void Technique::clearIlluminationPasses() {
    for (IlluminationPass* ip : mIlluminationPasses) {
        // Only derived copies are queued for deletion, because the other entries point to passes
        // that mPasses still holds. The entry itself is deleted in both cases.
        if (ip->destroyOnShutdown) ip->pass->queueForDeletion();
        delete ip;
    }
    mIlluminationPasses.clear();
}

// Splits ordinary passes into stages for additive lighting. One lit, textured pass with non-black
// ambient and diffuse colours, no alpha rejection and no per-light iteration yields three derived
// entries: an ambient copy without textures, a per-light copy without textures, and an unlit decal
// copy that multiplies the textures in.
void Technique::_compileIlluminationPasses() {
    clearIlluminationPasses();

    // If each pass names its stage, the passes are used as they are. One unknown stage is enough
    // to switch to the automatic split, and an empty technique goes there too but yields no
    // entries.
    bool allManual = !mPasses.empty();
    for (Pass* p : mPasses)
        if (p->getIlluminationStage() == IS_UNKNOWN) allManual = false;
    if (allManual) {
        for (Pass* p : mPasses) {
            IlluminationPass* ip = new IlluminationPass();
            ip->stage = p->getIlluminationStage();
            ip->pass = p;
            ip->originalPass = p;
            // The pass belongs to mPasses, so clearing the list must not queue it for deletion.
            ip->destroyOnShutdown = false;
            mIlluminationPasses.push_back(ip);
        }
        return;
    }

    // owned is true for passes created below, which have no other holder than this list.
    auto record = [this](IlluminationStage stage, Pass* pass, Pass* original, bool owned) {
        IlluminationPass* ip = new IlluminationPass();
        ip->stage = stage;
        ip->pass = pass;
        ip->originalPass = original;
        ip->destroyOnShutdown = owned;
        mIlluminationPasses.push_back(ip);
    };

    Passes::iterator i = mPasses.begin();
    // The stage only moves forward, from ambient to per-light to decal. When it changes, i stays
    // put, so the same pass is looked at again for the next stage and can contribute to several.
    IlluminationStage stage = IS_AMBIENT;
    bool haveAmbient = false;
    while (i != mPasses.end()) {
        Pass* p = *i;
        switch (stage) {
        case IS_AMBIENT:
            // A pass that is purely ambient is used directly, and the next pass is again tried as
            // ambient.
            if (p->isAmbientOnly()) {
                record(IS_AMBIENT, p, p, false);
                haveAmbient = true;
                ++i;
            } else {
                // A copy is needed if the pass gives off ambient or self-illumination colour, or
                // if it rejects by alpha and so decides which pixels are drawn.
                if (p->getAmbient() != ColourValue::Black || p->getSelfIllumination() != ColourValue::Black ||
                    p->getAlphaRejectFunction() != CMPF_ALWAYS_PASS) {
                    Pass* newPass = new Pass(this, p->getIndex(), *p);
                    // Textures are multiplied in at the decal stage, so the copy can drop them.
                    // With alpha rejection the layers must stay, since their alpha decides which
                    // pixels are kept.
                    if (newPass->getAlphaRejectFunction() == CMPF_ALWAYS_PASS)
                        newPass->removeAllTextureUnitStates();
                    else
                        passCurrentColourThrough(newPass);
                    // An empty name removes the program, leaving the copy's colour to the
                    // fixed-function settings made here.
                    if (newPass->hasFragmentProgram()) newPass->setFragmentProgram("");
                    // Only the diffuse colour is blacked out; its alpha is kept.
                    newPass->setDiffuse(0, 0, 0, newPass->getDiffuse().a);
                    newPass->setSpecular(ColourValue::Black);
                    // Comes after the last change so that the hash describes the finished pass.
                    newPass->_recalculateHash();
                    record(IS_AMBIENT, newPass, p, true);
                    haveAmbient = true;
                } else if (!haveAmbient) {
                    // Something must lay down depth before the additive per-light passes.
                    Pass* newPass = new Pass(this, p->getIndex());
                    // Black ambient and diffuse colours keep this stand-alone pass from adding
                    // light of its own.
                    newPass->setAmbient(ColourValue::Black);
                    newPass->setDiffuse(ColourValue::Black);
                    newPass->_recalculateHash();
                    record(IS_AMBIENT, newPass, p, true);
                    haveAmbient = true;
                }
                // Passes further on can no longer become ambient entries; the current one is now
                // tried as a per-light pass.
                stage = IS_PER_LIGHT;
            }
            break;
        case IS_PER_LIGHT:
            // A pass already set to run once per light needs no copy, and the passes after it can
            // still be per-light ones.
            if (p->getIteratePerLight()) {
                record(IS_PER_LIGHT, p, p, false);
                ++i;
            } else {
                // An unlit pass, or one with black diffuse and specular colours, would add nothing
                // per light and gets no entry.
                if (p->getLightingEnabled() &&
                    (p->getDiffuse() != ColourValue::Black || p->getSpecular() != ColourValue::Black)) {
                    Pass* newPass = new Pass(this, p->getIndex(), *p);
                    if (newPass->getAlphaRejectFunction() == CMPF_ALWAYS_PASS)
                        newPass->removeAllTextureUnitStates();
                    else
                        passCurrentColourThrough(newPass);
                    if (newPass->hasFragmentProgram()) newPass->setFragmentProgram("");
                    // Ambient and self-illumination are already in the ambient stage. Left in
                    // here, they would be added again for each light.
                    newPass->setAmbient(ColourValue::Black);
                    newPass->setSelfIllumination(ColourValue::Black);
                    // Adds the result to what is already in the frame buffer, so the contributions
                    // of several lights sum up.
                    newPass->setSceneBlending(SBF_ONE, SBF_ONE);
                    newPass->_recalculateHash();
                    record(IS_PER_LIGHT, newPass, p, true);
                }
                stage = IS_DECAL;
            }
            break;
        case IS_DECAL:
            // A pass without textures has nothing to lay over the lit result and gets no decal
            // entry.
            if (p->getNumTextureUnitStates() > 0) {
                // An unlit textured pass serves as a decal unchanged, with its own blending.
                if (!p->getLightingEnabled()) {
                    record(IS_DECAL, p, p, false);
                } else {
                    Pass* newPass = new Pass(this, p->getIndex(), *p);
                    newPass->setAmbient(ColourValue::Black);
                    newPass->setDiffuse(0, 0, 0, newPass->getDiffuse().a);
                    newPass->setSpecular(ColourValue::Black);
                    newPass->setSelfIllumination(ColourValue::Black);
                    // The light is already in the frame buffer, so the decal is drawn unlit and
                    // once, not once per light.
                    newPass->setLightingEnabled(false);
                    newPass->setIteratePerLight(false, false);
                    // Multiplies the texture colour by the light gathered so far: light 0.5 under
                    // a texel of 0.8 leaves 0.4.
                    newPass->setSceneBlending(SBF_DEST_COLOUR, SBF_ZERO);
                    newPass->_recalculateHash();
                    record(IS_DECAL, newPass, p, true);
                }
            }
            // The stage stays at decal, so each later pass is considered only as a decal.
            ++i;
            break;
        // The stage variable does not take this value here; the case completes the switch and
        // still advances, so the loop would end.
        case IS_UNKNOWN:
            ++i;
            break;
        }
    }
}

} // namespace Zorv
