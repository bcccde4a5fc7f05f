// The QZB bank layout (QzbFormat.txt beside this file): field positions, little-endian
// readers, and the check that an image's tables and records lie inside its bound.
#pragma once
#include <cstddef>
#include <cstdint>
#include <cstring>

namespace Varn::Kiva::Engine::Sd::Driver::Qzb {

constexpr std::uint32_t kTag1 = 0x544B5256u;  // "VRKT" as a little-endian word
constexpr std::uint32_t kTag2 = 0x46515848u;  // "HXQF"
constexpr std::size_t kFileHeaderSize = 48;
constexpr std::size_t kSoundHeaderSize = 16;
constexpr std::size_t kSoundParamSize = 128;
constexpr std::size_t kSoundAttributeSize = 124;
constexpr std::size_t kAudioHeadSize = 32;
constexpr std::size_t kHeaderCopySize = kSoundHeaderSize + kSoundParamSize + 4;  // 148

// File header fields.
constexpr std::size_t kVersionAt = 0x08, kTableHeaderAt = 0x0E, kFileSizeAt = 0x10;
// Table header fields.
constexpr std::size_t kSoundCountAt = 0, kTrackCountAt = 2, kAudioCountAt = 4, kBankNumberAt = 6,
                      kTrackTableAt = 8, kAudioTableAt = 12, kParamTableAt = 16, kAttributeTableAt = 24;
// Sound header fields and flag bits.
constexpr std::size_t kTrackEntriesAt = 0, kBusAt = 1, kPriorityAt = 2, kTypeAt = 3, kFlagsAt = 4,
                      kAttributeIndexAt = 6, kSoundNumberAt = 12, kStateAt = 15;
constexpr std::uint16_t kFlagEnvironmentAttribute = 1u << 7, kFlagParameterBlock = 1u << 8,
                        kFlagDuckingBlock = 1u << 10, kFlagLevelBlock = 1u << 11, kFlagLengthBlock = 1u << 13;
// Audio head fields.
constexpr std::size_t kDataSizeAt = 0x00, kFormatAt = 0x0C, kExtraSizeAt = 0x18, kAudioFlagsAt = 0x1C;
constexpr std::int32_t kFormatEmpty = -1, kFormatOgg = 6, kFormatAdpcm = 12, kFormatXwma = 15;

inline std::uint8_t U8(const std::uint8_t* p) {
    return *p;
}
inline std::uint16_t U16(const std::uint8_t* p) {
    return std::uint16_t(p[0] | p[1] << 8);
}
inline std::uint32_t U32(const std::uint8_t* p) {
    return std::uint32_t(p[0]) | std::uint32_t(p[1]) << 8 | std::uint32_t(p[2]) << 16 |
           std::uint32_t(p[3]) << 24;
}
inline float F32(const std::uint8_t* p) {
    const std::uint32_t bits = U32(p);
    float f;
    std::memcpy(&f, &bits, sizeof f);
    return f;
}
inline void PutU32(std::uint8_t* p, std::uint32_t v) {
    for (int i = 0; i < 4; ++i) p[i] = std::uint8_t(v >> (8 * i));
}

inline std::size_t TableHeaderSize(std::uint32_t version) {
    return version == 1 ? 16 : 32;
}
// Bytes of one track-list entry as the bank walks the list.
inline std::size_t TrackEntrySize(std::uint8_t soundType) {
    return soundType == 2 || soundType == 4 || soundType == 12 ? 8 : 4;
}

// Offsets (from the sound record) of its optional blocks, 0 when absent, and of its track
// list. Only for a record that passed Check.
struct SoundLayout {
    std::uint32_t parameterBlock = 0, duckingBlock = 0, levelBlock = 0, lengthBlock = 0, trackList = 0;
};
SoundLayout LayoutOfSound(const std::uint8_t* record);

// One record handed in by a tool, checked against its own size.
const char* CheckSoundRecord(const std::uint8_t* record, std::size_t size);
const char* CheckAudioEntry(const std::uint8_t* entry, std::size_t size);

// Checks the whole image against bound bytes (tags and version are the caller's). Null when
// sound; otherwise the name of the failed check.
const char* Check(const std::uint8_t* image, std::size_t bound);

}  // namespace Varn::Kiva::Engine::Sd::Driver::Qzb
