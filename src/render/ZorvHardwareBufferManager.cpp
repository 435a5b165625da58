/*
 * Tracks buffers, vertex declarations and bindings, and lends out temporary copies of vertex
 * buffers. A copy moves between two maps: licensed copies are keyed by the copy itself, free ones
 * by their source. Allocation takes a free copy or creates one; release or expiry puts it back,
 * and unused copies are dropped after a run of calls in which free copies outnumbered licensed
 * ones. Destroying a buffer or telling a licensee can call back into the manager, so records leave
 * the maps before either happens. A singleton front forwards to the implementation.
 */
#include "ZorvHardwareBufferManager.h"

#include <cassert>
#include <utility>

#include "ZorvLogManager.h"
#include "ZorvVertexDeclaration.h"

namespace Zorv {

HardwareBufferLicensee::~HardwareBufferLicensee() = default;

HardwareBufferManagerBase::HardwareBufferManagerBase() = default;

// Cuts the links from buffers first, then ends licences, then drops free copies, and destroys
// declarations and bindings last. Since mMgr is already null, buffers that die along the way do
// not call back.
HardwareBufferManagerBase::~HardwareBufferManagerBase() {
    // Buffers may outlive the manager through shared pointers held elsewhere; they must not
    // report back to it once it is gone.
    for (HardwareVertexBuffer* vb : mVertexBuffers) vb->mMgr = nullptr;
    for (HardwareIndexBuffer* ib : mIndexBuffers) ib->mMgr = nullptr;
    mVertexBuffers.clear();
    mIndexBuffers.clear();

    // The licences move to a local list before anyone is told, so a licensee that calls back finds
    // no half-processed map. The list also keeps the copies alive during the callbacks.
    std::vector<VertexBufferLicense> ended;
    ended.reserve(mTempVertexBufferLicenses.size());
    for (auto& entry : mTempVertexBufferLicenses) ended.push_back(std::move(entry.second));
    mTempVertexBufferLicenses.clear();
    notifyLicensees(ended);
    ended.clear();
    // Swapped out first so that the member map is already empty while the copies are destroyed.
    FreeTemporaryVertexBufferMap freeCopies;
    freeCopies.swap(mFreeTempVertexBufferMap);
    freeCopies.clear();

    for (VertexDeclaration* decl : mVertexDeclarations) destroyVertexDeclarationImpl(decl);
    mVertexDeclarations.clear();
    for (VertexBufferBinding* binding : mVertexBufferBindings) destroyVertexBufferBindingImpl(binding);
    mVertexBufferBindings.clear();
}

// The manager keeps ownership of the returned pointer: it is deleted by destroyVertexDeclaration()
// or, failing that, with the manager.
VertexDeclaration* HardwareBufferManagerBase::createVertexDeclaration() {
    VertexDeclaration* decl = createVertexDeclarationImpl();
    decl->mCreator = this;
    mVertexDeclarations.insert(decl);
    return decl;
}

void HardwareBufferManagerBase::destroyVertexDeclaration(VertexDeclaration* decl) {
    // Only a pointer still in the set is destroyed, so an unknown one or a repeated call is
    // ignored.
    if (mVertexDeclarations.erase(decl)) destroyVertexDeclarationImpl(decl);
}

// Owned by the manager in the same way as a declaration; callers must not delete it.
VertexBufferBinding* HardwareBufferManagerBase::createVertexBufferBinding() {
    VertexBufferBinding* binding = createVertexBufferBindingImpl();
    mVertexBufferBindings.insert(binding);
    return binding;
}

void HardwareBufferManagerBase::destroyVertexBufferBinding(VertexBufferBinding* binding) {
    if (mVertexBufferBindings.erase(binding)) destroyVertexBufferBindingImpl(binding);
}

VertexDeclaration* HardwareBufferManagerBase::createVertexDeclarationImpl() { return new VertexDeclaration(); }
void HardwareBufferManagerBase::destroyVertexDeclarationImpl(VertexDeclaration* decl) { delete decl; }
VertexBufferBinding* HardwareBufferManagerBase::createVertexBufferBindingImpl() { return new VertexBufferBinding(); }
void HardwareBufferManagerBase::destroyVertexBufferBindingImpl(VertexBufferBinding* binding) { delete binding; }

// Creates a buffer with the same vertex size and count but does not copy the contents.
HardwareVertexBufferSharedPtr HardwareBufferManagerBase::makeBufferCopy(const HardwareVertexBufferSharedPtr& source,
                                                                        HardwareBuffer::Usage usage,
                                                                        bool useShadowBuffer) {
    return createVertexBuffer(source->getVertexSize(), source->getNumVertices(), usage, useShadowBuffer);
}

void HardwareBufferManagerBase::registerVertexBufferSourceAndCopy(const HardwareVertexBufferSharedPtr& sourceBuffer,
                                                                  const HardwareVertexBufferSharedPtr& copy) {
    // The source is only a raw key, so the pool does not keep it alive, while the copy is held by
    // a shared pointer. One source may have several free copies.
    mFreeTempVertexBufferMap.emplace(sourceBuffer.get(), copy);
}

// Reuses a free copy of this source if there is one, otherwise creates one. Without copyData, a
// reused copy is not refreshed from the source.
HardwareVertexBufferSharedPtr HardwareBufferManagerBase::allocateVertexBufferCopy(
    const HardwareVertexBufferSharedPtr& sourceBuffer, BufferLicenseType licenseType,
    HardwareBufferLicensee* licensee, bool copyData) {
    HardwareVertexBufferSharedPtr vbuf;
    auto free = mFreeTempVertexBufferMap.find(sourceBuffer.get());
    if (free == mFreeTempVertexBufferMap.end()) {
        // Created with a shadow, so the copy can be read although its usage is write-only.
        vbuf = makeBufferCopy(sourceBuffer, HardwareBuffer::USAGE_DYNAMIC_WRITE_ONLY_DISCARDABLE, true);
    } else {
        // Moved out before the erase, which would otherwise drop the pool's reference along with
        // the buffer.
        vbuf = std::move(free->second);
        mFreeTempVertexBufferMap.erase(free);
    }
    // Copy before recording the licence, so that a failed copy leaves no licence behind.
    if (copyData) vbuf->copyData(*sourceBuffer);
    // The licence holds its own reference, so the raw key stays valid even if the caller drops the
    // returned pointer. The licensee is a plain pointer and must live until the licence ends.
    mTempVertexBufferLicenses[vbuf.get()] =
        VertexBufferLicense{sourceBuffer.get(), licenseType, EXPIRED_DELAY_FRAME_THRESHOLD, vbuf, licensee};
    return vbuf;
}

// Expects records already taken out of the licence map. Their shared pointers keep each buffer
// alive during its callback; a null licensee is skipped.
void HardwareBufferManagerBase::notifyLicensees(std::vector<VertexBufferLicense>& ended) {
    for (VertexBufferLicense& vbl : ended)
        if (vbl.licensee) vbl.licensee->licenseExpired(vbl.buffer.get());
}

// Ends a licence early, whatever its type, and returns the copy to the pool. A buffer without a
// licence is ignored.
void HardwareBufferManagerBase::releaseVertexBufferCopy(const HardwareVertexBufferSharedPtr& bufferCopy) {
    auto i = mTempVertexBufferLicenses.find(bufferCopy.get());
    if (i == mTempVertexBufferLicenses.end()) return;
    // Take the record out first: the licensee may drop the caller's pointer or call back in.
    VertexBufferLicense vbl = std::move(i->second);
    mTempVertexBufferLicenses.erase(i);
    // The reference is copied and not moved, because vbl.buffer is still needed for the callback
    // below.
    mFreeTempVertexBufferMap.emplace(vbl.originalBufferPtr, vbl.buffer);
    if (vbl.licensee) vbl.licensee->licenseExpired(vbl.buffer.get());
}

// Restarts the countdown that _releaseBufferCopies() runs down. A copy whose licence has already
// ended is left alone.
void HardwareBufferManagerBase::touchVertexBufferCopy(const HardwareVertexBufferSharedPtr& bufferCopy) {
    auto i = mTempVertexBufferLicenses.find(bufferCopy.get());
    if (i != mTempVertexBufferLicenses.end()) i->second.expiredDelay = EXPIRED_DELAY_FRAME_THRESHOLD;
}

void HardwareBufferManagerBase::_freeUnusedBufferCopies() {
    // Destroying a buffer calls back into the manager, so the doomed copies leave the pool first
    // and are destroyed once no iterator is held.
    std::vector<HardwareVertexBufferSharedPtr> doomed;
    for (auto i = mFreeTempVertexBufferMap.begin(); i != mFreeTempVertexBufferMap.end();) {
        // A count of one means that only the pool holds the copy. Copies still referenced
        // elsewhere stay, so they can be handed out again.
        if (i->second.useCount() <= 1) {
            doomed.push_back(std::move(i->second));
            i = mFreeTempVertexBufferMap.erase(i);
        } else {
            ++i;
        }
    }
    // Counted before the clear, which empties the list.
    const size_t numFreed = doomed.size();
    // Each destroyed buffer can reach _forceReleaseBufferCopies(), which searches and erases from
    // the same map walked above.
    doomed.clear();
    // Logging is optional here, since the manager can run without a LogManager.
    if (LogManager* lm = LogManager::getSingletonPtr()) {
        if (numFreed)
            lm->logMessage("HardwareBufferManager: Freed " + std::to_string(numFreed) +
                               " unused temporary vertex buffers.",
                           MESSAGE_TRIVIAL);
        else
            lm->logMessage("HardwareBufferManager: No unused temporary vertex buffers found.", MESSAGE_TRIVIAL);
    }
}

// Each call is one step of the countdown for automatic licences; other types are left until
// released explicitly or until their source goes. With forceFreeUnused, automatic licences end at
// once and the pool is emptied of unused copies.
void HardwareBufferManagerBase::_releaseBufferCopies(bool forceFreeUnused) {
    // Both counts are taken before any licence expires, so copies returned by this call do not yet
    // count as unused.
    const size_t numUnused = mFreeTempVertexBufferMap.size();
    const size_t numUsed = mTempVertexBufferLicenses.size();

    std::vector<VertexBufferLicense> expired;
    for (auto i = mTempVertexBufferLicenses.begin(); i != mTempVertexBufferLicenses.end();) {
        VertexBufferLicense& vbl = i->second;
        if (vbl.licenseType != LICENSE_AUTOMATIC_RELEASE) {
            ++i;
            continue;
        }
        if (!forceFreeUnused) {
            // A delay of 3 becomes 2, then 1, and the third call finds 1 and lets the licence
            // expire. A delay of 0 expires at once without wrapping below zero.
            const size_t before = vbl.expiredDelay;
            if (before > 0) --vbl.expiredDelay;
            if (before > 1) {
                ++i;
                continue;
            }
        }
        // Must come before the move in the next step, which empties vbl.buffer.
        mFreeTempVertexBufferMap.emplace(vbl.originalBufferPtr, vbl.buffer);
        expired.push_back(std::move(vbl));
        i = mTempVertexBufferLicenses.erase(i);
    }
    // Callbacks wait until the loop is over, because a licensee may allocate or release copies and
    // so upset the iterator.
    notifyLicensees(expired);
    expired.clear();

    if (forceFreeUnused) {
        _freeUnusedBufferCopies();
        mUnderUsedFrameCount = 0;
    } else if (numUsed >= numUnused) {
        mUnderUsedFrameCount = 0;
    } else if (++mUnderUsedFrameCount >= UNDER_USED_FRAME_THRESHOLD) {
        _freeUnusedBufferCopies();
        mUnderUsedFrameCount = 0;
    }
}

void HardwareBufferManagerBase::_forceReleaseBufferCopies(const HardwareVertexBufferSharedPtr& sourceBuffer) {
    _forceReleaseBufferCopies(sourceBuffer.get());
}

// Ends every licence on copies of this source, whatever its type, and drops its free copies. The
// pointer is only compared and not followed, so it may belong to a buffer that is being destroyed.
void HardwareBufferManagerBase::_forceReleaseBufferCopies(HardwareVertexBuffer* sourceBuffer) {
    std::vector<VertexBufferLicense> ended;
    for (auto i = mTempVertexBufferLicenses.begin(); i != mTempVertexBufferLicenses.end();) {
        if (i->second.originalBufferPtr == sourceBuffer) {
            // These copies do not go back to the pool, where they would be filed under a source
            // that may be about to vanish.
            ended.push_back(std::move(i->second));
            i = mTempVertexBufferLicenses.erase(i);
        } else {
            ++i;
        }
    }
    // Holds the free copies until the function returns, so none is destroyed while the range is
    // being erased.
    std::vector<HardwareVertexBufferSharedPtr> doomed;
    auto range = mFreeTempVertexBufferMap.equal_range(sourceBuffer);
    for (auto i = range.first; i != range.second; ++i) doomed.push_back(std::move(i->second));
    mFreeTempVertexBufferMap.erase(range.first, range.second);
    notifyLicensees(ended);
}

void HardwareBufferManagerBase::_notifyVertexBufferDestroyed(HardwareVertexBuffer* buf) {
    // A buffer that is not registered is ignored. For a registered one, its copies go too, as
    // their key would otherwise point at freed memory and could match a new buffer at the same
    // address.
    if (mVertexBuffers.erase(buf)) _forceReleaseBufferCopies(buf);
}

// Index buffers have no temporary copies, so leaving the set is enough.
void HardwareBufferManagerBase::_notifyIndexBufferDestroyed(HardwareIndexBuffer* buf) { mIndexBuffers.erase(buf); }

// HardwareBufferManager: every operation goes to the implementation.

HardwareBufferManager* HardwareBufferManager::msSingleton = nullptr;

// The assertion is gone when NDEBUG is defined, so code that may run without a manager should use
// getSingletonPtr() and test for null.
HardwareBufferManager& HardwareBufferManager::getSingleton() {
    assert(msSingleton);
    return *msSingleton;
}
HardwareBufferManager* HardwareBufferManager::getSingletonPtr() { return msSingleton; }

// Stores the implementation without taking care of its deletion; the derived class that supplied
// it does that.
HardwareBufferManager::HardwareBufferManager(HardwareBufferManagerBase* imp) : mImpl(imp) {
    assert(!msSingleton && "a second HardwareBufferManager was created");
    msSingleton = this;
}

HardwareBufferManager::~HardwareBufferManager() {
    // The test leaves the pointer alone if another manager has since taken its place.
    if (msSingleton == this) msSingleton = nullptr;
}

// Like the forwards below, this needs mImpl to be valid, so none may be used once the derived
// destructor has deleted it.
HardwareVertexBufferSharedPtr HardwareBufferManager::createVertexBuffer(size_t vertexSize, size_t numVerts,
                                                                        HardwareBuffer::Usage usage,
                                                                        bool useShadowBuffer) {
    return mImpl->createVertexBuffer(vertexSize, numVerts, usage, useShadowBuffer);
}
HardwareIndexBufferSharedPtr HardwareBufferManager::createIndexBuffer(HardwareIndexBuffer::IndexType itype,
                                                                      size_t numIndexes, HardwareBuffer::Usage usage,
                                                                      bool useShadowBuffer) {
    return mImpl->createIndexBuffer(itype, numIndexes, usage, useShadowBuffer);
}
RenderToVertexBufferSharedPtr HardwareBufferManager::createRenderToVertexBuffer() {
    return mImpl->createRenderToVertexBuffer();
}
VertexDeclaration* HardwareBufferManager::createVertexDeclaration() { return mImpl->createVertexDeclaration(); }
void HardwareBufferManager::destroyVertexDeclaration(VertexDeclaration* decl) { mImpl->destroyVertexDeclaration(decl); }
VertexBufferBinding* HardwareBufferManager::createVertexBufferBinding() { return mImpl->createVertexBufferBinding(); }
void HardwareBufferManager::destroyVertexBufferBinding(VertexBufferBinding* binding) {
    mImpl->destroyVertexBufferBinding(binding);
}
HardwareVertexBufferSharedPtr HardwareBufferManager::makeBufferCopy(const HardwareVertexBufferSharedPtr& source,
                                                                    HardwareBuffer::Usage usage, bool useShadowBuffer) {
    return mImpl->makeBufferCopy(source, usage, useShadowBuffer);
}
void HardwareBufferManager::registerVertexBufferSourceAndCopy(const HardwareVertexBufferSharedPtr& sourceBuffer,
                                                              const HardwareVertexBufferSharedPtr& copy) {
    mImpl->registerVertexBufferSourceAndCopy(sourceBuffer, copy);
}
// The returned copy is licensed; it goes back through releaseVertexBufferCopy() or, for automatic
// licences, by expiry.
HardwareVertexBufferSharedPtr HardwareBufferManager::allocateVertexBufferCopy(
    const HardwareVertexBufferSharedPtr& sourceBuffer, BufferLicenseType licenseType,
    HardwareBufferLicensee* licensee, bool copyData) {
    return mImpl->allocateVertexBufferCopy(sourceBuffer, licenseType, licensee, copyData);
}
void HardwareBufferManager::releaseVertexBufferCopy(const HardwareVertexBufferSharedPtr& bufferCopy) {
    mImpl->releaseVertexBufferCopy(bufferCopy);
}
void HardwareBufferManager::touchVertexBufferCopy(const HardwareVertexBufferSharedPtr& bufferCopy) {
    mImpl->touchVertexBufferCopy(bufferCopy);
}
void HardwareBufferManager::_freeUnusedBufferCopies() { mImpl->_freeUnusedBufferCopies(); }
// Every call advances the countdowns, so calling it more often shortens the life of untouched
// automatic licences.
void HardwareBufferManager::_releaseBufferCopies(bool forceFreeUnused) { mImpl->_releaseBufferCopies(forceFreeUnused); }
void HardwareBufferManager::_forceReleaseBufferCopies(const HardwareVertexBufferSharedPtr& sourceBuffer) {
    mImpl->_forceReleaseBufferCopies(sourceBuffer);
}
void HardwareBufferManager::_forceReleaseBufferCopies(HardwareVertexBuffer* sourceBuffer) {
    mImpl->_forceReleaseBufferCopies(sourceBuffer);
}
void HardwareBufferManager::_notifyVertexBufferDestroyed(HardwareVertexBuffer* buf) {
    mImpl->_notifyVertexBufferDestroyed(buf);
}
// Buffers hold a pointer to the implementation and report to it directly, so their destruction
// does not depend on this front.
void HardwareBufferManager::_notifyIndexBufferDestroyed(HardwareIndexBuffer* buf) {
    mImpl->_notifyIndexBufferDestroyed(buf);
}
size_t HardwareBufferManager::getVertexBufferCount() const { return mImpl->getVertexBufferCount(); }
size_t HardwareBufferManager::getIndexBufferCount() const { return mImpl->getIndexBufferCount(); }
size_t HardwareBufferManager::getFreeTempVertexBufferCount() const { return mImpl->getFreeTempVertexBufferCount(); }
size_t HardwareBufferManager::getLicensedTempVertexBufferCount() const {
    return mImpl->getLicensedTempVertexBufferCount();
}

} // namespace Zorv
