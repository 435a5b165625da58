// The render-system-independent part of pixel buffers, over a memory buffer defined here: the
// blit rules and their refusals, buffers left unlocked by every failure, locks of boxes through
// a shadow copy, and the refused byte-range operations.
#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <vector>

#include "ZorvException.h"
#include "ZorvHardwarePixelBuffer.h"

using namespace Zorv;

namespace {

// Pixels in memory; a lock can be made to fail, or to hand out no data (which makes the
// conversion in blit throw after both buffers are locked).
class MemoryPixelBuffer : public HardwarePixelBuffer {
public:
    // The base class is built first and works out mSizeInBytes, which then gives the size of
    // pixels. The shadow is made with the default shadowed = false, so it gets no shadow of its
    // own and the construction ends there.
    MemoryPixelBuffer(uint32 w, uint32 h, PixelFormat format, bool shadowed = false)
        : HardwarePixelBuffer(w, h, 1, format, HardwareBuffer::USAGE_STATIC, false, shadowed),
          pixels(mSizeInBytes, 0) {
        if (shadowed) mShadowBuffer.reset(new MemoryPixelBuffer(w, h, format));
    }

    // An unlock of a shadowed buffer ends here as well, which is why the calls are counted and the
    // box is kept: the tests see from them when an upload happened and how large it was.
    void blitFromMemory(const PixelBox& src, const Box& dstBox) override {
        ++uploads;
        lastUpload = dstBox;
        PixelUtil::bulkPixelConversion(src, whole().getSubVolume(dstBox));
    }
    void blitToMemory(const Box& srcBox, const PixelBox& dst) override {
        PixelUtil::bulkPixelConversion(whole().getSubVolume(srcBox), dst);
    }
    // A view onto pixels and not a copy, so writing through it changes the buffer. It must not be
    // used after pixels has been resized.
    PixelBox whole() { return PixelBox(mWidth, mHeight, 1, mFormat, pixels.data()); }
    MemoryPixelBuffer* shadowCopy() { return static_cast<MemoryPixelBuffer*>(mShadowBuffer.get()); }

    std::vector<uchar> pixels;
    bool failLock = false;
    bool lockWithoutData = false;
    int uploads = 0;
    Box lastUpload;

protected:
    // The refusal comes before any box is made, so a failed lock has nothing to undo here. With
    // lockWithoutData the lock itself succeeds and the trouble starts only when the data is used.
    PixelBox lockImpl(const Box& box, LockOptions) override {
        if (failLock) ZORV_EXCEPT(Exception::ERR_RENDERING_API, "device lost", "MemoryPixelBuffer::lockImpl");
        PixelBox b = whole().getSubVolume(box);
        if (lockWithoutData) b.data = nullptr;
        return b;
    }
    // Locks point straight into pixels, so there is nothing to write back or release.
    void unlockImpl() override {}
};

typedef SharedPtr<MemoryPixelBuffer> MemoryBufferPtr;

MemoryBufferPtr buffer(uint32 w, uint32 h, PixelFormat format, bool shadowed = false) {
    return MemoryBufferPtr(new MemoryPixelBuffer(w, h, format, shadowed));
}

// Returns the description of an exception of type E. Other types pass through and fail the test,
// and the fixed text at the end gives a readable mismatch when nothing is thrown.
template <typename E, typename F> std::string messageOf(F&& f) {
    try {
        f();
    } catch (const E& e) {
        return e.getDescription();
    }
    return "(nothing thrown)";
}

} // namespace

TEST(PixelBufferTest, BlitConvertsEqualExtentsAndScalesOthers) {
    MemoryBufferPtr src = buffer(2, 1, PF_A8R8G8B8);
    // A8R8G8B8 is a 32-bit value, stored as B, G, R, A on a little-endian machine. 00 00 FF FF is
    // therefore opaque red and FF 00 00 FF opaque blue.
    const uchar bgra[8] = {0x00, 0x00, 0xFF, 0xFF, 0xFF, 0x00, 0x00, 0xFF}; // red, blue
    std::memcpy(src->pixels.data(), bgra, 8);
    MemoryBufferPtr dst = buffer(2, 1, PF_R8G8B8A8);
    dst->blit(src);
    EXPECT_EQ(dst->whole().getColourAt(0, 0, 0), ColourValue::Red);
    EXPECT_EQ(dst->whole().getColourAt(1, 0, 0), ColourValue::Blue);

    // 64 x 64 into 32 x 32: bilinear, so a uniform area stays uniform and a boundary blends.
    MemoryBufferPtr big = buffer(64, 64, PF_L8);
    // Fills columns 32 to 63 of each row, so the left half is black and the right half white.
    // Halving the size puts the edge between columns 15 and 16.
    for (size_t y = 0; y < 64; ++y) std::memset(&big->pixels[y * 64 + 32], 0xFF, 32);
    MemoryBufferPtr small = buffer(32, 32, PF_L8);
    small->blit(big);
    EXPECT_EQ(small->pixels[0], 0x00);
    EXPECT_EQ(small->pixels[31], 0xFF);
    // Only loose limits on the two columns at the edge, so the test does not depend on the exact
    // filter weights.
    EXPECT_GT(int(small->pixels[16]), 0x00);
    EXPECT_LT(int(small->pixels[15]), 0xFF);

    // A box onto a box.
    MemoryBufferPtr part = buffer(4, 4, PF_L8);
    // Right and bottom are exclusive: a white 2 x 2 area goes to columns and rows 1 and 2. Index 5
    // is row 1, column 1 (1 * 4 + 1); index 0 lies outside the box and stays black.
    part->blit(big, Box(32, 0, 34, 2), Box(1, 1, 3, 3));
    EXPECT_EQ(part->pixels[5], 0xFF);
    EXPECT_EQ(part->pixels[0], 0x00);
    EXPECT_FALSE(big->isLocked());
    EXPECT_FALSE(part->isLocked());
}

