/*
 * Keeps the field's round map: a table of icon slots, and the tree of parts that build hangs under
 * one root to show them. Icons may be created before that tree exists. Once it does, update reads
 * the camera and the player, settles the view centre, and only then places icons, footprints,
 * tiles and rim markers around it. Place icons are made again from a datasheet when the layer
 * changes or they are marked stale. The world map can borrow the icon layer and the tile panel;
 * until returnFromWholeMap puts them back, placement uses that map's local space instead of the
 * turning disc.
 */
#include <app/common/gui/product/map/GuiNaviMap.h>
#include <app/common/gui/product/map/GuiPlaceLabel.h>
#include <app/common/gui/product/map/GuiShutterLabel.h>

#include <app/common/db/menu/DatabaseConfig.h>
#include <app/common/effect/EffectApi.h>
#include <app/common/effect/EffectPlay.h>
#include <app/common/gui/util/GuiBuiltinActions.h>
#include <app/common/gui/util/GuiEffectUtil.h>
#include <app/common/gui/util/GuiGeometryUtil.h>
#include <app/common/db/api/DatabaseApi.h>
#include <app/common/db/resident/DatabaseDatasheetInfoTemplate.h>
#include <app/common/db/resident/DatabaseMapInfoGroup.h>
#include <app/common/db/resident/DatabaseMapLayer.h>
#include <app/common/ds/Datasheet.h>
#include <app/common/ds/DatasheetSchemas.h>
#include <app/common/gui/product/map/GuiDestPointManager.h>
#include <app/common/gui/ports/GuiFieldInterface.h>
#include <app/common/gui/manager/GuiInterface.h>
#include <app/common/gui/manager/GuiManager.h>
#include <app/common/gui/load/GuiResourceProvider.h>
#include <app/common/gui/component/GuiComponent.h>
#include <app/common/io/ExeConfig.h>
#include <app/common/scene/api/SceneApi.h>
#include <app/common/scene/core/Scene.h>
#include <util/lib_gf/WorldTime.h>
#include <util/lib_sys/DebugLog.h>

#include <algorithm>
#include <atomic>
#include <cmath>
#include <cstring>
#include <limits>

