// libFuzzer entry over the NPC and encounter definition loader. Input: byte 0 picks one of the
// ten definition sheets (or, past them, an npcsch / npcai sheet), the rest is its kvq package,
// mapped under that sheet's registered schema (any version, one-word records at least, for the
// per-NPC sheets). Every array is loaded, reloaded, given rare encounters and cleared:
// no read may leave a row or the sheet's texts. The sheet reader's own checks are its own fuzz
// target's business.
#include <app/common/ds/Datasheet.h>
#include <app/common/ds/DatasheetRegistry.h>
#include <app/common/scene/datasheet/SceneDataSheet2.h>
#include <util/lib_sys/DebugLog.h>

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <memory>

namespace {
using namespace vireo;

const char* const kSheets[] = {"r_mob_def",    "r_mob_sch",     "r_fao_def", "r_fao_sch",     "r_bt_sct_atr",
                               "r_bt_sct_sch", "r_bt_enc_atr",  "r_npc_def", "r_npcinte_def", "r_npcinte_sch",
                               "npcsch001",    "npcai001"};
constexpr std::size_t kSheetCount = sizeof(kSheets) / sizeof(kSheets[0]);

const ds::Datasheet* find(const char* name) {
    return ds::DatasheetManager::instance()->find(FixedName::fromText(name));
}
}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size < 1) return 0;
    static bool ready = [] {
        initDebugLog();
        return true;
    }();
    (void)ready;
    const char* name = kSheets[data[0] % kSheetCount];
    ds::DatasheetManager::createInstance();
    // Version 0 takes the package as it is: the per-NPC sheets have no registered schema.
    const ds::ResidentSchema* resident = ds::findResidentSchema(name);
    const ds::DatasheetSchema schema =
        resident != nullptr ? resident->schema() : ds::DatasheetSchema{0, 4, nullptr, nullptr, 0};
    auto* package = new std::uint8_t[size];
    std::memcpy(package, data + 1, size - 1);
    ds::DatasheetManager::instance()->addSheet(FixedName::fromText(name), FixedName{}, package,
                                               std::uint32_t(size - 1), schema, false);
    auto tables = std::make_unique<scene::SceneNpcTables>();
    std::memset(static_cast<void*>(tables.get()), 0, sizeof(scene::SceneNpcTables));
    const scene::NpcTableSheets sheets{find("r_mob_def"),    find("r_mob_sch"),     find("r_fao_def"),
                                       find("r_fao_sch"),    find("r_bt_sct_atr"),  find("r_bt_sct_sch"),
                                       find("r_bt_enc_atr"), find("r_npc_def"),     find("r_npcinte_def"),
                                       find("r_npcinte_sch")};
    scene::loadNpcTables(*tables, sheets);
    for (std::int32_t area : {0, 7, 49, 50})
        scene::registerRareEncounter(*tables, sheets.btSceneSchedule, area, FixedName::fromText("rare"));
    scene::reloadNpcTables(*tables, sheets);
    scene::clearNpcTables(*tables);
    ds::DatasheetManager::destroyInstance();
    return 0;
}
