/*
 * Runs one playing sound from its bank record: it takes a reserved set of tracks, loads them from
 * the record's track list, and drives them until none is left. Construction copies the header and
 * parameters and locks the bank source; Play goes through Start, which may make the sound wait for
 * room on its bus. After that, Update moves the ramps, applies pause requests, retries a waiting
 * start and drops finished tracks. Setters change one factor of volume, pitch or pan and push the
 * result to the tracks at once or through later Updates. The destructor gives back tracks,
 * ducking, bank uses and the source lock.
 */
#include <Kiva/Engine/Common/TimeMilliseconds.h>
#include <Kiva/Engine/Sd/Driver/DriverServices.h>
#include <Kiva/Engine/Sd/Driver/Bank.h>
#include <Kiva/Engine/Sd/Driver/BankSource.h>
#include <Kiva/Engine/Sd/Driver/Bus.h>
#include <Kiva/Engine/Sd/Driver/QzbFormat.h>
#include <Kiva/Engine/Sd/Driver/SoundContainer.h>
#include <Kiva/Engine/Sd/Driver/SoundDriver.h>
#include <Kiva/Engine/Sd/Driver/SoundEnvironment.h>
#include <Kiva/Engine/Sd/Driver/Sound/RootSound.h>
#include <Kiva/Engine/Sd/SdLog.h>

#include <algorithm>
#include <cstring>

