// Test fixture writer for skeleton binaries ("VRKTSKL ", see
// kiva/dw/Kiva/Engine/Dw/ResourceLoader/SkeletonBinary.txt), in either byte order.
// Operator, input and driver records are lists of typed fields so that each is written in
// the binary's order: 32-bit words, 16-bit halves and unconverted byte quads.
#pragma once
#include <cstdint>
#include <string>
#include <vector>

namespace skltest {

struct Field {
    enum Kind { kWord, kHalf, kBytes } kind;
    std::uint32_t value;  // kBytes: byte 0 in bits 0-7, byte 1 in 8-15, ...
};
using Record = std::vector<Field>;

Field U(std::uint32_t v);
Field I(std::int32_t v);
Field F(float v);
Field H(std::uint16_t v);
Field Bytes(std::uint8_t b0, std::uint8_t b1, std::uint8_t b2 = 0, std::uint8_t b3 = 0);
// Appends four floats.
void Vec(Record& r, float x, float y, float z, float w);
// Appends words of zero until the record is `bytes` long.
void PadTo(Record& r, std::size_t bytes);
std::size_t RecordSize(const Record& r);

struct Node {
    std::string name;
    std::string second;  // "" = none
    std::string type = "NullNode";
    std::uint32_t value = 0;
    float translation[3] = {0, 0, 0};
    float rotation[4] = {0, 0, 0, 0};  // Euler, or a quaternion with flag 0x2
    float scale[3] = {1, 1, 1};
    std::int32_t parent = -1;
    std::uint32_t flags = 0;
    std::uint32_t jointId = 0;
    std::uint32_t word80 = 0;
};

struct Skeleton {
    std::uint32_t version = 7000;  // 7001 and above write the extra section
    bool bigEndian = false;
    std::vector<Node> nodes;
    std::vector<Record> inputs, operators, drivers;
};

// The binary, its name block after everything else.
std::vector<unsigned char> Write(const Skeleton& s);
// Byte offsets inside a written binary, for tests that damage it.
struct Offsets {
    std::size_t nodes, extra, operators, drivers, names;
};
Offsets Locate(const Skeleton& s);

// A chain of n joints "j0", "j1", ... each the child of the one before, one unit apart on x.
Skeleton Chain(int n);

// Operator inputs, operators and drivers with the layout the operator code reads.
Record Input(std::int32_t c, std::int32_t d, float blend, std::int32_t a, const float o[4], const float q[4],
             const float v1[4], const float v2[4]);
Record OperatorHeader(std::int32_t id, std::uint32_t kind, std::int32_t target);
Record Driver(std::uint16_t input, std::uint16_t channel, std::uint16_t operatorId, std::uint16_t target,
              std::uint32_t curve);

// Writes a little-endian u32 / s32 at an offset of a binary (for damage).
void Poke32(std::vector<unsigned char>& b, std::size_t at, std::uint32_t v, bool bigEndian);

}  // namespace skltest
