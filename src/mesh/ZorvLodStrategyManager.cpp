/*
 * Owns the level of detail strategies by name and tracks which one is the default. Meshes hold
 * plain pointers to these strategies and call them even while unloading, so a strategy must
 * outlive the meshes that use it.
 */
#include "ZorvLodStrategyManager.h"

#include "ZorvException.h"
#include "ZorvLodStrategy.h"

namespace Zorv {

template <> LodStrategyManager* Singleton<LodStrategyManager>::msSingleton = nullptr;

LodStrategyManager& LodStrategyManager::getSingleton() { return Singleton<LodStrategyManager>::getSingleton(); }
LodStrategyManager* LodStrategyManager::getSingletonPtr() { return msSingleton; }

LodStrategyManager::LodStrategyManager() {
    DistanceLodStrategy* distance = new DistanceLodStrategy();
    addStrategy(distance);
    addStrategy(new PixelCountLodStrategy());
    mDefaultStrategy = distance;
}

LodStrategyManager::~LodStrategyManager() { removeAllStrategies(); }

void LodStrategyManager::addStrategy(LodStrategy* strategy) {
    // getStrategy treats "default" as an alias, so a strategy stored under that name could not be
    // looked up. Ownership passes on the call, hence the delete before the throw.
    if (strategy->getName() == "default") {
        delete strategy;
        ZORV_EXCEPT(Exception::ERR_INVALID_PARAMETERS, "Lod strategy name must not be \"default\".",
                    "LodStrategyManager::addStrategy");
    }
    LodStrategy*& slot = mStrategies[strategy->getName()];
    if (slot && slot != strategy) {
        // The default moves to the replacement first, or it would point at the deleted strategy.
        if (mDefaultStrategy == slot) mDefaultStrategy = strategy;
        delete slot;
    }
    slot = strategy;
}

void LodStrategyManager::removeStrategy(const String& name) {
    auto i = mStrategies.find(name);
    if (i == mStrategies.end()) return;
    LodStrategy* s = i->second;
    // Erasing comes before the search for "Distance", so removing that strategy itself cannot make
    // it the default again.
    mStrategies.erase(i);
    if (mDefaultStrategy == s) {
        auto d = mStrategies.find("Distance");
        mDefaultStrategy = d == mStrategies.end() ? nullptr : d->second;
    }
    delete s;
}

void LodStrategyManager::removeAllStrategies() {
    for (auto& s : mStrategies) delete s.second;
    mStrategies.clear();
    mDefaultStrategy = nullptr;
}

LodStrategy* LodStrategyManager::getStrategy(const String& name) const {
    if (name == "default") return mDefaultStrategy;
    auto i = mStrategies.find(name);
    return i == mStrategies.end() ? nullptr : i->second;
}

// The strategy is not added to the map, so the manager does not delete it.
void LodStrategyManager::setDefaultStrategy(LodStrategy* strategy) { mDefaultStrategy = strategy; }

void LodStrategyManager::setDefaultStrategy(const String& name) { mDefaultStrategy = getStrategy(name); }

} // namespace Zorv
