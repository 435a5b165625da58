/**
 * @file ZorvCompositorTranslator.h
 * @brief The translators of ".compositor" scripts: compositors, their techniques, target passes,
 * passes and the clear and stencil settings of passes.
 */
#ifndef ZORV_COMPOSITORTRANSLATOR_H
#define ZORV_COMPOSITORTRANSLATOR_H

#include "ZorvScriptTranslator.h"

namespace Zorv {

/// @brief "compositor" objects: creates (or takes from the listener) the compositor and empties it.
class ZORV_EXPORT CompositorTranslator : public ScriptTranslator {
public:
    void translate(ScriptCompiler* compiler, const AbstractNodePtr& node) override;
};

/// @brief "technique" objects inside a compositor: texture definitions, scheme and logic.
class ZORV_EXPORT CompositionTechniqueTranslator : public ScriptTranslator {
public:
    /// The largest width or height a "texture" line may give: larger textures fail on every device.
    static constexpr uint32 MAX_TEXTURE_SIZE = 16384;
    void translate(ScriptCompiler* compiler, const AbstractNodePtr& node) override;
};

/// @brief "target" and "target_output" objects inside a compositor technique.
class ZORV_EXPORT CompositionTargetPassTranslator : public ScriptTranslator {
public:
    void translate(ScriptCompiler* compiler, const AbstractNodePtr& node) override;
};

/// @brief "pass" objects inside a compositor target.
class ZORV_EXPORT CompositionPassTranslator : public ScriptTranslator {
public:
    void translate(ScriptCompiler* compiler, const AbstractNodePtr& node) override;
};

/// @brief "clear" objects inside a compositor pass.
class ZORV_EXPORT CompositionPassClearTranslator : public ScriptTranslator {
public:
    void translate(ScriptCompiler* compiler, const AbstractNodePtr& node) override;
};

/// @brief "stencil" objects inside a compositor pass.
class ZORV_EXPORT CompositionPassStencilTranslator : public ScriptTranslator {
public:
    void translate(ScriptCompiler* compiler, const AbstractNodePtr& node) override;
};

} // namespace Zorv

#endif
