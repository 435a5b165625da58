// zorv-cube-grid N FRAMES ANIMATE: the whole-frame cost of a scene of N unit cubes on a grid, one
// entity and one scene node each, seen whole by one camera on an 800x600 window. It runs on the
// null render system (culling, sorting and submission with nothing drawn) and then on the GL
// render system's headless window, and prints one line for each:
//
//   zorv null N=10000 animate=0: 1.234 ms/frame, batches/frame=10000
//   zorv opengl N=10000 animate=0: 5.678 ms/frame, batches/frame=10000
//
// The grid, the camera and the frame loop (5 frames of warm-up, then FRAMES timed frames; with
// ANIMATE=1 every node moves up by 0.001 before each frame) are those of the cube-grid program
// this one is raced against, so the two can be timed side by side. Where the GL render system
// cannot start (no plug-in, no driver) the GL line is replaced by a note on standard error.
// ZORV_CUBE_GRID_SYSTEM=null (or opengl) runs only that one, for a profiler.
#include <chrono>
#include <dlfcn.h>
#include <link.h>
#include <cstdio>
#include <cstdlib>
#include <exception>
#include <fstream>
#include <limits.h>
#include <memory>
#include <string>
#include <unistd.h>
#include <vector>

#include "ZorvCamera.h"
#include "ZorvEntity.h"
#include "ZorvLogManager.h"
#include "ZorvRenderSystem.h"
#include "ZorvRenderWindow.h"
#include "ZorvRoot.h"
#include "ZorvSceneManager.h"
#include "ZorvSceneNode.h"
#include "ZorvViewport.h"

using namespace Zorv;

