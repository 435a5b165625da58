list(APPEND ZORV_CORE_SOURCES
    script/ZorvAbstractNode.cpp
    script/ZorvAbstractTreeBuilder.cpp
    script/ZorvScriptArena.cpp
    script/ZorvScriptCompiler.cpp
    script/ZorvScriptCompilerEvents.cpp
    script/ZorvScriptCompilerManager.cpp
    script/ZorvScriptKeywords.cpp
    script/ZorvScriptLexer.cpp
    script/ZorvScriptParser.cpp
    script/ZorvScriptTranslator.cpp
    script/ZorvMaterialTranslators.cpp
    script/ZorvTextureUnitTranslator.cpp
    script/ZorvProgramTranslators.cpp
    script/ZorvTextureSourceTranslator.cpp
)
list(APPEND ZORV_HEADER_ONLY
    ZorvScriptKeywordIds.h
)
