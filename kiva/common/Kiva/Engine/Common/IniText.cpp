/*
 * Implements one ini parser as templates over the character type: Reader walks the text, and Rules
 * supplies what differs between 8-bit and 16-bit texts. A lookup goes through find, which steps
 * from header to header with nextHeader and, once a section name matches, hands the position
 * behind that header line to findKey. NextSection and GetSectionValue offer the same two halves
 * separately, so a caller can keep the keys pointer and skip the header search. Nothing is cached
 * between calls, and the pointers handed back point into the caller's text, which has to stay
 * alive and unchanged while they are used.
 */
#include <Kiva/Engine/Common/IniText.h>

#include <cstddef>
#include <cstdio>
#include <cstring>

#include <plat/text/Cp932.h>

namespace Varn::Kiva::Engine::Common {
namespace {

template <class C>
struct Rules;

template <>
struct Rules<char> {
    // Goes through unsigned char so that high bytes give 128-255, not negative values, where char
    // is signed.
    static unsigned code(char c) { return static_cast<unsigned char>(c); }
    // With 128-255 as blanks, a UTF-8 byte order mark before the first header is skipped. Such
    // bytes are also stripped from both ends of a value, while those between ASCII characters
    // stay.
    static bool blank(unsigned c) { return c <= 32 || c >= 128; }
    // 0 is refused too, which stops headerEnd and separator at the end of the text. A tab is
    // refused although it is a blank, so a line with a tab between the key and its '=' is not
    // taken as a key line.
    static bool refusedInName(unsigned c) { return c < 32 || c > 127 || c == ';' || c == '#'; }
    static bool fits(std::size_t length, std::uint32_t outSize) { return length + 1 <= outSize; }
    static bool canClear(std::uint32_t outSize) { return outSize != 0; }
};

template <>
struct Rules<char16_t> {
    static unsigned code(char16_t c) { return c; }
    static bool blank(unsigned c) { return c <= 32; }
    static bool refusedInName(unsigned c) { return c < 32 || c == ';' || c == '#'; }
    // Room for the terminator and one more character.
    static bool fits(std::size_t length, std::uint32_t outSize) {
        // Three characters need 2 * 3 + 4 = 10 bytes, although only 8 are written. The 64-bit
        // product cannot wrap where size_t has 32 bits.
        return 2 * std::uint64_t(length) + 4 <= outSize;
    }
    static bool canClear(std::uint32_t outSize) { return outSize >= 2; }
};

bool isLineEnd(unsigned c) {
    return c == 0 || c == '\r' || c == '\n';
}

unsigned fold(unsigned c) {
    return (c >= 'A' && c <= 'Z') ? c + ('a' - 'A') : c;
}

template <class C>
struct Reader {
    using R = Rules<C>;

    // Stops on the line end itself, not behind it, so a second call there does not move;
    // skipToSignificant does the stepping over.
    static const C* toLineEnd(const C* p) {
        while (!isLineEnd(R::code(*p))) ++p;
        return p;
    }

    // Next significant character, or null at the end of the text.
    static const C* skipToSignificant(const C* p) {
        for (;;) {
            unsigned c = R::code(*p);
            if (c == 0) return nullptr;
            if (c == ';' || c == '#') {
                p = toLineEnd(p);
            } else if (R::blank(c) || c == '\r' || c == '\n') {
                ++p;
            } else {
                return p;
            }
        }
    }

    // Only the end is trimmed here, whereas names in the text are trimmed at both ends, so a
    // wanted name with a leading blank matches nothing.
    static std::size_t lengthWithoutTrailingBlanks(const C* s) {
        if (!s) return 0;
        std::size_t n = 0;
        while (s[n]) ++n;
        while (n > 0 && R::blank(R::code(s[n - 1]))) --n;
        return n;
    }

    static void trim(const C*& begin, const C*& end) {
        while (begin < end && R::blank(R::code(*begin))) ++begin;
        while (end > begin && R::blank(R::code(end[-1]))) --end;
    }

    static bool sameName(const C* begin, const C* end, const C* wanted, std::size_t wantedLength) {
        if (std::size_t(end - begin) != wantedLength) return false;
        for (std::size_t i = 0; i < wantedLength; ++i) {
            if (fold(R::code(begin[i])) != fold(R::code(wanted[i]))) return false;
        }
        return true;
    }

