// Root's frame loop: listener dispatch, event times and the per-frame updates.
#include "ZorvRoot.h"

#include "ZorvHardwareBufferManager.h"
#include "ZorvRenderSystem.h"
#include "ZorvTimer.h"
#include "ZorvWorkQueue.h"

namespace Zorv {

FrameListener::~FrameListener() = default;
bool FrameListener::frameStarted(const FrameEvent&) { return true; }
bool FrameListener::frameRenderingQueued(const FrameEvent&) { return true; }
bool FrameListener::frameEnded(const FrameEvent&) { return true; }

// A pending removal is cancelled rather than inserting again: the listener is still in
// mFrameListeners until the next dispatch, and a leftover mark would drop it there.
void Root::addFrameListener(FrameListener* newListener) {
    auto removed = mRemovedFrameListeners.find(newListener);
    if (removed != mRemovedFrameListeners.end())
        mRemovedFrameListeners.erase(removed);
    else
        mFrameListeners.insert(newListener);
}

// Marks the listener and ignores one that was never added. It stays in the set for now, so a
// dispatch already running can still call it.
void Root::removeFrameListener(FrameListener* oldListener) {
    if (mFrameListeners.count(oldListener)) mRemovedFrameListeners.insert(oldListener);
}

namespace {

// Removal is deferred to the start of a dispatch so that a listener may remove itself
// (or another) from inside a callback without disturbing the running walk.
void applyRemovals(std::set<FrameListener*>& listeners, std::set<FrameListener*>& removed) {
    for (FrameListener* l : removed) listeners.erase(l);
    removed.clear();
}

} // namespace

bool Root::_fireFrameStarted(FrameEvent& evt) {
    applyRemovals(mFrameListeners, mRemovedFrameListeners);
    for (FrameListener* l : mFrameListeners)
        if (!l->frameStarted(evt)) return false;
    return true;
}

bool Root::_fireFrameRenderingQueued(FrameEvent& evt) {
    // The count goes up before the listeners run, even if one of them then stops the walk.
    ++mNextFrame;
    applyRemovals(mFrameListeners, mRemovedFrameListeners);
    for (FrameListener* l : mFrameListeners)
        if (!l->frameRenderingQueued(evt)) return false;
    return true;
}

bool Root::_fireFrameEnded(FrameEvent& evt) {
    applyRemovals(mFrameListeners, mRemovedFrameListeners);
    bool ret = true;
    for (FrameListener* l : mFrameListeners) {
        if (!l->frameEnded(evt)) {
            ret = false;
            break;
        }
    }
    // Buffer copies and work queue responses are handled even when a listener ends the loop.
    if (HardwareBufferManager* hbm = HardwareBufferManager::getSingletonPtr()) hbm->_releaseBufferCopies();
    if (mWorkQueue) mWorkQueue->processResponses();
    return ret;
}

bool Root::_fireFrameStarted() {
    FrameEvent evt;
    populateFrameEvent(FETT_STARTED, evt);
    return _fireFrameStarted(evt);
}

bool Root::_fireFrameRenderingQueued() {
    FrameEvent evt;
    populateFrameEvent(FETT_QUEUED, evt);
    return _fireFrameRenderingQueued(evt);
}

bool Root::_fireFrameEnded() {
    FrameEvent evt;
    populateFrameEvent(FETT_ENDED, evt);
    return _fireFrameEnded(evt);
}

bool Root::_updateAllRenderTargets() {
    FrameEvent evt;
    populateFrameEvent(FETT_QUEUED, evt);
    return _updateAllRenderTargets(evt);
}

// The targets are drawn first, then the queued listeners run, and the buffers are swapped after
// that. A listener's false is kept in ret, so the swap and the LOD events still happen.
bool Root::_updateAllRenderTargets(FrameEvent& evt) {
    requireRenderSystem("Cannot update render targets - no render system has been selected.",
                        "Root::_updateAllRenderTargets");
    mActiveRenderer->_updateAllRenderTargets(false);
    bool ret = _fireFrameRenderingQueued(evt);
    mActiveRenderer->_swapAllRenderTargetBuffers(mActiveRenderer->getWaitForVerticalBlank());
    for (auto& entry : mSceneManagerEnum->getSceneManagers()) entry.second->_handleLodEvents();
    return ret;
}

// Both times use one clock reading. The FETT_ANY queue gets a stamp whatever the type, while the
// queue for type holds that kind alone and so measures from frame to frame.
void Root::populateFrameEvent(FrameEventTimeType type, FrameEvent& evtToUpdate) {
    unsigned long now = mTimer->getMilliseconds();
    evtToUpdate.timeSinceLastEvent = calculateEventTime(now, FETT_ANY);
    evtToUpdate.timeSinceLastFrame = calculateEventTime(now, type);
}

// Returns the average gap, in seconds, between the stamps kept for this type. With a smoothing
// time of 0.5 and stamps 1000, 1016 and 1034, none is older than 500 ms and the result is 34 / (2
// * 1000) = 0.017. With a smoothing time of 0, stamp 1000 is dropped and the result is 18 / 1000 =
// 0.018.
Real Root::calculateEventTime(unsigned long now, FrameEventTimeType type) {
    std::deque<unsigned long>& times = mEventTimes[type];
    times.push_back(now);
    // One stamp has no gap to measure. Returning here also protects the end() - 2 below, which
    // needs two entries.
    if (times.size() == 1) return 0;

    // Drop stamps older than the smoothing period, but always keep the last two.
    unsigned long discardThreshold = static_cast<unsigned long>(mFrameSmoothingTime * 1000.0f);
    auto it = times.begin();
    auto end = times.end() - 2;
    while (it != end) {
        if (now - *it > discardThreshold)
            ++it;
        else
            break;
    }
    times.erase(times.begin(), it);

    return Real(times.back() - times.front()) / ((times.size() - 1) * 1000);
}

void Root::clearEventTimes() {
    for (auto& q : mEventTimes) q.clear();
}

bool Root::renderOneFrame() {
    requireRenderSystem("Cannot render a frame - no render system has been selected.", "Root::renderOneFrame");
    if (!_fireFrameStarted()) return false;
    if (!_updateAllRenderTargets()) return false;
    return _fireFrameEnded();
}

// The caller's frame time is kept for the whole frame, so a fixed step is possible. The time since
// the last event is still measured, and measured again before the end callbacks.
bool Root::renderOneFrame(Real timeSinceLastFrame) {
    requireRenderSystem("Cannot render a frame - no render system has been selected.", "Root::renderOneFrame");
    FrameEvent evt;
    evt.timeSinceLastFrame = timeSinceLastFrame;
    unsigned long now = mTimer->getMilliseconds();
    evt.timeSinceLastEvent = calculateEventTime(now, FETT_ANY);
    if (!_fireFrameStarted(evt)) return false;
    if (!_updateAllRenderTargets(evt)) return false;
    now = mTimer->getMilliseconds();
    evt.timeSinceLastEvent = calculateEventTime(now, FETT_ANY);
    return _fireFrameEnded(evt);
}

void Root::startRendering() {
    requireRenderSystem("Cannot start rendering - no render system has been selected.", "Root::startRendering");
    mActiveRenderer->_initRenderTargets();
    // Old stamps would make the pause between two runs count as one long frame.
    clearEventTimes();
    // A request to end made before this point is forgotten; one made during a frame takes effect
    // once that frame is done.
    mQueuedEnd = false;
    while (!mQueuedEnd) {
        // Window messages are pumped by the windows themselves on this platform.
        if (!renderOneFrame()) break;
    }
}

} // namespace Zorv
