// Long tips texts cut into pages. Every cut closes the colour and the 0x02 state that run
// across it and the next piece reopens them, so each page stands alone; "@p" at the start of
// a line ends a page, and a paragraph that would be split moves whole to the next page when a
// blank line on the page lets it. Lines are laid out with the GUI manager's main font.
#pragma once
#include <app/common/gui/core/GuiMemoryAllocator.h>
#include <app/common/gui/text/GuiString.h>

#include <cstddef>
#include <cstdint>

namespace vireo::gui {

class GuiFont;

struct TipsPage : public GuiObject {
    TipsPage* next = nullptr;
    TipsPage* previous = nullptr;
    GuiString text;
    std::int32_t pictureCount = 0;  // 0-2
    std::int32_t pictureSet = 1;    // 1-16, the first number of the picture names
};

// The pages of one window, first to last; the list owns them.
struct TipsPageList {
    TipsPage* first = nullptr;
    TipsPage* last = nullptr;
    std::int32_t count = 0;
    TipsPageList() = default;
    TipsPageList(const TipsPageList&) = delete;
    TipsPageList& operator=(const TipsPageList&) = delete;
    ~TipsPageList() { clear(); }
    void append(TipsPage* page);
    void clear();
};

// Advance codes for a horizontal space of pixels (0xFF, 64 + at most 62 a pair); the bytes
// written, none for 0 or less. The buffer holds 2 bytes per 62 pixels started.
std::size_t appendPixelSpace(char* buffer, std::int32_t pixels);

// The target gets a one-part copy of [start, end): the incoming colour code (when not the
// default) and 0x02 (when set) before it, the default colour and 0x02 after it when they are
// still on at the end.
void makeStateWrappedText(GuiString& target, const char* start, const char* end, std::uint8_t colourIn,
                          std::uint8_t markIn, std::uint8_t colourOut, std::uint8_t markOut, std::int32_t language);

// Appends the pages of text (at most linesPerPage lines of charactersPerLine double-byte
// characters of the font) to the list, each with the picture set and count. An empty text
// gives no page, a text of only breaks one empty page.
void paginateTipsText(TipsPageList& list, const GuiFont& font, std::int32_t pictureSet, std::int32_t pictureCount,
                      std::int32_t charactersPerLine, std::int32_t linesPerPage, std::int32_t spacing, const char* text,
                      std::int32_t language);

// Reads a glossary text line by line ("@r" ends a line): a line whose term is followed by a
// run of ideographic spaces and then ASCII spaces is a glossary line with that term and the
// rest as its description; any other line is all description.
class GlossaryLineReader {
public:
    GlossaryLineReader(const char* text, std::int32_t language) : at_(text), language_(language) {}
    bool next();
    const char* term = nullptr;
    std::size_t termLength = 0;
    const char* description = nullptr;
    std::size_t descriptionLength = 0;
    bool isGlossaryLine = false;

private:
    const char* at_;
    std::int32_t language_;
};

// A new GUI text (GUI heap, the caller's; 1,024 bytes, longer texts cut) laying a glossary
// out in two columns: each term centred in a column as wide as the widest term (at most 100
// pixels), 12 pixels before its description, which wraps within width with a hanging indent.
char* formatGlossaryText(const GuiFont& font, const char* text, std::int32_t width, std::int32_t spacing,
                         std::int32_t language);

// A new GUI text (GUI heap, the caller's; 1,024 bytes, longer texts cut at a character) with a
// list whose items open with a label ("A " or, in Japanese, a full-width letter) re-flowed for
// the double-byte languages: continuation lines indented under the item's text, within 540
// pixels (large font: 400, Japanese 380, filling each line to its end).
char* reflowLabelledText(const GuiFont& font, const char* text, bool largeFont, std::int32_t language);

// Lines of text laid out at width as a label lays it out (letter spacing 0).
std::int32_t countTextLines(const GuiFont& font, const char* text, std::int32_t width, std::int32_t language);

}  // namespace vireo::gui
