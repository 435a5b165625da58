/**
 * @file ZorvScriptCompiler.h
 * @brief The abstract syntax tree of scripts, the compiler that builds it, its listener and its manager.
 */
#ifndef ZORV_SCRIPTCOMPILER_H
#define ZORV_SCRIPTCOMPILER_H

#include "ZorvAny.h"
#include "ZorvCommon.h"
#include "ZorvScriptLoader.h"
#include "ZorvScriptParser.h"
#include "ZorvSingleton.h"

#include <list>
#include <map>
#include <memory>
#include <unordered_map>
#include <vector>

namespace Zorv {

/// The kinds of abstract node; the values are part of the interface.
enum AbstractNodeType {
    ANT_UNKNOWN = 0,
    ANT_ATOM = 1,
    ANT_OBJECT = 2,
    ANT_PROPERTY = 3,
    ANT_IMPORT = 4,
    ANT_VARIABLE_SET = 5, ///< not produced by the compiler
    ANT_VARIABLE_ACCESS = 6
};

class AbstractNode;
class ScriptArena;
class ScriptNodeFactory;
typedef SharedPtr<AbstractNode> AbstractNodePtr;
typedef std::vector<AbstractNodePtr> AbstractNodeList;
typedef SharedPtr<AbstractNodeList> AbstractNodeListPtr;

/**
 * @brief The base of every abstract node: where it came from, its kind, its parent and a free context.
 *
 * The compiler makes the nodes of one compile in one block, which lives while any pointer to the
 * tree's list or to one of its nodes is held; keep an `AbstractNodePtr` (a copy, not a reference
 * into a list) to keep a node. The pointers inside the tree's own lists do not keep it alive: a
 * node put into a list of the tree must not be a copy of another node of the same tree (copy it
 * with `clone` instead).
 */
class ZORV_EXPORT AbstractNode {
public:
    explicit AbstractNode(AbstractNode* ptr);
    virtual ~AbstractNode();
    /// A deep copy; its parent is the same as this node's.
    virtual AbstractNode* clone() const = 0;
    virtual const String& getValue() const = 0;

    String file;
    uint32 line = 0;
    AbstractNodeType type = ANT_UNKNOWN;
    AbstractNode* parent = nullptr; ///< not owned
    Any context;                    ///< free for translators
};

/// @brief A single value: a word (with its keyword id) or the text of a quote.
class ZORV_EXPORT AtomAbstractNode : public AbstractNode {
public:
    explicit AtomAbstractNode(AbstractNode* ptr);
    AbstractNode* clone() const override;
    const String& getValue() const override { return value; }

    String value;
    uint32 id = 0; ///< keyword id, 0 when the value is no keyword
};

/// @brief An object: "class name values : bases { children }".
class ZORV_EXPORT ObjectAbstractNode : public AbstractNode {
public:
    explicit ObjectAbstractNode(AbstractNode* ptr);
    AbstractNode* clone() const override;
    const String& getValue() const override { return cls; }

    void addVariable(const String& name);
    void setVariable(const String& name, const String& value);
    /// Searches this object's variables, then each enclosing object's; `first` tells whether found.
    std::pair<bool, String> getVariable(const String& name) const;
    const std::map<String, String>& getVariables() const { return mEnv; }

    String name;
    String cls;
    std::vector<String> bases;
    uint32 id = 0;
    bool abstract = false;
    AbstractNodeList children;
    AbstractNodeList values;
    AbstractNodeList overrides; ///< inherited non-object children

private:
    friend class ScriptNodeFactory;
    std::map<String, String> mEnv;
};

/// @brief A property: a name (with its keyword id) and its values.
class ZORV_EXPORT PropertyAbstractNode : public AbstractNode {
public:
    explicit PropertyAbstractNode(AbstractNode* ptr);
    AbstractNode* clone() const override;
    const String& getValue() const override { return name; }

    String name;
    uint32 id = 0;
    AbstractNodeList values;
};

/// @brief "import target from source".
class ZORV_EXPORT ImportAbstractNode : public AbstractNode {
public:
    ImportAbstractNode();
    AbstractNode* clone() const override;
    const String& getValue() const override { return target; }

    String target;
    String source;
};

/// @brief A use of a variable, replaced by the variable's value during compilation.
class ZORV_EXPORT VariableAccessAbstractNode : public AbstractNode {
public:
    explicit VariableAccessAbstractNode(AbstractNode* ptr);
    AbstractNode* clone() const override;
    const String& getValue() const override { return name; }

