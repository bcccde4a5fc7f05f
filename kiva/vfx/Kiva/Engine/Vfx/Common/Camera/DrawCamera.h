// The effects renderer's current camera record: the camera the draws of the current screen
// use, with the matrices last handed to the renderer and the dirty bits that tell the shader
// set-up which matrices to upload again (all set when the render-state cache is invalidated).
// Main thread only.
#pragma once
#include <Kiva/Engine/Common/Math/Matrix44.h>

#include <cstdint>

namespace Varn::Kiva::Engine::Vfx::IVfxObject {
class ICamera;
}

namespace Varn::Kiva::Engine::Vfx::Common::Camera {

struct DrawCamera {
    IVfxObject::ICamera* camera = nullptr;  // borrowed; null when no screen is current
    ::Varn::Kiva::Engine::Math::Matrix44 view, projection;
    std::uint32_t dirty = 0;  // 0xFFFFFFFF: everything again
};

DrawCamera& CurrentDrawCamera();

}  // namespace Varn::Kiva::Engine::Vfx::Common::Camera
