// Long runs that show the engine gives back what it takes: a resource group loaded and unloaded
// many times, and a scene rendered for many frames while its nodes, lights, render textures and the
// scene manager itself come and go. Each run prints the heap in use after its first round and at its
// end, and fails when the end is more than 1% above the start. Under LeakSanitizer (the dev preset)
// the process also fails on any leak at exit.
//   ZorvSoak resources [CYCLES] | scene [FRAMES] | gl [FRAMES]
#include <dlfcn.h>
#include <link.h>
#include <malloc.h>

#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <algorithm>
#include <cstring>
#include <fstream>
#include <functional>
#include <memory>
#include <string>

#include "ZorvCamera.h"
#include "ZorvException.h"
#include "ZorvHardwarePixelBuffer.h"
#include "ZorvLight.h"
#include "ZorvLogManager.h"
#include "ZorvMeshManager.h"
#include "ZorvMovableObject.h"
#include "ZorvRenderSystem.h"
#include "ZorvRenderTexture.h"
#include "ZorvRenderWindow.h"
#include "ZorvResourceGroupManager.h"
#include "ZorvRoot.h"
#include "ZorvSceneManager.h"
#include "ZorvSceneNode.h"
#include "ZorvTexture.h"
#include "ZorvTextureManager.h"
#include "ZorvMaterialManager.h"
#include "ZorvTestPaths.h"
#include "ZorvViewport.h"

// Present when AddressSanitizer is linked in; without it the C library's own count is used.
extern "C" int __sanitizer_install_malloc_and_free_hooks(void (*)(const volatile void*, size_t),
                                                         void (*)(const volatile void*)) __attribute__((weak));
extern "C" void __sanitizer_print_stack_trace() __attribute__((weak));
extern "C" size_t __sanitizer_get_allocated_size(const volatile void*) __attribute__((weak));

