#include <app/common/gui/sns/SnsPostInfo.h>

#include <app/common/battle/main/BattleMain.h>
#include <app/common/db/api/DatabaseApi.h>
#include <app/common/db/battle/DatabaseFieldBattle.h>
#include <app/common/db/items/DatabaseEquipment.h>
#include <app/common/db/menu/DatabaseMenu.h>
#include <app/common/db/resident/DatabaseDatasheetInfoTemplate.h>
#include <app/common/ds/DatasheetSchemas.h>
#include <app/common/effect/EffectManager.h>
#include <util/lib_sys/DebugLog.h>

#include <atomic>
#include <cstdio>
#include <cstring>

namespace vireo::sns {
namespace {
constexpr std::int32_t kSheetLocName = 120;
constexpr std::int32_t kMenuFlagNoPostCheck = 11;
constexpr std::uint32_t kRoleSns = 0x8015;
constexpr int kCheckLine = 912;
constexpr float kUnplacedReach = 0.1f;
using Loc = db::SheetReader<ds::schema::kLocNameFields, kSheetLocName>;

// The player's position before the field places her: x 1, z 0.
bool isUnplaced(const Vector& p) {
    const float dx = p.x - 1.0f;
    const float dz = p.z;
    return dx * dx + dz * dz <= kUnplacedReach;
}

std::int32_t battleSceneNumber() {
    const battle::BattleMain* battle = battle::BattleMain::instance();
    return battle != nullptr ? battle->sceneId : -1;
}
}  // namespace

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
        out->z = Loc::f(row, db::fieldIndex(ds::schema::kLocNameFields, "fY"));
        out->area = std::int32_t(Loc::u(row, db::fieldIndex(ds::schema::kLocNameFields, "u8AreaAttr")) & 0xFF);
    }
    return true;
}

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

bool getFieldBattlePostPosition(Vector* out) {
    const db::FieldBattleApi* api = db::FieldBattleApi::instance();
    if (api == nullptr || !api->isEncounterValid()) return false;
    *out = api->getEncounter().midpoint;
    return true;
}

void getEquipmentName(std::int32_t id, char out[16]) {
    std::memset(out, 0, 16);
    db::DatabaseEquipmentManager* e = db::DatabaseEquipmentManager::instance();
    const db::EquipmentEntry* entry = e != nullptr && id != -1 ? e->getEntry(id) : nullptr;
    if (entry != nullptr) std::memcpy(out, entry->name.chars, 16);
}

std::int32_t findBattleResultNumber(std::int32_t sceneNumber) {
    ds::DatasheetManager* manager = ds::DatasheetManager::instance();
    const ds::Datasheet* sheet = manager != nullptr ? manager->find(FixedName::fromText("r_bt_score_rslt")) : nullptr;
    if (sheet == nullptr || !sheet->hasBody()) return -1;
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

bool writePostPlace(SnsParamList&, bool) {
    static std::atomic<bool> told{false};
    if (!told.exchange(true)) debugPrintf("[SNS] the post place is not built yet: nothing written\n");
    return false;
}

bool writeCurrentEquipment(SnsParamList&) {
    static std::atomic<bool> told{false};
    if (!told.exchange(true)) debugPrintf("[SNS] the current equipment entries are not built yet: nothing written\n");
    return false;
}

void getStatusFlags(std::int32_t out[6]) {
    static std::atomic<bool> told{false};
    if (!told.exchange(true)) debugPrintf("[SNS] the status values are not built yet: six zeros\n");
    for (std::int32_t i = 0; i < 6; ++i) out[i] = 0;
}

bool writeBattleScore(SnsParamList& list) {
    // Without a running battle the score screen's scene and difficulty words are read; the
    // database keeps neither yet, so a score outside a battle has no scene (result -1) and
    // difficulty 0.
    const bool running = isBattleRunning();
    const std::int32_t scene = running ? battleSceneNumber() : -1;
    // No scene (0 or less) has no result, even where a row holds that number.
    bool ok = list.addInt("result_number", scene > 0 ? findBattleResultNumber(scene) : -1);
    ok = ok && list.addInt("difficulty", running ? db::getConfigValue(1026) : 0);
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
        std::int32_t costume = 0;
        for (std::int32_t k = 0; k < 4 && ok; ++k) {
            std::snprintf(key, sizeof key, "s%d_%s", j, kButtons[k]);
            FixedName::clear(fixed);
            ok = list.addName(key, db::getStyleAbilityName(j, k, &fixed)->chars);
            const std::int32_t id = db::getStyleAbilityId(j, k);
            if (id >= 400 && id <= 463) costume |= 1 << (3 - k);
        }
        std::snprintf(key, sizeof key, "s%d_costume_ability", j);
        ok = ok && list.addInt(key, costume);
    }
    return ok;
}

void checkBattlePostPosition() {
    if (getBattleLocation(nullptr) || db::isMenuFlagSet(kMenuFlagNoPostCheck)) return;
    Vector p;
    if (!getFieldBattlePostPosition(&p)) return;
    const std::int32_t scene = battleSceneNumber();
    if (scene <= 0 || !isUnplaced(p)) return;
    const Vector q = getPostPosition(p);
    debugPrintf("[SNS](%.3f,%.3f,%.3f,%.3f)<btsc%05d>\n", double(q.x), double(q.y), double(q.z), double(q.w), scene);
    reportDebugError(nullptr, "SnsSaveData", kCheckLine, kRoleSns, "投稿座標に(%.3f,%.3f,%.3f,%.3f)を使います<btsc%05d>",
                     double(q.x), double(q.y), double(q.z), double(q.w), scene);
}

}  // namespace vireo::sns
