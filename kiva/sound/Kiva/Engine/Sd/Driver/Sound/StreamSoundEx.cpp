/*
 * Plays a sound from a stream bank whose data may still be loading when the sound is created.
 * Construction only attaches the tracks; Update calls Prepare, which waits until this sound holds
 * the running, loaded stream, then reads the record and puts the audio on track 0. Play before
 * that only starts the sound's state, and Prepare calls it again when ready. A restart swaps in
 * fresh tracks, waits for the old ones, resets the stream and passes through Prepare again.
 * prepared_ and restartPhase_ carry this progress between updates.
 */
#include <Kiva/Engine/Sd/Driver/Bus.h>
#include <Kiva/Engine/Sd/Driver/IVoice.h>
#include <Kiva/Engine/Sd/Driver/QzbFormat.h>
#include <Kiva/Engine/Sd/Driver/Sound/StreamSoundEx.h>
#include <Kiva/Engine/Sd/Driver/SoundContainer.h>
#include <Kiva/Engine/Sd/Driver/SoundEnvironment.h>
#include <Kiva/Engine/Sd/Driver/StreamBankEx.h>
#include <Kiva/Engine/Sd/Driver/Track.h>
#include <Kiva/Engine/Sd/SdLog.h>

#include <cassert>
#include <cstring>

