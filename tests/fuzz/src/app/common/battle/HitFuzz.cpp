// libFuzzer entry over hits as the characters receive them: every 6 bytes of the input become
// one row of "r_damagesrc" (damage type and extra type, power and power type, elements, the
// dead/alive targeting and guard columns, two status slots, evade and counter, the row's own
// follow-up), written with vireo-pack's sheet writer beside status rows for every system
// number, and loaded as the game loads them. Each row becomes a source of one of four
// characters (hit points, guard, invincibility, overkill windows and deaths set from the
// first byte) that strikes one of them through the battle API's hit entry, with the battle's
// own hit reception; the frames run, everything is removed and given back.
#include <app/common/battle/script/BattleApi.h>
#include <app/common/battle/chara/BattleChara.h>
#include <app/common/battle/damage/BattleDamageSource.h>
#include <app/common/battle/main/BattleMain.h>
#include <app/common/battle/main/BattleServices.h>
#include <app/common/db/resident/DatabaseDatasheetInfoTemplate.h>
#include <app/common/ds/Datasheet.h>
#include <app/common/ds/DatasheetRegistry.h>
#include <app/common/ds/DatasheetSchemas.h>
#include <util/lib_sys/DebugLog.h>

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <map>
#include <string>
#include <vector>

#include "BattleFuzzRig.h"

namespace {

using namespace vireo;
using namespace vireo::battle;
using Matrix44 = Varn::Kiva::Engine::Math::Matrix44;
using Vector = Varn::Kiva::Engine::Math::Vector;

// Turns the input into two text sheets and then into a short battle between four characters. Row
// bytes are read twice: sheetText makes columns of them, and the entry point takes owner, target,
// attack values and number of hits from the same bits, so moving a bit in one place changes what
// saved inputs do in the other. The two readings meet through rowName, whose text is both the
// row's name in the sheet and the label a source is created with. Scene answers the battle's
// service calls and must be installed for the battle's whole life.
constexpr std::size_t kRowBytes = 6;
constexpr std::size_t kMaxRows = 24;

std::string rowName(std::size_t i) { return "h" + std::to_string(i); }

class Scene : public fuzz::ObstacleScene {
public:
    Scene() { left = 64; }
    float actorSpeedFactor(std::int32_t) override { return 1.0f; }
    bool shapeContact(std::int32_t, std::int32_t, Vector*) override { return false; }
    // Steps a linear congruential generator, so the same seed replays the same choices. The low
    // eight bits are dropped because they repeat with short periods. From seed 1 the next state is
    // 1103527590, which shifted is 4310654, so a count of 4 gives 2. A count of zero or less
    // returns 0 without dividing, yet still advances the seed.
    std::int32_t randomIndex(std::int32_t count) override {
        seed = seed * 1103515245u + 12345u;
        return count > 0 ? std::int32_t((seed >> 8) % std::uint32_t(count)) : 0;
    }

