#include <gtest/gtest.h>

#include <Kiva/Engine/Cut/Registry.h>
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
    EXPECT_EQ(player->GetActorFactory().Count(), 8u);
    EXPECT_EQ(player->GetClipFactory().Count(), 96u);
    EXPECT_EQ(player->GetClipFactory().Find("CameraClip"), nullptr);  // the existing entry kept
    ASSERT_NE(manager.GetSchedulerParameter(), nullptr);
    EXPECT_EQ(manager.GetSchedulerParameter()->GetActorFactory().Count(), 3u);
    EXPECT_EQ(manager.GetSchedulerParameter()->GetClipFactory().Count(), 42u);
    // Until the plug-in classes exist their callbacks answer absent.
    Cut::ActorCreate motion = player->GetActorFactory().Find("MotionCommand");
    ASSERT_NE(motion, nullptr);
    std::uint32_t size = 99;
    EXPECT_EQ(motion(nullptr, 0, 0, nullptr, &size), nullptr);
    EXPECT_EQ(size, 0u);
    manager.Finalize();
    EXPECT_EQ(manager.GetSchedulerParameter(), nullptr);
    manager.clipCapacity = 0;
    EXPECT_FALSE(manager.IsConfigured());
    Cut::CutScenePlayer::CutScenePlayer::DestroyInstance();
}

}  // namespace
