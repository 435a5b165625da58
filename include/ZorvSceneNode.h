/**
 * @file ZorvSceneNode.h
 * @brief The node of a scene graph: carries movable objects and a world bounding box.
 */
#ifndef ZORV_SCENENODE_H
#define ZORV_SCENENODE_H

#include "ZorvAxisAlignedBox.h"
#include "ZorvNode.h"

#include <cstddef>
#include <vector>

namespace Zorv {

class WireBoundingBox;

class Light;
class RenderQueue;
class Renderable;
struct VisibleObjectsBoundsInfo;
template <typename T> class HashedVector;
typedef HashedVector<Light*> LightList;

/**
 * @brief A node of the scene graph, created and destroyed through its `SceneManager`.
 *
 * It keeps the movable objects attached to it (not owned), a world bounding box covering them
 * and its child scene nodes, and offers direction and tracking operations. Objects are kept in
 * attach order; two objects of different types may share a name and both stay attached.
 */
class ZORV_EXPORT SceneNode : public Node {
public:
    typedef std::vector<MovableObject*> ObjectMap;
    typedef VectorIterator<ObjectMap> ObjectIterator;
    typedef ConstVectorIterator<ObjectMap> ConstObjectIterator;

    /// A node with a generated name; `creator` may be null for a node outside any scene.
    explicit SceneNode(SceneManager* creator);
    SceneNode(SceneManager* creator, const String& name);
    /// Detaches every object; the children are unlinked, not destroyed.
    ~SceneNode() override;

    /**
     * @brief Scene nodes come from a pool, one cache-aligned slot after another.
     *
     * Nodes created one after another (as a loader or the application builds a scene) then lie
     * one after another in memory, which is the order a graph update walks them in. Subclasses
     * of other sizes use the general allocator.
     */
    static void* operator new(std::size_t size);
    static void operator delete(void* p, std::size_t size);

    /// Stores the flag when it changes and passes it to every child.
    virtual void setInSceneGraph(bool inGraph);

    /**
     * @brief Attaches an object and tells it its parent.
     *
     * Throws `InvalidParametersException` when the object is already attached to a node or a bone.
     */
    virtual void attachObject(MovableObject* obj);
    virtual unsigned short numAttachedObjects() const { return static_cast<unsigned short>(mObjectsByName.size()); }
    /// Throws `InvalidParametersException` for a bad index.
    virtual MovableObject* getAttachedObject(unsigned short index);
    /// The first attached object of that name; throws `ItemIdentityException` when there is none.
    virtual MovableObject* getAttachedObject(const String& name);
    /// Throws `InvalidParametersException` for a bad index.
    virtual MovableObject* detachObject(unsigned short index);
    /// Detaches that object when it is attached here; otherwise nothing happens.
    virtual void detachObject(MovableObject* obj);
    /// Detaches the first attached object of that name; throws `ItemIdentityException` when there is none.
    virtual MovableObject* detachObject(const String& name);
    virtual void detachAllObjects();

    /// True when the node is reachable from its scene manager's root node.
    virtual bool isInSceneGraph() const { return mIsInSceneGraph; }
    /// Marks the node as the root of a scene graph.
    virtual void _notifyRootNode() { mIsInSceneGraph = true; }

    void _update(bool updateChildren, bool parentHasChanged) override;
    /// Rebuilds the world box from the attached objects' world boxes and the children's boxes.
    virtual void _updateBounds();
    /**
     * @brief Adds the visible objects below this node to the queue.
     *
     * A node whose world box the camera does not see adds nothing, and neither do its children.
     */
    virtual void _findVisibleObjects(Camera* cam, RenderQueue* queue, VisibleObjectsBoundsInfo* visibleBounds,
                                     bool includeChildren = true, bool displayNodes = false,
                                     bool onlyShadowCasters = false);
    /// The box covering the attached objects and the child nodes, as of the last update.
    virtual const AxisAlignedBox& _getWorldAABB() const { return mWorldAABB; }

    virtual ObjectIterator getAttachedObjectIterator();
    virtual ConstObjectIterator getAttachedObjectIterator() const;

    /// The scene manager that created this node (null outside any scene).
    SceneManager* getCreator() const { return mCreator; }

    /// Destroys the child's subtree and the child itself through the creator.
    virtual void removeAndDestroyChild(const String& name);
    virtual void removeAndDestroyChild(unsigned short index);
    /// Destroys every node below this one through the creator.
    virtual void removeAndDestroyAllChildren();

    virtual void showBoundingBox(bool bShow) { mShowBoundingBox = bShow; }
    /// Keeps this node's box hidden even when the scene manager shows all boxes.
    virtual void hideBoundingBox(bool bHide) { mHideBoundingBox = bHide; }
    /// Queues the wire box of the world bounds (available once wire boxes exist).
    virtual void _addBoundingBoxToQueue(RenderQueue* queue);
    virtual bool getShowBoundingBox() const { return mShowBoundingBox; }

