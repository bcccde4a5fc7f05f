/*
 * Pairs each game clip name with a creation callback in one constant table and feeds it to the
 * cutscene player's factory in two passes, the first erasing engine entries and the second
 * inserting game classes. Registration also hands the scene a set of function pointers, through
 * which its queued clip commands come back here with the clip as an untyped pointer. The camera
 * functions first ask whether the hand-over is still waiting, because the clip may have been
 * destroyed since it was posted. The property clip's callback lives in an atomic beside the table,
 * so it can be set before or after registration.
 */
#include <app/common/cinema/cutclip/CutClipRegistry.h>

#include <app/common/cinema/cutclip/CutClipVireoCamera.h>
#include <app/common/cinema/cutclip/CutClipVireoDetectAnyKey.h>
#include <app/common/cinema/cutclip/CutClipVireoFade.h>
#include <app/common/cinema/cutclip/CutClipLight.h>
#include <app/common/cinema/cutclip/CutClipVireoGeneral.h>
#include <app/common/cinema/cutclip/CutClipVireoActionState.h>
#include <app/common/cinema/cutclip/CutClipVireoMotion.h>
#include <app/common/cinema/cutclip/CutClipVireoMovie.h>
#include <app/common/cinema/cutclip/CutClipVireoPlacement.h>
#include <app/common/cinema/cutclip/CutClipVireoTextLabel.h>
#include <app/common/cinema/cutclip/CutClipVireoWeapon.h>
#include <app/common/cinema/cutclip/CutClipVireoParty.h>
#include <app/common/cinema/cutclip/CutClipVireoPlain.h>
#include <app/common/cinema/cutclip/CutClipVireoProxyActor.h>
#include <app/common/cinema/cutclip/CutClipVireoResource.h>
#include <app/common/cinema/cutclip/CutClipVireoShowHide.h>
#include <app/common/cinema/cutclip/CutClipVireoShowLocationTitle.h>
#include <app/common/cinema/cutclip/CutClipVireoSkip.h>
#include <app/common/cinema/cutclip/VireoActionEffectClip.h>
#include <app/common/cinema/cutclip/VireoBgAnimClip.h>
#include <app/common/cinema/cutclip/VireoFaceClips.h>
#include <app/common/cinema/cutclip/VireoIKTargetClip.h>
#include <app/common/cinema/cutclip/VireoPhysicsOnOffClip.h>
#include <app/common/cinema/CutCameraListener.h>
#include <app/common/scene/core/SceneCommandHandlers.h>

#include <atomic>
#include <cstring>
#include <iterator>

