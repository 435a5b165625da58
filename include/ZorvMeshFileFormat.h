/**
 * @file ZorvMeshFileFormat.h
 * @brief Chunk ids of the binary mesh file.
 */
#ifndef ZORV_MESHFILEFORMAT_H
#define ZORV_MESHFILEFORMAT_H

namespace Zorv {

/// Chunk ids; nesting is by position, a container's sub-chunks follow its own fields.
enum MeshChunkID {
    M_HEADER = 0x1000,
    M_MESH = 0x3000,
    M_SUBMESH = 0x4000,
    M_SUBMESH_OPERATION = 0x4010,
    M_SUBMESH_BONE_ASSIGNMENT = 0x4100,
    M_SUBMESH_TEXTURE_ALIAS = 0x4200,
    M_GEOMETRY = 0x5000,
    M_GEOMETRY_VERTEX_DECLARATION = 0x5100,
    M_GEOMETRY_VERTEX_ELEMENT = 0x5110,
    M_GEOMETRY_VERTEX_BUFFER = 0x5200,
    M_GEOMETRY_VERTEX_BUFFER_DATA = 0x5210,
    M_MESH_SKELETON_LINK = 0x6000,
    M_MESH_BONE_ASSIGNMENT = 0x7000,
    M_MESH_LOD = 0x8000,
    M_MESH_LOD_USAGE = 0x8100,
    M_MESH_LOD_MANUAL = 0x8110,
    M_MESH_LOD_GENERATED = 0x8120,
    M_MESH_BOUNDS = 0x9000,
    M_SUBMESH_NAME_TABLE = 0xA000,
    M_SUBMESH_NAME_TABLE_ELEMENT = 0xA100,
    M_EDGE_LISTS = 0xB000,
    M_EDGE_LIST_LOD = 0xB100,
    M_EDGE_GROUP = 0xB110,
    M_POSES = 0xC000,
    M_POSE = 0xC100,
    M_POSE_VERTEX = 0xC111,
    M_ANIMATIONS = 0xD000,
    M_ANIMATION = 0xD100,
    M_ANIMATION_TRACK = 0xD110,
    M_ANIMATION_MORPH_KEYFRAME = 0xD111,
    M_ANIMATION_POSE_KEYFRAME = 0xD112,
    M_ANIMATION_POSE_REF = 0xD113,
    M_TABLE_EXTREMES = 0xE000,
    // The fixed geometry layout of versions 1.20 and 1.10 (the first two reuse current ids).
    M_GEOMETRY_NORMALS = 0x5100,
    M_GEOMETRY_COLOURS = 0x5200,
    M_GEOMETRY_TEXCOORDS = 0x5300
};

} // namespace Zorv

#endif
