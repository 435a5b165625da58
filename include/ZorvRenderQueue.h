/**
 * @file ZorvRenderQueue.h
 * @brief Collects the renderables found visible for one viewport render, by group and priority.
 */
#ifndef ZORV_RENDERQUEUE_H
#define ZORV_RENDERQUEUE_H

#include "ZorvPrerequisites.h"
#include "ZorvIteratorWrappers.h"
#include "ZorvRenderQueueSortingGrouping.h"

#include <map>
#include <vector>

namespace Zorv {

class Renderable;
class Technique;
struct VisibleObjectsBoundsInfo;

/// The queue groups the engine itself uses; groups are drawn in ascending id order.
enum RenderQueueGroupID {
    /// Backgrounds; no shadows.
    QUEUE_GROUP_BACKGROUND = 0,
    /// Skies drawn before everything else.
    QUEUE_GROUP_SKIES_EARLY = 5,
    /// A scene manager's world geometry by default.
    QUEUE_GROUP_WORLD_GEOMETRY = 25,
    /// The default group of every movable object and of the queue.
    QUEUE_GROUP_MAIN = 50,
    /// Skies drawn after everything else.
    QUEUE_GROUP_SKIES_LATE = 95,
    /// Overlays.
    QUEUE_GROUP_OVERLAY = 100
};

/// The priority renderables get when none is given.
static const ushort DEFAULT_RENDERABLE_PRIORITY = 100;

/**
 * @brief The renderables to draw for one viewport render, by queue group, priority and pass.
 *
 * The scene manager fills it through `processVisibleObject` during the visibility search and
 * drains it group by group in ascending id order (see `RenderQueueGroup`). Groups, priority
 * groups and pass groupings persist from frame to frame; `clear` only empties them unless asked
 * to destroy them.
 *
 * Every live queue is known to the library, so that passes whose hash changes or that are
 * deleted are taken out of all of them (other scene managers, a paused queue) before it happens.
 */
class ZORV_EXPORT RenderQueue {
public:
    typedef std::map<uint8, RenderQueueGroup*> RenderQueueGroupMap;
    typedef MapIterator<RenderQueueGroupMap> QueueGroupIterator;
    typedef ConstMapIterator<RenderQueueGroupMap> ConstQueueGroupIterator;

    /// Told about each renderable before it is queued; may veto it or change its technique.
    class ZORV_EXPORT RenderableListener {
    public:
        virtual ~RenderableListener();
        /// Returns false to keep `rend` out of the queue; `ppTech` may be replaced.
        virtual bool renderableAboutToQueue(Renderable* rend, uint8 groupID, ushort priority, Technique** ppTech,
                                            RenderQueue* pQueue) = 0;
    };

    RenderQueue();
    virtual ~RenderQueue();
    RenderQueue(const RenderQueue&) = delete;
    RenderQueue& operator=(const RenderQueue&) = delete;

    /// Queues `pRend` (not owned) in a group at a priority; the group is created when missing.
    void addRenderable(Renderable* pRend, uint8 groupID, ushort priority);
    void addRenderable(Renderable* pRend, uint8 groupID);
    void addRenderable(Renderable* pRend);

    /// The group with this id, created when missing.
    RenderQueueGroup* getQueueGroup(uint8 groupID) {
        // Inline: every queued renderable asks, twice.
        if (RenderQueueGroup* known = mGroupByID[groupID]) return known;
        return createQueueGroup(groupID);
    }

    uint8 getDefaultQueueGroup() const { return mDefaultQueueGroup; }
    void setDefaultQueueGroup(uint8 grp) { mDefaultQueueGroup = grp; }
    ushort getDefaultRenderablePriority() const { return mDefaultRenderablePriority; }
    void setDefaultRenderablePriority(ushort priority) { mDefaultRenderablePriority = priority; }

    /// Each flag is stored and passed on to every existing group and priority group.
    void setSplitPassesByLightingType(bool split);
    bool getSplitPassesByLightingType() const { return mSplitPassesByLightingType; }
    void setSplitNoShadowPasses(bool split);
    bool getSplitNoShadowPasses() const { return mSplitNoShadowPasses; }
    void setShadowCastersCannotBeReceivers(bool ind);
    bool getShadowCastersCannotBeReceivers() const { return mShadowCastersCannotBeReceivers; }

    /**
     * @brief Lets a visible object add its renderables, and records its bounds.
     *
     * The object is prepared for the camera first; an object that then turns out not to be
     * visible adds nothing. With `onlyShadowCasters`, an object that casts no shadows adds no
     * renderables but still counts for the in-frustum depth range when it receives shadows.
     */
    void processVisibleObject(MovableObject* mo, Camera* cam, bool onlyShadowCasters,
                              VisibleObjectsBoundsInfo* visibleBounds);

    /**
     * @brief Empties every group (the groups themselves stay unless `destroyPassMaps`).
     *
     * Passes with a dirty hash or waiting for deletion are removed from every live queue first,
     * then the pending pass updates run.
     */
    void clear(bool destroyPassMaps = false);

    /// Appends everything queued in `rhs` to this queue.
    void merge(const RenderQueue* rhs);

    QueueGroupIterator _getQueueGroupIterator() { return QueueGroupIterator(mGroups.begin(), mGroups.end()); }
    ConstQueueGroupIterator _getQueueGroupIterator() const {
        return ConstQueueGroupIterator(mGroups.begin(), mGroups.end());
    }

    void setRenderableListener(RenderableListener* listener) { mRenderableListener = listener; }
    RenderableListener* getRenderableListener() const { return mRenderableListener; }

    /// Whether shadows are enabled in a group (created when missing).
    bool getGroupShadowsEnabled(uint8 groupID);

    /**
     * @brief Takes dirty-hash and graveyard passes out of every live queue and runs the pending pass updates.
     *
     * Graveyard passes are dropped; the groups of dirty passes are put back under their new hash,
     * so a queue that is still full (a paused one) loses no renderable.
     */
    static void _processPendingPassUpdates();

private:
    RenderQueueGroup* createQueueGroup(uint8 groupID);

    RenderQueueGroupMap mGroups;
    // Groups live as long as the queue: each ID is looked up in the map once.
    RenderQueueGroup* mGroupByID[256] = {};
    uint8 mDefaultQueueGroup = QUEUE_GROUP_MAIN;
    ushort mDefaultRenderablePriority = DEFAULT_RENDERABLE_PRIORITY;
    bool mSplitPassesByLightingType = false;
    bool mSplitNoShadowPasses = false;
    bool mShadowCastersCannotBeReceivers = false;
    RenderableListener* mRenderableListener = nullptr;
};

} // namespace Zorv

#endif
