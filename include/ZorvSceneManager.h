/**
 * @file ZorvSceneManager.h
 * @brief Organises a scene and renders it for cameras.
 */
#ifndef ZORV_SCENEMANAGER_H
#define ZORV_SCENEMANAGER_H

#include "ZorvPrerequisites.h"

#include <map>
#include <set>

#include "ZorvCommon.h"
#include "ZorvHashedVector.h"
#include "ZorvIteratorWrappers.h"
#include "ZorvShadowCaster.h"

namespace Zorv {

struct VisibleObjectsBoundsInfo;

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
     * For now this updates the graph and the tracking nodes and cameras, and fills the render
     * queue with what the camera sees; drawing the queue comes with the render system.
     */
    virtual void _renderScene(Camera* camera, Viewport* vp, bool includeOverlays);
    /// The queue filled by the visibility search, created on first use.
    virtual RenderQueue* getRenderQueue();
    /// What `cam` saw in its last visibility search (reset for a camera this scene does not know).
    const VisibleObjectsBoundsInfo& getVisibleObjectsBoundsInfo(const Camera* cam) const;

protected:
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
    uint32 mVisibilityMask = 0xFFFFFFFF;

public:

    // ---- passes -----------------------------------------------------------------------

    /// The scene's fog: `_setPass` uses it for passes that do not override fog.
    void setFog(FogMode mode = FOG_NONE, const ColourValue& colour = ColourValue::White, Real expDensity = 0.001f,
                Real linearStart = 0.0f, Real linearEnd = 1.0f);
    FogMode getFogMode() const { return mFogMode; }
    const ColourValue& getFogColour() const { return mFogColour; }
    Real getFogStart() const { return mFogStart; }
    Real getFogEnd() const { return mFogEnd; }
    Real getFogDensity() const { return mFogDensity; }
    /// While suppressed, `_setPass` changes no render state unless forced.
    virtual void _suppressRenderStateChanges(bool suppress) { mSuppressRenderStateChanges = suppress; }
    virtual bool _areRenderStateChangesSuppressed() const { return mSuppressRenderStateChanges; }
    /**
     * @brief Hands a pass's render state to the render system: lighting and surface, fog,
     * blending, points, every texture layer (then the unused units off), depth, alpha rejection,
     * colour writes, culling, shading and polygon mode.
     *
     * Returns the pass used. GPU programs and shadow texture units are not bound here yet.
     */
    virtual const Pass* _setPass(const Pass* pass, bool evenIfSuppressed = false, bool shadowDerivation = true);

protected:
    FogMode mFogMode = FOG_NONE;
    ColourValue mFogColour = ColourValue::White;
    Real mFogStart = 0;
    Real mFogEnd = 0;
    Real mFogDensity = 0;
    bool mSuppressRenderStateChanges = false;
    /// The culling mode of the last pass set, before any flip for negative scale.
    CullingMode mPassCullingMode = CULL_CLOCKWISE;

protected:
    String mName;
    RenderSystem* mDestRenderSystem = nullptr;
};

} // namespace Zorv

#endif
