// The manager's pool of temporary buffer copies, its licences and the blended-buffer borrower.
#include <gtest/gtest.h>

#include <memory>
#include <vector>

#include "ZorvDefaultHardwareBufferManager.h"
#include "ZorvException.h"
#include "ZorvVertexIndexData.h"

using namespace Zorv;

namespace {

// Keeps raw pointers in the order the licences end. They are there to be compared and hold no
// reference, so recording a buffer doesn't stop the pool from freeing it.
class RecordingLicensee : public HardwareBufferLicensee {
public:
    void licenseExpired(HardwareBuffer* buffer) override { expired.push_back(buffer); }
    std::vector<HardwareBuffer*> expired;
};

class BufferManagerTest : public testing::Test {
protected:
    // Declared first: licences still open at the end are ended when the manager goes.
    RecordingLicensee licensee;
    DefaultHardwareBufferManagerBase mgr;
    // Declared after mgr, which creates it, so it is released first at the end of a test. It
    // counts as one in getVertexBufferCount.
    HardwareVertexBufferSharedPtr source = mgr.createVertexBuffer(12, 4, HardwareBuffer::USAGE_STATIC);
};

} // namespace

TEST_F(BufferManagerTest, UntouchedAutomaticCopyIsTakenBackOnTheFifthFrameAndReused) {
    HardwareVertexBufferSharedPtr copy =
        mgr.allocateVertexBufferCopy(source, HardwareBufferManagerBase::LICENSE_AUTOMATIC_RELEASE, &licensee);
    EXPECT_EQ(copy->getNumVertices(), 4u);
    EXPECT_EQ(copy->getVertexSize(), 12u);
    EXPECT_EQ(mgr.getLicensedTempVertexBufferCount(), 1u);

    // A fresh licence survives four releases and the fifth ends it; the copy then moves from the
    // licensed count to the free count.
    for (int frame = 1; frame <= 4; ++frame) {
        mgr._releaseBufferCopies(false);
        EXPECT_TRUE(licensee.expired.empty()) << "frame " << frame;
    }
    mgr._releaseBufferCopies(false);
    ASSERT_EQ(licensee.expired.size(), 1u);
    EXPECT_EQ(licensee.expired[0], copy.get());
    EXPECT_EQ(mgr.getLicensedTempVertexBufferCount(), 0u);
    EXPECT_EQ(mgr.getFreeTempVertexBufferCount(), 1u);

    const size_t buffers = mgr.getVertexBufferCount();
    // The test still holds the first copy, so an equal pointer shows that the pool handed out the
    // same buffer and not a new one at a recycled address.
    HardwareVertexBufferSharedPtr again =
        mgr.allocateVertexBufferCopy(source, HardwareBufferManagerBase::LICENSE_AUTOMATIC_RELEASE, &licensee);
    EXPECT_EQ(again, copy);
    EXPECT_EQ(mgr.getVertexBufferCount(), buffers);
}

TEST_F(BufferManagerTest, TouchRenewsManualLastsAndReleaseEndsAtOnce) {
    RecordingLicensee automatic, manual;
    HardwareVertexBufferSharedPtr a =
        mgr.allocateVertexBufferCopy(source, HardwareBufferManagerBase::LICENSE_AUTOMATIC_RELEASE, &automatic);
    HardwareVertexBufferSharedPtr m =
        mgr.allocateVertexBufferCopy(source, HardwareBufferManagerBase::LICENSE_MANUAL_RELEASE, &manual);
    // Both copies have the same source, but a copy under licence isn't lent out twice.
    EXPECT_NE(a, m);
    for (int frame = 0; frame < 20; ++frame) {
        // Touches fall on frames 0, 4, 8, 12 and 16. Four releases follow each one, one short of
        // the five that would end the licence.
        if (frame % 4 == 0) mgr.touchVertexBufferCopy(a);
        mgr._releaseBufferCopies(false);
    }
    EXPECT_TRUE(automatic.expired.empty());
    EXPECT_TRUE(manual.expired.empty());

    mgr.releaseVertexBufferCopy(m);
    EXPECT_EQ(manual.expired, std::vector<HardwareBuffer*>{m.get()});
    mgr.releaseVertexBufferCopy(m); // no licence any more: ignored
    EXPECT_EQ(manual.expired.size(), 1u);

    // Forcing ends automatic licences and frees copies nobody holds.
    m.reset();
    mgr._releaseBufferCopies(true);
    EXPECT_EQ(automatic.expired, std::vector<HardwareBuffer*>{a.get()});
    EXPECT_EQ(mgr.getFreeTempVertexBufferCount(), 1u); // `a` is still held here
    a.reset();
    // With the test's handle gone, the pool holds the last reference to the copy, so it can be
    // dropped, and source is the one buffer left.
    mgr._freeUnusedBufferCopies();
    EXPECT_EQ(mgr.getFreeTempVertexBufferCount(), 0u);
    EXPECT_EQ(mgr.getVertexBufferCount(), 1u);
}

