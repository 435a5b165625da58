/**
 * @file ZorvPlugin.h
 * @brief The contract between the library and a plug-in.
 */
#ifndef ZORV_PLUGIN_H
#define ZORV_PLUGIN_H

#include "ZorvPrerequisites.h"

namespace Zorv {

/**
 * @brief A plug-in registered through `Root::installPlugin`.
 *
 * A plug-in library exports two functions without arguments, "dllStartPlugin" (create the
 * plug-in object and call `Root::getSingleton().installPlugin(p)`) and "dllStopPlugin"
 * (call `Root::getSingleton().uninstallPlugin(p)` and delete its objects). Uninstall paths
 * must tolerate managers that are already gone: use `getSingletonPtr`.
 */
class ZORV_EXPORT Plugin {
public:
    Plugin();
    virtual ~Plugin();
    /// A unique name for the plug-in.
    virtual const String& getName() const = 0;
    /// Registers factories and objects; no render system resources may be created yet.
    virtual void install() = 0;
    /// Creates render-system-dependent resources; called once a render system is initialised.
    virtual void initialise() = 0;
    /// Releases what `initialise` created.
    virtual void shutdown() = 0;
    /// Unregisters what `install` registered.
    virtual void uninstall() = 0;
};

} // namespace Zorv

#endif
