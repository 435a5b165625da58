// VertexData: shadow volume preparation, reorganising, gap closing, colour conversion, cloning.
#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <vector>

#include "ZorvDefaultHardwareBufferManager.h"
#include "ZorvException.h"
#include "ZorvVertexIndexData.h"

using namespace Zorv;

namespace {

// Returns the whole buffer as one flat array, whatever its vertex layout, so it suits buffers
// whose elements are all floats. A buffer of 2 vertices of 12 bytes gives 6 values.
std::vector<float> readFloats(const HardwareVertexBufferSharedPtr& buf) {
    std::vector<float> out(buf->getSizeInBytes() / sizeof(float));
    buf->readData(0, buf->getSizeInBytes(), out.data());
    return out;
}

// Fills the whole buffer, so the value count must match its size exactly. Google Test allows
// ASSERT_EQ in void functions only, and a failure leaves this helper without writing.
void writeFloats(const HardwareVertexBufferSharedPtr& buf, const std::vector<float>& values) {
    ASSERT_EQ(values.size() * sizeof(float), buf->getSizeInBytes());
    buf->writeData(0, buf->getSizeInBytes(), values.data());
}

class VertexDataTest : public testing::Test {
protected:
    // Being a fixture member, the manager is built before the test body runs and destroyed after
    // it, so it outlives the VertexData objects the tests create on the stack.
    DefaultHardwareBufferManagerBase mgr;
};

} // namespace

TEST_F(VertexDataTest, ShadowVolumeMovesInterleavedPositionsToADoubledBufferOfTheirOwn) {
    VertexData data(&mgr);
    // position, normal, uv interleaved in source 0; a colour stream in source 1.
    data.vertexDeclaration->addElement(0, 0, VET_FLOAT3, SEM_POSITION);
    data.vertexDeclaration->addElement(0, 12, VET_FLOAT3, SEM_NORMAL);
    data.vertexDeclaration->addElement(0, 24, VET_FLOAT2, SEM_TEXTURE_COORDINATES);
    data.vertexDeclaration->addElement(1, 0, VET_FLOAT1, SEM_DIFFUSE);
    // 12 bytes of position, 12 of normal and 8 of texture coordinates make 32 a vertex, or 8
    // floats, which is why two vertices need the 16 values below.
    HardwareVertexBufferSharedPtr interleaved = mgr.createVertexBuffer(32, 2, HardwareBuffer::USAGE_DYNAMIC);
    writeFloats(interleaved, {1, 2, 3, 10, 20, 30, 0.5f, 0.25f, 4, 5, 6, 40, 50, 60, 0.75f, 1});
    // Never filled: the test just checks that this same buffer is still bound afterwards.
    HardwareVertexBufferSharedPtr colours = mgr.createVertexBuffer(4, 2, HardwareBuffer::USAGE_STATIC);
    data.vertexBufferBinding->setBinding(0, interleaved);
    data.vertexBufferBinding->setBinding(1, colours);
    data.vertexCount = 2;

    data.prepareForShadowVolume();

    // The count stays that of the original vertices even though the position buffer now holds
    // twice as many.
    EXPECT_EQ(data.vertexCount, 2u);
    const VertexElement* pos = data.vertexDeclaration->findElementBySemantic(SEM_POSITION);
    ASSERT_NE(pos, nullptr);
    // Sources 0 and 1 are taken, so the positions move to the next free one.
    EXPECT_EQ(pos->getSource(), 2);
    EXPECT_EQ(pos->getOffset(), 0u);
    EXPECT_EQ(pos->getType(), VET_FLOAT3);
    const HardwareVertexBufferSharedPtr& posBuf = data.vertexBufferBinding->getBuffer(2);
    EXPECT_EQ(posBuf->getNumVertices(), 4u);
    EXPECT_EQ(posBuf->getUsage(), HardwareBuffer::USAGE_DYNAMIC);
    // The second half repeats the first. Vertex i and vertex i + vertexCount therefore start at
    // the same place, and an extrusion can move one while the other stays.
    EXPECT_EQ(readFloats(posBuf), (std::vector<float>{1, 2, 3, 4, 5, 6, 1, 2, 3, 4, 5, 6}));

    const HardwareVertexBufferSharedPtr& rest = data.vertexBufferBinding->getBuffer(0);
    // Dropping the positions changes the vertex size from 32 to 20 bytes, so the remaining
    // elements need a new buffer.
    EXPECT_NE(rest, interleaved);
    EXPECT_EQ(rest->getVertexSize(), 20u);
    EXPECT_EQ(rest->getNumVertices(), 2u);
    EXPECT_EQ(readFloats(rest), (std::vector<float>{10, 20, 30, 0.5f, 0.25f, 40, 50, 60, 0.75f, 1}));
    // Both remaining elements slide down by the 12 bytes that the position used to occupy: 12
    // becomes 0 and 24 becomes 12.
    EXPECT_EQ(data.vertexDeclaration->findElementBySemantic(SEM_NORMAL)->getOffset(), 0u);
    EXPECT_EQ(data.vertexDeclaration->findElementBySemantic(SEM_TEXTURE_COORDINATES)->getOffset(), 12u);
    // A buffer without positions is left alone, not copied.
    EXPECT_EQ(data.vertexBufferBinding->getBuffer(1), colours);
    // No render system runs vertex programs here, so no extrusion weights are made.
    EXPECT_FALSE(data.hardwareShadowVolWBuffer);
}

