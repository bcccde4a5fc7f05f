// Three small field overlays. The refusal notice "#FldANG": what the player cannot do here
// (0 weapon, 2 treasure, 3 mascot, else act), built from "gr_act_lock" when it is loaded, else
// as a text on the "gr_btlparts01" plate 1365; it stays its time once active, then closes and
// goes. The fake icon: the busy loop of "gr_load360", updated while the GUI is paused and kept
// when all screens go; still opening, it closes with its animation. The field item window
// "#FldItem": parts 1559 of "gr_mainmenu" at the lower right with an item's name and a
// two-digit count; without that resource its setters write nothing.
#pragma once
#include <app/common/gui/core/GuiProduct.h>
#include <app/common/gui/text/GuiString.h>

#include <cstdint>

namespace vireo::gui {

class GuiFieldActionNG : public GuiProduct {
public:
    static constexpr std::int32_t kLockResource = 39;  // "gr_act_lock"
    static constexpr std::int32_t kTextResource = 19;  // "gr_btlparts01"
    GuiFieldActionNG();
    void build(std::int32_t type, std::int32_t milliseconds);
    void updateOpening(float ms) override;
    void updateActive(float ms) override;
    std::int32_t getKind() const { return type_; }
    // The display time the manager was given.
    std::int32_t getValue() const { return given_; }
    float displayTime() const { return float(display_); }
    bool isTextForm() const { return textForm_; }
    // The text of the type in the text form.
    static const char* typeText(std::int32_t type);

private:
    GuiString text_;
    float elapsed_ = 0.0f;
    std::int32_t display_ = 0;
    std::int32_t given_ = 0;
    std::int32_t type_ = 0;
    bool textForm_ = false;
};

class GuiFakeIcon : public GuiProduct {
public:
    static constexpr std::int32_t kResource = 37;  // "gr_load360"
    GuiFakeIcon();
    GuiProduct* getAccessor(std::int32_t slot) override { return slot == kAccessFakeIcon ? this : nullptr; }
    void build();
    void close(bool immediate) override;
};

class GuiFieldItemMenu : public GuiProduct {
public:
    static constexpr std::int32_t kResource = 26;  // "gr_mainmenu"
    GuiFieldItemMenu();
    void build();
    void setItemName(const FixedName& textId);
    void setItemCount(std::int32_t count);
    const FixedName& getItem() const { return item_; }
    const char* countText() const { return count_; }
    const GuiString& itemText() const { return text_; }

private:
    GuiString text_;
    FixedName item_{};
    char count_[16] = {};
};

}  // namespace vireo::gui
