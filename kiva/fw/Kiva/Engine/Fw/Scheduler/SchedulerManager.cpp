/*
 * Connects the type names a schedule uses to functions that build the matching engine classes.
 * Constant tables pair each name with a creation callback, and one template helper feeds a table
 * into a registry. The cutscene player's registries are filled in place, whereas scene-object
 * schedules get a SchedulerParameter that this manager owns and also installs through
 * SetScheduleParameter. Wherever that object is deleted, the installed pointer is cleared first if
 * it still names it. Initialize runs the cutscene step, sets the motion parameter maker, then runs
 * the scene-object step; Finalize takes the parameters down before the player.
 */
#include <Kiva/Engine/Fw/Scheduler/SchedulerManager.h>

#include <Kiva/Engine/Cut/Plugins/CameraClips.h>
#include <Kiva/Engine/Cut/Plugins/ActorControlClips.h>
#include <Kiva/Engine/Cut/Plugins/IKClips.h>
#include <Kiva/Engine/Cut/Plugins/LabelAndSkipClips.h>
#include <Kiva/Engine/Cut/Plugins/LightSchedulers.h>
#include <Kiva/Engine/Cut/Plugins/LoadClips.h>
#include <Kiva/Engine/Cut/Plugins/ModelActors.h>
#include <Kiva/Engine/Cut/Plugins/MotionClips.h>
#include <Kiva/Engine/Cut/Plugins/NestedSchedules.h>
#include <Kiva/Engine/Cut/Plugins/ActorClips.h>
#include <Kiva/Engine/Cut/Plugins/EffectClips.h>
#include <Kiva/Engine/Cut/Plugins/LightCameraClips.h>
#include <Kiva/Engine/Cut/Plugins/SwitchClips.h>
#include <Kiva/Engine/Cut/Plugins/PlacementClips.h>
#include <Kiva/Engine/Cut/Plugins/PostEffectClips.h>
#include <Kiva/Engine/Cut/Plugins/ScheduleControlClips.h>
#include <Kiva/Engine/Cut/Plugins/SoundClips.h>
#include <Kiva/Engine/Cut/CutScenePlayer/CutScenePlayer.h>
#include <Kiva/Engine/Cut/Registry.h>
#include <Kiva/Engine/Cut/Scheduler/RegisterClips.h>
#include <Kiva/Engine/Cut/Scheduler/SchedulerParameter.h>
#include <Kiva/Engine/Fw/SceneObject/Controllers/ScheduleController.h>
#include <Kiva/Engine/Fw/SceneObject/Controllers/ScheduleObjects.h>

#include <iterator>

