/*
 * Answers the character and decoration look-ups with fixed "not found" results: an empty name, -1
 * or false, whatever name is passed and without reading a sheet.
 */
#include "SceneDataSheet.h"

namespace vireo::scene {

void SceneDataSheet::getModelResourceId(FixedName* out, const FixedName&) {
    if (out != nullptr) FixedName::clear(*out);
}

FixedName SceneDataSheet::getWeaponSpec(const FixedName&, std::int32_t) {
    return FixedName{};
}

std::int32_t SceneDataSheet::getCharaModelKind(const FixedName&) {
    return -1;
}

bool SceneDataSheet::findDecorationFlags(const FixedName&, std::uint32_t* flags) {
    if (flags != nullptr) *flags = 0;
    return false;
}

}  // namespace vireo::scene
