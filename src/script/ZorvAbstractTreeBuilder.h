// Turns concrete nodes into abstract ones; private to the compiler.
#pragma once

#include "ZorvScriptArena.h"
#include "ZorvScriptCompiler.h"

namespace Zorv {

/// What `ScriptParser::parse` does, with the nodes made in `arena` (the compiler reuses its own).
ConcreteNodeListPtr parseScriptTokens(const ScriptTokenList& tokens, ScriptArena& arena);

/// Makes the abstract nodes of one compile: in the compile's arena, or one by one on the heap for a
/// tree built by hand (whose lists hold counted pointers).
class ScriptNodeFactory {
public:
    explicit ScriptNodeFactory(ScriptArena* arena) : mArena(arena) {}

    /// A new node, as it is to be stored in a list of the tree.
    template <typename T, typename... Args> SharedPtr<T> create(Args&&... args) const {
        if (mArena) return mArena->makeView<T>(std::forward<Args>(args)...);
        return SharedPtr<T>(new T(std::forward<Args>(args)...));
    }
    /// `node` as it is to be stored in a list of the tree.
    AbstractNodePtr stored(const AbstractNodePtr& node) const { return mArena ? mArena->stored(node) : node; }
    /// A deep copy of `node` whose parent is `parent`.
    AbstractNodePtr copy(const AbstractNode& node, AbstractNode* parent) const;

private:
    void copyList(const AbstractNodeList& from, AbstractNodeList& to, AbstractNode* parent) const;

    ScriptArena* mArena;
};

class AbstractTreeBuilder {
public:
    explicit AbstractTreeBuilder(ScriptCompiler* compiler);

    /// One statement: an object, a property, an import, a variable use or a variable assignment.
    void visit(const ConcreteNode& node, AbstractNode* parent, AbstractNodeList& out);
    /// One value: an atom (words keep their keyword id, quotes their text) or a variable access.
    AbstractNodePtr value(const ConcreteNode& node, AbstractNode* parent) const;
    /// The same for a token of a variable's value (a word, a quote with its quotes, or a variable).
    AbstractNodePtr value(const ScriptToken& token, AbstractNode* parent) const;

private:
    void object(const ConcreteNode& node, AbstractNode* parent, AbstractNodeList& out);

    ScriptCompiler* mCompiler;
    ScriptNodeFactory mNodes;
};

} // namespace Zorv
