// The GUI's screen geometry: the 1280 x 720 GUI screen and the view-projection under which
// a point (x, y, 0) in GUI pixels lands on pixel (x, y). Any thread.
#pragma once
#include <cstdint>

#include <Kiva/Engine/Common/Math/Matrix44.h>
#include <Kiva/Engine/Common/Math/Vector.h>

namespace Varn::Kiva::Engine::Dw::RenderInterface {
class Texture;
class VertexShader;
class PixelShader;
}  // namespace Varn::Kiva::Engine::Dw::RenderInterface

namespace vireo::gui::util {

// A translation matrix, and a then b in the engine's row-vector order (a point goes through a
// first).
inline Varn::Kiva::Engine::Math::Matrix44 translation(float x, float y, float z) {
    Varn::Kiva::Engine::Math::Matrix44 m;
    Varn::Kiva::Engine::Math::Matrix44::makeTranslation(m, Varn::Kiva::Engine::Math::Vector(x, y, z, 1.0f));
    return m;
}
inline Varn::Kiva::Engine::Math::Matrix44 then(const Varn::Kiva::Engine::Math::Matrix44& a,
                                              const Varn::Kiva::Engine::Math::Matrix44& b) {
    Varn::Kiva::Engine::Math::Matrix44 out;
    b.multiply(out, a);
    return out;
}

constexpr int kGuiScreenWidth = 1280;
constexpr int kGuiScreenHeight = 720;
constexpr float kGuiFieldOfView = 0.61086524f;  // 35 degrees

// The current GUI screen size, as the display settings hold it (1280 x 720 until set).
int getScreenWidth();
int getScreenHeight();
void setScreenSize(int width, int height);
// The display's brightness factor the configuration writes (1 until set).
float getDisplayBrightness();
void setDisplayBrightness(float factor);
// Height over width of the GUI screen.
float getScreenAspect();
// Pixel point to (2x / width, -2y / height, 0, 1).
Varn::Kiva::Engine::Math::Vector toClipCoords(float x, float y);
// Pixel point to (x - width/2, height/2 - y, 0, 1): halves by integer shift, or as floats.
Varn::Kiva::Engine::Math::Vector toCenteredCoords(float x, float y);
Varn::Kiva::Engine::Math::Vector toCenteredCoordsF(float x, float y);
// The right-handed perspective with clip depth -1..1 (near -1, far 1): the engine's
// perspective with its depth remap undone.
void makePerspective(Varn::Kiva::Engine::Math::Matrix44* out, float fovY, float aspect, float nearZ, float farZ);
// The engine's right-handed perspective with clip depth 0..1 (near 0, far 1).
void makeScreenTransform(Varn::Kiva::Engine::Math::Matrix44* out, float fovY, float aspect, float nearZ, float farZ);
// The look-at view under which a fovY field spans the screen height (aspect: height / width).
void makeGuiView(Varn::Kiva::Engine::Math::Matrix44* out, float aspect, float fovY);
// Screen pixels of a scene object's node (its transform's translation) or of a point, through
// the scene camera: 1, out (x, y, 0, 1); 0 and out untouched for a stale handle, no scene or
// a point behind the camera.
std::int32_t getObjectNodeScreenPos(Varn::Kiva::Engine::Math::Vector* out, std::int32_t handle, std::int32_t node);
// The same for a world point alone: 0 and out untouched without a scene or behind the camera.
std::int32_t getWorldPointScreenPos(Varn::Kiva::Engine::Math::Vector* out, const Varn::Kiva::Engine::Math::Vector& point);
std::int32_t getObjectPointScreenPos(Varn::Kiva::Engine::Math::Vector* out, std::int32_t handle,
                                     const Varn::Kiva::Engine::Math::Vector& point);
// Channels clamped to 0..1; the bytes in memory are R, G, B, A.
std::uint32_t packColor(float r, float g, float b, float a);

// A quad over the whole viewport, drawn straight through the render interface (not the GUI
// batch). Blend modes index the render interface's blend-factor table; null texture and
// shaders take the render interface's defaults.
struct ScreenQuad {
    Varn::Kiva::Engine::Math::Vector color{1.0f, 1.0f, 1.0f, 1.0f};
    Varn::Kiva::Engine::Math::Vector texRect{0.0f, 0.0f, 1.0f, 1.0f};  // left u, top v, right u, bottom v
    std::int32_t cull = 0;  // 0 none, 1 clockwise, 2 counter-clockwise
    std::uint8_t depthTest = 0;
    std::uint8_t alphaBlend = 1;
    std::int32_t sourceBlend = 6;       // source alpha
    std::int32_t destinationBlend = 7;  // inverse source alpha
    std::uint8_t spare = 0;
    Varn::Kiva::Engine::Dw::RenderInterface::Texture* texture = nullptr;
    Varn::Kiva::Engine::Dw::RenderInterface::VertexShader* vertexShader = nullptr;
    Varn::Kiva::Engine::Dw::RenderInterface::PixelShader* pixelShader = nullptr;
};
void drawScreenQuad(const ScreenQuad& quad);
void drawScreenQuadRecord(const ScreenQuad& quad);
// The whole viewport in one colour, alpha blended.
void fillScreen(const Varn::Kiva::Engine::Math::Vector& color);

// The GUI manager's scissor rectangle in GUI pixels, with scissor testing switched on.
void setScissorRect(float left, float top, float right, float bottom);

// Fixed positions of head-up-display parts (z 0, w 1).
Varn::Kiva::Engine::Math::Vector hpWindowMemberOrigin();
Varn::Kiva::Engine::Math::Vector hpWindowRowOrigin(std::int32_t kind);
Varn::Kiva::Engine::Math::Vector talkLogOrigin();
Varn::Kiva::Engine::Math::Vector lifeDurationOrigin();
Varn::Kiva::Engine::Math::Vector lifeDurationOrigin2();
Varn::Kiva::Engine::Math::Vector battleMenuOrigin();
Varn::Kiva::Engine::Math::Vector battleMenuOrigin2();
// The look-at view from the screen's centre at the distance where fovY spans its height,
// times the perspective (near 1, far 65,536) with depth mapped to 0..1.
void makeGuiViewProjection(Varn::Kiva::Engine::Math::Matrix44* out);

}  // namespace vireo::gui::util

namespace vireo::gui {

// A delayed move: time starts at minus the delay and, once it reaches 0, stops at the
// duration. The owner places itself at from + (to - from) * ease(time / duration).
struct GuiMoveTween {
    Varn::Kiva::Engine::Math::Vector to{0.0f, 0.0f, 0.0f, 1.0f};
    Varn::Kiva::Engine::Math::Vector from{0.0f, 0.0f, 0.0f, 1.0f};
    float time = 0.0f;
    float duration = 0.0f;

    void start(const Varn::Kiva::Engine::Math::Vector& from, const Varn::Kiva::Engine::Math::Vector& to, float delay,
               float duration);
    void advance(float dt);
};

}  // namespace vireo::gui
