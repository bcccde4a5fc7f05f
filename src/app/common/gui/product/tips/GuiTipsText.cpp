#include <app/common/gui/product/tips/GuiTipsText.h>
#include <app/common/gui/text/GuiFont.h>
#include <app/common/gui/util/GuiTextCodes.h>
#include <util/lib_sys/DebugLog.h>

#include <algorithm>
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
    // A page holds at least one line, so every page moves the text on.
    if (linesPerPage < 1) linesPerPage = 1;
    TextRunState state;
    const char* position = text;
    while (*position) {
        const TextRunState startState = state;
        if (!state.raw)
            while (isLineBreak(position) || isPageBreak(position)) position += 2;
        const char* pageStart = position;
        Cut blank, brk, cut;
        const char* previousEnd = position;
        bool ended = false, stalled = false;
        for (std::int32_t line = 0; line < linesPerPage; ++line) {
            if (!state.raw && isPageBreak(position)) {
                position += 2;
                cut = {true, previousEnd, position, state};
                ended = true;
                break;
            }
            const TextRunState before = state;
            const LineLayout laid = GuiFont::layoutText(font, false, position, lineWidth, spacing, state, language);
            if (laid.width > lineWidth) {
                // The layout kept a glyph no line can hold: every further line would too, so
                // the text ends with the lines before it.
                debugPrintf("[GUI] a tips text has a character wider than its %d-pixel line: the text ends there\n",
                            lineWidth);
                cut = {true, previousEnd, position, state};
                stalled = ended = true;
                break;
            }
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
        if (stalled) break;
        if (cut.resume <= pageStart) {
            debugPrintf("[GUI] a tips text stopped moving on at byte %td: the text ends there\n", pageStart - text);
            break;
        }
        position = cut.resume;
        state = cut.state;
    }
}

