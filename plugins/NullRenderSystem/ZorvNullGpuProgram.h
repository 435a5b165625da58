// GPU programs of the null render system: nothing is compiled, but programs load, are supported
// for the GL plug-in's syntax codes ("arbvp1", "arbfp1", "glsl"), and a "glsl" program's named
// constants are read from its uniform declarations, so that parameter handling can be tested
// without a device.
#ifndef ZORV_NULLGPUPROGRAM_H
#define ZORV_NULLGPUPROGRAM_H

#include "ZorvGpuProgramManager.h"
#include "ZorvHighLevelGpuProgram.h"
#include "ZorvHighLevelGpuProgramManager.h"

namespace Zorv {

/// An assembler program that loads any source.
class NullGpuProgram : public GpuProgram {
public:
    NullGpuProgram(ResourceManager* creator, const String& name, ResourceHandle handle, const String& group,
                   bool isManual, ManualResourceLoader* loader);

protected:
    void loadFromSource() override {}
};

/// Makes `NullGpuProgram`s for every syntax code.
class NullGpuProgramManager : public GpuProgramManager {
public:
    ~NullGpuProgramManager() override;

protected:
    Resource* createImpl(const String& name, ResourceHandle handle, const String& group, bool isManual,
                         ManualResourceLoader* loader, GpuProgramType gptype, const String& syntaxCode) override;
    using GpuProgramManager::createImpl;
};

/**
 * @brief A "glsl" program that compiles nothing.
 *
 * Its named constants come from the "uniform <type> <name>[<count>];" declarations of the source;
 * a source containing "#error" fails to load, as a compile error would.
 */
class NullHighLevelGpuProgram : public HighLevelGpuProgram {
public:
    NullHighLevelGpuProgram(ResourceManager* creator, const String& name, ResourceHandle handle, const String& group,
                            bool isManual, ManualResourceLoader* loader);
    const String& getLanguage() const override;

protected:
    void loadFromSource() override;
    void createLowLevelImpl() override {}
    void unloadHighLevelImpl() override {}
    void buildConstantDefinitions() const override;
};

/// The "glsl" language of the null render system.
class NullHighLevelGpuProgramFactory : public HighLevelGpuProgramFactory {
public:
    const String& getLanguage() const override;
    HighLevelGpuProgram* create(ResourceManager* creator, const String& name, ResourceHandle handle,
                                const String& group, bool isManual, ManualResourceLoader* loader) override;
    void destroy(HighLevelGpuProgram* prog) override { delete prog; }
};

} // namespace Zorv

#endif
