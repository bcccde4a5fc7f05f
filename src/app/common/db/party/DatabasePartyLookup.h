// The party lookups that character appearance and battle scenes read: members by character
// name, the field members, the battle members' characters, each member's names, equipment
// and setting, and the current style, all from the party manager's current party (none
// while the manager is absent or the current-party index names no party). A member's spec
// name is its chara spec, empty for no member.
#pragma once
#include <Kiva/Engine/Common/FixedName.h>

#include <cstdint>

namespace vireo::db {

constexpr std::int32_t kNoMember = -1;
constexpr std::int32_t kBattleMemberCount = 3;

std::int32_t findPartyMember(const FixedName& charaName);
// Member ids of the current field members into out (up to capacity); their number.
std::int32_t getFieldMembers(std::int32_t* out, std::int32_t capacity);
// Character handle ids of the current battle members into out (up to capacity, at most 3);
// their number.
std::int32_t getBattleMemberCharas(std::int32_t* out, std::int32_t capacity);
FixedName getMemberName(std::int32_t member);
FixedName getMemberSpecName(std::int32_t member);
// The equipment name of a member's slot (0 weapon, 1 shield of the current style; other
// slots, no member and garb names beginning with 'c' empty).
FixedName getMemberEquipmentName(std::int32_t member, std::int32_t slot);
std::uint8_t getMemberSetting9(std::int32_t member);
std::int32_t getCurrentStyleIndex();
// The name text id of the style's decoration item; empty without one.
FixedName getStyleName(std::int32_t style);
std::uint8_t getStyleByte(std::int32_t style);

}  // namespace vireo::db
