/*
 * Puts the game's clip creators into a clip-class registry and takes them out again, both driven
 * by one constant table. Registration walks the rows in order, skips those without a creator,
 * clears the engine's entry where a row replaces it, and counts what went in. Removal walks the
 * same rows and compares creators, so it touches an entry only while it still holds the table's
 * own. The overloads without a parameter run the same work over the framework's registry. The
 * cutscene property clip's creator is set and cleared alongside, outside the table.
 */
#include <app/common/accclip/AccClipRegistry.h>

#include <app/common/accclip/AccClipVireoActionProp.h>
#include <app/common/accclip/AccClipVireoBtDamageSource.h>
#include <app/common/accclip/AccClipVireoBattle.h>
#include <app/common/accclip/AccClipVireoEffect.h>
#include <app/common/accclip/AccClipVireoShake.h>
#include <app/common/cinema/cutclip/CutClipFieldAction.h>
#include <app/common/cinema/cutclip/CutClipRegistry.h>
#include <app/common/cinema/cutclip/CutClipVireoGeneral.h>
#include <app/common/cinema/cutclip/CutClipVireoResource.h>
#include <app/common/cinema/cutclip/CutClipVireoEffectTurnOff.h>
#include <app/common/cinema/cutclip/CutClipVireoShowHide.h>
#include <app/common/cinema/cutclip/VireoFaceClips.h>
#include <app/common/cinema/cutclip/VireoPhysicsOnOffClip.h>

#include <Kiva/Engine/Fw/SceneObject/Controllers/ScheduleController.h>

#include <iterator>

