/**
 * @file ZorvNode.h
 * @brief The transform hierarchy shared by scene nodes, bones and tag points.
 */
#ifndef ZORV_NODE_H
#define ZORV_NODE_H

#include "ZorvIteratorWrappers.h"
#include "ZorvMatrix3.h"
#include "ZorvMatrix4.h"
#include "ZorvQuaternion.h"
#include "ZorvUserObjectBindings.h"
#include "ZorvVector3.h"

#include <memory>
#include <unordered_map>
#include <vector>

namespace Zorv {

class Renderable;

/**
 * @brief A position, orientation and scale relative to a parent, with the world ("derived")
 * transform worked out lazily.
 *
 * Changes propagate upwards as requests: a moved node asks its parent for an update, and the
 * parent remembers only that child, so a frame's `_update` from the root visits only the changed
 * branches. Nodes do not own their children; the scene manager or skeleton that created them does.
 */
class ZORV_EXPORT Node {
public:
    /// The axes a transform is expressed in; the values are part of the interface.
    enum TransformSpace {
        /// The node's own axes.
        SPACE_LOCAL = 0,
        /// The parent's axes.
        SPACE_PARENT = 1,
        /// World axes.
        SPACE_WORLD = 2
    };

    typedef std::unordered_map<String, Node*> ChildNodeMap;
    typedef MapIterator<ChildNodeMap> ChildNodeIterator;
    typedef ConstMapIterator<ChildNodeMap> ConstChildNodeIterator;

    /**
     * @brief Told about a node's updates, destruction and (de)attachment. Not owned by the node.
     */
    class ZORV_EXPORT Listener {
    public:
        virtual ~Listener() = default;
        /// The node's derived transform was just recomputed.
        virtual void nodeUpdated(const Node*) {}
        /// The node is being destroyed.
        virtual void nodeDestroyed(const Node*) {}
        /// The node got a parent.
        virtual void nodeAttached(const Node*) {}
        /// The node lost its parent.
        virtual void nodeDetached(const Node*) {}
    };

    /// A node with a generated name ("Unnamed_" and a counter).
    Node();
    explicit Node(const String& name);
    /// Tells the listener, unlinks the children and leaves the parent and the update queue.
    virtual ~Node();
    Node(const Node&) = delete;
    Node& operator=(const Node&) = delete;

    const String& getName() const { return mCold->name; }
    virtual Node* getParent() const { return mParent; }

    virtual const Quaternion& getOrientation() const { return mOrientation; }
    /// Normalises `q` before storing it.
    virtual void setOrientation(const Quaternion& q);
    virtual void setOrientation(Real w, Real x, Real y, Real z);
    virtual void resetOrientation();
    virtual void setPosition(const Vector3& pos);
    virtual void setPosition(Real x, Real y, Real z);
    virtual const Vector3& getPosition() const { return mPosition; }
    virtual void setScale(const Vector3& scale);
    virtual void setScale(Real x, Real y, Real z);
    virtual const Vector3& getScale() const { return mScale; }
    /// Whether the parent's orientation is applied to this node's (its position always turns with the parent).
    virtual void setInheritOrientation(bool inherit);
    virtual bool getInheritOrientation() const { return mInheritOrientation; }
    /// Whether the parent's scale is applied to this node's (its position is always scaled).
    virtual void setInheritScale(bool inherit);
    virtual bool getInheritScale() const { return mInheritScale; }
    /// Multiplies the scale component-wise.
    virtual void scale(const Vector3& scale);
    virtual void scale(Real x, Real y, Real z);