namespace vireo::cinema::cutclip {

namespace {

// Gives each class a plain function pointer of the one callback type, so the rows of the table
// differ only in data and need no code of their own.
template <class T>
constexpr Cut::ClipCreate make = &Sched::CreateClip<T>;

// Null until setActionPropClipCreate stores a callback. It is read at each creation, not at
// registration, so a later change reaches the next clip made.
std::atomic<Cut::ClipCreate> gActionPropCreate{nullptr};
// Forwards to the stored callback, so the table row has a non-null entry from the start and is
// registered like the others. Without a callback it answers null and sets the size to
// kRecordMisfit, which tells the caller that the record was not taken; size itself may be null.
Sched::ClipBase* createActionProp(const std::uint8_t* record, const Sched::TypeEntry& type,
                                  Sched::ScheduleArena* arena, std::uint32_t* size) {
    // Loaded once into a local, so the pointer that is tested is the pointer that is called even
    // if another one is stored in between.
    const Cut::ClipCreate create = gActionPropCreate.load();
    if (create) return create(record, type, arena, size);
    if (size) *size = Cut::kRecordMisfit;
    return nullptr;
}

// Registration order: the first 40 game names, the engine names in the order they are put
// back (motion and action, the nine erased first, the physics reset), then the rest.
const GameClipClass kClasses[] = {
    {"VireoResourceClip", make<VireoResourceClip>, false},
    {"VireoGeneralClip", make<VireoGeneralClip>, false},
    {"VireoPartyClip", make<VireoPartyClip>, false},
    {"VireoPartyInfoClip", make<VireoPartyInfoClip>, false},
    {"VireoAllbgShowHideClip", make<VireoAllbgShowHideClip>, false},
    {"VireoTargetMapEffectShowHideClip", make<VireoTargetMapEffectShowHideClip>, false},
    {"VireoPlayMovieClip", make<clip::VireoPlayMovieClip>, false},
    {"VireoBgAnimClip", make<clip::VireoBgAnimClip>, false},
    {"VireoBGLightedShaderClip", nullptr, false},
    {"VireoFadeClip", make<::vireo::clip::VireoFadeClip>, false},
    {"VireoAllClFadeClip", make<::vireo::clip::VireoAllClFadeClip>, false},
    {"VireoActionStateClip", make<::vireo::clip::VireoActionStateClip>, false},
    {"VireoFacialParamClip", make<::vireo::clip::VireoFacialParamClip>, false},
    {"VireoFacialEmoteClip", make<::vireo::clip::VireoFacialEmoteClipCinema>, false},
    {"VireoActionPropClip", createActionProp, false},
    {"VireoOpenMovieClip", make<clip::VireoOpenMovieClip>, false},
    {"VireoWeaponOperationClip", make<clip::VireoWeaponOperationClip>, false},
    {"VireoMoveToPosClip", make<clip::VireoMoveToPosClip>, false},
    {"VireoDetectAnyKeyClip", make<clip::VireoDetectAnyKeyClip>, false},
    {"VireoPhysicsOnOffClip", make<clip::VireoPhysicsOnOffClipCinema>, false},
    {"VireoResidentMotionResourceClip", make<::vireo::clip::VireoResidentMotionResourceClip>, false},
    {"VireoEndMovieClip", make<clip::VireoEndMovieClip>, false},
    {"VireoMovieModeClip", make<clip::VireoMovieModeClip>, false},
    {"VireoShakeClip", nullptr, false},
    {"VireoCharaVfxShowHideClip", nullptr, false},
    {"VireoCaptureClip", make<clip::VireoCaptureClip>, false},
    {"VireoWindClip", make<clip::VireoWindClip>, false},
    {"VireoLookAtClip", make<clip::VireoLookAtClip>, false},
    {"VireoActionEffectClip", make<clip::VireoActionEffectClip>, false},
    {"VireoMiniGameClip", make<clip::VireoMiniGameClip>, false},
    {"VireoPoseIKTargetClip", make<::vireo::clip::VireoPoseIKTargetClip>, false},
    {"VireoJointConstraintClip", make<::vireo::clip::VireoJointConstraintClip>, false},
    {"VireoExpressionVariableEditClip", make<::vireo::clip::VireoExpressionVariableEditClip>, false},
    {"VireoFootAdjustmentClip", make<::vireo::clip::VireoFootAdjustmentClip>, false},
    {"VireoAcSoundResidentClip", make<clip::VireoAcSoundResidentClip>, false},
    {"VireoSetShaderParamClip", make<::vireo::clip::VireoSetShaderParameterClip>, false},
    {"VireoTransCorrectClip", make<::vireo::clip::VireoTransCorrectClip>, false},
    {"VireoCollisionActorAttachClip", nullptr, false},
    {"VireoShowLocationTitleClip", make<VireoShowLocationTitleClip>, false},
    {"VireoLoadLocationTitleClip", make<VireoLoadLocationTitleClip>, false},
    {"MotionClip", make<VireoMotionClip>, true},
    {"ActionClip", make<VireoActionClip>, true},
    {"CameraClip", make<VireoCameraClip>, true},
    {"LocalCameraClip", make<VireoLocalCameraClip>, true},
    {"BindActorClip", make<VireoProxyActorBindClip>, true},
    {"UnbindActorClip", make<VireoProxyActorUnBindClip>, true},
    {"ShowHideClip", make<VireoShowHideClip>, true},
    {"TextLabelClip", make<VireoTextLabelClip>, true},
    {"MovePosClip", make<VireoMovePosClip>, true},
    {"StopSkipClip", make<VireoCancelSkipClip>, true},
    {"IKTargetClip", make<VireoIKTargetClip>, true},
    {"PhysicsResetClip", nullptr, true},
    {"VireoBgShowHideClip", make<VireoBgShowHideClip>, false},
    // Spelt with a capital L, as schedules name it.
    {"VireoScreenEnvBLendClip", make<clip::VireoScreenEnvBlendClip>, false},
    {"VireoBtCinematicModeClip", nullptr, false},
    {"VireoBonePhysicsNoiseGeneratorClip", make<::vireo::clip::VireoBonePhysicsNoiseGeneratorClip>, false},
    {"VireoSetGlobalPosClip", make<clip::VireoSetGlobalPosClip>, false},
    {"BakedLightScaleClip", make<BakedLightScaleClip>, false},
    {"EnvironmentLightScaleClip", make<EnvironmentLightScaleClip>, false},
    {"DebugValueClip", make<DebugValueClip>, false},
    {"DebuClip", make<DebuClip>, false},
    {"LightControlClip", make<LightControlClip>, false},
    {"SelectSHClip", make<SelectSHClip>, false},
    {"VireoIRTSetupClip", make<::vireo::clip::VireoIRTSetupClip>, false},
    {"PhysicsFollowClip", make<PhysicsFollowClip>, false},
};
// Adding or removing a row stops the build until this number is brought in line; the header quotes
// the same count.
static_assert(std::size(kClasses) == 65);

// The scene's commands 183 and 193 carry the cutscene player's forms of these clips, which
// posted themselves.
void applyPhysicsOnOff(void* clip, Sched::ClipParameter& parameter) {
    // The cast from void* does no adjustment, so whoever posts the command must have converted
    // exactly this class's pointer to void*, not a pointer to one of its bases.
    static_cast<clip::VireoPhysicsOnOffClipCinema*>(clip)->ApplySwitches(parameter);
}
// The same rule holds here: the untyped pointer must have started as a VireoFacialEmoteClipCinema
// pointer.
void applyFacialEmote(void* clip, Sched::ClipParameter& parameter) {
    static_cast<::vireo::clip::VireoFacialEmoteClipCinema*>(clip)->ApplyEmote(parameter);
}

// The scene's command 199 carries a camera clip (as the camera listener handed it over), its
// scheduler and the listener's block; the clip's factory name is its type's name.
Sched::IClip* clipOf(void* owner) { return static_cast<Sched::IClip*>(owner); }
// Answers the type's name without copying it. The length is zeroed first, so both ways of
// answering null, a clip no longer waiting and one that is not a ClipBase, leave it at 0.
const char* cameraClipFactoryName(void* owner, std::size_t* length) {
    if (length) *length = 0;
    // A clip that went away after posting is never touched.
    if (!boundCameraClipWaiting(static_cast<Sched::IClip*>(owner))) return nullptr;
    // dynamic_cast cannot start from void*, so the pointer first returns to IClip*, the type under
    // which the hand-overs are also withdrawn.
    auto* clip = dynamic_cast<Sched::ClipBase*>(clipOf(owner));
    const char* name = clip ? clip->GetType().Name() : nullptr;
    if (length) *length = name ? std::strlen(name) : 0;
    return name;
}
// Serves both the camera and the local camera hook. The waiting test has to come before the
// dynamic_cast, since the cast already reads the clip object, and a clip's destructor withdraws
// its hand-overs to make that test fail.
void applyCameraClip(void* owner, Sched::ClipParameter& parameter, void* data) {
    if (!boundCameraBlockWaiting(data)) return;
    // A name that matched a class other than the engine's camera clips applies nothing.
    if (auto* clip = dynamic_cast<Plugins::CameraClip*>(clipOf(owner))) clip->Apply(parameter, data);
}

}  // namespace

// The span views a static array and stays valid for the whole run. It includes the rows without a
// class, so a reader must test create before calling it.
std::span<const GameClipClass> gameClipClasses() { return kClasses; }

// Needs no new registration, because createActionProp looks the callback up each time. Storing
// null brings back the misfit answer.
void setActionPropClipCreate(Cut::ClipCreate create) { gActionPropCreate.store(create); }

// "MotionClip" has a callback and replaces an engine class, so it is removed in the first loop and
// inserted in the second. "PhysicsResetClip" has the flag but no callback, so both loops pass over
// it and the engine's entry stays. Dropping the create test from the first loop would leave such a
// name with no class at all.
std::int32_t registerGameClips(Sched::RegistClassFactory<Sched::IClip>& clips) {
    // Erasing every replaced name before the first insert keeps the order of the table
    // irrelevant to which class wins.
    for (const GameClipClass& row : kClasses)
        if (row.create && row.replacesEngine) clips.Remove(row.name);
    // Counts only the inserts that Regist accepts. Six of the 65 rows have no callback, so the
    // answer is at most 59; the property clip's row is counted even while no callback is stored
    // for it.
    std::int32_t inserted = 0;
    for (const GameClipClass& row : kClasses)
        if (row.create && clips.Regist(row.name, row.create)) ++inserted;
    // The scene receives plain function pointers and so needs no knowledge of the clip classes
    // behind its commands.
    scene::setSceneClipAppliers(applyPhysicsOnOff, applyFacialEmote);
    scene::SceneCameraClipHooks cameraHooks;
    cameraHooks.factoryName = cameraClipFactoryName;
    cameraHooks.applyCamera = applyCameraClip;
    cameraHooks.applyLocalCamera = applyCameraClip;
    // The block goes back through the camera listener's own function, so that it is freed by the
    // allocator it came from.
    cameraHooks.deleteData = deleteBoundCameraBlock;
    scene::setSceneCameraClipHooks(cameraHooks);
    return inserted;
}

// The old entry goes first so that the new one does not meet an existing name. If the insert then
// fails, the name has no actor class left, so the answer should not be ignored.
bool registerProxyActor(Sched::ActorFactory& actors) {
    actors.Remove("ProxyActor");
    return actors.Regist("ProxyActor", &Sched::CreateActor<VireoProxyActor>);
}

}  // namespace vireo::cinema::cutclip
