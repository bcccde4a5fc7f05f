// Views of the unit, unit-instance and control records of effect data as they sit in memory
// once loaded: fixed-size records whose list fields are 32-bit offsets from the start of the
// data block, in host byte order (the loader swaps). Every view checks that the record and
// each list it names lie inside the block; a view that fails answers false from Read and its
// lists stay empty.
//
// Unit record (56 bytes): +0x00 first list (u16 control-record indices) offset, +0x04 count;
// +0x08 second-kind slot list (u16) offset, +0x0C count; +0x10 generation keys (8 bytes:
// s32 time, u16 unit-instance index, u16) offset, +0x14 count; +0x18 and +0x20 graph
// references of the first and second kind (12 bytes: u16 graph set, 6 bytes, u16 graph count,
// 2 bytes) offset, +0x1C and +0x24 counts; +0x28 s32 end time; +0x2C s32 repeat start; +0x30
// s32 repeat length; +0x34 byte repeat count (255 endless); +0x35 byte flags (bit 0 created by
// keys, bit 1 has a drawable).
// Unit-instance record (32 bytes): +0x00 u16 unit record; +0x08 draw layer; +0x09 ordering
// type (0-3); +0x0A s16; +0x0C u16 order; +0x0F flags (bit 1 repeats, bit 2 debug-draw all);
// +0x10 random life type (0-2); +0x14 s32 stretch range; +0x18 levels up.
// Control record (28 bytes): +0x00 values (u32 link codes) offset, +0x04 count; +0x08 the
// control's parameter block offset, +0x0C its size in bytes (0: none); +0x14 u16 control-module
// reference; +0x16 s16 (positive: root units only).
#pragma once
#include <cstdint>

namespace Varn::Kiva::Engine::Vfx::Kax::Data {

inline constexpr std::uint32_t kUnitRecordSize = 56;
inline constexpr std::uint32_t kUnitInstanceRecordSize = 32;
inline constexpr std::uint32_t kControlRecordSize = 28;
inline constexpr std::uint32_t kGenerationKeySize = 8;
inline constexpr std::uint32_t kGraphReferenceSize = 12;
inline constexpr std::uint8_t kEndlessRepeat = 255;
inline constexpr std::uint32_t kMaxGenerationKeys = 32766;
inline constexpr std::uint32_t kMaxControlsPerUnit = 255;

// A block of loaded effect data; borrowed, valid while the data lives.
struct RecordBlock {
    const std::uint8_t* bytes = nullptr;
    std::uint32_t size = 0;
    // The bytes [offset, offset + count * stride), or null when they leave the block.
    const std::uint8_t* Range(std::uint32_t offset, std::uint32_t count, std::uint32_t stride) const;
};

// Host-order reads at a record's byte offset.
std::uint16_t ReadU16(const std::uint8_t* at);
std::int16_t ReadS16(const std::uint8_t* at);
std::uint32_t ReadU32(const std::uint8_t* at);
std::int32_t ReadS32(const std::uint8_t* at);

struct GenerationKey {
    std::int32_t time = 0;
    std::uint16_t instance = 0;
};

struct GraphReference {
    std::uint16_t graphSet = 0;
    std::uint16_t graphCount = 0;
};

struct UnitRecord {
    const std::uint8_t* record = nullptr;
    const std::uint8_t* controls = nullptr;  // u16 indices
    std::uint32_t controlCount = 0;
    const std::uint8_t* slots = nullptr;  // u16 indices
    std::uint32_t slotCount = 0;
    const std::uint8_t* keys = nullptr;
    std::uint32_t keyCount = 0;
    const std::uint8_t* graphs[2] = {};
    std::uint32_t graphCount[2] = {};
    std::int32_t endTime = 0;
    std::int32_t repeatStart = 0;
    std::int32_t repeatLength = 0;
    std::uint8_t repeatCount = 0;
    std::uint8_t flags = 0;

    bool Read(const RecordBlock& block, std::uint32_t offset);
    // The block moved by delta bytes: every view follows.
    void Relocate(std::intptr_t delta);
    std::uint16_t Control(std::uint32_t i) const { return ReadU16(controls + 2 * i); }
    GenerationKey Key(std::uint32_t i) const;
    GraphReference Graph(std::uint32_t kind, std::uint32_t i) const;
    bool CreatedByKeys() const { return (flags & 1) != 0; }
    bool HasDrawable() const { return (flags & 2) != 0; }
};

struct UnitInstanceRecord {
    const std::uint8_t* record = nullptr;
    std::uint16_t unitRecord = 0;
    std::uint8_t drawLayer = 0;
    std::uint8_t orderingType = 0;
    std::int16_t drawValue = 0;
    std::uint16_t order = 0;
    std::uint8_t flags = 0;
    std::uint8_t randomLifeType = 0;
    std::int32_t stretchRange = 0;
    std::uint8_t levelsUp = 0;
    std::uint8_t drawPriority = 0;     // 0x0E: order of the units inside a shared drawable
    std::uint8_t drawSettings[7] = {};  // 0x19-0x1F: the drawables' draw settings

    bool Read(const RecordBlock& block, std::uint32_t offset);
    void Relocate(std::intptr_t delta);
    bool Repeats() const { return (flags & 2) != 0; }
    // Bit 3: drawn through the effect drawable its draw settings and sort key share.
    bool SharesEffectDrawable() const { return (flags & 8) != 0; }
    bool DebugDrawsAll() const { return (flags & 4) != 0; }
};

struct ControlRecord {
    const std::uint8_t* record = nullptr;
    const std::uint8_t* values = nullptr;
    std::uint32_t valueCount = 0;
    // The bytes the control's slots read as their parameters (null, size 0: none).
    const std::uint8_t* parameters = nullptr;
    std::uint32_t parameterSize = 0;
    std::uint16_t moduleReference = 0;
    std::int16_t rootOnly = 0;

    bool Read(const RecordBlock& block, std::uint32_t offset);
    void Relocate(std::intptr_t delta);
};

}  // namespace Varn::Kiva::Engine::Vfx::Kax::Data
