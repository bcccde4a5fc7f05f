/*
 * Maps each display or control choice to a small handler that can both store the choice and say
 * whether it is the current one. Writing asks every handler without storing and prints the rows
 * that answer true; applying looks up each row's key in the text and calls the handler to store on
 * a match. The state itself lives in the graphics manager, the draw context and the application
 * configuration, so the table holds no copy that could go stale.
 */
#include <Kiva/Engine/Fw/ConfigurationOption.h>

#include <strings.h>

#include <cstdio>
#include <cstring>

#include <Kiva/Engine/Common/IniText.h>
#include <Kiva/Engine/Dw/Renderer/DrawContext.h>
#include <Kiva/Engine/Fw/ApplicationConfiguration.h>
#include <Kiva/Engine/Fw/Graphics/GraphicsManager.h>

namespace Varn::Kiva::Engine::Fw::Framework {
namespace {

using Graphics::GraphicsManager;
using ::Varn::Kiva::Engine::Dw::Renderer::DrawContext;

GraphicsManager* Gm() { return Graphics::GetGraphicsManager(); }

bool FullScreen(bool apply) {
    GraphicsManager* g = Gm();
    if (!g) return false;
    // The menu bar follows the presentation mode, so both fields change together here and in
    // Windowed; the answer depends on fullScreen alone.
    if (apply) g->fullScreen = true, g->menuBarVisible = false;
    return g->fullScreen;
}

bool Windowed(bool apply) {
    GraphicsManager* g = Gm();
    if (!g) return false;
    if (apply) g->fullScreen = false, g->menuBarVisible = true;
    return !g->fullScreen;
}

// The values are template arguments so that each row gets a plain function of the OptionHandler
// type, with no data to carry along.
template <std::uint32_t W, std::uint32_t H>
bool Resolution(bool apply) {
    GraphicsManager* g = Gm();
    if (!g) return false;
    if (apply) g->renderWidth = W, g->renderHeight = H;
    // Both sides must match. A size that is not in the table makes all the resolution rows answer
    // false, and no resolution line is written.
    return g->renderWidth == W && g->renderHeight == H;
}

template <std::uint32_t Mode, bool Advanced>
bool Scaling(bool apply) {
    GraphicsManager* g = Gm();
    if (!g) return false;
    if (apply) g->scalingMode = Mode, g->scalingAdvanced = Advanced;
    // Mode and flag are compared as a pair: mode 1 is split by the flag into two rows, while mode
    // 3 counts as current only with the flag off.
    return g->scalingMode == Mode && g->scalingAdvanced == Advanced;
}

template <bool GraphicsManager::*Field, bool On>
bool Flag(bool apply) {
    GraphicsManager* g = Gm();
    if (!g) return false;
    if (apply) g->*Field = On;
    return g->*Field == On;
}

// The renderer reads the advanced-filter choices from its draw context.
template <bool GraphicsManager::*Field, std::uint8_t DrawContext::*ContextField, bool On>
bool AdvancedFlag(bool apply) {
    // The manager's field decides the answer. The draw context gets a copy when applying but is
    // never read back here, so a change made only in the context does not show in the option.
    const bool current = Flag<Field, On>(apply);
    if (apply)
        if (DrawContext* context = ::Varn::Kiva::Engine::Dw::Renderer::GetDrawContext()) context->*ContextField = On;
    return current;
}

template <std::uint32_t GraphicsManager::*Field, std::uint32_t Value>
bool Number(bool apply) {
    GraphicsManager* g = Gm();
    if (!g) return false;
    if (apply) g->*Field = Value;
    return g->*Field == Value;
}

template <bool Stable>
bool FrameRate(bool apply) {
    ApplicationConfiguration* c = GetApplicationConfiguration();
    if (!c) return false;
    if (apply) c->SetFrameRateStable(Stable);
    return c->IsFrameRateStable() == Stable;
}

template <bool Opposite>
bool ConfirmLayout(bool apply) {
    ApplicationConfiguration* c = GetApplicationConfiguration();
    if (!c) return false;
    if (apply) c->SetConfirmLayoutOpposite(Opposite);
    return c->IsConfirmLayoutOpposite() == Opposite;
}

// Rows with the same key are alternatives over the same fields with different values, so at most
// one of them is current. A row added here needs the count in the header raised as well; a count
// larger than the rows would leave null handlers that the loops below call.
constexpr ConfigurationOption kOptions[kConfigurationOptionCount] = {
    {"Graphics_Presentation", "FullScreen", &FullScreen},
    {"Graphics_Presentation", "Windowed", &Windowed},
    {"Graphics_Resolution", "3840x2160", &Resolution<3840, 2160>},
    {"Graphics_Resolution", "3200x1800", &Resolution<3200, 1800>},
    {"Graphics_Resolution", "2880x1620", &Resolution<2880, 1620>},
    {"Graphics_Resolution", "2560x1440", &Resolution<2560, 1440>},
    {"Graphics_Resolution", "2400x1350", &Resolution<2400, 1350>},
    {"Graphics_Resolution", "2160x1215", &Resolution<2160, 1215>},
    {"Graphics_Resolution", "1920x1080", &Resolution<1920, 1080>},
    {"Graphics_Resolution", "1600x900", &Resolution<1600, 900>},
    {"Graphics_Resolution", "1440x810", &Resolution<1440, 810>},
    {"Graphics_Resolution", "1366x768", &Resolution<1366, 768>},
    {"Graphics_Resolution", "1280x720", &Resolution<1280, 720>},
    {"Graphics_Scaling", "Advanced", &Scaling<1, true>},
    {"Graphics_Scaling", "Standard", &Scaling<1, false>},
    {"Graphics_Scaling", "None", &Scaling<3, false>},
    {"Graphics_ColorCorrection", "Advanced", &AdvancedFlag<&GraphicsManager::colorCorrectionAdvanced, &DrawContext::colorCorrectionAdvanced, true>},
    {"Graphics_ColorCorrection", "Standard", &AdvancedFlag<&GraphicsManager::colorCorrectionAdvanced, &DrawContext::colorCorrectionAdvanced, false>},
    {"Graphics_Glare", "Advanced", &AdvancedFlag<&GraphicsManager::glareAdvanced, &DrawContext::glareAdvanced, true>},
    {"Graphics_Glare", "Standard", &AdvancedFlag<&GraphicsManager::glareAdvanced, &DrawContext::glareAdvanced, false>},
    {"Graphics_DepthOfField", "Advanced", &AdvancedFlag<&GraphicsManager::depthOfFieldAdvanced, &DrawContext::depthOfFieldAdvanced, true>},
    {"Graphics_DepthOfField", "Standard", &AdvancedFlag<&GraphicsManager::depthOfFieldAdvanced, &DrawContext::depthOfFieldAdvanced, false>},
    {"Graphics_Shadowing", "Advanced", &Number<&GraphicsManager::shadowMapSize, 2048>},
    {"Graphics_Shadowing", "Standard", &Number<&GraphicsManager::shadowMapSize, 1024>},
    {"Graphics_Lighting", "Advanced", &Flag<&GraphicsManager::lightingAdvanced, true>},
    {"Graphics_Lighting", "Standard", &Flag<&GraphicsManager::lightingAdvanced, false>},
    {"Graphics_TextureFiltering", "Advanced", &Number<&GraphicsManager::anisotropy, 8>},
    {"Graphics_TextureFiltering", "Standard", &Number<&GraphicsManager::anisotropy, 1>},
    {"Graphics_FrameRate", "Variable", &FrameRate<false>},
    {"Graphics_FrameRate", "Stability", &FrameRate<true>},
    {"Control_ConfirmButtonLayout", "Opposite", &ConfirmLayout<true>},
    {"Control_ConfirmButtonLayout", "Normal", &ConfirmLayout<false>},
};

}  // namespace

const ConfigurationOption* GetConfigurationOptions() { return kOptions; }

std::int32_t WriteConfigurationText(char* buffer, std::uint32_t size) {
    if (!buffer || size == 0) return 0;
    buffer[0] = '\0';
    const int section = std::snprintf(buffer, size, "[%s]\r\n", "Configuration");
    // The section line is 17 characters long, so a buffer of 18 bytes is the smallest that keeps
    // it. An equal length already counts as cut, since the terminator needs a byte too.
    if (section < 0 || std::uint32_t(section) >= size) {
        buffer[0] = '\0';
        return 0;
    }
    std::uint32_t length = std::uint32_t(section);
    for (const ConfigurationOption& row : kOptions) {
        if (length >= size) break;
        if (!row.handler(false)) continue;
        // The key is padded to 32 columns, so "Graphics_Scaling" with "None" takes 32 + 3 + 4 + 2
        // = 41 characters.
        const int n = std::snprintf(buffer + length, size - length, "%-32s = %s\r\n", row.key, row.value);
        if (n < 0 || length + std::uint32_t(n) >= size) {
            buffer[length] = '\0';  // a cut line is taken back whole
            continue;
        }
        // Grows only by lines that fitted whole, which keeps length below size and the unsigned
        // size - length above zero.
        length += std::uint32_t(n);
    }
    return std::int32_t(length);
}

void ApplyConfigurationText(const char* text) {
    if (!text) return;
    static char value[kConfigurationTextSize];  // main thread only
    for (const ConfigurationOption& row : kOptions) {
        // The key is looked up again for every alternative. For "Graphics_Resolution = 1280x720"
        // all the resolution rows find the key and only one matches the word. Settings are
        // therefore stored in table order, not in the order of the text.
        if (!::Varn::Kiva::Engine::Common::IniText::GetValue("Configuration", row.key, value, sizeof value, text)) continue;
        if (strcasecmp(value, row.value) == 0) row.handler(true);
    }
}

}  // namespace Varn::Kiva::Engine::Fw::Framework
