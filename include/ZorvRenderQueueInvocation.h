/**
 * @file ZorvRenderQueueInvocation.h
 * @brief Named sequences that choose which render queue groups a viewport draws, in what order.
 */
#ifndef ZORV_RENDERQUEUEINVOCATION_H
#define ZORV_RENDERQUEUEINVOCATION_H

#include "ZorvPrerequisites.h"
#include "ZorvIteratorWrappers.h"

#include <vector>

namespace Zorv {

class RenderQueueGroup;

/**
 * @brief One step of a sequence: draw one render queue group, organised and suppressed as asked.
 *
 * Derive from it to draw a group in some other way (`invoke`).
 */
class ZORV_EXPORT RenderQueueInvocation {
public:
    /// The invocation name render queue listeners are given while shadow textures are drawn.
    static const String RENDER_QUEUE_INVOCATION_SHADOWS;

    RenderQueueInvocation(uint8 renderQueueGroupID, const String& invocationName = "");
    virtual ~RenderQueueInvocation();
    virtual uint8 getRenderQueueGroupID() const { return mRenderQueueGroupID; }
    virtual const String& getInvocationName() const { return mInvocationName; }
    /// How solids are organised (`QueuedRenderableCollection::OrganisationMode`; pass groups by default).
    virtual void setSolidsOrganisation(uint8 org) { mSolidsOrganisation = org; }
    virtual uint8 getSolidsOrganisation() const { return mSolidsOrganisation; }
    virtual void setSuppressShadows(bool suppress) { mSuppressShadows = suppress; }
    virtual bool getSuppressShadows() const { return mSuppressShadows; }
    virtual void setSuppressRenderStateChanges(bool suppress) { mSuppressRenderStateChanges = suppress; }
    virtual bool getSuppressRenderStateChanges() const { return mSuppressRenderStateChanges; }
    /// Draws `group` through `targetSceneManager` with this invocation's suppression flags.
    virtual void invoke(RenderQueueGroup* group, SceneManager* targetSceneManager);

protected:
    uint8 mRenderQueueGroupID;
    String mInvocationName;
    uint8 mSolidsOrganisation = 1;
    bool mSuppressShadows = false;
    bool mSuppressRenderStateChanges = false;
};

/// An ordered list of invocations; owns them.
class ZORV_EXPORT RenderQueueInvocationSequence {
public:
    explicit RenderQueueInvocationSequence(const String& name);
    virtual ~RenderQueueInvocationSequence();
    RenderQueueInvocationSequence(const RenderQueueInvocationSequence&) = delete;
    RenderQueueInvocationSequence& operator=(const RenderQueueInvocationSequence&) = delete;

    const String& getName() const { return mName; }
    /// Appends a new invocation and returns it.
    RenderQueueInvocation* add(uint8 renderQueueGroupID, const String& invocationName);
    /// Appends an invocation made by the caller; the sequence takes ownership.
    void add(RenderQueueInvocation* i);
    size_t size() const { return mInvocations.size(); }
    /// Deletes every invocation.
    void clear();
    /// Throws `ItemIdentityException` for an index out of range.
    RenderQueueInvocation* get(size_t index);
    /// Deletes the invocation at an index; throws `ItemIdentityException` when out of range.
    void remove(size_t index);

    typedef std::vector<RenderQueueInvocation*> RenderQueueInvocationList;
    typedef VectorIterator<RenderQueueInvocationList> RenderQueueInvocationIterator;
    RenderQueueInvocationIterator iterator() {
        return RenderQueueInvocationIterator(mInvocations.begin(), mInvocations.end());
    }

protected:
    String mName;
    std::vector<RenderQueueInvocation*> mInvocations;
};

} // namespace Zorv

#endif
