/**
 * @file ZorvGpuProgramParams.h
 * @brief Constant storage of GPU programs: named and logical constants, shared parameter sets and
 * the automatic constants filled in by the engine every time something is drawn.
 */
#ifndef ZORV_GPUPROGRAMPARAMS_H
#define ZORV_GPUPROGRAMPARAMS_H

#include "ZorvAny.h"
#include "ZorvColourValue.h"
#include "ZorvIteratorWrappers.h"
#include "ZorvMatrix4.h"
#include "ZorvPrerequisites.h"
#include "ZorvSerializer.h"
#include "ZorvSharedPtr.h"
#include "ZorvVector3.h"
#include "ZorvVector4.h"

#include <map>
#include <vector>

namespace Zorv {

class AutoParamDataSource;

/// The type of a named constant.
enum GpuConstantType {
    GCT_FLOAT1 = 1,
    GCT_FLOAT2 = 2,
    GCT_FLOAT3 = 3,
    GCT_FLOAT4 = 4,
    GCT_SAMPLER1D = 5,
    GCT_SAMPLER2D = 6,
    GCT_SAMPLER3D = 7,
    GCT_SAMPLERCUBE = 8,
    GCT_SAMPLER1DSHADOW = 9,
    GCT_SAMPLER2DSHADOW = 10,
    GCT_MATRIX_2X2 = 11,
    GCT_MATRIX_2X3 = 12,
    GCT_MATRIX_2X4 = 13,
    GCT_MATRIX_3X2 = 14,
    GCT_MATRIX_3X3 = 15,
    GCT_MATRIX_3X4 = 16,
    GCT_MATRIX_4X2 = 17,
    GCT_MATRIX_4X3 = 18,
    GCT_MATRIX_4X4 = 19,
    GCT_INT1 = 20,
    GCT_INT2 = 21,
    GCT_INT3 = 22,
    GCT_INT4 = 23,
    GCT_UNKNOWN = 99
};

/// Which kind of change makes a value stale (bits, also the mask given to updates).
enum GpuParamVariability {
    GPV_GLOBAL = 1,
    GPV_PER_OBJECT = 2,
    GPV_LIGHTS = 4,
    GPV_PASS_ITERATION_NUMBER = 8,
    GPV_ALL = 0xFFFF
};

/// One named constant of a program.
struct ZORV_EXPORT GpuConstantDefinition {
    GpuConstantType constType = GCT_UNKNOWN;
    /// First slot in the float or integer buffer.
    size_t physicalIndex = ~size_t(0);
    /// The register number low-level programs use.
    size_t logicalIndex = 0;
    /// Values per element (possibly padded to a multiple of 4 by a render system).
    size_t elementSize = 0;
    /// Number of elements.
    size_t arraySize = 1;
    mutable uint16 variability = GPV_GLOBAL;

    bool isFloat() const { return isFloat(constType); }
    bool isSampler() const { return isSampler(constType); }
    /// Float-stored: every type except samplers and int types.
    static bool isFloat(GpuConstantType c);
    static bool isSampler(GpuConstantType c);
    /// Whether `c` is one of the defined types.
    static bool isKnownType(uint32 c);
    /// Values one element of the type holds; `padToMultiplesOf4` rounds up to whole registers.
    static size_t getElementSize(GpuConstantType ctype, bool padToMultiplesOf4);
};
typedef std::map<String, GpuConstantDefinition> GpuConstantDefinitionMap;
typedef ConstMapIterator<GpuConstantDefinitionMap> GpuConstantDefinitionIterator;

/// The named constants of a program: buffer sizes and definitions by name.
struct ZORV_EXPORT GpuNamedConstants {
    size_t floatBufferSize = 0;
    size_t intBufferSize = 0;
    GpuConstantDefinitionMap map;

