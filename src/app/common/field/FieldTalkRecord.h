// A talk line's record of the field text records ("r_talk"): its line text, the record that
// follows it in its chain, the name of the row it is linked to (its speaker) and whether it is
// told as dramatic text. The record's
// fields index the sheet's name table; every field past the record reads 0 and an index the
// table does not hold gives the empty name.
#pragma once
#include <Kiva/Engine/Common/FixedName.h>

#include <cstdint>

namespace vireo::field {

class FieldTalkRecord {
public:
    // The text of a name-table column at an index; null or "" when it has none.
    using NameAt = const char* (*)(std::int32_t column, std::uint32_t index);

    FieldTalkRecord(const std::uint8_t* record, std::uint32_t size, NameAt names)
        : record_(record), size_(record ? size : 0), names_(names) {}

    FixedName getLinkedName() const { return name(kSpeakerColumn, word(7) >> 12 & 0x1FFu); }
    FixedName textId() const { return name(kLineColumn, word(10) & 0x1FFFu); }
    FixedName nextName() const { return name(kNextColumn, halfWord(23) & 0x1FFFu); }
    // A line told as dramatic text rather than in the talk log (bit 0 of word 13).
    bool isDramatic() const { return (word(13) & 1u) != 0; }

    // The "r_talk" sheet's name table of the data-sheet manager ("" without the sheet).
    static const char* sheetNameAt(std::int32_t column, std::uint32_t index);

    // Little-endian word or half-word i of a talk record of size bytes; 0 past its end or
    // without a record. The cinema's talk lines read the same records.
    static std::uint32_t readWord(const std::uint8_t* record, std::uint32_t size, std::int32_t i);
    static std::uint32_t readHalfWord(const std::uint8_t* record, std::uint32_t size, std::int32_t i);

private:
    static constexpr std::int32_t kSpeakerColumn = 0, kLineColumn = 5, kNextColumn = 8;
    std::uint32_t word(std::int32_t i) const { return readWord(record_, size_, i); }
    std::uint32_t halfWord(std::int32_t i) const { return readHalfWord(record_, size_, i); }
    FixedName name(std::int32_t column, std::uint32_t index) const;

    const std::uint8_t* record_;
    std::uint32_t size_;
    NameAt names_;
};

}  // namespace vireo::field
