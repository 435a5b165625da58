/**
 * @file ZorvSceneManagerEnumerator.h
 * @brief The registry of scene manager factories and instances.
 */
#ifndef ZORV_SCENEMANAGERENUMERATOR_H
#define ZORV_SCENEMANAGERENUMERATOR_H

#include "ZorvIteratorWrappers.h"
#include "ZorvSceneManager.h"
#include "ZorvSingleton.h"

#include <list>
#include <map>
#include <vector>

namespace Zorv {

/// What a scene manager factory creates.
struct SceneManagerMetaData {
    String typeName;
    String description;
    SceneTypeMask sceneTypeMask = 0;
    bool worldGeometrySupported = false;
};

/// Creates and destroys scene managers of one type; plug-ins register these.
class ZORV_EXPORT SceneManagerFactory {
public:
    SceneManagerFactory();
    virtual ~SceneManagerFactory();
    /// The factory's description, filled by `initMetaData` on first request.
    virtual const SceneManagerMetaData& getMetaData() const;
    virtual SceneManager* createInstance(const String& instanceName) = 0;
    virtual void destroyInstance(SceneManager* instance) = 0;

protected:
    /// Fills `mMetaData`.
    virtual void initMetaData() const = 0;
    mutable SceneManagerMetaData mMetaData;
    mutable bool mMetaDataInit = true;
};

/// The scene manager with no changes of its own.
class ZORV_EXPORT DefaultSceneManager : public SceneManager {
public:
    explicit DefaultSceneManager(const String& name);
    ~DefaultSceneManager() override;
    const String& getTypeName() const override;
};

/// Creates `DefaultSceneManager`s ("DefaultSceneManager").
class ZORV_EXPORT DefaultSceneManagerFactory : public SceneManagerFactory {
public:
    static const String FACTORY_TYPE_NAME;
    SceneManager* createInstance(const String& instanceName) override;
    void destroyInstance(SceneManager* instance) override;

protected:
    void initMetaData() const override;
};

/**
 * @brief Keeps the scene manager factories (registration order) and the instances (by name).
 */
class ZORV_EXPORT SceneManagerEnumerator : public Singleton<SceneManagerEnumerator> {
public:
    typedef std::map<String, SceneManager*> Instances;
    typedef std::vector<const SceneManagerMetaData*> MetaDataList;
    typedef ConstVectorIterator<MetaDataList> MetaDataIterator;
    typedef MapIterator<Instances> SceneManagerIterator;

    SceneManagerEnumerator();
    /// Destroys every instance through its factory.
    ~SceneManagerEnumerator();

    void addFactory(SceneManagerFactory* fact);
    /// Destroys the instances the factory made, then forgets it.
    void removeFactory(SceneManagerFactory* fact);
    /// Throws `ItemIdentityException` when no factory has that type name.
    const SceneManagerMetaData* getMetaData(const String& typeName) const;
    MetaDataIterator getMetaDataIterator() const;

    /// By type name; an empty instance name is generated ("SceneManagerInstance" + n).
    SceneManager* createSceneManager(const String& typeName, const String& instanceName = "");
    /// The last registered factory whose scene type mask shares a bit; else a default scene manager.
    SceneManager* createSceneManager(SceneTypeMask typeMask, const String& instanceName = "");
    void destroySceneManager(SceneManager* sm);
    /// Throws `ItemIdentityException` when absent.
    SceneManager* getSceneManager(const String& instanceName) const;
    bool hasSceneManager(const String& instanceName) const;
    SceneManagerIterator getSceneManagerIterator();
    const Instances& getSceneManagers() const { return mInstances; }

    /// Hands the render system to every instance, now and for later ones.
    void setRenderSystem(RenderSystem* rs);
    /// Clears every scene; the instances stay.
    void shutdownAll();

    static SceneManagerEnumerator& getSingleton();
    static SceneManagerEnumerator* getSingletonPtr();

private:
    String nextInstanceName(const String& requested);
    void checkUnique(const String& instanceName) const;
    SceneManager* adopt(SceneManager* inst);

    std::list<SceneManagerFactory*> mFactories;
    MetaDataList mMetaDataList;
    Instances mInstances;
    DefaultSceneManagerFactory mDefaultFactory;
    unsigned long mInstanceCreateCount = 0;
    RenderSystem* mCurrentRenderSystem = nullptr;
};

template <> SceneManagerEnumerator* Singleton<SceneManagerEnumerator>::msSingleton;

} // namespace Zorv

#endif
