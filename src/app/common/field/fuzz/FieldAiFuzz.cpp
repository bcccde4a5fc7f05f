// libFuzzer entry over the field AI's record readers. Input: a kvq package mapped as it is;
// every row is read through both name-accessor tables, the name-column copies, the AI
// selection (the sheet serving as schedule and AI definition sheet) and as an NPC definition:
// no read may leave a row or the sheet's texts.
#include <app/common/ds/Datasheet.h>
#include <app/common/field/ai/FieldAiUtility.h>
#include <app/common/field/ai/MissionNpcManager.h>
#include <app/common/scene/datasheet/SceneDataSheet2.h>
#include <util/lib_sys/DebugLog.h>

#include <cstddef>
#include <cstdint>
#include <cstring>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    using namespace vireo;
    static bool ready = [] {
        initDebugLog();
        return true;
    }();
    (void)ready;
    if (size == 0) return 0;
    ds::DatasheetManager::createInstance();
    auto* package = new std::uint8_t[size];
    std::memcpy(package, data, size);
    const FixedName name = FixedName::fromText("t_fieldai");
    ds::DatasheetManager::instance()->addSheet(name, FixedName{}, package, std::uint32_t(size),
                                               ds::DatasheetSchema{0, 4, nullptr, nullptr, 0}, false);
    if (const ds::Datasheet* sheet = ds::DatasheetManager::instance()->find(name); sheet && sheet->hasBody()) {
        for (std::int32_t r = 0, n = sheet->body().getRowCount(); r < n; ++r) {
            const std::uint8_t* row = sheet->body().getRowData(r);
            std::size_t total = 0;
            for (auto accessor : field::ai::kObjectSetNameAccessors) total += std::strlen(accessor(row));
            for (auto accessor : field::ai::kInterestListNameAccessors) total += std::strlen(accessor(row));
            for (std::uint32_t w = 0; w < 16; ++w) total += field::ai::copyNameColumn(row, w).c_str()[0] != 0;
            scene::DatasheetElementNpcDef entry{};
            entry.scheduleSheet = entry.aiSheet = sheet;
            entry.scheduleRow = row;
            field::ai::AiSelection selection;
            field::ai::resolveAi(selection, entry);
            field::ai::NpcDefinition definition;
            if (field::ai::readNpcDefinition(row, &definition)) total += definition.specId.c_str()[0] != 0;
            total += field::ai::isEnemyAi(row);
            (void)total;
        }
    }
    ds::DatasheetManager::destroyInstance();
    return 0;
}
