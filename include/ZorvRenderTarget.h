/**
 * @file ZorvRenderTarget.h
 * @brief Anything that can be rendered into: windows, render textures, multiple render targets.
 */
#ifndef ZORV_RENDERTARGET_H
#define ZORV_RENDERTARGET_H

#include "ZorvPixelFormat.h"
#include "ZorvPrerequisites.h"

#include <map>
#include <vector>

namespace Zorv {

class PixelBox;
class RenderTargetListener;

/**
 * @brief A surface the render system draws into, holding viewports ordered by Z-order.
 *
 * Owned by the render system that created it; viewports are owned by their target and die with
 * it. Targets with a lower priority number are updated first (render textures 2, windows 4).
 * Frame statistics are gathered by `update` and recomputed at most once a second.
 */
class ZORV_EXPORT RenderTarget {
public:
    /// The default priority, used by windows.
    static constexpr uint8 DEFAULT_RT_GROUP = 4;
    /// The priority of render textures and multiple render targets.
    static constexpr uint8 RENDER_TEXTURE_GROUP = 2;

    /// Which buffer `copyContentsToMemory` reads.
    enum FrameBuffer { FRAME_BUFFER_FRONT = 0, FRAME_BUFFER_BACK = 1, FRAME_BUFFER_AUTO = 2 };

    /// Frame statistics; see `resetStatistics` for the starting values.
    struct FrameStats {
        Real lastFPS = 0;
        Real avgFPS = 0;
        Real bestFPS = 0;
        Real worstFPS = 999.0f;
        unsigned long bestFrameTime = 999999;
        unsigned long worstFrameTime = 0;
        size_t triangleCount = 0;
        size_t batchCount = 0;
    };

    typedef std::map<int, Viewport*> ViewportList;
    typedef std::vector<RenderTargetListener*> RenderTargetListenerList;

    RenderTarget();
    /// Fires `viewportRemoved` for and deletes every viewport, then logs the frame rates.
    virtual ~RenderTarget();
    RenderTarget(const RenderTarget&) = delete;
    RenderTarget& operator=(const RenderTarget&) = delete;

    virtual const String& getName() const { return mName; }
    virtual void getMetrics(unsigned int& width, unsigned int& height, unsigned int& colourDepth) const;
    virtual unsigned int getWidth() const { return mWidth; }
    virtual unsigned int getHeight() const { return mHeight; }
    virtual unsigned int getColourDepth() const { return mColourDepth; }

    /// Renders every auto-updated viewport, then swaps the buffers when `swapBuffers` is true.
    virtual void update(bool swapBuffers = true);
    /// Shows what was rendered; does nothing by default.
    virtual void swapBuffers(bool waitForVSync = true);

    /**
     * @brief Adds a viewport showing `cam` (may be null) over a fraction of the target.
     * @throws InvalidParametersException when a viewport with that Z-order exists
     */
    virtual Viewport* addViewport(Camera* cam, int zOrder = 0, Real left = 0.0f, Real top = 0.0f,
                                  Real width = 1.0f, Real height = 1.0f);
    virtual unsigned short getNumViewports() const { return static_cast<unsigned short>(mViewportList.size()); }
    /**
     * @brief The viewport at a position in Z-order.
     * @throws InvalidParametersException when `index` is not below `getNumViewports()`
     */
    virtual Viewport* getViewport(unsigned short index);
    /// Deletes the viewport of that Z-order; an absent one is ignored.
    virtual void removeViewport(int zOrder);
    virtual void removeAllViewports();

    /// The FPS figures of the statistics.
    virtual void getStatistics(float& lastFPS, float& avgFPS, float& bestFPS, float& worstFPS) const;
    virtual const FrameStats& getStatistics() const { return mStats; }
    virtual float getLastFPS() const { return mStats.lastFPS; }
    virtual float getAverageFPS() const { return mStats.avgFPS; }
    virtual float getBestFPS() const { return mStats.bestFPS; }
    virtual float getWorstFPS() const { return mStats.worstFPS; }
    virtual float getBestFrameTime() const { return static_cast<float>(mStats.bestFrameTime); }
    virtual float getWorstFrameTime() const { return static_cast<float>(mStats.worstFrameTime); }
    /// Restores the starting statistics and restarts their clock.
    virtual void resetStatistics();

    /**
     * @brief A render-system-specific value by name, written to `pData`.
     * @throws InvalidParametersException "Attribute not found." for names the target does not know
     */
    virtual void getCustomAttribute(const String& name, void* pData);

