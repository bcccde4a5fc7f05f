#include "FieldApi.h"

#include <atomic>

namespace vireo::field::api {
namespace {
std::atomic<std::uint64_t> gWorldTime{0};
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

}  // namespace vireo::field::api
