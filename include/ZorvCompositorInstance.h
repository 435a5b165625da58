/**
 * @file ZorvCompositorInstance.h
 * @brief A compositor applied to one viewport's chain: its textures and its compiled operations.
 */
#ifndef ZORV_COMPOSITORINSTANCE_H
#define ZORV_COMPOSITORINSTANCE_H

#include "ZorvCompositionTechnique.h"
#include "ZorvPrerequisites.h"
#include "ZorvSharedPtr.h"

#include <bitset>
#include <map>
#include <set>
#include <utility>
#include <vector>

namespace Zorv {

class CompositionPass;
class CompositionTargetPass;
class CompositorChain;
class MultiRenderTarget;
class RenderTarget;

/**
 * @brief One compositor in a chain. Owned by its chain; created disabled.
 *
 * Enabling creates the textures of its technique (its own, pooled, chain-scope or the
 * compositor's global ones); disabling frees them. The chain asks it to compile its target
 * passes into target operations whenever the chain changes.
 */
class ZORV_EXPORT CompositorInstance {
public:
    /// Told about the materials of render-quad passes and about new textures. Not owned.
    class ZORV_EXPORT Listener {
    public:
        virtual ~Listener();
        /// Once, when a render-quad pass is compiled into its own copy of the material.
        virtual void notifyMaterialSetup(uint32 passId, MaterialPtr& mat);
        /// Every time that quad is drawn.
        virtual void notifyMaterialRender(uint32 passId, MaterialPtr& mat);
        /// After the textures were created (or, for a resize, recreated).
        virtual void notifyResourcesCreated(bool forResizeOnly);
    };

    /// One render-system step of a target operation; owned by the chain that queued it.
    class ZORV_EXPORT RenderSystemOperation {
    public:
        virtual ~RenderSystemOperation();
        virtual void execute(SceneManager* sm, RenderSystem* rs) = 0;
    };

    /// The render queue ids a render-scene pass can name; larger ids are never rendered by one.
    static constexpr size_t RENDER_QUEUE_COUNT = 106;

    typedef std::pair<int, RenderSystemOperation*> RenderSystemOpPair;
    typedef std::vector<RenderSystemOpPair> RenderSystemOpPairs;

    /// One render of one target: the scene settings to use and the operations keyed by queue group.
    class ZORV_EXPORT TargetOperation {
    public:
        TargetOperation();
        explicit TargetOperation(RenderTarget* target);
        /// Whether a render-scene pass asked for the queue group (ids past the set never are).
        bool wantsQueue(size_t id) const { return id < RENDER_QUEUE_COUNT && renderQueues.test(id); }

        RenderTarget* target = nullptr;
        /// Where the next operation goes; an int so that "last + 1" of queue 255 does not wrap.
        int currentQueueGroupID = 0;
        RenderSystemOpPairs renderSystemOperations;
        uint32 visibilityMask = 0xFFFFFFFF;
        float lodBias = 1.0f;
        std::bitset<RENDER_QUEUE_COUNT> renderQueues;
        bool onlyInitial = false;
        bool hasBeenRendered = false;
        bool findVisibleObjects = false;
        String materialScheme;
        bool shadowsEnabled = true;
    };
    typedef std::vector<TargetOperation> CompiledState;

    CompositorInstance(CompositionTechnique* technique, CompositorChain* chain);
    virtual ~CompositorInstance();
    CompositorInstance(const CompositorInstance&) = delete;
    CompositorInstance& operator=(const CompositorInstance&) = delete;

    /// A change creates (or frees) the textures and makes the chain compile again.
    void setEnabled(bool value);
    bool getEnabled() const { return mEnabled; }

    Compositor* getCompositor() const { return mCompositor; }
    CompositionTechnique* getTechnique() const { return mTechnique; }
    CompositorChain* getChain() const { return mChain; }
    /// The scheme the technique was chosen for.
    const String& getScheme() const { return mActiveScheme; }