TEST_F(VertexDataTest, ShadowVolumeReplacesAPositionOnlyBufferInPlace) {
    VertexData data(&mgr);
    // Source 3 rather than 0, so that the test can tell a kept source index from a renumbered one.
    data.vertexDeclaration->addElement(3, 0, VET_FLOAT3, SEM_POSITION);
    HardwareVertexBufferSharedPtr positions = mgr.createVertexBuffer(12, 1, HardwareBuffer::USAGE_STATIC);
    writeFloats(positions, {7, 8, 9});
    data.vertexBufferBinding->setBinding(3, positions);

    data.prepareForShadowVolume();
    // With nothing else in the buffer there is no remainder to split off, so the doubled buffer
    // takes the place of the old one and no second binding appears.
    EXPECT_EQ(data.vertexBufferBinding->getBufferCount(), 1u);
    EXPECT_EQ(data.vertexDeclaration->findElementBySemantic(SEM_POSITION)->getSource(), 3);
    EXPECT_EQ(readFloats(data.vertexBufferBinding->getBuffer(3)), (std::vector<float>{7, 8, 9, 7, 8, 9}));

    // Without a position there is nothing to do.
    VertexData empty(&mgr);
    empty.vertexDeclaration->addElement(0, 0, VET_FLOAT3, SEM_NORMAL);
    EXPECT_NO_THROW(empty.prepareForShadowVolume());
}

