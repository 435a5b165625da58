// Rasterising a TrueType font's glyphs into its texture, with FreeType.
#include "ZorvFont.h"

#include <ft2build.h>
#include FT_FREETYPE_H

#include <algorithm>
#include <cmath>
#include <cstring>

#include "ZorvDataStream.h"
#include "ZorvException.h"
#include "ZorvImage.h"
#include "ZorvLogManager.h"
#include "ZorvResourceGroupManager.h"
#include "ZorvStringConverter.h"
#include "ZorvTexture.h"

namespace Zorv {

namespace {

// Font files are a few megabytes; anything this large is not one.
const size_t kMaxFontFileBytes = size_t(256) << 20;
// The gap left right of and below every glyph, so that filtering never blends in a neighbour.
const uint kGap = 5;

void fontLog(const String& message) {
    if (LogManager* lm = LogManager::getSingletonPtr()) lm->logMessage(message, MESSAGE_NORMAL);
}

String num(uint64 v) { return StringConverter::toString(static_cast<unsigned long>(v)); }

class FreeTypeLibrary {
public:
    FreeTypeLibrary() {
        if (FT_Init_FreeType(&mLib))
            ZORV_EXCEPT(Exception::ERR_INTERNAL, "Could not init FreeType library!", "Font::Font");
    }
    ~FreeTypeLibrary() {
        if (mFace) FT_Done_Face(mFace);
        FT_Done_FreeType(mLib);
    }
    FreeTypeLibrary(const FreeTypeLibrary&) = delete;
    FreeTypeLibrary& operator=(const FreeTypeLibrary&) = delete;

