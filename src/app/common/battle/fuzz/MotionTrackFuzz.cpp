// libFuzzer entry over a motion-track block as a clip carries it: read, then every radius and
// point of an accepted track (and one past each end) is taken.
#include <app/common/battle/damage/BattleDamageSourceSweep.h>
#include <util/lib_sys/DebugLog.h>

#include <cstddef>
#include <cstdint>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    using namespace vireo::battle;
    static const bool ready = [] {
        vireo::initDebugLog();
        return true;
    }();
    (void)ready;
    SweepMotionTrack track;
    if (!track.read(data, size)) return 0;
    float sum = track.rootRadius();
    for (std::int32_t f = -1; f <= track.frameCount(); ++f) sum += track.rootPoint(f).x;
    for (std::int32_t j = -1; j <= track.jointCount(); ++j) {
        sum += track.jointRadius(j);
        for (std::int32_t f = -1; f <= track.frameCount(); ++f) sum += track.jointPoint(j, f).z;
    }
    volatile float sink = sum;
    (void)sink;
    return 0;
}
