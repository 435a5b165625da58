// Translators of ".particle" scripts.
#include "ZorvParticleScriptTranslator.h"

#include "ZorvException.h"
#include "ZorvParticleAffector.h"
#include "ZorvParticleEmitter.h"
#include "ZorvParticleSystem.h"
#include "ZorvParticleSystemManager.h"
#include "ZorvParticleSystemRenderer.h"
#include "script/ZorvScriptTranslatorCommon.h"

namespace Zorv {

using namespace ScriptDetail;

namespace {

/// The system an enclosing "particle_system" stored in its context, or null anywhere else (a
/// top-level emitter, or one inside a material or another emitter).
ParticleSystem* parentSystem(const AbstractNode* node) {
    if (!node->parent) return nullptr;
    // The lookup is by exact pointer type. translatePart stores an emitter or affector pointer in
    // its own node, so an object nested in one finds no system here.
    ParticleSystem* const* held = node->parent->context.getPtr<ParticleSystem*>();
    return held ? *held : nullptr;
}

/// The atom values joined with single blanks; false at the first value that is no atom.
bool joinValues(const AbstractNodeList& values, String* out) {
    out->clear();
    for (const AbstractNodePtr& v : values) {
        if (!isAtom(v)) return false;
        // The test is on the text so far, which keeps a blank from leading the result. Three atoms
        // 0, 1 and 0 become "0 1 0", the single string that a vector setter parses.
        if (!out->empty()) out->push_back(' ');
        out->append(v->getValue());
    }
    return true;
}

void translateChildren(ScriptCompiler* compiler, ObjectAbstractNode* obj,
                       bool (*property)(ScriptCompiler*, PropertyAbstractNode*, void*), void* target) {
    // Children are handled in script order, so a later property can overwrite an earlier one. A
    // callback that returns false stops the loop, and the remaining children, nested objects too,
    // are left untranslated.
    for (const AbstractNodePtr& child : obj->children) {
        if (child->type == ANT_PROPERTY) {
            if (!property(compiler, static_cast<PropertyAbstractNode*>(child.get()), target)) return;
        } else if (child->type == ANT_OBJECT) {
            // The nested object's translator finds its owner through the context of this node,
            // which is why callers set obj->context before they get here.
            ScriptTranslator::processNode(compiler, child);
        } else {
            error(compiler, ScriptCompiler::CE_UNEXPECTEDTOKEN, child.get(), "token not recognized");
        }
    }
}

// A system property; false ends the object.
bool systemProperty(ScriptCompiler* compiler, PropertyAbstractNode* prop, void* target) {
    ParticleSystem* system = static_cast<ParticleSystem*>(target);
    // A system property without a value ends the whole object, whereas partProperty passes an
    // empty string to the setter.
    if (prop->values.empty()) {
        error(compiler, ScriptCompiler::CE_STRINGEXPECTED, prop);
        return false;
    }
    if (prop->id == ID_MATERIAL) {
        if (!isAtom(prop->values.front())) {
            error(compiler, ScriptCompiler::CE_INVALIDPARAMETERS, prop);
            return false;
        }
        // The name goes through processResourceName first, so that listeners can replace it before
        // it is set. This is why the material has its own branch.
        const String material = processResourceName(compiler, ProcessResourceNameScriptCompilerEvent::MATERIAL,
                                                     prop->values.front()->getValue());
        // The system is asked first and the renderer only if the system does not know the
        // parameter. A refused material is reported but returns true, so the rest of the script
        // object is still read.
        if (!system->setParameter("material", material) &&
            !(system->getRenderer() && system->getRenderer()->setParameter("material", material)))
            error(compiler, ScriptCompiler::CE_INVALIDPARAMETERS, prop,
                  "material property could not be set with material \"" + material + "\"");
        return true;
    }
    String value;
    if (!joinValues(prop->values, &value)) {
        error(compiler, ScriptCompiler::CE_INVALIDPARAMETERS, prop);
        return false;
    }
    // Setters may refuse a value by throwing (a renderer type nobody registered, say): a script
    // error, not an exception out of the group's initialisation.
    bool set = false;
    try {
        // Parameters specific to a renderer type reach the renderer through the second half. A
        // script therefore has to name its "renderer" before such parameters, because choosing one
        // replaces the current renderer.
        set = system->setParameter(prop->name, value) ||
              (system->getRenderer() && system->getRenderer()->setParameter(prop->name, value));
    } catch (const Exception& e) {
        error(compiler, ScriptCompiler::CE_INVALIDPARAMETERS, prop, e.getDescription());
        return true;
    }
    if (!set) error(compiler, ScriptCompiler::CE_INVALIDPARAMETERS, prop);
    return true;
}

// An emitter or affector property: atoms joined, set by name.
template <typename T> bool partProperty(ScriptCompiler* compiler, PropertyAbstractNode* prop, void* target) {
    // The target arrives as an untyped pointer to match translateChildren's callback. It must be
    // exactly the T* that translatePart passed in, since the cast is unchecked.
    T* part = static_cast<T*>(target);
    String value;
    if (!joinValues(prop->values, &value)) {
        error(compiler, ScriptCompiler::CE_INVALIDPARAMETERS, prop);
        // Unlike in systemProperty, a bad value here skips only this property.
        return true;
    }
    bool set = false;
    try {
        set = part->setParameter(prop->name, value);
    } catch (const Exception& e) {
        error(compiler, ScriptCompiler::CE_INVALIDPARAMETERS, prop, e.getDescription());
        return true;
    }
    if (!set) error(compiler, ScriptCompiler::CE_INVALIDPARAMETERS, prop);
    return true;
}

// Shared by emitters and affectors: checks the parent and the type, then makes the part.
template <typename T>
void translatePart(ScriptCompiler* compiler, const AbstractNodePtr& node, T* (ParticleSystem::*add)(const String&)) {
    ObjectAbstractNode* obj = asObject(node);
    if (!obj) return;
    if (obj->values.empty()) {
        error(compiler, ScriptCompiler::CE_STRINGEXPECTED, obj);
        return;
    }
    String type;
    if (!ScriptTranslator::getString(obj->values.front(), &type)) {
        error(compiler, ScriptCompiler::CE_INVALIDPARAMETERS, obj);
        return;
    }
    // The type is checked before the parent, so a misplaced part with no type is reported for its
    // missing type.
    ParticleSystem* system = parentSystem(obj);
    if (!system) {
        error(compiler, ScriptCompiler::CE_UNEXPECTEDTOKEN, obj, "token \"" + obj->cls + "\" is not recognized");
        return;
    }
    T* part = nullptr;
    try {
        // The member pointer selects addEmitter or addAffector. The new part belongs to the system
        // from here on, so it stays there even if some of its properties are refused below.
        part = (system->*add)(type);
    } catch (const Exception& e) {
        error(compiler, ScriptCompiler::CE_OBJECTALLOCATIONERROR, obj, e.getDescription());
        return;
    }
    obj->context = part;
    translateChildren(compiler, obj, &partProperty<T>, part);
}

} // namespace

void ParticleSystemTranslator::translate(ScriptCompiler* compiler, const AbstractNodePtr& node) {
    ObjectAbstractNode* obj = asObject(node);
    if (!obj) return;
    if (obj->name.empty()) {
        error(compiler, ScriptCompiler::CE_OBJECTNAMEEXPECTED, obj);
        return;
    }
    CreateParticleSystemScriptCompilerEvent evt(obj->file, obj->name, compiler->getResourceGroup());
    ParticleSystem* system = nullptr;
    String failure;
    // A listener that handles the event supplies the system itself and no template is made.
    // Otherwise the manager creates one, and the text of its exception is kept for the error
    // below.
    if (!compiler->_fireEvent(&evt, &system)) {
        if (ParticleSystemManager* psm = ParticleSystemManager::getSingletonPtr()) {
            try {
                system = psm->createTemplate(obj->name, compiler->getResourceGroup());
            } catch (const Exception& e) {
                failure = e.getDescription();
            }
        }
    }
    // Reached with null when a listener claimed the event without supplying a system, when there
    // is no manager, or when creation threw.
    if (!system) {
        error(compiler, ScriptCompiler::CE_OBJECTALLOCATIONERROR, obj,
              failure.empty() ? "failed to create particle system \"" + obj->name + "\"" : failure);
        return;
    }
    system->_notifyOrigin(obj->file);
    // A system supplied by a listener may already have parts; removing them makes the script the
    // sole source of its emitters and affectors.
    system->removeAllEmitters();
    system->removeAllAffectors();
    // Has to be stored before the children are translated, because nested emitters and affectors
    // look their system up here.
    obj->context = system;
    translateChildren(compiler, obj, &systemProperty, system);
}

void ParticleEmitterTranslator::translate(ScriptCompiler* compiler, const AbstractNodePtr& node) {
    translatePart<ParticleEmitter>(compiler, node, &ParticleSystem::addEmitter);
}

void ParticleAffectorTranslator::translate(ScriptCompiler* compiler, const AbstractNodePtr& node) {
    translatePart<ParticleAffector>(compiler, node, &ParticleSystem::addAffector);
}

} // namespace Zorv
