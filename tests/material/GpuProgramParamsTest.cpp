/*
 * Checks how shader parameters are stored, addressed, updated and copied. Values live in flat
 * float and int buffers and are reached either by register through a logical map or by name
 * through a layout of definitions; small helpers build both kinds and read parts of the float
 * buffer back. Slots can grow, shift and share one map between objects, so the tests compare
 * physical positions as well as values. Automatic constants are registered first and written when
 * an update with a matching mask runs, and shared sets arrive when their copy step runs. The file
 * tests save a layout, patch its bytes and load it again.
 */
#include <gtest/gtest.h>

#include <cstdio>
#include <vector>

#include "ZorvAutoParamDataSource.h"
#include "ZorvDataStream.h"
#include "ZorvException.h"
#include "ZorvGpuProgramParams.h"
#include "ZorvLogManager.h"
#include "ZorvTestSupport.h"

using namespace Zorv;
typedef GpuProgramParameters GPP;

namespace {

// Returns a copy, so later writes do not alter it. There is no range check: from + count must lie
// within the float buffer.
std::vector<float> slice(const GPP& p, size_t from, size_t count) {
    const FloatConstantList& f = p.getFloatConstantList();
    return std::vector<float>(f.begin() + from, f.begin() + from + count);
}

/// Parameters of a low-level program: logical maps, no names.
GpuProgramParametersSharedPtr lowLevel(GpuLogicalBufferStructPtr floats = GpuLogicalBufferStructPtr(),
                                       GpuLogicalBufferStructPtr ints = GpuLogicalBufferStructPtr()) {
    // Null arguments get new, empty maps. Passing the maps of another object instead makes both
    // share them, as two parameter objects of one program do.
    if (floats.isNull()) floats.bind(new GpuLogicalBufferStruct());
    if (ints.isNull()) ints.bind(new GpuLogicalBufferStruct());
    GpuProgramParametersSharedPtr p;
    p.bind(new GPP());
    // Has to come before any access by register, which throws as long as the maps are not set.
    p->_setLogicalIndexes(floats, ints);
    return p;
}

// Appends a definition at the end of the buffer for its kind, without gaps, and grows that buffer
// by element size times array size. An elementSize of 0 takes the type's unpadded size; a test
// passes its own to mimic padding or a layout that does not fit.
void addDef(GpuNamedConstants& n, const String& name, GpuConstantType t, size_t arraySize, size_t elementSize = 0) {
    GpuConstantDefinition d;
    d.constType = t;
    d.elementSize = elementSize ? elementSize : GpuConstantDefinition::getElementSize(t, false);
    d.arraySize = arraySize;
    d.logicalIndex = n.map.size();
    // Anything that is not a float type goes to the int buffer, samplers included. The position is
    // read before the size grows, so it is the old end of the buffer.
    if (d.isFloat()) {
        d.physicalIndex = n.floatBufferSize;
        n.floatBufferSize += d.elementSize * arraySize;
    } else {
        d.physicalIndex = n.intBufferSize;
        n.intBufferSize += d.elementSize * arraySize;
    }
    n.map[name] = d;
    // Adds the indexed names, such as "lights[1]", that let a single element be addressed.
    if (arraySize > 1) n.generateConstantDefinitionArrayEntries(name, d);
}

/// colour float4 @0, scale float1 @4, lights float4[3] @5, m matrix4x4 @17; count int1 @int 0.
GpuNamedConstantsPtr namedLayout() {
    GpuNamedConstantsPtr n;
    n.bind(new GpuNamedConstants());
    addDef(*n, "colour", GCT_FLOAT4, 1);
    addDef(*n, "scale", GCT_FLOAT1, 1);
    // The values lie back to back, 4 + 1 + 12 + 16 = 33 floats, so a write that runs over its own
    // definition shows up in the neighbour.
    addDef(*n, "lights", GCT_FLOAT4, 3);
    addDef(*n, "m", GCT_MATRIX_4X4, 1);
    addDef(*n, "count", GCT_INT1, 1);
    return n;
}

// The default argument is evaluated on each call, so objects share a layout only when a test
// passes the same one.
GpuProgramParametersSharedPtr named(const GpuNamedConstantsPtr& layout = namedLayout()) {
    GpuProgramParametersSharedPtr p;
    p.bind(new GPP());
    p->_setNamedConstants(layout);
    return p;
}

} // namespace

