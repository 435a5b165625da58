// GL vertex and index buffers: contents survive every way in, the lock options behave, shadows
// serve reads, and what a draw shows comes from what was written.
#include "GLTestEnvironment.h"

#include <numeric>

using namespace Zorv;
using namespace ZorvGLTest;

namespace {

class GLBufferTest : public GLTest {};

HardwareVertexBufferSharedPtr makeBuffer(size_t vertexSize, size_t count, HardwareBuffer::Usage usage, bool shadow) {
    return HardwareBufferManager::getSingleton().createVertexBuffer(vertexSize, count, usage, shadow);
}

std::vector<uint8_t> readAll(HardwareBuffer& b) {
    std::vector<uint8_t> out(b.getSizeInBytes());
    b.readData(0, out.size(), out.data());
    return out;
}

TEST_F(GLBufferTest, WritesLocksAndReadsAgreeWithAndWithoutShadow) {
    for (bool shadow : {false, true}) {
        for (auto usage : {HardwareBuffer::USAGE_STATIC, HardwareBuffer::USAGE_DYNAMIC_WRITE_ONLY,
                           HardwareBuffer::USAGE_DYNAMIC_WRITE_ONLY_DISCARDABLE}) {
            SCOPED_TRACE(::testing::Message() << "shadow " << shadow << " usage " << usage);
            HardwareVertexBufferSharedPtr vb = makeBuffer(4, 64, usage, shadow);
            std::vector<uint8_t> data(256);
            std::iota(data.begin(), data.end(), uint8_t(0));
            vb->writeData(0, data.size(), data.data(), true);
            EXPECT_EQ(readAll(*vb), data);

            // A normal lock sees the old contents and keeps what is written into it.
            uint8_t* p = static_cast<uint8_t*>(vb->lock(16, 8, HardwareBuffer::LOCK_NORMAL));
            EXPECT_EQ(p[0], 16);
            for (int i = 0; i < 8; ++i) p[i] = uint8_t(200 + i);
            vb->unlock();
            for (int i = 0; i < 8; ++i) data[16 + i] = uint8_t(200 + i);
            EXPECT_EQ(readAll(*vb), data);

            // No-overwrite: a range the caller promises is free; the rest is untouched.
            p = static_cast<uint8_t*>(vb->lock(100, 4, HardwareBuffer::LOCK_NO_OVERWRITE));
            std::fill(p, p + 4, uint8_t(7));
            vb->unlock();
            std::fill(data.begin() + 100, data.begin() + 104, uint8_t(7));
            EXPECT_EQ(readAll(*vb), data);

            // Discarding the whole buffer: what is written then is what is there.
            p = static_cast<uint8_t*>(vb->lock(HardwareBuffer::LOCK_DISCARD));
            std::fill(p, p + 256, uint8_t(42));
            vb->unlock();
            EXPECT_EQ(readAll(*vb), std::vector<uint8_t>(256, 42));

            // A read-only lock hands out the contents.
            const uint8_t* r = static_cast<const uint8_t*>(vb->lock(250, 6, HardwareBuffer::LOCK_READ_ONLY));
            EXPECT_EQ(r[5], 42);
            vb->unlock();
            EXPECT_FALSE(vb->isLocked());
        }
    }
}

TEST_F(GLBufferTest, ShadowedBufferReportsWriteOnlyUsageAndCopiesBetweenBuffers) {
    HardwareVertexBufferSharedPtr shadowed = makeBuffer(8, 4, HardwareBuffer::USAGE_STATIC, true);
    EXPECT_EQ(shadowed->getUsage(), HardwareBuffer::USAGE_STATIC_WRITE_ONLY);
    EXPECT_TRUE(shadowed->hasShadowBuffer());
    EXPECT_FALSE(shadowed->isSystemMemory());
    std::vector<uint8_t> data(32);
    std::iota(data.begin(), data.end(), uint8_t(1));
    shadowed->writeData(0, 32, data.data());
    HardwareVertexBufferSharedPtr plain = makeBuffer(8, 4, HardwareBuffer::USAGE_DYNAMIC, false);
    plain->copyData(*shadowed);
    EXPECT_EQ(readAll(*plain), data);
    EXPECT_THROW(plain->readData(30, 4, data.data()), InvalidParametersException);
}

TEST_F(GLBufferTest, DrawShowsWhatALockWroteAndTheVertexStartOffsetsIt) {
    clear();
    Mesh m(quad(-1, -1, 0, 1, 0, ColourValue::Red));
    m.draw();
    EXPECT_TRUE(colourNear(readPixel(16, 32), ColourValue::Red));
    // Rewrite the colours through a discard lock, as a dynamic buffer would be refilled.
    HardwareVertexBufferSharedPtr vb = m.vertexData().vertexBufferBinding->getBuffer(0);
    const VertexElement* colour = m.vertexData().vertexDeclaration->findElementBySemantic(SEM_DIFFUSE);
    ASSERT_NE(colour, nullptr);
    EXPECT_EQ(colour->getType(), VET_COLOUR_ABGR);
    std::vector<uint8_t> copy(vb->getSizeInBytes());
    vb->readData(0, copy.size(), copy.data());
    uint8_t* p = static_cast<uint8_t*>(vb->lock(HardwareBuffer::LOCK_DISCARD));
    std::memcpy(p, copy.data(), copy.size());
    for (size_t i = 0; i < vb->getNumVertices(); ++i) {
        const uint32_t green = VertexElement::convertColourValue(ColourValue::Green, VET_COLOUR_ABGR);
        std::memcpy(p + i * vb->getVertexSize() + colour->getOffset(), &green, 4);
    }
    vb->unlock();
    m.draw();
    EXPECT_TRUE(colourNear(readPixel(16, 32), ColourValue::Green));

    // Starting at vertex 3 draws only the second triangle (the upper left half of the quad).
    clear();
    m.vertexData().vertexStart = 3;
    m.vertexData().vertexCount = 3;
    m.draw();
    EXPECT_TRUE(colourNear(readPixel(4, 8), ColourValue::Green));
    EXPECT_TRUE(colourNear(readPixel(28, 56), ColourValue::Black));
}

TEST_F(GLBufferTest, PackedColourLayoutIsAbgr) {
    EXPECT_EQ(gl().rs->getColourVertexElementType(), VET_COLOUR_ABGR);
    uint32 packed = 0;
    gl().rs->convertColourValue(ColourValue(1.0f, 0.0f, 0.0f, 0.0f), &packed);
    // Red in the lowest byte: GL reads the bytes R, G, B, A.
    EXPECT_EQ(packed, 0x000000FFu);
    // An ARGB element (bytes B, G, R, A) is read correctly too.
    clear();
    Mesh m(quad(-1, -1, 1, 1, 0, ColourValue::Blue));
    m.vertexData().convertPackedColour(VET_COLOUR_ABGR, VET_COLOUR_ARGB);
    EXPECT_EQ(m.vertexData().vertexDeclaration->findElementBySemantic(SEM_DIFFUSE)->getType(), VET_COLOUR_ARGB);
    m.draw();
    EXPECT_TRUE(colourNear(readPixel(32, 32), ColourValue::Blue));
}

} // namespace