namespace Varn::Kiva::Engine::Fw::Framework::Scheduler {

namespace Cut = ::Varn::Kiva::Engine::Cut;

namespace {

// One actor row. The name is lookup text and need not equal the class name: "MotionCommand" builds
// MotionActor. The compiler checks only the callback's type, so a name paired with the wrong class
// still builds.
struct ActorRow {
    // Points to a string literal in the tables below, so the pointer handed to a registry stays
    // valid for the whole run.
    const char* name;
    Cut::ActorCreate create;
};
// The clip counterpart of ActorRow; CreateClip<Class> has to convert to ClipCreate for a row to
// compile.
struct ClipRow {
    const char* name;
    Cut::ClipCreate create;
};

// The class tables, one row per type name a schedule may use (see the header).
const ActorRow kCutSceneActors[] = {
    {"CharacterActor", &Cut::Scheduler::CreateActor<Cut::Plugins::CharacterActor>},
    {"MapActor", &Cut::Scheduler::CreateActor<Cut::Plugins::MapActor>},
    {"SoundActor", &Cut::Scheduler::CreateActor<Cut::Plugins::SoundActor>},
    {"MotionCommand", &Cut::Scheduler::CreateActor<Cut::Plugins::MotionActor>},
    {"LayerActor", &Cut::Scheduler::CreateActor<Cut::Plugins::LayerActor>},
    {"ActionActor", &Cut::Scheduler::CreateActor<Cut::Plugins::ActionActor>},
    {"ScheduleActor", &Cut::Scheduler::CreateActor<Cut::Plugins::ScheduleActor>},
    {"LayoutActor", &Cut::Scheduler::CreateActor<Cut::Plugins::LayoutActor>},
};

// Seven rows, the five register clips with NumberClip and StringClip, come from Cut::Scheduler;
// the others come from Cut::Plugins. "MotionClip" and "MotionClip_" are separate names for
// separate classes, so the underscore matters. A new clip needs its class header included above, a
// row here and the count below raised. The names are data that schedules refer to, so respelling
// one such as "IKControllClip" would cut off the schedules that use it.
const ClipRow kCutSceneClips[] = {
    {"LocalCameraClip", &Cut::Scheduler::CreateClip<Cut::Plugins::LocalCameraClip>},
    {"CameraClip", &Cut::Scheduler::CreateClip<Cut::Plugins::CameraClip>},
    {"ClipSyncClip", &Cut::Scheduler::CreateClip<Cut::Plugins::ClipSyncClip>},
    {"FrameSyncClip", &Cut::Scheduler::CreateClip<Cut::Plugins::FrameSyncClip>},
    {"MotionCommandClip", &Cut::Scheduler::CreateClip<Cut::Plugins::MotionCommandClip>},
    {"RandomClip", &Cut::Scheduler::CreateClip<Cut::Plugins::RandomClip>},
    {"SetPosClip", &Cut::Scheduler::CreateClip<Cut::Plugins::SetPosClip>},
    {"ShowHideClip", &Cut::Scheduler::CreateClip<Cut::Plugins::ShowHideClip>},
    {"UnloadClip", &Cut::Scheduler::CreateClip<Cut::Plugins::UnloadClip>},
    {"LoadClip", &Cut::Scheduler::CreateClip<Cut::Plugins::LoadClip>},
    {"MotionClip", &Cut::Scheduler::CreateClip<Cut::Plugins::MotionClip>},
    {"ActionClip", &Cut::Scheduler::CreateClip<Cut::Plugins::ActionClip>},
    {"ScheduleClip", &Cut::Scheduler::CreateClip<Cut::Plugins::ScheduleClip>},
    {"GetNumberClip", &Cut::Scheduler::CreateClip<Cut::Plugins::GetNumberClip>},
    {"GetStringClip", &Cut::Scheduler::CreateClip<Cut::Plugins::GetStringClip>},
    {"CreateModelClip", &Cut::Scheduler::CreateClip<Cut::Plugins::CreateModelClip>},
    {"DeleteModelClip", &Cut::Scheduler::CreateClip<Cut::Plugins::DeleteModelClip>},
    {"SEClip", &Cut::Scheduler::CreateClip<Cut::Plugins::SEClip>},
    {"StopBindSeClip", &Cut::Scheduler::CreateClip<Cut::Plugins::StopBindSeClip>},
    {"AutoMoveClip", &Cut::Scheduler::CreateClip<Cut::Plugins::AutoMoveClip>},
    {"TransformClip", &Cut::Scheduler::CreateClip<Cut::Plugins::TransformClip>},
    {"MotionLabelClip", &Cut::Scheduler::CreateClip<Cut::Plugins::MotionLabelClip>},
    {"TextLabelClip", &Cut::Scheduler::CreateClip<Cut::Plugins::TextLabelClip>},
    {"KillClip", &Cut::Scheduler::CreateClip<Cut::Plugins::KillClip>},
    {"SendMessageClip", &Cut::Scheduler::CreateClip<Cut::Plugins::SendMessageClip>},
    {"LightAddClip", &Cut::Scheduler::CreateClip<Cut::Plugins::LightAddClip>},
    {"BindActorClip", &Cut::Scheduler::CreateClip<Cut::Plugins::BindActorClip>},
    {"FadeScreenClip", &Cut::Scheduler::CreateClip<Cut::Plugins::FadeScreenClip>},
    {"StartSubScheduleClip", &Cut::Scheduler::CreateClip<Cut::Plugins::StartSubScheduleClip>},
    {"EndSubScheduleClip", &Cut::Scheduler::CreateClip<Cut::Plugins::EndSubScheduleClip>},
    {"ScheduleActorClip", &Cut::Scheduler::CreateClip<Cut::Plugins::ScheduleActorClip>},
    {"MovePosClip", &Cut::Scheduler::CreateClip<Cut::Plugins::MovePosClip>},
    {"MotionEndBlendClip", &Cut::Scheduler::CreateClip<Cut::Plugins::MotionEndBlendClip>},
    {"PushPopClip", &Cut::Scheduler::CreateClip<Cut::Plugins::PushPopClip>},
    {"EffectClip", &Cut::Scheduler::CreateClip<Cut::Plugins::EffectClip>},
    {"UnbindActorClip", &Cut::Scheduler::CreateClip<Cut::Plugins::UnbindActorClip>},
    {"RootMoveClip", &Cut::Scheduler::CreateClip<Cut::Plugins::RootMoveClip>},
    {"BGActionClip", &Cut::Scheduler::CreateClip<Cut::Plugins::BGActionClip>},
    {"PhysicsEnableClip", &Cut::Scheduler::CreateClip<Cut::Plugins::PhysicsEnableClip>},
    {"ConstrainClip", &Cut::Scheduler::CreateClip<Cut::Plugins::ConstrainClip>},
    {"UnconstrainClip", &Cut::Scheduler::CreateClip<Cut::Plugins::UnconstrainClip>},
    {"CullingOnOffClip", &Cut::Scheduler::CreateClip<Cut::Plugins::CullingOnOffClip>},
    {"CrossFadeClip", &Cut::Scheduler::CreateClip<Cut::Plugins::CrossFadeClip>},
    {"DepthOfFieldClip", &Cut::Scheduler::CreateClip<Cut::Plugins::DepthOfFieldClip>},
    {"GlareClip", &Cut::Scheduler::CreateClip<Cut::Plugins::GlareClip>},
    {"LatitudeClip", &Cut::Scheduler::CreateClip<Cut::Plugins::LatitudeClip>},
    {"FootSeOnOffClip", &Cut::Scheduler::CreateClip<Cut::Plugins::FootSeOnOffClip>},
    {"SwitchCameraClip", &Cut::Scheduler::CreateClip<Cut::Plugins::SwitchCameraClip>},
    {"ShadowClip", &Cut::Scheduler::CreateClip<Cut::Plugins::ShadowClip>},
    {"ShadowDirectionClip", &Cut::Scheduler::CreateClip<Cut::Plugins::ShadowDirectionClip>},
    {"ShadowOnOffClip", &Cut::Scheduler::CreateClip<Cut::Plugins::ShadowOnOffClip>},
    {"SelectSkipClip", &Cut::Scheduler::CreateClip<Cut::Plugins::SelectSkipClip>},
    {"StopSkipClip", &Cut::Scheduler::CreateClip<Cut::Plugins::StopSkipClip>},
    {"BlurClip", &Cut::Scheduler::CreateClip<Cut::Plugins::BlurClip>},
    {"ColorCorrectionClip", &Cut::Scheduler::CreateClip<Cut::Plugins::ColorCorrectionClip>},
    {"VolumetricLightClip", &Cut::Scheduler::CreateClip<Cut::Plugins::VolumetricLightClip>},
    {"IndividualShadowClip", &Cut::Scheduler::CreateClip<Cut::Plugins::IndividualShadowClip>},
    {"CircleShadowClip", &Cut::Scheduler::CreateClip<Cut::Plugins::CircleShadowClip>},
    {"FuzzClip", &Cut::Scheduler::CreateClip<Cut::Plugins::FuzzClip>},
    {"AlphaModeClip", &Cut::Scheduler::CreateClip<Cut::Plugins::AlphaModeClip>},
    {"VfxDepthOfFieldClip", &Cut::Scheduler::CreateClip<Cut::Plugins::VfxDepthOfFieldClip>},
    {"MsaaModeClip", &Cut::Scheduler::CreateClip<Cut::Plugins::MsaaModeClip>},
    {"CameraVibrationDisableClip", &Cut::Scheduler::CreateClip<Cut::Plugins::CameraVibrationDisableClip>},
    {"IblEnableClip", &Cut::Scheduler::CreateClip<Cut::Plugins::IblEnableClip>},
    {"IblValueClip", &Cut::Scheduler::CreateClip<Cut::Plugins::IblValueClip>},
    {"ColorLookUpTableClip", &Cut::Scheduler::CreateClip<Cut::Plugins::ColorLookUpTableClip>},
    {"VignettingClip", &Cut::Scheduler::CreateClip<Cut::Plugins::VignettingClip>},
    {"FilmGrainClip", &Cut::Scheduler::CreateClip<Cut::Plugins::FilmGrainClip>},
    {"AtmosphericPerspectiveClip", &Cut::Scheduler::CreateClip<Cut::Plugins::AtmosphericPerspectiveClip>},
    {"WeatherParameterClip", &Cut::Scheduler::CreateClip<Cut::Plugins::WeatherParameterClip>},
    {"PostEffectCutModeClip", &Cut::Scheduler::CreateClip<Cut::Plugins::PostEffectCutModeClip>},
    {"SEVolumeClip", &Cut::Scheduler::CreateClip<Cut::Plugins::SEVolumeClip>},
    {"PhysicsEnableDrawClip", &Cut::Scheduler::CreateClip<Cut::Plugins::PhysicsEnableDrawClip>},
    {"PhysicsCollectEnableClip", &Cut::Scheduler::CreateClip<Cut::Plugins::PhysicsCollectEnableClip>},
    {"PhysicsPauseClip", &Cut::Scheduler::CreateClip<Cut::Plugins::PhysicsPauseClip>},
    {"PhysicsResetClip", &Cut::Scheduler::CreateClip<Cut::Plugins::PhysicsResetClip>},
    {"IKTargetClip", &Cut::Scheduler::CreateClip<Cut::Plugins::IKTargetClip>},
    {"SetGlobalPosClip", &Cut::Scheduler::CreateClip<Cut::Plugins::SetGlobalPosClip>},
    {"EffectTurnOffClip", &Cut::Scheduler::CreateClip<Cut::Plugins::EffectTurnOffClip>},
    {"EffectElapsedClip", &Cut::Scheduler::CreateClip<Cut::Plugins::EffectElapsedClip>},
    {"IKTargetLimitClip", &Cut::Scheduler::CreateClip<Cut::Plugins::IKTargetLimitClip>},
    {"WindClip", &Cut::Scheduler::CreateClip<Cut::Plugins::WindClip>},
    {"BGMStopClip", &Cut::Scheduler::CreateClip<Cut::Plugins::BGMStopClip>},
    {"BGMVolumeClip", &Cut::Scheduler::CreateClip<Cut::Plugins::BGMVolumeClip>},
    {"ClippingClip", &Cut::Scheduler::CreateClip<Cut::Plugins::ClippingClip>},
    {"LUTColorCorrectionClip", &Cut::Scheduler::CreateClip<Cut::Plugins::LUTColorCorrectionClip>},
    {"FogClip", &Cut::Scheduler::CreateClip<Cut::Plugins::FogClip>},
    {"IKControllClip", &Cut::Scheduler::CreateClip<Cut::Plugins::IKControllClip>},
    {"CalculateRegisterClip", &Cut::Scheduler::CreateClip<Cut::Scheduler::CalculateRegisterClip>},
    {"GetNumberRegisterClip", &Cut::Scheduler::CreateClip<Cut::Scheduler::GetNumberRegisterClip>},
    {"GetStringRegisterClip", &Cut::Scheduler::CreateClip<Cut::Scheduler::GetStringRegisterClip>},
    {"SetNumberRegisterClip", &Cut::Scheduler::CreateClip<Cut::Scheduler::SetNumberRegisterClip>},
    {"SetStringRegisterClip", &Cut::Scheduler::CreateClip<Cut::Scheduler::SetStringRegisterClip>},
    {"NumberClip", &Cut::Scheduler::CreateClip<Cut::Scheduler::NumberClip>},
    {"StringClip", &Cut::Scheduler::CreateClip<Cut::Scheduler::StringClip>},
    {"MotionClip_", &Cut::Scheduler::CreateClip<Cut::Plugins::MotionClip_>},
};
// A row added or lost without changing this number stops the build. It counts rows only: one name
// entered twice and another left out would still make 96.
static_assert(std::size(kCutSceneClips) == 96);

// Scene-object schedules get three of the eight cutscene actors, with the same callbacks. Names
// such as "CharacterActor" and "MapActor" are not supplied to them from here.
const ActorRow kSceneObjectActors[] = {
    {"MotionCommand", &Cut::Scheduler::CreateActor<Cut::Plugins::MotionActor>},
    {"LayerActor", &Cut::Scheduler::CreateActor<Cut::Plugins::LayerActor>},
    {"ActionActor", &Cut::Scheduler::CreateActor<Cut::Plugins::ActionActor>},
};

// Each name here is also in kCutSceneClips with the same class, but the lists are independent. The
// other 54 of the 96 cutscene clips have no row, among them LoadClip, CreateModelClip,
// BindActorClip and NumberClip. A clip meant for both kinds of schedule needs a row in both
// tables.
const ClipRow kSceneObjectClips[] = {
    {"LocalCameraClip", &Cut::Scheduler::CreateClip<Cut::Plugins::LocalCameraClip>},
    {"CameraClip", &Cut::Scheduler::CreateClip<Cut::Plugins::CameraClip>},
    {"ClipSyncClip", &Cut::Scheduler::CreateClip<Cut::Plugins::ClipSyncClip>},
    {"FrameSyncClip", &Cut::Scheduler::CreateClip<Cut::Plugins::FrameSyncClip>},
    {"MotionCommandClip", &Cut::Scheduler::CreateClip<Cut::Plugins::MotionCommandClip>},
    {"RandomClip", &Cut::Scheduler::CreateClip<Cut::Plugins::RandomClip>},
    {"SetPosClip", &Cut::Scheduler::CreateClip<Cut::Plugins::SetPosClip>},
    {"ShowHideClip", &Cut::Scheduler::CreateClip<Cut::Plugins::ShowHideClip>},
    {"MotionClip", &Cut::Scheduler::CreateClip<Cut::Plugins::MotionClip>},
    {"ActionClip", &Cut::Scheduler::CreateClip<Cut::Plugins::ActionClip>},
    {"GetNumberClip", &Cut::Scheduler::CreateClip<Cut::Plugins::GetNumberClip>},
    {"GetStringClip", &Cut::Scheduler::CreateClip<Cut::Plugins::GetStringClip>},
    {"SEClip", &Cut::Scheduler::CreateClip<Cut::Plugins::SEClip>},
    {"StopBindSeClip", &Cut::Scheduler::CreateClip<Cut::Plugins::StopBindSeClip>},
    {"AutoMoveClip", &Cut::Scheduler::CreateClip<Cut::Plugins::AutoMoveClip>},
    {"TransformClip", &Cut::Scheduler::CreateClip<Cut::Plugins::TransformClip>},
    {"MotionLabelClip", &Cut::Scheduler::CreateClip<Cut::Plugins::MotionLabelClip>},
    {"KillClip", &Cut::Scheduler::CreateClip<Cut::Plugins::KillClip>},
    {"SendMessageClip", &Cut::Scheduler::CreateClip<Cut::Plugins::SendMessageClip>},
    {"LightAddClip", &Cut::Scheduler::CreateClip<Cut::Plugins::LightAddClip>},
    {"MovePosClip", &Cut::Scheduler::CreateClip<Cut::Plugins::MovePosClip>},
    {"MotionEndBlendClip", &Cut::Scheduler::CreateClip<Cut::Plugins::MotionEndBlendClip>},
    {"PushPopClip", &Cut::Scheduler::CreateClip<Cut::Plugins::PushPopClip>},
    {"EffectClip", &Cut::Scheduler::CreateClip<Cut::Plugins::EffectClip>},
    {"RootMoveClip", &Cut::Scheduler::CreateClip<Cut::Plugins::RootMoveClip>},
    {"PhysicsEnableClip", &Cut::Scheduler::CreateClip<Cut::Plugins::PhysicsEnableClip>},
    {"PhysicsEnableDrawClip", &Cut::Scheduler::CreateClip<Cut::Plugins::PhysicsEnableDrawClip>},
    {"PhysicsCollectEnableClip", &Cut::Scheduler::CreateClip<Cut::Plugins::PhysicsCollectEnableClip>},
    {"PhysicsPauseClip", &Cut::Scheduler::CreateClip<Cut::Plugins::PhysicsPauseClip>},
    {"PhysicsResetClip", &Cut::Scheduler::CreateClip<Cut::Plugins::PhysicsResetClip>},
    {"IKTargetClip", &Cut::Scheduler::CreateClip<Cut::Plugins::IKTargetClip>},
    {"EffectTurnOffClip", &Cut::Scheduler::CreateClip<Cut::Plugins::EffectTurnOffClip>},
    {"EffectElapsedClip", &Cut::Scheduler::CreateClip<Cut::Plugins::EffectElapsedClip>},
    {"IKTargetLimitClip", &Cut::Scheduler::CreateClip<Cut::Plugins::IKTargetLimitClip>},
    {"WindClip", &Cut::Scheduler::CreateClip<Cut::Plugins::WindClip>},
    {"IKControllClip", &Cut::Scheduler::CreateClip<Cut::Plugins::IKControllClip>},
    {"CalculateRegisterClip", &Cut::Scheduler::CreateClip<Cut::Scheduler::CalculateRegisterClip>},
    {"GetNumberRegisterClip", &Cut::Scheduler::CreateClip<Cut::Scheduler::GetNumberRegisterClip>},
    {"GetStringRegisterClip", &Cut::Scheduler::CreateClip<Cut::Scheduler::GetStringRegisterClip>},
    {"SetNumberRegisterClip", &Cut::Scheduler::CreateClip<Cut::Scheduler::SetNumberRegisterClip>},
    {"SetStringRegisterClip", &Cut::Scheduler::CreateClip<Cut::Scheduler::SetStringRegisterClip>},
    {"MotionClip_", &Cut::Scheduler::CreateClip<Cut::Plugins::MotionClip_>},
};
// Adding a clip to both tables takes this to 43 and the cutscene check to 97; adding it to one
// changes only that table's number.
static_assert(std::size(kSceneObjectClips) == 42);

// Takes the table as a reference to an array, so N comes from the table itself and no separate
// length can go stale: for kSceneObjectActors it is 3. A plain pointer would not compile. Registry
// and Row are deduced as well, which lets one body serve actors and clips alike.
template <class Registry, class Row, std::size_t N>
void RegisterAll(Registry& registry, const Row (&rows)[N]) {
    // Rows go in table order, and nothing Regist may report is looked at, so a name it does not
    // take passes without notice here. The callbacks are handed over, not called.
    for (const Row& row : rows) registry.Regist(row.name, row.create);
}

}  // namespace

// Takes down only the scene-object parameters; the motion parameter maker, the player and storage
// are dealt with in Finalize. After Finalize parameter_ is null and this body has nothing left to
// delete.
SchedulerManager::~SchedulerManager() {
    // Cleared only while it still names this manager's object, so parameters installed by other
    // code since then stay in place. When both are null the test passes too, and storing null
    // again changes nothing.
    if (::Varn::Kiva::Engine::Fw::SceneObject::Controllers::GetScheduleParameter() == parameter_)
        ::Varn::Kiva::Engine::Fw::SceneObject::Controllers::SetScheduleParameter(nullptr);
    // Comes after the detach, so GetScheduleParameter does not go on handing out a deleted object.
    delete parameter_;
}

// False comes only from the cutscene step, when there is no player; the maker and the scene-object
// parameters are then left as they were. A second successful call replaces the scene-object
// parameters, so pointers taken earlier from GetSchedulerParameter must not be used after it.
bool SchedulerManager::Initialize(IWorld* world, IInquiryPackResource* resourceInquiry) {
    // A null player is passed over here because RegisterCutSceneClasses asks for it again and
    // turns its absence into the failure result.
    if (Cut::CutScenePlayer::CutScenePlayer* player = Cut::CutScenePlayer::CutScenePlayer::GetInstance())
        player->FlushReleasedObjects();
    if (!RegisterCutSceneClasses()) return false;
    // Motion clips hand out the engine controllers' motion parameter, which lives up here.
    Cut::Plugins::SetMccParameterMaker(&::Varn::Kiva::Engine::Fw::SceneObject::Controllers::MakeMccParameter);
    // This step has no path that returns false, so once the player's registries are filled the
    // result is true.
    return RegisterSceneObjectClasses(world, resourceInquiry);
}

// The two pointers freed here are nulled afterwards, so neither a repeat call nor the destructor
// frees them again. actorCapacity and clipCapacity keep their values, so IsConfigured answers the
// same as before.
void SchedulerManager::Finalize() {
    // Has to run while parameter_ still holds the address to compare with; nulling parameter_
    // first would leave the installed pointer on freed memory.
    if (::Varn::Kiva::Engine::Fw::SceneObject::Controllers::GetScheduleParameter() == parameter_)
        ::Varn::Kiva::Engine::Fw::SceneObject::Controllers::SetScheduleParameter(nullptr);
    delete parameter_;
    // The destructor repeats the detach and delete, and this leaves it nothing to free.
    // GetSchedulerParameter returns null until the scene-object classes are registered again.
    parameter_ = nullptr;
    // Withdraws the function set in Initialize, before the player is finalized below.
    Cut::Plugins::SetMccParameterMaker(nullptr);
    // At shutdown a player that was never made is not made now.
    if (Cut::CutScenePlayer::CutScenePlayer* player = Cut::CutScenePlayer::CutScenePlayer::PeekInstance())
        player->Finalize();
    ::operator delete(storage);
    // storage is a public field filled from outside and released with the global ::operator
    // delete, so its block must come from ::operator new and hold nothing that needs a destructor.
    // A null field is fine.
    storage = nullptr;
}

// Uses neither parameter_ nor the capacities. The names land in the player's own registries and
// this manager keeps no record of them, so destroying the manager does not take them out.
bool SchedulerManager::RegisterCutSceneClasses() {
    Cut::CutScenePlayer::CutScenePlayer* player = Cut::CutScenePlayer::CutScenePlayer::GetInstance();
    // Tested before the first row, so a failure leaves nothing registered rather than part of the
    // set.
    if (!player) return false;
    RegisterAll(player->GetActorFactory(), kCutSceneActors);
    RegisterAll(player->GetClipFactory(), kCutSceneClips);
    return true;
}

// Replaces rather than extends: each call drops the previous parameters with everything registered
// in them, including entries other code added. world and resourceInquiry go to the constructor
// without a check.
bool SchedulerManager::RegisterSceneObjectClasses(IWorld* world, IInquiryPackResource* resourceInquiry) {
    // Between this detach and the install below a reader gets null instead of a stale address.
    // Parameters that belong to other code are not deleted, but the install still displaces them.
    if (::Varn::Kiva::Engine::Fw::SceneObject::Controllers::GetScheduleParameter() == parameter_)
        ::Varn::Kiva::Engine::Fw::SceneObject::Controllers::SetScheduleParameter(nullptr);
    delete parameter_;
    // The manager stays the owner and Controllers gets only the bare address, which is why each
    // delete of parameter_ is preceded by the comparison with GetScheduleParameter.
    parameter_ = new Cut::Scheduler::SchedulerParameter(world, resourceInquiry);
    // The scene objects' schedules build with these registries: the module's own go.
    ::Varn::Kiva::Engine::Fw::SceneObject::Controllers::SetScheduleParameter(parameter_);
    // The registries are filled after the install, so until both calls are done a reader of
    // GetScheduleParameter would find only part of the names.
    RegisterAll(parameter_->GetActorFactory(), kSceneObjectActors);
    RegisterAll(parameter_->GetClipFactory(), kSceneObjectClips);
    return true;
}

}  // namespace Varn::Kiva::Engine::Fw::Framework::Scheduler
