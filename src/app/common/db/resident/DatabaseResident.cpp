/*
 * Reads quest data from "r_quest" in two ways and formats zone names. findQuestRow scans a
 * sub-sheet for a numeric id, and QuestRef wraps the row it finds; readQuestRewards instead looks
 * up a record by name in the sheet's own body. Each lookup fetches the sheet from the manager
 * again, so no sheet pointer is kept here.
 */
#include <app/common/db/resident/DatabaseResident.h>
#include <app/common/db/resident/DatabaseDatasheetInfoTemplate.h>
#include <app/common/ds/Datasheet.h>
#include <util/lib_gf/TextUtil.h>

#include <cstring>

namespace vireo::db {
namespace {
constexpr std::int32_t kQuestSubSheet = 1;
}  // namespace

ds::Datasheet* findQuestSheet() {
    ds::DatasheetManager* manager = ds::DatasheetManager::instance();
    return manager != nullptr ? manager->find(FixedName::fromText("r_quest")) : nullptr;
}

// A linear scan over the sub-sheet, so each call costs up to the full row count.
const std::uint8_t* findQuestRow(std::int32_t questId) {
    const ds::Datasheet* sheet = findQuestSheet();
    const ds::Datasheet* quests = sheet != nullptr ? sheet->subSheet(kQuestSubSheet) : nullptr;
    if (quests == nullptr || !quests->hasBody()) return nullptr;
    const ds::DatasheetBody& body = quests->body();
    // Rows are read at fixed offsets: a sheet with shorter records holds no quests.
    if (body.recordSize() < kQuestRowSize) return nullptr;
    const std::int32_t rows = quests->getCount(false);
    for (std::int32_t i = 0; i < rows; ++i) {
        const std::uint8_t* row = quests->getRecordById(i, false);
        if (row != nullptr && std::int32_t(ds::readRecordWord(row, 0)) == questId) return row;
    }
    return nullptr;
}

// out must not be null; it is reset before any check, so a failed call leaves no earlier rewards
// in it.
bool readQuestRewards(const FixedName& quest, QuestRewards* out) {
    constexpr std::uint32_t kRewardRecordSize = 72;
    constexpr std::uint32_t kFirstChainWord = 2, kRepeatChainWord = 10;
    *out = QuestRewards{};
    const ds::Datasheet* sheet = findQuestSheet();
    if (sheet == nullptr || !sheet->hasBody() || quest.isEmpty()) return false;
    const ds::DatasheetBody& body = sheet->body();
    const std::int32_t row = body.findRowIndex(quest);
    std::uint32_t size = 0;
    const std::uint8_t* data = row >= 0 ? body.getRowData(row, &size) : nullptr;
    if (data == nullptr || size < kRewardRecordSize) return false;
    out->gp = std::int32_t(ds::readRecordWord(data, 1));
    const std::uint32_t chains[2] = {kFirstChainWord, kRepeatChainWord};
    for (int c = 0; c < 2; ++c) {
        out->chain[c] = field::toName(body.text(ds::readRecordWord(data, chains[c])));
        // The growths follow their chain word directly: for the repeat clear, c = 1 and g = 6 read
        // word 10 + 1 + 6 = 17, the last word of a 72-byte record.
        for (std::uint32_t g = 0; g < QuestRewards::kGrowthCount; ++g)
            out->growth[c][g] = std::int32_t(ds::readRecordWord(data, chains[c] + 1 + g));
    }
    return true;
}

// The search happens once here; the getters then read from the kept row.
QuestRef::QuestRef(std::int32_t questId) : row_(findQuestRow(questId)) {}

void QuestRef::getName(FixedName* out, std::int32_t which) const {
    if (out == nullptr) return;
    FixedName::clear(*out);
    if (row_ == nullptr) return;
    // The second name ends at byte 40 + 16 = 56, exactly the record size findQuestRow requires, so
    // the copy stays inside the row.
    std::memcpy(out, row_ + (which != 0 ? 8 : 40), sizeof(FixedName));
}

std::int32_t QuestRef::getValue() const {
    return row_ != nullptr ? std::int32_t(ds::readRecordWord(row_, 1)) : 0;
}

void formatZoneName(std::int32_t zone, FixedName* out) {
    if (out == nullptr) return;
    FixedName::clear(*out);
    // The name's own storage serves as the text buffer, with its size passed as the limit.
    formatZoneText(zone, reinterpret_cast<char*>(out), std::int32_t(sizeof(FixedName)));
}

}  // namespace vireo::db
