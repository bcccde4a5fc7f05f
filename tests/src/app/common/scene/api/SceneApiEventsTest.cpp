// The scene API's object events, constraints, scene-level commands, element, prop and layout
// requests, and the NPC model codes: the posted records, the refused constraint, the callback
// element's set-up, the task-id fence and the first-use table shared by threads.
#include <app/common/effect/EffectPlay.h>
#include <app/common/scene/api/SceneApi.h>
#include <app/common/scene/api/SceneApiEquipPose.h>
#include <app/common/scene/object/SceneElement.h>
#include <app/common/sound/GeneralSe.h>

#include <chrono>
#include <future>
#include <thread>

#include "../SceneFixture.h"

namespace vireo::scene::test {
namespace {

namespace api = ::vireo::scene::api;
using Varn::Kiva::Engine::Math::Matrix44;
using Varn::Kiva::Engine::Math::Vector;

class SceneApiEventsTest : public SceneTest {
protected:
    void SetUp() override {
        SceneTest::SetUp();
        object_ = api::CreateObject(kSceneObjectNull);
        other_ = api::CreateObject(kSceneObjectNull);
    }
    std::size_t postedAnywhere() {
        std::size_t n = 0;
        for (std::int32_t l = 0; l < 5; ++l) n += scene_->listedCommands(l).size();
        return n;
    }
    std::int32_t object_ = -1, other_ = -1;
};

TEST_F(SceneApiEventsTest, ConstraintToItselfIsRefusedWithAReport) {
    for (std::int32_t h : {object_, -1}) {
        printed();
        api::SetObjectConstraint(h, h, 1, 0, 1);
        EXPECT_GE(count(printed() + screenText(), "自分自身にコンストレイントは禁止"), 1u) << h;
        ::vireo::testing::clearScreenMessages();
        EXPECT_EQ(postedAnywhere(), 0u) << h;
    }
}

TEST_F(SceneApiEventsTest, ConstraintOnListTwoDropsTheLinkFlag) {
    api::SetObjectConstraint(object_, other_, 7, 1, 1);
    std::vector<SceneCommand> posted = scene_->listedCommands(2);
    ASSERT_EQ(posted.size(), 1u);
    EXPECT_EQ(posted[0].id, 125);
    EXPECT_EQ(posted[0].arg(1), other_);
    EXPECT_EQ(posted[0].arg(2), 7);
    EXPECT_EQ(posted[0].arg(3), 0);
    api::SetObjectConstraint(object_, other_, 7, 0, 0x101);
    posted = scene_->listedCommands(0);
    ASSERT_EQ(posted.size(), 1u);
    EXPECT_EQ(posted[0].arg(3), 1);
    api::ClearObjectConstraint(object_, 1);
    api::SetObjectConstraintOffset(object_, Vector{1.0f, 0, 0, 0}, Vector{0, 2.0f, 0, 0}, 0);
    EXPECT_EQ(scene_->listedCommands(2).back().id, 126);
    EXPECT_EQ(scene_->listedCommands(0).back().id, 198);
    EXPECT_EQ(scene_->listedCommands(0).back().slots[2].asVector().y, 2.0f);
}

TEST_F(SceneApiEventsTest, TripleAndPartStatePostsInOrder) {
    api::TriggerObjectEventBTriple(object_, 5);
    std::vector<std::int32_t> seconds;
    for (const SceneCommand& r : scene_->listedCommands(0)) {
        EXPECT_EQ(r.id, 28);
        EXPECT_EQ(r.arg(1), 5);
        seconds.push_back(r.arg(2));
    }
    EXPECT_EQ(seconds, (std::vector<std::int32_t>{21, 22, 26}));
    api::SetObjectPartStates(object_, 1);
    std::vector<std::int32_t> values;
    for (const SceneCommand& r : scene_->listedCommands(2)) {
        EXPECT_EQ(r.id, 18);
        EXPECT_EQ(r.arg(2), 1);
        values.push_back(r.arg(1));
    }
    EXPECT_EQ(values, (std::vector<std::int32_t>{1, 2, 3, 4, 5, 6}));
}

TEST_F(SceneApiEventsTest, CallbackElementIsSetUpOnlyWhenMade) {
    const std::int32_t before = scene_->elementCount();
    api::AttachObjectCallbackElement(0x7FFF0FFF, 1, 2, 0.5f, 4);  // stale
    std::vector<SceneCommand> posted = scene_->listedCommands(0);
    ASSERT_EQ(posted.size(), 1u);
    EXPECT_EQ(posted[0].id, 27);
    EXPECT_EQ(posted[0].arg(2), -1);
    EXPECT_EQ(scene_->elementCount(), before);

    api::AttachObjectCallbackElement(object_, 11, 12, 0.25f, 14);
    posted = scene_->listedCommands(0);
    ASSERT_EQ(posted.size(), 2u);
    EXPECT_EQ(posted[1].arg(1), 11);
    EXPECT_EQ(posted[1].arg(3), 14);
    SceneElement* element = scene_->findElement(posted[1].arg(2));
    ASSERT_NE(element, nullptr);
    ASSERT_EQ(element->type(), kSceneElementCallback);
    const SceneElementCallback& watch = *element->asCallback();
    EXPECT_EQ(watch.callbackId, 11);
    EXPECT_EQ(watch.watched, 12);
    EXPECT_EQ(watch.radius, 0.25f);
    EXPECT_EQ(watch.callbackState, 1);
}

TEST_F(SceneApiEventsTest, FenceStaysKnownUntilTheCommandsBeforeItHaveRun) {
    for (int i = 0; i < 10; ++i) api::PostCommand218(object_);
    const std::uint32_t fence = api::PostTaskIdFence();
    ASSERT_NE(fence, 0u);
    EXPECT_TRUE(api::IsKnownId(fence));
    EXPECT_EQ(scene_->listedCommands(0).size(), 11u);
    scene_->runMainCommandLists();
    EXPECT_FALSE(api::IsKnownId(fence));
    api::DisableSceneApi();
    EXPECT_EQ(api::PostTaskIdFence(), 0u);
    api::EnableSceneApi();
}

TEST_F(SceneApiEventsTest, SceneCommandsCarryTheirValuesFromSlotZero) {
    api::GatherFollowers(name("a"), name("b"), 2.0f);
    api::PlanThrow(Vector{1.0f, 2.0f, 3.0f, 1.0f}, Vector{4.0f, 5.0f, 6.0f, 1.0f});
    api::RebuildSceneWind();
    api::PostCommand6(9, 1);
    const std::vector<SceneCommand> posted = scene_->listedCommands(0);
    ASSERT_EQ(posted.size(), 4u);
    EXPECT_EQ(posted[0].slots[0].asName(), name("a"));
    EXPECT_EQ(posted[0].slots[2].asFloat(), 2.0f);
    EXPECT_EQ(posted[1].slots[1].asVector().z, 6.0f);
    EXPECT_EQ(posted[2].arg(0), 1);
    EXPECT_EQ(posted[3].arg(0), 9);
    EXPECT_EQ(posted[3].arg(1), 1);
    int owner = 0, data = 0;
    api::ApplyCameraClip(&owner, nullptr, &data);
    const std::vector<SceneCommand> clips = scene_->listedCommands(2);
    ASSERT_EQ(clips.size(), 1u);
    EXPECT_EQ(clips[0].slots[0].asPointer(), &owner);
    EXPECT_EQ(clips[0].slots[2].asPointer(), &data);
    api::PostCommand235(3);
    EXPECT_EQ(scene_->listedCommands(4).size(), 1u);
}

// ---- Elements, props, layout ----

TEST_F(SceneApiEventsTest, ElementsAreReleasedOnce) {
    std::int32_t element = -5;
    EXPECT_EQ(api::CreateSceneElement(&element, kSceneElementSound, object_), element);
    ASSERT_NE(element, -1);
    EXPECT_EQ(api::ReleaseSceneElement(element), 0u);
    EXPECT_EQ(api::ReleaseSceneElement(element), 0u);
    const std::vector<SceneCommand> posted = scene_->listedCommands(0);
    ASSERT_EQ(posted.size(), 1u);
    EXPECT_EQ(posted[0].id, 3);
    std::int32_t none = -5;
    EXPECT_EQ(api::CreateSceneElement(&none, kSceneElementSound, 0x7FFF0FFF), -1);
    EXPECT_EQ(none, -1);
}

TEST_F(SceneApiEventsTest, PropsGoStraightOntoListZero) {
    api::DisableSceneApi();  // no switch check for props
    api::AttachActorProp(object_, 3, name("sword"), 2);
    api::DetachActorProp(object_, 3);
    api::DetachActorPropByName(object_, name("sword"));
    api::SetupActorWeaponParts(object_, 1);
    api::EnableSceneApi();
    const std::vector<SceneCommand> posted = scene_->listedCommands(0);
    ASSERT_EQ(posted.size(), 4u);
    EXPECT_EQ(posted[0].id, 160);
    EXPECT_EQ(posted[0].slots[2].asName(), name("sword"));
    EXPECT_EQ(posted[0].arg(3), 2);
    EXPECT_EQ(posted[1].id, 167);
    EXPECT_EQ(posted[1].arg(1), 3);
    EXPECT_EQ(posted[2].arg(1), -1);
    EXPECT_EQ(posted[3].id, 271);
}

TEST_F(SceneApiEventsTest, LayoutMotionsPackTheirWordOnListFour) {
    api::PlayLayoutMotion(object_, name("open"), 2, 3, 4, 30.7f);
    api::StopLayoutMotion(object_, 1);
    api::PlayLayoutMotionDefault(object_, 5, 1.0f);
    api::StartActorLayoutMotion(object_, name("walk"), 6);
    api::StopActorLayoutMotion(object_);
    const std::vector<SceneCommand> posted = scene_->listedCommands(4);
    ASSERT_EQ(posted.size(), 5u);
    EXPECT_EQ(posted[0].id, 205);
    EXPECT_EQ(posted[0].slots[1].asName(), name("open"));
    EXPECT_EQ(posted[0].arg(2), 2);
    EXPECT_EQ(posted[0].slots[3].words[0], 0x00030004u);
    EXPECT_EQ(posted[0].slots[3].words[1], 30u);
    EXPECT_EQ(posted[1].slots[1].asName(), name("all"));
    EXPECT_EQ(posted[1].arg(2), -1);
    EXPECT_EQ(posted[1].arg(3), 1);
    EXPECT_EQ(posted[2].slots[3].words[0], 0x00010005u);
    EXPECT_EQ(posted[3].id, 206);
    EXPECT_EQ(posted[3].arg(1), 1);
    EXPECT_EQ(posted[3].slots[2].asName(), name("walk"));
    EXPECT_EQ(posted[4].arg(1), 0);
    EXPECT_TRUE(scene_->listedCommands(0).empty());
}

TEST_F(SceneApiEventsTest, NpcModelCodesMatchOnThreeCharactersAndRefuseAnIndexPastTheTable) {
    FixedName code{};
    ASSERT_EQ(api::NpcModelCode(&code, 5), 5);
    FixedName probe = code;
    EXPECT_EQ(api::NpcModelCode(&probe, -1), 5);
    probe.chars[3] = 'x';  // the fourth character does not count
    EXPECT_EQ(api::NpcModelCode(&probe, -1), 5);
    probe = code;
    probe.chars[4] = 'x';  // the second word does
    EXPECT_EQ(api::NpcModelCode(&probe, -1), -1);
    FixedName last{};
    EXPECT_EQ(api::NpcModelCode(&last, api::kNpcModelCodes - 1), api::kNpcModelCodes - 1);
    for (std::int32_t i = 0; i < api::kNpcModelCodes; ++i) {
        FixedName entry{};
        api::NpcModelCode(&entry, i);
        EXPECT_EQ(api::NpcModelCode(&entry, -1), i) << i;  // every code is its own
    }
    printed();
    FixedName untouched = name("keep");
    EXPECT_EQ(api::NpcModelCode(&untouched, 60), -1);
    EXPECT_EQ(api::NpcModelCode(&untouched, api::kNpcModelCodes), -1);
    EXPECT_EQ(untouched, name("keep"));
    EXPECT_EQ(count(printed(), "NpcModelCode: index"), 2u);
}

class SceneApiEffectSoundTest : public SceneApiEventsTest {
protected:
    void SetUp() override {
        SceneApiEventsTest::SetUp();
        effect::testing::takePlayedEffects();
        sound::testing::takeGeneralSe3dCalls();
        matrix_.row[3] = Vector{1.0f, 2.0f, 3.0f, 1.0f};
    }
    void TearDown() override {
        api::setBattlePlayerHandleSource(nullptr);
        SceneApiEventsTest::TearDown();
    }
    Matrix44 matrix_;
};

TEST_F(SceneApiEffectSoundTest, EmptyNamesPlayNothingOfTheirKind) {
    std::int32_t out = 5;
    api::EffectSoundRequest request;
    request.sound = name("se_hit");
    api::PlayObjectEffectAndSound(&out, object_, request, matrix_, 0, 0, 0, 0);
    EXPECT_EQ(out, -1);
    EXPECT_TRUE(effect::testing::takePlayedEffects().empty());
    const auto sounds = sound::testing::takeGeneralSe3dCalls();
    ASSERT_EQ(sounds.size(), 1u);
    EXPECT_EQ(sounds[0].key, name("se_hit"));
    EXPECT_EQ(sounds[0].position[1], 2.0f);
    EXPECT_EQ(sounds[0].positional, 1);

    out = 5;
    api::PlayObjectEffectAndSound(&out, object_, api::EffectSoundRequest{}, matrix_, 0, 0, 0, 0);
    EXPECT_EQ(out, -1);
    EXPECT_TRUE(effect::testing::takePlayedEffects().empty());
    EXPECT_TRUE(sound::testing::takeGeneralSe3dCalls().empty());
}

TEST_F(SceneApiEffectSoundTest, TheEffectCarriesItsDecodedPartAndTheFixedKindAndByte) {
    struct Case {
        std::uint32_t data;
        std::int32_t part;
        bool reported;
    } cases[] = {{206, 0, false}, {5012, 5, false}, {29206, 29, false}, {31000, -1, true}, {3207, -1, true}};
    for (const Case& c : cases) {
        api::EffectSoundRequest request;
        request.effect = name("ef_spark");
        request.word = 77;
        request.data = c.data;
        std::int32_t out = 5;
        printed();
        api::PlayObjectEffectAndSound(&out, object_, request, matrix_, 8, 9, 0, 0);
        EXPECT_EQ(out, -1);  // absent effects
        const auto effects = effect::testing::takePlayedEffects();
        ASSERT_EQ(effects.size(), 1u) << c.data;
        EXPECT_EQ(effects[0].slot, c.part) << c.data;
        EXPECT_EQ(effects[0].category, 4);
        EXPECT_EQ(effects[0].priority, 64);
        EXPECT_EQ(effects[0].flags, 77u);
        EXPECT_EQ(effects[0].bindHandle, object_);
        EXPECT_EQ(effects[0].leafId, 8);
        EXPECT_EQ(effects[0].abilityBits, 9);
        EXPECT_EQ(printed().find("names no attach point") != std::string::npos, c.reported) << c.data;
    }
}

TEST_F(SceneApiEffectSoundTest, TheBattlePlayerHearsItsSoundsWithoutPosition) {
    const std::int32_t actor = api::CreateObject(kSceneObjectActor);
    scene_->findActor(actor)->charaSpecId = 12;
    api::setBattlePlayerHandleSource([] { return 12; });
    api::EffectSoundRequest request;
    request.sound = name("se_step");
    std::int32_t out = 0;
    api::PlayObjectEffectAndSound(&out, actor, request, matrix_, 0, 0, 0, 0);
    api::PlayObjectEffectAndSound(&out, object_, request, matrix_, 0, 0, 0, 0);  // not an actor
    api::PlayObjectEffectAndSound(&out, actor, request, matrix_, 0, 0, 1, 0x102);  // the flag's byte
    const auto sounds = sound::testing::takeGeneralSe3dCalls();
    ASSERT_EQ(sounds.size(), 3u);
    EXPECT_EQ(sounds[0].positional, 0);
    EXPECT_EQ(sounds[1].positional, 1);
    EXPECT_EQ(sounds[2].positional, 2);
}

TEST(SceneApiNpcModelCodeThreads, FirstCallersSeeOneFullTable) {
    // Whichever call builds the table, every thread reads whole codes.
    auto work = [] {
        std::int32_t found = 0;
        for (std::int32_t i = 0; i < api::kNpcModelCodes; ++i) {
            FixedName entry{};
            api::NpcModelCode(&entry, i);
            found += entry.chars[0] != '\0' && api::NpcModelCode(&entry, -1) == i ? 1 : 0;
        }
        return found;
    };
    std::vector<std::future<std::int32_t>> runs;
    for (int t = 0; t < 4; ++t) runs.push_back(std::async(std::launch::async, work));
    for (auto& run : runs) {
        ASSERT_EQ(run.wait_for(std::chrono::seconds(10)), std::future_status::ready);
        EXPECT_EQ(run.get(), api::kNpcModelCodes);
    }
}

TEST_F(SceneApiEventsTest, EquipmentPosesFollowTheirObjectAndAnswerFalseOnAStaleHandle) {
    EXPECT_FALSE(api::IsInEquipPose(object_));
    api::StartEquipPose(object_, 1);
    EXPECT_TRUE(api::IsInEquipPose(object_));
    EXPECT_FALSE(api::IsEquipPoseHeld(object_)) << "just started";
    EXPECT_EQ(api::GetEquipPose(object_), 1);
    EXPECT_FALSE(api::IsInEquipPose(other_)) << "one object's pose is its own";
    api::StartEquipPose(object_, 1);
    EXPECT_TRUE(api::IsEquipPoseHeld(object_)) << "the same pose again is kept";
    api::StartEquipPose(object_, 2);
    EXPECT_EQ(api::GetEquipPose(object_), 2);
    EXPECT_FALSE(api::IsEquipPoseHeld(object_)) << "another pose starts over";
    api::StartEquipPose(object_, 3);
    EXPECT_EQ(api::GetEquipPose(object_), 2) << "only poses 0-2";
    api::EndEquipPose(object_);
    EXPECT_FALSE(api::IsInEquipPose(object_));
    EXPECT_EQ(api::GetEquipPose(object_), -1);

    // A stale handle: the pose its object had goes with it, and a new object in the same slot
    // starts without one.
    api::StartEquipPose(other_, 0);
    const std::int32_t stale = other_;
    api::DeleteObject(stale);
    scene_->runMainCommandLists();
    const std::int32_t fresh = api::CreateObject(kSceneObjectNull);
    EXPECT_NE(fresh, stale);
    EXPECT_FALSE(api::IsInEquipPose(fresh));
    for (std::int32_t handle : {stale, -1}) {
        api::StartEquipPose(handle, 0);
        api::EndEquipPose(handle);
        EXPECT_FALSE(api::IsInEquipPose(handle)) << handle;
        EXPECT_FALSE(api::IsEquipPoseHeld(handle)) << handle;
        EXPECT_EQ(api::GetEquipPose(handle), -1) << handle;
    }
    EXPECT_EQ(postedAnywhere(), 0u) << "a pose posts no command";
}

}  // namespace
}  // namespace vireo::scene::test
