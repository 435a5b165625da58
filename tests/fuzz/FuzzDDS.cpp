// The DDS codec's decoder.
#include "ZorvCodec.h"
#include "ZorvFuzzSupport.h"

// Hands the input straight to the codec registered as "dds", ignoring its result.
ZORV_FUZZ_TARGET(data, size) {
    ZorvFuzz::environment();
    Zorv::DataStreamPtr in = ZorvFuzz::stream(data, size, "fuzz.dds");
    Zorv::Codec::getCodec("dds")->decode(in);
}
