/*
 * Creates, registers and destroys scene managers through factories that are looked up by type name
 * or by scene type mask. Both createSceneManager overloads check the name, let a factory build the
 * instance and pass it to adopt, which hands over the current render system and files the instance
 * by name. Destruction goes back to a factory whose type name equals the manager's own. Factories
 * are borrowed, not owned, and the built-in default one is a member registered by the constructor.
 */
#include "ZorvSceneManagerEnumerator.h"

#include <algorithm>

#include "ZorvException.h"
#include "ZorvLogManager.h"

namespace Zorv {

template <> SceneManagerEnumerator* Singleton<SceneManagerEnumerator>::msSingleton = nullptr;
SceneManagerEnumerator& SceneManagerEnumerator::getSingleton() {
    return Singleton<SceneManagerEnumerator>::getSingleton();
}
SceneManagerEnumerator* SceneManagerEnumerator::getSingletonPtr() { return msSingleton; }

// ---- factories -----------------------------------------------------------------------------

SceneManagerFactory::SceneManagerFactory() = default;
SceneManagerFactory::~SceneManagerFactory() = default;

// Filled on the first call because initMetaData is overridden by the concrete factory, and a call
// from the base constructor would not reach that override. The flag is true while filling is still
// pending.
const SceneManagerMetaData& SceneManagerFactory::getMetaData() const {
    if (mMetaDataInit) {
        initMetaData();
        mMetaDataInit = false;
    }
    return mMetaData;
}

// Used both in the metadata and by DefaultSceneManager::getTypeName. The two must stay equal,
// since the enumerator compares them to find the factory that destroys a manager.
const String DefaultSceneManagerFactory::FACTORY_TYPE_NAME = "DefaultSceneManager";

void DefaultSceneManagerFactory::initMetaData() const {
    mMetaData.typeName = FACTORY_TYPE_NAME;
    mMetaData.description = "The default scene manager";
    mMetaData.sceneTypeMask = ST_GENERIC;
    mMetaData.worldGeometrySupported = false;
}

SceneManager* DefaultSceneManagerFactory::createInstance(const String& instanceName) {
    return new DefaultSceneManager(instanceName);
}

void DefaultSceneManagerFactory::destroyInstance(SceneManager* instance) { delete instance; }

DefaultSceneManager::DefaultSceneManager(const String& name) : SceneManager(name) {}
DefaultSceneManager::~DefaultSceneManager() = default;
const String& DefaultSceneManager::getTypeName() const { return DefaultSceneManagerFactory::FACTORY_TYPE_NAME; }

// ---- enumerator ----------------------------------------------------------------------------

SceneManagerEnumerator::SceneManagerEnumerator() { addFactory(&mDefaultFactory); }

SceneManagerEnumerator::~SceneManagerEnumerator() {
    for (auto& entry : mInstances) {
        SceneManager* sm = entry.second;
        auto f = std::find_if(mFactories.begin(), mFactories.end(), [sm](SceneManagerFactory* fac) {
            return fac->getMetaData().typeName == sm->getTypeName();
        });
        // An exception leaving a destructor would end the program, and one failing manager must
        // not keep the others from being destroyed.
        try {
            if (f != mFactories.end()) (*f)->destroyInstance(sm);
        } catch (...) {
            if (LogManager* lm = LogManager::getSingletonPtr())
                lm->logMessage("SceneManagerEnumerator: error destroying scene manager '" + entry.first + "'",
                               MESSAGE_CRITICAL);
        }
    }
    mInstances.clear();
    // The factories are only forgotten, not deleted; one of them is the member mDefaultFactory.
    mFactories.clear();
    mMetaDataList.clear();
}

void SceneManagerEnumerator::addFactory(SceneManagerFactory* fact) {
    mFactories.push_back(fact);
    // This is the address of the factory's own metadata, so the factory must outlive its
    // registration.
    mMetaDataList.push_back(&fact->getMetaData());
    if (LogManager* lm = LogManager::getSingletonPtr())
        lm->logMessage("SceneManagerFactory for type '" + fact->getMetaData().typeName + "' registered.");
}

// Destroys the factory's managers before unregistering it, because afterwards no lookup by type
// would find it for them.
void SceneManagerEnumerator::removeFactory(SceneManagerFactory* fact) {
    const String& type = fact->getMetaData().typeName;
    for (auto it = mInstances.begin(); it != mInstances.end();) {
        if (it->second->getTypeName() == type) {
            SceneManager* sm = it->second;
            // The entry leaves the map first, which also gives the next valid iterator and means
            // the map never holds a deleted manager.
            it = mInstances.erase(it);
            fact->destroyInstance(sm);
        } else {
            ++it;
        }
    }
    // Compares addresses, not type names, so another factory with the same type name keeps its
    // entry.
    auto m = std::find(mMetaDataList.begin(), mMetaDataList.end(), &fact->getMetaData());
    if (m != mMetaDataList.end()) mMetaDataList.erase(m);
    mFactories.remove(fact);
}

const SceneManagerMetaData* SceneManagerEnumerator::getMetaData(const String& typeName) const {
    for (const SceneManagerMetaData* md : mMetaDataList)
        if (md->typeName == typeName) return md;
    ZORV_EXCEPT(Exception::ERR_ITEM_NOT_FOUND, "No metadata found for scene manager of type '" + typeName + "'",
                "SceneManagerEnumerator::getMetaData");
}

SceneManagerEnumerator::MetaDataIterator SceneManagerEnumerator::getMetaDataIterator() const {
    return MetaDataIterator(mMetaDataList.begin(), mMetaDataList.end());
}

// Called before anything is built, so a duplicate name leaves no half-registered manager behind.
void SceneManagerEnumerator::checkUnique(const String& instanceName) const {
    if (mInstances.count(instanceName))
        ZORV_EXCEPT(Exception::ERR_DUPLICATE_ITEM, "SceneManager instance called '" + instanceName + "' already exists",
                    "SceneManagerEnumerator::createSceneManager");
}

String SceneManagerEnumerator::nextInstanceName(const String& requested) {
    if (!requested.empty()) return requested;
    // Skip generated names an application has already taken by hand.
    String name;
    // With the counter at 4 and SceneManagerInstance5 already taken, the loop tries 5, then
    // returns SceneManagerInstance6 and leaves the counter at 6. The counter does not go back when
    // managers are destroyed.
    do {
        name = "SceneManagerInstance" + std::to_string(++mInstanceCreateCount);
    } while (mInstances.count(name));
    return name;
}

SceneManager* SceneManagerEnumerator::adopt(SceneManager* inst) {
    // With no render system set yet, the manager gets it later from setRenderSystem, which visits
    // the registered instances.
    if (mCurrentRenderSystem) inst->_setDestinationRenderSystem(mCurrentRenderSystem);
    mInstances[inst->getName()] = inst;
    return inst;
}

SceneManager* SceneManagerEnumerator::createSceneManager(const String& typeName, const String& instanceName) {
    checkUnique(instanceName);
    for (SceneManagerFactory* f : mFactories) {
        // The name is generated only after a factory matches, so an unknown type does not use up a
        // number.
        if (f->getMetaData().typeName == typeName) return adopt(f->createInstance(nextInstanceName(instanceName)));
    }
    ZORV_EXCEPT(Exception::ERR_ITEM_NOT_FOUND, "No factory found for scene manager of type '" + typeName + "'",
                "SceneManagerEnumerator::createSceneManager");
}

SceneManager* SceneManagerEnumerator::createSceneManager(SceneTypeMask typeMask, const String& instanceName) {
    checkUnique(instanceName);
    String name = nextInstanceName(instanceName);
    // Goes from newest to oldest, so factories added later win over the default one, which the
    // constructor registered first. One shared bit is enough: a mask of 6 matches a factory with
    // 2, as 6 & 2 is 2.
    for (auto it = mFactories.rbegin(); it != mFactories.rend(); ++it) {
        if ((*it)->getMetaData().sceneTypeMask & typeMask) return adopt((*it)->createInstance(name));
    }
    return adopt(mDefaultFactory.createInstance(name));
}

void SceneManagerEnumerator::destroySceneManager(SceneManager* sm) {
    if (!sm) return;
    auto it = mInstances.find(sm->getName());
    // The pointer is compared too, so a different manager registered under the same name keeps its
    // entry. This must happen before destroyInstance, while sm can still be asked for its name.
    if (it != mInstances.end() && it->second == sm) mInstances.erase(it);
    for (SceneManagerFactory* f : mFactories) {
        if (f->getMetaData().typeName == sm->getTypeName()) {
            f->destroyInstance(sm);
            return;
        }
    }
}

SceneManager* SceneManagerEnumerator::getSceneManager(const String& instanceName) const {
    auto it = mInstances.find(instanceName);
    if (it == mInstances.end())
        ZORV_EXCEPT(Exception::ERR_ITEM_NOT_FOUND, "SceneManager instance with name '" + instanceName + "' not found.",
                    "SceneManagerEnumerator::getSceneManager");
    return it->second;
}

bool SceneManagerEnumerator::hasSceneManager(const String& instanceName) const {
    return mInstances.count(instanceName) != 0;
}

SceneManagerEnumerator::SceneManagerIterator SceneManagerEnumerator::getSceneManagerIterator() {
    return SceneManagerIterator(mInstances.begin(), mInstances.end());
}

void SceneManagerEnumerator::setRenderSystem(RenderSystem* rs) {
    // Remembered for managers created later; the loop updates those that exist now.
    mCurrentRenderSystem = rs;
    for (auto& entry : mInstances) entry.second->_setDestinationRenderSystem(rs);
}

// Empties the scenes but leaves the managers registered, so they can still be looked up until they
// are destroyed.
void SceneManagerEnumerator::shutdownAll() {
    for (auto& entry : mInstances) entry.second->clearScene();
}

} // namespace Zorv
