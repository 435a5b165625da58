/**
 * @file ZorvRenderTarget.h
 * @brief Anything that can be rendered into: windows, render textures.
 */
#ifndef ZORV_RENDERTARGET_H
#define ZORV_RENDERTARGET_H

#include "ZorvPrerequisites.h"

namespace Zorv {

/**
 * @brief A surface the render system draws into; owned by the render system.
 *
 * Targets with a lower priority number are updated first (render textures 2, windows 4).
 */
class ZORV_EXPORT RenderTarget {
public:
    /// The default priority, used by windows.
    static const uint8 DEFAULT_RT_GROUP = 4;
    /// The priority of render textures and multiple render targets.
    static const uint8 RENDER_TEXTURE_GROUP = 2;

    RenderTarget();
    virtual ~RenderTarget();
    RenderTarget(const RenderTarget&) = delete;
    RenderTarget& operator=(const RenderTarget&) = delete;

    virtual const String& getName() const { return mName; }
    virtual void getMetrics(unsigned int& width, unsigned int& height, unsigned int& colourDepth) const;
    virtual unsigned int getWidth() const { return mWidth; }
    virtual unsigned int getHeight() const { return mHeight; }
    virtual unsigned int getColourDepth() const { return mColourDepth; }

    /// Renders the target's contents, then swaps its buffers when `swapBuffers` is true.
    virtual void update(bool swapBuffers = true);
    /// Shows what was rendered; does nothing by default.
    virtual void swapBuffers(bool waitForVSync = true);

    virtual void setPriority(uint8 priority) { mPriority = priority; }
    virtual uint8 getPriority() const { return mPriority; }
    virtual bool isActive() const { return mActive; }
    virtual void setActive(bool state) { mActive = state; }
    virtual void setAutoUpdated(bool autoupdate) { mAutoUpdate = autoupdate; }
    virtual bool isAutoUpdated() const { return mAutoUpdate; }
    /// Whether this is the first window of the application.
    virtual bool isPrimary() const { return false; }

protected:
    /// Draws the target's contents; the base has nothing to draw.
    virtual void updateImpl();

    String mName;
    uint8 mPriority = DEFAULT_RT_GROUP;
    unsigned int mWidth = 0;
    unsigned int mHeight = 0;
    unsigned int mColourDepth = 0;
    bool mActive = true;
    bool mAutoUpdate = true;
};

} // namespace Zorv

#endif