    /**
     * @brief Adds the entries name[0] .. name[n-1] of an array definition (names already present
     * are kept).
     *
     * n is the array size up to 16; larger arrays get only name[0] unless every entry is asked for
     * with `setGenerateAllConstantDefinitionArrayEntries`.
     */
    void generateConstantDefinitionArrayEntries(const String& paramName, const GpuConstantDefinition& baseDef);
    static bool getGenerateAllConstantDefinitionArrayEntries();
    static void setGenerateAllConstantDefinitionArrayEntries(bool generateAll);
    /// Writes the definitions to a named constants file.
    void save(const String& filename) const;
    /// Replaces the definitions with those of a named constants file (invalid entries are skipped).
    void load(DataStreamPtr& stream);

protected:
    static bool msGenerateAllConstantDefinitionArrayEntries;
};
typedef SharedPtr<GpuNamedConstants> GpuNamedConstantsPtr;

/**
 * @brief Reads and writes named constants files.
 *
 * A file holds the header, the two buffer sizes and one record per definition. Reading validates
 * every record against the buffer sizes and its type, logs and skips invalid ones and stops at a
 * record cut short, so that a damaged file cannot lead to writes outside the buffers.
 */
class ZORV_EXPORT GpuNamedConstantsSerializer : public Serializer {
public:
    /// Largest buffer size accepted from a file (values).
    static constexpr uint32 MAX_BUFFER_SIZE = 1u << 20;

    GpuNamedConstantsSerializer();
    /// @throws IOException when the file cannot be opened for writing
    void exportNamedConstants(const GpuNamedConstants* pConsts, const String& filename,
                              Endian endianMode = ENDIAN_NATIVE);
    void importNamedConstants(DataStreamPtr& stream, GpuNamedConstants* pDest);
};

/// Where one logical register's values live.
struct ZORV_EXPORT GpuLogicalIndexUse {
    size_t physicalIndex = 0;
    /// Values owned by this register's slot.
    size_t currentSize = 0;
    mutable uint16 variability = GPV_GLOBAL;
    GpuLogicalIndexUse() = default;
    GpuLogicalIndexUse(size_t bufIdx, size_t curSz, uint16 v) : physicalIndex(bufIdx), currentSize(curSz), variability(v) {}
};
typedef std::map<size_t, GpuLogicalIndexUse> GpuLogicalIndexUseMap;

/// The logical-to-physical map of a program, shared by every parameter object made from it.
struct ZORV_EXPORT GpuLogicalBufferStruct {
    GpuLogicalIndexUseMap map;
    /// Values handed out so far; new slots start here (or at the end of the asking object's buffer).
    size_t bufferSize = 0;
};
typedef SharedPtr<GpuLogicalBufferStruct> GpuLogicalBufferStructPtr;

typedef std::vector<float> FloatConstantList;
typedef std::vector<int> IntConstantList;

/**
 * @brief A named set of constants shared between programs.
 *
 * Its definitions use packed element sizes. Programs that reference it receive its values through
 * `GpuProgramParameters::_copySharedParams` before they are bound.
 */
class ZORV_EXPORT GpuSharedParameters {
public:
    explicit GpuSharedParameters(const String& name);
    virtual ~GpuSharedParameters();

    const String& getName() const { return mName; }
    /// @throws InvalidParametersException when the name exists
    void addConstantDefinition(const String& name, GpuConstantType constType, size_t arraySize = 1);
    void removeConstantDefinition(const String& name);
    void removeAllConstantDefinitions();
    /// Grows on every structural change.
    unsigned long getVersion() const { return mVersion; }
    /// Increments the version.
    void _markDirty();
    /// The frame in which the values were last copied into a program.
    size_t getFrameLastUpdated() const { return mFrameLastUpdated; }
    void _setFrameLastUpdated(size_t frame) { mFrameLastUpdated = frame; }
    GpuConstantDefinitionIterator getConstantDefinitionIterator() const;
    /// @throws InvalidParametersException when the name does not exist
    const GpuConstantDefinition& getConstantDefinition(const String& name) const;
    const GpuNamedConstants& getConstantDefinitions() const { return mNamedConstants; }

