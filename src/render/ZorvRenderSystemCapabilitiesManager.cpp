/*
 * Owns a set of named render system capabilities and the serializer that reads them from scripts.
 * Parsing opens each file in an archive that matches the script pattern and hands its stream to
 * the serializer, one at a time. Definitions are stored through _addRenderSystemCapabilities and
 * fetched by name with loadParsedCapabilities, and they live until the manager is destroyed.
 */
#include "ZorvRenderSystemCapabilitiesManager.h"

#include "ZorvArchive.h"
#include "ZorvArchiveManager.h"
#include "ZorvException.h"
#include "ZorvLogManager.h"
#include "ZorvRenderSystemCapabilities.h"
#include "ZorvRenderSystemCapabilitiesSerializer.h"

namespace Zorv {

template <> RenderSystemCapabilitiesManager* Singleton<RenderSystemCapabilitiesManager>::msSingleton = nullptr;
RenderSystemCapabilitiesManager& RenderSystemCapabilitiesManager::getSingleton() {
    return Singleton<RenderSystemCapabilitiesManager>::getSingleton();
}
RenderSystemCapabilitiesManager* RenderSystemCapabilitiesManager::getSingletonPtr() { return msSingleton; }

RenderSystemCapabilitiesManager::RenderSystemCapabilitiesManager()
    : mSerializer(new RenderSystemCapabilitiesSerializer()), mScriptPattern("*.rendercaps") {}

// Pointers returned by loadParsedCapabilities become invalid here.
RenderSystemCapabilitiesManager::~RenderSystemCapabilitiesManager() {
    for (auto& entry : mCapabilitiesMap) delete entry.second;
    mCapabilitiesMap.clear();
    delete mSerializer;
}

void RenderSystemCapabilitiesManager::parseCapabilitiesFromArchive(const String& filename, const String& archiveType,
                                                                   bool recursive) {
    ArchiveManager* archives = ArchiveManager::getSingletonPtr();
    if (!archives)
        ZORV_EXCEPT(Exception::ERR_INVALID_STATE,
                    "RenderSystemCapabilitiesManager::parseCapabilitiesFromArchive: no ArchiveManager exists to open '" +
                        filename + "'",
                    "RenderSystemCapabilitiesManager::parseCapabilitiesFromArchive");
    Archive* arch = archives->load(filename, archiveType);
    StringVectorPtr files = arch->find(mScriptPattern, recursive, false);
    for (const String& name : *files) {
        DataStreamPtr stream = arch->open(name, true);
        // A zip archive reports an entry it cannot open with a null stream.
        if (!stream) continue;
        // The stream is closed only after the serializer has finished with it.
        mSerializer->parseScript(stream);
        stream->close();
    }
}

// A pure lookup that loads nothing: an unknown name gives null, and the manager keeps ownership of
// what it returns.
RenderSystemCapabilities* RenderSystemCapabilitiesManager::loadParsedCapabilities(const String& name) {
    auto it = mCapabilitiesMap.find(name);
    return it == mCapabilitiesMap.end() ? nullptr : it->second;
}

// Takes ownership whatever the result. On false the object has already been deleted, so the caller
// must not touch it again; the first definition of a name wins.
bool RenderSystemCapabilitiesManager::_addRenderSystemCapabilities(const String& name,
                                                                   RenderSystemCapabilities* caps) {
    if (mCapabilitiesMap.count(name)) {
        if (LogManager* lm = LogManager::getSingletonPtr())
            lm->logMessage("RenderSystemCapabilitiesManager: capabilities named '" + name +
                               "' already exist; the later definition is ignored",
                           MESSAGE_CRITICAL);
        delete caps;
        return false;
    }
    mCapabilitiesMap[name] = caps;
    return true;
}

} // namespace Zorv
