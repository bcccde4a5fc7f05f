#include <app/common/field/FieldPlayerStatusManager.h>

namespace vireo::field {

bool FieldPlayerStatusManager::drain(float rate) {
    if (unlimited_) return true;
    touched_ = true;
    if (empty_) return false;
    gauge_ -= float(step_) / kTicksPerSecond * rate;
    if (gauge_ < 0.0f) {
        gauge_ = 0.0f;
        empty_ = true;
        inUse_ = false;
        return false;
    }
    return true;
}

bool FieldPlayerStatusManager::use() {
    if (unlimited_) return true;
    if (empty_) return false;
    inUse_ = true;
    return true;
}

}  // namespace vireo::field
