list(APPEND ZORV_CORE_SOURCES
    particles/ZorvParticle.cpp
    particles/ZorvParticleAffector.cpp
    particles/ZorvParticleEmitter.cpp
    particles/ZorvParticleScriptTranslator.cpp
    particles/ZorvParticleSystem.cpp
    particles/ZorvParticleSystemManager.cpp
    particles/ZorvParticleSystemUpdate.cpp
)
list(APPEND ZORV_HEADER_ONLY ZorvParticleSystemRenderer.h)
