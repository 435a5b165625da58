// GLSL programs (language "glsl"): one shader object per program; the programs a pass binds are
// linked together into program objects cached per combination (ZorvGLSLLinkProgram.h).
#ifndef ZORV_GLSLPROGRAM_H
#define ZORV_GLSLPROGRAM_H

#include "ZorvGLPrerequisites.h"

#include "ZorvHighLevelGpuProgram.h"
#include "ZorvHighLevelGpuProgramManager.h"

#include <utility>
#include <vector>

namespace Zorv {

class GLSLLinkProgramManager;

/**
 * @brief A vertex, geometry or fragment shader in GLSL.
 *
 * Its named constants are the active uniforms of the shader linked on its own, with the types
 * the driver reports, then the other uniforms its source declares (those feeding only outputs
 * that a later stage reads); packed sizes. Samplers take the texture units 0, 1, ... in that
 * order unless set. A compile error is thrown with the driver's log, which the loading logs and turns
 * into the program's compile error flag.
 */
class GLSLProgram : public HighLevelGpuProgram {
public:
    GLSLProgram(ResourceManager* creator, const String& name, ResourceHandle handle, const String& group,
                bool isManual, ManualResourceLoader* loader);
    ~GLSLProgram() override;

    const String& getLanguage() const override;
    GLuint getShader() const { return mShader; }
    /// Stands for itself: the link program combines the shaders at draw time.
    GpuProgram* _getBindingDelegate() override { return this; }

protected:
    void loadFromSource() override;
    void createLowLevelImpl() override {}
    void unloadHighLevelImpl() override;
    void buildConstantDefinitions() const override;
    void populateParameterNames(GpuProgramParametersSharedPtr params) override;

private:
    void release();
    GLuint mShader = 0;
    uint64 mGeneration = 0;
    /// Physical integer index of each sampler and its default unit.
    mutable std::vector<std::pair<size_t, int>> mSamplerUnits;
};

class GLSLProgramFactory : public HighLevelGpuProgramFactory {
public:
    const String& getLanguage() const override;
    HighLevelGpuProgram* create(ResourceManager* creator, const String& name, ResourceHandle handle,
                                const String& group, bool isManual, ManualResourceLoader* loader) override;
    void destroy(HighLevelGpuProgram* prog) override { delete prog; }
};

} // namespace Zorv

#endif
