// Font definitions as the engine reads them from resource groups, through the font manager of a
// running Root (null render system); each font the input defines is then loaded from DejaVu
// (Debian's fonts-dejavu-core) when its ranges are small enough to rasterise quickly. What an
// input creates is removed afterwards, so each input starts from the same managers.
#include <cstdlib>
#include <fstream>
#include <set>
#include <unistd.h>

#include "ZorvException.h"
#include "ZorvFont.h"
#include "ZorvFontManager.h"
#include "ZorvFuzzSupport.h"
#include "ZorvLogManager.h"
#include "ZorvRenderSystem.h"
#include "ZorvResourceGroupManager.h"
#include "ZorvRoot.h"

namespace {

void startRoot() {
    // Made once and destroyed at exit, before the library's statics go.
    static Zorv::LogManager* logs = nullptr;
    static Zorv::Root* root = nullptr;
    static const bool ready = [] {
        const char* tmp = std::getenv("TMPDIR");
        const std::string cfg =
            std::string(tmp && *tmp ? tmp : "/tmp") + "/zorv-fuzz-fontdef-" + std::to_string(getpid()) + ".cfg";
        std::ofstream(cfg) << "PluginFolder=" << ZORV_FUZZ_PLUGIN_DIR << "\nPlugin=RenderSystem_Null\n";
        logs = new Zorv::LogManager();
        logs->createLog("zorv-fuzz.log", true, false, true)->setLogDetail(Zorv::LL_LOW);
        root = new Zorv::Root(cfg, "", "");
        std::remove(cfg.c_str());
        root->setRenderSystem(root->getRenderSystemByName("Null Render System"));
        root->initialise(false);
        Zorv::ResourceGroupManager::getSingleton().addResourceLocation("/usr/share/fonts/truetype/dejavu", "FileSystem",
                                                                       "General");
        std::atexit([] {
            delete root;
            delete logs;
        });
        return true;
    }();
    (void)ready;
}

size_t codePointCount(const Zorv::Font& font) {
    size_t n = 0;
    for (const Zorv::Font::CodePointRange& r : font.getCodePointRangeList()) n += size_t(r.second - r.first) + 1;
    return n;
}

} // namespace

ZORV_FUZZ_TARGET(data, size) {
    startRoot();
    Zorv::FontManager& fm = Zorv::FontManager::getSingleton();
    std::set<Zorv::ResourceHandle> before;
    for (auto it = fm.getResourceIterator(); it.hasMoreElements();) before.insert(it.getNext()->getHandle());
    struct RemoveNew {
        Zorv::FontManager& fm;
        const std::set<Zorv::ResourceHandle>& before;
        ~RemoveNew() {
            std::vector<Zorv::ResourceHandle> made;
            for (auto it = fm.getResourceIterator(); it.hasMoreElements();) {
                const Zorv::ResourceHandle h = it.getNext()->getHandle();
                if (!before.count(h)) made.push_back(h);
            }
            for (Zorv::ResourceHandle h : made) fm.remove(h);
        }
    } removeNew{fm, before};

    Zorv::DataStreamPtr in = ZorvFuzz::stream(data, size, "fuzz.fontdef");
    fm.parseScript(in, Zorv::ResourceGroupManager::DEFAULT_RESOURCE_GROUP_NAME);

    for (auto it = fm.getResourceIterator(); it.hasMoreElements();) {
        Zorv::ResourcePtr res = it.getNext();
        if (before.count(res->getHandle())) continue;
        Zorv::Font* font = static_cast<Zorv::Font*>(res.get());
        if (font->getType() == Zorv::FT_TRUETYPE && codePointCount(*font) > 2000) continue;
        try {
            font->load();
        } catch (const Zorv::Exception&) {
            // A refused font (missing source, oversized glyphs) is the expected answer.
        }
    }
}
