/**
 * @file ZorvLodListener.h
 * @brief Told when a movable object, an entity's mesh or a sub-entity's material changes its level of detail.
 */
#ifndef ZORV_LODLISTENER_H
#define ZORV_LODLISTENER_H

#include "ZorvPrerequisites.h"

namespace Zorv {

class Entity;
class SubEntity;

/// A movable object found a new level of detail for a camera.
struct MovableObjectLodChangedEvent {
    MovableObject* movableObject;
    Camera* camera;
};

/// An entity chose a mesh level of detail; a listener may change `newLodIndex`.
struct EntityMeshLodChangedEvent {
    Entity* entity;
    Camera* camera;
    Real lodValue;
    unsigned short previousLodIndex;
    unsigned short newLodIndex;
};

/// A sub-entity chose a material level of detail; a listener may change `newLodIndex`.
struct EntityMaterialLodChangedEvent {
    SubEntity* subEntity;
    Camera* camera;
    Real lodValue;
    unsigned short previousLodIndex;
    unsigned short newLodIndex;
};

/**
 * @brief Hears level-of-detail changes: the pre-queue calls come at once (and may veto or change them),
 * the post-queue calls when the scene manager handles its queued events after the frame.
 *
 * Registered with `SceneManager::addLodListener` (not owned).
 */
class ZORV_EXPORT LodListener {
public:
    LodListener() = default;
    virtual ~LodListener();
    /// Return false to keep the event out of the queue.
    virtual bool prequeueMovableObjectLodChanged(const MovableObjectLodChangedEvent&) { return false; }
    virtual void postqueueMovableObjectLodChanged(const MovableObjectLodChangedEvent&) {}
    virtual bool prequeueEntityMeshLodChanged(EntityMeshLodChangedEvent&) { return false; }
    virtual void postqueueEntityMeshLodChanged(const EntityMeshLodChangedEvent&) {}
    virtual bool prequeueEntityMaterialLodChanged(EntityMaterialLodChangedEvent&) { return false; }
    virtual void postqueueEntityMaterialLodChanged(const EntityMaterialLodChangedEvent&) {}
};

} // namespace Zorv

#endif
