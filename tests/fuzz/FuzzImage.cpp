// Image loading as the texture path does it: the codec chosen by the file's first bytes, which
// sends everything but DDS through the FreeImage codec.
#include "ZorvFuzzSupport.h"
#include "ZorvImage.h"

ZORV_FUZZ_TARGET(data, size) {
    ZorvFuzz::environment();
    Zorv::DataStreamPtr in = ZorvFuzz::stream(data, size, "fuzz-image");
    Zorv::Image image;
    image.load(in);
}
