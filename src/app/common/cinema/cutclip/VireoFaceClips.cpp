/*
 * Decodes small records into calls on the scene API, nearly all of it at the moment a clip enters.
 * The common path is base enter, then the bound scene actor, then fields read at fixed offsets,
 * some of them only from a given revision on. The clips hold no state of their own between calls,
 * so what they set stays with the actor until something else changes it. The cutscene form of the
 * facial emote differs: it posts itself to the scene, and ApplyEmote does the work later.
 */
#include <app/common/cinema/cutclip/VireoFaceClips.h>

#include <app/common/cinema/cutclip/CutClipCommon.h>

#include <Kiva/Engine/Cut/Scheduler/ScheduleBinary.h>

#include <cstring>

namespace vireo::clip {

namespace {

namespace api = ::vireo::scene::api;
using cinema::cutclip::boundSceneActor;

// The stored size is a signed 16-bit value: 0xFFF0 reads as -16 and becomes 0. Callers compare
// before subtracting their header, so a short record gives an empty block and not a wrapped
// length.
std::size_t recordSize(const std::uint8_t* record) {
    const std::int32_t size = static_cast<std::int16_t>(Sched::ReadU16(record));
    return size > 0 ? static_cast<std::size_t>(size) : 0;
}

// Flag bits of the object the facial emote's conditions read.
constexpr std::int64_t kFlagA = 30, kFlagC = 31, kFlagB = 32;

}  // namespace

// Class 3 and those above 4 share the default.
float SVireoFacialEmoteClip::BlendOf(std::uint8_t blendClass) {
    switch (blendClass) {
        case 0: return 0.4f;
        case 1: return 0.25f;
        case 2: return 0.125f;
        case 4: return 1.0f;
        default: return 0.0625f;
    }
}

// The condition matters only when at least one flag is set. Condition 2 with only A set fails, but
// with no flag set it holds; numbers above 3 hold too.
bool SVireoFacialEmoteClip::ConditionHolds(std::uint8_t condition, bool a, bool b, bool c) {
    if (condition == 0 || !(a || b || c)) return true;
    return !((condition == 1 && !a) || (condition == 2 && !b) || (condition == 3 && !c));
}

scene::api::FacialEmoteSettings SVireoFacialEmoteClip::Settings(const std::uint8_t* record, std::uint8_t revision) {
    scene::api::FacialEmoteSettings s;
    const std::uint8_t flags = record[17];
    s.reset = (flags & 4) != 0;
    // Reset-only returns early and leaves the remaining settings at their defaults.
    if (flags & 8) {
        s.resetOnly = true;
        return s;
    }
    s.on = (flags & 1) != 0;
    s.option = (flags & 2) != 0;
    s.type = record[18];
    s.layer = 3;
    // Maps a byte to 0 to 1: 255 gives 1.0 and 51 gives 0.2.
    for (int k = 0; k < 3; ++k) s.weights[k] = static_cast<float>(record[19 + k]) / 255.0f;
    // Older records do not define these fields, so the has-flags tell the scene whether the values
    // count.
    if (revision >= 2) {
        s.hasFloats = true;
        s.floats[0] = Sched::ReadF32(record + 24);
        s.floats[1] = Sched::ReadF32(record + 28);
    }
    if (revision >= 1) {
        s.hasBlend = true;
        s.blend = BlendOf(record[22]);
    }
    return s;
}

void VireoFacialEmoteClip::OnEnter(Sched::ClipParameter& parameter) { ApplyEmote(parameter); }

// Performs the base enter itself, so OnEnter must not do it a second time.
void VireoFacialEmoteClip::ApplyEmote(Sched::ClipParameter& parameter) {
    const std::uint8_t revision = type_.Version();
    ClipBase::OnEnter(parameter);
    const std::int32_t object = boundSceneActor(parameter, GetActorIndex());
    if (object == -1) return;
    if (!Record::ConditionHolds(record_[23], api::TestObjectFlag(object, kFlagA), api::TestObjectFlag(object, kFlagB),
                                api::TestObjectFlag(object, kFlagC)))
        return;
    api::ApplyActorFacialEmote(object, Record::Settings(record_, revision));
}

void VireoFacialEmoteClipCinema::OnEnter(Sched::ClipParameter& parameter) {
    // The scene applies the emote on its update; a cut-short cutscene applies none.
    if (!cinema::cutclip::endOption(parameter)) api::ApplyFacialEmoteClip(this, parameter.GetScheduler());
    // Calls the base enter directly, because the parent's OnEnter would apply the emote at once.
    ClipBase::OnEnter(parameter);
}

void VireoExpressionVariableEditClip::OnEnter(Sched::ClipParameter& parameter) {
    ClipBase::OnEnter(parameter);
    const std::int32_t object = boundSceneActor(parameter, GetActorIndex());
    if (object == -1) return;
    // Mask bits 0, 1, 2 and 4 choose the values at 20, 24, 28 and 36; bit 3 and 32 are unused.
    struct Value {
        std::uint8_t bit;
        std::size_t offset;
    };
    // The position in this table, not the bit number, is the index passed on. Mask 0x11 has bits 0
    // and 4, so it sets value 0 from offset 20 and value 3 from offset 36.
    constexpr Value kValues[4] = {{0, 20}, {1, 24}, {2, 28}, {4, 36}};
    const std::uint8_t mask = record_[16];
    for (std::int32_t i = 0; i < 4; ++i)
        if (mask & (1u << kValues[i].bit)) api::SetActorExpressionValue(object, i, Sched::ReadS32(record_ + kValues[i].offset));
}

void VireoPoseIKTargetClip::OnEnter(Sched::ClipParameter& parameter) {
    const std::uint8_t revision = type_.Version();
    if (revision > 3) return;  // a later layout: not even the base enter
    ClipBase::OnEnter(parameter);
    const std::int32_t object = boundSceneActor(parameter, GetActorIndex());
    if (object == -1) return;
    const std::uint8_t flags = record_[16];
    if (flags & 1) {
        // These stand in for fields that earlier revisions lack: a and b come with revision 1, the
        // angle with revision 2.
        std::int32_t a = 6, b = 90, angle = 0;
        if (revision >= 1) {
            a = static_cast<std::int8_t>(record_[17]);
            b = static_cast<std::int8_t>(record_[18]);
        }
        // The angle is stored with 90 added to fit an unsigned byte: 0 means -90, 90 means 0 and
        // 180 means 90.
        if (revision >= 2) angle = static_cast<std::int32_t>(record_[19]) - 90;
        api::SetActorPoseIK(object, 1, a, b, angle);
        const std::size_t size = recordSize(record_);
        // The target block is whatever follows the 20 fixed bytes; a record of 52 bytes passes 32.
        api::SetActorPoseIKTarget(object, record_ + Record::kRecordLength,
                                  size > Record::kRecordLength ? size - Record::kRecordLength : 0);
    } else {
        api::SetActorPoseIK(object, 0, 6, 90, 0);
    }
    // Set whether the IK was switched on or off. Before revision 3 the flag bit is not read and
    // the option is 1.
    api::SetActorPoseIKOption(object, revision > 2 ? ((flags >> 1) & 1) : 1);
}

// Needs a length of at least kRecordLength, since the search range is a difference of pointers.
// With "head" at byte 20 the second name starts at 25, and "ab" there ends at 27, so a length of
// 28 fits and 27 does not.
bool SVireoJointConstraintClip::Fits(const std::uint8_t* record, std::size_t length) {
    const std::uint8_t* end = record + length;
    const std::uint8_t* first = record + kRecordLength;
    const auto* zero = static_cast<const std::uint8_t*>(std::memchr(first, 0, static_cast<std::size_t>(end - first)));
    if (!zero) return false;
    const std::uint8_t* second = zero + 1;
    return second < end && std::memchr(second, 0, static_cast<std::size_t>(end - second)) != nullptr;
}

void VireoJointConstraintClip::OnEnter(Sched::ClipParameter& parameter) {
    ClipBase::OnEnter(parameter);
    const std::int32_t object = boundSceneActor(parameter, GetActorIndex());
    if (object == -1) return;
    if (record_[16] == 0) {
        api::ClearJointConstraint(object);
        return;
    }
    // The two names lie back to back, each with its terminator. The strlen calls have no bound, so
    // they rely on a record for which Fits holds.
    const char* first = reinterpret_cast<const char*>(record_ + Record::kRecordLength);
    const char* second = first + std::strlen(first) + 1;
    api::SetJointConstraint(object, first, second);
}

void VireoFootAdjustmentClip::OnEnter(Sched::ClipParameter& parameter) {
    ClipBase::OnEnter(parameter);
    const std::int32_t object = boundSceneActor(parameter, GetActorIndex());
    if (object == -1) return;
    if (record_[16] == 0) {
        api::ActorControllerOff(object, 0x2000, 1, 0.0f);
        return;
    }
    api::ActorControllerOn(object, 0x2000, 1, 0.0f);
    const std::size_t size = recordSize(record_);
    // The block begins at the switch byte itself, not after it: a record of 100 bytes passes 84.
    api::SetFootAdjustmentParameters(object, record_ + 16, size > 16 ? size - 16 : 0);
}

}  // namespace vireo::clip

