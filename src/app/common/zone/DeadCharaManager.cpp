/*
 * Keeps at most one map icon, placing, refreshing and removing it through a services object that
 * is never null. The icon id is the state the methods share: a negative id means no icon, and the
 * calls that need an icon are then skipped.
 */
#include <app/common/zone/DeadCharaManager.h>

#include <util/lib_sys/DebugLog.h>

namespace vireo::zone {

DeadCharaManager::DeadCharaManager(DeadCharaServices* services)
    : services_(services != nullptr ? services : &defaultServices_) {}

void DeadCharaManager::setServices(DeadCharaServices* services) {
    services_ = services != nullptr ? services : &defaultServices_;
}

void DeadCharaManager::clearFields() {
    iconId_ = -1;
    mapNumber_ = -1;
    hidden_ = -1;
}

// The transform is an identity matrix with the position in its last row. The old icon is destroyed
// before its id is cleared, since the id is the only handle to it.
void DeadCharaManager::placeIcon(const float position[4]) {
    float transform[16] = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, position[0], position[1], position[2], position[3]};
    if (iconId_ >= 0) {
        debugPrintf("[GuiNaviMapIcon] DeadCharaManager::releaseNaviIconNoLock() icon %d\n", iconId_);
        services_->destroyNaviIcon(iconId_);
    }
    clearFields();
    iconId_ = services_->createNaviIcon(kIconType, transform, kIconKind);
    if (iconId_ >= 0) services_->activateNaviIcon(iconId_);
    // Remembers the map at placing time, so that updateIcon can tell when the current map is
    // another one.
    mapNumber_ = services_->currentMapNumber();
    hidden_ = 0;
}

std::int32_t DeadCharaManager::updateIcon() {
    if (iconId_ < 0) return iconId_;
    services_->setNaviIconHidden(iconId_, hidden_ != 0);
    services_->setNaviIconOnOtherMap(iconId_, mapNumber_ != services_->currentMapNumber());
    return iconId_;
}

void DeadCharaManager::releaseIcon() {
    if (iconId_ >= 0) {
        debugPrintf("[GuiNaviMapIcon] DeadCharaManager::releaseNaviIconNoLock() icon %d\n", iconId_);
        services_->destroyNaviIcon(iconId_);
    }
    clearFields();
}

void DeadCharaManager::releaseAll(std::int32_t* fieldEffectHandle) {
    if (fieldEffectHandle != nullptr && *fieldEffectHandle != -1) {
        // Setting the caller's handle to -1 makes a second call skip the effect.
        services_->releaseFieldEffect(*fieldEffectHandle);
        *fieldEffectHandle = -1;
    }
    releaseIcon();
}

DeadCharaManager& deadCharaManager() {
    static DeadCharaManager manager;
    return manager;
}

}  // namespace vireo::zone