    /// @{ Named setters, as `GpuProgramParameters::setNamedConstant` (writes clamped to the definition).
    void setNamedConstant(const String& name, Real val);
    void setNamedConstant(const String& name, int val);
    void setNamedConstant(const String& name, const Vector4& vec);
    void setNamedConstant(const String& name, const Vector3& vec);
    void setNamedConstant(const String& name, const Matrix4& m);
    void setNamedConstant(const String& name, const Matrix4* m, size_t numEntries);
    void setNamedConstant(const String& name, const float* val, size_t count);
    void setNamedConstant(const String& name, const double* val, size_t count);
    void setNamedConstant(const String& name, const ColourValue& colour);
    void setNamedConstant(const String& name, const int* val, size_t count);
    /// @}

    float* getFloatPointer(size_t pos) { return mFloatConstants.data() + pos; }
    const float* getFloatPointer(size_t pos) const { return mFloatConstants.data() + pos; }
    int* getIntPointer(size_t pos) { return mIntConstants.data() + pos; }
    const int* getIntPointer(size_t pos) const { return mIntConstants.data() + pos; }
    const FloatConstantList& getFloatConstantList() const { return mFloatConstants; }
    const IntConstantList& getIntConstantList() const { return mIntConstants; }

    void setUserAny(const Any& any) { mUserAny = any; }
    const Any& getUserAny() const { return mUserAny; }

protected:
    void writeFloats(const String& name, const float* val, size_t count);
    void writeInts(const String& name, const int* val, size_t count);

    String mName;
    GpuNamedConstants mNamedConstants;
    FloatConstantList mFloatConstants;
    IntConstantList mIntConstants;
    unsigned long mVersion = 0;
    size_t mFrameLastUpdated = ~size_t(0);
    Any mUserAny;
};
typedef SharedPtr<GpuSharedParameters> GpuSharedParametersPtr;

/// The link from one parameter object to one shared set, with the pairs of definitions to copy.
class ZORV_EXPORT GpuSharedParametersUsage {
public:
    GpuSharedParametersUsage(GpuSharedParametersPtr sharedParams, GpuProgramParameters* params);
    /// Copies the shared values into the target (rebuilding the pairs when the set changed).
    void _copySharedParamsToTargetParams();
    const String& getName() const { return mSharedParams->getName(); }
    const GpuSharedParametersPtr& getSharedParams() const { return mSharedParams; }
    GpuProgramParameters* getTargetParams() const { return mParams; }
    /// Points the usage at another parameter object and rebuilds the pairs.
    void _setTarget(GpuProgramParameters* params);
    void setUserAny(const Any& any) { mUserAny = any; }
    const Any& getUserAny() const { return mUserAny; }

protected:
    struct CopyDataEntry {
        const GpuConstantDefinition* srcDefinition;
        const GpuConstantDefinition* dstDefinition;
    };
    void initCopyData();

