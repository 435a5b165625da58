// Helpers shared by the built-in translators (not installed).
#ifndef ZORV_SCRIPTTRANSLATORCOMMON_H
#define ZORV_SCRIPTTRANSLATORCOMMON_H

#include "ZorvScriptKeywordIds.h"
#include "ZorvScriptTranslator.h"

namespace Zorv {
namespace ScriptDetail {

inline bool isAtom(const AbstractNodePtr& node) { return node && node->type == ANT_ATOM; }

inline uint32 atomId(const AbstractNodePtr& node) {
    return isAtom(node) ? static_cast<const AtomAbstractNode*>(node.get())->id : 0;
}

inline const String& atomText(const AbstractNodePtr& node) {
    static const String empty;
    return node ? node->getValue() : empty;
}

inline void error(ScriptCompiler* compiler, uint32 code, const AbstractNode* node, const String& msg = String()) {
    compiler->addError(code, node->file, int(node->line), msg);
}

/// The name a "processResourceName" listener gives for `name` (the name itself without one).
inline String processResourceName(ScriptCompiler* compiler, ProcessResourceNameScriptCompilerEvent::ResourceType kind,
                                  const String& name) {
    ProcessResourceNameScriptCompilerEvent evt(kind, name);
    compiler->_fireEvent(&evt, nullptr);
    return evt.mName;
}

/// The node as an object node, or null when it is another kind.
inline ObjectAbstractNode* asObject(const AbstractNodePtr& node) {
    return node && node->type == ANT_OBJECT ? static_cast<ObjectAbstractNode*>(node.get()) : nullptr;
}

/// The engine object an enclosing translator stored in its node's context, or null when the
/// parent holds none of that kind (a material pass holding a compositor "clear", say).
template <typename V> V* parentObject(const AbstractNode* node) {
    if (!node->parent) return nullptr;
    V* const* held = node->parent->context.getPtr<V*>();
    return held ? *held : nullptr;
}

/// The value at `index` of a node list, null past its end.
inline AbstractNodePtr at(const AbstractNodeList& list, size_t index) {
    auto it = ScriptTranslator::getNodeAt(list, index);
    return it == list.end() ? AbstractNodePtr() : *it;
}

/// Runs `f` on the translator's state saved and restored around it, so that an object nested in
/// another object of the same class never overwrites its parent's translator state.
template <typename T> class StateGuard {
public:
    explicit StateGuard(T& slot) : mSlot(slot), mSaved(std::move(slot)) { mSlot = T(); }
    ~StateGuard() { mSlot = std::move(mSaved); }
    StateGuard(const StateGuard&) = delete;
    StateGuard& operator=(const StateGuard&) = delete;

private:
    T& mSlot;
    T mSaved;
};

const String kBooleanChoices = "\"true\", \"false\", \"yes\", \"no\", \"on\", or \"off\"";

} // namespace ScriptDetail
} // namespace Zorv

#endif
