/*
 * Turns the state of the field, the battle and the party into entries of a post: progress flags,
 * position and place, equipment and battle score. Small queries tell whether a battle runs and
 * which scene and location row belong to it, answering false or -1 when there is none, and the
 * write functions build on them. A writer stops appending at the first failure and returns false,
 * with the earlier entries still in the list. Where several sources offer a position or an area,
 * the order of the steps decides which one is sent.
 */
#include <app/common/gui/sns/SnsPostInfo.h>

#include <app/common/battle/main/BattleMain.h>
#include <app/common/db/api/DatabaseApi.h>
#include <app/common/db/battle/DatabaseFieldBattle.h>
#include <app/common/db/items/DatabaseEquipment.h>
#include <app/common/db/items/DatabaseItemRef.h>
#include <app/common/db/online/DatabaseDlc.h>
#include <app/common/db/online/DatabaseSns.h>
#include <app/common/db/party/DatabasePartyLookup.h>
#include <app/common/sns/ScorePost.h>
#include <app/common/db/menu/DatabaseMenu.h>
#include <app/common/db/resident/DatabaseDatasheetInfoTemplate.h>
#include <app/common/ds/DatasheetSchemas.h>
#include <app/common/effect/EffectManager.h>
#include <util/lib_sys/DebugLog.h>

#include <atomic>
#include <cstdio>
#include <cstring>

