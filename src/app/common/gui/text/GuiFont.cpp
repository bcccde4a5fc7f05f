/*
 * Turns one-byte and two-byte characters into glyph codes, and tells from such a code how wide a
 * glyph is, where it stands in the font texture and which quad draws it. Codes below 256 are
 * single bytes; a higher code is a map index plus 256. The lookups read through pointers that
 * attachMetrics and attachExtension set into the caller's data, so that data must outlive the
 * font. The language picks the map's shape, so attaching and looking up must use the same one.
 * Button characters go their own way: buttonIndex picks a picture and emitButtonGlyph writes its
 * quads.
 */
#include <Kiva/Engine/Dw/RenderInterface/RenderInterface.h>
#include <app/common/gui/text/GuiFont.h>
#include <app/common/gui/util/GuiOptionUtil.h>
#include <app/common/gui/util/GuiTextCodes.h>
#include <app/common/main/RegionSettings.h>
#include <util/lib_sys/DebugLog.h>

#include <algorithm>
#include <iterator>

namespace vireo::gui {

namespace {

// The values index kLayouts and the code table in hollowSquareCode, so the order here and the
// order of the rows there must change together.
enum Layout { kJapaneseWestern, kKorean, kSimplified, kTraditional };

// Every number other than 8, 9 and 10 shares the first layout, so a new language needs a case here
// only if its two-byte characters are arranged differently.
Layout layoutOf(std::int32_t language) {
    switch (language) {
        case 8:
            return kKorean;
        case 9:
            return kSimplified;
        case 10:
            return kTraditional;
        default:
            return kJapaneseWestern;
    }
}

// Shape of a language's glyph map: one row for each lead byte, one column for each accepted trail
// byte. A glyph's index is row times rowLength plus column, and its code is that index plus 256.
struct LayoutInfo {
    std::uint32_t firstLead;
    std::uint32_t rowLength;
    std::uint32_t rows;
    std::uint32_t hollowIndex;  // map index of the hollow square
    std::uint32_t latinRow;     // row of the Latin lead
    std::uint32_t fullWidthSpace;
    // Code of button 0; buttonIndex counts the other buttons from it.
    std::uint32_t buttonBase;
    // Lead and trail of the glyph that takes no width; isZeroAdvanceGlyph turns them into a glyph
    // code.
    std::uint8_t zeroLead, zeroTrail;
};

// Rows follow the Layout order. Where latinRow equals rows (126 and 126, 94 and 94) it lies just
// past the map, so foldFor matches no valid code there; those languages reach the Latin characters
// through lead 0x80 in glyphCode instead. In the first row, lead 0x85 is row 0x85 - 0x81 = 4.
constexpr LayoutInfo kLayouts[] = {
    {0x81, 188, 60, 95, 4, 0x8140, 0xF140, 0xF0, 0x60},
    {0x81, 178, 126, 5843, 126, 0xA1A1, 0xC9D0, 0xC9, 0xC1},
    {0x81, 190, 126, 6260, 126, 0xA1A1, 0xAAD0, 0xAA, 0xC1},
    {0xA1, 157, 94, 90, 94, 0xA140, 0xFAA1, 0xFA, 0x60},
};

const LayoutInfo& info(std::int32_t language) {
    return kLayouts[layoutOf(language)];
}

// Indexed by colour code 0 to 30, in step with kEdge: a colour added to one table needs its
// partner in the other, and the limit 30 in both getters must grow with them.
constexpr std::uint32_t kFill[31] = {
    0,          0xFFDCFFFF, 0xFFFFF0DC, 0xFFFF8080, 0xFFFFFFDC, 0xFFDCFFF0, 0xFFFFFFFF, 0xFFFFDC80,
    0xFFFFC0C0, 0xFFE0E0FF, 0xFFFFFF80, 0xFFFFFFFF, 0xFFFFE0FF, 0xFFE0FFE0, 0xFF80CEF4, 0xFFDCC0FF,
    0xFFF0FFDC, 0xFFA0FFFF, 0xFFFFDCFF, 0xFFE6DCC0, 0xFFFFF010, 0xFFFFF010, 0xFFBFBFBF, 0xFFFF0000,
    0xFF78FF00, 0xFF808080, 0xFFFFF600, 0xFFF19EC2, 0xFFFEE9EF, 0xFFFFD05F, 0xFF2020C8,
};
constexpr std::uint32_t kEdge[31] = {
    0,          0xFF80DCDC, 0xFFDCA000, 0xFFDC4040, 0xFFDCDC60, 0xFF60DC60, 0xFF909090, 0xFFFFDC80,
    0xFFC08080, 0xFF8080C0, 0xFFC0A080, 0xFF808080, 0xFF8040C0, 0xFF80C080, 0xFF0080FF, 0xFF8040C0,
    0xFF386000, 0xFF008080, 0xFFC060C8, 0xFF604840, 0xFFB88227, 0xFFB88227, 0xFF595959, 0xFF7F0000,
    0xFF007F57, 0xFF202020, 0xFF985600, 0xFFEA68A2, 0xFFBBDDF0, 0xFFFF8A00, 0xFF000040,
};

// inSet searches these tables by halving, so each must stay in ascending order; an entry out of
// place could make it and its neighbours impossible to find. One-byte characters stand as plain
// values below 0x100, two-byte ones as lead then trail.
constexpr std::uint16_t kJpNoStart[] = {
    0x0021, 0x0029, 0x002C, 0x002E, 0x003A, 0x003B, 0x003F, 0x005D, 0x8140, 0x8141, 0x8142, 0x8143,
    0x8144, 0x8145, 0x8146, 0x8147, 0x8148, 0x8149, 0x8152, 0x8153, 0x8158, 0x815B, 0x815D, 0x8160,
    0x8166, 0x8168, 0x816A, 0x816C, 0x816E, 0x8170, 0x8172, 0x8174, 0x8176, 0x8178, 0x817A, 0x829F,
    0x82A1, 0x82A3, 0x82A5, 0x82A7, 0x82C1, 0x82E1, 0x82E3, 0x82E5, 0x82EC, 0x8340, 0x8342, 0x8344,
    0x8346, 0x8348, 0x8362, 0x8383, 0x8385, 0x8387, 0x838E, 0x8395, 0x8396, 0x8781,
};
constexpr std::uint16_t kJpNoEnd[] = {
    0x0028, 0x005B, 0x8165, 0x8167, 0x8169, 0x816B, 0x816D, 0x816F,
    0x8171, 0x8173, 0x8175, 0x8177, 0x8179, 0x81E1, 0x8780,
};
constexpr std::uint16_t kCkNoStart[] = {
    0x0021, 0x0025, 0x0029, 0x002C, 0x002E, 0x003A, 0x003B, 0x003E, 0x003F, 0x005D, 0x007D, 0x8052,
    0x8054, 0x8068, 0x806B, 0x806F, 0x8070, 0x8077, 0xA1A1, 0xA1A2, 0xA1A3, 0xA1A6, 0xA1A8, 0xA1AB,
    0xA1AC, 0xA1B3, 0xA1B4, 0xA1B8, 0xA1BA, 0xA1BD, 0xA1C3, 0xA1E6, 0xA1E9, 0xA3A1, 0xA3A2, 0xA3A5,
    0xA3A7, 0xA3A9, 0xA3AC, 0xA3AE, 0xA3BA, 0xA3BB, 0xA3BF, 0xA3DD, 0xA3E0, 0xA3FC, 0xA3FD, 0xA6E0,
    0xA6E2, 0xA6E4, 0xA6E6, 0xA6EA, 0xA844, 0xA895, 0xA965, 0xA977, 0xA979,
};
constexpr std::uint16_t kCkNoEnd[] = {
    0x0024, 0x0028, 0x002A, 0x002C, 0x8051, 0x8053, 0x806B, 0x8077, 0xA1B2, 0xA1B4, 0xA1B8, 0xA1BA, 0xA1BC,
    0xA1BE, 0xA1E7, 0xA1EA, 0xA3A4, 0xA3A8, 0xA3AE, 0xA3DB, 0xA3FB, 0xA894, 0xA975, 0xA976, 0xA978,
};
constexpr std::uint16_t kChNoStart[] = {
    0x0021, 0x0029, 0x002C, 0x002E, 0x003A, 0x003B, 0x003F, 0x005D, 0x007D, 0x8052, 0x8054, 0x8056,
    0x8057, 0x806B, 0x8077, 0xA140, 0xA141, 0xA142, 0xA143, 0xA144, 0xA145, 0xA146, 0xA147, 0xA148,
    0xA149, 0xA14A, 0xA14C, 0xA14D, 0xA14E, 0xA14F, 0xA151, 0xA152, 0xA153, 0xA155, 0xA157, 0xA159,
    0xA15A, 0xA15C, 0xA15E, 0xA162, 0xA166, 0xA171, 0xA175, 0xA179, 0xA17E, 0xA1A2, 0xA1AA,
};
constexpr std::uint16_t kChNoEnd[] = {
    0x0028, 0x005B, 0x007B, 0x8051, 0x8053, 0x807B, 0xA154, 0xA15B, 0xA15D,
    0xA161, 0xA165, 0xA172, 0xA176, 0xA17D, 0xA1A1, 0xA1A9, 0xA1AB,
};

// Each entry holds the picture, the overlay drawn on it and a mark class. An overlay width of 0
// means there is none, a negative overlay height asks for the transposed texture, and a mark class
// of -1 means no marks. Where left is greater than right, as in entry 16, the art is mirrored.
constexpr GuiButtonPicture kButtons[33] = {
    {{0, 0, 18, 18, 0.84375f, 0.5390625f, 0.984375f, 0.6796875f}, {0, 0, 0, 0, 0, 0, 0, 0}, -1},     // 0
    {{0, 0, 18, 18, 0.6953125f, 0.5390625f, 0.8359375f, 0.6796875f}, {0, 0, 0, 0, 0, 0, 0, 0}, -1},  // 1
    {{0, 0, 18, 18, 0.84375f, 0.6875f, 0.984375f, 0.828125f}, {0, 0, 0, 0, 0, 0, 0, 0}, -1},         // 2
    {{0, 0, 18, 18, 0.6953125f, 0.6875f, 0.8359375f, 0.828125f}, {0, 0, 0, 0, 0, 0, 0, 0}, -1},      // 3
    {{0, 0, 36, 18, 0.6953125f, 0.390625f, 0.9765625f, 0.53125f},
     {0, 2.5f, 36, 13, 0, 0.8984375f, 0.28125f, 1},
     -1},  // 4
    {{0, 0, 36, 18, 0.390625f, 0.390625f, 0.671875f, 0.53125f},
     {0, 2.5f, 36, 13, 0, 0.7890625f, 0.28125f, 0.890625f},
     -1},                                                                                             // 5
    {{0, -3, 36, 24, 0.390625f, 0, 0.671875f, 0.1875f}, {0, 0, 0, 0, 0, 0, 0, 0}, -1},                // 6
    {{0, -3, 36, 24, 0.6953125f, 0, 0.9765625f, 0.1875f}, {0, 0, 0, 0, 0, 0, 0, 0}, -1},              // 7
    {{0, -3, 36, 24, 0.390625f, 0.1953125f, 0.671875f, 0.3828125f}, {0, 0, 0, 0, 0, 0, 0, 0}, -1},    // 8
    {{0, -3, 36, 24, 0.6953125f, 0.1953125f, 0.9765625f, 0.3828125f}, {0, 0, 0, 0, 0, 0, 0, 0}, -1},  // 9
    {{0, 0, 18, 18, 0.6953125f, 0.8359375f, 0.8359375f, 0.9765625f},
     {0, 6, 8, 6, 0.546875f, 0.765625f, 0.609375f, 0.8125f},
     -1},  // 10
    {{0, 0, 18, 18, 0.6953125f, 0.8359375f, 0.8359375f, 0.9765625f},
     {6, 18, 6, -8, 0.546875f, 0.765625f, 0.609375f, 0.8125f},
     -1},  // 11
    {{0, 0, 18, 18, 0.6953125f, 0.8359375f, 0.8359375f, 0.9765625f},
     {10, 6, 8, 6, 0.625f, 0.765625f, 0.6875f, 0.8125f},
     -1},  // 12
    {{0, 0, 18, 18, 0.6953125f, 0.8359375f, 0.8359375f, 0.9765625f},
     {6, 8, 6, -8, 0.625f, 0.765625f, 0.6875f, 0.8125f},
     -1},  // 13
    {{0, 0, 18, 18, 0.84375f, 0.8359375f, 0.984375f, 0.9765625f},
     {1.8f, 0.4f, 14.4f, 11.2f, 0.390625f, 0.5390625f, 0.53125f, 0.6484375f},
     0},  // 14
    {{0, 0, 18, 18, 0.84375f, 0.8359375f, 0.984375f, 0.9765625f},
     {3.8f, 0.4f, 11.2f, 10.4f, 0.578125f, 0.65625f, 0.6875f, 0.7578125f},
     0},  // 15
    {{0, 0, 18, 18, 0.84375f, 0.8359375f, 0.984375f, 0.9765625f},
     {1.8f, 0.4f, 14.4f, 11.2f, 0.53125f, 0.5390625f, 0.390625f, 0.6484375f},
     0},  // 16
    {{0, 0, 18, 18, 0.84375f, 0.8359375f, 0.984375f, 0.9765625f},
     {3.8f, 0.4f, 11.2f, 10.4f, 0.4609375f, 0.65625f, 0.5703125f, 0.7578125f},
     0},  // 17
    {{0, 0, 18, 18, 0.84375f, 0.8359375f, 0.984375f, 0.9765625f},
     {0.8f, 0.4f, 16, 8, 0, 0.703125f, 0.15625f, 0.78125f},
     0},  // 18
    {{0, 0, 18, 18, 0.84375f, 0.8359375f, 0.984375f, 0.9765625f},
     {4.8f, 0.4f, 8.8f, 11.2f, 0.296875f, 0.5859375f, 0.3828125f, 0.6953125f},
     0},  // 19
    {{0, 0, 18, 18, 0.84375f, 0.8359375f, 0.984375f, 0.9765625f},
     {2, -1, 14, 8.8f, 0.3359375f, 0.703125f, 0.4453125f, 0.7890625f},
     2},  // 20
    {{0, 0, 18, 18, 0.84375f, 0.8359375f, 0.984375f, 0.9765625f},
     {2, -1, 14, 8.8f, 0.3359375f, 0.703125f, 0.4453125f, 0.7890625f},
     3},  // 21
    {{0, 0, 18, 18, 0.84375f, 0.8359375f, 0.984375f, 0.9765625f},
     {1.8f, 0.4f, 14.4f, 11.2f, 0.390625f, 0.5390625f, 0.53125f, 0.6484375f},
     1},  // 22
    {{0, 0, 18, 18, 0.84375f, 0.8359375f, 0.984375f, 0.9765625f},
     {3.8f, 0.4f, 11.2f, 10.4f, 0.578125f, 0.65625f, 0.6875f, 0.7578125f},
     1},  // 23
    {{0, 0, 18, 18, 0.84375f, 0.8359375f, 0.984375f, 0.9765625f},
     {1.8f, 0.4f, 14.4f, 11.2f, 0.53125f, 0.5390625f, 0.390625f, 0.6484375f},
     1},  // 24
    {{0, 0, 18, 18, 0.84375f, 0.8359375f, 0.984375f, 0.9765625f},
     {3.8f, 0.4f, 11.2f, 10.4f, 0.4609375f, 0.65625f, 0.5703125f, 0.7578125f},
     1},  // 25
    {{0, 0, 18, 18, 0.84375f, 0.8359375f, 0.984375f, 0.9765625f},
     {0.8f, 0.4f, 16, 8, 0, 0.703125f, 0.15625f, 0.78125f},
     1},  // 26
    {{0, 0, 18, 18, 0.84375f, 0.8359375f, 0.984375f, 0.9765625f},
     {4.8f, 0.4f, 8.8f, 11.2f, 0.296875f, 0.5859375f, 0.3828125f, 0.6953125f},
     1},  // 27
    {{0, 0, 18, 18, 0.84375f, 0.8359375f, 0.984375f, 0.9765625f},
     {4, 1, 10, 9, 0.1640625f, 0.7109375f, 0.2421875f, 0.78125f},
     -1},  // 28
    {{0, 0, 18, 18, 0.84375f, 0.8359375f, 0.984375f, 0.9765625f},
     {4, 1, 10, 9, 0.25f, 0.7109375f, 0.328125f, 0.78125f},
     -1},  // 29
    {{0, 0, 18, 18, 0.6953125f, 0.8359375f, 0.8359375f, 0.9765625f},
     {0, 6, 18, 6, 0.546875f, 0.765625f, 0.6875f, 0.8125f},
     -1},  // 30
    {{0, 0, 18, 18, 0.6953125f, 0.8359375f, 0.8359375f, 0.9765625f},
     {6, 18, 6, -18, 0.546875f, 0.765625f, 0.6875f, 0.8125f},
     -1},                                                                                            // 31
    {{0, 0, 18, 18, 0.6953125f, 0.8359375f, 0.8359375f, 0.9765625f}, {0, 0, 0, 0, 0, 0, 0, 0}, -1},  // 32
};

// Entries 0 to 3 are picked by mark class; entry 4 is the second mark that classes 2 and 3 add.
// Entries 2 and 3 use the same texture areas as 0 and 1 but squeeze them to 9 wide, which leaves
// the right half of the 18-wide button for entry 4.
constexpr GuiButtonRect kMarks[5] = {
    {-0.3f, 8.1f, 12.6f, 9.8f, 0, 0.5859375f, 0.140625f, 0.6953125f},
    {-0.3f, 8.1f, 12.6f, 9.8f, 0.1484375f, 0.5859375f, 0.2890625f, 0.6953125f},
    {0, 8.1f, 9, 9.8f, 0, 0.5859375f, 0.140625f, 0.6953125f},
    {0, 8.1f, 9, 9.8f, 0.1484375f, 0.5859375f, 0.2890625f, 0.6953125f},
    {9, 8.1f, 9, 9.8f, 0.5390625f, 0.5390625f, 0.6796875f, 0.6484375f},
};

// Italic height classes (quarters of the line box) and descender flags of codes 0x20-0xFF.
std::uint8_t italicClass(std::uint32_t code) {
    // italicOverhang multiplies the result by the line box height and divides by 4, so 4 is the
    // full box and 0 no overhang. Codes not listed count as 3, among them the digits and every
    // capital letter from A to Z except L.
    switch (code) {
        case 0x20:
        case 0x7F:
        case 0x81:
        case 0x83:
        case 0x8D:
        case 0x8F:
        case 0x90:
        case 0x9D:
        case 0xA0:
            return 0;
        case 0xCC:
        case 0xCD:
        case 0xCE:
        case 0xCF:
        case 0xD8:
            return 4;
        case ',':
        case '-':
        case '.':
        case 'L':
        case '_':
        case 'a':
        case 'b':
        case 'c':
        case 'e':
        case 'g':
        case 'h':
        case 'k':
        case 'm':
        case 'n':
        case 'o':
        case 'p':
        case 'q':
        case 'r':
        case 's':
        case 'u':
        case 'v':
        case 'w':
        case 'x':
        case 'y':
        case 'z':
        case 0x82:
        case 0x84:
        case 0x85:
        case 0x89:
        case 0x95:
        case 0x96:
        case 0x97:
        case 0x9B:
        case 0x9C:
        case 0xAC:
        case 0xAD:
        case 0xB5:
        case 0xB7:
        case 0xB8:
        case 0xBF:
        case 0xE0:
        case 0xE1:
        case 0xE2:
        case 0xE3:
        case 0xE4:
        case 0xE6:
        case 0xE7:
        case 0xE8:
        case 0xE9:
        case 0xEA:
        case 0xEB:
        case 0xF2:
        case 0xF3:
        case 0xF4:
        case 0xF5:
        case 0xF6:
        case 0xF7:
        case 0xF9:
        case 0xFA:
        case 0xFB:
        case 0xFC:
        case 0xFD:
        case 0xFE:
        case 0xFF:
            return 2;
        default:
            return 3;
    }
}

bool hasDescender(std::uint32_t code) {
    switch (code) {
        case '(':
        case ')':
        case ',':
        case ';':
        case '[':
        case ']':
        case '_':
        case 'g':
        case 'j':
        case 'p':
        case 'y':
        case '{':
        case '|':
        case '}':
        case 0x82:
        case 0x84:
        case 0xA1:
        case 0xA6:
        case 0xA7:
        case 0xB5:
        case 0xB8:
        case 0xBF:
        case 0xD8:
        case 0xF8:
        case 0xFD:
        case 0xFE:
        case 0xFF:
            return true;
        default:
            return false;
    }
}

// The range check comes before the narrowing cast: without it 0x10021 would be cut to 0x0021 and
// be found as an exclamation mark.
bool inSet(const std::uint16_t* begin, const std::uint16_t* end, std::uint32_t code) {
    return code <= 0xFFFF && std::binary_search(begin, end, std::uint16_t(code));
}

// The readers join single bytes, so the data needs no alignment and the result doesn't depend on
// the machine's byte order. Metrics data is little-endian, extension data big-endian; mixing them
// up gives swapped counts.
std::uint32_t readLe16(const std::uint8_t* p) {
    return std::uint32_t(p[0]) | std::uint32_t(p[1]) << 8;
}
std::uint32_t readBe16(const std::uint8_t* p) {
    return std::uint32_t(p[0]) << 8 | std::uint32_t(p[1]);
}
std::uint32_t readLe32(const std::uint8_t* p) {
    return std::uint32_t(p[0]) | std::uint32_t(p[1]) << 8 | std::uint32_t(p[2]) << 16 |
           std::uint32_t(p[3]) << 24;
}

// Turns a map code from the Latin row into the single byte it stands for, so that it gets that
// byte's own width and picture; other codes come back unchanged. In the first layout code 1008 has
// index 752, which is row 4, column 0; that gives trail 0x40 and so byte 0x80.
std::int32_t foldFor(std::int32_t language, std::int32_t code) {
    const LayoutInfo& l = info(language);
    if (code < 256) return code;
    const std::uint32_t index = std::uint32_t(code - 256);
    if (index / l.rowLength != l.latinRow) return code;
    const std::uint32_t column = index % l.rowLength;
    // Trail 0x7F isn't used, so columns from 63 up are shifted by one: column 62 is trail 0x7E,
    // column 63 is trail 0x80.
    const std::uint32_t trail = column + 0x40 + (column >= 63 ? 1 : 0);
    return GuiFont::latinTrailToSingleByte(std::uint8_t(trail));
}

// The voiced-sound marks of jp, one third of a cell wide.
bool isNarrowMark(std::int32_t language, std::int32_t code) {
    return layoutOf(language) == kJapaneseWestern && language == 0 && (code == 266 || code == 267);
}

// A pair whose code falls outside the language's map (leads and trails out of range) is the
// hollow square: left as it is, it would index past the map or pass for a single byte.
std::int32_t inMap(std::int32_t language, std::int32_t code) {
    const LayoutInfo& l = info(language);
    if (code >= 256 && std::uint32_t(code - 256) < l.rows * l.rowLength) return code;
    return 256 + std::int32_t(l.hollowIndex);
}

// Leaves the sizes and the extension as they are. With the pointers null, the lookups take their
// fallbacks instead of reading data from an earlier attach.
void clearTables(GuiFont& font) {
    font.metrics = font.positions = font.kerningPairs = font.map = nullptr;
    font.kerningCount = font.mapCount = 0;
}

}  // namespace

// Number of 16-bit entries in the map, not bytes: 60 * 188 = 11280 for the first layout.
// attachMetrics relies on it for the place of everything behind the map.
std::uint32_t GuiFont::mapSize(std::int32_t language) {
    const LayoutInfo& l = info(language);
    return l.rows * l.rowLength;
}

bool GuiFont::attachMetrics(GuiFont& font, const std::uint8_t* item, std::uint32_t size, bool forceLatin) {
    return attachMetrics(font, item, size, forceLatin, main::getLanguageIndex());
}

// The item holds, in order: header, first metrics table, kerning pairs, first position table,
// second metrics table, map, second position table. Nothing is copied; the font keeps pointers
// into the item. A refused item leaves the font without tables, and the lookups then work from the
// cell size or give empty results.
bool GuiFont::attachMetrics(GuiFont& font, const std::uint8_t* item, std::uint32_t size, bool forceLatin,
                            std::int32_t language) {
    clearTables(font);
    if (!item || size < kMetricsHeaderSize) {
        reportDebugError(nullptr, __FILE__, __LINE__, 0, "[GUI] font metrics of %u bytes are refused", size);
        return false;
    }
    // These sizes stay set when the length check further down refuses the item, so glyphMetrics
    // can still give half a cell for a single byte and a full cell for a map code.
    font.cell = readLe32(item + 4);
    font.singleByteHeight = readLe32(item + 8);
    font.margin = readLe32(item + 12);
    font.lineBoxHeight = readLe32(item + 20);
    font.descent = readLe32(item + 24);
    font.ascent = readLe32(item + 28);
    // Sizes in a sheet whose places are 16-bit: larger ones are damage, and would overflow the
    // glyph arithmetic.
    if (font.cell > 0xFFFF || font.singleByteHeight > 0xFFFF || font.margin > 0xFFFF) {
        reportDebugError(nullptr, __FILE__, __LINE__, 0, "[GUI] font metrics with cell %u, height %u, margin %u are refused",
                         font.cell, font.singleByteHeight, font.margin);
        clearTables(font);
        font.cell = font.singleByteHeight = font.margin = 0;
        return false;
    }
    // Kept in 64 bits because the pair count comes straight from the data: four times a large
    // 32-bit count would wrap round, and a far too short item would pass the length check.
    const std::uint64_t pairs = readLe32(item + 16);
    const std::uint64_t m = mapSize(language);
    // Offset just behind the kerning pairs; all later parts are placed from here, so their places
    // move with the pair count.
    const std::uint64_t e = kMetricsHeaderSize + kTableSize + 4 * pairs;
    const std::uint64_t need = e + 2 * kTableSize + 2 * m + kTableSize;
    if (need > size) {
        reportDebugError(nullptr, __FILE__, __LINE__, 0,
                         "[GUI] font metrics of %u bytes are refused: their parts need %llu", size,
                         static_cast<unsigned long long>(need));
        return false;
    }
    // A null pointer makes kerning return 0 at once when there are no pairs.
    font.kerningPairs = pairs ? item + kMetricsHeaderSize + kTableSize : nullptr;
    font.kerningCount = std::uint32_t(pairs);
    font.map = item + e + 2 * kTableSize;
    font.mapCount = std::uint32_t(m);
    // The item carries two sets of single-byte tables. Language 0 and those from 8 up use the
    // second set unless the caller forces the Latin one; the map is the same either way.
    const bool asian = language == 0 || language >= 8;
    if (asian && !forceLatin) {
        font.metrics = item + e + kTableSize;
        font.positions = item + e + 2 * kTableSize + 2 * m;
    } else {
        font.metrics = item + kMetricsHeaderSize;
        font.positions = item + e;
    }
    return true;
}

// The extension is a count, a column count and then that many 16-bit map indices: 3 entries need 4
// + 2 * 3 = 10 bytes. An earlier extension is dropped before the check, so a refusal leaves none.
// A column count of 0 is refused because extensionRect divides by it.
bool GuiFont::attachExtension(GuiFont& font, const std::uint8_t* item, std::uint32_t size) {
    font.extension = nullptr;
    font.extensionCount = font.extensionColumns = 0;
    // The size test must stay ahead of both reads, which need the first four bytes to exist.
    if (!item || size < 4 || 4 + 2 * std::uint64_t(readBe16(item)) > size || readBe16(item + 2) == 0) {
        reportDebugError(nullptr, __FILE__, __LINE__, 0, "[GUI] font extension of %u bytes is refused", size);
        return false;
    }
    font.extensionCount = readBe16(item);
    font.extensionColumns = readBe16(item + 2);
    font.extension = item + 4;
    return true;
}

// Trails 0x40 to 0x7E give 0x80 to 0xBE, and 0x80 gives 0xBF since 0x7F is skipped. From 0x9F to
// 0xDE they give 0xC0 to 0xFF. Higher trails wrap past 0xFF: 0xDF becomes 0x00.
std::uint8_t GuiFont::latinTrailToSingleByte(std::uint8_t trail) {
    if (trail == 0x80) return 0xBF;
    if (trail < 0x9F) return std::uint8_t(trail + 0x40);
    return std::uint8_t(trail + 0x21);
}

std::uint8_t GuiFont::extendedToSingleByte(std::uint32_t code) {
    return extendedToSingleByte(code, main::getLanguage());
}

// A code without a lead byte passes through unchanged, and a lead that isn't the language's Latin
// one becomes a question mark. 0x8540 gives 0x80 for language 0, but for language 8 the expected
// lead is 0x80, so it gives '?'.
std::uint8_t GuiFont::extendedToSingleByte(std::uint32_t code, std::int32_t language) {
    const std::uint32_t lead = (code >> 8) & 0xFF;
    const auto trail = std::uint8_t(code & 0xFF);
    const std::uint32_t expected = language >= 8 && language <= 10 ? 0x80 : 0x85;
    if (lead == 0) return trail;
    if (lead != expected) return '?';
    return latinTrailToSingleByte(trail);
}

std::int32_t GuiFont::glyphCode(std::uint8_t lead, std::uint8_t trail) {
    return glyphCode(main::getLanguageIndex(), lead, trail);
}

// Gives the map index plus 256 for a two-byte character, or a single-byte code below 256 for lead
// 0x80 outside the first layout. Pairs that land outside the map come back as the hollow square.
std::int32_t GuiFont::glyphCode(std::int32_t language, std::uint8_t lead, std::uint8_t trail) {
    const Layout layout = layoutOf(language);
    if (layout == kJapaneseWestern) {
        std::int32_t l = lead, t = trail;
        // In Shift-JIS these bytes don't start a pair, so no glyph code is made for them.
        if (l >= 0xA0 && l <= 0xDF) return 0;
        // Leads jump from 0x9F to 0xE0; taking off 0x40 makes 0xE0 follow directly as 0xA0, so the
        // map has no empty rows. The trail is closed up in the same way over the unused 0x7F.
        if (l >= 0xE0) l -= 0x40;
        if (t >= 0x80) t -= 1;
        // The constant is 129 * 188 + 64 - 256, which puts the first pair, 0x8140, on code 256:
        // 24252 + 64 - 24060.
        return inMap(language, l * 188 + t - 24060);
    }
    if (lead == 0x80) return latinTrailToSingleByte(trail);
    const LayoutInfo& l = kLayouts[layout];
    std::int32_t column;
    const std::int32_t t = trail;
    if (layout == kKorean) {
        // Valid trails come in three runs, 0x41-0x5A, 0x61-0x7A and 0x81-0xFE, and the six unused
        // values before each later run are taken out. Trail 0x61 gives column 26, 0x81 gives 52
        // and 0xFE gives 177, the last of 178.
        column = t - 0x41 - (t >= 0x5B && t <= 0x7A ? 6 : 0) - (t > 0x7A ? 12 : 0);
    } else if (layout == kSimplified) {
        column = t - 0x40 - (t > 0x7E ? 1 : 0);
    } else {
        // Two runs of trails: 0x40-0x7E fill columns 0 to 62, and 0xA1 carries on at 63, up to
        // 0xFE at 156.
        column = t <= 0x7E ? t - 0x40 : t - 0x62;
    }
    return inMap(language,
                 256 + (std::int32_t(lead) - std::int32_t(l.firstLead)) * std::int32_t(l.rowLength) + column);
}

std::int32_t GuiFont::foldLatinRow(std::int32_t code) {
    return foldFor(main::getLanguageIndex(), code);
}

std::uint32_t GuiFont::latinRowCode(std::uint8_t trail) {
    return latinRowCode(main::getLanguageIndex(), trail);
}

// Builds the two-byte character from a Latin trail, the opposite step to extendedToSingleByte. The
// trail isn't checked.
std::uint32_t GuiFont::latinRowCode(std::int32_t language, std::uint8_t trail) {
    return (layoutOf(language) == kJapaneseWestern ? 0x8500u : 0x8000u) | trail;
}

// Codes below 256 also count as missing, so ask this only about map codes.
bool GuiFont::isMissingInMap(const GuiFont& font, std::int32_t code) {
    if (!font.map || code < 256 || std::uint32_t(code - 256) >= font.mapCount) return true;
    // A zero entry marks a glyph the font lacks. Code 256 is the exception, because its picture
    // really stands at column 0, row 0.
    return code != 256 && readLe16(font.map + 2 * std::uint32_t(code - 256)) == 0;
}

GuiGlyphMetrics GuiFont::glyphMetrics(const GuiFont& font, std::int32_t code) {
    return glyphMetrics(font, code, main::getLanguageIndex());
}

// Three values whose sum is the advance, the outer two being signed side offsets. The code is
// folded first, so a Latin-row code is measured as its single byte. Codes below 0x20 give an empty
// result.
GuiGlyphMetrics GuiFont::glyphMetrics(const GuiFont& font, std::int32_t code, std::int32_t language) {
    code = foldFor(language, code);
    const std::int32_t cell = std::int32_t(font.cell);
    if (code < 0x20) return {};
    if (code < 256) {
        if (!font.metrics) return {0, cell / 2, 0};
        const std::uint8_t* r = font.metrics + 4 * (code - 0x20);
        return {std::int8_t(r[0]), r[1], std::int8_t(r[2])};
    }
    // A missing mark is drawn as the full-width hollow square, so it must also be measured as a
    // full cell; glyphRect makes the same distinction.
    if (isNarrowMark(language, code)) return {0, isMissingInMap(font, code) ? cell : cell / 3, 0};
    // The offset of minus one cell cancels the cell's width, so the glyph is drawn over what
    // precedes it and the pen doesn't move.
    if (isZeroAdvanceGlyph(code, language)) return {-cell, cell, 0};
    return {0, cell, 0};
}

// Pairs must be sorted by first code, then second, for the halving search to find them. Each takes
// four bytes: both codes, a signed adjustment and a byte not read here. For 'A' then 'V' the key
// is 0x4156. Codes aren't folded here, so a caller with a Latin-row code must use foldLatinRow
// first or gets 0.
std::int32_t GuiFont::kerning(const GuiFont& font, std::int32_t first, std::int32_t second) {
    if (!font.kerningPairs || first < 0 || first > 0xFF || second < 0 || second > 0xFF) return 0;
    const std::uint32_t key = std::uint32_t(first) << 8 | std::uint32_t(second);
    std::uint32_t lo = 0, hi = font.kerningCount;
    while (lo < hi) {
        const std::uint32_t mid = (lo + hi) / 2;
        const std::uint8_t* p = font.kerningPairs + 4 * mid;
        const std::uint32_t at = std::uint32_t(p[0]) << 8 | p[1];
        if (at == key) return std::int8_t(p[2]);
        if (at < key) {
            lo = mid + 1;
        } else {
            hi = mid;
        }
    }
    return 0;
}

GuiGlyphRect GuiFont::glyphRect(const GuiFont& font, std::int32_t code) {
    return glyphRect(font, code, main::getLanguageIndex());
}

// Gives the glyph's rectangle in texels of the main texture. A map glyph the font lacks gets the
// hollow square's rectangle; an empty result means there is nothing to draw.
GuiGlyphRect GuiFont::glyphRect(const GuiFont& font, std::int32_t code, std::int32_t language) {
    // Latin-row trails from 0xDF fold past 0xFF onto the control codes: no glyph either.
    code = foldFor(language, code);
    if (code < 0x20) return {};
    const std::int32_t cell = std::int32_t(font.cell), margin = std::int32_t(font.margin);
    if (code < 256) {
        const std::int32_t width = font.metrics ? font.metrics[4 * (code - 0x20) + 1] : cell;
        const std::int32_t height = std::int32_t(font.singleByteHeight);
        std::int32_t x0, y0;
        if (font.positions) {
            x0 = std::int32_t(readLe16(font.positions + 4 * (code - 0x20)));
            y0 = std::int32_t(readLe16(font.positions + 4 * (code - 0x20) + 2));
        } else {
            // Without a position table the glyphs are taken to lie in a grid of 16 columns
            // starting at code 0x20: 'A' (0x41) is in column 1, row 2.
            x0 = margin + (code & 15) * (cell + margin);
            y0 = margin + ((code - 32) >> 4) * (height + margin);
        }
        return {x0, y0, x0 + width, y0 + height};
    }
    if (!font.map) return {};
    const bool missing = isMissingInMap(font, code);
    const std::uint32_t index = missing ? info(language).hollowIndex : std::uint32_t(code - 256);
    // The hollow square's index comes from the language given here, not from the attached map, so
    // it is checked against that map's real length.
    if (index >= font.mapCount) return {};
    // The low byte is the column, the high byte the row. With cell 24 and margin 2, entry 0x0203
    // starts at x = 2 + 3 * 26 = 80 and y = 2 + 2 * 26 = 54.
    const std::uint32_t entry = readLe16(font.map + 2 * index);
    const std::int32_t x0 = margin + std::int32_t(entry & 0xFF) * (cell + margin);
    const std::int32_t y0 = margin + std::int32_t(entry >> 8) * (cell + margin);
    const std::int32_t width = !missing && isNarrowMark(language, code) ? cell / 3 : cell;
    return {x0, y0, x0 + width, y0 + cell};
}

GuiGlyphRect GuiFont::extensionRect(const GuiFont& font, std::int32_t code) {
    return extensionRect(font, code, main::getLanguageIndex());
}

// The extension lists map indices in the order of its pictures, so the position in the list gives
// the grid cell: with 4 columns, entry 5 is in column 1, row 1. The first match wins, and an empty
// rectangle means the glyph isn't there. Sizes come from the metrics, which must therefore be
// attached too.
GuiGlyphRect GuiFont::extensionRect(const GuiFont& font, std::int32_t code, std::int32_t language) {
    if (code < 256 || !font.extension || font.extensionColumns == 0) return {};
    const std::uint32_t wanted = std::uint32_t(code - 256);
    const std::int32_t cell = std::int32_t(font.cell), margin = std::int32_t(font.margin);
    for (std::uint32_t i = 0; i < font.extensionCount; ++i) {
        if (readBe16(font.extension + 2 * i) != wanted) continue;
        const std::int32_t x0 = margin + std::int32_t(i % font.extensionColumns) * (cell + margin);
        const std::int32_t y0 = margin + std::int32_t(i / font.extensionColumns) * (cell + margin);
        return {x0, y0, x0 + (isNarrowMark(language, code) ? cell / 3 : cell), y0 + cell};
    }
    return {};
}

// Numbers outside 0 to 30 take colour 1; the edge getter does the same, so fill and edge stay a
// pair.
std::uint32_t GuiFont::colourCodeFill(std::int32_t code) {
    return kFill[code < 0 || code > 30 ? 1 : code];
}
std::uint32_t GuiFont::colourCodeEdge(std::int32_t code) {
    return kEdge[code < 0 || code > 30 ? 1 : code];
}

std::uint32_t GuiFont::fullWidthSpaceCode(std::int32_t language) {
    return info(language).fullWidthSpace;
}
std::uint32_t GuiFont::buttonBaseCode(std::int32_t language) {
    return info(language).buttonBase;
}
std::uint32_t GuiFont::hollowSquareCode(std::int32_t language) {
    // Must name the same character as hollowIndex: for 0x81A0, 129 * 188 + 159 - 24060 = 351,
    // which is index 95 plus 256.
    static constexpr std::uint32_t kCodes[] = {0x81A0, 0xA1E0, 0xA1F5, 0xA1BC};
    return kCodes[layoutOf(language)];
}

bool GuiFont::isZeroAdvanceGlyph(std::int32_t code, std::int32_t language) {
    const LayoutInfo& l = info(language);
    return code == glyphCode(language, l.zeroLead, l.zeroTrail);
}

std::int32_t GuiFont::lineHeight(const GuiFont& font) {
    return font.cell == 28 ? 42 : std::int32_t(font.cell) + 8;
}

// Languages 0, 9 and 10 have such rules; the others, 8 included, may break a line before any
// character. The code is the two-byte character or single byte itself, not a glyph code.
bool GuiFont::isLineStartForbidden(std::int32_t language, std::uint32_t code) {
    if (language == 0) return inSet(std::begin(kJpNoStart), std::end(kJpNoStart), code);
    if (language == 9) return inSet(std::begin(kCkNoStart), std::end(kCkNoStart), code);
    if (language == 10) return inSet(std::begin(kChNoStart), std::end(kChNoStart), code);
    return false;
}

bool GuiFont::isLineEndForbidden(std::int32_t language, std::uint32_t code) {
    if (language == 0) return inSet(std::begin(kJpNoEnd), std::end(kJpNoEnd), code);
    if (language == 9) return inSet(std::begin(kCkNoEnd), std::end(kCkNoEnd), code);
    if (language == 10) return inSet(std::begin(kChNoEnd), std::end(kChNoEnd), code);
    return false;
}

// The lead isn't masked, so a value wider than 16 bits is no button. In the first layout a whole
// lead is set aside; in the others just the trails from the base code up.
bool GuiFont::isButtonCode(std::uint32_t code, std::int32_t language) {
    const std::uint32_t lead = code >> 8, trail = code & 0xFF;
    switch (layoutOf(language)) {
        case kJapaneseWestern:
            return lead == 0xF1;
        case kKorean:
            return lead == 0xC9 && trail >= 0xD0;
        case kSimplified:
            return lead == 0xAA && trail >= 0xD0;
        case kTraditional:
            return lead == 0xFA && trail >= 0xA1;
    }
    return false;
}

// Codes 0 and 1 change places when swapped is set. Codes 33 and 34 mean the fixed buttons 1 and 0
// whatever the setting: for language 0, 0xF140 gives 0 or 1, but 0xF162 gives 0 in both cases.
std::int32_t GuiFont::buttonIndex(std::uint32_t code, std::int32_t language, bool swapped) {
    if (!isButtonCode(code, language)) return -1;
    // Signed, so that a code below the base gives a negative distance and falls through to -1
    // instead of turning into a huge number.
    const std::int64_t d = std::int64_t(code) - std::int64_t(buttonBaseCode(language));
    if (d == 0) return swapped ? 1 : 0;
    if (d == 1) return swapped ? 0 : 1;
    if (d >= 2 && d <= 32) return std::int32_t(d);
    if (d == 33) return 1;
    if (d == 34) return 0;
    return -1;
}

std::int32_t GuiFont::buttonMarkClass(std::int32_t index) {
    return index >= 0 && index <= 32 ? kButtons[index].markClass : -1;
}

const GuiButtonPicture* GuiFont::buttonPicture(std::int32_t index) {
    return index >= 0 && index <= 32 ? &kButtons[index] : nullptr;
}

namespace {
// The pictures with two entries in kKeyButtons. buttonVertexCount and buttonAdvance go by this
// list and emitButtonGlyph by the table, so the two must agree.
bool isTwoKeyIndex(std::int32_t index) {
    return index == 18 || index == 19 || index == 26 || index == 27 || index == 30 || index == 31;
}
}  // namespace

// Four vertices for each quad. For the pad the tests mirror what emitButtonGlyph writes: picture,
// overlay, then one mark or two, at most 16. For the keyboard it is an upper limit, since keys
// without a glyph aren't written; use the emitter's return value for the true number.
std::int32_t GuiFont::buttonVertexCount(std::int32_t index, bool keyboard) {
    const GuiButtonPicture* p = buttonPicture(index);
    if (!p) return 0;
    if (keyboard) return isTwoKeyIndex(index) ? 8 : (index == 28 || index == 29) ? 16 : 4;
    if (p->overlay.w == 0) return 4;
    if (p->markClass == 0 || p->markClass == 1) return 12;
    if (p->markClass == 2 || p->markClass == 3) return 16;
    return 8;
}

std::int32_t GuiFont::buttonAdvance(std::int32_t index, std::int32_t spacing, bool keyboard) {
    const GuiButtonPicture* p = buttonPicture(index);
    if (!p) return 0;
    if (keyboard)
        return isTwoKeyIndex(index) ? spacing + 36 : (index == 28 || index == 29) ? 3 * spacing + 72 : 18;
    float right = p->picture.x + p->picture.w;
    if (p->overlay.w != 0) right = std::max(right, p->overlay.x + p->overlay.w);
    const std::int32_t advance = std::int32_t(right);
    // Wide pictures that reach exactly 36 get the spacing added as well, 18-wide ones don't. The
    // comparison is exact because those edges are whole numbers that a float holds without
    // rounding.
    return right == 36.0f ? advance + spacing : advance;
}

std::uint32_t GuiFont::italicOverhang(const GuiFont& font, std::int32_t code) {
    if (code < 0x20) return 0;
    // Multiplying before dividing keeps the fraction until the end: class 3 of a 30-high box gives
    // 90 / 4 = 22, where 3 * (30 / 4) would give 21.
    if (code < 256) return italicClass(std::uint32_t(code)) * font.lineBoxHeight / 4;
    return font.ascent;
}

std::uint32_t GuiFont::italicBaseHeight(const GuiFont& font, std::int32_t code) {
    return code >= 0x20 && code < 256 && hasDescender(std::uint32_t(code)) ? font.descent : 0;
}

// Writes four vertices and returns whether the glyph comes from the main texture; false tells the
// caller to draw it with the extension. Without a usable texture the corners are still written,
// with texture coordinates of 0, and the result is true.
bool GuiFont::emitGlyphQuad(const GuiFont& font, GuiGlyphVertex* out, float x, float y, float w, float h,
                            std::int32_t code, std::int32_t language) {
    float u0 = 0, v0 = 0, u1 = 0, v1 = 0;
    bool main = true;
    const GuiTextureManager::Texture* texture = font.mainTexture ? font.mainTexture->drawTexture() : nullptr;
    if (texture && texture->width && texture->height) {
        // The extension is asked first, so a glyph it holds replaces the one in the main texture.
        GuiGlyphRect r = extensionRect(font, code, language);
        if (r.isEmpty()) {
            r = glyphRect(font, code, language);
        } else {
            main = false;
        }
        const float tw = float(texture->width), th = float(texture->height);
        u0 = float(r.x0) / tw;
        v0 = float(r.y0) / th;
        u1 = float(r.x1) / tw;
        v1 = float(r.y1) / th;
    }
    // Corner order is top left, bottom left, top right, bottom right; makeQuad keeps to the same
    // order, so glyph and button quads can be drawn alike.
    out[0] = {x, y, u0, v0};
    out[1] = {x, y + h, u0, v1};
    out[2] = {x + w, y, u1, v0};
    out[3] = {x + w, y + h, u1, v1};
    return main;
}

void GuiFont::makeQuad(GuiGlyphVertex* out, float px, float py, const GuiButtonRect& r, bool transposed) {
    const float x0 = px + r.x, y0 = py + r.y, x1 = x0 + r.w, y1 = y0 + r.h;
    // Transposed, the texture's horizontal axis runs along the quad's height. With a negative
    // height y0 is the lower edge, so the art appears turned a quarter: overlay 11 runs from y 18
    // up to 10 and shows the area of overlay 10 upright.
    if (transposed) {
        out[0] = {x0, y0, r.left, r.top};
        out[1] = {x0, y1, r.right, r.top};
        out[2] = {x1, y0, r.left, r.bottom};
        out[3] = {x1, y1, r.right, r.bottom};
        return;
    }
    out[0] = {x0, y0, r.left, r.top};
    out[1] = {x0, y1, r.left, r.bottom};
    out[2] = {x1, y0, r.right, r.top};
    out[3] = {x1, y1, r.right, r.bottom};
}

std::int32_t GuiFont::emitButtonGlyph(GuiGlyphVertex* out, std::int32_t index, float x, float y) {
    const GuiButtonPicture* p = buttonPicture(index);
    if (!p) {
        // An unknown index still writes one quad, so out needs room for 4 vertices even then.
        makeQuad(out, x, y, GuiButtonRect{});
        return 4;
    }
    makeQuad(out, x, y, p->picture);
    std::int32_t n = 4;
    if (p->overlay.w == 0) return n;
    // Quads go out from back to front: the overlay lies on the picture and the marks on both. The
    // sign of the height decides whether the texture is transposed.
    makeQuad(out + n, x, y, p->overlay, p->overlay.h < 0);
    n += 4;
    if (p->markClass >= 0) {
        makeQuad(out + n, x, y, kMarks[p->markClass]);
        n += 4;
    }
    if (p->markClass == 2 || p->markClass == 3) {
        makeQuad(out + n, x, y, kMarks[4]);
        n += 4;
    }
    return n;
}

namespace {
// The pad buttons (entries of the keyboard table) each button picture stands for.
struct KeyButtons {
    std::uint8_t count;
    std::uint8_t rows[4];
};
constexpr KeyButtons kKeyButtons[33] = {
    {1, {13}},        {1, {12}},        {1, {15}},        {1, {14}},       {1, {20}},       {1, {21}},
    {1, {16}},        {1, {17}},        {1, {18}},        {1, {19}},       {1, {6}},        {1, {5}},
    {1, {7}},         {1, {4}},         {1, {2}},         {1, {1}},        {1, {3}},        {1, {0}},
    {2, {2, 3}},      {2, {0, 1}},      {1, {22}},        {1, {23}},       {1, {10}},       {1, {9}},
    {1, {11}},        {1, {8}},         {2, {10, 11}},    {2, {8, 9}},     {4, {0, 1, 2, 3}}, {4, {8, 9, 10, 11}},
    {2, {6, 7}},      {2, {4, 5}},      {0, {}},
};
}  // namespace

// For the pad this passes on to the overload without spacing. For the keyboard it draws a row of
// key caps in place of the picture and returns the vertices written, which is 0 for an unknown
// index or for one without keys, such as 32.
std::int32_t GuiFont::emitButtonGlyph(GuiGlyphVertex* out, std::int32_t index, float x, float y,
                                      std::int32_t spacing, bool keyboard) {
    if (!keyboard) return emitButtonGlyph(out, index, x, y);
    if (index < 0 || index > 32) return 0;
    std::int32_t n = 0;
    for (std::uint32_t i = 0; i < kKeyButtons[index].count; ++i) {
        const std::uint8_t k = util::keyTableGlyph(kKeyButtons[index].rows[i]);
        // Stops at the first button without a key glyph, so later keys of the row are dropped too:
        // if the third of four is empty, 8 vertices are written.
        if (!k) break;
        const util::KeyCapRect t = util::keyCapTexRect(k);
        makeQuad(out + n, x + float(i) * float(18 + spacing), y, GuiButtonRect{0, 0, 18, 18, t.left, t.top, t.right, t.bottom});
        n += 4;
    }
    return n;
}

}  // namespace vireo::gui