    std::uint32_t seed = 1;
};

std::string sheetText(const std::uint8_t* data, std::size_t rows) {
    const ds::ResidentSchema* schema = ds::findResidentSchema("r_damagesrc");
    std::string text = fuzz::sheetHeader("r_damagesrc");
    for (std::size_t r = 0; r < rows; ++r) {
        const std::uint8_t* b = data + r * kRowBytes;
        // Picks a cell by column name, keeping each number within its column's width. For i20Power
        // the first byte is the signed high part: 0x7F and 0xFF give 520192 + 4080 = 524272, and
        // 0x80 with 0 gives -524288, the lowest 20-bit value.
        const auto value = [&](const std::string& f) -> std::string {
            if (f == "u4Type") return std::to_string(b[0] & 15);
            if (f == "u4ExType") return std::to_string(b[0] >> 4 & 7);
            // Powers up to the column's limits, negative ones included.
            if (f == "i20Power") return std::to_string((std::int32_t(std::int8_t(b[1])) << 12) | b[2] << 4);
            if (f == "u4PowType") return std::to_string(b[3] & 15);
            if (f == "u1ElemAttr2") return std::to_string(b[3] >> 4 & 1);
            if (f == "u1ElemAttr4") return std::to_string(b[3] >> 5 & 1);
            if (f == "u1RsvFlag3") return std::to_string(b[3] >> 6 & 1);
            if (f == "u1SpLimitOver") return std::to_string(b[3] >> 7);
            if (f == "u1HitDeadTg") return std::to_string(b[4] & 1);
            if (f == "u1NoHitAliveTg") return std::to_string(b[4] >> 1 & 1);
            if (f == "u1GdDamInv") return std::to_string(b[4] >> 2 & 1);
            if (f == "u1NoHitTarget") return std::to_string(b[4] >> 3 & 1);
            if (f == "u1HitSelf") return std::to_string(b[4] >> 4 & 1);
            if (f == "u3AddEffKind") return std::to_string(b[4] >> 5 & 3);
            // The largest value is 255 * 64 = 16320, which still fits 14 bits.
            if (f == "u14BloodDamageCoef") return std::to_string(b[5] * 64);
            // Links to another row of the same sheet, or to itself, so chains and loops can occur.
            // With four rows, 0x0B has both low bits set: 11 >> 1 = 5 gives h1 here, and 11 >> 2 =
            // 2 gives h2 in the guard column below.
            if (f == "sHitGenerate") return b[5] & 1 ? rowName((b[5] >> 1) % rows) : "\"\"";
            if (f == "s16GdDamSrcId0") return b[5] & 2 ? rowName((b[5] >> 2) % rows) : "\"\"";
            if (f == "u8ExEff0") return std::to_string(b[2] * 7 % 131);
            if (f == "u10ExEffPow0") return std::to_string(b[1] * 4);
            if (f == "i16ExEffTime0") return std::to_string(std::int32_t(b[5]) - 60);
            if (f == "i16ExEffCoef0") return "100";
            // The remainder stays within 0 to 55, the rows statusSheetText writes; raise both
            // limits together.
            if (f == "s8ExEffStMod0") return "sys" + std::to_string(b[3] % 56);
            if (f == "u8ExEff1") return std::to_string(b[3] % 131);
            if (f == "u10ExEffPow1") return std::to_string(b[2] * 4);
            if (f == "i16ExEffTime1") return std::to_string(b[4]);
            if (f == "u1DependExEff0") return std::to_string(b[4] >> 6 & 1);
            if (f == "u1HitByExEff") return std::to_string(b[0] >> 7);
            if (f == "u1AbleDg") return std::to_string(b[1] & 1);
            if (f == "u1AbleCt") return std::to_string(b[1] >> 1 & 1);
            if (f == "i16SustainFrame") return "2";
            if (f == "u1HitEnemy" || f == "u1HitFriend") return "1";
            // Columns not named above get a neutral cell by prefix: names starting with s hold
            // text, the others numbers. A column added to the schema therefore still gets a cell.
            return f[0] == 's' ? "\"\"" : "0";
        };
        text += "row " + rowName(r);
        for (std::uint32_t i = 0; i < schema->descriptorCount; ++i) text += " " + value(schema->descriptors[i]);
        text += "\n";
    }
    return text;
}

// The status rows every system number reads ("sys0" to "sys55"), negative by the mode's bits.
std::string statusSheetText(std::uint8_t mode) {
    const ds::ResidentSchema* schema = ds::findResidentSchema("r_status_eff");
    std::string text = fuzz::sheetHeader("r_status_eff");
    for (std::int32_t n = 0; n <= 55; ++n) {
        const auto value = [&](const std::string& f) -> std::string {
            if (f == "i16SysIdx" || f == "i16GroupNo") return std::to_string(n);
            // Only the lowest bit of mode counts: an even mode marks the odd numbers, an odd mode
            // the even ones.
            if (f == "u1Bad") return std::to_string((n + mode) & 1);
            if (f == "u1EnableDespel" || f == "u1EnableMendra") return "1";
            return f[0] == 's' ? "\"\"" : "0";
        };
        text += "row sys" + std::to_string(n);
        for (std::uint32_t i = 0; i < schema->descriptorCount; ++i) text += " " + value(schema->descriptors[i]);
        text += "\n";
    }
    return text;
}


}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    fuzz::setUpOnce();
    // Requires the mode byte and one whole row, so rows is at least 1 and the remainders by rows
    // in sheetText never divide by zero. A partial row at the end is ignored.
    if (size < 1 + kRowBytes) return 0;
    const std::uint8_t mode = data[0];
    ++data, --size;
    const std::size_t rows = std::min(size / kRowBytes, kMaxRows);
    // Both loads come before any battle state exists, so a rejected sheet can return with nothing
    // to undo.
    if (!fuzz::loadSheet(statusSheetText(mode), "r_status_eff") || !fuzz::loadSheet(sheetText(data, rows), "r_damagesrc"))
        return 0;

    Scene scene;
    scene.seed = mode;
    setBattleServices(&scene);
    vireo::battle::testing::setHitReception(nullptr);
    BattleMain* battle = createBattleMain();
    battle->currentStyle = 0;
    battle->noDamageMode = (mode & 0x80) != 0;
    std::int32_t charas[4];
    for (std::int32_t i = 0; i < 4; ++i) {
        charas[i] = battle->createBattleChara();
        BattleChara* c = BattleMain::getBattleObject(charas[i])->asBattleChara();
        static const std::int32_t kGroups[4] = {0, 1, 3, 5};
        // Mode rotates the table, so the four characters always have four different groups; mode 1
        // gives 1, 3, 5, 0.
        c->setGroup(kGroups[(i + mode) & 3]);
        c->setJoined(1);
        // The added 1 keeps the maximum above zero when the shifted mode is 0. Mode 0x50 gives
        // 2961, 1481, 741 and 371. Hit points are copied from the maximum, so it must be set
        // first.
        c->setMaxHp(1 + (mode >> (i & 3)) * 37);
        c->setHp(c->getMaxHp());
        c->sceneObjectHandle = 100 + i;
        scene.matrices[c->sceneObjectHandle].setIdentity();
        // Written after setIdentity, which would otherwise wipe the position.
        scene.matrices[c->sceneObjectHandle].row[3] = Vector(float(i), 0.0f, float(i & 1) - 0.5f, 1.0f);
        if (mode >> i & 1) c->setFlag(58);
        if (mode >> (i + 1) & 1) c->setOverkillWindow(true);
        // Needs three neighbouring mode bits set, bits 2 to 4 for the first character and 5 to 7
        // for the last.
        if ((mode >> (i + 2) & 7) == 7) c->setFlag(30);
        if (mode >> (i + 3) & 1) {
            c->setFlag(25);
            c->setFlag(26);
            c->param.setValue(9, kLayerValue, 50);
            c->param.setValue(12, kLayerValue, 50);
        }
    }
    if (mode & 0x40) {
        BattleChara* c = BattleMain::getBattleObject(charas[3])->asBattleChara();
        c->changeHp(-c->getHp(), true);
        c->die(-1, false, 0);
    }
    battle->playerHandle = charas[0];
    const Vector contact(0.0f, 1.0f, 0.0f, 1.0f);
    for (std::size_t r = 0; r < rows; ++r) {
        const std::uint8_t* b = data + r * kRowBytes;
        const FixedName label = FixedName::fromText(rowName(r).c_str());
        const std::int32_t owner = charas[b[5] >> 6];
        // The target index is split over two bytes, bit 7 of b[4] below bit 6 of b[0]. It may
        // equal the owner: b[5] = 0x40, b[4] = 0x80 and b[0] = 0 make character 1 strike itself.
        const std::int32_t target = charas[(b[4] >> 7) | ((b[0] >> 6 & 1) << 1)];
        const std::int32_t h = battle->createDamageSource(owner, target, -1, label, label, 0, -1, nullptr, -1);
        // A row without a source also skips the clock step below.
        if (h == -1) continue;
        if (BattleObject* o = battle->getDamageSource(h)) {
            BattleDamageSource* s = o->asBattleDamageSource();
            // 255 * 257 = 65535, so the byte spans the whole 16-bit range.
            s->attackValue = std::uint16_t(b[1] * 257);
            s->magicValue = std::uint16_t(b[2] * 13);
            s->bonusValue = std::uint16_t(b[3] * 3);
            s->powerScale = float(1 + (b[2] & 7)) * (b[2] & 8 ? 1000.0f : 1.0f);
            s->gpAmount = std::int16_t(b[0] & 0x80 ? b[1] : 0);
        }
        // A second hit reuses the same handle, whatever the first one did to the source.
        for (std::int32_t hit = 1; hit <= 1 + (b[3] & 1); ++hit)
            BattleApi::hitCharacter(target, h, hit, 255, contact, contact, nullptr);
        if (b[5] & 0x20) {
            BattleChara* c = BattleMain::getBattleObject(target)->asBattleChara();
            c->setOverkillWindow(false);
            c->regenerate(16);
        }
        // The clock moves before the update, so sources see the new time.
        battle->battleTimeMs += 17;
        battle->updateDamageSources();
    }
    for (std::int32_t f = 0; f < 10; ++f) {
        battle->battleTimeMs += 50;
        battle->updateDamageSources();
    }
    // Windows nest, so each is closed until the count is zero, and the character's sources are
    // ended while the battle still exists.
    for (std::int32_t h : charas) {
        BattleChara* c = BattleMain::getBattleObject(h)->asBattleChara();
        while (c->overkillNesting > 0) c->setOverkillWindow(false);
        battle->endDamageSourcesOf(h, 2, FixedName{}, 0);
    }
    destroyBattleMain();  // removes what is left; the pool check stops the program on a leak
    // Scene is a local, so the pointer must be withdrawn before returning, but only once the
    // battle that uses it is gone.
    setBattleServices(nullptr);
    return 0;
}
