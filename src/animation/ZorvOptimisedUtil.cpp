// The plain implementation of the inner loops, and the choice between implementations.
#include "ZorvOptimisedUtil.h"

#include <cmath>
#include <cstring>

#include "ZorvMath.h"
#include "ZorvMatrix4.h"
#include "ZorvPlatformInformation.h"
#include "ZorvOptimisedUtilPrivate.h"

namespace Zorv {

OptimisedUtil::~OptimisedUtil() = default;

namespace {
// Strides count bytes, not floats, so the pointer is stepped as bytes; this lets positions,
// normals and weights sit interleaved in one vertex buffer.
inline const float* advance(const float* p, size_t stride) {
    return reinterpret_cast<const float*>(reinterpret_cast<const unsigned char*>(p) + stride);
}
inline float* advance(float* p, size_t stride) {
    return reinterpret_cast<float*>(reinterpret_cast<unsigned char*>(p) + stride);
}
} // namespace

void OptimisedUtilGeneral::softwareVertexSkinning(const float* pSrcPos, float* pDestPos, const float* pSrcNorm,
                                                  float* pDestNorm, const float* pBlendWeight,
                                                  const unsigned char* pBlendIndex, const Matrix4* const* blendMatrices,
                                                  size_t srcPosStride, size_t destPosStride, size_t srcNormStride,
                                                  size_t destNormStride, size_t blendWeightStride,
                                                  size_t blendIndexStride, size_t numWeightsPerVertex,
                                                  size_t numVertices) {
    for (size_t v = 0; v < numVertices; ++v) {
        // The source is copied to locals before anything is written, so source and destination may
        // be the same buffer with the same stride.
        const float sx = pSrcPos[0], sy = pSrcPos[1], sz = pSrcPos[2];
        float px = 0, py = 0, pz = 0, nx = 0, ny = 0, nz = 0;
        float snx = 0, sny = 0, snz = 0;
        if (pSrcNorm) snx = pSrcNorm[0], sny = pSrcNorm[1], snz = pSrcNorm[2];
        for (size_t w = 0; w < numWeightsPerVertex; ++w) {
            const float weight = pBlendWeight[w];
            // The matrix behind a zero weight is not looked up, so unused slots need no valid
            // index.
            if (weight == 0) continue;
            const Matrix4& m = *blendMatrices[pBlendIndex[w]];
            px += (m[0][0] * sx + m[0][1] * sy + m[0][2] * sz + m[0][3]) * weight;
            py += (m[1][0] * sx + m[1][1] * sy + m[1][2] * sz + m[1][3]) * weight;
            pz += (m[2][0] * sx + m[2][1] * sy + m[2][2] * sz + m[2][3]) * weight;
            if (pSrcNorm) {
                // Normals are directions, so the translation column is left out.
                nx += (m[0][0] * snx + m[0][1] * sny + m[0][2] * snz) * weight;
                ny += (m[1][0] * snx + m[1][1] * sny + m[1][2] * snz) * weight;
                nz += (m[2][0] * snx + m[2][1] * sny + m[2][2] * snz) * weight;
            }
        }
        pDestPos[0] = px;
        pDestPos[1] = py;
        pDestPos[2] = pz;
        if (pSrcNorm) {
            const float len = std::sqrt(nx * nx + ny * ny + nz * nz);
            // A normal that has cancelled out to almost nothing is written as it is, which avoids
            // dividing by zero.
            if (len > 1e-8f) {
                const float inv = 1.0f / len;
                nx *= inv, ny *= inv, nz *= inv;
            }
            pDestNorm[0] = nx;
            pDestNorm[1] = ny;
            pDestNorm[2] = nz;
            // Stepped only when present: a null pSrcNorm moved by its stride would pass the null
            // test at the next vertex.
            pSrcNorm = advance(pSrcNorm, srcNormStride);
            pDestNorm = advance(pDestNorm, destNormStride);
        }
        pSrcPos = advance(pSrcPos, srcPosStride);
        pDestPos = advance(pDestPos, destPosStride);
        pBlendWeight = advance(pBlendWeight, blendWeightStride);
        pBlendIndex += blendIndexStride;
    }
}

// All three arrays are tightly packed, three floats to a vertex. A t of 0 gives pSrc1 and 1 gives
// pSrc2.
void OptimisedUtilGeneral::softwareVertexMorph(Real t, const float* pSrc1, const float* pSrc2, float* pDst,
                                               size_t numVertices) {
    for (size_t i = 0; i < numVertices * 3; ++i) pDst[i] = pSrc1[i] + t * (pSrc2[i] - pSrc1[i]);
}

// Computes base × src for each matrix, taking the bottom row of both as 0, 0, 0, 1. dst must not
// overlap src or base, since entries are written while later rows still need the inputs.
void OptimisedUtilGeneral::concatenateAffineMatrices(const Matrix4& base, const Matrix4* src, Matrix4* dst,
                                                     size_t numMatrices) {
    for (size_t i = 0; i < numMatrices; ++i) {
        const Matrix4& s = src[i];
        Matrix4& d = dst[i];
        for (int r = 0; r < 3; ++r) {
            for (int c = 0; c < 4; ++c) {
                // The translation of base enters only in column 3, where the implied bottom row of
                // src holds its 1.
                d[r][c] = base[r][0] * s[0][c] + base[r][1] * s[1][c] + base[r][2] * s[2][c] + (c == 3 ? base[r][3] : 0);
            }
        }
        d[3][0] = d[3][1] = d[3][2] = 0;
        d[3][3] = 1;
    }
}

// Vertex indices count packed positions of three floats. The normals keep their raw length, which
// is enough for calculateLightFacing because it only tests a sign.
void OptimisedUtilGeneral::calculateFaceNormals(const float* positions, const EdgeData::Triangle* triangles,
                                                Vector4* faceNormals, size_t numTriangles) {
    for (size_t i = 0; i < numTriangles; ++i) {
        const EdgeData::Triangle& t = triangles[i];
        const float* a = positions + t.vertIndex[0] * 3;
        const float* b = positions + t.vertIndex[1] * 3;
        const float* c = positions + t.vertIndex[2] * 3;
        faceNormals[i] = Math::calculateFaceNormalWithoutNormalize(Vector3(a[0], a[1], a[2]), Vector3(b[0], b[1], b[2]),
                                                                   Vector3(c[0], c[1], c[2]));
    }
}

// A face (0, 0, 1, -2) and a light (0, 0, 5, 1) give 5 - 2 = 3, so it faces the light. A product
// of exactly 0 counts as facing away.
void OptimisedUtilGeneral::calculateLightFacing(const Vector4& lightPos, const Vector4* faceNormals,
                                                char* lightFacings, size_t numFaces) {
    for (size_t i = 0; i < numFaces; ++i) lightFacings[i] = lightPos.dotProduct(faceNormals[i]) > 0;
}

// Pushes vertices away from the light by extrudeDist. A point light at the origin and a distance
// of 10 take a vertex at x = 3 to x = 13.
void OptimisedUtilGeneral::extrudeVertices(const Vector4& lightPos, Real extrudeDist, const float* src, float* dst,
                                           size_t numVertices) {
    // With w = 0 the light is directional and xyz points towards it, so one negated offset serves
    // all vertices.
    if (lightPos.w == 0) {
        Vector3 d(-lightPos.x, -lightPos.y, -lightPos.z);
        d.normalise();
        d *= extrudeDist;
        for (size_t v = 0; v < numVertices; ++v, src += 3, dst += 3) {
            dst[0] = src[0] + d.x;
            dst[1] = src[1] + d.y;
            dst[2] = src[2] + d.z;
        }
        return;
    }
    for (size_t v = 0; v < numVertices; ++v, src += 3, dst += 3) {
        Vector3 d(src[0] - lightPos.x, src[1] - lightPos.y, src[2] - lightPos.z);
        const Real len = d.length();
        // A vertex practically at the light has no usable direction and stays almost where it is.
        if (len > 1e-8f) d /= len;
        d *= extrudeDist;
        dst[0] = src[0] + d.x;
        dst[1] = src[1] + d.y;
        dst[2] = src[2] + d.z;
    }
}

// The object is a static shared by all callers, so they must not delete it.
OptimisedUtil* OptimisedUtil::getGeneralImplementation() {
    static OptimisedUtilGeneral general;
    return &general;
}

OptimisedUtil* OptimisedUtil::_detectImplementation() {
    if (PlatformInformation::hasCpuFeature(PlatformInformation::CPU_FEATURE_SSE)) {
        // The processor may support SSE while the build does not; getSSEImplementation then
        // returns null and the plain version is used.
        if (OptimisedUtil* sse = getSSEImplementation()) return sse;
    }
    return getGeneralImplementation();
}

OptimisedUtil* OptimisedUtil::getImplementation() {
    // Chosen once; the processor does not change.
    static OptimisedUtil* implementation = _detectImplementation();
    return implementation;
}

} // namespace Zorv
