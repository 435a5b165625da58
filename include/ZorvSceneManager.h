/**
 * @file ZorvSceneManager.h
 * @brief Organises a scene and renders it for cameras.
 */
#ifndef ZORV_SCENEMANAGER_H
#define ZORV_SCENEMANAGER_H

#include "ZorvPrerequisites.h"

#include <map>
#include <set>
#include <utility>

#include "ZorvAnimationState.h"
#include "ZorvColourValue.h"
#include "ZorvCommon.h"
#include "ZorvHashedVector.h"
#include "ZorvLodListener.h"
#include "ZorvIteratorWrappers.h"
#include "ZorvMatrix4.h"
#include "ZorvPlane.h"
#include "ZorvQuaternion.h"
#include "ZorvRenderQueueSortingGrouping.h"
#include "ZorvShadowCaster.h"

#include <vector>

namespace Zorv {

struct VisibleObjectsBoundsInfo;
class Animation;
class AutoParamDataSource;
class CompositorChain;
class Entity;
class LodListener;
struct EntityMaterialLodChangedEvent;
struct EntityMeshLodChangedEvent;
struct MovableObjectLodChangedEvent;
class Frustum;
class GpuProgram;
class Pass;
class RenderObjectListener;
class RenderQueueGroup;
class RenderQueueInvocationSequence;
class RenderQueueListener;
class RenderSystemContext;
class Technique;

/// Kinds of scene a scene manager is good at; a bit set.
enum SceneType {
    ST_GENERIC = 1,
    ST_EXTERIOR_CLOSE = 2,
    ST_EXTERIOR_FAR = 4,
    ST_EXTERIOR_REAL_FAR = 8,
    ST_INTERIOR = 16
};
/// A set of `SceneType` bits.
typedef uint16 SceneTypeMask;

/**
 * @brief Owns a scene's nodes and objects and renders them.
 *
 * Created and destroyed only through `Root::createSceneManager` / `destroySceneManager`.
 */
class ZORV_EXPORT SceneManager {
public:
    /// Query type flags reserved for the library's own objects start here.
    static constexpr uint32 WORLD_GEOMETRY_TYPE_MASK = 0x80000000;
    static constexpr uint32 ENTITY_TYPE_MASK = 0x40000000;
    static constexpr uint32 FX_TYPE_MASK = 0x20000000;
    static constexpr uint32 STATICGEOMETRY_TYPE_MASK = 0x10000000;
    static constexpr uint32 LIGHT_TYPE_MASK = 0x08000000;
    static constexpr uint32 FRUSTUM_TYPE_MASK = 0x04000000;
    /// Type flags handed to movable object factories stay below this.
    static constexpr uint32 USER_TYPE_MASK_LIMIT = FRUSTUM_TYPE_MASK;

    /// What the scene is being rendered for.
    enum IlluminationRenderStage {
        IRS_NONE = 0,               ///< normal rendering
        IRS_RENDER_TO_TEXTURE = 1,  ///< into a shadow texture
        IRS_RENDER_RECEIVER_PASS = 2 ///< the shadow receiver pass
    };
    /// Whether the special-case queue groups are the only ones drawn, or the ones skipped.
    enum SpecialCaseRenderQueueMode { SCRQM_INCLUDE = 0, SCRQM_EXCLUDE = 1 };
    /// The prefab meshes entities can be made from.
    enum PrefabType { PT_PLANE = 0, PT_CUBE = 1, PT_SPHERE = 2 };
    /// The faces of a sky box.
    enum BoxPlane { BP_FRONT = 0, BP_BACK = 1, BP_LEFT = 2, BP_RIGHT = 3, BP_UP = 4, BP_DOWN = 5 };
    /// Result of light scissoring and clipping.
    enum ClipResult {
        CLIPPED_NONE = 0, ///< nothing set
        CLIPPED_SOME = 1, ///< a scissor rectangle or clip planes were set and must be reset
        CLIPPED_ALL = 2   ///< nothing can be lit: skip the draw
    };

    /// Told about the visibility search, shadow textures and the end of the scene manager.
    class ZORV_EXPORT Listener {
    public:
        Listener() = default;
        virtual ~Listener();
        virtual void preFindVisibleObjects(SceneManager* source, IlluminationRenderStage irs, Viewport* v);
        virtual void postFindVisibleObjects(SceneManager* source, IlluminationRenderStage irs, Viewport* v);
        virtual void shadowTexturesUpdated(size_t numberOfShadowTextures);
        virtual void shadowTextureCasterPreViewProj(Light* light, Camera* camera, size_t iteration);
        virtual void shadowTextureReceiverPreViewProj(Light* light, Frustum* frustum);
        /// Return true when the list was sorted here (the scene manager then keeps that order).
        virtual bool sortLightsAffectingFrustum(LightList& lightList);
        virtual void sceneManagerDestroyed(SceneManager* source);
    };

    /// The visitor that draws queued renderables through this scene manager.
    class ZORV_EXPORT SceneMgrQueuedRenderableVisitor : public QueuedRenderableVisitor {
    public:
        SceneMgrQueuedRenderableVisitor() = default;
        void visit(RenderablePass* rp) override;
        bool visit(const Pass* p) override;
        void visit(Renderable* r) override;

