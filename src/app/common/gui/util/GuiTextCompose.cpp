/*
 * Builds finished message, money and name strings in buffers the caller owns. Ids are resolved
 * through GuiString objects local to each function, then the texts are joined, expanded as
 * templates or framed with colour codes. The helpers at the top differ in how they handle lack of
 * room: copyString cuts by bytes, copyCharacters cuts between characters, and joinTexts gives up
 * the whole text. The name routines also report or track lengths with the terminator, because
 * formatItemName lays several strings one behind the other.
 */
#include <app/common/gui/util/GuiTextCompose.h>

#include <app/common/gui/text/GuiString.h>
#include <app/common/gui/util/GuiTextCodes.h>
#include <app/common/gui/util/GuiTextConvert.h>
#include <app/common/gui/util/GuiTextFormat.h>
#include <app/common/gui/util/GuiTextUtil.h>

#include <cstring>
#include <initializer_list>

namespace vireo::gui::util {
namespace {

constexpr const char* kItemMessageId = "$f_ite_20";

// The result is the text held by s, so s has to outlive its use and must not be set again
// meanwhile. That is why the callers keep a separate GuiString for each text they combine.
const char* textOf(GuiString& s, const char* id) {
    s.set(id ? id : "");
    return s.text() ? s.text() : "";
}

void copyString(char* out, std::size_t size, const char* text) {
    if (!size) return;
    std::size_t n = std::strlen(text);
    if (n > size - 1) n = size - 1;
    std::memcpy(out, text, n);
    out[n] = 0;
}

// The parts joined by "|"; the empty text when they do not all fit.
void joinTexts(char* out, std::size_t size, std::initializer_list<const char*> parts) {
    if (!size) return;
    std::size_t n = 0;
    bool first = true;
    for (const char* part : parts) {
        // The length includes the separator for every part but the first. "abc" and "def" need 3 +
        // 4 + 1 = 8 bytes; with 7, the part already copied is dropped too.
        const std::size_t length = std::strlen(part) + (first ? 0 : 1);
        if (n + length + 1 > size) {
            out[0] = 0;
            return;
        }
        if (!first) out[n++] = '|';
        std::memcpy(out + n, part, std::strlen(part));
        n += std::strlen(part);
        first = false;
    }
    out[n] = 0;
}

// Whole characters of text, at most room bytes; the bytes copied.
std::size_t copyCharacters(char* out, std::size_t room, const char* text) {
    // No terminator is written. The caller puts a colour code or a NUL at the returned offset and
    // has to leave room for it.
    std::size_t n = 0;
    for (const char* p = text; *p;) {
        const std::size_t length = std::size_t(textCharacterLength(p));
        if (n + length > room) break;
        std::memcpy(out + n, p, length);
        n += length;
        p += length;
    }
    return n;
}

}  // namespace

void getTextCapitalized(char* out, std::size_t size, const char* id) {
    GuiString s;
    copyString(out, size, textOf(s, id));
    const std::int32_t language = currentTextLanguage();
    // With size 0 nothing was copied, so there is no text in out to change.
    if (size && language != 0 && language != 4) capitalizeFirst(out);
}

void composeRestartText(char* out, std::size_t size, const char* id) {
    GuiString a, b;
    joinTexts(out, size, {textOf(a, id), textOf(b, "$restart_04")});
}

void composeTutorialText(char* out, std::size_t size, const char* id) {
    GuiString a, b, c;
    joinTexts(out, size, {textOf(a, id), textOf(b, "$fl_tutorial"), textOf(c, "$fl_tutorials")});
}

void composeTwoTexts(char* out, std::size_t size, const char* id1, const char* id2) {
    GuiString a, b;
    joinTexts(out, size, {textOf(a, id1), textOf(b, id2)});
}

bool expandText1(char* out, std::size_t size, const char* templateId, const char* argument) {
    GuiString t, a;
    const char* pattern = textOf(t, templateId);
    // A literal becomes a one-part GUI text of its own, so its parts are never looked for
    // behind its end.
    if (argument && argument[0] != '$') {
        a.copyFrom(argument);
    } else {
        a.set(argument ? argument : "");
    }
    const GuiTextArgument arg{a.text() ? a.text() : GuiString::emptyText(), 1};
    localizeTextCodes(out, size, pattern, &arg, 1);
    return true;
}

bool expandText2(char* out, std::size_t size, const char* templateId, const char* id1, const char* id2) {
    GuiString t, a, b;
    const char* pattern = textOf(t, templateId);
    const GuiTextArgument args[2] = {{textOf(a, id1), 1}, {textOf(b, id2), 1}};
    localizeTextCodes(out, size, pattern, args, 2);
    return true;
}

void composeItemRestartText(char* out, std::size_t size, const char* argument) {
    char message[256];
    expandText1(message, sizeof message, kItemMessageId, argument);
    // The expanded message goes in where an id is expected, which works because a text not
    // beginning with "$" is taken as it is.
    composeRestartText(out, size, message);
}

void formatMoneyLine(char* out, std::size_t size, std::uint32_t amount, bool blank, bool noUnit) {
    // Apart from the number the line needs at most 2 + 1 + 1 + 15 + 1 = 20 bytes, which leaves 44
    // for the grouped amount. Raising the unit's 15 bytes takes from that.
    char line[64];
    std::size_t n = 0;
    if (blank) {
        // Two spaces take as many bytes as the icon code in the other branch.
        line[n++] = ' ';
        line[n++] = ' ';
    } else {
        makeIconGlyph(line, 51);
        n = std::strlen(line);
    }
    line[n++] = ' ';
    formatGroupedNumber(line + n, amount);
    n += std::strlen(line + n);
    line[n++] = ' ';
    GuiString unit;
    const char* unitText = noUnit ? "" : textOf(unit, "$f_mtxt_05");
    n += copyCharacters(line + n, 15, unitText);
    line[n] = 0;
    copyString(out, size, line);
}

std::size_t formatNameWithIcon(char* out, std::size_t size, const char* name, std::int32_t icon) {
    if (!size) return 0;
    if (!name) name = "";
    // Colour 6, icon, colour 4, colour 0 and the terminator take 2 + 2 + 2 + 2 + 1 = 9 bytes
    // before any of the name. From 9 bytes up, the room computed below therefore cannot go under
    // zero.
    if (size < 9) {
        copyString(out, size, name);
        return std::strlen(out) + 1;
    }
    const std::int32_t language = currentTextLanguage();
    std::size_t n = 0;
    if (icon >= 0) {
        makeColourCode(out, 6, language);
        makeIconGlyph(out + 2, icon, language);
        n = std::strlen(out);
    }
    makeColourCode(out + n, 4, language);
    n += 2;
    // Room for the closing colour code and the terminator.
    n += copyCharacters(out + n, size - n - 3, name);
    makeColourCode(out + n, 0, language);
    // Counts the closing code's two bytes and its NUL. "Potion" with icon 5 and size 16 has 6
    // bytes in front and room for 7, and the answer is 6 + 6 + 3 = 15.
    return n + 3;
}

void formatItemName(char* out, std::size_t size, const char* text, std::int32_t icon) {
    if (!size) return;
    if (size < 2 || !text) {
        out[0] = 0;
        if (size > 1) out[1] = 0;
        return;
    }
    // One byte stays for the empty end string.
    std::size_t n = formatNameWithIcon(out, size - 1, text, icon);
    // The text is a run of NUL-terminated parts closed by an empty one. A plain string without
    // that second NUL must not be passed, as the walk would go on behind its end.
    for (const char* part = text + std::strlen(text) + 1; *part; part += std::strlen(part) + 1) {
        const std::size_t room = size - 1 - n;
        if (std::uint8_t(part[0]) == 3) {
            // The tag byte and the 9 bytes of the smallest framed name make 10. The first part
            // that does not fit ends the loop, so the parts after it are left out as well.
            if (room < 10) break;
            out[n] = part[0];
            n += 1 + formatNameWithIcon(out + n + 1, room - 1, part + 1, icon);
        } else {
            const std::size_t length = std::strlen(part) + 1;
            if (length > room) break;
            std::memcpy(out + n, part, length);
            n += length;
        }
    }
    // The first call got size - 1 and each part is held to room, so n is at most size - 1 and this
    // byte is still inside out.
    out[n] = 0;
}

void getRoleTextId(char* out16, std::int32_t role) {
    static constexpr const char* kIds[6] = {"$role_08", "$role_06", "$role_07", "$role_10", "$role_09", "$role_11"};
    copyString(out16, 16, kIds[role >= 0 && role < 6 ? role : 0]);
}

void getCharaNameTextId(char* out16, std::int32_t index) {
    // The ids do not follow the index: 4 is "$pc_005" and 6 is "$pc_003", while 1 and 20 share
    // "$pc_000".
    static constexpr const char* kIds[21] = {"",        "$pc_000", "$pc_001", "$pc_002", "$pc_005", "$pc_004",
                                             "$pc_003", "$s_101",  "$s_201",  "$s_203",  "$s_301",  "$s_601",
                                             "$s_401",  "$s_501",  "$pc_006", "$pc_007", "$pc_008", "$pc_009",
                                             "$pc_010", "$pc_011", "$pc_000"};
    copyString(out16, 16, index >= 0 && index <= 20 ? kIds[index] : "");
}

void appendNameLetter(char* out, std::size_t size, std::int32_t letter, std::int32_t language) {
    if (letter < 0 || size < 3 || !out) return;
    const char suffix[2] = {language == 0 ? char(0x82) : ' ', char(std::uint8_t((language == 0 ? 0x60 : 'A') + letter))};
    // The name's whole characters that leave room for the two letter bytes and the terminator.
    std::size_t kept = 0;
    // With size 8, "ABCDEFG" and letter 1 in a language other than 0, five characters are kept (8
    // - 3) and the result is "ABCDE B" with its terminator in the last byte.
    for (const char* p = out; *p;) {
        const std::size_t length = std::size_t(textCharacterLength(p));
        if (kept + length > size - 3) break;
        kept += length;
        p += length;
    }
    out[kept] = suffix[0];
    out[kept + 1] = suffix[1];
    out[kept + 2] = '\0';
}

void appendNameLetter(char* out, std::size_t size, std::int32_t letter) {
    appendNameLetter(out, size, letter, currentTextLanguage());
}

}  // namespace vireo::gui::util
