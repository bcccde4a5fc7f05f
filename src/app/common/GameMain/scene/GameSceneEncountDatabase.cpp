/*
 * Answers the encounter code's questions straight from the database, keeping no state of its own,
 * so each call reads the data afresh. The main path turns a battle scene number into a list of
 * field entries: the scene's enemy slots become battle specs, each spec is checked for a field
 * character and for abilities that can do damage, and only then is an entry written. One unusable
 * enemy rejects the whole scene. The other methods are thin lookups by spec name, or pass a popped
 * scene and the party's work values on to the database when its managers exist.
 */
#include <app/common/GameMain/scene/GameSceneEncountDatabase.h>

#include <Kiva/Engine/Common/FixedName.h>
#include <app/common/db/api/DatabaseApi.h>
#include <app/common/db/battle/DatabaseBattleAbility.h>
#include <app/common/db/battle/DatabaseBattleCharaSpec.h>
#include <app/common/db/battle/DatabaseBattleDamageSource.h>
#include <app/common/db/battle/DatabaseBattleScene.h>
#include <app/common/db/battle/DatabaseFieldBattle.h>
#include <app/common/db/resident/DatabaseDatasheetInfoTemplate.h>
#include <app/common/db/menu/DatabaseMenuApi.h>
#include <app/common/db/party/DatabasePartyLookup.h>
#include <app/common/db/party/DatabasePartyManager.h>
#include <app/common/ds/Datasheet.h>
#include <app/common/scene/datasheet/SceneDataSheetActivation.h>
#include <app/common/scene/datasheet/SceneDataSheetEncount.h>
#include <util/lib_sys/DebugLog.h>

#include <cstdio>

