// libFuzzer entry over status rows as a battle character receives them: every 12 bytes of the
// input become one row of "r_status_eff" (kind, group, level, flags, anti-group, both
// modifiers, counting, sub-status), written with vireo-pack's sheet writer and loaded as the
// game loads it. Each row is then applied, by row and by name and as a chain, to one
// character while the battle clock runs at several time scales; statuses are counted,
// extended, dispelled, cured and removed by id and kind, and everything is given back.
#include <app/common/battle/chara/BattleChara.h>
#include <app/common/battle/chara/BattleCharaParam.h>
#include <app/common/battle/hit/BattleCharaStatusEffect.h>
#include <app/common/battle/main/BattleMain.h>
#include <app/common/db/resident/DatabaseDatasheetInfoTemplate.h>
#include <app/common/ds/Datasheet.h>
#include <app/common/ds/DatasheetRegistry.h>
#include <app/common/ds/DatasheetSchemas.h>
#include <util/lib_sys/DebugLog.h>

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include "BattleFuzzRig.h"

namespace {

using namespace vireo;
using namespace vireo::battle;

// Writes the input as a status sheet, loads it, and puts its rows one after another on a single
// character, so later rows meet whatever earlier ones left behind. The row bytes serve twice,
// first as columns in sheetText and then as arguments and switches in the entry point, with
// rowName joining the two. Ids handed out on the way are collected for later removal by id. At the
// end the character is released and the status pool must be full again, or the run traps.
constexpr std::size_t kRowBytes = 12;
constexpr std::size_t kMaxRows = 24;

std::string rowName(std::size_t i) {
    return "f" + std::to_string(i);
}

// The sheet text of the rows the input describes; every column the rows do not set is 0.
std::string sheetText(const std::uint8_t* data, std::size_t rows) {
    const ds::ResidentSchema* schema = ds::findResidentSchema("r_status_eff");
    std::string text = fuzz::sheetHeader("r_status_eff");
    for (std::size_t r = 0; r < rows; ++r) {
        const std::uint8_t* b = data + r * kRowBytes;
        const auto value = [&](const std::string& field) -> std::string {
            // The link is taken only for odd bytes and may point at the row itself: with one row,
            // b[11] = 1 makes f0 name f0. With four rows, 5 gives f1.
            if (field == "sSubEffId") return b[11] & 1 ? rowName(b[11] % rows) : std::string("\"\"");
            if (field == "sDamSrc") return b[11] & 2 ? "ds" : "\"\"";
            // The top bit of b[1] fills the high byte to make the number negative, and the
            // remainder keeps that sign, so results run from -69 to 69. For b[0] = 200 the result
            // is 60 without the bit and -56 with it.
            if (field == "i16SysIdx") return std::to_string(std::int16_t(b[0] | (b[1] & 0x80 ? 0xff00 : 0)) % 70);
            if (field == "i16GroupNo") return std::to_string(std::int8_t(b[2]) % 64);
            if (field == "i16Priority") return std::to_string(b[3] & 3);
            if (field == "u4EncType") return std::to_string(b[3] >> 2 & 7);
            if (field == "u1Bad") return std::to_string(b[4] & 1);
            if (field == "u1EnableDespel") return std::to_string(b[4] >> 1 & 1);
            if (field == "u1EnableMendra") return std::to_string(b[4] >> 2 & 1);
            if (field == "u1EnableMulti") return std::to_string(b[4] >> 3 & 1);
            if (field == "u1RsvFlg3") return std::to_string(b[4] >> 4 & 1);
            if (field == "u2UseSlot") return std::to_string(b[4] >> 5 & 3);
            if (field == "u1KeepSlot") return std::to_string(b[4] >> 7 & 1);
            if (field == "i16AntiGroup") return std::to_string(std::int8_t(b[5]) % 64);
            if (field == "u4StatusModType") return std::to_string(b[6] & 15);
            if (field == "u8StatusModKind") return std::to_string(b[7]);
            if (field == "i16StatusModVal") return std::to_string(std::int8_t(b[8]) * 64);
            if (field == "u4StatusModType1") return std::to_string(b[6] >> 4);
            if (field == "u8StatusModKind1") return std::to_string(b[9]);
            if (field == "i16StatusModVal1") return std::to_string(std::int8_t(b[10]));
            if (field == "u4StatusModExp") return std::to_string(b[11] >> 2 & 3);
            if (field == "i16StatusModExpArg") return std::to_string(b[11] >> 4);
            // Text columns start with s and need a quoted empty cell where the others take 0.
            return field[0] == 's' ? "\"\"" : "0";
        };
        text += "row " + rowName(r);
        for (std::uint32_t i = 0; i < schema->descriptorCount; ++i) text += " " + value(schema->descriptors[i]);
        text += "\n";
    }
    return text;
}


}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    fuzz::setUpOnce();
    // One whole row is the minimum, which keeps rows above zero for the remainder in sSubEffId.
    if (size < 1 + kRowBytes) return 0;
    const std::uint8_t mode = data[0];
    ++data, --size;
    const std::size_t rows = std::min(size / kRowBytes, kMaxRows);
    if (!fuzz::loadSheet(sheetText(data, rows), "r_status_eff")) return 0;

    BattleMain* battle = createBattleMain();
    BattleChara* c = BattleMain::getBattleObject(battle->createBattleChara())->asBattleChara();
    c->setGroup(mode & 1);
    BattleCharaParam& p = c->param;
    std::vector<std::int32_t> ids;
    const float scales[] = {1.0f, 0.5f, 0.0f, 2.0f};
    for (std::size_t r = 0; r < rows; ++r) {
        const std::uint8_t* b = data + r * kRowBytes;
        const FixedName name = FixedName::fromText(rowName(r).c_str());
        db::StatusEffectInfo row;
        row.assign(name);
        std::int32_t id = -1;
        std::int32_t check = 0;
        // Either -1 or a multiple of 100 up to 25500. The by-name call below does not take it.
        std::int32_t length = (b[1] & 0x40) ? -1 : std::int32_t(b[2]) * 100;
        // Mode takes part in the choice, so the same row can arrive by another way: b[5] = 7 goes
        // by name under mode 0 (7 % 3 = 1) and as a chain under mode 2 (5 % 3 = 2).
        switch ((b[5] ^ mode) % 3) {
            case 0:
                p.applyStatusEffectRow(&id, &check, row, &length, b[9] % 5, battle->battleTimeMs, -1, FixedName{},
                                       b[10] % 17, b[10] & 0x80, 1.0f + float(b[8] % 3) * 0.5f);
                break;
            case 1: p.applyStatusEffect(&id, name, b[9] % 5, -1, FixedName{}, b[10] % 17, b[10] & 0x80); break;
            default: {
                StatusEffectRequest request;
                request.name = name;
                request.duration = length;
                request.time = battle->battleTimeMs;
                p.applyStatusEffectChain(&id, &check, request);
                break;
            }
        }
        // An id still at -1 was not handed out. Ids are not taken off this list when their status
        // ends, so the removal by id further down can also name one that is already gone.
        if (id != -1) ids.push_back(id);
        p.accumulateEndurance(b[0] % 110, b[3] & 0x40, b[7] % 120, -(b[8] % 50));
        p.addBuildUp(b[0] % 40);
        // From 1 to 64, never 0. The clock advances by the full step while update also gets a
        // scale, which may be 0, so the two can drift apart.
        const std::int32_t frame = 1 + b[9] % 64;
        battle->battleTimeMs += frame;
        p.update(frame, scales[b[11] % 4], frame);
        p.countStatusEvent(1 + (b[6] & 1), battle->battleTimeMs);
        if (b[7] & 0x10) p.extendStatusEffects(b[8] * 10, b[4] & 1);
        if (b[7] & 0x20) p.dispel(1);
        if (b[7] & 0x40) p.cure(1);
        if (b[3] & 0x80) p.removeStatusOfKind(b[0] % kStatusKindCount, 1);
        // The empty test must come first, since the remainder divides by the number of ids.
        if (!ids.empty() && (b[10] & 0x40)) p.removeStatusEffectById(ids[b[2] % ids.size()], 1);
        // Derived values are rebuilt after all of this row's changes and then read back. The
        // results are dropped; the reads themselves are what is exercised.
        p.recomputeAll();
        for (std::int32_t e = 0; e < kSpecBaseCount; ++e) p.getElementClass(e);
        p.getAttractingSource();
        EnchantListEntry list[kEnchantSlotMax];
        p.listEnchants(list, kEnchantSlotMax);
    }
    char text[256];
    p.drawStatusLists(0, 0, text, sizeof text);
    p.drawResistances(0, 0, text, sizeof text);
    // Fifty steps add 50000 to the clock, more than the longest length a row asks for (25500), so
    // statuses can run out by time before the rest are removed.
    for (std::int32_t i = 0; i < 50; ++i) {
        battle->battleTimeMs += 1000;
        p.update(1000, 1.0f, 1000);
    }
    p.endNextActionStatusEffects();
    p.removeAllStatusEffects(mode & 2);
    // Releases the character first and then counts the free items, both while the battle that owns
    // the pool exists. From here on c and p must not be used.
    const bool whole = [&] {
        battle->releaseBattleChara(c->getHandle());
        return battle->statusPoolFree() == kBattleStatusItemCount;
    }();
    destroyBattleMain();
    // Fails the run if even one status item was not returned to the pool.
    if (!whole) __builtin_trap();
    return 0;
}
