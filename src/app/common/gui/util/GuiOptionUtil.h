// The options of the configuration screen over the configuration record's flag word and its
// values 1024 and 1025: reading (current and factory), writing and making a change take
// effect. Main thread.
#pragma once
#include <cstdint>

namespace vireo::gui::util {

constexpr std::int32_t kOptionCount = 29;

// What the options 18, 22 and 28 read of the platform; without them the program answers as
// without a PC configuration (18: 0, 28: 1) and with the window-mode bit clear (22: 1).
struct OptionPlatform {
    bool (*hasPcConfig)() = nullptr;
    std::uint32_t (*pcConfigFirstWord)() = nullptr;
    bool (*pcConfigSecondSwitch)() = nullptr;
    std::uint32_t (*windowModeWord)() = nullptr;
    // The keyboard table's key-glyph texture (option 25 on); absent: the pad's glyphs stay.
    const char* (*keyGlyphTexture)() = nullptr;
    // The keyboard table itself: 24 DirectInput codes, one per pad button in the table's
    // order, which the key caps and the key-assignment screen read; absent: no key is bound.
    std::uint32_t* (*keyTable)() = nullptr;
};
void setOptionPlatform(const OptionPlatform& platform);

constexpr std::uint32_t kKeyTableEntries = 24;
// The keyboard table, or null.
std::uint32_t* keyTable();
// The key glyph number (the low byte of the bound key's code, a cell of the key sheet) of
// pad button n of the keyboard table; 0 when it has no key or there is no table.
std::uint8_t keyTableGlyph(std::uint32_t n);

// An option below 0, 19, 23, 24, 26, 27 or above 28 behaves as option 0. 0 without the
// configuration record.
std::int32_t getOptionValue(std::int32_t option);
std::int32_t getOptionDefault(std::int32_t option);
void setOptionValue(std::int32_t option, std::int32_t value);
// Options 1, 2, 4, 5, 6, 16 and 25 take effect here; the others have nothing to apply.
void applyOption(std::int32_t option);
void applyAllOptions();

// (20 - value 1024) / 20 within 0.8..1.1999999; 1 without the configuration record.
float brightnessFromConfig();
// Stores brightnessFromConfig as the display's brightness factor (getDisplayBrightness).
void applyBrightness();

// The keyboard's key-glyph sheet changed: the GUI takes the platform's sheet and the button
// glyphs are set again (option 25), every screen refreshed once.
void applyKeyGlyphs();

}  // namespace vireo::gui::util
