// Translators of "material", "technique" and "pass" objects.
#include "ZorvLodStrategyManager.h"
#include "ZorvMaterial.h"
#include "ZorvMaterialManager.h"
#include "ZorvPass.h"
#include "ZorvRenderSystemCapabilities.h"
#include "ZorvScriptTranslatorCommon.h"
#include "ZorvStringConverter.h"
#include "ZorvTechnique.h"

namespace Zorv {

using namespace ScriptDetail;

namespace {

typedef ScriptTranslator T;

void unrecognised(ScriptCompiler* compiler, const PropertyAbstractNode* prop) {
    error(compiler, ScriptCompiler::CE_UNEXPECTEDTOKEN, prop, "token \"" + prop->name + "\" is not recognized");
}

bool sceneBlendType(uint32 id, SceneBlendType* type) {
    switch (id) {
    case ID_ALPHA_BLEND: *type = SBT_TRANSPARENT_ALPHA; return true;
    case ID_COLOUR_BLEND: *type = SBT_TRANSPARENT_COLOUR; return true;
    case ID_ADD: *type = SBT_ADD; return true;
    case ID_MODULATE: *type = SBT_MODULATE; return true;
    default: return false;
    }
}

bool blendOperation(uint32 id, SceneBlendOperation* op) {
    switch (id) {
    case ID_ADD: *op = SBO_ADD; return true;
    case ID_SUBTRACT: *op = SBO_SUBTRACT; return true;
    case ID_REVERSE_SUBTRACT: *op = SBO_REVERSE_SUBTRACT; return true;
    case ID_MIN: *op = SBO_MIN; return true;
    case ID_MAX: *op = SBO_MAX; return true;
    default: return false;
    }
}

bool lightType(uint32 id, Light::LightTypes* type) {
    switch (id) {
    case ID_POINT: *type = Light::LT_POINT; return true;
    case ID_DIRECTIONAL: *type = Light::LT_DIRECTIONAL; return true;
    case ID_SPOT: *type = Light::LT_SPOTLIGHT; return true;
    default: return false;
    }
}

/// Checks the argument count of a one-argument property: false (with the error) when it is wrong.
bool oneArgument(ScriptCompiler* compiler, const PropertyAbstractNode* prop, uint32 emptyCode,
                 const String& tooMany) {
    if (prop->values.empty()) {
        error(compiler, emptyCode, prop);
        return false;
    }
    if (prop->values.size() > 1) {
        error(compiler, ScriptCompiler::CE_FEWERPARAMETERSEXPECTED, prop, tooMany);
        return false;
    }
    return true;
}

/// A boolean property whose bad value reports `badMessage` (the argument is prefixed when `prefixArg`).
template <typename F>
void booleanProperty(ScriptCompiler* compiler, const PropertyAbstractNode* prop, const String& tooMany,
                     const String& badMessage, bool prefixArg, F apply) {
    if (!oneArgument(compiler, prop, ScriptCompiler::CE_STRINGEXPECTED, tooMany)) return;
    bool val = false;
    if (T::getBoolean(prop->values.front(), &val))
        apply(val);
    else
        error(compiler, ScriptCompiler::CE_INVALIDPARAMETERS, prop,
              (prefixArg ? atomText(prop->values.front()) : String()) + badMessage);
}

/// "ambient", "diffuse" and "emissive": a colour or "vertexcolour".
template <typename F>
void colourProperty(ScriptCompiler* compiler, Pass* pass, const PropertyAbstractNode* prop,
                    const String& tooMany, TrackVertexColourType bit, F apply) {
    if (prop->values.empty()) {
        error(compiler, ScriptCompiler::CE_NUMBEREXPECTED, prop);
        return;
    }
    if (prop->values.size() > 4) {
        error(compiler, ScriptCompiler::CE_FEWERPARAMETERSEXPECTED, prop, tooMany);
        return;
    }
    if (atomId(prop->values.front()) == ID_VERTEXCOLOUR) {
        pass->setVertexColourTracking(pass->getVertexColourTracking() | bit);
        return;
    }
    ColourValue c(0, 0, 0, 1);
    if (T::getColour(prop->values.begin(), prop->values.end(), &c))
        apply(c);
    else
        error(compiler, ScriptCompiler::CE_INVALIDPARAMETERS, prop,
              prop->name + " requires 3 or 4 colour arguments, or a \"vertexcolour\" directive");
}

} // namespace

// ---- material -----------------------------------------------------------------------------

void MaterialTranslator::translate(ScriptCompiler* compiler, const AbstractNodePtr& node) {
    ObjectAbstractNode* obj = asObject(node);
    if (!obj) return;
    // A material nested in another keeps the outer one's material and aliases intact.
    StateGuard<Material*> materialGuard(mMaterial);
    StateGuard<std::map<String, String>> aliasGuard(mTextureAliases);

    if (obj->name.empty()) error(compiler, ScriptCompiler::CE_OBJECTNAMEEXPECTED, obj);

    CreateMaterialScriptCompilerEvent evt(node->file, obj->name, compiler->getResourceGroup());
    Material* created = nullptr;
    MaterialPtr keep;
    if (compiler->_fireEvent(&evt, &created)) {
        if (!created) {
            error(compiler, ScriptCompiler::CE_OBJECTALLOCATIONERROR, obj,
                  "failed to find or create material \"" + obj->name + "\"");
            return;
        }
    } else {
        keep = MaterialManager::getSingleton().create(obj->name, compiler->getResourceGroup()).staticCast<Material>();
        created = keep.get();
    }
    mMaterial = created;
    mMaterial->removeAllTechniques();
    obj->context = mMaterial;
    mMaterial->_notifyOrigin(obj->file);

    for (const AbstractNodePtr& child : obj->children) {
        if (child->type == ANT_OBJECT) {
            processNode(compiler, child);
            continue;
        }
        if (child->type != ANT_PROPERTY) continue;
        const PropertyAbstractNode* prop = static_cast<const PropertyAbstractNode*>(child.get());
        switch (prop->id) {
        case ID_LOD_VALUES:
        case ID_LOD_DISTANCES: {
            if (prop->id == ID_LOD_DISTANCES) {
                LodStrategyManager* lsm = LodStrategyManager::getSingletonPtr();
                if (lsm) mMaterial->setLodStrategy(lsm->getStrategy("Distance"));
            }
            Material::LodValueList values;
            for (const AbstractNodePtr& v : prop->values) {
                Real r;
                if (getReal(v, &r))
                    values.push_back(r);
                else
                    error(compiler, ScriptCompiler::CE_NUMBEREXPECTED, prop,
                          "lod_values expects only numbers as arguments");
            }
            mMaterial->setLodLevels(values);
            break;
        }
        case ID_LOD_STRATEGY: {
            if (!oneArgument(compiler, prop, ScriptCompiler::CE_STRINGEXPECTED, "lod_strategy only supports 1 argument"))
                break;
            String name;
            LodStrategyManager* lsm = LodStrategyManager::getSingletonPtr();
            LodStrategy* strategy = nullptr;
            if (getString(prop->values.front(), &name) && lsm) strategy = lsm->getStrategy(name);
            if (strategy)
                mMaterial->setLodStrategy(strategy);
            else
                error(compiler, ScriptCompiler::CE_INVALIDPARAMETERS, prop,
                      "lod_strategy argument must be a valid lod strategy");
            break;
        }
        case ID_RECEIVE_SHADOWS:
            booleanProperty(compiler, prop, "receive_shadows only supports 1 argument",
                            "receive_shadows argument must be " + kBooleanChoices, false,
                            [&](bool v) { mMaterial->setReceiveShadows(v); });
            break;
        case ID_TRANSPARENCY_CASTS_SHADOWS:
            booleanProperty(compiler, prop, "transparency_casts_shadows only supports 1 argument",
                            "transparency_casts_shadows argument must be " + kBooleanChoices, false,
                            [&](bool v) { mMaterial->setTransparencyCastsShadows(v); });
            break;
        case ID_SET_TEXTURE_ALIAS: {
            if (prop->values.empty()) {
                error(compiler, ScriptCompiler::CE_STRINGEXPECTED, prop);
                break;
            }
            if (prop->values.size() > 3) {
                error(compiler, ScriptCompiler::CE_FEWERPARAMETERSEXPECTED, prop,
                      "set_texture_alias only supports 2 arguments");
                break;
            }
            String alias, texture;
            if (prop->values.size() >= 2 && getString(at(prop->values, 0), &alias) &&
                getString(at(prop->values, 1), &texture))
                mTextureAliases.insert(std::make_pair(alias, texture));
            else
                error(compiler, ScriptCompiler::CE_INVALIDPARAMETERS, prop,
                      "set_texture_alias must have 2 string argument");
            break;
        }
        default: unrecognised(compiler, prop); break;
        }
    }

    if (compiler->getListener()) {
        PreApplyTextureAliasesScriptCompilerEvent aliasEvt(mMaterial, &mTextureAliases);
        compiler->_fireEvent(&aliasEvt, nullptr);
    }
    mMaterial->applyTextureAliases(mTextureAliases, true);
    mTextureAliases.clear();
}

// ---- technique ----------------------------------------------------------------------------

void TechniqueTranslator::translate(ScriptCompiler* compiler, const AbstractNodePtr& node) {
    ObjectAbstractNode* obj = asObject(node);
    if (!obj) return;
    Material* material = parentObject<Material>(obj);
    if (!material) return;
    StateGuard<Technique*> guard(mTechnique);
    mTechnique = material->createTechnique();
    obj->context = mTechnique;
    if (!obj->name.empty()) mTechnique->setName(obj->name);

    for (const AbstractNodePtr& child : obj->children) {
        if (child->type == ANT_OBJECT) {
            processNode(compiler, child);
            continue;
        }
        if (child->type != ANT_PROPERTY) continue;
        const PropertyAbstractNode* prop = static_cast<const PropertyAbstractNode*>(child.get());
        const AbstractNodePtr first = prop->values.empty() ? AbstractNodePtr() : prop->values.front();
        switch (prop->id) {
        case ID_SCHEME: {
            if (!oneArgument(compiler, prop, ScriptCompiler::CE_STRINGEXPECTED, "scheme only supports 1 argument")) break;
            String s;
            if (getString(first, &s))
                mTechnique->setSchemeName(s);
            else
                error(compiler, ScriptCompiler::CE_INVALIDPARAMETERS, prop, "scheme must have 1 string argument");
            break;
        }
        case ID_LOD_INDEX: {
            if (!oneArgument(compiler, prop, ScriptCompiler::CE_STRINGEXPECTED, "lod_index only supports 1 argument"))
                break;
            uint32 v;
            if (getUInt(first, &v) && v <= 0xFFFF)
                mTechnique->setLodIndex(static_cast<unsigned short>(v));
            else
                error(compiler, ScriptCompiler::CE_INVALIDPARAMETERS, prop,
                      "lod_index cannot accept argument \"" + atomText(first) + "\"");
            break;
        }
        case ID_SHADOW_CASTER_MATERIAL:
        case ID_SHADOW_RECEIVER_MATERIAL: {
            const bool caster = prop->id == ID_SHADOW_CASTER_MATERIAL;
            if (!oneArgument(compiler, prop, ScriptCompiler::CE_STRINGEXPECTED,
                             caster ? "shadow_caster_material only accepts 1 argument"
                                    : "shadow_receiver_material only accepts 1 argument"))
                break;
            String name;
            if (!getString(first, &name)) {
                error(compiler, ScriptCompiler::CE_INVALIDPARAMETERS, prop,
                      String(caster ? "shadow_caster_material" : "shadow_receiver_material_name") +
                          " cannot accept argument \"" + atomText(first) + "\"");
                break;
            }
            name = processResourceName(compiler, ProcessResourceNameScriptCompilerEvent::MATERIAL, name);
            if (caster)
                mTechnique->setShadowCasterMaterial(name);
            else
                mTechnique->setShadowReceiverMaterial(name);
            break;
        }
        case ID_GPU_VENDOR_RULE: {
            if (prop->values.size() < 2) {
                error(compiler, ScriptCompiler::CE_STRINGEXPECTED, prop, "gpu_vendor_rule must have 2 arguments");
                break;
            }
            if (prop->values.size() > 2) {
                error(compiler, ScriptCompiler::CE_FEWERPARAMETERSEXPECTED, prop, "gpu_vendor_rule must have 2 arguments");
                break;
            }
            const AbstractNodePtr second = at(prop->values, 1);
            if (!isAtom(first)) {
                error(compiler, ScriptCompiler::CE_INVALIDPARAMETERS, prop,
                      "gpu_vendor_rule cannot accept \"" + atomText(first) + "\" as first argument");
                break;
            }
            Technique::IncludeOrExclude ie = Technique::EXCLUDE;
            if (atomId(first) == ID_INCLUDE)
                ie = Technique::INCLUDE;
            else if (atomId(first) != ID_EXCLUDE)
                error(compiler, ScriptCompiler::CE_INVALIDPARAMETERS, prop,
                      "gpu_vendor_rule cannot accept \"" + atomText(first) + "\" as first argument");
            String vendor;
            if (!getString(second, &vendor)) {
                error(compiler, ScriptCompiler::CE_INVALIDPARAMETERS, prop,
                      "gpu_vendor_rule cannot accept \"" + atomText(second) + "\" as second argument");
                break;
            }
            const GPUVendor v = RenderSystemCapabilities::vendorFromString(vendor);
            if (v != GPU_UNKNOWN) mTechnique->addGPUVendorRule(v, ie);
            break;
        }
        case ID_GPU_DEVICE_RULE: {
            if (prop->values.size() < 2) {
                error(compiler, ScriptCompiler::CE_STRINGEXPECTED, prop, "gpu_device_rule must have at least 2 arguments");
                break;
            }
            if (prop->values.size() > 3) {
                error(compiler, ScriptCompiler::CE_FEWERPARAMETERSEXPECTED, prop,
                      "gpu_device_rule must have at most 3 arguments");
                break;
            }
            if (!isAtom(first)) {
                error(compiler, ScriptCompiler::CE_INVALIDPARAMETERS, prop,
                      "gpu_device_rule cannot accept \"" + atomText(first) + "\" as first argument");
                break;
            }
            Technique::IncludeOrExclude ie = Technique::EXCLUDE;
            if (atomId(first) == ID_INCLUDE)
                ie = Technique::INCLUDE;
            else if (atomId(first) != ID_EXCLUDE)
                error(compiler, ScriptCompiler::CE_INVALIDPARAMETERS, prop,
                      "gpu_device_rule cannot accept \"" + atomText(first) + "\" as first argument");
            String pattern;
            const AbstractNodePtr second = at(prop->values, 1);
            if (!getString(second, &pattern))
                error(compiler, ScriptCompiler::CE_INVALIDPARAMETERS, prop,
                      "gpu_device_rule cannot accept \"" + atomText(second) + "\" as second argument");
            bool caseSensitive = false;
            if (prop->values.size() == 3 && !getBoolean(at(prop->values, 2), &caseSensitive)) {
                caseSensitive = false;
                error(compiler, ScriptCompiler::CE_INVALIDPARAMETERS, prop,
                      "gpu_device_rule third argument must be " + kBooleanChoices);
            }
            mTechnique->addGPUDeviceNameRule(pattern, ie, caseSensitive);
            break;
        }
        default: unrecognised(compiler, prop); break;
        }
    }
}

// ---- pass ---------------------------------------------------------------------------------

namespace {

void translateIteration(ScriptCompiler* compiler, Pass* pass, const PropertyAbstractNode* prop) {
    if (prop->values.empty()) {
        error(compiler, ScriptCompiler::CE_STRINGEXPECTED, prop);
        return;
    }
    const AbstractNodePtr first = at(prop->values, 0);
    // The light type of "once_per_light" or "per_light" at `index`: (true, false) without one.
    auto perLight = [&](size_t index) {
        const AbstractNodePtr arg = at(prop->values, index);
        if (!isAtom(arg)) {
            pass->setIteratePerLight(true, false, Light::LT_POINT);
            return;
        }
        Light::LightTypes type;
        if (lightType(atomId(arg), &type))
            pass->setIteratePerLight(true, true, type);
        else
            error(compiler, ScriptCompiler::CE_INVALIDPARAMETERS, prop,
                  atomText(arg) + " is not a valid light type (point, directional, or spot)");
    };
    if (!isAtom(first)) {
        error(compiler, ScriptCompiler::CE_INVALIDPARAMETERS, prop);
        return;
    }
    if (atomId(first) == ID_ONCE) {
        pass->setIteratePerLight(false, true, Light::LT_POINT);
        return;
    }
    if (atomId(first) == ID_ONCE_PER_LIGHT) {
        perLight(1);
        return;
    }
    int count = 0;
    // A negative count would wrap to billions of draws, a huge one is as good as a hang.
    if (!T::getInt(first, &count) || count < 0 || count > int(PassTranslator::MAX_ITERATIONS)) {
        error(compiler, ScriptCompiler::CE_INVALIDPARAMETERS, prop);
        return;
    }
    pass->setPassIterationCount(size_t(count));
    const AbstractNodePtr second = at(prop->values, 1);
    if (!isAtom(second)) return;
    if (atomId(second) == ID_PER_LIGHT) {
        perLight(2);
        return;
    }
    const AbstractNodePtr third = at(prop->values, 2);
    int lights = 0;
    if (!T::getInt(third, &lights)) {
        error(compiler, ScriptCompiler::CE_NUMBEREXPECTED, prop,
              (third ? atomText(third) : atomText(second)) + " is not a valid number");
        return;
    }
    // No lights per iteration would never use up the light list.
    if (lights < 1 || lights > 0xFFFF) {
        error(compiler, ScriptCompiler::CE_INVALIDPARAMETERS, prop,
              atomText(third) + " is not a valid light count (1 to 65535)");
        return;
    }
    pass->setLightCountPerIteration(static_cast<unsigned short>(lights));
    const AbstractNodePtr fourth = at(prop->values, 3);
    if (!isAtom(fourth)) {
        pass->setIteratePerLight(true, false, Light::LT_POINT);
        return;
    }
    Light::LightTypes type;
    if (lightType(atomId(fourth), &type))
        pass->setIteratePerLight(true, true, type);
    else
        error(compiler, ScriptCompiler::CE_INVALIDPARAMETERS, prop,
              atomText(fourth) + " is not a valid light type (point, directional, or spot)");
}

void translateSpecular(ScriptCompiler* compiler, Pass* pass, const PropertyAbstractNode* prop) {
    const size_t n = prop->values.size();
    if (n == 0) {
        error(compiler, ScriptCompiler::CE_NUMBEREXPECTED, prop);
        return;
    }
    if (n > 5) {
        error(compiler, ScriptCompiler::CE_FEWERPARAMETERSEXPECTED, prop, "specular must have at most 5 arguments");
        return;
    }
    if (atomId(prop->values.front()) == ID_VERTEXCOLOUR) {
        pass->setVertexColourTracking(pass->getVertexColourTracking() | TVC_SPECULAR);
        if (n >= 2) {
            Real shininess;
            if (T::getReal(at(prop->values, 1), &shininess))
                pass->setShininess(shininess);
            else
                error(compiler, ScriptCompiler::CE_INVALIDPARAMETERS, prop,
                      "specular does not support \"" + atomText(at(prop->values, 1)) + "\" as its second argument");
        }
        return;
    }
    if (n < 4) {
        error(compiler, ScriptCompiler::CE_NUMBEREXPECTED, prop, "specular expects at least 4 arguments");
        return;
    }
    Real r, g, b, x, shininess;
    if (!T::getReal(at(prop->values, 0), &r) || !T::getReal(at(prop->values, 1), &g) ||
        !T::getReal(at(prop->values, 2), &b)) {
        error(compiler, ScriptCompiler::CE_INVALIDPARAMETERS, prop, "specular must have first 3 arguments be a valid colour");
        return;
    }
    if (n == 4) {
        if (!T::getReal(at(prop->values, 3), &shininess)) {
            error(compiler, ScriptCompiler::CE_INVALIDPARAMETERS, prop,
                  "specular fourth argument must be a valid number for shininess attribute");
            return;
        }
        pass->setSpecular(r, g, b, 1);
        pass->setShininess(shininess);
        return;
    }
    if (T::getReal(at(prop->values, 3), &x))
        pass->setSpecular(r, g, b, x);
    else
        error(compiler, ScriptCompiler::CE_INVALIDPARAMETERS, prop,
              "specular fourth argument must be a valid color component value");
    if (T::getReal(at(prop->values, 4), &shininess))
        pass->setShininess(shininess);
    else
        error(compiler, ScriptCompiler::CE_INVALIDPARAMETERS, prop,
              "specular fourth argument must be a valid number for shininess attribute");
}

void translateSceneBlend(ScriptCompiler* compiler, Pass* pass, const PropertyAbstractNode* prop) {
    const size_t n = prop->values.size();
    if (n == 0) {
        error(compiler, ScriptCompiler::CE_STRINGEXPECTED, prop);
        return;
    }
    if (n > 2) {
        error(compiler, ScriptCompiler::CE_FEWERPARAMETERSEXPECTED, prop, "scene_blend supports at most 2 arguments");
        return;
    }
    const AbstractNodePtr a = at(prop->values, 0);
    if (n == 1) {
        SceneBlendType type;
        if (sceneBlendType(atomId(a), &type))
            pass->setSceneBlending(type);
        else
            error(compiler, ScriptCompiler::CE_INVALIDPARAMETERS, prop,
                  "scene_blend does not support \"" + atomText(a) + "\" for argument 1");
        return;
    }
    const AbstractNodePtr b = at(prop->values, 1);
    SceneBlendFactor src, dst;
    if (T::getSceneBlendFactor(a, &src) && T::getSceneBlendFactor(b, &dst))
        pass->setSceneBlending(src, dst);
    else
        error(compiler, ScriptCompiler::CE_INVALIDPARAMETERS, prop,
              "scene_blend does not support \"" + atomText(a) + "\" and \"" + atomText(b) + "\" as arguments");
}

void translateSeparateSceneBlend(ScriptCompiler* compiler, Pass* pass, const PropertyAbstractNode* prop) {
    const size_t n = prop->values.size();
    if (n == 0) {
        error(compiler, ScriptCompiler::CE_STRINGEXPECTED, prop);
        return;
    }
    if (n != 2 && n != 4) {
        error(compiler, ScriptCompiler::CE_FEWERPARAMETERSEXPECTED, prop, "separate_scene_blend must have 2 or 4 arguments");
        return;
    }
    if (n == 2) {
        const AbstractNodePtr a = at(prop->values, 0), b = at(prop->values, 1);
        if (!isAtom(a) || !isAtom(b)) {
            error(compiler, ScriptCompiler::CE_INVALIDPARAMETERS, prop,
                  "separate_scene_blend does not support \"" + atomText(a) + "\" as argument 1");
            return;
        }
        SceneBlendType colour, alpha;
        if (!sceneBlendType(atomId(a), &colour)) {
            error(compiler, ScriptCompiler::CE_INVALIDPARAMETERS, prop,
                  "separate_scene_blend does not support \"" + atomText(a) + "\" as argument 1");
            return;
        }
        if (!sceneBlendType(atomId(b), &alpha)) {
            error(compiler, ScriptCompiler::CE_INVALIDPARAMETERS, prop,
                  "separate_scene_blend does not support \"" + atomText(b) + "\" as argument 2");
            return;
        }
        pass->setSeparateSceneBlending(colour, alpha);
        return;
    }
    SceneBlendFactor f[4];
    for (int i = 0; i < 4; ++i)
        if (!T::getSceneBlendFactor(at(prop->values, size_t(i)), &f[i])) {
            error(compiler, ScriptCompiler::CE_INVALIDPARAMETERS, prop,
                  "one of the arguments to separate_scene_blend is not a valid scene blend factor directive");
            return;
        }
    pass->setSeparateSceneBlending(f[0], f[1], f[2], f[3]);
}

void translateFog(ScriptCompiler* compiler, Pass* pass, const PropertyAbstractNode* prop) {
    const size_t n = prop->values.size();
    if (n == 0) {
        error(compiler, ScriptCompiler::CE_STRINGEXPECTED, prop);
        return;
    }
    if (n > 8) {
        error(compiler, ScriptCompiler::CE_FEWERPARAMETERSEXPECTED, prop, "fog_override must have at most 8 arguments");
        return;
    }
    bool override = false;
    if (!T::getBoolean(at(prop->values, 0), &override)) {
        error(compiler, ScriptCompiler::CE_INVALIDPARAMETERS, prop,
              atomText(at(prop->values, 0)) + " is not a valid boolean");
        return;
    }
    FogMode mode = FOG_NONE;
    ColourValue colour = ColourValue::White;
    Real density = 0.001f, start = 0, end = 1;
    if (n > 1) {
        const AbstractNodePtr m = at(prop->values, 1);
        if (!isAtom(m)) {
            error(compiler, ScriptCompiler::CE_INVALIDPARAMETERS, prop, atomText(m) + " is not a valid FogMode");
            return;
        }
        switch (atomId(m)) {
        case ID_NONE: mode = FOG_NONE; break;
        case ID_EXP: mode = FOG_EXP; break;
        case ID_EXP2: mode = FOG_EXP2; break;
        case ID_LINEAR: mode = FOG_LINEAR; break;
        default:
            error(compiler, ScriptCompiler::CE_INVALIDPARAMETERS, prop, atomText(m) + " is not a valid FogMode");
            break;
        }
    }
    if (n > 2 && !T::getColour(T::getNodeAt(prop->values, 2), prop->values.end(), &colour, 3)) {
        error(compiler, ScriptCompiler::CE_INVALIDPARAMETERS, prop,
              atomText(at(prop->values, 2)) + " is not a valid colour");
        return;
    }
    Real* targets[3] = {&density, &start, &end};
    for (size_t i = 5; i < n; ++i)
        if (!T::getReal(at(prop->values, i), targets[i - 5])) {
            error(compiler, ScriptCompiler::CE_INVALIDPARAMETERS, prop,
                  atomText(at(prop->values, i)) + " is not a valid number");
            return;
        }
    pass->setFog(override, mode, colour, density, start, end);
}

} // namespace

void PassTranslator::translate(ScriptCompiler* compiler, const AbstractNodePtr& node) {
    ObjectAbstractNode* obj = asObject(node);
    if (!obj) return;
    Technique* technique = parentObject<Technique>(obj);
    if (!technique) return;
    StateGuard<Pass*> guard(mPass);
    mPass = technique->createPass();
    obj->context = mPass;
    if (!obj->name.empty()) mPass->setName(obj->name);
    Pass* pass = mPass;

    for (const AbstractNodePtr& child : obj->children) {
        if (child->type == ANT_OBJECT) {
            ObjectAbstractNode* sub = static_cast<ObjectAbstractNode*>(child.get());
            switch (sub->id) {
            case ID_VERTEX_PROGRAM_REF: translateVertexProgramRef(compiler, sub); break;
            case ID_GEOMETRY_PROGRAM_REF: translateGeometryProgramRef(compiler, sub); break;
            case ID_FRAGMENT_PROGRAM_REF: translateFragmentProgramRef(compiler, sub); break;
            case ID_SHADOW_CASTER_VERTEX_PROGRAM_REF: translateShadowCasterVertexProgramRef(compiler, sub); break;
            case ID_SHADOW_RECEIVER_VERTEX_PROGRAM_REF: translateShadowReceiverVertexProgramRef(compiler, sub); break;
            case ID_SHADOW_RECEIVER_FRAGMENT_PROGRAM_REF:
                translateShadowReceiverFragmentProgramRef(compiler, sub);
                break;
            default: processNode(compiler, child); break;
            }
            continue;
        }
        if (child->type != ANT_PROPERTY) continue;
        const PropertyAbstractNode* prop = static_cast<const PropertyAbstractNode*>(child.get());
        const AbstractNodePtr first = prop->values.empty() ? AbstractNodePtr() : prop->values.front();
        const String firstText = atomText(first);
        auto invalid = [&](const String& msg) { error(compiler, ScriptCompiler::CE_INVALIDPARAMETERS, prop, msg); };
        auto single = [&](const String& tooMany) {
            return oneArgument(compiler, prop, ScriptCompiler::CE_STRINGEXPECTED, tooMany);
        };
        auto flag = [&](const String& name, const String& tooMany, auto apply) {
            (void)name;
            booleanProperty(compiler, prop, tooMany, " is not a valid boolean", true, apply);
        };
        switch (prop->id) {
        case ID_AMBIENT:
            colourProperty(compiler, pass, prop, "ambient must have at most 4 parameters", TVC_AMBIENT,
                           [&](const ColourValue& c) { pass->setAmbient(c); });
            break;
        case ID_DIFFUSE:
            colourProperty(compiler, pass, prop, "diffuse must have at most 4 arguments", TVC_DIFFUSE,
                           [&](const ColourValue& c) { pass->setDiffuse(c); });
            break;
        case ID_EMISSIVE:
            colourProperty(compiler, pass, prop, "emissive must have at most 4 arguments", TVC_EMISSIVE,
                           [&](const ColourValue& c) { pass->setSelfIllumination(c); });
            break;
        case ID_SPECULAR: translateSpecular(compiler, pass, prop); break;
        case ID_SCENE_BLEND: translateSceneBlend(compiler, pass, prop); break;
        case ID_SEPARATE_SCENE_BLEND: translateSeparateSceneBlend(compiler, pass, prop); break;
        case ID_SCENE_BLEND_OP: {
            if (!oneArgument(compiler, prop, ScriptCompiler::CE_STRINGEXPECTED, "scene_blend_op must have 1 argument"))
                break;
            SceneBlendOperation op;
            if (blendOperation(atomId(first), &op))
                pass->setSceneBlendingOperation(op);
            else
                invalid(firstText + ": unrecognized argument");
            break;
        }
        case ID_SEPARATE_SCENE_BLEND_OP: {
            if (prop->values.empty()) {
                error(compiler, ScriptCompiler::CE_STRINGEXPECTED, prop);
                break;
            }
            if (prop->values.size() != 2) {
                error(compiler, ScriptCompiler::CE_FEWERPARAMETERSEXPECTED, prop,
                      "separate_scene_blend_op must have 2 arguments");
                break;
            }
            const AbstractNodePtr second = at(prop->values, 1);
            if (!isAtom(first) || !isAtom(second)) {
                invalid(firstText + ": unrecognized argument");
                break;
            }
            SceneBlendOperation op = SBO_ADD, alphaOp = SBO_ADD;
            if (!blendOperation(atomId(first), &op)) {
                op = SBO_ADD;
                invalid(firstText + ": unrecognized first argument");
            }
            if (!blendOperation(atomId(second), &alphaOp)) {
                alphaOp = SBO_ADD;
                invalid(atomText(second) + ": unrecognized second argument");
            }
            pass->setSeparateSceneBlendingOperation(op, alphaOp);
            break;
        }
        case ID_DEPTH_CHECK:
            booleanProperty(compiler, prop, "depth_check must have 1 argument",
                            "depth_check third argument must be " + kBooleanChoices, false,
                            [&](bool v) { pass->setDepthCheckEnabled(v); });
            break;
        case ID_DEPTH_WRITE:
            booleanProperty(compiler, prop, "depth_write must have 1 argument",
                            "depth_write third argument must be " + kBooleanChoices, false,
                            [&](bool v) { pass->setDepthWriteEnabled(v); });
            break;
        case ID_DEPTH_FUNC: {
            if (!single("depth_func must have 1 argument")) break;
            CompareFunction f;
            if (getCompareFunction(first, &f))
                pass->setDepthFunction(f);
            else
                invalid(firstText + " is not a valid CompareFunction");
            break;
        }
        case ID_DEPTH_BIAS: {
            if (prop->values.empty()) {
                error(compiler, ScriptCompiler::CE_STRINGEXPECTED, prop);
                break;
            }
            if (prop->values.size() > 2) {
                error(compiler, ScriptCompiler::CE_FEWERPARAMETERSEXPECTED, prop, "depth_bias must have at most 2 arguments");
                break;
            }
            float constant = 0, slope = 0;
            if (!getFloat(first, &constant)) {
                invalid("depth_bias does not support \"" + firstText + "\" for argument 1");
                break;
            }
            if (!getFloat(at(prop->values, 1), &slope)) slope = 0;
            pass->setDepthBias(constant, slope);
            break;
        }
        case ID_ITERATION_DEPTH_BIAS: {
            if (!single("iteration_depth_bias must have 1 argument")) break;
            float v;
            if (getFloat(first, &v))
                pass->setIterationDepthBias(v);
            else
                invalid(firstText + " is not a valid float value");
            break;
        }
        case ID_ALPHA_REJECTION: {
            if (prop->values.empty()) {
                error(compiler, ScriptCompiler::CE_STRINGEXPECTED, prop);
                break;
            }
            if (prop->values.size() > 2) {
                error(compiler, ScriptCompiler::CE_FEWERPARAMETERSEXPECTED, prop,
                      "alpha_rejection must have at most 2 arguments");
                break;
            }
            CompareFunction f;
            if (!getCompareFunction(first, &f)) {
                invalid(firstText + " is not a valid CompareFunction");
                break;
            }
            if (prop->values.size() == 2) {
                uint32 v;
                if (getUInt(at(prop->values, 1), &v))
                    pass->setAlphaRejectSettings(f, static_cast<unsigned char>(v & 0xFF), false);
                else
                    invalid(atomText(at(prop->values, 1)) + " is not a valid integer");
            } else {
                pass->setAlphaRejectFunction(f);
            }
            break;
        }
        case ID_ALPHA_TO_COVERAGE:
            booleanProperty(compiler, prop, "alpha_to_coverage must have 1 argument",
                            "alpha_to_coverage argument must be " + kBooleanChoices, false,
                            [&](bool v) { pass->setAlphaToCoverageEnabled(v); });
            break;
        case ID_LIGHT_SCISSOR:
            flag("light_scissor", "light_scissor must have only 1 argument",
                 [&](bool v) { pass->setLightScissoringEnabled(v); });
            break;
        case ID_LIGHT_CLIP_PLANES:
            flag("light_clip_planes", "light_clip_planes must have at most 1 argument",
                 [&](bool v) { pass->setLightClipPlanesEnabled(v); });
            break;
        case ID_TRANSPARENT_SORTING: {
            if (!single("transparent_sorting must have at most 1 argument")) break;
            bool v;
            if (getBoolean(first, &v)) {
                pass->setTransparentSortingEnabled(v);
                pass->setTransparentSortingForced(false);
            } else if (isAtom(first) && firstText == "force") {
                pass->setTransparentSortingEnabled(true);
                pass->setTransparentSortingForced(true);
            } else {
                invalid(firstText + " must be boolean or force");
            }
            break;
        }
        case ID_ILLUMINATION_STAGE: {
            if (!single("illumination_stage must have at most 1 argument")) break;
            switch (atomId(first)) {
            case ID_AMBIENT: pass->setIlluminationStage(IS_AMBIENT); break;
            case ID_PER_LIGHT: pass->setIlluminationStage(IS_PER_LIGHT); break;
            case ID_DECAL: pass->setIlluminationStage(IS_DECAL); break;
            default: invalid(firstText + " is not a valid IlluminationStage"); break;
            }
            break;
        }
        case ID_CULL_HARDWARE: {
            if (!single("cull_hardware must have at most 1 argument")) break;
            switch (atomId(first)) {
            case ID_NONE: pass->setCullingMode(CULL_NONE); break;
            case ID_CLOCKWISE: pass->setCullingMode(CULL_CLOCKWISE); break;
            case ID_ANTICLOCKWISE: pass->setCullingMode(CULL_ANTICLOCKWISE); break;
            default: invalid(firstText + " is not a valid CullingMode"); break;
            }
            break;
        }
        case ID_CULL_SOFTWARE: {
            if (!single("cull_software must have at most 1 argument")) break;
            switch (atomId(first)) {
            case ID_NONE: pass->setManualCullingMode(MANUAL_CULL_NONE); break;
            case ID_BACK: pass->setManualCullingMode(MANUAL_CULL_BACK); break;
            case ID_FRONT: pass->setManualCullingMode(MANUAL_CULL_FRONT); break;
            default: invalid(firstText + " is not a valid ManualCullingMode"); break;
            }
            break;
        }
        case ID_NORMALISE_NORMALS:
            flag("normalise_normals", "normalise_normals must have at most 1 argument",
                 [&](bool v) { pass->setNormaliseNormals(v); });
            break;
        case ID_LIGHTING:
            flag("lighting", "lighting must have at most 1 argument", [&](bool v) { pass->setLightingEnabled(v); });
            break;
        case ID_SHADING: {
            if (!single("shading must have at most 1 argument")) break;
            switch (atomId(first)) {
            case ID_FLAT: pass->setShadingMode(SO_FLAT); break;
            case ID_GOURAUD: pass->setShadingMode(SO_GOURAUD); break;
            case ID_PHONG: pass->setShadingMode(SO_PHONG); break;
            default: invalid(firstText + " is not a valid shading mode (flat, gouraud, or phong)"); break;
            }
            break;
        }
        case ID_POLYGON_MODE: {
            if (!single("polygon_mode must have at most 1 argument")) break;
            switch (atomId(first)) {
            case ID_POINTS: pass->setPolygonMode(PM_POINTS); break;
            case ID_WIREFRAME: pass->setPolygonMode(PM_WIREFRAME); break;
            case ID_SOLID: pass->setPolygonMode(PM_SOLID); break;
            default: invalid(firstText + " is not a valid polygon mode (solid, points, or wireframe)"); break;
            }
            break;
        }
        case ID_POLYGON_MODE_OVERRIDEABLE:
            flag("polygon_mode_overrideable", "polygon_mode_overrideable must have at most 1 argument",
                 [&](bool v) { pass->setPolygonModeOverrideable(v); });
            break;
        case ID_FOG_OVERRIDE: translateFog(compiler, pass, prop); break;
        case ID_COLOUR_WRITE:
            flag("colour_write", "colour_write must have at most 1 argument",
                 [&](bool v) { pass->setColourWriteEnabled(v); });
            break;
        case ID_MAX_LIGHTS:
        case ID_START_LIGHT: {
            const bool max = prop->id == ID_MAX_LIGHTS;
            if (!single(max ? "max_lights must have at most 1 argument" : "start_light must have at most 1 argument"))
                break;
            uint32 v;
            if (!getUInt(first, &v) || v > 0xFFFF) {
                invalid(firstText + " is not a valid integer");
                break;
            }
            if (max)
                pass->setMaxSimultaneousLights(static_cast<unsigned short>(v));
            else
                pass->setStartLight(static_cast<unsigned short>(v));
            break;
        }
        case ID_ITERATION: translateIteration(compiler, pass, prop); break;
        case ID_POINT_SIZE:
        case ID_POINT_SIZE_MIN:
        case ID_POINT_SIZE_MAX: {
            if (!single(prop->name + " must have at most 1 argument")) break;
            Real v;
            if (!getReal(first, &v)) {
                invalid(firstText + " is not a valid number");
                break;
            }
            if (prop->id == ID_POINT_SIZE)
                pass->setPointSize(v);
            else if (prop->id == ID_POINT_SIZE_MIN)
                pass->setPointMinSize(v);
            else
                pass->setPointMaxSize(v);
            break;
        }
        case ID_POINT_SPRITES:
            flag("point_sprites", "point_sprites must have at most 1 argument",
                 [&](bool v) { pass->setPointSpritesEnabled(v); });
            break;
        case ID_POINT_SIZE_ATTENUATION: {
            if (prop->values.empty()) {
                error(compiler, ScriptCompiler::CE_STRINGEXPECTED, prop);
                break;
            }
            if (prop->values.size() > 4) {
                error(compiler, ScriptCompiler::CE_FEWERPARAMETERSEXPECTED, prop,
                      "point_size_attenuation must have at most 4 arguments");
                break;
            }
            bool on;
            if (!getBoolean(first, &on)) {
                invalid(firstText + " is not a valid boolean");
                break;
            }
            if (!on) {
                pass->setPointAttenuation(false, 0, 1, 0);
                break;
            }
            Real coeffs[3] = {0, 1, 0};
            for (size_t i = 1; i < prop->values.size(); ++i) {
                Real v;
                if (getReal(at(prop->values, i), &v))
                    coeffs[i - 1] = v;
                else
                    invalid(atomText(at(prop->values, i)) + " is not a valid number");
            }
            pass->setPointAttenuation(true, coeffs[0], coeffs[1], coeffs[2]);
            break;
        }
        default: unrecognised(compiler, prop); break;
        }
    }
}

} // namespace Zorv