TEST(PixelBufferTest, BlitRefusalsComeBeforeAnyLock) {
    MemoryBufferPtr a = buffer(8, 8, PF_A8R8G8B8);
    MemoryBufferPtr b = buffer(8, 8, PF_A8R8G8B8);

    // A lock on one pixel is enough to refuse a blit, whichever side the locked buffer is on.
    a->lock(Box(0, 0, 1, 1), HardwareBuffer::LOCK_NORMAL);
    EXPECT_EQ(messageOf<InternalErrorException>([&] { b->blit(a); }), "Source and destination buffer may not be locked!");
    // The lock is reported before the buffer being its own source.
    EXPECT_EQ(messageOf<InternalErrorException>([&] { a->blit(a); }), "Source and destination buffer may not be locked!");
    a->unlock();
    EXPECT_EQ(messageOf<InvalidParametersException>([&] { a->blit(a); }), "Source must not be the same object");

    MemoryBufferPtr dxt = buffer(8, 8, PF_DXT1);
    MemoryBufferPtr dxtSmall = buffer(4, 4, PF_DXT1);
    MemoryBufferPtr dxt5 = buffer(8, 8, PF_DXT5);
    EXPECT_THROW(dxtSmall->blit(dxt), InvalidParametersException);       // scaling compressed
    // Both scaled and decompressed. The exception type shows that the scaling is refused first, as
    // decompression alone gives UnimplementedException in the next line.
    EXPECT_THROW(a->blit(dxt, Box(0, 0, 8, 8), Box(0, 0, 4, 4)), InvalidParametersException);
    EXPECT_THROW(a->blit(dxt), UnimplementedException);                  // decompressing
    EXPECT_THROW(dxt5->blit(dxt), UnimplementedException);               // between compressions
    // Column 9 lies beyond the width of 8; the next box has its left edge, 4, to the right of its
    // right edge, 2.
    EXPECT_THROW(b->blit(a, Box(0, 0, 9, 8), Box(0, 0, 9, 8)), InvalidParametersException);
    EXPECT_THROW(b->blit(a, Box(4, 0, 2, 8), Box(0, 0, 2, 8)), InvalidParametersException);
    for (const MemoryBufferPtr& p : {a, b, dxt, dxtSmall, dxt5}) EXPECT_FALSE(p->isLocked());

    // Equal compressed formats at equal extents are copied.
    dxt->pixels[3] = 0x5A;
    MemoryBufferPtr dxtCopy = buffer(8, 8, PF_DXT1);
    dxtCopy->blit(dxt);
    // The rest of the source is zero like a new buffer, so the one marked byte is what proves that
    // something was copied.
    EXPECT_EQ(dxtCopy->pixels, dxt->pixels);
}

TEST(PixelBufferTest, BuffersAreUnlockedWhenTheConversionOrALockThrows) {
    MemoryBufferPtr src = buffer(4, 4, PF_A8R8G8B8);
    MemoryBufferPtr dst = buffer(4, 4, PF_R8G8B8);

    // The destination locks without error but hands out a null pointer, so the conversion throws
    // while both buffers are locked.
    dst->lockWithoutData = true;
    EXPECT_THROW(dst->blit(src), InvalidParametersException);
    EXPECT_FALSE(src->isLocked());
    EXPECT_FALSE(dst->isLocked());

    dst->lockWithoutData = false;
    // Now the lock of the destination fails. The source must end up unlocked whether or not it had
    // been locked by then.
    dst->failLock = true;
    EXPECT_THROW(dst->blit(src), RenderingAPIException);
    EXPECT_FALSE(src->isLocked());
    EXPECT_FALSE(dst->isLocked());

    // Both usable again.
    dst->failLock = false;
    // White in every channel gives 0xFF in all bytes of the destination, whatever its channel
    // order; the source's alpha has no place there.
    src->pixels.assign(src->pixels.size(), 0xFF);
    dst->blit(src);
    EXPECT_EQ(dst->pixels, std::vector<uchar>(dst->pixels.size(), 0xFF));
}

