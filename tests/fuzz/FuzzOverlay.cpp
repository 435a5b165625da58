// Overlay scripts as the engine reads them from resource groups, through the overlay manager of a
// running Root (null render system, with the panel, border panel and text area factories); every
// overlay an input defines is then shown and drawn once into a render texture, so element set-up
// and geometry run too. What an input creates is destroyed afterwards.
#include <cstdlib>
#include <fstream>
#include <unistd.h>

#include "ZorvCamera.h"
#include "ZorvFuzzSupport.h"
#include "ZorvHardwarePixelBuffer.h"
#include "ZorvLogManager.h"
#include "ZorvMaterialManager.h"
#include "ZorvOverlay.h"
#include "ZorvOverlayManager.h"
#include "ZorvRenderTexture.h"
#include "ZorvResourceGroupManager.h"
#include "ZorvRoot.h"
#include "ZorvSceneManager.h"
#include "ZorvTextureManager.h"
#include "ZorvViewport.h"

namespace {

Zorv::RenderTexture* gTarget = nullptr;

void startRoot() {
    // Made once and destroyed at exit, before the library's statics go.
    static Zorv::LogManager* logs = nullptr;
    static Zorv::Root* root = nullptr;
    static Zorv::TexturePtr* texture = nullptr;
    static const bool ready = [] {
        const char* tmp = std::getenv("TMPDIR");
        const std::string cfg =
            std::string(tmp && *tmp ? tmp : "/tmp") + "/zorv-fuzz-overlay-" + std::to_string(getpid()) + ".cfg";
        std::ofstream(cfg) << "PluginFolder=" << ZORV_FUZZ_PLUGIN_DIR << "\nPlugin=RenderSystem_Null\n";
        logs = new Zorv::LogManager();
        logs->createLog("zorv-fuzz.log", true, false, true)->setLogDetail(Zorv::LL_LOW);
        root = new Zorv::Root(cfg, "", "");
        std::remove(cfg.c_str());
        root->setRenderSystem(root->getRenderSystemByName("Null Render System"));
        root->initialise(true, "fuzz");
        Zorv::SceneManager* sm = root->createSceneManager("DefaultSceneManager", "fuzz");
        Zorv::Camera* camera = sm->createCamera("fuzz");
        texture = new Zorv::TexturePtr(Zorv::TextureManager::getSingleton().createManual(
            "zorv_fuzz_overlay_target", "General", Zorv::TEX_TYPE_2D, 80, 60, 1, 0, Zorv::PF_A8R8G8B8,
            Zorv::TU_RENDERTARGET));
        gTarget = (*texture)->getBuffer()->getRenderTarget();
        gTarget->addViewport(camera);
        // The queue's process-wide list must outlive the exit handler below: make it first.
        sm->getRenderQueue();
        std::atexit([] {
            gTarget = nullptr;
            delete texture;
            delete root;
            delete logs;
        });
        return true;
    }();
    (void)ready;
}

} // namespace

ZORV_FUZZ_TARGET(data, size) {
    startRoot();
    Zorv::OverlayManager& om = Zorv::OverlayManager::getSingleton();
    struct Cleanup {
        Zorv::OverlayManager& om;
        ~Cleanup() {
            om.destroyAllOverlayElements(false);
            om.destroyAllOverlayElements(true);
            om.destroyAll();
        }
    } cleanup{om};

    Zorv::DataStreamPtr in = ZorvFuzz::stream(data, size, "fuzz.overlay");
    om.parseScript(in, Zorv::ResourceGroupManager::DEFAULT_RESOURCE_GROUP_NAME);
    for (auto it = om.getOverlayIterator(); it.hasMoreElements();) it.getNext()->show();
    gTarget->update();
}
