/*
 * Plays one track of a sound by running its command stream over time and passing the resulting
 * volume, pitch and pan to a pooled voice and, if there is one, a linked sound. An owner attaches
 * the track, gives it track and audio data, may seek, and then prepares it; Update does the rest
 * until Stop leads through Ending to Stopped. The state decides which calls are accepted, and a
 * track that cannot get a voice or its data becomes a Zombie, which Update ignores. Ramped values
 * are combined in ComputeVolume and ComputePitch, so setters, commands and ramps reach the voice
 * by one path.
 */
#include <Kiva/Engine/Sd/Driver/DriverServices.h>
#include <Kiva/Engine/Sd/Driver/Bank.h>
#include <Kiva/Engine/Sd/Driver/SoundDriver.h>
#include <Kiva/Engine/Sd/Driver/SoundEnvironment.h>
#include <Kiva/Engine/Sd/Driver/Track.h>
#include <Kiva/Engine/Sd/Driver/VoicePool.h>
#include <Kiva/Engine/Sd/Driver/XA2/AudioXA2.h>
#include <Kiva/Engine/Sd/Driver/XA2/VoiceXA2.h>
#include <Kiva/Engine/Sd/SdLog.h>

#include <algorithm>
#include <cmath>

namespace Varn::Kiva::Engine::Sd::Driver {
namespace {

// Shared by all tracks. While it is null, the linked sound calls do nothing.
LinkedSoundAccess* gLinked = nullptr;

// A time word holds more than the duration; only the duration bits decide whether a change is a
// ramp or takes effect at once.
bool Moving(std::uint32_t timeWord) {
    return (timeWord & DynamicValue::kDurationMask) != 0;
}

}  // namespace

void SetLinkedSoundAccess(LinkedSoundAccess* access) {
    gLinked = access;
}

Track::Track() = default;

Track::~Track() {
    if (voice_) VoicePool::Release(voice_);
}

// Logs a call made in the wrong state and hands the result back. It does not stop the program: the
// caller has to return by itself.
bool Track::Precondition(bool ok, const char* call) const {
    if (!ok) SdLog(1, "[Sd][Track] assertion: %s called in state %u (track %u)", call, std::uint32_t(state_), number_);
    return ok;
}

// ---- lifecycle ----

void Track::Initialize(std::uint32_t number, bool reservedForStreams) {
    number_ = number;
    voice_ = nullptr;
    reservedForStreams_ = reservedForStreams;
}

void Track::Reserve() {
    if (Precondition(state_ == TrackState::Idle, "Reserve")) state_ = TrackState::Reserved;
}

void Track::Unreserve() {
    state_ = TrackState::Idle;
}

void Track::Attach(ITrackOwner* owner, std::int32_t sdindex) {
    if (!Precondition(owner && (IsFree() || state_ == TrackState::Reserved), "Attach")) return;
    owner_ = owner;
    sdindex_ = sdindex;
    // Reserved has to become Idle here, because Seek and SetStreamAudioDataEx accept only an Idle
    // track.
    if (state_ == TrackState::Reserved) state_ = TrackState::Idle;
    voice_ = VoicePool::Acquire();
    if (voice_) {
        voice_->SetOwner(this);
        const bool reverb = owner_->IsReverbSendEnabled();
        dry_ = reverb ? 0.5f : 1.0f;
        wet_ = reverb ? 0.5f : 0.0f;
    } else {
        // Without a voice the track keeps its owner but is never updated; it leaves this state
        // through Stop or Detach.
        state_ = TrackState::Zombie;
    }
    // Comes after owner_ is set, since RecomputeFactors leaves the factors alone without an owner.
    RefreshVolumeAndPitch();
}

void Track::SetTrackData(const std::uint8_t* data, const std::uint8_t* end, std::uint32_t number) {
    // A negative position and no wait mean that no stream is being read; replacing the data under
    // a running reader would leave its position pointing into the old stream.
    if (!Precondition(position_ < 0 && wait_ == 0, "SetTrackData")) return;
    if (!data) SdLog(2, "[SD][DRIVER][Track#SetTrackData] TrackData is NULL. SoundNumber[%d]", GetLabelNumber());
    number_ = number;
    stream_ = TrackData::MakeStream(data, end);
}

void Track::Prepare() {
    if (state_ == TrackState::Ending || state_ == TrackState::Stopped || state_ == TrackState::Zombie) return;
    // Seek has already checked the version and moved the reader forward, so a sought track only
    // becomes Ready. A track that fails the check goes to Ending, and Update then winds it down.
    if (state_ == TrackState::Seeking) {
        state_ = TrackState::Ready;
        return;
    }
    state_ = CheckVersion() ? TrackState::Ready : TrackState::Ending;
}

bool Track::SetAudioData(const std::uint8_t* entry, const std::uint8_t* imageEnd, bool flagA, bool flagB) {
    if (!Precondition(state_ != TrackState::Ending && state_ != TrackState::Stopped, "SetAudioData")) return false;
    if (!entry || !voice_) return false;
    // The format is the four-byte word at offset 12, hence the 16 bytes needed. Only the first
    // entry after a reset sets it, as -1 means not known yet; memcpy reads it at any alignment.
    if (audioFormat_ == -1 && imageEnd && imageEnd - entry >= 16) {
        std::int32_t format;
        std::memcpy(&format, entry + 12, 4);
        audioFormat_ = format;
    }
    return voice_->SetAudioData(entry, imageEnd, flagA, flagB);
}

bool Track::SetStreamAudioDataEx(IStreamRing* ring) {
    if (!Precondition(state_ == TrackState::Idle, "SetStreamAudioDataEx")) return false;
    if (voice_ && voice_->SetStreamData(ring)) return true;
    // A stream that cannot be set up leaves nothing to play, so the track is put out of use here
    // instead of failing later in Update.
    state_ = TrackState::Zombie;
    SdLog(2, "[SD][DRIVER][Track#SetStreamAudioDataEx] Track#SetStreamAudioData is failed. audio play was canceled");
    return false;
}

void Track::ClearReader() {
    // Position -1 means that no stream is being read, and loop depth -1 that no loop is open; 0
    // would be a real value for both.
    position_ = -1;
    loopDepth_ = -1;
    wait_ = 0;
    stream_ = TrackData::Stream{};
    for (LoopEntry& e : loops_) e = LoopEntry{};
}

void Track::EnterStopped() {
    state_ = TrackState::Stopped;
    ClearReader();
    // A track detached while still Ending arrives here without an owner. Nobody will collect it,
    // so it resets itself and is Idle again. The state must already be Stopped, or ResetAll would
    // refuse.
    if (!owner_) ResetAll();
}

void Track::ClearCommands() {
    if (!Precondition(state_ == TrackState::Idle || state_ == TrackState::Stopped || state_ == TrackState::Zombie ||
                          state_ == TrackState::Reserved,
                      "ClearCommands"))
        return;
    ClearReader();
    state_ = TrackState::Idle;
}

// Besides the playback parameters this clears what ResetParameters leaves alone: the surround
// levels' flag, the pan offset and the position record.
void Track::ResetAll() {
    if (!Precondition(state_ == TrackState::Idle || state_ == TrackState::Stopped || state_ == TrackState::Zombie,
                      "ResetAll"))
        return;
    ClearReader();
    state_ = TrackState::Idle;
    hasSurround_ = false;
    volume_.Reset(1.0f);
    envelope_.Reset(1.0f);
    pitch_.Reset(1.0f);
    panX_.Reset(0.0f);
    panY_.Reset(0.0f);
    panOffsetX_ = 0.0f;
    positionRecord_[0] = positionRecord_[1] = positionRecord_[2] = 0.0f;
    ResetParameters();
}

void Track::ResetParameters() {
    volume_.Set(1.0f);
    envelope_.Set(1.0f);
    pitch_.Set(1.0f);
    panX_.Set(0.0f);
    panY_.Set(0.0f);
    volumeRandom_ = volumeScaleA_ = volumeScaleB_ = 1.0f;
    pitchRandom_ = pitchFactorA_ = pitchFactorB_ = 1.0f;
    volumeScale_ = pitchScale_ = timeScale_ = 1.0f;
    volumeFactor_ = pitchFactor_ = 1.0f;
    panRandom_ = 0.0f;
    panOffset3D_ = spread_ = 0.0f;
    std::fill(std::begin(panRecord_), std::end(panRecord_), 0u);
    pitchBend_.Set(1.0f);
    layerRequested_ = layerApplied_ = 0;
    layerTransition_ = voiceStarted_ = false;
    tie_ = newNoteDue_ = attackRunning_ = waitingForEnd_ = floatWaits_ = false;
    pitchBendResetDue_ = true;
    selectAudio_ = -1;
    volumeCurve_ = speakerCurves_ = 0;
    glide_ = attack_ = decay_ = release_ = 0;
    sustain_ = 1.0f;
    fraction_ = 0.0f;
    audioFormat_ = -1;
    dry_ = 1.0f;
    wet_ = owner_ && owner_->IsReverbSendEnabled() ? 1.0f : 0.0f;
    if (voice_) voice_->ResetSettings();
}

void Track::Detach() {
    if (!Precondition(owner_ && state_ != TrackState::Reserved, "Detach")) return;
    // Stopping comes first, while owner and voice are still there. An Idle track is Stopped after
    // this and gets reset below; a Playing one is Ending, skips the reset and is finished by a
    // later Update through EnterStopped.
    Stop(0);
    sdindex_ = -1;
    owner_ = nullptr;
    seekOffset_ = 0;
    ClearReader();
    if (state_ == TrackState::Idle || state_ == TrackState::Stopped || state_ == TrackState::Zombie) ResetAll();
    if (voice_) VoicePool::Release(voice_);
    voice_ = nullptr;
    // The linked sound is stopped before its controller is emptied, because LinkedStop does
    // nothing with an empty one.
    LinkedStop();
    linked_ = SoundController{};
}

// Gives the current voice back to the pool and goes on with another, carrying the modulators over.
// They have to be read before the release. If the pool has none left, the track becomes a Zombie,
// which callers must not overwrite.
void Track::SwapVoice() {
    if (!voice_) return;
    Modulator mods[4];
    voice_->GetModulators(mods);
    VoicePool::Release(voice_);
    voice_ = VoicePool::Acquire();
    if (!voice_) {
        state_ = TrackState::Zombie;
        StopReading();
        return;
    }
    voice_->SetOwner(this);
    voice_->SetModulators(mods);
}

void Track::KeyOffVoice() {
    if (voice_) voice_->KeyOff();
}

// ---- update ----

void Track::Update(std::int32_t elapsedMs) {
    if (state_ != TrackState::Ready && state_ != TrackState::Playing && state_ != TrackState::Ending) return;
    if (paused_) return;
    // The exchange takes the marker and clears it in one step, so one set by another thread
    // meanwhile is kept for the next update.
    if (markerSeen_.exchange(false)) ApplyLayerMode(false);
    if (state_ == TrackState::Ending) {
        // A stop fade still running keeps the voice sounding until the volume reaches 0.
        if (!VoicePool::IsReleasing(this) && !LinkedPlaying() && volume_.GetRemaining() == 0) {
            StopReading();
            EnterStopped();
            return;
        }
    }
    // Pending starts are carried out before the commands run, so a note that becomes pending
    // further down starts with the next update. The flag is cleared even if the voice cannot seek:
    // the start is not tried again.
    if (voiceStartPending_) {
        if (seekOffset_ >= 1) {
            if (voice_ && voice_->Seek(seekOffset_)) {
                state_ = TrackState::Playing;
                PlayVoice();
                voiceStarted_ = true;
            } else {
                SdLog(2, "voice seek failed!!");
            }
        } else {
            state_ = TrackState::Playing;
            PlayVoice();
            voiceStarted_ = true;
        }
        voiceStartPending_ = false;
    }
    if (linkedStartPending_) {
        // The linked sound starts from the same offset as the voice, which keeps the two in step
        // after a seek.
        LinkedPlay(seekOffset_ >= 1 ? seekOffset_ : 0);
        linkedStartPending_ = false;
    }
    // Only the commands follow the time scale: with 16 ms elapsed and a scale of 0.5 they advance
    // 8 ms, while the ramps below advance the full 16.
    RunCommands(float(elapsedMs) * timeScale_, false);

    bool volumeChanged = false;
    if (volume_.IsActive()) volume_.Update(elapsedMs), volumeChanged = true;
    if (envelope_.IsActive()) {
        envelope_.Update(elapsedMs);
        volumeChanged = true;
    } else if (attackRunning_) {
        // The attack ramp has run out: the envelope moves to the sustain level over the decay
        // time, or jumps there without one. Both values are used up here, so the next note does
        // not inherit them.
        attackRunning_ = false;
        if (decay_) {
            envelope_.MoveTo(sustain_, decay_);
            envelope_.Update(elapsedMs);
        } else {
            envelope_.Set(sustain_);
        }
        decay_ = 0;
        sustain_ = 1.0f;
        volumeChanged = true;
    }
    if (volumeChanged) {
        SendVolume();
        // A stop fade has reached silence. The voice is keyed off and exchanged now; the Ending
        // branch above closes the track in a later update, once no released voice or linked sound
        // is left.
        if (state_ == TrackState::Ending && volume_.GetValue() <= 0.0f) {
            KeyOffVoice();
            SwapVoice();
            LinkedStop();
        }
    }
    bool pitchChanged = false;
    if (pitch_.IsActive()) pitch_.Update(elapsedMs), pitchChanged = true;
    if (pitchBend_.IsActive()) pitchBend_.Update(elapsedMs), pitchChanged = true;
    if (pitchChanged) SendPitch();
    if (panX_.IsActive()) panX_.Update(elapsedMs), UpdatePanning();
    if (panY_.IsActive()) panY_.Update(elapsedMs), UpdatePanning();
    if (voice_) voice_->Update(elapsedMs);
}

void Track::UpdateFrame(std::int32_t elapsedMs) {
    (void)elapsedMs;
    if (voice_) voice_->UpdateFrame();
}

// ---- stop, pause, seek ----

void Track::Stop(std::uint32_t fadeTime) {
    paused_ = false;
    // A paused track's ramps are held; a fade must run to end the track.
    for (DynamicValue* v : {&volume_, &envelope_, &pitch_, &panX_, &panY_}) v->Release();
    switch (state_) {
        case TrackState::Ready:
            KeyOffVoice();
            LinkedStop();
            StopReading();
            volume_.Set(volume_.GetEasedValue());  // nothing sounds yet: no move holds the end
            state_ = TrackState::Ending;
            return;
        case TrackState::Playing:
        case TrackState::Ending:
            // A fade needs a duration and something to fade from. At volume 0 the track takes the
            // immediate path, as there is nothing to hear.
            if (Moving(fadeTime) && volume_.GetValue() != 0.0f) {
                volume_.MoveTo(0.0f, fadeTime);
            } else {
                KeyOffVoice();
                LinkedStop();
                SwapVoice();
                // A volume move of the stream's own would otherwise hold the ending open.
                volume_.Set(volume_.GetEasedValue());
            }
            // SwapVoice may just have made the track a Zombie for want of a voice; that state has
            // to stay.
            if (state_ != TrackState::Zombie) state_ = TrackState::Ending;
            StopReading();
            return;
        case TrackState::Seeking:
            // A sought track has not started its voice yet, so the starts that the seek left
            // pending are dropped and the track stops without passing through Ending.
            voiceStartPending_ = linkedStartPending_ = false;
            [[fallthrough]];
        case TrackState::Idle:
        case TrackState::Zombie:
        case TrackState::Reserved:
            EnterStopped();
            return;
        case TrackState::Stopped:
            return;
    }
}

// Update returns at once while the flag is set, so commands and waits stand still until Resume or
// Stop clears it.
void Track::Pause() {
    paused_ = true;
    for (DynamicValue* v : {&volume_, &envelope_, &pitch_, &panX_, &panY_}) v->Hold();
    if (voice_) voice_->Pause();
    if (gLinked && !linked_.IsEmpty()) gLinked->Pause(linked_);
}

void Track::Resume() {
    paused_ = false;
    for (DynamicValue* v : {&volume_, &envelope_, &pitch_, &panX_, &panY_}) v->Release();
    if (voice_) voice_->Resume();
    if (gLinked && !linked_.IsEmpty()) gLinked->Resume(linked_);
}

// Runs the commands up to ms without sound and works out how far into its audio the current note
// would be. It needs track data and an Idle state, and belongs before Prepare. On success the
// state stays Seeking; the failures past the state check leave Zombie or Ending.
bool Track::Seek(std::int32_t ms, bool keepOffset) {
    if (!stream_.data) {
        SdLog(2, "[Sd][Track] please call Track#SetTrackData before call Track#Seek.  skip this method...");
        state_ = TrackState::Zombie;
        return false;
    }
    if (state_ == TrackState::Zombie) {
        SdLog(2, "[Sd][Track#Seek] state is zombie. may be failed data setting(ex. SetAudioData).");
        return false;
    }
    if (!Precondition(state_ == TrackState::Idle, "Seek")) return false;
    state_ = TrackState::Seeking;
    if (!CheckVersion()) {
        state_ = TrackState::Ending;
        return false;
    }
    std::int64_t remaining = ms;
    double offset = 0.0;
    // Passes that leave no wait while reading (a note that cannot start) end the seek.
    std::int32_t idlePasses = 0;
    while (remaining > 0) {
        if (position_ < 0) {
            // The commands are over but the owner loops: the time left is added to the audio
            // offset as it is, without the pitch.
            if (owner_ && owner_->IsLooping()) {
                offset += double(remaining);
                break;
            }
            SdLog(2, "[sd][Driver] This track cannot play.(Seek time > Track length)");
            state_ = TrackState::Zombie;
            return false;
        }
        // Zero elapsed time reads commands up to the next wait without using any of it; the loop
        // itself spends the wait below.
        RunCommands(0.0f, true);
        if (state_ == TrackState::Zombie) return false;
        if (wait_ <= 0) {
            if (position_ >= 0 && ++idlePasses > 64) {
                SdLog(2, "[sd][Driver] This track cannot play.(Seek time > Track length)");
                state_ = TrackState::Zombie;
                return false;
            }
            continue;
        }
        idlePasses = 0;
        const std::int32_t w = wait_;
        const std::int32_t step = std::int32_t(std::min<std::int64_t>(remaining, w));
        // The offset counts from the start of the note, not of the track, so a restarted note
        // throws away what was summed before.
        if ((!voiceStartPending_ && !linkedStartPending_) || noteRestartSeen_) {
            offset = 0.0;
            noteRestartSeen_ = false;
        }
        volume_.Advance(std::uint32_t(step));
        panX_.Advance(std::uint32_t(step));
        panY_.Advance(std::uint32_t(step));
        const std::int32_t attackLeft = envelope_.GetRemaining();
        envelope_.Advance(std::uint32_t(step));
        if (attackRunning_ && envelope_.GetRemaining() == 0) {
            attackRunning_ = false;
            if (decay_) {
                envelope_.MoveTo(sustain_, decay_);
                // The step may reach past the end of the attack; the rest belongs to the decay.
                // With 30 ms of attack left and a step of 100 ms, the decay advances by 70.
                if (step > attackLeft) envelope_.Advance(std::uint32_t(step - attackLeft));
            } else {
                envelope_.Set(sustain_);
            }
            decay_ = 0;
            sustain_ = 1.0f;
        }
        // The track's own ending has faded to silence before the seek target, so there is nothing
        // left to start.
        if (state_ == TrackState::Ending && volume_.GetValue() <= 0.0f) {
            state_ = TrackState::Zombie;
            return false;
        }
        // Pitch goes millisecond by millisecond because each one moves the audio by the ratio of
        // that moment: a steady 1.5 over 200 ms adds 300 ms, and a ramp adds its changing values.
        for (std::int32_t i = 0; i < step; ++i) {
            pitch_.Advance(1);
            pitchBend_.Advance(1);
            offset += double(ComputePitch());
        }
        // The target lies inside this wait. Seeking 250 ms over waits of 100 and 200 leaves 150
        // for the second, so 50 ms of it remain for playback.
        if (remaining < w) {
            wait_ = std::int32_t(w - remaining);
            break;
        }
        wait_ = 0;
        remaining -= w;
    }
    // The loop advanced the ramps without telling the voice, so pitch and pan are sent once at the
    // end.
    SendPitch();
    UpdatePanning();
    // The offset is limited to the 32-bit range and loses its fraction: 0.6 becomes 0, and Update
    // then starts the voice from the beginning. Without keepOffset the stored offset stays as it
    // was.
    if (keepOffset && offset > 0.0) seekOffset_ = std::int32_t(std::min(offset, 2147483647.0));
    return true;
}

// ---- parameters ----

void Track::RecomputeFactors() {
    if (!owner_) return;
    float g = 1.0f;
    const float global = GetGlobalPitch();
    // The global pitch counts only if both the bus and the owner follow it, and only when it slows
    // down. At 0.5 the pitch and the time scale are halved and the volume is multiplied by 0.8; at
    // 2.0 nothing changes.
    if (SoundEnvironment::FollowsGlobalPitch(owner_->GetBusNumber()) && owner_->FollowsGlobalPitch() && global < 1.0f)
        g = global;
    const float d = g < 1.0f ? 0.8f : 1.0f;
    volumeFactor_ = volumeScaleA_ * volumeRandom_ * volumeScaleB_ * d;
    pitchFactor_ = pitchScale_ * pitchRandom_ * pitchFactorA_ * pitchFactorB_ * g;
    timeScale_ = g;
}

float Track::ComputeVolume() const {
    const bool music = owner_ && owner_->UsesVolumeCurve();
    // volumeScale_ is applied after the curve, so 0.5 halves the final level whatever the curve
    // does. Envelope, volume and the other factors go through the curve together.
    return ApplyVolumeCurve(envelope_.GetValue() * volume_.GetValue() * volumeFactor_, music, 0) *
           volumeScale_;
}

float Track::ComputePitch() const {
    return pitchBend_.GetValue() * pitch_.GetValue() * pitchFactor_;
}

void Track::SendVolume() {
    const float v = ComputeVolume();
    if (voice_) voice_->SetVolume(v);
    LinkedVolume(v);
}

void Track::SendPitch() {
    const float p = ComputePitch();
    if (voice_) voice_->SetFrequencyRatio(p);
    LinkedPitch(p);
}

void Track::RefreshVolumeAndPitch() {
    if (IsFree()) return;
    RecomputeFactors();
    SendVolume();
    SendPitch();
}

void Track::SetVolume(float value) {
    // A NaN is replaced by 1.0 and the call goes on, unlike SetVolumeFade, which drops such a
    // value.
    if (std::isnan(value)) {
        SdLog(2, "[SD][DRIVER][XA2] ボリューム値が異常です!!");
        value = 1.0f;
    }
    volume_.SetScale(value);
    SendVolume();
}

void Track::SetVolumeFade(float value, std::uint32_t timeWord) {
    if (!std::isfinite(value)) return;
    volume_.MoveTo(value, timeWord);
    // A ramp is sent by Update as it runs. An immediate change has to be sent here, since Update
    // sends the volume only while a ramp or the envelope moves.
    if (!Moving(timeWord)) SendVolume();
}

void Track::SetPitch(float value) {
    if (!std::isfinite(value)) return;
    pitch_.SetScale(value);
    SendPitch();
}

void Track::SetPitchScale(float value) {
    if (!std::isfinite(value)) return;
    pitchScale_ = value;
    // The scale is part of pitchFactor_, which ComputePitch reads; without the recompute the old
    // product would be sent.
    RecomputeFactors();
    SendPitch();
}

void Track::SetVolumeScale(float value) {
    if (!std::isfinite(value)) return;
    volumeScale_ = value;
    SendVolume();
}

void Track::SetPan(float value, std::uint32_t timeWord) {
    if (!std::isfinite(value)) return;
    panX_.MoveTo(value, timeWord);
    if (!Moving(timeWord)) UpdatePanning();
}

void Track::SetPanOffsetX(float value) {
    if (!std::isfinite(value)) return;
    panOffsetX_ = value;
    UpdatePanning();
}

void Track::SetSendLevel(float value, std::int32_t index, std::uint32_t timeWord) {
    if (index < 0 || index >= 4) return;
    sendLevels_[index] = value;
    if (!Moving(timeWord) && gLinked && !linked_.IsEmpty()) gLinked->SetSendLevel(linked_, index, value);
}

void Track::SetPosition(const float record[4]) {
    if (!record) return;
    // The record affects the linked sound's pan only; the voice gets its pan from UpdatePanning.
    std::copy(record, record + 4, positionRecord_);
    LinkedPan();
}

void Track::Set3DParameters(float panOffsetX, float spread, const std::uint32_t record[4]) {
    panOffset3D_ = panOffsetX;
    spread_ = spread;
    if (record) std::copy(record, record + 4, panRecord_);
    UpdatePanning();
}

void Track::SetSurroundVolume(const float* levels) {
    if (!levels) return;
    std::copy(levels, levels + 8, surround_);
    // Remembered because the levels may come before the voice plays, or the voice may be exchanged
    // later; PlayVoice sends them again after each start.
    hasSurround_ = true;
    if (voice_) voice_->SetSurroundVolume(levels);
}

void Track::PlayVoice() {
    if (!voice_) return;
    voice_->Play();
    if (hasSurround_) voice_->SetSurroundVolume(surround_);
}

void Track::SetOutputMatrix(std::int32_t sourceChannels, const float* levels) {
    if (voice_) voice_->SetOutputMatrix(sourceChannels, levels);
}

void Track::SetFilterParameter(float value) {
    if (voice_) voice_->SetFilterParameter(value);
}

void Track::UpdatePanning() {
    if (state_ == TrackState::Stopped || state_ == TrackState::Zombie || !owner_) return;
    if (owner_->HasPanFlag()) panRecord_[3] |= 4u;
    if (owner_->GetRequestMark() != 0) {
        const float one = 1.0f;
        // The record is an array of 32-bit words in which this one carries a float, so the bit
        // pattern of 1.0 is copied instead of the number being converted to 1.
        std::memcpy(&panRecord_[1], &one, 4);
    }
    // Bit 4 lets a four- or eight-channel voice feed the side pair; the bus surround encoder
    // makes that pair itself, so it is asked for only while the encoder is off.
    panRecord_[3] &= ~16u;
    const ILayoutHost* layout = GetLayoutHost();
    if (layout && layout->GetListenerPanMode() == 2) {
        const SoundDriver* driver = GetSoundDriver();
        if (!driver || !driver->IsBusProLogicEnabled()) panRecord_[3] |= 16u;
    }
    const std::uint8_t type = owner_->GetSoundType();
    // Sounds of these two types get no panning from here, though the record above has been brought
    // up to date.
    if (type == 6 || type == 11 || !voice_) return;
    // These sounds are centred: every pan part and the spread are 0, and only the record is passed
    // on.
    if (type == 8 || type == 10 || (owner_->CentresUnderProLogic() && IsProLogicEncodingEnabled())) {
        voice_->SetPanning(0.0f, 0.0f, 0.0f, panRecord_);
        return;
    }
    voice_->SetPanning(panX_.GetValue() + panOffsetX_ + panOffset3D_ + panRandom_, panY_.GetValue(), spread_,
                       panRecord_);
}

// ---- layer modes and curves ----

void Track::ApplyLayerMode(bool immediate) {
    float a = 0.0f, b = 0.0f, c = 0.0f;
    if (layerRequested_ != layerApplied_ || immediate) {
        layerApplied_ = layerRequested_;
        if (layerApplied_ == 0) a = 1.0f;
        else if (layerApplied_ != 3) b = 1.0f;
        if (layerApplied_ == 2) {
            layerTransition_ = true;
        } else {
            c = immediate ? 0.0f : 1.0f;
            layerTransition_ = !immediate;
        }
    } else if (layerTransition_) {
        layerTransition_ = false;
        if (layerApplied_ == 0) a = 1.0f;
        else if (layerApplied_ == 1) b = 1.0f;
        else if (layerApplied_ == 2 && owner_) owner_->Stop(0);
    } else {
        return;
    }
    if (!voice_) return;
    const std::int32_t channels = std::clamp(voice_->GetChannelCount(), 0, 8);
    const std::int32_t outputs = std::clamp(XA2::AudioXA2::GetDeviceChannels(), 1, 8);
    // The matrix fills the rows of outputs 0 and 1, so a device with one output is left as it is.
    if (channels < 1 || outputs < 2) return;
    float levels[8 * 8] = {};
    const float gain[3] = {a, b, c};
    // Destination-major, as the voice takes its matrix: left from even channels, right from odd.
    for (std::int32_t pair = 0; pair < 3 && 2 * pair + 1 < channels; ++pair) {
        // Only a six-channel voice has the third pair used for the change. There, pair 2 sets
        // entry 4 in the left row and entry 6 + 5 = 11 in the right.
        if (pair == 2 && channels != 6) break;
        levels[0 * channels + 2 * pair] = gain[pair];
        levels[1 * channels + 2 * pair + 1] = gain[pair];
    }
    voice_->SetOutputMatrix(channels, levels);
}

void Track::EvaluateCurves(float controlValue) {
    TrackData::Curve curve;
    // The stored value is the curve's offset plus 1, so that 0 can mean no curve; speakerCurves_
    // works the same way.
    if (volumeCurve_ && TrackData::ReadCurve(stream_, std::uint32_t(volumeCurve_ - 1), &curve, nullptr)) {
        volumeScale_ = TrackData::EvaluateCurve(curve, controlValue);
        SendVolume();
    }
    if (!speakerCurves_ || !voice_) return;
    const std::uint32_t set = std::uint32_t(speakerCurves_ - 1);
    if (!stream_.Fits(set, 6)) return;
    const std::int32_t count = std::min<std::int32_t>(stream_.I16(set + 4), TrackData::kMaxSpeakerCurves);
    const std::int32_t outputs = std::clamp(XA2::AudioXA2::GetDeviceChannels(), 1, 8);
    float levels[8 * 8] = {};
    // The set's header gives the distance to the first curve at byte 2 and the number of curves at
    // byte 4. ReadCurve then moves the offset on from one curve to the next.
    std::uint32_t at = set + std::uint32_t(stream_.I16(set + 2));
    for (std::int32_t i = 0; i < count; ++i) {
        // A curve that cannot be read ends the call before anything is sent, so the voice keeps
        // its former matrix.
        if (!TrackData::ReadCurve(stream_, at, &curve, &at)) return;
        const float level = TrackData::EvaluateCurve(curve, controlValue);
        // Front and rear pairs of a six-output layout, as far as the device has them.
        for (std::int32_t o : {0, 1, 4, 5})
            if (o < outputs) levels[o * count + i] = level;
    }
    voice_->SetOutputMatrix(count, levels);
}

// ---- queries ----

XA2::FilterXA2* Track::GetFilterEffect() const {
    if (!owner_ || !voice_) return nullptr;
    // The cast is not checked: it relies on the pool's voices being VoiceXA2 objects.
    return static_cast<XA2::VoiceXA2*>(voice_)->GetFilterEffect();
}

std::int32_t Track::GetLabelNumber() const {
    return owner_ ? owner_->GetLabelNumber() : -1;
}

std::int32_t Track::GetBusNumber() const {
    if (owner_) return owner_->GetBusNumber();
    SdLog(2, "[SD][DRIVER] Bus routing -> Master (Track is detached)");
    return 0;
}

std::int32_t Track::GetFilterType() const {
    return owner_ ? owner_->GetFilterType() : 0;
}

void Track::GetFilterParameters(float out[3]) const {
    if (owner_) owner_->GetFilterParameters(out);
    else IVoiceOwner::GetFilterParameters(out);
}

float Track::GetEffectValue() const {
    return owner_ ? owner_->GetEffectValue() : -1.0f;
}

bool Track::CentresUnderProLogic() const {
    return owner_ && owner_->CentresUnderProLogic();
}

void Track::Dump() {
    // The pointer is cut to its low 32 bits to match the %08x field, so on a 64-bit platform it
    // identifies a voice in the log but is not its full address.
    SdLog(2, "[SD][DRIVER] Track num:%u sdindex:%d state:%u voice:0x%08x", number_, sdindex_, std::uint32_t(state_),
          std::uint32_t(reinterpret_cast<std::uintptr_t>(voice_)));
}

// ---- the linked sound ----

void Track::LinkedPlay(std::int32_t offsetMs) {
    if (gLinked && !linked_.IsEmpty()) gLinked->Play(linked_, offsetMs);
}

void Track::LinkedStop() {
    if (gLinked && !linked_.IsEmpty()) gLinked->Stop(linked_, 0);
}

bool Track::LinkedPlaying() const {
    // False without a linked sound, so a missing one cannot hold a track in Ending.
    return gLinked && !linked_.IsEmpty() && gLinked->IsPlaying(linked_);
}

void Track::LinkedVolume(float v) {
    if (gLinked && !linked_.IsEmpty()) gLinked->SetVolume(linked_, v);
}

void Track::LinkedPitch(float v) {
    if (gLinked && !linked_.IsEmpty()) gLinked->SetPitch(linked_, v);
}

void Track::LinkedPan() {
    if (gLinked && !linked_.IsEmpty())
        gLinked->SetPan(linked_, std::clamp(positionRecord_[0] + panX_.GetValue() + panOffsetX_, -1.0f, 1.0f));
}

}  // namespace Varn::Kiva::Engine::Sd::Driver
