// Translator of "texture_unit" objects.
#include "ZorvPass.h"
#include "ZorvScriptTranslatorCommon.h"
#include "ZorvStringConverter.h"
#include "ZorvTextureUnitState.h"

namespace Zorv {

using namespace ScriptDetail;

namespace {

// The functions in this namespace are not members of a translator, so they reach the static value
// readers through this alias.
typedef ScriptTranslator T;

// Lets a listener replace a texture name before the unit sees it. The plain, animated and cubic
// texture properties pass their names through here, so a new property that names a texture should
// do the same.
String textureName(ScriptCompiler* compiler, const String& name) {
    return processResourceName(compiler, ProcessResourceNameScriptCompilerEvent::TEXTURE, name);
}

// On an unknown id the mode is left untouched, and the caller picks the fallback.
bool addressMode(uint32 id, TextureAddressingMode* mode) {
    switch (id) {
    case ID_WRAP: *mode = TAM_WRAP; return true;
    case ID_MIRROR: *mode = TAM_MIRROR; return true;
    case ID_CLAMP: *mode = TAM_CLAMP; return true;
    case ID_BORDER: *mode = TAM_BORDER; return true;
    default: return false;
    }
}

// Serves the three-argument form of "filtering"; the one-argument form uses a different set of
// words, such as "bilinear", and is handled in translate.
bool filterOption(uint32 id, FilterOptions* opt) {
    switch (id) {
    case ID_NONE: *opt = FO_NONE; return true;
    case ID_POINT: *opt = FO_POINT; return true;
    case ID_LINEAR: *opt = FO_LINEAR; return true;
    case ID_ANISOTROPIC: *opt = FO_ANISOTROPIC; return true;
    default: return false;
    }
}

// Leaves the operation unset for an unknown id, so readBlendEx has to supply a default before the
// value is used.
bool blendOperationEx(uint32 id, LayerBlendOperationEx* op) {
    switch (id) {
    case ID_SOURCE1: *op = LBX_SOURCE1; return true;
    case ID_SOURCE2: *op = LBX_SOURCE2; return true;
    case ID_MODULATE: *op = LBX_MODULATE; return true;
    case ID_MODULATE_X2: *op = LBX_MODULATE_X2; return true;
    case ID_MODULATE_X4: *op = LBX_MODULATE_X4; return true;
    case ID_ADD: *op = LBX_ADD; return true;
    case ID_ADD_SIGNED: *op = LBX_ADD_SIGNED; return true;
    case ID_ADD_SMOOTH: *op = LBX_ADD_SMOOTH; return true;
    case ID_SUBTRACT: *op = LBX_SUBTRACT; return true;
    case ID_BLEND_DIFFUSE_ALPHA: *op = LBX_BLEND_DIFFUSE_ALPHA; return true;
    case ID_BLEND_TEXTURE_ALPHA: *op = LBX_BLEND_TEXTURE_ALPHA; return true;
    case ID_BLEND_CURRENT_ALPHA: *op = LBX_BLEND_CURRENT_ALPHA; return true;
    case ID_BLEND_MANUAL: *op = LBX_BLEND_MANUAL; return true;
    case ID_DOTPRODUCT: *op = LBX_DOTPRODUCT; return true;
    case ID_BLEND_DIFFUSE_COLOUR: *op = LBX_BLEND_DIFFUSE_COLOUR; return true;
    default: return false;
    }
}

// Accepts the same words for both sources of a blend; which of the two is being read matters only
// for the default and the message in readBlendEx.
bool blendSource(uint32 id, LayerBlendSource* src) {
    switch (id) {
    case ID_SRC_CURRENT: *src = LBS_CURRENT; return true;
    case ID_SRC_TEXTURE: *src = LBS_TEXTURE; return true;
    case ID_SRC_DIFFUSE: *src = LBS_DIFFUSE; return true;
    case ID_SRC_SPECULAR: *src = LBS_SPECULAR; return true;
    case ID_SRC_MANUAL: *src = LBS_MANUAL; return true;
    default: return false;
    }
}

const char* const kOperationChoices =
    " is not a valid first argument (must be \"source1\", \"source2\", \"modulate\", \"modulate_x2\", "
    "\"modulate_x4\", \"add\", \"add_signed\", \"add_smooth\", \"subtract\", \"blend_diffuse_alpha\", "
    "\"blend_texture_alpha\", \"blend_current_alpha\", \"blend_manual\", \"dot_product\", or "
    "\"blend_diffuse_colour\")";
const char* const kSourceChoices =
    " argument (must be \"src_current\", \"src_texture\", \"src_diffuse\", \"src_specular\", or \"src_manual\")";

/// The operation and sources shared by "colour_op_ex" and "alpha_op_ex"; false when the property is rejected.
bool readBlendEx(ScriptCompiler* compiler, const PropertyAbstractNode* prop, size_t maxArgs,
                 LayerBlendOperationEx* op, LayerBlendSource* src1, LayerBlendSource* src2) {
    // Wrong argument counts and values that are not atoms reject the property, and the outputs are
    // then unset, so callers must return at once. Unknown keywords are milder: they are reported,
    // replaced by a default, and the property still takes effect.
    const size_t n = prop->values.size();
    if (n < 3) {
        error(compiler, ScriptCompiler::CE_STRINGEXPECTED, prop, prop->name + " must have at least 3 arguments");
        return false;
    }
    if (n > maxArgs) {
        error(compiler, ScriptCompiler::CE_FEWERPARAMETERSEXPECTED, prop,
              prop->name + " must have at most " + StringConverter::toString(unsigned(maxArgs)) + " arguments");
        return false;
    }
    const AbstractNodePtr a = at(prop->values, 0), b = at(prop->values, 1), c = at(prop->values, 2);
    if (!isAtom(a) || !isAtom(b) || !isAtom(c)) {
        error(compiler, ScriptCompiler::CE_INVALIDPARAMETERS, prop);
        return false;
    }
    // The defaults are add, current and texture. One line with three bad words therefore yields
    // three errors and still a complete set of outputs.
    if (!blendOperationEx(atomId(a), op)) {
        *op = LBX_ADD;
        error(compiler, ScriptCompiler::CE_INVALIDPARAMETERS, prop, atomText(a) + kOperationChoices);
    }
    if (!blendSource(atomId(b), src1)) {
        *src1 = LBS_CURRENT;
        error(compiler, ScriptCompiler::CE_INVALIDPARAMETERS, prop,
              atomText(b) + " is not a valid second" + kSourceChoices);
    }
    if (!blendSource(atomId(c), src2)) {
        *src2 = LBS_TEXTURE;
        error(compiler, ScriptCompiler::CE_INVALIDPARAMETERS, prop,
              atomText(c) + " is not a valid third" + kSourceChoices);
    }
    return true;
}

// The arguments after the operation and the two sources have no fixed positions, since a factor or
// colour is present only when it is needed. The cursor pos walks over them in the order factor,
// first colour, second colour. The maximum of 10 is 3 keywords, 1 factor and 2 colours of 3
// numbers.
void translateColourOpEx(ScriptCompiler* compiler, TextureUnitState* unit, const PropertyAbstractNode* prop) {
    LayerBlendOperationEx op;
    LayerBlendSource src1, src2;
    if (!readBlendEx(compiler, prop, 10, &op, &src1, &src2)) return;
    Real factor = 0;
    // White and a factor of 0 are what the unit receives when a value is not needed or cannot be
    // read.
    ColourValue colour1 = ColourValue::White, colour2 = ColourValue::White;
    // In "blend_manual src_manual src_current 0.5 1 0 0" the factor is value 3 and the colour
    // takes values 4 to 6; with "add" in front and no factor, the colour would start at value 3.
    size_t pos = 3;
    if (op == LBX_BLEND_MANUAL) {
        const AbstractNodePtr f = at(prop->values, pos);
        if (!f)
            error(compiler, ScriptCompiler::CE_NUMBEREXPECTED, prop, "fourth argument expected when blend_manual is used");
        else if (!T::getReal(f, &factor))
            error(compiler, ScriptCompiler::CE_INVALIDPARAMETERS, prop, atomText(f) + " is not a valid number argument");
        // Moves on even when the factor was bad, so that a wrong number does not shift the colours
        // behind it.
        ++pos;
    }
    // Each manual colour takes three numbers; the second follows the first, so that what the writer
    // puts out reads back. A single colour with both sources manual serves for both.
    auto readColour = [&](ColourValue* colour) {
        auto it = T::getNodeAt(prop->values, pos);
        // False means that no values are left, and the caller then reports the missing colour. A
        // colour that is present but malformed is reported below and returns true, so that each
        // problem gives a single error.
        if (it == prop->values.end()) return false;
        if (!T::getColour(it, prop->values.end(), colour, 3)) {
            error(compiler, ScriptCompiler::CE_INVALIDPARAMETERS, prop, "valid colour expected when src_manual is used");
            // Skips the full three places of the bad colour. If the second colour is given, it is
            // still read from its own position.
            pos += 3;
            return true;
        }
        pos += 3;
        return true;
    };
    if (src1 == LBS_MANUAL && !readColour(&colour1))
        error(compiler, ScriptCompiler::CE_NUMBEREXPECTED, prop, "valid colour expected when src_manual is used");
    if (src2 == LBS_MANUAL) {
        // Two manual sources with values left for one colour, as in "add src_manual src_manual 1 0
        // 0", use red for both. With no colour at all the first source raises the error, and the
        // second copies the white default without a further message.
        if (src1 == LBS_MANUAL && pos >= prop->values.size())
            colour2 = colour1;
        else if (!readColour(&colour2))
            error(compiler, ScriptCompiler::CE_NUMBEREXPECTED, prop, "valid colour expected when src_manual is used");
    }
    // Reached even after errors in the factor or the colours; only a rejection by readBlendEx
    // keeps the unit unchanged.
    unit->setColourOperationEx(op, src1, src2, colour1, colour2, factor);
}

// The scalar counterpart of translateColourOpEx. A manual source takes one number instead of
// three, so the maximum is 3 keywords, 1 factor and 2 alphas, which makes 6.
void translateAlphaOpEx(ScriptCompiler* compiler, TextureUnitState* unit, const PropertyAbstractNode* prop) {
    LayerBlendOperationEx op;
    LayerBlendSource src1, src2;
    if (!readBlendEx(compiler, prop, 6, &op, &src1, &src2)) return;
    Real factor = 0, alpha1 = 0, alpha2 = 0;
    size_t pos = 3;
    auto readNumber = [&](Real* out, const String& msg) {
        // The position advances on each call, whether or not a value was there, so the calls below
        // must stay in the order in which the script lists the numbers.
        const AbstractNodePtr v = at(prop->values, pos++);
        // A missing value and an unreadable one differ only in the error code. In both cases the
        // output keeps the 0 it was initialised with.
        if (!v)
            error(compiler, ScriptCompiler::CE_NUMBEREXPECTED, prop, msg);
        else if (!T::getReal(v, out))
            error(compiler, ScriptCompiler::CE_INVALIDPARAMETERS, prop, msg);
    };
    // For "blend_manual src_manual src_texture 0.5 0.25" the factor is 0.5 and the first alpha
    // 0.25. A single number does not serve two manual sources here, unlike with colours: the
    // second one is reported as missing and stays 0.
    if (op == LBX_BLEND_MANUAL) readNumber(&factor, "valid number expected when blend_manual is used");
    if (src1 == LBS_MANUAL) readNumber(&alpha1, "valid colour expected when src_manual is used");
    if (src2 == LBS_MANUAL) readNumber(&alpha2, "valid colour expected when src_manual is used");
    unit->setAlphaOperation(op, src1, src2, alpha1, alpha2, factor);
}

// Expands a named blend into the pair of factors in source * src + destination * dst. With
// modulate, a source of 0.5 over a destination of 0.4 gives 0.5 * 0.4 + 0.4 * 0 = 0.2; with add it
// gives 0.9.
bool blendTypeFactors(uint32 id, SceneBlendFactor* src, SceneBlendFactor* dst) {
    switch (id) {
    case ID_COLOUR_BLEND: *src = SBF_SOURCE_COLOUR; *dst = SBF_ONE_MINUS_SOURCE_COLOUR; return true;
    case ID_REPLACE: *src = SBF_ONE; *dst = SBF_ZERO; return true;
    case ID_ADD: *src = SBF_ONE; *dst = SBF_ONE; return true;
    case ID_MODULATE: *src = SBF_DEST_COLOUR; *dst = SBF_ZERO; return true;
    case ID_ALPHA_BLEND: *src = SBF_SOURCE_ALPHA; *dst = SBF_ONE_MINUS_SOURCE_ALPHA; return true;
    default: return false;
    }
}

// The name comes first, and up to four options may follow in any order. Errors in the count or the
// name leave the unit unchanged, while a bad option is reported and skipped.
void translateTexture(ScriptCompiler* compiler, TextureUnitState* unit, const PropertyAbstractNode* prop) {
    if (prop->values.empty()) {
        error(compiler, ScriptCompiler::CE_STRINGEXPECTED, prop);
        return;
    }
    if (prop->values.size() > 5) {
        error(compiler, ScriptCompiler::CE_FEWERPARAMETERSEXPECTED, prop, "texture must have at most 5 arguments");
        return;
    }
    String name;
    if (!T::getString(prop->values.front(), &name)) {
        error(compiler, ScriptCompiler::CE_INVALIDPARAMETERS, prop,
              atomText(prop->values.front()) + " is not a valid texture name");
        return;
    }
    // These values are written to the unit even when no option names them, so a second "texture"
    // line does not inherit options from the first.
    TextureType type = TEX_TYPE_2D;
    int mipmaps = MIP_DEFAULT;
    bool isAlpha = false, gamma = false;
    PixelFormat format = PF_UNKNOWN;
    // "texture a.png 3d 4 gamma" gives a 3D texture with 4 mipmaps and hardware gamma. When two
    // options set the same thing, the later one wins.
    for (auto it = std::next(prop->values.begin()); it != prop->values.end(); ++it) {
        if (!isAtom(*it)) {
            error(compiler, ScriptCompiler::CE_INVALIDPARAMETERS, prop,
                  atomText(*it) + " is not a supported argument to the texture property");
            continue;
        }
        const String& word = (*it)->getValue();
        // Keywords are matched by id before the text is examined, so the dimension words are
        // settled here and do not reach the number test.
        switch (atomId(*it)) {
        case ID_1D: type = TEX_TYPE_1D; break;
        case ID_2D: type = TEX_TYPE_2D; break;
        case ID_3D: type = TEX_TYPE_3D; break;
        case ID_CUBIC: type = TEX_TYPE_CUBE_MAP; break;
        case ID_UNLIMITED: mipmaps = MIP_UNLIMITED; break;
        case ID_ALPHA: isAlpha = true; break;
        case ID_GAMMA: gamma = true; break;
        // A word that is no keyword is taken as a mipmap count when it is a number and as a pixel
        // format name otherwise. This function raises no error for an unknown word; the format
        // becomes whatever the lookup returns.
        default:
            if (StringConverter::isNumber(word))
                mipmaps = StringConverter::parseInt(word);
            else
                format = PixelUtil::getFormatFromName(word, true, false);
            break;
        }
    }
    unit->setTextureName(textureName(compiler, name), type);
    unit->setDesiredFormat(format);
    unit->setIsAlpha(isAlpha);
    unit->setNumMipmaps(mipmaps);
    unit->setHardwareGammaEnabled(gamma);
}

// Accepts two layouts: a base name with a frame count and a duration, or a list of frame names
// ending in a duration. Both need at least three values.
void translateAnimTexture(ScriptCompiler* compiler, TextureUnitState* unit, const PropertyAbstractNode* prop) {
    const size_t n = prop->values.size();
    if (n < 3) {
        error(compiler, ScriptCompiler::CE_STRINGEXPECTED, prop);
        return;
    }
    const AbstractNodePtr second = at(prop->values, 1);
    // The second value decides the layout. "flame.png 8 2" is the short form with 8 frames and
    // duration 2, while "a.png b.png 2" lists two frames. A frame whose name is a plain number can
    // therefore not be second in a list.
    if (isAtom(second) && StringConverter::isNumber(second->getValue())) {
        static const String shortForm =
            "anim_texture short form requires a texture name, number of frames, and animation duration";
        String base;
        const AbstractNodePtr third = at(prop->values, 2);
        if (!T::getString(prop->values.front(), &base) || !isAtom(third)) {
            error(compiler, ScriptCompiler::CE_INVALIDPARAMETERS, prop, shortForm);
            return;
        }
        int frames = 0;
        Real duration = 0;
        if (!T::getInt(second, &frames) || !T::getReal(third, &duration)) {
            error(compiler, ScriptCompiler::CE_NUMBEREXPECTED, prop, shortForm);
            return;
        }
        // Each frame is a name the layer keeps; none would divide the duration by zero.
        if (frames < 1 || uint32(frames) > TextureUnitTranslator::MAX_ANIMATION_FRAMES) {
            // Values below 1 are caught before the cast to unsigned, so a negative count cannot
            // pass as a huge one, and the limit keeps a short line from asking for a vast number
            // of names.
            error(compiler, ScriptCompiler::CE_INVALIDPARAMETERS, prop,
                  atomText(second) + " is not a valid frame count (1 to " +
                      StringConverter::toString(TextureUnitTranslator::MAX_ANIMATION_FRAMES) + ")");
            return;
        }
        // Passes just the base name through the listener; the unit receives the count and derives
        // the frames from them, whereas the long form passes each name separately.
        unit->setAnimatedTextureName(textureName(compiler, base), unsigned(frames), duration);
        return;
    }
    Real duration = 0;
    // The duration is read ahead of the names, so that a line without one is rejected before a
    // listener is asked about its frames.
    const AbstractNodePtr last = prop->values.back();
    if (!T::getReal(last, &duration)) {
        error(compiler, ScriptCompiler::CE_NUMBEREXPECTED, prop,
              atomText(last) + " is not supported for the duration argument");
        return;
    }
    StringVector names;
    // Stops one short of the end, because the last value is the duration. Taking std::next is
    // valid since at least three values are present. A bad name is reported and dropped, and the
    // remaining frames move up.
    for (auto it = prop->values.begin(); std::next(it) != prop->values.end(); ++it) {
        String frame;
        if (T::getString(*it, &frame))
            names.push_back(textureName(compiler, frame));
        else
            error(compiler, ScriptCompiler::CE_INVALIDPARAMETERS, prop,
                  atomText(*it) + " is not supported as a texture name");
    }
    // Same limit as in the short form, but counted after unusable names have been dropped.
    if (names.size() > TextureUnitTranslator::MAX_ANIMATION_FRAMES) {
        error(compiler, ScriptCompiler::CE_INVALIDPARAMETERS, prop,
              "anim_texture supports at most " +
                  StringConverter::toString(TextureUnitTranslator::MAX_ANIMATION_FRAMES) + " frames");
        return;
    }
    // If no name was usable, each has already been reported, so the unit is left alone without a
    // further message.
    if (names.empty()) return;
    unit->setAnimatedTextureName(names, unsigned(names.size()), duration);
}

// Takes exactly six values: a transform, a waveform and four numbers. A wrong count or a value
// that is not an atom rejects the property, but bad keywords or numbers are replaced by defaults
// and the animation is still added.
void translateWaveXform(ScriptCompiler* compiler, TextureUnitState* unit, const PropertyAbstractNode* prop) {
    const size_t n = prop->values.size();
    if (n == 0) {
        error(compiler, ScriptCompiler::CE_NUMBEREXPECTED, prop);
        return;
    }
    if (n > 6) {
        error(compiler, ScriptCompiler::CE_FEWERPARAMETERSEXPECTED, prop, "wave_xform must have at most 6 arguments");
        return;
    }
    // Starts as false for fewer than six values, so a short list ends in the same error as one
    // holding something other than atoms.
    bool allAtoms = n == 6;
    for (const AbstractNodePtr& v : prop->values) allAtoms = allAtoms && isAtom(v);
    if (!allAtoms) {
        error(compiler, ScriptCompiler::CE_INVALIDPARAMETERS, prop);
        return;
    }
    const AbstractNodePtr a = at(prop->values, 0), b = at(prop->values, 1);
    // An unknown transform word is reported and then treated as rotate.
    TextureUnitState::TextureTransformType type = TextureUnitState::TT_ROTATE;
    switch (atomId(a)) {
    case ID_SCROLL_X: type = TextureUnitState::TT_TRANSLATE_U; break;
    case ID_SCROLL_Y: type = TextureUnitState::TT_TRANSLATE_V; break;
    case ID_SCALE_X: type = TextureUnitState::TT_SCALE_U; break;
    case ID_SCALE_Y: type = TextureUnitState::TT_SCALE_V; break;
    case ID_ROTATE: type = TextureUnitState::TT_ROTATE; break;
    default:
        error(compiler, ScriptCompiler::CE_INVALIDPARAMETERS, prop,
              atomText(a) + " is not a valid transform type (must be \"scroll_x\", \"scroll_y\", \"scale_x\", "
                            "\"scale_y\", or \"rotate\")");
        break;
    }
    // An unknown waveform word is reported and then treated as sine.
    WaveformType wave = WFT_SINE;
    switch (atomId(b)) {
    case ID_SINE: wave = WFT_SINE; break;
    case ID_TRIANGLE: wave = WFT_TRIANGLE; break;
    case ID_SQUARE: wave = WFT_SQUARE; break;
    case ID_SAWTOOTH: wave = WFT_SAWTOOTH; break;
    case ID_INVERSE_SAWTOOTH: wave = WFT_INVERSE_SAWTOOTH; break;
    default:
        error(compiler, ScriptCompiler::CE_INVALIDPARAMETERS, prop,
              atomText(b) + " is not a valid waveform type (must be \"sine\", \"triangle\", \"square\", "
                            "\"sawtooth\", or \"inverse_sawtooth\")");
        break;
    }
    // The numbers are arguments 3 to 6, at indexes 2 to 5 of the list.
    Real v[4] = {0, 0, 0, 0};
    for (int i = 0; i < 4; ++i)
        if (!T::getReal(at(prop->values, size_t(i + 2)), &v[i])) {
            // The first bad number ends the reading: "1 0.5 x 2" gives 1, 0.5, 0, 0, although the
            // last value was fine. Stopping here also keeps it to one message, which quotes the
            // four values together.
            v[i] = 0;
            error(compiler, ScriptCompiler::CE_INVALIDPARAMETERS, prop,
                  "arguments 3, 4, 5, and 6 must be valid numbers; received " + atomText(at(prop->values, 2)) + ", " +
                      atomText(at(prop->values, 3)) + ", " + atomText(at(prop->values, 4)) + ", " +
                      atomText(at(prop->values, 5)));
            for (int j = i + 1; j < 4; ++j) v[j] = 0;
            break;
        }
    unit->setTransformAnimation(type, wave, v[0], v[1], v[2], v[3]);
}

/// "scroll", "scroll_anim" and "scale": exactly two numbers.
template <typename F>
void twoNumbers(ScriptCompiler* compiler, const PropertyAbstractNode* prop, bool scaleMessage, F apply) {
    // Checks the count, reads both numbers and calls apply only if both are valid, so the unit
    // never gets half a pair. The scaleMessage flag affects nothing but the wording of the error.
    if (prop->values.empty()) {
        error(compiler, ScriptCompiler::CE_NUMBEREXPECTED, prop);
        return;
    }
    if (prop->values.size() > 2) {
        error(compiler, ScriptCompiler::CE_FEWERPARAMETERSEXPECTED, prop, prop->name + " must have at most 2 arguments");
        return;
    }
    // With a single value b is null, which getReal refuses and atomText shows as empty text, so no
    // separate count check is needed.
    const AbstractNodePtr a = at(prop->values, 0), b = at(prop->values, 1);
    Real u, v;
    if (T::getReal(a, &u) && T::getReal(b, &v)) {
        apply(u, v);
        return;
    }
    // A single value is reported like a pair with a bad second value.
    if (scaleMessage)
        error(compiler, ScriptCompiler::CE_INVALIDPARAMETERS, prop,
              "first and second arguments must both be valid number values (received " + atomText(a) + ", " +
                  atomText(b) + ")");
    else
        error(compiler, ScriptCompiler::CE_INVALIDPARAMETERS, prop,
              atomText(a) + " and/or " + atomText(b) + " is invalid; both must be numbers");
}

} // namespace

// Creates a texture unit in the enclosing pass and applies the script's properties to it in the
// order they are written. An error in one property does not stop the rest: it is reported and the
// loop goes on. Nested objects, such as a texture source, go back through processNode.
void TextureUnitTranslator::translate(ScriptCompiler* compiler, const AbstractNodePtr& node) {
    if (!node || node->type != ANT_OBJECT) return;
    ObjectAbstractNode* obj = static_cast<ObjectAbstractNode*>(node.get());
    // The context must hold exactly a Pass pointer. Where the enclosing translator stored another
    // kind of object, or none, the node is ignored without an error.
    Pass* const* parentPass = obj->parent ? obj->parent->context.getPtr<Pass*>() : nullptr;
    if (!parentPass || !*parentPass) return;
    // The manager hands out one shared translator, so a nested translate call on it would
    // overwrite mUnit. The guard clears the member now and puts the old value back on leaving,
    // also when an exception passes through.
    StateGuard<TextureUnitState*> guard(mUnit);
    mUnit = (*parentPass)->createTextureUnitState();
    // Has to happen before the children are visited, since TextureSourceTranslator looks up its
    // unit through this context.
    obj->context = mUnit;
    if (!obj->name.empty()) mUnit->setName(obj->name);
    // A local copy for the loop and its lambdas, which does not depend on what nested translation
    // does to the member.
    TextureUnitState* unit = mUnit;

    for (const AbstractNodePtr& child : obj->children) {
        if (child->type == ANT_OBJECT) {
            processNode(compiler, child);
            continue;
        }
        if (child->type != ANT_PROPERTY) continue;
        const PropertyAbstractNode* prop = static_cast<const PropertyAbstractNode*>(child.get());
        // Null for a property without values. The readers return false on null and atomText gives
        // empty text, so first may be used before the count is checked.
        const AbstractNodePtr first = prop->values.empty() ? AbstractNodePtr() : prop->values.front();
        const String firstText = atomText(first);
        const size_t n = prop->values.size();
        auto invalid = [&](const String& msg) { error(compiler, ScriptCompiler::CE_INVALIDPARAMETERS, prop, msg); };
        // Checks "none" (with `emptyCode`) and "more than one"; true when there is exactly one argument.
        auto single = [&](uint32 emptyCode) {
            // The error for an empty property varies by keyword, hence the parameter. Once this
            // returns true, first is the one value there is.
            if (n == 0) {
                error(compiler, emptyCode, prop);
                return false;
            }
            if (n > 1) {
                error(compiler, ScriptCompiler::CE_FEWERPARAMETERSEXPECTED, prop,
                      prop->name + " must have at most 1 argument");
                return false;
            }
            return true;
        };
        // A break inside a case ends only that property. Cases that declare variables need their
        // own braces, as C++ does not let a jump to a later label cross an initialisation.
        switch (prop->id) {
        case ID_TEXTURE_ALIAS: {
            if (!single(ScriptCompiler::CE_STRINGEXPECTED)) break;
            String alias;
            if (getString(first, &alias))
                unit->setTextureNameAlias(alias);
            else
                invalid(firstText + " is not a valid texture alias");
            break;
        }
        case ID_TEXTURE: translateTexture(compiler, unit, prop); break;
        case ID_ANIM_TEXTURE: translateAnimTexture(compiler, unit, prop); break;
        case ID_CUBIC_TEXTURE: {
            if (n == 0) {
                error(compiler, ScriptCompiler::CE_STRINGEXPECTED, prop);
                break;
            }
            // Two layouts are accepted: one base name plus the mode word, or six face names plus
            // the mode word. Any other count is refused.
            if (n != 2 && n != 7) {
                error(compiler, ScriptCompiler::CE_FEWERPARAMETERSEXPECTED, prop,
                      "cubic_texture must have at most 7 arguments");
                break;
            }
            bool allAtoms = true;
            for (const AbstractNodePtr& v : prop->values) allAtoms = allAtoms && isAtom(v);
            if (!allAtoms) {
                invalid(String());
                break;
            }
            // The mode word is last in both layouts. Only the combined UVW keyword turns the flag
            // on; any other word there counts as off and is not reported.
            const bool forUVW = atomId(prop->values.back()) == ID_COMBINEDUVW;
            if (n == 2) {
                unit->setCubicTextureName(textureName(compiler, firstText), forUVW);
            } else {
                StringVector names;
                // Indexes 0 to 5 are the faces in script order, and index 6 is the mode word that
                // was read above.
                for (size_t i = 0; i < 6; ++i) names.push_back(textureName(compiler, atomText(at(prop->values, i))));
                unit->setCubicTextureName(names, forUVW);
            }
            break;
        }
        case ID_TEX_COORD_SET: {
            if (!single(ScriptCompiler::CE_STRINGEXPECTED)) break;
            uint32 v;
            if (getUInt(first, &v))
                unit->setTextureCoordSet(v);
            else
                invalid(firstText + " is not supported as an integer argument");
            break;
        }
        case ID_TEX_ADDRESS_MODE: {
            if (n == 0) {
                error(compiler, ScriptCompiler::CE_STRINGEXPECTED, prop);
                break;
            }
            static const char* const ordinals[3] = {"first", "second", "third"};
            // Wrap is the starting value for all three axes, and it stays for a first argument
            // that is not an atom.
            TextureAddressingMode modes[3] = {TAM_WRAP, TAM_WRAP, TAM_WRAP};
            // Looks at no more than three values; further ones are ignored.
            for (size_t i = 0; i < 3 && i < n; ++i) {
                const AbstractNodePtr v = at(prop->values, i);
                if (i == 0 && !isAtom(v)) continue;
                if (!addressMode(atomId(v), &modes[i])) {
                    invalid(atomText(v) + " not supported as " + ordinals[i] +
                            " argument (must be \"wrap\", \"clamp\", \"mirror\", or \"border\")");
                    // A bad first word falls back to wrap, and a bad second or third word to the
                    // first mode. The first must be settled before the others, so the loop order
                    // matters.
                    modes[i] = i == 0 ? TAM_WRAP : modes[0];
                }
            }
            // One mode applies to all three axes. With two, the third copies the first: "clamp
            // mirror" becomes clamp, mirror, clamp.
            if (n == 1) modes[1] = modes[2] = modes[0];
            if (n == 2) modes[2] = modes[0];
            unit->setTextureAddressingMode(modes[0], modes[1], modes[2]);
            break;
        }
        case ID_TEX_BORDER_COLOUR: {
            if (n == 0) {
                error(compiler, ScriptCompiler::CE_NUMBEREXPECTED, prop);
                break;
            }
            // Opaque black is the start value, so a colour given as three numbers keeps an alpha
            // of 1.
            ColourValue c(0, 0, 0, 1);
            if (getColour(prop->values.begin(), prop->values.end(), &c))
                unit->setTextureBorderColour(c);
            else
                invalid("tex_border_colour only accepts a colour argument");
            break;
        }
        case ID_FILTERING: {
            if (n == 0) {
                error(compiler, ScriptCompiler::CE_STRINGEXPECTED, prop);
                break;
            }
            // One argument picks a preset and three set the options one by one. Two would leave it
            // open which option is missing, so that count is refused.
            if (n != 1 && n != 3) {
                error(compiler, ScriptCompiler::CE_FEWERPARAMETERSEXPECTED, prop,
                      "filtering must have either 1 or 3 arguments");
                break;
            }
            // A bad preset is reported and the unit keeps the filtering it had, whereas a bad word
            // in the three-argument form is replaced by none.
            if (n == 1) {
                switch (atomId(first)) {
                case ID_NONE: unit->setTextureFiltering(TFO_NONE); break;
                case ID_BILINEAR: unit->setTextureFiltering(TFO_BILINEAR); break;
                case ID_TRILINEAR: unit->setTextureFiltering(TFO_TRILINEAR); break;
                case ID_ANISOTROPIC: unit->setTextureFiltering(TFO_ANISOTROPIC); break;
                default:
                    invalid(firstText + " not supported as first argument (must be \"none\", \"bilinear\", "
                                        "\"trilinear\", or \"anisotropic\")");
                    break;
                }
                break;
            }
            bool allAtoms = true;
            for (const AbstractNodePtr& v : prop->values) allAtoms = allAtoms && isAtom(v);
            if (!allAtoms) {
                invalid(String());
                break;
            }
            static const char* const ordinals[3] = {"first", "second", "third"};
            // Not initialised here, because each entry is filled in the loop, either by
            // filterOption or by the fallback.
            FilterOptions f[3];
            for (size_t i = 0; i < 3; ++i) {
                const AbstractNodePtr v = at(prop->values, i);
                if (!filterOption(atomId(v), &f[i])) {
                    f[i] = FO_NONE;
                    invalid(atomText(v) + " not supported as " + ordinals[i] +
                            " argument (must be \"none\", \"point\", \"linear\", or \"anisotropic\")");
                }
            }
            unit->setTextureFiltering(f[0], f[1], f[2]);
            break;
        }
        case ID_MAX_ANISOTROPY: {
            if (!single(ScriptCompiler::CE_NUMBEREXPECTED)) break;
            uint32 v;
            if (getUInt(first, &v))
                unit->setTextureAnisotropy(v);
            else
                invalid(firstText + " is not a valid integer argument");
            break;
        }
        case ID_MIPMAP_BIAS: {
            if (!single(ScriptCompiler::CE_NUMBEREXPECTED)) break;
            float v;
            if (getFloat(first, &v))
                unit->setTextureMipmapBias(v);
            else
                invalid(firstText + " is not a valid number argument");
            break;
        }
        case ID_COLOUR_OP: {
            if (!single(ScriptCompiler::CE_NUMBEREXPECTED)) break;
            // Takes the simple operations only; sources and manual values belong to
            // "colour_op_ex". An unknown word leaves the current operation in place.
            switch (atomId(first)) {
            case ID_REPLACE: unit->setColourOperation(LBO_REPLACE); break;
            case ID_ADD: unit->setColourOperation(LBO_ADD); break;
            case ID_MODULATE: unit->setColourOperation(LBO_MODULATE); break;
            case ID_ALPHA_BLEND: unit->setColourOperation(LBO_ALPHA_BLEND); break;
            default:
                invalid(firstText + " is not a valid argument (must be \"replace\", \"add\", \"modulate\", or "
                                    "\"alpha_blend\")");
                break;
            }
            break;
        }
        case ID_COLOUR_OP_EX: translateColourOpEx(compiler, unit, prop); break;
        case ID_ALPHA_OP_EX: translateAlphaOpEx(compiler, unit, prop); break;
        case ID_COLOUR_OP_MULTIPASS_FALLBACK: {
            if (n == 0) {
                error(compiler, ScriptCompiler::CE_STRINGEXPECTED, prop);
                break;
            }
            if (n > 2) {
                error(compiler, ScriptCompiler::CE_FEWERPARAMETERSEXPECTED, prop,
                      "colour_op_multiplass_fallback must have at most 2 arguments");
                break;
            }
            // One argument is a named blend that stands for a pair of factors, and two are the
            // factors themselves: "add" means the same as "one one". The unit is called only after
            // both variables have been set.
            SceneBlendFactor src, dst;
            if (n == 1) {
                if (blendTypeFactors(atomId(first), &src, &dst))
                    unit->setColourOpMultipassFallback(src, dst);
                else
                    invalid("argument must be a valid scene blend type (add, modulate, colour_blend, alpha_blend, or "
                            "replace)");
            } else if (getSceneBlendFactor(first, &src) && getSceneBlendFactor(at(prop->values, 1), &dst)) {
                unit->setColourOpMultipassFallback(src, dst);
            } else {
                invalid("arguments must be valid scene blend factors");
            }
            break;
        }
        case ID_ENV_MAP: {
            if (!single(ScriptCompiler::CE_STRINGEXPECTED)) break;
            // Switching the map off still needs a type for the call, so the curved one is passed
            // along with false.
            switch (atomId(first)) {
            case ID_OFF: unit->setEnvironmentMap(false, TextureUnitState::ENV_CURVED); break;
            case ID_SPHERICAL: unit->setEnvironmentMap(true, TextureUnitState::ENV_CURVED); break;
            case ID_PLANAR: unit->setEnvironmentMap(true, TextureUnitState::ENV_PLANAR); break;
            case ID_CUBIC_REFLECTION: unit->setEnvironmentMap(true, TextureUnitState::ENV_REFLECTION); break;
            case ID_CUBIC_NORMAL: unit->setEnvironmentMap(true, TextureUnitState::ENV_NORMAL); break;
            default:
                invalid(firstText + " is not a valid argument (must be \"off\", \"spherical\", \"planar\", "
                                    "\"cubic_reflection\", or \"cubic_normal\")");
                break;
            }
            break;
        }
        // The lambda carries the one difference between the pair properties, namely the setter
        // that receives the two checked numbers.
        case ID_SCROLL: twoNumbers(compiler, prop, false, [&](Real u, Real v) { unit->setTextureScroll(u, v); }); break;
        case ID_SCROLL_ANIM:
            twoNumbers(compiler, prop, false, [&](Real u, Real v) { unit->setScrollAnimation(u, v); });
            break;
        case ID_SCALE: twoNumbers(compiler, prop, true, [&](Real u, Real v) { unit->setTextureScale(u, v); }); break;
        case ID_ROTATE:
        case ID_ROTATE_ANIM: {
            if (!single(ScriptCompiler::CE_NUMBEREXPECTED)) break;
            Real v;
            if (!getReal(first, &v)) {
                invalid(firstText + " is not a valid number value");
                break;
            }
            // A fixed rotation is written in degrees and converted: 90 * 0.017453292 is about
            // 1.5708 radians. The animated form passes its number on unscaled, so the two cases
            // must not be merged.
            if (prop->id == ID_ROTATE)
                unit->setTextureRotate(Radian(v * 0.017453292f));
            else
                unit->setRotateAnimation(v);
            break;
        }
        case ID_WAVE_XFORM: translateWaveXform(compiler, unit, prop); break;
        case ID_TRANSFORM: {
            // Starting from identity matters because getMatrix4 accepts a short list: a lone "2"
            // changes only the first element and leaves the others as in the identity matrix.
            Matrix4 m = Matrix4::IDENTITY;
            if (getMatrix4(prop->values.begin(), prop->values.end(), &m))
                unit->setTextureTransform(m);
            else
                invalid(String());
            break;
        }
        case ID_BINDING_TYPE: {
            if (!single(ScriptCompiler::CE_NUMBEREXPECTED)) break;
            // Tested apart from the keywords so that a value which is no atom gets the shorter
            // message without the list of choices.
            if (!isAtom(first)) {
                invalid(firstText + " is not a valid binding type");
                break;
            }
            if (atomId(first) == ID_VERTEX)
                unit->setBindingType(TextureUnitState::BT_VERTEX);
            else if (atomId(first) == ID_FRAGMENT)
                unit->setBindingType(TextureUnitState::BT_FRAGMENT);
            else
                invalid(firstText + " is not a valid binding type (must be \"vertex\" or \"fragment\")");
            break;
        }
        case ID_CONTENT_TYPE: {
            if (n == 0) {
                error(compiler, ScriptCompiler::CE_NUMBEREXPECTED, prop);
                break;
            }
            // Up to four values are allowed because of the compositor form, which adds a
            // compositor name, a texture name and an optional index.
            if (n > 4) {
                error(compiler, ScriptCompiler::CE_FEWERPARAMETERSEXPECTED, prop, "content_type must have at most 4 arguments");
                break;
            }
            if (!isAtom(first)) {
                invalid(firstText + " is not a valid content type");
                break;
            }
            switch (atomId(first)) {
            case ID_NAMED: unit->setContentType(TextureUnitState::CONTENT_NAMED); break;
            case ID_SHADOW: unit->setContentType(TextureUnitState::CONTENT_SHADOW); break;
            case ID_COMPOSITOR: {
                unit->setContentType(TextureUnitState::CONTENT_COMPOSITOR);
                if (n < 3) {
                    invalid("content_type compositor must have an additional 2 or 3 parameters");
                    break;
                }
                String compositor, texture;
                getString(at(prop->values, 1), &compositor);
                getString(at(prop->values, 2), &texture);
                // The index stays 0 when it is left out or is not a number, so "compositor Bloom
                // rt0" refers to index 0 of rt0.
                uint32 index = 0;
                if (n == 4) getUInt(at(prop->values, 3), &index);
                unit->setCompositorReference(compositor, texture, index);
                break;
            }
            default:
                invalid(firstText + " is not a valid content type (must be \"named\" or \"shadow\" or \"compositor\")");
                break;
            }
            break;
        }
        default:
            // An unknown property costs one error, and translation goes on with the next child.
            error(compiler, ScriptCompiler::CE_UNEXPECTEDTOKEN, prop, "token \"" + prop->name + "\" is not recognized");
            break;
        }
    }
}

} // namespace Zorv