        /// The pass set by the last accepted pass group.
        const Pass* mUsedPass = nullptr;
        SceneManager* targetSceneMgr = nullptr;
        bool transparentShadowCastersMode = false;
        bool autoLights = true;
        const LightList* manualLightList = nullptr;
        bool scissoring = false;
    };

    /// What `_pauseRendering` hands back to `_resumeRendering`.
    struct RenderContext {
        RenderQueue* renderQueue;
        Viewport* viewport;
        Camera* camera;
        CompositorChain* activeChain;
        RenderSystemContext* rsContext;
    };

    /// One light of the lights affecting the frustum, as far as a change of that set is concerned.
    struct LightInfo {
        Light* light;
        int type;
        Real range;
        Vector3 position;
        uint32 lightMask;
        bool operator==(const LightInfo& rhs) const {
            return light == rhs.light && type == rhs.type && range == rhs.range && position == rhs.position &&
                   lightMask == rhs.lightMask;
        }
        bool operator!=(const LightInfo& rhs) const { return !(*this == rhs); }
    };
    typedef std::vector<LightInfo> LightInfoList;

    /// A light's scissor rectangle and clip planes, cached for one frame and one camera.
    struct LightClippingInfo {
        Real scissorLeft = -1, scissorTop = 1, scissorRight = 1, scissorBottom = -1;
        PlaneList clipPlanes;
        bool scissorValid = false;
        bool clipPlanesValid = false;
    };

    explicit SceneManager(const String& instanceName);
    virtual ~SceneManager();
    SceneManager(const SceneManager&) = delete;
    SceneManager& operator=(const SceneManager&) = delete;

    /// The instance name, unique among the scene managers of `Root`.
    const String& getName() const { return mName; }
    /// The factory type name, for example "DefaultSceneManager".
    virtual const String& getTypeName() const = 0;

    /// Removes every object and node from the scene.
    virtual void clearScene();

    /// The render system this scene draws through.
    virtual void _setDestinationRenderSystem(RenderSystem* sys);
    RenderSystem* getDestinationRenderSystem() const { return mDestRenderSystem; }

    /// Processes the level-of-detail changes queued during the frame.
    virtual void _handleLodEvents();

    // ---- nodes and cameras ------------------------------------------------------------

    typedef std::map<String, Camera*> CameraList;
    typedef MapIterator<CameraList> CameraIterator;
    typedef std::map<String, SceneNode*> SceneNodeList;

    /**
     * @brief Creates a camera owned by this scene manager.
     * @throws ItemIdentityException when a camera of that name exists.
     */
    virtual Camera* createCamera(const String& name);
    /// @throws ItemIdentityException when there is no camera of that name.
    virtual Camera* getCamera(const String& name) const;
    virtual bool hasCamera(const String& name) const;
    /// Deletes the camera; an absent one is ignored.
    virtual void destroyCamera(Camera* cam);
    virtual void destroyCamera(const String& name);
    virtual void destroyAllCameras();
    CameraIterator getCameraIterator() { return CameraIterator(mSceneGraph.cameras.begin(), mSceneGraph.cameras.end()); }

    /// Creates a scene node with a generated name, not yet attached to the graph.
    virtual SceneNode* createSceneNode();
    /// @throws ItemIdentityException when a node of that name exists.
    virtual SceneNode* createSceneNode(const String& name);
    /**
     * @brief Deletes the node after unlinking it from its parent; its children become parentless.
     *
     * Nodes and cameras tracking it stop tracking. @throws ItemIdentityException when there is
     * no node of that name.
     */
    virtual void destroySceneNode(const String& name);
    virtual void destroySceneNode(SceneNode* sn);
    /// The root of the scene graph, "Zorv/SceneRoot", created on first request.
    virtual SceneNode* getRootSceneNode();
    /// @throws ItemIdentityException when there is no node of that name.
    virtual SceneNode* getSceneNode(const String& name) const;
    virtual bool hasSceneNode(const String& name) const;

    /// Called by a scene node that starts or stops tracking another node.
    virtual void _notifyAutotrackingSceneNode(SceneNode* node, bool autoTrack);

    /// Shows the bounding boxes of every scene node (unless a node hides its own).
    virtual void showBoundingBoxes(bool bShow) { mShowBoundingBoxes = bShow; }
    virtual bool getShowBoundingBoxes() const { return mShowBoundingBoxes; }
    /// Draws every scene node's axes.
    virtual void setDisplaySceneNodes(bool display) { mDisplayNodes = display; }
    virtual bool getDisplaySceneNodes() const { return mDisplayNodes; }

    /// Runs the queued node updates, then updates the graph from the root.
    virtual void _updateSceneGraph(Camera* cam);
    /// Walks the graph from the root and queues what `cam` sees.
    virtual void _findVisibleObjects(Camera* cam, VisibleObjectsBoundsInfo* visibleBounds, bool onlyShadowCasters);
    /**
     * @brief Renders the scene from `camera` into `vp`; called through `Camera::_renderScene`.
     *
     * Updates controllers, scene animations, the lights in the frustum, the graph and the tracking
     * nodes; fills the render queue with what the camera sees, clears the viewport and draws the
     * queue pass by pass. An exception leaves Root's current scene manager stack balanced and
     * the frame ended.
     */
    virtual void _renderScene(Camera* camera, Viewport* vp, bool includeOverlays);
    /// The queue filled by the visibility search, created on first use.
    virtual RenderQueue* getRenderQueue();
    /// What `cam` saw in its last visibility search (reset for a camera this scene does not know).
    const VisibleObjectsBoundsInfo& getVisibleObjectsBoundsInfo(const Camera* cam) const;

