// What the physics engine draws its debug view through; the framework's physics manager
// registers one with the context. Transforms are row-major 4 x 4 with the translation in
// elements 12 to 14; points and vectors are three floats.
#pragma once
#include <cstddef>
#include <cstdint>

namespace Varn::Kiva::Engine::Kinet::Base::Misc {

class IDebugRenderable {
public:
    virtual ~IDebugRenderable() = default;
    virtual void SetColor(float red, float green, float blue, float alpha) = 0;
    virtual void SetDepthTest(bool on) = 0;
    virtual void SetShapeFlag(std::uint8_t mode) = 0;
    virtual void DrawBox(const float transform[16], const float halfExtents[3]) = 0;
    virtual void DrawPlane(const float normal[3], float distance) = 0;
    virtual void DrawLine(const float transform[16], const float a[3], const float b[3]) = 0;
    virtual void DrawSphere(const float transform[16], float radius) = 0;
    virtual void DrawCapsuleBetween(const float a[3], const float b[3], float radius) = 0;
    virtual void DrawCapsule(const float transform[16], float radius, float height) = 0;
    virtual void DrawCylinder(const float transform[16], float radius, float height) = 0;
    virtual void DrawEllipsoid(const float transform[16], const float radii[3]) = 0;
    // The upper half of a unit sphere (the transform carries the radii) whose centre sits at
    // baseOffset (x, y, z, 1) in the transform's frame.
    virtual void DrawHemiSphere(const float transform[16], const float baseOffset[4]) = 0;
    virtual void DrawTriangles(const float transform[16], const float* vertices, std::uint32_t vertexCount,
                               const std::uint32_t* indices, std::uint32_t indexCount) = 0;
    virtual void DrawWorldLine(const float from[3], const float to[3]) = 0;
    virtual void DrawText(const float position[3], const char* text) = 0;
    virtual void DrawScreenText(float x, float y, const char* text) = 0;
    virtual void DrawLine2D(float x0, float y0, float x1, float y1) = 0;
    virtual void DrawRect2D(float x0, float y0, float x1, float y1, bool filled) = 0;
};

}  // namespace Varn::Kiva::Engine::Kinet::Base::Misc
