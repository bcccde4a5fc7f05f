// The physics on/off, bone noise and wind clips on schedules written by the fixture writer,
// over a scene whose actor the schedule's actor is linked to: the switches they ask of the
// actor controller (read back from the scene's call queue) and the deferred cinema form.
#include <app/common/cinema/cutclip/CutClipRegistry.h>
#include <app/common/cinema/cutclip/VireoPhysicsOnOffClip.h>
#include <app/common/scene/SceneApi.h>
#include <app/common/scene/WindCoordinator.h>

#include <Kiva/Engine/Common/Math/Matrix44.h>
#include <Kiva/Engine/Cut/CutScenePlayer/CutSceneObject.h>
#include <Kiva/Engine/Cut/Registry.h>
#include <Kiva/Engine/Cut/Scheduler/Actor.h>
#include <Kiva/Engine/Cut/Scheduler/SchedulerFactory.h>

#include <gtest/gtest.h>

#include <cstdio>

#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "../../../../kiva/common/NullActor.h"
#include "../scene/SceneFixture.h"
#include <writers/GameClipWriter.h>
#include <writers/ScheduleWriter.h>

namespace {

namespace Eng = ::Varn::Kiva::Engine;
namespace S = Eng::Cut::Scheduler;
namespace P = Eng::Cut::CutScenePlayer;
namespace cl = vireo::cinema::clip;
using cuttest::Bytes;
using vireo::scene::SceneApiCall;

// One frame in schedule ticks; Run makes the block six of them long.
constexpr std::int32_t F = 10010;

class LinkedActor : public kivatest::NullActor, public vireo::scene::ISceneObjectLinkProvider {
public:
    const vireo::scene::SceneObjectLink* sceneLink() const override { return &link; }
    vireo::scene::SceneObjectLink link{};
};

// The schedule's "BoundActor" stands for the linked engine actor.
LinkedActor* gEngine = nullptr;
// The actor factory creates this from the schedule's type name, so the fixture can't hand it an
// engine actor. GetIActor reads the global at each call instead, which gives null once TearDown
// has cleared it.
class BoundActor final : public S::BaseActorImpl<S::CommonActorRecord> {
public:
    using BaseActorImpl::BaseActorImpl;
    IActor* GetIActor() const override { return gEngine; }
};

// One schedule of one clip class on one actor (type string 1), resource names "hair" and
// "skirt" at 0 and 1.
class PhysicsClipTest : public vireo::scene::test::SceneTest {
protected:
    // scene_ comes from the base SetUp, which therefore runs first. The last step empties the
    // recorded calls, so that Calls() returns none left over from creating the object.
    void SetUp() override {
        SceneTest::SetUp();
        engine_.link.handle = scene_->createObject(vireo::scene::kSceneObjectActor);
        gEngine = &engine_;
        actors_.Regist("BoundActor", &S::CreateActor<BoundActor>);
        vireo::scene::testing::takeCommands();
    }
    // The scheduler goes before its owner and before the binary it was built from. Left to member
    // destruction, object_ would go first, being declared last. gEngine is cleared only when the
    // scheduler's actors are gone.
    void TearDown() override {
        scheduler_.reset();
        object_.reset();
        binary_.reset();
        gEngine = nullptr;
        SceneTest::TearDown();
    }
    // Runs `frames` frames of a schedule of the record; the game's registry unless `direct`,
    // which makes the switches at once as the scene objects' registry does.
    void Run(const char* type, std::uint8_t revision, const Bytes& record, bool direct = false, int frames = 2,
             bool cutShort = false) {
        // This registry knows a single type name, so `direct` works only with
        // "VireoPhysicsOnOffClip".
        if (direct)
            clips_.Regist("VireoPhysicsOnOffClip", &S::CreateClip<cl::VireoPhysicsOnOffClip>);
        else
            vireo::cinema::cutclip::registerGameClips(clips_);
        cuttest::ScheduleSpec s;
        // The tables refer to strings by index: actor type {0, 1} is "BoundActor" and clip type
        // {1, revision} is `type`, with the version as second number.
        s.strings = {"BoundActor", type};
        s.actorTypes = {{0, 1}};
        s.actors = {cuttest::ActorRecord(0, 5)};
        s.clipTypes = {{1, revision}};
        s.resourceIds = {{"hair", 1}, {"skirt", 1}};
        cuttest::BlockSpec b;
        b.length = 6 * F;
        b.clips = {record};
        s.blocks = {b};
        // image_ and binary_ are replaced here, while scheduler_ is reset only further down. A
        // test that calls Run again has to reset scheduler_ first.
        image_ = cuttest::WriteSchedule(s);
        binary_ = std::make_unique<S::ScheduleBinary>();
        // ASSERT_ macros return from the enclosing function, so Run must stay void, and a failure
        // ends Run but not the test that called it.
        ASSERT_TRUE(binary_->Open(image_.data(), image_.size()));
        S::SchedulerFactory factory(binary_.get(), S::kFullSchedule, actors_, clips_);
        scheduler_.reset(factory.Create(-1));
        ASSERT_NE(scheduler_, nullptr);
        ASSERT_NE(scheduler_->GetClip(0), nullptr);
        object_ = std::make_unique<P::CutSceneObject>(scheduler_.get());
        scheduler_->SetOwner(object_.get());
        scheduler_->SetStatus(S::kPlaying);
        if (cutShort) scheduler_->RequestStop();
        for (int i = 0; i < frames; ++i) scheduler_->Execute();
    }
    // The actor controller calls recorded, as "Name mask/value..." texts.
    static std::vector<std::string> Calls() {
        std::vector<std::string> out;
        // takeCommands empties the queue, so a second call sees only newer records. In
        // "SetPhysicsEnabled 2 0 0.0000" the call is followed by values[0], values[1] and
        // reals[0]; a name, if there is one, comes right after the call.
        for (const SceneApiCall& c : vireo::scene::testing::takeCommands()) {
            if (c.number != 0) continue;
            std::string text = c.call;
            if (c.name.chars[0]) text += std::string(" ") + c.name.c_str();
            text += " " + std::to_string(c.values[0]) + " " + std::to_string(c.values[1]);
            char real[32];
            std::snprintf(real, sizeof real, " %.4f", c.reals[0]);
            out.push_back(text + real);
        }
        return out;
    }
    bool Listed(std::int32_t id) const {
        for (const auto& command : scene_->listedCommands(0))
            if (command.id == id) return true;
        return false;
    }

