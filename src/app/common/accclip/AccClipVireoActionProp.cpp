/*
 * Carries out the property clips of a schedule by reading category and property from the clip's
 * record and passing them to the scene or the battle. The prop clip does this once, on enter; its
 * cutscene variant first rewrites the name in its own record copy. The span clip runs a common
 * routine on enter and on exit to switch its property or return it to neutral, and the updates
 * between apply an eased speed. Binding the actor to a scene object comes first in each case,
 * since a missing object changes which actions are possible.
 */
#include <app/common/accclip/AccClipVireoActionProp.h>

#include <app/common/battle/chara/BattleCharaProperty.h>
#include <app/common/cinema/CinemaContext.h>
#include <app/common/cinema/CinemaListeners.h>
#include <app/common/cinema/cutclip/CutClipCommon.h>
#include <app/common/effect/KaxControl/Controls/CameraShake/CameraShake.h>
#include <app/common/scene/api/SceneApi.h>
#include <app/common/scene/object/SceneObject.h>
#include <util/lib_sys/DebugLog.h>

#include <Kiva/Engine/Common/ISceneObject/IActor.h>
#include <Kiva/Engine/Cut/CutScenePlayer/CutSceneObject.h>
#include <Kiva/Engine/Cut/Scheduler/Actor.h>
#include <Kiva/Engine/Cut/Scheduler/ScheduleBinary.h>
#include <Kiva/Engine/Cut/Scheduler/Scheduler.h>

#include <atomic>
#include <cstring>

