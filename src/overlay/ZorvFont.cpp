/*
 * Prepares the material and texture used to draw text, and keeps a texture rectangle and aspect
 * ratio for each known code point. loadImpl creates the material, then either loads an image or
 * has createTextureFromFont make a texture tied to this font. unloadImpl takes both down again and
 * also cleans up after a failed load. Glyph records live in mCodePointMap, while mLowGlyphs holds
 * direct pointers to those below 256, so the two have to change together.
 */
#include "ZorvFont.h"

#include <algorithm>
#include <cmath>

#include "ZorvException.h"
#include "ZorvMaterial.h"
#include "ZorvMaterialManager.h"
#include "ZorvPass.h"
#include "ZorvResourceGroupManager.h"
#include "ZorvStringConverter.h"
#include "ZorvStringUtil.h"
#include "ZorvTechnique.h"
#include "ZorvTexture.h"
#include "ZorvTextureManager.h"
#include "ZorvTextureUnitState.h"

namespace Zorv {

namespace {

Font* asFont(void* target) { return static_cast<Font*>(static_cast<StringInterface*>(target)); }
const Font* asFont(const void* target) { return static_cast<const Font*>(static_cast<const StringInterface*>(target)); }

class CmdType : public ParamCommand {
public:
    String doGet(const void* target) const override {
        return asFont(target)->getType() == FT_TRUETYPE ? "truetype" : "image";
    }
    void doSet(void* target, const String& val) override {
        // Any text other than exactly "truetype" selects an image font; nothing is rejected.
        asFont(target)->setType(val == "truetype" ? FT_TRUETYPE : FT_IMAGE);
    }
};
class CmdSource : public ParamCommand {
public:
    String doGet(const void* target) const override { return asFont(target)->getSource(); }
    void doSet(void* target, const String& val) override { asFont(target)->setSource(val); }
};
class CmdSize : public ParamCommand {
public:
    String doGet(const void* target) const override {
        return StringConverter::toString(asFont(target)->getTrueTypeSize());
    }
    void doSet(void* target, const String& val) override {
        asFont(target)->setTrueTypeSize(StringConverter::parseReal(val));
    }
};
class CmdResolution : public ParamCommand {
public:
    String doGet(const void* target) const override {
        return StringConverter::toString(asFont(target)->getTrueTypeResolution());
    }
    void doSet(void* target, const String& val) override {
        asFont(target)->setTrueTypeResolution(StringConverter::parseUnsignedInt(val));
    }
};
class CmdCodePoints : public ParamCommand {
public:
    String doGet(const void* target) const override {
        String out;
        // Gives text such as "32-126 160-255 ", a form that doSet accepts again.
        for (const Font::CodePointRange& r : asFont(target)->getCodePointRangeList())
            out += StringConverter::toString(static_cast<unsigned long>(r.first)) + "-" +
                   StringConverter::toString(static_cast<unsigned long>(r.second)) + " ";
        return out;
    }
    void doSet(void* target, const String& val) override {
        // Malformed pairs are skipped, as a script line skips them; a bad range is refused by
        // addCodePointRange.
        for (const String& item : StringUtil::split(val, " \t")) {
            // "32-126" splits into two ends, while a lone "65" does not and is passed over; a
            // single character is written "65-65". Accepted ranges are added to those already
            // present, not put in their place.
            StringVector ends = StringUtil::split(item, "-");
            if (ends.size() != 2) continue;
            // The default of -1 marks text that is no number, since a valid code point is never
            // negative.
            const long first = StringConverter::parseLong(ends[0], -1), last = StringConverter::parseLong(ends[1], -1);
            if (first < 0 || last < 0) continue;
            asFont(target)->addCodePointRange(Font::CodePointRange(Font::CodePoint(first), Font::CodePoint(last)));
        }
    }
};

CmdType msCmdType;
CmdSource msCmdSource;
CmdSize msCmdSize;
CmdResolution msCmdResolution;
CmdCodePoints msCmdCodePoints;

// getGlyphTexCoords returns a reference, so the answer for an unknown glyph needs an object that
// outlives the call.
const Font::UVRect kNoGlyph;

} // namespace

Font::Font(ResourceManager* creator, const String& name, ResourceHandle handle, const String& group, bool isManual,
           ManualResourceLoader* loader)
    : Resource(creator, name, handle, group, isManual, loader), mLowGlyphs(256, nullptr) {
    if (createParamDictionary("Font")) {
        ParamDictionary* dict = getParamDictionary();
        dict->addParameter(ParameterDef("type", "'truetype' or 'image' based font", PARAM_TYPE_STRING), &msCmdType);
        dict->addParameter(ParameterDef("source", "Filename of the source of the font.", PARAM_TYPE_STRING),
                           &msCmdSource);
        dict->addParameter(ParameterDef("size", "True type size", PARAM_TYPE_REAL), &msCmdSize);
        dict->addParameter(ParameterDef("resolution", "True type resolution", PARAM_TYPE_UNSIGNED_INT),
                           &msCmdResolution);
        dict->addParameter(ParameterDef("code_points", "Add a range of code points", PARAM_TYPE_STRING),
                           &msCmdCodePoints);
    }
}

Font::~Font() {
    // Has to happen here: once this destructor has finished, a virtual call from the base class no
    // longer reaches Font's unloadImpl.
    if (isLoaded()) unloadImpl();
}

// Both ends belong to the range, so equal ends are valid. Ranges are stored as given, without
// merging overlaps or dropping duplicates.
void Font::addCodePointRange(const CodePointRange& range) {
    if (range.first > range.second || range.second > MAX_CODE_POINT)
        ZORV_EXCEPT(Exception::ERR_INVALID_PARAMETERS,
                    "Font::addCodePointRange: bad code point range " +
                        StringConverter::toString(static_cast<unsigned long>(range.first)) + "-" +
                        StringConverter::toString(static_cast<unsigned long>(range.second)) + " in font " + mName +
                        " (the first must not exceed the last, nor the last " +
                        StringConverter::toString(static_cast<unsigned long>(MAX_CODE_POINT)) + ")",
                    "Font::addCodePointRange");
    mCodePointRangeList.push_back(range);
}

const Font::GlyphInfo* Font::getGlyphInfo(CodePoint id) const {
    // Codes below 256 are answered by one array access, and a null entry there already means the
    // glyph is unknown, so the map need not be searched.
    if (id < mLowGlyphs.size()) return mLowGlyphs[id];
    CodePointMap::const_iterator it = mCodePointMap.find(id);
    return it == mCodePointMap.end() ? nullptr : &it->second;
}

const Font::UVRect& Font::getGlyphTexCoords(CodePoint id) const {
    const GlyphInfo* g = getGlyphInfo(id);
    return g ? g->uvRect : kNoGlyph;
}

void Font::setGlyphTexCoords(CodePoint id, Real u1, Real v1, Real u2, Real v2, Real textureAspect) {
    // Creates the record or reuses the present one, so setting a glyph twice overwrites it. The
    // low table points into the map, so CodePointMap must keep its entries in place while others
    // are added.
    GlyphInfo& g = mCodePointMap[id];
    if (id < mLowGlyphs.size()) mLowGlyphs[id] = &g;
    g.codePoint = id;
    g.uvRect.left = u1;
    g.uvRect.top = v1;
    g.uvRect.right = u2;
    g.uvRect.bottom = v2;
    // A rectangle without height would give an infinite width on screen.
    const Real ratio = textureAspect * (u2 - u1) / (v2 - v1);
    g.aspectRatio = (v2 != v1 && std::isfinite(ratio)) ? ratio : Real(1);
}

Real Font::getGlyphAspectRatio(CodePoint id) const {
    const GlyphInfo* g = getGlyphInfo(id);
    return g ? g->aspectRatio : Real(1);
}

void Font::setGlyphAspectRatio(CodePoint id, Real ratio) {
    CodePointMap::iterator it = mCodePointMap.find(id);
    // An unknown code point is ignored; using operator[] here would add a glyph with no texture
    // rectangle.
    if (it != mCodePointMap.end()) it->second.aspectRatio = ratio;
}

void Font::clearGlyphs() {
    mCodePointMap.clear();
    // Clearing the map destroys the records, so pointers left in the low table would dangle.
    std::fill(mLowGlyphs.begin(), mLowGlyphs.end(), nullptr);
}

void Font::loadImpl() {
    try {
        mMaterial = MaterialManager::getSingleton().create("Fonts/" + mName, mGroup).staticCast<Material>();
    } catch (const Exception&) {
        // An exception and a null result from create end in the same error below.
        mMaterial.setNull();
    }
    if (mMaterial.isNull())
        ZORV_EXCEPT(Exception::ERR_INTERNAL, "Error creating new material!", "Font::load");
    if (mMaterial->getNumTechniques() == 0) mMaterial->createTechnique();
    Technique* tech = mMaterial->getTechnique(0);
    if (tech->getNumPasses() == 0) tech->createPass();
    Pass* pass = tech->getPass(0);

    try {
        TextureUnitState* layer = nullptr;
        bool blendByAlpha = true;
        if (mType == FT_TRUETYPE) {
            createTextureFromFont();
            // createTextureFromFont has just added the texture unit to this same first pass, so it
            // is fetched here and not created a second time.
            layer = pass->getTextureUnitState(0);
        } else {
            mTexture = TextureManager::getSingleton().load(mSource, mGroup, TEX_TYPE_2D, 0);
            // An image without alpha is blended by addition, where its black background adds
            // nothing and so stays invisible.
            blendByAlpha = mTexture->hasAlpha();
            layer = pass->createTextureUnitState(mSource);
        }
        // Vertex colours tint the glyphs: a text area's top and bottom colours.
        pass->setVertexColourTracking(TVC_DIFFUSE);
        // Clamping keeps filtering at the texture's border from pulling in texels of the opposite
        // edge.
        layer->setTextureAddressingMode(TAM_CLAMP);
        layer->setTextureFiltering(FO_LINEAR, FO_LINEAR, FO_NONE);
        mMaterial->setSceneBlending(blendByAlpha ? SBT_TRANSPARENT_ALPHA : SBT_ADD);
    } catch (...) {
        // A half-made font leaves nothing behind, so that loading it again can start afresh.
        unloadImpl();
        throw;
    }
}

void Font::unloadImpl() {
    if (!mMaterial.isNull()) {
        // The manager is checked first because a font may be destroyed after it, during shutdown.
        // The handle is read while mMaterial still holds the material.
        if (MaterialManager* mm = MaterialManager::getSingletonPtr()) mm->remove(mMaterial->getHandle());
        mMaterial.setNull();
    }
    if (!mTexture.isNull()) {
        // Only the glyph texture is the font's own; an image font's source may be shared.
        if (mType == FT_TRUETYPE)
            if (TextureManager* tm = TextureManager::getSingletonPtr()) tm->remove(mTexture->getHandle());
        mTexture.setNull();
    }
}

void Font::createTextureFromFont() {
    const String texName = mName + "Texture";
    // The font passes itself as the loader of a manual texture, so the load call below depends on
    // this object, not on a file named texName. Type and mipmap count are set before that call so
    // that they are known when the texture is built.
    mTexture = TextureManager::getSingleton().create(texName, mGroup, true, this).staticCast<Texture>();
    mTexture->setTextureType(TEX_TYPE_2D);
    mTexture->setNumMipmaps(0);
    mTexture->load();

    // Relies on loadImpl having already given the material a technique and a pass.
    TextureUnitState* layer = mMaterial->getTechnique(0)->getPass(0)->createTextureUnitState(texName);
    layer->setTextureFiltering(FO_LINEAR, FO_LINEAR, FO_NONE);
}

} // namespace Zorv
