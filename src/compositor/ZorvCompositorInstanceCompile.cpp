// Compiling an instance's target passes into target operations, and resolving the texture names
// its passes read and write.
#include "ZorvCompositorInstance.h"

#include "ZorvCompositionPass.h"
#include "ZorvCompositionTargetPass.h"
#include "ZorvCompositor.h"
#include "ZorvCompositorChain.h"
#include "ZorvCompositorManager.h"
#include "ZorvCompositorOperations.h"
#include "ZorvCustomCompositionPass.h"
#include "ZorvException.h"
#include "ZorvHardwarePixelBuffer.h"
#include "ZorvLogManager.h"
#include "ZorvMaterial.h"
#include "ZorvMaterialManager.h"
#include "ZorvPass.h"
#include "ZorvRenderTexture.h"
#include "ZorvResourceGroupManager.h"
#include "ZorvTechnique.h"
#include "ZorvTexture.h"
#include "ZorvTextureUnitState.h"

namespace Zorv {

namespace {
// Names of local materials; global and instance textures count separately.
unsigned int gLocalMaterialCounter = 0;

void warn(const Compositor* compositor, const String& what) {
    LogManager::getSingleton().logMessage("Warning in compilation of Compositor " + compositor->getName() + ": " + what);
}
} // namespace

void CompositorInstance::_compileTargetOperations(CompiledState& compiledState) {
    if (mPreviousInstance) mPreviousInstance->_compileTargetOperations(compiledState);
    for (auto it = mTechnique->getTargetPassIterator(); it.hasMoreElements();) {
        CompositionTargetPass* target = it.getNext();
        TargetOperation ts(getTargetForTex(target->getOutputName()));
        ts.onlyInitial = target->getOnlyInitial();
        ts.visibilityMask = target->getVisibilityMask();
        ts.lodBias = target->getLodBias();
        ts.shadowsEnabled = target->getShadowsEnabled();
        ts.materialScheme = target->getMaterialScheme();
        if (target->getInputMode() == CompositionTargetPass::IM_PREVIOUS && mPreviousInstance)
            mPreviousInstance->_compileOutputOperation(ts);
        collectPasses(ts, target);
        compiledState.push_back(ts);
    }
}

void CompositorInstance::_compileOutputOperation(TargetOperation& finalState) {
    CompositionTargetPass* tpass = mTechnique->getOutputTargetPass();
    finalState.visibilityMask &= tpass->getVisibilityMask();
    finalState.lodBias *= tpass->getLodBias();
    finalState.materialScheme = tpass->getMaterialScheme();
    finalState.shadowsEnabled = tpass->getShadowsEnabled();
    if (tpass->getInputMode() == CompositionTargetPass::IM_PREVIOUS && mPreviousInstance)
        mPreviousInstance->_compileOutputOperation(finalState);
    collectPasses(finalState, tpass);
}

void CompositorInstance::queueRenderSystemOp(TargetOperation& finalState, RenderSystemOperation* op) {
    // The chain owns it from here, even if the push below throws.
    mChain->_queuedOperation(op);
    finalState.renderSystemOperations.push_back(RenderSystemOpPair(finalState.currentQueueGroupID, op));
}

MaterialPtr CompositorInstance::createLocalMaterial(const String& srcName) {
    MaterialManager& mm = MaterialManager::getSingleton();
    MaterialPtr mat = mm.create("c" + std::to_string(++gLocalMaterialCounter) + "/" + srcName,
                                ResourceGroupManager::INTERNAL_RESOURCE_GROUP_NAME)
                          .staticCast<Material>();
    // Ours alone: nobody may find it by name or unload it with the group.
    mm.remove(mat->getName());
    if (mat->getNumTechniques() == 0) mat->createTechnique();
    mat->getTechnique(0)->removeAllPasses();
    return mat;
}

void CompositorInstance::collectPasses(TargetOperation& finalState, CompositionTargetPass* target) {
    for (auto it = target->getPassIterator(); it.hasMoreElements();) {
        CompositionPass* pass = it.getNext();
        switch (pass->getType()) {
        case CompositionPass::PT_CLEAR:
            queueRenderSystemOp(finalState,
                                new RSClearOperation(pass->getClearBuffers(), pass->getClearColour(),
                                                     pass->getClearDepth(), static_cast<unsigned short>(pass->getClearStencil())));
            break;
        case CompositionPass::PT_STENCIL:
            queueRenderSystemOp(finalState,
                                new RSStencilOperation(pass->getStencilCheck(), pass->getStencilFunc(),
                                                       pass->getStencilRefValue(), pass->getStencilMask(),
                                                       pass->getStencilFailOp(), pass->getStencilDepthFailOp(),
                                                       pass->getStencilPassOp(), pass->getStencilTwoSidedOperation()));
            break;
        case CompositionPass::PT_RENDERSCENE: {
            const int first = pass->getFirstRenderQueue();
            const int last = pass->getLastRenderQueue();
            if (first < finalState.currentQueueGroupID)
                warn(mCompositor, "Attempt to render queue " + std::to_string(first) + " before " +
                                      std::to_string(finalState.currentQueueGroupID));
            RSSetSchemeOperation* setSchemeOperation = nullptr;
            if (!pass->getMaterialScheme().empty()) {
                finalState.currentQueueGroupID = first;
                setSchemeOperation = new RSSetSchemeOperation(pass->getMaterialScheme());
                queueRenderSystemOp(finalState, setSchemeOperation);
            }
            for (int x = first; x <= last; ++x)
                if (size_t(x) < RENDER_QUEUE_COUNT) finalState.renderQueues.set(size_t(x));
            finalState.currentQueueGroupID = last + 1;
            if (setSchemeOperation) queueRenderSystemOp(finalState, new RSRestoreSchemeOperation(setSchemeOperation));
            finalState.findVisibleObjects = true;
            finalState.materialScheme = target->getMaterialScheme();
            finalState.shadowsEnabled = target->getShadowsEnabled();
            break;
        }
        case CompositionPass::PT_RENDERQUAD: {
            MaterialPtr srcmat = pass->getMaterial();
            if (srcmat.isNull()) {
                warn(mCompositor, "No material defined for composition pass");
                break;
            }
            srcmat->load();
            if (srcmat->getNumSupportedTechniques() == 0) {
                warn(mCompositor, "material " + srcmat->getName() + " has no supported techniques");
                break;
            }
            Technique* srctech = srcmat->getBestTechnique(0);
            MaterialPtr mat = createLocalMaterial(srcmat->getName());
            for (unsigned short i = 0; i < srctech->getNumPasses(); ++i) {
                Pass* srcpass = srctech->getPass(i);
                Pass* targetpass = mat->getTechnique(0)->createPass();
                *targetpass = *srcpass;
                for (size_t slot = 0; slot < pass->getNumInputs(); ++slot) {
                    const CompositionPass::InputTex& input = pass->getInput(slot);
                    if (input.name.empty()) continue;
                    if (slot < targetpass->getNumTextureUnitStates())
                        targetpass->getTextureUnitState(static_cast<unsigned short>(slot))
                            ->setTextureName(getSourceForTex(input.name, input.mrtIndex));
                    else
                        warn(mCompositor, "material " + srcmat->getName() + " texture unit " + std::to_string(slot) +
                                              " out of bounds");
                }
            }
            mat->load();
            RSQuadOperation* op = new RSQuadOperation(this, pass->getIdentifier(), mat);
            queueRenderSystemOp(finalState, op);
            Real left, top, right, bottom;
            if (pass->getQuadCorners(left, top, right, bottom)) op->setQuadCorners(left, top, right, bottom);
            op->setQuadFarCorners(pass->getQuadFarCorners(), pass->getQuadFarCornersViewSpace());
            break;
        }
        case CompositionPass::PT_RENDERCUSTOM: {
            CustomCompositionPass* custom = CompositorManager::getSingleton().getCustomCompositionPass(pass->getCustomType());
            queueRenderSystemOp(finalState, custom->createSystemOperation(this, pass));
            break;
        }
        }
    }
}

// ---- texture names ------------------------------------------------------------------------

CompositorInstance* CompositorInstance::resolveReference(const CompositionTechnique::TextureDefinition* def,
                                                         const char* source,
                                                         CompositionTechnique::TextureDefinition** refDef) {
    CompositorInstance* refInst = mChain->getCompositor(def->refCompName);
    if (!refInst) ZORV_EXCEPT(Exception::ERR_ITEM_NOT_FOUND, "Referencing non-existent compositor", source);
    CompositionTechnique* refTech = refInst->getCompositor()->getSupportedTechnique(refInst->getScheme());
    *refDef = refTech ? refTech->getTextureDefinition(def->refTexName) : nullptr;
    if (!*refDef) ZORV_EXCEPT(Exception::ERR_ITEM_NOT_FOUND, "Referencing non-existent compositor texture", source);
    if ((*refDef)->scope == CompositionTechnique::TS_CHAIN) {
        // The first instance of that compositor must be enabled and render before this one.
        bool beforeUs = false;
        for (size_t i = 0; i < mChain->getNumCompositors(); ++i) {
            CompositorInstance* inst = mChain->getCompositor(i);
            if (inst == refInst) {
                beforeUs = true;
                break;
            }
            if (inst == this) break;
        }
        if (!refInst->getEnabled())
            ZORV_EXCEPT(Exception::ERR_INVALID_STATE, "Referencing inactive compositor texture", source);
        if (!beforeUs)
            ZORV_EXCEPT(Exception::ERR_INVALID_STATE, "Referencing compositor that is later in the chain", source);
    } else if ((*refDef)->scope == CompositionTechnique::TS_LOCAL) {
        ZORV_EXCEPT(Exception::ERR_INVALID_PARAMETERS, "Referencing local compositor texture", source);
    }
    return refInst;
}

const String& CompositorInstance::getSourceForTex(const String& name, size_t mrtIndex) {
    const char* source = "CompositorInstance::getSourceForTex";
    CompositionTechnique::TextureDefinition* def = mTechnique->getTextureDefinition(name);
    if (!def) ZORV_EXCEPT(Exception::ERR_INVALID_PARAMETERS, "Non-existent local texture name", source);
    if (!def->refCompName.empty()) {
        CompositionTechnique::TextureDefinition* refDef = nullptr;
        CompositorInstance* refInst = resolveReference(def, source, &refDef);
        if (refDef->scope == CompositionTechnique::TS_CHAIN) return refInst->getSourceForTex(def->refTexName, mrtIndex);
        return refInst->getCompositor()->getTextureInstanceName(def->refTexName, mrtIndex);
    }
    auto it = mLocalTextures.find(def->formatList.size() > 1 ? getMRTTexLocalName(name, mrtIndex) : name);
    if (it == mLocalTextures.end())
        ZORV_EXCEPT(Exception::ERR_INVALID_PARAMETERS, "Non-existent local texture name", source);
    return it->second->getName();
}

RenderTarget* CompositorInstance::getTargetForTex(const String& name) {
    const char* source = "CompositorInstance::getTargetForTex";
    auto tex = mLocalTextures.find(name);
    if (tex != mLocalTextures.end()) return tex->second->getBuffer()->getRenderTarget();
    auto mrt = mLocalMRTs.find(name);
    if (mrt != mLocalMRTs.end()) return mrt->second;
    CompositionTechnique::TextureDefinition* def = mTechnique->getTextureDefinition(name);
    if (def && !def->refCompName.empty()) {
        CompositionTechnique::TextureDefinition* refDef = nullptr;
        CompositorInstance* refInst = resolveReference(def, source, &refDef);
        if (refDef->scope == CompositionTechnique::TS_CHAIN) return refInst->getTargetForTex(def->refTexName);
        return refInst->getCompositor()->getRenderTarget(def->refTexName);
    }
    ZORV_EXCEPT(Exception::ERR_INVALID_PARAMETERS, "Non-existent local texture name", source);
}

} // namespace Zorv
