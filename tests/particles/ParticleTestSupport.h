// Root with the null render system and a scene node to hang systems from, plus a minimal emitter
// and affector registered under test-only type names, so that the framework is tested without
// the effects plug-in.
#pragma once

#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "ZorvException.h"
#include "ZorvLogManager.h"
#include "ZorvParticle.h"
#include "ZorvParticleAffector.h"
#include "ZorvParticleEmitter.h"
#include "ZorvParticleSystem.h"
#include "ZorvParticleSystemManager.h"
#include "ZorvRoot.h"
#include "ZorvSceneManager.h"
#include "ZorvSceneNode.h"
#include "ZorvStringConverter.h"
#include "ZorvTestSupport.h"

namespace ZorvTest {

/// Emits at its position with its direction × speed; the count comes from the emission rate.
class TestEmitter : public Zorv::ParticleEmitter {
public:
    explicit TestEmitter(Zorv::ParticleSystem* ps) : ParticleEmitter(ps) {
        mType = "test_emitter";
        if (createParamDictionary("TestEmitter")) addBaseParameters();
    }
    unsigned short _requestEmissionCount(Zorv::Real t) override { return genConstantEmissionCount(t); }
    void _initParticle(Zorv::Particle* p) override {
        ParticleEmitter::_initParticle(p);
        p->position = mPosition;
        genEmissionDirection(p->direction);
        genEmissionVelocity(p->direction);
        p->timeToLive = p->totalTimeToLive = genEmissionTTL();
        genEmissionColour(p->colour);
    }
};

class TestEmitterFactory : public Zorv::ParticleEmitterFactory {
public:
    Zorv::String emitterType() const override { return "test_emitter"; }
    Zorv::ParticleEmitter* newEmitter(Zorv::ParticleSystem* ps) override {
        mEmitters.push_back(new TestEmitter(ps));
        return mEmitters.back();
    }
};

/// Counts its calls, and paints every new particle with its "colour".
class TestAffector : public Zorv::ParticleAffector {
public:
    explicit TestAffector(Zorv::ParticleSystem* ps) : ParticleAffector(ps) { mType = "test_affector"; }
    void _initParticle(Zorv::Particle*) override { ++inits; }
    void _applyToParticles(Zorv::ParticleSystem*, Zorv::Real t) override {
        ++applications;
        lastTime = t;
    }
    int inits = 0;
    int applications = 0;
    Zorv::Real lastTime = 0;
};

class TestAffectorFactory : public Zorv::ParticleAffectorFactory {
public:
    Zorv::String affectorType() const override { return "test_affector"; }
    Zorv::ParticleAffector* newAffector(Zorv::ParticleSystem* ps) override {
        mAffectors.push_back(new TestAffector(ps));
        return mAffectors.back();
    }
};

class ParticleTest : public ::testing::Test {
protected:
    void SetUp() override {
        logs = std::make_unique<Zorv::LogManager>();
        logs->createLog(dir.file("particles.log"), true, false, false)->addListener(&log);
        root = std::make_unique<Zorv::Root>(
            dir.write("plugins.cfg",
                      "PluginFolder=" + std::string(ZORV_TEST_PLUGIN_DIR) + "\nPlugin=RenderSystem_Null\n" + extraPlugins),
            dir.file("zorv.cfg"), "");
        Zorv::RenderSystem* rs = root->getRenderSystemByName("Null Render System");
        ASSERT_NE(rs, nullptr);
        root->setRenderSystem(rs);
        root->initialise(true, "particles");
        psm = Zorv::ParticleSystemManager::getSingletonPtr();
        ASSERT_NE(psm, nullptr);
        psm->addEmitterFactory(&emitters);
        psm->addAffectorFactory(&affectors);
        sm = root->createSceneManager("DefaultSceneManager", "particles");
        node = sm->getRootSceneNode()->createChildSceneNode("psnode");
    }
    void TearDown() override {
        if (root) root->destroySceneManager(sm);
        if (psm) psm->removeAllTemplates();
        root.reset();
        logs.reset();
    }

    /// A system with no renderer, one test emitter, attached to `node`.
    Zorv::ParticleSystem* makeSystem(const std::string& name, size_t quota = 10) {
        Zorv::NameValuePairList params{{"quota", Zorv::StringConverter::toString(static_cast<unsigned long>(quota))}};
        auto* ps = static_cast<Zorv::ParticleSystem*>(
            sm->createMovableObject(name, Zorv::ParticleSystemFactory::FACTORY_TYPE_NAME, &params));
        ps->setRenderer("");
        return ps;
    }

    /// Further "Plugin=" lines for the plug-in list, set by a derived fixture's constructor.
    std::string extraPlugins;
    TempDir dir{"particles"};
    CapturingLogListener log;
    std::unique_ptr<Zorv::LogManager> logs;
    std::unique_ptr<Zorv::Root> root;
    Zorv::ParticleSystemManager* psm = nullptr;
    Zorv::SceneManager* sm = nullptr;
    Zorv::SceneNode* node = nullptr;
    TestEmitterFactory emitters;
    TestAffectorFactory affectors;
};

} // namespace ZorvTest
