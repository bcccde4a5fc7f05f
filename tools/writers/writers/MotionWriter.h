// Test fixture writer for motion binaries, following the layout in
// kiva/dw/Kiva/Engine/Dw/Animation/MotionBinary.txt. Every encoding the reader knows can be
// written; Written reports where things landed so tests can damage them on purpose.
#pragma once
#include <array>
#include <cstdint>
#include <string>
#include <utility>
#include <vector>

namespace motiontest {

struct CompressedStream {
    bool wide = false;
    float base = 0.0f;
    float range = 1.0f;
    // Per 255-frame block: (frame offset, raw sample) in rising offsets.
    std::vector<std::vector<std::pair<std::uint8_t, std::uint16_t>>> blocks;
};

struct Channel {
    std::uint8_t code = 0;
    std::string customName;    // used once the mask has no bit left
    std::uint8_t flagByte = 0;  // the loop flag of codes 3, 4 and 7
    float constant = 0.0f;                               // 0
    std::vector<std::array<float, 4>> hermite;           // 2: time, value, in, out
    struct Key16 {
        float value;
        std::int32_t time;
        std::int16_t slope;
    };
    std::vector<Key16> keys16;                           // 3, 4
    std::vector<std::pair<float, float>> steps;          // 7: time, value
    std::vector<std::array<float, 5>> quats;             // 8: time, x, y, z, w
    bool wMode = false;                                  // 5, 6
    std::vector<std::vector<std::uint64_t>> quantised;   // 5, 6: keys per 32-frame block
    std::vector<CompressedStream> streams;               // 10: one, 11: four
    std::array<float, 7> random{};                       // 12
    std::uint16_t randomMode = 0, speedMin = 1, speedMax = 1;
    std::vector<std::uint8_t> raw;  // when set, written after the code byte instead
};

struct Target {
    std::string type = "Curve";  // the chunk's type name: "Curve" or a track name
    std::string name;
    std::string subName;
    bool byName = false;  // bit 31 on the name index: players look the joint up by its name
    std::uint16_t mask = 0;
    std::vector<Channel> channels;
    int channelCountOverride = -1;
};

struct Motion {
    std::string magic = "MTB ";
    std::uint32_t version = 66;
    float endFrame = 100.0f;
    std::uint32_t flags = 0;
    std::vector<std::string> tracks;  // empty: track count 0
    std::vector<Target> targets;      // chunks in directory order
    int headerCurveCountOverride = -1;
    int channelTotalOverride = -1;
    bool spu = false;
    std::vector<std::uint8_t> spuStream;
    int spuMisalign = 0;  // the stream starts this far past a 16-byte boundary
    int spuSizeOverride = -1;
};

struct Written {
    std::vector<std::uint8_t> bytes;
    std::size_t directory = 0;
    std::size_t headerPayload = 0;
    std::vector<std::size_t> targetPayloads;
    std::vector<std::vector<std::size_t>> records;  // per target, the code bytes
    std::size_t spuPayload = 0;
};

Written WriteMotion(const Motion& motion);
// One channel record (code byte first) written at file offset 0.
std::vector<std::uint8_t> WriteRecord(const Channel& channel);

// One 48-bit quantised key.
std::uint64_t QuantisedKey(std::uint32_t wBits, std::uint32_t direction, std::uint32_t signBits, std::uint32_t offset);

}  // namespace motiontest
