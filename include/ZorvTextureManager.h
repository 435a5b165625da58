/**
 * @file ZorvTextureManager.h
 * @brief The resource manager of textures: creation, loading from files, images and raw data,
 * manual (render-target) textures, bit-depth preferences and format queries.
 */
#ifndef ZORV_TEXTUREMANAGER_H
#define ZORV_TEXTUREMANAGER_H

#include "ZorvPrerequisites.h"
#include "ZorvResourceManager.h"
#include "ZorvSingleton.h"
#include "ZorvTexture.h"

namespace Zorv {

/**
 * @brief Creates, finds and loads textures (resource type "Texture", loading order 75).
 *
 * Abstract: each render system makes its own manager when it starts (it creates the concrete
 * textures in `createImpl` and answers `getNativeFormat`) and deletes it when it shuts down.
 * Registers itself with the resource group manager on construction and unregisters on destruction;
 * a concrete manager calls `releaseTextures()` in its own destructor, while its textures can
 * still reach the device. Textures still held elsewhere when the manager goes lose their device objects and
 * cannot be loaded again. A render system whose device takes DXT textures calls
 * `DDSCodec::setKeepCompressedDXT(true)` once it has made its manager (the destructor clears it).
 *
 * Calls take −1 (`MIP_DEFAULT`, or any negative count) for the default mipmap count, gamma 1 for no change and
 * `PF_UNKNOWN` for no desired format.
 */
class ZORV_EXPORT TextureManager : public ResourceManager, public Singleton<TextureManager> {
public:
    TextureManager();
    ~TextureManager() override;

    /// `ResourceManager::create`; the new texture takes the preferred bit depths as its desired ones.
    ResourcePtr create(const String& name, const String& group, bool isManual = false,
                       ManualResourceLoader* loader = nullptr,
                       const NameValuePairList* createParams = nullptr) override;

    /**
     * @brief `ResourceManager::createOrRetrieve`; a newly created texture gets the type, mipmap
     * count (−1: the default count), gamma, luminance-as-alpha flag, `setFormat(desiredFormat)` and
     * hardware gamma flag. An existing texture keeps its settings.
     */
    virtual ResourceCreateOrRetrieveResult createOrRetrieve(
        const String& name, const String& group, bool isManual, ManualResourceLoader* loader,
        const NameValuePairList* createParams, TextureType texType, int numMipmaps = MIP_DEFAULT,
        Real gamma = 1.0f, bool isAlpha = false, PixelFormat desiredFormat = PF_UNKNOWN,
        bool hwGammaCorrection = false);
    using ResourceManager::createOrRetrieve;

    /// `createOrRetrieve` (not manual) then `Texture::prepare`.
    virtual TexturePtr prepare(const String& name, const String& group, TextureType texType = TEX_TYPE_2D,
                               int numMipmaps = MIP_DEFAULT, Real gamma = 1.0f, bool isAlpha = false,
                               PixelFormat desiredFormat = PF_UNKNOWN, bool hwGammaCorrection = false);
    /// `createOrRetrieve` (not manual) then `Texture::load`.
    virtual TexturePtr load(const String& name, const String& group, TextureType texType = TEX_TYPE_2D,
                            int numMipmaps = MIP_DEFAULT, Real gamma = 1.0f, bool isAlpha = false,
                            PixelFormat desiredFormat = PF_UNKNOWN, bool hwGammaCorrection = false);
    /// A manual texture (no loader, so it cannot be reloaded) filled from one image.
    virtual TexturePtr loadImage(const String& name, const String& group, const Image& img,
                                 TextureType texType = TEX_TYPE_2D, int numMipmaps = MIP_DEFAULT, Real gamma = 1.0f,
                                 bool isAlpha = false, PixelFormat desiredFormat = PF_UNKNOWN,
                                 bool hwGammaCorrection = false);
    /// A manual texture (no loader) filled from width x height raw pixels of `format`.
    virtual TexturePtr loadRawData(const String& name, const String& group, DataStreamPtr& stream, ushort width,
                                   ushort height, PixelFormat format, TextureType texType = TEX_TYPE_2D,
                                   int numMipmaps = MIP_DEFAULT, Real gamma = 1.0f, bool hwGammaCorrection = false);
    /**
     * @brief A manual texture of the given extents, format and usage whose internal resources are
     * created at once; render-target textures are made this way (usage `TU_RENDERTARGET`).
     */
    virtual TexturePtr createManual(const String& name, const String& group, TextureType texType, uint width,
                                    uint height, uint depth, int numMipmaps, PixelFormat format,
                                    int usage = TU_DEFAULT, ManualResourceLoader* loader = nullptr,
                                    bool hwGammaCorrection = false, uint fsaa = 0, const String& fsaaHint = "");
    /// `createManual` with depth 1.
    TexturePtr createManual(const String& name, const String& group, TextureType texType, uint width, uint height,
                            int numMipmaps, PixelFormat format, int usage = TU_DEFAULT,
                            ManualResourceLoader* loader = nullptr, bool hwGammaCorrection = false, uint fsaa = 0,
                            const String& fsaaHint = "") {
        return createManual(name, group, texType, width, height, 1, numMipmaps, format, usage, loader,
                            hwGammaCorrection, fsaa, fsaaHint);
    }

    /**
     * @brief Stores the preferred integer bits per pixel (16 or 32; 0 keeps the source's).
     *
     * With `reloadTextures`, every texture gets the new desired integer depth; the loaded,
     * reloadable ones are unloaded before and loaded again after the change.
     */
    virtual void setPreferredIntegerBitDepth(ushort bits, bool reloadTextures = true);
    virtual ushort getPreferredIntegerBitDepth() const { return mPreferredIntegerBitDepth; }
    /// As `setPreferredIntegerBitDepth`, for float formats (16 or 32; 0 keeps the source's).
    virtual void setPreferredFloatBitDepth(ushort bits, bool reloadTextures = true);
    virtual ushort getPreferredFloatBitDepth() const { return mPreferredFloatBitDepth; }
    /// Both preferences at once.
    virtual void setPreferredBitDepths(ushort integerBits, ushort floatBits, bool reloadTextures = true);

    /// The device format that would be used for a request. Supplied by the render system.
    virtual PixelFormat getNativeFormat(TextureType ttype, PixelFormat format, int usage) = 0;
    /// Whether the device keeps exactly this format.
    virtual bool isFormatSupported(TextureType ttype, PixelFormat format, int usage);
    /// Whether the device's format for the request has at least as many bits per pixel.
    virtual bool isEquivalentFormatSupported(TextureType ttype, PixelFormat format, int usage);

    /// The mipmap count used wherever −1 is given (`MIP_UNLIMITED` at start).
    virtual void setDefaultNumMipmaps(size_t num) { mDefaultNumMipmaps = num; }
    virtual size_t getDefaultNumMipmaps() const { return mDefaultNumMipmaps; }

    static TextureManager& getSingleton();
    static TextureManager* getSingletonPtr();

protected:
    /**
     * @brief Frees the device objects of every texture, removes them all and detaches them from
     * this manager.
     *
     * Run by the destructor; a concrete manager runs it in its own destructor instead of
     * `removeAll()` when its textures need the render system's part of the manager to free their
     * device objects.
     */
    void releaseTextures();
    /// Gives every texture the bit depths; reloads the loaded, reloadable ones around the change.
    void applyBitDepths(bool setInteger, bool setFloat);

    ushort mPreferredIntegerBitDepth = 0;
    ushort mPreferredFloatBitDepth = 0;
    size_t mDefaultNumMipmaps = MIP_UNLIMITED;
};

} // namespace Zorv

#endif