    virtual SceneNode* createChildSceneNode(const Vector3& translate = Vector3::ZERO,
                                            const Quaternion& rotate = Quaternion::IDENTITY);
    virtual SceneNode* createChildSceneNode(const String& name, const Vector3& translate = Vector3::ZERO,
                                            const Quaternion& rotate = Quaternion::IDENTITY);

    /// Asks the creator for the lights within `radius` of this node; empties the list without one.
    virtual void findLights(LightList& destList, Real radius, uint32 lightMask = 0xFFFFFFFF) const;

    /// Makes `yaw` and `setDirection` turn about `fixedAxis` only, so the node never rolls.
    virtual void setFixedYawAxis(bool useFixed, const Vector3& fixedAxis = Vector3::UNIT_Y);
    /// Rotates about the fixed yaw axis when one is set, else about Y.
    void yaw(const Radian& angle, TransformSpace relativeTo = SPACE_LOCAL) override;

    /// Turns the node so that `localDirectionVector` points along the given direction; zero does nothing.
    virtual void setDirection(Real x, Real y, Real z, TransformSpace relativeTo = SPACE_LOCAL,
                              const Vector3& localDirectionVector = Vector3::NEGATIVE_UNIT_Z);
    virtual void setDirection(const Vector3& vec, TransformSpace relativeTo = SPACE_LOCAL,
                              const Vector3& localDirectionVector = Vector3::NEGATIVE_UNIT_Z);
    /// Turns the node so that `localDirectionVector` points at `targetPoint`.
    virtual void lookAt(const Vector3& targetPoint, TransformSpace relativeTo,
                        const Vector3& localDirectionVector = Vector3::NEGATIVE_UNIT_Z);

    /**
     * @brief Makes the node face `target`'s derived position plus `offset` (world axes) every frame.
     *
     * The creator is told either way, so that it can keep its set of tracking nodes.
     */
    virtual void setAutoTracking(bool enabled, SceneNode* const target = nullptr,
                                 const Vector3& localDirectionVector = Vector3::NEGATIVE_UNIT_Z,
                                 const Vector3& offset = Vector3::ZERO);
    virtual SceneNode* getAutoTrackTarget() { return sceneCold().autoTrackTarget; }
    virtual const Vector3& getAutoTrackOffset() { return sceneCold().autoTrackOffset; }
    virtual const Vector3& getAutoTrackLocalDirection() { return sceneCold().autoTrackLocalDirection; }
    /// Turns towards the tracked target, if any; called by the scene manager after the graph update.
    void _autoTrack();

    /// Sets the visibility of every attached object, and of the whole subtree with `cascade`.
    virtual void setVisible(bool visible, bool cascade = true);
    virtual void flipVisibility(bool cascade = true);
    virtual void setDebugDisplayEnabled(bool enabled, bool cascade = true);

    /// The node's axes, scaled by the smallest half-extent of the world box (at least 1).
    virtual Renderable* getDebugRenderable();
    using Node::getDebugRenderable;

protected:
    void setParent(Node* parent) override;
    /// Derives as a node does, then tells every attached object it moved.
    void updateFromParentImpl() const override;
    Node* createChildImpl() override;
    Node* createChildImpl(const String& name) override;

    /// Turns `q` (whose Z axis is the wanted direction) half a turn about its own Y axis.
    static Quaternion halfTurnAboutY(const Quaternion& q);

    /// Attached objects in attach order; names need not be unique across object types.
    ObjectMap mObjectsByName;
    /**
     * @brief The attached object when there is exactly one, else null.
     *
     * Most nodes carry one object; the walks reach it without a trip to the vector's own
     * allocation, which costs a cache miss per node in a large scene.
     */
    MovableObject* mSoleObject = nullptr;
    /// Keeps `mSoleObject` in step with the list; called after every change of the list.
    void attachedObjectsChanged() { mSoleObject = mObjectsByName.size() == 1 ? mObjectsByName.front() : nullptr; }
    /// Calls `f` for every attached object, in attach order.
    template <typename F> void forEachAttachedObject(F f) const {
        if (mSoleObject) {
            f(mSoleObject);
        } else {
            for (MovableObject* obj : mObjectsByName) f(obj);
        }
    }
    AxisAlignedBox mWorldAABB;
    bool mShowBoundingBox = false;
    bool mHideBoundingBox = false;
    bool mIsInSceneGraph = false;
    SceneManager* mCreator;

    /// What neither the graph update nor the visibility search reads, in the node's cold block.
    struct SceneColdData : ColdData {
        /// Made on first request; owned.
        WireBoundingBox* wireBoundingBox = nullptr;
        bool yawFixed = false;
        Vector3 yawFixedAxis = Vector3::UNIT_Y;
        SceneNode* autoTrackTarget = nullptr;
        Vector3 autoTrackOffset = Vector3::ZERO;
        Vector3 autoTrackLocalDirection = Vector3::NEGATIVE_UNIT_Z;
        /// From a pool of their own, apart from the nodes and from what the application allocates.
        static void* operator new(std::size_t size);
        static void operator delete(void* p, std::size_t size);
    };
    SceneColdData& sceneCold() const { return static_cast<SceneColdData&>(*mCold); }
};

} // namespace Zorv

#endif