TEST_F(VertexDataTest, ReorganiseCopiesEveryElementIntoTheNewLayout) {
    VertexData data(&mgr);
    data.vertexDeclaration->addElement(0, 0, VET_FLOAT3, SEM_POSITION);
    data.vertexDeclaration->addElement(0, 12, VET_FLOAT1, SEM_TEXTURE_COORDINATES);
    data.vertexDeclaration->addElement(1, 0, VET_FLOAT2, SEM_NORMAL);
    HardwareVertexBufferSharedPtr a = mgr.createVertexBuffer(16, 2, HardwareBuffer::USAGE_DYNAMIC_WRITE_ONLY);
    HardwareVertexBufferSharedPtr b = mgr.createVertexBuffer(8, 2, HardwareBuffer::USAGE_STATIC_WRITE_ONLY);
    // The texture coordinates are 100 and 200, and the normals are negative, so a value's origin
    // can be recognised in the new layout.
    writeFloats(a, {1, 2, 3, 100, 4, 5, 6, 200});
    writeFloats(b, {-1, -2, -3, -4});
    data.vertexBufferBinding->setBinding(0, a);
    data.vertexBufferBinding->setBinding(1, b);
    data.vertexCount = 2;

    VertexDeclaration* newDecl = mgr.createVertexDeclaration();
    // The new layout swaps the two sources and puts the texture coordinate ahead of the position,
    // so elements have to be found by semantic, not by source or offset.
    newDecl->addElement(0, 0, VET_FLOAT2, SEM_NORMAL);
    newDecl->addElement(1, 0, VET_FLOAT1, SEM_TEXTURE_COORDINATES);
    newDecl->addElement(1, 4, VET_FLOAT3, SEM_POSITION);
    // No usage list is passed here, so the usages are worked out from the old buffers.
    data.reorganiseBuffers(newDecl);

    // The object passed in is adopted, not copied, so the caller must not go on treating it as its
    // own.
    EXPECT_EQ(data.vertexDeclaration, newDecl);
    ASSERT_EQ(data.vertexBufferBinding->getBufferCount(), 2u);
    EXPECT_EQ(readFloats(data.vertexBufferBinding->getBuffer(0)), (std::vector<float>{-1, -2, -3, -4}));
    // A vertex is now texture coordinate first and then position: 100, 1, 2, 3 where it used to be
    // 1, 2, 3, 100.
    EXPECT_EQ(readFloats(data.vertexBufferBinding->getBuffer(1)), (std::vector<float>{100, 1, 2, 3, 200, 4, 5, 6}));
    // Each new buffer takes its usage from the old buffers its elements came from.
    EXPECT_EQ(data.vertexBufferBinding->getBuffer(0)->getUsage(), HardwareBuffer::USAGE_STATIC_WRITE_ONLY);
    EXPECT_EQ(data.vertexBufferBinding->getBuffer(1)->getUsage(), HardwareBuffer::USAGE_DYNAMIC_WRITE_ONLY);
}

TEST_F(VertexDataTest, ReorganiseRefusesMissingOrResizedElementsAndChangesNothing) {
    VertexData data(&mgr);
    data.vertexDeclaration->addElement(0, 0, VET_FLOAT3, SEM_POSITION);
    HardwareVertexBufferSharedPtr a = mgr.createVertexBuffer(12, 3, HardwareBuffer::USAGE_STATIC);
    data.vertexBufferBinding->setBinding(0, a);
    data.vertexCount = 3;

    VertexDeclaration* wider = mgr.createVertexDeclaration();
    // The semantic exists in the old declaration, but as 12 bytes instead of 16. Copying does not
    // convert between types, so this is refused.
    wider->addElement(0, 0, VET_FLOAT4, SEM_POSITION);
    EXPECT_THROW(data.reorganiseBuffers(wider), InvalidParametersException);
    VertexDeclaration* missing = mgr.createVertexDeclaration();
    missing->addElement(0, 0, VET_FLOAT3, SEM_NORMAL);
    try {
        // This form takes the usages from the caller, one for each new buffer, and must reject a
        // missing element just the same.
        data.reorganiseBuffers(missing, VertexData::BufferUsageList{HardwareBuffer::USAGE_STATIC});
        FAIL() << "no exception";
    } catch (const ItemIdentityException& e) {
        EXPECT_EQ(e.getDescription(), "Element not found in old vertex declaration");
    }
    // After both failures the old buffer is still bound, the old declaration is in place and no
    // lock is left behind.
    EXPECT_EQ(data.vertexBufferBinding->getBuffer(0), a);
    EXPECT_NE(data.vertexDeclaration, wider);
    EXPECT_FALSE(a->isLocked());
}