    GpuSharedParametersPtr mSharedParams;
    GpuProgramParameters* mParams;
    std::vector<CopyDataEntry> mCopyDataList;
    unsigned long mCopyDataVersion = 0;
    Any mUserAny;
};

/**
 * @brief The constant values of one use of a GPU program.
 *
 * Values live in a float and an integer buffer. Named constants give physical positions directly;
 * low-level programs address registers by logical index through maps shared with the program.
 * Because those maps are shared, a slot that grows through one parameter object shifts the slots
 * after it for every object of the program: values set before in other objects may move.
 *
 * Every write is clamped: to the buffer's end, to the end of the named definition written to
 * (the whole array for an `a[i]` entry) and to the room the logical register owns. Values go into
 * the buffer that matches the definition's storage kind, converted if needed.
 */
class ZORV_EXPORT GpuProgramParameters {
public:
    /// The automatic constants, in table order.
    enum AutoConstantType {
        ACT_WORLD_MATRIX,
        ACT_INVERSE_WORLD_MATRIX,
        ACT_TRANSPOSE_WORLD_MATRIX,
        ACT_INVERSE_TRANSPOSE_WORLD_MATRIX,
        ACT_WORLD_MATRIX_ARRAY_3x4,
        ACT_WORLD_MATRIX_ARRAY,
        ACT_VIEW_MATRIX,
        ACT_INVERSE_VIEW_MATRIX,
        ACT_TRANSPOSE_VIEW_MATRIX,
        ACT_INVERSE_TRANSPOSE_VIEW_MATRIX,
        ACT_PROJECTION_MATRIX,
        ACT_INVERSE_PROJECTION_MATRIX,
        ACT_TRANSPOSE_PROJECTION_MATRIX,
        ACT_INVERSE_TRANSPOSE_PROJECTION_MATRIX,
        ACT_VIEWPROJ_MATRIX,
        ACT_INVERSE_VIEWPROJ_MATRIX,
        ACT_TRANSPOSE_VIEWPROJ_MATRIX,
        ACT_INVERSE_TRANSPOSE_VIEWPROJ_MATRIX,
        ACT_WORLDVIEW_MATRIX,
        ACT_INVERSE_WORLDVIEW_MATRIX,
        ACT_TRANSPOSE_WORLDVIEW_MATRIX,
        ACT_INVERSE_TRANSPOSE_WORLDVIEW_MATRIX,
        ACT_WORLDVIEWPROJ_MATRIX,
        ACT_INVERSE_WORLDVIEWPROJ_MATRIX,
        ACT_TRANSPOSE_WORLDVIEWPROJ_MATRIX,
        ACT_INVERSE_TRANSPOSE_WORLDVIEWPROJ_MATRIX,
        ACT_RENDER_TARGET_FLIPPING,
        ACT_VERTEX_WINDING,
        ACT_FOG_COLOUR,
        ACT_FOG_PARAMS,
        ACT_SURFACE_AMBIENT_COLOUR,
        ACT_SURFACE_DIFFUSE_COLOUR,
        ACT_SURFACE_SPECULAR_COLOUR,
        ACT_SURFACE_EMISSIVE_COLOUR,
        ACT_SURFACE_SHININESS,
        ACT_LIGHT_COUNT,
        ACT_AMBIENT_LIGHT_COLOUR,
        ACT_LIGHT_DIFFUSE_COLOUR,
        ACT_LIGHT_SPECULAR_COLOUR,
        ACT_LIGHT_ATTENUATION,
        ACT_SPOTLIGHT_PARAMS,
        ACT_LIGHT_POSITION,
        ACT_LIGHT_POSITION_OBJECT_SPACE,
        ACT_LIGHT_POSITION_VIEW_SPACE,
        ACT_LIGHT_DIRECTION,
        ACT_LIGHT_DIRECTION_OBJECT_SPACE,
        ACT_LIGHT_DIRECTION_VIEW_SPACE,
        ACT_LIGHT_DISTANCE_OBJECT_SPACE,
        ACT_LIGHT_POWER_SCALE,
        ACT_LIGHT_DIFFUSE_COLOUR_POWER_SCALED,
        ACT_LIGHT_SPECULAR_COLOUR_POWER_SCALED,
        ACT_LIGHT_DIFFUSE_COLOUR_ARRAY,
        ACT_LIGHT_SPECULAR_COLOUR_ARRAY,
        ACT_LIGHT_DIFFUSE_COLOUR_POWER_SCALED_ARRAY,
        ACT_LIGHT_SPECULAR_COLOUR_POWER_SCALED_ARRAY,
        ACT_LIGHT_ATTENUATION_ARRAY,
        ACT_LIGHT_POSITION_ARRAY,
        ACT_LIGHT_POSITION_OBJECT_SPACE_ARRAY,
        ACT_LIGHT_POSITION_VIEW_SPACE_ARRAY,
        ACT_LIGHT_DIRECTION_ARRAY,
        ACT_LIGHT_DIRECTION_OBJECT_SPACE_ARRAY,
        ACT_LIGHT_DIRECTION_VIEW_SPACE_ARRAY,
        ACT_LIGHT_DISTANCE_OBJECT_SPACE_ARRAY,
        ACT_LIGHT_POWER_SCALE_ARRAY,
        ACT_SPOTLIGHT_PARAMS_ARRAY,
        ACT_DERIVED_AMBIENT_LIGHT_COLOUR,
        ACT_DERIVED_SCENE_COLOUR,
        ACT_DERIVED_LIGHT_DIFFUSE_COLOUR,
        ACT_DERIVED_LIGHT_SPECULAR_COLOUR,
        ACT_DERIVED_LIGHT_DIFFUSE_COLOUR_ARRAY,
        ACT_DERIVED_LIGHT_SPECULAR_COLOUR_ARRAY,
        ACT_LIGHT_NUMBER,
        ACT_LIGHT_CASTS_SHADOWS,
        ACT_SHADOW_EXTRUSION_DISTANCE,
        ACT_CAMERA_POSITION,
        ACT_CAMERA_POSITION_OBJECT_SPACE,
        ACT_TEXTURE_VIEWPROJ_MATRIX,
        ACT_TEXTURE_VIEWPROJ_MATRIX_ARRAY,
        ACT_TEXTURE_WORLDVIEWPROJ_MATRIX,
        ACT_TEXTURE_WORLDVIEWPROJ_MATRIX_ARRAY,
        ACT_SPOTLIGHT_VIEWPROJ_MATRIX,
        ACT_SPOTLIGHT_VIEWPROJ_MATRIX_ARRAY,
        ACT_SPOTLIGHT_WORLDVIEWPROJ_MATRIX,
        ACT_CUSTOM,
        ACT_TIME,
        ACT_TIME_0_X,
        ACT_COSTIME_0_X,
        ACT_SINTIME_0_X,
        ACT_TANTIME_0_X,
        ACT_TIME_0_X_PACKED,
        ACT_TIME_0_1,
        ACT_COSTIME_0_1,
        ACT_SINTIME_0_1,
        ACT_TANTIME_0_1,
        ACT_TIME_0_1_PACKED,
        ACT_TIME_0_2PI,
        ACT_COSTIME_0_2PI,
        ACT_SINTIME_0_2PI,
        ACT_TANTIME_0_2PI,
        ACT_TIME_0_2PI_PACKED,
        ACT_FRAME_TIME,
        ACT_FPS,
        ACT_VIEWPORT_WIDTH,
        ACT_VIEWPORT_HEIGHT,
        ACT_INVERSE_VIEWPORT_WIDTH,
        ACT_INVERSE_VIEWPORT_HEIGHT,
        ACT_VIEWPORT_SIZE,
        ACT_VIEW_DIRECTION,
        ACT_VIEW_SIDE_VECTOR,
        ACT_VIEW_UP_VECTOR,
        ACT_FOV,
        ACT_NEAR_CLIP_DISTANCE,
        ACT_FAR_CLIP_DISTANCE,
        ACT_PASS_NUMBER,
        ACT_PASS_ITERATION_NUMBER,
        ACT_ANIMATION_PARAMETRIC,
        ACT_TEXEL_OFFSETS,
        ACT_SCENE_DEPTH_RANGE,
        ACT_SHADOW_SCENE_DEPTH_RANGE,
        ACT_SHADOW_COLOUR,
        ACT_TEXTURE_SIZE,
        ACT_INVERSE_TEXTURE_SIZE,
        ACT_PACKED_TEXTURE_SIZE,
        ACT_TEXTURE_MATRIX,
        ACT_LOD_CAMERA_POSITION,
        ACT_LOD_CAMERA_POSITION_OBJECT_SPACE,
        ACT_LIGHT_CUSTOM
    };

