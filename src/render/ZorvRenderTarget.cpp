#include "ZorvRenderTarget.h"

#include <algorithm>
#include <cstdio>
#include <ctime>
#include <vector>

#include "ZorvException.h"
#include "ZorvImage.h"
#include "ZorvLogManager.h"
#include "ZorvPixelBox.h"
#include "ZorvRenderSystem.h"
#include "ZorvRenderTargetListener.h"
#include "ZorvRoot.h"
#include "ZorvStringConverter.h"
#include "ZorvTimer.h"
#include "ZorvViewport.h"

namespace Zorv {

RenderTargetListener::~RenderTargetListener() = default;
// The callbacks are empty rather than pure, so a listener overrides just the events it needs.
void RenderTargetListener::preRenderTargetUpdate(const RenderTargetEvent&) {}
void RenderTargetListener::postRenderTargetUpdate(const RenderTargetEvent&) {}
void RenderTargetListener::preViewportUpdate(const RenderTargetViewportEvent&) {}
void RenderTargetListener::postViewportUpdate(const RenderTargetViewportEvent&) {}
void RenderTargetListener::viewportAdded(const RenderTargetViewportEvent&) {}
void RenderTargetListener::viewportRemoved(const RenderTargetViewportEvent&) {}

// Starts the clock values at the present, so the first frame is measured from construction.
RenderTarget::RenderTarget() { resetStatistics(); }

// Announces each viewport before deleting it, so registered listeners must still be alive at this
// point.
RenderTarget::~RenderTarget() {
    for (auto& entry : mViewportList) {
        fireViewportRemoved(entry.second);
        delete entry.second;
    }
    mViewportList.clear();

    if (LogManager* lm = LogManager::getSingletonPtr())
        lm->logMessage("Render Target '" + mName + "' " + "Average FPS: " + StringConverter::toString(mStats.avgFPS) +
                           " " + "Best FPS: " + StringConverter::toString(mStats.bestFPS) + " " +
                           "Worst FPS: " + StringConverter::toString(mStats.worstFPS),
                       MESSAGE_TRIVIAL);
    // Null unless now() had to create a timer, and deleting null does nothing.
    delete mOwnTimer;
}

unsigned long RenderTarget::now() {
    // Root's timer when there is a Root; a target made without one keeps its own clock.
    if (Root* root = Root::getSingletonPtr()) {
        if (Timer* t = root->getTimer()) return t->getMilliseconds();
    }
    // Created on first use and then kept, because differences between readings make sense only on
    // one running clock.
    if (!mOwnTimer) mOwnTimer = new Timer();
    return mOwnTimer->getMilliseconds();
}

void RenderTarget::getMetrics(unsigned int& width, unsigned int& height, unsigned int& colourDepth) const {
    width = mWidth;
    height = mHeight;
    colourDepth = mColourDepth;
}

void RenderTarget::update(bool swap) {
    updateImpl();
    if (swap) {
        RenderSystem* rs = Root::getSingletonPtr() ? Root::getSingleton().getRenderSystem() : nullptr;
        // Without a Root or a render system there is no setting to ask, so waiting for the
        // vertical blank is the default.
        swapBuffers(rs ? rs->getWaitForVerticalBlank() : true);
    }
}

// Does nothing by default, which suits a target with no second buffer to show.
void RenderTarget::swapBuffers(bool) {}

void RenderTarget::updateImpl() {
    _beginUpdate();
    _updateAutoUpdatedViewports(true);
    _endUpdate();
}

void RenderTarget::_beginUpdate() {
    // Fires before the counters are zeroed, so a listener can still read the totals of the
    // previous frame.
    firePreUpdate();
    mStats.triangleCount = 0;
    mStats.batchCount = 0;
}

void RenderTarget::_updateAutoUpdatedViewports(bool updateStatistics) {
    for (auto& entry : mViewportList) {
        Viewport* vp = entry.second;
        // Other viewports are drawn only by an explicit call to _updateViewport.
        if (vp->isAutoUpdated()) _updateViewport(vp, updateStatistics);
    }
}

void RenderTarget::_updateViewport(Viewport* viewport, bool updateStatistics) {
    fireViewportPreUpdate(viewport);
    viewport->update();
    // Read after the update, when the viewport has its new counts, and before the post event, so
    // listeners there see them included.
    if (updateStatistics) {
        mStats.triangleCount += viewport->_getNumRenderedFaces();
        mStats.batchCount += viewport->_getNumRenderedBatches();
    }
    fireViewportPostUpdate(viewport);
}

// Looks the viewport up by its Z-order, not by its position in the list, and throws if there is
// none.
void RenderTarget::_updateViewport(int zOrder, bool updateStatistics) {
    auto it = mViewportList.find(zOrder);
    if (it == mViewportList.end())
        ZORV_EXCEPT(Exception::ERR_ITEM_NOT_FOUND, "No viewport with given zorder : " + StringConverter::toString(zOrder),
                    "RenderTarget::_updateViewport");
    _updateViewport(it->second, updateStatistics);
}

void RenderTarget::_endUpdate() {
    // Comes before the timing, so work done by listeners counts toward this frame's time.
    firePostUpdate();
    updateStats();
}

void RenderTarget::updateStats() {
    ++mFrameCount;
    unsigned long thisTime = now();

    unsigned long frameTime = thisTime - mLastTime;
    mLastTime = thisTime;
    mStats.bestFrameTime = std::min(mStats.bestFrameTime, frameTime);
    mStats.worstFrameTime = std::max(mStats.worstFrameTime, frameTime);

    // Rates are computed once more than a second has passed. With 61 frames in 1020 ms, lastFPS is
    // 61 / 1020 * 1000, about 59.8.
    if (thisTime - mLastSecond > 1000) {
        // In Real: frames / milliseconds is below 1 and would be 0 in integers.
        mStats.lastFPS = static_cast<Real>(mFrameCount) / static_cast<Real>(thisTime - mLastSecond) * 1000.0f;
        // Zero means nothing has been measured yet. Later values are halved together, so recent
        // ones weigh more: 60, then 40, gives 50, and a following 30 gives 40.
        if (mStats.avgFPS == 0)
            mStats.avgFPS = mStats.lastFPS;
        else
            mStats.avgFPS = (mStats.avgFPS + mStats.lastFPS) / 2;
        mStats.bestFPS = std::max(mStats.bestFPS, mStats.lastFPS);
        mStats.worstFPS = std::min(mStats.worstFPS, mStats.lastFPS);
        // Opens the next measuring window; the frame count must restart with it.
        mLastSecond = thisTime;
        mFrameCount = 0;
    }
}

void RenderTarget::resetStatistics() {
    // The time marks are set anew as well, or the next frame time would reach back before the
    // reset.
    mStats = FrameStats();
    mLastTime = now();
    mLastSecond = mLastTime;
    mFrameCount = 0;
}

void RenderTarget::getStatistics(float& lastFPS, float& avgFPS, float& bestFPS, float& worstFPS) const {
    lastFPS = mStats.lastFPS;
    avgFPS = mStats.avgFPS;
    bestFPS = mStats.bestFPS;
    worstFPS = mStats.worstFPS;
}

Viewport* RenderTarget::addViewport(Camera* cam, int zOrder, Real left, Real top, Real width, Real height) {
    // Checked before the viewport is created, so a taken Z-order throws without leaving an object
    // behind.
    if (mViewportList.count(zOrder))
        ZORV_EXCEPT(Exception::ERR_INVALID_PARAMETERS,
                    "Can't create another viewport for " + mName + " with Z-Order " +
                        StringConverter::toString(zOrder) + " because a viewport exists with this Z-Order already.",
                    "RenderTarget::addViewport");
    Viewport* vp = new Viewport(cam, this, left, top, width, height, zOrder);
    mViewportList.emplace(zOrder, vp);
    fireViewportAdded(vp);
    return vp;
}

// Takes a position, not a Z-order: with viewports at Z-orders 0 and 5 the valid indexes are 0 and
// 1.
Viewport* RenderTarget::getViewport(unsigned short index) {
    if (index >= mViewportList.size())
        ZORV_EXCEPT(Exception::ERR_INVALID_PARAMETERS,
                    "RenderTarget::getViewport: index " + StringConverter::toString(static_cast<unsigned int>(index)) +
                        " out of range, target '" + mName + "' has " +
                        StringConverter::toString(static_cast<unsigned int>(mViewportList.size())) + " viewports",
                    "RenderTarget::getViewport");
    auto it = mViewportList.begin();
    std::advance(it, index);
    return it->second;
}

// An unknown Z-order is ignored. Listeners are told while the viewport still exists, and they must
// leave its entry in place because the iterator is used afterwards.
void RenderTarget::removeViewport(int zOrder) {
    auto it = mViewportList.find(zOrder);
    if (it == mViewportList.end()) return;
    Viewport* vp = it->second;
    fireViewportRemoved(vp);
    mViewportList.erase(it);
    delete vp;
}

void RenderTarget::removeAllViewports() {
    // Erase before deleting: a listener or the viewport's destructor must not find it listed.
    while (!mViewportList.empty()) {
        // Fetched anew on each pass, since the previous iterator was erased.
        auto it = mViewportList.begin();
        Viewport* vp = it->second;
        fireViewportRemoved(vp);
        mViewportList.erase(it);
        delete vp;
    }
}

void RenderTarget::_notifyCameraRemoved(const Camera* cam) {
    for (auto& entry : mViewportList) {
        Viewport* vp = entry.second;
        // Keeps the viewport but detaches it, so it does not hold on to a camera that is going
        // away. Several viewports may share one camera.
        if (vp->getCamera() == cam) vp->setCamera(nullptr);
    }
}

void RenderTarget::copyContentsToMemory(const PixelBox&, FrameBuffer) {
    ZORV_EXCEPT(Exception::ERR_RENDERING_API,
                "RenderTarget::copyContentsToMemory: target '" + mName + "' cannot be read back",
                "RenderTarget::copyContentsToMemory");
}

void RenderTarget::getCustomAttribute(const String&, void*) {
    ZORV_EXCEPT(Exception::ERR_INVALID_PARAMETERS, "Attribute not found.", "RenderTarget::getCustomAttribute");
}

// Duplicates are not filtered: a listener added twice is called twice, and removeListener takes
// out one entry per call.
void RenderTarget::addListener(RenderTargetListener* listener) { mListeners.push_back(listener); }

void RenderTarget::removeListener(RenderTargetListener* listener) {
    auto it = std::find(mListeners.begin(), mListeners.end(), listener);
    if (it != mListeners.end()) mListeners.erase(it);
}

void RenderTarget::removeAllListeners() { mListeners.clear(); }

// Walked by index: a callback may add listeners without invalidating the walk.
namespace {
// Listeners may add or remove listeners (themselves included) from their handlers: each one on
// the list when the event starts and still on it when its turn comes hears it once.
template <typename Call>
void tellListeners(const RenderTarget::RenderTargetListenerList& listeners, Call call) {
    if (listeners.empty()) return;
    const RenderTarget::RenderTargetListenerList snapshot = listeners;
    for (RenderTargetListener* l : snapshot)
        if (std::find(listeners.begin(), listeners.end(), l) != listeners.end()) call(l);
}
} // namespace

void RenderTarget::firePreUpdate() {
    RenderTargetEvent evt;
    evt.source = this;
    tellListeners(mListeners, [&](RenderTargetListener* l) { l->preRenderTargetUpdate(evt); });
}

void RenderTarget::firePostUpdate() {
    RenderTargetEvent evt;
    evt.source = this;
    tellListeners(mListeners, [&](RenderTargetListener* l) { l->postRenderTargetUpdate(evt); });
}

void RenderTarget::fireViewportPreUpdate(Viewport* vp) {
    RenderTargetViewportEvent evt;
    evt.source = vp;
    tellListeners(mListeners, [&](RenderTargetListener* l) { l->preViewportUpdate(evt); });
}

void RenderTarget::fireViewportPostUpdate(Viewport* vp) {
    RenderTargetViewportEvent evt;
    evt.source = vp;
    tellListeners(mListeners, [&](RenderTargetListener* l) { l->postViewportUpdate(evt); });
}

void RenderTarget::fireViewportAdded(Viewport* vp) {
    RenderTargetViewportEvent evt;
    evt.source = vp;
    tellListeners(mListeners, [&](RenderTargetListener* l) { l->viewportAdded(evt); });
}

void RenderTarget::fireViewportRemoved(Viewport* vp) {
    RenderTargetViewportEvent evt;
    evt.source = vp;
    tellListeners(mListeners, [&](RenderTargetListener* l) { l->viewportRemoved(evt); });
}

// Works only for targets that override copyContentsToMemory; otherwise its exception reaches the
// caller.
void RenderTarget::writeContentsToFile(const String& filename) {
    PixelFormat pf = suggestPixelFormat();
    // Widened to size_t before multiplying, so large targets do not overflow. At 640 x 480 and 4
    // bytes per pixel this is 1228800 bytes.
    std::vector<uchar> data(size_t(mWidth) * mHeight * PixelUtil::getNumElemBytes(pf));
    // Describes the vector's memory, so the readback lands in data, which must live until the
    // image is saved.
    PixelBox pb(mWidth, mHeight, 1, pf, data.data());
    copyContentsToMemory(pb, FRAME_BUFFER_AUTO);
    Image().loadDynamicImage(data.data(), mWidth, mHeight, 1, pf, false).save(filename);
}

String RenderTarget::writeContentsToTimestampedFile(const String& filenamePrefix, const String& filenameSuffix) {
    std::time_t now = std::time(nullptr);
    std::tm local{};
    localtime_r(&now, &local);
    // Comes from Root's timer, not the wall clock; it only helps to tell apart files from the same
    // second and stays 0 without a Root.
    unsigned long ms = 0;
    if (Root* root = Root::getSingletonPtr())
        if (Timer* t = root->getTimer()) ms = t->getMilliseconds() % 1000;
    char stamp[96];
    // Month, day, year, then the time and milliseconds. tm_mon counts from 0 and tm_year from
    // 1900, so a tm_mon of 2 prints as 03.
    std::snprintf(stamp, sizeof(stamp), "%02d%02d%04d_%02d%02d%02d%03lu", local.tm_mon + 1, local.tm_mday,
                  local.tm_year + 1900, local.tm_hour, local.tm_min, local.tm_sec, ms);
    String filename = filenamePrefix + stamp + filenameSuffix;
    writeContentsToFile(filename);
    return filename;
}

} // namespace Zorv