namespace vireo::sns {
static_assert(kProgressValueCount == db::kSnsProgressValues, "a post carries the database's six progress values");

namespace {
constexpr std::int32_t kSheetLocName = 120;
constexpr std::int32_t kMenuFlagNoPostCheck = 11;
constexpr std::uint32_t kRoleSns = 0x8015;
constexpr int kCheckLine = 912;
// Compared with a squared distance, so the radius is about 0.32.
constexpr float kUnplacedReach = 0.1f;
using Loc = db::SheetReader<ds::schema::kLocNameFields, kSheetLocName>;

// The player's position before the field places her: x 1, z 0.
bool isUnplaced(const Vector& p) {
    // Height is ignored. A position of x 1.2, z 0.2 gives 0.04 + 0.04 = 0.08 and counts as
    // unplaced; x 1.4, z 0 gives 0.16 and does not.
    const float dx = p.x - 1.0f;
    const float dz = p.z;
    return dx * dx + dz * dz <= kUnplacedReach;
}

// -1 without a battle, which findLocation rejects like any number below 1.
std::int32_t battleSceneNumber() {
    const battle::BattleMain* battle = battle::BattleMain::instance();
    return battle != nullptr ? battle->sceneId : -1;
}
}  // namespace

// Looks up the location row by a name built from the scene: 42 becomes btsc00042. A null out only
// asks whether the row exists, and on false out is left untouched.
bool findLocation(std::int32_t sceneNumber, PostLocation* out) {
    if (sceneNumber <= 0) return false;
    char text[32];
    // In the special zone one fixed row serves every scene, though the number must still be above
    // 0.
    if (currentPostZone() == kPostZoneSpecial)
        std::snprintf(text, sizeof text, "ev_ptaa_015");
    else
        std::snprintf(text, sizeof text, "btsc%05d", sceneNumber);
    const std::uint8_t* row = db::findResidentRow(kSheetLocName, FixedName::fromText(text));
    if (row == nullptr) return false;
    if (out != nullptr) {
        out->title = Loc::text(row, db::fieldIndex(ds::schema::kLocNameFields, "sLocationSimpleName"));
        out->placeId = Loc::text(row, db::fieldIndex(ds::schema::kLocNameFields, "sLocationDetailName"));
        out->x = Loc::f(row, db::fieldIndex(ds::schema::kLocNameFields, "fX"));
        // The sheet's second coordinate is the ground axis, so it goes to z and not to height.
        out->z = Loc::f(row, db::fieldIndex(ds::schema::kLocNameFields, "fY"));
        out->area = std::int32_t(Loc::u(row, db::fieldIndex(ds::schema::kLocNameFields, "u8AreaAttr")) & 0xFF);
    }
    return true;
}

// Needs both an active field effect mode and a battle object; either one alone does not count as a
// running battle.
bool isBattleRunning() {
    const effect::EffectManager* effects = effect::EffectManager::getInstance();
    return effects != nullptr && effects->getFieldEffectMode() != 0 && battle::BattleMain::instance() != nullptr;
}

// The lookup is not tried without a running battle, so a location row found for an idle scene
// number cannot slip in.
bool getBattleLocation(PostLocation* out) {
    return isBattleRunning() && findLocation(battleSceneNumber(), out);
}

bool isBattleTestScene() {
    if (!isBattleRunning()) return false;
    const std::int32_t scene = battleSceneNumber();
    return scene == kPostTestScenes[0] || scene == kPostTestScenes[1];
}

// Writes out only when the encounter is valid; on false the caller's vector keeps its old value.
bool getFieldBattlePostPosition(Vector* out) {
    const db::FieldBattleApi* api = db::FieldBattleApi::instance();
    if (api == nullptr || !api->isEncounterValid()) return false;
    *out = api->getEncounter().midpoint;
    return true;
}

// out is a fixed field of 16 bytes, copied whole. It is all zeros for id -1, a missing manager or
// an unknown entry.
void getEquipmentName(std::int32_t id, char out[16]) {
    std::memset(out, 0, 16);
    db::DatabaseEquipmentManager* e = db::DatabaseEquipmentManager::instance();
    const db::EquipmentEntry* entry = e != nullptr && id != -1 ? e->getEntry(id) : nullptr;
    if (entry != nullptr) std::memcpy(out, entry->name.chars, 16);
}

// Searches the rows in order and returns the number of the first one for the scene; -1 when the
// sheet, its body or a matching row is missing.
std::int32_t findBattleResultNumber(std::int32_t sceneNumber) {
    ds::DatasheetManager* manager = ds::DatasheetManager::instance();
    const ds::Datasheet* sheet = manager != nullptr ? manager->find(FixedName::fromText("r_bt_score_rslt")) : nullptr;
    if (sheet == nullptr || !sheet->hasBody()) return -1;
    // Static, so the field layout is worked out on the first call and reused by later ones.
    static const db::SheetFields layouts(ds::schema::kBtScoreRsltFields,
                                         std::uint32_t(std::size(ds::schema::kBtScoreRsltFields)));
    constexpr std::size_t kScene = db::fieldIndex(ds::schema::kBtScoreRsltFields, "i18BattleSituationId");
    constexpr std::size_t kResult = db::fieldIndex(ds::schema::kBtScoreRsltFields, "u8SaveIndex");
    const ds::DatasheetBody& body = sheet->body();
    for (std::int32_t row = 0; row < body.getRowCount(); ++row) {
        std::uint32_t size = 0;
        const std::uint8_t* data = body.getRowData(row, &size);
        // Rows shorter than the layout would be read past their end.
        if (data == nullptr || size < 8) continue;
        if (db::field::readSigned(data, layouts[kScene]) == sceneNumber)
            return std::int32_t(db::field::readUnsigned(data, layouts[kResult]));
    }
    return -1;
}

// Swaps the name of an unavailable DLC item for the placeholder of its kind; other names pass
// through unchanged.
FixedName maskPostItem(const FixedName& name, std::int32_t kind) {
    return db::isDlcItemUnavailable(name) ? db::itemPlaceholderName(kind) : name;
}

void getAreaProgress(std::int32_t out[6]) {
    db::snsAreaProgress(out);
}

void getCappedAreaProgress(std::int32_t out[6]) {
    db::snsCappedAreaProgress(out);
}

void getStatusFlags(std::int32_t out[6]) {
    db::snsStatusValues(out);
}

void getPostFlags(std::int32_t out[6]) {
    getAreaProgress(out);
    // Script mode 6 replaces the second value with a party table value raised by 1000: 5 is sent
    // as 1005.
    if (db::isScriptMode6()) out[1] = db::getPartyTableValue(60) + 1000;
}

// Starts from the full area progress and blanks all but the current area's value. With area 3, the
// values 5 6 7 8 9 10 become 0 0 0 8 0 0.
void getPlacePostFlags(std::int32_t out[6]) {
    getAreaProgress(out);
    std::int32_t area = -1;
    // The override comes before the battle, so the area of a battle location wins over both.
    // Without a current field area neither is consulted and area stays -1.
    if (currentFieldArea(&area)) {
        db::snsAreaOverride(&area);
        PostLocation location;
        if (getBattleLocation(&location)) area = location.area;
    }
    bool special = false;
    // Only areas 1 to 4 select a value. Any other becomes -1, which matches no index, so the loop
    // below clears all six unless the zone is special.
    if (area < 1 || area > 4) {
        area = -1;
        special = currentPostZone() == kPostZoneSpecial;
    }
    // Runs after the range check so that index 1 is kept even when no area was found.
    if (db::isScriptMode6()) {
        out[1] = db::getPartyTableValue(60) + 1000;
        area = 1;
    }
    // The special zone keeps all six values, including one that script mode 6 has just replaced.
    if (special) return;
    for (std::int32_t i = 0; i < kProgressValueCount; ++i)
        if (i != area) out[i] = 0;
}

bool writePostPlace(SnsParamList& list, bool byArea) {
    std::int32_t flags[kProgressValueCount];
    if (byArea)
        getPlacePostFlags(flags);
    else
        getPostFlags(flags);
    bool ok = true;
    // The keys run from flag_0 to flag_5, and the loop ends at the first failed append.
    for (std::int32_t i = 0; i < kProgressValueCount && ok; ++i) {
        char key[16];
        std::snprintf(key, sizeof key, "flag_%d", i);
        ok = list.addInt(key, flags[i]);
    }
    // This is the starting value: the position override replaces it, or else getPostPosition does
    // if the player is still unplaced in an active field. A battle location or a recorded field
    // battle found further down takes precedence over all of these.
    Vector p = currentPlayerPosition();
    float overridden[4];
    if (db::snsPositionOverride(overridden)) {
        p = Vector{overridden[0], overridden[1], overridden[2], overridden[3]};
    } else if (effect::EffectManager* effects = effect::EffectManager::getInstance();
               effects != nullptr && effects->getFieldEffectMode() != 0 && isUnplaced(p)) {
        p = getPostPosition(p);
    }
    FixedName place;
    FixedName::clear(place);
    // The area name stands unless a battle location is found; a recorded field battle changes the
    // position but not the name.
    db::getAreaNameB(&place);
    PostLocation location;
    Vector recorded;
    if (getBattleLocation(&location)) {
        p = Vector{location.x, 0.0f, location.z, 1.0f};
        place = FixedName::fromText(location.placeId != nullptr ? location.placeId : "");
    } else if (getFieldBattlePostPosition(&recorded)) {
        p = recorded;
    }
    ok = ok && list.addFloat("x", p.x);
    // The entry named y carries z, the second ground axis; height is not sent.
    ok = ok && list.addFloat("y", p.z);
    return ok && list.addName("place_id", place.chars);
}

// Writes what the current style wears, each item name passed through maskPostItem; the ability
// names go out as they are.
bool writeCurrentEquipment(SnsParamList& list) {
    struct Slot {
        const char* key;
        std::int32_t slot;
        std::int32_t kind;
    };
    // Each row holds the key, the equipment slot and the item kind, which picks the placeholder.
    // Kinds 1 and 9 are the weapon and shield kinds of computeEquipmentRanks.
    static constexpr Slot kSlots[3] = {{"e_costume", 0, 8}, {"e_weapon", 1, 1}, {"e_shield", 2, 9}};
    static const char* const kButtons[4] = {"a_circle", "a_cross", "a_triangle", "a_square"};
    const std::int32_t style = db::getCurrentStyleIndex();
    bool ok = true;
    char name[16];
    for (const Slot& s : kSlots) {
        if (!ok) break;
        getEquipmentName(db::getStyleEquipmentId(style, s.slot), name);
        FixedName fixed;
        std::memcpy(fixed.chars, name, sizeof name);
        ok = list.addName(s.key, maskPostItem(fixed, s.kind).chars);
    }
    FixedName fixed;
    FixedName::clear(fixed);
    db::getStyleDecorationName(style, &fixed);
    ok = ok && list.addName("e_decoration", maskPostItem(fixed, 6).chars);
    for (std::int32_t k = 0; k < 4 && ok; ++k) {
        FixedName::clear(fixed);
        ok = list.addName(kButtons[k], db::getStyleAbilityName(style, k, &fixed)->chars);
    }
    return ok;
}

// Writes all three styles, with keys prefixed s0_ to s2_, and sends item names without the masking
// of writeCurrentEquipment.
bool writeBattleScore(SnsParamList& list) {
    // Without a running battle the score is the one the score result list chose last.
    const bool running = isBattleRunning();
    // Scene and difficulty hang on the same running flag, so both describe one battle and never
    // mix the live one with the chosen one.
    const std::int32_t scene = running ? battleSceneNumber() : ScorePostSituationId;
    // No scene (0 or less) has no result, even where a row holds that number.
    bool ok = list.addInt("result_number", scene > 0 ? findBattleResultNumber(scene) : -1);
    ok = ok && list.addInt("difficulty", running ? db::getConfigValue(1026) : ScorePostDifficulty);
    static const char* const kSlots[5] = {"e_costume", "e_weapon", "e_shield", "e_head", "e_arm"};
    static const char* const kButtons[4] = {"a_circle", "a_cross", "a_triangle", "a_square"};
    for (std::int32_t j = 0; j < 3 && ok; ++j) {
        char key[32];
        char name[16];
        for (std::int32_t slot = 0; slot < 5 && ok; ++slot) {
            std::snprintf(key, sizeof key, "s%d_%s", j, kSlots[slot]);
            getEquipmentName(db::getStyleEquipmentId(j, slot), name);
            ok = list.addName(key, name);
        }
        FixedName fixed;
        FixedName::clear(fixed);
        std::snprintf(key, sizeof key, "s%d_e_decoration", j);
        ok = ok && list.addName(key, db::getStyleDecorationName(j, &fixed)->chars);
        // Four bits, the first button highest: a qualifying ability on a_circle adds 8, on a_cross
        // 4, on a_triangle 2 and on a_square 1. Circle and square together send 9.
        std::int32_t costume = 0;
        for (std::int32_t k = 0; k < 4 && ok; ++k) {
            std::snprintf(key, sizeof key, "s%d_%s", j, kButtons[k]);
            FixedName::clear(fixed);
            ok = list.addName(key, db::getStyleAbilityName(j, k, &fixed)->chars);
            const std::int32_t id = db::getStyleAbilityId(j, k);
            // Both ends are included, so ids 400 and 463 set the bit while 399 and 464 do not.
            if (id >= 400 && id <= 463) costume |= 1 << (3 - k);
        }
        std::snprintf(key, sizeof key, "s%d_costume_ability", j);
        ok = ok && list.addInt(key, costume);
    }
    return ok;
}

// Reports a recorded field battle whose position is still the unplaced one. It stays silent when a
// battle location exists, the menu flag is set or no encounter is valid.
void checkBattlePostPosition() {
    if (getBattleLocation(nullptr) || db::isMenuFlagSet(kMenuFlagNoPostCheck)) return;
    Vector p;
    if (!getFieldBattlePostPosition(&p)) return;
    const std::int32_t scene = battleSceneNumber();
    // A scene above 0 also means that a battle object exists, so the log line names a real scene
    // number and not the -1 of no battle.
    if (scene <= 0 || !isUnplaced(p)) return;
    const Vector q = getPostPosition(p);
    debugPrintf("[SNS](%.3f,%.3f,%.3f,%.3f)<btsc%05d>\n", double(q.x), double(q.y), double(q.z), double(q.w), scene);
    reportDebugError(nullptr, "SnsSaveData", kCheckLine, kRoleSns, "投稿座標に(%.3f,%.3f,%.3f,%.3f)を使います<btsc%05d>",
                     double(q.x), double(q.y), double(q.z), double(q.w), scene);
}

}  // namespace vireo::sns
