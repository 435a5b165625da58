/*
 * Compiles GLSL source into a shader object and works out which named constants it takes and where
 * their values sit in the parameter buffers. Loading compiles; building the definitions links the
 * shader alone to list its active uniforms, then adds those found only in the source text. Each
 * uniform gets the next free range of the float or int buffer, and each sampler uniform also a
 * texture unit, which is written into new parameter sets. GLSLLinkProgram later finds the values
 * through these definitions, so its programs are dropped before a shader is unloaded or destroyed.
 */
#include "ZorvGLSLProgram.h"

#include <algorithm>
#include <map>

#include "ZorvException.h"
#include "ZorvStringConverter.h"
#include "ZorvStringUtil.h"
#include "ZorvGLContext.h"
#include "ZorvGLSLLinkProgram.h"
#include "ZorvGLStateTracker.h"
#include "ZorvGLVertexArrayObject.h"

namespace Zorv {

namespace {

const String kLanguage = "glsl";

// Booleans are stored as ints and rectangle samplers as 2D samplers, since GL sets them through
// the same integer calls. Types not listed give GCT_UNKNOWN, which makes the caller leave the
// uniform out.
GpuConstantType constantType(GLenum type) {
    switch (type) {
    case GL_FLOAT: return GCT_FLOAT1;
    case GL_FLOAT_VEC2: return GCT_FLOAT2;
    case GL_FLOAT_VEC3: return GCT_FLOAT3;
    case GL_FLOAT_VEC4: return GCT_FLOAT4;
    case GL_FLOAT_MAT2: return GCT_MATRIX_2X2;
    case GL_FLOAT_MAT2x3: return GCT_MATRIX_2X3;
    case GL_FLOAT_MAT2x4: return GCT_MATRIX_2X4;
    case GL_FLOAT_MAT3x2: return GCT_MATRIX_3X2;
    case GL_FLOAT_MAT3: return GCT_MATRIX_3X3;
    case GL_FLOAT_MAT3x4: return GCT_MATRIX_3X4;
    case GL_FLOAT_MAT4x2: return GCT_MATRIX_4X2;
    case GL_FLOAT_MAT4x3: return GCT_MATRIX_4X3;
    case GL_FLOAT_MAT4: return GCT_MATRIX_4X4;
    case GL_INT:
    case GL_BOOL: return GCT_INT1;
    case GL_INT_VEC2:
    case GL_BOOL_VEC2: return GCT_INT2;
    case GL_INT_VEC3:
    case GL_BOOL_VEC3: return GCT_INT3;
    case GL_INT_VEC4:
    case GL_BOOL_VEC4: return GCT_INT4;
    case GL_SAMPLER_1D: return GCT_SAMPLER1D;
    case GL_SAMPLER_2D:
    case GL_SAMPLER_2D_RECT: return GCT_SAMPLER2D;
    case GL_SAMPLER_3D: return GCT_SAMPLER3D;
    case GL_SAMPLER_CUBE: return GCT_SAMPLERCUBE;
    case GL_SAMPLER_1D_SHADOW: return GCT_SAMPLER1DSHADOW;
    case GL_SAMPLER_2D_SHADOW: return GCT_SAMPLER2DSHADOW;
    default: return GCT_UNKNOWN;
    }
}

// The textual counterpart of constantType. The two must agree, so that a uniform gets the same
// type whether the driver or the source text supplies it.
GpuConstantType typeFromName(const String& t) {
    static const std::map<String, GpuConstantType> types = {
        {"float", GCT_FLOAT1},           {"vec2", GCT_FLOAT2},          {"vec3", GCT_FLOAT3},
        {"vec4", GCT_FLOAT4},            {"mat2", GCT_MATRIX_2X2},      {"mat2x2", GCT_MATRIX_2X2},
        {"mat2x3", GCT_MATRIX_2X3},      {"mat2x4", GCT_MATRIX_2X4},    {"mat3x2", GCT_MATRIX_3X2},
        {"mat3", GCT_MATRIX_3X3},        {"mat3x3", GCT_MATRIX_3X3},    {"mat3x4", GCT_MATRIX_3X4},
        {"mat4x2", GCT_MATRIX_4X2},      {"mat4x3", GCT_MATRIX_4X3},    {"mat4", GCT_MATRIX_4X4},
        {"mat4x4", GCT_MATRIX_4X4},      {"int", GCT_INT1},             {"bool", GCT_INT1},
        {"ivec2", GCT_INT2},             {"bvec2", GCT_INT2},           {"ivec3", GCT_INT3},
        {"bvec3", GCT_INT3},             {"ivec4", GCT_INT4},           {"bvec4", GCT_INT4},
        {"sampler1D", GCT_SAMPLER1D},    {"sampler2D", GCT_SAMPLER2D},  {"sampler2DRect", GCT_SAMPLER2D},
        {"sampler3D", GCT_SAMPLER3D},    {"samplerCube", GCT_SAMPLERCUBE},
        {"sampler1DShadow", GCT_SAMPLER1DSHADOW}, {"sampler2DShadow", GCT_SAMPLER2DSHADOW}};
    std::map<String, GpuConstantType>::const_iterator i = types.find(t);
    return i == types.end() ? GCT_UNKNOWN : i->second;
}

/// The source without comments.
String stripComments(const String& src) {
    String out;
    out.reserve(src.size());
    for (size_t i = 0; i < src.size();) {
        if (src.compare(i, 2, "//") == 0) {
            // Stops on the newline rather than after it, so the line break is copied and still
            // separates words.
            i = src.find('\n', i);
            if (i == String::npos) break;
        } else if (src.compare(i, 2, "/*") == 0) {
            const size_t end = src.find("*/", i + 2);
            if (end == String::npos) break;
            out += ' ';
            i = end + 2;
        } else {
            out += src[i++];
        }
    }
    return out;
}

/**
 * The uniforms the source declares: (name, type, array size). The driver drops from a shader
 * linked alone the uniforms that only feed outputs no later stage reads there, so its list is
 * completed with the declarations.
 */
struct Declared {
    String name;
    GpuConstantType type;
    size_t arraySize;
};
// Splits the source into statements and reads those whose first word is "uniform". With commas
// turned into spaces, "uniform vec4 a, b[3]" becomes the words uniform, vec4, a and b[3], which
// yields a with size 1 and b with size 3.
std::vector<Declared> declaredUniforms(const String& source) {
    std::vector<Declared> out;
    for (String statement : StringUtil::split(stripComments(source), ";{}")) {
        for (char& c : statement)
            if (c == ',') c = ' ';
        StringVector words = StringUtil::split(statement, " \t\r\n");
        size_t w = 0;
        if (words.empty() || words[0] != "uniform") continue;
        ++w;
        while (w < words.size() && (words[w] == "lowp" || words[w] == "mediump" || words[w] == "highp")) ++w;
        if (w >= words.size()) continue;
        const GpuConstantType type = typeFromName(words[w++]);
        // This also passes over uniform blocks, whose block name stands where a type is expected.
        if (type == GCT_UNKNOWN) continue;
        for (; w < words.size(); ++w) {
            String name = words[w];
            size_t arraySize = 1;
            // "name[4]", or the size as its own word after "name".
            if (w + 1 < words.size() && words[w + 1].front() == '[') name += words[++w];
            const size_t open = name.find('[');
            if (open != String::npos) {
                const size_t close = name.find(']', open);
                if (close == String::npos || open == 0) continue;
                // For "b[3]" the brackets are at 1 and 3, so one character is taken from position
                // 2: "3".
                const String digits = name.substr(open + 1, close - open - 1);
                // Only a literal size can be read here; one given by a named constant or an
                // expression is skipped. Six digits cap the value at 999999, which keeps the parse
                // from overflowing.
                if (digits.empty() || digits.size() > 6 || digits.find_first_not_of("0123456789") != String::npos)
                    continue;
                arraySize = StringConverter::parseUnsignedInt(digits, 1);
                name.resize(open);
            }
            if (name.empty() || arraySize == 0) continue;
            out.push_back({name, type, arraySize});
        }
    }
    return out;
}

// Must be called while the shader object still exists, since GL drops the log with it.
String shaderLog(GLuint shader) {
    GLint length = 0;
    glGetShaderiv(shader, GL_INFO_LOG_LENGTH, &length);
    if (length <= 1) return String();
    String text(static_cast<size_t>(length), '\0');
    glGetShaderInfoLog(shader, length, nullptr, &text[0]);
    text.resize(text.find('\0') == String::npos ? text.size() : text.find('\0'));
    return text;
}

GLenum shaderStage(GpuProgramType type) {
    switch (type) {
    case GPT_VERTEX_PROGRAM: return GL_VERTEX_SHADER;
    case GPT_FRAGMENT_PROGRAM: return GL_FRAGMENT_SHADER;
    case GPT_GEOMETRY_PROGRAM: return GL_GEOMETRY_SHADER;
    }
    // Reached only by a value outside the three enumerators, which is treated as a fragment
    // shader.
    return GL_FRAGMENT_SHADER;
}

} // namespace

GLSLProgram::GLSLProgram(ResourceManager* creator, const String& name, ResourceHandle handle, const String& group,
                         bool isManual, ManualResourceLoader* loader)
    : HighLevelGpuProgram(creator, name, handle, group, isManual, loader) {
    mSyntaxCode = kLanguage;
    if (createParamDictionary("GLSLProgram")) setupBaseParamDictionary();
}

GLSLProgram::~GLSLProgram() {
    // Link programs hold bare pointers to this shader and read its definitions, so they go first.
    // The manager may already be gone, as shaders can outlive the render system.
    if (GLSLLinkProgramManager* linker = GLSLLinkProgramManager::getInstance()) linker->forget(this);
    release();
}

const String& GLSLProgram::getLanguage() const { return kLanguage; }

// Deletes the GL object only while the context that made it is live; otherwise the number is just
// forgotten. Zeroing mShader makes a second call harmless and tells the other methods that there
// is nothing to attach or probe.
void GLSLProgram::release() {
    if (mShader) {
        if (GLContext::findLive(mGeneration)) glDeleteShader(mShader);
    }
    mShader = 0;
}

// Compiles mSource in the active context, replacing any earlier shader object. Throws when no
// context is active or the compilation fails, and in the second case leaves no shader object
// behind.
void GLSLProgram::loadFromSource() {
    GLContext* context = GLContext::getActive();
    if (!context)
        ZORV_EXCEPT(Exception::ERR_INVALID_STATE, "GLSLProgram::loadFromSource: no GL context",
                    "GLSLProgram::loadFromSource");
    // Comes before mGeneration is overwritten, because the old object has to be checked against
    // the context it was made in.
    release();
    mConstantDefsBuilt = false; // the uniforms are those of this source
    mGeneration = context->getGeneration();
    mShader = glCreateShader(shaderStage(mType));
    const char* text = mSource.c_str();
    const GLint length = static_cast<GLint>(mSource.size());
    // The length is passed along, so GL does not look for a closing null.
    glShaderSource(mShader, 1, &text, &length);
    glCompileShader(mShader);
    GLint compiled = 0;
    glGetShaderiv(mShader, GL_COMPILE_STATUS, &compiled);
    if (!compiled) {
        // The log is read before release() deletes the shader that owns it.
        const String log = shaderLog(mShader);
        release();
        ZORV_EXCEPT(Exception::ERR_RENDERING_API, "GLSL " + typeToString(mType) + " " + mName +
                                                      " failed to compile: " + log,
                    "GLSLProgram::loadFromSource");
    }
}

// Follows the destructor's order, but the object lives on and can be loaded again. Dropping the
// link programs also clears any slot this shader is bound to.
void GLSLProgram::unloadHighLevelImpl() {
    if (GLSLLinkProgramManager* linker = GLSLLinkProgramManager::getInstance()) linker->forget(this);
    release();
}

// Starts from fresh definitions and fills them in two passes, first from the driver and then from
// the source. Both passes share the buffer sizes and the sampler counter, so the second continues
// where the first stopped and no two uniforms overlap.
void GLSLProgram::buildConstantDefinitions() const {
    createParameterMappingStructures(true);
    mSamplerUnits.clear();
    // Without a shader object in a live context there is nothing to query, and no uniforms are
    // added.
    if (!mShader || !GLContext::findLive(mGeneration)) return;
    GpuNamedConstants& named = *mConstantDefs;

    // The shader linked alone tells which uniforms it really uses, with their types.
    const GLuint probe = glCreateProgram();
    glAttachShader(probe, mShader);
    glLinkProgram(probe);
    GLint linked = 0, count = 0, maxName = 0;
    glGetProgramiv(probe, GL_LINK_STATUS, &linked);
    // When the shader cannot be linked alone the count stays 0, the loop below does not run, and
    // the source pass supplies the uniforms.
    if (linked) {
        glGetProgramiv(probe, GL_ACTIVE_UNIFORMS, &count);
        glGetProgramiv(probe, GL_ACTIVE_UNIFORM_MAX_LENGTH, &maxName);
    }
    std::vector<char> nameBuffer(static_cast<size_t>(std::max(maxName, 1)) + 1);
    int samplerUnit = 0;
    for (GLint i = 0; i < count; ++i) {
        GLint size = 0;
        GLenum type = 0;
        GLsizei written = 0;
        glGetActiveUniform(probe, static_cast<GLuint>(i), static_cast<GLsizei>(nameBuffer.size()), &written, &size,
                           &type, nameBuffer.data());
        String name(nameBuffer.data(), static_cast<size_t>(written));
        if (name.compare(0, 3, "gl_") == 0) continue; // built-in state
        // An array is reported once, as "lights[0]" with its size, and is stored under "lights".
        const size_t bracket = name.find('[');
        if (bracket != String::npos) name.resize(bracket);
        GpuConstantDefinition def;
        def.constType = constantType(type);
        if (def.constType == GCT_UNKNOWN) continue;
        def.elementSize = GpuConstantDefinition::getElementSize(def.constType, false);
        def.arraySize = static_cast<size_t>(std::max(size, 1));
        def.logicalIndex = static_cast<size_t>(i);
        def.variability = GPV_GLOBAL;
        if (def.isFloat()) {
            // The current buffer size is the next free position. A first float uniform with an
            // elementSize of 16 gets index 0 and raises the size to 16; a following one with 4
            // gets index 16 and raises it to 20.
            def.physicalIndex = named.floatBufferSize;
            named.floatBufferSize += def.elementSize * def.arraySize;
        } else {
            def.physicalIndex = named.intBufferSize;
            named.intBufferSize += def.elementSize * def.arraySize;
            // Samplers live in the int buffer, where their value is a texture unit. Units are
            // handed out from 0 in the order the sampler uniforms are met; the pair remembers
            // which int position receives which unit.
            if (def.isSampler()) mSamplerUnits.emplace_back(def.physicalIndex, samplerUnit++);
        }
        named.map[name] = def;
        if (def.arraySize > 1) named.generateConstantDefinitionArrayEntries(name, def);
    }
    // Deleting the probe detaches the shader but does not delete it, so mShader stays usable for
    // the real link programs.
    glDeleteProgram(probe);

    for (const Declared& d : declaredUniforms(mSource)) {
        // What the driver reported takes precedence, and a name declared twice keeps its first
        // definition. Both sides store names without brackets, so arrays match too.
        if (named.map.count(d.name)) continue;
        GpuConstantDefinition def;
        def.constType = d.type;
        def.elementSize = GpuConstantDefinition::getElementSize(def.constType, false);
        def.arraySize = d.arraySize;
        def.logicalIndex = named.map.size();
        def.variability = GPV_GLOBAL;
        if (def.isFloat()) {
            def.physicalIndex = named.floatBufferSize;
            named.floatBufferSize += def.elementSize * def.arraySize;
        } else {
            def.physicalIndex = named.intBufferSize;
            named.intBufferSize += def.elementSize * def.arraySize;
            if (def.isSampler()) mSamplerUnits.emplace_back(def.physicalIndex, samplerUnit++);
        }
        named.map[d.name] = def;
        if (def.arraySize > 1) named.generateConstantDefinitionArrayEntries(d.name, def);
    }
}

// Gives each new parameter set its sampler units, so samplers read distinct units without the
// application setting them. With the pairs (0, 0) and (1, 1), int position 1 receives 1 and the
// second sampler reads texture unit 1.
void GLSLProgram::populateParameterNames(GpuProgramParametersSharedPtr params) {
    HighLevelGpuProgram::populateParameterNames(params);
    for (const auto& s : mSamplerUnits) params->_writeRawConstant(s.first, s.second);
}

const String& GLSLProgramFactory::getLanguage() const { return kLanguage; }

HighLevelGpuProgram* GLSLProgramFactory::create(ResourceManager* creator, const String& name, ResourceHandle handle,
                                                const String& group, bool isManual, ManualResourceLoader* loader) {
    return new GLSLProgram(creator, name, handle, group, isManual, loader);
}

} // namespace Zorv