namespace vireo::accclip {

namespace {

// The creator is a plain function pointer fixed at compile time, so the pointer registered is the
// very one that removal later compares with.
template <class T>
constexpr Cut::ClipCreate make = &Sched::CreateClip<T>;

// Names 1-26 in order, the four replaced engine names, then 31-40. Names 8 and 27-33 stay
// registered at shutdown.
const ActionClipClass kClasses[] = {
    {"VireoBtWeaponDamageSourceClip", make<VireoBtWeaponDamageSourceClip>, false, false},
    {"VireoBtAggressiveActionClip", make<VireoBtAggressiveActionClip>, false, false},
    {"VireoBtActionShortCutInClip", make<VireoBtActionShortCutInClip>, false, false},
    {"VireoBtActionShortCutOutClip", make<VireoBtActionShortCutOutClip>, false, false},
    {"VireoBtDamageSourceClip", make<VireoBtDamageSourceClip>, false, false},
    {"VireoBtDamageSourceClip2", make<VireoBtDamageSourceClip2>, false, false},
    {"VireoActionPropClip", make<VireoActionPropClip>, false, false},
    {"VireoActionPropSpanClip", make<VireoActionPropSpanClip>, false, true},
    {"VireoBtActionHitTargetClip", make<VireoBtActionHitTargetClip>, false, false},
    {"VireoGlobalTransBakeClip", make<VireoGlobalTransBakeClip>, false, false},
    {"VireoPhysicsOnOffClip", make<cinema::clip::VireoPhysicsOnOffClip>, false, false},
    {"VireoFacialParamClip", make<::vireo::clip::VireoFacialParamClip>, false, false},
    {"VireoFacialEmoteClip", make<::vireo::clip::VireoFacialEmoteClip>, false, false},
    {"VireoShakeClip", make<VireoShakeClip>, false, false},
    {"VireoCharaVfxShowHideClip", make<VireoCharaVfxShowHideClip>, false, false},
    {"VireoSpecialEffectClip", make<VireoSpecialEffectClip>, false, false},
    {"VireoWindClip", make<cinema::clip::VireoWindClip>, false, false},
    {"VireoBtAiClip", make<VireoBtAiClip>, false, false},
    {"VireoPoseIKTargetClip", make<::vireo::clip::VireoPoseIKTargetClip>, false, false},
    {"VireoJointConstraintClip", make<::vireo::clip::VireoJointConstraintClip>, false, false},
    {"VireoExpressionVariableEditClip", make<::vireo::clip::VireoExpressionVariableEditClip>, false, false},
    {"VireoFootAdjustmentClip", make<::vireo::clip::VireoFootAdjustmentClip>, false, false},
    {"VireoActionEffectClip", nullptr, false, false},
    {"VireoMiniGameClip", nullptr, false, false},
    {"VireoSetShaderParamClip", nullptr, false, false},
    {"VireoTransCorrectClip", nullptr, false, false},
    {"PhysicsResetClip", make<VireoPhysicsResetClip>, true, true},
    {"PhysicsEnableClip", make<VireoPhysicsGomiClip>, true, true},
    {"ShowHideClip", make<cinema::cutclip::VireoShowHideClip>, true, true},
    {"EffectTurnOffClip", make<cinema::cutclip::VireoEffectTurnOffClip>, true, true},
    {"VireoCameraVibrationClip", make<VireoCameraVibrationClip>, false, true},
    {"VireoResourceClip", make<cinema::cutclip::VireoResourceClip>, false, true},
    {"VireoGeneralClip", make<cinema::cutclip::VireoGeneralClip>, false, true},
    {"VireoBtCinematicModeClip", nullptr, false, false},
    {"VireoBonePhysicsNoiseGeneratorClip", make<::vireo::clip::VireoBonePhysicsNoiseGeneratorClip>, false, false},
    {"FaObjOnOffClip", make<cinema::cutclip::FaObjOnOffClip>, false, false},
    {"FieldActionEndCancelClip", make<cinema::cutclip::FieldActionEndCancelClip>, false, false},
    {"RandomHeightOffsetClip", make<cinema::cutclip::RandomHeightOffsetClip>, false, false},
    {"VireoIRTSetupClip", nullptr, false, false},
    {"PhysicsFollowClip", nullptr, false, false},
};
// Fails the build when a row is added or dropped without changing this count; the flags of a new
// row still have to be chosen by hand.
static_assert(std::size(kClasses) == 40);

}  // namespace

std::span<const ActionClipClass> actionClipClasses() { return kClasses; }

// The result counts only table rows; the cutscene creator set first is not in it. As the table
// stands, 33 of its 40 rows have a creator, so 33 is the highest result.
std::int32_t registerActionClips(Sched::RegistClassFactory<Sched::IClip>& clips) {
    // The cutscenes' property clip is this one over its own record copy.
    cinema::cutclip::setActionPropClipCreate(make<VireoCinemaActionPropClip>);
    std::int32_t inserted = 0;
    for (const ActionClipClass& row : kClasses) {
        // This test comes before the removal below, so a replacing row without a creator would
        // leave the engine's own class in place instead of erasing it with nothing to follow.
        if (!row.create) continue;
        // The engine's entry has to go first, so that the name is free when the game class is
        // registered under it.
        if (row.replacesEngine) clips.Remove(row.name);
        if (clips.Regist(row.name, row.create)) ++inserted;
    }
    return inserted;
}

// The cutscene creator is withdrawn whatever the registry holds. Of the 33 rows with a creator, 8
// are marked to stay, so at most 25 entries are removed. The replaced engine names are among those
// that stay; the engine's own creators are not put back.
void unregisterActionClips(Sched::RegistClassFactory<Sched::IClip>& clips) {
    cinema::cutclip::setActionPropClipCreate(nullptr);
    for (const ActionClipClass& row : kClasses)
        if (row.create && !row.staysAtShutdown && clips.Find(row.name) == row.create) clips.Remove(row.name);
}

// Without a framework registry the result is 0 and the cutscene creator is not set either, since
// that happens in the overload taking a registry.
std::int32_t registerActionClips() {
    auto* clips = ::Varn::Kiva::Engine::Fw::SceneObject::Controllers::GetScheduleClipFactory();
    return clips ? registerActionClips(*clips) : 0;
}

// Looks the registry up anew rather than keeping a pointer from start-up, so a registry that is
// gone by now makes this do nothing, and the cutscene creator then stays as it was.
void unregisterActionClips() {
    if (auto* clips = ::Varn::Kiva::Engine::Fw::SceneObject::Controllers::GetScheduleClipFactory())
        unregisterActionClips(*clips);
}

}  // namespace vireo::accclip