// ---- logical (register) storage ----------------------------------------------------------------

TEST(GpuProgramParamsLogical, GrowingASlotShiftsLaterSlotsAndAutoConstants) {
    GpuProgramParametersSharedPtr p = lowLevel();
    p->setConstant(5, Vector4(1, 2, 3, 4));
    p->setConstant(7, Vector4(9, 9, 9, 9));
    p->setAutoConstantReal(8, GPP::ACT_TIME, 1.0f);
    // Three registers of four floats. The time is a single value but still reserves a whole
    // register, at 8 to 11.
    ASSERT_EQ(p->getFloatConstantList().size(), 12u);
    ASSERT_EQ(p->getAutoConstantEntry(0)->physicalIndex, 8u);

    const float eight[8] = {10, 11, 12, 13, 14, 15, 16, 17};
    // Two registers need 8 floats where slot 5 has 4, so 4 more are inserted behind it. Slot 7
    // moves from 4 to 8 and the automatic constant from 8 to 12. If the automatic constant kept
    // its old index, the next update would write the time into slot 7.
    p->setConstant(5, eight, 2);
    const GpuLogicalIndexUseMap& map = p->getFloatLogicalBufferStruct()->map;
    EXPECT_EQ(map.at(5).physicalIndex, 0u);
    EXPECT_EQ(map.at(5).currentSize, 8u);
    EXPECT_EQ(map.at(7).physicalIndex, 8u);
    EXPECT_EQ(p->getAutoConstantEntry(0)->physicalIndex, 12u);
    EXPECT_EQ(p->getFloatConstantList().size(), 16u);
    EXPECT_EQ(slice(*p, 0, 8), std::vector<float>(eight, eight + 8));
    EXPECT_EQ(slice(*p, 8, 4), std::vector<float>(4, 9.0f));
}

TEST(GpuProgramParamsLogical, ScalarAndVector3RegisterForms) {
    GpuProgramParametersSharedPtr p = lowLevel();
    p->setConstant(0, Real(7));
    p->setConstant(1, Vector3(1, 2, 3));
    // A register is always filled whole: a scalar is padded with zeros, a Vector3 gets 1 as its w.
    EXPECT_EQ(slice(*p, 0, 8), (std::vector<float>{7, 0, 0, 0, 1, 2, 3, 1}));
}

// A slot of several registers: register k owns only what is left of it from k on.
TEST(GpuProgramParamsLogical, MultiRegisterSlotsNeverClaimRoomTheyDoNotOwn) {
    GpuProgramParametersSharedPtr p = lowLevel();
    const float a[8] = {1, 2, 3, 4, 5, 6, 7, 8};
    const float b[8] = {21, 22, 23, 24, 25, 26, 27, 28};
    p->setConstant(0, a, 2);
    // The eight floats cover registers 0 and 1. Register 1 has its own entry, which starts at the
    // second half and owns the 4 floats left there.
    EXPECT_EQ(p->getFloatLogicalBufferStruct()->map.at(1).currentSize, 4u);
    p->setConstant(1, b, 2); // register 1 must grow instead of writing past the buffer
    const GpuLogicalIndexUse& use1 = p->getFloatLogicalBufferStruct()->map.at(1);
    EXPECT_EQ(use1.currentSize, 8u);
    // Stops the test before the slice below could read past the end of the buffer.
    ASSERT_LE(use1.physicalIndex + 8, p->getFloatConstantList().size());
    EXPECT_EQ(slice(*p, use1.physicalIndex, 8), std::vector<float>(b, b + 8));
    // Register 0 keeps its first four values although its neighbour grew.
    EXPECT_EQ(slice(*p, 0, 4), (std::vector<float>{1, 2, 3, 4}));
}

