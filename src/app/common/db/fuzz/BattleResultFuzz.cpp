// libFuzzer entry over the saved form of "db_bt_result": the input is read as the section's
// bytes (any length), then every difficulty's table is searched and written to, and the
// section is written back. Counts, keys and lengths come from the input unchecked: reads
// and writes must stay inside the score table.
#include <app/common/db/battle/DatabaseBattleResult.h>
#include <util/lib_sys/DebugLog.h>

#include <cstddef>
#include <cstdint>
#include <vector>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    using namespace vireo::db;
    static const bool ready = [] {
        vireo::initDebugLog();
        DatabaseBattleResultManager::createInstance();
        return true;
    }();
    (void)ready;
    DatabaseBattleResultManager* manager = DatabaseBattleResultManager::instance();
    DatabaseBattleResultManager::resetForNewGame();
    std::vector<std::uint8_t> bytes(data, data + size);
    manager->readSavedForm(bytes.data(), std::int32_t(bytes.size()));
    std::uint32_t sum = 0;
    for (std::int32_t d = 0; d < kBattleScoreDifficulties; ++d) {
        for (std::int32_t key = -2; key < 70; ++key)
            if (const BattleScore* s = manager->findScore(key, d)) sum += std::uint32_t(s->value);
        manager->setScore(static_cast<std::int32_t>(sum), 1, 2, 3, d);
        manager->setScore(0x7FFFFFFF, 1, 2, 3, d);
    }
    std::vector<std::uint8_t> out(kBattleResultSavedSize);
    manager->writeSavedForm(out.data(), std::int32_t(out.size()));
    return sum == 0xFFFFFFFFu && out[0] == 1 ? 1 : 0;
}
