// The navigation map's tiles: the loaded scene's map pictures shown by the tiles of their
// layout groups, culled to the visible radius, faded in once revealed, and the explored share
// of the zone's map-info boxes.
#include <app/common/gui/product/map/GuiNaviMap.h>

#include <app/common/db/api/DatabaseApi.h>
#include <app/common/db/menu/DatabaseConfig.h>
#include <app/common/gui/manager/GuiInterface.h>
#include <app/common/gui/ports/GuiFieldInterface.h>
#include <app/common/scene/datasheet/SceneNavimap.h>
#include <plat/os/Process.h>
#include <util/lib_sys/DebugLog.h>

#include <algorithm>
#include <cmath>
#include <cstring>

namespace vireo::gui {
namespace {

// Upper bound for the walk over one layer's boxes in getUnmaskedPercent.
constexpr std::int32_t kMaxBoxes = 1024;

// Null while there is no GUI interface, so every caller here tests the result before using it.
IGuiFieldInterface* field() {
    GuiInterface* frame = getGuiInterface();
    return frame ? frame->fieldInterfaceB : nullptr;
}

// "%07x_%07x": seven lowercase or uppercase hexadecimal digits, "_", seven more.
bool parsePictureName(const char* name, std::uint32_t* group, std::uint32_t* layer) {
    // The length is tested before any fixed offset is read, so characters 7 and 8..14 surely exist
    // below.
    if (!name || std::strlen(name) != 15 || name[7] != '_') return false;
    std::uint32_t v[2] = {0, 0};
    for (int part = 0; part < 2; ++part)
        for (int k = 0; k < 7; ++k) {
            // Part 0 reads characters 0..6 and part 1 characters 8..14, stepping over the
            // underscore.
            const char c = name[part * 8 + k];
            const int digit = c >= '0' && c <= '9' ? c - '0' : c >= 'a' && c <= 'f' ? c - 'a' + 10
                              : c >= 'A' && c <= 'F'                           ? c - 'A' + 10
                                                                               : -1;
            if (digit < 0) return false;
            // Seven digits give at most 0xfffffff, so the value needs 28 bits and stays positive
            // when the layer is cast to a signed number.
            v[part] = v[part] * 16 + std::uint32_t(digit);
        }
    *group = v[0];
    *layer = v[1];
    // The outputs are written only on success; after a false return they keep what the caller put
    // there.
    return true;
}

// The tile's footprint meets the picture's square of side r from its low corner (x, z), as the
// loader hands it on: with dx = 2 (tile x - x), -w <= dx <= 2r + w, and the same along z;
// turned tiles use their half diagonal on both axes.
bool meetsSquare(const scene::SceneNavimap::Tile& t, float x, float z, float r) {
    // With x = 100 and r = 50, a tile at 130 with w = 20 gives dx = 60, inside -20..120, and is
    // taken; one at 170 gives dx = 140 and is left out.
    const float dx = 2.0f * (t.x - x), dz = 2.0f * (t.z - z);
    // Half sizes 3 and 4 become 5 on both axes when turned: a square of that half size holds the
    // rectangle at any angle, so the test may take a tile too many but drops none for its turn.
    const float hw = t.ry != 0.0f ? std::sqrt(t.w * t.w + t.d * t.d) : t.w;
    const float hd = t.ry != 0.0f ? hw : t.d;
    return -hw <= dx && dx <= 2.0f * r + hw && -hd <= dz && dz <= 2.0f * r + hd;
}

}  // namespace

// Adds the loaded scene's tiles whose group and layer match the name and whose footprint meets the
// square, and returns how many are new. A repeated call for the same picture adds only tiles not
// yet in the table. The result is 0 for a malformed name or when there is no tile panel.
std::int32_t GuiNaviMap::addMapPrims(const char* name, float x, float z, float radius, std::int32_t,
                                     std::int32_t layer) {
    std::uint32_t group = 0, nameLayer = 0;
    if (!parsePictureName(name, &group, &nameLayer)) {
        reportDebugError(nullptr, __FILE__, __LINE__, 0, "[GuiNaviMap] addMapPrims: <%s> is not a %%07x_%%07x name",
                         name ? name : "");
        return 0;
    }
    // Tiles are matched and stored by the layer in the name, so a call that disagrees with its own
    // name is fatal instead of picking one of the two.
    if (std::int32_t(nameLayer) != layer)
        plat::os::fatal("[GuiNaviMap] addMapPrims: <%s> names layer %u, the call layer %d", name, nameLayer, int(layer));
    if (!tilePanel_) return 0;
    const FixedName picture = FixedName::fromText(name);
    const scene::SceneNavimap& data = scene::currentNavimap();
    std::int32_t added = 0;
    for (std::int32_t i = 0; i < data.tileCount(); ++i) {
        const scene::SceneNavimap::Tile& t = *data.tile(i);
        if (std::uint32_t(t.group) != group || std::uint32_t(t.layer) != nameLayer) continue;
        if (!meetsSquare(t, x, z, radius)) continue;
        // The duplicate test below compares these floats exactly, which works because stored tiles
        // got their centre from the same conversion of the same scene data.
        const Vector centre = toMapPosition(Vector(t.x, 0.0f, t.z, 1.0f));
        // Each tile of the picture once.
        bool present = false;
        std::int32_t slot = -1;
        // The scan goes on after a free slot is found: removals leave holes, so a duplicate may
        // sit behind the first one.
        for (std::int32_t k = 0; k < kMaxMapPrims; ++k) {
            const GuiNaviMapTile* p = mapPrims_[k];
            if (!p) {
                if (slot < 0) slot = k;
                continue;
            }
            present |= p->picture == picture && p->x == centre.x && p->y == centre.y;
        }
        // Tested before the slot, so a full table is reported only for a tile that is really new.
        if (present) continue;
        if (slot < 0) {
            reportDebugError(nullptr, __FILE__, __LINE__, 0, "over MAX_MAP_PRIMS %d", int(kMaxMapPrims));
            // Tiles added so far stay, and the update and the count below still cover them.
            break;
        }
        // The scene counts kinds from 0 and the tile from 1: value 0 becomes kGround, value 1
        // kOverlay.
        auto* tile = new GuiNaviMapTile(picture, t.value + 1, centre.x, centre.y, t.w, t.d, t.ry, t.u, t.v, t.uw, t.vh,
                                        data.textureSize());
        tile->box = t.box;
        // Needs the box set just above. A tile already revealed starts opaque and marked as faded
        // in, so updateMapPrims never runs its end-of-fade steps for it; any other starts at alpha
        // 0.
        tile->fade = isTileRevealed(*tile) ? 255 : 0;
        tile->fadedIn = tile->fade == 255;
        tile->setColor(255, 255, 255, std::uint8_t(tile->fade));
        mapPrims_[slot] = tile;
        mapPrimLayer_[slot] = std::int32_t(nameLayer);
        tilePanel_->appendChild(tile);
        ++added;
    }
    debugPrintf("[GuiNaviMap] addMapPrims %s: %d tiles (%d in all)\n", name, int(added), int(mapPrimCount()));
    // Gives the new tiles their hidden state at once; it also moves every other fading tile on by
    // a step.
    updateMapPrims();
    if (isRented() && bannerStep_ != 0) {
        // A picture arriving under the world map finishes the banner at once.
        if (banner_) banner_->setHidden(true);
        if (bannerOverlay_) bannerOverlay_->setHidden(true);
        bannerStep_ = 0;
        bannerMs_ = 0.0f;
    }
    return added;
}

// Frees every tile of the named picture. Detaching first keeps the panel from holding a deleted
// child, and the loop takes the slots by reference so that each one is emptied for addMapPrims to
// use again.
void GuiNaviMap::removeMapPrims(const char* name) {
    const FixedName picture = FixedName::fromText(name ? name : "");
    for (GuiNaviMapTile*& tile : mapPrims_)
        if (tile && tile->picture == picture) {
            tile->detach();
            delete tile;
            tile = nullptr;
        }
}

// Empty slots can lie anywhere after a removal, so the whole table is walked.
std::int32_t GuiNaviMap::mapPrimCount() const {
    std::int32_t n = 0;
    for (const GuiNaviMapTile* tile : mapPrims_) n += tile ? 1 : 0;
    return n;
}

bool GuiNaviMap::isTileRevealed(const GuiNaviMapTile& tile) const {
    // A tile without a box needs no exploring, so it counts as revealed even when there is no
    // field interface; a tile with a box does not.
    if (tile.box.isEmpty()) return true;
    IGuiFieldInterface* f = field();
    if (!f) return false;
    char box16[16] = {};
    std::memcpy(box16, tile.box.chars, FixedName::kMaxLength);
    return f->isMapBlockExplored(box16, db::getCurrentZoneId(), layer_);
}

void GuiNaviMap::setIconUnderOverlay(std::int32_t id, bool on) {
    Icon* i = icon(id);
    // The player's icon never changes its flag here, and an id without an icon is ignored.
    if (!i || id == playerIcon_) return;
    // The flag is held twice, in the byte table and in the icon's option bit; both are written
    // together so that they agree.
    iconUnder_[id] = on ? 1 : 0;
    i->option = on ? std::uint8_t(i->option | kOptionBit) : std::uint8_t(i->option & ~kOptionBit);
}

// Sets each tile's hidden state from its layer and distance, then moves the fade of the visible,
// revealed ones on by one step. The fade advances per call, not by elapsed time.
void GuiNaviMap::updateMapPrims() {
    const Icon* player = icon(playerIcon_);
    const float radius = visibleRadius();
    for (std::int32_t slot = 0; slot < kMaxMapPrims; ++slot) {
        GuiNaviMapTile* tile = mapPrims_[slot];
        if (!tile) continue;
        // A rented map shows the rented layer if one is set, otherwise the current layer; a
        // negative result hides no tile by layer.
        const std::int32_t shown = isRented() && rentedLayer_ >= 0 ? rentedLayer_ : layer_;
        bool hidden = shown >= 0 && mapPrimLayer_[slot] != shown;
        if (!hidden && player && !isRented()) {
            const float dx = tile->x - player->position.x, dy = tile->y - player->position.y;
            // The half diagonal is added so that a tile stays until its farthest corner is out of
            // range: radius 100 with half sizes 3 and 4 reaches 105, and a centre exactly at 105
            // still shows.
            const float reach = radius + std::sqrt(tile->w * tile->w + tile->d * tile->d);
            hidden = dx * dx + dy * dy > reach * reach;
        }
        tile->setHidden(hidden);
        // A hidden tile keeps its fade value and goes on from there when it shows again. The
        // fadedIn test makes everything after the fade run once per tile.
        if (hidden || tile->fadedIn || !isTileRevealed(*tile)) continue;
        // Capped at 255 because the value is cast to a byte for the alpha.
        tile->fade = isRented() ? 255 : std::min(255, tile->fade + kFadeStep);
        tile->setColor(255, 255, 255, std::uint8_t(tile->fade));
        if (tile->fade < 255) continue;
        tile->fadedIn = true;
        // Drawn last: a newly revealed tile lies over its older neighbours.
        if (GuiActionObject* parent = tile->getParent()) {
            // Changing the child order here does not disturb the loop, which walks the slot table
            // and not the panel's children.
            tile->detach();
            parent->appendChild(tile);
        }
        db::recordMapCompletion(db::getCurrentZoneId(), getUnmaskedPercent());
        // The background icons standing in the tile's box come out of the dark with it.
        if (IGuiFieldInterface* f = field(); f && !tile->box.isEmpty()) {
            char box16[16] = {};
            std::memcpy(box16, tile->box.chars, FixedName::kMaxLength);
            // A negative number means the name has no box, and then no icon is unmasked.
            if (const std::int32_t box = f->mapInfoBoxOfName(box16); box >= 0)
                for (std::int32_t id = 0; id < kIconCount; ++id) unmaskBackgroundIcon(id, box);
        }
    }
}

// The share comes from the best single layer, not from a sum: with 40 boxes and runs of 10 and 25
// on two layers the result is 25 * 100 / 40 = 62, rounded down.
std::int32_t GuiNaviMap::getUnmaskedPercent() const {
    IGuiFieldInterface* f = field();
    const std::int32_t boxes = f ? f->mapInfoBoxCount() : 0;
    const std::int32_t layers = f ? f->mapLayerCount() : 0;
    const std::int32_t zone = db::getCurrentZoneId();
    // Each layer's leading run of explored boxes, within the box count and 1024.
    const std::int32_t limit = std::min(boxes, kMaxBoxes);
    std::int32_t count = 0;
    for (std::int32_t layer = 1; layer <= layers; ++layer) {
        // The run ends at the first unexplored box: with 0, 1, 2 and 4 explored it is 3.
        std::int32_t k = 0;
        while (k < limit && db::isMapBoxExplored(zone, layer, k)) ++k;
        count = std::max(count, k);
    }
    debugPrintf("[getUnmaskedPercent] count = %d/%d layerCount %d\n", int(count), int(boxes), int(layers));
    // Without a field interface or boxes there is nothing to divide by, and the share is 0.
    if (boxes <= 0) return 0;
    return std::min(100, count * 100 / boxes);
}

}  // namespace vireo::gui
