#include "ZorvCompositorManager.h"

#include "ZorvCompositionPass.h"
#include "ZorvCompositionTargetPass.h"
#include "ZorvCompositionTechnique.h"
#include "ZorvCompositorChain.h"
#include "ZorvCompositorInstance.h"
#include "ZorvException.h"
#include "ZorvHardwareBuffer.h"
#include "ZorvRenderSystem.h"
#include "ZorvRenderTarget.h"
#include "ZorvResourceGroupManager.h"
#include "ZorvRoot.h"
#include "ZorvScriptCompiler.h"
#include "ZorvSimpleRenderable.h"
#include "ZorvTexture.h"
#include "ZorvTextureManager.h"
#include "ZorvViewport.h"

#include <tuple>

namespace Zorv {

template <> CompositorManager* Singleton<CompositorManager>::msSingleton = nullptr;

CompositorManager& CompositorManager::getSingleton() { return Singleton<CompositorManager>::getSingleton(); }
CompositorManager* CompositorManager::getSingletonPtr() { return msSingleton; }

CompositorManager::CompositorManager() {
    mLoadingOrder = 110.0f;
    mResourceType = "Compositor";
    // The script compiler manager already handles "*.compositor"; no patterns of our own.
    ResourceGroupManager::getSingleton()._registerResourceManager(mResourceType, this);
    // Chains need the plain scene from the start; nothing else would make it.
    initialise();
}

CompositorManager::~CompositorManager() {
    freeChains();
    freePooledTextures(false);
    delete mRectangle;
    ResourceManager::removeAll();
    ResourceGroupManager::getSingleton()._unregisterResourceManager(mResourceType);
}

Resource* CompositorManager::createImpl(const String& name, ResourceHandle handle, const String& group,
                                        bool isManual, ManualResourceLoader* loader, const NameValuePairList*) {
    return new Compositor(this, name, handle, group, isManual, loader);
}

void CompositorManager::parseScript(DataStreamPtr& stream, const String& groupName) {
    if (ScriptCompilerManager* scm = ScriptCompilerManager::getSingletonPtr()) scm->parseScript(stream, groupName);
}

void CompositorManager::initialise() {
    if (!getByName("Zorv/Scene", ResourceGroupManager::INTERNAL_RESOURCE_GROUP_NAME).isNull()) return;
    CompositorPtr scene = create("Zorv/Scene", ResourceGroupManager::INTERNAL_RESOURCE_GROUP_NAME).staticCast<Compositor>();
    CompositionTechnique* t = scene->createTechnique();
    CompositionTargetPass* out = t->getOutputTargetPass();
    out->setVisibilityMask(0xFFFFFFFF);
    out->createPass()->setType(CompositionPass::PT_CLEAR);
    CompositionPass* render = out->createPass();
    render->setType(CompositionPass::PT_RENDERSCENE);
    render->setFirstRenderQueue(0);
    render->setLastRenderQueue(95);
}

// ---- chains -------------------------------------------------------------------------------

CompositorChain* CompositorManager::getCompositorChain(Viewport* vp) {
    auto it = mChains.find(vp);
    if (it != mChains.end()) {
        // A viewport deleted and another made at the same address finds the old chain.
        it->second->_notifyViewport(vp);
        return it->second;
    }
    CompositorChain* chain = new CompositorChain(vp);
    mChains[vp] = chain;
    return chain;
}

bool CompositorManager::hasCompositorChain(Viewport* vp) const { return mChains.count(vp) != 0; }

void CompositorManager::removeCompositorChain(Viewport* vp) {
    auto it = mChains.find(vp);
    if (it == mChains.end()) return;
    CompositorChain* chain = it->second;
    mChains.erase(it);
    delete chain;
}

CompositorInstance* CompositorManager::addCompositor(Viewport* vp, const String& compositor, size_t addPosition) {
    CompositorPtr comp = getByName(compositor).staticCast<Compositor>();
    if (comp.isNull()) return nullptr;
    return getCompositorChain(vp)->addCompositor(comp, addPosition);
}

void CompositorManager::removeCompositor(Viewport* vp, const String& compositor) {
    if (!hasCompositorChain(vp)) return;
    CompositorChain* chain = getCompositorChain(vp);
    for (size_t pos = 0; pos < chain->getNumCompositors(); ++pos) {
        if (chain->getCompositor(pos)->getCompositor()->getName() == compositor) {
            chain->removeCompositor(pos);
            return;
        }
    }
}

void CompositorManager::setCompositorEnabled(Viewport* vp, const String& compositor, bool value) {
    if (!hasCompositorChain(vp)) return;
    CompositorChain* chain = getCompositorChain(vp);
    for (size_t pos = 0; pos < chain->getNumCompositors(); ++pos) {
        if (chain->getCompositor(pos)->getCompositor()->getName() == compositor) {
            chain->setCompositorEnabled(pos, value);
            return;
        }
    }
}

void CompositorManager::freeChains() {
    std::map<Viewport*, CompositorChain*> chains;
    chains.swap(mChains);
    for (auto& entry : chains) delete entry.second;
}

void CompositorManager::removeAll() {
    freeChains();
    freePooledTextures(false);
    // Its vertex buffer belongs to the render system, which may be shut down next.
    delete mRectangle;
    mRectangle = nullptr;
    ResourceManager::removeAll();
}

void CompositorManager::_reconstructAllCompositorResources() {
    for (auto& entry : mChains) {
        std::vector<CompositorInstance*> enabled;
        for (auto it = entry.second->getCompositors(); it.hasMoreElements();) {
            CompositorInstance* inst = it.getNext();
            if (inst->getEnabled()) {
                inst->setEnabled(false);
                enabled.push_back(inst);
            }
        }
        for (CompositorInstance* inst : enabled) inst->setEnabled(true);
    }
}

void CompositorManager::_relocateChain(Viewport* sourceVP, Viewport* destVP) {
    if (sourceVP == destVP) return;
    auto it = mChains.find(sourceVP);
    if (it == mChains.end()) return;
    CompositorChain* chain = it->second;
    RenderTarget* srcTarget = sourceVP->getTarget();
    RenderTarget* dstTarget = destVP->getTarget();
    if (srcTarget != dstTarget) {
        srcTarget->removeListener(chain);
        dstTarget->addListener(chain);
    }
    chain->_notifyViewport(destVP);
    mChains.erase(it);
    // A chain already on the destination would be lost: it goes.
    removeCompositorChain(destVP);
    mChains[destVP] = chain;
}

// ---- registries ---------------------------------------------------------------------------

void CompositorManager::registerCompositorLogic(const String& name, CompositorLogic* logic) {
    if (name.empty())
        ZORV_EXCEPT(Exception::ERR_INVALID_PARAMETERS, "Compositor logic name must not be empty.",
                    "CompositorManager::registerCompositorLogic");
    if (mCompositorLogics.count(name))
        ZORV_EXCEPT(Exception::ERR_DUPLICATE_ITEM, "Compositor logic '" + name + "' already exists.",
                    "CompositorManager::registerCompositorLogic");
    mCompositorLogics[name] = logic;
}

CompositorLogic* CompositorManager::getCompositorLogic(const String& name) {
    auto it = mCompositorLogics.find(name);
    if (it == mCompositorLogics.end())
        ZORV_EXCEPT(Exception::ERR_ITEM_NOT_FOUND, "Compositor logic '" + name + "' not registered.",
                    "CompositorManager::getCompositorLogic");
    return it->second;
}

void CompositorManager::registerCustomCompositionPass(const String& name, CustomCompositionPass* customPass) {
    if (name.empty())
        ZORV_EXCEPT(Exception::ERR_INVALID_PARAMETERS, "Custom composition pass name must not be empty.",
                    "CompositorManager::registerCustomCompositionPass");
    if (mCustomCompositionPasses.count(name))
        ZORV_EXCEPT(Exception::ERR_DUPLICATE_ITEM, "Custom composition pass  '" + name + "' already exists.",
                    "CompositorManager::registerCustomCompositionPass");
    mCustomCompositionPasses[name] = customPass;
}

CustomCompositionPass* CompositorManager::getCustomCompositionPass(const String& name) {
    auto it = mCustomCompositionPasses.find(name);
    if (it == mCustomCompositionPasses.end())
        ZORV_EXCEPT(Exception::ERR_ITEM_NOT_FOUND, "Custom composition pass '" + name + "' not registered.",
                    "CompositorManager::getCustomCompositionPass");
    return it->second;
}

// ---- the texture pool ---------------------------------------------------------------------

bool CompositorManager::TextureDef::operator<(const TextureDef& o) const {
    return std::tie(width, height, format, fsaa, fsaaHint, sRGBwrite) <
           std::tie(o.width, o.height, o.format, o.fsaa, o.fsaaHint, o.sRGBwrite);
}

TexturePtr CompositorManager::getPooledTexture(const String& name, const String& localName, size_t w, size_t h,
                                               PixelFormat f, uint aa, const String& aaHint, bool srgb,
                                               UniqueTextureSet& texturesAssigned, CompositorInstance* inst,
                                               CompositionTechnique::TextureScope scope) {
    if (scope == CompositionTechnique::TS_GLOBAL)
        ZORV_EXCEPT(Exception::ERR_INVALID_PARAMETERS, "Global scope texture can not be pooled.",
                    "CompositorManager::getPooledTexture");
    const TextureDef def{w, h, f, aa, aaHint, srgb};
    auto create = [&]() {
        return TextureManager::getSingleton().createManual(name, ResourceGroupManager::INTERNAL_RESOURCE_GROUP_NAME,
                                                           TEX_TYPE_2D, uint(w), uint(h), 0, f, TU_RENDERTARGET,
                                                           nullptr, srgb, aa, aaHint);
    };

    if (scope == CompositionTechnique::TS_CHAIN) {
        std::map<TextureDef, TexturePtr>& defMap =
            mChainTexturesByDef[std::make_pair(inst->getCompositor()->getName(), localName)];
        auto it = defMap.find(def);
        if (it != defMap.end()) return it->second;
        TexturePtr tex = create();
        defMap[def] = tex;
        return tex;
    }

    std::vector<TexturePtr>& texList = mTexturesByDef[def];
    CompositorInstance* previous = inst->getChain()->getPreviousInstance(inst);
    CompositorInstance* next = inst->getChain()->getNextInstance(inst);
    TexturePtr ret;
    for (const TexturePtr& tex : texList) {
        if (texturesAssigned.count(tex.get())) continue;
        // No texture may be read and written in one render: rendering with input previous
        // draws the previous instance's output passes, which read their own inputs.
        bool allowReuse = true;
        if (previous && isInputPreviousTarget(inst, localName) && isInputToOutputTarget(previous, tex))
            allowReuse = false;
        if (allowReuse && next && isInputToOutputTarget(inst, localName) && isInputPreviousTarget(next, tex))
            allowReuse = false;
        if (allowReuse) {
            ret = tex;
            break;
        }
    }
    if (ret.isNull()) {
        ret = create();
        texList.push_back(ret);
    }
    texturesAssigned.insert(ret.get());
    return ret;
}

void CompositorManager::freePooledTextures(bool onlyIfUnreferencedElsewhere) {
    if (!onlyIfUnreferencedElsewhere) {
        mTexturesByDef.clear();
        mChainTexturesByDef.clear();
        return;
    }
    // Held by the resource system and by the pool, and by nothing else.
    const unsigned int unused = ResourceGroupManager::RESOURCE_SYSTEM_NUM_REFERENCE_COUNTS + 1;
    TextureManager* tm = TextureManager::getSingletonPtr();
    auto release = [&](TexturePtr& tex) {
        if (tex.useCount() != unused) return false;
        if (tm) tm->remove(tex->getHandle());
        return true;
    };
    for (auto i = mTexturesByDef.begin(); i != mTexturesByDef.end();) {
        std::vector<TexturePtr>& list = i->second;
        for (auto t = list.begin(); t != list.end();) t = release(*t) ? list.erase(t) : t + 1;
        i = list.empty() ? mTexturesByDef.erase(i) : std::next(i);
    }
    for (auto i = mChainTexturesByDef.begin(); i != mChainTexturesByDef.end();) {
        std::map<TextureDef, TexturePtr>& byDef = i->second;
        for (auto t = byDef.begin(); t != byDef.end();) t = release(t->second) ? byDef.erase(t) : std::next(t);
        i = byDef.empty() ? mChainTexturesByDef.erase(i) : std::next(i);
    }
}

size_t CompositorManager::_getNumPooledTextures() const {
    size_t n = 0;
    for (const auto& entry : mTexturesByDef) n += entry.second.size();
    for (const auto& entry : mChainTexturesByDef) n += entry.second.size();
    return n;
}

bool CompositorManager::isInputPreviousTarget(CompositorInstance* inst, const String& localName) {
    for (auto it = inst->getTechnique()->getTargetPassIterator(); it.hasMoreElements();) {
        CompositionTargetPass* tp = it.getNext();
        if (tp->getInputMode() == CompositionTargetPass::IM_PREVIOUS && tp->getOutputName() == localName) return true;
    }
    return false;
}

bool CompositorManager::isInputPreviousTarget(CompositorInstance* inst, TexturePtr tex) {
    for (auto it = inst->getTechnique()->getTargetPassIterator(); it.hasMoreElements();) {
        CompositionTargetPass* tp = it.getNext();
        if (tp->getInputMode() != CompositionTargetPass::IM_PREVIOUS) continue;
        // Textures of a multiple render target are not pooled together with plain ones.
        TexturePtr t = inst->getTextureInstance(tp->getOutputName(), 0);
        if (!t.isNull() && t.get() == tex.get()) return true;
    }
    return false;
}

bool CompositorManager::isInputToOutputTarget(CompositorInstance* inst, const String& localName) {
    CompositionTargetPass* tp = inst->getTechnique()->getOutputTargetPass();
    for (auto it = tp->getPassIterator(); it.hasMoreElements();) {
        CompositionPass* p = it.getNext();
        for (size_t i = 0; i < p->getNumInputs(); ++i)
            if (p->getInput(i).name == localName) return true;
    }
    return false;
}

bool CompositorManager::isInputToOutputTarget(CompositorInstance* inst, TexturePtr tex) {
    CompositionTargetPass* tp = inst->getTechnique()->getOutputTargetPass();
    for (auto it = tp->getPassIterator(); it.hasMoreElements();) {
        CompositionPass* p = it.getNext();
        for (size_t i = 0; i < p->getNumInputs(); ++i) {
            const CompositionPass::InputTex& input = p->getInput(i);
            if (input.name.empty()) continue;
            TexturePtr t = inst->getTextureInstance(input.name, input.mrtIndex);
            if (!t.isNull() && t.get() == tex.get()) return true;
        }
    }
    return false;
}

// ---- the full-screen rectangle ------------------------------------------------------------

Rectangle2D* CompositorManager::_getTexturedRectangle2D() {
    if (!mRectangle) mRectangle = new Rectangle2D(true, HardwareBuffer::USAGE_DYNAMIC_WRITE_ONLY_DISCARDABLE);
    RenderSystem* rs = Root::getSingleton().getRenderSystem();
    Viewport* vp = rs ? rs->_getViewport() : nullptr;
    Real h = 0, v = 0;
    // A viewport without pixels has no texel to offset by.
    if (vp && vp->getActualWidth() > 0) h = rs->getHorizontalTexelOffset() / (0.5f * Real(vp->getActualWidth()));
    if (vp && vp->getActualHeight() > 0) v = rs->getVerticalTexelOffset() / (0.5f * Real(vp->getActualHeight()));
    mRectangle->setCorners(-1 + h, 1 - v, 1 + h, -1 - v);
    return mRectangle;
}

} // namespace Zorv
