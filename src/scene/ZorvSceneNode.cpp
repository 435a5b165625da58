/*
 * Ties movable objects to the node hierarchy and keeps a world box for each node. Attaching or
 * detaching marks a node as out of date; _update then refreshes transforms through Node and
 * rebuilds the box from the node's objects and its children's boxes. _findVisibleObjects culls
 * with those boxes, so it needs an update to have run first. Parents and children are cast to
 * SceneNode unchecked, so every node in the tree must be one. Attached objects are held by plain
 * pointer and are not deleted here, while the debug box, yaw and tracking settings live in the
 * block behind sceneCold().
 */
#include "ZorvSceneNode.h"

#include <algorithm>

#include "ZorvCamera.h"
#include "ZorvException.h"
#include "ZorvMovableObject.h"
#include "ZorvRenderQueue.h"
#include "ZorvSimpleRenderable.h"
#include "ZorvSceneManager.h"

namespace Zorv {

// The creator may be null. Such a node cannot create children, and its light queries come back
// empty.
SceneNode::SceneNode(SceneManager* creator) : Node(std::make_unique<SceneColdData>()), mCreator(creator) {}

SceneNode::SceneNode(SceneManager* creator, const String& name)
    : Node(std::make_unique<SceneColdData>(), name), mCreator(creator) {}

SceneNode::~SceneNode() {
    // The wire box is created on demand by _addBoundingBoxToQueue and owned by this node, so it is
    // still null if the box was never drawn.
    delete sceneCold().wireBoundingBox;
    sceneCold().wireBoundingBox = nullptr;
    // Objects must not keep a parent that is gone.
    detachAllObjects();
}

// Node does the linking; the in-graph flag is then taken from the new parent and passed down. A
// null parent takes the whole subtree out of the graph.
void SceneNode::setParent(Node* parent) {
    Node::setParent(parent);
    if (parent)
        setInSceneGraph(static_cast<SceneNode*>(parent)->isInSceneGraph());
    else
        setInSceneGraph(false);
}

void SceneNode::setInSceneGraph(bool inGraph) {
    // The early stop relies on the subtree already agreeing with this node: children get their
    // flag from setParent or from this loop, so an unchanged flag here means there is nothing to
    // do below.
    if (inGraph != mIsInSceneGraph) {
        mIsInSceneGraph = inGraph;
        for (Node* child : mChildList) static_cast<SceneNode*>(child)->setInSceneGraph(inGraph);
    }
}

void SceneNode::updateFromParentImpl() const {
    // Derive first, so that an object reacting to _notifyMoved finds the new transform in place.
    deriveFromParent();
    forEachAttachedObject([](MovableObject* obj) { obj->_notifyMoved(); });
}

Node* SceneNode::createChildImpl() {
    if (!mCreator) {
        ZORV_EXCEPT(Exception::ERR_INVALID_STATE,
                    "SceneNode::createChildImpl: node '" + getName() + "' has no scene manager to create children",
                    "SceneNode::createChildImpl");
    }
    return mCreator->createSceneNode();
}

Node* SceneNode::createChildImpl(const String& name) {
    if (!mCreator) {
        ZORV_EXCEPT(Exception::ERR_INVALID_STATE,
                    "SceneNode::createChildImpl: node '" + getName() + "' has no scene manager to create children",
                    "SceneNode::createChildImpl");
    }
    return mCreator->createSceneNode(name);
}

void SceneNode::attachObject(MovableObject* obj) {
    // An object has at most one parent. The check comes before any change, so a refused object
    // leaves this node's list as it was.
    if (obj->isAttached()) {
        ZORV_EXCEPT(Exception::ERR_INVALID_PARAMETERS, "Object already attached to a SceneNode or a Bone",
                    "SceneNode::attachObject");
    }
    obj->_notifyAttached(this);
    mObjectsByName.push_back(obj);
    attachedObjectsChanged();
    // The two marks serve different steps: the flag makes _update rebuild the box, while
    // needUpdate asks for the node to be visited by the update.
    mBoundsOutOfDate = true;
    needUpdate();
}

// Indices follow the order of attachment, and detaching an object shifts the later ones down by
// one.
MovableObject* SceneNode::getAttachedObject(unsigned short index) {
    if (index >= mObjectsByName.size()) {
        ZORV_EXCEPT(Exception::ERR_INVALID_PARAMETERS, "Object index out of bounds.", "SceneNode::getAttachedObject");
    }
    return mObjectsByName[index];
}

MovableObject* SceneNode::getAttachedObject(const String& name) {
    // A linear search: if two attached objects share a name, the one attached first is returned.
    for (MovableObject* obj : mObjectsByName) {
        if (obj->getName() == name) return obj;
    }
    ZORV_EXCEPT(Exception::ERR_ITEM_NOT_FOUND, "Attached object " + name + " not found.",
                "SceneNode::getAttachedObject");
}

MovableObject* SceneNode::detachObject(unsigned short index) {
    if (index >= mObjectsByName.size()) {
        ZORV_EXCEPT(Exception::ERR_INVALID_PARAMETERS, "Object index out of bounds.", "SceneNode::getAttchedEntity");
    }
    MovableObject* obj = mObjectsByName[index];
    // The object leaves the list before it is told, so a notification handler that looks at this
    // node no longer finds it here. The caller gets the pointer back and the object stays alive.
    mObjectsByName.erase(mObjectsByName.begin() + index);
    attachedObjectsChanged();
    obj->_notifyAttached(nullptr);
    // The flag matters most when the last object goes: with an empty list, _update rebuilds the
    // box only if the flag is set, and the old extents would otherwise remain.
    mBoundsOutOfDate = true;
    needUpdate();
    return obj;
}

void SceneNode::detachObject(MovableObject* obj) {
    auto it = std::find(mObjectsByName.begin(), mObjectsByName.end(), obj);
    // An object that is not attached here is ignored, unlike the lookups by index or name, which
    // raise an exception.
    if (it == mObjectsByName.end()) return;
    mObjectsByName.erase(it);
    attachedObjectsChanged();
    obj->_notifyAttached(nullptr);
    mBoundsOutOfDate = true;
    needUpdate();
}

MovableObject* SceneNode::detachObject(const String& name) {
    auto it = std::find_if(mObjectsByName.begin(), mObjectsByName.end(),
                           [&name](const MovableObject* o) { return o->getName() == name; });
    if (it == mObjectsByName.end()) {
        ZORV_EXCEPT(Exception::ERR_ITEM_NOT_FOUND, "Object " + name + " is not attached to this node.",
                    "SceneNode::detachObject");
    }
    MovableObject* obj = *it;
    mObjectsByName.erase(it);
    attachedObjectsChanged();
    obj->_notifyAttached(nullptr);
    mBoundsOutOfDate = true;
    needUpdate();
    return obj;
}

void SceneNode::detachAllObjects() {
    // Swap out first: a detach notification may look back at this node.
    ObjectMap objects;
    objects.swap(mObjectsByName);
    attachedObjectsChanged();
    for (MovableObject* obj : objects) obj->_notifyAttached(nullptr);
    mBoundsOutOfDate = true;
    needUpdate();
}

void SceneNode::_update(bool updateChildren, bool parentHasChanged) {
    if (updateChildren) {
        // The node update prefetches the children's transforms; the object list and the box,
        // which every child's update reads too, sit further on.
        const std::vector<Node*>& walked =
            (mNeedChildUpdate || parentHasChanged) ? mChildList : mChildrenToUpdate;
        for (const Node* child : walked) {
            const SceneNode* sn = static_cast<const SceneNode*>(child);
            __builtin_prefetch(&sn->mObjectsByName);
            __builtin_prefetch(&sn->mWorldAABB);
        }
    }
    // The base update must come before the box is rebuilt, since _updateBounds merges the
    // children's boxes and needs their new values.
    Node::_update(updateChildren, parentHasChanged);
    // Attached objects may change their own bounds without telling the node, so a node with
    // objects always rebuilds. Without objects the box depends only on the children's boxes,
    // and the children flag this node when theirs changed (or when a child came or went).
    if (mBoundsOutOfDate || !mObjectsByName.empty()) _updateBounds();
}

void SceneNode::_updateBounds() {
    // The old box is kept for the comparison at the end, which lets an unchanged node leave its
    // parent alone.
    const AxisAlignedBox previous = mWorldAABB;
    mWorldAABB.setNull();
    // Passing true asks the object to derive its world box afresh instead of handing back a stored
    // one.
    forEachAttachedObject([this](MovableObject* obj) { mWorldAABB.merge(obj->getWorldBoundingBox(true)); });
    for (Node* child : mChildList) mWorldAABB.merge(static_cast<SceneNode*>(child)->mWorldAABB);
    mBoundsOutOfDate = false;
    // Only the direct parent is flagged. It flags its own parent in turn if its box changes, so a
    // change climbs the tree just as far as it has an effect.
    if (mParent && mWorldAABB != previous) static_cast<SceneNode*>(mParent)->mBoundsOutOfDate = true;
}

void SceneNode::_findVisibleObjects(Camera* cam, RenderQueue* queue, VisibleObjectsBoundsInfo* visibleBounds,
                                    bool includeChildren, bool displayNodes, bool onlyShadowCasters) {
    // The world box covers the children too, so a culled node culls its whole subtree.
    if (!cam->isVisible(mWorldAABB)) return;

    forEachAttachedObject([&](MovableObject* obj) {
        queue->processVisibleObject(obj, cam, onlyShadowCasters, visibleBounds);
    });

    if (includeChildren) {
        for (Node* child : mChildList) {
            static_cast<SceneNode*>(child)
                ->_findVisibleObjects(cam, queue, visibleBounds, includeChildren, displayNodes, onlyShadowCasters);
        }
    }

    if (displayNodes) {
        if (Renderable* axes = getDebugRenderable()) queue->addRenderable(axes);
    }

    // Hiding wins over both ways of showing: a node with mHideBoundingBox set draws no box even
    // when the scene manager shows them for all nodes.
    if (!mHideBoundingBox && (mShowBoundingBox || (mCreator && mCreator->getShowBoundingBoxes()))) {
        _addBoundingBoxToQueue(queue);
    }
}

void SceneNode::_addBoundingBoxToQueue(RenderQueue* queue) {
    // A null or infinite box has no edges to draw.
    if (!mWorldAABB.isFinite()) return;
    // Created at the first draw and then reused, with its vertices rewritten for the current box
    // each time.
    if (!sceneCold().wireBoundingBox) sceneCold().wireBoundingBox = new WireBoundingBox();
    sceneCold().wireBoundingBox->setupBoundingBox(mWorldAABB);
    queue->addRenderable(sceneCold().wireBoundingBox);
}

// The range covers the live list, so attaching or detaching an object during the walk invalidates
// it.
SceneNode::ObjectIterator SceneNode::getAttachedObjectIterator() {
    return ObjectIterator(mObjectsByName.begin(), mObjectsByName.end());
}

SceneNode::ConstObjectIterator SceneNode::getAttachedObjectIterator() const {
    return ConstObjectIterator(mObjectsByName.begin(), mObjectsByName.end());
}

void SceneNode::removeAndDestroyChild(const String& name) {
    SceneNode* child = static_cast<SceneNode*>(getChild(name));
    // The grandchildren go first, while the child is still linked. A child without a creator is
    // merely unlinked from this node and not deleted.
    child->removeAndDestroyAllChildren();
    removeChild(name);
    if (SceneManager* creator = child->getCreator()) creator->destroySceneNode(name);
}

void SceneNode::removeAndDestroyChild(unsigned short index) {
    SceneNode* child = static_cast<SceneNode*>(getChild(index));
    if (!child) {
        ZORV_EXCEPT(Exception::ERR_INVALID_PARAMETERS, "Child index out of bounds.", "SceneNode::removeAndDestroyChild");
    }
    // Copied because the name is still needed while destroySceneNode takes down the node that
    // holds the original.
    const String name = child->getName();
    child->removeAndDestroyAllChildren();
    removeChild(index);
    if (SceneManager* creator = child->getCreator()) creator->destroySceneNode(name);
}

void SceneNode::removeAndDestroyAllChildren() {
    // A copy: destroying a child removes it from this node's lists.
    const std::vector<Node*> children = mChildList;
    for (Node* child : children) {
        SceneNode* sn = static_cast<SceneNode*>(child);
        sn->removeAndDestroyAllChildren();
        if (SceneManager* creator = sn->getCreator()) {
            creator->destroySceneNode(sn->getName());
        } else {
            // Without a creator nobody here can destroy the node, so it is unlinked and left to
            // whoever holds it.
            removeChild(sn);
        }
    }
    // Clears the child map, the ordered list and the pending updates together, so that none of
    // them keeps a pointer to a node that is gone.
    mCold->children.clear();
    mChildList.clear();
    clearChildrenToUpdate();
    needUpdate();
}

SceneNode* SceneNode::createChildSceneNode(const Vector3& inTranslate, const Quaternion& inRotate) {
    return static_cast<SceneNode*>(createChild(inTranslate, inRotate));
}

SceneNode* SceneNode::createChildSceneNode(const String& name, const Vector3& inTranslate,
                                           const Quaternion& inRotate) {
    return static_cast<SceneNode*>(createChild(name, inTranslate, inRotate));
}

// The list is emptied when there is no creator, so a caller that reuses it does not see lights
// from an earlier query.
void SceneNode::findLights(LightList& destList, Real radius, uint32 lightMask) const {
    if (mCreator)
        mCreator->_populateLightList(this, radius, destList, lightMask);
    else
        destList.clear();
}

// Affects later calls of yaw and setDirection; the current orientation stays as it is.
void SceneNode::setFixedYawAxis(bool useFixed, const Vector3& fixedAxis) {
    sceneCold().yawFixed = useFixed;
    sceneCold().yawFixedAxis = fixedAxis;
}

void SceneNode::yaw(const Radian& angle, TransformSpace relativeTo) {
    if (sceneCold().yawFixed)
        rotate(sceneCold().yawFixedAxis, angle, relativeTo);
    else
        rotate(Vector3::UNIT_Y, angle, relativeTo);
}

// Equals q multiplied on the right by a half turn about Y, (w, x, y, z) = (0, 0, 1, 0), so the
// turn is about the node's local Y axis. The identity (1, 0, 0, 0) becomes (0, 0, 1, 0).
Quaternion SceneNode::halfTurnAboutY(const Quaternion& q) { return Quaternion(-q.y, -q.z, q.w, q.x); }

void SceneNode::setDirection(Real x, Real y, Real z, TransformSpace relativeTo, const Vector3& localDirectionVector) {
    setDirection(Vector3(x, y, z), relativeTo, localDirectionVector);
}

void SceneNode::setDirection(const Vector3& vec, TransformSpace relativeTo, const Vector3& localDirectionVector) {
    // A zero vector has no direction, so the orientation is kept. lookAt relies on this when the
    // target lies exactly at the origin it measures from.
    if (vec == Vector3::ZERO) return;

    // From here targetDir is brought into world space whichever space the caller used; the result
    // is converted back to the parent's space at the end.
    Vector3 targetDir = vec.normalisedCopy();
    switch (relativeTo) {
    case SPACE_PARENT:
        if (mInheritOrientation && mParent) targetDir = mParent->_getDerivedOrientation() * targetDir;
        break;
    case SPACE_LOCAL:
        targetDir = _getDerivedOrientation() * targetDir;
        break;
    case SPACE_WORLD:
        break;
    }

    Quaternion targetOrientation;
    bool useFixedYaw = sceneCold().yawFixed;
    Vector3 xVec;
    if (useFixedYaw) {
        // The cross product gives a sideways axis perpendicular to the yaw axis, which keeps the
        // node from rolling. For unit vectors its squared length is the squared sine of the angle
        // between them, so 1e-8 means about 0.006 degrees.
        xVec = sceneCold().yawFixedAxis.crossProduct(targetDir);
        // Along the yaw axis itself there is no basis to build (looking straight down, say): the
        // shortest turn from the current direction is the only sound choice left.
        if (xVec.squaredLength() < Real(1e-8)) useFixedYaw = false;
    }

    if (useFixedYaw) {
        xVec.normalise();
        Vector3 yVec = targetDir.crossProduct(xVec);
        yVec.normalise();
        // Builds the rotation that takes Z to the target. With yaw axis (0, 1, 0) and target (0,
        // 0, -1), xVec is (-1, 0, 0) and yVec is (0, 1, 0): a half turn about Y. For a local
        // direction of negative Z, halfTurnAboutY then turns it back to no rotation.
        Quaternion unitZToTarget(xVec, yVec, targetDir);
        if (localDirectionVector == Vector3::NEGATIVE_UNIT_Z) {
            targetOrientation = halfTurnAboutY(unitZToTarget);
        } else {
            targetOrientation = unitZToTarget * localDirectionVector.getRotationTo(Vector3::UNIT_Z);
        }
    } else {
        const Quaternion& currentOrient = _getDerivedOrientation();
        Vector3 currentDir = currentOrient * localDirectionVector;
        // For nearly opposite directions the shortest turn has no unique axis, so a half turn
        // about local Y is taken. The sum of two unit vectors has a squared length below 0.00005
        // when they are within about 0.4 degrees of opposite.
        if ((currentDir + targetDir).squaredLength() < Real(0.00005)) {
            targetOrientation = halfTurnAboutY(currentOrient);
        } else {
            targetOrientation = currentDir.getRotationTo(targetDir) * currentOrient;
        }
    }

    // The stored orientation is relative to the parent, so the inherited part is taken out again;
    // otherwise it would be applied twice.
    if (mParent && mInheritOrientation)
        setOrientation(mParent->_getDerivedOrientation().UnitInverse() * targetOrientation);
    else
        setOrientation(targetOrientation);
}

// The origin is this node's position expressed in the same space as the target point, which makes
// the difference a direction that setDirection can read in that space.
void SceneNode::lookAt(const Vector3& targetPoint, TransformSpace relativeTo, const Vector3& localDirectionVector) {
    Vector3 origin;
    switch (relativeTo) {
    case SPACE_WORLD:
        origin = _getDerivedPosition();
        break;
    case SPACE_PARENT:
        origin = mPosition;
        break;
    case SPACE_LOCAL:
        origin = Vector3::ZERO;
        break;
    }
    setDirection(targetPoint - origin, relativeTo, localDirectionVector);
}

// The target is a plain pointer that this node does not own. Switching tracking off clears just
// the target, which is what _autoTrack tests; offset and direction keep their last values.
void SceneNode::setAutoTracking(bool enabled, SceneNode* const target, const Vector3& localDirectionVector,
                                const Vector3& offset) {
    if (enabled) {
        sceneCold().autoTrackTarget = target;
        sceneCold().autoTrackOffset = offset;
        sceneCold().autoTrackLocalDirection = localDirectionVector;
    } else {
        sceneCold().autoTrackTarget = nullptr;
    }
    if (mCreator) mCreator->_notifyAutotrackingSceneNode(this, enabled);
}

void SceneNode::_autoTrack() {
    if (sceneCold().autoTrackTarget) {
        // The offset is added in world space and does not turn with the target.
        lookAt(sceneCold().autoTrackTarget->_getDerivedPosition() + sceneCold().autoTrackOffset, SPACE_WORLD, sceneCold().autoTrackLocalDirection);
        // The orientation changed after the graph update; bring this subtree up to date now.
        _update(true, true);
    }
}

void SceneNode::setVisible(bool visible, bool cascade) {
    for (MovableObject* obj : mObjectsByName) obj->setVisible(visible);
    if (cascade) {
        for (Node* child : mChildList) static_cast<SceneNode*>(child)->setVisible(visible, cascade);
    }
}

void SceneNode::flipVisibility(bool cascade) {
    // Each object is toggled on its own, so a mix of shown and hidden objects stays mixed with the
    // roles swapped.
    for (MovableObject* obj : mObjectsByName) obj->setVisible(!obj->getVisible());
    if (cascade) {
        for (Node* child : mChildList) static_cast<SceneNode*>(child)->flipVisibility(cascade);
    }
}

void SceneNode::setDebugDisplayEnabled(bool enabled, bool cascade) {
    for (MovableObject* obj : mObjectsByName) obj->setDebugDisplayEnabled(enabled);
    if (cascade) {
        for (Node* child : mChildList) static_cast<SceneNode*>(child)->setDebugDisplayEnabled(enabled, cascade);
    }
}

Renderable* SceneNode::getDebugRenderable() {
    Real scaling = 1;
    // An infinite box would make the axes infinitely large: keep them at unit size, as for a null box.
    if (mWorldAABB.isFinite()) {
        Vector3 hs = mWorldAABB.getHalfSize();
        // The axes follow the smallest half size but never drop below 1: half sizes (4, 2, 6) give
        // 2, and (0.5, 3, 3) give 1.
        scaling = std::max(Real(1), std::min(std::min(hs.x, hs.y), hs.z));
    }
    return Node::getDebugRenderable(scaling);
}

} // namespace Zorv
