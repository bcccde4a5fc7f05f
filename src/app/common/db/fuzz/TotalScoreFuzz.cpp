// libFuzzer entry over the saved form of "db_totalbtscore": the input is read as the
// section's bytes (any length, any count), a battle is added and the section written back.
// The count comes from the input: reads and writes must stay inside the section and table.
#include <app/common/db/battle/DatabaseTotalBattleScore.h>
#include <util/lib_sys/DebugLog.h>

#include <cstddef>
#include <cstdint>
#include <vector>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    using namespace vireo::db;
    static const bool ready = [] {
        vireo::initDebugLog();
        DatabaseTotalBattleScore::createInstance();
        return true;
    }();
    (void)ready;
    DatabaseTotalBattleScore* score = DatabaseTotalBattleScore::instance();
    const std::vector<std::uint8_t> bytes(data, data + size);
    score->readSavedForm(bytes.data(), std::int32_t(bytes.size()));
    const std::int32_t before = score->count();
    score->addScore(size > 0 ? data[0] : 0, 1);
    std::uint8_t out[DatabaseTotalBattleScore::kSectionSize];
    const std::int32_t written = score->writeSavedForm(out);
    return before > 20 || written > DatabaseTotalBattleScore::kSectionSize ? 1 : 0;
}
