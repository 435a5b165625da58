/**
 * @file ZorvCompositionTechnique.h
 * @brief One way of realising a compositor: its textures, the target passes that render them and
 * the output target pass that renders the viewport.
 */
#ifndef ZORV_COMPOSITIONTECHNIQUE_H
#define ZORV_COMPOSITIONTECHNIQUE_H

#include "ZorvIteratorWrappers.h"
#include "ZorvPixelFormat.h"
#include "ZorvPrerequisites.h"

#include <vector>

namespace Zorv {

class CompositionTargetPass;
class Compositor;

/// The list of surface formats of a texture definition.
typedef std::vector<PixelFormat> PixelFormatList;

/**
 * @brief A technique of a compositor; owned by the compositor, it owns its texture definitions
 * and target passes.
 */
class ZORV_EXPORT CompositionTechnique {
public:
    enum TextureScope {
        TS_LOCAL = 0,  ///< the instance's own texture
        TS_CHAIN = 1,  ///< shared by name with later instances of the same chain
        TS_GLOBAL = 2  ///< one texture owned by the compositor and shared by all its instances
    };

    /**
     * @brief An intermediate texture. A width or height of 0 derives that size from the viewport
     * (times the factor); several formats make a multiple render target with one surface each.
     */
    class ZORV_EXPORT TextureDefinition {
    public:
        String name;
        String refCompName; ///< for a reference: the compositor that owns the texture
        String refTexName;  ///< for a reference: the texture's name in that compositor
        size_t width = 0;
        size_t height = 0;
        float widthFactor = 1.0f;
        float heightFactor = 1.0f;
        PixelFormatList formatList;
        bool fsaa = true;
        bool hwGammaWrite = false;
        bool pooled = false;
        TextureScope scope = TS_LOCAL;
    };
    typedef std::vector<CompositionTargetPass*> TargetPasses;
    typedef VectorIterator<TargetPasses> TargetPassIterator;
    typedef std::vector<TextureDefinition*> TextureDefinitions;
    typedef VectorIterator<TextureDefinitions> TextureDefinitionIterator;

    explicit CompositionTechnique(Compositor* parent);
    virtual ~CompositionTechnique();
    CompositionTechnique(const CompositionTechnique&) = delete;
    CompositionTechnique& operator=(const CompositionTechnique&) = delete;

    /// A new definition with the default settings, appended.
    TextureDefinition* createTextureDefinition(const String& name);
    /// @throws InvalidParametersException "Index out of bounds." past the last definition
    void removeTextureDefinition(size_t idx);
    /// @throws InvalidParametersException "Index out of bounds." past the last definition
    TextureDefinition* getTextureDefinition(size_t idx) const;
    /// The first definition of that name, or null.
    TextureDefinition* getTextureDefinition(const String& name) const;
    size_t getNumTextureDefinitions() const { return mTextureDefinitions.size(); }
    void removeAllTextureDefinitions();
    TextureDefinitionIterator getTextureDefinitionIterator() {
        return TextureDefinitionIterator(mTextureDefinitions.begin(), mTextureDefinitions.end());
    }

    /// A new target pass, appended.
    CompositionTargetPass* createTargetPass();
    /// @throws InvalidParametersException "Index out of bounds." past the last target pass
    void removeTargetPass(size_t idx);
    /// @throws InvalidParametersException "Index out of bounds." past the last target pass
    CompositionTargetPass* getTargetPass(size_t idx) const;
    size_t getNumTargetPasses() const { return mTargetPasses.size(); }
    void removeAllTargetPasses();
    TargetPassIterator getTargetPassIterator() { return TargetPassIterator(mTargetPasses.begin(), mTargetPasses.end()); }
    /// The target pass that renders the viewport; always present.
    CompositionTargetPass* getOutputTargetPass() const { return mOutputTarget; }

    /**
     * @brief Whether this technique can run on the current render system: every target pass is
     * supported, no definition has more formats than the device has render targets, and every
     * format can be rendered (as it is, or, with degradation accepted, as some native format).
     */
    virtual bool isSupported(bool acceptTextureDegradation);

    void setSchemeName(const String& schemeName) { mSchemeName = schemeName; }
    const String& getSchemeName() const { return mSchemeName; }
    void setCompositorLogicName(const String& logicName) { mCompositorLogicName = logicName; }
    const String& getCompositorLogicName() const { return mCompositorLogicName; }
    Compositor* getParent() { return mParent; }

private:
    Compositor* mParent;
    TextureDefinitions mTextureDefinitions;
    TargetPasses mTargetPasses;
    CompositionTargetPass* mOutputTarget;
    String mSchemeName;
    String mCompositorLogicName;
};

} // namespace Zorv

#endif
