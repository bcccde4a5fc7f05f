/*
 * Keeps the destination points and the world map's pins, gives them navigation-map icons and
 * marker effects, and saves and loads them. setId fills a point from its data-sheet row; a
 * position marker the scene cannot give yet stays pending, and update asks again. Allocating and
 * loading set needsRebuild_, and update then hides the used points and refreshes them in order
 * until all succeed. Pins stay out of that rebuild and reach the map through showUserPoint. The
 * single instance also serves as the party data's section trailer, which carries the pins.
 */
#include <app/common/gui/product/map/GuiDestPointManager.h>

#include <app/common/db/menu/DatabaseConfig.h>
#include <app/common/db/resident/DatabaseDatasheetInfoTemplate.h>
#include <app/common/db/resident/DatabaseMapLayer.h>
#include <app/common/ds/Datasheet.h>
#include <app/common/ds/DatasheetSchemas.h>
#include <app/common/effect/EffectApi.h>
#include <app/common/effect/EffectPlay.h>
#include <app/common/gui/GuiApi.h>
#include <app/common/gui/manager/GuiManager.h>
#include <app/common/gui/product/map/GuiNaviMap.h>
#include <app/common/scene/datasheet/SceneDataSheet.h>
#include <plat/os/Process.h>
#include <util/lib_gf/SaveData.h>
#include <util/lib_sys/DebugLog.h>

#include <cstring>
#include <new>
#include <utility>