    // A name walk answers true even when the name does not fit; a value copy does not.
    static bool copy(const C* begin, const C* end, C* out, std::uint32_t outSize, bool isValue) {
        std::size_t length = std::size_t(end - begin);
        // A null out arrives here with outSize 0, where nothing fits: a name walk then still tells
        // whether the index exists, while a value lookup fails.
        if (!R::fits(length, outSize)) return !isValue;
        for (std::size_t i = 0; i < length; ++i) out[i] = begin[i];
        out[length] = 0;
        return true;
    }

    // Scans from just after a '[' to the first character that ends a header: the ']' of a
    // valid header, or a refused character (line ends included) of an invalid one.
    static const C* headerEnd(const C* p) {
        while (R::code(*p) != ']' && !R::refusedInName(R::code(*p))) ++p;
        return p;
    }

    static const C* separator(const C* p) {
        while (R::code(*p) != '=' && R::code(*p) != ':' && !R::refusedInName(R::code(*p))) ++p;
        return p;
    }

    static bool find(const C* section, std::int32_t sectionIndex, const C* key, std::int32_t keyIndex, C* out,
                     std::uint32_t outSize, const C* text) {
        if (!out) outSize = 0;
        if (R::canClear(outSize)) out[0] = 0;
        if (!text) return false;
        const std::size_t sectionLength = lengthWithoutTrailingBlanks(section);
        const std::size_t keyLength = lengthWithoutTrailingBlanks(key);
        const bool sectionByIndex = sectionIndex >= 0;
        const bool keyByIndex = keyIndex >= 0;
        if (!sectionByIndex && sectionLength == 0) return false;
        if (!sectionByIndex && !keyByIndex && keyLength == 0) return false;

        // The section: the first header of the wanted name, or the index-th header.
        const C* p = text;
        std::int32_t headerNumber = 0;
        for (const C *begin, *end;; p = toLineEnd(p)) {
            p = nextHeader(p, &begin, &end);
            if (!p) return false;
            if (sectionByIndex) {
                // A section index answers with the section's own name and ignores key and
                // keyIndex. Only valid headers count, from 0, and repeated names count each time.
                if (headerNumber == sectionIndex) return copy(begin, end, out, outSize, false);
            } else if (sameName(begin, end, section, sectionLength)) {
                // The rest of the header line is dropped: in "[a] x = 1", x is not a key of a.
                p = toLineEnd(end);
                break;
            }
            ++headerNumber;
        }

        return findKey(p, key, keyLength, keyIndex, out, outSize);
    }

    // The keys from p, up to the next line that opens with '[' (a header or not).
    static bool findKey(const C* p, const C* key, std::size_t keyLength, std::int32_t keyIndex, C* out,
                        std::uint32_t outSize) {
        const bool keyByIndex = keyIndex >= 0;
        std::int32_t keyNumber = 0;
        for (;;) {
            p = skipToSignificant(p);
            // An invalid header such as "[b;c]" also closes the section. Since nextHeader passes
            // over it, the keys below it belong to no section until the next valid header.
            if (!p || R::code(*p) == '[') return false;
            // The first of '=' and ':' splits the line: "a:b=c" has the name "a" and the value
            // "b=c".
            const C* sep = separator(p);
            if (R::code(*sep) == '=' || R::code(*sep) == ':') {
                const C* begin = p;
                const C* end = sep;
                trim(begin, end);
                if (keyByIndex) {
                    if (keyNumber == keyIndex) return copy(begin, end, out, outSize, false);
                } else if (sameName(begin, end, key, keyLength)) {
                    // The value ends at the first comment sign, with no quoting or escape: "max =
                    // 10 ; limit" gives "10". An empty value is found and answers true if its
                    // terminator fits. The first key of a name wins, because the walk returns
                    // here.
                    const C* value = sep + 1;
                    const C* valueEnd = value;
                    while (!isLineEnd(R::code(*valueEnd)) && R::code(*valueEnd) != ';' &&
                           R::code(*valueEnd) != '#')
                        ++valueEnd;
                    trim(value, valueEnd);
                    return copy(value, valueEnd, out, outSize, true);
                }
                // Counts lines that have a separator, whatever their name: "= 5" takes an index
                // with an empty name, while a line without a separator takes none.
                ++keyNumber;
            }
            p = toLineEnd(p);
        }
    }

    // The next valid header from p: its name into out, its keys' start into *keys; null at the end.
    static const C* nextSection(const C* p, C* out, std::uint32_t outSize, const C** keys) {
        if (!out) outSize = 0;
        if (R::canClear(outSize)) out[0] = 0;
        if (!p) return nullptr;
        const C *begin, *end;
        p = nextHeader(p, &begin, &end);
        if (!p) return nullptr;
        // The result is ignored on purpose of the walk: a name that does not fit leaves out empty
        // and the walk goes on. "[]" also gives an empty name, so an empty out alone does not tell
        // the two apart.
        copy(begin, end, out, outSize, false);
        *keys = toLineEnd(end);
        return *keys;
    }

