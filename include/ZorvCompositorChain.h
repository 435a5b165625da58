/**
 * @file ZorvCompositorChain.h
 * @brief The compositors of one viewport, compiled into render operations and run around the
 * viewport's scene render.
 */
#ifndef ZORV_COMPOSITORCHAIN_H
#define ZORV_COMPOSITORCHAIN_H

#include "ZorvCompositor.h"
#include "ZorvCompositorInstance.h"
#include "ZorvIteratorWrappers.h"
#include "ZorvRenderQueueListener.h"
#include "ZorvRenderTargetListener.h"

namespace Zorv {

/**
 * @brief The ordered compositor instances of one viewport; owned by the compositor manager.
 *
 * Listens to the viewport's render target from the first `addCompositor` on. Before the target
 * renders, a changed chain compiles its enabled instances into target operations (one render of
 * each intermediate texture, in order) and one output operation (the viewport itself); each
 * operation runs its render-system operations from a render queue listener as the scene manager
 * reaches their queue groups, and skips the groups it does not want. A chain with no enabled
 * instance leaves the viewport as it was.
 */
class ZORV_EXPORT CompositorChain : public RenderTargetListener {
public:
    typedef std::vector<CompositorInstance*> Instances;
    typedef VectorIterator<Instances> InstanceIterator;
    /// The position that appends (`addCompositor`) or names the last instance.
    static constexpr size_t LAST = size_t(-1);

    explicit CompositorChain(Viewport* vp);
    ~CompositorChain() override;
    CompositorChain(const CompositorChain&) = delete;
    CompositorChain& operator=(const CompositorChain&) = delete;

    /**
     * @brief Adds a (disabled) instance of the compositor at `addPosition` (`LAST` appends).
     * @return the instance, or null (logged) when the compositor has no supported technique for the scheme
     * @throws InvalidParametersException "Index out of bounds." for a position past the end
     */
    CompositorInstance* addCompositor(CompositorPtr filter, size_t addPosition = LAST,
                                      const String& scheme = String());
    /// @throws InvalidParametersException "Index out of bounds." (`LAST` removes the last one)
    void removeCompositor(size_t position = LAST);
    void removeAllCompositors();
    size_t getNumCompositors() const { return mInstances.size(); }
    /// @throws InvalidParametersException "Index out of bounds."
    CompositorInstance* getCompositor(size_t index) const;
    /// The first instance of the compositor of that name, or null.
    CompositorInstance* getCompositor(const String& name) const;
    InstanceIterator getCompositors() { return InstanceIterator(mInstances.begin(), mInstances.end()); }
    /// The instance that renders the plain scene (null before the first `addCompositor`).
    CompositorInstance* _getOriginalSceneCompositor() const { return mOriginalScene; }

    /**
     * @brief Enables or disables the instance at `position`.
     *
     * Disabling also recreates the textures of the next enabled instance when it renders a pooled
     * texture with input previous: pooled textures safely shared across the gap may now clash.
     * @throws InvalidParametersException "Index out of bounds."
     */
    void setCompositorEnabled(size_t position, bool state);

    /// The nearest instance before `curr` (only enabled ones when asked), or null.
    CompositorInstance* getPreviousInstance(CompositorInstance* curr, bool activeOnly = true) const;
    /// The nearest instance after `curr` (only enabled ones when asked), or null.
    CompositorInstance* getNextInstance(CompositorInstance* curr, bool activeOnly = true) const;

    Viewport* getViewport() const { return mViewport; }
    void _notifyViewport(Viewport* vp);
    void _markDirty() { mDirty = true; }
    bool _isDirty() const { return mDirty; }
    /// Compiles the enabled instances into target operations and the output operation.
    void _compile();
    /// Takes ownership of an operation queued during compilation.
    void _queuedOperation(CompositorInstance::RenderSystemOperation* op);
    /// Forgets an instance that is being deleted elsewhere.
    void _removeInstance(CompositorInstance* i);
    /// The operations of the last compilation, in the order they render.
    const CompositorInstance::CompiledState& _getCompiledState() const { return mCompiledState; }
    const CompositorInstance::TargetOperation& _getOutputOperation() const { return mOutputOperation; }

    void clearCompiledState();
    /// Deletes every instance and stops listening to the target; the chain forgets its viewport.
    void destroyResources();

    void preRenderTargetUpdate(const RenderTargetEvent& evt) override;
    void postRenderTargetUpdate(const RenderTargetEvent& evt) override;
    void preViewportUpdate(const RenderTargetViewportEvent& evt) override;
    void postViewportUpdate(const RenderTargetViewportEvent& evt) override;
    void viewportRemoved(const RenderTargetViewportEvent& evt) override;

protected:
    /// Runs the render-system operations of one target operation as the queue groups start.
    class ZORV_EXPORT RQListener : public RenderQueueListener {
    public:
        void renderQueueStarted(uint8 id, const String& invocation, bool& skipThisQueue) override;
        void renderQueueEnded(uint8 id, const String& invocation, bool& repeatThisQueue) override;
        void setOperation(CompositorInstance::TargetOperation* op, SceneManager* sm, RenderSystem* rs);
        void notifyViewport(Viewport* vp) { mViewport = vp; }
        /// Runs every pending operation with a queue id up to `id`.
        void flushUpTo(int id);
        /// Runs the pending scheme restores whose paired set operation ran.
        void flushSchemeRestores();

    private:
        CompositorInstance::TargetOperation* mOperation = nullptr;
        size_t mNext = 0;
        SceneManager* mSceneManager = nullptr;
        RenderSystem* mRenderSystem = nullptr;
        Viewport* mViewport = nullptr;
    };

    void preTargetOperation(CompositorInstance::TargetOperation& op, Viewport* vp, Camera* cam);
    void postTargetOperation(CompositorInstance::TargetOperation& op, Viewport* vp, Camera* cam);
    void createOriginalScene();
    /// The clear buffers the viewport used before the chain took clearing over (0: it did not clear).
    static unsigned int clearBuffersOf(const Viewport* vp);

    CompositorInstance* mOriginalScene = nullptr;
    CompositorPtr mOriginalSceneCompositor;
    Viewport* mViewport;
    Instances mInstances;
    bool mDirty = true;
    bool mAnyCompositorsEnabled = false;
    CompositorInstance::CompiledState mCompiledState;
    CompositorInstance::TargetOperation mOutputOperation;
    std::vector<CompositorInstance::RenderSystemOperation*> mRenderSystemOperations;
    RQListener mOurListener;
    unsigned int mOldClearEveryFrameBuffers;
    int mLastWidth = 0, mLastHeight = 0;

    // Settings saved around one target operation.
    bool mOperationPrepared = false;
    uint32 mOldVisibilityMask = 0;
    bool mOldFindVisibleObjects = true;
    float mOldLodBias = 1.0f;
    String mOldMaterialScheme;
    bool mOldShadowsEnabled = true;
    SceneManager* mPreparedSceneManager = nullptr;
    Camera* mPreparedCamera = nullptr;
    Viewport* mPreparedViewport = nullptr;
};

} // namespace Zorv

#endif
