// The foot-land clip on schedules written by the fixture writer, over a scene actor whose
// engine actor names two feet and whose foot-sound listener holds them: the landing switch of
// one foot or of all feet while the clip runs and after it, at an early end and at the
// schedule's natural end, and the registration under its name.
#include <app/common/cinema/cutclip/VireoFootLandClip.h>
#include <app/common/scene/action/SceneActorActionPlayer.h>
#include <app/common/scene/action/SceneActorFootSe.h>
#include <app/common/scene/api/SceneApi.h>
#include <app/common/scene/object/SceneObjects.h>

#include <Kiva/Engine/Cut/CutScenePlayer/CutSceneObject.h>
#include <Kiva/Engine/Cut/Registry.h>
#include <Kiva/Engine/Cut/Scheduler/Actor.h>
#include <Kiva/Engine/Cut/Scheduler/SchedulerFactory.h>
#include <Kiva/Engine/Fw/SceneObject/Actor.h>

#include <gtest/gtest.h>

#include <cstring>
#include <memory>

#include "ClipScheduleFixture.h"
#include "../scene/SceneFixture.h"
#include <writers/GameClipWriter.h>
#include <writers/ScheduleWriter.h>

namespace {

namespace Eng = ::Varn::Kiva::Engine;
namespace S = Eng::Cut::Scheduler;
namespace P = Eng::Cut::CutScenePlayer;
using vireo::scene::BaseFootSeEventListener;
using vireo::scene::FootSeEventListener;

using cliptest::F;
using cliptest::BoundActor;
using cliptest::gEngine;
using cliptest::LinkedActor;
constexpr std::int32_t kBlock = 6 * F;

// The character's model: "foot_l" is joint 10, "foot_r" joint 11, nothing else.
class FootedActor : public Eng::Fw::SceneObject::Actor {
public:
    FootedActor() : Actor("hero", 1, nullptr) {}
    std::int32_t FindJointExact(const char* name) override {
        if (std::strcmp(name, "foot_l") == 0) return 10;
        if (std::strcmp(name, "foot_r") == 0) return 11;
        return -1;
    }
};

class FootLandClipTest : public vireo::scene::test::SceneTest {
protected:
    void SetUp() override {
        SceneTest::SetUp();
        engine_.link.handle = scene_->createObject(vireo::scene::kSceneObjectActor);
        gEngine = &engine_;
        actors_.Regist("BoundActor", &S::CreateActor<BoundActor>);
        vireo::scene::SceneActor* actor = scene_->findActor(engine_.link.handle);
        ASSERT_NE(actor, nullptr);
        part_ = actor->actionController ? actor->actionController->getPart(0) : nullptr;
        ASSERT_NE(part_, nullptr);
        part_->bindEngineActor(&model_);
        feet_ = new FootSeEventListener();
        ASSERT_EQ(2u, feet_->allocateLimbs(2));
        feet_->limbs()[0].footElement = 10;
        feet_->limbs()[1].footElement = 11;
        part_->installFootSounds(feet_);
    }
    void TearDown() override {
        scheduler_.reset();
        object_.reset();
        binary_.reset();
        if (part_) {
            part_->releaseFootSounds();
            part_->bindEngineActor(nullptr);
        }
        gEngine = nullptr;
        SceneTest::TearDown();
    }
    // Plays one foot-land clip from 0 to `end` in a block of kBlock ticks, frame by frame.
    void Build(std::int32_t end, std::uint32_t count, const char* joint, std::uint32_t allFeet) {
        scheduler_.reset();
        object_.reset();
        binary_.reset();
        clips_ = S::RegistClassFactory<S::IClip>();
        ASSERT_TRUE(vireo::clip::registerVireoFootLandClip(clips_));
        cuttest::ScheduleSpec s;
        s.strings = {"BoundActor", "VireoFootLandClip"};
        s.actorTypes = {{0, 1}};
        s.actors = {cuttest::ActorRecord(0, 5)};
        s.clipTypes = {{1, 1}};
        cuttest::BlockSpec b;
        b.length = kBlock;
        b.clips = {cuttest::FootLandClipRecord(0, 0, 0, end, 0, count, joint, allFeet)};
        s.blocks = {b};
        cliptest::CloseSchedule(binary_, scheduler_, object_);
        image_ = cuttest::WriteSchedule(s);
        ASSERT_TRUE(cliptest::OpenSchedule(image_, actors_, clips_, binary_, scheduler_, object_));
        ASSERT_NE(scheduler_->GetClip(0), nullptr);
        scheduler_->SetStatus(S::kPlaying);
    }
    void Frames(int n) {
        for (int i = 0; i < n; ++i) scheduler_->Execute();
    }
    std::uint8_t ClipState() const { return scheduler_->GetClip(0)->GetState(); }
    std::uint32_t Contact(int foot) const { return feet_->limbs()[foot].contact; }
    bool AllFeet() const { return (feet_->flags() & BaseFootSeEventListener::kNoGroundTest) != 0; }

