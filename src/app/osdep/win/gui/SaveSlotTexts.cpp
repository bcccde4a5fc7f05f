/*
 * Scans a slot's description text byte by byte for its play time and its slot number and copies
 * what it finds into the caller's small buffers.
 */
#include <app/osdep/win/gui/SaveSlotTexts.h>

namespace vireo::gui {

namespace {

bool isDigit(char c) { return c >= '0' && c <= '9'; }

}  // namespace

void extractPlayTime(const char* text, char out[kPlayTimeTextSize]) {
    out[0] = out[1] = 0;
    if (!text) return;
    for (const char* p = text; *p; ++p) {
        // Each test stops at the first non-digit, so nothing past the terminator is read.
        if (!(isDigit(p[0]) && isDigit(p[1]) && isDigit(p[2]) && p[3] == ':')) continue;
        int n = 0;
        // The bound of the size less 2 keeps room for both zero bytes: "1234:05:06" fails at '1',
        // matches at '2' and gives "234:05:06".
        while (n < kPlayTimeTextSize - 2 && p[n]) {
            out[n] = p[n];
            ++n;
        }
        out[n] = out[n + 1] = 0;
        return;
    }
}

char* extractSlotNumber(const char* text, char out[kSlotNumberTextSize]) {
    out[0] = out[1] = 0;
    if (!text) return out;
    const char* p = text;
    while (*p && !isDigit(*p)) ++p;
    int n = 0;
    if (isDigit(p[0])) {
        out[n++] = p[0];
        if (isDigit(p[1])) out[n++] = p[1];
    }
    out[n] = out[n + 1] = 0;
    return out;
}

}  // namespace vireo::gui
