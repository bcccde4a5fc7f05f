// The zone state machine's neighbours on the encounter road: the touched symbol, its
// aggressive action, the background's battle state, the field's return from the battle and
// the result screen's busy word.
#include <app/common/GameMain/zone/GameZoneStateServices.h>

#include <app/common/GameMain/startup/AppGame.h>
#include <app/common/db/battle/DatabaseBattleCharaSpec.h>
#include <app/common/db/battle/DatabaseBattleScene.h>
#include <app/common/db/battle/DatabaseFieldBattle.h>
#include <app/common/field/FieldApiFrame.h>
#include <app/common/field/FieldApiLoad.h>
#include <app/common/field/FieldApiObject.h>
#include <app/common/field/FieldObjectManager.h>
#include <app/common/field/PlayerController.h>
#include <app/common/field/FieldApiPlayer.h>
#include <app/common/ds/Datasheet.h>
#include <app/common/loader/BgInterface.h>
#include <app/common/scene/api/SceneApi.h>
#include <app/common/scene/core/Scene.h>
#include <app/common/scene/datasheet/SceneDataSheet.h>
#include <plat/os/Process.h>
#include <util/lib_sys/DebugLog.h>
#include <app/common/zone/EncountCameraController.h>

#include <cstdio>
#include <cstring>

