// libFuzzer entry over the live-event selector's message fitting: the sentence break, the
// inserted line break and the narrowed lines. The first bytes choose the language (0, 1, 9 or
// 10), the font size (the normal or the enlarged cell) and the width; the rest is the message.
#include <app/common/gui/product/hud/GuiLiveEventActionSelector.h>
#include <app/common/gui/text/GuiFont.h>

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace {

// A font with tables: single bytes of 8 to 15 pixels in cells of the size.
std::vector<std::uint8_t> fontItem(std::int32_t language, std::uint32_t cell) {
    using vireo::gui::GuiFont;
    const std::uint32_t m = GuiFont::mapSize(language);
    std::vector<std::uint8_t> item(32 + 896 + 4 * 2 + 3 * 896 + 2 * m, 0);
    auto put32 = [&](std::size_t at, std::uint32_t v) {
        for (int i = 0; i < 4; ++i) item[at + i] = std::uint8_t(v >> (8 * i));
    };
    put32(4, cell);
    put32(8, cell - 8);
    put32(12, 2);
    put32(16, 2);
    put32(20, cell - 4);
    put32(24, 3);
    put32(28, cell - 2);
    for (std::size_t i = 0; i < 224; ++i) item[32 + 4 * i + 1] = item[936 + 896 + 4 * i + 1] = std::uint8_t(8 + i % 8);
    return item;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    using vireo::gui::GuiFont;
    using vireo::gui::GuiLiveEventActionSelector;
    if (size < 3) return 0;
    static constexpr std::int32_t kLanguages[4] = {0, 1, 9, 10};
    const std::int32_t language = kLanguages[data[0] & 3];
    const std::uint32_t cell = (data[0] & 4) ? 28 : 22;
    const std::int32_t width = std::int32_t(data[1]) * 4 + (data[2] & 3);
    std::string message(reinterpret_cast<const char*>(data + 3), size - 3);
    message = message.c_str();  // a text ends at its first NUL

    const std::vector<std::uint8_t> item = fontItem(language, cell);
    GuiFont font;
    GuiFont::attachMetrics(font, item.data(), std::uint32_t(item.size()), false, language);
    const std::size_t before = message.size();
    const std::int32_t at = GuiLiveEventActionSelector::findSentenceBreak(message.c_str());
    if (at > std::int32_t(before)) __builtin_trap();
    const std::int32_t wrap = GuiLiveEventActionSelector::fitMessageWidth(font, message, width, language);
    // Only the one line break may have come in.
    if (message.size() != before && message.size() != before + 2) __builtin_trap();
    if (wrap > width && message.size() == before) __builtin_trap();
    return 0;
}
