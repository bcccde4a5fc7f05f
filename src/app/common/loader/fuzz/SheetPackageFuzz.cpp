// libFuzzer entry over registerSheetPackage, the reader of the battle and field sheet
// packages (quest packs take the same road). Input: byte 0 picks the schema the loaders
// register with (battle, field A, field B, quest talk), then one XKQ package of kvq sheets.
// Every registered sheet is read row by row and by name, then unregistered; the manager must
// end as empty as it began.
#include <cstddef>
#include <cstdint>
#include <vector>

#include <app/common/ds/Datasheet.h>
#include <app/common/ds/LoaderSheetSchemas.h>
#include <app/common/loader/SheetPackage.h>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    using namespace vireo;
    if (size < 1 || size > (1u << 20)) return 0;
    static const ds::DatasheetSchema* const kSchemas[] = {&ds::schema::kBattleSheet, &ds::schema::kFieldSheetA,
                                                          &ds::schema::kFieldSheetB, &ds::schema::kQuestTalk};
    if (!ds::DatasheetManager::instance()) ds::DatasheetManager::createInstance();
    ds::DatasheetManager* manager = ds::DatasheetManager::instance();
    const std::int32_t before = manager->count();
    std::vector<std::uint8_t> package(data + 1, data + size);
    std::vector<FixedName> names;
    const ds::DatasheetSchema& schema = *kSchemas[data[0] & 3];
    std::uint32_t sum = 0;
    if (loader::registerSheetPackage(package.data(), std::uint32_t(package.size()), schema, &names) >= 0) {
        for (const FixedName& name : names) {
            const ds::Datasheet* sheet = manager->find(name);
            if (!sheet) __builtin_trap();  // listed but not registered
            for (std::int32_t row = 0, n = sheet->getCount(false); row < n; ++row) {
                FixedName rowName;
                if (sheet->getRowNameById(&rowName, row, false) < 0) continue;
                std::uint32_t length = 0;
                const std::uint8_t* record = sheet->body().getRowData(row, &length);
                if (!record) continue;
                // Damaged name tables may hide a row from the lookup; it must only stay inside.
                sum += sheet->findRecord(rowName) != nullptr;
                for (std::uint32_t i = 0; i < length; ++i) sum += record[i];
                if (length >= 4) sum += std::uint8_t(sheet->text(ds::readRecordWord(record, 0))[0]);
            }
        }
        loader::unregisterSheets(names);
    }
    if (manager->count() != before) __builtin_trap();  // a sheet left pointing into freed bytes
    return sum == 0xFFFFFFFFu ? 1 : 0;
}
