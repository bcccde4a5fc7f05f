/*
 * Applies packed IK records to the bound actor's IK controller when a clip enters, then fades out,
 * unlinks or resets part of that at exit. Entering resolves the record's joint names into joints_,
 * and both the exit and the constraint reports reuse those indices. The address of observer_
 * doubles as an ownership mark: the exit changes a constraint or preset only while it still names
 * this clip, so one taken over by another observer is left alone. controller_ and object_ are set
 * only from a successful enter until exit or release. The target-limit clip keeps no such state
 * and hands its decoded record to the character listener in one call.
 */
#include <Kiva/Engine/Cut/Plugins/IKClips.h>

#include <Kiva/Engine/Common/FixedName.h>
#include <Kiva/Engine/Common/ISceneObject/IActor.h>
#include <Kiva/Engine/Common/Math/Matrix44.h>
#include <Kiva/Engine/Cut/Common/CutLog.h>
#include <Kiva/Engine/Cut/Plugins/IClipListenerHolder.h>
#include <Kiva/Engine/Cut/Plugins/ICutCharacterListener.h>
#include <Kiva/Engine/Cut/Registry.h>
#include <Kiva/Engine/Cut/Scheduler/Actor.h>
#include <Kiva/Engine/Cut/Scheduler/ScheduleBinary.h>
#include <Kiva/Engine/Memory/Space.h>

#include <cstring>
#include <vector>

