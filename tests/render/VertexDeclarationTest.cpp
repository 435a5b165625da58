// Vertex element types, declarations (sorting, gap closing, automatic layout) and bindings.
#include <gtest/gtest.h>

#include <algorithm>
#include <tuple>
#include <vector>

#include "ZorvColourValue.h"
#include "ZorvDefaultHardwareBufferManager.h"
#include "ZorvException.h"
#include "ZorvVertexDeclaration.h"

using namespace Zorv;

namespace {
// (source, offset, semantic, index) of every element, in order.
typedef std::tuple<unsigned short, size_t, VertexElementSemantic, unsigned short> Placed;

// Flattens a declaration so that one comparison covers element order, sources, offsets, semantics
// and indices. Types are left out, so a wrong type does not show in the layout checks.
std::vector<Placed> layout(const VertexDeclaration& decl) {
    std::vector<Placed> out;
    for (const VertexElement& e : decl.getElements())
        out.emplace_back(e.getSource(), e.getOffset(), e.getSemantic(), e.getIndex());
    return out;
}
} // namespace

TEST(VertexElement, TypeTableAndItsLimits) {
    struct Row {
        VertexElementType type;
        size_t size;
        unsigned short count;
        VertexElementType base;
    };
    // Size is the bytes of the whole element and count its components: VET_SHORT3 is 3 components
    // of 2 bytes, so 6. A packed colour counts as 1 component in 4 bytes, while VET_UBYTE4 counts
    // 4 in the same space. Both are their own base type.
    const Row rows[] = {
        {VET_FLOAT1, 4, 1, VET_FLOAT1},        {VET_FLOAT3, 12, 3, VET_FLOAT1},
        {VET_FLOAT4, 16, 4, VET_FLOAT1},       {VET_COLOUR, 4, 1, VET_COLOUR},
        {VET_SHORT1, 2, 1, VET_SHORT1},        {VET_SHORT3, 6, 3, VET_SHORT1},
        {VET_UBYTE4, 4, 4, VET_UBYTE4},        {VET_COLOUR_ARGB, 4, 1, VET_COLOUR_ARGB},
        {VET_COLOUR_ABGR, 4, 1, VET_COLOUR_ABGR},
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(int(r.type));
        EXPECT_EQ(VertexElement::getTypeSize(r.type), r.size);
        EXPECT_EQ(VertexElement::getTypeCount(r.type), r.count);
        EXPECT_EQ(VertexElement::getBaseType(r.type), r.base);
    }
    // The helpers differ on a value that names no type: the size falls back to 0 and the base type
    // to VET_FLOAT1, and only the count throws.
    const auto invalid = static_cast<VertexElementType>(12);
    EXPECT_EQ(VertexElement::getTypeSize(invalid), 0u);
    EXPECT_EQ(VertexElement::getBaseType(invalid), VET_FLOAT1);
    EXPECT_THROW(VertexElement::getTypeCount(invalid), InvalidParametersException);

    // The factor picks the type with that many components of the same base, so VET_FLOAT1 times 3
    // is VET_FLOAT3. Factors 0 and 5 have no such type and throw, and VET_UBYTE4 is refused even
    // with factor 1.
    EXPECT_EQ(VertexElement::multiplyTypeCount(VET_FLOAT1, 3), VET_FLOAT3);
    EXPECT_EQ(VertexElement::multiplyTypeCount(VET_SHORT1, 4), VET_SHORT4);
    EXPECT_THROW(VertexElement::multiplyTypeCount(VET_FLOAT1, 5), InvalidParametersException);
    EXPECT_THROW(VertexElement::multiplyTypeCount(VET_FLOAT1, 0), InvalidParametersException);
    EXPECT_THROW(VertexElement::multiplyTypeCount(VET_UBYTE4, 1), InvalidParametersException);
}

