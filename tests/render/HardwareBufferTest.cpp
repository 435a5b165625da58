// Locks, shadow uploads, range and size checks of hardware buffers.
#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <functional>
#include <limits>
#include <vector>

#include "ZorvDefaultHardwareBufferManager.h"
#include "ZorvException.h"

using namespace Zorv;

namespace {

// A "device" buffer in plain memory that records every device-side lock, so that the shadow
// rules (what is uploaded, when, and with which lock) can be observed.
class RecordingVertexBuffer : public HardwareVertexBuffer {
public:
    // One entry per lockImpl call, in call order. The offset and length are in bytes.
    struct DeviceLock {
        size_t offset;
        size_t length;
        LockOptions options;
    };

    // The base class is built before the member, so mSizeInBytes is already set when it sizes the
    // device copy. The zero fill lets the tests recognise bytes that no upload has reached.
    RecordingVertexBuffer(size_t vertexSize, size_t numVertices, Usage usage, bool shadow)
        : HardwareVertexBuffer(nullptr, vertexSize, numVertices, usage, false, shadow), device(mSizeInBytes, 0) {}

    // Goes through lock() instead of reading the device vector, so a shadowed buffer answers from
    // its shadow and leaves deviceLocks unchanged. The range check comes first, so a bad range
    // throws before anything is locked.
    void readData(size_t offset, size_t length, void* dest) override {
        checkRange(offset, length, "RecordingVertexBuffer::readData");
        std::memcpy(dest, lock(offset, length, LOCK_READ_ONLY), length);
        unlock();
    }
    // The discard flag only selects the lock option. With a shadow the bytes land there first, and
    // unlock() brings them to the device.
    void writeData(size_t offset, size_t length, const void* source, bool discard) override {
        checkRange(offset, length, "RecordingVertexBuffer::writeData");
        std::memcpy(lock(offset, length, discard ? LOCK_DISCARD : LOCK_NORMAL), source, length);
        unlock();
    }

    std::vector<DeviceLock> deviceLocks;
    int deviceUnlocks = 0;
    std::vector<unsigned char> device;

protected:
    // The vector keeps its size after construction, so the returned pointer stays valid while the
    // lock is held.
    void* lockImpl(size_t offset, size_t length, LockOptions options) override {
        deviceLocks.push_back({offset, length, options});
        return device.data() + offset;
    }
    void unlockImpl() override { ++deviceUnlocks; }
};

// Writes through the pointer whatever the lock option is. With LOCK_READ_ONLY on a shadowed buffer
// this changes the shadow without scheduling an upload, which the suppression test relies on.
void fill(HardwareBuffer& buffer, size_t offset, size_t length, unsigned char value,
          HardwareBuffer::LockOptions options = HardwareBuffer::LOCK_NORMAL) {
    std::memset(buffer.lock(offset, length, options), value, length);
    buffer.unlock();
}

} // namespace

