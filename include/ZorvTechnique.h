/**
 * @file ZorvTechnique.h
 * @brief One way of drawing a material: an ordered list of passes with hardware requirements.
 */
#ifndef ZORV_TECHNIQUE_H
#define ZORV_TECHNIQUE_H

#include "ZorvIteratorWrappers.h"
#include "ZorvPass.h"
#include "ZorvPrerequisites.h"
#include "ZorvRenderSystemCapabilities.h"
#include "ZorvSharedPtr.h"
#include "ZorvUserObjectBindings.h"

#include <iosfwd>
#include <map>
#include <vector>

namespace Zorv {

/**
 * @brief An alternative way of drawing a material, for a scheme and a LOD index.
 *
 * Owned by its `Material`; owns its passes and the passes it derives for illumination stages.
 * `_compile` decides whether the current render system can draw it, splitting passes with too
 * many texture layers when allowed.
 */
class ZORV_EXPORT Technique {
public:
    enum IncludeOrExclude { INCLUDE = 0, EXCLUDE = 1 };
    struct GPUVendorRule {
        GPUVendor vendor = GPU_UNKNOWN;
        IncludeOrExclude includeOrExclude = EXCLUDE;
        GPUVendorRule() = default;
        GPUVendorRule(GPUVendor v, IncludeOrExclude ie) : vendor(v), includeOrExclude(ie) {}
    };
    struct GPUDeviceNameRule {
        String devicePattern;
        IncludeOrExclude includeOrExclude = EXCLUDE;
        bool caseSensitive = false;
        GPUDeviceNameRule() = default;
        GPUDeviceNameRule(const String& pattern, IncludeOrExclude ie, bool caseSen)
            : devicePattern(pattern), includeOrExclude(ie), caseSensitive(caseSen) {}
    };
    typedef std::vector<Pass*> Passes;
    typedef VectorIterator<Passes> PassIterator;
    typedef VectorIterator<IlluminationPassList> IlluminationPassIterator;
    typedef std::vector<GPUVendorRule> GPUVendorRuleList;
    typedef ConstVectorIterator<GPUVendorRuleList> GPUVendorRuleIterator;
    typedef std::vector<GPUDeviceNameRule> GPUDeviceNameRuleList;
    typedef ConstVectorIterator<GPUDeviceNameRuleList> GPUDeviceNameRuleIterator;

    explicit Technique(Material* parent);
    /// A copy of `oth` that belongs to `parent`.
    Technique(Material* parent, const Technique& oth);
    ~Technique();
    /// Copies passes, rules, names and shadow materials; keeps the parent. Needs a recompile.
    Technique& operator=(const Technique& rhs);

    bool isSupported() const { return mIsSupported; }
    /// Checks the GPU rules and the hardware; returns why the technique is unsupported (empty if it is).
    String _compile(bool autoManageTextureUnits);
    /// The hardware part of `_compile`; appends failure lines to `compileErrors`.
    bool checkHardwareSupport(bool autoManageTextureUnits, std::ostream& compileErrors);
    /// The vendor and device rules; appends failure lines to `errors`.
    bool checkGPURules(std::ostream& errors);
    /// Builds the illumination passes (see `getIlluminationPassIterator`).
    void _compileIlluminationPasses();

    // ---- passes -------------------------------------------------------------------------
    Pass* createPass();
    /// @throws InvalidParametersException for an index out of range
    Pass* getPass(unsigned short index);
    /// The first pass of that name, or null.
    Pass* getPass(const String& name);
    unsigned short getNumPasses() const { return static_cast<unsigned short>(mPasses.size()); }
    /// Queues the pass for deletion and renumbers those after it; an index out of range is ignored.
    void removePass(unsigned short index);
    void removeAllPasses();
    /// False when either index is out of range.
    bool movePass(const unsigned short sourceIndex, const unsigned short destinationIndex);
    PassIterator getPassIterator() { return PassIterator(mPasses.begin(), mPasses.end()); }
    /// Builds the illumination passes first when they are out of date.
    IlluminationPassIterator getIlluminationPassIterator();
    /// The passes in order; a pass inserted by `_split` is among them.
    const Passes& getPasses() const { return mPasses; }
    /// Inserts an existing pass at `index` (used by splitting); renumbers the passes after it.
    void _insertPass(Pass* pass, unsigned short index);

    Material* getParent() const { return mParent; }
    const String& getResourceGroup() const;

    // ---- what the first pass says -------------------------------------------------------
    bool isTransparent() const;
    bool isTransparentSortingEnabled() const;
    bool isTransparentSortingForced() const;
    bool isDepthWriteEnabled() const;
    bool isDepthCheckEnabled() const;
    bool hasColourWriteDisabled() const;

    // ---- lifecycle ----------------------------------------------------------------------
    void _prepare();
    void _unprepare();
    void _load();
    void _unload();
    bool isLoaded() const;
    void _notifyNeedsRecompile();

