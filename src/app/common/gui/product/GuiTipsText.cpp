/*
 * Cuts tips texts into pages and sets glossary texts in two columns, both measured in a GuiFont.
 * paginateTipsText() lays out line after line, picks a cut and carries the run state across it;
 * makeStateWrappedText() writes that state as codes around the slice, so that a page can be shown
 * without the ones before it. formatGlossaryText() reads its text twice through
 * GlossaryLineReader, first for the widest term and then to write the lines, padding them with
 * appendPixelSpace().
 */
#include <app/common/gui/GuiFont.h>
#include <app/common/gui/product/GuiTipsText.h>
#include <app/common/gui/util/GuiTextCodes.h>

#include <algorithm>
#include <cstring>

namespace vireo::gui {

// The list owns the page from here on, as clear() deletes it; a page must not be appended twice.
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
        // Read before the delete, which takes the link with it.
        TipsPage* next = page->next;
        delete page;
        page = next;
    }
    first = last = nullptr;
    count = 0;
}

// Each pair is 0xFF and 64 plus up to 62 pixels: 100 pixels become 126 and then 102 (62 + 38).
// Zero or less writes nothing. No terminator is added, and the buffer needs 2 bytes for every 62
// pixels begun.
std::size_t appendPixelSpace(char* buffer, std::int32_t pixels) {
    std::size_t written = 0;
    for (; pixels > 0; pixels -= 62) {
        buffer[written++] = char(0xFF);
        buffer[written++] = char(pixels < 63 ? 64 + pixels : 126);
    }
    return written;
}

// The "in" values reopen the state in force at the start of the slice; the "out" values close what
// is still open at its end. An end at or before the start gives an empty slice.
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
    // colourOut only tells that a colour is still open; the code written is that of colour 0.
    if (colourOut != 0) {
        util::makeColourCode(code, 0, language);
        buffer[at++] = code[0];
        buffer[at++] = code[1];
    }
    if (markOut) buffer[at++] = 0x02;
    buffer[at] = buffer[at + 1] = 0;
    // The buffer is handed over here and not freed in this function.
    target.adopt(buffer);
}

