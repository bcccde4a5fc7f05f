// A mission NPC's frame step around its schedule: the entry's script record and placement, the
// shown step (position copy, AI start or start-position warp, behaviour, effect type, interest
// points, action cinema), the entry cinema, the AI permission and the definition's flag columns,
// over sheets written by vireo-pack's sheet writer.
#include "MissionNpcWorldDouble.h"
#include "SheetText.h"

#include <app/common/ds/Datasheet.h>
#include <app/common/field/FieldWorldTimerManager.h>
#include <app/common/field/ai/FieldAiDebugSwitches.h>
#include <app/common/field/ai/FieldAiUtility.h>
#include <app/common/field/ai/MissionNpcManager.h>
#include <app/common/scene/datasheet/SceneDataSheet2.h>
#include <gtest/gtest.h>
#include <util/lib_sys/DebugLog.h>

#include <cstring>
#include <fstream>
#include <map>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

namespace vireo::field::ai {
namespace {

using scene::DatasheetElementNpcDef;
using Varn::Kiva::Engine::Math::Matrix44;
using Varn::Kiva::Engine::Math::Vector;

// The first letter of a column name gives its kind, and writeSheet relies on it: an 's' column
// holds quoted text, other letters hold a number. The order of the names is the order of the
// values in a row, so the lists here drive both the field lines and the rows.
const std::vector<std::string> kScheduleColumns = {
    "sTalkScript", "sBaseAi", "sScriptArg", "sCheckScript", "sTimeAi1", "sScriptArg1", "sTimeAi2", "sScriptArg2",
    "sTimeAi3", "sScriptArg3", "sTimeAi4", "sScriptArg4", "u1Suspend", "u1QuickSuspend", "u1Suspend1",
    "u1QuickSuspend1", "u5StartHour1", "u6StartMinute1", "u5EndHour1", "u6EndMinute1", "u1Suspend2",
    "u1QuickSuspend2", "u1Suspend3", "u1QuickSuspend3", "u1Suspend4", "u1QuickSuspend4", "u5StartHour2",
    "u6StartMinute2", "u5EndHour2", "u6EndMinute2", "u5StartHour3", "u5EndHour3", "u6StartMinute3", "u6EndMinute3",
    "u5StartHour4", "u6StartMinute4", "u5EndHour4", "u6EndMinute4"};
const std::vector<std::string> kDefinitionColumns = {
    "sStartPositionName1", "sGoalName", "sTargetName", "sKeepPosName", "sBindInterestId", "sBindInterestId2",
    "sScriptId", "sCinemaId", "sCinemaEndId", "sSuccessionId", "uExitMinute", "sNextAiId", "u3StartPositionType1",
    "u8AiType", "u8Enhance", "u1IsMotionOnce", "u1IsFixPos", "u1IsAway", "u1IsFollow", "u1IsKeepPos", "u7IsKeepRange",
    "u1IsCaution", "f16Range1", "f16Range2", "u8Emotion", "u3MoveType", "u4EffectType", "u1ignoreDeathZone",
    "u1ignoreEnemy", "u1ignorePc", "u1ignoreGalloon", "u1disablePush", "u1AlwaysMove", "u1LongActivate", "u1AiEnemy",
    "u1AttentionIcon", "u5FieldSeIndex", "u1FieldSeSync", "u1KeepEnhance", "u1AutoCinema", "u1EternalAutoTalk",
    "u3ExitType"};
// Shared by the talk pack sheet and the activation sheet of the tests below, so a row there names
// only the columns it cares about. The 'i' columns are signed, which the -1 and -2 values in those
// tests depend on.
const std::vector<std::string> kNpcDefinitionColumns = {
    "iBattleId", "sBattleScript", "sBattleScriptEnd", "sDeadDropItem", "sContactScript", "sStartId", "sSpecId",
    "sNameTextLabel", "sNameTextLabel2", "u11Index", "i12RefIndex", "u1CanDead", "u1Weakness", "u5DeadHour",
    "u1DisablePush", "u1EncountNoneMove", "i12TalkRefIndex", "u10TargetBlock", "u1Mob", "u1IgnoreAABB",
    "u1IsMonster", "u1CoexistencEnemy", "u1ViewCheck", "u1IsStation", "u1IsShop", "u1IsTargetAll", "u1IsStayEnemy",
    "u1DefaultShowName", "u10SaveRange", "i11IsBattleGroup", "u7DeadDropItemRandom", "u1Region1", "u1Region2",
    "u1Region3", "u1Region4", "u8BasePreScale", "u8RandPreScale"};

using Columns = std::map<std::string, std::string>;

// A sheet of packed columns with one row per (name, columns); unnamed columns are 0 or "".
const ds::Datasheet* writeSheet(const char* name, const std::vector<std::string>& columns,
                                const std::vector<std::pair<std::string, Columns>>& rows) {
    // Builds the sheet source as text: a header, one "field" line per column, then one "row" line
    // per record. The loops go over the column list and not over the row's map, so a key in a row
    // that is not in the column list is ignored without an error.
    std::string text = std::string("sheet ") + name + "\nversion 1\n";
    for (const std::string& c : columns) text += "field " + c + "\n";
    for (const auto& r : rows) {
        text += "row " + r.first;
        for (const std::string& c : columns) {
            const auto v = r.second.find(c);
            // A column the row does not name still needs a value, because values are matched to
            // columns by position. The row "ai_rest", for example, gets "" for sGoalName and 0 for
            // u1IsAway.
            const std::string value = v != r.second.end() ? v->second : (c[0] == 's' ? "" : "0");
            // Text values are put in quotes without escaping, so they must not contain a double
            // quote themselves.
            text += " " + (c[0] == 's' ? "\"" + value + "\"" : value);
        }
        text += "\n";
    }
    // These pointers refer to the strings inside columns and are good only while that vector is
    // unchanged. They are used for the layout call alone.
    std::vector<const char*> descriptors;
    for (const std::string& c : columns) descriptors.push_back(c.c_str());
    std::vector<ds::FieldLayout> layout(columns.size());
    // The layout call packs the columns and returns the row's size in 32-bit words; the sheet
    // wants bytes, hence the factor of four.
    const std::int32_t words = ds::parseFieldLayouts(descriptors.data(), std::uint32_t(columns.size()), layout.data());
    return field::test::addTextSheet(text, name, std::uint32_t(words) * 4);
}

// The world double for these tests. It answers queries from public members that a test sets
// beforehand, and appends the calls it receives to vectors that the test compares afterwards. The
// comparisons cover whole vectors, so an extra call or a changed order fails a test just as a
// missing call does.
class ShownWorld : public test::MissionNpcWorld {
public:
    // Hands the call back to the NPC with this double as the world, so a step driven through the
    // world interface runs the real code against the same recorders.
    void updateMissionNpc(MissionNpc& npc, bool frozen) override { npc.update(*this, frozen); }
    void playEntryCinema(MissionNpc& npc) override { npc.playEntryCinema(*this); }
    // Ignores the object number: whatever field object is asked for stands unrotated at objectAt.
    bool fieldObjectMatrix(std::int32_t, Matrix44* out) override {
        out->setIdentity();
        out->setTranslation(objectAt);
        return true;
    }
    // Slot 2, the fixture's field object, gives handle 42; a negative slot means no object and
    // gives -1.
    std::int32_t sceneHandleOf(std::int32_t slot) override { return slot >= 0 ? 40 + slot : -1; }
    // Handles count up from 701, because the goal is stored before the size is read. No two goals
    // of one world share a handle, and none gets zero.
    std::uint32_t addAiGoal(const MissionNpc&, const AiGoalRequest& goal) override {
        goals.push_back(goal.kind);
        return 700 + std::uint32_t(goals.size());
    }
    // A home is stored as its x coordinate alone, with y and z as zero. An unknown name returns
    // false and leaves the output untouched.
    bool homePosition(const FixedName& name, float out[3]) override {
        const auto it = homes.find(name.c_str());
        if (it == homes.end()) return false;
        out[0] = it->second, out[1] = out[2] = 0.0f;
        return true;
    }
    // Goes through homePosition so that the position and the matrix of a home cannot disagree.
    bool homeMatrix(const FixedName& name, Matrix44* out) override {
        float p[3];
        if (!homePosition(name, p)) return false;
        out->setIdentity();
        out->setTranslation(Vector{p[0], p[1], p[2], 1.0f});
        return true;
    }
    // The translation sits in the fourth row of the matrix. Recording x is enough, since homes
    // differ only in x.
    void warpActor(std::int32_t, const Matrix44& m) override { warps.push_back(m.row[3].x); }
    // A negative kind stands for an entry without a behaviour. Only the first of the three names
    // is written; the other two keep what the caller passed in.
    bool entryBehaviour(const MissionNpc&, std::int32_t* kind, FixedName names[3]) override {
        if (behaviourKind < 0) return false;
        *kind = behaviourKind;
        names[0] = FixedName::fromText("obj_a");
        return true;
    }
    bool aiAcceptsNpc(const MissionNpc&) override { return accepts; }
    // Packs id and value into one number for easy comparison: id 24 with value 8 becomes 2408.
    // This stays unambiguous only for values from 0 to 99.
    void setActorParameter(std::int32_t, std::int32_t id, std::int32_t value) override {
        parameters.push_back(id * 100 + value);
    }
    // Radius and height are written in tenths and cut to whole numbers, which avoids comparing
    // floats as text. A radius of 3.0 and a height of 2.0 for word 12 read "+cn_a:12:30x20".
    void attachCylinderCinema(std::int32_t, const FixedName& instance, std::int32_t word, float r, float h) override {
        cinemas.push_back("+" + std::string(instance.c_str()) + ":" + std::to_string(word) + ":" +
                          std::to_string(int(r * 10)) + "x" + std::to_string(int(h * 10)));
    }
    void detachCinema(std::int32_t, const FixedName& instance) override {
        cinemas.push_back("-" + std::string(instance.c_str()));
    }
    // One mode serves for whichever entry is asked about, so a test that needs separate modes
    // needs separate worlds.
    std::int32_t entryPlacementMode(const DatasheetElementNpcDef&) override { return placementMode; }
    void setEntryPlacementMode(const DatasheetElementNpcDef&, std::int32_t mode) override { placementMode = mode; }
    // The count check comes first because indexing the map with an unknown name would insert an
    // empty element.
    const std::uint8_t* positionRecord(const DatasheetElementNpcDef&, const FixedName& name) override {
        return positions.count(name.c_str()) != 0 ? positions[name.c_str()] : nullptr;
    }
    // Both names are written even when the result is false, so the caller has to go by the result
    // and not by the names.
    bool entryCinema(const MissionNpc&, FixedName* cinema, FixedName* start) override {
        *cinema = FixedName::fromText(entryCinemaName.c_str());
        *start = FixedName::fromText("st_gate");
        return hasEntryCinema;
    }
    // Shares the calls list with callEntryScript. A cinema is recorded as "cinema(npc,start)" and
    // a script as "class.method(argument)", so the two can be told apart.
    void callCinemaScript(const FixedName& cinema, const FixedName& npc, const FixedName& start) override {
        calls.push_back(std::string(cinema.c_str()) + "(" + npc.c_str() + "," + start.c_str() + ")");
    }
    bool isEntryAiPermitted(std::int32_t) override { return permitted; }
    // As with entryCinema, the word is written in either case and the result says whether it
    // counts.
    bool limitSheetFirstWord(const MissionNpc&, std::int32_t* word) override {
        *word = limitWord;
        return hasLimit;
    }
    void renameNpcObject(const MissionNpc&, const FixedName& name) override { renames.push_back(name.c_str()); }
    bool areScriptsBlocked() override { return scriptsBlocked; }
    void callEntryScript(const FixedName& cls, const FixedName& method, const FixedName& argument) override {
        calls.push_back(std::string(cls.c_str()) + "." + method.c_str() + "(" + argument.c_str() + ")");
    }
    bool scriptsBlocked = false;

