// Line breaking, measuring, glyph counting and quad building of GUI texts (byte scheme in
// GuiFont.h). Nothing here allocates: the caller sizes the buffers with countGlyphs.
#include <app/common/db/menu/DatabaseConfig.h>
#include <app/common/gui/text/GuiFont.h>
#include <app/common/io/Hid.h>
#include <app/common/main/RegionSettings.h>
#include <util/lib_sys/DebugLog.h>

#include <algorithm>
#include <cmath>

namespace vireo::gui {
namespace {

constexpr float kTan20 = 0.36397022f;
constexpr std::int32_t kDefaultMaxWidth = 1088;

// The language's in-text code bytes.
struct Scheme {
    std::uint8_t colourLead;
    std::uint8_t colourBase;
    std::uint8_t latinLead;
    std::uint32_t dash;
};

Scheme schemeOf(std::int32_t language) {
    switch (language) {
        case 8:
            return {0xAC, 0xA1, 0x80, 0xA1AA};
        case 9:
            return {0xAE, 0xA1, 0x80, 0xA1AA};
        case 10:
            return {0xFE, 0x40, 0x80, 0xA277};
        default:
            return {0xF9, 0x40, 0x85, 0x815C};
    }
}

constexpr std::uint8_t kLatinDash = 0x57, kLatinNoBreakSpace = 0x60, kLatinSoftHyphen = 0x6D;

// The character at p as the line breaker's sets see it: the byte, or lead << 8 | trail.
std::uint32_t characterAt(const std::uint8_t* p) {
    if (p[0] >= 0x80 && p[1] != 0) return std::uint32_t(p[0]) << 8 | p[1];
    return p[0];
}

std::int32_t ceilToMultiple(std::int32_t value, std::int32_t step) {
    if (step <= 0) return value;
    std::int32_t q = value / step;
    if (q * step < value) ++q;
    return q * step;
}

std::int32_t advanceOf(const GuiFont& font, std::int32_t code, std::int32_t language) {
    return GuiFont::glyphMetrics(font, code, language).advance();
}

}  // namespace

bool GuiFont::confirmButtonSwapped() {
    return io::confirmButtonMask == io::pad::kRightButtonDown;
}

bool GuiFont::keyboardGlyphMode() {
    return db::hasDatabaseConfig() && db::getConfigFlag(26);
}

LineLayout GuiFont::layoutText(const GuiFont& font, bool stopAtBar, const char* text, std::int32_t maxWidth,
                               std::int32_t spacing, TextRunState& state) {
    return layoutText(font, stopAtBar, text, maxWidth, spacing, state, main::getLanguageIndex());
}

LineLayout GuiFont::layoutText(const GuiFont& font, bool stopAtBar, const char* text, std::int32_t maxWidth,
                               std::int32_t spacing, TextRunState& state, std::int32_t language) {
    LineLayout out;
    out.start = out.end = out.next = text;
    out.state = state;
    if (!text || !*text) return out;

    const Scheme scheme = schemeOf(language);
    const bool wordMode = language >= 1 && language <= 8;
    const std::int32_t cell = std::int32_t(font.cell);
    const std::int32_t tab = 4 * (cell + spacing);
    const bool swapped = confirmButtonSwapped();
    const bool keyboard = keyboardGlyphMode();
    const auto* start = reinterpret_cast<const std::uint8_t*>(text);

    auto finish = [&](const std::uint8_t* end, const std::uint8_t* next, std::int32_t width,
                      const TextRunState& after) {
        out.end = reinterpret_cast<const char*>(end);
        out.next = reinterpret_cast<const char*>(next);
        out.width = width;
        out.state = after;
        state = after;
        return out;
    };
    // The next line starts behind an "@r" that stands at the break outside raw mode.
    auto skipBreak = [](const std::uint8_t* at, const TextRunState& s) {
        return !s.raw && at[0] == '@' && at[1] == 'r' ? at + 2 : at;
    };

    TextRunState current = state;
    std::int32_t width = 0;      // L
    std::int32_t kernWith = 0;   // F
    std::uint32_t previous = 0;  // H
    const std::uint8_t* candidate = nullptr;
    std::int32_t candidateWidth = 0;
    TextRunState candidateState = current;
    const std::uint8_t* fallback = start;
    std::int32_t fallbackWidth = 0;
    TextRunState fallbackState = current;
    std::int32_t rubyPhase = 0;  // 1 in the base text, 2 in the ruby text
    std::int32_t rubyAside = 0;
    // A letter of a single-byte word: printable single bytes but the space and the hyphen (a
    // line may break after it), and the Latin set's letters.
    const auto isWordCharacter = [&](std::uint32_t c) {
        return (c > 0x20 && c < 0x7F && c != '-') || (c >> 8 == scheme.latinLead && (c & 0xFF) != kLatinSoftHyphen);
    };
    // Character mode: where the single-byte word being laid out may be put on the next line
    // (behind the space before it, or at its start after a two-byte character).
    const std::uint8_t* wordBreak = nullptr;
    std::int32_t wordBreakWidth = 0;
    TextRunState wordBreakState = current;

    const std::uint8_t* q = start;
    for (;;) {
        const std::uint8_t b = q[0];
        if (b == 0) return finish(q, q, width, current);
        if (b == '|' && stopAtBar && !current.raw) return finish(q, q, width, current);

        TextRunState after = current;
        std::int32_t u = width;
        std::uint32_t length = 1;
        std::uint32_t code = b;
        std::int32_t nextKern = kernWith;
        bool test = true;
        enum { kPlain, kSpace, kAfter, kSoft } breakKind = kPlain;

        // A lead whose second byte is the terminating NUL ends the text: the lead is dropped
        // and the next line starts at the NUL.
        const bool lead = b >= 0x80;
        if (lead && q[1] == 0) return finish(q, q + 1, width, current);

        if (b == 0xFF) {
            const std::uint8_t p = q[1];
            length = 2;
            code = 0xFF00u | p;
            if (p >= 0x80) {
                u = p & 0x7F;
                while (q[length] == 0xFF && q[length + 1] != 0) {
                    u += q[length + 1] & 0x7F;
                    length += 2;
                }
            } else {
                u = width + p - 64;
            }
        } else if (b == scheme.colourLead) {
            after.colourCode = std::uint8_t(q[1] - scheme.colourBase);
            length = 2;
            test = false;
        } else if (b == scheme.latinLead) {
            length = 2;
            code = std::uint32_t(b) << 8 | q[1];
            if (q[1] == kLatinSoftHyphen) {
                breakKind = kSoft;
            } else {
                const std::uint8_t single = latinTrailToSingleByte(q[1]);
                u = width + kerning(font, kernWith, single) + advanceOf(font, single, language) + spacing;
                nextKern = single;
            }
        } else if (lead) {
            length = 2;
            code = std::uint32_t(b) << 8 | q[1];
            if (language == 0 && (code == 0x814A || code == 0x814B)) {
                u = width + spacing + cell / 3;
            } else if (isButtonCode(code, language)) {
                u = width + spacing + buttonAdvance(buttonIndex(code, language, swapped), spacing, keyboard);
            } else {
                u = width + spacing + cell;
            }
            nextKern = 0;
            if (language == 8 && (code == 0xA1AA || code == 0xA1E6)) breakKind = kAfter;
        } else if (b == 0x01) {
            if (rubyPhase == 0) {
                rubyPhase = 1;
            } else if (rubyPhase == 1) {
                rubyAside = width;
                u = 0;
                rubyPhase = 2;
            } else {
                u = rubyAside;
                rubyPhase = 0;
            }
        } else if (b == 0x02) {
            after.italic ^= 1;
        } else if (b == 0x05) {
            after.raw ^= 1;
        } else if (b == 0x03) {
            if (q != start) return finish(q, q, width, current);
            const std::uint8_t* next = q + 1;
            if (q[1] == 0x0A) {
                next = q + 2;
            } else if (!current.raw && q[1] == '@' && q[2] == 'r') {
                next = q + 3;
            }
            return finish(q + 1, next, 0, current);
        } else if (b == 0x04) {
            if (!current.centring) {
                if (q != start) return finish(q, q, width, current);
                after.centring = 1;
            } else if (q == start) {
                after.centring = 0;
            } else {
                after.centring = 0;
                const std::uint8_t* next = q + 1;
                if (q[1] == 0x0A) {
                    next = q + 2;
                } else if (!current.raw && q[1] == '@' && q[2] == 'r') {
                    next = q + 3;
                }
                return finish(q + 1, next, width, after);
            }
        } else if (b == 0x0A) {
            return finish(q, q + 1, width, current);
        } else if (b == '@' && q[1] == 'r' && !current.raw) {
            return finish(q, q + 2, width, current);
        } else if (b == 0x09) {
            u = ceilToMultiple(width, tab);
        } else if (b >= 0x20) {
            u = width + kerning(font, kernWith, b) + advanceOf(font, b, language) + spacing;
            nextKern = b;
            if (b == ' ') breakKind = kSpace;
            if (b == '-') breakKind = kAfter;
        }

        if (test && rubyPhase != 2) {
            if (wordMode) {
                if (breakKind != kPlain) {
                    candidate = q + length;
                    candidateWidth = breakKind == kAfter ? u : width;
                    candidateState = after;
                }
                if (u > maxWidth && candidate && candidate > start)
                    return finish(candidate, candidate, candidateWidth, candidateState);
            } else if (u > maxWidth && isWordCharacter(code) && isWordCharacter(previous) && wordBreak &&
                       wordBreak > start) {
                // A single-byte word (Latin text in a Japanese line) goes to the next line whole.
                return finish(wordBreak, skipBreak(wordBreak, wordBreakState), wordBreakWidth, wordBreakState);
            } else if (u > maxWidth) {
                const std::uint32_t next = characterAt(q + length);
                const std::uint8_t* end = fallback;
                std::int32_t endWidth = fallbackWidth;
                TextRunState endState = fallbackState;
                const bool dashPair = previous == scheme.dash && code == scheme.dash;
                if (!dashPair) {
                    if (isLineStartForbidden(language, code)) {
                        // It stays past the limit unless what follows may not begin a line either.
                        if (!isLineStartForbidden(language, next)) {
                            end = q + length;
                            endWidth = u;
                            endState = after;
                        }
                    } else if (!isLineEndForbidden(language, previous)) {
                        end = q;
                        endWidth = width;
                        endState = current;
                        if (language == 0 && (next == 0x8141 || next == 0x8142)) {
                            end = q + length + 2;
                            endWidth = u;
                            endState = after;
                        }
                    }
                }
                // The first character of a line stays on it: a line that ended at its own
                // start would be laid out again for ever.
                if (end == start) {
                    end = q + length;
                    endWidth = u;
                    endState = after;
                }
                return finish(end, skipBreak(end, endState), endWidth, endState);
            }
            if (!wordMode) {
                if (breakKind == kSpace) {
                    wordBreak = q + length;
                    wordBreakWidth = width;
                    wordBreakState = after;
                } else if (isWordCharacter(code) && !isWordCharacter(previous) && previous != ' ') {
                    wordBreak = q;
                    wordBreakWidth = width;
                    wordBreakState = current;
                }
            }
            previous = code;
            fallback = q;
            fallbackWidth = width;
            fallbackState = current;
        }
        width = u;
        kernWith = nextKern;
        current = after;
        q += length;
    }
}

LineLayout GuiFont::measureText(const GuiFont& font, bool stopAtBar, const char* text, std::int32_t maxWidth,
                                std::int32_t spacing) {
    return measureText(font, stopAtBar, text, maxWidth, spacing, main::getLanguageIndex());
}

LineLayout GuiFont::measureText(const GuiFont& font, bool stopAtBar, const char* text, std::int32_t maxWidth,
                                std::int32_t spacing, std::int32_t language) {
    TextRunState fresh;
    return layoutText(font, stopAtBar, text, maxWidth, spacing, fresh, language);
}

std::uint32_t GuiFont::countGlyphs(const char* text, std::uint32_t count, std::uint32_t* glyphs,
                                   std::uint32_t* buttons, std::uint32_t* ruby) {
    return countGlyphs(text, count, glyphs, buttons, ruby, main::getLanguageIndex());
}

std::uint32_t GuiFont::countGlyphs(const char* text, std::uint32_t count, std::uint32_t* glyphs,
                                   std::uint32_t* buttons, std::uint32_t* ruby, std::int32_t language) {
    std::uint32_t flags = 0, base = 0, quads = 0, rubyGlyphs = 0;
    const Scheme scheme = schemeOf(language);
    const std::uint32_t latinDash = std::uint32_t(scheme.latinLead) << 8 | kLatinDash;
    const std::uint32_t noBreakSpace = std::uint32_t(scheme.latinLead) << 8 | kLatinNoBreakSpace;
    const std::uint32_t softHyphen = std::uint32_t(scheme.latinLead) << 8 | kLatinSoftHyphen;
    const bool keyboard = keyboardGlyphMode();
    const bool swapped = confirmButtonSwapped();
    const auto* t = reinterpret_cast<const std::uint8_t*>(text);
    std::int32_t rubyPhase = 0;
    bool inDash = false;
    for (std::uint32_t i = 0; t && i < count && t[i]; ++i) {
        const std::uint8_t b = t[i];
        if (b == 0x01) {
            rubyPhase = (rubyPhase + 1) % 3;
            inDash = false;
            continue;
        }
        if (b < 0x80) {
            if (b > 0x20) (rubyPhase == 2 ? rubyGlyphs : base) += 1;
            inDash = false;
            continue;
        }
        if (i + 1 >= count || t[i + 1] == 0) break;
        const std::uint8_t trail = t[i + 1];
        ++i;
        if (b == scheme.colourLead) {
            flags |= kCountHasColour;
            continue;
        }
        if (b == 0xFF) {
            if (trail >= 0x80)
                while (i + 2 < count && t[i + 1] == 0xFF && t[i + 2] != 0) i += 2;
            continue;
        }
        const std::uint32_t code = std::uint32_t(b) << 8 | trail;
        if (isButtonCode(code, language)) {
            quads += std::uint32_t(buttonVertexCount(buttonIndex(code, language, swapped), keyboard)) / 4;
        } else if (code == scheme.dash || code == latinDash) {
            if (!inDash) ++base;
            inDash = true;
            continue;
        } else if (code == fullWidthSpaceCode(language) || code == noBreakSpace) {
        } else if (code == softHyphen) {
            if (i + 1 >= count || t[i + 1] == 0) ++base;
        } else {
            (rubyPhase == 2 ? rubyGlyphs : base) += 1;
        }
        inDash = false;
    }
    if (glyphs) *glyphs = base;
    if (buttons) *buttons = quads;
    if (ruby) *ruby = rubyGlyphs;
    return flags;
}

LineQuads GuiFont::buildLineQuads(const GuiFont& font, const GuiFont* rubyFont, const GuiQuadTarget& target,
                                  std::int32_t colourCode, const char* text, std::uint32_t count, float x,
                                  float y, std::uint32_t flags) {
    return buildLineQuads(font, rubyFont, target, colourCode, text, count, x, y, flags, main::getLanguageIndex());
}

LineQuads GuiFont::buildLineQuads(const GuiFont& font, const GuiFont* rubyFont, const GuiQuadTarget& target,
                                  std::int32_t colourCode, const char* text, std::uint32_t count, float x,
                                  float y, std::uint32_t flags, std::int32_t language) {
    LineQuads out;
    const GuiFont& ruby = rubyFont ? *rubyFont : font;
    const Scheme scheme = schemeOf(language);
    const bool japanese = language == 0;
    const bool keyboard = keyboardGlyphMode();
    const bool swapped = confirmButtonSwapped();
    const bool colours = (flags & (kLineColours | kLineColoursAlways)) != 0;
    const bool wholeItalic = (flags & kLineItalic) != 0;
    const float extra = (flags & kLineEdged) ? (japanese ? 1.0f : 2.0f) : 0.0f;
    const float rubyOffset = ruby.ascent ? -float(ruby.ascent) : -12.0f;

    float penY = y;
    float twoByteDrop = 0;  // h: two-byte glyphs and buttons keep y, single bytes sit higher
    if (font.ascent != 0) {
        // An ascent above the line box would wrap the unsigned half: no raise then.
        const std::uint32_t h = font.lineBoxHeight >= font.ascent ? (font.lineBoxHeight - font.ascent) / 2 : 0;
        twoByteDrop = float(h);
        penY = y - twoByteDrop;
    } else if (font.lineBoxHeight > font.cell) {
        penY = y - float((font.lineBoxHeight - font.cell) / 2);
    }
    const float tab = 4.0f * float(font.cell);

    std::uint32_t glyphCount = 0, buttonVertices = 0, rubyCount = 0;
    bool italic = (flags & kLineItalicState) != 0;
    bool centring = (flags & kLineCentringState) != 0;
    float overhang = 0;
    float penX = x;
    std::int32_t previous = -1;  // the last emitted glyph code
    bool lastWasDash = false;
    GuiGlyphVertex* lastDashQuad = nullptr;

    std::int32_t rubyPhase = 0;
    float baseStart = 0, baseEnd = 0, baseWidth = 0;
    bool firstBaseGlyph = false;
    std::uint32_t rubyFirst = 0, rubyStartCount = 0;
    // Up to 64 voiced-sound marks of a ruby text are remembered by their place in the group.
    std::uint64_t rubyMarks = 0;
    std::uint32_t rubyGlyphsInGroup = 0, rubyMarkCount = 0;

    const std::uint32_t firstGlyph = target.firstVertex / 4;
    const std::uint32_t latinDash = std::uint32_t(scheme.latinLead) << 8 | kLatinDash;
    const std::uint32_t noBreakSpace = std::uint32_t(scheme.latinLead) << 8 | kLatinNoBreakSpace;
    const std::uint32_t softHyphen = std::uint32_t(scheme.latinLead) << 8 | kLatinSoftHyphen;

    auto emit = [&](std::int32_t code, bool tall, bool mark) {
        const GuiFont& metricsFont = rubyPhase == 2 ? ruby : font;
        const GuiGlyphMetrics m = glyphMetrics(metricsFont, code, language);
        const float left = penX + float(m.left);
        const float height = float(tall ? metricsFont.cell : metricsFont.singleByteHeight);
        const float top = penY + (tall ? twoByteDrop : 0.0f);
        GuiGlyphVertex* quad = nullptr;
        if (rubyPhase == 2) {
            if (target.ruby && 4 * (rubyCount + 1) <= target.rubyRoom) {
                quad = target.ruby + 4 * rubyCount;
                emitGlyphQuad(ruby, quad, left, top + rubyOffset, float(m.width), height, code, language);
                if (mark && rubyGlyphsInGroup < 64) rubyMarks |= std::uint64_t(1) << rubyGlyphsInGroup;
                ++rubyCount;
            }
            if (mark) ++rubyMarkCount;
            ++rubyGlyphsInGroup;
        } else if (target.glyphs && 4 * (glyphCount + 1) <= target.glyphRoom) {
            quad = target.glyphs + 4 * glyphCount;
            float gx = left;
            const bool slanted = italic || wholeItalic;
            if (slanted && overhang == 0) {
                const float shift =
                    float(std::int64_t(font.descent) - std::int64_t(italicBaseHeight(font, code))) * kTan20;
                gx -= shift;
                if (rubyPhase == 1 && firstBaseGlyph) baseStart -= shift;
            }
            const std::uint32_t index = firstGlyph + glyphCount;
            if (!emitGlyphQuad(font, quad, gx, top, float(m.width), height, code, language) && target.extensionBits &&
                index < target.extensionBitCount)
                target.extensionBits[index / 32] |= 1u << (index % 32);
            if (slanted) {
                quad[0].x += height * kTan20;
                quad[2].x += height * kTan20;
                overhang = float(italicOverhang(font, code)) * kTan20;
            }
            if (colours) {
                if (target.fillColours) target.fillColours[index] = colourCodeFill(colourCode);
                if (target.edgeColours) target.edgeColours[index] = colourCodeEdge(colourCode);
            }
            ++glyphCount;
        }
        if (rubyPhase == 1) firstBaseGlyph = false;
        penX = left + float(m.width) + float(m.right) + extra;
        previous = code;
        return quad;
    };

    const auto* t = reinterpret_cast<const std::uint8_t*>(text);
    for (std::uint32_t i = 0; t && i < count && t[i]; ++i) {
        const std::uint8_t b = t[i];
        bool dash = false;
        if (b == 0x01) {
            if (rubyPhase == 0) {
                baseStart = penX;
                firstBaseGlyph = true;
                rubyPhase = 1;
            } else if (rubyPhase == 1) {
                baseWidth = penX - baseStart + overhang;
                baseEnd = penX;
                rubyFirst = rubyCount;
                rubyStartCount = rubyCount;
                rubyMarks = 0;
                rubyGlyphsInGroup = rubyMarkCount = 0;
                penX = 0;
                rubyPhase = 2;
            } else {
                const float rubyWidth = penX;
                const std::uint32_t written = rubyCount - rubyStartCount;
                if (rubyWidth < baseWidth) {
                    const std::uint32_t slots = rubyGlyphsInGroup - rubyMarkCount;
                    if (slots > 0) {
                        const float gap = std::floor((baseWidth - rubyWidth) / float(slots));
                        std::uint32_t before = 0;
                        for (std::uint32_t g = 0; g < written; ++g) {
                            const float dx = baseStart + gap / 2 + gap * float(before);
                            for (int v = 0; v < 4; ++v) target.ruby[4 * (rubyFirst + g) + v].x += dx;
                            if (!(g < 64 && (rubyMarks >> g & 1))) ++before;
                        }
                    }
                } else {
                    const float dx = baseStart + std::floor((baseWidth - rubyWidth) / 2);
                    for (std::uint32_t g = 0; g < written; ++g)
                        for (int v = 0; v < 4; ++v) target.ruby[4 * (rubyFirst + g) + v].x += dx;
                }
                penX = baseEnd;
                rubyPhase = 0;
            }
        } else if (b == 0x02) {
            italic = !italic;
            if (!italic && !wholeItalic) penX = std::ceil(penX + overhang);
            out.flags |= LineQuads::kItalicUsed;
            overhang = 0;
        } else if (b == 0x04) {
            centring = !centring;
            out.flags |= LineQuads::kCentred;
        } else if (b == 0x09) {
            if (tab > 0) penX = x + std::ceil((penX - x) / tab) * tab;
        } else if (b < 0x20) {
        } else if (b == ' ') {
            penX += float(advanceOf(rubyPhase == 2 ? ruby : font, ' ', language)) + extra;
            previous = ' ';
        } else if (b < 0x80) {
            if (previous >= 0 && previous < 256 && (!japanese || previous >= 0x80))
                penX += float(kerning(font, previous, b));
            emit(b, false, false);
        } else {
            if (i + 1 >= count || t[i + 1] == 0) break;
            const std::uint8_t trail = t[++i];
            const std::uint32_t code = std::uint32_t(b) << 8 | trail;
            if (b == 0xFF) {
                if (trail >= 0x80) {
                    penX = x + float(trail & 0x7F);
                    while (i + 2 < count && t[i + 1] == 0xFF && t[i + 2] != 0) {
                        penX += float(t[i + 2] & 0x7F);
                        i += 2;
                    }
                } else {
                    penX += float(trail) - 64;
                }
            } else if (b == scheme.colourLead) {
                colourCode = std::int32_t(trail) - std::int32_t(scheme.colourBase);
            } else if (isButtonCode(code, language)) {
                const std::int32_t index = buttonIndex(code, language, swapped);
                // The most the glyph can write guards the room (key caps stop at an unbound key).
                const std::uint32_t vertices = std::uint32_t(buttonVertexCount(index, keyboard));
                if (target.buttons && vertices && buttonVertices + vertices <= target.buttonRoom)
                    buttonVertices += std::uint32_t(emitButtonGlyph(target.buttons + buttonVertices, index, penX,
                                                                    penY + twoByteDrop, std::int32_t(extra), keyboard));
                penX += float(buttonAdvance(index, std::int32_t(extra), keyboard)) + extra;
            } else if (code == scheme.dash || code == latinDash) {
                const bool latin = code == latinDash;
                const std::int32_t glyph = latin ? latinTrailToSingleByte(trail) : glyphCode(language, b, trail);
                dash = true;
                if (lastWasDash) {
                    const float advance = float(advanceOf(font, glyph, language));
                    if (lastDashQuad) {
                        lastDashQuad[2].x += advance;
                        lastDashQuad[3].x += advance;
                    }
                    penX += advance + extra;
                } else {
                    lastDashQuad = emit(glyph, !latin, false);
                }
            } else if (code == fullWidthSpaceCode(language) || code == noBreakSpace) {
                const std::int32_t glyph =
                    code == noBreakSpace ? latinTrailToSingleByte(trail) : glyphCode(language, b, trail);
                std::int32_t advance = advanceOf(rubyPhase == 2 ? ruby : font, glyph, language);
                if (advance == 0 && code == noBreakSpace) advance = advanceOf(font, ' ', language);
                penX += float(advance) + extra;
            } else if (code == softHyphen) {
                if (i + 1 >= count || t[i + 1] == 0) emit(latinTrailToSingleByte(trail), false, false);
            } else if (b == scheme.latinLead) {
                const std::int32_t single = latinTrailToSingleByte(trail);
                if (previous >= 0 && previous < 256 && (!japanese || previous >= 0x80))
                    penX += float(kerning(font, previous, single));
                emit(single, false, false);
            } else {
                const bool mark = japanese && (code == 0x814A || code == 0x814B);
                emit(glyphCode(language, b, trail), true, mark);
            }
        }
        lastWasDash = dash;
        if (!dash) lastDashQuad = nullptr;
    }
    out.glyphs = glyphCount;
    out.buttons = buttonVertices / 4;
    out.ruby = rubyCount;
    if (italic) out.flags |= LineQuads::kItalicAtEnd;
    if (centring) out.flags |= LineQuads::kCentringAtEnd;
    out.colourCode = colourCode;
    out.width = penX - x;
    return out;
}

std::int32_t GuiFont::textWidth(const GuiFont& font, std::int32_t size, const char* text, bool stopAtBar,
                                std::int32_t maxWidth) {
    return textWidth(font, size, text, stopAtBar, maxWidth, main::getLanguageIndex());
}

std::int32_t GuiFont::textWidth(const GuiFont& font, std::int32_t, const char* text, bool stopAtBar,
                                std::int32_t maxWidth, std::int32_t language) {
    if (!text || !*text) return 0;
    if (maxWidth <= 0) maxWidth = kDefaultMaxWidth;
    TextRunState state;
    std::int32_t widest = 0;
    const char* p = text;
    while (!(stopAtBar && *p == '|')) {
        const LineLayout line = layoutText(font, stopAtBar, p, maxWidth, 0, state, language);
        widest = std::max(widest, line.width);
        if (!*line.next || line.next == p) break;
        p = line.next;
    }
    return widest;
}

std::int32_t GuiFont::textHeight(const GuiFont& font, std::int32_t size, const char* text, std::int32_t extraLines) {
    return textHeight(font, size, text, extraLines, main::getLanguageIndex());
}

std::int32_t GuiFont::textHeight(const GuiFont& font, std::int32_t, const char* text, std::int32_t extraLines,
                                 std::int32_t language) {
    const std::int32_t extra = (std::int32_t(font.singleByteHeight) + 8) * extraLines;
    if (!text || !*text) return extra;
    TextRunState state;
    std::int32_t lines = 0;
    const char* p = text;
    for (;;) {
        const LineLayout line = layoutText(font, false, p, kDefaultMaxWidth, 0, state, language);
        ++lines;
        if (!*line.next || line.next == p) break;
        p = line.next;
    }
    return std::max(lines, 1) * lineHeight(font) + extra;
}

}  // namespace vireo::gui