TEST(VertexElement, PackedColoursSwapRedAndBlue) {
    // Red (1.0) and blue (0.2) must differ, because with equal values both packings would be the
    // same number and a missing swap would pass.
    const ColourValue c(1.0f, 0.0f, 0.2f, 0.6f);
    const uint32 argb = VertexElement::convertColourValue(c, VET_COLOUR_ARGB);
    const uint32 abgr = VertexElement::convertColourValue(c, VET_COLOUR_ABGR);
    EXPECT_EQ(argb, c.getAsARGB());
    EXPECT_EQ(abgr, c.getAsABGR());
    EXPECT_EQ(VertexElement::convertColourValue(c, VET_COLOUR), argb);
    uint32 v = argb;
    // Converts in place through the pointer. The second call has equal source and destination
    // types and must leave v alone; swapping regardless would turn it back into argb.
    VertexElement::convertColourValue(VET_COLOUR_ARGB, VET_COLOUR_ABGR, &v);
    EXPECT_EQ(v, abgr);
    VertexElement::convertColourValue(VET_COLOUR_ABGR, VET_COLOUR_ABGR, &v);
    EXPECT_EQ(v, abgr);
}

TEST(VertexDeclaration, ColourTypeIsResolvedOnAddButKeptOnInsert) {
    VertexDeclaration decl;
    decl.addElement(0, 0, VET_FLOAT3, SEM_POSITION);
    // No render system: the library's own default order.
    EXPECT_EQ(decl.addElement(0, 12, VET_COLOUR, SEM_DIFFUSE).getType(), VET_COLOUR_ARGB);
    // Position 1 lies inside the two-element list, and this path keeps VET_COLOUR as given.
    EXPECT_EQ(decl.insertElement(1, 0, 12, VET_COLOUR, SEM_SPECULAR).getType(), VET_COLOUR);
    // Position 9 is past the three existing elements, so this one goes at the end, where
    // VET_COLOUR is resolved as in addElement.
    EXPECT_EQ(decl.insertElement(9, 0, 16, VET_COLOUR, SEM_DIFFUSE, 1).getType(), VET_COLOUR_ARGB);
    EXPECT_EQ(decl.getElement(1)->getSemantic(), SEM_SPECULAR);
    EXPECT_EQ(decl.getElement(4), nullptr);
    // The size is the sum of the element sizes, 12 + 4 + 4 + 4 = 24. The end of the furthest
    // element would give only 16 + 4 = 20, since two elements share offset 12.
    EXPECT_EQ(decl.getVertexSize(0), 24u);

    decl.removeElement(SEM_SPECULAR);
    EXPECT_EQ(decl.findElementBySemantic(SEM_SPECULAR), nullptr);
    ASSERT_NE(decl.findElementBySemantic(SEM_DIFFUSE, 1), nullptr);
    EXPECT_EQ(decl.findElementBySemantic(SEM_DIFFUSE, 1)->getOffset(), 16u);
}

TEST(VertexDeclaration, SortAndCloseGapsInSource) {
    VertexDeclaration decl;
    decl.addElement(5, 0, VET_FLOAT2, SEM_TEXTURE_COORDINATES, 1);
    decl.addElement(2, 0, VET_FLOAT3, SEM_NORMAL);
    decl.addElement(5, 8, VET_FLOAT2, SEM_TEXTURE_COORDINATES, 0);
    decl.addElement(2, 12, VET_FLOAT3, SEM_POSITION);
    decl.addElement(7, 0, VET_FLOAT1, SEM_BLEND_WEIGHTS);

    // Orders by source, then semantic, then index. Offset takes no part and travels with its
    // element: in source 2 the position at offset 12 comes before the normal at 0, and in source 5
    // set 0 at offset 8 comes before set 1 at 0.
    decl.sort();
    EXPECT_EQ(layout(decl), (std::vector<Placed>{{2, 12, SEM_POSITION, 0},
                                                 {2, 0, SEM_NORMAL, 0},
                                                 {5, 8, SEM_TEXTURE_COORDINATES, 0},
                                                 {5, 0, SEM_TEXTURE_COORDINATES, 1},
                                                 {7, 0, SEM_BLEND_WEIGHTS, 0}}));
    // Sources are renumbered in ascending order, 2 to 0, 5 to 1 and 7 to 2. Elements that shared a
    // source still share one, and offsets do not change.
    decl.closeGapsInSource();
    EXPECT_EQ(layout(decl), (std::vector<Placed>{{0, 12, SEM_POSITION, 0},
                                                 {0, 0, SEM_NORMAL, 0},
                                                 {1, 8, SEM_TEXTURE_COORDINATES, 0},
                                                 {1, 0, SEM_TEXTURE_COORDINATES, 1},
                                                 {2, 0, SEM_BLEND_WEIGHTS, 0}}));
    EXPECT_EQ(decl.getMaxSource(), 2);
}

