/**
 * @file ZorvRenderQueueListener.h
 * @brief Told when the scene manager starts and ends drawing each render queue group.
 */
#ifndef ZORV_RENDERQUEUELISTENER_H
#define ZORV_RENDERQUEUELISTENER_H

#include "ZorvPrerequisites.h"

namespace Zorv {

/**
 * @brief Told around the drawing of the render queue groups; may skip or repeat a group.
 *
 * Registered with `SceneManager::addRenderQueueListener` (not owned).
 */
class ZORV_EXPORT RenderQueueListener {
public:
    RenderQueueListener() = default;
    virtual ~RenderQueueListener();
    /// Before any group of a viewport render is drawn.
    virtual void preRenderQueues() {}
    /// After every group of a viewport render was drawn.
    virtual void postRenderQueues() {}
    /// Before a group is drawn; set `skipThisInvocation` to leave it out (its end call is then skipped too).
    virtual void renderQueueStarted(uint8 queueGroupId, const String& invocation, bool& skipThisInvocation) {
        (void)queueGroupId;
        (void)invocation;
        (void)skipThisInvocation;
    }
    /// After a group was drawn; set `repeatThisInvocation` to draw it again.
    virtual void renderQueueEnded(uint8 queueGroupId, const String& invocation, bool& repeatThisInvocation) {
        (void)queueGroupId;
        (void)invocation;
        (void)repeatThisInvocation;
    }
};

} // namespace Zorv

#endif
