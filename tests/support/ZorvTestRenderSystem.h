// A small render system for Root's tests: windows are plain objects that count their
// updates and swaps, and every call the library makes is appended to a journal.
#pragma once

#include <string>
#include <vector>

#include "ZorvException.h"
#include "ZorvRenderSystem.h"

namespace ZorvTest {

// A window without any native surface: it stores its geometry and reports activity as journal
// lines. The journal is held by reference, so it must outlive the window.
class TestRenderWindow : public Zorv::RenderWindow {
public:
    TestRenderWindow(std::vector<std::string>& journal) : mJournal(journal) {}
    // The extra parameters are ignored, so null is accepted for them.
    void create(const Zorv::String& name, unsigned int width, unsigned int height, bool fullScreen,
                const Zorv::NameValuePairList*) override {
        mName = name;
        mWidth = width;
        mHeight = height;
        mIsFullScreen = fullScreen;
    }
    void destroy() override {}
    void resize(unsigned int width, unsigned int height) override {
        mWidth = width;
        mHeight = height;
    }
    void reposition(int left, int top) override {
        mLeft = left;
        mTop = top;
    }
    bool isClosed() const override { return false; }
    // Writes for example "swap main vsync", or "swap main" when no vertical sync is asked for.
    void swapBuffers(bool waitForVSync) override {
        mJournal.push_back("swap " + mName + (waitForVSync ? " vsync" : ""));
    }

protected:
    void updateImpl() override { mJournal.push_back("update " + mName); }

private:
    std::vector<std::string>& mJournal;
};

// Overrides that write to the journal do so before calling the base class, so entries added by
// windows during the base call come after the entry of the call that caused them.
class TestRenderSystem : public Zorv::RenderSystem {
public:
    // Offers two options, each stored under its own name, with current values that are among the
    // possible ones, so validation passes until a test changes the video mode.
    explicit TestRenderSystem(const Zorv::String& name = "Test Render System") : mName(name) {
        Zorv::ConfigOption mode;
        mode.name = "Video Mode";
        mode.currentValue = "800 x 600";
        mode.possibleValues = {"640 x 480", "800 x 600"};
        mOptions[mode.name] = mode;
        Zorv::ConfigOption vsync;
        vsync.name = "VSync";
        vsync.currentValue = "Yes";
        vsync.possibleValues = {"Yes", "No"};
        mOptions[vsync.name] = vsync;
    }
    // The qualified call runs the base shutdown directly and adds no "shutdown" entry. It happens
    // in the destructor body, while the journal that windows refer to still exists.
    ~TestRenderSystem() override { Zorv::RenderSystem::shutdown(); }

    const Zorv::String& getName() const override { return mName; }
    Zorv::ConfigOptionMap& getConfigOptions() override { return mOptions; }
    // An unknown name throws, but the value is not compared with the possible ones. Setting the
    // video mode to "1 x 1" succeeds here and is only reported by validateConfigOptions().
    void setConfigOption(const Zorv::String& name, const Zorv::String& value) override {
        auto it = mOptions.find(name);
        if (it == mOptions.end())
            ZORV_EXCEPT(Zorv::Exception::ERR_INVALID_PARAMETERS, "Option named " + name + " does not exist.",
                        "TestRenderSystem::setConfigOption");
        it->second.currentValue = value;
    }
    // An empty result means valid. Only the video mode is examined; VSync may hold any text.
    Zorv::String validateConfigOptions() override {
        const Zorv::ConfigOption& mode = mOptions["Video Mode"];
        for (const auto& v : mode.possibleValues)
            if (v == mode.currentValue) return "";
        return "Invalid video mode " + mode.currentValue;
    }
    // Returns null if no window is wanted. The automatic window is 800 by 600 whatever the video
    // mode option says.
    Zorv::RenderWindow* _initialise(bool autoCreateWindow, const Zorv::String& title) override {
        journal.push_back("initialise");
        return autoCreateWindow ? _createRenderWindow(title, 800, 600, false) : nullptr;
    }
    void shutdown() override {
        journal.push_back("shutdown");
        Zorv::RenderSystem::shutdown();
    }
    Zorv::RenderWindow* _createRenderWindow(const Zorv::String& name, unsigned int width, unsigned int height,
                                            bool fullScreen, const Zorv::NameValuePairList* misc = nullptr) override {
        auto* w = new TestRenderWindow(journal);
        w->create(name, width, height, fullScreen, misc);
        // Attaching makes the window one of the base class's render targets, which is how the
        // update and swap calls on all targets can reach it.
        attachRenderTarget(*w);
        return w;
    }
    bool _createRenderWindows(const Zorv::RenderWindowDescriptionList& descs,
                              Zorv::RenderWindowList& created) override {
        // The base checks the descriptions; a concrete render system creates the windows.
        if (!Zorv::RenderSystem::_createRenderWindows(descs, created)) return false;
        // Windows are appended in the order of their descriptions, and none is created if the base
        // has refused the list.
        for (const auto& d : descs) created.push_back(_createRenderWindow(d.name, d.width, d.height, d.useFullScreen, &d.miscParams));
        return true;
    }
    void _updateAllRenderTargets(bool swapBuffers) override {
        journal.push_back(std::string("updateAll") + (swapBuffers ? " swap" : ""));
        Zorv::RenderSystem::_updateAllRenderTargets(swapBuffers);
    }
    // The vertical sync flag is not part of this entry; it shows in the windows' own "swap" lines.
    void _swapAllRenderTargetBuffers(bool waitForVSync) override {
        journal.push_back("swapAll");
        Zorv::RenderSystem::_swapAllRenderTargetBuffers(waitForVSync);
    }
    unsigned int getDisplayMonitorCount() const override { return 1; }
    Zorv::String getErrorDescription(long n) const override { return "error " + std::to_string(n); }

    // Public so that tests can read the calls in the order they happened. Windows created here
    // write to the same list.
    std::vector<std::string> journal;

private:
    Zorv::String mName;
    Zorv::ConfigOptionMap mOptions;
};

} // namespace ZorvTest
