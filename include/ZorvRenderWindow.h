/**
 * @file ZorvRenderWindow.h
 * @brief A window or window-like surface that shows rendered frames.
 */
#ifndef ZORV_RENDERWINDOW_H
#define ZORV_RENDERWINDOW_H

#include "ZorvRenderTarget.h"

namespace Zorv {

/// What `RenderSystem::_createRenderWindows` needs for one window.
struct RenderWindowDescription {
    String name;
    unsigned int width = 0;
    unsigned int height = 0;
    bool useFullScreen = false;
    NameValuePairList miscParams;
};
typedef std::vector<RenderWindowDescription> RenderWindowDescriptionList;
typedef std::vector<RenderWindow*> RenderWindowList;

/**
 * @brief A render target shown on screen (or an off-screen stand-in for one).
 *
 * Owned by the render system that created it. Active only while active and visible.
 * A window whose size changes calls `_updateDimensions` on its viewports.
 */
class ZORV_EXPORT RenderWindow : public RenderTarget {
public:
    RenderWindow();
    ~RenderWindow() override;

    /// Creates the window; called by the render system.
    virtual void create(const String& name, unsigned int width, unsigned int height, bool fullScreen,
                        const NameValuePairList* miscParams) = 0;
    /// Switches between full screen and windowed; does nothing by default.
    virtual void setFullscreen(bool fullScreen, unsigned int width, unsigned int height);
    virtual void destroy() = 0;
    virtual void resize(unsigned int width, unsigned int height) = 0;
    /// Called by the window system when the window moved or changed size; does nothing by default.
    virtual void windowMovedOrResized();
    virtual void reposition(int left, int top) = 0;
    virtual bool isVisible() const { return true; }
    virtual void setVisible(bool visible);
    virtual bool isClosed() const = 0;
    bool isActive() const override { return mActive && isVisible(); }
    bool isPrimary() const override { return mIsPrimary; }
    virtual bool isFullScreen() const { return mIsFullScreen; }
    /// Size, colour depth and position on screen.
    virtual void getMetrics(unsigned int& width, unsigned int& height, unsigned int& colourDepth, int& left,
                            int& top) const;
    using RenderTarget::getMetrics;

    /// Whether the window stops rendering while it does not have the focus.
    virtual bool isDeactivatedOnFocusChange() const { return mAutoDeactivatedOnFocusChange; }
    virtual void setDeactivateOnFocusChange(bool deactivate) { mAutoDeactivatedOnFocusChange = deactivate; }

    /// Marks the first window of the application; set by `Root`.
    virtual void _setPrimary() { mIsPrimary = true; }

protected:
    bool mIsFullScreen = false;
    bool mIsPrimary = false;
    bool mAutoDeactivatedOnFocusChange = true;
    int mLeft = 0;
    int mTop = 0;
};

} // namespace Zorv

#endif
