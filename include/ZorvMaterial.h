/**
 * @file ZorvMaterial.h
 * @brief How a surface is drawn: alternative techniques chosen per scheme and level of detail.
 */
#ifndef ZORV_MATERIAL_H
#define ZORV_MATERIAL_H

#include "ZorvColourValue.h"
#include "ZorvCommon.h"
#include "ZorvIteratorWrappers.h"
#include "ZorvPrerequisites.h"
#include "ZorvResource.h"
#include "ZorvSharedPtr.h"

#include <map>
#include <vector>

namespace Zorv {

class LodStrategy;
class Renderable;

/**
 * @brief A material resource (type "Material"): techniques, of which the supported ones are
 * found by `compile` and one is picked per scheme and LOD index by `getBestTechnique`.
 *
 * Created through `MaterialManager`. New materials copy the manager's "DefaultSettings"
 * material. Changes to the technique list (and to schemes, LOD indices, passes and layers) mark
 * the material for recompilation, which happens on the next prepare, load or `touch`.
 */
class ZORV_EXPORT Material : public Resource {
public:
    typedef std::vector<Real> LodValueList;
    typedef ConstVectorIterator<LodValueList> LodValueIterator;
    typedef std::vector<Technique*> Techniques;
    typedef VectorIterator<Techniques> TechniqueIterator;
    typedef std::map<unsigned short, Technique*> LodTechniques;
    typedef std::map<unsigned short, LodTechniques*> BestTechniquesBySchemeList;

    Material(ResourceManager* creator, const String& name, ResourceHandle handle, const String& group,
             bool isManual = false, ManualResourceLoader* loader = nullptr);
    ~Material() override;
    /// Copies the contents (not name, group or handle) of `rhs`.
    Material& operator=(const Material& rhs);

    bool isTransparent() const;
    void setReceiveShadows(bool enabled) { mReceiveShadows = enabled; }
    bool getReceiveShadows() const { return mReceiveShadows; }
    void setTransparencyCastsShadows(bool enabled) { mTransparencyCastsShadows = enabled; }
    bool getTransparencyCastsShadows() const { return mTransparencyCastsShadows; }

    // ---- techniques ---------------------------------------------------------------------
    Technique* createTechnique();
    /// @throws InvalidParametersException for an index out of range
    Technique* getTechnique(unsigned short index);
    /// The first technique of that name, or null.
    Technique* getTechnique(const String& name);
    unsigned short getNumTechniques() const { return static_cast<unsigned short>(mTechniques.size()); }
    /// Destroys the technique; an index out of range is ignored.
    void removeTechnique(unsigned short index);
    void removeAllTechniques();
    TechniqueIterator getTechniqueIterator() { return TechniqueIterator(mTechniques.begin(), mTechniques.end()); }
    /// @throws InvalidParametersException for an index out of range
    Technique* getSupportedTechnique(unsigned short index);
    unsigned short getNumSupportedTechniques() const {
        return static_cast<unsigned short>(mSupportedTechniques.size());
    }
    TechniqueIterator getSupportedTechniqueIterator() {
        return TechniqueIterator(mSupportedTechniques.begin(), mSupportedTechniques.end());
    }
    /// Why techniques were unsupported at the last compile.
    const String& getUnsupportedTechniquesExplanation() const { return mUnsupportedReasons; }

    /// Finds the supported techniques and fills the best-technique table.
    void compile(bool autoManageTextureUnits = true);
    /**
     * @brief The technique for the active scheme and a LOD index, or null when nothing is supported.
     *
     * A scheme without techniques asks the manager's listeners, then falls back to the first scheme.
     */
    Technique* getBestTechnique(unsigned short lodIndex = 0, const Renderable* rend = nullptr);
    unsigned short getNumLodLevels(unsigned short schemeIndex) const;
    unsigned short getNumLodLevels(const String& schemeName) const;

    // ---- levels of detail ---------------------------------------------------------------
    /// Values as the user gives them (0 first); transformed by the strategy into the LOD values.
    void setLodLevels(const LodValueList& lodValues);
    LodValueIterator getLodValueIterator() const {
        return LodValueIterator(mLodValues.begin(), mLodValues.end());
    }
    LodValueIterator getUserLodValueIterator() const {
        return LodValueIterator(mUserLodValues.begin(), mUserLodValues.end());
    }
    unsigned short getLodIndex(Real value) const;
    const LodStrategy* getLodStrategy() const { return mLodStrategy; }
    void setLodStrategy(LodStrategy* lodStrategy);

    // ---- forwarding setters (to every pass of every technique) -------------------------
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
    void setTextureAnisotropy(int maxAniso);
    void setSceneBlending(const SceneBlendType sbt);
    void setSeparateSceneBlending(const SceneBlendType sbt, const SceneBlendType sbta);
    void setSceneBlending(const SceneBlendFactor sourceFactor, const SceneBlendFactor destFactor);
    void setSeparateSceneBlending(const SceneBlendFactor sourceFactor, const SceneBlendFactor destFactor,
                                  const SceneBlendFactor sourceFactorAlpha, const SceneBlendFactor destFactorAlpha);

    // ---- copies -------------------------------------------------------------------------
    /// A new material made through the manager with this one's contents.
    MaterialPtr clone(const String& newName, bool changeGroup = false, const String& newGroup = "") const;
    /// Copies this material's contents over `mat`, keeping its name, group and handle.
    void copyDetailsTo(MaterialPtr& mat) const;
    /// Copies the "DefaultSettings" material over this one.
    void applyDefaults();
    bool applyTextureAliases(const std::map<String, String>& aliasList, const bool apply = true) const;

    void _notifyNeedsRecompile();
    bool isCompilationRequired() const { return mCompilationRequired; }
    void touch() override;

protected:
    void prepareImpl() override;
    void unprepareImpl() override;
    void loadImpl() override;
    void unloadImpl() override;
    size_t calculateSize() const override { return 0; }
    void clearBestTechniqueList();
    void insertSupportedTechnique(Technique* t);
    /// The contents only: techniques, LOD settings and flags.
    void copyContents(const Material& rhs);

    Techniques mTechniques;
    Techniques mSupportedTechniques;
    BestTechniquesBySchemeList mBestTechniquesBySchemeList;
    // The last exact answer of getBestTechnique (every renderable asks, every frame); forgotten
    // whenever the lists above change.
    Technique* mBestTechniqueCache = nullptr;
    unsigned short mBestTechniqueCacheScheme = 0;
    unsigned short mBestTechniqueCacheLod = 0;
    LodValueList mUserLodValues;
    LodValueList mLodValues;
    LodStrategy* mLodStrategy = nullptr;
    bool mReceiveShadows = true;
    bool mTransparencyCastsShadows = false;
    bool mCompilationRequired = true;
    bool mCompiling = false;
    String mUnsupportedReasons;
};

/// A shared pointer to a material.
typedef SharedPtr<Material> MaterialPtr;

} // namespace Zorv

#endif
