/**
 * @file ZorvScriptTranslator.h
 * @brief The interfaces that turn compiled script objects into engine objects, the value readers
 * they share and the built-in translators of material, program and shared parameter scripts.
 */
#ifndef ZORV_SCRIPTTRANSLATOR_H
#define ZORV_SCRIPTTRANSLATOR_H

#include "ZorvColourValue.h"
#include "ZorvCommon.h"
#include "ZorvGpuProgramParams.h"
#include "ZorvMatrix4.h"
#include "ZorvScriptCompiler.h"

#include <map>
#include <memory>

namespace Zorv {

class Material;
class Technique;
class Pass;
class TextureUnitState;
class CompositorTranslator;
class CompositionTechniqueTranslator;
class CompositionTargetPassTranslator;
class CompositionPassTranslator;
class CompositionPassClearTranslator;
class CompositionPassStencilTranslator;
class ParticleSystemTranslator;
class ParticleEmitterTranslator;
class ParticleAffectorTranslator;

/// @brief Turns one abstract node (and its children) into engine objects.
class ZORV_EXPORT ScriptTranslator {
public:
    virtual ~ScriptTranslator();
    virtual void translate(ScriptCompiler* compiler, const AbstractNodePtr& node) = 0;

    /**
     * @brief Translates a child object with whatever translator the compiler manager gives for it.
     *
     * Abstract objects and non-objects are skipped; an object nobody translates adds error
     * `CE_UNEXPECTEDTOKEN` (`token "name" is not recognized`).
     */
    static void processNode(ScriptCompiler* compiler, const AbstractNodePtr& node);