    enum ACDataType { ACDT_NONE, ACDT_INT, ACDT_REAL };
    enum ElementType { ET_INT, ET_REAL };

    /// One row of the automatic constant table.
    struct AutoConstantDefinition {
        AutoConstantType acType;
        String name;
        size_t elementCount;
        ElementType elementType;
        ACDataType dataType;
    };

    /// One automatic constant registered in this object.
    class ZORV_EXPORT AutoConstantEntry {
    public:
        AutoConstantType paramType;
        size_t physicalIndex;
        /// Values written per element.
        size_t elementCount;
        union {
            uint32 data;
            Real fData;
        };
        uint16 variability;
        /// Values the slot behind the entry holds; array values that do not fit are dropped.
        size_t slotSize;

        AutoConstantEntry(AutoConstantType theType, size_t theIndex, uint32 theData, uint16 theVariability,
                          size_t theElemCount = 4)
            : paramType(theType), physicalIndex(theIndex), elementCount(theElemCount), data(theData),
              variability(theVariability), slotSize(theElemCount) {}
        AutoConstantEntry(AutoConstantType theType, size_t theIndex, Real theData, uint16 theVariability,
                          size_t theElemCount = 4)
            : paramType(theType), physicalIndex(theIndex), elementCount(theElemCount), fData(theData),
              variability(theVariability), slotSize(theElemCount) {}
    };
    typedef std::vector<AutoConstantEntry> AutoConstantList;
    typedef ConstVectorIterator<AutoConstantList> AutoConstantIterator;
    typedef std::vector<GpuSharedParametersUsage> GpuSharedParamUsageList;