namespace vireo::accclip {

namespace {

constexpr const char* kSource = "AccClipVireoActionProp";
constexpr std::uint32_t kRoleBattle = 19;
constexpr std::uint32_t kRoleBattleHighlighted = 0x8013;
// Raised by the span clip's updates when its record asks for it, and cleared on both enter and
// exit.
constexpr std::int64_t kSceneFlagSpeedHeld = 71;
// It is the address of this constant that is handed to the report, so it needs storage that
// outlives the call.
const int kQuiet = 1;  // a report for the screen only

// The actor operation that sets every action part's state.
constexpr std::int32_t kOperationPartState = 10;

// The scene object the clip's actor is bound to, through the engine actor's scene link; -1
// without an engine actor or a link.
std::int32_t sceneObjectOf(const Sched::ClipParameter& parameter, std::uint8_t actorIndex) {
    return cinema::cutclip::actorBinding(parameter, actorIndex).object;
}

// Without a scheduler or an owner the name is empty, so the reports can still print it and the
// speed code finds it too short to use.
FixedName scheduleName(const Sched::ClipParameter& parameter) {
    const Sched::Scheduler* scheduler = parameter.GetScheduler();
    const auto* owner = scheduler ? scheduler->GetOwner() : nullptr;
    return owner ? owner->GetResourceName() : FixedName{};
}

// The effects' camera shakes are off while the span runs and on again at its exit.
void setEffectCameraShakes(bool entering) {
    effect::KaxControl::Controls::CameraShake::setCameraShakeEnabled(!entering);
}
// The link carries no battle character yet.
constexpr std::int32_t kNoBattleChara = -1;

}  // namespace

// With step 100, a span from 0 to 3000, target 50 and both eases 10, the span is 30 frames long.
// Time 500 is frame 5 and gives 1 - 5 * 0.5 / 10 = 0.75; time 1500 gives 0.5; time 2500 is frame
// 25, five from the end, and gives 0.75 again.
float spanWeight(std::uint64_t time, std::int64_t step, std::int32_t start, std::int32_t end,
                 std::int32_t targetPercent, std::int32_t easeIn, std::int32_t easeOut) {
    const double d = step < 1 ? 1.0 : static_cast<double>(step);
    const double p = static_cast<double>(time) / d;
    const double s = static_cast<double>(start) / d;
    const double e = static_cast<double>(end) / d;
    const double m = static_cast<double>(targetPercent) / 100.0;
    // The ease-in is tested first, so where a short span makes both eases overlap, the ease-in
    // decides. Testing for a positive ease also keeps zero from becoming the divisor.
    if (easeIn > 0 && s + easeIn >= p) return static_cast<float>(1.0 - (p - s) * (1.0 - m) / easeIn);
    if (easeOut > 0 && p >= e - easeOut) return static_cast<float>(1.0 - (e - p) * (1.0 - m) / easeOut);
    return static_cast<float>(m);
}

// Read through the virtual GetClipData(), not from the record directly, so the cutscene variant's
// private copy is what counts there.
std::int32_t VireoActionPropClip::category() const { return Sched::ReadS32(GetClipData() + Record::kCategory); }
std::int32_t VireoActionPropClip::property() const { return Sched::ReadS32(GetClipData() + Record::kProperty); }

bool VireoActionPropClip::AcceptsFilter(std::uint16_t filter) const {
    // Bit 12 wins over the rest: 0x1001 refuses the clip whatever its property. With 0x0001 alone,
    // scene property 46 is refused and 45 accepted; a filter with neither bit accepts everything.
    if (filter & 0x1000) return false;
    if (!(filter & 0x0001)) return true;
    const std::int32_t c = category(), p = property();
    if (c == kSceneSide && (p == 46 || p == 47)) return false;
    if (c == kBattleSide && (p == 1 || p == 10)) return false;
    return true;
}

// The whole record goes along with the property number, so the receiver reads the property's own
// values from it. A category other than the two sides is reported and skipped, leaving the
// schedule running.
void VireoActionPropClip::OnEnter(Sched::ClipParameter& parameter) {
    ClipBase::OnEnter(parameter);
    const std::int32_t object = sceneObjectOf(parameter, GetActorIndex());
    const std::int32_t c = category();
    if (object != -1) {
        if (c == kSceneSide) {
            // The link names the character's main part; other parts come with the battle binding.
            scene::api::DoActorProperty(object, 0, property(), GetClipData());
            if (property() == 3) battle::charaPropertyHook(kNoBattleChara);
        } else if (c == kBattleSide) {
            battle::doCharaProperty(kNoBattleChara, 0, property(), GetClipData());
        } else {
            reportDebugError(nullptr, kSource, __LINE__, kRoleBattle,
                             "<%s>内のVireoActionPropClipのカテゴリ<%d>が不正値なので無視します",
                             scheduleName(parameter).c_str(), c);
        }
        return;
    }
    // Only the battle side gets this far without a scene object. A scene property has nothing to
    // act on then, so it ends in the report below.
    if (c == kBattleSide) {
        // The battle applies what needs no character.
        battle::doCharaProperty(-1, 0, property(), GetClipData());
        return;
    }
    reportDebugError(nullptr, kSource, __LINE__, kRoleBattle, "<%s>内のVireoActionPropClipのユーザデータが不正値なので無視します",
                     scheduleName(parameter).c_str());
}

VireoCinemaActionPropClip::VireoCinemaActionPropClip(const std::uint8_t* record, const Sched::TypeEntry& type)
    : VireoActionPropClip(record, type) {
    // The name is rewritten on enter, and the schedule's record is const, so the clip works on its
    // own bytes. The record must hold at least the full 68 bytes copied here.
    std::memcpy(copy_, record, sizeof copy_);
}

void VireoCinemaActionPropClip::OnEnter(Sched::ClipParameter& parameter) {
    const cinema::CinemaContext* context = cinema::cinemaContextOfClip(this);
    // Without a context or a listener, or when the listener does not want party names, the name
    // stays as copied.
    if (context && context->listener && context->listener->wantsPartyNames()) {
        FixedName name;
        std::memcpy(name.chars, copy_ + Record::kName, FixedName::kSize);
        const FixedName mapped = context->mapPartyName(name);
        std::memcpy(copy_ + Record::kName, mapped.chars, FixedName::kSize);
    }
    // Must come after the mapping: the base enter hands the copy, name included, straight to the
    // scene or battle.
    VireoActionPropClip::OnEnter(parameter);
}

std::int32_t VireoActionPropSpanClip::category() const { return Sched::ReadS32(GetClipData() + Record::kCategory); }
std::int32_t VireoActionPropSpanClip::property() const { return Sched::ReadS32(GetClipData() + Record::kProperty); }
std::int32_t VireoActionPropSpanClip::GetEndTime() const { return Sched::ReadS32(GetClipData() + Record::kEnd); }

float VireoActionPropSpanClip::weight(const Sched::ClipParameter& parameter) const {
    const Sched::Scheduler* scheduler = parameter.GetScheduler();
    // No scheduler counts as time 0. A negative time is raised to 0 below, because spanWeight()
    // takes it unsigned and -1 would turn into a huge frame number.
    const std::int64_t now = scheduler ? scheduler->GetScheduleTime() : 0;
    const std::uint8_t* data = GetClipData();
    return spanWeight(static_cast<std::uint64_t>(now < 0 ? 0 : now), parameter.GetTicksPerFrame(), GetStartTime(),
                      GetEndTime(), Sched::ReadS32(data + Record::kTargetPercent), Sched::ReadS32(data + Record::kEaseIn),
                      Sched::ReadS32(data + Record::kEaseOut));
}

// Both edges of the span come through here, with `entering` telling them apart. Some properties
// act differently on each edge, while the speed properties do the same on both: they go back to 1.
void VireoActionPropSpanClip::phase(Sched::ClipParameter& parameter, bool entering) {
    const std::int32_t object = sceneObjectOf(parameter, GetActorIndex());
    const std::int32_t c = category(), p = property();
    if (object != -1) {
        if (c == 0) {
            if (p == 0) {
                if (entering) {
                    scene::api::ReplayActorPartActions(object, 0);
                } else {
                    scene::api::ActorOperation(object, kOperationPartState, 1);
                }
            }
            // On enter this gives the span a normal speed to start from, before updates apply the
            // weight; on exit it undoes the last weight and drops the flag the updates may have
            // raised.
            if (p == 1) {
                setSpeed(parameter, object, 1.0f);
                scene::api::ClearObjectFlag(object, kSceneFlagSpeedHeld);
            }
        } else if (c == 1 && p == 1) {
            scene::api::SetActorSpeedFactor(object, 1.0f, 0);
        } else if (c == 1 && p == 6) {
            setEffectCameraShakes(entering);
        } else if (c == 1) {
            battle::doCharaSpanProperty(kNoBattleChara, 0, p, GetClipData(), entering ? 1 : 0);
        } else {
            reportDebugError(nullptr, kSource, __LINE__, kRoleBattle,
                             "<%s>内のVireoActionPropSpanClipのカテゴリ<%d>が不正値なので無視します",
                             scheduleName(parameter).c_str(), c);
        }
        return;
    }
    // A missing object gets the ordinary report on enter; on exit the same condition is reported
    // again for the screen only, under the highlighted role.
    const void* quiet = entering ? nullptr : &kQuiet;
    const std::uint32_t role = entering ? kRoleBattle : kRoleBattleHighlighted;
    // The camera-shake switch takes no object, so it works without one. It has to be handled on
    // exit as well, or the shakes would stay off after the span.
    if (c == 1 && p == 6) {
        setEffectCameraShakes(entering);
        reportDebugError(quiet, kSource, __LINE__, role,
                         "<%s>内のVireoActionPropSpanClipのユーザーデータがないのですがエフェクトカメラ振動無効を設定しました　カテゴリ<%d>プロパティ<%d>",
                         scheduleName(parameter).c_str(), c, p);
        return;
    }
    reportDebugError(quiet, kSource, __LINE__, role,
                     "<%s>内のVireoActionPropSpanClipのユーザーデータがないので無視します　カテゴリ<%d>プロパティ<%d>",
                     scheduleName(parameter).c_str(), c, p);
}

void VireoActionPropSpanClip::setSpeed(const Sched::ClipParameter& parameter, std::int32_t object, float speed) const {
    if (Sched::ReadS32(GetClipData() + Record::kByScheduleName) == 0) {
        scene::api::SetActorSpeedFactor(object, speed, 0);
        return;
    }
    // The action named after the schedule, from its third character; a shorter name names none.
    const FixedName name = scheduleName(parameter);
    // The first two characters are skipped: "xxat01" addresses the action "at01". The length test
    // keeps the offset within the text and rules out an empty action name, so a schedule called
    // "xx" changes no speed.
    if (std::strlen(name.c_str()) > 2) scene::api::SetActorMainPartNodeValue(object, FixedName::fromText(name.c_str() + 2), speed);
}

void VireoActionPropSpanClip::OnEnter(Sched::ClipParameter& parameter) {
    ClipBase::OnEnter(parameter);
    phase(parameter, true);
}

void VireoActionPropSpanClip::OnExit(Sched::ClipParameter& parameter) {
    ClipBase::OnExit(parameter);
    phase(parameter, false);
}

// Only the two speed properties need work between the edges; other properties of either side were
// settled on enter. An unbound actor is reported on every update, not just the first.
void VireoActionPropSpanClip::OnUpdate(Sched::ClipParameter& parameter) {
    ClipBase::OnUpdate(parameter);
    const std::int32_t object = sceneObjectOf(parameter, GetActorIndex());
    const std::int32_t c = category(), p = property();
    if (object == -1) {
        reportDebugError(nullptr, kSource, __LINE__, kRoleBattle,
                         "<%s>内のVireoActionPropSpanClipのユーザーデータがないので無視します　カテゴリ<%d>プロパティ<%d>",
                         scheduleName(parameter).c_str(), c, p);
        return;
    }
    if (c == 0 && p == 1) {
        setSpeed(parameter, object, weight(parameter));
        // Raised again on each update, after the speed is set; phase() clears it when the span
        // ends.
        if (Sched::ReadS32(GetClipData() + Record::kHoldFlag) != 0) scene::api::SetObjectFlag(object, kSceneFlagSpeedHeld);
    } else if (c == 1 && p == 1) {
        battle::setCharaSpeedFactor(kNoBattleChara, weight(parameter));
    } else if (c != 0 && c != 1) {
        reportDebugError(nullptr, kSource, __LINE__, kRoleBattle,
                         "<%s>内のVireoActionPropSpanClipのカテゴリ<%d>が不正値なので無視します",
                         scheduleName(parameter).c_str(), c);
    }
}

}  // namespace vireo::accclip
