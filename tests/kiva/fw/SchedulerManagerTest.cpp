/*
 * Checks how a scheduler manager fills two pairs of actor and clip registries, one held by the cut
 * scene player singleton and one by the parameter object the manager creates. The first test looks
 * up creators by name in both pairs after Initialize and compares them with the expected template
 * instances. The second follows the schedule controllers' global pointers through set-up,
 * replacement, Finalize and destruction. Both tests share process-wide state, so each destroys the
 * player at its start and its end.
 */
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
#include <Kiva/Engine/Fw/SceneObject/Controllers/ScheduleController.h>
#include <Kiva/Engine/Fw/Scheduler/SchedulerManager.h>
#include <Kiva/Engine/Cut/Scheduler/SchedulerFactory.h>
#include <Kiva/Engine/Memory/AllocTag.h>
#include <Kiva/Engine/Memory/EngineLog.h>

#include <memory>
#include <string>
#include <utility>
#include <vector>

#include <writers/ScheduleWriter.h>

namespace {

namespace Cut = Varn::Kiva::Engine::Cut;
namespace Sched = Varn::Kiva::Engine::Fw::Framework::Scheduler;

// Creators are compared by function address. Each instantiation of CreateActor or CreateClip is a
// distinct function, so equality shows which class a name builds, not merely that the name is
// known.
TEST(SchedulerManager, RegistersTheEngineClassesByName) {
    // The counts below are exact, so a player left over from another test, with its own
    // registrations, could upset them.
    Cut::CutScenePlayer::CutScenePlayer::DestroyInstance();
    Cut::CutScenePlayer::CutScenePlayer* player = Cut::CutScenePlayer::CutScenePlayer::GetInstance();
    // What the player registered itself stays.
    player->GetClipFactory().Regist("CameraClip", nullptr);
    // The manager comes after the player's CameraClip entry, because the test needs that name to
    // be taken before Initialize runs.
    Sched::SchedulerManager manager;
    manager.actorCapacity = 128;
    manager.clipCapacity = 1024;
    EXPECT_TRUE(manager.IsConfigured());
    ASSERT_TRUE(manager.Initialize(nullptr, nullptr));
    // The 8 and 96 engine names beside the built-in "CommonActor", "ProxyActor" and "IfClip".
    EXPECT_EQ(player->GetActorFactory().Count(), 10u);
    // CameraClip is one of the 96 names and was already present, so it adds nothing: 96 + 1
    // built-in = 97. Registering it a second time as a separate entry would give 98.
    EXPECT_EQ(player->GetClipFactory().Count(), 97u);
    // Null here is the stored value from the earlier Regist call. Find also gives null for a name
    // without an entry, so this line alone shows only that the real creator did not overwrite it;
    // the count covers the rest.
    EXPECT_EQ(player->GetClipFactory().Find("CameraClip"), nullptr);  // the existing entry kept
    ASSERT_NE(manager.GetSchedulerParameter(), nullptr);
    // The parameter's registries hold a smaller set than the player's, 5 actors against 10 and 43
    // clips against 97, so a name found in one pair may be missing from the other.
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
    // ScheduleClip resolves through the player only; a schedule built from the parameter's
    // registry gets no creator for it.
    EXPECT_EQ(manager.GetSchedulerParameter()->GetClipFactory().Find("ScheduleClip"), nullptr);
    const Cut::ClipCreate dof = &Cut::Scheduler::CreateClip<Cut::Plugins::DepthOfFieldClip>;
    EXPECT_EQ(player->GetClipFactory().Find("DepthOfFieldClip"), dof);
    EXPECT_EQ(player->GetClipFactory().Find("PostEffectCutModeClip"),
              &Cut::Scheduler::CreateClip<Cut::Plugins::PostEffectCutModeClip>);
    EXPECT_EQ(player->GetClipFactory().Find("IblValueClip"), &Cut::Scheduler::CreateClip<Cut::Plugins::IblValueClip>);
    for (const char* name :
         {"MovePosClip", "AutoMoveClip", "TransformClip", "EffectClip", "EffectElapsedClip", "LightAddClip",
          "EffectTurnOffClip", "PhysicsEnableClip", "PhysicsResetClip", "IKTargetClip", "MotionClip", "ActionClip",
          "MotionCommandClip", "MotionEndBlendClip"}) {
        // The null check must accompany the equality check, since two failed lookups would compare
        // equal. The streamed name tells which entry of the list failed.
        EXPECT_NE(player->GetClipFactory().Find(name), nullptr) << name;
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
    // This registry had no earlier CameraClip entry, so the real creator is found here while the
    // player still returns null for the same name.
    EXPECT_EQ(manager.GetSchedulerParameter()->GetClipFactory().Find("CameraClip"), camera);
    const Cut::ClipCreate local = &Cut::Scheduler::CreateClip<Cut::Plugins::LocalCameraClip>;
    EXPECT_EQ(player->GetClipFactory().Find("LocalCameraClip"), local);
    EXPECT_EQ(manager.GetSchedulerParameter()->GetClipFactory().Find("LocalCameraClip"), local);
    manager.Finalize();
    EXPECT_EQ(manager.GetSchedulerParameter(), nullptr);
    // A zero in one capacity is enough to make the manager unconfigured, as actorCapacity is still
    // 128.
    manager.clipCapacity = 0;
    EXPECT_FALSE(manager.IsConfigured());
    Cut::CutScenePlayer::CutScenePlayer::DestroyInstance();
}

// The actors' own schedules build with the registries the manager filled, and reach the world
// and pack inquiry it was given; after Finalize they hold none of it.
TEST(SchedulerManager, TheScheduleControllersBuildWithTheRegistriesItFills) {
    namespace C = Varn::Kiva::Engine::Fw::SceneObject::Controllers;
    Cut::CutScenePlayer::CutScenePlayer::DestroyInstance();
    // Registries the module made on its own before go: one pair serves every schedule.
    ASSERT_TRUE(C::SetupScheduleSingletons(nullptr));
    {
        // The inner block sets the manager's lifetime, so its destructor runs before the last
        // checks on the controllers.
        Sched::SchedulerManager manager;
        manager.actorCapacity = 128;
        manager.clipCapacity = 1024;
        ASSERT_TRUE(manager.Initialize(nullptr, nullptr));
        Cut::Scheduler::SchedulerParameter* parameter = manager.GetSchedulerParameter();
        ASSERT_NE(parameter, nullptr);
        // The controllers must point at the manager's own objects, not at copies, so addresses are
        // compared here and for both factories.
        EXPECT_EQ(C::GetScheduleParameter(), parameter);
        EXPECT_EQ(C::GetScheduleActorFactory(), &parameter->GetActorFactory());
        EXPECT_EQ(C::GetScheduleClipFactory(), &parameter->GetClipFactory());
        ASSERT_NE(C::GetScheduleActorFactory(), nullptr);
        EXPECT_NE(C::GetScheduleActorFactory()->Find("MotionCommand"), nullptr);
        EXPECT_NE(C::GetScheduleClipFactory()->Find("MotionCommandClip"), nullptr);
        // A second set-up replaces the parameter and the controllers follow.
        ASSERT_TRUE(manager.RegisterSceneObjectClasses(nullptr, nullptr));
        // The manager is asked again because the local pointer taken earlier refers to the
        // parameter that has just been replaced and must not be used from here on.
        EXPECT_EQ(C::GetScheduleParameter(), manager.GetSchedulerParameter());
        EXPECT_EQ(C::GetScheduleClipFactory(), &manager.GetSchedulerParameter()->GetClipFactory());
        manager.Finalize();
        EXPECT_EQ(C::GetScheduleParameter(), nullptr);
        EXPECT_EQ(C::GetScheduleActorFactory(), nullptr);
        EXPECT_EQ(C::GetScheduleClipFactory(), nullptr);
        // Set up again, then destroyed without Finalize: the controllers let go as well.
        ASSERT_TRUE(manager.Initialize(nullptr, nullptr));
        // Shows that the controllers are attached again; without it, the null checks after the
        // block could pass on what the earlier Finalize left behind.
        EXPECT_NE(C::GetScheduleClipFactory(), nullptr);
    }
    EXPECT_EQ(C::GetScheduleParameter(), nullptr);
    EXPECT_EQ(C::GetScheduleClipFactory(), nullptr);
    // Pairs with SetupScheduleSingletons at the top, so the controllers' module state does not
    // carry over into other tests.
    C::ReleaseScheduleSingletons();
    Cut::CutScenePlayer::CutScenePlayer::DestroyInstance();
}

}  // namespace
