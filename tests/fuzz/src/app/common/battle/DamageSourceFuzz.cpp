// libFuzzer entry over damage-source rows as the battle creates them: every 8 bytes of the
// input become one row of "r_damagesrc" (form, origin, multi-hit rules, upgrade label, program
// name, life, whom it hits), written with vireo-pack's sheet writer and loaded as the game loads
// it. Each row is created by one of four characters (some as follow-ups of the previous
// source) against a scene double whose every obstacle touches every character, the battle
// clock runs, and everything is removed and given back.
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

constexpr std::size_t kRowBytes = 8;
// At most 192 bytes of rows are used; input beyond them is ignored.
constexpr std::size_t kMaxRows = 24;

// The sheet's rows, their references to each other and the labels passed at creation all use this
// name, so they must keep agreeing.
std::string rowName(std::size_t i) { return "d" + std::to_string(i); }

class Scene : public fuzz::ObstacleScene {
public:
    float actorSpeedFactor(std::int32_t) override { return 0.5f; }
    // The contact point is the other object's own position, row 3 of its matrix: (2, 0, 0) for the
    // third character.
    bool shapeContact(std::int32_t, std::int32_t other, Vector* contact) override {
        *contact = matrices[other].row[3];
        return true;
    }
    bool scriptClassLoaded(const char*) override { return true; }
};

std::uint8_t gOutcomeSeed = 0;
// Gives 0 to 3, varying with character, hit and input: character 5, hit 2 and seed 7 make 14, so
// 2. The sum is unsigned so that a negative handle can't give a negative remainder.
std::int32_t outcome(std::int32_t chara, std::int32_t, std::int32_t hit) {
    return std::int32_t((std::uint32_t(chara) + std::uint32_t(hit) + gOutcomeSeed) % 4);
}

