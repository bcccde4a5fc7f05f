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

namespace {
// Said once: no population loads characters in this build, so its lists stay empty.
void sayNoPopulation() {
    static std::once_flag said;
    std::call_once(said, [] { debugPrintf("[FieldCharaPopManager] no population loads characters: its lists are empty\n"); });
}
}  // namespace

std::int32_t FieldCharaPopManager::listPopEntries(std::int32_t, const FixedName&, CharaPopEntry*, std::int32_t) const {
    sayNoPopulation();
    return 0;
}

std::int32_t FieldCharaPopManager::listResourceSets(const FixedName&, CharaResourceSet*, std::int32_t) const {
    sayNoPopulation();
    return 0;
}

std::int32_t FieldCharaPopManager::listResources(CharaResourceEntry*, std::int32_t) const {
    sayNoPopulation();
    return 0;
}

bool FieldCharaPopManager::findPopEntry(const FixedName&, CharaPopEntry*) const {
    sayNoPopulation();
    return false;
}

void FieldCharaPopManager::getResourceSize(const FixedName&, std::int32_t, std::int32_t* mainBytes,
                                           std::int32_t* videoBytes) const {
    if (mainBytes != nullptr) *mainBytes = 0;
    if (videoBytes != nullptr) *videoBytes = 0;
}

}  // namespace vireo::field