    // The default is the origin, which the shown step does not copy into the entry. A test that
    // wants the copy has to move the object first.
    Vector objectAt{0.0f, 0.0f, 0.0f, 1.0f};
    std::map<std::string, float> homes;
    std::map<std::string, const std::uint8_t*> positions;
    std::vector<std::int32_t> goals, parameters;
    std::vector<float> warps;
    std::vector<std::string> cinemas, calls, renames;
    // The defaults describe a world with no behaviour, placement mode 1 and a limit word of 0.
    std::int32_t behaviourKind = -1, placementMode = 1, limitWord = 0;
    bool accepts = true, hasEntryCinema = false, permitted = false, hasLimit = false;
    std::string entryCinemaName;
};

// Provides one registered NPC, number 12, bound to one entry, with a schedule sheet and an AI
// definition sheet behind that entry. Tests change the entry, the NPC or the world and then run a
// step. The fixture is built anew for each test, so the recorders in world_ start empty.
class MissionNpcShownTest : public ::testing::Test {
protected:
    void SetUp() override {
        initDebugLog();
        // The NPC block, the timer manager and the datasheet manager are shared by the whole
        // process. They are put into a known state here and cleared again in TearDown, so that
        // tests do not depend on their order.
        setNpcBlock(0);
        ds::DatasheetManager::createInstance();
        FieldWorldTimerManager::instance().reset();
        // The row names are entry names, and sBaseAi names a row of the definition sheet below.
        // Only npc_a has a check script, which lets npc_quiet serve as the case where none is
        // called.
        schedules_ = writeSheet("t_npcsch", kScheduleColumns,
                                {{"npc_a", {{"sBaseAi", "ai_walk"}, {"sCheckScript", "chk_gate"}}},
                                 {"npc_quiet", {{"sBaseAi", "ai_rest"}}}});
        // The three AIs differ in what the step must react to: ai_walk has a start position, the
        // first interest point, a cinema and effect type 1; ai_rest has the second interest point,
        // no cinema and effect type 2; ai_enemy carries the enemy flag and two cinema bits.
        definitions_ = writeSheet(
            "t_aidef", kDefinitionColumns,
            {{"ai_walk",
              {{"sStartPositionName1", "hp_start"}, {"u8AiType", "1"}, {"u4EffectType", "1"},
               {"sBindInterestId", "it_a"}, {"sCinemaId", "cn_a"}}},
             {"ai_rest", {{"u8AiType", "0"}, {"u4EffectType", "2"}, {"sBindInterestId2", "it_b"}}},
             {"ai_enemy", {{"u1AiEnemy", "1"}, {"u1AutoCinema", "1"}, {"u1KeepEnhance", "1"}}}});
        entry_.name = FixedName::fromText("npc_a");
        // The index shares its word with flag bits. Tests below set bits 12 and 14 on top of 19,
        // so assigning a plain number here also clears those flags.
        entry_.index = 19;
        entry_.scheduleSheet = schedules_;
        entry_.aiSheet = definitions_;
        manager_ = std::make_unique<MissionNpcManager>();
        // The action pool holds exactly this one trigger, so a used count of 1 means that the pool
        // is empty.
        manager_->registerCinema(NpcCinemaKind::Action, FixedName::fromText("tr_pool0"));
        // A fatal failure in SetUp keeps the test body from running, so the tests may use npc_
        // without checking it for null.
        ASSERT_TRUE(manager_->registerMissionNpc(FixedName::fromText("npc_baker"), 12));
        npc_ = manager_->npc(12);
        npc_->entry = &entry_;
        // Equal to the entry's index, which makes the NPC count as already bound to it. The object
        // name follows the same index, 1001 + 19 = 1020.
        npc_->boundIndex = 19;
        npc_->objectName = FixedName::fromText("en_npc_1020");
        npc_->fieldObject = 2;
    }
    void TearDown() override {
        setNpcBlock(0);
        // Things go in the reverse order of SetUp, the NPC manager before the datasheets that its
        // NPC's entry points into. npc_ must not be used after this line.
        manager_.reset();
        FieldWorldTimerManager::instance().reset();
        ds::DatasheetManager::destroyInstance();
    }
    const ds::Datasheet* schedules_ = nullptr;
    const ds::Datasheet* definitions_ = nullptr;
    scene::DatasheetElementNpcDef entry_{};
    std::unique_ptr<MissionNpcManager> manager_;
    MissionNpc* npc_ = nullptr;
    ShownWorld world_;
};

TEST_F(MissionNpcShownTest, TheStepFindsTheScriptRecordOfTheEntrysNameAndSelectsItsAi) {
    npc_->update(world_, false);
    // The step writes the record it found back into the entry and remembers the name it looked up;
    // a later change of name is noticed by comparing against that remembered name.
    EXPECT_EQ(entry_.scheduleRow, schedules_->findRecord(FixedName::fromText("npc_a")));
    EXPECT_STREQ(npc_->cachedEntryName.c_str(), "npc_a");
    EXPECT_STREQ(npc_->selection.aiName.c_str(), "ai_walk");
    // The whole word is compared, so this also shows that ai_walk's other flag columns, all zero,
    // add no bits.
    EXPECT_EQ(npc_->selection.aiBits, 1u << AiSelection::kEffectTypeShift);
    // A renamed entry is looked up again; a name without a record leaves none.
    entry_.name = FixedName::fromText("npc_gone");
    npc_->update(world_, false);
    EXPECT_EQ(entry_.scheduleRow, nullptr);
    EXPECT_STREQ(npc_->cachedEntryName.c_str(), "npc_gone");
}

// The schedule row of npc_a still says ai_walk here; a name already in entry_.aiName takes
// precedence over that base AI.
TEST_F(MissionNpcShownTest, SelectionCarriesTheDefinitionsCinemaBits) {
    entry_.aiName = FixedName::fromText("ai_enemy");  // the AI last started, in window 0
    npc_->update(world_, false);
    EXPECT_STREQ(npc_->selection.aiName.c_str(), "ai_enemy");
    // ai_enemy also sets u1AiEnemy, but that flag adds no bit of its own to the selection. The
    // permission and the debug stop are tested against the definition record instead.
    EXPECT_EQ(npc_->selection.aiBits, AiSelection::kAutoCinema | AiSelection::kKeepEnhance);
}

TEST_F(MissionNpcShownTest, AnIdleNpcTakesTheNearerPlacementAShownOneKeepsIts) {
    // The last word, iW12, is what arrives as the new placement mode: 2 here and 3 in the check
    // script test.
    const std::uint8_t* record = field::test::addWordRow(
        "t_npcpos", {{"sHome", "hp_home"}, {"iW1", "0"}, {"iW2", "0"}, {"iW3", "0"}, {"iW4", "0"}, {"iW5", "0"},
                     {"iW6", "0"}, {"iW7", "0"}, {"iW8", "0"}, {"iW9", "0"}, {"iW10", "0"}, {"iW11", "0"},
                     {"iW12", "2"}});
    ASSERT_NE(record, nullptr);
    world_.positions["ai_walk"] = record;  // the selected AI's definition places it
    world_.homes["hp_home"] = 3.0f;
    // The shown case runs first, while position and mode still hold their initial values, so an
    // unwanted placement would show up in both.
    npc_->flags = MissionNpc::kShownBit;
    npc_->update(world_, false);
    EXPECT_FLOAT_EQ(entry_.position[0], 0.0f);  // shown: the placement is not chosen
    EXPECT_EQ(world_.placementMode, 1);
    npc_->flags = 0;
    npc_->update(world_, false);
    EXPECT_FLOAT_EQ(entry_.position[0], 3.0f);
    EXPECT_EQ(world_.placementMode, 2);
}

TEST_F(MissionNpcShownTest, ShownStepStartsANewAiOnceAndAppliesItsGoal) {
    npc_->flags = MissionNpc::kShownBit;
    world_.objectAt = Vector{4.0f, 0.5f, 5.0f, 1.0f};
    // Only it_a is given an interest row; it_b, which ai_rest names later, has none.
    world_.interestRows["it_a"] = reinterpret_cast<const std::uint8_t*>("row");
    npc_->update(world_, false);
    EXPECT_FLOAT_EQ(entry_.position[0], 4.0f);  // the field object's position copied
    EXPECT_FLOAT_EQ(entry_.position[2], 5.0f);
    ASSERT_EQ(world_.goals.size(), 1u);
    EXPECT_STREQ(entry_.aiName.c_str(), "ai_walk");
    EXPECT_EQ(world_.parameters, (std::vector<std::int32_t>{2408, 2301}));  // effect type 1
    // The removal is posted before the registration even the first time, when nothing has been
    // registered yet. The first interest point goes by the plain object name, the second by the
    // same name with an "a" appended.
    EXPECT_EQ(world_.interestPosts, (std::vector<std::string>{"-en_npc_1020", "+en_npc_1020"}));
    // The NPC borrows a trigger from the pool and attaches it under the definition's sCinemaId.
    // The 12 is the number the NPC was registered with.
    EXPECT_EQ(world_.cinemas, (std::vector<std::string>{"+cn_a:12:30x20"}));
    EXPECT_NE(npc_->actionCinema, nullptr);
    EXPECT_STREQ(npc_->goal.aiName.c_str(), "ai_walk");

    // The same goal again: nothing restarted, reposted or borrowed twice.
    world_.objectAt = Vector{0.0f, 0.0f, 0.0f, 1.0f};
    npc_->update(world_, false);
    EXPECT_EQ(world_.goals.size(), 1u);
    EXPECT_EQ(world_.parameters.size(), 2u);
    EXPECT_EQ(world_.interestPosts.size(), 2u);
    EXPECT_EQ(world_.cinemas.size(), 1u);
    EXPECT_FLOAT_EQ(entry_.position[0], 4.0f);  // a field object at the origin is not copied

    // Another AI: started, effect type 2, the first point removed and the second registered.
    entry_.aiName = FixedName::fromText("ai_rest");
    npc_->update(world_, false);
    EXPECT_EQ(world_.goals.size(), 2u);
    // Effect type 2 changes only the first parameter, from 24 = 8 to 24 = 6. Parameter 23 is set
    // to 1 again.
    EXPECT_EQ(world_.parameters, (std::vector<std::int32_t>{2408, 2301, 2406, 2301}));
    EXPECT_EQ(world_.interestPosts, (std::vector<std::string>{"-en_npc_1020", "+en_npc_1020", "-en_npc_1020",
                                                              "-en_npc_1020a", "+en_npc_1020a?"}));
}

TEST_F(MissionNpcShownTest, ARefusedBehaviourGivesTheActionCinemaBack) {
    npc_->flags = MissionNpc::kShownBit;
    // The first step runs with world_.accepts still true, so the behaviour is taken and the cinema
    // is borrowed. Only the second step meets the refusal.
    world_.behaviourKind = 5;
    npc_->update(world_, false);
    ASSERT_NE(npc_->actionCinema, nullptr);
    EXPECT_EQ(manager_->usedCinemas(NpcCinemaKind::Action).count, 1);
    world_.accepts = false;  // kind 5: the NPC's AI refuses the handle
    npc_->update(world_, false);
    EXPECT_EQ(npc_->actionCinema, nullptr);
    // The exact list shows that the trigger was attached once and detached once, with no second
    // attach in the refusing step.
    EXPECT_EQ(world_.cinemas, (std::vector<std::string>{"+cn_a:12:30x20", "-cn_a"}));
    EXPECT_EQ(manager_->usedCinemas(NpcCinemaKind::Action).count, 0);
    // The pool keeps its trigger's own name for the next borrower.
    EXPECT_STREQ(manager_->freeCinemas(NpcCinemaKind::Action).head->instance.c_str(), "tr_pool0");
}

TEST_F(MissionNpcShownTest, TheSecondWarpRequestWarpsToTheStartUnlessPlacedOnce) {
    world_.homes["hp_start"] = 9.0f;
    npc_->flags = MissionNpc::kShownBit;
    // A step that starts an AI does not warp, so the AI has to be running before the requests are
    // set.
    npc_->update(world_, false);  // starts ai_walk
    ASSERT_TRUE(world_.warps.empty());
    entry_.state |= 1u << 17;
    entry_.index |= 1u << 14;
    // Both request bits are set, one in the state word and one in the index word. The step clears
    // both but warps only once, to ai_walk's start position at x = 9, and writes that position
    // into the entry as well.
    npc_->update(world_, false);
    EXPECT_EQ(entry_.state & (1u << 17), 0u);
    EXPECT_EQ(entry_.index & (1u << 14), 0u);
    EXPECT_EQ(world_.warps, (std::vector<float>{9.0f}));
    EXPECT_FLOAT_EQ(entry_.position[0], 9.0f);
    // An NPC with this bit is not warped, yet the request is still cleared, so it cannot take
    // effect in some later step.
    npc_->stateWord |= MissionNpc::kShownOnce;
    entry_.index |= 1u << 14;
    npc_->update(world_, false);
    EXPECT_EQ(entry_.index & (1u << 14), 0u);
    EXPECT_EQ(world_.warps.size(), 1u);
}

TEST_F(MissionNpcShownTest, DeactivationAndResetGoalForgetTheGoal) {
    npc_->flags = MissionNpc::kShownBit;
    npc_->update(world_, false);
    ASSERT_NE(npc_->actionCinema, nullptr);
    // Deactivation undoes what the shown step borrowed: the trigger goes back to the pool and the
    // goal's name is emptied.
    npc_->deactivate(world_);
    EXPECT_EQ(npc_->actionCinema, nullptr);
    EXPECT_TRUE(npc_->goal.aiName.isEmpty());
    EXPECT_EQ(manager_->usedCinemas(NpcCinemaKind::Action).count, 0);

    world_.interestPosts.clear();
    // The index no longer matches boundIndex, which is 19, so resetGoal has something to rebind.
    entry_.index = 30;
    npc_->resetGoal(world_);
    // Both interest names are removed although ai_walk names only the first point. The old object
    // name is used for this, so the removal has to come before the renaming.
    EXPECT_EQ(world_.interestPosts, (std::vector<std::string>{"-en_npc_1020", "-en_npc_1020a"}));
    // The new name follows the entry's index: 1001 + 30 = 1031.
    EXPECT_STREQ(npc_->objectName.c_str(), "en_npc_1031");  // bound to its entry again
    EXPECT_EQ(npc_->boundIndex, 30);
    EXPECT_EQ(world_.renames, (std::vector<std::string>{"en_npc_1031"}));
}

TEST_F(MissionNpcShownTest, AnUnboundEntryIsPlacedAndCallsItsCheckScript) {
    const std::uint8_t* record = field::test::addWordRow(
        "t_npcpos", {{"sHome", "hp_home"}, {"iW1", "0"}, {"iW2", "0"}, {"iW3", "0"}, {"iW4", "0"}, {"iW5", "0"},
                     {"iW6", "0"}, {"iW7", "0"}, {"iW8", "0"}, {"iW9", "0"}, {"iW10", "0"}, {"iW11", "0"},
                     {"iW12", "3"}});
    struct Case {
        const char* what;
        const char* name;
        std::uint32_t idBits;
        bool blocked;
        // The expected script call, or null when no script may be called.
        const char* call;
    } cases[] = {
        {"called", "npc_a", 0, false, "en_npc_1020.chk_gate(ai_walk)"},
        {"under an operation", "npc_a", 1u << 12, false, nullptr},
        {"scripts blocked", "npc_a", 0, true, nullptr},
        {"no check script", "npc_quiet", 0, false, nullptr},
    };
    for (const Case& c : cases) {
        ShownWorld world;
        // The position record is filed under the AI that the entry's schedule selects: ai_walk for
        // npc_a and ai_rest for npc_quiet.
        world.positions[std::string(c.name) == "npc_a" ? "ai_walk" : "ai_rest"] = record;
        world.homes["hp_home"] = 6.0f;
        world.scriptsBlocked = c.blocked;
        scene::DatasheetElementNpcDef entry{};
        entry.name = FixedName::fromText(c.name);
        entry.index = 19 | c.idBits;
        entry.scheduleSheet = schedules_;
        entry.aiSheet = definitions_;
        // No NPC step runs here to look up the schedule record, so the test has to fill it in
        // before the evaluation.
        entry.scheduleRow = schedules_->findRecord(entry.name);
        evaluateNpcEntry(world, entry);
        // Placement is checked in every case, including those without a call: a set bit 12 or
        // blocked scripts hold back the script but not the placement.
        EXPECT_FLOAT_EQ(entry.position[0], 6.0f) << c.what;
        EXPECT_EQ(world.placementMode, 3) << c.what;
        // The call is put together from three sources: the object name comes from index 19, the
        // method from sCheckScript and the argument from the selected AI.
        EXPECT_EQ(world.calls, c.call ? std::vector<std::string>{c.call} : std::vector<std::string>{}) << c.what;
    }
}

TEST_F(MissionNpcShownTest, EntryCinemaRules) {
    // The first case meets all the conditions, and each later case breaks exactly one of them.
    struct Case {
        const char* what;
        bool record;
        const char* name;
        std::uint32_t idBits;
        std::int32_t block;
        bool played;
    } cases[] = {
        {"played", true, "cn_gate", 0, 0, true},
        {"no record", false, "cn_gate", 0, 0, false},
        {"empty name", true, "", 0, 0, false},
        {"locked", true, "cn_gate", 1u << 12, 0, false},
        {"blocked", true, "cn_gate", 0, 1, false},
    };
    for (const Case& c : cases) {
        ShownWorld world;
        world.hasEntryCinema = c.record;
        world.entryCinemaName = c.name;
        entry_.index = 19 | c.idBits;
        setNpcBlock(c.block);
        // The return value and the recorded script call must agree: true goes with exactly one
        // call, false with none.
        EXPECT_EQ(npc_->playEntryCinema(world), c.played) << c.what;
        EXPECT_EQ(world.calls, c.played ? std::vector<std::string>{"cn_gate(en_npc_1020,st_gate)"}
                                        : std::vector<std::string>{})
            << c.what;
        setNpcBlock(0);
    }
}

TEST_F(MissionNpcShownTest, AiPermission) {
    const std::uint8_t* walk = definitions_->findRecord(FixedName::fromText("ai_walk"));
    const std::uint8_t* enemy = definitions_->findRecord(FixedName::fromText("ai_enemy"));
    // A null definition is refused even with everything else granted. An enemy AI or entry flag 20
    // stands in for the world's permission, shown here with a limit word of 1. For a permitted
    // walker, a limit word of 0 or a missing limit sheet still refuses.
    struct Case {
        const char* what;
        const std::uint8_t* definition;
        bool permitted;
        std::uint32_t entryFlags;
        bool limit;
        std::int32_t word;
        bool expected;
    } cases[] = {
        {"no definition", nullptr, true, 0, true, 1, false},
        {"enemy AI", enemy, false, 0, true, 1, true},
        {"not permitted", walk, false, 0, true, 1, false},
        {"permitted", walk, true, 0, true, 1, true},
        {"entry flag 20", walk, false, 1u << 20, true, 1, true},
        {"limit word 0", walk, true, 0, true, 0, false},
        {"no limit sheet", walk, true, 0, false, 1, false},
    };
    for (const Case& c : cases) {
        ShownWorld world;
        world.permitted = c.permitted;
        world.hasLimit = c.limit;
        world.limitWord = c.word;
        entry_.state = c.entryFlags;
        // The definition is set directly, without a step, so the result does not depend on the
        // schedule's choice of AI.
        npc_->ai.definition = c.definition;
        EXPECT_EQ(npc_->isAiPermitted(world), c.expected) << c.what;
    }
}

// The development stops: the NPC stop holds every mission NPC's AI, the enemy stop only an
// enemy AI's; the manager's frame hands the hold to the NPC's update as a frozen frame.
TEST_F(MissionNpcShownTest, DebugStopsHoldTheAiOfTheirKind) {
    const std::uint8_t* walk = definitions_->findRecord(FixedName::fromText("ai_walk"));
    const std::uint8_t* enemy = definitions_->findRecord(FixedName::fromText("ai_enemy"));
    // With a null record the enemy cases would silently turn into the cases without a definition.
    ASSERT_NE(enemy, nullptr);
    struct Case {
        const char* what;
        const std::uint8_t* definition;
        std::int32_t npcStop, enemyStop;
        bool held;
    } cases[] = {
        {"no stop", enemy, 0, 0, false},
        {"NPC stop, walker", walk, 1, 0, true},
        {"NPC stop, enemy AI", enemy, 1, 0, true},
        {"NPC stop, no definition", nullptr, 1, 0, true},
        {"enemy stop, enemy AI", enemy, 0, 1, true},
        {"enemy stop, walker", walk, 0, 1, false},
        {"enemy stop, no definition", nullptr, 0, 1, false},
    };
    for (const Case& c : cases) {
        // Both switches are stored for each case, so no case inherits a stop from the one before.
        FieldAiDebugSwitches::npcAiStopped().store(c.npcStop);
        FieldAiDebugSwitches::enemyAiStopped().store(c.enemyStop);
        npc_->ai.definition = c.definition;
        EXPECT_EQ(npc_->isAiStopped(), c.held) << c.what;
    }
    // The switches are shared by the whole process and TearDown does not touch them, so they must
    // be cleared here or later tests would run with the AI held.
    FieldAiDebugSwitches::npcAiStopped().store(0);
    FieldAiDebugSwitches::enemyAiStopped().store(0);
}

// Its answers depend on the index and differ from those the NPC gives without a hook: state code 4
// instead of 1, and false instead of true for answer12. A wrong index would give -1, true and not
// hidden, so the test also proves which index is passed.
class Hook : public IMissionNpcEntryHook {
public:
    void notify(std::int32_t) override {}
    bool mayAct() override { return true; }
    std::int32_t stateCode(std::int32_t index) override { return index == 19 ? 4 : -1; }
    bool answer12(std::int32_t index) override { return index != 19; }
    bool isHidden(std::int32_t index) override { return index == 19; }
};

TEST_F(MissionNpcShownTest, InterfaceAnswersWithAndWithoutTheEntryHook) {
    // Without a hook: the NPC's own bits.
    EXPECT_FALSE(npc_->isBusy());
    EXPECT_EQ(npc_->stateCode(), 1);
    EXPECT_TRUE(npc_->hookAnswer12());
    EXPECT_FALSE(npc_->hasHookOrShownOnce());
    EXPECT_FALSE(npc_->isHidden());
    npc_->stateWord = MissionNpc::kShownOnce | MissionNpc::kMob;
    EXPECT_TRUE(npc_->hasHookOrShownOnce());
    EXPECT_TRUE(npc_->isHidden());
    entry_.state = 1u << 19;  // quick suspend: busy
    EXPECT_TRUE(npc_->isBusy());
    EXPECT_EQ(npc_->stateCode(), 6);
    // Assigned and not or-ed in, so the quick suspend bit from above is gone.
    entry_.state = 1u << 18;
    EXPECT_TRUE(npc_->staysShown());
    EXPECT_TRUE(npc_->staysShownUnblocked());
    // The block changes only the second of the two answers, so staysShown alone does not tell
    // whether the NPC block is on.
    setNpcBlock(1);
    EXPECT_FALSE(npc_->staysShownUnblocked());
    setNpcBlock(0);
    entry_.rotation[1] = 0.5f;
    EXPECT_FLOAT_EQ(npc_->entryTail().y, 0.5f);
    EXPECT_EQ(npc_->sceneHandle(world_), 42);
    EXPECT_EQ(npc_->fieldObjectId(), 2);

    // The field API's entry of the bound index carries a hook: its answers for that index.
    Hook hook;
    // Twenty elements make index 19, the NPC's bound index, the last valid one.
    std::vector<MissionNpcEntry> entries(20);
    entries[19].hook = &hook;
    manager_->setEntries(entries.data(), 20);
    // The NPC's own bits are cleared first, so the positive answers below can come only from the
    // hook.
    npc_->stateWord = 0;
    entry_.state = 0;
    EXPECT_EQ(npc_->stateCode(), 4);
    EXPECT_FALSE(npc_->hookAnswer12());
    EXPECT_TRUE(npc_->hasHookOrShownOnce());
    EXPECT_TRUE(npc_->isHidden());
    // The entries and the hook are locals of this test while the manager lives until TearDown, so
    // the manager must let go of them before they are destroyed.
    manager_->setEntries(nullptr, 0);

    // Without an entry the tail falls back to (0, 0, 1, 0), and without a field object both handle
    // and id are -1.
    npc_->entry = nullptr;
    npc_->fieldObject = -1;
    const Vector tail = npc_->entryTail();
    EXPECT_EQ((std::vector<float>{tail.x, tail.y, tail.z, tail.w}), (std::vector<float>{0.0f, 0.0f, 1.0f, 0.0f}));
    EXPECT_EQ(npc_->sceneHandle(world_), -1);
    EXPECT_EQ(npc_->fieldObjectId(), -1);
}

class TalkWorld : public ShownWorld {
public:
    bool isTalkPackIndexLoaded(std::int32_t index) override {
        asked.push_back(index);
        return index == loaded;
    }
    std::vector<std::int32_t> asked;
    // Matches none of the indices in the test, so a pack counts as loaded only where a case says
    // so.
    std::int32_t loaded = -100;
};

TEST_F(MissionNpcShownTest, TalkPackOfAShownNpcMustBeLoaded) {
    // A reference index of zero or more, such as 37, is the pack itself; -1 sends the lookup on to
    // i12TalkRefIndex. The -2 row asks for no pack at all and counts as loaded.
    const ds::Datasheet* sheet = writeSheet(
        "t_npctalk", kNpcDefinitionColumns,
        {{"direct", {{"i12RefIndex", "37"}}},
         {"indirect", {{"i12RefIndex", "-1"}, {"i12TalkRefIndex", "1100"}}},  // bit 11 set: the next word
         {"none", {{"i12RefIndex", "-2"}}}});
    struct Case {
        const char* row;
        bool shown;
        std::int32_t loaded;
        bool expected;
        std::vector<std::int32_t> asked;
    } cases[] = {
        {"direct", true, 37, true, {37}},
        {"direct", true, 5, false, {37}},
        {"direct", false, 5, true, {}},  // hidden: nothing to wait for
        {"indirect", true, 1100, true, {1100}},
        {"none", true, 5, true, {}},
    };
    for (const Case& c : cases) {
        TalkWorld world;
        world.loaded = c.loaded;
        entry_.row = sheet->findRecord(FixedName::fromText(c.row));
        npc_->flags = c.shown ? MissionNpc::kShownBit : 0;
        EXPECT_EQ(npc_->isTalkPackLoaded(world), c.expected) << c.row;
        // The list of questions is compared too, because a hidden NPC would pass on its result
        // alone even if it had needlessly asked for its pack.
        EXPECT_EQ(world.asked, c.asked) << c.row;
    }
}

// Definitions from packed "r_npc_def" rows: the flag columns reach the NPC and its activation.
class DefinitionWorld : public ShownWorld {
public:
    bool hasSpecSheet() override { return true; }
    // An unknown name finds no record, and readNpcDefinition turns a null record into false.
    bool findNpcDefinition(const FixedName& name, NpcDefinition* out) override {
        return readNpcDefinition(sheet->findRecord(name), out);
    }
    // Finds the same zeroed spec for whatever name is asked, so a missing spec never decides the
    // activation here.
    const std::uint8_t* findCharaSpec(const FixedName&) override { return spec; }
    bool missionEntryView(const MissionNpc&, MissionNpcEntryView* out) override {
        *out = view;
        return true;
    }
    // Exactly one block has a map set at a time; the default is 0, which is also the target block
    // of a row that does not name one.
    bool hasTargetBlockMapSet(std::uint32_t block) override { return block == mapSet; }
    const ds::Datasheet* sheet = nullptr;
    const std::uint8_t spec[64] = {};
    MissionNpcEntryView view{true, true, true, 0};
    std::uint32_t mapSet = 0;
};

TEST_F(MissionNpcShownTest, DefinitionFlagColumnsDecideActivation) {
    DefinitionWorld world;
    world.sheet = writeSheet(
        "t_npcdef", kNpcDefinitionColumns,
        {{"npc_mortal", {{"sSpecId", "c_baker"}, {"u11Index", "19"}, {"u1CanDead", "1"}, {"iBattleId", "41"}}},
         {"npc_keeper",
          {{"sSpecId", "c_keep"}, {"u11Index", "19"}, {"u1CanDead", "0"}, {"u10TargetBlock", "5"},
           {"u1DisablePush", "1"}, {"u1IsMonster", "1"}, {"u1ViewCheck", "1"}, {"i11IsBattleGroup", "3"},
           {"u1IsStayEnemy", "1"}}},
         {"npc_negative", {{"u11Index", "19"}, {"u1CanDead", "1"}, {"i11IsBattleGroup", "-2"}}}});
    NpcDefinition d;
    ASSERT_TRUE(readNpcDefinition(world.sheet->findRecord(FixedName::fromText("npc_keeper")), &d));
    EXPECT_STREQ(d.specId.c_str(), "c_keep");
    EXPECT_EQ(d.index, 19);
    EXPECT_FALSE(d.canDead);
    EXPECT_EQ(d.targetBlock, 5u);
    EXPECT_EQ(d.battleGroup, 3);
    ASSERT_TRUE(readNpcDefinition(world.sheet->findRecord(FixedName::fromText("npc_negative")), &d));
    // The battle group is a signed column, so -2 must come back as -2 and not as a large positive
    // number.
    EXPECT_EQ(d.battleGroup, -2);
    EXPECT_FALSE(readNpcDefinition(nullptr, &d));

    struct Case {
        const char* instance;
        std::uint32_t entryFlags, mapSet;
        bool expected;
    } cases[] = {
        {"npc_mortal", MissionNpcEntryView::kTimed, 0, true},   // may die: a timed entry may show it
        {"npc_keeper", MissionNpcEntryView::kTimed, 5, false},  // may not die while the entry runs timed
        {"npc_keeper", 0, 0, false},                            // its target block's map set is not there
        {"npc_keeper", 0, 5, true},
    };
    for (const Case& c : cases) {
        npc_->instance = FixedName::fromText(c.instance);
        npc_->bindEntry(world, &entry_);
        // Set after bindEntry, because binding writes to the same flags word.
        npc_->flags |= MissionNpc::kStepped | MissionNpc::kShownBit;
        world.view.flags = c.entryFlags;
        world.mapSet = c.mapSet;
        EXPECT_EQ(npc_->canActivate(world), c.expected) << c.instance << " " << c.entryFlags;
    }
    npc_->instance = FixedName::fromText("npc_keeper");
    npc_->bindEntry(world, &entry_);
    // u1DisablePush ends up in two places, as kNoPush in the flags and as kStateNoPush in the
    // state word, and both have to be kept in step.
    EXPECT_EQ(npc_->flags & (MissionNpc::kFreePlacement | MissionNpc::kNoPush | MissionNpc::kViewCheck),
              MissionNpc::kFreePlacement | MissionNpc::kNoPush | MissionNpc::kViewCheck);
    EXPECT_EQ((npc_->flags >> MissionNpc::kGroupShift) & 0xfffu, 3u);  // the battle group
    EXPECT_EQ(npc_->stateWord & (MissionNpc::kMonster | MissionNpc::kStayEnemy | MissionNpc::kStateNoPush),
              MissionNpc::kMonster | MissionNpc::kStayEnemy | MissionNpc::kStateNoPush);
    EXPECT_EQ((npc_->stateWord >> MissionNpc::kTargetBlockShift) & MissionNpc::kTargetBlockMask, 5u);
    // Bound again to a definition without them: nothing is left over.
    npc_->instance = FixedName::fromText("npc_mortal");
    npc_->bindEntry(world, &entry_);
    EXPECT_EQ(npc_->flags & (MissionNpc::kFreePlacement | MissionNpc::kNoPush | MissionNpc::kViewCheck), 0u);
    // The group field always needs a number: npc_mortal has group 0, so its index 19 is stored in
    // place of the 3 left by npc_keeper.
    EXPECT_EQ((npc_->flags >> MissionNpc::kGroupShift) & 0xfffu, 19u);  // no group: the index
    EXPECT_EQ(npc_->stateWord & (MissionNpc::kTargetBlockMask << MissionNpc::kTargetBlockShift), 0u);
    EXPECT_EQ(npc_->battleId, 41);
}

TEST_F(MissionNpcShownTest, TheDemoDefinitionReadsThroughItsColumns) {
    std::ifstream in(std::string(DEMO_SHEETS) + "/r_npc_def.txt");
    ASSERT_TRUE(in.good());
    std::stringstream text;
    text << in.rdbuf();
    // Written at the test schema's version 1.
    std::string source = text.str();
    // The newline is part of the search text, so a sheet whose name merely begins with r_npc_def
    // does not match. The version line then goes in directly after the header.
    const std::size_t at = source.find("sheet r_npc_def\n");
    ASSERT_NE(at, std::string::npos);
    source.insert(at + std::strlen("sheet r_npc_def\n"), "version 1\n");
    // The columns come from the file and not from a list in this test, so the row size is given as
    // a number: 52 bytes, or 13 words.
    const ds::Datasheet* sheet = field::test::addTextSheet(source, "r_npc_def", 52);
    ASSERT_NE(sheet, nullptr);
    NpcDefinition d;
    ASSERT_TRUE(readNpcDefinition(sheet->findRecord(FixedName::fromText("npc_demo")), &d));
    // The expected values repeat the npc_demo row of the demo sheet, so a change to that row has
    // to be made here as well.
    EXPECT_STREQ(d.specId.c_str(), "c002");
    EXPECT_STREQ(d.nameText.c_str(), "$pc_001");
    EXPECT_TRUE(d.defaultShowName);
    EXPECT_EQ(d.index, 7);
    EXPECT_TRUE(d.canDead);
    EXPECT_EQ(d.targetBlock, 0u);
    EXPECT_EQ(d.battleGroup, 0);
}

}  // namespace
}  // namespace vireo::field::ai