TEST_F(VertexDataTest, ClosingGapsRenumbersElementSourcesAndUnusedBuffersGo) {
    VertexData data(&mgr);
    data.vertexDeclaration->addElement(4, 0, VET_FLOAT3, SEM_POSITION);
    data.vertexDeclaration->addElement(9, 0, VET_FLOAT3, SEM_NORMAL);
    HardwareVertexBufferSharedPtr p = mgr.createVertexBuffer(12, 1, HardwareBuffer::USAGE_STATIC);
    HardwareVertexBufferSharedPtr unused = mgr.createVertexBuffer(12, 1, HardwareBuffer::USAGE_STATIC);
    HardwareVertexBufferSharedPtr n = mgr.createVertexBuffer(12, 1, HardwareBuffer::USAGE_STATIC);
    data.vertexBufferBinding->setBinding(4, p);
    data.vertexBufferBinding->setBinding(6, unused);
    data.vertexBufferBinding->setBinding(9, n);

    // Two steps in one: buffer 6 is dropped because no element refers to it, and the two that
    // remain are renumbered in ascending order, 4 to 0 and 9 to 1. The elements must follow, or
    // they would point at empty sources.
    data.removeUnusedBuffers();
    EXPECT_EQ(data.vertexBufferBinding->getBufferCount(), 2u);
    EXPECT_EQ(data.vertexBufferBinding->getBuffer(0), p);
    EXPECT_EQ(data.vertexBufferBinding->getBuffer(1), n);
    EXPECT_EQ(data.vertexDeclaration->findElementBySemantic(SEM_POSITION)->getSource(), 0);
    EXPECT_EQ(data.vertexDeclaration->findElementBySemantic(SEM_NORMAL)->getSource(), 1);

    // An element whose buffer is missing stops the renumbering before anything moves.
    data.vertexDeclaration->addElement(7, 0, VET_FLOAT2, SEM_TEXTURE_COORDINATES);
    // Bindings 0, 1 and 5 leave a gap to close, while the element at source 7 has no buffer to
    // follow.
    data.vertexBufferBinding->setBinding(5, p);
    EXPECT_THROW(data.closeGapsInBindings(), ItemIdentityException);
    EXPECT_TRUE(data.vertexBufferBinding->isBufferBound(5));
    EXPECT_EQ(data.vertexDeclaration->findElementBySemantic(SEM_TEXTURE_COORDINATES)->getSource(), 7);
}

TEST_F(VertexDataTest, PackedColoursAreConvertedInEveryVertex) {
    VertexData data(&mgr);
    data.vertexDeclaration->addElement(0, 0, VET_FLOAT1, SEM_POSITION);
    // Declared as ABGR, so its red and blue are swapped compared with the ARGB wanted below; the
    // diffuse colour has no definite order of its own.
    data.vertexDeclaration->addElement(0, 8, VET_COLOUR_ABGR, SEM_SPECULAR);
    data.vertexDeclaration->insertElement(1, 0, 4, VET_COLOUR, SEM_DIFFUSE); // unresolved: read as srcType
    HardwareVertexBufferSharedPtr buf = mgr.createVertexBuffer(12, 2, HardwareBuffer::USAGE_STATIC);
    // Three words make one vertex of 12 bytes: position, diffuse at offset 4, specular at offset
    // 8.
    const uint32 words[6] = {0, 0xFF112233u, 0x80445566u, 0, 0x01020304u, 0x0A0B0C0Du};
    buf->writeData(0, sizeof words, words);
    data.vertexBufferBinding->setBinding(0, buf);

    // The destination has to be a definite byte order and the source a packed colour type;
    // otherwise there is no telling which bytes to swap. The values checked below show that these
    // two calls changed nothing.
    EXPECT_THROW(data.convertPackedColour(VET_COLOUR_ARGB, VET_COLOUR), InvalidParametersException);
    EXPECT_THROW(data.convertPackedColour(VET_FLOAT1, VET_COLOUR_ABGR), InvalidParametersException);

    data.convertPackedColour(VET_COLOUR_ARGB, VET_COLOUR_ARGB);
    uint32 out[6];
    buf->readData(0, sizeof out, out);
    EXPECT_EQ(out[0], 0u);
    EXPECT_EQ(out[1], 0xFF112233u); // already in the wanted order
    // Swapping ABGR to ARGB exchanges the lowest and third bytes and keeps the alpha and the
    // middle one: 0x80445566 becomes 0x80665544.
    EXPECT_EQ(out[2], 0x80665544u);
    EXPECT_EQ(out[4], 0x01020304u);
    // The second vertex is checked as well, so a conversion that stops after the first one or
    // steps by the wrong stride fails: 0x0A0B0C0D becomes 0x0A0D0C0B.
    EXPECT_EQ(out[5], 0x0A0D0C0Bu);
    // The declared types must change along with the data, or a second conversion would swap the
    // specular bytes back.
    EXPECT_EQ(data.vertexDeclaration->findElementBySemantic(SEM_DIFFUSE)->getType(), VET_COLOUR_ARGB);
    EXPECT_EQ(data.vertexDeclaration->findElementBySemantic(SEM_SPECULAR)->getType(), VET_COLOUR_ARGB);
    EXPECT_EQ(data.vertexDeclaration->findElementBySemantic(SEM_POSITION)->getType(), VET_FLOAT1);
}

