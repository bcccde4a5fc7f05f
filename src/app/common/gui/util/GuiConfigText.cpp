/*
 * Prepares configuration text for display: copies it with its line-break marks expanded, or
 * shortens it in place at a sentence end or an opening parenthesis. Searches advance by whole
 * characters through textCharacterLength, so the second byte of a two-byte character is never
 * taken for a mark.
 */
#include <app/common/gui/util/GuiConfigText.h>

#include <app/common/gui/util/GuiTextConvert.h>

namespace vireo::gui::util {

namespace {

// The first character at or after text that is the two-byte code lead/trail, or null.
char* findWide(char* text, std::uint8_t lead, std::uint8_t trail) {
    for (char* p = text; *p;) {
        const std::int32_t n = textCharacterLength(p);
        if (n == 2 && std::uint8_t(p[0]) == lead && std::uint8_t(p[1]) == trail) return p;
        p += n;
    }
    return nullptr;
}

// The first character at or after text that starts the one-byte pair a, b, or null.
char* findPair(char* text, char a, char b) {
    for (char* p = text; *p;) {
        const std::int32_t n = textCharacterLength(p);
        // Reading p[1] stays inside the string, since p[0] is not the terminator.
        if (n == 1 && p[0] == a && p[1] == b) return p;
        p += n;
    }
    return nullptr;
}

}  // namespace

std::size_t copyWithLineBreaks(char* out, std::size_t size, const char* text) {
    if (!out || size == 0) return 0;
    std::size_t w = 0;
    if (text) {
        // One byte is kept free for the terminator. With size 4, "ab@rc" becomes "ab" and a
        // carriage return, the line feed no longer fits, and the result is 3.
        for (const char* p = text; *p && w + 1 < size;) {
            const std::int32_t n = textCharacterLength(p);
            if (n == 1 && p[0] == '@' && p[1] == 'r') {
                out[w++] = '\r';
                if (w + 1 < size) out[w++] = '\n';
                p += 2;
                continue;
            }
            if (n == 2 && w + 2 >= size) break;  // never half a character
            for (std::int32_t i = 0; i < n; ++i) out[w++] = p[i];
            p += n;
        }
    }
    out[w] = '\0';
    return w;
}

bool cutFirstSentence(char* text, std::int32_t language) {
    if (!text) return false;
    if (language == kCutJapanese || language == kCutTraditionalChinese) {
        // The ideographic full stop, 0x8142 in Shift-JIS and 0xA143 in Big5.
        const std::uint8_t lead = language == kCutJapanese ? 0x81 : 0xA1;
        const std::uint8_t trail = language == kCutJapanese ? 0x42 : 0x43;
        char* stop = findWide(text, lead, trail);
        // A stop that ends the text leaves nothing to cut, so the answer is false.
        if (!stop || stop[2] == '\0') return false;
        stop[2] = '\0';
        return true;
    }
    if (language == kCutItalian) {
        char* open = findPair(text, ' ', '(');
        if (!open) return false;
        // The space becomes the full stop: "Uno due (tre)" turns into "Uno due."
        open[0] = '.';
        open[1] = '\0';
        return true;
    }
    // The space is required, so "3.5" does not end a sentence; "One. Two." becomes "One."
    char* stop = findPair(text, '.', ' ');
    if (!stop) return false;
    stop[1] = '\0';
    return true;
}

bool cutAtOpeningParenthesis(char* text, std::int32_t language) {
    if (!text) return false;
    char* open = nullptr;
    // Looks for the full-width parenthesis in the two-byte encodings. Elsewhere the match starts
    // at the space, so "Name (x)" becomes "Name" with no trailing space.
    if (language == kCutJapanese)
        open = findWide(text, 0x81, 0x69);
    else if (language == kCutTraditionalChinese)
        open = findWide(text, 0xA1, 0x5D);
    else
        open = findPair(text, ' ', '(');
    if (!open) return false;
    *open = '\0';
    return true;
}

}  // namespace vireo::gui::util