    GpuProgramParameters();
    ~GpuProgramParameters();
    /// Copies everything, shared parameter usages re-targeted at this object.
    GpuProgramParameters(const GpuProgramParameters& oth);
    GpuProgramParameters& operator=(const GpuProgramParameters& oth);

    // ---- structure ------------------------------------------------------------------------------
    void _setNamedConstants(const GpuNamedConstantsPtr& constantmap);
    void _setLogicalIndexes(const GpuLogicalBufferStructPtr& floatIndexMap, const GpuLogicalBufferStructPtr& intIndexMap);
    bool hasNamedParameters() const { return !mNamedConstants.isNull(); }
    bool hasLogicalIndexedParameters() const { return !mFloatLogicalToPhysical.isNull(); }
    /// @throws InvalidParametersException without named constants
    GpuConstantDefinitionIterator getConstantDefinitionIterator() const;
    /// @throws InvalidParametersException without named constants
    const GpuNamedConstants& getConstantDefinitions() const;
    /// @throws InvalidParametersException without named constants or for a missing name
    const GpuConstantDefinition& getConstantDefinition(const String& name) const;
    /// The definition of that name, or null (or throws, when asked to).
    const GpuConstantDefinition* _findNamedConstantDefinition(const String& name, bool throwExceptionIfMissing = false) const;
    const GpuLogicalBufferStructPtr& getFloatLogicalBufferStruct() const { return mFloatLogicalToPhysical; }
    const GpuLogicalBufferStructPtr& getIntLogicalBufferStruct() const { return mIntLogicalToPhysical; }
    /// The logical index whose slot starts at `physicalIndex`, or all bits set.
    size_t getFloatLogicalIndexForPhysicalIndex(size_t physicalIndex);
    size_t getIntLogicalIndexForPhysicalIndex(size_t physicalIndex);

    // ---- indexed setters ------------------------------------------------------------------------
    /// @{ Low-level register setters; @throws InvalidParametersException without logical maps.
    void setConstant(size_t index, const Vector4& vec);
    /// Writes (val, 0, 0, 0).
    void setConstant(size_t index, Real val);
    /// Writes (x, y, z, 1).
    void setConstant(size_t index, const Vector3& vec);
    /// Four registers.
    void setConstant(size_t index, const Matrix4& m);
    void setConstant(size_t index, const Matrix4* m, size_t numEntries);
    /// `count` is in 4-value registers.
    void setConstant(size_t index, const float* val, size_t count);
    void setConstant(size_t index, const double* val, size_t count);
    void setConstant(size_t index, const ColourValue& colour);
    void setConstant(size_t index, const int* val, size_t count);
    /// @}

    // ---- raw writes by physical index (clamped to the buffer) -----------------------------------
    void _writeRawConstants(size_t physicalIndex, const float* val, size_t count);
    void _writeRawConstants(size_t physicalIndex, const double* val, size_t count);
    void _writeRawConstants(size_t physicalIndex, const int* val, size_t count);
    void _readRawConstants(size_t physicalIndex, size_t count, float* dest);
    void _readRawConstants(size_t physicalIndex, size_t count, int* dest);
    void _writeRawConstant(size_t physicalIndex, const Vector4& vec, size_t count = 4);
    void _writeRawConstant(size_t physicalIndex, Real val);
    void _writeRawConstant(size_t physicalIndex, int val);
    void _writeRawConstant(size_t physicalIndex, const Vector3& vec);
    /// Up to 16 values, transposed when matrices are transposed.
    void _writeRawConstant(size_t physicalIndex, const Matrix4& m, size_t elementCount);
    void _writeRawConstant(size_t physicalIndex, const Matrix4* m, size_t numEntries);
    void _writeRawConstant(size_t physicalIndex, const ColourValue& colour, size_t count = 4);

