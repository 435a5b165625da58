/*
 * Creates textures by name and gives them the settings that steer their loading. prepare and load
 * go through createOrRetrieve, which configures a texture only when it has just been made, while
 * loadImage, loadRawData and createManual create a manual texture and configure it themselves. In
 * each case the settings come before the step that loads pixels or makes buffers, because that
 * step reads them. The preferred bit depths are kept here and copied into the textures, so a later
 * change reaches existing ones only through applyBitDepths.
 */
#include "ZorvTextureManager.h"

#include <vector>

#include "ZorvDDSCodec.h"
#include "ZorvException.h"

namespace Zorv {

template <> TextureManager* Singleton<TextureManager>::msSingleton = nullptr;

TextureManager& TextureManager::getSingleton() { return Singleton<TextureManager>::getSingleton(); }
TextureManager* TextureManager::getSingletonPtr() { return msSingleton; }

TextureManager::TextureManager() {
    mResourceType = "Texture";
    mLoadingOrder = 75.0f;
    // The resource group manager has to exist by now, whereas the destructor copes with its
    // absence.
    ResourceGroupManager::getSingleton()._registerResourceManager(mResourceType, this);
}

TextureManager::~TextureManager() {
    releaseTextures();
    // The next render system decides again whether its device takes compressed DDS data.
    DDSCodec::setKeepCompressedDXT(false);
    if (ResourceGroupManager* rgm = ResourceGroupManager::getSingletonPtr())
        rgm->_unregisterResourceManager(mResourceType);
}

void TextureManager::releaseTextures() {
    // Textures still held elsewhere (by materials, say) lose their device objects now, while the
    // render system can still destroy them, and then forget the manager that is going away.
    std::vector<ResourcePtr> textures;
    // These copies keep the textures alive past removeAll, so that the last loop can still reach
    // them, and leave the first loop independent of the manager's own map.
    for (auto& entry : mResourcesByHandle) textures.push_back(entry.second);
    for (ResourcePtr& res : textures) {
        Texture* tex = static_cast<Texture*>(res.get());
        try {
            // A texture can hold buffers without being loaded, as createManual makes them without
            // a load. Those are freed directly.
            if (tex->isLoaded())
                tex->unload();
            else
                tex->freeInternalResources();
        } catch (const Exception&) {
            // A destructor must not throw; the texture's own destructor tries again.
        }
    }
    removeAll();
    for (ResourcePtr& res : textures) static_cast<Texture*>(res.get())->_notifyCreatorDestroyed();
}

ResourcePtr TextureManager::create(const String& name, const String& group, bool isManual,
                                   ManualResourceLoader* loader, const NameValuePairList* createParams) {
    ResourcePtr res = ResourceManager::create(name, group, isManual, loader, createParams);
    // The preferences apply to every texture made after they were set, not only to reloads.
    static_cast<Texture*>(res.get())->setDesiredBitDepths(mPreferredIntegerBitDepth, mPreferredFloatBitDepth);
    return res;
}

ResourceManager::ResourceCreateOrRetrieveResult TextureManager::createOrRetrieve(
    const String& name, const String& group, bool isManual, ManualResourceLoader* loader,
    const NameValuePairList* createParams, TextureType texType, int numMipmaps, Real gamma, bool isAlpha,
    PixelFormat desiredFormat, bool hwGammaCorrection) {
    ResourceCreateOrRetrieveResult res =
        ResourceManager::createOrRetrieve(name, group, isManual, loader, createParams);
    // True only for a texture made by this call. One that already existed comes back with its own
    // settings and the arguments are ignored: asking for gamma 2.0 on a texture first made with
    // 1.0 leaves it at 1.0.
    if (res.second) {
        Texture* tex = static_cast<Texture*>(res.first.get());
        tex->setTextureType(texType);
        // Any negative count, such as -1, selects the default. 0 is taken as it is and means no
        // levels beyond the base.
        tex->setNumMipmaps(numMipmaps < 0 ? mDefaultNumMipmaps : static_cast<size_t>(numMipmaps));
        tex->setGamma(gamma);
        tex->setTreatLuminanceAsAlpha(isAlpha);
        tex->setFormat(desiredFormat);
        tex->setHardwareGammaEnabled(hwGammaCorrection);
    }
    return res;
}

TexturePtr TextureManager::prepare(const String& name, const String& group, TextureType texType, int numMipmaps,
                                   Real gamma, bool isAlpha, PixelFormat desiredFormat, bool hwGammaCorrection) {
    // Non-manual and without a loader, unlike the textures made by loadImage and createManual. If
    // the name is already known, the remaining arguments have no effect.
    TexturePtr tex = createOrRetrieve(name, group, false, nullptr, nullptr, texType, numMipmaps, gamma, isAlpha,
                                      desiredFormat, hwGammaCorrection)
                         .first.staticCast<Texture>();
    tex->prepare(false);
    return tex;
}

TexturePtr TextureManager::load(const String& name, const String& group, TextureType texType, int numMipmaps,
                                Real gamma, bool isAlpha, PixelFormat desiredFormat, bool hwGammaCorrection) {
    TexturePtr tex = createOrRetrieve(name, group, false, nullptr, nullptr, texType, numMipmaps, gamma, isAlpha,
                                      desiredFormat, hwGammaCorrection)
                         .first.staticCast<Texture>();
    tex->load(false);
    return tex;
}

TexturePtr TextureManager::loadImage(const String& name, const String& group, const Image& img,
                                     TextureType texType, int numMipmaps, Real gamma, bool isAlpha,
                                     PixelFormat desiredFormat, bool hwGammaCorrection) {
    // Manual, because the pixels come from the caller and not from a resource of that name.
    TexturePtr tex = create(name, group, true).staticCast<Texture>();
    tex->setTextureType(texType);
    tex->setNumMipmaps(numMipmaps < 0 ? mDefaultNumMipmaps : static_cast<size_t>(numMipmaps));
    tex->setGamma(gamma);
    tex->setTreatLuminanceAsAlpha(isAlpha);
    tex->setFormat(desiredFormat);
    tex->setHardwareGammaEnabled(hwGammaCorrection);
    // Has to come last: the load reads the format, mipmap count, gamma and luminance setting made
    // above, and later changes would not touch pixels already uploaded.
    tex->loadImage(img);
    return tex;
}

TexturePtr TextureManager::loadRawData(const String& name, const String& group, DataStreamPtr& stream, ushort width,
                                       ushort height, PixelFormat format, TextureType texType, int numMipmaps,
                                       Real gamma, bool hwGammaCorrection) {
    TexturePtr tex = create(name, group, true).staticCast<Texture>();
    tex->setTextureType(texType);
    tex->setNumMipmaps(numMipmaps < 0 ? mDefaultNumMipmaps : static_cast<size_t>(numMipmaps));
    tex->setGamma(gamma);
    tex->setHardwareGammaEnabled(hwGammaCorrection);
    // The format describes the bytes in the stream. No desired format is set here, unlike in
    // loadImage, so it is not a request for how the texture stores them.
    tex->loadRawData(stream, width, height, format);
    return tex;
}

TexturePtr TextureManager::createManual(const String& name, const String& group, TextureType texType, uint width,
                                        uint height, uint depth, int numMipmaps, PixelFormat format, int usage,
                                        ManualResourceLoader* loader, bool hwGammaCorrection, uint fsaa,
                                        const String& fsaaHint) {
    TexturePtr tex = create(name, group, true, loader).staticCast<Texture>();
    tex->setTextureType(texType);
    tex->setWidth(width);
    tex->setHeight(height);
    tex->setDepth(depth);
    tex->setNumMipmaps(numMipmaps < 0 ? mDefaultNumMipmaps : static_cast<size_t>(numMipmaps));
    tex->setFormat(format);
    tex->setUsage(usage);
    tex->setHardwareGammaEnabled(hwGammaCorrection);
    tex->setFSAA(fsaa, fsaaHint);
    // Size, format, usage and the rest must be set before this, as a further call does nothing
    // until the buffers are freed. No pixels are uploaded here.
    tex->createInternalResources();
    return tex;
}

void TextureManager::applyBitDepths(bool setInteger, bool setFloat) {
    for (auto& entry : mResourcesByHandle) {
        Texture* tex = static_cast<Texture*>(entry.second.get());
        // Remembered now because isLoaded no longer tells after the unload. A texture that is not
        // reloaded still gets the new depth: an unloaded one uses it at its next load, and a
        // loaded one that cannot be reloaded keeps its present pixels.
        const bool reload = tex->isLoaded() && tex->isReloadable();
        // The order is unload, change, load, since the bit depths take effect when a load chooses
        // the format.
        if (reload) tex->unload();
        if (setInteger) tex->setDesiredIntegerBitDepth(mPreferredIntegerBitDepth);
        if (setFloat) tex->setDesiredFloatBitDepth(mPreferredFloatBitDepth);
        if (reload) tex->load();
    }
}

void TextureManager::setPreferredIntegerBitDepth(ushort bits, bool reloadTextures) {
    mPreferredIntegerBitDepth = bits;
    // Without the reload, existing textures keep their old depth and only those created from now
    // on get the new one.
    if (reloadTextures) applyBitDepths(true, false);
}

void TextureManager::setPreferredFloatBitDepth(ushort bits, bool reloadTextures) {
    mPreferredFloatBitDepth = bits;
    if (reloadTextures) applyBitDepths(false, true);
}

void TextureManager::setPreferredBitDepths(ushort integerBits, ushort floatBits, bool reloadTextures) {
    mPreferredIntegerBitDepth = integerBits;
    mPreferredFloatBitDepth = floatBits;
    // Both values are stored first and applied in one pass, so each loaded texture is reloaded
    // once and not twice.
    if (reloadTextures) applyBitDepths(true, true);
}

bool TextureManager::isFormatSupported(TextureType ttype, PixelFormat format, int usage) {
    // The format counts as supported only if the render system would store it unchanged.
    return getNativeFormat(ttype, format, usage) == format;
}

bool TextureManager::isEquivalentFormatSupported(TextureType ttype, PixelFormat format, int usage) {
    const PixelFormat native = getNativeFormat(ttype, format, usage);
    // Compares the bits per element and nothing else. A 24-bit format stored as a 32-bit one
    // passes and one stored in 16 bits fails; the order and kind of the channels are not looked
    // at.
    return PixelUtil::getNumElemBits(native) >= PixelUtil::getNumElemBits(format);
}

} // namespace Zorv
