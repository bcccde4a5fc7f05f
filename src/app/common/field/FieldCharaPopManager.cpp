#include <app/common/field/FieldCharaPopManager.h>

#include <util/lib_sys/DebugLog.h>

namespace vireo::field {

FieldCharaPopManager& FieldCharaPopManager::instance() {
    static FieldCharaPopManager manager;
    return manager;
}

bool FieldCharaPopManager::hasLoadedSpec(const FixedName& spec) const {
    if (spec.isEmpty()) return false;
    std::lock_guard<std::mutex> hold(lock_);
    for (const FixedName& loaded : loaded_)
        if (loaded == spec) return true;
    return false;
}

void FieldCharaPopManager::setLoadedSpec(std::int32_t slot, const FixedName& spec) {
    if (slot < 0 || slot >= kCharaSlots) {
        debugPrintf("[FieldCharaPopManager] character slot %d is outside 0-%d\n", slot, kCharaSlots - 1);
        return;
    }
    std::lock_guard<std::mutex> hold(lock_);
    loaded_[slot] = spec;
}

}  // namespace vireo::field