namespace {

// Under AddressSanitizer its allocator hooks count the bytes asked for and given back exactly;
// ZORV_SOAK_TRACE=BYTES also prints where each block of at least BYTES is allocated after the
// warm-up, to find what grows.
std::atomic<long long> gLiveBytes{0};
size_t gTraceBytes = 0;
std::atomic<bool> gTracing{false};

void onMalloc(const volatile void*, size_t size) {
    gLiveBytes += static_cast<long long>(size);
    if (!gTracing || size < gTraceBytes) return;
    gTracing = false;
    std::fprintf(stderr, "soak: a block of %zu bytes after the warm-up, from:\n", size);
    __sanitizer_print_stack_trace();
    gTracing = true;
}

void onFree(const volatile void* p) {
    if (p) gLiveBytes -= static_cast<long long>(__sanitizer_get_allocated_size(p));
}

const bool gCounting = __sanitizer_install_malloc_and_free_hooks && __sanitizer_get_allocated_size &&
                       __sanitizer_install_malloc_and_free_hooks(&onMalloc, &onFree) != 0;

void startTracing() {
    const char* bytes = std::getenv("ZORV_SOAK_TRACE");
    if (!gCounting || !bytes || !*bytes || !__sanitizer_print_stack_trace) return;
    gTraceBytes = size_t(std::atol(bytes));
    gTracing = true;
}

size_t heapInUse() {
    if (gCounting) return static_cast<size_t>(gLiveBytes.load());
    const struct mallinfo2 mi = mallinfo2();
    return mi.uordblks + mi.hblkhd;
}

std::string tempFolder() {
    const char* tmp = std::getenv("TMPDIR");
    return std::string(tmp && *tmp ? tmp : "/tmp");
}

/// Runs `round` `count` times. The first 1% of the rounds warm up (containers reach the sizes they
/// keep); the heap after them is the start, after the last round the end.
bool soak(const char* what, long count, const std::function<void(long)>& round) {
    const long warmUp = count >= 100 ? count / 100 : 1;
    for (long i = 0; i < warmUp; ++i) round(i);
    // Printed before the start is taken: the first line allocates the output's buffer.
    std::printf("%s: %ld warm-up rounds done, %ld to go\n", what, warmUp, count - warmUp);
    std::fflush(stdout);
    const size_t start = heapInUse();
    startTracing();
    const long step = count >= 10 ? count / 10 : 1;
    for (long i = warmUp; i < count; ++i) {
        round(i);
        if (i % step == 0) std::printf("  %s: %ld of %ld, heap in use %zu bytes\n", what, i, count, heapInUse());
    }
    gTracing = false;
    const size_t end = heapInUse();
    const double growth = start ? 100.0 * (double(end) - double(start)) / double(start) : 0.0;
    const bool flat = growth <= 1.0;
    std::printf("%s: %ld rounds, heap in use after the first %ld %zu bytes, at the end %zu bytes (%+.3f%%): %s\n", what,
                count, warmUp, start, end, growth, flat ? "flat" : "GROWS");
    return flat;
}

// Keeps every library loaded so far (plug-ins, EGL and GL drivers) mapped until exit, so that
// LeakSanitizer names their frames and scripts/soak can suppress the drivers' own leftovers by
// library while leaks in engine code still show.
void pinLoadedLibraries() {
    dl_iterate_phdr(
        [](dl_phdr_info* info, size_t, void*) -> int {
            if (info->dlpi_name && info->dlpi_name[0]) dlopen(info->dlpi_name, RTLD_NOW | RTLD_NOLOAD | RTLD_NODELETE);
            return 0;
        },
        nullptr);
}

size_t materialCount() {
    size_t n = 0;
    Zorv::ResourceManager::ResourceMapIterator it = Zorv::MaterialManager::getSingleton().getResourceIterator();
    while (it.hasMoreElements()) {
        it.moveNext();
        ++n;
    }
    return n;
}

std::string pluginList(const std::string& renderSystem) {
    const std::string path = tempFolder() + "/zorv-soak-plugins.cfg";
    std::ofstream(path) << "PluginFolder=" << ZORV_TEST_PLUGIN_DIR << "\nPlugin=Plugin_SampleSceneManager\nPlugin="
                        << renderSystem << "\n";
    return path;
}

/// Meshes, textures and material scripts of the media folder, as one group, loaded and thrown away.
bool soakResources(long cycles) {
    Zorv::Root root(pluginList("RenderSystem_Null"), "", tempFolder() + "/zorv-soak.log");
    // Meshes need the render system's buffer manager.
    root.setRenderSystem(root.getRenderSystemByName("Null Render System"));
    root.initialise(false);
    Zorv::ResourceGroupManager& groups = Zorv::ResourceGroupManager::getSingleton();
    const std::string media = std::string(ZORV_TEST_DATA_DIR) + "/../../media";
    const bool flat = soak("resources", cycles, [&](long cycle) {
        groups.createResourceGroup("Soak");
        groups.addResourceLocation(media, "FileSystem", "Soak");
        groups.initialiseResourceGroup("Soak"); // parses the material scripts
        const Zorv::StringVectorPtr meshes = groups.findResourceNames("Soak", "*.mesh");
        for (const Zorv::String& mesh : *meshes) Zorv::MeshManager::getSingleton().load(mesh, "Soak");
        size_t pictureCount = 0;
        for (const char* pattern : {"*.tga", "*.png", "*.dds"}) {
            const Zorv::StringVectorPtr pictures = groups.findResourceNames("Soak", pattern);
            pictureCount += pictures->size();
            for (const Zorv::String& picture : *pictures) {
                Zorv::TextureManager::getSingleton().load(picture, "Soak");
            }
        }
        groups.loadResourceGroup("Soak");
        if (cycle == 0) {
            std::printf("resources: each cycle loads %zu meshes and %zu textures of %s, parses its scripts "
                        "(%zu materials)\n",
                        meshes->size(), pictureCount, media.c_str(), materialCount());
        }
        groups.unloadResourceGroup("Soak", false);
        groups.clearResourceGroup("Soak");
        groups.destroyResourceGroup("Soak");
    });
    root.shutdown();
    return flat;
}

/// A scene that changes every frame and is rebuilt every 1000 frames, on the given render system.
bool soakScene(const char* what, const std::string& plugin, const std::string& rsName, long frames) {
    Zorv::Root root(pluginList(plugin), "", tempFolder() + "/zorv-soak.log");
    Zorv::RenderSystem* rs = root.getRenderSystemByName(rsName);
    if (!rs) {
        std::printf("%s: no render system named '%s' was loaded\n", what, rsName.c_str());
        return false;
    }
    root.setRenderSystem(rs);
    root.initialise(false);
    pinLoadedLibraries();
    // Small: the frames are about the engine's objects, not about filling pixels.
    Zorv::RenderWindow* window = root.createRenderWindow("Zorv soak", 64, 64, false);

    Zorv::SceneManager* scene = nullptr;
    Zorv::Camera* camera = nullptr;
    Zorv::Light* light = nullptr;
    auto build = [&] {
        scene = root.createSceneManager("SampleSceneManager", "soak scene");
        camera = scene->createCamera("camera");
        scene->getRootSceneNode()->createChildSceneNode(Zorv::Vector3(0, 5, 20))->attachObject(camera);
        camera->lookAt(Zorv::Vector3::ZERO);
        window->addViewport(camera);
        light = static_cast<Zorv::Light*>(root.getMovableObjectFactory("Light")->createInstance("sun", scene));
        scene->getRootSceneNode()->createChildSceneNode("spinner")->attachObject(light);
    };
    auto tearDown = [&] {
        window->removeAllViewports();
        light->detachFromParent();
        root.getMovableObjectFactory("Light")->destroyInstance(light);
        root.destroySceneManager(scene);
    };
    // One round is a scene's life: built, 1000 frames, destroyed. The heap is compared between
    // rounds, when no scene exists.
    const long framesPerScene = 1000;
    const long rounds = std::max(2L, frames / framesPerScene);
    size_t early = 0, late = 0;
    const bool flat = soak(what, rounds, [&](long round) {
        build();
        for (long frame = 0; frame < framesPerScene; ++frame) {
            Zorv::SceneNode* spinner = scene->getSceneNode("spinner");
            spinner->yaw(Zorv::Radian(0.01f));
            // A node with a light of its own lives for one frame.
            Zorv::SceneNode* passing = spinner->createChildSceneNode(Zorv::Vector3(Zorv::Real(frame % 7), 1, 0));
            Zorv::MovableObject* flash = root.getMovableObjectFactory("Light")->createInstance("flash", scene);
            passing->attachObject(flash);
            Zorv::TexturePtr target;
            if (frame % 100 == 0) {
                target = Zorv::TextureManager::getSingleton().createManual(
                    "soak target", Zorv::ResourceGroupManager::DEFAULT_RESOURCE_GROUP_NAME, Zorv::TEX_TYPE_2D, 64, 64,
                    0, Zorv::PF_A8R8G8B8, Zorv::TU_RENDERTARGET);
                target->getBuffer()->getRenderTarget()->addViewport(camera);
            }
            root.renderOneFrame();
            if (!target.isNull()) {
                const Zorv::ResourceHandle handle = target->getHandle();
                target.setNull();
                Zorv::TextureManager::getSingleton().remove(handle);
            }
            flash->detachFromParent();
            root.getMovableObjectFactory("Light")->destroyInstance(flash);
            scene->destroySceneNode(passing);
            if (round == rounds - 1 && frame == framesPerScene / 10) early = heapInUse();
            if (round == rounds - 1 && frame == framesPerScene - 1) late = heapInUse();
        }
        tearDown();
    });
    std::printf("%s: %ld frames; within the last scene's life the heap went from %zu bytes (frame %ld) to %zu bytes "
                "(frame %ld)\n",
                what, rounds * framesPerScene, early, framesPerScene / 10, late, framesPerScene - 1);
    root.shutdown();
    return flat;
}

} // namespace

int main(int argc, char** argv) {
    const std::string mode = argc > 1 ? argv[1] : "";
    const long count = argc > 2 ? std::atol(argv[2]) : 0;
    Zorv::LogManager logs;
    logs.createLog(tempFolder() + "/zorv-soak.log", true, false, true);
    try {
        if (mode == "resources") return soakResources(count > 0 ? count : 10000) ? 0 : 1;
        if (mode == "scene")
            return soakScene("scene", "RenderSystem_Null", "Null Render System", count > 0 ? count : 100000) ? 0 : 1;
        if (mode == "gl") {
            // Headless: the GL render system falls back to EGL without a display.
            unsetenv("DISPLAY");
            return soakScene("gl", "RenderSystem_GL", "GL Render System", count > 0 ? count : 10000) ? 0 : 1;
        }
    } catch (const Zorv::Exception& e) {
        std::fprintf(stderr, "soak failed: %s\n", e.getFullDescription().c_str());
        return 1;
    }
    std::fprintf(stderr, "usage: %s resources [CYCLES] | scene [FRAMES] | gl [FRAMES]\n", argv[0]);
    return 2;
}