    String name;
};

/// @brief Something the compiler or a translator asks the listener about, identified by its type text.
class ZORV_EXPORT ScriptCompilerEvent {
public:
    explicit ScriptCompilerEvent(const String& type) : mType(type) {}
    virtual ~ScriptCompilerEvent();
    String mType;
};

/// @brief Asks whether the first value of an object of class `mClass` inside `mParent` is not a name.
class ZORV_EXPORT ProcessNameExclusionScriptCompilerEvent : public ScriptCompilerEvent {
public:
    static const String eventType; ///< "processNameExclusion"
    ProcessNameExclusionScriptCompilerEvent(const String& cls, AbstractNode* parent)
        : ScriptCompilerEvent(eventType), mClass(cls), mParent(parent) {}
    String mClass;
    AbstractNode* mParent; ///< the enclosing object, or null at top level
};

/// @brief Lets the listener rename a texture, material, GPU program or compositor before it is used.
class ZORV_EXPORT ProcessResourceNameScriptCompilerEvent : public ScriptCompilerEvent {
public:
    enum ResourceType { TEXTURE = 0, MATERIAL = 1, GPU_PROGRAM = 2, COMPOSITOR = 3 };
    static const String eventType; ///< "processResourceName"
    ProcessResourceNameScriptCompilerEvent(ResourceType resourceType, const String& name)
        : ScriptCompilerEvent(eventType), mResourceType(resourceType), mName(name) {}
    ResourceType mResourceType;
    String mName; ///< the listener may replace it
};

/// @brief Lets the listener change a material's texture aliases before they are applied.
class ZORV_EXPORT PreApplyTextureAliasesScriptCompilerEvent : public ScriptCompilerEvent {
public:
    static const String eventType; ///< "preApplyTextureAliases"
    PreApplyTextureAliasesScriptCompilerEvent(Material* material, std::map<String, String>* aliases)
        : ScriptCompilerEvent(eventType), mMaterial(material), mAliases(aliases) {}
    Material* mMaterial;
    std::map<String, String>* mAliases;
};

/// @brief The base of the events that let the listener supply an object a translator would create.
class ZORV_EXPORT CreateObjectScriptCompilerEvent : public ScriptCompilerEvent {
public:
    CreateObjectScriptCompilerEvent(const String& type, const String& file, const String& name, const String& group)
        : ScriptCompilerEvent(type), mFile(file), mName(name), mResourceGroup(group) {}
    String mFile, mName, mResourceGroup;
};

/// @brief "createMaterial": the result is the material to fill.
class ZORV_EXPORT CreateMaterialScriptCompilerEvent : public CreateObjectScriptCompilerEvent {
public:
    static const String eventType; ///< "createMaterial"
    CreateMaterialScriptCompilerEvent(const String& file, const String& name, const String& group)
        : CreateObjectScriptCompilerEvent(eventType, file, name, group) {}
};

/// @brief "createGpuProgram": the result is the low-level program.
class ZORV_EXPORT CreateGpuProgramScriptCompilerEvent : public CreateObjectScriptCompilerEvent {
public:
    static const String eventType; ///< "createGpuProgram"
    CreateGpuProgramScriptCompilerEvent(const String& file, const String& name, const String& group,
                                        const String& source, const String& syntax, GpuProgramType programType)
        : CreateObjectScriptCompilerEvent(eventType, file, name, group), mSource(source), mSyntax(syntax),
          mProgramType(programType) {}
    String mSource, mSyntax;
    GpuProgramType mProgramType;
};

/// @brief "createHighLevelGpuProgram": the result is the high-level program.
class ZORV_EXPORT CreateHighLevelGpuProgramScriptCompilerEvent : public CreateObjectScriptCompilerEvent {
public:
    static const String eventType; ///< "createHighLevelGpuProgram"
    CreateHighLevelGpuProgramScriptCompilerEvent(const String& file, const String& name, const String& group,
                                                 const String& source, const String& language,
                                                 GpuProgramType programType)
        : CreateObjectScriptCompilerEvent(eventType, file, name, group), mSource(source), mLanguage(language),
          mProgramType(programType) {}
    String mSource, mLanguage;
    GpuProgramType mProgramType;
};

/// @brief "createGpuSharedParameters": the result is the shared parameter set.
class ZORV_EXPORT CreateGpuSharedParametersScriptCompilerEvent : public CreateObjectScriptCompilerEvent {
public:
    static const String eventType; ///< "createGpuSharedParameters"
    CreateGpuSharedParametersScriptCompilerEvent(const String& file, const String& name, const String& group)
        : CreateObjectScriptCompilerEvent(eventType, file, name, group) {}
};

/// @brief "createParticleSystem": the result is the particle system template.
class ZORV_EXPORT CreateParticleSystemScriptCompilerEvent : public CreateObjectScriptCompilerEvent {
public:
    static const String eventType; ///< "createParticleSystem"
    CreateParticleSystemScriptCompilerEvent(const String& file, const String& name, const String& group)
        : CreateObjectScriptCompilerEvent(eventType, file, name, group) {}
};

/// @brief "createCompositor": the result is the compositor.
class ZORV_EXPORT CreateCompositorScriptCompilerEvent : public CreateObjectScriptCompilerEvent {
public:
    static const String eventType; ///< "createCompositor"
    CreateCompositorScriptCompilerEvent(const String& file, const String& name, const String& group)
        : CreateObjectScriptCompilerEvent(eventType, file, name, group) {}
};

class ScriptCompiler;

/// @brief Hooks into compilation; every hook has a default that changes nothing.
class ZORV_EXPORT ScriptCompilerListener {
public:
    virtual ~ScriptCompilerListener();
    /// Concrete nodes to use for an import instead of opening the file; null for the default.
    virtual ConcreteNodeListPtr importFile(ScriptCompiler* compiler, const String& name);
    virtual void preConversion(ScriptCompiler* compiler, ConcreteNodeListPtr nodes);
    /// False stops the compile before translation.
    virtual bool postConversion(ScriptCompiler* compiler, const AbstractNodeListPtr& nodes);
    /// Default: logs the error as the compiler does without a listener.
    virtual void handleError(ScriptCompiler* compiler, uint32 code, const String& file, int line,
                             const String& msg);
    /// True when the listener handled the event and filled `retval` (whose type the event defines).
    virtual bool handleEvent(ScriptCompiler* compiler, ScriptCompilerEvent* evt, void* retval);
};

/**
 * @brief Compiles script text into an abstract tree and hands its objects to the translators.
 *
 * Errors never throw: each is recorded, reported to the listener (or the log) and the compile goes
 * on with the next node. Only the lexer and parser throw, for text that cannot be read at all.
 */
class ZORV_EXPORT ScriptCompiler {
public:
    /// Error codes; the values are part of the interface.
    enum {
        CE_STRINGEXPECTED = 0,
        CE_NUMBEREXPECTED = 1,
        CE_FEWERPARAMETERSEXPECTED = 2,
        CE_VARIABLEEXPECTED = 3,
        CE_UNDEFINEDVARIABLE = 4,
        CE_OBJECTNAMEEXPECTED = 5,
        CE_OBJECTALLOCATIONERROR = 6,
        CE_INVALIDPARAMETERS = 7,
        CE_DUPLICATEOVERRIDE = 8,
        CE_UNEXPECTEDTOKEN = 9,
        CE_OBJECTBASENOTFOUND = 10,
        CE_UNSUPPORTEDBYRENDERSYSTEM = 11,
        CE_REFERENCETOANONEXISTINGOBJECT = 12
    };
    /// One recorded error.
    struct Error {
        String file, message;
        int line;
        uint32 code;
    };
    typedef SharedPtr<Error> ErrorPtr;
    typedef std::list<ErrorPtr> ErrorList;

