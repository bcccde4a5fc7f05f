/*
 * Splits layout lines into tokens held in the line buffer itself. NextLine reads and trims a line
 * and hands it to NextToken, which leaves gCursor behind the token it cut; NextInt and NextFloat
 * go on from there, so a key must be taken before its values. A token points into the buffer and
 * lasts only until the next line is read into it.
 */
#include <Kiva/Engine/Sd/Layout/LayoutText.h>

#include <cstdint>
#include <cstdlib>
#include <cstring>

namespace Varn::Kiva::Engine::Sd::Layout::LayoutText {

namespace {

// Null before the first line, and on the closing zero once a line is used up, so further calls
// keep returning null.
unsigned char* gCursor = nullptr;

int SeparatorWidth(const unsigned char* p) {
    switch (p[0]) {
    case ' ': case '\t': case ',': case '=': case '[': case ']': case '(': case ')':
        return 1;
    default:
        return p[0] == 0x81 && p[1] == 0x40 ? 2 : 0;
    }
}

// A Shift-JIS trail byte can equal "[" or "]", so testing it alone would cut a character in half.
bool IsLeadByte(unsigned char c) { return (c >= 0x81 && c <= 0x9F) || (c >= 0xE0 && c <= 0xFC); }

}  // namespace

char* NextToken(char* line) {
    unsigned char* p = line ? reinterpret_cast<unsigned char*>(line) : gCursor;
    if (!p) return nullptr;
    while (*p) {
        const int w = SeparatorWidth(p);
        if (w == 0) break;
        p += w;
    }
    if (!*p) {
        gCursor = p;
        return nullptr;
    }
    unsigned char* start = p;
    while (*p) {
        const int w = SeparatorWidth(p);
        if (w != 0) {
            // For "Volume = 0.5" the blank after "Volume" becomes zero; the next call skips "= "
            // and returns "0.5".
            for (int i = 0; i < w; ++i) p[i] = 0;
            gCursor = p + w;
            return reinterpret_cast<char*>(start);
        }
        // The trail byte is not tested, but the line's end still ends the token.
        p += IsLeadByte(*p) && p[1] ? 2 : 1;
    }
    gCursor = p;
    return reinterpret_cast<char*>(start);
}

bool NextInt(int& out) {
    const char* t = NextToken(nullptr);
    if (!t) return false;
    out = std::atoi(t);
    return true;
}

bool NextFloat(float& out) {
    const char* t = NextToken(nullptr);
    if (!t) return false;
    out = float(std::atof(t));
    return true;
}

Line NextLine(std::FILE* file, char* buffer, char*& token) {
    if (!std::fgets(buffer, kLineBufferSize, file)) return Line::kEnd;
    std::size_t n = std::strlen(buffer);
    if (n > 0 && buffer[n - 1] == '\n') buffer[--n] = 0;
    if (n > 0 && buffer[n - 1] == '\r') buffer[--n] = 0;
    // Only a ";" in the first column marks a comment; token keeps its old value on a skip.
    if (n == 0 || buffer[0] == ';') return Line::kSkip;
    token = NextToken(buffer);
    return Line::kToken;
}

}  // namespace Varn::Kiva::Engine::Sd::Layout::LayoutText
