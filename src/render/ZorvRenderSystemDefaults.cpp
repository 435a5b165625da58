// The base's versions of the device operations: a render system made for a narrow purpose
// (a test double, an off-screen tool) need not spell out what it does not use. Device render
// systems override every one of them.
#include "ZorvRenderSystem.h"

#include "ZorvException.h"
#include "ZorvViewport.h"

namespace Zorv {

// Throws instead of returning null, so a caller needs no null check but must be ready for the
// exception. The macro leaves the function, which is why no return follows.
HardwareOcclusionQuery* RenderSystem::createHardwareOcclusionQuery() {
    ZORV_EXCEPT(Exception::ERR_RENDERING_API,
                "RenderSystem::createHardwareOcclusionQuery: render system '" + getName() +
                    "' has no occlusion queries",
                "RenderSystem::createHardwareOcclusionQuery");
}

// Fails like the query above; the message names both the render system and the requested target,
// since several of either may be in use.
MultiRenderTarget* RenderSystem::createMultiRenderTarget(const String& name) {
    ZORV_EXCEPT(Exception::ERR_RENDERING_API,
                "RenderSystem::createMultiRenderTarget: render system '" + getName() +
                    "' cannot create multiple render target '" + name + "'",
                "RenderSystem::createMultiRenderTarget");
}

void RenderSystem::setAmbientLight(float, float, float) {}
void RenderSystem::setShadingType(ShadeOptions) {}
void RenderSystem::setLightingEnabled(bool) {}
void RenderSystem::_useLights(const LightList&, unsigned short) {}
void RenderSystem::_setWorldMatrix(const Matrix4&) {}
void RenderSystem::_setViewMatrix(const Matrix4&) {}
void RenderSystem::_setProjectionMatrix(const Matrix4&) {}
void RenderSystem::_setSurfaceParams(const ColourValue&, const ColourValue&, const ColourValue&, const ColourValue&,
                                     Real, TrackVertexColourType) {}
void RenderSystem::_setPointSpritesEnabled(bool) {}
void RenderSystem::_setPointParameters(Real, bool, Real, Real, Real, Real, Real) {}
void RenderSystem::_setTexture(size_t, bool, const TexturePtr&) {}
void RenderSystem::_setTextureCoordSet(size_t, size_t) {}
void RenderSystem::_setTextureCoordCalculation(size_t, TexCoordCalcMethod, const Frustum*) {}
void RenderSystem::_setTextureBlendMode(size_t, const LayerBlendModeEx&) {}
void RenderSystem::_setTextureUnitFiltering(size_t, FilterType, FilterOptions) {}
void RenderSystem::_setTextureLayerAnisotropy(size_t, unsigned int) {}
void RenderSystem::_setTextureAddressingMode(size_t, const UVWAddressingMode&) {}
void RenderSystem::_setTextureBorderColour(size_t, const ColourValue&) {}
void RenderSystem::_setTextureMipmapBias(size_t, float) {}
void RenderSystem::_setTextureMatrix(size_t, const Matrix4&) {}
void RenderSystem::_setSceneBlending(SceneBlendFactor, SceneBlendFactor, SceneBlendOperation) {}
void RenderSystem::_setSeparateSceneBlending(SceneBlendFactor, SceneBlendFactor, SceneBlendFactor, SceneBlendFactor,
                                             SceneBlendOperation, SceneBlendOperation) {}
void RenderSystem::_setAlphaRejectSettings(CompareFunction, unsigned char, bool) {}
void RenderSystem::_beginFrame() {}
void RenderSystem::_endFrame() {}
void RenderSystem::_setViewport(Viewport* vp) {
    mActiveViewport = vp;
    mActiveRenderTarget = vp ? vp->getTarget() : nullptr;
}
void RenderSystem::_setCullingMode(CullingMode mode) { mCullingMode = mode; }
void RenderSystem::_setDepthBufferParams(bool, bool, CompareFunction) {}
void RenderSystem::_setDepthBufferCheckEnabled(bool) {}
void RenderSystem::_setDepthBufferWriteEnabled(bool) {}
void RenderSystem::_setDepthBufferFunction(CompareFunction) {}
void RenderSystem::_setColourBufferWriteEnabled(bool, bool, bool, bool) {}
void RenderSystem::_setDepthBias(float, float) {}
void RenderSystem::_setFog(FogMode, const ColourValue&, Real, Real, Real) {}
void RenderSystem::_convertProjectionMatrix(const Matrix4& matrix, Matrix4& dest, bool) { dest = matrix; }
void RenderSystem::_setPolygonMode(PolygonMode) {}
void RenderSystem::setStencilCheckEnabled(bool) {}
void RenderSystem::setStencilBufferParams(CompareFunction, uint32, uint32, StencilOperation, StencilOperation,
                                          StencilOperation, bool) {}
void RenderSystem::setNormaliseNormals(bool) {}
void RenderSystem::bindGpuProgramPassIterationParameters(GpuProgramType) {}
void RenderSystem::setScissorTest(bool, size_t, size_t, size_t, size_t) {}
void RenderSystem::clearFrameBuffer(unsigned int, const ColourValue&, Real, unsigned short) {}
Real RenderSystem::getHorizontalTexelOffset() { return 0.0f; }
Real RenderSystem::getVerticalTexelOffset() { return 0.0f; }
Real RenderSystem::getMinimumDepthInputValue() { return -1.0f; }
Real RenderSystem::getMaximumDepthInputValue() { return 1.0f; }
void RenderSystem::setClipPlanesImpl(const PlaneList&) {}

} // namespace Zorv
