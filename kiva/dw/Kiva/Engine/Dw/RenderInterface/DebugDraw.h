// Debug drawing primitives of the render interface (boxes, spheres, capsules, lines, text)
// as the physics view and the debug tools hand them over. This build records them, with
// their transform, colour, mode byte and depth-test state, for the debug view to show and
// for tests to read; the last 1,024 are kept. Main thread only.
#pragma once
#include <cstdint>

namespace Varn::Kiva::Engine::Dw::RenderInterface {

enum class DebugShape : std::uint8_t {
    Box, Sphere, Ellipsoid, Capsule, Cylinder, Triangles, Line, Arrow, Text3D, Text2D, Line2D, Rect2D, Cone
};

struct DebugPrimitive {
    DebugShape shape;
    float transform[16];  // row-major, translation in 12..14; identity when none applies
    float a[3], b[3];     // box min and max, end points, radii, screen points
    float radius, height;
    float color[4];
    std::uint32_t packedColor;  // text colour as 8-bit RGBA
    std::uint8_t mode;
    bool depthTest;  // less-or-equal when true, always otherwise
    bool filled;
    std::uint32_t count;  // triangles
    char text[96];
};

void SetDebugDepthTest(bool on);
void DebugBox(const float transform[16], const float min[3], const float max[3], const float color[4],
              std::uint8_t mode);
void DebugSphere(const float transform[16], float radius, const float color[4], std::uint8_t mode);
void DebugEllipsoid(const float transform[16], const float radii[3], const float color[4], std::uint8_t mode);
void DebugCapsule(const float a[3], const float b[3], float radius, const float color[4], std::uint8_t mode);
void DebugCylinder(const float a[3], const float b[3], float radius, const float color[4], std::uint8_t mode);
void DebugTriangles(const float transform[16], std::uint32_t triangleCount, const float color[4], std::uint8_t mode);
void DebugLine(const float a[3], const float b[3], const float color[4], std::uint8_t mode);
void DebugArrow(const float from[3], const float to[3], float headSize, const float color[4], std::uint8_t mode);
// A cone from its apex to the centre of its base circle.
void DebugCone(const float apex[3], const float baseCentre[3], float radius, const float color[4], std::uint8_t mode);
void DebugText3D(const float position[3], const char* text, std::uint32_t rgba);
void DebugText2D(float x, float y, const char* text, std::uint32_t rgba);
void DebugLine2D(float x0, float y0, float x1, float y1, const float color[4]);
void DebugRect2D(float x0, float y0, float x1, float y1, bool filled, const float color[4]);

// The debug pass's mode, which the debug drawing asks after (0 until a pass sets one).
void SetDebugPassMode(std::uint32_t mode);
std::uint32_t GetDebugPassMode();

std::uint32_t DebugPrimitiveCount();
const DebugPrimitive* GetDebugPrimitive(std::uint32_t index);  // oldest first; null past the end
void ClearDebugPrimitives();

}  // namespace Varn::Kiva::Engine::Dw::RenderInterface
