// Choosing where tangents go; the tangent space calculation itself is a later addition.
#include "ZorvMesh.h"

#include "ZorvException.h"
#include "ZorvVertexIndexData.h"

namespace Zorv {

// Picks a source and a target coordinate set for each set of vertex data and insists that all of
// them agree. Returns true if at least one set already has the target element. A mesh without
// vertex data returns false and leaves both outputs untouched.
bool Mesh::suggestTangentVectorBuildParams(VertexElementSemantic targetSemantic, unsigned short& outSourceCoordSet,
                                           unsigned short& outIndex) {
    std::vector<const VertexData*> sets;
    if (sharedVertexData) sets.push_back(sharedVertexData);
    for (const SubMesh* sm : mSubMeshList) {
        // Sub-meshes on shared vertices are passed over, since that data is already in the list
        // once.
        if (!sm->useSharedVertices && sm->vertexData) sets.push_back(sm->vertexData);
    }
    bool firstOne = true;
    bool foundExisting = false;
    for (const VertexData* vd : sets) {
        const VertexDeclaration* decl = vd->vertexDeclaration;
        bool foundSource = false;
        unsigned short source = 0;
        // The lowest two-component set wins; sets of other types are stepped over.
        for (unsigned short t = 0; t < 8; ++t) {
            const VertexElement* e = decl->findElementBySemantic(SEM_TEXTURE_COORDINATES, t);
            if (e && e->getType() == VET_FLOAT2) {
                source = t;
                foundSource = true;
                break;
            }
        }
        if (!foundSource) {
            ZORV_EXCEPT(Exception::ERR_ITEM_NOT_FOUND,
                        "Cannot locate an appropriate 2D texture coordinate set for all the vertex data in this mesh "
                        "to create tangents from. ",
                        "Mesh::suggestTangentVectorBuildParams");
        }
        unsigned short target = 0;
        bool existing = false;
        if (targetSemantic == SEM_TEXTURE_COORDINATES) {
            bool found = false;
            // Stops at the first index that is either free or already holds three floats. With two
            // floats at 0 and nothing at 1 the target is 1 and new; with three floats at 1 it is 1
            // and existing. A free index ahead of a three-float set is taken first.
            for (unsigned short t = 0; t < 8 && !found; ++t) {
                const VertexElement* e = decl->findElementBySemantic(SEM_TEXTURE_COORDINATES, t);
                if (!e) {
                    target = t;
                    found = true;
                } else if (e->getType() == VET_FLOAT3) {
                    target = t;
                    existing = found = true;
                }
            }
        } else {
            // Other semantics use index 0, so target stays 0 and the target comparison below
            // cannot fail for them.
            existing = decl->findElementBySemantic(targetSemantic, 0) != nullptr;
        }
        // From the second set on, the outputs hold the choice of the sets before it, so they serve
        // as the reference. A disagreement throws with the outputs already filled in.
        if (!firstOne) {
            if (source != outSourceCoordSet) {
                ZORV_EXCEPT(Exception::ERR_INVALID_PARAMETERS,
                            "Multiple sets of vertex data in this mesh disagree on the appropriate index to use for "
                            "the source texture coordinates. This ambiguity must be rectified before tangents can be "
                            "generated.",
                            "Mesh::suggestTangentVectorBuildParams");
            }
            if (target != outIndex) {
                ZORV_EXCEPT(Exception::ERR_INVALID_PARAMETERS,
                            "Multiple sets of vertex data in this mesh disagree on the appropriate index to use for "
                            "the target texture coordinates. This ambiguity must be rectified before tangents can be "
                            "generated.",
                            "Mesh::suggestTangentVectorBuildParams");
            }
        }
        outSourceCoordSet = source;
        outIndex = target;
        foundExisting = foundExisting || existing;
        firstOne = false;
    }
    return foundExisting;
}

void Mesh::buildTangentVectors(VertexElementSemantic, unsigned short, unsigned short, bool, bool, bool) {
    ZORV_EXCEPT(Exception::ERR_INVALID_STATE,
                "Mesh::buildTangentVectors: tangent space calculation is not available in this build of " + mName,
                "Mesh::buildTangentVectors");
}

} // namespace Zorv
