// The schemas of the sheets the battle and field data loaders register from their own
// packages (not resident tables): version and record size. Their fields are read by the
// battle and field code, which supplies no descriptors yet, so rows are mapped only when
// the data's version matches.
#pragma once
#include <app/common/ds/Datasheet.h>

namespace vireo::ds::schema {

inline constexpr DatasheetSchema kBattleSheet{0xddc6b1c1u, 20, nullptr, nullptr, 0};
inline constexpr DatasheetSchema kFieldSheetA{0x46754421u, 64, nullptr, nullptr, 0};
inline constexpr DatasheetSchema kFieldSheetB{0x2d64fc73u, 64, nullptr, nullptr, 0};
inline constexpr DatasheetSchema kCharaSize{0x27e829eau, 8, nullptr, nullptr, 0};
inline constexpr DatasheetSchema kCharaMotSize{0xf94d5702u, 4, nullptr, nullptr, 0};
inline constexpr DatasheetSchema kCharaVfxSize{0x3766c66fu, 8, nullptr, nullptr, 0};
inline constexpr DatasheetSchema kQuestTalk{0xc297ad05u, 60, nullptr, nullptr, 0};

}  // namespace vireo::ds::schema
