// The field's encounter dial "#encount" on "gr_brast_clock": three arcs sharing 270 degrees of
// the rim in proportion to three values (C from 45 degrees, then B, then A), and a needle whose
// angle follows a value between 0 and their total and whose length follows a level 0..200.
// It is drawn tilted back by 80 degrees under a camera of its own. A total of 0 leaves every
// arc at sweep 0 from 45 degrees and the needle at 135 degrees, the place of value 0.
#pragma once
#include <app/common/gui/core/GuiProduct.h>

#include <Kiva/Engine/Common/Math/Matrix44.h>

#include <cstdint>

namespace vireo::gui {

class GuiComponent;
class GuiPrimitiveArc;
class GuiActionObject;

class GuiEncountGauge : public GuiProduct {
public:
    static constexpr std::int32_t kResource = 45;  // "gr_brast_clock"
    static constexpr std::int32_t kAlarmSound = 137;
    GuiEncountGauge();
    // setUp: two values the gauge does not read, then a, b, c, level and the needle value.
    void build(const std::int32_t setUp[7]);
    // The three arc values and the needle length level; one update of time step 0 follows.
    void setSegments(std::int32_t a, std::int32_t b, std::int32_t c, std::int32_t level);
    // Clamped to 0..total.
    void setNeedle(std::int32_t value);
    // Clamped to 0..200.
    void setNeedleLength(std::int32_t level);
    // The matrix the draw hands the render context for the current screen size.
    Varn::Kiva::Engine::Math::Matrix44 drawTransform() const;

    void draw(std::int32_t pass) override;
    void close(bool immediate) override;
    void updateOpening(float ms) override;

    std::int32_t total() const { return total_; }
    GuiPrimitiveArc* arc(std::int32_t index) const { return index >= 0 && index < 3 ? arcs_[index] : nullptr; }
    GuiActionObject* needle() const { return needle_; }
    GuiActionObject* needleTip() const { return tip_; }
    GuiActionObject* needleShaft() const { return shaft_; }

    // What the manager was last given, kept for its queries.
    const std::int32_t* setUpValues() const { return setUp_; }
    const std::int32_t* values() const { return values_; }
    void setValues(const std::int32_t values[4]);
    void flash() { ++flashes_; }
    std::int32_t flashCount() const { return flashes_; }

private:
    GuiPrimitiveArc* arcs_[3] = {};
    GuiActionObject* needle_ = nullptr;
    GuiComponent* front_ = nullptr;
    GuiActionObject* tip_ = nullptr;
    GuiActionObject* shaft_ = nullptr;
    GuiActionObject* spare_ = nullptr;
    std::int32_t total_ = 0;
    std::int32_t setUp_[7] = {};
    std::int32_t values_[4] = {};
    std::int32_t flashes_ = 0;
};

}  // namespace vireo::gui
