// Zorv particles sample: starts the engine with the effects plug-in, loads the particle scripts
// of media/ and shows smoke, sparks, rain and a fountain side by side. Time runs in fixed steps of
// 1/30 s, so the frames are the same on every machine; every few frames it writes the window to a
// PNG file.
//
//   zorv-particles [--render-system NAME] [--frames N] [--every K] [--output PREFIX] [--media FOLDER]
//
// writes PREFIX-000.png, PREFIX-001.png, ... (one per K frames, and always the last frame).
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <limits.h>
#include <unistd.h>
#include <vector>

#include "Zorv.h"
#include "ZorvCamera.h"
#include "ZorvControllerManager.h"
#include "ZorvImage.h"
#include "ZorvParticleSystem.h"
#include "ZorvPixelBox.h"
#include "ZorvResourceGroupManager.h"
#include "ZorvSceneNode.h"
#include "ZorvViewport.h"

namespace {

// Finds the folder of the running program through the Linux /proc link, so the plug-in list beside
// it is found whatever the working directory is. If the link can't be read, the result is "." and
// the working directory is used instead.
Zorv::String executableFolder() {
    char buf[PATH_MAX];
    ssize_t n = readlink("/proc/self/exe", buf, sizeof(buf) - 1);
    // readlink returns a byte count and adds no terminating zero, so the string below is built
    // with an explicit length.
    if (n <= 0) return ".";
    Zorv::String path(buf, static_cast<size_t>(n));
    return path.substr(0, path.find_last_of('/'));
}

// Reads the target's pixels back into a tightly packed buffer of three bytes per pixel and saves
// them. The size is asked for on each call, so the buffer fits the target as it is now. The buffer
// is declared before the image and outlives it, which matters if the image refers to the pixels
// rather than copying them.
void writeImage(const Zorv::String& file, Zorv::RenderTarget* target) {
    const unsigned int w = target->getWidth(), h = target->getHeight();
    // PF_B8G8R8 keeps the red byte first in memory on little-endian machines.
    std::vector<unsigned char> pixels(size_t(w) * h * 3);
    Zorv::PixelBox box(w, h, 1, Zorv::PF_B8G8R8, pixels.data());
    target->copyContentsToMemory(box);
    Zorv::Image image;
    image.loadDynamicImage(pixels.data(), w, h, Zorv::PF_B8G8R8);
    image.save(file);
    std::printf("wrote %s (%ux%u)\n", file.c_str(), w, h);
}

// Counts finished frames and decides when to write an image and when to stop. It holds plain
// pointers to the target and the particle systems and owns neither, so both must exist for as long
// as frames are being rendered.
class FrameWriter : public Zorv::FrameListener {
public:
    FrameWriter(Zorv::RenderTarget* target, const std::vector<Zorv::ParticleSystem*>& systems, int frames, int every,
                const Zorv::String& prefix)
        : mTarget(target), mSystems(systems), mFramesLeft(frames), mEvery(every), mPrefix(prefix) {}

    bool frameEnded(const Zorv::FrameEvent&) override {
        ++mFrame;
        // With 50 frames and every 15, images come after frames 15, 30, 45 and 50. With 60 frames
        // the last one is also a multiple of 15, and the single condition below still writes it
        // just once.
        const bool last = --mFramesLeft <= 0;
        if (mFrame % mEvery == 0 || last) {
            char name[32];
            // Three digits is a minimum width: image 1000 simply gets four. The longest int still
            // fits into the 32 bytes.
            std::snprintf(name, sizeof(name), "-%03d.png", mWritten++);
            writeImage(mPrefix + name, mTarget);
            for (Zorv::ParticleSystem* ps : mSystems)
                std::printf("  %-14s %4zu live particles\n", ps->getName().c_str(), ps->getNumParticles());
        }
        // False after the last frame asks the render loop to end, which lets main go on to its
        // clean-up.
        return !last;
    }

private:
    Zorv::RenderTarget* mTarget;
    std::vector<Zorv::ParticleSystem*> mSystems;
    int mFrame = 0;
    int mFramesLeft;
    int mEvery;
    int mWritten = 0;
    Zorv::String mPrefix;
};

} // namespace

