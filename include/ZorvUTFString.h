/**
 * @file ZorvUTFString.h
 * @brief Unicode text held as UTF-16 code units, with a character-level view and UTF-8/wide/UTF-32 conversions.
 */
#ifndef ZORV_UTFSTRING_H
#define ZORV_UTFSTRING_H

#include "ZorvPrerequisites.h"

#include <cstddef>
#include <iosfwd>
#include <iterator>
#include <stdexcept>
#include <string>

namespace Zorv {

/**
 * @brief Unicode text stored as UTF-16 code units.
 *
 * The code-unit operations behave like a standard string of 16-bit units (sizes and indices count units,
 * bad indices throw `std::out_of_range`). The character operations (`length_Characters`, `getChar`,
 * `setChar`, the iterators' `moveNext`/`movePrev`/`getCharacter`/`setCharacter`) combine a lead surrogate
 * followed by a trail surrogate into one code point; an unpaired surrogate stands for itself.
 *
 * 8-bit text is always decoded as UTF-8 (sequences of up to six bytes, code points below 2^31) after
 * verification; malformed text throws `invalid_data`.
 *
 * Wide characters: `wchar_t` is 32 bits wide on Linux, so a wide string holds code points, one per
 * character. Building from a wide string encodes each character as one or two UTF-16 units, and `asWStr`
 * gives back one wide character per character (a valid pair combined, an unpaired surrogate as itself).
 *
 * A single 8-bit character argument is stored as one code unit holding its unsigned byte value
 * (bytes above 127 read as Latin-1), not decoded as UTF-8.
 */
class ZORV_EXPORT UTFString {
public:
    typedef size_t size_type;
    /// One UTF-32 code point.
    typedef uint32 unicode_char;
    /// One UTF-16 code unit.
    typedef uint16 code_point;
    typedef code_point value_type;
    typedef std::basic_string<code_point> dstring;
    typedef std::basic_string<unicode_char> utf32string;

    static constexpr size_type npos = static_cast<size_type>(-1);

    /// Thrown for malformed UTF-8 input and for code points UTF-8 cannot hold.
    class ZORV_EXPORT invalid_data : public std::runtime_error {
    public:
        explicit invalid_data(const std::string& message) : std::runtime_error(message) {}
    };

    class _const_fwd_iterator;
    class _const_rev_iterator;

    /// Position in a string plus the string; the shared part of all four iterator kinds.
    class ZORV_EXPORT _base_iterator {
    public:
        typedef std::random_access_iterator_tag iterator_category;
        typedef code_point value_type;
        typedef ptrdiff_t difference_type;
        typedef code_point* pointer;
        typedef code_point& reference;

        _base_iterator() : mPos(0), mString(nullptr) {}

    protected:
        friend class UTFString;
        _base_iterator(size_type pos, UTFString* str) : mPos(pos), mString(str) {}

        // Forward iterators designate unit mPos; reverse iterators designate unit mPos - 1.
        size_type mPos;
        UTFString* mString;
    };

    /// Mutable forward iterator over code units, with character steps.
    class ZORV_EXPORT _fwd_iterator : public _base_iterator {
    public:
        _fwd_iterator() {}
        code_point& operator*() const { return mString->mData[mPos]; }
        code_point& operator[](ptrdiff_t n) const { return mString->mData[mPos + n]; }
        _fwd_iterator& operator++() { ++mPos; return *this; }
        _fwd_iterator operator++(int) { _fwd_iterator t = *this; ++mPos; return t; }
        _fwd_iterator& operator--() { --mPos; return *this; }
        _fwd_iterator operator--(int) { _fwd_iterator t = *this; --mPos; return t; }
        _fwd_iterator& operator+=(ptrdiff_t n) { mPos += n; return *this; }
        _fwd_iterator& operator-=(ptrdiff_t n) { mPos -= n; return *this; }
        _fwd_iterator operator+(ptrdiff_t n) const { _fwd_iterator t = *this; t.mPos += n; return t; }
        _fwd_iterator operator-(ptrdiff_t n) const { _fwd_iterator t = *this; t.mPos -= n; return t; }
        ptrdiff_t operator-(const _fwd_iterator& o) const { return ptrdiff_t(mPos) - ptrdiff_t(o.mPos); }
        bool operator==(const _fwd_iterator& o) const { return mString == o.mString && mPos == o.mPos; }
        bool operator!=(const _fwd_iterator& o) const { return !(*this == o); }
        bool operator<(const _fwd_iterator& o) const { return mPos < o.mPos; }
        bool operator<=(const _fwd_iterator& o) const { return mPos <= o.mPos; }
        bool operator>(const _fwd_iterator& o) const { return mPos > o.mPos; }
        bool operator>=(const _fwd_iterator& o) const { return mPos >= o.mPos; }