    virtual void translate(const Vector3& d, TransformSpace relativeTo = SPACE_PARENT);
    virtual void translate(Real x, Real y, Real z, TransformSpace relativeTo = SPACE_PARENT);
    /// Translates by `axes * move`.
    virtual void translate(const Matrix3& axes, const Vector3& move, TransformSpace relativeTo = SPACE_PARENT);
    virtual void translate(const Matrix3& axes, Real x, Real y, Real z, TransformSpace relativeTo = SPACE_PARENT);
    /// Rotates about the Z axis.
    virtual void roll(const Radian& angle, TransformSpace relativeTo = SPACE_LOCAL);
    /// Rotates about the X axis.
    virtual void pitch(const Radian& angle, TransformSpace relativeTo = SPACE_LOCAL);
    /// Rotates about the Y axis.
    virtual void yaw(const Radian& angle, TransformSpace relativeTo = SPACE_LOCAL);
    virtual void rotate(const Vector3& axis, const Radian& angle, TransformSpace relativeTo = SPACE_LOCAL);
    virtual void rotate(const Quaternion& q, TransformSpace relativeTo = SPACE_LOCAL);
    /// The columns are the orientation applied to the unit X, Y and Z axes.
    virtual Matrix3 getLocalAxes() const;

    /// Creates a child through `createChildImpl`, translated in parent space and rotated locally.
    virtual Node* createChild(const Vector3& translate = Vector3::ZERO, const Quaternion& rotate = Quaternion::IDENTITY);
    virtual Node* createChild(const String& name, const Vector3& translate = Vector3::ZERO,
                              const Quaternion& rotate = Quaternion::IDENTITY);
    /// Throws `InvalidParametersException` when `child` already has a parent.
    virtual void addChild(Node* child);
    virtual unsigned short numChildren() const { return static_cast<unsigned short>(mChildList.size()); }
    /// The child at that position of the child map's iteration order, or null past the end.
    virtual Node* getChild(unsigned short index) const;
    /// Throws `ItemIdentityException` when there is no child of that name.
    virtual Node* getChild(const String& name) const;
    virtual ChildNodeIterator getChildIterator();
    virtual ConstChildNodeIterator getChildIterator() const;
    /// Unlinks and returns the child; throws `InvalidParametersException` for a bad index.
    virtual Node* removeChild(unsigned short index);
    /// Unlinks `child` when it is this node's child; returns the argument either way.
    virtual Node* removeChild(Node* child);
    /// Throws `ItemIdentityException` when there is no child of that name.
    virtual Node* removeChild(const String& name);
    /// Unlinks every child (none is destroyed).
    virtual void removeAllChildren();

    /// Sets the position so that the derived position becomes `pos`.
    virtual void _setDerivedPosition(const Vector3& pos);
    /// Sets the orientation so that the derived orientation becomes `q`.
    virtual void _setDerivedOrientation(const Quaternion& q);
    /// The world orientation, derived first when out of date.
    virtual const Quaternion& _getDerivedOrientation() const;
    /// The world position, derived first when out of date.
    virtual const Vector3& _getDerivedPosition() const;
    /// The world scale, derived first when out of date.
    virtual const Vector3& _getDerivedScale() const;
    /// Scale, then rotate, then translate by the derived values; rebuilt only when out of date.
    virtual const Matrix4& _getFullTransform() const;
    /**
     * @brief A number that changes whenever the derived transform is worked out again (derived
     * first when out of date).
     *
     * Lets something that follows this node (a camera's view, say) tell with one comparison
     * that nothing moved, instead of comparing the derived values themselves.
     */
    uint32 _getDerivedTransformVersion() const {
        if (mNeedParentUpdate) _updateFromParent();
        return mDerivedTransformVersion;
    }
    /// True when the derived transform is current and is still that of `version`; derives nothing.
    bool _isDerivedTransformVersion(uint32 version) const {
        return !mNeedParentUpdate && mDerivedTransformVersion == version;
    }
    /**
     * @brief Brings this node (and, with `updateChildren`, the children that need it) up to date.
     * @param parentHasChanged forces the derivation here and in every child below.
     */
    virtual void _update(bool updateChildren, bool parentHasChanged);

    virtual void setListener(Listener* listener) {
        mCold->listener = listener;
        mHasListener = listener != nullptr;
    }
    virtual Listener* getListener() const { return mCold->listener; }

