/**
 * @file ZorvSubEntity.h
 * @brief The renderable of one sub-mesh of an entity, with its own material.
 */
#ifndef ZORV_SUBENTITY_H
#define ZORV_SUBENTITY_H

#include "ZorvPrerequisites.h"

#include "ZorvHardwareBufferManager.h"
#include "ZorvRenderable.h"
#include "ZorvResourceGroupManager.h"

namespace Zorv {

class Entity;
class SubMesh;

/**
 * @brief Draws one `SubMesh` of an entity; owned by the entity.
 */
class ZORV_EXPORT SubEntity : public Renderable {
public:
    SubEntity(Entity* parent, SubMesh* subMeshBasis);
    ~SubEntity() override;

    const String& getMaterialName() const { return mMaterialName; }
    /**
     * @brief Uses the named material; a missing one is logged and "BaseWhite" used instead.
     * @throws InternalErrorException when "BaseWhite" is missing too.
     */
    void setMaterialName(const String& name,
                         const String& groupName = ResourceGroupManager::AUTODETECT_RESOURCE_GROUP_NAME);
    void setMaterial(const MaterialPtr& material);
    const MaterialPtr& getMaterial() const override { return mMaterial; }
    /// The material's best technique for this sub-entity's material level of detail.
    Technique* getTechnique() const override;
    void getRenderOperation(RenderOperation& op) override;
    void getWorldTransforms(Matrix4* xform) const override;
    unsigned short getNumWorldTransforms() const override;
    /// Nearest extremity point of the sub-mesh, else the parent node; cached per camera.
    Real getSquaredViewDepth(const Camera* cam) const override;
    const LightList& getLights() const override;
    bool getCastsShadows() const override;

    void setVisible(bool visible) { mVisible = visible; }
    bool isVisible() const { return mVisible; }
    SubMesh* getSubMesh() const { return mSubMesh; }
    Entity* getParent() const { return mParentEntity; }
    unsigned short _getMaterialLodIndex() const { return mMaterialLodIndex; }
    void _setMaterialLodIndex(unsigned short index) { mMaterialLodIndex = index; }
    void _invalidateCameraCache() { mCachedCamera = nullptr; }

    VertexData* _getSkelAnimVertexData() const { return mSkelAnimVertexData; }
    TempBlendedBufferInfo* _getSkelAnimTempBufferInfo() { return &mTempSkelAnimInfo; }
    /// Copy of the dedicated vertex data that software morph and pose animation write into.
    VertexData* _getSoftwareVertexAnimVertexData() const { return mSoftwareVertexAnimVertexData; }
    TempBlendedBufferInfo* _getVertexAnimTempBufferInfo() { return &mTempVertexAnimInfo; }
    void _markBuffersUsedForAnimation() { mVertexAnimationAppliedThisFrame = true; }
    void _markBuffersUnusedForAnimation() { mVertexAnimationAppliedThisFrame = false; }
    bool _getBuffersMarkedForAnimation() const { return mVertexAnimationAppliedThisFrame; }
    /// Rebinds the sub-mesh's own positions when no vertex track wrote this sub-entity this frame.
    void _restoreBuffersForUnusedAnimation(bool hardwareAnimation);
    /// The vertex data this sub-entity draws from this frame.
    VertexData* getVertexDataForBinding();
    /// Makes the working copies for software skinning and vertex animation of dedicated geometry.
    void prepareTempBlendBuffers();

protected:
    Entity* mParentEntity;
    String mMaterialName;
    MaterialPtr mMaterial;
    SubMesh* mSubMesh;
    bool mVisible = true;
    unsigned short mMaterialLodIndex = 0;
    VertexData* mSkelAnimVertexData = nullptr;
    TempBlendedBufferInfo mTempSkelAnimInfo;
    VertexData* mSoftwareVertexAnimVertexData = nullptr;
    TempBlendedBufferInfo mTempVertexAnimInfo;
    bool mVertexAnimationAppliedThisFrame = false;
    mutable Real mCachedCameraDist = 0;
    mutable const Camera* mCachedCamera = nullptr;

    friend class Entity;
};

} // namespace Zorv

#endif