    // ---- the frame pipeline -------------------------------------------------------------

    /// Draws the queue with the viewport's invocation sequence, or group by group.
    virtual void _renderVisibleObjects();
    /// Moves the skies to `cam` and queues the enabled ones.
    virtual void _queueSkiesForRendering(Camera* cam);
    /// Resets what the enabled scene animation states drive, then applies them (once per frame).
    virtual void _applySceneAnimations();
    /**
     * @brief Makes `pass` the render state (unless state changes are suppressed and not forced).
     * @return The pass actually used (late material resolving and shadow derivation may replace it).
     * @throws InvalidStateException / ItemIdentityException for compositor texture units that
     *         cannot be resolved.
     */
    virtual const Pass* _setPass(const Pass* pass, bool evenIfSuppressed = false, bool shadowDerivation = true);
    /// Draws one renderable with a pass, with the pass set first.
    virtual void _injectRenderWithPass(Pass* pass, Renderable* rend, bool shadowDerivation = true,
                                       bool doLightIteration = false, const LightList* manualLightList = nullptr);
    /// While on, `_setPass` does nothing and renderables draw with whatever state is set.
    virtual void _suppressRenderStateChanges(bool suppress) { mSuppressRenderStateChanges = suppress; }
    virtual bool _areRenderStateChangesSuppressed() const { return mSuppressRenderStateChanges; }
    /// While on, every shadow branch of the pipeline is off.
    virtual void _suppressShadows(bool suppress) { mSuppressShadows = suppress; }
    virtual bool _areShadowsSuppressed() const { return mSuppressShadows; }
    /// ORs variability bits into the mask of GPU parameters to update.
    virtual void _markGpuParamsDirty(uint16 mask) { mGpuParamsDirty |= mask; }
    /// Draws one queue group, choosing the shadow variant.
    virtual void _renderQueueGroupObjects(RenderQueueGroup* group, uint8 om);

    /**
     * @brief Draws a render operation with a pass, outside the queue.
     *
     * The camera and viewport the auto parameter source had are restored afterwards.
     */
    virtual void manualRender(RenderOperation* rend, Pass* pass, Viewport* vp, const Matrix4& worldMatrix,
                              const Matrix4& viewMatrix, const Matrix4& projMatrix, bool doBeginEndFrame = false);
    /// As above for a renderable (its world transforms and lights), restoring camera and viewport.
    virtual void manualRender(Renderable* rend, const Pass* pass, Viewport* vp, const Matrix4& viewMatrix,
                              const Matrix4& projMatrix, bool doBeginEndFrame = false,
                              bool lightScissoringClipping = true, bool doLightIteration = true,
                              const LightList* manualLightList = nullptr);

    /// Listeners are not owned and are called in registration order.
    virtual void addRenderQueueListener(RenderQueueListener* newListener);
    virtual void removeRenderQueueListener(RenderQueueListener* delListener);
    virtual void addRenderObjectListener(RenderObjectListener* newListener);
    virtual void removeRenderObjectListener(RenderObjectListener* delListener);
    virtual void addListener(Listener* newListener);
    virtual void removeListener(Listener* delListener);

    /// The special-case queue groups: drawn alone (include mode) or skipped (exclude mode, the default).
    virtual void addSpecialCaseRenderQueue(uint8 qid);
    virtual void removeSpecialCaseRenderQueue(uint8 qid);
    virtual void clearSpecialCaseRenderQueues();
    virtual void setSpecialCaseRenderQueueMode(SpecialCaseRenderQueueMode mode) { mSpecialCaseQueueMode = mode; }
    virtual SpecialCaseRenderQueueMode getSpecialCaseRenderQueueMode() const { return mSpecialCaseQueueMode; }
    virtual bool isRenderQueueToBeProcessed(uint8 qid) const;
    virtual void setWorldGeometryRenderQueue(uint8 qid) { mWorldGeometryRenderQueue = qid; }
    virtual uint8 getWorldGeometryRenderQueue() const { return mWorldGeometryRenderQueue; }

    /// Ambient light of the scene, sent to the render system every viewport render.
    void setAmbientLight(const ColourValue& colour) { mAmbientLight = colour; }
    const ColourValue& getAmbientLight() const { return mAmbientLight; }
    /// Scene fog, used by passes that do not override it.
    void setFog(FogMode mode = FOG_NONE, const ColourValue& colour = ColourValue::White, Real expDensity = 0.001f,
                Real linearStart = 0.0f, Real linearEnd = 1.0f);
    virtual FogMode getFogMode() const { return mFogMode; }
    virtual const ColourValue& getFogColour() const { return mFogColour; }
    virtual Real getFogStart() const { return mFogStart; }
    virtual Real getFogEnd() const { return mFogEnd; }
    virtual Real getFogDensity() const { return mFogDensity; }

