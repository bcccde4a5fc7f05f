// An object NPC's set-up from its object definition (look number, spec, kind, style schedule and
// its current window), the lost-item form, reset, re-binding, the script hook and the readiness
// checks, over a style schedule written by vireo-pack's sheet writer.
#include "MissionNpcWorldDouble.h"
#include "SheetText.h"

#include <app/common/ds/Datasheet.h>
#include <app/common/field/FieldWorldTimerManager.h>
#include <app/common/field/ai/FieldAiUtility.h>
#include <app/common/field/ai/MissionNpcManager.h>
#include <gtest/gtest.h>
#include <util/lib_sys/DebugLog.h>

#include <map>
#include <string>
#include <vector>

namespace vireo::field::ai {
namespace {

// Parsed in order into one packed record, so the order of the names fixes where each value lies.
// The columns without a number are the defaults; those numbered 1 to 4 belong to the time windows.
const std::vector<std::string> kStyleScheduleColumns = {
    "sBaseStyle", "sScriptArg", "sCheckScript", "sBaseStyle1", "sScriptArg1", "sBaseStyle2", "sScriptArg2",
    "sBaseStyle3", "sScriptArg3", "sBaseStyle4", "sScriptArg4", "u3Suspend", "u1QuickSuspend", "u3Suspend1",
    "u1QuickSuspend1", "u5StartHour1", "u6StartMinute1", "u5EndHour1", "u6EndMinute1", "u1QuickSuspend2",
    "u1QuickSuspend3", "u3Suspend2", "u5StartHour2", "u6StartMinute2", "u5EndHour2", "u6EndMinute2", "u3Suspend3",
    "u3Suspend4", "u1QuickSuspend4", "u5StartHour3", "u5EndHour3", "u6StartMinute3", "u6EndMinute3",
    "u5StartHour4", "u5EndHour4", "u6StartMinute4", "u6EndMinute4"};

// World double for object NPCs. Look-ups answer from maps and members the test fills, and effects
// are written as short strings in call order, so one comparison checks both what happened and in
// which order.
class SetUpWorld : public test::MissionNpcWorld {
public:
    void resetObject(ObjectNpc& npc) override { npc.reset(*this); }
    bool findObjectDefinition(const FixedName& name, ObjectDefinition* out) override {
        // A name that isn't in the map returns false and leaves the output as it was, which is the
        // path a removed object takes through setUp.
        const auto it = definitions.find(name.c_str());
        if (it == definitions.end()) return false;
        *out = it->second;
        return true;
    }
    // Null stands for a style that has a name but no row, as st_day does in these tests.
    const std::uint8_t* findStyleRow(const FixedName& style) override {
        const auto it = styles.find(style.c_str());
        return it == styles.end() ? nullptr : it->second;
    }
    void renameFieldObject(const FixedName& from, const FixedName& to) override {
        renames.push_back(std::string(from.c_str()) + ">" + to.c_str());
    }
    bool isObjectRowUnderOperation(std::int32_t) override { return underOperation; }
    bool areScriptsBlocked() override { return blocked; }
    void callEntryScript(const FixedName& cls, const FixedName& method, const FixedName& argument) override {
        calls.push_back(std::string(cls.c_str()) + "." + method.c_str() + "(" + argument.c_str() + ")");
    }
    std::int32_t acquireNpcSoundEmitter(std::int32_t id, const void*) override {
        // The request is noted even when it fails, so a test can see whether a failed sound is
        // asked for again.
        sounds.push_back("+" + std::to_string(id));
        // The node is 60 plus the sound id, so sound 3 lives on node 63 and the two numbers can't
        // be mistaken for each other in the log.
        return id == silentSound ? -1 : 60 + id;
    }
    void releaseNpcSoundEmitter(std::int32_t node) override { sounds.push_back("-" + std::to_string(node)); }
    void placeNpcSoundEmitter(std::int32_t node, const float p[3]) override {
        // Only the whole part of x is kept, enough to show that the emitter was put at the NPC's
        // own position.
        sounds.push_back("@" + std::to_string(node) + ":" + std::to_string(int(p[0])));
    }
    void attachCinema(std::int32_t, const FixedName& instance) override {
        cinemas.push_back(std::string("+") + instance.c_str());
    }
    void detachCinema(std::int32_t, const FixedName& instance) override {
        cinemas.push_back(std::string("-") + instance.c_str());
    }
    void sizeCinema(const FixedName& instance, bool box, float first, float second) override {
        // Sizes are logged in tenths without a decimal point, so 2.5 by 2.0 reads "25x20".
        cinemas.push_back(std::string(instance.c_str()) + (box ? " box " : " cyl ") + std::to_string(int(first * 10)) +
                          "x" + std::to_string(int(second * 10)));
    }
    bool isObjectTalkable(std::int32_t) override { return talkableRow; }
    std::int32_t objectRowLook(std::int32_t) override { return rowLook; }
    FixedName objectRowName(std::int32_t) override { return FixedName::fromText(currentRowName.c_str()); }
    void takeStyleSchedule(ObjectNpc&, const FixedName& name) override { taken.push_back(name.c_str()); }
    std::string currentRowName;
    std::vector<std::string> taken;
    std::int32_t rowLook = 3;
    void setActorInteraction(std::int32_t, float value) override { interactions.push_back(value); }
    std::vector<std::string> sounds, cinemas;
    std::int32_t silentSound = -1;  // the sound id the pool gives no node for
    std::vector<float> interactions;
    bool talkableRow = false;
    bool hasSpecSheet() override { return true; }
    const std::uint8_t* findCharaSpec(const FixedName& name) override {
        // Any name is answered with the same block, so the tests judge the name that was looked up
        // and not the data that came back.
        specs.push_back(name.c_str());
        return spec;
    }
    void stopObjectTimer(std::int32_t row) override { stoppedTimers.push_back(row); }
    std::int32_t sceneHandleOf(std::int32_t slot) override { return slot < 0 ? -1 : 500 + slot; }
    void playActorMotion(std::int32_t, std::int32_t motion) override { motions.push_back(motion); }