    /// Variables, like objects, may be nested at most this deep when they refer to each other.
    static const size_t MAX_VARIABLE_DEPTH = 64;
    /// At most this many values are produced by variable expansion in one compile, so that variables
    /// that each repeat the previous one cannot grow the tree exponentially.
    static const size_t MAX_EXPANDED_VALUES = 1u << 18;
    /// At most this many nodes are copied from base objects in one compile, for the same reason.
    static const size_t MAX_INHERITED_NODES = 1u << 21;
    /// At most this many bytes of text are produced by variable expansion in one compile: a few long
    /// values repeated stay under the value count yet fill the memory.
    static const size_t MAX_EXPANDED_BYTES = 1u << 24;
    /// At most this many bytes of strings are copied from base objects in one compile, for the same reason.
    static const size_t MAX_INHERITED_BYTES = 1u << 25;

    ScriptCompiler();
    virtual ~ScriptCompiler();
    ScriptCompiler(const ScriptCompiler&) = delete;
    ScriptCompiler& operator=(const ScriptCompiler&) = delete;

    /// The text of an error code; "unknown error" for codes without one.
    static String formatErrorCode(uint32 code);

    /**
     * @brief Lexes, parses and compiles `str`; true when no error was added.
     * @throws InvalidStateException from the lexer or parser when the text cannot be read.
     */
    bool compile(const String& str, const String& source, const String& group);
    /// Compiles concrete nodes; true when no error was added.
    bool compile(const ConcreteNodeListPtr& nodes, const String& group);
    /// Imports, inheritance and variables (as asked) then translation, on an abstract tree.
    bool _compile(AbstractNodeListPtr nodes, const String& group, bool doImports = true, bool doObjects = true,
                  bool doVariables = true);
    /// The processed abstract tree of `str` without translating it.
    AbstractNodeListPtr _generateAST(const String& str, const String& source, bool doImports = false,
                                     bool doObjects = false, bool doVariables = false);

