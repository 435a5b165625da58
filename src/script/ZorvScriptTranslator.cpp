/*
 * Routes abstract script objects to the translators that handle them and reads typed values out of
 * their nodes. processNode gets a translator from the ScriptCompilerManager singleton and calls
 * its translate, which may hand child objects back to processNode, so the tree is worked through
 * from the outside in. BuiltinScriptTranslatorManager chooses by the object's keyword id and,
 * where a keyword depends on its place, by the parent's id as well. The static readers turn nodes
 * into numbers, strings, colours, matrices and enum values; they signal bad input by returning
 * false and leave it to the caller to raise the compile error.
 */
#include "ZorvScriptTranslator.h"

#include "ZorvCompositorTranslator.h"
#include "ZorvParticleScriptTranslator.h"
#include "ZorvStringConverter.h"
#include "ZorvScriptTranslatorCommon.h"

namespace Zorv {

using namespace ScriptDetail;

ScriptTranslator::~ScriptTranslator() = default;
ScriptTranslatorManager::~ScriptTranslatorManager() = default;

// Null nodes, nodes that are not objects and objects marked abstract are passed over silently. A
// concrete object with no translator, or with no manager to ask, is reported as an unrecognized
// token under its class name.
void ScriptTranslator::processNode(ScriptCompiler* compiler, const AbstractNodePtr& node) {
    if (!node || node->type != ANT_OBJECT) return;
    const ObjectAbstractNode* obj = static_cast<const ObjectAbstractNode*>(node.get());
    if (obj->abstract) return;
    ScriptCompilerManager* manager = ScriptCompilerManager::getSingletonPtr();
    ScriptTranslator* translator = manager ? manager->getTranslator(node) : nullptr;
    if (translator)
        translator->translate(compiler, node);
    else
        compiler->addError(ScriptCompiler::CE_UNEXPECTEDTOKEN, obj->file, int(obj->line),
                           "token \"" + obj->cls + "\" is not recognized");
}

// The index is compared with the size before the iterator is advanced, so a position past the end
// gives end() and callers can test for a missing argument.
AbstractNodeList::const_iterator ScriptTranslator::getNodeAt(const AbstractNodeList& nodes, size_t index) {
    return index < nodes.size() ? nodes.begin() + std::ptrdiff_t(index) : nodes.end();
}

// The result is written only on success, so a default set by the caller survives a failed read.
// Null nodes and non-atoms have atomId 0 and are handled like any other unmatched word.
bool ScriptTranslator::getBoolean(const AbstractNodePtr& node, bool* result) {
    const uint32 id = atomId(node);
    if (id != ID_ON && id != ID_OFF) return false;
    *result = id == ID_ON;
    return true;
}

bool ScriptTranslator::getString(const AbstractNodePtr& node, String* result) {
    if (!isAtom(node)) return false;
    *result = node->getValue();
    return true;
}

// The text is tested with isNumber first, so that a word which is not a number gives false instead
// of some parsed value.
bool ScriptTranslator::getReal(const AbstractNodePtr& node, Real* result) {
    if (!isAtom(node) || !StringConverter::isNumber(node->getValue())) return false;
    *result = StringConverter::parseReal(node->getValue());
    return true;
}

bool ScriptTranslator::getFloat(const AbstractNodePtr& node, float* result) {
    Real r;
    if (!getReal(node, &r)) return false;
    *result = float(r);
    return true;
}

bool ScriptTranslator::getInt(const AbstractNodePtr& node, int* result) {
    if (!isAtom(node) || !StringConverter::isNumber(node->getValue())) return false;
    *result = StringConverter::parseInt(node->getValue());
    return true;
}

bool ScriptTranslator::getUInt(const AbstractNodePtr& node, uint32* result) {
    if (!isAtom(node) || !StringConverter::isNumber(node->getValue())) return false;
    *result = StringConverter::parseUnsignedInt(node->getValue());
    return true;
}

// Reads up to maxEntries numbers in the order r, g, b, a. With "1 0 0" and a maximum of 4, n ends
// at 3 and the call succeeds, leaving alpha as the caller set it; "1 0" fails. Channels read
// before a failure have already been written, so the result is not to be relied on after false.
bool ScriptTranslator::getColour(AbstractNodeList::const_iterator i, AbstractNodeList::const_iterator end,
                                 ColourValue* result, int maxEntries) {
    int n = 0;
    while (i != end && n < maxEntries) {
        float v;
        if (!getFloat(*i, &v)) return false;
        switch (n) {
        case 0: result->r = v; break;
        case 1: result->g = v; break;
        case 2: result->b = v; break;
        default: result->a = v; break;
        }
        ++n;
        ++i;
    }
    return n >= 3 || n == maxEntries;
}

// Like the other keyword readers below, it goes by the atom's id and leaves the result alone when
// nothing matches.
bool ScriptTranslator::getSceneBlendFactor(const AbstractNodePtr& node, SceneBlendFactor* result) {
    switch (atomId(node)) {
    case ID_ONE: *result = SBF_ONE; return true;
    case ID_ZERO: *result = SBF_ZERO; return true;
    case ID_DEST_COLOUR: *result = SBF_DEST_COLOUR; return true;
    case ID_SRC_COLOUR: *result = SBF_SOURCE_COLOUR; return true;
    case ID_ONE_MINUS_DEST_COLOUR: *result = SBF_ONE_MINUS_DEST_COLOUR; return true;
    case ID_ONE_MINUS_SRC_COLOUR: *result = SBF_ONE_MINUS_SOURCE_COLOUR; return true;
    case ID_DEST_ALPHA: *result = SBF_DEST_ALPHA; return true;
    case ID_SRC_ALPHA: *result = SBF_SOURCE_ALPHA; return true;
    case ID_ONE_MINUS_DEST_ALPHA: *result = SBF_ONE_MINUS_DEST_ALPHA; return true;
    case ID_ONE_MINUS_SRC_ALPHA: *result = SBF_ONE_MINUS_SOURCE_ALPHA; return true;
    default: return false;
    }
}

bool ScriptTranslator::getCompareFunction(const AbstractNodePtr& node, CompareFunction* result) {
    switch (atomId(node)) {
    case ID_ALWAYS_FAIL: *result = CMPF_ALWAYS_FAIL; return true;
    case ID_ALWAYS_PASS: *result = CMPF_ALWAYS_PASS; return true;
    case ID_LESS: *result = CMPF_LESS; return true;
    case ID_LESS_EQUAL: *result = CMPF_LESS_EQUAL; return true;
    case ID_EQUAL: *result = CMPF_EQUAL; return true;
    case ID_NOT_EQUAL: *result = CMPF_NOT_EQUAL; return true;
    case ID_GREATER_EQUAL: *result = CMPF_GREATER_EQUAL; return true;
    case ID_GREATER: *result = CMPF_GREATER; return true;
    default: return false;
    }
}

// Some words are shared with other settings: ID_ZERO is a blend factor in getSceneBlendFactor and
// a stencil operation here, so the reader that is called decides the meaning.
bool ScriptTranslator::getStencilOp(const AbstractNodePtr& node, StencilOperation* result) {
    switch (atomId(node)) {
    case ID_KEEP: *result = SOP_KEEP; return true;
    case ID_ZERO: *result = SOP_ZERO; return true;
    case ID_REPLACE: *result = SOP_REPLACE; return true;
    case ID_INCREMENT: *result = SOP_INCREMENT; return true;
    case ID_DECREMENT: *result = SOP_DECREMENT; return true;
    case ID_INCREMENT_WRAP: *result = SOP_INCREMENT_WRAP; return true;
    case ID_DECREMENT_WRAP: *result = SOP_DECREMENT_WRAP; return true;
    case ID_INVERT: *result = SOP_INVERT; return true;
    default: return false;
    }
}

// Fills the matrix row by row: value 6 goes to row 1, column 2. Fewer than 16 values leave the
// remaining elements as the caller set them, and values after the sixteenth are ignored.
bool ScriptTranslator::getMatrix4(AbstractNodeList::const_iterator i, AbstractNodeList::const_iterator end,
                                  Matrix4* result) {
    for (int n = 0; n < 16 && i != end; ++n, ++i) {
        Real r;
        if (!getReal(*i, &r)) return false;
        (*result)[n / 4][n % 4] = r;
    }
    return true;
}

// A short list is padded with zeros, so "1 2" with a count of 4 gives 1, 2, 0, 0. A value that is
// not a number stops the read, with earlier entries already stored.
bool ScriptTranslator::getInts(AbstractNodeList::const_iterator i, AbstractNodeList::const_iterator end, int* vals,
                               int count) {
    for (int n = 0; n < count; ++n) {
        if (i == end) {
            vals[n] = 0;
            continue;
        }
        if (!getInt(*i, &vals[n])) return false;
        ++i;
    }
    return true;
}

bool ScriptTranslator::getFloats(AbstractNodeList::const_iterator i, AbstractNodeList::const_iterator end,
                                 float* vals, int count) {
    for (int n = 0; n < count; ++n) {
        if (i == end) {
            vals[n] = 0;
            continue;
        }
        if (!getFloat(*i, &vals[n])) return false;
        ++i;
    }
    return true;
}

// The iterator is dereferenced at once, so it must not be the end of the list. A node that is not
// an atom is read as an empty string, which matches none of the type names.
bool ScriptTranslator::getConstantType(AbstractNodeList::const_iterator i, GpuConstantType* op) {
    const String val = isAtom(*i) ? (*i)->getValue() : String();
    // Returns 0 for a character outside the given range, which the callers take as a rejection;
    // that works because the lowest digit accepted is 1.
    auto digit = [](char c, int lo, int hi) { return c >= '0' + lo && c <= '0' + hi ? c - '0' : 0; };
    if (val.find("float") != String::npos) {
        if (val.size() < 6) {
            *op = GCT_FLOAT1;
            return true;
        }
        // "float3" has 6 characters and digit 3, giving GCT_FLOAT1 + 2, while "float5" and longer
        // names are rejected. This relies on the four float constants being consecutive.
        const int n = val.size() == 6 ? digit(val[5], 1, 4) : 0;
        if (!n) return false;
        *op = GpuConstantType(GCT_FLOAT1 + n - 1);
        return true;
    }
    if (val.find("int") != String::npos) {
        if (val.size() < 4) {
            *op = GCT_INT1;
            return true;
        }
        const int n = val.size() == 4 ? digit(val[3], 1, 4) : 0;
        if (!n) return false;
        *op = GpuConstantType(GCT_INT1 + n - 1);
        return true;
    }
    if (val.find("matrix") != String::npos) {
        if (val.size() != 9) return false;
        // "matrix3x4" has its digits at positions 6 and 8; rows 3 and columns 4 give the offset (3
        // - 2) * 3 + (4 - 2) = 5 from GCT_MATRIX_2X2. The matrix constants must therefore stay
        // ordered by rows, then columns.
        const int rows = digit(val[6], 2, 4), cols = digit(val[8], 2, 4);
        if (!rows || !cols) return false;
        *op = GpuConstantType(GCT_MATRIX_2X2 + (rows - 2) * 3 + (cols - 2));
        return true;
    }
    return false;
}

// Any id other than the fragment and geometry keywords yields a vertex program, so the caller has
// to make sure beforehand that the id is a program keyword.
GpuProgramType translateIDToGpuProgramType(uint32 id) {
    switch (id) {
    case ID_FRAGMENT_PROGRAM: return GPT_FRAGMENT_PROGRAM;
    case ID_GEOMETRY_PROGRAM: return GPT_GEOMETRY_PROGRAM;
    default: return GPT_VERTEX_PROGRAM;
    }
}

// ---- the built-in translator manager ------------------------------------------------------

BuiltinScriptTranslatorManager::BuiltinScriptTranslatorManager()
    : mCompositorTranslator(std::make_unique<CompositorTranslator>()),
      mCompositionTechniqueTranslator(std::make_unique<CompositionTechniqueTranslator>()),
      mCompositionTargetPassTranslator(std::make_unique<CompositionTargetPassTranslator>()),
      mCompositionPassTranslator(std::make_unique<CompositionPassTranslator>()),
      mCompositionPassClearTranslator(std::make_unique<CompositionPassClearTranslator>()),
      mCompositionPassStencilTranslator(std::make_unique<CompositionPassStencilTranslator>()),
      mParticleSystemTranslator(std::make_unique<ParticleSystemTranslator>()),
      mParticleEmitterTranslator(std::make_unique<ParticleEmitterTranslator>()),
      mParticleAffectorTranslator(std::make_unique<ParticleAffectorTranslator>()) {}

// Defined in this file, where the headers of the compositor and particle translators are included,
// because destroying a unique_ptr needs the complete type.
BuiltinScriptTranslatorManager::~BuiltinScriptTranslatorManager() = default;

// Seven translators held directly as members, six for compositors and three for particles. The sum
// has to be kept in step with the members by hand.
size_t BuiltinScriptTranslatorManager::getNumTranslators() const { return 7 + 6 + 3; }

// The returned pointer stays owned by this manager, and the same instance is given out for each
// matching node. A translator that keeps state in members must therefore save it around nested
// objects, as StateGuard does. Null means that the keyword is unknown or stands under the wrong
// parent.
ScriptTranslator* BuiltinScriptTranslatorManager::getTranslator(const AbstractNodePtr& node) {
    if (!node || node->type != ANT_OBJECT) return nullptr;
    const ObjectAbstractNode* obj = static_cast<const ObjectAbstractNode*>(node.get());
    const ObjectAbstractNode* parent = obj->parent && obj->parent->type == ANT_OBJECT
                                           ? static_cast<const ObjectAbstractNode*>(obj->parent)
                                           : nullptr;
    // An object at the top level, or under something that is not an object, gets parent id 0.
    const uint32 parentId = parent ? parent->id : 0;
    switch (obj->id) {
    case ID_MATERIAL: return &mMaterialTranslator;
    case ID_TECHNIQUE:
        // "technique" and "pass" exist in both materials and compositors, so the parent decides: a
        // technique in a compositor and a pass in a target go to the compositor translators.
        if (parentId == ID_COMPOSITOR) return mCompositionTechniqueTranslator.get();
        return parentId == ID_MATERIAL ? &mTechniqueTranslator : nullptr;
    case ID_PASS:
        if (parentId == ID_TARGET || parentId == ID_TARGET_OUTPUT) return mCompositionPassTranslator.get();
        return parentId == ID_TECHNIQUE ? &mPassTranslator : nullptr;
    case ID_TEXTURE_UNIT: return parentId == ID_PASS ? &mTextureUnitTranslator : nullptr;
    case ID_TEXTURE_SOURCE: return parentId == ID_TEXTURE_UNIT ? &mTextureSourceTranslator : nullptr;
    case ID_VERTEX_PROGRAM:
    case ID_GEOMETRY_PROGRAM:
    case ID_FRAGMENT_PROGRAM: return &mGpuProgramTranslator;
    case ID_SHARED_PARAMS: return &mSharedParamsTranslator;
    case ID_COMPOSITOR: return mCompositorTranslator.get();
    case ID_TARGET:
    case ID_TARGET_OUTPUT: return parentId == ID_TECHNIQUE ? mCompositionTargetPassTranslator.get() : nullptr;
    // The translators check that the pass is a compositor pass: a material pass hands them on too.
    case ID_CLEAR: return parentId == ID_PASS ? mCompositionPassClearTranslator.get() : nullptr;
    case ID_STENCIL: return parentId == ID_PASS ? mCompositionPassStencilTranslator.get() : nullptr;
    // The emitter and affector translators check that their parent is a particle system.
    case ID_PARTICLE_SYSTEM: return mParticleSystemTranslator.get();
    case ID_EMITTER: return mParticleEmitterTranslator.get();
    case ID_AFFECTOR: return mParticleAffectorTranslator.get();
    default: return nullptr;
    }
}

} // namespace Zorv
