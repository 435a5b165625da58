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
 * Owned by the render system that created it.
 */
class ZORV_EXPORT RenderWindow : public RenderTarget {
public:
    RenderWindow();
    ~RenderWindow() override;

    /// Creates the window; called by the render system.
    virtual void create(const String& name, unsigned int width, unsigned int height, bool fullScreen,
                        const NameValuePairList* miscParams) = 0;
    virtual void destroy() = 0;
    virtual void resize(unsigned int width, unsigned int height) = 0;
    virtual void reposition(int left, int top) = 0;
    virtual bool isClosed() const = 0;
    virtual bool isVisible() const { return true; }
    virtual bool isFullScreen() const { return mIsFullScreen; }
    /// Active only while visible.
    bool isActive() const override { return mActive && isVisible(); }

    bool isPrimary() const override { return mIsPrimary; }
    /// Marks the first window of the application; set by `Root`.
    virtual void _setPrimary() { mIsPrimary = true; }

protected:
    bool mIsFullScreen = false;
    bool mIsPrimary = false;
    int mLeft = 0;
    int mTop = 0;
};

} // namespace Zorv

#endif
