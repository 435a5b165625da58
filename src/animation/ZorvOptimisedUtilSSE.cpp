// The vectorised implementation: skinning blends the bone matrices of a vertex four floats at a
// time and transforms with the blended matrix; morphing runs four floats per instruction.
#include "ZorvOptimisedUtilPrivate.h"

#include <cmath>
#include <cstring>

#include "ZorvMatrix4.h"

#if defined(__SSE__) || defined(__x86_64__)
#include <xmmintrin.h>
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
        const unsigned char* srcPos = reinterpret_cast<const unsigned char*>(pSrcPos);
        unsigned char* dstPos = reinterpret_cast<unsigned char*>(pDestPos);
        const unsigned char* srcNorm = reinterpret_cast<const unsigned char*>(pSrcNorm);
        unsigned char* dstNorm = reinterpret_cast<unsigned char*>(pDestNorm);
        const unsigned char* weights = reinterpret_cast<const unsigned char*>(pBlendWeight);
        for (size_t v = 0; v < numVertices; ++v) {
            const float* bw = reinterpret_cast<const float*>(weights);
            __m128 r0 = _mm_setzero_ps(), r1 = _mm_setzero_ps(), r2 = _mm_setzero_ps();
            for (size_t w = 0; w < numWeightsPerVertex; ++w) {
                const float weight = bw[w];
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
            float p[3];
            std::memcpy(p, srcPos, sizeof(p));
            const __m128 pos = _mm_add_ps(
                _mm_add_ps(_mm_mul_ps(c0, _mm_set1_ps(p[0])), _mm_mul_ps(c1, _mm_set1_ps(p[1]))),
                _mm_add_ps(_mm_mul_ps(c2, _mm_set1_ps(p[2])), c3));
            float out[4];
            _mm_storeu_ps(out, pos);
            std::memcpy(dstPos, out, 12);
            if (srcNorm) {
                float n[3];
                std::memcpy(n, srcNorm, sizeof(n));
                const __m128 nrm = _mm_add_ps(_mm_add_ps(_mm_mul_ps(c0, _mm_set1_ps(n[0])), _mm_mul_ps(c1, _mm_set1_ps(n[1]))),
                                              _mm_mul_ps(c2, _mm_set1_ps(n[2])));
                _mm_storeu_ps(out, nrm);
                const float len = std::sqrt(out[0] * out[0] + out[1] * out[1] + out[2] * out[2]);
                if (len > 1e-8f) {
                    const float inv = 1.0f / len;
                    out[0] *= inv, out[1] *= inv, out[2] *= inv;
                }
                std::memcpy(dstNorm, out, 12);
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
