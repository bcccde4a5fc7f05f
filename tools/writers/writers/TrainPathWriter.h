// Writes a train path record (src/app/common/field/train/TrainPathFormat.txt): the header
// with the point count, the three distances and the name, then 96 bytes a point,
// little-endian. Records come from descriptions or from a small text form:
//
//   path NAME END START EASEDSTART      the header (the name at most 15 characters)
//   point X Y Z LENGTH [tin X Y Z] [tout X Y Z] [rot X Y Z] [rin X Y Z] [rout X Y Z]
//
// '#' starts a comment. Every field stays settable (the count too) so tests can damage it.
#pragma once
#include <array>
#include <cstdint>
#include <string>
#include <vector>

namespace fixtures {

using Bytes = std::vector<std::uint8_t>;

struct TrainPathPointDesc {
    std::array<float, 3> position{}, tangentIn{}, tangentOut{}, rotation{}, rotationIn{}, rotationOut{};
    float length = 0;
};

struct TrainPathDesc {
    std::string name;
    float end = 0, start = 0, easedStart = 0;
    std::vector<TrainPathPointDesc> points;
    int countOverride = -1;  // >= 0: the header's point count instead of the list's
};

Bytes writeTrainPathRecord(const TrainPathDesc& path);
// false with a message on a malformed line.
bool parseTrainPathText(const std::string& text, TrainPathDesc* out, std::string* error);

}  // namespace fixtures
