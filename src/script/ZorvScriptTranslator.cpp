/*
 * Hands an object node to the translator that the compiler manager finds for it, and records an
 * error on the compiler if there is none. Null, non-object and abstract nodes are passed over
 * without an error.
 */
#include "ZorvScriptTranslator.h"

namespace Zorv {

ScriptTranslator::~ScriptTranslator() = default;
ScriptTranslatorManager::~ScriptTranslatorManager() = default;

void ScriptTranslator::processNode(ScriptCompiler* compiler, const AbstractNodePtr& node) {
    if (!node || node->type != ANT_OBJECT) return;
    const ObjectAbstractNode* obj = static_cast<const ObjectAbstractNode*>(node.get());
    if (obj->abstract) return;
    ScriptCompilerManager* manager = ScriptCompilerManager::getSingletonPtr();
    // A missing manager ends in the same error as a missing translator.
    ScriptTranslator* translator = manager ? manager->getTranslator(node) : nullptr;
    if (translator)
        translator->translate(compiler, node);
    else
        compiler->addError(ScriptCompiler::CE_UNEXPECTEDTOKEN, obj->file, int(obj->line),
                           "token \"" + obj->cls + "\" is not recognized");
}

} // namespace Zorv
