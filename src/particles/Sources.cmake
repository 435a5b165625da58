list(APPEND ZORV_CORE_SOURCES
    particles/ZorvBillboard.cpp
    particles/ZorvBillboardChain.cpp
    particles/ZorvBillboardParticleRenderer.cpp
    particles/ZorvBillboardSet.cpp
    particles/ZorvBillboardSetVertices.cpp
    particles/ZorvParticle.cpp
    particles/ZorvParticleAffector.cpp
    particles/ZorvParticleEmitter.cpp
    particles/ZorvParticleScriptTranslator.cpp
    particles/ZorvParticleSystem.cpp
    particles/ZorvParticleSystemManager.cpp
    particles/ZorvParticleSystemUpdate.cpp
    particles/ZorvRibbonTrail.cpp
)
list(APPEND ZORV_HEADER_ONLY ZorvParticleSystemRenderer.h)
