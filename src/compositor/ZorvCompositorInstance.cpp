/*
 * Represents one use of a compositor in a chain and manages the textures its technique asks for.
 * They are held while the instance is enabled: createResources makes them, fetches them from the
 * pool or borrows the compositor's global ones, and freeResources undoes that according to who
 * owns them. A viewport resize repeats both steps for textures whose size follows the viewport.
 * mLocalTextures and mLocalMRTs record what the instance holds, and each target gets a viewport
 * through which the chain renders into it. Listeners hear when the textures are ready.
 */
#include "ZorvCompositorInstance.h"

#include <algorithm>
#include <cmath>

#include "ZorvCamera.h"
#include "ZorvCompositionPass.h"
#include "ZorvCompositionTargetPass.h"
#include "ZorvCompositor.h"
#include "ZorvCompositorChain.h"
#include "ZorvCompositorLogic.h"
#include "ZorvCompositorManager.h"
#include "ZorvException.h"
#include "ZorvHardwarePixelBuffer.h"
#include "ZorvMaterial.h"
#include "ZorvMaterialManager.h"
#include "ZorvRenderSystem.h"
#include "ZorvRenderTexture.h"
#include "ZorvResourceGroupManager.h"
#include "ZorvRoot.h"
#include "ZorvTexture.h"
#include "ZorvTextureManager.h"
#include "ZorvViewport.h"

