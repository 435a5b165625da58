/*
 * Carries out single steps of a compositor's rendering: clearing buffers, setting stencil state,
 * switching the material scheme and drawing a quad. The clear and stencil steps hand their stored
 * values straight to the render system. The scheme steps work as a pair: the first keeps the old
 * state in itself and the second reads it back from there, so the set step has to run before its
 * restore step. The quad step adjusts the rectangle lent by CompositorManager and injects it once
 * for each pass of its technique.
 */
#include "ZorvCompositorOperations.h"

#include "ZorvCamera.h"
#include "ZorvCompositorChain.h"
#include "ZorvCompositorManager.h"
#include "ZorvMaterial.h"
#include "ZorvMaterialManager.h"
#include "ZorvPass.h"
#include "ZorvRenderSystem.h"
#include "ZorvSceneManager.h"
#include "ZorvSimpleRenderable.h"
#include "ZorvTechnique.h"
#include "ZorvViewport.h"

namespace Zorv {

void RSClearOperation::execute(SceneManager*, RenderSystem* rs) { rs->clearFrameBuffer(buffers, colour, depth, stencil); }

void RSStencilOperation::execute(SceneManager*, RenderSystem* rs) {
    rs->setStencilCheckEnabled(check);
    rs->setStencilBufferParams(func, refValue, mask, failOp, depthFailOp, passOp, twoSided);
}

void RSSetSchemeOperation::execute(SceneManager* sm, RenderSystem*) {
    MaterialManager& mm = MaterialManager::getSingleton();
    // The old scheme is read before it is overwritten; the other order would save the new scheme
    // as the one to restore.
    mPreviousScheme = mm.getActiveScheme();
    mm.setActiveScheme(mScheme);
    mPreviousLateResolving = sm->isLateMaterialResolving();
    sm->setLateMaterialResolving(true);
    mRun = true;
}

void RSRestoreSchemeOperation::execute(SceneManager* sm, RenderSystem*) {
    MaterialManager::getSingleton().setActiveScheme(mSetOperation->getPreviousScheme());
    sm->setLateMaterialResolving(mSetOperation->getPreviousLateResolving());
    mSetOperation->_reset();
}

RSQuadOperation::RSQuadOperation(CompositorInstance* instance, uint32 passId, MaterialPtr mat)
    : mInstance(instance), mPassId(passId), mMaterial(mat), mTechnique(mat->getTechnique(0)) {
    mInstance->_fireNotifyMaterialSetup(mPassId, mMaterial);
    // A listener may have changed the material: take its technique again.
    mTechnique = mMaterial->getNumTechniques() ? mMaterial->getTechnique(0) : nullptr;
}

RSQuadOperation::~RSQuadOperation() = default;

void RSQuadOperation::setQuadCorners(Real left, Real top, Real right, Real bottom) {
    mQuadCornerModified = true;
    mQuadLeft = left;
    mQuadTop = top;
    mQuadRight = right;
    mQuadBottom = bottom;
}

void RSQuadOperation::setQuadFarCorners(bool farCorners, bool farCornersViewSpace) {
    mQuadFarCorners = farCorners;
    mQuadFarCornersViewSpace = farCornersViewSpace;
}

void RSQuadOperation::execute(SceneManager* sm, RenderSystem* rs) {
    // Fired on every execution, even when there turns out to be no technique to draw.
    mInstance->_fireNotifyMaterialRender(mPassId, mMaterial);
    Rectangle2D* rect = CompositorManager::getSingleton()._getTexturedRectangle2D();
    if (mQuadCornerModified) {
        Viewport* vp = rs->_getViewport();
        Real h = 0, v = 0;
        // The quad spans 2 units across the viewport, so one pixel is 1 / (0.5 * width): an offset
        // of 0.5 at width 800 gives 0.5 / 400 = 0.00125. Without a positive width the shift stays
        // 0, which avoids dividing by zero.
        if (vp && vp->getActualWidth() > 0) h = rs->getHorizontalTexelOffset() / (0.5f * Real(vp->getActualWidth()));
        if (vp && vp->getActualHeight() > 0) v = rs->getVerticalTexelOffset() / (0.5f * Real(vp->getActualHeight()));
        rect->setCorners(mQuadLeft + h, mQuadTop - v, mQuadRight + h, mQuadBottom - v);
    }
    if (mQuadFarCorners) {
        Camera* cam = mInstance->getChain()->getViewport()->getCamera();
        if (cam) {
            const Vector3* corners = cam->getWorldSpaceCorners();
            // Far corners: 4 right-top, 5 left-top, 6 left-bottom, 7 right-bottom.
            if (mQuadFarCornersViewSpace) {
                const Matrix4& view = cam->getViewMatrix(true);
                // The order passed is left-top, left-bottom, right-top, right-bottom, not the
                // index order of the corners.
                rect->setNormals(view.transformAffine(corners[5]), view.transformAffine(corners[6]),
                                 view.transformAffine(corners[4]), view.transformAffine(corners[7]));
            } else {
                rect->setNormals(corners[5], corners[6], corners[4], corners[7]);
            }
        }
    }
    if (!mTechnique) return;
    for (unsigned short i = 0; i < mTechnique->getNumPasses(); ++i) sm->_injectRenderWithPass(mTechnique->getPass(i), rect, false);
}

} // namespace Zorv