        /// Steps over one character: two units for a complete surrogate pair, else one.
        _fwd_iterator& moveNext();
        /// Steps back over one character: two units only when they form a complete pair.
        _fwd_iterator& movePrev();
        /// The code point that starts here; throws `std::out_of_range` at the end.
        unicode_char getCharacter() const;
        /// Replaces the character that starts here; returns the change in code units (-1, 0 or +1).
        int setCharacter(unicode_char uc);

    private:
        friend class UTFString;
        friend class _const_fwd_iterator;
        _fwd_iterator(size_type pos, UTFString* str) : _base_iterator(pos, str) {}
    };

    /// Constant forward iterator; built from a mutable one as well.
    class ZORV_EXPORT _const_fwd_iterator : public _base_iterator {
    public:
        typedef const code_point* pointer;
        typedef const code_point& reference;

        _const_fwd_iterator() {}
        _const_fwd_iterator(const _fwd_iterator& it) : _base_iterator(it.mPos, it.mString) {}
        const code_point& operator*() const { return mString->mData[mPos]; }
        const code_point& operator[](ptrdiff_t n) const { return mString->mData[mPos + n]; }
        _const_fwd_iterator& operator++() { ++mPos; return *this; }
        _const_fwd_iterator operator++(int) { _const_fwd_iterator t = *this; ++mPos; return t; }
        _const_fwd_iterator& operator--() { --mPos; return *this; }
        _const_fwd_iterator operator--(int) { _const_fwd_iterator t = *this; --mPos; return t; }
        _const_fwd_iterator& operator+=(ptrdiff_t n) { mPos += n; return *this; }
        _const_fwd_iterator& operator-=(ptrdiff_t n) { mPos -= n; return *this; }
        _const_fwd_iterator operator+(ptrdiff_t n) const { _const_fwd_iterator t = *this; t.mPos += n; return t; }
        _const_fwd_iterator operator-(ptrdiff_t n) const { _const_fwd_iterator t = *this; t.mPos -= n; return t; }
        ptrdiff_t operator-(const _const_fwd_iterator& o) const { return ptrdiff_t(mPos) - ptrdiff_t(o.mPos); }
        bool operator==(const _const_fwd_iterator& o) const { return mString == o.mString && mPos == o.mPos; }
        bool operator!=(const _const_fwd_iterator& o) const { return !(*this == o); }
        bool operator<(const _const_fwd_iterator& o) const { return mPos < o.mPos; }
        bool operator<=(const _const_fwd_iterator& o) const { return mPos <= o.mPos; }
        bool operator>(const _const_fwd_iterator& o) const { return mPos > o.mPos; }
        bool operator>=(const _const_fwd_iterator& o) const { return mPos >= o.mPos; }

        /// Steps over one character: two units for a complete surrogate pair, else one.
        _const_fwd_iterator& moveNext();
        /// Steps back over one character: two units only when they form a complete pair.
        _const_fwd_iterator& movePrev();
        /// The code point that starts here; throws `std::out_of_range` at the end.
        unicode_char getCharacter() const;

    private:
        friend class UTFString;
        _const_fwd_iterator(size_type pos, const UTFString* str)
            : _base_iterator(pos, const_cast<UTFString*>(str)) {}
    };

