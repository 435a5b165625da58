/*
 * Describes one way of carrying out a compositor: texture definitions, target passes that render
 * into them, and one output target that exists for the technique's whole life. The technique owns
 * all three and hands out plain pointers, which dangle once the object is removed. isSupported
 * walks the passes first and the texture formats second, and Compositor::compile uses its answer
 * to pick techniques.
 */
#include "ZorvCompositionTechnique.h"

#include "ZorvCompositionTargetPass.h"
#include "ZorvException.h"
#include "ZorvRenderSystem.h"
#include "ZorvRenderSystemCapabilities.h"
#include "ZorvRoot.h"
#include "ZorvTexture.h"
#include "ZorvTextureManager.h"

namespace Zorv {

namespace {
void checkIndex(size_t idx, size_t size, const char* source) {
    if (idx >= size) ZORV_EXCEPT(Exception::ERR_INVALID_PARAMETERS, "Index out of bounds.", source);
}
} // namespace

CompositionTechnique::CompositionTechnique(Compositor* parent)
    : mParent(parent), mOutputTarget(new CompositionTargetPass(this)) {}

// Compositor instances read their technique while they are destroyed, so they must be gone before
// it is.
CompositionTechnique::~CompositionTechnique() {
    removeAllTextureDefinitions();
    removeAllTargetPasses();
    delete mOutputTarget;
}

CompositionTechnique::TextureDefinition* CompositionTechnique::createTextureDefinition(const String& name) {
    TextureDefinition* def = new TextureDefinition();
    def->name = name;
    mTextureDefinitions.push_back(def);
    return def;
}

void CompositionTechnique::removeTextureDefinition(size_t idx) {
    checkIndex(idx, mTextureDefinitions.size(), "CompositionTechnique::removeTextureDefinition");
    delete mTextureDefinitions[idx];
    mTextureDefinitions.erase(mTextureDefinitions.begin() + std::ptrdiff_t(idx));
}

CompositionTechnique::TextureDefinition* CompositionTechnique::getTextureDefinition(size_t idx) const {
    checkIndex(idx, mTextureDefinitions.size(), "CompositionTechnique::getTextureDefinition");
    return mTextureDefinitions[idx];
}

// The first definition of that name wins, since createTextureDefinition does not refuse
// duplicates; an unknown name gives null, where the index overload throws.
CompositionTechnique::TextureDefinition* CompositionTechnique::getTextureDefinition(const String& name) const {
    for (TextureDefinition* def : mTextureDefinitions)
        if (def->name == name) return def;
    return nullptr;
}

void CompositionTechnique::removeAllTextureDefinitions() {
    for (TextureDefinition* def : mTextureDefinitions) delete def;
    mTextureDefinitions.clear();
}

CompositionTargetPass* CompositionTechnique::createTargetPass() {
    mTargetPasses.push_back(new CompositionTargetPass(this));
    return mTargetPasses.back();
}

void CompositionTechnique::removeTargetPass(size_t idx) {
    checkIndex(idx, mTargetPasses.size(), "CompositionTechnique::removeTargetPass");
    delete mTargetPasses[idx];
    mTargetPasses.erase(mTargetPasses.begin() + std::ptrdiff_t(idx));
}

CompositionTargetPass* CompositionTechnique::getTargetPass(size_t idx) const {
    checkIndex(idx, mTargetPasses.size(), "CompositionTechnique::getTargetPass");
    return mTargetPasses[idx];
}

void CompositionTechnique::removeAllTargetPasses() {
    for (CompositionTargetPass* tp : mTargetPasses) delete tp;
    mTargetPasses.clear();
}

// With acceptTextureDegradation false, each format needs an equivalent one on the device; with
// true, a native substitute other than PF_UNKNOWN is enough. Compositor::compile asks strictly
// first.
bool CompositionTechnique::isSupported(bool acceptTextureDegradation) {
    if (!mOutputTarget->_isSupported()) return false;
    for (CompositionTargetPass* tp : mTargetPasses)
        if (!tp->_isSupported()) return false;

    TextureManager* texMgr = TextureManager::getSingletonPtr();
    // Root or the render system may not exist yet. Then caps stays null and the limit on
    // simultaneous targets is not checked.
    RenderSystem* rs = Root::getSingletonPtr() ? Root::getSingleton().getRenderSystem() : nullptr;
    const RenderSystemCapabilities* caps = rs ? rs->getCapabilities() : nullptr;
    for (TextureDefinition* def : mTextureDefinitions) {
        // A definition with several formats becomes one multi-render target with a surface for
        // each: 4 formats on a device with 2 targets fail here, while 2 pass.
        if (caps && def->formatList.size() > caps->getNumMultiRenderTargets()) return false;
        for (PixelFormat format : def->formatList) {
            // Without a texture manager nothing can be rendered into.
            if (!texMgr) return false;
            if (acceptTextureDegradation) {
                if (texMgr->getNativeFormat(TEX_TYPE_2D, format, TU_RENDERTARGET) == PF_UNKNOWN) return false;
            } else if (!texMgr->isEquivalentFormatSupported(TEX_TYPE_2D, format, TU_RENDERTARGET)) {
                return false;
            }
        }
    }
    return true;
}

} // namespace Zorv
