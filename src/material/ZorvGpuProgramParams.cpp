/*
 * Stores the constants of a GPU program in one flat float buffer and one flat int buffer, and maps
 * names or logical registers to physical positions in them. Setters resolve an index through
 * getLogicalIndexUse or a name through _findNamedConstantDefinition, then write through
 * copyClamped. A layout has to be attached with _setNamedConstants or _setLogicalIndexes before
 * those setters can store a value. Layout structs can be shared between objects while the buffers
 * are private, so syncBufferSizes lets a buffer catch up with a layout that has grown.
 */
#include "ZorvGpuProgramParams.h"

#include <algorithm>
#include <cstring>
#include <type_traits>

#include "ZorvException.h"
#include "ZorvGpuProgramManager.h"

namespace Zorv {

namespace {

const char* const kNotLowLevel = "This is not a low-level parameter parameter object";
const char* const kNoNamed = "This params object is not based on a program with named parameters.";

// Common end point of the writes. A start at or past the end, including the ~0 that marks a
// missing slot, or a null source writes nothing, and a longer run is cut. With a buffer of 10,
// index 8 and count 4, two values are stored. Mixed types are converted one by one, so 2.7f lands
// in an int buffer as 2.
template <typename D, typename S> void copyClamped(std::vector<D>& buf, size_t physicalIndex, const S* val, size_t count) {
    if (physicalIndex >= buf.size() || !val) return;
    count = std::min(count, buf.size() - physicalIndex);
    D* dest = buf.data() + physicalIndex;
    if constexpr (std::is_same<D, S>::value) {
        std::memcpy(dest, val, sizeof(D) * count);
    } else {
        for (size_t i = 0; i < count; ++i) dest[i] = static_cast<D>(val[i]);
    }
}

// Flattens the matrix into 16 consecutive floats, which relies on Matrix4 storing its elements
// contiguously as float. The transposed copy is a named local so that it outlives the memcpy.
void matrixValues(const Matrix4& m, bool transpose, float out[16]) {
    if (transpose) {
        const Matrix4 t = m.transpose();
        std::memcpy(out, &t.m[0][0], sizeof(float) * 16);
    } else {
        std::memcpy(out, &m.m[0][0], sizeof(float) * 16);
    }
}

} // namespace

GpuProgramParameters::GpuProgramParameters() = default;

GpuProgramParameters::~GpuProgramParameters() = default;

GpuProgramParameters::GpuProgramParameters(const GpuProgramParameters& oth) { *this = oth; }

GpuProgramParameters& GpuProgramParameters::operator=(const GpuProgramParameters& oth) {
    // Without this test, self-assignment would clear mSharedParamSets below and then loop over the
    // list it had just emptied.
    if (this == &oth) return *this;
    mFloatConstants = oth.mFloatConstants;
    mIntConstants = oth.mIntConstants;
    mAutoConstants = oth.mAutoConstants;
    // The layout pointers are shared with the source while the value buffers above are copied. A
    // slot added through one object therefore shows up in the other's map, and getLogicalIndexUse
    // resizes the buffer before using it.
    mFloatLogicalToPhysical = oth.mFloatLogicalToPhysical;
    mIntLogicalToPhysical = oth.mIntLogicalToPhysical;
    mNamedConstants = oth.mNamedConstants;
    mCombinedVariability = oth.mCombinedVariability;
    mTransposeMatrices = oth.mTransposeMatrices;
    mIgnoreMissingParams = oth.mIgnoreMissingParams;
    mActivePassIterationIndex = oth.mActivePassIterationIndex;
    mRenderSystemData = oth.mRenderSystemData;
    mSharedParamSets.clear();
    // A usage is tied to the object it copies into, so new ones are built with this as target;
    // copying the source's usages would keep them aimed at oth.
    for (const GpuSharedParametersUsage& u : oth.mSharedParamSets)
        mSharedParamSets.push_back(GpuSharedParametersUsage(u.getSharedParams(), this));
    return *this;
}

// ---- structure ----------------------------------------------------------------------------------

void GpuProgramParameters::_setNamedConstants(const GpuNamedConstantsPtr& namedConstants) {
    mNamedConstants = namedConstants;
    syncBufferSizes();
    // The usages are pointed at this object again after the definitions have changed, and after
    // the buffers have been sized to match them.
    for (GpuSharedParametersUsage& u : mSharedParamSets) u._setTarget(this);
}

void GpuProgramParameters::_setLogicalIndexes(const GpuLogicalBufferStructPtr& floatIndexMap,
                                              const GpuLogicalBufferStructPtr& intIndexMap) {
    mFloatLogicalToPhysical = floatIndexMap;
    mIntLogicalToPhysical = intIndexMap;
    syncBufferSizes();
}

// Grows both buffers to the largest size that the buffer itself or an attached layout asks for,
// and never shrinks them, so existing values and positions stay. With 8 floats held, a logical
// size of 12 and a named size of 10, the buffer becomes 12 and the last four are zero.
void GpuProgramParameters::syncBufferSizes() {
    size_t f = mFloatConstants.size(), i = mIntConstants.size();
    if (!mFloatLogicalToPhysical.isNull()) f = std::max(f, mFloatLogicalToPhysical->bufferSize);
    if (!mIntLogicalToPhysical.isNull()) i = std::max(i, mIntLogicalToPhysical->bufferSize);
    if (!mNamedConstants.isNull()) {
        f = std::max(f, mNamedConstants->floatBufferSize);
        i = std::max(i, mNamedConstants->intBufferSize);
    }
    if (f > mFloatConstants.size()) mFloatConstants.resize(f, 0.0f);
    if (i > mIntConstants.size()) mIntConstants.resize(i, 0);
}

GpuConstantDefinitionIterator GpuProgramParameters::getConstantDefinitionIterator() const {
    if (mNamedConstants.isNull())
        ZORV_EXCEPT(Exception::ERR_INVALID_PARAMETERS, kNoNamed, "GpuProgramParameters::getConstantDefinitionIterator");
    return GpuConstantDefinitionIterator(mNamedConstants->map.begin(), mNamedConstants->map.end());
}

const GpuNamedConstants& GpuProgramParameters::getConstantDefinitions() const {
    if (mNamedConstants.isNull())
        ZORV_EXCEPT(Exception::ERR_INVALID_PARAMETERS, kNoNamed, "GpuProgramParameters::getConstantDefinitionIterator");
    return *mNamedConstants;
}

const GpuConstantDefinition& GpuProgramParameters::getConstantDefinition(const String& name) const {
    if (mNamedConstants.isNull())
        ZORV_EXCEPT(Exception::ERR_INVALID_PARAMETERS, kNoNamed, "GpuProgramParameters::getConstantDefinitionIterator");
    // Asking the lookup to throw means the dereference never meets a null pointer.
    return *_findNamedConstantDefinition(name, true);
}

// Returns a pointer into the shared definition map, not a copy. With throwExceptionIfMissing
// false, a missing layout and an unknown name both give null; the named setters pass
// !mIgnoreMissingParams here, so that flag decides between an exception and a silent skip.
const GpuConstantDefinition* GpuProgramParameters::_findNamedConstantDefinition(const String& name,
                                                                                bool throwExceptionIfMissing) const {
    if (mNamedConstants.isNull()) {
        if (throwExceptionIfMissing)
            ZORV_EXCEPT(Exception::ERR_INVALID_PARAMETERS,
                        "Named constants have not been initialised, perhaps a compile error.",
                        "GpuProgramParameters::_findNamedConstantDefinition");
        return nullptr;
    }
    GpuConstantDefinitionMap::const_iterator i = mNamedConstants->map.find(name);
    if (i == mNamedConstants->map.end()) {
        if (throwExceptionIfMissing)
            ZORV_EXCEPT(Exception::ERR_INVALID_PARAMETERS, "Parameter called " + name + " does not exist. ",
                        "GpuProgramParameters::_findNamedConstantDefinition");
        return nullptr;
    }
    return &i->second;
}

// A linear search for an exact register start, with ~0 as the answer for no match. For a 16-float
// slot at logical 4 and physical 32, index 36 gives 5, while 37 gives ~0 because no record starts
// there.
size_t GpuProgramParameters::getFloatLogicalIndexForPhysicalIndex(size_t physicalIndex) {
    if (mFloatLogicalToPhysical.isNull()) return ~size_t(0);
    for (const auto& kv : mFloatLogicalToPhysical->map)
        if (kv.second.physicalIndex == physicalIndex) return kv.first;
    return ~size_t(0);
}

size_t GpuProgramParameters::getIntLogicalIndexForPhysicalIndex(size_t physicalIndex) {
    if (mIntLogicalToPhysical.isNull()) return ~size_t(0);
    for (const auto& kv : mIntLogicalToPhysical->map)
        if (kv.second.physicalIndex == physicalIndex) return kv.first;
    return ~size_t(0);
}

// ---- logical slots ------------------------------------------------------------------------------

GpuLogicalIndexUse* GpuProgramParameters::getLogicalIndexUse(bool isFloat, size_t logicalIndex, size_t requestedSize,
                                                             uint16 variability) {
    GpuLogicalBufferStruct* logical = isFloat ? mFloatLogicalToPhysical.get() : mIntLogicalToPhysical.get();
    // Null tells the callers that this object has no index map; the physical-index getters turn it
    // into ~0 or have already thrown.
    if (!logical) return nullptr;
    // The map is shared: another parameter object may have handed out slots past our buffer's end.
    syncBufferSizes();

    GpuLogicalIndexUseMap::iterator found = logical->map.find(logicalIndex);
    if (found == logical->map.end()) {
        // A size of zero makes the call a pure lookup that never creates a slot.
        if (requestedSize == 0) return nullptr;
        // Start past everything the map handed out and everything our buffer holds, so that new
        // slots never overlap old ones.
        const size_t physicalIndex =
            std::max(logical->bufferSize, isFloat ? mFloatConstants.size() : mIntConstants.size());
        if (isFloat)
            mFloatConstants.resize(physicalIndex + requestedSize, 0.0f);
        else
            mIntConstants.resize(physicalIndex + requestedSize, 0);
        // Storing the new end in the shared map is what lets other objects using the map size
        // their own buffers in syncBufferSizes.
        logical->bufferSize = physicalIndex + requestedSize;
        // One record per register; register k owns only what is left of the slot from it on.
        for (size_t k = 0; k * 4 < requestedSize; ++k) {
            // For a 16-float request at logical 4 that lands at physical 32, this adds 4 at 32
            // with size 16, 5 at 36 with 12, 6 at 40 with 8 and 7 at 44 with 4. A later write to
            // register 6 alone then finds its place inside the matrix.
            logical->map.emplace(logicalIndex + k,
                                 GpuLogicalIndexUse(physicalIndex + 4 * k, requestedSize - 4 * k, variability));
        }
        found = logical->map.find(logicalIndex);
        found->second.variability = variability;
        return &found->second;
    }

    GpuLogicalIndexUse& use = found->second;
    if (use.currentSize < requestedSize) {
        // Grow at the end of the slot, so that its values stay where they are.
        const size_t insertCount = requestedSize - use.currentSize;
        // Everything at or behind this point moves up by insertCount. Growing a slot at physical 8
        // from 4 to 8 values gives insertAt 12 and insertCount 4, so a slot that began at 12 now
        // begins at 16. The records below have to move by the same amount or they would address
        // the wrong values.
        const size_t insertAt = use.physicalIndex + use.currentSize;
        if (isFloat)
            mFloatConstants.insert(mFloatConstants.begin() + static_cast<std::ptrdiff_t>(insertAt), insertCount, 0.0f);
        else
            mIntConstants.insert(mIntConstants.begin() + static_cast<std::ptrdiff_t>(insertAt), insertCount, 0);
        for (auto& kv : logical->map)
            if (&kv.second != &use && kv.second.physicalIndex >= insertAt) kv.second.physicalIndex += insertCount;
        logical->bufferSize += insertCount;
        // Auto constants and the pass iteration index refer to positions in the float buffer, so
        // an insertion into the int buffer leaves them alone.
        if (isFloat) {
            for (AutoConstantEntry& e : mAutoConstants)
                if (e.physicalIndex >= insertAt) e.physicalIndex += insertCount;
            // ~0 stands for no index. It has to be excluded first, since it compares greater than
            // insertAt and adding to it would wrap round to a small, valid-looking position.
            if (mActivePassIterationIndex != ~size_t(0) && mActivePassIterationIndex >= insertAt)
                mActivePassIterationIndex += insertCount;
        }
        // Named definitions address the same buffers, so those of the matching kind shift too, and
        // the recorded size grows so that later syncs agree with it.
        if (!mNamedConstants.isNull()) {
            for (auto& kv : mNamedConstants->map)
                if (kv.second.isFloat() == isFloat && kv.second.physicalIndex >= insertAt)
                    kv.second.physicalIndex += insertCount;
            if (isFloat)
                mNamedConstants->floatBufferSize += insertCount;
            else
                mNamedConstants->intBufferSize += insertCount;
        }
        use.currentSize = requestedSize;
    }
    // The latest caller's variability replaces the stored one, even when the slot was already
    // large enough.
    use.variability = variability;
    return &use;
}

GpuLogicalIndexUse* GpuProgramParameters::_getFloatConstantLogicalIndexUse(size_t logicalIndex, size_t requestedSize,
                                                                           uint16 variability) {
    return getLogicalIndexUse(true, logicalIndex, requestedSize, variability);
}

GpuLogicalIndexUse* GpuProgramParameters::_getIntConstantLogicalIndexUse(size_t logicalIndex, size_t requestedSize,
                                                                         uint16 variability) {
    return getLogicalIndexUse(false, logicalIndex, requestedSize, variability);
}

size_t GpuProgramParameters::_getFloatConstantPhysicalIndex(size_t logicalIndex, size_t requestedSize,
                                                            uint16 variability) {
    GpuLogicalIndexUse* use = _getFloatConstantLogicalIndexUse(logicalIndex, requestedSize, variability);
    // A missing float map gives ~0 here without an exception, which is why the indexed float
    // setters call requireLogical first. The int counterpart below throws by itself.
    return use ? use->physicalIndex : ~size_t(0);
}

size_t GpuProgramParameters::_getIntConstantPhysicalIndex(size_t logicalIndex, size_t requestedSize,
                                                          uint16 variability) {
    if (mIntLogicalToPhysical.isNull())
        ZORV_EXCEPT(Exception::ERR_INVALID_PARAMETERS, kNotLowLevel, "GpuProgramParameters::_getIntConstantPhysicalIndex");
    GpuLogicalIndexUse* use = _getIntConstantLogicalIndexUse(logicalIndex, requestedSize, variability);
    return use ? use->physicalIndex : ~size_t(0);
}

void GpuProgramParameters::requireLogical(const char* source) const {
    if (mFloatLogicalToPhysical.isNull()) ZORV_EXCEPT(Exception::ERR_INVALID_PARAMETERS, kNotLowLevel, source);
}

// ---- indexed setters ----------------------------------------------------------------------------

void GpuProgramParameters::setConstant(size_t index, const Vector4& vec) { setConstant(index, vec.ptr(), 1); }

// The scalar still fills a whole four-float register, so y, z and w are overwritten with zero.
void GpuProgramParameters::setConstant(size_t index, Real val) { setConstant(index, Vector4(val, 0.0f, 0.0f, 0.0f)); }

void GpuProgramParameters::setConstant(size_t index, const Vector3& vec) {
    // The register has four components, and w is set to 1 here, unlike the zero padding of the
    // scalar overload.
    setConstant(index, Vector4(vec.x, vec.y, vec.z, 1.0f));
}

void GpuProgramParameters::setConstant(size_t index, const Matrix4& m) {
    float values[16];
    matrixValues(m, mTransposeMatrices, values);
    setConstant(index, values, 4);
}

void GpuProgramParameters::setConstant(size_t index, const Matrix4* m, size_t numEntries) {
    requireLogical("GpuProgramParameters::setConstant");
    // Sized in floats, 16 per matrix, so three matrices reserve 48 floats, or 12 registers from
    // index on. Reserving the whole run at once keeps the matrices contiguous, as the raw write
    // expects.
    const size_t physical = _getFloatConstantPhysicalIndex(index, 16 * numEntries, GPV_GLOBAL);
    _writeRawConstant(physical, m, numEntries);
}

// Here count is in registers of four floats, not in floats: a count of 2 reserves and reads 8
// values, so val has to hold that many.
void GpuProgramParameters::setConstant(size_t index, const float* val, size_t count) {
    requireLogical("GpuProgramParameters::setConstant");
    const size_t physical = _getFloatConstantPhysicalIndex(index, count * 4, GPV_GLOBAL);
    _writeRawConstants(physical, val, count * 4);
}

void GpuProgramParameters::setConstant(size_t index, const double* val, size_t count) {
    requireLogical("GpuProgramParameters::setConstant");
    const size_t physical = _getFloatConstantPhysicalIndex(index, count * 4, GPV_GLOBAL);
    _writeRawConstants(physical, val, count * 4);
}

void GpuProgramParameters::setConstant(size_t index, const ColourValue& colour) {
    setConstant(index, Vector4(colour.r, colour.g, colour.b, colour.a));
}

void GpuProgramParameters::setConstant(size_t index, const int* val, size_t count) {
    // No requireLogical call is needed, as this getter checks the int map and throws when it is
    // absent.
    const size_t physical = _getIntConstantPhysicalIndex(index, count * 4, GPV_GLOBAL);
    _writeRawConstants(physical, val, count * 4);
}

// ---- raw writes ---------------------------------------------------------------------------------

void GpuProgramParameters::_writeRawConstants(size_t physicalIndex, const float* val, size_t count) {
    copyClamped(mFloatConstants, physicalIndex, val, count);
}

void GpuProgramParameters::_writeRawConstants(size_t physicalIndex, const double* val, size_t count) {
    copyClamped(mFloatConstants, physicalIndex, val, count);
}

void GpuProgramParameters::_writeRawConstants(size_t physicalIndex, const int* val, size_t count) {
    copyClamped(mIntConstants, physicalIndex, val, count);
}

void GpuProgramParameters::_readRawConstants(size_t physicalIndex, size_t count, float* dest) {
    // When the start is out of range dest is left untouched, and a run that crosses the end fills
    // only its first part, so callers should initialise dest beforehand.
    if (physicalIndex >= mFloatConstants.size()) return;
    count = std::min(count, mFloatConstants.size() - physicalIndex);
    std::memcpy(dest, mFloatConstants.data() + physicalIndex, sizeof(float) * count);
}

void GpuProgramParameters::_readRawConstants(size_t physicalIndex, size_t count, int* dest) {
    if (physicalIndex >= mIntConstants.size()) return;
    count = std::min(count, mIntConstants.size() - physicalIndex);
    std::memcpy(dest, mIntConstants.data() + physicalIndex, sizeof(int) * count);
}

void GpuProgramParameters::_writeRawConstant(size_t physicalIndex, const Vector4& vec, size_t count) {
    // The cap at 4 keeps the read inside the vector, whatever count is passed. Fewer can be asked
    // for, for instance 3 to leave the next position alone.
    _writeRawConstants(physicalIndex, vec.ptr(), std::min(count, size_t(4)));
}

void GpuProgramParameters::_writeRawConstant(size_t physicalIndex, Real val) { _writeRawConstants(physicalIndex, &val, 1); }

void GpuProgramParameters::_writeRawConstant(size_t physicalIndex, int val) { _writeRawConstants(physicalIndex, &val, 1); }

void GpuProgramParameters::_writeRawConstant(size_t physicalIndex, const Vector3& vec) {
    _writeRawConstants(physicalIndex, vec.ptr(), 3);
}

void GpuProgramParameters::_writeRawConstant(size_t physicalIndex, const Matrix4& m, size_t elementCount) {
    // Without transposing, the matrix memory is passed on directly and the temporary is avoided.
    // Either way elementCount is capped at 16, so a count of 12 stores the first 12 values in the
    // chosen order.
    if (!mTransposeMatrices) {
        _writeRawConstants(physicalIndex, &m.m[0][0], std::min(elementCount, size_t(16)));
        return;
    }
    float values[16];
    matrixValues(m, true, values);
    _writeRawConstants(physicalIndex, values, std::min(elementCount, size_t(16)));
}

void GpuProgramParameters::_writeRawConstant(size_t physicalIndex, const Matrix4* m, size_t numEntries) {
    // The matrices go one at a time so that each is transposed on its own, at a stride of 16
    // floats.
    for (size_t i = 0; i < numEntries; ++i) _writeRawConstant(physicalIndex + 16 * i, m[i], 16);
}

void GpuProgramParameters::_writeRawConstant(size_t physicalIndex, const ColourValue& colour, size_t count) {
    const float values[4] = {colour.r, colour.g, colour.b, colour.a};
    _writeRawConstants(physicalIndex, values, std::min(count, size_t(4)));
}

// ---- named setters ------------------------------------------------------------------------------

size_t GpuProgramParameters::namedWriteLimit(const String& name, const GpuConstantDefinition& def) const {
    size_t end = def.physicalIndex + def.elementSize * def.arraySize;
    // An a[i] entry may run on through the rest of its array.
    if (!name.empty() && name.back() == ']') {
        const size_t open = name.rfind('[');
        if (open != String::npos && open > 0) {
            const GpuConstantDefinition* base = _findNamedConstantDefinition(name.substr(0, open), false);
            // The base counts only if it lies in the same buffer and does not start after the
            // entry; otherwise its end would say nothing about this position.
            if (base && base->isFloat() == def.isFloat() && base->physicalIndex <= def.physicalIndex)
                end = std::max(end, base->physicalIndex + base->elementSize * base->arraySize);
        }
    }
    return end;
}

void GpuProgramParameters::writeNamedFloats(const String& name, const float* val, size_t count) {
    const GpuConstantDefinition* def = _findNamedConstantDefinition(name, !mIgnoreMissingParams);
    if (!def) return;
    const size_t limit = namedWriteLimit(name, *def);
    if (def->physicalIndex >= limit) return;
    // Cutting at the limit, and not merely at the buffer end, stops an overlong write from
    // spilling into the constant stored next.
    count = std::min(count, limit - def->physicalIndex);
    // The definition decides the buffer, not the type of the argument, so floats sent to an int
    // constant are converted on the way in.
    if (def->isFloat())
        copyClamped(mFloatConstants, def->physicalIndex, val, count);
    else
        copyClamped(mIntConstants, def->physicalIndex, val, count);
}

void GpuProgramParameters::writeNamedInts(const String& name, const int* val, size_t count) {
    const GpuConstantDefinition* def = _findNamedConstantDefinition(name, !mIgnoreMissingParams);
    if (!def) return;
    const size_t limit = namedWriteLimit(name, *def);
    if (def->physicalIndex >= limit) return;
    count = std::min(count, limit - def->physicalIndex);
    if (def->isFloat())
        copyClamped(mFloatConstants, def->physicalIndex, val, count);
    else
        copyClamped(mIntConstants, def->physicalIndex, val, count);
}

void GpuProgramParameters::setNamedConstant(const String& name, Real val) { writeNamedFloats(name, &val, 1); }

void GpuProgramParameters::setNamedConstant(const String& name, int val) { writeNamedInts(name, &val, 1); }

void GpuProgramParameters::setNamedConstant(const String& name, const Vector4& vec) {
    const GpuConstantDefinition* def = _findNamedConstantDefinition(name, !mIgnoreMissingParams);
    if (!def) return;
    // The element size caps the copy: a three-component constant takes x, y and z. Without the
    // cap, w would run on into the next element of an array, which namedWriteLimit permits.
    writeNamedFloats(name, vec.ptr(), std::min(def->elementSize, size_t(4)));
}

void GpuProgramParameters::setNamedConstant(const String& name, const Vector3& vec) {
    writeNamedFloats(name, vec.ptr(), 3);
}

void GpuProgramParameters::setNamedConstant(const String& name, const Matrix4& m) {
    const GpuConstantDefinition* def = _findNamedConstantDefinition(name, !mIgnoreMissingParams);
    if (!def) return;
    float values[16];
    matrixValues(m, mTransposeMatrices, values);
    // The values are transposed first and cut afterwards, so an element size of 12 takes the first
    // 12 values of the final order.
    writeNamedFloats(name, values, std::min(def->elementSize, size_t(16)));
}

void GpuProgramParameters::setNamedConstant(const String& name, const Matrix4* m, size_t numEntries) {
    // Looked up in advance so that an ignored missing name does not cost a buffer and a round of
    // conversions.
    if (!_findNamedConstantDefinition(name, !mIgnoreMissingParams)) return;
    std::vector<float> values(16 * numEntries);
    for (size_t i = 0; i < numEntries; ++i) matrixValues(m[i], mTransposeMatrices, &values[16 * i]);
    writeNamedFloats(name, values.data(), values.size());
}

void GpuProgramParameters::setNamedConstant(const String& name, const float* val, size_t count, size_t multiple) {
    // count and multiple are simply multiplied, so 2 groups of 4 make 8 values; val has to provide
    // all of them unless the named limit cuts the run.
    writeNamedFloats(name, val, count * multiple);
}

void GpuProgramParameters::setNamedConstant(const String& name, const double* val, size_t count, size_t multiple) {
    const GpuConstantDefinition* def = _findNamedConstantDefinition(name, !mIgnoreMissingParams);
    if (!def) return;
    // Convert only what can land.
    const size_t limit = namedWriteLimit(name, *def);
    // The comparison comes before the subtraction because size_t would wrap if the limit were not
    // above the start. With count 4, multiple 4 and room for 12, the vector converts 12 doubles
    // and val is not read beyond them.
    const size_t n = std::min(count * multiple, limit > def->physicalIndex ? limit - def->physicalIndex : 0);
    std::vector<float> values(val, val + n);
    writeNamedFloats(name, values.data(), n);
}

void GpuProgramParameters::setNamedConstant(const String& name, const ColourValue& colour) {
    const GpuConstantDefinition* def = _findNamedConstantDefinition(name, !mIgnoreMissingParams);
    if (!def) return;
    const float values[4] = {colour.r, colour.g, colour.b, colour.a};
    writeNamedFloats(name, values, std::min(def->elementSize, size_t(4)));
}

void GpuProgramParameters::setNamedConstant(const String& name, const int* val, size_t count, size_t multiple) {
    writeNamedInts(name, val, count * multiple);
}

// ---- copying ------------------------------------------------------------------------------------

void GpuProgramParameters::copyConstantsFrom(const GpuProgramParameters& source) {
    mFloatConstants = source.mFloatConstants;
    mIntConstants = source.mIntConstants;
    mAutoConstants = source.mAutoConstants;
    mCombinedVariability = source.mCombinedVariability;
    mSharedParamSets.clear();
    for (const GpuSharedParametersUsage& u : source.mSharedParamSets)
        mSharedParamSets.push_back(GpuSharedParametersUsage(u.getSharedParams(), this));
    // The source buffers may be shorter than our own layout requires, so the missing tail is added
    // back as zeros.
    syncBufferSizes();
}

void GpuProgramParameters::copyMatchingNamedConstantsFrom(const GpuProgramParameters& source) {
    // Names are the sole link between the two layouts, so without definitions on both sides there
    // is nothing to match.
    if (mNamedConstants.isNull() || source.mNamedConstants.isNull()) return;
    syncBufferSizes();
    // Source physical index of a copied definition -> its name here.
    std::map<size_t, String> copiedFloatStarts;
    for (const auto& kv : source.mNamedConstants->map) {
        const String& name = kv.first;
        const GpuConstantDefinition& src = kv.second;
        const GpuConstantDefinition* dst = _findNamedConstantDefinition(name, false);
        // A name that is absent here, or that is float on one side and int on the other, is
        // skipped without an error, whatever mIgnoreMissingParams says.
        if (!dst || dst->isFloat() != src.isFloat()) continue;
        // The smaller of the two extents is used: a source array of 4 elements of 4 against a
        // target of 2 copies 8 values and leaves what follows in the target alone.
        const size_t count = std::min(src.elementSize * src.arraySize, dst->elementSize * dst->arraySize);
        if (src.isFloat()) {
            if (src.physicalIndex < source.mFloatConstants.size()) {
                const size_t n = std::min(count, source.mFloatConstants.size() - src.physicalIndex);
                copyClamped(mFloatConstants, dst->physicalIndex, source.mFloatConstants.data() + src.physicalIndex, n);
            }
        } else if (src.physicalIndex < source.mIntConstants.size()) {
            const size_t n = std::min(count, source.mIntConstants.size() - src.physicalIndex);
            copyClamped(mIntConstants, dst->physicalIndex, source.mIntConstants.data() + src.physicalIndex, n);
        }
        const bool isFirstEntry = name.size() >= 3 && name.compare(name.size() - 3, 3, "[0]") == 0;
        // If an array and its [0] entry start at the same index, recording both would let one name
        // overwrite the other. Leaving out the [0] form keeps the array's own name, and with it
        // the whole extent used below.
        if (!isFirstEntry && src.isFloat()) copiedFloatStarts[src.physicalIndex] = name;
    }
    for (const AutoConstantEntry& e : source.mAutoConstants) {
        std::map<size_t, String>::const_iterator i = copiedFloatStarts.find(e.physicalIndex);
        // An auto entry follows only if it starts exactly where a copied float definition starts
        // in the source; others have no known place in this layout.
        if (i == copiedFloatStarts.end()) continue;
        const GpuConstantDefinition* dst = _findNamedConstantDefinition(i->second, false);
        if (!dst) continue;
        const uint16 variability = deriveVariability(e.paramType);
        // The definition belongs to the layout struct, so other objects sharing that struct see
        // this variability as well.
        dst->variability = variability;
        _setRawAutoConstant(dst->physicalIndex, e.paramType, e.data, variability, dst->elementSize);
        // The call above passes the size of one element, so slotSize is then widened to the whole
        // extent. For three elements of 16 floats it becomes 48. The lookup returns a const
        // pointer, hence the cast, and it may be null.
        if (AutoConstantEntry* mine = const_cast<AutoConstantEntry*>(_findRawAutoConstantEntryFloat(dst->physicalIndex)))
            mine->slotSize = namedWriteLimit(i->second, *dst) - dst->physicalIndex;
    }
    for (const GpuSharedParametersUsage& u : source.mSharedParamSets)
        if (!isUsingSharedParameters(u.getName())) addSharedParameters(u.getSharedParams());
}

// ---- shared parameter sets ----------------------------------------------------------------------

void GpuProgramParameters::addSharedParameters(GpuSharedParametersPtr sharedParams) {
    // A null pointer or a name already in use is ignored, so adding a set twice does not make
    // _copySharedParams copy it twice.
    if (sharedParams.isNull() || isUsingSharedParameters(sharedParams->getName())) return;
    mSharedParamSets.push_back(GpuSharedParametersUsage(sharedParams, this));
}

void GpuProgramParameters::addSharedParameters(const String& sharedParamsName) {
    if (isUsingSharedParameters(sharedParamsName)) return;
    GpuProgramManager* mgr = GpuProgramManager::getSingletonPtr();
    if (!mgr)
        ZORV_EXCEPT(Exception::ERR_INVALID_PARAMETERS,
                    "No shared parameter set with name '" + sharedParamsName + "'!",
                    "GpuProgramManager::getSharedParameters");
    // An unknown name throws inside getSharedParameters, so no null pointer reaches the overload
    // from here.
    addSharedParameters(mgr->getSharedParameters(sharedParamsName));
}

bool GpuProgramParameters::isUsingSharedParameters(const String& sharedParamsName) const {
    for (const GpuSharedParametersUsage& u : mSharedParamSets)
        if (u.getName() == sharedParamsName) return true;
    return false;
}

void GpuProgramParameters::removeSharedParameters(const String& sharedParamsName) {
    for (GpuSharedParamUsageList::iterator i = mSharedParamSets.begin(); i != mSharedParamSets.end(); ++i) {
        if (i->getName() == sharedParamsName) {
            mSharedParamSets.erase(i);
            // Returning at once matters because erase invalidates the iterator. One match is
            // enough, since addSharedParameters admits a name only once.
            return;
        }
    }
}

void GpuProgramParameters::removeAllSharedParameters() { mSharedParamSets.clear(); }

void GpuProgramParameters::_copySharedParams() {
    // Copies in the order the sets were added, so if two sets write the same constant the later
    // one wins.
    for (GpuSharedParametersUsage& u : mSharedParamSets) u._copySharedParamsToTargetParams();
}

} // namespace Zorv
