/**
 * @file ZorvGpuProgram.h
 * @brief A GPU program resource (vertex, fragment or geometry), assembler level.
 */
#ifndef ZORV_GPUPROGRAM_H
#define ZORV_GPUPROGRAM_H

#include "ZorvCommon.h"
#include "ZorvGpuProgramParams.h"
#include "ZorvPrerequisites.h"
#include "ZorvResource.h"

namespace Zorv {

class GpuProgram;
typedef SharedPtr<GpuProgram> GpuProgramPtr;

/**
 * @brief A program run by the GPU in place of a fixed-function stage.
 *
 * Render system plug-ins derive from it and compile the source in `loadFromSource`. A program
 * whose source fails to load stays loaded with its compile error flag set and reports itself
 * unsupported; no exception leaves `load` for that.
 */
class ZORV_EXPORT GpuProgram : public Resource {
public:
    GpuProgram(ResourceManager* creator, const String& name, ResourceHandle handle, const String& group,
               bool isManual = false, ManualResourceLoader* loader = nullptr);
    ~GpuProgram() override;

    /// Reads the source from this file (in the program's group) when loading.
    virtual void setSourceFile(const String& filename);
    virtual void setSource(const String& source);
    virtual const String& getSyntaxCode() const { return mSyntaxCode; }
    virtual void setSyntaxCode(const String& syntax);
    virtual const String& getSourceFile() const { return mFilename; }
    virtual const String& getSource() const { return mSource; }
    virtual void setType(GpuProgramType t);
    virtual GpuProgramType getType() const { return mType; }
    /// The program to bind: itself for assembler programs.
    virtual GpuProgram* _getBindingDelegate() { return this; }
    /// Whether the program can run here (no compile error, syntax and capabilities supported).
    virtual bool isSupported() const;
    virtual bool isRequiredCapabilitiesSupported() const;
    /// A new parameter object with the program's structure and default values.
    virtual GpuProgramParametersSharedPtr createParameters();
    virtual void setSkeletalAnimationIncluded(bool included) { mSkeletalAnimation = included; }
    virtual bool isSkeletalAnimationIncluded() const { return mSkeletalAnimation; }
    virtual void setMorphAnimationIncluded(bool included) { mMorphAnimation = included; }
    virtual bool isMorphAnimationIncluded() const { return mMorphAnimation; }
    virtual void setPoseAnimationIncluded(ushort poseCount) { mPoseAnimation = poseCount; }
    virtual bool isPoseAnimationIncluded() const { return mPoseAnimation > 0; }
    virtual ushort getNumberOfPosesIncluded() const { return mPoseAnimation; }
    virtual void setVertexTextureFetchRequired(bool r) { mVertexTextureFetch = r; }
    virtual bool isVertexTextureFetchRequired() const { return mVertexTextureFetch; }
    virtual void setAdjacencyInfoRequired(bool r) { mNeedsAdjacencyInfo = r; }
    virtual bool isAdjacencyInfoRequired() const { return mNeedsAdjacencyInfo; }
    /// The parameters new ones start from, created on first request.
    virtual GpuProgramParametersSharedPtr getDefaultParameters();
    virtual bool hasDefaultParameters() const { return !mDefaultParams.isNull(); }
    /// Whether the render system wants the program's matrices column-major.
    virtual bool getPassSurfaceAndLightStates() const { return false; }
    virtual bool getPassFogStates() const { return true; }
    virtual bool getPassTransformStates() const { return false; }
    /// "asm" for assembler programs.
    virtual const String& getLanguage() const;
    virtual bool hasCompileError() const { return mCompileError; }
    virtual void resetCompileError() { mCompileError = false; }
    /// Named constants for a low-level program, read from this file at the next `createParameters`.
    virtual void setManualNamedConstantsFile(const String& paramDefFile);
    virtual const String& getManualNamedConstantsFile() const { return mManualNamedConstantsFile; }
    virtual void setManualNamedConstants(const GpuNamedConstants& namedConstants);
    /// The named constants (empty for low-level programs without a manual file).
    virtual const GpuNamedConstants& getNamedConstants() const;
    virtual const GpuNamedConstants& getConstantDefinitions() { return getNamedConstants(); }
    const GpuLogicalBufferStructPtr& getFloatLogicalBufferStruct() const { return mFloatLogicalToPhysical; }
    const GpuLogicalBufferStructPtr& getIntLogicalBufferStruct() const { return mIntLogicalToPhysical; }

    /// Text form of a program type: "vertex_program", "geometry_program" or "fragment_program".
    static String typeToString(GpuProgramType t);

protected:
    void loadImpl() override;
    void unloadImpl() override {}
    size_t calculateSize() const override;
    /// Compiles `mSource`; throws on failure.
    virtual void loadFromSource() = 0;
    /// Sets up the parameter dictionary of the script-settable parameters.
    void setupBaseParamDictionary();
    /// Reads `mSource` from `mFilename` when loading from a file.
    void readSourceFile();
    /// Replaces the default parameters by new ones, carrying named values across.
    void recreateDefaultParameters();

    GpuProgramType mType = GPT_VERTEX_PROGRAM;
    String mFilename;
    String mSource;
    bool mLoadFromFile = true;
    String mSyntaxCode;
    bool mSkeletalAnimation = false;
    bool mMorphAnimation = false;
    ushort mPoseAnimation = 0;
    bool mVertexTextureFetch = false;
    bool mNeedsAdjacencyInfo = false;
    GpuProgramParametersSharedPtr mDefaultParams;
    bool mCompileError = false;
    GpuLogicalBufferStructPtr mFloatLogicalToPhysical;
    GpuLogicalBufferStructPtr mIntLogicalToPhysical;
    GpuNamedConstantsPtr mConstantDefs;
    String mManualNamedConstantsFile;
    bool mLoadedManualNamedConstants = false;
};

} // namespace Zorv

#endif