namespace vireo::gui {
namespace {
using Matrix44 = Varn::Kiva::Engine::Math::Matrix44;
using Vector = GuiDestPoint::Vector;

constexpr const char* kSource = "GuiDestPointManager";
constexpr std::uint32_t kRoleDestPoint = 18;
constexpr std::int32_t kFieldZoneState = 3;
constexpr std::int32_t kFieldZone = 100;

GuiDestPointManager* gDestPoints = nullptr;
// Lives outside the instance, so it stays registered when the manager is destroyed and created
// again.
GuiDestPointManager::MarkerDisplaySource gMarkerDisplay = nullptr;

#define DP(name) db::fieldIndex(ds::schema::kDestPointFields, name)
#define PN(name) db::fieldIndex(ds::schema::kPlaceNameFields, name)

const db::SheetFields& destFields() {
    static const db::SheetFields f(ds::schema::kDestPointFields, sizeof(ds::schema::kDestPointFields) /
                                                                     sizeof(ds::schema::kDestPointFields[0]));
    return f;
}

const db::SheetFields& placeFields() {
    static const db::SheetFields f(ds::schema::kPlaceNameFields, sizeof(ds::schema::kPlaceNameFields) /
                                                                     sizeof(ds::schema::kPlaceNameFields[0]));
    return f;
}

// The row of name in the loaded sheet, looked up under the data-sheet manager's lock.
const std::uint8_t* findRow(const char* sheetName, const FixedName& name, const ds::Datasheet** sheetOut) {
    ds::DatasheetManager* manager = ds::DatasheetManager::instance();
    if (manager == nullptr || name.isEmpty()) return nullptr;
    const ds::Datasheet* sheet = manager->find(FixedName::fromText(sheetName));
    if (sheet == nullptr) return nullptr;
    // Set even when the row is not found afterwards, so callers have to test the row and not the
    // sheet.
    if (sheetOut) *sheetOut = sheet;
    return sheet->findRecord(name);
}

const char* textOf(const ds::Datasheet* sheet, const std::uint8_t* row, std::size_t field) {
    // The field index is looked up in the destination-point layout, so the row must come from
    // "r_destpoint"; rows of other sheets need their own fields.
    return sheet->text(ds::readRecordWord(row, destFields()[field].word));
}

Matrix44 translation(const Vector& at) {
    Matrix44 m;
    m.setIdentity();
    // Row 3 carries the translation; createIcons reads the position back from there.
    m[3] = at;
    return m;
}

GuiNaviMap* currentNaviMap() {
    GuiManager* manager = getGuiManager();
    return manager ? manager->getNaviMap() : nullptr;
}

GuiManager::FieldMission mission(std::int32_t kind, const char* textId, std::int32_t layer,
                                 const Vector& at) {
    GuiManager::FieldMission m{};
    m.kind = kind;
    // The struct starts zeroed and the last byte is never written, so a text id that is too long
    // is cut but still terminated.
    std::strncpy(m.name, textId, sizeof m.name - 1);
    m.layer = layer;
    m.position = at;
    return m;
}

std::int32_t readBytes(Gf::SaveDataSerializer& in, std::uint8_t* out, std::int32_t n) {
    in.read(out, n);
    return n;
}
}  // namespace

// ---- One point ----

void GuiDestPoint::init() {
    // Only overwrites the fields: icons, map targets and effects are not released here, and their
    // numbers are lost. A point that may be showing has to go through clear(), which hides it
    // first.
    position = Vector(0.0f, 0.0f, 0.0f, 0.0f);
    id = FixedName{};
    for (std::int32_t i = 0; i < kSubIcons; ++i) {
        subNames[i] = FixedName{};
        subIcons[i] = -1;
    }
    icon = markerEffect = kind = -1;
    order = -1;
    layerParam = 0;
    flags = 0;
    isTarget = 0;
    name[0] = 0;
    iconMap = -1;
    pendingMarker = FixedName{};
}

void GuiDestPoint::setName(const char* text) {
    std::size_t n = 0;
    // Null gives an empty name. A long text is cut so that the terminator fits.
    while (text && n < sizeof name - 1 && text[n] != 0) {
        name[n] = text[n];
        ++n;
    }
    name[n] = 0;
}

const std::uint8_t* GuiDestPoint::getRecord() const {
    return findRow("r_destpoint", id, nullptr);
}

void GuiDestPoint::setId(const FixedName& newId) {
    // The id is kept even when no row exists for it. createIcons then fails for the point, and
    // refresh() knows this case and does not ask for a retry.
    id = newId;
    const ds::Datasheet* sheet = nullptr;
    const std::uint8_t* row = findRow("r_destpoint", id, &sheet);
    if (row == nullptr)
        reportDebugError(nullptr, kSource, GuiDestPointManager::kRecordMissingLine, kRoleDestPoint,
                         "DestPoint: 指定されたＩＤ[%s]が見つかりません", id.c_str());
    position = Vector(0.0f, 0.0f, 0.0f, 0.0f);
    if (row == nullptr) return;
    const db::SheetFields& f = destFields();
    const char* marker = textOf(sheet, row, DP("sPositionMarker"));
    // A named marker wins over the sheet's own coordinates. If the scene cannot resolve it now,
    // the position stays at zero and pendingMarker keeps the name for update().
    if (marker[0] != 0) {
        pendingMarker = FixedName::fromText(marker);
        resolvePendingPosition();
    } else {
        pendingMarker = FixedName{};
        position = Vector(db::field::readFloat(row, f[DP("fDebugPosX")]),
                          db::field::readFloat(row, f[DP("fDebugPosY")]),
                          db::field::readFloat(row, f[DP("fDebugPosZ")]), 1.0f);
    }
    const FixedName layer = FixedName::fromText(textOf(sheet, row, DP("sLayer")));
    // Without a layer row layerParam keeps its former value, which is 0 after init().
    if (const std::uint8_t* layerRow = db::findResidentRow(db::kSheetMapLayer, layer)) {
        using L = db::SheetReader<ds::schema::kMapLayerFields, db::kSheetMapLayer>;
        layerParam = std::int32_t(L::u(layerRow, db::fieldIndex(ds::schema::kMapLayerFields, "u8Layer")));
    }
    // The sheet's 8-bit priority fits the 16-bit order without becoming negative, so -1 stays free
    // to mean no order.
    order = std::int16_t(db::field::readUnsigned(row, f[DP("u8Priority")]));
}

bool GuiDestPoint::resolvePendingPosition() {
    // Returns true once per marker, because success clears the name. update() relies on this to
    // place a point again only when its position has just changed.
    if (pendingMarker.isEmpty()) return false;
    float at[4] = {0.0f, 0.0f, 0.0f, 0.0f};
    const scene::SceneDataSheet* scene = scene::getCurrentDataSheet();
    if (!scene || !scene->getPositionMarkerPosition(pendingMarker.c_str(), at)) return false;
    position = Vector(at[0], at[1], at[2], 1.0f);
    pendingMarker = FixedName{};
    return true;
}

void GuiDestPoint::placeAgain() {
    // The marker effect moves with the point; its icons are made again at the new place.
    const std::int32_t kept = markerEffect;
    if (kept != -1) effect::setEffectMatrix(kept, translation(position), false);
    // With the number set to -1, hide() finds no effect to finish. It is put back before show(),
    // where createMarker sees it and starts no second effect. The shown flag has to be cleared as
    // well, or show() would return at once.
    markerEffect = -1;
    hide();
    markerEffect = kept;
    flags &= ~kFlagShown;
    show();
}

bool GuiDestPoint::iconsOnCurrentMap() const {
    GuiNaviMap* map = currentNaviMap();
    // Icon numbers mean something only on the map that made them, so the map's id is kept beside
    // them and compared before they are used.
    return map && map->getId() == iconMap;
}

bool GuiDestPointManager::isAttachedDestination(const FixedName& place, std::int32_t mapId, std::int32_t* icon) const {
    if (place.isEmpty()) return false;
    for (const GuiDestPoint& point : points_) {
        if (!point.isUsed() || point.id.isEmpty()) continue;
        for (std::int32_t i = 0; i < GuiDestPoint::kSubIcons; ++i)
            if (point.subNames[i] == place) {
                // The place counts as attached even when the point's icons belong to another map;
                // the caller then gets -1 as the icon. When the result is false, icon is left
                // untouched.
                if (icon) *icon = point.iconMap == mapId ? point.subIcons[i] : -1;
                return true;
            }
    }
    return false;
}

const GuiDestPoint* GuiDestPointManager::findPointOfIcon(std::int32_t icon, std::int32_t mapId) const {
    // Missing icons are stored as -1, so a negative number has to be refused before it can match
    // one of them.
    if (icon < 0) return nullptr;
    for (const GuiDestPoint& point : points_) {
        if (!point.isUsed() || point.iconMap != mapId) continue;
        if (point.icon == icon) return &point;
        for (std::int32_t sub : point.subIcons)
            if (sub == icon) return &point;
    }
    return nullptr;
}

bool GuiDestPointManager::holdsSubIcon(std::int32_t icon, std::int32_t mapId) const {
    // The point found holds the icon as its own or as one of its sub-destinations'.
    const GuiDestPoint* point = findPointOfIcon(icon, mapId);
    return point && point->icon != icon;
}

// A point with an id is built from its sheet row as a field mission icon, with sub-destinations;
// one with only a kind becomes a plain icon on the current map. The result tells whether the main
// icon exists. Sub-destinations that cannot be made do not affect it.
bool GuiDestPoint::createIcons() {
    const Matrix44 m = translation(position);
    GuiNaviMap* map = currentNaviMap();
    if (!id.isEmpty()) {
        const ds::Datasheet* sheet = nullptr;
        const std::uint8_t* row = findRow("r_destpoint", id, &sheet);
        if (row == nullptr) return false;
        const db::SheetFields& f = destFields();
        const bool noPos = db::field::readUnsigned(row, f[DP("u1NoPos")]) != 0;
        // Rows flagged u1NoPos use mission kind 2 and get no sub-destinations; the others use kind
        // 1.
        const std::int32_t k = noPos ? 2 : 1;
        const char* textId = textOf(sheet, row, DP("sTextId"));
        icon = api::createFieldMissionIcon(mission(k, textId, layerParam, m[3]));
        iconMap = map ? map->getId() : -1;
        if (k == 1) {
            for (std::int32_t slot = 0; slot < kSubIcons; ++slot) {
                // The slot is added to the index of the first field, so the sub-destination fields
                // have to stay next to each other in the schema.
                const std::size_t field =
                    db::fieldIndex(ds::schema::kDestPointFields, "sSubDestpoint1") + slot;
                const FixedName place = FixedName::fromText(textOf(sheet, row, field));
                if (place.isEmpty()) continue;
                const std::uint8_t* placeRow = findRow("r_place_name", place, nullptr);
                if (placeRow == nullptr) continue;
                const db::SheetFields& p = placeFields();
                // The place sheet is flat: its fY becomes z and the height is 0, so fX 10 and fY
                // 20 give (10, 0, 20).
                const Vector at(db::field::readFloat(placeRow, p[PN("fX")]), 0.0f,
                                db::field::readFloat(placeRow, p[PN("fY")]), 1.0f);
                subNames[slot] = place;
                const std::int32_t layer = std::int32_t(db::field::readUnsigned(placeRow, p[PN("u8Layer")]));
                subIcons[slot] = api::createFieldMissionIcon(mission(1, textId, layer, at));
                // The result may be negative or lie outside the map's icon table, so it is checked
                // before the icon is looked up and flagged.
                if (subIcons[slot] >= 0 && subIcons[slot] < GuiNaviMap::kIconCount)
                    if (GuiNaviMap* now = currentNaviMap())
                        if (GuiNaviMap::Icon* object = now->icon(subIcons[slot]))
                            object->displayFlags |= GuiNaviMap::kDisplaySubDestination;
            }
        }
    } else if (kind != -1) {
        if (map) {
            icon = map->createIcon(kind, 0, -1, name[0] ? name : nullptr);
            if (icon >= 0) map->placeIconByMatrix(icon, m, 0);
        }
        iconMap = map && icon >= 0 ? map->getId() : -1;
    }
    return icon >= 0;
}

void GuiDestPoint::_removeGuiIcon() {
    // Worked out before iconMap is reset below. Icons made on another map are only forgotten,
    // since the same number may belong to a different icon on the current map.
    const bool ours = iconsOnCurrentMap();
    if (icon >= 0) {
        // The destroy call has to match the way createIcons made the icon: mission icons for
        // points with an id, map icons for the rest.
        if (!id.isEmpty()) {
            debugPrintf("[GuiNaviMapIcon] GuiDestPoint::_removeGuiIcon() 1 icon %d\n", int(icon));
            if (ours) api::destroyFieldMissionIcon(icon);
        } else {
            debugPrintf("[GuiNaviMapIcon] GuiDestPoint::_removeGuiIcon() 2 icon %d\n", int(icon));
            if (ours) api::destroyNaviMapIcon(icon);
        }
        icon = -1;
    }
    for (std::int32_t i = 0; i < kSubIcons; ++i) {
        if (subIcons[i] == -1) continue;
        if (ours) api::destroyFieldMissionIcon(subIcons[i]);
        subNames[i] = FixedName{};
        subIcons[i] = -1;
    }
    iconMap = -1;
}

bool GuiDestPoint::createMarker() {
    // Nothing to do counts as success: the point is not visible, or its effect already plays.
    // False means the effect could not be started.
    if (!isVisible() || markerEffect != -1) return true;
    // A whole effect at the position: category 6, no listener, no flags (creation word 128).
    effect::EffectCreateInfo info;
    info.reset();
    info.resourceName = FixedName::fromText("m_ref_mission01");
    info.matrix = translation(position);
    info.category = 6;
    info.flags = 0;
    info.listener = nullptr;
    markerEffect = effect::playEffect(info);
    // An effect started while markers are held is switched off at once, so it matches those
    // holdMarkers has already stopped.
    if (markerEffect != -1)
        if (GuiDestPointManager* manager = GuiDestPointManager::instance(); manager && manager->markersHeld())
            effect::setEffectActive(markerEffect, 0, 0, 1);
    return markerEffect != -1;
}

void GuiDestPointManager::holdMarkers(bool held) {
    if (held == markersHeld_) return;
    markersHeld_ = held;
    for (GuiDestPoint* list : {points_, userPoints_}) {
        // The two arrays have their own lengths, so the count is chosen by comparing the list
        // pointer.
        const std::int32_t n = list == points_ ? kPointCount : kUserCount;
        for (std::int32_t i = 0; i < n; ++i)
            if (list[i].markerEffect != -1) effect::setEffectActive(list[i].markerEffect, held ? 0 : 1, 0, 1);
    }
}

void GuiDestPoint::releaseMarker() {
    if (markerEffect == -1) return;
    effect::finishEffect(markerEffect);
    // Forgetting the number lets createMarker start a new effect later.
    markerEffect = -1;
}

void GuiDestPoint::show() {
    if (isShown()) return;
    createIcons();
    // The icon has to exist first, because the map's target list takes its number. isTarget keeps
    // a pin from being added twice and tells hide() to take it out again.
    if (icon >= 0 && kind == kPinKind && isTarget == 0)
        if (GuiNaviMap* map = currentNaviMap()) {
            map->targets().addUserTarget(icon);
            isTarget = 1;
        }
    if (icon >= 0 && !id.isEmpty()) createMarker();
    // Set even when no icon could be made. Shown without an icon is the state in which refresh()
    // tries again.
    flags |= kFlagShown;
}

void GuiDestPoint::hide() {
    // kFlagShown is left alone here, unlike in hideIfShown(). update() depends on that: after
    // hide() a point is still marked shown but has no icon, so refresh() makes it anew.
    if (icon < 0) return;
    if (isTarget) {
        // The target goes before the icon, while the number is still valid. A target on another
        // map is only forgotten.
        if (GuiNaviMap* map = currentNaviMap(); map && iconsOnCurrentMap()) map->targets().removeTarget(icon);
        isTarget = 0;
    }
    _removeGuiIcon();
    releaseMarker();
}

void GuiDestPoint::hideIfShown() {
    if (!isShown()) return;
    hide();
    flags &= ~kFlagShown;
}

bool GuiDestPoint::refresh() {
    bool result = true;
    if (isShown() && icon < 0) {
        // Drops leftover sub-destination icons, so that making the icons again does not leave two
        // sets.
        _removeGuiIcon();
        result = createIcons();
        // An id without a row can never have an icon: nothing to show, not a failure to retry.
        if (!result && !id.isEmpty() && getRecord() == nullptr) result = true;
    }
    // The visible flag decides what is on the map. show() returns at once for a point already
    // shown, so createMarker is called separately to supply a missing effect.
    if (isVisible()) {
        show();
        createMarker();
    } else {
        hideIfShown();
        releaseMarker();
    }
    return result;
}

void GuiDestPoint::clear() {
    // Hiding comes first because it needs the icon and effect numbers init() overwrites.
    hideIfShown();
    init();
}

void GuiDestPoint::write(Gf::SaveDataSerializer& out) const {
    // Each point takes the same number of bytes whether it is used or not, so read() can step
    // through the array. Numbers go out high byte first: used is 0, 0, 0, 1, and an order of 258
    // is 1, 2. A kind of -1 is written as 255 and becomes -1 again through the signed cast in
    // read().
    std::uint8_t head[5];
    const std::uint32_t used = isUsed() ? 1u : 0u;
    head[0] = std::uint8_t(used >> 24);
    head[1] = std::uint8_t(used >> 16);
    head[2] = std::uint8_t(used >> 8);
    head[3] = std::uint8_t(used);
    head[4] = std::uint8_t(kind);
    out.write(head, 5);
    std::uint8_t saved[FixedName::kSaveSize] = {};
    FixedName::encodeForSave(id, saved);
    out.write(saved, FixedName::kSaveSize);
    out.writeWord4(position);
    const std::uint8_t ord[2] = {std::uint8_t(std::uint16_t(order) >> 8), std::uint8_t(order)};
    out.write(ord, 2);
    out.write(name, sizeof name);
}

void GuiDestPoint::read(Gf::SaveDataSerializer& in, bool apply) {
    std::uint8_t head[5];
    // All fields are read before anything is decided, so the stream stands at the next point even
    // when this one is unused or not applied.
    readBytes(in, head, 5);
    std::uint8_t saved[FixedName::kSaveSize];
    readBytes(in, saved, FixedName::kSaveSize);
    Vector at;
    in.readWord4(at);
    std::uint8_t ord[2];
    readBytes(in, ord, 2);
    char storedName[64];
    readBytes(in, reinterpret_cast<std::uint8_t*>(storedName), sizeof storedName);
    storedName[sizeof storedName - 1] = 0;  // the stored bytes are outside input

    // For a point whose id has a sheet row, setId below replaces this with the sheet's priority;
    // otherwise the stored order stands.
    order = std::int16_t(std::uint16_t(ord[0] << 8 | ord[1]));
    const std::uint32_t used =
        std::uint32_t(head[0]) << 24 | std::uint32_t(head[1]) << 16 | std::uint32_t(head[2]) << 8 | head[3];
    if (used == 0 || !apply) return;
    flags |= kFlagUsed;
    kind = std::int8_t(head[4]);
    const FixedName storedId = FixedName::decodeForSave(saved);
    if (!storedId.isEmpty()) setId(storedId);
    // The stored position stands: it was the marker's when the point was saved.
    position = at;
    // setId may have left a marker pending, and update() would then move the point away from the
    // stored position.
    pendingMarker = FixedName{};
    setName(storedName);
}

// ---- The manager ----

GuiDestPointManager::GuiDestPointManager() {
    resetUserPoints();
}

GuiDestPointManager::~GuiDestPointManager() {
    clearAll();
}

void GuiDestPointManager::createInstance() {
    // Creating twice or destroying without an instance is fatal, so the two calls have to come in
    // pairs.
    if (gDestPoints != nullptr) plat::os::fatal("[GUI] a second destination-point manager");
    gDestPoints = new GuiDestPointManager();
    db::DatabasePartyManager::setSectionTrailer(gDestPoints);
}

GuiDestPointManager* GuiDestPointManager::instance() {
    return gDestPoints;
}

void GuiDestPointManager::destroyInstance() {
    if (gDestPoints == nullptr) plat::os::fatal("[GUI] no destination-point manager to destroy");
    // The party data holds a pointer to the manager, so it is withdrawn before the object is
    // deleted.
    db::DatabasePartyManager::setSectionTrailer(nullptr);
    delete gDestPoints;
    gDestPoints = nullptr;
}

void GuiDestPointManager::setMarkerDisplaySource(MarkerDisplaySource source) {
    gMarkerDisplay = source;
}

void GuiDestPointManager::writeData(Gf::SaveDataSerializer& out) const {
    for (const GuiDestPoint& p : points_) p.write(out);
    writeUserPoints(out);
}

void GuiDestPointManager::readData(Gf::SaveDataSerializer& in) {
    for (GuiDestPoint& p : points_) p.read(in, true);
    // The pins' bytes are always read, to keep the stream in step with writeData, but they are
    // applied only when no section trailer has supplied the pins.
    for (GuiDestPoint& p : userPoints_) p.read(in, applyUserOnLoad_ != 0);
    needsRebuild_ = 1;
}

void GuiDestPointManager::resetPoints() {
    for (GuiDestPoint& p : points_) p.init();
}

void GuiDestPointManager::writeTrailer(Gf::SaveDataSerializer* section) {
    if (section) writeUserPoints(*section);
}

void GuiDestPointManager::readTrailer(Gf::SaveDataSerializer* section, bool present) {
    // A trailer that is present takes precedence over the pins in the main block. The flag is used
    // by readData, so it has to be set before that runs.
    applyUserOnLoad_ = present ? 0 : 1;
    if (section) readUserPoints(*section, present);
}

void GuiDestPointManager::writeUserPoints(Gf::SaveDataSerializer& out) const {
    for (const GuiDestPoint& p : userPoints_) p.write(out);
}

void GuiDestPointManager::readUserPoints(Gf::SaveDataSerializer& in, bool apply) {
    for (GuiDestPoint& p : userPoints_) p.read(in, apply);
    needsRebuild_ = 1;
}

void GuiDestPointManager::resetUserPoints() {
    for (GuiDestPoint& p : userPoints_) p.init();
    changed_ = false;
}

std::int32_t GuiDestPointManager::allocate() {
    // The rebuild is requested even when no slot is free.
    needsRebuild_ = 1;
    for (std::int32_t i = 0; i < kPointCount; ++i)
        if ((points_[i].flags & GuiDestPoint::kFlagUsed) == 0) {
            // remove() leaves the old contents in a slot, so they are wiped before it is used
            // again.
            points_[i].init();
            points_[i].flags = GuiDestPoint::kFlagUsed | GuiDestPoint::kFlagVisible;
            // Point numbers start at 1: slot 0 is number 1 and the last slot is kPointCount.
            // getPoint() and remove() expect these numbers; -1 means none.
            return i + 1;
        }
    return -1;
}

std::int32_t GuiDestPointManager::findById(const FixedName& id) const {
    for (std::int32_t i = 0; i < kPointCount; ++i)
        if ((points_[i].flags & GuiDestPoint::kFlagUsed) && points_[i].id == id) return i + 1;
    return -1;
}

GuiDestPoint* GuiDestPointManager::getPoint(std::int32_t number) {
    return number > 0 && number <= kPointCount ? &points_[number - 1] : nullptr;
}

GuiDestPoint* GuiDestPointManager::findByIcon(std::int32_t icon) {
    // Expects a real icon number, 0 or more, since points without an icon hold -1.
    for (GuiDestPoint& p : points_)
        if (p.icon == icon) return &p;
    return nullptr;
}

void GuiDestPointManager::remove(std::int32_t number) {
    // Zero and negative numbers are ignored, so the -1 of a failed allocate() can be passed in; a
    // number above kPointCount is fatal.
    if (number <= 0) return;
    if (number > kPointCount) plat::os::fatal("[GUI] destination point %d outside 1..32", int(number));
    GuiDestPoint& p = points_[number - 1];
    p.hideIfShown();
    p.flags &= ~GuiDestPoint::kFlagUsed;
}

void GuiDestPointManager::clearAll() {
    for (GuiDestPoint& p : points_) p.clear();
}

void GuiDestPointManager::hideAll() {
    for (GuiDestPoint& p : points_) p.hideIfShown();
    for (GuiDestPoint& p : userPoints_) p.hideIfShown();
}

void GuiDestPointManager::setVisibleAll(bool visible) {
    for (GuiDestPoint& p : points_) {
        if ((p.flags & GuiDestPoint::kFlagUsed) == 0) continue;
        if (visible)
            p.flags |= GuiDestPoint::kFlagVisible;
        else
            p.flags &= ~GuiDestPoint::kFlagVisible;
        // The flag alone changes nothing on the map; refresh() makes or removes the icons and the
        // marker to match it.
        p.refresh();
    }
}

void GuiDestPointManager::update() {
    // Without a registered source the markers count as not displayed. The points are touched only
    // when the answer differs from the last one.
    const std::int32_t visible = gMarkerDisplay && gMarkerDisplay() ? 1 : 0;
    if (visible != lastVisible_) {
        lastVisible_ = visible;
        setVisibleAll(visible != 0);
    }
    // A point whose marker the map holds now moves there.
    for (GuiDestPoint& p : points_)
        if ((p.flags & GuiDestPoint::kFlagUsed) && p.resolvePendingPosition() && p.isShown()) p.placeAgain();
    // The request stays set until the zone and its state fit, so a load made elsewhere is carried
    // out by a later update.
    if (!needsRebuild_ || GuiManager::readZoneState() != kFieldZoneState ||
        db::getCurrentZoneId() != kFieldZone)
        return;
    // Uses hide(), not hideIfShown(), so shown points keep their flag and refresh() gives them new
    // icons.
    auto hideUsed = [this] {
        for (GuiDestPoint& p : points_)
            if (p.flags & GuiDestPoint::kFlagUsed) p.hide();
    };
    hideUsed();
    std::int32_t key[kPointCount], idx[kPointCount];
    for (std::int32_t i = 0; i < kPointCount; ++i) {
        // Free points get -1 and sort to the front, where the refresh loop skips them.
        key[i] = (points_[i].flags & GuiDestPoint::kFlagUsed) ? points_[i].order : -1;
        idx[i] = i;
    }
    // Ascending order, equal orders in index order (an exchange sort would not keep that once
    // free points sit among them).
    for (std::int32_t i = 1; i < kPointCount; ++i)
        for (std::int32_t j = i; j > 0 && key[j - 1] > key[j]; --j) {
            // Orders 5, free, 2, 5 in slots 0 to 3 become the sequence 1, 2, 0, 3: the free slot,
            // then order 2, then the two fives in slot order. Only a strictly larger key moves,
            // which keeps equal orders in place.
            std::swap(key[j - 1], key[j]);
            std::swap(idx[j - 1], idx[j]);
        }
    for (std::int32_t i = 0; i < kPointCount; ++i) {
        GuiDestPoint& p = points_[idx[i]];
        if ((p.flags & GuiDestPoint::kFlagUsed) == 0) continue;
        if (!p.refresh()) {
            // One failure takes all the icons down again and leaves needsRebuild_ set, so the next
            // update starts over from the first point and the icons are always made in full order.
            hideUsed();
            return;
        }
    }
    needsRebuild_ = 0;
}

std::int32_t GuiDestPointManager::pointsInUse() const {
    std::int32_t n = 0;
    for (const GuiDestPoint& p : points_) n += (p.flags & GuiDestPoint::kFlagUsed) ? 1 : 0;
    return n;
}

// ---- The world map's pins ----

GuiDestPoint* GuiDestPointManager::userPoint(std::int32_t layer, std::int32_t slot) {
    if (layer < 0 || layer >= kUserLayers || slot < 0 || slot >= kUserSlots) return nullptr;
    // The pins lie layer by layer in one array: layer 2, slot 3 is index 2 * kUserSlots + 3.
    return &userPoints_[layer * kUserSlots + slot];
}

void GuiDestPointManager::showUserPoint(std::int32_t layer, std::int32_t slot) {
    GuiDestPoint* p = userPoint(layer, slot);
    GuiNaviMap* map = currentNaviMap();
    if (!p || !p->isUsed() || !map) return;
    // An icon of an earlier map is forgotten; one of another kind is made anew.
    if (p->icon >= 0 && p->iconMap != map->getId()) {
        p->icon = -1;
        p->isTarget = 0;
        p->iconMap = -1;
    }
    // The kind may have been changed since the icon was made, and an icon's type is fixed at
    // creation here, so the old one is removed and the next step makes another.
    if (GuiNaviMap::Icon* icon = map->icon(p->icon); icon && icon->type != p->kind) p->hide();
    if (p->icon < 0) {
        // show() returns at once while this flag is set, and hide() does not clear it.
        p->flags &= ~GuiDestPoint::kFlagShown;
        p->show();
    }
    // Done for a kept icon too, so a pin whose position was changed moves on the map.
    map->placeIconByMatrix(p->icon, translation(p->position), 0);
}

void GuiDestPointManager::hideUserPoint(std::int32_t layer, std::int32_t slot) {
    // The pin keeps its data and can be shown again; resetUserPoint() also wipes the data.
    if (GuiDestPoint* p = userPoint(layer, slot)) p->hideIfShown();
}

void GuiDestPointManager::resetUserPoint(std::int32_t layer, std::int32_t slot) {
    if (GuiDestPoint* p = userPoint(layer, slot)) p->clear();
}

void GuiDestPointManager::hideAllUserPoints() {
    for (GuiDestPoint& p : userPoints_) p.hideIfShown();
}

void GuiDestPointManager::showUserPointsOfLayer(std::int32_t layer) {
    // Unused slots, and layers out of range, are skipped inside showUserPoint().
    for (std::int32_t slot = 0; slot < kUserSlots; ++slot) showUserPoint(layer, slot);
}

std::int32_t GuiDestPointManager::userPointsUsed(std::int32_t layer) const {
    // A layer out of range counts as having no pins, which also keeps the index below inside the
    // array.
    if (layer < 0 || layer >= kUserLayers) return 0;
    std::int32_t n = 0;
    for (std::int32_t slot = 0; slot < kUserSlots; ++slot)
        n += userPoints_[layer * kUserSlots + slot].isUsed() ? 1 : 0;
    return n;
}

}  // namespace vireo::gui
