/*
 * Keeps a tree of nodes whose position, orientation and scale are relative to their parent, and
 * derives the world values only when they are needed. Setters mark the node stale through
 * needUpdate, which sends a request up the parent chain until it meets an ancestor that already
 * knows. _update later walks down, visiting either all children or just those that asked, while
 * the derived getters refresh a single node on demand in between. Children are held twice, by name
 * in mCold and in mChildList for walking, and the two must change together.
 */
#include "ZorvNode.h"

#include <algorithm>

#include "ZorvCamera.h"
#include "ZorvException.h"

namespace Zorv {

uint64 Node::msNextGeneratedNameExt = 1;
// Shared by all nodes and holds plain pointers, so a node that dies while queued has to take
// itself out, as the destructor does.
std::vector<Node*> Node::msQueuedUpdates;

Node::Node() : Node(std::make_unique<ColdData>()) {}

Node::Node(const String& name) : Node(std::make_unique<ColdData>(), name) {}

// Takes the next number from the shared counter, so the first unnamed node is "Unnamed_1" and the
// second "Unnamed_2".
Node::Node(std::unique_ptr<ColdData> cold)
    : Node(std::move(cold), "Unnamed_" + std::to_string(msNextGeneratedNameExt++)) {}

Node::Node(std::unique_ptr<ColdData> cold, const String& name) : mCold(std::move(cold)) {
    mCold->name = name;
    needUpdate();
}

Node::~Node() {
    if (mHasListener) mCold->listener->nodeDestroyed(this);
    // Children are detached, not deleted; they live on without a parent. This node then leaves its
    // own parent, so that neither side keeps a pointer to it.
    removeAllChildren();
    if (mParent) mParent->removeChild(this);
    if (mQueuedForUpdate) {
        // Erase-remove keeps the queue order of the other nodes.
        msQueuedUpdates.erase(std::remove(msQueuedUpdates.begin(), msQueuedUpdates.end(), this),
                              msQueuedUpdates.end());
    }
}

void Node::setParent(Node* parent) {
    bool different = (parent != mParent);
    mParent = parent;
    // Cleared before needUpdate, which would otherwise take the old parent's notification as still
    // valid and not tell the new parent.
    mParentNotified = false;
    needUpdate();
    if (mHasListener && different) {
        if (mParent)
            mCold->listener->nodeAttached(this);
        else
            mCold->listener->nodeDetached(this);
    }
}

// parentHasChanged forces this node to derive again even if its own values are untouched, because
// its world values depend on the parent's.
void Node::_update(bool updateChildren, bool parentHasChanged) {
    // Reset first, so that a change made from here on, even by a listener during this pass, is
    // reported to the parent again.
    mParentNotified = false;
    if (mNeedParentUpdate || parentHasChanged) _updateFromParent();

    if (updateChildren) {
        // This flag is separate from mNeedParentUpdate: a getter may derive this node early
        // without visiting the children, and they must still be reached here.
        if (mNeedChildUpdate || parentHasChanged) {
            prefetchUpdateData(mChildList);
            for (Node* child : mChildList) child->_update(true, true);
        } else {
            prefetchUpdateData(mChildrenToUpdate);
            // Only the children that asked; everything else below is unchanged.
            // By index: a listener called from a child's update may ask for more updates.
            for (size_t i = 0; i < mChildrenToUpdate.size(); ++i) mChildrenToUpdate[i]->_update(true, false);
        }
        clearChildrenToUpdate();
        mNeedChildUpdate = false;
    }
}

// Runs from _update and also from the const derived getters, so a listener's nodeUpdated can be
// called in the middle of a plain read.
void Node::_updateFromParent() const {
    updateFromParentImpl();
    if (mHasListener) mCold->listener->nodeUpdated(this);
}

void Node::updateFromParentImpl() const { deriveFromParent(); }

void Node::setOrientation(const Quaternion& q) {
    mOrientation = q;
    // Conversions rotate by this quaternion and by its inverse, so it is brought to unit length
    // whatever the caller passes.
    mOrientation.normalise();
    needUpdate();
}

void Node::setOrientation(Real w, Real x, Real y, Real z) { setOrientation(Quaternion(w, x, y, z)); }

void Node::resetOrientation() {
    mOrientation = Quaternion::IDENTITY;
    needUpdate();
}

void Node::setPosition(const Vector3& pos) {
    mPosition = pos;
    needUpdate();
}

void Node::setPosition(Real x, Real y, Real z) { setPosition(Vector3(x, y, z)); }

void Node::setScale(const Vector3& scale) {
    mScale = scale;
    needUpdate();
}

void Node::setScale(Real x, Real y, Real z) { setScale(Vector3(x, y, z)); }

void Node::setInheritOrientation(bool inherit) {
    mInheritOrientation = inherit;
    needUpdate();
}

void Node::setInheritScale(bool inherit) {
    mInheritScale = inherit;
    needUpdate();
}

void Node::scale(const Vector3& s) {
    // Multiplies component by component, where setScale replaces: a scale of 2 followed by
    // scale(3) gives 6.
    mScale = mScale * s;
    needUpdate();
}

void Node::scale(Real x, Real y, Real z) { scale(Vector3(x, y, z)); }

void Node::translate(const Vector3& d, TransformSpace relativeTo) {
    switch (relativeTo) {
    case SPACE_LOCAL:
        // The offset is along the node's own axes: after a 90 degree yaw, (1,0,0) moves it by
        // (0,0,-1) in the parent's space.
        mPosition += mOrientation * d;
        break;
    case SPACE_WORLD:
        if (mParent) {
            // Undoes the parent's rotation and scale, since the stored position is in parent
            // space. Under an unrotated parent of scale 2, a world move of (4,0,0) adds (2,0,0).
            // The parent's derived scale must have no zero component.
            mPosition += (mParent->_getDerivedOrientation().Inverse() * d) / mParent->_getDerivedScale();
        } else {
            mPosition += d;
        }
        break;
    case SPACE_PARENT:
        mPosition += d;
        break;
    }
    needUpdate();
}

void Node::translate(Real x, Real y, Real z, TransformSpace relativeTo) { translate(Vector3(x, y, z), relativeTo); }

void Node::translate(const Matrix3& axes, const Vector3& move, TransformSpace relativeTo) {
    translate(axes * move, relativeTo);
}

void Node::translate(const Matrix3& axes, Real x, Real y, Real z, TransformSpace relativeTo) {
    translate(axes, Vector3(x, y, z), relativeTo);
}

void Node::roll(const Radian& angle, TransformSpace relativeTo) { rotate(Vector3::UNIT_Z, angle, relativeTo); }

void Node::pitch(const Radian& angle, TransformSpace relativeTo) { rotate(Vector3::UNIT_X, angle, relativeTo); }

void Node::yaw(const Radian& angle, TransformSpace relativeTo) { rotate(Vector3::UNIT_Y, angle, relativeTo); }

void Node::rotate(const Vector3& axis, const Radian& angle, TransformSpace relativeTo) {
    Quaternion q;
    q.FromAngleAxis(angle, axis);
    rotate(q, relativeTo);
}

void Node::rotate(const Quaternion& q, TransformSpace relativeTo) {
    // Normalised first, so that repeated small turns do not drift into a scaling quaternion.
    Quaternion qnorm = q;
    qnorm.normalise();
    switch (relativeTo) {
    case SPACE_PARENT:
        // Multiplying on the left turns about the parent's axes; the local case below multiplies
        // on the right to turn about the node's own axes.
        mOrientation = qnorm * mOrientation;
        break;
    case SPACE_WORLD: {
        const Quaternion& derived = _getDerivedOrientation();
        // With parent orientation P, own orientation O and derived D = P * O, the new derived
        // value is P * O * D^-1 * q * D = q * D, which is the turn applied in world space.
        mOrientation = mOrientation * derived.Inverse() * qnorm * derived;
        break;
    }
    case SPACE_LOCAL:
        mOrientation = mOrientation * qnorm;
        break;
    }
    needUpdate();
}

Matrix3 Node::getLocalAxes() const {
    Matrix3 axes;
    axes.FromAxes(mOrientation * Vector3::UNIT_X, mOrientation * Vector3::UNIT_Y, mOrientation * Vector3::UNIT_Z);
    return axes;
}

Node* Node::createChild(const Vector3& inTranslate, const Quaternion& inRotate) {
    Node* newNode = createChildImpl();
    // Placed before the rotation and before attaching, while the new node has no parent. A
    // rotation made first would turn a local-space offset.
    newNode->translate(inTranslate);
    newNode->rotate(inRotate);
    addChild(newNode);
    return newNode;
}

Node* Node::createChild(const String& name, const Vector3& inTranslate, const Quaternion& inRotate) {
    Node* newNode = createChildImpl(name);
    newNode->translate(inTranslate);
    newNode->rotate(inRotate);
    addChild(newNode);
    return newNode;
}

void Node::addChild(Node* child) {
    if (child->mParent) {
        // There is no implicit move between parents: the child has to be removed from the old one
        // first.
        ZORV_EXCEPT(Exception::ERR_INVALID_PARAMETERS,
                    "Node '" + child->getName() + "' already was a child of '" + child->mParent->getName() + "'.",
                    "Node::addChild");
    }
    // Children are found by name: a second child of the same name would be unreachable and
    // would keep a parent that no longer knows it.
    if (!mCold->children.emplace(child->getName(), child).second) {
        // The insertion is tried before anything else is changed, so on a duplicate name both this
        // node and the child stay as they were.
        ZORV_EXCEPT(Exception::ERR_DUPLICATE_ITEM,
                    "Node '" + mCold->name + "' already has a child named '" + child->getName() + "'.", "Node::addChild");
    }
    mChildList.push_back(child);
    mBoundsOutOfDate = true;
    child->setParent(this);
}

// The index follows the order of the name container, not of mChildList, and can mean another child
// after an add or remove. Out of range gives null here, whereas removeChild with an index throws.
Node* Node::getChild(unsigned short index) const {
    if (index >= mCold->children.size()) return nullptr;
    auto it = mCold->children.begin();
    std::advance(it, index);
    return it->second;
}

Node* Node::getChild(const String& name) const {
    auto it = mCold->children.find(name);
    if (it == mCold->children.end()) {
        ZORV_EXCEPT(Exception::ERR_ITEM_NOT_FOUND, "Child node named " + name + " does not exist.", "Node::getChild");
    }
    return it->second;
}

Node::ChildNodeIterator Node::getChildIterator() { return ChildNodeIterator(mCold->children.begin(), mCold->children.end()); }

Node::ConstChildNodeIterator Node::getChildIterator() const {
    return ConstChildNodeIterator(mCold->children.begin(), mCold->children.end());
}

Node* Node::removeChild(unsigned short index) {
    if (index >= mCold->children.size()) {
        ZORV_EXCEPT(Exception::ERR_INVALID_PARAMETERS, "Child index out of bounds.", "Node::getChild");
    }
    auto it = mCold->children.begin();
    std::advance(it, index);
    Node* child = it->second;
    // Must happen before the child leaves. If its mInParentUpdateList flag stayed set,
    // requestUpdate in a new parent would think it already listed and skip it.
    cancelUpdate(child);
    mCold->children.erase(it);
    eraseFromChildList(child);
    child->setParent(nullptr);
    childRemoved();
    return child;
}

// Lenient, unlike the overloads by index and by name: null or a node that is not a child here is
// returned with nothing changed. The pointer is compared as well as the name, so a different node
// with the same name is not removed by mistake.
Node* Node::removeChild(Node* child) {
    if (child) {
        auto it = mCold->children.find(child->getName());
        if (it != mCold->children.end() && it->second == child) {
            cancelUpdate(child);
            mCold->children.erase(it);
            eraseFromChildList(child);
            child->setParent(nullptr);
            childRemoved();
        }
    }
    return child;
}

Node* Node::removeChild(const String& name) {
    auto it = mCold->children.find(name);
    if (it == mCold->children.end()) {
        ZORV_EXCEPT(Exception::ERR_ITEM_NOT_FOUND, "Child node named " + name + " does not exist.",
                    "Node::removeChild");
    }
    Node* child = it->second;
    cancelUpdate(child);
    mCold->children.erase(it);
    eraseFromChildList(child);
    child->setParent(nullptr);
    childRemoved();
    return child;
}

void Node::removeAllChildren() {
    // Remembered before the lists are emptied, so that a node without children does not mark its
    // bounds stale or bother its parent.
    const bool hadChildren = !mChildList.empty();
    for (Node* child : mChildList) child->setParent(nullptr);
    mCold->children.clear();
    mChildList.clear();
    clearChildrenToUpdate();
    if (hadChildren) childRemoved();
}

void Node::eraseFromChildList(Node* child) {
    auto it = std::find(mChildList.begin(), mChildList.end(), child);
    if (it != mChildList.end()) mChildList.erase(it);
}

// Has to follow cancelUpdate, which may have withdrawn this node from its parent's list; the
// request here puts it back so that the bounds change is noticed.
void Node::childRemoved() {
    mBoundsOutOfDate = true;
    // Nothing below moved, so the selective path is enough: the parent visits this node alone.
    if (mParent) mParent->requestUpdate(this);
}

void Node::clearChildrenToUpdateImpl() {
    // The flag on each child mirrors its presence in the list, so both are cleared together.
    for (Node* child : mChildrenToUpdate) child->mInParentUpdateList = false;
    mChildrenToUpdate.clear();
}

// Stores the parent-space position that yields the given world position, using the parent's
// present transform. If the parent moves later, the node moves with it.
void Node::_setDerivedPosition(const Vector3& pos) {
    if (mParent)
        setPosition(mParent->convertWorldToLocalPosition(pos));
    else
        setPosition(pos);
}

void Node::_setDerivedOrientation(const Quaternion& q) {
    if (mParent)
        setOrientation(mParent->convertWorldToLocalOrientation(q));
    else
        setOrientation(q);
}

const Quaternion& Node::_getDerivedOrientation() const {
    if (mNeedParentUpdate) _updateFromParent();
    return mDerivedOrientation;
}

const Vector3& Node::_getDerivedPosition() const {
    if (mNeedParentUpdate) _updateFromParent();
    return mDerivedPosition;
}

const Vector3& Node::_getDerivedScale() const {
    if (mNeedParentUpdate) _updateFromParent();
    return mDerivedScale;
}

const Matrix4& Node::_getFullTransform() const {
    // This flag is separate from mNeedParentUpdate, so reading only the derived position,
    // orientation or scale does not build the matrix.
    if (mCachedTransformOutOfDate) {
        // The getters derive first when needed; the matrix is scale, then rotate, then translate.
        const Vector3& pos = _getDerivedPosition();
        const Vector3& scl = _getDerivedScale();
        const Quaternion& rot = _getDerivedOrientation();
        mCachedTransform.makeTransform(pos, scl, rot);
        mCachedTransformOutOfDate = false;
    }
    return mCachedTransform;
}

void Node::setInitialState() {
    mCold->initialPosition = mPosition;
    mCold->initialOrientation = mOrientation;
    mCold->initialScale = mScale;
}

void Node::resetToInitialState() {
    mPosition = mCold->initialPosition;
    mOrientation = mCold->initialOrientation;
    mScale = mCold->initialScale;
    needUpdate();
}

// Reverses convertLocalToWorldPosition step by step: subtract the position, undo the rotation,
// then divide by the scale, which must have no zero component.
Vector3 Node::convertWorldToLocalPosition(const Vector3& worldPos) {
    const Quaternion& rot = _getDerivedOrientation();
    return (rot.Inverse() * (worldPos - _getDerivedPosition())) / _getDerivedScale();
}

Vector3 Node::convertLocalToWorldPosition(const Vector3& localPos) {
    // Scale before rotating, as the derivation and the full transform do; scaling after the
    // rotation would disagree with them (and with the inverse conversion) under non-uniform scale.
    return _getDerivedOrientation() * (localPos * _getDerivedScale()) + _getDerivedPosition();
}

Quaternion Node::convertWorldToLocalOrientation(const Quaternion& worldOrientation) {
    return _getDerivedOrientation().Inverse() * worldOrientation;
}

Quaternion Node::convertLocalToWorldOrientation(const Quaternion& localOrientation) {
    return _getDerivedOrientation() * localOrientation;
}

// Being squared, the result must be compared with a squared limit: a distance of 10 returns 100.
Real Node::getSquaredViewDepth(const Camera* cam) const {
    return (_getDerivedPosition() - cam->getDerivedPosition()).squaredLength();
}

void Node::needUpdate(bool forceParentUpdate) {
    mNeedParentUpdate = true;
    mNeedChildUpdate = true;
    mCachedTransformOutOfDate = true;

    // mParentNotified stops repeated climbs: setPosition followed by setScale before the next
    // _update reaches the parent once. forceParentUpdate climbs regardless of that flag.
    if (mParent && (!mParentNotified || forceParentUpdate)) {
        mParent->requestUpdate(this, forceParentUpdate);
        mParentNotified = true;
    }
    // Every child will be updated, so the selective list is not needed.
    clearChildrenToUpdate();
}

void Node::requestUpdate(Node* child, bool forceParentUpdate) {
    // All children will be visited anyway, so a list of single ones would add nothing.
    if (mNeedChildUpdate) return;
    if (!child->mInParentUpdateList) {
        child->mInParentUpdateList = true;
        mChildrenToUpdate.push_back(child);
    }
    // Each ancestor lists only the child on the path, so _update can descend to the changed node
    // without touching its siblings.
    if (mParent && (!mParentNotified || forceParentUpdate)) {
        mParent->requestUpdate(this, forceParentUpdate);
        mParentNotified = true;
    }
}

void Node::cancelUpdate(Node* child) {
    if (child->mInParentUpdateList) {
        child->mInParentUpdateList = false;
        mChildrenToUpdate.erase(std::find(mChildrenToUpdate.begin(), mChildrenToUpdate.end(), child));
    }
    // With no child left to visit and no full visit pending, this node needs no place in its
    // parent's list, and the withdrawal can go on upwards. Clearing mParentNotified lets the next
    // request climb again; otherwise it would stop here and the branch would be missed.
    if (mChildrenToUpdate.empty() && mParent && !mNeedChildUpdate) {
        mParent->cancelUpdate(this);
        mParentNotified = false;
    }
}

Renderable* Node::getDebugRenderable(Real /*scaling*/) {
    // The axes are drawn from a mesh built with code-built geometry, which does not exist yet.
    return nullptr;
}

// Defers needUpdate until processQueuedUpdates runs. The flag keeps a node from being queued
// twice.
void Node::queueNeedUpdate(Node* n) {
    if (!n->mQueuedForUpdate) {
        n->mQueuedForUpdate = true;
        msQueuedUpdates.push_back(n);
    }
}

void Node::processQueuedUpdates() {
    for (Node* n : msQueuedUpdates) {
        // Cleared along with the queue, so that the node can be queued again later and its
        // destructor does not search for it.
        n->mQueuedForUpdate = false;
        // Forced: the parent chain may have been cleared by the update that ran meanwhile.
        n->needUpdate(true);
    }
    msQueuedUpdates.clear();
}

} // namespace Zorv