namespace {

// The second byte is read only after an '@', so a test at the terminator does not run past the
// text.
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

// Appends to the list without clearing it. If a page cannot be allocated, the pages made so far
// stay in it.
void paginateTipsText(TipsPageList& list, const GuiFont& font, std::int32_t pictureSet, std::int32_t pictureCount,
                      std::int32_t charactersPerLine, std::int32_t linesPerPage, std::int32_t spacing, const char* text,
                      std::int32_t language) {
    if (!text) return;
    // The advance of a double-byte character is the cell.
    const std::int32_t lineWidth = (std::int32_t(font.cell) + spacing) * charactersPerLine;
    // A page holds at least one line, so every page moves the text on.
    if (linesPerPage < 1) linesPerPage = 1;
    TextRunState state;
    const char* position = text;
    while (*position) {
        // Kept before the lines are laid out, since the page's opening codes need the state at its
        // start and not at its end.
        const TextRunState startState = state;
        // Breaks at the top of a page are dropped, so it does not open with blank lines. While raw
        // is set, these bytes are not taken as breaks.
        if (!state.raw)
            while (isLineBreak(position) || isPageBreak(position)) position += 2;
        const char* pageStart = position;
        Cut blank, brk, cut;
        const char* previousEnd = position;
        bool ended = false;
        for (std::int32_t line = 0; line < linesPerPage; ++line) {
            // A page break ends the page early: the text stops at the previous line's end, and the
            // next page resumes after the two bytes of the code.
            if (!state.raw && isPageBreak(position)) {
                position += 2;
                cut = {true, previousEnd, position, state};
                ended = true;
                break;
            }
            const TextRunState before = state;
            const LineLayout laid = GuiFont::layoutText(font, false, position, lineWidth, spacing, state, language);
            // A blank line is a place to cut: the page ends with the line before it and resumes
            // after it, in the state from before it. A later blank line on the page replaces an
            // earlier one.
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
        // A full page is cut at its last blank line, else after its last line with a forced break,
        // else where the lines ran out. With four lines A, B, blank, C, the page keeps A and B,
        // and C opens the next one. A page that ended by itself keeps all its lines.
        if (!ended) cut = blank.set ? blank : brk.set ? brk : Cut{true, previousEnd, position, state};
        auto* page = new TipsPage();  // the GUI heap answers null when full
        if (!page) return;
        page->pictureSet = pictureSet;
        page->pictureCount = pictureCount;
        makeStateWrappedText(page->text, pageStart, cut.end, startState.colourCode, startState.italic,
                             cut.state.colourCode, cut.state.italic, language);
        list.append(page);
        if (cut.resume <= pageStart) break;  // cannot happen with a line a page; never loop
        position = cut.resume;
        state = cut.state;
    }
}

namespace {

// The ideographic space of a language.
void ideographicSpace(std::int32_t language, std::uint8_t out[2]) {
    // Languages 8 and 9 give A1 A1, language 10 gives A1 40, and all others 81 40.
    out[0] = language == 8 || language == 9 || language == 10 ? 0xA1 : 0x81;
    out[1] = language == 8 || language == 9 ? 0xA1 : 0x40;
}

// The bytes of the separator run at p: ideographic spaces, then ASCII spaces, within end.
std::size_t separatorRun(const char* p, const char* end, const std::uint8_t space[2]) {
    const char* q = p;
    while (end - q >= 2 && std::uint8_t(q[0]) == space[0] && std::uint8_t(q[1]) == space[1]) q += 2;
    while (q < end && *q == ' ') ++q;
    return std::size_t(q - p);
}

// Writes into a bounded output; what does not fit (one byte kept for each terminator) is cut.
struct Output {
    char* buffer;
    std::size_t size;
    std::size_t length = 0;
    void put(const char* bytes, std::size_t count) {
        // Cannot wrap below zero, because length never passes size - 2; once the output is full,
        // further puts copy nothing.
        const std::size_t room = size - 2 - length;
        if (count > room) count = room;
        std::memcpy(buffer + length, bytes, count);
        length += count;
    }
    void put(const char* text) { put(text, std::strlen(text)); }
    void space(std::int32_t pixels) {
        char codes[64];
        // 32 pairs cover 1,984 pixels, wider than any screen.
        put(codes, appendPixelSpace(codes, pixels < 1984 ? pixels : 1984));
    }
};

constexpr std::size_t kGlossarySize = 1024;
constexpr std::size_t kWorkSize = 256;
constexpr std::int32_t kTermLimit = 100, kColumnGap = 12;

}  // namespace

// Steps to the next "@r" line; false at the end or for a null text. The term and description point
// into the source text and are not terminated, so they must be used with their lengths.
bool GlossaryLineReader::next() {
    if (!at_ || !*at_) return false;
    const char* start = at_;
    const char* breakAt = std::strstr(start, "@r");
    const char* end = breakAt ? breakAt : start + std::strlen(start);
    at_ = breakAt ? breakAt + 2 : end;
    std::uint8_t space[2];
    ideographicSpace(language_, space);
    // The first separator run splits the line, and later spaces stay in the description. A line
    // that opens with a separator has an empty term; one without any is all description.
    for (const char* p = start; p < end; ++p) {
        const std::size_t run = separatorRun(p, end, space);
        if (run == 0) continue;
        term = start;
        termLength = std::size_t(p - start);
        description = p + run;
        descriptionLength = std::size_t(end - description);
        isGlossaryLine = true;
        return true;
    }
    term = start;
    termLength = 0;
    description = start;
    descriptionLength = std::size_t(end - start);
    isGlossaryLine = false;
    return true;
}

// Returns a buffer from GuiMemoryAllocator that the caller takes over, or null when the allocation
// fails. At most 1,022 bytes of text are kept.
char* formatGlossaryText(const GuiFont& font, const char* text, std::int32_t width, std::int32_t spacing,
                         std::int32_t language) {
    auto* buffer = static_cast<char*>(GuiMemoryAllocator::allocate(kGlossarySize));
    if (!buffer) return nullptr;
    char work[kWorkSize];
    // The measuring call takes a terminated string, so the bytes are copied first, cut to 255.
    auto measure = [&](const char* bytes, std::size_t count) {
        const std::size_t n = count < kWorkSize - 1 ? count : kWorkSize - 1;
        std::memcpy(work, bytes, n);
        work[n] = 0;
        return GuiFont::measureText(font, false, work, kTermLimit, spacing, language).width;
    };
    // The first pass finds the widest term, which the second needs before it can write any line.
    std::int32_t column = 0;
    for (GlossaryLineReader lines(text, language); lines.next();)
        if (lines.isGlossaryLine) column = std::max(column, measure(lines.term, lines.termLength));

    Output out{buffer, kGlossarySize};
    bool first = true;
    for (GlossaryLineReader lines(text, language); lines.next(); first = false) {
        // Written before every line but the first, so the text does not end in an empty line.
        if (!first) out.put("@r");
        if (!lines.isGlossaryLine) {
            out.put(lines.description, lines.descriptionLength);
            continue;
        }
        // Centres the term in its column: with a column of 100 and a term of 61, d is 39, so 19 go
        // before it and 20 + 12 after it, and the description starts at 112.
        const std::int32_t d = column - measure(lines.term, lines.termLength);
        out.space(d / 2);
        out.put(lines.term, lines.termLength);
        out.space(d - d / 2 + kColumnGap);
        // The description alone, so that its layout ends with the line.
        const std::size_t n = lines.descriptionLength < kWorkSize - 1 ? lines.descriptionLength : kWorkSize - 1;
        std::memcpy(work, lines.description, n);
        work[n] = 0;
        TextRunState state;
        for (const char* part = work; *part;) {
            // Wrapped lines of a description are indented by the column and gap, to stand under
            // its first line.
            if (part != work) {
                out.put("@r");
                out.space(column + kColumnGap);
            }
            const LineLayout laid =
                GuiFont::layoutText(font, false, part, width - column - kColumnGap, spacing, state, language);
            out.put(laid.start, std::size_t(laid.end - laid.start));
            // Without progress the loop would never end.
            if (laid.next <= part) break;
            part = laid.next;
        }
    }
    buffer[out.length] = buffer[out.length + 1] = 0;
    return buffer;
}

// Counts the lines at this width with no extra spacing; null or empty text gives 0.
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
