// Writes IK data blocks for tests from a short plain-text description, one record a line:
//   version N
//   joints NAME...              elements NAME...
//   layer                       solver TYPE MAIN [CHAIN...]     (MAIN "-": no name)
//   twist PERCENT               (the last solver's twist ratio byte)
//   constraint KIND FLAGS JOINT [REFERENCE]  (FLAGS in hex; KIND goes to flags bits 24-26;
//                               kind 3 gets a 20-byte descriptor with REFERENCE at +16)
//   item JOINT X Y Z            fat JOINT X Y Z
//   preset NAME FIRST COUNT     angles NAME A B C D             point NAME JOINT X Y Z
// "-" as a name writes offset 0. Every offset is counted from its own field; names go last.
// The byte positions of interesting fields are kept so tests can damage them.
#pragma once
#include <cstdint>
#include <map>
#include <string>
#include <vector>

namespace iktest {

struct IKBlock {
    std::vector<std::uint8_t> bytes;
    // "constraint.next.N", "preset.first.N", "name.N" (start of the N-th written name)...
    std::map<std::string, std::uint32_t> at;

    void PutS32(std::uint32_t position, std::int32_t value);
    std::int32_t GetS32(std::uint32_t position) const;
};

IKBlock WriteIKData(const std::string& description);

}  // namespace iktest
