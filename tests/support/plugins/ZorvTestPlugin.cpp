// A plug-in for the plug-in loader tests: it reports every call through the default log
// (the library is loaded RTLD_LOCAL, so the log is the channel back to the test) and
// registers a scene manager factory.
#include "ZorvLogManager.h"
#include "ZorvPlugin.h"
#include "ZorvRoot.h"
#include "ZorvSceneManagerEnumerator.h"

namespace {

void report(const Zorv::String& what) { Zorv::LogManager::getSingleton().logMessage("TestPlugin: " + what); }

class TestSceneManager : public Zorv::SceneManager {
public:
    explicit TestSceneManager(const Zorv::String& name) : SceneManager(name) {}
    const Zorv::String& getTypeName() const override {
        // Returned by reference, so the string has to outlive the call; being static, it does.
        static const Zorv::String type = "TestSceneManager";
        return type;
    }
};

class TestSceneManagerFactory : public Zorv::SceneManagerFactory {
public:
    Zorv::SceneManager* createInstance(const Zorv::String& name) override { return new TestSceneManager(name); }
    void destroyInstance(Zorv::SceneManager* sm) override {
        // The name is read from the scene manager, so this has to come before the delete.
        report("destroyInstance " + sm->getName());
        delete sm;
    }

protected:
    void initMetaData() const override {
        mMetaData.typeName = "TestSceneManager";
        mMetaData.description = "Scene manager registered by the test plug-in";
        mMetaData.sceneTypeMask = Zorv::ST_INTERIOR;
        mMetaData.worldGeometrySupported = false;
    }
};

class TestPlugin : public Zorv::Plugin {
public:
    const Zorv::String& getName() const override {
        static const Zorv::String name = "Test Plugin";
        return name;
    }
    void install() override {
        report("install");
        Zorv::Root::getSingleton().addSceneManagerFactory(&mFactory);
    }
    void initialise() override { report("initialise"); }
    void shutdown() override { report("shutdown"); }
    void uninstall() override {
        report("uninstall");
        // Root may already be gone here, in which case there is no registration left to undo.
        // Otherwise the same address that install passed in is handed back.
        if (Zorv::Root* root = Zorv::Root::getSingletonPtr()) root->removeSceneManagerFactory(&mFactory);
    }

private:
    // Lives inside the plug-in object, so the pointer given to Root is valid only until the
    // plug-in is deleted.
    TestSceneManagerFactory mFactory;
};

// Links the two exported entry points, which take no arguments: dllStartPlugin sets it,
// dllStopPlugin deletes the object and clears it.
TestPlugin* gPlugin = nullptr;

} // namespace

extern "C" ZORV_EXPORT void dllStartPlugin() {
    report("dllStartPlugin");
    gPlugin = new TestPlugin();
    Zorv::Root::getSingleton().installPlugin(gPlugin);
}

extern "C" ZORV_EXPORT void dllStopPlugin() {
    report("dllStopPlugin");
    // Must precede the delete, since Root is handed a pointer to the plug-in, and uninstall uses
    // the factory stored in it.
    Zorv::Root::getSingleton().uninstallPlugin(gPlugin);
    delete gPlugin;
    gPlugin = nullptr;
}
