/*
 * Turns script text or a parsed tree into an abstract syntax tree, resolves it in place and hands
 * the outer nodes to translators. The passes run in a fixed order: imports are loaded and filed by
 * name, base objects are copied into the objects that derive from them, and variable accesses are
 * replaced by their values. Errors given to addError collect in one list and do not stop the run;
 * a compile succeeds when that list is empty. Trees live in a reusable arena, so the tables that
 * point into it are emptied before it is recycled.
 */
#include "ZorvScriptCompiler.h"

#include <algorithm>
#include <iterator>
#include <set>

#include "ZorvAbstractTreeBuilder.h"
#include "ZorvScriptArena.h"
#include "ZorvDataStream.h"
#include "ZorvException.h"
#include "ZorvLogManager.h"
#include "ZorvResourceGroupManager.h"
#include "ZorvScriptTranslator.h"
#include "ZorvStringConverter.h"
#include "ZorvStringUtil.h"

namespace Zorv {

namespace {

// Builds one line such as "Compiler error: number expected in a.material(12): size"; the last part
// is left out when msg is empty. Without a log manager nothing is written, though an error that
// came through addError is already stored in mErrors.
void logCompileError(uint32 code, const String& file, int line, const String& msg) {
    LogManager* log = LogManager::getSingletonPtr();
    if (!log) return;
    String text = "Compiler error: " + ScriptCompiler::formatErrorCode(code) + " in " + file + "(" +
                  StringConverter::toString(line) + ")";
    if (!msg.empty()) text += ": " + msg;
    log->logMessage(text, MESSAGE_NORMAL);
}

// Gives null for an empty pointer as well as for other node types, so callers need one test only.
// The raw pointer is good only as long as something else holds the node.
ObjectAbstractNode* asObject(const AbstractNodePtr& node) {
    return node && node->type == ANT_OBJECT ? static_cast<ObjectAbstractNode*>(node.get()) : nullptr;
}

/// What copying a tree costs: its nodes and the bytes of the strings each copy duplicates.
struct CopySize {
    size_t nodes = 0;
    size_t bytes = 0;
};

// Declared ahead because the two overloads call each other: a node measures its lists, a list
// measures its nodes.
void measure(const AbstractNodeList& nodes, CopySize& size);

// Adds to size instead of setting it, so one CopySize sums a whole subtree. An object whose only
// content is a property with two plain values counts as 1 + 1 + 2 = 4 nodes.
void measure(const AbstractNode& node, CopySize& size) {
    ++size.nodes;
    size.bytes += node.file.size() + node.getValue().size();
    if (node.type == ANT_OBJECT) {
        const ObjectAbstractNode& obj = static_cast<const ObjectAbstractNode&>(node);
        size.bytes += obj.name.size();
        for (const String& base : obj.bases) size.bytes += base.size();
        for (const auto& var : obj.getVariables()) size.bytes += var.first.size() + var.second.size();
        measure(obj.children, size);
        measure(obj.values, size);
        measure(obj.overrides, size);
    } else if (node.type == ANT_PROPERTY) {
        measure(static_cast<const PropertyAbstractNode&>(node).values, size);
    }
}

// Entries must not be null here: they are dereferenced without a test.
void measure(const AbstractNodeList& nodes, CopySize& size) {
    for (const AbstractNodePtr& node : nodes) measure(*node, size);
}

} // namespace

// ---------------------------------------------------------------------------------------------
ScriptCompilerListener::~ScriptCompilerListener() = default;

// A null result makes loadImportPath look for the file in the resource group instead.
ConcreteNodeListPtr ScriptCompilerListener::importFile(ScriptCompiler*, const String&) { return ConcreteNodeListPtr(); }

void ScriptCompilerListener::preConversion(ScriptCompiler*, ConcreteNodeListPtr) {}

// Returning false skips translation, but compile still reports success if no error was added.
bool ScriptCompilerListener::postConversion(ScriptCompiler*, const AbstractNodeListPtr&) { return true; }

// An override replaces the logging, since addError writes to the log by itself only when no
// listener is set.
void ScriptCompilerListener::handleError(ScriptCompiler*, uint32 code, const String& file, int line,
                                         const String& msg) {
    logCompileError(code, file, line, msg);
}

// False means not handled: isNameExcluded then ignores the result value and applies its built-in
// rules.
bool ScriptCompilerListener::handleEvent(ScriptCompiler*, ScriptCompilerEvent*, void*) { return false; }

// ---------------------------------------------------------------------------------------------
ScriptCompiler::ScriptCompiler() { initWordMap(); }

ScriptCompiler::~ScriptCompiler() = default;

String ScriptCompiler::formatErrorCode(uint32 code) {
    switch (code) {
    case CE_STRINGEXPECTED: return "string expected";
    case CE_NUMBEREXPECTED: return "number expected";
    case CE_FEWERPARAMETERSEXPECTED: return "fewer parameters expected";
    case CE_VARIABLEEXPECTED: return "variable expected";
    case CE_UNDEFINEDVARIABLE: return "undefined variable";
    case CE_OBJECTNAMEEXPECTED: return "object name expected";
    case CE_OBJECTALLOCATIONERROR: return "object allocation error";
    case CE_INVALIDPARAMETERS: return "invalid parameters";
    case CE_DUPLICATEOVERRIDE: return "duplicate object override";
    case CE_UNSUPPORTEDBYRENDERSYSTEM: return "object unsupported by render system";
    case CE_REFERENCETOANONEXISTINGOBJECT: return "reference to a non existing object";
    default: return "unknown error";
    }
}

// 0 stands for an unknown word, so a real keyword must not be given the id 0.
uint32 ScriptCompiler::getKeywordId(const String& word) const {
    auto it = mIds.find(word);
    return it == mIds.end() ? 0 : it->second;
}

// The error is stored before the listener is told, so a listener that reads the list finds it
// there. One call is enough to make the running compile return false, even though the later passes
// and the translation still go on.
void ScriptCompiler::addError(uint32 code, const String& file, int line, const String& msg) {
    ErrorPtr err(new Error);
    err->code = code;
    err->file = file;
    err->line = line;
    err->message = msg;
    mErrors.push_back(err);
    if (mListener)
        mListener->handleError(this, code, file, line, msg);
    else
        logCompileError(code, file, line, msg);
}

// Without a listener the event counts as unhandled and retval is left untouched, so the caller has
// to set its default beforehand.
bool ScriptCompiler::_fireEvent(ScriptCompilerEvent* evt, void* retval) {
    return mListener ? mListener->handleEvent(this, evt, retval) : false;
}

// Errors are cleared here, at the start of a run, so those of the last run stay readable until the
// next one. The counters are reset here only, which means the script and the files it imports draw
// on the same budget.
void ScriptCompiler::resetState(const String& group) {
    mGroup = group;
    mErrors.clear();
    mEnv.clear();
    mImports.clear();
    mImportRequests.clear();
    mImportTable.clear();
    mExpandedValues = 0;
    mExpandedBytes = 0;
    mInheritedNodes = 0;
    mInheritedBytes = 0;
    // Reuses the blocks saved by the last recycle when there are any, instead of allocating them
    // again.
    mArena = mSpareArena ? std::move(mSpareArena) : ScriptArena::create();
}

namespace {
/// Keeps `arena`'s blocks in `spare` when nothing points into it any more, else lets it go.
void recycle(SharedPtr<ScriptArena>& arena, SharedPtr<ScriptArena>& spare) {
    // A count of 1 means this handle is the only owner. A tree that a caller still holds, such as
    // the one _generateAST returns, keeps the count higher, and clearing the arena would destroy
    // nodes in use.
    if (arena && arena.useCount() == 1) {
        arena->clear();
        spare = std::move(arena);
    }
    arena.reset();
}
} // namespace

// Null input gives an empty list, not null, so callers can dereference the result. Null entries in
// the input are passed over.
AbstractNodeListPtr ScriptCompiler::convertToAST(const ConcreteNodeListPtr& nodes) {
    // mArena is null while _compile works on a hand-built tree; a list for an imported file is
    // then made on the heap.
    AbstractNodeListPtr result = mArena ? mArena->make<AbstractNodeList>() : AbstractNodeListPtr(new AbstractNodeList);
    if (!nodes) return result;
    result->reserve(nodes->size());
    AbstractTreeBuilder builder(this);
    for (const ConcreteNodePtr& node : *nodes)
        if (node) builder.visit(*node, nullptr, *result);
    return result;
}

// The concrete tree gets an arena of its own because it is alive while the abstract tree is built
// in mArena. An exception from the lexer, for instance for an unclosed quote, is not caught here
// and reaches the caller, whereas loadImportPath turns those of an imported file into errors.
bool ScriptCompiler::compile(const String& str, const String& source, const String& group) {
    SharedPtr<ScriptArena> arena = mSpareConcreteArena ? std::move(mSpareConcreteArena) : ScriptArena::create();
    bool ok;
    {
        ScriptLexer lexer;
        ConcreteNodeListPtr nodes = parseScriptTokens(*lexer.tokenize(str, source), *arena);
        ok = compile(nodes, group);
    }
    // The inner block has ended and released the node list, so the arena can be unshared by now
    // and its blocks kept.
    recycle(arena, mSpareConcreteArena);
    return ok;
}

bool ScriptCompiler::compile(const ConcreteNodeListPtr& nodes, const String& group) {
    resetState(group);
    if (mListener) mListener->preConversion(this, nodes);
    {
        AbstractNodeListPtr ast = convertToAST(nodes);
        // A script that imports from itself, directly or through another file, must not be read again.
        if (nodes && !nodes->empty()) mImports[nodes->front()->file] = ast;
        processPasses(*ast, true, true, true);
        if (!mListener || mListener->postConversion(this, ast)) translate(*ast);
    }
    // ast has left its scope. Were it still held, releaseTrees would find the arena shared and let
    // its blocks go instead of saving them.
    releaseTrees();
    return mErrors.empty();
}

// Works in place on a tree that belongs to the caller, so nodes is changed by the passes. The
// listener's preConversion and postConversion are not called on this path, and a null tree counts
// as success.
bool ScriptCompiler::_compile(AbstractNodeListPtr nodes, const String& group, bool doImports, bool doObjects,
                              bool doVariables) {
    resetState(group);
    if (!nodes) return true;
    // New nodes go where the tree's own are: a tree made by a compile keeps its block, one built
    // by hand gets nodes of its own (null: one by one on the heap).
    mSpareArena = std::move(mArena);
    // The arena that resetState has just set up went back to the spare slot, so a later compile
    // can still use its blocks.
    mArena = ScriptArena::holding(nodes);
    processPasses(*nodes, doImports, doObjects, doVariables);
    translate(*nodes);
    releaseTrees();
    return mErrors.empty();
}

// Stops before translation and returns the resolved tree. mGroup is handed to resetState
// unchanged, so imports are looked up in the group that was set last.
AbstractNodeListPtr ScriptCompiler::_generateAST(const String& str, const String& source, bool doImports,
                                                 bool doObjects, bool doVariables) {
    resetState(mGroup);
    ScriptLexer lexer;
    ScriptParser parser;
    AbstractNodeListPtr ast = convertToAST(parser.parse(lexer.tokenize(str, source)));
    mImports[source] = ast;
    processPasses(*ast, doImports, doObjects, doVariables);
    releaseTrees();
    return ast;
}

void ScriptCompiler::releaseTrees() {
    // The trees of this compile go now rather than at the start of the next one.
    mImportTable.clear();
    mImports.clear();
    mImportRequests.clear();
    // Has to come last: mImports and mImportTable hold pointers to nodes in the arena, and while
    // they are filled it would count as shared.
    recycle(mArena, mSpareArena);
}

// The order matters. processObjects needs the import table to find bases from other files, and
// variables come last so that an access copied from a base is resolved in the deriving object. If
// a base sets size to 1 and uses $size in a property, an object that derives from it and sets size
// to 2 gets 2. Imported trees do not go through processVariables themselves; their accesses are
// expanded where they have been copied to.
void ScriptCompiler::processPasses(AbstractNodeList& nodes, bool doImports, bool doObjects, bool doVariables) {
    if (doImports) processImports(nodes);
    if (doObjects) processObjects(nodes, nodes);
    if (doVariables) processVariables(nodes, 0);
}

// Goes through the outer list only and does not descend. Abstract objects are skipped but can
// still have served as bases, and a node for which no manager has a translator is passed over
// without an error.
void ScriptCompiler::translate(AbstractNodeList& nodes) {
    ScriptCompilerManager* manager = ScriptCompilerManager::getSingletonPtr();
    if (!manager) return;
    for (const AbstractNodePtr& node : nodes) {
        const ObjectAbstractNode* obj = asObject(node);
        if (obj && obj->abstract) continue;
        if (ScriptTranslator* translator = manager->getTranslator(node)) translator->translate(this, node);
    }
}

// ---------------------------------------------------------------------------------------------
void ScriptCompiler::processImports(AbstractNodeList& nodes) {
    // Fills mImports with the loaded trees and mImportRequests with the names wanted from them.
    collectImports(nodes);
    mImportTable.clear();
    for (const auto& request : mImportRequests) {
        auto loaded = mImports.find(request.first);
        // A null tree marks a file that failed to load; its error has been reported already.
        if (loaded == mImports.end() || !loaded->second) continue;
        const AbstractNodeList& fileNodes = *loaded->second;
        if (request.second == "*") {
            // Requests are put in front of those handled before, and indexByName keeps the last
            // node of a name. On a clash between two files, the request handled first therefore
            // supplies the base.
            mImportTable.insert(mImportTable.begin(), fileNodes.begin(), fileNodes.end());
        } else if (AbstractNodePtr target = locateTarget(fileNodes, request.second)) {
            mImportTable.insert(mImportTable.begin(), target);
        }
    }
    // Imported bases may derive from objects of their own or other imported files; resolve that
    // before the importing script uses them.
    for (const auto& loaded : mImports)
        if (loaded.second && loaded.second.get() != &nodes) processObjects(*loaded.second, *loaded.second);
}

// loadImportPath calls this too for the file it has read, so the requests of nested imports end up
// in the same tables.
void ScriptCompiler::collectImports(AbstractNodeList& nodes) {
    for (auto it = nodes.begin(); it != nodes.end();) {
        if ((*it)->type != ANT_IMPORT) {
            ++it;
            continue;
        }
        const ImportAbstractNode& imp = static_cast<const ImportAbstractNode&>(**it);
        if (mImports.find(imp.source) == mImports.end()) {
            // Marked before loading so that files importing each other stop here.
            mImports[imp.source] = AbstractNodeListPtr();
            // A failed load stores null, and the entry still counts as found above, so importing a
            // missing file twice gives one error, not two.
            mImports[imp.source] = loadImportPath(imp.source, imp);
        }
        // A request is kept only if it adds something: a name is dropped when "*" or the same name
        // is already filed, and "*" removes the single names. Importing a, then b, then * from one
        // file leaves the single request *.
        auto range = mImportRequests.equal_range(imp.source);
        bool covered = false;
        for (auto r = range.first; r != range.second; ++r)
            if (r->second == "*" || r->second == imp.target) covered = true;
        if (!covered) {
            if (imp.target == "*") mImportRequests.erase(imp.source);
            mImportRequests.emplace(imp.source, imp.target);
        }
        // imp refers to the node that is erased here, so it must not be used after this line.
        it = nodes.erase(it);
    }
}

// The listener is asked first, the resource group mGroup second. On failure the result is null and
// the error is placed at the import statement, not at a position inside the file that could not be
// read.
AbstractNodeListPtr ScriptCompiler::loadImportPath(const String& name, const AbstractNode& importNode) {
    ConcreteNodeListPtr cnodes;
    if (mListener) cnodes = mListener->importFile(this, name);
    if (!cnodes) {
        ResourceGroupManager* rgm = ResourceGroupManager::getSingletonPtr();
        try {
            if (!rgm || !rgm->resourceExists(mGroup, name)) {
                addError(CE_REFERENCETOANONEXISTINGOBJECT, importNode.file, int(importNode.line),
                         "import source \"" + name + "\" not found in resource group \"" + mGroup + "\"");
                return AbstractNodeListPtr();
            }
            DataStreamPtr stream = rgm->openResource(name, mGroup, false);
            if (!stream) {
                addError(CE_REFERENCETOANONEXISTINGOBJECT, importNode.file, int(importNode.line),
                         "import source \"" + name + "\" cannot be opened");
                return AbstractNodeListPtr();
            }
            ScriptLexer lexer;
            ScriptParser parser;
            cnodes = parser.parse(lexer.tokenize(stream->getAsString(), name));
        } catch (const Exception& e) {
            // A broken imported file must not abort the file that imports it.
            addError(CE_INVALIDPARAMETERS, importNode.file, int(importNode.line),
                     "import source \"" + name + "\": " + e.getDescription());
            return AbstractNodeListPtr();
        }
    }
    AbstractNodeListPtr ast = convertToAST(cnodes);
    // Takes the import nodes out of the new tree and loads what they name, so the returned tree is
    // ready for processObjects.
    collectImports(*ast);
    return ast;
}

// The last object of that name wins, as it does in indexByName, so importing one name and
// importing "*" pick the same definition.
AbstractNodePtr ScriptCompiler::locateTarget(const AbstractNodeList& nodes, const String& target) {
    AbstractNodePtr found;
    for (const AbstractNodePtr& node : nodes) {
        const ObjectAbstractNode* obj = asObject(node);
        if (obj && obj->name == target) found = node;
    }
    return found;
}

// ---------------------------------------------------------------------------------------------
ScriptCompiler::NameIndex ScriptCompiler::indexByName(const AbstractNodeList& nodes) {
    // A later object replaces an earlier one of the same name, so among duplicates the last
    // definition is the one that gets copied as a base.
    NameIndex index;
    for (const AbstractNodePtr& node : nodes)
        if (const ObjectAbstractNode* obj = asObject(node)) index[obj->name] = node;
    return index;
}

// Both indexes stay valid through the whole recursion, because expansion changes the objects in
// place and leaves the lists they were built from alone.
void ScriptCompiler::processObjects(AbstractNodeList& nodes, const AbstractNodeList& top) {
    // Indexed once: a linear search per base makes large scripts quadratic.
    std::vector<const AbstractNode*> active;
    processObjects(nodes, indexByName(top), indexByName(mImportTable), active);
}

// Objects are expanded in list order, so a base that stands earlier in the same outer list is
// copied with its own inheritance already merged. active holds the bases copied into the objects
// around the current one.
void ScriptCompiler::processObjects(AbstractNodeList& nodes, const NameIndex& top, const NameIndex& imports,
                                    std::vector<const AbstractNode*>& active) {
    for (const AbstractNodePtr& node : nodes) {
        // Over budget: reported once where it happened, the rest stays as it is.
        if (mInheritedNodes > MAX_INHERITED_NODES || mInheritedBytes > MAX_INHERITED_BYTES) return;
        ObjectAbstractNode* obj = asObject(node);
        if (!obj) continue;
        const size_t activeBefore = active.size();
        for (const String& base : obj->bases) {
            const AbstractNodePtr* target = nullptr;
            // Objects of the file itself hide imported ones of the same name.
            auto inTop = top.find(base);
            if (inTop != top.end()) {
                target = &inTop->second;
            } else {
                auto imported = imports.find(base);
                if (imported != imports.end()) target = &imported->second;
            }
            if (!target) {
                addError(CE_OBJECTBASENOTFOUND, obj->file, int(obj->line),
                         "base object named \"" + base + "\" not found in script definition");
                continue;
            }
            // A base that contains this object, or whose copy is being expanded around it, would be
            // copied into itself again and again.
            bool recursive = std::find(active.begin(), active.end(), target->get()) != active.end();
            // If a contains b and b derives from a, the walk goes from b to its parent a and meets
            // the target. The search in active covers what the walk cannot see: x has a child that
            // derives from y, and y has a child that derives from x. The parents of such copies no
            // longer lead to the base they came from.
            for (const AbstractNode* p = obj; p && !recursive; p = p->parent) recursive = p == target->get();
            if (recursive) {
                addError(CE_INVALIDPARAMETERS, obj->file, int(obj->line),
                         "base object named \"" + base + "\" is inherited recursively");
                continue;
            }
            CopySize copied;
            // Measured and charged before copying, so the base that would break the limit is not
            // copied. Nesting makes the limit necessary: ten levels, each with two children that
            // derive from the level below, hold 2^10 = 1024 copies of the lowest one.
            measure(**target, copied);
            mInheritedNodes += copied.nodes;
            mInheritedBytes += copied.bytes;
            if (mInheritedNodes > MAX_INHERITED_NODES) {
                addError(CE_INVALIDPARAMETERS, obj->file, int(obj->line),
                         "base objects copy more than " + StringConverter::toString(unsigned(MAX_INHERITED_NODES)) +
                             " nodes");
                return;
            }
            if (mInheritedBytes > MAX_INHERITED_BYTES) {
                addError(CE_INVALIDPARAMETERS, obj->file, int(obj->line),
                         "base objects copy more than " + StringConverter::toString(unsigned(MAX_INHERITED_BYTES)) +
                             " bytes");
                return;
            }
            overlayObject(*target, *obj);
            active.push_back(target->get());
        }
        // Runs after the bases are merged, so it also expands the child objects that came from
        // them and merges the overrides that overlayOwned has put into a child.
        processObjects(obj->children, top, imports, active);
        // The bases count as active for the children only; a sibling of this object may use them
        // again.
        active.resize(activeBefore);
        // Inherited properties go first so that the object's own ones, read later, win.
        if (!obj->overrides.empty()) {
            ScriptNodeFactory factory(mArena.get());
            // With bases a and b, overrides holds the properties of a and then those of b, so the
            // merged order is a, b, own, and a later base beats an earlier one.
            AbstractNodeList merged;
            merged.reserve(obj->overrides.size() + obj->children.size());
            for (const AbstractNodePtr& inherited : obj->overrides) merged.push_back(factory.stored(inherited));
            for (AbstractNodePtr& own : obj->children) merged.push_back(std::move(own));
            obj->children.swap(merged);
        }
    }
}

void ScriptCompiler::overlayObject(const AbstractNodePtr& source, ObjectAbstractNode& dest) {
    // Work on a copy: the base may be the object itself or one of its ancestors. The copy's
    // pieces move into the object, so each base node is copied once.
    ScriptNodeFactory factory(mArena.get());
    AbstractNodePtr copy = factory.copy(*source, source->parent);
    overlayOwned(static_cast<ObjectAbstractNode&>(*copy), dest);
}

// Moves the children out of src, which must therefore be a private copy. Child objects of both
// sides are paired, by name first and then by order, and each pair is merged by the same method.
// Base children without a partner move over whole.
void ScriptCompiler::overlayOwned(ObjectAbstractNode& src, ObjectAbstractNode& dest) {
    ScriptNodeFactory factory(mArena.get());
    // Only variables that dest lacks are taken. With several bases, the first one to define a
    // variable sets it, whereas for properties the last base wins.
    for (const auto& var : src.getVariables())
        if (dest.getVariables().find(var.first) == dest.getVariables().end()) dest.setVariable(var.first, var.second);

    // partner is the child of dest that this base child is merged into, or null as long as there
    // is none.
    struct Candidate {
        AbstractNodePtr node;
        AbstractNode* partner;
    };
    std::vector<Candidate> candidates;
    dest.overrides.reserve(dest.overrides.size() + src.children.size());
    for (AbstractNodePtr& child : src.children) {
        if (child->type == ANT_OBJECT) {
            candidates.push_back({std::move(child), nullptr});
        } else {
            // processVariables follows parent to find the enclosing object, so it has to lead to
            // dest and not to the copy, which is about to go away.
            child->parent = &dest;
            dest.overrides.push_back(std::move(child));
        }
    }
    src.children.clear();
    auto candidateObj = [&](size_t i) { return static_cast<ObjectAbstractNode*>(candidates[i].node.get()); };

    std::set<AbstractNode*> paired;
    // The highest candidate index paired so far. The second pass starts its search there, so
    // unnamed children do not pair with a base child that comes before one already taken.
    size_t position = 0;
    auto pair = [&](size_t i, AbstractNode* partner) {
        // A second child for the same candidate is reported, and the first pairing stands.
        if (candidates[i].partner) {
            addError(CE_DUPLICATEOVERRIDE, partner->file, int(partner->line),
                     static_cast<ObjectAbstractNode*>(partner)->name);
            return;
        }
        candidates[i].partner = partner;
        paired.insert(partner);
        position = std::max(position, i);
    };

    // First pass, for children with a name. A plain name takes the first candidate of the same
    // class and name. A name with a star is replaced by one copy of the child per match: with base
    // children a1, a2 and b, a child named a* becomes a1 and a2. Without a match it is simply
    // removed.
    for (size_t at = 0; at < dest.children.size();) {
        ObjectAbstractNode* child = asObject(dest.children[at]);
        if (!child || child->name.empty()) {
            ++at;
            continue;
        }
        if (child->name.find('*') == String::npos) {
            for (size_t i = 0; i < candidates.size(); ++i) {
                if (candidateObj(i)->cls == child->cls && candidateObj(i)->name == child->name) {
                    pair(i, child);
                    break;
                }
            }
            ++at;
            continue;
        }
        // Held while the copies of the wildcard object are made and it leaves the list.
        const AbstractNodePtr wildcard = dest.children[at];
        for (size_t i = 0; i < candidates.size(); ++i) {
            ObjectAbstractNode* cand = candidateObj(i);
            if (cand->cls != child->cls) continue;
            // A lone star also matches unnamed candidates, which other patterns pass over.
            const bool matches = child->name == "*" || (!cand->name.empty() && StringUtil::match(cand->name, child->name, true));
            if (!matches) continue;
            AbstractNodePtr named = factory.copy(*child, child->parent);
            static_cast<ObjectAbstractNode*>(named.get())->name = cand->name;
            AbstractNode* partner = named.get();
            dest.children.insert(dest.children.begin() + std::ptrdiff_t(at), std::move(named));
            // Each insertion pushes the wildcard one place back, and at follows it. The erase
            // after the loop thus removes the wildcard and leaves at on the next child.
            ++at;
            pair(i, partner);
        }
        dest.children.erase(dest.children.begin() + std::ptrdiff_t(at));
    }

    // Second pass, for children still unpaired, named ones included: they take the next free
    // unnamed candidate of their class. With unnamed base passes 0 and 1 and two unnamed passes in
    // dest, the first takes 0, and the second finds 0 taken and gets 1.
    for (const AbstractNodePtr& node : dest.children) {
        ObjectAbstractNode* child = asObject(node);
        if (!child || paired.count(child)) continue;
        for (size_t i = position; i < candidates.size(); ++i) {
            if (!candidates[i].partner && candidateObj(i)->name.empty() && candidateObj(i)->cls == child->cls) {
                pair(i, child);
                break;
            }
        }
    }

    // A base child without a partner goes right behind the base sibling before it. With base
    // children A, B, C and own children B, D, A goes in at 0, B is merged where it stands at 1,
    // and C goes in at 2, which gives A, B, C, D.
    size_t insertAt = 0;
    for (Candidate& cand : candidates) {
        if (cand.partner) {
            overlayOwned(*static_cast<ObjectAbstractNode*>(cand.node.get()),
                         *static_cast<ObjectAbstractNode*>(cand.partner));
            // Looked up afresh, since earlier insertions have shifted the children.
            insertAt = dest.children.size();
            for (size_t i = 0; i < dest.children.size(); ++i) {
                if (dest.children[i].get() == cand.partner) {
                    insertAt = i + 1;
                    break;
                }
            }
        } else {
            cand.node->parent = &dest;
            dest.children.insert(dest.children.begin() + std::ptrdiff_t(insertAt), std::move(cand.node));
            ++insertAt;
        }
    }
}

// ---------------------------------------------------------------------------------------------
void ScriptCompiler::processVariables(AbstractNodeList& nodes, size_t depth) {
    // An access that cannot be resolved or expanded stays in the list after its error. depth grows
    // only when the text of a value is expanded, not with the nesting of objects: if a is $b and b
    // is 1, then $a is handled at depth 0 and $b at depth 1.
    for (size_t at = 0; at < nodes.size();) {
        AbstractNode* node = nodes[at].get();
        if (node->type == ANT_OBJECT) {
            ObjectAbstractNode* obj = static_cast<ObjectAbstractNode*>(node);
            processVariables(obj->children, depth);
            processVariables(obj->values, depth);
            processVariables(obj->overrides, depth);
        } else if (node->type == ANT_PROPERTY) {
            processVariables(static_cast<PropertyAbstractNode*>(node)->values, depth);
        }
        if (node->type != ANT_VARIABLE_ACCESS) {
            ++at;
            continue;
        }
        const VariableAccessAbstractNode* access = static_cast<const VariableAccessAbstractNode*>(node);
        const AbstractNode* scope = access->parent;
        while (scope && scope->type != ANT_OBJECT) scope = scope->parent;
        std::pair<bool, String> var(false, String());
        // What the enclosing object does not supply is looked up in mEnv, which is the only source
        // for an access outside an object.
        if (scope) var = static_cast<const ObjectAbstractNode*>(scope)->getVariable(access->name);
        if (!var.first) {
            auto global = mEnv.find(access->name);
            if (global != mEnv.end()) var = {true, global->second};
        }
        if (!var.first) {
            addError(CE_UNDEFINEDVARIABLE, access->file, int(access->line), access->name);
            ++at;
            continue;
        }
        if (depth >= MAX_VARIABLE_DEPTH) {
            // Only a variable that refers to itself, directly or through others, gets this deep.
            addError(CE_INVALIDPARAMETERS, access->file, int(access->line),
                     "variable " + access->name + " refers to itself");
            ++at;
            continue;
        }
        AbstractNodeList expanded;
        try {
            // A value is a flat run of words, quotes and variables (as a parsed chunk), one node each.
            ScriptLexer lexer;
            // The value is plain text and is split into tokens here. A brace, colon or line feed
            // outside quotes leads to the exception below: a:b gives a word, a colon and a word.
            ScriptTokenListPtr tokens = lexer.tokenize(var.second, access->file);
            AbstractTreeBuilder builder(this);
            expanded.reserve(tokens->size());
            for (const ScriptToken& token : *tokens) {
                if (token.type != TID_WORD && token.type != TID_QUOTE && token.type != TID_VARIABLE)
                    ZORV_EXCEPT(Exception::ERR_INVALID_STATE,
                                "unexpected token at line " + StringConverter::toString(token.line),
                                "ScriptParser::parseChunk");
                // With the parent of the access, a variable inside the value is resolved from the
                // same object as the access itself.
                AbstractNodePtr value = builder.value(token, access->parent);
                // Tokens count their lines within the value text, but errors have to point to the
                // line of the access.
                value->line = access->line;
                expanded.push_back(std::move(value));
            }
        } catch (const Exception& e) {
            addError(CE_INVALIDPARAMETERS, access->file, int(access->line),
                     "value of variable " + access->name + ": " + e.getDescription());
            ++at;
            continue;
        }
        if (mExpandedValues > MAX_EXPANDED_VALUES || mExpandedBytes > MAX_EXPANDED_BYTES) {
            // Reported once: the accesses left over would otherwise give an error each.
            ++at;
            continue;
        }
        // Nested expansions are charged too, because values can multiply well within the depth
        // limit. If a is $b $b, b is $c $c and c is x x, one $a ends as 8 values and is charged 2
        // + 4 + 8 = 14.
        mExpandedValues += expanded.size();
        mExpandedBytes += var.second.size();
        if (mExpandedValues > MAX_EXPANDED_VALUES) {
            addError(CE_INVALIDPARAMETERS, access->file, int(access->line),
                     "variables expand to more than " +
                         StringConverter::toString(unsigned(MAX_EXPANDED_VALUES)) + " values");
            ++at;
            continue;
        }
        if (mExpandedBytes > MAX_EXPANDED_BYTES) {
            addError(CE_INVALIDPARAMETERS, access->file, int(access->line),
                     "variables expand to more than " +
                         StringConverter::toString(unsigned(MAX_EXPANDED_BYTES)) + " bytes");
            ++at;
            continue;
        }
        processVariables(expanded, depth + 1);
        // The access goes last: in a hand-built tree this may free it.
        nodes.erase(nodes.begin() + std::ptrdiff_t(at));
        nodes.insert(nodes.begin() + std::ptrdiff_t(at), std::make_move_iterator(expanded.begin()),
                     std::make_move_iterator(expanded.end()));
        // Moving the nodes out leaves the size of expanded as it was, so this steps over the
        // inserted nodes, which are already resolved. An empty value adds 0, and the access just
        // disappears.
        at += expanded.size();
    }
}

// A listener that handles the event decides alone. Otherwise the class must be one of those below
// and have the matching container at some level above it: a pass inside a compositor gives true, a
// pass with only a material above it gives false.
bool ScriptCompiler::isNameExcluded(const String& cls, AbstractNode* parent) {
    if (mListener) {
        ProcessNameExclusionScriptCompilerEvent evt(cls, parent);
        bool excluded = false;
        if (mListener->handleEvent(this, &evt, &excluded)) return excluded;
    }

    const char* container = nullptr;
    if (cls == "emitter" || cls == "affector")
        container = "particle_system";
    else if (cls == "pass")
        container = "compositor";
    else if (cls == "texture_source")
        container = "texture_unit";
    if (!container) return false;
    for (const AbstractNode* p = parent; p; p = p->parent)
        if (p->type == ANT_OBJECT && static_cast<const ObjectAbstractNode*>(p)->cls == container) return true;
    return false;
}

} // namespace Zorv
