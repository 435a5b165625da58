// Translators of ".compositor" scripts.
#include "ZorvCompositorTranslator.h"

#include "ZorvCompositionPass.h"
#include "ZorvCompositionTargetPass.h"
#include "ZorvCompositionTechnique.h"
#include "ZorvCompositor.h"
#include "ZorvCompositorManager.h"
#include "ZorvPixelFormat.h"
#include "ZorvStringConverter.h"
#include "script/ZorvScriptTranslatorCommon.h"

namespace Zorv {

using namespace ScriptDetail;

namespace {

// Free functions are not members of a translator, so they need this qualifier to reach the static
// value parsers.
typedef ScriptTranslator T;

// Only reports. The caller decides whether to go on, and the property loops below do so with the
// next child.
void unrecognised(ScriptCompiler* compiler, const AbstractNode* node, const String& name) {
    error(compiler, ScriptCompiler::CE_UNEXPECTEDTOKEN, node, "token \"" + name + "\" is not recognized");
}

/// An object whose parent is not what its translator builds on: reported and skipped.
void misplaced(ScriptCompiler* compiler, const ObjectAbstractNode* obj) { unrecognised(compiler, obj, obj->cls); }

/// Exactly one value: false (with error 0 for none, 2 for more) otherwise.
bool oneValue(ScriptCompiler* compiler, const PropertyAbstractNode* prop, uint32 missingCode = ScriptCompiler::CE_STRINGEXPECTED) {
    // Emptiness is tested first, so a caller that gets true may read values.front() without a
    // check of its own.
    if (prop->values.empty()) {
        error(compiler, missingCode, prop);
        return false;
    }
    if (prop->values.size() > 1) {
        error(compiler, ScriptCompiler::CE_FEWERPARAMETERSEXPECTED, prop,
              prop->name + " only supports 1 argument");
        return false;
    }
    return true;
}

// Without a message the text quotes the first value, so such calls are valid only once the value
// list is known not to be empty, as after oneValue().
void invalid(ScriptCompiler* compiler, const PropertyAbstractNode* prop, const String& message = String()) {
    error(compiler, ScriptCompiler::CE_INVALIDPARAMETERS, prop,
          message.empty() ? prop->name + " cannot accept argument \"" + atomText(prop->values.front()) + "\""
                          : message);
}

// The setter comes as a plain function pointer with an untyped object, which lets captureless
// lambdas serve several classes. The lambda must cast obj back to the very type that was passed
// in. A value that is not a boolean is reported and leaves the setting as it was.
void boolProperty(ScriptCompiler* compiler, const PropertyAbstractNode* prop, void (*apply)(void*, bool), void* obj) {
    if (!oneValue(compiler, prop)) return;
    bool v = false;
    if (T::getBoolean(prop->values.front(), &v))
        apply(obj, v);
    else
        invalid(compiler, prop, prop->name + " argument must be " + kBooleanChoices);
}

// Reports its own errors, so callers only have to skip their setter on false. They must not read
// *out in that case, since it may never have been written.
bool uintValue(ScriptCompiler* compiler, const PropertyAbstractNode* prop, uint32* out,
               uint32 missingCode = ScriptCompiler::CE_STRINGEXPECTED, uint32 max = 0xFFFFFFFFu) {
    if (!oneValue(compiler, prop, missingCode)) return false;
    // r serves only for the range test; the stored value comes from getUInt(), so precision lost
    // in Real does not reach the caller. With max 255, "300" fails at r <= 255 and "-1" at r >= 0,
    // and neither gets as far as getUInt().
    Real r;
    // Read as a number first: a negative or fractional value is no count.
    if (T::getReal(prop->values.front(), &r) && r >= 0 && r <= Real(max) && T::getUInt(prop->values.front(), out) &&
        *out <= max)
        return true;
    invalid(compiler, prop);
    return false;
}

// Same contract as uintValue(): on false the error has been reported and the setter is to be
// skipped.
bool stringValue(ScriptCompiler* compiler, const PropertyAbstractNode* prop, String* out) {
    if (!oneValue(compiler, prop)) return false;
    if (T::getString(prop->values.front(), out)) return true;
    invalid(compiler, prop, prop->name + " must have 1 string argument");
    return false;
}

/// A whole non-negative number up to `max`, as a texture size.
bool sizeValue(const AbstractNodePtr& node, uint32 max, size_t* out) {
    // Unlike uintValue() this reports nothing, because its callers word the error themselves. *out
    // is written only on success.
    Real r;
    // The range tests must precede the cast, as converting a negative or too large number to
    // size_t is undefined. "!(r >= 0)" also catches NaN, which "r < 0" would let through. The last
    // test finds fractions: 2.5 is cut to 2 and differs, while 512 stays equal. Zero is accepted.
    if (!T::getReal(node, &r) || !(r >= 0) || r > Real(max) || r != Real(size_t(r))) return false;
    *out = size_t(r);
    return true;
}

/// Translates one "texture" line into a definition; false (after reporting) when the line is bad.
bool translateTextureLine(ScriptCompiler* compiler, CompositionTechnique* technique, const PropertyAbstractNode* prop) {
    if (prop->values.empty()) {
        error(compiler, ScriptCompiler::CE_STRINGEXPECTED, prop);
        return false;
    }
    auto it = prop->values.begin();
    String name;
    if (!T::getString(*it, &name)) {
        error(compiler, ScriptCompiler::CE_INVALIDPARAMETERS, prop, "texture must have at least a name");
        return false;
    }
    // The words for the target's own size store 0, so a width of 0 cannot show whether a width was
    // given at all. These flags do, for the check after the loop.
    bool widthSet = false, heightSet = false;
    size_t width = 0, height = 0;
    float widthFactor = 1.0f, heightFactor = 1.0f;
    bool pooled = false, gamma = false, fsaa = true;
    CompositionTechnique::TextureScope scope = CompositionTechnique::TS_LOCAL;
    PixelFormatList formats;
    // Counts values from 1 so that plain numbers can be told apart by place: the second value is
    // the width and the third the height.
    size_t position = 1; // the name is the first value
    for (++it; it != prop->values.end(); ++it) {
        ++position;
        // The cast below is valid only for atoms, so any other node kind has to be turned away
        // here.
        if (!isAtom(*it)) {
            error(compiler, ScriptCompiler::CE_INVALIDPARAMETERS, prop, "texture arguments must be words or numbers");
            return false;
        }
        const AtomAbstractNode* atom = static_cast<const AtomAbstractNode*>(it->get());
        switch (atom->id) {
        case ID_TARGET_WIDTH: width = 0; widthSet = true; break;
        case ID_TARGET_HEIGHT: height = 0; heightSet = true; break;
        case ID_TARGET_WIDTH_SCALED:
        case ID_TARGET_HEIGHT_SCALED: {
            // Looks ahead without moving the iterator, because the factor may be absent or not a
            // number.
            auto next = std::next(it);
            Real factor;
            if (next == prop->values.end() || !T::getReal(*next, &factor)) {
                error(compiler, ScriptCompiler::CE_INVALIDPARAMETERS, prop,
                      atom->value + " must be followed by a number");
                return false;
            }
            // Steps onto the factor so that the loop's own increment goes past it instead of
            // reading it as a size. It still counts as an argument: with a scaled width as
            // arguments 2 and 3, the next value is argument 4.
            it = next;
            ++position;
            if (atom->id == ID_TARGET_WIDTH_SCALED) {
                // The absolute size is cleared along with setting the factor, so a number read
                // earlier on the line does not stay in force beside it.
                width = 0;
                widthFactor = float(factor);
                widthSet = true;
            } else {
                height = 0;
                heightFactor = float(factor);
                heightSet = true;
            }
            break;
        }
        case ID_POOLED: pooled = true; break;
        case ID_GAMMA: gamma = true; break;
        case ID_NO_FSAA: fsaa = false; break;
        // The three scopes exclude each other; when a line names more than one, the last one wins.
        case ID_LOCAL_SCOPE: scope = CompositionTechnique::TS_LOCAL; break;
        case ID_CHAIN_SCOPE: scope = CompositionTechnique::TS_CHAIN; break;
        case ID_GLOBAL_SCOPE: scope = CompositionTechnique::TS_GLOBAL; break;
        default:
            // What is no keyword is either a size or a pixel format, and whether it reads as a
            // number decides which.
            if (StringConverter::isNumber(atom->value)) {
                size_t v = 0;
                // For a line starting "rt 512 256", 512 arrives at position 2 and becomes the
                // width, 256 at position 3 and becomes the height. A third number would be at
                // position 4 and is refused, whatever its value.
                if ((position != 2 && position != 3) ||
                    !sizeValue(*it, CompositionTechniqueTranslator::MAX_TEXTURE_SIZE, &v)) {
                    error(compiler, ScriptCompiler::CE_INVALIDPARAMETERS, prop,
                          "texture size \"" + atom->value + "\" must be the second or third argument, a whole number "
                          "up to " + std::to_string(CompositionTechniqueTranslator::MAX_TEXTURE_SIZE));
                    return false;
                }
                if (position == 2) {
                    width = v;
                    widthSet = true;
                } else {
                    height = v;
                    heightSet = true;
                }
            } else {
                const PixelFormat format = PixelUtil::getFormatFromName(atom->value, true, false);
                if (format == PF_UNKNOWN) {
                    error(compiler, ScriptCompiler::CE_INVALIDPARAMETERS, prop,
                          "token \"" + atom->value + "\" is not a valid pixel format");
                    return false;
                }
                // Formats add up instead of replacing each other, so one line may list several,
                // and their order is kept.
                formats.push_back(format);
            }
        }
    }
    // Every word can be fine and the line still incomplete: a name, 512 and a format set the width
    // and the format list, but heightSet is still false.
    if (!widthSet || !heightSet || formats.empty()) {
        error(compiler, ScriptCompiler::CE_STRINGEXPECTED, prop,
              "texture needs a name, a width, a height and at least one pixel format");
        return false;
    }
    // Reached only once the whole line has been accepted. Since all values were collected in
    // locals, a bad line leaves no half-filled definition in the technique.
    CompositionTechnique::TextureDefinition* def = technique->createTextureDefinition(name);
    def->width = width;
    def->height = height;
    def->widthFactor = widthFactor;
    def->heightFactor = heightFactor;
    def->formatList = formats;
    def->fsaa = fsaa;
    def->hwGammaWrite = gamma;
    def->pooled = pooled;
    def->scope = scope;
    return true;
}

} // namespace

// ---- compositor ---------------------------------------------------------------------------

void CompositorTranslator::translate(ScriptCompiler* compiler, const AbstractNodePtr& node) {
    ObjectAbstractNode* obj = asObject(node);
    if (!obj) return;
    if (obj->name.empty()) {
        error(compiler, ScriptCompiler::CE_OBJECTNAMEEXPECTED, obj);
        return;
    }
    // A listener gets the first chance to supply the compositor. Only when the event is not
    // handled does the manager create one.
    CreateCompositorScriptCompilerEvent evt(node->file, obj->name, compiler->getResourceGroup());
    Compositor* compositor = nullptr;
    // Declared outside the block below so that this reference lasts until the end of the function;
    // the raw pointer is used all through the translation of the children.
    CompositorPtr keep;
    if (!compiler->_fireEvent(&evt, &compositor)) {
        // The pointer form allows for there being no manager. The compositor then stays null and
        // ends in the same error as a listener that handled the event without supplying one.
        if (CompositorManager* cm = CompositorManager::getSingletonPtr()) {
            keep = cm->create(obj->name, compiler->getResourceGroup()).staticCast<Compositor>();
            compositor = keep.get();
        }
    }
    if (!compositor) {
        error(compiler, ScriptCompiler::CE_OBJECTALLOCATIONERROR, obj,
              "failed to find or create compositor \"" + obj->name + "\"");
        return;
    }
    // The compositor may already exist and hold techniques, for instance when a listener supplied
    // it. Clearing them makes this script replace the old content instead of adding to it.
    compositor->removeAllTechniques();
    compositor->_notifyOrigin(obj->file);
    // Child translators find their parent through this context, so it has to be set before any
    // child is processed. The same holds for the translators below.
    obj->context = compositor;

    // A compositor has no properties of its own here, so anything but a nested object is an error.
    // The loop still goes on with the remaining children.
    for (const AbstractNodePtr& child : obj->children) {
        if (child->type == ANT_OBJECT)
            processNode(compiler, child);
        else
            error(compiler, ScriptCompiler::CE_UNEXPECTEDTOKEN, child.get(), "token not recognized");
    }
}

// ---- technique ----------------------------------------------------------------------------

void CompositionTechniqueTranslator::translate(ScriptCompiler* compiler, const AbstractNodePtr& node) {
    ObjectAbstractNode* obj = asObject(node);
    if (!obj) return;
    // Yields null when the enclosing object did not leave a compositor in its context, for example
    // when the block stands in the wrong place.
    Compositor* compositor = parentObject<Compositor>(obj);
    if (!compositor) return misplaced(compiler, obj);
    // Created before the body is read, so a technique whose body has errors still exists, with
    // whatever was set up to that point.
    CompositionTechnique* technique = compositor->createTechnique();
    obj->context = technique;

    // Children are handled in script order, so textures declared ahead of a target are already
    // defined when that target is translated.
    for (const AbstractNodePtr& child : obj->children) {
        if (child->type == ANT_OBJECT) {
            processNode(compiler, child);
            continue;
        }
        if (child->type != ANT_PROPERTY) continue;
        const PropertyAbstractNode* prop = static_cast<const PropertyAbstractNode*>(child.get());
        switch (prop->id) {
        case ID_TEXTURE:
            // A bad texture line ends the technique: later passes would name a texture that is not there.
            if (!translateTextureLine(compiler, technique, prop)) return;
            break;
        // Takes a local name, a compositor name and a texture name. Unlike a bad "texture" line, a
        // bad reference is only skipped, and the following children are still translated.
        case ID_TEXTURE_REF: {
            if (prop->values.empty()) {
                error(compiler, ScriptCompiler::CE_STRINGEXPECTED, prop);
                break;
            }
            if (prop->values.size() > 3) {
                error(compiler, ScriptCompiler::CE_INVALIDPARAMETERS, prop, "texture_ref only supports 3 argument");
                break;
            }
            String local, comp, tex;
            // The count is tested first and || stops there, so at() is never asked for a value
            // that is missing. Lists of one or two values end up here too, as the tests above
            // catch only none and more than three.
            if (prop->values.size() != 3 || !getString(at(prop->values, 0), &local) ||
                !getString(at(prop->values, 1), &comp) || !getString(at(prop->values, 2), &tex)) {
                error(compiler, ScriptCompiler::CE_INVALIDPARAMETERS, prop, "texture_ref must have 3 string arguments");
                break;
            }
            // The reference is stored as an ordinary definition under the local name. Only the two
            // reference names are filled in; size and formats keep what createTextureDefinition()
            // gave them.
            CompositionTechnique::TextureDefinition* def = technique->createTextureDefinition(local);
            def->refCompName = comp;
            def->refTexName = tex;
            break;
        }
        // Both properties take one string and differ only in the setter and in the wording of
        // their errors, which is all that "what" is for.
        case ID_SCHEME:
        case ID_COMPOSITOR_LOGIC: {
            const String what = prop->id == ID_SCHEME ? "scheme" : "compositor logic";
            if (prop->values.empty()) {
                error(compiler, ScriptCompiler::CE_STRINGEXPECTED, prop);
                break;
            }
            if (prop->values.size() > 1) {
                error(compiler, ScriptCompiler::CE_FEWERPARAMETERSEXPECTED, prop, what + " only supports 1 argument");
                break;
            }
            String value;
            if (!getString(prop->values.front(), &value)) {
                error(compiler, ScriptCompiler::CE_INVALIDPARAMETERS, prop, what + " must have 1 string argument");
                break;
            }
            if (prop->id == ID_SCHEME)
                technique->setSchemeName(value);
            else
                technique->setCompositorLogicName(value);
            break;
        }
        default: unrecognised(compiler, prop, prop->name);
        }
    }
}

// ---- target pass --------------------------------------------------------------------------

void CompositionTargetPassTranslator::translate(ScriptCompiler* compiler, const AbstractNodePtr& node) {
    ObjectAbstractNode* obj = asObject(node);
    if (!obj) return;
    CompositionTechnique* technique = parentObject<CompositionTechnique>(obj);
    if (!technique) return misplaced(compiler, obj);
    CompositionTargetPass* target;
    // Only ID_TARGET adds a new target pass. Any other id handled here configures the output pass
    // the technique already provides, so a second such block would write to the same object.
    if (obj->id == ID_TARGET) {
        target = technique->createTargetPass();
        // A target without a name is not an error here; its output name is simply left unset.
        if (!obj->name.empty()) target->setOutputName(obj->name);
    } else {
        target = technique->getOutputTargetPass();
    }
    obj->context = target;

    for (const AbstractNodePtr& child : obj->children) {
        if (child->type == ANT_OBJECT) {
            processNode(compiler, child);
            continue;
        }
        if (child->type != ANT_PROPERTY) continue;
        const PropertyAbstractNode* prop = static_cast<const PropertyAbstractNode*>(child.get());
        switch (prop->id) {
        case ID_INPUT: {
            if (!oneValue(compiler, prop)) break;
            // Compared by id rather than by text. Any other word is reported and the input mode
            // stays unchanged.
            const uint32 id = atomId(prop->values.front());
            if (id == ID_NONE)
                target->setInputMode(CompositionTargetPass::IM_NONE);
            else if (id == ID_PREVIOUS)
                target->setInputMode(CompositionTargetPass::IM_PREVIOUS);
            else
                invalid(compiler, prop);
            break;
        }
        case ID_ONLY_INITIAL:
            boolProperty(compiler, prop, [](void* t, bool v) { static_cast<CompositionTargetPass*>(t)->setOnlyInitial(v); },
                         target);
            break;
        case ID_VISIBILITY_MASK: {
            uint32 v;
            // No maximum is passed, so the limit is the full 32-bit range. v has no initial value
            // and may be read only on true.
            if (uintValue(compiler, prop, &v)) target->setVisibilityMask(v);
            break;
        }
        // Read as a real number, because fractions and negative values are allowed here, which
        // uintValue() would refuse.
        case ID_LOD_BIAS: {
            if (!oneValue(compiler, prop)) break;
            Real v;
            if (getReal(prop->values.front(), &v))
                target->setLodBias(float(v));
            else
                invalid(compiler, prop);
            break;
        }
        case ID_MATERIAL_SCHEME: {
            String v;
            if (stringValue(compiler, prop, &v)) target->setMaterialScheme(v);
            break;
        }
        case ID_SHADOWS:
            boolProperty(compiler, prop,
                         [](void* t, bool v) { static_cast<CompositionTargetPass*>(t)->setShadowsEnabled(v); }, target);
            break;
        default: unrecognised(compiler, prop, prop->name);
        }
    }
}

// ---- pass ---------------------------------------------------------------------------------

void CompositionPassTranslator::translate(ScriptCompiler* compiler, const AbstractNodePtr& node) {
    ObjectAbstractNode* obj = asObject(node);
    if (!obj) return;
    CompositionTargetPass* target = parentObject<CompositionTargetPass>(obj);
    if (!target) return misplaced(compiler, obj);
    // Added to the target before its type is known. The early returns below skip the children but
    // do not take the pass out again.
    CompositionPass* pass = target->createPass();
    obj->context = pass;

    if (obj->values.empty()) {
        error(compiler, ScriptCompiler::CE_STRINGEXPECTED, obj);
        return;
    }
    // The type is the first of the object's values, not its name. It is settled before the
    // children are read.
    const AbstractNodePtr& type = obj->values.front();
    switch (atomId(type)) {
    case ID_CLEAR: pass->setType(CompositionPass::PT_CLEAR); break;
    case ID_STENCIL: pass->setType(CompositionPass::PT_STENCIL); break;
    case ID_RENDER_QUAD: pass->setType(CompositionPass::PT_RENDERQUAD); break;
    case ID_RENDER_SCENE: pass->setType(CompositionPass::PT_RENDERSCENE); break;
    default:
        // This type is recognised by its text, not by an id, and so sits in the default branch. It
        // is also the only type that needs a second value, the name of the custom type.
        if (isAtom(type) && type->getValue() == "render_custom") {
            pass->setType(CompositionPass::PT_RENDERCUSTOM);
            String customType;
            if (obj->values.size() < 2 || !getString(at(obj->values, 1), &customType)) {
                error(compiler, ScriptCompiler::CE_STRINGEXPECTED, obj);
                return;
            }
            pass->setCustomType(customType);
            break;
        }
        error(compiler, ScriptCompiler::CE_INVALIDPARAMETERS, obj,
              "pass types must be \"clear\", \"stencil\", \"render_quad\", \"render_scene\" or \"render_custom\".");
        return;
    }

    // Properties are applied to the pass directly, while nested objects go to their own
    // translators, which reach the same pass through the context set above.
    for (const AbstractNodePtr& child : obj->children) {
        if (child->type == ANT_OBJECT) {
            processNode(compiler, child);
            continue;
        }
        if (child->type != ANT_PROPERTY) continue;
        const PropertyAbstractNode* prop = static_cast<const PropertyAbstractNode*>(child.get());
        switch (prop->id) {
        case ID_MATERIAL: {
            String name;
            if (!stringValue(compiler, prop, &name)) break;
            // What gets stored is the result of processResourceName(), which may differ from the
            // word in the script.
            pass->setMaterialName(processResourceName(compiler, ProcessResourceNameScriptCompilerEvent::MATERIAL, name));
            break;
        }
        case ID_INPUT: {
            // Two or three values are valid: "input 0 rt 1" binds slot 0 to texture rt with MRT
            // index 1, and "input 0 rt" leaves the index at 0.
            if (prop->values.size() < 2) {
                error(compiler, ScriptCompiler::CE_STRINGEXPECTED, prop);
                break;
            }
            if (prop->values.size() > 3) {
                error(compiler, ScriptCompiler::CE_FEWERPARAMETERSEXPECTED, prop, "input only supports 3 arguments");
                break;
            }
            size_t id = 0;
            String name;
            // sizeValue() accepts its limit itself, hence the "- 1": the highest valid slot is
            // MAX_INPUTS - 1.
            if (!sizeValue(at(prop->values, 0), CompositionPass::MAX_INPUTS - 1, &id) ||
                !getString(at(prop->values, 1), &name)) {
                error(compiler, ScriptCompiler::CE_INVALIDPARAMETERS, prop,
                      "input needs a slot number below 16 and a texture name");
                break;
            }
            size_t mrt = 0;
            // The count is tested first, so an absent index is no error and the default of 0 is
            // kept.
            if (prop->values.size() == 3 && !sizeValue(at(prop->values, 2), 0xFFFF, &mrt)) {
                error(compiler, ScriptCompiler::CE_NUMBEREXPECTED, prop, "input MRT index must be a whole number");
                break;
            }
            pass->setInput(id, name, mrt);
            break;
        }
        case ID_MATERIAL_SCHEME: {
            String v;
            if (stringValue(compiler, prop, &v)) pass->setMaterialScheme(v);
            break;
        }
        case ID_IDENTIFIER: {
            uint32 v;
            if (uintValue(compiler, prop, &v)) pass->setIdentifier(v);
            break;
        }
        case ID_FIRST_RENDER_QUEUE:
        case ID_LAST_RENDER_QUEUE: {
            uint32 v;
            // The maximum of 255 is what makes the casts to uint8 below lossless; 256 would
            // otherwise wrap round to 0.
            if (!uintValue(compiler, prop, &v, ScriptCompiler::CE_STRINGEXPECTED, 255)) break;
            if (prop->id == ID_FIRST_RENDER_QUEUE)
                pass->setFirstRenderQueue(uint8(v));
            else
                pass->setLastRenderQueue(uint8(v));
            break;
        }
        // Either word switches the far corners on, and the second flag picks view space over world
        // space. There is no word here for switching them off.
        case ID_QUAD_NORMALS: {
            if (!oneValue(compiler, prop)) break;
            const uint32 id = atomId(prop->values.front());
            if (id == ID_CAMERA_FAR_CORNERS_VIEW_SPACE)
                pass->setQuadFarCorners(true, true);
            else if (id == ID_CAMERA_FAR_CORNERS_WORLD_SPACE)
                pass->setQuadFarCorners(true, false);
            else
                invalid(compiler, prop);
            break;
        }
        default: unrecognised(compiler, prop, prop->name);
        }
    }
}

// ---- clear and stencil --------------------------------------------------------------------

void CompositionPassClearTranslator::translate(ScriptCompiler* compiler, const AbstractNodePtr& node) {
    ObjectAbstractNode* obj = asObject(node);
    if (!obj) return;
    CompositionPass* pass = parentObject<CompositionPass>(obj);
    if (!pass) return misplaced(compiler, obj);
    // The block makes no object of its own but writes to the pass around it. Stray words are
    // reported below, yet the children are read all the same.
    obj->context = pass;
    // "clear" and "stencil" take no values (a first word would have been read as a name).
    if (!obj->name.empty() || !obj->values.empty())
        unrecognised(compiler, obj, obj->cls + " " + (obj->name.empty() ? obj->values.front()->getValue() : obj->name));

    for (const AbstractNodePtr& child : obj->children) {
        if (child->type == ANT_OBJECT) {
            processNode(compiler, child);
            continue;
        }
        if (child->type != ANT_PROPERTY) continue;
        const PropertyAbstractNode* prop = static_cast<const PropertyAbstractNode*>(child.get());
        switch (prop->id) {
        case ID_BUFFERS: {
            // The words are combined into one mask, so their order and repeats do not matter:
            // colour and depth give FBT_COLOUR | FBT_DEPTH. One unknown word discards the whole
            // list, and the pass keeps its former buffers instead of getting part of a mask.
            uint32 buffers = 0;
            bool ok = true;
            for (const AbstractNodePtr& v : prop->values) {
                switch (atomId(v)) {
                case ID_COLOUR: buffers |= FBT_COLOUR; break;
                case ID_DEPTH: buffers |= FBT_DEPTH; break;
                case ID_STENCIL: buffers |= FBT_STENCIL; break;
                default: ok = false;
                }
            }
            if (ok)
                pass->setClearBuffers(buffers);
            else
                invalid(compiler, prop, "buffers can only be \"colour\", \"depth\" or \"stencil\"");
            break;
        }
        case ID_COLOUR_VALUE: {
            if (prop->values.empty()) {
                error(compiler, ScriptCompiler::CE_NUMBEREXPECTED, prop);
                break;
            }
            // Alpha is preset to 1 for the form with three numbers. The count is tested before
            // getColour() runs, so a fifth value is refused rather than ignored.
            ColourValue c(0, 0, 0, 1);
            if (prop->values.size() <= 4 && getColour(prop->values.begin(), prop->values.end(), &c))
                pass->setClearColour(c);
            else
                invalid(compiler, prop, "colour_value needs 3 or 4 numbers");
            break;
        }
        case ID_DEPTH_VALUE: {
            if (!oneValue(compiler, prop, ScriptCompiler::CE_NUMBEREXPECTED)) break;
            // Any number that getReal() accepts is passed on; no range is enforced at this point.
            Real v;
            if (getReal(prop->values.front(), &v))
                pass->setClearDepth(v);
            else
                invalid(compiler, prop);
            break;
        }
        case ID_STENCIL_VALUE: {
            uint32 v;
            // Asks for a number in the error for an absent value, where uintValue() would by
            // default ask for a string.
            if (uintValue(compiler, prop, &v, ScriptCompiler::CE_NUMBEREXPECTED)) pass->setClearStencil(v);
            break;
        }
        default: unrecognised(compiler, prop, prop->name);
        }
    }
}

// Fills in the stencil state of the enclosing pass, working like the clear translator above: it
// shares the parent's pass as context, reports stray words without stopping, and handles each
// property on its own, so that one bad value does not keep the others from being applied.
void CompositionPassStencilTranslator::translate(ScriptCompiler* compiler, const AbstractNodePtr& node) {
    ObjectAbstractNode* obj = asObject(node);
    if (!obj) return;
    CompositionPass* pass = parentObject<CompositionPass>(obj);
    if (!pass) return misplaced(compiler, obj);
    obj->context = pass;
    // "clear" and "stencil" take no values (a first word would have been read as a name).
    if (!obj->name.empty() || !obj->values.empty())
        unrecognised(compiler, obj, obj->cls + " " + (obj->name.empty() ? obj->values.front()->getValue() : obj->name));

    for (const AbstractNodePtr& child : obj->children) {
        if (child->type == ANT_OBJECT) {
            processNode(compiler, child);
            continue;
        }
        if (child->type != ANT_PROPERTY) continue;
        const PropertyAbstractNode* prop = static_cast<const PropertyAbstractNode*>(child.get());
        switch (prop->id) {
        case ID_CHECK:
            boolProperty(compiler, prop, [](void* p, bool v) { static_cast<CompositionPass*>(p)->setStencilCheck(v); },
                         pass);
            break;
        case ID_TWO_SIDED:
            boolProperty(compiler, prop,
                         [](void* p, bool v) { static_cast<CompositionPass*>(p)->setStencilTwoSidedOperation(v); },
                         pass);
            break;
        case ID_COMP_FUNC: {
            if (!oneValue(compiler, prop)) break;
            // Has no value until getCompareFunction() succeeds, so it is used only in that branch.
            CompareFunction f;
            if (getCompareFunction(prop->values.front(), &f))
                pass->setStencilFunc(f);
            else
                invalid(compiler, prop);
            break;
        }
        // Reference value and mask go through the same check and may use all 32 bits, as no
        // smaller maximum is given.
        case ID_REF_VALUE:
        case ID_MASK: {
            uint32 v;
            if (!uintValue(compiler, prop, &v, ScriptCompiler::CE_NUMBEREXPECTED)) break;
            if (prop->id == ID_REF_VALUE)
                pass->setStencilRefValue(v);
            else
                pass->setStencilMask(v);
            break;
        }
        case ID_FAIL_OP:
        case ID_DEPTH_FAIL_OP:
        case ID_PASS_OP: {
            if (!oneValue(compiler, prop)) break;
            StencilOperation op;
            // The value is parsed once for all three properties. This break leaves the switch, so
            // no setter runs with an unset op.
            if (!getStencilOp(prop->values.front(), &op)) {
                invalid(compiler, prop);
                break;
            }
            // The last branch stands for ID_PASS_OP without testing it. A further id added to the
            // case labels needs its own test here, or it would change the pass operation.
            if (prop->id == ID_FAIL_OP)
                pass->setStencilFailOp(op);
            else if (prop->id == ID_DEPTH_FAIL_OP)
                pass->setStencilDepthFailOp(op);
            else
                pass->setStencilPassOp(op);
            break;
        }
        default: unrecognised(compiler, prop, prop->name);
        }
    }
}

} // namespace Zorv