    /// Listeners are called in registration order; they are not owned.
    virtual void addListener(RenderTargetListener* listener);
    /// Removes the first registration of `listener`.
    virtual void removeListener(RenderTargetListener* listener);
    virtual void removeAllListeners();

    virtual void setPriority(uint8 priority) { mPriority = priority; }
    virtual uint8 getPriority() const { return mPriority; }
    virtual bool isActive() const { return mActive; }
    virtual void setActive(bool state) { mActive = state; }
    virtual void setAutoUpdated(bool autoupdate) { mAutoUpdate = autoupdate; }
    virtual bool isAutoUpdated() const { return mAutoUpdate; }

    /**
     * @brief Copies the contents into `dst` (converting to its format).
     *
     * Render systems supply it; the base throws `RenderingAPIException` (nothing to read).
     */
    virtual void copyContentsToMemory(const PixelBox& dst, FrameBuffer buffer = FRAME_BUFFER_AUTO);
    /// The pixel format closest to the target's own, for reading it back.
    virtual PixelFormat suggestPixelFormat() const { return PF_A8B8G8R8; }
    /**
     * @brief Reads the target back in `suggestPixelFormat` and saves it through the image codecs.
     * @throws the codec's exception when the file cannot be written or its extension is unknown
     */
    void writeContentsToFile(const String& filename);
    /**
     * @brief Saves to prefix + local date and time ("MMDDYYYY_HHMMSS") + timer milliseconds + suffix.
     * @return the file name written
     */
    virtual String writeContentsToTimestampedFile(const String& filenamePrefix, const String& filenameSuffix);
    /// Whether images rendered here must be flipped vertically for use as textures (false in the base).
    virtual bool requiresTextureFlipping() const { return false; }

    /// Triangles and batches rendered in the last update.
    virtual size_t getTriangleCount() const { return mStats.triangleCount; }
    virtual size_t getBatchCount() const { return mStats.batchCount; }

    /// Viewports showing `cam` lose their camera.
    virtual void _notifyCameraRemoved(const Camera* cam);

    /// Whether this is the first window of the application.
    virtual bool isPrimary() const { return false; }
    virtual bool isHardwareGammaEnabled() const { return mHwGamma; }
    virtual uint getFSAA() const { return mFSAA; }
    virtual const String& getFSAAHint() const { return mFSAAHint; }

    /// The render system's own object behind the target, or null.
    virtual void* _getImpl() { return nullptr; }

    /// The first step of `update`: fires `preRenderTargetUpdate` and zeroes the counts.
    virtual void _beginUpdate();
    /**
     * @brief Updates the viewport of that Z-order.
     * @throws ItemIdentityException when there is none
     */
    virtual void _updateViewport(int zOrder, bool updateStatistics = true);
    /// Updates one viewport between its pre- and post-update events.
    virtual void _updateViewport(Viewport* viewport, bool updateStatistics = true);
    /// Updates every auto-updated viewport in ascending Z-order.
    virtual void _updateAutoUpdatedViewports(bool updateStatistics = true);
    /// The last step of `update`: fires `postRenderTargetUpdate` and updates the statistics.
    virtual void _endUpdate();

protected:
    virtual void firePreUpdate();
    virtual void firePostUpdate();
    virtual void fireViewportPreUpdate(Viewport* vp);
    virtual void fireViewportPostUpdate(Viewport* vp);
    virtual void fireViewportAdded(Viewport* vp);
    virtual void fireViewportRemoved(Viewport* vp);

    /// Renders the viewports: `_beginUpdate`, `_updateAutoUpdatedViewports`, `_endUpdate`.
    virtual void updateImpl();
    void updateStats();

    String mName;
    uint8 mPriority = DEFAULT_RT_GROUP;
    unsigned int mWidth = 0;
    unsigned int mHeight = 0;
    unsigned int mColourDepth = 0;
    bool mActive = true;
    bool mAutoUpdate = true;
    bool mHwGamma = false;
    uint mFSAA = 0;
    String mFSAAHint;

    FrameStats mStats;
    unsigned long mLastTime = 0;
    unsigned long mLastSecond = 0;
    size_t mFrameCount = 0;

    ViewportList mViewportList;
    RenderTargetListenerList mListeners;

private:
    unsigned long now();
    Timer* mOwnTimer = nullptr;
};

} // namespace Zorv

#endif
