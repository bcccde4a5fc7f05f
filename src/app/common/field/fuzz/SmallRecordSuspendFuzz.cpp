// libFuzzer entry over the small field records' suspend readers (the mount record, the down
// flag and the last death-zone drop time). The input is one section, held in a heap block of
// exactly its size; each record is written back after.
#include <app/common/field/FieldGalloonManager.h>
#include <app/common/field/FieldHalcyraDownEffectManager.h>
#include <app/common/field/FieldItemDropManager.h>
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
    const std::size_t n = size > 256 ? 256 : size;
    auto bytes = std::make_unique<std::uint8_t[]>(n == 0 ? 1 : n);
    if (n != 0) std::memcpy(bytes.get(), data, n);
    FieldGalloonManager mount;
    mount.readSuspendBytes(n == 0 ? nullptr : bytes.get(), std::int32_t(n));
    std::uint8_t out[FieldGalloonManager::kSuspendSize];
    mount.writeSuspendBytes(out);
    FieldHalcyraDownEffectManager down;
    down.readSuspendBytes(n == 0 ? nullptr : bytes.get(), std::int32_t(n));
    down.updateDown();
    std::uint8_t flag[FieldHalcyraDownEffectManager::kSuspendSize];
    down.writeSuspendBytes(flag);
    FieldItemDropManager drops;
    drops.readSuspendBytes(n == 0 ? nullptr : bytes.get(), std::int32_t(n));
    drops.minutesSinceDeathZoneDrop();
    std::uint8_t time[FieldItemDropManager::kSuspendSize];
    drops.writeSuspendBytes(time);
    return 0;
}
