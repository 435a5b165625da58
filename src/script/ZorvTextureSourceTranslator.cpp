// Translator of "texture_source" objects inside texture units.
#include "ZorvExternalTextureSource.h"
#include "ZorvMaterial.h"
#include "ZorvPass.h"
#include "ZorvScriptTranslatorCommon.h"
#include "ZorvStringConverter.h"
#include "ZorvTechnique.h"
#include "ZorvTextureUnitState.h"

namespace Zorv {

using namespace ScriptDetail;

// Works in a fixed order: select the plug-in named by the first value, tell it which texture unit
// it serves, pass on the properties, then have it create the texture.
void TextureSourceTranslator::translate(ScriptCompiler* compiler, const AbstractNodePtr& node) {
    if (!node || node->type != ANT_OBJECT) return;
    ObjectAbstractNode* obj = static_cast<ObjectAbstractNode*>(node.get());
    if (obj->values.empty()) {
        error(compiler, ScriptCompiler::CE_STRINGEXPECTED, obj, "texture_source requires a type value");
        return;
    }
    ExternalTextureSourceManager* etsm = ExternalTextureSourceManager::getSingletonPtr();
    if (!etsm) return;
    etsm->setCurrentPlugIn(obj->values.front()->getValue());
    ExternalTextureSource* source = etsm->getCurrentPlugIn();
    // Without a current plug-in the children are not translated.
    if (!source) return;

    // TextureUnitTranslator stores its unit in the node's context before it visits the children,
    // which is how it is found here. Under any other parent the object is ignored.
    TextureUnitState* const* unit = obj->parent ? obj->parent->context.getPtr<TextureUnitState*>() : nullptr;
    if (!unit || !*unit) return;
    Pass* pass = (*unit)->getParent();
    Technique* technique = pass ? pass->getParent() : nullptr;
    Material* material = technique ? technique->getParent() : nullptr;
    unsigned t = 0, p = 0, s = pass ? pass->getTextureUnitStateIndex(*unit) : 0;
    if (material)
        for (unsigned short i = 0; i < material->getNumTechniques(); ++i)
            if (material->getTechnique(i) == technique) t = i;
    if (pass) p = pass->getIndex();
    // Technique, pass and unit index go out as one string, such as "0 1 2", ahead of the script's
    // own parameters.
    source->setParameter("set_T_P_S", StringConverter::toString(t) + " " + StringConverter::toString(p) + " " +
                                          StringConverter::toString(s));
    for (const AbstractNodePtr& child : obj->children) {
        if (child->type == ANT_PROPERTY) {
            const PropertyAbstractNode* prop = static_cast<const PropertyAbstractNode*>(child.get());
            String joined;
            // Several values reach the plug-in as one string separated by spaces; values that are
            // not atoms are left out.
            for (const AbstractNodePtr& v : prop->values) {
                if (!isAtom(v)) continue;
                if (!joined.empty()) joined += " ";
                joined += v->getValue();
            }
            source->setParameter(prop->name, joined);
        } else if (child->type == ANT_OBJECT) {
            processNode(compiler, child);
        }
    }
    // Comes last, so that the plug-in has received the parameters before it creates the texture.
    if (material) source->createDefinedTexture(material->getName(), material->getGroup());
}

} // namespace Zorv
