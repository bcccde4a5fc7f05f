// The area (regional edition of the data: file-list letter, voice language) and the language
// (texts, fonts, text resources) of this run. The resident initialiser stores both once and
// marks the store ready; readers marked "ready" stop the program when called before that.
// Codes are written on one thread before ready is set and only read afterwards.
#pragma once
#include <cstdint>

namespace vireo::main {

constexpr std::int32_t kAreaCount = 7;
constexpr std::int32_t kLanguageCount = 11;

void setArea(std::int32_t code);
// Only the first call stores; codes 2, 7 and 9 are stored as 1.
void setLanguage(std::int32_t code);
void markRegionSettingsReady();
namespace testing {
// Unset and not ready, as at program start.
void resetRegionSettings();
}  // namespace testing
bool isRegionSettingsReady();
bool isAreaSet();
bool isLanguageSet();
// The stored area, -1 when unset; usable before ready.
std::int32_t peekArea();

// Ready needed from here on.
std::int32_t getAreaRaw();
std::int32_t getArea();  // 0 when negative
// "u", "c", "i", "e", "v", "a" for areas 1-6; otherwise "j", or "" when emptyForJapan.
const char* getAreaLetter(bool emptyForJapan);
std::int32_t getLanguage();
std::int32_t getLanguageIndex();  // 0 outside 0-10
// By language index; a negative index means the current language, above 10 stops the program.
const char* getLanguageCode(std::int32_t index);
const char* getTextResourceName(std::int32_t index);
std::uint64_t getLanguageResourceId(std::int32_t index);

bool isEnglishVoiceAreaCode(std::int32_t code);
bool isEnglishVoiceArea();
bool isEnglishVoiceAreaClamped();
// The voice in effect: the area's voice, switched by the configuration's voice options when
// the matching downloadable voice pack is available.
bool isEnglishVoice();

// The area or language code of a configuration name (any case); -1 when unknown.
std::int32_t findAreaByName(const char* name);
std::int32_t findLanguageByName(const char* name);
// The language code of a store platform language name (exact); -1 when unknown.
std::int32_t findLanguageByStoreName(const char* name);

}  // namespace vireo::main
