/*
 * Binds shader constants to values computed at render time, such as transforms, light colours and
 * times, and refreshes them in the float buffer. A static table gives each automatic type its
 * name, size, kind of extra info and variability mask. Registration resolves a logical index or a
 * name to a physical buffer index and stores one entry there; the masks are also OR-ed into a
 * combined mask. During rendering, _updateAutoParams walks the entries whose mask meets the
 * caller's mask, and writeAutoValue fetches the value from the data source and writes it.
 * incPassIterationNumber depends on an index recorded during that walk, so it belongs after an
 * update.
 */
#include "ZorvGpuProgramParams.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "ZorvAutoParamDataSource.h"
#include "ZorvException.h"
#include "ZorvRenderSystem.h"
#include "ZorvRenderTarget.h"
#include "ZorvRenderable.h"
#include "ZorvRoot.h"

namespace Zorv {

namespace {

// One row of the static table. The element count is in reals for a single array element, the data
// type says whether the extra info is absent, an integer or a real, and the variability is the
// mask tested by _updateAutoParams.
struct AutoRow {
    const char* name;
    size_t elementCount;
    GpuProgramParameters::ACDataType dataType;
    uint16 variability;
};

// These aliases are constexpr copies of the class enumerators, there to keep the table rows on one
// line.
constexpr GpuProgramParameters::ACDataType ACDT_NONE = GpuProgramParameters::ACDT_NONE;
constexpr GpuProgramParameters::ACDataType ACDT_INT = GpuProgramParameters::ACDT_INT;
constexpr GpuProgramParameters::ACDataType ACDT_REAL = GpuProgramParameters::ACDT_REAL;
// The variability letters are bit masks and may be OR-ed. A row marked O|L, such as
// light_position_object_space, is refreshed when either the object or the lights change, because
// its value depends on both.
constexpr uint16 G = GPV_GLOBAL;
constexpr uint16 O = GPV_PER_OBJECT;
constexpr uint16 L = GPV_LIGHTS;
constexpr uint16 I = GPV_PASS_ITERATION_NUMBER;

// Row n describes AutoConstantType n.
const AutoRow kAutoRows[] = {
    {"world_matrix", 16, ACDT_NONE, O}, // 0
    {"inverse_world_matrix", 16, ACDT_NONE, O}, // 1
    {"transpose_world_matrix", 16, ACDT_NONE, O}, // 2
    {"inverse_transpose_world_matrix", 16, ACDT_NONE, O}, // 3
    {"world_matrix_array_3x4", 12, ACDT_NONE, O}, // 4
    {"world_matrix_array", 16, ACDT_NONE, O}, // 5
    {"view_matrix", 16, ACDT_NONE, G}, // 6
    {"inverse_view_matrix", 16, ACDT_NONE, G}, // 7
    {"transpose_view_matrix", 16, ACDT_NONE, G}, // 8
    {"inverse_transpose_view_matrix", 16, ACDT_NONE, G}, // 9
    {"projection_matrix", 16, ACDT_NONE, G}, // 10
    {"inverse_projection_matrix", 16, ACDT_NONE, G}, // 11
    {"transpose_projection_matrix", 16, ACDT_NONE, G}, // 12
    {"inverse_transpose_projection_matrix", 16, ACDT_NONE, G}, // 13
    {"viewproj_matrix", 16, ACDT_NONE, G}, // 14
    {"inverse_viewproj_matrix", 16, ACDT_NONE, G}, // 15
    {"transpose_viewproj_matrix", 16, ACDT_NONE, G}, // 16
    {"inverse_transpose_viewproj_matrix", 16, ACDT_NONE, G}, // 17
    {"worldview_matrix", 16, ACDT_NONE, O}, // 18
    {"inverse_worldview_matrix", 16, ACDT_NONE, O}, // 19
    {"transpose_worldview_matrix", 16, ACDT_NONE, O}, // 20
    {"inverse_transpose_worldview_matrix", 16, ACDT_NONE, O}, // 21
    {"worldviewproj_matrix", 16, ACDT_NONE, O}, // 22
    {"inverse_worldviewproj_matrix", 16, ACDT_NONE, O}, // 23
    {"transpose_worldviewproj_matrix", 16, ACDT_NONE, O}, // 24
    {"inverse_transpose_worldviewproj_matrix", 16, ACDT_NONE, O}, // 25
    {"render_target_flipping", 1, ACDT_NONE, G}, // 26
    {"vertex_winding", 1, ACDT_NONE, G}, // 27
    {"fog_colour", 4, ACDT_NONE, G}, // 28
    {"fog_params", 4, ACDT_NONE, G}, // 29
    {"surface_ambient_colour", 4, ACDT_NONE, G}, // 30
    {"surface_diffuse_colour", 4, ACDT_NONE, G}, // 31
    {"surface_specular_colour", 4, ACDT_NONE, G}, // 32
    {"surface_emissive_colour", 4, ACDT_NONE, G}, // 33
    {"surface_shininess", 1, ACDT_NONE, G}, // 34
    {"light_count", 1, ACDT_NONE, L}, // 35
    {"ambient_light_colour", 4, ACDT_NONE, G}, // 36
    {"light_diffuse_colour", 4, ACDT_INT, L}, // 37
    {"light_specular_colour", 4, ACDT_INT, L}, // 38
    {"light_attenuation", 4, ACDT_INT, L}, // 39
    {"spotlight_params", 4, ACDT_INT, L}, // 40
    {"light_position", 4, ACDT_INT, L}, // 41
    {"light_position_object_space", 4, ACDT_INT, O|L}, // 42
    {"light_position_view_space", 4, ACDT_INT, L}, // 43
    {"light_direction", 4, ACDT_INT, L}, // 44
    {"light_direction_object_space", 4, ACDT_INT, O|L}, // 45
    {"light_direction_view_space", 4, ACDT_INT, L}, // 46
    {"light_distance_object_space", 1, ACDT_INT, O|L}, // 47
    {"light_power", 1, ACDT_INT, L}, // 48
    {"light_diffuse_colour_power_scaled", 4, ACDT_INT, L}, // 49
    {"light_specular_colour_power_scaled", 4, ACDT_INT, L}, // 50
    {"light_diffuse_colour_array", 4, ACDT_INT, L}, // 51
    {"light_specular_colour_array", 4, ACDT_INT, L}, // 52
    {"light_diffuse_colour_power_scaled_array", 4, ACDT_INT, L}, // 53
    {"light_specular_colour_power_scaled_array", 4, ACDT_INT, L}, // 54
    {"light_attenuation_array", 4, ACDT_INT, L}, // 55
    {"light_position_array", 4, ACDT_INT, L}, // 56
    {"light_position_object_space_array", 4, ACDT_INT, O|L}, // 57
    {"light_position_view_space_array", 4, ACDT_INT, L}, // 58
    {"light_direction_array", 4, ACDT_INT, L}, // 59
    {"light_direction_object_space_array", 4, ACDT_INT, O|L}, // 60
    {"light_direction_view_space_array", 4, ACDT_INT, L}, // 61
    {"light_distance_object_space_array", 1, ACDT_INT, O|L}, // 62
    {"light_power_array", 1, ACDT_INT, L}, // 63
    {"spotlight_params_array", 4, ACDT_INT, L}, // 64
    {"derived_ambient_light_colour", 4, ACDT_NONE, G}, // 65
    {"derived_scene_colour", 4, ACDT_NONE, G}, // 66
    {"derived_light_diffuse_colour", 4, ACDT_INT, G|L}, // 67
    {"derived_light_specular_colour", 4, ACDT_INT, G|L}, // 68
    {"derived_light_diffuse_colour_array", 4, ACDT_INT, G|L}, // 69
    {"derived_light_specular_colour_array", 4, ACDT_INT, G|L}, // 70
    {"light_number", 1, ACDT_INT, L}, // 71
    {"light_casts_shadows", 1, ACDT_INT, L}, // 72
    {"shadow_extrusion_distance", 1, ACDT_INT, L}, // 73
    {"camera_position", 3, ACDT_NONE, G}, // 74
    {"camera_position_object_space", 3, ACDT_NONE, O}, // 75
    {"texture_viewproj_matrix", 16, ACDT_INT, L}, // 76
    {"texture_viewproj_matrix_array", 16, ACDT_INT, L}, // 77
    {"texture_worldviewproj_matrix", 16, ACDT_INT, O|L}, // 78
    {"texture_worldviewproj_matrix_array", 16, ACDT_INT, O|L}, // 79
    {"spotlight_viewproj_matrix", 16, ACDT_INT, L}, // 80
    {"spotlight_viewproj_matrix_array", 16, ACDT_INT, L}, // 81
    {"spotlight_worldviewproj_matrix", 16, ACDT_INT, O|L}, // 82
    {"custom", 4, ACDT_INT, O}, // 83
    {"time", 1, ACDT_REAL, G}, // 84
    {"time_0_x", 4, ACDT_REAL, G}, // 85
    {"costime_0_x", 4, ACDT_REAL, G}, // 86
    {"sintime_0_x", 4, ACDT_REAL, G}, // 87
    {"tantime_0_x", 4, ACDT_REAL, G}, // 88
    {"time_0_x_packed", 4, ACDT_REAL, G}, // 89
    {"time_0_1", 4, ACDT_REAL, G}, // 90
    {"costime_0_1", 4, ACDT_REAL, G}, // 91
    {"sintime_0_1", 4, ACDT_REAL, G}, // 92
    {"tantime_0_1", 4, ACDT_REAL, G}, // 93
    {"time_0_1_packed", 4, ACDT_REAL, G}, // 94
    {"time_0_2pi", 4, ACDT_REAL, G}, // 95
    {"costime_0_2pi", 4, ACDT_REAL, G}, // 96
    {"sintime_0_2pi", 4, ACDT_REAL, G}, // 97
    {"tantime_0_2pi", 4, ACDT_REAL, G}, // 98
    {"time_0_2pi_packed", 4, ACDT_REAL, G}, // 99
    {"frame_time", 1, ACDT_REAL, G}, // 100
    {"fps", 1, ACDT_NONE, G}, // 101
    {"viewport_width", 1, ACDT_NONE, G}, // 102
    {"viewport_height", 1, ACDT_NONE, G}, // 103
    {"inverse_viewport_width", 1, ACDT_NONE, G}, // 104
    {"inverse_viewport_height", 1, ACDT_NONE, G}, // 105
    {"viewport_size", 4, ACDT_NONE, G}, // 106
    {"view_direction", 3, ACDT_NONE, G}, // 107
    {"view_side_vector", 3, ACDT_NONE, G}, // 108
    {"view_up_vector", 3, ACDT_NONE, G}, // 109
    {"fov", 1, ACDT_NONE, G}, // 110
    {"near_clip_distance", 1, ACDT_NONE, G}, // 111
    {"far_clip_distance", 1, ACDT_NONE, G}, // 112
    {"pass_number", 1, ACDT_NONE, G}, // 113
    {"pass_iteration_number", 1, ACDT_NONE, I}, // 114
    {"animation_parametric", 4, ACDT_INT, O}, // 115
    {"texel_offsets", 4, ACDT_NONE, G}, // 116
    {"scene_depth_range", 4, ACDT_NONE, G}, // 117
    {"shadow_scene_depth_range", 4, ACDT_INT, L}, // 118
    {"shadow_colour", 4, ACDT_NONE, L}, // 119
    {"texture_size", 4, ACDT_INT, G}, // 120
    {"inverse_texture_size", 4, ACDT_INT, G}, // 121
    {"packed_texture_size", 4, ACDT_INT, G}, // 122
    {"texture_matrix", 16, ACDT_INT, G}, // 123
    {"lod_camera_position", 3, ACDT_NONE, G}, // 124
    {"lod_camera_position_object_space", 3, ACDT_NONE, O}, // 125
    {"light_custom", 4, ACDT_INT, L}, // 126
};
// Taken from the array itself, so the bounds checks below follow the table when rows are added.
constexpr size_t kAutoRowCount = sizeof(kAutoRows) / sizeof(kAutoRows[0]);
// Catches a row count that differs from the enum, provided ACT_LIGHT_CUSTOM stays the last
// enumerator. It can't notice two rows that have been swapped: the order must be kept by hand,
// since the enum value is used directly as the row index.
static_assert(kAutoRowCount == GpuProgramParameters::ACT_LIGHT_CUSTOM + 1, "one row per automatic constant");

// Built once: the table rows as the public definition type.
const std::vector<GpuProgramParameters::AutoConstantDefinition>& definitions() {
    // The lambda runs on the first call, and the language guarantees that initialisation of a
    // local static happens once even with several threads. The vector is not modified afterwards,
    // so pointers into it that the lookups return stay valid between calls.
    static const std::vector<GpuProgramParameters::AutoConstantDefinition> defs = [] {
        std::vector<GpuProgramParameters::AutoConstantDefinition> d;
        d.reserve(kAutoRowCount);
        for (size_t i = 0; i < kAutoRowCount; ++i) {
            // Position i in the vector equals the enum value i, which lets the lookup by number
            // index it directly. The element type is ET_REAL for all rows, matching the rule that
            // automatic values go to the float buffer.
            d.push_back({static_cast<GpuProgramParameters::AutoConstantType>(i), kAutoRows[i].name,
                         kAutoRows[i].elementCount, GpuProgramParameters::ET_REAL, kAutoRows[i].dataType});
        }
        return d;
    }();
    return defs;
}

// Rounds up to a multiple of four by adding 3 and clearing the two low bits: 1 gives 4, 3 gives 4,
// 12 stays 12 and 16 stays 16, because 16 + 3 = 19 and clearing the low bits returns 16.
size_t roundUp4(size_t n) { return (n + 3) & ~size_t(3); }

} // namespace

// A linear search for an exact name. An unknown name gives null, not an exception, so callers must
// check the result.
const GpuProgramParameters::AutoConstantDefinition* GpuProgramParameters::getAutoConstantDefinition(const String& name) {
    for (const AutoConstantDefinition& d : definitions())
        if (d.name == name) return &d;
    return nullptr;
}

// The index is the numeric value of the automatic type, so setAutoConstant and
// setNamedAutoConstant also use this overload to reject types outside the table.
const GpuProgramParameters::AutoConstantDefinition* GpuProgramParameters::getAutoConstantDefinition(size_t idx) {
    return idx < kAutoRowCount ? &definitions()[idx] : nullptr;
}

size_t GpuProgramParameters::getNumAutoConstantDefinitions() { return kAutoRowCount; }

// The cast to an unsigned type means one comparison covers both ends of the range, as a negative
// value turns into a very large one. Types outside the table fall back to GPV_GLOBAL.
uint16 GpuProgramParameters::deriveVariability(AutoConstantType act) {
    const size_t idx = static_cast<size_t>(act);
    return idx < kAutoRowCount ? kAutoRows[idx].variability : uint16(GPV_GLOBAL);
}

// ---- registration -------------------------------------------------------------------------------

void GpuProgramParameters::setAutoConstant(size_t index, AutoConstantType acType, uint32 extraInfo) {
    requireLogical("GpuProgramParameters::setAutoConstant");
    // The type is resolved first because its size decides how much float space to ask for. An
    // unknown type returns here, before any space is reserved or any entry is stored.
    const AutoConstantDefinition* def = getAutoConstantDefinition(acType);
    if (!def) return;
    // Logical indexes are reserved in groups of four reals. A single value such as pass_number
    // therefore asks for 4, while a full matrix keeps its 16. The rounded size also becomes the
    // entry's element count, and so the stride of array values in writeAutoValue.
    const size_t sz = roundUp4(def->elementCount);
    const uint16 variability = deriveVariability(acType);
    GpuLogicalIndexUse* use = _getFloatConstantLogicalIndexUse(index, sz, variability);
    if (!use) return;
    _setRawAutoConstant(use->physicalIndex, acType, extraInfo, variability, sz);
    // _setRawAutoConstant has just set the slot to one element, so this must come after it. The
    // space held by the logical index can be larger than that: with 64 reals reserved and an
    // element of 16, the slot becomes 64 and an array constant may fill four matrices instead of
    // one.
    for (AutoConstantEntry& e : mAutoConstants)
        if (e.physicalIndex == use->physicalIndex) e.slotSize = use->currentSize;
}

// The real travels as its bit pattern inside the integer extra info. An ordinary conversion would
// destroy it, as a factor of 0.5 would become 0.
void GpuProgramParameters::setAutoConstantReal(size_t index, AutoConstantType acType, Real rData) {
    uint32 bits;
    // Copies exactly four bytes, so this relies on Real being as wide as uint32. memcpy is used
    // because reading a float through an integer pointer breaks the aliasing rules.
    std::memcpy(&bits, &rData, sizeof(bits));
    setAutoConstant(index, acType, bits);
}

void GpuProgramParameters::setAutoConstant(size_t index, AutoConstantType acType, uint16 extraInfo1, uint16 extraInfo2) {
    // The first value fills the low half and the second the high half: 2 and 3 give 0x00030002.
    // Both are widened to 32 bits before the shift and the OR so that the high half is not lost.
    setAutoConstant(index, acType, uint32(extraInfo1) | (uint32(extraInfo2) << 16));
}

void GpuProgramParameters::setNamedAutoConstant(const String& name, AutoConstantType acType, uint32 extraInfo) {
    // A null definition ends the call with the list of entries untouched.
    const GpuConstantDefinition* def = _findNamedConstantDefinition(name, !mIgnoreMissingParams);
    if (!def) return;
    // Checked before anything is changed, so an unknown type can't alter the variability of the
    // definition.
    if (!getAutoConstantDefinition(acType)) return;
    const uint16 variability = deriveVariability(acType);
    def->variability = variability;
    // When the float constants also have a logical index map, its record is kept in step with the
    // named definition. The request covers the whole array, so an element of 16 with an array size
    // of 4 asks for 64 reals.
    if (!mFloatLogicalToPhysical.isNull() && def->isFloat()) {
        if (GpuLogicalIndexUse* use =
                _getFloatConstantLogicalIndexUse(def->logicalIndex, def->elementSize * def->arraySize, variability))
            use->variability = variability;
        // The old pointer must not be used past this point. The physical index read below comes
        // from the fresh lookup.
        def = _findNamedConstantDefinition(name, false); // growth may have moved it
        if (!def) return;
    }
    if (!def->isFloat()) return; // automatic values are reals: never into the integer buffer
    // Here the element size comes from the shader's own definition and not from the table, so a
    // parameter declared with fewer reals than the table lists receives fewer.
    _setRawAutoConstant(def->physicalIndex, acType, extraInfo, variability, def->elementSize);
    // The limit is an end position in the buffer, so subtracting the start gives a length: a limit
    // of 80 and a start of 16 leave a slot of 64. As in the logical variant, this follows
    // _setRawAutoConstant because that call resets the slot to one element.
    for (AutoConstantEntry& e : mAutoConstants)
        if (e.physicalIndex == def->physicalIndex) e.slotSize = namedWriteLimit(name, *def) - def->physicalIndex;
}

// Passes the factor as raw bits, for the same reason as setAutoConstantReal.
void GpuProgramParameters::setNamedAutoConstantReal(const String& name, AutoConstantType acType, Real rData) {
    uint32 bits;
    std::memcpy(&bits, &rData, sizeof(bits));
    setNamedAutoConstant(name, acType, bits);
}

void GpuProgramParameters::setNamedAutoConstant(const String& name, AutoConstantType acType, uint16 extraInfo1,
                                                uint16 extraInfo2) {
    // Same layout as the logical variant: first value in the low 16 bits, second in the high 16
    // bits.
    setNamedAutoConstant(name, acType, uint32(extraInfo1) | (uint32(extraInfo2) << 16));
}

// The factor scales the time on each update: with a factor of 0.5, a source time of 10 is written
// as 5.
void GpuProgramParameters::setConstantFromTime(size_t index, Real factor) { setAutoConstantReal(index, ACT_TIME, factor); }

void GpuProgramParameters::setNamedConstantFromTime(const String& name, Real factor) {
    setNamedAutoConstantReal(name, ACT_TIME, factor);
}

// Keeps at most one entry per physical index. Binding a slot a second time overwrites the entry in
// place, and the lookup and clear methods rely on this when they stop at the first match. The type
// is not checked here; _updateAutoParams skips entries whose type lies outside the table.
void GpuProgramParameters::_setRawAutoConstant(size_t physicalIndex, AutoConstantType acType, uint32 extraInfo,
                                               uint16 variability, size_t elementSize) {
    bool found = false;
    for (AutoConstantEntry& e : mAutoConstants) {
        if (e.physicalIndex == physicalIndex) {
            e.paramType = acType;
            e.data = extraInfo;
            e.elementCount = elementSize;
            // Starts with room for a single element. The setAutoConstant and setNamedAutoConstant
            // callers widen it afterwards when the reserved space is larger; other callers keep
            // array constants limited to one element.
            e.slotSize = elementSize;
            e.variability = variability;
            found = true;
            break;
        }
    }
    if (!found) mAutoConstants.push_back(AutoConstantEntry(acType, physicalIndex, extraInfo, variability, elementSize));
    // Bits are added here but not taken away when an entry is replaced. A bit left over costs no
    // more than a walk that finds nothing to write, whereas a missing bit would make
    // _updateAutoParams skip an entry that needs refreshing.
    mCombinedVariability |= variability;
}

void GpuProgramParameters::_setRawAutoConstantReal(size_t physicalIndex, AutoConstantType acType, Real rData,
                                                   uint16 variability, size_t elementSize) {
    uint32 bits;
    std::memcpy(&bits, &rData, sizeof(bits));
    _setRawAutoConstant(physicalIndex, acType, bits, variability, elementSize);
}

// Stops the automatic refresh of a logical index. The last value written stays in the float
// buffer, as just the entry and the variability are changed. An index that isn't in the map is
// ignored.
void GpuProgramParameters::clearAutoConstant(size_t index) {
    if (mFloatLogicalToPhysical.isNull()) return;
    GpuLogicalIndexUseMap::iterator i = mFloatLogicalToPhysical->map.find(index);
    if (i == mFloatLogicalToPhysical->map.end()) return;
    i->second.variability = GPV_GLOBAL;
    // Entries are keyed by physical index, so the logical index must be translated before the list
    // is searched.
    const size_t physical = i->second.physicalIndex;
    for (AutoConstantList::iterator e = mAutoConstants.begin(); e != mAutoConstants.end(); ++e) {
        if (e->physicalIndex == physical) {
            // Erasing invalidates the loop iterator, so the method has to return straight away.
            // One erase is enough because no two entries added by _setRawAutoConstant share a
            // physical index. The combined mask is left as it is, which may cause a needless walk
            // but no missed update.
            mAutoConstants.erase(e);
            return;
        }
    }
}

void GpuProgramParameters::clearNamedAutoConstant(const String& name) {
    // Passing false lets an unknown name through as null, so clearing a name that does not exist
    // has no effect.
    const GpuConstantDefinition* def = _findNamedConstantDefinition(name, false);
    if (!def) return;
    def->variability = GPV_GLOBAL;
    for (AutoConstantList::iterator e = mAutoConstants.begin(); e != mAutoConstants.end(); ++e) {
        if (e->physicalIndex == def->physicalIndex) {
            mAutoConstants.erase(e);
            return;
        }
    }
}

// With the list empty no entry needs the other bits, so the combined mask can drop back to
// GPV_GLOBAL here. Clearing a single entry can't do this without examining the ones that remain.
void GpuProgramParameters::clearAutoConstants() {
    mAutoConstants.clear();
    mCombinedVariability = GPV_GLOBAL;
}

GpuProgramParameters::AutoConstantIterator GpuProgramParameters::getAutoConstantIterator() const {
    return AutoConstantIterator(mAutoConstants.begin(), mAutoConstants.end());
}

// The index is a position in the list of entries, neither logical nor physical, and null marks the
// end of the range. Positions shift when an earlier entry is cleared, so don't keep them across
// such a call.
GpuProgramParameters::AutoConstantEntry* GpuProgramParameters::getAutoConstantEntry(size_t index) {
    return index < mAutoConstants.size() ? &mAutoConstants[index] : nullptr;
}

// Separates two kinds of failure: parameters without named constants raise an exception, while an
// unknown name or a name with no automatic value gives null.
const GpuProgramParameters::AutoConstantEntry* GpuProgramParameters::findAutoConstantEntry(const String& paramName) {
    if (mNamedConstants.isNull())
        ZORV_EXCEPT(Exception::ERR_INVALID_PARAMETERS,
                    "This params object is not based on a program with named parameters.",
                    "GpuProgramParameters::findAutoConstantEntry");
    const GpuConstantDefinition* def = _findNamedConstantDefinition(paramName, false);
    if (!def) return nullptr;
    // An integer parameter gives null here even though its name exists, since no automatic entry
    // lives in the integer buffer. Searching the float entries with an integer index could match
    // an unrelated constant.
    return def->isFloat() ? _findRawAutoConstantEntryFloat(def->physicalIndex) : _findRawAutoConstantEntryInt(def->physicalIndex);
}

// Null has two meanings here: the logical index is not mapped, or it is mapped but holds a value
// that was set by hand.
const GpuProgramParameters::AutoConstantEntry* GpuProgramParameters::findFloatAutoConstantEntry(size_t logicalIndex) {
    if (mFloatLogicalToPhysical.isNull())
        ZORV_EXCEPT(Exception::ERR_INVALID_PARAMETERS, "This is not a low-level parameter parameter object",
                    "GpuProgramParameters::findFloatAutoConstantEntry");
    GpuLogicalIndexUseMap::const_iterator i = mFloatLogicalToPhysical->map.find(logicalIndex);
    return i == mFloatLogicalToPhysical->map.end() ? nullptr : _findRawAutoConstantEntryFloat(i->second.physicalIndex);
}

// Still raises an exception when there is no integer map, but otherwise gives null for any index,
// because the raw lookup it ends in has nothing to find.
const GpuProgramParameters::AutoConstantEntry* GpuProgramParameters::findIntAutoConstantEntry(size_t logicalIndex) {
    if (mIntLogicalToPhysical.isNull())
        ZORV_EXCEPT(Exception::ERR_INVALID_PARAMETERS, "This is not a low-level parameter parameter object",
                    "GpuProgramParameters::findIntAutoConstantEntry");
    GpuLogicalIndexUseMap::const_iterator i = mIntLogicalToPhysical->map.find(logicalIndex);
    return i == mIntLogicalToPhysical->map.end() ? nullptr : _findRawAutoConstantEntryInt(i->second.physicalIndex);
}

// A linear search that can stop at the first match because physical indexes are unique in the
// list. The pointer refers into the list itself, so registering or clearing entries can leave it
// dangling.
const GpuProgramParameters::AutoConstantEntry* GpuProgramParameters::_findRawAutoConstantEntryFloat(size_t physicalIndex) {
    for (const AutoConstantEntry& e : mAutoConstants)
        if (e.physicalIndex == physicalIndex) return &e;
    return nullptr;
}

const GpuProgramParameters::AutoConstantEntry* GpuProgramParameters::_findRawAutoConstantEntryInt(size_t) {
    // Every automatic value is a real: none lives in the integer buffer.
    return nullptr;
}

// ---- updating -----------------------------------------------------------------------------------

void GpuProgramParameters::incPassIterationNumber() {
    // The value ~size_t(0) means that no pass iteration constant is active. The second test keeps
    // a recorded index from reaching past the end of the float buffer. The update writes 0 first,
    // so three calls after it leave 1, 2 and 3 in turn, without consulting the data source.
    if (mActivePassIterationIndex != ~size_t(0) && mActivePassIterationIndex < mFloatConstants.size())
        mFloatConstants[mActivePassIterationIndex] += 1.0f;
}

// Refreshes the entries whose variability shares a bit with the mask. With GPV_PER_OBJECT alone,
// an O|L entry is written and a G entry is left with its previous value.
void GpuProgramParameters::_updateAutoParams(const AutoParamDataSource* source, uint16 mask) {
    // The combined mask lets a set with nothing relevant return without walking the list. This
    // happens before the pass iteration index is cleared, so the recorded index survives such a
    // call.
    if (mAutoConstants.empty() || (mask & mCombinedVariability) == 0) return;
    // Cleared before the walk so that an index from an earlier set of entries can't linger. It is
    // recorded again if the walk writes a pass iteration entry.
    mActivePassIterationIndex = ~size_t(0);
    for (const AutoConstantEntry& e : mAutoConstants) {
        if ((e.variability & mask) == 0) continue;
        // The raw setters accept any type, so this is where a type without a table row is dropped.
        if (static_cast<size_t>(e.paramType) >= kAutoRowCount) continue;
        writeAutoValue(e, source);
    }
}

// Fetches the value for one entry and writes it at the entry's physical index. The lambdas below
// hold the clamping and the space conversions that single and array constants share. The extra
// info is read as e.data for indexes and array lengths, and as e.fData for time factors.
void GpuProgramParameters::writeAutoValue(const AutoConstantEntry& e, const AutoParamDataSource* source) {
    const size_t idx = e.physicalIndex;
    const size_t count = e.elementCount;
    // Array values stop where the entry's slot ends.
    const size_t fit = count ? e.slotSize / count : 0;
    // Cuts the requested array length down to what the slot can hold. A slot of 32 reals with
    // elements of 4 fits 8, so a request for 12 lights writes 8. An element count of 0 gives a fit
    // of 0, which avoids a division by zero and skips the array loops.
    auto arrayCount = [&](size_t n) { return std::min(n, fit); };
    // Limits the write to the size of the element. A parameter declared with three reals gets x, y
    // and z, and the constant stored after it is not overwritten.
    auto vec4 = [&](size_t at, const Vector4& v) { _writeRawConstant(at, v, std::min(count, size_t(4))); };
    auto colour = [&](size_t at, const ColourValue& c) { _writeRawConstant(at, c, std::min(count, size_t(4))); };
    // A w of 0 marks a direction, so a 4x4 transform in the shader applies no translation to it.
    auto dir4 = [](const Vector3& v) { return Vector4(v.x, v.y, v.z, 0.0f); };
    auto matrix = [&](const Matrix4& m) { _writeRawConstant(idx, m, count); };

    // Moves a light into the object's space. The w component decides how: 0 means the vector is a
    // direction and has no position to translate, and any other value is treated as a point.
    auto lightObjectPosition = [&](size_t l) {
        Vector4 v = source->getLightAs4DVector(l);
        if (v.w == 0.0f) {
            // inverse(inverse transpose W) is the transpose of W.
            Matrix3 m3;
            source->getTransposeWorldMatrix().extract3x3Matrix(m3);
            Vector3 d = m3 * Vector3(v.x, v.y, v.z);
            // The transpose carries the object's scale into the result. With a uniform scale of 2,
            // the direction (0, 0, 1) becomes (0, 0, 2), and normalising restores unit length.
            d.normalise();
            return Vector4(d.x, d.y, d.z, 0.0f);
        }
        // Points need the full inverse with translation: for an object moved to (10, 0, 0), a
        // light at (12, 0, 0) ends up at (2, 0, 0).
        const Vector3 p = source->getInverseWorldMatrix().transformAffine(Vector3(v.x, v.y, v.z));
        return Vector4(p.x, p.y, p.z, 1.0f);
    };
    // Uses the same transposed 3x3 part as the w = 0 branch above, so light directions and
    // directional light positions agree in object space.
    auto lightObjectDirection = [&](size_t l) {
        Matrix3 m3;
        source->getTransposeWorldMatrix().extract3x3Matrix(m3);
        Vector3 d = m3 * source->getLightDirection(l);
        d.normalise();
        return dir4(d);
    };
    // Transforms the four-component form, so w settles whether the view translation applies and no
    // separate branch is needed.
    auto lightViewPosition = [&](size_t l) { return source->getViewMatrix().transformAffine(source->getLightAs4DVector(l)); };
    // For a view matrix that just rotates and translates, the 3x3 part of the inverse transpose
    // equals the rotation itself. Normalising covers views that also scale.
    auto lightViewDirection = [&](size_t l) {
        Matrix3 m3;
        source->getInverseTransposeViewMatrix().extract3x3Matrix(m3);
        Vector3 d = m3 * source->getLightDirection(l);
        d.normalise();
        return dir4(d);
    };
    // The length is measured from the object's own origin and in its own units. For an unrotated
    // object scaled by 2 at the world origin, a light 10 world units away gives 5.
    auto lightObjectDistance = [&](size_t l) {
        return source->getInverseWorldMatrix().transformAffine(source->getLightPosition(l)).length();
    };
    // The derived colours start from the power-scaled light colour and multiply it by the surface
    // colour, which is why their table rows carry both G and L.
    auto derivedDiffuse = [&](size_t l) { return source->getLightDiffuseColourWithPower(l) * source->getSurfaceDiffuseColour(); };
    auto derivedSpecular = [&](size_t l) {
        return source->getLightSpecularColourWithPower(l) * source->getSurfaceSpecularColour();
    };

    // There is no default case, so a type without a case would leave its constant unwritten. A new
    // automatic type needs an enumerator, a table row at the same position and a case here.
    switch (e.paramType) {
    case ACT_WORLD_MATRIX: matrix(source->getWorldMatrix()); break;
    case ACT_INVERSE_WORLD_MATRIX: matrix(source->getInverseWorldMatrix()); break;
    case ACT_TRANSPOSE_WORLD_MATRIX: matrix(source->getTransposeWorldMatrix()); break;
    case ACT_INVERSE_TRANSPOSE_WORLD_MATRIX: matrix(source->getInverseTransposeWorldMatrix()); break;
    case ACT_WORLD_MATRIX_ARRAY_3x4: {
        // Three rows per matrix, never transposed.
        const Matrix4* m = source->getWorldMatrixArray();
        // The matrix count is bounded by the slot: 120 reals hold 10 matrices of 12, so a source
        // with 30 writes the first 10.
        const size_t n = std::min(source->getWorldMatrixCount(), e.slotSize / 12);
        // Twelve reals from m[0][0] cover the first three rows of a row-major matrix. The fourth
        // row is dropped, and for an affine transform it is a constant 0, 0, 0, 1. Matrix i starts
        // 12 * i reals after the first.
        for (size_t i = 0; i < n; ++i) _writeRawConstants(idx + 12 * i, &m[i].m[0][0], 12);
        break;
    }
    case ACT_WORLD_MATRIX_ARRAY: {
        const Matrix4* m = source->getWorldMatrixArray();
        // Same bound with full matrices: a slot of 64 reals holds 4.
        const size_t n = std::min(source->getWorldMatrixCount(), e.slotSize / 16);
        _writeRawConstant(idx, m, n);
        break;
    }
    case ACT_VIEW_MATRIX: matrix(source->getViewMatrix()); break;
    case ACT_INVERSE_VIEW_MATRIX: matrix(source->getInverseViewMatrix()); break;
    case ACT_TRANSPOSE_VIEW_MATRIX: matrix(source->getTransposeViewMatrix()); break;
    case ACT_INVERSE_TRANSPOSE_VIEW_MATRIX: matrix(source->getInverseTransposeViewMatrix()); break;
    case ACT_PROJECTION_MATRIX: matrix(source->getProjectionMatrix()); break;
    case ACT_INVERSE_PROJECTION_MATRIX: matrix(source->getInverseProjectionMatrix()); break;
    case ACT_TRANSPOSE_PROJECTION_MATRIX: matrix(source->getTransposeProjectionMatrix()); break;
    case ACT_INVERSE_TRANSPOSE_PROJECTION_MATRIX: matrix(source->getInverseTransposeProjectionMatrix()); break;
    case ACT_VIEWPROJ_MATRIX: matrix(source->getViewProjectionMatrix()); break;
    case ACT_INVERSE_VIEWPROJ_MATRIX: matrix(source->getInverseViewProjMatrix()); break;
    case ACT_TRANSPOSE_VIEWPROJ_MATRIX: matrix(source->getTransposeViewProjMatrix()); break;
    case ACT_INVERSE_TRANSPOSE_VIEWPROJ_MATRIX: matrix(source->getInverseTransposeViewProjMatrix()); break;
    case ACT_WORLDVIEW_MATRIX: matrix(source->getWorldViewMatrix()); break;
    case ACT_INVERSE_WORLDVIEW_MATRIX: matrix(source->getInverseWorldViewMatrix()); break;
    case ACT_TRANSPOSE_WORLDVIEW_MATRIX: matrix(source->getTransposeWorldViewMatrix()); break;
    case ACT_INVERSE_TRANSPOSE_WORLDVIEW_MATRIX: matrix(source->getInverseTransposeWorldViewMatrix()); break;
    case ACT_WORLDVIEWPROJ_MATRIX: matrix(source->getWorldViewProjMatrix()); break;
    case ACT_INVERSE_WORLDVIEWPROJ_MATRIX: matrix(source->getInverseWorldViewProjMatrix()); break;
    case ACT_TRANSPOSE_WORLDVIEWPROJ_MATRIX: matrix(source->getTransposeWorldViewProjMatrix()); break;
    case ACT_INVERSE_TRANSPOSE_WORLDVIEWPROJ_MATRIX: matrix(source->getInverseTransposeWorldViewProjMatrix()); break;
    case ACT_RENDER_TARGET_FLIPPING: {
        const RenderTarget* rt = source->getCurrentRenderTarget();
        // Without a current render target the value is 1, which means no flipping.
        _writeRawConstant(idx, (rt && rt->requiresTextureFlipping()) ? -1.0f : 1.0f);
        break;
    }
    case ACT_VERTEX_WINDING: {
        // Asks for the pointer first because getSingleton needs an existing Root. With no Root or
        // no render system, the winding counts as not inverted.
        const RenderSystem* rs = Root::getSingletonPtr() ? Root::getSingleton().getRenderSystem() : nullptr;
        _writeRawConstant(idx, (rs && rs->getInvertVertexWinding()) ? -1.0f : 1.0f);
        break;
    }
    case ACT_FOG_COLOUR: colour(idx, source->getFogColour()); break;
    case ACT_FOG_PARAMS: vec4(idx, source->getFogParams()); break;
    case ACT_SURFACE_AMBIENT_COLOUR: colour(idx, source->getSurfaceAmbientColour()); break;
    case ACT_SURFACE_DIFFUSE_COLOUR: colour(idx, source->getSurfaceDiffuseColour()); break;
    case ACT_SURFACE_SPECULAR_COLOUR: colour(idx, source->getSurfaceSpecularColour()); break;
    case ACT_SURFACE_EMISSIVE_COLOUR: colour(idx, source->getSurfaceEmissiveColour()); break;
    case ACT_SURFACE_SHININESS: _writeRawConstant(idx, source->getSurfaceShininess()); break;
    // Counts and numbers are cast to Real because they are stored in the float buffer like the
    // other automatic values.
    case ACT_LIGHT_COUNT: _writeRawConstant(idx, static_cast<Real>(source->getLightCount())); break;
    case ACT_AMBIENT_LIGHT_COLOUR: colour(idx, source->getAmbientLightColour()); break;
    // For the single light constants the extra info is the index of the light to read.
    case ACT_LIGHT_DIFFUSE_COLOUR: colour(idx, source->getLightDiffuseColour(e.data)); break;
    case ACT_LIGHT_SPECULAR_COLOUR: colour(idx, source->getLightSpecularColour(e.data)); break;
    case ACT_LIGHT_ATTENUATION: vec4(idx, source->getLightAttenuation(e.data)); break;
    case ACT_SPOTLIGHT_PARAMS: vec4(idx, source->getSpotlightParams(e.data)); break;
    case ACT_LIGHT_POSITION: vec4(idx, source->getLightAs4DVector(e.data)); break;
    case ACT_LIGHT_POSITION_OBJECT_SPACE: vec4(idx, lightObjectPosition(e.data)); break;
    case ACT_LIGHT_POSITION_VIEW_SPACE: vec4(idx, lightViewPosition(e.data)); break;
    case ACT_LIGHT_DIRECTION: vec4(idx, dir4(source->getLightDirection(e.data))); break;
    case ACT_LIGHT_DIRECTION_OBJECT_SPACE: vec4(idx, lightObjectDirection(e.data)); break;
    case ACT_LIGHT_DIRECTION_VIEW_SPACE: vec4(idx, lightViewDirection(e.data)); break;
    case ACT_LIGHT_DISTANCE_OBJECT_SPACE: _writeRawConstant(idx, lightObjectDistance(e.data)); break;
    case ACT_LIGHT_POWER_SCALE: _writeRawConstant(idx, source->getLightPowerScale(e.data)); break;
    case ACT_LIGHT_DIFFUSE_COLOUR_POWER_SCALED: colour(idx, source->getLightDiffuseColourWithPower(e.data)); break;
    case ACT_LIGHT_SPECULAR_COLOUR_POWER_SCALED: colour(idx, source->getLightSpecularColourWithPower(e.data)); break;
    // In the array constants the extra info changes meaning: it is the number of lights wanted,
    // starting from light 0. With a request of 8, elements of 4 and a slot of 16, lights 0 to 3
    // are written at offsets 0, 4, 8 and 12.
    case ACT_LIGHT_DIFFUSE_COLOUR_ARRAY:
        for (size_t l = 0; l < arrayCount(e.data); ++l) colour(idx + l * count, source->getLightDiffuseColour(l));
        break;
    case ACT_LIGHT_SPECULAR_COLOUR_ARRAY:
        for (size_t l = 0; l < arrayCount(e.data); ++l) colour(idx + l * count, source->getLightSpecularColour(l));
        break;
    case ACT_LIGHT_DIFFUSE_COLOUR_POWER_SCALED_ARRAY:
        for (size_t l = 0; l < arrayCount(e.data); ++l)
            colour(idx + l * count, source->getLightDiffuseColourWithPower(l));
        break;
    case ACT_LIGHT_SPECULAR_COLOUR_POWER_SCALED_ARRAY:
        for (size_t l = 0; l < arrayCount(e.data); ++l)
            colour(idx + l * count, source->getLightSpecularColourWithPower(l));
        break;
    case ACT_LIGHT_ATTENUATION_ARRAY:
        for (size_t l = 0; l < arrayCount(e.data); ++l) vec4(idx + l * count, source->getLightAttenuation(l));
        break;
    case ACT_LIGHT_POSITION_ARRAY:
        for (size_t l = 0; l < arrayCount(e.data); ++l) vec4(idx + l * count, source->getLightAs4DVector(l));
        break;
    case ACT_LIGHT_POSITION_OBJECT_SPACE_ARRAY:
        for (size_t l = 0; l < arrayCount(e.data); ++l) vec4(idx + l * count, lightObjectPosition(l));
        break;
    case ACT_LIGHT_POSITION_VIEW_SPACE_ARRAY:
        for (size_t l = 0; l < arrayCount(e.data); ++l) vec4(idx + l * count, lightViewPosition(l));
        break;
    case ACT_LIGHT_DIRECTION_ARRAY:
        for (size_t l = 0; l < arrayCount(e.data); ++l) vec4(idx + l * count, dir4(source->getLightDirection(l)));
        break;
    case ACT_LIGHT_DIRECTION_OBJECT_SPACE_ARRAY:
        for (size_t l = 0; l < arrayCount(e.data); ++l) vec4(idx + l * count, lightObjectDirection(l));
        break;
    case ACT_LIGHT_DIRECTION_VIEW_SPACE_ARRAY:
        for (size_t l = 0; l < arrayCount(e.data); ++l) vec4(idx + l * count, lightViewDirection(l));
        break;
    // A scalar array still advances by the entry's element size. When bound by logical index that
    // size was rounded from 1 to 4, so successive lights are four reals apart and each starts a
    // new group of four.
    case ACT_LIGHT_DISTANCE_OBJECT_SPACE_ARRAY:
        for (size_t l = 0; l < arrayCount(e.data); ++l) _writeRawConstant(idx + l * count, lightObjectDistance(l));
        break;
    case ACT_LIGHT_POWER_SCALE_ARRAY:
        for (size_t l = 0; l < arrayCount(e.data); ++l)
            _writeRawConstant(idx + l * count, source->getLightPowerScale(l));
        break;
    case ACT_SPOTLIGHT_PARAMS_ARRAY:
        for (size_t l = 0; l < arrayCount(e.data); ++l) vec4(idx + l * count, source->getSpotlightParams(l));
        break;
    case ACT_DERIVED_AMBIENT_LIGHT_COLOUR: colour(idx, source->getDerivedAmbientLightColour()); break;
    case ACT_DERIVED_SCENE_COLOUR: colour(idx, source->getDerivedSceneColour()); break;
    case ACT_DERIVED_LIGHT_DIFFUSE_COLOUR: colour(idx, derivedDiffuse(e.data)); break;
    case ACT_DERIVED_LIGHT_SPECULAR_COLOUR: colour(idx, derivedSpecular(e.data)); break;
    case ACT_DERIVED_LIGHT_DIFFUSE_COLOUR_ARRAY:
        for (size_t l = 0; l < arrayCount(e.data); ++l) colour(idx + l * count, derivedDiffuse(l));
        break;
    case ACT_DERIVED_LIGHT_SPECULAR_COLOUR_ARRAY:
        for (size_t l = 0; l < arrayCount(e.data); ++l) colour(idx + l * count, derivedSpecular(l));
        break;
    case ACT_LIGHT_NUMBER: _writeRawConstant(idx, static_cast<Real>(source->getLightNumber(e.data))); break;
    case ACT_LIGHT_CASTS_SHADOWS: _writeRawConstant(idx, source->getLightCastsShadows(e.data)); break;
    case ACT_SHADOW_EXTRUSION_DISTANCE: {
        // Extrusion runs in object space: undo the object's largest scale.
        const Matrix4& w = source->getWorldMatrix();
        Real maxSq = 0;
        // Columns 0 to 2 hold the transformed axes, and their squared lengths are the squared
        // scales. Column 3 is left out because it holds the translation.
        for (size_t c = 0; c < 3; ++c)
            maxSq = std::max(maxSq, w[0][c] * w[0][c] + w[1][c] * w[1][c] + w[2][c] * w[2][c]);
        // With axis scales of 2, 3 and 1 the largest square is 9 and the scale is 3, so a distance
        // of 300 becomes 100. Dividing by the largest scale keeps the extrusion from exceeding the
        // requested world distance along any axis. A matrix with no scale at all uses 1 to avoid
        // dividing by zero.
        const Real scale = maxSq > 0 ? std::sqrt(maxSq) : 1.0f;
        _writeRawConstant(idx, source->getShadowExtrusionDistance() / scale);
        break;
    }
    case ACT_CAMERA_POSITION: _writeRawConstant(idx, source->getCameraPosition(), count); break;
    case ACT_CAMERA_POSITION_OBJECT_SPACE: _writeRawConstant(idx, source->getCameraPositionObjectSpace(), count); break;
    case ACT_LOD_CAMERA_POSITION: _writeRawConstant(idx, source->getLodCameraPosition(), count); break;
    case ACT_LOD_CAMERA_POSITION_OBJECT_SPACE:
        _writeRawConstant(idx, source->getLodCameraPositionObjectSpace(), count);
        break;
    case ACT_TEXTURE_VIEWPROJ_MATRIX: matrix(source->getTextureViewProjMatrix(e.data)); break;
    // The matrix lambda writes at the start of the slot, so the matrix arrays call
    // _writeRawConstant with their own offset: texture matrix l goes 16 * l reals in when the
    // element size is 16.
    case ACT_TEXTURE_VIEWPROJ_MATRIX_ARRAY:
        for (size_t l = 0; l < arrayCount(e.data); ++l)
            _writeRawConstant(idx + l * count, source->getTextureViewProjMatrix(l), count);
        break;
    case ACT_TEXTURE_WORLDVIEWPROJ_MATRIX: matrix(source->getTextureWorldViewProjMatrix(e.data)); break;
    case ACT_TEXTURE_WORLDVIEWPROJ_MATRIX_ARRAY:
        for (size_t l = 0; l < arrayCount(e.data); ++l)
            _writeRawConstant(idx + l * count, source->getTextureWorldViewProjMatrix(l), count);
        break;
    case ACT_SPOTLIGHT_VIEWPROJ_MATRIX: matrix(source->getSpotlightViewProjMatrix(e.data)); break;
    case ACT_SPOTLIGHT_VIEWPROJ_MATRIX_ARRAY:
        for (size_t l = 0; l < arrayCount(e.data); ++l)
            _writeRawConstant(idx + l * count, source->getSpotlightViewProjMatrix(l), count);
        break;
    case ACT_SPOTLIGHT_WORLDVIEWPROJ_MATRIX: matrix(source->getSpotlightWorldViewProjMatrix(e.data)); break;
    // The renderable receives the entry and this object and supplies the value itself. Without a
    // current renderable nothing is written, and the previous contents stay in place.
    case ACT_CUSTOM:
    case ACT_ANIMATION_PARAMETRIC:
        if (const Renderable* r = source->getCurrentRenderable()) r->_updateCustomGpuParameter(e, this);
        break;
    // Time is scaled here by the factor, whereas the cyclic time constants below pass the factor
    // on to the source.
    case ACT_TIME: _writeRawConstant(idx, source->getTime() * e.fData); break;
    case ACT_TIME_0_X: _writeRawConstant(idx, source->getTime_0_X(e.fData)); break;
    case ACT_COSTIME_0_X: _writeRawConstant(idx, source->getCosTime_0_X(e.fData)); break;
    case ACT_SINTIME_0_X: _writeRawConstant(idx, source->getSinTime_0_X(e.fData)); break;
    case ACT_TANTIME_0_X: _writeRawConstant(idx, source->getTanTime_0_X(e.fData)); break;
    // The packed forms return several values in one vector and so go through the clamped
    // four-component write.
    case ACT_TIME_0_X_PACKED: vec4(idx, source->getTime_0_X_packed(e.fData)); break;
    case ACT_TIME_0_1: _writeRawConstant(idx, source->getTime_0_1(e.fData)); break;
    case ACT_COSTIME_0_1: _writeRawConstant(idx, source->getCosTime_0_1(e.fData)); break;
    case ACT_SINTIME_0_1: _writeRawConstant(idx, source->getSinTime_0_1(e.fData)); break;
    case ACT_TANTIME_0_1: _writeRawConstant(idx, source->getTanTime_0_1(e.fData)); break;
    case ACT_TIME_0_1_PACKED: vec4(idx, source->getTime_0_1_packed(e.fData)); break;
    case ACT_TIME_0_2PI: _writeRawConstant(idx, source->getTime_0_2Pi(e.fData)); break;
    case ACT_COSTIME_0_2PI: _writeRawConstant(idx, source->getCosTime_0_2Pi(e.fData)); break;
    case ACT_SINTIME_0_2PI: _writeRawConstant(idx, source->getSinTime_0_2Pi(e.fData)); break;
    case ACT_TANTIME_0_2PI: _writeRawConstant(idx, source->getTanTime_0_2Pi(e.fData)); break;
    case ACT_TIME_0_2PI_PACKED: vec4(idx, source->getTime_0_2Pi_packed(e.fData)); break;
    case ACT_FRAME_TIME: _writeRawConstant(idx, source->getFrameTime() * e.fData); break;
    case ACT_FPS: _writeRawConstant(idx, source->getFPS()); break;
    case ACT_VIEWPORT_WIDTH: _writeRawConstant(idx, source->getViewportWidth()); break;
    case ACT_VIEWPORT_HEIGHT: _writeRawConstant(idx, source->getViewportHeight()); break;
    case ACT_INVERSE_VIEWPORT_WIDTH: _writeRawConstant(idx, source->getInverseViewportWidth()); break;
    case ACT_INVERSE_VIEWPORT_HEIGHT: _writeRawConstant(idx, source->getInverseViewportHeight()); break;
    // Size and inverse size share one vector: a viewport of 800 by 600 gives 800, 600, 0.00125 and
    // about 0.00167, which saves the shader a division.
    case ACT_VIEWPORT_SIZE:
        vec4(idx, Vector4(source->getViewportWidth(), source->getViewportHeight(), source->getInverseViewportWidth(),
                          source->getInverseViewportHeight()));
        break;
    case ACT_VIEW_DIRECTION: _writeRawConstant(idx, source->getViewDirection()); break;
    case ACT_VIEW_SIDE_VECTOR: _writeRawConstant(idx, source->getViewSideVector()); break;
    case ACT_VIEW_UP_VECTOR: _writeRawConstant(idx, source->getViewUpVector()); break;
    case ACT_FOV: _writeRawConstant(idx, source->getFOV()); break;
    case ACT_NEAR_CLIP_DISTANCE: _writeRawConstant(idx, source->getNearClipDistance()); break;
    case ACT_FAR_CLIP_DISTANCE: _writeRawConstant(idx, source->getFarClipDistance()); break;
    case ACT_PASS_NUMBER: _writeRawConstant(idx, static_cast<Real>(source->getPassNumber())); break;
    // Restarts the count at 0 and records where it lives, so that incPassIterationNumber can bump
    // it between iterations without another update. If several entries have this type, the last
    // one walked is the one that gets incremented.
    case ACT_PASS_ITERATION_NUMBER:
        _writeRawConstant(idx, 0.0f);
        mActivePassIterationIndex = idx;
        break;
    case ACT_TEXEL_OFFSETS: vec4(idx, source->getTexelOffsets()); break;
    case ACT_SCENE_DEPTH_RANGE: vec4(idx, source->getSceneDepthRange()); break;
    case ACT_SHADOW_SCENE_DEPTH_RANGE: vec4(idx, source->getShadowSceneDepthRange(e.data)); break;
    case ACT_SHADOW_COLOUR: colour(idx, source->getShadowColour()); break;
    // For the texture constants the extra info selects the texture by index.
    case ACT_TEXTURE_SIZE: vec4(idx, source->getTextureSize(e.data)); break;
    case ACT_INVERSE_TEXTURE_SIZE: vec4(idx, source->getInverseTextureSize(e.data)); break;
    case ACT_PACKED_TEXTURE_SIZE: vec4(idx, source->getPackedTextureSize(e.data)); break;
    case ACT_TEXTURE_MATRIX: matrix(source->getTextureTransformMatrix(e.data)); break;
    // As with ACT_CUSTOM, the write is delegated, but here to the data source and not to the
    // renderable.
    case ACT_LIGHT_CUSTOM: source->updateLightCustomGpuParameter(e, this); break;
    }
}

} // namespace Zorv