    // ---- forwarding setters (to every pass) ---------------------------------------------
    void setPointSize(Real ps);
    void setAmbient(Real red, Real green, Real blue);
    void setAmbient(const ColourValue& ambient);
    void setDiffuse(Real red, Real green, Real blue, Real alpha);
    void setDiffuse(const ColourValue& diffuse);
    void setSpecular(Real red, Real green, Real blue, Real alpha);
    void setSpecular(const ColourValue& specular);
    void setShininess(Real val);
    void setSelfIllumination(Real red, Real green, Real blue);
    void setSelfIllumination(const ColourValue& selfIllum);
    void setDepthCheckEnabled(bool enabled);
    void setDepthWriteEnabled(bool enabled);
    void setDepthFunction(CompareFunction func);
    void setColourWriteEnabled(bool enabled);
    void setCullingMode(CullingMode mode);
    void setManualCullingMode(ManualCullingMode mode);
    void setLightingEnabled(bool enabled);
    void setShadingMode(ShadeOptions mode);
    void setFog(bool overrideScene, FogMode mode = FOG_NONE, const ColourValue& colour = ColourValue::White,
                Real expDensity = 0.001f, Real linearStart = 0.0f, Real linearEnd = 1.0f);
    void setDepthBias(float constantBias, float slopeScaleBias);
    void setTextureFiltering(TextureFilterOptions filterType);
    void setTextureAnisotropy(unsigned int maxAniso);
    void setSceneBlending(const SceneBlendType sbt);
    void setSeparateSceneBlending(const SceneBlendType sbt, const SceneBlendType sbta);
    void setSceneBlending(const SceneBlendFactor sourceFactor, const SceneBlendFactor destFactor);
    void setSeparateSceneBlending(const SceneBlendFactor sourceFactor, const SceneBlendFactor destFactor,
                                  const SceneBlendFactor sourceFactorAlpha, const SceneBlendFactor destFactorAlpha);

    // ---- scheme, LOD, name --------------------------------------------------------------
    void setName(const String& name) { mName = name; }
    const String& getName() const { return mName; }
    void setLodIndex(unsigned short index);
    unsigned short getLodIndex() const { return mLodIndex; }
    /// Creates the scheme in `MaterialManager` when it is new.
    void setSchemeName(const String& schemeName);
    const String& getSchemeName() const;
    unsigned short _getSchemeIndex() const { return mSchemeIndex; }

    // ---- shadow materials ---------------------------------------------------------------
    void setShadowCasterMaterial(const MaterialPtr& val);
    /// Looks the material up in any group; a missing one is looked up again when loading.
    void setShadowCasterMaterial(const String& name);
    MaterialPtr getShadowCasterMaterial() const;
    void setShadowReceiverMaterial(const MaterialPtr& val);
    void setShadowReceiverMaterial(const String& name);
    MaterialPtr getShadowReceiverMaterial() const;

    // ---- GPU rules ----------------------------------------------------------------------
    void addGPUVendorRule(GPUVendor vendor, IncludeOrExclude includeOrExclude);
    void addGPUVendorRule(const GPUVendorRule& rule);
    void removeGPUVendorRule(GPUVendor vendor);
    GPUVendorRuleIterator getGPUVendorRuleIterator() const {
        return GPUVendorRuleIterator(mGPUVendorRules.begin(), mGPUVendorRules.end());
    }
    void addGPUDeviceNameRule(const String& devicePattern, IncludeOrExclude includeOrExclude,
                              bool caseSensitive = false);
    void addGPUDeviceNameRule(const GPUDeviceNameRule& rule);
    void removeGPUDeviceNameRule(const String& devicePattern);
    GPUDeviceNameRuleIterator getGPUDeviceNameRuleIterator() const {
        return GPUDeviceNameRuleIterator(mGPUDeviceNameRules.begin(), mGPUDeviceNameRules.end());
    }

    bool applyTextureAliases(const std::map<String, String>& aliasList, const bool apply = true) const;
    UserObjectBindings& getUserObjectBindings() { return mUserObjectBindings; }
    const UserObjectBindings& getUserObjectBindings() const { return mUserObjectBindings; }

protected:
    enum IlluminationPassesState {
        IPS_COMPILE_DISABLED = -1,
        IPS_NOT_COMPILED = 0,
        IPS_COMPILED = 1
    };
    void clearIlluminationPasses();
    void renumberPasses(size_t from);
    void copyFrom(const Technique& oth);

    Passes mPasses;
    IlluminationPassList mIlluminationPasses;
    Material* mParent;
    bool mIsSupported = false;
    IlluminationPassesState mIlluminationPassesCompilationPhase = IPS_NOT_COMPILED;
    unsigned short mLodIndex = 0;
    unsigned short mSchemeIndex = 0;
    String mName;
    MaterialPtr mShadowCasterMaterial;
    String mShadowCasterMaterialName;
    MaterialPtr mShadowReceiverMaterial;
    String mShadowReceiverMaterialName;
    GPUVendorRuleList mGPUVendorRules;
    GPUDeviceNameRuleList mGPUDeviceNameRules;
    UserObjectBindings mUserObjectBindings;
};

} // namespace Zorv

#endif
