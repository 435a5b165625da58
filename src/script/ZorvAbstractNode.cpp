/*
 * Implements the nodes of the script tree: how they are copied and how variables are looked up
 * through enclosing objects. Nodes that own lists copy them deeply through cloneList, which points
 * each copy at its new owner; the others use their copy constructor. A cloned node keeps the
 * source's parent pointer but is not added to that parent's lists.
 */
#include "ZorvScriptCompiler.h"

namespace Zorv {

namespace {

/// Deep copies of a list, each re-parented to `parent`.
void cloneList(const AbstractNodeList& from, AbstractNodeList& to, AbstractNode* parent) {
    for (const AbstractNodePtr& node : from) {
        AbstractNodePtr copy(node->clone());
        copy->parent = parent;
        to.push_back(copy);
    }
}

} // namespace

AbstractNode::AbstractNode(AbstractNode* ptr) : parent(ptr) {}
AbstractNode::~AbstractNode() = default;

AtomAbstractNode::AtomAbstractNode(AbstractNode* ptr) : AbstractNode(ptr) { type = ANT_ATOM; }

AbstractNode* AtomAbstractNode::clone() const { return new AtomAbstractNode(*this); }

ObjectAbstractNode::ObjectAbstractNode(AbstractNode* ptr) : AbstractNode(ptr) { type = ANT_OBJECT; }

// A plain member copy would share the child nodes, and their parent pointers would still lead to
// the original object.
AbstractNode* ObjectAbstractNode::clone() const {
    ObjectAbstractNode* node = new ObjectAbstractNode(parent);
    node->file = file;
    node->line = line;
    node->context = context;
    node->name = name;
    node->cls = cls;
    node->bases = bases;
    node->id = id;
    node->abstract = abstract;
    node->mEnv = mEnv;
    cloneList(children, node->children, node);
    cloneList(values, node->values, node);
    cloneList(overrides, node->overrides, node);
    return node;
}

// Declares without overwriting: a variable that already has a value keeps it, while setVariable
// replaces it.
void ObjectAbstractNode::addVariable(const String& name) { mEnv.emplace(name, String()); }

void ObjectAbstractNode::setVariable(const String& name, const String& value) { mEnv[name] = value; }

// Climbs from this object outwards, so the nearest definition hides outer ones. The flag tells a
// variable declared empty, {true, ""}, from one not found in any enclosing object, {false, ""}.
std::pair<bool, String> ObjectAbstractNode::getVariable(const String& name) const {
    for (const AbstractNode* scope = this; scope; scope = scope->parent) {
        if (scope->type != ANT_OBJECT) continue;
        const ObjectAbstractNode* obj = static_cast<const ObjectAbstractNode*>(scope);
        auto it = obj->mEnv.find(name);
        if (it != obj->mEnv.end()) return {true, it->second};
    }
    return {false, String()};
}

PropertyAbstractNode::PropertyAbstractNode(AbstractNode* ptr) : AbstractNode(ptr) { type = ANT_PROPERTY; }

AbstractNode* PropertyAbstractNode::clone() const {
    PropertyAbstractNode* node = new PropertyAbstractNode(parent);
    node->file = file;
    node->line = line;
    node->context = context;
    node->name = name;
    node->id = id;
    cloneList(values, node->values, node);
    return node;
}

ImportAbstractNode::ImportAbstractNode() : AbstractNode(nullptr) { type = ANT_IMPORT; }

AbstractNode* ImportAbstractNode::clone() const { return new ImportAbstractNode(*this); }

VariableAccessAbstractNode::VariableAccessAbstractNode(AbstractNode* ptr) : AbstractNode(ptr) {
    type = ANT_VARIABLE_ACCESS;
}

AbstractNode* VariableAccessAbstractNode::clone() const { return new VariableAccessAbstractNode(*this); }

} // namespace Zorv
