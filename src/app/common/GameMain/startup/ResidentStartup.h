// The choices the resident initialiser makes before any archive is open: the area from the
// file lists the data folder holds, and the language from the store's game language. Kept
// apart from the initialiser so that they can be checked on any folder.
#pragma once
#include <cstddef>
#include <cstdint>

namespace vireo {
class KeyboardConfig;
}

namespace vireo::resident {

constexpr std::int32_t kAreaProbeRows = 7;

// The first row, in probe order, whose "<prefix>win32.bin" exists: its area code. A row of
// area 6 (English voice) is skipped for voice choice 0, a row of area 5 for voice choice 1.
// -1 when no row matches.
std::int32_t probeArea(std::uint32_t voiceChoice, bool (*exists)(const char* path));
// The list name of a probe row ("sys/filelistu.win32.bin"), or null past the table.
const char* areaProbeFileName(std::int32_t row);

// The language code for the store's game-language name (any case): Japanese for area 0
// whatever the name, English (1) for a missing or unknown name.
std::int32_t storeLanguageCode(std::int32_t area, const char* storeName);

// The info list ("sys/filelist.info.bin") is kept scrambled in 8-byte groups, one entry of
// a 16-entry parameter table per group; a trailing part shorter than a group is stored
// plain. Restored, byte 14 = 19 asks for a notice whose text starts at byte 16 (up to a 0 or
// the list's end), and byte 15 = 0xFF for the notice effect's deadline.
constexpr std::uint32_t kInfoListHeaderSize = 16;
constexpr std::uint32_t kInfoNoticeSize = 256;
struct InfoNotice {
    bool show = false;
    bool deadline = false;
    char text[kInfoNoticeSize] = {};  // cut to fit, always terminated
};
// Restores the list in place and reads what it asks for. A list shorter than its 16-byte
// head asks for nothing (and is left as it is).
InfoNotice applyInfoList(std::uint8_t* list, std::uint32_t size);
// The inverse of the restoration, for whoever writes such a list.
void scrambleInfoList(std::uint8_t* list, std::uint32_t size);

// The platform user name that a new game copies into the nickname: the start-up option
// "sns_nickname" of the executable's section, cut to size - 1 bytes and terminated. False,
// out untouched, when the option is absent.
bool snsNicknameOption(char* out, std::size_t size);

// The key assignments of the user's settings over the built-in layout 0, so that a missing
// or partial "Keyboard.ini" leaves the default keys driving the pad. Null does nothing.
void loadKeyAssignments(KeyboardConfig* keys);

}  // namespace vireo::resident
