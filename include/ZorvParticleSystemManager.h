/**
 * @file ZorvParticleSystemManager.h
 * @brief Particle system templates and the emitter, affector and renderer factories.
 */
#ifndef ZORV_PARTICLESYSTEMMANAGER_H
#define ZORV_PARTICLESYSTEMMANAGER_H

#include "ZorvPrerequisites.h"

#include "ZorvIteratorWrappers.h"
#include "ZorvScriptLoader.h"
#include "ZorvSingleton.h"

#include <map>
#include <memory>

namespace Zorv {

class ParticleAffector;
class ParticleAffectorFactory;
class ParticleEmitter;
class ParticleEmitterFactory;
class ParticleSystem;
class ParticleSystemFactory;
class ParticleSystemRenderer;
class ParticleSystemRendererFactory;
class ResourceGroupListener;

/**
 * @brief Keeps the particle system templates (owned) and the factories plug-ins register (not
 * owned, except the billboard renderer factory made by `_initialise`).
 *
 * Made by `Root`, which also registers the manager's `ParticleSystemFactory` as a movable object
 * factory. Particle scripts are compiled by the script compiler, so this loader lists no patterns.
 */
class ZORV_EXPORT ParticleSystemManager : public Singleton<ParticleSystemManager>, public ScriptLoader {
public:
    typedef std::map<String, ParticleSystem*> ParticleTemplateMap;
    typedef std::map<String, ParticleAffectorFactory*> ParticleAffectorFactoryMap;
    typedef std::map<String, ParticleEmitterFactory*> ParticleEmitterFactoryMap;
    typedef std::map<String, ParticleSystemRendererFactory*> ParticleSystemRendererFactoryMap;
    typedef MapIterator<ParticleEmitterFactoryMap> ParticleEmitterFactoryIterator;
    typedef MapIterator<ParticleAffectorFactoryMap> ParticleAffectorFactoryIterator;
    typedef MapIterator<ParticleSystemRendererFactoryMap> ParticleRendererFactoryIterator;
    typedef MapIterator<ParticleTemplateMap> ParticleSystemTemplateIterator;

    ParticleSystemManager();
    virtual ~ParticleSystemManager();

    /// Registers `factory` under its type name, replacing an earlier one of that name.
    void addEmitterFactory(ParticleEmitterFactory* factory);
    void addAffectorFactory(ParticleAffectorFactory* factory);
    void addRendererFactory(ParticleSystemRendererFactory* factory);
    /// Whether a renderer factory of that type is registered.
    bool hasRendererFactory(const String& rendererType) const {
        return mRendererFactories.find(rendererType) != mRendererFactories.end();
    }
    /// Forgets `factory` if it is the one registered for its type (a plug-in being unloaded).
    void _removeEmitterFactory(ParticleEmitterFactory* factory);
    void _removeAffectorFactory(ParticleAffectorFactory* factory);
    void _removeRendererFactory(ParticleSystemRendererFactory* factory);
    ParticleEmitterFactoryIterator getEmitterFactoryIterator();
    ParticleAffectorFactoryIterator getAffectorFactoryIterator();
    ParticleRendererFactoryIterator getRendererFactoryIterator();

    /**
     * @brief Adds a template the manager then owns.
     * @throws ItemIdentityException when the name is taken
     */
    void addTemplate(const String& name, ParticleSystem* sysTemplate);
    /// @throws ItemIdentityException when the name is taken
    ParticleSystem* createTemplate(const String& name, const String& resourceGroup);
    /// The template, or null.
    ParticleSystem* getTemplate(const String& name);
    /// @throws ItemIdentityException when there is no such template
    void removeTemplate(const String& name, bool deleteTemplate = true);
    void removeAllTemplates(bool deleteTemplate = true);
    /// Deletes every template of the group.
    void removeTemplatesByResourceGroup(const String& resourceGroup);
    ParticleSystemTemplateIterator getTemplateIterator();

    /// @throws InvalidParametersException when there is no template of that name
    ParticleSystem* createSystemImpl(const String& name, const String& templateName);
    ParticleSystem* createSystemImpl(const String& name, size_t quota, const String& resourceGroup);
    void destroySystemImpl(ParticleSystem* sys);

    /// @throws InvalidParametersException when no factory makes that type
    ParticleEmitter* _createEmitter(const String& emitterType, ParticleSystem* psys);
    /// @throws InvalidParametersException when no factory makes the emitter's type
    void _destroyEmitter(ParticleEmitter* emitter);
    /// @throws InvalidParametersException when no factory makes that type
    ParticleAffector* _createAffector(const String& affectorType, ParticleSystem* psys);
    /// @throws InvalidParametersException when no factory makes the affector's type
    void _destroyAffector(ParticleAffector* affector);
    /// @throws InvalidParametersException when no factory makes that type
    ParticleSystemRenderer* _createRenderer(const String& rendererType);
    /// @throws InvalidParametersException when no factory makes the renderer's type
    void _destroyRenderer(ParticleSystemRenderer* renderer);

    /// Called by `Root` once the first window exists: registers the billboard renderer.
    void _initialise();

    const StringVector& getScriptPatterns() const override { return mScriptPatterns; }
    /// Hands the stream to the script compiler.
    void parseScript(DataStreamPtr& stream, const String& groupName) override;
    Real getLoadingOrder() const override { return 1000.0f; }

    /// Sets one "name value" line on a system, trying its renderer next; failures are logged.
    static void parseAttrib(const String& line, ParticleSystem* sys);
    static void parseEmitterAttrib(const String& line, ParticleEmitter* sys);
    static void parseAffectorAttrib(const String& line, ParticleAffector* sys);

    /// The movable object factory `Root` registers for particle systems.
    ParticleSystemFactory* _getFactory() { return mFactory.get(); }

    static ParticleSystemManager& getSingleton();
    static ParticleSystemManager* getSingletonPtr();

protected:
    ParticleTemplateMap mSystemTemplates;
    ParticleEmitterFactoryMap mEmitterFactories;
    ParticleAffectorFactoryMap mAffectorFactories;
    ParticleSystemRendererFactoryMap mRendererFactories;
    StringVector mScriptPatterns;
    std::unique_ptr<ParticleSystemFactory> mFactory;
    /// The billboard renderer factory, once `_initialise` made it.
    std::unique_ptr<ParticleSystemRendererFactory> mBillboardRendererFactory;
    /// Drops a group's script-made templates when its scripts are parsed again.
    std::unique_ptr<ResourceGroupListener> mGroupListener;
};

} // namespace Zorv

#endif
