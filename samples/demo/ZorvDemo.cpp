// Zorv demo: starts the engine from a plug-in list, picks a render system (the OpenGL one when
// it is available, else the null one), builds a small scene, runs a few frames through frame
// listeners and writes the window's last frame to an image file (PNG by default).
//
//   zorv-demo [--render-system NAME] [--frames N] [--output FILE.png|.ppm]
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <limits.h>
#include <unistd.h>
#include <vector>

#include "Zorv.h"
#include "ZorvCamera.h"
#include "ZorvColourValue.h"
#include "ZorvImage.h"
#include "ZorvLight.h"
#include "ZorvPixelBox.h"
#include "ZorvSceneNode.h"
#include "ZorvViewport.h"

namespace {

// Prints the timing of each frame, turns the spinner node and ends the render loop by returning
// false once its frame budget is used up.
class FramePrinter : public Zorv::FrameListener {
public:
    FramePrinter(int frames, Zorv::SceneNode* spinner) : mFramesLeft(frames), mSpinner(spinner) {}
    bool frameStarted(const Zorv::FrameEvent& evt) override {
        std::printf("frame %d started: %.4f s since last frame, %.4f s since last event\n", ++mFrame,
                    evt.timeSinceLastFrame, evt.timeSinceLastEvent);
        // The elapsed seconds are used directly as radians, so the node turns one radian per
        // second whatever the frame rate.
        mSpinner->yaw(Zorv::Radian(evt.timeSinceLastFrame));
        return true;
    }
    bool frameEnded(const Zorv::FrameEvent& evt) override {
        std::printf("frame %d ended:   %.4f s since last frame end\n", mFrame, evt.timeSinceLastFrame);
        // The count drops before the test. With 5 frames the first four calls leave 4, 3, 2 and 1
        // and return true; the fifth leaves 0 and returns false, so five frames run.
        return --mFramesLeft > 0;
    }

private:
    int mFrame = 0;
    int mFramesLeft;
    Zorv::SceneNode* mSpinner;
};

// Keeps a copy of each message so that main() can print the log after the engine is gone.
class LogEcho : public Zorv::LogListener {
public:
    void messageLogged(const Zorv::String& message, Zorv::LogMessageLevel, bool, const Zorv::String&) override {
        lines.push_back(message);
    }
    Zorv::StringVector lines;
};

Zorv::String executableFolder() {
    char buf[PATH_MAX];
    ssize_t n = readlink("/proc/self/exe", buf, sizeof(buf) - 1);
    // readlink() returns -1 on failure, which falls back to the current folder. It also writes no
    // terminator, so the string below is built from the returned length.
    if (n <= 0) return ".";
    Zorv::String path(buf, static_cast<size_t>(n));
    // Cuts the program's own name off: "/opt/demo/zorv-demo" becomes "/opt/demo".
    return path.substr(0, path.find_last_of('/'));
}

// Reads the target back and saves it through the image codecs (the extension picks the format;
// ".ppm" is written by hand, as the codecs may not offer it).
void writeImage(const Zorv::String& file, Zorv::RenderTarget* target) {
    const unsigned int w = target->getWidth(), h = target->getHeight();
    // PF_B8G8R8 keeps the red byte first in memory on little-endian machines.
    std::vector<unsigned char> pixels(size_t(w) * h * 3);
    Zorv::PixelBox box(w, h, 1, Zorv::PF_B8G8R8, pixels.data());
    target->copyContentsToMemory(box);
    // The comparison is case-sensitive, so "out.PPM" goes to the image codecs instead.
    if (file.size() > 4 && file.compare(file.size() - 4, 4, ".ppm") == 0) {
        std::ofstream out(file.c_str(), std::ios::binary);
        out << "P6\n" << w << ' ' << h << "\n255\n";
        out.write(reinterpret_cast<const char*>(pixels.data()), static_cast<std::streamsize>(pixels.size()));
        // Stream errors stick, so this one test also catches a failed open or header write. main()
        // reports the exception and returns 1.
        if (!out) throw std::runtime_error("cannot write " + file);
    } else {
        Zorv::Image image;
        image.loadDynamicImage(pixels.data(), w, h, Zorv::PF_B8G8R8);
        image.save(file);
    }
    // Rows are tightly packed with 3 bytes per pixel. For 640 x 480 the centre lies at (240 * 640
    // + 320) * 3 = 461760.
    const unsigned char* c = &pixels[(size_t(h / 2) * w + w / 2) * 3];
    std::printf("wrote %s (%ux%u), centre pixel %u %u %u\n", file.c_str(), w, h, c[0], c[1], c[2]);
}

} // namespace