    LinkedActor engine_;
    FootedActor model_;
    vireo::scene::SceneActorActionPlayer* part_ = nullptr;
    FootSeEventListener* feet_ = nullptr;
    S::RegistClassFactory<S::IClip> clips_;
    S::ActorFactory actors_;
    cuttest::Bytes image_;
    std::unique_ptr<S::ScheduleBinary> binary_;
    std::unique_ptr<S::Scheduler> scheduler_;
    std::unique_ptr<P::CutSceneObject> object_;
};

// The named foot lands while the clip runs; ending before the schedule does lifts it again.
TEST_F(FootLandClipTest, NamedFootIsOnWhileTheClipRunsAndOffAtAnEarlyEnd) {
    Build(2 * F, 1, "foot_r", 0);
    Frames(1);
    ASSERT_TRUE(ClipState() == 1 || ClipState() == 2);
    EXPECT_EQ(0u, Contact(0));
    EXPECT_EQ(1u, Contact(1));
    EXPECT_FALSE(AllFeet());
    Frames(4);
    EXPECT_GE(ClipState(), 3u) << "the clip has ended";
    EXPECT_FALSE(scheduler_->IsFinished());
    EXPECT_EQ(0u, Contact(1));
}

// At the schedule's natural end the named foot stays planted.
TEST_F(FootLandClipTest, NamedFootStaysOnWhenTheScheduleEndsWithTheClip) {
    Build(kBlock * 2, 1, "foot_l", 0);
    Frames(2);
    EXPECT_EQ(1u, Contact(0));
    Frames(10);
    EXPECT_TRUE(scheduler_->IsFinished());
    EXPECT_GE(ClipState(), 3u);
    EXPECT_EQ(1u, Contact(0));
    EXPECT_EQ(0u, Contact(1));
}

// The all-feet switch goes on at the start and off at the end, the natural end included;
// single feet are left alone.
TEST_F(FootLandClipTest, AllFeetSwitchOnEnterAndOffOnExit) {
    for (std::int32_t end : {2 * F, kBlock * 2}) {
        SCOPED_TRACE(end);
        Build(end, 1, "foot_l", 1);
        Frames(1);
        EXPECT_TRUE(AllFeet());
        EXPECT_EQ(0u, Contact(0));
        Frames(10);
        EXPECT_GE(ClipState(), 3u);
        EXPECT_FALSE(AllFeet());
    }
}

// A count of 0 switches nothing on; the exit still lifts the named foot (the count is not
// looked at there).
TEST_F(FootLandClipTest, CountZeroDoesNothingOnEnterAndStillLiftsOnExit) {
    Build(2 * F, 0, "foot_l", 0);
    Frames(1);
    EXPECT_EQ(0u, Contact(0));
    feet_->limbs()[0].contact = 1;  // planted by something else meanwhile
    Frames(4);
    EXPECT_GE(ClipState(), 3u);
    EXPECT_EQ(0u, Contact(0));
}

// A joint the model lacks changes nothing, and a name filling all 16 bytes is read within them.
TEST_F(FootLandClipTest, UnknownJointChangesNothing) {
    for (const char* joint : {"toe_l", "foot_l_extra_long"}) {
        SCOPED_TRACE(joint);
        feet_->limbs()[1].contact = 1;
        Build(2 * F, 1, joint, 0);
        Frames(1);
        EXPECT_EQ(0u, Contact(0));
        EXPECT_EQ(1u, Contact(1));
        Frames(4);
        EXPECT_EQ(0u, Contact(0));
        EXPECT_EQ(1u, Contact(1));
        EXPECT_FALSE(feet_->isManualContact());
    }
}

// A stale handle, or an object that is not an actor, does nothing through the scene.
TEST_F(FootLandClipTest, SceneOperationsIgnoreStaleAndNonActorHandles) {
    const std::int32_t camera = scene_->createObject(vireo::scene::kSceneObjectCamera);
    for (std::int32_t object : {-1, 0x7FFF0001, camera}) {
        vireo::scene::api::SetActorFootLand(object, "foot_l", true);
        vireo::scene::api::SetActorFootLandAll(object, true);
    }
    EXPECT_EQ(0u, Contact(0));
    EXPECT_FALSE(AllFeet());
    vireo::scene::api::SetActorFootLand(engine_.link.handle, "foot_l", true);
    vireo::scene::api::SetActorFootLandAll(engine_.link.handle, true);
    EXPECT_EQ(1u, Contact(0));
    EXPECT_TRUE(AllFeet());
}

// One class under the name; an earlier class of that name is kept, and removal leaves a
// registry whose name holds another class alone.
TEST(FootLandClipRegistry, RegistersOnceAndRemovesOnlyItself) {
    S::RegistClassFactory<S::IClip> clips;
    EXPECT_TRUE(vireo::clip::registerVireoFootLandClip(clips));
    EXPECT_FALSE(vireo::clip::registerVireoFootLandClip(clips));
    EXPECT_TRUE(clips.Contains("VireoFootLandClip"));
    vireo::clip::unregisterVireoFootLandClip(clips);
    EXPECT_FALSE(clips.Contains("VireoFootLandClip"));
    const Eng::Cut::ClipCreate other = [](const std::uint8_t*, const S::TypeEntry&, S::ScheduleArena*,
                                          std::uint32_t*) -> S::ClipBase* { return nullptr; };
    ASSERT_TRUE(clips.Regist("VireoFootLandClip", other));
    EXPECT_FALSE(vireo::clip::registerVireoFootLandClip(clips));
    vireo::clip::unregisterVireoFootLandClip(clips);
    EXPECT_EQ(other, clips.Find("VireoFootLandClip"));
}

}  // namespace
