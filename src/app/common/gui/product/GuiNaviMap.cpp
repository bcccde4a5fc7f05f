/*
 * Keeps the map's icons in a fixed array whose index is the icon's id, and its textures in a table
 * searched by name. Callers hold ids, and the methods that change a given icon go through icon(),
 * which turns a stale or negative id into null. World positions pass through toMapPosition()
 * before they are stored. Placing an icon marks it dirty, and a layer change raises
 * refreshRequest.
 */
#include <app/common/gui/product/GuiNaviMap.h>

#include <app/common/gui/component/GuiComponent.h>
#include <util/lib_sys/DebugLog.h>

#include <cmath>

namespace vireo::gui {

GuiNaviMap::GuiNaviMap() : GuiProduct("#NaviMap") {
    // An empty tree through which its states pass; the map never takes the pad.
    setFlags(kFlagFocusable, false);
    setRoot(new GuiFrame());
}

std::int32_t GuiNaviMap::createIcon(std::int32_t type, std::int32_t, std::int32_t, const char* name) {
    // The lowest free slot wins, so the id of a destroyed icon is soon handed out again; a holder
    // must drop its id after destroyIcon().
    std::int32_t id = 0;
    while (id < kIconCount && icons_[id].used) ++id;
    if (id == kIconCount) {
        reportDebugError(nullptr, __FILE__, __LINE__, 0, "ナビマップアイコン上限に達しました。type %d (current %d / max %d)",
                         int(type), int(count_), int(kIconCount));
        return -1;
    }
    Icon& icon = icons_[id];
    icon = Icon{};
    icon.used = true;
    icon.type = type;
    if (name) icon.name = FixedName::fromText(name);
    ++count_;
    // A later icon of type 0 takes over as the player icon.
    if (type == 0) playerIcon_ = id;
    debugPrintf("GuiNaviMap::createIcon() type: %d id: %d name: %s total: %d\n", int(type), int(id),
                name ? name : "", int(count_));
    return id;
}

// An unused id changes nothing, so count_ stays equal to the number of used slots. The player and
// destination ids are reset too, or they would name whatever icon next takes the slot.
void GuiNaviMap::destroyIcon(std::int32_t id) {
    Icon* i = icon(id);
    if (!i) return;
    *i = Icon{};
    --count_;
    if (playerIcon_ == id) playerIcon_ = -1;
    if (destinationIcon_ == id) destinationIcon_ = -1;
}

GuiNaviMap::Icon* GuiNaviMap::icon(std::int32_t id) {
    return id >= 0 && id < kIconCount && icons_[id].used ? &icons_[id] : nullptr;
}

// World x and z become map x and y, and the height is dropped: with the origin at (100, 200),
// world (130, 50, 260) gives (30, 60).
GuiProduct::Vector GuiNaviMap::toMapPosition(const Vector& world) const {
    return Vector{world.x - originX, world.z - originZ, 0.0f, 1.0f};
}

// The upper edges are outside: at size 512, 0 is on the map and 512 is not.
bool GuiNaviMap::isOnMap(const Vector& p) const { return p.x >= 0.0f && p.y >= 0.0f && p.x < size && p.y < size; }

void GuiNaviMap::placeIcon(std::int32_t id, const Vector& mapPosition) {
    if (Icon* i = icon(id)) {
        i->position = mapPosition;
        i->dirty = true;
    }
}

void GuiNaviMap::placeIconByMatrix(std::int32_t id, const Varn::Kiva::Engine::Math::Matrix44& world,
                                   std::int32_t mode) {
    Icon* i = icon(id);
    if (!i) return;
    // Row 3 of the matrix is the position and row 2 the forward direction; a forward along +z
    // gives rotation 0, along +x a quarter turn.
    placeIcon(id, toMapPosition(world[3]));
    // A matrix without a horizontal forward keeps the icon's rotation.
    if (world[2].x != 0.0f || world[2].z != 0.0f) i->rotation = std::atan2(world[2].x, world[2].z);
    i->placeMode = mode;
}

// Ignored while there is no player icon. A centre off the map is still stored, and state 3 instead
// of 1 tells of it.
void GuiNaviMap::setCentre(const Vector& world) {
    if (!icon(playerIcon_)) return;
    centre = toMapPosition(world);
    centreState = isOnMap(centre) ? 1 : 3;
}

void GuiNaviMap::setDestination(const Vector& world) {
    Icon* i = icon(destinationIcon_);
    if (!i) return;
    placeIcon(destinationIcon_, toMapPosition(world));
    // Only the unplaced bit goes: a mask of 0x21 becomes 0x01, and the icon stays hidden by its
    // caller.
    i->hideMask = std::uint16_t(i->hideMask & ~kHideUnplaced);
}

bool GuiNaviMap::changeLayer(std::int32_t layer) {
    if (layer == layer_) return false;
    layer_ = layer;
    refreshRequest = 1;
    return true;
}

bool GuiNaviMap::addMapTexture(const char* name, float x, float y, std::int32_t a, std::int32_t b, std::int32_t c) {
    const FixedName key = FixedName::fromText(name ? name : "");
    MapTexture* slot = nullptr;
    // The search goes on past a free slot, since the same name may stand further on and must be
    // replaced there, not entered twice.
    for (MapTexture& t : textures_) {
        if (t.used && t.name == key) {
            slot = &t;
            break;
        }
        if (!t.used && !slot) slot = &t;
    }
    if (!slot) return false;
    *slot = MapTexture{key, x, y, a, b, c, true};
    return true;
}

void GuiNaviMap::removeMapTexture(const char* name) {
    const FixedName key = FixedName::fromText(name ? name : "");
    for (MapTexture& t : textures_)
        if (t.used && t.name == key) t = MapTexture{};
}

// The pointer leads into the table, so removing or replacing that texture changes what it shows.
const GuiNaviMap::MapTexture* GuiNaviMap::findMapTexture(const char* name) const {
    const FixedName key = FixedName::fromText(name ? name : "");
    for (const MapTexture& t : textures_)
        if (t.used && t.name == key) return &t;
    return nullptr;
}

}  // namespace vireo::gui