namespace {

// The prefab cube is 100 units on a side; the grid is made of unit cubes.
const Real kPrefabCubeSize = 100;
const int kWarmupFrames = 5;

std::string folderOfExecutable() {
    char buf[PATH_MAX];
    ssize_t n = readlink("/proc/self/exe", buf, sizeof(buf) - 1);
    if (n <= 0) return ".";
    std::string path(buf, static_cast<size_t>(n));
    return path.substr(0, path.find_last_of('/'));
}

// Keeps every library loaded so far (the plug-in, the GL driver) mapped until exit: the driver's
// own leftovers are then named in a leak checker's report instead of showing as unknown frames.
void pinLoadedLibraries() {
    dl_iterate_phdr(
        [](dl_phdr_info* info, size_t, void*) -> int {
            if (info->dlpi_name && info->dlpi_name[0]) dlopen(info->dlpi_name, RTLD_NOW | RTLD_NOLOAD | RTLD_NODELETE);
            return 0;
        },
        nullptr);
}

struct Result {
    double msPerFrame = 0;
    size_t batchesPerFrame = 0;
};

/// Builds the scene on the named render system's plug-in, renders it and times the frames.
Result run(const std::string& plugin, const std::string& renderSystemName, int count, int frames, bool animate) {
    LogManager logs;
    logs.createLog("zorv-cube-grid.log", true, false, true)->setLogDetail(LL_LOW);
    const std::string pluginFile = folderOfExecutable() + "/zorv-cube-grid-" + plugin + ".cfg";
    std::ofstream(pluginFile) << "PluginFolder=" << ZORV_BENCH_PLUGIN_DIR << "\nPlugin=" << plugin << "\n";
    Root root(pluginFile, "", "");
    RenderSystem* rs = root.getRenderSystemByName(renderSystemName);
    if (!rs) throw std::runtime_error("the plug-in " + plugin + " was not found in " ZORV_BENCH_PLUGIN_DIR);
    root.setRenderSystem(rs);
    rs->setConfigOption("Video Mode", "800 x 600");
    if (renderSystemName == "GL Render System") {
        rs->setConfigOption("Headless", "Yes");
        rs->setConfigOption("VSync", "No");
    }
    RenderWindow* window = root.initialise(true, "zorv-cube-grid");
    pinLoadedLibraries();

    SceneManager* sm = root.createSceneManager("DefaultSceneManager", "cube-grid");
    int side = 1;
    while (side * side * side < count) ++side;
    std::vector<SceneNode*> nodes;
    nodes.reserve(size_t(count));
    const Real scale = 1 / kPrefabCubeSize;
    for (int i = 0; i < count; ++i) {
        const int x = i % side, y = (i / side) % side, z = i / (side * side);
        SceneNode* n = sm->getRootSceneNode()->createChildSceneNode(Vector3(Real(x) * 3, Real(y) * 3, Real(z) * 3));
        n->setScale(scale, scale, scale);
        n->attachObject(sm->createEntity(SceneManager::PT_CUBE));
        nodes.push_back(n);
    }

    // The same view as the program raced: a 72 degree vertical field of view, near 1, far 100000.
    Camera* cam = sm->createCamera("camera");
    const Real c = Real(side) * 1.5f;
    cam->setPosition(c, c, -Real(side) * 2);
    cam->lookAt(Vector3(c, c, c));
    cam->setFOVy(Radian(Math::PI / 2.5f));
    cam->setNearClipDistance(1);
    cam->setFarClipDistance(100000);
    window->addViewport(cam);
    cam->setAspectRatio(Real(window->getWidth()) / Real(window->getHeight()));

    for (int f = 0; f < kWarmupFrames; ++f) root.renderOneFrame();
    size_t batches = 0;
    const auto t0 = std::chrono::steady_clock::now();
    for (int f = 0; f < frames; ++f) {
        if (animate)
            for (SceneNode* n : nodes) {
                Vector3 p = n->getPosition();
                p.y += 0.001f;
                n->setPosition(p);
            }
        root.renderOneFrame();
        batches += window->getBatchCount();
    }
    const auto t1 = std::chrono::steady_clock::now();

    Result r;
    r.msPerFrame = std::chrono::duration<double, std::milli>(t1 - t0).count() / frames;
    r.batchesPerFrame = batches / size_t(frames);
    root.destroySceneManager(sm);
    root.shutdown();
    return r;
}

void print(const char* system, int count, bool animate, const Result& r) {
    std::printf("zorv %s N=%d animate=%d: %.3f ms/frame, batches/frame=%zu\n", system, count, animate ? 1 : 0,
                r.msPerFrame, r.batchesPerFrame);
    std::fflush(stdout);
}

} // namespace

int main(int argc, char** argv) {
    const int count = argc > 1 ? std::atoi(argv[1]) : 10000;
    const int frames = argc > 2 ? std::atoi(argv[2]) : 100;
    const bool animate = argc > 3 && std::atoi(argv[3]) != 0;
    if (count < 1 || frames < 1 || argc > 4) {
        std::fprintf(stderr, "usage: zorv-cube-grid [N>=1] [FRAMES>=1] [ANIMATE 0|1]\n");
        return 2;
    }
    const char* only = std::getenv("ZORV_CUBE_GRID_SYSTEM");
    const std::string system = only ? only : "";
    if (!system.empty() && system != "null" && system != "opengl") {
        std::fprintf(stderr, "zorv-cube-grid: ZORV_CUBE_GRID_SYSTEM is '%s', expected null or opengl\n", only);
        return 2;
    }
    if (system != "opengl") {
        try {
            print("null", count, animate, run("RenderSystem_Null", "Null Render System", count, frames, animate));
        } catch (const std::exception& e) {
            std::fprintf(stderr, "zorv-cube-grid: null render system: %s\n", e.what());
            return 1;
        }
    }
    if (system != "null") {
        try {
            print("opengl", count, animate, run("RenderSystem_GL", "GL Render System", count, frames, animate));
        } catch (const std::exception& e) {
            // No GL here: the null figure still stands.
            std::fprintf(stderr, "zorv-cube-grid: no GL run: %s\n", e.what());
        }
    }
    return 0;
}
