/**
 * @file ZorvTextureUnitState.h
 * @brief One texture layer of a pass: its texture frames, addressing, filtering, blending and
 * animated effects.
 */
#ifndef ZORV_TEXTUREUNITSTATE_H
#define ZORV_TEXTUREUNITSTATE_H

#include "ZorvColourValue.h"
#include "ZorvCommon.h"
#include "ZorvMath.h"
#include "ZorvMatrix4.h"
#include "ZorvPixelFormat.h"
#include "ZorvPredefinedControllers.h"
#include "ZorvSharedPtr.h"
#include "ZorvTexture.h"

#include <map>
#include <utility>
#include <vector>

namespace Zorv {

class Frustum;
class Pass;
template <typename T> class Controller;

/**
 * @brief A texture layer: which texture (or frames of textures), how it is sampled and how it
 * blends with the layers below it.
 *
 * Owned by its `Pass`. Controllers for animation and effects exist only while the layer is loaded.
 */
class ZORV_EXPORT TextureUnitState {
public:
    enum TextureEffectType {
        ET_ENVIRONMENT_MAP = 0,
        ET_PROJECTIVE_TEXTURE = 1,
        ET_UVSCROLL = 2,
        ET_USCROLL = 3,
        ET_VSCROLL = 4,
        ET_ROTATE = 5,
        ET_TRANSFORM = 6
    };
    enum EnvMapType { ENV_PLANAR = 0, ENV_CURVED = 1, ENV_REFLECTION = 2, ENV_NORMAL = 3 };
    enum TextureTransformType { TT_TRANSLATE_U = 0, TT_TRANSLATE_V = 1, TT_SCALE_U = 2, TT_SCALE_V = 3, TT_ROTATE = 4 };
    typedef Zorv::TextureAddressingMode TextureAddressingMode;
    typedef Zorv::UVWAddressingMode UVWAddressingMode;
    /// The faces of a cube made of six separate 2-D textures, in frame order.
    enum TextureCubeFace { CUBE_FRONT = 0, CUBE_BACK = 1, CUBE_LEFT = 2, CUBE_RIGHT = 3, CUBE_UP = 4, CUBE_DOWN = 5 };
    enum BindingType { BT_FRAGMENT = 0, BT_VERTEX = 1 };
    enum ContentType { CONTENT_NAMED = 0, CONTENT_SHADOW = 1, CONTENT_COMPOSITOR = 2 };

    /// An animated or generated change of texture coordinates.
    struct TextureEffect {
        TextureEffectType type = ET_UVSCROLL;
        int subtype = 0; ///< an `EnvMapType` or a `TextureTransformType`
        Real arg1 = 0, arg2 = 0;
        WaveformType waveType = WFT_SINE;
        Real base = 0, frequency = 0, phase = 0, amplitude = 0;
        Controller<Real>* controller = nullptr;
        const Frustum* frustum = nullptr;
    };
    typedef std::multimap<TextureEffectType, TextureEffect> EffectMap;

    explicit TextureUnitState(Pass* parent);
    TextureUnitState(Pass* parent, const String& texName, unsigned int texCoordSet = 0);
    /// A copy that belongs to `parent`; controllers are not copied (they follow loading).
    TextureUnitState(const TextureUnitState& oth);
    ~TextureUnitState();
    /// Copies everything except the parent; effect controllers are recreated when loaded.
    TextureUnitState& operator=(const TextureUnitState& oth);

    // ---- names and frames ---------------------------------------------------------------
    /// The current frame's texture name, empty when there is none.
    const String& getTextureName() const;
    void setTextureName(const String& name, TextureType ttype = TEX_TYPE_2D);
    void setCubicTextureName(const String& name, bool forUVW = false);
    /// Six face names (front, back, left, right, up, down), or one cube map name with `forUVW`.
    void setCubicTextureName(const String* const names, bool forUVW = false);
    void setCubicTextureName(const StringVector& names, bool forUVW = false);
    void setAnimatedTextureName(const String& name, unsigned int numFrames, Real duration = 0);
    /// Takes the first min(numFrames, names) names.
    void setAnimatedTextureName(const String* const names, unsigned int numFrames, Real duration = 0);
    void setAnimatedTextureName(const StringVector& names, unsigned int numFrames, Real duration = 0);
    std::pair<size_t, size_t> getTextureDimensions(unsigned int frame = 0) const;
    void setCurrentFrame(unsigned int frameNumber);
    unsigned int getCurrentFrame() const { return mCurrentFrame; }
    const String& getFrameTextureName(unsigned int frameNumber) const;
    void setFrameTextureName(const String& name, unsigned int frameNumber);
    void addFrameTextureName(const String& name);
    void deleteFrameTextureName(const size_t frameNumber);
    unsigned int getNumFrames() const { return static_cast<unsigned int>(mFrames.size()); }
    Real getAnimationDuration() const { return mAnimDuration; }
    void setBlank();
    bool isBlank() const;
    bool isCubic() const { return mCubic; }
    /// True for the cube map type (sampled with three coordinates).
    bool is3D() const { return mTextureType == TEX_TYPE_CUBE_MAP; }
    TextureType getTextureType() const { return mTextureType; }
    void setDesiredFormat(PixelFormat desiredFormat) { mDesiredFormat = desiredFormat; }
    PixelFormat getDesiredFormat() const { return mDesiredFormat; }
    void setNumMipmaps(int numMipmaps) { mTextureSrcMipmaps = numMipmaps; }
    int getNumMipmaps() const { return mTextureSrcMipmaps; }
    void setIsAlpha(bool isAlpha) { mIsAlpha = isAlpha; }
    bool getIsAlpha() const { return mIsAlpha; }
    void setHardwareGammaEnabled(bool enabled) { mHwGamma = enabled; }
    bool isHardwareGammaEnabled() const { return mHwGamma; }
    /// The texture of a frame (the current one by default); null when none is bound.
    const TexturePtr& _getTexturePtr() const;
    const TexturePtr& _getTexturePtr(size_t frame) const;
    void _setTexturePtr(const TexturePtr& texptr);
    void _setTexturePtr(const TexturePtr& texptr, size_t frame);

