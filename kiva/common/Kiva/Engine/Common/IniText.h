// Readers of ini-style texts held in memory: IniText for 8-bit texts, IniTextWide for
// UTF-16 texts. Stateless; every lookup walks the NUL-terminated text from its start and
// never changes it, so any thread may read a text that nobody changes meanwhile.
//
// Rules: ';' and '#' start comments (also after a value); "[name]" opens a section and the
// first section of a name wins; a key line is "key = value" or "key: value"; names compare
// without case for A-Z only; names and values are trimmed. An index of -1 means "by name".
#pragma once
#include <cstdint>

namespace Varn::Kiva::Engine::Common {

class IniText {
public:
    // A blank is a byte of 0-32 or 128-255; such bytes are refused in section and key names.
    // Value lookups fail (and leave out empty) when the value with its NUL does not fit in
    // outSize. Name walks (a section or key index) answer true with an empty out instead.
    // out[0] is cleared first whenever outSize is not 0.
    static bool Find(const char* section, std::int32_t sectionIndex, const char* key, std::int32_t keyIndex,
                     char* out, std::uint32_t outSize, const char* text);
    static bool GetValue(const char* section, const char* key, char* out, std::uint32_t outSize,
                         const char* text);
    static bool GetSectionName(std::int32_t index, char* out, std::uint32_t outSize, const char* text);
    // A walk over the headers in one pass, for texts of many sections: from the text start (or
    // a previous answer) to the next valid header, its trimmed name in out (empty when it does
    // not fit) and the start of its keys in *keys; null after the last header.
    static const char* NextSection(const char* from, char* out, std::uint32_t outSize, const char** keys);
    // A value of the one section whose keys start at keys (as NextSection gives them), by the
    // rules of GetValue.
    static bool GetSectionValue(const char* keys, const char* key, char* out, std::uint32_t outSize);
    // Why size bytes read from a settings file are no text to look things up in, for its
    // one line ("holds a NUL byte at offset 12", "is not UTF-8 text (byte 0xff at offset
    // 40)"), into out; false when they are one. Settings are written in ASCII and read as
    // UTF-8; a NUL would end the text early and hide what follows it.
    static bool FindUnreadableText(const char* bytes, std::uint32_t size, char* out, std::uint32_t outSize);
};

class IniTextWide {
public:
    // Same rules over 16-bit characters, except that only codes 0-32 are blanks, so names may
    // hold characters of 128 and above. outSize is in bytes and must be at least twice the
    // length plus 4; with less room a value lookup fails and a name walk answers true, both
    // with an empty out.
    static bool Find(const char16_t* section, std::int32_t sectionIndex, const char16_t* key,
                     std::int32_t keyIndex, char16_t* out, std::uint32_t outSize, const char16_t* text);
    static bool GetSectionName(std::int32_t index, char16_t* out, std::uint32_t outSize,
                               const char16_t* text);
    static bool GetKeyName(const char16_t* section, std::int32_t keyIndex, char16_t* out,
                           std::uint32_t outSize, const char16_t* text);
    static bool GetValue(const char16_t* section, const char16_t* key, char16_t* out, std::uint32_t outSize,
                         const char16_t* text);
};

}  // namespace Varn::Kiva::Engine::Common
