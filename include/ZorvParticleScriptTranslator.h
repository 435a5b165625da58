/**
 * @file ZorvParticleScriptTranslator.h
 * @brief The translators of ".particle" scripts: particle system templates, their emitters and
 * their affectors.
 */
#ifndef ZORV_PARTICLESCRIPTTRANSLATOR_H
#define ZORV_PARTICLESCRIPTTRANSLATOR_H

#include "ZorvScriptTranslator.h"

namespace Zorv {

/**
 * @brief "particle_system" objects: makes (or takes from the listener) the template, empties it
 * and sets its properties as system or renderer parameters.
 */
class ZORV_EXPORT ParticleSystemTranslator : public ScriptTranslator {
public:
    void translate(ScriptCompiler* compiler, const AbstractNodePtr& node) override;
};

/// @brief "emitter" objects inside a particle system; the first value is the emitter type.
class ZORV_EXPORT ParticleEmitterTranslator : public ScriptTranslator {
public:
    void translate(ScriptCompiler* compiler, const AbstractNodePtr& node) override;
};

/// @brief "affector" objects inside a particle system; the first value is the affector type.
class ZORV_EXPORT ParticleAffectorTranslator : public ScriptTranslator {
public:
    void translate(ScriptCompiler* compiler, const AbstractNodePtr& node) override;
};

} // namespace Zorv

#endif
