// Scripts: lexer, parser and compiler (with whatever translators are registered).
#include "ZorvFuzzSupport.h"
#include "ZorvResourceGroupManager.h"
#include "ZorvScriptCompiler.h"

ZORV_FUZZ_TARGET(data, size) {
    ZorvFuzz::environment();
    const Zorv::String text(reinterpret_cast<const char*>(data), size);
    Zorv::ScriptCompiler compiler;
    compiler.compile(text, "fuzz.script", Zorv::ResourceGroupManager::DEFAULT_RESOURCE_GROUP_NAME);
}
