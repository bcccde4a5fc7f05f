// Lookups beside the resident sheet table: quests by id in "r_quest" and the zone name. The
// table itself (the 123 resident sheets by number) is in DatabaseDatasheetInfoTemplate.h.
// Quest rows are borrowed from the loaded sheet and stay valid until it is reloaded.
#pragma once
#include <Kiva/Engine/Common/FixedName.h>

#include <cstdint>

namespace vireo::ds {
class Datasheet;
}

namespace vireo::db {

// A quest row: id, a second word, then two 16-byte names at bytes 8 and 40.
constexpr std::uint32_t kQuestRowSize = 56;

// The loaded "r_quest", found under the sheet manager's lock; null when not loaded.
ds::Datasheet* findQuestSheet();
// The first row of "r_quest"'s sub-sheet 1 whose first word is questId; null when none (or
// the row is shorter than a quest row).
const std::uint8_t* findQuestRow(std::int32_t questId);

class QuestRef {
public:
    explicit QuestRef(std::int32_t questId);
    // which non-zero: the row's first name, else its second; zero bytes without a row.
    void getName(FixedName* out, std::int32_t which) const;
    // The row's second word; 0 without a row.
    std::int32_t getValue() const;
    const std::uint8_t* row() const { return row_; }

private:
    const std::uint8_t* row_;
};

// What clearing a quest gives, from the "r_quest" record of its name (72 bytes, 18 words): the
// GP gain (word 1), and for the first clear (words 2-9) and a repeat clear (words 10-17) the
// name of the reward chain in "r_treasurebox" and seven growths in word order.
struct QuestRewards {
    enum Growth { kGpMax, kMaxHp, kPhysicalAttack, kMagicAttack, kGaugeMax, kGaugeSpeed, kBagSlots, kGrowthCount };
    std::int32_t gp = 0;
    FixedName chain[2]{};
    std::int32_t growth[2][kGrowthCount] = {};
};
// False (out zeroed) without the sheet or a record of that name, or for a shorter record.
bool readQuestRewards(const FixedName& quest, QuestRewards* out);

// "z%04d" of zone (negative as 0), at most 15 characters in the zero-filled name.
void formatZoneName(std::int32_t zone, FixedName* out);

}  // namespace vireo::db
