#include <app/common/gui/component/GuiComponent.h>

#include <app/common/ds/DsBytes.h>
#include <app/common/gui/GuiApi.h>
#include <app/common/gui/GuiManager.h>
#include <app/common/gui/GuiMemoryAllocator.h>
#include <app/common/gui/GuiRenderContext.h>
#include <app/common/gui/GuiTextureManager.h>
#include <util/lib_sys/DebugLog.h>

#include <Kiva/Engine/Dw/RenderInterface/RenderInterface.h>
#include <Kiva/Engine/Dw/RenderInterface/StateCache.h>

#include <algorithm>
#include <atomic>
#include <cstring>
#include <new>

namespace vireo::gui {
namespace {

constexpr std::int32_t kTriangles = 4;
constexpr std::int32_t kProgramTextured = 1;
constexpr float kNoMask = 16777215.0f;  // a mask coordinate that masks nothing
constexpr std::int32_t kMaskOnly = 9, kDrawAndMask = 10, kStencilWrite = 7, kStencilAlphaBlend = 8;
// The render interface's address kinds, and the border kind the GUI's quads pass.
constexpr std::uint32_t kAddressWrap = 0, kAddressMirror = 1, kAddressClamp = 2, kBorderKind = 4;

// Vertex colours are stored A, R, G, B (the programs rotate them into R, G, B, A): the
// corner's R, G, B, A bytes times the draw colour.
void storeColour(std::uint8_t out[4], const std::uint8_t rgba[4], const float scale[4]) {
    auto channel = [](std::uint8_t v, float s) { return std::uint8_t(std::clamp(float(v) * s, 0.0f, 255.0f)); };
    out[0] = channel(rgba[3], scale[3]);
    out[1] = channel(rgba[0], scale[0]);
    out[2] = channel(rgba[1], scale[1]);
    out[3] = channel(rgba[2], scale[2]);
}

std::atomic<bool> gMasksNoted{false};

}  // namespace

void GuiPrimitiveRectangle::setImage(const std::uint8_t* image) {
    data = image;
    if (!image) return;
    width = std::int32_t(ds::readLe32(image + 0x20));
    height = std::int32_t(ds::readLe32(image + 0x24));
    for (int c = 0; c < 4; ++c) argbToRgba(ds::readLe32(image + 0x30 + 4 * c), corners[c]);
    flags |= kObjectDirty;
}

void GuiPrimitiveRectangle::drawBeforeChildren(int) {
    // Without a source record a rectangle draws nothing.
    if (!tail || !data) return;
    std::int32_t mode = std::int32_t(ds::readLe32(tail + 4));
    if (mode == kMaskOnly || mode == kDrawAndMask || mode == kStencilWrite || mode == kStencilAlphaBlend) {
        if (!gMasksNoted.exchange(true))
            debugPrintf("[GUI] rectangle masks and stencils are not drawn yet: mode %d draws as a plain image\n", mode);
        if (mode == kMaskOnly) return;
        if (mode == kDrawAndMask) mode = 1;
    }
    GuiRenderContext& context = getGuiManager()->getRenderContext();
    char name[GuiTextureManager::kNameLength + 1] = {};
    std::memcpy(name, data, GuiTextureManager::kNameLength);  // a name of 16 bytes has no NUL
    GuiTextureManager* textures = GuiTextureManager::getInstance();
    const GuiTextureManager::TextureInfo* info = textures ? textures->getTexture(name) : nullptr;
    GuiTextureManager::Texture* texture = info ? info->drawTexture() : nullptr;

    // Stage 0 addressing from the record: mirrored (bit 3), else wrapped (bit 4, or an offset
    // that scrolls the image), else clamped. The batch so far keeps the addressing it had.
    const std::uint32_t recordFlags = ds::readLe32(data + 40);
    const std::uint32_t address = (recordFlags & 8)                                             ? kAddressMirror
                                  : (recordFlags & 16) || textureOffsetU != 0 || textureOffsetV != 0 ? kAddressWrap
                                                                                                  : kAddressClamp;
    context.flush();
    Varn::Kiva::Engine::Dw::RenderInterface::setSamplerAddress(0, address, address, kAddressWrap, kBorderKind);
    context.setBlendMode(mode);
    context.setTexture(0, texture);
    context.setVertexShaderMode(kProgramTextured);
    context.setPixelShaderMode(kProgramTextured);
    GuiVertex* out = context.beginVertices(kTriangles, 6);
    if (!out) return;

    const Matrix44& m = worldMatrix;
    const float w = float(width), h = float(height);
    struct Corner {
        float x, y, u, v;
    } c[4];  // top-left, bottom-left, top-right, bottom-right
    for (int k = 0; k < 4; ++k) {
        const float fx = k >= 2 ? w : 0.0f, fy = (k & 1) ? h : 0.0f;
        c[k].x = m[3].x + fx * m[0].x + fy * m[1].x;
        c[k].y = m[3].y + fx * m[0].y + fy * m[1].y;
        c[k].u = c[k].v = 0.0f;
    }
    if (texture && texture->width && texture->height) {
        const float tw = float(texture->width), th = float(texture->height);
        const float u = float(std::int32_t(ds::readLe32(data + 16)) + imageOffsetU);
        const float v = float(std::int32_t(ds::readLe32(data + 20)) + imageOffsetV);
        const float rw = float(std::int32_t(ds::readLe32(data + 24))), rh = float(std::int32_t(ds::readLe32(data + 28)));
        float uL = u / tw, vT = v / th, uR = (u + rw) / tw, vB = (v + rh) / th;
        const std::uint32_t flip = recordFlags & 3;
        if (flip & 1) std::swap(vT, vB);
        if (flip & 2) std::swap(uL, uR);
        const float us[4] = {uL, uL, uR, uR}, vs[4] = {vT, vB, vT, vB};
        for (int k = 0; k < 4; ++k) {
            c[k].u = us[k] + textureOffsetU;
            c[k].v = vs[k] + textureOffsetV;
        }
    }
    const float scale[4] = {computedColor[0] / 255.0f, computedColor[1] / 255.0f, computedColor[2] / 255.0f,
                            computedColor[3] / 255.0f};
    static constexpr int kOrder[6] = {0, 1, 2, 2, 1, 3};
    for (int k : kOrder) {
        GuiVertex& vertex = *out++;
        vertex.x = c[k].x;
        vertex.y = c[k].y;
        vertex.u = c[k].u;
        vertex.v = c[k].v;
        vertex.u2 = kNoMask;
        vertex.v2 = 0.0f;
        storeColour(vertex.color, corners[k], scale);
        std::memset(vertex.unused, 0, sizeof vertex.unused);
    }
    context.endVertices();
}

GuiPrimitiveText::~GuiPrimitiveText() { clearText(); }

void GuiPrimitiveText::clearText() {
    releaseCharacterColours();
    GuiMemoryAllocator::free(glyphMemory_);
    glyphMemory_ = nullptr;
    state_ = GuiFontState{};
    text_ = nullptr;
}

std::uint32_t GuiPrimitiveText::setText(const char* text, const GuiFont& font, std::int32_t maxWidth,
                                        std::uint32_t maxLines) {
    clearText();
    text_ = text;
    lineAdvance_ = float(GuiFont::lineHeight(font));
    // First pass: the lines and what they hold, to size the buffers once.
    struct Line {
        const char* start;
        std::uint32_t count;
    };
    constexpr std::uint32_t kMostLines = 32;
    maxLines = std::min(maxLines, kMostLines);
    Line lines[kMostLines];
    std::uint32_t lineCount = 0, glyphs = 0, buttons = 0, ruby = 0;
    TextRunState run;
    for (const char* at = text; at && *at && lineCount < maxLines;) {
        const LineLayout line = GuiFont::layoutText(font, stopAtBar, at, maxWidth, 0, run);
        run = line.state;
        const std::uint32_t count = std::uint32_t(line.end - line.start);
        std::uint32_t g = 0, b = 0, r = 0;
        GuiFont::countGlyphs(line.start, count, &g, &b, &r);
        glyphs += g;
        buttons += b;
        ruby += r;
        lines[lineCount++] = {line.start, count};
        if (line.next <= at) break;
        at = line.next;
    }
    if (glyphs + buttons + ruby == 0 || glyphs > 0xFFFF || buttons > 0xFFFF || ruby > 0xFFFF) return 0;
    const std::uint32_t bitWords = (glyphs + 31) / 32;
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
    for (std::uint32_t i = 0; i < lineCount; ++i)
        state_.buildLine(lines[i].start, lines[i].count, 0, lineAdvance_ * float(i));
    // A reveal under way carries on over the new glyphs.
    if (textFlags & (kRevealing | kHiding)) allocateCharacterColours();
    return state_.glyphCount;
}

bool GuiPrimitiveText::allocateCharacterColours() {
    if (colourMemory_) return true;
    if (state_.glyphCapacity == 0) return false;  // nothing to colour for an empty text
    const std::size_t bytes = sizeof(std::uint32_t) * 2 * state_.glyphCapacity;
    colourMemory_ = static_cast<std::uint32_t*>(GuiMemoryAllocator::allocate(bytes));
    if (!colourMemory_) return false;
    std::memset(colourMemory_, 0, bytes);
    state_.fillColours = colourMemory_;
    state_.edgeColours = colourMemory_ + state_.glyphCapacity;
    state_.flags |= GuiFontState::kGlyphColoursAlways;
    return true;
}

void GuiPrimitiveText::releaseCharacterColours() {
    GuiMemoryAllocator::free(colourMemory_);
    colourMemory_ = nullptr;
    state_.fillColours = state_.edgeColours = nullptr;
    state_.flags &= ~GuiFontState::kGlyphColoursAlways;
}

void GuiPrimitiveText::startCharacterReveal(float delay, float duration) {
    revealTime_ = -delay;
    revealDuration_ = duration;
    textFlags = std::uint16_t((textFlags | kRevealing) & ~kHiding);
    allocateCharacterColours();
}

void GuiPrimitiveText::startCharacterHide(float delay, float duration) {
    revealTime_ = -delay;
    revealDuration_ = duration;
    textFlags = std::uint16_t((textFlags | kHiding) & ~kRevealing);
    allocateCharacterColours();
    update(0.0f);
}

bool GuiPrimitiveText::isRevealRunning() const {
    return (textFlags & (kRevealing | kHiding)) != 0 && revealDuration_ > revealTime_;
}

float GuiPrimitiveText::characterWeight(std::uint32_t index) const {
    if (!(textFlags & (kRevealing | kHiding))) return 1.0f;
    const float progress =
        revealDuration_ > 0.0f ? std::clamp(revealTime_ / revealDuration_, 0.0f, 1.0f) : (revealTime_ >= 0 ? 1.0f : 0.0f);
    // Counted over the laid-out characters (one before the text is laid out).
    const float count = float(std::max<std::uint32_t>(state_.glyphCount, 1));
    const float shown = std::clamp(progress * count - float(index), 0.0f, 1.0f);
    return (textFlags & kRevealing) ? shown : 1.0f - shown;
}

void GuiPrimitiveText::update(float ms) {
    if (textFlags & (kRevealing | kHiding)) {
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

void GuiPrimitiveText::drawText(const GuiTextDrawParams& params, const std::uint8_t fill[4],
                                const std::uint8_t edge[4]) {
    if (state_.glyphCount + state_.buttonCount + state_.rubyCount == 0) return;
    if ((textFlags & (kRevealing | kHiding)) && colourMemory_) {
        auto colour = [](const std::uint8_t c[4], float weight) {
            const auto a = std::uint32_t(std::clamp(float(c[3]) * weight, 0.0f, 255.0f));
            return a << 24 | std::uint32_t(c[0]) << 16 | std::uint32_t(c[1]) << 8 | c[2];
        };
        for (std::uint32_t g = 0; g < state_.glyphCount; ++g) {
            const float weight = characterWeight(g);
            state_.fillColours[g] = colour(fill, weight);
            state_.edgeColours[g] = colour(edge, weight);
        }
    }
    state_.draw(params);
}

GuiLabel::~GuiLabel() { releaseText(); }

void GuiLabel::releaseText() {
    text_.clearText();
    laidOut_ = nullptr;
    laidOutFont_ = nullptr;
}

void GuiLabel::update(float ms) {
    text_.update(ms);
    GuiComponent::update(ms);
}

void GuiLabel::layOut(const GuiFont& font) {
    releaseText();
    laidOut_ = textId;
    laidOutFont_ = &font;
    constexpr std::int32_t kUnboxedWidth = 1088;
    const std::int32_t maxWidth = boxWidth > 0 ? boxWidth : kUnboxedWidth;
    if (text_.setText(textId, font, maxWidth, 32) == 0 && text_.fontState().buttonCount + text_.fontState().rubyCount == 0)
        return;
    const GuiFontState& state = text_.fontState();
    const float height = text_.lineAdvance();

    // Placed in the box by the alignment kind; without a box the text stays at the origin.
    if (boxWidth == 0 && boxHeight == 0) return;
    const std::int32_t w = boxWidth, h = boxHeight, lineH = std::int32_t(height), textW = std::int32_t(state.widest);
    switch (alignmentKind) {
        case 1: textY_ = float((h - lineH) / 2); break;
        case 2: textX_ = float((w - textW) / 2), textY_ = float((h - lineH) / 2 + lineH); break;
        case 3: textX_ = float((w - textW) / 2); break;
        case 4: textX_ = float(std::int32_t(float(w) - float(textW) * worldMatrix[0].x)), textY_ = float((h - lineH) / 2); break;
        case 5: textX_ = float((w - textW) / 2), textY_ = float((h - lineH) / 2); break;
        default: break;
    }
}

void GuiLabel::draw(int layer) {
    // A label without a font of its own draws as any other object.
    const GuiFont* font = labelFont();
    if (!font) return GuiComponent::draw(layer);
    // Unlike other objects a text label is drawn at alpha 0 too (its text takes the alpha).
    if (drawLayer != layer || (flags & kObjectHidden)) return;
    drawBeforeChildren(0);
    for (GuiActionObject* child = getFirstChild(); child != nullptr; child = child->getNextSibling())
        child->draw(layer);
    if (!textId || !*textId) return;
    // A screen may write a new text into the same buffer: the bytes are compared by hash.
    std::uint32_t hash = 0x811C9DC5u;
    for (const char* p = textId; *p; ++p) hash = (hash * 16777619u) ^ std::uint8_t(*p);
    if (textId != laidOut_ || font != laidOutFont_ || hash != laidOutHash_) {
        textX_ = textY_ = 0;
        layOut(*font);
        laidOutHash_ = hash;
    }
    const GuiFontState& state = text_.fontState();
    if (state.glyphCount + state.buttonCount + state.rubyCount == 0) return;
    GuiTextDrawParams params;
    params.context = &getGuiManager()->getRenderContext();
    params.world = worldMatrix;
    const Matrix44& m = worldMatrix;
    params.world[3].x = m[3].x + textX_ * m[0].x + textY_ * m[1].x;
    params.world[3].y = m[3].y + textX_ * m[0].y + textY_ * m[1].y;
    params.world[3].z = m[3].z + textX_ * m[0].z + textY_ * m[1].z;
    // The text and edge colours (R, G, B, A) times the drawn colour, packed 0xAARRGGBB.
    auto packed = [this](const std::uint8_t rgba[4]) {
        std::uint8_t b[4];
        for (int k = 0; k < 4; ++k) b[k] = std::uint8_t(unsigned(rgba[k]) * computedColor[k] / 255u);
        return std::uint32_t(b[3]) << 24 | std::uint32_t(b[0]) << 16 | std::uint32_t(b[1]) << 8 | b[2];
    };
    params.fill = packed(colors[0]);
    params.edge = packed(colors[1]);
    for (int k = 0; k < 4; ++k) params.colourScale[k] = float(computedColor[k]) / 255.0f;
    text_.drawText(params, colors[0], colors[1]);
}

const GuiFont* GuiTextLabel::labelFont() const {
    GuiManager* manager = getGuiManager();
    return manager ? &manager->getFont(fontSlot + 1) : nullptr;
}

void argbToRgba(std::uint32_t argb, std::uint8_t out[4]) {
    out[0] = std::uint8_t(argb >> 16);
    out[1] = std::uint8_t(argb >> 8);
    out[2] = std::uint8_t(argb);
    out[3] = std::uint8_t(argb >> 24);
}

}  // namespace vireo::gui
