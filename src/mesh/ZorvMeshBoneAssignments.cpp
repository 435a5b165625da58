// Turning vertex-to-bone assignments into blend index and weight vertex elements.
#include "ZorvMesh.h"

#include <algorithm>
#include <cmath>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "ZorvException.h"
#include "ZorvHardwareBufferManager.h"
#include "ZorvHardwareVertexBuffer.h"
#include "ZorvLogManager.h"
#include "ZorvVertexIndexData.h"

namespace Zorv {

namespace {
// Equals the number of index bytes that compileBoneAssignments reserves per vertex.
const unsigned short MAX_BLEND_WEIGHTS = 4;
}

unsigned short Mesh::_rationaliseBoneAssignments(size_t vertexCount, VertexBoneAssignmentList& assignments) {
    bool existsNonSkinnedVertices = false;
    size_t maxBones = 0;
    for (size_t v = 0; v < vertexCount; ++v) {
        auto range = assignments.equal_range(v);
        const size_t count = static_cast<size_t>(std::distance(range.first, range.second));
        if (count == 0) {
            existsNonSkinnedVertices = true;
            continue;
        }
        // Taken before trimming, so a value above the limit later shows that assignments were
        // removed and triggers the warning.
        maxBones = std::max(maxBones, count);
        if (count > MAX_BLEND_WEIGHTS) {
            // Lightest first; equal weights keep their insertion order.
            std::vector<VertexBoneAssignmentList::iterator> byWeight;
            for (auto i = range.first; i != range.second; ++i) byWeight.push_back(i);
            std::stable_sort(byWeight.begin(), byWeight.end(),
                             [](VertexBoneAssignmentList::iterator a, VertexBoneAssignmentList::iterator b) {
                                 return a->second.weight < b->second.weight;
                             });
            // Erasing from a multimap leaves iterators to other elements valid, so the collected
            // ones can be erased in turn.
            for (size_t k = 0; k < count - MAX_BLEND_WEIGHTS; ++k) assignments.erase(byWeight[k]);
            // range.first may be among the erased entries, so the range is looked up again before
            // summing.
            range = assignments.equal_range(v);
        }
        float total = 0;
        for (auto i = range.first; i != range.second; ++i) total += i->second.weight;
        // A vertex whose weights sum to zero keeps them: dividing would give NaN.
        if (total > 0 && std::fabs(total - 1.0f) > 1.1920929e-7f) {
            for (auto i = range.first; i != range.second; ++i) i->second.weight /= total;
        }
    }
    if (maxBones > MAX_BLEND_WEIGHTS) {
        LogManager::getSingleton().logMessage(
            "WARNING: the mesh '" + mName + "' includes vertices with more than " + "4" +
            " bone assignments. The lowest weighted assignments beyond this limit have been removed, so your "
            "animation may look slightly different. To eliminate this, reduce the number of bone assignments per "
            "vertex on your mesh to " +
            "4" + ".");
        maxBones = MAX_BLEND_WEIGHTS;
    }
    if (existsNonSkinnedVertices) {
        LogManager::getSingleton().logMessage(
            "WARNING: the mesh '" + mName +
            "' includes vertices without bone assignments. Those vertices will transform to wrong position when "
            "skeletal animation enabled. To eliminate this, assign at least one bone assignment per vertex on your "
            "mesh.");
    }
    return static_cast<unsigned short>(assignments.empty() ? 0 : maxBones);
}

// Builds a buffer of blend indices and weights, binds it and declares both elements. The list
// should have been through _rationaliseBoneAssignments: more than 4 weights per vertex would
// overrun the four index bytes. On return blendIndexToBoneIndexMap leads from the compact index
// stored in a vertex back to the bone.
void Mesh::compileBoneAssignments(const VertexBoneAssignmentList& boneAssignments,
                                  unsigned short numBlendWeightsPerVertex, IndexMap& blendIndexToBoneIndexMap,
                                  VertexData* targetVertexData) {
    VertexDeclaration* decl = targetVertexData->vertexDeclaration;
    VertexBufferBinding* bind = targetVertexData->vertexBufferBinding;

    // The set removes duplicates and sorts, giving the bones in use consecutive blend indices.
    // Bones 12, 3 and 7 become 3 = 0, 7 = 1 and 12 = 2, so high bone numbers still fit a byte.
    std::set<unsigned short> usedBones;
    for (const auto& a : boneAssignments) usedBones.insert(a.second.boneIndex);
    // Blend indices are stored as bytes.
    if (usedBones.size() > 256) {
        ZORV_EXCEPT(Exception::ERR_INVALID_PARAMETERS,
                    "Mesh::compileBoneAssignments: " + mName + " uses " + std::to_string(usedBones.size()) +
                        " bones in one vertex data, at most 256 fit the byte blend indices",
                    "Mesh::compileBoneAssignments");
    }
    blendIndexToBoneIndexMap.assign(usedBones.begin(), usedBones.end());
    // The reverse lookup, from bone to blend index, used when the vertices are written. The cast
    // holds because the check above limits the count to 256.
    std::map<unsigned short, unsigned char> boneToBlend;
    for (size_t i = 0; i < blendIndexToBoneIndexMap.size(); ++i) {
        boneToBlend[blendIndexToBoneIndexMap[i]] = static_cast<unsigned char>(i);
    }

    unsigned short bindIndex;
    const VertexElement* oldIndices = decl->findElementBySemantic(SEM_BLEND_INDICES);
    if (oldIndices) {
        // The source is read before removeElement, since oldIndices points into the declaration
        // that is about to change.
        bindIndex = oldIndices->getSource();
        decl->removeElement(SEM_BLEND_INDICES);
        decl->removeElement(SEM_BLEND_WEIGHTS);
        // The old buffer is reused only when it held nothing but the blend data; otherwise the other
        // elements keep it and the blend data moves to a new source.
        if (decl->findElementsBySource(bindIndex).empty()) {
            // Freeing the binding lets the new buffer take over the same index.
            if (bind->isBufferBound(bindIndex)) bind->unsetBinding(bindIndex);
        } else {
            bindIndex = bind->getNextIndex();
        }
    } else {
        bindIndex = bind->getNextIndex();
    }

    // Four index bytes come first, followed by one float per weight: 3 weights make 4 + 12 = 16
    // bytes. The element offsets 0 and 4 below and the pointer arithmetic in the fill loop depend
    // on this layout.
    const size_t vertexSize = numBlendWeightsPerVertex * sizeof(float) + 4;
    HardwareVertexBufferSharedPtr vbuf = HardwareBufferManager::getSingleton().createVertexBuffer(
        vertexSize, targetVertexData->vertexCount, HardwareBuffer::USAGE_STATIC_WRITE_ONLY, true);
    bind->setBinding(bindIndex, vbuf);

    const VertexElementType weightType = VertexElement::multiplyTypeCount(VET_FLOAT1, numBlendWeightsPerVertex);
    const VertexElement* first = decl->getElement(0);
    if (first && first->getSemantic() == SEM_POSITION) {
        // The blend elements go right behind the last element that shares the position's source.
        // With position and normal on source 0 and texture coordinates on source 1, insertPoint
        // ends at 2 and the texture coordinates move back by two places.
        unsigned short insertPoint = 1;
        const unsigned short posSource = first->getSource();
        unsigned short i = 0;
        for (const VertexElement& e : decl->getElements()) {
            if (e.getSource() == posSource) insertPoint = static_cast<unsigned short>(i + 1);
            ++i;
        }
        decl->insertElement(insertPoint, bindIndex, 0, VET_UBYTE4, SEM_BLEND_INDICES);
        decl->insertElement(static_cast<unsigned short>(insertPoint + 1), bindIndex, 4, weightType, SEM_BLEND_WEIGHTS);
    } else {
        // With no leading position to place them after, the elements are simply appended.
        decl->addElement(bindIndex, 0, VET_UBYTE4, SEM_BLEND_INDICES);
        decl->addElement(bindIndex, 4, weightType, SEM_BLEND_WEIGHTS);
    }

    // Without vertices the declaration and binding are complete and there is nothing to lock or
    // fill.
    if (targetVertexData->vertexCount == 0) return;
    unsigned char* base = static_cast<unsigned char*>(vbuf->lock(HardwareBuffer::LOCK_DISCARD));
    // One iterator walks the list in step with v, which works because the list is ordered by
    // vertex index. With three weight slots, a vertex that has two assignments gets both, then a
    // zero weight. Entries beyond the available slots are passed over so that the next vertex
    // starts at its own.
    auto i = boneAssignments.begin();
    for (size_t v = 0; v < targetVertexData->vertexCount; ++v) {
        unsigned char* pIndex = base + v * vertexSize;
        float* pWeight = reinterpret_cast<float*>(pIndex + 4);
        // The element holds four indices even when fewer weights are used, so the spare bytes are
        // set to 0.
        for (unsigned short k = 0; k < 4; ++k) pIndex[k] = 0;
        for (unsigned short k = 0; k < numBlendWeightsPerVertex; ++k) {
            if (i != boneAssignments.end() && i->first == v) {
                pWeight[k] = i->second.weight;
                pIndex[k] = boneToBlend[i->second.boneIndex];
                ++i;
            } else {
                pWeight[k] = 0;
            }
        }
        while (i != boneAssignments.end() && i->first == v) ++i;
    }
    vbuf->unlock();
}

// Covers only the shared vertex data. Trimming and rescaling happen on mBoneAssignments itself, so
// the original weights are not kept. The flag is cleared even when there was nothing to compile.
void Mesh::_compileBoneAssignments() {
    if (sharedVertexData) {
        const unsigned short maxBones = _rationaliseBoneAssignments(sharedVertexData->vertexCount, mBoneAssignments);
        if (maxBones != 0) {
            compileBoneAssignments(mBoneAssignments, maxBones, sharedBlendIndexToBoneIndexMap, sharedVertexData);
        }
    }
    mBoneAssignmentsOutOfDate = false;
}

// The mesh and its submeshes have separate flags, so only the lists marked as changed are rebuilt.
void Mesh::_updateCompiledBoneAssignments() {
    if (mBoneAssignmentsOutOfDate) _compileBoneAssignments();
    for (SubMesh* sm : mSubMeshList) {
        if (sm->mBoneAssignmentsOutOfDate) sm->_compileBoneAssignments();
    }
}

} // namespace Zorv