    // ---- sampling -----------------------------------------------------------------------
    unsigned int getTextureCoordSet() const { return mTextureCoordSetIndex; }
    void setTextureCoordSet(unsigned int set) { mTextureCoordSetIndex = set; }
    void setTextureAddressingMode(TextureAddressingMode tam);
    void setTextureAddressingMode(TextureAddressingMode u, TextureAddressingMode v, TextureAddressingMode w);
    void setTextureAddressingMode(const UVWAddressingMode& uvw) { mAddressMode = uvw; }
    const UVWAddressingMode& getTextureAddressingMode() const { return mAddressMode; }
    void setTextureBorderColour(const ColourValue& colour) { mBorderColour = colour; }
    const ColourValue& getTextureBorderColour() const { return mBorderColour; }

    // ---- blending -----------------------------------------------------------------------
    void setColourOperationEx(LayerBlendOperationEx op, LayerBlendSource source1 = LBS_TEXTURE,
                              LayerBlendSource source2 = LBS_CURRENT, const ColourValue& arg1 = ColourValue::White,
                              const ColourValue& arg2 = ColourValue::White, Real manualBlend = 0.0);
    /// The simple forms, with their multipass fallback.
    void setColourOperation(const LayerBlendOperation op);
    void setColourOpMultipassFallback(const SceneBlendFactor sourceFactor, const SceneBlendFactor destFactor);
    const LayerBlendModeEx& getColourBlendMode() const { return mColourBlendMode; }
    const LayerBlendModeEx& getAlphaBlendMode() const { return mAlphaBlendMode; }
    SceneBlendFactor getColourBlendFallbackSrc() const { return mColourBlendFallbackSrc; }
    SceneBlendFactor getColourBlendFallbackDest() const { return mColourBlendFallbackDest; }
    void setAlphaOperation(LayerBlendOperationEx op, LayerBlendSource source1 = LBS_TEXTURE,
                           LayerBlendSource source2 = LBS_CURRENT, Real arg1 = 1.0, Real arg2 = 1.0,
                           Real manualBlend = 0.0);

    // ---- texture transform --------------------------------------------------------------
    void setTextureTransform(const Matrix4& xform);
    const Matrix4& getTextureTransform() const;
    void setTextureScroll(Real u, Real v);
    void setTextureUScroll(Real value);
    Real getTextureUScroll() const { return mUMod; }
    void setTextureVScroll(Real value);
    Real getTextureVScroll() const { return mVMod; }
    void setTextureUScale(Real value);
    Real getTextureUScale() const { return mUScale; }
    void setTextureVScale(Real value);
    Real getTextureVScale() const { return mVScale; }
    void setTextureScale(Real uScale, Real vScale);
    void setTextureRotate(const Radian& angle);
    const Radian& getTextureRotate() const { return mRotate; }

    // ---- effects ------------------------------------------------------------------------
    void addEffect(TextureEffect& effect);
    void setEnvironmentMap(bool enable, EnvMapType envMapType = ENV_CURVED);
    void setScrollAnimation(Real uSpeed, Real vSpeed);
    void setRotateAnimation(Real speed);
    void setTransformAnimation(const TextureTransformType ttype, const WaveformType waveType, Real base = 0,
                               Real frequency = 1, Real phase = 0, Real amplitude = 1);
    void setProjectiveTexturing(bool enabled, const Frustum* projectionSettings = nullptr);
    void removeAllEffects();
    void removeEffect(const TextureEffectType type);
    const EffectMap& getEffects() const { return mEffects; }
    bool hasViewRelativeTextureCoordinateGeneration() const;