    /**
     * @brief Mutable reverse iterator: `++` moves towards the front.
     *
     * Its character view reads backwards: on the trail half of a complete pair, `getCharacter` gives the
     * pair's code point and `moveNext` steps over both halves.
     */
    class ZORV_EXPORT _rev_iterator : public _base_iterator {
    public:
        _rev_iterator() {}
        code_point& operator*() const { return mString->mData[mPos - 1]; }
        code_point& operator[](ptrdiff_t n) const { return mString->mData[mPos - 1 - n]; }
        _rev_iterator& operator++() { --mPos; return *this; }
        _rev_iterator operator++(int) { _rev_iterator t = *this; --mPos; return t; }
        _rev_iterator& operator--() { ++mPos; return *this; }
        _rev_iterator operator--(int) { _rev_iterator t = *this; ++mPos; return t; }
        _rev_iterator& operator+=(ptrdiff_t n) { mPos -= n; return *this; }
        _rev_iterator& operator-=(ptrdiff_t n) { mPos += n; return *this; }
        _rev_iterator operator+(ptrdiff_t n) const { _rev_iterator t = *this; t.mPos -= n; return t; }
        _rev_iterator operator-(ptrdiff_t n) const { _rev_iterator t = *this; t.mPos += n; return t; }
        ptrdiff_t operator-(const _rev_iterator& o) const { return ptrdiff_t(o.mPos) - ptrdiff_t(mPos); }
        bool operator==(const _rev_iterator& o) const { return mString == o.mString && mPos == o.mPos; }
        bool operator!=(const _rev_iterator& o) const { return !(*this == o); }
        bool operator<(const _rev_iterator& o) const { return mPos > o.mPos; }
        bool operator<=(const _rev_iterator& o) const { return mPos >= o.mPos; }
        bool operator>(const _rev_iterator& o) const { return mPos < o.mPos; }
        bool operator>=(const _rev_iterator& o) const { return mPos <= o.mPos; }

        /// Steps one character towards the front.
        _rev_iterator& moveNext();
        /// Steps one character towards the back.
        _rev_iterator& movePrev();
        /// The character that ends at the designated unit; throws `std::out_of_range` at `rend`.
        unicode_char getCharacter() const;
        /// Replaces the character that ends here; returns the change in code units (-1, 0 or +1).
        int setCharacter(unicode_char uc);

    private:
        friend class UTFString;
        friend class _const_rev_iterator;
        _rev_iterator(size_type base, UTFString* str) : _base_iterator(base, str) {}
    };

    /// Constant reverse iterator; built from a mutable one as well.
    class ZORV_EXPORT _const_rev_iterator : public _base_iterator {
    public:
        typedef const code_point* pointer;
        typedef const code_point& reference;

        _const_rev_iterator() {}
        _const_rev_iterator(const _rev_iterator& it) : _base_iterator(it.mPos, it.mString) {}
        const code_point& operator*() const { return mString->mData[mPos - 1]; }
        const code_point& operator[](ptrdiff_t n) const { return mString->mData[mPos - 1 - n]; }
        _const_rev_iterator& operator++() { --mPos; return *this; }
        _const_rev_iterator operator++(int) { _const_rev_iterator t = *this; --mPos; return t; }
        _const_rev_iterator& operator--() { ++mPos; return *this; }
        _const_rev_iterator operator--(int) { _const_rev_iterator t = *this; ++mPos; return t; }
        _const_rev_iterator& operator+=(ptrdiff_t n) { mPos -= n; return *this; }
        _const_rev_iterator& operator-=(ptrdiff_t n) { mPos += n; return *this; }
        _const_rev_iterator operator+(ptrdiff_t n) const { _const_rev_iterator t = *this; t.mPos -= n; return t; }
        _const_rev_iterator operator-(ptrdiff_t n) const { _const_rev_iterator t = *this; t.mPos += n; return t; }
        ptrdiff_t operator-(const _const_rev_iterator& o) const { return ptrdiff_t(o.mPos) - ptrdiff_t(mPos); }
        bool operator==(const _const_rev_iterator& o) const { return mString == o.mString && mPos == o.mPos; }
        bool operator!=(const _const_rev_iterator& o) const { return !(*this == o); }
        bool operator<(const _const_rev_iterator& o) const { return mPos > o.mPos; }
        bool operator<=(const _const_rev_iterator& o) const { return mPos >= o.mPos; }
        bool operator>(const _const_rev_iterator& o) const { return mPos < o.mPos; }
        bool operator>=(const _const_rev_iterator& o) const { return mPos <= o.mPos; }

