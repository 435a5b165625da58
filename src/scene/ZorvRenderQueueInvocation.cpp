/*
 * Replays queue groups under chosen settings. An invocation names a group, saves the scene
 * manager's two suppression flags, sets its own, has the group drawn, and puts the old values
 * back. A sequence holds invocations in the order they were added and owns them, deleting each on
 * removal, clearing or destruction.
 */
#include "ZorvRenderQueueInvocation.h"

#include "ZorvSceneManager.h"

#include "ZorvException.h"

namespace Zorv {

RenderQueueInvocation::RenderQueueInvocation(uint8 renderQueueGroupID, const String& invocationName)
    : mRenderQueueGroupID(renderQueueGroupID), mInvocationName(invocationName) {}

RenderQueueInvocation::~RenderQueueInvocation() = default;

const String RenderQueueInvocation::RENDER_QUEUE_INVOCATION_SHADOWS = "SHADOWS";

void RenderQueueInvocation::invoke(RenderQueueGroup* group, SceneManager* targetSceneManager) {
    const bool oldShadows = targetSceneManager->_areShadowsSuppressed();
    const bool oldRSChanges = targetSceneManager->_areRenderStateChangesSuppressed();
    // Both flags are overwritten, not combined: an invocation that does not suppress shadows turns
    // suppression off for its own draw, even if it was on before.
    targetSceneManager->_suppressShadows(mSuppressShadows);
    targetSceneManager->_suppressRenderStateChanges(mSuppressRenderStateChanges);
    // Restore the flags even when drawing throws.
    struct Restore {
        SceneManager* sm;
        bool shadows, rsChanges;
        ~Restore() {
            sm->_suppressShadows(shadows);
            sm->_suppressRenderStateChanges(rsChanges);
        }
    } restore{targetSceneManager, oldShadows, oldRSChanges};
    targetSceneManager->_renderQueueGroupObjects(group, mSolidsOrganisation);
}

RenderQueueInvocationSequence::RenderQueueInvocationSequence(const String& name) : mName(name) {}

RenderQueueInvocationSequence::~RenderQueueInvocationSequence() { clear(); }

RenderQueueInvocation* RenderQueueInvocationSequence::add(uint8 renderQueueGroupID, const String& invocationName) {
    RenderQueueInvocation* ret = new RenderQueueInvocation(renderQueueGroupID, invocationName);
    mInvocations.push_back(ret);
    return ret;
}

// Takes ownership, so the invocation must come from new and be added only once; clear() deletes
// every pointer held.
void RenderQueueInvocationSequence::add(RenderQueueInvocation* i) { mInvocations.push_back(i); }

void RenderQueueInvocationSequence::clear() {
    for (RenderQueueInvocation* i : mInvocations) delete i;
    mInvocations.clear();
}

RenderQueueInvocation* RenderQueueInvocationSequence::get(size_t index) {
    if (index >= mInvocations.size())
        ZORV_EXCEPT(Exception::ERR_ITEM_NOT_FOUND, "Index out of bounds", "RenderQueueInvocationSequence::get");
    return mInvocations[index];
}

// Deletes the invocation, so pointers from add() or get() to it go stale. Later ones move down:
// removing index 1 of three makes the old index 2 the new 1.
void RenderQueueInvocationSequence::remove(size_t index) {
    if (index >= mInvocations.size())
        ZORV_EXCEPT(Exception::ERR_ITEM_NOT_FOUND, "Index out of bounds", "RenderQueueInvocationSequence::remove");
    delete mInvocations[index];
    mInvocations.erase(mInvocations.begin() + static_cast<std::ptrdiff_t>(index));
}

} // namespace Zorv
