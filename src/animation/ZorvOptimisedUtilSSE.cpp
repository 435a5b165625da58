// The vectorised implementation: skinning blends the bone matrices of a vertex four floats at a
// time and transforms with the blended matrix; morphing runs four floats per instruction.
#include "ZorvOptimisedUtilPrivate.h"

#include <cmath>
#include <cstring>

#include "ZorvMatrix4.h"

#if defined(__SSE__) || defined(__x86_64__)
#include <immintrin.h>
#define ZORV_HAVE_SSE 1
#endif

namespace Zorv {

#ifdef ZORV_HAVE_SSE

namespace {

class OptimisedUtilSSE : public OptimisedUtilGeneral {
public:
    void softwareVertexSkinning(const float* pSrcPos, float* pDestPos, const float* pSrcNorm, float* pDestNorm,
                                const float* pBlendWeight, const unsigned char* pBlendIndex,
                                const Matrix4* const* blendMatrices, size_t srcPosStride, size_t destPosStride,
                                size_t srcNormStride, size_t destNormStride, size_t blendWeightStride,
                                size_t blendIndexStride, size_t numWeightsPerVertex, size_t numVertices) override {
#define ZORV_SKIN_CALL(fn, n)                                                                                    \
    fn<n>(pSrcPos, pDestPos, pSrcNorm, pDestNorm, pBlendWeight, pBlendIndex, blendMatrices, srcPosStride,          \
          destPosStride, srcNormStride, destNormStride, blendWeightStride, blendIndexStride, numVertices)
        // Fused multiply-adds where the processor has them: fewer instructions per weight.
        static const bool fma = __builtin_cpu_supports("fma");
        switch (numWeightsPerVertex) {
        case 1:
            if (fma) ZORV_SKIN_CALL(skinFma, 1); else ZORV_SKIN_CALL(skin, 1);
            break;
        case 2:
            if (fma) ZORV_SKIN_CALL(skinFma, 2); else ZORV_SKIN_CALL(skin, 2);
            break;
        case 3:
            if (fma) ZORV_SKIN_CALL(skinFma, 3); else ZORV_SKIN_CALL(skin, 3);
            break;
        default:
            if (fma) ZORV_SKIN_CALL(skinFma, 4); else ZORV_SKIN_CALL(skin, 4);
            break;
        }
#undef ZORV_SKIN_CALL
    }

    /// Writes x, y, z of a register (three floats, nothing past them).
    static void store3(unsigned char* dst, __m128 v) {
        _mm_storel_pi(reinterpret_cast<__m64*>(dst), v);
        _mm_store_ss(reinterpret_cast<float*>(dst + 8), _mm_movehl_ps(v, v));
    }

