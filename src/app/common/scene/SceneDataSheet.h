// The per-map scene data sheet, as far as the database reads it. Its tables are not loaded
// in this build: every lookup answers "none" (an all-zero model resource id, empty weapon
// specs, no decoration record).
#pragma once
#include <Kiva/Engine/Common/FixedName.h>

#include <cstdint>

namespace vireo::scene {

class SceneDataSheet {
public:
    // out: the s12ModelResourceName of charaSpec's row of "r_charaspec"; all zero when the row
    // is missing.
    static void getModelResourceId(FixedName* out, const FixedName& charaSpec);
    // s10WeaponSpec0..3 of charaSpec's row; empty for a missing row or another kind.
    static FixedName getWeaponSpec(const FixedName& charaSpec, std::int32_t kind);
    // The kind of the model row that charaSpec's character row refers to; -1 when either row
    // is missing.
    static std::int32_t getCharaModelKind(const FixedName& charaSpec);
    // The flag word of a decoration record; false when the name has no record.
    static bool findDecorationFlags(const FixedName& name, std::uint32_t* flags);
};

}  // namespace vireo::scene
