// The zone state machine's neighbours on the encounter road: the touched symbol, its
// aggressive action, the background's battle state, the field's return from the battle and
// the result screen's busy word.
#include <app/common/GameMain/zone/GameZoneStateServices.h>

#include <app/common/db/battle/DatabaseFieldBattle.h>
#include <app/common/field/FieldApiFrame.h>
#include <app/common/field/FieldApiLoad.h>
#include <app/common/field/FieldApiObject.h>
#include <app/common/field/FieldObjectManager.h>
#include <app/common/field/PlayerController.h>
#include <app/common/loader/BgInterface.h>

#include <cstring>

namespace vireo {

namespace {

// The touched symbol of the database's encounter record, -1 without one.
std::int32_t recordedSymbol() {
    const db::FieldBattleApi* api = db::FieldBattleApi::instance();
    return api != nullptr && api->isEncounterValid() ? api->getEncounter().objectId : -1;
}

}  // namespace

std::int32_t GameZoneStateServices::stopTouchedEnemy() {
    const std::int32_t symbol = recordedSymbol();
    if (field::api::GetObjectRecord(symbol) == nullptr) return -1;
    field::api::ReleaseObjectMove(symbol);
    return symbol;
}

std::int32_t GameZoneStateServices::enemyLayoutInstance(std::int32_t object) {
    return object < 0 ? -1 : field::api::GetObjectLayoutInstance(object, 0);
}

void GameZoneStateServices::playAggressiveAction() {
    field::FieldObjectManager* objects = field::FieldObjectManager::getInstance();
    const db::FieldBattleApi* api = db::FieldBattleApi::instance();
    if (objects == nullptr || api == nullptr || !api->isEncounterValid()) return;
    objects->playAggressiveAction(api->getEncounter().objectName);
}

void GameZoneStateServices::setBackgroundBattleFlag(bool on) {
    bg::BgManager* bg = bg::getBgManager();
    if (bg == nullptr) return;
    if (on)
        bg->setBattleFlag();
    else
        bg->clearBattleFlag();
}

void GameZoneStateServices::setBattleBlockSet(bool on) {
    bg::BgManager* bg = bg::getBgManager();
    if (bg == nullptr) return;
    zone::ZoneFieldBattleRecord record;
    FixedName name{};
    if (on && readFieldBattleRecord(&record)) std::memcpy(name.chars, record.mapSet, sizeof record.mapSet);
    bg->setBattleBlockSet(name);
}

void GameZoneStateServices::fieldReturnFromBattle() {
    if (field::FieldObjectManager* objects = field::FieldObjectManager::getInstance()) objects->returnFromBattle();
}

void GameZoneStateServices::tellBattleEnded(bool won) {
    if (field::FieldObjectManager* objects = field::FieldObjectManager::getInstance()) objects->onBattleEnded(won);
    if (field::PlayerController* player = field::PlayerController::getInstance()) {
        player->setOnGround(true);
        player->pushEvent(0);
    }
}

void GameZoneStateServices::setResultBusy(bool on) { resultBusy_.store(on); }
bool GameZoneStateServices::resultBusy() { return resultBusy_.load(); }

}  // namespace vireo
