// libFuzzer entry over the tips text walks: cutting a text into pages, the glossary's
// two-column lay-out and its line reader, the labelled-list re-flow (both font sizes) and the
// stand-alone copies of a piece. The first bytes choose the language, the characters per
// line, the lines per page and the letter spacing (its high bit the large font); the rest is
// the text. Every page and line must stand within its text, every buffer within its 1,024
// bytes, and every page list and buffer is given back.
#include <app/common/gui/core/GuiMemoryAllocator.h>
#include <app/common/gui/product/tips/GuiTipsText.h>
#include <app/common/gui/text/GuiFont.h>

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    using namespace vireo::gui;
    if (size < 4 || !GuiMemoryAllocator::createHeap()) return 0;
    const std::int32_t language = data[0] % 11;
    const std::int32_t characters = data[1] % 64;
    const std::int32_t linesPerPage = data[2] % 20;
    const std::int32_t spacing = std::int32_t(data[3] % 4);
    const std::string text(reinterpret_cast<const char*>(data + 4), size - 4);

    // A font with tables: single bytes of 8 to 15 pixels, cells of 18.
    const std::uint32_t m = GuiFont::mapSize(language);
    std::vector<std::uint8_t> item(32 + 896 + 3 * 896 + 2 * m, 0);
    auto put32 = [&](std::size_t at, std::uint32_t v) {
        for (int i = 0; i < 4; ++i) item[at + i] = std::uint8_t(v >> (8 * i));
    };
    put32(4, 18);
    put32(8, 16);
    put32(12, 2);
    put32(20, 22);
    put32(24, 3);
    put32(28, 16);
    for (std::size_t i = 0; i < 224; ++i) item[32 + 4 * i + 1] = item[928 + 896 + 4 * i + 1] = std::uint8_t(8 + i % 8);
    GuiFont font;
    GuiFont::attachMetrics(font, item.data(), std::uint32_t(item.size()), false, language);

    std::size_t total = 0;
    {
        TipsPageList pages;
        paginateTipsText(pages, font, 1, 0, characters, linesPerPage, spacing, text.c_str(), language);
        std::int32_t counted = 0;
        for (const TipsPage* p = pages.first; p; p = p->next) {
            if (p->next && p->next->previous != p) __builtin_trap();
            // A page is its piece of the text with at most two codes and two marks around it.
            total += std::strlen(p->text.text());
            ++counted;
        }
        if (counted != pages.count) __builtin_trap();
        if (total > std::strlen(text.c_str()) + 6 * std::size_t(counted)) __builtin_trap();
    }
    char* laid = formatGlossaryText(font, text.c_str(), characters * 20, spacing, language);
    if (laid && std::strlen(laid) > 1022) __builtin_trap();
    GuiMemoryAllocator::free(laid);
    char* flowed = reflowLabelledText(font, text.c_str(), (data[3] & 0x80) != 0, language);
    if (flowed && std::strlen(flowed) > 1022) __builtin_trap();
    GuiMemoryAllocator::free(flowed);

    const char* begin = text.c_str();
    const char* end = begin + std::strlen(begin);
    for (GlossaryLineReader lines(begin, language); lines.next();) {
        if (lines.term < begin || lines.term + lines.termLength > end) __builtin_trap();
        if (lines.description < begin || lines.description + lines.descriptionLength > end) __builtin_trap();
    }
    GuiString piece;
    const std::size_t half = std::size_t(end - begin) / 2;
    makeStateWrappedText(piece, begin, begin + half, data[1] & 0x3F, data[2] & 1, data[1] >> 6, data[2] >> 7,
                         language);
    if (!piece.text() || std::strlen(piece.text()) > half + 6) __builtin_trap();
    return 0;
}
