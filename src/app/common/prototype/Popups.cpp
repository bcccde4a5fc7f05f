/*
 * Turns plain text into menu descriptions for a timed message window and a hidden selection list.
 * The text helpers in popup come first: wrapMessage breaks a message into lines, while cutChoices
 * and measureChoices walk a choice string by the same rules so that rows and window width agree.
 * Both builders resolve their texts, work out pixel sizes from byte counts, collect records in a
 * MenuDescription and hand it to runMenuCommands. The message is then shown by name; the list
 * stays as built until a caller opens it.
 */
#include <app/common/prototype/Popups.h>

#include <app/common/prototype/Dialogs.h>
#include <app/common/prototype/MenuCommand.h>
#include <app/common/prototype/PrototypeMenuApi.h>
#include <app/common/prototype/PrototypeMenuManager.h>

#include <util/lib_sys/DebugLog.h>

#include <algorithm>
#include <string>
#include <vector>

namespace vireo::PrototypeMenu {

namespace popup {

// Counts one column per byte, so a full line is 62 bytes, or 63 when a two-byte character crosses
// the edge; that still fits a 64-byte label with its terminator. An empty text gives no lines at
// all.
std::vector<std::string> wrapMessage(const std::string& text, bool* cut) {
    std::vector<std::string> lines(1);
    std::int32_t column = 0;
    bool dropped = false;
    for (std::size_t i = 0; i < text.size();) {
        // A lead byte at the very end has no second byte: it is one column.
        const bool wide = static_cast<unsigned char>(text[i]) >= 0x80 && i + 1 < text.size();
        const std::size_t bytes = wide ? 2 : 1;
        // Tested before a character is added: a text that exactly fills ten lines has opened an
        // empty eleventh but ends the loop first, so it does not count as cut.
        if (lines.size() > std::size_t(kMaxLines)) {
            dropped = true;
            break;
        }
        lines.back().append(text, i, bytes);
        column += wide ? 2 : 1;
        i += bytes;
        // With 61 columns used, a wide character makes 63; the line is closed and the next one
        // starts at column 1, leaving it 61 columns.
        if (column >= kColumns) {
            // A wide character crossing the last column stays; its overhang counts on.
            column -= kColumns;
            lines.emplace_back();
        }
    }
    // Removes the line opened after a full one when no text followed it, and the single starting
    // line of an empty message.
    if (lines.back().empty()) lines.pop_back();
    if (lines.size() > std::size_t(kMaxLines)) {
        lines.resize(kMaxLines);
        dropped = true;
    }
    if (cut) *cut = dropped;
    return lines;
}

namespace {
// Lead bytes of a two-byte Shift-JIS character. Its second byte may be 0x7C, the code of "|", as
// in 0x83 0x7C, so the pair has to be recognised before separators are looked for.
bool isLead(unsigned char c) { return (c >= 0x81 && c <= 0x9F) || (c >= 0xE0 && c <= 0xEF); }
}  // namespace

// Gives one entry more than there are separators, so the result is never empty: an empty text is
// one empty choice, and "a||b" gives "a", "" and "b". The empty entries must stay, because a
// choice's index is what the callback receives.
std::vector<std::string> cutChoices(const std::string& text) {
    std::vector<std::string> out(1);
    for (std::size_t i = 0; i < text.size(); ++i) {
        const char c = text[i];
        if (isLead(static_cast<unsigned char>(c)) && i + 1 < text.size()) {
            for (std::size_t k = 0; k < 2; ++k)
                if (out.back().size() < kMaxChoiceBytes) out.back().push_back(text[i + k]);
            ++i;
            continue;
        }
        // Bytes past the 255 limit are skipped without ending the scan, so a separator after an
        // overlong choice still starts the next one.
        if (c == '|') {
            out.emplace_back();
        } else if (out.back().size() < kMaxChoiceBytes) {
            out.back().push_back(c);
        }
    }
    return out;
}

// For the title "Pick" and the choices "ab|cde" the lengths are 4, 2 and 1 + 3 = 4, so the answer
// is 4. Lead bytes must be treated as in cutChoices, or a "|" inside a character would split the
// measurement where the cutter does not.
std::size_t measureChoices(const std::string& title, const std::string& choices) {
    std::size_t widest = title.size();
    std::size_t length = 0;
    for (std::size_t i = 0; i < choices.size(); ++i) {
        const char c = choices[i];
        if (isLead(static_cast<unsigned char>(c)) && i + 1 < choices.size()) {
            length += 2;
            ++i;
        } else if (c == '|') {
            widest = std::max(widest, length);
            length = 1;  // a later choice counts its separator
        } else {
            ++length;
        }
    }
    // The last choice has no separator after it and is compared here.
    return std::max(widest, length);
}

}  // namespace popup

namespace {

using namespace describe;

// Six units per byte with a floor of 128: 21 bytes would need 126 and get 128, 22 bytes get 132.
std::int32_t widthOf(std::size_t bytes) { return std::max<std::int32_t>(128, 6 * std::int32_t(bytes)); }

std::int32_t windowCount() {
    PrototypeMenuManager* m = getPrototypeMenuManager();
    return m != nullptr ? std::int32_t(m->windowList.count) : 0;
}

}  // namespace

// Builds the window and shows it in two steps. Widths come from the uncut message limited to 62
// bytes, so w is at most 372 and a long message has the width of a full line.
std::int32_t showPopupMessage(std::int32_t x, std::int32_t y, const char* text, std::int32_t lifetimeMs,
                              std::int32_t convert) {
    PrototypeMenuManager* m = getPrototypeMenuManager();
    if (m == nullptr || m->menusClosed) return -1;
    const std::string message = resolveMenuText(text, convert);
    const std::int32_t w = widthOf(std::min<std::size_t>(message.size(), std::size_t(popup::kColumns)));
    bool cut = false;
    const std::vector<std::string> lines = popup::wrapMessage(message, &cut);
    if (cut) debugPrintf("[PrototypeMenu] a pop-up message keeps its first %d lines\n", popup::kMaxLines);
    // The number is the count of windows at this moment: with three windows the name is "#pop3".
    const std::string name = "#pop" + std::to_string(windowCount());
    std::vector<std::string> names;
    for (std::size_t k = 0; k < lines.size(); ++k) names.push_back("msg" + std::to_string(k));

    // Height follows the line count: three lines give 17 * 3 + 27 = 78.
    MenuDescription d;
    d.add(1, S(name.c_str()))
        .add(2051, F(float(w + 10)), F(float(17 * std::int32_t(lines.size()) + 27)), F(0))
        .add(2048, F(float(x)), F(float(y)), F(0))
        .add(2062, I(kKeyCancel), I(kActionNone))
        .add(2072, I(lifetimeMs));
    for (std::size_t k = 0; k < lines.size(); ++k)
        d.add(1025, S(names[k].c_str()), S(lines[k].c_str())).add(2059, I(1)).add(2051, F(float(w)), F(16), F(0));
    // Half of what the 64-wide button leaves of the window's w + 10 goes to its left: for w = 128
    // that is (138 - 64) / 2 = 37.
    d.add(1027, S("OK"))
        .add(2059, I(1))
        .add(2051, F(64), F(16), F(0))
        .add(2049, F(float((w + 10 - 64) / 2)))
        .add(2062, I(kKeyDecide), I(kActionDecide), I(0));
    // A window of that name already there stops the build at its first record; it is shown again.
    runMenuCommands(d.done());
    showWindowByName(name.c_str());
    return 1;
}

// Builds without showing. Row i is named by its number and reports tag and i on decide, tag and -1
// on cancel, so the caller can tell lists apart by tag.
void buildSelectionList(const char* name, const char* titleText, const char* choiceText, std::int32_t convert,
                        std::int32_t visibleRows, CallBack* callback, std::int32_t tag) {
    if (getPrototypeMenuManager() == nullptr) return;
    const std::string title = resolveMenuText(titleText, convert);
    const std::string text = resolveMenuText(choiceText, convert);
    const std::vector<std::string> choices = popup::cutChoices(text);
    const std::int32_t rows = std::int32_t(choices.size());
    const std::int32_t w = widthOf(popup::measureChoices(title, text));
    // Scrolling starts when the choices outnumber visibleRows; separator lines count as rows.
    // Twenty choices with eight visible rows scroll, and page becomes 4; the lower bound of 1
    // keeps a page step from being zero.
    const bool scroll = rows > visibleRows;
    const std::int32_t page = std::max(1, visibleRows / 2);
    std::vector<std::string> names;
    for (std::int32_t i = 0; i < rows; ++i) names.push_back(std::to_string(i));

    MenuDescription d;
    // The callback travels as a pointer value that does not own it, so destroying the description
    // leaves the callback alone.
    d.add(1, S(name))
        .add(2056, I(4))
        .add(2051, F(float(w + 8)), F(float(18 * (scroll ? visibleRows : rows) + 26)), F(0))
        .add(2048, F(0), F(0), F(0))
        .add(2071, MenuValue::fromPointer(callback))
        .add(2062, I(kKeyCancel), I(kActionNone));
    d.add(1025, S("msg"), S(title.c_str()))
        .add(2059, I(1))
        .add(2048, F(5), F(5), F(0))
        .add(2051, F(float(scroll ? w + 11 : w)), F(16), F(0))
        .add(2068, I(20));  // stretch to the window's width
    // Rows added from here to the closing 1036 record belong to the group; both records depend on
    // the same scroll flag and must stay paired.
    if (scroll) d.add(1035, S("#group")).add(2051, F(float(w + 11)), F(float(18 * visibleRows - 15)), F(0));
    for (std::int32_t i = 0; i < rows; ++i) {
        const std::string& choice = choices[std::size_t(i)];
        // A separator line uses up its index: "a||b" reports 0 for "a" and 2 for "b".
        if (choice.empty()) {
            d.add(1026, S(names[std::size_t(i)].c_str()));
            continue;
        }
        // Rows are 18 apart. Without scrolling they start at 23, below the title (23, 41, 59);
        // inside the group they start at 4 (4, 22, 40).
        d.add(1027, S(names[std::size_t(i)].c_str()), S(choice.c_str()))
            .add(2059, I(1))
            .add(2051, F(float(w)), F(16), F(0))
            .add(2048, F(scroll ? 4.0f : 5.0f), F(float(scroll ? 18 * i + 4 : 18 * i + 23)), F(0));
        if (scroll) {
            d.add(2062, I(kKeyLeft), I(kActionMoveFocusBy), I(page), I(0))
                .add(2062, I(kKeyRight), I(kActionMoveFocusBy), I(page), I(2));
        }
        d.add(2062, I(kKeyDecide), I(kActionNotifyCallBack), I(tag), I(i))
            .add(2062, I(kKeyCancel), I(kActionNotifyCallBack), I(tag), I(-1));
    }
    if (scroll) d.add(1036);
    d.add(1037);
    runMenuCommands(d.done());
}

}  // namespace vireo::PrototypeMenu