    template <size_t W>
    static void skin(const float* pSrcPos, float* pDestPos, const float* pSrcNorm, float* pDestNorm,
                     const float* pBlendWeight, const unsigned char* pBlendIndex, const Matrix4* const* blendMatrices,
                     size_t srcPosStride, size_t destPosStride, size_t srcNormStride, size_t destNormStride,
                     size_t blendWeightStride, size_t blendIndexStride, size_t numVertices) {
        const unsigned char* srcPos = reinterpret_cast<const unsigned char*>(pSrcPos);
        unsigned char* dstPos = reinterpret_cast<unsigned char*>(pDestPos);
        const unsigned char* srcNorm = reinterpret_cast<const unsigned char*>(pSrcNorm);
        unsigned char* dstNorm = reinterpret_cast<unsigned char*>(pDestNorm);
        const unsigned char* weights = reinterpret_cast<const unsigned char*>(pBlendWeight);
        const __m128 tiny = _mm_set1_ps(1e-16f); // 1e-8 squared
        for (size_t v = 0; v < numVertices; ++v) {
            const float* bw = reinterpret_cast<const float*>(weights);
            __m128 r0 = _mm_setzero_ps(), r1 = _mm_setzero_ps(), r2 = _mm_setzero_ps();
            for (size_t w = 0; w < W; ++w) {
                const float weight = bw[w];
                // A zero weight contributes nothing, as in the plain loop (and its matrix is never read).
                if (weight == 0) continue;
                const float* m = &(*blendMatrices[pBlendIndex[w]])[0][0];
                const __m128 ww = _mm_set1_ps(weight);
                r0 = _mm_add_ps(r0, _mm_mul_ps(_mm_loadu_ps(m), ww));
                r1 = _mm_add_ps(r1, _mm_mul_ps(_mm_loadu_ps(m + 4), ww));
                r2 = _mm_add_ps(r2, _mm_mul_ps(_mm_loadu_ps(m + 8), ww));
            }
            // Columns of the blended matrix: c0..c2 the axes, c3 the translation.
            __m128 c0 = r0, c1 = r1, c2 = r2, c3 = _mm_setzero_ps();
            _MM_TRANSPOSE4_PS(c0, c1, c2, c3);
            const float* p = reinterpret_cast<const float*>(srcPos);
            const __m128 pos = _mm_add_ps(_mm_add_ps(_mm_mul_ps(c0, _mm_set1_ps(p[0])), _mm_mul_ps(c1, _mm_set1_ps(p[1]))),
                                          _mm_add_ps(_mm_mul_ps(c2, _mm_set1_ps(p[2])), c3));
            store3(dstPos, pos);
            if (srcNorm) {
                const float* n = reinterpret_cast<const float*>(srcNorm);
                __m128 nrm = _mm_add_ps(_mm_add_ps(_mm_mul_ps(c0, _mm_set1_ps(n[0])), _mm_mul_ps(c1, _mm_set1_ps(n[1]))),
                                        _mm_mul_ps(c2, _mm_set1_ps(n[2])));
                // Squared length in every lane (the fourth lane of c0..c2 is 0 after the transpose).
                __m128 sq = _mm_mul_ps(nrm, nrm);
                sq = _mm_add_ps(sq, _mm_shuffle_ps(sq, sq, _MM_SHUFFLE(2, 3, 0, 1)));
                sq = _mm_add_ps(sq, _mm_shuffle_ps(sq, sq, _MM_SHUFFLE(1, 0, 3, 2)));
                // The estimate refined once by Newton's step: about 1e-7 from 1/sqrt, well inside
                // the 1e-5 the plain loop is matched to. Lengths at or below 1e-8 keep the normal
                // as it is, chosen by a mask so that no branch waits for the length.
                const __m128 e = _mm_rsqrt_ps(sq);
                const __m128 r = _mm_mul_ps(_mm_mul_ps(_mm_set1_ps(0.5f), e),
                                            _mm_sub_ps(_mm_set1_ps(3.0f), _mm_mul_ps(_mm_mul_ps(sq, e), e)));
                const __m128 keep = _mm_cmpgt_ps(sq, tiny);
                nrm = _mm_or_ps(_mm_and_ps(keep, _mm_mul_ps(nrm, r)), _mm_andnot_ps(keep, nrm));
                store3(dstNorm, nrm);
                srcNorm += srcNormStride;
                dstNorm += destNormStride;
            }
            srcPos += srcPosStride;
            dstPos += destPosStride;
            weights += blendWeightStride;
            pBlendIndex += blendIndexStride;
        }
    }

