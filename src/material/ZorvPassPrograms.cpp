/*
 * Gives a pass its six optional GPU programs: vertex, geometry and fragment, plus three for shadow
 * casting and receiving. Each slot is an owned raw pointer to a usage object and is null while no
 * program is set. Setting a program by name goes through setProgram, which creates, renames or
 * deletes the usage and then tells the pass that it has changed. Parameter access needs a filled
 * slot and throws otherwise, while the program and name getters fall back to shared empty objects.
 * Copying and deleting treat the six slots together.
 */
#include "ZorvPass.h"

#include "ZorvException.h"
#include "ZorvGpuProgramUsage.h"
#include "ZorvTechnique.h"

namespace Zorv {

namespace {

// The name getters return a const reference, so an empty slot needs a string that outlives the
// call.
const String& noName() {
    static const String empty;
    return empty;
}

const GpuProgramPtr& noProgram() {
    // Allocated once and left undeleted, so a static object that still holds a pass at program
    // exit can call a getter.
    static const GpuProgramPtr* none = new GpuProgramPtr(); // outlives every pass
    return *none;
}

// The wording in what completes the sentence: "a vertex program" gives "This pass does not have a
// vertex program assigned!". Because this cannot return, callers use the usage pointer right after
// their null check.
[[noreturn]] void noSuchProgram(const char* what, const char* source) {
    ZORV_EXCEPT(Exception::ERR_INVALID_PARAMETERS, String("This pass does not have ") + what + " assigned!", source);
}

GpuProgramParametersSharedPtr parametersOf(GpuProgramUsage* u, const char* what, const char* source) {
    if (!u) noSuchProgram(what, source);
    return u->getParameters();
}

void setParametersOf(GpuProgramUsage* u, GpuProgramParametersSharedPtr params, const char* what, const char* source) {
    if (!u) noSuchProgram(what, source);
    u->setParameters(params);
}

} // namespace

// usage is a reference to the member slot, so changes to it here change the pass itself. An empty
// name clears the slot, and clearing it twice is harmless because deleting null does nothing. Any
// other name renames the existing usage in place, or creates one if the slot is empty.
void Pass::setProgram(GpuProgramUsage*& usage, GpuProgramType type, const String& name, bool resetParams) {
    if (name.empty()) {
        delete usage;
        usage = nullptr;
    } else {
        // A new usage stays out of the slot until setProgramName has succeeded. If that throws,
        // the new usage is deleted, the slot is still null and the exception goes on to the
        // caller.
        GpuProgramUsage* fresh = usage ? nullptr : new GpuProgramUsage(type, this);
        try {
            (usage ? usage : fresh)->setProgramName(name, resetParams);
        } catch (...) {
            delete fresh;
            throw;
        }
        if (fresh) usage = fresh;
        // A program set on a loaded pass loads now, as the pass's others did.
        if (isLoaded()) usage->_load();
    }
    // The hash is marked dirty here only if the active hash function is the built-in one for GPU
    // program changes. The recompile request below is made in either case, also after a slot was
    // cleared.
    if (msHashFunc == getBuiltinHashFunction(MIN_GPU_PROGRAM_CHANGE)) _dirtyHash();
    _notifyNeedsRecompile();
}

void Pass::setVertexProgram(const String& name, bool resetParams) {
    setProgram(mVertexProgramUsage, GPT_VERTEX_PROGRAM, name, resetParams);
}
void Pass::setFragmentProgram(const String& name, bool resetParams) {
    setProgram(mFragmentProgramUsage, GPT_FRAGMENT_PROGRAM, name, resetParams);
}
void Pass::setGeometryProgram(const String& name, bool resetParams) {
    setProgram(mGeometryProgramUsage, GPT_GEOMETRY_PROGRAM, name, resetParams);
}
// The three shadow setters offer no resetParams choice and pass true to setProgram.
void Pass::setShadowCasterVertexProgram(const String& name) {
    setProgram(mShadowCasterVertexProgramUsage, GPT_VERTEX_PROGRAM, name, true);
}
void Pass::setShadowReceiverVertexProgram(const String& name) {
    setProgram(mShadowReceiverVertexProgramUsage, GPT_VERTEX_PROGRAM, name, true);
}
void Pass::setShadowReceiverFragmentProgram(const String& name) {
    setProgram(mShadowReceiverFragmentProgramUsage, GPT_FRAGMENT_PROGRAM, name, true);
}

// The program must be named before its parameters are set, since the parameters live in the usage
// that setProgram creates.
void Pass::setVertexProgramParameters(GpuProgramParametersSharedPtr params) {
    setParametersOf(mVertexProgramUsage, params, "a vertex program", "Pass::setVertexProgramParameters");
}
void Pass::setFragmentProgramParameters(GpuProgramParametersSharedPtr params) {
    setParametersOf(mFragmentProgramUsage, params, "a fragment program", "Pass::setFragmentProgramParameters");
}
void Pass::setGeometryProgramParameters(GpuProgramParametersSharedPtr params) {
    setParametersOf(mGeometryProgramUsage, params, "a geometry program", "Pass::setGeometryProgramParameters");
}
void Pass::setShadowCasterVertexProgramParameters(GpuProgramParametersSharedPtr params) {
    setParametersOf(mShadowCasterVertexProgramUsage, params, "a shadow caster vertex program",
                    "Pass::setShadowCasterVertexProgramParameters");
}
void Pass::setShadowReceiverVertexProgramParameters(GpuProgramParametersSharedPtr params) {
    setParametersOf(mShadowReceiverVertexProgramUsage, params, "a shadow receiver vertex program",
                    "Pass::setShadowReceiverVertexProgramParameters");
}
void Pass::setShadowReceiverFragmentProgramParameters(GpuProgramParametersSharedPtr params) {
    setParametersOf(mShadowReceiverFragmentProgramUsage, params, "a shadow receiver fragment program",
                    "Pass::setShadowReceiverFragmentProgramParameters");
}

GpuProgramParametersSharedPtr Pass::getVertexProgramParameters() const {
    return parametersOf(mVertexProgramUsage, "a vertex program", "Pass::getVertexProgramParameters");
}
// The fragment and geometry getters throw like the others instead of dereferencing nothing.
GpuProgramParametersSharedPtr Pass::getFragmentProgramParameters() const {
    return parametersOf(mFragmentProgramUsage, "a fragment program", "Pass::getFragmentProgramParameters");
}
GpuProgramParametersSharedPtr Pass::getGeometryProgramParameters() const {
    return parametersOf(mGeometryProgramUsage, "a geometry program", "Pass::getGeometryProgramParameters");
}
GpuProgramParametersSharedPtr Pass::getShadowCasterVertexProgramParameters() const {
    return parametersOf(mShadowCasterVertexProgramUsage, "a shadow caster vertex program",
                        "Pass::getShadowCasterVertexProgramParameters");
}
GpuProgramParametersSharedPtr Pass::getShadowReceiverVertexProgramParameters() const {
    return parametersOf(mShadowReceiverVertexProgramUsage, "a shadow receiver vertex program",
                        "Pass::getShadowReceiverVertexProgramParameters");
}
GpuProgramParametersSharedPtr Pass::getShadowReceiverFragmentProgramParameters() const {
    return parametersOf(mShadowReceiverFragmentProgramUsage, "a shadow receiver fragment program",
                        "Pass::getShadowReceiverFragmentProgramParameters");
}

// Kind is pasted into the method names, so Vertex yields getVertexProgram and
// getVertexProgramName. An empty slot gives a null program pointer or an empty name, so callers
// can ask about a program without catching an exception.
#define ZORV_PASS_PROGRAM_GETTERS(Kind, member)                                                                   \
    const GpuProgramPtr& Pass::get##Kind##Program() const { return member ? member->getProgram() : noProgram(); } \
    const String& Pass::get##Kind##ProgramName() const { return member ? member->getProgramName() : noName(); }

ZORV_PASS_PROGRAM_GETTERS(Vertex, mVertexProgramUsage)
ZORV_PASS_PROGRAM_GETTERS(Fragment, mFragmentProgramUsage)
ZORV_PASS_PROGRAM_GETTERS(Geometry, mGeometryProgramUsage)
ZORV_PASS_PROGRAM_GETTERS(ShadowCasterVertex, mShadowCasterVertexProgramUsage)
ZORV_PASS_PROGRAM_GETTERS(ShadowReceiverVertex, mShadowReceiverVertexProgramUsage)
ZORV_PASS_PROGRAM_GETTERS(ShadowReceiverFragment, mShadowReceiverFragmentProgramUsage)

#undef ZORV_PASS_PROGRAM_GETTERS

void Pass::_updateAutoParams(const AutoParamDataSource* source, uint16 variabilityMask) const {
    // Only the three main programs are updated here; the shadow slots are left alone.
    if (mVertexProgramUsage) mVertexProgramUsage->getParameters()->_updateAutoParams(source, variabilityMask);
    if (mGeometryProgramUsage) mGeometryProgramUsage->getParameters()->_updateAutoParams(source, variabilityMask);
    if (mFragmentProgramUsage) mFragmentProgramUsage->getParameters()->_updateAutoParams(source, variabilityMask);
}

// oth must be another pass: this pass's slots are emptied first, so copying from itself would find
// six null pointers. The slots must already hold null or an owned usage, because whatever they
// hold is deleted.
void Pass::copyProgramUsages(const Pass& oth) {
    deleteProgramUsages();
    // Each copy is constructed with this pass as its parent, so the two passes own separate
    // usages. A null slot stays null.
    auto copy = [this](const GpuProgramUsage* u) { return u ? new GpuProgramUsage(*u, this) : nullptr; };
    mVertexProgramUsage = copy(oth.mVertexProgramUsage);
    mShadowCasterVertexProgramUsage = copy(oth.mShadowCasterVertexProgramUsage);
    mShadowReceiverVertexProgramUsage = copy(oth.mShadowReceiverVertexProgramUsage);
    mFragmentProgramUsage = copy(oth.mFragmentProgramUsage);
    mShadowReceiverFragmentProgramUsage = copy(oth.mShadowReceiverFragmentProgramUsage);
    mGeometryProgramUsage = copy(oth.mGeometryProgramUsage);
}

// Walks over the addresses of the slots so that each can be set to null after its delete, which
// makes a second call harmless. A new program slot has to be added both here and in
// copyProgramUsages, or it would leak or be lost on copying.
void Pass::deleteProgramUsages() {
    for (GpuProgramUsage** u : {&mVertexProgramUsage, &mShadowCasterVertexProgramUsage, &mShadowReceiverVertexProgramUsage,
                                &mFragmentProgramUsage, &mShadowReceiverFragmentProgramUsage, &mGeometryProgramUsage}) {
        delete *u;
        *u = nullptr;
    }
}

} // namespace Zorv
