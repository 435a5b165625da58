// Translators of GPU program declarations, their parameters, program references in passes and
// shared parameter sets.
#include "ZorvException.h"
#include "ZorvGpuProgram.h"
#include "ZorvGpuProgramManager.h"
#include "ZorvHighLevelGpuProgram.h"
#include "ZorvHighLevelGpuProgramManager.h"
#include "ZorvPass.h"
#include "ZorvScriptTranslatorCommon.h"
#include "ZorvStringConverter.h"
#include "ZorvStringUtil.h"

#include <vector>

namespace Zorv {

using namespace ScriptDetail;

namespace {

// Turns parsed script nodes into GPU programs, their default parameters, program references on a
// pass and shared parameter sets. A declaration runs in two steps: its children are first gathered
// into a ProgramDeclaration, then a program is obtained from a compiler event or, if no listener
// handles it, from a manager, and the gathered data is applied to it. Parameter blocks in
// declarations and in pass references go through the same translateProgramParameters, so a change
// there affects both. Problems in the script are reported through error(), and a bad property in a
// parameter block does not stop the ones after it.
typedef ScriptTranslator T;

// Runs a program name through the compiler's resource name processing, tagged as a GPU program.
// References, delegates and attached programs use it, so a listener that changes names has to
// treat them consistently.
String programName(ScriptCompiler* compiler, const String& name) {
    return processResourceName(compiler, ProcessResourceNameScriptCompilerEvent::GPU_PROGRAM, name);
}

/// The element count a "float<N>" or "int<N>" type word gives; 0 when it is no such word or the
/// count is out of range (a negative or huge count would wrap or allocate without a limit).
int typeWordCount(const String& word, bool* isFloat) {
    size_t prefix;
    if (word.find("float") != String::npos) {
        *isFloat = true;
        prefix = 5;
    } else if (word.find("int") != String::npos) {
        *isFloat = false;
        prefix = 3;
    } else {
        return 0;
    }
    // A bare "float" or "int" has no digits after the prefix and counts as one element.
    if (word.size() <= prefix) return 1;
    const String rest = word.substr(prefix);
    if (!StringConverter::isNumber(rest)) return 0;
    const int count = StringConverter::parseInt(rest);
    // For example "float4" leaves "4" and gives 4, while "float0" gives 0, which the caller
    // reports as an incorrect type.
    return count >= 1 && count <= GpuProgramTranslator::MAX_CONSTANT_ELEMENTS ? count : 0;
}

// Number of scalars in one element of the type, rows times columns for a matrix: GCT_MATRIX_3X4
// gives 12. Types not listed count as 1, so a new vector or matrix type needs a case here, or the
// value count check in SharedParamsTranslator::translate goes wrong for it.
size_t elementCount(GpuConstantType type) {
    switch (type) {
    case GCT_FLOAT2: case GCT_INT2: return 2;
    case GCT_FLOAT3: case GCT_INT3: return 3;
    case GCT_FLOAT4: case GCT_INT4: case GCT_MATRIX_2X2: return 4;
    case GCT_MATRIX_2X3: case GCT_MATRIX_3X2: return 6;
    case GCT_MATRIX_2X4: case GCT_MATRIX_4X2: return 8;
    case GCT_MATRIX_3X3: return 9;
    case GCT_MATRIX_3X4: case GCT_MATRIX_4X3: return 12;
    case GCT_MATRIX_4X4: return 16;
    default: return 1;
    }
}

// Tells whether values of the type are collected as int rather than float; samplers count as
// integers. The tests are ranges over the enum, so they depend on the samplers and the GCT_INT
// types each staying contiguous and in order.
bool isIntegerType(GpuConstantType type) {
    return (type >= GCT_SAMPLER1D && type <= GCT_SAMPLER2DSHADOW) || (type >= GCT_INT1 && type <= GCT_INT4);
}

// Sets one constant from a manual parameter property. The values are laid out as name or index,
// type word, then numbers, and the caller has already checked that there are at least three and
// that the first two are atoms. With `named` set only `name` is used, otherwise only `index`.
void translateParamValues(ScriptCompiler* compiler, GpuProgramParameters* params, const PropertyAbstractNode* prop,
                          bool named, const String& name, size_t index) {
    const AbstractNodePtr typeNode = at(prop->values, 1);
    const String type = atomText(typeNode);
    auto from = T::getNodeAt(prop->values, 2);
    auto invalid = [&](const String& msg) { error(compiler, ScriptCompiler::CE_INVALIDPARAMETERS, prop, msg); };
    // matrix4x4 is handled ahead of the general case because typeWordCount knows only float and
    // int words and would return 0 for it.
    if (type == "matrix4x4") {
        Matrix4 m = Matrix4::IDENTITY;
        if (!T::getMatrix4(from, prop->values.end(), &m)) {
            error(compiler, ScriptCompiler::CE_NUMBEREXPECTED, prop, "incorrect matrix4x4 declaration");
            return;
        }
        // The parameter object can refuse a name or index by throwing. Catching it here turns that
        // into a script error at this property and lets the rest of the script compile.
        try {
            if (named)
                params->setNamedConstant(name, m);
            else
                params->setConstant(index, m);
        } catch (const Exception&) {
            invalid("setting matrix4x4 parameter failed");
        }
        return;
    }
    bool isFloat = true;
    const int count = typeWordCount(type, &isFloat);
    if (!count) {
        invalid("incorrect type specified; only variants of int and float allowed");
        return;
    }
    // A constant can be bound to an automatic value or hold a manual one, so the automatic binding
    // is dropped before the manual value is written. This happens before the numbers are read, so
    // it holds even if they turn out to be malformed.
    if (named)
        params->clearNamedAutoConstant(name);
    else
        params->clearAutoConstant(index);
    // Rounds the count up to whole groups of four: 3 becomes (3 + 3) / 4 * 4 = 4, and 6 becomes 8.
    // The buffers below get this size, zero filled, because the indexed setter is told a number of
    // groups and reads whole ones.
    const int rounded = (count + 3) / 4 * 4;
    try {
        if (isFloat) {
            std::vector<float> vals(size_t(rounded), 0.0f);
            if (!T::getFloats(from, prop->values.end(), vals.data(), rounded)) {
                error(compiler, ScriptCompiler::CE_NUMBEREXPECTED, prop, "incorrect float constant declaration");
                return;
            }
            // The two setters count differently. For float6 the buffer holds 8 floats; the named
            // form passes 6 elements with a multiple of 1, the indexed form passes 8 / 4 = 2
            // groups.
            if (named)
                params->setNamedConstant(name, vals.data(), size_t(count), 1);
            else
                params->setConstant(index, vals.data(), size_t(rounded / 4));
        } else {
            std::vector<int> vals(size_t(rounded), 0);
            if (!T::getInts(from, prop->values.end(), vals.data(), rounded)) {
                error(compiler, ScriptCompiler::CE_NUMBEREXPECTED, prop, "incorrect integer constant declaration");
                return;
            }
            if (named)
                params->setNamedConstant(name, vals.data(), size_t(count), 1);
            else
                params->setConstant(index, vals.data(), size_t(rounded / 4));
        }
    } catch (const Exception&) {
        invalid("setting of constant failed");
    }
}

// Binds a constant to an automatic value. The definition found for the constant's name decides,
// through its data type, whether an extra argument is taken and whether it is an integer or a
// real. `animationParametric` belongs to the caller and is advanced here, so that successive
// properties of one block get successive numbers.
void translateAutoParam(ScriptCompiler* compiler, GpuProgramParameters* params, const PropertyAbstractNode* prop,
                        bool named, const String& name, size_t index, uint32& animationParametric) {
    auto invalid = [&](const String& msg) { error(compiler, ScriptCompiler::CE_INVALIDPARAMETERS, prop, msg); };
    String constName = atomText(at(prop->values, 1));
    // The name is lowered before the lookup, so scripts may write it in any case; the comparisons
    // with literal names below rely on this too.
    StringUtil::toLowerCase(constName);
    const GpuProgramParameters::AutoConstantDefinition* def =
        GpuProgramParameters::getAutoConstantDefinition(constName);
    if (!def) {
        invalid(String());
        return;
    }
    const AbstractNodePtr third = at(prop->values, 2), fourth = at(prop->values, 3);
    try {
        switch (def->dataType) {
        case GpuProgramParameters::ACDT_NONE:
            if (named)
                params->setNamedAutoConstant(name, def->acType, 0);
            else
                params->setAutoConstant(index, def->acType, 0);
            break;
        case GpuProgramParameters::ACDT_INT: {
            uint32 extra = 0;
            // Numbered by order of appearance instead of by an argument: the first
            // animation_parametric in a block gets 0, the second 1. Reordering these properties in
            // a script therefore changes which number each constant gets.
            if (constName == "animation_parametric") {
                extra = animationParametric++;
            } else if (!third) {
                // These four names may be written without an index and then use 0; for other
                // integer constants a missing argument is an error.
                if (constName != "texture_viewproj_matrix" && constName != "texture_worldviewproj_matrix" &&
                    constName != "spotlight_viewproj_matrix" && constName != "spotlight_worldviewproj_matrix") {
                    error(compiler, ScriptCompiler::CE_NUMBEREXPECTED, prop,
                          "extra parameters required by constant definition " + constName);
                    return;
                }
            } else {
                // One number is used as it is. Two are packed into a single 32-bit value, the
                // first in the low half and the second in the high half: "2 3" gives (3 << 16) | 2
                // = 196610.
                uint32 low = 0, high = 0;
                const bool lowOk = T::getUInt(third, &low) && low <= 0xFFFFFFFFu;
                bool ok = lowOk;
                // With two numbers, both must fit in 16 bits, or the first would spill into the
                // half that holds the second.
                if (fourth) ok = ok && T::getUInt(fourth, &high) && low <= 0xFFFF && high <= 0xFFFF;
                if (!ok) {
                    invalid("invalid auto constant extra info parameter");
                    return;
                }
                extra = fourth ? (high << 16) | low : low;
            }
            if (named)
                params->setNamedAutoConstant(name, def->acType, extra);
            else
                params->setAutoConstant(index, def->acType, extra);
            break;
        }
        case GpuProgramParameters::ACDT_REAL: {
            Real value = 1.0f;
            // For time and frame_time the argument is optional and 1.0 is used when it is left
            // out. Other real constants must have one.
            if (constName == "time" || constName == "frame_time") {
                if (third) T::getReal(third, &value);
            } else if (!third) {
                error(compiler, ScriptCompiler::CE_NUMBEREXPECTED, prop,
                      "extra parameters required by constant definition " + constName);
                return;
            } else if (!T::getReal(third, &value)) {
                invalid("incorrect float argument definition in extra parameters");
                return;
            }
            if (named)
                params->setNamedAutoConstantReal(name, def->acType, value);
            else
                params->setAutoConstantReal(index, def->acType, value);
            break;
        }
        }
    } catch (const Exception&) {
        invalid("setting of constant failed");
    }
}

} // namespace

// Applies a block of parameter properties to `params` in script order. It serves default_params
// blocks, through finishProgram, and the body of a program reference in a pass, through
// translateProgramRef. A null `params` makes it do nothing and report nothing.
void GpuProgramTranslator::translateProgramParameters(ScriptCompiler* compiler, GpuProgramParametersSharedPtr params,
                                                      ObjectAbstractNode* obj) {
    if (!params) return;
    // Local to the call, so the numbering of animation_parametric starts again at 0 for each
    // block.
    uint32 animationParametric = 0;
    for (const AbstractNodePtr& child : obj->children) {
        if (child->type != ANT_PROPERTY) continue;
        const PropertyAbstractNode* prop = static_cast<const PropertyAbstractNode*>(child.get());
        auto invalid = [&](const String& msg) { error(compiler, ScriptCompiler::CE_INVALIDPARAMETERS, prop, msg); };
        switch (prop->id) {
        case ID_SHARED_PARAMS_REF: {
            if (prop->values.size() != 1) {
                invalid("shared_params_ref requires a single parameter");
                // This and the other breaks leave only the switch, so the loop goes on with the
                // next property after an error.
                break;
            }
            String name;
            if (!getString(prop->values.front(), &name)) {
                invalid("shared parameter set name expected");
                break;
            }
            // A failure to add the set arrives as an exception, and its description becomes the
            // text of the script error.
            try {
                params->addSharedParameters(name);
            } catch (const Exception& e) {
                invalid(e.getDescription());
            }
            break;
        }
        case ID_PARAM_INDEXED:
        case ID_PARAM_NAMED: {
            // Name or index, type word and at least one value. translateParamValues starts reading
            // values at position 2 and depends on this check.
            if (prop->values.size() < 3) {
                invalid("param_named and param_indexed properties requires at least 3 arguments");
                break;
            }
            if (!isAtom(at(prop->values, 0)) || !isAtom(at(prop->values, 1))) {
                invalid("name or index and parameter type expected");
                break;
            }
            const AbstractNodePtr first = prop->values.front();
            if (prop->id == ID_PARAM_INDEXED) {
                int index = 0;
                // A negative index is refused before the cast to size_t, where -1 would turn into
                // a huge index.
                if (!getInt(first, &index) || index < 0) {
                    error(compiler, ScriptCompiler::CE_NUMBEREXPECTED, prop, "parameter index expected");
                    break;
                }
                translateParamValues(compiler, params.get(), prop, false, String(), size_t(index));
            } else {
                translateParamValues(compiler, params.get(), prop, true, first->getValue(), 0);
            }
            break;
        }
        case ID_PARAM_INDEXED_AUTO:
        case ID_PARAM_NAMED_AUTO: {
            // Two are enough here because the extra argument is optional for some constants;
            // translateAutoParam checks for it where it is needed.
            if (prop->values.size() < 2) {
                invalid(String());
                break;
            }
            if (!isAtom(at(prop->values, 0)) || !isAtom(at(prop->values, 1))) {
                invalid("name or index and auto constant type expected");
                break;
            }
            const AbstractNodePtr first = prop->values.front();
            if (prop->id == ID_PARAM_INDEXED_AUTO) {
                int index = 0;
                if (!getInt(first, &index) || index < 0) {
                    error(compiler, ScriptCompiler::CE_NUMBEREXPECTED, prop, "parameter index expected");
                    break;
                }
                translateAutoParam(compiler, params.get(), prop, false, String(), size_t(index), animationParametric);
            } else {
                translateAutoParam(compiler, params.get(), prop, true, first->getValue(), 0, animationParametric);
            }
            break;
        }
        default:
            error(compiler, ScriptCompiler::CE_UNEXPECTEDTOKEN, prop, "token \"" + prop->name + "\" is not recognized");
            break;
        }
    }
}

// ---- program declarations -----------------------------------------------------------------

namespace {

// What readDeclaration gathers before any program exists. The custom parameters are kept in a
// vector so that they are applied in script order and repeated names survive. `defaults` points
// into the node tree and is not owned, so the declaration must not outlive the nodes.
struct ProgramDeclaration {
    String source, syntax;
    std::vector<std::pair<String, String>> customParameters;
    ObjectAbstractNode* defaults = nullptr;
};

/// Walks the children common to every kind of declaration.
ProgramDeclaration readDeclaration(ScriptCompiler* compiler, ObjectAbstractNode* obj, bool lowLevel, bool unified) {
    // `lowLevel` and `unified` select which properties get special treatment. A property that gets
    // none falls through to the custom parameters at the end of the loop, which is how language
    // specific settings reach the program without being known here.
    ProgramDeclaration d;
    for (const AbstractNodePtr& child : obj->children) {
        if (child->type == ANT_OBJECT) {
            ObjectAbstractNode* sub = static_cast<ObjectAbstractNode*>(child.get());
            // The default parameters need a program to be written to, so their node is only
            // remembered; if several are given, the last one wins. Other nested objects are
            // translated right away.
            if (sub->id == ID_DEFAULT_PARAMS)
                d.defaults = sub;
            else
                T::processNode(compiler, child);
            continue;
        }
        if (child->type != ANT_PROPERTY) continue;
        const PropertyAbstractNode* prop = static_cast<const PropertyAbstractNode*>(child.get());
        const AbstractNodePtr first = prop->values.empty() ? AbstractNodePtr() : prop->values.front();
        // In a unified program "source" is not special and is passed on as a custom parameter like
        // any other name. The same goes for "syntax" in programs that are not low level.
        if (prop->id == ID_SOURCE && !unified) {
            if (!first)
                error(compiler, ScriptCompiler::CE_STRINGEXPECTED, prop, "source file expected");
            else if (!T::getString(first, &d.source))
                error(compiler, ScriptCompiler::CE_INVALIDPARAMETERS, prop, "source file expected");
            continue;
        }
        if (prop->id == ID_SYNTAX && lowLevel) {
            if (!first)
                error(compiler, ScriptCompiler::CE_STRINGEXPECTED, prop, "syntax string expected");
            else if (!T::getString(first, &d.syntax))
                error(compiler, ScriptCompiler::CE_INVALIDPARAMETERS, prop, "syntax string expected");
            continue;
        }
        // A unified program may list several delegates. Each becomes its own entry under the same
        // key, with the name processed as translateProgramRef does for references.
        if (unified && prop->name == "delegate") {
            const String name = isAtom(first) ? first->getValue() : String();
            d.customParameters.emplace_back("delegate", programName(compiler, name));
            continue;
        }
        // The values of "attach" in a high-level program are names of other programs, so each one
        // goes through programName. Other properties keep their words unchanged.
        const bool attach = !lowLevel && !unified && prop->name == "attach";
        String joined;
        // Joins the atoms with single spaces into one string: values `a`, `b` and `c` become "a b
        // c". Nodes that are not atoms are left out, and a property without values gives an empty
        // string.
        for (const AbstractNodePtr& v : prop->values) {
            if (!isAtom(v)) continue;
            if (!joined.empty()) joined += " ";
            joined += attach ? programName(compiler, v->getValue()) : v->getValue();
        }
        d.customParameters.emplace_back(prop->name, joined);
    }
    return d;
}

/// Steps shared once the program exists: flags, origin, custom parameters, default parameters.
void finishProgram(ScriptCompiler* compiler, ObjectAbstractNode* obj, GpuProgram* prog, const ProgramDeclaration& d) {
    // Null means that the manager returned nothing, or that a listener claimed the creation event
    // without supplying a program.
    if (!prog) {
        error(compiler, ScriptCompiler::CE_OBJECTALLOCATIONERROR, obj,
              "gpu program \"" + obj->name + "\" could not be created");
        return;
    }
    obj->context = prog;
    // The flags are reset before the custom parameters are applied, so that a parameter which sets
    // one of them is not overwritten.
    prog->setSkeletalAnimationIncluded(false);
    prog->setMorphAnimationIncluded(false);
    prog->setPoseAnimationIncluded(0);
    prog->setVertexTextureFetchRequired(false);
    prog->_notifyOrigin(obj->file);
    for (const auto& p : d.customParameters) prog->setParameter(p.first, p.second);
    // Comes last, so that the support check and the default parameters see a program that already
    // has its custom parameters. For an unsupported program the defaults are skipped without an
    // error.
    if (prog->isSupported() && d.defaults)
        GpuProgramTranslator::translateProgramParameters(compiler, prog->getDefaultParameters(), d.defaults);
}

} // namespace

// Validates a declaration and picks the translator from its first value, the language. The checks
// here are preconditions of the three methods it calls: a name, at least one value, a readable
// language string and both managers present. They use getSingleton() and values.front() without
// checking again.
void GpuProgramTranslator::translate(ScriptCompiler* compiler, const AbstractNodePtr& node) {
    if (!node || node->type != ANT_OBJECT) return;
    ObjectAbstractNode* obj = static_cast<ObjectAbstractNode*>(node.get());
    if (obj->name.empty()) {
        error(compiler, ScriptCompiler::CE_OBJECTNAMEEXPECTED, obj, "gpu program object must have names");
        return;
    }
    if (obj->values.empty()) {
        error(compiler, ScriptCompiler::CE_STRINGEXPECTED, obj, "gpu program object require language declarations");
        return;
    }
    String language;
    if (!getString(obj->values.front(), &language)) {
        error(compiler, ScriptCompiler::CE_INVALIDPARAMETERS, obj);
        return;
    }
    // Programs live in the render system's program manager; without one none can be made.
    if (!GpuProgramManager::getSingletonPtr() || !HighLevelGpuProgramManager::getSingletonPtr()) {
        error(compiler, ScriptCompiler::CE_UNSUPPORTEDBYRENDERSYSTEM, obj, "no render system to create programs");
        return;
    }
    // "asm" and "unified" have their own paths; any other word is handed on as the name of a
    // high-level language, with no check of it here.
    if (language == "asm")
        translateGpuProgram(compiler, obj);
    else if (language == "unified")
        translateUnifiedGpuProgram(compiler, obj);
    else
        translateHighLevelGpuProgram(compiler, obj);
}

// Creates an assembly program, whose `syntax` property decides whether it can be used. The
// declaration is read in full first, so mistakes in it are reported even when the syntax is not
// supported.
void GpuProgramTranslator::translateGpuProgram(ScriptCompiler* compiler, ObjectAbstractNode* obj) {
    const ProgramDeclaration d = readDeclaration(compiler, obj, true, false);
    const GpuProgramType type = translateIDToGpuProgramType(obj->id);
    GpuProgramManager& gpm = GpuProgramManager::getSingleton();
    if (!gpm.isSyntaxSupported(d.syntax)) {
        error(compiler, ScriptCompiler::CE_UNSUPPORTEDBYRENDERSYSTEM, obj);
        // The manager is still asked for an entry under this name, with the type and syntax but
        // without source. finishProgram is not run for it, so neither custom nor default
        // parameters are applied.
        gpm.create(obj->name, compiler->getResourceGroup(), type, d.syntax);
        return;
    }
    CreateGpuProgramScriptCompilerEvent evt(obj->file, obj->name, compiler->getResourceGroup(), d.source, d.syntax,
                                            type);
    GpuProgram* prog = nullptr;
    // `prog` is a raw pointer because a listener may supply the program through it. When the
    // manager creates it instead, `keep` holds a reference until finishProgram is done.
    GpuProgramPtr keep;
    // A true result means that a listener took over the creation, and the manager is then not
    // asked.
    if (!compiler->_fireEvent(&evt, &prog)) {
        keep = gpm.createProgram(obj->name, compiler->getResourceGroup(), d.source, type, d.syntax);
        prog = keep.get();
    }
    finishProgram(compiler, obj, prog, d);
}

// Same course as translateGpuProgram, but with a language in place of a syntax and no support
// check before creation.
void GpuProgramTranslator::translateHighLevelGpuProgram(ScriptCompiler* compiler, ObjectAbstractNode* obj) {
    const ProgramDeclaration d = readDeclaration(compiler, obj, false, false);
    const String language = obj->values.front()->getValue();
    const GpuProgramType type = translateIDToGpuProgramType(obj->id);
    CreateHighLevelGpuProgramScriptCompilerEvent evt(obj->file, obj->name, compiler->getResourceGroup(), d.source,
                                                     language, type);
    HighLevelGpuProgram* prog = nullptr;
    HighLevelGpuProgramPtr keep;
    if (!compiler->_fireEvent(&evt, &prog)) {
        keep = HighLevelGpuProgramManager::getSingleton().createProgram(obj->name, compiler->getResourceGroup(),
                                                                        language, type);
        prog = keep.get();
        // The high-level createProgram call takes no source, so it is set separately and before
        // finishProgram applies the parameters. A listener gets the source in the event instead,
        // and its program is left as supplied.
        if (prog) prog->setSourceFile(d.source);
    }
    finishProgram(compiler, obj, prog, d);
}

// A unified program names delegates rather than a source file of its own, so no source is set
// here. The delegates reach it as custom parameters in finishProgram.
void GpuProgramTranslator::translateUnifiedGpuProgram(ScriptCompiler* compiler, ObjectAbstractNode* obj) {
    const ProgramDeclaration d = readDeclaration(compiler, obj, false, true);
    const GpuProgramType type = translateIDToGpuProgramType(obj->id);
    CreateHighLevelGpuProgramScriptCompilerEvent evt(obj->file, obj->name, compiler->getResourceGroup(), String(),
                                                     "unified", type);
    HighLevelGpuProgram* prog = nullptr;
    HighLevelGpuProgramPtr keep;
    if (!compiler->_fireEvent(&evt, &prog)) {
        keep = HighLevelGpuProgramManager::getSingleton().createProgram(obj->name, compiler->getResourceGroup(),
                                                                        "unified", type);
        prog = keep.get();
    }
    finishProgram(compiler, obj, prog, d);
}

// ---- program references in a pass ---------------------------------------------------------

void PassTranslator::translateProgramRef(ScriptCompiler* compiler, ObjectAbstractNode* node, uint32 which) {
    if (node->name.empty()) {
        error(compiler, ScriptCompiler::CE_OBJECTNAMEEXPECTED, node);
        return;
    }
    const String name = programName(compiler, node->name);
    GpuProgramManager* gpm = GpuProgramManager::getSingletonPtr();
    // The lookup comes before any change to the pass, so a reference to an unknown program is
    // reported and leaves the pass as it was.
    GpuProgramPtr prog = gpm ? gpm->getByName(name, true).staticCast<GpuProgram>() : GpuProgramPtr();
    if (!prog) {
        error(compiler, ScriptCompiler::CE_REFERENCETOANONEXISTINGOBJECT, node);
        return;
    }
    Pass* pass = mPass;
    GpuProgramParametersSharedPtr params;
    // The default branch stands for the shadow receiver fragment program. A new kind of reference
    // needs a case both here and in the switch below, or it would be treated as that one.
    switch (which) {
    case ID_VERTEX_PROGRAM_REF: pass->setVertexProgram(name, true); break;
    case ID_GEOMETRY_PROGRAM_REF: pass->setGeometryProgram(name, true); break;
    case ID_FRAGMENT_PROGRAM_REF: pass->setFragmentProgram(name, true); break;
    case ID_SHADOW_CASTER_VERTEX_PROGRAM_REF: pass->setShadowCasterVertexProgram(name); break;
    case ID_SHADOW_RECEIVER_VERTEX_PROGRAM_REF: pass->setShadowReceiverVertexProgram(name); break;
    default: pass->setShadowReceiverFragmentProgram(name); break;
    }
    // An unsupported program stays set on the pass, but its parameters are skipped without an
    // error.
    if (!prog->isSupported()) return;
    // The parameters are fetched only after the program has been set, and from the pass, so the
    // values in the node apply to this use of the program. finishProgram, by contrast, writes to
    // the program's own defaults.
    switch (which) {
    case ID_VERTEX_PROGRAM_REF: params = pass->getVertexProgramParameters(); break;
    case ID_GEOMETRY_PROGRAM_REF: params = pass->getGeometryProgramParameters(); break;
    case ID_FRAGMENT_PROGRAM_REF: params = pass->getFragmentProgramParameters(); break;
    case ID_SHADOW_CASTER_VERTEX_PROGRAM_REF: params = pass->getShadowCasterVertexProgramParameters(); break;
    case ID_SHADOW_RECEIVER_VERTEX_PROGRAM_REF: params = pass->getShadowReceiverVertexProgramParameters(); break;
    default: params = pass->getShadowReceiverFragmentProgramParameters(); break;
    }
    GpuProgramTranslator::translateProgramParameters(compiler, params, node);
}

// This and the five wrappers after it differ only in the id they pass, which must match a case in
// translateProgramRef or be meant for its default branch.
void PassTranslator::translateVertexProgramRef(ScriptCompiler* c, ObjectAbstractNode* n) {
    translateProgramRef(c, n, ID_VERTEX_PROGRAM_REF);
}
void PassTranslator::translateGeometryProgramRef(ScriptCompiler* c, ObjectAbstractNode* n) {
    translateProgramRef(c, n, ID_GEOMETRY_PROGRAM_REF);
}
void PassTranslator::translateFragmentProgramRef(ScriptCompiler* c, ObjectAbstractNode* n) {
    translateProgramRef(c, n, ID_FRAGMENT_PROGRAM_REF);
}
void PassTranslator::translateShadowCasterVertexProgramRef(ScriptCompiler* c, ObjectAbstractNode* n) {
    translateProgramRef(c, n, ID_SHADOW_CASTER_VERTEX_PROGRAM_REF);
}
void PassTranslator::translateShadowReceiverVertexProgramRef(ScriptCompiler* c, ObjectAbstractNode* n) {
    translateProgramRef(c, n, ID_SHADOW_RECEIVER_VERTEX_PROGRAM_REF);
}
void PassTranslator::translateShadowReceiverFragmentProgramRef(ScriptCompiler* c, ObjectAbstractNode* n) {
    translateProgramRef(c, n, ID_SHADOW_RECEIVER_FRAGMENT_PROGRAM_REF);
}

// ---- shared parameter sets ----------------------------------------------------------------

void SharedParamsTranslator::translate(ScriptCompiler* compiler, const AbstractNodePtr& node) {
    if (!node || node->type != ANT_OBJECT) return;
    ObjectAbstractNode* obj = static_cast<ObjectAbstractNode*>(node.get());
    if (obj->name.empty()) {
        error(compiler, ScriptCompiler::CE_OBJECTNAMEEXPECTED, obj, "shared_params must be given a name");
        return;
    }
    CreateGpuSharedParametersScriptCompilerEvent evt(obj->file, obj->name, compiler->getResourceGroup());
    GpuSharedParametersPtr set;
    if (!compiler->_fireEvent(&evt, &set)) {
        // The manager is needed only when no listener supplies the set, so its absence is an error
        // in this branch alone.
        if (!GpuProgramManager::getSingletonPtr()) {
            error(compiler, ScriptCompiler::CE_UNSUPPORTEDBYRENDERSYSTEM, obj, "no render system to create programs");
            return;
        }
        GpuProgramManager& gpm = GpuProgramManager::getSingleton();
        // Sets outlive resource groups; a group initialised again (after a clear) redefines the set
        // its script declares in place, so the programs that refer to it keep working.
        const auto& existing = gpm.getAvailableSharedParameters();
        auto found = existing.find(obj->name);
        if (found != existing.end()) {
            set = found->second;
            // The old definitions must go before the loop below adds the new ones, or constants
            // dropped from the script would linger and repeated names would meet their earlier
            // definitions. A set supplied by a listener is not emptied.
            set->removeAllConstantDefinitions();
        } else {
            set = gpm.createSharedParameters(obj->name);
        }
    }
    if (!set) {
        error(compiler, ScriptCompiler::CE_OBJECTALLOCATIONERROR, obj);
        return;
    }
    obj->context = set;

    for (const AbstractNodePtr& child : obj->children) {
        if (child->type != ANT_PROPERTY) continue;
        const PropertyAbstractNode* prop = static_cast<const PropertyAbstractNode*>(child.get());
        if (prop->id != ID_SHARED_PARAM_NAMED) continue;
        auto invalid = [&](const String& msg) { error(compiler, ScriptCompiler::CE_INVALIDPARAMETERS, prop, msg); };
        if (prop->values.size() < 2) {
            invalid("shared_param_named - expected 2 or more arguments");
            continue;
        }
        String name;
        const AbstractNodePtr typeNode = at(prop->values, 1);
        if (!getString(prop->values.front(), &name) || !isAtom(typeNode)) {
            invalid("name and parameter type expected");
            continue;
        }
        GpuConstantType type;
        // `type` has no value until this succeeds, so it must not be read on the failing path.
        if (!getConstantType(getNodeAt(prop->values, 1), &type)) {
            invalid("invalid parameter type");
            continue;
        }
        const bool ints = isIntegerType(type);
        // One element unless a word in square brackets says otherwise.
        size_t arraySize = 1;
        std::vector<float> floats;
        std::vector<int> intValues;
        bool bad = false;
        // 16 is the largest result of elementCount, so this is the most that the largest permitted
        // array can need. It bounds the memory a very long list can take.
        const size_t maxValues = size_t(MAX_ARRAY_SIZE) * 16;
        // Numbers and the array size are told apart by their form, so the size may stand anywhere
        // after the type. In "weights float4 [2]" followed by eight numbers, arraySize becomes 2
        // and `floats` receives the eight.
        for (auto it = getNodeAt(prop->values, 2); it != prop->values.end(); ++it) {
            if (!isAtom(*it)) continue;
            const String& word = (*it)->getValue();
            if (word.size() >= 2 && word.front() == '[' && word.back() == ']') {
                const String inner = word.substr(1, word.size() - 2);
                // A negative size would wrap into a huge definition; none would define nothing.
                const int size = StringConverter::isNumber(inner) ? StringConverter::parseInt(inner) : 0;
                if (size < 1 || uint32(size) > MAX_ARRAY_SIZE) {
                    error(compiler, ScriptCompiler::CE_NUMBEREXPECTED, prop, "invalid array size");
                    bad = true;
                    break;
                }
                arraySize = size_t(size);
            } else if (StringConverter::isNumber(word)) {
                // Only one of the two vectors is filled for a given type, so the sum is the count
                // of values so far.
                if (floats.size() + intValues.size() >= maxValues) continue;
                if (ints)
                    intValues.push_back(StringConverter::parseInt(word));
                else
                    floats.push_back(float(StringConverter::parseReal(word)));
            } else {
                // The word is reported and skipped, and reading continues so that further bad
                // words are reported as well. The value count is still checked below.
                error(compiler, ScriptCompiler::CE_NUMBEREXPECTED, prop,
                      word + " invalid - extra parameters to shared_param_named must be numbers");
            }
        }
        // The break above leaves only the inner loop; this keeps a property with a bad array size
        // from being defined at all.
        if (bad) continue;
        try {
            // The constant is defined before its values are checked, because setNamedConstant
            // needs the definition. With a wrong number of values the definition therefore
            // remains, without the initial values from the script.
            set->addConstantDefinition(name, type, arraySize);
        } catch (const Exception& e) {
            invalid(e.getDescription());
            continue;
        }
        const size_t given = ints ? intValues.size() : floats.size();
        // Values are optional; without them the property only declares the constant.
        if (!given) continue;
        // The count must match exactly: float3 with [2] needs 2 * 3 = 6 numbers, and 5 or 7 are
        // refused.
        if (given != arraySize * elementCount(type)) {
            invalid("Wrong number of values supplied for parameter type");
            continue;
        }
        if (ints)
            set->setNamedConstant(name, intValues.data(), given);
        else
            set->setNamedConstant(name, floats.data(), given);
    }
}

} // namespace Zorv
