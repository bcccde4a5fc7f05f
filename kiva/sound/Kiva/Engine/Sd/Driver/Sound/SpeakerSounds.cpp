/*
 * Places tracks on fixed outputs once the RootSound constructor has filled tracks_, so the
 * placement comes after the record's track list is applied.
 */
#include <Kiva/Engine/Sd/Driver/Sound/SpeakerSounds.h>

namespace Varn::Kiva::Engine::Sd::Driver {

Surround4chSound::Surround4chSound(SoundContainer* container, std::int32_t id, Bank* bank,
                                   const std::uint8_t* record, Track* const* tracks, std::int32_t trackCount,
                                   std::uint8_t requestOption, std::uint8_t followsGlobalPitch)
    : RootSound(container, id, bank, record, tracks, trackCount, true, requestOption, followsGlobalPitch) {
    for (std::int32_t i = 0; i < GetTrackCount() && i < 6; ++i) {
        float levels[8] = {};
        // Slots 2 and 3 stay silent: tracks 0 to 5 go to slots 0, 1, 4, 5, 6 and 7, so the limit
        // of six keeps the index inside levels. The call goes to the track because this class's
        // own SetSurroundVolume does nothing.
        levels[i < 2 ? i : i + 2] = 1.0f;
        tracks_[i]->SetSurroundVolume(levels);
    }
}

StereoSound::StereoSound(SoundContainer* container, std::int32_t id, Bank* bank, const std::uint8_t* record,
                         Track* const* tracks, std::int32_t trackCount, std::uint8_t requestOption,
                         std::uint8_t followsGlobalPitch)
    : RootSound(container, id, bank, record, tracks, trackCount, true, requestOption, followsGlobalPitch) {
    if (GetTrackCount() > 0) tracks_[0]->SetPan(-1.0f, 0);
    if (GetTrackCount() > 1) tracks_[1]->SetPan(1.0f, 0);
}

}  // namespace Varn::Kiva::Engine::Sd::Driver
