list(APPEND ZORV_CORE_SOURCES
    overlay/ZorvBorderPanelOverlayElement.cpp
    overlay/ZorvOverlay.cpp
    overlay/ZorvOverlayContainer.cpp
    overlay/ZorvOverlayElement.cpp
    overlay/ZorvOverlayElementCommands.cpp
    overlay/ZorvOverlayElementFactory.cpp
    overlay/ZorvOverlayManager.cpp
    overlay/ZorvOverlayManagerScripts.cpp
    overlay/ZorvFont.cpp
    overlay/ZorvFontTrueType.cpp
    overlay/ZorvFontManager.cpp
    overlay/ZorvPanelOverlayElement.cpp
    overlay/ZorvTextAreaOverlayElement.cpp
)

# FreeType rasterises TrueType fonts into glyph textures.
find_package(PkgConfig REQUIRED)
pkg_check_modules(FREETYPE REQUIRED IMPORTED_TARGET freetype2)
list(APPEND ZORV_CORE_PRIVATE_LIBS PkgConfig::FREETYPE)
