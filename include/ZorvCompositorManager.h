/**
 * @file ZorvCompositorManager.h
 * @brief The resource manager of compositors (resource type "Compositor").
 */
#ifndef ZORV_COMPOSITORMANAGER_H
#define ZORV_COMPOSITORMANAGER_H

#include "ZorvCompositionTechnique.h"
#include "ZorvCompositor.h"
#include "ZorvResourceManager.h"
#include "ZorvSingleton.h"

#include <map>
#include <set>
#include <utility>
#include <vector>

namespace Zorv {

class CompositorChain;
class CompositorInstance;
class CompositorLogic;
class CustomCompositionPass;
class Rectangle2D;
class Texture;

/**
 * @brief Makes `Compositor`s (from ".compositor" scripts, through the script compiler, or in code).
 * Made by Root; registers itself with the resource group manager (loading order 110).
 *
 * Also keeps one `CompositorChain` per viewport (owned), the pool of render textures that
 * instances share, the full-screen rectangle of render-quad passes, and the compositor logics
 * and custom composition passes that applications register (not owned).
 */
class ZORV_EXPORT CompositorManager : public ResourceManager, public Singleton<CompositorManager> {
public:
    CompositorManager();
    ~CompositorManager() override;

    static CompositorManager& getSingleton();
    static CompositorManager* getSingletonPtr();

    /// Creates the built-in "Zorv/Scene" compositor (a clear and the scene) unless it exists.
    void initialise();

    /// Hands the stream to the script compiler manager, which translates ".compositor" files.
    void parseScript(DataStreamPtr& stream, const String& groupName) override;

    /// The chain of a viewport, made on first use (an existing chain is re-pointed at `vp`).
    CompositorChain* getCompositorChain(Viewport* vp);
    bool hasCompositorChain(Viewport* vp) const;
    /// Deletes the viewport's chain, if any.
    void removeCompositorChain(Viewport* vp);
    /// Adds an instance of the named compositor (any group) to the viewport's chain; null when
    /// there is no such compositor or it has no supported technique.
    CompositorInstance* addCompositor(Viewport* vp, const String& compositor, size_t addPosition = size_t(-1));
    /// Removes the first instance of that compositor from the viewport's chain.
    void removeCompositor(Viewport* vp, const String& compositor);
    /// Enables or disables the first instance of that compositor in the viewport's chain.
    void setCompositorEnabled(Viewport* vp, const String& compositor, bool value);
    /// Deletes every chain, then removes every compositor.
    void removeAll() override;
    /// Disables and enables every enabled instance, so that lost render textures are made again.
    void _reconstructAllCompositorResources();
    /// Moves the chain of `sourceVP` (if any) to `destVP`.
    void _relocateChain(Viewport* sourceVP, Viewport* destVP);

    /**
     * @throws InvalidParametersException "Compositor logic name must not be empty."
     * @throws ItemIdentityException "Compositor logic '<name>' already exists."
     */
    void registerCompositorLogic(const String& name, CompositorLogic* logic);
    /// @throws ItemIdentityException "Compositor logic '<name>' not registered."
    CompositorLogic* getCompositorLogic(const String& name);
    /**
     * @throws InvalidParametersException "Custom composition pass name must not be empty."
     * @throws ItemIdentityException "Custom composition pass  '<name>' already exists."
     */
    void registerCustomCompositionPass(const String& name, CustomCompositionPass* customPass);
    /// @throws ItemIdentityException "Custom composition pass '<name>' not registered."
    CustomCompositionPass* getCustomCompositionPass(const String& name);

    typedef std::set<Texture*> UniqueTextureSet;
    /**
     * @brief A render texture of that description from the pool, created when none may be used.
     *
     * Chain scope shares one texture per compositor and local name; local scope takes the first
     * pooled texture not in `texturesAssigned` that the instance may share (not when it would read
     * and write the same texture through input previous), and adds it to the set.
     * @throws InvalidParametersException "Global scope texture can not be pooled."
     */
    TexturePtr getPooledTexture(const String& name, const String& localName, size_t w, size_t h, PixelFormat f,
                                uint aa, const String& aaHint, bool srgb, UniqueTextureSet& texturesAssigned,
                                CompositorInstance* inst, CompositionTechnique::TextureScope scope);
    /// Releases pooled textures only the pool and the resource system hold (or, with false, forgets all).
    void freePooledTextures(bool onlyIfUnreferencedElsewhere = true);
    /// The number of textures the pool holds (both scopes).
    size_t _getNumPooledTextures() const;

    /// Whether a target pass of the instance with input previous renders into `localName`.
    bool isInputPreviousTarget(CompositorInstance* inst, const String& localName);
    /// Whether a target pass of the instance with input previous renders into `tex`.
    bool isInputPreviousTarget(CompositorInstance* inst, TexturePtr tex);
    /// Whether the instance's output target pass reads `localName`.
    bool isInputToOutputTarget(CompositorInstance* inst, const String& localName);
    /// Whether the instance's output target pass reads `tex`.
    bool isInputToOutputTarget(CompositorInstance* inst, TexturePtr tex);

    /**
     * @brief The shared full-screen rectangle, its corners reset to the full viewport (moved by
     * the render system's texel offsets for the current viewport).
     */
    Rectangle2D* _getTexturedRectangle2D();

protected:
    Resource* createImpl(const String& name, ResourceHandle handle, const String& group, bool isManual,
                         ManualResourceLoader* loader, const NameValuePairList* createParams) override;

private:
    struct TextureDef {
        size_t width, height;
        PixelFormat format;
        uint fsaa;
        String fsaaHint;
        bool sRGBwrite;
        bool operator<(const TextureDef& o) const;
    };
    void freeChains();

    std::map<Viewport*, CompositorChain*> mChains;
    Rectangle2D* mRectangle = nullptr;
    std::map<TextureDef, std::vector<TexturePtr>> mTexturesByDef;
    std::map<std::pair<String, String>, std::map<TextureDef, TexturePtr>> mChainTexturesByDef;
    std::map<String, CompositorLogic*> mCompositorLogics;
    std::map<String, CustomCompositionPass*> mCustomCompositionPasses;
};

template <> CompositorManager* Singleton<CompositorManager>::msSingleton;

} // namespace Zorv

#endif
