// XKQ packages: a 16-byte header and a table of 32-byte named entries sorted by name, the
// container of every kvq data sheet (format in XkqFormat.txt). Relocation turns the stored
// big-endian header fields into native order once; entry offsets stay 32-bit offsets from
// the package start and are resolved at access, so a 64-bit build needs no wider fields.
// Every count, offset and size is checked against the package size the caller passes in:
// a damaged package is refused with a report, never read out of bounds.
#pragma once
#include <cstdint>

#include <Kiva/Engine/Common/FixedName.h>

namespace vireo::ds {

constexpr std::uint32_t kXkqHeaderSize = 16;
constexpr std::uint32_t kXkqEntrySize = 32;
constexpr std::uint32_t kXkqStateRelocated = 0x00010001;

class XkqPackage {
public:
    // In place. True when the package is relocated afterwards (also when it already was);
    // false, with a report and the bytes untouched, when the magic is missing or a count,
    // offset or size does not fit size.
    static bool relocate(std::uint8_t* package, std::uint32_t size);
    static bool hasMagic(const std::uint8_t* package, std::uint32_t size);
    static bool isRelocated(const std::uint8_t* package, std::uint32_t size);
    // Entries of a relocated package whose table fits size; 0 otherwise.
    static std::uint32_t entryCount(const std::uint8_t* package, std::uint32_t size);

    // Data of the entry named name and its size; null and size 0 when absent, when the
    // package is not relocated or when the entry's range does not fit size.
    static const std::uint8_t* findEntry(const std::uint8_t* package, std::uint32_t size, const FixedName& name,
                                         std::uint32_t* outSize);
    // The name built from at most 15 characters of text (null or "" gives the empty name).
    static const std::uint8_t* findEntryByText(const std::uint8_t* package, std::uint32_t size, const char* text,
                                               std::uint32_t* outSize);
    // Entry index of name, -1 when absent.
    static std::int32_t findEntryIndex(const std::uint8_t* package, std::uint32_t size, const FixedName& name);
    // The entry's name, offset and size; false past the table or when its range does not fit.
    static bool entryAt(const std::uint8_t* package, std::uint32_t size, std::uint32_t index, FixedName* name,
                        std::uint32_t* offset, std::uint32_t* dataSize);
};

}  // namespace vireo::ds
