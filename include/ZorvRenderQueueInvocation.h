/**
 * @file ZorvRenderQueueInvocation.h
 * @brief Named sequences that choose which render queue groups a viewport draws, in what order.
 */
#ifndef ZORV_RENDERQUEUEINVOCATION_H
#define ZORV_RENDERQUEUEINVOCATION_H

#include "ZorvPrerequisites.h"

namespace Zorv {

/// One step of a sequence: draw one render queue group.
class ZORV_EXPORT RenderQueueInvocation {
public:
    RenderQueueInvocation(uint8 renderQueueGroupID, const String& invocationName = "");
    virtual ~RenderQueueInvocation();
    uint8 getRenderQueueGroupID() const { return mRenderQueueGroupID; }
    const String& getInvocationName() const { return mInvocationName; }

protected:
    uint8 mRenderQueueGroupID;
    String mInvocationName;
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
    /// Throws `InvalidParametersException` for an index out of range.
    RenderQueueInvocation* get(size_t index);
    /// Deletes the invocation at an index; throws `InvalidParametersException` when out of range.
    void remove(size_t index);

protected:
    String mName;
    std::vector<RenderQueueInvocation*> mInvocations;
};

} // namespace Zorv

#endif
