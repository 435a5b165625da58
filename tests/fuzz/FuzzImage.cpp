// Image loading as the texture path does it: the codec chosen by the file's first bytes, which
// sends everything but DDS through the FreeImage codec.
#include "ZorvFuzzSupport.h"
#include "ZorvImage.h"

// FreeImage's icon reader asks malloc for sizes near 2^58 taken from the file, checks the null it
// gets back and fails the load. Under AddressSanitizer such a request aborts unless the allocator
// may return null as the C library does; allocations that succeed stay bounded by the harness.
extern "C" const char* __asan_default_options() { return "allocator_may_return_null=1"; }

ZORV_FUZZ_TARGET(data, size) {
    ZorvFuzz::environment();
    Zorv::DataStreamPtr in = ZorvFuzz::stream(data, size, "fuzz-image");
    Zorv::Image image;
    image.load(in);
}
