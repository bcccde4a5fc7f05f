// libFuzzer entry over the font binders and glyph lookups: the first byte chooses the language
// and how the rest splits into a metrics item and an extension item; every code is looked up.
#include <app/common/gui/text/GuiFont.h>

#include <cstddef>
#include <cstdint>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size < 2) return 0;
    const std::int32_t language = data[0] % 11;
    const std::size_t split = (size - 1) * data[1] / 255;
    const std::uint8_t* metrics = data + 2;
    const std::size_t metricsSize = split > 1 ? split - 1 : 0;
    const std::uint8_t* extension = metrics + metricsSize;
    const std::size_t extensionSize = size - 2 - metricsSize;
    vireo::gui::GuiFont font;
    vireo::gui::GuiFont::attachMetrics(font, metrics, std::uint32_t(metricsSize), (data[0] & 0x80) != 0,
                                       language);
    vireo::gui::GuiFont::attachExtension(font, extension, std::uint32_t(extensionSize));
    std::int64_t sum = 0;
    for (std::uint32_t lead = 0x80; lead <= 0xFF; lead += 3) {
        for (std::uint32_t trail = 0; trail <= 0xFF; trail += 5) {
            const std::int32_t code =
                vireo::gui::GuiFont::glyphCode(language, std::uint8_t(lead), std::uint8_t(trail));
            sum += vireo::gui::GuiFont::glyphMetrics(font, code, language).advance();
            sum += vireo::gui::GuiFont::glyphRect(font, code, language).x1;
            sum += vireo::gui::GuiFont::extensionRect(font, code, language).y1;
        }
    }
    for (std::int32_t code = 0; code < 256; ++code) {
        sum += vireo::gui::GuiFont::glyphRect(font, code, language).y1;
        sum += vireo::gui::GuiFont::kerning(font, code, 'A');
    }
    return sum == 0x7fffffffffffffff;
}
