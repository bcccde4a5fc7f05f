/*
 * Turns clip records, read at fixed byte offsets, into calls on the sound, resource and character
 * listeners that the clip's holder provides. A sound effect lives across three callbacks: entry
 * resets its state, chooses actor and resource and tries to load; updates repeat the load while
 * the resource is missing; exit fades if asked, reports to the listener and lets go of the
 * resource node. The sound-effect volume clip works on other clips instead, finding them by index
 * and driving them through ISEVolume, while the music clips issue their requests once, on entry. A
 * clip that finds no sound listener logs a warning and forces its own end.
 */
#include <Kiva/Engine/Cut/Plugins/SoundClips.h>

#include <Kiva/Engine/Cut/Common/CutLog.h>
#include <Kiva/Engine/Common/ISceneObject/IActor.h>
#include <Kiva/Engine/Cut/Plugins/IClipListenerHolder.h>
#include <Kiva/Engine/Cut/Plugins/ICutCharacterListener.h>
#include <Kiva/Engine/Cut/Plugins/ICutResourceListener.h>
#include <Kiva/Engine/Cut/Plugins/ICutSoundListener.h>
#include <Kiva/Engine/Cut/Registry.h>
#include <Kiva/Engine/Cut/Scheduler/Actor.h>
#include <Kiva/Engine/Cut/Scheduler/ResourceReference.h>
#include <Kiva/Engine/Cut/Scheduler/ScheduleBinary.h>
#include <Kiva/Engine/Cut/Scheduler/Scheduler.h>
#include <Kiva/Engine/Dw/SceneGraph/Resource/ResourceNode.h>
#include <Kiva/Engine/Memory/EngineLog.h>
#include <Kiva/Engine/Memory/Space.h>

#include <algorithm>
#include <cstdarg>
#include <cstdio>
#include <cstring>
#include <limits>