    FT_Library mLib = nullptr;
    FT_Face mFace = nullptr;
};

std::vector<uchar> readWhole(DataStreamPtr& stream, const String& fontName) {
    std::vector<uchar> bytes;
    // Streams that know their size are read in one go; others grow as they are read.
    const size_t known = stream->size();
    size_t filled = 0;
    bytes.resize(known > 0 && known <= kMaxFontFileBytes ? known : 65536);
    while (!stream->eof()) {
        if (filled == bytes.size()) {
            if (bytes.size() >= kMaxFontFileBytes)
                ZORV_EXCEPT(Exception::ERR_INVALID_PARAMETERS,
                            "Font::loadResource: the source of font " + fontName + " is larger than " +
                                num(kMaxFontFileBytes) + " bytes",
                            "Font::loadResource");
            bytes.resize(std::min(bytes.size() * 2, kMaxFontFileBytes));
        }
        const size_t n = stream->read(bytes.data() + filled, bytes.size() - filled);
        if (n == 0) break;
        filled += n;
    }
    bytes.resize(filled);
    return bytes;
}

// One rasterised glyph, kept between measuring and placing.
struct RasterGlyph {
    Font::CodePoint codePoint;
    uint advance; // pixels
    int left, top; // bitmap offset from the pen and from the base line (up)
    uint width, rows;
    std::vector<uchar> coverage; // rows x width
    uint x = 0, y = 0;            // cell position in the texture
};

// Places every glyph in rows of `rowHeight` pixels; false when they do not fit width x height.
bool layOut(std::vector<RasterGlyph>& glyphs, uint width, uint height, uint rowHeight) {
    uint64 x = 0, y = 0;
    for (RasterGlyph& g : glyphs) {
        // The running estimate below can leave too little room for a wide glyph: wrap first.
        if (x > 0 && x + g.advance > width) {
            x = 0;
            y += rowHeight;
        }
        if (g.advance > width || y + rowHeight - kGap > height) return false;
        g.x = uint(x);
        g.y = uint(y);
        if (width - 1 < x + 2 * uint64(g.advance) + kGap) {
            x = 0;
            y += rowHeight;
        } else {
            x += g.advance + kGap;
        }
    }
    return true;
}

uint64 nextPowerOfTwo(uint64 v) {
    uint64 p = 1;
    while (p < v) p <<= 1;
    return p;
}

} // namespace

void Font::loadResource(Resource* resource) {
    Texture* texture = static_cast<Texture*>(resource);
    FreeTypeLibrary ft;

    const double pixels = double(mTtfSize) * mTtfResolution / 72.0;
    if (!(mTtfSize > 0) || mTtfResolution == 0 || !(pixels <= MAX_GLYPH_PIXELS))
        ZORV_EXCEPT(Exception::ERR_INVALID_PARAMETERS,
                    "Font::loadResource: font " + mName + " asks for size " + StringConverter::toString(mTtfSize) +
                        " at resolution " + num(mTtfResolution) + ", which is not a glyph size of 1 to " +
                        num(MAX_GLYPH_PIXELS) + " pixels",
                    "Font::loadResource");

    DataStreamPtr stream = ResourceGroupManager::getSingleton().openResource(mSource, mGroup, true, this);
    const std::vector<uchar> file = readWhole(stream, mName);
    if (FT_New_Memory_Face(ft.mLib, file.data(), FT_Long(file.size()), 0, &ft.mFace))
        ZORV_EXCEPT(Exception::ERR_INTERNAL, "Could not open font face!", "Font::createTextureFromFont");
    if (FT_Set_Char_Size(ft.mFace, FT_F26Dot6(mTtfSize * 64), 0, mTtfResolution, mTtfResolution))
        ZORV_EXCEPT(Exception::ERR_INTERNAL, "Could not set char size!", "Font::createTextureFromFont");

    if (mCodePointRangeList.empty()) mCodePointRangeList.push_back(CodePointRange(33, 166));
    // Overlapping ranges are walked once, so every code point gets one cell.
    CodePointRangeList ranges = mCodePointRangeList;
    std::sort(ranges.begin(), ranges.end());
    CodePointRangeList merged;
    for (const CodePointRange& r : ranges) {
        if (!merged.empty() && r.first <= merged.back().second + 1)
            merged.back().second = std::max(merged.back().second, r.second);
        else
            merged.push_back(r);
    }

    // Measure: rasterise each glyph the face has, keeping its bitmap for the placing below.
    std::vector<RasterGlyph> glyphs;
    int maxBearingY = 0, maxTop = 0, maxBelow = 0;
    uint maxWidth = 0;
    for (const CodePointRange& r : merged) {
        for (uint64 cp = r.first; cp <= r.second; ++cp) {
            // A code point the face does not map would only repeat its missing-glyph box.
            if (FT_Get_Char_Index(ft.mFace, FT_ULong(cp)) == 0) continue;
            if (FT_Load_Char(ft.mFace, FT_ULong(cp), FT_LOAD_RENDER)) {
                fontLog("Info: cannot load character " + num(cp) + " in font " + mName);
                continue;
            }
            const FT_GlyphSlot slot = ft.mFace->glyph;
            const FT_Bitmap& bm = slot->bitmap;
            if (!bm.buffer && bm.rows > 0 && bm.width > 0) {
                fontLog("Info: Freetype returned null for character " + num(cp) + " in font " + mName);
                continue;
            }
            RasterGlyph g;
            g.codePoint = CodePoint(cp);
            g.advance = uint(std::max<FT_Pos>(slot->advance.x >> 6, 0));
            g.left = slot->bitmap_left;
            g.top = slot->bitmap_top;
            g.width = bm.width;
            g.rows = bm.rows;
            g.coverage.resize(size_t(g.width) * g.rows);
            for (uint row = 0; row < g.rows; ++row)
                std::memcpy(&g.coverage[size_t(row) * g.width], bm.buffer + ptrdiff_t(row) * bm.pitch, g.width);
            maxBearingY = std::max(maxBearingY, int(slot->metrics.horiBearingY));
            maxWidth = std::max(maxWidth, uint(std::max<long>(long(g.advance) + (slot->metrics.horiBearingX >> 6), 0)));
            if (g.rows > 0) {
                maxTop = std::max(maxTop, g.top);
                maxBelow = std::max(maxBelow, int(g.rows) - g.top);
            }
            glyphs.push_back(std::move(g));
        }
    }
    mTtfMaxBearingY = maxBearingY;

    // Rows hold the tallest ascent above the tallest descent, so no glyph is cut.
    const uint glyphHeight = uint(std::max(maxTop + maxBelow, 1));
    const uint rowHeight = glyphHeight + kGap;
    const uint64 rawSize = uint64(glyphs.size()) * (maxWidth + kGap) * rowHeight;
    const uint64 side = uint64(std::sqrt(double(rawSize)));
    uint64 size = nextPowerOfTwo(side + std::max<uint64>(maxWidth, glyphHeight));
    uint64 width = size, height = size;
    if (size > 1 && double(rawSize) <= double(size) * double(size) * 0.5) height = size / 2;
    // The estimate is not a promise: grow until the rows fit, within the largest texture.
    while (width <= MAX_TEXTURE_SIZE && height <= MAX_TEXTURE_SIZE && !layOut(glyphs, uint(width), uint(height), rowHeight)) {
        if (height < width)
            height *= 2;
        else
            width *= 2;
    }
    if (width > MAX_TEXTURE_SIZE || height > MAX_TEXTURE_SIZE)
        ZORV_EXCEPT(Exception::ERR_INVALID_PARAMETERS,
                    "Font::loadResource: the " + num(glyphs.size()) + " glyphs of font " + mName +
                        " do not fit a texture of " + num(MAX_TEXTURE_SIZE) + "x" + num(MAX_TEXTURE_SIZE),
                    "Font::loadResource");
    fontLog("Font " + mName + "using texture size " + num(width) + "x" + num(height));

    // Luminance and alpha: white everywhere, and transparent where there is no glyph.
    const size_t bytes = size_t(width) * size_t(height) * 2;
    uchar* data = new uchar[bytes];
    for (size_t i = 0; i < bytes; i += 2) {
        data[i] = 255;
        data[i + 1] = 0;
    }

    clearGlyphs();
    for (const RasterGlyph& g : glyphs) {
        // Each glyph draws only inside its own box, which is all a text quad ever shows of it.
        const long boxLeft = g.x, boxRight = long(g.x) + g.advance;
        const long baseRow = long(g.y) + maxTop;
        for (uint row = 0; row < g.rows; ++row) {
            const long ty = baseRow - g.top + long(row);
            if (ty < long(g.y) || ty >= long(g.y) + long(glyphHeight)) continue;
            for (uint col = 0; col < g.width; ++col) {
                const long tx = long(g.x) + g.left + long(col);
                if (tx < boxLeft || tx >= boxRight) continue;
                const uchar value = g.coverage[size_t(row) * g.width + col];
                uchar* px = data + (size_t(ty) * size_t(width) + size_t(tx)) * 2;
                px[0] = mAntialiasColour ? value : uchar(255);
                px[1] = value;
            }
        }
        const Real u1 = Real(g.x) / Real(width), v1 = Real(g.y) / Real(height);
        const Real u2 = Real(g.x + g.advance) / Real(width), v2 = Real(g.y + glyphHeight) / Real(height);
        setGlyphTexCoords(g.codePoint, u1, v1, u2, v2, Real(width) / Real(height));
    }

    Image img;
    img.loadDynamicImage(data, uint32(width), uint32(height), 1, PF_BYTE_LA, true, 1, 0);
    texture->_loadImages(ConstImagePtrList{&img});
}

} // namespace Zorv
