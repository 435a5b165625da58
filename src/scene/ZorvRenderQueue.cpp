#include "ZorvRenderQueue.h"

#include <algorithm>
#include <utility>

#include "ZorvCamera.h"
#include "ZorvMaterial.h"
#include "ZorvMaterialManager.h"
#include "ZorvMovableObject.h"
#include "ZorvPass.h"
#include "ZorvRenderable.h"
#include "ZorvTechnique.h"
#include "ZorvVisibleObjectsBoundsInfo.h"

namespace Zorv {

namespace {

// Every live queue; the library renders on one thread, so no lock. Never destroyed: a scene kept
// in a static object may drop its queues after this file's statics are gone.
std::vector<RenderQueue*>& liveQueues() {
    static auto* queues = new std::vector<RenderQueue*>();
    return *queues;
}

} // namespace

RenderQueue::RenderableListener::~RenderableListener() = default;

RenderQueue::RenderQueue() {
    liveQueues().push_back(this);
    // The main group always exists.
    getQueueGroup(QUEUE_GROUP_MAIN);
}

RenderQueue::~RenderQueue() {
    auto& queues = liveQueues();
    queues.erase(std::remove(queues.begin(), queues.end(), this), queues.end());
    for (auto& entry : mGroups) delete entry.second;
}

RenderQueueGroup* RenderQueue::createQueueGroup(uint8 groupID) {
    auto* group =
        new RenderQueueGroup(this, mSplitPassesByLightingType, mSplitNoShadowPasses, mShadowCastersCannotBeReceivers);
    mGroups.emplace(groupID, group);
    mGroupByID[groupID] = group;
    return group;
}

void RenderQueue::addRenderable(Renderable* pRend, uint8 groupID, ushort priority) {
    RenderQueueGroup* group = getQueueGroup(groupID);

    Technique* pTech = nullptr;
    const MaterialPtr& material = pRend->getMaterial();
    if (material) {
        material->touch();
        pTech = pRend->getTechnique();
    }
    if (!pTech) {
        // Drawn plain white rather than not at all.
        MaterialPtr baseWhite = MaterialManager::getSingleton().getByName("BaseWhite").staticCast<Material>();
        if (!baseWhite) return;
        baseWhite->touch();
        pTech = baseWhite->getTechnique(0);
        if (!pTech) return;
    }

    if (mRenderableListener) {
        if (!mRenderableListener->renderableAboutToQueue(pRend, groupID, priority, &pTech, this)) return;
        if (!pTech) return;
        if (pTech->getParent()) pTech->getParent()->touch();
    }
    group->addRenderable(pRend, pTech, priority);
}

void RenderQueue::addRenderable(Renderable* pRend, uint8 groupID) {
    addRenderable(pRend, groupID, mDefaultRenderablePriority);
}

void RenderQueue::addRenderable(Renderable* pRend) {
    addRenderable(pRend, mDefaultQueueGroup, mDefaultRenderablePriority);
}

void RenderQueue::setSplitPassesByLightingType(bool split) {
    mSplitPassesByLightingType = split;
    for (auto& entry : mGroups) entry.second->setSplitPassesByLightingType(split);
}

void RenderQueue::setSplitNoShadowPasses(bool split) {
    mSplitNoShadowPasses = split;
    for (auto& entry : mGroups) entry.second->setSplitNoShadowPasses(split);
}

void RenderQueue::setShadowCastersCannotBeReceivers(bool ind) {
    mShadowCastersCannotBeReceivers = ind;
    for (auto& entry : mGroups) entry.second->setShadowCastersCannotBeReceivers(ind);
}

void RenderQueue::processVisibleObject(MovableObject* mo, Camera* cam, bool onlyShadowCasters,
                                       VisibleObjectsBoundsInfo* visibleBounds) {
    // Looked up first: the group is made here when missing, whether the object shows or not.
    const bool groupShadows = getGroupShadowsEnabled(mo->getRenderQueueGroup());

    mo->_notifyCurrentCamera(cam);
    if (!mo->isVisible()) return;

    if (!onlyShadowCasters || mo->getCastShadows()) {
        mo->_updateRenderQueue(this);
        if (visibleBounds) {
            const AxisAlignedBox& box = mo->getWorldBoundingBox(true);
            // Whether the object receives shadows only matters when its box grows the receivers'
            // box; asking visits every renderable's technique, so most objects are spared it.
            const bool receiveShadows =
                groupShadows && !visibleBounds->receiverAabb.contains(box) && mo->getReceivesShadows();
            visibleBounds->merge(box, mo->getWorldBoundingSphere(true), cam, receiveShadows);
        }
    } else if (visibleBounds && groupShadows && mo->getReceivesShadows()) {
        // Not drawn into the shadow texture, but it will receive shadows: its depth still counts.
        visibleBounds->mergeNonRenderedButInFrustum(mo->getWorldBoundingBox(true), mo->getWorldBoundingSphere(true),
                                                    cam);
    }
}

void RenderQueue::clear(bool destroyPassMaps) {
    for (auto& entry : mGroups) entry.second->clear(destroyPassMaps);
    _processPendingPassUpdates();
}

void RenderQueue::_processPendingPassUpdates() {
    const Pass::PassSet graveyard = Pass::getPassGraveyard();
    const Pass::PassSet dirty = Pass::getDirtyHashList();

    struct Held {
        QueuedRenderableCollection* collection;
        Pass* pass;
        QueuedRenderableCollection::RenderableList list;
    };
    std::vector<Held> held;
    if (!graveyard.empty() || !dirty.empty()) {
        for (RenderQueue* queue : liveQueues()) {
            for (auto& groupEntry : queue->mGroups) {
                for (auto& prioEntry : groupEntry.second->_getPriorityGroups()) {
                    for (size_t i = 0; i < RenderPriorityGroup::NUM_COLLECTIONS; ++i) {
                        QueuedRenderableCollection* coll = prioEntry.second->_getCollection(i);
                        for (Pass* p : graveyard) coll->removePassGroup(p, true);
                        for (Pass* p : dirty) {
                            Held h{coll, p, {}};
                            if (coll->_extractPassGroup(p, h.list) && !h.list.empty()) held.push_back(std::move(h));
                        }
                    }
                }
            }
        }
    }
    Pass::processPendingPassUpdates();
    // Back under the recomputed hashes: a paused queue still has to draw them.
    for (Held& h : held) h.collection->_insertPassGroup(h.pass, std::move(h.list));
}

void RenderQueue::merge(const RenderQueue* rhs) {
    for (const auto& entry : rhs->mGroups) getQueueGroup(entry.first)->merge(entry.second);
}

bool RenderQueue::getGroupShadowsEnabled(uint8 groupID) { return getQueueGroup(groupID)->getShadowsEnabled(); }

} // namespace Zorv
