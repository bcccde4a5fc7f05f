/*
 * Drives an engine sound from one control value. The tracks before the last two are layers, of
 * which ApplyControlValue makes two neighbours audible at a time; the last two are restarted by
 * Update whenever they are done and the countdown has run out. Positions are reckoned from count_,
 * fixed at construction, while the live track table can shrink, so later accesses go through Slot.
 */
#include <Kiva/Engine/Sd/Driver/Bank.h>
#include <Kiva/Engine/Sd/Driver/QzbFormat.h>
#include <Kiva/Engine/Sd/Driver/Sound/EngineSound.h>

namespace Varn::Kiva::Engine::Sd::Driver {

EngineSound::EngineSound(SoundContainer* container, std::int32_t id, Bank* bank, const std::uint8_t* record,
                         Track* const* tracks, std::int32_t trackCount, std::uint8_t requestOption,
                         std::uint8_t followsGlobalPitch)
    : RootSound(container, id, bank, record, tracks, trackCount, true, requestOption, followsGlobalPitch),
      count_(GetTrackCount()) {
    const std::uint8_t* list = record_ ? record_ + Qzb::LayoutOfSound(record_).trackList : nullptr;
    // k = 1 is the last track and k = 0 the one before it. With a single track only k = 1 has a
    // position, 0.
    for (std::int32_t k = 1; k >= 0; --k) {
        const std::int32_t position = count_ - 2 + k;
        if (position < 0) continue;
        tracks_[position]->SetVolumeFade(1.0f, 0);
        const std::uint8_t* entry = list ? list + 4 * std::size_t(position) : nullptr;
        if (entry && bank_ && entry + 4 <= bank_->GetImageEnd()) audio_[k] = Qzb::U16(entry + 2);
    }
}

Track* EngineSound::Slot(std::int32_t i) const {
    // Finished tracks leave the table; a position past what is left has no track.
    return i >= 0 && i < GetTrackCount() ? tracks_[i] : nullptr;
}

std::int32_t EngineSound::Play() {
    SetControlValue(0.0f, 0);
    return RootSound::Play();
}

// Splits 0..1 into m equal spans, one per neighbouring pair of layers. With 6 tracks there are
// layers 0 to 3 and m = 3; x = 0.5 gives s = 1 and t = 0.5, so layers 1 and 2 both get volume
// 0.75, with pitch about 1.21 and 0.85.
void EngineSound::ApplyControlValue(float x) {
    if (count_ < kMinTracks) return;
    const std::int32_t m = count_ - 3;
    std::int32_t s = std::int32_t(float(m) * x);
    // x = 1 would start a span past the last pair; it becomes the end of the last one, with t = 1
    // and only the top layer audible.
    if (s >= m) s = count_ - 4;
    if (s < 0) s = 0;
    const float w = 1.0f / float(m);
    const float t = (x - float(s) * w) / w;
    for (std::int32_t i = 0; i <= count_ - 3; ++i) {
        Track* track = Slot(i);
        if (!track) continue;
        if (i == s) {
            track->SetVolumeScale(1.0f - t * t);
            track->SetPitchScale(float(1.0 + 0.41421353816986084 * double(t)));
        } else if (i == s + 1) {
            track->SetVolumeScale(1.0f - (1.0f - t) * (1.0f - t));
            track->SetPitchScale(float(0.7071067690849304 + 0.2928932309150696 * double(t)));
        } else {
            track->SetVolumeScale(0.0f);
        }
    }
}

bool EngineSound::Update(std::int32_t elapsedMs) {
    if (!(GetState() & kSoundStopping) && count_ >= kMinTracks) {
        countdown_ -= elapsedMs;
        if (countdown_ < 1) {
            // Held at 0 while neither track is done, so the next one to finish is restarted at the
            // following update.
            countdown_ = 0;
            const float c = control_.GetValue();
            // The last track is looked at first, and one restart ends the loop, so the two never
            // restart in the same update.
            for (std::int32_t position = count_ - 1; position >= count_ - 2; --position) {
                Track* track = Slot(position);
                if (!track || !track->IsDone()) continue;
                // The track data at the track's own position; without it the track stays done.
                const std::uint8_t* data = bank_ ? bank_->GetTrackData(position) : nullptr;
                if (!data) break;
                track->ClearCommands();
                track->SetTrackData(data, bank_->GetImageEnd(), std::uint32_t(position));
                const std::uint16_t audio = audio_[position - (count_ - 2)];
                // With bit 0x4000 set the audio word is not looked up as a bank entry, and the
                // track is prepared without new audio data.
                if (!(audio & 0x4000))
                    if (const std::uint8_t* entry = bank_->GetAudioEntry(audio))
                        track->SetAudioData(entry, bank_->GetImageEnd(), IsReverbSendEnabled(), GetRequestOption());
                track->Prepare();
                track->SetVolumeScale(0.5f * c + 0.5f);
                // The wait falls from 300 ms at control value 0 to 50 ms at 1; 0.5 gives 175 ms.
                countdown_ = std::int32_t((1.0f - c) * 250.0f) + 50;
                break;
            }
        }
    }
    RootSound::Update(elapsedMs);
    if (control_.IsActive()) {
        control_.Update(elapsedMs);
        ApplyControlValue(control_.GetValue());
    }
    return !IsFinished();
}

}  // namespace Varn::Kiva::Engine::Sd::Driver
