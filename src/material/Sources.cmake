list(APPEND ZORV_CORE_SOURCES
    material/ZorvTextureUnitState.cpp
    material/ZorvPass.cpp
    material/ZorvTechnique.cpp
    material/ZorvMaterial.cpp
    material/ZorvMaterialManager.cpp
)
