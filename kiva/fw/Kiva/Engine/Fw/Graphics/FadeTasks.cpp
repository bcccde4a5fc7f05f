/*
 * Runs the screen fades and switches render targets between scene and back buffer, as task nodes
 * in the main thread's slot. FadeSnapshot fills requested surfaces with a scene copy or black,
 * CrossFade keeps a copy of the scene and lowers its weight from 1 to 0, and PlaneFade lays a
 * colour over the screen. Each object publishes itself when built, but its tasks join the table
 * only at Register. Start arms a fade, its UPDATE_FADE task advances it by ticks, and its draw
 * task shows it and reports the end.
 */
#include <Kiva/Engine/Fw/Graphics/FadeTasks.h>

#include <algorithm>
#include <cstring>

#include <Kiva/Engine/Dw/RenderInterface/Drawing.h>
#include <Kiva/Engine/Dw/RenderInterface/RenderInterface.h>
#include <Kiva/Engine/Fw/FwLocal.h>
#include <Kiva/Engine/Fw/Graphics/GraphicsManager.h>
#include <Kiva/Engine/Fw/Graphics/RenderTaskSet.h>
#include <Kiva/Engine/Fw/TaskRows.h>
#include <Kiva/Engine/Memory/SaidOnce.h>
#include <plat/gpu/Gpu.h>
#include <plat/os/Process.h>

