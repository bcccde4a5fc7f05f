// The battle HP window's GP gauge: the party's GP as a ring divided into bars with
// separators, the number of full bars as a digit, the preview of what the ability under a
// list's cursor would spend or give back, and the time-stop loop while the world's
// remaining-lifetime clock or the world clock (the battle port's clock stop) stands still. Built from provider 50 ("gr_btl_bar01"); owned by
// the HP window's tree. GUI thread, under the GUI manager's lock.
#pragma once
#include <app/common/effect/ISimpleEffectListener.h>
#include <app/common/gui/component/GuiComponent.h>

#include <cstdint>

namespace vireo::gui::tarka::battle {

// Whether the world's remaining-lifetime clock stands still, as the field answers it; the
// default (no field) says it runs. The port must outlive its setting; null restores the
// default.
class LifetimeClockPort {
public:
    virtual ~LifetimeClockPort() = default;
    virtual bool isLifetimeStopped() { return false; }
};
void setLifetimeClockPort(LifetimeClockPort* port);

class LifeDuration : public GuiFrame, public effect::ISimpleEffectListener {
public:
    static constexpr std::int32_t kProvider = 50;
    static constexpr std::int32_t kRootParts = 1951;
    static constexpr std::int32_t kRingParts = 1969;
    static constexpr std::int32_t kDigitGroupParts = 2172;
    static constexpr std::int32_t kSeparatorParts = 2209;
    static constexpr std::int32_t kMaxBars = 9;
    static constexpr std::uint32_t kTimeStopAction = 53;

    LifeDuration() = default;
    ~LifeDuration() override;
    void update(float ms) override;

    // False ("LifeDuration::create() error! resource not found") without provider 50.
    bool create();
    void setPreview(std::int32_t cost, std::int32_t gain);
    void updateBars();
    void playEnterAction();
    void playLeaveAction();
    void playOpenAction(std::int32_t type, bool flag);
    void playCloseAction(std::int32_t type);

    void onEffectStarted(IEffect*, std::int32_t) override {}
    void onEffectEnded(IEffect*, std::int32_t) override {}
    void onEffectFinished(IEffect*, std::int32_t uid) override {
        if (uid == effect_) effect_ = -1;
    }

    GuiActionObject* root() const { return root_; }
    GuiPrimitiveArc* ring() const { return ring_; }
    GuiPrimitiveArc* costArc(std::int32_t i) const { return i >= 0 && i < 2 ? cost_[i] : nullptr; }
    GuiPrimitiveArc* gainArc(std::int32_t i) const { return i >= 0 && i < 4 ? gain_[i] : nullptr; }
    GuiActionObject* digit(std::int32_t i) const { return i >= 0 && i < 10 ? digits_[i] : nullptr; }
    GuiComponent* separators() const { return separators_; }
    std::int32_t barCount() const { return bars_; }
    std::int32_t shownDigit() const { return shownDigit_; }
    std::int32_t windowType() const { return windowType_; }

private:
    GuiActionObject* root_ = nullptr;  // a child
    GuiPrimitiveArc* ring_ = nullptr;
    GuiPrimitiveArc* cost_[2] = {};
    GuiPrimitiveArc* gain_[4] = {};
    GuiActionObject* costParts_[2] = {};
    GuiActionObject* gainParts_[4] = {};
    GuiActionObject* digitGroup_ = nullptr;
    GuiActionObject* digits_[10] = {};
    GuiComponent* separators_ = nullptr;  // the root's child
    std::int32_t bars_ = 1;
    std::int32_t shownDigit_ = -1;
    bool lastStopped_ = false;
    std::int32_t lastState_ = 5;
    std::int32_t windowType_ = 0;
    std::int32_t effect_ = -1;
};

}  // namespace vireo::gui::tarka::battle
