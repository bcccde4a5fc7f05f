/*
 * Runs the life cycle of the game database: creation, save registration, the start and end of a
 * game, and rebinding after data sheets load. The state lives in shared manager objects that are
 * fetched through instance() and checked for null where they are used. createDatabase comes first,
 * because the other steps work on the objects it makes. resolveDatasheets is the step shared by
 * start-up and reload.
 */
#include <app/common/db/items/DatabaseAbilityItem.h>
#include <app/common/db/api/DatabaseApi.h>
#include <app/common/db/battle/DatabaseBattleConstants.h>
#include <app/common/db/battle/DatabaseBattleResult.h>
#include <app/common/db/chara/DatabaseCharaManager.h>
#include <app/common/db/menu/DatabaseConfig.h>
#include <app/common/db/resident/DatabaseDatasheetInfoTemplate.h>
#include <app/common/db/items/DatabaseEquipment.h>
#include <app/common/db/battle/DatabaseFieldBattle.h>
#include <app/common/db/items/DatabaseItemRef.h>
#include <app/common/db/resident/DatabaseMapLayer.h>
#include <app/common/db/menu/DatabaseMenu.h>
#include <app/common/db/party/DatabasePartyManager.h>
#include <app/common/db/menu/DatabaseSave.h>
#include <app/common/db/online/DatabaseSns.h>
#include <app/common/db/resident/DatabaseStart.h>
#include <app/common/db/battle/DatabaseTotalBattleScore.h>
#include <app/common/ds/Datasheet.h>
#include <app/common/sns/SnsPostPosition.h>
#include <util/lib_sys/DebugLog.h>

#include <new>

