// The screen-wide drawing steps: target switches for the 2-D composite and the back-buffer
// passes, the two early snapshots, the cross fade (the picture blended with a snapshot taken
// when the fade started) and the plane fade (a colour over the screen moving to a target).
// Singletons owned by the graphics manager; every draw step does nothing while drawing or
// the composite is switched off. Times are ticks of 1/300,000 s. Main thread only.
#pragma once
#include <cstdint>

#include <Kiva/Engine/Common/TaskNode.h>
#include <Kiva/Engine/Memory/Object.h>

namespace Varn::Kiva::Engine::Dw::RenderInterface {
class Surface;
}

namespace Varn::Kiva::Engine::Fw::Framework::Graphics {

using Surface = ::Varn::Kiva::Engine::Dw::RenderInterface::Surface;

class CompositeTaskSet : public ::Varn::Kiva::Engine::Memory::Object {
public:
    CompositeTaskSet();  // a second one stops the program
    ~CompositeTaskSet() override;
    void Register();
    void Unregister();
    void BeginComposite();   // DRAW_COMPOSITE_BEGIN
    void EndComposite();     // DRAW_COMPOSITE_END
    void BeginBackBuffer();  // DRAW_BACK_BUFFER_BEGIN
    void EndBackBuffer();    // DRAW_BACK_BUFFER_END
    ::Varn::Kiva::Engine::Common::TaskNode nodes[4];
};
CompositeTaskSet* GetCompositeTaskSet();

class FadeSnapshot : public ::Varn::Kiva::Engine::Memory::Object {
public:
    FadeSnapshot();
    ~FadeSnapshot() override;
    void Register();    // resets the targets, the copy and the flags, then adds the nodes
    void Unregister();  // removes the nodes and resets the targets
    void SetSnap1Target(Surface* surface) { snap1Target = surface; }
    void SetSnap2Target(Surface* surface) { snap2Target = surface; }
    void SetCopy(Surface* destination, Surface* source) {
        copyDestination = destination;
        copySource = source;
    }
    void MarkSceneComposited() { snap1CopiesScene = 1; }
    void Snap1();  // DRAW_FADE_SNAP1
    void Snap2();  // DRAW_FADE_SNAP2

    Surface* snap1Target = nullptr;
    Surface* snap2Target = nullptr;
    Surface* copyDestination = nullptr;
    Surface* copySource = nullptr;
    std::uint8_t snap1CopiesScene = 0;
    std::uint8_t snap2CopiesScene = 0;
    ::Varn::Kiva::Engine::Common::TaskNode nodes[2];

private:
    static void Fill(Surface*& target, std::uint8_t& copiesScene);
};
FadeSnapshot* GetFadeSnapshot();

class CrossFade : public ::Varn::Kiva::Engine::Memory::Object {
public:
    CrossFade();
    ~CrossFade() override;
    void Register();
    void Unregister();
    void Start(std::int32_t ticks);
    bool IsFinished() const { return finished != 0; }

    void CaptureSnapshot();                 // DRAW_FADE_SNAP1
    void DrawCrossFade();                   // DRAW_CROSS_FADE
    void UpdateCrossFade(std::int32_t* step);  // UPDATE_FADE

    float duration = 0.0f, elapsed = 0.0f;  // seconds
    float alpha = 0.0f;
    std::uint8_t captureRequested = 0, captured = 0, finishing = 0, finished = 0;
    std::uint32_t alphaConstant = 0;  // 0: the shader has no "s_alpha"
    ::Varn::Kiva::Engine::Common::TaskNode nodes[3];

private:
    void Reset();
};
CrossFade* GetCrossFade();

class PlaneFade : public ::Varn::Kiva::Engine::Memory::Object {
public:
    PlaneFade();
    ~PlaneFade() override;
    void Register();
    void Unregister();
    void Start(const float color[4], std::int32_t ticks);
    void SetColor(const float color[4]) { Start(color, 0); }

    void DrawPlaneFade();                      // DRAW_PLANE_FADE
    void UpdatePlaneFade(std::int32_t* step);  // UPDATE_FADE

    float currentColor[4] = {}, startColor[4] = {}, targetColor[4] = {};
    float duration = 0.0f, elapsed = 0.0f;
    std::uint8_t finished = 0, done = 0, active = 0;
    std::uint32_t colorConstant = 0;  // 0: the shader has no "s_color"
    ::Varn::Kiva::Engine::Common::TaskNode nodes[2];

private:
    void Reset();
};
PlaneFade* GetPlaneFade();

// The full-target triangle of the fades: three vertices {x, y, z, u, v} shifted by half a
// pixel of a width x height target.
void FullScreenTriangle(std::uint32_t width, std::uint32_t height, float out[15]);

}  // namespace Varn::Kiva::Engine::Fw::Framework::Graphics
