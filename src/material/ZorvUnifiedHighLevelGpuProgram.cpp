/*
 * Implements a GPU program that has no code of its own and stands in for the first supported
 * program in an ordered list of names. Names arrive through addDelegateProgram, directly or from
 * the "delegate" text parameter. The first query that needs a delegate runs the search, and the
 * cached result then serves nearly every other call by forwarding. Changing the list drops that
 * result, so the next query searches again. With no usable delegate, queries give neutral answers
 * and actions do nothing. The factory at the end creates and deletes these programs.
 */
#include "ZorvUnifiedHighLevelGpuProgram.h"

#include "ZorvException.h"
#include "ZorvStringUtil.h"

namespace Zorv {

namespace {

// Stateless, so the single static instance below can serve every program; the target object is
// passed in on each call.
class CmdDelegate : public ParamCommand {
public:
    String doGet(const void*) const override { return String(); } // the list is not read back as text
    // Appends to the list instead of replacing it: setting the parameter twice keeps the names
    // from both calls, in order.
    void doSet(void* target, const String& val) override {
        // The void pointer must have been made from a StringInterface pointer. Casting back to
        // that type first lets the second cast adjust the address if that base does not sit at the
        // start of the object.
        UnifiedHighLevelGpuProgram* p =
            static_cast<UnifiedHighLevelGpuProgram*>(static_cast<StringInterface*>(target));
        for (const String& name : StringUtil::split(val)) p->addDelegateProgram(name);
    }
};
CmdDelegate msCmdDelegate;

// Returned by reference from both getLanguage methods, hence static storage rather than a local.
const String kLanguage = "unified";

} // namespace

UnifiedHighLevelGpuProgram::UnifiedHighLevelGpuProgram(ResourceManager* creator, const String& name,
                                                       ResourceHandle handle, const String& group, bool isManual,
                                                       ManualResourceLoader* loader)
    : HighLevelGpuProgram(creator, name, handle, group, isManual, loader) {
    if (createParamDictionary("UnifiedHighLevelGpuProgram")) {
        setupBaseParamDictionary();
        getParamDictionary()->addParameter(
            ParameterDef("delegate", "Additional delegate programs containing implementations.", PARAM_TYPE_STRING),
            &msCmdDelegate);
    }
}

UnifiedHighLevelGpuProgram::~UnifiedHighLevelGpuProgram() = default;

// List order is priority. With names "a" and "b", where "a" is found but unsupported and "b" is
// supported, "a" fails the test and "b" is chosen; names after "b" are not looked up.
void UnifiedHighLevelGpuProgram::chooseDelegate() const {
    mChosenDelegate.setNull();
    // Must be set before the loop: isSupported on a candidate that is itself unified starts its
    // own search, which may lead back here.
    mChoosing = true;
    for (const String& name : mDelegateNames) {
        HighLevelGpuProgramManager* mgr = HighLevelGpuProgramManager::getSingletonPtr();
        if (!mgr) break;
        HighLevelGpuProgramPtr candidate = mgr->getByName(name).staticCast<HighLevelGpuProgram>();
        if (candidate.isNull() || candidate.get() == this) continue;
        // A unified delegate that is itself choosing is part of a cycle: skip it.
        if (const UnifiedHighLevelGpuProgram* u = dynamic_cast<const UnifiedHighLevelGpuProgram*>(candidate.get()))
            if (u->mChoosing) continue;
        if (candidate->isSupported()) {
            mChosenDelegate = candidate;
            break;
        }
    }
    mChoosing = false;
    // Set even if nothing was found, so a failed search is also cached and not repeated until the
    // list changes.
    mDelegateChosen = true;
}

// Returns a reference to the member, so its value changes when the list is edited. During a search
// it yields null, because chooseDelegate clears the member first.
const HighLevelGpuProgramPtr& UnifiedHighLevelGpuProgram::_getDelegate() const {
    if (!mDelegateChosen && !mChoosing) chooseDelegate();
    return mChosenDelegate;
}

// Duplicates are kept; a repeated name only means one more test of the same program.
void UnifiedHighLevelGpuProgram::addDelegateProgram(const String& name) {
    mDelegateNames.push_back(name);
    mDelegateChosen = false;
    mChosenDelegate.setNull();
}

void UnifiedHighLevelGpuProgram::clearDelegatePrograms() {
    mDelegateNames.clear();
    mDelegateChosen = false;
    mChosenDelegate.setNull();
}

const String& UnifiedHighLevelGpuProgram::getLanguage() const { return kLanguage; }

GpuProgramParametersSharedPtr UnifiedHighLevelGpuProgram::createParameters() {
    const HighLevelGpuProgramPtr& d = _getDelegate();
    if (!d.isNull()) return d->createParameters();
    // Nothing to run: parameters that accept and drop everything.
    GpuProgramParametersSharedPtr params;
    params.bind(new GpuProgramParameters());
    params->setIgnoreMissingParams(true);
    return params;
}

// Asks the delegate for its own binding delegate instead of returning it directly, so a chain of
// unified programs resolves step by step. Null means there is nothing to bind.
GpuProgram* UnifiedHighLevelGpuProgram::_getBindingDelegate() {
    const HighLevelGpuProgramPtr& d = _getDelegate();
    return d.isNull() ? nullptr : d->_getBindingDelegate();
}

bool UnifiedHighLevelGpuProgram::isSupported() const {
    if (mChoosing) return false;
    const HighLevelGpuProgramPtr& d = _getDelegate();
    // The choice is cached, but its support is asked again on each call.
    return !d.isNull() && d->isSupported();
}

// Defines a const getter that answers from the delegate, or with the neutral value if there is
// none. Even such a getter can trigger the search.
#define ZORV_FORWARD_CONST(ret, fn, neutral)                                                                      \
    ret UnifiedHighLevelGpuProgram::fn() const {                                                                 \
        const HighLevelGpuProgramPtr& d = _getDelegate();                                                         \
        return d.isNull() ? neutral : d->fn();                                                                    \
    }

// The neutral loading answers agree with each other: not loaded, not loading, LS_UNLOADED.
ZORV_FORWARD_CONST(bool, isSkeletalAnimationIncluded, false)
ZORV_FORWARD_CONST(bool, isMorphAnimationIncluded, false)
ZORV_FORWARD_CONST(bool, isPoseAnimationIncluded, false)
ZORV_FORWARD_CONST(ushort, getNumberOfPosesIncluded, ushort(0))
ZORV_FORWARD_CONST(bool, isVertexTextureFetchRequired, false)
ZORV_FORWARD_CONST(bool, hasDefaultParameters, false)
ZORV_FORWARD_CONST(bool, getPassSurfaceAndLightStates, false)
ZORV_FORWARD_CONST(bool, getPassFogStates, false)
ZORV_FORWARD_CONST(bool, getPassTransformStates, false)
ZORV_FORWARD_CONST(bool, hasCompileError, false)
ZORV_FORWARD_CONST(bool, isReloadable, false)
ZORV_FORWARD_CONST(bool, isLoaded, false)
ZORV_FORWARD_CONST(bool, isLoading, false)
ZORV_FORWARD_CONST(Resource::LoadingState, getLoadingState, Resource::LS_UNLOADED)
ZORV_FORWARD_CONST(size_t, getSize, size_t(0))
ZORV_FORWARD_CONST(bool, isBackgroundLoaded, false)

#undef ZORV_FORWARD_CONST

GpuProgramParametersSharedPtr UnifiedHighLevelGpuProgram::getDefaultParameters() {
    // Gives a null pointer without a delegate, in line with hasDefaultParameters being false,
    // whereas createParameters still returns a usable object.
    const HighLevelGpuProgramPtr& d = _getDelegate();
    return d.isNull() ? GpuProgramParametersSharedPtr() : d->getDefaultParameters();
}

void UnifiedHighLevelGpuProgram::resetCompileError() {
    if (const HighLevelGpuProgramPtr& d = _getDelegate(); !d.isNull()) d->resetCompileError();
}

const GpuNamedConstants& UnifiedHighLevelGpuProgram::getConstantDefinitions() {
    const HighLevelGpuProgramPtr& d = _getDelegate();
    return d.isNull() ? GpuProgram::getNamedConstants() : d->getConstantDefinitions();
}

const GpuNamedConstants& UnifiedHighLevelGpuProgram::getNamedConstants() const {
    const HighLevelGpuProgramPtr& d = _getDelegate();
    // The qualified call bypasses virtual dispatch; a plain getNamedConstants() would re-enter
    // this method without end.
    return d.isNull() ? GpuProgram::getNamedConstants() : d->getNamedConstants();
}

// Loads the delegate, not this object. Without one it returns silently, and isLoaded stays false.
void UnifiedHighLevelGpuProgram::load(bool backgroundThread) {
    if (const HighLevelGpuProgramPtr& d = _getDelegate(); !d.isNull()) d->load(backgroundThread);
}

void UnifiedHighLevelGpuProgram::reload() {
    if (const HighLevelGpuProgramPtr& d = _getDelegate(); !d.isNull()) d->reload();
}

void UnifiedHighLevelGpuProgram::unload() {
    if (const HighLevelGpuProgramPtr& d = _getDelegate(); !d.isNull()) d->unload();
}

void UnifiedHighLevelGpuProgram::touch() {
    if (const HighLevelGpuProgramPtr& d = _getDelegate(); !d.isNull()) d->touch();
}

// The setting is not stored here, so a delegate chosen later does not receive it.
void UnifiedHighLevelGpuProgram::setBackgroundLoaded(bool bl) {
    if (const HighLevelGpuProgramPtr& d = _getDelegate(); !d.isNull()) d->setBackgroundLoaded(bl);
}

void UnifiedHighLevelGpuProgram::escalateLoading() {
    if (const HighLevelGpuProgramPtr& d = _getDelegate(); !d.isNull()) d->escalateLoading();
}

// The listener is registered with the current delegate, not with this object. Removal reaches the
// same program only while the choice is unchanged.
void UnifiedHighLevelGpuProgram::addListener(Listener* lis) {
    if (const HighLevelGpuProgramPtr& d = _getDelegate(); !d.isNull()) d->addListener(lis);
}

void UnifiedHighLevelGpuProgram::removeListener(Listener* lis) {
    if (const HighLevelGpuProgramPtr& d = _getDelegate(); !d.isNull()) d->removeListener(lis);
}

// Loading and unloading are forwarded, so there is no low-level program to build here; reaching
// this step throws instead of passing unnoticed.
void UnifiedHighLevelGpuProgram::createLowLevelImpl() {
    ZORV_EXCEPT(Exception::ERR_NOT_IMPLEMENTED, "This method should never get called!",
                "UnifiedHighLevelGpuProgram::createLowLevelImpl");
}

void UnifiedHighLevelGpuProgram::unloadHighLevelImpl() {
    ZORV_EXCEPT(Exception::ERR_NOT_IMPLEMENTED, "This method should never get called!",
                "UnifiedHighLevelGpuProgram::unloadHighLevelImpl");
}

// Constants come from the delegate or from GpuProgram::getNamedConstants, so none are built here.
void UnifiedHighLevelGpuProgram::buildConstantDefinitions() const {
    ZORV_EXCEPT(Exception::ERR_NOT_IMPLEMENTED, "This method should never get called!",
                "UnifiedHighLevelGpuProgram::buildConstantDefinitions");
}

void UnifiedHighLevelGpuProgram::loadFromSource() {
    ZORV_EXCEPT(Exception::ERR_NOT_IMPLEMENTED, "This method should never get called!",
                "UnifiedHighLevelGpuProgram::loadFromSource");
}

const String& UnifiedHighLevelGpuProgramFactory::getLanguage() const { return kLanguage; }

// The caller receives a raw pointer from new; destroy is the matching release.
HighLevelGpuProgram* UnifiedHighLevelGpuProgramFactory::create(ResourceManager* creator, const String& name,
                                                                ResourceHandle handle, const String& group,
                                                                bool isManual, ManualResourceLoader* loader) {
    return new UnifiedHighLevelGpuProgram(creator, name, handle, group, isManual, loader);
}

void UnifiedHighLevelGpuProgramFactory::destroy(HighLevelGpuProgram* prog) { delete prog; }

} // namespace Zorv