    /// Searching for visible objects can be switched off (for example while only a compositor draws).
    virtual void setFindVisibleObjects(bool find) { mFindVisibleObjects = find; }
    virtual bool getFindVisibleObjects() const { return mFindVisibleObjects; }
    virtual void setNormaliseNormalsOnScale(bool n) { mNormaliseNormalsOnScale = n; }
    virtual bool getNormaliseNormalsOnScale() const { return mNormaliseNormalsOnScale; }
    virtual void setFlipCullingOnNegativeScale(bool n) { mFlipCullingOnNegativeScale = n; }
    virtual bool getFlipCullingOnNegativeScale() const { return mFlipCullingOnNegativeScale; }
    /// Renders relative to the camera (world matrices lose the camera position), for precision far from the origin.
    virtual void setCameraRelativeRendering(bool rel) { mCameraRelativeRendering = rel; }
    virtual bool getCameraRelativeRendering() const { return mCameraRelativeRendering; }
    /// Resolve passes from the material's current best technique at draw time.
    virtual void setLateMaterialResolving(bool isLate) { mLateMaterialResolving = isLate; }
    virtual bool isLateMaterialResolving() const { return mLateMaterialResolving; }
    virtual void _setActiveCompositorChain(CompositorChain* chain) { mActiveCompositorChain = chain; }
    virtual CompositorChain* _getActiveCompositorChain() const { return mActiveCompositorChain; }

    /// The visitor the queue is drawn through (the scene manager's own unless replaced).
    void setQueuedRenderableVisitor(SceneMgrQueuedRenderableVisitor* visitor);
    SceneMgrQueuedRenderableVisitor* getQueuedRenderableVisitor() const { return mActiveQueuedRenderableVisitor; }

    /// The light's scissor rectangle for `cam`, cached per light and camera for one frame.
    virtual const LightClippingInfo& getLightScissorRect(Light* l, const Camera* cam);
    /// The light's clip planes (world space), cached for one frame.
    virtual const PlaneList& getLightClippingPlanes(Light* l);

    IlluminationRenderStage _getCurrentRenderStage() const { return mIlluminationStage; }
    /// The auto parameter source programs read the frame state from.
    AutoParamDataSource* _getAutoParamDataSource() const { return mAutoParamDataSource; }

    /// Hands back the queue, viewport and camera being rendered, so that a nested render can run.
    virtual RenderContext* _pauseRendering();
    /// Takes back what `_pauseRendering` returned, and deletes it.
    virtual void _resumeRendering(RenderContext* context);

protected:
    virtual AutoParamDataSource* createAutoParamDataSource() const;
    virtual void setViewport(Viewport* vp);
    virtual void findLightsAffectingFrustum(const Camera* camera);
    virtual void renderVisibleObjectsDefaultSequence();
    virtual void renderVisibleObjectsCustomSequence(RenderQueueInvocationSequence* s);
    virtual void renderBasicQueueGroupObjects(RenderQueueGroup* pGroup, uint8 om);
    virtual void renderObjects(const QueuedRenderableCollection& objs, uint8 om, bool lightScissoringClipping,
                               bool doLightIteration, const LightList* manualLightList = nullptr);
    virtual void renderSingleObject(Renderable* rend, const Pass* pass, bool lightScissoringClipping,
                                    bool doLightIteration, const LightList* manualLightList = nullptr);
    virtual bool validatePassForRendering(const Pass* pass);
    virtual bool validateRenderableForRendering(const Pass* pass, const Renderable* rend);
    virtual const Pass* deriveShadowCasterPass(const Pass* pass) { return pass; }
    virtual const Pass* deriveShadowReceiverPass(const Pass* pass) { return pass; }
    virtual void updateRenderQueueSplitOptions();
    virtual void updateRenderQueueGroupSplitOptions(RenderQueueGroup* group, bool suppressShadows,
                                                    bool suppressRenderStateChanges);
    virtual void useRenderableViewProjMode(const Renderable* pRend, bool fixedFunction);
    virtual void resetViewProjMode(bool fixedFunction);
    virtual void useLights(const LightList& lights, unsigned short limit);
    virtual void useLightsGpuProgram(const Pass* pass, const LightList* lights);
    virtual void setViewMatrix(const Matrix4& m);
    virtual void bindGpuProgram(GpuProgram* prog);
    virtual void updateGpuProgramParameters(const Pass* p);
    virtual ClipResult buildAndSetScissor(const LightList& ll, const Camera* cam);
    virtual void buildScissor(const Light* l, const Camera* cam, LightClippingInfo& rect);
    virtual void resetScissor();
    virtual ClipResult buildAndSetLightClip(const LightList& ll);
    virtual void buildLightClip(const Light* l, PlaneList& planes);
    virtual void resetLightClip();
    virtual void checkCachedLightClippingInfo();