    // ---- named setters --------------------------------------------------------------------------
    /// @{ @throws InvalidParametersException for a missing name unless missing names are ignored.
    void setNamedConstant(const String& name, Real val);
    void setNamedConstant(const String& name, int val);
    void setNamedConstant(const String& name, const Vector4& vec);
    void setNamedConstant(const String& name, const Vector3& vec);
    void setNamedConstant(const String& name, const Matrix4& m);
    void setNamedConstant(const String& name, const Matrix4* m, size_t numEntries);
    /// `count` entries of `multiple` values each.
    void setNamedConstant(const String& name, const float* val, size_t count, size_t multiple = 4);
    void setNamedConstant(const String& name, const double* val, size_t count, size_t multiple = 4);
    void setNamedConstant(const String& name, const ColourValue& colour);
    void setNamedConstant(const String& name, const int* val, size_t count, size_t multiple = 4);
    /// @}
    void setIgnoreMissingParams(bool state) { mIgnoreMissingParams = state; }
    bool getIgnoreMissingParams() const { return mIgnoreMissingParams; }

    // ---- automatic constants --------------------------------------------------------------------
    void setAutoConstant(size_t index, AutoConstantType acType, uint32 extraInfo = 0);
    void setAutoConstantReal(size_t index, AutoConstantType acType, Real rData);
    /// The two 16-bit halves of the extra data.
    void setAutoConstant(size_t index, AutoConstantType acType, uint16 extraInfo1, uint16 extraInfo2);
    void setNamedAutoConstant(const String& name, AutoConstantType acType, uint32 extraInfo = 0);
    void setNamedAutoConstantReal(const String& name, AutoConstantType acType, Real rData);
    void setNamedAutoConstant(const String& name, AutoConstantType acType, uint16 extraInfo1, uint16 extraInfo2);
    void setConstantFromTime(size_t index, Real factor);
    void setNamedConstantFromTime(const String& name, Real factor);
    void clearAutoConstant(size_t index);
    void clearNamedAutoConstant(const String& name);
    void clearAutoConstants();
    AutoConstantIterator getAutoConstantIterator() const;
    size_t getAutoConstantCount() const { return mAutoConstants.size(); }
    AutoConstantEntry* getAutoConstantEntry(size_t index);
    bool hasAutoConstants() const { return !mAutoConstants.empty(); }
    /// @throws InvalidParametersException without named constants
    const AutoConstantEntry* findAutoConstantEntry(const String& paramName);
    /// @throws InvalidParametersException without logical maps
    const AutoConstantEntry* findFloatAutoConstantEntry(size_t logicalIndex);
    const AutoConstantEntry* findIntAutoConstantEntry(size_t logicalIndex);
    const AutoConstantEntry* _findRawAutoConstantEntryFloat(size_t physicalIndex);
    const AutoConstantEntry* _findRawAutoConstantEntryInt(size_t physicalIndex);
    void _setRawAutoConstant(size_t physicalIndex, AutoConstantType acType, uint32 extraInfo, uint16 variability,
                             size_t elementSize = 4);
    void _setRawAutoConstantReal(size_t physicalIndex, AutoConstantType acType, Real rData, uint16 variability,
                                 size_t elementSize = 4);
    /// Writes every automatic constant whose variability shares a bit with `variabilityMask`.
    void _updateAutoParams(const AutoParamDataSource* source, uint16 variabilityMask);
    /// Adds 1 to the pass iteration number constant, when there is one.
    void incPassIterationNumber();
    bool hasPassIterationNumber() const { return mActivePassIterationIndex != ~size_t(0); }
    size_t getPassIterationNumberIndex() const { return mActivePassIterationIndex; }
    uint16 getCombinedVariability() const { return mCombinedVariability; }

    // ---- the automatic constant table -----------------------------------------------------------
    static const AutoConstantDefinition* getAutoConstantDefinition(const String& name);
    /// Null past the table.
    static const AutoConstantDefinition* getAutoConstantDefinition(size_t idx);
    static size_t getNumAutoConstantDefinitions();
    static uint16 deriveVariability(AutoConstantType act);

