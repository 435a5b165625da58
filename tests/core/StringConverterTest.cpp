#include <gtest/gtest.h>

#include <cfloat>
#include <clocale>
#include <climits>
#include <locale>
#include <sstream>

#include "ZorvStringConverter.h"

using namespace Zorv;

namespace {

TEST(StringConverterTest, RealToStringUsesGeneralFormat) {
    struct Case {
        Real value;
        unsigned short precision, width;
        char fill;
        std::ios::fmtflags flags;
        String expected;
    };
    const Case cases[] = {
        {1.0f, 6, 0, ' ', std::ios::fmtflags(0), "1"},
        {0.5f, 6, 0, ' ', std::ios::fmtflags(0), "0.5"},
        {1.0f / 3.0f, 6, 0, ' ', std::ios::fmtflags(0), "0.333333"},
        {-2.25f, 6, 0, ' ', std::ios::fmtflags(0), "-2.25"},
        {1e10f, 6, 0, ' ', std::ios::fmtflags(0), "1e+10"},
        {3.14159265f, 3, 0, ' ', std::ios::fmtflags(0), "3.14"},
        {0.5f, 6, 5, '_', std::ios::fmtflags(0), "__0.5"},
        {0.5f, 6, 5, '_', std::ios::left, "0.5__"},
        {0.5f, 2, 0, ' ', std::ios::fixed, "0.50"},
        {1.5f, 6, 0, ' ', std::ios::showpos, "+1.5"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(StringConverter::toString(c.value, c.precision, c.width, c.fill, c.flags), c.expected)
            << c.value;
}

TEST(StringConverterTest, IntegerBoolAndListToString) {
    EXPECT_EQ(StringConverter::toString(-42), "-42");
    EXPECT_EQ(StringConverter::toString(7, 3, '0'), "007");
    EXPECT_EQ(StringConverter::toString(7, 3, '.', std::ios::left), "7..");
    EXPECT_EQ(StringConverter::toString(255u, 0, ' ', std::ios::hex), "ff");
    EXPECT_EQ(StringConverter::toString(LONG_MIN), "-9223372036854775808");
    EXPECT_EQ(StringConverter::toString(ULONG_MAX), "18446744073709551615");
    EXPECT_EQ(StringConverter::toString(UINT_MAX, 12), "  4294967295");

    EXPECT_EQ(StringConverter::toString(true), "true");
    EXPECT_EQ(StringConverter::toString(false), "false");
    EXPECT_EQ(StringConverter::toString(true, true), "yes");
    EXPECT_EQ(StringConverter::toString(false, true), "no");

    EXPECT_EQ(StringConverter::toString(StringVector{"png", "jpg", "dds"}), "png jpg dds");
    EXPECT_EQ(StringConverter::toString(StringVector{}), "");
    EXPECT_EQ(StringConverter::parseStringVector(" png\tjpg\n dds "), (StringVector{"png", "jpg", "dds"}));
}

TEST(StringConverterTest, ParseRealRules) {
    struct Case {
        String text;
        Real expected;
    };
    const Real def = 7.5f;
    const Case cases[] = {
        {"", def},        {" \t\r\n", def}, // nothing to read: the default
        {"x", 0},         {"-", 0},        {".", 0}, {".e3", 0}, {"inf", 0}, {"nan", 0}, // not a number: 0
        {"1e", 0},        {"1e+", 0},                                                  // exponent without digits
        {"12abc", 12},    {"  -3.5 4", -3.5f}, {"+.5", 0.5f},  {"1.e3", 1000},
        {"2.5E-1", 0.25f}, {"1e5.5", 1e5f},    {"0x10", 0},     {"1,5", 1}, {"00012", 12},
        {"1e50", FLT_MAX}, {"-1e50", -FLT_MAX}, // out of range clamps to the largest finite value
    };
    for (const Case& c : cases) EXPECT_EQ(StringConverter::parseReal(c.text, def), c.expected) << '"' << c.text << '"';

    // A long run of digits still converts with correct rounding.
    EXPECT_EQ(StringConverter::parseReal("0." + String(200, '0') + "1e201"), 1.0f);
    EXPECT_EQ(StringConverter::parseReal(String("1.5\0" "9", 5)), 1.5f);
}

TEST(StringConverterTest, ParseIntegerRules) {
    EXPECT_EQ(StringConverter::parseInt("", 9), 9);
    EXPECT_EQ(StringConverter::parseInt("   ", 9), 9);
    EXPECT_EQ(StringConverter::parseInt("abc", 9), 0);
    EXPECT_EQ(StringConverter::parseInt("+", 9), 0);
    EXPECT_EQ(StringConverter::parseInt("- 5", 9), 0);
    EXPECT_EQ(StringConverter::parseInt(" -7 rest", 9), -7);
    EXPECT_EQ(StringConverter::parseInt("12.9"), 12);
    EXPECT_EQ(StringConverter::parseInt("0x1f"), 0);
    EXPECT_EQ(StringConverter::parseInt("2147483647"), INT_MAX);
    EXPECT_EQ(StringConverter::parseInt("2147483648"), INT_MAX);
    EXPECT_EQ(StringConverter::parseInt("-2147483648"), INT_MIN);
    EXPECT_EQ(StringConverter::parseInt("-2147483649"), INT_MIN);
    EXPECT_EQ(StringConverter::parseInt("-99999999999999999999999"), INT_MIN);

    EXPECT_EQ(StringConverter::parseLong("9223372036854775807"), LONG_MAX);
    EXPECT_EQ(StringConverter::parseLong("9223372036854775808"), LONG_MAX);
    EXPECT_EQ(StringConverter::parseLong("-9223372036854775808"), LONG_MIN);
    EXPECT_EQ(StringConverter::parseLong("-9223372036854775809"), LONG_MIN);

    EXPECT_EQ(StringConverter::parseUnsignedInt("", 4u), 4u);
    EXPECT_EQ(StringConverter::parseUnsignedInt("4294967295"), UINT_MAX);
    EXPECT_EQ(StringConverter::parseUnsignedInt("4294967296"), UINT_MAX);
    EXPECT_EQ(StringConverter::parseUnsignedInt("-1"), UINT_MAX); // negated modulo 2^32
    EXPECT_EQ(StringConverter::parseUnsignedLong("18446744073709551615"), ULONG_MAX);
    EXPECT_EQ(StringConverter::parseUnsignedLong("18446744073709551616"), ULONG_MAX);
    EXPECT_EQ(StringConverter::parseUnsignedLong("25 fps"), 25ul);
}

// The parsers are defined as formatted stream extraction; check them against the real thing on
// inputs around every rule boundary.
template <typename T> T extract(const String& text, T defaultValue) {
    std::istringstream in(text);
    in.imbue(std::locale::classic());
    T value = defaultValue;
    in >> value;
    return value;
}

TEST(StringConverterTest, ParsersAgreeWithStreamExtraction) {
    const String inputs[] = {"",
                             "\v\f",
                             "0",
                             "-0",
                             "+12",
                             "12abc",
                             "  42  ",
                             "1.5",
                             "-1.5e3x",
                             "1e",
                             "1e-",
                             "5.e",
                             "e5",
                             "..5",
                             "-.5",
                             "+-1",
                             "1e-40",
                             "1e-50",
                             "3.4028235e38",
                             "3.4028236e38",
                             "-3.4028236e38",
                             "1e99999999999999999999",
                             "0e99999",
                             "2147483647",
                             "2147483648",
                             "-2147483648",
                             "-2147483649",
                             "4294967295",
                             "4294967296",
                             "-4294967295",
                             "-4294967296",
                             "9223372036854775807",
                             "9223372036854775808",
                             "-9223372036854775809",
                             "18446744073709551615",
                             "18446744073709551616",
                             "-18446744073709551615",
                             "000000000000000000000000000123",
                             "1.25.5",
                             "0x1A",
                             "infinity",
                             "NAN"};
    for (const String& s : inputs) {
        EXPECT_EQ(StringConverter::parseReal(s, 3.5f), extract<Real>(s, 3.5f)) << '"' << s << '"';
        EXPECT_EQ(StringConverter::parseInt(s, 3), extract<int>(s, 3)) << '"' << s << '"';
        EXPECT_EQ(StringConverter::parseUnsignedInt(s, 3u), extract<unsigned int>(s, 3u)) << '"' << s << '"';
        EXPECT_EQ(StringConverter::parseLong(s, 3l), extract<long>(s, 3l)) << '"' << s << '"';
        EXPECT_EQ(StringConverter::parseUnsignedLong(s, 3ul), extract<unsigned long>(s, 3ul)) << '"' << s << '"';

        std::istringstream in(s);
        in.imbue(std::locale::classic());
        Real value;
        in >> value;
        EXPECT_EQ(StringConverter::isNumber(s), !in.fail() && in.eof()) << '"' << s << '"';
    }
}

TEST(StringConverterTest, IsNumberNeedsTheWholeText) {
    EXPECT_TRUE(StringConverter::isNumber("1.5"));
    EXPECT_TRUE(StringConverter::isNumber("-2e-3"));
    EXPECT_TRUE(StringConverter::isNumber(" 7"));
    EXPECT_FALSE(StringConverter::isNumber("1.5 "));
    EXPECT_FALSE(StringConverter::isNumber(""));
    EXPECT_FALSE(StringConverter::isNumber("abc"));
    EXPECT_FALSE(StringConverter::isNumber("1e"));
    EXPECT_FALSE(StringConverter::isNumber("2x"));
    EXPECT_FALSE(StringConverter::isNumber("1e50")); // does not fit a Real
}

TEST(StringConverterTest, ParseBool) {
    struct Case {
        String text;
        bool def, expected;
    };
    const Case cases[] = {{"true", false, true},   {"TRUE", false, true},  {"Yes", false, true},
                          {"yesterday", false, true}, {"10", false, true},  {"1", false, true},
                          {"false", true, false}, {"FALSE", true, false}, {"no", true, false},
                          {"nothing", true, false}, {"0.5", true, false}, {"", true, true},
                          {"", false, false},      {"maybe", true, true}, {" true", false, false}};
    for (const Case& c : cases) EXPECT_EQ(StringConverter::parseBool(c.text, c.def), c.expected) << c.text;
}

/// Switches the whole process to a locale with a decimal comma for one test, and back.
class DecimalCommaLocale {
public:
    DecimalCommaLocale() {
        const char* names[] = {"de_DE.UTF-8", "de_DE.utf8", "de_DE", "fr_FR.UTF-8", "fr_FR.utf8",
                               "nl_NL.UTF-8", "it_IT.UTF-8", "es_ES.UTF-8", "ru_RU.UTF-8"};
        for (const char* name : names) {
            if (!std::setlocale(LC_ALL, name)) continue;
            if (String(std::localeconv()->decimal_point) == ",") {
                mName = name;
                std::locale::global(std::locale(name));
                return;
            }
        }
        std::setlocale(LC_ALL, "C");
    }
    ~DecimalCommaLocale() {
        std::locale::global(std::locale::classic());
        std::setlocale(LC_ALL, "C");
    }
    const String& name() const { return mName; }

private:
    String mName;
};

TEST(StringConverterTest, NumbersIgnoreTheApplicationLocale) {
    DecimalCommaLocale locale;
    if (locale.name().empty()) GTEST_SKIP() << "no locale with a decimal comma is installed";

    EXPECT_EQ(StringConverter::parseReal("1.5"), 1.5f);
    EXPECT_EQ(StringConverter::parseReal("1,5"), 1.0f);
    EXPECT_TRUE(StringConverter::isNumber("2.25"));
    EXPECT_FALSE(StringConverter::isNumber("2,25"));
    EXPECT_EQ(StringConverter::parseInt("1.234"), 1);
    EXPECT_EQ(StringConverter::toString(1.5f), "1.5");
    EXPECT_EQ(StringConverter::toString(1234567), "1234567");
    EXPECT_EQ(StringConverter::toString(1234567ul, 10), "   1234567");
}

} // namespace
