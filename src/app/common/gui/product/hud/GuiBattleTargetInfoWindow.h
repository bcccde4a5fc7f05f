// The target information window "#TargetInfo": the label "$target", the targeted enemy's name
// with her letter, a front and a trailing HP gauge, a break bar that stretches and speeds up as
// her break rises and flashes when break is gained, her status icons and a target mark. Built
// from the battle parts (2630 the break bar, 888 the HP frame, 970 the mark); missing parts
// leave their pieces out. The battle steers it through the facade; during update it reads the
// target's break state from the battle's value source.
#pragma once
#include <app/common/gui/product/hud/GuiFieldHud.h>
#include <app/common/gui/text/GuiString.h>

#include <cstdint>

namespace vireo::gui {

class GuiActionObject;
class GuiFontLabel;
class GuiGauge;
class GuiLabel;
class GuiResourceProvider;

class GuiBattleTargetInfoWindow : public GuiHudScreen {
public:
    static constexpr std::int32_t kAccessor = 3;
    static constexpr std::int32_t kBreakBarParts = 2630, kHpFrameParts = 888, kMarkParts = 970;
    static constexpr std::int32_t kStripCount = 3;
    static constexpr std::size_t kNameSize = 64;
    static constexpr float kStatusIconY = 12.0f;  // the status icons' row under the HP bars

    // The window's input listener: it takes nothing from the pad.
    class HidListener final : public GuiProduct::HidListener {
    public:
        void onInput(std::uint32_t, GuiProduct*) override {}
    };
    static HidListener& hidListener();

    // Builds from resources[0] (the others are kept, unused), registered closed.
    GuiBattleTargetInfoWindow(std::int32_t userData, GuiResourceProvider* const resources[4]);
    // While active with its listener; it is never focusable, so no key reaches it.
    bool canTakeInput() override { return getListener() != nullptr && (flags() & kFlagActive) != 0; }
    GuiProduct* getAccessor(std::int32_t slot) override { return slot == kAccessor ? this : nullptr; }
    GuiResourceProvider* resource(std::int32_t i) const { return i >= 0 && i < 4 ? resources_[i] : nullptr; }
    std::int32_t userData() const { return userData_; }

    // -1 hides the name only. Another live target is kept and her break bar starts over.
    void setTarget(std::int32_t handle);
    std::int32_t getTarget() const { return target_; }
    bool isNameHidden() const { return nameHidden_; }
    const char* nameText() const { return name_; }
    // The front gauge takes the value at once; the trailing one follows (at once on request).
    void setHp(std::int32_t value, bool immediate);
    // Both maxima; the trailing gauge first takes the kept value again at once.
    void setHpMax(std::int32_t maximum);
    std::int32_t storedHp() const { return storedHp_; }
    GuiGauge* frontGauge() const { return front_; }
    GuiGauge* trailingGauge() const { return trailing_; }
    GuiStatusIconRow& statusIcons() { return status_; }
    void showTargetMark(bool visible);
    GuiActionObject* targetMark() const { return mark_; }
    GuiLabel* nameLabel() const { return nameLabel_; }
    GuiFontLabel* targetLabel() const { return targetLabel_; }
    void setVisible(bool visible);
    // Shows "$target", keeps (x - 120, y + 18, z, 1) and moves the window there; the finger
    // cursor follows while the window is the active screen.
    void setPosition(const Vector& p);
    const Vector& position() const { return position_; }
    // (x - 30, y + 12, z, w + 1) of the kept position while not closed and placed; else zero.
    void getCursorRect(Vector* out) override;
    // The root's position plus (-23, -36, 0, 1).
    Vector getAnchorRect() const;
    void setTargetWord(std::int32_t value) { targetWord_ = value; }
    std::int32_t targetWord() const { return targetWord_; }

    // Nothing at all while the battle is held.
    void update(float ms) override;
    void updateBreakBarShape(float ratio);
    void startBreakFlash(float gain);
    void applyBreakBar(float ms);
    void resetBreakBar();

    GuiActionObject* breakBar() const { return barA_; }
    GuiActionObject* flashBar() const { return barB_; }
    GuiActionObject* strip(std::int32_t k) const { return k >= 0 && k < kStripCount ? strips_[k] : nullptr; }
    float stripHeight() const { return stripHeight_; }
    float stripWidth() const { return stripWidth_; }
    float stripSpeed() const { return stripSpeed_; }
    float flashHeight() const { return flashHeight_; }
    float flashTime() const { return flashTime_; }
    const float* normalColour() const { return normal_; }
    const float* soonColour() const { return soon_; }

private:
    void build();

    std::int32_t userData_;
    GuiResourceProvider* resources_[4] = {};
    std::int32_t target_ = -1;
    Vector position_{0.0f, 0.0f, 0.0f, 0.0f};
    GuiGauge* front_ = nullptr;     // the tree's
    GuiGauge* trailing_ = nullptr;  // the tree's
    std::int32_t storedHp_ = 0;
    GuiLabel* nameLabel_ = nullptr;
    GuiFontLabel* targetLabel_ = nullptr;
    GuiActionObject* mark_ = nullptr;
    GuiActionObject* barA_ = nullptr;
    GuiActionObject* strips_[kStripCount] = {};
    std::int32_t stripCount_ = 0;
    GuiActionObject* barB_ = nullptr;
    GuiStatusIconRow status_;
    char name_[kNameSize] = {};
    bool nameHidden_ = true;
    std::int32_t targetWord_ = 0;
    // "battle_break_bar_adjust" and its three percentages (nothing sets them: 0).
    bool adjust_ = false;
    std::int32_t adjustPercent_[3] = {};
    float stripHeight_ = 0.1f, flashHeight_ = 0.1f, flashTime_ = 0.0f, stripWidth_ = 0.0f, stripSpeed_ = 0.0f;
    float normal_[4] = {1.0f, 1.0f, 1.0f, 1.0f};
    float soon_[4] = {1.0f, 1.0f, 1.0f, 1.0f};
};

}  // namespace vireo::gui
