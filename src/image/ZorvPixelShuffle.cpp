// The portable loops of the direct conversion pairs.
#include "image/ZorvPixelShuffle.h"

namespace Zorv {
namespace PixelDetail {

namespace {

/// Helper so the layout macros, which expand to five arguments, can be passed as two.
template <int SBytes, int SR, int SG, int SB, int SA>
struct From {
    template <int DBytes, int DR, int DG, int DB, int DA>
    static constexpr RowConverter to() {
        return pickShuffle<SBytes, SR, SG, SB, SA, DBytes, DR, DG, DB, DA>();
    }
};

struct DirectConversion {
    PixelFormat src;
    PixelFormat dst;
    RowConverter convert;
};

#define ZORV_SCALAR_PAIR(S, SL, D, DL) {PF_##S, PF_##D, From<ZORV_LAYOUT_##SL>::to<ZORV_LAYOUT_##DL>()},

const DirectConversion kScalar[] = {
    {PF_L8, PF_L16, &l8ToL16Row},
    ZORV_SHUFFLE_PAIRS(ZORV_SCALAR_PAIR)
};

#undef ZORV_SCALAR_PAIR

} // namespace

RowConverter findScalarShuffle(PixelFormat src, PixelFormat dst) {
    for (const DirectConversion& d : kScalar)
        if (d.src == src && d.dst == dst) return d.convert;
    return nullptr;
}

} // namespace PixelDetail
} // namespace Zorv
