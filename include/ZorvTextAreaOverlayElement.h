/**
 * @file ZorvTextAreaOverlayElement.h
 * @brief An overlay element that draws a caption in a font ("TextArea"), and its factory.
 */
#ifndef ZORV_TEXTAREAOVERLAYELEMENT_H
#define ZORV_TEXTAREAOVERLAYELEMENT_H

#include "ZorvFont.h"
#include "ZorvOverlayElement.h"
#include "ZorvOverlayElementFactory.h"
#include "ZorvRenderOperation.h"

namespace Zorv {

/**
 * @brief Text on the screen: one quad per visible character of the caption, six vertices each,
 * tinted by a colour gradient from top to bottom.
 *
 * Lines break at carriage return, line feed and next-line (a carriage return followed by a line
 * feed is one break); spaces advance by the space width (0: the width of "0" in the font); a
 * character without a glyph draws the font texture's corner. The element grows to the width of
 * its text and never shrinks. Characters are Unicode code points: a surrogate pair of the caption
 * is one character. Buffers grow only, and positions, colours and texture coordinates are
 * rebuilt only when they change.
 */
class ZORV_EXPORT TextAreaOverlayElement : public OverlayElement {
public:
    /// The values are fixed: scripts and templates store them.
    enum Alignment { Left = 0, Right = 1, Center = 2 };

    explicit TextAreaOverlayElement(const String& name);
    ~TextAreaOverlayElement() override;

    void initialise() override;
    const String& getTypeName() const override;

    void setCaption(const DisplayString& text) override;

    /// The character height, in the element's metrics mode (pixels are whole numbers).
    void setCharHeight(Real height);
    Real getCharHeight() const;
    /// The width of a space, in the element's metrics mode; 0 takes the width of "0".
    void setSpaceWidth(Real width);
    Real getSpaceWidth() const;

    /**
     * @brief Uses the font of that name.
     * @throws ItemIdentityException when the font manager has no such font.
     */
    void setFontName(const String& font);
    const String& getFontName() const;
    const FontPtr& getFont() const { return mFont; }

    /// Sets the top and the bottom colour.
    void setColour(const ColourValue& col) override;
    /// The top colour.
    const ColourValue& getColour() const override { return mColourTop; }
    void setColourTop(const ColourValue& col);
    const ColourValue& getColourTop() const { return mColourTop; }
    void setColourBottom(const ColourValue& col);
    const ColourValue& getColourBottom() const { return mColourBottom; }

    void setAlignment(Alignment a);
    Alignment getAlignment() const { return mAlignment; }

    void setMetricsMode(GuiMetricsMode gmm) override;
    void _update() override;
    /// Queues the text, unless its font could not be loaded (logged once; the frame goes on).
    void _updateRenderQueue(RenderQueue* queue) override;

    /// The font's material (loading the font), unlit and without depth checking, unless one is set;
    /// null when the font cannot be loaded.
    const MaterialPtr& getMaterial() const override;
    /// The best technique of `getMaterial()`.
    Technique* getTechnique() const override;
    void getRenderOperation(RenderOperation& op) override;

    /// How many characters the buffers hold.
    size_t getAllocatedCharacters() const { return mAllocSize; }

protected:
    void addBaseParameters() override;
    void updatePositionGeometry() override;
    /// Texture coordinates are written together with the positions.
    void updateTextureGeometry() override {}
    virtual void updateColours();
    /// Makes room for `numChars` characters; the buffers never shrink.
    void checkMemoryAllocation(size_t numChars);

    RenderOperation mRenderOp;
    FontPtr mFont;
    Real mCharHeight = Real(0.02);
    ushort mPixelCharHeight = 12;
    Real mSpaceWidth = 0;
    ushort mPixelSpaceWidth = 0;
    Alignment mAlignment = Left;
    ColourValue mColourTop = ColourValue::White;
    ColourValue mColourBottom = ColourValue::White;
    bool mColoursChanged = true;
    size_t mAllocSize = 0;
    Real mViewportAspectCoef = 1;

private:
    void loadFontMaterial();
    /// Loads the font once; false (and logged) when that fails, until another font is set.
    bool ensureFontLoaded();
    bool mFontLoadFailed = false;
};

/// Makes "TextArea" elements.
class ZORV_EXPORT TextAreaOverlayElementFactory : public OverlayElementFactory {
public:
    OverlayElement* createOverlayElement(const String& instanceName) override;
    const String& getTypeName() const override;
};

} // namespace Zorv

#endif
