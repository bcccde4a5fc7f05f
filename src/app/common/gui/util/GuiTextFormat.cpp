/*
 * Builds display text from templates, numbers and names, writing into buffers the caller supplies.
 * localizeTextCodes copies a template code by code and hands each placeholder to formatArgument,
 * which assembles article, noun and count through a bounded Writer and reports how far the output
 * moved. The number functions print plain digits first and then insert separators from the right.
 * makeSortKey folds a name to capitals for comparison, and GuiTextBuffer::append joins looked-up
 * texts into one line.
 */
#include <app/common/gui/text/GuiFont.h>
#include <app/common/gui/text/GuiString.h>
#include <app/common/gui/util/GuiTextCodes.h>
#include <app/common/gui/util/GuiTextConvert.h>
#include <app/common/gui/util/GuiTextFormat.h>
#include <app/common/gui/util/GuiTextUtil.h>

#include <cstdio>
#include <cstring>

namespace vireo::gui {
namespace util {
namespace {

constexpr std::int32_t kFrench = 5;

std::uint8_t latinLead(std::int32_t language) {
    return language >= 8 ? 0x80 : 0x85;
}

std::uint8_t parameterBase(std::int32_t language) {
    return language == 8 || language == 9 ? 0xA1 : 0x40;
}

// Appends within size bytes (one kept for the terminator).
class Writer {
public:
    Writer(char* out, std::size_t size) : out_(out), size_(size) {
        if (size_) out_[0] = 0;
    }
    void put(const char* text) {
        for (; text && *text && room() > 0; ++text) out_[used_++] = *text;
        if (size_) out_[used_] = 0;
    }
    void putNumber(const char* format, std::int32_t value) {
        // The longest result, "-2147483648 " with the space of one format, takes 12 characters and
        // the NUL.
        char digits[16];
        std::snprintf(digits, sizeof digits, format, value);
        put(digits);
    }
    // The comparison comes first because the unsigned subtraction would wrap for a full or
    // zero-sized buffer. Size 8 with 5 used leaves 2.
    std::size_t room() const { return size_ > used_ + 1 ? size_ - used_ - 1 : 0; }
    std::size_t used() const { return used_; }
    char* data() const { return out_; }

private:
    char* out_;
    std::size_t size_;
    std::size_t used_ = 0;
};

// An article and the space behind it, unless it ends in an apostrophe or nothing is left.
void putArticle(Writer& w, const char* article) {
    if (!article) return;
    w.put(article);
    const std::size_t n = std::strlen(article);
    // Testing n == 0 first keeps article[n - 1] inside the string; an empty article still gets its
    // space. "l'" joins the noun directly.
    if ((n == 0 || article[n - 1] != '\'') && w.room() > 0) w.put(" ");
}

}  // namespace

std::int32_t placeholderKind(std::uint8_t lead, std::int32_t language) {
    switch (language) {
        case 8:
            return lead == 0xAA ? 1 : lead == 0xAB ? 4 : 0;
        case 9:
            return lead == 0xAC ? 1 : lead == 0xAD ? 4 : 0;
        case 10:
            return lead == 0xFC ? 1 : lead == 0xFD ? 4 : 0;
        default:
            // These leads lie between the icon leads 0xF2 and 0xF9, so no icon reads as a
            // placeholder. 0xF6 gives 0xF6 - 0xF4 + 1 = kind 3.
            return lead >= 0xF4 && lead <= 0xF8 ? std::int32_t(lead - 0xF4) + 1 : 0;
    }
}

std::size_t formatArgument(char* out, std::size_t size, std::int32_t kind, bool capitalise,
                           const GuiTextArgument& argument) {
    return formatArgument(out, size, kind, capitalise, argument, currentTextLanguage());
}

std::size_t formatArgument(char* out, std::size_t size, std::int32_t kind, bool capitalise,
                           const GuiTextArgument& argument, std::int32_t language) {
    if (!out || size == 0) return 0;
    Writer w(out, size);
    const char* text = argument.text ? argument.text : GuiString::emptyText();
    // A count of 1 becomes article and singular noun, with no digit written.
    if (kind == 3 && argument.count == 1) kind = 1;
    switch (kind) {
        case 1:
            putArticle(w, findTaggedPartUnchecked(text, 4));
            w.put(text);
            break;
        case 2: {
            putArticle(w, findTaggedPartUnchecked(text, 5));
            const char* plural = findTaggedPartUnchecked(text, 3);
            w.put(plural ? plural : text);
            break;
        }
        case 3:
            if (language == 0) {
                w.put(text);
                // Writer::put cuts between bytes, so without this test a nearly full buffer could
                // keep the lead of this code without its trail.
                if (w.room() >= 2) w.put("\x81\x7E");
                w.putNumber("%d", argument.count);
            } else {
                w.putNumber("%d ", argument.count);
                putArticle(w, findTaggedPartUnchecked(text, 5));
                const char* plural = findTaggedPartUnchecked(text, 3);
                // French takes the singular for a count of 0, where the other languages reaching
                // this line take the plural. A text without a plural part falls back to its main
                // string.
                w.put(plural && !(argument.count == 0 && language == kFrench) ? plural : text);
            }
            break;
        case 4:
            w.putNumber("%d", argument.count);
            break;
        default:
            break;
    }
    // Works on whatever was written first: the article if there is one, otherwise the noun. A
    // leading digit passes through upperAscii unchanged.
    if (capitalise && w.used() > 0) {
        if (std::uint8_t(out[0]) == latinLead(language) && out[1]) {
            out[1] = char(upperLatinTrail(std::uint8_t(out[1])));
        } else {
            out[0] = upperAscii(out[0]);
        }
    }
    return w.used();
}

char* localizeTextCodes(char* out, std::size_t size, const char* text, const GuiTextArgument* arguments,
                        std::int32_t count) {
    return localizeTextCodes(out, size, text, arguments, count, currentTextLanguage());
}

char* localizeTextCodes(char* out, std::size_t size, const char* text, const GuiTextArgument* arguments,
                        std::int32_t count, std::int32_t language) {
    if (!out || size == 0) return out;
    std::size_t at = 0;
    const std::uint8_t base = parameterBase(language);
    for (const char* p = text ? text : ""; *p && at + 1 < size;) {
        const auto lead = std::uint8_t(p[0]);
        if (lead < 0x80) {
            out[at++] = *p++;
            continue;
        }
        if (!p[1]) break;  // a lead before the end: dropped
        if (const std::int32_t kind = placeholderKind(lead, language)) {
            // The cast wraps a parameter below the base back into a byte. With base 0x40,
            // parameter 0x61 gives 0x21: index 1 from the low five bits, and bit 5 asks for a
            // capital.
            const std::uint32_t parameter = std::uint8_t(std::uint8_t(p[1]) - base);
            const std::int32_t index = std::int32_t(parameter & 0x1F);
            if (arguments && index < count)
                at += formatArgument(out + at, size - at, kind, (parameter & 0x20) != 0, arguments[index], language);
            p += 2;
            continue;
        }
        // A two-byte code needs both bytes and the terminator: at size 8 and at 6 it no longer
        // fits, and the text ends there instead of with half a code.
        if (at + 2 >= size) break;
        out[at++] = p[0];
        out[at++] = p[1];
        p += 2;
    }
    out[at < size ? at : size - 1] = 0;
    // Writes the last byte even after a short text, so out must really have size bytes.
    out[size - 1] = 0;
    return out;
}

namespace {

const char* separatorOf(std::int32_t language) {
    switch (language) {
        case 3:
        case 4:
        case 6:
            return ".";
        case 5:
        case 7:
            return "\x85\x60";
        default:
            return ",";
    }
}

// digits of the number, the separator before every group of three from the right.
void group(char* out, const char* digits, std::int32_t language) {
    const char* separator = separatorOf(language);
    const std::size_t n = std::strlen(digits);
    std::size_t at = 0;
    for (std::size_t i = 0; i < n; ++i) {
        // Counts the digits still to come: for "1234567" that is 6 at i = 1 and 3 at i = 4, giving
        // 1,234,567. i > 0 prevents a leading separator when the length is a multiple of three.
        if (i > 0 && (n - i) % 3 == 0)
            for (const char* s = separator; *s; ++s) out[at++] = *s;
        out[at++] = digits[i];
    }
    out[at] = 0;
}

}  // namespace

void formatGroupedNumber(char* out, std::uint32_t value) {
    formatGroupedNumber(out, value, currentTextLanguage());
}

void formatGroupedNumber(char* out, std::uint32_t value, std::int32_t language) {
    if (!out) return;
    char digits[16];
    std::snprintf(digits, sizeof digits, "%u", value);
    group(out, digits, language);
}

void formatGroupedNumberWidth(char* out, std::uint32_t value, std::int32_t digits) {
    formatGroupedNumberWidth(out, value, digits, currentTextLanguage());
}

void formatGroupedNumberWidth(char* out, std::uint32_t value, std::int32_t digits, std::int32_t language) {
    if (!out) return;
    digits = digits < 1 ? 1 : digits > 10 ? 10 : digits;
    char all[16];
    // Printing ten digits and starting later drops the high ones: 1234567 becomes "0001234567",
    // and a width of 4 leaves "4567", grouped as 4,567. The clamp above keeps the start inside the
    // string.
    std::snprintf(all, sizeof all, "%010u", value);
    group(out, all + (10 - digits), language);
}

void formatPercent(char* out, std::size_t size, std::int32_t value, bool showPlus, bool showPercent) {
    formatPercent(out, size, value, showPlus, showPercent, currentTextLanguage());
}

void formatPercent(char* out, std::size_t size, std::int32_t value, bool showPlus, bool showPercent,
                   std::int32_t language) {
    if (!out || size == 0) return;
    static constexpr const char* kPercent[4] = {"\x81\x93", "\xa3\xa5", "\xa3\xa5", "\xa2\x48"};
    const char* percent = kPercent[language == 10 ? 3 : language == 8 || language == 9 ? 1 : 0];
    // The minus sign comes from %d, so -5 needs no case of its own, and 0 gets no plus.
    std::snprintf(out, size, "%s%d%s", showPlus && value > 0 ? "+" : "", value, showPercent ? percent : "");
}

void setCostText(GuiString& text, std::int32_t cost, bool showUnit) {
    if (cost == -1) return text.set("$f_driv_cost");
    if (cost == -3) return text.set("$f_abi_cost");
    // Has to follow the two special values, which are negative as well.
    if (cost < 0) return text.set("");
    GuiString unit;
    if (showUnit) unit.set("$f_mtxt_15");
    char line[16];
    std::snprintf(line, sizeof line, "%d%s", cost, showUnit && unit.text() ? unit.text() : "");
    text.copyFrom(line);
}

void makeSortKey(char* out, std::size_t size, const char* name) {
    makeSortKey(out, size, name, currentTextLanguage());
}

void makeSortKey(char* out, std::size_t size, const char* name, std::int32_t language) {
    if (!out || size == 0) return;
    static constexpr char kCapitals[] = "AAAAAAACEEEEIIIIDNOOOOOxOUUUUYT";
    static constexpr char kSmalls[] = "AAAAAAACEEEEIIIIDNOOOOOXOUUUUYT";
    const std::uint8_t lead = latinLead(language);
    std::size_t at = 0;
    auto put2 = [&](char a, char b) {
        // size is at least 1 here, so size - 1 cannot wrap. A pair is written whole or not at all.
        if (at + 2 > size - 1) return false;
        out[at++] = a;
        out[at++] = b;
        return true;
    };
    // This condition guarantees room for one byte per round, which is why the single-byte writes
    // below go unchecked; pairs go through put2.
    for (const char* p = name ? name : ""; *p && at < size - 1;) {
        const auto b = std::uint8_t(p[0]);
        if (b < 0x80) {
            ++p;
            if (b == ' ' || b == '!' || b == '\'' || b == '-') continue;
            out[at++] = upperAscii(char(b));
            continue;
        }
        if (!p[1]) break;
        const auto trail = std::uint8_t(p[1]);
        p += 2;
        if (b != lead) {
            if (!put2(char(b), char(trail))) break;
            continue;
        }
        const std::uint8_t single = GuiFont::latinTrailToSingleByte(trail);
        bool fits = true;
        // The cases must precede the tables: 0xC6 and 0xE6 need two letters, but a table entry
        // supplies only one.
        switch (single) {
            case 0x8C: case 0x9C: fits = put2('O', 'E'); break;
            case 0xC6: case 0xE6: fits = put2('A', 'E'); break;
            case 0xDF: fits = put2('S', 'S'); break;
            case 0xB9: out[at++] = '1'; break;
            case 0xB2: out[at++] = '2'; break;
            case 0xB3: out[at++] = '3'; break;
            // Windows-1252 dashes and the no-break space, dropped like "-" and the space above.
            case 0x96: case 0x97: case 0xA0: break;
            default:
                // Both tables are indexed from the first trail of their range: 0xA8 - 0x9F and
                // 0xC8 - 0xBF are both 9, and both give "E", so the two cases sort alike.
                if (trail >= 0x9F && trail <= 0xBD) {
                    out[at++] = kCapitals[trail - 0x9F];
                } else if (trail >= 0xBF && trail <= 0xDD) {
                    out[at++] = kSmalls[trail - 0xBF];
                } else {
                    fits = put2(char(b), char(trail));
                }
        }
        // A break inside the switch leaves only the switch, so the flag carries the stop out to
        // the loop.
        if (!fits) break;
    }
    out[at] = 0;
}

}  // namespace util

void GuiTextBuffer::append(const char* id) {
    if (length_ > 0) {
        // Two bytes of space, one of text and the NUL must fit: length 252 passes and ends at 255,
        // length 253 is refused. Checking before writing avoids a trailing space for an empty id.
        if (length_ + 3 >= kSize || !id || !*id) return;
        char space[4];
        util::makeFullWidthSpace(space, util::currentTextLanguage());
        text_[length_++] = space[0];
        text_[length_++] = space[1];
        text_[length_] = 0;
    }
    GuiString text;
    text.set(id);
    const char* from = text.text() ? text.text() : "";
    const std::size_t room = std::size_t(kSize - length_);
    std::size_t n = std::strlen(from);
    // The cut counts bytes; the last of the 256 stays reserved for the NUL.
    if (n > room - 1) n = room - 1;
    std::memcpy(text_ + length_, from, n);
    length_ += std::int32_t(n);
    text_[length_] = 0;
}

}  // namespace vireo::gui
