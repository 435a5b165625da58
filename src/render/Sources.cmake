list(APPEND ZORV_CORE_SOURCES
    render/ZorvHardwareBufferManager.cpp
    render/ZorvRenderSystem.cpp
    render/ZorvRenderTarget.cpp
)
