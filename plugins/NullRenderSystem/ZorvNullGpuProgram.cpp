/*
 * Gives the null render system programs that load without a compiler. The managers and factories
 * create the program objects, and a "glsl" program then works from its source text alone: loading
 * scans it for "#error", and building the constant definitions parses its uniform declarations.
 * Each accepted declaration is given a place in the float or the int buffer, and the running
 * buffer sizes in the shared definitions decide where the next one starts. The file-wide "glsl"
 * string serves as language name and syntax code alike, so the two cannot drift apart.
 */
#include "ZorvNullGpuProgram.h"

#include "ZorvException.h"
#include "ZorvStringConverter.h"
#include "ZorvStringUtil.h"

namespace Zorv {

namespace {

const String kGlsl = "glsl";

GpuConstantType glslType(const String& t) {
    // Built once, on the first call. A type that is not listed comes back as GCT_UNKNOWN, which
    // makes buildConstantDefinitions pass over the declaration instead of failing.
    static const std::map<String, GpuConstantType> types = {
        {"float", GCT_FLOAT1},         {"vec2", GCT_FLOAT2},           {"vec3", GCT_FLOAT3},
        {"vec4", GCT_FLOAT4},          {"mat2", GCT_MATRIX_2X2},       {"mat3", GCT_MATRIX_3X3},
        {"mat4", GCT_MATRIX_4X4},      {"int", GCT_INT1},              {"ivec2", GCT_INT2},
        {"ivec3", GCT_INT3},           {"ivec4", GCT_INT4},            {"sampler1D", GCT_SAMPLER1D},
        {"sampler2D", GCT_SAMPLER2D},  {"sampler3D", GCT_SAMPLER3D},   {"samplerCube", GCT_SAMPLERCUBE},
        {"sampler1DShadow", GCT_SAMPLER1DSHADOW}, {"sampler2DShadow", GCT_SAMPLER2DSHADOW}};
    std::map<String, GpuConstantType>::const_iterator i = types.find(t);
    return i == types.end() ? GCT_UNKNOWN : i->second;
}

} // namespace

NullGpuProgram::NullGpuProgram(ResourceManager* creator, const String& name, ResourceHandle handle,
                               const String& group, bool isManual, ManualResourceLoader* loader)
    : GpuProgram(creator, name, handle, group, isManual, loader) {
    if (createParamDictionary("NullGpuProgram")) setupBaseParamDictionary();
}

NullGpuProgramManager::~NullGpuProgramManager() = default;

Resource* NullGpuProgramManager::createImpl(const String& name, ResourceHandle handle, const String& group,
                                            bool isManual, ManualResourceLoader* loader, GpuProgramType gptype,
                                            const String& syntaxCode) {
    NullGpuProgram* p = new NullGpuProgram(this, name, handle, group, isManual, loader);
    // The constructor takes neither type nor syntax code, so both are set before the program is
    // handed out.
    p->setType(gptype);
    p->setSyntaxCode(syntaxCode);
    return p;
}

NullHighLevelGpuProgram::NullHighLevelGpuProgram(ResourceManager* creator, const String& name,
                                                 ResourceHandle handle, const String& group, bool isManual,
                                                 ManualResourceLoader* loader)
    : HighLevelGpuProgram(creator, name, handle, group, isManual, loader) {
    // Must match a profile that NullRenderSystem adds to its capabilities, which lists "glsl"
    // beside the two assembler codes.
    mSyntaxCode = kGlsl;
    if (createParamDictionary("NullHighLevelGpuProgram")) setupBaseParamDictionary();
}

const String& NullHighLevelGpuProgram::getLanguage() const { return kGlsl; }

void NullHighLevelGpuProgram::loadFromSource() {
    // The raw text is searched, so an "#error" in a comment or in an untaken #if branch fails the
    // load too.
    if (mSource.find("#error") != String::npos)
        ZORV_EXCEPT(Exception::ERR_RENDERING_API, "the source asks for an error", "NullHighLevelGpuProgram::loadFromSource");
}

void NullHighLevelGpuProgram::buildConstantDefinitions() const {
    // Has to come before mConstantDefs is dereferenced below.
    createParameterMappingStructures(true);
    GpuNamedConstants& named = *mConstantDefs;
    // Line comments and preprocessor lines ("#version") are dropped first, so that they do not
    // join the declaration after them; then statements split at ';' with the words of each.
    String code;
    for (const String& rawLine : StringUtil::split(mSource, "\n")) {
        // Without a "//", find returns npos and substr keeps the whole line.
        String line = rawLine.substr(0, rawLine.find("//"));
        const size_t first = line.find_first_not_of(" \t\r");
        if (first != String::npos && line[first] == '#') continue;
        code += line + "\n";
    }
    for (const String& statement : StringUtil::split(code, ";")) {
        StringVector words = StringUtil::split(statement, " \t\r\n");
        // Exactly three words are accepted: "uniform vec4 tint[3]" passes, while "uniform vec4 a,
        // b" has four words and is skipped, as are ordinary statements.
        if (words.size() != 3 || words[0] != "uniform") continue;
        GpuConstantDefinition def;
        def.constType = glslType(words[1]);
        if (def.constType == GCT_UNKNOWN) continue;
        String name = words[2];
        def.arraySize = 1;
        const size_t open = name.find('[');
        if (open != String::npos) {
            def.arraySize = StringConverter::parseUnsignedInt(name.substr(open + 1), 1);
            // A count of zero becomes one, so that the constant still takes up room in its buffer.
            if (def.arraySize == 0) def.arraySize = 1;
            name = name.substr(0, open);
        }
        def.elementSize = GpuConstantDefinition::getElementSize(def.constType, false);
        def.logicalIndex = named.map.size();
        // Float and int constants are packed separately, each from the end of its own buffer. If
        // an element takes 4 floats, an array of 2 placed at 0 raises floatBufferSize to 8, where
        // the next float constant begins.
        if (def.isFloat()) {
            def.physicalIndex = named.floatBufferSize;
            named.floatBufferSize += def.elementSize * def.arraySize;
        } else {
            def.physicalIndex = named.intBufferSize;
            named.intBufferSize += def.elementSize * def.arraySize;
        }
        named.map[name] = def;
        named.generateConstantDefinitionArrayEntries(name, def);
    }
}

const String& NullHighLevelGpuProgramFactory::getLanguage() const { return kGlsl; }

HighLevelGpuProgram* NullHighLevelGpuProgramFactory::create(ResourceManager* creator, const String& name,
                                                            ResourceHandle handle, const String& group, bool isManual,
                                                            ManualResourceLoader* loader) {
    // The caller gives the program back through destroy(), which deletes it.
    return new NullHighLevelGpuProgram(creator, name, handle, group, isManual, loader);
}

} // namespace Zorv
