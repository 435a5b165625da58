/**
 * @file ZorvCompositor.h
 * @brief A post-processing effect as a resource: alternative techniques of textures and passes,
 * and the textures the compositor owns itself (global scope).
 */
#ifndef ZORV_COMPOSITOR_H
#define ZORV_COMPOSITOR_H

#include "ZorvIteratorWrappers.h"
#include "ZorvResource.h"
#include "ZorvSharedPtr.h"

#include <map>
#include <vector>

namespace Zorv {

class CompositionTechnique;
class MultiRenderTarget;
class RenderTarget;

/// The local name of surface `index` of a multiple render target definition: name + "/" + index.
ZORV_EXPORT String getMRTTexLocalName(const String& baseName, size_t index);

/**
 * @brief A compositor: a resource of the compositor manager (resource type "Compositor").
 *
 * Owns its techniques. `compile` finds the supported ones; loading compiles when needed and
 * creates the global-scope textures of the first supported technique, unloading frees them.
 */
class ZORV_EXPORT Compositor : public Resource {
public:
    typedef std::vector<CompositionTechnique*> Techniques;
    typedef VectorIterator<Techniques> TechniqueIterator;

    Compositor(ResourceManager* creator, const String& name, ResourceHandle handle, const String& group,
               bool isManual = false, ManualResourceLoader* loader = nullptr);
    ~Compositor() override;

    /// A new technique, appended; the supported list must be compiled again.
    CompositionTechnique* createTechnique();
    /// @throws InvalidParametersException "Index out of bounds." past the last technique
    void removeTechnique(size_t idx);
    /// @throws InvalidParametersException "Index out of bounds." past the last technique
    CompositionTechnique* getTechnique(size_t idx) const;
    size_t getNumTechniques() const { return mTechniques.size(); }
    void removeAllTechniques();
    TechniqueIterator getTechniqueIterator() { return TechniqueIterator(mTechniques.begin(), mTechniques.end()); }

    /// @throws InvalidParametersException "Index out of bounds." past the last supported technique
    CompositionTechnique* getSupportedTechnique(size_t idx) const;
    size_t getNumSupportedTechniques() const { return mSupportedTechniques.size(); }
    TechniqueIterator getSupportedTechniqueIterator() {
        return TechniqueIterator(mSupportedTechniques.begin(), mSupportedTechniques.end());
    }
    /**
     * @brief The first supported technique of that scheme, else the first with no scheme, else null.
     * Compiles first when the techniques changed.
     */
    CompositionTechnique* getSupportedTechnique(const String& schemeName = String());

    /// @throws InvalidParametersException "Non-existent global texture name"
    const String& getTextureInstanceName(const String& name, size_t mrtIndex);
    /// @throws InvalidParametersException "Non-existent global texture name"
    TexturePtr getTextureInstance(const String& name, size_t mrtIndex);
    /// @throws InvalidParametersException "Non-existent global texture name"
    RenderTarget* getRenderTarget(const String& name);

    /// Fills the supported list: techniques supported as they are, else those supported with degradation.
    void compile();
    bool isCompilationRequired() const { return mCompilationRequired; }

protected:
    void loadImpl() override;
    void unloadImpl() override;
    size_t calculateSize() const override { return 0; }

private:
    void createGlobalTextures();
    void freeGlobalTextures();

    Techniques mTechniques;
    Techniques mSupportedTechniques;
    bool mCompilationRequired = true;
    std::map<String, TexturePtr> mGlobalTextures;
    std::map<String, MultiRenderTarget*> mGlobalMRTs;
};

typedef SharedPtr<Compositor> CompositorPtr;

} // namespace Zorv

#endif