namespace Varn::Kiva::Engine::Sd::Driver {

using Common::GetTimeMilliseconds;

namespace {

// Guards gOrder, so sounds created on different threads get different order numbers.
plat::os::CriticalSection gOrderLock;
// The last number handed out; 0 is skipped when the counter wraps.
std::uint32_t gOrder = 0;

// Copying through memcpy lets the value sit at an unaligned address inside the record.
std::uint32_t Read32(const std::uint8_t* p) {
    std::uint32_t v;
    std::memcpy(&v, p, 4);
    return v;
}
std::uint16_t Read16(const std::uint8_t* p) {
    return std::uint16_t(p[0] | p[1] << 8);
}
float ReadFloat(const std::uint8_t* p) {
    float v;
    std::memcpy(&v, p, 4);
    return v;
}

// Time words can carry bits besides the duration, so whether a change is immediate is tested
// through this mask and not on the whole word.
constexpr std::uint32_t kDuration = DynamicValue::kDurationMask;

}  // namespace

// Counts up before returning, so from 0 the first number is 1. After 0xFFFFFFFF the counter wraps
// to 0, which is logged and stepped over, giving 1 again.
std::uint32_t GenerateSoundCreateOrderNumber() {
    plat::os::ScopedCriticalSection guard(gOrderLock);
    if (++gOrder == 0) {
        SdLog(2, "[sd][driver][GenerateSoundCreateOrderNumber] RootSound Creation Order overflow!!");
        ++gOrder;
    }
    return gOrder;
}

namespace testing {
// Sets the last number used, not the next one: after a value of 41 the next sound gets 42.
void SetSoundCreateOrder(std::uint32_t value) {
    plat::os::ScopedCriticalSection guard(gOrderLock);
    gOrder = value;
}
}  // namespace testing

// Locks the bank source for the sound's whole life; the destructor holds the matching Unlock. With
// setUp false the tracks are only stored, with no header volume applied and no track data loaded,
// which leaves that work to the caller or a derived class.
RootSound::RootSound(SoundContainer* container, std::int32_t id, Bank* bank, const std::uint8_t* record,
                     Track* const* tracks, std::int32_t trackCount, bool setUp, std::uint8_t requestOption,
                     std::uint8_t followsGlobalPitch)
    : container_(container),
      id_(id),
      bank_(bank),
      record_(record),
      createOrder_(GenerateSoundCreateOrderNumber()),
      followsGlobalPitch_(followsGlobalPitch),
      requestOption_(requestOption) {
    if (bank_ && bank_->GetSource()) bank_->GetSource()->Lock();
    TakeRecord(record_);
    const Qzb::SoundLayout layout = record_ ? Qzb::LayoutOfSound(record_) : Qzb::SoundLayout{};
    std::int32_t n = 0;
    // Copying ends at the first null pointer, so the stored tracks have no gaps and the loops over
    // GetTrackCount() need no null check.
    while (tracks && n < trackCount && n < kMaxTracks && tracks[n]) {
        tracks_[n] = tracks[n];
        ++n;
    }
    trackCount_.store(n);
    if (setUp) {
        ApplyHeaderVolume();
        // A list with a single entry leaves no choice, so that entry's track index is the
        // selection from the start.
        if (record_ && header_[0] == 1) selectedIndex_ = Read16(record_ + layout.trackList);
        SetUpTracks(false);
    }
}

// Keeps copies of the header and the parameters in the sound, and looks up the attribute that
// MatchMainCondition compares. A null record leaves the copied values as they were.
void RootSound::TakeRecord(const std::uint8_t* record) {
    record_ = record;
    if (record_) std::memcpy(header_, record_, sizeof header_);
    const Qzb::SoundLayout layout = record_ ? Qzb::LayoutOfSound(record_) : Qzb::SoundLayout{};
    if (layout.parameterBlock) {
        // A fixed room: entries and extra bytes beyond it, or beyond the block's own size, are cut.
        const std::uint8_t* block = record_ + layout.parameterBlock;
        const std::uint32_t size = Read32(block), count = Read32(block + 4);
        // The block is a 16-byte head followed by 16-byte entries. A size of 56 with a count of 2
        // gives (56 - 16) / 16 = 2 fitting entries; they end at byte 48 and leave 8 extra bytes.
        const std::uint64_t fitting = size >= 16 ? (size - 16) / 16 : 0;
        const std::uint32_t kept = std::uint32_t(std::min<std::uint64_t>({count, fitting, kMaxParameters}));
        for (std::uint32_t i = 0; i < kept; ++i) {
            parameterNumbers_[i] = block[16 + 16 * i];
            parameterValues_[i] = ReadFloat(block + 16 + 16 * i + 4);
        }
        parameterCount_ = std::int32_t(kept);
        // Computed in 64 bits, since a large count from the record times 16 would overflow 32
        // bits.
        const std::uint64_t entriesEnd = 16 + 16ull * count;
        const std::uint64_t extra = size > entriesEnd ? size - entriesEnd : 0;
        // Extra bytes are kept only when no entry was cut: they start after the record's full
        // count of entries, so a shortened list drops them altogether.
        const std::uint64_t extraKept = kept == count ? std::min<std::uint64_t>(extra, kParameterExtraBytes) : 0;
        if (extraKept) std::memcpy(parameterExtra_, block + entriesEnd, std::size_t(extraKept));
        if (kept < count || extraKept < extra)
            SdLog(2, "[sd][driver] parameter block of label %d cut to %u entries and %u extra bytes", GetLabelNumber(),
                  kept, std::uint32_t(extraKept));
    }
    if (bank_ && record_ && !(Flags() & Qzb::kFlagEnvironmentAttribute))
        if (const std::uint8_t* attribute = bank_->FindSoundAttribute(record_, true))
            attributeId_ = Read16(attribute + 2);
}

// Sets the header and bus factors of the volume for banks of version 2 and up; for older banks
// both stay untouched.
void RootSound::ApplyHeaderVolume() {
    if (!bank_ || bank_->GetVersion() < 2) return;
    headerVolume_ = ReadFloat(header_ + 8);
    if (Bus* bus = SoundEnvironment::GetBus(GetBusNumber())) volume_.SetScale(bus->GetVolume());
    // The mark lets the next SetVolume through a volume lock. SetVolume clears it again, so it has
    // to be set before each such call.
    fadeMark_ = 1;
    SetVolume(1.0f, 0);
}

// Attached tracks are detached, while tracks that were only reserved are unreserved. The callbacks
// come last, when tracks, ducking and bank uses are already given back, and they receive the fake
// layout id in place of the real one when it is not 0.
RootSound::~RootSound() {
    for (std::int32_t i = 0; i < GetTrackCount(); ++i) {
        if (tracks_[i]->GetOwner())
            tracks_[i]->Detach();
        else
            tracks_[i]->Unreserve();
    }
    trackCount_.store(0);
    if (duckingActive_) EndDucking();  // ducking never outlives its sound
    ChangeExternalUse(-1);
    if (bank_ && bank_->GetSource()) bank_->GetSource()->Unlock();
    plat::os::ScopedCriticalSection guard(callbackLock_);
    for (ISoundCallback* c : callbacks_)
        if (c) c->OnSoundEnd(fakeLayoutId_ ? std::int32_t(fakeLayoutId_) : id_);
}

// Pairs track i with entry i of the record's list, and stops at the list's count or at the end of
// the bank image. With 4 tracks and a list of 2, tracks 0 and 1 are loaded, 2 and 3 are
// unreserved, and the track count becomes 2. Without a record or bank every track goes back.
void RootSound::SetUpTracks(bool applyVolume) {
    const std::uint32_t listAt = record_ ? Qzb::LayoutOfSound(record_).trackList : 0;
    const std::size_t entrySize = Qzb::TrackEntrySize(header_[3]);
    const std::uint8_t* end = bank_ ? bank_->GetImageEnd() : nullptr;
    std::int32_t i = 0;
    for (; i < GetTrackCount() && record_ && bank_; ++i) {
        // Entries past the list's own count are not there to read.
        if (i >= header_[0]) break;
        const std::uint8_t* entry = record_ + listAt + entrySize * std::size_t(i);
        // Both 16-bit fields of the entry must lie inside the image before they are read.
        if (entry + 4 > end) break;
        Track* t = tracks_[i];
        t->Attach(this, i);
        LoadEntry(t, Read16(entry), Read16(entry + 2));
        // Needed for tracks taken during a loop: they arrive after the last SendVolume and would
        // otherwise not know the current volume.
        if (applyVolume) t->SetVolume(GetEffectiveVolume());
    }
    // Tracks with nothing to play go back at once.
    const std::int32_t n = GetTrackCount();
    for (std::int32_t j = i; j < n; ++j) {
        tracks_[j]->Unreserve();
        tracks_[j] = nullptr;
    }
    trackCount_.store(i);
}

// Keeps the tracks before position count and releases the rest: with 5 tracks and a count of 2,
// tracks 2, 3 and 4 go. A count at or above the current number changes nothing.
void RootSound::DetachFrom(std::int32_t count) {
    const std::int32_t n = GetTrackCount();
    for (std::int32_t j = count; j < n; ++j) {
        if (tracks_[j]->GetOwner())
            tracks_[j]->Detach();
        else
            tracks_[j]->Unreserve();
        tracks_[j] = nullptr;
    }
    if (count < n) trackCount_.store(count < 0 ? 0 : count);
}

// Needs a bank. Bit 14 of audio means no audio entry: 0x0003 loads entry 3, while 0x4003 sets the
// track data alone.
void RootSound::LoadEntry(Track* t, std::uint16_t trackIndex, std::uint16_t audio) {
    const std::uint8_t* end = bank_->GetImageEnd();
    t->SetTrackData(bank_->GetTrackData(trackIndex), end, trackIndex);
    if (!(audio & 0x4000)) t->SetAudioData(bank_->GetAudioEntry(audio), end, IsReverbSendEnabled(), requestOption_ != 0);
}

// The bank number forms the thousands and up: bank 4004 with sound 16 gives 4004016. Without a
// bank it is the sound number alone.
std::int32_t RootSound::GetLabelNumber() const {
    return (bank_ ? bank_->GetBankNumber() * 1000 : 0) + GetSoundNumber();
}

std::uint32_t RootSound::GetBankId() const {
    return bank_ ? bank_->GetId() : 0;
}

// Bit 0 of pauseWord_ is the request, so this is true as soon as a pause is asked for, before
// Update carries it out. A bus counts only when it is paused in both ways.
bool RootSound::IsPaused() const {
    if (pauseWord_ & 1) return true;
    return SoundEnvironment::IsPaused(GetBusNumber()) && SoundEnvironment::IsStaticPaused(GetBusNumber());
}

// Two independent routes: the driver's sound reverb with flag bit 1 of the sound, or the driver's
// bus reverb with a marked bus. Without a driver there is no send.
bool RootSound::IsReverbSendEnabled() const {
    SoundDriver* driver = GetSoundDriver();
    if (!driver) return false;
    if (driver->IsSoundReverbEnabled() && (Flags() & 2)) return true;
    if (driver->IsBusReverbEnabled())
        if (Bus* bus = SoundEnvironment::GetBus(GetBusNumber())) return bus->HasReverbMark();
    return false;
}

// A plain product, so one factor at 0 silences the sound whatever the others are. The tracks see a
// changed factor only after SendVolume.
float RootSound::GetEffectiveVolume() const {
    return levelVolume_.GetValue() * volume_.GetValue() * headerVolume_ * layoutVolume_ * subVolume_.GetValue() *
           fadeVolume_.GetValue();
}

float RootSound::GetEffectivePitch() const {
    return pitch_.GetValue() * layoutPitch_;
}

void RootSound::SendVolume() {
    const float v = GetEffectiveVolume();
    for (std::int32_t i = 0; i < GetTrackCount(); ++i) tracks_[i]->SetVolume(v);
}

void RootSound::SendPitch() {
    const float p = GetEffectivePitch();
    for (std::int32_t i = 0; i < GetTrackCount(); ++i) tracks_[i]->SetPitch(p);
}

bool RootSound::IsSpecialDuckingLabel() const {
    const std::int32_t l = GetLabelNumber();
    return l == 4004016 || (l >= 4004071 && l <= 4004082);
}

// Decides whether the sound may run now, begins its ducking and marks it playing; the tracks are
// left to Play. On a full bus it stops the least consequential sound and waits itself, and Update
// tries again later.
std::int32_t RootSound::Start() {
    const std::uint32_t s = GetState();
    if (s & kSoundStopping) {
        // A type 2 or 12 sound without a selection is refused silently; other refusals are logged.
        if (!((header_[3] == 2 || header_[3] == 12) && selectedIndex_ < 0))
            SdLog(2, "[sd][driver][RootSound::Start] start failed because this sound is stopping.(Sound:%d)", id_);
        return kRefusedStopping;
    }
    if (s == kSoundWaiting) return kWaitingForBus;
    if (!(s & kSoundPlaying)) {
        // A stream sound whose bank is not loaded skips the capacity check and is marked playing
        // directly.
        const bool unloadedStream = bank_ && (bank_->GetFlags() & Bank::kStream) && !bank_->IsLoaded();
        if (!unloadedStream) {
            const std::int32_t capacity = SoundEnvironment::GetCapacity(GetBusNumber());
            const std::int32_t count = SoundEnvironment::GetRegisteredCount(GetBusNumber());
            Bus* bus = SoundEnvironment::GetBus(GetBusNumber());
            // Overflow means more registered sounds than capacity: 8 on a bus of 8 is still fine,
            // 9 is not.
            if (bus && capacity < count) {
                const std::int32_t victim = bus->FindMostInconsequentialSound(true);
                RootSound* chosen = container_ ? container_->FindSound(victim) : nullptr;
                SdLog(2, "[sd][driver][RootSound::Start] Bus Overflow[%d]!! Stop most inconsequential sound[id:%d][label:%d]",
                      chosen ? chosen->GetBusNumber() : GetBusNumber(), victim, chosen ? chosen->GetLabelNumber() : 0);
                if (chosen) chosen->Stop(0);
                if (GetState() & kSoundStopping) return kRefusedStopping;  // the starter itself was chosen
                // Even after a victim was stopped this sound waits, because a stopped sound may
                // still be ending its tracks.
                SetState(kSoundWaiting);
                return kWaitingForBus;
            }
        }
    }
    // Start can run again on a sound that already ducks, for instance when Play is repeated, and
    // each BeginDucking here must have just one EndDucking.
    if (!duckingActive_) {
        const Qzb::SoundLayout layout = record_ ? Qzb::LayoutOfSound(record_) : Qzb::SoundLayout{};
        // In the block, byte 1 is the bus to duck, with 0 meaning none, the word at 4 is the time
        // and the float at 8 is the level. Bus and time are kept because EndDucking needs them
        // later.
        if (layout.duckingBlock) {
            const std::uint8_t* block = record_ + layout.duckingBlock;
            Bus* bus = block[1] == 0 ? nullptr : SoundEnvironment::GetBus(block[1]);
            if (bus) {
                bus->BeginDucking(ReadFloat(block + 8), Read32(block + 4));
                duckingActive_ = 1, duckBus_ = block[1], duckTime_ = Read32(block + 4);
            } else {
                SdLog(2, "[sd][driver][sound] error ducking bus not found!! bus:%d", block[1]);
            }
        } else if (IsSpecialDuckingLabel() && SoundEnvironment::GetBusCount() >= 1) {
            // The special labels duck bus 1 without a block, and only if the record has none: time
            // 3000 going in, 1000 kept for the release.
            if (Bus* bus = SoundEnvironment::GetBus(1)) {
                bus->BeginDucking(1.0f, 3000);
                duckingActive_ = 1, duckBus_ = 1, duckTime_ = 1000;
            }
        }
    }
    SetState(GetState() | kSoundPlaying);
    // A waiting sound has returned before this point, so its fade-in is still pending when it
    // finally starts. It is cleared here, so a second Start does not fade in again.
    if (fadeIn_) {
        const std::uint32_t time = fadeIn_;
        fadeIn_ = 0;
        fadeMark_ = 1;
        SetVolume(0.0f, 0);
        fadeMark_ = 1;
        SetVolume(1.0f, time);
    }
    return kStarted;
}

// The fade volume is left running on purpose of the pause itself: Update uses it for the fade
// around a pause, and a held ramp would never finish.
void RootSound::PauseRamps() {
    volume_.Hold(), pitch_.Hold(), panOffset_.Hold();
    if (control_.IsActive()) control_.Hold();
}

void RootSound::ResumeRamps() {
    volume_.Release(), pitch_.Release(), panOffset_.Release(), control_.Release();
}

// Also serves a sound that Update brings out of waiting or out of a start delay. Level, layer mode
// and control value are applied after PrepareTracks, so the prepared tracks receive the current
// values.
std::int32_t RootSound::Play() {
    const std::int32_t r = Start();
    if (r == kRefusedStopping) return r;
    if (GetState() == kSoundWaiting) return kWaitingForBus;
    // On a paused bus the sound still starts, but paused, with its ramps held so that they do not
    // run ahead of the tracks.
    if (SoundEnvironment::IsPaused(GetBusNumber()) && SoundEnvironment::IsStaticPaused(GetBusNumber())) {
        Pause(0);
        PauseRamps();
        for (std::int32_t i = 0; i < GetTrackCount(); ++i) tracks_[i]->Pause();
    }
    PrepareTracks();
    SelectLevel(levelIndex_, true);
    if (layered_)
        for (std::int32_t i = 0; i < GetTrackCount(); ++i) tracks_[i]->ApplyLayerMode(true);
    ApplyControlValue(control_.GetValue());
    return kStarted;
}

// Only notes the delay; Update counts it down and calls Play. A delay of 50 with updates of 16 ms
// goes 34, 18, 2, -14, so the sound starts in the fourth. Time spent paused does not count, and a
// delay of 0 triggers no start in Update.
std::int32_t RootSound::PlayDelayed(std::int32_t delayMs) {
    if (GetState() & kSoundStopping) return kRefusedStopping;
    startTime_ = GetTimeMilliseconds();
    startDelay_ = delayMs;
    return kStarted;
}

void RootSound::PrepareTracks() {
    for (std::int32_t i = 0; i < GetTrackCount(); ++i) tracks_[i]->Prepare();
}

// Works only before playing. It ends at the first track that cannot seek; tracks before it have
// already been moved.
bool RootSound::SetStartOffset(std::int32_t ms) {
    if (IsPlaying()) {
        SdLog(2, "Can't seek offset. Please Stop Sound.");
        return false;
    }
    if (ms == 0) return true;
    SdLog(2, "[sd] Seek Play [pass:%d][Label:%d]", ms, GetLabelNumber());
    for (std::int32_t i = 0; i < GetTrackCount(); ++i)
        if (!tracks_[i]->Seek(ms, true)) return false;
    return true;
}

// The flag is cleared first, so the ducking counts as ended even when its bus is gone. A missing
// bus 1 is not logged.
void RootSound::EndDucking() {
    duckingActive_ = 0;
    Bus* bus = duckBus_ >= 0 ? SoundEnvironment::GetBus(duckBus_) : nullptr;
    if (!bus) {
        if (duckBus_ != 1) SdLog(2, "[sd][driver][sound] error ducking bus not found!! bus:%d", duckBus_);
        return;
    }
    bus->EndDucking(duckTime_);
}

// Replaces the whole state word, so playing, waiting and paused are dropped together, and a
// pending delayed start is cancelled.
void RootSound::StopMark() {
    SetState(kSoundStopping);
    startTime_ = 0;
    startDelay_ = 0;
    if (duckingActive_) EndDucking();
}

// Stops the tracks at once when there is no fade time, when the volume is already 0, or when the
// sound is paused, since held ramps would never bring the fade to its end. Otherwise the tracks
// play on until Update finds the volume at 0 and stops them.
void RootSound::Stop(std::uint32_t timeWord) {
    if ((timeWord & kDuration) == 0 || (GetState() & kSoundPaused) || volume_.GetValue() == 0.0f) {
        StopMark();
        for (std::int32_t i = 0; i < GetTrackCount(); ++i) tracks_[i]->Stop(0);
        return;
    }
    // A volume lock must not keep the stop fade from running: the sound would never end.
    fadeMark_ = 1;
    // This must come before StopMark: once the state is stopping, SetVolume ignores its request
    // and the fade would not start.
    SetVolume(0.0f, timeWord);
    StopMark();
}

// An immediate change is sent to the tracks here; a timed one only starts the ramp, and Update
// sends each step. Requests to a stopping sound are dropped, so a running stop fade cannot be
// turned back up.
void RootSound::SetVolume(float value, std::uint32_t timeWord) {
    if (IsVolumeLocked()) return;
    fadeMark_ = 0;
    if (GetState() & kSoundStopping) {
        if (!((header_[3] == 2 || header_[3] == 12) && selectedIndex_ < 0))
            SdLog(2, "[SD][DRIVER] 停止命令後のボリュームセットは無視されます");
        return;
    }
    if (timeWord & kDuration) {
        volume_.MoveTo(value, timeWord);
        return;
    }
    volume_.Set(value);
    SendVolume();
}

void RootSound::SetPitch(float value, std::uint32_t timeWord) {
    if (timeWord & kDuration) {
        pitch_.MoveTo(value, timeWord);
        return;
    }
    pitch_.Set(value);
    SendPitch();
}

// Changes the scale of volume_, as the bus volume does at creation, and not its value, so a
// running ramp keeps its target. A volume lock does not block it.
void RootSound::SetParentVolume(float value) {
    volume_.SetScale(value);
    SendVolume();
}

void RootSound::SetTimeScale(float value) {
    for (std::int32_t i = 0; i < GetTrackCount(); ++i) tracks_[i]->SetTimeScale(value);
}

void RootSound::SetSubVolume(float value, std::uint32_t timeWord) {
    subVolume_.MoveTo(value, timeWord);
    if (!(timeWord & kDuration)) SendVolume();
}

// Flag bit 3 of the sound shuts out pan, surround, position and 3D settings alike.
void RootSound::SetPanOffset(float value, std::uint32_t timeWord) {
    if (Flags() & (1u << 3)) return;
    if (timeWord & kDuration) {
        panOffset_.MoveTo(value, timeWord);
        return;
    }
    panOffset_.Set(value);
    for (std::int32_t i = 0; i < GetTrackCount(); ++i) tracks_[i]->SetPanOffsetX(value);
}

void RootSound::SetLayoutVolume(float value) {
    if (IsVolumeLocked()) return;
    layoutVolume_ = value;
    SendVolume();
}

void RootSound::SetControlValue(float value, std::uint32_t timeWord) {
    control_.MoveTo(value < 0.0f ? 0.0f : value, timeWord);
    ApplyControlValue(control_.GetValue());
}

// An unlayered sound hands the value to the tracks' curves. A layered one crossfades two channel
// pairs: 0.25 gives the rows 0.75, 0, 0.25, 0 and 0, 0.75, 0, 0.25, so the first pair plays at
// 0.75 and the second at 0.25.
void RootSound::ApplyControlValue(float v) {
    for (std::int32_t i = 0; i < GetTrackCount(); ++i) {
        Track* t = tracks_[i];
        if (!layered_) {
            t->EvaluateCurves(v);
            continue;
        }
        IVoice* voice = t->GetVoice();
        if (!(Flags() & (1u << 12)) && (!voice || voice->GetChannelCount() <= 4)) {
            float levels[32] = {1.0f - v, 0.0f, v, 0.0f, 0.0f, 1.0f - v, 0.0f, v};
            t->SetOutputMatrix(4, levels);
        } else if (v == 0.0f || v == 1.0f || v == 2.0f) {
            t->SetLayerMode(std::uint32_t(v));
        }
    }
}

// Moves the level volume to entry index of the record's level block. Without a block only the
// index is remembered; an index outside the block is ignored, and so is the current one unless
// immediate is set.
void RootSound::SelectLevel(std::int32_t index, bool immediate) {
    const std::uint32_t at = record_ ? Qzb::LayoutOfSound(record_).levelBlock : 0;
    if (!at) {
        levelIndex_ = std::uint8_t(index);
        return;
    }
    const std::uint8_t* block = record_ + at;
    // Levels beyond the block's own size are not there.
    const std::int32_t fitting = block[1] >= 16 ? (block[1] - 16) / 16 : 0;
    // The smaller of stated and fitting entries counts: a size of 48 holds (48 - 16) / 16 = 2, so
    // with a stated count of 3, index 2 is refused.
    const std::int32_t count = std::min<std::int32_t>(block[2], fitting);
    if (index < 0 || index >= count) return;
    if (index == levelIndex_ && !immediate) return;
    // The remembered index may lie beyond this block, having been stored without a check, so it is
    // limited to the last entry.
    const std::uint8_t* current = block + 16 + 16 * std::min<std::int32_t>(levelIndex_, count - 1);
    // The times belong to the level being left: the word at 8 for going to a lower index, the word
    // at 4 for a higher one.
    std::uint32_t time = index < levelIndex_ ? Read32(current + 8) : Read32(current + 4);
    if (immediate) time = 0;
    levelVolume_.MoveTo(ReadFloat(block + 16 + 16 * index), time);
    levelIndex_ = std::uint8_t(index);
    if (!time) SendVolume();
}

// Each reason holds one bit, and only the first one writes the request. In pauseWord_ bit 0 is the
// wanted state, bit 1 the state Update last applied, and the fade time sits above. A first pause
// with time 500 gives 1 + 500 * 4 = 2001, which Update turns into 2003.
void RootSound::PauseWithReason(std::uint32_t reason, std::uint32_t timeWord) {
    const std::uint8_t before = pauseReasons_;
    pauseReasons_ |= std::uint8_t(1u << (reason & 7));
    if (before == 0) pauseWord_ = 1u | (pauseWord_ & 2u) | (timeWord << 2);
}

// The sound resumes only when the last reason is gone; a time given with an earlier one is not
// used. From 2003, a resume with time 500 gives 2002, and Update then makes it 2000.
void RootSound::ResumeWithReason(std::uint32_t reason, std::uint32_t timeWord) {
    const std::uint8_t before = pauseReasons_;
    pauseReasons_ &= std::uint8_t(~(1u << (reason & 7)));
    if (before != 0 && pauseReasons_ == 0) pauseWord_ = (pauseWord_ & 2u) | (timeWord << 2);
}

// Takes the first free slot without looking for duplicates: a callback added twice is told twice
// and has to be removed twice. When no slot is free it is logged and not stored.
void RootSound::AddCallback(ISoundCallback* callback) {
    plat::os::ScopedCriticalSection guard(callbackLock_);
    for (ISoundCallback*& c : callbacks_)
        if (!c) {
            c = callback;
            return;
        }
    SdLog(2, "[KIVA][SD][DRIVER] CALLBACK COUNT OVER!!");
}

void RootSound::RemoveCallback(ISoundCallback* callback) {
    plat::os::ScopedCriticalSection guard(callbackLock_);
    for (ISoundCallback*& c : callbacks_)
        if (c == callback) {
            c = nullptr;
            return;
        }
    SdLog(2, "[KIVA][SD][DRIVER] CALLBACK NOT FOUND!!");
}

// Closes the gaps in place and keeps the order: of A, B, C, D with A and C done, B and D remain at
// 0 and 1. The tail is nulled so that no released track stays in the array.
void RootSound::RemoveFinishedTracks() {
    std::int32_t kept = 0;
    const std::int32_t n = GetTrackCount();
    for (std::int32_t i = 0; i < n; ++i) {
        if (tracks_[i]->IsDone()) {
            tracks_[i]->Detach();
            tracks_[i] = nullptr;
            continue;
        }
        tracks_[kept++] = tracks_[i];
    }
    for (std::int32_t i = kept; i < n; ++i) tracks_[i] = nullptr;
    trackCount_.store(kept);
}

// Advances the sound by one step and returns false once it has no track left. The pause request
// comes first, so the rest of the step sees the new state. A pause and a resume that both arrive
// between two Updates cancel out, because bits 0 and 1 of pauseWord_ are then equal again.
bool RootSound::Update(std::int32_t elapsedMs) {
    // 1. A pause or resume request takes effect.
    if ((pauseWord_ & 1u) != ((pauseWord_ >> 1) & 1u)) {
        const std::uint32_t fade = (pauseWord_ >> 2) & kDuration;
        if (pauseWord_ & 1u) {
            if (fade == 0) {
                SetState(GetState() | kSoundPaused);
                PauseRamps();
                for (std::int32_t i = 0; i < GetTrackCount(); ++i) tracks_[i]->Pause();
            } else {
                // A fade already under way goes on from its present value; only a fresh one starts
                // at 1.
                if (!fadeVolume_.IsActive()) fadeVolume_.Set(1.0f);
                fadeVolume_.MoveTo(0.0f, pauseWord_ >> 2);
                // The state says paused from the start of the fade, while the tracks play on until
                // the fade reaches 0 in step 3.
                SetState(GetState() | kSoundPaused);
            }
        } else if (GetState() & kSoundPaused) {
            SetState(GetState() & ~std::uint32_t(kSoundPaused));
            startTime_ = GetTimeMilliseconds();
            if (fade) {
                if (!fadeVolume_.IsActive()) fadeVolume_.Set(0.0f);
                fadeVolume_.MoveTo(1.0f, pauseWord_ >> 2);
            } else {
                fadeVolume_.Set(1.0f);
            }
            ResumeRamps();
            // After a faded pause the tracks stand at volume 0, so the volume is sent before they
            // resume.
            const float v = GetEffectiveVolume();
            for (std::int32_t i = 0; i < GetTrackCount(); ++i) {
                tracks_[i]->SetVolume(v);
                tracks_[i]->Resume();
            }
        }
        // Copies the wanted bit into the applied bit, so the request is carried out once.
        pauseWord_ = (pauseWord_ & ~2u) | ((pauseWord_ & 1u) << 1);
    }
    // 2. Waiting for room, a delayed start, play time and the dynamic ducking.
    if (GetState() == kSoundWaiting) {
        const std::int32_t capacity = SoundEnvironment::GetCapacity(GetBusNumber());
        Bus* bus = SoundEnvironment::GetBus(GetBusNumber());
        const std::int32_t count = SoundEnvironment::GetRegisteredCount(GetBusNumber());
        // Registered sounds include ones that are not running: with a capacity of 8, 9 registered
        // and 7 running, there is room for this one.
        if (capacity >= count || (bus && bus->GetRunningCount() < capacity)) {
            bool ready = true;
            // One voice that is not ready is enough to end the sound; it does not go on waiting.
            for (std::int32_t i = 0; i < GetTrackCount(); ++i)
                if (tracks_[i]->GetVoice() && !tracks_[i]->GetVoice()->IsReady()) ready = false;
            if (!ready) {
                SdLog(2, "[sd][Driver][RootSound::UpdateVSYNC] Failed to retrieve voice resources...stop now.(Sound:%d)", id_);
                Stop(0);
            } else {
                // The state must leave waiting before Play, since Start returns at once for a
                // waiting sound. With the playing bit set, Start also skips the capacity check
                // that was just made here.
                SetState(kSoundPlaying);
                Play();
            }
        }
    } else {
        if (startDelay_ > 0 && !IsPaused()) {
            startDelay_ -= elapsedMs;
            if (startDelay_ <= 0) {
                startDelay_ = 0;
                Play();
            }
        }
        if (IsPlaying() && !IsPaused()) {
            // Ticks run at 300000 a second, so 16 ms adds 4800. The intermediate product, 4.8
            // billion for those 16 ms, needs the 64 bits.
            elapsedTicks_ += std::uint32_t(std::uint64_t(std::uint32_t(elapsedMs)) * 1000u * 300000u / 1000000u);
            // The ducking follows the layout volume: at 0 the bus gets 1.0, which is no ducking,
            // and at 1 it gets kDuckingFloor.
            if (duckingActive_ && IsSpecialDuckingLabel())
                if (Bus* bus = SoundEnvironment::GetBus(1))
                    bus->UpdateDucking(1.0f - (1.0f - kDuckingFloor) * layoutVolume_, 0);
        }
    }
    // 3. The fade volume.
    if (fadeVolume_.IsActive()) {
        fadeVolume_.Update(elapsedMs);
        if (!fadeVolume_.IsActive()) {
            if (fadeVolume_.GetTarget() == 0.0f && (GetState() & kSoundStopping)) {
                // Stopped during a pause fade: paused tracks would never finish ending.
                for (std::int32_t i = 0; i < GetTrackCount(); ++i) tracks_[i]->Stop(0);
            } else if (fadeVolume_.GetTarget() == 0.0f) {
                // The fade-out is over, so the tracks are really paused now. The other ramps are
                // held only at this point and kept moving during the fade.
                SetState(GetState() | kSoundPaused);
                for (std::int32_t i = 0; i < GetTrackCount(); ++i) tracks_[i]->SetVolume(0.0f);
                PauseRamps();
                for (std::int32_t i = 0; i < GetTrackCount(); ++i) tracks_[i]->Pause();
            } else {
                SendVolume();
            }
        } else {
            SendVolume();
        }
    }
    // 4. Sub, level and main volume.
    const bool moved = subVolume_.IsActive() || levelVolume_.IsActive() || volume_.IsActive();
    // The activity was read before this step because a ramp that ends here is no longer active
    // afterwards, yet its last value must still be sent.
    subVolume_.Update(elapsedMs), levelVolume_.Update(elapsedMs), volume_.Update(elapsedMs);
    if (moved) {
        SendVolume();
        // The stop fade ends at a main volume of 0 even when another factor is not finite
        // (a bank's header volume, say), whose product would never read 0.
        if ((volume_.GetValue() == 0.0f || GetEffectiveVolume() == 0.0f) && (GetState() & kSoundStopping))
            for (std::int32_t i = 0; i < GetTrackCount(); ++i) tracks_[i]->Stop(0);
    }
    // 5-7. Pitch, pan offset, control value.
    if (pitch_.IsActive()) {
        pitch_.Update(elapsedMs);
        SendPitch();
    }
    if (panOffset_.IsActive()) {
        panOffset_.Update(elapsedMs);
        for (std::int32_t i = 0; i < GetTrackCount(); ++i) tracks_[i]->SetPanOffsetX(panOffset_.GetValue());
    }
    if (control_.IsActive()) {
        control_.Update(elapsedMs);
        ApplyControlValue(control_.GetValue());
    }
    // 8-9. Finished tracks leave; a looping type-1 sound takes new ones.
    RemoveFinishedTracks();
    // A loop count of 3 reloads the tracks twice, going 3, 2, 1, so the sound plays three times in
    // all. A stopping sound takes no new tracks.
    if (GetTrackCount() == 0 && loopCount_ >= 2 && !(GetState() & kSoundStopping)) {
        if (header_[3] == 1) {
            // Counted before the tracks are acquired. If that fails, the sound has no tracks and
            // this Update returns false.
            --loopCount_;
            Track* fresh[kMaxTracks] = {};
            const std::int32_t want = std::min<std::int32_t>(std::max<std::int32_t>(header_[0], 1), kMaxTracks);
            if (container_ && container_->AcquireTracks(want, fresh, false)) {
                for (std::int32_t i = 0; i < want; ++i) tracks_[i] = fresh[i];
                // SetUpTracks walks the current track count, so the count has to be in place
                // first.
                trackCount_.store(want);
                SetUpTracks(true);
                PrepareTracks();
            } else {
                SdLog(2, "[sd][driver] not empty tracks ignore sound loop");
            }
        } else {
            SdLog(2, "[sd][driver] not support sound loop!!! [type:%d]", header_[3]);
            // Clearing the count keeps the message from being repeated.
            loopCount_ = 0;
        }
    }
    return GetTrackCount() > 0;
}

// Valid indexes end at the entries TakeRecord kept, which can be fewer than the record states;
// others read as 0.
std::uint8_t RootSound::GetParameterNumber(std::int32_t index) const {
    return index >= 0 && index < parameterCount_ ? parameterNumbers_[index] : 0;
}

float RootSound::GetParameterValue(std::int32_t index) const {
    return index >= 0 && index < parameterCount_ ? parameterValues_[index] : 0.0f;
}

}  // namespace Varn::Kiva::Engine::Sd::Driver

