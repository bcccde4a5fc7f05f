#include <Kiva/Engine/Fw/Scheduler/SchedulerManager.h>

#include <Kiva/Engine/Cut/Registry.h>
#include <Kiva/Engine/Memory/SaidOnce.h>

namespace Varn::Kiva::Engine::Fw::Framework::Scheduler {

namespace Cut = ::Varn::Kiva::Engine::Cut;

namespace {

::Varn::Kiva::Engine::SaidOnce gNoted;

void NoteAbsent() {
    gNoted.Log("[SchedulerManager] no cutscene plug-in classes in this build: creation answers absent\n", 5);
}

// Every plug-in class answers absent until it exists: no size, no object.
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

const char* const kCutSceneActors[] = {"CharacterActor", "MapActor",      "SoundActor",    "MotionCommand",
                                       "LayerActor",     "ActionActor",   "ScheduleActor", "LayoutActor"};

const char* const kCutSceneClips[] = {
    "LocalCameraClip", "CameraClip", "ClipSyncClip", "FrameSyncClip", "MotionCommandClip", "RandomClip", "SetPosClip",
    "ShowHideClip", "UnloadClip", "LoadClip", "MotionClip", "ActionClip", "ScheduleClip", "GetNumberClip",
    "GetStringClip", "CreateModelClip", "DeleteModelClip", "SEClip", "StopBindSeClip", "AutoMoveClip",
    "TransformClip", "MotionLabelClip", "TextLabelClip", "KillClip", "SendMessageClip", "LightAddClip",
    "BindActorClip", "FadeScreenClip", "StartSubScheduleClip", "EndSubScheduleClip", "ScheduleActorClip",
    "MovePosClip", "MotionEndBlendClip", "PushPopClip", "EffectClip", "UnbindActorClip", "RootMoveClip",
    "BGActionClip", "PhysicsEnableClip", "ConstrainClip", "UnconstrainClip", "CullingOnOffClip", "CrossFadeClip",
    "DepthOfFieldClip", "GlareClip", "LatitudeClip", "FootSeOnOffClip", "SwitchCameraClip", "ShadowClip",
    "ShadowDirectionClip", "ShadowOnOffClip", "SelectSkipClip", "StopSkipClip", "BlurClip", "ColorCorrectionClip",
    "VolumetricLightClip", "IndividualShadowClip", "CircleShadowClip", "FuzzClip", "AlphaModeClip",
    "VfxDepthOfFieldClip", "MsaaModeClip", "CameraVibrationDisableClip", "IblEnableClip", "IblValueClip",
    "ColorLookUpTableClip", "VignettingClip", "FilmGrainClip", "AtmosphericPerspectiveClip", "WeatherParameterClip",
    "PostEffectCutModeClip", "SEVolumeClip", "PhysicsEnableDrawClip", "PhysicsCollectEnableClip", "PhysicsPauseClip",
    "PhysicsResetClip", "IKTargetClip", "SetGlobalPosClip", "EffectTurnOffClip", "EffectElapsedClip",
    "IKTargetLimitClip", "WindClip", "BGMStopClip", "BGMVolumeClip", "ClippingClip", "LUTColorCorrectionClip",
    "FogClip", "IKControllClip", "CalculateRegisterClip", "GetNumberRegisterClip", "GetStringRegisterClip",
    "SetNumberRegisterClip", "SetStringRegisterClip", "NumberClip", "StringClip", "MotionClip_"};
static_assert(sizeof kCutSceneClips / sizeof kCutSceneClips[0] == 96);

const char* const kSceneObjectActors[] = {"MotionCommand", "LayerActor", "ActionActor"};

const char* const kSceneObjectClips[] = {
    "LocalCameraClip", "CameraClip", "ClipSyncClip", "FrameSyncClip", "MotionCommandClip", "RandomClip", "SetPosClip",
    "ShowHideClip", "MotionClip", "ActionClip", "GetNumberClip", "GetStringClip", "SEClip", "StopBindSeClip",
    "AutoMoveClip", "TransformClip", "MotionLabelClip", "KillClip", "SendMessageClip", "LightAddClip", "MovePosClip",
    "MotionEndBlendClip", "PushPopClip", "EffectClip", "RootMoveClip", "PhysicsEnableClip", "PhysicsEnableDrawClip",
    "PhysicsCollectEnableClip", "PhysicsPauseClip", "PhysicsResetClip", "IKTargetClip", "EffectTurnOffClip",
    "EffectElapsedClip", "IKTargetLimitClip", "WindClip", "IKControllClip", "CalculateRegisterClip",
    "GetNumberRegisterClip", "GetStringRegisterClip", "SetNumberRegisterClip", "SetStringRegisterClip",
    "MotionClip_"};
static_assert(sizeof kSceneObjectClips / sizeof kSceneObjectClips[0] == 42);

template <class Registry, class Callback, std::size_t N>
void RegisterAll(Registry& registry, const char* const (&names)[N], Callback callback) {
    for (const char* name : names) registry.Regist(name, callback);
}

}  // namespace

SchedulerManager::~SchedulerManager() { delete parameter_; }

bool SchedulerManager::Initialize(void* world, void* resourceInquiry) {
    Cut::CutScenePlayer::CutScenePlayer::GetInstance()->ResetPendingObjects();
    if (!RegisterCutSceneClasses()) return false;
    return RegisterSceneObjectClasses(world, resourceInquiry);
}

void SchedulerManager::Finalize() {
    delete parameter_;
    parameter_ = nullptr;
    Cut::CutScenePlayer::CutScenePlayer::GetInstance()->StopAllSchedules();
    ::operator delete(storage);
    storage = nullptr;
}

bool SchedulerManager::RegisterCutSceneClasses() {
    Cut::CutScenePlayer::CutScenePlayer* player = Cut::CutScenePlayer::CutScenePlayer::GetInstance();
    RegisterAll(player->GetActorFactory(), kCutSceneActors, &CreateAbsentActor);
    RegisterAll(player->GetClipFactory(), kCutSceneClips, &CreateAbsentClip);
    return true;
}

bool SchedulerManager::RegisterSceneObjectClasses(void* world, void* resourceInquiry) {
    delete parameter_;
    parameter_ = new Cut::Scheduler::SchedulerParameter(world, resourceInquiry);
    RegisterAll(parameter_->GetActorFactory(), kSceneObjectActors, &CreateAbsentActor);
    RegisterAll(parameter_->GetClipFactory(), kSceneObjectClips, &CreateAbsentClip);
    return true;
}

}  // namespace Varn::Kiva::Engine::Fw::Framework::Scheduler