    virtual void firePreRenderQueues();
    virtual void firePostRenderQueues();
    /// True when a listener asked to skip the group.
    virtual bool fireRenderQueueStarted(uint8 id, const String& invocation);
    /// True when a listener asked to draw the group again.
    virtual bool fireRenderQueueEnded(uint8 id, const String& invocation);
    virtual void fireRenderSingleObject(Renderable* rend, const Pass* pass, const AutoParamDataSource* source,
                                        const LightList* pLightList, bool suppressRenderStateChanges);
    virtual void firePreFindVisibleObjects(Viewport* v);
    virtual void firePostFindVisibleObjects(Viewport* v);
    virtual void fireSceneManagerDestroyed();

    virtual SceneNode* createSceneNodeImpl();
    virtual SceneNode* createSceneNodeImpl(const String& name);
    virtual void initRenderQueue();
    /// Empties the render queue before a visibility search.
    virtual void prepareRenderQueue();
    /// The scene node part of `clearScene`: every node but the root is deleted, the root is emptied.
    void clearSceneNodes();

    /// Owns the cameras, scene nodes and render queue; deletes them with the scene manager.
    struct ZORV_EXPORT SceneGraphStore {
        SceneGraphStore() = default;
        ~SceneGraphStore();
        SceneGraphStore(const SceneGraphStore&) = delete;
        SceneGraphStore& operator=(const SceneGraphStore&) = delete;

        CameraList cameras;
        SceneNodeList sceneNodes;
        SceneNode* rootNode = nullptr;
        std::set<SceneNode*> autoTrackingSceneNodes;
        RenderQueue* renderQueue = nullptr;
        std::map<const Camera*, VisibleObjectsBoundsInfo*> cameraVisibleBounds;
    };
    SceneGraphStore mSceneGraph;
    Camera* mCameraInProgress = nullptr;
    Viewport* mCurrentViewport = nullptr;
    bool mShowBoundingBoxes = false;
    bool mDisplayNodes = false;

public:

    // ---- movable objects ----------------------------------------------------------------

    typedef std::map<String, MovableObject*> MovableObjectMap;
    /// The objects of one type, by name.
    struct MovableObjectCollection {
        MovableObjectMap map;
    };
    typedef MapIterator<MovableObjectMap> MovableObjectIterator;

    /**
     * @brief Creates an object through the factory registered with Root for `typeName`.
     *
     * "Camera" is redirected to `createCamera`. An empty name gets a generated one ("Zorv/MO" and a counter).
     * @throws ItemIdentityException for a duplicate name or an unknown type.
     */
    virtual MovableObject* createMovableObject(const String& name, const String& typeName,
                                               const NameValuePairList* params = nullptr);
    virtual MovableObject* createMovableObject(const String& typeName, const NameValuePairList* params = nullptr);
    /// Destroys through the factory; a missing name is ignored.
    virtual void destroyMovableObject(const String& name, const String& typeName);
    virtual void destroyMovableObject(MovableObject* m);
    virtual void destroyAllMovableObjectsByType(const String& typeName);
    /// Destroys every object whose factory is still registered with Root.
    virtual void destroyAllMovableObjects();
    /// @throws ItemIdentityException when there is no object of that name and type.
    virtual MovableObject* getMovableObject(const String& name, const String& typeName) const;
    virtual bool hasMovableObject(const String& name, const String& typeName) const;
    virtual MovableObjectIterator getMovableObjectIterator(const String& typeName);
    /// Inserts an object made elsewhere under its name (replacing an entry of that name).
    virtual void injectMovableObject(MovableObject* m);
    /// Removes an object from its collection without destroying it.
    virtual void extractMovableObject(const String& name, const String& typeName);
    virtual void extractMovableObject(MovableObject* m);
    virtual void extractAllMovableObjectsByType(const String& typeName);

    /// Entities are movable objects of type "Entity": a mesh loaded by name (the group found automatically by default).
    virtual Entity* createEntity(const String& entityName, const String& meshName,
                                 const String& groupName = "Autodetect");
    /// An entity with a generated name.
    virtual Entity* createEntity(const String& meshName);
    /// An entity of a prefab mesh. @throws ItemIdentityException for an unknown prefab.
    virtual Entity* createEntity(const String& entityName, PrefabType ptype);
    virtual Entity* createEntity(PrefabType ptype);
    virtual Entity* getEntity(const String& name) const;
    virtual bool hasEntity(const String& name) const;
    virtual void destroyEntity(Entity* ent);
    virtual void destroyEntity(const String& name);
    virtual void destroyAllEntities();

    /// Level-of-detail listeners (not owned).
    void addLodListener(LodListener* listener);
    void removeLodListener(LodListener* listener);
    /// Whether any level-of-detail listener is registered.
    bool _hasLodListeners() const { return !mLodListeners.empty(); }
    /// Ask the listeners; the event is queued for `_handleLodEvents` when one wants it.
    void _notifyMovableObjectLodChanged(MovableObjectLodChangedEvent& evt);
    void _notifyEntityMeshLodChanged(EntityMeshLodChangedEvent& evt);
    void _notifyEntityMaterialLodChanged(EntityMaterialLodChangedEvent& evt);

    /// Lights are movable objects of type "Light".
    virtual Light* createLight(const String& name);
    virtual Light* createLight();
    virtual Light* getLight(const String& name) const;
    virtual bool hasLight(const String& name) const;
    virtual void destroyLight(const String& name);
    virtual void destroyLight(Light* light);
    virtual void destroyAllLights();

