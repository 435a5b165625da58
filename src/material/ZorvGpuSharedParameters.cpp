#include "ZorvGpuProgramParams.h"

#include <algorithm>
#include <cstring>

#include "ZorvException.h"
#include "ZorvRoot.h"

namespace Zorv {

GpuSharedParameters::GpuSharedParameters(const String& name) : mName(name) {}

GpuSharedParameters::~GpuSharedParameters() = default;

void GpuSharedParameters::addConstantDefinition(const String& name, GpuConstantType constType, size_t arraySize) {
    if (mNamedConstants.map.count(name)) {
        ZORV_EXCEPT(Exception::ERR_INVALID_PARAMETERS, "Constant entry with name '" + name + "' already exists. ",
                    "GpuSharedParameters::addConstantDefinition");
    }
    GpuConstantDefinition def;
    def.arraySize = arraySize;
    def.constType = constType;
    def.elementSize = GpuConstantDefinition::getElementSize(constType, false);
    def.variability = GPV_GLOBAL;
    const size_t total = def.elementSize * arraySize;
    if (def.isFloat()) {
        def.physicalIndex = mFloatConstants.size();
        mFloatConstants.resize(mFloatConstants.size() + total, 0.0f);
        mNamedConstants.floatBufferSize += total;
    } else {
        def.physicalIndex = mIntConstants.size();
        mIntConstants.resize(mIntConstants.size() + total, 0);
        mNamedConstants.intBufferSize += total;
    }
    mNamedConstants.map[name] = def;
    ++mVersion;
}

void GpuSharedParameters::removeConstantDefinition(const String& name) {
    GpuConstantDefinitionMap::iterator i = mNamedConstants.map.find(name);
    if (i == mNamedConstants.map.end()) return;
    const GpuConstantDefinition def = i->second;
    const bool isFloat = def.isFloat();
    const size_t total = def.elementSize * def.arraySize;
    for (auto& kv : mNamedConstants.map)
        if (kv.second.isFloat() == isFloat && kv.second.physicalIndex > def.physicalIndex)
            kv.second.physicalIndex -= total;
    if (isFloat) {
        mFloatConstants.erase(mFloatConstants.begin() + static_cast<std::ptrdiff_t>(def.physicalIndex),
                              mFloatConstants.begin() + static_cast<std::ptrdiff_t>(def.physicalIndex + total));
        mNamedConstants.floatBufferSize -= total;
    } else {
        mIntConstants.erase(mIntConstants.begin() + static_cast<std::ptrdiff_t>(def.physicalIndex),
                            mIntConstants.begin() + static_cast<std::ptrdiff_t>(def.physicalIndex + total));
        mNamedConstants.intBufferSize -= total;
    }
    mNamedConstants.map.erase(i);
    ++mVersion;
}

void GpuSharedParameters::removeAllConstantDefinitions() {
    mNamedConstants.map.clear();
    mNamedConstants.floatBufferSize = 0;
    mNamedConstants.intBufferSize = 0;
    mFloatConstants.clear();
    mIntConstants.clear();
    ++mVersion;
}

void GpuSharedParameters::_markDirty() { ++mVersion; }

GpuConstantDefinitionIterator GpuSharedParameters::getConstantDefinitionIterator() const {
    return GpuConstantDefinitionIterator(mNamedConstants.map.begin(), mNamedConstants.map.end());
}

const GpuConstantDefinition& GpuSharedParameters::getConstantDefinition(const String& name) const {
    GpuConstantDefinitionMap::const_iterator i = mNamedConstants.map.find(name);
    if (i == mNamedConstants.map.end()) {
        ZORV_EXCEPT(Exception::ERR_INVALID_PARAMETERS, "Constant entry with name '" + name + "' does not exist. ",
                    "GpuSharedParameters::getConstantDefinition");
    }
    return i->second;
}

void GpuSharedParameters::writeFloats(const String& name, const float* val, size_t count) {
    const GpuConstantDefinition& def = getConstantDefinition(name);
    count = std::min(count, def.elementSize * def.arraySize);
    if (def.isFloat()) {
        for (size_t i = 0; i < count; ++i) mFloatConstants[def.physicalIndex + i] = val[i];
    } else {
        for (size_t i = 0; i < count; ++i) mIntConstants[def.physicalIndex + i] = static_cast<int>(val[i]);
    }
}

void GpuSharedParameters::writeInts(const String& name, const int* val, size_t count) {
    const GpuConstantDefinition& def = getConstantDefinition(name);
    count = std::min(count, def.elementSize * def.arraySize);
    if (def.isFloat()) {
        for (size_t i = 0; i < count; ++i) mFloatConstants[def.physicalIndex + i] = static_cast<float>(val[i]);
    } else {
        for (size_t i = 0; i < count; ++i) mIntConstants[def.physicalIndex + i] = val[i];
    }
}

void GpuSharedParameters::setNamedConstant(const String& name, Real val) { writeFloats(name, &val, 1); }

void GpuSharedParameters::setNamedConstant(const String& name, int val) { writeInts(name, &val, 1); }

void GpuSharedParameters::setNamedConstant(const String& name, const Vector4& vec) { writeFloats(name, vec.ptr(), 4); }

void GpuSharedParameters::setNamedConstant(const String& name, const Vector3& vec) { writeFloats(name, vec.ptr(), 3); }

void GpuSharedParameters::setNamedConstant(const String& name, const Matrix4& m) { writeFloats(name, &m.m[0][0], 16); }

void GpuSharedParameters::setNamedConstant(const String& name, const Matrix4* m, size_t numEntries) {
    std::vector<float> values(16 * numEntries);
    for (size_t i = 0; i < numEntries; ++i) std::memcpy(&values[16 * i], &m[i].m[0][0], sizeof(float) * 16);
    writeFloats(name, values.data(), values.size());
}

void GpuSharedParameters::setNamedConstant(const String& name, const float* val, size_t count) {
    writeFloats(name, val, count);
}

void GpuSharedParameters::setNamedConstant(const String& name, const double* val, size_t count) {
    std::vector<float> values(val, val + count);
    writeFloats(name, values.data(), count);
}

void GpuSharedParameters::setNamedConstant(const String& name, const ColourValue& colour) {
    const float values[4] = {colour.r, colour.g, colour.b, colour.a};
    writeFloats(name, values, 4);
}

void GpuSharedParameters::setNamedConstant(const String& name, const int* val, size_t count) {
    writeInts(name, val, count);
}

// ---- usage --------------------------------------------------------------------------------------

GpuSharedParametersUsage::GpuSharedParametersUsage(GpuSharedParametersPtr sharedParams, GpuProgramParameters* params)
    : mSharedParams(sharedParams), mParams(params) {
    initCopyData();
}

void GpuSharedParametersUsage::_setTarget(GpuProgramParameters* params) {
    mParams = params;
    initCopyData();
}

void GpuSharedParametersUsage::initCopyData() {
    mCopyDataList.clear();
    mCopyDataVersion = mSharedParams->getVersion();
    if (!mParams || !mParams->hasNamedParameters()) return;
    for (const auto& kv : mSharedParams->getConstantDefinitions().map) {
        const GpuConstantDefinition* dst = mParams->_findNamedConstantDefinition(kv.first, false);
        if (dst && dst->constType == kv.second.constType && dst->arraySize == kv.second.arraySize)
            mCopyDataList.push_back({&kv.second, dst});
    }
}

void GpuSharedParametersUsage::_copySharedParamsToTargetParams() {
    if (mCopyDataVersion != mSharedParams->getVersion()) initCopyData();
    const unsigned long frame = Root::getSingletonPtr() ? Root::getSingleton().getNextFrameNumber() : 0;
    for (const CopyDataEntry& c : mCopyDataList) {
        const GpuConstantDefinition& src = *c.srcDefinition;
        const GpuConstantDefinition& dst = *c.dstDefinition;
        mSharedParams->_setFrameLastUpdated(frame);
        if (!src.isFloat()) {
            const int* pSrc = mSharedParams->getIntPointer(src.physicalIndex);
            if (dst.elementSize == src.elementSize) {
                mParams->_writeRawConstants(dst.physicalIndex, pSrc, src.elementSize * src.arraySize);
                continue;
            }
            const size_t rows = (dst.elementSize / 4) * dst.arraySize;
            if (rows == 0) continue;
            const size_t perRow = (src.elementSize * src.arraySize) / rows;
            if (perRow > 4) continue;
            for (size_t r = 0; r < rows; ++r)
                mParams->_writeRawConstants(dst.physicalIndex + 4 * r, pSrc + perRow * r, perRow);
            continue;
        }
        const float* pSrc = mSharedParams->getFloatPointer(src.physicalIndex);
        if (src.constType == GCT_MATRIX_4X4 && mParams->getTransposeMatrices()) {
            for (size_t a = 0; a < src.arraySize; ++a) {
                float t[16];
                for (size_t row = 0; row < 4; ++row)
                    for (size_t col = 0; col < 4; ++col) t[col * 4 + row] = pSrc[16 * a + row * 4 + col];
                mParams->_writeRawConstants(dst.physicalIndex + 16 * a, t, 16);
            }
            continue;
        }
        if (dst.elementSize == src.elementSize) {
            mParams->_writeRawConstants(dst.physicalIndex, pSrc, src.elementSize * src.arraySize);
            continue;
        }
        // The target pads elements to whole registers: copy row by row.
        const size_t rows = (dst.elementSize / 4) * dst.arraySize;
        if (rows == 0) continue;
        const size_t perRow = (src.elementSize * src.arraySize) / rows;
        if (perRow > 4) continue;
        for (size_t r = 0; r < rows; ++r)
            mParams->_writeRawConstants(dst.physicalIndex + 4 * r, pSrc + perRow * r, perRow);
    }
}

} // namespace Zorv
