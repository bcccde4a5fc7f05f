// The GUI's screen geometry: the 1280 x 720 GUI screen and the view-projection under which
// a point (x, y, 0) in GUI pixels lands on pixel (x, y). Any thread.
#pragma once
#include <Kiva/Engine/Common/Math/Matrix44.h>

namespace vireo::gui::util {

constexpr int kGuiScreenWidth = 1280;
constexpr int kGuiScreenHeight = 720;
constexpr float kGuiFieldOfView = 0.61086524f;  // 35 degrees

// Height over width of the GUI screen.
float getScreenAspect();
// The look-at view from the screen's centre at the distance where fovY spans its height,
// times the perspective (near 1, far 65,536) with depth mapped to 0..1.
void makeGuiViewProjection(Varn::Kiva::Engine::Math::Matrix44* out);

}  // namespace vireo::gui::util