    template <size_t W>
    __attribute__((target("fma"))) static void skinFma(const float* pSrcPos, float* pDestPos, const float* pSrcNorm, float* pDestNorm,
                     const float* pBlendWeight, const unsigned char* pBlendIndex, const Matrix4* const* blendMatrices,
                     size_t srcPosStride, size_t destPosStride, size_t srcNormStride, size_t destNormStride,
                     size_t blendWeightStride, size_t blendIndexStride, size_t numVertices) {
        const unsigned char* srcPos = reinterpret_cast<const unsigned char*>(pSrcPos);
        unsigned char* dstPos = reinterpret_cast<unsigned char*>(pDestPos);
        const unsigned char* srcNorm = reinterpret_cast<const unsigned char*>(pSrcNorm);
        unsigned char* dstNorm = reinterpret_cast<unsigned char*>(pDestNorm);
        const unsigned char* weights = reinterpret_cast<const unsigned char*>(pBlendWeight);
        const __m128 tiny = _mm_set1_ps(1e-16f); // 1e-8 squared
        for (size_t v = 0; v < numVertices; ++v) {
            const float* bw = reinterpret_cast<const float*>(weights);
            __m128 r0 = _mm_setzero_ps(), r1 = _mm_setzero_ps(), r2 = _mm_setzero_ps();
            for (size_t w = 0; w < W; ++w) {
                const float weight = bw[w];
                // A zero weight contributes nothing, as in the plain loop (and its matrix is never read).
                if (weight == 0) continue;
                const float* m = &(*blendMatrices[pBlendIndex[w]])[0][0];
                const __m128 ww = _mm_set1_ps(weight);
                r0 = _mm_fmadd_ps(_mm_loadu_ps(m), ww, r0);
                r1 = _mm_fmadd_ps(_mm_loadu_ps(m + 4), ww, r1);
                r2 = _mm_fmadd_ps(_mm_loadu_ps(m + 8), ww, r2);
            }
            // Columns of the blended matrix: c0..c2 the axes, c3 the translation.
            __m128 c0 = r0, c1 = r1, c2 = r2, c3 = _mm_setzero_ps();
            _MM_TRANSPOSE4_PS(c0, c1, c2, c3);
            const float* p = reinterpret_cast<const float*>(srcPos);
            const __m128 pos =
                _mm_fmadd_ps(c0, _mm_set1_ps(p[0]), _mm_fmadd_ps(c1, _mm_set1_ps(p[1]), _mm_fmadd_ps(c2, _mm_set1_ps(p[2]), c3)));
            store3(dstPos, pos);
            if (srcNorm) {
                const float* n = reinterpret_cast<const float*>(srcNorm);
                __m128 nrm = _mm_fmadd_ps(c0, _mm_set1_ps(n[0]),
                                          _mm_fmadd_ps(c1, _mm_set1_ps(n[1]), _mm_mul_ps(c2, _mm_set1_ps(n[2]))));
                // Squared length in every lane (the fourth lane of c0..c2 is 0 after the transpose).
                __m128 sq = _mm_mul_ps(nrm, nrm);
                sq = _mm_add_ps(sq, _mm_shuffle_ps(sq, sq, _MM_SHUFFLE(2, 3, 0, 1)));
                sq = _mm_add_ps(sq, _mm_shuffle_ps(sq, sq, _MM_SHUFFLE(1, 0, 3, 2)));
                // The estimate refined once by Newton's step: about 1e-7 from 1/sqrt, well inside
                // the 1e-5 the plain loop is matched to. Lengths at or below 1e-8 keep the normal
                // as it is, chosen by a mask so that no branch waits for the length.
                const __m128 e = _mm_rsqrt_ps(sq);
                const __m128 r = _mm_mul_ps(_mm_mul_ps(_mm_set1_ps(0.5f), e),
                                            _mm_sub_ps(_mm_set1_ps(3.0f), _mm_mul_ps(_mm_mul_ps(sq, e), e)));
                const __m128 keep = _mm_cmpgt_ps(sq, tiny);
                nrm = _mm_or_ps(_mm_and_ps(keep, _mm_mul_ps(nrm, r)), _mm_andnot_ps(keep, nrm));
                store3(dstNorm, nrm);
                srcNorm += srcNormStride;
                dstNorm += destNormStride;
            }
            srcPos += srcPosStride;
            dstPos += destPosStride;
            weights += blendWeightStride;
            pBlendIndex += blendIndexStride;
        }
    }

    void softwareVertexMorph(Real t, const float* pSrc1, const float* pSrc2, float* pDst, size_t numVertices) override {
        const size_t n = numVertices * 3;
        const __m128 tt = _mm_set1_ps(t);
        size_t i = 0;
        for (; i + 4 <= n; i += 4) {
            const __m128 a = _mm_loadu_ps(pSrc1 + i);
            const __m128 b = _mm_loadu_ps(pSrc2 + i);
            _mm_storeu_ps(pDst + i, _mm_add_ps(a, _mm_mul_ps(tt, _mm_sub_ps(b, a))));
        }
        for (; i < n; ++i) pDst[i] = pSrc1[i] + t * (pSrc2[i] - pSrc1[i]);
    }
};

} // namespace

OptimisedUtil* OptimisedUtil::getSSEImplementation() {
    static OptimisedUtilSSE sse;
    return &sse;
}

#else

OptimisedUtil* OptimisedUtil::getSSEImplementation() { return nullptr; }

#endif

} // namespace Zorv
