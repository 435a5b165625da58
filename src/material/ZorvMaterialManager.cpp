/*
 * Creates materials for the resource system and holds the state they share: default filter
 * settings, the numbering of schemes, the active scheme, and the listeners that can supply a
 * technique. The constructor registers the manager with ResourceGroupManager, so that singleton
 * has to exist first; initialise then makes the built-in materials. A scheme gets its index the
 * first time its name is asked for, and the active name and index are what listeners receive when
 * a technique has to be found for them.
 */
#include "ZorvMaterialManager.h"

#include <algorithm>

#include "ZorvResourceGroupManager.h"
#include "ZorvScriptCompiler.h"
#include "ZorvTechnique.h"

namespace Zorv {

template <> MaterialManager* Singleton<MaterialManager>::msSingleton = nullptr;
MaterialManager& MaterialManager::getSingleton() { return Singleton<MaterialManager>::getSingleton(); }
MaterialManager* MaterialManager::getSingletonPtr() { return msSingleton; }

const String MaterialManager::DEFAULT_SCHEME_NAME = "Default";

MaterialManager::Listener::~Listener() = default;

MaterialManager::MaterialManager() : mActiveSchemeName(DEFAULT_SCHEME_NAME) {
    mLoadingOrder = 100.0f;
    mResourceType = "Material";
    // The default scheme holds index 0 from the start, so the next new name gets 1.
    mSchemes[DEFAULT_SCHEME_NAME] = 0;
    ResourceGroupManager::getSingleton()._registerResourceManager(mResourceType, this);
}

MaterialManager::~MaterialManager() {
    // The manager's own reference goes first, so that removeAll does not run while this member
    // still holds a material. The group manager may already be gone at shutdown, which is why it
    // is fetched below as a pointer and tested.
    mDefaultSettings.setNull();
    removeAll();
    if (ResourceGroupManager* rgm = ResourceGroupManager::getSingletonPtr())
        rgm->_unregisterResourceManager(mResourceType);
}

Resource* MaterialManager::createImpl(const String& name, ResourceHandle handle, const String& group, bool isManual,
                                      ManualResourceLoader* loader, const NameValuePairList*) {
    return new Material(this, name, handle, group, isManual, loader);
}

void MaterialManager::initialise() {
    const String& internal = ResourceGroupManager::INTERNAL_RESOURCE_GROUP_NAME;
    mDefaultSettings = create("DefaultSettings", internal).staticCast<Material>();
    // Made before any default settings existed, so it starts empty; its LOD strategy is the
    // default one already.
    if (mDefaultSettings->getNumTechniques() == 0) mDefaultSettings->createTechnique()->createPass();

    // BaseWhite stays as create leaves it; its companion differs in having lighting switched off.
    create("BaseWhite", internal);
    MaterialPtr noLighting = create("BaseWhiteNoLighting", internal).staticCast<Material>();
    noLighting->setLightingEnabled(false);
}

void MaterialManager::parseScript(DataStreamPtr& stream, const String& groupName) {
    // With no script compiler manager the call does nothing and leaves the stream unread.
    if (ScriptCompilerManager* scm = ScriptCompilerManager::getSingletonPtr()) scm->parseScript(stream, groupName);
}

// ---- filtering ------------------------------------------------------------------------

void MaterialManager::setDefaultTextureFiltering(TextureFilterOptions fo) {
    // Each preset expands to min, mag and mip filters. Bilinear and trilinear differ in the mip
    // filter alone: point picks one mip level, linear blends between two.
    switch (fo) {
    case TFO_NONE:
        setDefaultTextureFiltering(FO_POINT, FO_POINT, FO_NONE);
        break;
    case TFO_BILINEAR:
        setDefaultTextureFiltering(FO_LINEAR, FO_LINEAR, FO_POINT);
        break;
    case TFO_TRILINEAR:
        setDefaultTextureFiltering(FO_LINEAR, FO_LINEAR, FO_LINEAR);
        break;
    case TFO_ANISOTROPIC:
        setDefaultTextureFiltering(FO_ANISOTROPIC, FO_ANISOTROPIC, FO_LINEAR);
        break;
    }
}

void MaterialManager::setDefaultTextureFiltering(FilterType ftype, FilterOptions opts) {
    switch (ftype) {
    case FT_MIN:
        mDefaultMinFilter = opts;
        break;
    case FT_MAG:
        mDefaultMagFilter = opts;
        break;
    case FT_MIP:
        mDefaultMipFilter = opts;
        break;
    }
}

void MaterialManager::setDefaultTextureFiltering(FilterOptions minFilter, FilterOptions magFilter,
                                                 FilterOptions mipFilter) {
    mDefaultMinFilter = minFilter;
    mDefaultMagFilter = magFilter;
    mDefaultMipFilter = mipFilter;
}

FilterOptions MaterialManager::getDefaultTextureFiltering(FilterType ftype) const {
    switch (ftype) {
    case FT_MIN:
        return mDefaultMinFilter;
    case FT_MAG:
        return mDefaultMagFilter;
    case FT_MIP:
        return mDefaultMipFilter;
    }
    // Reached only for a value outside the three filter types.
    return mDefaultMinFilter;
}

// ---- schemes --------------------------------------------------------------------------

unsigned short MaterialManager::_getSchemeIndex(const String& name) {
    SchemeMap::iterator i = mSchemes.find(name);
    if (i != mSchemes.end()) return i->second;
    // Names are not removed here, so the map's size is the next free index: with only the default
    // scheme present, a new name gets 1.
    unsigned short index = static_cast<unsigned short>(mSchemes.size());
    mSchemes[name] = index;
    return index;
}

const String& MaterialManager::_getSchemeName(unsigned short index) const {
    // The map is keyed by name, so the lookup by index is a linear search. An unknown index yields
    // the default scheme's name.
    for (const auto& s : mSchemes)
        if (s.second == index) return s.first;
    return DEFAULT_SCHEME_NAME;
}

void MaterialManager::setActiveScheme(const String& schemeName) {
    if (schemeName == mActiveSchemeName) return;
    // Asking for the index also registers a name not seen before, so any name can be made active.
    mActiveSchemeIndex = _getSchemeIndex(schemeName);
    mActiveSchemeName = schemeName;
}

// ---- listeners ------------------------------------------------------------------------

void MaterialManager::addListener(Listener* l, const String& schemeName) { mListenerMap[schemeName].push_back(l); }

void MaterialManager::removeListener(Listener* l, const String& schemeName) {
    ListenerMap::iterator i = mListenerMap.find(schemeName);
    if (i != mListenerMap.end()) i->second.remove(l);
}

Technique* MaterialManager::_arbitrateMissingTechniqueForActiveScheme(Material* mat, unsigned short lodIndex,
                                                                      const Renderable* rend) {
    // Listeners registered for the active scheme are asked first, then those registered under the
    // empty name. The first technique returned ends the search, so registration order matters
    // within a list.
    const String keys[2] = {mActiveSchemeName, String()};
    for (int k = 0; k < 2; ++k) {
        if (k == 1 && keys[0].empty()) break; // the same list; ask it once
        ListenerMap::iterator i = mListenerMap.find(keys[k]);
        if (i == mListenerMap.end()) continue;
        for (Listener* l : i->second)
            if (Technique* t = l->handleMissingScheme(mActiveSchemeIndex, mActiveSchemeName, mat, lodIndex, rend))
                return t;
    }
    return nullptr;
}

} // namespace Zorv
