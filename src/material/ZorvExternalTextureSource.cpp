/*
 * Makes the settings of external texture sources available as text parameters and keeps a registry
 * of sources by type name, one of which can be current. The parameter commands turn text into
 * calls on the source and back. A source is registered with setExternalTextureSource and comes
 * into use when setCurrentPlugIn selects and initialises it. The registry holds plain pointers and
 * never deletes a source, so a source must outlive its entry.
 */
#include "ZorvExternalTextureSource.h"

#include "ZorvException.h"
#include "ZorvLogManager.h"
#include "ZorvStringConverter.h"
#include "ZorvStringUtil.h"

namespace Zorv {

namespace {

// Without a LogManager the message is dropped, so logging needs no set-up beforehand.
void logNormal(const String& msg) {
    if (LogManager* lm = LogManager::getSingletonPtr()) lm->logMessage(msg, MESSAGE_NORMAL);
}

class CmdInputFileName : public ParamCommand {
public:
    String doGet(const void* t) const override { return static_cast<const ExternalTextureSource*>(t)->getInputName(); }
    void doSet(void* t, const String& val) override { static_cast<ExternalTextureSource*>(t)->setInputName(val); }
};

class CmdFPS : public ParamCommand {
public:
    String doGet(const void* t) const override {
        return StringConverter::toString(static_cast<const ExternalTextureSource*>(t)->getFPS());
    }
    void doSet(void* t, const String& val) override {
        static_cast<ExternalTextureSource*>(t)->setFPS(StringConverter::parseInt(val));
    }
};

// Text other than "play" or "loop", such as "Play" with a capital, selects pause. Reading a mode
// outside the three gives "error", and writing that text back therefore pauses.
class CmdPlayMode : public ParamCommand {
public:
    String doGet(const void* t) const override {
        switch (static_cast<const ExternalTextureSource*>(t)->getPlayMode()) {
        case TextureEffectPlay_ASAP: return "play";
        case TextureEffectPlay_Looping: return "loop";
        case TextureEffectPause: return "pause";
        default: return "error";
        }
    }
    void doSet(void* t, const String& val) override {
        eTexturePlayMode mode = TextureEffectPause;
        if (val == "play") mode = TextureEffectPlay_ASAP;
        if (val == "loop") mode = TextureEffectPlay_Looping;
        static_cast<ExternalTextureSource*>(t)->setPlayMode(mode);
    }
};

// The three numbers travel as one text, written with single spaces so that doSet can read back
// what doGet returns.
class CmdTecPassState : public ParamCommand {
public:
    String doGet(const void* t) const override {
        int a, b, c;
        static_cast<const ExternalTextureSource*>(t)->getTextureTecPassStateLevel(a, b, c);
        return StringConverter::toString(a) + " " + StringConverter::toString(b) + " " + StringConverter::toString(c);
    }
    void doSet(void* t, const String& val) override {
        // Spaces and tabs both separate. "1 0 2" sets 1, 0, 2, while "1 0" has only two parts, so
        // it is logged and sets 0, 0, 0; the source's earlier values are overwritten either way.
        const StringVector parts = StringUtil::split(val, " \t");
        int v[3] = {0, 0, 0};
        if (parts.size() == 3) {
            for (int i = 0; i < 3; ++i) v[i] = StringConverter::parseInt(parts[size_t(i)]);
        } else {
            logNormal("Texture controller had problems extracting technique, pass, and state level... Default to 0, 0, 0");
        }
        static_cast<ExternalTextureSource*>(t)->setTextureTecPassStateLevel(v[0], v[1], v[2]);
    }
};

// The commands hold no state and get their source as an argument, so one instance of each serves
// all sources.
CmdInputFileName gCmdInputFileName;
CmdFPS gCmdFPS;
CmdPlayMode gCmdPlayMode;
CmdTecPassState gCmdTecPassState;

} // namespace

ExternalTextureSource::ExternalTextureSource() = default;
ExternalTextureSource::~ExternalTextureSource() = default;

// A derived source must give mDictionaryName its own value before calling this; the default
// "NotAssigned" throws.
void ExternalTextureSource::addBaseParams() {
    if (mDictionaryName == "NotAssigned")
        ZORV_EXCEPT(Exception::ERR_FILE_NOT_FOUND, "Plugin " + mPluginName + " needs to override default mDictionaryName",
                    "ExternalTextureSource::addBaseParams");
    // The parameters are added only when createParamDictionary returns true; otherwise the
    // dictionary is left as it is.
    if (createParamDictionary(mDictionaryName)) {
        ParamDictionary* dict = getParamDictionary();
        dict->addParameter(ParameterDef("filename", "A source for the texture effect (only certain plugins require this)",
                                        PARAM_TYPE_STRING),
                           &gCmdInputFileName);
        dict->addParameter(ParameterDef("frames_per_second", "How fast should playback be (only certain plugins use this)",
                                        PARAM_TYPE_INT),
                           &gCmdFPS);
        dict->addParameter(ParameterDef("play_mode", "How the playback starts(only certain plugins use this)",
                                        PARAM_TYPE_STRING),
                           &gCmdPlayMode);
        dict->addParameter(ParameterDef("set_T_P_S",
                                        "Set the technique, pass, and state level of this texture_unit (eg. 0 0 0 )",
                                        PARAM_TYPE_STRING),
                           &gCmdTecPassState);
    }
}

template <> ExternalTextureSourceManager* Singleton<ExternalTextureSourceManager>::msSingleton = nullptr;

ExternalTextureSourceManager& ExternalTextureSourceManager::getSingleton() {
    return Singleton<ExternalTextureSourceManager>::getSingleton();
}
ExternalTextureSourceManager* ExternalTextureSourceManager::getSingletonPtr() { return msSingleton; }

ExternalTextureSourceManager::ExternalTextureSourceManager() = default;
ExternalTextureSourceManager::~ExternalTextureSourceManager() = default;

// Selecting a source initialises it on each call, even if it is already current, and does not shut
// down the one selected before. An unknown name, or an entry holding null, clears the current
// source, so a failed switch does not leave the old one in use.
void ExternalTextureSourceManager::setCurrentPlugIn(const String& typeName) {
    auto it = mTextureSystems.find(typeName);
    if (it != mTextureSystems.end() && it->second) {
        // Set before initialise runs, so code reached from there already finds this source as the
        // current one.
        mCurrExternalTextureSource = it->second;
        mCurrExternalTextureSource->initialise();
        return;
    }
    mCurrExternalTextureSource = nullptr;
    logNormal("ExternalTextureSourceManager::SetCurrentPlugIn(ENUM) failed setting texture plugin ");
}

// The texture name does not tell which source made it, so each registered source gets the call and
// has to cope with names it does not know.
void ExternalTextureSourceManager::destroyAdvancedTexture(const String& textureName, const String& groupName) {
    for (auto& entry : mTextureSystems)
        if (entry.second) entry.second->destroyAdvancedTexture(textureName, groupName);
}

// textureSystem must not be null: its name is read for the log before anything else happens.
void ExternalTextureSourceManager::setExternalTextureSource(const String& typeName, ExternalTextureSource* textureSystem) {
    logNormal("Registering Texture Controller: Type = " + typeName + " Name = " + textureSystem->getPluginStringName());
    auto it = mTextureSystems.find(typeName);
    if (it != mTextureSystems.end() && it->second) {
        logNormal("Shutting Down Texture Controller: " + it->second->getPluginStringName() +
                  " To be replaced by: " + textureSystem->getPluginStringName());
        // The old source is shut down while it is still registered. If it was current, the current
        // pointer is cleared instead of moved to the replacement, which has not been initialised;
        // setCurrentPlugIn has to be called again.
        it->second->shutDown();
        if (mCurrExternalTextureSource == it->second) mCurrExternalTextureSource = nullptr;
        it->second = textureSystem;
        return;
    }
    // Reached for a new name and for a name whose entry holds null.
    mTextureSystems[typeName] = textureSystem;
}

// Looks up with find, so asking for an unknown name returns null and adds no entry.
ExternalTextureSource* ExternalTextureSourceManager::getExternalTextureSource(const String& typeName) const {
    auto it = mTextureSystems.find(typeName);
    return it == mTextureSystems.end() ? nullptr : it->second;
}

} // namespace Zorv