    std::map<std::string, ObjectDefinition> definitions;
    std::map<std::string, const std::uint8_t*> styles;
    std::vector<std::string> renames, calls, specs;
    std::vector<std::int32_t> stoppedTimers, motions;
    bool underOperation = false, blocked = false;
    std::uint8_t spec[64] = {};
};

// Gives each test an object NPC not yet set up, a definition "obj_lamp" for it, and a style
// schedule with one window. Set-up itself is left to the tests, because several must choose the
// hour first.
class ObjectNpcSetUpTest : public ::testing::Test {
protected:
    void SetUp() override {
        initDebugLog();
        ds::DatasheetManager::createInstance();
        // The clock is one shared instance, so it is reset before and after each test to keep an
        // hour set by at() from reaching the next one.
        FieldWorldTimerManager::instance().reset();
        std::string text = "sheet t_faosch\nversion 1\n";
        for (const std::string& c : kStyleScheduleColumns) text += "field " + c + "\n";
        // By default the lamp uses st_day and arg_day. From 8 to 12 o'clock window 1 replaces both
        // and adds suspend mode 2 and the quick-suspend bit. The default columns set no suspend
        // value.
        text += "keyed lamp sBaseStyle=st_day sScriptArg=arg_day sCheckScript=chk_lamp sBaseStyle1=st_morning "
                "sScriptArg1=arg_morning u3Suspend1=2 u1QuickSuspend1=1 u5StartHour1=8 u5EndHour1=12\n";
        std::vector<const char*> descriptors;
        for (const std::string& c : kStyleScheduleColumns) descriptors.push_back(c.c_str());
        std::vector<ds::FieldLayout> layout(kStyleScheduleColumns.size());
        // The layout size comes back in 32-bit words, while addTextSheet is given bytes, hence the
        // factor of 4 below.
        const std::int32_t words =
            ds::parseFieldLayouts(descriptors.data(), std::uint32_t(descriptors.size()), layout.data());
        const ds::Datasheet* sheet = field::test::addTextSheet(text, "t_faosch", std::uint32_t(words) * 4);
        ASSERT_NE(sheet, nullptr);
        schedule_ = sheet->findRecord(FixedName::fromText("lamp"));
        ASSERT_NE(schedule_, nullptr);
        // In word 14 the sound takes the low five bits and the pose the next four, as the u5Sound
        // and u4Pose columns further down lay out. Shifting 2 by 5 thus sets the pose and leaves
        // the sound at 0.
        styleRow_[14] = 2u << 5;  // pose motion kind 2
        world_.styles["st_morning"] = reinterpret_cast<const std::uint8_t*>(styleRow_);
        ObjectDefinition lamp;
        lamp.row = 5;
        lamp.look = 3;
        // Only the stem of the spec name. The look number is added as two digits at set-up, so
        // look 3 gives "f803".
        lamp.spec = FixedName::fromText("f8");
        lamp.kind = 4;
        lamp.rowName = FixedName::fromText("row_lamp");
        lamp.styleSchedule = schedule_;
        world_.definitions["obj_lamp"] = lamp;
        // Both names start equal, which means "not renamed". setUp changes name alone, and reset
        // uses the difference to know what to rename back to.
        npc_.appliedName = npc_.name = FixedName::fromText("obj_inst");
    }
    void TearDown() override {
        FieldWorldTimerManager::instance().reset();
        ds::DatasheetManager::destroyInstance();
    }
    // The day is fixed at 1, as only the hour matters for the windows used here.
    static void at(std::uint32_t hour) {
        FieldWorldTimerManager::instance().setTime(Gf::WorldTime::fromDayHourMinuteSecond(1, hour, 0, 0));
    }
    const std::uint8_t* schedule_ = nullptr;
    std::uint32_t styleRow_[17] = {};
    SetUpWorld world_;
    ObjectNpc npc_;
};

TEST_F(ObjectNpcSetUpTest, SetUpTakesTheDefinitionAndTheCurrentStyleWindow) {
    // The hour must be set before setUp, since setUp itself picks the style window.
    at(9);
    ASSERT_TRUE(npc_.setUp(world_, FixedName::fromText("obj_lamp")));
    EXPECT_EQ(world_.renames, (std::vector<std::string>{"obj_inst>obj_lamp"}));
    EXPECT_STREQ(npc_.name.c_str(), "obj_lamp");
    EXPECT_EQ(npc_.objectWord & ObjectNpc::kRowMask, 5u);
    EXPECT_EQ(npc_.look(), 3);
    EXPECT_EQ(npc_.kind(), 4);
    // Stem "f8" plus look 3 as two digits. Only look 1 makes it "f801", the name that goes with
    // the kF801 bit, so the bit is clear here.
    EXPECT_EQ(world_.specs, (std::vector<std::string>{"f803"}));
    EXPECT_EQ(npc_.objectWord & ObjectNpc::kF801, 0u);
    EXPECT_STREQ(npc_.rowName.c_str(), "row_lamp");
    // Window 1 (08:00-12:00) is current at 09:00.
    EXPECT_STREQ(npc_.styleName.c_str(), "st_morning");
    EXPECT_STREQ(npc_.scriptArg.c_str(), "arg_morning");
    EXPECT_EQ(npc_.suspendMode(), 2);
    EXPECT_NE(npc_.objectWord & ObjectNpc::kQuickSuspend, 0u);
    EXPECT_EQ(npc_.motionKind, 2);
    EXPECT_TRUE(world_.motions.empty());  // not shown: no pose motion
    // The script hook ran during set-up, with the default argument the window had not set yet.
    EXPECT_EQ(world_.calls, (std::vector<std::string>{"obj_lamp.chk_lamp()"}));

    // Later the default columns apply; a shown NPC without the style's row reports and keeps no pose.
    at(13);
    // 13:00 lies past the window's end, so every value the window had replaced must go back to its
    // default, the suspend mode and quick-suspend bit included. st_day has no row in this world,
    // so the old row and pose have to be dropped too.
    npc_.flags |= BaseNpc::kShown;
    npc_.refreshStyleWindow(world_);
    EXPECT_STREQ(npc_.styleName.c_str(), "st_day");
    EXPECT_STREQ(npc_.scriptArg.c_str(), "arg_day");
    EXPECT_EQ(npc_.suspendMode(), 0);
    EXPECT_EQ(npc_.objectWord & ObjectNpc::kQuickSuspend, 0u);
    EXPECT_EQ(npc_.styleRow, nullptr);
    EXPECT_EQ(npc_.motionKind, 0);
    // Back in the window, shown: the style's pose motion plays.
    at(10);
    // A motion needs an actor to play on, so the NPC gets a slot before the window is entered
    // again.
    npc_.fieldObject = 4;
    npc_.refreshStyleWindow(world_);
    // Pose kinds count from 1, with 0 for none, so kind 2 plays the second pose motion:
    // kPoseMotion + 2 - 1.
    EXPECT_EQ(world_.motions, (std::vector<std::int32_t>{ObjectNpc::kPoseMotion + 1}));
}

TEST_F(ObjectNpcSetUpTest, AHiddenObjectFollowsItsRowsLookOnceItsSceneObjectIsGone) {
    ASSERT_TRUE(npc_.setUp(world_, FixedName::fromText("obj_lamp")));
    // Forgets the look-up made by setUp, so the single "f801" at the end also proves that the two
    // refused calls looked nothing up.
    world_.specs.clear();
    world_.rowLook = 1;
    // The three calls below clear the obstacles one at a time: first a live scene object on a
    // hidden NPC, then no scene object on a shown NPC, then neither. Changing the spec any earlier
    // would put a new look on an object that is still displayed.
    world_.liveObject = true;
    npc_.followLook(world_);
    EXPECT_EQ(npc_.look(), 3);  // still on screen in the old look
    world_.liveObject = false;
    npc_.flags |= BaseNpc::kShown;
    npc_.followLook(world_);
    EXPECT_EQ(npc_.look(), 3);  // shown: kept
    npc_.flags &= ~BaseNpc::kShown;
    npc_.followLook(world_);
    EXPECT_EQ(npc_.look(), 1);
    EXPECT_NE(npc_.objectWord & ObjectNpc::kF801, 0u);
    EXPECT_EQ(world_.specs, (std::vector<std::string>{"f801"}));
}

TEST_F(ObjectNpcSetUpTest, F801SpecAndAMissingDefinition) {
    ObjectDefinition sign;
    sign.row = 9;
    sign.look = 1;
    sign.spec = FixedName::fromText("f8");
    // Used only because this definition has no style schedule. The name has a row in the world, so
    // the style row is found as well.
    sign.defaultStyle = FixedName::fromText("st_morning");
    world_.definitions["obj_sign"] = sign;
    ASSERT_TRUE(npc_.setUp(world_, FixedName::fromText("obj_sign")));
    EXPECT_NE(npc_.objectWord & ObjectNpc::kF801, 0u);
    EXPECT_STREQ(npc_.styleName.c_str(), "st_morning");  // no schedule: the default style
    EXPECT_NE(npc_.styleRow, nullptr);

    // Bits are set by hand so the check for 0 proves that a failed set-up clears them. Otherwise
    // the NPC would keep the old object's row and suspend state under its new name.
    npc_.objectWord |= ObjectNpc::kQuickSuspend | (3u << ObjectNpc::kSuspendShift);
    // Returns false but still takes the new name. Callers therefore can't read a changed name as a
    // successful set-up.
    EXPECT_FALSE(npc_.setUp(world_, FixedName::fromText("obj_gone")));
    EXPECT_STREQ(npc_.name.c_str(), "obj_gone");
    EXPECT_EQ(npc_.objectWord, 0u);  // row, mode, kind, look and f801 bits cleared
    EXPECT_TRUE(npc_.styleName.isEmpty());
    EXPECT_EQ(npc_.styleRow, nullptr);
}

TEST_F(ObjectNpcSetUpTest, LostItemTakesItsSlotNameAndStopsTheRowTimer) {
    ObjectDefinition drop;
    drop.row = 12;
    drop.spec = FixedName::fromText("f800");
    // The name is built from the drop's slot: 1000 plus slot 2 gives the ending 1002. A definition
    // must exist under exactly that name.
    world_.definitions["pm_faoF99_1002"] = drop;
    DropItem node;
    node.slotWord = 2;
    // Suspend state left by an earlier object in this NPC, which would otherwise carry over and
    // hold back the lost item.
    npc_.objectWord = ObjectNpc::kQuickSuspend | (2u << ObjectNpc::kSuspendShift);
    ASSERT_TRUE(npc_.placeLostItem(world_, &node));
    EXPECT_STREQ(npc_.name.c_str(), "pm_faoF99_1002");
    // The NPC keeps a pointer to the caller's node and no copy, so the node has to outlive its use
    // by the NPC.
    EXPECT_EQ(npc_.lostItem, &node);
    // The timer is stopped by the row of the new definition, 12, so the definition has to be taken
    // before the timer can be stopped.
    EXPECT_EQ(world_.stoppedTimers, (std::vector<std::int32_t>{12}));
    EXPECT_EQ(npc_.objectWord & (ObjectNpc::kQuickSuspend | (7u << ObjectNpc::kSuspendShift)), 0u);
}

TEST_F(ObjectNpcSetUpTest, ResetRenamesBackAndClearsTheStepBits) {
    ASSERT_TRUE(npc_.setUp(world_, FixedName::fromText("obj_lamp")));
    npc_.placed = true;
    // All the bits of interest are raised first, kModeA among them, so the checks below separate
    // what reset clears from what it must leave alone.
    npc_.flags |= 0x3fu | BaseNpc::kTimedMotion | BaseNpc::kAltSearch | BaseNpc::kModeA | BaseNpc::kModeB;
    npc_.motionTask = 3;
    npc_.reset(world_);
    EXPECT_FALSE(npc_.placed);
    EXPECT_STREQ(npc_.name.c_str(), "obj_inst");
    // The rename runs from the current name to the applied one, the reverse of what setUp did.
    EXPECT_EQ(world_.renames.back(), "obj_lamp>obj_inst");
    EXPECT_EQ(npc_.flags & (0x3fu | BaseNpc::kTimedMotion | BaseNpc::kAltSearch | BaseNpc::kModeB), 0u);
    EXPECT_NE(npc_.flags & BaseNpc::kModeA, 0u);  // bit 10 is kept
    EXPECT_EQ(npc_.motionTask, -1);
    // Not renamed: nothing to rename back.
    world_.renames.clear();
    // The names are equal after the first reset, so a second one is harmless and sends no rename
    // to the world.
    npc_.reset(world_);
    EXPECT_TRUE(world_.renames.empty());
}

TEST_F(ObjectNpcSetUpTest, RebindRemovesTheInterestPointsAndSetsUpAgain) {
    MissionNpcManager manager;
    // The manager needs the world before rebind, because the removed interest points are checked
    // in the world's own list.
    manager.attach(nullptr, &world_);
    ASSERT_TRUE(npc_.setUp(world_, FixedName::fromText("obj_lamp")));
    npc_.placed = true;
    world_.interestPosts.clear();
    world_.renames.clear();
    npc_.rebind(manager, world_);
    // An object can post two interest points, one under its own name and one with "a" added. Both
    // are removed, whether or not they were posted.
    EXPECT_EQ(world_.interestPosts, (std::vector<std::string>{"-obj_lamp", "-obj_lampa"}));
    // The NPC already has this name, so the rename leads from the name to itself. It still shows
    // that set-up ran a second time, as does the second spec look-up.
    EXPECT_EQ(world_.renames, (std::vector<std::string>{"obj_lamp>obj_lamp"}));
    EXPECT_EQ(world_.specs.size(), 2u);
    manager.attach(nullptr, nullptr);
}

TEST_F(ObjectNpcSetUpTest, ScriptHookRules) {
    // Outside the window, so setUp leaves "arg_day" as the argument. The direct calls below pass
    // it on, unlike the call made inside setUp.
    at(13);
    ASSERT_TRUE(npc_.setUp(world_, FixedName::fromText("obj_lamp")));
    // Either condition alone must silence the hook, and only the row with both off makes the call.
    struct Case {
        const char* what;
        bool operation, blocked;
        bool called;
    } cases[] = {{"called", false, false, true}, {"under an operation", true, false, false},
                 {"scripts blocked", false, true, false}};
    for (const Case& c : cases) {
        world_.calls.clear();
        world_.underOperation = c.operation;
        world_.blocked = c.blocked;
        npc_.runScriptHook(world_);
        EXPECT_EQ(world_.calls, c.called ? std::vector<std::string>{"obj_lamp.chk_lamp(arg_day)"}
                                         : std::vector<std::string>{})
            << c.what;
    }
    // Without a style schedule there is nothing to call.
    world_.calls.clear();
    world_.underOperation = world_.blocked = false;
    // The method name comes from the schedule's sCheckScript column, so with no schedule the hook
    // must return before reading it.
    npc_.styleSchedule = nullptr;
    npc_.runScriptHook(world_);
    EXPECT_TRUE(world_.calls.empty());
}

TEST_F(ObjectNpcSetUpTest, ReadinessOfObjectAndLostItemNames) {
    world_.usedNames = {"obj_lamp", "pm_faoF99_1003"};
    EXPECT_FALSE(ObjectNpc::isObjectNameFree(world_, FixedName::fromText("obj_lamp")));
    EXPECT_TRUE(ObjectNpc::isObjectNameFree(world_, FixedName::fromText("obj_sign")));
    // Slot 3 is checked under the name ending in 1003, by the same 1000-plus-slot rule that
    // placeLostItem uses.
    EXPECT_FALSE(ObjectNpc::isLostItemNameFree(world_, 3));
    EXPECT_TRUE(ObjectNpc::isLostItemNameFree(world_, 4));
}

// The first fourteen columns take a full word each, words 0 to 13. The bit columns from u5Sound to
// u1CallBox add up to 32 bits and fill word 14. The next four use 28 bits of word 15, so the last
// eight-bit column starts word 16, which makes 17 words. Adding or moving a column shifts the rows
// the tests build.
const std::vector<std::string> kStyleColumns = {
    "sCinema", "iW1", "sInterest1", "sInterest2", "iW4", "iW5", "iW6", "iW7", "iW8", "fValue", "iW10",
    "sCall1", "sCall2", "sCall3", "u5Sound", "u4Pose", "u1Pad", "u1ActionBox", "u8FirstUnits", "u4FirstTenths",
    "u8SecondUnits", "u1CallBox", "u4SecondTenths", "u8CallFirstUnits", "u8CallFirstTenths", "u8CallSecondUnits",
    "u8CallSecondTenths"};

// Adds a manager with its cinema pools and builds style rows from text, so that refreshStyle can
// be tested on rows given to the NPC directly, without a schedule or an hour.
class ObjectNpcStyleTest : public ObjectNpcSetUpTest {
protected:
    // Builds a one-row sheet from the columns the test names; an empty argument gives a row that
    // sets none. Each call needs its own sheet name, so the counter goes up while the text is
    // written and the same number is used again, less one, when the sheet is added.
    const std::uint8_t* style(const std::string& keyed) {
        std::string text = "sheet t_faostyle" + std::to_string(sheets_++) + "\nversion 1\n";
        for (const std::string& c : kStyleColumns) text += "field " + c + "\n";
        text += "keyed st " + keyed + "\n";
        std::vector<const char*> descriptors;
        for (const std::string& c : kStyleColumns) descriptors.push_back(c.c_str());
        std::vector<ds::FieldLayout> layout(kStyleColumns.size());
        const std::int32_t words =
            ds::parseFieldLayouts(descriptors.data(), std::uint32_t(descriptors.size()), layout.data());
        EXPECT_EQ(words, 17);
        const ds::Datasheet* sheet = field::test::addTextSheet(
            text, ("t_faostyle" + std::to_string(sheets_ - 1)).c_str(), std::uint32_t(words) * 4);
        return sheet != nullptr ? sheet->findRecord(FixedName::fromText("st")) : nullptr;
    }
    // Makes the NPC look shown in slot 4 and swaps its row, without touching the cinemas, the
    // emitter or the other things it holds. The next refreshStyle has to work out the difference.
    // It also sets kShown each time it is called.
    void show(const std::uint8_t* row) {
        npc_.flags |= BaseNpc::kShown;
        npc_.fieldObject = 4;
        npc_.styleRow = row;
        npc_.matrix.setIdentity();
        npc_.matrix[3] = {7.0f, 0.0f, 0.0f, 1.0f};
    }
    void SetUp() override {
        ObjectNpcSetUpTest::SetUp();
        // The manager passes cinema calls on to the attached world, so this must come before any
        // style is refreshed.
        manager_.attach(nullptr, &world_);
        // One cinema per kind, named after the kind's number: tr0 for Action, tr1 for ActionBox,
        // tr2 for Treasure and tr4 for CallBackBox. The names in the log therefore tell which pool
        // was used.
        for (NpcCinemaKind k : {NpcCinemaKind::Action, NpcCinemaKind::ActionBox, NpcCinemaKind::Treasure,
                                NpcCinemaKind::CallBack, NpcCinemaKind::CallBackBox})
            manager_.registerCinema(k, FixedName::fromText(("tr" + std::to_string(int(k))).c_str()));
        npc_.name = FixedName::fromText("obj_lamp");
    }
    void TearDown() override {
        // Drops the manager's pointer to the world before the rest is torn down.
        manager_.attach(nullptr, nullptr);
        ObjectNpcSetUpTest::TearDown();
    }
    MissionNpcManager manager_;
    std::int32_t sheets_ = 0;
};

TEST_F(ObjectNpcStyleTest, ActionCinemaSizedOnceSwappedOnTheBoxBitAndGivenBack) {
    world_.talkableRow = true;
    show(style("sCinema=cn_shop fValue=1.5 u8FirstUnits=2 u4FirstTenths=5"));
    npc_.refreshStyle(manager_, world_);
    npc_.refreshStyle(manager_, world_);  // unchanged sizes: no second sizing
    // Units and tenths join to 2 + 5/10 = 2.5, and the second size, left unset, becomes 2.0. Both
    // refreshes together log one attach and one sizing.
    EXPECT_EQ(world_.cinemas, (std::vector<std::string>{"+tr0", "tr0 cyl 25x20"}));
    // One entry after two refreshes: an unchanged value is not sent again.
    EXPECT_EQ(world_.interactions, (std::vector<float>{1.5f}));
    // The box bit swaps the borrowed cinema between pools; a box's unset depth is 3.0.
    show(style("sCinema=cn_shop fValue=1.5 u1ActionBox=1"));
    // A cinema belongs to the pool of its shape, so a new shape can't be had by resizing. The
    // cylinder is given back before the box is borrowed.
    npc_.refreshStyle(manager_, world_);
    EXPECT_EQ(world_.cinemas, (std::vector<std::string>{"+tr0", "tr0 cyl 25x20", "-tr0", "+tr1", "tr1 box 30x30"}));
    EXPECT_EQ(manager_.usedCinemas(NpcCinemaKind::Action).count, 0);
    EXPECT_EQ(manager_.usedCinemas(NpcCinemaKind::ActionBox).count, 1);
    // Suspend mode 1 drops the cinema.
    npc_.objectWord |= 1u << ObjectNpc::kSuspendShift;
    // The suspend mode was 0, so the bit added above makes it exactly 1. The row still names a
    // cinema, which shows that the mode overrules the row.
    npc_.refreshStyle(manager_, world_);
    EXPECT_EQ(world_.cinemas.back(), "-tr1");
    EXPECT_EQ(npc_.actionCinema, nullptr);
    EXPECT_EQ(manager_.usedCinemas(NpcCinemaKind::ActionBox).count, 0);
}

TEST_F(ObjectNpcStyleTest, ARenamedRowTakesItsStyleScheduleOnce) {
    ASSERT_TRUE(npc_.setUp(world_, FixedName::fromText("obj_lamp")));
    world_.currentRowName = "row_lamp";  // as set up: nothing to take
    // The NPC was never shown in this test, so the row name is compared even for a hidden object.
    npc_.refreshStyle(manager_, world_);
    EXPECT_TRUE(world_.taken.empty());
    world_.currentRowName = "row_lamp_night";
    npc_.refreshStyle(manager_, world_);
    // The first refresh stored the new row name, so this one sees no difference and takes nothing.
    // Without that step the schedule would be taken again each frame.
    npc_.refreshStyle(manager_, world_);
    EXPECT_EQ(world_.taken, (std::vector<std::string>{"row_lamp_night"}));
    EXPECT_STREQ(npc_.rowName.c_str(), "row_lamp_night");
}

TEST_F(ObjectNpcStyleTest, TreasureCallBackSoundAndInterestPoints) {
    // Only a pointer that isn't null is needed, so that the interest name counts as known.
    world_.interestRows["it_fire"] = reinterpret_cast<const std::uint8_t*>("row");
    // The cinema name "_sys_drop_item" sends the request to the treasure pool instead of the
    // action pool. sCall2 asks for a call-back cinema, and u1CallBox picks its box form.
    show(style("sCinema=_sys_drop_item sCall2=cb_open u1CallBox=1 u8CallFirstUnits=4 u5Sound=3 "
               "sInterest2=it_fire u1ActionBox=1"));
    npc_.refreshStyle(manager_, world_);
    EXPECT_NE(npc_.treasureCinema, nullptr);
    EXPECT_EQ(npc_.actionCinema, nullptr);
    EXPECT_NE(npc_.callBackCinema, nullptr);
    // The treasure is a cylinder even with the box bit; the call-back box is 4.0 x 2.0 x 3.0.
    EXPECT_EQ(world_.cinemas, (std::vector<std::string>{"+tr2", "tr2 cyl 30x20", "+tr4", "tr4 box 40x30"}));
    EXPECT_EQ(world_.sounds, (std::vector<std::string>{"+3", "@63:7"}));
    // The second interest point is posted under the object's name plus "a". It is removed first,
    // so a repeated post can't leave two behind.
    EXPECT_EQ(world_.interestPosts, (std::vector<std::string>{"-obj_lampa", "+obj_lampa"}));
    // A new sound id replaces the emitter; no names give everything back.
    show(style("u5Sound=5"));
    npc_.refreshStyle(manager_, world_);
    // The old node goes back before the new one is asked for, so a change of sound never holds two
    // nodes at once.
    EXPECT_EQ(world_.sounds, (std::vector<std::string>{"+3", "@63:7", "-63", "+5", "@65:7"}));
    EXPECT_EQ(npc_.treasureCinema, nullptr);
    EXPECT_EQ(npc_.callBackCinema, nullptr);
    EXPECT_EQ(world_.interestPosts.back(), "-obj_lampa");
    show(style("sCinema=cn_x"));
    npc_.refreshStyle(manager_, world_);
    EXPECT_EQ(world_.sounds.back(), "-65");
    EXPECT_EQ(npc_.soundEmitter, -1);
    // A sound the pool gives no node is asked for once, not every frame it stays shown.
    world_.silentSound = 9;
    // The pool will answer -1 for this id. The NPC has to remember which sound it asked for and
    // not just whether it has a node, or the second refresh would ask again.
    world_.sounds.clear();
    show(style("u5Sound=9"));
    npc_.refreshStyle(manager_, world_);
    npc_.refreshStyle(manager_, world_);
    EXPECT_EQ(world_.sounds, std::vector<std::string>{"+9"});
    EXPECT_EQ(npc_.soundEmitter, -1);
    show(style(""));
    npc_.refreshStyle(manager_, world_);
    EXPECT_EQ(world_.sounds, std::vector<std::string>{"+9"});  // nothing to give back
    // Hidden: nothing changes.
    npc_.flags &= ~BaseNpc::kShown;
    show(style(""));
    // show has just set kShown again, so the bit must be cleared after it for the refresh to see a
    // hidden NPC.
    npc_.flags &= ~BaseNpc::kShown;
    const std::size_t before = world_.cinemas.size();
    npc_.refreshStyle(manager_, world_);
    EXPECT_EQ(world_.cinemas.size(), before);
}

}  // namespace
}  // namespace vireo::field::ai
