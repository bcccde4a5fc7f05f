// Debug shapes drawn at once through the published effects render core, inside the caller's
// draw pass: lines (in the world or in screen pixels), axes, boxes, spheres, cones and arrows,
// unlit or lit by the core's simple light. Vertices are 36 bytes (position, normal, colour
// bytes r g b a, one texture coordinate: the core's format flags 306). Colours are four
// floats, each clamped to [0, 1]. Without a published core nothing is drawn. Every shape but
// the screen line leaves the world transform it set. The draw thread only, one at a time.
#pragma once
#include <Kiva/Engine/Common/Math/Matrix44.h>

#include <cstdint>

namespace Varn::Kiva::Engine::Vfx::Common::Debug {

using Math::Matrix44;
using Math::Vector;

constexpr std::uint32_t kVertexFormat = 306;

struct ShapeVertex {
    float x, y, z;
    float nx, ny, nz;
    std::uint8_t color[4];  // r, g, b, a
    float u, v;
};
static_assert(sizeof(ShapeVertex) == 36, "the core's vertex format 306 is 36 bytes");

// Each component clamped to [0, 1], times 255, cut toward zero.
void PackColor(const float color[4], std::uint8_t out[4]);

// Points in pixels of the current viewport; the core's transforms and lighting are restored.
void DrawScreenLine(float x0, float y0, float x1, float y1, const float color[4], float width);
void DrawLine(const Vector& from, const Vector& to, const float color[4], float width);
// From the translation row to translation + each of the first three rows, x red, y green,
// z blue.
void DrawAxes(const Matrix44& matrix, float width);
// The box of the two corners under the world matrix: unlit its 12 edges, lit its 6 faces.
void DrawBox(const Vector& minimum, const Vector& maximum, const Matrix44& world, const float color[4], bool lit);
// The unit sphere of 8 rings of 16 points scaled by the radius, then the matrix, then moved
// to the centre.
void DrawSphere(const Vector& centre, float radius, const Matrix44& matrix, const float color[4], bool lit);
// A cone of 16 segments from its base disc to its tip.
void DrawCone(const Vector& base, const Vector& tip, float radius, const float color[4], bool lit);
// A shaft and a head of two strokes at 20 degrees to it, of a constant size on screen (its
// length grows with the end point's view depth).
void DrawArrow(const Vector& from, const Vector& to, const float color[4], bool lit);
// Three arrows along the matrix's first three rows from its translation, of a constant size
// on screen.
void DrawArrowAxes(const Matrix44& matrix);

// The head length DrawArrow uses at a point: 0.0045 x tan(1.2653637) x view depth / the
// projection's y scale (the current view and projection transforms).
float ArrowHeadLength(const Vector& point);

// The static tables (built at the first use, kept for the program's life).
const ShapeVertex* SphereVertices();       // 128
const std::uint16_t* SphereIndices();      // 224
constexpr std::uint32_t kSphereVertices = 128, kSphereIndices = 224;

}  // namespace Varn::Kiva::Engine::Vfx::Common::Debug
