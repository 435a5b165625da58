#include "ZorvStringConverter.h"

#include <cfloat>
#include <clocale>
#include <cmath>
#include <cstdlib>
#include <limits>
#include <locale>
#include <sstream>
#include <type_traits>

#include "ZorvStringUtil.h"

// The parsers reproduce formatted stream extraction (what `std::istringstream >> value` does in the
// classic locale) without building a stream per call: scripts and configuration files parse many
// thousands of numbers, and a stream costs far more than the conversion itself.

namespace Zorv {

namespace {

/// The outcome of reading a number, in the terms of stream extraction.
enum class ReadResult {
    Empty, ///< only white space: the stream fails before touching the value
    Fail,  ///< no number at the start: the value becomes 0
    Ok,
    Range ///< the number does not fit: the value is clamped
};

inline bool isClassicSpace(char c) { return c == ' ' || (c >= '\t' && c <= '\r'); }
inline bool isDigit(char c) { return c >= '0' && c <= '9'; }

/// A "C" locale for strtof_l, made once: the application's locale must not change what "1.5" means.
locale_t classicCLocale() {
    static const locale_t loc = newlocale(LC_ALL_MASK, "C", locale_t(0));
    return loc;
}

float classicStrtof(const char* text, char** end) {
    locale_t loc = classicCLocale();
    // newlocale only fails when out of memory; plain strtof is still right under a "C" global locale.
    return loc ? strtof_l(text, end, loc) : std::strtof(text, end);
}

/**
 * Reads a Real from `s`. `stop` receives the position where extraction stopped, which is the end of
 * the text when extraction ran into it.
 */
ReadResult readReal(const String& s, Real& out, size_t& stop) {
    const char* const first = s.data();
    const char* const last = first + s.size();
    const char* p = first;
    while (p != last && isClassicSpace(*p)) ++p;
    if (p == last) {
        stop = s.size();
        return ReadResult::Empty;
    }

    // The characters stream extraction accepts: sign, digits, one decimal point, then an exponent
    // marker (only after a digit) with an optional sign right behind it. No hex, "inf" or "nan".
    const char* start = p;
    if (*p == '+' || *p == '-') ++p;
    bool mantissa = false, point = false, exponent = false, exponentDigits = false;
    for (; p != last; ++p) {
        const char c = *p;
        if (isDigit(c)) {
            (exponent ? exponentDigits : mantissa) = true;
        } else if (c == '.' && !point && !exponent) {
            point = true;
        } else if ((c == 'e' || c == 'E') && !exponent && mantissa) {
            exponent = true;
            if (p + 1 != last && (p[1] == '+' || p[1] == '-')) ++p;
        } else {
            break;
        }
    }
    stop = static_cast<size_t>(p - first);
    out = 0;
    if (!mantissa || (exponent && !exponentDigits)) return ReadResult::Fail;

    // strtof needs a terminated copy of just the accepted characters, so that it cannot read further
    // than extraction would (for example "0x10" or "1e5.5").
    const size_t length = static_cast<size_t>(p - start);
    char local[64];
    String heap;
    const char* text;
    if (length < sizeof(local)) {
        for (size_t i = 0; i < length; ++i) local[i] = start[i];
        local[length] = '\0';
        text = local;
    } else {
        heap.assign(start, length);
        text = heap.c_str();
    }
    char* end = nullptr;
    const float value = classicStrtof(text, &end);
    if (end != text + length) return ReadResult::Fail;
    if (std::isinf(value)) {
        out = value > 0 ? FLT_MAX : -FLT_MAX;
        return ReadResult::Range;
    }
    out = value;
    return ReadResult::Ok;
}

/// Reads a decimal integer of type T with stream extraction's overflow rules.
template <typename T> ReadResult readInteger(const String& s, T& out) {
    typedef typename std::make_unsigned<T>::type Unsigned;
    const char* p = s.data();
    const char* const last = p + s.size();
    while (p != last && isClassicSpace(*p)) ++p;
    if (p == last) return ReadResult::Empty;

    bool negative = false;
    if (*p == '+' || *p == '-') {
        negative = *p == '-';
        ++p;
    }
    // A negative signed value may reach the magnitude of the minimum; unsigned targets accept a minus
    // and negate modulo 2^N, as strtoul does.
    const Unsigned limit = (negative && std::is_signed<T>::value)
                               ? static_cast<Unsigned>(Unsigned(0) - static_cast<Unsigned>(std::numeric_limits<T>::min()))
                               : static_cast<Unsigned>(std::numeric_limits<T>::max());
    Unsigned magnitude = 0;
    bool anyDigit = false, overflow = false;
    for (; p != last && isDigit(*p); ++p) {
        anyDigit = true;
        const Unsigned digit = static_cast<Unsigned>(*p - '0');
        if (overflow) continue;
        if (magnitude > (limit - digit) / 10)
            overflow = true;
        else
            magnitude = static_cast<Unsigned>(magnitude * 10 + digit);
    }
    if (!anyDigit) {
        out = 0;
        return ReadResult::Fail;
    }
    if (overflow) {
        out = (negative && std::is_signed<T>::value) ? std::numeric_limits<T>::min() : std::numeric_limits<T>::max();
        return ReadResult::Range;
    }
    out = static_cast<T>(negative ? static_cast<Unsigned>(Unsigned(0) - magnitude) : magnitude);
    return ReadResult::Ok;
}

template <typename T> T parseInteger(const String& val, T defaultValue) {
    T value;
    return readInteger(val, value) == ReadResult::Empty ? defaultValue : value;
}

template <typename T>
String formatNumber(T val, std::streamsize precision, unsigned short width, char fill, std::ios::fmtflags flags) {
    // Plain integers (no width, no flags) print the same in the classic locale as std::to_string,
    // without building a stream: pass, texture unit and resource names are made this way by the
    // hundred thousand when scripts are compiled.
    if constexpr (std::is_integral<T>::value) {
        if (width <= 1 && flags == std::ios::fmtflags(0)) return std::to_string(val);
    }
    std::ostringstream stream;
    stream.imbue(std::locale::classic());
    if (precision >= 0) stream.precision(precision);
    stream.width(width);
    stream.fill(fill);
    // Fields of alternatives (base, adjustment, float format) replace the stream's default instead of
    // joining it: a plain setf(hex) would leave dec set too and still print decimal.
    const std::ios::fmtflags fields[] = {std::ios::basefield, std::ios::adjustfield, std::ios::floatfield};
    std::ios::fmtflags rest = flags;
    for (std::ios::fmtflags field : fields) {
        if (flags & field) stream.setf(flags & field, field);
        rest &= ~field;
    }
    if (rest) stream.setf(rest);
    stream << val;
    return stream.str();
}

} // namespace

String StringConverter::toString(Real val, unsigned short precision, unsigned short width, char fill,
                                 std::ios::fmtflags flags) {
    return formatNumber(val, precision, width, fill, flags);
}

String StringConverter::toString(int val, unsigned short width, char fill, std::ios::fmtflags flags) {
    return formatNumber(val, -1, width, fill, flags);
}

String StringConverter::toString(unsigned int val, unsigned short width, char fill, std::ios::fmtflags flags) {
    return formatNumber(val, -1, width, fill, flags);
}

String StringConverter::toString(long val, unsigned short width, char fill, std::ios::fmtflags flags) {
    return formatNumber(val, -1, width, fill, flags);
}

String StringConverter::toString(unsigned long val, unsigned short width, char fill, std::ios::fmtflags flags) {
    return formatNumber(val, -1, width, fill, flags);
}

String StringConverter::toString(bool val, bool yesNo) {
    if (yesNo) return val ? "yes" : "no";
    return val ? "true" : "false";
}

String StringConverter::toString(const StringVector& val) {
    String result;
    for (size_t i = 0; i < val.size(); ++i) {
        if (i) result += ' ';
        result += val[i];
    }
    return result;
}

Real StringConverter::parseReal(const String& val, Real defaultValue) {
    Real value;
    size_t stop;
    return readReal(val, value, stop) == ReadResult::Empty ? defaultValue : value;
}

int StringConverter::parseInt(const String& val, int defaultValue) { return parseInteger(val, defaultValue); }

unsigned int StringConverter::parseUnsignedInt(const String& val, unsigned int defaultValue) {
    return parseInteger(val, defaultValue);
}

long StringConverter::parseLong(const String& val, long defaultValue) { return parseInteger(val, defaultValue); }

unsigned long StringConverter::parseUnsignedLong(const String& val, unsigned long defaultValue) {
    return parseInteger(val, defaultValue);
}

bool StringConverter::parseBool(const String& val, bool defaultValue) {
    if (StringUtil::startsWith(val, "true") || StringUtil::startsWith(val, "yes") || StringUtil::startsWith(val, "1"))
        return true;
    if (StringUtil::startsWith(val, "false") || StringUtil::startsWith(val, "no") || StringUtil::startsWith(val, "0"))
        return false;
    return defaultValue;
}

StringVector StringConverter::parseStringVector(const String& val) { return StringUtil::split(val); }

bool StringConverter::isNumber(const String& val) {
    Real value;
    size_t stop;
    return readReal(val, value, stop) == ReadResult::Ok && stop == val.size();
}

} // namespace Zorv
