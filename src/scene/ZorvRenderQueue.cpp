/*
 * Collects renderables into groups, and within each group into lists keyed by priority. Visible
 * objects go through processVisibleObject, which asks each one to update the queue and merges its
 * bounds for the camera. The queue holds plain pointers that it does not delete, and a group comes
 * into being the first time getGroup is asked for its ID.
 */
#include "ZorvRenderQueue.h"

#include "ZorvCamera.h"
#include "ZorvMovableObject.h"
#include "ZorvVisibleObjectsBoundsInfo.h"

namespace Zorv {

RenderQueue::RenderQueue() {
    // The main group always exists.
    getGroup(QUEUE_GROUP_MAIN);
}

RenderQueue::~RenderQueue() = default;

RenderQueue::Group& RenderQueue::getGroup(uint8 groupID) { return mGroups[groupID]; }

void RenderQueue::addRenderable(Renderable* pRend, uint8 groupID, ushort priority) {
    getGroup(groupID).priorities[priority].push_back(pRend);
}

void RenderQueue::addRenderable(Renderable* pRend, uint8 groupID) {
    addRenderable(pRend, groupID, mDefaultRenderablePriority);
}

void RenderQueue::addRenderable(Renderable* pRend) {
    addRenderable(pRend, mDefaultQueueGroup, mDefaultRenderablePriority);
}

void RenderQueue::processVisibleObject(MovableObject* mo, Camera* cam, bool onlyShadowCasters,
                                       VisibleObjectsBoundsInfo* visibleBounds) {
    // The flag is read through getGroup, so even an object that proves invisible creates its
    // group.
    const bool receiveShadows = getGroupShadowsEnabled(mo->getRenderQueueGroup()) && mo->getReceivesShadows();

    // The object is told the camera before it is asked about visibility, so its answer can depend
    // on that camera.
    mo->_notifyCurrentCamera(cam);
    if (!mo->isVisible()) return;

    if (!onlyShadowCasters || mo->getCastShadows()) {
        mo->_updateRenderQueue(this);
        if (visibleBounds) {
            visibleBounds->merge(mo->getWorldBoundingBox(true), mo->getWorldBoundingSphere(true), cam, receiveShadows);
        }
    } else if (receiveShadows && visibleBounds) {
        // Not drawn into the shadow texture, but it will receive shadows: its depth still counts.
        visibleBounds->mergeNonRenderedButInFrustum(mo->getWorldBoundingBox(true), mo->getWorldBoundingSphere(true),
                                                    cam);
    }
}

void RenderQueue::clear(bool destroyPassMaps) {
    // Destroying the groups also drops their shadowsEnabled settings; the other path keeps both
    // and empties just the priority lists.
    if (destroyPassMaps) {
        mGroups.clear();
        getGroup(QUEUE_GROUP_MAIN);
        return;
    }
    for (auto& group : mGroups) group.second.priorities.clear();
}

bool RenderQueue::getGroupShadowsEnabled(uint8 groupID) { return getGroup(groupID).shadowsEnabled; }

const RenderQueue::PriorityMap& RenderQueue::_getQueuedRenderables(uint8 groupID) const {
    static const PriorityMap empty;
    // Uses find rather than getGroup so that reading adds no group; an unknown ID yields the
    // shared empty map.
    auto it = mGroups.find(groupID);
    return it == mGroups.end() ? empty : it->second.priorities;
}

} // namespace Zorv
