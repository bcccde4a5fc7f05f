// The small window "#SnsNickanme" that shows the player's (or a poster's) nickname under the
// title "$f_sns_43"; the highlight marks a nickname that is the player's own. It takes no
// focus. GUI thread, under the manager's lock.
#pragma once
#include <app/common/gui/core/GuiProduct.h>

#include <cstdint>

namespace vireo::gui {
class GuiTextLabel;
}

namespace vireo::gui::tarka::common {

class SnsNicknameWindow : public GuiProduct {
public:
    static constexpr std::int32_t kPart = 1949, kWindowPart = 1950, kLabelPart = 1954;
    static constexpr std::uint32_t kHighlightText = 0xffffdcffu, kHighlightTint = 0xffc860c0u, kPlain = 0xffffffffu;

    // Built and registered closed; its opener opens it.
    SnsNicknameWindow();
    ~SnsNicknameWindow() override;

    // The text as it stands (never looked up in the text tables), cut at a whole character
    // within 127 bytes.
    void setText(const char* text);
    void setHighlight(bool on);

    GuiTextLabel* label() const { return label_; }

private:
    GuiTextLabel* label_ = nullptr;  // owned through the tree
    char text_[128] = {};
};

}  // namespace vireo::gui::tarka::common