namespace vireo::db {
namespace {
constexpr std::int32_t kExhibitionRunMode = 5;
// Bit 3, value 8: when it is set, exitGame leaves the configuration alone even in run mode 5.
constexpr std::uint32_t kApplicationFlagKeepConfig = 1u << 3;
constexpr std::int32_t kConfigFlagCleared = 22;
constexpr std::int32_t kModeContinue = 1;

// The object is a temporary, so whatever initialize sets up for later use has to live outside it.
void rereadBattleConstants() {
    BattleConstants().initialize();
}
}  // namespace

void createDatabase() {
    DatabaseConfig::createInstance();
    DatabasePartyManager::createInstance();
    DatabaseCharaManager::createInstance();
    FieldBattleApi::createInstance();
    // The sheets are resolved midway, so the managers created below start with the resident sheets
    // looked up and the battle constants read.
    resolveDatasheets();
    DatabaseBattleResultManager::createInstance();
    if (DatabaseBattleResultManager* results = DatabaseBattleResultManager::instance()) results->resetResults();
    DatabaseMenu::createInstance();
    DatabaseEquipmentManager::createInstance();
    DatabaseAbilityItemManager::createInstance();
    DatabaseTotalBattleScore::createInstance();
}

// Call after createDatabase, since the sections belong to the objects it makes. A missing object
// is skipped and the others still register.
void registerSaveData() {
    if (DatabasePartyManager* m = DatabasePartyManager::instance()) m->registerSections();
    if (DatabaseBattleResultManager* r = DatabaseBattleResultManager::instance()) registerSaveSection(r);
    if (DatabaseConfig* c = DatabaseConfig::instance()) c->registerSection();
    if (DatabaseMenu* menu = DatabaseMenu::instance()) registerSaveSection(menu);
    if (DatabaseEquipmentManager* e = DatabaseEquipmentManager::instance()) registerSaveSection(e);
    if (DatabaseAbilityItemManager* a = DatabaseAbilityItemManager::instance()) registerSaveSection(a);
    if (FieldBattleApi* f = FieldBattleApi::instance()) registerSaveSection(f);
    if (DatabaseTotalBattleScore* t = DatabaseTotalBattleScore::instance()) registerSaveSection(t);
}

// Only mode 1 continues a game; every other value takes the new-game path.
void initGame(std::int32_t mode) {
    debugPrintf("---- vireo::db::initGame() start ----\n");
    DatabasePartyManager* party = DatabasePartyManager::instance();
    FieldBattleApi* fieldBattle = FieldBattleApi::instance();
    if (mode == kModeContinue) {
        debugPrintf("---- !! CONTINUE ----\n");
        // The battle state is reset before the party is restored from the loaded data.
        if (fieldBattle != nullptr) fieldBattle->resetBattleState();
        if (party != nullptr) party->restoreAfterLoad(false);
    } else {
        if (party != nullptr) {
            // What the party still holds from an earlier game is released before the new one is
            // set up.
            party->release();
            party->startNewGame();
        }
        if (DatabaseEquipmentManager* e = DatabaseEquipmentManager::instance()) e->resetForNewGame();
        if (DatabaseAbilityItemManager* a = DatabaseAbilityItemManager::instance()) a->resetForNewGame();
        if (DatabaseMenu* menu = DatabaseMenu::instance()) menu->newGame();
        resetTotalBattleScore();
        snsResetForNewGame();
        sns::clearPostPosition();
        if (fieldBattle != nullptr) fieldBattle->newGameReset();
        DatabaseBattleResultManager::resetForNewGame();
        // Stays after the resets above, because it adds equipment and items and puts them into the
        // party's styles; a later reset could undo that.
        loadStyleTable(getRunMode() == kExhibitionRunMode ? "r_e3_styles" : "r_def_styles");
    }
    debugPrintf("     vireo::db::initGame() end  ----\n");
}

void exitGame() {
    debugPrintf("---- vireo::db::exitGame() start ----\n");
    if (DatabasePartyManager* party = DatabasePartyManager::instance()) party->release();
    setConfigFlag(kConfigFlagCleared, 0);
    // In run mode 5, application flags of 0 reset the configuration and flags of 8 keep it. Other
    // run modes keep it whatever the flags are.
    if (getRunMode() == kExhibitionRunMode && (getApplicationFlags() & kApplicationFlagKeepConfig) == 0) resetConfig();
    // The spelling is the one the logs have always shown.
    debugPrintf("     vireo::db::eixtGame() end ----\n");
}

// The lookup must come first: buildMapLayerTable reads its sheet through the resident table, and
// would otherwise copy from the sheet found before.
void resolveDatasheets() {
    lookUpResidentDatasheets();
    rereadBattleConstants();
    buildMapLayerTable();
}

std::int32_t reloadDatasheets() {
    resolveDatasheets();
    // The callbacks run once the resident sheets, constants and map layers are renewed. The
    // constants are then read a second time, after the callbacks have finished.
    callReloadCallbacks();
    rereadBattleConstants();
    return 1;
}

// Does not look the resident sheets up again; the map layer table is rebuilt from those already
// found. Placeholders are forgotten before the equipment and ability items are bound again.
void refreshAfterZoneLoad() {
    forgetPlaceholderRecords();
    if (DatabaseEquipmentManager* e = DatabaseEquipmentManager::instance()) e->refreshRecords();
    if (DatabaseAbilityItemManager* a = DatabaseAbilityItemManager::instance()) a->resolveRecords();
    buildMapLayerTable();
}

// The lock is held from listing to the last release, so the ids cannot go stale in between; this
// is why the variant without its own lock is used for listing. The ids are copied out first, so
// the loop does not walk the manager's list while releasing from it.
void releaseAllCharas() {
    DatabaseCharaManager* manager = DatabaseCharaManager::instance();
    if (manager == nullptr) return;
    manager->lockManager();
    std::int32_t ids[kCharaSlotCount];
    const std::int32_t count = manager->listIdsNoLock(ids, kCharaSlotCount);
    for (std::int32_t i = 0; i < count; ++i) manager->releaseChara(ids[i], false);
    manager->unlockManager();
}

void releaseTemporaryCharas() {
    if (DatabaseCharaManager* manager = DatabaseCharaManager::instance()) manager->releaseTemporary();
}

}  // namespace vireo::db
