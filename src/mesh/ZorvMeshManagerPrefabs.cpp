// The prefab meshes the mesh manager builds in code.
#include "ZorvMeshManager.h"

#include <cmath>

#include "ZorvException.h"
#include "ZorvHardwareBufferManager.h"
#include "ZorvHardwareIndexBuffer.h"
#include "ZorvHardwareVertexBuffer.h"
#include "ZorvMath.h"
#include "ZorvResourceGroupManager.h"
#include "ZorvVertexIndexData.h"

namespace Zorv {

namespace {
/// Fills a sub-mesh's shared data from interleaved position, normal, uv floats and 16-bit indices.
void buildPrefab(Mesh* mesh, const float* vertices, size_t vertexCount, const uint16* indices, size_t indexCount) {
    // One vertex is 12 + 12 + 8 = 32 bytes, so the caller's array must hold 8 floats for each
    // vertex, in the order declared here. Both writes take their length from the buffer and not
    // from the array, so counts larger than the arrays would read past their ends.
    SubMesh* sub = mesh->createSubMesh();
    mesh->sharedVertexData = new VertexData();
    VertexData* vd = mesh->sharedVertexData;
    VertexDeclaration* decl = vd->vertexDeclaration;
    size_t offset = 0;
    decl->addElement(0, offset, VET_FLOAT3, SEM_POSITION);
    offset += VertexElement::getTypeSize(VET_FLOAT3);
    decl->addElement(0, offset, VET_FLOAT3, SEM_NORMAL);
    offset += VertexElement::getTypeSize(VET_FLOAT3);
    decl->addElement(0, offset, VET_FLOAT2, SEM_TEXTURE_COORDINATES, 0);
    offset += VertexElement::getTypeSize(VET_FLOAT2);
    vd->vertexCount = vertexCount;
    HardwareVertexBufferSharedPtr vbuf = HardwareBufferManager::getSingleton().createVertexBuffer(
        offset, vertexCount, HardwareBuffer::USAGE_STATIC_WRITE_ONLY, false);
    vbuf->writeData(0, vbuf->getSizeInBytes(), vertices, true);
    vd->vertexBufferBinding->setBinding(0, vbuf);

    sub->useSharedVertices = true;
    sub->indexData->indexBuffer = HardwareBufferManager::getSingleton().createIndexBuffer(
        HardwareIndexBuffer::INDEX_16BIT, indexCount, HardwareBuffer::USAGE_STATIC_WRITE_ONLY, false);
    sub->indexData->indexCount = indexCount;
    sub->indexData->indexBuffer->writeData(0, sub->indexData->indexBuffer->getSizeInBytes(), indices, true);
}

// A 200 by 200 square in the z = 0 plane, facing +z.
void buildPlane(Mesh* mesh) {
    const float v[4 * 8] = {-100, -100, 0, 0, 0, 1, 0, 1, 100, -100, 0, 0, 0, 1, 1, 1,
                            100,  100,  0, 0, 0, 1, 1, 0, -100, 100, 0, 0, 0, 1, 0, 0};
    // The two triangles share the diagonal from corner 0 to corner 2, and both run
    // counter-clockwise seen from +z.
    const uint16 idx[6] = {0, 1, 2, 0, 2, 3};
    buildPrefab(mesh, v, 4, idx, 6);
    mesh->_setBounds(AxisAlignedBox(-100, -100, 0, 100, 100, 0), true);
    // Distance from the centre to a corner, about 141.4.
    mesh->_setBoundingSphereRadius(Math::Sqrt(100 * 100 + 100 * 100));
}

// Uses 24 vertices and not 8, because a corner needs a different normal and texture coordinate on
// each of the three faces that meet there.
void buildCube(Mesh* mesh) {
    // Faces +z, -z, -x, +x, +y, -y; four corners each.
    static const float corners[24][3] = {
        {-50, -50, 50},  {50, -50, 50},   {50, 50, 50},   {-50, 50, 50},  {50, -50, -50}, {-50, -50, -50},
        {-50, 50, -50},  {50, 50, -50},   {-50, -50, -50}, {-50, -50, 50}, {-50, 50, 50},  {-50, 50, -50},
        {50, -50, 50},   {50, -50, -50},  {50, 50, -50},  {50, 50, 50},   {-50, 50, 50},  {50, 50, 50},
        {50, 50, -50},   {-50, 50, -50},  {-50, -50, -50}, {50, -50, -50}, {50, -50, 50},  {-50, -50, 50}};
    // Must stay in the same face order as the corner table, since face f takes corners 4 * f to 4
    // * f + 3 and normal f. Each face lists its corners counter-clockwise seen from outside,
    // starting where the texture coordinate is (0, 1).
    static const float normals[6][3] = {{0, 0, 1}, {0, 0, -1}, {-1, 0, 0}, {1, 0, 0}, {0, 1, 0}, {0, -1, 0}};
    static const float uvs[4][2] = {{0, 1}, {1, 1}, {1, 0}, {0, 0}};
    float v[24 * 8];
    uint16 idx[36];
    for (int f = 0; f < 6; ++f) {
        for (int c = 0; c < 4; ++c) {
            // Eight floats for each vertex: corner 1 of face 2 is vertex 9 and starts at float 72.
            float* p = v + (f * 4 + c) * 8;
            for (int k = 0; k < 3; ++k) p[k] = corners[f * 4 + c][k];
            for (int k = 0; k < 3; ++k) p[3 + k] = normals[f][k];
            p[6] = uvs[c][0];
            p[7] = uvs[c][1];
        }
        // First vertex of the face. Face 5 starts at 20 and gives 20, 21, 22 and 20, 22, 23, so
        // the highest index is 23.
        const uint16 b = static_cast<uint16>(4 * f);
        const uint16 tri[6] = {b, static_cast<uint16>(b + 1), static_cast<uint16>(b + 2),
                               b, static_cast<uint16>(b + 2), static_cast<uint16>(b + 3)};
        for (int k = 0; k < 6; ++k) idx[f * 6 + k] = tri[k];
    }
    buildPrefab(mesh, v, 24, idx, 36);
    mesh->_setBounds(AxisAlignedBox(-50, -50, -50, 50, 50, 50), true);
    // Half the cube's diagonal, about 86.6.
    mesh->_setBoundingSphereRadius(Math::Sqrt(3 * 50 * 50));
}

// Builds rings from the top pole (y = 50) to the bottom pole (y = -50), with 17 rows of 17
// vertices, 289 in all. The first and last vertex of a row share a position but have u = 0 and u =
// 1, so the texture can close around the seam without running backwards.
void buildSphere(Mesh* mesh) {
    const int rings = 16, segments = 16;
    const float radius = 50;
    std::vector<float> v;
    v.reserve((rings + 1) * (segments + 1) * 8);
    for (int r = 0; r <= rings; ++r) {
        const float ringAngle = r * Math::PI / rings;
        const float y = radius * std::cos(ringAngle);
        // The ring shrinks to a point at the poles and is widest at ring 8, where the angle is 90
        // degrees and the radius 50.
        const float ringRadius = radius * std::sin(ringAngle);
        for (int s = 0; s <= segments; ++s) {
            const float segAngle = s * 2 * Math::PI / segments;
            const float x = ringRadius * std::sin(segAngle);
            const float z = ringRadius * std::cos(segAngle);
            // The sphere is centred on the mesh origin, so the direction to a vertex is also its
            // normal.
            const Vector3 n = Vector3(x, y, z).normalisedCopy();
            const float vert[8] = {x, y, z, n.x, n.y, n.z, static_cast<float>(s) / segments,
                                   static_cast<float>(r) / rings};
            v.insert(v.end(), vert, vert + 8);
        }
    }
    std::vector<uint16> idx;
    idx.reserve(rings * (segments + 1) * 6);
    for (int r = 0; r < rings; ++r) {
        // Runs over all 17 columns, because the two triangles of a step lie on either side of
        // column s: the first reaches back to column s - 1 in the next row, the second forward to
        // s + 1. At both ends of the row one triangle joins two vertices at the same seam position
        // and has no area. The highest index, at ring 15 and column 16, is 271 + 17 = 288, the
        // last vertex.
        for (int s = 0; s <= segments; ++s) {
            const int b = (segments + 1) * r + s;
            const int tri[6] = {b + segments + 1, b, b + segments, b + segments + 1, b + 1, b};
            for (int t : tri) idx.push_back(static_cast<uint16>(t));
        }
    }
    buildPrefab(mesh, v.data(), v.size() / 8, idx.data(), idx.size());
    mesh->_setBounds(AxisAlignedBox(-radius, -radius, -radius, radius, radius, radius), false);
    mesh->_setBoundingSphereRadius(radius);
}
} // namespace

// Creates the three prefabs in the internal resource group. The manager is their loader, so each
// load is answered by loadResource, which picks the shape by name; a name added here needs a
// branch there too.
void MeshManager::_initialise() {
    static const char* names[3] = {"Prefab_Plane", "Prefab_Cube", "Prefab_Sphere"};
    for (const char* name : names) {
        MeshPtr mesh = createManual(name, ResourceGroupManager::INTERNAL_RESOURCE_GROUP_NAME, this);
        mesh->load();
    }
}

// Fills any mesh that has this manager as its loader. Prefab names are matched first; any other
// mesh must have an entry in mMeshBuildParams, which createBuiltMesh stores before it loads.
void MeshManager::loadResource(Resource* res) {
    Mesh* mesh = static_cast<Mesh*>(res);
    const String& name = mesh->getName();
    if (name == "Prefab_Plane") {
        buildPlane(mesh);
    } else if (name == "Prefab_Cube") {
        buildCube(mesh);
    } else if (name == "Prefab_Sphere") {
        buildSphere(mesh);
    } else {
        auto found = mMeshBuildParams.find(res);
        if (found == mMeshBuildParams.end()) {
            ZORV_EXCEPT(Exception::ERR_ITEM_NOT_FOUND, "Cannot find build parameters for " + name,
                        "MeshManager::loadResource");
        }
        const MeshBuildParams& params = found->second;
        // Set before building, because loadManualPlane takes usage and shadowing from the mesh and
        // not from the parameters.
        mesh->setVertexBufferPolicy(params.vertexBufferUsage, params.vertexShadowBuffer);
        mesh->setIndexBufferPolicy(params.indexBufferUsage, params.indexShadowBuffer);
        // One builder serves all three types and reads the type again itself. The string only
        // tells an error report which kind of plane failed.
        switch (params.type) {
        case MeshBuildParams::MBT_PLANE:
            loadManualPlane(mesh, params, "loadManualPlane");
            break;
        case MeshBuildParams::MBT_CURVED_PLANE:
            loadManualPlane(mesh, params, "loadManualCurvedPlane");
            break;
        case MeshBuildParams::MBT_CURVED_ILLUSION_PLANE:
            loadManualPlane(mesh, params, "loadManualCurvedIllusionPlane");
            break;
        }
    }
}

} // namespace Zorv
