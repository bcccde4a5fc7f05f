/*
 * Answers three kinds of question about keyboard keys by walking constant tables from the top:
 * names to codes and back, codes to characters for a layout and shift state, and the active
 * layout's name to a language number. The first matching row wins, so row order matters where a
 * code has two names. The key lookups keep no state, while the language lookup keeps its result in
 * two file-level variables until the reset function clears the flag.
 */
#include <app/common/io/keyboard/KeyTables.h>
#include <plat/input/Input.h>

#include <cstring>

namespace vireo::io::keyboard {
namespace {

// The length is fixed by kDikNameCount: one row more fails to compile, while one row fewer leaves
// an entry with a null name, which dikCodeFromName would hand to strcmp. Change the count together
// with the rows. Alternate names must stay behind the primary ones, because dikNameFromCode stops
// at the first match: 0x0E gives DIK_BACK, although DIK_BACKSPACE also maps to 0x0E.
constexpr DikName kDikNames[kDikNameCount] = {
    {"DIK_ESCAPE", 0x01}, {"DIK_1", 0x02}, {"DIK_2", 0x03}, {"DIK_3", 0x04}, {"DIK_4", 0x05},
    {"DIK_5", 0x06}, {"DIK_6", 0x07}, {"DIK_7", 0x08}, {"DIK_8", 0x09}, {"DIK_9", 0x0A},
    {"DIK_0", 0x0B}, {"DIK_MINUS", 0x0C}, {"DIK_EQUALS", 0x0D}, {"DIK_BACK", 0x0E}, {"DIK_TAB", 0x0F},
    {"DIK_Q", 0x10}, {"DIK_W", 0x11}, {"DIK_E", 0x12}, {"DIK_R", 0x13}, {"DIK_T", 0x14},
    {"DIK_Y", 0x15}, {"DIK_U", 0x16}, {"DIK_I", 0x17}, {"DIK_O", 0x18}, {"DIK_P", 0x19},
    {"DIK_LBRACKET", 0x1A}, {"DIK_RBRACKET", 0x1B}, {"DIK_RETURN", 0x1C}, {"DIK_LCONTROL", 0x1D},
    {"DIK_A", 0x1E}, {"DIK_S", 0x1F}, {"DIK_D", 0x20}, {"DIK_F", 0x21}, {"DIK_G", 0x22},
    {"DIK_H", 0x23}, {"DIK_J", 0x24}, {"DIK_K", 0x25}, {"DIK_L", 0x26}, {"DIK_SEMICOLON", 0x27},
    {"DIK_APOSTROPHE", 0x28}, {"DIK_GRAVE", 0x29}, {"DIK_LSHIFT", 0x2A}, {"DIK_BACKSLASH", 0x2B},
    {"DIK_Z", 0x2C}, {"DIK_X", 0x2D}, {"DIK_C", 0x2E}, {"DIK_V", 0x2F}, {"DIK_B", 0x30},
    {"DIK_N", 0x31}, {"DIK_M", 0x32}, {"DIK_COMMA", 0x33}, {"DIK_PERIOD", 0x34}, {"DIK_SLASH", 0x35},
    {"DIK_RSHIFT", 0x36}, {"DIK_MULTIPLY", 0x37}, {"DIK_LMENU", 0x38}, {"DIK_SPACE", 0x39},
    {"DIK_CAPITAL", 0x3A}, {"DIK_F1", 0x3B}, {"DIK_F2", 0x3C}, {"DIK_F3", 0x3D}, {"DIK_F4", 0x3E},
    {"DIK_F5", 0x3F}, {"DIK_F6", 0x40}, {"DIK_F7", 0x41}, {"DIK_F8", 0x42}, {"DIK_F9", 0x43},
    {"DIK_F10", 0x44}, {"DIK_NUMLOCK", 0x45}, {"DIK_SCROLL", 0x46}, {"DIK_NUMPAD7", 0x47},
    {"DIK_NUMPAD8", 0x48}, {"DIK_NUMPAD9", 0x49}, {"DIK_SUBTRACT", 0x4A}, {"DIK_NUMPAD4", 0x4B},
    {"DIK_NUMPAD5", 0x4C}, {"DIK_NUMPAD6", 0x4D}, {"DIK_ADD", 0x4E}, {"DIK_NUMPAD1", 0x4F},
    {"DIK_NUMPAD2", 0x50}, {"DIK_NUMPAD3", 0x51}, {"DIK_NUMPAD0", 0x52}, {"DIK_DECIMAL", 0x53},
    {"DIK_OEM_102", 0x56}, {"DIK_F11", 0x57}, {"DIK_F12", 0x58}, {"DIK_F13", 0x64}, {"DIK_F14", 0x65},
    {"DIK_F15", 0x66}, {"DIK_KANA", 0x70}, {"DIK_ABNT_C1", 0x73}, {"DIK_CONVERT", 0x79},
    {"DIK_NOCONVERT", 0x7B}, {"DIK_YEN", 0x7D}, {"DIK_ABNT_C2", 0x7E}, {"DIK_NUMPADEQUALS", 0x8D},
    {"DIK_PREVTRACK", 0x90}, {"DIK_AT", 0x91}, {"DIK_COLON", 0x92}, {"DIK_UNDERLINE", 0x93},
    {"DIK_KANJI", 0x94}, {"DIK_STOP", 0x95}, {"DIK_AX", 0x96}, {"DIK_UNLABELED", 0x97},
    {"DIK_NEXTTRACK", 0x99}, {"DIK_NUMPADENTER", 0x9C}, {"DIK_RCONTROL", 0x9D}, {"DIK_MUTE", 0xA0},
    {"DIK_CALCULATOR", 0xA1}, {"DIK_PLAYPAUSE", 0xA2}, {"DIK_MEDIASTOP", 0xA4},
    {"DIK_VOLUMEDOWN", 0xAE}, {"DIK_VOLUMEUP", 0xB0}, {"DIK_WEBHOME", 0xB2},
    {"DIK_NUMPADCOMMA", 0xB3}, {"DIK_DIVIDE", 0xB5}, {"DIK_SYSRQ", 0xB7}, {"DIK_RMENU", 0xB8},
    {"DIK_PAUSE", 0xC5}, {"DIK_HOME", 0xC7}, {"DIK_UP", 0xC8}, {"DIK_PRIOR", 0xC9}, {"DIK_LEFT", 0xCB},
    {"DIK_RIGHT", 0xCD}, {"DIK_END", 0xCF}, {"DIK_DOWN", 0xD0}, {"DIK_NEXT", 0xD1},
    {"DIK_INSERT", 0xD2}, {"DIK_DELETE", 0xD3}, {"DIK_LWIN", 0xDB}, {"DIK_RWIN", 0xDC},
    {"DIK_APPS", 0xDD}, {"DIK_POWER", 0xDE}, {"DIK_SLEEP", 0xDF}, {"DIK_WAKE", 0xE3},
    {"DIK_WEBSEARCH", 0xE5}, {"DIK_WEBFAVORITES", 0xE6}, {"DIK_WEBREFRESH", 0xE7},
    {"DIK_WEBSTOP", 0xE8}, {"DIK_WEBFORWARD", 0xE9}, {"DIK_WEBBACK", 0xEA},
    {"DIK_MYCOMPUTER", 0xEB}, {"DIK_MAIL", 0xEC}, {"DIK_MEDIASELECT", 0xED},
    // Alternate names.
    {"DIK_BACKSPACE", 0x0E}, {"DIK_NUMPADSTAR", 0x37}, {"DIK_LALT", 0x38}, {"DIK_CAPSLOCK", 0x3A},
    {"DIK_NUMPADMINUS", 0x4A}, {"DIK_NUMPADPLUS", 0x4E}, {"DIK_NUMPADPERIOD", 0x53},
    {"DIK_NUMPADSLASH", 0xB5}, {"DIK_RALT", 0xB8}, {"DIK_UPARROW", 0xC8}, {"DIK_PGUP", 0xC9},
    {"DIK_LEFTARROW", 0xCB}, {"DIK_RIGHTARROW", 0xCD}, {"DIK_DOWNARROW", 0xD0}, {"DIK_PGDN", 0xD1},
    {"DIK_CIRCUMFLEX", 0x90},
};

// One key and the character it types. lookUp returns 0 for a key without a row, so a row must not
// use 0 as its character.
struct CharRow {
    std::uint8_t code;
    char character;
};

// Rows every table shares, by shift state. Letters and the number row's 1-9 are added below.
#define VIREO_COMMON_ROWS                                                                      \
    {0x0E, 8}, {0x0F, 9}, {0x1C, 13}, {0x01, 27}, {0xD3, 127}, {0x39, ' '}, {0x52, '0'},       \
        {0x4F, '1'}, {0x50, '2'}, {0x51, '3'}, {0x4B, '4'}, {0x4C, '5'}, {0x4D, '6'},           \
        {0x47, '7'}, {0x48, '8'}, {0x49, '9'}, {0xB5, '/'}, {0x37, '*'}, {0x4A, '-'}, {0x4E, '+'}, \
        {0x53, '.'}
// Ties each letter to its key code once, so the lower and upper case rows cannot drift apart. The
// parameters run in alphabetical order, not keyboard order: the first lands on 0x1E, the second on
// 0x30.
#define VIREO_LETTERS(a, b, c, d, e, f, g, h, i, j, k, l, m, n, o, p, q, r, s, t, u, v, w, x, y, z) \
    {0x1E, a}, {0x30, b}, {0x2E, c}, {0x20, d}, {0x12, e}, {0x21, f}, {0x22, g}, {0x23, h},          \
        {0x17, i}, {0x24, j}, {0x25, k}, {0x26, l}, {0x32, m}, {0x31, n}, {0x18, o}, {0x19, p},      \
        {0x10, q}, {0x13, r}, {0x1F, s}, {0x14, t}, {0x16, u}, {0x2F, v}, {0x11, w}, {0x2D, x},      \
        {0x15, y}, {0x2C, z}
#define VIREO_LOWER \
    VIREO_LETTERS('a', 'b', 'c', 'd', 'e', 'f', 'g', 'h', 'i', 'j', 'k', 'l', 'm', 'n', 'o', 'p', 'q', 'r', 's', 't', 'u', 'v', 'w', 'x', 'y', 'z')
#define VIREO_UPPER \
    VIREO_LETTERS('A', 'B', 'C', 'D', 'E', 'F', 'G', 'H', 'I', 'J', 'K', 'L', 'M', 'N', 'O', 'P', 'Q', 'R', 'S', 'T', 'U', 'V', 'W', 'X', 'Y', 'Z')
// For the unshifted tables alone: shifted, these nine keys type punctuation that depends on the
// layout.
#define VIREO_DIGITS_1_9 \
    {0x02, '1'}, {0x03, '2'}, {0x04, '3'}, {0x05, '4'}, {0x06, '5'}, {0x07, '6'}, {0x08, '7'}, {0x09, '8'}, {0x0A, '9'}
#define VIREO_BRACKETS_UNSHIFTED {0x1A, '['}, {0x1B, ']'}, {0x33, ','}, {0x34, '.'}, {0x35, '/'}
#define VIREO_BRACKETS_SHIFTED {0x1A, '{'}, {0x1B, '}'}, {0x33, '<'}, {0x34, '>'}, {0x35, '?'}

// Keys 0x2B and 0x7D both type a backslash here and part only when shifted, into '_' and '|'.
constexpr CharRow kJpUnshifted[] = {
    VIREO_COMMON_ROWS, VIREO_LOWER, VIREO_DIGITS_1_9, VIREO_BRACKETS_UNSHIFTED,
    {0x0B, '0'}, {0x0C, '-'}, {0x27, ';'}, {0x2B, '\\'}, {0x7D, '\\'}, {0x90, '^'}, {0x91, '@'}, {0x92, ':'},
};
// Key 0x0B has no row, so the number row's shifted 0 gives 0 in this layout. The numpad's 0x52
// still gives '0'.
constexpr CharRow kJpShifted[] = {
    VIREO_COMMON_ROWS, VIREO_UPPER, VIREO_BRACKETS_SHIFTED,
    {0x02, '!'}, {0x03, '"'}, {0x04, '#'}, {0x05, '$'}, {0x06, '%'}, {0x07, '&'}, {0x08, '\''},
    {0x09, '('}, {0x0A, ')'}, {0x0C, '='}, {0x27, '+'}, {0x2B, '_'}, {0x7D, '|'}, {0x90, '~'},
    {0x91, '`'}, {0x92, '*'},
};
constexpr CharRow kUsUnshifted[] = {
    VIREO_COMMON_ROWS, VIREO_LOWER, VIREO_DIGITS_1_9, VIREO_BRACKETS_UNSHIFTED,
    {0x0B, '0'}, {0x0C, '-'}, {0x0D, '='}, {0x27, ';'}, {0x28, '\''}, {0x2B, '\\'},
};
constexpr CharRow kUsShifted[] = {
    VIREO_COMMON_ROWS, VIREO_UPPER, VIREO_BRACKETS_SHIFTED,
    {0x02, '!'}, {0x03, '@'}, {0x04, '#'}, {0x05, '$'}, {0x06, '%'}, {0x07, '^'}, {0x08, '&'},
    {0x09, '*'}, {0x0A, '('}, {0x0B, ')'}, {0x0C, '_'}, {0x0D, '+'}, {0x27, ':'}, {0x28, '"'},
    {0x2B, '|'},
};
// 21 common rows, 26 letters, 9 digits, 5 bracket rows and 8 of the table's own make 69; the
// shifted table has no digit rows but 16 of its own, which makes 68. These checks catch a lost or
// extra row, not a wrong code or character.
static_assert(sizeof(kJpUnshifted) / sizeof(CharRow) == 69);
static_assert(sizeof(kJpShifted) / sizeof(CharRow) == 68);
static_assert(sizeof(kUsUnshifted) / sizeof(CharRow) == 67);
static_assert(sizeof(kUsShifted) / sizeof(CharRow) == 67);

template <std::size_t N>
char lookUp(const CharRow (&table)[N], std::uint32_t key) {
    // N comes from the array itself, so the walk covers the whole table whatever its length.
    for (const CharRow& row : table)
        if (row.code == key) return row.character;
    return 0;
}

}  // namespace

const DikName* dikNameTable() { return kDikNames; }

std::uint32_t dikCodeFromName(const char* name) {
    // No row has code 0, which leaves 0 free to mean that the name was not found.
    if (!name) return 0;
    for (const DikName& row : kDikNames)
        if (std::strcmp(row.name, name) == 0) return row.code;
    return 0;
}

const char* dikNameFromCode(std::uint32_t code) {
    for (const DikName& row : kDikNames)
        if (row.code == code) return row.name;
    return nullptr;
}

// Both pointers are read without a check, so neither may be null. Any layout number but 1 falls
// through to layout 0's table. Key 0x28 gives an apostrophe in layout 1 and 0 in layout 0, which
// has no row for it.
char toCharacter(const std::uint32_t* key, const std::uint32_t* layout) {
    return *layout == kLayoutUs101 ? lookUp(kUsUnshifted, *key) : lookUp(kJpUnshifted, *key);
}

// The same choice of layout over the shifted tables: key 0x03 gives '@' in layout 1 and a double
// quote in layout 0.
char toShiftedCharacter(const std::uint32_t* key, const std::uint32_t* layout) {
    return *layout == kLayoutUs101 ? lookUp(kUsShifted, *key) : lookUp(kJpShifted, *key);
}

}  // namespace vireo::io::keyboard

