#include "ZorvHighLevelGpuProgramManager.h"

#include "ZorvException.h"
#include "ZorvUnifiedHighLevelGpuProgram.h"

namespace Zorv {

namespace {

/// Accepts every parameter and compiles nothing, so that scripts of missing languages still parse.
class NullProgram : public HighLevelGpuProgram {
public:
    NullProgram(ResourceManager* creator, const String& name, ResourceHandle handle, const String& group,
                bool isManual, ManualResourceLoader* loader)
        : HighLevelGpuProgram(creator, name, handle, group, isManual, loader) {}
    bool isSupported() const override { return false; }
    const String& getLanguage() const override {
        static const String language = "null";
        return language;
    }
    size_t calculateSize() const override { return 0; }
    bool setParameter(const String&, const String&) override { return true; }
    GpuProgramParametersSharedPtr createParameters() override {
        // Whatever a script sets on a program that cannot run is dropped.
        GpuProgramParametersSharedPtr params = HighLevelGpuProgram::createParameters();
        params->setIgnoreMissingParams(true);
        return params;
    }

protected:
    void loadFromSource() override {}
    void createLowLevelImpl() override {}
    void unloadHighLevelImpl() override {}
    void buildConstantDefinitions() const override {}
};

class NullProgramFactory : public HighLevelGpuProgramFactory {
public:
    const String& getLanguage() const override {
        static const String language = "null";
        return language;
    }
    HighLevelGpuProgram* create(ResourceManager* creator, const String& name, ResourceHandle handle,
                                const String& group, bool isManual, ManualResourceLoader* loader) override {
        return new NullProgram(creator, name, handle, group, isManual, loader);
    }
    void destroy(HighLevelGpuProgram* prog) override { delete prog; }
};

} // namespace

HighLevelGpuProgramFactory::~HighLevelGpuProgramFactory() = default;

template <> HighLevelGpuProgramManager* Singleton<HighLevelGpuProgramManager>::msSingleton = nullptr;

HighLevelGpuProgramManager& HighLevelGpuProgramManager::getSingleton() {
    return Singleton<HighLevelGpuProgramManager>::getSingleton();
}
HighLevelGpuProgramManager* HighLevelGpuProgramManager::getSingletonPtr() { return msSingleton; }

HighLevelGpuProgramManager::HighLevelGpuProgramManager()
    : mNullFactory(new NullProgramFactory()), mUnifiedFactory(new UnifiedHighLevelGpuProgramFactory()) {
    mLoadingOrder = 50;
    mResourceType = "HighLevelGpuProgram";
    ResourceGroupManager::getSingleton()._registerResourceManager(mResourceType, this);
    addFactory(mNullFactory);
    addFactory(mUnifiedFactory);
}

HighLevelGpuProgramManager::~HighLevelGpuProgramManager() {
    // Programs go before the factories that made them.
    removeAll();
    ResourceGroupManager::getSingleton()._unregisterResourceManager(mResourceType);
    delete mUnifiedFactory;
    delete mNullFactory;
}

void HighLevelGpuProgramManager::addFactory(HighLevelGpuProgramFactory* factory) {
    mFactories[factory->getLanguage()] = factory;
}

void HighLevelGpuProgramManager::removeFactory(HighLevelGpuProgramFactory* factory) {
    FactoryMap::iterator i = mFactories.find(factory->getLanguage());
    if (i != mFactories.end() && i->second == factory) mFactories.erase(i);
}

HighLevelGpuProgramFactory* HighLevelGpuProgramManager::getFactory(const String& language) {
    FactoryMap::iterator i = mFactories.find(language);
    return i == mFactories.end() ? mNullFactory : i->second;
}

bool HighLevelGpuProgramManager::isLanguageSupported(const String& language) const {
    return mFactories.count(language) != 0;
}

Resource* HighLevelGpuProgramManager::createImpl(const String& name, ResourceHandle handle, const String& group,
                                                 bool isManual, ManualResourceLoader* loader,
                                                 const NameValuePairList* params) {
    NameValuePairList::const_iterator lang;
    if (!params || (lang = params->find("language")) == params->end()) {
        ZORV_EXCEPT(Exception::ERR_INVALID_PARAMETERS, "You must supply a 'language' parameter",
                    "HighLevelGpuProgramManager::createImpl");
    }
    return getFactory(lang->second)->create(this, name, handle, group, isManual, loader);
}

HighLevelGpuProgramPtr HighLevelGpuProgramManager::createProgram(const String& name, const String& groupName,
                                                                 const String& language, GpuProgramType gptype) {
    NameValuePairList params;
    params["language"] = language;
    HighLevelGpuProgramPtr ret = create(name, groupName, false, nullptr, &params).staticCast<HighLevelGpuProgram>();
    ret->setType(gptype);
    return ret;
}

} // namespace Zorv
