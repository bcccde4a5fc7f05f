// The second-order spherical-harmonics coefficient block the shaders evaluate, and the probe
// lighting a drawable carries between frames.
#pragma once
#include <Kiva/Engine/Common/Math/Vector.h>

#include <cstdint>

namespace Varn::Kiva::Engine::Dw::Renderer {

// Vectors 0-2: L1 x, y, z and L0 (less the folded L2 term) of red, green and blue; 3-5: L2
// xy, yz, xz and (3z^2 - 1) of red, green and blue; 6: L2 (x^2 - y^2) of red, green, blue.
struct SHCoefficients {
    static constexpr int kVectors = 7;
    static constexpr int kFloats = kVectors * 4;
    ::Varn::Kiva::Engine::Math::Vector v[kVectors];
};

struct SHState {
    std::int32_t lastCell = -1;  // where the next lookup starts; negative: none
    SHCoefficients coefficients;
    float dominantColour[4] = {0, 0, 0, 1};
    float dominantDirection[4] = {0, 0, 0, 1};
};

}  // namespace Varn::Kiva::Engine::Dw::Renderer
