// The system message window as far as the saved windows need it, until the HUD's own window
// comes: it keeps its text, box and option word, its flag word and its placement codes, and
// opens and closes through the base class's actions.
#pragma once
#include <app/common/gui/GuiProduct.h>

#include <string>
#include <vector>

namespace vireo::gui {

class GuiMessageWindow : public GuiProduct {
public:
    static constexpr std::uint32_t kWindowSaveData = 0x20;  // a save-data window, kept in suspend data

    GuiMessageWindow(const char* name, const char* text, std::int32_t x, std::int32_t y, std::int32_t width,
                     std::int32_t height, std::uint32_t option);
    GuiProduct* getAccessor(std::int32_t slot) override { return slot == kAccessMessageWindow ? this : nullptr; }
    void setPlacement(std::int32_t horizontal, std::int32_t vertical) {
        placementH_ = horizontal;
        placementV_ = vertical;
    }

    // The text splits into the message and its choices at each "|" outside 0x05 spans; every
    // choice starts enabled.
    void setText(const char* text);
    const std::string& message() const { return message_; }
    std::int32_t choiceCount() const { return std::int32_t(choices_.size()); }
    const std::string& choice(std::int32_t i) const { return choices_[std::size_t(i)]; }
    bool isChoiceEnabled(std::int32_t i) const { return enabled_[std::size_t(i)] != 0; }
    void setChoiceEnabled(std::int32_t i, bool on) {
        if (i >= 0 && i < choiceCount()) enabled_[std::size_t(i)] = on ? 1 : 0;
    }

    const std::string& text() const { return text_; }
    std::int32_t x() const { return x_; }
    std::int32_t y() const { return y_; }
    std::int32_t width() const { return width_; }
    std::int32_t height() const { return height_; }
    std::uint32_t option() const { return option_; }
    std::int32_t placementH() const { return placementH_; }
    std::int32_t placementV() const { return placementV_; }
    std::uint32_t windowFlags = 0;

private:
    std::string text_;
    std::string message_;
    std::vector<std::string> choices_;
    std::vector<std::uint8_t> enabled_;
    std::int32_t x_, y_, width_, height_;
    std::uint32_t option_;
    std::int32_t placementH_ = 0;
    std::int32_t placementV_ = 0;
};

}  // namespace vireo::gui
