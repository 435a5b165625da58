/**
 * @file ZorvMovableObject.h
 * @brief Objects attachable to scene nodes, and the factories that make them.
 */
#ifndef ZORV_MOVABLEOBJECT_H
#define ZORV_MOVABLEOBJECT_H

#include "ZorvPrerequisites.h"

#include "ZorvAnimable.h"
#include "ZorvAxisAlignedBox.h"
#include "ZorvHashedVector.h"
#include "ZorvRenderable.h"
#include "ZorvShadowCaster.h"
#include "ZorvSphere.h"
#include "ZorvUserObjectBindings.h"

namespace Zorv {

/**
 * @brief Something that can be attached to a scene node (or a bone) and add renderables to the
 * render queue when its node is visible.
 *
 * Created and destroyed through a scene manager and the factory registered for its type. Bounds,
 * visibility and query flags, render queue group, rendering distance, shadow settings and a
 * listener live here; subclasses supply the bounds and the renderables.
 */
class ZORV_EXPORT MovableObject : public ShadowCaster, public AnimableObject {
public:
    /**
     * @brief Hears about one movable object's life; every operation defaults to doing nothing.
     */
    class ZORV_EXPORT Listener {
    public:
        Listener();
        virtual ~Listener();
        /// The object is being destroyed.
        virtual void objectDestroyed(MovableObject*) {}
        /// The object was attached to a node.
        virtual void objectAttached(MovableObject*) {}
        /// The object was detached from its node.
        virtual void objectDetached(MovableObject*) {}
        /// The object's node moved.
        virtual void objectMoved(MovableObject*) {}
        /// Asked once per camera before drawing; false hides the object from that camera.
        virtual bool objectRendering(const MovableObject*, const Camera*) { return true; }
        /// A light list to use instead of the one the scene would find, or null to let it look.
        virtual const LightList* objectQueryLights(const MovableObject*) { return nullptr; }
    };

    MovableObject();
    explicit MovableObject(const String& name);
    /// Tells the listener `objectDestroyed`, then detaches from the parent.
    virtual ~MovableObject();
    MovableObject(const MovableObject&) = delete;
    MovableObject& operator=(const MovableObject&) = delete;

    // ---- shadow caster ---------------------------------------------------------------

    bool getCastShadows() const override { return mCastShadows; }
    /// None by default: only objects with meshes have edge lists.
    EdgeData* getEdgeList() override { return nullptr; }
    bool hasEdgeList() override { return false; }
    const AxisAlignedBox& getWorldBoundingBox(bool derive = false) const override;
    /// The world bounding box.
    const AxisAlignedBox& getLightCapBounds() const override;
    /// The light cap bounds extruded away from `light`.
    const AxisAlignedBox& getDarkCapBounds(const Light& light, Real dirLightExtrusionDist) const override;
    /// Empty by default.
    ShadowRenderableListIterator getShadowVolumeRenderableIterator(ShadowTechnique shadowTechnique, const Light* light,
                                                                   HardwareIndexBufferSharedPtr* indexBuffer,
                                                                   bool extrudeVertices, Real extrusionDist,
                                                                   unsigned long flags = 0) override;
    /// The extrusion distance from the parent node's derived position; 0 when detached.
    Real getPointExtrusionDistance(const Light* l) const override;

    // ---- identity and ownership ------------------------------------------------------

    /// Called by the factory that made this object.
    virtual void _notifyCreator(MovableObjectFactory* fact) { mCreator = fact; }
    MovableObjectFactory* _getCreator() const { return mCreator; }
    /// Called by the scene manager that owns this object.
    virtual void _notifyManager(SceneManager* man) { mManager = man; }
    SceneManager* _getManager() const { return mManager; }

    const String& getName() const { return mName; }
    /// The type name, which is also its factory's type name.
    virtual const String& getMovableType() const = 0;

    // ---- attachment ------------------------------------------------------------------

