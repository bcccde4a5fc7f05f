/*
 * Resolves a speaker's object name, family name or two-letter code to one shared index, and that
 * index to the id of its name text. The lookups are linear searches over constant tables that
 * answer -1 for no match; speakerNameTextId turns -1 into null, so the calls chain without a check
 * between them.
 */
#include <app/common/gui/util/GuiSpeakerTable.h>

#include <cstring>

namespace vireo::gui::util {
namespace {

// In speaker-index order. The first is the demo's player character.
constexpr const char* kObjectNames[kSpeakerCount] = {
    "c001", "c002", "c003", "c004", "c005", "c006", "c007", "c008", "c009",
    "c010", "c011", "c012", "c013", "c014", "c015", "c016", "c017", "c018",
};
constexpr const char* kFamilyNames[kSpeakerCount] = {
    "hollin", "marrow", "vesk", "tarrow", "ondine", "quill", "brannock", "sable", "corvin",
    "idris", "wend", "pell", "ashgrove", "rook", "lysander", "mott", "fenwick", "harl",
};

struct SpeakerCode {
    char code[3];
    std::int32_t speaker;
};
// Speaker 6 speaks under two codes (its young and its grown name).
constexpr SpeakerCode kCodes[] = {
    {"hl", 0}, {"mr", 1}, {"vs", 2}, {"tr", 3}, {"od", 4}, {"ql", 5},
    {"bn", 6}, {"by", 6}, {"sb", 7}, {"cv", 8}, {"id", 9}, {"wd", 10},
};

constexpr const char* kNameTexts[kNamedSpeakerCount] = {
    "$pc_000", "$pc_001", "$pc_002", "$pc_003", "$pc_004", "$pc_005",
    "$pc_006", "$pc_007", "$pc_008", "$pc_009", "$pc_010",
};

// The position in the table is the speaker index, so reordering a table renumbers its speakers.
// The compare ends at a NUL or after 16 bytes, so name16 may fill its 16 bytes without a
// terminator.
std::int32_t findName(const char* const* table, const char* name16) {
    if (!name16) return -1;
    for (std::int32_t i = 0; i < kSpeakerCount; ++i) {
        if (std::strncmp(table[i], name16, 16) == 0) return i;
    }
    return -1;
}

}  // namespace

std::int32_t speakerIndexForObjectName(const char* name16) { return findName(kObjectNames, name16); }

std::int32_t speakerIndexForFamilyName(const char* name16) { return findName(kFamilyNames, name16); }

std::int32_t speakerIndexForCode(const char* code) {
    // Testing the first byte before reading the second keeps an empty string from being read past
    // its end.
    if (!code || !code[0] || !code[1]) return -1;
    for (const SpeakerCode& c : kCodes) {
        if (c.code[0] == code[0] && c.code[1] == code[1]) return c.speaker;
    }
    return -1;
}

const char* speakerNameTextId(std::int32_t speakerIndex) {
    return speakerIndex >= 0 && speakerIndex < kNamedSpeakerCount ? kNameTexts[speakerIndex] : nullptr;
}

}  // namespace vireo::gui::util
