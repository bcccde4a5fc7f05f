// The screen transform of the GUI and the effects cameras: the perspective of
// makePerspectiveDepth01 with its depth remap z' = 0.5 z + 0.5 w, under the name those
// callers use.
#pragma once
#include <Kiva/Engine/Common/Math/Matrix44.h>

namespace Varn::Kiva::Engine::Math {

inline void makeScreenTransform(Matrix44& out, float fov, float aspect, float nearZ, float farZ) {
    makePerspectiveDepth01(out, fov, aspect, nearZ, farZ);
}

}  // namespace Varn::Kiva::Engine::Math