namespace vireo::io {
namespace {
// A separate flag is needed because 0 is a valid language and could not also mean "not computed
// yet".
bool gLanguageCached = false;
std::int32_t gLanguage = 0;
}  // namespace

std::int32_t getKeyboardLayoutLanguage() {
    if (gLanguageCached) return gLanguage;
    static constexpr struct {
        char digits[3];
        std::int32_t language;
    } kLanguages[] = {{"09", 0}, {"07", 1}, {"0C", 2}, {"10", 3}, {"0A", 4}, {"11", 5}, {"12", 6}, {"04", 7}};
    std::int32_t language = 0;
    // Room for an eight-character layout name and its terminator.
    char name[9] = {};
    if (plat::input::keyboardLayoutName(name)) {
        std::size_t length = std::strlen(name);
        // A shorter name would make name + length - 2 point before the buffer.
        if (length >= 2) {
            // The name "00000411" ends in "11" and gives 5. The comparison is case-sensitive, so
            // "0C" matches and "0c" would leave the language at 0.
            for (const auto& row : kLanguages)
                if (std::strcmp(name + length - 2, row.digits) == 0) {
                    language = row.language;
                    break;
                }
        }
    }
    // A failed query or an unknown layout is cached as 0 too, so it is not tried again until the
    // reset.
    gLanguage = language;
    gLanguageCached = true;
    return language;
}

// Clearing the flag is enough: the old number stays in gLanguage but is overwritten before it is
// next returned.
void resetKeyboardLayoutLanguage() { gLanguageCached = false; }

}  // namespace vireo::io
