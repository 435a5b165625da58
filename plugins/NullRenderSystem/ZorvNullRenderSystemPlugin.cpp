// The null render system's plug-in entry points: it registers one NullRenderSystem with Root.
#include "ZorvNullRenderSystem.h"
#include "ZorvPlugin.h"
#include "ZorvRoot.h"

namespace {

class NullRenderSystemPlugin : public Zorv::Plugin {
public:
    const Zorv::String& getName() const override {
        static const Zorv::String name = "Null Render System";
        return name;
    }
    void install() override {
        mRenderSystem = new Zorv::NullRenderSystem();
        Zorv::Root::getSingleton().addRenderSystem(mRenderSystem);
    }
    void initialise() override {}
    void shutdown() override {}
    void uninstall() override {
        if (Zorv::Root* root = Zorv::Root::getSingletonPtr()) root->removeRenderSystem(mRenderSystem);
        delete mRenderSystem;
        mRenderSystem = nullptr;
    }

private:
    Zorv::NullRenderSystem* mRenderSystem = nullptr;
};

NullRenderSystemPlugin* gPlugin = nullptr;

} // namespace

extern "C" ZORV_EXPORT void dllStartPlugin() {
    gPlugin = new NullRenderSystemPlugin();
    Zorv::Root::getSingleton().installPlugin(gPlugin);
}

extern "C" ZORV_EXPORT void dllStopPlugin() {
    Zorv::Root::getSingleton().uninstallPlugin(gPlugin);
    // uninstallPlugin() works on the plug-in object, so the delete has to come after it.
    delete gPlugin;
    gPlugin = nullptr;
}