// Two parameter objects of one program share its logical map but not their buffers.
TEST(GpuProgramParamsLogical, SharedMapsNeverHandOutOverlappingSlots) {
    GpuProgramParametersSharedPtr p1 = lowLevel();
    GpuProgramParametersSharedPtr p2 = lowLevel(p1->getFloatLogicalBufferStruct(), p1->getIntLogicalBufferStruct());
    p1->setConstant(0, Vector4(1, 1, 1, 1));
    p2->setConstant(1, Vector4(2, 2, 2, 2)); // p2's buffer was empty: its slot must not start at 0
    // The shared map already places register 1 at 4, but p1's own buffer is still 4 floats long,
    // so this write has to grow it to 8.
    p1->setConstant(1, Vector4(3, 3, 3, 3));
    EXPECT_EQ(p1->getFloatLogicalBufferStruct()->map.at(1).physicalIndex, 4u);
    // The four leading zeros are the room of register 0, which p2 never wrote but must keep free
    // because the map is shared.
    EXPECT_EQ(slice(*p2, 0, 8), (std::vector<float>{0, 0, 0, 0, 2, 2, 2, 2}));
    EXPECT_EQ(slice(*p1, 0, 8), (std::vector<float>{1, 1, 1, 1, 3, 3, 3, 3}));
}

TEST(GpuProgramParamsLogical, RawWritesAreClampedToTheBuffer) {
    GpuProgramParametersSharedPtr p = lowLevel();
    p->setConstant(0, Vector4(1, 2, 3, 4));
    const float many[12] = {9, 9, 9, 9, 9, 9, 9, 9, 9, 9, 9, 9};
    // From position 2 only two of the twelve values fit. Position 100 lies past the end
    // altogether, so nothing of the matrix is written; a room computed as 4 - 100 in size_t would
    // wrap to a huge number.
    p->_writeRawConstants(2, many, 12);
    p->_writeRawConstant(100, Matrix4::IDENTITY, 16);
    EXPECT_EQ(p->getFloatConstantList(), (FloatConstantList{1, 2, 9, 9}));
}

TEST(GpuProgramParamsLogical, ParametersWithoutLogicalMapsRefuseIndexedAccess) {
    GPP p;
    // The unary plus turns each lambda into a plain function pointer. Without it the three would
    // have different types and could not form one list.
    for (auto call : {+[](GPP& q) { q.setConstant(0, Vector4::ZERO); },
                      +[](GPP& q) { q.setAutoConstant(0, GPP::ACT_WORLD_MATRIX); },
                      +[](GPP& q) { q.findFloatAutoConstantEntry(0); }}) {
        try {
            call(p);
            FAIL() << "indexed access without logical maps was accepted";
        } catch (const InvalidParametersException& e) {
            EXPECT_EQ(e.getDescription(), "This is not a low-level parameter parameter object");
        }
    }
}

// ---- named storage -----------------------------------------------------------------------------

TEST(GpuProgramParamsNamed, WritesStayInsideTheirDefinition) {
    GpuProgramParametersSharedPtr p = named();
    p->setNamedConstant("colour", ColourValue(0.1f, 0.2f, 0.3f, 0.4f));
    p->setNamedConstant("scale", Vector3(5, 6, 7)); // a float1: only x lands
    const float sixteen[16] = {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16};
    // "lights[1]" starts at 9 and the array ends at 16, so 8 of the 16 values land. The matrix
    // from 17 on must stay zero.
    p->setNamedConstant("lights[1]", sixteen, 4, 4); // runs through lights[1] and lights[2], no further
    EXPECT_EQ(slice(*p, 0, 4), (std::vector<float>{0.1f, 0.2f, 0.3f, 0.4f}));
    EXPECT_EQ(slice(*p, 4, 1), (std::vector<float>{5}));
    EXPECT_EQ(slice(*p, 5, 4), (std::vector<float>(4, 0.0f)));
    EXPECT_EQ(slice(*p, 9, 8), std::vector<float>(sixteen, sixteen + 8));
    EXPECT_EQ(slice(*p, 17, 16), std::vector<float>(16, 0.0f));

    p->setNamedConstant("colour", sixteen, 4, 4); // 16 values into a float4
    // The fifth value is "scale", still 5 from the write above: the float4 took four values and no
    // more.
    EXPECT_EQ(slice(*p, 0, 5), (std::vector<float>{1, 2, 3, 4, 5}));
}

