// The effects plug-in: registers its emitter and affector factories with the particle system
// manager when installed.
#include <memory>
#include <vector>

#include "ZorvEffectAffectors.h"
#include "ZorvEffectEmitters.h"
#include "ZorvParticleSystemManager.h"
#include "ZorvPlugin.h"
#include "ZorvRoot.h"

namespace Zorv {
namespace Effects {

namespace {

// Builds emitters of type T under one type name. The mEmitters used here is the list inherited
// from the base factory, not the plug-in's member of the same name.
template <class T> class EmitterFactory : public ParticleEmitterFactory {
public:
    explicit EmitterFactory(const String& type) : mTypeName(type) {}
    String emitterType() const override { return mTypeName; }
    // The new emitter is recorded in the factory's list before it is returned, so the factory
    // keeps a pointer to everything it made.
    ParticleEmitter* newEmitter(ParticleSystem* psys) override {
        mEmitters.push_back(new T(psys));
        return mEmitters.back();
    }

private:
    String mTypeName;
};

// The affector counterpart of EmitterFactory, with the same bookkeeping in the inherited
// mAffectors.
template <class T> class AffectorFactory : public ParticleAffectorFactory {
public:
    explicit AffectorFactory(const String& type) : mTypeName(type) {}
    String affectorType() const override { return mTypeName; }
    ParticleAffector* newAffector(ParticleSystem* psys) override {
        mAffectors.push_back(new T(psys));
        return mAffectors.back();
    }

private:
    String mTypeName;
};

// Owns one factory per emitter and affector type. The manager is only lent raw pointers, so this
// object must outlive their registration.
class ParticleEffectsPlugin : public Plugin {
public:
    // The factories are made once here rather than in install, so that uninstall can withdraw the
    // very same pointers. Each emitter name must equal the type string its class passes to
    // EffectEmitter, such as "box" for BoxEmitter; a new type needs its line here to become
    // available.
    ParticleEffectsPlugin() {
        mEmitters.emplace_back(new EmitterFactory<PointEmitter>("point"));
        mEmitters.emplace_back(new EmitterFactory<BoxEmitter>("box"));
        mEmitters.emplace_back(new EmitterFactory<EllipsoidEmitter>("ellipsoid"));
        mEmitters.emplace_back(new EmitterFactory<ShellEmitter>("shell"));
        mEmitters.emplace_back(new EmitterFactory<CylinderEmitter>("cylinder"));
        mEmitters.emplace_back(new EmitterFactory<DiscEmitter>("disc"));
        mEmitters.emplace_back(new EmitterFactory<LineEmitter>("line"));
        mAffectors.emplace_back(new AffectorFactory<ForceAffector>("force"));
        mAffectors.emplace_back(new AffectorFactory<ColourFadeAffector>("colour_fade"));
        mAffectors.emplace_back(new AffectorFactory<ColourFadeTwoStageAffector>("colour_fade_two_stage"));
        mAffectors.emplace_back(new AffectorFactory<ColourKeysAffector>("colour_keys"));
        mAffectors.emplace_back(new AffectorFactory<ColourRampAffector>("colour_ramp"));
        mAffectors.emplace_back(new AffectorFactory<ScaleAffector>("scale"));
        mAffectors.emplace_back(new AffectorFactory<SpinAffector>("spin"));
        mAffectors.emplace_back(new AffectorFactory<JitterAffector>("jitter"));
        mAffectors.emplace_back(new AffectorFactory<BouncePlaneAffector>("bounce_plane"));
        mAffectors.emplace_back(new AffectorFactory<AttractAffector>("attract"));
        mAffectors.emplace_back(new AffectorFactory<SwirlAffector>("swirl"));
    }

    const String& getName() const override {
        // Static because the caller gets a reference, which has to stay valid after the return.
        static const String name = "Particle Effects";
        return name;
    }
    // Needs a live particle system manager, as getSingleton is used without a check, unlike in
    // uninstall.
    void install() override {
        ParticleSystemManager& psm = ParticleSystemManager::getSingleton();
        for (auto& f : mEmitters) psm.addEmitterFactory(f.get());
        for (auto& f : mAffectors) psm.addAffectorFactory(f.get());
    }
    void initialise() override {}
    void shutdown() override {}
    void uninstall() override {
        // Root destroys the particle system manager (and the systems using these factories)
        // before it unloads plug-ins; a manager still alive must forget the factories.
        if (ParticleSystemManager* psm = ParticleSystemManager::getSingletonPtr()) {
            for (auto& f : mEmitters) psm->_removeEmitterFactory(f.get());
            for (auto& f : mAffectors) psm->_removeAffectorFactory(f.get());
        }
    }

private:
    std::vector<std::unique_ptr<ParticleEmitterFactory>> mEmitters;
    std::vector<std::unique_ptr<ParticleAffectorFactory>> mAffectors;
};

// Kept between dllStartPlugin and dllStopPlugin, which have no other way to share the object.
ParticleEffectsPlugin* gPlugin = nullptr;

} // namespace

} // namespace Effects
} // namespace Zorv

extern "C" ZORV_EXPORT void dllStartPlugin() {
    Zorv::Effects::gPlugin = new Zorv::Effects::ParticleEffectsPlugin();
    Zorv::Root::getSingleton().installPlugin(Zorv::Effects::gPlugin);
}

extern "C" ZORV_EXPORT void dllStopPlugin() {
    // Uninstalling comes before the delete, because the delete destroys the factories and the
    // manager must not be left holding pointers to them.
    Zorv::Root::getSingleton().uninstallPlugin(Zorv::Effects::gPlugin);
    delete Zorv::Effects::gPlugin;
    Zorv::Effects::gPlugin = nullptr;
}
