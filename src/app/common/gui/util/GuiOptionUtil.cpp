/*
 * Translates between the option numbers and values used by callers and the places that hold them:
 * bits of the configuration's flag word, two keyed numbers, or the platform's hooks. Reads pick
 * the source by option number, and flag defaults go through the same decoding as current flags.
 * Storing and applying are separate steps, so after setOptionValue the caller still has to run
 * applyOption for the effect. The hooks sit in one shared structure, and each is tested before its
 * call, so a missing one gives a fallback.
 */
#include <app/common/gui/util/GuiOptionUtil.h>

#include <app/common/db/api/DatabaseApi.h>
#include <app/common/db/menu/DatabaseConfig.h>
#include <app/common/gui/GuiApi.h>
#include <app/common/gui/manager/GuiManager.h>
#include <app/common/gui/util/GuiGeometryUtil.h>

#include <algorithm>

namespace vireo::gui::util {

namespace {

constexpr std::int32_t kBrightnessKey = 1024;
constexpr std::int32_t kSecondKey = 1025;
// The record keeps these two numbers as signed offsets, so a stored 0 reads as 4 or 5, and an
// option value of 0 is stored as -4 or -5.
constexpr std::int32_t kBrightnessBase = 4;
constexpr std::int32_t kSecondBase = 5;

OptionPlatform gPlatform;

// Options whose value is one flag bit: the bit and whether the value is its inverse.
struct BitOption {
    std::int32_t option, bit;
    bool inverted;
};
// With {1, 4, true} a set bit 4 reads as 0 and a clear one as 1; with {3, 10, false} a set bit 10
// reads as 1.
constexpr BitOption kBitOptions[] = {
    {1, 4, true},   {2, 5, true},   {3, 10, false}, {4, 9, true},   {6, 11, true},  {7, 13, true},
    {8, 14, true},  {10, 16, true}, {11, 7, false}, {13, 19, true}, {14, 20, true}, {15, 21, true},
    {16, 22, true}, {17, 23, false}, {25, 26, false},
};

const BitOption* findBitOption(std::int32_t option) {
    for (const BitOption& b : kBitOptions)
        if (b.option == option) return &b;
    return nullptr;
}

bool bitOf(std::uint32_t word, std::int32_t bit) { return (word >> bit & 1u) != 0; }

// Option numbers with no storage of their own. Reads treat them as option 0, while setOptionValue
// drops writes to them.
bool behavesAsZero(std::int32_t option) {
    return option < 0 || option == 19 || option == 23 || option == 24 || option == 26 || option == 27 ||
           option > 28;
}

// The value of a flag-word option (every option but 5, 9, 18, 20-22 and 28) read from word.
std::int32_t fromWord(std::int32_t option, std::uint32_t word) {
    if (behavesAsZero(option)) option = 0;
    // Two bits make a value from 0 to 3, the low one inverted: a word with neither bit set gives
    // 1, with both set 2.
    if (option == 0) return (bitOf(word, 0) ? 0 : 1) | (bitOf(word, 1) ? 2 : 0);
    // A clear bit 17 means 2 whatever bit 18 holds; with bit 17 set, bit 18 chooses between 0 and
    // 1.
    if (option == 12) return !bitOf(word, 17) ? 2 : bitOf(word, 18) ? 0 : 1;
    if (const BitOption* b = findBitOption(option)) return bitOf(word, b->bit) != b->inverted ? 1 : 0;
    return 0;
}

// With no hooks installed the results equal getOptionDefault's: 0 for 18, 20 and 21, and 1 for 22
// and 28.
std::int32_t platformValue(std::int32_t option) {
    const bool pc = gPlatform.hasPcConfig && gPlatform.hasPcConfig();
    switch (option) {
        case 18: return pc && gPlatform.pcConfigFirstWord && gPlatform.pcConfigFirstWord() != 1 ? 1 : 0;
        case 22: return gPlatform.windowModeWord && (gPlatform.windowModeWord() & 1u) != 0 ? 0 : 1;
        case 28: return !pc || !gPlatform.pcConfigSecondSwitch || !gPlatform.pcConfigSecondSwitch() ? 1 : 0;
        default: return 0;  // 20, 21
    }
}

// Has to be asked before the flag word is used, because fromWord would give 0 for each of these.
bool isPlatformOption(std::int32_t option) { return option == 18 || (option >= 20 && option <= 22) || option == 28; }


}  // namespace

// Replaces the whole set of hooks, so one left empty in platform is gone afterwards.
void setOptionPlatform(const OptionPlatform& platform) { gPlatform = platform; }

std::int32_t getOptionValue(std::int32_t option) {
    // Handled first, so that these options can be read without a configuration record.
    if (isPlatformOption(option)) return platformValue(option);
    const db::DatabaseConfig* config = db::DatabaseConfig::instance();
    if (config == nullptr) return 0;
    if (option == 5) return config->getValue(kBrightnessKey) + kBrightnessBase;
    if (option == 9) return config->getValue(kSecondKey) + kSecondBase;
    return fromWord(option, config->getFlags());
}

std::int32_t getOptionDefault(std::int32_t option) {
    switch (option) {
        case 5: return kBrightnessBase;
        case 9: return kSecondBase;
        case 18:
        case 20:
        case 21: return 0;
        case 22:
        case 28: return 1;
        default: break;
    }
    const db::DatabaseConfig* config = db::DatabaseConfig::instance();
    return config != nullptr ? fromWord(option, config->getDefaultFlags()) : 0;
}

void setOptionValue(std::int32_t option, std::int32_t value) {
    db::DatabaseConfig* config = db::DatabaseConfig::instance();
    if (config == nullptr || isPlatformOption(option)) return;
    if (option == 0) {
        // The inverse of the read in fromWord: value 2 sets both bits, value 1 clears both.
        config->setFlag(0, (value & 1) == 0);
        config->setFlag(1, ((value >> 1) & 1) != 0);
        return;
    }
    if (behavesAsZero(option)) return;
    if (option == 5) return config->setValue(kBrightnessKey, value - kBrightnessBase);
    if (option == 9) return config->setValue(kSecondKey, value - kSecondBase);
    if (option == 12) {
        // Value 0 sets both bits, 1 sets bit 17 alone and 2 clears both, matching fromWord.
        config->setFlag(17, value < 2);
        config->setFlag(18, value == 0);
        return;
    }
    // Comparing with inverted undoes the read: value 0 of option 1 sets bit 4. Any value other
    // than 0 counts as 1.
    if (const BitOption* b = findBitOption(option)) config->setFlag(b->bit, (value != 0) != b->inverted);
}

void applyOption(std::int32_t option) {
    const db::DatabaseConfig* config = db::DatabaseConfig::instance();
    if (config == nullptr) return;
    GuiManager* manager = getGuiManager();
    switch (option) {
        // These calls pass on the raw flag rather than the option value: option 1 is stored
        // inverted, so its value 0 passes true here.
        case 1: manager->setCinemaMessageShown(config->testFlag(4)); break;
        case 2: manager->setShowCinemaActor(config->testFlag(5)); break;
        case 4: manager->setOptionFourWord(config->testFlag(9) ? 0 : 1); break;
        case 5: applyBrightness(); break;
        case 6: manager->setLargeFont(config->testFlag(11)); break;
        case 16:
            db::recalcAllMembers();
            api::refreshFieldHpWindow();
            break;
        case 25: {
            const char* keys = gPlatform.keyGlyphTexture ? gPlatform.keyGlyphTexture() : nullptr;
            // The platform's sheet is used when flag 26 is set and the hook supplies one;
            // "button_set01" serves otherwise.
            manager->refreshButtonGlyphs(config->testFlag(26) && keys ? keys : "button_set01");
            break;
        }
        default: break;
    }
}

void applyAllOptions() {
    for (std::int32_t option = 0; option < kOptionCount; ++option) applyOption(option);
}

float brightnessFromConfig() {
    const db::DatabaseConfig* config = db::DatabaseConfig::instance();
    if (config == nullptr) return 1.0f;
    // A stored -4 gives 24 / 20 = 1.2, which the clamp trims to just below; 0 gives 1.0 and 4
    // gives 0.8. A higher option value therefore lowers the factor.
    const float factor = float(20 - config->getValue(kBrightnessKey)) / 20.0f;
    return std::clamp(factor, 0.8f, 1.1999999f);
}

void applyBrightness() { setDisplayBrightness(brightnessFromConfig()); }

std::uint32_t* keyTable() { return gPlatform.keyTable ? gPlatform.keyTable() : nullptr; }

std::uint8_t keyTableGlyph(std::uint32_t n) {
    // The index is tested before the table is fetched; an index out of range and a missing table
    // both give 0. An entry of 0x1234 gives 0x34.
    const std::uint32_t* table = n < kKeyTableEntries ? keyTable() : nullptr;
    return table ? std::uint8_t(table[n] & 0xFF) : 0;
}

void applyKeyGlyphs() {
    const char* sheet = gPlatform.keyGlyphTexture ? gPlatform.keyGlyphTexture() : nullptr;
    // Without the configuration record option 25 cannot apply: the sheet's own refresh does.
    if (db::DatabaseConfig::instance() == nullptr) return GuiManager::onKeyGlyphsChanged(sheet);
    // The manager is given the new sheet before option 25 refreshes the glyphs.
    GuiManager::setKeyGlyphSheet(sheet);
    applyOption(25);
}

}  // namespace vireo::gui::util
