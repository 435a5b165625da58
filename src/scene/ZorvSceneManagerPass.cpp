// Pass set-up and the draw of one renderable: light iteration, scissoring, clip planes, GPU parameters.
#include "ZorvSceneManager.h"

#include <algorithm>
#include <cmath>

#include "ZorvAutoParamDataSource.h"
#include "ZorvCamera.h"
#include "ZorvCompositorChain.h"
#include "ZorvCompositorInstance.h"
#include "ZorvException.h"
#include "ZorvGpuProgram.h"
#include "ZorvGpuProgramParams.h"
#include "ZorvLight.h"
#include "ZorvMaterial.h"
#include "ZorvPass.h"
#include "ZorvRenderOperation.h"
#include "ZorvRenderSystem.h"
#include "ZorvRenderSystemCapabilities.h"
#include "ZorvRenderable.h"
#include "ZorvRoot.h"
#include "ZorvSphere.h"
#include "ZorvTechnique.h"
#include "ZorvTextureUnitState.h"
#include "ZorvViewport.h"

namespace Zorv {

namespace {

// A missing render system or missing capabilities count as an absent feature, so callers can pass
// their pointer without testing it first.
bool hasCapability(const RenderSystem* rs, Capabilities c) {
    const RenderSystemCapabilities* caps = rs ? rs->getCapabilities() : nullptr;
    return caps && caps->hasCapability(c);
}

/// Whether a world matrix scales (a basis column whose squared length is not 1).
bool hasScale(const Matrix4& m) {
    // Comparing squared lengths avoids a square root. A scale of 2 along one axis gives 4 and
    // returns true, while the tolerance of 1e-4 absorbs the rounding left in a pure rotation.
    for (int c = 0; c < 3; ++c) {
        const Real len = m[0][c] * m[0][c] + m[1][c] * m[1][c] + m[2][c] * m[2][c];
        if (std::fabs(len - 1.0f) > 1e-4f) return true;
    }
    return false;
}

// A negative determinant means the matrix mirrors, which reverses the winding of triangles. Two
// mirrored axes cancel out: scale (-1, 1, 1) gives -1 and true, scale (-1, -1, 1) gives 1 and
// false.
bool hasNegativeScale(const Matrix4& m) {
    if (!m.isAffine()) return m.determinant() < 0;
    // An affine matrix's determinant is its upper 3x3 part's: a sixth of the work.
    const Real det = m[0][0] * (m[1][1] * m[2][2] - m[1][2] * m[2][1]) -
                     m[0][1] * (m[1][0] * m[2][2] - m[1][2] * m[2][0]) +
                     m[0][2] * (m[1][0] * m[2][1] - m[1][1] * m[2][0]);
    return det < 0;
}

/// Puts back the auto parameter source's camera and viewport when a manual render ends.
struct AutoParamScope {
    AutoParamDataSource* source;
    const Camera* camera;
    bool cameraRelative;
    const Viewport* viewport;
    // Null if the caller leaves the scene manager's viewport alone. Otherwise savedViewport is
    // written back through it, even when the saved value is null.
    Viewport** currentViewport;
    Viewport* savedViewport;
    // Working from the destructor covers early exits too, such as an exception thrown during the
    // draw and caught further up.
    ~AutoParamScope() {
        if (camera) source->setCurrentCamera(camera, cameraRelative);
        if (viewport) source->setCurrentViewport(viewport);
        if (currentViewport) *currentViewport = savedViewport;
    }
};

} // namespace

// Returns the pass whose state was chosen, which can differ from the argument after late material
// resolving or shadow derivation. _injectRenderWithPass draws with the returned pass for that
// reason.
const Pass* SceneManager::_setPass(const Pass* pass, bool evenIfSuppressed, bool shadowDerivation) {
    RenderSystem* rs = mDestRenderSystem;
    if (mLateMaterialResolving) {
        // The material's current best technique decides which pass of this index is drawn.
        Technique* lateTech = pass->getParent()->getParent()->getBestTechnique();
        // If the best technique has no pass of this index, the argument stays in use.
        // validatePassForRendering refuses such a pass.
        if (lateTech && lateTech->getNumPasses() > pass->getIndex()) pass = lateTech->getPass(pass->getIndex());
    }
    // The return sits after the late resolving, so the caller still gets the resolved pass
    // although no state is sent.
    if (mSuppressRenderStateChanges && !evenIfSuppressed) return pass;
    if (!rs) return pass;

    // The substitute has to be chosen before any state is sent, because the programs, blending and
    // textures below are read from it.
    if (shadowDerivation) {
        if (mIlluminationStage == IRS_RENDER_TO_TEXTURE) {
            pass = deriveShadowCasterPass(pass);
        } else if (mIlluminationStage == IRS_RENDER_RECEIVER_PASS) {
            pass = deriveShadowReceiverPass(pass);
        }
    }

    mAutoParamDataSource->setCurrentPass(pass);

    // Fixed-function surface, light and fog state is needed when no program takes over, so both
    // flags start true. A vertex program can turn off the first and a fragment program the second.
    bool passSurfaceAndLightParams = true;
    bool passFogParams = true;
    if (pass->hasVertexProgram()) {
        bindGpuProgram(pass->getVertexProgram()->_getBindingDelegate());
        passSurfaceAndLightParams = pass->getVertexProgram()->getPassSurfaceAndLightStates();
    } else if (rs->isGpuProgramBound(GPT_VERTEX_PROGRAM)) {
        // A program left over from the previous pass would otherwise go on running for a pass that
        // has none.
        rs->unbindGpuProgram(GPT_VERTEX_PROGRAM);
    }
    if (pass->hasGeometryProgram()) {
        bindGpuProgram(pass->getGeometryProgram()->_getBindingDelegate());
    } else if (rs->isGpuProgramBound(GPT_GEOMETRY_PROGRAM)) {
        rs->unbindGpuProgram(GPT_GEOMETRY_PROGRAM);
    }

    if (passSurfaceAndLightParams) {
        if (pass->getLightingEnabled()) {
            rs->_setSurfaceParams(pass->getAmbient(), pass->getDiffuse(), pass->getSpecular(),
                                  pass->getSelfIllumination(), pass->getShininess(), pass->getVertexColourTracking());
        }
        // The switch is sent for unlit passes as well, or lighting would stay on from an earlier
        // lit pass. The surface colours above matter just for lit ones.
        rs->setLightingEnabled(pass->getLightingEnabled());
    }

    if (pass->hasFragmentProgram()) {
        bindGpuProgram(pass->getFragmentProgram()->_getBindingDelegate());
        passFogParams = pass->getFragmentProgram()->getPassFogStates();
    } else if (rs->isGpuProgramBound(GPT_FRAGMENT_PROGRAM)) {
        rs->unbindGpuProgram(GPT_FRAGMENT_PROGRAM);
    }
    if (passFogParams) {
        if (pass->getFogOverride()) {
            rs->_setFog(pass->getFogMode(), pass->getFogColour(), pass->getFogDensity(), pass->getFogStart(),
                        pass->getFogEnd());
        } else {
            rs->_setFog(mFogMode, mFogColour, mFogDensity, mFogStart, mFogEnd);
        }
    }
    // The parameter source gets the scene's fog even when the pass overrides it. The override thus
    // affects the fixed-function fog above but not programs that read fog from the source.
    mAutoParamDataSource->setFog(mFogMode, mFogColour, mFogDensity, mFogStart, mFogEnd);

    // Separate factors come first, then shared factors with separate operations, then plain
    // blending. Where the pass has no alpha setting of its own, the colour setting is repeated for
    // alpha.
    if (pass->hasSeparateSceneBlending()) {
        rs->_setSeparateSceneBlending(pass->getSourceBlendFactor(), pass->getDestBlendFactor(),
                                      pass->getSourceBlendFactorAlpha(), pass->getDestBlendFactorAlpha(),
                                      pass->getSceneBlendingOperation(),
                                      pass->hasSeparateSceneBlendingOperations()
                                          ? pass->getSceneBlendingOperationAlpha()
                                          : pass->getSceneBlendingOperation());
    } else if (pass->hasSeparateSceneBlendingOperations()) {
        rs->_setSeparateSceneBlending(pass->getSourceBlendFactor(), pass->getDestBlendFactor(),
                                      pass->getSourceBlendFactor(), pass->getDestBlendFactor(),
                                      pass->getSceneBlendingOperation(), pass->getSceneBlendingOperationAlpha());
    } else {
        rs->_setSceneBlending(pass->getSourceBlendFactor(), pass->getDestBlendFactor(),
                              pass->getSceneBlendingOperation());
    }

    rs->_setPointParameters(pass->getPointSize(), pass->isPointAttenuationEnabled(),
                            pass->getPointAttenuationConstant(), pass->getPointAttenuationLinear(),
                            pass->getPointAttenuationQuadratic(), pass->getPointMinSize(), pass->getPointMaxSize());
    if (hasCapability(rs, RSC_POINT_SPRITES)) rs->_setPointSpritesEnabled(pass->getPointSpritesEnabled());

    size_t unit = 0;
    Pass::ConstTextureUnitStateIterator texIter = pass->getTextureUnitStateIterator();
    while (texIter.hasMoreElements()) {
        const TextureUnitState* pTex = texIter.getNext();
        if (mIlluminationStage == IRS_NONE && pass->hasVertexProgram()) {
            // Programs read projectors through the auto parameters.
            const TextureUnitState::EffectMap& effects = pTex->getEffects();
            // The projector is stored under the unit's position in the pass, the same index that
            // _setTextureUnitSettings receives below.
            auto effi = effects.find(TextureUnitState::ET_PROJECTIVE_TEXTURE);
            if (effi != effects.end()) mAutoParamDataSource->setTextureProjector(effi->second.frustum, unit);
        }
        if (pTex->getContentType() == TextureUnitState::CONTENT_COMPOSITOR) {
            // Compositor textures come from the chain rendering this viewport.
            if (!mActiveCompositorChain)
                ZORV_EXCEPT(Exception::ERR_INVALID_STATE,
                            "A pass that wishes to reference a compositor texutre attempted to render in a pipeline "
                            "without a compositor",
                            "SceneManager::_setPass");
            CompositorInstance* refComp = mActiveCompositorChain->getCompositor(pTex->getReferencedCompositorName());
            if (!refComp)
                ZORV_EXCEPT(Exception::ERR_ITEM_NOT_FOUND, "Invalid compositor content_type compositor name",
                            "SceneManager::_setPass");
            TexturePtr refTex =
                refComp->getTextureInstance(pTex->getReferencedTextureName(), pTex->getReferencedMRTIndex());
            if (refTex.isNull())
                ZORV_EXCEPT(Exception::ERR_ITEM_NOT_FOUND, "Invalid compositor content_type texture name",
                            "SceneManager::_setPass");
            // The compositor's texture is known at draw time, so it is written into the otherwise
            // const unit. This must happen before the unit is sent, or the old texture would be
            // bound.
            const_cast<TextureUnitState*>(pTex)->_setTexturePtr(refTex);
        }
        rs->_setTextureUnitSettings(unit, *const_cast<TextureUnitState*>(pTex));
        ++unit;
    }
    // Higher units may still hold textures of the previous pass. With two units in this pass, 0
    // and 1 are set above and disabling starts at 2.
    rs->_disableTextureUnitsFrom(pass->getNumTextureUnitStates());

    rs->_setDepthBufferFunction(pass->getDepthFunction());
    rs->_setDepthBufferCheckEnabled(pass->getDepthCheckEnabled());
    rs->_setDepthBufferWriteEnabled(pass->getDepthWriteEnabled());
    rs->_setDepthBias(pass->getDepthBiasConstant(), pass->getDepthBiasSlopeScale());
    rs->_setAlphaRejectSettings(pass->getAlphaRejectFunction(), pass->getAlphaRejectValue(),
                                pass->isAlphaToCoverageEnabled());
    const bool colWrite = pass->getColourWriteEnabled();
    rs->_setColourBufferWriteEnabled(colWrite, colWrite, colWrite, colWrite);

    // Kept as well as sent, because renderSingleObject starts from this mode when it decides on
    // culling for each object.
    mPassCullingMode = pass->getCullingMode();
    rs->_setCullingMode(mPassCullingMode);

    rs->setShadingType(pass->getShadingMode());
    rs->_setPolygonMode(pass->getPolygonMode());
    mAutoParamDataSource->setPassNumber(pass->getIndex());
    // A new pass can change global parameters even when the same programs stay in use. The bit
    // remains set until updateGpuProgramParameters uploads them.
    mGpuParamsDirty |= GPV_GLOBAL;
    return pass;
}

// Calls the two steps in the order they need, state first and draw second. With false for
// scissoring and clipping, the draw is not limited to the lights' reach.
void SceneManager::_injectRenderWithPass(Pass* pass, Renderable* rend, bool shadowDerivation, bool doLightIteration,
                                         const LightList* manualLightList) {
    const Pass* used = _setPass(pass, false, shadowDerivation);
    renderSingleObject(rend, used, false, doLightIteration, manualLightList);
}

// While shadow casters, modulative receivers or suppressed state changes are being rendered, a
// material is drawn with its first pass alone. Further passes would repeat the same geometry, so
// an index above 0 is refused. The rule applies if the viewport shows shadows and they are not
// suppressed.
bool SceneManager::validatePassForRendering(const Pass* pass) {
    const bool vpShadows = mCurrentViewport && mCurrentViewport->getShadowsEnabled();
    if (!mSuppressShadows && vpShadows &&
        ((isShadowTechniqueModulative() && mIlluminationStage == IRS_RENDER_RECEIVER_PASS) ||
         mIlluminationStage == IRS_RENDER_TO_TEXTURE || mSuppressRenderStateChanges) &&
        pass->getIndex() > 0) {
        return false;
    }
    if (mLateMaterialResolving) {
        Technique* lateTech = pass->getParent()->getParent()->getBestTechnique();
        if (!lateTech || lateTech->getNumPasses() <= pass->getIndex()) return false;
    }
    return true;
}

// Filters objects for texture shadows and accepts the rest. With self-shadowing off, a caster is
// left out of the receiver stage so that it does not receive its own shadow.
bool SceneManager::validateRenderableForRendering(const Pass* pass, const Renderable* rend) {
    const bool vpShadows = mCurrentViewport && mCurrentViewport->getShadowsEnabled();
    if (mSuppressShadows || !vpShadows || !isShadowTechniqueTextureBased()) return true;
    if (mIlluminationStage == IRS_RENDER_RECEIVER_PASS && rend->getCastsShadows() && !mShadowTextureSelfShadow)
        return false;
    if (((isShadowTechniqueModulative() && mIlluminationStage == IRS_RENDER_RECEIVER_PASS) ||
         mIlluminationStage == IRS_RENDER_TO_TEXTURE || mSuppressRenderStateChanges) &&
        pass->getIndex() > 0)
        return false;
    return true;
}

// Expects _setPass to have run, since it relies on mPassCullingMode and on the bound programs.
// Matrices and per-object state are set once, then there is one draw for each group of lights, or
// a single draw if the pass does not iterate over lights.
void SceneManager::renderSingleObject(Renderable* rend, const Pass* pass, bool lightScissoringClipping,
                                      bool doLightIteration, const LightList* manualLightList) {
    RenderSystem* rs = mDestRenderSystem;
    if (!rs) return;

    RenderOperation ro;
    rend->getRenderOperation(ro);
    ro.srcRenderable = rend;

    GpuProgram* vprog = pass->hasVertexProgram() ? pass->getVertexProgram().get() : nullptr;
    const bool passTransformState = vprog ? vprog->getPassTransformStates() : true;

    const unsigned short numMatrices = rend->getNumWorldTransforms();
    // Keeps at least 256 elements, so mTempXform[0] exists even for a renderable without
    // transforms. One with 300 transforms makes the buffer grow to 300.
    if (mTempXform.size() < std::max<size_t>(256, numMatrices)) mTempXform.resize(std::max<size_t>(256, numMatrices));
    if (numMatrices > 0) {
        rend->getWorldTransforms(mTempXform.data());
        if (mCameraRelativeRendering && !rend->getUseIdentityView()) {
            for (unsigned short i = 0; i < numMatrices; ++i) {
                Vector3 trans = mTempXform[i].getTrans();
                // Subtracting the camera's position keeps the numbers small and so preserves
                // precision: an object at x = 100010 seen from 100000 is sent as 10. Under an
                // identity view the camera plays no part, so such matrices are left alone.
                mTempXform[i].setTrans(trans - mCameraRelativePosition);
            }
        }
        if (passTransformState) {
            if (numMatrices > 1) {
                rs->_setWorldMatrices(mTempXform.data(), numMatrices);
            } else {
                rs->_setWorldMatrix(mTempXform[0]);
            }
        }
    } else {
        // Nothing to read the first matrix from: the identity stands in.
        mTempXform[0] = Matrix4::IDENTITY;
    }
    // Needs a matching resetViewProjMode with the same flag. Both ways out of the method from here
    // on make that call, so the loop below must be left with break and not with return.
    useRenderableViewProjMode(rend, passTransformState);
    mGpuParamsDirty |= GPV_PER_OBJECT;

    // With state changes suppressed, the object is drawn once with whatever state is already set.
    // Lights, culling, polygon mode and program parameters are not touched.
    if (mSuppressRenderStateChanges) {
        fireRenderSingleObject(rend, pass, mAutoParamDataSource, nullptr, true);
        rs->setCurrentPassIterationCount(1);
        if (rend->preRender(this, rs)) rs->_render(ro);
        rend->postRender(this, rs);
        resetViewProjMode(passTransformState);
        return;
    }

    bool passSurfaceAndLightParams = true;
    if (pass->isProgrammable()) {
        mAutoParamDataSource->setCurrentRenderable(rend);
        mAutoParamDataSource->setWorldMatrices(mTempXform.data(), numMatrices);
        if (vprog) passSurfaceAndLightParams = vprog->getPassSurfaceAndLightStates();
    }

    // Texture coordinates generated relative to the view change with the view: send them again.
    {
        size_t unit = 0;
        Pass::ConstTextureUnitStateIterator texIter = pass->getTextureUnitStateIterator();
        while (texIter.hasMoreElements()) {
            TextureUnitState* tu = const_cast<TextureUnitState*>(texIter.getNext());
            if (tu->hasViewRelativeTextureCoordinateGeneration()) rs->_setTextureUnitSettings(unit, *tu);
            ++unit;
        }
    }

    // Scaling changes the length of normals and with it the lighting. Normalising costs extra
    // work, so it is asked for when the pass or the scene wants it and the first matrix really
    // scales.
    rs->setNormaliseNormals((pass->getNormaliseNormals() || mNormaliseNormalsOnScale) && hasScale(mTempXform[0]));

    if (mFlipCullingOnNegativeScale) {
        CullingMode cullMode = mPassCullingMode;
        if (hasNegativeScale(mTempXform[0])) {
            if (cullMode == CULL_CLOCKWISE) {
                cullMode = CULL_ANTICLOCKWISE;
            } else if (cullMode == CULL_ANTICLOCKWISE) {
                cullMode = CULL_CLOCKWISE;
            }
        }
        // Comparing with the render system's current mode also undoes an earlier flip: after a
        // mirrored object, the next ordinary one gets the pass's own mode back. A mode other than
        // the two directions is not swapped.
        if (cullMode != rs->_getCullingMode()) rs->_setCullingMode(cullMode);
    }

    PolygonMode reqMode = pass->getPolygonMode();
    if (pass->getPolygonModeOverrideable() && rend->getPolygonModeOverrideable() && mCameraInProgress) {
        const PolygonMode camMode = mCameraInProgress->getPolygonMode();
        // The camera can move the mode down in enumeration order but not up, and both the pass and
        // the renderable must permit it.
        if (camMode < reqMode) reqMode = camMode;
    }
    rs->_setPolygonMode(reqMode);

    // When preRender returns false the draw is skipped but postRender still runs, so the two calls
    // stay paired.
    auto draw = [&]() {
        if (rend->preRender(this, rs)) rs->_render(ro);
        rend->postRender(this, rs);
    };

    if (doLightIteration) {
        const LightList& rendLightList = rend->getLights();
        const bool iteratePerLight = pass->getIteratePerLight();
        // Signed: a start light past the list must not wrap around.
        long lightsLeft = 1;
        // With 10 lights, start light 2 and a maximum of 8, the count is min(10 - 2, 8) = 8. With
        // one light and start light 2 it is -1, and the loop does not run. A pass that does not
        // iterate keeps 1 and goes round once.
        if (iteratePerLight) {
            lightsLeft = std::min<long>(static_cast<long>(rendLightList.size()) - pass->getStartLight(),
                                        pass->getMaxSimultaneousLights());
        }
        size_t lightIndex = pass->getStartLight();
        size_t depthInc = 0;
        const LightList* pLightListToUse;

        while (lightsLeft > 0) {
            if (iteratePerLight) {
                const size_t slots = pass->getEffectiveLightCountPerIteration();
                mLocalLightList.resize(slots);
                size_t destIndex = 0;
                // Fills the slots for one draw. With 8 lights left and 3 slots, the draws get 3, 3
                // and 2 lights. A light of the wrong type takes no slot but still uses up one of
                // lightsLeft.
                while (destIndex < slots && lightsLeft > 0 && lightIndex < rendLightList.size()) {
                    Light* currLight = rendLightList[lightIndex++];
                    --lightsLeft;
                    if (pass->getRunOnlyForOneLightType() && pass->getOnlyLightType() != currLight->getType())
                        continue;
                    mLocalLightList[destIndex++] = currLight;
                }
                if (destIndex < slots) {
                    // The lights ran out before the slots filled.
                    mLocalLightList.resize(destIndex);
                    lightsLeft = 0;
                }
                // Filtering by type can leave no light at all, and a per-light pass draws nothing
                // then.
                if (mLocalLightList.empty()) break;
                // The same list object is refilled for each group. Without this call its old hash
                // could make useLights take the new lights for the previous ones and skip sending
                // them.
                mLocalLightList.dirtyHash();
                pLightListToUse = &mLocalLightList;
            } else {
                // The renderable's own list can be used directly if the pass starts at light 0 and
                // allows 8. Otherwise the wanted range is copied: with 6 lights, start light 1 and
                // a maximum of 4, lights 1 to 4 are taken.
                if (pass->getStartLight() || pass->getMaxSimultaneousLights() != 8) {
                    // A pass that starts beyond the last light is left out. One with start light 0
                    // is drawn even when no light reaches the object.
                    if (pass->getStartLight() && pass->getStartLight() >= rendLightList.size()) break;
                    mLocalLightList.clear();
                    for (size_t i = pass->getStartLight();
                         i < rendLightList.size() && mLocalLightList.size() < pass->getMaxSimultaneousLights(); ++i) {
                        mLocalLightList.push_back(rendLightList[i]);
                    }
                    mLocalLightList.dirtyHash();
                    pLightListToUse = &mLocalLightList;
                } else {
                    pLightListToUse = &rendLightList;
                }
                lightsLeft = 0;
            }

            fireRenderSingleObject(rend, pass, mAutoParamDataSource, pLightListToUse, mSuppressRenderStateChanges);
            if (pass->isProgrammable()) useLightsGpuProgram(pass, pLightListToUse);
            if (passSurfaceAndLightParams && pass->getLightingEnabled())
                useLights(*pLightListToUse, pass->getMaxSimultaneousLights());

            ClipResult scissored = CLIPPED_NONE;
            ClipResult clipped = CLIPPED_NONE;
            if (lightScissoringClipping && (pass->getLightScissoringEnabled() || pass->getLightClipPlanesEnabled())) {
                // Drawing limited to the lights' reach has no area to cover without lights.
                if (pLightListToUse->empty()) continue;
                if (pass->getLightScissoringEnabled()) scissored = buildAndSetScissor(*pLightListToUse, mCameraInProgress);
                if (pass->getLightClipPlanesEnabled()) clipped = buildAndSetLightClip(*pLightListToUse);
                // One test may have changed the render system before the other rejected the draw,
                // so that change is undone before going on. Skipped groups do not advance
                // depthInc.
                if (scissored == CLIPPED_ALL || clipped == CLIPPED_ALL) {
                    if (scissored == CLIPPED_SOME) resetScissor();
                    if (clipped == CLIPPED_SOME) resetLightClip();
                    continue;
                }
            }

            rs->setCurrentPassIterationCount(pass->getPassIterationCount());
            if (pass->getIterationDepthBias() != 0.0f) {
                // Each iteration is pushed further by the iteration bias. With a constant bias of
                // 1, an iteration bias of 0.5 and 2 iterations per draw, depthInc goes 0, 2, 4 and
                // successive draws start from 1, 2 and 3.
                const float depthBiasBase =
                    pass->getDepthBiasConstant() + pass->getIterationDepthBias() * static_cast<float>(depthInc);
                rs->_setDepthBias(depthBiasBase, pass->getDepthBiasSlopeScale());
                rs->setDeriveDepthBias(true, depthBiasBase, pass->getIterationDepthBias(),
                                       pass->getDepthBiasSlopeScale());
            } else {
                rs->setDeriveDepthBias(false);
            }
            depthInc += pass->getPassIterationCount();

            // Comes last before the draw, so that changes marked dirty by the object, the pass and
            // the lights go up together.
            updateGpuProgramParameters(pass);
            draw();

            if (scissored == CLIPPED_SOME) resetScissor();
            if (clipped == CLIPPED_SOME) resetLightClip();
        }
    } else {
        // Here the caller chooses the lights, and null means that none are set. A pass for one
        // light type is skipped without a list, or if the list's single light has another type.
        // The type is not checked for longer lists.
        bool skip = false;
        if (pass->getRunOnlyForOneLightType()) {
            if (!manualLightList ||
                (manualLightList->size() == 1 && manualLightList->at(0)->getType() != pass->getOnlyLightType()))
                skip = true;
        }
        if (!skip) {
            fireRenderSingleObject(rend, pass, mAutoParamDataSource, manualLightList, mSuppressRenderStateChanges);
            if (manualLightList) {
                if (pass->isProgrammable()) useLightsGpuProgram(pass, manualLightList);
                if (passSurfaceAndLightParams && pass->getLightingEnabled())
                    useLights(*manualLightList, pass->getMaxSimultaneousLights());
            }
            ClipResult scissored = CLIPPED_NONE;
            ClipResult clipped = CLIPPED_NONE;
            if (manualLightList && lightScissoringClipping) {
                if (pass->getLightScissoringEnabled()) scissored = buildAndSetScissor(*manualLightList, mCameraInProgress);
                if (pass->getLightClipPlanesEnabled()) clipped = buildAndSetLightClip(*manualLightList);
            }
            // The draw is skipped if either test rejects it, but the resets below still run, since
            // the other test may have set its limits.
            if (scissored != CLIPPED_ALL && clipped != CLIPPED_ALL) {
                rs->setCurrentPassIterationCount(pass->getPassIterationCount());
                updateGpuProgramParameters(pass);
                draw();
            }
            if (scissored == CLIPPED_SOME) resetScissor();
            if (clipped == CLIPPED_SOME) resetLightClip();
        }
    }
    resetViewProjMode(passTransformState);
}

// The flag says whether matrices go to the render system directly. Programs read theirs from the
// parameters, so the global group is marked dirty in either case. The two member flags tell
// resetViewProjMode what to undo.
void SceneManager::useRenderableViewProjMode(const Renderable* pRend, bool fixedFunction) {
    RenderSystem* rs = mDestRenderSystem;
    if (pRend->getUseIdentityView()) {
        if (fixedFunction) setViewMatrix(Matrix4::IDENTITY);
        mGpuParamsDirty |= GPV_GLOBAL;
        mResetIdentityView = true;
    }
    if (pRend->getUseIdentityProjection()) {
        if (fixedFunction) {
            Matrix4 mat;
            // Even the identity has to pass through the conversion, because render systems differ
            // in their projection conventions.
            rs->_convertProjectionMatrix(Matrix4::IDENTITY, mat);
            rs->_setProjectionMatrix(mat);
        }
        mGpuParamsDirty |= GPV_GLOBAL;
        mResetIdentityProj = true;
    }
}

// Does nothing unless the last renderable asked for an identity matrix. Marking the global
// parameters dirty makes the next programmable draw upload the usual matrices again.
void SceneManager::resetViewProjMode(bool fixedFunction) {
    if (mResetIdentityView) {
        if (fixedFunction) setViewMatrix(mCachedViewMatrix);
        mGpuParamsDirty |= GPV_GLOBAL;
        mResetIdentityView = false;
    }
    if (mResetIdentityProj) {
        if (fixedFunction && mCameraInProgress) mDestRenderSystem->_setProjectionMatrix(mCameraInProgress->getProjectionMatrixRS());
        mGpuParamsDirty |= GPV_GLOBAL;
        mResetIdentityProj = false;
    }
}

// Changes of view should go through here and not straight to the render system, so that the
// remembered light hash stays in step with the view.
void SceneManager::setViewMatrix(const Matrix4& m) {
    mDestRenderSystem->_setViewMatrix(m);
    // View-space lights must be sent again under the new view.
    if (mDestRenderSystem->areFixedFunctionLightsInViewSpace()) mLastLightHash = 0;
}

// Skips the call when the same lights were sent last with the same limit. The limit is compared
// too, because one list may be used by a pass that allows 8 lights and then by one that allows 2.
void SceneManager::useLights(const LightList& lights, unsigned short limit) {
    if (!mDestRenderSystem) return;
    if (lights.getHash() != mLastLightHash || limit != mLastLightLimit) {
        mDestRenderSystem->_useLights(lights, limit);
        mLastLightHash = lights.getHash();
        mLastLightLimit = limit;
    }
}

// Remembers its own hash, apart from the one in useLights, since fixed-function lights and program
// parameters can be out of date independently.
void SceneManager::useLightsGpuProgram(const Pass* /*pass*/, const LightList* lights) {
    if (lights->getHash() != mLastLightHashGpuProgram) {
        mAutoParamDataSource->setCurrentLightList(lights);
        mGpuParamsDirty |= GPV_LIGHTS;
        mLastLightHashGpuProgram = lights->getHash();
    }
}

void SceneManager::bindGpuProgram(GpuProgram* prog) {
    // A newly bound program needs every parameter.
    mLastLightHashGpuProgram = 1;
    // Sets the low sixteen bits, so the parameter groups within that mask count as changed.
    // Together with the reset hash, this makes the next light list be handed over even if the
    // lights are the same.
    mGpuParamsDirty = 0xFFFF;
    mDestRenderSystem->bindGpuProgram(prog);
}

// For a fixed-function pass the dirty bits are kept, so the changes wait for a later programmable
// one. The automatic values are computed before binding, because binding sends them. The mask is
// cleared after the stages in use have received it.
void SceneManager::updateGpuProgramParameters(const Pass* pass) {
    if (!pass->isProgrammable() || !mGpuParamsDirty) return;
    const_cast<Pass*>(pass)->_updateAutoParams(mAutoParamDataSource, mGpuParamsDirty);
    if (pass->hasVertexProgram())
        mDestRenderSystem->bindGpuProgramParameters(GPT_VERTEX_PROGRAM, pass->getVertexProgramParameters(),
                                                    mGpuParamsDirty);
    if (pass->hasGeometryProgram())
        mDestRenderSystem->bindGpuProgramParameters(GPT_GEOMETRY_PROGRAM, pass->getGeometryProgramParameters(),
                                                    mGpuParamsDirty);
    if (pass->hasFragmentProgram())
        mDestRenderSystem->bindGpuProgramParameters(GPT_FRAGMENT_PROGRAM, pass->getFragmentProgramParameters(),
                                                    mGpuParamsDirty);
    mGpuParamsDirty = 0;
}

// ---- light scissoring and clip planes ----------------------------------------------------

void SceneManager::checkCachedLightClippingInfo() {
    Root* root = Root::getSingletonPtr();
    // Lights and cameras may move between frames, so cached rectangles and planes last for one
    // frame number. Both getters call this before they touch their cache.
    const unsigned long frame = root ? root->getNextFrameNumber() : 0;
    if (frame != mLightClippingInfoMapFrameNumber) {
        mLightScissorCache.clear();
        mLightClipPlaneCache.clear();
        mLightClippingInfoMapFrameNumber = frame;
    }
}

// The rectangle depends on the view as well as on the light, so the key holds both. The returned
// reference points into the cache and must not be kept past the next clearing, by a new frame or
// by forgetLight.
const SceneManager::LightClippingInfo& SceneManager::getLightScissorRect(Light* l, const Camera* cam) {
    checkCachedLightClippingInfo();
    LightClippingInfo& info = mLightScissorCache[std::make_pair(static_cast<const Light*>(l), cam)];
    if (!info.scissorValid) {
        buildScissor(l, cam, info);
        info.scissorValid = true;
    }
    return info;
}

// A sphere with the light's range stands in for its volume, whatever its type. For a narrow
// spotlight the rectangle is therefore larger than the lit area, which costs some speed but cuts
// off nothing.
void SceneManager::buildScissor(const Light* l, const Camera* cam, LightClippingInfo& rect) {
    const Sphere sphere(l->getDerivedPosition(), l->getAttenuationRange());
    cam->projectSphere(sphere, &rect.scissorLeft, &rect.scissorTop, &rect.scissorRight, &rect.scissorBottom);
}

// CLIPPED_NONE means no limit was set, CLIPPED_ALL that nothing can be lit on screen, and
// CLIPPED_SOME that a scissor is active and the caller must call resetScissor after drawing.
SceneManager::ClipResult SceneManager::buildAndSetScissor(const LightList& ll, const Camera* cam) {
    if (!hasCapability(mDestRenderSystem, RSC_SCISSOR_TEST) || !cam) return CLIPPED_NONE;
    // The bounds start inside out so that the first light replaces them, after which they grow to
    // enclose each further light. An empty list leaves left at 1 and so ends in CLIPPED_ALL.
    Real left = 1, bottom = 1, right = -1, top = -1;
    for (Light* l : ll) {
        // A directional light has no position or range and reaches the whole screen, so one of
        // them in the list rules out a scissor.
        if (l->getType() == Light::LT_DIRECTIONAL) return CLIPPED_NONE;
        const LightClippingInfo& rect = getLightScissorRect(l, cam);
        left = std::min(left, rect.scissorLeft);
        bottom = std::min(bottom, rect.scissorBottom);
        right = std::max(right, rect.scissorRight);
        top = std::max(top, rect.scissorTop);
    }
    if (left >= 1 || right <= -1 || top <= -1 || bottom >= 1) return CLIPPED_ALL;
    // Bounds that cover the full range from -1 to 1 on both axes would cut nothing, so the scissor
    // is left off.
    if (left > -1 || right < 1 || bottom > -1 || top < 1) {
        const int iLeft = mCurrentViewport->getActualLeft();
        const int iTop = mCurrentViewport->getActualTop();
        const Real width = static_cast<Real>(mCurrentViewport->getActualWidth());
        const Real height = static_cast<Real>(mCurrentViewport->getActualHeight());
        // Converting a negative floating-point value to an unsigned type is undefined, so
        // positions left of or above the target become 0.
        const auto px = [](Real v) { return v > 0 ? static_cast<size_t>(v) : size_t(0); };
        // Maps -1..1 to pixels, with y turned over because pixel rows count downwards. In an 800
        // by 600 viewport at the origin, bounds of -0.5 to 0.5 on both axes give left 200, top
        // 150, right 600 and bottom 450.
        mDestRenderSystem->setScissorTest(true, px(iLeft + (left + 1) * 0.5f * width),
                                          px(iTop + (1 - top) * 0.5f * height),
                                          px(iLeft + (right + 1) * 0.5f * width),
                                          px(iTop + (1 - bottom) * 0.5f * height));
        return CLIPPED_SOME;
    }
    return CLIPPED_NONE;
}

void SceneManager::resetScissor() {
    if (hasCapability(mDestRenderSystem, RSC_SCISSOR_TEST)) mDestRenderSystem->setScissorTest(false);
}

// Planes are in world space, so the light alone is the key, without a camera. The reference points
// into the cache and lasts no longer than the entry.
const PlaneList& SceneManager::getLightClippingPlanes(Light* l) {
    checkCachedLightClippingInfo();
    LightClippingInfo& info = mLightClipPlaneCache[l];
    if (!info.clipPlanesValid) {
        buildLightClip(l, info.clipPlanes);
        info.clipPlanesValid = true;
    }
    return info.clipPlanes;
}

// After CLIPPED_SOME the caller must call resetLightClip, or the planes would also cut later
// draws.
SceneManager::ClipResult SceneManager::buildAndSetLightClip(const LightList& ll) {
    if (!hasCapability(mDestRenderSystem, RSC_USER_CLIP_PLANES)) return CLIPPED_NONE;
    if (ll.empty()) return CLIPPED_ALL;
    // One light's planes only: the union of several lights' volumes is not convex.
    if (ll.size() > 1) return CLIPPED_NONE;
    Light* l = ll[0];
    if (l->getType() == Light::LT_DIRECTIONAL) return CLIPPED_NONE;
    mDestRenderSystem->setClipPlanes(getLightClippingPlanes(l));
    return CLIPPED_SOME;
}

// Each plane faces inwards, so the space on the positive side of all of them is kept.
void SceneManager::buildLightClip(const Light* l, PlaneList& planes) {
    if (!hasCapability(mDestRenderSystem, RSC_USER_CLIP_PLANES)) return;
    planes.clear();
    const Vector3 pos = l->getDerivedPosition();
    const Real r = l->getAttenuationRange();
    switch (l->getType()) {
    case Light::LT_POINT:
        // Six planes form the cube around the light's sphere. For a light at x = 10 with range 5,
        // the first two stand at x = 5 and x = 15 and face each other.
        planes.push_back(Plane(Vector3::UNIT_X, pos + Vector3(-r, 0, 0)));
        planes.push_back(Plane(Vector3::NEGATIVE_UNIT_X, pos + Vector3(r, 0, 0)));
        planes.push_back(Plane(Vector3::UNIT_Y, pos + Vector3(0, -r, 0)));
        planes.push_back(Plane(Vector3::NEGATIVE_UNIT_Y, pos + Vector3(0, r, 0)));
        planes.push_back(Plane(Vector3::UNIT_Z, pos + Vector3(0, 0, -r)));
        planes.push_back(Plane(Vector3::NEGATIVE_UNIT_Z, pos + Vector3(0, 0, r)));
        break;
    case Light::LT_SPOTLIGHT: {
        // A copy: the light's own direction need not be unit length.
        Vector3 dir = l->getDerivedDirection();
        dir.normalise();
        // Two planes bound the spotlight along its direction: one through the light that cuts off
        // what lies behind it, and one at its range that faces back.
        planes.push_back(Plane(dir, pos));
        planes.push_back(Plane(-dir, pos + dir * r));
        Vector3 up = Vector3::UNIT_Y;
        // A light pointing straight up or down is parallel to the Y axis, and the cross product
        // below would be zero. The Z axis then serves as the helper.
        if (std::fabs(up.dotProduct(dir)) >= 1) up = Vector3::UNIT_Z;
        const Vector3 x = dir.crossProduct(up).normalisedCopy();
        const Vector3 y = x.crossProduct(dir).normalisedCopy();
        Quaternion q;
        // Builds the rotation from a local frame that looks along -Z, which is why the corner
        // vectors below have -r as their z component.
        q.FromAxes(x, y, -dir);
        // Half the outer angle gives the slope of each side. An outer angle of 90 degrees has a
        // tangent of 1, so with range 10 the corners lie 10 units to the sides at a distance of
        // 10.
        const Real t = Math::Tan(l->getSpotlightOuterAngle() * 0.5f);
        const Vector3 tl = q * Vector3(-r * t, r * t, -r);
        const Vector3 tr = q * Vector3(r * t, r * t, -r);
        const Vector3 bl = q * Vector3(-r * t, -r * t, -r);
        const Vector3 br = q * Vector3(r * t, -r * t, -r);
        // Each side plane passes through the light and two neighbouring corners. Taking the
        // corners in the order tl, tr, br, bl makes the normals point into the pyramid, and
        // swapping the factors of a product would keep the outside instead.
        planes.push_back(Plane(tl.crossProduct(tr).normalisedCopy(), pos));
        planes.push_back(Plane(tr.crossProduct(br).normalisedCopy(), pos));
        planes.push_back(Plane(br.crossProduct(bl).normalisedCopy(), pos));
        planes.push_back(Plane(bl.crossProduct(tl).normalisedCopy(), pos));
        break;
    }
    case Light::LT_DIRECTIONAL:
        break;
    }
}

void SceneManager::resetLightClip() {
    if (hasCapability(mDestRenderSystem, RSC_USER_CLIP_PLANES)) mDestRenderSystem->resetClipPlanes();
}

// ---- manual rendering ----------------------------------------------------------------------

void SceneManager::manualRender(RenderOperation* rend, Pass* pass, Viewport* vp, const Matrix4& worldMatrix,
                                const Matrix4& viewMatrix, const Matrix4& projMatrix, bool doBeginEndFrame) {
    RenderSystem* rs = mDestRenderSystem;
    if (!rs) return;
    if (vp) rs->_setViewport(vp);
    // Pass false when a frame is already open, so that this draw becomes part of it.
    if (doBeginEndFrame) rs->_beginFrame();
    rs->_setWorldMatrix(worldMatrix);
    setViewMatrix(viewMatrix);
    rs->_setProjectionMatrix(projMatrix);
    _setPass(pass, false, true);

    // The auto parameter source must not keep the temporary camera once we return.
    AutoParamScope restore{mAutoParamDataSource, mAutoParamDataSource->getCurrentCamera(), mCameraRelativeRendering,
                           mAutoParamDataSource->getCurrentViewport(), nullptr, nullptr};
    // Programs read the view and projection from a camera, so a temporary one carries the given
    // matrices. They then see the same values that were sent to the render system above.
    Camera dummyCam("", nullptr);
    if (pass->isProgrammable()) {
        if (vp) {
            mAutoParamDataSource->setCurrentViewport(vp);
            mAutoParamDataSource->setCurrentRenderTarget(vp->getTarget());
        }
        mAutoParamDataSource->setCurrentSceneManager(this);
        mAutoParamDataSource->setWorldMatrices(&worldMatrix, 1);
        dummyCam.setCustomViewMatrix(true, viewMatrix);
        dummyCam.setCustomProjectionMatrix(true, projMatrix);
        // False because the given view matrix is to be used as it is, without camera-relative
        // adjustment.
        mAutoParamDataSource->setCurrentCamera(&dummyCam, false);
        updateGpuProgramParameters(pass);
    }
    rs->_render(*rend);
    if (doBeginEndFrame) rs->_endFrame();
}

void SceneManager::manualRender(Renderable* rend, const Pass* pass, Viewport* vp, const Matrix4& viewMatrix,
                                const Matrix4& projMatrix, bool doBeginEndFrame, bool lightScissoringClipping,
                                bool doLightIteration, const LightList* manualLightList) {
    RenderSystem* rs = mDestRenderSystem;
    if (!rs) return;
    if (vp) rs->_setViewport(vp);
    if (doBeginEndFrame) rs->_beginFrame();
    setViewMatrix(viewMatrix);
    rs->_setProjectionMatrix(projMatrix);
    _setPass(pass, false, true);

    // This overload also saves mCurrentViewport, because it replaces it below for the draw.
    AutoParamScope restore{mAutoParamDataSource, mAutoParamDataSource->getCurrentCamera(), mCameraRelativeRendering,
                           mAutoParamDataSource->getCurrentViewport(), &mCurrentViewport, mCurrentViewport};
    Camera dummyCam("", nullptr);
    if (pass->isProgrammable()) {
        if (vp) {
            mAutoParamDataSource->setCurrentViewport(vp);
            mAutoParamDataSource->setCurrentRenderTarget(vp->getTarget());
        }
        mAutoParamDataSource->setCurrentSceneManager(this);
        dummyCam.setCustomViewMatrix(true, viewMatrix);
        dummyCam.setCustomProjectionMatrix(true, projMatrix);
        // Set before renderSingleObject, which uploads the program parameters itself. That is why
        // there is no separate update here as in the other overload.
        mAutoParamDataSource->setCurrentCamera(&dummyCam, false);
    }
    // buildAndSetScissor takes its pixel size from mCurrentViewport, so it must be the viewport
    // being drawn to. The scope object puts the former one back.
    mCurrentViewport = vp;
    renderSingleObject(rend, pass, lightScissoringClipping, doLightIteration, manualLightList);
    if (doBeginEndFrame) rs->_endFrame();
}

} // namespace Zorv