TEST(GpuProgramParamsNamed, ValuesGoToTheBufferOfTheDefinitionsKind) {
    GpuProgramParametersSharedPtr p = named();
    // "count" is an int, so the real is converted and loses its fraction: 3.7 becomes 3.
    p->setNamedConstant("count", Real(3.7f));
    const int ints[4] = {4, 5, 6, 7};
    // The reverse direction: four ints are offered to a float1, one is converted and stored, and
    // the next float, the start of "lights", stays 0.
    p->setNamedConstant("scale", ints, 1, 4);
    EXPECT_EQ(p->getIntConstantList(), (IntConstantList{3}));
    EXPECT_EQ(slice(*p, 4, 2), (std::vector<float>{4, 0}));
}

TEST(GpuProgramParamsNamed, MatricesAreTransposedWhenTheProgramWantsColumns) {
    GpuProgramParametersSharedPtr p = named();
    const Matrix4 m(1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16);
    p->setNamedConstant("m", m);
    EXPECT_EQ(slice(*p, 17, 4), (std::vector<float>{1, 2, 3, 4}));
    // The matrix is set again after the flag changes. The first four floats are then the first
    // column, 1 5 9 13, instead of the first row.
    p->setTransposeMatrices(true);
    p->setNamedConstant("m", m);
    EXPECT_EQ(slice(*p, 17, 4), (std::vector<float>{1, 5, 9, 13}));
}

TEST(GpuProgramParamsNamed, MissingNamesThrowUnlessIgnored) {
    GpuProgramParametersSharedPtr p = named();
    try {
        p->setNamedConstant("nope", Real(1));
        FAIL();
    } catch (const InvalidParametersException& e) {
        EXPECT_EQ(e.getDescription(), "Parameter called nope does not exist. ");
    }
    // With missing names ignored, both the value and the automatic constant are dropped silently:
    // the buffer does not change and nothing is registered.
    p->setIgnoreMissingParams(true);
    const FloatConstantList before = p->getFloatConstantList();
    p->setNamedConstant("nope", Real(1));
    p->setNamedAutoConstant("nope", GPP::ACT_TIME);
    EXPECT_EQ(p->getFloatConstantList(), before);
    EXPECT_FALSE(p->hasAutoConstants());

    // An object without any layout is a different failure from an unknown name, with its own
    // message. Lookups that only read throw as well.
    GPP bare;
    try {
        bare.setNamedConstant("colour", Real(1));
        FAIL();
    } catch (const InvalidParametersException& e) {
        EXPECT_EQ(e.getDescription(), "Named constants have not been initialised, perhaps a compile error.");
    }
    EXPECT_THROW(bare.getConstantDefinitions(), InvalidParametersException);
    EXPECT_THROW(bare.findAutoConstantEntry("colour"), InvalidParametersException);
}

TEST(GpuProgramParamsNamed, ArrayEntriesUpToSixteenUnlessAllAreAskedFor) {
    GpuConstantDefinition d;
    d.constType = GCT_FLOAT4;
    d.elementSize = 4;
    d.physicalIndex = 8;
    struct Case {
        size_t arraySize;
        bool all;
        size_t entries;
    } cases[] = {{16, false, 16}, {20, false, 1}, {20, true, 20}, {0, false, 0}};
    // The base definition itself is not put in the map, so its size counts the array entries
    // alone. At 16 elements each gets an entry, at 20 just one unless all are asked for, and an
    // empty array gets none.
    for (const Case& c : cases) {
        GpuNamedConstants n;
        d.arraySize = c.arraySize;
        GpuNamedConstants::setGenerateAllConstantDefinitionArrayEntries(c.all);
        n.generateConstantDefinitionArrayEntries("lights", d);
        EXPECT_EQ(n.map.size(), c.entries) << c.arraySize << (c.all ? " all" : "");
        if (c.entries > 1) {
            // One element past the base: 8 + 4 = 12.
            EXPECT_EQ(n.map.at("lights[1]").physicalIndex, 12u);
        }
    }
    // The switch is static and would otherwise carry over into later tests.
    GpuNamedConstants::setGenerateAllConstantDefinitionArrayEntries(false);
}

