// Named constants files (a program's constant layout cached beside it).
#include "ZorvFuzzSupport.h"
#include "ZorvGpuProgramParams.h"

ZORV_FUZZ_TARGET(data, size) {
    ZorvFuzz::environment();
    Zorv::DataStreamPtr in = ZorvFuzz::stream(data, size, "fuzz.constants");
    Zorv::GpuNamedConstants constants;
    Zorv::GpuNamedConstantsSerializer().importNamedConstants(in, &constants);
    // What was accepted must lie inside the buffers the file declared.
    for (const auto& entry : constants.map) {
        const Zorv::GpuConstantDefinition& def = entry.second;
        const size_t buffer = def.isFloat() ? constants.floatBufferSize : constants.intBufferSize;
        if (def.physicalIndex > buffer || def.elementSize * def.arraySize > buffer - def.physicalIndex)
            __builtin_trap();
    }
}
