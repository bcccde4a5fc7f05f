// libFuzzer entry over the field music's suspend readers. The input is one section, held in a
// heap block of exactly its size, read into a battle music manager and a scheduled music
// manager with three areas each (no sheets: a matching key asks for a schedule row that is
// reported missing), then written back.
#include <app/common/field/FieldBGMBattleManager.h>
#include <app/common/field/FieldBGMPriorityManager.h>
#include <app/common/field/FieldBGMScheduleManager.h>
#include <util/lib_sys/DebugLog.h>

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <memory>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    using namespace vireo::field;
    static bool ready = [] {
        vireo::initDebugLog();
        return true;
    }();
    (void)ready;
    const std::size_t n = size > 8192 ? 8192 : size;
    auto bytes = std::make_unique<std::uint8_t[]>(n == 0 ? 1 : n);
    if (n != 0) std::memcpy(bytes.get(), data, n);
    FieldBGMPriorityManager priority;
    {
        FieldBGMBattleManager battle(priority);
        battle.m_areaCount = 3;
        const char* keys[3] = {"", "a", "area_key_15chr"};
        for (int i = 0; i < 3; ++i) battle.m_areas[i].m_areaKey = FixedName::fromText(keys[i]);
        battle.readSuspendBytes(n == 0 ? nullptr : bytes.get(), std::int32_t(n));
        std::uint8_t out[FieldBGMBattleManager::kSuspendSize];
        battle.writeSuspendBytes(out);
        FieldBGMScheduleManager schedule(priority);
        schedule.m_areaCount = 3;
        for (int i = 0; i < 3; ++i) schedule.m_areas[i].m_areaKey = FixedName::fromText(keys[i]);
        schedule.readSuspendBytes(n == 0 ? nullptr : bytes.get(), std::int32_t(n));
        schedule.writeSuspendBytes(out);
    }
    return 0;
}
