// FixedName: the program's 16-byte name of at most 15 characters, zero padded, never a
// pointer. Compared as four 32-bit words, ordered by its sort key (the bytes read as two
// big-endian 64-bit numbers, which equals unsigned byte-wise order), hashed for name-keyed
// nodes, and saved in a 14-byte 7-bit form. Plain value type: copy it freely, any thread.
#pragma once
#include <cstddef>
#include <cstdint>

struct FixedName {
    static constexpr std::size_t kSize = 16;
    static constexpr std::size_t kMaxLength = 15;
    static constexpr std::size_t kSaveSize = 14;

    struct SortKey {
        std::uint64_t high;  // bytes 0-7, big-endian
        std::uint64_t low;   // bytes 8-15, big-endian
    };

    char chars[kSize];

    // Zero-filled, then min(length, 15) bytes of text, ending early at a terminator; the
    // empty name for a null text. constexpr, so a fixed name is a constant from load.
    static constexpr FixedName fromText(const char* text, std::size_t length) {
        FixedName name{};
        if (text == nullptr) return name;
        const std::size_t n = length < kMaxLength ? length : kMaxLength;
        for (std::size_t i = 0; i < n && text[i] != '\0'; ++i) name.chars[i] = text[i];
        return name;
    }
    // Same, up to the terminator.
    static constexpr FixedName fromText(const char* text) { return fromText(text, kMaxLength); }
    // The same copy into this name. Returns where the copy stopped in text (its terminator or
    // its sixteenth character), null for a null text.
    const char* assign(const char* text);
    static FixedName copy(const FixedName& name) { return name; }
    static FixedName& clear(FixedName& name);

    // 0 when equal, -1 when a sorts before b, 1 when after.
    static std::int32_t compare(const FixedName& a, const FixedName& b);
    static SortKey toSortKey(const FixedName& name);
    static std::uint32_t hash(const FixedName& name);

    // Writes the 14-byte save form. A byte with bit 7 set has no place in it: such a name is
    // refused with one line, the empty name's form is written, and the answer is false.
    static bool encodeForSave(const FixedName& name, std::uint8_t out[kSaveSize]);
    static FixedName decodeForSave(const std::uint8_t in[kSaveSize]);

    // "%07x_%07x" of the low 28 bits of both numbers.
    static FixedName formatHexIdPair(std::uint32_t first, std::uint32_t second);
    // Reads characters 0-6 and 8-14 back; lowercase digits only, nothing is validated.
    static void parseHexIdPair(const FixedName& name, std::uint32_t* first, std::uint32_t* second);

    bool isEmpty() const;
    const char* c_str() const { return chars; }  // terminated for names made by the constructors
};

bool operator==(const FixedName& a, const FixedName& b);
inline bool operator!=(const FixedName& a, const FixedName& b) { return !(a == b); }
