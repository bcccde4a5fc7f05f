#include <Kiva/Engine/Fw/Scheduler/SchedulerManager.h>

#include <Kiva/Engine/Cut/Plugins/LabelAndSkipClips.h>
#include <Kiva/Engine/Cut/Plugins/LightSchedulers.h>
#include <Kiva/Engine/Cut/Plugins/NestedSchedules.h>
#include <Kiva/Engine/Cut/Plugins/PlacementClips.h>
#include <Kiva/Engine/Cut/Plugins/PostEffectClips.h>
#include <Kiva/Engine/Cut/Plugins/ScheduleControlClips.h>
#include <Kiva/Engine/Cut/CutScenePlayer/CutScenePlayer.h>
#include <Kiva/Engine/Cut/Registry.h>
#include <Kiva/Engine/Cut/Scheduler/RegisterClips.h>
#include <Kiva/Engine/Cut/Scheduler/SchedulerParameter.h>
#include <Kiva/Engine/Memory/SaidOnce.h>

#include <iterator>

namespace Varn::Kiva::Engine::Fw::Framework::Scheduler {

namespace Cut = ::Varn::Kiva::Engine::Cut;

namespace {

::Varn::Kiva::Engine::SaidOnce gNoted;

void NoteAbsent() {
    gNoted.Log("[SchedulerManager] a cutscene class a schedule names is not in this build: its slot stays empty\n", 5);
}

}  // namespace

Cut::Scheduler::IScheduleActor* CreateAbsentActor(const std::uint8_t*, Cut::Scheduler::ResourceReference*,
                                                  const Cut::Scheduler::TypeEntry&, Cut::Scheduler::ScheduleArena*,
                                                  std::uint32_t* size) {
    if (size) *size = 0;
    NoteAbsent();
    return nullptr;
}

Cut::Scheduler::ClipBase* CreateAbsentClip(const std::uint8_t*, const Cut::Scheduler::TypeEntry&,
                                           Cut::Scheduler::ScheduleArena*, std::uint32_t* size) {
    if (size) *size = 0;
    NoteAbsent();
    return nullptr;
}

namespace {

struct ActorRow {
    const char* name;
    Cut::ActorCreate create;
};
struct ClipRow {
    const char* name;
    Cut::ClipCreate create;
};

// The class tables, one row per type name a schedule may use (see the header).
const ActorRow kCutSceneActors[] = {
    {"CharacterActor", &CreateAbsentActor},
    {"MapActor", &CreateAbsentActor},
    {"SoundActor", &CreateAbsentActor},
    {"MotionCommand", &Cut::Scheduler::CreateActor<Cut::Plugins::MotionActor>},
    {"LayerActor", &Cut::Scheduler::CreateActor<Cut::Plugins::LayerActor>},
    {"ActionActor", &Cut::Scheduler::CreateActor<Cut::Plugins::ActionActor>},
    {"ScheduleActor", &Cut::Scheduler::CreateActor<Cut::Plugins::ScheduleActor>},
    {"LayoutActor", &CreateAbsentActor},
};

const ClipRow kCutSceneClips[] = {
    {"LocalCameraClip", &CreateAbsentClip},
    {"CameraClip", &CreateAbsentClip},
    {"ClipSyncClip", &Cut::Scheduler::CreateClip<Cut::Plugins::ClipSyncClip>},
    {"FrameSyncClip", &Cut::Scheduler::CreateClip<Cut::Plugins::FrameSyncClip>},
    {"MotionCommandClip", &CreateAbsentClip},
    {"RandomClip", &Cut::Scheduler::CreateClip<Cut::Plugins::RandomClip>},
    {"SetPosClip", &Cut::Scheduler::CreateClip<Cut::Plugins::SetPosClip>},
    {"ShowHideClip", &CreateAbsentClip},
    {"UnloadClip", &CreateAbsentClip},
    {"LoadClip", &CreateAbsentClip},
    {"MotionClip", &CreateAbsentClip},
    {"ActionClip", &CreateAbsentClip},
    {"ScheduleClip", &Cut::Scheduler::CreateClip<Cut::Plugins::ScheduleClip>},
    {"GetNumberClip", &Cut::Scheduler::CreateClip<Cut::Plugins::GetNumberClip>},
    {"GetStringClip", &Cut::Scheduler::CreateClip<Cut::Plugins::GetStringClip>},
    {"CreateModelClip", &CreateAbsentClip},
    {"DeleteModelClip", &CreateAbsentClip},
    {"SEClip", &CreateAbsentClip},
    {"StopBindSeClip", &CreateAbsentClip},
    {"AutoMoveClip", &CreateAbsentClip},
    {"TransformClip", &CreateAbsentClip},
    {"MotionLabelClip", &Cut::Scheduler::CreateClip<Cut::Plugins::MotionLabelClip>},
    {"TextLabelClip", &Cut::Scheduler::CreateClip<Cut::Plugins::TextLabelClip>},
    {"KillClip", &Cut::Scheduler::CreateClip<Cut::Plugins::KillClip>},
    {"SendMessageClip", &Cut::Scheduler::CreateClip<Cut::Plugins::SendMessageClip>},
    {"LightAddClip", &CreateAbsentClip},
    {"BindActorClip", &CreateAbsentClip},
    {"FadeScreenClip", &Cut::Scheduler::CreateClip<Cut::Plugins::FadeScreenClip>},
    {"StartSubScheduleClip", &Cut::Scheduler::CreateClip<Cut::Plugins::StartSubScheduleClip>},
    {"EndSubScheduleClip", &Cut::Scheduler::CreateClip<Cut::Plugins::EndSubScheduleClip>},
    {"ScheduleActorClip", &Cut::Scheduler::CreateClip<Cut::Plugins::ScheduleActorClip>},
    {"MovePosClip", &CreateAbsentClip},
    {"MotionEndBlendClip", &CreateAbsentClip},
    {"PushPopClip", &CreateAbsentClip},
    {"EffectClip", &CreateAbsentClip},
    {"UnbindActorClip", &CreateAbsentClip},
    {"RootMoveClip", &CreateAbsentClip},
    {"BGActionClip", &CreateAbsentClip},
    {"PhysicsEnableClip", &CreateAbsentClip},
    {"ConstrainClip", &CreateAbsentClip},
    {"UnconstrainClip", &CreateAbsentClip},
    {"CullingOnOffClip", &Cut::Scheduler::CreateClip<Cut::Plugins::CullingOnOffClip>},
    {"CrossFadeClip", &CreateAbsentClip},
    {"DepthOfFieldClip", &Cut::Scheduler::CreateClip<Cut::Plugins::DepthOfFieldClip>},
    {"GlareClip", &Cut::Scheduler::CreateClip<Cut::Plugins::GlareClip>},
    {"LatitudeClip", &Cut::Scheduler::CreateClip<Cut::Plugins::LatitudeClip>},
    {"FootSeOnOffClip", &CreateAbsentClip},
    {"SwitchCameraClip", &CreateAbsentClip},
    {"ShadowClip", &Cut::Scheduler::CreateClip<Cut::Plugins::ShadowClip>},
    {"ShadowDirectionClip", &Cut::Scheduler::CreateClip<Cut::Plugins::ShadowDirectionClip>},
    {"ShadowOnOffClip", &CreateAbsentClip},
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
    {"IblValueClip", &CreateAbsentClip},
    {"ColorLookUpTableClip", &Cut::Scheduler::CreateClip<Cut::Plugins::ColorLookUpTableClip>},
    {"VignettingClip", &Cut::Scheduler::CreateClip<Cut::Plugins::VignettingClip>},
    {"FilmGrainClip", &Cut::Scheduler::CreateClip<Cut::Plugins::FilmGrainClip>},
    {"AtmosphericPerspectiveClip", &Cut::Scheduler::CreateClip<Cut::Plugins::AtmosphericPerspectiveClip>},
    {"WeatherParameterClip", &Cut::Scheduler::CreateClip<Cut::Plugins::WeatherParameterClip>},
    {"PostEffectCutModeClip", &Cut::Scheduler::CreateClip<Cut::Plugins::PostEffectCutModeClip>},
    {"SEVolumeClip", &CreateAbsentClip},
    {"PhysicsEnableDrawClip", &CreateAbsentClip},
    {"PhysicsCollectEnableClip", &CreateAbsentClip},
    {"PhysicsPauseClip", &CreateAbsentClip},
    {"PhysicsResetClip", &CreateAbsentClip},
    {"IKTargetClip", &CreateAbsentClip},
    {"SetGlobalPosClip", &CreateAbsentClip},
    {"EffectTurnOffClip", &CreateAbsentClip},
    {"EffectElapsedClip", &CreateAbsentClip},
    {"IKTargetLimitClip", &CreateAbsentClip},
    {"WindClip", &CreateAbsentClip},
    {"BGMStopClip", &CreateAbsentClip},
    {"BGMVolumeClip", &CreateAbsentClip},
    {"ClippingClip", &CreateAbsentClip},
    {"LUTColorCorrectionClip", &Cut::Scheduler::CreateClip<Cut::Plugins::LUTColorCorrectionClip>},
    {"FogClip", &Cut::Scheduler::CreateClip<Cut::Plugins::FogClip>},
    {"IKControllClip", &CreateAbsentClip},
    {"CalculateRegisterClip", &Cut::Scheduler::CreateClip<Cut::Scheduler::CalculateRegisterClip>},
    {"GetNumberRegisterClip", &Cut::Scheduler::CreateClip<Cut::Scheduler::GetNumberRegisterClip>},
    {"GetStringRegisterClip", &Cut::Scheduler::CreateClip<Cut::Scheduler::GetStringRegisterClip>},
    {"SetNumberRegisterClip", &Cut::Scheduler::CreateClip<Cut::Scheduler::SetNumberRegisterClip>},
    {"SetStringRegisterClip", &Cut::Scheduler::CreateClip<Cut::Scheduler::SetStringRegisterClip>},
    {"NumberClip", &Cut::Scheduler::CreateClip<Cut::Scheduler::NumberClip>},
    {"StringClip", &Cut::Scheduler::CreateClip<Cut::Scheduler::StringClip>},
    {"MotionClip_", &CreateAbsentClip},
};
static_assert(std::size(kCutSceneClips) == 96);

const ActorRow kSceneObjectActors[] = {
    {"MotionCommand", &Cut::Scheduler::CreateActor<Cut::Plugins::MotionActor>},
    {"LayerActor", &Cut::Scheduler::CreateActor<Cut::Plugins::LayerActor>},
    {"ActionActor", &Cut::Scheduler::CreateActor<Cut::Plugins::ActionActor>},
};

const ClipRow kSceneObjectClips[] = {
    {"LocalCameraClip", &CreateAbsentClip},
    {"CameraClip", &CreateAbsentClip},
    {"ClipSyncClip", &Cut::Scheduler::CreateClip<Cut::Plugins::ClipSyncClip>},
    {"FrameSyncClip", &Cut::Scheduler::CreateClip<Cut::Plugins::FrameSyncClip>},
    {"MotionCommandClip", &CreateAbsentClip},
    {"RandomClip", &Cut::Scheduler::CreateClip<Cut::Plugins::RandomClip>},
    {"SetPosClip", &Cut::Scheduler::CreateClip<Cut::Plugins::SetPosClip>},
    {"ShowHideClip", &CreateAbsentClip},
    {"MotionClip", &CreateAbsentClip},
    {"ActionClip", &CreateAbsentClip},
    {"GetNumberClip", &Cut::Scheduler::CreateClip<Cut::Plugins::GetNumberClip>},
    {"GetStringClip", &Cut::Scheduler::CreateClip<Cut::Plugins::GetStringClip>},
    {"SEClip", &CreateAbsentClip},
    {"StopBindSeClip", &CreateAbsentClip},
    {"AutoMoveClip", &CreateAbsentClip},
    {"TransformClip", &CreateAbsentClip},
    {"MotionLabelClip", &Cut::Scheduler::CreateClip<Cut::Plugins::MotionLabelClip>},
    {"KillClip", &Cut::Scheduler::CreateClip<Cut::Plugins::KillClip>},
    {"SendMessageClip", &Cut::Scheduler::CreateClip<Cut::Plugins::SendMessageClip>},
    {"LightAddClip", &CreateAbsentClip},
    {"MovePosClip", &CreateAbsentClip},
    {"MotionEndBlendClip", &CreateAbsentClip},
    {"PushPopClip", &CreateAbsentClip},
    {"EffectClip", &CreateAbsentClip},
    {"RootMoveClip", &CreateAbsentClip},
    {"PhysicsEnableClip", &CreateAbsentClip},
    {"PhysicsEnableDrawClip", &CreateAbsentClip},
    {"PhysicsCollectEnableClip", &CreateAbsentClip},
    {"PhysicsPauseClip", &CreateAbsentClip},
    {"PhysicsResetClip", &CreateAbsentClip},
    {"IKTargetClip", &CreateAbsentClip},
    {"EffectTurnOffClip", &CreateAbsentClip},
    {"EffectElapsedClip", &CreateAbsentClip},
    {"IKTargetLimitClip", &CreateAbsentClip},
    {"WindClip", &CreateAbsentClip},
    {"IKControllClip", &CreateAbsentClip},
    {"CalculateRegisterClip", &Cut::Scheduler::CreateClip<Cut::Scheduler::CalculateRegisterClip>},
    {"GetNumberRegisterClip", &Cut::Scheduler::CreateClip<Cut::Scheduler::GetNumberRegisterClip>},
    {"GetStringRegisterClip", &Cut::Scheduler::CreateClip<Cut::Scheduler::GetStringRegisterClip>},
    {"SetNumberRegisterClip", &Cut::Scheduler::CreateClip<Cut::Scheduler::SetNumberRegisterClip>},
    {"SetStringRegisterClip", &Cut::Scheduler::CreateClip<Cut::Scheduler::SetStringRegisterClip>},
    {"MotionClip_", &CreateAbsentClip},
};
static_assert(std::size(kSceneObjectClips) == 42);

template <class Registry, class Row, std::size_t N>
void RegisterAll(Registry& registry, const Row (&rows)[N]) {
    for (const Row& row : rows) registry.Regist(row.name, row.create);
}

}  // namespace

SchedulerManager::~SchedulerManager() { delete parameter_; }

bool SchedulerManager::Initialize(IWorld* world, IInquiryPackResource* resourceInquiry) {
    if (Cut::CutScenePlayer::CutScenePlayer* player = Cut::CutScenePlayer::CutScenePlayer::GetInstance())
        player->FlushReleasedObjects();
    if (!RegisterCutSceneClasses()) return false;
    return RegisterSceneObjectClasses(world, resourceInquiry);
}

void SchedulerManager::Finalize() {
    delete parameter_;
    parameter_ = nullptr;
    // At shutdown a player that was never made is not made now.
    if (Cut::CutScenePlayer::CutScenePlayer* player = Cut::CutScenePlayer::CutScenePlayer::PeekInstance())
        player->Finalize();
    ::operator delete(storage);
    storage = nullptr;
}

bool SchedulerManager::RegisterCutSceneClasses() {
    Cut::CutScenePlayer::CutScenePlayer* player = Cut::CutScenePlayer::CutScenePlayer::GetInstance();
    if (!player) return false;
    RegisterAll(player->GetActorFactory(), kCutSceneActors);
    RegisterAll(player->GetClipFactory(), kCutSceneClips);
    return true;
}

bool SchedulerManager::RegisterSceneObjectClasses(IWorld* world, IInquiryPackResource* resourceInquiry) {
    delete parameter_;
    parameter_ = new Cut::Scheduler::SchedulerParameter(world, resourceInquiry);
    RegisterAll(parameter_->GetActorFactory(), kSceneObjectActors);
    RegisterAll(parameter_->GetClipFactory(), kSceneObjectClips);
    return true;
}

}  // namespace Varn::Kiva::Engine::Fw::Framework::Scheduler
