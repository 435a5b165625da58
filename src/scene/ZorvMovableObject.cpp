#include "ZorvMovableObject.h"

#include <algorithm>
#include <cmath>

#include "ZorvAssert.h"
#include "ZorvCamera.h"
#include "ZorvLight.h"
#include "ZorvMaterial.h"
#include "ZorvMatrix4.h"
#include "ZorvNode.h"
#include "ZorvRoot.h"
#include "ZorvSceneManager.h"
#include "ZorvSceneNode.h"
#include "ZorvTechnique.h"

namespace Zorv {

uint32 MovableObject::msDefaultQueryFlags = 0xFFFFFFFF;
uint32 MovableObject::msDefaultVisibilityFlags = 0xFFFFFFFF;

MovableObject::Listener::Listener() = default;
MovableObject::Listener::~Listener() = default;

MovableObject::MovableObject()
    : mQueryFlags(msDefaultQueryFlags), mVisibilityFlags(msDefaultVisibilityFlags),
      mWorldBoundingSphere(Vector3::ZERO, 1) {}

MovableObject::MovableObject(const String& name)
    : mName(name), mQueryFlags(msDefaultQueryFlags), mVisibilityFlags(msDefaultVisibilityFlags),
      mWorldBoundingSphere(Vector3::ZERO, 1) {}

MovableObject::~MovableObject() {
    if (mListener) mListener->objectDestroyed(this);
    // Detaching goes through the node so that it forgets this object before it dies.
    if (mParentNode) detachFromParent();
}

// ---- attachment ----------------------------------------------------------------------

SceneNode* MovableObject::getParentSceneNode() const {
    if (mParentIsTagPoint) {
        // A tag point belongs to a bone of the entity this object hangs from; the scene node is
        // that entity's. Bones and tag points come with skeletal animation.
        return nullptr;
    }
    return static_cast<SceneNode*>(mParentNode);
}

void MovableObject::_notifyAttached(Node* parent, bool isTagPoint) {
    ZORV_ASSERT(!mParentNode || !parent, "MovableObject::_notifyAttached: already attached to a node");
    bool different = (parent != mParentNode);
    mParentNode = parent;
    mParentIsTagPoint = isTagPoint;
    mWorldAABBKnown = false;

    if (mListener && different) {
        if (mParentNode)
            mListener->objectAttached(this);
        else
            mListener->objectDetached(this);
    }
    // Any value other than the scene manager's counter forces the next query to recompute.
    --mLightListUpdated;
}

void MovableObject::detachFromParent() {
    if (!isAttached()) return;
    if (mParentIsTagPoint) {
        // Only the owning entity can take an object off a bone; until entities exist no object
        // can be on one, so this branch is never reached.
        return;
    }
    static_cast<SceneNode*>(mParentNode)->detachObject(this);
}

bool MovableObject::isInScene() const {
    if (!mParentNode) return false;
    if (mParentIsTagPoint) return false; // see getParentSceneNode: bones come with entities
    return static_cast<SceneNode*>(mParentNode)->isInSceneGraph();
}

void MovableObject::_notifyMoved() {
    if (mListener) mListener->objectMoved(this);
    --mLightListUpdated;
}

void MovableObject::_notifyCurrentCamera(Camera* cam) {
    if (mParentNode) {
        mBeyondFarDistance = false;
        if (cam->getUseRenderingDistance() && mUpperDistance > 0) {
            const Vector3& scl = mParentNode->_getDerivedScale();
            Real r = getBoundingRadius() * std::max(std::max(scl.x, scl.y), scl.z);
            Real maxDist = mUpperDistance + r;
            mBeyondFarDistance = mParentNode->getSquaredViewDepth(cam->getLodCamera()) > maxDist * maxDist;
        }
        // The scene manager's level-of-detail listeners hear about the object here once the
        // scene manager queues level-of-detail events.
    }
    mRenderingDisabled = mListener && !mListener->objectRendering(this, cam);
}

// ---- bounds and rendering ------------------------------------------------------------

const Matrix4& MovableObject::_getParentNodeFullTransform() const {
    return mParentNode ? mParentNode->_getFullTransform() : Matrix4::IDENTITY;
}

const AxisAlignedBox& MovableObject::getWorldBoundingBox(bool derive) const {
    if (derive) {
        const AxisAlignedBox& local = getBoundingBox();
        // A bone's world transform also follows its entity's node, which its version does not see.
        const bool followable = mParentNode && !mParentIsTagPoint;
        const uint32 version = followable ? mParentNode->_getDerivedTransformVersion() : 0;
        if (followable && mWorldAABBKnown && version == mWorldAABBVersion && local == mWorldAABBLocal)
            return mWorldAABB;
        mWorldAABBLocal = local;
        mWorldAABB = local;
        mWorldAABB.transformAffine(_getParentNodeFullTransform());
        mWorldAABBVersion = version;
        mWorldAABBKnown = followable;
    }
    return mWorldAABB;
}

const Sphere& MovableObject::getWorldBoundingSphere(bool derive) const {
    if (derive) {
        if (mParentNode) {
            const Vector3& scl = mParentNode->_getDerivedScale();
            // A mirrored node still scales the sphere by its largest magnitude.
            Real factor = std::max(std::max(std::fabs(scl.x), std::fabs(scl.y)), std::fabs(scl.z));
            mWorldBoundingSphere.setRadius(getBoundingRadius() * factor);
            mWorldBoundingSphere.setCenter(mParentNode->_getDerivedPosition());
        } else {
            mWorldBoundingSphere.setRadius(getBoundingRadius());
            mWorldBoundingSphere.setCenter(Vector3::ZERO);
        }
    }
    return mWorldBoundingSphere;
}

bool MovableObject::isVisible() const {
    if (!mVisible || mBeyondFarDistance || mRenderingDisabled) return false;

    Root* root = Root::getSingletonPtr();
    SceneManager* sm = root ? root->_getCurrentSceneManager() : nullptr;
    if (sm && !(mVisibilityFlags & sm->_getCombinedVisibilityMask())) return false;
    return true;
}

void MovableObject::setRenderQueueGroup(uint8 queueID) {
    mRenderQueueID = queueID;
    mRenderQueueIDSet = true;
}

void MovableObject::setRenderQueueGroupAndPriority(uint8 queueID, ushort priority) {
    setRenderQueueGroup(queueID);
    mRenderQueuePriority = priority;
    mRenderQueuePrioritySet = true;
}

// ---- lights --------------------------------------------------------------------------

const LightList& MovableObject::queryLights() const {
    if (mListener) {
        const LightList* lightList = mListener->objectQueryLights(this);
        if (lightList) return *lightList;
    }

    if (mParentIsTagPoint) {
        // The entity on whose bone this object hangs answers for it; see getParentSceneNode.
        mLightList.clear();
        return mLightList;
    }

    if (!mParentNode) {
        mLightList.clear();
        return mLightList;
    }

    SceneNode* sn = static_cast<SceneNode*>(mParentNode);
    SceneManager* creator = sn->getCreator();
    if (!creator) {
        sn->findLights(mLightList, 0, mLightMask); // a node without a creator finds no lights
        return mLightList;
    }
    if (mLightListUpdated != creator->_getLightsDirtyCounter()) {
        mLightListUpdated = creator->_getLightsDirtyCounter();
        const Vector3& scl = mParentNode->_getDerivedScale();
        Real factor = std::max(std::max(scl.x, scl.y), scl.z);
        sn->findLights(mLightList, getBoundingRadius() * factor, getLightMask());
    }
    return mLightList;
}

void MovableObject::setLightMask(uint32 lightMask) {
    mLightMask = lightMask;
    // Forces the next query to recompute.
    mLightListUpdated = 0;
}

uint32 MovableObject::getTypeFlags() const { return mCreator ? mCreator->getTypeFlags() : 0xFFFFFFFF; }

// ---- shadows -------------------------------------------------------------------------

namespace {
/// Finds whether any renderable of an object has no technique or a material that receives shadows.
class ReceivesShadowsVisitor : public Renderable::Visitor {
public:
    bool anyReceive = false;
    void visit(Renderable* rend, ushort, bool, Any*) override {
        if (anyReceive) return;
        const Technique* tech = rend->getTechnique();
        if (!tech || (tech->getParent() && tech->getParent()->getReceiveShadows())) anyReceive = true;
    }
};
} // namespace

bool MovableObject::getReceivesShadows() {
    ReceivesShadowsVisitor visitor;
    visitRenderables(&visitor);
    return visitor.anyReceive;
}

const AxisAlignedBox& MovableObject::getLightCapBounds() const { return getWorldBoundingBox(); }

const AxisAlignedBox& MovableObject::getDarkCapBounds(const Light& light, Real dirLightExtrusionDist) const {
    mWorldDarkCapBounds = getLightCapBounds();
    Real extrusionDist;
    if (light.getType() == Light::LT_DIRECTIONAL)
        extrusionDist = dirLightExtrusionDist;
    else
        extrusionDist = getPointExtrusionDistance(&light);
    extrudeBounds(mWorldDarkCapBounds, light.getAs4DVector(), extrusionDist);
    return mWorldDarkCapBounds;
}

ShadowCaster::ShadowRenderableListIterator MovableObject::getShadowVolumeRenderableIterator(
    ShadowTechnique, const Light*, HardwareIndexBufferSharedPtr*, bool, Real, unsigned long) {
    static ShadowRenderableList dummyList;
    return ShadowRenderableListIterator(dummyList.begin(), dummyList.end());
}

Real MovableObject::getPointExtrusionDistance(const Light* l) const {
    if (mParentNode) return getExtrusionDistance(mParentNode->_getDerivedPosition(), l);
    return 0;
}

// ---- factory -------------------------------------------------------------------------

MovableObjectFactory::MovableObjectFactory() = default;
MovableObjectFactory::~MovableObjectFactory() = default;

MovableObject* MovableObjectFactory::createInstance(const String& name, SceneManager* manager,
                                                    const NameValuePairList* params) {
    MovableObject* m = createInstanceImpl(name, params);
    m->_notifyCreator(this);
    m->_notifyManager(manager);
    return m;
}

} // namespace Zorv
