/**
 * @file ZorvGpuProgramManager.h
 * @brief The resource manager of assembler-level GPU programs and the shared parameter sets.
 */
#ifndef ZORV_GPUPROGRAMMANAGER_H
#define ZORV_GPUPROGRAMMANAGER_H

#include "ZorvGpuProgram.h"
#include "ZorvPrerequisites.h"
#include "ZorvRenderSystemCapabilities.h"
#include "ZorvResourceManager.h"
#include "ZorvSingleton.h"

#include <map>

namespace Zorv {

/**
 * @brief Creates, finds and loads GPU programs (resource type "GpuProgram", loading order 50).
 *
 * Abstract: each render system plug-in derives one that makes its program classes, creates it when
 * it starts and deletes it when it shuts down. The supported syntax codes are the shader profiles of
 * the current render system's capabilities. Also holds the named shared parameter sets.
 */
class ZORV_EXPORT GpuProgramManager : public ResourceManager, public Singleton<GpuProgramManager> {
public:
    typedef RenderSystemCapabilities::ShaderProfiles SyntaxCodes;
    typedef std::map<String, GpuSharedParametersPtr> SharedParametersMap;

    GpuProgramManager();
    ~GpuProgramManager() override;

    /// `createProgram` for an existing program's name returns that program; then loads it.
    virtual GpuProgramPtr load(const String& name, const String& groupName, const String& filename,
                               GpuProgramType gptype, const String& syntaxCode);
    virtual GpuProgramPtr loadFromString(const String& name, const String& groupName, const String& code,
                                         GpuProgramType gptype, const String& syntaxCode);
    /// A program whose source is read from `filename` when it loads.
    virtual GpuProgramPtr createProgram(const String& name, const String& groupName, const String& filename,
                                        GpuProgramType gptype, const String& syntaxCode);
    virtual GpuProgramPtr createProgramFromString(const String& name, const String& groupName, const String& code,
                                                  GpuProgramType gptype, const String& syntaxCode);
    /// A program without source.
    virtual GpuProgramPtr create(const String& name, const String& group, GpuProgramType gptype,
                                 const String& syntaxCode, bool isManual = false,
                                 ManualResourceLoader* loader = nullptr);
    using ResourceManager::create;
    /// With `preferHighLevelPrograms`, a high-level program of that name (any group) comes first.
    virtual ResourcePtr getByName(const String& name, bool preferHighLevelPrograms);
    using ResourceManager::getByName;

    /// A new, empty parameter object.
    virtual GpuProgramParametersSharedPtr createParameters();
    /// The syntax codes the current render system runs (empty without one).
    virtual const SyntaxCodes& getSupportedSyntax() const;
    virtual bool isSyntaxSupported(const String& syntaxCode) const;

    /// @throws InvalidParametersException when the name is taken
    virtual GpuSharedParametersPtr createSharedParameters(const String& name);
    /// @throws InvalidParametersException when there is no such set
    virtual GpuSharedParametersPtr getSharedParameters(const String& name) const;
    virtual const SharedParametersMap& getAvailableSharedParameters() const { return mSharedParametersMap; }

    static GpuProgramManager& getSingleton();
    static GpuProgramManager* getSingletonPtr();

protected:
    Resource* createImpl(const String& name, ResourceHandle handle, const String& group, bool isManual,
                         ManualResourceLoader* loader, const NameValuePairList* createParams) override;
    /// Makes the render system's program object for a syntax code.
    virtual Resource* createImpl(const String& name, ResourceHandle handle, const String& group, bool isManual,
                                 ManualResourceLoader* loader, GpuProgramType gptype, const String& syntaxCode) = 0;

    SharedParametersMap mSharedParametersMap;
};

} // namespace Zorv

#endif
