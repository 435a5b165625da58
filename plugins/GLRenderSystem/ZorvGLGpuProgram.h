// ARB assembler programs ("arbvp1", "arbfp1"): parameters reach them as program local
// parameters, one per register. The manager makes them for every syntax code; a code the
// driver does not run simply reports the program unsupported.
#ifndef ZORV_GLGPUPROGRAM_H
#define ZORV_GLGPUPROGRAM_H

#include "ZorvGLPrerequisites.h"

#include "ZorvGpuProgramManager.h"

namespace Zorv {

class GLStateTracker;

class GLArbGpuProgram : public GpuProgram {
public:
    GLArbGpuProgram(ResourceManager* creator, const String& name, ResourceHandle handle, const String& group,
                    bool isManual, ManualResourceLoader* loader);
    ~GLArbGpuProgram() override;

    GLenum getTarget() const { return mType == GPT_VERTEX_PROGRAM ? GL_VERTEX_PROGRAM_ARB : GL_FRAGMENT_PROGRAM_ARB; }
    GLuint getProgramId() const { return mProgramId; }
    /// Makes the program current for its target.
    void bind(GLStateTracker& state);
    void unbind(GLStateTracker& state);
    /// Sends every register whose variability shares a bit with `mask` as a local parameter.
    void bindParameters(const GpuProgramParameters& params, uint16 mask);
    /// Sends only the pass iteration number's register.
    void bindPassIterationParameter(const GpuProgramParameters& params);

protected:
    void loadFromSource() override;
    void unloadImpl() override;

private:
    void release();
    GLuint mProgramId = 0;
    uint64 mGeneration = 0;
};

class GLGpuProgramManager : public GpuProgramManager {
public:
    ~GLGpuProgramManager() override;

protected:
    using GpuProgramManager::createImpl;
    Resource* createImpl(const String& name, ResourceHandle handle, const String& group, bool isManual,
                         ManualResourceLoader* loader, GpuProgramType gptype, const String& syntaxCode) override;
};

} // namespace Zorv

#endif