TEST(HardwareBufferShadow, ReadOnlyLockUploadsNothingAndWritingLocksUploadTheirRange) {
    RecordingVertexBuffer buf(4, 16, HardwareBuffer::USAGE_STATIC, true);
    // Asking for a shadow turns the requested usage into its write-only form, because reads no
    // longer need the device copy.
    EXPECT_EQ(buf.getUsage(), HardwareBuffer::USAGE_STATIC_WRITE_ONLY);
    ASSERT_TRUE(buf.hasShadowBuffer());

    buf.lock(0, 64, HardwareBuffer::LOCK_READ_ONLY);
    EXPECT_TRUE(buf.isLocked());
    buf.unlock();
    EXPECT_FALSE(buf.isLocked());
    EXPECT_TRUE(buf.deviceLocks.empty());

    // Bytes 8 to 19 are written. The checks on bytes 7 and 20 below catch an upload that is one
    // byte too wide at either end.
    fill(buf, 8, 12, 0xAB);
    ASSERT_EQ(buf.deviceLocks.size(), 1u);
    EXPECT_EQ(buf.deviceLocks[0].offset, 8u);
    EXPECT_EQ(buf.deviceLocks[0].length, 12u);
    EXPECT_EQ(buf.deviceLocks[0].options, HardwareBuffer::LOCK_NORMAL);
    EXPECT_EQ(buf.deviceUnlocks, 1);
    EXPECT_EQ(buf.device[7], 0);
    EXPECT_EQ(buf.device[8], 0xAB);
    EXPECT_EQ(buf.device[19], 0xAB);
    EXPECT_EQ(buf.device[20], 0);

    // The whole buffer written: the device copy may be thrown away.
    fill(buf, 0, 64, 0x11);
    ASSERT_EQ(buf.deviceLocks.size(), 2u);
    EXPECT_EQ(buf.deviceLocks[1].options, HardwareBuffer::LOCK_DISCARD);
    EXPECT_EQ(buf.deviceLocks[1].length, 64u);

    // Reads come from the shadow, never the device.
    unsigned char back[4] = {};
    // Reads bytes 4 to 7. Byte 7 lay outside the first fill, so finding 0x11 in back[3] shows that
    // the shadow holds the second one.
    buf.readData(4, 4, back);
    EXPECT_EQ(back[3], 0x11);
    EXPECT_EQ(buf.deviceLocks.size(), 2u);
}

TEST(HardwareBufferShadow, SuppressedWritesToSeveralRangesAllArriveWhenResumed) {
    RecordingVertexBuffer buf(4, 64, HardwareBuffer::USAGE_DYNAMIC, true);
    EXPECT_EQ(buf.getUsage(), HardwareBuffer::USAGE_DYNAMIC_WRITE_ONLY);
    buf.suppressHardwareUpdate(true);
    fill(buf, 16, 8, 0x22);
    fill(buf, 200, 16, 0x33);
    fill(buf, 0, 4, 0x44, HardwareBuffer::LOCK_READ_ONLY); // a read lock adds nothing to upload
    EXPECT_TRUE(buf.deviceLocks.empty());
    EXPECT_EQ(buf.device[16], 0);

    buf.suppressHardwareUpdate(false);
    // The two writes cover 16 to 24 and 200 to 216, and they are merged into one span: offset 16,
    // length 216 − 16 = 200. The gap between them is uploaded too. Had the read lock at offset 0
    // counted, the span would start at 0.
    ASSERT_EQ(buf.deviceLocks.size(), 1u);
    EXPECT_EQ(buf.deviceLocks[0].offset, 16u);
    EXPECT_EQ(buf.deviceLocks[0].length, 200u);
    EXPECT_EQ(buf.device[16], 0x22);
    EXPECT_EQ(buf.device[23], 0x22);
    EXPECT_EQ(buf.device[200], 0x33);
    EXPECT_EQ(buf.device[215], 0x33);
    EXPECT_EQ(buf.device[216], 0);

    // Nothing is pending any more.
    buf.suppressHardwareUpdate(false);
    EXPECT_EQ(buf.deviceLocks.size(), 1u);
}

TEST(HardwareBufferShadow, LargeUnalignedUploadsArriveIntact) {
    // Large uploads take a streaming path with an unaligned head and a ragged tail.
    const size_t size = (1u << 20) + 37;
    RecordingVertexBuffer buf(1, size, HardwareBuffer::USAGE_DYNAMIC, true);
    // The lock leaves three bytes free at the front and two at the back, so bytes 2 and size − 2
    // are the nearest neighbours of the written range and must stay zero.
    auto* p = static_cast<unsigned char*>(buf.lock(3, size - 5, HardwareBuffer::LOCK_NORMAL));
    // Seven is odd, so the pattern runs through all 256 byte values before it repeats. A block
    // copied to a slightly wrong place therefore shows up as mismatches.
    for (size_t i = 0; i < size - 5; ++i) p[i] = static_cast<unsigned char>(i * 7 + 1);
    buf.unlock();
    EXPECT_EQ(buf.device[2], 0);
    EXPECT_EQ(buf.device[size - 2], 0);
    // Mismatches are counted and checked once, as an expectation per byte could print about a
    // million failures.
    size_t wrong = 0;
    for (size_t i = 0; i < size - 5; ++i) wrong += buf.device[i + 3] != static_cast<unsigned char>(i * 7 + 1);
    EXPECT_EQ(wrong, 0u);
}

