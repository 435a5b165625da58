# Meshes, sub-meshes, the mesh manager and the binary mesh file.
list(APPEND ZORV_CORE_SOURCES
    mesh/ZorvSerializer.cpp
    mesh/ZorvIndexScan.cpp
    mesh/ZorvSubMesh.cpp
    mesh/ZorvMesh.cpp
    mesh/ZorvMeshAnimation.cpp
    mesh/ZorvMeshEdgeLists.cpp
    mesh/ZorvMeshTangents.cpp
    mesh/ZorvEdgeListBuilder.cpp
    mesh/ZorvLodStrategy.cpp
    mesh/ZorvLodStrategyManager.cpp
    mesh/ZorvMeshBoneAssignments.cpp
    mesh/ZorvMeshManager.cpp
    mesh/ZorvMeshManagerPrefabs.cpp
    mesh/ZorvMeshManagerPlanes.cpp
    mesh/ZorvMeshSerializer.cpp
    mesh/ZorvMeshSerializerImpl.cpp
    mesh/ZorvMeshSerializerImplWrite.cpp
    mesh/ZorvMeshSerializerImplOld.cpp
    mesh/ZorvMeshSerializerImplAnim.cpp
)
# Public headers without a source file of their own.
list(APPEND ZORV_HEADER_ONLY
    ZorvMeshFileFormat.h
)
# Headers in include/ that only the subsystem itself uses: not installed, not in Zorv.h.
list(APPEND ZORV_INTERNAL_HEADERS
    ZorvMeshSerializerImpl.h
)