    /// The node this object hangs from (a scene node or a bone's tag point), or null.
    virtual Node* getParentNode() const { return mParentNode; }
    /**
     * @brief The scene node this object is placed under.
     *
     * For an object on a bone this is the owning entity's scene node.
     */
    virtual SceneNode* getParentSceneNode() const;
    /// Whether the parent is a tag point on a bone.
    virtual bool isParentTagPoint() const { return mParentIsTagPoint; }
    /**
     * @brief Called by the node the object is attached to (null when detached).
     *
     * Tells the listener when the parent actually changes and invalidates the light list.
     */
    virtual void _notifyAttached(Node* parent, bool isTagPoint = false);
    virtual bool isAttached() const { return mParentNode != nullptr; }
    /// Detaches from the scene node or bone, if any.
    virtual void detachFromParent();
    /// Whether the object is attached to a node that is part of a scene graph.
    virtual bool isInScene() const;
    /// Called when the parent node moved: tells the listener and invalidates the light list.
    virtual void _notifyMoved();
    /**
     * @brief Prepares the object for drawing from `cam`: rendering distance, level of detail
     * events, and the listener's veto.
     */
    virtual void _notifyCurrentCamera(Camera* cam);

    // ---- bounds and rendering --------------------------------------------------------

    /// The local-space bounding box.
    virtual const AxisAlignedBox& getBoundingBox() const = 0;
    /// The local-space bounding radius.
    virtual Real getBoundingRadius() const = 0;
    /// The world-space sphere; with `derive` recomputed from the parent node.
    virtual const Sphere& getWorldBoundingSphere(bool derive = false) const;
    /// Adds this object's renderables to the queue.
    virtual void _updateRenderQueue(RenderQueue* queue) = 0;

    /// Shows or hides the object.
    virtual void setVisible(bool visible) { mVisible = visible; }
    /// The visible flag alone.
    virtual bool getVisible() const { return mVisible; }
    /**
     * @brief Whether the object should be drawn now: the visible flag, the rendering distance,
     * the listener's veto and the current scene manager's combined visibility mask.
     */
    virtual bool isVisible() const;
    /// Beyond this distance from the camera (plus its radius) the object is not drawn; 0 means no limit.
    virtual void setRenderingDistance(Real dist) {
        mUpperDistance = dist;
        mSquaredUpperDistance = dist * dist;
    }
    virtual Real getRenderingDistance() const { return mUpperDistance; }

    /// The unnamed user value (see `getUserObjectBindings` for named ones).
    virtual void setUserAny(const Any& anything) { getUserObjectBindings().setUserAny(anything); }
    virtual const Any& getUserAny() const { return getUserObjectBindings().getUserAny(); }
    UserObjectBindings& getUserObjectBindings() { return mUserObjectBindings; }
    const UserObjectBindings& getUserObjectBindings() const { return mUserObjectBindings; }

    /// The render queue group the renderables go into (default 50, the main group).
    virtual void setRenderQueueGroup(uint8 queueID);
    virtual void setRenderQueueGroupAndPriority(uint8 queueID, ushort priority);
    virtual uint8 getRenderQueueGroup() const { return mRenderQueueID; }
    /// The parent node's full transform, or identity when detached.
    virtual const Matrix4& _getParentNodeFullTransform() const;

    // ---- query and visibility flags --------------------------------------------------

    /// Flags matched against scene query masks.
    virtual void setQueryFlags(uint32 flags) { mQueryFlags = flags; }
    virtual void addQueryFlags(uint32 flags) { mQueryFlags |= flags; }
    virtual void removeQueryFlags(uint32 flags) { mQueryFlags &= ~flags; }
    virtual uint32 getQueryFlags() const { return mQueryFlags; }
    /// Flags matched against the scene and viewport visibility masks.
    virtual void setVisibilityFlags(uint32 flags) { mVisibilityFlags = flags; }
    virtual void addVisibilityFlags(uint32 flags) { mVisibilityFlags |= flags; }
    virtual void removeVisibilityFlags(uint32 flags) { mVisibilityFlags &= ~flags; }
    virtual uint32 getVisibilityFlags() const { return mVisibilityFlags; }

    /// Query flags given to every object made from now on.
    static void setDefaultQueryFlags(uint32 flags) { msDefaultQueryFlags = flags; }
    static uint32 getDefaultQueryFlags() { return msDefaultQueryFlags; }
    /// Visibility flags given to every object made from now on.
    static void setDefaultVisibilityFlags(uint32 flags) { msDefaultVisibilityFlags = flags; }
    static uint32 getDefaultVisibilityFlags() { return msDefaultVisibilityFlags; }

