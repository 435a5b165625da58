/*
 * Holds the techniques of one compositor, works out which of them the device supports, and owns
 * the textures of global scope that instances of this compositor share. Adding or removing a
 * technique marks the supported list stale; loading, or a lookup by scheme, compiles it again.
 * Loading then builds the global textures from the first supported technique, and unloading or
 * destruction frees them. Lookups by texture name serve those global textures and throw on unknown
 * names.
 */
#include "ZorvCompositor.h"

#include "ZorvCompositionTechnique.h"
#include "ZorvException.h"
#include "ZorvHardwarePixelBuffer.h"
#include "ZorvLogManager.h"
#include "ZorvRenderSystem.h"
#include "ZorvRenderTexture.h"
#include "ZorvResourceGroupManager.h"
#include "ZorvRoot.h"
#include "ZorvStringUtil.h"
#include "ZorvTexture.h"
#include "ZorvTextureManager.h"

#include <set>

namespace Zorv {

namespace {
// Names of global textures; instance textures and local materials count separately.
unsigned int gGlobalTextureCounter = 0;

void checkIndex(size_t idx, size_t size, const char* source) {
    if (idx >= size) ZORV_EXCEPT(Exception::ERR_INVALID_PARAMETERS, "Index out of bounds.", source);
}

String withoutBlanks(String s) {
    for (char& c : s)
        if (c == ' ') c = '_';
    return s;
}
} // namespace

// Key of one surface of a multi-render target: base name rt and index 1 give rt/1. Creation and
// lookup both build the key here, so that they agree.
String getMRTTexLocalName(const String& baseName, size_t index) { return baseName + "/" + std::to_string(index); }

Compositor::Compositor(ResourceManager* creator, const String& name, ResourceHandle handle, const String& group,
                       bool isManual, ManualResourceLoader* loader)
    : Resource(creator, name, handle, group, isManual, loader) {}

Compositor::~Compositor() {
    removeAllTechniques();
    // The base cannot call our unloadImpl any more; the global textures go here.
    freeGlobalTextures();
}

CompositionTechnique* Compositor::createTechnique() {
    mTechniques.push_back(new CompositionTechnique(this));
    mCompilationRequired = true;
    return mTechniques.back();
}

void Compositor::removeTechnique(size_t idx) {
    checkIndex(idx, mTechniques.size(), "Compositor::removeTechnique");
    CompositionTechnique* t = mTechniques[idx];
    mTechniques.erase(mTechniques.begin() + std::ptrdiff_t(idx));
    // The supported list points at the same techniques without owning them, so it is emptied
    // before the technique dies. It stays empty until the next compile.
    mSupportedTechniques.clear();
    delete t;
    mCompilationRequired = true;
}

CompositionTechnique* Compositor::getTechnique(size_t idx) const {
    checkIndex(idx, mTechniques.size(), "Compositor::getTechnique");
    return mTechniques[idx];
}

void Compositor::removeAllTechniques() {
    for (CompositionTechnique* t : mTechniques) delete t;
    mTechniques.clear();
    mSupportedTechniques.clear();
    mCompilationRequired = true;
}

// Does not compile first, unlike the lookup by scheme, so the caller must have loaded the
// compositor or looked up a scheme after the last change.
CompositionTechnique* Compositor::getSupportedTechnique(size_t idx) const {
    checkIndex(idx, mSupportedTechniques.size(), "Compositor::getSupportedTechnique");
    return mSupportedTechniques[idx];
}

// An exact scheme match comes first, then a technique without a scheme name as fallback, and null
// if neither exists. Among equals the one created first wins, because compile keeps their order.
CompositionTechnique* Compositor::getSupportedTechnique(const String& schemeName) {
    if (mCompilationRequired) compile();
    for (CompositionTechnique* t : mSupportedTechniques)
        if (t->getSchemeName() == schemeName) return t;
    for (CompositionTechnique* t : mSupportedTechniques)
        if (t->getSchemeName().empty()) return t;
    return nullptr;
}

void Compositor::compile() {
    mSupportedTechniques.clear();
    for (CompositionTechnique* t : mTechniques)
        if (t->isSupported(false)) mSupportedTechniques.push_back(t);
    // Degraded formats are a second choice: as soon as one technique is supported strictly, those
    // needing a substitute format are left out. With three techniques of which only the second
    // passes strictly, the list holds just that one.
    if (mSupportedTechniques.empty())
        for (CompositionTechnique* t : mTechniques)
            if (t->isSupported(true)) mSupportedTechniques.push_back(t);
    mCompilationRequired = false;
}

void Compositor::loadImpl() {
    if (mCompilationRequired) compile();
    createGlobalTextures();
}

void Compositor::unloadImpl() { freeGlobalTextures(); }

void Compositor::createGlobalTextures() {
    if (mSupportedTechniques.empty()) return;
    const char* source = "Compositor::createGlobalTextures";
    std::set<String> globalNames;
    // The first supported technique alone decides sizes and formats; the others are compared with
    // it by name below.
    CompositionTechnique* first = mSupportedTechniques[0];
    for (auto it = first->getTextureDefinitionIterator(); it.hasMoreElements();) {
        CompositionTechnique::TextureDefinition* def = it.getNext();
        if (def->scope != CompositionTechnique::TS_GLOBAL) continue;
        if (!def->refCompName.empty())
            ZORV_EXCEPT(Exception::ERR_INVALID_STATE, "Global compositor texture definition can not be a reference",
                        source);
        // A global texture is shared by instances whose viewports may differ, so there is no
        // single viewport size to derive a missing side from.
        if (def->width == 0 || def->height == 0)
            ZORV_EXCEPT(Exception::ERR_INVALID_STATE, "Global compositor texture definition must have absolute size",
                        source);
        if (def->pooled) LogManager::getSingleton().logMessage("Pooling global compositor textures has no effect");
        globalNames.insert(def->name);

        // The rising counter keeps names apart, even when two differ only in a blank and an
        // underscore. Definition rt of compositor Night View, third to be made, is called
        // c3/Night_View/rt.
        const String baseName =
            withoutBlanks("c" + std::to_string(++gGlobalTextureCounter) + "/" + mName + "/" + def->name);
        auto makeTexture = [&](const String& texName, PixelFormat format) {
            return TextureManager::getSingleton().createManual(
                texName, ResourceGroupManager::INTERNAL_RESOURCE_GROUP_NAME, TEX_TYPE_2D, uint(def->width),
                uint(def->height), 0, format, TU_RENDERTARGET, nullptr,
                def->hwGammaWrite && !PixelUtil::isFloatingPoint(format), def->fsaa ? 1 : 0, "");
        };
        RenderTarget* rt = nullptr;
        if (def->formatList.size() == 1) {
            TexturePtr tex = makeTexture(baseName, def->formatList[0]);
            rt = tex->getBuffer()->getRenderTarget();
            mGlobalTextures[def->name] = tex;
        } else {
            MultiRenderTarget* mrt = Root::getSingleton().getRenderSystem()->createMultiRenderTarget(baseName);
            // The target is filed under the plain definition name, which mGlobalTextures does not
            // hold in this case. getRenderTarget relies on that to reach the multi-render target
            // instead of one surface.
            mGlobalMRTs[def->name] = mrt;
            for (size_t i = 0; i < def->formatList.size(); ++i) {
                TexturePtr tex = makeTexture(baseName + "/" + std::to_string(i), def->formatList[i]);
                RenderTexture* surface = tex->getBuffer()->getRenderTarget();
                surface->setAutoUpdated(false);
                mrt->bindSurface(i, surface);
                mGlobalTextures[getMRTTexLocalName(def->name, i)] = tex;
            }
            rt = mrt;
        }
        rt->setAutoUpdated(false);
    }

    for (size_t t = 1; t < mSupportedTechniques.size(); ++t) {
        std::set<String> names;
        for (auto it = mSupportedTechniques[t]->getTextureDefinitionIterator(); it.hasMoreElements();) {
            CompositionTechnique::TextureDefinition* def = it.getNext();
            if (def->scope == CompositionTechnique::TS_GLOBAL) names.insert(def->name);
        }
        // Names must match as a set, so their order does not matter. Otherwise switching technique
        // could ask for a global texture that was not made.
        if (names != globalNames)
            ZORV_EXCEPT(Exception::ERR_INVALID_STATE, "Different composition techniques define different global textures",
                        source);
    }
}

void Compositor::freeGlobalTextures() {
    // The texture manager or the render system may be gone at shutdown; the maps are emptied even
    // so.
    if (TextureManager* tm = TextureManager::getSingletonPtr())
        for (auto& entry : mGlobalTextures) tm->remove(entry.second->getName());
    mGlobalTextures.clear();
    RenderSystem* rs = Root::getSingletonPtr() ? Root::getSingleton().getRenderSystem() : nullptr;
    if (rs)
        for (auto& entry : mGlobalMRTs) rs->destroyRenderTarget(entry.second->getName());
    mGlobalMRTs.clear();
}

const String& Compositor::getTextureInstanceName(const String& name, size_t mrtIndex) {
    return getTextureInstance(name, mrtIndex)->getName();
}

TexturePtr Compositor::getTextureInstance(const String& name, size_t mrtIndex) {
    auto it = mGlobalTextures.find(name);
    // A single texture is found by its plain name and mrtIndex is ignored; otherwise rt with index
    // 1 is looked up as rt/1.
    if (it == mGlobalTextures.end()) it = mGlobalTextures.find(getMRTTexLocalName(name, mrtIndex));
    if (it == mGlobalTextures.end())
        ZORV_EXCEPT(Exception::ERR_INVALID_PARAMETERS, "Non-existent global texture name",
                    "Compositor::getTextureInstance");
    return it->second;
}

RenderTarget* Compositor::getRenderTarget(const String& name) {
    auto it = mGlobalTextures.find(name);
    if (it != mGlobalTextures.end()) return it->second->getBuffer()->getRenderTarget();
    auto mrt = mGlobalMRTs.find(name);
    if (mrt != mGlobalMRTs.end()) return mrt->second;
    ZORV_EXCEPT(Exception::ERR_INVALID_PARAMETERS, "Non-existent global texture name", "Compositor::getRenderTarget");
}

} // namespace Zorv
