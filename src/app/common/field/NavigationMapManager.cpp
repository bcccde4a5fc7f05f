/*
 * Holds the navigation target with a one-deep backup, the map context, and the player and world
 * map entries. The two entries and the player layer go through the spin lock, and their readers
 * get copies. Targets and context take no lock, so their callers have to run in turn.
 */
#include <app/common/field/FieldApiFrame.h>
#include <app/common/field/NavigationMapManager.h>
#include <app/common/scene/datasheet/SceneDataSheet.h>

namespace vireo::field {

// The backup is one slot deep: a second save before a restore overwrites it with the now empty
// current target.
void NavigationMapManager::saveTarget() {
    backup_ = current_;
    current_ = Target{};
}

void NavigationMapManager::restoreTarget() {
    current_ = backup_;
    backup_ = Target{};
}

void NavigationMapManager::setContext(std::int32_t context) {
    // Stored before the hooks are asked for, so context() gives the new value even when the map
    // can't be reached.
    context_ = context;
    const api::FieldHostHooks hooks = api::fieldHostHooks();
    if (!hooks.naviMapContext || !hooks.setNaviMapContext) {
        api::sayAbsentOnce("the database's navigation map");
        return;
    }
    // With the database at 5, context 2 is written and counted as one refresh; a repeated call
    // with 2 ends here.
    if (hooks.naviMapContext() == context) return;
    hooks.setNaviMapContext(context);
    ++refreshes_;
}

// Not recursive: a method that holds it must not call another locking one, or it spins forever.
// Acquire pairs with the release in unlock, so the next holder sees the finished write.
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

void NavigationMapManager::setPlayerLayer(std::int32_t layer) {
    lock();
    playerLayer_ = layer;
    unlock();
}

std::int32_t NavigationMapManager::playerLayer() const {
    lock();
    const std::int32_t layer = playerLayer_;
    unlock();
    return layer;
}

bool NavigationMapManager::unmaskPlayerBlock(const float position[4]) {
    const std::int32_t layer = playerLayer();
    scene::SceneDataSheet* sheet = scene::getCurrentDataSheet();
    if (layer < 0 || sheet == nullptr || sheet->getMapSubId() < 0) return false;
    // The layer's info is made on the first visit (with its linked layer); a layer the map
    // does not know gets none and unmasks nothing.
    if (sheet->getLayerInfo(layer, true) == nullptr) return false;
    // The caller's fourth component is ignored; w is 1 because this is a point.
    const float at[4] = {position[0], position[1], position[2], 1.0f};
    sheet->unmaskAt(layer, at);
    return true;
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

// Both coordinates change under one lock, so worldMapEntry can't return a centre mixed from two
// calls.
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