int main(int argc, char** argv) {
    Zorv::String wanted, prefix = "zorv-particles", media = ZORV_PARTICLES_MEDIA_DIR;
    int frames = 60, every = 15;
    // Arguments are taken in pairs, an option and its value, hence the step of two.
    for (int i = 1; i + 1 < argc; i += 2) {
        if (!std::strcmp(argv[i], "--render-system")) wanted = argv[i + 1];
        else if (!std::strcmp(argv[i], "--frames")) frames = std::max(1, std::atoi(argv[i + 1]));
        else if (!std::strcmp(argv[i], "--every")) every = std::max(1, std::atoi(argv[i + 1]));
        else if (!std::strcmp(argv[i], "--output")) prefix = argv[i + 1];
        else if (!std::strcmp(argv[i], "--media")) media = argv[i + 1];
        else {
            std::fprintf(stderr,
                         "usage: %s [--render-system NAME] [--frames N] [--every K] [--output PREFIX] [--media FOLDER]\n",
                         argv[0]);
            return 2;
        }
    }

    try {
        // Declared before the root, so it is destroyed after it and the log outlives the engine.
        Zorv::LogManager logs;
        logs.createLog("zorv-particles.log", true, false, false);
        Zorv::Root root(executableFolder() + "/particles-plugins.cfg", "", "zorv-particles.log");
        Zorv::RenderSystem* rs = nullptr;
        // A render system asked for by name must exist. Without a name, GL is preferred and the
        // null system is the fallback.
        if (!wanted.empty()) {
            rs = root.getRenderSystemByName(wanted);
            if (!rs) throw std::runtime_error("no render system named '" + wanted + "'");
        } else {
            rs = root.getRenderSystemByName("GL Render System");
            if (!rs) rs = root.getRenderSystemByName("Null Render System");
            if (!rs) throw std::runtime_error("no render system plug-in was loaded");
        }
        std::printf("render system: %s\n", rs->getName().c_str());
        root.setRenderSystem(rs);
        Zorv::RenderWindow* window = root.initialise(true, "Zorv particles");

        // Both folders are registered before the groups are initialised, because the templates
        // named further down must be known when the systems are created.
        Zorv::ResourceGroupManager::getSingleton().addResourceLocation(media, "FileSystem", "General");
        Zorv::ResourceGroupManager::getSingleton().addResourceLocation(media + "/particles", "FileSystem", "General");
        Zorv::ResourceGroupManager::getSingleton().initialiseAllResourceGroups();
        // Every frame advances the effects by the same 1/30 s, however long it took.
        Zorv::ControllerManager::getSingleton().setFrameDelay(1.0f / 30);
        // The fixed seed is set before any particle system exists, so the random numbers drawn
        // from here on start from the same point in each run.
        Zorv::Math::seedRandom(2027);

        Zorv::SceneManager* scene = root.createSceneManager("DefaultSceneManager", "particles");
        Zorv::Camera* camera = scene->createCamera("camera");
        camera->setNearClipDistance(0.1f);
        camera->setFarClipDistance(200);
        Zorv::SceneNode* camNode = scene->getRootSceneNode()->createChildSceneNode(Zorv::Vector3(0, 3.5f, 14));
        camNode->attachObject(camera);
        camera->lookAt(Zorv::Vector3(0, 2, 0));
        Zorv::Viewport* vp = window->addViewport(camera);
        vp->setBackgroundColour(Zorv::ColourValue(0.05f, 0.06f, 0.1f));
        // The viewport must exist before its size can be used. The casts come before the division,
        // as whole numbers would turn 800 by 600 into 1.
        camera->setAspectRatio(Zorv::Real(vp->getActualWidth()) / Zorv::Real(vp->getActualHeight()));

        struct Effect {
            const char* name;
            const char* templateName;
            Zorv::Real x;
        };
        const Effect effects[] = {{"smoke", "Zorv/Smoke", -6},
                                  {"sparks", "Zorv/Sparks", -2},
                                  {"rain", "Zorv/Rain", 2},
                                  {"fountain", "Zorv/Fountain", 6}};
        std::vector<Zorv::ParticleSystem*> systems;
        for (const Effect& e : effects) {
            Zorv::NameValuePairList params{{"templateName", e.templateName}};
            // The cast is unchecked and relies on the factory type name passed here, so the two
            // must be changed together.
            auto* ps = static_cast<Zorv::ParticleSystem*>(
                scene->createMovableObject(e.name, Zorv::ParticleSystemFactory::FACTORY_TYPE_NAME, &params));
            scene->getRootSceneNode()->createChildSceneNode(Zorv::Vector3(e.x, 0, 0))->attachObject(ps);
            // Start with the effects under way rather than from nothing.
            ps->fastForward(2.0f, 1.0f / 30);
            systems.push_back(ps);
        }

        FrameWriter writer(window, systems, frames, every, prefix);
        root.addFrameListener(&writer);
        root.startRendering();
        // The writer lives on this stack frame, so it is unregistered before it goes out of scope,
        // and before the systems it points to go away with the scene.
        root.removeFrameListener(&writer);
        root.destroySceneManager(scene);
        root.shutdown();
    } catch (const Zorv::Exception& e) {
        // Failures at run time return 1, while a bad command line returns 2.
        std::fprintf(stderr, "particles failed: %s\n", e.getFullDescription().c_str());
        return 1;
    } catch (const std::exception& e) {
        std::fprintf(stderr, "particles failed: %s\n", e.what());
        return 1;
    }
    return 0;
}
