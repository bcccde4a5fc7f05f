// The tables that name keyboard keys: DirectInput key names and codes (the names Keyboard.ini
// uses), the key-to-character tables of the two keyboard layouts the debug shell types with,
// and the language of the active keyboard layout. Key codes are DirectInput scan codes.
#pragma once
#include <cstdint>

namespace vireo::io::keyboard {

// Keyboard layouts.
constexpr std::uint32_t kLayoutJp106 = 0;
constexpr std::uint32_t kLayoutUs101 = 1;
constexpr std::uint32_t kLayout2 = 2;  // no table of its own: reads as layout 0
constexpr std::uint32_t kLayout3 = 3;

struct DikName {
    const char* name;
    std::uint32_t code;
};
constexpr std::uint32_t kDikNameCount = 160;
// The 144 primary names in code order, then the 16 alternate names.
const DikName* dikNameTable();

// The first row with exactly this name (case-sensitive); 0 when none or name is null.
std::uint32_t dikCodeFromName(const char* name);
// The first row with this code (the primary name); null when none.
const char* dikNameFromCode(std::uint32_t code);

// The character a key types unshifted or shifted: layout 1's table when *layout is 1, else
// layout 0's; 0 when the key types nothing.
char toCharacter(const std::uint32_t* key, const std::uint32_t* layout);
char toShiftedCharacter(const std::uint32_t* key, const std::uint32_t* layout);

}  // namespace vireo::io::keyboard

namespace vireo::io {

// 0 English, 1 German, 2 French, 3 Italian, 4 Spanish, 5 Japanese, 6 Korean, 7 Chinese,
// from the last two digits of the active layout name; 0 when unknown or the query fails.
// Computed on the first call and kept until resetKeyboardLayoutLanguage. Main thread.
std::int32_t getKeyboardLayoutLanguage();
void resetKeyboardLayoutLanguage();

}  // namespace vireo::io