    /// Billboard sets are movable objects of type "BillboardSet".
    virtual BillboardSet* createBillboardSet(const String& name, unsigned int poolSize = 20);
    virtual BillboardSet* createBillboardSet(unsigned int poolSize = 20);
    virtual BillboardSet* getBillboardSet(const String& name) const;
    virtual bool hasBillboardSet(const String& name) const;
    virtual void destroyBillboardSet(BillboardSet* set);
    virtual void destroyBillboardSet(const String& name);
    virtual void destroyAllBillboardSets();

    /// Billboard chains are movable objects of type "BillboardChain".
    virtual BillboardChain* createBillboardChain(const String& name);
    virtual BillboardChain* createBillboardChain();
    virtual BillboardChain* getBillboardChain(const String& name) const;
    virtual bool hasBillboardChain(const String& name) const;
    virtual void destroyBillboardChain(BillboardChain* obj);
    virtual void destroyBillboardChain(const String& name);
    virtual void destroyAllBillboardChains();

    /// Ribbon trails are movable objects of type "RibbonTrail".
    virtual RibbonTrail* createRibbonTrail(const String& name);
    virtual RibbonTrail* createRibbonTrail();
    virtual RibbonTrail* getRibbonTrail(const String& name) const;
    virtual bool hasRibbonTrail(const String& name) const;
    virtual void destroyRibbonTrail(RibbonTrail* obj);
    virtual void destroyRibbonTrail(const String& name);
    virtual void destroyAllRibbonTrails();

protected:
    /// The collection of a type, created on first use.
    MovableObjectCollection* getMovableObjectCollection(const String& typeName);
    /// @throws ItemIdentityException for a type that has no collection yet.
    const MovableObjectCollection* getMovableObjectCollection(const String& typeName) const;

    /// Drops a light about to be destroyed from every list and cache that points at it.
    void forgetLight(Light* l);

    std::map<String, MovableObjectCollection*> mMovableObjectCollectionMap;
    std::set<LodListener*> mLodListeners;
    std::vector<MovableObjectLodChangedEvent> mMovableObjectLodChangedEvents;
    std::vector<EntityMeshLodChangedEvent> mEntityMeshLodChangedEvents;
    std::vector<EntityMaterialLodChangedEvent> mEntityMaterialLodChangedEvents;
    uint64 mMovableNameCounter = 1;

public:

    // ---- scene animations ---------------------------------------------------------------

    typedef std::map<String, Animation*> AnimationList;

    /// An animation of this scene (node and numeric tracks). @throws ItemIdentityException for a duplicate.
    virtual Animation* createAnimation(const String& name, Real length);
    /// @throws ItemIdentityException when there is no animation of that name.
    virtual Animation* getAnimation(const String& name) const;
    virtual bool hasAnimation(const String& name) const;
    /// Deletes the animation and its state. @throws ItemIdentityException when there is none of that name.
    virtual void destroyAnimation(const String& name);
    virtual void destroyAllAnimations();
    /// A state for the animation of that name: time 0, its length, weight 1, disabled.
    virtual AnimationState* createAnimationState(const String& animName);
    virtual AnimationState* getAnimationState(const String& animName) const;
    virtual bool hasAnimationState(const String& name) const;
    virtual void destroyAnimationState(const String& name);
    virtual void destroyAllAnimationStates();
    const AnimationStateSet& getAnimationStates() const { return mAnimationStates; }

    // ---- skies --------------------------------------------------------------------------

    struct SkyPlaneGenParameters {
        Real skyPlaneScale = 1000;
        Real skyPlaneTiling = 10;
        Real skyPlaneBow = 0;
        int skyPlaneXSegments = 1;
        int skyPlaneYSegments = 1;
    };
    struct SkyBoxGenParameters {
        Real skyBoxDistance = 5000;
    };
    struct SkyDomeGenParameters {
        Real skyDomeCurvature = 10;
        Real skyDomeTiling = 8;
        Real skyDomeDistance = 4000;
        int skyDomeXSegments = 16;
        int skyDomeYSegments = 16;
        int skyDomeYSegments_keep = -1;
    };

    /**
     * @brief A plane of sky `scale` x 100 across, kept at the camera, drawn first or last.
     * @throws InvalidParametersException when the material does not exist.
     */
    virtual void setSkyPlane(bool enable, const Plane& plane, const String& materialName, Real scale = 1000,
                             Real tiling = 10, bool drawFirst = true, Real bow = 0, int xsegments = 1,
                             int ysegments = 1, const String& groupName = "General");
    virtual void _setSkyPlane(bool enable, const Plane& plane, const String& materialName, Real scale = 1000,
                              Real tiling = 10, uint8 renderQueue = 5, Real bow = 0, int xsegments = 1,
                              int ysegments = 1, const String& groupName = "General");
    virtual void setSkyPlaneEnabled(bool enable) { mSkyPlane.enabled = enable; }
    virtual bool isSkyPlaneEnabled() const { return mSkyPlane.enabled; }
    virtual SceneNode* getSkyPlaneNode() const { return mSkyPlane.node; }
    virtual const SkyPlaneGenParameters& getSkyPlaneGenParameters() const { return mSkyPlaneGenParameters; }

