#include "ZorvMaterial.h"

#include "ZorvException.h"
#include "ZorvLogManager.h"
#include "ZorvMaterialManager.h"
#include "ZorvStringConverter.h"
#include "ZorvTechnique.h"

#include "ZorvLodStrategy.h"
#include "ZorvLodStrategyManager.h"

namespace Zorv {

namespace {

void logLine(const String& text, LogMessageLevel lml) {
    if (LogManager* lm = LogManager::getSingletonPtr()) lm->logMessage(text, lml);
}

LodStrategy* defaultLodStrategy() {
    if (LodStrategyManager* lm = LodStrategyManager::getSingletonPtr()) return lm->getDefaultStrategy();
    return nullptr;
}

// Without a strategy (no LOD strategy manager, as in tools) values are used as given, with 0 as
// the full-detail value.
Real baseValue(const LodStrategy* s) { return s ? s->getBaseValue() : 0; }

Real transformUserValue(const LodStrategy* s, Real v) { return s ? s->transformUserValue(v) : v; }

} // namespace

Material::Material(ResourceManager* creator, const String& name, ResourceHandle handle, const String& group,
                   bool isManual, ManualResourceLoader* loader)
    : Resource(creator, name, handle, group, false, loader) {
    if (isManual)
        logLine("Material " + name +
                    " was requested with isManual=true, but this is not applicable for materials; the flag has "
                    "been reset to false",
                MESSAGE_NORMAL);
    mLodStrategy = defaultLodStrategy();
    mLodValues.push_back(baseValue(mLodStrategy));
    mUserLodValues.push_back(0);
    applyDefaults();
    createParamDictionary("Material");
}

Material::~Material() { removeAllTechniques(); }

Material& Material::operator=(const Material& rhs) {
    if (this != &rhs) copyContents(rhs);
    return *this;
}

void Material::copyContents(const Material& rhs) {
    mReceiveShadows = rhs.mReceiveShadows;
    mTransparencyCastsShadows = rhs.mTransparencyCastsShadows;
    mUserLodValues = rhs.mUserLodValues;
    mLodValues = rhs.mLodValues;
    mLodStrategy = rhs.mLodStrategy;
    removeAllTechniques();
    for (const Technique* t : rhs.mTechniques) {
        Technique* copy = new Technique(this, *t);
        mTechniques.push_back(copy);
        if (copy->isSupported()) insertSupportedTechnique(copy);
    }
    mCompilationRequired = rhs.mCompilationRequired;
    mUnsupportedReasons = rhs.mUnsupportedReasons;
    if (isLoaded()) {
        for (Technique* t : mSupportedTechniques) t->_load();
    }
}

// ---- techniques -----------------------------------------------------------------------

bool Material::isTransparent() const {
    for (const Technique* t : mTechniques)
        if (t->isTransparent()) return true;
    return false;
}

Technique* Material::createTechnique() {
    Technique* t = new Technique(this);
    mTechniques.push_back(t);
    _notifyNeedsRecompile();
    return t;
}

Technique* Material::getTechnique(unsigned short index) {
    if (index >= mTechniques.size())
        ZORV_EXCEPT(Exception::ERR_INVALID_PARAMETERS,
                    "Index " + StringConverter::toString(static_cast<unsigned int>(index)) +
                        " is out of range: material " + mName + " has " +
                        StringConverter::toString(static_cast<unsigned int>(mTechniques.size())) + " techniques",
                    "Material::getTechnique");
    return mTechniques[index];
}

Technique* Material::getTechnique(const String& name) {
    for (Technique* t : mTechniques)
        if (t->getName() == name) return t;
    return nullptr;
}

void Material::removeTechnique(unsigned short index) {
    if (index >= mTechniques.size()) return;
    delete mTechniques[index];
    mTechniques.erase(mTechniques.begin() + index);
    mSupportedTechniques.clear();
    clearBestTechniqueList();
    _notifyNeedsRecompile();
}

void Material::removeAllTechniques() {
    for (Technique* t : mTechniques) delete t;
    mTechniques.clear();
    mSupportedTechniques.clear();
    clearBestTechniqueList();
    mCompilationRequired = true;
}

Technique* Material::getSupportedTechnique(unsigned short index) {
    if (index >= mSupportedTechniques.size())
        ZORV_EXCEPT(Exception::ERR_INVALID_PARAMETERS,
                    "Index " + StringConverter::toString(static_cast<unsigned int>(index)) +
                        " is out of range: material " + mName + " has " +
                        StringConverter::toString(static_cast<unsigned int>(mSupportedTechniques.size())) +
                        " supported techniques",
                    "Material::getSupportedTechnique");
    return mSupportedTechniques[index];
}

void Material::clearBestTechniqueList() {
    for (auto& s : mBestTechniquesBySchemeList) delete s.second;
    mBestTechniquesBySchemeList.clear();
    mBestTechniqueCache = nullptr;
}

void Material::insertSupportedTechnique(Technique* t) {
    mBestTechniqueCache = nullptr;
    mSupportedTechniques.push_back(t);
    LodTechniques*& lodTechniques = mBestTechniquesBySchemeList[t->_getSchemeIndex()];
    if (!lodTechniques) lodTechniques = new LodTechniques();
    // The first supported technique for a scheme and LOD index wins.
    lodTechniques->insert(LodTechniques::value_type(t->getLodIndex(), t));
}

// ---- compiling ------------------------------------------------------------------------

void Material::compile(bool autoManageTextureUnits) {
    struct CompilingScope {
        bool& flag;
        explicit CompilingScope(bool& f) : flag(f) { flag = true; }
        ~CompilingScope() { flag = false; }
    } scope(mCompiling);
    mSupportedTechniques.clear();
    clearBestTechniqueList();
    mUnsupportedReasons.clear();

    for (size_t i = 0; i < mTechniques.size(); ++i) {
        Technique* t = mTechniques[i];
        String compileMessages = t->_compile(autoManageTextureUnits);
        if (t->isSupported()) {
            insertSupportedTechnique(t);
        } else {
            String line = "Material " + mName + " Technique " + StringConverter::toString(static_cast<unsigned long>(i));
            if (!t->getName().empty()) line += "(" + t->getName() + ")";
            line += " is not supported. " + compileMessages;
            logLine(line, MESSAGE_TRIVIAL);
            mUnsupportedReasons += compileMessages;
        }
    }
    mCompilationRequired = false;

    if (mSupportedTechniques.empty())
        logLine("WARNING: material " + mName + " has no supportable Techniques and will be blank. Explanation: \n" +
                    mUnsupportedReasons,
                MESSAGE_NORMAL);
}

Technique* Material::getBestTechnique(unsigned short lodIndex, const Renderable* rend) {
    if (mSupportedTechniques.empty()) return nullptr;

    LodTechniques* lodTechniques = nullptr;
    MaterialManager* mm = MaterialManager::getSingletonPtr();
    unsigned short scheme = mm ? mm->_getActiveSchemeIndex() : 0;
    if (mBestTechniqueCache && mBestTechniqueCacheScheme == scheme && mBestTechniqueCacheLod == lodIndex)
        return mBestTechniqueCache;
    BestTechniquesBySchemeList::iterator si = mBestTechniquesBySchemeList.find(scheme);
    if (si == mBestTechniquesBySchemeList.end()) {
        if (mm)
            if (Technique* t = mm->_arbitrateMissingTechniqueForActiveScheme(this, lodIndex, rend)) return t;
        lodTechniques = mBestTechniquesBySchemeList.begin()->second;
    } else {
        lodTechniques = si->second;
    }

    LodTechniques::iterator li = lodTechniques->find(lodIndex);
    if (li != lodTechniques->end()) {
        // Only an exact find of the active scheme is kept: the fallbacks may ask listeners.
        if (si != mBestTechniquesBySchemeList.end()) {
            mBestTechniqueCache = li->second;
            mBestTechniqueCacheScheme = scheme;
            mBestTechniqueCacheLod = lodIndex;
        }
        return li->second;
    }
    // The nearest lower LOD index, or the lowest there is.
    for (LodTechniques::reverse_iterator r = lodTechniques->rbegin(); r != lodTechniques->rend(); ++r)
        if (r->second->getLodIndex() < lodIndex) return r->second;
    return lodTechniques->begin()->second;
}

unsigned short Material::getNumLodLevels(unsigned short schemeIndex) const {
    if (mBestTechniquesBySchemeList.empty()) return 0;
    BestTechniquesBySchemeList::const_iterator i = mBestTechniquesBySchemeList.find(schemeIndex);
    if (i == mBestTechniquesBySchemeList.end()) i = mBestTechniquesBySchemeList.begin();
    return static_cast<unsigned short>(i->second->size());
}

unsigned short Material::getNumLodLevels(const String& schemeName) const {
    MaterialManager* mm = MaterialManager::getSingletonPtr();
    return getNumLodLevels(mm ? mm->_getSchemeIndex(schemeName) : static_cast<unsigned short>(0));
}

// ---- levels of detail -----------------------------------------------------------------

void Material::setLodLevels(const LodValueList& lodValues) {
    mUserLodValues.assign(1, 0);
    mLodValues.assign(1, baseValue(mLodStrategy));
    for (Real v : lodValues) {
        mUserLodValues.push_back(v);
        mLodValues.push_back(transformUserValue(mLodStrategy, v));
    }
}

unsigned short Material::getLodIndex(Real value) const {
    if (mLodStrategy) return mLodStrategy->getIndex(value, mLodValues);
    return LodStrategy::getIndexAscending(value, mLodValues);
}

void Material::setLodStrategy(LodStrategy* lodStrategy) {
    mLodStrategy = lodStrategy;
    if (mLodValues.empty()) mLodValues.push_back(0);
    mLodValues[0] = baseValue(mLodStrategy);
    for (size_t i = 1; i < mLodValues.size() && i < mUserLodValues.size(); ++i)
        mLodValues[i] = transformUserValue(mLodStrategy, mUserLodValues[i]);
}

// ---- forwarding setters ---------------------------------------------------------------

#define ZORV_FOR_EACH_TECHNIQUE(call) \
    for (Technique* t : mTechniques) t->call

void Material::setPointSize(Real ps) { ZORV_FOR_EACH_TECHNIQUE(setPointSize(ps)); }
void Material::setAmbient(Real red, Real green, Real blue) { ZORV_FOR_EACH_TECHNIQUE(setAmbient(red, green, blue)); }
void Material::setAmbient(const ColourValue& ambient) { ZORV_FOR_EACH_TECHNIQUE(setAmbient(ambient)); }
void Material::setDiffuse(Real red, Real green, Real blue, Real alpha) {
    ZORV_FOR_EACH_TECHNIQUE(setDiffuse(red, green, blue, alpha));
}
void Material::setDiffuse(const ColourValue& diffuse) { ZORV_FOR_EACH_TECHNIQUE(setDiffuse(diffuse)); }
void Material::setSpecular(Real red, Real green, Real blue, Real alpha) {
    ZORV_FOR_EACH_TECHNIQUE(setSpecular(red, green, blue, alpha));
}
void Material::setSpecular(const ColourValue& specular) { ZORV_FOR_EACH_TECHNIQUE(setSpecular(specular)); }
void Material::setShininess(Real val) { ZORV_FOR_EACH_TECHNIQUE(setShininess(val)); }
void Material::setSelfIllumination(Real red, Real green, Real blue) {
    ZORV_FOR_EACH_TECHNIQUE(setSelfIllumination(red, green, blue));
}
void Material::setSelfIllumination(const ColourValue& selfIllum) {
    ZORV_FOR_EACH_TECHNIQUE(setSelfIllumination(selfIllum));
}
void Material::setDepthCheckEnabled(bool enabled) { ZORV_FOR_EACH_TECHNIQUE(setDepthCheckEnabled(enabled)); }
void Material::setDepthWriteEnabled(bool enabled) { ZORV_FOR_EACH_TECHNIQUE(setDepthWriteEnabled(enabled)); }
void Material::setDepthFunction(CompareFunction func) { ZORV_FOR_EACH_TECHNIQUE(setDepthFunction(func)); }
void Material::setColourWriteEnabled(bool enabled) { ZORV_FOR_EACH_TECHNIQUE(setColourWriteEnabled(enabled)); }
void Material::setCullingMode(CullingMode mode) { ZORV_FOR_EACH_TECHNIQUE(setCullingMode(mode)); }
void Material::setManualCullingMode(ManualCullingMode mode) { ZORV_FOR_EACH_TECHNIQUE(setManualCullingMode(mode)); }
void Material::setLightingEnabled(bool enabled) { ZORV_FOR_EACH_TECHNIQUE(setLightingEnabled(enabled)); }
void Material::setShadingMode(ShadeOptions mode) { ZORV_FOR_EACH_TECHNIQUE(setShadingMode(mode)); }
void Material::setFog(bool overrideScene, FogMode mode, const ColourValue& colour, Real expDensity,
                      Real linearStart, Real linearEnd) {
    ZORV_FOR_EACH_TECHNIQUE(setFog(overrideScene, mode, colour, expDensity, linearStart, linearEnd));
}
void Material::setDepthBias(float constantBias, float slopeScaleBias) {
    ZORV_FOR_EACH_TECHNIQUE(setDepthBias(constantBias, slopeScaleBias));
}
void Material::setTextureFiltering(TextureFilterOptions filterType) {
    ZORV_FOR_EACH_TECHNIQUE(setTextureFiltering(filterType));
}
void Material::setTextureAnisotropy(int maxAniso) {
    ZORV_FOR_EACH_TECHNIQUE(setTextureAnisotropy(static_cast<unsigned int>(maxAniso)));
}
void Material::setSceneBlending(const SceneBlendType sbt) { ZORV_FOR_EACH_TECHNIQUE(setSceneBlending(sbt)); }
void Material::setSeparateSceneBlending(const SceneBlendType sbt, const SceneBlendType sbta) {
    ZORV_FOR_EACH_TECHNIQUE(setSeparateSceneBlending(sbt, sbta));
}
void Material::setSceneBlending(const SceneBlendFactor sourceFactor, const SceneBlendFactor destFactor) {
    ZORV_FOR_EACH_TECHNIQUE(setSceneBlending(sourceFactor, destFactor));
}
void Material::setSeparateSceneBlending(const SceneBlendFactor sourceFactor, const SceneBlendFactor destFactor,
                                        const SceneBlendFactor sourceFactorAlpha,
                                        const SceneBlendFactor destFactorAlpha) {
    ZORV_FOR_EACH_TECHNIQUE(setSeparateSceneBlending(sourceFactor, destFactor, sourceFactorAlpha, destFactorAlpha));
}

#undef ZORV_FOR_EACH_TECHNIQUE

// ---- copies ---------------------------------------------------------------------------

MaterialPtr Material::clone(const String& newName, bool changeGroup, const String& newGroup) const {
    MaterialPtr newMat = MaterialManager::getSingleton()
                             .create(newName, changeGroup ? newGroup : mGroup)
                             .staticCast<Material>();
    if (!newMat.isNull()) copyDetailsTo(newMat);
    return newMat;
}

void Material::copyDetailsTo(MaterialPtr& mat) const {
    if (mat.isNull() || mat.get() == this) return;
    mat->copyContents(*this);
}

void Material::applyDefaults() {
    MaterialManager* mm = MaterialManager::getSingletonPtr();
    MaterialPtr defaults = mm ? mm->getDefaultSettings() : MaterialPtr();
    if (!defaults.isNull() && defaults.get() != this) copyContents(*defaults);
    mCompilationRequired = true;
}

bool Material::applyTextureAliases(const std::map<String, String>& aliasList, const bool apply) const {
    bool found = false;
    for (const Technique* t : mTechniques)
        if (t->applyTextureAliases(aliasList, apply)) found = true;
    return found;
}

void Material::_notifyNeedsRecompile() {
    mCompilationRequired = true;
    // Splitting passes while compiling changes the techniques but not what the compile decides.
    if (mCompiling) return;
    if (isLoaded()) unload();
}

void Material::touch() {
    if (mCompilationRequired) compile();
    Resource::touch();
}

// ---- resource hooks -------------------------------------------------------------------

void Material::prepareImpl() {
    if (mCompilationRequired) compile();
    for (Technique* t : mSupportedTechniques) t->_prepare();
}

void Material::unprepareImpl() {
    for (Technique* t : mSupportedTechniques) t->_unprepare();
}

void Material::loadImpl() {
    // A material loaded without preparing first still needs its supported techniques.
    if (mCompilationRequired) compile();
    for (Technique* t : mSupportedTechniques) t->_load();
}

void Material::unloadImpl() {
    for (Technique* t : mSupportedTechniques) t->_unload();
}

} // namespace Zorv
