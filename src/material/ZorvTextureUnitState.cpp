/*
 * Keeps the state of one texture layer in a material pass: frame names with their textures,
 * sampling and blend settings, a texture coordinate transform, and animated effects. Names in
 * mFrames and pointers in mFramePtrs run in parallel by index, and naming a frame clears its
 * pointer so that _load can fill it again. _load goes through ensureLoaded for the textures, then
 * builds the controllers that drive frame cycling and effects. Whether the layer counts as loaded
 * is decided by its parent pass, so several setters call _load at once when that pass is loaded.
 * Scroll, scale and rotate setters only mark the matrix stale, and it is rebuilt when next read.
 */
#include "ZorvTextureUnitState.h"

#include <cmath>

#include "ZorvControllerManager.h"
#include "ZorvException.h"
#include "ZorvLogManager.h"
#include "ZorvMaterialManager.h"
#include "ZorvPass.h"
#include "ZorvStringConverter.h"
#include "ZorvTextureManager.h"

namespace Zorv {

namespace {

// Accessors that return by reference need an object that outlives the call, so the null pointer
// and the empty string below are function statics, built on first use.
const TexturePtr& nullTexture() {
    static const TexturePtr empty;
    return empty;
}

const String& emptyString() {
    static const String empty;
    return empty;
}

// "flame.png" -> ("flame", ".png"); no "." means no extension.
void splitExtension(const String& name, String& base, String& ext) {
    // The search runs from the end, so "a.b.png" gives "a.b" and ".png". The dot stays with the
    // extension, which lets callers put a suffix between the two parts and join them without
    // adding one.
    String::size_type pos = name.find_last_of('.');
    if (pos == String::npos) {
        base = name;
        ext.clear();
    } else {
        base = name.substr(0, pos);
        ext = name.substr(pos);
    }
}

// Shared by the methods that take a frame index. Because it never returns, callers can index
// straight after the check without an else branch.
[[noreturn]] void throwFrameOutOfRange(const char* source) {
    ZORV_EXCEPT(Exception::ERR_INVALID_PARAMETERS, "frameNumber paramter value exceeds number of stored frames.",
                source);
}

} // namespace

TextureUnitState::TextureUnitState(Pass* parent) : mParent(parent) {
    // setColourOperation below fills in the operation, sources and fallback but not blendType, so
    // the type is set here.
    mColourBlendMode.blendType = LBT_COLOUR;
    mAlphaBlendMode.blendType = LBT_ALPHA;
    mAlphaBlendMode.operation = LBX_MODULATE;
    mAlphaBlendMode.source1 = LBS_TEXTURE;
    mAlphaBlendMode.source2 = LBS_CURRENT;
    setColourOperation(LBO_MODULATE);
    // This stored value is a fallback: while mIsDefaultAniso is set, getTextureAnisotropy asks the
    // manager again on each call and uses the member only when no manager exists.
    if (MaterialManager* mm = MaterialManager::getSingletonPtr()) mMaxAniso = mm->getDefaultAnisotropy();
    dirtyParentHashForTextures();
}

// Delegation puts the default blending in place before setTextureName runs, which matters because
// that call can load the texture at once if the parent is already loaded.
TextureUnitState::TextureUnitState(Pass* parent, const String& texName, unsigned int texCoordSet)
    : TextureUnitState(parent) {
    setTextureName(texName);
    setTextureCoordSet(texCoordSet);
}

// The copy belongs to no pass until one adopts it, so copying neither loads it nor touches the
// original's pass.
TextureUnitState::TextureUnitState(const TextureUnitState& oth) : mParent(nullptr) { *this = oth; }

TextureUnitState::~TextureUnitState() { destroyControllers(); }

TextureUnitState& TextureUnitState::operator=(const TextureUnitState& oth) {
    if (this == &oth) return *this;
    // Must come before the members are overwritten: the old effect records hold the pointers to
    // this layer's controllers, and replacing mEffects first would lose them.
    destroyControllers();
    // Assignment copies what the layer shows, not who owns it, so the parent stays the one this
    // layer had before.
    Pass* parent = mParent;
    mCurrentFrame = oth.mCurrentFrame;
    mAnimDuration = oth.mAnimDuration;
    mCubic = oth.mCubic;
    mTextureType = oth.mTextureType;
    mDesiredFormat = oth.mDesiredFormat;
    mTextureSrcMipmaps = oth.mTextureSrcMipmaps;
    mTextureCoordSetIndex = oth.mTextureCoordSetIndex;
    mAddressMode = oth.mAddressMode;
    mBorderColour = oth.mBorderColour;
    mColourBlendMode = oth.mColourBlendMode;
    mColourBlendFallbackSrc = oth.mColourBlendFallbackSrc;
    mColourBlendFallbackDest = oth.mColourBlendFallbackDest;
    mAlphaBlendMode = oth.mAlphaBlendMode;
    mTextureLoadFailed = oth.mTextureLoadFailed;
    mIsAlpha = oth.mIsAlpha;
    mHwGamma = oth.mHwGamma;
    mUMod = oth.mUMod;
    mVMod = oth.mVMod;
    mUScale = oth.mUScale;
    mVScale = oth.mVScale;
    mRotate = oth.mRotate;
    // The matrix and its stale flag travel together. A matrix given through setTextureTransform
    // has the flag off, and copying the flag alone would make the next read either rebuild over it
    // or trust an old one.
    mTexModMatrix = oth.mTexModMatrix;
    mRecalcTexMatrix = oth.mRecalcTexMatrix;
    mMinFilter = oth.mMinFilter;
    mMagFilter = oth.mMagFilter;
    mMipFilter = oth.mMipFilter;
    mMaxAniso = oth.mMaxAniso;
    mMipmapBias = oth.mMipmapBias;
    mIsDefaultAniso = oth.mIsDefaultAniso;
    mIsDefaultFiltering = oth.mIsDefaultFiltering;
    mBindingType = oth.mBindingType;
    mContentType = oth.mContentType;
    mCompositorRefName = oth.mCompositorRefName;
    mCompositorRefTexName = oth.mCompositorRefTexName;
    mCompositorRefMrtIndex = oth.mCompositorRefMrtIndex;
    mFrames = oth.mFrames;
    // The copy starts with the same texture pointers, so for those frames ensureLoaded calls load
    // on the pointer instead of asking the texture manager for the name again.
    mFramePtrs = oth.mFramePtrs;
    mName = oth.mName;
    mTextureNameAlias = oth.mTextureNameAlias;
    mEffects = oth.mEffects;
    mParent = parent;
    // Controllers belong to the layer that made them; this one makes its own when loaded.
    for (auto& e : mEffects) e.second.controller = nullptr;
    mAnimController = nullptr;
    // Has to follow the clearing of the copied controller pointers. createEffectController
    // destroys a controller it finds in a record, and would otherwise destroy those of the source
    // layer.
    if (isLoaded()) _load();
    dirtyParentHashForTextures();
    return *this;
}

// ---- names and frames -------------------------------------------------------------------

const String& TextureUnitState::getTextureName() const {
    // With no frames, as in a shadow or compositor layer, the index test fails and the shared
    // empty string is returned instead of an exception.
    if (mCurrentFrame < mFrames.size()) return mFrames[mCurrentFrame];
    return emptyString();
}

// Turns the layer into a single-frame one, whatever it held before. A cube map type is handed to
// setCubicTextureName as one combined texture, which sets mCubic. Clearing the failure flag gives
// the new name a fresh attempt, since ensureLoaded skips a layer whose last load failed.
void TextureUnitState::setTextureName(const String& name, TextureType texType) {
    mTextureLoadFailed = false;
    mContentType = CONTENT_NAMED;
    if (texType == TEX_TYPE_CUBE_MAP) {
        setCubicTextureName(name, true);
        return;
    }
    mFrames.assign(1, name);
    mFramePtrs.assign(1, TexturePtr());
    mCurrentFrame = 0;
    mCubic = false;
    mTextureType = texType;
    if (name.empty()) return;
    if (isLoaded()) _load();
    dirtyParentHashForTextures();
}

// With forUVW the name stands for one cube texture and is passed on as an array of one. Without
// it, six names are derived by inserting a suffix before the extension: "sky.png" becomes
// "sky_fr.png", "sky_bk.png", "sky_lf.png" and so on. The order of the suffixes fixes which frame
// index each face gets.
void TextureUnitState::setCubicTextureName(const String& name, bool forUVW) {
    if (forUVW) {
        setCubicTextureName(&name, true);
        return;
    }
    static const char* const suffixes[6] = {"_fr", "_bk", "_lf", "_rt", "_up", "_dn"};
    String base, ext;
    splitExtension(name, base, ext);
    String names[6];
    for (int i = 0; i < 6; ++i) names[i] = base + suffixes[i] + ext;
    setCubicTextureName(names, false);
}

// The other cubic overloads end here. The array must hold one name when forUVW is true and six
// when it is false, since exactly that many are read. Six names are stored as separate 2D
// textures, a single one as a cube map.
void TextureUnitState::setCubicTextureName(const String* const names, bool forUVW) {
    mContentType = CONTENT_NAMED;
    mTextureLoadFailed = false;
    size_t count = forUVW ? 1 : 6;
    mFrames.assign(names, names + count);
    mFramePtrs.assign(count, TexturePtr());
    mCubic = true;
    mAnimDuration = 0;
    mCurrentFrame = 0;
    mTextureType = forUVW ? TEX_TYPE_CUBE_MAP : TEX_TYPE_2D;
    // Unlike setTextureName for a plain texture, this does not call _load itself; it tells the
    // pass that it needs recompiling.
    _notifyNeedsRecompile();
}

void TextureUnitState::setCubicTextureName(const StringVector& names, bool forUVW) {
    // Fewer names than faces would read past the list: the missing faces stay blank.
    String faces[6];
    // Names beyond the needed count are ignored. A face left blank is harmless to loading because
    // ensureLoaded skips empty names.
    size_t need = forUVW ? 1 : 6;
    for (size_t i = 0; i < need && i < names.size(); ++i) faces[i] = names[i];
    setCubicTextureName(faces, forUVW);
}

// Builds numbered names from one base, counting from zero: "flame.png" with three frames gives
// "flame_0.png", "flame_1.png" and "flame_2.png".
void TextureUnitState::setAnimatedTextureName(const String& name, unsigned int numFrames, Real duration) {
    String base, ext;
    splitExtension(name, base, ext);
    StringVector names;
    names.reserve(numFrames);
    for (unsigned int i = 0; i < numFrames; ++i) names.push_back(base + "_" + StringConverter::toString(i) + ext);
    setAnimatedTextureName(names, numFrames, duration);
}

// The array must hold at least numFrames names, because its length cannot be checked here.
void TextureUnitState::setAnimatedTextureName(const String* const names, unsigned int numFrames, Real duration) {
    setAnimatedTextureName(StringVector(names, names + numFrames), numFrames, duration);
}

void TextureUnitState::setAnimatedTextureName(const StringVector& names, unsigned int numFrames, Real duration) {
    mContentType = CONTENT_NAMED;
    mTextureLoadFailed = false;
    // The smaller of the two counts wins, so asking for 5 frames with 3 names stores 3 and never
    // reads past the list.
    size_t count = std::min<size_t>(numFrames, names.size());
    mFrames.assign(names.begin(), names.begin() + static_cast<std::ptrdiff_t>(count));
    mFramePtrs.assign(count, TexturePtr());
    // A duration of zero means no automatic cycling: createAnimController then makes no animator,
    // and the frame changes only through setCurrentFrame.
    mAnimDuration = duration;
    mCurrentFrame = 0;
    mCubic = false;
    if (isLoaded()) _load();
    dirtyParentHashForTextures();
}

// Uses the frame's own pointer if it is set, otherwise looks the name up in the texture manager.
// The result of that lookup stays local, so asking for the size does not change the layer. Throws
// for an index out of range and when no texture is found either way.
std::pair<size_t, size_t> TextureUnitState::getTextureDimensions(unsigned int frame) const {
    if (frame >= mFramePtrs.size()) throwFrameOutOfRange("TextureUnitState::getTextureDimensions");
    TexturePtr tex = mFramePtrs[frame];
    if (tex.isNull() && frame < mFrames.size() && TextureManager::getSingletonPtr())
        tex = TextureManager::getSingleton().getByName(mFrames[frame], getParent() ? getParent()->getResourceGroup()
                                                                                   : String("Autodetect"))
                  .staticCast<Texture>();
    if (tex.isNull())
        ZORV_EXCEPT(Exception::ERR_ITEM_NOT_FOUND,
                    "Could not find texture " + (frame < mFrames.size() ? mFrames[frame] : String()),
                    "TextureUnitState::getTextureDimensions");
    return std::make_pair(static_cast<size_t>(tex->getWidth()), static_cast<size_t>(tex->getHeight()));
}

void TextureUnitState::setCurrentFrame(unsigned int frameNumber) {
    if (frameNumber >= mFrames.size()) throwFrameOutOfRange("TextureUnitState::setCurrentFrame");
    mCurrentFrame = frameNumber;
    // The current frame decides what getTextureName returns, so changing it counts as a texture
    // change for the pass hash.
    dirtyParentHashForTextures();
}

const String& TextureUnitState::getFrameTextureName(unsigned int frameNumber) const {
    if (frameNumber >= mFrames.size()) throwFrameOutOfRange("TextureUnitState::getFrameTextureName");
    return mFrames[frameNumber];
}

void TextureUnitState::setFrameTextureName(const String& name, unsigned int frameNumber) {
    mTextureLoadFailed = false;
    if (frameNumber >= mFrames.size()) throwFrameOutOfRange("TextureUnitState::setFrameTextureName");
    mFrames[frameNumber] = name;
    // The old pointer must go, or ensureLoaded would find it set and load the previous texture
    // again instead of looking up the new name.
    mFramePtrs[frameNumber].setNull();
    if (isLoaded()) _load();
    dirtyParentHashForTextures();
}

void TextureUnitState::addFrameTextureName(const String& name) {
    mContentType = CONTENT_NAMED;
    mTextureLoadFailed = false;
    mFrames.push_back(name);
    // The null entry keeps both lists the same length and marks the new frame as not yet fetched.
    // Frames that already have a pointer are kept when _load runs.
    mFramePtrs.push_back(TexturePtr());
    if (isLoaded()) _load();
    dirtyParentHashForTextures();
}

void TextureUnitState::deleteFrameTextureName(const size_t frameNumber) {
    mTextureLoadFailed = false;
    if (frameNumber >= mFrames.size()) throwFrameOutOfRange("TextureUnitState::deleteFrameTextureName");
    mFrames.erase(mFrames.begin() + static_cast<std::ptrdiff_t>(frameNumber));
    if (frameNumber < mFramePtrs.size())
        mFramePtrs.erase(mFramePtrs.begin() + static_cast<std::ptrdiff_t>(frameNumber));
    // Deleting can leave the current index past the end. With 3 frames and frame 2 current,
    // deleting one leaves indices 0 and 1, so the index goes back to 0. When it is still in range
    // it is kept, even though it may now refer to the frame that moved down.
    if (mCurrentFrame >= mFrames.size()) mCurrentFrame = 0;
    if (isLoaded()) _load();
    dirtyParentHashForTextures();
}

// An empty name leaves one frame with an empty string rather than an empty list. isBlank
// recognises it and the loading helpers skip it.
void TextureUnitState::setBlank() {
    setTextureName(String());
}

bool TextureUnitState::isBlank() const {
    // Only the first name is examined, but the failure flag is shared by the frames, so one frame
    // that fails to load makes the whole layer count as blank.
    if (mFrames.empty() || mFrames[0].empty()) return true;
    return mTextureLoadFailed;
}

const TexturePtr& TextureUnitState::_getTexturePtr() const {
    // Returns a null pointer when the current frame has no entry, whereas the overload with an
    // index throws in that case.
    if (mCurrentFrame < mFramePtrs.size()) return _getTexturePtr(mCurrentFrame);
    return nullTexture();
}

const TexturePtr& TextureUnitState::_getTexturePtr(size_t frame) const {
    // Shadow and compositor layers have no frame names but one pointer, supplied from outside.
    if (frame >= mFramePtrs.size()) throwFrameOutOfRange("TextureUnitState::_getTexturePtr");
    return mFramePtrs[frame];
}

// Stores into the current frame. Neither overload loads the texture or touches the pass hash; they
// just replace the pointer.
void TextureUnitState::_setTexturePtr(const TexturePtr& texptr) { _setTexturePtr(texptr, mCurrentFrame); }

void TextureUnitState::_setTexturePtr(const TexturePtr& texptr, size_t frame) {
    if (frame >= mFramePtrs.size()) throwFrameOutOfRange("TextureUnitState::_setTexturePtr");
    mFramePtrs[frame] = texptr;
}

// ---- sampling ---------------------------------------------------------------------------

void TextureUnitState::setTextureAddressingMode(TextureAddressingMode tam) {
    mAddressMode.u = mAddressMode.v = mAddressMode.w = tam;
}

void TextureUnitState::setTextureAddressingMode(TextureAddressingMode u, TextureAddressingMode v,
                                                TextureAddressingMode w) {
    mAddressMode.u = u;
    mAddressMode.v = v;
    mAddressMode.w = w;
}

// ---- blending ---------------------------------------------------------------------------

void TextureUnitState::setColourOperationEx(LayerBlendOperationEx op, LayerBlendSource source1,
                                            LayerBlendSource source2, const ColourValue& arg1,
                                            const ColourValue& arg2, Real manualBlend) {
    mColourBlendMode.operation = op;
    mColourBlendMode.source1 = source1;
    mColourBlendMode.source2 = source2;
    mColourBlendMode.colourArg1 = arg1;
    mColourBlendMode.colourArg2 = arg2;
    mColourBlendMode.factor = manualBlend;
}

// Sets the texture-stage operation and an equivalent framebuffer blend for when the layer has to
// be drawn as a separate pass. The result is source times the first factor plus destination times
// the second. With texture 0.5 over current 0.4, modulate gives 0.5 * 0.4 = 0.2, add gives 0.9,
// and alpha blend at texture alpha 0.25 gives 0.125 + 0.3 = 0.425. Keep the two settings of a case
// in step when changing one.
void TextureUnitState::setColourOperation(const LayerBlendOperation op) {
    switch (op) {
    case LBO_REPLACE:
        setColourOperationEx(LBX_SOURCE1, LBS_TEXTURE, LBS_CURRENT);
        setColourOpMultipassFallback(SBF_ONE, SBF_ZERO);
        break;
    case LBO_ADD:
        setColourOperationEx(LBX_ADD, LBS_TEXTURE, LBS_CURRENT);
        setColourOpMultipassFallback(SBF_ONE, SBF_ONE);
        break;
    case LBO_MODULATE:
        setColourOperationEx(LBX_MODULATE, LBS_TEXTURE, LBS_CURRENT);
        setColourOpMultipassFallback(SBF_DEST_COLOUR, SBF_ZERO);
        break;
    case LBO_ALPHA_BLEND:
        setColourOperationEx(LBX_BLEND_TEXTURE_ALPHA, LBS_TEXTURE, LBS_CURRENT);
        setColourOpMultipassFallback(SBF_SOURCE_ALPHA, SBF_ONE_MINUS_SOURCE_ALPHA);
        break;
    }
}

// Call this after setColourOperation to use different factors, since that method overwrites them.
// setColourOperationEx leaves them as they were.
void TextureUnitState::setColourOpMultipassFallback(const SceneBlendFactor sourceFactor,
                                                    const SceneBlendFactor destFactor) {
    mColourBlendFallbackSrc = sourceFactor;
    mColourBlendFallbackDest = destFactor;
}

void TextureUnitState::setAlphaOperation(LayerBlendOperationEx op, LayerBlendSource source1,
                                         LayerBlendSource source2, Real arg1, Real arg2, Real manualBlend) {
    mAlphaBlendMode.operation = op;
    mAlphaBlendMode.source1 = source1;
    mAlphaBlendMode.source2 = source2;
    mAlphaBlendMode.alphaArg1 = arg1;
    mAlphaBlendMode.alphaArg2 = arg2;
    mAlphaBlendMode.factor = manualBlend;
}

// ---- texture transform ------------------------------------------------------------------

void TextureUnitState::setTextureTransform(const Matrix4& xform) {
    // A matrix given here holds until the next scroll, scale or rotate setter. That setter marks
    // it stale, and the rebuild works from the separate values alone, so this matrix is then lost.
    mTexModMatrix = xform;
    mRecalcTexMatrix = false;
}

const Matrix4& TextureUnitState::getTextureTransform() const {
    // Rebuilding on demand means several setters in a row cost one recalculation. The matrix and
    // flag are a cache, which is why a const method can update them.
    if (mRecalcTexMatrix) recalcTextureMatrix();
    return mTexModMatrix;
}

// Combines the separate values in a fixed order: scale first, then scroll, then rotation, as each
// new matrix is multiplied on the left and translation sits in the last column. Changing that
// order changes the result, because rotation then no longer turns the scrolled coordinates.
void TextureUnitState::recalcTextureMatrix() const {
    Matrix4 xform = Matrix4::IDENTITY;
    if (mUScale != 1 || mVScale != 1) {
        // Scale about the centre of the texture.
        xform[0][0] = 1 / mUScale;
        // Coordinates are divided by the scale, so a larger scale makes the image look larger.
        // With a U scale of 2 the factor is 0.5 and the offset 0.25, which maps 0 to 0.25, 0.5 to
        // 0.5 and 1 to 0.75: the middle half fills the surface. A scale must not be zero.
        xform[1][1] = 1 / mVScale;
        xform[0][3] = 0.5f - 0.5f / mUScale;
        xform[1][3] = 0.5f - 0.5f / mVScale;
    }
    if (mUMod != 0 || mVMod != 0) {
        Matrix4 xlate = Matrix4::IDENTITY;
        xlate[0][3] = mUMod;
        xlate[1][3] = mVMod;
        // Scroll is added after scaling, so it is not divided by the scale: with a U scale of 2
        // and a scroll of 0.1, coordinate 0 becomes 0.25 + 0.1 = 0.35.
        xform = xlate * xform;
    }
    if (mRotate.valueRadians() != 0) {
        Real c = std::cos(mRotate.valueRadians());
        Real s = std::sin(mRotate.valueRadians());
        Matrix4 rot = Matrix4::IDENTITY;
        rot[0][0] = c;
        rot[0][1] = -s;
        rot[1][0] = s;
        rot[1][1] = c;
        // Rotate about the centre of the texture.
        rot[0][3] = 0.5f + ((-0.5f * c) - (-0.5f * s));
        // The offsets keep the point (0.5, 0.5) fixed. At 90 degrees c is 0 and s is 1, so they
        // are 1 and 0, and (u, v) becomes (1 - v, u): the corner (0, 0) moves to (1, 0) and the
        // centre stays put.
        rot[1][3] = 0.5f + ((-0.5f * s) - (0.5f * c));
        xform = rot * xform;
    }
    mTexModMatrix = xform;
    mRecalcTexMatrix = false;
}

void TextureUnitState::setTextureScroll(Real u, Real v) {
    mUMod = u;
    mVMod = v;
    mRecalcTexMatrix = true;
}

void TextureUnitState::setTextureUScroll(Real value) {
    mUMod = value;
    mRecalcTexMatrix = true;
}

void TextureUnitState::setTextureVScroll(Real value) {
    mVMod = value;
    mRecalcTexMatrix = true;
}

void TextureUnitState::setTextureUScale(Real value) {
    mUScale = value;
    mRecalcTexMatrix = true;
}

void TextureUnitState::setTextureVScale(Real value) {
    mVScale = value;
    mRecalcTexMatrix = true;
}

void TextureUnitState::setTextureScale(Real uScale, Real vScale) {
    mUScale = uScale;
    mVScale = vScale;
    mRecalcTexMatrix = true;
}

void TextureUnitState::setTextureRotate(const Radian& angle) {
    mRotate = angle;
    mRecalcTexMatrix = true;
}

// ---- effects ----------------------------------------------------------------------------

void TextureUnitState::addEffect(TextureEffect& effect) {
    // Takes the effect by reference and writes to it: a controller pointer left in it by the
    // caller is dropped, not destroyed.
    effect.controller = nullptr;
    // Only transforms may be stacked; every other kind replaces its predecessor.
    if (effect.type != ET_TRANSFORM) removeEffect(effect.type);
    // The controller is made before the insert so that the stored copy carries its pointer. When
    // the pass is not loaded the record is stored without one, and _load creates it later.
    if (isLoaded()) createEffectController(effect);
    mEffects.insert(EffectMap::value_type(effect.type, effect));
}

void TextureUnitState::setEnvironmentMap(bool enable, EnvMapType envMapType) {
    if (enable) {
        TextureEffect eff;
        eff.type = ET_ENVIRONMENT_MAP;
        eff.subtype = envMapType;
        addEffect(eff);
    } else {
        removeEffect(ET_ENVIRONMENT_MAP);
    }
}

void TextureUnitState::setScrollAnimation(Real uSpeed, Real vSpeed) {
    // The three scroll kinds are stored separately, so all of them are cleared first. Otherwise
    // going from equal to unequal speeds would leave the combined scroller running beside the new
    // ones.
    removeEffect(ET_UVSCROLL);
    removeEffect(ET_USCROLL);
    removeEffect(ET_VSCROLL);
    if (uSpeed == 0 && vSpeed == 0) return;
    TextureEffect eff;
    // Equal speeds share one controller: (0.5, 0.5) adds a single UV scroller, (0.5, 0.2) adds one
    // for U and one for V, and (0.5, 0) adds the U scroller alone.
    if (uSpeed == vSpeed) {
        eff.type = ET_UVSCROLL;
        eff.arg1 = uSpeed;
        addEffect(eff);
        return;
    }
    if (uSpeed != 0) {
        eff.type = ET_USCROLL;
        eff.arg1 = uSpeed;
        addEffect(eff);
    }
    if (vSpeed != 0) {
        TextureEffect veff;
        veff.type = ET_VSCROLL;
        veff.arg1 = vSpeed;
        addEffect(veff);
    }
}

void TextureUnitState::setRotateAnimation(Real speed) {
    removeEffect(ET_ROTATE);
    // A speed of zero only removes the existing rotation.
    if (speed == 0) return;
    TextureEffect eff;
    eff.type = ET_ROTATE;
    eff.arg1 = speed;
    addEffect(eff);
}

void TextureUnitState::setTransformAnimation(const TextureTransformType ttype, const WaveformType waveType, Real base,
                                             Real frequency, Real phase, Real amplitude) {
    // Transforms of different kinds can coexist under the same key, so removeEffect would drop
    // them all. This search removes just the one with the same subtype.
    for (EffectMap::iterator i = mEffects.begin(); i != mEffects.end(); ++i) {
        if (i->second.type == ET_TRANSFORM && i->second.subtype == ttype) {
            if (i->second.controller && ControllerManager::getSingletonPtr())
                ControllerManager::getSingleton().destroyController(i->second.controller);
            mEffects.erase(i);
            // Leaving the loop here is required, because erasing makes the iterator invalid for
            // the increment.
            break;
        }
    }
    // Four zero values mean the animation is switched off, so nothing replaces the one just
    // removed.
    if (base == 0 && frequency == 0 && phase == 0 && amplitude == 0) return;
    TextureEffect eff;
    eff.type = ET_TRANSFORM;
    eff.subtype = ttype;
    eff.waveType = waveType;
    eff.base = base;
    eff.frequency = frequency;
    eff.phase = phase;
    eff.amplitude = amplitude;
    addEffect(eff);
}

void TextureUnitState::setProjectiveTexturing(bool enabled, const Frustum* projectionSettings) {
    if (enabled) {
        TextureEffect eff;
        eff.type = ET_PROJECTIVE_TEXTURE;
        // Only the pointer is kept here, so the frustum has to stay alive for as long as the
        // effect uses it.
        eff.frustum = projectionSettings;
        addEffect(eff);
    } else {
        removeEffect(ET_PROJECTIVE_TEXTURE);
    }
}

// Forgets the effects altogether. destroyControllers, by contrast, keeps the records so that a
// later _load can restart them.
void TextureUnitState::removeAllEffects() {
    ControllerManager* cm = ControllerManager::getSingletonPtr();
    for (auto& e : mEffects)
        if (e.second.controller && cm) cm->destroyController(e.second.controller);
    mEffects.clear();
}

// The controllers are destroyed while their records still exist, since the records hold the
// pointers and each controller was created to act on this layer. Nothing happens if no effect of
// the type is present.
void TextureUnitState::removeEffect(const TextureEffectType type) {
    ControllerManager* cm = ControllerManager::getSingletonPtr();
    std::pair<EffectMap::iterator, EffectMap::iterator> range = mEffects.equal_range(type);
    for (EffectMap::iterator i = range.first; i != range.second; ++i)
        if (i->second.controller && cm) cm->destroyController(i->second.controller);
    mEffects.erase(range.first, range.second);
}

bool TextureUnitState::hasViewRelativeTextureCoordinateGeneration() const {
    for (const auto& e : mEffects) {
        // Among environment maps only the reflection kind counts here; projective texturing counts
        // regardless of its settings.
        if (e.second.type == ET_ENVIRONMENT_MAP && e.second.subtype == ENV_REFLECTION) return true;
        if (e.second.type == ET_PROJECTIVE_TEXTURE) return true;
    }
    return false;
}

// ---- filtering --------------------------------------------------------------------------

void TextureUnitState::setTextureFiltering(TextureFilterOptions filterType) {
    switch (filterType) {
    case TFO_NONE:
        setTextureFiltering(FO_POINT, FO_POINT, FO_NONE);
        break;
    case TFO_BILINEAR:
        setTextureFiltering(FO_LINEAR, FO_LINEAR, FO_POINT);
        break;
    case TFO_TRILINEAR:
        setTextureFiltering(FO_LINEAR, FO_LINEAR, FO_LINEAR);
        break;
    case TFO_ANISOTROPIC:
        setTextureFiltering(FO_ANISOTROPIC, FO_ANISOTROPIC, FO_LINEAR);
        break;
    }
    mIsDefaultFiltering = false;
}

void TextureUnitState::setTextureFiltering(FilterType ftype, FilterOptions opts) {
    // Changing one filter ends the use of the defaults for all three. The other two then come from
    // this layer's own members, which may differ from the manager's defaults that
    // getTextureFiltering returned before.
    switch (ftype) {
    case FT_MIN:
        mMinFilter = opts;
        break;
    case FT_MAG:
        mMagFilter = opts;
        break;
    case FT_MIP:
        mMipFilter = opts;
        break;
    }
    mIsDefaultFiltering = false;
}

void TextureUnitState::setTextureFiltering(FilterOptions minFilter, FilterOptions magFilter,
                                           FilterOptions mipFilter) {
    mMinFilter = minFilter;
    mMagFilter = magFilter;
    mMipFilter = mipFilter;
    mIsDefaultFiltering = false;
}

FilterOptions TextureUnitState::getTextureFiltering(FilterType ft) const {
    // While the layer uses defaults they are read from the manager on each call, so a later change
    // of the defaults shows up without touching the layer. The stored filters serve when no
    // manager exists.
    if (mIsDefaultFiltering)
        if (MaterialManager* mm = MaterialManager::getSingletonPtr()) return mm->getDefaultTextureFiltering(ft);
    switch (ft) {
    case FT_MIN:
        return mMinFilter;
    case FT_MAG:
        return mMagFilter;
    case FT_MIP:
        return mMipFilter;
    }
    return mMinFilter;
}

void TextureUnitState::setTextureAnisotropy(unsigned int maxAniso) {
    mMaxAniso = maxAniso;
    mIsDefaultAniso = false;
}

unsigned int TextureUnitState::getTextureAnisotropy() const {
    if (mIsDefaultAniso)
        if (MaterialManager* mm = MaterialManager::getSingletonPtr()) return mm->getDefaultAnisotropy();
    return mMaxAniso;
}

// ---- content ----------------------------------------------------------------------------

void TextureUnitState::setContentType(ContentType ct) {
    // Changing to shadow or compositor content discards the frame names and leaves one empty slot
    // at index 0, so _setTexturePtr has a valid place to write. Other content types leave the
    // frames as they are.
    mContentType = ct;
    if (ct == CONTENT_SHADOW || ct == CONTENT_COMPOSITOR) {
        // The texture is supplied later through _setTexturePtr.
        mFrames.clear();
        mFramePtrs.assign(1, TexturePtr());
        mCurrentFrame = 0;
    }
}

void TextureUnitState::setCompositorReference(const String& compositorName, const String& textureName,
                                              size_t mrtIndex) {
    // Just records the reference. The content type is not changed here and is set through
    // setContentType.
    mCompositorRefName = compositorName;
    mCompositorRefTexName = textureName;
    mCompositorRefMrtIndex = mrtIndex;
}

void TextureUnitState::setName(const String& name) {
    mName = name;
    // The first non-empty name also becomes the alias if none is set. Renaming from "a" to "b"
    // later leaves the alias at "a", so alias lists written for it still match.
    if (mTextureNameAlias.empty()) mTextureNameAlias = name;
}

// Returns whether the layer's alias is in the list; with apply false it changes nothing and works
// as a test. When applied, the layer keeps its shape: a cubic one stays combined or six-faced, and
// an animated one keeps its frame count and duration, so three frames given "fire.png" become
// "fire_0.png" to "fire_2.png".
bool TextureUnitState::applyTextureAliases(const std::map<String, String>& aliasList, const bool apply) {
    if (mTextureNameAlias.empty()) return false;
    std::map<String, String>::const_iterator i = aliasList.find(mTextureNameAlias);
    if (i == aliasList.end()) return false;
    if (apply) {
        if (mCubic)
            setCubicTextureName(i->second, mTextureType == TEX_TYPE_CUBE_MAP);
        else if (mFrames.size() > 1)
            setAnimatedTextureName(i->second, static_cast<unsigned int>(mFrames.size()), mAnimDuration);
        else
            setTextureName(i->second, mTextureType);
    }
    return true;
}

// ---- lifecycle --------------------------------------------------------------------------

bool TextureUnitState::isLoaded() const { return mParent && mParent->isLoaded(); }

// Only the pointer changes: nothing is loaded and no hash is marked, even if the new parent is
// already loaded.
void TextureUnitState::_notifyParent(Pass* parent) { mParent = parent; }

void TextureUnitState::_notifyNeedsRecompile() {
    if (mParent) mParent->_notifyNeedsRecompile();
}

void TextureUnitState::dirtyParentHashForTextures() {
    // The pass hash is marked stale only while the built-in hash that minimises texture changes is
    // in use. With another hash function, texture changes leave it alone.
    if (mParent && Pass::getHashFunction() == Pass::getBuiltinHashFunction(Pass::MIN_TEXTURE_CHANGE))
        mParent->_dirtyHash();
}

// Runs over the names, so a pointer supplied from outside to a layer without names is left alone.
// The parent must be set when there is a named frame to fetch, because its resource group is used.
void TextureUnitState::_prepare() {
    for (size_t i = 0; i < mFrames.size(); ++i) ensurePrepared(i);
}

void TextureUnitState::_unprepare() {
    // The pointers are dropped but the list keeps its length and the names stay, so the frames can
    // be fetched again.
    for (TexturePtr& t : mFramePtrs) t.setNull();
}

// Can be called repeatedly, as the setters do: frames with a pointer are not looked up again, and
// the controller helpers destroy an existing controller before making a new one, so none are
// doubled.
void TextureUnitState::_load() {
    for (size_t i = 0; i < mFrames.size(); ++i) ensureLoaded(i);
    createAnimController();
    for (auto& e : mEffects) createEffectController(e.second);
}

void TextureUnitState::_unload() {
    // Controllers go first so that none is left acting on the layer once its textures are
    // released. Names and effect settings remain for the next _load.
    destroyControllers();
    for (TexturePtr& t : mFramePtrs) t.setNull();
}

void TextureUnitState::destroyControllers() {
    // At shutdown the manager may already be gone. The pointers are then just cleared, which also
    // makes a second call harmless.
    ControllerManager* cm = ControllerManager::getSingletonPtr();
    if (mAnimController) {
        if (cm) cm->destroyController(mAnimController);
        mAnimController = nullptr;
    }
    for (auto& e : mEffects) {
        if (e.second.controller && cm) cm->destroyController(e.second.controller);
        e.second.controller = nullptr;
    }
}

void TextureUnitState::ensurePrepared(size_t frame) const {
    const String& name = mFrames[frame];
    // One failure stops further attempts for all frames, including the rest of the loop in
    // _prepare, until a name setter clears the flag. This avoids repeating the same error on each
    // call.
    if (name.empty() || mTextureLoadFailed) return;
    // Resizing to the number of names restores the parallel lists, and the added entries are null,
    // so they are fetched below.
    if (frame >= mFramePtrs.size()) mFramePtrs.resize(mFrames.size());
    if (!mFramePtrs[frame].isNull()) {
        mFramePtrs[frame]->prepare();
        return;
    }
    TextureManager* tm = TextureManager::getSingletonPtr();
    if (!tm) return;
    try {
        mFramePtrs[frame] = tm->prepare(name, mParent->getResourceGroup(), mTextureType, mTextureSrcMipmaps, 1.0f,
                                        mIsAlpha, mDesiredFormat, mHwGamma);
    } catch (const Exception& e) {
        LogManager::getSingleton().logMessage("Error loading texture " + name +
                                                  ". Texture layer will be blank. Loading the texture failed with "
                                                  "the following exception: " +
                                                  e.getFullDescription(),
                                              MESSAGE_NORMAL);
        // The exception ends here: the failure is logged and remembered, and the material can
        // carry on with this layer blank.
        mTextureLoadFailed = true;
    }
}

// Follows the same steps as ensurePrepared but loads the texture fully. A frame that was prepared
// earlier already has its pointer, so load is called on that texture and the manager is not asked
// again.
void TextureUnitState::ensureLoaded(size_t frame) const {
    const String& name = mFrames[frame];
    if (name.empty() || mTextureLoadFailed) return;
    if (frame >= mFramePtrs.size()) mFramePtrs.resize(mFrames.size());
    if (!mFramePtrs[frame].isNull()) {
        mFramePtrs[frame]->load();
        return;
    }
    TextureManager* tm = TextureManager::getSingletonPtr();
    if (!tm) return;
    try {
        mFramePtrs[frame] = tm->load(name, mParent->getResourceGroup(), mTextureType, mTextureSrcMipmaps, 1.0f,
                                     mIsAlpha, mDesiredFormat, mHwGamma);
    } catch (const Exception& e) {
        LogManager::getSingleton().logMessage("Error loading texture " + name +
                                                  ". Texture layer will be blank. Loading the texture failed with "
                                                  "the following exception: " +
                                                  e.getFullDescription(),
                                              MESSAGE_NORMAL);
        mTextureLoadFailed = true;
    }
}

void TextureUnitState::createAnimController() {
    ControllerManager* cm = ControllerManager::getSingletonPtr();
    // The old animator is removed even when no new one follows, for example after the layer went
    // from several frames to one or its duration became zero.
    if (mAnimController) {
        if (cm) cm->destroyController(mAnimController);
        mAnimController = nullptr;
    }
    // With fewer than two frames there is nothing to cycle (and no frame count to divide by).
    if (mAnimDuration != 0 && mFrames.size() > 1 && cm)
        mAnimController = cm->createTextureAnimator(this, mAnimDuration);
}

void TextureUnitState::createEffectController(TextureEffect& effect) {
    ControllerManager* cm = ControllerManager::getSingletonPtr();
    // Without a manager the effect keeps its settings and simply gets no controller.
    if (!cm) return;
    // Replacing rather than keeping the controller makes sure it runs with the current settings,
    // and prevents two from driving the same layer when _load is repeated.
    if (effect.controller) {
        cm->destroyController(effect.controller);
        effect.controller = nullptr;
    }
    switch (effect.type) {
    case ET_UVSCROLL:
        effect.controller = cm->createTextureUVScroller(this, effect.arg1);
        break;
    case ET_USCROLL:
        effect.controller = cm->createTextureUScroller(this, effect.arg1);
        break;
    case ET_VSCROLL:
        effect.controller = cm->createTextureVScroller(this, effect.arg1);
        break;
    case ET_ROTATE:
        effect.controller = cm->createTextureRotater(this, effect.arg1);
        break;
    case ET_TRANSFORM:
        // The subtype is stored as a plain number whose meaning depends on the effect type; for a
        // transform it holds the TextureTransformType set by setTransformAnimation.
        effect.controller = cm->createTextureWaveTransformer(
            this, static_cast<TextureTransformType>(effect.subtype), effect.waveType, effect.base,
            effect.frequency, effect.phase, effect.amplitude);
        break;
    case ET_ENVIRONMENT_MAP:
    case ET_PROJECTIVE_TEXTURE:
        // Applied when the layer is bound for rendering.
        break;
    }
}

} // namespace Zorv
