// Writes the IK target limits of a model ("iklb"; src/app/common/scene/action/IkTargetLimitFormat.txt)
// from a description: groups of sets of items (one limited joint each: a header of four
// values and its limit records of 24 values). Every count stays settable so tests can damage
// the data (a count other than the list's), and the bytes may be cut afterwards. The text form:
//
//   group ID             starts a group (ID -128..127)
//   set                  starts a set of the group
//   item H0 H1 H2 H3     a limited joint of the set, its header in degrees
//   limit V0 ... V23     a limit record of the item (24 values in degrees)
//
// '#' starts a comment.
#pragma once
#include <array>
#include <cstdint>
#include <string>
#include <vector>

namespace fixtures {

using Bytes = std::vector<std::uint8_t>;

struct IkLimitItemDesc {
    std::array<std::int16_t, 4> header{};
    std::vector<std::array<std::int16_t, 24>> limits;
    int limitCount = -1000;  // -1000: the number of limits; anything else is written as is
};
struct IkLimitSetDesc {
    std::vector<IkLimitItemDesc> items;
    int itemCount = -1000;
};
struct IkLimitGroupDesc {
    std::int8_t id = 0;
    std::vector<IkLimitSetDesc> sets;
    int setCount = -1000;
};
struct IkLimitDesc {
    std::vector<IkLimitGroupDesc> groups;
    int groupCount = -1000;
};

Bytes WriteIkTargetLimits(const IkLimitDesc& desc);
// False with a message naming the line for text the form does not allow.
bool ParseIkTargetLimitText(const std::string& text, IkLimitDesc* out, std::string* error);

}  // namespace fixtures
