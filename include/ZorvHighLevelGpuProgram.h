/**
 * @file ZorvHighLevelGpuProgram.h
 * @brief A GPU program written in a high-level language and compiled by a render system plug-in.
 */
#ifndef ZORV_HIGHLEVELGPUPROGRAM_H
#define ZORV_HIGHLEVELGPUPROGRAM_H

#include "ZorvGpuProgram.h"

namespace Zorv {

/**
 * @brief Base of the programs of a high-level language.
 *
 * The language's plug-in implements the hooks: compile the source (`loadFromSource`), make the
 * program that gets bound (`createLowLevelImpl`), release it (`unloadHighLevelImpl`) and describe
 * the uniforms (`buildConstantDefinitions`, filling `mConstantDefs` and the buffer sizes).
 */
class ZORV_EXPORT HighLevelGpuProgram : public GpuProgram {
public:
    HighLevelGpuProgram(ResourceManager* creator, const String& name, ResourceHandle handle, const String& group,
                        bool isManual = false, ManualResourceLoader* loader = nullptr);
    ~HighLevelGpuProgram() override;

    /// Parameters named after the program's uniforms.
    GpuProgramParametersSharedPtr createParameters() override;
    /// The assembler program to bind (may be this program itself).
    GpuProgram* _getBindingDelegate() override { return mAssemblerProgram.isNull() ? this : mAssemblerProgram.get(); }
    /// Builds the definitions on first request.
    const GpuNamedConstants& getConstantDefinitions() override;
    const GpuNamedConstants& getNamedConstants() const override;

protected:
    void loadImpl() override;
    void unloadImpl() override;
    size_t calculateSize() const override;
    /// Compiles the high-level source once per load.
    virtual void loadHighLevel();
    virtual void unloadHighLevel();
    virtual void createLowLevelImpl() = 0;
    virtual void unloadHighLevelImpl() = 0;
    /// Gives the parameter object the program's named constants.
    virtual void populateParameterNames(GpuProgramParametersSharedPtr params);
    virtual void buildConstantDefinitions() const = 0;
    /// Empties the named constants before `buildConstantDefinitions` fills them.
    void createParameterMappingStructures(bool recreateIfExists = true) const;

    bool mHighLevelLoaded = false;
    GpuProgramPtr mAssemblerProgram;
    mutable bool mConstantDefsBuilt = false;
};
typedef SharedPtr<HighLevelGpuProgram> HighLevelGpuProgramPtr;

} // namespace Zorv

#endif
