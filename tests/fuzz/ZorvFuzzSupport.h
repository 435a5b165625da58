// Shared pieces of the fuzz harnesses: the engine's managers, a bound on heap growth per input and
// the entry point every harness defines through ZORV_FUZZ_TARGET.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

#include "ZorvDataStream.h"

namespace ZorvFuzz {

/// Creates, once per process, the log (quiet), archive, resource group, buffer, mesh and skeleton managers
/// and registers the image codecs. Harnesses that need none of it may skip it.
void environment();

/// A stream over a copy of the input, so that readers cannot write into the fuzzer's buffer.
Zorv::DataStreamPtr stream(const uint8_t* data, size_t size, const std::string& name = "fuzz-input");

/// Runs one input: the harness body, with `Zorv::Exception` (the engine's way of rejecting input)
/// caught and the heap the input makes the engine hold bounded (ZORV_FUZZ_HEAP_MB, default 256).
void runOne(const uint8_t* data, size_t size, void (*body)(const uint8_t*, size_t));

} // namespace ZorvFuzz

/// Defines the harness: ZORV_FUZZ_TARGET(data, size) { ...feed data to one parser... }
#define ZORV_FUZZ_TARGET(DATA, SIZE)                                                                    \
    static void zorvFuzzBody(const uint8_t* DATA, size_t SIZE);                                        \
    extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {                          \
        ZorvFuzz::runOne(data, size, &zorvFuzzBody);                                                    \
        return 0;                                                                                       \
    }                                                                                                   \
    static void zorvFuzzBody(const uint8_t* DATA, size_t SIZE)