namespace vireo::cinema::clip {

void VireoLookAtClip::OnEnter(Sched::ClipParameter& parameter) {
    ClipBase::OnEnter(parameter);
    const std::int32_t object = cutclip::boundSceneActor(parameter, GetActorIndex());
    if (object == -1) {
        // With nobody to turn, the clip ends itself instead of running out its span.
        SetForceEnd(true);
        return;
    }
    // Runs before the target is resolved, so the motion is reset even if no target is found.
    if (record_[17]) scene::api::PlayActorMotion(object, 0, -1, 0);  // the motion reset first
    if (record_[16]) {
        const std::uint32_t index = Sched::ReadU32(record_ + 32);
        // The range test comes before the cast, so a large unsigned index cannot turn into a
        // negative actor index.
        const std::int32_t target =
            index < 0x100 ? cutclip::boundSceneActor(parameter, static_cast<std::int32_t>(index)) : -1;
        if (target == -1) {
            SetForceEnd(true);
            return;
        }
        scene::api::TurnObjectToTarget(object, target, -1, 1.0f, 0.0f);
        return;
    }
    const scene::Vector direction(Sched::ReadF32(record_ + 20), Sched::ReadF32(record_ + 24),
                                  Sched::ReadF32(record_ + 28), 1.0f);
    scene::api::TurnObjectToDirection(object, direction, 1.0f);
}

}  // namespace vireo::cinema::clip
