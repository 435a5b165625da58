/**
 * @file ZorvFrameListener.h
 * @brief Per-frame callbacks and the times they receive.
 */
#ifndef ZORV_FRAMELISTENER_H
#define ZORV_FRAMELISTENER_H

#include "ZorvPrerequisites.h"

namespace Zorv {

/// Times handed to frame listeners, in seconds.
struct FrameEvent {
    /// Since the previous frame event of any kind.
    Real timeSinceLastEvent = 0;
    /// Since the previous event of the same kind.
    Real timeSinceLastFrame = 0;
};

/**
 * @brief Receives the three events of every frame; returning false ends the rendering loop.
 *
 * Listeners are not owned by `Root`; remove them before destroying them.
 */
class ZORV_EXPORT FrameListener {
public:
    /// Before the frame's render targets are updated.
    virtual bool frameStarted(const FrameEvent& evt);
    /// After every target was rendered, before the buffers are swapped: a place for CPU work
    /// that overlaps with the GPU.
    virtual bool frameRenderingQueued(const FrameEvent& evt);
    /// After the buffers were swapped.
    virtual bool frameEnded(const FrameEvent& evt);
    virtual ~FrameListener();
};

} // namespace Zorv

#endif
