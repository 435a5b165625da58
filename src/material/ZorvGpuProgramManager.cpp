/*
 * Creates, finds and loads GPU programs by name and group, and keeps the registry of shared
 * parameter sets. The create calls pack program type and syntax code into a string list, and
 * createImpl reads the same two keys back to pick the typed overload. The load calls look for an
 * existing program first and create one only when none is found. Syntax queries go through Root to
 * the current render system's capabilities. Shared sets live in mSharedParametersMap and have to
 * be created before they can be requested by name.
 */
#include "ZorvGpuProgramManager.h"

#include "ZorvException.h"
#include "ZorvHighLevelGpuProgramManager.h"
#include "ZorvRenderSystem.h"
#include "ZorvRoot.h"

namespace Zorv {

// Starts out null, and getSingletonPtr hands the pointer back as it is, so its callers have to
// test it, as GpuProgramParameters::addSharedParameters does.
template <> GpuProgramManager* Singleton<GpuProgramManager>::msSingleton = nullptr;

GpuProgramManager& GpuProgramManager::getSingleton() { return Singleton<GpuProgramManager>::getSingleton(); }
GpuProgramManager* GpuProgramManager::getSingletonPtr() { return msSingleton; }

GpuProgramManager::GpuProgramManager() {
    mLoadingOrder = 50;
    mResourceType = "GpuProgram";
    // Registration uses mResourceType as its key, so the type has to be set first; the destructor
    // unregisters with the same string.
    ResourceGroupManager::getSingleton()._registerResourceManager(mResourceType, this);
}

GpuProgramManager::~GpuProgramManager() {
    // Undoes the constructor in reverse: the resources go while the manager is still registered,
    // then the type is withdrawn.
    removeAll();
    ResourceGroupManager::getSingleton()._unregisterResourceManager(mResourceType);
}

Resource* GpuProgramManager::createImpl(const String& name, ResourceHandle handle, const String& group, bool isManual,
                                        ManualResourceLoader* loader, const NameValuePairList* params) {
    NameValuePairList::const_iterator syntax, type;
    // The iterators are assigned inside the test. Short-circuiting means find is not called on a
    // null list, and once the test has passed both iterators point at real entries, which the code
    // below dereferences.
    if (!params || (syntax = params->find("syntax")) == params->end() || (type = params->find("type")) == params->end()) {
        ZORV_EXCEPT(Exception::ERR_INVALID_PARAMETERS, "You must supply 'syntax' and 'type' parameters",
                    "GpuProgramManager::createImpl");
    }
    // Fragment is the fallback: a type string other than the two compared below, an empty one
    // included, ends up as a fragment program without an error.
    GpuProgramType gpt = GPT_FRAGMENT_PROGRAM;
    if (type->second == "vertex_program")
        gpt = GPT_VERTEX_PROGRAM;
    else if (type->second == "geometry_program")
        gpt = GPT_GEOMETRY_PROGRAM;
    return createImpl(name, handle, group, isManual, loader, gpt, syntax->second);
}

GpuProgramPtr GpuProgramManager::create(const String& name, const String& group, GpuProgramType gptype,
                                        const String& syntaxCode, bool isManual, ManualResourceLoader* loader) {
    NameValuePairList params;
    params["syntax"] = syntaxCode;
    params["type"] = GpuProgram::typeToString(gptype);
    // params is a local passed by address, so it is valid only during this call. The cast is
    // unchecked and relies on this manager producing nothing but GpuProgram objects.
    return ResourceManager::create(name, group, isManual, loader, &params).staticCast<GpuProgram>();
}

GpuProgramPtr GpuProgramManager::createProgram(const String& name, const String& groupName, const String& filename,
                                               GpuProgramType gptype, const String& syntaxCode) {
    GpuProgramPtr prg = create(name, groupName, gptype, syntaxCode);
    prg->setType(gptype);
    prg->setSyntaxCode(syntaxCode);
    prg->setSourceFile(filename);
    return prg;
}

GpuProgramPtr GpuProgramManager::createProgramFromString(const String& name, const String& groupName,
                                                         const String& code, GpuProgramType gptype,
                                                         const String& syntaxCode) {
    GpuProgramPtr prg = create(name, groupName, gptype, syntaxCode);
    prg->setType(gptype);
    prg->setSyntaxCode(syntaxCode);
    prg->setSource(code);
    return prg;
}

GpuProgramPtr GpuProgramManager::load(const String& name, const String& groupName, const String& filename,
                                      GpuProgramType gptype, const String& syntaxCode) {
    // When the name is already taken in the group, that program is returned and filename, gptype
    // and syntaxCode are ignored. Loading a changed file under the same name therefore does not
    // replace the source.
    GpuProgramPtr prg = ResourceManager::getByName(name, groupName).staticCast<GpuProgram>();
    if (prg.isNull()) prg = createProgram(name, groupName, filename, gptype, syntaxCode);
    prg->load();
    return prg;
}

GpuProgramPtr GpuProgramManager::loadFromString(const String& name, const String& groupName, const String& code,
                                                GpuProgramType gptype, const String& syntaxCode) {
    // As in load, an existing program wins and the code string passed in is not applied to it.
    GpuProgramPtr prg = ResourceManager::getByName(name, groupName).staticCast<GpuProgram>();
    if (prg.isNull()) prg = createProgramFromString(name, groupName, code, gptype, syntaxCode);
    prg->load();
    return prg;
}

ResourcePtr GpuProgramManager::getByName(const String& name, bool preferHighLevelPrograms) {
    if (preferHighLevelPrograms) {
        // The high-level manager may not exist, in which case, or when it has no such name, the
        // search falls through to this manager. A name known to both resolves to the high-level
        // program.
        if (HighLevelGpuProgramManager* hl = HighLevelGpuProgramManager::getSingletonPtr()) {
            ResourcePtr ret = hl->getByName(name);
            if (!ret.isNull()) return ret;
        }
    }
    return ResourceManager::getByName(name);
}

// The new object has no layout yet. Indexed setters throw until _setLogicalIndexes has supplied a
// map, and named lookups find nothing until _setNamedConstants has been called.
GpuProgramParametersSharedPtr GpuProgramManager::createParameters() {
    GpuProgramParametersSharedPtr ret;
    ret.bind(new GpuProgramParameters());
    return ret;
}

const GpuProgramManager::SyntaxCodes& GpuProgramManager::getSupportedSyntax() const {
    // The result is returned by reference, so the empty fallback needs static lifetime. It is used
    // when Root, the render system or its capabilities are absent, which makes isSyntaxSupported
    // answer false for any code.
    static const SyntaxCodes none;
    Root* root = Root::getSingletonPtr();
    RenderSystem* rs = root ? root->getRenderSystem() : nullptr;
    const RenderSystemCapabilities* caps = rs ? rs->getCapabilities() : nullptr;
    return caps ? caps->getSupportedShaderProfiles() : none;
}

bool GpuProgramManager::isSyntaxSupported(const String& syntaxCode) const {
    return getSupportedSyntax().count(syntaxCode) != 0;
}

GpuSharedParametersPtr GpuProgramManager::createSharedParameters(const String& name) {
    // Names are unique. Without this check the assignment below would replace the registered set,
    // while earlier holders kept using the old one.
    if (mSharedParametersMap.count(name)) {
        ZORV_EXCEPT(Exception::ERR_INVALID_PARAMETERS, "The shared parameter set '" + name + "' already exists!",
                    "GpuProgramManager::createSharedParameters");
    }
    GpuSharedParametersPtr ret;
    ret.bind(new GpuSharedParameters(name));
    mSharedParametersMap[name] = ret;
    return ret;
}

GpuSharedParametersPtr GpuProgramManager::getSharedParameters(const String& name) const {
    SharedParametersMap::const_iterator i = mSharedParametersMap.find(name);
    // A missing name is an error here, not a null result, so callers can use the returned pointer
    // without testing it.
    if (i == mSharedParametersMap.end()) {
        ZORV_EXCEPT(Exception::ERR_INVALID_PARAMETERS, "No shared parameter set with name '" + name + "'!",
                    "GpuProgramManager::getSharedParameters");
    }
    return i->second;
}

} // namespace Zorv
