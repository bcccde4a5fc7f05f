// Placeholders, digit grouping and the 256-byte text line of the GUI's texts. A placeholder is
// two bytes: its lead gives the kind (1 article and noun, 2 plural with its article, 3 a count
// of the noun, 4 the count alone, 5 nothing), its parameter p the argument (p - base) & 0x1F
// and, in bit 5 of p - base, a capital first letter. Every output is bounded by its size and
// terminated. The forms without a language use the current one.
#pragma once
#include <cstddef>
#include <cstdint>

namespace vireo::gui {

class GuiString;

// A placeholder's argument: a GUI text (its parts: tag 3 plural, 4 article, 5 plural article)
// and a count.
struct GuiTextArgument {
    const char* text = nullptr;
    std::int32_t count = 0;
};

// A line of texts joined by full-width spaces, 256 bytes with its terminator.
class GuiTextBuffer {
public:
    static constexpr std::int32_t kSize = 256;
    // The text of the id behind a full-width space (none before the first); nothing once
    // three more bytes would not fit, or for an empty id after the first.
    void append(const char* id);
    void clear() {
        text_[0] = 0;
        length_ = 0;
    }
    const char* text() const { return text_; }
    std::int32_t length() const { return length_; }

private:
    char text_[kSize] = {};
    std::int32_t length_ = 0;
};

namespace util {

// The kind of a placeholder lead of the language, 0 for any other byte.
std::int32_t placeholderKind(std::uint8_t lead, std::int32_t language);
// One placeholder's expansion into out of size bytes; the bytes written.
std::size_t formatArgument(char* out, std::size_t size, std::int32_t kind, bool capitalise,
                           const GuiTextArgument& argument, std::int32_t language);
std::size_t formatArgument(char* out, std::size_t size, std::int32_t kind, bool capitalise,
                           const GuiTextArgument& argument);
// The template with its placeholders expanded; one whose index is not below count vanishes.
char* localizeTextCodes(char* out, std::size_t size, const char* text, const GuiTextArgument* arguments,
                        std::int32_t count, std::int32_t language);
char* localizeTextCodes(char* out, std::size_t size, const char* text, const GuiTextArgument* arguments,
                        std::int32_t count);

// Decimal digits with the language's thousands separator ("," "." or the Latin-row no-break
// space); out holds 20 bytes. The width form writes exactly digits digits (clamped to 1-10,
// leading zeros) with the separators where the ten-digit number has them.
void formatGroupedNumber(char* out, std::uint32_t value, std::int32_t language);
void formatGroupedNumber(char* out, std::uint32_t value);
void formatGroupedNumberWidth(char* out, std::uint32_t value, std::int32_t digits, std::int32_t language);
void formatGroupedNumberWidth(char* out, std::uint32_t value, std::int32_t digits);

// "%s%d%s": "+" when showPlus and the value is above 0, the value, and the language's
// full-width per cent sign when showPercent.
void formatPercent(char* out, std::size_t size, std::int32_t value, bool showPlus, bool showPercent,
                   std::int32_t language);
void formatPercent(char* out, std::size_t size, std::int32_t value, bool showPlus, bool showPercent);
// A cost: -1 the text "$f_driv_cost", -3 "$f_abi_cost", other negatives the empty text, else
// the number with the unit text "$f_mtxt_15" when showUnit.
void setCostText(GuiString& text, std::int32_t cost, bool showUnit);
// The key item names sort by in the Western languages: spaces, "!", apostrophes and "-"
// dropped, letters upper-cased, the Latin row's letters as their base capitals (ligatures as
// two letters).
void makeSortKey(char* out, std::size_t size, const char* name, std::int32_t language);
void makeSortKey(char* out, std::size_t size, const char* name);

}  // namespace util
}  // namespace vireo::gui