// ---- automatic constants -----------------------------------------------------------------------

TEST(GpuProgramParamsAuto, RegisteringTwiceAtOnePlaceReplaces) {
    GpuProgramParametersSharedPtr p = named();
    p->setNamedAutoConstant("colour", GPP::ACT_FOG_COLOUR);
    p->setNamedAutoConstant("colour", GPP::ACT_AMBIENT_LIGHT_COLOUR);
    // A second entry for the same place would write the value twice per update, with the result
    // depending on the order.
    ASSERT_EQ(p->getAutoConstantCount(), 1u);
    EXPECT_EQ(p->getAutoConstantEntry(0)->paramType, GPP::ACT_AMBIENT_LIGHT_COLOUR);
    p->clearNamedAutoConstant("colour");
    EXPECT_FALSE(p->hasAutoConstants());
}

TEST(GpuProgramParamsAuto, TheMaskSelectsWhatIsWritten) {
    GpuProgramParametersSharedPtr p = named();
    p->setNamedAutoConstant("m", GPP::ACT_VIEW_MATRIX);          // global
    p->setNamedAutoConstantReal("scale", GPP::ACT_TIME, 2.0f);     // global
    p->setNamedAutoConstant("colour", GPP::ACT_WORLD_MATRIX);     // per object, clamped to 4 values
    // No camera or renderable is set, so the world and view matrices it supplies are the identity.
    AutoParamDataSource source;
    source.setTimeValues(3.0f, 0.1f);
    p->_updateAutoParams(&source, GPV_PER_OBJECT);
    EXPECT_EQ(slice(*p, 0, 4), (std::vector<float>{1, 0, 0, 0})); // first row of the identity world
    // The per-object update has left both global constants untouched. The global one then writes
    // the time as 3 × 2 = 6 and the view matrix.
    EXPECT_EQ(slice(*p, 4, 1), (std::vector<float>{0}));
    EXPECT_EQ(slice(*p, 17, 1), (std::vector<float>{0}));
    p->_updateAutoParams(&source, GPV_GLOBAL);
    EXPECT_EQ(slice(*p, 4, 1), (std::vector<float>{6}));
    EXPECT_EQ(slice(*p, 17, 1), (std::vector<float>{1}));
    EXPECT_EQ(slice(*p, 5, 4), (std::vector<float>(4, 0.0f))); // the 4x4 matrix did not spill from "colour"
}

TEST(GpuProgramParamsAuto, PassIterationNumberStartsAtZeroAndCounts) {
    GpuProgramParametersSharedPtr p = lowLevel();
    p->setAutoConstant(0, GPP::ACT_PASS_ITERATION_NUMBER);
    // Registering is not enough: the position of the number is known only after an update has
    // written it. The increments then change the buffer directly, without another update.
    EXPECT_FALSE(p->hasPassIterationNumber());
    AutoParamDataSource source;
    p->_updateAutoParams(&source, GPV_ALL);
    ASSERT_TRUE(p->hasPassIterationNumber());
    p->incPassIterationNumber();
    p->incPassIterationNumber();
    EXPECT_EQ(p->getFloatConstantList()[p->getPassIterationNumberIndex()], 2.0f);
}

// An array constant registered by register reserves one element: the rest is dropped, not
// written into the next register.
TEST(GpuProgramParamsAuto, ArrayValuesThatDoNotFitAreDropped) {
    GpuProgramParametersSharedPtr p = lowLevel();
    p->setAutoConstant(0, GPP::ACT_LIGHT_DIFFUSE_COLOUR_ARRAY, 4);
    p->setConstant(1, Vector4(7, 7, 7, 7));
    AutoParamDataSource source;
    p->_updateAutoParams(&source, GPV_ALL);
    // Four light colours would need 16 floats, but register 0 has 4, and register 1 lies directly
    // behind it.
    EXPECT_EQ(slice(*p, 4, 4), (std::vector<float>(4, 7.0f)));
}