    // ---- listener, lights, type ------------------------------------------------------

    /// One listener (not owned), or null.
    virtual void setListener(Listener* listener) { mListener = listener; }
    virtual Listener* getListener() const { return mListener; }
    /**
     * @brief The lights that affect this object, recomputed only when the scene's lights or the
     * object's placement changed since the last call.
     */
    virtual const LightList& queryLights() const;
    /// Only lights whose mask shares a bit with this one affect the object.
    virtual uint32 getLightMask() const { return mLightMask; }
    virtual void setLightMask(uint32 lightMask);
    /// The cached light list as last computed, without recomputing.
    virtual LightList* _getLightList() { return &mLightList; }
    /// The creator factory's type flag, or 0xFFFFFFFF without a creator.
    virtual uint32 getTypeFlags() const;
    /// Visits every renderable of this object (the debug ones too when asked).
    virtual void visitRenderables(Renderable::Visitor* visitor, bool debugRenderables = false) = 0;
    virtual void setDebugDisplayEnabled(bool enabled) { mDebugDisplay = enabled; }
    virtual bool isDebugDisplayEnabled() const { return mDebugDisplay; }

    // ---- shadows ---------------------------------------------------------------------

    /// Whether the object casts shadows.
    virtual void setCastShadows(bool enabled) { mCastShadows = enabled; }
    /**
     * @brief Whether the object receives shadows: true when any renderable has no technique or
     * its technique's material receives shadows.
     */
    virtual bool getReceivesShadows();

protected:
    String mName;
    MovableObjectFactory* mCreator = nullptr;
    SceneManager* mManager = nullptr;
    Node* mParentNode = nullptr;
    bool mParentIsTagPoint = false;
    bool mVisible = true;
    bool mDebugDisplay = false;
    Real mUpperDistance = 0;
    Real mSquaredUpperDistance = 0;
    bool mBeyondFarDistance = false;
    UserObjectBindings mUserObjectBindings;
    uint8 mRenderQueueID = 50; // QUEUE_GROUP_MAIN
    bool mRenderQueueIDSet = false;
    ushort mRenderQueuePriority = 100;
    bool mRenderQueuePrioritySet = false;
    uint32 mQueryFlags;
    uint32 mVisibilityFlags;
    mutable AxisAlignedBox mWorldAABB;
    // What mWorldAABB was derived from: the local box and the parent scene node's transform
    // version. A static object's box is then derived once, not every frame.
    mutable AxisAlignedBox mWorldAABBLocal;
    mutable uint32 mWorldAABBVersion = 0;
    mutable bool mWorldAABBKnown = false;
    mutable Sphere mWorldBoundingSphere;
    mutable AxisAlignedBox mWorldDarkCapBounds;
    bool mCastShadows = true;
    bool mRenderingDisabled = false;
    Listener* mListener = nullptr;
    mutable LightList mLightList;
    mutable uint32 mLightListUpdated = 0;
    uint32 mLightMask = 0xFFFFFFFF;

    static uint32 msDefaultQueryFlags;
    static uint32 msDefaultVisibilityFlags;
};

/**
 * @brief Creates movable objects of one type; registered with `Root::addMovableObjectFactory`.
 */
class ZORV_EXPORT MovableObjectFactory {
public:
    MovableObjectFactory();
    virtual ~MovableObjectFactory();
    /// The type name of the objects this factory creates.
    virtual const String& getType() const = 0;
    /// Creates an object and tells it its creator and manager.
    virtual MovableObject* createInstance(const String& name, SceneManager* manager,
                                          const NameValuePairList* params = nullptr);
    virtual void destroyInstance(MovableObject* obj) = 0;
    /// Whether the factory wants a query type flag of its own.
    virtual bool requestTypeFlags() const { return false; }

    /// Set by `Root` when the factory asked for a type flag.
    void _notifyTypeFlags(uint32 flag) { mTypeFlag = flag; }
    uint32 getTypeFlags() const { return mTypeFlag; }

protected:
    virtual MovableObject* createInstanceImpl(const String& name, const NameValuePairList* params = nullptr) = 0;

    uint32 mTypeFlag = 0xFFFFFFFF;
};

} // namespace Zorv

#endif
