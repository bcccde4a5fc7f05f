/*
 * Converts the game's zero-terminated text to UTF-16 and back. Both directions work one character
 * at a time in the encoding the caller passes, which currentTextEncoding can supply.
 * textCharacterLength sets the step for reading, and both writers keep room for the terminator.
 */
#include <app/common/gui/GuiText.h>

#include <app/common/main/RegionSettings.h>
#include <util/lib_gf/TextEncoding.h>

namespace vireo::gui {

TextEncoding currentTextEncoding() {
    if (!main::isRegionSettingsReady()) return TextEncoding::ShiftJis;
    return main::getLanguageIndex() == 0 ? TextEncoding::ShiftJis : TextEncoding::Utf8;
}

std::int32_t textCharacterLength(const char* text, TextEncoding encoding) {
    const auto lead = static_cast<std::uint8_t>(text[0]);
    if (lead == 0) return 0;
    std::int32_t length = 1;
    if (encoding == TextEncoding::ShiftJis) {
        length = (lead & 0x80) ? 2 : 1;
    } else if (lead >= 0xC0 && lead < 0xE0) {
        // Stray continuation bytes and leads from 0xF0 up keep length 1, so a walk over the text
        // still moves forward.
        length = 2;
    } else if (lead >= 0xE0 && lead < 0xF0) {
        length = 3;
    }
    for (std::int32_t i = 1; i < length; ++i)
        if (text[i] == 0) return i;  // a cut character ends at the terminator
    return length;
}

std::int32_t textToUtf16(const char* text, char16_t* out, std::int32_t capacity, TextEncoding encoding) {
    if (!text) text = "";
    if (out && capacity <= 0) return 0;
    std::int32_t count = 0;
    while (*text) {
        const std::int32_t length = textCharacterLength(text, encoding);
        char16_t unit = 0;
        if (encoding == TextEncoding::ShiftJis) {
            const auto lead = static_cast<std::uint8_t>(text[0]);
            // The two bytes form one code, lead first: 0x82 and 0xA0 give 0x82A0. A lead byte cut
            // off by the terminator has length 1 and gives 0, which is written as '?'.
            unit = length == 2 ? Gf::sjisToUtf16(std::uint16_t(lead << 8 | static_cast<std::uint8_t>(text[1])))
                               : (lead < 0x80 ? char16_t(lead) : 0);
        } else {
            char16_t decoded = 0;
            // The decoder has to agree with the length stepped over; otherwise the unit stays 0
            // and becomes '?'.
            if (Gf::utf8DecodeChar(&decoded, text) == length) unit = decoded;
        }
        text += length;
        // With capacity 4 this stops after three units, leaving the last place for the terminator.
        if (out && count >= capacity - 1) break;
        if (out) out[count] = unit ? unit : u'?';
        ++count;
    }
    if (out) out[count] = 0;
    return count;
}

std::int32_t utf16ToText(const char16_t* units, std::int32_t count, char* out, std::int32_t capacity,
                         TextEncoding encoding) {
    if (!out || capacity <= 0) return 0;
    std::int32_t written = 0;
    for (std::int32_t i = 0; units && i < count && units[i] != 0; ++i) {
        const char16_t unit = units[i];
        if (unit >= 0xD800 && unit < 0xE000) continue;
        char bytes[3];
        std::int32_t length = 0;
        if (encoding == TextEncoding::ShiftJis) {
            const std::uint16_t code = Gf::utf16ToSjis(unit);
            if (code == 0) continue;
            if (code < 0x80) {
                bytes[length++] = char(code);
            } else if (code >= 0x100) {
                bytes[length++] = char(code >> 8);
                bytes[length++] = char(code & 0xFF);
            } else {
                continue;  // single-byte codes above 0x7F would read as lead bytes
            }
        } else {
            length = Gf::utf8EncodeChar(bytes, unit);
        }
        // Stops before a character that does not fit whole. With capacity 6, one three-byte
        // character is written; a second would need 6 of the 5 usable bytes.
        if (written + length > capacity - 1) break;
        for (std::int32_t b = 0; b < length; ++b) out[written++] = bytes[b];
    }
    out[written] = 0;
    return written;
}

}  // namespace vireo::gui
