#include <gtest/gtest.h>

#include <Kiva/Engine/Cut/Plugins/CameraClips.h>
#include <Kiva/Engine/Cut/Plugins/IKClips.h>
#include <Kiva/Engine/Cut/Plugins/ModelActors.h>
#include <Kiva/Engine/Cut/Plugins/NestedSchedules.h>
#include <Kiva/Engine/Cut/Plugins/PlacementClips.h>
#include <Kiva/Engine/Cut/Plugins/PostEffectClips.h>
#include <Kiva/Engine/Cut/Plugins/ScheduleControlClips.h>
#include <Kiva/Engine/Cut/CutScenePlayer/CutScenePlayer.h>
#include <Kiva/Engine/Cut/Registry.h>
#include <Kiva/Engine/Cut/Scheduler/SchedulerParameter.h>
#include <Kiva/Engine/Cut/Scheduler/Clip.h>
#include <Kiva/Engine/Fw/Scheduler/SchedulerManager.h>
#include <Kiva/Engine/Cut/Scheduler/SchedulerFactory.h>
#include <Kiva/Engine/Memory/AllocTag.h>
#include <Kiva/Engine/Memory/EngineLog.h>

#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "../cut/ScheduleWriter.h"

namespace {

namespace Cut = Varn::Kiva::Engine::Cut;
namespace Sched = Varn::Kiva::Engine::Fw::Framework::Scheduler;

TEST(SchedulerManager, RegistersTheEngineClassesByName) {
    Cut::CutScenePlayer::CutScenePlayer::DestroyInstance();
    Cut::CutScenePlayer::CutScenePlayer* player = Cut::CutScenePlayer::CutScenePlayer::GetInstance();
    // What the player registered itself stays.
    player->GetClipFactory().Regist("CameraClip", nullptr);
    Sched::SchedulerManager manager;
    manager.actorCapacity = 128;
    manager.clipCapacity = 1024;
    EXPECT_TRUE(manager.IsConfigured());
    ASSERT_TRUE(manager.Initialize(nullptr, nullptr));
    // The 8 and 96 engine names beside the built-in "CommonActor", "ProxyActor" and "IfClip".
    EXPECT_EQ(player->GetActorFactory().Count(), 10u);
    EXPECT_EQ(player->GetClipFactory().Count(), 97u);
    EXPECT_EQ(player->GetClipFactory().Find("CameraClip"), nullptr);  // the existing entry kept
    ASSERT_NE(manager.GetSchedulerParameter(), nullptr);
    EXPECT_EQ(manager.GetSchedulerParameter()->GetActorFactory().Count(), 5u);
    EXPECT_EQ(manager.GetSchedulerParameter()->GetClipFactory().Count(), 43u);
    // Every actor type has its class; the model actors are kinds of their own.
    Cut::ActorCreate character = player->GetActorFactory().Find("CharacterActor");
    ASSERT_NE(character, nullptr);
    EXPECT_EQ(character, &Cut::Scheduler::CreateActor<Cut::Plugins::CharacterActor>);
    EXPECT_EQ(player->GetActorFactory().Find("MapActor"), &Cut::Scheduler::CreateActor<Cut::Plugins::MapActor>);
    EXPECT_EQ(player->GetActorFactory().Find("ModelActor"), nullptr);
    EXPECT_EQ(player->GetActorFactory().Find("MotionActor"), nullptr);
    Cut::ActorCreate motion = player->GetActorFactory().Find("MotionCommand");
    ASSERT_NE(motion, nullptr);
    EXPECT_NE(motion, character);
    EXPECT_EQ(motion, manager.GetSchedulerParameter()->GetActorFactory().Find("MotionCommand"));
    // Plug-in clips that exist replace their absent rows in both registry pairs.
    const Cut::ClipCreate sync = &Cut::Scheduler::CreateClip<Cut::Plugins::ClipSyncClip>;
    EXPECT_EQ(player->GetClipFactory().Find("ClipSyncClip"), sync);
    EXPECT_EQ(manager.GetSchedulerParameter()->GetClipFactory().Find("ClipSyncClip"), sync);
    EXPECT_EQ(player->GetClipFactory().Find("ScheduleClip"), &Cut::Scheduler::CreateClip<Cut::Plugins::ScheduleClip>);
    EXPECT_EQ(manager.GetSchedulerParameter()->GetClipFactory().Find("ScheduleClip"), nullptr);
    const Cut::ClipCreate dof = &Cut::Scheduler::CreateClip<Cut::Plugins::DepthOfFieldClip>;
    EXPECT_EQ(player->GetClipFactory().Find("DepthOfFieldClip"), dof);
    EXPECT_EQ(player->GetClipFactory().Find("PostEffectCutModeClip"),
              &Cut::Scheduler::CreateClip<Cut::Plugins::PostEffectCutModeClip>);
    EXPECT_EQ(player->GetClipFactory().Find("IblValueClip"), &Cut::Scheduler::CreateClip<Cut::Plugins::IblValueClip>);
    for (const char* name :
         {"MovePosClip", "AutoMoveClip", "TransformClip", "EffectClip", "EffectElapsedClip", "LightAddClip",
          "EffectTurnOffClip", "PhysicsEnableClip", "PhysicsResetClip", "IKTargetClip"}) {
        EXPECT_NE(player->GetClipFactory().Find(name), &Sched::CreateAbsentClip) << name;
        EXPECT_EQ(player->GetClipFactory().Find(name), manager.GetSchedulerParameter()->GetClipFactory().Find(name))
            << name;
    }
    const Cut::ClipCreate ik = &Cut::Scheduler::CreateClip<Cut::Plugins::IKControllClip>;
    EXPECT_EQ(player->GetClipFactory().Find("IKControllClip"), ik);
    EXPECT_EQ(manager.GetSchedulerParameter()->GetClipFactory().Find("IKControllClip"), ik);
    const Cut::ClipCreate setPos = &Cut::Scheduler::CreateClip<Cut::Plugins::SetPosClip>;
    EXPECT_EQ(player->GetClipFactory().Find("SetPosClip"), setPos);
    EXPECT_EQ(manager.GetSchedulerParameter()->GetClipFactory().Find("SetPosClip"), setPos);
    const Cut::ClipCreate camera = &Cut::Scheduler::CreateClip<Cut::Plugins::CameraClip>;
    EXPECT_EQ(manager.GetSchedulerParameter()->GetClipFactory().Find("CameraClip"), camera);
    const Cut::ClipCreate local = &Cut::Scheduler::CreateClip<Cut::Plugins::LocalCameraClip>;
    EXPECT_EQ(player->GetClipFactory().Find("LocalCameraClip"), local);
    EXPECT_EQ(manager.GetSchedulerParameter()->GetClipFactory().Find("LocalCameraClip"), local);
    manager.Finalize();
    EXPECT_EQ(manager.GetSchedulerParameter(), nullptr);
    manager.clipCapacity = 0;
    EXPECT_FALSE(manager.IsConfigured());
    Cut::CutScenePlayer::CutScenePlayer::DestroyInstance();
}

std::vector<std::pair<std::string, int>>* gLines = nullptr;
int Record(const char* text, int level) {
    if (gLines) gLines->emplace_back(text, level);
    return 0;
}

// A schedule naming classes that are not in this build plays with their slots empty.
TEST(SchedulerManager, AbsentClassesLeaveEmptySlotsThatTakeNoRoom) {
    Cut::CutScenePlayer::CutScenePlayer::DestroyInstance();
    Cut::CutScenePlayer::CutScenePlayer* player = Cut::CutScenePlayer::CutScenePlayer::GetInstance();
    Sched::SchedulerManager manager;
    ASSERT_TRUE(manager.Initialize(nullptr, nullptr));
    EXPECT_EQ(player->GetClipFactory().Find("MotionEndBlendClip"), &Sched::CreateAbsentClip);

    cuttest::ScheduleSpec s;
    s.strings = {"CharacterActor", "MotionEndBlendClip", "IfClip", "CommonActor"};
    s.actorTypes = {{0, 1}, {3, 1}};
    s.clipTypes = {{1, 1}, {2, 1}};
    s.actors = {cuttest::ActorRecord(0, 1, 0, cuttest::Bytes(8, 0)), cuttest::ActorRecord(1, 2)};
    s.blocks[0].length = 3 * 10010;
    s.blocks[0].clips = {cuttest::ClipRecord(0, 0, 0, 0, cuttest::Bytes(8, 0)),
                         cuttest::ClipRecord(1, 1, 0, 1, cuttest::Bytes(8, 0))};
    s.clipGids = {7, 8};
    const cuttest::Bytes image = cuttest::WriteSchedule(s);
    Cut::Scheduler::ScheduleBinary binary;
    ASSERT_TRUE(binary.Open(image.data(), image.size()));

    std::vector<std::pair<std::string, int>> lines;
    gLines = &lines;
    const auto saved = Varn::Kiva::Engine::engineLogCallback;
    Varn::Kiva::Engine::engineLogCallback = &Record;
    Cut::Scheduler::SchedulerFactory factory(&binary, Cut::Scheduler::kFullSchedule, player->GetActorFactory(),
                                             player->GetClipFactory());
    std::unique_ptr<Cut::Scheduler::Scheduler> scheduler(factory.Create());
    Varn::Kiva::Engine::engineLogCallback = saved;
    gLines = nullptr;

    ASSERT_TRUE(scheduler);
    EXPECT_NE(scheduler->GetActor(0), nullptr);
    EXPECT_NE(scheduler->GetActor(1), nullptr);
    EXPECT_EQ(scheduler->GetClip(0), nullptr);
    EXPECT_NE(scheduler->GetClip(1), nullptr);
    EXPECT_EQ(scheduler->Arena().Used(), scheduler->Arena().size);
    // Empty slots are not the unregistered-type error.
    for (const auto& line : lines) EXPECT_EQ(line.first.find("登録されていないクリップ"), std::string::npos);
    scheduler.reset();
    manager.Finalize();
    Cut::CutScenePlayer::CutScenePlayer::DestroyInstance();
}

}  // namespace
