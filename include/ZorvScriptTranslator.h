/**
 * @file ZorvScriptTranslator.h
 * @brief The interfaces that turn compiled script objects into engine objects.
 */
#ifndef ZORV_SCRIPTTRANSLATOR_H
#define ZORV_SCRIPTTRANSLATOR_H

#include "ZorvScriptCompiler.h"

namespace Zorv {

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
};

/// @brief Chooses the translator for an abstract node.
class ZORV_EXPORT ScriptTranslatorManager {
public:
    virtual ~ScriptTranslatorManager();
    virtual size_t getNumTranslators() const = 0;
    /// The translator for `node`, or null when this manager has none for it.
    virtual ScriptTranslator* getTranslator(const AbstractNodePtr& node) = 0;
};

} // namespace Zorv

#endif