TEST(GpuProgramParamsAuto, TableLookups) {
    const GPP::AutoConstantDefinition* d = GPP::getAutoConstantDefinition("worldviewproj_matrix");
    ASSERT_NE(d, nullptr);
    EXPECT_EQ(d->acType, GPP::ACT_WORLDVIEWPROJ_MATRIX);
    EXPECT_EQ(d->elementCount, 16u);
    // Valid indexes run from 0 to 126, and the first one past the end gives null. Adding an
    // automatic constant to the table changes these numbers.
    EXPECT_EQ(GPP::getNumAutoConstantDefinitions(), 127u);
    EXPECT_EQ(GPP::getAutoConstantDefinition(127), nullptr);
    EXPECT_EQ(GPP::getAutoConstantDefinition(126)->name, "light_custom");
    // A light position in object space depends on the light and on the object's world matrix, so
    // it carries both bits.
    EXPECT_EQ(GPP::deriveVariability(GPP::ACT_LIGHT_POSITION_OBJECT_SPACE), GPV_PER_OBJECT | GPV_LIGHTS);
    EXPECT_EQ(GPP::deriveVariability(GPP::ACT_PASS_ITERATION_NUMBER), GPV_PASS_ITERATION_NUMBER);
}

// ---- copying -----------------------------------------------------------------------------------

TEST(GpuProgramParamsCopy, MatchingNamesCarryValuesAndAutoConstantsAcross) {
    GpuProgramParametersSharedPtr oldParams = named();
    oldParams->setNamedConstant("colour", Vector4(1, 2, 3, 4));
    oldParams->setNamedAutoConstant("m", GPP::ACT_WORLDVIEWPROJ_MATRIX);

    // The reloaded program moved "m" and dropped "scale".
    GpuNamedConstantsPtr layout;
    layout.bind(new GpuNamedConstants());
    // The matrix now takes floats 0 to 15 and the colour 16 to 19; in the old layout they were at
    // 17 and 0.
    addDef(*layout, "m", GCT_MATRIX_4X4, 1);
    addDef(*layout, "colour", GCT_FLOAT4, 1);
    GpuProgramParametersSharedPtr fresh = named(layout);
    // Names are matched, not positions. "scale", "lights" and "count" have no counterpart here and
    // are passed over without an error.
    fresh->copyMatchingNamedConstantsFrom(*oldParams);
    EXPECT_EQ(slice(*fresh, 16, 4), (std::vector<float>{1, 2, 3, 4}));
    ASSERT_EQ(fresh->getAutoConstantCount(), 1u);
    // The entry has to take the new position. With the old index 17, an update would aim 16 floats
    // at a buffer of 20.
    EXPECT_EQ(fresh->getAutoConstantEntry(0)->physicalIndex, 0u);
    EXPECT_EQ(fresh->getAutoConstantEntry(0)->paramType, GPP::ACT_WORLDVIEWPROJ_MATRIX);
}

// ---- shared parameter sets ---------------------------------------------------------------------