    /// @{ Value readers: each answers whether the node (an atom) held a value of its kind; none reports errors.
    static AbstractNodeList::const_iterator getNodeAt(const AbstractNodeList& nodes, size_t index);
    static bool getBoolean(const AbstractNodePtr& node, bool* result);
    static bool getString(const AbstractNodePtr& node, String* result);
    static bool getReal(const AbstractNodePtr& node, Real* result);
    static bool getFloat(const AbstractNodePtr& node, float* result);
    static bool getInt(const AbstractNodePtr& node, int* result);
    static bool getUInt(const AbstractNodePtr& node, uint32* result);
    /// Up to `maxEntries` numbers as red, green, blue, alpha; fails on a non-number or fewer than 3 unless the limit was reached.
    static bool getColour(AbstractNodeList::const_iterator i, AbstractNodeList::const_iterator end,
                          ColourValue* result, int maxEntries = 4);
    static bool getSceneBlendFactor(const AbstractNodePtr& node, SceneBlendFactor* result);
    static bool getCompareFunction(const AbstractNodePtr& node, CompareFunction* result);
    static bool getStencilOp(const AbstractNodePtr& node, StencilOperation* result);
    static bool getMatrix4(AbstractNodeList::const_iterator i, AbstractNodeList::const_iterator end,
                           Matrix4* result);
    /// `count` values; positions past the range give 0, a non-number inside it fails.
    static bool getInts(AbstractNodeList::const_iterator i, AbstractNodeList::const_iterator end, int* vals,
                        int count);
    static bool getFloats(AbstractNodeList::const_iterator i, AbstractNodeList::const_iterator end, float* vals,
                          int count);
    static bool getConstantType(AbstractNodeList::const_iterator i, GpuConstantType* op);
    /// @}
};

/// @brief Chooses the translator for an abstract node.
class ZORV_EXPORT ScriptTranslatorManager {
public:
    virtual ~ScriptTranslatorManager();
    virtual size_t getNumTranslators() const = 0;
    /// The translator for `node`, or null when this manager has none for it.
    virtual ScriptTranslator* getTranslator(const AbstractNodePtr& node) = 0;
};

/// @brief "material" objects; collects "set_texture_alias" pairs and applies them once the material is done.
class ZORV_EXPORT MaterialTranslator : public ScriptTranslator {
public:
    void translate(ScriptCompiler* compiler, const AbstractNodePtr& node) override;

private:
    Material* mMaterial = nullptr;
    std::map<String, String> mTextureAliases;
};

/// @brief "technique" objects inside a material.
class ZORV_EXPORT TechniqueTranslator : public ScriptTranslator {
public:
    void translate(ScriptCompiler* compiler, const AbstractNodePtr& node) override;

private:
    Technique* mTechnique = nullptr;
};

/// @brief "pass" objects inside a technique, with the program references they hold.
class ZORV_EXPORT PassTranslator : public ScriptTranslator {
public:
    /// The largest "iteration" count accepted: each iteration draws the pass once more per frame.
    static const uint32 MAX_ITERATIONS = 65536;
    void translate(ScriptCompiler* compiler, const AbstractNodePtr& node) override;

protected:
    void translateVertexProgramRef(ScriptCompiler* compiler, ObjectAbstractNode* node);
    void translateGeometryProgramRef(ScriptCompiler* compiler, ObjectAbstractNode* node);
    void translateFragmentProgramRef(ScriptCompiler* compiler, ObjectAbstractNode* node);
    void translateShadowCasterVertexProgramRef(ScriptCompiler* compiler, ObjectAbstractNode* node);
    void translateShadowReceiverVertexProgramRef(ScriptCompiler* compiler, ObjectAbstractNode* node);
    void translateShadowReceiverFragmentProgramRef(ScriptCompiler* compiler, ObjectAbstractNode* node);

private:
    void translateProgramRef(ScriptCompiler* compiler, ObjectAbstractNode* node, uint32 which);
    Pass* mPass = nullptr;
};

/// @brief "texture_unit" objects inside a pass.
class ZORV_EXPORT TextureUnitTranslator : public ScriptTranslator {
public:
    /// The most frames "anim_texture" accepts: each frame is a texture name kept by the layer.
    static const uint32 MAX_ANIMATION_FRAMES = 4096;
    void translate(ScriptCompiler* compiler, const AbstractNodePtr& node) override;

private:
    TextureUnitState* mUnit = nullptr;
};

/// @brief "texture_source" objects inside a texture unit, handed to the external texture source plug-in.
class ZORV_EXPORT TextureSourceTranslator : public ScriptTranslator {
public:
    void translate(ScriptCompiler* compiler, const AbstractNodePtr& node) override;
};

/// @brief "vertex_program", "geometry_program" and "fragment_program" declarations.
class ZORV_EXPORT GpuProgramTranslator : public ScriptTranslator {
public:
    /// The largest element count a "float<N>" or "int<N>" type word may give.
    static const int MAX_CONSTANT_ELEMENTS = 4096;
    void translate(ScriptCompiler* compiler, const AbstractNodePtr& node) override;
    /// Applies the parameter properties of a "default_params" block or a program reference.
    static void translateProgramParameters(ScriptCompiler* compiler, GpuProgramParametersSharedPtr params,
                                           ObjectAbstractNode* obj);

protected:
    void translateGpuProgram(ScriptCompiler* compiler, ObjectAbstractNode* obj);
    void translateHighLevelGpuProgram(ScriptCompiler* compiler, ObjectAbstractNode* obj);
    void translateUnifiedGpuProgram(ScriptCompiler* compiler, ObjectAbstractNode* obj);
};

/// @brief "shared_params" objects: named constant sets shared between programs.
class ZORV_EXPORT SharedParamsTranslator : public ScriptTranslator {
public:
    /// The largest array size "[N]" of a "shared_param_named" may give.
    static const uint32 MAX_ARRAY_SIZE = 65536;
    void translate(ScriptCompiler* compiler, const AbstractNodePtr& node) override;
};

/// @brief The built-in translators, chosen by the class of an object and of its parent.
class ZORV_EXPORT BuiltinScriptTranslatorManager : public ScriptTranslatorManager {
public:
    BuiltinScriptTranslatorManager();
    ~BuiltinScriptTranslatorManager() override;
    size_t getNumTranslators() const override;
    ScriptTranslator* getTranslator(const AbstractNodePtr& node) override;

private:
    MaterialTranslator mMaterialTranslator;
    TechniqueTranslator mTechniqueTranslator;
    PassTranslator mPassTranslator;
    TextureUnitTranslator mTextureUnitTranslator;
    TextureSourceTranslator mTextureSourceTranslator;
    GpuProgramTranslator mGpuProgramTranslator;
    SharedParamsTranslator mSharedParamsTranslator;
    // Compositor translators live with the compositors; held by pointer so this header needs none of them.
    std::unique_ptr<CompositorTranslator> mCompositorTranslator;
    std::unique_ptr<CompositionTechniqueTranslator> mCompositionTechniqueTranslator;
    std::unique_ptr<CompositionTargetPassTranslator> mCompositionTargetPassTranslator;
    std::unique_ptr<CompositionPassTranslator> mCompositionPassTranslator;
    std::unique_ptr<CompositionPassClearTranslator> mCompositionPassClearTranslator;
    std::unique_ptr<CompositionPassStencilTranslator> mCompositionPassStencilTranslator;
    // Particle translators live with the particle systems, likewise.
    std::unique_ptr<ParticleSystemTranslator> mParticleSystemTranslator;
    std::unique_ptr<ParticleEmitterTranslator> mParticleEmitterTranslator;
    std::unique_ptr<ParticleAffectorTranslator> mParticleAffectorTranslator;
};

/// The program type of a "vertex_program", "fragment_program" or "geometry_program" keyword id.
ZORV_EXPORT GpuProgramType translateIDToGpuProgramType(uint32 id);

} // namespace Zorv

#endif
