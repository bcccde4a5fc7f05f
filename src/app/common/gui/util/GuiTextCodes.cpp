#include <app/common/gui/util/GuiTextCodes.h>
#include <app/common/main/RegionSettings.h>

namespace vireo::gui::util {

namespace {

// Per layout (jp and Western, kr, ck, ch): lead and parameter base of each code.
struct Codes {
    std::uint8_t markLead, markBase;
    std::uint8_t iconLead, iconBase;
    std::uint8_t buttonLead, buttonBase;
    std::uint8_t spaceLead, spaceTrail;
};

constexpr Codes kCodes[] = {
    {0xF0, 0x40, 0xF2, 0x40, 0xF1, 0x40, 0x81, 0x40},
    {0xC9, 0xA1, 0xFE, 0xA1, 0xC9, 0xD0, 0xA1, 0xA1},
    {0xAA, 0xA1, 0xAB, 0xA1, 0xAA, 0xD0, 0xA1, 0xA1},
    {0xFA, 0x40, 0xFB, 0x40, 0xFA, 0xA1, 0xA1, 0x40},
};

const Codes& codes(std::int32_t language) {
    return kCodes[language == 8 ? 1 : language == 9 ? 2 : language == 10 ? 3 : 0];
}

void put(char* out, std::uint32_t lead, std::uint32_t trail) {
    out[0] = char(lead);
    out[1] = char(trail & 0xFF);
    out[2] = 0;
}

}  // namespace

void makeMarkGlyph(char* out, std::int32_t n, std::int32_t language) {
    put(out, codes(language).markLead, codes(language).markBase + std::uint32_t(n));
}
void makeMarkGlyph(char* out, std::int32_t n) {
    makeMarkGlyph(out, n, main::getLanguageIndex());
}

void makeIconGlyph(char* out, std::int32_t n, std::int32_t language) {
    if (std::uint32_t(n) > 126) {
        out[0] = 0;
        return;
    }
    put(out, codes(language).iconLead, codes(language).iconBase + std::uint32_t(n));
}
void makeIconGlyph(char* out, std::int32_t n) {
    makeIconGlyph(out, n, main::getLanguageIndex());
}

void makeButtonGlyph(char* out, std::int32_t n, std::int32_t language) {
    put(out, codes(language).buttonLead, codes(language).buttonBase + std::uint32_t(n));
}
void makeButtonGlyph(char* out, std::int32_t n) {
    makeButtonGlyph(out, n, main::getLanguageIndex());
}

void makeFullWidthSpace(char* out, std::int32_t language) {
    put(out, codes(language).spaceLead, codes(language).spaceTrail);
}
void makeFullWidthSpace(char* out) {
    makeFullWidthSpace(out, main::getLanguageIndex());
}

KeyCapRect keyCapTexRect(std::uint32_t k) {
    const float u = float((k & 15) * 20 + 1) / 512.0f;
    const float v = float(((k >> 4) & 15) * 20 + 1) / 512.0f;
    return {u, v, u + 18.0f / 512.0f, v + 18.0f / 512.0f};
}

}  // namespace vireo::gui::util
