list(APPEND ZORV_CORE_SOURCES
    render/ZorvHardwareBufferManager.cpp
    render/ZorvRenderSystem.cpp
    render/ZorvRenderSystemCapabilities.cpp
    render/ZorvRenderSystemCapabilitiesManager.cpp
    render/ZorvRenderSystemCapabilitiesSerializer.cpp
    render/ZorvRenderTarget.cpp
)