TEST(VertexDeclaration, AutoOrganisedLayoutsSeparateAnimatedData) {
    DefaultHardwareBufferManagerBase mgr;
    VertexDeclaration* decl = mgr.createVertexDeclaration();
    // Deliberately scattered over sources and out of order.
    decl->addElement(3, 0, VET_FLOAT2, SEM_TEXTURE_COORDINATES);
    decl->addElement(0, 0, VET_FLOAT3, SEM_NORMAL);
    decl->addElement(1, 0, VET_UBYTE4, SEM_BLEND_INDICES);
    decl->addElement(1, 4, VET_FLOAT4, SEM_BLEND_WEIGHTS);
    decl->addElement(0, 12, VET_FLOAT3, SEM_POSITION);
    decl->addElement(2, 0, VET_COLOUR_ARGB, SEM_DIFFUSE);

    struct Case {
        bool skeletal, vertexAnim;
        std::vector<Placed> expected;
    };
    // Blend data is present in all three cases, so positions get source 0 and blend elements
    // source 1, with the 16-byte weights first and the indices at 16. Without animation the rest
    // shares source 2 at offsets 0, 12 and 16. With either kind of animation the normal has source
    // 2 to itself, and colour and texture coordinates move to source 3 at 0 and 4.
    const Case cases[] = {
        {false, false,
         {{0, 0, SEM_POSITION, 0}, {1, 0, SEM_BLEND_WEIGHTS, 0}, {1, 16, SEM_BLEND_INDICES, 0},
          {2, 0, SEM_NORMAL, 0}, {2, 12, SEM_DIFFUSE, 0}, {2, 16, SEM_TEXTURE_COORDINATES, 0}}},
        {true, false,
         {{0, 0, SEM_POSITION, 0}, {1, 0, SEM_BLEND_WEIGHTS, 0}, {1, 16, SEM_BLEND_INDICES, 0},
          {2, 0, SEM_NORMAL, 0}, {3, 0, SEM_DIFFUSE, 0}, {3, 4, SEM_TEXTURE_COORDINATES, 0}}},
        {false, true,
         {{0, 0, SEM_POSITION, 0}, {1, 0, SEM_BLEND_WEIGHTS, 0}, {1, 16, SEM_BLEND_INDICES, 0},
          {2, 0, SEM_NORMAL, 0}, {3, 0, SEM_DIFFUSE, 0}, {3, 4, SEM_TEXTURE_COORDINATES, 0}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "skeletal " << c.skeletal << " vertex animation " << c.vertexAnim);
        VertexDeclaration* organised = decl->getAutoOrganisedDeclaration(c.skeletal, c.vertexAnim);
        EXPECT_EQ(layout(*organised), c.expected);
        mgr.destroyVertexDeclaration(organised);
    }

    // Without blend data, a static mesh is one interleaved buffer; a morphed one keeps positions apart.
    VertexDeclaration* plain = mgr.createVertexDeclaration();
    plain->addElement(0, 0, VET_FLOAT3, SEM_POSITION);
    plain->addElement(0, 12, VET_FLOAT3, SEM_NORMAL);
    plain->addElement(0, 24, VET_FLOAT2, SEM_TEXTURE_COORDINATES);
    VertexDeclaration* staticLayout = plain->getAutoOrganisedDeclaration(false, false);
    EXPECT_EQ(layout(*staticLayout), (std::vector<Placed>{{0, 0, SEM_POSITION, 0},
                                                          {0, 12, SEM_NORMAL, 0},
                                                          {0, 24, SEM_TEXTURE_COORDINATES, 0}}));
    // Vertex animation gives each of the three elements its own source. Numbers run on without a
    // hole for the absent blend data, so the normal gets 1 here but 2 above.
    VertexDeclaration* morphLayout = plain->getAutoOrganisedDeclaration(false, true);
    EXPECT_EQ(layout(*morphLayout), (std::vector<Placed>{{0, 0, SEM_POSITION, 0},
                                                         {1, 0, SEM_NORMAL, 0},
                                                         {2, 0, SEM_TEXTURE_COORDINATES, 0}}));
}

TEST(VertexBufferBinding, CloseGapsRenumbersInOrderAndReportsTheMap) {
    DefaultHardwareBufferManagerBase mgr;
    VertexBufferBinding binding;
    std::vector<HardwareVertexBufferSharedPtr> bufs;
    // Binding order differs from index order: bufs[0] sits at index 5, bufs[1] at 0 and bufs[2] at
    // 2. The getBuffer checks after closeGaps depend on this.
    for (unsigned short index : {5, 0, 2}) {
        bufs.push_back(mgr.createVertexBuffer(4, 1, HardwareBuffer::USAGE_STATIC));
        binding.setBinding(index, bufs.back());
    }
    EXPECT_TRUE(binding.hasGaps());
    // One past the highest bound index, 5 + 1. An empty binding reports 0.
    EXPECT_EQ(binding.getLastBoundIndex(), 6);

    VertexBufferBinding::BindingIndexMap map;
    binding.closeGaps(map);
    // Maps old index to new. Indices are packed in ascending order, whatever the order in which
    // they were bound.
    EXPECT_EQ(map, (VertexBufferBinding::BindingIndexMap{{0, 0}, {2, 1}, {5, 2}}));
    EXPECT_FALSE(binding.hasGaps());
    EXPECT_EQ(binding.getBuffer(0), bufs[1]);
    EXPECT_EQ(binding.getBuffer(1), bufs[2]);
    EXPECT_EQ(binding.getBuffer(2), bufs[0]);
    // Hands out the index after the last one and advances on each call, although nothing is bound
    // in between.
    EXPECT_EQ(binding.getNextIndex(), 3);
    EXPECT_EQ(binding.getNextIndex(), 4);

    try {
        binding.unsetBinding(7);
        FAIL() << "no exception";
    } catch (const ItemIdentityException& e) {
        EXPECT_EQ(e.getDescription(), "Cannot find buffer binding for index 7");
    }
    EXPECT_THROW(binding.getBuffer(3), ItemIdentityException);
    binding.unsetAllBindings();
    EXPECT_EQ(binding.getLastBoundIndex(), 0);
    EXPECT_FALSE(binding.hasGaps());
}

TEST(VertexDeclaration, VersionChangesWithEveryEditOnlyAndIsNeverShared) {
    DefaultHardwareBufferManagerBase mgr;
    VertexDeclaration decl;
    decl.addElement(1, 0, VET_FLOAT3, SEM_NORMAL);
    decl.addElement(0, 0, VET_FLOAT3, SEM_POSITION);
    struct Edit {
        const char* name;
        void (*apply)(VertexDeclaration&);
        bool changes;
    };
    // The edits run in sequence on one declaration, so their order matters. The insert at the
    // front puts source 3 ahead of 1 and 0, which gives sort something to reorder and
    // closeGapsInSource a hole at 2. Removing element 0 then takes out the position, leaving the
    // diffuse element for the removal by semantic.
    const Edit edits[] = {
        {"add", [](VertexDeclaration& d) { d.addElement(0, 12, VET_COLOUR, SEM_DIFFUSE); }, true},
        {"insert", [](VertexDeclaration& d) { d.insertElement(0, 3, 0, VET_FLOAT2, SEM_TEXTURE_COORDINATES); }, true},
        {"modify", [](VertexDeclaration& d) { d.modifyElement(0, 3, 8, VET_FLOAT2, SEM_TEXTURE_COORDINATES); }, true},
        {"sort", [](VertexDeclaration& d) { d.sort(); }, true},
        {"close gaps", [](VertexDeclaration& d) { d.closeGapsInSource(); }, true},
        {"remove by position", [](VertexDeclaration& d) { d.removeElement(0); }, true},
        {"remove by semantic", [](VertexDeclaration& d) { d.removeElement(SEM_DIFFUSE); }, true},
        {"remove past the end", [](VertexDeclaration& d) { d.removeElement(40); }, false},
        {"remove a missing semantic", [](VertexDeclaration& d) { d.removeElement(SEM_TANGENT); }, false},
        {"modify past the end", [](VertexDeclaration& d) { d.modifyElement(40, 0, 0, VET_FLOAT1, SEM_TANGENT); }, false},
        {"queries",
         [](VertexDeclaration& d) {
             (void)d.findElementsBySource(0);
             (void)d.getVertexSize(0);
         },
         false},
        {"remove all", [](VertexDeclaration& d) { d.removeAllElements(); }, true},
    };
    // Holds the versions met so far. A new version is compared with all of them, since differing
    // from the last one alone would let an older number come back.
    std::vector<uint64> seen{decl.getVersion()};
    for (const Edit& e : edits) {
        SCOPED_TRACE(e.name);
        const uint64 before = decl.getVersion();
        e.apply(decl);
        if (!e.changes) {
            EXPECT_EQ(decl.getVersion(), before);
            continue;
        }
        EXPECT_EQ(std::count(seen.begin(), seen.end(), decl.getVersion()), 0);
        seen.push_back(decl.getVersion());
    }
    // A declaration made where another was destroyed, or copied from one, has a version of its own.
    for (int i = 0; i < 2; ++i) {
        // The second pass may get the memory freed by the first. The first pass's versions are in
        // seen by then, so a number tied to the address would be caught.
        VertexDeclaration* made = mgr.createVertexDeclaration();
        made->addElement(0, 0, VET_FLOAT3, SEM_POSITION);
        VertexDeclaration* copy = made->clone();
        EXPECT_EQ(std::count(seen.begin(), seen.end(), made->getVersion()), 0);
        EXPECT_EQ(std::count(seen.begin(), seen.end(), copy->getVersion()), 0);
        EXPECT_NE(made->getVersion(), copy->getVersion());
        seen.push_back(made->getVersion());
        seen.push_back(copy->getVersion());
        mgr.destroyVertexDeclaration(copy);
        mgr.destroyVertexDeclaration(made);
    }
}

TEST(VertexBufferBinding, VersionChangesWhenBuffersAreBoundUnboundOrMoved) {
    DefaultHardwareBufferManagerBase mgr;
    HardwareVertexBufferSharedPtr a = mgr.createVertexBuffer(4, 1, HardwareBuffer::USAGE_STATIC);
    HardwareVertexBufferSharedPtr b = mgr.createVertexBuffer(4, 1, HardwareBuffer::USAGE_STATIC);
    VertexBufferBinding binding, other;
    EXPECT_NE(binding.getVersion(), other.getVersion());
    std::vector<uint64> seen{binding.getVersion(), other.getVersion()};
    // Checks the current version against those in seen and then records it, so it must be called
    // once after each change. A second call without a change would fail on its own entry.
    auto expectNew = [&](const char* what) {
        EXPECT_EQ(std::count(seen.begin(), seen.end(), binding.getVersion()), 0) << what;
        seen.push_back(binding.getVersion());
    };
    binding.setBinding(2, a);
    expectNew("bound");
    binding.setBinding(2, b);
    expectNew("replaced");
    // With buffers at 2 and 4 only, closeGaps below has work to do: it moves 2 to 0 and 4 to 1.
    binding.setBinding(4, a);
    expectNew("second buffer");
    const uint64 before = binding.getVersion();
    (void)binding.getNextIndex();
    (void)binding.isBufferBound(2);
    EXPECT_EQ(binding.getVersion(), before) << "queries";
    EXPECT_THROW(binding.unsetBinding(3), ItemIdentityException);
    EXPECT_EQ(binding.getVersion(), before) << "failed unbind";
    VertexBufferBinding::BindingIndexMap map;
    binding.closeGaps(map);
    expectNew("gaps closed");
    binding.unsetBinding(0);
    expectNew("unbound");
    binding.unsetAllBindings();
    expectNew("all unbound");
}
