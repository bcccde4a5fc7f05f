// The skeleton binary ("VRKTSKL ", see SkeletonBinary.txt): its checks, its one-time
// conversion to little-endian and the counts the skeleton resource sizes itself by.
// Every reader takes the binary's size and trusts no count, offset or index in it.
#pragma once
#include <cstddef>
#include <cstdint>

namespace Varn::Kiva::Engine::Dw::ResourceLoader {

inline constexpr char kSkeletonMagic[8] = {'V', 'R', 'K', 'T', 'S', 'K', 'L', ' '};
inline constexpr std::uint32_t kSkeletonMinVersion = 7000;
inline constexpr std::uint32_t kSkeletonHeaderSize = 64;
inline constexpr std::uint32_t kSkeletonSectionEntrySize = 16;
inline constexpr std::uint32_t kSkeletonNodeSize = 176;
inline constexpr std::uint32_t kSkeletonMaxNodes = 32767;  // joint indices are s16
inline constexpr std::uint32_t kSkeletonMaxNameLength = 512;
inline constexpr std::uint32_t kOperatorHeaderSize = 16;
inline constexpr std::uint32_t kOperatorInputSize = 80;
inline constexpr std::uint32_t kOperatorKindCount = 8;
inline constexpr std::uint32_t kCurveKindCount = 4;
inline constexpr std::uint32_t kOperatorTableLimit = 65536;  // operator and driver bytes stay below

// Byte size of an operator record of the given kind with n sources (kinds 5 and 6); 0 for
// an unknown kind.
std::uint64_t OperatorRecordSize(std::uint32_t kind, std::uint32_t sources);
// Byte size of a driver record of the given curve kind with k keys (kind 1); 0 for an unknown kind.
std::uint64_t DriverRecordSize(std::uint32_t curveKind, std::uint32_t keys);

// What the checks found; the text names the check that failed.
struct SkeletonLayout {
    bool bigEndian = false;
    std::uint32_t version = 0;
    std::uint32_t nodeOffset = 0;  // first node record
    std::uint32_t nodeCount = 0;
    std::uint32_t nameOffset = 0;  // from the start of the binary
    std::uint32_t nameCount = 0;
    std::uint32_t extraOffset = 0;  // 0 without an extra section
    std::uint32_t inputCount = 0, operatorCount = 0, driverCount = 0;
    std::uint32_t operatorBytes = 0, driverBytes = 0;
};

// Checks the whole binary in its stored byte order, changing nothing. False with *failure
// naming the check (static text) when anything in it does not fit the format or its size.
bool CheckSkeletonBinary(const void* binary, std::size_t size, SkeletonLayout* layout, const char** failure);
// Converts a checked big-endian binary in place and clears its endian byte; does nothing
// when the endian byte is 0. Call only after CheckSkeletonBinary succeeded on these bytes.
void ConvertSkeletonBinary(void* binary, const SkeletonLayout& layout);

// Node and name counts of a binary that passes the checks; false (outputs 0) otherwise.
bool GetSkeletonCounts(const void* binary, std::size_t size, std::uint32_t* nodeCount, std::uint32_t* nameCount);
// Input and operator counts (0 and 0 below version 7001); false (outputs 0) when the binary
// does not pass the checks.
bool GetSkeletonExtraCounts(const void* binary, std::size_t size, std::uint32_t* inputCount,
                            std::uint32_t* operatorCount);

}  // namespace Varn::Kiva::Engine::Dw::ResourceLoader
