#include <app/common/gui/GuiFont.h>
#include <app/common/gui/product/GuiTipsText.h>
#include <app/common/gui/util/GuiTextCodes.h>

#include <cstring>

namespace vireo::gui {

void TipsPageList::append(TipsPage* page) {
    page->next = nullptr;
    page->previous = last;
    if (last) {
        last->next = page;
    } else {
        first = page;
    }
    last = page;
    ++count;
}

void TipsPageList::clear() {
    for (TipsPage* page = first; page;) {
        TipsPage* next = page->next;
        delete page;
        page = next;
    }
    first = last = nullptr;
    count = 0;
}

std::size_t appendPixelSpace(char* buffer, std::int32_t pixels) {
    std::size_t written = 0;
    for (; pixels > 0; pixels -= 62) {
        buffer[written++] = char(0xFF);
        buffer[written++] = char(pixels < 63 ? 64 + pixels : 126);
    }
    return written;
}

void makeStateWrappedText(GuiString& target, const char* start, const char* end, std::uint8_t colourIn,
                          std::uint8_t markIn, std::uint8_t colourOut, std::uint8_t markOut, std::int32_t language) {
    const std::size_t length = end > start ? std::size_t(end - start) : 0;
    // Two codes of 2 bytes, two marks, and the GUI text's two terminators.
    char* buffer = static_cast<char*>(GuiMemoryAllocator::allocate(length + 8));
    if (!buffer) {
        target.set("");
        return;
    }
    std::size_t at = 0;
    char code[3];
    if (colourIn != 0) {
        util::makeColourCode(code, colourIn, language);
        buffer[at++] = code[0];
        buffer[at++] = code[1];
    }
    if (markIn) buffer[at++] = 0x02;
    if (length) std::memcpy(buffer + at, start, length);
    at += length;
    if (colourOut != 0) {
        util::makeColourCode(code, 0, language);
        buffer[at++] = code[0];
        buffer[at++] = code[1];
    }
    if (markOut) buffer[at++] = 0x02;
    buffer[at] = buffer[at + 1] = 0;
    target.adopt(buffer);
}

namespace {

bool isPageBreak(const char* at) { return at[0] == '@' && at[1] == 'p'; }
bool isLineBreak(const char* at) { return at[0] == '@' && at[1] == 'r'; }

// Where a page may end: its end, where the next page resumes, and the state there.
struct Cut {
    bool set = false;
    const char* end = nullptr;
    const char* resume = nullptr;
    TextRunState state;
};

}  // namespace

void paginateTipsText(TipsPageList& list, const GuiFont& font, std::int32_t pictureSet, std::int32_t pictureCount,
                      std::int32_t charactersPerLine, std::int32_t linesPerPage, std::int32_t spacing, const char* text,
                      std::int32_t language) {
    if (!text) return;
    // The advance of a double-byte character is the cell.
    const std::int32_t lineWidth = (std::int32_t(font.cell) + spacing) * charactersPerLine;
    TextRunState state;
    const char* position = text;
    while (*position) {
        const TextRunState startState = state;
        if (!state.raw)
            while (isLineBreak(position) || isPageBreak(position)) position += 2;
        const char* pageStart = position;
        Cut blank, brk, cut;
        const char* previousEnd = position;
        bool ended = false;
        for (std::int32_t line = 0; line < linesPerPage; ++line) {
            if (!state.raw && isPageBreak(position)) {
                position += 2;
                cut = {true, previousEnd, position, state};
                ended = true;
                break;
            }
            const TextRunState before = state;
            const LineLayout laid = GuiFont::layoutText(font, false, position, lineWidth, spacing, state, language);
            if (laid.end == laid.start) blank = {true, previousEnd, laid.next, before};
            if (!laid.state.raw && (*laid.end == 0x0A || isLineBreak(laid.end) || isPageBreak(laid.end))) {
                brk = {true, laid.end, laid.next, laid.state};
                brk.state.raw = 0;
            }
            state = laid.state;
            previousEnd = laid.end;
            // The layout keeps a line's first character, so this only guards a stalled text.
            position = laid.next > position ? laid.next : position + std::strlen(position);
            if (!*position) {
                cut = {true, laid.end, position, state};
                ended = true;
                break;
            }
        }
        if (!ended) cut = blank.set ? blank : brk.set ? brk : Cut{true, previousEnd, position, state};
        auto* page = new TipsPage();  // the GUI heap answers null when full
        if (!page) return;
        page->pictureSet = pictureSet;
        page->pictureCount = pictureCount;
        makeStateWrappedText(page->text, pageStart, cut.end, startState.colourCode, startState.italic,
                             cut.state.colourCode, cut.state.italic, language);
        list.append(page);
        position = cut.resume;
        state = cut.state;
    }
}

std::int32_t countTextLines(const GuiFont& font, const char* text, std::int32_t width, std::int32_t language) {
    std::int32_t lines = 0;
    TextRunState state;
    for (const char* at = text; at && *at;) {
        const LineLayout laid = GuiFont::layoutText(font, false, at, width, 0, state, language);
        ++lines;
        if (laid.next <= at) break;
        at = laid.next;
    }
    return lines;
}

}  // namespace vireo::gui
