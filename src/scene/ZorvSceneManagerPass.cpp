// Handing a pass's render state to the render system.
#include "ZorvSceneManager.h"

#include "ZorvPass.h"
#include "ZorvRenderSystem.h"

namespace Zorv {

void SceneManager::setFog(FogMode mode, const ColourValue& colour, Real expDensity, Real linearStart,
                          Real linearEnd) {
    mFogMode = mode;
    mFogColour = colour;
    mFogDensity = expDensity;
    mFogStart = linearStart;
    mFogEnd = linearEnd;
}

const Pass* SceneManager::_setPass(const Pass* pass, bool evenIfSuppressed, bool /*shadowDerivation*/) {
    RenderSystem* rs = mDestRenderSystem;
    if (!rs || !pass) return pass;
    if (mSuppressRenderStateChanges && !evenIfSuppressed) return pass;

    // Without a vertex program the fixed-function surface and lights apply.
    if (!pass->hasVertexProgram()) {
        if (pass->getLightingEnabled())
            rs->_setSurfaceParams(pass->getAmbient(), pass->getDiffuse(), pass->getSpecular(),
                                  pass->getSelfIllumination(), pass->getShininess(),
                                  pass->getVertexColourTracking());
        rs->setLightingEnabled(pass->getLightingEnabled());
    }

    if (!pass->hasFragmentProgram()) {
        if (pass->getFogOverride())
            rs->_setFog(pass->getFogMode(), pass->getFogColour(), pass->getFogDensity(), pass->getFogStart(),
                        pass->getFogEnd());
        else
            rs->_setFog(mFogMode, mFogColour, mFogDensity, mFogStart, mFogEnd);
    }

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
    const RenderSystemCapabilities* caps = rs->getCapabilities();
    if (caps && caps->hasCapability(RSC_POINT_SPRITES)) rs->_setPointSpritesEnabled(pass->getPointSpritesEnabled());

    size_t unit = 0;
    Pass::ConstTextureUnitStateIterator layers = pass->getTextureUnitStateIterator();
    while (layers.hasMoreElements()) rs->_setTextureUnitSettings(unit++, *layers.getNext());
    rs->_disableTextureUnitsFrom(pass->getNumTextureUnitStates());

    rs->_setDepthBufferFunction(pass->getDepthFunction());
    rs->_setDepthBufferCheckEnabled(pass->getDepthCheckEnabled());
    rs->_setDepthBufferWriteEnabled(pass->getDepthWriteEnabled());
    rs->_setDepthBias(pass->getDepthBiasConstant(), pass->getDepthBiasSlopeScale());
    rs->_setAlphaRejectSettings(pass->getAlphaRejectFunction(), pass->getAlphaRejectValue(),
                                pass->isAlphaToCoverageEnabled());
    bool colWrite = pass->getColourWriteEnabled();
    rs->_setColourBufferWriteEnabled(colWrite, colWrite, colWrite, colWrite);

    mPassCullingMode = pass->getCullingMode();
    rs->_setCullingMode(mPassCullingMode);
    rs->setShadingType(pass->getShadingMode());
    rs->_setPolygonMode(pass->getPolygonMode());
    return pass;
}

} // namespace Zorv
