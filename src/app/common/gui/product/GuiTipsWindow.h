// The tips window "#TipsWin": it keeps the tips name it was made for and closes when the
// player confirms or cancels (pad 0, while it is the active focus screen). The social-network
// rule window is a tips window made with 1; the shared rule flag is 0 from the moment one is
// built and 1 once one has closed confirmed. The tips pages and their drawing are not built.
#pragma once
#include <app/common/gui/GuiProduct.h>

#include <cstdint>

namespace vireo::gui {

class GuiTipsWindow : public GuiProduct, private GuiProduct::HidListener {
public:
    explicit GuiTipsWindow(const char* tipsName);
    void update(float ms) override;
    const FixedName& tipsName() const { return tipsName_; }
    // Confirmed (true) or cancelled, as the pad does it.
    void answer(bool confirmed);
    bool isConfirmed() const { return confirmed_; }

protected:
    virtual void onClosedConfirmed() {}

private:
    void onInput(std::uint32_t hidId, GuiProduct* product) override;

    FixedName tipsName_;
    bool confirmed_ = false;
    bool answered_ = false;
    std::uint8_t seenState_ = kConstructed;
};

class GuiSnsRuleWindow : public GuiTipsWindow {
public:
    explicit GuiSnsRuleWindow(std::int32_t value);
    std::int32_t value() const { return value_; }
    static std::int32_t ruleConfirmed;

private:
    void onClosedConfirmed() override { ruleConfirmed = 1; }
    std::int32_t value_;
};

}  // namespace vireo::gui
