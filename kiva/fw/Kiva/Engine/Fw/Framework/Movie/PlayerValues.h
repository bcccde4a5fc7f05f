// The movie player's published size and track volumes, kept apart from the player so that
// the rules can be checked on their own.
#pragma once
#include <cstdint>

namespace Varn::Kiva::Engine::Fw::Framework::Movie {

// Encoders pad heights to a multiple of 16: 1920 x 1088 shows 1080 lines, 640 x 368 shows
// 360 and 320 x 192 shows 180. Every other size stays.
std::uint32_t CorrectedHeight(std::uint32_t width, std::uint32_t height);

// The four volumes (0..32768) of a track group for a master volume: with six speakers every
// track gets v x 32768; otherwise the first track (front pair) v x 13572.5, the second and
// fourth v x 9597.7 and the third (centre) 0.
struct TrackVolumes {
    std::int32_t track[4];
};
TrackVolumes VolumesFor(float volume, std::int32_t speakerCount);

// Track group g opens the tracks 4g .. 4g+3.
constexpr std::uint32_t kTracksPerGroup = 4;

}  // namespace Varn::Kiva::Engine::Fw::Framework::Movie
