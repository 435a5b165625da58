/*
 * Common part of GPU programs: holds source text, type and feature flags, offers them as text
 * parameters, and decides whether the program can run here. Loading fetches the source, hands it
 * to loadFromSource and then rebuilds the default parameters; an Exception on the way marks the
 * program as unsupported instead of reaching the caller. Parameter objects come from
 * createParameters, which gives them the program's constant definitions, its logical index maps
 * and its default values. Definitions can also come from a separate file, read when the first
 * parameter object is made.
 */
#include "ZorvGpuProgram.h"

#include <algorithm>

#include "ZorvDataStream.h"
#include "ZorvException.h"
#include "ZorvGpuProgramManager.h"
#include "ZorvLogManager.h"
#include "ZorvRenderSystem.h"
#include "ZorvResourceGroupManager.h"
#include "ZorvRoot.h"
#include "ZorvStringConverter.h"

namespace Zorv {

namespace {

void logMessage(const String& text) {
    if (LogManager* lm = LogManager::getSingletonPtr()) lm->logMessage(text);
}

// The commands receive the address of the StringInterface part of the program. Going through that
// type lets the compiler adjust the address to the whole object; a direct cast from void* would
// make no such adjustment.
GpuProgram* program(void* target) { return static_cast<GpuProgram*>(static_cast<StringInterface*>(target)); }
const GpuProgram* program(const void* target) {
    return static_cast<const GpuProgram*>(static_cast<const StringInterface*>(target));
}

// Text other than the vertex and geometry names selects a fragment program, the same fallback that
// typeToString uses.
class CmdType : public ParamCommand {
public:
    String doGet(const void* target) const override { return GpuProgram::typeToString(program(target)->getType()); }
    void doSet(void* target, const String& val) override {
        if (val == "vertex_program")
            program(target)->setType(GPT_VERTEX_PROGRAM);
        else if (val == "geometry_program")
            program(target)->setType(GPT_GEOMETRY_PROGRAM);
        else
            program(target)->setType(GPT_FRAGMENT_PROGRAM);
    }
};
class CmdSyntax : public ParamCommand {
public:
    String doGet(const void* target) const override { return program(target)->getSyntaxCode(); }
    void doSet(void* target, const String& val) override { program(target)->setSyntaxCode(val); }
};
class CmdSkeletal : public ParamCommand {
public:
    String doGet(const void* target) const override {
        return StringConverter::toString(program(target)->isSkeletalAnimationIncluded());
    }
    void doSet(void* target, const String& val) override {
        program(target)->setSkeletalAnimationIncluded(StringConverter::parseBool(val));
    }
};
class CmdMorph : public ParamCommand {
public:
    String doGet(const void* target) const override {
        return StringConverter::toString(program(target)->isMorphAnimationIncluded());
    }
    void doSet(void* target, const String& val) override {
        program(target)->setMorphAnimationIncluded(StringConverter::parseBool(val));
    }
};
// Unlike the yes/no commands around it this one carries a count: "4" stands for four poses.
class CmdPose : public ParamCommand {
public:
    String doGet(const void* target) const override {
        return StringConverter::toString(static_cast<unsigned int>(program(target)->getNumberOfPosesIncluded()));
    }
    void doSet(void* target, const String& val) override {
        program(target)->setPoseAnimationIncluded(static_cast<ushort>(StringConverter::parseUnsignedInt(val)));
    }
};
class CmdVTF : public ParamCommand {
public:
    String doGet(const void* target) const override {
        return StringConverter::toString(program(target)->isVertexTextureFetchRequired());
    }
    void doSet(void* target, const String& val) override {
        program(target)->setVertexTextureFetchRequired(StringConverter::parseBool(val));
    }
};
class CmdManualNamedConstsFile : public ParamCommand {
public:
    String doGet(const void* target) const override { return program(target)->getManualNamedConstantsFile(); }
    void doSet(void* target, const String& val) override { program(target)->setManualNamedConstantsFile(val); }
};
class CmdAdjacency : public ParamCommand {
public:
    String doGet(const void* target) const override {
        return StringConverter::toString(program(target)->isAdjacencyInfoRequired());
    }
    void doSet(void* target, const String& val) override {
        program(target)->setAdjacencyInfoRequired(StringConverter::parseBool(val));
    }
};

// Shared by all programs: the commands keep no state and work on the target passed in.
CmdType msTypeCmd;
CmdSyntax msSyntaxCmd;
CmdSkeletal msSkeletalCmd;
CmdMorph msMorphCmd;
CmdPose msPoseCmd;
CmdVTF msVTFCmd;
CmdManualNamedConstsFile msManNamedConstsFileCmd;
CmdAdjacency msAdjacencyCmd;

// Returns null while there is no Root or no render system. Callers treat that as a missing
// capability.
const RenderSystemCapabilities* currentCapabilities() {
    Root* root = Root::getSingletonPtr();
    RenderSystem* rs = root ? root->getRenderSystem() : nullptr;
    return rs ? rs->getCapabilities() : nullptr;
}

} // namespace

GpuProgram::GpuProgram(ResourceManager* creator, const String& name, ResourceHandle handle, const String& group,
                       bool isManual, ManualResourceLoader* loader)
    : Resource(creator, name, handle, group, isManual, loader) {
    // Both maps exist from the start, since createParameters and setManualNamedConstants use them
    // without a null test.
    mFloatLogicalToPhysical.bind(new GpuLogicalBufferStruct());
    mIntLogicalToPhysical.bind(new GpuLogicalBufferStruct());
}

GpuProgram::~GpuProgram() = default;

String GpuProgram::typeToString(GpuProgramType t) {
    switch (t) {
    case GPT_VERTEX_PROGRAM:
        return "vertex_program";
    case GPT_GEOMETRY_PROGRAM:
        return "geometry_program";
    case GPT_FRAGMENT_PROGRAM:
        return "fragment_program";
    }
    // Reached only by a value outside the enum.
    return "fragment_program";
}

// The dictionary must exist already: the pointer is used unchecked, so a derived class has to
// create it before calling this.
void GpuProgram::setupBaseParamDictionary() {
    ParamDictionary* dict = getParamDictionary();
    dict->addParameter(ParameterDef("type", "'vertex_program', 'geometry_program' or 'fragment_program'",
                                    PARAM_TYPE_STRING),
                       &msTypeCmd);
    dict->addParameter(ParameterDef("syntax", "Syntax code, e.g. vs_1_1", PARAM_TYPE_STRING), &msSyntaxCmd);
    dict->addParameter(ParameterDef("includes_skeletal_animation",
                                    "Whether this vertex program includes skeletal animation", PARAM_TYPE_BOOL),
                       &msSkeletalCmd);
    dict->addParameter(ParameterDef("includes_morph_animation", "Whether this vertex program includes morph animation",
                                    PARAM_TYPE_BOOL),
                       &msMorphCmd);
    dict->addParameter(ParameterDef("includes_pose_animation",
                                    "The number of poses this vertex program supports for pose animation",
                                    PARAM_TYPE_INT),
                       &msPoseCmd);
    dict->addParameter(ParameterDef("uses_vertex_texture_fetch",
                                    "Whether this vertex program requires vertex texture fetch support.",
                                    PARAM_TYPE_BOOL),
                       &msVTFCmd);
    dict->addParameter(ParameterDef("manual_named_constants",
                                    "File containing named parameter mappings for low-level programs.",
                                    PARAM_TYPE_BOOL),
                       &msManNamedConstsFileCmd);
    dict->addParameter(ParameterDef("uses_adjacency_information",
                                    "Whether this geometry program requires adjacency information from the input "
                                    "primitives.",
                                    PARAM_TYPE_BOOL),
                       &msAdjacencyCmd);
}

void GpuProgram::setType(GpuProgramType t) { mType = t; }

void GpuProgram::setSyntaxCode(const String& syntax) { mSyntaxCode = syntax; }

// Only notes the name; the file is read at the next load. Source text and file name exclude each
// other, so the setter called last decides where the code comes from. Clearing the error flag lets
// new source be judged afresh.
void GpuProgram::setSourceFile(const String& filename) {
    mFilename = filename;
    mSource.clear();
    mLoadFromFile = true;
    mCompileError = false;
}

// The text is used as given, and readSourceFile then leaves it alone because mLoadFromFile is
// false.
void GpuProgram::setSource(const String& source) {
    mSource = source;
    mFilename.clear();
    mLoadFromFile = false;
    mCompileError = false;
}

const String& GpuProgram::getLanguage() const {
    // Static because a reference is returned, which must stay valid after the call.
    static const String language = "asm";
    return language;
}

// Tests only the needs the program has declared. One with neither vertex texture fetch nor
// skinning passes even when no render system exists, while a declared need fails if the
// capabilities are unknown.
bool GpuProgram::isRequiredCapabilitiesSupported() const {
    const RenderSystemCapabilities* caps = currentCapabilities();
    if (mVertexTextureFetch && (!caps || !caps->hasCapability(RSC_VERTEX_TEXTURE_FETCH))) return false;
    // Skinning in a vertex program needs vertex programs to exist at all.
    if (mSkeletalAnimation && mType == GPT_VERTEX_PROGRAM && (!caps || !caps->hasCapability(RSC_VERTEX_PROGRAM)))
        return false;
    return true;
}

// Needs all three: no recorded load error, the required capabilities, and a syntax code the
// manager accepts. With no GpuProgramManager the answer is false.
bool GpuProgram::isSupported() const {
    if (mCompileError || !isRequiredCapabilitiesSupported()) return false;
    GpuProgramManager* mgr = GpuProgramManager::getSingletonPtr();
    return mgr && mgr->isSyntaxSupported(mSyntaxCode);
}

// Replaces mSource with the file's content on each load, so a reload picks up an edited file. A
// failure is thrown and turned into the error flag by loadImpl.
void GpuProgram::readSourceFile() {
    if (!mLoadFromFile) return;
    DataStreamPtr stream = ResourceGroupManager::getSingleton().openResource(mFilename, mGroup, true, this);
    if (stream.isNull())
        ZORV_EXCEPT(Exception::ERR_FILE_NOT_FOUND, "cannot open " + mFilename, "GpuProgram::loadImpl");
    mSource = stream->getAsString();
}

// Does nothing if default parameters were never requested; getDefaultParameters makes them later
// on demand.
void GpuProgram::recreateDefaultParameters() {
    if (mDefaultParams.isNull()) return;
    GpuProgramParametersSharedPtr saved = mDefaultParams;
    // Has to be null before createParameters runs, which would otherwise copy the old constants
    // wholesale into the new object. The values are carried over by name instead, since a constant
    // may sit at another index after a reload. The saved pointer keeps the old object alive until
    // then.
    mDefaultParams.setNull();
    mDefaultParams = createParameters();
    mDefaultParams->copyMatchingNamedConstantsFrom(*saved);
}

// The order matters: loadFromSource works on the text just read, and the defaults come last so
// that they are built on the definitions as they stand after loading. Since an Exception ends
// here, callers learn of a failure through isSupported, not through a throw.
void GpuProgram::loadImpl() {
    try {
        readSourceFile();
        loadFromSource();
        recreateDefaultParameters();
    } catch (const Exception&) {
        logMessage("Gpu program " + mName + " encountered an error " + "during loading and is thus not supported.");
        mCompileError = true;
    }
}

// Counts the object and its two main texts; the constant tables and the maps are left out.
size_t GpuProgram::calculateSize() const { return mSource.size() + mFilename.size() + sizeof(*this); }

// Builds a new parameter object on each call. The order is names, then index maps, then default
// values, so the values arrive in an object that already knows its layout.
GpuProgramParametersSharedPtr GpuProgram::createParameters() {
    GpuProgramParametersSharedPtr ret = GpuProgramManager::getSingleton().createParameters();
    if (!mManualNamedConstantsFile.empty() && !mLoadedManualNamedConstants) {
        try {
            // Read into a local table first, so that a failing file leaves the definitions already
            // in place untouched.
            GpuNamedConstants named;
            DataStreamPtr stream =
                ResourceGroupManager::getSingleton().openResource(mManualNamedConstantsFile, mGroup, true, this);
            if (stream.isNull())
                ZORV_EXCEPT(Exception::ERR_FILE_NOT_FOUND, "cannot open " + mManualNamedConstantsFile,
                            "GpuProgram::createParameters");
            named.load(stream);
            setManualNamedConstants(named);
        } catch (const Exception& e) {
            logMessage("Unable to load manual named constants for GpuProgram " + mName + ": " + e.getDescription());
        }
        // Set after a failure too: a missing file is logged once and not tried again for each new
        // parameter object. Setting the file name again allows another try.
        mLoadedManualNamedConstants = true;
    }
    if (!mConstantDefs.isNull()) ret->_setNamedConstants(mConstantDefs);
    ret->_setLogicalIndexes(mFloatLogicalToPhysical, mIntLogicalToPhysical);
    if (!mDefaultParams.isNull()) ret->copyConstantsFrom(*mDefaultParams);
    return ret;
}

GpuProgramParametersSharedPtr GpuProgram::getDefaultParameters() {
    // mDefaultParams is still null while createParameters runs, so the step that copies defaults
    // is skipped for the defaults themselves.
    if (mDefaultParams.isNull()) mDefaultParams = createParameters();
    return mDefaultParams;
}

// Takes effect at the next createParameters call. Definitions already loaded stay until then, and
// parameter objects made earlier are not touched.
void GpuProgram::setManualNamedConstantsFile(const String& paramDefFile) {
    mManualNamedConstantsFile = paramDefFile;
    mLoadedManualNamedConstants = false;
}

void GpuProgram::setManualNamedConstants(const GpuNamedConstants& namedConstants) {
    // Copied before the old definitions are released, because the argument may be the very object
    // mConstantDefs holds, as returned by getNamedConstants. Past this point only the copy is
    // used.
    GpuNamedConstants* copy = new GpuNamedConstants(namedConstants);
    mConstantDefs.setNull();
    mConstantDefs.bind(copy);
    // The definitions take room in the logical maps so that registers and names agree.
    mFloatLogicalToPhysical->bufferSize = std::max(mFloatLogicalToPhysical->bufferSize, copy->floatBufferSize);
    // The sizes only ever grow here: a buffer of 64 stays 64 for definitions needing 48 and
    // becomes 96 for those needing 96.
    mIntLogicalToPhysical->bufferSize = std::max(mIntLogicalToPhysical->bufferSize, copy->intBufferSize);
    for (const auto& kv : copy->map) {
        const GpuConstantDefinition& def = kv.second;
        // Float and int constants have separate buffers, so the type decides which map takes the
        // entry.
        GpuLogicalBufferStruct& logical = def.isFloat() ? *mFloatLogicalToPhysical : *mIntLogicalToPhysical;
        // The entry covers the whole array: element size 4 with array size 3 claims 12 values from
        // the physical index. A logical index that is already mapped keeps its entry.
        logical.map.emplace(def.logicalIndex, GpuLogicalIndexUse(def.physicalIndex, def.elementSize * def.arraySize,
                                                                 GPV_GLOBAL));
    }
}

// Gives an empty table instead of null when nothing is defined. The reference should not be kept,
// as setManualNamedConstants releases this program's hold on the table.
const GpuNamedConstants& GpuProgram::getNamedConstants() const {
    static const GpuNamedConstants empty;
    return mConstantDefs.isNull() ? empty : *mConstantDefs;
}

} // namespace Zorv
