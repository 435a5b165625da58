// Deliberately broken plug-ins for the loader's failure paths, built twice from this file:
// with ZORV_THROW_FROM_START "dllStartPlugin" throws before installing anything, otherwise the
// plug-in's `install` throws. Each reports its calls through the default log, as the test plug-in does.
#include <stdexcept>

#include "ZorvLogManager.h"
#include "ZorvPlugin.h"
#include "ZorvRoot.h"

namespace {

void report(const Zorv::String& what) { Zorv::LogManager::getSingleton().logMessage("ThrowingPlugin: " + what); }

class ThrowingPlugin : public Zorv::Plugin {
public:
    const Zorv::String& getName() const override {
        static const Zorv::String name = "Throwing Plugin";
        return name;
    }
    void install() override {
        report("install");
        throw std::runtime_error("ThrowingPlugin::install: refusing to install");
    }
    void initialise() override { report("initialise"); }
    void shutdown() override { report("shutdown"); }
    void uninstall() override { report("uninstall"); }
};

ThrowingPlugin* gPlugin = nullptr;

} // namespace

extern "C" ZORV_EXPORT void dllStartPlugin() {
    report("dllStartPlugin");
#ifdef ZORV_THROW_FROM_START
    throw std::runtime_error("dllStartPlugin: refusing to start");
#else
    gPlugin = new ThrowingPlugin();
    Zorv::Root::getSingleton().installPlugin(gPlugin);
#endif
}

extern "C" ZORV_EXPORT void dllStopPlugin() {
    report("dllStopPlugin");
    if (gPlugin) Zorv::Root::getSingleton().uninstallPlugin(gPlugin);
    delete gPlugin;
    gPlugin = nullptr;
}