TEST(GpuSharedParameters, CopiedIntoTwoProgramsWithTheirOwnLayouts) {
    GpuSharedParametersPtr shared;
    shared.bind(new GpuSharedParameters("scene"));
    shared->addConstantDefinition("tint", GCT_FLOAT3);
    shared->addConstantDefinition("view", GCT_MATRIX_4X4);
    shared->setNamedConstant("tint", Vector3(0.5f, 0.25f, 0.125f));
    shared->setNamedConstant("view", Matrix4(1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16));
    // A name can be defined once, even if the second definition has another type.
    EXPECT_THROW(shared->addConstantDefinition("tint", GCT_FLOAT1), InvalidParametersException);

    // One program pads float3 to a register and wants column-major matrices; the other packs.
    GpuNamedConstantsPtr padded, packed;
    padded.bind(new GpuNamedConstants());
    packed.bind(new GpuNamedConstants());
    // The padded layout has the tint at 0 to 3 and the view at 4; the packed one has the view at 0
    // and the tint at 16 to 18. The copy must go by name and by each target's own element size.
    addDef(*padded, "tint", GCT_FLOAT3, 1, 4);
    addDef(*padded, "view", GCT_MATRIX_4X4, 1);
    addDef(*packed, "view", GCT_MATRIX_4X4, 1);
    addDef(*packed, "tint", GCT_FLOAT3, 1);
    GpuProgramParametersSharedPtr a = named(padded), b = named(packed);
    a->setTransposeMatrices(true);
    // Presets the padding float at index 3. It must still be 9 after the copy, since a float3
    // brings only three values.
    a->setNamedConstant("tint", Vector4(9, 9, 9, 9));
    a->addSharedParameters(shared);
    b->addSharedParameters(shared);
    a->addSharedParameters(shared); // once only
    EXPECT_EQ(a->getSharedParameters().size(), 1u);

    a->_copySharedParams();
    b->_copySharedParams();
    EXPECT_EQ(slice(*a, 0, 4), (std::vector<float>{0.5f, 0.25f, 0.125f, 9}));
    // The transposing program gets the first column, the other one the first row, from the same
    // shared value.
    EXPECT_EQ(slice(*a, 4, 4), (std::vector<float>{1, 5, 9, 13}));
    EXPECT_EQ(slice(*b, 0, 4), (std::vector<float>{1, 2, 3, 4}));
    EXPECT_EQ(slice(*b, 16, 3), (std::vector<float>{0.5f, 0.25f, 0.125f}));

    // A structural change rebuilds the pairs before the next copy.
    shared->removeConstantDefinition("tint");
    shared->setNamedConstant("view", Matrix4::IDENTITY);
    b->_copySharedParams();
    EXPECT_EQ(slice(*b, 0, 4), (std::vector<float>{1, 0, 0, 0}));
    // Removing a definition from the shared set does not clear what was copied before: the program
    // keeps its last tint.
    EXPECT_EQ(slice(*b, 16, 3), (std::vector<float>{0.5f, 0.25f, 0.125f}));

    // A copy of the parameters copies into itself, not into the original.
    GPP copy(*b);
    ASSERT_EQ(copy.getSharedParameters().size(), 1u);
    // If the target still pointed to b, copying shared values for the copy would write into b's
    // buffers.
    EXPECT_EQ(copy.getSharedParameters()[0].getTargetParams(), &copy);
}

// ---- named constants file ----------------------------------------------------------------------

namespace {

// Goes through a real file, so the tests can patch exactly the bytes that save wrote.
String fileBytes(const GpuNamedConstants& n, ZorvTest::TempDir& dir) {
    n.save(dir.file("named.bin"));
    return ZorvTest::readFile(dir.file("named.bin"));
}

// The stream reads the string's own memory, so the string must outlive the load and the stream
// must not free it. A temporary argument is enough, as it lives until the call has returned.
GpuNamedConstants loadBytes(const String& bytes) {
    DataStreamPtr stream;
    stream.bind(new MemoryDataStream(const_cast<char*>(bytes.data()), bytes.size(), false, true));
    GpuNamedConstants n;
    n.load(stream);
    return n;
}

} // namespace