namespace vireo::gui {
namespace {

using Matrix44 = Varn::Kiva::Engine::Math::Matrix44;
using Vector = Varn::Kiva::Engine::Math::Vector;

constexpr float kPi = 3.14159265f;

// Icon type to parts of the icon resource; types 3 and 16 have a second form for styles
// below 0. Types 31 and above build from their own resources.
struct IconPartsRow {
    std::int32_t type;
    std::int32_t parts;
    // Holds the same number as parts where a type has a single form, so iconParts can choose by
    // the sign of the style alone.
    std::int32_t partsBelowZero;  // style < 0
    // Applies to the first form only: type 3 with style 0 gives part 169 hidden, while style -1
    // gives part 73 shown.
    bool hidden;                  // the first form starts hidden
};
constexpr IconPartsRow kIconPartsTable[] = {
    {0, 1, 1, false},     {1, 9, 9, false},     {2, 64, 64, false},   {3, 169, 73, true},   {4, 157, 157, false},
    {5, 23, 23, false},   {6, 32, 32, false},   {7, 43, 43, false},   {8, 50, 50, false},   {9, 64, 64, false},
    {10, 73, 73, false},  {11, 104, 104, false}, {12, 150, 150, false}, {13, 66, 66, false}, {14, 101, 101, false},
    {15, 110, 110, false}, {16, 173, 113, true}, {17, 116, 116, false}, {18, 119, 119, false}, {19, 125, 125, false},
    {20, 131, 131, false}, {21, 128, 128, false}, {22, 134, 134, false}, {23, 122, 122, false}, {24, 153, 153, false},
    {25, 140, 140, false}, {26, 143, 143, false}, {27, 43, 43, false},  {28, 146, 146, false}, {29, 137, 137, false},
    {30, 113, 113, false},
};

// Place kinds 1..12 of "r_place_name" to icon types.
constexpr std::int32_t kPlaceKindTypes[13] = {-1, 23, 19, 21, 20, 22, 25, 26, 13, 7, 1, 8, 9};
constexpr std::int32_t kTimetablePlaceKind = 9;
constexpr std::int32_t kTimetableOpenType = 6, kTimetableClosedType = 28;
// Size of the buffers a timetable is read into, and the cap put on the reported count, so a longer
// timetable cannot make the search run past them.
constexpr std::int32_t kTimetableEntries = 24;
constexpr std::int32_t kLayerChangeSound = 58;
constexpr std::int32_t kFootprintParts = 92, kBannerParts = 46, kBannerOverlayParts = 101, kTargetFrameParts = 22;
constexpr std::int32_t kSystemMarkerParts = 267, kUserMarkerParts = 270;
constexpr std::int32_t kIconRingParts = 1;
constexpr const char* kTerritoryEffect = "m_renawabari_01";
constexpr std::int32_t kTerritoryEffectKind = 7;

// Looks a column up by name in the same schema array that placeFields is built from, so the index
// found here fits the table returned there.
#define PN(name) db::fieldIndex(ds::schema::kPlaceNameFields, name)

// Built once, on the first call, and shared by later reads of place records.
const db::SheetFields& placeFields() {
    static const db::SheetFields f(ds::schema::kPlaceNameFields, sizeof(ds::schema::kPlaceNameFields) /
                                                                     sizeof(ds::schema::kPlaceNameFields[0]));
    return f;
}

// Null while there is no GUI interface or it has no field interface set, so callers test the
// result and choose their own fallback.
IGuiFieldInterface* fieldInterface() {
    GuiInterface* frame = getGuiInterface();
    return frame ? frame->fieldInterfaceB : nullptr;
}

// The icon type a timetable place shows at time of day t: the entry in force is the one before
// the first whose time exceeds t, wrapping to the last; -1 while the object is not active.
std::int32_t timetablePlaceTypeOf(const char* name16, std::int64_t t) {
    IGuiFieldInterface* field = fieldInterface();
    if (!field) return -1;
    std::int64_t times[kTimetableEntries] = {};
    std::int32_t values[kTimetableEntries] = {};
    // The reported count may exceed the buffers and is cut to 24. A negative count passes through
    // the minimum unchanged and becomes -1, whereas a count of 0 goes on and gives the plain type
    // of a timetable place.
    const std::int32_t n = std::min(field->placeTimetable(name16, times, values, kTimetableEntries), kTimetableEntries);
    return n < 0 ? -1 : GuiNaviMap::timetablePlaceType(times, values, n, t);
}

// One source shared by the navigation maps of the program. While it is null, update leaves the
// player icon where it was last placed.
std::atomic<GuiNaviMap::PlayerMatrixSource> gPlayerMatrixSource{nullptr};

// An executable switch "yes" sets the configuration flag, any other value clears it; an
// absent key leaves it as it is.
void readNorthUpSwitch(const char* key, std::int32_t flag) {
    std::uintptr_t value = 0;
    // The integer read from the configuration is really the address of a text, so zero has to be
    // ruled out before the comparison below dereferences it.
    if (io::getExeConfig().getIntList(key, &value, 1) < 1 || value == 0) return;
    db::setConfigFlag(std::uint32_t(flag), std::strcmp(reinterpret_cast<const char*>(value), "yes") == 0 ? 1 : 0);
}

// The presence of the configuration is tested first, so the flag is not read before there is one;
// until then the map turns with the camera.
bool isNorthUp() { return db::hasDatabaseConfig() && db::getConfigFlag(GuiNaviMap::kNorthUpFlag); }

// Returns null without a provider or when the provider gives no part, and then nothing is added to
// the parent. Callers keep the result and must test it before use; the parent itself must not be
// null.
GuiActionObject* appendParts(GuiResourceProvider* provider, GuiActionObject* parent, std::int32_t id) {
    GuiActionObject* parts = provider ? provider->createParts(id) : nullptr;
    if (parts) parent->appendChild(parts);
    return parts;
}

// The parts of the 256-pixel circle are drawn from their top left corner: they turn about
// their middle.
void centreOnCircle(GuiActionObject* object) {
    if (!object) return;
    // Half of 256 is 128: the offset puts the circle's middle on the parent's origin, and the
    // pivot of 128 on both axes keeps it there while the part turns.
    object->position = Vector(-128.0f, -128.0f, 0.0f, 1.0f);
    object->rotationPivotX = object->rotationPivotY = 128.0f;
    object->flags |= kObjectDirty;
}

// The heading of a camera's forward axis about the vertical; a forward with no x falls
// back to the other pair of elements.
float headingOf(const Matrix44& m) {
    // The angle is 0 along world +z and grows towards +x, so a forward of (1, 0, 0) gives a
    // quarter turn. With x at 0 and z at -1, the fallback reads the first row; if that is (-1, 0,
    // 0), it yields atan2(0, -1), half a turn.
    const float x = m[2].x, z = m[2].z;
    if (std::fabs(x) <= std::numeric_limits<float>::min()) return std::atan2(m[0].z, m[0].x);
    return std::atan2(x, z);
}

}  // namespace

// Until build has run, iconLayer_ is null, and update does no more than step the territory warning
// and call the base. Icons can already be created in that time, but they hold only their data.
GuiNaviMap::GuiNaviMap() : GuiProduct("#NaviMap") {
    // An empty tree through which its states pass until it is built; the map never takes
    // the pad.
    setFlags(kFlagFocusable, false);
    setRoot(new GuiFrame());
    readNorthUpSwitch("gui_navi_n_up", kNorthUpFlag);
    readNorthUpSwitch("gui_areamap_n_up", kAreaMapNorthUpFlag);
    debugPrintf("GuiNaviMap()%s\n", DebugAddress(this).c_str());
}

// The territory effect was started with this map as its listener, so it is removed while the map
// still exists.
GuiNaviMap::~GuiNaviMap() {
    // The icons' parts hang in the tree the base frees.
    util::removeEffect(territoryEffect_);
    debugPrintf("~GuiNaviMap()%s\n", DebugAddress(this).c_str());
}

// The starting values x = 0 and z = 1 stand when there is no field interface, giving a heading of
// 0. A north of (1, 0) gives a quarter turn.
float GuiNaviMap::northHeading() const {
    float x = 0.0f, z = 1.0f;
    if (IGuiFieldInterface* field = fieldInterface()) field->naviMapNorth(&x, &z);
    // No direction at all: world +z.
    return x == 0.0f && z == 0.0f ? 0.0f : std::atan2(x, z);
}

// With north up the angle comes from the field's data and ignores the camera; otherwise it is the
// last camera heading update accepted, which holds still while no camera can be read.
float GuiNaviMap::mapRotation() const { return isNorthUp() ? northHeading() : heading_; }

void GuiNaviMap::setPlayerMatrixSource(PlayerMatrixSource source) { gPlayerMatrixSource.store(source); }

// The sign of the style picks the form. A type without a row, such as 31, gives -1, which callers
// must read as "no part from the icon resource". The hidden output is optional, but when given it
// is written on both paths.
std::int32_t GuiNaviMap::iconParts(std::int32_t type, std::int32_t style, bool* hidden) {
    for (const IconPartsRow& row : kIconPartsTable) {
        if (row.type != type) continue;
        const bool second = style < 0;
        if (hidden) *hidden = row.hidden && !second;
        return second ? row.partsBelowZero : row.parts;
    }
    if (hidden) *hidden = false;
    return -1;
}

// The order of the appendChild calls is the order of the children under the root, so moving one
// changes what lies over what. Either provider may lack a part: its pointer then stays null, which
// later code tests for. The final placeTree gives the new parts positions before the first update.
void GuiNaviMap::build(GuiResourceProvider* main, GuiResourceProvider* icons) {
    iconProvider_ = icons;
    auto* root = new GuiFrame();
    root->position = Vector(kCentreX, kCentreY, 0.0f, 1.0f);
    setRoot(root);
    disc_ = appendParts(main, root, 0);
    if (GuiActionObject* disc = disc_) {
        disc->position = Vector(-130.0f, -128.0f, 0.0f, 1.0f);
        disc->flags |= kObjectDirty;
    }
    // The map tiles lie on the plate, seen through the disc-shaped mask ("navimask"); the
    // tile panel's origin is the map's middle.
    tileMask_ = new GuiPrimitiveRectangle();
    // The image record is filled by byte offset: the name at 0, six words from 16 and four colour
    // words from 48. Going through memcpy avoids writing words through a pointer to a byte array.
    std::memcpy(tileMaskImage_, "navimask", 8);
    const std::uint32_t maskWords[] = {0, 0, 256, 256, 256, 256};
    std::memcpy(tileMaskImage_ + 16, maskWords, sizeof maskWords);
    for (int c = 0; c < 4; ++c) {
        const std::uint32_t grey = 0xff808080u;
        std::memcpy(tileMaskImage_ + 48 + 4 * c, &grey, 4);
    }
    const std::uint32_t maskMode = 9;
    std::memcpy(tileMaskSource_ + 4, &maskMode, 4);
    tileMask_->setImage(tileMaskImage_);
    tileMask_->setSource(tileMaskSource_);
    tileMask_->position = Vector(-128.0f, -128.0f, 0.0f, 1.0f);
    root->appendChild(tileMask_);
    tilePanel_ = new GuiRenderProxyPanel<GuiNaviMapRootPanel>();
    // The panel's offset of 128 cancels the mask's -128, so a tile at the view centre falls on the
    // root's origin. Only the world map's placement changes this position later.
    tilePanel_->position = Vector(128.0f, 128.0f, 0.0f, 1.0f);
    tilePanel_->setTiles(mapPrims_, kMaxMapPrims);
    tileMask_->appendChild(tilePanel_);
    // The icon layer turns and scales about the view centre, which its placement keeps at
    // the map's middle. The footprints are its first children, under the icons.
    iconLayerPanel_ = new GuiRenderProxyPanel<GuiIconLayerFrame>();
    auto* icon = iconLayerPanel_;
    root->appendChild(icon);
    iconLayer_ = icon;
    // A footprint stays hidden until the trail has recorded a position for its slot; placeTree
    // skips the slots that have none.
    for (GuiActionObject*& mark : trail_) {
        mark = appendParts(icons, icon, kFootprintParts);
        if (mark) mark->setHidden(true);
    }
    iconLayerPanel_->setTables(iconParts_, iconUnder_, trail_);
    // The place labels and the shutter label ride on the icon layer, hidden until the world
    // map writes them.
    for (GuiPlaceLabel*& label : placeLabels_) {
        label = new GuiPlaceLabel();
        label->setHidden(true);
        icon->appendChild(label);
    }
    shutterLabel_ = new GuiShutterLabel();
    shutterLabel_->setHidden(true);
    // Its frames come from the battle parts the GUI keeps resident.
    if (GuiManager* manager = getGuiManager()) shutterLabel_->takeFrames(manager->getProvider(19));
    shutterLabel_->layout();
    icon->appendChild(shutterLabel_);
    // The second passes: overlay tiles over the icons, then the icons not under an overlay.
    root->appendChild(tilePanel_->proxy());
    root->appendChild(iconLayerPanel_->proxy());
    auto* compass = new GuiPanel();
    root->appendChild(compass);
    centreOnCircle(compass);
    compass_ = compass;
    appendParts(main, compass, 24);
    // The rim markers turn about the circle's middle, inside the target frame.
    auto* targetFrame = new GuiFrame();
    // Markers are appended to this frame by the target list, so they share its pivot and need only
    // a rotation to travel round the rim.
    root->appendChild(targetFrame);
    centreOnCircle(targetFrame);
    appendParts(main, targetFrame, kTargetFrameParts);
    targets_.attach(main, targetFrame);
    needle_ = appendParts(main, root, 138);
    centreOnCircle(needle_);
    if (needle_) needle_->rotation = Vector(0.0f, 0.0f, kPi, 1.0f);
    // The ring round the icons, shown by nobody yet; the territory warning's end hides it.
    iconRing_ = appendParts(main, root, kIconRingParts);
    if (iconRing_) {
        iconRing_->position = Vector(64.0f, 64.0f, 0.0f, 1.0f);
        iconRing_->setHidden(true);
    }
    // The plate's tints: dim while all is well, red while the territory warning is on.
    tilePanel_->addAction(util::makeMapDimAction(kActionDim));
    tilePanel_->addAction(util::makeMapWarningAction(kActionTerritory));
    // The dim tint has to be running at the start, because the territory warning begins by
    // stopping it and starting the red one.
    tilePanel_->playAction(kActionDim);
    // The layer banner across the map's middle, and its overlay darkening the plate.
    auto* bannerPanel = new GuiPanel();
    root->appendChild(bannerPanel);
    bannerOverlay_ = appendParts(icons, root, kBannerOverlayParts);
    if (bannerOverlay_) bannerOverlay_->setHidden(true);
    banner_ = appendParts(main, bannerPanel, kBannerParts);
    if (banner_) banner_->setHidden(true);
    for (std::int32_t id = 0; id < kIconCount; ++id)
        if (icons_[id].used && !iconParts_[id]) {
            bool hidden = false;
            const std::int32_t parts = iconParts(icons_[id].type, 0, &hidden);
            iconParts_[id] = parts >= 0 ? appendParts(iconProvider_, iconLayer_, parts) : nullptr;
            if (iconParts_[id] && hidden) iconParts_[id]->setHidden(true);
        }
    placeTree();
}

// Takes the number from the last four characters, which must be digits with at least one character
// before them: "box0123" gives 123, while "0123" and "box12" fail. On failure the output is left
// untouched. The largest value, 9999, fits the 16-bit result.
bool GuiNaviMap::parseEntityNumber(const char* name, std::int16_t* number) {
    if (!name) return false;
    std::size_t n = 0;
    while (n < FixedName::kSize && name[n]) ++n;
    if (n <= 4) return false;
    std::int32_t value = 0;
    for (std::size_t i = n - 4; i < n; ++i) {
        if (name[i] < '0' || name[i] > '9') return false;
        value = value * 10 + (name[i] - '0');
    }
    *number = std::int16_t(value);
    return true;
}

// Takes the lowest free slot, so an id can come back soon after destroyIcon and must not be kept
// past it. Returns -1 when the table is full. The icon starts without a position, which the caller
// gives through placeIcon or placeIconByMatrix.
std::int32_t GuiNaviMap::createIcon(std::int32_t type, std::int32_t value, std::int32_t style, const char* name) {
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
    icon.value = std::uint8_t(value);
    icon.style = std::int8_t(style);
    if (name) {
        // The extra byte stays zero, so a name that fills the whole length is still terminated for
        // the parser and the log.
        char name16[FixedName::kSize + 1] = {};
        std::strncpy(name16, name, FixedName::kSize);
        icon.name = FixedName::fromText(name16);
        if (parseEntityNumber(name16, &icon.entityNumber))
            debugPrintf("[GuiNaviMapIcon] bg icon entity name : %s\n", name16);
        else
            debugPrintf("[GuiNaviMapIcon] invalid entity name : %s\n", name16);
    }
    // A numbered icon of style 0 or below would build part -1 or below: none, said once.
    static std::atomic<bool> numberedStyleSaid{false};
    if (type == kNumberedType && style < 1 && !numberedStyleSaid.exchange(true))
        reportDebugError(nullptr, __FILE__, __LINE__, 0, "[GuiNaviMapIcon] numbered icon of style %d has no parts",
                         int(style));
    ++count_;
    // A later icon of type 0 takes over as the player; the earlier one keeps its slot but no
    // longer leads the view centre or the trail.
    if (type == 0) playerIcon_ = id;
    if (type == TargetPosInfo::kSystemTargetType) targets_.addTarget(id, TargetPosInfo::kSystemTargetType);
    debugPrintf("GuiNaviMap::createIcon() type: %d id: %d name: %s total: %d\n", int(type), int(id),
                name ? name : "null", int(count_));
    buildIconParts(id);
    return id;
}

// Does nothing before the tree exists or when the icon already has its parts, so it can be called
// again freely, as refreshMissionIconLayers does on each refresh. Types without an icon part
// simply stay without one.
void GuiNaviMap::buildIconParts(std::int32_t id) {
    const Icon* i = icon(id);
    if (!i || !iconLayer_ || iconParts_[id]) return;
    bool hidden = false;
    const std::int32_t parts = iconParts(i->type, i->style, &hidden);
    iconParts_[id] = parts >= 0 ? appendParts(iconProvider_, iconLayer_, parts) : nullptr;
    if (iconParts_[id] && hidden) iconParts_[id]->setHidden(true);
}

// Removes only what is drawn. The slot, its position and its id stay valid, so buildIconParts can
// bring the icon back; destroyIcon is the one that frees the slot.
void GuiNaviMap::dropIconParts(std::int32_t id) {
    if (id < 0 || id >= kIconCount) return;
    if (GuiActionObject* parts = iconParts_[id]) {
        // The part leaves its parent before it is deleted, so the icon layer is not left with a
        // pointer to freed memory.
        parts->detach();
        delete parts;
        iconParts_[id] = nullptr;
    }
    iconUnder_[id] = 0;
    icons_[id].option = std::uint8_t(icons_[id].option & ~kOptionBit);
}

// The id may be handed out again by the next createIcon, so the tables that refer to it are
// cleared here: place list, parts, under-overlay mark, player, destination and target list. A
// remaining reference would silently point at another icon.
void GuiNaviMap::destroyIcon(std::int32_t id) {
    Icon* i = icon(id);
    if (!i) return;
    debugPrintf("GuiNaviMap::destroyIcon() type: %d id: %d total: %d\n", int(i->type), int(id), int(count_ - 1));
    for (std::int32_t& place : placeIcons_)
        if (place == id) place = -1;
    *i = Icon{};
    --count_;
    if (GuiActionObject* parts = iconParts_[id]) {
        parts->detach();
        delete parts;
        iconParts_[id] = nullptr;
    }
    iconUnder_[id] = 0;
    if (playerIcon_ == id) playerIcon_ = -1;
    if (destinationIcon_ == id) destinationIcon_ = -1;
    targets_.removeTarget(id);
}

// Refuses an icon that is already listed, and a full list. Before the marker parent is attached,
// or when the part is missing, the entry is still added with a null marker, and the arrow update
// skips it.
bool GuiNaviMap::TargetPosInfo::addTarget(std::int32_t icon, std::int32_t type) {
    if (isTarget(icon) || count_ == kCapacity) return false;
    GuiActionObject* marker = nullptr;
    if (provider_ && parent_) {
        marker = provider_->createParts(type == kUserTargetType ? kUserMarkerParts : kSystemMarkerParts);
        if (marker) {
            marker->rotationPivotX = marker->rotationPivotY = 128.0f;
            marker->setHidden(true);
            parent_->appendChild(marker);
        }
    }
    if (type == kUserTargetType)
        debugPrintf("GuiNaviMap::TargetPosInfo::addUserTarget() idx: %d idxIcon: %d iconType: %d\n", int(count_),
                    int(icon), int(type));
    else
        debugPrintf("GuiNaviMap::TargetPosInfo::addTarget() idx: %d idxIcon: %d iconType: %d\n", int(count_), int(icon),
                    int(type));
    entries_[count_++] = Entry{marker, icon, type};
    return true;
}

void GuiNaviMap::TargetPosInfo::removeTarget(std::int32_t icon) {
    for (std::int32_t i = 0; i < count_; ++i)
        if (entries_[i].icon == icon) {
            debugPrintf("GuiNaviMap::TargetPosInfo::removeTarget() idx: %d idxIcon: %d\n", int(i), int(icon));
            if (GuiActionObject* marker = entries_[i].marker) {
                marker->detach();
                delete marker;
            }
            // The last entry fills the gap, so indices above the removed one are not stable:
            // removing entry 1 of 4 moves entry 3 into place 1. When the removed entry is itself
            // the last, this assigns it to itself and the next line clears it.
            entries_[i] = entries_[--count_];
            entries_[count_] = Entry{};
            return;
        }
}

GuiActionObject* GuiNaviMap::TargetPosInfo::markerOf(std::int32_t icon) const {
    for (std::int32_t i = 0; i < count_; ++i)
        if (entries_[i].icon == icon) return entries_[i].marker;
    return nullptr;
}

// Relies on -1 meaning "not listed", so no target may be added with type -1.
bool GuiNaviMap::TargetPosInfo::isTarget(std::int32_t icon) const {
    return targetType(icon) != -1;
}

std::int32_t GuiNaviMap::TargetPosInfo::targetType(std::int32_t icon) const {
    for (std::int32_t i = 0; i < count_; ++i)
        if (entries_[i].icon == icon) return entries_[i].type;
    return -1;
}

// The common gate for ids: out-of-range ids, -1 and free slots all give null, so callers can pass
// an id they kept without checking it first. The pointer is good only until the slot is freed.
GuiNaviMap::Icon* GuiNaviMap::icon(std::int32_t id) {
    return id >= 0 && id < kIconCount && icons_[id].used ? &icons_[id] : nullptr;
}

// World x and z become map x and y, and the height is dropped. With the origin at (-500, -500), a
// world position of x 100 and z 20 gives (600, 520).
GuiProduct::Vector GuiNaviMap::toMapPosition(const Vector& world) const {
    return Vector{world.x - originX, world.z - originZ, 0.0f, 1.0f};
}

// The upper edge is outside: with a size of 1000, x = 0 is on the map and x = 1000 is not.
bool GuiNaviMap::isOnMap(const Vector& p) const { return p.x >= 0.0f && p.y >= 0.0f && p.x < size && p.y < size; }

void GuiNaviMap::placeIcon(std::int32_t id, const Vector& mapPosition) {
    if (Icon* i = icon(id)) {
        i->position = mapPosition;
        i->dirty = true;
    }
}

// Row 3 of the matrix is the position and row 2 the forward axis. An icon of the background types
// also gets its exploration test here, because placing it is the moment its state is first needed.
void GuiNaviMap::placeIconByMatrix(std::int32_t id, const Varn::Kiva::Engine::Math::Matrix44& world,
                                   std::int32_t mode) {
    Icon* i = icon(id);
    if (!i) return;
    placeIcon(id, toMapPosition(world[3]));
    // A matrix without a horizontal forward keeps the icon's rotation.
    if (world[2].x != 0.0f || world[2].z != 0.0f) i->rotation = std::atan2(world[2].x, world[2].z);
    i->placeMode = mode;
    if (i->type == kUnmaskedType) i->hideMask = std::uint16_t(i->hideMask & ~kHideMasked);
    if (i->type >= kFirstBackgroundType) unmaskBackgroundIcon(id);
}

// An icon counts as unmasked when the whole map is revealed or its box is explored on at least one
// layer of the current zone. A boxIndex of 0 or more limits the test to icons of that box; a
// negative one tests the icon whatever its box. Returns whether the icon is unmasked afterwards.
bool GuiNaviMap::unmaskBackgroundIcon(std::int32_t id, std::int32_t boxIndex) {
    Icon* i = icon(id);
    if (!i || i->type < kFirstBackgroundType) return false;
    IGuiFieldInterface* field = fieldInterface();
    bool unmasked = field && field->isWholeMapRevealed();
    const std::int32_t box = field && i->entityNumber >= 0 ? field->entityMapBox(i->entityNumber) : -1;
    if (!unmasked && box >= 0 && (boxIndex < 0 || boxIndex == box)) {
        const std::int32_t zone = db::getCurrentZoneId();
        const std::int32_t layers = field->mapLayerCount();
        // Layers are numbered from 1, so the count itself is a valid layer. The loop ends at the
        // first explored one.
        for (std::int32_t layer = 1; layer <= layers && !unmasked; ++layer)
            unmasked = db::isMapBoxExplored(zone, layer, box);
        if (unmasked)
            debugPrintf("[GuiNaviMapIcon] bg icon unmask!! mapInfoBoxIndex:%d getEntityNum:%d\n", int(box),
                        int(i->entityNumber));
    }
    // A test of another box leaves an icon as it was.
    if (boxIndex >= 0 && boxIndex != box && !unmasked) return (i->hideMask & kHideMasked) == 0;
    // The mask bit and the brightness are set together. Parts at half brightness are the drawn
    // side of the same state, and an icon without parts keeps the bit alone.
    i->hideMask = unmasked ? std::uint16_t(i->hideMask & ~kHideMasked) : std::uint16_t(i->hideMask | kHideMasked);
    if (GuiActionObject* parts = iconParts_[id]) {
        const std::uint8_t light = unmasked ? 255 : 128;
        parts->setColor(light, light, light, 255);
    }
    return unmasked;
}

// Ignored until there is a player icon. The centre is stored even when it lies off the map;
// centreState then tells the two cases apart, 1 on the map and 3 off it.
void GuiNaviMap::setCentre(const Vector& world) {
    if (!icon(playerIcon_)) return;
    centre = toMapPosition(world);
    centreState = isOnMap(centre) ? 1 : 3;
}

// Needs destinationIcon_ to name a live icon. Clearing the unplaced bit is what lets it show,
// since placement hides an icon while its mask has a bit left.
void GuiNaviMap::setDestination(const Vector& world) {
    Icon* i = icon(destinationIcon_);
    if (!i) return;
    placeIcon(destinationIcon_, toMapPosition(world));
    i->hideMask = std::uint16_t(i->hideMask & ~kHideUnplaced);
}

// A scale of zero or below means the layer has none of its own, and the start zoom is used, so the
// zoom is always positive.
float GuiNaviMap::getLayerZoom(std::int32_t layer) {
    const float z = db::getMapLayerNavimapScale(db::getCurrentZoneId(), layer);
    return z > 0.0f ? z : kStartZoom;
}

// Returns false and changes nothing when the layer is already current, so the banner and the sound
// come once per change. Calling it again during the banner with another layer restarts the
// banner's time from 0.
bool GuiNaviMap::changeLayer(std::int32_t layer) {
    if (layer == layer_) return false;
    if (banner_) {
        banner_->setHidden(false);
        if (bannerOverlay_) bannerOverlay_->setHidden(false);
        bannerMs_ = 0.0f;
        bannerStep_ = 1;
    }
    if (GuiManager* manager = getGuiManager()) manager->playSE(kLayerChangeSound);
    zoom = getLayerZoom(layer);
    refreshPlaceNameIcons(layer);
    // The place icons above are built from the argument, not from this member, so the member can
    // follow them.
    layer_ = layer;
    refreshRequest = 1;
    return true;
}

void GuiNaviMap::updateBanner(float ms) {
    if (bannerStep_ != 1) return;
    bannerMs_ += ms;
    // The banner goes on the first frame whose total exceeds the limit; a total exactly equal to
    // it keeps the banner for one more frame.
    if (bannerMs_ <= kBannerMs) return;
    if (banner_) banner_->setHidden(true);
    if (bannerOverlay_) bannerOverlay_->setHidden(true);
    bannerMs_ = 0.0f;
    bannerStep_ = 0;
}

// The times must be ascending, as the scan stops at the first one later than t. With times 6 and
// 18, t = 12 uses entry 0, t = 20 entry 1, and t = 3 wraps to entry 1, the state left over from
// the evening before. An empty timetable gives the plain type of the kind, 7.
std::int32_t GuiNaviMap::timetablePlaceType(const std::int64_t* times, const std::int32_t* values, std::int32_t n,
                                           std::int64_t t) {
    if (n <= 0) return kPlaceKindTypes[kTimetablePlaceKind];
    n = std::min(n, kTimetableEntries);
    std::int32_t k = 0;
    while (k < n && times[k] <= t) ++k;
    const std::int32_t entry = k == 0 ? n - 1 : k - 1;
    return values[entry] != 0 ? kTimetableOpenType : kTimetableClosedType;
}

std::int32_t GuiNaviMap::placeRecordCount() {
    ds::DatasheetManager* sheets = ds::DatasheetManager::instance();
    const ds::Datasheet* sheet = sheets ? sheets->find(FixedName::fromText("r_place_name")) : nullptr;
    return sheet ? sheet->getCount(true) : 0;
}

// Returns false, with the output untouched, for a missing sheet, a negative or unknown record id,
// or a null output. On success the record is cleared first, so nothing of an earlier row remains
// in it.
bool GuiNaviMap::readPlaceRecord(std::int32_t r, PlaceRecord* out) {
    ds::DatasheetManager* sheets = ds::DatasheetManager::instance();
    const ds::Datasheet* sheet = sheets ? sheets->find(FixedName::fromText("r_place_name")) : nullptr;
    const std::uint8_t* row = sheet && r >= 0 ? sheet->getRecordById(r, true) : nullptr;
    if (!row || !out) return false;
    const db::SheetFields& f = placeFields();
    auto text = [&](std::size_t field) {
        const char* t = sheet->text(ds::readRecordWord(row, f[field].word));
        // A missing text becomes an empty one, so callers can test the first character without a
        // null check.
        return t ? t : "";
    };
    *out = PlaceRecord{};
    sheet->getRowNameById(&out->name, r, true);
    out->x = db::field::readFloat(row, f[PN("fX")]);
    out->y = db::field::readFloat(row, f[PN("fY")]);
    out->textId = text(PN("sTextId"));
    out->condition = text(PN("sCondition"));
    out->schedule = text(PN("sSchedule"));
    out->mapNumber = std::int32_t(db::field::readUnsigned(row, f[PN("u16MapNo")]));
    out->layer = std::int32_t(db::field::readUnsigned(row, f[PN("u8Layer")]));
    out->category = std::int32_t(db::field::readUnsigned(row, f[PN("u8Category")]));
    out->anchor = std::int32_t(db::field::readUnsigned(row, f[PN("u4Anchor")]));
    out->unlockFlag = std::int32_t(db::field::readUnsigned(row, f[PN("u6UnlockFlag")]));
    return true;
}

// A flag outside 1 to 64 means the place has no lock, so it counts as set; 0 is the usual way to
// reach this.
bool GuiNaviMap::isUnlockFlagSet(std::int32_t flag) {
    if (flag < 1 || flag > 64) return true;
    GuiManager* manager = getGuiManager();
    return (manager && manager->isMenuFullOpen()) || db::isMenuUnlocked(flag);
}

// A fully opened menu reveals the place before the field is asked. Otherwise one explored block
// among those of the name is enough, and without a field interface the place stays hidden.
bool GuiNaviMap::isPlaceNameRevealed(const char* name, std::int32_t mapNumber, std::int32_t layer) {
    GuiManager* manager = getGuiManager();
    if (manager && manager->isMenuFullOpen()) return true;
    IGuiFieldInterface* field = fieldInterface();
    if (!field) return false;
    struct Where {
        IGuiFieldInterface* field;
        std::int32_t map, layer;
    } where{field, mapNumber, layer};
    // The callback is a plain function pointer and captures nothing, so the field, map and layer
    // travel through the user pointer. They live on this stack frame, which is enough while they
    // are used within the call.
    return db::anyMapBlockOf(
        name,
        [](const char* block, void* user) {
            const Where& w = *static_cast<const Where*>(user);
            char block16[16] = {};
            std::strncpy(block16, block, sizeof block16 - 1);
            return w.field->isMapBlockExplored(block16, w.map, w.layer);
        },
        &where);
}

std::int32_t GuiNaviMap::placeKindType(std::int32_t kind) {
    return kind >= 1 && kind <= 12 ? kPlaceKindTypes[kind] : -1;
}

std::int32_t GuiNaviMap::findPlaceIconByName(const char* name) const {
    const FixedName key = FixedName::fromText(name ? name : "");
    // An empty name is refused here, so it cannot match a place whose record has an empty name.
    if (key.isEmpty()) return -1;
    for (std::int32_t i = 0; i < kPlaceCount; ++i)
        if (placeIcons_[i] >= 0 && placeNames_[i] == key) return placeIcons_[i];
    return -1;
}

// Destroys the old place icons first, both to free their slots for the new ones and because their
// ids may be given out again at once. Rows are then filtered from the cheapest test to the
// costlier ones. The scan ends when the place table or the icon table is full, so later rows lose
// out.
void GuiNaviMap::refreshPlaceNameIcons(std::int32_t layer) {
    debugPrintf("GuiNaviMap::refreshPlaceNameIcons() Begin\n");
    for (std::int32_t i = 0; i < kPlaceCount; ++i) {
        if (placeIcons_[i] >= 0) destroyIcon(placeIcons_[i]);
        placeIcons_[i] = -1;
        placeNames_[i] = FixedName{};
    }
    placeIconsStale_ = false;
    IGuiFieldInterface* field = fieldInterface();
    // The time of day is taken once for the whole pass, so places with timetables are judged at
    // the same moment. Without a field interface it is the start of the clock.
    const std::int64_t t = Gf::WorldTime::timeOfDay(Gf::WorldTime(field ? field->worldClockTicks() : 0));
    const std::int32_t zone = db::getCurrentZoneId();
    std::int32_t made = 0;
    const std::int32_t rows = placeRecordCount();
    for (std::int32_t r = 0; r < rows && made < kPlaceCount; ++r) {
        PlaceRecord place;
        if (!readPlaceRecord(r, &place)) continue;
        if (place.mapNumber != zone || place.layer != layer) continue;
        if (place.condition[0] && !isPlaceNameRevealed(place.condition, zone, layer)) continue;
        if (!isUnlockFlagSet(place.unlockFlag)) continue;
        std::int32_t type = placeKindType(place.category);
        if (type < 0) continue;
        // The type from the kind table only serves as the entry check for these places; the
        // timetable replaces it, and a place whose object is not active gets no icon.
        if (place.category == kTimetablePlaceKind) {
            char name16[16] = {};
            std::strncpy(name16, place.schedule, sizeof name16 - 1);
            type = timetablePlaceTypeOf(name16, t);
            if (type < 0) continue;
        }
        const std::int32_t id = createIcon(type, place.anchor & 0xf, -1, nullptr);
        if (id < 0) break;
        Matrix44 m;
        m.setIdentity();
        // The record's second coordinate goes into world z, as on the map. The identity's forward
        // axis gives the icon a rotation of 0.
        m[3] = Vector(place.x, 0.0f, place.y, 1.0f);
        placeIconByMatrix(id, m, 0);
        if (Icon* i = icon(id)) i->hideMask = std::uint16_t(i->hideMask & ~kHideUnplaced);
        // A mission's sub-destination standing on the place shows instead of it.
        std::int32_t host = -1;
        GuiDestPointManager* points = GuiDestPointManager::instance();
        if (points && points->isAttachedDestination(place.name, getId(), &host)) {
            // The place's own parts are dropped only if the host icon still exists. The slot stays
            // in the tables, so findPlaceIconByName still finds the place.
            if (icon(host))
                dropIconParts(id);
            else
                reportDebugError(nullptr, __FILE__, __LINE__, 0, "寄生先にアイコン削除されたかも？（%s）", place.name.c_str());
        }
        placeIcons_[made] = id;
        placeNames_[made] = place.name;
        ++made;
    }
    // Runs after the place icons are settled, because those on the new layer may have given way to
    // a mission's icon.
    refreshMissionIconLayers(layer);
    debugPrintf("GuiNaviMap::refreshPlaceNameIcons() End\n");
}

// Mission icons outlive a layer change: the ones on other layers lose their parts and their
// on-layer bit but keep slot and id, and the ones on this layer get both back. Entries without an
// icon are skipped, and an icon already destroyed is reported and passed over.
void GuiNaviMap::refreshMissionIconLayers(std::int32_t layer) {
    GuiManager* manager = getGuiManager();
    if (!manager) return;
    GuiDestPointManager* points = GuiDestPointManager::instance();
    for (std::int32_t e = 0; e < GuiManager::kMissionIconCount; ++e) {
        const std::int32_t id = manager->getMissionIconId(e);
        if (id < 0) continue;
        const std::int32_t iconLayer = manager->getMissionIconLayer(e);
        Icon* i = icon(id);
        if (!i) {
            reportDebugError(nullptr, __FILE__, __LINE__, 0,
                             "レイヤーまたぎ目的地アイコンが先に削除されたっぽい(nowLayer=%d iconLayer=%d):%s", int(layer),
                             int(iconLayer), manager->getMissionIconText(e));
            continue;
        }
        if (iconLayer != layer) {
            dropIconParts(id);
            i->displayFlags = std::uint8_t(i->displayFlags & ~kDisplayOnLayer);
            continue;
        }
        // A sub-destination should belong to one of the destination points; shown anyway.
        if ((i->displayFlags & kDisplaySubDestination) && !(points && points->holdsSubIcon(id, getId())))
            reportDebugError(nullptr, __FILE__, __LINE__, 0,
                             "レイヤーまたぎ目的地アイコンがなんかおかしいので、とりあえず出しときますね。");
        buildIconParts(id);
        i->displayFlags = std::uint8_t(i->displayFlags | kDisplayOnLayer);
    }
}

void GuiNaviMap::clearPlaceLabels() {
    for (std::int32_t i = 0; i < kPlaceLabelCount; ++i)
        if (GuiPlaceLabel* label = placeLabels_[i]) {
            label->setText("");
            label->anchor = 0;
            label->setHidden(true);
            placeLabelPosition_[i] = Vector(0.0f, 0.0f, 0.0f, 1.0f);
        }
}

// An index without a label is ignored. Only the low four bits of the anchor are kept. While the
// map is rented, the label is placed at once and does not wait for the next update.
void GuiNaviMap::setPlaceLabel(std::int32_t i, const char* text, std::int32_t anchor, const Vector& mapPosition) {
    GuiPlaceLabel* label = placeLabel(i);
    if (!label) return;
    label->setText(text);
    label->anchor = anchor & 0xf;
    placeLabelPosition_[i] = mapPosition;
    // Written for the world map: on the field's own map no label shows.
    label->setHidden(!isRented());
    if (isRented()) placeRented();
}

// Starts measuring from where the player stands now, so the first footprint comes one full step
// later and not from an old position.
void GuiNaviMap::enableTrail() {
    trailEnabled_ = true;
    if (const Icon* player = icon(playerIcon_)) trailOrigin_ = player->position;
}

// A footprint is laid each time the player is more than one step away from the last one. The slots
// form a ring: nextTrail_ is both the place to write and the oldest mark, so a new mark replaces
// the oldest.
void GuiNaviMap::updateTrail() {
    const Icon* player = icon(playerIcon_);
    if (!trailEnabled_ || !player) return;
    if (!trailStarted_) {
        // The first frame with a player only sets where the trail starts.
        trailOrigin_ = player->position;
        trailStarted_ = true;
    }
    const float dx = player->position.x - trailOrigin_.x, dy = player->position.y - trailOrigin_.y,
                dz = player->position.z - trailOrigin_.z;
    if (std::sqrt(dx * dx + dy * dy + dz * dz) > kTrailStep) {
        trailPosition_[nextTrail_] = player->position;
        trailPlaced_[nextTrail_] = true;
        nextTrail_ = (nextTrail_ + 1) % kTrailCount;
        // Measuring starts again from the actual position, so a jump across the map leaves one
        // footprint at its end and not a row of them.
        trailOrigin_ = player->position;
    }
    // From the next to be overwritten (0) to the newest (1).
    for (std::int32_t k = 0; k < kTrailCount; ++k) trailAge_[(nextTrail_ + k) % kTrailCount] = float(k) / 15.0f;
}

void GuiNaviMap::updateTargetArrows(const Vector& from, float turn) {
    // Goes from the last entry down, because removeTarget moves the last entry into the gap: that
    // one has already been handled, whereas counting up would skip it.
    for (std::int32_t e = targets_.count() - 1; e >= 0; --e) {
        const std::int32_t id = targets_.iconAt(e);
        const Icon* i = icon(id);
        if (!i) {
            targets_.removeTarget(id);
            continue;
        }
        GuiActionObject* marker = targets_.markerOf(id);
        if (!marker) continue;
        const bool closed = stateByte() == kCreatedClosed || stateByte() == kClosing || stateByte() == kClosed;
        // A non-zero hide mask also hides the arrow, so a target not yet placed does not point
        // anywhere.
        if (!targetArrows_ || closed || icon(playerIcon_) == nullptr || i->hideMask != 0) {
            marker->setHidden(true);
            continue;
        }
        const float dx = i->position.x - from.x, dy = i->position.y - from.y;
        // Up the screen at 0, turning clockwise: the direction the icon stands in on screen.
        marker->rotation = Vector(0.0f, 0.0f, std::atan2(dx, dy) - turn, 1.0f);
        marker->flags |= kObjectDirty;
        const float radius = visibleRadius();
        // The arrow shows only while the icon is beyond the visible radius; placeTree uses the
        // same limit to hide the icon, so one of the two is on screen. Comparing squares avoids a
        // root.
        marker->setHidden(dx * dx + dy * dy <= radius * radius);
    }
}

// The search goes on past the first free slot, since the name may sit in a later one: it is then
// overwritten there and not entered twice. Returns false only when the name is new and the table
// is full.
bool GuiNaviMap::addMapTexture(const char* name, float x, float y, std::int32_t a, std::int32_t b, std::int32_t c) {
    const FixedName key = FixedName::fromText(name ? name : "");
    MapTexture* slot = nullptr;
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

const GuiNaviMap::MapTexture* GuiNaviMap::findMapTexture(const char* name) const {
    const FixedName key = FixedName::fromText(name ? name : "");
    for (const MapTexture& t : textures_)
        if (t.used && t.name == key) return &t;
    return nullptr;
}

// Builds the matrix in three steps: find where the lifted centre falls on the GUI's screen, look
// at that centre straight on, then shift the result so it lands on the same spot. The perspective
// of the tilt is then symmetrical about the map and not about the middle of the screen.
void GuiNaviMap::tiltedViewProjection(float tiltDegrees, Matrix44* out) {
    // The rectangle's side, which the tilt shortens: the centre moves up by half the loss.
    constexpr float kRectangleSide = 304.0f;
    // At a tilt of 60 degrees the cosine is 0.5, so the side of 304 loses 152 and the centre rises
    // by 76. At 0 degrees nothing moves.
    const float lean = 0.5f * (1.0f - std::fabs(std::cos(tiltDegrees * kPi / 180.0f))) * kRectangleSide;
    const Vector centre(kCentreX, kCentreY - lean, 0.0f, 1.0f);
    // Where the GUI's projection puts that centre, in normalised screen coordinates.
    Matrix44 gui;
    util::makeGuiViewProjection(&gui);
    Vector clip;
    gui.transformVector(clip, centre);
    const float nx = clip.w != 0.0f ? clip.x / clip.w : 0.0f, ny = clip.w != 0.0f ? clip.y / clip.w : 0.0f;
    // The same eye distance as the GUI's, straight in front of the centre.
    const float aspect = util::getScreenAspect();
    const float distance =
        -(1.0f / std::tan(util::kGuiFieldOfView * 0.5f)) * float(util::getScreenWidth() >> 1) * aspect;
    Matrix44 view, projection, viewProjection;
    Varn::Kiva::Engine::Math::makeLookAtRH(view, Vector(centre.x, centre.y, distance, 1.0f), centre,
                                           Vector(0.0f, -1.0f, 0.0f, 0.0f));
    util::makeScreenTransform(&projection, util::kGuiFieldOfView, 1.0f / aspect, 1.0f, 65536.0f);
    projection.multiply(viewProjection, view);
    // The projection's centre moved onto the map: x' = x + nx w, y' = y + ny w.
    Matrix44 shift;
    shift.setIdentity();
    // The offset sits in the row that is multiplied by w, so it is still nx and ny after the
    // division by w, whatever the depth of a point.
    shift[3].x = nx;
    shift[3].y = ny;
    shift.multiply(*out, viewProjection);
}

// Draws only in the pass of the root's own layer, and not while the root is hidden or the map is
// closed. The view projection found at the start is put back at the end, so what is drawn after
// the map keeps the ordinary GUI view.
void GuiNaviMap::drawTilted(std::int32_t pass) {
    GuiComponent* root = getRoot();
    if (!root || (root->flags & kObjectHidden) || stateByte() == kClosed || pass != root->drawLayer) return;
    GuiManager* manager = getGuiManager();
    if (!manager) return;
    GuiRenderContext& context = manager->getRenderContext();
    const Matrix44 previous = context.getViewProjection();
    Matrix44 tilted;
    tiltedViewProjection(tilt, &tilted);
    // What is already queued belongs to the old view and goes out before the matrix changes; the
    // flush at the end does the same for the map before the old matrix returns.
    context.flush();
    context.setViewProjection(tilted);
    const bool needleHidden = needle_ && (needle_->flags & kObjectHidden);
    // The needle is held back while the tree draws and then drawn by itself, which puts it over
    // the rest of the map. One that was already hidden stays so.
    if (needle_) needle_->setHidden(true);
    root->draw(pass);
    if (needle_ && !needleHidden) {
        needle_->setHidden(false);
        needle_->draw(pass);
    }
    context.flush();
    context.setViewProjection(previous);
}

bool GuiNaviMap::isTintPlaying() const {
    return tilePanel_ &&
           (tilePanel_->isAnyActionPlaying(kActionDim) || tilePanel_->isAnyActionPlaying(kActionTerritory));
}

void GuiNaviMap::switchTint(std::int32_t from, std::int32_t to) {
    if (!tilePanel_) return;
    tilePanel_->stopAction(from);
    tilePanel_->playAction(to);
}

// Takes at most one step per update. Steps 1 and 2 turn the plate red and wait for the tint, step
// 3 holds, steps 4 and 5 turn it back. A request withdrawn during the change is not lost: the tint
// runs to its end and step 3 then leaves on the next update.
void GuiNaviMap::updateTerritoryWarning() {
    switch (territoryStep_) {
    case 0:
        if (territoryRequest_ != 0) territoryStep_ = 1;
        break;
    case 1:
        switchTint(kActionDim, kActionTerritory);
        // The effect and its sound only for a map on screen; a closed map just turns red.
        if (isActive() && territoryEffect_.load() < 0) {
            effect::EffectCreateInfo info;
            info.reset();
            info.resourceName = FixedName::fromText(kTerritoryEffect);
            info.category = kTerritoryEffectKind;
            info.listener = this;
            territoryEffect_.store(effect::playEffect(info));
            if (GuiManager* manager = getGuiManager()) manager->playSE(kTerritorySound);
        }
        territoryStep_ = 2;
        break;
    case 2:
        if (!isTintPlaying()) {
            // The shown value follows only when the tint has finished, so it lags behind the
            // request by the length of the change.
            territoryShown_ = territoryRequest_;
            territoryStep_ = 3;
        }
        break;
    case 3:
        if (territoryRequest_ != 1) territoryStep_ = 4;
        break;
    case 4:
        switchTint(kActionTerritory, kActionDim);
        territoryStep_ = 5;
        break;
    default:
        if (!isTintPlaying()) {
            if (iconRing_) iconRing_->setHidden(true);
            territoryShown_ = territoryRequest_;
            territoryStep_ = 0;
        }
        break;
    }
}

void GuiNaviMap::onEffectEnded(IEffect*, std::int32_t) { util::forgetEffect(territoryEffect_); }

void GuiNaviMap::onEffectFinished(IEffect*, std::int32_t) { util::forgetEffect(territoryEffect_); }

// The order matters: the player icon is placed before the view centre is read from it, and both
// are done before the tree is laid out. Otherwise the player would trail a frame behind the
// middle. The territory warning and the base update run even while the rest is paused.
void GuiNaviMap::update(float ms) {
    updateTerritoryWarning();
    // Paused under the photo camera: the free camera must not turn the compass meanwhile.
    if (getRoot() && iconLayer_ && !cameraModeHidden_) {
        // The heading is trusted only from a camera seen the frame before: a new camera's
        // first matrix may still be its start pose.
        Matrix44 camera;
        std::int32_t handle = -1;
        if (scene::Scene::getInstance()) handle = scene::api::GetCurrentCameraHandle(nullptr);
        if (handle != -1 && scene::api::IsCameraLive(handle)) {
            // A camera first seen in one frame is only remembered, and its heading is taken from
            // the next frame on. If it goes away the handle becomes -1, so the same camera counts
            // as new when it returns; the old heading stays in use meanwhile.
            if (handle == trackedCamera_) {
                scene::api::GetCameraMatrix(&camera);
                heading_ = headingOf(camera);
                cameraPosition_ = toMapPosition(camera[3]);
                cameraSeen_ = true;
            }
        } else {
            handle = -1;
        }
        trackedCamera_ = handle;
        // A map block newly explored may reveal places of the layer.
        if (GuiManager* manager = getGuiManager(); manager && manager->mapScreenRefreshCount() != seenMapRefreshes_) {
            seenMapRefreshes_ = manager->mapScreenRefreshCount();
            // Marked only when a layer has been chosen, since before that there are no places to
            // list. The rebuild happens just below, in this same update.
            if (layer_ >= 0) placeIconsStale_ = true;
        }
        if (placeIconsStale_) refreshPlaceNameIcons(layer_);
        if (Icon* player = icon(playerIcon_)) {
            Matrix44 m;
            const PlayerMatrixSource source = gPlayerMatrixSource.load();
            if (source && source(&m)) placeIconByMatrix(playerIcon_, m, 0);
            viewCentre_ = player->position;
        } else {
            // Without a player icon the map follows the camera, and before a camera has been read
            // it uses the centre given by setCentre.
            viewCentre_ = cameraSeen_ ? cameraPosition_ : centre;
        }
        // Both sides are computed by the same expression, so equality is exact when the tilt has
        // not changed, and the root is marked dirty only when it has.
        if (GuiComponent* root = getRoot(); root->rotation.x != tilt * kPi / 180.0f) {
            root->rotation.x = tilt * kPi / 180.0f;
            root->flags |= kObjectDirty;
        }
        if (isRented()) {
            placeRented();
        } else {
            updateTrail();
            placeTree();
            updateTargetArrows(viewCentre_, mapRotation());
        }
        updateMapPrims();
        updateBanner(ms);
    }
    GuiProduct::update(ms);
}

// The rented state is recorded even when there is no tree or no panel, so isRented holds from here
// on. The parts are moved, not copied: this map goes on placing them in its update and must take
// them back before the panels go away.
void GuiNaviMap::rentToWholeMap(std::int32_t worldMapId, GuiActionObject* iconPanel, GuiActionObject* mapPanel) {
    rentedTo_ = worldMapId;
    if (!iconLayer_ || !iconPanel) return;
    iconLayer_->detach();
    iconPanel->appendChild(iconLayer_);
    // The tiles go under the world map's pictures, their second passes after its icons; the
    // footprints are the field's own and stay hidden meanwhile.
    if (tilePanel_ && mapPanel) {
        tilePanel_->detach();
        mapPanel->appendChild(tilePanel_);
    }
    for (GuiActionObject* proxy : {static_cast<GuiActionObject*>(tilePanel_ ? tilePanel_->proxy() : nullptr),
                                   static_cast<GuiActionObject*>(iconLayerPanel_ ? iconLayerPanel_->proxy() : nullptr)})
        if (proxy) {
            proxy->detach();
            iconPanel->appendChild(proxy);
        }
    for (GuiActionObject* mark : trail_)
        if (mark) mark->setHidden(true);
    debugPrintf("map prim %d/%d\n", int(mapPrimCount()), int(kMaxMapPrims));
    for (GuiActionObject* part : {disc_, compass_, needle_})
        if (part) part->setHidden(true);
    placeRented();
}

// The menu's wish and the photo camera's are kept apart, and the root shows only when neither
// hides it. Leaving the camera mode therefore does not bring back a map the menu had hidden. The
// territory effect is drawn on its own, so it is switched along with the root.
void GuiNaviMap::setVisible(bool on) {
    menuShown_ = on;
    GuiActionObject* root = getRoot();
    if (!root) return;
    const bool hidden = !menuShown_ || cameraModeHidden_;
    root->setHidden(hidden);
    root->setPaused(hidden);
    if (const std::int32_t effect = territoryEffect_.load(); effect >= 0)
        effect::setEffectActive(effect, hidden ? 0 : 1, 0, 1);
}

void GuiNaviMap::setCameraModeHidden(bool hidden) {
    cameraModeHidden_ = hidden;
    setVisible(menuShown_);
}

// Does nothing unless the map is rented. The state is cleared before the tree is touched, so the
// closing placeTree and the next update already work for the field's map.
void GuiNaviMap::returnFromWholeMap() {
    if (!isRented()) return;
    rentedTo_ = -1;
    rentedLayer_ = -1;
    rentedAnchor_ = 1.0f;
    GuiActionObject* root = getRoot();
    if (!iconLayer_ || !root) return;
    // Back where build put them: the tiles under their mask after the disc, then the icon
    // layer, the second passes, the compass and the needle.
    if (tilePanel_ && tileMask_ && tilePanel_->getParent() != tileMask_) {
        tilePanel_->detach();
        tileMask_->appendChild(tilePanel_);
        // Placement for the world map overwrote this position with the player's offset, and
        // placement for the field sets only rotation and scale, so it has to be restored here.
        tilePanel_->position = Vector(128.0f, 128.0f, 0.0f, 1.0f);
    }
    root->appendChild(iconLayer_);
    if (tilePanel_ && tilePanel_->proxy()) root->appendChild(tilePanel_->proxy());
    if (iconLayerPanel_ && iconLayerPanel_->proxy()) root->appendChild(iconLayerPanel_->proxy());
    root->appendChild(compass_);
    root->appendChild(needle_);
    iconLayer_->position = Vector(0.0f, 0.0f, 0.0f, 1.0f);
    iconLayer_->flags |= kObjectDirty;
    for (GuiActionObject* part : {disc_, compass_, needle_})
        if (part) part->setHidden(false);
    // The labels are the world map's: none stays on the field's map.
    for (GuiPlaceLabel* label : placeLabels_)
        if (label) label->setHidden(true);
    if (shutterLabel_) shutterLabel_->setHidden(true);
    rentedLabelScale_ = 1.0f;
    // placeTree does not write the scale of icon parts, so the world map's anchor scale would
    // otherwise stay on them.
    for (GuiActionObject* part : iconParts_)
        if (part) {
            part->scaleX = part->scaleY = 1.0f;
            part->flags |= kObjectDirty;
        }
    placeTree();
}

// Scales the map position, turns y upwards and subtracts the player, who thereby lies at the
// origin. With the player at (100, 50), the point (110, 50) comes out at x = 10 times kRentedScale
// and y = 0.
GuiProduct::Vector GuiNaviMap::mapToLocal(const Vector& p) const {
    const Vector player = getPlayerLocalPosition();
    return Vector(p.x * kRentedScale - player.x, -p.y * kRentedScale - player.y, 0.0f, 1.0f);
}

// Without a player icon this is the origin, and local space then starts at the map's own corner.
GuiProduct::Vector GuiNaviMap::getPlayerLocalPosition() const {
    const std::int32_t id = playerIcon_;
    if (id < 0 || id >= kIconCount || !icons_[id].used) return Vector(0.0f, 0.0f, 0.0f, 1.0f);
    return Vector(icons_[id].position.x * kRentedScale, -icons_[id].position.y * kRentedScale, 0.0f, 1.0f);
}

// The corners come in the order low-low, high-low, low-high, high-high in map axes. As y is turned
// over, the low y lies further down the screen. Returns false, with the output unwritten, when
// there are no tiles to measure and the size is not positive.
bool GuiNaviMap::mapPictureCorners(Vector out[4]) const {
    // The tiles' extent when there are tiles, else the map area's square.
    float lo[2] = {0.0f, 0.0f}, hi[2] = {0.0f, 0.0f};
    bool any = false;
    for (const GuiNaviMapTile* tile : mapPrims_) {
        if (!tile || (layer_ >= 0 && tile->getParent() == nullptr)) continue;
        // The stored w and d are half sizes. A turned tile is taken as wide as its half diagonal,
        // which covers it at any angle: w = 3 and d = 4 give 5.
        const float e = tile->ry != 0.0f ? std::sqrt(tile->w * tile->w + tile->d * tile->d) : 0.0f;
        const float w = e > 0.0f ? e : tile->w, d = e > 0.0f ? e : tile->d;
        if (!any) {
            // The first tile sets the bounds. Starting from the zeros above would stretch the
            // picture to the map's origin when the tiles lie away from it.
            lo[0] = tile->x - w, lo[1] = tile->y - d, hi[0] = tile->x + w, hi[1] = tile->y + d;
            any = true;
            continue;
        }
        lo[0] = std::min(lo[0], tile->x - w), lo[1] = std::min(lo[1], tile->y - d);
        hi[0] = std::max(hi[0], tile->x + w), hi[1] = std::max(hi[1], tile->y + d);
    }
    if (any) {
        const float corners[4][2] = {{lo[0], lo[1]}, {hi[0], lo[1]}, {lo[0], hi[1]}, {hi[0], hi[1]}};
        for (int k = 0; k < 4; ++k) out[k] = mapToLocal(Vector(corners[k][0], corners[k][1], 0.0f, 1.0f));
        return true;
    }
    if (!(size > 0.0f)) return false;
    const float corners[4][2] = {{0.0f, 0.0f}, {size, 0.0f}, {0.0f, size}, {size, size}};
    for (int k = 0; k < 4; ++k) out[k] = mapToLocal(Vector(corners[k][0], corners[k][1], 0.0f, 1.0f));
    return true;
}

// Stored only; the icons take the new scale at the next placement.
void GuiNaviMap::setRentedIconAnchors(float scale) { rentedAnchor_ = scale; }

// Unlike placeTree, this applies no radius: an icon is hidden only by its mask or its alpha. The
// map is not turned here, so the player's rotation is used as it is, while other icons stay
// upright.
void GuiNaviMap::placeRented() {
    if (!iconLayer_) return;
    for (std::int32_t id = 0; id < kIconCount; ++id) {
        GuiActionObject* parts = iconParts_[id];
        if (!parts) continue;
        const Icon& i = icons_[id];
        parts->position = mapToLocal(i.position);
        parts->rotation = Vector(0.0f, 0.0f, i.type == 0 ? i.rotation : 0.0f, 1.0f);
        parts->scaleX = parts->scaleY = rentedAnchor_;
        parts->setHidden(i.hideMask != 0 || i.alpha <= 0.0f);
        parts->flags |= kObjectDirty;
    }
    placeRentedLabels();
    placeTiles(0.0f, 0.0f, true);
}

// Sets position and scale but not visibility, which belongs to setPlaceLabel and clearPlaceLabels.
void GuiNaviMap::placeRentedLabels() {
    for (std::int32_t i = 0; i < kPlaceLabelCount; ++i) {
        GuiPlaceLabel* label = placeLabels_[i];
        if (!label) continue;
        label->position = mapToLocal(placeLabelPosition_[i]);
        label->scaleX = label->scaleY = rentedLabelScale_;
        label->flags |= kObjectDirty;
    }
}

void GuiNaviMap::placeTree() {
    if (!iconLayer_) return;
    // The camera looks up the screen: a camera looking along world +z has world +x on its
    // right as the renderer draws it; map y is world z.
    const float turn = mapRotation();
    rotation = turn;
    const float c = std::cos(turn), s = std::sin(turn);
    // The visible radius reaches just inside the disc's rim.
    const float radius = visibleRadius(), pixels = kRimPixels / radius;
    for (std::int32_t id = 0; id < kIconCount; ++id) {
        GuiActionObject* parts = iconParts_[id];
        if (!parts) continue;
        const Icon& i = icons_[id];
        const float mx = i.position.x - viewCentre_.x, my = i.position.y - viewCentre_.y;
        const float dx = mx * pixels, dy = my * pixels;
        const float sx = dx * c - dy * s, sy = -(dx * s + dy * c);
        parts->position = Vector(sx, sy, 0.0f, 1.0f);
        // An icon's rotation is its heading in the world; on screen it is seen from the camera.
        parts->rotation = Vector(0.0f, 0.0f, i.type == 0 ? i.rotation - turn : 0.0f, 1.0f);
        const bool inside = mx * mx + my * my <= radius * radius;
        // Written anew for each part on each placement, so visibility set elsewhere on a part
        // lasts only until the next one; hideMask is the lasting way to hide an icon.
        parts->setHidden(i.hideMask != 0 || i.alpha <= 0.0f || !inside);
        parts->flags |= kObjectDirty;
    }
    for (std::int32_t k = 0; k < kTrailCount; ++k) {
        GuiActionObject* mark = trail_[k];
        if (!mark || !trailPlaced_[k]) continue;
        const float mx = trailPosition_[k].x - viewCentre_.x, my = trailPosition_[k].y - viewCentre_.y;
        mark->setHidden(mx * mx + my * my > radius * radius);
        const float dx = mx * pixels, dy = my * pixels;
        mark->position = Vector(dx * c - dy * s, -(dx * s + dy * c), 0.0f, 1.0f);
        // The age becomes the opacity, with 0.5 added to round: 0 gives 0 and 1 gives 255. The
        // clamp keeps the value within a byte.
        mark->setColor(255, 255, 255, std::uint8_t(std::clamp(trailAge_[k], 0.0f, 1.0f) * 255.0f + 0.5f));
        mark->flags |= kObjectDirty;
    }
    placeTiles(turn, pixels, false);
    if (compass_) {
        // The "N" mark points where north lies on the plate.
        compass_->rotation = Vector(0.0f, 0.0f, northHeading() - turn, 1.0f);
        compass_->flags |= kObjectDirty;
    }
}

// Positions are written in units of kUnits for each map unit, and the panel's scale divides by the
// same number. A tile 6 map units from the reference point thus ends up 6 times pixels away, or 6
// times kRentedScale under the world map.
void GuiNaviMap::placeTiles(float turn, float pixels, bool rented) {
    if (!tilePanel_) return;
    const float u = GuiNaviMapTile::kUnits;
    // Tile positions are relative to the view centre on the field's map and to the map's
    // origin under the world map, whose local space puts the player at its origin.
    Vector from = viewCentre_;
    if (rented) {
        const Vector player = getPlayerLocalPosition();
        // Shifting the panel by the player's local position and measuring tiles from the map's
        // origin gives the same result as mapToLocal, so tiles and icons stay in register.
        tilePanel_->position = Vector(-player.x, -player.y, 0.0f, 1.0f);
        tilePanel_->rotation = Vector(0.0f, 0.0f, 0.0f, 1.0f);
        tilePanel_->scaleX = tilePanel_->scaleY = kRentedScale / u;
        from = Vector(0.0f, 0.0f, 0.0f, 1.0f);
    } else {
        // The panel as a whole turns against the view, so each tile needs only its own rotation
        // below. The icons get the same turn through the sine and cosine in placeTree.
        tilePanel_->rotation = Vector(0.0f, 0.0f, -turn, 1.0f);
        tilePanel_->scaleX = tilePanel_->scaleY = pixels / u;
    }
    tilePanel_->flags |= kObjectDirty;
    for (GuiNaviMapTile* tile : mapPrims_) {
        if (!tile) continue;
        // A tile is placed by its top left corner: half the width to the left, and half the depth
        // towards higher map y, which is up the screen. With x = 10, w = 4 and the reference at 0,
        // the left edge is at 6 units. The pivot at half size then turns it about its middle.
        tile->position = Vector((tile->x - from.x - tile->w) * u, -(tile->y - from.y + tile->d) * u, 0.0f, 1.0f);
        tile->rotationPivotX = tile->w * u;
        tile->rotationPivotY = tile->d * u;
        tile->rotation = Vector(0.0f, 0.0f, -tile->ry, 1.0f);
        tile->flags |= kObjectDirty;
    }
}

}  // namespace vireo::gui
