/**
 * @file ZorvRenderSystemCapabilitiesManager.h
 * @brief Keeps the capability sets parsed from ".rendercaps" files, by name.
 */
#ifndef ZORV_RENDERSYSTEMCAPABILITIESMANAGER_H
#define ZORV_RENDERSYSTEMCAPABILITIESMANAGER_H

#include "ZorvPrerequisites.h"
#include "ZorvSingleton.h"

#include <map>

namespace Zorv {

class RenderSystemCapabilities;
class RenderSystemCapabilitiesSerializer;

/**
 * @brief The capabilities database: every set parsed from the configured archives.
 *
 * Created and deleted by `Root`. Owns the parsed sets; `loadParsedCapabilities` hands out
 * pointers that stay valid until the manager is deleted.
 */
class ZORV_EXPORT RenderSystemCapabilitiesManager : public Singleton<RenderSystemCapabilitiesManager> {
public:
    typedef std::map<String, RenderSystemCapabilities*> CapabilitiesMap;

    RenderSystemCapabilitiesManager();
    virtual ~RenderSystemCapabilitiesManager();
    RenderSystemCapabilitiesManager(const RenderSystemCapabilitiesManager&) = delete;
    RenderSystemCapabilitiesManager& operator=(const RenderSystemCapabilitiesManager&) = delete;

    /**
     * @brief Parses every "*.rendercaps" file of an archive (loaded through the `ArchiveManager`).
     * @throws ItemIdentityException when no archive factory has that type
     */
    void parseCapabilitiesFromArchive(const String& filename, const String& archiveType, bool recursive = true);

    /// The parsed set of that name, or null.
    RenderSystemCapabilities* loadParsedCapabilities(const String& name);
    /// Every parsed set by name.
    const CapabilitiesMap& getCapabilities() const { return mCapabilitiesMap; }

    /**
     * @brief Takes ownership of a set and keeps it under `name`.
     *
     * When the name is taken the existing set stays, a warning is logged and `caps` is deleted
     * at once (so the caller must not use it any more); returns whether `caps` was stored.
     */
    bool _addRenderSystemCapabilities(const String& name, RenderSystemCapabilities* caps);

    static RenderSystemCapabilitiesManager& getSingleton();
    static RenderSystemCapabilitiesManager* getSingletonPtr();

private:
    CapabilitiesMap mCapabilitiesMap;
    RenderSystemCapabilitiesSerializer* mSerializer;
    String mScriptPattern;
};

template <> RenderSystemCapabilitiesManager* Singleton<RenderSystemCapabilitiesManager>::msSingleton;

} // namespace Zorv

#endif
