/*
 * Links the bound vertex, geometry and fragment shaders into GL program objects and feeds their
 * uniforms from parameter buffers. Binding a shader only records it and marks the manager dirty;
 * the lookup or link waits until applyToState or getActiveLinkProgram asks for the combination. A
 * successful link then lists the active uniforms and pairs each with the stages whose named
 * constants hold it, so later updates just walk a flat list per stage. Uniform calls write to the
 * program in use, so applyToState has to come before updateUniforms and
 * updatePassIterationUniform.
 */
#include "ZorvGLSLLinkProgram.h"

#include "ZorvGLContext.h"
#include "ZorvGLSLProgram.h"
#include "ZorvGLStateTracker.h"
#include "ZorvGLVertexArrayObject.h"
#include "ZorvLogManager.h"
#include "ZorvStringConverter.h"

namespace Zorv {

namespace {

// The vertex inputs a program may declare, bound to the slots the vertex arrays fill.
const struct {
    const char* name;
    GLuint slot;
} kAttributes[] = {{"position", GLVertexAttributes::kPosition},
                   {"blendWeights", GLVertexAttributes::kBlendWeights},
                   {"normal", GLVertexAttributes::kNormal},
                   {"colour", GLVertexAttributes::kDiffuse},
                   {"secondaryColour", GLVertexAttributes::kSpecular},
                   {"blendIndices", GLVertexAttributes::kBlendIndices},
                   {"tangent", GLVertexAttributes::kTangent},
                   {"binormal", GLVertexAttributes::kBinormal},
                   {"uv0", GLVertexAttributes::kFirstTextureCoordinates + 0},
                   {"uv1", GLVertexAttributes::kFirstTextureCoordinates + 1},
                   {"uv2", GLVertexAttributes::kFirstTextureCoordinates + 2},
                   {"uv3", GLVertexAttributes::kFirstTextureCoordinates + 3},
                   {"uv4", GLVertexAttributes::kFirstTextureCoordinates + 4},
                   {"uv5", GLVertexAttributes::kFirstTextureCoordinates + 5},
                   {"uv6", GLVertexAttributes::kFirstTextureCoordinates + 6},
                   {"uv7", GLVertexAttributes::kFirstTextureCoordinates + 7}};

// The length GL reports includes the closing null, so 0 or 1 means there is no text. A log of "ok"
// reports 3: three characters are reserved, the null lands at index 2 and the string is cut to
// two.
String programLog(GLuint program) {
    GLint length = 0;
    glGetProgramiv(program, GL_INFO_LOG_LENGTH, &length);
    if (length <= 1) return String();
    String text(static_cast<size_t>(length), '\0');
    glGetProgramInfoLog(program, length, nullptr, &text[0]);
    const size_t end = text.find('\0');
    if (end != String::npos) text.resize(end);
    return text;
}

} // namespace

GLSLLinkProgram::GLSLLinkProgram(GLSLProgram* vertex, GLSLProgram* geometry, GLSLProgram* fragment, uint64 generation)
    : mVertex(vertex), mGeometry(geometry), mFragment(fragment), mGeneration(generation) {}

// A program name means something only in the context that made it. When no live context has this
// generation, the name is dropped without any GL call. Otherwise the state tracker is told first,
// because GL may give the freed number to a later program.
GLSLLinkProgram::~GLSLLinkProgram() {
    if (mProgram) {
        if (GLContext* c = GLContext::findLive(mGeneration)) {
            c->getState().forgetProgram(mProgram);
            glDeleteProgram(mProgram);
        }
    }
}

bool GLSLLinkProgram::link() {
    if (mTriedLink) return mLinked;
    // Set before the attempt, so a combination that fails is logged once and later calls return
    // the stored false instead of linking again.
    mTriedLink = true;
    mProgram = glCreateProgram();
    String names;
    for (GLSLProgram* p : {mVertex, mGeometry, mFragment}) {
        // Empty slots are skipped, and so are shaders without a GL object, such as those whose
        // compilation failed.
        if (!p || !p->getShader()) continue;
        glAttachShader(mProgram, p->getShader());
        names += (names.empty() ? "" : ", ") + p->getName();
    }
    // Attribute bindings take effect at the next link, so they must come before glLinkProgram.
    // Binding a name that no shader declares is allowed, which lets the whole table be applied to
    // each program.
    for (const auto& a : kAttributes) glBindAttribLocation(mProgram, a.slot, a.name);
    glLinkProgram(mProgram);
    GLint linked = 0;
    glGetProgramiv(mProgram, GL_LINK_STATUS, &linked);
    mLinked = linked != 0;
    if (!mLinked) {
        if (LogManager* lm = LogManager::getSingletonPtr())
            lm->logMessage("GLSL link of " + names + " failed: " + programLog(mProgram), MESSAGE_CRITICAL);
        return false;
    }
    // Needs a linked program, since uniform locations exist only after a successful link.
    collectUniforms();
    return true;
}

// Rebuilds the per-stage lists by asking the driver for each active uniform and looking its name
// up in the constants of the three shaders. A uniform that no shader's definitions know is left
// out and keeps the value GL gave it.
void GLSLLinkProgram::collectUniforms() {
    for (auto& list : mUniforms) list.clear();
    GLint count = 0, maxName = 0;
    glGetProgramiv(mProgram, GL_ACTIVE_UNIFORMS, &count);
    glGetProgramiv(mProgram, GL_ACTIVE_UNIFORM_MAX_LENGTH, &maxName);
    std::vector<char> buffer(static_cast<size_t>(maxName > 0 ? maxName : 1) + 1);
    const struct {
        GLSLProgram* program;
        GpuProgramType stage;
    } stages[] = {{mVertex, GPT_VERTEX_PROGRAM}, {mGeometry, GPT_GEOMETRY_PROGRAM}, {mFragment, GPT_FRAGMENT_PROGRAM}};
    for (GLint i = 0; i < count; ++i) {
        GLint size = 0;
        GLenum type = 0;
        GLsizei written = 0;
        glGetActiveUniform(mProgram, static_cast<GLuint>(i), static_cast<GLsizei>(buffer.size()), &written, &size, &type,
                           buffer.data());
        String name(buffer.data(), static_cast<size_t>(written));
        if (name.compare(0, 3, "gl_") == 0) continue;
        // The location is asked for with the name as the driver reports it, and only then is the
        // index cut off: "lights[0]" becomes "lights", the form the definitions are stored under.
        const GLint location = glGetUniformLocation(mProgram, name.c_str());
        // Built-in uniforms and members of uniform blocks have no location and cannot be set
        // through glUniform calls.
        if (location < 0) continue;
        const size_t bracket = name.find('[');
        if (bracket != String::npos) name.resize(bracket);
        // A uniform both stages declare is fed from each stage's parameters.
        for (const auto& s : stages) {
            if (!s.program) continue;
            const GpuNamedConstants& named = s.program->getConstantDefinitions();
            GpuConstantDefinitionMap::const_iterator d = named.map.find(name);
            if (d == named.map.end()) continue;
            const GpuConstantDefinition& def = d->second;
            // The count is in single values while arraySize is in elements: an elementSize of 16
            // with an arraySize of 3 gives 48. The variability is kept as a pointer, so a change
            // made to the definition after linking is seen at the next update; the shader's
            // definitions must therefore outlive this entry.
            mUniforms[s.stage].push_back({location, def.constType, static_cast<GLsizei>(def.arraySize), def.isFloat(),
                                          def.physicalIndex, def.elementSize * def.arraySize, &def.variability});
        }
    }
}

// Picks the GL call from the constant type and passes the address of the first value in the float
// or int buffer. GL takes the number of array elements, not of values, hence arraySize in the
// calls and count in the range checks.
inline void GLSLLinkProgram::send(const UniformReference& u, const float* floats, size_t floatCount, const int* ints,
                                  size_t intCount) {
    if (u.isFloat) {
        // A uniform whose values would run past the end of the buffer is skipped whole. With
        // physicalIndex 4 and count 16 the buffer needs at least 20 floats.
        if (u.physicalIndex + u.count > floatCount) return;
        const float* v = floats + u.physicalIndex;
        switch (u.type) {
        case GCT_FLOAT1: glUniform1fv(u.location, u.arraySize, v); break;
        case GCT_FLOAT2: glUniform2fv(u.location, u.arraySize, v); break;
        case GCT_FLOAT3: glUniform3fv(u.location, u.arraySize, v); break;
        case GCT_FLOAT4: glUniform4fv(u.location, u.arraySize, v); break;
        // The engine's matrices are row-major: GL transposes them on the way in.
        case GCT_MATRIX_2X2: glUniformMatrix2fv(u.location, u.arraySize, GL_TRUE, v); break;
        case GCT_MATRIX_2X3: glUniformMatrix2x3fv(u.location, u.arraySize, GL_TRUE, v); break;
        case GCT_MATRIX_2X4: glUniformMatrix2x4fv(u.location, u.arraySize, GL_TRUE, v); break;
        case GCT_MATRIX_3X2: glUniformMatrix3x2fv(u.location, u.arraySize, GL_TRUE, v); break;
        case GCT_MATRIX_3X3: glUniformMatrix3fv(u.location, u.arraySize, GL_TRUE, v); break;
        case GCT_MATRIX_3X4: glUniformMatrix3x4fv(u.location, u.arraySize, GL_TRUE, v); break;
        case GCT_MATRIX_4X2: glUniformMatrix4x2fv(u.location, u.arraySize, GL_TRUE, v); break;
        case GCT_MATRIX_4X3: glUniformMatrix4x3fv(u.location, u.arraySize, GL_TRUE, v); break;
        case GCT_MATRIX_4X4: glUniformMatrix4fv(u.location, u.arraySize, GL_TRUE, v); break;
        default: break;
        }
        return;
    }
    if (u.physicalIndex + u.count > intCount) return;
    const int* v = ints + u.physicalIndex;
    switch (u.type) {
    case GCT_INT2: glUniform2iv(u.location, u.arraySize, v); break;
    case GCT_INT3: glUniform3iv(u.location, u.arraySize, v); break;
    case GCT_INT4: glUniform4iv(u.location, u.arraySize, v); break;
    default: glUniform1iv(u.location, u.arraySize, v); break; // int1 and samplers (their texture unit)
    }
}

void GLSLLinkProgram::updateUniforms(const GpuProgramParameters& params, uint16 mask, GpuProgramType stage) {
    const FloatConstantList& f = params.getFloatConstantList();
    const IntConstantList& n = params.getIntConstantList();
    // One shared bit is enough: a variability of 2 is sent for mask 6 but not for mask 5.
    for (const UniformReference& u : mUniforms[stage])
        if (*u.variability & mask) send(u, f.data(), f.size(), n.data(), n.size());
}

// Sends just the float uniform that starts at the pass iteration index and stops there, so
// repeating a pass does not resend the rest of the stage.
void GLSLLinkProgram::updatePassIterationUniform(const GpuProgramParameters& params, GpuProgramType stage) {
    if (!params.hasPassIterationNumber()) return;
    const size_t index = params.getPassIterationNumberIndex();
    const FloatConstantList& f = params.getFloatConstantList();
    const IntConstantList& n = params.getIntConstantList();
    for (const UniformReference& u : mUniforms[stage]) {
        if (u.isFloat && u.physicalIndex == index) {
            send(u, f.data(), f.size(), n.data(), n.size());
            return;
        }
    }
}

GLSLLinkProgramManager* GLSLLinkProgramManager::msInstance = nullptr;

GLSLLinkProgramManager::GLSLLinkProgramManager() { msInstance = this; }

GLSLLinkProgramManager::~GLSLLinkProgramManager() {
    clear();
    // The pointer is cleared only if it still names this manager, as a newer one may have taken
    // its place.
    if (msInstance == this) msInstance = nullptr;
}

// Binding the same shader again changes nothing. Otherwise the resolved program is dropped and the
// work deferred, so changing three slots in a row costs one lookup.
void GLSLLinkProgramManager::setActiveShader(GpuProgramType type, GLSLProgram* program) {
    if (mActive[type] == program) return;
    mActive[type] = program;
    mCurrent = nullptr;
    mDirty = true;
}

// The three pointers, nulls included, form the key, in the order the constructor takes them. The
// generation matters only when a new entry is made. A failed program stays in the map, so asking
// again finds it and returns null without another link.
GLSLLinkProgram* GLSLLinkProgramManager::getActiveLinkProgram(uint64 generation) {
    if (mCurrent) return mCurrent;
    if (!hasActiveShader()) return nullptr;
    const Key key(mActive[GPT_VERTEX_PROGRAM], mActive[GPT_GEOMETRY_PROGRAM], mActive[GPT_FRAGMENT_PROGRAM]);
    std::map<Key, GLSLLinkProgram*>::iterator i = mPrograms.find(key);
    if (i == mPrograms.end())
        i = mPrograms.emplace(key, new GLSLLinkProgram(std::get<0>(key), std::get<1>(key), std::get<2>(key), generation))
                .first;
    mCurrent = i->second->link() ? i->second : nullptr;
    return mCurrent;
}

void GLSLLinkProgramManager::applyToState(GLStateTracker& state, uint64 generation) {
    if (!mDirty) return;
    mDirty = false;
    GLSLLinkProgram* p = getActiveLinkProgram(generation);
    // Program 0 is used both when no shader is bound and when the combination did not link.
    state.useProgram(p ? p->getProgram() : 0);
}

// Has to run before the shader is destroyed: the keys hold bare addresses, and a new shader at the
// same address would otherwise match an old program.
void GLSLLinkProgramManager::forget(const GLSLProgram* program) {
    for (std::map<Key, GLSLLinkProgram*>::iterator i = mPrograms.begin(); i != mPrograms.end();) {
        if (i->second->uses(program)) {
            // Compared before the delete, and marked dirty so that the next applyToState replaces
            // the program in use.
            if (mCurrent == i->second) {
                mCurrent = nullptr;
                mDirty = true;
            }
            delete i->second;
            i = mPrograms.erase(i);
        } else {
            ++i;
        }
    }
    for (GLSLProgram*& a : mActive)
        if (a == program) {
            a = nullptr;
            mDirty = true;
        }
}

// Each deletion goes through the destructor above, so GL is called only for programs whose context
// is still live.
void GLSLLinkProgramManager::clear() {
    for (auto& kv : mPrograms) delete kv.second;
    mPrograms.clear();
    mCurrent = nullptr;
    for (GLSLProgram*& a : mActive) a = nullptr;
}

} // namespace Zorv
