/**
 * @file ZorvUnifiedHighLevelGpuProgram.h
 * @brief A program that stands for the first usable one of several delegate programs.
 */
#ifndef ZORV_UNIFIEDHIGHLEVELGPUPROGRAM_H
#define ZORV_UNIFIEDHIGHLEVELGPUPROGRAM_H

#include "ZorvHighLevelGpuProgram.h"
#include "ZorvHighLevelGpuProgramManager.h"

namespace Zorv {

/**
 * @brief Language "unified": forwards everything to its delegate, the first program of its list
 * that exists and is supported (chosen on first use).
 *
 * Without a delegate it answers neutral values (false, 0, nothing) and is unsupported. A list that
 * names the program itself, or a cycle of unified programs, skips the program being chosen instead
 * of recursing.
 */
class ZORV_EXPORT UnifiedHighLevelGpuProgram : public HighLevelGpuProgram {
public:
    UnifiedHighLevelGpuProgram(ResourceManager* creator, const String& name, ResourceHandle handle,
                               const String& group, bool isManual = false, ManualResourceLoader* loader = nullptr);
    ~UnifiedHighLevelGpuProgram() override;

    /// Appends a delegate name; the choice is made again on next use.
    void addDelegateProgram(const String& name);
    void clearDelegatePrograms();
    const StringVector& getDelegatePrograms() const { return mDelegateNames; }
    /// The chosen delegate (chosen now if needed); null when none is usable.
    const HighLevelGpuProgramPtr& _getDelegate() const;

    const String& getLanguage() const override;
    GpuProgramParametersSharedPtr createParameters() override;
    GpuProgram* _getBindingDelegate() override;
    bool isSupported() const override;
    bool isSkeletalAnimationIncluded() const override;
    bool isMorphAnimationIncluded() const override;
    bool isPoseAnimationIncluded() const override;
    ushort getNumberOfPosesIncluded() const override;
    bool isVertexTextureFetchRequired() const override;
    GpuProgramParametersSharedPtr getDefaultParameters() override;
    bool hasDefaultParameters() const override;
    bool getPassSurfaceAndLightStates() const override;
    bool getPassFogStates() const override;
    bool getPassTransformStates() const override;
    bool hasCompileError() const override;
    void resetCompileError() override;
    const GpuNamedConstants& getConstantDefinitions() override;
    const GpuNamedConstants& getNamedConstants() const override;

    void load(bool backgroundThread = false) override;
    void reload() override;
    bool isReloadable() const override;
    void unload() override;
    bool isLoaded() const override;
    bool isLoading() const override;
    LoadingState getLoadingState() const override;
    size_t getSize() const override;
    void touch() override;
    bool isBackgroundLoaded() const override;
    void setBackgroundLoaded(bool bl) override;
    void escalateLoading() override;
    void addListener(Listener* lis) override;
    void removeListener(Listener* lis) override;

protected:
    void chooseDelegate() const;
    void createLowLevelImpl() override;
    void unloadHighLevelImpl() override;
    void buildConstantDefinitions() const override;
    void loadFromSource() override;

    StringVector mDelegateNames;
    mutable HighLevelGpuProgramPtr mChosenDelegate;
    mutable bool mDelegateChosen = false;
    /// Set while choosing: a lookup that reaches this program again treats it as unsupported.
    mutable bool mChoosing = false;
};

/// Makes unified programs; registered by the high-level program manager itself.
class ZORV_EXPORT UnifiedHighLevelGpuProgramFactory : public HighLevelGpuProgramFactory {
public:
    const String& getLanguage() const override;
    HighLevelGpuProgram* create(ResourceManager* creator, const String& name, ResourceHandle handle,
                                const String& group, bool isManual, ManualResourceLoader* loader) override;
    void destroy(HighLevelGpuProgram* prog) override;
};

} // namespace Zorv

#endif
