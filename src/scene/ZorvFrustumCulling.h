// The box-against-planes test shared by Frustum and Camera, inline so that each culling call
// costs one virtual call and the arithmetic.
#ifndef ZORV_FRUSTUMCULLING_H
#define ZORV_FRUSTUMCULLING_H

#include "ZorvAxisAlignedBox.h"
#include "ZorvFrustum.h"

#include <algorithm>

#if defined(__SSE2__)
#include <xmmintrin.h>
#endif

namespace Zorv {

/**
 * Bit i is set when plane i has the whole finite box `box` on its outside. `planes` holds rows
 * of eight: normal x, y, z and distance.
 *
 * Only the box corner farthest along a plane's normal matters, and per axis it is the one with
 * the larger product, so no corner has to be picked per plane. All eight lanes run at once:
 * culling outcomes depend on the data, and a mispredicted early exit costs more than the planes
 * it would save. Four rows keep the loads per box few; they, not the arithmetic, set the pace.
 */
inline unsigned frustumBoxOutsidePlanes(const Real (&planes)[4][8], const AxisAlignedBox& box) {
    const Vector3& lo = box.getMinimum();
    const Vector3& hi = box.getMaximum();
#if defined(__SSE2__)
    static_assert(sizeof(Real) == sizeof(float), "the SSE path works on single precision");
    const __m128 lx = _mm_set1_ps(lo.x), ly = _mm_set1_ps(lo.y), lz = _mm_set1_ps(lo.z);
    const __m128 hx = _mm_set1_ps(hi.x), hy = _mm_set1_ps(hi.y), hz = _mm_set1_ps(hi.z);
    unsigned outside = 0;
    for (int g = 0; g < 2; ++g) {
        const int o = 4 * g;
        const __m128 nx = _mm_load_ps(planes[0] + o), ny = _mm_load_ps(planes[1] + o), nz = _mm_load_ps(planes[2] + o);
        __m128 v = _mm_add_ps(_mm_max_ps(_mm_mul_ps(nx, lx), _mm_mul_ps(nx, hx)), _mm_load_ps(planes[3] + o));
        v = _mm_add_ps(v, _mm_max_ps(_mm_mul_ps(ny, ly), _mm_mul_ps(ny, hy)));
        v = _mm_add_ps(v, _mm_max_ps(_mm_mul_ps(nz, lz), _mm_mul_ps(nz, hz)));
        outside |= unsigned(_mm_movemask_ps(_mm_cmplt_ps(v, _mm_setzero_ps()))) << o;
    }
    return outside & 0x3Fu;
#else
    unsigned outside = 0;
    for (unsigned i = 0; i < 6; ++i) {
        const Real v = std::max(planes[0][i] * lo.x, planes[0][i] * hi.x) +
                       std::max(planes[1][i] * lo.y, planes[1][i] * hi.y) +
                       std::max(planes[2][i] * lo.z, planes[2][i] * hi.z) + planes[3][i];
        outside |= unsigned(v < 0) << i;
    }
    return outside;
#endif
}

/// The box test on current planes: a null box is never visible, an infinite one always; a rejected
/// box names the first rejecting plane in `culledBy`.
inline bool frustumBoxVisible(const Real (&planes)[4][8], const AxisAlignedBox& box, FrustumPlane* culledBy) {
    const unsigned outside = frustumBoxOutsidePlanes(planes, box);
    // No branch on the outcome itself: it depends on the data and would be mispredicted often.
    if (culledBy && outside) *culledBy = static_cast<FrustumPlane>(__builtin_ctz(outside));
    return outside == 0;
}

} // namespace Zorv

#endif