    /**
     * @brief A box of sky `distance` from the camera on every side; a cubic texture or one frame a face.
     * @throws InvalidParametersException when the material does not exist.
     */
    virtual void setSkyBox(bool enable, const String& materialName, Real distance = 5000, bool drawFirst = true,
                           const Quaternion& orientation = Quaternion::IDENTITY, const String& groupName = "General");
    virtual void _setSkyBox(bool enable, const String& materialName, Real distance = 5000, uint8 renderQueue = 5,
                            const Quaternion& orientation = Quaternion::IDENTITY,
                            const String& groupName = "General");
    virtual void setSkyBoxEnabled(bool enable) { mSkyBox.enabled = enable; }
    virtual bool isSkyBoxEnabled() const { return mSkyBox.enabled; }
    virtual SceneNode* getSkyBoxNode() const { return mSkyBox.node; }
    virtual const SkyBoxGenParameters& getSkyBoxGenParameters() const { return mSkyBoxGenParameters; }
    /// The entity the sky box is drawn with (its mesh has one sub-mesh per face, or one for a cubic texture).
    Entity* _getSkyBoxEntity() const { return mSkyBox.entities.empty() ? nullptr : mSkyBox.entities[0]; }

    /**
     * @brief Five curved planes of sky (no bottom) `distance` from the camera.
     * @throws InvalidParametersException when the material does not exist.
     */
    virtual void setSkyDome(bool enable, const String& materialName, Real curvature = 10, Real tiling = 8,
                            Real distance = 4000, bool drawFirst = true,
                            const Quaternion& orientation = Quaternion::IDENTITY, int xsegments = 16,
                            int ysegments = 16, int ysegments_keep = -1, const String& groupName = "General");
    virtual void _setSkyDome(bool enable, const String& materialName, Real curvature = 10, Real tiling = 8,
                             Real distance = 4000, uint8 renderQueue = 5,
                             const Quaternion& orientation = Quaternion::IDENTITY, int xsegments = 16,
                             int ysegments = 16, int ysegments_keep = -1, const String& groupName = "General");
    virtual void setSkyDomeEnabled(bool enable) { mSkyDome.enabled = enable; }
    virtual bool isSkyDomeEnabled() const { return mSkyDome.enabled; }
    virtual SceneNode* getSkyDomeNode() const { return mSkyDome.node; }
    virtual const SkyDomeGenParameters& getSkyDomeGenParameters() const { return mSkyDomeGenParameters; }

protected:
    /// One sky: its node (not in the graph) and the entities on it, made outside the collections.
    struct SkyState {
        bool enabled = false;
        uint8 renderQueue = 5;
        SceneNode* node = nullptr;
        std::vector<Entity*> entities;
    };
    /// Builds the dome's plane for one face and returns the mesh's name (empty for the bottom: none).
    virtual String createSkydomePlane(BoxPlane bp, Real curvature, Real tiling, Real distance,
                                      const Quaternion& orientation, int xsegments, int ysegments,
                                      int ySegmentsToKeep, const String& groupName);
    /// Destroys a sky's entities through the entity factory.
    void destroySkyEntities(SkyState& sky);
    /// A sky whose node is being destroyed loses its objects and is switched off.
    void forgetSkyNode(SceneNode* node);
    /// The scene animation and sky part of `clearScene`.
    void clearSceneContents();

    AnimationList mAnimationsList;
    AnimationStateSet mAnimationStates;
    SkyState mSkyPlane, mSkyBox, mSkyDome;
    Plane mSkyPlanePlane;
    SkyPlaneGenParameters mSkyPlaneGenParameters;
    SkyBoxGenParameters mSkyBoxGenParameters;
    SkyDomeGenParameters mSkyDomeGenParameters;

public:

    // ---- lights and shadows -----------------------------------------------------------

    /// The lights found in the current camera's frustum, in the order shadow textures go to them.
    const LightList& _getLightsAffectingFrustum() const;
    /// Counts changes of the lights affecting the frustum; objects compare it to cache light lists.
    uint32 _getLightsDirtyCounter() const { return mLightsDirtyCounter; }
    /// Tells the scene that its set of lights changed, so every object's light list is out of date.
    void _notifyLightsDirty() { ++mLightsDirtyCounter; }
    /**
     * @brief Fills `destList` with the lights affecting the frustum that reach a sphere, nearest first.
     *
     * Only lights whose mask shares a bit with `lightMask` count; directional lights always reach.
     * Each chosen light is told its index in the list.
     */
    virtual void _populateLightList(const Vector3& position, Real radius, LightList& destList,
                                    uint32 lightMask = 0xFFFFFFFF);
    /// As above, around the derived position of `sn`.
    virtual void _populateLightList(const SceneNode* sn, Real radius, LightList& destList,
                                    uint32 lightMask = 0xFFFFFFFF);
    /**
     * @brief Replaces the lights affecting the frustum and marks every light list out of date.
     *
     * The frame's own search for the lights in the camera's frustum ends here; it is also the way
     * to hand the scene a light set chosen by other means.
     */
    void _setLightsAffectingFrustum(const LightList& lights);

