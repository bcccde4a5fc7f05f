// The manager's visits of the map's game instances by group and the map-area unlock.
#include "app/common/scene/layout/VireoLayoutManager.h"

#include <app/common/scene/layout/TriggerBoxInstanceObject.h>
#include <app/common/scene/layout/VireoLayoutInstanceObject.h>

namespace vireo::scene::Layout {

namespace {
constexpr std::int32_t kEveryGroup = 255;
constexpr std::int32_t kTriggerBoxType = 8;
}  // namespace

void VireoLayoutManager::setInstanceEnabledVisitor(std::intptr_t user, VireoLayoutInstanceObject* instance,
                                                   InstanceVisitor*) {
    instance->setEnabled(user != 0);
}

void VireoLayoutManager::forEachInstanceInGroups(std::int32_t count, const std::uint8_t* ids,
                                                 InstanceVisitor* visitor) {
    VireoLayoutManager* manager = getInstance();
    if (manager == nullptr || manager->instances == nullptr) return;
    if (count < 0) plat::os::fatal("[Layout] a group visit of %d groups", count);
    std::uint8_t list[256];
    for (const auto& owned : *manager->instances) {
        VireoLayoutInstanceObject* instance = owned.get();
        if (instance == nullptr) continue;
        std::int32_t length = 0;
        instance->getGroupIds(&length, list, sizeof list);
        if (length < 0) plat::os::fatal("[Layout] %s lists %d groups", instance->getInstanceName(), length);
        bool visit = false;
        if (length == kEveryGroup)
            visit = count > 0;
        else if (count == kEveryGroup)
            visit = length > 0;
        else
            for (std::int32_t i = 0; i < length && !visit; ++i)
                for (std::int32_t j = 0; j < count && !visit; ++j) visit = list[i] == ids[j];
        if (visit) invokeInstanceVisitor(visitor, instance);
    }
}

void VireoLayoutManager::setGroupsEnabled(std::int32_t count, const std::uint8_t* ids, bool enable) {
    InstanceVisitor visitor{enable ? 1 : 0, setInstanceEnabledVisitor};
    forEachInstanceInGroups(count, ids, &visitor);
}

void VireoLayoutManager::unlockMapArea(std::int32_t area) {
    mapAreaMask |= 1u << (static_cast<std::uint32_t>(area) & 31u);
    if (mapAreaMask == 0 || instances == nullptr) return;
    for (const auto& owned : *instances) {
        if (owned == nullptr || owned->getBaseObjectType() != kTriggerBoxType) continue;
        auto* box = dynamic_cast<MapAreaInformationBoxInstanceObject*>(owned.get());
        if (box == nullptr) continue;
        if (mapAreaMask & (1u << (static_cast<std::uint32_t>(box->getAreaNumber()) & 31u))) box->hide();
    }
}

}  // namespace vireo::scene::Layout
