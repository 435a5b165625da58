list(APPEND ZORV_CORE_SOURCES
    render/ZorvHardwareBuffer.cpp
    render/ZorvHardwareVertexBuffer.cpp
    render/ZorvHardwareIndexBuffer.cpp
    render/ZorvHardwareBufferManager.cpp
    render/ZorvTempBlendedBufferInfo.cpp
    render/ZorvDefaultHardwareBufferManager.cpp
    render/ZorvVertexElement.cpp
    render/ZorvVertexDeclaration.cpp
    render/ZorvVertexBufferBinding.cpp
    render/ZorvVertexData.cpp
    render/ZorvVertexDataShadowVolume.cpp
    render/ZorvIndexData.cpp
    render/ZorvVertexCacheProfiler.cpp
    render/ZorvHardwareOcclusionQuery.cpp
    render/ZorvRenderSystem.cpp
    render/ZorvRenderSystemTextureUnits.cpp
    render/ZorvRenderSystemDefaults.cpp
    render/ZorvRenderSystemCapabilities.cpp
    render/ZorvRenderSystemCapabilitiesManager.cpp
    render/ZorvRenderSystemCapabilitiesSerializer.cpp
    render/ZorvRenderTarget.cpp
    render/ZorvRenderTexture.cpp
    render/ZorvRenderToVertexBuffer.cpp
    render/ZorvRenderWindow.cpp
    render/ZorvViewport.cpp
    render/ZorvHardwarePixelBuffer.cpp
    render/ZorvTexture.cpp
    render/ZorvTextureManager.cpp
)
# Public headers without a source file of their own.
list(APPEND ZORV_HEADER_ONLY
    ZorvCommon.h
    ZorvConfigOptionMap.h
    ZorvRenderOperation.h
    ZorvRenderTargetListener.h
    ZorvVertexIndexData.h
)