TEST(HardwareBufferLocking, SecondLockThrowsAndStrayUnlockIsHarmless) {
    RecordingVertexBuffer shadowed(4, 4, HardwareBuffer::USAGE_STATIC, true);
    RecordingVertexBuffer plain(4, 4, HardwareBuffer::USAGE_STATIC, false);
    DefaultHardwareVertexBuffer system(4, 4, HardwareBuffer::USAGE_STATIC);
    // The same lock rules have to hold for a shadowed buffer, one that locks the device directly,
    // and one in system memory.
    for (HardwareBuffer* buf : std::vector<HardwareBuffer*>{&shadowed, &plain, &system}) {
        SCOPED_TRACE(buf == &shadowed ? "shadowed" : buf == &plain ? "plain" : "system memory");
        // No lock is held yet, so this unlock must change nothing.
        buf->unlock();
        EXPECT_FALSE(buf->isLocked());
        buf->lock(HardwareBuffer::LOCK_NORMAL);
        // The refused second lock must leave the first one in force, even though it asks only to
        // read.
        EXPECT_THROW(buf->lock(0, 4, HardwareBuffer::LOCK_READ_ONLY), InvalidStateException);
        buf->unlock();
        buf->unlock();
        EXPECT_FALSE(buf->isLocked());
        EXPECT_NO_THROW(buf->lock(0, 4, HardwareBuffer::LOCK_READ_ONLY));
        buf->unlock();
    }
    // Of the four unlock calls in the loop only two ended a real lock. The stray ones must not
    // reach unlockImpl, and without a shadow each real one does.
    EXPECT_EQ(plain.deviceUnlocks, 2);
}

