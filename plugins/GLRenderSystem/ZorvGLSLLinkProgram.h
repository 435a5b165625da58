// The program objects of GLSL: the shaders bound to the vertex, geometry and fragment slots are
// linked into one program object per combination, kept until one of its shaders goes. Vertex
// inputs take the fixed attribute slots of the vertex arrays (blend weights 1, blend indices 5,
// tangents 6, binormals 7 ...) by name; uniforms are matched by name to each shader's named
// constants and sent from the parameters bound for that shader's slot.
#ifndef ZORV_GLSLLINKPROGRAM_H
#define ZORV_GLSLLINKPROGRAM_H

#include "ZorvGLPrerequisites.h"

#include "ZorvCommon.h"
#include "ZorvGpuProgramParams.h"

#include <map>
#include <tuple>
#include <vector>

namespace Zorv {

class GLSLProgram;
class GLStateTracker;

class GLSLLinkProgram {
public:
    /// One uniform and where its values are; kept flat because binds walk these per draw.
    struct UniformReference {
        GLint location;
        GpuConstantType type;
        GLsizei arraySize;
        bool isFloat;
        /// Position and number of values in the stage's parameter buffer.
        size_t physicalIndex;
        size_t count;
        /// The definition's variability (set when automatic constants are registered).
        const uint16* variability;
    };

    GLSLLinkProgram(GLSLProgram* vertex, GLSLProgram* geometry, GLSLProgram* fragment, uint64 generation);
    ~GLSLLinkProgram();
    GLSLLinkProgram(const GLSLLinkProgram&) = delete;
    GLSLLinkProgram& operator=(const GLSLLinkProgram&) = delete;

    /// Links on first use; false (and logged with the driver's log) when linking fails.
    bool link();
    bool isLinked() const { return mLinked; }
    GLuint getProgram() const { return mProgram; }
    bool uses(const GLSLProgram* p) const { return p == mVertex || p == mGeometry || p == mFragment; }
    /// Sends the uniforms of one stage whose variability shares a bit with `mask`.
    void updateUniforms(const GpuProgramParameters& params, uint16 mask, GpuProgramType stage);
    /// Sends the pass iteration number of one stage.
    void updatePassIterationUniform(const GpuProgramParameters& params, GpuProgramType stage);
    /// The uniforms fed from one stage's parameters.
    const std::vector<UniformReference>& getUniforms(GpuProgramType stage) const { return mUniforms[stage]; }

private:
    void collectUniforms();
    void send(const UniformReference& u, const float* floats, size_t floatCount, const int* ints, size_t intCount);

    GLSLProgram* mVertex;
    GLSLProgram* mGeometry;
    GLSLProgram* mFragment;
    GLuint mProgram = 0;
    uint64 mGeneration;
    bool mLinked = false;
    bool mTriedLink = false;
    /// Per stage (vertex, fragment, geometry), so that a bind walks only its own.
    std::vector<UniformReference> mUniforms[3];
};

/**
 * @brief The cache of link programs and the shaders bound to each slot.
 *
 * The program object is made current through the state tracker only when the bound shaders
 * changed since the last draw, so GL state set up by others is left alone otherwise.
 */
class GLSLLinkProgramManager {
public:
    GLSLLinkProgramManager();
    ~GLSLLinkProgramManager();
    /// The cache of the initialised GL render system, or null: shaders outlive render systems.
    static GLSLLinkProgramManager* getInstance() { return msInstance; }
    GLSLLinkProgramManager(const GLSLLinkProgramManager&) = delete;
    GLSLLinkProgramManager& operator=(const GLSLLinkProgramManager&) = delete;

    void setActiveShader(GpuProgramType type, GLSLProgram* program);
    GLSLProgram* getActiveShader(GpuProgramType type) const { return mActive[type]; }
    bool hasActiveShader() const { return mActive[0] || mActive[1] || mActive[2]; }
    /// The link program of the bound shaders (made and linked when needed), or null.
    GLSLLinkProgram* getActiveLinkProgram(uint64 generation);
    /// Uses the link program of the bound shaders, or the fixed pipeline when they were unbound.
    void applyToState(GLStateTracker& state, uint64 generation);
    /// Drops the link programs made from a shader that goes away.
    void forget(const GLSLProgram* program);
    void clear();

private:
    typedef std::tuple<GLSLProgram*, GLSLProgram*, GLSLProgram*> Key;
    std::map<Key, GLSLLinkProgram*> mPrograms;
    GLSLProgram* mActive[3] = {nullptr, nullptr, nullptr};
    GLSLLinkProgram* mCurrent = nullptr;
    bool mDirty = false;
    static GLSLLinkProgramManager* msInstance;
};

} // namespace Zorv

#endif
