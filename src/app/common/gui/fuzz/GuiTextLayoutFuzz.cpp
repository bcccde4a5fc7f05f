// libFuzzer entry over the walks of GUI texts: the line breaker, the glyph counter and the
// quad builder, the conversions to UTF-16 and back and to the debug font's code, placeholder
// expansion and sort keys. The
// first bytes choose the language, the line width, the letter spacing and the room of the
// buffers; the rest is the text. Every line of the text is laid out, counted and built.
#include <app/common/gui/text/GuiFont.h>
#include <app/common/gui/component/GuiMarquee.h>
#include <app/common/main/RegionSettings.h>
#include <app/common/gui/util/GuiTextConvert.h>
#include <app/common/gui/util/GuiTextFormat.h>

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    using vireo::gui::GuiFont;
    if (size < 4) return 0;
    const std::int32_t language = data[0] % 11;
    const std::int32_t maxWidth = std::int32_t(data[1]) * 4 - 8;
    const std::int32_t spacing = std::int32_t(data[2] % 8) - 2;
    const std::uint32_t room = data[3] % 32;
    const std::string text(reinterpret_cast<const char*>(data + 4), size - 4);

    // A font with tables: single bytes of 8 to 15 pixels, cells of 24, a few kerning pairs.
    const std::uint32_t m = GuiFont::mapSize(language);
    std::vector<std::uint8_t> item(32 + 896 + 4 * 2 + 3 * 896 + 2 * m, 0);
    auto put32 = [&](std::size_t at, std::uint32_t v) {
        for (int i = 0; i < 4; ++i) item[at + i] = std::uint8_t(v >> (8 * i));
    };
    put32(4, 24);
    put32(8, 16);
    put32(12, 2);
    put32(16, 2);
    put32(20, 20);
    put32(24, 3);
    put32(28, 22);
    for (std::size_t i = 0; i < 224; ++i) item[32 + 4 * i + 1] = item[936 + 896 + 4 * i + 1] = std::uint8_t(8 + i % 8);
    item[928] = 'A', item[929] = 'V', item[930] = 0xFD;
    item[932] = 'T', item[933] = 'o', item[934] = 0xFE;
    GuiFont font;
    GuiFont::attachMetrics(font, item.data(), std::uint32_t(item.size()), false, language);

    std::vector<vireo::gui::GuiGlyphVertex> glyphs(4 * 32), buttons(4 * 32), ruby(4 * 32);
    std::vector<std::uint32_t> fill(32), edge(32), bits(1);
    vireo::gui::TextRunState state;
    const char* p = text.c_str();
    std::int64_t sum = 0;
    for (int lines = 0; *p && lines < 4096; ++lines) {
        const vireo::gui::LineLayout line = GuiFont::layoutText(font, (data[0] & 0x80) != 0, p, maxWidth, spacing,
                                                                state, language);
        // Only a bar the caller stops at may end the walk without moving on.
        if (line.next == p && *p == '|' && (data[0] & 0x80) && !state.raw) break;
        if (line.next <= p) __builtin_trap();
        const std::uint32_t count = std::uint32_t(line.end - line.start);
        std::uint32_t g = 0, b = 0, r = 0;
        sum += GuiFont::countGlyphs(line.start, count, &g, &b, &r, language);
        vireo::gui::GuiQuadTarget target;
        target.glyphs = glyphs.data();
        target.glyphRoom = 4 * room;
        target.buttons = buttons.data();
        target.buttonRoom = 4 * room;
        target.ruby = ruby.data();
        target.rubyRoom = 4 * room;
        target.fillColours = fill.data();
        target.edgeColours = edge.data();
        target.extensionBits = bits.data();
        target.extensionBitCount = 32;
        const vireo::gui::LineQuads quads = GuiFont::buildLineQuads(
            font, nullptr, target, state.colourCode, line.start, count, 0, 0, 0xBF & data[2], language);
        sum += quads.glyphs + quads.buttons + quads.ruby + std::int64_t(quads.width);
        p = line.next;
    }
    std::vector<char16_t> wide(text.size() + 1);
    sum += vireo::gui::util::textToWide(wide.data(), text.c_str(), language);
    std::vector<char> back(2 * wide.size() + 1);
    sum += vireo::gui::util::wideToText(back.data(), wide.data(), language);
    sum += vireo::gui::util::wideToText(back.data(), std::int32_t(room) + 1, wide.data(), std::int32_t(wide.size()),
                                        language);
    // The text's own tail as a GUI text argument (two NULs behind it).
    const std::string argumentText = text.substr(text.size() / 2) + std::string(2, '\0');
    const vireo::gui::GuiTextArgument arguments[2] = {{argumentText.c_str(), data[2]}, {nullptr, 3}};
    char expanded[96];
    vireo::gui::util::localizeTextCodes(expanded, 1 + room * 3, text.c_str(), arguments, 2, language);
    sum += expanded[0];
    vireo::gui::util::makeSortKey(expanded, 1 + room * 3, text.c_str(), language);
    sum += expanded[0];
    sum += GuiFont::textWidth(font, 0, text.c_str(), true, maxWidth, language);
    sum += GuiFont::textHeight(font, 0, text.c_str(), 1, language);

    // The text in a marquee of the line width, scrolled through a few cycles; the marquee
    // reads the current language, which is put back afterwards.
    namespace region = vireo::main;
    const bool wasReady = region::isRegionSettingsReady();
    const std::int32_t oldLanguage = wasReady ? region::getLanguage() : 0, oldArea = region::peekArea();
    region::testing::resetRegionSettings();
    region::setLanguage(language);
    region::markRegionSettingsReady();
    {
        vireo::gui::GuiMarquee marquee(&font, maxWidth, spacing);
        marquee.setText(text.c_str());
        marquee.startScroll(0.0f, float(data[3] % 2) * 50.0f);
        for (int i = 0; i < 64; ++i) marquee.update(float(std::int32_t(data[1]) * 20 + 1));
        sum += marquee.run(0).glyphCount + marquee.run(1).glyphCount + std::int64_t(marquee.offset);
    }
    // The debug font's form: the length asked first is the length written, in exactly its room.
    const std::int32_t menuLength = vireo::gui::util::convertMenuText(nullptr, text.c_str());
    std::vector<char> menuText(std::size_t(menuLength) + 1);
    if (vireo::gui::util::convertMenuText(menuText.data(), text.c_str()) != menuLength || menuText.back() != 0)
        __builtin_trap();
    region::testing::resetRegionSettings();
    if (oldArea >= 0) region::setArea(oldArea);
    if (wasReady) {
        region::setLanguage(oldLanguage);
        region::markRegionSettingsReady();
    }
    return sum == 0x7fffffffffffffff;
}
