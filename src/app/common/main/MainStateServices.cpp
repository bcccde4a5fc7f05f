/*
 * Carries the database part of the main state machine's services by forwarding to the db
 * functions, with small guards where the party manager may be missing or a write would be
 * needless. The header's defaults that report an absent service come through absent, which logs
 * each text once. Machines without services of their own share the one object from
 * defaultMainStateServices.
 */
#include <app/common/main/MainStateServices.h>

#include <app/common/db/api/DatabaseApi.h>
#include <app/common/db/battle/DatabaseFieldBattle.h>
#include <app/common/db/menu/DatabaseConfig.h>
#include <app/common/db/menu/DatabaseSave.h>
#include <app/common/db/online/DatabaseDlc.h>
#include <app/common/db/party/DatabasePartyManager.h>
#include <app/common/db/resident/DatabaseStart.h>
#include <util/lib_sys/DebugLog.h>

#include <mutex>
#include <set>
#include <string>

namespace vireo::main {

// The set keeps the text, not the pointer, so two literals with equal text print one line per run.
// The text must not be null, since a std::string is built from it.
void MainStateServices::absent(const char* what) {
    static std::mutex lock;
    static std::set<std::string> said;
    std::lock_guard<std::mutex> guard(lock);
    if (said.insert(what).second) debugPrintf("[MainState] %s: not built yet\n", what);
}

void MainStateServices::initGame(std::int32_t mode) { db::initGame(mode); }
void MainStateServices::exitGame() { db::exitGame(); }
void MainStateServices::setOnLoadFlag(std::int32_t value) { db::setOnLoadFlag(value); }
bool MainStateServices::isDlcAvailable(std::int32_t content) { return db::isDlcAvailable(content); }
void MainStateServices::requestFieldBattle(std::int32_t value) { db::requestFieldBattle(value); }

void MainStateServices::setHistoryName(const FixedName& name) {
    if (db::DatabasePartyManager* party = db::DatabasePartyManager::instance()) party->setCurrentHistoryName(name);
}

// Gives an empty name when there is no party manager, the same state in which setHistoryName drops
// its value.
FixedName MainStateServices::historyName() {
    const db::DatabasePartyManager* party = db::DatabasePartyManager::instance();
    return party ? party->getCurrentHistoryName() : FixedName{};
}

// The database's setter reports every change: an id already clear is left alone.
void MainStateServices::clearLastSelectedHistory() {
    FixedName current{};
    const FixedName none{};
    // A read that fails falls through to the write instead of counting as already clear.
    if (db::getLastSelectedHistoryId(&current) && current == none) return;
    db::setLastSelectedHistoryId(&none);
}

void MainStateServices::setSaveSlots(std::int32_t current, std::int32_t last) {
    db::setCurrentSaveSlot(current);
    db::setLastSaveSlot(last);
}

std::int32_t MainStateServices::currentZoneId() { return db::getCurrentZoneId(); }

MainStateServices& defaultMainStateServices() {
    static MainStateServices services;
    return services;
}

}  // namespace vireo::main