    LinkedActor engine_;
    S::RegistClassFactory<S::IClip> clips_;
    S::ActorFactory actors_;
    Bytes image_;
    std::unique_ptr<S::ScheduleBinary> binary_;
    std::unique_ptr<S::Scheduler> scheduler_;
    std::unique_ptr<P::CutSceneObject> object_;
};

// 30 frames at 10,010 ticks: 29 whole frames a second, 310,344 ticks.
constexpr float kThirtyFrames = 310344.0f / 300000.0f;

TEST_F(PhysicsClipTest, SwitchesFollowTheRecordForItsRevision) {
    struct Case {
        const char* what;
        cuttest::PhysicsOnOff record;
        std::vector<std::string> expected;
    };
    // Bytes are given by their offset in the record, and the array begins at offset 16: {26, 7}
    // sets p.bytes[10]. An offset below 16 would index before the array.
    const auto with = [](std::uint8_t revision, std::initializer_list<std::pair<int, std::uint8_t>> bytes) {
        cuttest::PhysicsOnOff p;
        p.revision = revision;
        for (const auto& [at, value] : bytes) p.bytes[at - 16] = value;
        return p;
    };
    char seconds[16];
    std::snprintf(seconds, sizeof seconds, "%.4f", kThirtyFrames);
    const std::string s30 = seconds;
    // Switch bytes of 1 and 3 ask for on here, 2, 4 and 5 for off. Masks are decimal in the texts:
    // 256 is 0x100 and 131072 is 0x20000. Byte 26 supplies the value of the ActorController calls
    // but not of SetPhysicsEnabled, which expects 0 despite the 7. Byte 33 is signed, 0xFE giving
    // -2, and byte 34 has no effect yet at revision 2.
    std::vector<Case> cases = {
        {"byte 16 = 4 disables 0x2", with(1, {{16, 4}, {26, 7}}), {"SetPhysicsEnabled 2 0 0.0000"}},
        {"byte 16 = 3 enables 0x2", with(1, {{16, 3}}), {"SetPhysicsEnabled 2 1 0.0000"}},
        {"bytes 18, 19 switch 0x1 and 0x10 with the value", with(1, {{18, 1}, {19, 5}, {26, 7}}),
         {"ActorControllerOn 1 7 0.0000", "ActorControllerOff 16 7 0.0000"}},
        {"revision 2 fields are not read at revision 1", with(1, {{27, 1}, {34, 1}}), {}},
        {"revision 2 masks", with(2, {{27, 1}, {28, 2}, {29, 3}, {34, 1}, {26, 2}}),
         {"ActorControllerOn 4 2 0.0000", "ActorControllerOff 256 2 0.0000", "ActorControllerOn 131072 2 0.0000"}},
        {"revision 3 valued switch", with(3, {{30, 2}, {32, 1}, {33, 0xFE}, {26, 1}}),
         {"ActorControllerOff 4096 1 0.0000", "PhysicsOnWithValue 1 -2 0.0000"}},
        {"byte 17 = 1 also sets the default part value", with(1, {{17, 1}}),
         {"ActorControllerOn 32 0 0.0000", "SetPartPhysicsValue 1 0 0.0000"}},
        {"levels at revision 4", with(4, {{35, 0x31}}), {"SetPhysicsLevel 1 0 0.0000", "SetPhysicsLevel 0 2 0.0000"}},
        {"byte 36 switches 0x1000000 outside weight schedules", with(5, {{36, 2}, {26, 1}}),
         {"ActorControllerOff 16777216 1 0.0000"}},
    };
    // Byte 26 isn't set, yet ActorControllerOn carries 1. The part {1, 1, 3, 0} reads as name 1
    // ("skirt"), on, value 3, no blend; the collision {0, 0} as name 0 ("hair"), removed.
    cuttest::PhysicsOnOff zero = with(0, {{18, 1}});
    zero.parts = {{1, 1, 3, 0}};
    zero.collisions = {{0, 0}};
    cases.push_back({"revision 0 lists at 28, value 1", zero,
                     {"ActorControllerOn 1 1 0.0000", "PhysicsOnByName skirt 3 0 0.0000",
                      "RemovePhysicsCollision hair 0 0 0.0000"}});
    // Frame counts of 30 come out as 1.0345 seconds (310344 / 300000), but the 30 in the values
    // entry comes out as 0.5000, so it isn't converted as frames. That entry for "hair" takes the
    // place of the default call that byte 17 = 1 gives in the table above.
    cuttest::PhysicsOnOff blended = with(4, {{17, 1}});
    blended.blendFrames = 30;
    blended.values = {{0, 1, 30}};
    blended.parts = {{0, 0, 0, 30}};
    cases.push_back({"blend seconds from frames; listed part values replace the default", blended,
                     {"ActorControllerOn 32 0 " + s30, "PhysicsOffByName hair 0 0 " + s30,
                      "SetPartPhysicsValue hair 1 1 0.5000"}});
    for (const Case& c : cases) {
        scheduler_.reset();
        Run("VireoPhysicsOnOffClip", c.record.revision, cuttest::PhysicsOnOffClipRecord(0, 0, 0, 0, c.record), true);
        EXPECT_EQ(Calls(), c.expected) << c.what;
    }
}

TEST_F(PhysicsClipTest, ListsPastTheRecordOrNamesOutsideTheTableAreReportedNotRead) {
    cuttest::PhysicsOnOff p;
    p.revision = 1;
    p.parts = {{9, 1, 0, 0}};
    Run("VireoPhysicsOnOffClip", 1, cuttest::PhysicsOnOffClipRecord(0, 0, 0, 0, p), true);
    EXPECT_TRUE(Calls().empty());
    EXPECT_NE(screenText().find("part name 9 is outside"), std::string::npos);

    // Only the count is raised while the record keeps its size: forty entries need 320 bytes, so
    // the clip has to compare the two before reading.
    Bytes record = cuttest::PhysicsOnOffClipRecord(0, 0, 0, 0, p);
    record[24] = 40;  // forty entries of eight bytes in a record of 45
    scheduler_.reset();
    Run("VireoPhysicsOnOffClip", 1, record, true);
    EXPECT_TRUE(Calls().empty());
    EXPECT_NE(screenText().find("run past its 45 bytes"), std::string::npos);
}

TEST_F(PhysicsClipTest, ActorWithoutSceneActorIsReportedAndEnds) {
    // Changed after SetUp made the link. Byte 16 still asks for a switch, so the empty call list
    // shows that the clip stopped at the missing scene actor; state 4 is an ended clip.
    engine_.link.handle = -1;
    cuttest::PhysicsOnOff p;
    p.bytes[0] = 1;
    Run("VireoPhysicsOnOffClip", 5, cuttest::PhysicsOnOffClipRecord(0, 0, 0, 0, p), true);
    EXPECT_TRUE(Calls().empty());
    EXPECT_NE(screenText().find("アクターが不整合"), std::string::npos);
    EXPECT_EQ(scheduler_->GetClip(0)->GetState(), 4);
}

// This clip comes from registerGameClips and posts command 183 instead of calling the controller.
// Nothing updates the scene in this test, so Calls() stays empty throughout.
TEST_F(PhysicsClipTest, CinemaFormPostsToTheSceneUnlessCutShort) {
    cuttest::PhysicsOnOff p;
    p.bytes[0] = 1;
    Run("VireoPhysicsOnOffClip", 5, cuttest::PhysicsOnOffClipRecord(0, 0, 0, 0, p));
    EXPECT_TRUE(Listed(183));
    EXPECT_TRUE(Calls().empty());  // the switches wait for the scene's update
    // The first run's command stays listed, so Listed(183) couldn't tell the runs apart; an
    // unchanged size shows that the second posted nothing.
    const auto listed = scene_->listedCommands(0);
    scheduler_.reset();
    Run("VireoPhysicsOnOffClip", 5, cuttest::PhysicsOnOffClipRecord(0, 0, 0, 0, p), false, 2, true);
    EXPECT_EQ(scene_->listedCommands(0).size(), listed.size());
    EXPECT_TRUE(Calls().empty());
}

TEST_F(PhysicsClipTest, WindSetsTheGlobalWindOrTheActorsOwnSource) {
    vireo::scene::WindCoordinator* wind = vireo::scene::WindCoordinator::getInstance();
    ASSERT_NE(wind, nullptr);
    // Scene-wide, kind byte 0: kind 6 along the rotation's X axis (plus its translation).
    Run("VireoWindClip", 1, cuttest::WindClipRecord(0, 0, 0, 0, 0, 1, 0, 0, 0.0f, 0.5f, 0.0f, 2.5f));
    // Built from the clip's own angles, so its row 0 is the expected direction. The zero
    // translation leaves x and z alone, and its row brings the w of 1.
    Eng::Math::Matrix44 m;
    m.makeRotationEuler(0.0f, 0.5f, 0.0f);
    EXPECT_EQ(wind->stateWord(), 6);
    EXPECT_FLOAT_EQ(wind->globalDirection().x, m.row[0].x);
    EXPECT_FLOAT_EQ(wind->globalDirection().z, m.row[0].z);
    EXPECT_FLOAT_EQ(wind->globalDirection().w, 1.0f);
    EXPECT_EQ(wind->getActorOverrideLevel(engine_.link.handle), 0);

    // The actor's own: kind byte 3 is level 2; without the strength bit there is no blend.
    scheduler_.reset();
    Run("VireoWindClip", 1, cuttest::WindClipRecord(0, 0, 0, 0, 3, 0, 0, 0, 0.0f, 0.0f, 0.0f, 2.5f));
    EXPECT_EQ(wind->getActorOverrideLevel(engine_.link.handle), 300);
    // With it, the strength is the blend in from the previous level 2.
    scheduler_.reset();
    Run("VireoWindClip", 1, cuttest::WindClipRecord(0, 0, 0, 0, 5, 0, 0, 1, 0.0f, 0.0f, 0.0f, 2.0f));
    // Half of the 2.0 blend passes: 300 + (500 - 300) * 1.0 / 2.0 = 400.
    wind->advanceOverride(engine_.link.handle, 1.0f);
    EXPECT_EQ(wind->getActorOverrideLevel(engine_.link.handle), 400);  // halfway from 3 to 5
    vireo::scene::api::RemoveActorWindSources(engine_.link.handle);

    // No scene actor: nothing set, and the clip ends.
    scheduler_.reset();
    // Clears the kind 6 wind left by the first part; otherwise stateWord() would still be 6 and
    // couldn't show that this scene-wide record set nothing.
    wind->setGlobal(Eng::Math::Vector(0, 0, 0, 0), 0);
    engine_.link.handle = -1;
    Run("VireoWindClip", 1, cuttest::WindClipRecord(0, 0, 0, 0, 3, 1, 0, 1, 0.0f, 0.0f, 0.0f, 2.5f));
    EXPECT_EQ(wind->stateWord(), 0);
    EXPECT_EQ(scheduler_->GetClip(0)->GetState(), 4);
}

TEST_F(PhysicsClipTest, BoneNoiseSwitchesTheNoiseControllerThenSetsItsParameters) {
    Run("VireoBonePhysicsNoiseGeneratorClip", 1, cuttest::BoneNoiseClipRecord(0, 0, 0, 0, 1, 0.5f, 1.5f, 2.5f));
    // Taken raw because Calls() leaves out the vectors. Unlike the physics clip from the same
    // registry, this one makes its calls during the frames, without waiting for a scene update.
    const auto calls = vireo::scene::testing::takeCommands();
    ASSERT_EQ(calls.size(), 2u);
    EXPECT_STREQ(calls[0].call, "ActorControllerOn");
    EXPECT_EQ(calls[0].values[0], 0x40000);
    EXPECT_STREQ(calls[1].call, "SetBoneNoiseParameters");
    EXPECT_FLOAT_EQ(calls[1].vectors[0].y, 1.5f);
    scheduler_.reset();
    Run("VireoBonePhysicsNoiseGeneratorClip", 1, cuttest::BoneNoiseClipRecord(0, 0, 0, 0, 0, 0.5f, 1.5f, 2.5f));
    EXPECT_TRUE(vireo::scene::testing::takeCommands().empty());
}

}  // namespace
