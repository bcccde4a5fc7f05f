// The currency plate "#DovinPlate" in the lower right: the player's money, or a text its
// caller gives (a "$" id or a literal, resolved with the text flag). It never takes the focus
// and destroys itself once closed. The label is written on the first update after the plate
// is made, and again on the first update after its text is replaced; money that changes while
// the plate stands is not redrawn until a new plate is made.
#pragma once
#include <app/common/gui/core/GuiProduct.h>
#include <app/common/gui/util/GuiButtonUtil.h>
#include <app/common/gui/product/tarka/field/FieldButtonInput.h>

#include <cstdint>
#include <string>

namespace vireo::gui {
class GuiLabel;
}

namespace vireo::gui::tarka::field {

class DovinPlate : public GuiProduct, public IButtonEvent {
public:
    static constexpr std::int32_t kScreenKind = 23;
    static constexpr std::int32_t kResource = 19;  // "gr_btlparts01"
    static constexpr float kX = 880.0f, kY = 620.0f;
    struct StyleParts {
        std::int32_t plate, amountLabel;
    };
    // The parts of styles 0-2; any other style is reported and taken as 0.
    static StyleParts styleParts(std::int32_t style);

    // Builds and queues itself with the GUI manager (closed until opened).
    DovinPlate(GuiProduct* owner, std::int32_t style, const char* text, std::int32_t textFlag);
    ~DovinPlate() override;
    void update(float ms) override;

    // A new text (null: the money again); when it differs the next update writes the label.
    void setText(const char* text, std::int32_t textFlag);
    std::int32_t style() const { return style_; }
    const std::string& text() const { return text_; }
    std::int32_t textFlag() const { return textFlag_; }
    std::int32_t shownAmount() const { return shownAmount_; }
    // What the amount label shows (null without the label).
    const char* labelText() const;

private:
    void writeAmount(std::int32_t amount);

    FieldButtonListener<DovinPlate, kScreenKind> listener_;
    GuiProduct* owner_;
    GuiLabel* amountLabel_ = nullptr;
    std::int32_t state_ = 0;  // 0 to be written, 1 written
    std::int32_t style_ = 0;
    std::int32_t shownAmount_ = 0;
    std::string text_;
    std::int32_t textFlag_ = 0;
    std::string shown_;
    std::uint8_t lastState_ = 0;
};

}  // namespace vireo::gui::tarka::field