TEST(GpuNamedConstantsFile, RoundTripAndDamagedRecordsSkipped) {
    LogManager logs;
    logs.createLog("named.log", true, false, true);
    ZorvTest::TempDir dir("named");
    GpuNamedConstants n;
    addDef(n, "colour", GCT_FLOAT4, 1);
    addDef(n, "lights", GCT_FLOAT4, 2);
    addDef(n, "tex", GCT_SAMPLER2D, 1);
    const String bytes = fileBytes(n, dir);

    GpuNamedConstants back = loadBytes(bytes);
    // The colour takes 4 floats and the two lights 8, which makes 12; the sampler takes the one
    // int. "lights[1]" is at 4 + 4 = 8.
    EXPECT_EQ(back.floatBufferSize, 12u);
    EXPECT_EQ(back.intBufferSize, 1u);
    ASSERT_EQ(back.map.size(), n.map.size());
    EXPECT_EQ(back.map.at("lights[1]").physicalIndex, 8u);
    EXPECT_EQ(back.map.at("tex").constType, GCT_SAMPLER2D);

    // Records are name, line feed, then 5 words: physical, logical, type, element size, array size.
    // The first record is "colour" (name order); patch its fields and check it is skipped.
    const size_t header = 2 + String("[v1.0]\n").size() + 8;
    // 2 + 7 + 8 = 17 bytes come before the first record, and "colour" with its line feed takes 7
    // more, so its five words start at byte 24.
    const size_t fields = header + String("colour\n").size();
    // One damaged word: field counts the words after the name, so element size, field 3, is at 24
    // + 4 × 3 = 36.
    struct Patch {
        const char* what;
        size_t field;
        uint32 value;
    } patches[] = {{"physical index past the buffer", 0, 10}, {"unknown type", 2, 42},
                   {"element size below the type's", 3, 1},   {"array size 0", 4, 0}};
    for (const Patch& p : patches) {
        String bad = bytes;
        // Each value breaks one rule. A float4 at 10 would end at 14 in a buffer of 12, for
        // example, and an element size of 1 cannot hold its four floats.
        std::memcpy(&bad[fields + 4 * p.field], &p.value, 4);
        GpuNamedConstants got = loadBytes(bad);
        EXPECT_EQ(got.map.count("colour"), 0u) << p.what;
        // Exactly one record is lost: its length is still right, so reading carries on with the
        // next one.
        EXPECT_EQ(got.map.size(), n.map.size() - 1) << p.what;
    }

    // A record cut short ends the reading; what came before stays.
    GpuNamedConstants cut = loadBytes(bytes.substr(0, bytes.size() - 3));
    // The three missing bytes belong to the last word of "tex", the last record in name order.
    EXPECT_EQ(cut.map.size(), n.map.size() - 1);

    // Buffer sizes beyond any program are refused outright.
    String huge = bytes;
    const uint32 big = 0xFFFFFFF0u;
    // The two buffer sizes are the 8 bytes just before the first record; this overwrites the float
    // one. At 4 bytes per float it would ask for about 16 GiB, so it must be refused before any
    // buffer is sized from it.
    std::memcpy(&huge[header - 8], &big, 4);
    EXPECT_THROW(loadBytes(huge), InvalidParametersException);

    try {
        // The parent folders do not exist, so the file cannot be opened, and save has to report
        // that by throwing.
        n.save(dir.file("missing/folder/named.bin"));
        FAIL();
    } catch (const IOException& e) {
        EXPECT_NE(e.getDescription().find("Unable to open file"), String::npos);
    }
}

// Target layouts that cannot take a shared value row by row are left alone: no division by zero
// for elements under one register, no rows wider than a register spilling into the neighbour.
TEST(GpuSharedParameters, RowCopiesThatDoNotFitAreSkipped) {
    GpuSharedParametersPtr shared;
    shared.bind(new GpuSharedParameters("odd"));
    shared->addConstantDefinition("small", GCT_FLOAT4);
    shared->addConstantDefinition("wide", GCT_MATRIX_4X4);
    shared->setNamedConstant("small", Vector4(1, 2, 3, 4));
    shared->setNamedConstant("wide", Matrix4(1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16));

    GpuNamedConstantsPtr layout;
    layout.bind(new GpuNamedConstants());
    // Two floats are less than one register of four, so a whole-number division gives 0 rows.
    addDef(*layout, "small", GCT_FLOAT4, 1, 2); // half a register
    // Twelve floats make three rows, and sixteen values over three rows would be five per row, one
    // more than a register holds.
    addDef(*layout, "wide", GCT_MATRIX_4X4, 1, 12); // three registers for sixteen values
    addDef(*layout, "after", GCT_FLOAT4, 1);
    GpuProgramParametersSharedPtr p = named(layout);
    p->addSharedParameters(shared);
    p->_copySharedParams();
    // The layout has 2 + 12 + 4 = 18 floats. Comparing all of them also shows that "after" was not
    // touched.
    EXPECT_EQ(p->getFloatConstantList(), FloatConstantList(18, 0.0f));
}