namespace Varn::Kiva::Engine::Fw::Framework::Graphics {

namespace RI = ::Varn::Kiva::Engine::Dw::RenderInterface;
namespace Common = ::Varn::Kiva::Engine::Common;

namespace {

CompositeTaskSet* gComposite = nullptr;
FadeSnapshot* gSnapshot = nullptr;
CrossFade* gCrossFade = nullptr;
PlaneFade* gPlaneFade = nullptr;
::Varn::Kiva::Engine::SaidOnce gEffectsNoted;
::Varn::Kiva::Engine::SaidOnce gShadersNoted;

// One frame at 60 frames a second is 5000 ticks.
constexpr double kTicksPerSecond = 300000.0;

// Device render states the fades set.
constexpr std::uint32_t kZEnable = 7, kAlphaTestEnable = 15, kSrcBlend = 19, kDestBlend = 20, kCullMode = 22,
                        kAlphaBlendEnable = 27;
constexpr std::uint32_t kBlendSrcAlpha = 5, kBlendInvSrcAlpha = 6, kCullNone = 1;
// Twenty bytes a vertex are three position floats and two texture coordinates, the layout
// FullScreenTriangle writes.
constexpr std::uint32_t kTriangleList = 4, kVertexFormatPositionUv = 258, kVertexStride = 20;

// The drawing tasks ask this on every run and return at once when it is false, leaving snapshot
// and capture requests pending for a later frame. The update tasks do not ask, so fades go on
// advancing.
bool CompositeDrawing() {
    const GraphicsManager* g = GetGraphicsManager();
    return g && g->drawEnabled && g->compositeEnabled;
}

void NoteNoEffects() {
    gEffectsNoted.Log("[CompositeTaskSet] no effects engine in this build: scene texture slots skipped\n", 5);
}

// The renderer's shared fade shaders do not exist in this build: the default shaders stay
// and no constant is set.
void NoteNoShaders() {
    gShadersNoted.Log("[Fade] no renderer fade shaders in this build: default shaders, no constants\n", 5);
}

Surface* SceneColor() {
    const RenderTaskSet* set = GetRenderTaskSet();
    return set && set->sceneColor ? set->sceneColor->levelSurface : nullptr;
}

void DrawFullScreen() {
    ::plat::gpu::Device* device = RI::GetDevice();
    if (!device) return;
    std::uint32_t width = 1, height = 1;
    if (const ::plat::gpu::Surface* target = device->GetRenderTarget(0)) {
        width = target->GetDesc().width;
        height = target->GetDesc().height;
    }
    float vertices[15];
    FullScreenTriangle(width, height, vertices);
    // With culling, depth and alpha test off, neither winding nor earlier depth can reject the
    // triangle. Blending is the caller's to set beforehand.
    device->SetRenderState(kCullMode, kCullNone);
    device->SetRenderState(kZEnable, 0);
    device->SetRenderState(kAlphaTestEnable, 0);
    RI::ApplyDefaultVertexShader();
    RI::ApplyDefaultPixelShader();
    RI::DrawPrimitiveUP(kTriangleList, 3, kVertexFormatPositionUv, kVertexStride, vertices);
}

}  // namespace

// One triangle twice the screen's width and height covers it without a diagonal seam; texture
// coordinates up to 2 leave 0..1 on the visible part. Clip space is two units wide, so 1/width is
// half a pixel: at 1920 x 1080 the corners move left by 1/1920 and up by 1/1080, which lines
// texels up with pixels. A size of 0 counts as 1 to avoid a division by zero.
void FullScreenTriangle(std::uint32_t width, std::uint32_t height, float out[15]) {
    const float bx = 1.0f / float(std::max(1u, width)), by = 1.0f / float(std::max(1u, height));
    const float v[15] = {-1 - bx, 1 + by, 1, 0, 0,  //
                         -1 - bx, -3 + by, 1, 0, 2,  //
                         3 - bx, 1 + by, 1, 2, 0};
    std::memcpy(out, v, sizeof v);
}

// ---- CompositeTaskSet ----

CompositeTaskSet::CompositeTaskSet() {
    // The composite set must be unique, unlike the fades below, where a newer object simply takes
    // over the published pointer.
    if (gComposite) plat::os::fatal("[CompositeTaskSet] a second composite task set was created");
    gComposite = this;
    nodes[0].Set<&CompositeTaskSet::BeginComposite>(this, DRAW_COMPOSITE_BEGIN, Common::kMainThreadSlot,
                                                     "DRAW_COMPOSITE_BEGIN");
    nodes[1].Set<&CompositeTaskSet::EndComposite>(this, DRAW_COMPOSITE_END, Common::kMainThreadSlot,
                                                   "DRAW_COMPOSITE_END");
    nodes[2].Set<&CompositeTaskSet::BeginBackBuffer>(this, DRAW_BACK_BUFFER_BEGIN, Common::kMainThreadSlot,
                                                      "DRAW_BACK_BUFFER_BEGIN");
    nodes[3].Set<&CompositeTaskSet::EndBackBuffer>(this, DRAW_BACK_BUFFER_END, Common::kMainThreadSlot,
                                                    "DRAW_BACK_BUFFER_END");
}

CompositeTaskSet::~CompositeTaskSet() {
    if (gComposite != this) plat::os::fatal("[CompositeTaskSet] destroying a composite task set that is not published");
    // This runs even after Unregister, so unlinking a node that is already out of the table has to
    // stay harmless.
    Detail::UnlinkTaskNodes(nodes, 4);
    gComposite = nullptr;
}

CompositeTaskSet* GetCompositeTaskSet() { return gComposite; }
void CompositeTaskSet::Register() { Detail::AddTaskNodes(nodes, 4); }
void CompositeTaskSet::Unregister() { Detail::UnlinkTaskNodes(nodes, 4); }

void CompositeTaskSet::BeginComposite() {
    if (!CompositeDrawing()) return;
    // Without the 3-D scene the effects screens are filled without a view (effects absent).
    NoteNoEffects();
    // Targets are changed between EndScene and BeginScene, here and in the other tasks; keep that
    // order when adding one.
    RI::EndScene();
    RI::SetColorTarget(0, SceneColor());
    // Slots 1 to 3 and the depth target are emptied so that the tasks that follow write to the
    // scene colour surface alone.
    for (std::uint32_t i = 1; i < 4; ++i) RI::SetColorTarget(i, nullptr);
    RI::SetDepthTarget(nullptr);
    RI::BeginScene();
}

void CompositeTaskSet::EndComposite() {
    if (!CompositeDrawing()) return;
    RI::EndScene();
    RI::SetBackBufferAsTarget();
    if (FadeSnapshot* snapshot = GetFadeSnapshot()) snapshot->MarkSceneComposited();
    RI::BeginScene();
}

void CompositeTaskSet::BeginBackBuffer() {
    if (!CompositeDrawing()) return;
    RI::EndScene();
    RI::SetBackBufferAsTarget();
    RI::BeginScene();
}

// Same steps as BeginBackBuffer: whatever target the tasks in between left bound, the back buffer
// is the target again.
void CompositeTaskSet::EndBackBuffer() {
    if (!CompositeDrawing()) return;
    RI::EndScene();
    RI::SetBackBufferAsTarget();
    RI::BeginScene();
}

// ---- FadeSnapshot ----

FadeSnapshot::FadeSnapshot() {
    gSnapshot = this;
    nodes[0].Set<&FadeSnapshot::Snap1>(this, DRAW_FADE_SNAP1, Common::kMainThreadSlot, "DRAW_FADE_SNAP1");
    nodes[1].Set<&FadeSnapshot::Snap2>(this, DRAW_FADE_SNAP2, Common::kMainThreadSlot, "DRAW_FADE_SNAP2");
}

FadeSnapshot::~FadeSnapshot() {
    Detail::UnlinkTaskNodes(nodes, 2);
    // A newer object may have taken the pointer over in its constructor; destroying the older one
    // must not clear it.
    if (gSnapshot == this) gSnapshot = nullptr;
}

FadeSnapshot* GetFadeSnapshot() { return gSnapshot; }

void FadeSnapshot::Register() {
    // Requests left from before registration are dropped, so no task writes to a surface that may
    // be gone.
    snap1Target = snap2Target = copyDestination = copySource = nullptr;
    snap1CopiesScene = snap2CopiesScene = 0;
    Detail::AddTaskNodes(nodes, 2);
}

void FadeSnapshot::Unregister() {
    Detail::UnlinkTaskNodes(nodes, 2);
    snap1Target = snap2Target = copyDestination = copySource = nullptr;
}

// Serves one request and clears it through the references, so a target is filled once per request.
// With copiesScene set it receives the scene colour, otherwise it is cleared to black with alpha
// 0. Without a target only the flag is reset.
void FadeSnapshot::Fill(Surface*& target, std::uint8_t& copiesScene) {
    if (target) {
        if (copiesScene) {
            RI::CopySurface(SceneColor(), target);
        } else {
            // The scene is reopened only if one was open, so the caller finds the same scene state
            // as before.
            const bool inScene = RI::InScene();
            RI::EndScene();
            RI::SetColorTarget(0, target);
            for (std::uint32_t i = 1; i < 4; ++i) RI::SetColorTarget(i, nullptr);
            RI::SetDepthTarget(nullptr);
            RI::BeginScene();
            const float black[4] = {0, 0, 0, 0};
            RI::Clear(1, black, 1.0f, 0);
            RI::EndScene();
            RI::SetBackBufferAsTarget();
            if (inScene) RI::BeginScene();
        }
        target = nullptr;
    }
    copiesScene = 0;
}

void FadeSnapshot::Snap1() {
    if (!CompositeDrawing()) return;
    Fill(snap1Target, snap1CopiesScene);
    // This comes after the fill, so the surface just filled can be the source. Clearing both
    // pointers makes it a one-time copy.
    if (copyDestination || copySource) {
        RI::CopySurface(copySource, copyDestination);
        copyDestination = copySource = nullptr;
    }
}

void FadeSnapshot::Snap2() {
    if (!CompositeDrawing()) return;
    Fill(snap2Target, snap2CopiesScene);
}

// ---- CrossFade ----

CrossFade::CrossFade() {
    gCrossFade = this;
    nodes[0].Set<&CrossFade::CaptureSnapshot>(this, DRAW_FADE_SNAP1, Common::kMainThreadSlot, "DRAW_FADE_SNAP1");
    nodes[1].Set<&CrossFade::DrawCrossFade>(this, DRAW_CROSS_FADE, Common::kMainThreadSlot, "DRAW_CROSS_FADE");
    nodes[2].Set<&CrossFade::UpdateCrossFade>(this, UPDATE_FADE, Common::kMainThreadSlot, "UPDATE_FADE");
}

CrossFade::~CrossFade() {
    Detail::UnlinkTaskNodes(nodes, 3);
    if (gCrossFade == this) gCrossFade = nullptr;
}

CrossFade* GetCrossFade() { return gCrossFade; }

void CrossFade::Reset() {
    duration = elapsed = alpha = 0.0f;
    captureRequested = captured = finishing = finished = 0;
}

void CrossFade::Register() {
    Reset();
    NoteNoShaders();
    // 0 means no constant; any other value is the register number plus one, which is why
    // DrawCrossFade subtracts 1.
    alphaConstant = 0;
    Detail::AddTaskNodes(nodes, 3);
}

void CrossFade::Unregister() {
    Detail::UnlinkTaskNodes(nodes, 3);
    Reset();
}

// 150000 ticks make a fade of 0.5 seconds. Zero or negative ticks give duration and alpha 0, so
// the next update sets finishing and the next draw sets finished; the capture is requested all the
// same.
void CrossFade::Start(std::int32_t ticks) {
    elapsed = 0.0f;
    duration = float(ticks / kTicksPerSecond);
    alpha = 1.0f;
    if (!(duration > 0.0f)) {
        duration = 0.0f;
        alpha = 0.0f;
    }
    captureRequested = 1;
    captured = finishing = finished = 0;
}

// The copy is taken when this task next runs with drawing enabled, not inside Start. Without a
// fadeCopy surface nothing is copied, but the request still counts as served.
void CrossFade::CaptureSnapshot() {
    if (!CompositeDrawing() || !captureRequested) return;
    const RenderTaskSet* set = GetRenderTaskSet();
    if (set && set->fadeCopy) RI::CopySurface(SceneColor(), set->fadeCopy->levelSurface);
    captureRequested = 0;
    captured = 1;
}

void CrossFade::UpdateCrossFade(std::int32_t* step) {
    // While no fade runs, each update clears both flags and raises finishing again, and the
    // following draw sets finished. So finished holds from a draw to the next update and should be
    // read in between.
    if (alpha == 0.0f) finishing = finished = 0;
    if (duration == 0.0f) {
        finishing = 1;
        return;
    }
    const std::int32_t s = step ? *step : 0;
    // A null or zero step leaves the fade where it is.
    if (s == 0) return;
    elapsed += float(s / kTicksPerSecond);
    const float t = std::clamp(1.0f - elapsed / duration, 0.0f, 1.0f);
    // An S-shaped curve with a soft start and end. With a duration of 0.5 seconds and 0.125
    // elapsed, t is 0.75 and alpha 1.5 x 0.5625 = 0.84375.
    alpha = (3.0f - 2.0f * t) * t * t;
    // The clamp makes alpha exactly 0 once elapsed reaches duration, so the comparison is
    // reliable.
    if (alpha == 0.0f) {
        elapsed = 0.0f;
        duration = 0.0f;
        finishing = 1;
    }
}

void CrossFade::DrawCrossFade() {
    if (!CompositeDrawing()) return;
    if (alpha != 0.0f) {
        ::plat::gpu::Device* device = RI::GetDevice();
        const RenderTaskSet* set = GetRenderTaskSet();
        if (device && set && set->sceneColor && set->fadeCopy) {
            device->SetTexture(0, set->sceneColor->texture);
            device->SetTexture(1, set->fadeCopy->texture);
            // Stage 1 takes over the sampler states of stage 0 so that both textures are sampled
            // alike; state types count from 1.
            for (std::uint32_t type = 1; type < ::plat::gpu::kSamplerStateCount; ++type)
                device->SetSamplerState(1, type, device->GetSamplerState(0, type));
            // The triangle replaces what is in the target; alpha goes to the pixel shader as a
            // constant, not to the blender.
            device->SetRenderState(kAlphaBlendEnable, 0);
            if (alphaConstant) {
                const float value[4] = {alpha, alpha, alpha, alpha};
                device->SetPixelShaderConstantF(alphaConstant - 1, value, 1);
            }
            DrawFullScreen();
        }
    } else if (finishing) {
        // Set by the draw task, so the end is reported only once a frame without the fade has been
        // reached.
        finished = 1;
    }
}

// ---- PlaneFade ----

PlaneFade::PlaneFade() {
    gPlaneFade = this;
    nodes[0].Set<&PlaneFade::DrawPlaneFade>(this, DRAW_PLANE_FADE, Common::kMainThreadSlot, "DRAW_PLANE_FADE");
    nodes[1].Set<&PlaneFade::UpdatePlaneFade>(this, UPDATE_FADE, Common::kMainThreadSlot, "UPDATE_FADE");
}

PlaneFade::~PlaneFade() {
    Detail::UnlinkTaskNodes(nodes, 2);
    if (gPlaneFade == this) gPlaneFade = nullptr;
}

PlaneFade* GetPlaneFade() { return gPlaneFade; }

void PlaneFade::Reset() {
    for (int i = 0; i < 4; ++i) currentColor[i] = startColor[i] = targetColor[i] = 0.0f;
    duration = elapsed = 0.0f;
    finished = done = active = 0;
}

void PlaneFade::Register() {
    Reset();
    NoteNoShaders();
    colorConstant = 0;
    Detail::AddTaskNodes(nodes, 2);
}

void PlaneFade::Unregister() {
    Detail::UnlinkTaskNodes(nodes, 2);
    Reset();
}

// A null colour is ignored and a running fade goes on. The colour is copied, so the caller's array
// need not outlive the call.
void PlaneFade::Start(const float color[4], std::int32_t ticks) {
    if (!color) return;
    elapsed = 0.0f;
    duration = float(ticks / kTicksPerSecond);
    // With no time to run, the colour applies at once, but active is still set below so that the
    // next update reports the end in the usual way.
    if (!(duration > 0.0f)) {
        duration = 0.0f;
        std::memcpy(currentColor, color, sizeof currentColor);
        std::memcpy(startColor, color, sizeof startColor);
    } else {
        // A plane that is already visible fades on from its present colour: restarted at alpha
        // 0.4, it continues from 0.4 without a jump.
        if (currentColor[3] != 0.0f) {
            std::memcpy(startColor, currentColor, sizeof startColor);
        } else {
            // From nothing only the alpha changes.
            std::memcpy(startColor, color, sizeof startColor);
            startColor[3] = 0.0f;
        }
        std::memcpy(currentColor, startColor, sizeof currentColor);
    }
    std::memcpy(targetColor, color, sizeof targetColor);
    finished = done = 0;
    active = 1;
}

void PlaneFade::UpdatePlaneFade(std::int32_t* step) {
    if (!active) return;
    if (duration != 0.0f) {
        const std::int32_t s = step ? *step : 0;
        if (s == 0) return;
        elapsed += float(s / kTicksPerSecond);
        const float t = std::clamp(elapsed / duration, 0.0f, 1.0f);
        // A straight-line blend of all four channels. From alpha 0 to 1 over 30000 ticks (0.1
        // seconds), a step of 7500 gives t = 0.25 and alpha 0.25.
        for (int i = 0; i < 4; ++i) currentColor[i] = targetColor[i] * t + startColor[i] * (1.0f - t);
        if (t < 1.0f) return;
        std::memcpy(currentColor, targetColor, sizeof currentColor);
        elapsed = 0.0f;
        duration = 0.0f;
    }
    // A fade of no length gets here on its first update, even with a step of 0.
    active = 0;
    finished = 1;
}

void PlaneFade::DrawPlaneFade() {
    if (!CompositeDrawing()) return;
    // The colour is kept when the fade ends, so a fade to opaque black goes on covering the screen
    // until another Start or a Reset changes it.
    if (currentColor[3] != 0.0f) {
        if (::plat::gpu::Device* device = RI::GetDevice()) {
            device->SetRenderState(kSrcBlend, kBlendSrcAlpha);
            device->SetRenderState(kDestBlend, kBlendInvSrcAlpha);
            // At full alpha the plane hides everything beneath, so blending is switched off.
            device->SetRenderState(kAlphaBlendEnable, currentColor[3] < 1.0f ? 1 : 0);
            if (colorConstant) device->SetPixelShaderConstantF(colorConstant - 1, currentColor, 1);
            DrawFullScreen();
        }
    }
    // The update sets finished and the next draw sets done, so done comes only after the final
    // colour has had its turn to be drawn.
    if (finished) done = 1;
}

}  // namespace Varn::Kiva::Engine::Fw::Framework::Graphics
