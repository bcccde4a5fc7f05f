/*
 * Turns a coded picture size into the height to show, and a master volume into four whole-number
 * track volumes held within 0..32768.
 */
#include <Kiva/Engine/Fw/Framework/Movie/PlayerValues.h>

#include <algorithm>

namespace Varn::Kiva::Engine::Fw::Framework::Movie {

std::uint32_t CorrectedHeight(std::uint32_t width, std::uint32_t height) {
    if (width == 1920 && height == 1088) return 1080;
    if (width == 640 && height == 368) return 360;
    if (width == 320 && height == 192) return 180;
    return height;
}

namespace {
std::int32_t scaled(float volume, double factor) {
    double v = double(volume) * factor;
    if (!(v > 0)) return 0;  // also NaN
    if (v >= 32768) return 32768;
    // The fraction is dropped, not rounded: volume 0.5 with factor 9597.7470703125 is 4798.87 and
    // gives 4798.
    return std::int32_t(v);
}
}  // namespace

TrackVolumes VolumesFor(float volume, std::int32_t speakerCount) {
    // Any count but 6, even 0 or -1, takes the stereo volumes below.
    if (speakerCount == 6) {
        std::int32_t v = scaled(volume, 32768.0);
        return TrackVolumes{{v, v, v, v}};
    }
    std::int32_t side = scaled(volume, 9597.7470703125);
    return TrackVolumes{{scaled(volume, 13572.505859375), side, 0, side}};
}

}  // namespace Varn::Kiva::Engine::Fw::Framework::Movie
