// Body-part characters and additional parts over spec rows written by vireo-pack's sheet
// writer: reading the parts, registering and releasing sections, the span clip's categories
// and the debug table.
#include <app/common/battle/chara/BattleChara.h>
#include <app/common/battle/main/BattleMain.h>
#include <app/common/db/battle/DatabaseBattleState.h>
#include <gtest/gtest.h>

#include <string>

#include "../../db/DbSheetFixture.h"

namespace vireo::battle::test {
namespace {

using db::test::addSheet;
using db::test::count;
using db::test::name;

// Fixture for tests that run against a small spec sheet and state sheet and a fresh battle each
// time. Characters come from make() or withSpec(); since the battle creates them, tests hold plain
// pointers and delete nothing themselves.
class SectionTest : public db::test::DbSheetTest {
protected:
    void SetUp() override {
        DbSheetTest::SetUp();
        // Spec rows the tests pick by name. Kind 4 rows are bodies that list their parts in
        // numbered entries, kind 5 rows are skins and kind 6 rows are breakable parts with their
        // own HP. "bad" has kind 1, which is not accepted as an additional part, and "kept" sets
        // only u1NoHide.
        addSheet("r_bt_chspec",
                 {{"body", {{"u4PartCharKind", "4"}, {"s16PartCharSpec1", "skinA"}, {"s16PartCharSpec1", "skinA"},
                            {"s8PartCharSpec2", "armR"}, {"s8PartCharSpec3", "armL"}, {"s8PartCharSpec5", "skinB"},
                            {"sBrkDefState", "st_def"}, {"sBrkState1", "st_b1"}}},
                  {"seven", {{"u4PartCharKind", "4"}, {"s16PartCharSpec1", "skinA"}, {"s8PartCharSpec2", "skinA"},
                             {"s8PartCharSpec3", "skinA"}, {"s8PartCharSpec4", "skinA"}, {"s8PartCharSpec5", "skinA"},
                             {"s8PartCharSpec6", "skinA"}, {"s8PartCharSpec7", "bad"}}},
                  {"skinA", {{"u4PartCharKind", "5"}}},
                  {"skinB", {{"u4PartCharKind", "5"}}},
                  {"armR", {{"u4PartCharKind", "6"}, {"u24MaxHp", "500"}, {"sBrkDefState", "st_arm"}}},
                  {"armL", {{"u4PartCharKind", "6"}, {"u24MaxHp", "300"}, {"sBrkState1", "st_arm1"}, {"sBrkDefState", "st_arm"}}},
                  {"bad", {{"u4PartCharKind", "1"}}},
                  {"kept", {{"u1NoHide", "1"}}}});
        addSheet("r_bt_state", {{"st_def", {}}, {"st_b1", {}}, {"st_arm", {}}, {"st_arm1", {}}, {"st_clip", {}}});
        // The sheets have to be added before this lookup, and the lookup runs before the battle is
        // created, so characters find their spec rows from the start.
        db::lookUpResidentDatasheets();
        battle_ = createBattleMain();
    }
    void TearDown() override {
        // The battle goes before the base fixture tears down the sheets under it. The check lets a
        // test destroy the battle itself without a second destroy here.
        if (BattleMain::instance() != nullptr) destroyBattleMain();
        DbSheetTest::TearDown();
    }
    // Creation yields a handle, which is resolved back to the object so tests can reach its
    // fields. The group defaults to 1; DefeatVisibility overrides it with 0 for one case.
    BattleChara* make(std::int32_t group = 1) {
        BattleChara* c = BattleMain::getBattleObject(battle_->createBattleChara())->asBattleChara();
        c->setGroup(group);
        return c;
    }
    // Only points the character at a spec row. The parts in that row are read later, when the test
    // calls setPartKind(4).
    BattleChara* withSpec(const char* spec) {
        BattleChara* c = make();
        c->specHandle.assign(name(spec));
        return c;
    }
    static std::string stateName(const db::BattleStateInfo& s) {
        const FixedName n = s.getStoredName();
        // The stored name is a fixed 16-character field that may be full with no terminator, so
        // the length is bounded before the string is built.
        return std::string(n.chars, strnlen(n.chars, 16));
    }
    BattleMain* battle_ = nullptr;
};

TEST_F(SectionTest, AdditionalPartsStopAtTheFirstEmptyEntryAndKeepTheirHp) {
    BattleChara* c = withSpec("body");
    c->setPartKind(4);
    // Entries 1-3 are set, 4 is empty: entry 5 is never read.
    EXPECT_EQ(c->skinCount, 1u);
    // "body" gives one skin (skinA) and two breakable parts (armR, armL). additionalParts counts
    // from 0 while the spec entries count from 1, so entry 3 is found at additionalParts[2].
    EXPECT_EQ(c->breakableCount, 2u);
    EXPECT_EQ(c->additionalParts[0].type, 1u);
    EXPECT_EQ(c->additionalParts[1].type, 2u);
    EXPECT_EQ(c->additionalParts[2].type, 2u);
    // The index counts within the part's own type: armL is the third part but the second breakable
    // one, so it is 1 and leads to breakableParts[1] with its 300 HP.
    EXPECT_EQ(c->additionalParts[2].index, 1u);
    EXPECT_EQ(c->additionalParts[3].type, 0u);
    EXPECT_EQ(c->additionalParts[4].type, 0u);
    EXPECT_EQ(c->breakableParts[1].hp, 300);
    // Damage one part and read the spec again: the second read must keep 120 and not refill it to
    // the row's 500.
    c->breakableParts[0].hp = 120;
    c->setPartKind(4);
    EXPECT_EQ(c->breakableParts[0].hp, 120);
    EXPECT_EQ(c->breakableParts[1].hp, 300);
    EXPECT_EQ(c->getPartKind(), 0);  // kind 4 leaves the kind field alone

    captureReports();
    BattleChara* s = withSpec("seven");
    s->setPartKind(4);
    // Six entries are valid skins. The seventh names the kind 1 row, so it is reported once and
    // its slot stays at type 0.
    EXPECT_EQ(s->skinCount, 6u);
    EXPECT_EQ(s->additionalParts[6].type, 0u);
    EXPECT_EQ(count(reports(), "無効な部位キャラ設定です"), 1u);
    // The same row read as a skin's own spec is reported too, because it lists skins among its
    // parts.
    s->setPartKind(5);
    EXPECT_EQ(count(reports(), "本体スペックの部位設定にスキンが設定されています"), 1u);
}

TEST_F(SectionTest, PartKindsAndFlag37) {
    BattleChara* c = make();
    // The order alternates between kinds that set flag 37 (2 and 3) and kinds that clear it (0 and
    // 1), so each step on the same character has to change the flag.
    struct Case {
        std::int32_t kind, stored;
        bool flag37;
    } cases[] = {{2, 2, true}, {0, 0, false}, {3, 3, true}, {1, 1, false}};
    for (const Case& k : cases) {
        c->setPartKind(k.kind);
        EXPECT_EQ(c->getPartKind(), k.stored);
        EXPECT_EQ(c->testFlag(37) != 0, k.flag37) << k.kind;
    }
    // After the last case, kind 1, link slot 0 holds the character's own handle. Parts are
    // therefore linked from slot 1 on.
    EXPECT_EQ(c->linkHandles[0], c->getHandle());
}

TEST_F(SectionTest, RegistrationAndRelease) {
    BattleChara* body = make();
    body->setPartKind(1);
    body->setFlag(123);
    BattleChara* a = make();
    a->setPartKind(2);
    BattleChara* b = make();
    b->setPartKind(3);
    BattleChara* dead = make();
    dead->setPartKind(2);
    // Flag 4 is set before registration, so this part is counted as a section but not as a living
    // one.
    dead->setFlag(4);
    captureReports();
    body->registerChildSection(3, a->getHandle());
    // Slot 3 is already taken by the first part. The clash is reported, yet the newcomer still
    // takes the slot.
    body->registerChildSection(3, b->getHandle());
    body->registerChildSection(5, dead->getHandle());
    EXPECT_EQ(count(reports(), "部位キャラ番号が重複しています"), 1u);
    EXPECT_EQ(body->linkHandles[3], b->getHandle());
    // Counter 0 is the total, 1 counts kind 2 parts, 2 counts kind 3 parts and 3 counts living
    // ones. Three registrations give 3 in total: two of kind 2, one of kind 3.
    EXPECT_EQ(body->sectionCount(0), 3);
    EXPECT_EQ(body->sectionCount(1), 2);
    EXPECT_EQ(body->sectionCount(2), 1);
    EXPECT_EQ(body->sectionCount(3), 2);  // the defeated part does not live
    EXPECT_EQ(b->getPartNumber(), 3);
    // The body had flag 123 set before registration, and the part picks it up when it is
    // registered.
    EXPECT_NE(b->testFlag(123), 0);
    b->parentHandle = a->parentHandle = dead->parentHandle = body->getHandle();
    // The replaced part is not in its slot any more.
    body->_procOnReleaseChildSection(a->getHandle());
    EXPECT_EQ(count(reports(), "子セクション登録なし"), 1u);
    BattleChara* plain = make();
    // A part number of -1 gives a different report from a numbered part whose slot holds someone
    // else.
    plain->setPartNumber(-1);
    body->_procOnReleaseChildSection(plain->getHandle());
    EXPECT_EQ(count(reports(), "子セクションでない"), 1u);
    body->_procOnReleaseChildSection(dead->getHandle());
    EXPECT_EQ(body->linkHandles[5], -1);
    // Releasing the defeated part lowers the total from 3 to 2 but leaves the living counter at 2,
    // since that part was never in it.
    EXPECT_EQ(body->sectionCount(0), 2);
    EXPECT_EQ(body->sectionCount(3), 2);
    // The body goes: its parts forget it, and a later release of a part says nothing.
    b->_procOnReleaseParentSection(body->getHandle());
    EXPECT_EQ(b->getPartNumber(), 0);
    EXPECT_EQ(b->parentHandle, -1);
    a->_procOnReleaseParentSection(body->getHandle());
    EXPECT_EQ(count(reports(), "親セクションでない"), 1u);
    EXPECT_TRUE(reports().empty());
}

TEST_F(SectionTest, AMainBodyAsksItsPartsForAnAggressiveActionBeforeItself) {
    BattleChara* body = make();
    body->setPartKind(1);
    BattleChara* a = make();
    a->setPartKind(2);
    BattleChara* b = make();
    b->setPartKind(3);
    body->registerChildSection(2, a->getHandle());
    body->registerChildSection(6, b->getHandle());
    // The body's parts are asked in order: the first linked part owns the action.
    const std::int32_t first = body->createSectionAggressiveAction(4);
    // An assert, because the owner lookup below also answers -1 when nothing is found; a failed
    // creation would otherwise compare equal and pass.
    ASSERT_NE(first, -1);
    EXPECT_EQ(battle_->findAggressiveActionByOwner(a->getHandle(), false), first);
    EXPECT_EQ(battle_->findAggressiveActionByOwner(body->getHandle(), false), -1);
    // A part (or an ordinary character) owns its own.
    const std::int32_t own = b->createSectionAggressiveAction(4);
    ASSERT_NE(own, -1);
    EXPECT_EQ(battle_->findAggressiveActionByOwner(b->getHandle(), false), own);
    // Both actions are handed back by the test before the fixture destroys the battle.
    battle_->releaseAggressiveAction(first, false);
    battle_->releaseAggressiveAction(own, false);
}

TEST_F(SectionTest, SpanCategories) {
    BattleChara* c = withSpec("body");
    c->setPartKind(4);
    ActionPropSpanData data;
    data.index = 0;
    data.stateName = name("st_clip");
    data.enterValue = 5;
    data.leaveValue = -1;
    // The second argument is the category and the last one tells entering from leaving. Category 0
    // raises flag 159 on enter and drops it on leave.
    c->onActionPropSpan(0, 0, data, true);
    EXPECT_NE(c->testFlag(159), 0);
    c->onActionPropSpan(1, 0, data, false);  // skipped
    EXPECT_NE(c->testFlag(159), 0);
    c->onActionPropSpan(0, 0, data, false);
    EXPECT_EQ(c->testFlag(159), 0);
    // What leaving a category 2 span puts back for a slot and break stage. Slot 0 is the body, and
    // slot n is spec entry n. In slot 3, stage 1 gives armL's st_arm1; armR in slot 2 has no stage
    // 1 state, so it falls back to its default, st_arm.
    struct Case {
        std::int32_t slot, stage;
        const char* left;
    } cases[] = {{0, -1, "st_def"}, {0, 1, "st_b1"}, {0, 2, ""}, {2, -1, "st_arm"}, {3, 1, "st_arm1"}, {2, 1, "st_arm"}};
    for (const Case& k : cases) {
        data.index = k.slot;
        c->breakRecord.current = k.stage;
        c->onActionPropSpan(0, 2, data, true);
        EXPECT_EQ(stateName(c->breakRecord.sectionStates[k.slot]), "st_clip");
        c->onActionPropSpan(0, 2, data, false);
        EXPECT_EQ(stateName(c->breakRecord.sectionStates[k.slot]), k.left) << k.slot << " stage " << k.stage;
    }
    // An empty additional slot keeps what it has.
    data.index = 6;
    c->onActionPropSpan(0, 2, data, true);
    c->onActionPropSpan(0, 2, data, false);
    EXPECT_EQ(stateName(c->breakRecord.sectionStates[6]), "st_clip");
    // A slot past the eight is refused.
    captureReports();
    data.index = 12;
    c->onActionPropSpan(0, 2, data, true);
    EXPECT_EQ(count(reports(), "break state slot 12"), 1u);
    // AI values: set, add, -1 leaves alone.
    data.index = 2;
    data.enterValue = 7;
    data.leaveValue = -1;
    c->onActionPropSpan(0, 4, data, true);
    c->onActionPropSpan(0, 4, data, false);
    EXPECT_EQ(c->ai.values[2], 7);
    data.leaveValue = 3;
    // Category 5 adds where category 4 sets: the 7 left by the span above plus 3 makes 10.
    c->onActionPropSpan(0, 5, data, false);
    EXPECT_EQ(c->ai.values[2], 10);
}

TEST_F(SectionTest, DebugTableColumns) {
    BattleChara* c = withSpec("body");
    c->setPartKind(4);
    // The HP row must show the current value, 42, not the 500 from the spec. Skins and empty slots
    // show dashes.
    c->breakableParts[0].hp = 42;
    char lines[24][256];
    const std::int32_t n = c->buildAdditionalPartsLines(lines, 24);
    // The full table is 23 lines, one less than the buffer holds. An assert, since the lines read
    // below exist only if they were written.
    ASSERT_EQ(n, 23);
    EXPECT_STREQ(lines[0], "spec [skinA][armR][armL][--][--][--][--][--]");
    EXPECT_STREQ(lines[1], "TYPE [SK][BR][BR][--][--][--][--][--]");
    EXPECT_STREQ(lines[2], "HP [--][42][300][--][--][--][--][--]");
    // rfind from position 0 is a starts-with check; the rest of the line is left open.
    EXPECT_EQ(std::string(lines[3]).rfind("param16 [", 0), 0u);
    // With room for two lines the builder stops there and returns the number written, not the
    // number it would need.
    EXPECT_EQ(c->buildAdditionalPartsLines(lines, 2), 2);
}

}  // namespace
}  // namespace vireo::battle::test

