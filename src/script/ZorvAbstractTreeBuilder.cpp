/*
 * Turns the parser's concrete nodes into the abstract tree, reporting errors to the compiler.
 * visit() sorts each node into an assignment, import, object, property or variable access, and
 * object() calls visit() again for each entry of its body. Assignments leave no node behind; they
 * write straight into the enclosing object's variables, or the compiler's when there is no such
 * object. A rejected node is left out of the result, and its siblings are still processed.
 */
#include "ZorvAbstractTreeBuilder.h"

namespace Zorv {

namespace {

bool isText(const ConcreteNode& node) { return node.type == CNT_WORD || node.type == CNT_QUOTE; }

// Takes ownership of the new node and gives it the source position of the concrete one.
template <typename T> SharedPtr<T> located(T* node, const ConcreteNode& from) {
    node->file = from.file;
    node->line = from.line;
    return SharedPtr<T>(node);
}

} // namespace

AbstractNodePtr AbstractTreeBuilder::value(const ConcreteNode& node, AbstractNode* parent) const {
    if (node.type == CNT_VARIABLE) {
        SharedPtr<VariableAccessAbstractNode> access = located(new VariableAccessAbstractNode(parent), node);
        access->name = node.token;
        return access;
    }
    SharedPtr<AtomAbstractNode> atom = located(new AtomAbstractNode(parent), node);
    atom->value = node.token;
    // Only a bare word is looked up as a keyword, so a quoted value that spells one keeps its
    // default id.
    if (node.type == CNT_WORD) atom->id = mCompiler->getKeywordId(node.token);
    return atom;
}

void AbstractTreeBuilder::visit(const ConcreteNode& node, AbstractNode* parent, AbstractNodeList& out) {
    if (node.type == CNT_VARIABLE_ASSIGN) {
        if (node.children.size() != 2) {
            mCompiler->addError(ScriptCompiler::CE_FEWERPARAMETERSEXPECTED, node.file, int(node.line));
            return;
        }
        const ConcreteNode& var = *node.children.front();
        const ConcreteNode& val = *node.children.back();
        if (var.type != CNT_VARIABLE) {
            mCompiler->addError(ScriptCompiler::CE_VARIABLEEXPECTED, var.file, int(var.line));
            return;
        }
        // Only a word or quote will do, so one variable cannot be assigned from another here.
        if (!isText(val)) {
            mCompiler->addError(ScriptCompiler::CE_STRINGEXPECTED, val.file, int(val.line));
            return;
        }
        if (parent && parent->type == ANT_OBJECT)
            static_cast<ObjectAbstractNode*>(parent)->setVariable(var.token, val.token);
        else
            mCompiler->mEnv[var.token] = val.token;
        return;
    }
    if (node.type == CNT_IMPORT) {
        if (node.children.size() != 2) {
            mCompiler->addError(ScriptCompiler::CE_FEWERPARAMETERSEXPECTED, node.file, int(node.line));
            return;
        }
        const ConcreteNode& target = *node.children.front();
        const ConcreteNode& source = *node.children.back();
        if (!isText(target) || !isText(source)) {
            mCompiler->addError(ScriptCompiler::CE_STRINGEXPECTED, node.file, int(node.line));
            return;
        }
        SharedPtr<ImportAbstractNode> imp = located(new ImportAbstractNode, node);
        imp->parent = parent;
        imp->target = target.token;
        imp->source = source.token;
        out.push_back(imp);
        return;
    }
    const size_t n = node.children.size();
    // An object is recognised by its last two children, the opening and closing brace. This test
    // has to precede the property test, because an object's first token is normally a word too and
    // would pass as a property name.
    if (n >= 2 && node.children.back()->type == CNT_RBRACE && (*std::prev(node.children.end(), 2))->type == CNT_LBRACE) {
        object(node, parent, out);
        return;
    }
    if (isText(node)) {
        SharedPtr<PropertyAbstractNode> prop = located(new PropertyAbstractNode(parent), node);
        prop->name = node.token;
        // The name is looked up even when it is quoted, unlike the values that follow it.
        prop->id = mCompiler->getKeywordId(node.token);
        for (const ConcreteNodePtr& child : node.children) {
            if (child->type == CNT_LBRACE || child->type == CNT_RBRACE) {
                // Only hand-built trees get here; the parser never leaves a lone brace in a header.
                mCompiler->addError(ScriptCompiler::CE_UNEXPECTEDTOKEN, child->file, int(child->line),
                                    "token \"" + child->token + "\" is not recognized");
                continue;
            }
            prop->values.push_back(value(*child, prop.get()));
        }
        out.push_back(prop);
        return;
    }
    if (node.type == CNT_VARIABLE) {
        out.push_back(value(node, parent));
        return;
    }
    mCompiler->addError(ScriptCompiler::CE_UNEXPECTEDTOKEN, node.file, int(node.line),
                        "token \"" + node.token + "\" is not recognized");
}

void AbstractTreeBuilder::object(const ConcreteNode& node, AbstractNode* parent, AbstractNodeList& out) {
    SharedPtr<ObjectAbstractNode> obj = located(new ObjectAbstractNode(parent), node);
    auto it = node.children.begin();
    // Points at the opening brace, whose children are the body; everything before it is the
    // header. The caller has already checked that the two braces are there.
    const auto headerEnd = std::prev(node.children.end(), 2);
    // Here the class is the first child rather than the node's own token: "abstract material Foo {
    // }" gives class material and name Foo.
    if (node.type == CNT_WORD && node.token == "abstract") {
        if (it == headerEnd || !isText(**it)) {
            mCompiler->addError(ScriptCompiler::CE_STRINGEXPECTED, node.file, int(node.line),
                                "abstract object without a class");
            return;
        }
        obj->abstract = true;
        obj->cls = (*it)->token;
        ++it;
    } else {
        obj->cls = node.token;
    }
    obj->id = mCompiler->getKeywordId(obj->cls);

    // For a class whose name is excluded under this parent, the text is not consumed here and
    // becomes the first value below.
    if (it != headerEnd && isText(**it) && !mCompiler->isNameExcluded(obj->cls, parent)) {
        obj->name = (*it)->token;
        ++it;
    }
    for (; it != headerEnd && (*it)->type != CNT_COLON; ++it) {
        if ((*it)->type == CNT_WORD || (*it)->type == CNT_QUOTE || (*it)->type == CNT_VARIABLE)
            obj->values.push_back(value(**it, obj.get()));
    }
    if (it != headerEnd) {
        // Starts past the colon. Further colons are skipped, and an entry that is not text is
        // reported without losing the other bases.
        for (++it; it != headerEnd; ++it) {
            if (isText(**it))
                obj->bases.push_back((*it)->token);
            else if ((*it)->type != CNT_COLON)
                mCompiler->addError(ScriptCompiler::CE_STRINGEXPECTED, (*it)->file, int((*it)->line),
                                    "base object name expected, got " + (*it)->token);
        }
    }
    // Passing obj as the parent makes assignments in the body land in this object's own variables.
    // They run in source order, so a later assignment to the same name wins.
    for (const ConcreteNodePtr& child : (*headerEnd)->children) visit(*child, obj.get(), obj->children);
    out.push_back(obj);
}

} // namespace Zorv
