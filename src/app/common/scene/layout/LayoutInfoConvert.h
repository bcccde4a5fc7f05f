// The game's records inside a layout binary (base-object parameter records, instance infos,
// shared-folder infos; GameLayoutRecordFormat.txt beside this file) are stored big-endian and
// turned to native order in place, once, when their owner is set up. Each conversion is given
// the record's extent in the layout data and touches nothing outside it: a record too short
// for the words its kind converts, a point count that runs past the record and a tagged block
// that cannot be read are reported and left as stored. Converted records are marked in a
// table beside the data (never in the stored bytes), so that a second set-up of the same data
// converts nothing. Main thread (layout set-up).
#pragma once
#include <Kiva/Engine/Common/FixedName.h>

#include <cstddef>
#include <cstdint>

namespace vireo::scene::Layout {

// A record in the layout data: its first byte and how many bytes belong to it.
struct GameRecord {
    std::uint8_t* data = nullptr;
    std::size_t size = 0;
    bool present() const { return data != nullptr; }
};

// The base-object families whose parameter records carry converted words.
enum class BaseObjectFamily : std::int32_t {
    BgChip,
    ScreenEnv,
    PositionMarker,
    TriggerBox,
};

// The state of a record in the mark table.
enum class RecordState : std::int32_t {
    Stored = 0,     // not converted (yet)
    Converted = 1,  // converted once; never again
    Refused = 2,    // reported and left as stored; its readers see no content
};

// The mark table of converted records, by address. forgetRange must be called for a layout
// data block before it is freed, or a new block at the same address would read as converted.
RecordState recordState(const void* record);
void forgetRecordRange(const void* begin, const void* end);
// How many records are marked (tests).
std::size_t markedRecordCount();

// One 32-bit field in stored order, or native after conversion; 0 outside the record.
std::uint32_t readStoredWord(const GameRecord& record, std::size_t offset);
std::uint32_t readWord(const GameRecord& record, std::size_t offset);

// The parameter record of a base object, by family and the (already native) kind word; the
// kind word at 0 of marker and trigger-box records is converted with them. True when the
// record is converted now or was before; false (with a report) when it is missing or too short.
bool convertBaseObjectParam(GameRecord record, BaseObjectFamily family);
// The kind word of a marker or trigger-box record (converted or not): -1 without a record.
std::int32_t baseObjectParamKind(const GameRecord& record);

// An instance info's words at the given offsets (the kinds' own lists live with their
// classes); the same once-only and extent rules.
bool convertInfoWords(GameRecord record, const std::uint32_t* offsets, std::size_t count);

// Folder infos: kind word at 16 (low byte kind, sub-kind in the high 16 bits).
constexpr std::int32_t makeFolderKindCode(std::int32_t kind, std::int32_t subKind) {
    return static_cast<std::int32_t>((static_cast<std::uint32_t>(subKind) << 16) | (static_cast<std::uint32_t>(kind) & 0xFFFF));
}
// The kind word with its second byte cleared; -1 without a record.
std::int32_t folderKindCode(const GameRecord& info);
// Converts the kind word and, unless it was stored as all ones, the words of kind 4 by
// sub-kind (1; 2, 3, 4, 7, 8; 12 the point list; 11 the link record). False when the record
// was refused (reported).
bool convertFolderInfo(GameRecord info);
// Folder 4 / 11: converts the fixed 160-byte form or rebuilds it from the "GENP" block at 20.
// A block entry of the wrong type or a name without text stops it with a report (false).
bool prepareLinkFolderInfo(GameRecord info);
// The point list of folder 4 / 12: its count (0 for a refused or unconverted record) and
// entry i (four words; false past the count).
std::int32_t folderPointCount(const GameRecord& info);
bool folderPoint(const GameRecord& info, std::int32_t index, std::uint32_t out[4]);

// NPC-entry instance infos (192 bytes). The fixed form converts the words at 68, 72, 176,
// 180 and 184 and clears the code at 188; a "GENP" block at 16 is the tagged form, rebuilt in
// place in the fixed form's native order (id kept). A record too short, a block that does not
// read, an entry of the wrong type or an empty name refuses the record (reported): its readers
// answer their defaults.
constexpr std::size_t kNpcEntryInfoSize = 192;
bool prepareNpcEntryInfo(GameRecord info);

// The char[16] at offset as a zeroed name of at most 15 characters; empty when the record is
// missing, refused or too short.
FixedName readRecordName(const GameRecord& record, std::size_t offset);

constexpr std::size_t kLinkFolderInfoSize = 160;
constexpr std::size_t kPointListCountOffset = 88;
constexpr std::size_t kPointListFirstOffset = 92;

}  // namespace vireo::scene::Layout
