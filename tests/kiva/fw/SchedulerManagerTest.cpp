#include <gtest/gtest.h>

#include <Kiva/Engine/Cut/Registry.h>
#include <Kiva/Engine/Cut/Scheduler/Clip.h>
#include <Kiva/Engine/Fw/Scheduler/SchedulerManager.h>
#include <Kiva/Engine/Memory/AllocTag.h>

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
    // Until the plug-in classes exist their callbacks answer absent; the light schedules'
    // actors are real (a missing record does not fit them).
    Cut::ActorCreate character = player->GetActorFactory().Find("CharacterActor");
    ASSERT_NE(character, nullptr);
    std::uint32_t size = 99;
    EXPECT_EQ(character(nullptr, nullptr, Cut::Scheduler::TypeEntry{}, nullptr, &size), nullptr);
    EXPECT_EQ(size, 0u);
    Cut::ActorCreate motion = player->GetActorFactory().Find("MotionCommand");
    ASSERT_NE(motion, nullptr);
    EXPECT_NE(motion, character);
    EXPECT_EQ(motion, manager.GetSchedulerParameter()->GetActorFactory().Find("MotionCommand"));
    manager.Finalize();
    EXPECT_EQ(manager.GetSchedulerParameter(), nullptr);
    manager.clipCapacity = 0;
    EXPECT_FALSE(manager.IsConfigured());
    Cut::CutScenePlayer::CutScenePlayer::DestroyInstance();
}

}  // namespace
