#include <app/common/field/FieldDeathZoneManager.h>
#include <util/lib_sys/DebugLog.h>

#include <atomic>

namespace vireo::field {
namespace {
bool absent() {
    static std::atomic<bool> said{false};
    if (!said.exchange(true)) debugPrintf("[Field] no death zones in this build\n");
    return false;
}
}  // namespace

bool FieldDeathZoneManager::isInZone() {
    return absent();
}

float FieldDeathZoneManager::depthAt(const float*) {
    absent();
    return 0.0f;
}

bool FieldDeathZoneManager::currentZone(float*, float*) {
    return absent();
}

}  // namespace vireo::field
