/**
 * @file ZorvSubMesh.h
 * @brief One part of a mesh drawn with one material.
 */
#ifndef ZORV_SUBMESH_H
#define ZORV_SUBMESH_H

#include "ZorvPrerequisites.h"
#include "ZorvRenderOperation.h"
#include "ZorvVector3.h"

#include <map>
#include <vector>

namespace Zorv {

class Mesh;

/// One weighted influence of a bone on a vertex.
struct VertexBoneAssignment {
    uint32 vertexIndex = 0;
    uint16 boneIndex = 0;
    float weight = 0;
};

/// How the vertices of some data are animated.
enum VertexAnimationType { VERTEX_ANIM_NONE = 0, VERTEX_ANIM_MORPH = 1, VERTEX_ANIM_POSE = 2 };

/**
 * @brief A part of a `Mesh` with its own material, index list and optionally its own vertices.
 *
 * Created only through `Mesh::createSubMesh`, which owns it. Owns its dedicated vertex data,
 * its index data and its LOD face lists.
 */
class ZORV_EXPORT SubMesh {
public:
    typedef std::multimap<size_t, VertexBoneAssignment> VertexBoneAssignmentList;
    typedef std::vector<unsigned short> IndexMap;
    typedef std::vector<IndexData*> LODFaceList;
    typedef std::map<String, String> AliasTextureNamePairList;

    SubMesh();
    ~SubMesh();
    SubMesh(const SubMesh&) = delete;
    SubMesh& operator=(const SubMesh&) = delete;

    bool useSharedVertices = true;
    RenderOperation::OperationType operationType = RenderOperation::OP_TRIANGLE_LIST;
    VertexData* vertexData = nullptr;
    IndexData* indexData;
    IndexMap blendIndexToBoneIndexMap;
    /// One entry per LOD level above 0.
    LODFaceList mLodFaceList;
    std::vector<Vector3> extremityPoints;
    Mesh* parent = nullptr;

    /// Sets the material name (the group is kept for when materials exist).
    void setMaterialName(const String& matName, const String& groupName = "General");
    const String& getMaterialName() const { return mMaterialName; }
    bool isMatInitialised() const { return mMatInitialised; }

    /// Fills a render operation for a LOD level (0 = the base index data).
    void _getRenderOperation(RenderOperation& rend, unsigned short lodIndex = 0);

    /**
     * @brief Adds a bone assignment for the dedicated vertex data.
     * @throws InvalidParametersException when this sub-mesh uses shared vertices.
     */
    void addBoneAssignment(const VertexBoneAssignment& vertBoneAssign);
    void clearBoneAssignments();
    /// Writes the dedicated data's bone assignments into blend index and weight elements.
    void _compileBoneAssignments();
    const VertexBoneAssignmentList& getBoneAssignments() const { return mBoneAssignments; }

    void addTextureAlias(const String& aliasName, const String& textureName);
    void removeTextureAlias(const String& aliasName);
    void removeAllTextureAliases();
    bool hasTextureAliases() const { return !mTextureAliases.empty(); }
    size_t getTextureAliasCount() const { return mTextureAliases.size(); }
    const AliasTextureNamePairList& getTextureAliases() const { return mTextureAliases; }
    /// Applies the aliases to the material; a hook until materials exist (returns false).
    bool updateMaterialUsingTextureAliases();

    void setBuildEdgesEnabled(bool b) { mBuildEdgesEnabled = b; }
    bool isBuildEdgesEnabled() const { return mBuildEdgesEnabled; }
    VertexAnimationType getVertexAnimationType() const { return mVertexAnimationType; }

    /**
     * @brief Chooses up to `count` representative vertex positions into `extremityPoints`:
     * the vertex farthest from the centre, then each time the vertex farthest from those chosen.
     */
    void generateExtremes(size_t count);

    /// Deletes the LOD face lists.
    void removeLodLevels();

protected:
    friend class Mesh;
    String mMaterialName;
    String mMaterialGroup;
    bool mMatInitialised = false;
    VertexBoneAssignmentList mBoneAssignments;
    bool mBoneAssignmentsOutOfDate = false;
    AliasTextureNamePairList mTextureAliases;
    mutable VertexAnimationType mVertexAnimationType = VERTEX_ANIM_NONE;
    bool mBuildEdgesEnabled = true;
};

} // namespace Zorv

#endif
