// The scene API's motion-component family over an actor whose component and entry list the
// test owns: registers and their index checks, name reads, clears, flags, time conversion,
// defaults without a component and the state-machine entry list.
#include <app/common/scene/actor/ActorMotionComponent.h>
#include <app/common/scene/api/SceneApi.h>

#include <cstring>

#include "../SceneFixture.h"

namespace vireo::scene::test {
namespace {

namespace api = ::vireo::scene::api;

class SceneApiMotionRegistersTest : public SceneTest {
protected:
    void SetUp() override {
        SceneTest::SetUp();
        actor_ = api::CreateObject(kSceneObjectActor);
        bare_ = api::CreateObject(kSceneObjectActor);
        scene_->findActor(actor_)->motionComponent = &motion_;
        scene_->findActor(actor_)->fsmEntryList = &entries_;
    }
    void TearDown() override {
        scene_->findActor(actor_)->motionComponent = nullptr;
        scene_->findActor(actor_)->fsmEntryList = nullptr;
        SceneTest::TearDown();
    }
    std::int32_t actor_ = -1, bare_ = -1;
    ActorMotionComponent motion_;
    ActorStateMachineEntryList entries_;
};

TEST_F(SceneApiMotionRegistersTest, WithoutAComponentEveryGetterGivesItsDefault) {
    for (std::int32_t h : {bare_, -1, api::CreateCamera()}) {
        EXPECT_EQ(api::GetActorMotionSlot(h, 0), -1);
        EXPECT_EQ(api::GetActorMotionFloat(h, 0), -1.0f);
        EXPECT_EQ(api::GetActorMotionSlot2(h, 0), -1);
        EXPECT_EQ(api::GetActorMotionFloat2(h, 0), -1.0f);
        EXPECT_EQ(api::GetActorMotionValueB(h), -1);
        EXPECT_EQ(api::GetActorMotionValueI(h), -1);
        EXPECT_EQ(api::GetActorMotionValueA(h), 0);
        EXPECT_EQ(api::GetActorMotionInfo4(h), -1);
        EXPECT_EQ(api::GetActorMotionInfo19(h), -1);
        EXPECT_EQ(api::GetActorMotionInfo1(h), 0);
        EXPECT_EQ(api::GetActorMotionId(h), -1);
        EXPECT_EQ(api::GetActorMotionRecordPointer(h), nullptr);
        EXPECT_EQ(api::TestActorMotionFlag(h, 3), 0);
        float f = 9.0f;
        api::GetActorMotionFloat1Value(h, &f);
        EXPECT_EQ(f, 0.0f);
        FixedName n = name("x");
        api::GetActorMotionName(h, &n, 0);
        EXPECT_EQ(n, FixedName{});
        std::int32_t value = 5;
        EXPECT_EQ(api::GetActorFsmValue(&value, h, ActorFsmQuery{}), -1);
        EXPECT_EQ(value, -1);
        api::SetActorMotionSlot(h, 0, 3);  // nothing
    }
}

TEST_F(SceneApiMotionRegistersTest, BothBanksKeepTheirRegisters) {
    api::SetActorMotionSlot(actor_, 7, 5);
    api::AddActorMotionSlot(actor_, 7, 2);
    EXPECT_EQ(api::GetActorMotionSlot(actor_, 7), 7);
    api::SetActorMotionFloat(actor_, 0, 1.5f);
    EXPECT_EQ(api::GetActorMotionFloat(actor_, 0), 1.5f);
    api::SetActorMotionSlot2(actor_, 3, 9);
    EXPECT_EQ(api::GetActorMotionSlot2(actor_, 3), 9);
    EXPECT_EQ(api::GetActorMotionSlot(actor_, 3), 0);
    std::uint32_t bits;
    const float half = 0.5f;
    std::memcpy(&bits, &half, sizeof bits);
    api::SetActorMotionFloat2(actor_, 1, bits);
    EXPECT_EQ(api::GetActorMotionFloat2(actor_, 1), 0.5f);

    api::ClearActorMotionRegisters(actor_);
    EXPECT_EQ(api::GetActorMotionSlot(actor_, 7), 0);
    EXPECT_EQ(api::GetActorMotionFloat(actor_, 0), 0.0f);
    for (const SceneValue16& w : motion_.bank1.wide) {
        EXPECT_EQ(w.asVector().x, 0.0f);
        EXPECT_EQ(w.asVector().w, 1.0f);
    }
    EXPECT_EQ(api::GetActorMotionSlot2(actor_, 3), 9);  // the other bank stays
    api::ClearActorMotionRegisters2(actor_);
    EXPECT_EQ(api::GetActorMotionSlot2(actor_, 3), 0);
}

TEST_F(SceneApiMotionRegistersTest, RegisterIndexesOutsideTheirBankStopTheProgram) {
    EXPECT_DEATH(api::GetActorMotionSlot(actor_, 8), "integer register 8");
    EXPECT_DEATH(api::SetActorMotionFloat(actor_, -1, 0.0f), "float register -1");
    EXPECT_DEATH(api::SetActorMotionName(actor_, 4, name("n")), "16-byte register 4");
}

TEST_F(SceneApiMotionRegistersTest, NameReadsStopAtFifteenCharactersAndBankTwoOutsideReadsEmpty) {
    FixedName full;
    std::memcpy(full.chars, "abcdefghijklmnop", 16);
    api::SetActorMotionName(actor_, 2, full);
    FixedName out;
    api::GetActorMotionName(actor_, &out, 2);
    EXPECT_EQ(std::memcmp(out.chars, "abcdefghijklmno", 15), 0);
    EXPECT_EQ(out.chars[15], 0);
    api::SetActorMotionName(actor_, 1, name("walk"));
    api::GetActorMotionName(actor_, &out, 1);
    EXPECT_EQ(out, name("walk"));

    api::SetActorMotionName2(actor_, 3, name("run"));
    api::GetActorMotionName2(actor_, &out, 3);
    EXPECT_EQ(out, name("run"));
    printed();
    api::SetActorMotionName2(actor_, 4, name("bad"));
    out = name("x");
    api::GetActorMotionName2(actor_, &out, 4);
    EXPECT_EQ(out, FixedName{});
    EXPECT_EQ(count(printed(), "name register 4 (0..3)"), 2u);
}

TEST_F(SceneApiMotionRegistersTest, MotionFlagsAreAddressedByBitAndStopAtTheWords) {
    api::SetActorMotionFlag(actor_, 70, 1);
    EXPECT_EQ(motion_.flags[2], 1u << 6);
    EXPECT_EQ(api::TestActorMotionFlag(actor_, 70), 1);
    api::SetActorMotionFlag(actor_, 70, 0);
    EXPECT_EQ(motion_.flags[2], 0u);
    printed();
    api::SetActorMotionFlag(actor_, ActorMotionComponent::kFlagBits, 1);
    api::SetActorMotionFlag(actor_, -3, 1);
    EXPECT_EQ(api::TestActorMotionFlag(actor_, 1000000), 0);
    EXPECT_EQ(count(printed(), "lies outside the motion flag words"), 3u);
    for (std::uint32_t w : motion_.flags) EXPECT_EQ(w, 0u);
}

TEST_F(SceneApiMotionRegistersTest, TimesBecomeFramesTruncated) {
    struct Case {
        std::int32_t ms, frames;
    } cases[] = {{0, 0}, {33, 0}, {50, 1}, {66, 1}, {67, 2}, {1000, 30}, {-67, -2}};
    for (const Case& c : cases) {
        motion_.record[3] = c.ms;
        motion_.time2 = c.ms;
        motion_.time1 = static_cast<float>(c.ms);
        EXPECT_EQ(api::GetActorMotionInfo3Frames(actor_), c.frames) << c.ms;
        EXPECT_EQ(api::GetActorMotionTime2Frames(actor_), c.frames) << c.ms;
        EXPECT_EQ(api::GetActorMotionTime1Frames(actor_), c.frames) << c.ms;
    }
}

TEST_F(SceneApiMotionRegistersTest, StatusRecordAndWordsReadBack) {
    motion_.record[0] = 42;
    motion_.record[19] = 7;
    motion_.valueE = 0xFFFFFFF0u;
    motion_.float3 = 2.5f;
    motion_.stamp = 3;
    EXPECT_EQ(api::GetActorMotionId(actor_), 42);
    EXPECT_EQ(api::GetActorMotionInfo19(actor_), 7);
    EXPECT_EQ(api::GetActorMotionValueE(actor_), 0xFFFFFFF0u);
    float f = 0.0f;
    api::GetActorMotionFloat3Value(actor_, &f);
    EXPECT_EQ(f, 2.5f);
    api::GetActorMotionStub(actor_, &f);
    EXPECT_EQ(f, 0.0f);
    EXPECT_EQ(api::GetActorMotionElapsedFrames(actor_),
              static_cast<std::int32_t>(scene_->frameCounter() - 3u));
    EXPECT_EQ(api::SetActorMotionRecordWord2(actor_, 11), 0);
    EXPECT_EQ(api::GetActorMotionRecordWord2(actor_), 11);
    EXPECT_EQ(api::GetActorMotionRecordWord3(actor_), 0);
    api::SetActorMotionWord(actor_, 6);
    EXPECT_EQ(api::GetActorMotionWord(actor_), 6);
}

TEST_F(SceneApiMotionRegistersTest, EntryListRemovesByKindAndTimesInSceneUnits) {
    ActorFsmEntry a, b, c;
    a.kinds = 0x4;  // kind 3
    a.object = 9;
    a.value = 100;
    b.kinds = 0x1;
    b.object = 9;
    b.value = 200;
    c.kinds = 0x6;
    entries_.link(&a);
    entries_.link(&b);
    entries_.link(&c);
    ActorFsmQuery q;
    q.kinds = 0x4;
    q.object = 9;
    std::int32_t value = 0;
    EXPECT_EQ(api::GetActorFsmValue(&value, actor_, q), 100);
    api::SetActorFsmEntryTime(actor_, &b, 0.5f);
    EXPECT_EQ(b.time, 150000);
    printed();
    api::RemoveActorFsmEntriesOfKind(actor_, 33);
    api::RemoveActorFsmEntriesOfKind(actor_, 0);
    EXPECT_EQ(count(printed(), "kind"), 2u);
    EXPECT_EQ(entries_.count(), 3);
    api::RemoveActorFsmEntriesOfKind(actor_, 3);
    EXPECT_EQ(entries_.count(), 1);
    EXPECT_EQ(api::FindActorFsmEntry(actor_, &b), &b);
    EXPECT_EQ(api::FindActorFsmEntry(actor_, &a), nullptr);
    EXPECT_EQ(api::FindActorFsmEntry(actor_, &c), nullptr);
    EXPECT_EQ(api::GetActorFsmValue(&value, actor_, q), -1);
    api::RemoveActorFsmEntry(actor_, &b);
    EXPECT_EQ(entries_.count(), 0);
    api::RemoveActorFsmEntry(actor_, &b);  // no longer there: nothing
    EXPECT_EQ(entries_.count(), 0);
}

TEST_F(SceneApiMotionRegistersTest, EntriesAreAddedOnceAndOnlyToALiveActorsList) {
    ActorFsmEntry a, b;
    a.kinds = 0x20;
    a.value = 7;
    EXPECT_TRUE(api::AddActorFsmEntry(actor_, &a));
    EXPECT_TRUE(api::AddActorFsmEntry(actor_, &a));  // already there: not linked into a loop
    EXPECT_EQ(entries_.count(), 1);
    EXPECT_TRUE(api::AddActorFsmEntry(actor_, &b));
    EXPECT_EQ(entries_.count(), 2);
    ActorFsmQuery q;
    q.kinds = 0x20;
    EXPECT_EQ(api::GetActorFsmValue(nullptr, actor_, q), 7);
    EXPECT_FALSE(api::AddActorFsmEntry(actor_, nullptr));
    EXPECT_FALSE(api::AddActorFsmEntry(-1, &a));
    api::RemoveActorFsmEntry(actor_, &a);
    api::RemoveActorFsmEntry(actor_, &b);
    EXPECT_EQ(entries_.count(), 0);
    scene_->findActor(actor_)->fsmEntryList = nullptr;
    EXPECT_FALSE(api::AddActorFsmEntry(actor_, &a));
    scene_->findActor(actor_)->fsmEntryList = &entries_;
    EXPECT_EQ(entries_.count(), 0);
}

}  // namespace
}  // namespace vireo::scene::test