    /// Remembers position, orientation and scale for `resetToInitialState`.
    virtual void setInitialState();
    virtual void resetToInitialState();
    virtual const Vector3& getInitialPosition() const { return mCold->initialPosition; }

    virtual Vector3 convertWorldToLocalPosition(const Vector3& worldPos);
    virtual Vector3 convertLocalToWorldPosition(const Vector3& localPos);
    virtual Quaternion convertWorldToLocalOrientation(const Quaternion& worldOrientation);
    virtual Quaternion convertLocalToWorldOrientation(const Quaternion& localOrientation);

    virtual const Quaternion& getInitialOrientation() const { return mCold->initialOrientation; }
    virtual const Vector3& getInitialScale() const { return mCold->initialScale; }

    /// Squared distance from the derived position to the camera's derived position.
    Real getSquaredViewDepth(const Camera* cam) const;

    /**
     * @brief Marks this node and everything below it out of date and asks the parent chain for an update.
     * @param forceParentUpdate asks the parent even when it was asked already.
     */
    virtual void needUpdate(bool forceParentUpdate = false);
    /// Called by a child that changed: remember it for the next selective update.
    virtual void requestUpdate(Node* child, bool forceParentUpdate = false);
    /// Called by a child that no longer needs an update from this node.
    virtual void cancelUpdate(Node* child);

    /**
     * @brief The renderable that draws this node's axes, scaled uniformly.
     *
     * Null until the axes mesh can be built (it needs code-built geometry); callers skip it then.
     */
    virtual Renderable* getDebugRenderable(Real scaling);

    /// The unnamed user value (see `getUserObjectBindings` for named ones).
    virtual void setUserAny(const Any& anything) { mCold->userObjectBindings.setUserAny(anything); }
    virtual const Any& getUserAny() const { return mCold->userObjectBindings.getUserAny(); }
    UserObjectBindings& getUserObjectBindings() { return mCold->userObjectBindings; }
    const UserObjectBindings& getUserObjectBindings() const { return mCold->userObjectBindings; }

    /// Queues a node for `needUpdate(true)` at the next `processQueuedUpdates` (for changes made
    /// while the graph is being updated).
    static void queueNeedUpdate(Node* n);
    /// Runs the queued `needUpdate` calls and empties the queue.
    static void processQueuedUpdates();

protected:
    /// Stores the parent and marks this node out of date; tells the listener when it changed.
    virtual void setParent(Node* parent);
    /// Derives, then tells the listener.
    virtual void _updateFromParent() const;
    /// The derivation itself: parent's derived values combined with the local ones.
    virtual void updateFromParentImpl() const;
    virtual Node* createChildImpl() = 0;
    virtual Node* createChildImpl(const String& name) = 0;

    /**
     * @brief Asks the processor for what an update reads of each of these nodes.
     *
     * Nodes are separate allocations, so walking children is a chain of cache misses; requested
     * together, the misses overlap instead of following one another.
     */
    static void prefetchUpdateData(const std::vector<Node*>& nodes) {
        for (const Node* n : nodes) {
            const char* p = reinterpret_cast<const char*>(n);
            // Flags and transforms, then the child lists: the first three cache lines.
            __builtin_prefetch(p);
            __builtin_prefetch(p + 64);
            __builtin_prefetch(p + 128);
        }
    }
    /// Removes `child` from the walk list.
    void eraseFromChildList(Node* child);
    /// After a child left: the bounds must be rebuilt, so this node asks to be visited by the next update.
    void childRemoved();
    /// Empties the selective-update list (inline: it is almost always empty already).
    void clearChildrenToUpdate() {
        if (!mChildrenToUpdate.empty()) clearChildrenToUpdateImpl();
    }
    void clearChildrenToUpdateImpl();
    /// The derivation of `updateFromParentImpl`, inline so that subclasses extending it pay no call.
    void deriveFromParent() const {
        if (const Node* parent = mParent) {
            // The parent's values are read directly once current: this runs for every node of
            // every moved branch each frame.
            if (parent->mNeedParentUpdate) parent->_updateFromParent();
            const Quaternion& parentOrientation = parent->mDerivedOrientation;
            const Vector3& parentScale = parent->mDerivedScale;
            mDerivedOrientation = mInheritOrientation ? parentOrientation * mOrientation : mOrientation;
            mDerivedScale = mInheritScale ? parentScale * mScale : mScale;
            // The parent's orientation and scale always move the position, whatever the inherit flags say.
            mDerivedPosition = parentOrientation * (parentScale * mPosition) + parent->mDerivedPosition;
        } else {
            mDerivedOrientation = mOrientation;
            mDerivedPosition = mPosition;
            mDerivedScale = mScale;
        }
        mCachedTransformOutOfDate = true;
        mNeedParentUpdate = false;
        ++mDerivedTransformVersion;
    }