int main(int argc, char** argv) {
    Zorv::String wanted, output = "zorv-demo.png";
    int frames = 5;
    // Arguments are taken in pairs of name and value, hence the step of two.
    for (int i = 1; i + 1 < argc; i += 2) {
        // For --frames, atoi() gives 0 for text that is no number and std::max raises that to 1,
        // so "abc", "0" and "-3" each run a single frame.
        if (!std::strcmp(argv[i], "--render-system")) wanted = argv[i + 1];
        else if (!std::strcmp(argv[i], "--frames")) frames = std::max(1, std::atoi(argv[i + 1]));
        else if (!std::strcmp(argv[i], "--output")) output = argv[i + 1];
        else {
            std::fprintf(stderr, "usage: %s [--render-system NAME] [--frames N] [--output FILE.png|.ppm]\n", argv[0]);
            return 2;
        }
    }

    // Declared outside the try block so that it outlives the log manager, which holds a pointer to
    // it, and so that its lines are still there for the final print.
    LogEcho echo;
    try {
        // Keep the log off standard error; the demo prints it at the end.
        Zorv::LogManager logs;
        // The log and its listener exist before Root is built, so messages from start-up and
        // plug-in loading are caught too. As locals are destroyed in reverse order, Root can also
        // still log while it is torn down.
        logs.createLog("zorv-demo.log", true, false, false)->addListener(&echo);

        Zorv::Root root(executableFolder() + "/plugins.cfg", "", "zorv-demo.log");
        Zorv::RenderSystem* rs = nullptr;
        // A name given by the user must match a loaded render system; the fallback from GL to null
        // applies only when none was given.
        if (!wanted.empty()) {
            rs = root.getRenderSystemByName(wanted);
            if (!rs) throw std::runtime_error("no render system named '" + wanted + "'");
        } else {
            rs = root.getRenderSystemByName("GL Render System");
            if (!rs) rs = root.getRenderSystemByName("Null Render System");
            if (!rs) throw std::runtime_error("no render system plug-in was loaded");
        }
        std::printf("render system: %s\n", rs->getName().c_str());
        // The render system has to be chosen before initialise(), which creates the window with
        // it.
        root.setRenderSystem(rs);
        Zorv::RenderWindow* window = root.initialise(true, "Zorv demo");
        std::printf("window '%s' %ux%u, primary: %s\n", window->getName().c_str(), window->getWidth(),
                    window->getHeight(), window->isPrimary() ? "yes" : "no");

        Zorv::SceneManager* scene = root.createSceneManager("SampleSceneManager", "demo scene");
        std::printf("scene manager '%s' of type %s\n", scene->getName().c_str(), scene->getTypeName().c_str());

        Zorv::Camera* camera = scene->createCamera("main camera");
        Zorv::SceneNode* camNode = scene->getRootSceneNode()->createChildSceneNode(Zorv::Vector3(0, 5, 20));
        camNode->attachObject(camera);
        camera->lookAt(Zorv::Vector3::ZERO);
        Zorv::Viewport* vp = window->addViewport(camera);
        vp->setBackgroundColour(Zorv::ColourValue(0.1f, 0.2f, 0.4f));

        Zorv::SceneNode* spinner = scene->getRootSceneNode()->createChildSceneNode("spinner");
        Zorv::MovableObject* light = root.getMovableObjectFactory("Light")->createInstance("sun", scene);
        // The light hangs on a child node 10 units to the side and 10 up, so it circles the
        // vertical axis as the spinner turns.
        spinner->createChildSceneNode(Zorv::Vector3(10, 10, 0))->attachObject(light);

        FramePrinter printer(frames, spinner);
        root.addFrameListener(&printer);
        root.startRendering();
        // The printer is a local declared after root and dies before it, so it is removed here to
        // leave no dangling pointer in Root.
        root.removeFrameListener(&printer);
        std::printf("rendered %lu frames; the window reports %.1f frames per second\n", root.getNextFrameNumber(),
                    window->getLastFPS());
        // The window belongs to the engine, so its pixels are read before shutdown() below.
        writeImage(output, window);

        // The light came straight from the factory and not from the scene manager, so it is handed
        // back to the same factory. This happens before the scene is destroyed, while the node it
        // is attached to still exists.
        light->detachFromParent();
        root.getMovableObjectFactory("Light")->destroyInstance(light);
        root.destroySceneManager(scene);
        root.shutdown();
    } catch (const Zorv::Exception& e) {
        std::fprintf(stderr, "demo failed: %s\n", e.getFullDescription().c_str());
        return 1;
    } catch (const std::exception& e) {
        std::fprintf(stderr, "demo failed: %s\n", e.what());
        return 1;
    }
    // Root and the log manager have been destroyed by now, so the collected lines can include
    // messages from their teardown.
    std::printf("\n--- log ---\n");
    for (const auto& line : echo.lines) std::printf("%s\n", line.c_str());
    return 0;
}