    void addError(uint32 code, const String& file, int line, const String& msg = String());
    void setListener(ScriptCompilerListener* listener) { mListener = listener; }
    ScriptCompilerListener* getListener() const { return mListener; }
    const String& getResourceGroup() const { return mGroup; }
    /// Asks the listener; false when there is none or it did not handle the event.
    bool _fireEvent(ScriptCompilerEvent* evt, void* retval);
    /// The errors of the last compile, in the order they were found.
    const ErrorList& getErrors() const { return mErrors; }
    /// The keyword id of `word`, 0 when it is no keyword.
    uint32 getKeywordId(const String& word) const;

private:
    friend class AbstractTreeBuilder;

    void initWordMap();
    AbstractNodeListPtr convertToAST(const ConcreteNodeListPtr& nodes);
    void resetState(const String& group);
    void releaseTrees();
    void processPasses(AbstractNodeList& nodes, bool doImports, bool doObjects, bool doVariables);
    void processImports(AbstractNodeList& nodes);
    void collectImports(AbstractNodeList& nodes);
    AbstractNodeListPtr loadImportPath(const String& name, const AbstractNode& importNode);
    static AbstractNodePtr locateTarget(const AbstractNodeList& nodes, const String& target);
    typedef std::map<String, AbstractNodePtr> NameIndex;
    /// The last top-level object of each name.
    static NameIndex indexByName(const AbstractNodeList& nodes);
    void processObjects(AbstractNodeList& nodes, const AbstractNodeList& top);
    void processObjects(AbstractNodeList& nodes, const NameIndex& top, const NameIndex& imports,
                        std::vector<const AbstractNode*>& active);
    void overlayObject(const AbstractNodePtr& source, ObjectAbstractNode& dest);
    void overlayOwned(ObjectAbstractNode& src, ObjectAbstractNode& dest);
    void processVariables(AbstractNodeList& nodes, size_t depth);
    bool isNameExcluded(const String& cls, AbstractNode* parent);
    void translate(AbstractNodeList& nodes);

    std::unordered_map<String, uint32> mIds;
    std::map<String, String> mEnv;
    std::map<String, AbstractNodeListPtr> mImports;
    std::multimap<String, String> mImportRequests;
    AbstractNodeList mImportTable;
    ErrorList mErrors;
    size_t mExpandedValues = 0;
    size_t mExpandedBytes = 0;
    size_t mInheritedNodes = 0;
    size_t mInheritedBytes = 0;
    String mGroup;
    ScriptCompilerListener* mListener = nullptr;
    /// Where this compile makes its nodes; null when it works on a tree someone built by hand.
    SharedPtr<ScriptArena> mArena;
    /// The blocks of the last compile's trees, kept for the next when nobody holds the trees.
    SharedPtr<ScriptArena> mSpareArena;
    SharedPtr<ScriptArena> mSpareConcreteArena;
};

class ScriptTranslator;
class ScriptTranslatorManager;

/**
 * @brief The script loader for program, material, particle, compositor and shared parameter scripts.
 *
 * Registers itself with the resource group manager (when there is one) on construction and
 * unregisters on destruction. Translator managers are not owned; the most recently added is asked
 * first.
 */
class ZORV_EXPORT ScriptCompilerManager : public Singleton<ScriptCompilerManager>, public ScriptLoader {
public:
    ScriptCompilerManager();
    ~ScriptCompilerManager() override;

    void setListener(ScriptCompilerListener* listener);
    ScriptCompilerListener* getListener() const;
    void addTranslatorManager(ScriptTranslatorManager* man);
    void removeTranslatorManager(ScriptTranslatorManager* man);
    void clearTranslatorManagers();
    /// The translator for `node` from the most recently added manager that has one, or null.
    ScriptTranslator* getTranslator(const AbstractNodePtr& node);
    /// The built-in material, program and shared parameter translators (owned by this manager).
    ScriptTranslatorManager* getBuiltinTranslatorManager() { return mBuiltinTranslatorManager.get(); }
    /// The compiler this manager parses its scripts with.
    ScriptCompiler* getCompiler() { return &mCompiler; }

    const StringVector& getScriptPatterns() const override { return mScriptPatterns; }
    /// Reads the stream whole and compiles it with the stream's name as source.
    void parseScript(DataStreamPtr& stream, const String& groupName) override;
    Real getLoadingOrder() const override { return 90.0f; }

    static ScriptCompilerManager& getSingleton();
    static ScriptCompilerManager* getSingletonPtr();

private:
    StringVector mScriptPatterns;
    std::vector<ScriptTranslatorManager*> mManagers;
    std::unique_ptr<ScriptTranslatorManager> mBuiltinTranslatorManager;
    ScriptCompiler mCompiler;
};

template <> ScriptCompilerManager* Singleton<ScriptCompilerManager>::msSingleton;

} // namespace Zorv

#endif
