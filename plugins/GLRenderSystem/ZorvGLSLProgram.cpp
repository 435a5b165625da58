#include "ZorvGLSLProgram.h"

#include <algorithm>

#include "ZorvException.h"
#include "ZorvGLContext.h"
#include "ZorvGLSLLinkProgram.h"
#include "ZorvGLStateTracker.h"
#include "ZorvGLVertexArrayObject.h"

namespace Zorv {

namespace {

const String kLanguage = "glsl";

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
    return GL_FRAGMENT_SHADER;
}

} // namespace

GLSLProgram::GLSLProgram(ResourceManager* creator, const String& name, ResourceHandle handle, const String& group,
                         bool isManual, ManualResourceLoader* loader, GLSLLinkProgramManager* linker)
    : HighLevelGpuProgram(creator, name, handle, group, isManual, loader), mLinker(linker) {
    mSyntaxCode = kLanguage;
    if (createParamDictionary("GLSLProgram")) setupBaseParamDictionary();
}

GLSLProgram::~GLSLProgram() {
    if (mLinker) mLinker->forget(this);
    release();
}

const String& GLSLProgram::getLanguage() const { return kLanguage; }

void GLSLProgram::release() {
    if (mShader) {
        if (GLContext::findLive(mGeneration)) glDeleteShader(mShader);
    }
    mShader = 0;
}

void GLSLProgram::loadFromSource() {
    GLContext* context = GLContext::getActive();
    if (!context)
        ZORV_EXCEPT(Exception::ERR_INVALID_STATE, "GLSLProgram::loadFromSource: no GL context",
                    "GLSLProgram::loadFromSource");
    release();
    mConstantDefsBuilt = false; // the uniforms are those of this source
    mGeneration = context->getGeneration();
    mShader = glCreateShader(shaderStage(mType));
    const char* text = mSource.c_str();
    const GLint length = static_cast<GLint>(mSource.size());
    glShaderSource(mShader, 1, &text, &length);
    glCompileShader(mShader);
    GLint compiled = 0;
    glGetShaderiv(mShader, GL_COMPILE_STATUS, &compiled);
    if (!compiled) {
        const String log = shaderLog(mShader);
        release();
        ZORV_EXCEPT(Exception::ERR_RENDERING_API, "GLSL " + typeToString(mType) + " " + mName +
                                                      " failed to compile: " + log,
                    "GLSLProgram::loadFromSource");
    }
}

void GLSLProgram::unloadHighLevelImpl() {
    if (mLinker) mLinker->forget(this);
    release();
}

void GLSLProgram::buildConstantDefinitions() const {
    createParameterMappingStructures(true);
    mSamplerUnits.clear();
    if (!mShader || !GLContext::findLive(mGeneration)) return;
    GpuNamedConstants& named = *mConstantDefs;

    // The shader linked alone tells which uniforms it really uses, with their types.
    const GLuint probe = glCreateProgram();
    glAttachShader(probe, mShader);
    glLinkProgram(probe);
    GLint linked = 0, count = 0, maxName = 0;
    glGetProgramiv(probe, GL_LINK_STATUS, &linked);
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
            def.physicalIndex = named.floatBufferSize;
            named.floatBufferSize += def.elementSize * def.arraySize;
        } else {
            def.physicalIndex = named.intBufferSize;
            named.intBufferSize += def.elementSize * def.arraySize;
            if (def.isSampler()) mSamplerUnits.emplace_back(def.physicalIndex, samplerUnit++);
        }
        named.map[name] = def;
        if (def.arraySize > 1) named.generateConstantDefinitionArrayEntries(name, def);
    }
    glDeleteProgram(probe);
}

void GLSLProgram::populateParameterNames(GpuProgramParametersSharedPtr params) {
    HighLevelGpuProgram::populateParameterNames(params);
    for (const auto& s : mSamplerUnits) params->_writeRawConstant(s.first, s.second);
}

const String& GLSLProgramFactory::getLanguage() const { return kLanguage; }

HighLevelGpuProgram* GLSLProgramFactory::create(ResourceManager* creator, const String& name, ResourceHandle handle,
                                                const String& group, bool isManual, ManualResourceLoader* loader) {
    return new GLSLProgram(creator, name, handle, group, isManual, loader, mLinker);
}

} // namespace Zorv
