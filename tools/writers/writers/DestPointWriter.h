// The map's destination points in their saved form (DestPointSaveFormat.txt beside
// GuiDestPointManager): one point is 101 bytes, big-endian; the suspend block is the 32 points
// then the 320 pins. For the tests, the demo data and "vireo-pack destpoints". The block text,
// one item a line ('#' starts a comment, blank lines are skipped, a name runs to the line's end):
//   point <number 1..32> <kind> <id or -> <x> <y> <z> <w> <order> [name]
//   pin <index 0..319> <kind> <x> <y> <z> <w> <order> [name]
// A point or pin not given is free (kind -1, order -1). Refused with the line in the message: an
// unknown item, a number out of range or given twice, a kind outside -128..127, an order outside
// 16 bits, a name over 63 characters, an id over 15.
#pragma once
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace vireo::writers {

struct DestPointForm {
    bool used = false;
    std::int32_t kind = -1;
    std::string id;  // at most 15 characters
    float position[4] = {0.0f, 0.0f, 0.0f, 0.0f};
    std::int32_t order = -1;
    std::string name;  // at most 63 characters
};

constexpr std::size_t kDestPointSize = 101;
constexpr std::size_t kDestPointCount = 32, kDestPinCount = 320;
constexpr std::size_t kDestPointBlockSize = (kDestPointCount + kDestPinCount) * kDestPointSize;

// Appends the point's 101 bytes.
void writeDestPoint(const DestPointForm& point, std::vector<std::uint8_t>* out);
bool buildDestPointBlock(const std::string& text, std::vector<std::uint8_t>* out, std::string* error);
// Null when the bytes are a well-formed block: 35,552 bytes, each point's use word 0 or 1, its
// name ended within its 64 bytes and no pin tied to a destination row.
const char* checkDestPointBlock(const std::uint8_t* bytes, std::size_t size);

}  // namespace vireo::writers
