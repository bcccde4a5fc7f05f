/*
 * Keeps the run's area and language codes and turns them into letters, resource names, ids and the
 * choice of voice through two tables indexed by code. The codes are set first and then
 * markRegionSettingsReady opens the readers that go through requireReady, which stops the program
 * if they are called earlier. The peek and is-set functions work at any time. The voice in effect
 * also depends on configuration flags and downloadable content.
 */
#include <app/common/main/RegionSettings.h>

#include <app/common/db/menu/DatabaseConfig.h>
#include <app/common/db/online/DatabaseDlc.h>
#include <plat/os/Interlocked.h>
#include <plat/os/Process.h>

#include <cstring>
#include <strings.h>

namespace vireo::main {
namespace {

std::int32_t gArea = -1;
std::int32_t gLanguage = -1;
volatile std::int32_t gReady = 0;
volatile std::int32_t gSettingsLock = 0;

struct AreaRow {
    const char* name;
    const char* letter;
    bool englishVoice;
};
// The row number is the area code, so the order must not change; findAreaByName returns it and
// getAreaLetter indexes with it.
constexpr AreaRow kAreas[kAreaCount] = {
    {"Japan", "j", false},         {"UnitedStates", "u", true},
    {"China", "c", false},         {"International", "i", true},
    {"EuropeanUnion", "e", true},  {"InternationalVoiceJapanese", "v", false},
    {"InternationalVoiceEnglish", "a", true},
};

struct LanguageRow {
    const char* code;
    const char* textResource;
    const char* configName;  // null: not accepted in the configuration
    const char* storeName;
};
// The row number is the language code. A null name keeps a row out of the matching search, and
// getLanguageResourceId also relies on the order, as it treats rows from 8 on differently.
constexpr LanguageRow kLanguages[kLanguageCount] = {
    {"jp", "txtres_jp.ztr", "Japanese", "japanese"},
    {"us", "txtres_us.ztr", "English", "english"},
    {"uk", "txtres_uk.ztr", nullptr, nullptr},
    {"it", "txtres_it.ztr", "Italian", "italian"},
    {"gr", "txtres_gr.ztr", "German", "german"},
    {"fr", "txtres_fr.ztr", "French", "french"},
    {"sp", "txtres_sp.ztr", "Spanish", "spanish"},
    {"ru", "txtres_ru.ztr", nullptr, nullptr},
    {"kr", "txtres_kr.ztr", "Korean", "koreana"},
    {"ck", "txtres_ck.ztr", nullptr, nullptr},
    {"ch", "txtres_ch.ztr", "TraditionalChinese", "tchinese"},
};

// Spins until the exchange finds 0. The lock is not recursive: calling isRegionSettingsReady or a
// reader that needs ready while holding it would spin forever.
void lockSettings() {
    while (plat::os::interlockedExchange(&gSettingsLock, 1) != 0) {
    }
}
void unlockSettings() { plat::os::interlockedExchange(&gSettingsLock, 0); }

void requireReady(const char* what) {
    if (!isRegionSettingsReady()) plat::os::fatal("%s read before the region settings are ready", what);
}

// A negative index stands for the current language. If that is unset, or the index is above 10,
// the program stops, so callers can index the table without a check of their own.
std::int32_t languageRow(std::int32_t index, const char* what) {
    requireReady(what);
    if (index < 0) index = gLanguage;
    if (index < 0 || index >= kLanguageCount) plat::os::fatal("%s: language index %d out of range", what, index);
    return index;
}

}  // namespace

void setArea(std::int32_t code) { gArea = code; }

void setLanguage(std::int32_t code) {
    if (gLanguage >= 0) return;
    // Codes 2, 7 and 9, the "uk", "ru" and "ck" rows, become 1 ("us"). A negative code leaves the
    // language unset, so a later call can still store one.
    gLanguage = (code == 2 || code == 7 || code == 9) ? 1 : code;
}

void markRegionSettingsReady() {
    lockSettings();
    gReady = 1;
    unlockSettings();
}

namespace testing {

void resetRegionSettings() {
    lockSettings();
    gArea = -1;
    gLanguage = -1;
    gReady = 0;
    unlockSettings();
}

}  // namespace testing

bool isRegionSettingsReady() {
    lockSettings();
    const bool ready = gReady != 0;
    unlockSettings();
    return ready;
}

bool isAreaSet() { return gArea >= 0; }
bool isLanguageSet() { return gLanguage >= 0; }
std::int32_t peekArea() { return gArea; }

std::int32_t getAreaRaw() {
    requireReady("area");
    return gArea;
}

std::int32_t getArea() {
    requireReady("area");
    return gArea < 0 ? 0 : gArea;
}

const char* getAreaLetter(bool emptyForJapan) {
    requireReady("area letter");
    // Area 0, an unset area and a code past the table all take the fallback below.
    if (gArea >= 1 && gArea < kAreaCount) return kAreas[gArea].letter;
    return emptyForJapan ? "" : "j";
}

std::int32_t getLanguage() {
    requireReady("language");
    return gLanguage;
}

std::int32_t getLanguageIndex() {
    requireReady("language");
    return (gLanguage >= 0 && gLanguage < kLanguageCount) ? gLanguage : 0;
}

const char* getLanguageCode(std::int32_t index) { return kLanguages[languageRow(index, "language code")].code; }

const char* getTextResourceName(std::int32_t index) {
    return kLanguages[languageRow(index, "text resource")].textResource;
}

std::uint64_t getLanguageResourceId(std::int32_t index) {
    std::int32_t row = languageRow(index, "language resource id");
    // Rows 8 to 10 share row 1's id. Row 4 gives 0x102 + 8 = 0x10A, so the id is 0x800000010A; row
    // 9 becomes 1 and gives 0x8000000104.
    if (row >= 8) row = 1;
    return (std::uint64_t(0x80) << 32) | std::uint64_t(0x102 + 2 * row);
}

bool isEnglishVoiceAreaCode(std::int32_t code) { return code >= 0 && code < kAreaCount && kAreas[code].englishVoice; }

bool isEnglishVoiceArea() {
    requireReady("area");
    return isEnglishVoiceAreaCode(gArea);
}

bool isEnglishVoiceAreaClamped() {
    requireReady("area");
    return isEnglishVoiceAreaCode(gArea < 0 ? 0 : gArea);
}

// Each switch needs its flag and its content together. An English area turns to false with flag 24
// and content 20, another area turns to true with flag 25 and content 19; without a configuration
// the area alone decides.
bool isEnglishVoice() {
    const bool english = isEnglishVoiceArea();
    if (!db::hasDatabaseConfig()) return english;
    if (english && db::getConfigFlag(24) && db::isDlcAvailable(20)) return false;
    if (!english && db::getConfigFlag(25) && db::isDlcAvailable(19)) return true;
    return english;
}

std::int32_t findAreaByName(const char* name) {
    for (std::int32_t i = 0; i < kAreaCount; ++i) {
        if (strcasecmp(name, kAreas[i].name) == 0) return i;
    }
    return -1;
}

std::int32_t findLanguageByName(const char* name) {
    for (std::int32_t i = 0; i < kLanguageCount; ++i) {
        // The null check comes first because strcasecmp must not be given a null name.
        if (kLanguages[i].configName && strcasecmp(name, kLanguages[i].configName) == 0) return i;
    }
    return -1;
}

std::int32_t findLanguageByStoreName(const char* name) {
    for (std::int32_t i = 0; i < kLanguageCount; ++i) {
        if (kLanguages[i].storeName && std::strcmp(name, kLanguages[i].storeName) == 0) return i;
    }
    return -1;
}

}  // namespace vireo::main
