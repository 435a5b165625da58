// Turns concrete nodes into abstract ones; private to the compiler.
#pragma once

#include "ZorvScriptCompiler.h"

namespace Zorv {

class AbstractTreeBuilder {
public:
    explicit AbstractTreeBuilder(ScriptCompiler* compiler) : mCompiler(compiler) {}

    /// One statement: an object, a property, an import, a variable use or a variable assignment.
    void visit(const ConcreteNode& node, AbstractNode* parent, AbstractNodeList& out);
    /// One value: an atom (words keep their keyword id, quotes their text) or a variable access.
    AbstractNodePtr value(const ConcreteNode& node, AbstractNode* parent) const;

private:
    void object(const ConcreteNode& node, AbstractNode* parent, AbstractNodeList& out);

    ScriptCompiler* mCompiler;
};

} // namespace Zorv
