// The implementations of OptimisedUtil (not installed).
#ifndef ZORV_OPTIMISEDUTILPRIVATE_H
#define ZORV_OPTIMISEDUTILPRIVATE_H

#include "ZorvOptimisedUtil.h"

namespace Zorv {

/// Plain arithmetic, one value at a time.
class OptimisedUtilGeneral : public OptimisedUtil {
public:
    // The vectorised class overrides this with code for one to four weights, so
    // numWeightsPerVertex should stay in that range for both to agree.
    void softwareVertexSkinning(const float* srcPosPtr, float* destPosPtr, const float* srcNormPtr, float* destNormPtr,
                                const float* blendWeightPtr, const unsigned char* blendIndexPtr,
                                const Matrix4* const* blendMatrices, size_t srcPosStride, size_t destPosStride,
                                size_t srcNormStride, size_t destNormStride, size_t blendWeightStride,
                                size_t blendIndexStride, size_t numWeightsPerVertex, size_t numVertices) override;
    // Also overridden by the vectorised class; the methods below are inherited by it, so a change
    // to them affects both implementations.
    void softwareVertexMorph(Real t, const float* srcPos1, const float* srcPos2, float* dstPos,
                             size_t numVertices) override;
    // dstMatrices needs room for numMatrices entries, separate from the inputs.
    void concatenateAffineMatrices(const Matrix4& baseMatrix, const Matrix4* srcMatrices, Matrix4* dstMatrices,
                                   size_t numMatrices) override;
    // Writes one Vector4 per triangle, in triangle order.
    void calculateFaceNormals(const float* positions, const EdgeData::Triangle* triangles, Vector4* faceNormals,
                              size_t numTriangles) override;
    // Takes the output of calculateFaceNormals and writes 1 or 0 per face.
    void calculateLightFacing(const Vector4& lightPos, const Vector4* faceNormals, char* lightFacings,
                              size_t numFaces) override;
    // Both arrays hold three packed floats per vertex, without a stride.
    void extrudeVertices(const Vector4& lightPos, Real extrudeDist, const float* srcPositions, float* destPositions,
                         size_t numVertices) override;
};

} // namespace Zorv

#endif
