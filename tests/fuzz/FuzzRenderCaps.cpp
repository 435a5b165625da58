// ".rendercaps" files, parsed into a capabilities database of their own.
#include "ZorvFuzzSupport.h"
#include "ZorvRenderSystemCapabilitiesManager.h"
#include "ZorvRenderSystemCapabilitiesSerializer.h"

ZORV_FUZZ_TARGET(data, size) {
    ZorvFuzz::environment();
    Zorv::RenderSystemCapabilitiesManager database;
    Zorv::RenderSystemCapabilitiesSerializer serializer;
    Zorv::DataStreamPtr in = ZorvFuzz::stream(data, size, "fuzz.rendercaps");
    serializer.parseScript(in);
}
