/**
 * @file ZorvLodStrategyManager.h
 * @brief The registry of LOD strategies by name, with the default one.
 */
#ifndef ZORV_LODSTRATEGYMANAGER_H
#define ZORV_LODSTRATEGYMANAGER_H

#include "ZorvPrerequisites.h"
#include "ZorvSingleton.h"

#include <map>

namespace Zorv {

class LodStrategy;

/**
 * @brief Owns the LOD strategies; made by Root. Starts with "Distance" (the default) and
 * "PixelCount".
 */
class ZORV_EXPORT LodStrategyManager : public Singleton<LodStrategyManager> {
public:
    LodStrategyManager();
    ~LodStrategyManager();

    /**
     * @brief Takes ownership of a strategy, replacing (and deleting) one of the same name.
     * @throws InvalidParametersException for the name "default".
     */
    void addStrategy(LodStrategy* strategy);
    /// Deletes the strategy (and makes "Distance" the default when it was the default).
    void removeStrategy(const String& name);
    void removeAllStrategies();
    /// "default" gives the default strategy; an unknown name gives null.
    LodStrategy* getStrategy(const String& name) const;
    void setDefaultStrategy(LodStrategy* strategy);
    void setDefaultStrategy(const String& name);
    LodStrategy* getDefaultStrategy() const { return mDefaultStrategy; }

    static LodStrategyManager& getSingleton();
    static LodStrategyManager* getSingletonPtr();

protected:
    std::map<String, LodStrategy*> mStrategies;
    LodStrategy* mDefaultStrategy = nullptr;
};

template <> LodStrategyManager* Singleton<LodStrategyManager>::msSingleton;

} // namespace Zorv

#endif
