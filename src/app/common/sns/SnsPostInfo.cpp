/*
 * Works out which place a post made during a battle belongs to, and reports battles whose place
 * cannot be found. The scene number of the running battle becomes a row name in the location
 * sheet, and findLocation copies that row's fields out. checkBattlePostPosition covers the case
 * without a row: it takes the encounter's midpoint and, if that still looks like the unplaced
 * start position, logs the coordinates. Nothing here keeps state of its own; everything is read
 * from the battle, effect and database singletons at each call.
 */
#include <app/common/sns/SnsPostInfo.h>

#include <app/common/battle/main/BattleMain.h>
#include <app/common/db/battle/DatabaseFieldBattle.h>
#include <app/common/db/menu/DatabaseMenu.h>
#include <app/common/db/resident/DatabaseDatasheetInfoTemplate.h>
#include <app/common/ds/DatasheetSchemas.h>
#include <app/common/effect/EffectManager.h>
#include <util/lib_sys/DebugLog.h>

#include <cstdio>

namespace vireo::sns {
namespace {
constexpr std::int32_t kSheetLocName = 120;
constexpr std::int32_t kMenuFlagNoPostCheck = 11;
constexpr std::uint32_t kRoleSns = 0x8015;
constexpr int kCheckLine = 912;
// Compared with a squared distance, so the radius is about 0.32: (1.2, 0.2) gives 0.08 and counts
// as unplaced, (1.4, 0) gives 0.16 and does not.
constexpr float kUnplacedReach = 0.1f;
using Loc = db::SheetReader<ds::schema::kLocNameFields, kSheetLocName>;

// The player's position before the field places her: x 1, z 0.
bool isUnplaced(const Vector& p) {
    const float dx = p.x - 1.0f;
    const float dz = p.z;
    return dx * dx + dz * dz <= kUnplacedReach;
}

// The -1 for no battle is turned away by the callers' tests for a positive scene.
std::int32_t battleSceneNumber() {
    const battle::BattleMain* battle = battle::BattleMain::instance();
    return battle != nullptr ? battle->sceneId : -1;
}
}  // namespace

// Scene 42 looks up "btsc00042". In the special zone one fixed row is used whatever the scene,
// though the number must still be positive. A null out only asks whether the row exists, and on
// false out is left untouched.
bool findLocation(std::int32_t sceneNumber, PostLocation* out) {
    if (sceneNumber <= 0) return false;
    char text[32];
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
        // The sheet's second coordinate, fY, is the z of the ground plane here.
        out->z = Loc::f(row, db::fieldIndex(ds::schema::kLocNameFields, "fY"));
        out->area = std::int32_t(Loc::u(row, db::fieldIndex(ds::schema::kLocNameFields, "u8AreaAttr")) & 0xFF);
    }
    return true;
}

// A BattleMain instance alone is not enough: the field effect mode must be nonzero as well.
bool isBattleRunning() {
    const effect::EffectManager* effects = effect::EffectManager::getInstance();
    return effects != nullptr && effects->getFieldEffectMode() != 0 && battle::BattleMain::instance() != nullptr;
}

bool getBattleLocation(PostLocation* out) {
    return isBattleRunning() && findLocation(battleSceneNumber(), out);
}

bool isBattleTestScene() {
    if (!isBattleRunning()) return false;
    const std::int32_t scene = battleSceneNumber();
    return scene == kPostTestScenes[0] || scene == kPostTestScenes[1];
}

// Writes out only when it returns true; out must not be null.
bool getFieldBattlePostPosition(Vector* out) {
    const db::FieldBattleApi* api = db::FieldBattleApi::instance();
    if (api == nullptr || !api->isEncounterValid()) return false;
    *out = api->getEncounter().midpoint;
    return true;
}

// Only reports; no position is changed. It ends early when the battle's scene has a location row
// or menu flag 11 is set.
void checkBattlePostPosition() {
    if (getBattleLocation(nullptr) || db::isMenuFlagSet(kMenuFlagNoPostCheck)) return;
    Vector p;
    if (!getFieldBattlePostPosition(&p)) return;
    const std::int32_t scene = battleSceneNumber();
    // The midpoint itself is tested, while the lines below print what getPostPosition makes of it.
    if (scene <= 0 || !isUnplaced(p)) return;
    const Vector q = getPostPosition(p);
    debugPrintf("[SNS](%.3f,%.3f,%.3f,%.3f)<btsc%05d>\n", double(q.x), double(q.y), double(q.z), double(q.w), scene);
    reportDebugError(nullptr, "SnsSaveData", kCheckLine, kRoleSns, "投稿座標に(%.3f,%.3f,%.3f,%.3f)を使います<btsc%05d>",
                     double(q.x), double(q.y), double(q.z), double(q.w), scene);
}

}  // namespace vireo::sns
