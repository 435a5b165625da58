/**
 * @file ZorvHighLevelGpuProgramManager.h
 * @brief The resource manager of high-level GPU programs and the factories of their languages.
 */
#ifndef ZORV_HIGHLEVELGPUPROGRAMMANAGER_H
#define ZORV_HIGHLEVELGPUPROGRAMMANAGER_H

#include "ZorvHighLevelGpuProgram.h"
#include "ZorvResourceManager.h"
#include "ZorvSingleton.h"

#include <map>

namespace Zorv {

/// Makes the programs of one language; render system plug-ins register one per language they compile.
class ZORV_EXPORT HighLevelGpuProgramFactory {
public:
    virtual ~HighLevelGpuProgramFactory();
    virtual const String& getLanguage() const = 0;
    virtual HighLevelGpuProgram* create(ResourceManager* creator, const String& name, ResourceHandle handle,
                                        const String& group, bool isManual, ManualResourceLoader* loader) = 0;
    virtual void destroy(HighLevelGpuProgram* prog) = 0;
};

/**
 * @brief Creates, finds and loads high-level programs (resource type "HighLevelGpuProgram",
 * loading order 50).
 *
 * The "null" factory (programs of languages nobody compiles: they parse and are unsupported) and
 * the "unified" factory are registered at construction. Factories are not owned.
 */
class ZORV_EXPORT HighLevelGpuProgramManager : public ResourceManager, public Singleton<HighLevelGpuProgramManager> {
public:
    typedef std::map<String, HighLevelGpuProgramFactory*> FactoryMap;

    HighLevelGpuProgramManager();
    ~HighLevelGpuProgramManager() override;

    void addFactory(HighLevelGpuProgramFactory* factory);
    void removeFactory(HighLevelGpuProgramFactory* factory);
    /// The factory of the language, or the "null" factory.
    HighLevelGpuProgramFactory* getFactory(const String& language);
    bool isLanguageSupported(const String& language) const;
    /// A new program of the language and type, without source.
    HighLevelGpuProgramPtr createProgram(const String& name, const String& groupName, const String& language,
                                         GpuProgramType gptype);

    static HighLevelGpuProgramManager& getSingleton();
    static HighLevelGpuProgramManager* getSingletonPtr();

protected:
    /// @throws InvalidParametersException without a "language" parameter
    Resource* createImpl(const String& name, ResourceHandle handle, const String& group, bool isManual,
                         ManualResourceLoader* loader, const NameValuePairList* createParams) override;

    FactoryMap mFactories;
    HighLevelGpuProgramFactory* mNullFactory;
    HighLevelGpuProgramFactory* mUnifiedFactory;
};

} // namespace Zorv

#endif