namespace Varn::Kiva::Engine::Cut::Plugins {

namespace {

namespace Mem = ::Varn::Kiva::Engine::Memory;

constexpr const char* kLabel = "Kiva.Cut.Plugins";
// The scheduler's skip threshold: never set by the engine, so only fade-in values of -1
// and below fall under it.
constexpr std::int32_t kSkipThreshold = -1;
// Bits of byte 39 in a sound-effect record. Bit 1 keeps the clip waiting until the sound ends, 2
// makes the fade-in value at 56 count, 4 asks for a loop, and 8 allows an exit fade when the
// schedule is stopping or is a full schedule without the keep bit below.
constexpr std::uint8_t kWaitWhilePlaying = 1, kFadeInGiven = 2, kLoop = 4, kFadeWhenStopping = 8;
// Tested against the scheduler's FlagsB, not against the record's flags, although the value equals
// kFadeWhenStopping.
constexpr std::uint8_t kFlagsBKeepSounds = 8;


using Sched::ReadF32;

// Frames of the running frame rate as cut ticks.
std::int32_t FramesToTicks(std::int32_t frames, const Sched::ClipParameter& parameter) {
    // A frame rate of zero or less would make the division meaningless, so such a schedule gets
    // zero ticks, that is, fades without length.
    const std::int64_t rate = parameter.GetFrameRate();
    if (rate <= 0) return 0;
    // There are 300,000 ticks in a second: 15 frames at 30 per second give 150,000. The product is
    // formed in 64 bits because it leaves 32 bits beyond 7,158 frames, and the quotient is clamped
    // because a long fade at a low rate can still be too large.
    const std::int64_t ticks = static_cast<std::int64_t>(frames) * 300000 / rate;
    return static_cast<std::int32_t>(std::clamp<std::int64_t>(ticks, std::numeric_limits<std::int32_t>::min(),
                                                              std::numeric_limits<std::int32_t>::max()));
}

float Clamp01(float v) { return std::clamp(v, 0.0f, 1.0f); }

// A clip with no scheduler counts as not stopping.
bool StopPendingOn(const Sched::Scheduler* scheduler) {
    return scheduler && scheduler->GetStopRequest() != Sched::kNoStop;
}

}  // namespace

void RegistSoundClips(Sched::RegistClassFactory<Sched::IClip>& clips) {
    // BGMStopClip::OnEnter recognizes its targets by this same text, so the two strings must stay
    // equal.
    clips.Regist("SEClip", &Sched::CreateClip<SEClip>);
    clips.Regist("BGMStopClip", &Sched::CreateClip<BGMStopClip>);
    clips.Regist("StopBindSeClip", &Sched::CreateClip<StopBindSeClip>);
    clips.Regist("SEVolumeClip", &Sched::CreateClip<SEVolumeClip>);
    clips.Regist("BGMVolumeClip", &Sched::CreateClip<BGMVolumeClip>);
}

// The fixed part takes 28 bytes and each clip index two more: a count of 3 needs 34. The count is
// read before the length is compared, so the caller must already know that the fixed part is
// present.
bool BGMStopClipRecord::Fits(const std::uint8_t* record, std::size_t length) {
    return 28 + 2 * std::size_t{Sched::ReadU16(record + 24)} <= length;
}

bool SEVolumeClipRecord::Fits(const std::uint8_t* record, std::size_t length) {
    return 28 + 2 * std::size_t{Sched::ReadU16(record + 24)} <= length;
}

// ---- SEClip

std::int32_t SEClip::GetEndTime() const { return Sched::ReadS32(record_ + 16); }

// Percent to factor, 80 becoming 0.8. Values above 100 are not limited here.
float SEClip::GetBaseVolume() const { return static_cast<float>(Sched::ReadU32(record_ + 28)) * 0.01f; }

bool SEClip::StopPending() const { return StopPendingOn(owner_); }

void SEClip::OnEnter(Sched::ClipParameter& parameter) {
    BaseClipImpl::OnEnter(parameter);
    // A clip can be entered again, so what the last run left behind is cleared before any early
    // return. OnExit relies on started_ and loadPending_ to tell how far this run came.
    started_ = false;
    loading_ = false;
    loadPending_ = false;
    volume_ = 1.0f;
    actor_ = nullptr;
    controller_ = {};
    node_.Reset();
    const std::int32_t index = Sched::ReadS32(record_ + 20);
    if (index == -1) {
        ::Varn::Kiva::Engine::Cut::Common::CutLogLine(3, "[WARNING][SEClip] 不正Resourceです index=%d", index);
        SetForceEnd(true);
        return;
    }
    actor_ = parameter.GetActor(GetActorIndex());
    // From version 5 the record names a second actor at 48, used when the first is missing or has
    // no scene actor. A negative index means no alternative and keeps the first choice, so actor_
    // may still be null afterwards.
    if ((!actor_ || !actor_->HasSceneActor()) && GetType().Version() >= 5) {
        const std::int16_t other = Sched::ReadS16(record_ + 48);
        if (other >= 0) actor_ = parameter.GetActor(other);
    }
    object_ = owner_ ? owner_->GetOwner() : nullptr;
    volume_ = GetBaseVolume();
    fadeInTicks_ = FramesToTicks(Sched::ReadS32(record_ + 40), parameter);
    sounds_ = holder_ ? holder_->GetSoundListener() : nullptr;
    resources_ = holder_ ? holder_->GetResourceListener() : nullptr;
    if (!sounds_ || !resources_) {
        ::Varn::Kiva::Engine::Cut::Common::CutLogLine(3, "[WARNING]SEClip:必要な ICutSoundListener / ICutResourceListener の取得に失敗しました。");
        SetForceEnd(true);
        return;
    }
    Sched::ResourceReference* reference = parameter.GetResourceReference();
    // Name and type are kept in members because Load may run again on later updates and looks the
    // resource up by them.
    if (reference) {
        reference->CopyResourceName(name_, index);
        type_ = reference->GetResourceType(index);
    } else {
        FixedName::clear(name_);
        type_ = 0;
    }
    // Announced once per entry and before the first lookup; the retries in OnUpdate go straight to
    // Load.
    sounds_->PrepareSound(this, actor_, resources_, reference, name_, type_, record_[39]);
    const std::uint32_t ready = Sched::ReadU32(record_ + 52);
    // The version test must guard this word: in records up to version 4 the element name starts at
    // the same offset 52. If the listener reports the resource as not ready, the clip ends here
    // without ever trying to load.
    if (GetType().Version() >= 6 && ready != 0) {
        std::uint32_t word = 0;
        if (!resources_->IsResourceReady(this, actor_, name_, &word, ready)) {
            SetForceEnd(true);
            return;
        }
    }
    Load(parameter);
}

// Runs from OnEnter and then from each update while loadPending_ is set. It ends in one of three
// ways: resource missing, so try again later; given up or refused, with the clip forced to end; or
// sound started, the only path that sets started_.
void SEClip::Load(Sched::ClipParameter& parameter) {
    Sched::ResourceReference* reference = parameter.GetResourceReference();
    const std::int32_t sound = Sched::ReadS32(record_ + 24);
    loading_ = true;
    ResourceNode* node = resources_->FindResource(this, actor_, reference, name_, type_);
    if (!node) {
        ::Varn::Kiva::Engine::Cut::Common::CutLogLine(3, "[WARNING]SEClip:Resourceが見つかりません。");
        loading_ = false;
        // A stopping schedule gets no more retries: the listener is told, and the clip ends
        // instead of holding up the stop.
        if (!StopPending()) {
            loadPending_ = true;
        } else {
            loadPending_ = false;
            sounds_->SoundHook4(this, actor_, object_, name_, type_, true);
            SetForceEnd(true);
        }
        return;
    }
    loadPending_ = false;
    // Held until exit or refusal, so the resource stays referenced while the sound uses it.
    node_ = node;
    // While the schedule is stopping, a sound starts only if the listener says it is ready. It is
    // also refused when SkipsOnStop() holds and the fade-in value is at or below the threshold:
    // -1.0 is refused, 0.0 passes.
    if (StopPending()) {
        bool refuse = !sounds_->IsSoundReady(this, actor_, object_, node);
        if (!refuse && ReadF32(record_ + 56) <= static_cast<float>(kSkipThreshold) && SkipsOnStop()) refuse = true;
        if (refuse) {
            SetForceEnd(true);
            // No sound has been created yet, so the controller passed is still the empty one from
            // OnEnter. The node is released only after this call, which still needs it. Since
            // started_ stays false, OnExit does not report the sound a second time.
            sounds_->RequestSound(this, actor_, object_, reference, node, sound, controller_, true, false);
            node_.Reset();
            return;
        }
    }
    controller_ = sounds_->CreateSound(this, actor_, object_, reference, node, sound);
    // Stays true unless the sound is handed over for binding to an element. If the element name or
    // the character listener is missing, a warning is logged and the sound still starts, as
    // positional.
    bool positional = true;
    if (GetType().Version() >= 4 && record_[37] != 0) {
        char element[FixedName::kSize + 1];
        ICutCharacterListener* characters = holder_ ? holder_->GetCharacterListener() : nullptr;
        if (!ElementName(element)) {
            ::Varn::Kiva::Engine::Cut::Common::CutLogLine(3, "[WARNING]SEClip : エレメントＩＤが設定されていません。");
        } else if (!characters) {
            ::Varn::Kiva::Engine::Cut::Common::CutLogLine(3, "[WARNING]SEClip : 必要な ICutCharacterListener の取得に失敗しました。");
        } else {
            // An empty element name is passed as null.
            characters->CheckConstrainJoint(this, actor_, element[0] ? element : nullptr, &controller_, node);
            positional = false;
        }
    }
    const std::uint8_t flags = record_[39];
    // The field at 56 counts only when its flag is set; otherwise the listener gets 0, whatever
    // the record holds.
    const float fadeInValue = (flags & kFadeInGiven) ? ReadF32(record_ + 56) : 0.0f;
    const std::int32_t kind = owner_ ? static_cast<std::int32_t>(owner_->GetKind()) : 0;
    sounds_->StartSound(this, actor_, object_, controller_, node, fadeInValue, volume_, fadeInTicks_, kind,
                        positional ? 1 : 0, StopPending(), (flags & kLoop) != 0);
    sounds_->SetSoundTimedValue(this, actor_, object_, controller_,
                                static_cast<float>(Sched::ReadS32(record_ + 32)), 0);
    // Released by OnUpdate once the driver reports that the sound no longer plays.
    if (flags & kWaitWhilePlaying) SetWaiting(2);
    started_ = true;
}

// Up to version 5 the element block is in the record (its name at 52, or 56 for version 5);
// from version 6 the record indexes the schedule's element table.
bool SEClip::ElementName(char (&out)[FixedName::kSize + 1]) const {
    // The buffer is longer than the most that is copied, so this clearing also supplies the
    // terminator.
    std::memset(out, 0, sizeof out);
    const std::uint8_t version = GetType().Version();
    if (version <= 5) {
        const std::size_t at = version <= 4 ? 52 : 56;
        // The name runs to the end of the record, whose length is its first field: with version 4
        // and a length of 60, at most 8 bytes are copied. This branch succeeds even for an empty
        // name, which Load then passes on as null instead of warning.
        const std::size_t length = static_cast<std::size_t>(Sched::ReadS16(record_));
        const std::size_t room = length > at ? std::min(length - at, FixedName::kMaxLength) : 0;
        std::memcpy(out, record_ + at, room);
        return true;
    }
    const std::int16_t index = Sched::ReadS16(record_ + 50);
    const Sched::ScheduleBinary* binary = owner_ ? owner_->GetBinary() : nullptr;
    if (index < 0 || !binary) return false;
    // The element table is not checked when the binary is opened: bound every read here.
    // Its form: u16 n, n u16 entries, blocks from 2 * ((n & ~7) + 8) at entry * 16.
    const Sched::Span& table = binary->Layout().elements;
    const std::uint8_t* base = binary->Data() ? binary->Data() + table.offset : nullptr;
    const std::size_t length = table.length;
    if (!base || length < 2) return false;
    const std::size_t n = Sched::ReadU16(base);
    const std::size_t k = static_cast<std::size_t>(index);
    // Entry k takes bytes 2 + 2k and 3 + 2k, and both must lie inside the table before the entry
    // is read.
    if (k >= n || 2 + 2 * k + 2 > length) return false;
    // Blocks begin at the first multiple of 16 that clears the entries. With n = 10 the entries
    // end at 22 and the blocks start at 2 * (8 + 8) = 32; an entry value of 3 puts the block at 32
    // + 48 = 80 and its name at 84.
    const std::size_t at = 2 * ((n & ~std::size_t{7}) + 8) + std::size_t{Sched::ReadU16(base + 2 + 2 * k)} * 16;
    if (at + 4 >= length) return false;
    const std::uint8_t* block = base + at;
    const std::size_t room = std::min<std::size_t>(length - (at + 4), FixedName::kMaxLength);
    std::memcpy(out, block + 4, room);
    return true;
}

void SEClip::OnUpdate(Sched::ClipParameter& parameter) {
    BaseClipImpl::OnUpdate(parameter);
    // A retry takes up the whole update, so the wait for the sound's end is first checked on the
    // update after the load succeeds.
    if (loadPending_ && !IsForceEnd()) {
        Load(parameter);
        return;
    }
    if (started_ && GetWaiting() != 0 && !IsSoundPlaying()) SetWaiting(0);
}

void SEClip::OnExit(Sched::ClipParameter& parameter) {
    BaseClipImpl::OnExit(parameter);
    // Nothing was started, so there is nothing to stop. A load still pending here means the clip's
    // time ran out before the resource appeared, and the log names the actor and sound.
    if (!started_) {
        if (loadPending_) {
            char name[FixedName::kSize + 1] = {};
            std::memcpy(name, name_.chars, FixedName::kMaxLength);
            const auto* engine = actor_ ? actor_->GetIActor() : nullptr;
            if (engine) {
                const char* actorName = engine->GetName();
                ::Varn::Kiva::Engine::Cut::Common::CutLogLine(3, "[SEClip] '%s'に'%s'というSEを時間内に読み込むことができませんでした。Resourceが無いのかもしれません。",
                    actorName ? actorName : "", name);
            } else {
                ::Varn::Kiva::Engine::Cut::Common::CutLogLine(3, "[SEClip] Unknown Objectに'%s'というSEを時間内に読み込むことができませんでした。Resourceが無いのかもしれません。",
                    name);
            }
            loadPending_ = false;
        }
        node_.Reset();
        return;
    }
    if (!sounds_) return;
    const bool stopping = StopPending();
    const std::uint8_t flags = record_[39];
    // True for a full schedule whose keep bit is clear; with the bit set, the full schedule alone
    // no longer causes a fade.
    const bool fullAndKept = owner_ && owner_->GetKind() == Sched::kFullSchedule &&
                             (owner_->GetFlagsB() & kFlagsBKeepSounds) == 0;
    // Byte 38 asks for a fade on every exit. Flag 8 asks for one only in the two cases above, so
    // with byte 38 at zero a plain exit does not fade.
    const bool fade = record_[38] != 0 || ((flags & kFadeWhenStopping) && (stopping || fullAndKept));
    if (fade) {
        std::int32_t frames = Sched::ReadS32(record_ + 44);
        // The cap applies only while stopping: 60 frames become 15, but 10 stay 10, and a normal
        // exit keeps its full length.
        if (stopping && frames > kStopFadeFrames) {
            ::Varn::Kiva::Engine::Cut::Common::CutLogLine(3, "[WARNING]SEClip : Skipによってフェード時間が抑制されました %d → %d", frames, kStopFadeFrames);
            frames = kStopFadeFrames;
        }
        sounds_->StopSound(this, actor_, object_, controller_, node_.Get(), FramesToTicks(frames, parameter),
                           stopping);
    }
    // Sent with or without a fade, and its fade argument tells the listener whether StopSound came
    // first. The node must still be held here, so it is released afterwards.
    sounds_->RequestSound(this, actor_, object_, parameter.GetResourceReference(), node_.Get(),
                          Sched::ReadS32(record_ + 24), controller_, fade, stopping);
    node_.Reset();
    started_ = false;
}

// The value is stored even when no sound is valid. A change made while the load is pending is
// therefore not lost, because Load starts the sound with volume_.
void SEClip::SetVolume(float volume) {
    volume_ = volume;
    if (sounds_ && actor_ && IsSoundValid()) sounds_->SetSoundVolume(this, actor_, object_, controller_, volume, 0);
}

// ---- BGMStopClip

void BGMStopClip::OnEnter(Sched::ClipParameter& parameter) {
    BaseClipImpl::OnEnter(parameter);
    ICutSoundListener* sounds = holder_ ? holder_->GetSoundListener() : nullptr;
    if (!sounds) {
        ::Varn::Kiva::Engine::Cut::Common::CutLogLine(3, "[WARNING] BGMStopClip:必要な ICutSoundListener の取得に失敗しました。");
        SetForceEnd(true);
        return;
    }
    Sched::IScheduleActor* actor = parameter.GetActor(GetActorIndex());
    CutScenePlayer::CutSceneObject* object = owner_ ? owner_->GetOwner() : nullptr;
    const std::int32_t fade = FramesToTicks(Sched::ReadS32(record_ + 16), parameter);
    const std::uint16_t count = Sched::ReadU16(record_ + 24);
    // With no clips listed the request goes out without names. Only this form passes on the byte
    // at 20 and the value at 22.
    if (count == 0) {
        sounds->SoundHook9(this, actor, object, fade, record_[20] != 0, Sched::ReadU16(record_ + 22));
        return;
    }
    FixedName names[kMaxNames] = {};
    std::int32_t collected = 0;
    Sched::ResourceReference* reference = parameter.GetResourceReference();
    for (std::uint16_t i = 0; i < count; ++i) {
        const Sched::ClipBase* clip = parameter.GetClip(Sched::ReadS16(record_ + 28 + 2 * i));
        if (!clip) continue;
        const char* type = parameter.GetClipTypeName(clip->GetTypeIndex());
        // Indices that lead to no clip or to another clip type are skipped without a warning and
        // take up no slot.
        if (!type || std::strncmp(type, "SEClip", 15) != 0) continue;
        const std::uint8_t* target = clip->GetRecord();
        if (Sched::ReadS16(target) < 24) continue;  // not a sound record
        if (collected >= kMaxNames) {
            ::Varn::Kiva::Engine::Cut::Common::CutLogLine(3, "[WARNING] BGMStopClip Id Buffer over");
            continue;
        }
        const std::int32_t index = Sched::ReadS32(target + 20);
        if (index == -1) {
            ::Varn::Kiva::Engine::Cut::Common::CutLogLine(3, "[WARNING][SEClip] 不正Resourceです index=%d", index);
            // A target without a resource still takes a slot, under this placeholder, so the count
            // matches the sound clips found.
            names[collected++] = FixedName::fromText("error");
        } else if (reference) {
            reference->CopyResourceName(names[collected++], index);
        } else {
            ++collected;  // stays empty
        }
    }
    // Reached even if no listed clip qualified, in which case the count is 0.
    sounds->SoundHook10(this, actor, object, fade, collected, names);
}

// ---- StopBindSeClip

void StopBindSeClip::OnEnter(Sched::ClipParameter& parameter) {
    BaseClipImpl::OnEnter(parameter);
    // The sound listener is required although only the character listener is called below. A
    // missing sound listener ends the clip, while a missing character listener only logs and lets
    // it run on.
    if (!holder_ || !holder_->GetSoundListener()) {
        ::Varn::Kiva::Engine::Cut::Common::CutLogLine(3, "[WARNING] BGMStopClip:必要な ICutSoundListener の取得に失敗しました。");
        SetForceEnd(true);
        return;
    }
    ICutCharacterListener* characters = holder_->GetCharacterListener();
    if (!characters) {
        ::Varn::Kiva::Engine::Cut::Common::CutLogLine(3, "[WARNING]SEClip : 必要な ICutCharacterListener の取得に失敗しました。");
        return;
    }
    // The name field need not be terminated when it is full.
    char name[FixedName::kSize + 1] = {};
    std::memcpy(name, record_ + 16, FixedName::kSize);
    characters->CharacterHook23(this, parameter.GetActor(GetActorIndex()), name, ReadF32(record_ + 32));
}

// ---- SEVolumeClip

SEVolumeClip::~SEVolumeClip() { Mem::GetGlobalSpace()->Free(states_); }

std::int32_t SEVolumeClip::GetEndTime() const { return Sched::ReadS32(record_ + 16); }

void SEVolumeClip::OnEnter(Sched::ClipParameter& parameter) {
    BaseClipImpl::OnEnter(parameter);
    const std::uint16_t count = Sched::ReadU16(record_ + 24);
    if (count == 0) {
        SetForceEnd(true);
        return;
    }
    // One array for the clip's life: a block entered again starts from fresh captures.
    if (!states_) states_ = static_cast<State*>(Mem::GetGlobalSpace()->Allocate(sizeof(State) * count, kLabel));
    if (!states_) {
        SetForceEnd(true);
        return;
    }
    // Zeroed states have seen at 0, so Apply captures each target again on this run.
    std::memset(static_cast<void*>(states_), 0, sizeof(State) * count);
}

void SEVolumeClip::OnUpdate(Sched::ClipParameter& parameter) {
    BaseClipImpl::OnUpdate(parameter);
    // A clip of zero length goes straight to the end of its fade and avoids dividing by zero.
    // Otherwise x is the elapsed share: 30,000 of 120,000 ticks gives 0.25.
    const std::int64_t span = static_cast<std::int64_t>(GetEndTime()) - GetStartTime();
    Apply(parameter, span == 0 ? 1.0 : static_cast<double>(GetElapsed()) / static_cast<double>(span));
}

void SEVolumeClip::OnExit(Sched::ClipParameter& parameter) {
    BaseClipImpl::OnExit(parameter);
    // The last update rarely falls exactly on the end, so exit applies x = 1, which leaves each
    // captured target at its base volume times the percentage.
    Apply(parameter, 1.0);
}

void SEVolumeClip::Apply(Sched::ClipParameter& parameter, double x) {
    if (!states_ || IsForceEnd()) return;
    const std::uint16_t count = Sched::ReadU16(record_ + 24);
    const float a = static_cast<float>(Sched::ReadS32(record_ + 20) * 0.01 * x);
    for (std::uint16_t i = 0; i < count; ++i) {
        State& state = states_[i];
        // A target is captured once, and only while its clip is in state 2; until then it is
        // looked up again on each call. Capturing later would take this clip's own output as the
        // starting volume.
        if (!state.seen) {
            Sched::ClipBase* clip = parameter.GetClip(Sched::ReadS16(record_ + 28 + 2 * i));
            if (!clip || clip->IsForceEnd() || clip->GetState() != 2) continue;
            Sched::ISEVolume* target = clip->GetSEVolume();
            if (!target) continue;
            state.target = target;
            state.captured = target->GetVolume();
            state.seen = 1;
        }
        const float c = state.captured;
        // Because a already contains x, the fade is not a straight line. From 1.0 with base 1.0
        // and 50 percent, x = 0.5 gives a = 0.25 and a volume of 0.625; x = 0 gives the captured
        // volume and x = 1 gives 0.5.
        state.target->SetVolume(c + (state.target->GetBaseVolume() * a - c) * static_cast<float>(x));
    }
}

// ---- BGMVolumeClip

std::int32_t BGMVolumeClip::GetEndTime() const { return Sched::ReadS32(record_ + 16); }

void BGMVolumeClip::OnEnter(Sched::ClipParameter& parameter) {
    BaseClipImpl::OnEnter(parameter);
    ICutSoundListener* sounds = holder_ ? holder_->GetSoundListener() : nullptr;
    if (!sounds) {
        ::Varn::Kiva::Engine::Cut::Common::CutLogLine(3, "[WARNING]BGMVolumeClip:必要な ICutSoundListener の取得に失敗しました。");
        SetForceEnd(true);
        return;
    }
    Sched::IScheduleActor* actor = parameter.GetActor(GetActorIndex());
    CutScenePlayer::CutSceneObject* object = owner_ ? owner_->GetOwner() : nullptr;
    const bool flag = record_[20] != 0;
    // The percentage is a byte and can reach 255, so 70 gives 0.7 but anything above 100 is held
    // at 1.
    target_ = Clamp01(static_cast<float>(record_[21]) * 0.01f);
    // With bit 0 set, the start volume is applied first with zero fade time, so that the request
    // below fades from it. Reversed, the immediate set would come after the fade request.
    if (record_[24] & 1)
        sounds->SetBGMVolume(this, actor, object, Clamp01(static_cast<float>(record_[25]) * 0.01f), 0, flag,
                             record_[22]);
    // Record times are outside data: their difference may not fit 32 bits.
    const std::int64_t span = static_cast<std::int64_t>(GetEndTime()) - GetStartTime();
    const auto fade = static_cast<std::int32_t>(std::clamp<std::int64_t>(
        span, std::numeric_limits<std::int32_t>::min(), std::numeric_limits<std::int32_t>::max()));
    // One request covers the clip's whole span; the class has no update step, so the fade itself
    // is left to the listener.
    sounds->SetBGMVolume(this, actor, object, target_, fade, flag, record_[22]);
}

}  // namespace Varn::Kiva::Engine::Cut::Plugins