namespace vireo {

namespace {

// The touched symbol of the database's encounter record, -1 without one.
std::int32_t recordedSymbol() {
    const db::FieldBattleApi* api = db::FieldBattleApi::instance();
    return api != nullptr && api->isEncounterValid() ? api->getEncounter().objectId : -1;
}

// The characters' extents the encounter camera frames them by; the characters' own bounds
// are not read yet.
constexpr float kCharaHeight = 1.6f, kCharaWidth = 0.5f;
constexpr float kRadiansToDegrees = 57.29578f;
constexpr std::uint32_t kRoleBattlePlanner = 19;

}  // namespace

std::int32_t decideEncounterBattleScene() {
    db::FieldBattleApi* api = db::FieldBattleApi::instance();
    if (api == nullptr || !api->isEncounterValid()) return -1;
    db::FieldEncounterInfo record = api->getEncounter();
    if ((record.flags & ((1u << 0) | (1u << 7))) != 0) return record.sceneId;
    if (record.objectName.isEmpty()) plat::os::fatal("[Zone] the encounter record names no enemy");
    // The enemy name names its battle-scene table: resolved through the chain, then chosen.
    scene::SceneDataSheet* sheet = scene::getCurrentDataSheet();
    if (sheet == nullptr) {
        debugPrintf("[Zone] no scene data sheet: no battle scene for <%.16s>\n", record.objectName.c_str());
        return -1;
    }
    // The record's name fills all 16 bytes; its table key is the first 15.
    const FixedName enemy = FixedName::fromText(record.objectName.chars, strnlen(record.objectName.chars, 15));
    // A popped enemy fights the battle scene its territory chose when it popped; a placed one's
    // name names its battle-scene table.
    const scene::AutoActivateInfo* popped = sheet->findFolderByEntry(enemy);
    scene::BattleSceneChoice choice;
    const std::int32_t scene = popped != nullptr
                                   ? popped->folderId
                                   : sheet->chooseBattleScene(sheet->resolveBattleSceneTable(enemy), &choice);
    // Chosen once: the check before the encounter and the battle's begin fight the same scene.
    if (scene >= 0) {
        record.sceneId = scene;
        record.flags |= 1u << 7;
        api->setEncounter(record);
    }
    return scene;
}

bool encounterBattleDataReady() {
    const std::int32_t scene = decideEncounterBattleScene();
    char why[192] = {};
    FixedName mapSet{};
    bool ready = db::checkBattleSceneData(scene, why, sizeof why, &mapSet);
    AppGame* game = getAppGame();
    const bg::BgInterface* bg = game != nullptr ? game->GetBgInterface() : nullptr;
    if (ready && !mapSet.isEmpty() && bg != nullptr && bg->findMapSetLocation(mapSet) < 0) {
        std::snprintf(why, sizeof why, "battle scene <btsc%05d>: no map set <%s>", int(scene), mapSet.c_str());
        ready = false;
    }
    if (!ready) {
        const db::FieldBattleApi* api = db::FieldBattleApi::instance();
        const FixedName enemy = api != nullptr ? api->getEncounter().objectName : FixedName{};
        reportDebugError(nullptr, __FILE__, __LINE__, kRoleBattlePlanner,
                         "[Encount] the encounter with <%s> is refused: %s", enemy.c_str(), why);
    }
    return ready;
}

bool encounterTableRowFights(const FixedName& table, const std::uint8_t* row, std::uint32_t size) {
    constexpr std::uint32_t kRowBytes = 132, kSlots = 12, kWeightByte = 104;
    if (row == nullptr || size < kRowBytes) {
        reportDebugError(nullptr, __FILE__, __LINE__, kRoleBattlePlanner,
                         "[Encount] no symbol at marker <%s>: its table row is shorter than a record", table.c_str());
        return false;
    }
    for (std::uint32_t slot = 0; slot < kSlots; ++slot) {
        if (std::int8_t(row[kWeightByte + slot]) <= 0) continue;
        const std::int32_t scene = std::int32_t(ds::readRecordWord(row, slot));
        db::BattleSceneInfo info;
        const char* why = nullptr;
        FixedName enemy{};
        if (info.load(scene, 0) < 0) {
            why = "names a battle scene the data lacks";
        } else if (info.getEnemyCount() <= 0) {
            why = "places no enemy";
        } else {
            for (std::int32_t e = 0; e < info.getEnemyCount() && why == nullptr; ++e) {
                enemy = info.getEnemySpec(e);
                if (!db::BattleCharaSpecInfo(enemy).isBound()) why = "names an enemy without a battle record";
            }
        }
        if (why == nullptr) continue;
        reportDebugError(nullptr, __FILE__, __LINE__, kRoleBattlePlanner,
                         "[Encount] no symbol at marker <%s>: slot %u <btsc%05d> %s%s%s%s", table.c_str(), slot,
                         int(scene), why, enemy.isEmpty() ? "" : " <", enemy.c_str(), enemy.isEmpty() ? "" : ">");
        return false;
    }
    return true;
}

std::int32_t placeEncounterSymbols() {
    field::FieldObjectManager* objects = field::FieldObjectManager::getInstance();
    scene::SceneDataSheet* sheet = scene::getCurrentDataSheet();
    ds::DatasheetManager* sheets = ds::DatasheetManager::instance();
    const ds::Datasheet* tables = sheets != nullptr ? sheets->find(FixedName::fromText("r_btstab")) : nullptr;
    if (objects == nullptr || sheet == nullptr || tables == nullptr || !tables->hasBody()) return 0;
    std::int32_t placed = 0;
    for (std::int32_t i = 0; i < tables->body().getRowCount(); ++i) {
        FixedName table{};
        float at[4];
        if (tables->body().getRowName(&table, i) != 0 || !sheet->getPositionMarkerPosition(table.c_str(), at)) continue;
        std::uint32_t size = 0;
        const std::uint8_t* row = tables->body().getRowData(i, &size);
        // Every slot the table can choose (weight above 0) must start a battle: a row with one
        // that cannot is named and puts no symbol in the field.
        if (!encounterTableRowFights(table, row, size)) continue;
        // Word 0: the table's first scene.
        const std::int32_t scene = std::int32_t(ds::readRecordWord(row, 0));
        db::BattleSceneInfo info;
        if (info.load(scene, 0) < 0 || info.getEnemyCount() <= 0) {
            reportDebugError(nullptr, __FILE__, __LINE__, kRoleBattlePlanner,
                             "[Encount] no symbol at marker <%s>: its first battle scene <btsc%05d> places no enemy",
                             table.c_str(), int(scene));
            continue;
        }
        const db::BattleCharaSpecInfo spec(info.getEnemySpec(0));
        const FixedName chara = spec.isBound() ? spec.getCharaSpecName() : FixedName{};
        Varn::Kiva::Engine::Math::Matrix44 m;
        m.setIdentity();
        m.row[3] = Varn::Kiva::Engine::Math::Vector(at[0], at[1], at[2], 1.0f);
        if (chara.isEmpty() || objects->placeSymbol(table, chara, m) < 0) {
            reportDebugError(nullptr, __FILE__, __LINE__, kRoleBattlePlanner,
                             "[Encount] no symbol at marker <%s>: no character for battle chara spec <%s>",
                             table.c_str(), info.getEnemySpec(0).c_str());
            continue;
        }
        debugPrintf("[Encount] the symbol <%s> (%s) stands at (%.2f, %.2f, %.2f)\n", table.c_str(), chara.c_str(),
                    double(at[0]), double(at[1]), double(at[2]));
        ++placed;
    }
    return placed;
}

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

// The party holder keeps no placement after a battle, so the party stands where the touched
// enemy stood when the encounter was recorded.
void GameZoneStateServices::placePartyAfterBattle() {
    const db::FieldBattleApi* api = db::FieldBattleApi::instance();
    if (api == nullptr || !api->isEncounterValid()) {
        debugPrintf("[Zone] no encounter record: the party stays where the battle left it\n");
        return;
    }
    const db::FieldEncounterInfo& record = api->getEncounter();
    field::api::PlacePartyAt(0, &record.objectMatrix, 1);
    const auto& at = record.objectMatrix.row[3];
    debugPrintf("[Zone] the party is placed at the enemy's place <%s> (%.2f, %.2f, %.2f)\n", record.objectName.c_str(),
                double(at.x), double(at.y), double(at.z));
}

void GameZoneStateServices::fieldReturnFromBattle() {
    if (field::FieldObjectManager* objects = field::FieldObjectManager::getInstance()) objects->returnFromBattle();
}

void GameZoneStateServices::tellBattleEnded(bool won) {
    // A won battle ends the popped group of the touched enemy: the others of it leave too.
    const db::FieldBattleApi* api = db::FieldBattleApi::instance();
    scene::SceneDataSheet* sheet = scene::getCurrentDataSheet();
    if (won && api != nullptr && api->isEncounterValid() && sheet != nullptr) {
        const FixedName& name = api->getEncounter().objectName;
        const FixedName enemy = FixedName::fromText(name.chars, strnlen(name.chars, 15));
        if (const scene::AutoActivateInfo* popped = sheet->findFolderByEntry(enemy))
            sheet->requestDeactivate(popped->folderName, 1, nullptr);
    }
    if (field::FieldObjectManager* objects = field::FieldObjectManager::getInstance()) objects->onBattleEnded(won);
    if (field::PlayerController* player = field::PlayerController::getInstance()) {
        player->setOnGround(true);
        player->pushEvent(0);
    }
}

// The block the controller reads while it runs: from the field camera's view at the start of
// the encounter to a framing of the heroine and the touched symbol (her place moved along her
// forward row when there is none), by the record's encounter kind.
std::int32_t GameZoneStateServices::createEncountCamera(std::int32_t camera, std::int32_t) {
    scene::Scene* s = scene::Scene::getInstance();
    if (s == nullptr) return -1;
    auto block = std::make_unique<zone::EncountCameraBlock>();
    zone::Matrix44 player, enemy;
    field::api::GetPlayerMatrix(&player);
    field::api::GetFieldCameraMatrix(&block->startMatrix);
    block->playerPosition = player.row[3];
    block->playerForward = player.row[2];
    const std::int32_t symbol = recordedSymbol();
    if (symbol >= 0 && field::api::GetObjectMatrix(symbol, &enemy)) {
        block->enemyPosition = enemy.row[3];
        block->enemyForward = enemy.row[2];
    } else {
        const zone::Vector& p = player.row[3];
        const zone::Vector& f = player.row[2];
        block->enemyPosition = zone::Vector(p.x + f.x, p.y + f.y, p.z + f.z, 1.0f);
        block->enemyForward = zone::Vector(-f.x, -f.y, -f.z, 0.0f);
    }
    const zone::Vector& p = block->playerPosition;
    const zone::Vector& e = block->enemyPosition;
    block->battlePosition = zone::Vector((p.x + e.x) * 0.5f, (p.y + e.y) * 0.5f, (p.z + e.z) * 0.5f, 1.0f);
    block->startTarget = zone::Vector(p.x, p.y + kCharaHeight, p.z, 1.0f);
    block->startFov = scene::api::GetCameraFov(s->currentCameraHandle(), 0) * kRadiansToDegrees;
    block->leaderHeight = block->enemyHeight = block->enemyBoxHeight = kCharaHeight;
    block->leaderWidth = block->enemyWidth = block->enemyBoxWidth = kCharaWidth;
    zone::ZoneFieldBattleRecord record;
    zone::chooseEncountCameraKind(block.get(), readFieldBattleRecord(&record) ? record.encountKind : 1);
    const std::int32_t control = zone::createEncountCamera(block.get(), camera);
    if (control == -1) return -1;
    // The control reads the block until the zone detaches it: the last block is kept.
    encountCamera_ = std::move(block);
    encountControl_ = control;
    return control;
}

bool GameZoneStateServices::encountCameraArrived(std::int32_t controller) {
    return controller != encountControl_ || encountCamera_ == nullptr || encountCamera_->moveFinished != 0;
}

void GameZoneStateServices::setResultBusy(bool on) { resultBusy_.store(on); }
bool GameZoneStateServices::resultBusy() { return resultBusy_.load(); }

}  // namespace vireo
