/*
 * Lays a string out into glyph quads, draws them with an outline colour and separator rules, and
 * fades them in or out. setText measures the lines, takes one block for all vertices and lets the
 * font state fill it; the fades work on a second block of per-glyph colours. Wipes and character
 * reveals share that block, the clock revealTime_ and the flags kRevealing and kHiding, and wipe_
 * tells the two apart. The start methods set the clock, update advances it and drawText turns it
 * into colours. A new text keeps flags and clock, so a running fade survives a change of text.
 */
#include <app/common/gui/component/GuiPrimitiveText.h>

#include <app/common/gui/core/GuiMemoryAllocator.h>
#include <app/common/gui/manager/GuiManager.h>
#include <app/common/gui/render/GuiRenderContext.h>
#include <app/common/gui/util/GuiColorUtil.h>
#include <app/common/main/RegionSettings.h>

#include <algorithm>
#include <cmath>
#include <cstring>

namespace vireo::gui {

GuiPrimitiveText::~GuiPrimitiveText() { clearText(); }

// Resets the font state along with the buffers, so that none of its pointers outlives the memory.
// The fade flags, the clock and font_ stay: setText resumes a fade from the first two, and
// nominalHeight can still answer from font_.
void GuiPrimitiveText::clearText() {
    releaseCharacterColours();
    GuiMemoryAllocator::free(glyphMemory_);
    glyphMemory_ = nullptr;
    state_ = GuiFontState{};
    text_ = nullptr;
    lineCount_ = 0;
}

std::uint32_t GuiPrimitiveText::setText(const char* text, const GuiFont& font, std::int32_t maxWidth,
                                        std::uint32_t maxLines) {
    // Has to come before the assignments below, since it nulls text_.
    clearText();
    text_ = text;
    font_ = &font;
    // A size of 28 has its own advance of 42; other sizes add 8, so 24 gives 32.
    lineAdvance_ = float(lineSize(font) == 28 ? 42 : lineSize(font) + 8);
    // First pass: the lines and what they hold, to size the buffers once.
    struct Line {
        const char* start;
        std::uint32_t count;
        std::int32_t width;
    };
    // Both the array below and lines_ hold kMaxLines entries, so a larger request is cut to 20.
    maxLines = std::min(maxLines, kMaxLines);
    Line lines[kMaxLines];
    std::uint32_t lineCount = 0, glyphs = 0, buttons = 0, ruby = 0;
    // The state one line's layout ends in is the state the next line starts with.
    TextRunState run;
    for (const char* at = text; at && *at && lineCount < maxLines;) {
        // Option 0x100: every line starts with control codes shown as they stand.
        if (textFlags & kLiteralLines) run.raw = 1;
        const LineLayout line = GuiFont::layoutText(font, stopAtBar, at, maxWidth, 0, run);
        run = line.state;
        const std::uint32_t count = std::uint32_t(line.end - line.start);
        std::uint32_t g = 0, b = 0, r = 0;
        GuiFont::countGlyphs(line.start, count, &g, &b, &r);
        glyphs += g;
        buttons += b;
        ruby += r;
        lines[lineCount++] = {line.start, count, line.width};
        // A layout that does not move on ends the loop; otherwise the same stretch would fill the
        // remaining lines.
        if (line.next <= at) break;
        at = line.next;
    }
    // The lines hold their rules even when no glyph is drawn.
    for (std::uint32_t i = 0; i < lineCount; ++i)
        lines_[i] = {0, 0, float(lines[i].width), lines[i].count > 0 && lines[i].start[0] == 0x03};
    // Set before the early returns, so a text made of separators alone still has its rules drawn
    // although 0 is returned.
    lineCount_ = lineCount;
    // The font state counts its capacities in 16 bits, so more than 65535 of one kind is refused
    // rather than wrapped round.
    if (glyphs + buttons + ruby == 0 || glyphs > 0xFFFF || buttons > 0xFFFF || ruby > 0xFFFF) return 0;
    // One bit per glyph, rounded up to whole words: 40 glyphs take (40 + 31) / 32 = 2 words.
    const std::uint32_t bitWords = (glyphs + 31) / 32;
    // One block holds the glyph quads, the button quads, the ruby quads and then the bits. With 40
    // glyphs, 2 buttons and no ruby that is 4 x 42 = 168 vertices: the buttons start at vertex 160
    // and the bits follow vertex 167.
    const std::size_t vertexBytes = sizeof(GuiGlyphVertex) * 4 * (std::size_t(glyphs) + buttons + ruby);
    glyphMemory_ = GuiMemoryAllocator::allocate(vertexBytes + sizeof(std::uint32_t) * bitWords);
    if (!glyphMemory_) return 0;
    std::memset(glyphMemory_, 0, vertexBytes + sizeof(std::uint32_t) * bitWords);
    auto* vertices = static_cast<GuiGlyphVertex*>(glyphMemory_);
    state_.glyphs = vertices;
    state_.glyphCapacity = std::uint16_t(glyphs);
    state_.buttons = vertices + 4 * std::size_t(glyphs);
    state_.buttonCapacity = std::uint16_t(buttons);
    state_.ruby = state_.buttons + 4 * std::size_t(buttons);
    state_.rubyCapacity = std::uint16_t(ruby);
    state_.extensionBits = reinterpret_cast<std::uint32_t*>(static_cast<std::uint8_t*>(glyphMemory_) + vertexBytes);
    state_.extensionBitCount = glyphs;
    state_.buttonTexture = font.buttonTexture;
    state_.bindFont(&font, nullptr);
    for (std::uint32_t i = 0; i < lineCount; ++i) {
        // The line's range comes from what buildLine really adds, not from the counts of the first
        // pass.
        const std::uint16_t first = state_.glyphCount;
        state_.buildLine(lines[i].start, lines[i].count, 0, lineAdvance_ * float(i));
        lines_[i].firstGlyph = first;
        lines_[i].glyphCount = std::uint16_t(state_.glyphCount - first);
    }
    // A reveal or fade under way carries on over the new glyphs.
    if (textFlags & (kRevealing | kHiding)) {
        // clearText dropped the colours with the old glyphs, so they are taken again for the new
        // capacity. A wipe gets its ramp here, a character reveal its colours in drawText.
        allocateCharacterColours();
        if (wipe_) applyWipe(colorTop_, colorBottom_);
    }
    return state_.glyphCount;
}

// One allocation serves both colours: for 40 glyphs it is 80 words, with the edge colours from
// word 40 on. A false return leaves the fade's flags and clock running, and the next setText tries
// again.
bool GuiPrimitiveText::allocateCharacterColours() {
    if (colourMemory_) return true;
    if (state_.glyphCapacity == 0) return false;  // nothing to colour for an empty text
    const std::size_t bytes = sizeof(std::uint32_t) * 2 * state_.glyphCapacity;
    colourMemory_ = static_cast<std::uint32_t*>(GuiMemoryAllocator::allocate(bytes));
    if (!colourMemory_) return false;
    // Zero means alpha 0, so the glyphs stay hidden until a ramp or a reveal writes their colours.
    std::memset(colourMemory_, 0, bytes);
    state_.fillColours = colourMemory_;
    state_.edgeColours = colourMemory_ + state_.glyphCapacity;
    state_.flags |= GuiFontState::kGlyphColoursAlways;
    return true;
}

// The font state loses its pointers and its flag together with the memory, so a later draw cannot
// read freed colours.
void GuiPrimitiveText::releaseCharacterColours() {
    GuiMemoryAllocator::free(colourMemory_);
    colourMemory_ = nullptr;
    state_.fillColours = state_.edgeColours = nullptr;
    state_.flags &= ~GuiFontState::kGlyphColoursAlways;
}

// The clock starts at minus the delay: a delay of 200 and a duration of 500 run it from -200 to
// 500, and nothing shows before 0. Clearing wipe_ and the opposite flag replaces a fade already
// under way.
void GuiPrimitiveText::startCharacterReveal(float delay, float duration) {
    wipe_ = false;
    revealTime_ = -delay;
    revealDuration_ = duration;
    textFlags = std::uint16_t((textFlags | kRevealing) & ~kHiding);
    allocateCharacterColours();
}

void GuiPrimitiveText::startCharacterHide(float delay, float duration) {
    wipe_ = false;
    revealTime_ = -delay;
    revealDuration_ = duration;
    textFlags = std::uint16_t((textFlags | kHiding) & ~kRevealing);
    allocateCharacterColours();
    update(0.0f);
}

// A finished character hide keeps kHiding set to stay hidden, so the flag alone does not tell; the
// clock is compared with the duration too.
bool GuiPrimitiveText::isRevealRunning() const {
    return (textFlags & (kRevealing | kHiding)) != 0 && revealDuration_ > revealTime_;
}

float GuiPrimitiveText::characterWeight(std::uint32_t index) const {
    if (!(textFlags & (kRevealing | kHiding))) return 1.0f;
    const float progress =
        revealDuration_ > 0.0f ? std::clamp(revealTime_ / revealDuration_, 0.0f, 1.0f) : (revealTime_ >= 0 ? 1.0f : 0.0f);
    // Counted over the laid-out characters (one before the text is laid out).
    const float count = float(std::max<std::uint32_t>(state_.glyphCount, 1));
    // Each character has an equal share of the time. With 10 characters at progress 0.35 the
    // product is 3.5: characters 0 to 2 are whole, character 3 is half shown and the rest are
    // hidden.
    const float shown = std::clamp(progress * count - float(index), 0.0f, 1.0f);
    return (textFlags & kRevealing) ? shown : 1.0f - shown;
}

void GuiPrimitiveText::startFadeIn(float delay, float duration) { startWipe(true, delay, duration); }

void GuiPrimitiveText::startFadeOut(float delay, float duration) {
    startWipe(false, delay, duration);
    // Lets a fade out without delay or duration finish within this call, as 0 >= 0 already counts
    // as ended.
    update(0.0f);
}

void GuiPrimitiveText::startWipe(bool in, float delay, float duration) {
    wipe_ = true;
    revealTime_ = -delay;
    revealDuration_ = duration;
    textFlags = std::uint16_t(in ? (textFlags | kRevealing) & ~kHiding : (textFlags | kHiding) & ~kRevealing);
    // Must precede applyWipe, which does nothing without the colour block.
    allocateCharacterColours();
    applyWipe(colorTop_, colorBottom_);
}

void GuiPrimitiveText::setColor(const std::uint8_t rgba[4]) {
    // The copy lets rgba point at this text's own colours, which colorTop and colorBottom hand
    // out.
    std::uint8_t colour[4];
    std::memcpy(colour, rgba, 4);
    std::memcpy(colorTop_, colour, 4);
    std::memcpy(colorBottom_, colour, 4);
    endFade();
}

void GuiPrimitiveText::setColors(const std::uint8_t top[4], const std::uint8_t bottom[4]) {
    setColor(top);
    std::memcpy(colorBottom_, bottom, 4);
}

void GuiPrimitiveText::endFade() {
    textFlags = std::uint16_t(textFlags & ~(kRevealing | kHiding));
    wipe_ = false;
    releaseCharacterColours();
}

// The ramp of each line at the fade's time. A duration at or below 0 has no ramp to run: the
// fade is at its end (the fade in full, the fade out gone), never 0 / 0.
void GuiPrimitiveText::applyWipe(const std::uint8_t top[4], const std::uint8_t bottom[4]) {
    if (!colourMemory_ || lineCount_ == 0) return;
    const bool in = (textFlags & kRevealing) != 0;
    float progress;
    if (revealDuration_ > 0.0f)
        progress = std::clamp(std::max(revealTime_, 0.0f) / revealDuration_, 0.0f, 1.0f);
    else
        progress = revealTime_ >= 0.0f ? 1.0f : 0.0f;
    float left, right;
    if (in) {
        // The two ends stay 1 apart, so the slope spans the whole line. They go from 0 and -1 at
        // the start to 2 and 1 at the end; after a third of the time t is 0.5 and they are 1 and
        // 0, the left edge whole and the right edge just beginning.
        const float t = std::sin(progress * 1.5707963267948966f);
        left = 2.0f * t;
        right = 2.0f * t - 1.0f;
    } else {
        // The ends run from 1 and 2 through 0 and 1 at half time to -1 and 0, so the left edge
        // goes first and at the end no point of the line is above 0.
        left = 1.0f - 2.0f * progress;
        right = 2.0f - 2.0f * progress;
    }
    // The ramp takes in the alpha of this moment; drawText lays it again before each draw and so
    // follows later changes.
    const float alpha = float(computedColor[3]) / 255.0f;
    for (std::uint32_t i = 0; i < lineCount_; ++i) {
        const Line& line = lines_[i];
        // A line of no width is ramped too (as one point), or its glyphs would keep no colour.
        if (line.glyphCount == 0) continue;
        state_.setFadeRamp(line.firstGlyph, line.firstGlyph + line.glyphCount, top, bottom, left, right, alpha);
    }
}

void GuiPrimitiveText::update(float ms) {
    if ((textFlags & (kRevealing | kHiding)) && wipe_) {
        revealTime_ += ms;
        // The second test keeps the delay even for a negative duration: with -50 and a delay of 20
        // the clock starts at -20, already past -50, yet waits for 0.
        const bool ended = revealTime_ >= revealDuration_ && revealTime_ >= 0.0f;
        // Held at the end, so that a ramp laid later still finds progress 1.
        if (ended) revealTime_ = std::max(revealDuration_, 0.0f);
        if (ended && (textFlags & kRevealing)) {
            // The finished fade in shows the colours as they are.
            endFade();
        } else {
            // After the fade out has ended, wipe_ and the colour block remain, so drawText goes on
            // laying this last ramp and the glyphs stay at weight 0.
            applyWipe(colorTop_, colorBottom_);
            // The finished fade out keeps its last ramp.
            if (ended) textFlags = std::uint16_t(textFlags & ~kHiding);
        }
    } else if (textFlags & (kRevealing | kHiding)) {
        revealTime_ += ms;
        // A finished reveal shows the text as it is; a finished hide keeps it hidden.
        if ((textFlags & kRevealing) && revealTime_ >= revealDuration_ && revealTime_ >= 0.0f) {
            revealTime_ = revealDuration_;
            textFlags = std::uint16_t(textFlags & ~kRevealing);
            releaseCharacterColours();
        }
    }
    GuiPrimitive::update(ms);
}

void GuiPrimitiveText::refreshFont() {
    // Binding the same fonts again makes the state reread them; a cleared text has no font to
    // bind.
    if (state_.font) state_.bindFont(state_.font, state_.rubyFont);
}

std::int32_t GuiPrimitiveText::lineSize(const GuiFont& font) const {
    return lineHeight != 0 ? lineHeight : std::int32_t(font.cell);
}

std::int32_t GuiPrimitiveText::outlineExtra() const {
    // 0x10 counts only beside 0x4 or 0x8. The default flags hold 0x8, so there setting 0x10 is
    // enough.
    const bool outline = (textFlags & 0x10) && (textFlags & (0x4 | 0x8));
    if (!outline) return 0;
    return main::getLanguage() == 0 ? 1 : 2;
}

// With a widest line of 200, a line of 140 moves right by 30; in a wrap width of 300 the primitive
// then goes to x 50. The stored widths do not change, so this is meant to run once per layout: a
// second call would shift the narrow lines again.
void GuiPrimitiveText::centerLines(std::int32_t wrapWidth) {
    if (!(textFlags & 0x4) || lineCount_ == 0) return;
    float widest = 0.0f;
    for (std::uint32_t i = 0; i < lineCount_; ++i) widest = std::max(widest, lines_[i].width);
    const std::int32_t language = main::getLanguage();
    if (language != 0 && language != 8 && language != 9 && language != 10) {
        for (std::uint32_t i = 0; i < lineCount_; ++i) {
            Line& line = lines_[i];
            if (line.width >= widest) continue;
            state_.translateGlyphs(line.firstGlyph, line.glyphCount, (widest - line.width) / 2.0f, 0.0f);
        }
    }
    if (widest < float(wrapWidth)) {
        position = Vector((float(wrapWidth) - widest) / 2.0f, 0.0f, position.z, position.w);
        flags |= kObjectDirty;
    }
}

void GuiPrimitiveText::drawText(const GuiTextDrawParams& params, const std::uint8_t fill[4],
                                const std::uint8_t edge[4]) {
    if (lineCount_ == 0) return;
    // A label draws with its own colours: the wipe's ramp is taken over them.
    if (wipe_ && colourMemory_) applyWipe(fill, edge);
    if ((textFlags & (kRevealing | kHiding)) && colourMemory_ && !wipe_) {
        auto colour = [](const std::uint8_t c[4], float weight) {
            // Only the alpha carries the reveal: 255 at weight 0.5 becomes 127. The word is packed
            // as A, R, G, B from the top byte down.
            const auto a = std::uint32_t(std::clamp(float(c[3]) * weight, 0.0f, 255.0f));
            return a << 24 | std::uint32_t(c[0]) << 16 | std::uint32_t(c[1]) << 8 | c[2];
        };
        for (std::uint32_t g = 0; g < state_.glyphCount; ++g) {
            const float weight = characterWeight(g);
            state_.fillColours[g] = colour(fill, weight);
            state_.edgeColours[g] = colour(edge, weight);
        }
    }
    if (state_.glyphCount + state_.buttonCount + state_.rubyCount > 0) state_.draw(params);
    drawSeparators(params);
}

// A rule of 2 pixels for each line of control code 3, across the separator width or the
// widest line, half the font size down its line.
void GuiPrimitiveText::drawSeparators(const GuiTextDrawParams& params) {
    if (!params.context || !font_) return;
    float widest = 0.0f;
    for (std::uint32_t i = 0; i < lineCount_; ++i) widest = std::max(widest, lines_[i].width);
    const float length = separatorWidth != 0.0f ? separatorWidth : widest;
    const float* c = params.colourScale;
    // The rule has a fixed tint, scaled by the multiplier; the text's own colours play no part.
    const float colour[4] = {180.0f * c[0], 240.0f * c[1], 240.0f * c[2], 255.0f * c[3]};
    std::uint8_t packed[4];
    util::packVertexColorBytes(packed, colour);
    const Matrix44& m = params.world;
    GuiRenderContext& context = *params.context;
    bool first = true;
    for (std::uint32_t i = 0; i < lineCount_; ++i) {
        if (!lines_[i].separator) continue;
        // The draw state changes once for all rules, and not at all for a text without one.
        if (first) {
            context.setTexture(0, nullptr);
            context.setVertexShaderMode(9);
            context.setPixelShaderMode(9);
            first = false;
        }
        GuiVertex* out = context.beginVertices(4, 6);
        if (!out) return;
        const float top = float(i) * lineAdvance_ + float((std::int32_t(font_->cell) - 2) / 2);
        const float xs[4] = {0.0f, 0.0f, length, length}, ys[4] = {top, top + 2.0f, top, top + 2.0f};
        // Two triangles sharing the edge from bottom left to top right.
        static constexpr int kOrder[6] = {0, 1, 2, 2, 1, 3};
        for (int k : kOrder) {
            GuiVertex& v = *out++;
            // Rows 0 and 1 of the matrix are the x and y axes, row 3 the origin.
            v.x = m[3].x + xs[k] * m[0].x + ys[k] * m[1].x;
            v.y = m[3].y + xs[k] * m[0].y + ys[k] * m[1].y;
            v.u = v.v = v.u2 = v.v2 = 0.0f;
            std::memcpy(v.color, packed, 4);
            std::memset(v.unused, 0, sizeof v.unused);
        }
        context.endVertices();
    }
}

std::uint32_t GuiPrimitiveText::setText(const char* text, bool fromTextTable) {
    textFlags = std::uint16_t(fromTextTable ? textFlags | 0x2 : textFlags & ~0x2);
    if (!boundFont_ || !text) {
        clearText();
        // The pointer is kept although nothing is laid out, so text() still returns it when only
        // the font is absent.
        text_ = text;
        return 0;
    }
    const std::int32_t wrap = getWrapWidth();
    return setText(text, *boundFont_, wrap != 0 ? wrap : 1280, kMaxLines);
}

std::int32_t GuiPrimitiveText::getWrapWidth() const {
    if (wrapWidth != 0) return wrapWidth;
    const GuiFont* font = boundFont_ ? boundFont_ : font_;
    // For 10 columns of a size 24 font with an outline this is 10 x 25 = 250 in language 0 and 260
    // in the others.
    return columns * ((font ? lineSize(*font) : 0) + outlineExtra());
}

void GuiPrimitiveText::drawBeforeChildren(int) { drawWith(nullptr); }

void GuiPrimitiveText::drawWith(const GuiDrawOverride* override) {
    if (lineCount_ == 0) return;
    GuiManager* manager = getGuiManager();
    if (!manager) return;
    GuiTextDrawParams params;
    params.context = &manager->getRenderContext();
    params.world = override ? override->matrix : worldMatrix;
    // The result colour is the multiplier and, without an override, the colour as well.
    for (int k = 0; k < 4; ++k) {
        // Taken twice without an override, a computed value of 128 scales by about 0.25, not 0.5.
        const float own = float(computedColor[k]) / 255.0f;
        params.colourScale[k] = (override ? override->color[k] : own) * own;
    }
    auto packed = [&params](const std::uint8_t rgba[4]) {
        const float scaled[4] = {rgba[0] * params.colourScale[0], rgba[1] * params.colourScale[1],
                                 rgba[2] * params.colourScale[2], rgba[3] * params.colourScale[3]};
        std::uint8_t b[4];  // A, R, G, B
        util::packVertexColorBytes(b, scaled);
        return std::uint32_t(b[0]) << 24 | std::uint32_t(b[1]) << 16 | std::uint32_t(b[2]) << 8 | b[3];
    };
    params.fill = packed(colorTop_);
    const std::uint8_t outline[4] = {0, 0, 0, 255};
    params.edge = packed(outline);
    // These colours go in unscaled because params carries the multiplier; params.fill and
    // params.edge already include it.
    drawText(params, colorTop_, outline);
}

}  // namespace vireo::gui