TEST(PixelBufferTest, ShadowedLocksWriteTheShadowAndUploadTheWrittenBoxes) {
    MemoryBufferPtr buf = buffer(4, 4, PF_L8, true);
    // Asked for as USAGE_STATIC: with a shadow to read from, the buffer itself is only written to.
    EXPECT_EQ(buf->getUsage(), HardwareBuffer::USAGE_STATIC_WRITE_ONLY);

    // Row 1, columns 1 and 2 of a 4 x 4 buffer, which are bytes 5 and 6. The writes go to the
    // shadow, so byte 5 of the buffer itself is still 0 until the unlock.
    const PixelBox& box = buf->lock(Box(1, 1, 3, 2), HardwareBuffer::LOCK_NORMAL);
    EXPECT_TRUE(buf->isLocked());
    EXPECT_EQ(box.getWidth(), 2u);
    static_cast<uchar*>(box.data)[0] = 7;
    static_cast<uchar*>(box.data)[1] = 9;
    EXPECT_EQ(buf->pixels[5], 0) << "written before the unlock";
    buf->unlock();
    EXPECT_FALSE(buf->isLocked());
    EXPECT_EQ(buf->uploads, 1);
    // The upload covers the locked box and not the whole buffer.
    EXPECT_EQ(buf->lastUpload.left, 1u);
    EXPECT_EQ(buf->lastUpload.right, 3u);
    EXPECT_EQ(buf->pixels[5], 7);
    EXPECT_EQ(buf->pixels[6], 9);

    // Reading uploads nothing.
    buf->lock(Box(0, 0, 4, 4), HardwareBuffer::LOCK_READ_ONLY);
    buf->unlock();
    EXPECT_EQ(buf->uploads, 1);

    // While suppressed the boxes add up and go in one upload.
    buf->suppressHardwareUpdate(true);
    // The boxes (0,0)-(1,1) and (3,3)-(4,4) are merged into the one that encloses both,
    // (0,0)-(4,4), so untouched pixels between them are uploaded too.
    buf->lock(Box(0, 0, 1, 1), HardwareBuffer::LOCK_NORMAL);
    buf->unlock();
    buf->lock(Box(3, 3, 4, 4), HardwareBuffer::LOCK_NORMAL);
    buf->unlock();
    EXPECT_EQ(buf->uploads, 1);
    // Ending the suppression uploads at once, without a further lock.
    buf->suppressHardwareUpdate(false);
    EXPECT_EQ(buf->uploads, 2);
    EXPECT_EQ(buf->lastUpload.left, 0u);
    EXPECT_EQ(buf->lastUpload.bottom, 4u);
}

TEST(PixelBufferTest, ByteRangesAreRefusedAndCompressedSizesCountBlocks) {
    MemoryBufferPtr buf = buffer(4, 4, PF_A8R8G8B8);
    uchar bytes[4] = {};
    EXPECT_EQ(messageOf<UnimplementedException>([&] { buf->readData(0, 4, bytes); }),
              "Reading a byte range is not implemented. Use blitToMemory.");
    EXPECT_EQ(messageOf<UnimplementedException>([&] { buf->writeData(0, 4, bytes); }),
              "Writing a byte range is not implemented. Use blitFromMemory.");
    EXPECT_EQ(messageOf<UnimplementedException>([&] { buf->getRenderTarget(); }),
              "Not yet implemented for this rendersystem.");

    // A byte range locks the whole buffer: only from offset 0, and not past the end.
    void* p = buf->lock(0, 16, HardwareBuffer::LOCK_NORMAL);
    EXPECT_EQ(p, buf->pixels.data());
    EXPECT_EQ(buf->getCurrentLock().getWidth(), 4u);
    EXPECT_EQ(buf->getCurrentLock().getHeight(), 4u);
    buf->unlock();
    EXPECT_THROW(buf->lock(4, 8, HardwareBuffer::LOCK_NORMAL), InvalidParametersException);
    EXPECT_THROW(buf->lock(0, 65, HardwareBuffer::LOCK_NORMAL), InvalidParametersException);
    EXPECT_THROW(buf->lock(Box(0, 0, 5, 1), HardwareBuffer::LOCK_NORMAL), InvalidParametersException);
    EXPECT_FALSE(buf->isLocked());

    // Blocks cover 4 x 4 pixels. 8 x 8 makes 4 blocks of 8 bytes in DXT1, 32 in total; 5 x 5 is
    // rounded up to 2 x 2 blocks of 16 bytes in DXT5, which gives 64.
    EXPECT_EQ(buffer(8, 8, PF_DXT1)->getSizeInBytes(), 32u);
    EXPECT_EQ(buffer(5, 5, PF_DXT5)->getSizeInBytes(), 64u);
}
