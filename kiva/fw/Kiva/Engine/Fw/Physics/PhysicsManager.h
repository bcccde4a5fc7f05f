// Starts the physics engine context for the framework and gives it a message filter (engine
// messages to the engine log) and a debug renderer (the physics view drawn through the
// render interface's debug primitives). The renderer comes from the physics allocator; when
// that is exhausted it is not made (noted once in the log). Main thread only.
#pragma once
#include <cstdint>

#include <Kiva/Engine/Kinet/Context.h>
#include <Kiva/Engine/Kinet/Base/Misc/DebugRenderable.h>
#include <Kiva/Engine/Memory/Object.h>

namespace Varn::Kiva::Engine::Fw::Framework::Physics {

class PhysicsManager : public ::Varn::Kiva::Engine::Memory::Object {
public:
    class PhysicsRenderer : public ::Varn::Kiva::Engine::Kinet::Base::Misc::IDebugRenderable,
                            public ::Varn::Kiva::Engine::Kinet::Base::Memory::Allocatable {
    public:
        PhysicsRenderer();  // logs the engine version
        ~PhysicsRenderer() override = default;
        void SetColor(float red, float green, float blue, float alpha) override;
        void SetDepthTest(bool on) override;
        void SetShapeFlag(std::uint8_t mode) override { drawMode = mode; }
        void DrawBox(const float transform[16], const float halfExtents[3]) override;
        // A 20,000 x 10 x 20,000 slab whose top face lies in the plane, in (0, 0.7, 0.5, 1).
        void DrawPlane(const float normal[3], float distance) override;
        void DrawLine(const float transform[16], const float a[3], const float b[3]) override;
        void DrawSphere(const float transform[16], float radius) override;
        void DrawCapsuleBetween(const float a[3], const float b[3], float radius) override;
        void DrawCapsule(const float transform[16], float radius, float height) override;
        void DrawCylinder(const float transform[16], float radius, float height) override;
        void DrawEllipsoid(const float transform[16], const float radii[3]) override;
        // A whole sphere of radius 1 about the base offset (the debug primitives have no half).
        void DrawHemiSphere(const float transform[16], const float baseOffset[4]) override;
        void DrawTriangles(const float transform[16], const float* vertices, std::uint32_t vertexCount,
                           const std::uint32_t* indices, std::uint32_t indexCount) override;
        void DrawWorldLine(const float from[3], const float to[3]) override;
        void DrawText(const float position[3], const char* text) override;
        void DrawScreenText(float x, float y, const char* text) override;
        void DrawLine2D(float x0, float y0, float x1, float y1) override;
        void DrawRect2D(float x0, float y0, float x1, float y1, bool filled) override;

        float color[4] = {1, 1, 1, 1};
        std::uint8_t drawMode = 1;
    };

    // Engine messages: type 1 at level 3, type 2 at level 4, anything else at level 0.
    class PhysicsMessageFilter : public ::Varn::Kiva::Engine::Kinet::Base::Misc::IMessageHandler {
    public:
        int Output(const char* text, int type) override;
    };

    PhysicsManager();
    ~PhysicsManager() override;
    PhysicsRenderer* GetRenderer() const { return renderer_; }

private:
    PhysicsRenderer* renderer_ = nullptr;
};

}  // namespace Varn::Kiva::Engine::Fw::Framework::Physics