        /// Steps one character towards the front.
        _const_rev_iterator& moveNext();
        /// Steps one character towards the back.
        _const_rev_iterator& movePrev();
        /// The character that ends at the designated unit; throws `std::out_of_range` at `rend`.
        unicode_char getCharacter() const;

    private:
        friend class UTFString;
        _const_rev_iterator(size_type base, const UTFString* str)
            : _base_iterator(base, const_cast<UTFString*>(str)) {}
    };

    typedef _fwd_iterator iterator;
    typedef _const_fwd_iterator const_iterator;
    typedef _rev_iterator reverse_iterator;
    typedef _const_rev_iterator const_reverse_iterator;

    // ---- construction and assignment ----
    UTFString();
    UTFString(const UTFString& copy);
    /// Takes the code units; the conversion buffer stays behind.
    UTFString(UTFString&& other) noexcept;
    UTFString(const UTFString& copy, size_type index, size_type length = npos);
    UTFString(size_type length, const code_point& ch);
    UTFString(const code_point* str);
    UTFString(const code_point* str, size_type length);
    UTFString(const wchar_t* w_str);
    UTFString(const wchar_t* w_str, size_type length);
    UTFString(const std::wstring& wstr);
    /// Decodes UTF-8; throws `invalid_data` for malformed text.
    UTFString(const char* c_str);
    /// Decodes `length` bytes of UTF-8; throws `invalid_data` for malformed text.
    UTFString(const char* c_str, size_type length);
    /// Decodes UTF-8; throws `invalid_data` for malformed text.
    UTFString(const std::string& str);
    ~UTFString();

    UTFString& operator=(const UTFString& s);
    UTFString& operator=(UTFString&& s) noexcept;
    UTFString& operator=(code_point ch);
    UTFString& operator=(wchar_t ch);
    UTFString& operator=(char ch);

    UTFString& assign(const UTFString& str);
    UTFString& assign(const UTFString& str, size_type index, size_type len = npos);
    UTFString& assign(size_type num, const code_point& ch);
    UTFString& assign(const code_point* str);
    UTFString& assign(const code_point* str, size_type num);
    UTFString& assign(const wchar_t* w_str);
    UTFString& assign(const wchar_t* w_str, size_type num);
    UTFString& assign(const std::wstring& wstr);
    UTFString& assign(size_type num, wchar_t ch);
    /// Verifies, clears, reserves, then decodes; on `invalid_data` the string is left unchanged.
    UTFString& assign(const std::string& str);
    UTFString& assign(const char* c_str);
    UTFString& assign(const char* c_str, size_type num);
    UTFString& assign(size_type num, char ch);
    UTFString& assign(const_iterator start, const_iterator end);

    // ---- code-unit container operations ----
    size_type size() const { return mData.size(); }
    size_type length() const { return mData.size(); }
    size_type max_size() const { return mData.max_size(); }
    size_type capacity() const { return mData.capacity(); }
    bool empty() const { return mData.empty(); }
    void reserve(size_type size) { mData.reserve(size); }
    void resize(size_type num, const code_point& val = 0) { mData.resize(num, val); }
    void swap(UTFString& from);
    void clear() { mData.clear(); }
    /// The code units followed by a terminating 0.
    const code_point* c_str() const { return mData.c_str(); }
    const code_point* data() const { return mData.data(); }
    UTFString substr(size_type index = 0, size_type num = npos) const;

    /// The code unit at `loc`; throws `std::out_of_range` when `loc >= size()`.
    code_point& at(size_type loc) { return mData.at(loc); }
    const code_point& at(size_type loc) const { return mData.at(loc); }
    /// Unchecked access to one code unit.
    code_point& operator[](size_type index) { return mData[index]; }
    const code_point& operator[](size_type index) const { return mData[index]; }

    iterator begin() { return iterator(0, this); }
    const_iterator begin() const { return const_iterator(0, this); }
    iterator end() { return iterator(mData.size(), this); }
    const_iterator end() const { return const_iterator(mData.size(), this); }
    reverse_iterator rbegin() { return reverse_iterator(mData.size(), this); }
    const_reverse_iterator rbegin() const { return const_reverse_iterator(mData.size(), this); }
    reverse_iterator rend() { return reverse_iterator(0, this); }
    const_reverse_iterator rend() const { return const_reverse_iterator(0, this); }

