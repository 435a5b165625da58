/**
 * @file ZorvExternalTextureSource.h
 * @brief The base of plug-ins that fill textures themselves (video, live images), with its four base parameters.
 */
#ifndef ZORV_EXTERNALTEXTURESOURCE_H
#define ZORV_EXTERNALTEXTURESOURCE_H

#include "ZorvCommon.h"
#include "ZorvPrerequisites.h"
#include "ZorvSingleton.h"
#include "ZorvStringInterface.h"

namespace Zorv {

enum eTexturePlayMode { TextureEffectPause = 0, TextureEffectPlay_ASAP = 1, TextureEffectPlay_Looping = 2 };

/**
 * @brief A texture source plug-in: named in texture units by "texture_source".
 *
 * A plug-in names its parameter dictionary (`mDictionaryName`) and then calls `addBaseParams`.
 */
class ZORV_EXPORT ExternalTextureSource : public StringInterface {
public:
    ExternalTextureSource();
    ~ExternalTextureSource() override;

    void setInputName(const String& name) { mInputFileName = name; }
    const String& getInputName() const { return mInputFileName; }
    void setFPS(int fps) { mFramesPerSecond = fps; }
    int getFPS() const { return mFramesPerSecond; }
    void setPlayMode(eTexturePlayMode mode) { mMode = mode; }
    eTexturePlayMode getPlayMode() const { return mMode; }
    void setTextureTecPassStateLevel(int t, int p, int s) {
        mTechniqueLevel = t;
        mPassLevel = p;
        mStateLevel = s;
    }
    void getTextureTecPassStateLevel(int& t, int& p, int& s) const {
        t = mTechniqueLevel;
        p = mPassLevel;
        s = mStateLevel;
    }
    const String& getPluginStringName() const { return mPluginName; }
    const String& getDictionaryStringName() const { return mDictionaryName; }

    virtual bool initialise() = 0;
    virtual void shutDown() = 0;
    virtual void createDefinedTexture(const String& materialName, const String& groupName) = 0;
    virtual void destroyAdvancedTexture(const String& textureName, const String& groupName) = 0;

protected:
    /// @throws FileNotFoundException while the dictionary name is still "NotAssigned"
    void addBaseParams();

    String mPluginName;
    String mDictionaryName = "NotAssigned";
    String mInputFileName = "None";
    eTexturePlayMode mMode = TextureEffectPause;
    int mFramesPerSecond = 24;
    int mTechniqueLevel = 0, mPassLevel = 0, mStateLevel = 0;
};

/// @brief The registered texture source plug-ins (not owned) and the current one.
class ZORV_EXPORT ExternalTextureSourceManager : public Singleton<ExternalTextureSourceManager> {
public:
    ExternalTextureSourceManager();
    ~ExternalTextureSourceManager();

    void setCurrentPlugIn(const String& typeName);
    ExternalTextureSource* getCurrentPlugIn() const { return mCurrExternalTextureSource; }
    void destroyAdvancedTexture(const String& textureName, const String& groupName);
    void setExternalTextureSource(const String& typeName, ExternalTextureSource* textureSystem);
    ExternalTextureSource* getExternalTextureSource(const String& typeName) const;

    static ExternalTextureSourceManager& getSingleton();
    static ExternalTextureSourceManager* getSingletonPtr();

private:
    std::map<String, ExternalTextureSource*> mTextureSystems;
    ExternalTextureSource* mCurrExternalTextureSource = nullptr;
};

template <> ExternalTextureSourceManager* Singleton<ExternalTextureSourceManager>::msSingleton;

} // namespace Zorv

#endif