TEST(HardwareBufferRanges, EveryAccessOutsideTheBufferIsRefused) {
    const size_t big = std::numeric_limits<size_t>::max();
    DefaultHardwareVertexBuffer a(4, 8, HardwareBuffer::USAGE_DYNAMIC); // 32 bytes
    DefaultHardwareVertexBuffer b(4, 4, HardwareBuffer::USAGE_DYNAMIC); // 16 bytes
    RecordingVertexBuffer shadowed(4, 8, HardwareBuffer::USAGE_STATIC, true);
    unsigned char scratch[64] = {};
    struct Case {
        const char* name;
        std::function<void()> call;
    };
    // Each case misses by as little as possible or wraps around. For example 8 + (big − 4)
    // overflows to 3 and big + 2 to 1, so a check that merely adds offset and length and compares
    // with 32 would accept both. In the copy cases one side fits and the other ends at 8 + 9 = 17
    // of 16 bytes.
    const Case cases[] = {
        {"lock past end", [&] { a.lock(30, 4, HardwareBuffer::LOCK_NORMAL); }},
        {"lock offset past end", [&] { a.lock(33, 0, HardwareBuffer::LOCK_NORMAL); }},
        {"lock wrapping length", [&] { a.lock(8, big - 4, HardwareBuffer::LOCK_NORMAL); }},
        {"shadowed lock past end", [&] { shadowed.lock(1, 32, HardwareBuffer::LOCK_NORMAL); }},
        {"read past end", [&] { a.readData(16, 17, scratch); }},
        {"write wrapping offset", [&] { a.writeData(big, 2, scratch); }},
        {"copy source range", [&] { a.copyData(b, 8, 0, 9); }},
        {"copy destination range", [&] { b.copyData(a, 0, 8, 9); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_THROW(c.call(), InvalidParametersException);
        // A refused call must not leave a lock behind, and for copies that applies to both
        // buffers. A leftover lock would also make later cases throw a different exception.
        EXPECT_FALSE(a.isLocked());
        EXPECT_FALSE(b.isLocked());
        EXPECT_FALSE(shadowed.isLocked());
    }
    // The shadowed case has to be refused before the device is involved.
    EXPECT_TRUE(shadowed.deviceLocks.empty());

    // The last bytes are reachable, and an empty range at the end is fine.
    EXPECT_NO_THROW(a.writeData(28, 4, scratch));
    EXPECT_NO_THROW(a.lock(32, 0, HardwareBuffer::LOCK_NORMAL));
    a.unlock();
}

TEST(HardwareBufferCopy, CopiesRangesAndClampsWholeCopiesToTheSmallerBuffer) {
    DefaultHardwareVertexBuffer a(1, 8, HardwareBuffer::USAGE_DYNAMIC);
    DefaultHardwareVertexBuffer b(1, 4, HardwareBuffer::USAGE_DYNAMIC);
    const unsigned char bytes[8] = {1, 2, 3, 4, 5, 6, 7, 8};
    a.writeData(0, 8, bytes);
    // The whole-buffer form copies min(8, 4) = 4 bytes here, so the larger source does not overrun
    // the destination.
    b.copyData(a);
    unsigned char out[8] = {};
    b.readData(0, 4, out);
    EXPECT_EQ(std::vector<unsigned char>(out, out + 4), (std::vector<unsigned char>{1, 2, 3, 4}));
    // The arguments are source offset, destination offset and length: bytes 1 to 3 of b, which are
    // 2, 3, 4, replace bytes 5 to 7 of a.
    a.copyData(b, 1, 5, 3);
    a.readData(0, 8, out);
    EXPECT_EQ(std::vector<unsigned char>(out, out + 8), (std::vector<unsigned char>{1, 2, 3, 4, 5, 2, 3, 4}));
}

TEST(HardwareBufferSize, SizesBeyondThirtyTwoBitsAreRefused) {
    DefaultHardwareBufferManagerBase mgr;
    // 65536 × 65536 wraps to 0 in 32 bits; 2^30 32-bit indices are exactly 2^32 bytes.
    EXPECT_THROW(mgr.createVertexBuffer(65536, 65536, HardwareBuffer::USAGE_STATIC), InvalidParametersException);
    // The product is 2^60, which fits a 64-bit size_t but has all its low 32 bits zero. The size
    // must be judged before it is narrowed.
    EXPECT_THROW(mgr.createVertexBuffer(size_t(1) << 40, 1 << 20, HardwareBuffer::USAGE_STATIC),
                 InvalidParametersException);
    EXPECT_THROW(mgr.createIndexBuffer(HardwareIndexBuffer::INDEX_32BIT, size_t(1) << 30, HardwareBuffer::USAGE_STATIC),
                 InvalidParametersException);
    // Refused requests must not stay registered with the manager.
    EXPECT_EQ(mgr.getVertexBufferCount(), 0u);
    EXPECT_EQ(mgr.getIndexBufferCount(), 0u);

    HardwareIndexBufferSharedPtr ib = mgr.createIndexBuffer(HardwareIndexBuffer::INDEX_16BIT, 10,
                                                            HardwareBuffer::USAGE_STATIC, true);
    EXPECT_EQ(ib->getSizeInBytes(), 20u);
    EXPECT_EQ(ib->getIndexSize(), 2u);
    EXPECT_TRUE(ib->isSystemMemory());
    EXPECT_FALSE(ib->hasShadowBuffer()); // system memory needs no shadow
    EXPECT_EQ(reinterpret_cast<std::uintptr_t>(ib->lock(HardwareBuffer::LOCK_READ_ONLY)) % ZORV_SIMD_ALIGNMENT, 0u);
    ib->unlock();
}
