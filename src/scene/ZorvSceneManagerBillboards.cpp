// The scene manager's typed operations for billboard sets, billboard chains and ribbon trails:
// thin wrappers over the movable object collections of their factories' types.
#include "ZorvSceneManager.h"

#include "ZorvBillboardChain.h"
#include "ZorvBillboardSet.h"
#include "ZorvRibbonTrail.h"
#include "ZorvStringConverter.h"

namespace Zorv {

namespace {
// The factory takes its settings as text, so a pool size of 20 travels as the pair "poolSize" and
// "20". Both createBillboardSet overloads build their parameters here, which keeps the key the
// same in each.
NameValuePairList poolParams(unsigned int poolSize) { return {{"poolSize", StringConverter::toString(poolSize)}}; }
} // namespace

// The cast needs no run-time check because the type name passed along picks the billboard set
// factory; change one and the other must change too.
BillboardSet* SceneManager::createBillboardSet(const String& name, unsigned int poolSize) {
    // Kept in a named local since createMovableObject takes a pointer to the list, which must stay
    // alive until the call returns.
    const NameValuePairList params = poolParams(poolSize);
    return static_cast<BillboardSet*>(createMovableObject(name, BillboardSetFactory::FACTORY_TYPE_NAME, &params));
}

// Passes no name on, so naming the set is left to createMovableObject.
BillboardSet* SceneManager::createBillboardSet(unsigned int poolSize) {
    const NameValuePairList params = poolParams(poolSize);
    return static_cast<BillboardSet*>(createMovableObject(BillboardSetFactory::FACTORY_TYPE_NAME, &params));
}

// Looks the name up under the set factory's type, which is what makes the downcast valid.
BillboardSet* SceneManager::getBillboardSet(const String& name) const {
    return static_cast<BillboardSet*>(getMovableObject(name, BillboardSetFactory::FACTORY_TYPE_NAME));
}

bool SceneManager::hasBillboardSet(const String& name) const {
    return hasMovableObject(name, BillboardSetFactory::FACTORY_TYPE_NAME);
}

// Forwards the pointer alone, without a type name; the overload below needs the type because a
// name is looked up per type.
void SceneManager::destroyBillboardSet(BillboardSet* set) { destroyMovableObject(set); }

void SceneManager::destroyBillboardSet(const String& name) {
    destroyMovableObject(name, BillboardSetFactory::FACTORY_TYPE_NAME);
}

void SceneManager::destroyAllBillboardSets() { destroyAllMovableObjectsByType(BillboardSetFactory::FACTORY_TYPE_NAME); }

// Unlike a billboard set, a chain is made without a parameter list, so it starts with the
// factory's own settings.
BillboardChain* SceneManager::createBillboardChain(const String& name) {
    return static_cast<BillboardChain*>(createMovableObject(name, BillboardChainFactory::FACTORY_TYPE_NAME));
}

BillboardChain* SceneManager::createBillboardChain() {
    return static_cast<BillboardChain*>(createMovableObject(BillboardChainFactory::FACTORY_TYPE_NAME));
}

BillboardChain* SceneManager::getBillboardChain(const String& name) const {
    return static_cast<BillboardChain*>(getMovableObject(name, BillboardChainFactory::FACTORY_TYPE_NAME));
}

bool SceneManager::hasBillboardChain(const String& name) const {
    return hasMovableObject(name, BillboardChainFactory::FACTORY_TYPE_NAME);
}

void SceneManager::destroyBillboardChain(BillboardChain* obj) { destroyMovableObject(obj); }

void SceneManager::destroyBillboardChain(const String& name) {
    destroyMovableObject(name, BillboardChainFactory::FACTORY_TYPE_NAME);
}

// Goes by the chain factory's type name, so ribbon trails, which have a factory type of their own,
// are destroyed through destroyAllRibbonTrails.
void SceneManager::destroyAllBillboardChains() {
    destroyAllMovableObjectsByType(BillboardChainFactory::FACTORY_TYPE_NAME);
}

// Made under the trail factory's type, so the name has to be looked up again with getRibbonTrail
// and not getBillboardChain.
RibbonTrail* SceneManager::createRibbonTrail(const String& name) {
    return static_cast<RibbonTrail*>(createMovableObject(name, RibbonTrailFactory::FACTORY_TYPE_NAME));
}

RibbonTrail* SceneManager::createRibbonTrail() {
    return static_cast<RibbonTrail*>(createMovableObject(RibbonTrailFactory::FACTORY_TYPE_NAME));
}

RibbonTrail* SceneManager::getRibbonTrail(const String& name) const {
    return static_cast<RibbonTrail*>(getMovableObject(name, RibbonTrailFactory::FACTORY_TYPE_NAME));
}

bool SceneManager::hasRibbonTrail(const String& name) const {
    return hasMovableObject(name, RibbonTrailFactory::FACTORY_TYPE_NAME);
}

void SceneManager::destroyRibbonTrail(RibbonTrail* obj) { destroyMovableObject(obj); }

void SceneManager::destroyRibbonTrail(const String& name) {
    destroyMovableObject(name, RibbonTrailFactory::FACTORY_TYPE_NAME);
}

void SceneManager::destroyAllRibbonTrails() { destroyAllMovableObjectsByType(RibbonTrailFactory::FACTORY_TYPE_NAME); }

} // namespace Zorv
