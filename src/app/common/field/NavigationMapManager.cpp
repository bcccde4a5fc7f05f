#include <app/common/field/FieldApiFrame.h>
#include <app/common/field/NavigationMapManager.h>

namespace vireo::field {

void NavigationMapManager::saveTarget() {
    backup_ = current_;
    current_ = Target{};
}

void NavigationMapManager::restoreTarget() {
    current_ = backup_;
    backup_ = Target{};
}

void NavigationMapManager::setContext(std::int32_t context) {
    context_ = context;
    const api::FieldHostHooks hooks = api::fieldHostHooks();
    if (!hooks.naviMapContext || !hooks.setNaviMapContext) {
        api::sayAbsentOnce("the database's navigation map");
        return;
    }
    if (hooks.naviMapContext() == context) return;
    hooks.setNaviMapContext(context);
    ++refreshes_;
}

void NavigationMapManager::lock() const {
    while (spin_.test_and_set(std::memory_order_acquire)) {
    }
}

void NavigationMapManager::setPlayerMap(std::int32_t mapId) {
    lock();
    player_.mapId = mapId;
    unlock();
}

void NavigationMapManager::setPlayerPosition(const Varn::Kiva::Engine::Math::Vector& position) {
    lock();
    player_.position = position;
    unlock();
}

NavigationMapManager::PlayerEntry NavigationMapManager::playerEntry() const {
    lock();
    const PlayerEntry entry = player_;
    unlock();
    return entry;
}

void NavigationMapManager::setWorldMapOpen(bool open) {
    lock();
    worldMap_.open = open;
    unlock();
}

void NavigationMapManager::setGlobalLayerIndex(std::int32_t layer) {
    lock();
    worldMap_.globalLayer = layer;
    unlock();
}

void NavigationMapManager::setWorldMapCentre(float mapX, float mapY) {
    lock();
    worldMap_.centre[0] = mapX;
    worldMap_.centre[1] = mapY;
    unlock();
}

void NavigationMapManager::setPlayerLayerCounter(std::int32_t counter) {
    lock();
    worldMap_.playerLayerCounter = counter;
    unlock();
}

NavigationMapManager::WorldMapEntry NavigationMapManager::worldMapEntry() const {
    lock();
    const WorldMapEntry entry = worldMap_;
    unlock();
    return entry;
}

}  // namespace vireo::field
