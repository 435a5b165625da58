/*
 * Tests a string that stores 16-bit units but can also be read as whole characters, where one
 * above U+FFFF takes a surrogate pair. Text goes in as UTF-8, wide text or single units and comes
 * back out in several encodings, with both the units and the character count compared. Malformed
 * UTF-8 has to throw a set message and leave the old text alone. The remaining tests cover the
 * static encoding helpers, replacement that changes the length, iterators in both directions and
 * the usual string operations.
 */
#include <gtest/gtest.h>

#include "ZorvUTFString.h"

#include <sstream>
#include <stdexcept>
#include <vector>

using namespace Zorv;

namespace {

// One stored 16-bit unit. The casts to this type or to uc in the tests pick the overload: a unit
// is taken as it is, a uc as a whole character that may need two units.
typedef UTFString::code_point cp;
typedef UTFString::unicode_char uc;

UTFString::dstring units(std::initializer_list<cp> l) { return UTFString::dstring(l); }
// Copies by pointer and size, so units of value zero inside the text are compared too.
UTFString::dstring unitsOf(const UTFString& s) { return UTFString::dstring(s.data(), s.size()); }

// ---- decoding and encoding round trips

struct DecodeCase {
    const char* name;
    std::string utf8;
    UTFString::dstring expected;
    // A surrogate pair counts once here but takes two entries in expected, so the two numbers
    // differ for text above U+FFFF.
    size_t characters;
};

std::ostream& operator<<(std::ostream& os, const DecodeCase& c) { return os << c.name; }

class UTFStringDecodeTest : public testing::TestWithParam<DecodeCase> {};

TEST_P(UTFStringDecodeTest, DecodesAndEncodesBack) {
    const DecodeCase& c = GetParam();
    UTFString s(c.utf8);
    EXPECT_EQ(unitsOf(s), c.expected);
    EXPECT_EQ(s.length_Characters(), c.characters);
    // The static check must arrive at the same character count from the bytes alone, without
    // building a string.
    EXPECT_EQ(UTFString::_verifyUTF8(c.utf8), c.characters);
    EXPECT_EQ(s.asUTF8(), c.utf8);
    EXPECT_STREQ(s.asUTF8_c_str(), c.utf8.c_str());
}

// For the grinning face, 0x1F600 less 0x10000 is 0xF600. Its upper ten bits, 0x3D, added to 0xD800
// give 0xD83D, and its lower ten, 0x200, added to 0xDC00 give 0xDE00. The mixed row holds five
// units but four characters, and the last row is U+10FFFF, the highest value a pair can express.
INSTANTIATE_TEST_SUITE_P(
    Table, UTFStringDecodeTest,
    testing::Values(DecodeCase{"Ascii", "Az", units({'A', 'z'}), 2},
                    DecodeCase{"EAcute", "\xC3\xA9", units({0x00E9}), 1},
                    DecodeCase{"ThreeByteEuro", "\xE2\x82\xAC", units({0x20AC}), 1},
                    DecodeCase{"GrinningFaceIsAPair", "\xF0\x9F\x98\x80", units({0xD83D, 0xDE00}), 1},
                    DecodeCase{"Mixed", "a\xC3\xA9\xF0\x9F\x98\x80z", units({'a', 0xE9, 0xD83D, 0xDE00, 'z'}), 4},
                    DecodeCase{"LastPlane", "\xF4\x8F\xBF\xBF", units({0xDBFF, 0xDFFF}), 1}),
    [](const testing::TestParamInfo<DecodeCase>& i) { return std::string(i.param.name); });

TEST(UTFStringTest, GrinningFaceCharacterView) {
    UTFString s("\xF0\x9F\x98\x80");
    EXPECT_EQ(s.length(), 2u);
    EXPECT_EQ(s.length_Characters(), 1u);
    EXPECT_EQ(s.getChar(0), 0x1F600u);
    // Starting on the second half of a pair returns that half alone; the view does not step back
    // to the lead.
    EXPECT_EQ(s.getChar(1), 0xDE00u);
    EXPECT_TRUE(s.inString(0x1F600));
    // The search compares whole characters, so half of a pair is not found although that unit is
    // stored.
    EXPECT_FALSE(s.inString(0xD83D));
    EXPECT_EQ(s.asUTF32(), UTFString::utf32string(1, 0x1F600));
    // Holds the character in a single wchar_t, which needs the 32-bit wchar_t of Linux. The wide
    // literals further down rely on the same.
    EXPECT_EQ(s.asWStr(), std::wstring(1, wchar_t(0x1F600)));
}

// ---- malformed UTF-8

struct MalformedCase {
    const char* name;
    std::string utf8;
    const char* message;
    bool verifies; // _verifyUTF8 accepts it and only the decoding rejects it
};

std::ostream& operator<<(std::ostream& os, const MalformedCase& c) { return os << c.name; }

class UTFStringMalformedTest : public testing::TestWithParam<MalformedCase> {};

TEST_P(UTFStringMalformedTest, ThrowsExactMessageAndKeepsOldText) {
    const MalformedCase& c = GetParam();
    // The static check lets some bad lead bytes through, so those rows expect no exception here,
    // but assign below must still reject them.
    if (c.verifies) {
        EXPECT_NO_THROW(UTFString::_verifyUTF8(c.utf8));
    } else {
        try {
            UTFString::_verifyUTF8(c.utf8);
            // Reached only if nothing was thrown; without it, accepted bad input would pass
            // unnoticed.
            ADD_FAILURE() << "verification accepted it";
        } catch (const UTFString::invalid_data& e) {
            EXPECT_STREQ(e.what(), c.message);
        }
    }
    // Starts with known text, so the last check can tell a failed assign that left it alone from
    // one that cleared or half filled it.
    UTFString s("keep");
    try {
        s.assign(c.utf8);
        ADD_FAILURE() << "assign accepted it";
    } catch (const UTFString::invalid_data& e) {
        EXPECT_STREQ(e.what(), c.message);
    }
    EXPECT_EQ(s.asUTF8(), "keep");
}

// Compared literally with what(), so a changed message text in the string class has to be changed
// here as well.
const char* const kOverlong = "overlong UTF-8 sequence";
const char* const kContinuation = "bad UTF-8 continuation byte";
const char* const kHeader = "invalid UTF-8 sequence header value";

// Overlong means that a shorter form exists: F0 8F BF BF carries 0xFFFF, which fits three bytes,
// and FC 83 80 80 80 80 carries 0x3000000, which fits five. Text that ends inside a sequence is
// reported as a bad continuation byte, the same as a wrong byte in that place.
INSTANTIATE_TEST_SUITE_P(
    Table, UTFStringMalformedTest,
    testing::Values(MalformedCase{"C0Overlong", std::string("\xC0\x80", 2), kOverlong, false},
                    MalformedCase{"E0Overlong", "\xE0\x80\x80", kOverlong, false},
                    MalformedCase{"F0Overlong", "\xF0\x8F\xBF\xBF", kOverlong, false},
                    MalformedCase{"FCOverlong", "\xFC\x83\x80\x80\x80\x80", kOverlong, false},
                    MalformedCase{"TruncatedTwoByte", "ab\xC3", kContinuation, false},
                    MalformedCase{"TruncatedFourByte", "\xF0\x9F\x98", kContinuation, false},
                    MalformedCase{"AsciiInsteadOfContinuation", "\xE2\x82x", kContinuation, false},
                    MalformedCase{"LoneContinuation", "\x80", kHeader, true},
                    MalformedCase{"FF", "a\xFF", kHeader, true}),
    [](const testing::TestParamInfo<MalformedCase>& i) { return std::string(i.param.name); });

TEST(UTFStringTest, LoneContinuationCountsAsOneCharacter) {
    // This overload takes a zero-terminated pointer. The stray byte is counted, not rejected,
    // which is why such rows are marked as verifying in the table above.
    EXPECT_EQ(UTFString::_verifyUTF8(reinterpret_cast<const unsigned char*>("a\x80")), 2u);
}

TEST(UTFStringTest, CountedTextStopsAtTheCount) {
    // The count cuts a two-byte sequence short; nothing past it may be read.
    const char text[] = "x\xC3\xA9";
    // A count of 2 takes in 'x' and the lead byte 0xC3 but not its continuation, though that byte
    // does follow in memory. A count of 3 completes the character.
    EXPECT_THROW(UTFString(text, 2).size(), UTFString::invalid_data);
    EXPECT_EQ(unitsOf(UTFString(text, 3)), units({'x', 0xE9}));
    EXPECT_EQ(unitsOf(UTFString(std::string("a\0b", 3))), units({'a', 0, 'b'}));
}

TEST(UTFStringTest, MalformedBytesNeverReadPastTheEnd) {
    // Short byte strings built from lead, continuation and invalid bytes, each in a heap buffer of
    // exactly its size so the address sanitizer flags any read beyond it. Decoding either rejects the
    // text or gives units that survive an encode/decode round trip unchanged.
    const unsigned char alphabet[] = {0x41, 0x80, 0x9F, 0xA0, 0xBF, 0xC0, 0xC3, 0xE0, 0xE2,
                                      0xED, 0xF0, 0xF4, 0xF8, 0xFC, 0xFD, 0xFE, 0xFF};
    // A fixed seed gives the same byte strings on every run, so a reported round number can be
    // reproduced.
    uint32 seed = 12345;
    size_t accepted = 0, rejected = 0;
    for (int round = 0; round < 3000; ++round) {
        seed = seed * 1664525u + 1013904223u;
        // Lengths run from 0 to 7, so empty text is covered too. The upper bits are used because
        // the low bits of such a generator repeat after short periods.
        const size_t len = (seed >> 24) % 8;
        std::vector<char> bytes(len);
        for (size_t i = 0; i < len; ++i) {
            seed = seed * 1664525u + 1013904223u;
            bytes[i] = static_cast<char>(alphabet[(seed >> 16) % sizeof(alphabet)]);
        }
        try {
            UTFString s(bytes.data(), bytes.size());
            ++accepted;
            // Compares the stored units after the round trip, not the input bytes with the output
            // bytes. Any exception other than invalid_data leaves the loop and fails the test.
            EXPECT_EQ(unitsOf(UTFString(s.asUTF8())), unitsOf(s)) << "round " << round;
        } catch (const UTFString::invalid_data&) {
            ++rejected;
        }
    }
    // Makes sure that both outcomes really occurred; a decoder that accepted or refused everything
    // would otherwise go unnoticed.
    EXPECT_GT(accepted, 0u);
    EXPECT_GT(rejected, 0u);
}

// ---- static helpers

TEST(UTFStringTest, UTF8EncodingLengthsAndLimits) {
    // The rows sit on both sides of each length step. One to six bytes carry up to 7, 11, 16, 21,
    // 26 and 31 bits, so 0x7FF still fits two bytes and 0x800 needs three.
    struct {
        uc code;
        size_t bytes;
    } cases[] = {{0x7F, 1}, {0x80, 2}, {0x7FF, 2}, {0x800, 3}, {0xFFFF, 3}, {0x10000, 4},
                 {0x1FFFFF, 4}, {0x200000, 5}, {0x3FFFFFF, 5}, {0x4000000, 6}, {0x7FFFFFFF, 6}};
    for (const auto& c : cases) {
        // Six bytes for the longest form plus a zero that ends the text for the decoder below.
        unsigned char buf[7] = {};
        EXPECT_EQ(UTFString::_utf8_char_length(c.code), c.bytes) << std::hex << c.code;
        ASSERT_EQ(UTFString::_utf32_to_utf8(c.code, buf), c.bytes) << std::hex << c.code;
        // Passing a byte picks the overload that reads the length from the lead byte, where the
        // call above worked it out from the character value.
        EXPECT_EQ(UTFString::_utf8_char_length(buf[0]), c.bytes);
        uc back = 0;
        EXPECT_EQ(UTFString::_utf8_to_utf32(buf, back), c.bytes);
        EXPECT_EQ(back, c.code);
    }
    unsigned char buf[6];
    try {
        // One above the largest 31-bit value, so not even the six-byte form can hold it.
        UTFString::_utf32_to_utf8(0x80000000u, buf);
        ADD_FAILURE();
    } catch (const UTFString::invalid_data& e) {
        EXPECT_STREQ(e.what(), "invalid UTF-32 value");
    }
    EXPECT_THROW(UTFString::_utf8_char_length(uc(0xFFFFFFFFu)), UTFString::invalid_data);
    // The cast is needed to select the lead-byte overload; a plain 0xFE would be an int, not a
    // byte.
    EXPECT_THROW(UTFString::_utf8_char_length(static_cast<unsigned char>(0xFE)), UTFString::invalid_data);
}

TEST(UTFStringTest, UTF8DecodeStopsAtTerminator) {
    // 0xE2 announces three bytes, but the third is the terminator, so decoding must fail there.
    // The extra zeros keep the array as long as the longest form.
    const unsigned char truncated[] = {0xE2, 0x82, 0x00, 0x00, 0x00, 0x00};
    uc out = 0;
    EXPECT_THROW(UTFString::_utf8_to_utf32(truncated, out), UTFString::invalid_data);
}

TEST(UTFStringTest, SurrogateClassification) {
    // 0xD7FF and 0xE000 are the nearest values outside the surrogate range 0xD800 to 0xDFFF, and
    // leads end where trails begin, at 0xDC00.
    EXPECT_TRUE(UTFString::_utf16_independent_char(0xD7FF));
    EXPECT_FALSE(UTFString::_utf16_independent_char(0xD800));
    EXPECT_FALSE(UTFString::_utf16_independent_char(0xDFFF));
    EXPECT_TRUE(UTFString::_utf16_independent_char(0xE000));
    EXPECT_TRUE(UTFString::_utf16_surrogate_lead(0xDBFF));
    EXPECT_FALSE(UTFString::_utf16_surrogate_lead(0xDC00));
    EXPECT_TRUE(UTFString::_utf16_surrogate_follow(0xDC00));
    // Given a unit, the length is judged from that unit alone: a lead promises two and a lone
    // trail is one. Given a whole character, the limit is 0xFFFF.
    EXPECT_EQ(UTFString::_utf16_char_length(cp(0xD800)), 2u);
    EXPECT_EQ(UTFString::_utf16_char_length(cp(0xDC00)), 1u);
    EXPECT_EQ(UTFString::_utf16_char_length(uc(0xFFFF)), 1u);
    EXPECT_EQ(UTFString::_utf16_char_length(uc(0x10000)), 2u);
    EXPECT_FALSE(UTFString::_utf8_start_char(0x80));
    EXPECT_FALSE(UTFString::_utf8_start_char(0xBF));
    EXPECT_TRUE(UTFString::_utf8_start_char(0xC0));
}

// ---- unpaired surrogates

TEST(UTFStringTest, UnpairedSurrogatesPassThrough) {
    UTFString s;
    s.push_back(cp('a'));
    s.push_back(cp(0xD83D)); // lead at the end, nothing follows
    EXPECT_EQ(s.length_Characters(), 2u);
    EXPECT_EQ(s.getChar(1), 0xD83Du);
    // 0xD83D is encoded like any other 16-bit value: its bits split into 0xD, 0x20 and 0x3D,
    // giving ED A0 BD. The half is kept rather than replaced or refused.
    EXPECT_EQ(s.asUTF8(), "a\xED\xA0\xBD");
    EXPECT_EQ(s.asUTF32(), (UTFString::utf32string{'a', 0xD83D}));

    UTFString t;
    t.push_back(cp(0xDE00)); // trail before lead: two characters
    t.push_back(cp(0xD83D));
    EXPECT_EQ(t.length_Characters(), 2u);
    EXPECT_EQ(t.getChar(0), 0xDE00u);
}

// ---- setChar

struct SetCharCase {
    const char* name;
    UTFString::dstring before;
    size_t index;
    uc code;
    // The value setChar returns: the growth of the text in units, negative when it shrinks.
    int change;
    UTFString::dstring after;
};

std::ostream& operator<<(std::ostream& os, const SetCharCase& c) { return os << c.name; }

class UTFStringSetCharTest : public testing::TestWithParam<SetCharCase> {};

TEST_P(UTFStringSetCharTest, ReplacesAndReportsSizeChange) {
    const SetCharCase& c = GetParam();
    UTFString s(c.before.c_str(), c.before.size());
    EXPECT_EQ(s.setChar(c.index, c.code), c.change);
    EXPECT_EQ(unitsOf(s), c.after);
}

// Writing 'y' over a pair turns three units into two, hence -1. An index on the trail half
// replaces that unit alone and leaves the lead unpaired. A lone lead at the end counts as one
// unit, so putting a pair there grows the text by 1.
INSTANTIATE_TEST_SUITE_P(
    Table, UTFStringSetCharTest,
    testing::Values(
        SetCharCase{"BmpOverUnit", units({'A', 'B'}), 0, 'x', 0, units({'x', 'B'})},
        SetCharCase{"SupplementaryOverUnitGrows", units({'A'}), 0, 0x10000, 1, units({0xD800, 0xDC00})},
        SetCharCase{"BmpOverPairShrinks", units({0xD83D, 0xDE00, 'z'}), 0, 'y', -1, units({'y', 'z'})},
        SetCharCase{"SupplementaryOverPair", units({0xD83D, 0xDE00}), 0, 0x10FFFF, 0, units({0xDBFF, 0xDFFF})},
        SetCharCase{"OnTrailHalfIsOneUnit", units({0xD83D, 0xDE00}), 1, 'q', 0, units({0xD83D, 'q'})},
        SetCharCase{"LoneLeadAtEndGrows", units({'a', 0xD83D}), 1, 0x1F600, 1, units({'a', 0xD83D, 0xDE00})}),
    [](const testing::TestParamInfo<SetCharCase>& i) { return std::string(i.param.name); });

// Index 2 equals the size, which is already too far for access to a character. For substr, insert,
// erase, replace and compare the size is still a valid position, so those calls use 3.
TEST(UTFStringTest, IndexOutOfRangeThrowsLikeAStandardString) {
    UTFString s("ab");
    EXPECT_THROW(s.at(2), std::out_of_range);
    EXPECT_THROW(s.getChar(2), std::out_of_range);
    EXPECT_THROW(s.setChar(2, 'x'), std::out_of_range);
    EXPECT_THROW(s.substr(3), std::out_of_range);
    EXPECT_THROW(s.insert(3, "x"), std::out_of_range);
    EXPECT_THROW(s.erase(3, 1), std::out_of_range);
    EXPECT_THROW(s.replace(3, 1, UTFString("x")), std::out_of_range);
    EXPECT_THROW(s.compare(3, 1, UTFString("x")), std::out_of_range);
    EXPECT_EQ(s.asUTF8(), "ab");
}

// ---- iterators

TEST(UTFStringTest, ForwardIteratorWalksCharacters) {
    UTFString s("a\xF0\x9F\x98\x80\xC3\xA9"); // a, U+1F600, U+00E9 -> 4 units
    std::vector<uc> seen;
    for (UTFString::const_iterator it = s.begin(); it != s.end(); it.moveNext()) seen.push_back(it.getCharacter());
    EXPECT_EQ(seen, (std::vector<uc>{'a', 0x1F600, 0xE9}));

    UTFString::iterator it = s.end();
    // From the end, the first step back crosses one unit to index 3, and the next crosses the
    // whole pair to index 1.
    it.movePrev();
    EXPECT_EQ(it - s.begin(), 3);
    it.movePrev();
    EXPECT_EQ(it - s.begin(), 1);
    EXPECT_EQ(it.getCharacter(), 0x1F600u);
    ++it; // unit step lands on the trail half
    EXPECT_EQ(*it, 0xDE00);
    EXPECT_EQ(it.getCharacter(), 0xDE00u);
    // The end position has no character to read, and the call throws instead of returning a zero.
    EXPECT_THROW(s.end().getCharacter(), std::out_of_range);
}

TEST(UTFStringTest, ReverseIteratorWalksCharactersBackwards) {
    UTFString s("a\xF0\x9F\x98\x80\xC3\xA9");
    std::vector<uc> seen;
    // Going backwards, each character is met at its last unit, so getCharacter there must join the
    // trail with the lead before it.
    for (UTFString::reverse_iterator it = s.rbegin(); it != s.rend(); it.moveNext()) seen.push_back(it.getCharacter());
    EXPECT_EQ(seen, (std::vector<uc>{0xE9, 0x1F600, 'a'}));

    // The range constructor uses plain ++, which steps by units, so the trail half comes out
    // before its lead.
    std::vector<cp> unitsBack(s.rbegin(), s.rend());
    EXPECT_EQ(unitsBack, (std::vector<cp>{0xE9, 0xDE00, 0xD83D, 'a'}));

    // Stepping back from rend moves towards the end of the text. After 'a' it stops on the trail
    // half, where a reverse walk enters the pair, and still reads the whole character.
    UTFString::const_reverse_iterator cit = s.rend();
    cit.movePrev();
    EXPECT_EQ(*cit, 'a');
    cit.movePrev();
    EXPECT_EQ(*cit, 0xDE00);
    EXPECT_EQ(cit.getCharacter(), 0x1F600u);
}

TEST(UTFStringTest, SetCharacterThroughIterators) {
    UTFString s("A\xF0\x9F\x98\x80"); // A, pair
    UTFString::iterator it = s.begin();
    EXPECT_EQ(it.setCharacter(0x10000), 1);
    EXPECT_EQ(s.length(), 4u);
    // The iterator has to stay usable after its own write made the text longer: two character
    // steps cross both pairs and reach the new end.
    it.moveNext().moveNext();
    EXPECT_TRUE(it == s.end());

    // Taken after the first change, so it belongs to the longer text.
    UTFString::reverse_iterator rit = s.rbegin(); // on the trail of U+1F600
    // On the trail half, a reverse iterator replaces the whole pair, unlike setChar with the index
    // of that half. Two units become one, and the iterator then stands on the new 'z'.
    EXPECT_EQ(rit.setCharacter('z'), -1);
    EXPECT_EQ(*rit, 'z');
    rit.moveNext();
    EXPECT_EQ(rit.getCharacter(), 0x10000u);
    EXPECT_EQ(unitsOf(s), units({0xD800, 0xDC00, 'z'}));
}

// ---- string-like operations

TEST(UTFStringTest, StringLikeOperations) {
    // Search positions below count units: é is 1, the blank 5, the face takes 7 and 8, and "rld"
    // runs from 9 to 11, which makes 12 units in all.
    UTFString s("h\xC3\xA9llo");
    s.append(" w").append(L"\x1F600rld");
    EXPECT_EQ(s.asUTF8(), "h\xC3\xA9llo w\xF0\x9F\x98\x80rld");
    EXPECT_EQ(s.size(), 12u);
    EXPECT_EQ(s.find("llo"), 2u);
    EXPECT_EQ(s.find(L'\x1F600'), 7u);
    EXPECT_EQ(s.find(uc(0x1F600)), 7u);
    EXPECT_EQ(s.find('z'), UTFString::npos);
    EXPECT_EQ(s.rfind('l'), 10u);
    EXPECT_EQ(s.find_first_of(UTFString("ow")), 4u);
    EXPECT_EQ(s.find_first_not_of(UTFString("h\xC3\xA9")), 2u);
    EXPECT_EQ(s.find_last_of('o'), 4u);
    EXPECT_EQ(s.find_last_not_of(UTFString("dl")), 9u);

    // Erasing the blank and inserting "_" in the same place keeps the length, so later positions
    // do not move.
    s.erase(5, 1);
    s.insert(5, "_");
    s.replace(0, 1, "H");
    EXPECT_EQ(s.substr(0, 6).asUTF8(), "H\xC3\xA9llo_");
    EXPECT_GT(s.compare("H"), 0);
    EXPECT_LT(UTFString("a").compare(UTFString("b")), 0);
    // The same character given as UTF-8 bytes and as wide text must end up as the same stored
    // unit.
    EXPECT_TRUE(UTFString("\xC3\xA9") == UTFString(L"\xE9"));
    std::ostringstream os;
    os << s;
    EXPECT_EQ(os.str(), "H\xC3\xA9llo_w\xF0\x9F\x98\x80rld");

    // A single byte is stored as its unsigned value, not decoded.
    UTFString b;
    b.push_back(char('\xE9'));
    EXPECT_EQ(unitsOf(b), units({0xE9}));

    // Wide round trip keeps supplementary characters whole.
    const std::wstring w = L"x\x1F600y";
    UTFString fromWide(w);
    // The three wide characters become four units, and index 1 in the UTF-32 view is again the
    // whole face.
    EXPECT_EQ(fromWide.length(), 4u);
    EXPECT_EQ(fromWide.asWStr(), w);
    EXPECT_STREQ(fromWide.asWStr_c_str(), w.c_str());
    EXPECT_EQ(fromWide.asUTF32_c_str()[1], 0x1F600u);
}

TEST(UTFStringTest, ConversionBufferFollowsTheText) {
    UTFString s("ab");
    // May refer to a buffer held by the string, so it is checked before the text changes and not
    // used afterwards.
    const std::string& first = s.asUTF8();
    EXPECT_EQ(first, "ab");
    s.push_back(uc(0xE9));
    // Asking for wide text between the two UTF-8 reads makes the second one follow both a changed
    // text and a change of format; a stale buffer would still say "ab".
    EXPECT_EQ(s.asWStr(), L"ab\xE9");
    EXPECT_EQ(s.asUTF8(), "ab\xC3\xA9");
    // The copy is converted on its own, after the original has already produced text in two
    // formats.
    UTFString copy(s);
    EXPECT_EQ(std::string(copy), "ab\xC3\xA9");
}

} // namespace
