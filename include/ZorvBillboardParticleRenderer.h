/**
 * @file ZorvBillboardParticleRenderer.h
 * @brief The particle renderer that draws every live particle as a billboard of one set.
 */
#ifndef ZORV_BILLBOARDPARTICLERENDERER_H
#define ZORV_BILLBOARDPARTICLERENDERER_H

#include "ZorvPrerequisites.h"

#include "ZorvBillboardSet.h"
#include "ZorvParticleSystemRenderer.h"

#include <memory>

namespace Zorv {

/**
 * @brief Copies the live particles into an external-data `BillboardSet` every frame (type "billboard").
 *
 * Parameters (dictionary "BillboardParticleRenderer"): "billboard_type", "billboard_origin",
 * "billboard_rotation_type", "common_direction", "common_up_vector", "point_rendering" and
 * "accurate_facing"; each forwards to the billboard set. Unknown keywords throw
 * `InvalidParametersException`.
 */
class ZORV_EXPORT BillboardParticleRenderer : public ParticleSystemRenderer {
public:
    BillboardParticleRenderer();
    ~BillboardParticleRenderer() override;

    void setBillboardType(BillboardType bbt) { mBillboardSet->setBillboardType(bbt); }
    BillboardType getBillboardType() const { return mBillboardSet->getBillboardType(); }
    void setBillboardOrigin(BillboardOrigin origin) { mBillboardSet->setBillboardOrigin(origin); }
    BillboardOrigin getBillboardOrigin() const { return mBillboardSet->getBillboardOrigin(); }
    void setBillboardRotationType(BillboardRotationType rt) { mBillboardSet->setBillboardRotationType(rt); }
    BillboardRotationType getBillboardRotationType() const { return mBillboardSet->getBillboardRotationType(); }
    void setCommonDirection(const Vector3& vec) { mBillboardSet->setCommonDirection(vec); }
    const Vector3& getCommonDirection() const { return mBillboardSet->getCommonDirection(); }
    void setCommonUpVector(const Vector3& vec) { mBillboardSet->setCommonUpVector(vec); }
    const Vector3& getCommonUpVector() const { return mBillboardSet->getCommonUpVector(); }
    void setUseAccurateFacing(bool acc) { mBillboardSet->setUseAccurateFacing(acc); }
    bool getUseAccurateFacing() const { return mBillboardSet->getUseAccurateFacing(); }
    /// Honoured only where the render system draws point sprites.
    void setPointRenderingEnabled(bool enabled) { mBillboardSet->setPointRenderingEnabled(enabled); }
    bool isPointRenderingEnabled() const { return mBillboardSet->isPointRenderingEnabled(); }
    /// The set the particles are drawn through (owned by this renderer).
    BillboardSet* getBillboardSet() const { return mBillboardSet.get(); }

    // ---- particle system renderer ----------------------------------------------------

    const String& getType() const override;
    /// Writes every particle as a billboard (one lock of the set's buffer) and queues the set.
    void _updateRenderQueue(RenderQueue* queue, ParticleList& currentParticles, bool cullIndividually) override;
    void _setMaterial(MaterialPtr& mat) override;
    void _notifyCurrentCamera(Camera* cam) override { mBillboardSet->_notifyCurrentCamera(cam); }
    void _notifyAttached(Node* parent, bool isTagPoint = false) override {
        mBillboardSet->_notifyAttached(parent, isTagPoint);
    }
    void _notifyParticleRotated() override { mBillboardSet->_notifyBillboardRotated(); }
    void _notifyParticleResized() override { mBillboardSet->_notifyBillboardResized(); }
    void _notifyParticleQuota(size_t quota) override { mBillboardSet->setPoolSize(quota); }
    void _notifyDefaultDimensions(Real width, Real height) override {
        mBillboardSet->setDefaultDimensions(width, height);
    }
    void setRenderQueueGroup(uint8 queueID) override { mBillboardSet->setRenderQueueGroup(queueID); }
    void setKeepParticlesInLocalSpace(bool keepLocal) override { mBillboardSet->setBillboardsInWorldSpace(!keepLocal); }
    SortMode _getSortMode() const override { return mBillboardSet->_getSortMode(); }
    void visitRenderables(Renderable::Visitor* visitor, bool debugRenderables = false) override {
        mBillboardSet->visitRenderables(visitor, debugRenderables);
    }

private:
    std::unique_ptr<BillboardSet> mBillboardSet;
};

/// Makes billboard particle renderers (type "billboard").
class ZORV_EXPORT BillboardParticleRendererFactory : public ParticleSystemRendererFactory {
public:
    const String& getType() const override;
    ParticleSystemRenderer* createInstance(const String& name) override;
    void destroyInstance(ParticleSystemRenderer* renderer) override;
};

} // namespace Zorv

#endif
