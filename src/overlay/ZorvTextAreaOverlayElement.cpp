/*
 * Implements a text element that turns a caption into two textured triangles per visible
 * character. Setters store values and raise flags; _update() first settles sizes for the current
 * viewport, then lets the base class update, and finally refreshes colours. The font is loaded on
 * demand by ensureFontLoaded(), which the geometry, material and queueing paths share, and a
 * failed load is remembered until another font is set. Positions with texture coordinates occupy
 * one buffer and colours another, both sized by checkMemoryAllocation(), which has to run after
 * the vertex declaration is complete.
 */
#include "ZorvTextAreaOverlayElement.h"

#include <cmath>

#include "ZorvException.h"
#include "ZorvFontManager.h"
#include "ZorvHardwareBufferManager.h"
#include "ZorvHardwareVertexBuffer.h"
#include "ZorvLogManager.h"
#include "ZorvMaterial.h"
#include "ZorvOverlayManager.h"
#include "ZorvRoot.h"
#include "ZorvStringConverter.h"
#include "ZorvVertexDeclaration.h"
#include "ZorvVertexIndexData.h"

namespace Zorv {

namespace {

// Colours have a buffer of their own, so a colour change does not require the text to be laid out
// again, nor a new caption the colours to be rewritten while the buffers are large enough.
const unsigned short POS_TEX_BINDING = 0;
const unsigned short COLOUR_BINDING = 1;

const UTFString::unicode_char UNICODE_NEL = 0x0085;
const UTFString::unicode_char UNICODE_CR = 0x000D;
const UTFString::unicode_char UNICODE_LF = 0x000A;
const UTFString::unicode_char UNICODE_SPACE = 0x0020;

// The pointer goes back through StringInterface for the same reason as in the panel: the downcast
// must start from the type that was stored.
TextAreaOverlayElement* textArea(void* target) {
    return static_cast<TextAreaOverlayElement*>(static_cast<StringInterface*>(target));
}
const TextAreaOverlayElement* textArea(const void* target) {
    return static_cast<const TextAreaOverlayElement*>(static_cast<const StringInterface*>(target));
}

class CmdCharHeight : public ParamCommand {
public:
    String doGet(const void* t) const override { return StringConverter::toString(textArea(t)->getCharHeight()); }
    // The number is read in the units of the metrics mode in force at that moment, so the mode
    // should be set first. A height of 16 set in relative mode and then switched to pixels on a
    // 600 pixel high viewport becomes 9600, not 16.
    void doSet(void* t, const String& val) override { textArea(t)->setCharHeight(StringConverter::parseReal(val)); }
};
class CmdSpaceWidth : public ParamCommand {
public:
    String doGet(const void* t) const override { return StringConverter::toString(textArea(t)->getSpaceWidth()); }
    void doSet(void* t, const String& val) override { textArea(t)->setSpaceWidth(StringConverter::parseReal(val)); }
};
class CmdFontName : public ParamCommand {
public:
    String doGet(const void* t) const override { return textArea(t)->getFontName(); }
    void doSet(void* t, const String& val) override { textArea(t)->setFontName(val); }
};
class CmdColour : public ParamCommand {
public:
    String doGet(const void* t) const override { return StringConverter::toString(textArea(t)->getColour()); }
    void doSet(void* t, const String& val) override {
        // Black is the fallback handed to the parser for text it cannot read as a colour.
        textArea(t)->setColour(StringConverter::parseColourValue(val, ColourValue::Black));
    }
};
class CmdColourTop : public ParamCommand {
public:
    String doGet(const void* t) const override { return StringConverter::toString(textArea(t)->getColourTop()); }
    void doSet(void* t, const String& val) override {
        textArea(t)->setColourTop(StringConverter::parseColourValue(val, ColourValue::Black));
    }
};
class CmdColourBottom : public ParamCommand {
public:
    String doGet(const void* t) const override { return StringConverter::toString(textArea(t)->getColourBottom()); }
    void doSet(void* t, const String& val) override {
        textArea(t)->setColourBottom(StringConverter::parseColourValue(val, ColourValue::Black));
    }
};
class CmdAlignment : public ParamCommand {
public:
    String doGet(const void* t) const override {
        switch (textArea(t)->getAlignment()) {
        case TextAreaOverlayElement::Center: return "center";
        case TextAreaOverlayElement::Right: return "right";
        case TextAreaOverlayElement::Left: return "left";
        }
        // Reached if the stored value matches none of the enumerators; it also gives the function
        // a return on each path.
        return "left";
    }
    void doSet(void* t, const String& val) override {
        // The comparison is exact, and anything but "center" and "right" means left, so "Center"
        // with a capital selects left without an error.
        textArea(t)->setAlignment(val == "center"  ? TextAreaOverlayElement::Center
                                  : val == "right" ? TextAreaOverlayElement::Right
                                                   : TextAreaOverlayElement::Left);
    }
};

CmdCharHeight msCmdCharHeight;
CmdSpaceWidth msCmdSpaceWidth;
CmdFontName msCmdFontName;
CmdColour msCmdColour;
CmdColourTop msCmdColourTop;
CmdColourBottom msCmdColourBottom;
CmdAlignment msCmdAlignment;

// The code point at `i` of UTF-16 text, moving `i` past it; a lone surrogate is its own code.
inline UTFString::unicode_char nextCodePoint(const UTFString::code_point* text, size_t n, size_t& i) {
    const UTFString::unicode_char c = text[i++];
    // The index is checked before the second unit is read, so a high surrogate at the very end
    // does not read past the text. The pair D83D DE00 gives 0x10000 + 0xF400 + 0x200, which is
    // 0x1F600.
    if (c >= 0xD800 && c < 0xDC00 && i < n && text[i] >= 0xDC00 && text[i] < 0xE000)
        return 0x10000 + ((c - 0xD800) << 10) + (UTFString::unicode_char(text[i++]) - 0xDC00);
    return c;
}

// Uses the same decoder as the layout loop, so the count used for allocation agrees with the
// number of characters laid out.
size_t countCodePoints(const UTFString::code_point* text, size_t n) {
    size_t count = 0;
    for (size_t i = 0; i < n; ++count) nextCodePoint(text, n, i);
    return count;
}

// Falls back to 1 when there is no manager or the size is still zero, since _update() divides by
// the result.
Real viewportWidth() {
    const OverlayManager* om = OverlayManager::getSingletonPtr();
    return om && om->getViewportWidth() > 0 ? Real(om->getViewportWidth()) : Real(1);
}
Real viewportHeight() {
    const OverlayManager* om = OverlayManager::getSingletonPtr();
    return om && om->getViewportHeight() > 0 ? Real(om->getViewportHeight()) : Real(1);
}

// A pixel count as the 16-bit integer it is stored in.
ushort toPixels(Real value) {
    // Written as a negated comparison so that NaN ends up as 0 along with zero and negative
    // values. Larger values are capped and fractions cut: 12.9 gives 12 and 70000 gives 65535.
    if (!(value > 0)) return 0;
    return value >= 65535 ? ushort(65535) : ushort(value);
}

} // namespace

TextAreaOverlayElement::TextAreaOverlayElement(const String& name) : OverlayElement(name) {
    if (createParamDictionary("TextAreaOverlayElement")) addBaseParameters();
}

TextAreaOverlayElement::~TextAreaOverlayElement() { delete mRenderOp.vertexData; }

void TextAreaOverlayElement::addBaseParameters() {
    OverlayElement::addBaseParameters();
    ParamDictionary* dict = getParamDictionary();
    dict->addParameter(
        ParameterDef("char_height", "Sets the height of the characters in relation to the screen.", PARAM_TYPE_REAL),
        &msCmdCharHeight);
    dict->addParameter(
        ParameterDef("space_width", "Sets the width of a space in relation to the screen.", PARAM_TYPE_REAL),
        &msCmdSpaceWidth);
    dict->addParameter(ParameterDef("font_name", "Sets the name of the font to use.", PARAM_TYPE_STRING),
                       &msCmdFontName);
    dict->addParameter(ParameterDef("colour", "Sets the colour of the font (a solid colour).", PARAM_TYPE_STRING),
                       &msCmdColour);
    dict->addParameter(
        ParameterDef("colour_bottom", "Sets the colour of the font at the bottom (a gradient colour).",
                     PARAM_TYPE_STRING),
        &msCmdColourBottom);
    dict->addParameter(
        ParameterDef("colour_top", "Sets the colour of the font at the top (a gradient colour).", PARAM_TYPE_STRING),
        &msCmdColourTop);
    dict->addParameter(
        ParameterDef("alignment", "Sets the alignment of the text: 'left', 'center' or 'right'.", PARAM_TYPE_STRING),
        &msCmdAlignment);
}

void TextAreaOverlayElement::initialise() {
    if (mInitialised) return;
    mRenderOp.vertexData = new VertexData();
    VertexDeclaration* decl = mRenderOp.vertexData->vertexDeclaration;
    decl->addElement(POS_TEX_BINDING, 0, VET_FLOAT3, SEM_POSITION);
    // The texture coordinates follow the three position floats in the same vertex, making five
    // floats per vertex. The 30 floats written per character in updatePositionGeometry() depend on
    // this layout.
    decl->addElement(POS_TEX_BINDING, VertexElement::getTypeSize(VET_FLOAT3), VET_FLOAT2, SEM_TEXTURE_COORDINATES, 0);
    decl->addElement(COLOUR_BINDING, 0, VET_COLOUR, SEM_DIFFUSE);
    mRenderOp.operationType = RenderOperation::OP_TRIANGLE_LIST;
    mRenderOp.useIndexes = false;
    mRenderOp.vertexData->vertexStart = 0;
    // Room for 12 characters, or 72 vertices, is reserved up front. The call sets vertexCount to
    // that size, so it is reset to zero afterwards; otherwise unwritten vertices would be drawn.
    checkMemoryAllocation(12);
    mRenderOp.vertexData->vertexCount = 0;
    mInitialised = true;
    mGeomPositionsOutOfDate = true;
    mColoursChanged = true;
}

const String& TextAreaOverlayElement::getTypeName() const {
    static const String type = "TextArea";
    return type;
}

// Grows both buffers to hold the given number of characters and does not shrink them. Growth
// replaces the buffers, so earlier contents are gone and the caller must write the geometry again.
// When the space already suffices, vertexCount is left alone, which is why callers set it
// themselves.
void TextAreaOverlayElement::checkMemoryAllocation(size_t numChars) {
    if (mAllocSize >= numChars) return;
    VertexData* vd = mRenderOp.vertexData;
    vd->vertexCount = numChars * 6;
    HardwareBufferManager& hbm = HardwareBufferManager::getSingleton();
    vd->vertexBufferBinding->setBinding(
        POS_TEX_BINDING, hbm.createVertexBuffer(vd->vertexDeclaration->getVertexSize(POS_TEX_BINDING),
                                                vd->vertexCount, HardwareBuffer::USAGE_DYNAMIC_WRITE_ONLY, false));
    vd->vertexBufferBinding->setBinding(
        COLOUR_BINDING, hbm.createVertexBuffer(vd->vertexDeclaration->getVertexSize(COLOUR_BINDING), vd->vertexCount,
                                               HardwareBuffer::USAGE_DYNAMIC_WRITE_ONLY, false));
    mAllocSize = numChars;
    // The new colour buffer is unfilled, so updateColours() has to run before the text is drawn.
    mColoursChanged = true;
}

void TextAreaOverlayElement::setCaption(const DisplayString& text) {
    mCaption = text;
    mGeomPositionsOutOfDate = true;
}

// Outside relative mode the value goes to the pixel field, and mCharHeight is derived from it in
// the next _update(). In aspect-adjusted mode that field holds ten-thousandths of the screen
// height instead of pixels.
void TextAreaOverlayElement::setCharHeight(Real height) {
    if (mMetricsMode != GMM_RELATIVE)
        mPixelCharHeight = toPixels(height);
    else
        mCharHeight = height;
    mGeomPositionsOutOfDate = true;
}

Real TextAreaOverlayElement::getCharHeight() const {
    return mMetricsMode == GMM_PIXELS || mMetricsMode == GMM_RELATIVE_ASPECT_ADJUSTED ? Real(mPixelCharHeight)
                                                                                       : mCharHeight;
}

void TextAreaOverlayElement::setSpaceWidth(Real width) {
    if (mMetricsMode != GMM_RELATIVE)
        mPixelSpaceWidth = toPixels(width);
    else
        mSpaceWidth = width;
    mGeomPositionsOutOfDate = true;
}

Real TextAreaOverlayElement::getSpaceWidth() const {
    return mMetricsMode == GMM_PIXELS || mMetricsMode == GMM_RELATIVE_ASPECT_ADJUSTED ? Real(mPixelSpaceWidth)
                                                                                       : mSpaceWidth;
}

void TextAreaOverlayElement::setFontName(const String& font) {
    FontManager* fm = FontManager::getSingletonPtr();
    FontPtr f = fm ? fm->getByName(font).staticCast<Font>() : FontPtr();
    // The check comes before any member is changed, so an unknown name throws and leaves the
    // previous font in use. The new font is looked up here but not loaded.
    if (f.isNull())
        ZORV_EXCEPT(Exception::ERR_ITEM_NOT_FOUND, "Could not find font " + font, "TextAreaOverlayElement::setFontName");
    mFont = f;
    // A failure belongs to the previous font; clearing the flag gives the new one its own attempt.
    mFontLoadFailed = false;
    // The previous font's material no longer fits; an explicitly set one stays.
    if (mMaterialName.empty()) mMaterial.setNull();
    mGeomPositionsOutOfDate = true;
    mGeomUVsOutOfDate = true;
}

const String& TextAreaOverlayElement::getFontName() const {
    static const String none;
    return mFont.isNull() ? none : mFont->getName();
}

// Returns whether glyphs can be used, loading the font on the first request. The failure flag
// stops further attempts, so a broken font is logged once per assignment and not again on later
// frames.
bool TextAreaOverlayElement::ensureFontLoaded() {
    if (mFont.isNull() || mFontLoadFailed) return false;
    if (mFont->isLoaded()) return true;
    try {
        mFont->load();
        return true;
    } catch (const Exception&) {
        // Building the exception logged why.
        mFontLoadFailed = true;
        if (LogManager* lm = LogManager::getSingletonPtr())
            lm->logMessage("TextAreaOverlayElement: font " + mFont->getName() + " of " + mName +
                               " could not be loaded; the text is not drawn",
                           MESSAGE_CRITICAL);
        return false;
    }
}

void TextAreaOverlayElement::loadFontMaterial() {
    if (!ensureFontLoaded()) return;
    mMaterial = mFont->getMaterial();
    if (mMaterial.isNull()) return;
    mMaterial->load();
    // Text is an overlay, so scene depth must not hide it. Lighting goes off as well, because the
    // vertices carry a diffuse colour but no normals.
    mMaterial->setDepthCheckEnabled(false);
    mMaterial->setLightingEnabled(false);
}

const MaterialPtr& TextAreaOverlayElement::getMaterial() const {
    // The font's material exists once the font loads, which waits for the first draw.
    if (mMaterial.isNull() && !mFont.isNull()) const_cast<TextAreaOverlayElement*>(this)->loadFontMaterial();
    return mMaterial;
}

Technique* TextAreaOverlayElement::getTechnique() const {
    const MaterialPtr& mat = getMaterial();
    return mat.isNull() ? nullptr : mat->getBestTechnique(0, this);
}

// A solid colour is a gradient with equal ends, so this overwrites whatever top and bottom colours
// were set before.
void TextAreaOverlayElement::setColour(const ColourValue& col) {
    mColourTop = mColourBottom = col;
    mColoursChanged = true;
}

void TextAreaOverlayElement::setColourTop(const ColourValue& col) {
    mColourTop = col;
    mColoursChanged = true;
}

void TextAreaOverlayElement::setColourBottom(const ColourValue& col) {
    mColourBottom = col;
    mColoursChanged = true;
}

// Alignment shifts the start of each line, so the positions have to be rebuilt even though the
// text is the same.
void TextAreaOverlayElement::setAlignment(Alignment a) {
    mAlignment = a;
    mGeomPositionsOutOfDate = true;
}

// Carries the current relative sizes over into the units of the new mode, so the text keeps its
// size. On a viewport 600 pixels high, 0.05 becomes 30 pixels, or 500 in aspect-adjusted mode.
// Switching to relative needs no conversion, because mCharHeight and mSpaceWidth already hold
// relative values.
void TextAreaOverlayElement::setMetricsMode(GuiMetricsMode gmm) {
    const Real vpHeight = viewportHeight();
    OverlayElement::setMetricsMode(gmm);
    if (gmm == GMM_PIXELS) {
        mPixelCharHeight = toPixels(mCharHeight * vpHeight);
        mPixelSpaceWidth = toPixels(mSpaceWidth * vpHeight);
    } else if (gmm == GMM_RELATIVE_ASPECT_ADJUSTED) {
        // Rounded before toPixels() truncates, since a product that should be whole can land just
        // below it in floating point and would lose a unit.
        mPixelCharHeight = toPixels(std::round(mCharHeight * 10000));
        mPixelSpaceWidth = toPixels(std::round(mSpaceWidth * 10000));
    }
}

void TextAreaOverlayElement::_update() {
    const Real vpWidth = viewportWidth(), vpHeight = viewportHeight();
    // Height over width, 0.75 for 800 by 600. updatePositionGeometry() multiplies glyph widths by
    // it so that characters keep their proportions on a screen that is not square.
    mViewportAspectCoef = vpHeight / vpWidth;
    const OverlayManager* om = OverlayManager::getSingletonPtr();
    const bool viewportChanged = om && om->hasViewportChanged();
    if (mMetricsMode == GMM_PIXELS && (viewportChanged || mGeomPositionsOutOfDate)) {
        // The stored pixel size is the master value here, and the relative one is worked out again
        // when the viewport changes: 30 pixels is 0.05 at a height of 600 and 0.025 at 1200. This
        // has to precede the base update so that the layout uses the fresh sizes.
        mCharHeight = Real(mPixelCharHeight) / vpHeight;
        mSpaceWidth = Real(mPixelSpaceWidth) / vpHeight;
        mGeomPositionsOutOfDate = true;
    } else if (mMetricsMode == GMM_RELATIVE_ASPECT_ADJUSTED && (viewportChanged || mGeomPositionsOutOfDate)) {
        mCharHeight = Real(mPixelCharHeight) / 10000;
        mSpaceWidth = Real(mPixelSpaceWidth) / 10000;
        mGeomPositionsOutOfDate = true;
    }
    OverlayElement::_update();
    // Colours come last because laying out a longer caption can replace the colour buffer and
    // raise mColoursChanged again.
    if (mColoursChanged && mInitialised) updateColours();
}

// Lays out the caption in one pass over its code points, writing six vertices for each drawn
// character and advancing a pen in clip space. It may also widen the element to fit the text.
void TextAreaOverlayElement::updatePositionGeometry() {
    if (!mInitialised) return;
    // The font's glyphs exist once it is loaded.
    if (!ensureFontLoaded()) {
        // Without glyphs the old vertices must not be drawn, so the count is cleared and the
        // element stays empty.
        mRenderOp.vertexData->vertexCount = 0;
        return;
    }

    const UTFString::code_point* text = mCaption.data();
    const size_t units = mCaption.length();
    const size_t charCount = countCodePoints(text, units);
    checkMemoryAllocation(charCount);
    VertexData* vd = mRenderOp.vertexData;
    // Starts from the assumption that each code point is drawn and takes six off for each space or
    // line break. "A B" begins at 18 and ends at 12. Skipped characters write nothing, so the
    // vertices stay contiguous and the count matches them.
    vd->vertexCount = charCount * 6;

    const Real startLeft = _getDerivedLeft() * 2 - 1;
    Real left = startLeft;
    Real top = -((_getDerivedTop() * 2) - 1);
    const Real height = mCharHeight * 2;
    // Doubled for clip space and corrected for the screen shape. With a height of 0.05 on 800 by
    // 600 this is 0.075, so a glyph of aspect ratio 0.5 is 0.0375 wide, or 15 pixels against a
    // height of 30.
    const Real widthScale = mCharHeight * 2 * mViewportAspectCoef;
    // Zero stands for a width that was not set, and the digit 0 of the font supplies one.
    if (mSpaceWidth == 0) mSpaceWidth = mFont->getGlyphAspectRatio('0') * widthScale;

    Real largestWidth = 0;
    const Real derivedLeft = _getDerivedLeft();
    HardwareVertexBufferSharedPtr vbuf = vd->vertexBufferBinding->getBuffer(POS_TEX_BINDING);
    float* out = static_cast<float*>(vbuf->lock(HardwareBuffer::LOCK_DISCARD));
    bool newLine = true;
    for (size_t i = 0; i < units;) {
        if (newLine) {
            // Measure the line, for alignments other than left.
            if (mAlignment != Left) {
                Real length = 0;
                for (size_t j = i; j < units;) {
                    // Measuring uses its own index j, so the drawing position i is untouched and
                    // the same characters are read again below.
                    const UTFString::unicode_char c = nextCodePoint(text, units, j);
                    if (c == UNICODE_CR || c == UNICODE_NEL || c == UNICODE_LF) break;
                    length += c == UNICODE_SPACE ? mSpaceWidth : mFont->getGlyphAspectRatio(c) * widthScale;
                }
                // The pen starts at the element's left edge, so right-aligned text ends there and
                // centred text straddles it.
                left -= mAlignment == Right ? length : length / 2;
            }
            newLine = false;
        }

        const UTFString::unicode_char c = nextCodePoint(text, units, i);
        if (c == UNICODE_CR || c == UNICODE_NEL || c == UNICODE_LF) {
            // Back to the unshifted start; the next line applies its own alignment offset when
            // newLine is seen.
            left = startLeft;
            top -= height;
            newLine = true;
            vd->vertexCount -= 6;
            // A carriage return and line feed are one break; the feed draws nothing either.
            if (c == UNICODE_CR && i < units && text[i] == UNICODE_LF) {
                ++i;
                vd->vertexCount -= 6;
            }
            continue;
        }
        if (c == UNICODE_SPACE) {
            left += mSpaceWidth;
            vd->vertexCount -= 6;
            continue;
        }

        const Font::GlyphInfo* glyph = mFont->getGlyphInfo(c);
        // A character without a glyph is given an aspect ratio of 1 and a default rectangle. Its
        // quad is still written, because vertexCount has already allowed for it.
        const Real w = (glyph ? glyph->aspectRatio : Real(1)) * widthScale;
        Font::UVRect uv;
        if (glyph) uv = glyph->uvRect;
        const Real right = left + w, bottom = top - height;
        // Two triangles: top left, bottom left, top right; top right, bottom left, bottom right.
        const float quad[30] = {left,  top,    -1, uv.left,  uv.top,    left,  bottom, -1, uv.left,  uv.bottom,
                                right, top,    -1, uv.right, uv.top,    right, top,    -1, uv.right, uv.top,
                                left,  bottom, -1, uv.left,  uv.bottom, right, bottom, -1, uv.right, uv.bottom};
        for (float f : quad) *out++ = f;
        left = right;
        // Converts the pen from clip space back to relative screen units, measured from the
        // element's left edge. A pen at 0 is 0.5 across the screen, so with a derived left of 0.25
        // the width is 0.25.
        const Real width = (left + 1) / 2 - derivedLeft;
        if (width > largestWidth) largestWidth = width;
    }
    vbuf->unlock();

    // Grow to fit the text, in the element's own units; never shrink.
    const Real ownWidth = mMetricsMode == GMM_RELATIVE ? largestWidth : largestWidth / mPixelScaleX;
    if (mMetricsMode == GMM_RELATIVE ? mWidth < ownWidth : mPixelWidth < ownWidth) {
        mPixelWidth = ownWidth;
        mWidth = largestWidth;
    }
}

void TextAreaOverlayElement::_updateRenderQueue(RenderQueue* queue) {
    // An element whose font failed to load is left out of the queue. One with no font at all goes
    // on to the base class.
    if (!mFont.isNull() && !ensureFontLoaded()) return;
    OverlayElement::_updateRenderQueue(queue);
}

// Fills the colour buffer for the whole allocation, not just the current caption, so a later text
// that fits the same buffers finds its colours in place.
void TextAreaOverlayElement::updateColours() {
    if (mAllocSize == 0) return;
    uint32 top, bottom;
    // The conversion goes through Root because the packed colour layout depends on the render
    // system. The loop then repeats top, bottom, top, top, bottom, bottom, which follows the
    // corner order of the two triangles written by updatePositionGeometry().
    Root::getSingleton().convertColourValue(mColourTop, &top);
    Root::getSingleton().convertColourValue(mColourBottom, &bottom);
    HardwareVertexBufferSharedPtr vbuf = mRenderOp.vertexData->vertexBufferBinding->getBuffer(COLOUR_BINDING);
    uint32* out = static_cast<uint32*>(vbuf->lock(HardwareBuffer::LOCK_DISCARD));
    for (size_t i = 0; i < mAllocSize; ++i) {
        *out++ = top;
        *out++ = bottom;
        *out++ = top;
        *out++ = top;
        *out++ = bottom;
        *out++ = bottom;
    }
    vbuf->unlock();
    mColoursChanged = false;
}

// The vertex data is shared with the caller through the copied pointer and stays owned by this
// element.
void TextAreaOverlayElement::getRenderOperation(RenderOperation& op) { op = mRenderOp; }

// The factory keeps no record of the new object, so releasing it is up to the code that asked for
// it.
OverlayElement* TextAreaOverlayElementFactory::createOverlayElement(const String& instanceName) {
    return new TextAreaOverlayElement(instanceName);
}

// Must stay equal to the name returned by TextAreaOverlayElement::getTypeName(), so that an
// element reports the type it was created under.
const String& TextAreaOverlayElementFactory::getTypeName() const {
    static const String type = "TextArea";
    return type;
}

} // namespace Zorv
