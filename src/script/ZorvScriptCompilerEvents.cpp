/*
 * Defines the type names of the compiler's events, which let a listener tell apart the events that
 * handleEvent receives through a base pointer.
 */
#include "ZorvScriptCompiler.h"

namespace Zorv {

ScriptCompilerEvent::~ScriptCompilerEvent() = default;

// These strings are constructed during static initialization, whose order across source files is
// not fixed, so static constructors elsewhere must not read them.
const String ProcessNameExclusionScriptCompilerEvent::eventType = "processNameExclusion";
const String ProcessResourceNameScriptCompilerEvent::eventType = "processResourceName";
const String PreApplyTextureAliasesScriptCompilerEvent::eventType = "preApplyTextureAliases";
const String CreateMaterialScriptCompilerEvent::eventType = "createMaterial";
const String CreateGpuProgramScriptCompilerEvent::eventType = "createGpuProgram";
const String CreateHighLevelGpuProgramScriptCompilerEvent::eventType = "createHighLevelGpuProgram";
const String CreateGpuSharedParametersScriptCompilerEvent::eventType = "createGpuSharedParameters";
const String CreateParticleSystemScriptCompilerEvent::eventType = "createParticleSystem";
const String CreateCompositorScriptCompilerEvent::eventType = "createCompositor";

} // namespace Zorv
