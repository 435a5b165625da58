// The plug-in entry points: register the GL render system with Root.
#include "ZorvGLRenderSystem.h"
#include "ZorvPlugin.h"
#include "ZorvRoot.h"

namespace Zorv {

namespace {

class GLPlugin : public Plugin {
public:
    const String& getName() const override {
        static const String name = "GL RenderSystem";
        return name;
    }
    void install() override {
        // Constructing the render system only fills in its options; the GL context waits for
        // _initialise, so installing needs no display.
        mRenderSystem = new GLRenderSystem();
        Root::getSingleton().addRenderSystem(mRenderSystem);
    }
    void initialise() override {}
    void shutdown() override {}
    void uninstall() override {
        // Root may already be gone. If it is not, it must drop its pointer before the delete,
        // which also shuts the render system down.
        if (Root* root = Root::getSingletonPtr()) root->removeRenderSystem(mRenderSystem);
        delete mRenderSystem;
        mRenderSystem = nullptr;
    }

private:
    GLRenderSystem* mRenderSystem = nullptr;
};

GLPlugin* gPlugin = nullptr;

} // namespace

} // namespace Zorv

extern "C" ZORV_EXPORT void dllStartPlugin() {
    Zorv::gPlugin = new Zorv::GLPlugin();
    Zorv::Root::getSingleton().installPlugin(Zorv::gPlugin);
}

extern "C" ZORV_EXPORT void dllStopPlugin() {
    // The plug-in object must outlive this call, since Root is still given a pointer to it.
    Zorv::Root::getSingleton().uninstallPlugin(Zorv::gPlugin);
    delete Zorv::gPlugin;
    Zorv::gPlugin = nullptr;
}
