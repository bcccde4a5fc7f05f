// A gauge turns a number into the length of a bar that belongs to the screen's art: it scales
// the bar object (a rectangle, scroll or nine-grid primitive, or a component whose chain of
// first children holds one) by shown / maximum and moves the shown value toward the target,
// easing half the rest per update, or, stepped, holding a drop for a delay and then falling
// a share of the maximum per update (a rise jumps). It draws nothing itself. Its tick marks
// stand in a container under a parent the owner gives; the parent must outlive the gauge's
// use of them. GUI thread.
#pragma once
#include <app/common/gui/component/GuiComponent.h>

#include <cstdint>

namespace vireo::gui {

class GuiGauge : public GuiComponent {
public:
    GuiGauge* asGauge() override { return this; }
    static constexpr std::uint32_t kStepped = 0x1;
    static constexpr std::int32_t kTickPart = 2147;  // of "gr_btl_bar01"
    static constexpr std::int32_t kBattleBarSlot = 50;

    // A null bar gives a gauge that keeps its values and changes nothing on screen.
    GuiGauge(std::int32_t mode, GuiActionObject* bar, std::int32_t edgeMargin = 0);
    void update(float ms) override;
    void setValue(float value, bool immediate);
    // A maximum of 0 or less hides the bar; a later one shows it again.
    void setMaximum(std::int32_t maximum);
    void applyValue(float dt);
    // About one tick every 500 units, from part 2147 of the battle bars; none without them.
    void buildTicks(GuiActionObject* parent);
    void removeTicks();

    // Stepped drops: delay in milliseconds before a drop starts, and the share of the maximum
    // it falls per update.
    void setLagMode(float delayMs, float ratio);
    bool isLagMode() const { return (gaugeFlags & kStepped) != 0; }
    std::int32_t getValue() const { return shown < 0.0f ? 0 : std::int32_t(shown); }
    std::int32_t getTarget() const { return std::int32_t(target); }
    std::int32_t getMax() const { return maximum; }

    float shown = -1.0f;  // below 0 counts as 0
    float target = 0.0f;
    std::int32_t maximum = 0;
    GuiPrimitive* barView = nullptr;        // the primitive found in the bar
    GuiActionObject* barObject = nullptr;  // the bar given; its horizontal scale is set
    bool barIsNineGrid = false;
    std::int32_t barLength = 1;
    std::int32_t edgeMargin = 0;
    float scaleRange = 1.0f;
    GuiActionObject* tickContainer = nullptr;
    std::int32_t mode = 0;  // 1: a second drop during the delay first snaps to the first
    std::int32_t delayCounter = 0;
    std::int32_t delayTime = 0;
    float stepRatio = 0.01f;
    std::uint32_t gaugeFlags = 0;
};

}  // namespace vireo::gui
