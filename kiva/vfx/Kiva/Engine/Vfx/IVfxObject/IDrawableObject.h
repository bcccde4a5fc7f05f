// What the effects engine knows of a drawable: its draw settings (seven bytes of the unit
// data) and whether it draws in screen space.
#pragma once
#include <cstdint>

namespace Varn::Kiva::Engine::Vfx::IVfxObject {

// 0 draw layer value, 1 culling list index, 2 render-state entry, 3 screen space, 4 sort by
// depth (0: fixed order), 5 render flag, 6 sort position from the effect matrix.
struct DrawSettings {
    std::uint8_t bytes[7];
};

class IDrawableObject {
public:
    explicit IDrawableObject(const DrawSettings* settings) : settings_(settings) {}
    virtual ~IDrawableObject() = default;
    virtual std::uint8_t IsScreenSpace() const = 0;
    const DrawSettings* GetDrawSettings() const { return settings_; }

protected:
    const DrawSettings* settings_;  // borrowed from the unit data
};

}  // namespace Varn::Kiva::Engine::Vfx::IVfxObject
