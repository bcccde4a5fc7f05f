// Test fixture writer for packed joint streams, big-endian as stored, in record layout A or B
// (see the packed joint stream in kiva/dw/Kiva/Engine/Dw/Animation/MotionBinary.txt). Every
// record type can be written; the result says where things landed so tests can damage them.
// The stream goes into a motion through motiontest::Motion::spuStream.
#pragma once
#include <cstdint>
#include <utility>
#include <vector>

#include <writers/MotionWriter.h>

namespace packtest {

struct Record {
    std::uint8_t type = 11;
    std::uint32_t id = 0;       // layout A: the joint's name hash; layout B: the name id
    std::uint8_t byte4 = 0;     // layout A's zero byte
    int countOverride = -1;     // else what the type needs (1 where it needs nothing)
    // 0, 1: quantised keys (motiontest::QuantisedKey) per 32-frame block.
    bool wMode = false;
    std::vector<std::vector<std::uint64_t>> quantised;
    // 4-9
    motiontest::CompressedStream compressed;
    // 11-16
    float value = 0.0f;
    // 17-19: (value, time)
    std::vector<std::pair<float, std::int16_t>> linear;
};

struct Entry {
    bool rotation = false;
    std::vector<Record> records;
    int lastOverride = -1;  // the stored last record index
};

struct Stream {
    bool layoutA = true;
    std::vector<std::vector<Entry>> groups;  // one per track
};

struct WrittenStream {
    std::vector<std::uint8_t> bytes;
    std::vector<std::size_t> groupEntries;         // per group, its first entry
    std::vector<std::vector<std::size_t>> records;  // per entry in stream order, its records
};

WrittenStream WriteStream(const Stream& stream);

// Stores a big-endian u32 / u16 into written bytes (for damage).
void PutBE32(std::vector<std::uint8_t>& b, std::size_t at, std::uint32_t v);
void PutBE16(std::vector<std::uint8_t>& b, std::size_t at, std::uint16_t v);

// Shorthands.
Record Constant(std::uint8_t type, std::uint32_t id, float value);
Record Rest(std::uint8_t type, std::uint32_t id);
Record Linear(std::uint8_t type, std::uint32_t id, std::vector<std::pair<float, std::int16_t>> keys);
Record Compressed(std::uint8_t type, std::uint32_t id, const motiontest::CompressedStream& s);
Record Quantised(std::uint32_t id, std::vector<std::vector<std::uint64_t>> keys, bool wMode = false);

}  // namespace packtest
