// The scene API's direct object and actor operations: the stale defaults in one table, the
// object flag rows, the held matrix, the node lookups' bounds and the attribute bits.
#include <app/common/scene/actor/ActorMotionComponent.h>
#include <app/common/scene/api/SceneApi.h>

#include <functional>

#include "../SceneFixture.h"

namespace vireo::scene::test {
namespace {

namespace api = ::vireo::scene::api;
using Varn::Kiva::Engine::Math::Matrix44;

// Gives each test two live handles made through the API: an actor, and a plain object that
// resolves as an object but not as an actor. The second separates "no such object" from "not an
// actor".
class SceneApiActorDirectTest : public SceneTest {
protected:
    void SetUp() override {
        SceneTest::SetUp();
        actor_ = api::CreateObject(kSceneObjectActor);
        object_ = api::CreateObject(kSceneObjectNull);
    }
    std::int32_t actor_ = -1, object_ = -1;
};

TEST_F(SceneApiActorDirectTest, StaleHandlesGiveEachRowsDefault) {
    const std::int32_t stale = object_;  // not an actor
    // One row per call. Results are widened to double so that flags, integers and weights fit one
    // table and one comparison.
    struct Case {
        // Printed when a check fails, and also searched by the loop below, so its spelling decides
        // which handles a row is tried with.
        const char* call;
        std::function<double(std::int32_t)> read;
        double stale;
    } cases[] = {
        {"IsActorMotionFlag0", [](std::int32_t h) { return api::IsActorMotionFlag0(h); }, 1},
        {"GetActorPhysicsWeight", [](std::int32_t h) { return api::GetActorPhysicsWeight(h); }, 1.0},
        {"IsActorKindInRange8010", [](std::int32_t h) { return api::IsActorKindInRange8010(h); }, 0},
        {"CallActorNoop", [](std::int32_t h) { return api::CallActorNoop(h); }, 0},
        {"GetActorMainPartKind", [](std::int32_t h) { return api::GetActorMainPartKind(h); }, 1},
        {"GetActorNodeIndex", [](std::int32_t h) { return api::GetActorNodeIndex(h, "hips"); }, 0},
        {"IsActorReady", [](std::int32_t h) { return api::IsActorReady(h); }, 0},
        {"GetActorAttributeField", [](std::int32_t h) { return api::GetActorAttributeField(h); }, 0},
        {"HasActorMotion", [](std::int32_t h) { return api::HasActorMotion(h, name("walk")); }, 0},
        {"GetActorMotionSlotForKind770", [](std::int32_t h) { return api::GetActorMotionSlotForKind770(h); }, -1},
        {"GetActorControllerFloatAlias", [](std::int32_t h) { return api::GetActorControllerFloatAlias(h); }, 1.0},
        {"IsObjectRunning", [](std::int32_t h) { return api::IsObjectRunning(h); }, 0},
        {"IsObjectActive", [](std::int32_t h) { return api::IsObjectActive(h); }, 0},
        {"IsObjectFlag21Clear", [](std::int32_t h) { return api::IsObjectFlag21Clear(h); }, 0},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(c.read(-1), c.stale) << c.call;
        // Rows with "Object" in their name skip the second handle, because it is a live object and
        // they would answer for it: IsObjectRunning gives 1 there, not the row's 0.
        if (std::string(c.call).find("Object") == std::string::npos) {
            EXPECT_EQ(c.read(stale), c.stale) << c.call;
        }
    }
    EXPECT_EQ(api::CallActorNoop(actor_), 0);  // also when live
    // A live actor asked with a null name gives -1, while a handle without an actor gives 0, so
    // the two failures differ.
    EXPECT_EQ(api::GetActorNodeIndex(actor_, nullptr), -1);
    EXPECT_EQ(api::IsObjectRunning(object_), 1);
    EXPECT_EQ(api::IsObjectFlag21Clear(object_), 1);
}

// The answer 1 has two causes, a missing component or flag 0 being set; only an attached component
// with the flag clear gives 0.
TEST_F(SceneApiActorDirectTest, MotionFlagZeroReadsTheComponent) {
    ActorMotionComponent component;
    SceneActor* a = scene_->findActor(actor_);
    EXPECT_EQ(api::IsActorMotionFlag0(actor_), 1);  // no component
    a->motionComponent = &component;
    EXPECT_EQ(api::IsActorMotionFlag0(actor_), 0);
    component.flags[0] = 1;
    EXPECT_EQ(api::IsActorMotionFlag0(actor_), 1);
    // The component lives on this test's stack, so the actor must let go of it before the function
    // returns.
    a->motionComponent = nullptr;
}

// An object is held only while flags 62 and 64 are both set. Flags are numbered through 32-bit
// words, so 62 is bit 30 of the second word and 64 is bit 0 of the third.
TEST_F(SceneApiActorDirectTest, HeldObjectsKeepTheirMatrix) {
    Matrix44 moved;
    moved.row[3].x = 5.0f;
    SceneObject* o = scene_->findObject(object_);
    o->setFlagBit(32 + 30, true);
    o->setFlagBit(64, true);
    api::SetObjectMatrixUnlessHeld(object_, moved);
    Matrix44 now;
    api::GetObjectMatrix(object_, &now);
    // The write of 5 was dropped, so the translation the object had before is read back.
    EXPECT_EQ(now.row[3].x, 0.0f);
    o->setFlagBit(64, false);  // one hold bit is not enough
    api::SetObjectMatrixUnlessHeld(object_, moved);
    api::GetObjectMatrix(object_, &now);
    EXPECT_EQ(now.row[3].x, 5.0f);
}

TEST_F(SceneApiActorDirectTest, StateBitThreeClearsTheActorsDisableBitSix) {
    SceneActor* a = scene_->findActor(actor_);
    a->setDisableBit(6, false);
    api::SetObjectStateBit3(actor_);
    // Flag 35 is 32 + 3, that is bit 3 of the second flag word.
    EXPECT_TRUE(api::TestObjectFlag(actor_, 35));
    EXPECT_EQ(a->disableBits() & (1u << 6), 0u);
    // The clearing call returns the object it worked on, or null when the handle finds none.
    EXPECT_EQ(api::ClearObjectStateBit3(actor_), a);
    EXPECT_FALSE(api::TestObjectFlag(actor_, 35));
    EXPECT_EQ(api::ClearObjectStateBit3(-1), nullptr);
}

TEST_F(SceneApiActorDirectTest, NodeMatrixOutsideTheModelsNodesAnswersZeroUnfilled) {
    Matrix44 out;
    // A marker value: if it survives, the call has not written to the output. The default matrix
    // alone could not show that.
    out.row[0].y = 7.0f;
    for (std::int32_t node : {-1, 0, 10000}) {
        EXPECT_EQ(api::GetActorNodeMatrix(actor_, node, &out), 0) << node;
        EXPECT_EQ(out.row[0].y, 7.0f) << node;
    }
}

TEST_F(SceneApiActorDirectTest, StateWordAFlag23AnswersZeroWhenStale) {
    SceneActor* a = scene_->findActor(actor_);
    EXPECT_EQ(api::IsActorFlag23(actor_), 0);
    a->stateWords[0] = 1u << 23;
    EXPECT_EQ(api::IsActorFlag23(actor_), 1);
    // Every bit except 23 is set, so a test of the wrong bit or of the whole word would answer 1
    // here.
    a->stateWords[0] = ~(1u << 23);
    EXPECT_EQ(api::IsActorFlag23(actor_), 0);
    EXPECT_EQ(api::IsActorFlag23(-1), 0);
    // The default camera is a live object but not an actor, and answers like a bad handle.
    EXPECT_EQ(api::IsActorFlag23(scene_->defaultCameraHandle()), 0);
}

TEST_F(SceneApiActorDirectTest, AttributeBitsAndField) {
    SceneActor* a = scene_->findActor(actor_);
    EXPECT_EQ(api::SetActorAttributeBits(actor_, 0x7), 0);
    // The three low input bits end up at bits 26, 28 and 29; bit 27 stays clear.
    EXPECT_EQ(a->attributeWord, (3u << 28) | (1u << 26));
    // The field is six bits wide and starts at bit 2. With all six set it reads as -1, not 63;
    // with the lower five set (0x7C in the word) it reads as 31.
    a->attributeWord = 0x3Fu << 2;
    EXPECT_EQ(api::GetActorAttributeField(actor_), -1);
    a->attributeWord = 0x1Fu << 2;
    EXPECT_EQ(api::GetActorAttributeField(actor_), 31);
    api::SetActorCollisionGroup(actor_, 4);
    EXPECT_EQ(a->actorCollisionGroup, 4);
}

TEST_F(SceneApiActorDirectTest, PartyAiBitsAndMaskAreTheActorsOwn) {
    SceneActor* a = scene_->findActor(actor_);
    a->partyAiGroupBits[0] = 0x14;
    a->partyAiGroupBits[1] = 0x3;
    EXPECT_EQ(api::GetActorPartyAiBits(actor_), 0x14);
    EXPECT_EQ(api::GetActorPartyAiMask(actor_), 0x3);
    for (std::int32_t h : {-1, object_}) {
        EXPECT_EQ(api::GetActorPartyAiBits(h), 0) << h;
        EXPECT_EQ(api::GetActorPartyAiMask(h), 0) << h;
    }
}

TEST_F(SceneApiActorDirectTest, ForwardedMotionRequestsPostForLiveActorsOnly) {
    api::PlayActorMotionMode3(actor_, 9);
    api::SetActorMotionValueMode(actor_);
    api::PlayActorMotionMode3(-1, 9);
    api::SetActorMotionValueMode(-1);
    // The list is read without being run, so these are the commands as posted. Four calls leave
    // two entries, which shows that handle -1 posts nothing.
    const std::vector<SceneCommand> posted = scene_->listedCommands(0);
    ASSERT_EQ(posted.size(), 2u);
    EXPECT_EQ(posted[0].id, 140);
    // The mode sits in the upper half of the argument: 0x30000 is 3 << 16, and 0xc0000 below is 12
    // << 16.
    EXPECT_EQ(posted[0].arg(1), 0x30000);
    EXPECT_EQ(posted[0].arg(2), 9);
    EXPECT_EQ(posted[0].arg(3), 1);
    EXPECT_EQ(posted[1].id, 145);
    EXPECT_EQ(posted[1].arg(1), 0xc0000);
}

// Ignores its argument and answers 101, a value that can't be confused with the default of 1.
std::int32_t kindOf3WithFlag(std::int32_t) { return 101; }

TEST_F(SceneApiActorDirectTest, Flag5ClearAndTheControlKindAnswerTheirNoneValues) {
    // False means either that flag 5 is set or that there is no object, so it does not prove the
    // flag.
    EXPECT_FALSE(api::IsObjectFlag5Clear(-1));
    EXPECT_TRUE(api::IsObjectFlag5Clear(object_));
    api::SetObjectFlag(object_, 5);
    EXPECT_FALSE(api::IsObjectFlag5Clear(object_));
    api::SetObjectFlag(actor_, 37);  // bit 5 of the second word is not bit 5
    EXPECT_TRUE(api::IsObjectFlag5Clear(actor_));

    EXPECT_EQ(api::GetActorControlKind(object_), 1);  // no actor
    EXPECT_EQ(api::GetActorControlKind(actor_), 1);   // no control component kept
    testing::setActorControlKindSource(&kindOf3WithFlag);
    EXPECT_EQ(api::GetActorControlKind(actor_), 101);
    // With a source installed, a handle that is no actor still gets 1: the source is not consulted
    // for it.
    EXPECT_EQ(api::GetActorControlKind(object_), 1);
    // The source is not kept in the fixture, so it has to be taken out here or it would stay in
    // force after this test.
    testing::setActorControlKindSource(nullptr);
}

}  // namespace
}  // namespace vireo::scene::test