TEST_F(BufferManagerTest, DestroyingTheSourceEndsItsLicencesAndDropsItsCopies) {
    HardwareVertexBufferSharedPtr copy =
        mgr.allocateVertexBufferCopy(source, HardwareBufferManagerBase::LICENSE_MANUAL_RELEASE, &licensee);
    HardwareVertexBufferSharedPtr spare = mgr.createVertexBuffer(12, 4, HardwareBuffer::USAGE_STATIC);
    // spare joins the pool as a free copy of source with no licence; after the reset below, the
    // pool alone keeps it alive.
    mgr.registerVertexBufferSourceAndCopy(source, spare);
    spare.reset();
    EXPECT_EQ(mgr.getVertexBufferCount(), 3u);

    // This drops the last handle, since the pool doesn't keep a source alive. Even a manual
    // licence ends with its source.
    source.reset();
    EXPECT_EQ(licensee.expired, std::vector<HardwareBuffer*>{copy.get()});
    EXPECT_EQ(mgr.getFreeTempVertexBufferCount(), 0u);
    EXPECT_EQ(mgr.getLicensedTempVertexBufferCount(), 0u);
    EXPECT_EQ(mgr.getVertexBufferCount(), 1u); // only the copy still held here
}

TEST_F(BufferManagerTest, BlendedBufferInfoBorrowsBindsAndLosesItsCopies) {
    VertexData data(&mgr);
    data.vertexDeclaration->addElement(0, 0, VET_FLOAT3, SEM_POSITION);
    // Position and normal use different sources, so two separate copies will be needed.
    data.vertexDeclaration->addElement(1, 0, VET_FLOAT3, SEM_NORMAL);
    HardwareVertexBufferSharedPtr normals = mgr.createVertexBuffer(12, 4, HardwareBuffer::USAGE_STATIC);
    data.vertexBufferBinding->setBinding(0, source);
    data.vertexBufferBinding->setBinding(1, normals);

    TempBlendedBufferInfo info;
    info.extractFrom(&data);
    EXPECT_FALSE(info.posNormalShareBuffer);
    EXPECT_EQ(info.srcNormalBuffer, normals);
    EXPECT_FALSE(info.buffersCheckedOut());

    info.checkoutTempCopies(true, true);
    ASSERT_TRUE(info.destPositionBuffer);
    ASSERT_TRUE(info.destNormalBuffer);
    EXPECT_TRUE(info.destPositionBuffer->hasShadowBuffer() || info.destPositionBuffer->isSystemMemory());

    // A separate VertexData takes the copies, so data stays bound to the source buffers.
    std::unique_ptr<VertexData> target(data.clone(false));
    info.bindTempCopies(target.get(), true);
    EXPECT_EQ(target->vertexBufferBinding->getBuffer(0), info.destPositionBuffer);
    EXPECT_EQ(target->vertexBufferBinding->getBuffer(1), info.destNormalBuffer);
    EXPECT_TRUE(info.destPositionBuffer->isHardwareUpdateSuppressed());

    // Checking each frame keeps the copies; stopping lets them go on the fifth frame.
    for (int frame = 0; frame < 10; ++frame) {
        EXPECT_TRUE(info.buffersCheckedOut(true, true));
        mgr._releaseBufferCopies(false);
    }
    // The last check in the loop was already followed by one release, so the fifth untouched
    // release is the fourth of these five.
    for (int frame = 0; frame < 5; ++frame) mgr._releaseBufferCopies(false);
    // info is itself the licensee here, and its pointers are cleared when the licences end.
    EXPECT_FALSE(info.destPositionBuffer);
    EXPECT_FALSE(info.destNormalBuffer);
    EXPECT_FALSE(info.buffersCheckedOut(true, false));

    // Checking out again reuses the pooled copies.
    const size_t buffers = mgr.getVertexBufferCount();
    // Only positions are asked for, so the normal pointer stays null even though a free copy of
    // normals is in the pool.
    info.checkoutTempCopies(true, false);
    EXPECT_TRUE(info.buffersCheckedOut(true, false));
    EXPECT_FALSE(info.destNormalBuffer);
    EXPECT_EQ(mgr.getVertexBufferCount(), buffers);
}

TEST(BufferManagerLifetime, BuffersAndLicenseesOutliveTheManagerSafely) {
    RecordingLicensee licensee;
    HardwareVertexBufferSharedPtr survivor, copy;
    {
        // The inner scope destroys the manager while survivor, copy and an open manual licence
        // still exist.
        DefaultHardwareBufferManager singleton;
        EXPECT_EQ(HardwareBufferManager::getSingletonPtr(), &singleton);
        survivor = HardwareBufferManager::getSingleton().createVertexBuffer(4, 4, HardwareBuffer::USAGE_STATIC);
        copy = singleton.allocateVertexBufferCopy(survivor, HardwareBufferManagerBase::LICENSE_MANUAL_RELEASE,
                                                  &licensee);
        EXPECT_EQ(singleton.getVertexBufferCount(), 2u);
        EXPECT_THROW(singleton.createRenderToVertexBuffer(), RenderingAPIException);
    }
    EXPECT_EQ(HardwareBufferManager::getSingletonPtr(), nullptr);
    // The manager's destructor ended the open licence, and it also cleared the link that survivor
    // had to it.
    EXPECT_EQ(licensee.expired, std::vector<HardwareBuffer*>{copy.get()});
    EXPECT_EQ(survivor->getManager(), nullptr);
    // The four bytes are three letters and the terminating zero. The write has to work with no
    // manager behind the buffer.
    survivor->writeData(0, 4, "abc");
    survivor.reset(); // must not report to the destroyed manager
    copy.reset();
}
