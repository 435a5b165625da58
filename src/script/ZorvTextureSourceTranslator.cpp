// Translator of "texture_source" objects inside texture units.
#include "ZorvScriptTranslatorCommon.h"

namespace Zorv {

using namespace ScriptDetail;

void TextureSourceTranslator::translate(ScriptCompiler* compiler, const AbstractNodePtr& node) {
    if (!node || node->type != ANT_OBJECT) return;
    ObjectAbstractNode* obj = static_cast<ObjectAbstractNode*>(node.get());
    if (obj->values.empty()) {
        error(compiler, ScriptCompiler::CE_STRINGEXPECTED, obj, "texture_source requires a type value");
        return;
    }
    // Without a current external texture source plug-in the children are not translated.
}

} // namespace Zorv
