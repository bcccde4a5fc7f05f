/*
 * Copies the map layer rows into a fixed static table and answers questions about a scene and
 * layer from it. buildMapLayerTable has to run first; until then the count is 0 and lookups find
 * nothing. Single-value queries go through findMapLayer's linear scan, while the two list queries
 * share listSorted, which filters the entries and orders them by a key. Parents are pointers into
 * the same array, so they can be followed without another search.
 */
#include <app/common/db/resident/DatabaseDatasheetInfoTemplate.h>
#include <app/common/db/resident/DatabaseMapLayer.h>
#include <app/common/ds/DatasheetSchemas.h>
#include <app/common/field/FieldGlobalParams.h>
#include <util/lib_sys/DebugLog.h>

#include <cstring>

namespace vireo::db {
namespace {
using Vector = Varn::Kiva::Engine::Math::Vector;
using R = SheetReader<ds::schema::kMapLayerFields, kSheetMapLayer>;
#define FI(name) fieldIndex(ds::schema::kMapLayerFields, name)
constexpr const char* kSource = "src/app/common/db/DatabaseMapLayer";
constexpr std::uint32_t kRoleProgrammer = 22;

MapLayerEntry gEntries[kMapLayerCapacity];
std::int32_t gCount = 0;

// The raw record goes through checkedRow before use; the builder skips a row that comes back null.
const std::uint8_t* rowOf(ds::Datasheet* sheet, std::int32_t index) {
    return checkedRow(kSheetMapLayer, sheet, sheet->getRecordById(index, false));
}

// Inserts value after every earlier key not above key; out holds count values.
void insertByKey(std::int32_t* out, std::int32_t* keys, std::int32_t count, std::int32_t value,
                 std::int32_t key) {
    // Passing over equal keys keeps ties in table order: with keys 1, 3, 3, a new 3 goes to index
    // 3 and a new 2 to index 1.
    std::int32_t at = 0;
    while (at < count && keys[at] <= key) ++at;
    // Shifts from the end so that no value is overwritten before it is moved. Both arrays need
    // room for count + 1 items.
    for (std::int32_t i = count; i > at; --i) {
        out[i] = out[i - 1];
        keys[i] = keys[i - 1];
    }
    out[at] = value;
    keys[at] = key;
}

// Sorts by insertion while walking the table, with the keys in a local array parallel to out. The
// max limit applies before sorting: with max 2 and matching keys 5, 1, 0 in table order, the
// result holds the layers of 1 and 5, and the entry with key 0 is not reached.
template <class Match, class Key>
std::int32_t listSorted(std::int32_t* out, std::int32_t max, Match match, Key key) {
    if (out == nullptr || max <= 0) return 0;
    std::int32_t keys[kMapLayerCapacity];
    std::int32_t n = 0;
    for (std::int32_t i = 0; i < gCount && n < max && n < kMapLayerCapacity; ++i) {
        const MapLayerEntry& e = gEntries[i];
        if (match(e)) {
            insertByKey(out, keys, n, e.layer, key(e));
            ++n;
        }
    }
    return n;
}
}  // namespace

void buildMapLayerTable() {
    // Clearing everything first means a row skipped below leaves a zeroed entry, not one from the
    // previous build.
    std::memset(static_cast<void*>(gEntries), 0, sizeof(gEntries));
    // Set before the sheet is looked up, so a sheet that is not loaded leaves an empty table.
    gCount = 0;
    ds::Datasheet* sheet = getResidentDatasheet(kSheetMapLayer);
    if (sheet == nullptr) return;
    std::int32_t rows = sheet->getCount(false);
    if (rows > kMapLayerCapacity) {
        reportDebugError(nullptr, kSource, __LINE__, kRoleProgrammer,
                         "[DB] r_map_layer has %d rows; the first %d are used", rows, kMapLayerCapacity);
        rows = kMapLayerCapacity;
    }
    for (std::int32_t i = 0; i < rows; ++i) {
        const std::uint8_t* row = rowOf(sheet, i);
        if (row == nullptr) continue;
        // Entry i always belongs to sheet row i, even after skipped rows. The parent pointers
        // depend on this, because they are made from row indices.
        MapLayerEntry& e = gEntries[i];
        e.name = R::name(row, FI("sNameId"));
        e.scene = std::int32_t(R::u(row, FI("u16Scene")));
        e.layer = std::int32_t(R::u(row, FI("u8Layer")));
        e.sortId = std::int32_t(R::u(row, FI("u8SortId")));
        e.areaAttr = std::int32_t(R::u(row, FI("u8AreaAttr")));
        e.dungeonNum = std::int32_t(R::u(row, FI("u8DungeonNum")));
        e.dungeonFloor = R::i(row, FI("i8DungeonFloor"));
        e.x = R::f(row, FI("fX"));
        e.y = R::f(row, FI("fY"));
        e.centerX = R::f(row, FI("fCenterX"));
        e.centerY = R::f(row, FI("fCenterY"));
        e.centerScale = R::f(row, FI("fCenterScale"));
        e.navimapScale = R::f(row, FI("fNavimapScale"));
        e.textScale = R::f(row, FI("fScaleText"));
        e.iconScale = R::f(row, FI("fScaleIcon"));
        const FixedName parent = R::name(row, FI("sParentLayerId"));
        // The parent is found by row name, giving a row index. With 70 rows and a parent at row
        // 66, rows is already cut to 64, so the pointer is null.
        const std::int32_t d = parent.isEmpty() ? -1 : sheet->findIdByName(parent, false);
        // The parent's entry may be filled later in this pass; one past the kept rows is none.
        e.parent = d >= 0 && d < rows ? &gEntries[d] : nullptr;
    }
    // Counts skipped rows too, since their entries keep their place: 10 rows with one unreadable
    // still give 10.
    gCount = rows;
}

std::int32_t getMapLayerCount() {
    return gCount;
}

// A later entry with the same scene and layer is hidden from this lookup, but the list functions
// still walk over it.
const MapLayerEntry* findMapLayer(std::int32_t scene, std::int32_t layer) {
    for (std::int32_t i = 0; i < gCount; ++i)
        if (gEntries[i].scene == scene && gEntries[i].layer == layer) return &gEntries[i];
    return nullptr;
}

std::int32_t getMapLayerAreaAttr(std::int32_t scene, std::int32_t layer) {
    const MapLayerEntry* e = findMapLayer(scene, layer);
    return e != nullptr ? e->areaAttr : 0;
}

std::int32_t getMapLayerDungeonNum(std::int32_t scene, std::int32_t layer) {
    const MapLayerEntry* e = findMapLayer(scene, layer);
    return e != nullptr ? e->dungeonNum : 0;
}

// A result of 0 can also mean a parent whose own layer number is 0.
std::int32_t getMapLayerParent(std::int32_t scene, std::int32_t layer) {
    const MapLayerEntry* e = findMapLayer(scene, layer);
    return e != nullptr && e->parent != nullptr ? e->parent->layer : 0;
}

// Looks no further than the grandparent, so the cost is fixed and an entry three levels down also
// answers 2.
std::int32_t getMapLayerDepth(std::int32_t scene, std::int32_t layer) {
    const MapLayerEntry* e = findMapLayer(scene, layer);
    if (e == nullptr || e->parent == nullptr) return 0;
    return e->parent->parent == nullptr ? 1 : 2;
}

float getMapLayerCenterScale(std::int32_t scene, std::int32_t layer) {
    const MapLayerEntry* e = findMapLayer(scene, layer);
    return e != nullptr ? e->centerScale : 0.0f;
}

float getMapLayerNavimapScale(std::int32_t scene, std::int32_t layer) {
    const MapLayerEntry* e = findMapLayer(scene, layer);
    return e != nullptr ? e->navimapScale : 0.0f;
}

// The default applies only to an entry that exists and stores exactly 0; an unknown layer gives 0
// without asking the global parameters.
float getMapLayerTextScale(std::int32_t scene, std::int32_t layer) {
    const MapLayerEntry* e = findMapLayer(scene, layer);
    if (e == nullptr) return 0.0f;
    return e->textScale != 0.0f ? e->textScale
                                : vireo::field::fieldGlobalParamFloat(vireo::field::kFieldGlobalMapTextScale);
}

// Follows the same rule as the text scale, with its own global default.
float getMapLayerIconScale(std::int32_t scene, std::int32_t layer) {
    const MapLayerEntry* e = findMapLayer(scene, layer);
    if (e == nullptr) return 0.0f;
    return e->iconScale != 0.0f ? e->iconScale
                                : vireo::field::fieldGlobalParamFloat(vireo::field::kFieldGlobalMapIconScale);
}

// out must not be null: it is written in every case, and the same pointer is returned.
FixedName* getMapLayerName(FixedName* out, std::int32_t scene, std::int32_t layer) {
    const MapLayerEntry* e = findMapLayer(scene, layer);
    *out = e != nullptr ? e->name : FixedName{};
    return out;
}

// The fourth component tells the cases apart: 1 for an entry, even one at the origin, and 0 when
// none matches.
Vector* getMapLayerPosition(Vector* out, std::int32_t scene, std::int32_t layer) {
    const MapLayerEntry* e = findMapLayer(scene, layer);
    *out = e != nullptr ? Vector(e->x, e->y, 0.0f, 1.0f) : Vector(0.0f, 0.0f, 0.0f, 0.0f);
    return out;
}

Vector* getMapLayerCenter(Vector* out, std::int32_t scene, std::int32_t layer) {
    const MapLayerEntry* e = findMapLayer(scene, layer);
    *out = e != nullptr ? Vector(e->centerX, e->centerY, 0.0f, 1.0f) : Vector(0.0f, 0.0f, 0.0f, 0.0f);
    return out;
}

// Roots are never listed. The scene is compared on the child, and the parent is matched by its
// layer number alone.
std::int32_t listChildLayers(std::int32_t* out, std::int32_t max, std::int32_t scene,
                             std::int32_t parentLayer) {
    return listSorted(
        out, max,
        [&](const MapLayerEntry& e) {
            return e.scene == scene && e.parent != nullptr && e.parent->layer == parentLayer;
        },
        [](const MapLayerEntry& e) { return e.sortId; });
}

// Floors are signed, so negative ones come first: floors 2, -1, 1 in table order are listed as -1,
// 1, 2.
std::int32_t listDungeonFloors(std::int32_t* out, std::int32_t max, std::int32_t scene,
                               std::int32_t dungeonNum) {
    return listSorted(
        out, max, [&](const MapLayerEntry& e) { return e.scene == scene && e.dungeonNum == dungeonNum; },
        [](const MapLayerEntry& e) { return e.dungeonFloor; });
}

}  // namespace vireo::db