    UTFString& append(const UTFString& str);
    UTFString& append(const UTFString& str, size_type index, size_type len);
    UTFString& append(const code_point* str);
    UTFString& append(const code_point* str, size_type num);
    UTFString& append(size_type num, code_point ch);
    UTFString& append(const wchar_t* w_str);
    UTFString& append(const wchar_t* w_str, size_type num);
    UTFString& append(size_type num, wchar_t ch);
    UTFString& append(const char* c_str);
    UTFString& append(const char* c_str, size_type num);
    UTFString& append(size_type num, char ch);

    /// Appends one code unit.
    void push_back(code_point val) { mData.push_back(val); }
    /// Appends one code point as one or two code units.
    void push_back(unicode_char val);
    /// Appends one wide character (a code point) as one or two code units.
    void push_back(wchar_t val);
    /// Appends the byte's value as one code unit.
    void push_back(char val);

    UTFString& insert(size_type index, const UTFString& str);
    UTFString& insert(size_type index1, const UTFString& str, size_type index2, size_type num);
    UTFString& insert(size_type index, const code_point* str);
    UTFString& insert(size_type index, const code_point* str, size_type num);
    UTFString& insert(size_type index, size_type num, code_point ch);
    UTFString& insert(size_type index, const wchar_t* w_str);
    UTFString& insert(size_type index, const wchar_t* w_str, size_type num);
    UTFString& insert(size_type index, size_type num, wchar_t ch);
    UTFString& insert(size_type index, const char* c_str);
    UTFString& insert(size_type index, const char* c_str, size_type num);
    UTFString& insert(size_type index, size_type num, char ch);
    /// Inserts one code unit before `i`; returns an iterator to it.
    iterator insert(iterator i, const code_point& ch);
    void insert(iterator i, size_type num, const code_point& ch);
    void insert(iterator i, size_type num, const wchar_t& ch);
    void insert(iterator i, size_type num, const char& ch);

    UTFString& erase(size_type index = 0, size_type num = npos);
    /// Erases one code unit; returns the iterator after it.
    iterator erase(iterator loc);
    /// Erases [start, end); returns the iterator after the erased range.
    iterator erase(iterator start, iterator end);

    UTFString& replace(size_type index1, size_type num1, const UTFString& str);
    UTFString& replace(size_type index1, size_type num1, const UTFString& str, size_type index2, size_type num2);
    UTFString& replace(size_type index1, size_type num1, const code_point* str, size_type num2 = npos);
    UTFString& replace(size_type index1, size_type num1, size_type num2, code_point ch);
    UTFString& replace(size_type index1, size_type num1, const wchar_t* w_str, size_type num2 = npos);
    UTFString& replace(size_type index1, size_type num1, size_type num2, wchar_t ch);
    UTFString& replace(size_type index1, size_type num1, const char* c_str, size_type num2 = npos);
    UTFString& replace(size_type index1, size_type num1, size_type num2, char ch);
    UTFString& replace(iterator start, iterator end, const UTFString& str);
    UTFString& replace(iterator start, iterator end, size_type num, code_point ch);
    UTFString& replace(iterator start, iterator end, size_type num, wchar_t ch);
    UTFString& replace(iterator start, iterator end, size_type num, char ch);

    /// Compares code units like a standard string: negative, 0 or positive.
    int compare(const UTFString& str) const;
    int compare(const code_point* str) const;
    int compare(const wchar_t* w_str) const;
    int compare(const char* c_str) const;
    int compare(size_type index, size_type length, const UTFString& str) const;
    int compare(size_type index, size_type length, const UTFString& str, size_type index2, size_type length2) const;
    int compare(size_type index, size_type length, const code_point* str, size_type length2) const;
    int compare(size_type index, size_type length, const wchar_t* w_str, size_type length2) const;
    int compare(size_type index, size_type length, const char* c_str, size_type length2) const;

