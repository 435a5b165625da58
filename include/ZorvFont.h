/**
 * @file ZorvFont.h
 * @brief Fonts for text overlays: an image with glyph rectangles, or a TrueType file rasterised
 * into a glyph texture.
 */
#ifndef ZORV_FONT_H
#define ZORV_FONT_H

#include "ZorvPrerequisites.h"
#include "ZorvResource.h"
#include "ZorvSharedPtr.h"

#include <map>
#include <utility>
#include <vector>

namespace Zorv {

/// Where a font's glyphs come from.
enum FontType {
    FT_TRUETYPE = 1, ///< rasterised from a TrueType (or other FreeType-readable) file
    FT_IMAGE = 2     ///< an image whose glyph rectangles the font definition lists
};

/**
 * @brief A font resource (type "Font"): the glyphs of a set of code points as rectangles of one
 * texture, and the material that draws with it.
 *
 * Loading creates the material "Fonts/" + name; a TrueType font also creates the manual texture
 * name + "Texture", whose loader is the font itself (`loadResource` rasterises the glyphs).
 * Unloading removes both from their managers.
 */
class ZORV_EXPORT Font : public Resource, public ManualResourceLoader {
public:
    typedef uint32 CodePoint;
    /// A rectangle in texture coordinates.
    struct UVRect {
        Real left = 0, top = 0, right = 0, bottom = 0;
    };
    /// A glyph's rectangle and its width / height on screen.
    struct GlyphInfo {
        CodePoint codePoint = 0;
        UVRect uvRect;
        Real aspectRatio = 1;
    };
    /// First and last code point, both included.
    typedef std::pair<CodePoint, CodePoint> CodePointRange;
    typedef std::vector<CodePointRange> CodePointRangeList;
    typedef std::map<CodePoint, GlyphInfo> CodePointMap;

    /// The largest code point a range may name.
    static constexpr CodePoint MAX_CODE_POINT = 0x10FFFF;
    /// The largest glyph size in pixels (TrueType size x resolution / 72) a font may ask for.
    static constexpr uint MAX_GLYPH_PIXELS = 512;
    /// The largest side of a glyph texture; a font whose glyphs do not fit fails to load.
    static constexpr uint MAX_TEXTURE_SIZE = 4096;

    Font(ResourceManager* creator, const String& name, ResourceHandle handle, const String& group,
         bool isManual = false, ManualResourceLoader* loader = nullptr);
    ~Font() override;

    void setType(FontType ftype) { mType = ftype; }
    FontType getType() const { return mType; }
    void setSource(const String& source) { mSource = source; }
    const String& getSource() const { return mSource; }
    /// The TrueType size in points.
    void setTrueTypeSize(Real ttfSize) { mTtfSize = ttfSize; }
    Real getTrueTypeSize() const { return mTtfSize; }
    /// The TrueType resolution in dots per inch.
    void setTrueTypeResolution(uint ttfResolution) { mTtfResolution = ttfResolution; }
    uint getTrueTypeResolution() const { return mTtfResolution; }
    /// The largest bearing y among the rasterised glyphs, in 26.6 fixed point.
    int getTrueTypeMaxBearingY() const { return mTtfMaxBearingY; }
    /// Whether a TrueType glyph's luminance follows its coverage (else it is white).
    void setAntialiasColour(bool enabled) { mAntialiasColour = enabled; }
    bool getAntialiasColour() const { return mAntialiasColour; }

    /**
     * @brief Adds the code points first to last (both included) to those a TrueType font rasterises.
     * @throws InvalidParametersException when first > last or last is beyond `MAX_CODE_POINT`.
     */
    void addCodePointRange(const CodePointRange& range);
    void clearCodePointRanges() { mCodePointRangeList.clear(); }
    const CodePointRangeList& getCodePointRangeList() const { return mCodePointRangeList; }

    /// The glyph of a code point, or null when the font has none.
    const GlyphInfo* getGlyphInfo(CodePoint id) const;
    /// The glyph's rectangle; all zero for a code point without a glyph.
    const UVRect& getGlyphTexCoords(CodePoint id) const;
    /**
     * @brief Sets (or adds) a glyph: its rectangle, and an aspect ratio of textureAspect x
     * (u2 - u1) / (v2 - v1), or 1 when the rectangle has no height.
     */
    void setGlyphTexCoords(CodePoint id, Real u1, Real v1, Real u2, Real v2, Real textureAspect);
    /// The glyph's width / height on screen; 1 for a code point without a glyph.
    Real getGlyphAspectRatio(CodePoint id) const;
    void setGlyphAspectRatio(CodePoint id, Real ratio);
    const CodePointMap& getGlyphs() const { return mCodePointMap; }

    /// The material made by loading (null before).
    const MaterialPtr& getMaterial() const { return mMaterial; }
    /// The glyph texture (a TrueType font's, or an image font's source), null before loading.
    const TexturePtr& getTexture() const { return mTexture; }

    /// Rasterises the glyphs into `resource`, the font's own texture.
    void loadResource(Resource* resource) override;

protected:
    void loadImpl() override;
    void unloadImpl() override;
    size_t calculateSize() const override { return 0; }

    void createTextureFromFont();
    void clearGlyphs();

    FontType mType = FT_TRUETYPE;
    String mSource;
    Real mTtfSize = 0;
    uint mTtfResolution = 0;
    int mTtfMaxBearingY = 0;
    bool mAntialiasColour = false;
    CodePointRangeList mCodePointRangeList;
    CodePointMap mCodePointMap;
    // The glyphs of the first 256 code points, found without a search: text is mostly made of them.
    std::vector<const GlyphInfo*> mLowGlyphs;
    MaterialPtr mMaterial;
    TexturePtr mTexture;
};

} // namespace Zorv

#endif
