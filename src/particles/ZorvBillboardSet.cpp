/*
 * Keeps a pool of billboards, their material and texture rectangles, and queues the set for
 * drawing. Billboards move between a free list and an active list while their storage stays in
 * pool blocks. When a frame is queued, _notifyCurrentCamera must already have brought the camera
 * into billboard space, because sorting and quad axes read that cached state. _updateRenderQueue
 * then sorts if asked, writes the active list through beginBillboards, injectBillboard and
 * endBillboards, and queues the set if anything was written. Changes that affect buffer size,
 * layout or usage drop the buffers, which the next batch recreates.
 */
#include "ZorvBillboardSet.h"

#include <algorithm>

#include "ZorvCamera.h"
#include "ZorvException.h"
#include "ZorvLogManager.h"
#include "ZorvMaterial.h"
#include "ZorvMaterialManager.h"
#include "ZorvNode.h"
#include "ZorvRenderQueue.h"
#include "ZorvRenderSystem.h"
#include "ZorvRenderSystemCapabilities.h"
#include "ZorvRoot.h"
#include "ZorvSceneManager.h"
#include "ZorvSceneNode.h"
#include "ZorvStringConverter.h"
#include "ZorvVertexIndexData.h"

namespace Zorv {

const String BillboardSetFactory::FACTORY_TYPE_NAME = "BillboardSet";

BillboardSet::BillboardSet(const String& name, unsigned int poolSize, bool externalData)
    : MovableObject(name), mPoolSize(0), mExternalData(externalData) {
    setDefaultDimensions(100, 100);
    // Before the material manager has made its defaults the set starts without a material.
    if (MaterialManager* mm = MaterialManager::getSingletonPtr()) {
        mMaterial = mm->getByName(mMaterialName).staticCast<Material>();
        if (mMaterial) mMaterial->load();
    }
    // mPoolSize has to start at zero, since an owned set only raises it to the larger of the old
    // and new sizes.
    setPoolSize(poolSize);
    mCastShadows = false;
    // One stack and one slice give a single rectangle over the whole texture. Vertex generation
    // falls back to entry 0 without a check, so the table must not be empty.
    setTextureStacksAndSlices(1, 1);
}

BillboardSet::~BillboardSet() { _destroyBuffers(); }

// ---- owned billboards -----------------------------------------------------------------------

Billboard* BillboardSet::createBillboard(const Vector3& position, const ColourValue& colour) {
    // Reuses a free billboard before growing. With auto-extension a used-up pool of 10 becomes 20,
    // adding 10 free billboards and dropping the buffers. Callers must expect null when the pool
    // cannot grow.
    if (mFreeBillboards.empty()) {
        if (!mAutoExtendPool) return nullptr;
        // An empty pool doubles to nothing: grow to at least one.
        setPoolSize(std::max<size_t>(1, getPoolSize() * 2));
        // External-data sets pool no billboards of their own.
        if (mFreeBillboards.empty()) return nullptr;
    }
    Billboard* bb = mFreeBillboards.front();
    mFreeBillboards.pop_front();
    mActiveBillboards.push_back(bb);
    bb->setPosition(position);
    bb->setColour(colour);
    // A recycled billboard still carries the values of its last use, so its state is reset before
    // it is handed out.
    bb->mDirection = Vector3::ZERO;
    bb->mRotation = Radian(0);
    bb->setTexcoordIndex(0);
    bb->resetDimensions();
    bb->_notifyOwner(this);

    // The box is padded on all axes by the larger default side: a 100 by 50 default at the origin
    // merges -100 to 100. Merging only grows the box; _updateBounds computes it afresh.
    const Real adjust = std::max(mDefaultWidth, mDefaultHeight);
    const Vector3 vecAdjust(adjust, adjust, adjust);
    mAABB.merge(AxisAlignedBox(position - vecAdjust, position + vecAdjust));
    mBoundingRadius = Math::boundingRadiusFromAABB(mAABB);
    return bb;
}

Billboard* BillboardSet::createBillboard(Real x, Real y, Real z, const ColourValue& colour) {
    return createBillboard(Vector3(x, y, z), colour);
}

Billboard* BillboardSet::getBillboard(unsigned int index) const {
    if (index >= mActiveBillboards.size())
        ZORV_EXCEPT(Exception::ERR_INVALID_PARAMETERS, "Billboard index out of bounds.", "BillboardSet::getBillboard");
    return mActiveBillboards[index];
}

// Erasing keeps the order of the rest, so later billboards move down one index. The billboard's
// memory stays in the pool, and createBillboard may hand out the same pointer again.
void BillboardSet::removeBillboard(unsigned int index) {
    if (index >= mActiveBillboards.size())
        ZORV_EXCEPT(Exception::ERR_INVALID_PARAMETERS, "Billboard index out of bounds.",
                    "BillboardSet::removeBillboard");
    Billboard* bb = mActiveBillboards[index];
    mActiveBillboards.erase(mActiveBillboards.begin() + index);
    mFreeBillboards.push_back(bb);
}

// Searches the active list linearly. A pointer that is not active, including null or one already
// removed, is ignored rather than reported.
void BillboardSet::removeBillboard(Billboard* billboard) {
    auto it = std::find(mActiveBillboards.begin(), mActiveBillboards.end(), billboard);
    if (it == mActiveBillboards.end()) return;
    mActiveBillboards.erase(it);
    mFreeBillboards.push_back(billboard);
}

// Only pointers move to the free list. The pool keeps its size, so refilling the set needs no
// allocation.
void BillboardSet::clear() {
    mFreeBillboards.insert(mFreeBillboards.end(), mActiveBillboards.begin(), mActiveBillboards.end());
    mActiveBillboards.clear();
}

// An owned pool never shrinks: asking for 20 when it holds 50 leaves 50. An external-data set
// takes the size as given, since it only determines buffer capacity. Buffers are dropped either
// way because they were sized for the old pool.
void BillboardSet::setPoolSize(size_t size) {
    if (!mExternalData) {
        if (mPooledBillboards < size) increasePool(size);
        mPoolSize = std::max(mPoolSize, size);
    } else {
        mPoolSize = size;
    }
    _destroyBuffers();
}

// The size must exceed mPooledBillboards, or the unsigned subtraction wraps. Growth adds a
// separate block, so billboards already handed out keep their addresses; going from 10 to 20
// allocates a block of 10.
void BillboardSet::increasePool(size_t size) {
    const size_t extra = size - mPooledBillboards;
    std::unique_ptr<Billboard[]> block(new Billboard[extra]);
    for (size_t i = 0; i < extra; ++i) mFreeBillboards.push_back(&block[i]);
    // Moving the unique_ptr transfers ownership without moving the array, so the pointers just put
    // on the free list stay valid.
    mBillboardPool.push_back(std::move(block));
    mPooledBillboards = size;
}

// ---- appearance -----------------------------------------------------------------------------

void BillboardSet::setMaterialName(const String& name, const String& groupName) {
    mMaterialName = name;
    // A missing manager and an unknown name both end in the exception below; there is no fallback
    // material as in setMaterial.
    MaterialManager* mm = MaterialManager::getSingletonPtr();
    MaterialPtr mat = mm ? mm->getByName(name, groupName).staticCast<Material>() : MaterialPtr();
    if (!mat)
        ZORV_EXCEPT(Exception::ERR_ITEM_NOT_FOUND, "Could not find material " + name,
                    "BillboardSet::setMaterialName");
    mMaterial = mat;
    mMaterial->load();
}

void BillboardSet::setMaterial(const MaterialPtr& material) {
    MaterialPtr mat = material;
    if (!mat) {
        LogManager::getSingleton().logMessage("Can't assign material  to BillboardSet of " + mName +
                                              " because this Material does not exist. Have you forgotten to "
                                              "define it in a .material script?");
        // A null material is replaced by BaseWhite, and the call throws only if that cannot be
        // found either.
        MaterialManager* mm = MaterialManager::getSingletonPtr();
        if (mm) mat = mm->getByName("BaseWhite", ResourceGroupManager::AUTODETECT_RESOURCE_GROUP_NAME)
                          .staticCast<Material>();
        if (!mat)
            ZORV_EXCEPT(Exception::ERR_INTERNAL,
                        "Can't assign default material to BillboardSet " + mName +
                            ". Did you forget to call MaterialManager::initialise()?",
                        "BillboardSet::setMaterial");
    }
    mMaterial = mat;
    mMaterialName = mat->getName();
    mMaterial->load();
}

// The rectangles are copied, so the caller's array need not outlive the call. Null or zero entries
// restore the single full rectangle, which keeps entry 0 present.
void BillboardSet::setTextureCoords(const FloatRect* coords, uint16 numCoords) {
    if (!coords || numCoords == 0) {
        setTextureStacksAndSlices(1, 1);
        return;
    }
    mTextureCoords.assign(coords, coords + numCoords);
}

// Fills the table row by row, so the index is v * slices + u. With 2 stacks and 4 slices, index 5
// is row 1, column 1: left 0.25, top 0.5, right 0.5, bottom 1. Zero counts are raised to one to
// avoid dividing by zero.
void BillboardSet::setTextureStacksAndSlices(uchar stacks, uchar slices) {
    if (stacks == 0) stacks = 1;
    if (slices == 0) slices = 1;
    mTextureCoords.resize(size_t(stacks) * slices);
    size_t coordIndex = 0;
    for (uint32 v = 0; v < stacks; ++v) {
        const Real top = Real(v) / Real(stacks);
        const Real bottom = Real(v + 1) / Real(stacks);
        for (uint32 u = 0; u < slices; ++u) {
            mTextureCoords[coordIndex++] =
                FloatRect(Real(u) / Real(slices), top, Real(u + 1) / Real(slices), bottom);
        }
    }
}

const FloatRect* BillboardSet::getTextureCoords(uint16* numCoords) const {
    *numCoords = static_cast<uint16>(mTextureCoords.size());
    // The pointer refers to the set's own table and may dangle once the table is reassigned or
    // resized.
    return mTextureCoords.data();
}

void BillboardSet::setPointRenderingEnabled(bool enabled) {
    // Point sprites are a device feature: without them the request changes nothing.
    Root* root = Root::getSingletonPtr();
    // A missing root, render system or capability list counts as no support.
    RenderSystem* rs = root ? root->getRenderSystem() : nullptr;
    const RenderSystemCapabilities* caps = rs ? rs->getCapabilities() : nullptr;
    if (enabled && !(caps && caps->hasCapability(RSC_POINT_SPRITES))) enabled = false;
    if (enabled != mPointRendering) {
        mPointRendering = enabled;
        // Points and quads differ in vertex layout and in whether they need indices, so old
        // buffers cannot be reused.
        _destroyBuffers();
    }
}

void BillboardSet::setAutoUpdate(bool autoUpdate) {
    if (autoUpdate != mAutoUpdate) {
        mAutoUpdate = autoUpdate;
        // The vertex buffer's usage is fixed from mAutoUpdate at creation, hence the rebuild.
        _destroyBuffers();
    }
}

// ---- bounds ---------------------------------------------------------------------------------

void BillboardSet::_updateBounds() {
    if (mActiveBillboards.empty()) {
        mAABB.setNull();
        mBoundingRadius = 0;
    } else {
        Real maxSqLen = -1;
        Vector3 vmin(Math::POS_INFINITY, Math::POS_INFINITY, Math::POS_INFINITY);
        Vector3 vmax(Math::NEG_INFINITY, Math::NEG_INFINITY, Math::NEG_INFINITY);
        // World-space positions are taken back through the parent's inverse transform so that the
        // bounds are in the node's local space. Without a parent they are used as they are.
        const bool toLocal = mWorldSpace && getParentSceneNode();
        const Matrix4 invWorld = toLocal ? getParentSceneNode()->_getFullTransform().inverse() : Matrix4::IDENTITY;
        for (const Billboard* bb : mActiveBillboards) {
            const Vector3 pos = toLocal ? invWorld * bb->getPosition() : bb->getPosition();
            vmin.makeFloor(pos);
            vmax.makeCeil(pos);
            maxSqLen = std::max(maxSqLen, pos.squaredLength());
        }
        const Real adjust = std::max(mDefaultWidth, mDefaultHeight);
        const Vector3 vecAdjust(adjust, adjust, adjust);
        mAABB.setExtents(vmin - vecAdjust, vmax + vecAdjust);
        mBoundingRadius = Math::Sqrt(maxSqLen);
    }
    if (mParentNode) mParentNode->needUpdate();
}

// ---- per frame ------------------------------------------------------------------------------

void BillboardSet::_notifyCurrentCamera(Camera* cam) {
    MovableObject::_notifyCurrentCamera(cam);
    mCurrentCamera = cam;
    if (mParentNode && !mWorldSpace) {
        // Undoes the node's transform on the camera so it can be compared directly with local
        // billboard positions. For an unrotated node at (10, 0, 0) with scale 2, a camera at (10,
        // 0, 20) becomes (0, 0, 10).
        const Quaternion invQ = mParentNode->_getDerivedOrientation().Inverse();
        const Vector3 scale = mParentNode->_getDerivedScale();
        mCamQ = invQ * cam->getDerivedOrientation();
        mCamPos = (invQ * (cam->getDerivedPosition() - mParentNode->_getDerivedPosition())) / scale;
    } else {
        mCamQ = cam->getDerivedOrientation();
        mCamPos = cam->getDerivedPosition();
    }
    // An unrotated camera looks along negative Z, so turning that axis gives the view direction.
    mCamDir = mCamQ * Vector3::NEGATIVE_UNIT_Z;
}

void BillboardSet::_updateRenderQueue(RenderQueue* queue) {
    // A set without auto-update is rewritten only when flagged as changed or lacking buffers.
    // External-data sets are skipped, as their vertices come from outside calls to the same begin,
    // inject and end sequence.
    if (!mExternalData && (mAutoUpdate || mBillboardDataChanged || !mBuffersCreated)) {
        // Sorting has to come first because vertices are written, and therefore drawn, in the
        // order of the active list.
        if (mSortingEnabled && mCurrentCamera) _sortBillboards(mCurrentCamera);
        beginBillboards(mActiveBillboards.size());
        for (const Billboard* bb : mActiveBillboards) injectBillboard(*bb);
        endBillboards();
        mBillboardDataChanged = false;
    }
    // Nothing written means nothing to draw (and no buffers to draw from).
    if (!mBuffersCreated || mNumVisibleBillboards == 0) return;
    if (mRenderQueuePrioritySet)
        queue->addRenderable(this, mRenderQueueID, mRenderQueuePriority);
    else if (mRenderQueueIDSet)
        queue->addRenderable(this, mRenderQueueID);
    else
        queue->addRenderable(this);
}

// Reorders the active list itself, so a billboard's index may change after a sort. Keys are
// negated so that farther billboards get smaller ones: distances 3 and 5 give -9 and -25. Squared
// distance keeps the order without a square root.
void BillboardSet::_sortBillboards(Camera* cam) {
    (void)cam; // the keys use the camera as seen in billboard space, from _notifyCurrentCamera
    if (_getSortMode() == SM_DIRECTION) {
        const Vector3 dir = mCamDir;
        mRadixSorter.sort(mActiveBillboards,
                          [dir](const Billboard* bb) { return -dir.dotProduct(bb->mPosition); });
    } else {
        const Vector3 pos = mCamPos;
        mRadixSorter.sort(mActiveBillboards,
                          [pos](const Billboard* bb) { return -(bb->mPosition - pos).squaredLength(); });
    }
}

// Depth along the view direction is enough when billboards share the camera's facing; accurate
// facing and the perpendicular types are ordered by true distance from the camera.
SortMode BillboardSet::_getSortMode() const {
    if (mAccurateFacing || mBillboardType == BBT_PERPENDICULAR_COMMON || mBillboardType == BBT_PERPENDICULAR_SELF)
        return SM_DISTANCE;
    return SM_DIRECTION;
}

Technique* BillboardSet::getTechnique() const { return mMaterial ? mMaterial->getBestTechnique(0, this) : nullptr; }

const String& BillboardSet::getMovableType() const { return BillboardSetFactory::FACTORY_TYPE_NAME; }

uint32 BillboardSet::getTypeFlags() const { return SceneManager::FX_TYPE_MASK; }

void BillboardSet::visitRenderables(Renderable::Visitor* visitor, bool /*debugRenderables*/) {
    visitor->visit(this, 0, false);
}

void BillboardSet::getWorldTransforms(Matrix4* xform) const {
    *xform = mWorldSpace ? Matrix4::IDENTITY : _getParentNodeFullTransform();
}

Real BillboardSet::getSquaredViewDepth(const Camera* cam) const {
    return mParentNode ? mParentNode->getSquaredViewDepth(cam) : 0;
}

// ---- factory --------------------------------------------------------------------------------

BillboardSetFactory::BillboardSetFactory() { mTypeFlag = SceneManager::FX_TYPE_MASK; }

MovableObject* BillboardSetFactory::createInstanceImpl(const String& name, const NameValuePairList* params) {
    // These values stand when the parameters are absent. A pool size of zero leaves the choice to
    // the constructor's default.
    unsigned int poolSize = 0;
    bool externalData = false;
    if (params) {
        auto ni = params->find("poolSize");
        if (ni != params->end()) poolSize = StringConverter::parseUnsignedInt(ni->second);
        ni = params->find("externalData");
        if (ni != params->end()) externalData = StringConverter::parseBool(ni->second);
    }
    if (poolSize > 0) return new BillboardSet(name, poolSize, externalData);
    return new BillboardSet(name);
}

void BillboardSetFactory::destroyInstance(MovableObject* obj) { delete obj; }

} // namespace Zorv