namespace Varn::Kiva::Engine::Sd::Driver {

// The base gets no record and no set-up, so the header stays zero, and with it the sound type and
// bus number, until Prepare takes the record.
StreamSoundEx::StreamSoundEx(SoundContainer* container, std::int32_t id, Bank* bank, Track* const* tracks,
                             std::int32_t trackCount, std::uint8_t requestOption, std::uint8_t followsGlobalPitch)
    : RootSound(container, id, bank, nullptr, tracks, trackCount, false, requestOption, followsGlobalPitch) {
    assert(bank && bank->GetKind() == Bank::kKindStream && tracks && "a stream sound needs a stream bank and tracks");
    for (std::int32_t i = 0; i < GetTrackCount(); ++i) tracks_[i]->Attach(this, i);
}

StreamSoundEx::~StreamSoundEx() {
    // Tracks retired by an unfinished restart are no longer in tracks_, so they are detached here.
    for (Track*& t : retired_)
        if (t) t->Detach(), t = nullptr;
    StreamBankEx* bank = Stream();
    if (!bank) return;
    // Another sound may hold the stream, so only its owner resets and releases it.
    if (bank->GetStreamOwner() == this) {
        bank->ResetStream();
        bank->ReleaseStream(this);
    }
    if (auto* reader = static_cast<IStreamReaderEx*>(bank->GetStreamReader())) reader->OnReleased();
}

StreamBankEx* StreamSoundEx::Stream() const {
    return bank_ && bank_->GetKind() == Bank::kKindStream ? static_cast<StreamBankEx*>(bank_) : nullptr;
}

std::int32_t StreamSoundEx::Play() {
    if (!prepared_) {
        // Playback begins in the update that prepares the stream.
        Start();
        return kStartPending;
    }
    if (GetSoundType() == 11) SetLayeredMode();
    return RootSound::Play();
}

void StreamSoundEx::SetSurroundVolume(const float* levels) {
    if (GetSoundType() == 11) return;
    RootSound::SetSurroundVolume(levels);
}

void StreamSoundEx::LeaveLoops() {
    for (std::int32_t i = 0; i < GetTrackCount(); ++i)
        if (IVoice* voice = tracks_[i]->GetVoice()) voice->RequestStreamEnd();
}

void StreamSoundEx::CancelLoop() {
    // Remembered because a voice may not exist yet; Prepare applies it once the stream is set up,
    // also after a restart.
    loopCancel_ = 1;
    if (prepared_) LeaveLoops();
}

bool StreamSoundEx::GetStreamBufferState(std::int32_t* buffered, std::int32_t* ringSize) {
    StreamBankEx* bank = Stream();
    if (!bank) return false;
    if (buffered) *buffered = std::int32_t(bank->GetBufferedBytes());
    if (ringSize) *ringSize = std::int32_t(bank->GetRingSize());
    return true;
}

void StreamSoundEx::ApplyControlValue(float v) {
    if (GetSoundType() != 11) {
        RootSound::ApplyControlValue(v);
        return;
    }
    IVoice* first = GetTrackCount() > 0 ? tracks_[0]->GetVoice() : nullptr;
    const std::int32_t channels = first ? first->GetChannelCount() : 0;
    for (std::int32_t i = 0; i < GetTrackCount(); ++i) {
        Track* t = tracks_[i];
        // In this mode only the exact values 0, 1 and 2 switch the layer; anything between leaves
        // the current one.
        if ((Flags() & (1u << 12)) || channels > 4) {
            if (v == 0.0f || v == 1.0f || v == 2.0f) t->SetLayerMode(std::uint32_t(v));
        } else if (channels == 4) {
            // Crossfades two channel pairs: v = 0.25 puts 0.75 in entries 0 and 5 and 0.25 in
            // entries 2 and 7.
            float levels[32] = {1.0f - v, 0.0f, v, 0.0f, 0.0f, 1.0f - v, 0.0f, v};
            t->SetOutputMatrix(4, levels);
        }
    }
}

void StreamSoundEx::Prepare() {
    StreamBankEx* bank = Stream();
    if (!bank || (GetState() & kSoundStopping) || prepared_) return;
    // If any of these fails, the sound stays unprepared and the next Update tries again.
    if (!bank->AcquireStream(this) || !bank->IsRunning() || !bank->IsLoaded()) return;
    const std::uint8_t* record = bank->GetSoundRecord(0);
    if (!record) return;
    TakeRecord(record);
    // Phase 2 means a restart: the sound was already admitted, so its attribute is not applied and
    // it is not added to its bus a second time.
    if (restartPhase_ == 0) {
        // A local copy, because the label range is written into it below; it stays zero when the
        // record has no attribute.
        std::uint8_t attribute[Qzb::kSoundAttributeSize] = {};
        if (const std::uint8_t* own = bank->FindSoundAttribute(record)) std::memcpy(attribute, own, sizeof attribute);
        const std::uint8_t flags = attribute[6];
        if (flags & 0x0C) {
            // The range is the sound itself, or its whole bank.
            const std::uint32_t label = std::uint32_t(GetLabelNumber());
            // Bit 4 wins over bit 8. With bit 8 alone, bank number 12 gives the range 12000 to
            // 12999.
            const std::uint32_t low = (flags & 4) ? label : std::uint32_t(bank->GetBankNumber() * 1000);
            const std::uint32_t high = (flags & 4) ? label : low + 999;
            Qzb::PutU32(attribute + 8, low);
            Qzb::PutU32(attribute + 12, high);
            attribute[6] = std::uint8_t(flags | 2);
        }
        std::int32_t level = 0;
        if (attribute[0] >= 1 && Qzb::U16(attribute + 2) != 0 && container_) {
            std::uint8_t stoppedRandom = 0;
            level = container_->ApplyAttribute(attribute, header_, userData_, &stoppedRandom, this);
            // Checked before the sound joins its bus, so a sound refused here is never added to
            // it.
            if (SoundContainer::OwnActionCode(attribute, level) == 7) {
                Stop(0);
                return;
            }
        }
        if (!SoundEnvironment::CanAcceptSound(std::uint32_t(GetBusNumber()))) {
            Stop(0);
            return;
        }
        if (Bus* bus = SoundEnvironment::GetBus(GetBusNumber()); bus && GetBusNumber() != 0)
            bus->AddSound(SoundController{GetId(), nullptr});
        if (container_) container_->ApplyOwnAction(attribute, level, this);
    }
    restartPhase_ = 0;
    const Qzb::SoundLayout layout = Qzb::LayoutOfSound(record);
    if (header_[0] >= 1) selectedIndex_ = Qzb::U16(record + layout.trackList);
    if (bank->GetVersion() >= 2) {
        float volume;
        std::memcpy(&volume, header_ + 8, 4);
        if (volume != 1.0f) ApplyHeaderVolume();
    }
    if (GetTrackCount() > 0) {
        Track* t = tracks_[0];
        t->SetTrackData(bank->GetTrackData(0), bank->GetImageEnd(), 0);
        t->RefreshVolumeAndPitch();
        t->SetStreamAudioDataEx(bank);
    }
    for (std::int32_t i = 1; i < GetTrackCount(); ++i) tracks_[i]->Stop(0);
    // Must be set before Play, which otherwise only returns kStartPending again.
    prepared_ = 1;
    if (loopCancel_) LeaveLoops();
    if (GetState() & kSoundPlaying) Play();
}

// Runs over several updates: phase 0 replaces the tracks, phase 1 waits for the old ones, phase 2
// leaves the rest to Prepare.
void StreamSoundEx::Restart() {
    StreamBankEx* bank = Stream();
    if (restartPhase_ == 0) {
        Track* fresh[kTrackCount] = {};
        if (container_ && container_->AcquireTracks(kTrackCount, fresh, false)) {
            const std::int32_t n = GetTrackCount();
            for (std::int32_t i = 0; i < kTrackCount; ++i) {
                retired_[i] = i < n ? tracks_[i] : nullptr;
                // The old track is stopped but stays attached until it reports done.
                if (retired_[i]) retired_[i]->Stop(0);
                tracks_[i] = fresh[i];
                fresh[i]->Attach(this, i);
            }
            trackCount_.store(kTrackCount);
        }
        restartPhase_ = 1;
    }
    if (restartPhase_ != 1) return;
    bool waiting = false;
    for (Track*& t : retired_) {
        if (!t) continue;
        if (t->IsDone()) {
            t->Detach();
            t = nullptr;
        } else {
            waiting = true;
        }
    }
    // The stream is reset only after the last retired track is done, so none of them is still
    // playing from it.
    if (waiting) return;
    restartRequest_ = 0;
    restartPhase_ = 2;
    prepared_ = 0;
    if (bank) bank->ResetStream();
}

bool StreamSoundEx::Update(std::int32_t elapsedMs) {
    if (bank_ && !bank_->IsReady()) {
        SdLog(1, "stream data is invalid force stop!!!!!!!!!!");
        Stop(0);
    }
    // Comes before the control value, since the sound type is known only once the record is taken.
    Prepare();
    if (GetSoundType() == 11 && control_.IsActive()) ApplyControlValue(control_.GetValue());
    if (restartRequest_ && prepared_ && !(GetState() & kSoundStopping)) Restart();
    return RootSound::Update(elapsedMs);
}

}  // namespace Varn::Kiva::Engine::Sd::Driver