    /// Beyond this distance from the camera no shadows are drawn; 0 means no limit.
    virtual void setShadowFarDistance(Real distance);
    virtual Real getShadowFarDistance() const { return mDefaultShadowFarDist; }
    virtual Real getShadowFarDistanceSquared() const { return mDefaultShadowFarDistSquared; }

    /// The shadow technique in use (`SHADOWS_NONE` by default).
    virtual void setShadowTechnique(ShadowTechnique technique) { mShadowTechnique = technique; }
    virtual ShadowTechnique getShadowTechnique() const { return mShadowTechnique; }
    bool isShadowTechniqueInUse() const { return mShadowTechnique != SHADOWS_NONE; }
    bool isShadowTechniqueAdditive() const { return (mShadowTechnique & SHADOWDETAILTYPE_ADDITIVE) != 0; }
    bool isShadowTechniqueModulative() const { return (mShadowTechnique & SHADOWDETAILTYPE_MODULATIVE) != 0; }
    bool isShadowTechniqueIntegrated() const { return (mShadowTechnique & SHADOWDETAILTYPE_INTEGRATED) != 0; }
    bool isShadowTechniqueStencilBased() const { return (mShadowTechnique & SHADOWDETAILTYPE_STENCIL) != 0; }
    bool isShadowTechniqueTextureBased() const { return (mShadowTechnique & SHADOWDETAILTYPE_TEXTURE) != 0; }
    /// How many shadow textures the lights share (the first lights of every list keep their place).
    virtual void setShadowTextureCount(size_t count) { mShadowTextureCount = count; }
    size_t getShadowTextureCount() const { return mShadowTextureCount; }

    /// Objects whose visibility flags share no bit with this mask are not drawn.
    virtual void setVisibilityMask(uint32 vmask) { mVisibilityMask = vmask; }
    virtual uint32 getVisibilityMask() const { return mVisibilityMask; }
    /// The scene's visibility mask combined with the current viewport's.
    uint32 _getCombinedVisibilityMask() const;

protected:
    LightList mLightsAffectingFrustum;
    uint32 mLightsDirtyCounter = 0;
    Real mDefaultShadowFarDist = 0;
    Real mDefaultShadowFarDistSquared = 0;
    ShadowTechnique mShadowTechnique = SHADOWS_NONE;
    size_t mShadowTextureCount = 1;
    bool mShadowTextureSelfShadow = false;
    uint32 mVisibilityMask = 0xFFFFFFFF;

    // Frame pipeline state.
    ColourValue mAmbientLight = ColourValue::White;
    FogMode mFogMode = FOG_NONE;
    ColourValue mFogColour = ColourValue::White;
    Real mFogStart = 0;
    Real mFogEnd = 0;
    Real mFogDensity = 0;
    std::set<uint8> mSpecialCaseQueueList;
    SpecialCaseRenderQueueMode mSpecialCaseQueueMode = SCRQM_EXCLUDE;
    uint8 mWorldGeometryRenderQueue = 25;
    /// Root frame number at which scene animations last ran (none yet).
    unsigned long mLastFrameNumber = static_cast<unsigned long>(-1);
    bool mResetIdentityView = false;
    bool mResetIdentityProj = false;
    bool mNormaliseNormalsOnScale = true;
    bool mFlipCullingOnNegativeScale = true;
    CullingMode mPassCullingMode = CULL_CLOCKWISE;
    Matrix4 mCachedViewMatrix = Matrix4::IDENTITY;
    Vector3 mCameraRelativePosition = Vector3::ZERO;
    bool mCameraRelativeRendering = false;
    bool mLastRenderQueueInvocationCustom = false;
    IlluminationRenderStage mIlluminationStage = IRS_NONE;
    bool mFindVisibleObjects = true;
    bool mSuppressRenderStateChanges = false;
    bool mSuppressShadows = false;
    bool mLateMaterialResolving = false;
    CompositorChain* mActiveCompositorChain = nullptr;
    LightInfoList mCachedLightInfos;
    LightInfoList mTestLightInfos;
    std::vector<RenderQueueListener*> mRenderQueueListeners;
    std::vector<RenderObjectListener*> mRenderObjectListenerList;
    std::vector<Listener*> mListeners;
    SceneMgrQueuedRenderableVisitor mDefaultQueuedRenderableVisitor;
    SceneMgrQueuedRenderableVisitor* mActiveQueuedRenderableVisitor = nullptr;
    uint32 mLastLightHash = 0;
    unsigned short mLastLightLimit = 0;
    uint32 mLastLightHashGpuProgram = 0;
    uint16 mGpuParamsDirty = 0xFFFF;
    AutoParamDataSource* mAutoParamDataSource = nullptr;
    /// Grows to the largest count a renderable asks for (256 to start).
    std::vector<Matrix4> mTempXform;
    /// Reused between draws; the library renders on one thread.
    LightList mLocalLightList;
    /// Keyed by light and camera: the rectangle depends on the camera; planes do not.
    std::map<std::pair<const Light*, const Camera*>, LightClippingInfo> mLightScissorCache;
    std::map<const Light*, LightClippingInfo> mLightClipPlaneCache;
    unsigned long mLightClippingInfoMapFrameNumber = 999;

protected:
    String mName;
    RenderSystem* mDestRenderSystem = nullptr;
};

} // namespace Zorv

#endif
