/**
 * @file ZorvMaterialManager.h
 * @brief The resource manager of materials, with the default filtering, the default settings
 * material and the material schemes.
 */
#ifndef ZORV_MATERIALMANAGER_H
#define ZORV_MATERIALMANAGER_H

#include "ZorvCommon.h"
#include "ZorvMaterial.h"
#include "ZorvResourceManager.h"
#include "ZorvSingleton.h"

#include <list>
#include <map>

namespace Zorv {

/**
 * @brief Creates and finds materials (resource type "Material", loading order 100).
 *
 * Needs the resource group manager. `initialise` (once a render system exists) makes
 * "DefaultSettings", "BaseWhite" and "BaseWhiteNoLighting" in the group "Internal".
 */
class ZORV_EXPORT MaterialManager : public ResourceManager, public Singleton<MaterialManager> {
public:
    /// Offers a technique when a material has none for the active scheme.
    class ZORV_EXPORT Listener {
    public:
        virtual ~Listener();
        /// A technique to use, or null.
        virtual Technique* handleMissingScheme(unsigned short schemeIndex, const String& schemeName,
                                               Material* originalMaterial, unsigned short lodIndex,
                                               const Renderable* rend) = 0;
    };

    static const String DEFAULT_SCHEME_NAME; ///< "Default"

    MaterialManager();
    ~MaterialManager() override;

    /// Creates the built-in materials.
    void initialise();
    /// Hands the stream to the script compiler.
    void parseScript(DataStreamPtr& stream, const String& groupName) override;

    void setDefaultTextureFiltering(TextureFilterOptions fo);
    void setDefaultTextureFiltering(FilterType ftype, FilterOptions opts);
    void setDefaultTextureFiltering(FilterOptions minFilter, FilterOptions magFilter, FilterOptions mipFilter);
    FilterOptions getDefaultTextureFiltering(FilterType ftype) const;
    void setDefaultAnisotropy(unsigned int maxAniso) { mDefaultMaxAniso = maxAniso; }
    unsigned int getDefaultAnisotropy() const { return mDefaultMaxAniso; }
    /// The material every new material copies; null before `initialise`.
    MaterialPtr getDefaultSettings() const { return mDefaultSettings; }

    // ---- schemes ------------------------------------------------------------------------
    /// The index of a scheme, creating it with the next index when it is new.
    unsigned short _getSchemeIndex(const String& name);
    /// "Default" for an index no scheme has.
    const String& _getSchemeName(unsigned short index) const;
    unsigned short _getActiveSchemeIndex() const { return mActiveSchemeIndex; }
    const String& getActiveScheme() const { return mActiveSchemeName; }
    void setActiveScheme(const String& schemeName);

    /// `schemeName` empty: the listener is asked for every scheme. Not owned.
    void addListener(Listener* l, const String& schemeName = "");
    void removeListener(Listener* l, const String& schemeName = "");
    Technique* _arbitrateMissingTechniqueForActiveScheme(Material* mat, unsigned short lodIndex,
                                                         const Renderable* rend);

    static MaterialManager& getSingleton();
    static MaterialManager* getSingletonPtr();

protected:
    Resource* createImpl(const String& name, ResourceHandle handle, const String& group, bool isManual,
                         ManualResourceLoader* loader, const NameValuePairList* params) override;

    typedef std::map<String, unsigned short> SchemeMap;
    typedef std::list<Listener*> ListenerList;
    typedef std::map<String, ListenerList> ListenerMap;

    FilterOptions mDefaultMinFilter = FO_LINEAR;
    FilterOptions mDefaultMagFilter = FO_LINEAR;
    FilterOptions mDefaultMipFilter = FO_POINT;
    unsigned int mDefaultMaxAniso = 1;
    MaterialPtr mDefaultSettings;
    SchemeMap mSchemes;
    String mActiveSchemeName;
    unsigned short mActiveSchemeIndex = 0;
    ListenerMap mListenerMap;
};

template <> MaterialManager* Singleton<MaterialManager>::msSingleton;

} // namespace Zorv

#endif
