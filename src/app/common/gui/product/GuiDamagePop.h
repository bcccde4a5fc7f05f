// A damage number over a battle character: the record it was made with, its position (or the
// scene object it follows) and the three resources it draws from. It keeps them and opens
// and closes through the screen base; its drawing is not built yet.
#pragma once
#include <app/common/gui/product/GuiFieldHud.h>
#include <Kiva/Engine/Common/Math/Matrix44.h>

#include <cstdint>

namespace vireo::gui {

// The eight words of a damage number: object handle, value, value again, 0, style (low 8
// bits), 0, flag bits (low 16 bits), anchor (not 0: the number follows the object).
struct DamagePopInfo {
    std::int32_t object = -1;
    std::int32_t value = 0;
    std::int32_t value2 = 0;
    std::int32_t reserved = 0;
    std::uint32_t styleWord = 0;
    std::uint32_t zeroWord = 0;
    std::uint32_t flagWord = 0;
    std::int32_t anchor = 0;
};

class GuiDamagePop : public GuiHudScreen {
public:
    GuiDamagePop(const DamagePopInfo& info, const Vector& position, std::int32_t object)
        : info_(info), position_(position), object_(object) {}
    GuiProduct* getAccessor(std::int32_t slot) override { return slot == kAccessDamagePop ? this : nullptr; }
    const DamagePopInfo& info() const { return info_; }
    const Vector& position() const { return position_; }
    // The position through the camera context (all four lanes), w then 1; the second w too.
    void transformPosition(const Varn::Kiva::Engine::Math::Matrix44& context) {
        Vector out;
        context.transformVector(out, position_);
        out.w = 1.0f;
        position_ = out;
        secondW_ = 1.0f;
    }
    float secondW() const { return secondW_; }
    // -1 for a number at a fixed position.
    std::int32_t object() const { return object_; }
    void setResources(GuiResourceProvider* a, GuiResourceProvider* b, GuiResourceProvider* c) {
        resources_[0] = a;
        resources_[1] = b;
        resources_[2] = c;
    }
    GuiResourceProvider* resource(std::int32_t i) const { return i >= 0 && i < 3 ? resources_[i] : nullptr; }

private:
    DamagePopInfo info_;
    Vector position_;
    std::int32_t object_;
    GuiResourceProvider* resources_[3] = {};
    float secondW_ = 0.0f;
};

}  // namespace vireo::gui
