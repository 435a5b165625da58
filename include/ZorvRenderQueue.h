/**
 * @file ZorvRenderQueue.h
 * @brief Collects the renderables found visible for one viewport render, by group and priority.
 */
#ifndef ZORV_RENDERQUEUE_H
#define ZORV_RENDERQUEUE_H

#include "ZorvPrerequisites.h"

#include <map>
#include <vector>

namespace Zorv {

class Renderable;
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
 * @brief The renderables to draw for one viewport render, kept by queue group and priority.
 *
 * The scene manager fills it through `processVisibleObject` during the visibility search. Within
 * a group and priority the renderables are kept in the order they arrived; sorting them by pass
 * and depth comes with materials.
 */
class ZORV_EXPORT RenderQueue {
public:
    typedef std::vector<Renderable*> RenderableList;
    typedef std::map<ushort, RenderableList> PriorityMap;

    RenderQueue();
    virtual ~RenderQueue();
    RenderQueue(const RenderQueue&) = delete;
    RenderQueue& operator=(const RenderQueue&) = delete;

    /// Queues `pRend` (not owned) in a group at a priority; the group is created when missing.
    void addRenderable(Renderable* pRend, uint8 groupID, ushort priority);
    void addRenderable(Renderable* pRend, uint8 groupID);
    void addRenderable(Renderable* pRend);

    uint8 getDefaultQueueGroup() const { return mDefaultQueueGroup; }
    void setDefaultQueueGroup(uint8 grp) { mDefaultQueueGroup = grp; }
    ushort getDefaultRenderablePriority() const { return mDefaultRenderablePriority; }
    void setDefaultRenderablePriority(ushort priority) { mDefaultRenderablePriority = priority; }

    /**
     * @brief Lets a visible object add its renderables, and records its bounds.
     *
     * The object is prepared for the camera first; an object that then turns out not to be
     * visible adds nothing. With `onlyShadowCasters`, an object that casts no shadows adds no
     * renderables but still counts for the in-frustum depth range when it receives shadows.
     */
    void processVisibleObject(MovableObject* mo, Camera* cam, bool onlyShadowCasters,
                              VisibleObjectsBoundsInfo* visibleBounds);

    /// Empties every group (the groups themselves stay unless `destroyPassMaps`).
    void clear(bool destroyPassMaps = false);

    /// Whether shadows are enabled in a group (true for every group created so far).
    bool getGroupShadowsEnabled(uint8 groupID);
    /// The renderables queued in a group, by priority; empty for a group that does not exist.
    const PriorityMap& _getQueuedRenderables(uint8 groupID) const;

private:
    struct Group {
        bool shadowsEnabled = true;
        PriorityMap priorities;
    };
    Group& getGroup(uint8 groupID);

    std::map<uint8, Group> mGroups;
    uint8 mDefaultQueueGroup = QUEUE_GROUP_MAIN;
    ushort mDefaultRenderablePriority = DEFAULT_RENDERABLE_PRIORITY;
};

} // namespace Zorv

#endif
