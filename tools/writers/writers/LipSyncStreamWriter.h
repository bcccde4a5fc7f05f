// Writer of lip-sync streams, following src/app/common/animation/LipSyncStreamFormat.txt: the
// 16-byte header (its last four bytes are the first record's head), then records of a 16-bit
// time in 10 ms units, the offset to the next record (0 for the last), an event count and the
// 2-byte events. A stream without records still gets its whole header.
#pragma once
#include <cstdint>
#include <string>
#include <utility>
#include <vector>

namespace lipsync {

using Event = std::pair<std::uint8_t, std::uint8_t>;

struct RecordSpec {
    std::uint16_t time = 0;  // units of 10 ms
    std::vector<Event> events;
};

// The most events one record holds: its length must fit the one-byte next offset.
inline constexpr std::size_t kMaxEvents = (255 - 4) / 2;

inline Event mouth(std::uint8_t shape, std::uint8_t duration10ms) { return {std::uint8_t(0x80 | shape), duration10ms}; }
inline Event gesture(std::uint8_t code, std::uint8_t parameter) { return {std::uint8_t(code & 0x7F), parameter}; }

// Why the records cannot be written as given ("" when they can): a record of more than
// kMaxEvents events, or times that go back.
std::string CheckLipSyncRecords(const std::vector<RecordSpec>& records);
// The stream's bytes. Records are written as given; tests damage the result themselves.
std::vector<std::uint8_t> WriteLipSyncStream(const std::vector<RecordSpec>& records, std::uint8_t mouthFlag = 0);

}  // namespace lipsync
