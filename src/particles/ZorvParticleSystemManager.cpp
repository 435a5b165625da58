/*
 * Keeps the registries that particle systems are built from: maps from type name to emitter,
 * affector and renderer factories, and a map from name to template system. Creation looks a
 * factory up by type name and destruction looks it up again by the object's own type, so a factory
 * has to stay registered while objects of its type live. Added factories are held as raw pointers
 * the manager does not delete, while templates are deleted here unless a caller asks otherwise.
 * Scripts reach the manager through the resource group manager and go on to the script compiler;
 * the attribute parsers apply single lines to existing objects.
 */
#include "ZorvParticleSystemManager.h"

#include "ZorvBillboardParticleRenderer.h"
#include "ZorvException.h"
#include "ZorvLogManager.h"
#include "ZorvParticleAffector.h"
#include "ZorvParticleEmitter.h"
#include "ZorvParticleSystem.h"
#include "ZorvParticleSystemRenderer.h"
#include "ZorvResourceGroupManager.h"
#include "ZorvScriptCompiler.h"
#include "ZorvStringUtil.h"

namespace Zorv {

template <> ParticleSystemManager* Singleton<ParticleSystemManager>::msSingleton = nullptr;

ParticleSystemManager& ParticleSystemManager::getSingleton() { return Singleton<ParticleSystemManager>::getSingleton(); }
ParticleSystemManager* ParticleSystemManager::getSingletonPtr() { return msSingleton; }

namespace {

// A group whose scripts are parsed again (after a clear, say) defines its templates again: the
// templates its earlier parse made go first, so that they do not clash. Templates made in code
// (no origin) stay.
class ScriptTemplateCleaner : public ResourceGroupListener {
public:
    explicit ScriptTemplateCleaner(ParticleSystemManager* manager) : mManager(manager) {}
    // Names are gathered first and removed afterwards, because the iterator walks the manager's
    // own map and erasing the entry it stands on would invalidate it. Pointers to the removed
    // templates dangle from here on, since removeTemplate is told to delete them.
    void resourceGroupScriptingStarted(const String& groupName, size_t) override {
        std::vector<String> stale;
        ParticleSystemManager::ParticleSystemTemplateIterator it = mManager->getTemplateIterator();
        while (it.hasMoreElements()) {
            ParticleSystem* t = it.peekNextValue();
            if (t->getResourceGroupName() == groupName && !t->getOrigin().empty()) stale.push_back(it.peekNextKey());
            it.moveNext();
        }
        for (const String& name : stale) mManager->removeTemplate(name, true);
    }
    void scriptStarted(const String&, bool&) override {}
    void scriptEnded(const String&, bool) override {}
    void resourceGroupScriptingEnded(const String&) override {}
    void resourceGroupLoadStarted(const String&, size_t) override {}
    void resourceLoadStarted(const ResourcePtr&) override {}
    void resourceLoadEnded() override {}
    void worldGeometryStageStarted(const String&) override {}
    void worldGeometryStageEnded() override {}
    void resourceGroupLoadEnded(const String&) override {}

private:
    ParticleSystemManager* mManager;
};

} // namespace

// Registration happens only if the resource group manager already exists; without it the manager
// still works, but gets no scripts and no group events from it.
ParticleSystemManager::ParticleSystemManager() : mFactory(new ParticleSystemFactory()) {
    if (ResourceGroupManager* rgm = ResourceGroupManager::getSingletonPtr()) {
        rgm->_registerScriptLoader(this);
        // The listener is owned here and the resource group manager gets a bare pointer, so the
        // destructor has to unregister it before the member goes away.
        mGroupListener = std::make_unique<ScriptTemplateCleaner>(this);
        rgm->addResourceGroupListener(mGroupListener.get());
    }
}

ParticleSystemManager::~ParticleSystemManager() {
    // Templates first: they hand their emitters, affectors and renderers back to the factories.
    removeAllTemplates(true);
    // The resource group manager may be gone by now, so it is looked up again instead of being
    // remembered from the constructor.
    if (ResourceGroupManager* rgm = ResourceGroupManager::getSingletonPtr()) {
        rgm->_unregisterScriptLoader(this);
        if (mGroupListener) rgm->removeResourceGroupListener(mGroupListener.get());
    }
    if (mBillboardRendererFactory) {
        auto it = mRendererFactories.find(mBillboardRendererFactory->getType());
        // The entry is erased only if it still points at the built-in factory; another factory
        // registered later under the same type name keeps its place.
        if (it != mRendererFactories.end() && it->second == mBillboardRendererFactory.get())
            mRendererFactories.erase(it);
    }
}

// Stores a raw pointer that the manager does not delete, so the caller must keep the factory alive
// until it is removed. A second factory with the same type name replaces the first, and creation
// and destruction of that type then go through the new one.
void ParticleSystemManager::addEmitterFactory(ParticleEmitterFactory* factory) {
    const String name = factory->emitterType();
    mEmitterFactories[name] = factory;
    LogManager::getSingleton().logMessage("Particle Emitter Type '" + name + "' registered");
}

// Ownership and replacement work as in addEmitterFactory.
void ParticleSystemManager::addAffectorFactory(ParticleAffectorFactory* factory) {
    const String name = factory->affectorType();
    mAffectorFactories[name] = factory;
    LogManager::getSingleton().logMessage("Particle Affector Type '" + name + "' registered");
}

void ParticleSystemManager::addRendererFactory(ParticleSystemRendererFactory* factory) {
    const String name = factory->getType();
    mRendererFactories[name] = factory;
    LogManager::getSingleton().logMessage("Particle Renderer Type '" + name + "' registered");
}

namespace {

// Erases the entry only when it holds this very factory. If A and then B were registered under the
// same type, removing A leaves B in place, and removing B clears the entry. An unknown type is
// ignored.
template <class Map, class F> void eraseFactory(Map& map, F* factory, const String& type) {
    auto it = map.find(type);
    if (it != map.end() && it->second == factory) map.erase(it);
}

} // namespace

// Emitters of this type should be destroyed first, since _destroyEmitter throws once the type has
// no factory.
void ParticleSystemManager::_removeEmitterFactory(ParticleEmitterFactory* factory) {
    eraseFactory(mEmitterFactories, factory, factory->emitterType());
}

void ParticleSystemManager::_removeAffectorFactory(ParticleAffectorFactory* factory) {
    eraseFactory(mAffectorFactories, factory, factory->affectorType());
}

void ParticleSystemManager::_removeRendererFactory(ParticleSystemRendererFactory* factory) {
    eraseFactory(mRendererFactories, factory, factory->getType());
}

// The iterator runs over the live map, not a copy, so entries must not be erased under it.
ParticleSystemManager::ParticleEmitterFactoryIterator ParticleSystemManager::getEmitterFactoryIterator() {
    return ParticleEmitterFactoryIterator(mEmitterFactories.begin(), mEmitterFactories.end());
}

ParticleSystemManager::ParticleAffectorFactoryIterator ParticleSystemManager::getAffectorFactoryIterator() {
    return ParticleAffectorFactoryIterator(mAffectorFactories.begin(), mAffectorFactories.end());
}

ParticleSystemManager::ParticleRendererFactoryIterator ParticleSystemManager::getRendererFactoryIterator() {
    return ParticleRendererFactoryIterator(mRendererFactories.begin(), mRendererFactories.end());
}

// ---- templates -----------------------------------------------------------------------

void ParticleSystemManager::addTemplate(const String& name, ParticleSystem* sysTemplate) {
    // Checked first because operator[] would overwrite the old pointer without a word. When this
    // throws, the caller still owns sysTemplate; otherwise the manager may later delete it, so it
    // must come from new.
    if (mSystemTemplates.find(name) != mSystemTemplates.end())
        ZORV_EXCEPT(Exception::ERR_DUPLICATE_ITEM, "ParticleSystem template with name '" + name + "' already exists.",
                    "ParticleSystemManager::addTemplate");
    mSystemTemplates[name] = sysTemplate;
}

ParticleSystem* ParticleSystemManager::createTemplate(const String& name, const String& resourceGroup) {
    // The check comes before the allocation, so a duplicate name throws with nothing to free.
    if (mSystemTemplates.find(name) != mSystemTemplates.end())
        ZORV_EXCEPT(Exception::ERR_DUPLICATE_ITEM, "ParticleSystem template with name '" + name + "' already exists.",
                    "ParticleSystemManager::createTemplate");
    ParticleSystem* tpl = new ParticleSystem(name, resourceGroup);
    mSystemTemplates[name] = tpl;
    return tpl;
}

// Returns null for an unknown name, unlike removeTemplate, which throws; createSystemImpl turns
// the null into its own error.
ParticleSystem* ParticleSystemManager::getTemplate(const String& name) {
    auto it = mSystemTemplates.find(name);
    return it == mSystemTemplates.end() ? nullptr : it->second;
}

// With deleteTemplate false the entry goes but the object lives on, and the caller takes over
// ownership. The name is not read after the delete, so it may refer to a string held by the
// template itself.
void ParticleSystemManager::removeTemplate(const String& name, bool deleteTemplate) {
    auto it = mSystemTemplates.find(name);
    if (it == mSystemTemplates.end())
        ZORV_EXCEPT(Exception::ERR_ITEM_NOT_FOUND, "ParticleSystem template with name '" + name + "' cannot be found.",
                    "ParticleSystemManager::removeTemplate");
    if (deleteTemplate) delete it->second;
    mSystemTemplates.erase(it);
}

// With deleteTemplate false the pointers are simply dropped, so someone else must hold and delete
// the templates.
void ParticleSystemManager::removeAllTemplates(bool deleteTemplate) {
    if (deleteTemplate)
        for (auto& entry : mSystemTemplates) delete entry.second;
    mSystemTemplates.clear();
}

// Deletes the group's templates whatever their origin, whereas the script listener above spares
// those made in code.
void ParticleSystemManager::removeTemplatesByResourceGroup(const String& resourceGroup) {
    for (auto it = mSystemTemplates.begin(); it != mSystemTemplates.end();) {
        if (it->second->getResourceGroupName() == resourceGroup) {
            delete it->second;
            // erase returns the next entry, so the iterator is advanced by hand only when nothing
            // was removed.
            it = mSystemTemplates.erase(it);
        } else {
            ++it;
        }
    }
}

ParticleSystemManager::ParticleSystemTemplateIterator ParticleSystemManager::getTemplateIterator() {
    return ParticleSystemTemplateIterator(mSystemTemplates.begin(), mSystemTemplates.end());
}

// ---- systems -------------------------------------------------------------------------

ParticleSystem* ParticleSystemManager::createSystemImpl(const String& name, const String& templateName) {
    // The lookup comes before any allocation, so an unknown template throws without leaving a
    // half-made system behind.
    ParticleSystem* tpl = getTemplate(templateName);
    if (!tpl)
        ZORV_EXCEPT(Exception::ERR_INVALID_PARAMETERS, "Cannot find required template '" + templateName + "'",
                    "ParticleSystemManager::createSystem");
    // The new system starts with the template's quota and resource group, and the assignment that
    // follows copies from the template under the new system's own name argument.
    ParticleSystem* sys = createSystemImpl(name, tpl->getParticleQuota(), tpl->getResourceGroupName());
    *sys = *tpl;
    return sys;
}

// The manager keeps no record of the system here; whoever receives it must pass it to
// destroySystemImpl in the end.
ParticleSystem* ParticleSystemManager::createSystemImpl(const String& name, size_t quota,
                                                        const String& resourceGroup) {
    ParticleSystem* sys = new ParticleSystem(name, resourceGroup);
    sys->setParticleQuota(quota);
    return sys;
}

void ParticleSystemManager::destroySystemImpl(ParticleSystem* sys) { delete sys; }

// ---- emitters, affectors, renderers --------------------------------------------------

ParticleEmitter* ParticleSystemManager::_createEmitter(const String& emitterType, ParticleSystem* psys) {
    // A plain find is used because operator[] would insert a null factory for a mistyped name.
    auto it = mEmitterFactories.find(emitterType);
    if (it == mEmitterFactories.end())
        ZORV_EXCEPT(Exception::ERR_INVALID_PARAMETERS, "Cannot find requested emitter type.",
                    "ParticleSystemManager::_createEmitter");
    return it->second->newEmitter(psys);
}

// The factory is found through the emitter's own type, so getType must return the name the factory
// was registered under.
void ParticleSystemManager::_destroyEmitter(ParticleEmitter* emitter) {
    auto it = mEmitterFactories.find(emitter->getType());
    if (it == mEmitterFactories.end())
        ZORV_EXCEPT(Exception::ERR_INVALID_PARAMETERS, "Cannot find emitter factory to destroy emitter.",
                    "ParticleSystemManager::_destroyEmitter");
    it->second->destroyEmitter(emitter);
}

ParticleAffector* ParticleSystemManager::_createAffector(const String& affectorType, ParticleSystem* psys) {
    auto it = mAffectorFactories.find(affectorType);
    if (it == mAffectorFactories.end())
        ZORV_EXCEPT(Exception::ERR_INVALID_PARAMETERS, "Cannot find requested affector type.",
                    "ParticleSystemManager::_createAffector");
    return it->second->newAffector(psys);
}

// The same type lookup as for emitters: the affector's factory must still be registered, or this
// throws and the affector stays alive.
void ParticleSystemManager::_destroyAffector(ParticleAffector* affector) {
    auto it = mAffectorFactories.find(affector->getType());
    if (it == mAffectorFactories.end())
        ZORV_EXCEPT(Exception::ERR_INVALID_PARAMETERS, "Cannot find affector factory to destroy affector.",
                    "ParticleSystemManager::_destroyAffector");
    it->second->destroyAffector(affector);
}

ParticleSystemRenderer* ParticleSystemManager::_createRenderer(const String& rendererType) {
    auto it = mRendererFactories.find(rendererType);
    if (it == mRendererFactories.end())
        ZORV_EXCEPT(Exception::ERR_INVALID_PARAMETERS, "Cannot find requested renderer type.",
                    "ParticleSystemManager::_createRenderer");
    // The type name is passed on to the factory, which the emitter and affector factories do not
    // get.
    return it->second->createInstance(rendererType);
}

void ParticleSystemManager::_destroyRenderer(ParticleSystemRenderer* renderer) {
    auto it = mRendererFactories.find(renderer->getType());
    if (it == mRendererFactories.end())
        ZORV_EXCEPT(Exception::ERR_INVALID_PARAMETERS, "Cannot find renderer factory to destroy renderer.",
                    "ParticleSystemManager::_destroyRenderer");
    it->second->destroyInstance(renderer);
}

// Repeated calls do nothing, since the owned pointer is set on the first one. Until then the
// billboard renderer type is unknown to _createRenderer unless someone else registered it.
void ParticleSystemManager::_initialise() {
    if (!mBillboardRendererFactory) {
        mBillboardRendererFactory = std::make_unique<BillboardParticleRendererFactory>();
        addRendererFactory(mBillboardRendererFactory.get());
    }
}

// ---- scripts -------------------------------------------------------------------------

void ParticleSystemManager::parseScript(DataStreamPtr& stream, const String& groupName) {
    // Without a script compiler manager the stream is left unread and no templates are made.
    if (ScriptCompilerManager* scm = ScriptCompilerManager::getSingletonPtr()) scm->parseScript(stream, groupName);
}

namespace {

// Splits at the first run of blanks or tabs; false when the line has no value.
bool splitAttrib(const String& line, String& name, String& value) {
    // For "quota  500" the separator is at 5 and the value starts at 7, giving "quota" and "500";
    // "colour 1 0 0" gives the value "1 0 0". A line such as "quota " still returns true, with an
    // empty value, while "quota" alone returns false.
    const size_t sep = line.find_first_of(" \t");
    if (sep == String::npos) return false;
    const size_t valueStart = line.find_first_not_of(" \t", sep);
    name = line.substr(0, sep);
    value = valueStart == String::npos ? String() : line.substr(valueStart);
    return true;
}

} // namespace

// Offers the attribute to the system first and to its renderer second, so a name both accept goes
// to the system. A line neither accepts is logged and skipped, and parsing can go on.
void ParticleSystemManager::parseAttrib(const String& line, ParticleSystem* sys) {
    String name, value;
    const bool split = splitAttrib(line, name, value);
    if (split && sys->setParameter(name, value)) return;
    // The renderer must already be set on the system when its attributes arrive, or they end up in
    // the log.
    if (ParticleSystemRenderer* r = sys->getRenderer()) {
        if (split && r->setParameter(name, value)) return;
        LogManager::getSingleton().logMessage("Bad particle system attribute line: '" + line + "' in " +
                                              sys->getName() + " (tried renderer)");
    } else {
        LogManager::getSingleton().logMessage("Bad particle system attribute line: '" + line + "' in " +
                                              sys->getName() + " (no renderer)");
    }
}

// A line that cannot be split and a parameter the emitter refuses are treated alike: logged, with
// no exception.
void ParticleSystemManager::parseEmitterAttrib(const String& line, ParticleEmitter* emitter) {
    String name, value;
    if (splitAttrib(line, name, value) && emitter->setParameter(name, value)) return;
    LogManager::getSingleton().logMessage("Bad particle emitter attribute line: '" + line + "' for emitter " +
                                          emitter->getType());
}

void ParticleSystemManager::parseAffectorAttrib(const String& line, ParticleAffector* affector) {
    String name, value;
    if (splitAttrib(line, name, value) && affector->setParameter(name, value)) return;
    LogManager::getSingleton().logMessage("Bad particle affector attribute line: '" + line + "' for affector " +
                                          affector->getType());
}

} // namespace Zorv
