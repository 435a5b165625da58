/**
 * @file ZorvEdgeListBuilder.h
 * @brief Triangle adjacency of a mesh (edge lists with welded vertices) for stencil shadows,
 * and the builder that makes it from vertex and index data.
 */
#ifndef ZORV_EDGELISTBUILDER_H
#define ZORV_EDGELISTBUILDER_H

#include "ZorvHardwareVertexBuffer.h"
#include "ZorvPrerequisites.h"
#include "ZorvRenderOperation.h"
#include "ZorvVector3.h"
#include "ZorvVector4.h"

#include <limits>
#include <map>
#include <tuple>
#include <vector>

namespace Zorv {

class Log;

/**
 * @brief Triangles with their face planes, and per vertex data the edges between them.
 *
 * Vertices at exactly the same position share one "common" index, so that edges across
 * texture seams still find both of their triangles.
 */
class ZORV_EXPORT EdgeData {
public:
    /// Marks an edge without a second triangle.
    static constexpr size_t NO_TRIANGLE = std::numeric_limits<size_t>::max();

    struct Triangle {
        /// Which index data (in the order given to the builder) and which vertex data it came from.
        size_t indexSet = 0;
        size_t vertexSet = 0;
        size_t vertIndex[3] = {0, 0, 0};
        size_t sharedVertIndex[3] = {0, 0, 0};
    };
    struct Edge {
        /// The second triangle is `NO_TRIANGLE` for a degenerate (open) edge.
        size_t triIndex[2] = {0, NO_TRIANGLE};
        size_t vertIndex[2] = {0, 0};
        size_t sharedVertIndex[2] = {0, 0};
        bool degenerate = true;
    };
    typedef std::vector<Triangle> TriangleList;
    typedef std::vector<Vector4> TriangleFaceNormalList;
    typedef std::vector<char> TriangleLightFacingList;
    typedef std::vector<Edge> EdgeList;
    struct EdgeGroup {
        size_t vertexSet = 0;
        /// Not owned.
        const VertexData* vertexData = nullptr;
        size_t triStart = 0;
        size_t triCount = 0;
        EdgeList edges;
    };
    typedef std::vector<EdgeGroup> EdgeGroupList;

    TriangleList triangles;
    /// The unnormalised plane of each triangle.
    TriangleFaceNormalList triangleFaceNormals;
    /// Whether each triangle faces the light last given to `updateTriangleLightFacing`.
    TriangleLightFacingList triangleLightFacings;
    EdgeGroupList edgeGroups;
    /// True when every edge has two triangles.
    bool isClosed = false;

    /// Sets each triangle's light facing: lightPos · plane > 0 (w = 0 for directional lights).
    void updateTriangleLightFacing(const Vector4& lightPos);
    /**
     * @brief Recomputes the planes of one vertex set's triangles from (animated) positions.
     *
     * The buffer holds three floats per vertex from its start.
     * @throws InvalidParametersException when a triangle names a vertex past the buffer.
     */
    void updateFaceNormals(size_t vertexSet, const HardwareVertexBufferSharedPtr& positionBuffer);

    /**
     * @brief Throws `InternalErrorException` from `source` unless every triangle, edge and group
     * refers to existing triangles, vertex sets and vertices (for edge lists read from files).
     */
    void validate(const String& source) const;

    void log(Log* l) const;
};

/**
 * @brief Makes an `EdgeData` from vertex data sets and the index data drawn from them.
 *
 * Only triangle lists, strips and fans are accepted; positions must be `VET_FLOAT3`.
 */
class ZORV_EXPORT EdgeListBuilder {
public:
    /// Appends a vertex data set (not owned); its vertex start must be 0.
    void addVertexData(const VertexData* vertexData);
    /// Appends index data (not owned) drawn from a vertex set.
    void addIndexData(const IndexData* indexData, size_t vertexSet = 0,
                      RenderOperation::OperationType opType = RenderOperation::OP_TRIANGLE_LIST);
    /**
     * @brief A new edge list (owned by the caller).
     * @throws InvalidParametersException for an index past its vertex data, a NaN position or a
     * missing position element.
     */
    EdgeData* build();
    void log(Log* l) const;

protected:
    struct CommonVertex {
        Vector3 position;
        size_t index;
        size_t vertexSet;
        size_t indexSet;
        size_t originalIndex;
    };
    struct Geometry {
        size_t vertexSet;
        size_t indexSet;
        const IndexData* indexData;
        RenderOperation::OperationType opType;
    };
    typedef std::tuple<Real, Real, Real> PositionKey;

    void buildTrianglesEdges(const Geometry& geometry);
    size_t findOrCreateCommonVertex(const Vector3& vec, size_t vertexSet, size_t indexSet, size_t originalIndex);
    void connectOrCreateEdge(size_t vertexSet, size_t triangleIndex, size_t vertIndex0, size_t vertIndex1,
                             size_t sharedVertIndex0, size_t sharedVertIndex1);

    std::vector<const VertexData*> mVertexDataList;
    std::vector<Geometry> mGeometryList;
    std::vector<CommonVertex> mVertices;
    std::map<PositionKey, size_t> mVectorToVertexMap;
    std::multimap<std::pair<size_t, size_t>, std::pair<size_t, size_t>> mEdgeMap;
    EdgeData* mEdgeData = nullptr;
};

} // namespace Zorv

#endif
