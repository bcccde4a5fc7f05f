/*
 * Answers the field's quest manager from the database and the script machine. Active bits and
 * activation days are kept by slot in the party manager, which is looked up on each call. Quest
 * marks, item counts and the quest sheet come from database functions, and callScript hands the
 * quest's method to the script machine. The class holds no data itself, so one shared instance is
 * enough.
 */
#include <app/common/GameMain/field/GameFieldQuestServices.h>

#include <app/common/db/api/DatabaseApi.h>
#include <app/common/db/party/DatabasePartyManager.h>
#include <app/common/db/resident/DatabaseDatasheetInfoTemplate.h>
#include <app/common/lang/java/JavaInterface.h>

namespace vireo {
namespace {

constexpr std::int32_t kQuestCtrlSheet = 93;
// Blocks of the field quest record: the active bits by slot.
constexpr std::int32_t kActiveBlock = 0;
// Read as a signed byte this is -1, which is how activationDay reports it.
constexpr std::int32_t kNeverActivated = 0xff;

}  // namespace

const ds::Datasheet* GameFieldQuestServices::questSheet() { return db::getResidentDatasheet(kQuestCtrlSheet); }

std::int32_t GameFieldQuestServices::callScript(const FixedName& quest, const FixedName& method, std::int32_t value) {
    return lang::java::JavaVm::callStaticWithValue(&quest, &method, value);
}

bool GameFieldQuestServices::questActive(std::int32_t slot) {
    const db::DatabasePartyManager* party = db::DatabasePartyManager::instance();
    return party != nullptr && party->testFieldQuestBit(kActiveBlock, slot);
}

void GameFieldQuestServices::setQuestActive(std::int32_t slot, bool on) {
    // Without a party manager the change is dropped, and questActive goes on answering false.
    if (db::DatabasePartyManager* party = db::DatabasePartyManager::instance())
        party->setFieldQuestBit(kActiveBlock, slot, on);
}

std::int8_t GameFieldQuestServices::activationDay(std::int32_t slot) {
    const db::DatabasePartyManager* party = db::DatabasePartyManager::instance();
    // The table holds unsigned bytes while the field wants signed ones: 5 stays 5, and 0xff
    // becomes -1, the same answer as without a party manager.
    return std::int8_t(std::uint8_t(party != nullptr ? party->getByteTableValue(slot) : kNeverActivated));
}

void GameFieldQuestServices::setActivationDay(std::int32_t slot, std::int8_t day) {
    // The reverse of the reading above: a day of -1 is stored as 0xff.
    if (db::DatabasePartyManager* party = db::DatabasePartyManager::instance())
        party->setByteTableValue(slot, std::uint8_t(day));
}

bool GameFieldQuestServices::questMark(std::int32_t table, std::int32_t kind, std::int32_t bit) {
    // The kind chooses the bit table. Kinds other than 1 and 2 read as unmarked here, and
    // setQuestMark ignores them.
    if (kind == 1) return db::testKindBit150(table, bit);
    if (kind == 2) return db::testKindBit512(table, bit);
    return false;
}

void GameFieldQuestServices::setQuestMark(std::int32_t table, std::int32_t kind, std::int32_t bit, bool on) {
    if (kind == 1) db::setKindBit150(table, bit, on ? 1 : 0);
    if (kind == 2) db::setKindBit512(table, bit, on ? 1 : 0);
}

std::int32_t GameFieldQuestServices::itemCount(const FixedName& item) { return db::getItemHeldCount(&item); }

void GameFieldQuestServices::takeItem(const FixedName& item, std::int32_t count) { db::removeItems(&item, count); }

GameFieldQuestServices* gameFieldQuestServices() {
    // Built at the first call and shared by all later ones.
    static GameFieldQuestServices services;
    return &services;
}

}  // namespace vireo