namespace Varn::Kiva::Engine::Sd::Driver {

namespace {

// The test is the upper half of a condition code, already masked in place. An unknown test counts
// as not met.
template <typename T>
bool Compare(T value, T operand, std::uint32_t test) {
    switch (test) {
        case 0x00: return value >= operand;
        case 0x10: return value > operand;
        case 0x20: return value < operand;
        case 0x30: return value <= operand;
        case 0x40: return value == operand;
        case 0x50: return value != operand;
        default: return false;
    }
}

}  // namespace

// The uses of external banks are counted only after PrepareKind has succeeded, so a failed
// creation adds none.
bool RootSound::OnCreated() {
    if (!PrepareKind()) return false;
    ChangeExternalUse(1);
    return true;
}

// With a positive delta it takes a snapshot of the external banks, and the release works from that
// same snapshot. The count is cleared after a release, so a second one does nothing. Banks that
// cannot be found by number are passed over.
void RootSound::ChangeExternalUse(std::int32_t delta) {
    SoundDriver* driver = GetSoundDriver();
    if (!driver) return;
    // Only the banks counted at creation are given back: the record may be filled later.
    if (delta > 0) {
        countedCount_ = std::min<std::uint8_t>(voices_.externalCount, 4);
        std::memcpy(counted_, voices_.externalBanks, sizeof counted_);
    }
    for (std::int32_t i = 0; i < countedCount_; ++i)
        if (Bank* b = driver->FindBankByNumber(counted_[i])) b->AddUse(delta);
    if (delta < 0) countedCount_ = 0;
}

// Looks at the present external list, not at the snapshot used for counting.
bool RootSound::UsesBank(const Bank* bank) const {
    if (!bank) return false;
    if (bank == bank_) return true;
    SoundDriver* driver = GetSoundDriver();
    if (!driver) return false;
    for (std::int32_t i = 0; i < voices_.externalCount && i < 4; ++i)
        if (driver->FindBankByNumber(voices_.externalBanks[i]) == bank) return true;
    return false;
}

// Tests only what the flag byte at 2 asks for: bit 0 the attribute at 0, bit 1 the label between
// the words at 4 and 8, both ends included, bit 4 the user data, where 0 never matches. With none
// of these set the sound matches. It resets matchCount, so it must run before MatchExtraCondition.
bool RootSound::MatchMainCondition(const std::uint8_t* condition, std::uint64_t userData) {
    matchCount = 0;
    const std::uint8_t flags = condition[2];
    if ((flags & 1) && (attributeId_ < 0 || std::uint32_t(attributeId_) != Read16(condition))) return false;
    if (flags & 2) {
        const std::uint32_t label = std::uint32_t(GetLabelNumber());
        if (label < Read32(condition + 4) || label > Read32(condition + 8)) return false;
    }
    if ((flags & 0x10) && (userData == 0 || userData != userData_)) return false;
    matchCount = 1;
    return true;
}

// Evaluates up to two terms on a sound that passed the main condition. The low half of a code
// picks the quantity and the high half the comparison: 0x21 with operand 500 means played for less
// than 500 ms. A match raises matchCount further.
bool RootSound::MatchExtraCondition(const std::uint8_t* condition, std::int32_t mainCount, std::int32_t newPriority,
                                    std::uint64_t userData) {
    const std::uint8_t terms = condition[3];
    if (matchCount == 0 || terms == 0) return false;
    auto term = [&](std::uint8_t code, const std::uint8_t* operandAt) {
        const std::uint32_t test = code & 0xF0u;
        const std::int32_t intOperand = std::int32_t(Read32(operandAt));
        const float floatOperand = ReadFloat(operandAt);
        switch (code & 0x0F) {
            case 0: return true;
            // Turns ticks back into milliseconds: 150000 ticks are 500 ms.
            case 1: return Compare(std::int32_t(double(elapsedTicks_) / 300000.0 * 1000.0), intOperand, test);
            case 2: return Compare(volume_.GetValue(), floatOperand, test);
            case 3: return Compare(panOffset_.GetCurrent(), floatOperand, test);
            case 4: return Compare(mainCount, intOperand, test);
            // The difference is signed: priority 5 against a newcomer of 3 compares as 2, the
            // reverse as -2.
            case 5: return Compare(GetPriority() - newPriority, intOperand, test);
            case 6:
                return userData != 0 && Compare(std::uint32_t(userData_), std::uint32_t(userData), test);
            default: return false;
        }
    };
    bool result = term(condition[0], condition + 4);
    if (terms >= 2) {
        const bool second = term(condition[1], condition + 8);
        // Byte 2 joins the terms: 0 needs both, 1 needs either, and with other values the second
        // alone decides.
        switch (condition[2]) {
            case 0: result = result && second; break;
            case 1: result = result || second; break;
            default: result = second; break;
        }
    }
    if (result) ++matchCount;
    return result;
}

// Estimates the most voices of each format needed at one time. For every note span it counts the
// other tracks that have a span of the same format overlapping it, each track at most once. A
// false return can leave out partly filled.
bool RootSound::GetMaxUseVoice(VoiceRequirement& out, std::int32_t marginMs) {
    out = VoiceRequirement{};
    const std::int32_t n = GetTrackCount();
    for (std::int32_t i = 0; i < n; ++i) {
        if (tracks_[i]->IsDone()) return false;
        TrackData::NoteSpan s;
        for (bool first = true; tracks_[i]->NextNoteSpan(s, first); first = false) {
            // The margin extends the end of a span, so notes that follow closely count as
            // overlapping. The sum is made in 64 bits to keep it from overflowing.
            const std::int64_t sEnd = std::int64_t(s.end) + marginMs;
            std::int64_t runStart = s.start, runEnd = sEnd;
            std::int32_t count = 1;
            for (std::int32_t k = 0; k < n; ++k) {
                if (k == i) continue;
                TrackData::NoteSpan t;
                for (bool firstT = true; tracks_[k]->NextNoteSpan(t, firstT); firstT = false) {
                    const std::int64_t tEnd = std::int64_t(t.end) + marginMs;
                    if (t.format == s.format && tEnd >= runStart && t.start <= runEnd) {
                        ++count;
                        // Narrows the window to the part shared so far, so all counted spans have
                        // a common moment. With spans 0-100, 50-150 and 120-200 and no margin, the
                        // first two leave 50-100, the third misses it, and the count is 2.
                        runStart = std::max<std::int64_t>(runStart, t.start);
                        runEnd = std::min<std::int64_t>(runEnd, tEnd);
                        break;
                    }
                }
            }
            const std::uint8_t c = std::uint8_t(std::min(count, 255));
            switch (s.format) {
                case 12: out.adpcm = std::max(out.adpcm, c); break;
                case 6: out.ogg = std::max(out.ogg, c); break;
                case 0:
                case 1: out.pcm = std::max(out.pcm, c); break;
                default:
                    SdLog(2, "[sd][driver]GetMaxUseVoice function error unkhown format!!");
                    return false;
            }
            if (s.externalBank >= 0) {
                bool known = false;
                // Each external bank is listed once, and at most four are kept.
                for (std::int32_t b = 0; b < out.externalCount; ++b) known |= out.externalBanks[b] == s.externalBank;
                if (!known && out.externalCount < 4) out.externalBanks[out.externalCount++] = std::int16_t(s.externalBank);
            }
        }
    }
    return true;
}

// Layered sounds are left out because ApplyControlValue sets their output matrix.
void RootSound::SetSurroundVolume(const float* levels) {
    if ((Flags() & (1u << 3)) || layered_) return;
    for (std::int32_t i = 0; i < GetTrackCount(); ++i) tracks_[i]->SetSurroundVolume(levels);
}

void RootSound::SetPosition(const float position[4]) {
    if ((Flags() & (1u << 3)) || IsVolumeLocked()) return;
    std::memcpy(position_, position, sizeof position_);
    for (std::int32_t i = 0; i < GetTrackCount(); ++i) tracks_[i]->SetPosition(position_);
}

void RootSound::GetPosition(float out[4]) const {
    std::memcpy(out, position_, sizeof position_);
}

void RootSound::SetFilterParameter(float value) {
    filter_ = value;
    for (std::int32_t i = 0; i < GetTrackCount(); ++i) tracks_[i]->SetFilterParameter(value);
}

// The level is not stored in the sound; it reaches only the tracks present now.
void RootSound::SetSendLevel(float value, std::int32_t index, std::uint32_t timeWord) {
    if (GetState() & kSoundStopping) return;
    for (std::int32_t i = 0; i < GetTrackCount(); ++i) tracks_[i]->SetSendLevel(value, index, timeWord);
}

void RootSound::SetLayoutPitch(float value) {
    layoutPitch_ = value;
    SendPitch();
}

void RootSound::Set3DParameters(float panOffset, float spread, const std::uint32_t record[4]) {
    if (Flags() & (1u << 3)) return;
    for (std::int32_t i = 0; i < GetTrackCount(); ++i) tracks_[i]->Set3DParameters(panOffset, spread, record);
}

// Shares fadeVolume_ with the pause fades, so a fade that ends at 0 also pauses the sound in
// Update. With from equal to to, only the value is set, and the tracks get it with the next volume
// sent.
void RootSound::FadeVolume(float from, float to, std::uint32_t timeWord) {
    fadeVolume_.Set(from);
    if (from != to) fadeVolume_.MoveTo(to, timeWord);
}

void RootSound::CancelLoop() {
    // Only a looping stream sound can leave its loop.
    if (IsLooping() && IsStreamSound()) return;
    SdLog(2, "[SD][DRIVER] ループ付きストリーミング以外はループキャンセルできません");
}

// Has an answer only for a sound with exactly one track that holds a voice; otherwise it is 0.
std::int32_t RootSound::GetChannelCount() const {
    if (GetTrackCount() != 1 || !tracks_[0]->GetVoice()) return 0;
    return tracks_[0]->GetVoice()->GetChannelCount();
}

// The tracks play side by side, so the longest one gives the length; with no tracks it is 0.
float RootSound::GetTimeLength() const {
    float longest = 0.0f;
    for (std::int32_t i = 0; i < GetTrackCount(); ++i) longest = std::max(longest, tracks_[i]->ComputeTrackLength());
    return longest;
}

}  // namespace Varn::Kiva::Engine::Sd::Driver
