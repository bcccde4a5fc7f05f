/*
 * Answers each party query with its "nothing there" value: no member, a count of 0, an empty name,
 * a zero byte or a style index of -1.
 */
#include "DatabasePartyLookup.h"

namespace vireo::db {

std::int32_t findPartyMember(const FixedName&) {
    return kNoMember;
}
// Returns 0 without writing to the array, so callers must not read its elements.
std::int32_t getFieldMembers(std::int32_t*, std::int32_t) {
    return 0;
}
std::int32_t getBattleMemberCharas(std::int32_t*, std::int32_t) {
    return 0;
}
FixedName getMemberName(std::int32_t) {
    return FixedName{};
}
FixedName getMemberSpecName(std::int32_t) {
    return FixedName{};
}
FixedName getMemberEquipmentName(std::int32_t, std::int32_t) {
    return FixedName{};
}
std::uint8_t getMemberSetting9(std::int32_t) {
    return 0;
}
std::int32_t getCurrentStyleIndex() {
    return -1;
}
FixedName getStyleName(std::int32_t) {
    return FixedName{};
}
std::uint8_t getStyleByte(std::int32_t) {
    return 0;
}

}  // namespace vireo::db