    // Searches work on code units and return `npos` when nothing is found. The wide and 8-bit
    // arguments are converted to code units first (a wide character may become a pair).
    size_type find(const UTFString& str, size_type index = 0) const;
    size_type find(const code_point* cp_str, size_type index, size_type length) const;
    size_type find(const char* c_str, size_type index, size_type length) const;
    size_type find(const wchar_t* w_str, size_type index, size_type length) const;
    size_type find(char ch, size_type index = 0) const;
    size_type find(code_point ch, size_type index = 0) const;
    size_type find(wchar_t ch, size_type index = 0) const;
    size_type find(unicode_char ch, size_type index = 0) const;

    size_type rfind(const UTFString& str, size_type index = npos) const;
    size_type rfind(const code_point* cp_str, size_type index, size_type num) const;
    size_type rfind(const char* c_str, size_type index, size_type num) const;
    size_type rfind(const wchar_t* w_str, size_type index, size_type num) const;
    size_type rfind(char ch, size_type index = npos) const;
    size_type rfind(code_point ch, size_type index = npos) const;
    size_type rfind(wchar_t ch, size_type index = npos) const;
    size_type rfind(unicode_char ch, size_type index = npos) const;

    size_type find_first_of(const UTFString& str, size_type index = 0) const;
    size_type find_first_of(code_point ch, size_type index = 0) const;
    size_type find_first_of(char ch, size_type index = 0) const;
    size_type find_first_of(wchar_t ch, size_type index = 0) const;
    size_type find_first_not_of(const UTFString& str, size_type index = 0) const;
    size_type find_first_not_of(code_point ch, size_type index = 0) const;
    size_type find_first_not_of(char ch, size_type index = 0) const;
    size_type find_first_not_of(wchar_t ch, size_type index = 0) const;
    size_type find_last_of(const UTFString& str, size_type index = npos) const;
    size_type find_last_of(code_point ch, size_type index = npos) const;
    size_type find_last_of(char ch, size_type index = npos) const;
    size_type find_last_of(wchar_t ch, size_type index = npos) const;
    size_type find_last_not_of(const UTFString& str, size_type index = npos) const;
    size_type find_last_not_of(code_point ch, size_type index = npos) const;
    size_type find_last_not_of(char ch, size_type index = npos) const;
    size_type find_last_not_of(wchar_t ch, size_type index = npos) const;

    UTFString& operator+=(const UTFString& s) { return append(s); }
    UTFString& operator+=(code_point ch);
    UTFString& operator+=(wchar_t ch);
    UTFString& operator+=(unicode_char ch);
    UTFString& operator+=(char ch);

    bool operator<(const UTFString& right) const { return compare(right) < 0; }
    bool operator<=(const UTFString& right) const { return compare(right) <= 0; }
    bool operator>(const UTFString& right) const { return compare(right) > 0; }
    bool operator>=(const UTFString& right) const { return compare(right) >= 0; }
    bool operator==(const UTFString& right) const { return compare(right) == 0; }
    bool operator!=(const UTFString& right) const { return !operator==(right); }

    // ---- character operations ----
    /// Number of characters: a complete surrogate pair counts once.
    size_type length_Characters() const;
    /**
     * @brief The code point at code unit `loc`: the pair's code point on the lead half of a complete
     * pair, else the unit itself. Throws `std::out_of_range` when `loc >= size()`.
     */
    unicode_char getChar(size_type loc) const;
    /**
     * @brief Replaces the character at code unit `loc` with `ch`.
     * @return the change in code units: -1 (a pair became one unit), 0 or +1 (one unit became a pair).
     * Throws `std::out_of_range` when `loc >= size()`.
     */
    int setChar(size_type loc, unicode_char ch);
    /// Whether the string holds the character `ch` (a supplementary one as its complete pair).
    bool inString(unicode_char ch) const;

    // ---- conversions; each rebuilds the buffer of its kind, which lives until the next conversion ----
    /// The text as UTF-8; throws `invalid_data` only for values UTF-8 cannot hold (never from UTF-16).
    const std::string& asUTF8() const;
    const char* asUTF8_c_str() const;
    /// One wide character per character.
    const std::wstring& asWStr() const;
    const wchar_t* asWStr_c_str() const;
    /// One code point per character.
    const utf32string& asUTF32() const;
    const unicode_char* asUTF32_c_str() const;

