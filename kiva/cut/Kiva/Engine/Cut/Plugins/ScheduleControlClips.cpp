/*
 * Lets clips hold a schedule, force other clips to end, or produce a number or text, with settings
 * read from fixed offsets in each clip's binary record. For the list records, the size check, the
 * tail position and the loops share one count helper, so they must change together. The holding
 * clips raise a wait at enter and drop it in an update once their condition is met. The number,
 * text and message clips share one dispatch that picks a number or text hook from a flag bit;
 * derived clips change the hooks or the moment of dispatch.
 */
#include <Kiva/Engine/Cut/Plugins/ScheduleControlClips.h>

#include <Kiva/Engine/Common/ThreadRandom.h>
#include <Kiva/Engine/Cut/Registry.h>
#include <Kiva/Engine/Cut/Scheduler/Actor.h>
#include <Kiva/Engine/Cut/Scheduler/ScheduleBinary.h>
#include <Kiva/Engine/Cut/Scheduler/Scheduler.h>
#include <Kiva/Engine/Memory/EngineLog.h>

#include <cstdio>
#include <cstring>
#include <limits>

namespace Varn::Kiva::Engine::Cut::Plugins {

namespace {

using Sched::ReadS16;
using Sched::ReadS32;
using Sched::ReadU16;
using Sched::ReadU32;

constexpr const char* kKillClipSource = "kiva/cut/Kiva/Engine/Cut/Plugins/KillClip";

// Bit 15 is the mode flag and has to be masked off: 0x8003 means three indices in all mode.
std::int32_t SyncCount(const std::uint8_t* record) { return ReadU16(record + 16) & 0x7FFF; }
// A negative count reads as an empty list. Unclamped, -1 would wrap in the size check to 20 - 2 =
// 18 bytes and move the tail backwards.
std::int32_t KillCount(const std::uint8_t* record) {
    const std::int16_t n = ReadS16(record + 16);
    return n < 0 ? 0 : n;
}
std::int32_t RandomCount(const std::uint8_t* record) {
    const std::int32_t n = ReadS32(record + 16);
    return n < 0 ? 0 : n;
}

using Sched::ReadF32;

bool Exited(const Sched::ClipBase* clip) { return clip->GetState() == 3 || clip->GetState() == 4; }

}  // namespace

void RegistScheduleControlClips(Sched::RegistClassFactory<Sched::IClip>& clips) {
    clips.Regist("ClipSyncClip", &Sched::CreateClip<ClipSyncClip>);
    clips.Regist("FrameSyncClip", &Sched::CreateClip<FrameSyncClip>);
    clips.Regist("RandomClip", &Sched::CreateClip<RandomClip>);
    clips.Regist("KillClip", &Sched::CreateClip<KillClip>);
    clips.Regist("GetNumberClip", &Sched::CreateClip<GetNumberClip>);
    clips.Regist("GetStringClip", &Sched::CreateClip<GetStringClip>);
    clips.Regist("SendMessageClip", &Sched::CreateClip<SendMessageClip>);
    clips.Regist("MotionLabelClip", &Sched::CreateClip<MotionLabelClip>);
}

// ---- ClipSyncClip

bool ClipSyncClipRecord::Fits(const std::uint8_t* record, std::size_t length) {
    return length >= 20 + 2 * static_cast<std::size_t>(SyncCount(record));
}

// Tail offsets advance in steps of four: three indices end at 26 and the tail is at 28; two end at
// 24 and the tail is still at 28.
const std::uint8_t* ClipSyncClip::GetDataTail() const { return record_ + 24 + (SyncCount(record_) / 2) * 4; }

void ClipSyncClip::OnEnter(Sched::ClipParameter& parameter) {
    BaseClipImpl::OnEnter(parameter);
    word_ = 0;
    SetWaiting(1);
}

void ClipSyncClip::OnUpdate(Sched::ClipParameter& parameter) {
    BaseClipImpl::OnUpdate(parameter);
    const std::int32_t count = SyncCount(record_);
    const std::uint8_t* indices = record_ + 20;
    // All mode: one missing or still running clip keeps the hold until the next update. An empty
    // list passes straight through and releases at the first update.
    if (ReadU16(record_ + 16) & 0x8000) {
        for (std::int32_t i = 0; i < count; ++i) {
            const Sched::ClipBase* clip = parameter.GetClip(ReadS16(indices + 2 * i));
            if (!clip || !Exited(clip)) return;
        }
        SetWaiting(0);
        return;
    }
    // Any mode: the first ended clip releases the hold. Order matters, since an ended clip listed
    // after a missing one is not reached. An empty list never releases here.
    for (std::int32_t i = 0; i < count; ++i) {
        const Sched::ClipBase* clip = parameter.GetClip(ReadS16(indices + 2 * i));
        if (!clip) return;  // a missing clip ends the scan for this frame
        if (Exited(clip)) {
            SetWaiting(0);
            return;
        }
    }
}

// ---- FrameSyncClip

void FrameSyncClip::OnEnter(Sched::ClipParameter& parameter) {
    BaseClipImpl::OnEnter(parameter);
    const std::int32_t range = ReadU16(record_ + 20);
    // Widened before the addition, so a frame near the 32-bit limit plus the random offset cannot
    // wrap.
    const std::int64_t frame =
        static_cast<std::int64_t>(ReadS32(record_ + 16)) + ::Varn::Kiva::Engine::Common::RandomRangeShort(0, range);
    target_ = frame * parameter.GetTicksPerFrame();
    SetWaiting(1);
}

void FrameSyncClip::OnUpdate(Sched::ClipParameter& parameter) {
    BaseClipImpl::OnUpdate(parameter);
    const Sched::Scheduler* scheduler = parameter.GetScheduler();
    const bool stopping = scheduler && scheduler->GetStopRequest() != Sched::kNoStop;
    // The comparison is strict: with frame 30 at 100 ticks per frame, 3000 elapsed ticks still
    // hold and 3001 release. A pending stop request also releases, so the clip does not hold up a
    // stopping schedule.
    if (GetElapsed() > target_ || stopping) SetWaiting(0);
}

// ---- RandomClip

bool RandomClipRecord::Fits(const std::uint8_t* record, std::size_t length) {
    // Multiplied as size_t: a count of 300,000,000 asks for 2,400,000,020 bytes instead of
    // overflowing a 32-bit int.
    return length >= 20 + 8 * static_cast<std::size_t>(RandomCount(record));
}

const std::uint8_t* RandomClip::GetDataTail() const { return record_ + 20 + 8 * RandomCount(record_); }

void RandomClip::OnEnter(Sched::ClipParameter& parameter) {
    BaseClipImpl::OnEnter(parameter);
    const float x = ::Varn::Kiva::Engine::Common::RandomUnitFloat();
    const std::int32_t count = RandomCount(record_);
    for (std::int32_t i = 0; i < count; ++i) {
        const std::uint8_t* entry = record_ + 20 + 8 * i;
        // Thresholds act as cumulative odds in list order: with 0.25 and 1.0, a draw of 0.1 takes
        // the first entry and 0.6 the second. If no threshold exceeds the draw, the clip sets no
        // value and logs nothing.
        if (!(ReadF32(entry + 4) > x)) continue;
        const std::int32_t value = ::Varn::Kiva::Engine::Common::RandomRangeShort(ReadS16(entry), ReadS16(entry + 2));
        // The bounds are read as signed, but the value is stored as 16 unsigned bits: -1 is logged
        // as -1 and kept as 65535.
        SetValue(static_cast<std::uint16_t>(value));
        char line[64];
        std::snprintf(line, sizeof line, "RandomClip(%d)=%d\n", static_cast<int>(GetStartTime()),
                      static_cast<int>(value));
        EngineLog(line, 2);
        return;
    }
}

// ---- KillClip

bool KillClipRecord::Fits(const std::uint8_t* record, std::size_t length) {
    return length >= 20 + 2 * static_cast<std::size_t>(KillCount(record));
}

const std::uint8_t* KillClip::GetDataTail() const { return record_ + 24 + (KillCount(record_) / 2) * 4; }

void KillClip::OnEnter(Sched::ClipParameter& parameter) {
    BaseClipImpl::OnEnter(parameter);
    const std::int32_t count = KillCount(record_);
    for (std::int32_t i = 0; i < count; ++i) {
        Sched::ClipBase* clip = parameter.GetClip(ReadS16(record_ + 20 + 2 * i));
        // A missing target is logged and skipped, so the remaining targets are still ended.
        if (clip) {
            clip->SetForceEnd(true);
            continue;
        }
        char line[192];
        std::snprintf(line, sizeof line,
                      "[ERROR:%s:%d] Killの対象となるクリップ(index:%d)が存在しません。\n", kKillClipSource,
                      __LINE__, static_cast<int>(i));
        // The bound leaves room for the terminator; when the message already fills the buffer,
        // nothing is appended.
        std::strncat(line, "\n", sizeof line - std::strlen(line) - 1);
        EngineLog(line, 3);
    }
}

// ---- GetNumberClip, GetStringClip, SendMessageClip

bool GetNumberClipRecord::Fits(const std::uint8_t* record, std::size_t length) {
    // Both sizes reach just past the end time, the last field of each form: 84 + 4 and 28 + 4.
    return length >= ((ReadU32(record + 16) & kTextForm) ? 88u : 32u);
}

bool GetNumberClip::IsTextForm() const {
    return (ReadU32(record_ + 16) & GetNumberClipRecord::kTextForm) != 0;
}
bool GetNumberClip::IsOpenEnd() const { return (ReadU32(record_ + 16) & GetNumberClipRecord::kOpenEnd) != 0; }

std::int32_t GetNumberClip::GetEndTime() const {
    // Tested first, so the stored end time is ignored for an open-ended clip.
    if (IsOpenEnd()) return std::numeric_limits<std::int32_t>::max();
    return ReadS32(record_ + (IsTextForm() ? 84 : 28));
}

// The hooks are virtual, so derived clips reuse this form selection. The text pointers go straight
// into the record and need a 32-byte bound when read.
void GetNumberClip::Dispatch(Sched::ClipParameter& parameter) {
    if (IsTextForm()) {
        OnText(reinterpret_cast<const char*>(record_ + 20), reinterpret_cast<const char*>(record_ + 52),
               parameter);
    } else {
        OnNumber(ReadS32(record_ + 20), ReadS32(record_ + 24), parameter);
    }
}

void GetNumberClip::OnEnter(Sched::ClipParameter& parameter) {
    BaseClipImpl::OnEnter(parameter);
    Dispatch(parameter);
}

void GetNumberClip::OnNumber(std::int32_t first, std::int32_t, Sched::ClipParameter&) {
    // Only the low 16 bits survive: 70000 becomes 4464.
    SetValue(static_cast<std::uint16_t>(first));
}

void GetNumberClip::OnText(const char* first, const char*, Sched::ClipParameter&) {
    // The value of a text is its length, from 0 to 32; the bound covers a field filled without a
    // terminator.
    SetValue(static_cast<std::uint16_t>(strnlen(first, 32)));
}

// Replaces the whole buffer: at most 31 characters are copied and the rest is zeroed, so no
// earlier text shows through. Null gives an empty text and skips the copy.
void GetStringClip::Keep(const char* text, std::size_t limit) {
    const std::size_t length = text ? strnlen(text, limit < kTextBytes - 1 ? limit : kTextBytes - 1) : 0;
    if (length) std::memcpy(text_, text, length);
    std::memset(text_ + length, 0, kTextBytes - length);
}

void GetStringClip::SetText(const char* text) { Keep(text, kTextBytes); }

void GetStringClip::OnNumber(std::int32_t first, std::int32_t, Sched::ClipParameter&) {
    std::snprintf(text_, kTextBytes, "%d", static_cast<int>(first));
}

void GetStringClip::OnText(const char* first, const char*, Sched::ClipParameter& parameter) {
    // The length test makes this an exact match, so "Names" is kept as ordinary text. A missing
    // actor or one without data clears the text.
    if (strnlen(first, 32) == 4 && std::memcmp(first, "Name", 4) == 0) {
        const Sched::IScheduleActor* actor = parameter.GetActor(GetActorIndex());
        const std::uint8_t* data = actor ? actor->GetData() : nullptr;
        if (!data) {
            Keep(nullptr, 0);
            return;
        }
        // The name ends with the actor's record at the latest.
        const std::int16_t length = ReadS16(data - 4);
        // The 16-bit length four bytes before the data includes those four bytes: 20 allows at
        // most 16 characters, and 4 or less gives an empty text.
        Keep(reinterpret_cast<const char*>(data), length > 4 ? static_cast<std::size_t>(length - 4) : 0);
        return;
    }
    Keep(first, 32);
}

// Dispatches on every update; this clip's enter step skips the dispatch that its base class does
// there.
void SendMessageClip::OnUpdate(Sched::ClipParameter& parameter) {
    ClipBase::OnUpdate(parameter);
    Dispatch(parameter);
}

// ---- MotionLabelClip

void MotionLabelClip::OnEnter(Sched::ClipParameter& parameter) {
    BaseClipImpl::OnEnter(parameter);
    word_ = 0;
}

}  // namespace Varn::Kiva::Engine::Cut::Plugins
