/*
 * Maps gains for eight speakers onto an output with fewer channels. FoldSpeakers adds each missing
 * speaker into a neighbour and reads the result out in layout order; RefoldOutputs first puts a
 * channel layout back on speakers and then uses it.
 */
#include <Kiva/Engine/Sd/Driver/XA2/SpeakerFold.h>

#include <algorithm>

namespace Varn::Kiva::Engine::Sd::Driver::XA2 {
namespace {

// The first eight values match the order of the incoming gains, which are copied straight in. The
// back centre is extra and appears only in the seven-channel layout.
enum Speaker { kFL, kFR, kFC, kLFE, kBL, kBR, kSL, kSR, kBC, kSpeakers };

// The speaker of each output channel, by channel count.
constexpr std::int8_t kLayouts[8][8] = {
    {kFC},
    {kFL, kFR},
    {kFL, kFR, kLFE},
    {kFL, kFR, kBL, kBR},
    {kFL, kFR, kLFE, kBL, kBR},
    {kFL, kFR, kFC, kLFE, kBL, kBR},
    {kFL, kFR, kFC, kLFE, kBC, kSL, kSR},
    {kFL, kFR, kFC, kLFE, kBL, kBR, kSL, kSR},
};

}  // namespace

void FoldSpeakers(const float gains[8], std::uint32_t outputs, bool mixLowFrequency, float* out) {
    outputs = std::clamp<std::uint32_t>(outputs, 1, 8);
    const std::int8_t* layout = kLayouts[outputs - 1];
    bool has[kSpeakers] = {};
    for (std::uint32_t o = 0; o < outputs; ++o) has[layout[o]] = true;
    float g[kSpeakers] = {};
    std::copy(gains, gains + 8, g);
    // The order matters, because each step may pass on what the one before added. For stereo, a
    // side left of 1.0 goes to back left, then to front left as 0.707; for mono it goes on to the
    // centre as 0.5.
    if (!has[kSL]) {
        g[kBL] += g[kSL];
        g[kBR] += g[kSR];
    }
    if (!has[kBL]) {
        if (has[kBC]) {
            g[kBC] += kMinus3dB * (g[kBL] + g[kBR]);
        } else {
            g[kFL] += kMinus3dB * g[kBL];
            g[kFR] += kMinus3dB * g[kBR];
        }
    }
    if (!has[kLFE] && mixLowFrequency) {
        g[kFL] += kMinus3dB * g[kLFE];
        g[kFR] += kMinus3dB * g[kLFE];
    }
    if (!has[kFL]) {
        g[kFC] += kMinus3dB * (g[kFL] + g[kFR]);
    } else if (!has[kFC]) {
        g[kFL] += kMinus3dB * g[kFC];
        g[kFR] += kMinus3dB * g[kFC];
    }
    for (std::uint32_t o = 0; o < outputs; ++o) out[o] = g[layout[o]];
}

void RefoldOutputs(const float* gains, std::uint32_t from, std::uint32_t to, bool mixLowFrequency, float* out) {
    from = std::clamp<std::uint32_t>(from, 1, 8);
    to = std::clamp<std::uint32_t>(to, 1, 8);
    if (from == to) {
        std::copy(gains, gains + from, out);
        return;
    }
    float speakers[kSpeakers] = {};
    for (std::uint32_t o = 0; o < from; ++o) speakers[kLayouts[from - 1][o]] += gains[o];
    // FoldSpeakers takes eight gains, so the back centre must be shared out before the call or it
    // would be lost.
    speakers[kBL] += kMinus3dB * speakers[kBC];
    speakers[kBR] += kMinus3dB * speakers[kBC];
    FoldSpeakers(speakers, to, mixLowFrequency, out);
}

}  // namespace Varn::Kiva::Engine::Sd::Driver::XA2