TEST_F(VertexDataTest, CloneCopiesOrSharesBuffers) {
    VertexData data(&mgr);
    data.vertexDeclaration->addElement(0, 0, VET_FLOAT3, SEM_POSITION);
    HardwareVertexBufferSharedPtr buf = mgr.createVertexBuffer(12, 1, HardwareBuffer::USAGE_DYNAMIC);
    writeFloats(buf, {1, 2, 3});
    data.vertexBufferBinding->setBinding(0, buf);
    data.vertexStart = 1;
    data.vertexCount = 1;
    // Each animation slot gets a texture coordinate element in a source of its own. Source 0 is in
    // use, so the two slots take 1 and 2.
    data.allocateHardwareAnimationElements(2);
    ASSERT_EQ(data.hwAnimationDataList.size(), 2u);
    EXPECT_EQ(data.hwAnimationDataList[0].targetBufferIndex, 1);
    EXPECT_EQ(data.hwAnimationDataList[1].targetBufferIndex, 2);
    EXPECT_EQ(data.vertexDeclaration->findElementBySemantic(SEM_TEXTURE_COORDINATES, 1)->getSource(), 2);
    data.allocateHardwareAnimationElements(1); // never shrinks
    EXPECT_EQ(data.hwAnimationDataList.size(), 2u);

    // clone() returns a raw pointer that the caller owns, hence the unique_ptr. True copies the
    // buffers' contents, false shares the buffers.
    std::unique_ptr<VertexData> deep(data.clone(true));
    std::unique_ptr<VertexData> shallow(data.clone(false));
    EXPECT_NE(deep->vertexBufferBinding->getBuffer(0), buf);
    EXPECT_EQ(readFloats(deep->vertexBufferBinding->getBuffer(0)), (std::vector<float>{1, 2, 3}));
    EXPECT_EQ(shallow->vertexBufferBinding->getBuffer(0), buf);
    // Equal in content but a separate object, so changing the clone's declaration leaves the
    // original as it was.
    EXPECT_EQ(*deep->vertexDeclaration, *data.vertexDeclaration);
    EXPECT_NE(deep->vertexDeclaration, data.vertexDeclaration);
    EXPECT_EQ(deep->vertexStart, 1u);
    EXPECT_EQ(deep->hwAnimationDataList.size(), 2u);
}

// A mesh kept across a render system shutdown keeps vertex data whose declaration and binding its
// manager deleted on the way out; dropping the data afterwards must not touch them again.
TEST(VertexDataLifetimeTest, OutlivesItsBufferManagerWithoutTouchingWhatTheManagerDeleted) {
    // Both objects live in unique_ptrs so that the manager can be destroyed first, the reverse of
    // the order in the fixture above.
    auto mgr = std::make_unique<DefaultHardwareBufferManagerBase>();
    auto data = std::make_unique<VertexData>(mgr.get());
    data->vertexDeclaration->addElement(0, 0, VET_FLOAT3, SEM_POSITION);
    data->vertexBufferBinding->setBinding(0, mgr->createVertexBuffer(12, 4, HardwareBuffer::USAGE_STATIC));
    mgr.reset();
    // A clone needs a manager to create its declaration and binding, so without one it must throw
    // instead of following the old pointer.
    EXPECT_THROW(data->clone(), Exception);
    data.reset(); // under ASan, a use after free before the fix
}
