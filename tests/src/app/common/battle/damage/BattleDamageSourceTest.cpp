// The damage source object over real rows: the upgrade chain and per-hit readings, whom it
// may hit, links and removal, and where its scene object is put.
#include <app/common/battle/damage/BattleDamageSource.h>
#include <app/common/battle/damage/BattleDamageSourceClipCalls.h>
#include <app/common/battle/chara/BattleCharaStyleParam.h>
#include <app/common/battle/main/BattleUiManager.h>

#include <cmath>
#include <cstring>
#include <memory>
#include <vector>

#include "../DamageSourceFixture.h"

namespace vireo::battle::test {
namespace {

using db::test::count;

TEST_F(DamageSourceTest, UpgradeChainPicksTheRowOfEachHit) {
    // The upgrade counts are hit numbers counted from the first hit, not hits spent on one row:
    // "base" serves hits 1 and 2, "up1" takes over at hit 3 and "up2" at hit 5. "flat" reaches its
    // count of 2 but names no next row, so hit 7 still reads 40.
    rows({{"base", {{"i20Power", "10"}, {"u8MultiHitUpgradeCount", "3"}, {"s10MultiHitUpgrade", "up1"}}},
          {"up1", {{"i20Power", "20"}, {"u8MultiHitUpgradeCount", "5"}, {"s10MultiHitUpgrade", "up2"}}},
          {"up2", {{"i20Power", "30"}, {"u8MultiHitUpgradeCount", "6"}}},
          {"flat", {{"i20Power", "40"}, {"u8MultiHitUpgradeCount", "2"}}}});
    const std::int32_t owner = chara(0);
    struct Case {
        const char* label;
        std::int32_t hit;
        std::int32_t power;
    } cases[] = {{"base", 1, 10}, {"base", 2, 10}, {"base", 3, 20}, {"base", 4, 20}, {"base", 5, 30},
                 {"base", 9, 30}, {"flat", 1, 40}, {"flat", 7, 40}};
    for (const Case& c : cases) {
        const std::int32_t h = create(owner, -1, c.label);
        ASSERT_NE(h, -1) << c.label;
        BattleDamageSource* s = source(h);
        // getPower takes the hit from hitIndex while getInfoForHit is given it as an argument; the
        // two must land on the same row.
        s->hitIndex = std::uint8_t(c.hit);
        EXPECT_EQ(s->getPower(), c.power) << c.label << " hit " << c.hit;
        db::BattleDamageSourceInfo row;
        s->getInfoForHit(row, c.hit);
        EXPECT_EQ(row.getPower(), c.power);
        // With true as the second argument the source goes at once instead of waiting for a frame,
        // so its pool slot is free before the next case.
        battle_->removeDamageSource(h, true, false);
    }
}

// The single damage-source clip of an action schedule, in a battle: the scene object finds its
// battle character, whose strike the clip's record names; a record for no live character, a
// name without a row and an object of no character make nothing.
TEST_F(DamageSourceTest, TheSingleClipsRecordStrikesForTheCharacterOfItsSceneObject) {
    rows({{"dmg_x", {{"i20Power", "10"}}}});
    const std::int32_t owner = chara(0);
    const std::int32_t enemy = chara(1, 0.0f, 2.0f);
    get(owner)->setLockTargetHandle(enemy);
    // The link is followed from a scene object back to its battle character; an unknown handle and
    // -1 both come back as -1.
    EXPECT_EQ(battleCharaOfSceneObject(get(owner)->sceneObjectHandle), owner);
    EXPECT_EQ(battleCharaOfSceneObject(get(enemy)->sceneObjectHandle), enemy);
    EXPECT_EQ(battleCharaOfSceneObject(99999), -1);
    EXPECT_EQ(battleCharaOfSceneObject(-1), -1);
    // Builds the 56-byte clip record by hand: the name starts at byte 20 and the kind is a
    // little-endian word at byte 36. That leaves 16 bytes for the name, whose unused tail stays
    // zero; a longer name would be overwritten by the kind.
    auto record = [](const char* name, std::int32_t kind) {
        std::vector<std::uint8_t> r(56, 0);
        std::memcpy(r.data() + 20, name, std::strlen(name));
        for (int i = 0; i < 4; ++i) r[36 + i] = std::uint8_t(std::uint32_t(kind) >> (8 * i));
        return r;
    };
    // Counts are compared with this starting value, so the one strike that succeeds must add
    // exactly one source and the refused calls together none.
    const std::int32_t before = battle_->damageSourceList.count;
    fireDamageSource(owner, record("dmg_x", 0).data());
    ASSERT_EQ(battle_->damageSourceList.count, before + 1);
    // New sources are appended to the list, so the last entry is the one the clip just made.
    const BattleDamageSource* made = source(battle_->damageSourceList.last->getHandle());
    ASSERT_NE(made, nullptr);
    EXPECT_EQ(made->getPower(), 10);
    fireDamageSource(-1, record("dmg_x", 0).data());
    fireDamageSource(owner, nullptr);
    fireDamageSource(owner, record("dmg_none", 0).data());
    get(enemy)->setFlag(4);
    // The record is the same one that worked above; what stops it here is flag 4 on the enemy, the
    // flag that also makes a character unfit as an owner in CreationRefusals.
    fireDamageSource(enemy, record("dmg_x", 0).data());
    EXPECT_EQ(battle_->damageSourceList.count, before + 1);
}

TEST_F(DamageSourceTest, RowsThatUpgradeToEachOtherStopWithinTheSheet) {
    // Both rows upgrade from hit 1 on, so at hit 5 the walk from "ping" to "pong" and back would
    // have no natural end.
    rows({{"ping", {{"i20Power", "1"}, {"u8MultiHitUpgradeCount", "1"}, {"s10MultiHitUpgrade", "pong"}}},
          {"pong", {{"i20Power", "2"}, {"u8MultiHitUpgradeCount", "1"}, {"s10MultiHitUpgrade", "ping"}}}});
    const std::int32_t h = create(chara(0), -1, "ping");
    ASSERT_NE(h, -1);
    captureReports();
    db::BattleDamageSourceInfo row;
    source(h)->getInfoForHit(row, 5);
    // Giving up on the loop must still leave the caller with a bound row, not an empty one, and
    // produce a single report rather than one per step.
    EXPECT_TRUE(row.isBound());
    EXPECT_EQ(count(reports(), "upgrade chain does not end"), 1u);
}

TEST_F(DamageSourceTest, PerHitReadingsOverridesAndElements) {
    rows({{"life", {{"i16SustainFrame", "30"}, {"u8MultiHitUpgradeCount", "2"}, {"s10MultiHitUpgrade", "long"}}},
          {"long", {{"i16SustainFrame", "90"}}},
          {"elem", {{"u1ElemAttr1", "1"}, {"u1RsvFlag3", "1"}}},
          {"plain", {{"u1ElemAttr4", "1"}}}});
    const std::int32_t owner = chara(0);
    get(owner)->setElementIndex(2);
    BattleDamageSource* life = source(create(owner, -1, "life"));
    EXPECT_EQ(life->getSustainFrames(1), 30);
    // Hit 2 reaches the row's upgrade count of 2, so the life is read from "long".
    EXPECT_EQ(life->getSustainFrames(2), 90);
    life->setSustainFrames(7);
    EXPECT_EQ(life->getSustainFrames(1), 7);
    // By its row, hit 9 would read 90 from "long". The value set on the source replaces the row's
    // figure for upgraded hits as well.
    EXPECT_EQ(life->getSustainFrames(9), 7);
    // Only weapon clips keep a clip frame count.
    life->setClipFrameCount(12);
    EXPECT_EQ(life->clipFrameCount, 0);
    life->kind = 7;
    life->setClipFrameCount(12);
    EXPECT_EQ(life->clipFrameCount, 12);
    BattleDamageSource* elem = source(create(owner, -1, "elem"));
    // Bit n stands for element n. The row gives bit 1, and u1RsvFlag3 adds the owner's element
    // index 2, which makes the mask 6. "plain" has the same owner but not that flag, so its mask
    // stays at bit 4 alone.
    EXPECT_EQ(elem->getElementMask(1), (1u << 1) | (1u << 2));
    EXPECT_TRUE(elem->hasElement(1, 2));
    EXPECT_TRUE(elem->hasElement(1, 1));
    EXPECT_FALSE(elem->hasElement(1, 3));
    BattleDamageSource* plain = source(create(owner, -1, "plain"));
    EXPECT_EQ(plain->getElementMask(1), 1u << 4);
    EXPECT_FALSE(plain->hasElement(1, 2));
}

TEST_F(DamageSourceTest, WhomASourceMayHit) {
    // In these rows u1HitNonTarget accompanies the side flags because the candidate is often
    // someone other than the target; the side flag then decides which of the others can be hit.
    rows({{"self", {{"u1HitSelf", "1"}}},
          {"enemy", {{"u1HitEnemy", "1"}, {"u1HitNonTarget", "1"}}},
          {"friend", {{"u1HitFriend", "1"}, {"u1HitNonTarget", "1"}}},
          {"spare", {{"u1HitEnemy", "1"}, {"u1HitFriend", "1"}, {"u1HitNonTarget", "1"}, {"u1RsvFlag5", "1"}}},
          {"notg", {{"u1NoHitTarget", "1"}, {"u1HitEnemy", "1"}}},
          {"g15", {{"u1HitNonTarget", "1"}, {"u1RsvFlag7", "1"}}},
          {"none", {}}});
    const std::int32_t player = chara(0);
    const std::int32_t ally = chara(3);
    const std::int32_t enemy = chara(1);
    const std::int32_t enemy2 = chara(1);
    const std::int32_t enemy5 = chara(5);
    const std::int32_t neutral = chara(6);
    const std::int32_t dead = chara(1);
    const std::int32_t left = chara(1);
    get(left)->setJoined(0);
    // With no flags set the target itself is hit, but not when it is the owner, neutral or no
    // longer joined. "notg" takes the target out even though u1HitEnemy is set. "spare" allows
    // both sides, yet u1RsvFlag5 keeps the ally out while enemy2 is still hit. "g15" has no side
    // flag: enemy2 is hit when the target is enemy5, but the ally is not hit when the target is
    // the player.
    struct Case {
        const char* label;
        std::int32_t owner, target, candidate;
        bool hit;
    } cases[] = {
        {"self", player, player, player, true},   {"none", player, player, player, false},
        {"none", player, enemy, enemy, true},     {"notg", player, enemy, enemy, false},
        {"enemy", player, enemy, enemy2, true},   {"enemy", player, enemy, ally, false},
        {"friend", player, enemy, ally, true},    {"friend", player, enemy, enemy2, false},
        {"spare", player, enemy, ally, false},    {"spare", player, enemy, enemy2, true},
        {"enemy", player, enemy, neutral, false}, {"none", player, neutral, neutral, false},
        {"none", player, left, left, false},      {"enemy", player, enemy, -1, false},
        {"g15", enemy, enemy5, enemy2, true},     {"g15", enemy, player, ally, false},
    };
    (void)dead;
    for (const Case& c : cases) {
        const std::int32_t h = create(c.owner, c.target, c.label);
        ASSERT_NE(h, -1) << c.label;
        EXPECT_EQ(source(h)->canHit(c.candidate), c.hit) << c.label << " candidate " << c.candidate;
        // The script-facing call finds the source by its handle and must give the same verdict as
        // the method, including false for candidate -1.
        EXPECT_EQ(BattleApi::canDamageSourceHit(c.candidate, h), c.hit) << c.label;
        battle_->removeDamageSource(h, true, false);
    }
}

TEST_F(DamageSourceTest, CreationRefusals) {
    rows({{"hit", {}}});
    const std::int32_t owner = chara(0);
    const std::int32_t dead = chara(1);
    get(dead)->setFlag(4);
    captureReports();
    EXPECT_EQ(create(dead, -1, "hit"), -1);
    EXPECT_EQ(count(reports(), "ダメージそース生成時にそースキャラがロストしました"), 1u);
    // This target names a character that does not exist and is refused. A target of -1 means that
    // there is none, and is accepted, as the creations below show.
    EXPECT_EQ(create(owner, 0x7fff0003, "hit"), -1);
    EXPECT_EQ(count(reports(), "ターゲットキャラがロストしました"), 1u);
    EXPECT_EQ(create(owner, -1, "nothing"), -1);
    EXPECT_EQ(count(reports(), "ダメージそーすラベル<nothing>が見つかりません"), 1u);
    std::vector<std::int32_t> made;
    // Fills the pool to its last slot. The three refusals above must have kept no slot for
    // themselves, or not all of these creations would succeed.
    for (std::int32_t i = 0; i < kBattleDamageSourceCount; ++i) made.push_back(create(owner, -1, "hit"));
    EXPECT_EQ(battleDamageSourcePoolFree(), 0);
    EXPECT_EQ(create(owner, -1, "hit"), -1);
    EXPECT_EQ(count(reports(), "ダメージそースのＩＤの取得に失敗しました。<hit>(48/48)"), 1u);
    // If one of the creations above had failed, a -1 would be in this list and the count of free
    // slots below would show what was lost.
    for (std::int32_t h : made) battle_->removeDamageSource(h, true, false);
    EXPECT_EQ(battleDamageSourcePoolFree(), kBattleDamageSourceCount);
    // The owner's reference count must fall back to zero too; the creation refused by the full
    // pool may not leave a reference behind.
    EXPECT_EQ(get(owner)->damageSourceRefs, 0);
    // No obstacle left: reported and released at once.
    scene_.obstaclesLeft = 0;
    EXPECT_EQ(create(owner, -1, "hit"), -1);
    // reports() empties the capture when it is read, so the text is stored once before two
    // different messages are looked up in it.
    const std::string text = reports();
    EXPECT_EQ(count(text, "ダメージそーすのシーンオブジェクト数がMAXに達しました"), 1u);
    EXPECT_EQ(count(text, "ダメージそースの生成に失敗しました(シーンオブジェクト足りず)<hit>"), 1u);
    // The failure comes after a slot was taken, so the slot has to be given back on that path as
    // well.
    EXPECT_EQ(battleDamageSourcePoolFree(), kBattleDamageSourceCount);
}

TEST_F(DamageSourceTest, LinkCountersStayWithinTheirBounds) {
    rows({{"hit", {}}});
    BattleDamageSource* s = source(create(chara(0), -1, "hit"));
    captureReports();
    // Taking a link away at zero leaves the counter at zero and reports it; the real and the
    // reserved links have separate counters and separate messages.
    EXPECT_EQ(s->removeChildLink(), 0);
    EXPECT_EQ(s->releaseChildReservation(), 0);
    std::string text = reports();
    EXPECT_EQ(count(text, "ダメージそーすの親子リファレンスカウントがなんかおかしい"), 1u);
    EXPECT_EQ(count(text, "ダメージそーすのよやく親子リファレンスカウントがなんかおかしい"), 1u);
    // Starting at 254, the first call reaches 255 and the second stays there instead of running
    // past the bound. The reserved counter stops at the same value.
    s->childLinks = 254;
    EXPECT_EQ(s->addChildLink(), 255);
    EXPECT_EQ(s->addChildLink(), 255);
    s->reservedLinks = 255;
    EXPECT_EQ(s->reserveChildLink(), 255);
    EXPECT_EQ(count(reports(), "ダメージそーすのリンク階層が多過ぎるかもしれません"), 2u);
    // No real children stand behind these numbers. They are cleared by hand because a source with
    // open links waits for its children when it is removed.
    s->childLinks = 0;
    s->reservedLinks = 0;
}

// The release callback is a plain function pointer and cannot capture locals, so what it receives
// is kept in these two globals; a test that uses them resets the counter first.
std::int32_t gCallbackValue = 0;
std::int32_t gCallbacks = 0;
void onRelease(std::int32_t value) {
    gCallbackValue = value;
    ++gCallbacks;
}

TEST_F(DamageSourceTest, ANewSourceTakesItsOwnersBonusAgainstItsTarget) {
    rows({{"plain", {}}, {"kid", {}}});
    // Matches styleTable[0], which holds the entries added below.
    battle_->currentStyle = 0;
    const std::int32_t owner = chara(0);
    const std::int32_t near = chara(1, 0.5f, 0.0f);
    const std::int32_t far = chara(1, 10.0f, 0.0f);
    BattleChara* c = get(owner);
    c->setFlag(1);
    c->styleParam = std::make_unique<BattleCharaStyleParam>();
    // Room for four entries: three are added now and the fourth further down, after the first
    // sources have been made.
    c->styleParam->styleTable[0].allocateList(4);
    // Entry 108 adds its first number, 10, to both sources. In 110 and 111 the first number is a
    // distance limit and the second the bonus: near, 0.5 away, gets the 30 of "within", and far,
    // 10 away, gets the 50 of "beyond".
    c->styleParam->styleTable[0].add(108, 10, 4, FixedName{}, name("one"));
    c->styleParam->styleTable[0].add(110, 500, 30, FixedName{}, name("within"));
    c->styleParam->styleTable[0].add(111, 200, 50, FixedName{}, name("beyond"));
    c->param.setValueAndRecompute(42, 5, kLayerBase);
    // Read back after the parameter is set, so the expected sums hold whatever unit conversion
    // getParamUnits applies to the 5.
    const std::int32_t base = c->getParamUnits(42, 0);
    const std::int32_t a = create(owner, near, "plain");
    const std::int32_t b = create(owner, far, "plain");
    ASSERT_NE(a, -1);
    ASSERT_NE(b, -1);
    EXPECT_EQ(source(a)->bonusValue, base + 10 + 30);
    EXPECT_EQ(source(b)->bonusValue, base + 10 + 50);
    // A child keeps its parent's bonus whatever its target.
    const std::int32_t kid = create(owner, near, "kid", b);
    ASSERT_NE(kid, -1);
    // Worked out afresh against near, the bonus would be base + 10 + 30; base + 10 + 50 shows that
    // it came from the parent, which was aimed at far.
    EXPECT_EQ(source(kid)->bonusValue, base + 10 + 50);
    // A negative bonus stays negative.
    c->styleParam->styleTable[0].add(109, 0, 500, FixedName{}, name("wide"));
    const std::int32_t minus = create(owner, far, "plain");
    ASSERT_NE(minus, -1);
    // The new entry lowers the sum by 500, to base - 440. Sources made earlier are not read again
    // here: the bonus is taken when a source is created.
    EXPECT_EQ(source(minus)->bonusValue, base + 10 + 50 - 500);
}

TEST_F(DamageSourceTest, ACrackEndsTheSourcesThatClearOnIt) {
    // The row's flag and the owner must both match: "stays" fails the first condition, and the
    // other character's "clears" source fails the second.
    rows({{"clears", {{"u1ClearOnClack", "1"}}}, {"stays", {}}});
    const std::int32_t owner = chara(0);
    const std::int32_t other = chara(0);
    const std::int32_t target = chara(1);
    const std::int32_t mine = create(owner, target, "clears");
    const std::int32_t kept = create(owner, target, "stays");
    const std::int32_t theirs = create(other, target, "clears");
    ASSERT_NE(mine, -1);
    ASSERT_NE(kept, -1);
    ASSERT_NE(theirs, -1);
    // A crack only marks a source, which stays in the battle until a later frame, so the flag can
    // still be read through its handle.
    const auto ending = [&](std::int32_t h) { return (source(h)->flags & BattleDamageSource::kEndRequested) != 0; };
    BattleChara* c = get(owner);
    // Out of action a crack ends nothing.
    EXPECT_FALSE(c->interruptAction());
    EXPECT_FALSE(ending(mine));
    // The character is brought into action by these flags; without them the call above returned
    // false. Flag 57 is the one the crack clears again.
    c->setFlag(6);
    c->setFlag(57);
    c->setFlag(82);
    EXPECT_TRUE(c->interruptAction());
    EXPECT_TRUE(ending(mine));
    EXPECT_FALSE(ending(kept));
    EXPECT_FALSE(ending(theirs));
    // The shown name closes with the crack.
    EXPECT_EQ(c->testFlag(57), 0);
    EXPECT_EQ(battle_->uiManager->abilityNotices().hides, 1);
    EXPECT_EQ(battle_->uiManager->abilityNotices().hiddenChara, owner);
}

TEST_F(DamageSourceTest, AParentWaitsForItsChildAndReleasesOnce) {
    rows({{"mom", {{"s16ScriptId", "momsrc"}}}, {"kid", {}}});
    const std::int32_t owner = chara(0);
    const std::int32_t target = chara(1);
    const std::int32_t related = chara(1);
    // Called directly because the test needs a related character; the child made later inherits it
    // from the parent.
    const std::int32_t mom =
        battle_->createDamageSource(owner, target, related, name("mom"), name("ab"), 0, -1, nullptr, -1);
    ASSERT_NE(mom, -1);
    EXPECT_EQ(get(owner)->damageSourceRefs, 1);
    EXPECT_EQ(get(related)->damageSourceRefs, 1);
    // The counter may still hold releases from another test, since it is global.
    gCallbacks = 0;
    source(mom)->releaseCallback = &onRelease;
    source(mom)->releaseUserData = 0x7654321;
    const std::int32_t kid = create(owner, target, "kid", mom);
    ASSERT_NE(kid, -1);
    EXPECT_EQ(source(kid)->parent, mom);
    EXPECT_EQ(source(kid)->relatedChara, related);
    EXPECT_EQ(source(mom)->childLinks, 1);
    // With false as the second argument the removal is a request. The child's link keeps the
    // parent alive, marked as pending, and the two frames that follow must not release it either.
    battle_->removeDamageSource(mom, false, false);
    ASSERT_NE(source(mom), nullptr);
    EXPECT_NE(source(mom)->flags & BattleDamageSource::kReleasePending, 0u);
    frame();
    frame();
    ASSERT_NE(source(mom), nullptr);
    // Removing the child drops the parent's link count at once, but the parent itself goes only
    // when the next frame finds its links gone.
    battle_->removeDamageSource(kid, false, false);
    EXPECT_EQ(source(mom)->childLinks, 0);
    frame();
    EXPECT_EQ(source(mom), nullptr);
    // From here on the local count hides the callback function of the same name. It counts the
    // script events of kind 3, which must come once although the parent was asked to end long
    // before it could.
    std::int32_t onRelease = 0;
    for (const auto& e : scene_.scriptEvents)
        if (e.second == 3) ++onRelease;
    EXPECT_EQ(onRelease, 1);
    ASSERT_FALSE(scene_.scriptEvents.empty());
    // The script's path is made of the fixed folder and the id in the row's s16ScriptId; "kid" has
    // no id.
    EXPECT_EQ(scene_.scriptEvents.front().first, "btl/damsrc/momsrc");
    EXPECT_EQ(scene_.scriptEvents.front().second, 2);
    EXPECT_EQ(gCallbacks, 1);
    EXPECT_EQ(gCallbackValue, 0x7654321);
    // Owner, target and related character are each released by both sources; a reference left over
    // would show here.
    for (std::int32_t h : {owner, target, related}) EXPECT_EQ(get(h)->damageSourceRefs, 0);
}

TEST_F(DamageSourceTest, AChildLinkedToAParentWithoutASceneObjectTakesTheStageMatrix) {
    rows({{"mom", {}}, {"kid", {}}});
    const std::int32_t owner = chara(0);
    const std::int32_t target = chara(1);
    const std::int32_t mom = create(owner, target, "mom");
    const std::int32_t kid = create(owner, target, "kid");
    ASSERT_NE(mom, -1);
    ASSERT_NE(kid, -1);
    // Gives the parent marks and a slot that differ from the child's, so that the values read from
    // the child afterwards must have been copied by the link.
    source(mom)->flags = (source(mom)->flags & ~BattleDamageSource::kOwnerStateMarks) | 0x400u | 0x2000u;
    source(mom)->ownerSlot = 3;
    // With no scene object there is no parent matrix to read, so the stage matrix set below has to
    // stand in for it.
    source(mom)->sceneObjectHandle = -1;
    battle_->stageMatrix = at(0.0f, 2.0f, 7.0f);
    EXPECT_EQ(battle_->linkChildDamageSource(-1, mom), 0);
    EXPECT_EQ(battle_->linkChildDamageSource(kid, -1), 0);
    // This handle keeps the parent's low 16 bits but changes the part above them, so finding the
    // right slot is not enough: the whole handle has to match. The zero link count below shows
    // that a refused call leaves no link behind.
    EXPECT_EQ(battle_->linkChildDamageSource(kid, (mom & 0xffff) | 0x7f0000), 0);
    EXPECT_EQ(source(mom)->childLinks, 0);
    EXPECT_EQ(battle_->linkChildDamageSource(kid, mom), 1);
    const BattleDamageSource* k = source(kid);
    EXPECT_EQ(k->parent, mom);
    EXPECT_FLOAT_EQ(k->parentMatrix.row[3].y, 2.0f);
    EXPECT_FLOAT_EQ(k->parentMatrix.row[3].z, 7.0f);
    EXPECT_EQ(k->flags & BattleDamageSource::kOwnerStateMarks, 0x400u | 0x2000u);
    EXPECT_EQ(k->ownerSlot, 3);
    EXPECT_EQ(source(mom)->childLinks, 1);
    battle_->removeDamageSource(kid, true, false);
    battle_->removeDamageSource(mom, true, false);
}

TEST_F(DamageSourceTest, PlacementByOrigin) {
    // Origins 3 and 11 start from the world's zero point, so the offset is the whole position.
    // Origin 0 adds it to the owner: (4, 0, 5) plus 1 in z gives (4, 0, 6).
    rows({{"world", {{"u4OfsOriginPos", "3"}, {"f16/128HitObstacleOfsX", "1.5"}, {"f16/128HitObstacleOfsZ", "2"}}},
          {"far", {{"u4OfsOriginPos", "11"}, {"f16/128HitObstacleOfsY", "1"}}},
          {"owner", {{"u4OfsOriginPos", "0"}, {"f16/128HitObstacleOfsZ", "1"}}},
          {"target", {{"u4OfsOriginPos", "1"}}},
          {"stage", {{"u4OfsOriginPos", "2"}}},
          {"parent", {{"u4OfsOriginPos", "6"}}},
          {"column", {{"u4HitObstacleForm", "4"}, {"f16/128HitObstacleSizeX", "0.5"}}}});
    const std::int32_t owner = chara(0, 4.0f, 5.0f);
    const std::int32_t enemy = chara(1, -3.0f, 0.0f);
    battle_->stageMatrix = at(0.0f, 2.0f, 0.0f);
    captureReports();
    // A missing reference does not stop the creation. A source without a target falls back to the
    // world's zero point, and one without a parent to the stage matrix, whose height here is 2;
    // both are reported.
    struct Case {
        const char* label;
        std::int32_t target;
        Vector where;
        const char* report;
    } cases[] = {
        {"world", -1, Vector(1.5f, 0, 2, 1), nullptr},
        {"far", -1, Vector(0, 1, 0, 1), nullptr},
        {"owner", -1, Vector(4, 0, 6, 1), nullptr},
        {"target", enemy, Vector(-3, 0, 0, 1), nullptr},
        {"target", -1, Vector(0, 0, 0, 1), "バトルターゲットが不正ですよ。"},
        {"stage", -1, Vector(0, 2, 0, 1), nullptr},
        {"parent", -1, Vector(0, 2, 0, 1), "親のないダメージそースが親を参照しています<parent>"},
    };
    for (const Case& c : cases) {
        const std::int32_t h = create(owner, c.target, c.label);
        ASSERT_NE(h, -1) << c.label;
        const BattleDamageSource* s = source(h);
        // Row 3 of a matrix holds its translation.
        const Vector p = scene_.matrices[s->sceneObjectHandle].row[3];
        EXPECT_FLOAT_EQ(p.x, c.where.x) << c.label;
        EXPECT_FLOAT_EQ(p.y, c.where.y) << c.label;
        EXPECT_FLOAT_EQ(p.z, c.where.z) << c.label;
        // The scene object carries the source's handle as its user id, which leads from a touched
        // object back to the source.
        EXPECT_EQ(scene_.userIds[s->sceneObjectHandle], h);
        // Read in every case, including those expecting nothing, because reading also empties the
        // capture; otherwise the target's message would still be there when the stage case asks
        // for silence.
        const std::string text = reports();
        if (c.report != nullptr) EXPECT_EQ(count(text, c.report), 1u) << c.label;
        else EXPECT_TRUE(text.empty()) << c.label << ": " << text;
        battle_->removeDamageSource(h, true, false);
    }
    // Form 4 is an endless column.
    const std::int32_t h = create(owner, -1, "column");
    // The row's form 4 becomes shape 3 of the scene. The width of 0.5 is the row's own, while the
    // height of 10000 is fixed and not read from the row.
    const auto& shape = scene_.shapes[source(h)->sceneObjectHandle];
    EXPECT_EQ(shape.first, 3);
    EXPECT_FLOAT_EQ(shape.second.x, 0.5f);
    EXPECT_FLOAT_EQ(shape.second.y, 10000.0f);
    // A second creation is refused.
    const std::int32_t before = scene_.nextObject;
    source(h)->createSceneObject(nullptr);
    EXPECT_EQ(scene_.nextObject, before);
    EXPECT_EQ(count(reports(), "ダメージそーすのオブジェクトが多重クリエイトされました"), 1u);
}

TEST_F(DamageSourceTest, AJointSourceIsPlacedAndShotOneFrameLater) {
    rows({{"joint", {{"u14DependElemId", "5"}, {"sShotEffectId", "fx_shot"}}}});
    const std::int32_t owner = chara(0, 1.0f, 1.0f);
    const std::int32_t h = create(owner, -1, "joint");
    ASSERT_NE(h, -1);
    // Depending on a joint puts off the scene object, so the handle is valid while the object is
    // still -1. The shot effect waits along with it, since it has no place yet.
    EXPECT_EQ(source(h)->sceneObjectHandle, -1);
    EXPECT_TRUE(scene_.effects.empty());
    frame();
    ASSERT_NE(source(h)->sceneObjectHandle, -1);
    const Vector p = scene_.matrices[source(h)->sceneObjectHandle].row[3];
    EXPECT_FLOAT_EQ(p.y, 1.0f);  // the joint's height
    ASSERT_EQ(scene_.effects.size(), 1u);
    EXPECT_EQ(scene_.effects[0].first, "fx_shot");
    // A deferred creation that fails releases the source.
    scene_.obstaclesLeft = 0;
    const std::int32_t late = create(owner, -1, "joint");
    // The creation succeeds although no obstacle is left, because none is asked for until the
    // frame. A caller that holds this handle must therefore expect it to stop resolving one frame
    // later.
    ASSERT_NE(late, -1);
    captureReports();
    frame();
    EXPECT_EQ(source(late), nullptr);
    EXPECT_EQ(count(reports(), "ダメージそースのシーンオブジェクトの生成に失敗(2)"), 1u);
}

TEST_F(DamageSourceTest, ClipSourcesTakeTheirLifeAndFlagFromTheClip) {
    rows({{"clip", {{"i16SustainFrame", "5"}, {"f16/128HitObstacleOfsX", "3"}}}});
    const std::int32_t owner = chara(0, 2.0f, 0.0f);
    BattleDamageSourceClip clip;
    clip.flagWord = 1;
    clip.startTime = 30000;
    // One 30-per-second frame is 10000 time units. The extra 9999 fall short of an eighth frame
    // and must be dropped, not rounded up.
    clip.endTime = 30000 + 10000 * 7 + 9999;  // seven 30-per-second frames
    clip.secondEndTime = 30000 + 10000 * 3;
    // Kind 7 lives (7 + 1) * 2 = 16 frames by the clip's end time, and kind 4 with a track (3 + 1)
    // * 2 = 8 by its second end time; the others keep the row's 5. The clip's flag word is 1
    // throughout, yet just kind 1 passes it on. With the offset x is 2 + 3 = 5, without it 2.
    struct Case {
        std::int32_t kind, tracks, sustain;
        bool clipFlag;
        float x;  // sweeps start at the origin's model root without the row's offset
    } cases[] = {{-1, 0, 5, false, 5.0f}, {1, 0, 5, true, 5.0f}, {7, 0, 16, false, 2.0f},
                 {4, 1, 8, false, 2.0f},  {5, 0, 5, false, 2.0f}};
    for (const Case& c : cases) {
        clip.trackCount = c.tracks;
        const std::int32_t h = battle_->createDamageSource(owner, -1, -1, name("clip"), name("ab"), 0, c.kind, &clip, -1);
        ASSERT_NE(h, -1) << c.kind;
        BattleDamageSource* s = source(h);
        EXPECT_EQ(s->getSustainFrames(1), c.sustain) << c.kind;
        EXPECT_EQ((s->flags & BattleDamageSource::kClipFlag) != 0, c.clipFlag) << c.kind;
        EXPECT_FLOAT_EQ(scene_.matrices[s->sceneObjectHandle].row[3].x, c.x) << c.kind;
        battle_->removeDamageSource(h, true, false);
    }
}

TEST_F(DamageSourceTest, RemovalOfAnOwnersSourcesAndTheCrack) {
    rows({{"crack", {{"u1ClearOnClack", "1"}, {"i16SustainFrame", "-1"}}}, {"keep", {{"i16SustainFrame", "-1"}}}});
    const std::int32_t owner = chara(0);
    const std::int32_t other = chara(1);
    const std::int32_t a = create(owner, -1, "crack");
    const std::int32_t b = create(owner, -1, "keep");
    const std::int32_t c = create(other, -1, "crack");
    // The request marks the owner's source whose row clears on a crack; the frame below then
    // removes it. The other character's source has the same row and is left alone.
    battle_->requestEndOnCrack(owner);
    EXPECT_NE(source(a)->flags & BattleDamageSource::kEndRequested, 0u);
    EXPECT_EQ(source(b)->flags & BattleDamageSource::kEndRequested, 0u);
    EXPECT_EQ(source(c)->flags & BattleDamageSource::kEndRequested, 0u);
    frame();
    EXPECT_EQ(source(a), nullptr);
    EXPECT_NE(source(b), nullptr);
    // Picked out by owner and label, the source is gone when the call returns, with no frame in
    // between.
    battle_->endDamageSourcesOf(owner, 4, name("keep"), 0);
    EXPECT_EQ(source(b), nullptr);
    EXPECT_NE(source(c), nullptr);
}

TEST_F(DamageSourceTest, ByLabelMakesTheRowsCopiesAndItsChain) {
    std::vector<Row> list = {{"triple", {{"u8NumGen", "3"}}}, {"lone", {}}};
    // "c0" -> "c1" -> ... -> "c20": a chain of twenty links after the first.
    for (int i = 0; i <= 20; ++i) {
        Row r{"c" + std::to_string(i), {}};
        if (i < 20) r.values["sGenGenerate"] = "c" + std::to_string(i + 1);
        list.push_back(r);
    }
    list.push_back({"w0", {{"sGenGenerate", "w1"}}});
    list.push_back({"w1", {{"sGenGenerate", "w2"}, {"i16Delay", "6"}}});
    list.push_back({"w2", {}});
    list.push_back({"m0", {{"sGenGenerate", "m_gone"}}});
    rows(list);
    const std::int32_t owner = chara(0);
    const std::int32_t target = chara(1);
    captureReports();

    // Three copies, the first returned and the only one with the user data.
    const std::int32_t first = battle_->createDamageSourceByLabel(owner, target, 0, name("triple"), FixedName{}, -1, 77, -1);
    ASSERT_NE(first, -1);
    EXPECT_EQ(battle_->damageSourceList.count, 3);
    EXPECT_EQ(battle_->damageSourceList.first->handle(), first);
    std::vector<std::int32_t> users;
    for (BattleObject* o = battle_->damageSourceList.first; o != nullptr; o = o->chainNext)
        users.push_back(o->asBattleDamageSource()->releaseUserData);
    EXPECT_EQ(users, (std::vector<std::int32_t>{77, 0, 0}));
    battle_->releaseAllDamageSources();

    // Twenty links: sixteen made, each a child of the first, and one report.
    const std::int32_t head = battle_->createDamageSourceByLabel(owner, target, 0, name("c0"), FixedName{}, -1, 0, -1);
    ASSERT_NE(head, -1);
    // The head and sixteen links make 17, so the walk ends at "c16" and the rows from "c17" to
    // "c20" are not made.
    EXPECT_EQ(battle_->damageSourceList.count, 17);
    // Sixteen links on the head show that the chain is flat: a link hangs from the first source,
    // not from the one before it.
    EXPECT_EQ(source(head)->childLinks, 16);
    EXPECT_EQ(count(reports(), "連鎖発生させるダメージそーすが多すぎます。データを確認してください<c0>"), 1u);
    battle_->releaseAllDamageSources();

    // A link that waits is handed over as a follow-up of the first and ends the walk.
    const std::int32_t w = battle_->createDamageSourceByLabel(owner, target, 0, name("w0"), FixedName{}, -1, 0, -1);
    ASSERT_NE(w, -1);
    EXPECT_EQ(battle_->damageSourceList.count, 1);
    // The reservation stands for the child that is still to come, so the parent already counts it
    // before the source exists.
    EXPECT_EQ(source(w)->reservedLinks, 1);
    frame(50);
    EXPECT_EQ(battle_->damageSourceList.count, 1);
    frame(60);  // 6 frames at 60 a second: 100 ms
    // After 50 + 60 = 110 ms the wait of 100 ms is over and "w1" joins "w0". The walk stopped at
    // the waiting link, so "w2" is not among the sources yet.
    EXPECT_EQ(battle_->damageSourceList.count, 2);
    battle_->releaseAllDamageSources();

    // A link without a row is reported; the sources made so far stay.
    EXPECT_NE(battle_->createDamageSourceByLabel(owner, target, 0, name("m0"), FixedName{}, -1, 0, -1), -1);
    EXPECT_EQ(count(reports(), "連鎖発生させるダメージそーすがありません。データを確認してください<m_gone>"), 1u);
    battle_->releaseAllDamageSources();

    // An empty or unknown label makes nothing.
    EXPECT_EQ(battle_->createDamageSourceByLabel(owner, target, 0, FixedName{}, FixedName{}, -1, 0, -1), -1);
    EXPECT_EQ(battle_->createDamageSourceByLabel(owner, target, 0, name("nope"), FixedName{}, -1, 0, -1), -1);
    EXPECT_EQ(battle_->damageSourceList.count, 0);
    // A source character that is gone is reported, with or without a row's label.
    reports();
    // The label has a row here, so it is the missing character alone that refuses the creation.
    EXPECT_EQ(battle_->createDamageSourceByLabel(-1, target, 0, name("lone"), FixedName{}, -1, 0, -1), -1);
    EXPECT_EQ(count(reports(), "ダメージそース生成時にそースキャラがロストしました"), 1u);
}

TEST_F(DamageSourceTest, SubSourcesTakeTheirParentsOwnerAndNeedALiveParent) {
    rows({{"root", {}}, {"sub", {}}});
    const std::int32_t owner = chara(0);
    const std::int32_t target = chara(1);
    const std::int32_t parent = create(owner, target, "root");
    ASSERT_NE(parent, -1);
    // No owner is passed: the sub-source reads it from the parent, which is why a parent that no
    // longer resolves has to be refused below.
    const std::int32_t child = battle_->createSubDamageSource(parent, target, name("sub"));
    ASSERT_NE(child, -1);
    EXPECT_EQ(source(child)->owner, owner);
    EXPECT_EQ(source(child)->parent, parent);
    EXPECT_EQ(source(parent)->childLinks, 1);
    battle_->releaseAllDamageSources();
    captureReports();
    // The same handle was good a moment ago; after the release it must not lead to whatever now
    // occupies its slot.
    EXPECT_EQ(battle_->createSubDamageSource(parent, target, name("sub")), -1);
    EXPECT_EQ(count(reports(), "サブダメージそース生成時に親ダメージそースが参照できませんでした<sub>"), 1u);
}

TEST_F(DamageSourceTest, TheFirstSourceOfARoleFromACharacterIsMarkedOncePerBattle) {
    rows({{"hit", {}}});
    const std::int32_t a = chara(0);
    const std::int32_t b = chara(0);
    const std::int32_t target = chara(1);
    get(a)->actionStyle = 2;
    get(b)->actionStyle = 2;
    // Makes a source and reads the mark from it. Which pairs of character and role have been used
    // is remembered apart from the sources, so a second call for the same pair gives false.
    auto first = [&](std::int32_t owner) {
        const std::int32_t h = create(owner, target, "hit");
        return h != -1 && (source(h)->flags & BattleDamageSource::kFirstUseInBattle) != 0;
    };
    EXPECT_TRUE(first(a));
    EXPECT_FALSE(first(a));
    EXPECT_TRUE(first(b));  // per character
    get(a)->actionStyle = 1;
    EXPECT_TRUE(first(a));  // per role
    get(a)->actionStyle = 255;  // no role: never marked
    EXPECT_FALSE(first(a));
    battle_->releaseAllDamageSources();
    // Preparing a battle forgets the used pairs, so the same character and role count as new
    // again.
    battle_->prepareBattle();
    get(a)->actionStyle = 2;
    EXPECT_TRUE(first(a));  // a new battle
}

TEST_F(DamageSourceTest, ATimedAutoAbilityLeavesTheLeaderAsADamageSourceAtItself) {
    rows({{"timed", {{"i20Power", "10"}}}});
    BattleChara* leader = get(chara(0));
    leader->setFlag(1);
    leader->styleParam = std::make_unique<BattleCharaStyleParam>();
    leader->styleParam->styleTable[0].allocateList(2);
    leader->styleParam->styleTable[0].add(198, 60, 0, name(""), name("timed"));
    battle_->currentStyle = 0;
    // The channel time is put forward by hand, so a single short update is enough for the timed
    // entry to fire instead of a long run of steps.
    leader->channelTime = 1000;
    leader->update(16, 16);
    ASSERT_EQ(battle_->damageSourceCount, 1);
    const BattleDamageSource* made = nullptr;
    // The slots of this array may be empty, so the one source is found by scanning; the count
    // checked above makes sure that there is just one to find.
    for (BattleObject* o : battle_->damageSources)
        if (o != nullptr) made = o->asBattleDamageSource();
    ASSERT_NE(made, nullptr);
    EXPECT_EQ(made->label, name("timed"));
    EXPECT_EQ(made->owner, leader->getHandle());
    EXPECT_EQ(made->target, leader->getHandle());
    leader->update(16, 16);
    // The time is still past the entry's mark in the second update, so it takes a memory of having
    // fired to keep the count at 1.
    EXPECT_EQ(battle_->damageSourceCount, 1) << "fires once";
}

}  // namespace
}  // namespace vireo::battle::test

