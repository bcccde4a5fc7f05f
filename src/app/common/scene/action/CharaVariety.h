// The `r_charavari` row by column number, and the small utilities of the action player and
// the character set-up. A row is the 384 little-endian bytes after the sheet's row header:
// 32 u32 mesh-node masks (the first zero mask ends the varieties), then four u16 numbers per
// variety. Accessors read with no check: the caller hands a whole row.
#pragma once
#include <array>
#include <cstdint>

namespace vireo::scene {

struct ActionSlot;

constexpr std::int32_t kCharaVarietyColumns = 160;
constexpr std::int32_t kCharaVarietyRowSize = 384;
constexpr std::int32_t kCharaVarieties = 32;

using CharaVarietyAccessor = std::uint32_t (*)(const std::uint8_t* row);
// Column c: 0-31 the u32 at byte 4c, 32-159 the u16 at byte 128 + 2(c - 32).
extern const std::array<CharaVarietyAccessor, kCharaVarietyColumns> kCharaVarietyAccessors;
// "uVariNode00" .. "uVariNode31", "u16VariMiga00_0" .. "u16VariMiga31_3"; null outside 0-159.
const char* charaVarietyColumnName(std::int32_t column);
// The varieties before the first zero mask.
std::int32_t charaVarietyCount(const std::uint8_t* row);

void setSlotChannelKey(ActionSlot* slot, const char* name);
bool slotHasChildClip(const ActionSlot* slot);
// A motion schedule's own end; otherwise any set child's end (true with no child).
bool slotClipFinished(const ActionSlot* slot);

// The 14-bit signed size columns of an `r_charaspec` row (its bytes after the row header),
// each x 0.0625.
float getVfxProxySizeX(const std::uint8_t* specRow);
float getVfxProxySizeY(const std::uint8_t* specRow);
float getProxySizeBattle(const std::uint8_t* specRow);
float getProxySizeAdd(const std::uint8_t* specRow);

}  // namespace vireo::scene
