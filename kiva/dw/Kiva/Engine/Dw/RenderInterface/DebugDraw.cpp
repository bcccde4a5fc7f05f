/*
 * Records debug shapes in a ring of kKept slots for later reading. The drawing functions go
 * through Add, which claims a slot and fills the common fields, then set the fields their shape
 * uses. Readers walk GetDebugPrimitive from index 0, oldest first, until it gives null, and
 * ClearDebugPrimitives starts over. The ring and the depth setting are plain globals, so their use
 * has to be kept to one thread at a time; the pass mode is atomic.
 */
#include <Kiva/Engine/Dw/RenderInterface/DebugDraw.h>

#include <atomic>
#include <cstring>

namespace Varn::Kiva::Engine::Dw::RenderInterface {
namespace {

constexpr std::uint32_t kKept = 1024;
DebugPrimitive gPrimitives[kKept];
std::uint32_t gNext = 0, gCount = 0;
bool gDepthTest = true;

const float kIdentity[16] = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1};

DebugPrimitive& Add(DebugShape shape, const float* transform, const float* color, std::uint8_t mode) {
    DebugPrimitive& p = gPrimitives[gNext];
    // After slot 1023 the next index returns to 0 while gCount stays at 1024, so each further
    // shape replaces the oldest.
    gNext = (gNext + 1) % kKept;
    if (gCount < kKept) ++gCount;
    // Slots are reused, so the old contents are wiped first: Copy3 and CopyText leave their field
    // alone on null input and count on finding zeros.
    std::memset(&p, 0, sizeof p);
    p.shape = shape;
    std::memcpy(p.transform, transform ? transform : kIdentity, sizeof p.transform);
    if (color) std::memcpy(p.color, color, sizeof p.color);
    p.mode = mode;
    p.depthTest = gDepthTest;
    return p;
}

void Copy3(float* out, const float* in) {
    if (in) std::memcpy(out, in, 3 * sizeof(float));
}

void CopyText(DebugPrimitive& p, const char* text) {
    if (!text) return;
    // Copies at most one byte less than the buffer holds, so the zero left by Add ends a text that
    // is cut short.
    std::strncpy(p.text, text, sizeof p.text - 1);
}

}  // namespace

// Affects shapes added afterwards; each keeps the setting in force when it was added.
void SetDebugDepthTest(bool on) { gDepthTest = on; }

void DebugBox(const float transform[16], const float min[3], const float max[3], const float color[4],
              std::uint8_t mode) {
    DebugPrimitive& p = Add(DebugShape::Box, transform, color, mode);
    Copy3(p.a, min);
    Copy3(p.b, max);
}

void DebugSphere(const float transform[16], float radius, const float color[4], std::uint8_t mode) {
    Add(DebugShape::Sphere, transform, color, mode).radius = radius;
}

void DebugEllipsoid(const float transform[16], const float radii[3], const float color[4], std::uint8_t mode) {
    Copy3(Add(DebugShape::Ellipsoid, transform, color, mode).a, radii);
}

void DebugCapsule(const float a[3], const float b[3], float radius, const float color[4], std::uint8_t mode) {
    DebugPrimitive& p = Add(DebugShape::Capsule, nullptr, color, mode);
    Copy3(p.a, a);
    Copy3(p.b, b);
    p.radius = radius;
}

void DebugCylinder(const float a[3], const float b[3], float radius, const float color[4], std::uint8_t mode) {
    DebugPrimitive& p = Add(DebugShape::Cylinder, nullptr, color, mode);
    Copy3(p.a, a);
    Copy3(p.b, b);
    p.radius = radius;
}

void DebugTriangles(const float transform[16], std::uint32_t triangleCount, const float color[4], std::uint8_t mode) {
    Add(DebugShape::Triangles, transform, color, mode).count = triangleCount;
}

void DebugLine(const float a[3], const float b[3], const float color[4], std::uint8_t mode) {
    DebugPrimitive& p = Add(DebugShape::Line, nullptr, color, mode);
    Copy3(p.a, a);
    Copy3(p.b, b);
}

void DebugArrow(const float from[3], const float to[3], float headSize, const float color[4], std::uint8_t mode) {
    DebugPrimitive& p = Add(DebugShape::Arrow, nullptr, color, mode);
    Copy3(p.a, from);
    Copy3(p.b, to);
    // The radius field carries the head size for an arrow.
    p.radius = headSize;
}

void DebugCone(const float apex[3], const float baseCentre[3], float radius, const float color[4], std::uint8_t mode) {
    DebugPrimitive& p = Add(DebugShape::Cone, nullptr, color, mode);
    Copy3(p.a, apex);
    Copy3(p.b, baseCentre);
    p.radius = radius;
}

// The color goes into packedColor; the float color stays zero because Add is given none.
void DebugText3D(const float position[3], const char* text, std::uint32_t rgba) {
    DebugPrimitive& p = Add(DebugShape::Text3D, nullptr, nullptr, 0);
    Copy3(p.a, position);
    p.packedColor = rgba;
    CopyText(p, text);
}

void DebugText2D(float x, float y, const char* text, std::uint32_t rgba) {
    DebugPrimitive& p = Add(DebugShape::Text2D, nullptr, nullptr, 0);
    p.a[0] = x;
    p.a[1] = y;
    p.packedColor = rgba;
    CopyText(p, text);
}

void DebugLine2D(float x0, float y0, float x1, float y1, const float color[4]) {
    DebugPrimitive& p = Add(DebugShape::Line2D, nullptr, color, 0);
    p.a[0] = x0;
    p.a[1] = y0;
    p.b[0] = x1;
    p.b[1] = y1;
}

void DebugRect2D(float x0, float y0, float x1, float y1, bool filled, const float color[4]) {
    DebugPrimitive& p = Add(DebugShape::Rect2D, nullptr, color, 0);
    p.a[0] = x0;
    p.a[1] = y0;
    p.b[0] = x1;
    p.b[1] = y1;
    p.filled = filled;
}

namespace {
std::atomic<std::uint32_t> gDebugPassMode{0};
}  // namespace
void SetDebugPassMode(std::uint32_t mode) { gDebugPassMode.store(mode); }
std::uint32_t GetDebugPassMode() { return gDebugPassMode.load(); }

std::uint32_t DebugPrimitiveCount() { return gCount; }

const DebugPrimitive* GetDebugPrimitive(std::uint32_t index) {
    if (index >= gCount) return nullptr;
    // Adding kKept before subtracting keeps the unsigned sum from dropping below zero. In a full
    // ring with gNext at 5, index 0 maps to (5 + 1024 - 1024 + 0) % 1024 = 5, the oldest slot.
    // Once the ring is full, each new shape shifts the indices by one.
    return &gPrimitives[(gNext + kKept - gCount + index) % kKept];
}

// The slots themselves are not wiped, since Add clears each one when it is taken again.
void ClearDebugPrimitives() { gNext = gCount = 0; }

}  // namespace Varn::Kiva::Engine::Dw::RenderInterface