    // ---- filtering ----------------------------------------------------------------------
    void setTextureFiltering(TextureFilterOptions filterType);
    void setTextureFiltering(FilterType ftype, FilterOptions opts);
    void setTextureFiltering(FilterOptions minFilter, FilterOptions magFilter, FilterOptions mipFilter);
    /// The layer's filter, or the manager's default while the layer uses the defaults.
    FilterOptions getTextureFiltering(FilterType ftpye) const;
    void setTextureAnisotropy(unsigned int maxAniso);
    unsigned int getTextureAnisotropy() const;
    void setTextureMipmapBias(float bias) { mMipmapBias = bias; }
    float getTextureMipmapBias() const { return mMipmapBias; }

    // ---- binding and content ------------------------------------------------------------
    void setBindingType(BindingType bt) { mBindingType = bt; }
    BindingType getBindingType() const { return mBindingType; }
    void setContentType(ContentType ct);
    ContentType getContentType() const { return mContentType; }
    void setCompositorReference(const String& compositorName, const String& textureName, size_t mrtIndex = 0);
    const String& getReferencedCompositorName() const { return mCompositorRefName; }
    const String& getReferencedTextureName() const { return mCompositorRefTexName; }
    size_t getReferencedMRTIndex() const { return mCompositorRefMrtIndex; }

    // ---- names and aliases --------------------------------------------------------------
    /// Also sets the texture name alias while that is empty.
    void setName(const String& name);
    const String& getName() const { return mName; }
    void setTextureNameAlias(const String& name) { mTextureNameAlias = name; }
    const String& getTextureNameAlias() const { return mTextureNameAlias; }
    /// True when the alias is a key of `aliasList`; with `apply` the texture is replaced too.
    bool applyTextureAliases(const std::map<String, String>& aliasList, const bool apply = true);

    // ---- lifecycle ----------------------------------------------------------------------
    Pass* getParent() const { return mParent; }
    void _prepare();
    void _unprepare();
    void _load();
    void _unload();
    bool isLoaded() const;
    void _notifyParent(Pass* parent);
    void _notifyNeedsRecompile();
    bool isTextureLoadFailing() const { return mTextureLoadFailed; }
    void retryTextureLoad() { mTextureLoadFailed = false; }
    /// The animation controller, while loaded and animated.
    Controller<Real>* _getAnimController() const { return mAnimController; }

protected:
    void recalcTextureMatrix() const;
    void createAnimController();
    void createEffectController(TextureEffect& effect);
    void ensurePrepared(size_t frame) const;
    void ensureLoaded(size_t frame) const;
    void destroyControllers();
    /// The parent pass's hash follows the texture names with the texture hash function.
    void dirtyParentHashForTextures();

    unsigned int mCurrentFrame = 0;
    Real mAnimDuration = 0;
    bool mCubic = false;
    TextureType mTextureType = TEX_TYPE_2D;
    PixelFormat mDesiredFormat = PF_UNKNOWN;
    int mTextureSrcMipmaps = -1;
    unsigned int mTextureCoordSetIndex = 0;
    UVWAddressingMode mAddressMode;
    ColourValue mBorderColour = ColourValue::Black;
    LayerBlendModeEx mColourBlendMode;
    SceneBlendFactor mColourBlendFallbackSrc = SBF_DEST_COLOUR;
    SceneBlendFactor mColourBlendFallbackDest = SBF_ZERO;
    LayerBlendModeEx mAlphaBlendMode;
    mutable bool mTextureLoadFailed = false;
    bool mIsAlpha = false;
    bool mHwGamma = false;
    Real mUMod = 0, mVMod = 0;
    Real mUScale = 1, mVScale = 1;
    Radian mRotate{0.0f};
    mutable Matrix4 mTexModMatrix = Matrix4::IDENTITY;
    mutable bool mRecalcTexMatrix = false;
    FilterOptions mMinFilter = FO_LINEAR, mMagFilter = FO_LINEAR, mMipFilter = FO_POINT;
    unsigned int mMaxAniso = 1;
    float mMipmapBias = 0;
    bool mIsDefaultAniso = true;
    bool mIsDefaultFiltering = true;
    BindingType mBindingType = BT_FRAGMENT;
    ContentType mContentType = CONTENT_NAMED;
    String mCompositorRefName, mCompositorRefTexName;
    size_t mCompositorRefMrtIndex = 0;
    StringVector mFrames;
    mutable std::vector<TexturePtr> mFramePtrs;
    String mName;
    String mTextureNameAlias;
    EffectMap mEffects;
    Pass* mParent;
    Controller<Real>* mAnimController = nullptr;
};

} // namespace Zorv

#endif
