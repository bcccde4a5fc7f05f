// The game's speakers as the talk log and the subtitles name them: eleven speakers with a face
// and a "$pc_0NN" name text each, then seven without a name text. A speaker is found by the
// name of its scene object, by the family column of resident sheet 18, or by the two-letter
// code that a text id carries. The names and codes match the demo data's characters.
#pragma once
#include <cstdint>

namespace vireo::gui::util {

constexpr std::int32_t kSpeakerCount = 18;
constexpr std::int32_t kNamedSpeakerCount = 11;

// Speaker index of a scene object's name or a family name (compared as 16-byte names), -1 when
// it is none of them.
std::int32_t speakerIndexForObjectName(const char* name16);
std::int32_t speakerIndexForFamilyName(const char* name16);
// Speaker index 0-10 of a two-letter code (the two bytes at code), -1 for any other.
std::int32_t speakerIndexForCode(const char* code);
// "$pc_000" ... "$pc_010" for speakers 0-10, null otherwise.
const char* speakerNameTextId(std::int32_t speakerIndex);

}  // namespace vireo::gui::util
