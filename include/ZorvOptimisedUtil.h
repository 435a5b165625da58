/**
 * @file ZorvOptimisedUtil.h
 * @brief The inner loops of software skinning, morphing, matrix concatenation and stencil
 * shadows, in a plain and a vectorised implementation that compute the same results.
 */
#ifndef ZORV_OPTIMISEDUTIL_H
#define ZORV_OPTIMISEDUTIL_H

#include "ZorvEdgeListBuilder.h"
#include "ZorvPrerequisites.h"

namespace Zorv {

class Matrix4;

/**
 * @brief One process-wide implementation, chosen at first use from the processor's features.
 *
 * Strides are in bytes. Matrices are affine (row 3 is 0, 0, 0, 1).
 */
class ZORV_EXPORT OptimisedUtil {
public:
    virtual ~OptimisedUtil();

    /**
     * @brief Skins `numVertices` positions (and normals, when `srcNormPtr` is not null): each is
     * the sum over its non-zero weights of weight × (blendMatrices[index] applied to it);
     * normals are then normalised when longer than 1e-8. 1 to 4 weights per vertex.
     */
    virtual void softwareVertexSkinning(const float* srcPosPtr, float* destPosPtr, const float* srcNormPtr,
                                        float* destNormPtr, const float* blendWeightPtr,
                                        const unsigned char* blendIndexPtr, const Matrix4* const* blendMatrices,
                                        size_t srcPosStride, size_t destPosStride, size_t srcNormStride,
                                        size_t destNormStride, size_t blendWeightStride, size_t blendIndexStride,
                                        size_t numWeightsPerVertex, size_t numVertices) = 0;
    /// dst = pos1 + t × (pos2 − pos1), three packed floats per vertex.
    virtual void softwareVertexMorph(Real t, const float* srcPos1, const float* srcPos2, float* dstPos,
                                     size_t numVertices) = 0;
    /// dst[i] = base × src[i] as affine matrices.
    virtual void concatenateAffineMatrices(const Matrix4& baseMatrix, const Matrix4* srcMatrices,
                                           Matrix4* dstMatrices, size_t numMatrices) = 0;
    /// The unnormalised plane of each triangle from packed positions.
    virtual void calculateFaceNormals(const float* positions, const EdgeData::Triangle* triangles,
                                      Vector4* faceNormals, size_t numTriangles) = 0;
    /// lightFacings[i] = lightPos · faceNormals[i] > 0.
    virtual void calculateLightFacing(const Vector4& lightPos, const Vector4* faceNormals, char* lightFacings,
                                      size_t numFaces) = 0;
    /// Moves each position away from the light by `extrudeDist` (directional lights: w = 0).
    virtual void extrudeVertices(const Vector4& lightPos, Real extrudeDist, const float* srcPositions,
                                 float* destPositions, size_t numVertices) = 0;

    /// The implementation in use.
    static OptimisedUtil* getImplementation();
    /// The vectorised one when the processor has SSE, the plain one otherwise.
    static OptimisedUtil* _detectImplementation();
    /// The plain implementation.
    static OptimisedUtil* getGeneralImplementation();
    /// The vectorised implementation, or null when this build or processor has none.
    static OptimisedUtil* getSSEImplementation();
};

} // namespace Zorv

#endif