namespace Zorv {

namespace {
// Names of instance textures; global textures and local materials count separately.
unsigned int gInstanceTextureCounter = 0;

String withoutBlanks(String s) {
    std::replace(s.begin(), s.end(), ' ', '_');
    return s;
}

/// The largest derived texture side: a factor or viewport beyond it asks for more than any device has.
const Real kMaxDerivedSize = 16384;

/// The viewport size times a factor, kept between 1 and the largest texture (NaN gives 1).
uint derivedSize(int actual, float factor) {
    // A 1280-wide viewport with factor 0.5 gives 640. A factor of 0.1 on a side of 5 gives 0.5,
    // floored to 0 and raised to 1.
    const Real size = std::floor(Real(actual) * factor);
    if (!(size >= 1)) return 1;
    // Clamped before the cast, because converting a floating-point value too large for uint is
    // undefined.
    return uint(std::min(size, kMaxDerivedSize));
}

// One missing side is enough: a definition of 0 by 256 follows the viewport in width and must be
// rebuilt on resize.
bool derivesSize(const CompositionTechnique::TextureDefinition* def) { return def->width == 0 || def->height == 0; }
} // namespace

CompositorInstance::Listener::~Listener() = default;
void CompositorInstance::Listener::notifyMaterialSetup(uint32, MaterialPtr&) {}
void CompositorInstance::Listener::notifyMaterialRender(uint32, MaterialPtr&) {}
void CompositorInstance::Listener::notifyResourcesCreated(bool) {}

CompositorInstance::RenderSystemOperation::~RenderSystemOperation() = default;

CompositorInstance::TargetOperation::TargetOperation() : materialScheme(MaterialManager::DEFAULT_SCHEME_NAME) {}

CompositorInstance::TargetOperation::TargetOperation(RenderTarget* t)
    : target(t), materialScheme(MaterialManager::DEFAULT_SCHEME_NAME) {}

CompositorInstance::CompositorInstance(CompositionTechnique* technique, CompositorChain* chain)
    : mCompositor(technique->getParent()), mTechnique(technique), mChain(chain),
      mActiveScheme(technique->getSchemeName()) {
    const String& logicName = mTechnique->getCompositorLogicName();
    if (!logicName.empty()) CompositorManager::getSingleton().getCompositorLogic(logicName)->compositorInstanceCreated(this);
}

CompositorInstance::~CompositorInstance() {
    const String& logicName = mTechnique->getCompositorLogicName();
    if (!logicName.empty()) {
        // A logic unregistered meanwhile (or a manager already gone) is not told.
        CompositorManager* cm = CompositorManager::getSingletonPtr();
        // An exception must not leave the destructor, so a failed lookup is swallowed and the
        // textures below are still freed.
        try {
            if (cm) cm->getCompositorLogic(logicName)->compositorInstanceDestroyed(this);
        } catch (const Exception&) {
        }
    }
    freeResources(false, true);
}

void CompositorInstance::setEnabled(bool value) {
    // Without this check a second enable would build the textures again over the ones already
    // held.
    if (mEnabled == value) return;
    mEnabled = value;
    if (value)
        createResources(false);
    else
        freeResources(false, true);
    mChain->_markDirty();
}

void CompositorInstance::setTechnique(CompositionTechnique* tech, bool reuseTextures) {
    if (mTechnique == tech) return;
    if (reuseTextures) {
        // The extra references keep these out of the pool's release, so the new technique finds them.
        for (auto it = mTechnique->getTextureDefinitionIterator(); it.hasMoreElements();) {
            CompositionTechnique::TextureDefinition* def = it.getNext();
            if (!def->pooled) continue;
            auto tex = mLocalTextures.find(def->name);
            if (tex != mLocalTextures.end()) mReserveTextures[def] = tex->second;
        }
    }
    // The reserves belong to the old technique's definitions: drop them before those may die.
    if (mEnabled) {
        // freeResources walks mTechnique's definitions, so it runs before the switch, and
        // createResources after it.
        freeResources(false, !reuseTextures);
        mTechnique = tech;
        createResources(false);
        mChain->_markDirty();
    } else {
        mTechnique = tech;
    }
}

void CompositorInstance::setScheme(const String& schemeName, bool reuseTextures) {
    CompositionTechnique* tech = mCompositor->getSupportedTechnique(schemeName);
    if (!tech) return;
    setTechnique(tech, reuseTextures);
    // Takes the name from the technique found, which can differ from the one asked for when the
    // compositor fell back to a technique without a scheme.
    mActiveScheme = tech->getSchemeName();
}

// An unknown name gives a null pointer here, where Compositor::getTextureInstance throws.
// Referenced textures are unknown too, as createResources skips them.
TexturePtr CompositorInstance::getTextureInstance(const String& name, size_t mrtIndex) {
    auto it = mLocalTextures.find(name);
    if (it != mLocalTextures.end()) return it->second;
    it = mLocalTextures.find(getMRTTexLocalName(name, mrtIndex));
    if (it != mLocalTextures.end()) return it->second;
    return TexturePtr();
}

const String& CompositorInstance::getTextureInstanceName(const String& name, size_t mrtIndex) {
    return getSourceForTex(name, mrtIndex);
}

RenderTarget* CompositorInstance::getRenderTarget(const String& name) { return getTargetForTex(name); }

void CompositorInstance::addListener(Listener* l) { mListeners.push_back(l); }

void CompositorInstance::removeListener(Listener* l) {
    mListeners.erase(std::remove(mListeners.begin(), mListeners.end(), l), mListeners.end());
}

// Listeners are called in the order added. The material is passed by reference, so a replacement
// made by one reaches the next and the caller. A callback must not add or remove listeners, which
// would invalidate the loop.
void CompositorInstance::_fireNotifyMaterialSetup(uint32 passId, MaterialPtr& mat) {
    for (Listener* l : mListeners) l->notifyMaterialSetup(passId, mat);
}

void CompositorInstance::_fireNotifyMaterialRender(uint32 passId, MaterialPtr& mat) {
    for (Listener* l : mListeners) l->notifyMaterialRender(passId, mat);
}

void CompositorInstance::_fireNotifyResourcesCreated(bool forResizeOnly) {
    for (Listener* l : mListeners) l->notifyResourcesCreated(forResizeOnly);
}

void CompositorInstance::notifyResized() {
    freeResources(true, true);
    createResources(true);
}

String CompositorInstance::getMRTTexLocalName(const String& baseName, size_t index) {
    return Zorv::getMRTTexLocalName(baseName, index);
}

// ---- resources ----------------------------------------------------------------------------

void CompositorInstance::createResources(bool forResizeOnly) {
    // Shared by all pooled requests of this call, so the manager can see what earlier definitions
    // were given.
    CompositorManager::UniqueTextureSet assignedTextures;
    Viewport* chainViewport = mChain->getViewport();
    TextureManager& tm = TextureManager::getSingleton();

    for (auto it = mTechnique->getTextureDefinitionIterator(); it.hasMoreElements();) {
        CompositionTechnique::TextureDefinition* def = it.getNext();
        if (!def->refCompName.empty()) continue;

        RenderTarget* rendTarget = nullptr;
        if (def->scope == CompositionTechnique::TS_GLOBAL) {
            if (forResizeOnly) continue; // the compositor's own textures have a fixed size
            if (def->formatList.size() > 1) {
                for (size_t i = 0; i < def->formatList.size(); ++i)
                    mLocalTextures[getMRTTexLocalName(def->name, i)] = mCompositor->getTextureInstance(def->name, i);
                rendTarget = mCompositor->getRenderTarget(def->name);
                // Compositor files a definition with several formats only under its multi-render
                // targets, so the plain name yields one and the cast holds.
                mLocalMRTs[def->name] = static_cast<MultiRenderTarget*>(rendTarget);
            } else {
                mLocalTextures[def->name] = mCompositor->getTextureInstance(def->name, 0);
                rendTarget = mCompositor->getRenderTarget(def->name);
            }
        } else {
            // On a resize, a texture with both sides fixed was not freed either and is kept as it
            // is.
            if (forResizeOnly && !derivesSize(def)) continue;

            bool hwGamma = false;
            uint fsaa = 0;
            String fsaaHint;
            deriveTextureRenderTargetOptions(def->name, &hwGamma, &fsaa, &fsaaHint);
            const uint width = def->width == 0 ? derivedSize(chainViewport->getActualWidth(), def->widthFactor)
                                               : uint(def->width);
            const uint height = def->height == 0 ? derivedSize(chainViewport->getActualHeight(), def->heightFactor)
                                                 : uint(def->height);
            // The definition can decline multisampling even if its texture receives the scene;
            // gamma below works the other way and is on if either side asks for it.
            if (!def->fsaa) {
                fsaa = 0;
                fsaaHint.clear();
            }
            hwGamma = hwGamma || def->hwGammaWrite;

            // The counter rises for each definition built, so a texture made anew after a resize
            // does not clash with a name used before.
            const String baseName = withoutBlanks("c" + std::to_string(++gInstanceTextureCounter) + "/" + def->name +
                                                  "/" + chainViewport->getTarget()->getName());
            auto makeTexture = [&](const String& texName, const String& localName, PixelFormat format) {
                // Floating-point formats hold linear values, so the sRGB conversion on write is
                // left out for them.
                const bool srgb = hwGamma && !PixelUtil::isFloatingPoint(format);
                if (def->pooled)
                    return CompositorManager::getSingleton().getPooledTexture(texName, localName, width, height, format,
                                                                              fsaa, fsaaHint, srgb, assignedTextures,
                                                                              this, def->scope);
                return tm.createManual(texName, ResourceGroupManager::INTERNAL_RESOURCE_GROUP_NAME, TEX_TYPE_2D, width,
                                       height, 0, format, TU_RENDERTARGET, nullptr, srgb, fsaa, fsaaHint);
            };

            if (def->formatList.size() == 1) {
                TexturePtr tex = makeTexture(baseName, def->name, def->formatList[0]);
                rendTarget = tex->getBuffer()->getRenderTarget();
                mLocalTextures[def->name] = tex;
            } else {
                MultiRenderTarget* mrt = Root::getSingleton().getRenderSystem()->createMultiRenderTarget(baseName);
                for (size_t i = 0; i < def->formatList.size(); ++i) {
                    const String localName = getMRTTexLocalName(def->name, i);
                    TexturePtr tex = makeTexture(baseName + "/" + std::to_string(i), localName, def->formatList[i]);
                    RenderTexture* surface = tex->getBuffer()->getRenderTarget();
                    // Surfaces are rendered as part of the multi-render target and must not update
                    // by themselves.
                    surface->setAutoUpdated(false);
                    mrt->bindSurface(i, surface);
                    mLocalTextures[localName] = tex;
                }
                mLocalMRTs[def->name] = mrt;
                rendTarget = mrt;
            }
        }

        // The chain renders these itself, in order.
        rendTarget->setAutoUpdated(false);
        // A shared texture may have its viewport already.
        if (rendTarget->getNumViewports() == 0) {
            // Adding a viewport can change the camera's aspect ratio and the viewport it points
            // to. Both are put back, as the camera still belongs to the chain's viewport.
            Camera* camera = chainViewport->getCamera();
            const Real aspect = camera ? camera->getAspectRatio() : 1;
            Viewport* cameraViewport = camera ? camera->getViewport() : nullptr;
            Viewport* v = rendTarget->addViewport(camera);
            if (camera) {
                camera->setAspectRatio(aspect);
                camera->_notifyViewport(cameraViewport);
            }
            v->setClearEveryFrame(false, v->getClearBuffers());
            v->setOverlaysEnabled(false);
            v->setBackgroundColour(ColourValue(0, 0, 0, 0));
        }
    }
    // Fired once everything is in place, so listeners can look up the textures of the instance.
    _fireNotifyResourcesCreated(forResizeOnly);
}

void CompositorInstance::freeResources(bool forResizeOnly, bool clearReserveTextures) {
    TextureManager* tm = TextureManager::getSingletonPtr();
    RenderSystem* rs = Root::getSingletonPtr() ? Root::getSingleton().getRenderSystem() : nullptr;
    for (auto it = mTechnique->getTextureDefinitionIterator(); it.hasMoreElements();) {
        CompositionTechnique::TextureDefinition* def = it.getNext();
        if (!def->refCompName.empty()) continue;
        // Mirrors the skips in createResources; the two conditions must change together, or a
        // resize would free textures that are not rebuilt.
        if (forResizeOnly && (def->scope == CompositionTechnique::TS_GLOBAL || !derivesSize(def))) continue;
        // Pooled and global textures have other owners, so only the reference is dropped; the rest
        // are removed from the texture manager as well.
        const bool shared = def->pooled || def->scope == CompositionTechnique::TS_GLOBAL;
        const size_t surfaces = def->formatList.size();
        for (size_t i = 0; i < surfaces; ++i) {
            const String localName = surfaces > 1 ? getMRTTexLocalName(def->name, i) : def->name;
            auto tex = mLocalTextures.find(localName);
            if (tex == mLocalTextures.end()) continue;
            // Removed before the erase, since the name is read through the map entry.
            if (!shared && tm) tm->remove(tex->second->getName());
            mLocalTextures.erase(tex);
        }
        if (surfaces > 1) {
            auto mrt = mLocalMRTs.find(def->name);
            if (mrt != mLocalMRTs.end()) {
                if (def->scope != CompositionTechnique::TS_GLOBAL && rs) rs->destroyRenderTarget(mrt->second->getName());
                mLocalMRTs.erase(mrt);
            }
        }
    }
    if (clearReserveTextures) {
        if (forResizeOnly) {
            // A resize drops only reserves whose size follows the viewport; those of fixed size
            // still fit.
            for (auto r = mReserveTextures.begin(); r != mReserveTextures.end();)
                r = derivesSize(r->first) ? mReserveTextures.erase(r) : std::next(r);
        } else {
            mReserveTextures.clear();
        }
    }
    // Comes last, once this instance has let go of its references, so the pool can release what
    // nobody holds. Reserved textures are still referenced and stay.
    if (CompositorManager* cm = CompositorManager::getSingletonPtr()) cm->freePooledTextures(true);
}

void CompositorInstance::deriveTextureRenderTargetOptions(const String& texname, bool* hwGammaWrite, uint* fsaa,
                                                          String* fsaaHint) {
    bool renderingScene = false;
    for (auto it = mTechnique->getTargetPassIterator(); it.hasMoreElements() && !renderingScene;) {
        CompositionTargetPass* tp = it.getNext();
        if (tp->getOutputName() != texname) continue;
        // Previous input without an enabled instance before this one is the plain scene, so it
        // counts as rendering the scene. The same texture behind another enabled instance gets
        // that instance's image and needs no multisampling.
        if (tp->getInputMode() == CompositionTargetPass::IM_PREVIOUS && !mChain->getPreviousInstance(this, true))
            renderingScene = true;
        for (auto p = tp->getPassIterator(); p.hasMoreElements();)
            if (p.getNext()->getType() == CompositionPass::PT_RENDERSCENE) renderingScene = true;
    }
    if (renderingScene) {
        // The scene looks as it would on screen only if the texture has the same gamma and
        // multisampling as the viewport's target.
        RenderTarget* target = mChain->getViewport()->getTarget();
        *hwGammaWrite = target->isHardwareGammaEnabled();
        *fsaa = target->getFSAA();
        *fsaaHint = target->getFSAAHint();
    } else {
        *hwGammaWrite = false;
        *fsaa = 0;
        fsaaHint->clear();
    }
}

} // namespace Zorv
