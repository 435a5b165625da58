// Poses, vertex animations and the software morph and pose loops of meshes.
#include "ZorvMesh.h"

#include <algorithm>
#include <cstring>
#include <map>
#include <memory>

#include "ZorvAnimation.h"
#include "ZorvAnimationState.h"
#include "ZorvMatrix4.h"
#include "ZorvOptimisedUtil.h"
#include "ZorvSkeleton.h"
#include "ZorvException.h"
#include "ZorvStringConverter.h"
#include "ZorvVertexIndexData.h"
#include "render/ZorvBufferLock.h"

namespace Zorv {

// The mesh owns the pose and deletes it on removal or unload. Names are not checked for
// duplicates; a lookup by name finds the first match.
Pose* Mesh::createPose(unsigned short target, const String& name) {
    Pose* p = new Pose(target, name);
    mPoseList.push_back(p);
    return p;
}

Pose* Mesh::getPose(unsigned short index) const {
    if (index >= mPoseList.size()) {
        ZORV_EXCEPT(Exception::ERR_INVALID_PARAMETERS, "Index out of bounds", "Mesh::getPose");
    }
    return mPoseList[index];
}

Pose* Mesh::getPose(const String& name) const {
    for (Pose* p : mPoseList) {
        if (p->getName() == name) return p;
    }
    // The macro throws, so no return is needed after it.
    ZORV_EXCEPT(Exception::ERR_ITEM_NOT_FOUND, "No pose called " + name + " found in Mesh " + mName, "Mesh::getPose");
}

void Mesh::removePose(unsigned short index) {
    if (index >= mPoseList.size()) {
        ZORV_EXCEPT(Exception::ERR_INVALID_PARAMETERS, "Index out of bounds", "Mesh::removePose");
    }
    delete mPoseList[index];
    // Later poses move down by one, so stored indices above this one go stale.
    mPoseList.erase(mPoseList.begin() + index);
}

void Mesh::removePose(const String& name) {
    for (size_t i = 0; i < mPoseList.size(); ++i) {
        if (mPoseList[i]->getName() == name) {
            delete mPoseList[i];
            mPoseList.erase(mPoseList.begin() + static_cast<std::ptrdiff_t>(i));
            // Leaves at once because the erase shifted the list; a second pose of the same name
            // remains.
            return;
        }
    }
    ZORV_EXCEPT(Exception::ERR_ITEM_NOT_FOUND, "No pose called " + name + " found in Mesh " + mName,
                "Mesh::removePose");
}

void Mesh::removeAllPoses() {
    for (Pose* p : mPoseList) delete p;
    mPoseList.clear();
}

Animation* Mesh::createAnimation(const String& name, Real length) {
    // Checked before anything is created, since overwriting the entry would leak the animation
    // already stored there.
    if (mAnimationsList.count(name)) {
        ZORV_EXCEPT(Exception::ERR_DUPLICATE_ITEM, "An animation with the name " + name + " already exists",
                    "Mesh::createAnimation");
    }
    Animation* a = new Animation(name, length);
    mAnimationsList[name] = a;
    // Adding or removing an animation can change which vertex data is animated and how, so the
    // next query works the types out again.
    mAnimationTypesDirty = true;
    return a;
}

Animation* Mesh::getAnimation(const String& name) const {
    auto i = mAnimationsList.find(name);
    if (i == mAnimationsList.end()) {
        ZORV_EXCEPT(Exception::ERR_ITEM_NOT_FOUND, "No animation entry found named " + name, "Mesh::getAnimation");
    }
    return i->second;
}

// Finds an animation by its place in the map's iteration order, not by the order of creation, so
// adding or removing one can change which animation an index means.
Animation* Mesh::getAnimation(unsigned short index) const {
    if (index >= mAnimationsList.size()) {
        ZORV_EXCEPT(Exception::ERR_INVALID_PARAMETERS, "Index out of bounds.", "Mesh::getAnimation");
    }
    auto i = mAnimationsList.begin();
    std::advance(i, index);
    return i->second;
}

bool Mesh::hasAnimation(const String& name) const { return mAnimationsList.count(name) != 0; }

void Mesh::removeAnimation(const String& name) {
    auto i = mAnimationsList.find(name);
    if (i == mAnimationsList.end()) {
        ZORV_EXCEPT(Exception::ERR_ITEM_NOT_FOUND, "No animation entry found named " + name, "Mesh::getAnimation");
    }
    delete i->second;
    mAnimationsList.erase(i);
    mAnimationTypesDirty = true;
}

// Also runs from unloadImpl. Pointers returned by createAnimation or getAnimation are invalid
// afterwards.
void Mesh::removeAllAnimations() {
    for (auto& a : mAnimationsList) delete a.second;
    mAnimationsList.clear();
    mAnimationTypesDirty = true;
}

// True once one animation has a vertex track; animations without such tracks do not count.
bool Mesh::hasVertexAnimation() const {
    for (const auto& a : mAnimationsList) {
        if (a.second->getNumVertexTracks() > 0) return true;
    }
    return false;
}

// Maps a track handle to vertex data: 0 is the shared data and n is submesh n - 1, so handle 2
// means mSubMeshList[1]. The result is null for a handle past the last submesh, and may be null
// for a submesh that has no data of its own.
VertexData* Mesh::getVertexDataByTrackHandle(unsigned short handle) const {
    if (handle == 0) return sharedVertexData;
    if (handle > mSubMeshList.size()) return nullptr;
    return mSubMeshList[handle - 1u]->vertexData;
}

// Derives one animation type for the shared data and one per submesh from the vertex tracks of all
// animations. Everything is reset first, so a target whose tracks were removed goes back to none.
void Mesh::_determineAnimationTypes() const {
    mSharedVertexDataAnimationType = VERTEX_ANIM_NONE;
    for (SubMesh* sm : mSubMeshList) sm->mVertexAnimationType = VERTEX_ANIM_NONE;
    for (const auto& a : mAnimationsList) {
        for (const auto& t : a.second->_getVertexTrackList()) {
            const unsigned short handle = t.first;
            const VertexAnimationType type = t.second->getAnimationType();
            if (handle == 0) {
                // The first track fixes the type for its target and later ones must agree: a morph
                // track in one animation and a pose track in another for the same handle throw.
                if (mSharedVertexDataAnimationType != VERTEX_ANIM_NONE && mSharedVertexDataAnimationType != type) {
                    ZORV_EXCEPT(Exception::ERR_INVALID_PARAMETERS,
                                "Animation tracks for shared vertex data on mesh " + mName +
                                    " try to mix vertex animation types, which is not allowed.",
                                "Mesh::_determineAnimationTypes");
                }
                mSharedVertexDataAnimationType = type;
            } else if (handle <= mSubMeshList.size()) {
                SubMesh* sm = mSubMeshList[handle - 1u];
                if (sm->mVertexAnimationType != VERTEX_ANIM_NONE && sm->mVertexAnimationType != type) {
                    ZORV_EXCEPT(Exception::ERR_INVALID_PARAMETERS,
                                "Animation tracks for dedicated vertex data " + StringConverter::toString(handle) +
                                    " on mesh " + mName + " try to mix vertex animation types, which is not allowed.",
                                "Mesh::_determineAnimationTypes");
                }
                sm->mVertexAnimationType = type;
            }
        }
    }
    // Cleared last, so that after a throw the next query checks again instead of returning
    // half-made results.
    mAnimationTypesDirty = false;
}

// Fills a state set for a new user of the mesh. The skeleton goes first; without one, old states
// are removed here.
void Mesh::_initAnimationState(AnimationStateSet* animSet) {
    if (!mSkeleton.isNull()) {
        mSkeleton->_initAnimationState(animSet);
    } else {
        animSet->removeAllAnimationStates();
    }
    for (const auto& a : mAnimationsList) {
        // A name already taken by a skeletal animation keeps that state, so one state then drives
        // both. New states begin at time 0.
        if (!animSet->hasAnimationState(a.first)) animSet->createAnimationState(a.first, 0, a.second->getLength());
    }
}

// Brings an existing set up to date after animations changed, without resetting the states it
// already has.
void Mesh::_refreshAnimationState(AnimationStateSet* animSet) {
    if (!mSkeleton.isNull()) mSkeleton->_refreshAnimationState(animSet);
    for (const auto& a : mAnimationsList) {
        if (!animSet->hasAnimationState(a.first)) {
            animSet->createAnimationState(a.first, 0, a.second->getLength());
        } else {
            AnimationState* s = animSet->getAnimationState(a.first);
            s->setLength(a.second->getLength());
            // The length is set first because the clamp reads it back: a state at time 3 whose
            // animation now lasts 2 ends up at 2.
            s->setTimePosition(std::min(s->getLength(), s->getTimePosition()));
        }
    }
}

VertexAnimationType Mesh::getSharedVertexDataAnimationType() const {
    // Types are worked out on demand, so this getter can throw when the tracks mix types.
    if (mAnimationTypesDirty) _determineAnimationTypes();
    return mSharedVertexDataAnimationType;
}

namespace {
/// The position element's buffer, and whether it holds nothing else (so a discard lock may be used).
const VertexElement* positionOf(VertexData* data, HardwareVertexBufferSharedPtr& buf, bool& onlyPositions) {
    const VertexElement* pos = data->vertexDeclaration->findElementBySemantic(SEM_POSITION);
    // Callers do nothing on null, so vertex data without three-float positions is silently left
    // unchanged. In that case buf and onlyPositions are not set.
    if (!pos || pos->getType() != VET_FLOAT3) return nullptr;
    buf = data->vertexBufferBinding->getBuffer(pos->getSource());
    onlyPositions = buf->getVertexSize() == VertexElement::getTypeSize(VET_FLOAT3);
    return pos;
}
} // namespace

void Mesh::softwareVertexMorph(Real t, const HardwareVertexBufferSharedPtr& b1,
                               const HardwareVertexBufferSharedPtr& b2, VertexData* targetData) {
    HardwareVertexBufferSharedPtr dest;
    bool onlyPositions = false;
    const VertexElement* pos = positionOf(targetData, dest, onlyPositions);
    if (!pos) return;
    // The smaller count wins, so writing stays within the target buffer even if vertexCount is
    // larger.
    const size_t n = std::min(targetData->vertexCount, dest->getNumVertices());
    const size_t needed = n * 3 * sizeof(float);
    // For 100 vertices each key must hold at least 1200 bytes; with less, nothing is written.
    if (b1->getSizeInBytes() < needed || b2->getSizeInBytes() < needed) return;
    const size_t stride = dest->getVertexSize();
    ScopedBufferLock l1(*b1, HardwareBuffer::LOCK_READ_ONLY);
    // The same buffer for both keys must not be locked twice.
    ScopedBufferLock l2;
    // Starts out as the first key's pointer, which remains right when both keys are the same
    // buffer.
    const unsigned char* p2 = l1.data();
    if (b2.get() != b1.get()) {
        l2 = ScopedBufferLock(*b2, HardwareBuffer::LOCK_READ_ONLY);
        p2 = l2.data();
    }
    ScopedBufferLock ld(*dest, onlyPositions ? HardwareBuffer::LOCK_DISCARD : HardwareBuffer::LOCK_NORMAL);
    const unsigned char* p1 = l1.data();
    unsigned char* out = ld.data() + pos->getOffset();
    // A stride of 12 means packed positions, the layout the optimised routine is given here;
    // interleaved targets take the loop below.
    if (stride == 12) {
        OptimisedUtil::getImplementation()->softwareVertexMorph(t, reinterpret_cast<const float*>(p1),
                                                                reinterpret_cast<const float*>(p2),
                                                                reinterpret_cast<float*>(out), n);
        return;
    }
    // Steps by the whole vertex but writes just the 12 position bytes, leaving the other elements
    // as they were. memcpy avoids relying on the alignment of the position inside the vertex.
    for (size_t v = 0; v < n; ++v, out += stride) {
        float a[3], b[3], r[3];
        std::memcpy(a, p1 + v * 12, 12);
        std::memcpy(b, p2 + v * 12, 12);
        for (int k = 0; k < 3; ++k) r[k] = a[k] + t * (b[k] - a[k]);
        std::memcpy(out, r, 12);
    }
}

// Adds weighted offsets to the positions already in the target, so the base positions must be
// there before the first call and successive poses accumulate. An offset of 2 at weight 0.5 moves
// a coordinate by 1.
void Mesh::softwareVertexPoseBlend(Real weight, const std::map<size_t, Vector3>& vertexOffsetMap,
                                   VertexData* targetData) {
    // Such a pose changes nothing, so the buffer is not locked for it.
    if (weight == 0 || vertexOffsetMap.empty()) return;
    HardwareVertexBufferSharedPtr dest;
    bool onlyPositions = false;
    const VertexElement* pos = positionOf(targetData, dest, onlyPositions);
    if (!pos) return;
    const size_t n = std::min(targetData->vertexCount, dest->getNumVertices());
    const size_t stride = dest->getVertexSize();
    // Adds to what is there, so the lock must read.
    ScopedBufferLock ld(*dest, HardwareBuffer::LOCK_NORMAL);
    // The map lists just the vertices the pose moves; the rest are not touched.
    for (const auto& o : vertexOffsetMap) {
        // Offsets for vertices beyond the target are ignored instead of being written past the
        // buffer.
        if (o.first >= n) continue;
        unsigned char* p = ld.data() + o.first * stride + pos->getOffset();
        float f[3];
        std::memcpy(f, p, 12);
        f[0] += o.second.x * weight;
        f[1] += o.second.y * weight;
        f[2] += o.second.z * weight;
        std::memcpy(p, f, 12);
    }
}

} // namespace Zorv

