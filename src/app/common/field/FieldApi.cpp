#include "FieldApi.h"

#include <atomic>

namespace vireo::field::api {
namespace {
std::atomic<std::uint64_t> gWorldTime{0};
std::atomic<std::int32_t> gGameCycle{1};
}

std::uint64_t GetWorldTime() {
    return gWorldTime.load();
}

void SetWorldTime(std::uint64_t time) {
    gWorldTime.store(time);
}

std::int32_t GetRecordTally() {
    return 0;
}

bool IsMessageWindowOpen() {
    return false;
}

std::int32_t GetGameCycle() {
    return gGameCycle.load();
}

void SetGameCycle(std::int32_t cycle) {
    gGameCycle.store(cycle);
}

}  // namespace vireo::field::api
