// Light switching: scripts move a map light's colour and intensity to a target over a number
// of frames. The data sheet runs up to four such transitions at once, one frame a frame
// update; the functions here start them by the light's instance name. Game update thread;
// the light is the renderer node of a layout light instance (kind 4).
#pragma once
#include <Kiva/Engine/Common/FixedName.h>

#include <cstdint>

namespace Varn::Kiva::Engine::Dw::Renderer {
class LightNode;
}

namespace vireo::scene {

using LayoutLight = ::Varn::Kiva::Engine::Dw::Renderer::LightNode;

// One running transition; light null or frames 0: a free slot.
struct LightSwitchSlot {
    LayoutLight* light = nullptr;
    FixedName name{};  // the light's name, for the reports (copied: callers' texts do not last)
    float startRed = 0, targetRed = 0;
    float startGreen = 0, targetGreen = 0;
    float startBlue = 0, targetBlue = 0;
    float startIntensity = 0, targetIntensity = 0;
    std::uint16_t frames = 0;
    std::uint16_t elapsed = 0;
};

// Transition of the named light back to its authored colour and intensity; a name that names
// no light is reported ("ライト<%s>は存在しません"). Nothing without a data sheet.
void switchLightByName(const char* name, std::int32_t frames);
// Transition of the named light to the values (alpha 1.0).
void switchLightToColour(const char* name, float red, float green, float blue, float intensity,
                         std::int32_t frames);

}  // namespace vireo::scene