    /**
     * @brief Uses another technique of the compositor; an enabled instance recreates its textures.
     * @param reuseTextures keep the pooled textures of the old technique for the new one to find.
     */
    void setTechnique(CompositionTechnique* tech, bool reuseTextures = true);
    /// Switches to the supported technique for `schemeName`, when the compositor has one.
    void setScheme(const String& schemeName, bool reuseTextures = true);

    /// The name of the texture behind a local name (see `getSourceForTex` for what is thrown).
    const String& getTextureInstanceName(const String& name, size_t mrtIndex);
    /// The texture of a local name (or of surface `mrtIndex` of a multiple render target), or null.
    TexturePtr getTextureInstance(const String& name, size_t mrtIndex);
    /// The render target behind a local name (see `getTargetForTex`).
    RenderTarget* getRenderTarget(const String& name);

    void addListener(Listener* l);
    void removeListener(Listener* l);
    void _fireNotifyMaterialSetup(uint32 passId, MaterialPtr& mat);
    void _fireNotifyMaterialRender(uint32 passId, MaterialPtr& mat);
    void _fireNotifyResourcesCreated(bool forResizeOnly);

    /// Frees and recreates the textures whose size derives from the viewport.
    void notifyResized();

    /// Appends the previous instance's operations and then one operation per target pass.
    virtual void _compileTargetOperations(CompiledState& compiledState);
    /// Adds the output target pass (and, for input previous, the previous instance's) to `finalState`.
    virtual void _compileOutputOperation(TargetOperation& finalState);

    /// The instance the chain renders before this one (set at every compilation of the chain).
    CompositorInstance* _getPreviousInstance() const { return mPreviousInstance; }
    void _setPreviousInstance(CompositorInstance* previous) { mPreviousInstance = previous; }

    /// name + "/" + index: the local name of a surface of a multiple render target.
    static String getMRTTexLocalName(const String& baseName, size_t index);

    /// Creates the textures of the technique (only the size-derived ones when resizing).
    void createResources(bool forResizeOnly);
    /// Frees them; reserve textures are dropped when asked (only size-derived ones when resizing).
    void freeResources(bool forResizeOnly, bool clearReserveTextures);

protected:
    virtual void collectPasses(TargetOperation& finalState, CompositionTargetPass* target);
    void queueRenderSystemOp(TargetOperation& finalState, RenderSystemOperation* op);
    MaterialPtr createLocalMaterial(const String& srcName);
    void deriveTextureRenderTargetOptions(const String& texname, bool* hwGammaWrite, uint* fsaa, String* fsaaHint);
    /**
     * @brief The texture name for a pass input.
     * @throws ItemIdentityException "Referencing non-existent compositor" / "... compositor texture"
     * @throws InvalidStateException "Referencing inactive compositor texture" / "Referencing
     *         compositor that is later in the chain"
     * @throws InvalidParametersException "Referencing local compositor texture" / "Non-existent local texture name"
     */
    const String& getSourceForTex(const String& name, size_t mrtIndex = 0);
    /// The render target for a target pass output; throws as `getSourceForTex`.
    RenderTarget* getTargetForTex(const String& name);

private:
    /// The referenced compositor's instance, checked as a chain-scope source must be.
    CompositorInstance* resolveReference(const CompositionTechnique::TextureDefinition* def, const char* source,
                                         CompositionTechnique::TextureDefinition** refDef);

    Compositor* mCompositor;
    CompositionTechnique* mTechnique;
    CompositorChain* mChain;
    bool mEnabled = false;
    std::map<String, TexturePtr> mLocalTextures;
    std::map<String, MultiRenderTarget*> mLocalMRTs;
    std::map<CompositionTechnique::TextureDefinition*, TexturePtr> mReserveTextures;
    CompositorInstance* mPreviousInstance = nullptr;
    std::vector<Listener*> mListeners;
    String mActiveScheme;
};

} // namespace Zorv

#endif
