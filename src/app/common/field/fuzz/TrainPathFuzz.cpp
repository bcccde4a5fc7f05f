// libFuzzer entry over the train path record check and the car's walk along an accepted
// record, then the trains' suspend blocks. The first byte picks the record's offset; the rest
// is the block, held in a heap block of exactly its size.
#include <app/common/field/train/FieldTrainManager.h>
#include <app/common/field/train/Train.h>
#include <app/common/field/train/TrainPath.h>
#include <util/lib_sys/DebugLog.h>

#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <memory>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    using namespace vireo::field::train;
    static bool ready = [] {
        vireo::initDebugLog();
        return true;
    }();
    (void)ready;
    if (size == 0) return 0;
    const std::size_t offset = data[0] & 15, n = size - 1;
    auto bytes = std::make_unique<std::uint8_t[]>(n == 0 ? 1 : n);
    if (n != 0) std::memcpy(bytes.get(), data + 1, n);
    if (checkTrainPathRecord(bytes.get(), n, offset, nullptr)) {
        const TrainPathRecord record(bytes.get() + offset);
        TrainBox car;
        car.reset();
        car.bindInstance(FixedName::fromText("car"));
        CarFrame frame;
        const float e = record.endDistance(), s = record.startDistance();
        for (float d : {0.0f, s, e / 2.0f, e, e * 2.0f, -e, NAN, INFINITY}) {
            frame.easedDistance = d;
            car.update(frame, record);
            car.update(frame, record);
        }
        (void)record.name();
    }
    static FieldTrainManager manager;
    const std::int32_t names = std::int32_t(n < 128 ? n : 128);
    manager.readSuspendBytes(bytes.get(), names, bytes.get() + names, std::int32_t(n) - names);
    return 0;
}
