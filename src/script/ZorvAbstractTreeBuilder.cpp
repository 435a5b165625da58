#include "ZorvAbstractTreeBuilder.h"

namespace Zorv {

namespace {

bool isText(const ConcreteNode& node) { return node.type == CNT_WORD || node.type == CNT_QUOTE; }

template <typename T> void locate(T& node, const ConcreteNode& from) {
    node.file = from.file;
    node.line = from.line;
}

} // namespace

// ---------------------------------------------------------------------------------------------
void ScriptNodeFactory::copyList(const AbstractNodeList& from, AbstractNodeList& to, AbstractNode* parent) const {
    to.reserve(to.size() + from.size());
    for (const AbstractNodePtr& node : from) to.push_back(copy(*node, parent));
}

AbstractNodePtr ScriptNodeFactory::copy(const AbstractNode& node, AbstractNode* parent) const {
    switch (node.type) {
    case ANT_ATOM: {
        const AtomAbstractNode& from = static_cast<const AtomAbstractNode&>(node);
        SharedPtr<AtomAbstractNode> to = create<AtomAbstractNode>(parent);
        to->file = from.file;
        to->line = from.line;
        to->context = from.context;
        to->value = from.value;
        to->id = from.id;
        return to;
    }
    case ANT_OBJECT: {
        const ObjectAbstractNode& from = static_cast<const ObjectAbstractNode&>(node);
        SharedPtr<ObjectAbstractNode> to = create<ObjectAbstractNode>(parent);
        to->file = from.file;
        to->line = from.line;
        to->context = from.context;
        to->name = from.name;
        to->cls = from.cls;
        to->bases = from.bases;
        to->id = from.id;
        to->abstract = from.abstract;
        to->mEnv = from.mEnv;
        copyList(from.children, to->children, to.get());
        copyList(from.values, to->values, to.get());
        copyList(from.overrides, to->overrides, to.get());
        return to;
    }
    case ANT_PROPERTY: {
        const PropertyAbstractNode& from = static_cast<const PropertyAbstractNode&>(node);
        SharedPtr<PropertyAbstractNode> to = create<PropertyAbstractNode>(parent);
        to->file = from.file;
        to->line = from.line;
        to->context = from.context;
        to->name = from.name;
        to->id = from.id;
        copyList(from.values, to->values, to.get());
        return to;
    }
    case ANT_IMPORT: {
        const ImportAbstractNode& from = static_cast<const ImportAbstractNode&>(node);
        SharedPtr<ImportAbstractNode> to = create<ImportAbstractNode>();
        to->file = from.file;
        to->line = from.line;
        to->context = from.context;
        to->parent = parent;
        to->target = from.target;
        to->source = from.source;
        return to;
    }
    case ANT_VARIABLE_ACCESS: {
        const VariableAccessAbstractNode& from = static_cast<const VariableAccessAbstractNode&>(node);
        SharedPtr<VariableAccessAbstractNode> to = create<VariableAccessAbstractNode>(parent);
        to->file = from.file;
        to->line = from.line;
        to->context = from.context;
        to->name = from.name;
        return to;
    }
    default: {
        // A node of a kind the compiler does not make copies itself.
        AbstractNodePtr to(node.clone());
        to->parent = parent;
        return to;
    }
    }
}

// ---------------------------------------------------------------------------------------------
AbstractTreeBuilder::AbstractTreeBuilder(ScriptCompiler* compiler)
    : mCompiler(compiler), mNodes(compiler->mArena.get()) {}

AbstractNodePtr AbstractTreeBuilder::value(const ConcreteNode& node, AbstractNode* parent) const {
    if (node.type == CNT_VARIABLE) {
        SharedPtr<VariableAccessAbstractNode> access = mNodes.create<VariableAccessAbstractNode>(parent);
        locate(*access, node);
        access->name = node.token;
        return access;
    }
    SharedPtr<AtomAbstractNode> atom = mNodes.create<AtomAbstractNode>(parent);
    locate(*atom, node);
    atom->value = node.token;
    if (node.type == CNT_WORD) atom->id = mCompiler->getKeywordId(node.token);
    return atom;
}

AbstractNodePtr AbstractTreeBuilder::value(const ScriptToken& token, AbstractNode* parent) const {
    if (token.type == TID_VARIABLE) {
        SharedPtr<VariableAccessAbstractNode> access = mNodes.create<VariableAccessAbstractNode>(parent);
        access->file = token.file;
        access->line = token.line;
        access->name = token.lexeme;
        return access;
    }
    SharedPtr<AtomAbstractNode> atom = mNodes.create<AtomAbstractNode>(parent);
    atom->file = token.file;
    atom->line = token.line;
    if (token.type == TID_QUOTE) {
        atom->value.assign(token.lexeme, 1, token.lexeme.size() - 2);
    } else {
        atom->value = token.lexeme;
        atom->id = mCompiler->getKeywordId(token.lexeme);
    }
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
        SharedPtr<ImportAbstractNode> imp = mNodes.create<ImportAbstractNode>();
        locate(*imp, node);
        imp->parent = parent;
        imp->target = target.token;
        imp->source = source.token;
        out.push_back(std::move(imp));
        return;
    }
    const size_t n = node.children.size();
    if (n >= 2 && node.children.back()->type == CNT_RBRACE && (*std::prev(node.children.end(), 2))->type == CNT_LBRACE) {
        object(node, parent, out);
        return;
    }
    if (isText(node)) {
        SharedPtr<PropertyAbstractNode> prop = mNodes.create<PropertyAbstractNode>(parent);
        locate(*prop, node);
        prop->name = node.token;
        prop->id = mCompiler->getKeywordId(node.token);
        prop->values.reserve(node.children.size());
        for (const ConcreteNodePtr& child : node.children) {
            if (child->type == CNT_LBRACE || child->type == CNT_RBRACE) {
                // Only hand-built trees get here; the parser never leaves a lone brace in a header.
                mCompiler->addError(ScriptCompiler::CE_UNEXPECTEDTOKEN, child->file, int(child->line),
                                    "token \"" + child->token + "\" is not recognized");
                continue;
            }
            prop->values.push_back(value(*child, prop.get()));
        }
        out.push_back(std::move(prop));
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
    SharedPtr<ObjectAbstractNode> obj = mNodes.create<ObjectAbstractNode>(parent);
    locate(*obj, node);
    auto it = node.children.begin();
    const auto headerEnd = std::prev(node.children.end(), 2);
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

    if (it != headerEnd && isText(**it) && !mCompiler->isNameExcluded(obj->cls, parent)) {
        obj->name = (*it)->token;
        ++it;
    }
    for (; it != headerEnd && (*it)->type != CNT_COLON; ++it) {
        if ((*it)->type == CNT_WORD || (*it)->type == CNT_QUOTE || (*it)->type == CNT_VARIABLE)
            obj->values.push_back(value(**it, obj.get()));
    }
    if (it != headerEnd) {
        for (++it; it != headerEnd; ++it) {
            if (isText(**it))
                obj->bases.push_back((*it)->token);
            else if ((*it)->type != CNT_COLON)
                mCompiler->addError(ScriptCompiler::CE_STRINGEXPECTED, (*it)->file, int((*it)->line),
                                    "base object name expected, got " + (*it)->token);
        }
    }
    const ConcreteNodeList& body = (*headerEnd)->children;
    obj->children.reserve(body.size());
    for (const ConcreteNodePtr& child : body) visit(*child, obj.get(), obj->children);
    out.push_back(std::move(obj));
}

} // namespace Zorv
