// GUI font metrics and extension items (GuiFontDataFormat.txt beside the reader in
// src/app/common/gui): a zero-filled metrics item of the language's size whose parts are
// then set, and an extension item from its code list. The tests and `vireo-pack fontsheet`
// build their items with these.
#pragma once
#include <cstdint>
#include <utility>
#include <vector>

namespace vireo::writers {

// Entries of the two-byte map in a language's layout: 0 and 1-7 share one, 8, 9 and 10 each
// have their own.
inline std::uint32_t guiFontMapSize(std::int32_t language) {
    if (language == 8) return 126 * 178;
    if (language == 9) return 126 * 190;
    if (language == 10) return 94 * 157;
    return 60 * 188;
}

struct GuiFontItem {
    std::vector<std::uint8_t> bytes;
    std::uint32_t pairs = 0;
    std::uint32_t mapCount = 0;

    // kerning: (first << 8 | second, adjustment), sorted by the caller. Line box, descent and
    // ascent get defaults the caller may overwrite with put32.
    GuiFontItem(std::int32_t language, std::uint32_t cell, std::uint32_t singleByteHeight, std::uint32_t margin,
                const std::vector<std::pair<std::uint16_t, std::int8_t>>& kerning = {})
        : pairs(std::uint32_t(kerning.size())), mapCount(guiFontMapSize(language)) {
        bytes.assign(32 + 896 + 4 * pairs + 3 * 896 + 2 * mapCount, 0);
        put32(4, cell);
        put32(8, singleByteHeight);
        put32(12, margin);
        put32(16, pairs);
        put32(20, cell + 4);  // line box height
        put32(24, 3);         // descent
        put32(28, cell - 2);  // ascent
        for (std::uint32_t i = 0; i < pairs; ++i) {
            bytes[928 + 4 * i] = std::uint8_t(kerning[i].first >> 8);
            bytes[928 + 4 * i + 1] = std::uint8_t(kerning[i].first);
            bytes[928 + 4 * i + 2] = std::uint8_t(kerning[i].second);
        }
    }
    std::uint32_t e() const { return 928 + 4 * pairs; }
    void lineBox(std::uint32_t height, std::uint32_t descent, std::uint32_t ascent) {
        put32(20, height);
        put32(24, descent);
        put32(28, ascent);
    }
    // A metric record of the Latin (asian false) or Asian set.
    void metric(bool asian, std::uint8_t code, std::int8_t left, std::uint8_t width, std::int8_t right) {
        const std::uint32_t at = (asian ? e() + 896 : 32) + 4 * (code - 0x20u);
        bytes[at] = std::uint8_t(left);
        bytes[at + 1] = width;
        bytes[at + 2] = std::uint8_t(right);
    }
    void position(bool asian, std::uint8_t code, std::uint16_t x, std::uint16_t y) {
        const std::uint32_t at = (asian ? e() + 1792 + 2 * mapCount : e()) + 4 * (code - 0x20u);
        bytes[at] = std::uint8_t(x);
        bytes[at + 1] = std::uint8_t(x >> 8);
        bytes[at + 2] = std::uint8_t(y);
        bytes[at + 3] = std::uint8_t(y >> 8);
    }
    void mapEntry(std::uint32_t index, std::uint8_t column, std::uint8_t row) {
        bytes[e() + 1792 + 2 * index] = column;
        bytes[e() + 1792 + 2 * index + 1] = row;
    }
    void put32(std::uint32_t at, std::uint32_t v) {
        for (int i = 0; i < 4; ++i) bytes[at + i] = std::uint8_t(v >> (8 * i));
    }
};

// An extension item: big-endian count, columns and codes (glyph code - 256).
inline std::vector<std::uint8_t> guiFontExtensionItem(std::uint16_t columns, const std::vector<std::uint16_t>& codes) {
    std::vector<std::uint8_t> out;
    auto be = [&](std::uint16_t v) {
        out.push_back(std::uint8_t(v >> 8));
        out.push_back(std::uint8_t(v));
    };
    be(std::uint16_t(codes.size()));
    be(columns);
    for (std::uint16_t c : codes) be(c);
    return out;
}

}  // namespace vireo::writers
