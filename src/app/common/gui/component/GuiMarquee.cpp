/*
 * Turns one string into at most two positioned glyph runs and moves them with time. setText
 * measures the text and reserves buffers for both runs; a text that fits is laid out there once,
 * while a wider one stays blank until startScroll, after which update drives the waiting, fading
 * and scrolling states. While scrolling, rebuildRuns picks the characters the box shows and where
 * they stand, then applyEdgeFade writes each glyph's alpha, so the fade has to follow the rebuild.
 * drawBeforeChildren only reads the runs and runX.
 */
#include <app/common/gui/component/GuiMarquee.h>

#include <app/common/gui/core/GuiMemoryAllocator.h>
#include <app/common/gui/manager/GuiManager.h>
#include <app/common/gui/util/GuiMemoryUtil.h>
#include <app/common/main/RegionSettings.h>

#include <algorithm>
#include <cmath>
#include <cstring>

namespace vireo::gui {
namespace {

// Language 0 is used until the region settings are ready, so text can be stepped through before
// then.
std::int32_t currentLanguage() {
    return main::isRegionSettingsReady() ? main::getLanguage() : 0;
}

// The first byte of a two-byte control code. It never equals latinLead of the same language, so
// the order of the two tests in stepAt does not matter.
std::uint8_t controlLead(std::int32_t language) {
    switch (language) {
        case 8:
            return 0xAC;
        case 9:
            return 0xAE;
        case 10:
            return 0xFE;
        default:
            return 0xF9;
    }
}

std::uint8_t latinLead(std::int32_t language) {
    return language >= 8 && language <= 10 ? 0x80 : 0x85;
}

// The result holds alpha in the top byte, then red, green and blue: alpha 0x80 with FF, 00, 10
// gives 0x80FF0010. Alpha must be at most 255, as higher bits are shifted out.
std::uint32_t packColour(std::uint32_t alpha, const std::uint8_t rgb[3]) {
    return alpha << 24 | std::uint32_t(rgb[0]) << 16 | std::uint32_t(rgb[1]) << 8 | rgb[2];
}

// The pixels one character moves the pen by, and how many bytes it takes; 0 bytes at the
// end of the text. A lead byte whose second byte is the terminator ends the text there.
struct Step {
    float advance = 0.0f;
    std::uint32_t bytes = 0;
    bool control = false;
};

// The caller keeps previous and italic between calls, because kerning needs the character before
// this one and the style lasts until it is toggled again. Start a fresh walk with previous at 0.
Step stepAt(const GuiFont& font, const std::uint8_t* q, std::int32_t spacing, std::int32_t language,
            std::int32_t& previous, bool& italic) {
    Step s;
    const std::uint8_t b = q[0];
    if (b == 0) return s;
    if (b >= 0x80) {
        if (q[1] == 0) return s;
        s.bytes = 2;
        const std::uint32_t code = std::uint32_t(b) << 8 | q[1];
        if (b == latinLead(language)) {
            const std::uint8_t single = GuiFont::extendedToSingleByte(code, language);
            s.advance = float(GuiFont::kerning(font, previous, single) +
                              GuiFont::glyphMetrics(font, single, language).advance() + spacing);
        } else if (b == controlLead(language)) {
            // A control code takes two bytes but no width, so the pen stays where it is.
            s.control = true;
        } else {
            std::int32_t cell = std::int32_t(font.cell);
            // These two codes take a third of a cell, in whole pixels: a cell of 20 gives 6.
            if (language == 0 && (code == 0x814A || code == 0x814B)) cell /= 3;
            // A button symbol has its own width in place of the cell, depending on the confirm
            // button setting and the keyboard glyph mode.
            if (GuiFont::isButtonCode(code, language))
                cell = GuiFont::buttonAdvance(
                    GuiFont::buttonIndex(code, language, GuiFont::confirmButtonSwapped()), spacing,
                    GuiFont::keyboardGlyphMode());
            s.advance = float(cell + spacing);
            // A full-cell character breaks the kerning chain; the next one is kerned against 0.
            previous = 0;
        }
        return s;
    }
    s.bytes = 1;
    // Bytes below 0x20 take no width and leave previous alone, so the characters on both sides of
    // one still kern with each other. Byte 2 toggles italic.
    if (b < 0x20) {
        if (b == 2) italic = !italic;
        return s;
    }
    s.advance = float(GuiFont::kerning(font, previous, b) +
                      GuiFont::glyphMetrics(font, b, language).advance() + spacing);
    previous = b;
    return s;
}

}  // namespace

GuiMarquee::GuiMarquee(const GuiFont* font, std::int32_t width, std::int32_t spacing)
    : font(font), width(width), spacing(spacing) {
    for (GuiFontState& r : runs) {
        if (font && font->mainTexture) r.flags |= GuiFontState::kEdged;
        r.bindFont(font, nullptr);
        if (font) r.buttonTexture = font->buttonTexture;
    }
}

// The colour arrays are allocated apart from the glyph block, so both have to be given back.
GuiMarquee::~GuiMarquee() {
    releaseGlyphColors();
    freeBuffers();
}

const char* GuiMarquee::getText() const {
    return text.text() ? text.text() : "";
}

void GuiMarquee::setText(const char* newText) {
    GuiString resolved;
    // The id is resolved into a temporary first, so the comparison below is between final texts:
    // an id and a literal that give the same words count as the same text.
    resolved.set(newText ? newText : "");
    const char* now = text.text() ? text.text() : "";
    const char* next = resolved.text() ? resolved.text() : "";
    if (text.text() && std::strcmp(now, next) == 0) return;
    text.swap(resolved);
    // Colour arrays made by applyEdgeFade are as long as the old glyph capacity, so they are
    // released before the capacity changes.
    releaseGlyphColors();
    freeBuffers();
    textWidth = 0;
    if (font && *getText())
        textWidth = GuiFont::measureText(*font, false, getText(), 0x7FFFFFFF, spacing).width;
    offset = 0.0f;
    state = kIdle;
    runX[0] = runX[1] = 0.0f;
    // If the reservation fails, both runs stay empty and the marquee draws nothing; a later scroll
    // is still harmless, as layOutRun stops when there are no glyph buffers.
    if (!reserveBuffers()) return;
    // A wider text gets no layout here; the first waiting update after startScroll does it.
    if (textWidth <= width) {
        layOutRun(0, getText(), std::uint32_t(std::strlen(getText())), false);
        clearRun(1);
    }
}

void GuiMarquee::startScroll(float wait, float fade) {
    if (textWidth <= width || state != kIdle) return;
    // Exactly 0 matters: onUpdate takes a timer of 0 in the waiting state as the sign to build the
    // runs.
    timer = 0.0f;
    waitTime = wait;
    fadeTime = fade;
    state = kWaiting;
}

void GuiMarquee::setOutline(bool on) {
    for (GuiFontState& r : runs)
        r.flags = on ? (r.flags | GuiFontState::kEdged) : (r.flags & ~GuiFontState::kEdged);
}

void GuiMarquee::setDrawSwitch(bool on) {
    for (GuiFontState& r : runs) r.flags = on ? (r.flags | 0x1u) : (r.flags & ~0x1u);
}

void GuiMarquee::releaseGlyphColors() {
    for (GuiFontState& r : runs) {
        // Only runs switched on by kGlyphColoursAlways are handled. If kGlyphColoursWhereSet is on
        // as well, that mode still uses the arrays, so only the flag is dropped.
        if (!(r.flags & GuiFontState::kGlyphColoursAlways)) continue;
        r.flags &= ~GuiFontState::kGlyphColoursAlways;
        if (r.flags & GuiFontState::kGlyphColoursWhereSet) continue;
        GuiMemoryAllocator::free(r.fillColours);
        GuiMemoryAllocator::free(r.edgeColours);
        r.fillColours = r.edgeColours = nullptr;
    }
}

void GuiMarquee::refreshFont() {
    for (GuiFontState& r : runs) r.bindFont(font, nullptr);
}

// Each run gets one zeroed block: four vertices per glyph, button and ruby character, then one bit
// per glyph. With 40 glyphs and 2 buttons that is 168 vertices and (40 + 31) / 32 = 2 words of
// bits. Both runs are sized for the whole text, since either may hold a full copy. A text with
// nothing to draw needs no block and succeeds.
bool GuiMarquee::reserveBuffers() {
    const char* t = getText();
    std::uint32_t glyphs = 0, buttons = 0, ruby = 0;
    const auto length = std::uint32_t(std::strlen(t));
    if (length > 0) GuiFont::countGlyphs(t, length, &glyphs, &buttons, &ruby);
    if (glyphs + buttons + ruby == 0) return true;
    // The counts are kept in 16 bits below, so a larger one is refused rather than cut short.
    if (glyphs > 0xFFFF || buttons > 0xFFFF || ruby > 0xFFFF) return false;
    const std::size_t quads = std::size_t(glyphs) + buttons + ruby;
    const std::size_t vertexBytes = sizeof(GuiGlyphVertex) * 4 * quads;
    const std::size_t bitBytes = sizeof(std::uint32_t) * ((glyphs + 31) / 32);
    for (int r = 0; r < 2; ++r) {
        Buffers& b = buffers_[r];
        b.memory = GuiMemoryAllocator::allocate(vertexBytes + bitBytes);
        if (!b.memory) {
            // If the second run's block fails, the first is released too, so the runs either both
            // have buffers or both have none.
            freeBuffers();
            return false;
        }
        std::memset(b.memory, 0, vertexBytes + bitBytes);
        b.glyphs = std::uint16_t(glyphs);
        b.buttons = std::uint16_t(buttons);
        b.ruby = std::uint16_t(ruby);
        GuiFontState& s = runs[r];
        auto* v = static_cast<GuiGlyphVertex*>(b.memory);
        s.glyphs = v;
        s.glyphCapacity = b.glyphs;
        s.buttons = v + 4 * std::size_t(glyphs);
        s.buttonCapacity = b.buttons;
        s.ruby = s.buttons + 4 * std::size_t(buttons);
        s.rubyCapacity = b.ruby;
        s.extensionBits =
            reinterpret_cast<std::uint32_t*>(static_cast<std::uint8_t*>(b.memory) + vertexBytes);
        s.extensionBitCount = glyphs;
        s.clear();
    }
    return true;
}

// The run pointers lead into these blocks, so they and their capacities are reset together with
// them.
void GuiMarquee::freeBuffers() {
    for (int r = 0; r < 2; ++r) {
        GuiMemoryAllocator::free(buffers_[r].memory);
        buffers_[r] = Buffers{};
        GuiFontState& s = runs[r];
        s.glyphs = s.buttons = s.ruby = nullptr;
        s.glyphCapacity = s.buttonCapacity = s.rubyCapacity = 0;
        s.extensionBits = nullptr;
        s.extensionBitCount = 0;
        s.clear();
    }
}

void GuiMarquee::clearRun(int r) {
    runs[r].flags &= ~GuiFontState::kItalicState;
    runs[r].clear();
}

// Glyph positions start at 0 within the run; runX places the run in the box, so the layout itself
// does not depend on the scroll offset.
void GuiMarquee::layOutRun(int r, const char* bytes, std::uint32_t count, bool italic) {
    GuiFontState& s = runs[r];
    s.bindFont(font, nullptr);
    s.clear();
    if (italic) s.flags |= GuiFontState::kItalicState;
    // Every glyph gets its colour anew from the build.
    if (s.fillColours) std::memset(s.fillColours, 0, sizeof(std::uint32_t) * s.glyphCapacity);
    if (s.edgeColours) std::memset(s.edgeColours, 0, sizeof(std::uint32_t) * s.glyphCapacity);
    if (!s.glyphs || count == 0) return;
    s.buildLine(bytes, count, 0.0f, 0.0f);
}

// Walks the text with pen measured from the start of the first copy, so pen - offset is the place
// in the box. With width 200 and textWidth 300 the gap is 100; at offset 250 run 0 begins with the
// character at or just before pen 250, and run 1 stands at 300 + 100 - 250 = 150.
void GuiMarquee::rebuildRuns() {
    if (!font) return;
    const std::int32_t language = currentLanguage();
    const auto* t = reinterpret_cast<const std::uint8_t*>(getText());
    const float gap = float(width / 2);
    const float cycle = float(textWidth) + gap;
    // One cycle is a text plus its gap. After a full cycle the second copy stands where the first
    // one began, so wrapping, say 410 to 10 with a cycle of 400, shows no jump.
    if (cycle > 0.0f) offset = std::fmod(offset, cycle);
    float pen = 0.0f;
    bool italic = false;
    std::int32_t previous = 0;
    int run = 0;
    std::uint32_t start = 0;
    bool startItalic = false;
    runX[0] = -offset;
    std::int32_t lastControl = -1;  // the last control code before run 0's start
    std::int32_t controlBefore = -1;
    std::uint32_t at = 0;
    for (;;) {
        if (pen - offset >= float(width)) break;
        // The start moves along until the last character whose left edge is at or before the box's
        // left edge. Once offset lies in the gap it reaches the end of the text, and run 0 comes
        // out empty.
        if (run == 0 && pen <= offset) {
            start = at;
            runX[0] = pen - offset;
            startItalic = italic;
            // Kept apart from lastControl, which goes on changing as the walk passes codes inside
            // run 0 itself.
            controlBefore = lastControl;
        }
        const Step s = stepAt(*font, t + at, spacing, language, previous, italic);
        if (s.bytes == 0) {
            // The end of the text closes the run; the next copy follows half a box later.
            layOutRun(run, reinterpret_cast<const char*>(t + start), at - start, startItalic);
            // Two runs are enough: offset is below textWidth + gap, so the second copy ends beyond
            // textWidth in the box, and that is past its right edge.
            if (++run >= 2) return;
            pen += gap;
            at = 0;
            start = 0;
            startItalic = italic;
            // The new copy must not kern against the last character of the copy before it.
            previous = 0;
            runX[run] = pen - offset;
            controlBefore = -1;
            continue;
        }
        if (s.control && run == 0) lastControl = std::int32_t(at);
        pen += s.advance;
        at += s.bytes;
    }
    // The run still open ends at the stop; run 0 starts in the style of the last control code
    // before it.
    const char* runText = reinterpret_cast<const char*>(t + start);
    std::uint32_t count = at - start;
    char prefixed[kPrefixRunSize];
    if (run == 0 && controlBefore >= 0) {
        prefixed[0] = char(t[controlBefore]);
        prefixed[1] = char(t[controlBefore + 1]);
        // Two bytes of the buffer hold the control code, leaving 510 for text: a run of 600 bytes
        // is cut to 510, and 512 are laid out.
        count = std::min<std::uint32_t>(count, std::uint32_t(kPrefixRunSize - 2));
        std::memcpy(prefixed + 2, runText, count);
        runText = prefixed;
        count += 2;
    }
    layOutRun(run, runText, count, startItalic);
    // The box was filled by run 0 alone, so run 1 would otherwise still show its glyphs from an
    // earlier rebuild.
    if (run == 0) clearRun(1);
}

// Writes a colour word per glyph, with alpha from the glyph's distance to the box edges. Alpha is
// replaced, not multiplied, so calling this every frame on an unchanged layout, as the waiting
// state does, does not darken the text further.
void GuiMarquee::applyEdgeFade(int r) {
    GuiFontState& s = runs[r];
    if (s.glyphCount == 0) return;
    if (!(s.flags & GuiFontState::kGlyphColoursAlways)) {
        if (!s.fillColours) s.fillColours = allocZeroedWords(s.glyphCapacity);
        if (!s.edgeColours) s.edgeColours = allocZeroedWords(s.glyphCapacity);
        // Without the arrays the run is drawn without the fade.
        if (!s.fillColours || !s.edgeColours) {
            GuiMemoryAllocator::free(s.fillColours);
            GuiMemoryAllocator::free(s.edgeColours);
            s.fillColours = s.edgeColours = nullptr;
            return;
        }
        // The flag also tells releaseGlyphColors that this run has arrays to release.
        s.flags |= GuiFontState::kGlyphColoursAlways;
    }
    const float alpha = float(computedColor[3]) / 255.0f;
    const float a1 = float(colorTop[3]) * alpha, a2 = float(colorOutline[3]) * alpha;
    // h is the strength of the left fade: none while waiting, growing during the fade-in, full
    // while scrolling. At half the fade time h is 0.5, and a glyph at x 36 has t = 0.5, so k = 0.5
    // * 0.5 + 0.5 = 0.75.
    float h = state == kWaiting    ? 0.0f
              : state == kFadingIn ? (fadeTime > 0.0f ? timer / fadeTime : 1.0f)
                                   : 1.0f;
    const float right = float(width) - kEdgeFadeWidth;
    for (std::uint32_t g = 0; g < s.glyphCount; ++g) {
        // Vertices 0 and 3 of a glyph's four give its left and right edges.
        const float x0 = runX[r] + s.glyphs[4 * g].x, x1 = runX[r] + s.glyphs[4 * g + 3].x;
        float t = 1.0f;
        // Tested first, so in a narrow box a glyph within reach of both edges follows the left
        // one. Beyond the edge t is negative, and the clamp below turns that into alpha 0.
        if (x0 < kEdgeFadeWidth) {
            t = x0 / kEdgeFadeWidth;
        } else if (x1 >= right) {
            t = 1.0f - (x1 - right) / kEdgeFadeWidth;
            // The right edge fades at full strength in every state, also while the text waits.
            h = 1.0f;
        }
        const float k = t * h + (1.0f - h);
        auto word = [&](std::uint32_t current, float a, const std::uint8_t fallback[4]) {
            const auto level = std::uint32_t(std::clamp(k * a, 0.0f, 255.0f));
            // A word that is not 0 keeps its own red, green and blue; a word of 0 means no colour
            // was set, and the marquee's colour is used.
            if (current != 0) return level << 24 | (current & 0xFFFFFFu);
            return packColour(level, fallback);
        };
        s.fillColours[g] = word(s.fillColours[g], a1, colorTop);
        s.edgeColours[g] = word(s.edgeColours[g], a2, colorOutline);
    }
}

void GuiMarquee::onUpdate(float dt) {
    if (textWidth <= width) return;
    switch (state) {
        case kWaiting:
            // First waiting update: the runs are built, then old colour arrays are dropped so that
            // the fade below starts with fresh ones. A dt of 0 leaves the timer at 0 and repeats
            // this next time.
            if (timer == 0.0f) {
                rebuildRuns();
                releaseGlyphColors();
            }
            timer += dt;
            applyEdgeFade(0);
            applyEdgeFade(1);
            if (timer >= waitTime) {
                // Reset because the fade-in counts its own time from 0; a fade time of 0 skips
                // that state.
                timer = 0.0f;
                state = fadeTime == 0.0f ? kScrolling : kFadingIn;
            }
            break;
        case kFadingIn:
            timer += dt;
            // The state changes before the fade is applied, so the last step uses h = 1 instead of
            // a ratio above 1.
            if (timer >= fadeTime) state = kScrolling;
            applyEdgeFade(0);
            applyEdgeFade(1);
            break;
        case kScrolling:
            // At 0.108 pixels per millisecond, a 16 ms frame moves the text by about 1.7 pixels.
            offset += (currentLanguage() == 0 ? kSpeedLanguage0 : kSpeedOther) * dt;
            rebuildRuns();
            applyEdgeFade(0);
            applyEdgeFade(1);
            break;
        default:
            break;
    }
}

void GuiMarquee::update(float ms) {
    onUpdate(ms);
    GuiComponent::update(ms);
}

void GuiMarquee::drawBeforeChildren(int) {
    GuiManager* manager = getGuiManager();
    if (!manager || !font) return;
    const int count = textWidth > width ? 2 : 1;
    float c[4];
    // The component's colour enters squared: 255 changes nothing, 128 gives about 0.25.
    for (int k = 0; k < 4; ++k)
        c[k] = (float(computedColor[k]) / 255.0f) * (float(computedColor[k]) / 255.0f);
    auto scaled = [&](const std::uint8_t rgba[4]) {
        std::uint8_t b[4];
        for (int k = 0; k < 4; ++k) b[k] = std::uint8_t(std::clamp(float(rgba[k]) * c[k], 0.0f, 255.0f));
        return std::uint32_t(b[3]) << 24 | std::uint32_t(b[0]) << 16 | std::uint32_t(b[1]) << 8 | b[2];
    };
    for (int r = 0; r < count; ++r) {
        const GuiFontState& s = runs[r];
        if (s.glyphCount + s.buttonCount + s.rubyCount == 0) continue;
        GuiTextDrawParams params;
        params.context = &manager->getRenderContext();
        params.world = worldMatrix;
        const Matrix44& m = worldMatrix;
        // The run is shifted along the matrix's own x axis, so scale and rotation apply to it: a
        // runX of 50 under a scale of 2 moves it by 100.
        params.world[3].x = m[3].x + runX[r] * m[0].x;
        params.world[3].y = m[3].y + runX[r] * m[0].y;
        params.world[3].z = m[3].z + runX[r] * m[0].z;
        params.fill = scaled(colorTop);
        params.edge = (s.flags & GuiFontState::kEdged) ? scaled(colorOutline) : 0u;
        params.button = scaled(colorTop);
        for (int k = 0; k < 4; ++k) params.colourScale[k] = c[k];
        s.draw(params);
    }
}

}  // namespace vireo::gui