    // ---- copying --------------------------------------------------------------------------------
    /// Values, automatic constants, combined variability and shared usages; the structure stays.
    void copyConstantsFrom(const GpuProgramParameters& source);
    /// Values of the names both objects have, their automatic constants and the shared sets.
    void copyMatchingNamedConstantsFrom(const GpuProgramParameters& source);

    // ---- shared parameter sets ------------------------------------------------------------------
    void addSharedParameters(GpuSharedParametersPtr sharedParams);
    /// @throws InvalidParametersException when `GpuProgramManager` has no such set
    void addSharedParameters(const String& sharedParamsName);
    bool isUsingSharedParameters(const String& sharedParamsName) const;
    void removeSharedParameters(const String& sharedParamsName);
    void removeAllSharedParameters();
    const GpuSharedParamUsageList& getSharedParameters() const { return mSharedParamSets; }
    /// Copies every shared set's values in; the render system calls it before binding.
    void _copySharedParams();

    void setTransposeMatrices(bool val) { mTransposeMatrices = val; }
    bool getTransposeMatrices() const { return mTransposeMatrices; }

    // ---- buffers --------------------------------------------------------------------------------
    const FloatConstantList& getFloatConstantList() const { return mFloatConstants; }
    const IntConstantList& getIntConstantList() const { return mIntConstants; }
    float* getFloatPointer(size_t pos) { return mFloatConstants.data() + pos; }
    const float* getFloatPointer(size_t pos) const { return mFloatConstants.data() + pos; }
    int* getIntPointer(size_t pos) { return mIntConstants.data() + pos; }
    const int* getIntPointer(size_t pos) const { return mIntConstants.data() + pos; }

    void setRenderSystemData(const Any& data) const { mRenderSystemData = data; }
    const Any& getRenderSystemData() const { return mRenderSystemData; }

    /// @{ Logical slots (for render systems and script writers).
    size_t _getFloatConstantPhysicalIndex(size_t logicalIndex, size_t requestedSize, uint16 variability);
    /// @throws InvalidParametersException without logical maps
    size_t _getIntConstantPhysicalIndex(size_t logicalIndex, size_t requestedSize, uint16 variability);
    /// Null without a float map or when the index has no slot and `requestedSize` is 0.
    GpuLogicalIndexUse* _getFloatConstantLogicalIndexUse(size_t logicalIndex, size_t requestedSize, uint16 variability);
    GpuLogicalIndexUse* _getIntConstantLogicalIndexUse(size_t logicalIndex, size_t requestedSize, uint16 variability);
    /// @}

protected:
    GpuLogicalIndexUse* getLogicalIndexUse(bool isFloat, size_t logicalIndex, size_t requestedSize, uint16 variability);
    /// Makes this object's buffers as long as the maps and named constants say.
    void syncBufferSizes();
    /// Where a named write may reach: the end of the definition (or its base array) and of the buffer.
    size_t namedWriteLimit(const String& name, const GpuConstantDefinition& def) const;
    /// Writes values into a named definition's buffer, converted and clamped.
    void writeNamedFloats(const String& name, const float* val, size_t count);
    void writeNamedInts(const String& name, const int* val, size_t count);
    void requireLogical(const char* source) const;
    void writeAutoValue(const AutoConstantEntry& e, const AutoParamDataSource* source);

    FloatConstantList mFloatConstants;
    IntConstantList mIntConstants;
    GpuLogicalBufferStructPtr mFloatLogicalToPhysical;
    GpuLogicalBufferStructPtr mIntLogicalToPhysical;
    GpuNamedConstantsPtr mNamedConstants;
    AutoConstantList mAutoConstants;
    uint16 mCombinedVariability = GPV_GLOBAL;
    bool mTransposeMatrices = false;
    bool mIgnoreMissingParams = false;
    size_t mActivePassIterationIndex = ~size_t(0);
    GpuSharedParamUsageList mSharedParamSets;
    mutable Any mRenderSystemData;
};

typedef SharedPtr<GpuProgramParameters> GpuProgramParametersSharedPtr;

} // namespace Zorv

#endif
