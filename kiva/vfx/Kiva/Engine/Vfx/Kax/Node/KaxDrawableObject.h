// The drawable of one unit that does not share an effect drawable, and its draw tag. The tag
// sorts by the unit's fixed order or by depth as the draw settings ask and draws the unit; the
// drawable follows the unit's bounds record and the effect's visibility. Queued without the
// draw lock (one unit, one tag); the frame's finish takes it.
#pragma once
#include <Kiva/Engine/Common/Math/Matrix44.h>
#include <Kiva/Engine/Dw/Renderer/DrawTag.h>
#include <Kiva/Engine/Vfx/Kax/Draw/EffectDrawable.h>

#include <cstdint>

namespace Varn::Kiva::Engine::Vfx::Kax::Node {

class KaxDrawableObject;

class KaxDrawTag final : public Dw::Renderer::DrawTag {
public:
    static constexpr std::uint8_t kFixedOrder = 0x2;

    KaxDrawTag(KaxDrawableObject* drawable, const IVfxObject::DrawSettings* settings, std::uint16_t fixedOrder,
               std::uint16_t layer, std::uint8_t flags);
    // Layer from the tag; then the first rule that holds: the fixed-order flag (its order at
    // the largest depth); byte 6 (z / |w| under the view, order -1); byte 4 clear (the fixed
    // order again); byte 3 (z of the sort position plus the effect's 2-D position, order -1);
    // otherwise as byte 6.
    void UpdateSortKey(const Math::Matrix44& view);
    void Draw() override { DrawTagged(); }
    void DrawTagged();
    Math::Vector GetCenter() const override;
    std::uint8_t GetFlags() const { return flags_; }
    std::uint8_t reported = 0;  // DrawUnit's once-only reports

private:
    KaxDrawableObject* drawable_;
    const IVfxObject::DrawSettings* settings_;
    std::uint16_t fixedOrder_;
    std::uint16_t layer_;
    std::uint8_t flags_;
};

class KaxDrawableObject final : public Draw::BaseDrawableObject {
public:
    // Order, layer and fixed order from the unit's instance; the translucent and sort-class
    // bits from the unit's flags (and the effect's sort-class flag).
    explicit KaxDrawableObject(Unit::UnitNode* unit);

    // Visible when the effect is and the unit is to be drawn (unit flag 0x800); then, unless
    // culled, the unit's matrix and world box and the sort position the draw settings ask for.
    void UpdateDrawable() override;
    void QueueDraw(Dw::Renderer::DrawTagQueue* queue) override;
    void QueueDraw(Dw::Renderer::DrawTagQueue* queue, const Math::Matrix44& view);
    Math::Vector GetSortPosition() const override;
    bool FinishFrame() override;
    bool IsDrawPending() override;
    void RefreshTranslucent(bool on);
    void RefreshSortClass(bool on);

    Unit::UnitNode* GetUnit() const { return unit_; }
    KaxDrawTag& GetDrawTag() { return tag_; }
    bool IsVisible() const { return visible_ != 0; }

private:
    Unit::UnitNode* unit_;
    KaxDrawTag tag_;
    std::uint32_t visible_ = 0;
};

}  // namespace Varn::Kiva::Engine::Vfx::Kax::Node
