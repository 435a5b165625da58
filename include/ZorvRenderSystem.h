/**
 * @file ZorvRenderSystem.h
 * @brief The abstract interface to a graphics device, implemented by render system plug-ins.
 */
#ifndef ZORV_RENDERSYSTEM_H
#define ZORV_RENDERSYSTEM_H

#include "ZorvConfigOptionMap.h"
#include "ZorvRenderWindow.h"

#include <map>

namespace Zorv {

/**
 * @brief Everything that reaches the graphics device goes through a `RenderSystem`.
 *
 * Concrete render systems live in plug-ins that register with `Root::addRenderSystem`.
 * The base keeps the render target registry (owned targets by name, and the same targets
 * ordered by priority for updates).
 */
class ZORV_EXPORT RenderSystem {
public:
    typedef std::map<String, RenderTarget*> RenderTargetMap;
    typedef std::multimap<uint8, RenderTarget*> RenderTargetPriorityMap;

    RenderSystem();
    /// Deletes every target still attached.
    virtual ~RenderSystem();
    RenderSystem(const RenderSystem&) = delete;
    RenderSystem& operator=(const RenderSystem&) = delete;

    /// The render system's unique name, for example "Null Render System".
    virtual const String& getName() const = 0;
    /// The options the application may set before `_initialise`.
    virtual ConfigOptionMap& getConfigOptions() = 0;
    /// Sets an option; throws `InvalidParametersException` for an unknown name or value.
    virtual void setConfigOption(const String& name, const String& value) = 0;
    /// An empty text when the options are consistent, else what is wrong.
    virtual String validateConfigOptions() = 0;

    /// Starts the render system; returns the auto-created window, if one was asked for.
    virtual RenderWindow* _initialise(bool autoCreateWindow, const String& windowTitle = "Zorv Render Window");
    /// Releases the device; destroys every render target.
    virtual void shutdown();

    /// Creates a window (or its off-screen stand-in).
    virtual RenderWindow* _createRenderWindow(const String& name, unsigned int width, unsigned int height,
                                              bool fullScreen, const NameValuePairList* miscParams = nullptr) = 0;
    /// Creates several windows; returns false when any failed.
    virtual bool _createRenderWindows(const RenderWindowDescriptionList& renderWindowDescriptions,
                                      RenderWindowList& createdWindows);

    /// Takes ownership of a target.
    virtual void attachRenderTarget(RenderTarget& target);
    /// The target of that name, or null.
    virtual RenderTarget* getRenderTarget(const String& name);
    /// Gives up a target without deleting it; returns it, or null when absent.
    virtual RenderTarget* detachRenderTarget(const String& name);
    /// Detaches and deletes a target; an absent name is ignored.
    virtual void destroyRenderTarget(const String& name);
    /// Deletes a window.
    virtual void destroyRenderWindow(const String& name) { destroyRenderTarget(name); }

    /// Prepares every target before the rendering loop starts.
    virtual void _initRenderTargets();
    /// Updates every active, auto-updated target in priority order.
    virtual void _updateAllRenderTargets(bool swapBuffers = true);
    /// Swaps every active, auto-updated target's buffers.
    virtual void _swapAllRenderTargetBuffers(bool waitForVSync = true);

    virtual void setWaitForVerticalBlank(bool enabled) { mVSync = enabled; }
    virtual bool getWaitForVerticalBlank() const { return mVSync; }

    /// Number of monitors the window system offers.
    virtual unsigned int getDisplayMonitorCount() const = 0;
    /// Text of a device error number.
    virtual String getErrorDescription(long errorNumber) const = 0;

protected:
    RenderTargetMap mRenderTargets;
    RenderTargetPriorityMap mPrioritisedRenderTargets;
    RenderTarget* mActiveRenderTarget = nullptr;
    bool mVSync = true;
};

} // namespace Zorv

#endif