namespace vireo {
namespace {

constexpr std::uint32_t kRoleEncount = 19;

// The encounter code's view of the database: the monster book, the battle scenes' enemy
// lists, the breakable parts of the battle specs and the party's work values.
class GameSceneEncountDatabase final : public scene::ISceneEncountDatabase {
    static constexpr std::int32_t kAbilitySlots = 32;
    // The first ability of the enemy that is missing or names no damage source the data holds
    // (its hit would hit nothing); empty when every one has its source.
    static FixedName abilityWithoutDamage(const db::BattleCharaSpecInfo& enemy) {
        // An empty slot is skipped and does not end the search, so abilities after a gap are
        // checked too.
        for (std::int32_t a = 0; a < kAbilitySlots; ++a) {
            const FixedName name = enemy.getAbilityName(a);
            if (name.isEmpty()) continue;
            const db::BattleAbilityInfo ability(name);
            // An ability counts as unarmed in three ways: it has no record, its record names no
            // source, or the named source cannot be assigned from the data.
            const char* source = ability.isBound() ? ability.getRtDamageSource() : nullptr;
            if (source == nullptr || *source == 0) return name;
            db::BattleDamageSourceInfo damage;
            if (!damage.assign(FixedName::fromText(source))) return name;
        }
        return FixedName{};
    }

public:
    std::int32_t monsterBookState(const FixedName& spec) override {
        return db::getExtinctState(&spec, nullptr, nullptr);
    }
    // Only a result of exactly 1 counts as needed; any other value reads as false.
    bool isNeededByScenario(const FixedName& spec) override { return db::isStoryMonster(&spec) == 1; }
    // On false, id is left as the caller had it.
    bool lastOneBattleScene(const FixedName& spec, std::int32_t* id) override {
        const std::uint8_t* row = db::resolveMonsterBookRow(&spec);
        if (row == nullptr) return false;
        *id = std::int32_t(ds::readRecordWord(row, 7));
        return true;
    }
    bool isBreakablePart(const FixedName& spec) override {
        const ds::Datasheet* sheet = db::getResidentDatasheet(4);
        const std::uint8_t* row = sheet != nullptr ? sheet->findRecord(spec) : nullptr;
        // Only the low 24 bits of word 53 (byte 212 / 4) are compared, so the top byte has no say:
        // 0x05000001 gives 1 and is breakable, 0x00000002 is not. An unloaded sheet or a missing
        // row gives false.
        return row != nullptr && (ds::readRecordWord(row, 212 / 4) & 0xFFFFFFu) == 1;
    }
    // Returns how many names were written, or -1 for a negative id or a scene that does not load.
    // Zero therefore means a scene that exists but names no enemy.
    std::int32_t battleSceneEnemies(std::int32_t id, FixedName* specs, std::int32_t capacity) override {
        db::BattleSceneInfo scene;
        if (id < 0 || scene.load(id, 0) != 0) return -1;
        std::int32_t n = 0;
        for (std::int32_t i = 0; i < db::kBattleSceneEnemySpecs && n < capacity; ++i) {
            const FixedName spec = scene.getEnemySpec(i);
            // Empty slots are left out, so the names come out packed: slots A, empty, B give
            // specs[0] = A, specs[1] = B and a result of 2.
            if (!spec.isEmpty()) specs[n++] = spec;
        }
        return n;
    }
    // The entries are the field characters of the scene's enemies: a scene the data lacks, or an
    // enemy without a battle record or field character, is named in one line and pops nothing.
    std::int32_t fillEnemyList(std::int32_t id, scene::AutoActivateEntry* entries, std::int32_t capacity,
                               std::int32_t* count) override {
        *count = 0;
        FixedName specs[db::kBattleSceneEnemySpecs];
        const std::int32_t n = battleSceneEnemies(id, specs, db::kBattleSceneEnemySpecs);
        if (n < 0) {
            reportDebugError(nullptr, __FILE__, __LINE__, kRoleEncount,
                             "[Encount] battle scene <btsc%05d> is not in the data: its enemies do not pop", int(id));
            return n;
        }
        // A failure part-way sets count back to 0 and returns -1. Entries already written stay in
        // the array, so the caller must go by count and not by their contents.
        for (std::int32_t i = 0; i < n; ++i) {
            const db::BattleCharaSpecInfo battle(specs[i]);
            const FixedName chara = battle.isBound() ? battle.getCharaSpecName() : FixedName{};
            if (chara.isEmpty()) {
                reportDebugError(nullptr, __FILE__, __LINE__, kRoleEncount,
                                 "[Encount] battle scene <btsc%05d> names enemy <%s> without a %s: it does not pop",
                                 int(id), specs[i].c_str(), battle.isBound() ? "field character" : "battle record");
                *count = 0;
                return -1;
            }
            const FixedName unarmed = abilityWithoutDamage(battle);
            if (!unarmed.isEmpty()) {
                reportDebugError(nullptr, __FILE__, __LINE__, kRoleEncount,
                                 "[Encount] battle scene <btsc%05d> enemy <%s>: its ability <%s> has no damage source the "
                                 "data holds: it does not pop",
                                 int(id), specs[i].c_str(), unarmed.c_str());
                *count = 0;
                return -1;
            }
            // One field object per entry: the scene and the entry's number.
            if (*count < capacity) {
                char name[32];
                // The remainders keep the name at 13 characters, well inside the buffer: scene
                // 1234, enemy 2 gives "auto_01234_02".
                std::snprintf(name, sizeof name, "auto_%05d_%02d", int(id % 100000), int(i % 100));
                entries[*count].name = FixedName::fromText(name);
                entries[*count].spec = chara;
            }
            // Counted even when the entry did not fit, so count can exceed capacity: three enemies
            // with room for two write two entries and leave count at 3.
            ++*count;
        }
        return n;
    }
    void recordEncounter(std::int32_t id) override {
        // Without a field battle instance the encounter goes unrecorded, silently.
        if (db::FieldBattleApi* api = db::FieldBattleApi::instance()) api->recordPoppedScene(id);
    }
    std::int32_t workValue(std::int32_t index) override { return db::getPartyTableValue(index); }
    void setWorkValue(std::int32_t index, std::int32_t value) override {
        // Without a party manager the value is dropped, and the caller is not told.
        if (db::DatabasePartyManager* party = db::DatabasePartyManager::instance())
            party->setPartyTableValue(index, value);
    }
};

}  // namespace

scene::ISceneEncountDatabase* gameSceneEncountDatabase() {
    static GameSceneEncountDatabase encountDatabase;
    return &encountDatabase;
}

}  // namespace vireo
