/*
 * Groups 2D containers and 3D scene nodes into one layer that is drawn over the scene with a
 * shared z-order, scroll, rotation and scale. Changes to the transform only set flags; the matrix
 * is rebuilt when next asked for, and the containers are told of it in the per-frame pass that
 * also fills the render queue. Z-order changes, by contrast, renumber the containers at once. The
 * overlay owns its root scene node but not its containers, which it only links to and unlinks from
 * itself.
 */
#include "ZorvOverlay.h"

#include "ZorvCamera.h"
#include "ZorvLogManager.h"
#include "ZorvMatrix3.h"
#include "ZorvOverlayContainer.h"
#include "ZorvOverlayManager.h"
#include "ZorvRenderQueue.h"
#include "ZorvSceneNode.h"
#include "ZorvStringConverter.h"

#include <algorithm>
#include <cmath>

namespace Zorv {

Overlay::Overlay(const String& name) : mName(name), mRootNode(new SceneNode(nullptr)) {}

Overlay::~Overlay() {
    // The containers stay in the manager; they must not point here any more.
    OverlayContainerList containers;
    // The list is emptied before the containers are notified, so none of them is still listed here
    // while it is being unlinked.
    containers.swap(m2DElements);
    for (OverlayContainer* cont : containers) cont->_notifyParent(nullptr, nullptr);
    delete mRootNode;
}

void Overlay::setZOrder(ushort zorder) {
    if (zorder > MAX_ZORDER && LogManager::getSingletonPtr()) {
        LogManager::getSingleton().logMessage("Overlay z-order " + StringConverter::toString(unsigned(zorder)) +
                                              " of overlay " + mName + " is drawn as " +
                                              StringConverter::toString(unsigned(MAX_ZORDER)));
    }
    // The requested value is stored uncapped; the cap is applied where the number is used.
    mZOrder = zorder;
    assignZOrders();
}

// Each container takes the number it is given, numbers its children after it and returns the next
// free one. With z-order 5 the first container gets 500; if it has no children it returns 501,
// which goes to the second.
void Overlay::assignZOrders() {
    // Every element number must fit in 16 bits, so the base is capped.
    ushort z = static_cast<ushort>(std::min<unsigned>(mZOrder, MAX_ZORDER) * 100u);
    for (OverlayContainer* cont : m2DElements) z = cont->_notifyZOrder(z);
}

void Overlay::show() {
    mVisible = true;
    // Containers are initialised on the first show only; hiding and showing again does not repeat
    // it.
    if (!mInitialised) initialise();
}

void Overlay::hide() { mVisible = false; }

void Overlay::initialise() {
    for (OverlayContainer* cont : m2DElements) cont->initialise();
    mInitialised = true;
}

void Overlay::add2D(OverlayContainer* cont) {
    // Adding a container twice changes nothing, not even its place in the list.
    if (std::find(m2DElements.begin(), m2DElements.end(), cont) != m2DElements.end()) return;
    // A container hangs in one place only.
    if (OverlayContainer* parent = cont->getParent()) {
        // The parent must be tested before the overlay. A nested container also carries its
        // overlay's pointer but is not in that overlay's own list, so remove2D there would not
        // find it.
        parent->removeChild(cont->getName());
    } else if (Overlay* other = cont->getOverlay()) {
        if (other != this) other->remove2D(cont);
    }
    m2DElements.push_back(cont);
    cont->_notifyParent(nullptr, this);
    assignZOrders();

    // The container may have missed earlier transform and viewport changes, so it is brought up to
    // date now instead of waiting for the next change.
    Matrix4 xform;
    _getWorldTransforms(&xform);
    cont->_notifyWorldTransforms(xform);
    cont->_notifyViewport();
}

// A container that is not directly in this overlay is ignored. The rest are renumbered, which
// closes the gap it leaves.
void Overlay::remove2D(OverlayContainer* cont) {
    auto it = std::find(m2DElements.begin(), m2DElements.end(), cont);
    if (it == m2DElements.end()) return;
    m2DElements.erase(it);
    cont->_notifyParent(nullptr, nullptr);
    assignZOrders();
}

void Overlay::add3D(SceneNode* node) { mRootNode->addChild(node); }

void Overlay::remove3D(SceneNode* node) { mRootNode->removeChild(node); }

void Overlay::clear() {
    mRootNode->removeAllChildren();
    OverlayContainerList containers;
    containers.swap(m2DElements);
    for (OverlayContainer* cont : containers) cont->_notifyParent(nullptr, nullptr);
}

// Searches the top-level containers only and returns null on a miss, whereas
// OverlayContainer::getChild throws.
OverlayContainer* Overlay::getChild(const String& name) {
    for (OverlayContainer* cont : m2DElements)
        if (cont->getName() == name) return cont;
    return nullptr;
}

void Overlay::setScroll(Real x, Real y) {
    mScrollX = x;
    mScrollY = y;
    // Two flags because they are cleared at different times: mTransformOutOfDate when the matrix
    // is rebuilt, which any caller can trigger, and mTransformUpdated only once every container
    // has received it.
    mTransformOutOfDate = mTransformUpdated = true;
}

void Overlay::scroll(Real xoff, Real yoff) {
    mScrollX += xoff;
    mScrollY += yoff;
    mTransformOutOfDate = mTransformUpdated = true;
}

void Overlay::setRotate(const Radian& angle) {
    mRotate = angle;
    mTransformOutOfDate = mTransformUpdated = true;
}

void Overlay::rotate(const Radian& angle) { setRotate(mRotate + angle); }

void Overlay::setScale(Real x, Real y) {
    mScaleX = x;
    mScaleY = y;
    mTransformOutOfDate = mTransformUpdated = true;
}

void Overlay::_getWorldTransforms(Matrix4* xform) const {
    if (mTransformOutOfDate) updateTransform();
    *xform = mTransform;
}

void Overlay::updateTransform() const {
    const Real c = std::cos(mRotate.valueRadians());
    const Real s = std::sin(mRotate.valueRadians());
    const Matrix3 rot(c, -s, 0, s, c, 0, 0, 0, 1);
    const Matrix3 scale(mScaleX, 0, 0, 0, mScaleY, 0, 0, 0, 1);
    mTransform = Matrix4::IDENTITY;
    // Points are scaled first, then rotated, then moved by the scroll. With an x scale of 2 and a
    // quarter turn, (1, 0) becomes (2, 0), then (0, 2), and the scroll is added last.
    mTransform = rot * scale;
    mTransform.setTrans(Vector3(mScrollX, mScrollY, 0));
    mTransformOutOfDate = false;
}

void Overlay::_findVisibleObjects(Camera* cam, RenderQueue* queue) {
    OverlayManager* om = OverlayManager::getSingletonPtr();
    // Viewport and transform changes are passed on before the visibility test, so a hidden overlay
    // does not miss them and is current when shown again.
    if (om && om->hasViewportChanged()) {
        for (OverlayContainer* cont : m2DElements) cont->_notifyViewport();
    }
    if (mTransformUpdated) {
        Matrix4 xform;
        _getWorldTransforms(&xform);
        for (OverlayContainer* cont : m2DElements) cont->_notifyWorldTransforms(xform);
        mTransformUpdated = false;
    }
    if (!mVisible) return;

    // 3D content sits in front of the camera, in the overlay group, behind this overlay's 2D elements.
    if (cam) {
        // The root follows the camera, so attached nodes keep a fixed place in view: one at (0, 0,
        // -10) stays ten units ahead.
        mRootNode->setPosition(cam->getDerivedPosition());
        mRootNode->setOrientation(cam->getDerivedOrientation());
        mRootNode->_update(true, false);
        // The queue is shared, so its default group and priority are saved here and put back
        // afterwards; otherwise later objects would land in the overlay group.
        const uint8 oldGroup = queue->getDefaultQueueGroup();
        const ushort oldPriority = queue->getDefaultRenderablePriority();
        queue->setDefaultQueueGroup(QUEUE_GROUP_OVERLAY);
        const int base = static_cast<int>(std::min<unsigned>(mZOrder, MAX_ZORDER)) * 100;
        // One below the first container's number: z-order 5 gives 499. At z-order 0 the result is
        // held at 0, because -1 would wrap to 65535 in a ushort.
        queue->setDefaultRenderablePriority(static_cast<ushort>(std::max(base - 1, 0)));
        mRootNode->_findVisibleObjects(cam, queue, nullptr, true, false, false);
        queue->setDefaultQueueGroup(oldGroup);
        queue->setDefaultRenderablePriority(oldPriority);
    }

    for (OverlayContainer* cont : m2DElements) {
        cont->_update();
        cont->_updateRenderQueue(queue);
    }
}

OverlayElement* Overlay::findElementAt(Real x, Real y) {
    OverlayElement* ret = nullptr;
    // Starts below any real z-order, so a container at 0 is still tested. It rises only on a hit,
    // so a higher container that the point misses does not hide a lower one.
    int currZ = -1;
    for (OverlayContainer* cont : m2DElements) {
        const int z = cont->getZOrder();
        if (z <= currZ) continue;
        if (OverlayElement* hit = cont->findElementAt(x, y)) {
            currZ = z;
            ret = hit;
        }
    }
    return ret;
}

} // namespace Zorv