namespace vireo::battle::test {
namespace {

TEST_F(SectionTest, TheBattleReleasesBodiesAndPartsQuietly) {
    BattleChara* body = make();
    body->setPartKind(1);
    BattleChara* parts[2] = {make(), make()};
    for (std::int32_t i = 0; i < 2; ++i) {
        parts[i]->setPartKind(2);
        parts[i]->parentHandle = body->getHandle();
        // Slots 1 and 2, as slot 0 belongs to the body itself. The link back through parentHandle
        // is set by hand above; both directions are needed for a release from either side.
        body->registerChildSection(i + 1, parts[i]->getHandle());
    }
    // A part goes first: the body's registry drops it.
    battle_->releaseBattleChara(parts[1]->getHandle());
    EXPECT_EQ(body->linkHandles[2], -1);
    EXPECT_EQ(body->sectionCount(0), 1);
    captureReports();
    // Then the body: its remaining part forgets it and later goes without a report.
    battle_->releaseBattleChara(body->getHandle());
    EXPECT_EQ(parts[0]->getPartNumber(), 0);
    EXPECT_EQ(parts[0]->parentHandle, -1);
    battle_->releaseBattleChara(parts[0]->getHandle());
    EXPECT_TRUE(reports().empty()) << reports();
}

TEST_F(SectionTest, LivingSectionsCountDownToTheBodysDefeat) {
    for (const char* spec : {"body", "kept"}) {
        BattleChara* body = withSpec(spec);
        body->setPartKind(1);
        BattleChara* a = make();
        BattleChara* b = make();
        body->registerChildSection(1, a->getHandle());
        body->registerChildSection(2, b->getHandle());
        // Without these links the parts would count as strangers, and the defeat calls below could
        // stop the program.
        a->parentHandle = b->parentHandle = body->getHandle();
        EXPECT_EQ(body->sectionCount(3), 2);
        body->onChildDefeated(a->getHandle());
        EXPECT_EQ(body->testFlag(4), 0);
        // The revival takes the living count from 1 back to 2, so it needs both defeats that
        // follow to reach 0 and bring the body down.
        body->onChildRevived(a->getHandle());
        body->onChildDefeated(a->getHandle());
        body->onChildDefeated(b->getHandle());
        EXPECT_EQ(body->sectionCount(3), 0);
        EXPECT_NE(body->testFlag(4), 0) << spec;
        // Both bodies get flag 4, but the one whose spec sets u1NoHide asks for no death effect.
        EXPECT_EQ(body->deathEffectRequests, std::string(spec) == "kept" ? 0 : 1) << spec;
    }
}

TEST_F(SectionTest, PartLinksToStrangersStopTheProgram) {
    // The threadsafe style runs each death check in a freshly started process instead of a bare
    // fork, which matters if the program has other threads running.
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    BattleChara* body = make();
    BattleChara* stranger = make();
    EXPECT_DEATH(body->onChildDefeated(stranger->getHandle()), "not a part");
    EXPECT_DEATH(body->onChildRevived(stranger->getHandle()), "not a part");
    EXPECT_DEATH(stranger->onParentDefeated(body->getHandle()), "body");
    // 0 clears slots 1 to 4 together and 1 to 4 clear one slot each, so 5 is the first value out
    // of range.
    EXPECT_DEATH(body->clearBreakValues(5), "0..4");
}

TEST_F(SectionTest, APartOfKindTwoDiesWithItsBody) {
    BattleChara* body = make();
    BattleChara* two = make();
    BattleChara* three = make();
    two->setPartKind(2), three->setPartKind(3);
    // Both need the link to the body, because a character without it stops the program in
    // onParentDefeated. Only the part kind then decides who dies.
    two->parentHandle = three->parentHandle = body->getHandle();
    two->onParentDefeated(body->getHandle());
    three->onParentDefeated(body->getHandle());
    EXPECT_NE(two->testFlag(4), 0);
    EXPECT_EQ(three->testFlag(4), 0);
}

TEST_F(SectionTest, DefeatVisibility) {
    // One row per deciding factor: the u1NoHide spec, group 0, a body with a living part, a body
    // with none left, and an ordinary character. The first three clear both outputs, and only the
    // first two also set flag 42.
    struct Case {
        const char* spec;
        std::int32_t group, partKind, living;
        std::int32_t keep, hide;
        bool flag42;
    } cases[] = {
        {"kept", 1, 0, 0, 0, 0, true},  {"body", 0, 0, 0, 0, 0, true}, {"body", 1, 1, 1, 0, 0, false},
        {"body", 1, 1, 0, 1, 1, false}, {"body", 1, 0, 0, 1, 1, false},
    };
    for (const Case& k : cases) {
        BattleChara* c = withSpec(k.spec);
        c->setGroup(k.group);
        c->setPartKindField(k.partKind);
        if (k.living != 0) {
            BattleChara* part = make();
            c->registerChildSection(1, part->getHandle());
        }
        // Both start at 1, so a case that expects 0 proves that the call wrote them.
        std::int32_t keep = 1, hide = 1;
        c->decideDefeatVisibility(&keep, &hide);
        EXPECT_EQ(keep, k.keep) << k.spec << " " << k.group;
        EXPECT_EQ(hide, k.hide) << k.spec << " " << k.group;
        EXPECT_EQ(c->testFlag(42) != 0, k.flag42) << k.spec << " " << k.group;
    }
}

TEST_F(SectionTest, BreakablePartsRestoreAndAnswerTheirState) {
    BattleChara* c = withSpec("body");
    c->setPartKind(4);
    captureReports();
    // The argument indexes breakableParts, not the spec entries: 0 is armR, which goes from 0 back
    // to its 500 HP without a report.
    c->breakableParts[0].hp = 0;
    c->restoreBreakablePart(0);
    EXPECT_EQ(c->breakableParts[0].hp, 500);
    EXPECT_EQ(reports(), "");
    // HP above 0 is reported, but the part is still refilled, from 10 to 300.
    c->breakableParts[1].hp = 10;
    c->restoreBreakablePart(1);
    EXPECT_EQ(count(reports(), "HPが0でない破壊部位を復活させようとしています"), 1u);
    EXPECT_EQ(c->breakableParts[1].hp, 300);

    EXPECT_EQ(c->getBreakablePartState(1), -1);  // a skin
    // Here the argument is the spec entry, counted from 1, so 3 is armL. A skin or an empty entry
    // within 1 to 8 answers -1 quietly; 0 and 9 answer -1 with a report.
    EXPECT_EQ(c->getBreakablePartState(3), 1);
    EXPECT_EQ(c->getBreakablePartState(8), -1);
    EXPECT_EQ(reports(), "");
    for (std::int32_t slot : {0, 9}) {
        EXPECT_EQ(c->getBreakablePartState(slot), -1);
        // Expecting exactly 1 on both passes works because reading the reports also empties them.
        EXPECT_EQ(count(reports(), "破壊可のうパーツの指定時に、不正な数が指定されました"), 1u) << slot;
    }
}

TEST_F(SectionTest, BreakValuesClearAndBrokenState) {
    BattleChara* c = make();
    for (BreakSlot& slot : c->breakRecord.slots) slot.value = 7.0f;
    c->breakRecord.setTotal(9.0f);
    // The argument counts from 1, so 2 clears slots[1] and leaves its neighbour at 7.
    c->clearBreakValues(2);
    EXPECT_EQ(c->breakRecord.slots[1].value, 0.0f);
    EXPECT_EQ(c->breakRecord.slots[0].value, 7.0f);
    c->clearBreakValues(0);
    for (std::int32_t i = 0; i < 4; ++i) EXPECT_EQ(c->breakRecord.slots[i].value, 0.0f) << i;
    EXPECT_EQ(c->breakRecord.slots[4].value, 7.0f);  // slot 5 stays
    EXPECT_EQ(c->breakRecord.total, 0.0f);

    EXPECT_FALSE(c->isBroken(true));
    // The fifth slot counts only when the caller passes true, and only while groggy; once
    // exhausted it no longer counts.
    c->breakRecord.slots[4].status = BreakSlot::kGroggy;
    EXPECT_FALSE(c->isBroken(false));
    EXPECT_TRUE(c->isBroken(true));
    c->breakRecord.slots[4].status = BreakSlot::kExhausted;
    EXPECT_FALSE(c->isBroken(true));
    // A current break stage makes the character broken whatever the argument.
    c->breakRecord.current = 2;
    EXPECT_TRUE(c->isBroken(false));
}

TEST_F(SectionTest, SectionsPastTheStateSlotsAreReportedNotFatal) {
    BattleChara* c = withSpec("body");
    c->setPartKind(4);
    // Counts that outgrow the eight state slots (both come from the spec).
    c->skinCount = 6;
    c->breakRecord.slots[0].priority = 1;  // a used slot: the states are pointed
    captureReports();
    // Six skins and two breakable parts, plus slot 0 for the body, want nine states where there
    // are eight. The surplus is reported, and the body's own state is still filled in.
    c->refreshBreakSectionStates(true, true);
    EXPECT_EQ(count(reports(), "部位の数が多すぎます(8)"), 1u);
    EXPECT_EQ(stateName(c->breakRecord.sectionStates[0]), "st_def");
}

}  // namespace
}  // namespace vireo::battle::test
