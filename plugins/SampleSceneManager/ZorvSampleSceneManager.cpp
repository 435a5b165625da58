// A small plug-in that shows the plug-in contract end to end: it registers a scene manager
// factory for outdoor scenes. The scene manager itself adds nothing to the default one yet.
#include "ZorvLogManager.h"
#include "ZorvPlugin.h"
#include "ZorvRoot.h"
#include "ZorvSceneManagerEnumerator.h"

namespace {

const Zorv::String kTypeName = "SampleSceneManager";

class SampleSceneManager : public Zorv::SceneManager {
public:
    explicit SampleSceneManager(const Zorv::String& name) : SceneManager(name) {}
    const Zorv::String& getTypeName() const override { return kTypeName; }
};

class SampleSceneManagerFactory : public Zorv::SceneManagerFactory {
public:
    Zorv::SceneManager* createInstance(const Zorv::String& name) override { return new SampleSceneManager(name); }
    void destroyInstance(Zorv::SceneManager* sm) override { delete sm; }

protected:
    void initMetaData() const override {
        mMetaData.typeName = kTypeName;
        mMetaData.description = "Sample scene manager for outdoor scenes";
        mMetaData.sceneTypeMask = Zorv::ST_EXTERIOR_CLOSE;
        mMetaData.worldGeometrySupported = false;
    }
};

class SampleSceneManagerPlugin : public Zorv::Plugin {
public:
    const Zorv::String& getName() const override {
        static const Zorv::String name = "Sample Scene Manager";
        return name;
    }
    void install() override { Zorv::Root::getSingleton().addSceneManagerFactory(&mFactory); }
    void initialise() override {}
    void shutdown() override {}
    void uninstall() override {
        // Root may already have destroyed its scene manager registry.
        if (Zorv::Root* root = Zorv::Root::getSingletonPtr()) root->removeSceneManagerFactory(&mFactory);
    }

private:
    SampleSceneManagerFactory mFactory;
};

SampleSceneManagerPlugin* gPlugin = nullptr;

} // namespace

extern "C" ZORV_EXPORT void dllStartPlugin() {
    gPlugin = new SampleSceneManagerPlugin();
    Zorv::Root::getSingleton().installPlugin(gPlugin);
}

extern "C" ZORV_EXPORT void dllStopPlugin() {
    Zorv::Root::getSingleton().uninstallPlugin(gPlugin);
    delete gPlugin;
    gPlugin = nullptr;
}
