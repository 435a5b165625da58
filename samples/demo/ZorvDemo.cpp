// Zorv demo: starts the engine from a plug-in list, creates a scene manager from a plug-in
// factory and runs a few frames, printing the frame times the listeners receive and the log.
#include <cstdio>
#include <iostream>
#include <limits.h>
#include <unistd.h>

#include "Zorv.h"

namespace {

// The frames need a render system. Until a render system plug-in is listed, the demo brings
// an off-screen one of its own that draws nothing.
class OffscreenWindow : public Zorv::RenderWindow {
public:
    void create(const Zorv::String& name, unsigned int w, unsigned int h, bool fs, const Zorv::NameValuePairList*) override {
        mName = name;
        mWidth = w;
        mHeight = h;
        mIsFullScreen = fs;
        mColourDepth = 32;
    }
    void destroy() override {}
    void resize(unsigned int w, unsigned int h) override {
        mWidth = w;
        mHeight = h;
    }
    void reposition(int, int) override {}
    bool isClosed() const override { return false; }
};

class OffscreenRenderSystem : public Zorv::RenderSystem {
public:
    OffscreenRenderSystem() {
        Zorv::ConfigOption mode;
        mode.name = "Video Mode";
        mode.currentValue = "640 x 480";
        mode.possibleValues = {"640 x 480"};
        mOptions[mode.name] = mode;
    }
    ~OffscreenRenderSystem() override { shutdown(); }
    const Zorv::String& getName() const override {
        static const Zorv::String name = "Demo Offscreen Render System";
        return name;
    }
    Zorv::ConfigOptionMap& getConfigOptions() override { return mOptions; }
    void setConfigOption(const Zorv::String& n, const Zorv::String& v) override { mOptions[n].currentValue = v; }
    Zorv::String validateConfigOptions() override { return ""; }
    Zorv::RenderWindow* _initialise(bool autoCreate, const Zorv::String& title) override {
        return autoCreate ? _createRenderWindow(title, 640, 480, false) : nullptr;
    }
    Zorv::RenderWindow* _createRenderWindow(const Zorv::String& name, unsigned int w, unsigned int h, bool fs,
                                            const Zorv::NameValuePairList* misc = nullptr) override {
        auto* win = new OffscreenWindow();
        win->create(name, w, h, fs, misc);
        attachRenderTarget(*win);
        return win;
    }
    unsigned int getDisplayMonitorCount() const override { return 0; }
    Zorv::String getErrorDescription(long n) const override { return "error " + std::to_string(n); }

private:
    Zorv::ConfigOptionMap mOptions;
};

class FramePrinter : public Zorv::FrameListener {
public:
    explicit FramePrinter(int frames) : mFramesLeft(frames) {}
    bool frameStarted(const Zorv::FrameEvent& evt) override {
        std::printf("frame %d started: %.3f s since last frame, %.3f s since last event\n", ++mFrame,
                    evt.timeSinceLastFrame, evt.timeSinceLastEvent);
        return true;
    }
    bool frameEnded(const Zorv::FrameEvent& evt) override {
        std::printf("frame %d ended:   %.3f s since last frame end\n", mFrame, evt.timeSinceLastFrame);
        usleep(16000); // pace the loop like a 60 Hz display would
        return --mFramesLeft > 0;
    }

private:
    int mFrame = 0;
    int mFramesLeft;
};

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
    if (n <= 0) return ".";
    Zorv::String path(buf, static_cast<size_t>(n));
    return path.substr(0, path.find_last_of('/'));
}

} // namespace

int main() {
    const Zorv::String folder = executableFolder();
    LogEcho echo;
    try {
        // Keep the log out of standard error; the demo prints it at the end.
        Zorv::LogManager logs;
        logs.createLog("zorv-demo.log", true, false, false)->addListener(&echo);

        Zorv::Root root(folder + "/plugins.cfg", "", "zorv-demo.log");
        OffscreenRenderSystem renderSystem;
        root.addRenderSystem(&renderSystem);
        root.setRenderSystem(&renderSystem);
        Zorv::RenderWindow* window = root.initialise(true, "Zorv demo");
        std::printf("window '%s' %ux%u, primary: %s\n", window->getName().c_str(), window->getWidth(),
                    window->getHeight(), window->isPrimary() ? "yes" : "no");

        Zorv::SceneManager* scene = root.createSceneManager("SampleSceneManager", "demo scene");
        std::printf("scene manager '%s' of type %s\n", scene->getName().c_str(), scene->getTypeName().c_str());

        FramePrinter printer(5);
        root.addFrameListener(&printer);
        root.startRendering();
        root.removeFrameListener(&printer);
        std::printf("rendered %lu frames\n", root.getNextFrameNumber());
        root.destroySceneManager(scene);
        root.shutdown();
    } catch (const Zorv::Exception& e) {
        std::fprintf(stderr, "demo failed: %s\n", e.getFullDescription().c_str());
        return 1;
    }
    std::printf("\n--- log ---\n");
    for (const auto& line : echo.lines) std::printf("%s\n", line.c_str());
    return 0;
}
