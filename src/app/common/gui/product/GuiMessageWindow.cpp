/*
 * Shows a message box with optional choices, both taken from one string. setText() only splits the
 * string and marks the labels dirty; the next draw() measures the text and builds the labels.
 * update() scales the box for large fonts, tracks state changes and runs the display time.
 * onInput() records the answer in selected_ and kWindowDecided, which isFinished() hands to the
 * owner; it does not close the window itself.
 */
#include <app/common/gui/product/GuiMessageWindow.h>

#include <app/common/gui/GuiFont.h>
#include <app/common/gui/GuiManager.h>
#include <app/common/gui/component/GuiComponent.h>
#include <app/common/gui/util/GuiGeometryUtil.h>
#include <app/common/io/Hid.h>

#include <algorithm>

namespace vireo::gui {
namespace {

// The box in pixels: a column is one full-width glyph, a row one line of text.
constexpr float kColumnPixels = 16.0f;
constexpr float kRowPixels = 26.0f;
// Share of the screen that placed boxes keep to; the rest is split evenly between both sides, so a
// screen 1280 wide has margins of 96.
constexpr float kCentralShare = 0.85f;

}  // namespace

GuiMessageWindow::GuiMessageWindow(const char* name, const char* text, std::int32_t x, std::int32_t y,
                                   std::int32_t width, std::int32_t height, std::uint32_t option)
    : GuiProduct(name), x_(x), y_(y), width_(width), height_(height), option_(option) {
    auto* root = new GuiFrame();
    root->position.x = float(x);
    root->position.y = float(y);
    setRoot(root);
    setText(text);
}

// The first part is the message and each "|" starts a choice: "Quit?|Yes|No" gives the message
// "Quit?" and two choices. Null counts as empty text.
void GuiMessageWindow::setText(const char* text) {
    text_ = text ? text : "";
    message_.clear();
    choices_.clear();
    enabled_.clear();
    std::string* part = &message_;
    bool inSpan = false;  // 0x05 opens and closes a control span, whose "|" is its own
    for (char c : text_) {
        if (c == 0x05) inSpan = !inSpan;
        if (c == '|' && !inSpan) {
            choices_.emplace_back();
            // enabled_ grows together with choices_, since the same index is used for both.
            enabled_.push_back(1);
            // The pointer is taken anew after each emplace_back(), because a growing vector may
            // move its strings and leave an old pointer dangling.
            part = &choices_.back();
            continue;
        }
        part->push_back(c);
    }
    if (choices_.empty())
        windowFlags &= ~kWindowChoices;
    else
        windowFlags |= kWindowChoices;
    cursor_ = 0;
    labelsDirty_ = true;
}

void GuiMessageWindow::draw(std::int32_t pass) {
    // Layout comes before colouring, because the colours are written into the labels that layout
    // creates.
    if (labelsDirty_) layOutLabels();
    refreshChoiceColours();
    GuiProduct::draw(pass);
}

void GuiMessageWindow::layOutLabels() {
    labelsDirty_ = false;
    GuiComponent* root = getRoot();
    GuiManager* manager = getGuiManager();
    if (!root || !manager) return;
    // The old labels go with their texts.
    auto drop = [](GuiTextLabel* label) {
        if (!label) return;
        // Taken out of the tree before deletion, so the root does not keep a pointer to a freed
        // label.
        label->detach();
        delete label;
    };
    for (GuiTextLabel* label : choiceLabels_) drop(label);
    choiceLabels_.clear();
    drop(messageLabel_);
    messageLabel_ = nullptr;

    const GuiFont& font = manager->getFont(1);
    // A line takes the font cell plus 8: a cell of 24 gives a pitch of 32. A message 64 high with
    // two choices is then 128 high and counts as 4 lines.
    const std::int32_t size = std::int32_t(font.cell), pitch = size + 8;
    auto widthOf = [&](const std::string& text) { return GuiFont::textWidth(font, size, text.c_str(), true, 0); };
    const std::int32_t messageWidth = widthOf(message_);
    std::int32_t widest = messageWidth, widestChoice = 0;
    for (const std::string& choice : choices_) widestChoice = std::max(widestChoice, widthOf(choice));
    widest = std::max(widest, widestChoice);
    const std::int32_t messageHeight = message_.empty() ? 0 : GuiFont::textHeight(font, size, message_.c_str(), 0);
    const std::int32_t height = messageHeight + pitch * choiceCount();
    const std::int32_t lines = pitch > 0 ? height / pitch : 0;
    std::int32_t width = widest + 2 * kMarginX;
    const std::int32_t windowHeight = height + 2 * kMarginY - 8;
    // A tall window of several lines is widened; a narrow one is widened to the least width
    // with its message centred.
    if (lines >= 2 && windowHeight > 0 && float(width) / float(windowHeight) < 1.6f) width += 2 * kMarginX;
    bool centred = false;
    // This test comes after the widening above, so a box that reaches kLeastWidth that way keeps
    // its message at the left margin.
    if (width < kLeastWidth) {
        width = kLeastWidth;
        centred = true;
    }
    // update() reads these measured sizes to limit the large font scale.
    textWidth_ = width;
    textHeight_ = windowHeight;

    auto label = [&](const std::string& text, float x, float y) {
        auto* l = new GuiTextLabel();
        l->textId = text.c_str();
        l->position = GuiActionObject::Vector{x, y, 0.0f, 1.0f};
        argbToRgba(kNormalColours[0], l->colors[0]);
        argbToRgba(kNormalColours[1], l->colors[1]);
        l->flags |= kObjectDirty;
        root->appendChild(l);
        return l;
    };
    messageLabel_ = label(message_, float(centred ? (width - messageWidth) >> 1 : kMarginX), float(kMarginY));
    float y = float(messageHeight + kMarginY);
    // The choices share one left edge, set so that the widest is centred: with width 400 and a
    // widest choice of 100 they start at 150.
    const float x = float((width - widestChoice) >> 1);
    for (const std::string& choice : choices_) {
        choiceLabels_.push_back(label(choice, x, y));
        y += float(GuiFont::textHeight(font, size, choice.c_str(), 0));
    }
}

void GuiMessageWindow::refreshChoiceColours() {
    for (std::size_t i = 0; i < choiceLabels_.size(); ++i) {
        // Disabled takes precedence over the cursor colour. As this runs on each draw, cursor
        // moves show without a new layout.
        const std::uint32_t* colours = !enabled_[i]                          ? kDisabledColours
                                       : std::int32_t(i) == cursor_ ? kCursorColours
                                                                            : kNormalColours;
        argbToRgba(colours[0], choiceLabels_[i]->colors[0]);
        argbToRgba(colours[1], choiceLabels_[i]->colors[1]);
    }
}

// Places the box by its size in columns and rows, not by the measured text. A value outside 1 to 4
// leaves that coordinate as it was.
void GuiMessageWindow::setPlacement(std::int32_t horizontal, std::int32_t vertical) {
    placementH_ = horizontal;
    placementV_ = vertical;
    GuiComponent* root = getRoot();
    if (!root) return;
    const float screenW = float(util::getScreenWidth()), screenH = float(util::getScreenHeight());
    // A width_ of 20 gives 320 pixels, which case 1 puts at x 480 on a screen 1280 wide.
    const float boxW = float(width_) * kColumnPixels, boxH = float(height_) * kRowPixels;
    const float marginW = screenW * (1.0f - kCentralShare) * 0.5f, marginH = screenH * (1.0f - kCentralShare) * 0.5f;
    switch (horizontal) {
    case 1: root->position.x = (screenW - boxW) * 0.5f; break;
    case 2: root->position.x = marginW; break;
    case 3: root->position.x = screenW - marginW - boxW; break;
    case 4: root->position.x = 870.0f - boxW * 0.5f; break;
    default: break;
    }
    switch (vertical) {
    case 1: root->position.y = (screenH - boxH) * 0.5f; break;
    case 2: root->position.y = marginH; break;
    case 3: root->position.y = screenH - marginH - boxH; break;
    case 4: root->position.y = screenH - marginH - boxH - 16.0f; break;
    default: break;
    }
    root->flags |= kObjectDirty;
}

// In kModeDecideOrCancel this reports the decision; with clear set the flag is used up, so the
// next call gives false and onInput() accepts a new answer. In other modes only the window state
// counts.
bool GuiMessageWindow::isFinished(bool clear) {
    if (option_ == kModeDecideOrCancel) {
        const bool decided = (windowFlags & kWindowDecided) != 0;
        if (clear) windowFlags &= ~kWindowDecided;
        return decided;
    }
    return stateByte() == kClosing || stateByte() == kClosed;
}

bool GuiMessageWindow::isScaled() const {
    GuiManager* manager = getGuiManager();
    return manager && manager->isLargeFont() && !(windowFlags & kWindowUnscaled);
}

void GuiMessageWindow::update(float ms) {
    if (GuiComponent* root = getRoot()) {
        float scale = 1.0f;
        if (isScaled()) {
            scale = kLargeScale;
            // Limits the scaled text to 1088 by 612. A height of 510 allows at most 1.2, and a
            // width of 1360 brings the scale down to 0.8. Sizes of 0 are skipped, which avoids a
            // division by zero.
            if (textWidth_ > 0) scale = std::min(scale, 1088.0f / float(textWidth_));
            if (textHeight_ > 0) scale = std::min(scale, 612.0f / float(textHeight_));
        }
        // The root is marked dirty only when the scale really changes.
        if (root->scaleX != scale || root->scaleY != scale) {
            root->scaleX = root->scaleY = scale;
            root->flags |= kObjectDirty;
        }
    }
    GuiProduct::update(ms);
    onStateChanged(&seenState_, this);
    seenState_ = stateByte();
    // A display time ends the window by itself once it has counted down while open.
    if (displayTime_ > 0.0f && isActive()) {
        // Counts in the unit of ms: 100 left with steps of 33 ends on the fourth update. Resetting
        // to 0 keeps the block from running again.
        displayTime_ -= ms;
        if (displayTime_ <= 0.0f) {
            displayTime_ = 0.0f;
            setFlags(kFlagAutoDestroy, true);
            close(false);
        }
    }
}

bool GuiMessageWindow::canTakeInput() {
    return option_ != kModeTextOnly && (flags() & kFlagInput) && GuiProduct::canTakeInput();
}

void GuiMessageWindow::moveCursor(std::int32_t step) {
    const std::int32_t n = choiceCount();
    for (std::int32_t tries = 1; tries <= n; ++tries) {
        // Wraps at both ends and passes over disabled choices; adding n keeps the result from
        // being negative. With three choices, cursor 0 and step -1 give 2. The last try is the
        // current choice itself, and with no choices the loop does not run.
        const std::int32_t next = ((cursor_ + step * tries) % n + n) % n;
        if (isChoiceEnabled(next)) {
            cursor_ = next;
            getGuiManager()->playSE(5);
            return;
        }
    }
}

void GuiMessageWindow::onInput(std::uint32_t hidId, GuiProduct*) {
    io::Hid* hid = io::getHid();
    io::PadState* pad = hid && hidId >= kFirstPadHidId ? hid->pads[hidId - kFirstPadHidId] : nullptr;
    if (!pad) return;
    GuiManager* manager = getGuiManager();
    const std::uint32_t pressed = manager->maskInput(pad->pressed);
    const std::uint32_t moves = manager->maskInput(pad->repeated);
    if (choiceCount() > 0) {
        if (moves & io::pad::kLeftButtonUp) moveCursor(-1);
        if (moves & io::pad::kLeftButtonDown) moveCursor(1);
    }
    // Other modes can move the cursor but never decide. After a decision, further presses are
    // ignored until isFinished(true) clears the flag.
    if (option_ != kModeDecideOrCancel || (windowFlags & kWindowDecided)) return;
    if (pressed & io::confirmButtonMask) {
        // Confirming a disabled choice is ignored without a sound.
        if (choiceCount() > 0 && (cursor_ < 0 || cursor_ >= choiceCount() || !isChoiceEnabled(cursor_))) return;
        // Without choices a confirm reports 0, while cancel reports -1, so the owner can tell them
        // apart.
        selected_ = choiceCount() > 0 ? cursor_ : 0;
        windowFlags |= kWindowDecided;
        manager->playSE(4);
    } else if (pressed & io::cancelButtonMask) {
        selected_ = -1;
        windowFlags |= kWindowDecided;
        manager->playSE(3);
    }
}

}  // namespace vireo::gui
