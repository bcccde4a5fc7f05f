// The damage-source commands over real rows: creation by label at once or after the row's start
// delay with the settings of the last operand, sub-sources of a parent, removal, and the finish
// that releases every live source.
#include <app/common/battle/script/BattleApiQueue.h>
#include <app/common/battle/main/BattleCommand.h>
#include <app/common/battle/damage/BattleDamageSource.h>

#include <cstring>

#include "../DamageSourceFixture.h"

namespace vireo::battle::test {
namespace {

using db::test::count;

// Operand words are integers, so a float travels as its raw bits. The memcpy keeps the pattern
// without a conversion: 0.5f becomes 0x3f000000, where a cast would give 0 and lose the factor.
std::int32_t floatWord(float f) {
    std::int32_t w = 0;
    std::memcpy(&w, &f, sizeof w);
    return w;
}

// Drives the commands through the battle's own queues instead of calling the handlers. The base
// SetUp must run first, because flag 5 is set on the battle_ that the base fixture holds.
class DamageSourceCommandsTest : public DamageSourceTest {
protected:
    void SetUp() override {
        DamageSourceTest::SetUp();
        battle_->setFlag(5, true);
    }
    // Lays out the operands that kinds 5, 6 and 7 share. For 5 and 6, words 0 to 2 are owner,
    // target and creation byte. Kind 7 takes the parent in word 0 and keeps a fallback owner and
    // target in words 2 and 3. Operand 2 is left at its default, so no ability name comes from
    // here.
    BattleCommandOperands ops(std::int32_t w0, std::int32_t w1, std::int32_t w2, std::int32_t w3, const char* label,
                              std::int32_t noCollision = 0, std::int32_t user = 0, float factor = 1.0f) {
        BattleCommandOperands o;
        o.op[0] = BattleCommandValue::words(w0, w1, w2, w3);
        o.op[1] = BattleCommandValue::name(name(label));
        o.op[3] = BattleCommandValue::words(noCollision, user, floatWord(factor));
        return o;
    }
    // Runs the timed queue at the battle time now.
    void run(std::int32_t now) {
        // The clock is assigned, not advanced, and frame() is not called. A test can therefore
        // stay on one millisecond, or stop just short of a command's due time.
        battle_->battleTimeMs = now;
        battle_->runTimedCommands();
    }
    // Returns the first entry of the list and does not check that it stands alone. It is null on
    // an empty list, so callers assert the count before they follow the pointer.
    BattleDamageSource* only() {
        BattleObject* o = battle_->damageSourceList.first;
        return o != nullptr ? o->asBattleDamageSource() : nullptr;
    }
};

TEST_F(DamageSourceCommandsTest, ByLabelAtOnceOrAfterTheRowsStartDelay) {
    rows({{"now", {}}, {"late", {{"i16Delay", "30"}}}, {"early", {{"i16Delay", "-4"}}}});
    const std::int32_t owner = chara(0);
    const std::int32_t target = chara(1);
    // Each setting gets its own value so that swapped words would show: 3 must reach creationByte,
    // 0x1234 releaseUserData and 0.5 powerScale. The 1 is a switch that raises
    // kCarriedToFollowUps.
    battle_->postTimedCommand(5, 0, ops(owner, target, 3, 0, "now", 1, 0x1234, 0.5f), false);
    run(1000);
    ASSERT_EQ(battle_->damageSourceList.count, 1);
    BattleDamageSource* s = only();
    EXPECT_EQ(s->owner, owner);
    EXPECT_EQ(s->target, target);
    EXPECT_EQ(s->creationByte, 3);
    EXPECT_NE(s->flags & BattleDamageSource::kCarriedToFollowUps, 0u);
    EXPECT_EQ(s->releaseUserData, 0x1234);
    // An exact float comparison is right here, since the bits of 0.5 are copied both ways and no
    // arithmetic touches them.
    EXPECT_EQ(s->powerScale, 0.5f);
    battle_->releaseAllDamageSources();
    // 30 frames at 60 a second: kind 6 is queued 500 ms later and creates the source then.
    battle_->postTimedCommand(5, 0, ops(owner, -1, 0, 0, "late"), false);
    run(1000);
    // The kind 5 command has been consumed and has left a kind 6 in its place. The source list is
    // still empty, but the queue holds one entry again.
    EXPECT_EQ(battle_->damageSourceList.count, 0);
    ASSERT_EQ(battle_->timedCommands.count, 1);
    EXPECT_EQ(battle_->timedCommands.first->kind, 6);
    // One millisecond before the due time of 1000 + 500. Together with the run at 1500 this shows
    // that a command runs when the clock equals its due time, not only once it has passed.
    run(1499);
    EXPECT_EQ(battle_->damageSourceList.count, 0);
    run(1500);
    ASSERT_EQ(battle_->damageSourceList.count, 1);
    EXPECT_EQ(only()->flags & BattleDamageSource::kCarriedToFollowUps, 0u);
    battle_->releaseAllDamageSources();
    // A negative delay runs at once; a label without a row is reported and makes nothing.
    battle_->postTimedCommand(5, 0, ops(owner, -1, 0, 0, "early"), false);
    // Had the delay of -4 been queued like a positive one, a kind 6 entry could remain. The final
    // check on timedCommands covers this case as well.
    run(2000);
    EXPECT_EQ(battle_->damageSourceList.count, 1);
    battle_->releaseAllDamageSources();
    captureReports();
    battle_->postTimedCommand(5, 0, ops(owner, -1, 0, 0, "gone"), false);
    run(2000);
    // The report quotes the label in angle brackets, so the count of one also proves that the name
    // reached the lookup unchanged.
    EXPECT_EQ(count(reports(), "ダメージそーすラベル<gone>が見つかりません"), 1u);
    EXPECT_EQ(battle_->damageSourceList.count, 0);
    // A creation that fails is dropped and not put back for another try.
    EXPECT_EQ(battle_->timedCommands.count, 0);
}

TEST_F(DamageSourceCommandsTest, TheDeferredQueueCreatesAndRemovesUnderTheBattleLock) {
    rows({{"hit", {}}});
    const std::int32_t owner = chara(0);
    // The deferred queue takes no delay, and kind 6 creates the source in the same run.
    battle_->postDeferredCommand(6, ops(owner, -1, 0, 0, "hit"));
    battle_->runDeferredCommands();
    ASSERT_EQ(battle_->damageSourceList.count, 1);
    // The lock count must be back at zero after the run. A handler that left without unlocking
    // would leave it above zero; the same check follows the removal.
    EXPECT_EQ(battle_->lock.lockCount, 0);
    BattleCommandOperands remove;
    // Kind 8 finds its source by handle in operand 0. The count assertion above guarantees that
    // only() is not null here.
    remove.op[0] = BattleCommandValue::integer(only()->handle());
    battle_->postDeferredCommand(8, remove);
    battle_->runDeferredCommands();
    EXPECT_EQ(battle_->damageSourceList.count, 0);
    EXPECT_EQ(battle_->lock.lockCount, 0);
}

TEST_F(DamageSourceCommandsTest, PlacingACharacterTurnsTheStageOrientationInPlace) {
    // The character stands away from both the origin and the stage's position, so a translation
    // taken from either would show in row 3.
    const std::int32_t hero = chara(0, 3.0f, -2.0f);
    const std::int32_t object = get(hero)->sceneObjectHandle;
    // A stage turned a quarter about the vertical axis: a further quarter faces the other way.
    battle_->stageMatrix.makeRotationY(1.5707964f);
    // The stage's translation differs from the character's place on purpose: only the rotation of
    // the stage matrix may reach the character.
    battle_->stageMatrix.setTranslation(Varn::Kiva::Engine::Math::Vector(50.0f, 0.0f, 50.0f, 1.0f));
    BattleCommandOperands o;
    o.op[0] = BattleCommandValue::integer(hero);
    o.op[1] = BattleCommandValue::floating(1.5707964f);
    battle_->postTimedCommand(84, 0, o, false);
    run(10);
    // A reference, so the checks read the matrix as it stands after the command has run.
    const Matrix44& m = scene_.matrices[object];
    // The two quarter turns add up to a half turn: the z axis goes from (0, 0, 1) to (0, 0, -1),
    // the x axis is negated and the y axis stays. The tolerance absorbs the rounding of 1.5707964.
    EXPECT_NEAR(m.row[2].x, 0.0f, 1e-5f);
    EXPECT_NEAR(m.row[2].z, -1.0f, 1e-5f);
    EXPECT_NEAR(m.row[0].x, -1.0f, 1e-5f);
    EXPECT_NEAR(m.row[1].y, 1.0f, 1e-5f);
    EXPECT_FLOAT_EQ(m.row[3].x, 3.0f);  // in place, not at the stage's origin
    EXPECT_FLOAT_EQ(m.row[3].z, -2.0f);
    // A stale handle places nothing.
    const Matrix44 before = m;
    // Keeps the low 16 bits of the character's handle and replaces the bits above them, so a
    // lookup that compared only the low part would wrongly accept it.
    o.op[0] = BattleCommandValue::integer((hero & 0xffff) | 0x7f0000);
    // The angle differs from the first one so that a wrongly accepted command is visible: row[0].x
    // would move from -1 to about -0.48.
    o.op[1] = BattleCommandValue::floating(0.5f);
    battle_->postTimedCommand(84, 0, o, false);
    run(20);
    EXPECT_FLOAT_EQ(scene_.matrices[object].row[0].x, before.row[0].x);
}

TEST_F(DamageSourceCommandsTest, SubSourcesFollowTheirParentOrStandAlone) {
    rows({{"mom", {}}, {"kid", {}}});
    const std::int32_t owner = chara(0);
    const std::int32_t other = chara(0);
    const std::int32_t target = chara(1);
    // The parent gets creation byte 7 and ability "ab", neither of which the command below
    // carries. Finding them on the child proves that they were taken from the parent.
    const std::int32_t mom =
        battle_->createDamageSource(owner, target, -1, name("mom"), name("ab"), 7, -1, nullptr, -1);
    ASSERT_NE(mom, -1);
    // With the parent: its owner, creation byte and ability; the child is linked to it.
    battle_->postTimedCommand(7, 0, ops(mom, owner, other, target, "kid", 0, 9, 2.0f), false);
    run(100);
    ASSERT_EQ(battle_->damageSourceList.count, 2);
    // A new source is appended, so the child is the last entry and its parent the first.
    BattleDamageSource* kid = battle_->damageSourceList.last->asBattleDamageSource();
    EXPECT_EQ(kid->parent, mom);
    // Word 2 of the command names the other character, yet the parent's owner wins while the
    // parent can be resolved.
    EXPECT_EQ(kid->owner, owner);
    EXPECT_EQ(kid->creationByte, 7);
    EXPECT_EQ(kid->abilityLabel, name("ab"));
    // The settings in operand 3 still come from the command: user data 9 and factor 2.0 are
    // applied to the child even though owner and ability are inherited.
    EXPECT_EQ(kid->releaseUserData, 9);
    EXPECT_EQ(kid->powerScale, 2.0f);
    // The link is counted on the parent too. This count is what later holds back the parent's
    // release while a child lives.
    EXPECT_EQ(source(mom)->childLinks, 1);
    battle_->releaseAllDamageSources();
    // Without it: reported, and a plain source of the command's own owner and target.
    captureReports();
    battle_->postTimedCommand(7, 0, ops(mom, owner, other, target, "kid"), false);
    // The handle in word 0 is stale by now, because all sources were released after the first
    // half.
    run(200);
    EXPECT_EQ(count(reports(), "サブダメージそース生成時に親ダメージそースが参照できませんでした<kid>"), 1u);
    ASSERT_EQ(battle_->damageSourceList.count, 1);
    EXPECT_EQ(only()->parent, -1);
    // With no parent to ask, words 2 and 3 supply owner and target, and the parent field stays -1.
    EXPECT_EQ(only()->owner, other);
    EXPECT_EQ(only()->target, target);
}

TEST_F(DamageSourceCommandsTest, RemovalAndTheFinishReleaseSources) {
    rows({{"hit", {}}});
    const std::int32_t owner = chara(0);
    // Two sources with the same owner and label, so the removal can tell them apart only by
    // handle.
    const std::int32_t a = create(owner, -1, "hit");
    const std::int32_t b = create(owner, -1, "hit");
    BattleCommandOperands remove;
    remove.op[0] = BattleCommandValue::integer(a);
    remove.op[1] = BattleCommandValue::integer(0);
    battle_->postTimedCommand(8, 0, remove, false);
    run(10);
    EXPECT_EQ(source(a), nullptr);
    ASSERT_NE(source(b), nullptr);
    battle_->postTimedCommand(8, 0, remove, false);  // stale: nothing
    run(20);
    EXPECT_NE(source(b), nullptr);
    // A parent waiting for its child goes with it: the finish forces every release.
    const std::int32_t kid = create(owner, -1, "hit", b);
    ASSERT_NE(kid, -1);
    battle_->setFlag(41, true);
    // The parent b has a live child, yet both must go within this one call. An ordinary release by
    // label would leave b pending until a later frame.
    battle_->finishBattle();
    EXPECT_EQ(battle_->currentStep(), 25);
    EXPECT_EQ(battle_->damageSourceList.count, 0);
    // Every slot must be back in the pool. An empty list alone would not show a source that was
    // unlinked but never returned.
    EXPECT_EQ(battleDamageSourcePoolFree(), kBattleDamageSourceCount);
    // The owner's reference count must come back to exactly zero. A source released without giving
    // up its reference, or one that gave it up twice, would show here.
    EXPECT_EQ(get(owner)->damageSourceRefs, 0);
}

TEST_F(DamageSourceCommandsTest, FireShootsAQueuedSourceOnceAndReleaseLockedTellsTheFollowingCamera) {
    rows({{"joint", {{"u14DependElemId", "5"}, {"sShotEffectId", "fx_shot"}}}, {"arts", {{"i16SustainFrame", "-1"}}}});
    const std::int32_t owner = chara(0, 1.0f, 1.0f);
    const std::int32_t target = chara(1);
    BattleCommandOperands fire;
    // The "joint" source is created first and shot by the separate kind 14 command, which finds it
    // by handle.
    const std::int32_t h = create(owner, -1, "joint");
    ASSERT_NE(h, -1);
    fire.op[0] = BattleCommandValue::integer(h);
    battle_->postTimedCommand(14, 0, fire, false);
    run(100);
    ASSERT_NE(source(h)->sceneObjectHandle, -1);
    ASSERT_EQ(scene_.effects.size(), 1u);
    // The frame's queued shot is gone, and a second fire does nothing.
    frame();
    // The source already has its scene object, so this second fire must not play the shot effect
    // again; the effect count stays at one.
    battle_->postTimedCommand(14, 0, fire, false);
    run(200);
    EXPECT_EQ(scene_.effects.size(), 1u);
    // A fired source whose scene object cannot be made is released.
    scene_.obstaclesLeft = 0;
    // Creation succeeds although the scene has no obstacle left, because this source asks for its
    // scene object only when it is fired.
    const std::int32_t late = create(owner, -1, "joint");
    ASSERT_NE(late, -1);
    fire.op[0] = BattleCommandValue::integer(late);
    battle_->postTimedCommand(14, 0, fire, false);
    captureReports();
    run(300);
    EXPECT_EQ(source(late), nullptr);
    // The stock is refilled for the "arts" sources below.
    scene_.obstaclesLeft = 100;

    // Kind 9: only a source the battle's camera follows tells the camera.
    get(owner)->setPartySlot(1);
    get(owner)->setFlag(23);
    battle_->followedAbilityName = name("ab");
    battle_->followedMemberIndex = 1;
    const std::int32_t followed = create(owner, target, "arts");
    // The index changes between the two creations and stays 2 while the kind 9 commands run. The
    // first source is told to the camera all the same, so the match is settled at creation.
    battle_->followedMemberIndex = 2;
    const std::int32_t plain = create(owner, target, "arts");
    // Creating a followed source sends camera events of its own; they are dropped so that the list
    // holds only what kind 9 adds.
    scene_.cameraEvents.clear();
    // The -1 resolves to no source and must pass without any event. With the unfollowed source
    // first, a single expected pair covers all three commands.
    for (std::int32_t handle : {plain, followed, -1}) {
        BattleCommandOperands ops;
        ops.op[0] = BattleCommandValue::integer(handle);
        battle_->postTimedCommand(9, 0, ops, false);
        run(400);
    }
    using Events = std::vector<std::pair<std::int32_t, std::int32_t>>;
    EXPECT_EQ(scene_.cameraEvents, (Events{{5, 7}}));
    EXPECT_NE(source(followed), nullptr);  // told, not released
}

TEST_F(DamageSourceCommandsTest, EndingAnOwnersSourcesDropsItsQueuedCreations) {
    rows({{"keep", {}}, {"gone", {}}});
    const std::int32_t owner = chara(0);
    const std::int32_t other = chara(0);
    battle_->battleTimeMs = 0;
    // At battle time 0 a delay of 500 ms keeps these commands queued through the whole test, since
    // the clock is not moved on.
    battle_->postTimedCommand(5, 500, ops(owner, -1, 0, 0, "gone"), false);
    battle_->postTimedCommand(6, 500, ops(owner, -1, 0, 0, "keep"), false);
    battle_->postTimedCommand(6, 500, ops(owner, -1, 0, 0, "no_row"), false);
    battle_->postTimedCommand(6, 500, ops(other, -1, 0, 0, "gone"), false);
    // Kind 7 carries its owner in word 2, so the owner goes third here. A search that read word 0
    // for every kind would miss this entry.
    battle_->postImmediateCommand(7, 0, ops(-1, -1, owner, -1, "gone"));
    battle_->postDeferredCommand(5, ops(owner, -1, 0, 0, "gone"));
    // Kind 4 matches by label. Of the timed entries "5gone" goes by its label and "6no_row"
    // because no row backs it; the immediate and the deferred queue are searched too.
    battle_->endDamageSourcesOf(owner, 4, name("gone"), 0);
    std::vector<std::string> left;
    // Joins kind and label into one string, so a single comparison checks which commands are left
    // and in what order.
    for (BattleCommand* c = battle_->timedCommands.first; c != nullptr; c = c->next)
        left.push_back(std::to_string(c->kind) + c->operands[1].asName().c_str());
    EXPECT_EQ(left, (std::vector<std::string>{"6keep", "6gone"}));  // the other owner's stays
    EXPECT_EQ(battle_->immediateCommands.count, 0);
    EXPECT_EQ(battle_->deferredCommands.count, 0);
    // The catch-all kind takes every source and creation of the owner.
    battle_->postTimedCommand(5, 0, ops(owner, -1, 0, 0, "keep"), false);
    // The clock stays at 0: only the command just posted is due, and the two entries left over
    // from above remain queued.
    run(0);
    ASSERT_EQ(battle_->damageSourceList.count, 1);
    // Kind 0 ignores the label. It takes the running "keep" source and the queued "6keep", and
    // leaves the other owner's creation.
    battle_->endDamageSourcesOf(owner, 0, FixedName{}, 0);
    EXPECT_EQ(battle_->damageSourceList.count, 0);
    ASSERT_EQ(battle_->timedCommands.count, 1);
    EXPECT_EQ(battle_->timedCommands.first->operands[0].word(0), other);
    BattleMain::freeCommandList(battle_->timedCommands);
}

TEST_F(DamageSourceCommandsTest, KindOneEndsTheSourcesAndCreationsWhoseRowEndsWithTheOwner) {
    rows({{"marked", {{"u1RsvFlag1", "1"}}}, {"plain", {}}});
    const std::int32_t owner = chara(0);
    battle_->battleTimeMs = 0;
    // One running source and one queued creation for each row, so the mark is tested on both sides
    // of the queue.
    const std::int32_t running = create(owner, -1, "marked");
    const std::int32_t kept = create(owner, -1, "plain");
    battle_->postTimedCommand(6, 500, ops(owner, -1, 0, 0, "marked"), false);
    battle_->postTimedCommand(6, 500, ops(owner, -1, 0, 0, "plain"), false);
    // Kind 1 goes by the row's u1RsvFlag1. A queued creation has no source yet, so its label must
    // lead to the row that carries the mark.
    battle_->endDamageSourcesOf(owner, 1, FixedName{}, 0);
    EXPECT_EQ(source(running), nullptr);
    EXPECT_NE(source(kept), nullptr);
    ASSERT_EQ(battle_->timedCommands.count, 1);
    EXPECT_EQ(battle_->timedCommands.first->operands[1].asName(), name("plain"));
    BattleMain::freeCommandList(battle_->timedCommands);
}

// The character's script calls 82-84 and the row-mark kind release a character's sources and the
// creations queued for it; a queued label without a row always goes, another character's stay.
TEST_F(DamageSourceCommandsTest, ReleasingACharactersSourcesByKindTakesMatchingSourcesAndQueuedCreations) {
    rows({{"marked", {{"u1RsvFlag1", "1"}}}, {"plain", {}}, {"other", {}}});
    struct Case {
        std::int32_t call;  // a script call id, or -1 for the row-mark kind asked directly
        const char* name;
        std::vector<std::string> running;  // the owner's labels left running, in creation order
        std::vector<std::string> queued;   // the owner's creations left queued
    };
    // Call 83 compares labels, while call 84 given "plain" takes nothing although a source has
    // that label, so it does not match on the label. In every case "6no_row" is missing from the
    // queued list, even when the call matches nothing.
    const Case cases[] = {
        {82, "", {}, {}},
        {83, "plain", {"marked", "other"}, {"7other", "5marked"}},
        {83, "absent", {"marked", "plain", "other"}, {"6plain", "7other", "5marked"}},
        {84, "plain", {"marked", "plain", "other"}, {"6plain", "7other", "5marked"}},
        {-1, "", {"plain", "other"}, {"6plain", "7other"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.call);
        // Fresh characters on each pass. The earlier ones remain, so the queues and sources are
        // emptied at the end of the loop body.
        const std::int32_t owner = chara(0);
        const std::int32_t other = chara(1);
        // The creation order matters, as the running lists in the cases are compared in this
        // order.
        for (const char* label : {"marked", "plain", "other"}) ASSERT_NE(create(owner, -1, label), -1);
        const std::int32_t foreign = create(other, -1, "plain");
        battle_->postTimedCommand(6, 500, ops(owner, -1, 0, 0, "plain"), false);
        battle_->postTimedCommand(6, 500, ops(owner, -1, 0, 0, "no_row"), false);
        battle_->postTimedCommand(6, 500, ops(other, -1, 0, 0, "plain"), false);
        battle_->postImmediateCommand(7, 0, ops(-1, -1, owner, -1, "other"));
        battle_->postDeferredCommand(5, ops(owner, -1, 0, 0, "marked"));
        // The row-mark kind is asked for directly, and the other cases go through the character's
        // script call, which returns 0 whether or not anything matched.
        if (c.call < 0) battle_->releaseDamageSourcesOf(owner, 1, name(c.name));
        else EXPECT_EQ(get(owner)->nativeCall(c.call, 0, 0, 0, 0, name(c.name)), 0);

        std::vector<std::string> running;
        for (BattleObject* o = battle_->damageSourceList.first; o != nullptr; o = o->chainNext) {
            const BattleDamageSource* s = o->asBattleDamageSource();
            if (s->owner == owner) running.push_back(s->label.c_str());
        }
        EXPECT_EQ(running, c.running);
        EXPECT_NE(source(foreign), nullptr);
        std::vector<std::string> queued;
        std::int32_t foreignQueued = 0;
        // The queues are read in the order timed, immediate, deferred. That gives the expected
        // "6plain", "7other", "5marked", whatever the order of posting.
        for (BattleCommandList* q : {&battle_->timedCommands, &battle_->immediateCommands, &battle_->deferredCommands})
            for (BattleCommand* cmd = q->first; cmd != nullptr; cmd = cmd->next) {
                // The owner is in word 2 for kind 7 and in word 0 for kinds 5 and 6. Anything not
                // owned by the other character counts as the tested owner's.
                if (cmd->operands[0].word(cmd->kind == 7 ? 2 : 0) == other) ++foreignQueued;
                else queued.push_back(std::to_string(cmd->kind) + cmd->operands[1].asName().c_str());
            }
        EXPECT_EQ(queued, c.queued);
        EXPECT_EQ(foreignQueued, 1);
        for (BattleCommandList* q : {&battle_->timedCommands, &battle_->immediateCommands, &battle_->deferredCommands})
            BattleMain::freeCommandList(*q);
        battle_->releaseAllDamageSources();
        ASSERT_EQ(battle_->damageSourceList.count, 0);
    }
}

// The release is not forced: a source whose child lives keeps its slot, marked pending, until the
// child has gone.
TEST_F(DamageSourceCommandsTest, ReleasingByLabelLeavesAParentWithALiveChildPending) {
    rows({{"plain", {}}, {"other", {}}});
    const std::int32_t owner = chara(0);
    const std::int32_t parent = create(owner, -1, "plain");
    const std::int32_t child = create(owner, -1, "other", parent);
    ASSERT_NE(child, -1);
    // The call returns 0 although the parent cannot go yet; it is only marked.
    EXPECT_EQ(get(owner)->nativeCall(83, 0, 0, 0, 0, name("plain")), 0);
    ASSERT_NE(source(parent), nullptr);
    EXPECT_NE(source(parent)->flags & BattleDamageSource::kReleasePending, 0u);
    EXPECT_EQ(get(owner)->nativeCall(83, 0, 0, 0, 0, name("other")), 0);
    EXPECT_EQ(source(child), nullptr);
    // Releasing the child does not take the parent along at once. The next frame finds the pending
    // source without a child and frees its slot.
    frame();
    EXPECT_EQ(source(parent), nullptr);
    BattleMain::freeCommandList(battle_->timedCommands);
}

TEST_F(DamageSourceCommandsTest, AScriptsSubSourceTakesItsParentAndWaitsUnlessAnEnemyOwnsIt) {
    rows({{"now", {}}, {"late", {{"i16Delay", "30"}}}});
    struct Case {
        std::int32_t ownerGroup;
        bool delayed;
    };
    // Group 1 expects a command that is not marked delayed, group 0 one that is. Both use the same
    // row, so only the owner's group makes the difference.
    for (const Case& c : {Case{1, false}, Case{0, true}}) {
        SCOPED_TRACE(c.ownerGroup);
        const std::int32_t owner = chara(c.ownerGroup);
        const std::int32_t target = chara(c.ownerGroup == 1 ? 0 : 1);
        const std::int32_t parent = create(owner, target, "now");
        ASSERT_NE(parent, -1);
        // Set after creation to a value of its own, so the factor found in the command must have
        // been read from the live parent.
        source(parent)->powerScale = 0.75f;
        // A return of 1 means that the creation was queued. The checks below read the command
        // itself, before any queue is run.
        EXPECT_EQ(CreateSubDamageSourceByLabel(parent, 4, name("late")), 1);
        const BattleCommand* cmd = battle_->timedCommands.last;
        ASSERT_NE(cmd, nullptr);
        EXPECT_EQ(cmd->kind, 7);
        EXPECT_EQ(cmd->isDelayed, c.delayed ? 1 : 0);
        EXPECT_EQ(cmd->operands[0].word(0), parent);
        EXPECT_EQ(cmd->operands[0].word(1), 4);
        EXPECT_EQ(cmd->operands[0].word(2), owner);
        EXPECT_EQ(cmd->operands[0].word(3), target);
        // Operand 2 carries the parent's label, not that of the sub-source, which travels in
        // operand 1.
        EXPECT_EQ(cmd->operands[2].asName(), name("now"));
        // Reverses floatWord: the factor sits in word 2 of operand 3 as raw bits and must be
        // copied back, not cast.
        const std::int32_t w = cmd->operands[3].word(2);
        float factor = 0.0f;
        std::memcpy(&factor, &w, sizeof factor);
        EXPECT_FLOAT_EQ(factor, 0.75f);
        battle_->clearCommandQueues(true);
        battle_->releaseAllDamageSources();
    }
}

}  // namespace
}  // namespace vireo::battle::test