// Needs at least one row, since row references are taken modulo the row count.
std::string sheetText(const std::uint8_t* data, std::size_t rows) {
    const ds::ResidentSchema* schema = ds::findResidentSchema("r_damagesrc");
    std::string text = fuzz::sheetHeader("r_damagesrc");
    static const char* const kPrograms[] = {"", "Bullet", "Sample", "nothing"};
    static const char* const kBinds[] = {"\"\"", "w110", "w201", "m042"};
    for (std::size_t r = 0; r < rows; ++r) {
        const std::uint8_t* b = data + r * kRowBytes;
        // Picks a column's text by field name. Several columns share bits of one byte, so their
        // values are not independent: b[0] = 0x35 gives form 53 % 9 = 8 and origin 3.
        const auto value = [&](const std::string& f) -> std::string {
            if (f == "u4HitObstacleForm") return std::to_string(b[0] % 9);
            if (f == "u4OfsOriginPos") return std::to_string(b[0] >> 4);
            if (f == "u3MultiHitType") return std::to_string(b[1] & 3);
            // The shift binds before the mask. For b[1] = 0xB6 the type is 2, the interval 45 & 15
            // = 13 and the limit 2 - 1 = 1; the limit spans -1 to 2.
            if (f == "u16MultiHitInterval") return std::to_string(b[1] >> 2 & 15);
            if (f == "i12MultiHitLimit") return std::to_string(std::int32_t(b[1] >> 6) - 1);
            if (f == "u8MultiHitUpgradeCount") return std::to_string(b[2] & 7);
            // The name is always that of an existing row, but it can be the row itself or one that
            // leads back to it.
            if (f == "s10MultiHitUpgrade") return b[2] & 8 ? rowName((b[2] >> 4) % rows) : "\"\"";
            if (f == "sHitGenerate") return b[7] & 0x40 ? rowName(b[3] % rows) : "\"\"";
            if (f == "i16Delay") return std::to_string(b[3] >> 6);
            if (f == "u3ControlType") return std::to_string(b[3] >> 4 & 3);
            if (f == "s16ProgramId") return std::string(kPrograms[b[3] >> 2 & 3]).empty() ? "\"\"" : kPrograms[b[3] >> 2 & 3];
            if (f == "s8BindCharaSpec") return kBinds[(b[0] ^ b[4]) & 3];
            // Read as signed, so 0xFF gives -1 and 0x80 gives -128.
            if (f == "i16SustainFrame") return std::to_string(std::int32_t(std::int8_t(b[4])));
            if (f == "u1HitEnemy") return std::to_string(b[5] & 1);
            if (f == "u1HitFriend") return std::to_string(b[5] >> 1 & 1);
            if (f == "u1HitSelf") return std::to_string(b[5] >> 2 & 1);
            if (f == "u1HitNonTarget") return std::to_string(b[5] >> 3 & 1);
            if (f == "u1HitBG") return std::to_string(b[5] >> 4 & 1);
            if (f == "u1RsvFlag0") return std::to_string(b[5] >> 5 & 1);
            if (f == "u1RsvFlag10") return std::to_string(b[5] >> 6 & 1);
            if (f == "u1SustainEndHit") return std::to_string(b[5] >> 7);
            if (f == "u14DependElemId") return std::to_string(b[6] & 3);
            if (f == "u1DependFlag") return std::to_string(b[6] >> 2 & 1);
            if (f == "u1RsvFlag5") return std::to_string(b[6] >> 3 & 1);
            if (f == "u1RsvFlag7") return std::to_string(b[6] >> 4 & 1);
            if (f == "u1MultiHitCount") return std::to_string(b[6] >> 5 & 1);
            if (f == "u1ClearOnClack") return std::to_string(b[6] >> 6 & 1);
            if (f == "u1RsvFlag4") return std::to_string(b[6] >> 7);
            if (f == "f16/128HitObstacleOfsY") return std::to_string(int(b[7] & 7) - 3);
            if (f == "u4Type") return std::to_string(b[7] >> 3 & 3);
            // Columns not listed above get a neutral value by the first letter of their name. An
            // empty string is written as a pair of quotes so that it keeps its place among the
            // space-separated values.
            return f[0] == 's' ? "\"\"" : "0";
        };
        text += "row " + rowName(r);
        // Values follow the schema's descriptor order, which is also the order of the field lines
        // in the header.
        for (std::uint32_t i = 0; i < schema->descriptorCount; ++i) text += " " + value(schema->descriptors[i]);
        text += "\n";
    }
    return text;
}


}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    fuzz::setUpOnce();
    if (size < 1 + kRowBytes) return 0;
    const std::uint8_t mode = data[0];
    ++data, --size;
    // A trailing partial row is dropped: 20 bytes after the mode byte make two rows.
    const std::size_t rows = std::min(size / kRowBytes, kMaxRows);
    if (!fuzz::loadSheet(sheetText(data, rows), "r_damagesrc")) return 0;

    Scene scene;
    // Between 8 and 55 obstacles. Once they run out createObstacle returns -1, so creation is also
    // tried without one.
    scene.left = 8 + mode % 48;
    setBattleServices(&scene);
    vireo::battle::testing::setHitReception(&outcome);
    gOutcomeSeed = mode;
    BattleMain* battle = createBattleMain();
    battle->duraskSlow = (mode & 0x40) != 0;
    battle->duraskSecondSlow = (mode & 0x80) != 0;
    std::int32_t charas[4];
    for (std::int32_t i = 0; i < 4; ++i) {
        charas[i] = battle->createBattleChara();
        BattleChara* c = BattleMain::getBattleObject(charas[i])->asBattleChara();
        static const std::int32_t kGroups[4] = {0, 1, 3, 5};
        // The mode rotates the groups: mode 1 gives the four characters groups 1, 3, 5 and 0.
        c->setGroup(kGroups[(i + mode) & 3]);
        c->setJoined(1);
        c->setMaxHp(100);
        c->setHp(100);
        // Handles 100 to 103 stay clear of the obstacles, which the scene numbers from 1000.
        c->sceneObjectHandle = 100 + i;
        scene.matrices[c->sceneObjectHandle].setIdentity();
        scene.matrices[c->sceneObjectHandle].row[3] = Vector(float(i), 0.0f, 0.0f, 1.0f);
    }
    battle->playerHandle = charas[0];
    std::int32_t previous = -1;
    for (std::size_t r = 0; r < rows; ++r) {
        const std::uint8_t* b = data + r * kRowBytes;
        const FixedName label = FixedName::fromText(rowName(r).c_str());
        const std::int32_t owner = charas[b[7] & 3];
        // The same bit makes the row's sustain frames negative, so a source without a target
        // always has a negative sustain.
        const std::int32_t target = b[4] & 0x80 ? -1 : charas[(b[7] >> 2) & 3];
        // The previous source may have ended or been removed by now, so a parent handle can be
        // stale.
        const std::int32_t parent = (b[2] & 0x80) != 0 ? previous : -1;
        // Kinds -1 to 8, the clip ones with a clip of a few frames (tracks for some).
        static BattleDamageSourceClip clip;
        clip.flagWord = b[6] & 1;
        clip.startTime = 0;
        clip.endTime = std::int32_t(b[4]) * 10000;
        // This can fall after endTime: b[4] = 10 and b[5] = 30 give 100,000 and 150,000. Both are
        // zero when their bytes are.
        clip.secondEndTime = std::int32_t(b[5]) * 5000;
        clip.trackCount = b[7] >> 7;
        // High nibbles 0 to 9 give -1 to 8, and 10 to 15 wrap to -1 to 4. The top bit also selects
        // a parent, so follow-ups never get kinds 5 or 6 here.
        const std::int32_t kind = std::int32_t((b[2] >> 4) % 10) - 1;
        const std::int32_t h = battle->createDamageSource(owner, target, -1, label, label, b[3], kind,
                                                          kind == -1 ? nullptr : &clip, parent);
        if (h != -1) previous = h;
        // The same bit fills the row's u1ClearOnClack column, so the request comes right after a
        // row with that column set.
        if (b[6] & 0x40) battle->requestEndOnCrack(owner);
        // One to eight steps, 17 to 136 ms, so later rows are created while earlier sources may
        // still be running.
        for (std::int32_t f = 0; f < 1 + (b[1] & 7); ++f) {
            battle->battleTimeMs += 17;
            battle->updateDamageSources();
        }
        if ((b[0] & 0x0f) == 0x0f && h != -1) battle->removeDamageSource(h, (b[5] & 1) != 0, false);
    }
    // Two more seconds of battle time in coarser steps, with no new sources.
    for (std::int32_t f = 0; f < 40; ++f) {
        battle->battleTimeMs += 50;
        battle->updateDamageSources();
    }
    for (std::int32_t h : charas) battle->endDamageSourcesOf(h, 2, FixedName{}, 0);
    destroyBattleMain();  // removes what is left; the pool check stops the program on a leak
    vireo::battle::testing::setHitReception(nullptr);
    // The scene is a local, so its pointer is cleared before it goes out of scope, but only after
    // the battle that uses it is destroyed.
    setBattleServices(nullptr);
    return 0;
}
