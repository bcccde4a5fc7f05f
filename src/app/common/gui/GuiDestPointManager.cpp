/*
 * Keeps two fixed tables in one instance: points handed out by index, and user points that can
 * show an icon on the navigation map. An indexed point is taken with allocate, given its id,
 * activated and at last released, all of it in memory only. A user point is filled in through the
 * pointer from userPoint and then shown or hidden. It remembers both its icon and the map that
 * icon was made on, because the map can be replaced in between.
 */
#include <app/common/gui/GuiDestPointManager.h>

#include <app/common/gui/GuiManager.h>
#include <app/common/gui/product/GuiNaviMap.h>
#include <Kiva/Engine/Memory/SaidOnce.h>
#include <util/lib_sys/DebugLog.h>

#include <new>

namespace vireo::gui {
namespace {
GuiDestPointManager* gDestPoints = nullptr;
}  // namespace

void GuiDestPointManager::createInstance() {
    // A second call changes nothing. After a failed allocation the pointer is still null, so a
    // later call tries again.
    if (gDestPoints != nullptr) return;
    gDestPoints = new (std::nothrow) GuiDestPointManager();
    db::DatabasePartyManager::setSectionTrailer(gDestPoints);
}

GuiDestPointManager* GuiDestPointManager::instance() {
    return gDestPoints;
}

void GuiDestPointManager::destroyInstance() {
    if (gDestPoints == nullptr) return;
    // Taken out before the delete, so the party manager is not left with a pointer to a deleted
    // object.
    db::DatabasePartyManager::setSectionTrailer(nullptr);
    delete gDestPoints;
    gDestPoints = nullptr;
}

void GuiDestPointManager::writeTrailer(Gf::SaveDataSerializer*) {
    // No destination records exist in this build: nothing follows the marker.
}

void GuiDestPointManager::readTrailer(Gf::SaveDataSerializer*, bool present) {
    if (present) debugPrintf("[GuiDestPoint] no destination records in this build: none read\n");
}

// Free entries hold -1 as their id too, so the used flag is tested along with the id.
std::int32_t GuiDestPointManager::find(std::int32_t pointId) const {
    for (std::int32_t i = 0; i < kPointCount; ++i)
        if (points_[i].used && points_[i].id == pointId) return i;
    return -1;
}

std::int32_t GuiDestPointManager::allocate() {
    for (std::int32_t i = 0; i < kPointCount; ++i)
        if (!points_[i].used) {
            // Overwrites the whole entry, so nothing of an earlier user remains; the id stays -1
            // until setPoint.
            points_[i] = Point{true, false, -1};
            return i;
        }
    return -1;
}

void GuiDestPointManager::setPoint(std::int32_t index, std::int32_t pointId) {
    if (index < 0 || index >= kPointCount || !points_[index].used) return;
    points_[index].id = pointId;
    static ::Varn::Kiva::Engine::SaidOnce said;
    if (said.First()) debugPrintf("[GUI] destination point rows are not read yet: points keep their id only\n");
}

void GuiDestPointManager::activate(std::int32_t index) {
    if (index >= 0 && index < kPointCount && points_[index].used) points_[index].active = true;
}

void GuiDestPointManager::release(std::int32_t index) {
    if (index >= 0 && index < kPointCount) points_[index] = Point{};
}

bool GuiDestPointManager::isActive(std::int32_t index) const {
    return index >= 0 && index < kPointCount && points_[index].active;
}

std::int32_t GuiDestPointManager::pointsInUse() const {
    std::int32_t n = 0;
    for (const Point& p : points_) n += p.used ? 1 : 0;
    return n;
}

// Goes through resetUserPoint so that shown icons leave the map as well. The points handed out by
// allocate are not touched.
void GuiDestPointManager::resetForNewGame() {
    for (std::int32_t layer = 0; layer < kUserLayers; ++layer)
        for (std::int32_t slot = 0; slot < kUserSlots; ++slot) resetUserPoint(layer, slot);
    changed_ = false;
}

GuiDestPointManager::UserPoint* GuiDestPointManager::userPoint(std::int32_t layer, std::int32_t slot) {
    // The slot needs its own check: layer 3, slot 10 would give index 40, which is layer 4, slot
    // 0. The last valid pair, 31 and 9, gives 319.
    if (layer < 0 || layer >= kUserLayers || slot < 0 || slot >= kUserSlots) return nullptr;
    return &user_[layer * kUserSlots + slot];
}

// Can be called again for a point already shown: with the same map and type the icon is kept and
// only placed anew. If icon 3 was made on map 7 and the map's id is now 9, the 3 is forgotten
// without a destroy, since on map 9 it could be some other icon.
void GuiDestPointManager::showUserPoint(std::int32_t layer, std::int32_t slot) {
    UserPoint* p = userPoint(layer, slot);
    GuiManager* manager = getGuiManager();
    GuiNaviMap* map = manager ? manager->getNaviMap() : nullptr;
    if (!p || !p->isUsed() || !map) return;
    // An icon of another map (the field's map was made anew since) is not ours to touch.
    if (p->iconMap != map->getId()) p->icon = -1;
    // A new type builds new parts: the old icon goes first.
    if (GuiNaviMap::Icon* icon = map->icon(p->icon))
        if (icon->type != p->type) {
            map->destroyIcon(p->icon);
            p->icon = -1;
        }
    if (p->icon < 0) {
        p->icon = map->createIcon(p->type, 0, 0, p->name[0] ? p->name : nullptr);
        p->iconMap = p->icon >= 0 ? map->getId() : -1;
    }
    map->placeIcon(p->icon, map->toMapPosition(GuiProduct::Vector(p->x, p->y, p->z, 1.0f)));
}

void GuiDestPointManager::hideUserPoint(std::int32_t layer, std::int32_t slot) {
    UserPoint* p = userPoint(layer, slot);
    if (!p || p->icon < 0) return;
    GuiManager* manager = getGuiManager();
    GuiNaviMap* map = manager ? manager->getNaviMap() : nullptr;
    // Destroyed only on the map that made it; on a newer map the number is just dropped below.
    if (map && map->getId() == p->iconMap) map->destroyIcon(p->icon);
    p->icon = p->iconMap = -1;
}

void GuiDestPointManager::resetUserPoint(std::int32_t layer, std::int32_t slot) {
    // Hidden first, because the reset below wipes the icon number that hiding needs.
    hideUserPoint(layer, slot);
    if (UserPoint* p = userPoint(layer, slot)) *p = UserPoint{};
}

void GuiDestPointManager::hideAllUserPoints() {
    for (std::int32_t layer = 0; layer < kUserLayers; ++layer)
        for (std::int32_t slot = 0; slot < kUserSlots; ++slot) hideUserPoint(layer, slot);
}

void GuiDestPointManager::showUserPointsOfLayer(std::int32_t layer) {
    for (std::int32_t slot = 0; slot < kUserSlots; ++slot) showUserPoint(layer, slot);
}

std::int32_t GuiDestPointManager::userPointsUsed(std::int32_t layer) const {
    if (layer < 0 || layer >= kUserLayers) return 0;
    std::int32_t n = 0;
    for (std::int32_t slot = 0; slot < kUserSlots; ++slot) n += user_[layer * kUserSlots + slot].isUsed() ? 1 : 0;
    return n;
}

}  // namespace vireo::gui
