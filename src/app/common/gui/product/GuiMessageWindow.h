// The system message window until the HUD's own window comes: it keeps its text split into
// the message and its choices, its box, its options (mode, conversion, layout value, kind),
// its option word, its placement codes and its display time. It opens and closes through the
// base class's actions (an empty root: it is active at once) and reads pad 0 itself: the
// cursor moves over the enabled choices; in mode 4 decide or cancel sets the decided bit and
// the answer (the cursor's choice, or -1 for cancel). Mode 2 shows the text and takes no input.
// It draws its message and choices as text labels of the main font: the message at the
// margins (centred in a window widened to its least width), the choices below it centred on
// the widest, each line the font size + 8 lower; the cursor's choice and disabled choices in
// their own colours. The labels are laid out again at the first draw after a new text.
#pragma once
#include <app/common/gui/GuiProduct.h>

#include <string>
#include <vector>

namespace vireo::gui {

class GuiTextLabel;

class GuiMessageWindow : public GuiProduct, private GuiProduct::HidListener {
public:
    // Bits of the option word.
    static constexpr std::uint32_t kWindowChoices = 0x02;   // the text has choices
    static constexpr std::uint32_t kWindowDecided = 0x08;   // decided in mode 4; the finished test consumes it
    static constexpr std::uint32_t kWindowSaveData = 0x20;  // rebuilt on reload; a save-data window kept in suspend data
    static constexpr std::uint32_t kWindowUnscaled = 0x40;  // not enlarged with the large font
    static constexpr std::uint32_t kWindowMarked = 0x80;
    // Window modes (option 3).
    static constexpr std::uint32_t kModeTextOnly = 2;
    static constexpr std::uint32_t kModeDecideOrCancel = 4;

    // option: the window mode.
    GuiMessageWindow(const char* name, const char* text, std::int32_t x, std::int32_t y, std::int32_t width,
                     std::int32_t height, std::uint32_t option);
    GuiProduct* getAccessor(std::int32_t slot) override { return slot == kAccessMessageWindow ? this : nullptr; }
    void update(float ms) override;
    void draw(std::int32_t pass) override;
    bool canTakeInput() override;

    // Placement codes per axis: horizontal 1 centre, 2 left edge of the central 85 % of the
    // screen, 3 its right edge, 4 centred on x = 870; vertical 1 centre, 2 top of the central
    // 85 %, 3 its bottom, 4 its bottom less 16; other codes keep that axis where it is.
    void setPlacement(std::int32_t horizontal, std::int32_t vertical);

    // The text splits into the message and its choices at each "|" outside 0x05 spans; every
    // choice starts enabled and the cursor on the first.
    void setText(const char* text);
    const std::string& message() const { return message_; }
    std::int32_t choiceCount() const { return std::int32_t(choices_.size()); }
    const std::string& choice(std::int32_t i) const { return choices_[std::size_t(i)]; }
    bool isChoiceEnabled(std::int32_t i) const { return enabled_[std::size_t(i)] != 0; }
    void setChoiceEnabled(std::int32_t i, bool on) {
        if (i >= 0 && i < choiceCount()) enabled_[std::size_t(i)] = on ? 1 : 0;
    }
    // In mode 4 the decided bit (cleared when asked), in other modes closing or closed.
    bool isFinished(bool clear);
    // A decision as the pad makes it: the chosen index, -1 when cancelled.
    void decide(std::int32_t index) {
        selected_ = index;
        windowFlags |= kWindowDecided;
    }
    std::int32_t cursorIndex() const { return cursor_; }
    void setCursorIndex(std::int32_t index) { cursor_ = index; }
    // The answer: the decided choice, -1 for cancel or while undecided.
    std::int32_t selectedIndex() const { return selected_; }
    void setDisplayTime(float ms) { displayTime_ = ms; }
    float displayTime() const { return displayTime_; }
    void setOptions(std::int32_t conversion, std::int32_t layout, std::int32_t kind) {
        conversion_ = conversion;
        layout_ = layout;
        kind_ = kind;
    }
    std::int32_t conversion() const { return conversion_; }
    std::int32_t layout() const { return layout_; }
    std::int32_t windowKind() const { return kind_; }

    const std::string& text() const { return text_; }
    std::int32_t x() const { return x_; }
    std::int32_t y() const { return y_; }
    std::int32_t width() const { return width_; }
    std::int32_t height() const { return height_; }
    std::uint32_t option() const { return option_; }
    std::int32_t placementH() const { return placementH_; }
    std::int32_t placementV() const { return placementV_; }
    std::uint32_t windowFlags = 0;

    // Text colours (0xAARRGGBB, top and bottom) of a normal, cursor and disabled line.
    static constexpr std::uint32_t kNormalColours[2] = {0xFFDCFFFFu, 0xFF80DCDCu};
    static constexpr std::uint32_t kCursorColours[2] = {0xFFFFF0DCu, 0xFFDCA000u};
    static constexpr std::uint32_t kDisabledColours[2] = {0xFFDCDCDCu, 0xFF808080u};
    static constexpr std::int32_t kMarginX = 40, kMarginY = 20, kLeastWidth = 90;
    // With the GUI's large font a window is drawn 4/3 the size (no larger than 1,088 x 612
    // for its texts' size), unless it is unscaled.
    bool isScaled() const;
    static constexpr float kLargeScale = 1.3333334f;
    // The labels as last laid out (null and none before the first draw).
    GuiTextLabel* messageLabel() const { return messageLabel_; }
    GuiTextLabel* choiceLabel(std::int32_t i) const {
        return i >= 0 && std::size_t(i) < choiceLabels_.size() ? choiceLabels_[std::size_t(i)] : nullptr;
    }
    // The size the texts ask for in pixels, from the last lay-out.
    std::int32_t textWindowWidth() const { return textWidth_; }
    std::int32_t textWindowHeight() const { return textHeight_; }

private:
    void layOutLabels();
    void refreshChoiceColours();
    void onInput(std::uint32_t hidId, GuiProduct* product) override;
    void moveCursor(std::int32_t step);

    std::string text_;
    std::string message_;
    std::vector<std::string> choices_;
    std::vector<std::uint8_t> enabled_;
    std::int32_t x_, y_, width_, height_;
    std::uint32_t option_;
    std::int32_t placementH_ = 0;
    std::int32_t placementV_ = 0;
    std::int32_t cursor_ = 0;
    std::int32_t selected_ = -1;
    float displayTime_ = 0.0f;
    std::int32_t conversion_ = 0;
    std::int32_t layout_ = 0;
    std::int32_t kind_ = 0;
    std::uint8_t seenState_ = kConstructed;
    bool labelsDirty_ = true;
    GuiTextLabel* messageLabel_ = nullptr;
    std::vector<GuiTextLabel*> choiceLabels_;
    std::int32_t textWidth_ = 0;
    std::int32_t textHeight_ = 0;
};

}  // namespace vireo::gui
