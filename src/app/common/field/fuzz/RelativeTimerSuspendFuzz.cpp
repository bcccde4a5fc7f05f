// libFuzzer entry over the relative timers' suspend reader. The input is the section, held in a
// heap block of exactly its size; after the read the timers run one update and are written back.
#include <app/common/field/FieldRelativeTimerManager.h>
#include <app/common/field/FieldWorldTimerManager.h>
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
    const std::size_t n = size > 4096 ? 4096 : size;
    auto bytes = std::make_unique<std::uint8_t[]>(n == 0 ? 1 : n);
    if (n != 0) std::memcpy(bytes.get(), data, n);
    FieldWorldTimerManager::instance().reset();
    FieldWorldTimerManager::instance().setTime(WorldTime(1000000));
    {
        FieldRelativeTimerManager timers;
        timers.readSuspendBytes(n == 0 ? nullptr : bytes.get(), std::int32_t(n));
        timers.update(10010);
        FieldWorldTimerManager::instance().update(45000000);
        std::uint8_t out[FieldRelativeTimerManager::kSuspendSize];
        timers.writeSuspendBytes(out);
    }
    FieldWorldTimerManager::instance().reset();
    return 0;
}
