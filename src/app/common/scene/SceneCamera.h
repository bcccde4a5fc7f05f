// What the scene's camera code needs from the layers above it (the engine screen, the debug
// tools, the engine views, the listener, the effect pools). The game installs one object
// (setCameraServices); until then every answer is "absent": a screen of no size, no debug
// pad, no engine camera. Called on the main thread only.
#pragma once
#include <Kiva/Engine/Common/Math/Matrix44.h>
#include <Kiva/Engine/Common/Math/Vector.h>

#include <cstdint>

namespace vireo::scene {

class ISceneCameraServices {
public:
    virtual ~ISceneCameraServices() = default;
    // The engine screen's size in pixels; 0 when there is no screen.
    virtual std::uint32_t screenWidth() { return 0; }
    virtual std::uint32_t screenHeight() { return 0; }
};

// Borrowed until replaced; null restores the absent services.
void setCameraServices(ISceneCameraServices* services);
ISceneCameraServices& cameraServices();

// Maps a point through a view-projection matrix to screen pixels: 0 (out untouched) when the
// point's w is not above 0, else 1 with out = ((x + 1) / 2 width, (1 - y) / 2 height).
std::int32_t projectPoint(float out[2], const Varn::Kiva::Engine::Math::Vector& point,
                          const Varn::Kiva::Engine::Math::Matrix44& viewProjection);

}  // namespace vireo::scene
