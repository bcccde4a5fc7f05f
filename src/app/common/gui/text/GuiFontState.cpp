/*
 * Turns laid-out lines of text into quads and sends them to the GUI render context. A font is
 * bound first, since building and drawing do nothing without one and edged growth needs the
 * texture reciprocals taken then. Lines are appended one after another; counts, italic, centring
 * and colour states carry from each line to the next until the buffers are cleared. Glyph quads,
 * colours and extension bits share one index over the whole buffer, which the fades and the draw
 * rely on. Drawing changes none of this state, so the same quads can be drawn again with other
 * parameters.
 */
#include <app/common/gui/render/GuiRenderContext.h>
#include <app/common/gui/text/GuiFontState.h>

#include <Kiva/Engine/Dw/RenderInterface/RenderInterface.h>

#include <algorithm>
#include <bit>
#include <cmath>
#include <cstring>

namespace vireo::gui {
namespace {

constexpr std::int32_t kTriangles = 4;
constexpr std::int32_t kProgramTextured = 1, kProgramText = 3, kProgramEdgedText = 4;
// Pixels each side of an edged quad moves outward. A quad therefore gains twice this in width and
// height, which is the box value draw hands to writeQuads.
constexpr float kGlyphGrow = 2.0f, kRubyGrow = 1.6f;

// Leaves both values 0 when there is no texture or either side is 0, so nothing divides by zero
// and a later grow moves positions but not texture coordinates.
void reciprocalOf(const GuiTextureManager::TextureInfo* info, float out[2]) {
    out[0] = out[1] = 0;
    const GuiTextureManager::Texture* t = info ? info->drawTexture() : nullptr;
    if (t && t->width && t->height) {
        out[0] = 1.0f / float(t->width);
        out[1] = 1.0f / float(t->height);
    }
}

// Asked again at each draw, unlike the reciprocals, which are taken once at binding. The result
// may be null and is passed to setTexture as it is.
GuiTextureManager::Texture* textureOf(const GuiTextureManager::TextureInfo* info) {
    return info ? info->drawTexture() : nullptr;
}

// Vertex colours are stored A, R, G, B: the programs rotate them into R, G, B, A.
void storeColour(std::uint8_t out[4], std::uint32_t argb) {
    out[0] = std::uint8_t(argb >> 24);
    out[1] = std::uint8_t(argb >> 16);
    out[2] = std::uint8_t(argb >> 8);
    out[3] = std::uint8_t(argb);
}

// The scale runs R, G, B, A while the colour holds alpha in its top byte, hence scale[3] for shift
// 24. A channel of 0x80 scaled by 0.5 becomes 0x40.
std::uint32_t scaleColour(std::uint32_t argb, const float scale[4]) {
    auto channel = [&](int shift, float s) {
        // Clamped before the shift: 200 scaled by 2 would give 400, whose ninth bit would spill
        // into the neighbouring channel.
        const float v = std::clamp(float((argb >> shift) & 0xFF) * s, 0.0f, 255.0f);
        return std::uint32_t(v) << shift;
    };
    return channel(24, scale[3]) | channel(16, scale[0]) | channel(8, scale[1]) | channel(0, scale[2]);
}

// Moves the four corners outward for sign 1 and back inward for sign -1. Texture coordinates move
// by the same number of texels as the position does pixels, so the glyph image keeps its scale: 2
// pixels on a texture 512 wide shift u by 2/512. Nothing records that a quad has grown, so callers
// must pair each grow with one shrink.
void grow(GuiGlyphVertex* quad, float pixels, const float rcp[2], float sign) {
    const float dx = pixels * sign, du = pixels * rcp[0] * sign, dv = pixels * rcp[1] * sign;
    // top-left, bottom-left, top-right, bottom-right
    const float sx[4] = {-1, -1, 1, 1}, sy[4] = {-1, 1, -1, 1};
    for (int v = 0; v < 4; ++v) {
        quad[v].x += sx[v] * dx;
        quad[v].y += sy[v] * dx;
        quad[v].u += sx[v] * du;
        quad[v].v += sy[v] * dv;
    }
}

struct PassColours {
    std::uint32_t fill, edge;
};

// One pass: count quads through the current programs, two triangles each, the corner box in
// the second coordinate for edged text (growth pixels: 4 for glyphs, 3.2 for ruby).
template <typename Pick, typename Colour>
void writeQuads(GuiRenderContext& rc, const GuiGlyphVertex* quads, std::uint32_t total, std::uint32_t drawn,
                const GuiTextDrawParams& p, bool edged, float box, bool noMask, Pick pick, Colour colour) {
    if (drawn == 0) return;
    // Room is requested for drawn quads, but the loop writes whatever pick accepts without
    // counting. The caller must pass a drawn value equal to the number of accepted quads.
    GuiVertex* out = rc.beginVertices(kTriangles, std::int32_t(drawn * 6));
    if (!out) return;
    const auto& m = p.world;
    // Both triangles share the bottom-left to top-right diagonal and wind the same way.
    static constexpr int kOrder[6] = {0, 1, 2, 2, 1, 3};
    for (std::uint32_t g = 0; g < total; ++g) {
        if (!pick(g)) continue;
        const GuiGlyphVertex* q = quads + 4 * g;
        const PassColours c = colour(g);
        const float w = q[2].x - q[0].x, h = q[1].y - q[0].y;
        // Scales the corners so that the quad before growth spans -1 to 1. A glyph 16 wide grown
        // to 20 with box 4 gets 1 + 4/16 = 1.25 at its corners. A quad no larger than the box
        // would divide by zero or turn negative, so it takes 2.
        const float kx = w > box ? 1 + box / (w - box) : 2.0f, ky = h > box ? 1 + box / (h - box) : 2.0f;
        const float cx[4] = {-kx, -kx, kx, kx}, cy[4] = {-ky, ky, -ky, ky};
        for (int k : kOrder) {
            GuiVertex& v = *out++;
            // Glyph positions are flat, so only the x and y rows and the translation row of the
            // world matrix take part.
            v.x = q[k].x * m[0].x + q[k].y * m[1].x + m[3].x;
            v.y = q[k].x * m[0].y + q[k].y * m[1].y + m[3].y;
            v.u = q[k].u;
            v.v = q[k].v;
            v.u2 = edged ? cx[k] : (noMask ? kGuiNoMask : 0.0f);
            v.v2 = edged ? cy[k] : 0.0f;
            storeColour(v.color, c.fill);
            // The edge colour travels to the programs in the vertex field named unused.
            storeColour(v.unused, c.edge);
        }
    }
    rc.endVertices();
}

}  // namespace

void GuiFontState::bindFont(const GuiFont* main, const GuiFont* ruby) {
    font = main;
    rubyFont = ruby;
    reciprocalOf(main ? main->mainTexture : nullptr, mainRcp);
    reciprocalOf(main ? main->extensionTexture : nullptr, extensionRcp);
    // Same fallback as the ruby pass in draw, so the reciprocals belong to the texture that pass
    // binds.
    const GuiFont* r = ruby ? ruby : main;
    reciprocalOf(r ? r->mainTexture : nullptr, rubyRcp);
}

// Leaves the ruby font and the extension and ruby reciprocals as they were; bindFont is the call
// that renews them all.
void GuiFontState::bindFontTexture(const GuiFont* main) {
    font = main;
    reciprocalOf(main ? main->mainTexture : nullptr, mainRcp);
}

void GuiFontState::clear() {
    glyphCount = buttonCount = rubyCount = 0;
    widest = 0;
    colourCode = 0;
    // The edged flag, the glyph colour modes and the blend bits stay, as they are settings and not
    // the state of one text.
    flags &= ~(kHasItalics | kItalicState | kCentringState | kCentreLine);
    // Rounds up to whole 32-bit words: 33 bits take 2 words, 8 bytes.
    if (extensionBits) std::memset(extensionBits, 0, (extensionBitCount + 31) / 32 * 4);
}

// Without a font it returns an empty result and leaves counts and states alone. Otherwise it hands
// buildLineQuads the free tail of each buffer, then takes over the counts and end states it
// reports.
LineQuads GuiFontState::buildLine(const char* text, std::uint32_t count, float x, float y) {
    LineQuads out;
    if (!font) return out;
    GuiQuadTarget target;
    // Pointers and room are in vertices, four per quad: with 10 glyphs built the next line starts
    // at vertex 40.
    target.glyphs = glyphs ? glyphs + 4 * glyphCount : nullptr;
    target.glyphRoom = 4u * (glyphCapacity - glyphCount);
    target.buttons = buttons ? buttons + 4 * buttonCount : nullptr;
    target.buttonRoom = 4u * (buttonCapacity - buttonCount);
    target.ruby = ruby ? ruby + 4 * rubyCount : nullptr;
    target.rubyRoom = 4u * (rubyCapacity - rubyCount);
    // The arrays are indexed by glyph in the whole buffer.
    target.fillColours = fillColours;
    target.edgeColours = edgeColours;
    target.extensionBits = extensionBits;
    target.extensionBitCount = extensionBitCount;
    // Tells the builder where this line starts in the whole buffer, since the colour arrays and
    // bit set above are passed from their beginning.
    target.firstVertex = 4u * glyphCount;
    std::uint32_t lineFlags = 0;
    if (flags & kItalicState) lineFlags |= GuiFont::kLineItalicState;
    if (flags & kCentringState) lineFlags |= GuiFont::kLineCentringState;
    if (flags & kEdged) lineFlags |= GuiFont::kLineEdged;
    if (flags & (kGlyphColoursWhereSet | kGlyphColoursAlways)) lineFlags |= GuiFont::kLineColours;
    out = GuiFont::buildLineQuads(*font, rubyFont, target, colourCode, text, count, x, y, lineFlags);
    // Kept from before the counts advance, so that only this line's quads grow below.
    const std::uint32_t first = glyphCount, firstRuby = rubyCount;
    glyphCount = std::uint16_t(glyphCount + out.glyphs);
    buttonCount = std::uint16_t(buttonCount + out.buttons);
    rubyCount = std::uint16_t(rubyCount + out.ruby);
    colourCode = out.colourCode;
    // Italic and centring states are replaced by those at the end of this line, and the centre
    // flag describes this line alone. The has-italics flag is only ever added here, so it stays
    // set until clear.
    flags = (flags & ~(kItalicState | kCentringState | kCentreLine)) |
            (out.flags & LineQuads::kItalicAtEnd ? kItalicState : 0) |
            (out.flags & LineQuads::kCentringAtEnd ? kCentringState : 0) |
            (out.flags & LineQuads::kCentred ? kCentreLine : 0) | (out.flags & LineQuads::kItalicUsed ? kHasItalics : 0);
    widest = std::max(widest, out.width);
    // Must follow the count update, because the grow loops stop at glyphCount and rubyCount and
    // would skip the new quads. Earlier lines are already grown and must not grow twice.
    if (flags & kEdged) {
        growGlyphQuads(first, out.glyphs);
        growRubyQuads(firstRuby, out.ruby);
    }
    return out;
}

void GuiFontState::translateGlyphs(std::uint32_t first, std::uint32_t count, float dx, float dy) {
    if (!glyphs) return;
    for (std::uint32_t g = first; g < first + count && g < glyphCount; ++g)
        for (int v = 0; v < 4; ++v) {
            glyphs[4 * g + v].x += dx;
            glyphs[4 * g + v].y += dy;
        }
}

void GuiFontState::growGlyphQuads(std::uint32_t first, std::uint32_t count) {
    for (std::uint32_t g = first; glyphs && g < first + count && g < glyphCount; ++g)
        grow(glyphs + 4 * g, kGlyphGrow, mainRcp, 1);
}

// Undoes growGlyphQuads over the same range, provided the main reciprocals have not been rebound
// in between.
void GuiFontState::shrinkGlyphQuads(std::uint32_t first, std::uint32_t count) {
    for (std::uint32_t g = first; glyphs && g < first + count && g < glyphCount; ++g)
        grow(glyphs + 4 * g, kGlyphGrow, mainRcp, -1);
}

void GuiFontState::growRubyQuads(std::uint32_t first, std::uint32_t count) {
    for (std::uint32_t g = first; ruby && g < first + count && g < rubyCount; ++g) grow(ruby + 4 * g, kRubyGrow, rubyRcp, 1);
}

void GuiFontState::shrinkRubyQuads(std::uint32_t first, std::uint32_t count) {
    for (std::uint32_t g = first; ruby && g < first + count && g < rubyCount; ++g)
        grow(ruby + 4 * g, kRubyGrow, rubyRcp, -1);
}

// Overwrites the colours of the run, with the alpha scaled by a factor that moves from start to
// end. The colours show in draw only when one of the glyph colour flags is set.
void GuiFontState::applyAlphaGradient(std::uint32_t first, std::uint32_t end, const std::uint8_t fill[4],
                                      const std::uint8_t edge[4], float startFactor, float endFactor,
                                      float alphaScale) {
    end = std::min<std::uint32_t>(end, glyphCount);
    if (!glyphs || first >= end) return;
    // From the first glyph's left edge to the last glyph's right edge, which takes the glyphs to
    // be in left-to-right order on one line.
    const float x0 = glyphs[4 * first].x, x1 = glyphs[4 * (end - 1) + 2].x;
    auto colour = [&](const std::uint8_t c[4], float m) {
        const float a = std::clamp(m * float(c[3]) * alphaScale, 0.0f, 255.0f);
        return std::uint32_t(a) << 24 | std::uint32_t(c[0]) << 16 | std::uint32_t(c[1]) << 8 | c[2];
    };
    for (std::uint32_t g = first; g < end; ++g) {
        // Measured from the run's left edge; a run of no width takes the end factor.
        const float t = x1 == x0 ? 1.0f : (glyphs[4 * g + 2].x - x0) / (x1 - x0);
        // Each glyph is weighed at its right edge, so the last one gets exactly the end factor and
        // the first is already past the start. Four equal glyphs fading 1 to 0 get 0.75, 0.5, 0.25
        // and 0; an alpha of 255 becomes 191, 127, 63 and 0.
        const float m = std::clamp((1 - t) * startFactor + t * endFactor, 0.0f, 1.0f);
        if (fillColours) fillColours[g] = colour(fill, m);
        if (edgeColours) edgeColours[g] = colour(edge, m);
    }
}

void GuiFontState::setFadeRamp(std::uint32_t first, std::uint32_t end, const std::uint8_t top[4],
                               const std::uint8_t bottom[4], float left, float right, float alphaScale) {
    end = std::min<std::uint32_t>(end, glyphCount);
    if (!glyphs || first >= end) return;
    const float x0 = glyphs[4 * first].x, x1 = glyphs[4 * (end - 1) + 3].x;
    auto colour = [&](const std::uint8_t c[4], float weight) {
        const float a = std::clamp(weight * float(c[3]) * alphaScale, 0.0f, 255.0f);
        return std::uint32_t(a) << 24 | std::uint32_t(c[0]) << 16 | std::uint32_t(c[1]) << 8 | c[2];
    };
    for (std::uint32_t g = first; g < end; ++g) {
        // A line of one zero-width glyph or of spaces has no extent to divide by.
        const float p = x1 == x0 ? 1.0f : glyphs[4 * g + 3].x / (x1 - x0);
        // The clamp lets left and right lie outside 0 to 1, which makes the fade narrower than the
        // line. With left 3 and right -1 the weight stays 1 up to p = 0.5 and reaches 0 at p =
        // 0.75.
        const float weight = std::clamp((1.0f - p) * left + p * right, 0.0f, 1.0f);
        if (fillColours) fillColours[g] = colour(top, weight);
        if (edgeColours) edgeColours[g] = colour(bottom, weight);
    }
}

// Counts the whole set without looking at glyphCount, so it matches the quads of the extension
// pass only while no bit is set beyond the built glyphs.
std::uint32_t GuiFontState::countExtensionGlyphs() const {
    std::uint32_t n = 0;
    for (std::uint32_t w = 0; extensionBits && w < (extensionBitCount + 31) / 32; ++w) n += std::popcount(extensionBits[w]);
    return n;
}

// Glyphs beyond the bit set, or all of them when there is none, count as main glyphs.
bool GuiFontState::isExtensionGlyph(std::uint32_t glyph) const {
    return extensionBits && glyph < extensionBitCount && (extensionBits[glyph / 32] >> (glyph % 32) & 1);
}

void GuiFontState::draw(const GuiTextDrawParams& p) const {
    if (!p.context || !font) return;
    GuiRenderContext& rc = *p.context;
    // The bits above kBlendShift hold the blend mode, with 0 standing for mode 1.
    const std::int32_t blend = std::int32_t(flags >> kBlendShift) ? std::int32_t(flags >> kBlendShift) : 1;
    const bool edged = (flags & kEdged) != 0;
    auto programs = [&](std::int32_t mode) {
        rc.setVertexShaderMode(mode);
        rc.setPixelShaderMode(mode);
    };
    // Run for each text pass, because the edged program needs the texel size of the texture that
    // pass has just bound.
    auto textPrograms = [&](const float rcp[2]) {
        if (edged) {
            programs(kProgramEdgedText);
            rc.setTextureSizeRcp(rcp[0], rcp[1]);
            rc.setHemColor(p.edgeConstant);
        } else {
            programs(kProgramText);
        }
    };
    const bool always = (flags & kGlyphColoursAlways) != 0, whereSet = (flags & kGlyphColoursWhereSet) != 0;
    auto glyphColours = [&](std::uint32_t g) {
        const std::uint32_t f = fillColours ? fillColours[g] : 0, e = edgeColours ? edgeColours[g] : 0;
        // In the where-set mode a glyph with either colour set uses both, so a 0 beside a set
        // colour is drawn as 0. Only when both are 0 does it fall back to the text's own colours,
        // which colourScale does not touch.
        if (always || (whereSet && (f || e))) return PassColours{scaleColour(f, p.colourScale), scaleColour(e, p.colourScale)};
        return PassColours{p.fill, p.edge};
    };
    const float glyphBox = 2 * kGlyphGrow;
    const std::uint32_t extension = countExtensionGlyphs();

    if (glyphCount > 0) {
        // Guards the unsigned subtraction against wrapping. With 10 glyphs, 3 of them extension,
        // this pass draws 7 quads, or 42 vertices, and the extension pass the other 3.
        const std::uint32_t mainGlyphs = glyphCount > extension ? glyphCount - extension : 0;
        if (mainGlyphs > 0) {
            rc.setBlendMode(blend);
            rc.setTexture(0, textureOf(font->mainTexture));
            textPrograms(mainRcp);
            writeQuads(rc, glyphs, glyphCount, mainGlyphs, p, edged, glyphBox, false,
                       [&](std::uint32_t g) { return !isExtensionGlyph(g); }, glyphColours);
        }
    }
    if (rubyCount > 0) {
        const GuiFont* r = rubyFont ? rubyFont : font;
        rc.setBlendMode(blend);
        rc.setTexture(0, textureOf(r->mainTexture));
        textPrograms(rubyRcp);
        // Ruby quads have no colours of their own and take the text's fill and edge.
        writeQuads(rc, ruby, rubyCount, rubyCount, p, edged, 2 * kRubyGrow, false, [](std::uint32_t) { return true; },
                   [&](std::uint32_t) { return PassColours{p.fill, p.edge}; });
    }
    // Walks the same glyph buffer as the first pass with the opposite test, so each glyph is drawn
    // from one texture only.
    if (glyphCount > 0 && extension > 0) {
        rc.setBlendMode(blend);
        rc.setTexture(0, textureOf(font->extensionTexture));
        textPrograms(extensionRcp);
        writeQuads(rc, glyphs, glyphCount, extension, p, edged, glyphBox, false,
                   [&](std::uint32_t g) { return isExtensionGlyph(g); }, glyphColours);
    }
    if (buttonCount > 0) {
        rc.setBlendMode(blend);
        rc.setTexture(0, textureOf(buttonTexture));
        programs(kProgramTextured);
        // Buttons are never edged, even in edged text: they use the plain textured program, and
        // their second coordinate carries the no-mask value in place of a corner box.
        writeQuads(rc, buttons, buttonCount, buttonCount, p, false, 0, true, [](std::uint32_t) { return true; },
                   [&](std::uint32_t) { return PassColours{p.button, p.button}; });
    }
}

}  // namespace vireo::gui
