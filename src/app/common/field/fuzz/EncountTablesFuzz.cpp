// libFuzzer entry over the encounter-table lookups. Input: bytes 0-3 an attribute id for each
// table, the rest a kvq package mapped as the battle-scene schedule sheet (taken as it is).
// Every row is evaluated as an encounter attribute record at four times of day: no read may
// leave a row or the sheet's texts.
#include <app/common/ds/Datasheet.h>
#include <app/common/field/EncountTables.h>
#include <util/lib_sys/DebugLog.h>

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <memory>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    using namespace vireo;
    if (size < 4) return 0;
    static bool ready = [] {
        initDebugLog();
        return true;
    }();
    (void)ready;
    auto tables = std::make_unique<scene::SceneNpcTables>();
    std::memset(static_cast<void*>(tables.get()), 0, sizeof(scene::SceneNpcTables));
    const std::int32_t id = std::int16_t(data[0] | data[1] << 8);
    field::findSceneTableAtr(*tables, id);
    field::findEncountArea(*tables, id);
    field::findRareEncountArea(*tables, std::int16_t(data[2] | data[3] << 8));

    ds::DatasheetManager::createInstance();
    auto* package = new std::uint8_t[size - 4];
    std::memcpy(package, data + 4, size - 4);
    const FixedName name = FixedName::fromText("r_bt_sct_sch");
    ds::DatasheetManager::instance()->addSheet(name, FixedName{}, package, std::uint32_t(size - 4),
                                               ds::DatasheetSchema{0, 4, nullptr, nullptr, 0}, false);
    if (const ds::Datasheet* sheet = ds::DatasheetManager::instance()->find(name); sheet && sheet->hasBody()) {
        for (std::int32_t r = 0, n = sheet->body().getRowCount(); r < n; ++r) {
            const std::uint8_t* row = sheet->body().getRowData(r);
            for (std::uint32_t minute : {0u, 359u, 720u, 1439u}) {
                FixedName out{};
                float weight = 1.0f;
                std::int32_t window = 0;
                field::evaluateEncountAttributes(sheet, row, &out, &weight, &window, field::EncountClock{4, minute});
            }
        }
    }
    ds::DatasheetManager::destroyInstance();
    return 0;
}
