/*
 * Classifies GPU constant types and their sizes, expands constant arrays into named elements, and
 * stores tables of named constants in a binary format. A stored table is a header, the float and
 * int buffer sizes, then one record per constant: its name and five integers. No record count is
 * stored, so the reader goes on to the end of the stream. Export and import must keep the same
 * field order, and import checks each record against the buffer sizes before it enters the table.
 */
#include "ZorvGpuProgramParams.h"

#include <cstdio>

#include "ZorvDataStream.h"
#include "ZorvException.h"
#include "ZorvLogManager.h"
#include "ZorvStringConverter.h"

namespace Zorv {

namespace {

void logMessage(const String& text) {
    if (LogManager* lm = LogManager::getSingletonPtr()) lm->logMessage(text);
}

// Closes the file when an exception leaves the export. It refers to the caller's pointer rather
// than copying it, so once that pointer is set to null after a normal close, nothing is closed
// twice.
struct FileCloser {
    FILE*& file;
    ~FileCloser() {
        if (file) std::fclose(file);
        file = nullptr;
    }
};

} // namespace

// Types not listed count as float, which includes the matrices and GCT_UNKNOWN.
bool GpuConstantDefinition::isFloat(GpuConstantType c) {
    switch (c) {
    case GCT_INT1:
    case GCT_INT2:
    case GCT_INT3:
    case GCT_INT4:
    case GCT_SAMPLER1D:
    case GCT_SAMPLER2D:
    case GCT_SAMPLER3D:
    case GCT_SAMPLERCUBE:
    case GCT_SAMPLER1DSHADOW:
    case GCT_SAMPLER2DSHADOW:
        return false;
    default:
        return true;
    }
}

// Depends on the enum order: the sampler types have to stay together between these two ends.
bool GpuConstantDefinition::isSampler(GpuConstantType c) { return c >= GCT_SAMPLER1D && c <= GCT_SAMPLER2DSHADOW; }

// Takes the raw number so that import can test it before casting it to the enum. It too depends on
// the order of the enumerators.
bool GpuConstantDefinition::isKnownType(uint32 c) { return c >= GCT_FLOAT1 && c <= GCT_INT4; }

// Counts values, not bytes. With padding, each matrix row, counted by the first number of the type
// name, fills four values: GCT_MATRIX_3X2 takes 3 x 4 = 12, against 3 x 2 = 6 without. Other known
// types take one group of four.
size_t GpuConstantDefinition::getElementSize(GpuConstantType ctype, bool padToMultiplesOf4) {
    if (padToMultiplesOf4) {
        switch (ctype) {
        case GCT_MATRIX_2X2:
        case GCT_MATRIX_2X3:
        case GCT_MATRIX_2X4:
            return 8;
        case GCT_MATRIX_3X2:
        case GCT_MATRIX_3X3:
        case GCT_MATRIX_3X4:
            return 12;
        case GCT_MATRIX_4X2:
        case GCT_MATRIX_4X3:
        case GCT_MATRIX_4X4:
            return 16;
        case GCT_UNKNOWN:
            return 0;
        default:
            return 4;
        }
    }
    switch (ctype) {
    case GCT_FLOAT1:
    case GCT_INT1:
    case GCT_SAMPLER1D:
    case GCT_SAMPLER2D:
    case GCT_SAMPLER3D:
    case GCT_SAMPLERCUBE:
    case GCT_SAMPLER1DSHADOW:
    case GCT_SAMPLER2DSHADOW:
        return 1;
    case GCT_FLOAT2:
    case GCT_INT2:
        return 2;
    case GCT_FLOAT3:
    case GCT_INT3:
        return 3;
    case GCT_FLOAT4:
    case GCT_INT4:
    case GCT_MATRIX_2X2:
        return 4;
    case GCT_MATRIX_2X3:
    case GCT_MATRIX_3X2:
        return 6;
    case GCT_MATRIX_2X4:
    case GCT_MATRIX_4X2:
        return 8;
    case GCT_MATRIX_3X3:
        return 9;
    case GCT_MATRIX_3X4:
    case GCT_MATRIX_4X3:
        return 12;
    case GCT_MATRIX_4X4:
        return 16;
    case GCT_UNKNOWN:
        return 0;
    }
    return 0;
}

// Shared by all tables; a change affects later expansions only and leaves entries already made.
bool GpuNamedConstants::msGenerateAllConstantDefinitionArrayEntries = false;

bool GpuNamedConstants::getGenerateAllConstantDefinitionArrayEntries() {
    return msGenerateAllConstantDefinitionArrayEntries;
}

void GpuNamedConstants::setGenerateAllConstantDefinitionArrayEntries(bool generateAll) {
    msGenerateAllConstantDefinitionArrayEntries = generateAll;
}

// Adds "name[i]" entries that each stand for one element. A base with array size 3, element size 4
// and physical index 20 gives [0] at 20, [1] at 24 and [2] at 28. Above 16 elements only [0] is
// made unless the static flag asks for all, and array size 0 makes none. All entries keep the
// logical index of the base.
void GpuNamedConstants::generateConstantDefinitionArrayEntries(const String& paramName,
                                                                const GpuConstantDefinition& baseDef) {
    GpuConstantDefinition arrayDef = baseDef;
    arrayDef.arraySize = 1;
    size_t maxArrayIndex = 1;
    if (baseDef.arraySize <= 16 || msGenerateAllConstantDefinitionArrayEntries) maxArrayIndex = baseDef.arraySize;
    for (size_t i = 0; i < maxArrayIndex; ++i) {
        const String arrayName = paramName + "[" + StringConverter::toString(i) + "]";
        map.emplace(arrayName, arrayDef); // keeps a name that exists
        arrayDef.physicalIndex += arrayDef.elementSize;
    }
}

void GpuNamedConstants::save(const String& filename) const {
    GpuNamedConstantsSerializer ser;
    ser.exportNamedConstants(this, filename);
}

void GpuNamedConstants::load(DataStreamPtr& stream) {
    GpuNamedConstantsSerializer ser;
    ser.importNamedConstants(stream, this);
}

GpuNamedConstantsSerializer::GpuNamedConstantsSerializer() {
    mVersion = "[v1.0]";
    mErrorSource = "GpuNamedConstantsSerializer";
}

void GpuNamedConstantsSerializer::exportNamedConstants(const GpuNamedConstants* pConsts, const String& filename,
                                                       Endian endianMode) {
    determineEndianness(endianMode);
    // Binary mode stops the C library on Windows from turning byte 10 into two bytes, which would
    // corrupt the integers.
    mpfFile = std::fopen(filename.c_str(), "wb");
    if (!mpfFile) {
        ZORV_EXCEPT(Exception::ERR_CANNOT_WRITE_FILE, "Unable to open file " + filename + " for writing",
                    "GpuNamedConstantsSerializer::exportSkeleton");
    }
    FileCloser closer{mpfFile};
    writeFileHeader();
    // Narrowed to 32 bits so that the layout does not depend on the width of size_t.
    const uint32 sizes[2] = {static_cast<uint32>(pConsts->floatBufferSize), static_cast<uint32>(pConsts->intBufferSize)};
    writeInts(sizes, 2);
    for (const auto& entry : pConsts->map) {
        const GpuConstantDefinition& def = entry.second;
        writeString(entry.first);
        // Import picks these by position, for instance the type from fields[2], so a change of
        // order has to be made on both sides.
        const uint32 fields[5] = {static_cast<uint32>(def.physicalIndex), static_cast<uint32>(def.logicalIndex),
                                  static_cast<uint32>(def.constType), static_cast<uint32>(def.elementSize),
                                  static_cast<uint32>(def.arraySize)};
        writeInts(fields, 5);
    }
    // Buffered data may reach the disk only now, so a full disk can show up first at the close.
    // The stream is gone even when fclose fails; the pointer is set to null before the throw to
    // keep the closer from closing it again.
    if (std::fclose(mpfFile) != 0) {
        mpfFile = nullptr;
        ZORV_EXCEPT(Exception::ERR_CANNOT_WRITE_FILE, "Unable to finish writing " + filename,
                    "GpuNamedConstantsSerializer::exportSkeleton");
    }
    mpfFile = nullptr;
}

// Buffer sizes over the limit throw before pDest is touched. Later trouble does not throw: a bad
// record is logged and skipped, and a truncated one ends the reading with the constants found so
// far kept.
void GpuNamedConstantsSerializer::importNamedConstants(DataStreamPtr& stream, GpuNamedConstants* pDest) {
    determineEndianness(stream);
    readFileHeader(stream);

    uint32 sizes[2] = {0, 0};
    readInts(stream, sizes, 2);
    // A forged header must not make the buffers huge: every definition is checked against these.
    if (sizes[0] > MAX_BUFFER_SIZE || sizes[1] > MAX_BUFFER_SIZE) {
        ZORV_EXCEPT(Exception::ERR_INVALID_PARAMETERS,
                    "GpuNamedConstantsSerializer::importNamedConstants: buffer sizes " +
                        StringConverter::toString(sizes[0]) + " and " + StringConverter::toString(sizes[1]) +
                        " exceed the limit of " + StringConverter::toString(MAX_BUFFER_SIZE) + " values",
                    "GpuNamedConstantsSerializer::importNamedConstants");
    }
    pDest->map.clear();
    pDest->floatBufferSize = sizes[0];
    pDest->intBufferSize = sizes[1];

    while (!stream->eof()) {
        // Noted before reading, since a failed read may already have moved the stream.
        const size_t recordStart = stream->tell();
        String name;
        uint32 fields[5];
        try {
            name = readString(stream);
            readInts(stream, fields, 5);
        } catch (const Exception&) {
            logMessage("GpuNamedConstantsSerializer::importNamedConstants: record at offset " +
                       StringConverter::toString(recordStart) + " is cut short; reading stops there");
            break;
        }
        GpuConstantDefinition def;
        const uint32 type = fields[2];
        String problem;
        if (!GpuConstantDefinition::isKnownType(type)) {
            problem = "unknown constant type " + StringConverter::toString(type);
        } else {
            def.constType = static_cast<GpuConstantType>(type);
            def.physicalIndex = fields[0];
            def.logicalIndex = fields[1];
            def.elementSize = fields[3];
            def.arraySize = fields[4];
            const uint64 bufferSize = def.isFloat() ? sizes[0] : sizes[1];
            // Worked out in 64 bits, as 65536 x 65536 would wrap to 0 in 32 bits and pass the
            // check. Index 8 with element size 4 and array size 3 ends at 20, which fits a buffer
            // of 20 but not one of 19.
            const uint64 end = uint64(def.physicalIndex) + uint64(def.elementSize) * uint64(def.arraySize);
            // Only a lower bound, because a padded element may be larger than its type: a float3
            // can take 4 values.
            if (def.elementSize < GpuConstantDefinition::getElementSize(def.constType, false))
                problem = "element size " + StringConverter::toString(def.elementSize) + " is below its type's size";
            else if (def.arraySize < 1)
                problem = "array size 0";
            else if (end > bufferSize)
                problem = "values up to " + StringConverter::toString(size_t(end)) + " pass the buffer size " +
                          StringConverter::toString(size_t(bufferSize));
        }
        if (!problem.empty()) {
            logMessage("GpuNamedConstantsSerializer::importNamedConstants: skipping constant '" + name +
                       "': " + problem);
            continue;
        }
        // If a name occurs twice, the later record wins.
        pDest->map[name] = def;
    }
}

} // namespace Zorv
