// Aabb: an axis-aligned box {min; max}.
#pragma once

#include <Kiva/Engine/Common/Math/Vector.h>

namespace Varn::Kiva::Engine::Math {

struct alignas(16) Aabb {
    Vector min;
    Vector max;
};

}  // namespace Varn::Kiva::Engine::Math
