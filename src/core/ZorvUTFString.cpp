/*
 * Keeps text as UTF-16 units in mData and converts it from and to UTF-8, wide and UTF-32 text.
 * Foreign input is first turned into units, by _decodeUTF8 or _wideToUnits, and editing, comparing
 * and searching then work on units through the standard string. Positions therefore count units,
 * not characters. The as... conversions rebuild their result on each call in a buffer of the
 * string, and asking for another kind frees the previous one. Iterators hold a string and a
 * position and step over surrogate pairs as one character.
 */
#include "ZorvUTFString.h"

#include <cstring>
#include <cwchar>
#include <ostream>
#include <utility>

namespace Zorv {

namespace {
const char* const kBadHeader = "invalid UTF-8 sequence header value";
const char* const kBadContinuation = "bad UTF-8 continuation byte";
const char* const kOverlong = "overlong UTF-8 sequence";
const char* const kBadUTF32 = "invalid UTF-32 value";

// Continuation bytes have the form 10xxxxxx, and the mask keeps the two top bits: 0xA9 & 0xC0 is
// 0x80.
inline bool isContinuation(unsigned char c) { return (c & 0xC0) == 0x80; }

inline void checkIndex(size_t loc, size_t size, const char* what) {
    // A position equal to the size is refused too, since no character starts there.
    if (loc >= size) throw std::out_of_range(what);
}

// Inline cores of the UTF-16 and UTF-8 helpers, shared by the static functions and the bulk loops.
inline size_t utf16Decode(const uint16* in, uint32& out) {
    const uint16 lead = in[0];
    if (lead >= 0xD800 && lead <= 0xDBFF) {
        const uint16 trail = in[1];
        if (trail >= 0xDC00 && trail <= 0xDFFF) {
            // For 0xD83D 0xDE00 this is 0x3D << 10, or 0xF400, plus 0x200 plus 0x10000, which
            // gives 0x1F600.
            out = ((uint32(lead) - 0xD800) << 10) + (uint32(trail) - 0xDC00) + 0x10000;
            return 2;
        }
    }
    out = lead;
    return 1;
}

// The inverse of utf16Decode; out needs room for two units.
inline size_t utf16Encode(uint32 in, uint16* out) {
    if (in < 0x10000) {
        out[0] = uint16(in);
        return 1;
    }
    // 0x1F600 less 0x10000 is 0xF600. Its upper ten bits, 0x3D, give 0xD83D.
    out[0] = uint16(0xD800 | (((in - 0x10000) >> 10) & 0x3FF));
    // No subtraction is needed here, because 0x10000 has no bits among the low ten: 0x1F600 leaves
    // 0x200 and gives 0xDE00.
    out[1] = uint16(0xDC00 | (in & 0x3FF));
    return 2;
}

// For code points below 0x110000, which is all UTF-16 can hold.
inline size_t utf8EncodeSmall(uint32 c, unsigned char* out) {
    if (c < 0x80) {
        out[0] = static_cast<unsigned char>(c);
        return 1;
    }
    // Two bytes carry 5 + 6 bits: 0xE9 becomes 0xC3 0xA9.
    if (c < 0x800) {
        out[0] = static_cast<unsigned char>(0xC0 | (c >> 6));
        out[1] = static_cast<unsigned char>(0x80 | (c & 0x3F));
        return 2;
    }
    // Three bytes carry 4 + 6 + 6 bits: 0x20AC becomes 0xE2 0x82 0xAC. An unpaired surrogate also
    // takes this path.
    if (c < 0x10000) {
        out[0] = static_cast<unsigned char>(0xE0 | (c >> 12));
        out[1] = static_cast<unsigned char>(0x80 | ((c >> 6) & 0x3F));
        out[2] = static_cast<unsigned char>(0x80 | (c & 0x3F));
        return 3;
    }
    // Four bytes carry 3 + 6 + 6 + 6 bits: 0x1F600 becomes 0xF0 0x9F 0x98 0x80.
    out[0] = static_cast<unsigned char>(0xF0 | (c >> 18));
    out[1] = static_cast<unsigned char>(0x80 | ((c >> 12) & 0x3F));
    out[2] = static_cast<unsigned char>(0x80 | ((c >> 6) & 0x3F));
    out[3] = static_cast<unsigned char>(0x80 | (c & 0x3F));
    return 4;
}
} // namespace

// ---------------------------------------------------------------- static helpers

bool UTFString::_utf16_independent_char(code_point cp) { return cp < 0xD800 || cp > 0xDFFF; }

bool UTFString::_utf16_surrogate_lead(code_point cp) { return cp >= 0xD800 && cp <= 0xDBFF; }

bool UTFString::_utf16_surrogate_follow(code_point cp) { return cp >= 0xDC00 && cp <= 0xDFFF; }

// Judges by the lead alone. An unpaired lead also gives 2, so code that walks a string must check
// the following unit as well.
size_t UTFString::_utf16_char_length(code_point cp) { return _utf16_surrogate_lead(cp) ? 2 : 1; }

// Takes a whole code point, unlike the form above: from 0x10000 on a surrogate pair is needed.
size_t UTFString::_utf16_char_length(unicode_char uc) { return uc < 0x10000 ? 1 : 2; }

// If the first unit is a lead, the second must be readable. The result is the number of units to
// advance by.
size_t UTFString::_utf16_to_utf32(const code_point in_cp[2], unicode_char& out_uc) {
    return utf16Decode(in_cp, out_uc);
}

// Returns how many of the two output units were written; the second is left untouched when one is
// enough.
size_t UTFString::_utf32_to_utf16(const unicode_char& in_uc, code_point out_cp[2]) {
    return utf16Encode(in_uc, out_cp);
}

// Tests only for not being a continuation byte, so 0xFE and 0xFF also give true although
// _utf8_char_length rejects them.
bool UTFString::_utf8_start_char(unsigned char cp) { return !isContinuation(cp); }

size_t UTFString::_utf8_char_length(unsigned char cp) {
    if (cp < 0x80) return 1;
    // 0x80 to 0xBF are continuation bytes and cannot begin a sequence.
    if (cp < 0xC0) throw invalid_data(kBadHeader);
    if (cp < 0xE0) return 2;
    if (cp < 0xF0) return 3;
    if (cp < 0xF8) return 4;
    if (cp < 0xFC) return 5;
    if (cp < 0xFE) return 6;
    throw invalid_data(kBadHeader);
}

// The limits follow from the payload: 7, 11, 16, 21, 26 and 31 bits for lengths one to six. A
// value of 32 bits has no form and throws.
size_t UTFString::_utf8_char_length(unicode_char uc) {
    if (uc < 0x80) return 1;
    if (uc < 0x800) return 2;
    if (uc < 0x10000) return 3;
    if (uc < 0x200000) return 4;
    if (uc < 0x4000000) return 5;
    if (uc < 0x80000000) return 6;
    throw invalid_data(kBadUTF32);
}

// The input may be shorter than six bytes if it is terminated. out_uc is written only once the
// whole sequence has been read, so it keeps its value when an exception is thrown.
size_t UTFString::_utf8_to_utf32(const unsigned char in_cp[6], unicode_char& out_uc) {
    const unsigned char lead = in_cp[0];
    const size_t len = _utf8_char_length(lead);
    if (len == 1) {
        out_uc = lead;
        return 1;
    }
    // Lead bytes keep 5, 4, 3, 2 or 1 low bits for lengths 2 to 6.
    unicode_char c = lead & ((1u << (7 - len)) - 1);
    // For 0xE2 0x82 0xAC the lead leaves 2; the next byte makes it 0x82 and the last one 0x20AC.
    for (size_t i = 1; i < len; ++i) {
        // Checking each byte before the next is read keeps us inside a terminated buffer.
        if (!isContinuation(in_cp[i])) throw invalid_data(kBadContinuation);
        c = (c << 6) | (in_cp[i] & 0x3F);
    }
    out_uc = c;
    return len;
}

size_t UTFString::_utf32_to_utf8(const unicode_char& in_uc, unsigned char out_cp[6]) {
    const size_t len = _utf8_char_length(in_uc);
    if (len == 1) {
        out_cp[0] = static_cast<unsigned char>(in_uc);
        return 1;
    }
    // Indexed by the sequence length. The first two slots are not read, as a length of 1 has
    // returned already.
    static const unsigned char kLeadMark[7] = {0, 0, 0xC0, 0xE0, 0xF0, 0xF8, 0xFC};
    unicode_char c = in_uc;
    // Filled from the back, because the lowest six bits belong in the last byte. What is left of c
    // after the loop fits beside the mark in the lead byte.
    for (size_t i = len - 1; i > 0; --i) {
        out_cp[i] = static_cast<unsigned char>(0x80 | (c & 0x3F));
        c >>= 6;
    }
    out_cp[0] = static_cast<unsigned char>(kLeadMark[len] | c);
    return len;
}

namespace {
// Shared by both _verifyUTF8 forms and the decoder; bounded by `count` so a truncated sequence at the end
// is caught without reading beyond the text. `longSequences` receives the number of sequences of four or
// more bytes, each of which decodes to a surrogate pair; `strayLeads` whether a byte that cannot start a
// sequence was passed over.
UTFString::size_type verifyBytes(const unsigned char* s, size_t count, size_t* longSequences = nullptr,
                                 bool* strayLeads = nullptr) {
    UTFString::size_type chars = 0;
    size_t longs = 0;
    bool strays = false;
    size_t i = 0;
    while (i < count) {
        const unsigned char c = s[i];
        if (c < 0x80) {
            ++i;
            ++chars;
            continue;
        }
        // A missing next byte reads as 0, which lies in none of the overlong ranges, so a
        // truncated sequence goes on to the continuation check and fails there.
        const unsigned char next = i + 1 < count ? s[i + 1] : 0;
        size_t expect = 0;
        // With this lead the value would stay below 0x40, which fits in one byte.
        if (c == 0xC0) {
            throw UTFString::invalid_data(kOverlong);
        } else if (c >= 0xC1 && c <= 0xDF) {
            expect = 1;
        } else if (c >= 0xE0 && c <= 0xEF) {
            // A second byte up to 0x9F gives at most 0x7FF, which fits in two bytes.
            if (c == 0xE0 && next >= 0x80 && next <= 0x9F) throw UTFString::invalid_data(kOverlong);
            expect = 2;
        } else if (c >= 0xF0 && c <= 0xF7) {
            // A second byte up to 0x8F gives at most 0xFFFF, which fits in three bytes.
            if (c == 0xF0 && next >= 0x80 && next <= 0x8F) throw UTFString::invalid_data(kOverlong);
            expect = 3;
        } else if (c >= 0xF8 && c <= 0xFB) {
            // Up to 0x87 the value stays below 0x200000, so four bytes would do.
            if (c == 0xF8 && next >= 0x80 && next <= 0x87) throw UTFString::invalid_data(kOverlong);
            expect = 4;
        } else if (c >= 0xFC && c <= 0xFD) {
            // Up to 0x83 the value stays below 0x4000000, so five bytes would do.
            if (c == 0xFC && next >= 0x80 && next <= 0x83) throw UTFString::invalid_data(kOverlong);
            expect = 5;
        } else {
            // Recorded rather than thrown, so that plain verification can still return a count;
            // _decodeUTF8 turns the flag into an error.
            strays = true;
        }
        // Stray continuation bytes, 0xFE and 0xFF count as one character here; decoding rejects them.
        ++i;
        // Moves i along with k, so afterwards i stands on the start of the next sequence. The
        // bound is tested before the byte is read.
        for (size_t k = 0; k < expect; ++k, ++i) {
            if (i >= count || !isContinuation(s[i])) throw UTFString::invalid_data(kBadContinuation);
        }
        // expect counts the bytes after the lead, so 3 stands for a sequence of four.
        if (expect >= 3) ++longs;
        ++chars;
    }
    if (longSequences) *longSequences = longs;
    if (strayLeads) *strayLeads = strays;
    return chars;
}
} // namespace

// The length comes from strlen, so checking ends at the first zero byte.
UTFString::size_type UTFString::_verifyUTF8(const unsigned char* c_str) {
    return verifyBytes(c_str, std::strlen(reinterpret_cast<const char*>(c_str)));
}

// Uses the size of the string, so embedded zero bytes are checked and counted as characters.
UTFString::size_type UTFString::_verifyUTF8(const std::string& str) {
    return verifyBytes(reinterpret_cast<const unsigned char*>(str.data()), str.size());
}

// ---------------------------------------------------------------- private helpers

void UTFString::_decodeUTF8(const char* bytes, size_type count) {
    const unsigned char* s = reinterpret_cast<const unsigned char*>(bytes);
    size_t longSequences = 0;
    bool strayLeads = false;
    // The whole input is checked before mData changes. This is also what allows the loop below to
    // read s[i + k] without bounds tests.
    const size_type chars = verifyBytes(s, count, &longSequences, &strayLeads);
    // Every sequence before a stray lead byte is valid once verified, so decoding would stop at that byte
    // with this error; failing here keeps the string unchanged and lets the decode below run in place.
    if (strayLeads) throw invalid_data(kBadHeader);
    // Sequences of up to three bytes give one unit and longer ones (always from 0x10000 once verified)
    // give two, so the size is exact. Reusing mData keeps its capacity for repeated assignments.
    mData.resize(chars + longSequences);
    // For empty input this is the address of the terminator, and the loop writes nothing through
    // it.
    code_point* o = &mData[0];
    size_t i = 0;
    while (i < count) {
        const unsigned char c = s[i];
        if (c < 0x80) {
            *o++ = c;
            ++i;
            continue;
        }
        // Continuation bytes, 0xFE and 0xFF have been ruled out by now, so comparing against the
        // upper limits is enough.
        const size_t len = c < 0xE0 ? 2 : c < 0xF0 ? 3 : c < 0xF8 ? 4 : c < 0xFC ? 5 : 6;
        unicode_char uc = c & ((1u << (7 - len)) - 1);
        for (size_t k = 1; k < len; ++k) uc = (uc << 6) | (s[i + k] & 0x3F);
        i += len;
        // Advances by one or two units, in step with the size computed above: 0xF0 0x9F 0x98 0x80
        // counts as one character plus one long sequence, and two units are written.
        o += utf16Encode(uc, o);
    }
}

// Each wchar_t is taken as one code point. Where wchar_t has 16 bits, surrogate halves pass
// through unchanged and still form pairs in the result.
UTFString::dstring UTFString::_wideToUnits(const wchar_t* w_str, size_type count) {
    dstring out;
    // A lower bound: characters from 0x10000 on take two units, and the string then grows as
    // needed.
    out.reserve(count);
    code_point units[2];
    for (size_type i = 0; i < count; ++i)
        out.append(units, _utf32_to_utf16(static_cast<unicode_char>(w_str[i]), units));
    return out;
}

UTFString::dstring UTFString::_wideToUnits(wchar_t ch) { return _wideToUnits(&ch, 1); }

// Prepares the buffer for one kind of result but does not fill it; the calling conversion does
// that. It can be const although it changes the buffers, which are a cache beside the text.
void UTFString::_load_buffer(BufferType type) const {
    if (mBufferType == type) return;
    // Release the buffer of the previous kind; only one is kept.
    switch (mBufferType) {
    case BT_NONE:
        break;
    case BT_STRING:
        // Swapping with an empty temporary gives the memory back, whereas clear may keep the
        // capacity.
        std::string().swap(mBufferUTF8);
        break;
    case BT_WSTRING:
        std::wstring().swap(mBufferWide);
        break;
    case BT_UTF32STRING:
        utf32string().swap(mBufferUTF32);
        break;
    }
    mBufferType = type;
}

// ---------------------------------------------------------------- construction

UTFString::UTFString() : mBufferType(BT_NONE) {}
// Only the text is copied. The copy starts without a conversion buffer and makes its own when
// asked.
UTFString::UTFString(const UTFString& copy) : mData(copy.mData), mBufferType(BT_NONE) {}
// The conversion buffer stays with other, so references obtained from its conversions are not
// carried over.
UTFString::UTFString(UTFString&& other) noexcept : mData(std::move(other.mData)), mBufferType(BT_NONE) {}
// An index beyond the end of copy throws std::out_of_range; a length that reaches too far is cut
// to what is there.
UTFString::UTFString(const UTFString& copy, size_type index, size_type length)
    : mData(copy.mData, index, length), mBufferType(BT_NONE) {}
UTFString::UTFString(size_type length, const code_point& ch) : mData(length, ch), mBufferType(BT_NONE) {}
UTFString::UTFString(const code_point* str) : mData(str), mBufferType(BT_NONE) {}
UTFString::UTFString(const code_point* str, size_type length) : mData(str, length), mBufferType(BT_NONE) {}
UTFString::UTFString(const wchar_t* w_str) : mBufferType(BT_NONE) { assign(w_str); }
UTFString::UTFString(const wchar_t* w_str, size_type length) : mBufferType(BT_NONE) { assign(w_str, length); }
UTFString::UTFString(const std::wstring& wstr) : mBufferType(BT_NONE) { assign(wstr); }
// The bytes are read as UTF-8, and malformed input throws invalid_data out of the constructor.
UTFString::UTFString(const char* c_str) : mBufferType(BT_NONE) { assign(c_str); }
UTFString::UTFString(const char* c_str, size_type length) : mBufferType(BT_NONE) { assign(c_str, length); }
UTFString::UTFString(const std::string& str) : mBufferType(BT_NONE) { assign(str); }
UTFString::~UTFString() {}

UTFString& UTFString::operator=(const UTFString& s) {
    // The conversion buffer may stay as it is, because the conversions rebuild it from mData when
    // called.
    if (this != &s) mData = s.mData;
    return *this;
}
UTFString& UTFString::operator=(UTFString&& s) noexcept {
    // A swap, so s ends up with the former text of this string rather than empty.
    mData.swap(s.mData);
    return *this;
}
UTFString& UTFString::operator=(code_point ch) {
    mData.assign(1, ch);
    return *this;
}
UTFString& UTFString::operator=(wchar_t ch) {
    // Goes through _wideToUnits because one wide character can need two units.
    mData = _wideToUnits(ch);
    return *this;
}
UTFString& UTFString::operator=(char ch) {
    // The char is taken as a value from 0 to 255, not as UTF-8. Without the cast to unsigned char,
    // 0xE9 could be sign-extended to 0xFFE9.
    mData.assign(1, static_cast<unsigned char>(ch));
    return *this;
}

UTFString& UTFString::assign(const UTFString& str) { return operator=(str); }
UTFString& UTFString::assign(const UTFString& str, size_type index, size_type len) {
    // substr makes a separate string first, so str may be this same string.
    mData = str.mData.substr(index, len);
    return *this;
}
UTFString& UTFString::assign(size_type num, const code_point& ch) {
    mData.assign(num, ch);
    return *this;
}
UTFString& UTFString::assign(const code_point* str) {
    mData.assign(str);
    return *this;
}
UTFString& UTFString::assign(const code_point* str, size_type num) {
    mData.assign(str, num);
    return *this;
}
UTFString& UTFString::assign(const wchar_t* w_str) { return assign(w_str, std::wcslen(w_str)); }
UTFString& UTFString::assign(const wchar_t* w_str, size_type num) {
    mData = _wideToUnits(w_str, num);
    return *this;
}
UTFString& UTFString::assign(const std::wstring& wstr) { return assign(wstr.data(), wstr.size()); }
UTFString& UTFString::assign(size_type num, wchar_t ch) {
    // Converted once and then repeated, since the character may be a pair of units.
    const dstring one = _wideToUnits(ch);
    dstring out;
    out.reserve(num * one.size());
    for (size_type i = 0; i < num; ++i) out += one;
    // The new text is complete before it replaces the old, so a failed allocation leaves the
    // string unchanged.
    mData.swap(out);
    return *this;
}
UTFString& UTFString::assign(const std::string& str) {
    // Passes the size, so embedded zero bytes become characters; the pointer form below stops at
    // the first one.
    _decodeUTF8(str.data(), str.size());
    return *this;
}
UTFString& UTFString::assign(const char* c_str) {
    _decodeUTF8(c_str, std::strlen(c_str));
    return *this;
}
// num counts bytes and must not cut through a sequence, or invalid_data is thrown and the text
// stays as it was.
UTFString& UTFString::assign(const char* c_str, size_type num) {
    _decodeUTF8(c_str, num);
    return *this;
}
UTFString& UTFString::assign(size_type num, char ch) {
    mData.assign(num, static_cast<unsigned char>(ch));
    return *this;
}
UTFString& UTFString::assign(const_iterator start, const_iterator end) {
    // Both iterators must belong to the same string, with start not after end. The range is copied
    // before the assignment, so it may lie in this string.
    mData = dstring(start.mString->mData, start.mPos, end.mPos - start.mPos);
    return *this;
}

void UTFString::swap(UTFString& from) {
    // Conversion buffers belong to their own string and are not swapped.
    mData.swap(from.mData);
}

// Index and num count units, so a range can cut a surrogate pair in two. An index beyond the end
// throws std::out_of_range.
UTFString UTFString::substr(size_type index, size_type num) const {
    UTFString r;
    r.mData = mData.substr(index, num);
    return r;
}

// ---------------------------------------------------------------- append / insert / erase / replace

UTFString& UTFString::append(const UTFString& str) {
    mData.append(str.mData);
    return *this;
}
UTFString& UTFString::append(const UTFString& str, size_type index, size_type len) {
    mData.append(str.mData, index, len);
    return *this;
}
UTFString& UTFString::append(const code_point* str) {
    mData.append(str);
    return *this;
}
UTFString& UTFString::append(const code_point* str, size_type num) {
    mData.append(str, num);
    return *this;
}
UTFString& UTFString::append(size_type num, code_point ch) {
    mData.append(num, ch);
    return *this;
}
UTFString& UTFString::append(const wchar_t* w_str) { return append(w_str, std::wcslen(w_str)); }
UTFString& UTFString::append(const wchar_t* w_str, size_type num) {
    // Converted into a temporary, so w_str may point to memory unrelated in layout to mData; num
    // counts wide characters, not units.
    mData.append(_wideToUnits(w_str, num));
    return *this;
}
UTFString& UTFString::append(size_type num, wchar_t ch) {
    UTFString tmp;
    // Building the run with assign covers characters that need two units; the wide forms of insert
    // and replace do the same.
    tmp.assign(num, ch);
    return append(tmp);
}
// Decoding happens in a temporary, so malformed UTF-8 throws before this string has changed.
UTFString& UTFString::append(const char* c_str) { return append(UTFString(c_str)); }
UTFString& UTFString::append(const char* c_str, size_type num) { return append(UTFString(c_str, num)); }
UTFString& UTFString::append(size_type num, char ch) {
    mData.append(num, static_cast<unsigned char>(ch));
    return *this;
}

// Adds one character, which can lengthen the string by two units.
void UTFString::push_back(unicode_char val) {
    code_point units[2];
    // Arguments are evaluated before the call, so units is filled by the time append reads it.
    mData.append(units, _utf32_to_utf16(val, units));
}
void UTFString::push_back(wchar_t val) { push_back(static_cast<unicode_char>(val)); }
// Adds the byte value as one unit, so pushing the bytes of a UTF-8 sequence one by one does not
// decode it.
void UTFString::push_back(char val) { mData.push_back(static_cast<unsigned char>(val)); }

UTFString& UTFString::insert(size_type index, const UTFString& str) {
    // An index equal to the size appends; a larger one throws std::out_of_range.
    mData.insert(index, str.mData);
    return *this;
}
UTFString& UTFString::insert(size_type index1, const UTFString& str, size_type index2, size_type num) {
    mData.insert(index1, str.mData, index2, num);
    return *this;
}
UTFString& UTFString::insert(size_type index, const code_point* str) {
    mData.insert(index, str);
    return *this;
}
UTFString& UTFString::insert(size_type index, const code_point* str, size_type num) {
    mData.insert(index, str, num);
    return *this;
}
UTFString& UTFString::insert(size_type index, size_type num, code_point ch) {
    mData.insert(index, num, ch);
    return *this;
}
UTFString& UTFString::insert(size_type index, const wchar_t* w_str) { return insert(index, UTFString(w_str)); }
UTFString& UTFString::insert(size_type index, const wchar_t* w_str, size_type num) {
    return insert(index, UTFString(w_str, num));
}
UTFString& UTFString::insert(size_type index, size_type num, wchar_t ch) {
    UTFString tmp;
    tmp.assign(num, ch);
    return insert(index, tmp);
}
UTFString& UTFString::insert(size_type index, const char* c_str) { return insert(index, UTFString(c_str)); }
// num counts bytes of c_str, while index counts units of this string.
UTFString& UTFString::insert(size_type index, const char* c_str, size_type num) {
    return insert(index, UTFString(c_str, num));
}
UTFString& UTFString::insert(size_type index, size_type num, char ch) {
    mData.insert(index, num, static_cast<unsigned char>(ch));
    return *this;
}
UTFString::iterator UTFString::insert(iterator i, const code_point& ch) {
    mData.insert(i.mPos, 1, ch);
    // Iterators hold a position rather than a pointer, so i outlives a reallocation and now
    // designates the inserted unit.
    return i;
}
void UTFString::insert(iterator i, size_type num, const code_point& ch) { mData.insert(i.mPos, num, ch); }
// Handing over the position selects the index form, which converts the wide character.
void UTFString::insert(iterator i, size_type num, const wchar_t& ch) { insert(i.mPos, num, ch); }
void UTFString::insert(iterator i, size_type num, const char& ch) { insert(i.mPos, num, ch); }

// A num that reaches beyond the end is cut; an index beyond the end throws std::out_of_range.
UTFString& UTFString::erase(size_type index, size_type num) {
    mData.erase(index, num);
    return *this;
}
// Removes a single unit. To delete a character stored as a pair, use the range form with both
// units. The returned position designates what followed.
UTFString::iterator UTFString::erase(iterator loc) {
    mData.erase(loc.mPos, 1);
    return loc;
}
UTFString::iterator UTFString::erase(iterator start, iterator end) {
    // The range is half open: the unit at end stays.
    mData.erase(start.mPos, end.mPos - start.mPos);
    return start;
}

UTFString& UTFString::replace(size_type index1, size_type num1, const UTFString& str) {
    mData.replace(index1, num1, str.mData);
    return *this;
}
UTFString& UTFString::replace(size_type index1, size_type num1, const UTFString& str, size_type index2,
                              size_type num2) {
    mData.replace(index1, num1, str.mData, index2, num2);
    return *this;
}
UTFString& UTFString::replace(size_type index1, size_type num1, const code_point* str, size_type num2) {
    // npos means up to the terminating 0. It must be resolved here, as the call below takes num2
    // as a real length.
    if (num2 == npos) num2 = std::char_traits<code_point>::length(str);
    mData.replace(index1, num1, str, num2);
    return *this;
}
UTFString& UTFString::replace(size_type index1, size_type num1, size_type num2, code_point ch) {
    mData.replace(index1, num1, num2, ch);
    return *this;
}
UTFString& UTFString::replace(size_type index1, size_type num1, const wchar_t* w_str, size_type num2) {
    // Resolved before the conversion, which would otherwise try to read npos characters.
    if (num2 == npos) num2 = std::wcslen(w_str);
    return replace(index1, num1, UTFString(w_str, num2));
}
UTFString& UTFString::replace(size_type index1, size_type num1, size_type num2, wchar_t ch) {
    UTFString tmp;
    tmp.assign(num2, ch);
    return replace(index1, num1, tmp);
}
UTFString& UTFString::replace(size_type index1, size_type num1, const char* c_str, size_type num2) {
    // The same rule, counted in bytes of the UTF-8 text.
    if (num2 == npos) num2 = std::strlen(c_str);
    return replace(index1, num1, UTFString(c_str, num2));
}
UTFString& UTFString::replace(size_type index1, size_type num1, size_type num2, char ch) {
    mData.replace(index1, num1, num2, static_cast<unsigned char>(ch));
    return *this;
}
UTFString& UTFString::replace(iterator start, iterator end, const UTFString& str) {
    // Both iterators must belong to this string, with start not after end; their distance becomes
    // the count.
    return replace(start.mPos, end.mPos - start.mPos, str);
}
UTFString& UTFString::replace(iterator start, iterator end, size_type num, code_point ch) {
    return replace(start.mPos, end.mPos - start.mPos, num, ch);
}
UTFString& UTFString::replace(iterator start, iterator end, size_type num, wchar_t ch) {
    return replace(start.mPos, end.mPos - start.mPos, num, ch);
}
UTFString& UTFString::replace(iterator start, iterator end, size_type num, char ch) {
    return replace(start.mPos, end.mPos - start.mPos, num, ch);
}

// ---------------------------------------------------------------- compare

int UTFString::compare(const UTFString& str) const { return mData.compare(str.mData); }
// Orders by unit value, not by code point: U+1F600 begins with 0xD83D and so sorts before U+FF01.
int UTFString::compare(const code_point* str) const { return mData.compare(str); }
int UTFString::compare(const wchar_t* w_str) const { return compare(UTFString(w_str)); }
// Decodes the whole argument on each call, and malformed UTF-8 throws instead of comparing
// unequal.
int UTFString::compare(const char* c_str) const { return compare(UTFString(c_str)); }
int UTFString::compare(size_type index, size_type length, const UTFString& str) const {
    return mData.compare(index, length, str.mData);
}
int UTFString::compare(size_type index, size_type length, const UTFString& str, size_type index2,
                       size_type length2) const {
    return mData.compare(index, length, str.mData, index2, length2);
}
int UTFString::compare(size_type index, size_type length, const code_point* str, size_type length2) const {
    return mData.compare(index, length, str, length2);
}
// The first two numbers count units of this string; length2 counts wide characters of w_str.
int UTFString::compare(size_type index, size_type length, const wchar_t* w_str, size_type length2) const {
    return compare(index, length, UTFString(w_str, length2));
}
// Here length2 counts bytes, and cutting a UTF-8 sequence throws.
int UTFString::compare(size_type index, size_type length, const char* c_str, size_type length2) const {
    return compare(index, length, UTFString(c_str, length2));
}

// ---------------------------------------------------------------- searches

UTFString::size_type UTFString::find(const UTFString& str, size_type index) const {
    return mData.find(str.mData, index);
}
UTFString::size_type UTFString::find(const code_point* cp_str, size_type index, size_type length) const {
    return mData.find(cp_str, index, length);
}
// length counts bytes of c_str, while index and the result are unit positions.
UTFString::size_type UTFString::find(const char* c_str, size_type index, size_type length) const {
    return find(UTFString(c_str, length), index);
}
UTFString::size_type UTFString::find(const wchar_t* w_str, size_type index, size_type length) const {
    return find(UTFString(w_str, length), index);
}
UTFString::size_type UTFString::find(char ch, size_type index) const {
    return mData.find(code_point(static_cast<unsigned char>(ch)), index);
}
UTFString::size_type UTFString::find(code_point ch, size_type index) const { return mData.find(ch, index); }
UTFString::size_type UTFString::find(wchar_t ch, size_type index) const {
    // Searches for a string rather than a unit, so a pair is found as two adjacent units.
    return mData.find(_wideToUnits(ch), index);
}
UTFString::size_type UTFString::find(unicode_char ch, size_type index) const {
    UTFString tmp;
    // push_back turns the character into one or two units, which are then sought together.
    tmp.push_back(ch);
    return find(tmp, index);
}

// index is the last position at which a match may begin; the match itself may reach further.
UTFString::size_type UTFString::rfind(const UTFString& str, size_type index) const {
    return mData.rfind(str.mData, index);
}
UTFString::size_type UTFString::rfind(const code_point* cp_str, size_type index, size_type num) const {
    return mData.rfind(cp_str, index, num);
}
UTFString::size_type UTFString::rfind(const char* c_str, size_type index, size_type num) const {
    return rfind(UTFString(c_str, num), index);
}
UTFString::size_type UTFString::rfind(const wchar_t* w_str, size_type index, size_type num) const {
    return rfind(UTFString(w_str, num), index);
}
UTFString::size_type UTFString::rfind(char ch, size_type index) const {
    return mData.rfind(code_point(static_cast<unsigned char>(ch)), index);
}
UTFString::size_type UTFString::rfind(code_point ch, size_type index) const { return mData.rfind(ch, index); }
UTFString::size_type UTFString::rfind(wchar_t ch, size_type index) const {
    // As in find, a pair is sought as a whole.
    return mData.rfind(_wideToUnits(ch), index);
}
UTFString::size_type UTFString::rfind(unicode_char ch, size_type index) const {
    UTFString tmp;
    tmp.push_back(ch);
    return rfind(tmp, index);
}

// str acts as a set of units, not of characters: a surrogate pair adds its two halves to the set
// separately. The other find_first and find_last forms share this.
UTFString::size_type UTFString::find_first_of(const UTFString& str, size_type index) const {
    return mData.find_first_of(str.mData, index);
}
UTFString::size_type UTFString::find_first_of(code_point ch, size_type index) const {
    return mData.find_first_of(ch, index);
}
UTFString::size_type UTFString::find_first_of(char ch, size_type index) const {
    return mData.find_first_of(code_point(static_cast<unsigned char>(ch)), index);
}
UTFString::size_type UTFString::find_first_of(wchar_t ch, size_type index) const {
    // The converted character may add two units to the set.
    return mData.find_first_of(_wideToUnits(ch), index);
}
UTFString::size_type UTFString::find_first_not_of(const UTFString& str, size_type index) const {
    return mData.find_first_not_of(str.mData, index);
}
UTFString::size_type UTFString::find_first_not_of(code_point ch, size_type index) const {
    return mData.find_first_not_of(ch, index);
}
UTFString::size_type UTFString::find_first_not_of(char ch, size_type index) const {
    // Compared by byte value, from 0 to 255, like the other char forms.
    return mData.find_first_not_of(code_point(static_cast<unsigned char>(ch)), index);
}
UTFString::size_type UTFString::find_first_not_of(wchar_t ch, size_type index) const {
    return mData.find_first_not_of(_wideToUnits(ch), index);
}
// Searches backwards from index, and the result is again a unit position.
UTFString::size_type UTFString::find_last_of(const UTFString& str, size_type index) const {
    return mData.find_last_of(str.mData, index);
}
UTFString::size_type UTFString::find_last_of(code_point ch, size_type index) const {
    return mData.find_last_of(ch, index);
}
UTFString::size_type UTFString::find_last_of(char ch, size_type index) const {
    return mData.find_last_of(code_point(static_cast<unsigned char>(ch)), index);
}
UTFString::size_type UTFString::find_last_of(wchar_t ch, size_type index) const {
    return mData.find_last_of(_wideToUnits(ch), index);
}
UTFString::size_type UTFString::find_last_not_of(const UTFString& str, size_type index) const {
    return mData.find_last_not_of(str.mData, index);
}
UTFString::size_type UTFString::find_last_not_of(code_point ch, size_type index) const {
    return mData.find_last_not_of(ch, index);
}
UTFString::size_type UTFString::find_last_not_of(char ch, size_type index) const {
    return mData.find_last_not_of(code_point(static_cast<unsigned char>(ch)), index);
}
UTFString::size_type UTFString::find_last_not_of(wchar_t ch, size_type index) const {
    return mData.find_last_not_of(_wideToUnits(ch), index);
}

UTFString& UTFString::operator+=(code_point ch) {
    push_back(ch);
    return *this;
}
UTFString& UTFString::operator+=(wchar_t ch) {
    push_back(ch);
    return *this;
}
UTFString& UTFString::operator+=(unicode_char ch) {
    // May add two units, so the size can grow by more than one.
    push_back(ch);
    return *this;
}
UTFString& UTFString::operator+=(char ch) {
    push_back(ch);
    return *this;
}

// ---------------------------------------------------------------- characters

UTFString::size_type UTFString::length_Characters() const {
    size_type chars = 0;
    const size_type n = mData.size();
    for (size_type i = 0; i < n; ++chars) {
        // Two units count as one character only when both halves are there; an unpaired surrogate
        // counts by itself. The units 0x61 0xD83D 0xDE00 give 2.
        if (_utf16_surrogate_lead(mData[i]) && i + 1 < n && _utf16_surrogate_follow(mData[i + 1]))
            i += 2;
        else
            i += 1;
    }
    return chars;
}

UTFString::unicode_char UTFString::getChar(size_type loc) const {
    checkIndex(loc, mData.size(), "UTFString::getChar: index out of range");
    // The terminating 0 follows the last unit, so reading a second unit stays inside the buffer.
    unicode_char uc;
    // loc is a unit position. If it falls on the second half of a pair, that half is returned as
    // it stands.
    _utf16_to_utf32(mData.c_str() + loc, uc);
    return uc;
}

// Returns the change in length, -1, 0 or 1, by which callers must shift positions behind loc.
int UTFString::setChar(size_type loc, unicode_char ch) {
    checkIndex(loc, mData.size(), "UTFString::setChar: index out of range");
    // If loc is the start of a pair, the whole pair is replaced, not just its first half.
    const bool pair = _utf16_surrogate_lead(mData[loc]) && loc + 1 < mData.size() &&
                      _utf16_surrogate_follow(mData[loc + 1]);
    code_point units[2];
    const size_t len = _utf32_to_utf16(ch, units);
    if (len == 1) {
        mData[loc] = units[0];
        if (pair) {
            // The second half has no partner any more and must go, or it would remain as a stray
            // character.
            mData.erase(loc + 1, 1);
            return -1;
        }
        return 0;
    }
    mData[loc] = units[0];
    if (pair) {
        mData[loc + 1] = units[1];
        return 0;
    }
    // One unit grows into two, so everything after loc moves up by one.
    mData.insert(loc + 1, 1, units[1]);
    return 1;
}

bool UTFString::inString(unicode_char ch) const {
    const size_type n = mData.size();
    for (size_type i = 0; i < n;) {
        unicode_char uc;
        // Moves by whole characters, so a surrogate value is not found inside a valid pair.
        i += _utf16_to_utf32(mData.c_str() + i, uc);
        if (uc == ch) return true;
    }
    return false;
}

// ---------------------------------------------------------------- conversions

const std::string& UTFString::asUTF8() const {
    // The returned reference shows the text as of this call. The next asUTF8 overwrites it and
    // another kind of conversion clears it. As a const call writes to the string, threads sharing
    // it need a lock.
    _load_buffer(BT_STRING);
    const code_point* const begin = mData.c_str();
    const code_point* const end = begin + mData.size();
    // First pass sizes the buffer exactly; the second writes through a pointer.
    size_t bytes = 0;
    for (const code_point* p = begin; p < end;) {
        const code_point u = *p;
        if (u < 0x80) {
            bytes += 1;
            ++p;
        } else if (u < 0x800) {
            bytes += 2;
            ++p;
        } else {
            unicode_char uc;
            const size_t n = utf16Decode(p, uc);
            p += n;
            // A pair takes four bytes, and a lone unit from 0x800 on takes three. This must agree
            // with utf8EncodeSmall, or the second pass would write a different length than was
            // reserved.
            bytes += n == 2 ? 4 : 3;
        }
    }
    mBufferUTF8.assign(bytes, '\0');
    // With no text this points to the terminator and the loop below does not run.
    unsigned char* o = reinterpret_cast<unsigned char*>(&mBufferUTF8[0]);
    for (const code_point* p = begin; p < end;) {
        if (*p < 0x80) {
            *o++ = static_cast<unsigned char>(*p++);
            continue;
        }
        unicode_char uc;
        p += utf16Decode(p, uc);
        // A value decoded from UTF-16 is at most 0x10FFFF, which meets the precondition of
        // utf8EncodeSmall.
        o += utf8EncodeSmall(uc, o);
    }
    return mBufferUTF8;
}

// The pointer leads into the conversion buffer, so it ends with the string or with the next
// conversion; copy the text to keep it.
const char* UTFString::asUTF8_c_str() const { return asUTF8().c_str(); }

const std::wstring& UTFString::asWStr() const {
    _load_buffer(BT_WSTRING);
    mBufferWide.clear();
    // A character takes at least one unit, so this is enough for the loop without growing.
    mBufferWide.reserve(mData.size());
    const code_point* p = mData.c_str();
    const code_point* const end = p + mData.size();
    while (p < end) {
        unicode_char uc;
        // A lead in the last place makes this read the terminating 0, which is not a trail, so p
        // stops exactly at end.
        p += utf16Decode(p, uc);
        mBufferWide.push_back(static_cast<wchar_t>(uc));
    }
    return mBufferWide;
}

const wchar_t* UTFString::asWStr_c_str() const { return asWStr().c_str(); }

const UTFString::utf32string& UTFString::asUTF32() const {
    _load_buffer(BT_UTF32STRING);
    mBufferUTF32.clear();
    // Enough in every case, since a pair becomes a single element.
    mBufferUTF32.reserve(mData.size());
    const code_point* p = mData.c_str();
    const code_point* const end = p + mData.size();
    while (p < end) {
        unicode_char uc;
        p += utf16Decode(p, uc);
        mBufferUTF32.push_back(uc);
    }
    return mBufferUTF32;
}

const UTFString::unicode_char* UTFString::asUTF32_c_str() const { return asUTF32().c_str(); }

// ---------------------------------------------------------------- iterators

namespace {
// The bound is tested first, so a lead in the last place, or a position at the end, gives false.
inline bool pairAt(const UTFString::dstring& d, size_t lead) {
    return lead + 1 < d.size() && UTFString::_utf16_surrogate_lead(d[lead]) &&
           UTFString::_utf16_surrogate_follow(d[lead + 1]);
}
} // namespace

UTFString::_fwd_iterator& UTFString::_fwd_iterator::moveNext() {
    // There is no bound check: at the end the position still grows by one, so callers have to stop
    // there.
    mPos += pairAt(mString->mData, mPos) ? 2 : 1;
    return *this;
}
UTFString::_fwd_iterator& UTFString::_fwd_iterator::movePrev() {
    // A pair can end here only if two units precede; the test also keeps mPos - 2 from wrapping.
    // The iterator must not stand at position 0.
    mPos -= (mPos >= 2 && pairAt(mString->mData, mPos - 2)) ? 2 : 1;
    return *this;
}
// At the end position getChar throws std::out_of_range.
UTFString::unicode_char UTFString::_fwd_iterator::getCharacter() const { return mString->getChar(mPos); }
// A result of 1 or -1 means that the string changed length, so other iterators behind this one no
// longer designate the same unit.
int UTFString::_fwd_iterator::setCharacter(unicode_char uc) { return mString->setChar(mPos, uc); }

UTFString::_const_fwd_iterator& UTFString::_const_fwd_iterator::moveNext() {
    // Unpaired surrogates are stepped over singly, in line with length_Characters.
    mPos += pairAt(mString->mData, mPos) ? 2 : 1;
    return *this;
}
UTFString::_const_fwd_iterator& UTFString::_const_fwd_iterator::movePrev() {
    mPos -= (mPos >= 2 && pairAt(mString->mData, mPos - 2)) ? 2 : 1;
    return *this;
}
UTFString::unicode_char UTFString::_const_fwd_iterator::getCharacter() const { return mString->getChar(mPos); }

namespace {
// Index of the first unit of the character that ends at the unit before `base`.
inline size_t charStartBefore(const UTFString::dstring& d, size_t base) {
    // base must be at least 1, or base - 1 would wrap.
    return (base >= 2 && pairAt(d, base - 2)) ? base - 2 : base - 1;
}
} // namespace

UTFString::_rev_iterator& UTFString::_rev_iterator::moveNext() {
    // The position is the one just after the character designated, so moving on means going
    // towards the start. From 3, with a pair in units 1 and 2, it becomes 1.
    mPos = charStartBefore(mString->mData, mPos);
    return *this;
}
UTFString::_rev_iterator& UTFString::_rev_iterator::movePrev() {
    // Moving back goes towards the end of the text, over a whole pair if one starts here.
    mPos += pairAt(mString->mData, mPos) ? 2 : 1;
    return *this;
}
UTFString::unicode_char UTFString::_rev_iterator::getCharacter() const {
    // Position 0 has no character before it, and charStartBefore would wrap there.
    if (mPos == 0) throw std::out_of_range("UTFString::_rev_iterator::getCharacter: at rend");
    return mString->getChar(charStartBefore(mString->mData, mPos));
}
int UTFString::_rev_iterator::setCharacter(unicode_char uc) {
    if (mPos == 0) throw std::out_of_range("UTFString::_rev_iterator::setCharacter: at rend");
    // Found before the change, because setChar can alter the units that the search looks at.
    const size_t start = charStartBefore(mString->mData, mPos);
    const int change = mString->setChar(start, uc);
    // Keep designating the last unit of the new character.
    mPos = start + _utf16_char_length(uc);
    return change;
}

UTFString::_const_rev_iterator& UTFString::_const_rev_iterator::moveNext() {
    // The same stepping as in the mutable iterator; the two must stay alike so that both visit the
    // same characters.
    mPos = charStartBefore(mString->mData, mPos);
    return *this;
}
UTFString::_const_rev_iterator& UTFString::_const_rev_iterator::movePrev() {
    mPos += pairAt(mString->mData, mPos) ? 2 : 1;
    return *this;
}
UTFString::unicode_char UTFString::_const_rev_iterator::getCharacter() const {
    // Checked first for the same reason as in _rev_iterator: there is nothing before position 0.
    if (mPos == 0) throw std::out_of_range("UTFString::_const_rev_iterator::getCharacter: at rend");
    return mString->getChar(charStartBefore(mString->mData, mPos));
}

// ---------------------------------------------------------------- streams

std::ostream& operator<<(std::ostream& os, const UTFString& s) { return os << s.asUTF8(); }

// Writes through the wide buffer, so references from an earlier asUTF8 on s lose their contents.
std::wostream& operator<<(std::wostream& os, const UTFString& s) { return os << s.asWStr(); }

} // namespace Zorv
