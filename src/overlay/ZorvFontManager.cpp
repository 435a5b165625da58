/*
 * Turns font definition scripts into Font resources and feeds their attribute lines into those
 * fonts. The constructor registers the manager with the resource group manager both as loader of
 * *.fontdef scripts and as manager of the "Font" type, and the destructor undoes both. A script is
 * read line by line in two states, outside and inside a font block; inside, each line is checked
 * and then passed to a setter on the current font. Bad input is logged and skipped, so one faulty
 * line or block does not stop the rest of the script. No glyph is drawn here.
 */
#include "ZorvFontManager.h"

#include <cmath>

#include "ZorvDataStream.h"
#include "ZorvException.h"
#include "ZorvLogManager.h"
#include "ZorvResourceGroupManager.h"
#include "ZorvStringConverter.h"
#include "ZorvStringUtil.h"

namespace Zorv {

template <> FontManager* Singleton<FontManager>::msSingleton = nullptr;
FontManager& FontManager::getSingleton() { return Singleton<FontManager>::getSingleton(); }
FontManager* FontManager::getSingletonPtr() { return msSingleton; }

namespace {

// The largest TrueType size (points) and resolution (dots per inch) a definition may ask for;
// together they are bounded by Font::MAX_GLYPH_PIXELS when the font loads.
const Real kMaxTrueTypeSize = 512;
const Real kMaxTrueTypeResolution = 2400;

// Does nothing when there is no log manager, so parsing also works without one.
void fontLog(const String& message) {
    if (LogManager* lm = LogManager::getSingletonPtr()) lm->logMessage(message, MESSAGE_NORMAL);
}

// A decimal code point with nothing after it, at most Font::MAX_CODE_POINT.
bool parseCodePoint(const String& text, Font::CodePoint& out) {
    // The length limit is tested before the loop, so v never exceeds 99999999 and cannot overflow
    // even a 32-bit unsigned long. Leading zeros count towards the eight characters.
    if (text.empty() || text.size() > 8) return false;
    unsigned long v = 0;
    for (char c : text) {
        if (c < '0' || c > '9') return false;
        v = v * 10 + unsigned(c - '0');
    }
    if (v > Font::MAX_CODE_POINT) return false;
    out = Font::CodePoint(v);
    return true;
}

// Sets no limit on length or value, unlike parseCodePoint. The glyph attribute relies on that
// difference to tell a number that is too large from text that is no number.
bool isDecimal(const String& text) {
    if (text.empty()) return false;
    for (char c : text)
        if (c < '0' || c > '9') return false;
    return true;
}

// Reads lines up to one that is exactly `brace`, or the end.
void skipTo(DataStreamPtr& stream, const char* brace) {
    while (!stream->eof())
        if (stream->getLine() == brace) return;
}

} // namespace

FontManager::FontManager() {
    mLoadingOrder = 200.0f;
    mResourceType = "Font";
    mScriptPatterns.push_back("*.fontdef");
    ResourceGroupManager::getSingleton()._registerScriptLoader(this);
    ResourceGroupManager::getSingleton()._registerResourceManager(mResourceType, this);
}

FontManager::~FontManager() {
    // The fonts go first, while this manager is still registered. The resource group manager may
    // already be gone at shutdown, hence the pointer test that follows.
    removeAll();
    if (ResourceGroupManager* rgm = ResourceGroupManager::getSingletonPtr()) {
        rgm->_unregisterResourceManager(mResourceType);
        rgm->_unregisterScriptLoader(this);
    }
}

Resource* FontManager::createImpl(const String& name, ResourceHandle handle, const String& group, bool isManual,
                                  ManualResourceLoader* loader, const NameValuePairList*) {
    return new Font(this, name, handle, group, isManual, loader);
}

// inFont and font change together: font is set exactly while the loop is between a block's opening
// and closing brace. Blank lines and lines starting with // are dropped in both states.
void FontManager::parseScript(DataStreamPtr& stream, const String& groupName) {
    FontPtr font;
    bool inFont = false;
    while (!stream->eof()) {
        const String line = stream->getLine();
        if (line.empty() || line.compare(0, 2, "//") == 0) continue;
        if (!inFont) {
            // The keyword is optional: "font Title" and a bare "Title" both give the name "Title".
            String name = StringUtil::startsWith(line, "font ") ? line.substr(5) : line;
            StringUtil::trim(name);
            bool made = false;
            // The first definition of a name within a group wins; a later one is skipped and
            // leaves the existing font unchanged.
            if (getByName(name, groupName).isNull()) {
                try {
                    font = create(name, groupName).staticCast<Font>();
                    font->_notifyOrigin(stream->getName());
                    // Set last, so an exception from either call above leaves it false and the
                    // block is skipped.
                    made = true;
                } catch (const Exception&) {
                    // Building the exception logged why.
                }
            }
            if (!made) {
                // The block is skipped whole, so that its attribute lines are not read as the
                // names of further fonts.
                fontLog("Skipping font definition " + name + " in " + stream->getName() +
                        ": a font of that name exists or could not be made");
                // Two calls are needed, one to get past the opening brace and one to reach the
                // closing brace. The second stops at the first line that is just "}", so blocks
                // cannot nest.
                skipTo(stream, "{");
                skipTo(stream, "}");
                continue;
            }
            skipTo(stream, "{");
            inFont = true;
        } else if (line == "}") {
            // Size and resolution are each limited when parsed, but only together do they give the
            // glyph height, and they may come in either order, so the product is tested at the end
            // of the block. Size 512 at resolution 2400 passes both single limits yet gives 512 *
            // 2400 / 72, about 17067 pixels. This only warns; the font stays registered.
            if (font->getType() == FT_TRUETYPE &&
                Real(font->getTrueTypeSize()) * Real(font->getTrueTypeResolution()) / 72 > Font::MAX_GLYPH_PIXELS)
                fontLog("Font " + font->getName() + ": size " + StringConverter::toString(font->getTrueTypeSize()) +
                        " at resolution " + StringConverter::toString(font->getTrueTypeResolution()) +
                        " makes glyphs larger than " + StringConverter::toString(Font::MAX_GLYPH_PIXELS) +
                        " pixels; it will not load");
            font.setNull();
            inFont = false;
        } else {
            parseAttribute(line, font);
        }
    }
}

// Each branch checks its values before calling a setter, so a rejected line leaves the font as it
// was; code_points is the exception and judges range by range. An attribute name that matches no
// branch is ignored without a log entry.
void FontManager::parseAttribute(const String& line, const FontPtr& font) {
    const StringVector params = StringUtil::split(line, "\t\n ");
    // A copy is lowered, so keywords match in any case while values such as the source name keep
    // theirs.
    String attrib = params[0];
    StringUtil::toLowerCase(attrib);
    // Counts the attribute name too: 2 means exactly one value, and the 6 of a glyph line means
    // the name, a code point and four coordinates.
    const size_t n = params.size();

    if (attrib == "type") {
        if (n != 2) return logBadAttrib(line, font);
        String value = params[1];
        StringUtil::toLowerCase(value);
        // Any value other than "truetype" selects an image font.
        font->setType(value == "truetype" ? FT_TRUETYPE : FT_IMAGE);
    } else if (attrib == "source") {
        if (n != 2) return logBadAttrib(line, font);
        font->setSource(params[1]);
    } else if (attrib == "glyph") {
        if (n != 6) return logBadAttrib(line, font);
        Font::CodePoint id;
        const String& cp = params[1];
        // "u65" is code point 65, while a lone "u" is the letter itself, 117. Without the prefix
        // only the first byte counts, so "65" means the character "6", code point 54.
        if (cp.size() > 1 && cp[0] == 'u' && isDecimal(cp.substr(1))) {
            // All digits but out of range is an error here; it does not fall back to the letter u.
            if (!parseCodePoint(cp.substr(1), id)) return logBadAttrib(line, font);
        } else {
            // A byte above 127 is a code point of its own, not a negative number.
            id = static_cast<unsigned char>(cp[0]);
        }
        Real uv[4];
        for (int i = 0; i < 4; ++i) {
            uv[i] = StringConverter::parseReal(params[size_t(i) + 2]);
            if (!std::isfinite(uv[i])) return logBadAttrib(line, font);
        }
        font->setGlyphTexCoords(id, uv[0], uv[1], uv[2], uv[3], 1.0f);
    } else if (attrib == "size") {
        if (n != 2) return logBadAttrib(line, font);
        const Real size = StringConverter::parseReal(params[1]);
        // Written as a negated range so that NaN, which fails every comparison, is rejected as
        // well.
        if (!(size > 0 && size <= kMaxTrueTypeSize)) return logBadAttrib(line, font);
        font->setTrueTypeSize(size);
    } else if (attrib == "resolution") {
        if (n != 2) return logBadAttrib(line, font);
        // Rounding comes before the range test, so 0.5 becomes 1 and is accepted while 0.4 becomes
        // 0 and is refused. The cast to uint below then gets a whole number within range.
        const Real resolution = std::round(StringConverter::parseReal(params[1]));
        if (!(resolution >= 1 && resolution <= kMaxTrueTypeResolution)) return logBadAttrib(line, font);
        font->setTrueTypeResolution(uint(resolution));
    } else if (attrib == "antialias_colour") {
        if (n != 2) return logBadAttrib(line, font);
        font->setAntialiasColour(StringConverter::parseBool(params[1]));
    } else if (attrib == "code_points") {
        if (n < 2) return logBadAttrib(line, font);
        for (size_t i = 1; i < n; ++i) {
            // Exactly one hyphen between two numbers: "-5-10" is no range of 5 to 10.
            const String& part = params[i];
            // For "33-166" the hyphen is at index 2, giving first 33 and last 166. "65-" fails
            // because its second half is empty, and "9-9" is a valid range of one code point.
            const size_t hyphen = part.find('-');
            Font::CodePoint first = 0, last = 0;
            if (hyphen == String::npos || part.find('-', hyphen + 1) != String::npos ||
                !parseCodePoint(part.substr(0, hyphen), first) || !parseCodePoint(part.substr(hyphen + 1), last) ||
                first > last) {
                fontLog("Bad code point range: " + params[i] + " in font " + font->getName());
                // Only this range is dropped; the others on the line are still added.
                continue;
            }
            font->addCodePointRange(Font::CodePointRange(first, last));
        }
    }
}

void FontManager::logBadAttrib(const String& line, const FontPtr& font) {
    fontLog("Bad attribute line: " + line + " in font " + font->getName());
}

} // namespace Zorv