namespace Zorv {

// Resolves blend indices to bone matrices: with an index map of 4 and 7, entry 0 points at bone 4
// and entry 1 at bone 7. blendMatrices needs room for indexMap.size() pointers, and boneMatrices
// must stay in place while they are used.
void Mesh::prepareMatricesForVertexBlend(const Matrix4** blendMatrices, const Matrix4* boneMatrices,
                                         size_t numBoneMatrices, const IndexMap& indexMap) {
    for (size_t i = 0; i < indexMap.size(); ++i) {
        // A bone index past the end gets the identity, so vertices bound to it are not moved by
        // that influence.
        blendMatrices[i] = indexMap[i] < numBoneMatrices ? &boneMatrices[indexMap[i]] : &Matrix4::IDENTITY;
    }
}

// Checks the vertex formats, locks the buffers, works out a start pointer and stride for each
// element, and leaves the arithmetic to OptimisedUtil. Source and target must use different
// buffers, because the two sides are locked separately.
void Mesh::softwareVertexBlend(const VertexData* sourceVertexData, const VertexData* targetVertexData,
                               const Matrix4* const* blendMatrices, size_t numMatrices, bool blendNormals) {
    const VertexDeclaration* srcDecl = sourceVertexData->vertexDeclaration;
    const VertexDeclaration* dstDecl = targetVertexData->vertexDeclaration;
    const VertexElement* srcPosElem = srcDecl->findElementBySemantic(SEM_POSITION);
    const VertexElement* srcNormElem = srcDecl->findElementBySemantic(SEM_NORMAL);
    const VertexElement* indexElem = srcDecl->findElementBySemantic(SEM_BLEND_INDICES);
    const VertexElement* weightElem = srcDecl->findElementBySemantic(SEM_BLEND_WEIGHTS);
    const VertexElement* dstPosElem = dstDecl->findElementBySemantic(SEM_POSITION);
    const VertexElement* dstNormElem = dstDecl->findElementBySemantic(SEM_NORMAL);
    // The formats are checked because the buffers are read below as raw floats and bytes. The base
    // type test accepts one to four float weights.
    if (!srcPosElem || !dstPosElem || !indexElem || !weightElem || srcPosElem->getType() != VET_FLOAT3 ||
        dstPosElem->getType() != VET_FLOAT3 || indexElem->getType() != VET_UBYTE4 ||
        VertexElement::getBaseType(weightElem->getType()) != VET_FLOAT1) {
        ZORV_EXCEPT(Exception::ERR_INVALID_PARAMETERS,
                    "Mesh::softwareVertexBlend: the source needs three-float positions, four-byte blend indices and "
                    "float blend weights, and the target three-float positions",
                    "Mesh::softwareVertexBlend");
    }
    // Normals are optional: if either side lacks them or stores them in another format, positions
    // alone are blended and no error is raised.
    const bool normals = blendNormals && srcNormElem && dstNormElem && srcNormElem->getType() == VET_FLOAT3 &&
                         dstNormElem->getType() == VET_FLOAT3;
    const size_t numVertices = targetVertexData->vertexCount;
    // With nothing to write, this returns before a buffer is locked.
    if (numVertices == 0) return;

    // Every byte index finds a matrix: indices past the given ones blend with the identity.
    const Matrix4* matrices[256];
    // A blend index is one byte, so 256 entries cover it and the inner loop needs no range check.
    // With 60 matrices given, entries 60 to 255 are the identity; matrices past 256 are not used.
    for (size_t i = 0; i < 256; ++i) matrices[i] = i < numMatrices ? blendMatrices[i] : &Matrix4::IDENTITY;

    const VertexBufferBinding* srcBind = sourceVertexData->vertexBufferBinding;
    const VertexBufferBinding* dstBind = targetVertexData->vertexBufferBinding;
    // Each source buffer is locked once, however many elements it holds.
    std::map<const HardwareVertexBuffer*, std::unique_ptr<ScopedBufferLock>> srcLocks;
    // Returns the address of an element in the first source vertex and sets its stride: a start of
    // 10, a stride of 32 and an offset of 12 give byte 332. The map holds the locks until the
    // function ends, so the pointers stay usable during skinning.
    auto sourceData = [&](const VertexElement* e, size_t& stride) -> const unsigned char* {
        const HardwareVertexBufferSharedPtr& buf = srcBind->getBuffer(e->getSource());
        // The vertex count comes from the target, so the source is checked for that many vertices
        // after its own vertexStart before it is locked.
        if (buf->getNumVertices() < sourceVertexData->vertexStart + numVertices) {
            ZORV_EXCEPT(Exception::ERR_INVALID_PARAMETERS,
                        "Mesh::softwareVertexBlend: a source buffer holds fewer than the target's vertices",
                        "Mesh::softwareVertexBlend");
        }
        std::unique_ptr<ScopedBufferLock>& lock = srcLocks[buf.get()];
        if (!lock) lock.reset(new ScopedBufferLock(*buf, HardwareBuffer::LOCK_READ_ONLY));
        stride = buf->getVertexSize();
        return lock->data() + sourceVertexData->vertexStart * stride + e->getOffset();
    };
    size_t srcPosStride, srcNormStride = 0, indexStride, weightStride;
    const unsigned char* srcPos = sourceData(srcPosElem, srcPosStride);
    // Without normals the pointers stay null and the strides 0, and are passed on like that.
    const unsigned char* srcNorm = normals ? sourceData(srcNormElem, srcNormStride) : nullptr;
    const unsigned char* indices = sourceData(indexElem, indexStride);
    const unsigned char* weights = sourceData(weightElem, weightStride);

    const HardwareVertexBufferSharedPtr& dstPosBuf = dstBind->getBuffer(dstPosElem->getSource());
    const HardwareVertexBufferSharedPtr* dstNormBuf = normals ? &dstBind->getBuffer(dstNormElem->getSource()) : nullptr;
    // Positions and normals in one buffer need a single lock and change how many bytes of a vertex
    // are rewritten.
    const bool sameBuffer = dstNormBuf && dstNormBuf->get() == dstPosBuf.get();
    // Discard only when nothing but what is written lives in the buffer.
    const size_t written = VertexElement::getTypeSize(VET_FLOAT3) * (sameBuffer ? 2 : 1);
    // A 24-byte vertex with both elements blended is wholly rewritten and can be discarded. If
    // only positions are blended, 12 of those bytes are written, and the normal lock keeps the
    // rest.
    const HardwareBuffer::LockOptions posLock =
        dstPosBuf->getVertexSize() == written ? HardwareBuffer::LOCK_DISCARD : HardwareBuffer::LOCK_NORMAL;
    // Tested before the lock, so that a failure leaves the target as it was.
    if (dstPosBuf->getNumVertices() < targetVertexData->vertexStart + numVertices) {
        ZORV_EXCEPT(Exception::ERR_INVALID_PARAMETERS,
                    "Mesh::softwareVertexBlend: the target buffer holds fewer than its vertices",
                    "Mesh::softwareVertexBlend");
    }
    ScopedBufferLock dstPosLock(*dstPosBuf, posLock);
    // Stays empty unless normals go to a buffer of their own.
    ScopedBufferLock dstNormLock;
    unsigned char* dstPos = dstPosLock.data() + targetVertexData->vertexStart * dstPosBuf->getVertexSize() +
                            dstPosElem->getOffset();
    unsigned char* dstNorm = nullptr;
    size_t dstNormStride = 0;
    if (normals) {
        dstNormStride = (*dstNormBuf)->getVertexSize();
        unsigned char* base;
        // The shared buffer is already locked for positions, so its pointer is reused instead of
        // locking it again.
        if (sameBuffer) {
            base = dstPosLock.data();
        } else {
            dstNormLock = ScopedBufferLock(**dstNormBuf, dstNormStride == 12 ? HardwareBuffer::LOCK_DISCARD
                                                                            : HardwareBuffer::LOCK_NORMAL);
            base = dstNormLock.data();
        }
        // Uses the same vertexStart as the positions, so that the two outputs stay matched vertex
        // by vertex.
        dstNorm = base + targetVertexData->vertexStart * dstNormStride + dstNormElem->getOffset();
    }
    // The pointers already include vertexStart and the element offsets, so the routine counts from
    // vertex 0. Strides are in bytes, and the type count gives the number of weights per vertex.
    OptimisedUtil::getImplementation()->softwareVertexSkinning(
        reinterpret_cast<const float*>(srcPos), reinterpret_cast<float*>(dstPos),
        reinterpret_cast<const float*>(srcNorm), reinterpret_cast<float*>(dstNorm),
        reinterpret_cast<const float*>(weights), indices, matrices, srcPosStride, dstPosBuf->getVertexSize(),
        srcNormStride, dstNormStride, weightStride, indexStride, VertexElement::getTypeCount(weightElem->getType()),
        numVertices);
}

} // namespace Zorv
