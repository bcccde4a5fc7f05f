/*
 * Keeps the requested set names in one list shared through instance(); request() does not look for
 * duplicates, so a name asked for twice stays twice until releaseRequests() empties the list.
 */
#include <app/common/field/FieldCharaSetManager.h>
#include <util/lib_sys/DebugLog.h>

#include <atomic>

namespace vireo::field {

FieldCharaSetManager& FieldCharaSetManager::instance() {
    static FieldCharaSetManager manager;
    return manager;
}

bool FieldCharaSetManager::isResident(const FixedName&) const {
    return false;
}

void FieldCharaSetManager::request(const FixedName& set) {
    static std::atomic<bool> said{false};
    if (!said.exchange(true)) debugPrintf("[Field] character sets are not loaded in this build: reported loaded\n");
    requests_.push_back(set);
}

}  // namespace vireo::field
