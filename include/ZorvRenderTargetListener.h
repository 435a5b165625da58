/**
 * @file ZorvRenderTargetListener.h
 * @brief Callbacks around a render target's update and its viewports.
 */
#ifndef ZORV_RENDERTARGETLISTENER_H
#define ZORV_RENDERTARGETLISTENER_H

#include "ZorvPrerequisites.h"

namespace Zorv {

/// What a target event is about.
struct RenderTargetEvent {
    RenderTarget* source = nullptr;
};

/// What a viewport event is about.
struct RenderTargetViewportEvent {
    Viewport* source = nullptr;
};

/**
 * @brief Told before and after a target renders, around each viewport update, and when viewports
 * come and go. Every callback does nothing by default. Listeners are not owned by the target.
 */
class ZORV_EXPORT RenderTargetListener {
public:
    virtual ~RenderTargetListener();
    virtual void preRenderTargetUpdate(const RenderTargetEvent& evt);
    virtual void postRenderTargetUpdate(const RenderTargetEvent& evt);
    virtual void preViewportUpdate(const RenderTargetViewportEvent& evt);
    virtual void postViewportUpdate(const RenderTargetViewportEvent& evt);
    virtual void viewportAdded(const RenderTargetViewportEvent& evt);
    virtual void viewportRemoved(const RenderTargetViewportEvent& evt);
};

} // namespace Zorv

#endif
