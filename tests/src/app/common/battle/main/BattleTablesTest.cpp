// The battle's tables: character creation with its three failures, object handles, lookups of
// the other tables with stale handles, and the chains of live objects.
#include <app/common/battle/chara/BattleChara.h>
#include <app/common/battle/hit/BattleCharaStatusEffect.h>
#include <app/common/battle/main/BattleMain.h>
#include <gtest/gtest.h>
#include <util/lib_gf/GfIdNodeList.h>

#include <vector>

#include "../BattleFixture.h"

namespace vireo::battle::test {
namespace {

// Exercises the tables that give battle objects their handles, with a bare object standing in
// where a test needs no real character. A handle carries the slot in its low 16 bits and a
// generation in its high 16 bits; a lookup finds the slot and then compares the whole handle, so
// one kept after a release no longer matches. The tests fill a table to its limit, check how the
// next request fails, and release entries to see the slots come back. The last test links plain
// objects into a chain without any battle.
class Plain : public BattleObject {
public:
    std::int32_t getHandle() const override { return handle(); }
};

TEST_F(BattleTest, SixteenOthersThenTooManyNpcs) {
    std::vector<std::int32_t> handles;
    for (int i = 0; i < 16; ++i) {
        const std::int32_t h = battle_->createBattleChara();
        ASSERT_NE(h, -1) << i;
        handles.push_back(h);
    }
    EXPECT_EQ(battle_->charas.count, 16);
    EXPECT_EQ(BattleMain::getBattleObject(handles[3])->handle(), handles[3]);
    // A character has a second handle in the table of all objects. Its low half indexes
    // objectHandles, and both ways have to reach the same object.
    EXPECT_EQ(BattleMain::getBattleObject(handles[3]), battle_->objectHandles[battle_->objects[3]->objectHandle & 0xffff]);
    reports();
    EXPECT_EQ(battle_->createBattleChara(), -1);
    EXPECT_NE(reports().find("バトルキャラの生成に失敗しました。NPC多すぎ"), std::string::npos);
    EXPECT_EQ(battle_->charas.count, 16);
    // A released character's handle goes stale; its slot's next handle differs by 2 generations.
    battle_->releaseBattleChara(handles[0]);
    EXPECT_EQ(battle_->isBattleObjectAlive(handles[0]), 0);
    const std::int32_t again = battle_->createBattleChara();
    EXPECT_EQ(again & 0xffff, handles[0] & 0xffff);
    // The slot stays the same, so only the upper halves differ; that is what makes the old handle
    // answer null.
    EXPECT_EQ((std::uint32_t(again) >> 16) - (std::uint32_t(handles[0]) >> 16), 2u);
    EXPECT_EQ(BattleMain::getBattleObject(handles[0]), nullptr);
    EXPECT_EQ(battle_->isBattleObjectAlive(again), 1);
    EXPECT_EQ(battleCharaPoolFree(), kBattleObjectCount - 16);
}

// A character released on its own lets go of the characters its related slots hold (after a
// lost battle the player goes first, her last attacker and lock target still named): a held
// character can only be released once nobody holds it, and the battle's end releases them all.
TEST_F(BattleTest, AReleasedCharacterLetsGoOfTheCharactersItHolds) {
    const std::int32_t player = battle_->createBattleChara();
    const std::int32_t wisp = battle_->createBattleChara();
    ASSERT_NE(player, -1);
    ASSERT_NE(wisp, -1);
    BattleChara* p = BattleMain::getBattleChara(player);
    BattleChara* w = BattleMain::getBattleChara(wisp);
    p->setLastAttacker(wisp);
    p->setLockTargetHandle(wisp);
    p->setReactionSource(wisp);
    p->setOverkillAttacker(wisp);
    // Each of the four setters holds the target separately, so one character named in four slots
    // is counted four times.
    EXPECT_EQ(w->heldByCount, 4);
    reports();
    battle_->releaseBattleChara(wisp);  // held: refused, reported
    EXPECT_NE(reports().find("is held 4 times"), std::string::npos);
    EXPECT_EQ(battle_->isBattleObjectAlive(wisp), 1);
    // The refused call above changed nothing. Releasing the holder empties its four slots, which
    // brings the count from 4 to 0 and makes the other one releasable.
    battle_->releaseBattleChara(player);
    EXPECT_EQ(w->heldByCount, 0);
    battle_->releaseAllCharas(false);
    EXPECT_EQ(battle_->charas.count, 0);
    EXPECT_EQ(reports().find("characters are still held"), std::string::npos);
}

TEST_F(BattleTest, WithThePartyThePoolRunsOutFirst) {
    // With this value set, the limit of 16 others no longer comes first: 19 characters use up the
    // whole pool, and the 20th fails for want of a block. The report therefore lacks the words
    // about too many NPCs.
    battle_->stateBytes[0] = 3;
    for (int i = 0; i < 19; ++i) ASSERT_NE(battle_->createBattleChara(), -1) << i;
    EXPECT_EQ(battleCharaPoolFree(), 0);
    reports();
    EXPECT_EQ(battle_->createBattleChara(), -1);
    const std::string text = reports();
    EXPECT_NE(text.find("バトルキャラの生成に失敗しました。"), std::string::npos);
    EXPECT_EQ(text.find("NPC多すぎ"), std::string::npos);
    // Destroying the battle main object gives every block back (its pool checks the count).
    destroyBattleMain();
    // The fixture's pointer has to be replaced, because the object it named is gone.
    battle_ = createBattleMain();
    EXPECT_EQ(battleCharaPoolFree(), kBattleObjectCount);
}

// The table has 76 slots. A failed request leaves the object's handle at -1, so it can be tried
// again once a slot is free, and it then receives the freed slot 10.
TEST_F(BattleTest, The77thObjectHandleFails) {
    std::vector<Plain> objects(77);
    for (int i = 0; i < 76; ++i) ASSERT_NE(battle_->createObjectHandle(&objects[i]), -1) << i;
    reports();
    EXPECT_EQ(battle_->createObjectHandle(&objects[76]), -1);
    EXPECT_NE(reports().find("バトルオブジェクトハンドルの生成に失敗しました。"), std::string::npos);
    EXPECT_EQ(objects[76].objectHandle, -1);
    battle_->releaseObjectHandle(&objects[10]);
    EXPECT_EQ(objects[10].objectHandle, -1);
    EXPECT_NE(battle_->createObjectHandle(&objects[76]), -1);
    EXPECT_EQ(objects[76].objectHandle & 0xffff, 10);
    // This loop also reaches object 10, whose handle is already -1; such a release has no effect,
    // and the count still ends at 0.
    for (Plain& o : objects) battle_->releaseObjectHandle(&o);
    EXPECT_EQ(battle_->objectHandleIds->usedCount(), 0u);
}

// 0x40002 is slot 2 in generation 4. 0x20002 names the same slot in generation 2 and gets null, as
// does -1.
TEST_F(BattleTest, OtherTablesAnswerNullForStaleHandles) {
    Plain source;
    source.setHandle(0x40002);
    battle_->damageSources[2] = &source;
    EXPECT_EQ(battle_->getDamageSource(0x40002), &source);
    EXPECT_EQ(battle_->getDamageSource(0x20002), nullptr);
    EXPECT_EQ(battle_->getDamageSource(-1), nullptr);
    // The object lives on the test's stack, so the table must not keep its address.
    battle_->damageSources[2] = nullptr;
    Plain camera;
    camera.setHandle(0x10004);
    battle_->cameras[4] = &camera;
    EXPECT_EQ(battle_->getCamera(0x10004), &camera);
    EXPECT_EQ(battle_->getCamera(0x30004), nullptr);
    battle_->cameras[4] = nullptr;
    // Slot 3 exists but holds nothing, which answers null just as a stale handle does.
    EXPECT_EQ(battle_->getAggressiveAction(0x10003), nullptr);
}

TEST_F(BattleTest, StatusItemsAnswerOnlyTheirOwnHandle) {
    BattleCharaStatusEffect* item = battle_->allocEnduranceRecord(24, 0, 100, 0, -1, -1, FixedName{});
    ASSERT_NE(item, nullptr);
    const std::int32_t id = item->id;
    EXPECT_EQ(battle_->getStatusItem(id), item);
    EXPECT_EQ(battle_->getStatusEffect(id), item);
    EXPECT_EQ(battle_->getStatusItem(id + 0x20000), nullptr);  // another generation of the slot
    EXPECT_EQ(battle_->getStatusItem(-1), nullptr);
    EXPECT_EQ(battle_->getStatusItem(0x10415), nullptr);  // slot 1,045: outside the table
    // A low half of 0xffff names no slot either. This table answers null for slots out of range,
    // where the camera, action and damage source tables stop the program.
    EXPECT_EQ(battle_->getStatusItem(0x1ffff), nullptr);
    battle_->freeStatusEffect(item);
    EXPECT_EQ(battle_->getStatusItem(id), nullptr);
    // The slot comes back with a new generation: the old id stays dead.
    BattleCharaStatusEffect* again = battle_->allocEnduranceRecord(24, 0, 100, 0, -1, -1, FixedName{});
    EXPECT_EQ(again->id & 0xffff, id & 0xffff);
    EXPECT_NE(again->id, id);
    EXPECT_EQ(battle_->getStatusItem(id), nullptr);
    battle_->freeStatusEffect(again);
}

// Takes every record, so the next request finds the pool empty. The report names the type asked
// for, 21, and the count after the frees shows that the failed request cost nothing.
TEST_F(BattleTest, AnEmptyStatusPoolIsReportedAndAnswersNull) {
    std::vector<BattleCharaStatusEffect*> taken;
    for (std::int32_t i = 0; i < kBattleStatusItemCount; ++i)
        taken.push_back(battle_->allocEnduranceRecord(21, 0, 100, 0, -1, -1, FixedName{}));
    EXPECT_EQ(battle_->statusPoolFree(), 0);
    reports();
    EXPECT_EQ(battle_->allocEnduranceRecord(21, 0, 100, 0, -1, -1, FixedName{}), nullptr);
    EXPECT_NE(reports().find("ステータス耐性情報のアロケートに失敗しました。<21>"), std::string::npos);
    for (BattleCharaStatusEffect* r : taken) battle_->freeStatusEffect(r);
    EXPECT_EQ(battle_->statusPoolFree(), kBattleStatusItemCount);
}

using BattleTablesDeathTest = BattleTest;
// Five cameras have slots 0 to 4, so slot 5 is the first outside. A low half of 0xffff is read as
// slot -1. A handle of -1 as a whole is answered with null instead, as the stale handle test
// shows.
TEST_F(BattleTablesDeathTest, SlotsOutsideATableStop) {
    EXPECT_DEATH(battle_->getCamera(0x10005), "getCamera: handle 0x00010005 names slot 5 of 5");
    EXPECT_DEATH(battle_->getAggressiveAction(4), "slot 4 of 4");
    EXPECT_DEATH(battle_->getDamageSource(0x1ffff), "slot -1 of 48");
}

TEST(BattleObjectListTest, ChainsAppendRemoveAndInsert) {
    Plain a, b, c, d, e;
    BattleObjectList list;
    list.append(nullptr);
    EXPECT_EQ(list.count, 0);
    list.append(&a);
    list.append(&b);
    // d with e chained behind it comes in as one piece.
    d.chainNext = &e;
    e.chainPrev = &d;
    // The end of the list has to move to e, the tail of the piece, and not to d, or the next
    // append would cut e off.
    list.append(&d);
    EXPECT_EQ(list.last, &e);
    list.insertChainAfter(&a, &c);
    std::vector<BattleObject*> order;
    for (BattleObject* o = list.first; o != nullptr; o = o->chainNext) order.push_back(o);
    EXPECT_EQ(order, (std::vector<BattleObject*>{&a, &c, &b, &d, &e}));
    // Removing the first object moves the head to c and clears its back link. The removed object's
    // own forward link is cleared too, so it can join a list again without dragging the old chain
    // along.
    list.remove(&a);
    EXPECT_EQ(list.first, &c);
    EXPECT_EQ(c.chainPrev, nullptr);
    list.remove(&e);
    EXPECT_EQ(list.last, &d);
    EXPECT_EQ(d.chainNext, nullptr);
    EXPECT_EQ(a.chainNext, nullptr);
}

}  // namespace
}  // namespace vireo::battle::test