namespace {

// The ideographic space of a language.
void ideographicSpace(std::int32_t language, std::uint8_t out[2]) {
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

// Bytes of the character or code at p: a two-byte character, colour or advance code (lead
// 0x80 and above, as the font reads them) or an "@" pair keeps its two bytes together; a lone lead byte before the
// terminator is one.
std::size_t unitLength(const char* p) {
    const std::uint8_t b = std::uint8_t(p[0]);
    return (b >= 0x80 || b == '@') && p[1] ? 2 : 1;
}

// Whole characters of [bytes, bytes + count) that fit in room bytes.
std::size_t wholeUnits(const char* bytes, std::size_t count, std::size_t room) {
    std::size_t n = 0;
    while (n < count) {
        const std::size_t unit = n + 1 < count ? unitLength(bytes + n) : 1;
        if (n + unit > room) break;
        n += unit;
    }
    return n;
}

// Writes into a bounded output (one byte kept for each of the two terminators). What does
// not fit is cut before the first character that would cross the end, never inside one, and
// everything after it is dropped, so the text never resumes behind a gap; said once.
struct Output {
    char* buffer;
    std::size_t size;
    const char* what;
    std::size_t length = 0;
    bool cut = false;
    void put(const char* bytes, std::size_t count) {
        if (cut) return;
        const std::size_t room = size - 2 - length;
        if (count > room) {
            count = wholeUnits(bytes, count, room);
            cut = true;
            debugPrintf("[GUI] %s is longer than its %zu-byte buffer: cut\n", what, size);
        }
        std::memcpy(buffer + length, bytes, count);
        length += count;
    }
    void put(const char* text) { put(text, std::strlen(text)); }
    void space(std::int32_t pixels) {
        char codes[64];
        // 32 pairs cover 1,984 pixels, wider than any screen.
        put(codes, appendPixelSpace(codes, pixels < 1984 ? pixels : 1984));
    }
    bool endsWith(char c) const { return length > 0 && buffer[length - 1] == c; }
    char* finish() {
        buffer[length] = buffer[length + 1] = 0;
        return buffer;
    }
};

// A terminated copy of at most size - 1 bytes, cut at a character boundary.
void copyWhole(char* out, std::size_t size, const char* bytes, std::size_t count) {
    const std::size_t n = wholeUnits(bytes, count, size - 1);
    std::memcpy(out, bytes, n);
    out[n] = 0;
}

constexpr std::size_t kGlossarySize = 1024;
constexpr std::size_t kWorkSize = 256;
constexpr std::int32_t kTermLimit = 100, kColumnGap = 12;

}  // namespace

bool GlossaryLineReader::next() {
    if (!at_ || !*at_) return false;
    const char* start = at_;
    const char* breakAt = std::strstr(start, "@r");
    const char* end = breakAt ? breakAt : start + std::strlen(start);
    at_ = breakAt ? breakAt + 2 : end;
    std::uint8_t space[2];
    ideographicSpace(language_, space);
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

char* formatGlossaryText(const GuiFont& font, const char* text, std::int32_t width, std::int32_t spacing,
                         std::int32_t language) {
    auto* buffer = static_cast<char*>(GuiMemoryAllocator::allocate(kGlossarySize));
    if (!buffer) return nullptr;
    char work[kWorkSize];
    auto measure = [&](const char* bytes, std::size_t count) {
        copyWhole(work, kWorkSize, bytes, count);
        return GuiFont::measureText(font, false, work, kTermLimit, spacing, language).width;
    };
    std::int32_t column = 0;
    for (GlossaryLineReader lines(text, language); lines.next();)
        if (lines.isGlossaryLine) column = std::max(column, measure(lines.term, lines.termLength));

    Output out{buffer, kGlossarySize, "a glossary text"};
    bool first = true;
    for (GlossaryLineReader lines(text, language); lines.next() && !out.cut; first = false) {
        if (!first) out.put("@r");
        if (!lines.isGlossaryLine) {
            out.put(lines.description, lines.descriptionLength);
            continue;
        }
        const std::int32_t d = column - measure(lines.term, lines.termLength);
        out.space(d / 2);
        out.put(lines.term, lines.termLength);
        out.space(d - d / 2 + kColumnGap);
        // The description alone, so that its layout ends with the line.
        copyWhole(work, kWorkSize, lines.description, lines.descriptionLength);
        TextRunState state;
        for (const char* part = work; *part;) {
            if (part != work) {
                out.put("@r");
                out.space(column + kColumnGap);
            }
            const LineLayout laid =
                GuiFont::layoutText(font, false, part, width - column - kColumnGap, spacing, state, language);
            out.put(laid.start, std::size_t(laid.end - laid.start));
            if (laid.next <= part) break;
            part = laid.next;
        }
    }
    return out.finish();
}

namespace {

constexpr std::size_t kReflowSize = 1024;

bool isLabelLetter(const char* p) { return p[0] >= 'A' && p[0] <= 'Z' && p[1] == ' '; }
bool isFullWidthLabel(const char* p) {
    return std::uint8_t(p[0]) == 0x82 && std::uint8_t(p[1]) >= 0x60 && std::uint8_t(p[1]) <= 0x7F;
}
bool isIdeographicSpace(const char* p) { return std::uint8_t(p[0]) == 0x81 && std::uint8_t(p[1]) == 0x40; }

}  // namespace

char* reflowLabelledText(const GuiFont& font, const char* text, bool largeFont, std::int32_t language) {
    auto* buffer = static_cast<char*>(GuiMemoryAllocator::allocate(kReflowSize));
    if (!buffer) return nullptr;
    Output out{buffer, kReflowSize, "a labelled list"};
    if (!text) return out.finish();
    const std::int32_t spacing = language == 0 ? 1 : 2;
    const std::int32_t width = !largeFont ? 540 : language == 0 ? 380 : 400;
    // Japanese with the large font fills each line to its end and breaks items itself.
    const bool fill = language == 0 && largeFont;
    auto advance = [&](std::int32_t code) { return GuiFont::glyphMetrics(font, code, language).advance() + spacing; };
    std::int32_t active = 0, pending = 0, available = width;
    TextRunState state;
    const char* p = text;
    while (*p && !out.cut) {
        const char* before = p;
        bool itemLine = true;
        if (isLabelLetter(p)) {
            if (largeFont && out.endsWith(' ')) {
                --out.length;
                out.put("@r");
            }
            out.put(p, 2);
            pending = advance(std::uint8_t(p[0])) + advance(' ');
            available = width - pending;
            active = 0;
            p += 2;
        } else if (fill && isFullWidthLabel(p) && (p == text || (p - text >= 2 && isLineBreak(p - 2)))) {
            // A label that opens the text has nothing before it: no break, and nothing read.
            if (active == 0 && p != text && (p - text < 4 || !isLineBreak(p - 4))) out.put("@r");
            out.put(p, 2);
            pending = advance(GuiFont::glyphCode(language, 0x81, 0x40));
            available = width - pending;
            active = 0;
            p += 2;
        } else if (active != 0) {
            if (fill && isIdeographicSpace(p)) p += 2;
            pending = active;
            available = width;
        } else {
            itemLine = false;
            while (*p && !isLineBreak(p)) {
                const std::size_t unit = unitLength(p);
                out.put(p, unit);
                p += unit;
            }
            if (isLineBreak(p)) {
                if (!largeFont) {
                    out.put("@r");
                    p += 2;
                } else if (isLineBreak(p + 2)) {
                    out.put("@r@r");
                    p += 4;
                } else {
                    if (language == 8) out.put(" ");
                    p += 2;
                }
            }
        }
        if (itemLine && *p) {
            const LineLayout laid =
                GuiFont::layoutText(font, false, p, available - active, spacing, state, language);
            if (active != 0) out.space(active);
            const char* until = fill ? laid.end : laid.next;
            out.put(laid.start, std::size_t(until - laid.start));
            // A line that stops at a break before anything fits moves past the break.
            p = until > p ? until : laid.next;
            if (laid.width == 0) pending = 0;
            active = pending;
            if (fill && pending != 0) {
                std::int32_t remaining = available - laid.width - pending;
                bool ended = false;
                while (remaining >= 1 && pending != 0 && *p && !out.cut) {
                    if (p[0] == '@' && std::uint8_t(p[1]) >= 0x72 && std::uint8_t(p[1]) <= 0x7F) {
                        out.put("@r@r");
                        if (p[1] == 'r') p += 2;
                        active = 0;
                        ended = true;
                        break;
                    }
                    if (isFullWidthLabel(p)) {
                        out.put("@r");
                        ended = true;
                        break;
                    }
                    if (isIdeographicSpace(p)) {
                        p += 2;
                        continue;
                    }
                    const LineLayout part = GuiFont::layoutText(font, false, p, remaining, spacing, state, language);
                    if (part.end == part.start) {
                        out.put("@r");
                        ended = true;
                        break;
                    }
                    out.put(part.start, std::size_t(part.end - part.start));
                    if (part.width == 0) pending = 0;
                    remaining -= part.width;
                    p = part.end;
                }
                if (!ended) {
                    out.put("@r");
                    active = pending;
                }
            }
        }
        // Every round moves on by at least one character, whatever the text holds.
        if (p == before) p += unitLength(p);
    }
    return out.finish();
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