    operator std::string() const { return asUTF8(); }
    operator std::wstring() const { return asWStr(); }

    // ---- static helpers ----
    /// True unless `cp` is a surrogate (0xD800-0xDFFF).
    static bool _utf16_independent_char(code_point cp);
    /// True for a lead surrogate (0xD800-0xDBFF).
    static bool _utf16_surrogate_lead(code_point cp);
    /// True for a trail surrogate (0xDC00-0xDFFF).
    static bool _utf16_surrogate_follow(code_point cp);
    /// 2 for a lead surrogate, else 1.
    static size_t _utf16_char_length(code_point cp);
    /// 1 below 0x10000, else 2.
    static size_t _utf16_char_length(unicode_char uc);
    /**
     * @brief Decodes one character; returns the units used (1 or 2).
     *
     * `in_cp[1]` is read only when `in_cp[0]` is a lead surrogate, so a lead at the end of a
     * 0-terminated buffer is safe.
     */
    static size_t _utf16_to_utf32(const code_point in_cp[2], unicode_char& out_uc);
    /// Encodes one code point; returns the units written (1 or 2).
    static size_t _utf32_to_utf16(const unicode_char& in_uc, code_point out_cp[2]);

    /// False only for continuation bytes (0x80-0xBF).
    static bool _utf8_start_char(unsigned char cp);
    /// Sequence length announced by a lead byte; throws `invalid_data` for other bytes.
    static size_t _utf8_char_length(unsigned char cp);
    /// Bytes needed for `uc`; throws `invalid_data` from 0x80000000.
    static size_t _utf8_char_length(unicode_char uc);
    /**
     * @brief Decodes one UTF-8 sequence; returns the bytes used.
     *
     * Stops at the first byte that is not a continuation byte (throwing `invalid_data`), so it never reads
     * past the terminating 0 of a terminated buffer.
     */
    static size_t _utf8_to_utf32(const unsigned char in_cp[6], unicode_char& out_uc);
    /// Encodes one code point; returns the bytes written (1 to 6); throws `invalid_data` from 0x80000000.
    static size_t _utf32_to_utf8(const unicode_char& in_uc, unsigned char out_cp[6]);

    /// Checks UTF-8 text and counts its characters; throws `invalid_data` for malformed text.
    static size_type _verifyUTF8(const unsigned char* c_str);
    static size_type _verifyUTF8(const std::string& str);

private:
    enum BufferType { BT_NONE, BT_STRING, BT_WSTRING, BT_UTF32STRING };

    void _load_buffer(BufferType type) const;
    void _decodeUTF8(const char* bytes, size_type count);
    static dstring _wideToUnits(const wchar_t* w_str, size_type count);
    static dstring _wideToUnits(wchar_t ch);

    dstring mData;
    // Only the buffer of the latest conversion kind is kept; the others are released.
    mutable BufferType mBufferType;
    mutable std::string mBufferUTF8;
    mutable std::wstring mBufferWide;
    mutable utf32string mBufferUTF32;
};

inline UTFString operator+(const UTFString& s1, const UTFString& s2) {
    UTFString r(s1);
    r.append(s2);
    return r;
}
inline UTFString operator+(const UTFString& s1, UTFString::code_point c) {
    UTFString r(s1);
    r.push_back(c);
    return r;
}
inline UTFString operator+(const UTFString& s1, UTFString::unicode_char c) {
    UTFString r(s1);
    r.push_back(c);
    return r;
}
inline UTFString operator+(const UTFString& s1, char c) {
    UTFString r(s1);
    r.push_back(c);
    return r;
}
inline UTFString operator+(const UTFString& s1, wchar_t c) {
    UTFString r(s1);
    r.push_back(c);
    return r;
}

inline void swap(UTFString& a, UTFString& b) { a.swap(b); }

/// Writes the text as UTF-8.
ZORV_EXPORT std::ostream& operator<<(std::ostream& os, const UTFString& s);
/// Writes one wide character per character.
ZORV_EXPORT std::wostream& operator<<(std::wostream& os, const UTFString& s);

} // namespace Zorv

#endif