    // What a graph update touches comes first, so that it shares as few cache lines as possible.
    // The first line holds everything moving a node touches (setPosition and needUpdate).
    Node* mParent = nullptr;
    /**
     * @brief Children that asked for an update while this node itself did not need one.
     *
     * A list with a flag on each child rather than an ordered set: it is filled on every move,
     * and a set would allocate for each entry. The order of sibling updates is not observable.
     */
    std::vector<Node*> mChildrenToUpdate;
    mutable bool mNeedParentUpdate = false;
    bool mNeedChildUpdate = false;
    bool mParentNotified = false;
    bool mQueuedForUpdate = false;
    bool mInheritOrientation = true;
    bool mInheritScale = true;
    mutable bool mCachedTransformOutOfDate = true;
    /// Whether this node is in its parent's selective-update list (keeps the list free of repeats).
    bool mInParentUpdateList = false;
    /**
     * @brief Something a world box of this node depends on changed since its last bounds update:
     * the set of children, a child's box, or (in subclasses with contents) the contents.
     *
     * Lets a node whose children's boxes stayed the same skip merging them again. Nodes without
     * bounds ignore it.
     */
    mutable bool mBoundsOutOfDate = true;
    /// Whether the cold block holds a listener: every derivation asks, few nodes have one.
    bool mHasListener = false;
    /// See `_getDerivedTransformVersion`.
    mutable uint32 mDerivedTransformVersion = 0;
    Vector3 mPosition = Vector3::ZERO;

    Quaternion mOrientation = Quaternion::IDENTITY;
    Vector3 mScale = Vector3::UNIT_SCALE;

    mutable Quaternion mDerivedOrientation = Quaternion::IDENTITY;
    mutable Vector3 mDerivedPosition = Vector3::ZERO;
    mutable Vector3 mDerivedScale = Vector3::UNIT_SCALE;

    /// The children in the order they were added, for the internal walks (update, bounds,
    /// visibility): walking a vector is much cheaper than walking the hash map's nodes.
    std::vector<Node*> mChildList;

    /// What a graph update never reads, kept out of line so that the part it does read stays
    /// within as few cache lines as possible.
    struct ColdData {
        virtual ~ColdData() = default;
        /// The children by name; the public iteration and index access follow its order.
        ChildNodeMap children;
        String name;
        Listener* listener = nullptr;
        Vector3 initialPosition = Vector3::ZERO;
        Quaternion initialOrientation = Quaternion::IDENTITY;
        Vector3 initialScale = Vector3::UNIT_SCALE;
        UserObjectBindings userObjectBindings;
    };
    std::unique_ptr<ColdData> mCold;
    /// For subclasses that keep cold data of their own in a `ColdData` subclass; a generated name.
    explicit Node(std::unique_ptr<ColdData> cold);
    Node(std::unique_ptr<ColdData> cold, const String& name);

    /// Read by every attached object's bounds update right after the derivation.
    mutable Matrix4 mCachedTransform;

private:
    static uint64 msNextGeneratedNameExt;
    static std::vector<Node*> msQueuedUpdates;
};

} // namespace Zorv

#endif
