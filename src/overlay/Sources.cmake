list(APPEND ZORV_CORE_SOURCES
    overlay/ZorvOverlay.cpp
    overlay/ZorvOverlayContainer.cpp
    overlay/ZorvOverlayElement.cpp
    overlay/ZorvOverlayElementCommands.cpp
    overlay/ZorvOverlayElementFactory.cpp
    overlay/ZorvOverlayManager.cpp
    overlay/ZorvOverlayManagerScripts.cpp
)
