/*
 * Carries out field action clips by turning record bytes into calls on the scene object their
 * actor is linked to. Handlers look the object up again through bind on every call and keep no
 * handle; what a clip remembers is whether it has reported a broken binding and, for the height
 * clip, the two floats to give back. The prop clip does all its work at enter, while the other two
 * write at enter or on each update and undo it at exit. Those two therefore need enter, update and
 * exit in that order.
 */
#include <app/common/cinema/cutclip/CutClipFieldAction.h>

#include <app/common/field/FieldCharaPopManager.h>
#include <app/common/scene/api/SceneApi.h>
#include <app/common/scene/object/SceneObject.h>
#include <util/lib_gf/ProgramRandom.h>
#include <util/lib_sys/DebugLog.h>

#include <Kiva/Engine/Common/ISceneObject/IActor.h>
#include <Kiva/Engine/Cut/Scheduler/Actor.h>
#include <Kiva/Engine/Cut/Scheduler/ScheduleBinary.h>
#include <Kiva/Engine/Cut/Scheduler/Scheduler.h>

#include <cstring>

namespace vireo::cinema::cutclip {

namespace {

constexpr const char* kSource = "CutClipFieldAction";
constexpr std::uint32_t kRoleField = 29;
constexpr std::uint32_t kRoleFieldHighlighted = 29 | 0x8000;

// The result of bind. The name is borrowed from the engine actor, or the empty string without one,
// so it can be printed even when the binding failed.
struct Bound {
    std::int32_t object = -1;
    const char* name = "";
};

// The actor's linked scene object (an actor when `needActor`); a schedule without one is
// reported once per clip.
bool bind(const Sched::ClipParameter& parameter, std::uint8_t actorIndex, bool needActor, const char* clip,
          bool& said, Bound& out) {
    const Sched::IScheduleActor* actor = parameter.GetActor(actorIndex);
    const auto* engine = actor ? actor->GetIActor() : nullptr;
    const auto* link = dynamic_cast<const scene::ISceneObjectLinkProvider*>(engine);
    const scene::SceneObjectLink* data = link ? link->sceneLink() : nullptr;
    out.object = data ? data->handle : -1;
    out.name = engine && engine->GetName() ? engine->GetName() : "";
    // The default handle -1 fails here before IsActor is asked. Callers that pass needActor as
    // false accept a scene object of another kind.
    const bool ok = out.object != -1 && (!needActor || scene::api::IsActor(out.object));
    // The flag belongs to the calling clip and is shared by its handlers, so a failure at enter
    // also silences the reports from update and exit.
    if (!ok && !said) {
        said = true;
        reportDebugError(nullptr, kSource, __LINE__, kRoleField,
                         "%s: actor %d of the schedule has no bound character <%s>", clip, actorIndex, out.name);
    }
    return ok;
}

FixedName nameOf(const std::uint8_t* bytes) {
    FixedName name{};
    // Takes 15 bytes whatever they hold, so the source must have that many readable; the
    // terminator is written by hand because a full-length name brings none.
    std::memcpy(name.chars, bytes, 15);
    name.chars[15] = '\0';
    return name;
}

const Sched::ScheduleBinary* binaryOf(const Sched::ClipParameter& parameter) {
    const Sched::Scheduler* scheduler = parameter.GetScheduler();
    return scheduler ? scheduler->GetBinary() : nullptr;
}

}  // namespace

std::int32_t splitSpecList(const std::uint8_t* list, std::size_t length, FixedName (&out)[16], bool& tooMany) {
    tooMany = false;
    std::int32_t count = 0;
    std::size_t at = 0;
    // The list ends at a zero byte or at the length, whichever comes first, and a null list gives
    // no names. "ab  cd" yields "ab" and "cd", as the second blank is skipped like the first.
    while (list && at < length && list[at] != 0) {
        if (list[at] == ' ') {
            ++at;
            continue;
        }
        const std::size_t begin = at;
        while (at < length && list[at] != 0 && list[at] != ' ') ++at;
        // Tested once a further name has been found and before it is stored, so a 17th name sets
        // the flag without writing past the array, while blanks after the 16th do not.
        if (count == FaObjOnOffClipData::kMaxSpecs) {
            tooMany = true;
            break;
        }
        FixedName name{};
        // A 20-character name keeps its first 15. The position has already passed the whole word,
        // so the cut-off rest is not read as another name.
        const std::size_t n = at - begin < 15 ? at - begin : 15;
        std::memcpy(name.chars, list + begin, n);
        out[count++] = name;
    }
    return count;
}

void FaObjOnOffClip::OnEnter(Sched::ClipParameter& parameter) {
    ClipBase::OnEnter(parameter);
    Bound bound;
    if (!bind(parameter, GetActorIndex(), true, "FaObjOnOffClip", brokenSaid_, bound)) return;
    const Sched::ScheduleBinary* binary = binaryOf(parameter);

    // The spec: one of the list's names (an index outside the table is the empty list).
    const std::uint8_t* list = binary ? binary->ResourceIdName(Sched::ReadS16(record_ + Record::kSpecList)) : nullptr;
    FixedName names[16];
    bool tooMany = false;
    const std::int32_t count = splitSpecList(list, 16, names, tooMany);
    if (tooMany)
        reportDebugError(nullptr, kSource, __LINE__, kRoleField, "<%s>へのFAオブジェクトのキャラスペックが%d個を超えています",
                         bound.name, FaObjOnOffClipData::kMaxSpecs);
    FixedName spec{};
    // A list with one name needs no random draw; with no names the spec stays empty, which matters
    // only when a prop is to be attached.
    if (count == 1) spec = names[0];
    if (count > 1) {
        std::int32_t pick = Gf::randomIndex(count);
        // An index outside the list falls back to the first name, so the pick stays within the
        // filled entries.
        spec = names[pick < 0 || pick >= count ? 0 : pick];
    }

    const std::int16_t pointIndex = Sched::ReadS16(record_ + Record::kAttachPoint);
    // Attach point 0 stands when the record gives a negative index or the name is not in the
    // table.
    std::int32_t point = 0;
    if (pointIndex >= 0) {
        const std::uint8_t* pointName = binary ? binary->ResourceIdName(pointIndex) : nullptr;
        if (pointName) point = scene::findAttachPointIndex(nameOf(pointName).c_str());
    }

    // Read as a signed byte, so 0xFF becomes -1 and is refused. The accepted values 0 to 2 become
    // the actor's part slots 7 to 9.
    const std::int32_t slotIndex = static_cast<std::int8_t>(record_[Record::kSlot]);
    if (slotIndex < 0 || slotIndex >= FaObjOnOffClipData::kPropSlots) {
        reportDebugError(nullptr, kSource, __LINE__, kRoleField, "<%s>へのFAオブジェクトのスロットが不正な値<%d>です。",
                         bound.name, slotIndex);
        return;
    }
    const std::int32_t slot = FaObjOnOffClipData::kFirstPropSlot + slotIndex;
    const std::uint16_t fade = Sched::ReadU16(record_ + Record::kFade);
    // The fade is counted at a fixed 30 frames per second, independent of the scheduler's frame
    // step: 15 gives 0.5 s.
    const float seconds = static_cast<float>(fade) / 30.0f;

    // With bit 0 clear the prop is taken out. This comes before the spec tests, so a removal works
    // with an empty spec or one that is not loaded.
    if ((record_[Record::kFlags] & 1) == 0) {
        if (fade != 0) {
            // With a fade the prop is not detached here; the slot gets its fade and the bit 44
            // call instead.
            scene::api::SetActorPartFade(bound.object, slot, seconds, 0);
            scene::api::SetActorPartBit44(bound.object, slot);
        } else {
            scene::api::DetachActorProp(bound.object, slot);
        }
        return;
    }
    // The empty spec is told as such before the population is asked about it.
    if (spec.isEmpty()) {
        reportDebugError(nullptr, kSource, __LINE__, kRoleField, "<%s>へのFAオブジェクトのキャラスペックIDが指定されていません。",
                         bound.name);
        return;
    }
    if (!field::FieldCharaPopManager::instance().hasLoadedSpec(spec)) {
        reportDebugError(nullptr, kSource, __LINE__, kRoleFieldHighlighted,
                         "<%s><%s>へのFAオブジェクトのキャラスペックIDが準備されていないので諦めた。", bound.name,
                         spec.c_str());
        return;
    }
    FixedName held{};
    // A prop already in the slot is detached before the new one goes in. Only the call's result is
    // used, not the name it fills in.
    if (scene::api::GetActorActionValue(bound.object, &held, slot, 0)) scene::api::DetachActorProp(bound.object, slot);
    scene::api::AttachActorProp(bound.object, slot, spec, point);
    if (fade != 0) {
        // The order matters: the first call takes the new prop to the faded-out end in zero
        // seconds, so that the second has something to fade in from.
        scene::api::SetActorPartFade(bound.object, slot, 0.0f, 0);
        scene::api::SetActorPartFade(bound.object, slot, seconds, 1);
    }
}

std::int32_t FieldActionEndCancelClip::GetEndTime() const {
    return type_.Version() > 1 ? Sched::ReadS32(record_ + Record::kEnd) : GetStartTime();
}

void FieldActionEndCancelClip::set(Sched::ClipParameter& parameter, std::int32_t value) {
    Bound bound;
    // The object need not be an actor here. Without a binding the switch is left as it is.
    if (bind(parameter, GetActorIndex(), false, "FieldActionEndCancelClip", brokenSaid_, bound))
        scene::api::SetActorActionEndCancel(bound.object, value);
}

void FieldActionEndCancelClip::OnEnter(Sched::ClipParameter& parameter) {
    ClipBase::OnEnter(parameter);
    set(parameter, 1);
}

// Writes the switch again on each update, so it comes back on if something else cleared it during
// the span.
void FieldActionEndCancelClip::OnUpdate(Sched::ClipParameter& parameter) {
    ClipBase::OnUpdate(parameter);
    set(parameter, 1);
}

// Switches off outright; the state before enter is not kept, so a switch that was already on is
// off afterwards.
void FieldActionEndCancelClip::OnExit(Sched::ClipParameter& parameter) {
    ClipBase::OnExit(parameter);
    set(parameter, 0);
}

std::int32_t RandomHeightOffsetClip::GetEndTime() const {
    return Sched::ReadS32(record_ + Record::kEnd);
}

void RandomHeightOffsetClip::OnEnter(Sched::ClipParameter& parameter) {
    ClipBase::OnEnter(parameter);
    Bound bound;
    if (!bind(parameter, GetActorIndex(), false, "RandomHeightOffsetClip", brokenSaid_, bound)) return;
    // Must be read before the first update overwrites them, since exit gives back exactly these
    // two values.
    kept2_ = scene::api::GetActorFloatParam2(bound.object);
    kept3_ = scene::api::GetActorFloatParam3(bound.object);
}

void RandomHeightOffsetClip::OnUpdate(Sched::ClipParameter& parameter) {
    ClipBase::OnUpdate(parameter);
    Bound bound;
    if (!bind(parameter, GetActorIndex(), false, "RandomHeightOffsetClip", brokenSaid_, bound)) return;
    // The record's values are constant over the span; writing them on each update makes them win
    // over changes made in between.
    scene::api::SetActorSecondFloat(bound.object, Sched::ReadF32(record_ + Record::kValue2));
    scene::api::SetActorThirdFloat(bound.object, Sched::ReadF32(record_ + Record::kValue3));
}

void RandomHeightOffsetClip::OnExit(Sched::ClipParameter& parameter) {
    ClipBase::OnExit(parameter);
    Bound bound;
    if (!bind(parameter, GetActorIndex(), false, "RandomHeightOffsetClip", brokenSaid_, bound)) return;
    // Gives back what enter read, not zero, so an offset the actor had before the clip survives
    // it.
    scene::api::SetActorSecondFloat(bound.object, kept2_);
    scene::api::SetActorThirdFloat(bound.object, kept3_);
}

}  // namespace vireo::cinema::cutclip
