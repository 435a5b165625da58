// Scripts as the engine reads them from resource groups: through the script compiler manager of a
// running Root (null render system), so every translator that registers there is exercised. What
// an input creates is removed afterwards, so each input starts from the same managers.
#include <cstdlib>
#include <fstream>
#include <map>
#include <set>
#include <unistd.h>

#include "ZorvFuzzSupport.h"
#include "ZorvLogManager.h"
#include "ZorvRenderSystem.h"
#include "ZorvResourceGroupManager.h"
#include "ZorvResourceManager.h"
#include "ZorvRoot.h"
#include "ZorvScriptCompiler.h"

namespace {

void startRoot() {
    // Made once and destroyed at exit, before the library's statics (the codec registry) go.
    static Zorv::LogManager* logs = nullptr;
    static Zorv::Root* root = nullptr;
    static const bool ready = [] {
        const char* tmp = std::getenv("TMPDIR");
        const std::string cfg =
            std::string(tmp && *tmp ? tmp : "/tmp") + "/zorv-fuzz-plugins-" + std::to_string(getpid()) + ".cfg";
        std::ofstream(cfg) << "PluginFolder=" << ZORV_FUZZ_PLUGIN_DIR << "\nPlugin=RenderSystem_Null\n";
        logs = new Zorv::LogManager();
        logs->createLog("zorv-fuzz.log", true, false, true)->setLogDetail(Zorv::LL_LOW);
        root = new Zorv::Root(cfg, "", "");
        std::remove(cfg.c_str());
        root->setRenderSystem(root->getRenderSystemByName("Null Render System"));
        root->initialise(false);
        std::atexit([] {
            delete root;
            delete logs;
        });
        return true;
    }();
    (void)ready;
}

typedef std::map<Zorv::ResourceManager*, std::set<Zorv::ResourceHandle>> Handles;

Handles handles() {
    Handles out;
    Zorv::ResourceGroupManager::ResourceManagerIterator managers =
        Zorv::ResourceGroupManager::getSingleton().getResourceManagerIterator();
    while (managers.hasMoreElements()) {
        Zorv::ResourceManager* manager = managers.getNext();
        std::set<Zorv::ResourceHandle>& set = out[manager];
        Zorv::ResourceManager::ResourceMapIterator resources = manager->getResourceIterator();
        while (resources.hasMoreElements()) set.insert(resources.getNext()->getHandle());
    }
    return out;
}

} // namespace

ZORV_FUZZ_TARGET(data, size) {
    startRoot();
    const Handles before = handles();
    struct RemoveNew {
        const Handles& before;
        ~RemoveNew() {
            for (const auto& entry : handles()) {
                const auto old = before.find(entry.first);
                for (Zorv::ResourceHandle h : entry.second)
                    if (old == before.end() || !old->second.count(h)) entry.first->remove(h);
            }
        }
    } removeNew{before};
    Zorv::DataStreamPtr in = ZorvFuzz::stream(data, size, "fuzz.material");
    Zorv::ScriptCompilerManager::getSingleton().parseScript(in, Zorv::ResourceGroupManager::DEFAULT_RESOURCE_GROUP_NAME);
}
