/**
 * @file ZorvScriptLoader.h
 * @brief The interface of everything that parses scripts when a resource group is initialised.
 */
#ifndef ZORV_SCRIPTLOADER_H
#define ZORV_SCRIPTLOADER_H

#include "ZorvPrerequisites.h"
#include "ZorvSharedPtr.h"

namespace Zorv {

/**
 * @brief Parses the scripts of a resource group.
 *
 * Registered with `ResourceGroupManager::_registerScriptLoader`; loaders run in ascending loading
 * order, loaders of equal order in registration order.
 */
class ZORV_EXPORT ScriptLoader {
public:
    virtual ~ScriptLoader();
    /// File name patterns this loader reads, such as "*.material".
    virtual const StringVector& getScriptPatterns() const = 0;
    /// Parses one script of the group `groupName`.
    virtual void parseScript(DataStreamPtr& stream, const String& groupName) = 0;
    /// Lower values are parsed (and, for resource managers, loaded) first.
    virtual Real getLoadingOrder() const = 0;
};

} // namespace Zorv

#endif