#include <app/common/db/chara/DatabaseCharaManager.h>
#include <plat/os/Process.h>
#include <util/lib_sys/DebugLog.h>
#include <util/lib_sys/DebugOptions.h>

namespace vireo::battle::test {
namespace {

// The database character keeps no flag 26: a self-hitting source of an owner that has one
// stays off its owner and keeps its scale, without a refused flag read on every hit.
TEST_F(DamageSourceTest, AnOwnersDatabaseFlag26ReadsClearWithoutARefusalPerHit) {
    initDebugLog();
    // The log switch is remembered and put back at the end, because it is shared by the tests of
    // the process.
    const bool logWasOn = (debugOptionWord(kDebugLogWord) & kDebugLogSwitch) != 0;
    // Refused reads show up as log text; with the log off the search at the end would find nothing
    // whatever happened.
    setDebugOptionBits(kDebugLogWord, kDebugLogSwitch, true);
    db::DatabaseCharaManager::createInstance();
    const db::DatabaseCharaHandle hero =
        db::createChara(nullptr, FixedName::fromText("hero"), FixedName::fromText("c000"));
    ASSERT_FALSE(hero.isEmpty());
    rows({{"self", {{"u1HitSelf", "1"}, {"u1HitNonTarget", "1"}}}});
    const std::int32_t player = chara(0);
    const std::int32_t enemy = chara(1);
    get(player)->attachDatabaseChara(hero, false);
    // Capturing starts after the set-up, so the text belongs to the hits alone.
    plat::os::testing::DebugOutputCapture capture;
    for (int hit = 0; hit < 3; ++hit) {
        const std::int32_t h = create(player, enemy, "self");
        ASSERT_NE(h, -1);
        // The row hits its owner by u1HitSelf, yet with a database character attached the owner is
        // spared, although flag 26 itself reads as clear.
        EXPECT_FALSE(source(h)->canHit(player));
        EXPECT_FALSE(ownerHasDatabaseFlag26(get(player)));
        battle_->removeDamageSource(h, true, false);
    }
    EXPECT_EQ(capture.Text().find("is outside 0..7"), std::string::npos) << capture.Text();
    // The battle character is attached to a database character, so it is released before the
    // manager that holds that character is destroyed.
    battle_->releaseBattleChara(player);
    db::testing::destroyCharaManager();
    setDebugOptionBits(kDebugLogWord, kDebugLogSwitch, logWasOn);
}

}  // namespace
}  // namespace vireo::battle::test
