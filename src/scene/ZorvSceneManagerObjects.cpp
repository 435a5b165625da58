// The scene's movable objects, kept by type in collections and made by the factories registered with Root.
#include "ZorvSceneManager.h"

#include <algorithm>

#include "ZorvCamera.h"
#include "ZorvEntity.h"
#include "ZorvException.h"
#include "ZorvLight.h"
#include "ZorvMovableObject.h"
#include "ZorvResourceGroupManager.h"
#include "ZorvRoot.h"
#include "ZorvStringConverter.h"

namespace Zorv {

namespace {
// These strings pick both the collection and the factory, so they must equal the names the
// factories are registered under. CAMERA_TYPE is different: several methods below compare against
// it first and pass the call on to the camera methods, without touching a collection or a factory.
const String CAMERA_TYPE = "Camera";
const String LIGHT_TYPE = "Light";
const String ENTITY_TYPE = "Entity";
} // namespace

// Creates the collection on first use: operator[] adds a null pointer for an unknown type, and the
// reference into the map lets the new collection be stored in that same slot. A mere query through
// this overload can therefore add an empty collection.
SceneManager::MovableObjectCollection* SceneManager::getMovableObjectCollection(const String& typeName) {
    MovableObjectCollection*& coll = mMovableObjectCollectionMap[typeName];
    if (!coll) coll = new MovableObjectCollection();
    return coll;
}

// The const overload cannot add a collection, so a type that has none raises ERR_ITEM_NOT_FOUND.
const SceneManager::MovableObjectCollection* SceneManager::getMovableObjectCollection(const String& typeName) const {
    auto it = mMovableObjectCollectionMap.find(typeName);
    if (it == mMovableObjectCollectionMap.end())
        ZORV_EXCEPT(Exception::ERR_ITEM_NOT_FOUND, "Object collection named '" + typeName + "' does not exist.",
                    "SceneManager::getMovableObjectCollection");
    return it->second;
}

// Names are unique within a type, not across types: an entity and a light may both be called lamp.
// The object enters the map after the factory has returned it, so an exception from createInstance
// leaves no entry behind.
MovableObject* SceneManager::createMovableObject(const String& name, const String& typeName,
                                                 const NameValuePairList* params) {
    if (typeName == CAMERA_TYPE) return createCamera(name);
    // Fetched before the collection, so that an exception from the factory lookup does not leave
    // an empty collection for an unknown type.
    MovableObjectFactory* factory = Root::getSingleton().getMovableObjectFactory(typeName);
    MovableObjectCollection* coll = getMovableObjectCollection(typeName);
    if (coll->map.count(name))
        ZORV_EXCEPT(Exception::ERR_DUPLICATE_ITEM,
                    "An object of type '" + typeName + "' with name '" + name + "' already exists.",
                    "SceneManager::createMovableObject");
    MovableObject* obj = factory->createInstance(name, this, params);
    coll->map[name] = obj;
    return obj;
}

// Makes up the name from a running counter: at 7 the object becomes Zorv/MO7 and the counter moves
// to 8. The named overload still checks for duplicates, so callers should keep away from names of
// this form.
MovableObject* SceneManager::createMovableObject(const String& typeName, const NameValuePairList* params) {
    const String name = "Zorv/MO" + StringConverter::toString(mMovableNameCounter++);
    return createMovableObject(name, typeName, params);
}

// Outside the camera branch an unknown type or name is ignored, whereas getMovableObject throws
// for it.
void SceneManager::destroyMovableObject(const String& name, const String& typeName) {
    if (typeName == CAMERA_TYPE) {
        destroyCamera(name);
        return;
    }
    auto collIt = mMovableObjectCollectionMap.find(typeName);
    if (collIt == mMovableObjectCollectionMap.end()) return;
    auto it = collIt->second->map.find(name);
    if (it == collIt->second->map.end()) return;
    // The pointer is saved because erase invalidates the iterator. Erasing first means that no
    // lookup can find the object while it is being destroyed.
    MovableObject* obj = it->second;
    collIt->second->map.erase(it);
    if (typeName == LIGHT_TYPE) forgetLight(static_cast<Light*>(obj));
    // This must come last: the pointer overload passes the object's own name and type, which may
    // be references into the object that dies here.
    Root::getSingleton().getMovableObjectFactory(typeName)->destroyInstance(obj);
}

// Null is ignored. The object is looked up again by its name and type, so it must be registered
// here under both.
void SceneManager::destroyMovableObject(MovableObject* m) {
    if (m) destroyMovableObject(m->getName(), m->getMovableType());
}

void SceneManager::destroyAllMovableObjectsByType(const String& typeName) {
    if (typeName == CAMERA_TYPE) {
        destroyAllCameras();
        return;
    }
    auto collIt = mMovableObjectCollectionMap.find(typeName);
    if (collIt == mMovableObjectCollectionMap.end()) return;
    // Swapping empties the collection before the first object dies. A destructor that calls back
    // into the scene manager then finds the type already empty and cannot disturb this loop.
    MovableObjectMap objects;
    objects.swap(collIt->second->map);
    MovableObjectFactory* factory = Root::getSingleton().getMovableObjectFactory(typeName);
    for (auto& entry : objects) {
        if (typeName == LIGHT_TYPE) forgetLight(static_cast<Light*>(entry.second));
        // An injected object can belong to another scene manager. It leaves this collection but is
        // not destroyed here.
        if (entry.second->_getManager() == this) factory->destroyInstance(entry.second);
    }
}

// Empties the collections but keeps them for reuse. Cameras need their own call, since
// destroyAllCameras is not called from here.
void SceneManager::destroyAllMovableObjects() {
    // The pointer form allows for Root being gone already. In that case the maps are emptied and
    // no factory is called.
    Root* root = Root::getSingletonPtr();
    for (auto& collEntry : mMovableObjectCollectionMap) {
        MovableObjectMap objects;
        objects.swap(collEntry.second->map);
        // A factory unregistered already took its objects with it.
        if (!root || !root->hasMovableObjectFactory(collEntry.first)) continue;
        MovableObjectFactory* factory = root->getMovableObjectFactory(collEntry.first);
        for (auto& entry : objects) {
            if (collEntry.first == LIGHT_TYPE) forgetLight(static_cast<Light*>(entry.second));
            if (entry.second->_getManager() == this) factory->destroyInstance(entry.second);
        }
    }
}

// Apart from cameras, an unknown type throws in the collection lookup and an unknown name throws
// here, so the result comes from an existing entry. Use hasMovableObject to ask without an
// exception.
MovableObject* SceneManager::getMovableObject(const String& name, const String& typeName) const {
    if (typeName == CAMERA_TYPE) return getCamera(name);
    const MovableObjectCollection* coll = getMovableObjectCollection(typeName);
    auto it = coll->map.find(name);
    if (it == coll->map.end())
        ZORV_EXCEPT(Exception::ERR_ITEM_NOT_FOUND, "Object named '" + name + "' does not exist.",
                    "SceneManager::getMovableObject");
    return it->second;
}

bool SceneManager::hasMovableObject(const String& name, const String& typeName) const {
    if (typeName == CAMERA_TYPE) return hasCamera(name);
    auto collIt = mMovableObjectCollectionMap.find(typeName);
    return collIt != mMovableObjectCollectionMap.end() && collIt->second->map.count(name) != 0;
}

// Uses the creating lookup, so an unknown type gives an empty range instead of an exception. The
// iterator walks the live map: destroying or extracting the object it stands on invalidates it.
SceneManager::MovableObjectIterator SceneManager::getMovableObjectIterator(const String& typeName) {
    MovableObjectCollection* coll = getMovableObjectCollection(typeName);
    return MovableObjectIterator(coll->map.begin(), coll->map.end());
}

// Adds an existing object, which must not be null. There is no duplicate check as in
// createMovableObject: an entry with the same type and name is replaced, and the object it pointed
// to is not destroyed.
void SceneManager::injectMovableObject(MovableObject* m) {
    getMovableObjectCollection(m->getMovableType())->map[m->getName()] = m;
}

// Removes the entry and leaves the object alive, so the caller has to see to its destruction.
// Unknown types and names are ignored.
void SceneManager::extractMovableObject(const String& name, const String& typeName) {
    auto collIt = mMovableObjectCollectionMap.find(typeName);
    if (collIt != mMovableObjectCollectionMap.end()) collIt->second->map.erase(name);
}

// Null is not accepted here, unlike in the pointer form of destroyMovableObject.
void SceneManager::extractMovableObject(MovableObject* m) { extractMovableObject(m->getName(), m->getMovableType()); }

void SceneManager::extractAllMovableObjectsByType(const String& typeName) {
    auto collIt = mMovableObjectCollectionMap.find(typeName);
    if (collIt != mMovableObjectCollectionMap.end()) collIt->second->map.clear();
}

// Runs while the light still exists, just before its factory may destroy it.
void SceneManager::forgetLight(Light* l) {
    // No list may keep a destroyed light, and objects must look their lights up again.
    auto it = std::find(mLightsAffectingFrustum.begin(), mLightsAffectingFrustum.end(), l);
    if (it != mLightsAffectingFrustum.end()) mLightsAffectingFrustum.erase(it);
    mCachedLightInfos.clear();
    // Both caches are keyed by the light's address. A new light allocated at the same address in
    // the same frame would otherwise pick up the old one's rectangle or planes.
    mLightScissorCache.clear();
    mLightClipPlaneCache.clear();
    _notifyLightsDirty();
}

// The mesh and its group travel to the entity factory as named parameters. The cast relies on that
// factory making Entity objects.
Entity* SceneManager::createEntity(const String& entityName, const String& meshName, const String& groupName) {
    NameValuePairList params;
    params["mesh"] = meshName;
    params["resourceGroup"] = groupName;
    return static_cast<Entity*>(createMovableObject(entityName, ENTITY_TYPE, &params));
}

Entity* SceneManager::createEntity(const String& meshName) {
    NameValuePairList params;
    params["mesh"] = meshName;
    params["resourceGroup"] = ResourceGroupManager::AUTODETECT_RESOURCE_GROUP_NAME;
    return static_cast<Entity*>(createMovableObject(ENTITY_TYPE, &params));
}

namespace {
const char* prefabMesh(SceneManager::PrefabType ptype) {
    switch (ptype) {
    case SceneManager::PT_PLANE:
        return "Prefab_Plane";
    case SceneManager::PT_CUBE:
        return "Prefab_Cube";
    case SceneManager::PT_SPHERE:
        return "Prefab_Sphere";
    }
    // Reached for a value outside the enumeration. Both prefab overloads turn the null into an
    // exception.
    return nullptr;
}
} // namespace

Entity* SceneManager::createEntity(const String& entityName, PrefabType ptype) {
    const char* mesh = prefabMesh(ptype);
    if (!mesh)
        ZORV_EXCEPT(Exception::ERR_ITEM_NOT_FOUND, "Unknown prefab type for entity " + entityName,
                    "SceneManager::createEntity");
    return createEntity(entityName, mesh, ResourceGroupManager::AUTODETECT_RESOURCE_GROUP_NAME);
}

Entity* SceneManager::createEntity(PrefabType ptype) {
    const char* mesh = prefabMesh(ptype);
    if (!mesh) ZORV_EXCEPT(Exception::ERR_ITEM_NOT_FOUND, "Unknown prefab type for entity ", "SceneManager::createEntity");
    // The char pointer converts to String, which selects the overload that takes a mesh name and
    // makes up the entity's name.
    return createEntity(mesh);
}

Entity* SceneManager::getEntity(const String& name) const {
    return static_cast<Entity*>(getMovableObject(name, ENTITY_TYPE));
}

bool SceneManager::hasEntity(const String& name) const { return hasMovableObject(name, ENTITY_TYPE); }

void SceneManager::destroyEntity(Entity* ent) { destroyMovableObject(ent); }

void SceneManager::destroyEntity(const String& name) { destroyMovableObject(name, ENTITY_TYPE); }

void SceneManager::destroyAllEntities() { destroyAllMovableObjectsByType(ENTITY_TYPE); }

// The raw pointer is kept and called on later LOD changes, so a listener must be removed before it
// is destroyed.
void SceneManager::addLodListener(LodListener* listener) { mLodListeners.insert(listener); }

void SceneManager::removeLodListener(LodListener* listener) { mLodListeners.erase(listener); }

// LOD events are handled in two steps. Listeners are asked at once, and a copy of the event is
// queued if at least one returns true. The loop does not stop at the first true, so each listener
// gets to see the event.
void SceneManager::_notifyMovableObjectLodChanged(MovableObjectLodChangedEvent& evt) {
    bool queue = false;
    for (LodListener* l : mLodListeners)
        if (l->prequeueMovableObjectLodChanged(evt)) queue = true;
    if (queue) mMovableObjectLodChangedEvents.push_back(evt);
}

void SceneManager::_notifyEntityMeshLodChanged(EntityMeshLodChangedEvent& evt) {
    bool queue = false;
    for (LodListener* l : mLodListeners)
        if (l->prequeueEntityMeshLodChanged(evt)) queue = true;
    if (queue) mEntityMeshLodChangedEvents.push_back(evt);
}

void SceneManager::_notifyEntityMaterialLodChanged(EntityMaterialLodChangedEvent& evt) {
    bool queue = false;
    for (LodListener* l : mLodListeners)
        if (l->prequeueEntityMaterialLodChanged(evt)) queue = true;
    if (queue) mEntityMaterialLodChangedEvents.push_back(evt);
}

// The second step delivers each queued event to each listener, even one that returned false when
// asked. Delivery goes listener by listener and then kind by kind, so the order between different
// kinds of event is not kept. Clearing the queues afterwards keeps events from being delivered
// twice.
void SceneManager::_handleLodEvents() {
    for (LodListener* l : mLodListeners) {
        for (const auto& e : mMovableObjectLodChangedEvents) l->postqueueMovableObjectLodChanged(e);
        for (const auto& e : mEntityMeshLodChangedEvents) l->postqueueEntityMeshLodChanged(e);
        for (const auto& e : mEntityMaterialLodChangedEvents) l->postqueueEntityMaterialLodChanged(e);
    }
    mMovableObjectLodChangedEvents.clear();
    mEntityMeshLodChangedEvents.clear();
    mEntityMaterialLodChangedEvents.clear();
}

LodListener::~LodListener() = default;

Light* SceneManager::createLight(const String& name) {
    return static_cast<Light*>(createMovableObject(name, LIGHT_TYPE));
}

Light* SceneManager::createLight() { return static_cast<Light*>(createMovableObject(LIGHT_TYPE)); }

Light* SceneManager::getLight(const String& name) const {
    return static_cast<Light*>(getMovableObject(name, LIGHT_TYPE));
}

bool SceneManager::hasLight(const String& name) const { return hasMovableObject(name, LIGHT_TYPE); }

void SceneManager::destroyLight(const String& name) { destroyMovableObject(name, LIGHT_TYPE); }

// Goes through destroyMovableObject, so null is ignored and the light is also taken out of the
// frustum list and caches.
void SceneManager::destroyLight(Light* light) { destroyMovableObject(light); }

void SceneManager::destroyAllLights() { destroyAllMovableObjectsByType(LIGHT_TYPE); }

} // namespace Zorv
