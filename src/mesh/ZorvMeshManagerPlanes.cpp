// Planes, curved planes and curved illusion planes built in code.
#include "ZorvMeshManager.h"

#include <cmath>
#include <vector>

#include "ZorvException.h"
#include "ZorvHardwareBufferManager.h"
#include "ZorvHardwareIndexBuffer.h"
#include "ZorvHardwareVertexBuffer.h"
#include "ZorvMath.h"
#include "ZorvVertexIndexData.h"

namespace Zorv {

namespace {
/// Two triangles per grid cell, counter-clockwise seen from the normal side; 16-bit indices.
void tesselate2DMesh(SubMesh* sm, int meshWidth, int meshHeight, bool doubleSided, HardwareBuffer::Usage usage,
                     bool shadow) {
    // The second pass of a double-sided mesh uses the same vertices and only reverses the winding,
    // so it doubles the indices and adds no vertices.
    const int iterations = doubleSided ? 2 : 1;
    // Width and height count vertices, so there is one cell fewer along each side. A grid of 3 by
    // 2 vertices has 2 cells and gives 2 * 1 * 6 = 12 indices.
    const size_t count = static_cast<size_t>(iterations) * (meshWidth - 1) * (meshHeight - 1) * 6;
    std::vector<uint16> idx;
    idx.reserve(count);
    for (int it = 0; it < iterations; ++it) {
        const bool flip = it == 1;
        for (int y = 0; y < meshHeight - 1; ++y) {
            for (int x = 0; x < meshWidth - 1; ++x) {
                // Vertices are numbered row by row, which must match the order in which
                // loadManualPlane writes them. In a grid 3 vertices wide, the first cell has a =
                // 0, b = 1, c = 3, d = 4 and gives the triangles 3, 0, 4 and 4, 0, 1. The casts
                // lose nothing as long as the grid has at most 65536 vertices, a limit
                // loadManualPlane enforces.
                const uint16 a = static_cast<uint16>(y * meshWidth + x);
                const uint16 b = static_cast<uint16>(y * meshWidth + x + 1);
                const uint16 c = static_cast<uint16>((y + 1) * meshWidth + x);
                const uint16 d = static_cast<uint16>((y + 1) * meshWidth + x + 1);
                const uint16 tri[6] = {c, a, d, d, a, b};
                const uint16 rev[6] = {c, d, a, d, b, a};
                idx.insert(idx.end(), flip ? rev : tri, (flip ? rev : tri) + 6);
            }
        }
    }
    sm->indexData->indexCount = count;
    sm->indexData->indexStart = 0;
    // A single row of vertices has no cells. The sub-mesh then keeps an index count of 0 and no
    // index buffer is created.
    if (count == 0) return;
    sm->indexData->indexBuffer = HardwareBufferManager::getSingleton().createIndexBuffer(
        HardwareIndexBuffer::INDEX_16BIT, count, usage, shadow);
    sm->indexData->indexBuffer->writeData(0, count * sizeof(uint16), idx.data(), true);
}
} // namespace

// Shared last step of the three create methods. The manager passes itself as the loader, so
// loading the mesh comes back to loadResource, which looks up the parameters stored here.
MeshPtr MeshManager::createBuiltMesh(const String& name, const String& groupName, const MeshBuildParams& params) {
    MeshPtr mesh = createManual(name, groupName, this);
    mesh->setAutoBuildEdgeLists(false);
    // Must be stored before load, because loadResource throws when it finds no entry for the mesh.
    // The entry stays after a successful build, so the same mesh can be filled again from it.
    mMeshBuildParams[mesh.get()] = params;
    try {
        mesh->load();
    } catch (...) {
        // A mesh that cannot be built does not keep its name taken.
        ResourcePtr res = mesh;
        remove(res);
        throw;
    }
    return mesh;
}

MeshPtr MeshManager::createPlane(const String& name, const String& groupName, const Plane& plane, Real width,
                                 Real height, int xsegments, int ysegments, bool normals,
                                 unsigned short numTexCoordSets, Real uTile, Real vTile, const Vector3& upVector,
                                 HardwareBuffer::Usage vertexBufferUsage, HardwareBuffer::Usage indexBufferUsage,
                                 bool vertexShadowBuffer, bool indexShadowBuffer) {
    MeshBuildParams p;
    p.type = MeshBuildParams::MBT_PLANE;
    p.plane = plane;
    p.width = width;
    p.height = height;
    p.xsegments = xsegments;
    p.ysegments = ysegments;
    p.normals = normals;
    p.numTexCoordSets = numTexCoordSets;
    p.xTile = uTile;
    p.yTile = vTile;
    p.upVector = upVector;
    p.vertexBufferUsage = vertexBufferUsage;
    p.indexBufferUsage = indexBufferUsage;
    p.vertexShadowBuffer = vertexShadowBuffer;
    p.indexShadowBuffer = indexShadowBuffer;
    return createBuiltMesh(name, groupName, p);
}

MeshPtr MeshManager::createCurvedPlane(const String& name, const String& groupName, const Plane& plane, Real width,
                                       Real height, Real bow, int xsegments, int ysegments, bool normals,
                                       unsigned short numTexCoordSets, Real uTile, Real vTile,
                                       const Vector3& upVector, HardwareBuffer::Usage vertexBufferUsage,
                                       HardwareBuffer::Usage indexBufferUsage, bool vertexShadowBuffer,
                                       bool indexShadowBuffer) {
    MeshBuildParams p;
    p.type = MeshBuildParams::MBT_CURVED_PLANE;
    p.plane = plane;
    p.width = width;
    p.height = height;
    p.curvature = bow;
    p.xsegments = xsegments;
    p.ysegments = ysegments;
    p.normals = normals;
    p.numTexCoordSets = numTexCoordSets;
    p.xTile = uTile;
    p.yTile = vTile;
    p.upVector = upVector;
    p.vertexBufferUsage = vertexBufferUsage;
    p.indexBufferUsage = indexBufferUsage;
    p.vertexShadowBuffer = vertexShadowBuffer;
    p.indexShadowBuffer = indexShadowBuffer;
    return createBuiltMesh(name, groupName, p);
}

MeshPtr MeshManager::createCurvedIllusionPlane(const String& name, const String& groupName, const Plane& plane,
                                               Real width, Real height, Real curvature, int xsegments, int ysegments,
                                               bool normals, unsigned short numTexCoordSets, Real uTile, Real vTile,
                                               const Vector3& upVector, const Quaternion& orientation,
                                               HardwareBuffer::Usage vertexBufferUsage,
                                               HardwareBuffer::Usage indexBufferUsage, bool vertexShadowBuffer,
                                               bool indexShadowBuffer, int ySegmentsToKeep) {
    MeshBuildParams p;
    p.type = MeshBuildParams::MBT_CURVED_ILLUSION_PLANE;
    p.plane = plane;
    p.width = width;
    p.height = height;
    p.curvature = curvature;
    p.xsegments = xsegments;
    p.ysegments = ysegments;
    p.normals = normals;
    p.numTexCoordSets = numTexCoordSets;
    p.xTile = uTile;
    p.yTile = vTile;
    p.upVector = upVector;
    p.orientation = orientation;
    p.vertexBufferUsage = vertexBufferUsage;
    p.indexBufferUsage = indexBufferUsage;
    p.vertexShadowBuffer = vertexShadowBuffer;
    p.indexShadowBuffer = indexShadowBuffer;
    p.ySegmentsToKeep = ySegmentsToKeep;
    return createBuiltMesh(name, groupName, p);
}

// Builds all three kinds of plane: it checks the counts, sets up a coordinate frame on the plane,
// writes the vertices row by row and then has tesselate2DMesh join them. The kinds differ only in
// the height offset, the normals and the texture coordinates. The operation name is used only as
// the source in error reports.
void MeshManager::loadManualPlane(Mesh* mesh, const MeshBuildParams& params, const char* operation) {
    const bool illusion = params.type == MeshBuildParams::MBT_CURVED_ILLUSION_PLANE;
    const bool curved = params.type == MeshBuildParams::MBT_CURVED_PLANE;
    const int ySegs = params.ysegments;
    // Only an illusion plane can drop rows, and a negative ySegmentsToKeep means keep them all.
    // With 10 segments and 4 to keep, the vertex loop runs y from 6 to 10, giving the 5 rows that
    // keep + 1 promises.
    const int keep = illusion && params.ySegmentsToKeep >= 0 ? std::min(params.ySegmentsToKeep, ySegs) : ySegs;
    if (params.xsegments < 1 || ySegs < 1) {
        ZORV_EXCEPT(Exception::ERR_INVALID_PARAMETERS, "A plane needs at least one segment along each side",
                    String("MeshManager::") + operation);
    }
    // Indices are 16-bit, so 65535 is the highest vertex they can name. 255 by 255 segments give
    // exactly 65536 vertices and pass; 256 by 255 give 65792 and are refused. The product is taken
    // in long long so that large counts cannot overflow int before the comparison.
    if ((static_cast<long long>(params.xsegments) + 1) * (static_cast<long long>(keep) + 1) > 65536) {
        ZORV_EXCEPT(Exception::ERR_INVALID_PARAMETERS,
                    "Plane tesselation is too high, must generate max 65536 vertices", String("MeshManager::") + operation);
    }

    // The plane's frame; up is made perpendicular to the normal so that every point lies on the plane.
    Vector3 zAxis = params.plane.normal;
    // Taken before normalising, because the origin below needs the length the normal had together
    // with plane.d.
    const Real normalLen2 = zAxis.squaredLength();
    zAxis.normalise();
    Vector3 yAxis = params.upVector;
    yAxis.normalise();
    Vector3 xAxis = yAxis.crossProduct(zAxis);
    // The cross product vanishes when up and normal are parallel, and then no side direction can
    // be derived from them.
    if (xAxis.length() == 0) {
        ZORV_EXCEPT(Exception::ERR_INVALID_PARAMETERS,
                    "The upVector you supplied is parallel to the plane normal, so is not valid.",
                    "MeshManager::createPlane");
    }
    xAxis.normalise();
    // Recomputed from the other two axes, so the given up vector only has to lean the right way.
    // Up (0, 1, 1) with normal (0, 0, 1) gives x = (1, 0, 0) and y = (0, 1, 0).
    yAxis = zAxis.crossProduct(xAxis);
    // The point of the plane nearest the mesh origin. Dividing by the squared length makes this
    // work for a normal that is not of unit length: normal (0, 2, 0) with d = -10 gives (0, 2, 0)
    // * 10 / 4 = (0, 5, 0), and 2 * 5 - 10 = 0.
    const Vector3 origin = normalLen2 > 0 ? params.plane.normal * (-params.plane.d / normalLen2) : Vector3::ZERO;
    // Turns local coordinates into the plane's frame without moving them; the origin is added
    // separately for positions.
    auto rotate = [&](const Vector3& v) { return xAxis * v.x + yAxis * v.y + zAxis * v.z; };

    SubMesh* sm = mesh->createSubMesh();
    sm->useSharedVertices = true;
    mesh->sharedVertexData = new VertexData();
    VertexData* vd = mesh->sharedVertexData;
    VertexDeclaration* decl = vd->vertexDeclaration;
    // The offset grows to the size of one vertex, and the loop below must push its floats in this
    // same order. With normals and one texture set it ends at 12 + 12 + 8 = 32 bytes, or 8 floats.
    size_t offset = 0;
    decl->addElement(0, offset, VET_FLOAT3, SEM_POSITION);
    offset += 12;
    if (params.normals) {
        decl->addElement(0, offset, VET_FLOAT3, SEM_NORMAL);
        offset += 12;
    }
    for (unsigned short t = 0; t < params.numTexCoordSets; ++t) {
        decl->addElement(0, offset, VET_FLOAT2, SEM_TEXTURE_COORDINATES, t);
        offset += 8;
    }
    vd->vertexCount = static_cast<size_t>(params.xsegments + 1) * (keep + 1);

    std::vector<float> data;
    data.reserve(vd->vertexCount * offset / sizeof(float));
    AxisAlignedBox box;
    Real maxSquaredLength = 0;
    const Real xSpace = params.width / params.xsegments;
    // Spacing comes from the full segment count even when rows are dropped, so the kept rows stay
    // where they would be in the complete plane.
    const Real ySpace = params.height / ySegs;
    const Real halfWidth = params.width / 2, halfHeight = params.height / 2;
    const Real sphereRadius = 100 - params.curvature;
    const Real camPos = sphereRadius - 5;
    for (int y = ySegs - keep; y <= ySegs; ++y) {
        for (int x = 0; x <= params.xsegments; ++x) {
            Vector3 local(x * xSpace - halfWidth, y * ySpace - halfHeight, 0);
            if (curved) {
                // Distance from the middle as a fraction of the whole side, so it does not depend
                // on width or height. At the middle r is 0 and z is 0; halfway along a side of an
                // even grid r is 0.5 and z is curvature * (1 - sin(45 degrees)), about 0.29 of the
                // curvature.
                const Real dx = static_cast<Real>(x - params.xsegments / 2) / params.xsegments;
                const Real dy = static_cast<Real>(y - ySegs / 2) / ySegs;
                const Real r = std::sqrt(dx * dx + dy * dy);
                local.z = params.curvature - std::sin((1 - r) * Math::HALF_PI) * params.curvature;
            }
            const Vector3 pos = rotate(local) + origin;
            data.insert(data.end(), {pos.x, pos.y, pos.z});
            box.merge(pos);
            // Measured from the mesh origin and not from the middle of the plane. A 200 by 200
            // plane through the origin gets a radius of about 141.4, and the same plane moved 100
            // along its normal gets about 173.2.
            maxSquaredLength = std::max(maxSquaredLength, pos.squaredLength());
            if (params.normals) {
                Vector3 n;
                if (curved) {
                    n = rotate(local);
                    if (n.length() > 1e-8f) n.normalise();
                } else if (illusion) {
                    n = params.orientation * Vector3::UNIT_Z;
                } else {
                    n = zAxis;
                }
                data.insert(data.end(), {n.x, n.y, n.z});
            }
            // Multiplying by the tile factor first makes the division a Real one, although both
            // counts are integers. Vertex 3 of 4 segments with a tile factor of 2 gets u = 1.5. In
            // v the lowest row gets 1, and with a factor of 1 the top row gets 0.
            Real u = x * params.xTile / params.xsegments;
            Real v = 1 - y * params.yTile / ySegs;
            if (illusion) {
                // The vertex is seen as a direction from the mesh origin in the sky's own
                // orientation, so the distance of the plane affects the mapping.
                Vector3 dir = params.orientation.Inverse() * pos;
                if (dir.length() > 1e-8f) dir.normalise();
                // Distance along dir from a point camPos above a sphere's centre to the sphere's
                // surface, the positive root of s * s + 2 * camPos * dir.y * s + camPos * camPos =
                // sphereRadius * sphereRadius. With curvature 10 the radius is 90 and camPos 85,
                // so s is 5 straight up and about 29.6 towards the horizon, which stretches the
                // texture with distance.
                const Real s = std::sqrt(camPos * camPos * (dir.y * dir.y - 1) + sphereRadius * sphereRadius) -
                               camPos * dir.y;
                u = dir.x * s * 0.01f * params.xTile;
                v = 1 - dir.z * s * 0.01f * params.yTile;
            }
            // Each texture set gets the same pair, and the number pushed has to match the elements
            // declared above.
            for (unsigned short t = 0; t < params.numTexCoordSets; ++t) data.insert(data.end(), {u, v});
        }
    }
    // Usage and shadowing are read from the mesh, so loadResource must have set its policies
    // before this runs.
    HardwareVertexBufferSharedPtr vbuf = HardwareBufferManager::getSingleton().createVertexBuffer(
        offset, vd->vertexCount, mesh->getVertexBufferUsage(), mesh->isVertexBufferShadowed());
    vbuf->writeData(0, vbuf->getSizeInBytes(), data.data(), true);
    vd->vertexBufferBinding->setBinding(0, vbuf);

    // The function counts vertices along each side, hence one more than the segments.
    tesselate2DMesh(sm, params.xsegments + 1, keep + 1, false, mesh->getIndexBufferUsage(),
                    mesh->isIndexBufferShadowed());
    mesh->_setBounds(box, true);
    mesh->_setBoundingSphereRadius(std::sqrt(maxSquaredLength));
}

} // namespace Zorv
