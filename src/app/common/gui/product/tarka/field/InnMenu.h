// The inn's rest dialog "#InnMenu": the price message ("InnMenuWindow"), the hour to rest until
// with a preview of the hit points resting to it restores, and the money plate. The hours run
// forward from the start hour through midnight up to 6:00. The result is the chosen hour, -2
// for a cancel, -1 while undecided; the script that opened it moves the clock, charges and
// heals. The screen closes itself and puts back the clock, the preview, the HP window and the
// plate on the update after the choice.
#pragma once
#include <app/common/gui/component/GuiComponent.h>
#include <app/common/gui/core/GuiProduct.h>
#include <app/common/gui/product/tarka/field/FieldButtonInput.h>
#include <app/common/gui/util/GuiButtonUtil.h>

#include <cstdint>
#include <string>

namespace vireo::gui {
class GuiLabel;
}

namespace vireo::gui::tarka::field {

// The hour display: parts 2749 of resource 19 with the hour label 2751 and the arrows 2750
// (up) and 2753 (down).
class InnMenuSetTimeFrame : public GuiComponent {
public:
    static constexpr std::int32_t kParts = 2749, kHourLabel = 2751, kUpArrow = 2750, kDownArrow = 2753;
    static constexpr float kDim = 0.25f;
    explicit InnMenuSetTimeFrame(std::int32_t hour);
    // "%02d:00" of the hour and the first HP row's preview of "scm_inn_hp" for it.
    void setHour(std::int32_t hour);
    void setArrowBright(bool bright, bool up);
    void setLargeText(bool on);
    const char* hourText() const { return hourText_; }
    // The arrow's grey level (1 bright, 0.25 dim).
    float arrowLevel(bool up) const { return up ? upLevel_ : downLevel_; }
    GuiLabel* hourLabel() const { return hourLabel_; }

private:
    GuiActionObject* tree_ = nullptr;
    GuiLabel* hourLabel_ = nullptr;
    GuiActionObject* upArrow_ = nullptr;
    GuiActionObject* downArrow_ = nullptr;
    char hourText_[6] = {};
    float upLevel_ = 1.0f, downLevel_ = 1.0f;
};

class InnMenu : public GuiProduct, public IButtonEvent {
public:
    static constexpr std::int32_t kScreenKind = 21;
    static constexpr std::int32_t kPriceEntry = 120;  // "InnPrice"
    static constexpr std::int32_t kDefaultPrice = 2000;
    static constexpr std::int32_t kUndecided = -1, kCancelled = -2;
    static constexpr std::int32_t kLastHour = 6;
    enum State : std::int32_t { kChoosing, kDecided, kDone };

    // Builds (price window, hour frame, clock, HP window, plate) and queues itself.
    InnMenu(GuiProduct* owner, std::int32_t startHour);
    ~InnMenu() override;
    void update(float ms) override;
    void open(bool immediate, bool withInput) override;
    void close(bool immediate) override;
    void onButton1(bool repeated) override;  // up
    void onButton2(bool repeated) override;  // down
    void onButton5() override;               // decide
    void onButton6() override;               // cancel

    std::int32_t startHour() const { return startHour_; }
    std::int32_t cursorHour() const { return cursorHour_; }
    std::int32_t result() const { return result_; }
    std::int32_t state() const { return state_; }
    std::int32_t messageWindowId() const { return messageWindowId_; }
    std::int32_t savedClockMode() const { return savedClockMode_; }
    const std::string& priceText() const { return priceText_; }
    InnMenuSetTimeFrame* timeFrame() const { return timeFrame_; }

private:
    FieldButtonListener<InnMenu, kScreenKind> listener_;
    GuiProduct* owner_;
    InnMenuSetTimeFrame* timeFrame_ = nullptr;
    std::int32_t messageWindowId_ = -1;
    std::int32_t cursorHour_;
    std::int32_t state_ = kChoosing;
    std::int32_t result_ = kUndecided;
    std::int32_t savedClockMode_ = 0;
    // Whether the field menu and the field HP window were up before the inn: they stay up after.
    bool fieldMenuWasUp_ = false;
    bool hpWindowWasUp_ = false;
    std::int32_t startHour_;
    std::string priceText_;
    std::uint8_t lastState_ = 0;
};

}  // namespace vireo::gui::tarka::field