namespace Varn::Kiva::Engine::Cut::Plugins {

namespace {

namespace ISO = ::Varn::Kiva::Engine::Common::ISceneObject;
namespace Mem = ::Varn::Kiva::Engine::Memory;
using Sched::ReadF32;
using Sched::ReadS16;
using Sched::ReadU16;

constexpr const char* kLabel = "Kiva.Cut.Plugins";
constexpr std::int32_t kRootAdjust = 4, kLookAt = 5, kFootPlacement = 6;
constexpr std::uint32_t kAlternate = 0x4000, kActive = 0x8000;

// Frames of 10,000 ticks in seconds.
float Seconds(std::uint8_t frames) { return float(frames) * 10000.0f / 300000.0f; }

// A null iterator gives no calls and null constraints are skipped, so callers can pass the
// controller's answer straight in.
template <class F>
void Each(ISO::IIKConstraintIterator* it, F f) {
    for (; it && it->IsValid(); it->Next())
        if (ISO::IIKConstraint* c = it->Get()) f(c);
}

// The text of a name index, null for a negative index or an empty text.
const char* NameOf(Sched::ClipParameter& parameter, std::int16_t index) {
    // A negative index stands for "no name" and is answered before the string table is touched.
    if (index < 0) return nullptr;
    const char* text = parameter.GetString(index);
    return text[0] ? text : nullptr;
}

ISO::IActor* BoundObject(Sched::ClipParameter& parameter, std::uint8_t actorIndex) {
    Sched::IScheduleActor* actor = parameter.GetActor(actorIndex);
    return actor ? actor->GetIActor() : nullptr;
}

}  // namespace

void RegistIKClips(Sched::RegistClassFactory<Sched::IClip>& clips) {
    clips.Regist("IKControllClip", &Sched::CreateClip<IKControllClip>);
    clips.Regist("IKTargetLimitClip", &Sched::CreateClip<IKTargetLimitClip>);
}

// The revision is not known here, so the entries are assumed to start at 48: 2 joints and 1 link
// need 48 + 16 * 3 = 96 bytes. Bytes 30 and 31 are read before the length is compared, so the
// caller must already know that the fixed part is there.
bool IKControllClipRecord::Fits(const std::uint8_t* record, std::size_t length) {
    return kRecordLength + kEntrySize * (std::size_t{record[30]} + record[31]) <= length;
}

// The array outlives exit and release, so a clip that enters again reuses it; it goes only with
// the clip.
IKControllClip::~IKControllClip() { Mem::GetGlobalSpace()->Free(joints_); }

std::int32_t IKControllClip::GetEndTime() const { return Sched::ReadS32(record_ + 16); }

std::int32_t IKControllClip::GetJointEntryIndex(std::int32_t i) const {
    return joints_ && i >= 0 && i < jointCount_ ? joints_[i] : -1;
}

// Link slots follow the joint slots: with 3 joint entries, link 0 is joints_[3].
std::int32_t IKControllClip::GetLinkEntryIndex(std::int32_t j) const {
    return joints_ && j >= 0 && j < linkCount_ ? joints_[jointCount_ + j] : -1;
}

// n counts through both entry lists, so link j is Entry(jointCount_ + j). In revision 5, n = 2
// lies at 64 + 32 = byte 96.
const std::uint8_t* IKControllClip::Entry(std::int32_t n) const {
    return record_ + IKControllClipRecord::EntriesAt(GetType().Version()) + IKControllClipRecord::kEntrySize * n;
}

void IKControllClip::OnEnter(Sched::ClipParameter& parameter) {
    BaseClipImpl::OnEnter(parameter);
    // Cleared before any check, so that an early return leaves the clip marked as not entered,
    // which OnExit and Report test.
    controller_ = nullptr;
    object_ = nullptr;
    const std::uint8_t revision = GetType().Version();
    if (revision <= 2) {
        Common::CutLogLine(2, "[WARNING]IKControllClip: data revision %d is not supported", revision);
        SetForceEnd(true);
        return;
    }
    const std::int32_t a = record_[30], b = record_[31];
    const std::size_t length = static_cast<std::size_t>(ReadS16(record_));
    // Repeats the size check now that the revision gives the real entry offset: from revision 5, 3
    // entries need 64 + 48 = 112 bytes, where Fits asked for 96.
    if (IKControllClipRecord::EntriesAt(revision) + IKControllClipRecord::kEntrySize * std::size_t(a + b) > length) {
        Common::CutLogLine(2, "[WARNING]IKControllClip: %d entries do not fit the record", a + b);
        SetForceEnd(true);
        return;
    }
    ISO::IActor* object = BoundObject(parameter, GetActorIndex());
    ISO::IIKController* controller = object ? object->GetIKController() : nullptr;
    if (!controller) {
        SetForceEnd(true);
        return;
    }
    const std::int32_t kind = controller->GetControlId();
    // Zero on either side matches everything. A record for kind 2 runs on a controller of kind 0
    // or 2 and ends at once on kind 1.
    if (record_[25] != 0 && kind != 0 && record_[25] != kind) {
        SetForceEnd(true);
        return;
    }
    // The resolved joints live with the clip: the record is shared by every scheduler of the
    // binary and stays read-only.
    if (!joints_ && a + b > 0) {
        // One block for both lists, a joint slots and then b link slots. With no entries at all
        // joints_ stays null, and the loops over the counts do not run.
        joints_ = static_cast<std::int32_t*>(Mem::GetGlobalSpace()->Allocate(sizeof(std::int32_t) * std::size_t(a + b), kLabel));
        if (!joints_) {
            Common::CutLogLine(2, "[WARNING]IKControllClip: no memory for %d joint entries", a + b);
            SetForceEnd(true);
            return;
        }
    }
    // Published only once the array exists, because the exit and Report index joints_ by these
    // counts.
    jointCount_ = a;
    linkCount_ = b;
    controller_ = controller;
    object_ = object;
    // A missing name gives -1, the same value that the loops below skip as unresolved.
    const auto resolve = [&](std::int16_t name) {
        const char* text = NameOf(parameter, name);
        return text ? object->FindJoint(text) : -1;
    };

    // Kind 6: switches; from revision 5 every constraint of the observed joint reports here.
    const std::uint8_t footMode = record_[26];
    // Modes 0 and 4 leave these constraints as they are, 3 makes them track their own joint, 1
    // turns ground reuse on and the rest turn it off. OnExit does not reset these switches, so
    // they outlast the clip.
    if (footMode != 0 && footMode != 4) {
        Each(controller->GetConstraintsByKind(kFootPlacement), [&](ISO::IIKConstraint* c) {
            if (footMode == 3) c->SetTrackOwnJoint(true);
            else c->SetReuseGround(footMode == 1);
        });
    }
    // Before revision 5 byte 48 is already the start of the first entry, so it must not be read as
    // a name there.
    if (revision >= 5) {
        const std::int32_t observed = resolve(ReadS16(record_ + 48));
        if (observed >= 0)
            Each(controller->GetConstraintsByNode(observed), [&](ISO::IIKConstraint* c) { c->SetObserver(&observer_); });
    }

    // Kind 5: alternate and active flags and the named angle set.
    const char* lookPreset = NameOf(parameter, ReadS16(record_ + 34));
    // Any one of the three settings is enough to claim all kind-5 constraints for this clip.
    if (record_[32] != 0 || record_[33] != 0 || lookPreset) {
        const FixedName name = FixedName::fromText(lookPreset ? lookPreset : "");
        Each(controller->GetConstraintsByKind(kLookAt), [&](ISO::IIKConstraint* c) {
            // Mode 2 sets the alternate flag and fades out over 0.3 seconds, other non-zero modes
            // clear the flag, and 0 leaves it alone.
            if (record_[33] == 2) {
                c->SetFlags(kAlternate, true);
                c->FadeOut(0.3f);
            } else if (record_[33] != 0) {
                c->SetFlags(kAlternate, false);
            }
            if (lookPreset) c->ApplyAngleSet(name);
            // Written even when byte 32 is zero, so a record that gives just a mode or a preset
            // also switches the active flag off.
            c->SetFlags(kActive, record_[32] != 0);
            c->SetObserver(&observer_);
        });
    }

    // Joint entries.
    for (std::int32_t i = 0; i < a; ++i) {
        const std::uint8_t* e = Entry(i);
        joints_[i] = resolve(ReadS16(e));
        // The slot keeps its -1, which makes OnExit and Report pass over this entry too.
        if (joints_[i] < 0) continue;
        Each(controller->GetConstraintsByNode(joints_[i]), [&](ISO::IIKConstraint* c) {
            // On a controller of kind 2 a joint entry neither changes nor claims a kind-4
            // constraint, so its observer stays as it was.
            if (c->GetKind() == kRootAdjust && kind == 2) return;
            // Byte 2 is the fade-in length in frames of 10,000 ticks: 15 frames give 15 * 10000 /
            // 300000 = 0.5 seconds. Byte 3 is the matching fade-out, used by BlendOut.
            c->FadeIn(Seconds(e[2]));
            c->SetEnabled((e[4] & 1) != 0);
            c->SetObserver(&observer_);
        });
    }

    // Release distance and link entries.
    if (record_[27] != 0) controller->SetReleaseDistance(float(ReadU16(record_ + 28)) / 1000.0f);
    for (std::int32_t j = 0; j < b; ++j) {
        const std::uint8_t* e = Entry(a + j);
        std::int32_t& joint = joints_[a + j];
        joint = resolve(ReadS16(e));
        if (joint < 0) continue;
        // Only the linked joint has to resolve; a target that does not is still passed on, as -1.
        const std::int32_t target = resolve(ReadS16(e + 2));
        Each(controller->GetConstraintsByNode(joint), [&](ISO::IIKConstraint* c) {
            // Bit 1 links the position and bit 2 the rotation. Unlink reads the same bits, so it
            // undoes just what was linked here.
            if (e[4] & 1) c->SetPositionTargetJoint(true, e[6] != 0, target);
            if (e[4] & 2) c->SetRotationTargetJoint(true, target);
            c->SetObserver(&observer_);
        });
    }

    // The kind-4 settings apply from revision 4 on, as do the preset name and its blend frames at
    // 42 to 45.
    if (revision < 4) return;
    // Kind 4: alternate flag, second switch and weight; then the controller's preset.
    const std::uint8_t rootMode = record_[24];
    const float weight = ReadF32(record_ + 20);
    Each(controller->GetConstraintsByKind(kRootAdjust), [&](ISO::IIKConstraint* c) {
        // Mode 4 sets the alternate flag. Other non-zero modes clear it and turn own-joint
        // tracking on for 3 and off for the rest; 0 changes neither.
        if (rootMode == 4) {
            c->SetFlags(kAlternate, true);
        } else if (rootMode != 0) {
            c->SetFlags(kAlternate, false);
            c->SetTrackOwnJoint(rootMode == 3);
        }
        // Zero means that the record gives no weight, so a clip cannot set a weight of exactly 0.
        if (weight != 0.0f) c->SetWeight(weight);
    });
    if (const char* preset = NameOf(parameter, ReadS16(record_ + 42))) {
        controller->ApplyPresetByName(FixedName::fromText(preset), Seconds(record_[44]));
        // Marks the preset as this clip's; without the mark OnExit would not bring back the
        // default preset.
        controller->SetObserver(&observer_);
    }
}

// Starts the fade-out of a joint entry, at exit or when Report lets a link go. With bit 2 of byte
// 4 set, the fade heads for the constraint's current target position.
void IKControllClip::BlendOut(IIKConstraint* c, const std::uint8_t* e) {
    const float seconds = Seconds(e[3]);
    if (e[4] & 2) c->FadeOutToward(seconds, c->GetTargetPosition());
    else c->FadeOut(seconds);
    // The constraint ends up enabled even when the entry had disabled it at enter.
    c->SetEnabled(true);
}

void IKControllClip::Unlink(IIKConstraint* c, const std::uint8_t* e) {
    if (e[4] & 1) c->SetPositionTargetJoint(false, false, -1);
    if (e[4] & 2) c->SetRotationTargetJoint(false, -1);
}

void IKControllClip::OnExit(Sched::ClipParameter& parameter) {
    BaseClipImpl::OnExit(parameter);
    const std::uint8_t revision = GetType().Version();
    // Looked up again rather than taken from controller_, so an actor that has lost its object or
    // controller since the enter is noticed here.
    ISO::IActor* object = BoundObject(parameter, GetActorIndex());
    ISO::IIKController* controller = object ? object->GetIKController() : nullptr;
    // Remembered before the pointers are cleared. With controller_ null, Report returns at once
    // should a constraint call back during the steps below.
    const bool entered = controller_ != nullptr;
    controller_ = nullptr;
    object_ = nullptr;
    if (!controller) {
        SetForceEnd(true);
        return;
    }
    const std::int32_t kind = controller->GetControlId();
    const bool kindPasses = record_[25] == 0 || kind == 0 || record_[25] == kind;
    if (!kindPasses) SetForceEnd(true);
    if (kindPasses && entered && revision > 2) {
        Each(controller->GetConstraintsByKind(kLookAt), [&](ISO::IIKConstraint* c) {
            // Another observer here means that someone else has taken the constraint over, and its
            // flags and limits are then left alone.
            if (c->GetObserver() != &observer_) return;
            if (record_[33] != 0) c->SetFlags(kAlternate, false);
            c->RestoreLimits();
            c->SetFlags(kActive, false);
        });
        for (std::int32_t i = 0; i < jointCount_; ++i) {
            if (joints_[i] < 0) continue;
            const std::uint8_t* e = Entry(i);
            Each(controller->GetConstraintsByNode(joints_[i]), [&](ISO::IIKConstraint* c) {
                if (c->GetObserver() == &observer_) BlendOut(c, e);
            });
        }
        for (std::int32_t j = 0; j < linkCount_; ++j) {
            const std::int32_t joint = joints_[jointCount_ + j];
            if (joint < 0) continue;
            const std::uint8_t* e = Entry(jointCount_ + j);
            Each(controller->GetConstraintsByNode(joint), [&](ISO::IIKConstraint* c) {
                // Report may already have released this link, in which case the constraint no
                // longer tracks a target joint and there is nothing to undo.
                if (c->GetObserver() == &observer_ && c->IsTrackingTargetJoint()) Unlink(c, e);
            });
        }
        if (revision >= 4 && controller->GetObserver() == &observer_)
            controller->ApplyDefaultPreset(Seconds(record_[45]));
    }
    // Comes last because the steps above recognise their constraints by the observer. It also runs
    // when the kind does not match or the enter failed, so that nothing on this controller keeps a
    // pointer into the clip.
    ClearObserverLinks(controller);
}

// Drops the observer pointers without any fade, which also covers a release that was not preceded
// by an exit.
void IKControllClip::OnRelease(Sched::ClipParameter& parameter) {
    ISO::IActor* object = BoundObject(parameter, GetActorIndex());
    if (ISO::IIKController* controller = object ? object->GetIKController() : nullptr) ClearObserverLinks(controller);
    controller_ = nullptr;
    object_ = nullptr;
    BaseClipImpl::OnRelease(parameter);
}

// Walks all constraints rather than the joint lists, since the observed joint and the kind-5
// settings mark constraints that no entry may name.
void IKControllClip::ClearObserverLinks(IIKController* controller) {
    Each(controller->GetConstraints(ISO::kIKWalkAll), [&](ISO::IIKConstraint* c) {
        if (c->GetObserver() == &observer_) c->SetObserver(nullptr);
    });
    if (controller->GetObserver() == &observer_) controller->SetObserver(nullptr);
}

void IKControllClip::Observer::OnUpdate(IIKConstraint* constraint, const std::int32_t*) {
    if (constraint) clip_->Report(constraint);
}

// Releases a link once its joint is farther from the constraint's target than the release
// distance. It does nothing outside the span from enter to exit, or for a clip without entries.
void IKControllClip::Report(IIKConstraint* c) {
    if (!controller_ || !object_ || !joints_) return;
    const float d = controller_->GetReleaseDistance();
    // A distance of zero turns the automatic release off.
    if (d == 0.0f) return;
    const std::int32_t joint = c->GetNodeIndex();
    const std::uint8_t* link = nullptr;
    // The first link entry with this joint wins; later duplicates are not looked at.
    for (std::int32_t j = 0; j < linkCount_ && !link; ++j)
        if (joints_[jointCount_ + j] == joint) link = Entry(jointCount_ + j);
    if (!link) return;
    Math::Matrix44 jointMatrix, model;
    object_->GetJointMatrix(jointMatrix, joint);
    object_->GetModelMatrix(model);
    Math::Vector at;
    // The joint's translation row goes through the model matrix first, and the result is what gets
    // compared with the target.
    model.transformPoint(at, jointMatrix[3]);
    const Math::Vector target = c->GetTargetPosition();
    const float dx = target.x - at.x, dy = target.y - at.y, dz = target.z - at.z;
    // Compares squares and so needs no root. With d = 1.5 the limit is 2.25: an offset of (1, 1,
    // 0) gives 2 and holds, (1.5, 1, 0) gives 3.25 and releases. Exactly at the limit the link
    // holds.
    if (dx * dx + dy * dy + dz * dz <= d * d) return;
    Unlink(c, link);
    for (std::int32_t i = 0; i < jointCount_; ++i)
        if (joints_[i] == joint) {
            // The fade length comes from the joint entry for the same joint. Without such an entry
            // the link is cut with no fade.
            BlendOut(c, Entry(i));
            break;
        }
}

// With byte 16 zero the count is ignored, as it is in OnEnter. Otherwise 2 limits need 52 + 200 =
// 252 bytes.
bool IKTargetLimitClipRecord::Fits(const std::uint8_t* record, std::size_t length) {
    return record[16] == 0 || kLimitsAt + kLimitSize * std::size_t{record[17]} <= length;
}

void IKTargetLimitClip::OnEnter(Sched::ClipParameter& parameter) {
    BaseClipImpl::OnEnter(parameter);
    Sched::IScheduleActor* actor = parameter.GetActor(GetActorIndex());
    ICutCharacterListener* characters = holder_ ? holder_->GetCharacterListener() : nullptr;
    if (!actor || !actor->HasSceneActor() || !characters) return;
    IKTargetSet set{};
    set.first = parameter.GetString(Sched::ReadS16(record_ + 20));
    set.second = parameter.GetString(Sched::ReadS16(record_ + 22));
    // Both target names are required; with either one empty the listener is not called and the
    // clip simply runs on.
    if (!set.first[0] || !set.second[0]) return;
    for (int i = 0; i < 6; ++i) set.words[i] = Sched::ReadU32(record_ + 24 + 4 * i);
    const std::uint8_t count = record_[17];
    if (record_[16] == 0 || count == 0) {
        characters->SetIKTargets(this, actor, &set, 0, nullptr);
        return;
    }
    // The array lives until the end of this method, so the pointer given to the listener is good
    // only during the call.
    std::vector<IKJointLimit> limits(count);
    for (std::uint8_t i = 0; i < count; ++i) {
        const std::uint8_t* entry = record_ + IKTargetLimitClipRecord::kLimitsAt + IKTargetLimitClipRecord::kLimitSize * i;
        limits[i].joint = parameter.GetString(Sched::ReadS16(entry));
        for (int v = 0; v < 8; ++v) {
            // Eight triples of 12 bytes follow the first 4 bytes: the last starts at 4 + 84 = 88
            // and ends at 100, the entry size.
            const std::uint8_t* at = entry + 4 + 12 * v;
            limits[i].vectors[v] = {ReadF32(at), ReadF32(at + 4), ReadF32(at + 8), 1.0f};
        }
    }
    characters->SetIKTargets(this, actor, &set, count, limits.data());
}

}  // namespace Varn::Kiva::Engine::Cut::Plugins