    // The next valid header line from p: its trimmed name in [*begin, *end) and the line's
    // start, or null at the end of the text. *end stays on the header's line, before its end.
    static const C* nextHeader(const C* p, const C** begin, const C** end) {
        for (; p; p = toLineEnd(p)) {
            p = skipToSignificant(p);
            if (!p) return nullptr;
            if (R::code(*p) != '[') continue;
            const C* close = headerEnd(p + 1);
            if (R::code(*close) != ']') continue;
            *begin = p + 1;
            *end = close;
            trim(*begin, *end);
            return p;
        }
        return nullptr;
    }
};

}  // namespace

bool IniText::Find(const char* section, std::int32_t sectionIndex, const char* key, std::int32_t keyIndex,
                   char* out, std::uint32_t outSize, const char* text) {
    return Reader<char>::find(section, sectionIndex, key, keyIndex, out, outSize, text);
}

bool IniText::GetValue(const char* section, const char* key, char* out, std::uint32_t outSize,
                       const char* text) {
    return Find(section, -1, key, -1, out, outSize, text);
}

bool IniText::GetSectionName(std::int32_t index, char* out, std::uint32_t outSize, const char* text) {
    return Find(nullptr, index, nullptr, -1, out, outSize, text);
}

const char* IniText::NextSection(const char* from, char* out, std::uint32_t outSize, const char** keys) {
    // Stands in for a null keys, since nextSection writes through the pointer whenever it finds a
    // header.
    const char* none = nullptr;
    return Reader<char>::nextSection(from, out, outSize, keys ? keys : &none);
}

bool IniText::GetSectionValue(const char* keys, const char* key, char* out, std::uint32_t outSize) {
    // Repeats the clearing that find does, because this path enters at findKey, which leaves out
    // untouched when the key is absent.
    if (!out) outSize = 0;
    if (outSize != 0) out[0] = 0;
    const std::size_t keyLength = Reader<char>::lengthWithoutTrailingBlanks(key);
    if (!keys || keyLength == 0) return false;
    return Reader<char>::findKey(keys, key, keyLength, -1, out, outSize);
}

bool IniTextWide::Find(const char16_t* section, std::int32_t sectionIndex, const char16_t* key,
                       std::int32_t keyIndex, char16_t* out, std::uint32_t outSize, const char16_t* text) {
    return Reader<char16_t>::find(section, sectionIndex, key, keyIndex, out, outSize, text);
}

bool IniTextWide::GetSectionName(std::int32_t index, char16_t* out, std::uint32_t outSize,
                                 const char16_t* text) {
    return Find(nullptr, index, nullptr, -1, out, outSize, text);
}

bool IniTextWide::GetKeyName(const char16_t* section, std::int32_t keyIndex, char16_t* out,
                             std::uint32_t outSize, const char16_t* text) {
    return Find(section, -1, nullptr, keyIndex, out, outSize, text);
}

bool IniTextWide::GetValue(const char16_t* section, const char16_t* key, char16_t* out, std::uint32_t outSize,
                           const char16_t* text) {
    return Find(section, -1, key, -1, out, outSize, text);
}

bool IniText::FindUnreadableText(const char* bytes, std::uint32_t size, char* out, std::uint32_t outSize) {
    if (out && outSize) out[0] = 0;
    if (!bytes || size == 0) return false;
    const void* nul = std::memchr(bytes, 0, size);
    const std::size_t utf8 = plat::text::utf8Prefix(bytes, nul ? std::size_t(static_cast<const char*>(nul) - bytes) : size);
    // The NUL is reported only if the readable prefix reaches it. With a bad byte at offset 5 and
    // a NUL at 12, the message names the byte at 5.
    if (nul && utf8 == std::size_t(static_cast<const char*>(nul) - bytes)) {
        if (out && outSize) std::snprintf(out, outSize, "holds a NUL byte at offset %zu", utf8);
        return true;
    }
    if (utf8 == size) return false;
    if (out && outSize)
        std::snprintf(out, outSize, "is not UTF-8 text (byte 0x%02x at offset %zu)",
                      unsigned(static_cast<unsigned char>(bytes[utf8])), utf8);
    return true;
}

}  // namespace Varn::Kiva::Engine::Common
