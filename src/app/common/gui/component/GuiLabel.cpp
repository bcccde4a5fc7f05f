#include <app/common/gui/component/GuiLabel.h>

#include <app/common/gui/manager/GuiManager.h>
#include <app/common/gui/render/GuiRenderContext.h>

#include <cstring>

namespace vireo::gui {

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

// Characters per line given, they set the width; else the box's, or 1,088 pixels without one.
std::int32_t GuiLabel::wrapWidth() const {
    if (text_.columns != 0 || text_.wrapWidth != 0) {
        const std::int32_t wrap = text_.getWrapWidth();
        if (wrap > 0) return wrap;
    }
    constexpr std::int32_t kUnboxedWidth = 1088;
    return boxWidth > 0 ? boxWidth : kUnboxedWidth;
}

void GuiLabel::layOut(const GuiFont& font) {
    releaseText();
    laidOut_ = textId;
    laidOutFont_ = &font;
    ++layoutCount_;
    laidOutWrap_ = wrapWidth();
    text_.setText(textId, font, laidOutWrap_, GuiPrimitiveText::kMaxLines);
    std::uint32_t hash = 0x811C9DC5u;
    for (const char* p = textId; p && *p; ++p) hash = (hash * 16777619u) ^ std::uint8_t(*p);
    laidOutHash_ = hash;
    textX_ = textY_ = 0;
    place();
    laidOutBox_[0] = boxWidth;
    laidOutBox_[1] = boxHeight;
    laidOutKind_ = alignmentKind;
}

// Without a box the text stays at the origin.
void GuiLabel::place() {
    if (boxWidth == 0 && boxHeight == 0) return;
    textX_ = textY_ = 0;
    alignText(std::int32_t(alignmentKind), boxWidth, boxHeight);
}

void GuiLabel::alignText(std::int32_t type, std::int32_t width, std::int32_t height) {
    if (width == 0 && height == 0) return;
    // Wide enough for any box a resource gives (its words are read as they stand).
    const std::int64_t w = width, h = height;
    const std::int64_t lineH = text_.lineHeightOverride != 0 ? text_.lineHeightOverride : std::int64_t(text_.nominalHeight());
    const std::int64_t textW = std::int64_t(text_.fontState().widest);
    switch (type) {
    case 1: textX_ = 0.0f, textY_ = float((h - lineH) / 2); break;
    case 2: textX_ = float((w - textW) / 2), textY_ = float((h - lineH) / 2 + lineH); break;
    case 3: textX_ = float((w - textW) / 2), textY_ = 0.0f; break;
    case 4: {
        // Truncated toward zero as a whole number; a scale that is not a number leaves 0.
        const float right = float(w) - float(textW) * scaleX;
        textX_ = right > -1.0e9f ? float(std::int32_t(std::min(right, 1.0e9f))) : 0.0f;
        textY_ = float((h - lineH) / 2);
        break;
    }
    case 5: textX_ = float((w - textW) / 2), textY_ = float((h - lineH) / 2); break;
    default: break;
    }
    alignmentKind = std::uint32_t(type);
    boxWidth = width;
    boxHeight = height;
}

void GuiLabel::setTextData(const char* text, bool fromTextTable) {
    textId = text;
    text_.textFlags = std::uint16_t(fromTextTable ? text_.textFlags | 0x2 : text_.textFlags & ~0x2);
}

void GuiLabel::setFont(const GuiFont* font, std::int32_t lineHeight, std::int32_t lineHeightOverride,
                       std::int32_t charsPerLine, std::int32_t lineMode, const GuiString* value) {
    boundFont_ = font;
    text_.setFont(font);
    // The GUI fonts carry no outline texture.
    text_.textFlags = std::uint16_t(text_.textFlags & ~0x10);
    text_.setColumns(charsPerLine, lineMode);
    text_.lineHeight = std::int16_t(lineHeight);
    text_.lineHeightOverride = std::int16_t(lineHeightOverride);
    flags |= kObjectDirty;
    if (value) setTextFromString(*value);
}

bool GuiLabel::ensureLayout() {
    const GuiFont* font = this->font();
    if (!font) return false;
    // A screen may write a new text into the same buffer: the bytes are compared by hash.
    std::uint32_t hash = 0x811C9DC5u;
    for (const char* p = textId; p && *p; ++p) hash = (hash * 16777619u) ^ std::uint8_t(*p);
    if (textId != laidOut_ || font != laidOutFont_ || hash != laidOutHash_ || boxWidth != laidOutBox_[0] ||
        boxHeight != laidOutBox_[1] || alignmentKind != laidOutKind_ || wrapWidth() != laidOutWrap_)
        layOut(*font);
    return true;
}

void GuiLabel::setTextFromString(const GuiString& string) { setTextData(string.text(), string.isResolved()); }

void GuiLabel::setTextOption20(bool on) {
    textOptions = on ? textOptions | GuiPrimitiveText::kDrawSwitch : textOptions & ~std::uint32_t(GuiPrimitiveText::kDrawSwitch);
    text_.textFlags = std::uint16_t(on ? text_.textFlags | GuiPrimitiveText::kDrawSwitch
                                       : text_.textFlags & ~GuiPrimitiveText::kDrawSwitch);
}

// The text is not in the tree: only it is refreshed.
void GuiLabel::refreshFont() { text_.refreshFont(); }

void GuiLabel::draw(int layer) {
    // A label without a font of its own draws as any other object.
    const GuiFont* font = this->font();
    if (!font) return GuiComponent::draw(layer);
    // Unlike other objects a text label is drawn at alpha 0 too (its text takes the alpha).
    if (drawLayer != layer || (flags & kObjectHidden)) return;
    drawBeforeChildren(0);
    for (GuiActionObject* child = getFirstChild(); child != nullptr; child = child->getNextSibling())
        child->draw(layer);
    ensureLayout();
    if (!textId || !*textId) return;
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


void GuiTextLabel::setText(const char* text) {
    if (text == nullptr) text = "";  // null is the empty text, not a text to read
    if (value_.isOwned()) {
        const char* shown = value_.text();
        if (shown && std::strcmp(shown, text) == 0) return;
        value_.set(text);
    } else if (value_.isResolved() && text[0] == '$') {
        GuiString resolved;
        resolved.set(text);
        const char* now = value_.text();
        const char* next = resolved.text();
        if (now && next && std::strcmp(now, next) == 0) return;
        value_.swap(resolved);
    } else {
        value_.set(text);
    }
    setTextFromString(value_);
}

GuiTextLabel* newTextLabel(std::int32_t fontSlot, float x, float y) {
    auto* label = new GuiTextLabel();
    label->fontSlot = fontSlot;
    label->position = GuiActionObject::Vector(x, y, 0.0f, 1.0f);
    argbToRgba(0xFFFFFFFFu, label->colors[0]);
    argbToRgba(0xFF000000u, label->colors[1]);
    label->flags |= kObjectDirty;
    return label;
}

}  // namespace vireo::gui
