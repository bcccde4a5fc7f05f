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
    // Derived on demand: the view-projection while dirty bit 2 is set, the inverse-transposed
    // view while bit 0 is set; bit 3 asks the shaders to upload the latter again.
    ::Varn::Kiva::Engine::Math::Matrix44 viewProjection, inverseTransposedView;
    float baseDepthScale = 1.0f;  // the projection's depth scale (row 2, column 2) without offset
    float depthOffset = 0.0f;
};

DrawCamera& CurrentDrawCamera();

namespace DrawCameraBits {
inline constexpr std::uint32_t kInverseView = 1u << 0;
inline constexpr std::uint32_t kProjection = 1u << 1;
inline constexpr std::uint32_t kViewProjection = 1u << 2;
inline constexpr std::uint32_t kUploadInverseView = 1u << 3;
inline constexpr std::uint32_t kDepth = 1u << 4;
}  // namespace DrawCameraBits

const ::Varn::Kiva::Engine::Math::Matrix44& GetViewProjection(DrawCamera& camera);
const ::Varn::Kiva::Engine::Math::Matrix44& GetInverseTransposedView(DrawCamera& camera);
// A new view and projection; the base depth scale is taken from the projection and the
// depth offset starts at 0. Every dirty bit set.
void SetDrawCameraMatrices(DrawCamera& camera, const ::Varn::Kiva::Engine::Math::Matrix44& view,
                           const ::Varn::Kiva::Engine::Math::Matrix44& projection);
// A different offset scales the projection's depth element to (1 + x) x the base and sets
// dirty bits 1, 2 and 4; the current offset changes nothing.
void SetDepthOffset(DrawCamera& camera, float offset);
// Offset 0 for distance 0; else 0.5 (-2 n f d) / ((n + f) z (z + d)) with z minus the view
// distance of the object's translation.
void SetDepthOffsetForDistance(DrawCamera& camera, const ::Varn::Kiva::Engine::Math::Matrix44& object,
                               const ::Varn::Kiva::Engine::Math::Matrix44& view, float nearZ, float farZ,
                               float distance);

}  // namespace Varn::Kiva::Engine::Vfx::Common::Camera
