/*
 * Owns the render targets of a frame and the tasks that direct drawing into them. RenderTaskSet
 * keeps three groups, sized by the screen, the render resolution and the shadow map; Register
 * creates them and links its tasks, and Unregister undoes both. Its begin task points drawing at
 * the scene targets and its end task returns to the back buffer and copies the result.
 * ShadowTaskSet hands the shadow targets to the draw context, and releasing those targets
 * withdraws them again. CameraParameter stands apart and computes a projection matrix.
 */
#include <Kiva/Engine/Fw/Graphics/RenderTaskSet.h>

#include <cmath>
#include <cstring>

#include <Kiva/Engine/Dw/RenderInterface/RenderInterface.h>
#include <Kiva/Engine/Dw/Renderer/DrawContext.h>
#include <Kiva/Engine/Fw/FwLocal.h>
#include <Kiva/Engine/Fw/Graphics/FadeTasks.h>
#include <Kiva/Engine/Fw/Graphics/GraphicsManager.h>
#include <Kiva/Engine/Fw/TaskRows.h>
#include <Kiva/Engine/Memory/EngineLog.h>
#include <Kiva/Engine/Memory/SaidOnce.h>
#include <Kiva/Engine/Common/ISceneObject/IWorld.h>
#include <Kiva/Engine/Vfx/Kax/Context.h>
#include <Kiva/Engine/Vfx/Kax/Draw/ScreenManager.h>
#include <Kiva/Engine/Vfx/Kax/Manager.h>
#include <plat/os/Process.h>

namespace Varn::Kiva::Engine::Fw::Framework::Graphics {

namespace RI = ::Varn::Kiva::Engine::Dw::RenderInterface;
namespace Common = ::Varn::Kiva::Engine::Common;

namespace {

constexpr std::uint32_t kSnapshotTextureKind = 1;
RenderTaskSet* gRenderTaskSet = nullptr;
ShadowTaskSet* gShadowTaskSet = nullptr;
::Varn::Kiva::Engine::SaidOnce gScreensNoted;
::Varn::Kiva::Engine::SaidOnce gRendererNoted;

void NoteNoEffects() {
    gScreensNoted.Log("[RenderTaskSet] effects engine: scene texture slots and screen rectangles absent\n", 5);
}
void NoteNoRenderer() {
    gRendererNoted.Log("[RenderTaskSet] no renderer in this build: cameras and shadow settings stay here\n", 5);
}

// The default effects context's screens; null (with the one line) before the effects engine
// has a world.
::Varn::Kiva::Engine::Vfx::Kax::Draw::ScreenManager* EffectScreens() {
    auto* manager = ::Varn::Kiva::Engine::Vfx::Kax::Manager::GetInstance();
    auto* context = manager ? manager->GetDefaultContext() : nullptr;
    auto* screens = context ? context->GetScreenManager() : nullptr;
    if (!screens) NoteNoEffects();
    return screens;
}

constexpr std::int32_t kEffectScreens = 4;

// Both multi-sample tasks ask this, so the answer has to stay the same from the begin task to the
// end task: a begin without its end would leave the scene targets bound.
bool SceneDrawing() {
    const GraphicsManager* g = GetGraphicsManager();
    return g && g->drawEnabled && g->sceneEnabled;
}

// Takes the slot by reference and clears it, so that EnsureTargets sees the gap and a second
// release does not destroy the same texture twice.
void Release(Target*& t) {
    RI::DestroyTexture(t);
    t = nullptr;
}

}  // namespace

// Divides rounding up, then rounds up to an even number. For 1080 and k = 64: 1143 / 64 = 17,
// which becomes 18. A k of 0 or 1 skips the division.
std::uint32_t TargetSize(std::uint32_t size, std::uint32_t k) {
    const std::uint32_t reduced = k <= 1 ? size : (size + k - 1) / k;
    return (reduced + 1) & ~1u;
}

Target* CreateRenderTarget(std::uint32_t width, std::uint32_t height, std::uint32_t format) {
    // Formats 12 and 15 are created for depth-stencil use and the others as render targets, among
    // them format 9, which depthCopy and halfDepth use.
    const std::uint32_t usage = (format == 12 || format == 15) ? RI::kUsageDepthStencil : RI::kUsageRenderTarget;
    return RI::CreateTexture2D(width, height, 1, usage, format);
}

// ---- RenderTaskSet ----

RenderTaskSet::RenderTaskSet() {
    // GetRenderTaskSet hands out a single pointer, so a second set would take over from the first
    // unnoticed.
    if (gRenderTaskSet) plat::os::fatal("[RenderTaskSet] a second render-task set was created");
    gRenderTaskSet = this;
    nodes[0].Set<&RenderTaskSet::BeginMultiSample>(this, DRAW_MULTI_SAMPLE_BEGIN, Common::kMainThreadSlot,
                                                    "DRAW_MULTI_SAMPLE_BEGIN");
    nodes[1].Set<&RenderTaskSet::EndMultiSample>(this, DRAW_MULTI_SAMPLE_END, Common::kMainThreadSlot,
                                                  "DRAW_MULTI_SAMPLE_END");
    nodes[2].Set<&RenderTaskSet::UpdateScreens>(this, UPDATE_MULTI_SCREEN_MANAGER, Common::kMainThreadSlot,
                                                 "UPDATE_MULTI_SCREEN_MANAGER");
    nodes[3].Set<&RenderTaskSet::IntervalScreens>(this, INTERVAL_MULTI_SCREEN_MANAGER, Common::kMainThreadSlot,
                                                   "INTERVAL_MULTI_SCREEN_MANAGER");
}

RenderTaskSet::~RenderTaskSet() {
    // The tasks are unlinked before the targets go, so none of them can run with released
    // textures.
    Detail::UnlinkTaskNodes(nodes, 4);
    ReleaseShadowSet();
    ReleaseRenderSet();
    ReleaseChain();
    if (gRenderTaskSet == this) gRenderTaskSet = nullptr;
}

RenderTaskSet* GetRenderTaskSet() { return gRenderTaskSet; }

void RenderTaskSet::Register() {
    // The targets are made before the tasks are linked, so the first task finds them in place.
    // With no graphics manager yet the groups stay empty and EnsureTargets can fill them later.
    CreateChain();
    CreateRenderSet();
    CreateShadowSet();
    Detail::AddTaskNodes(nodes, 4);
}

void RenderTaskSet::Unregister() {
    Detail::UnlinkTaskNodes(nodes, 4);
    ReleaseShadowSet();
    ReleaseRenderSet();
    ReleaseChain();
}

// One target stands for its whole group. If it is missing, the group is released first, so that
// members which did get created are not leaked when the slots are overwritten. This looks for
// missing targets and does not compare sizes.
void RenderTaskSet::EnsureTargets() {
    if (!shadow[0]) {
        ReleaseShadowSet();
        CreateShadowSet();
    }
    if (!sceneColor) {
        ReleaseRenderSet();
        CreateRenderSet();
    }
    if (!chain[0]) {
        ReleaseChain();
        CreateChain();
    }
}

void RenderTaskSet::CreateChain() {
    const GraphicsManager* g = GetGraphicsManager();
    if (!g) return;
    const std::uint32_t w = g->screenWidth, h = g->screenHeight;
    struct Entry {
        std::uint32_t k, format;
    };
    // Each entry is a divisor of the screen size and a format. Entries 0-10 use format 4; entries
    // 11-24 use format 7, in pairs that halve from full size down to 1/64. On a 1920 x 1080 screen
    // the last pair is 30 x 18.
    static constexpr Entry kChain[kChainCount] = {
        {1, 4},  {1, 4},  {2, 4},  {2, 4},  {4, 4},  {4, 4},  {1, 4},  {1, 4},  {2, 4},
        {4, 4},  {4, 4},  {1, 7},  {1, 7},  {2, 7},  {2, 7},  {4, 7},  {4, 7},  {8, 7},
        {8, 7},  {16, 7}, {16, 7}, {32, 7}, {32, 7}, {64, 7}, {64, 7},
    };
    for (std::uint32_t i = 0; i < kChainCount; ++i)
        chain[i] = CreateRenderTarget(TargetSize(w, kChain[i].k), TargetSize(h, kChain[i].k), kChain[i].format);
    // The screen size itself is kept, not the rounded size of the targets.
    chainWidth = w;
    chainHeight = h;
}

void RenderTaskSet::CreateRenderSet() {
    const GraphicsManager* g = GetGraphicsManager();
    if (!g) return;
    const std::uint32_t w = g->renderWidth, h = g->renderHeight;
    // A divisor of 1 still rounds to even: a width of 1365 gives targets 1366 wide.
    const std::uint32_t fw = TargetSize(w, 1), fh = TargetSize(h, 1);
    sceneCopy = CreateRenderTarget(fw, fh, 4);
    fadeCopy = CreateRenderTarget(fw, fh, 4);
    filterPair[0] = CreateRenderTarget(fw, fh, 4);
    filterPair[1] = CreateRenderTarget(fw, fh, 4);
    spareTarget = CreateRenderTarget(fw, fh, 4);
    sceneColor = CreateRenderTarget(fw, fh, 4);
    sceneDepth = CreateRenderTarget(fw, fh, 15);
    depthCopy = CreateRenderTarget(fw, fh, 9);
    halfDepth = CreateRenderTarget(TargetSize(w, 2), TargetSize(h, 2), 9);
    for (Target*& t : halfPair) t = CreateRenderTarget(TargetSize(w, 2), TargetSize(h, 2), 4);
    for (Target*& t : quarterPair) t = CreateRenderTarget(TargetSize(w, 4), TargetSize(h, 4), 4);
    snapshot = CreateRenderTarget(fw, fh, 4);
    // The snapshot is also registered with the render interface as a special texture, provided it
    // could be created.
    if (snapshot) RI::SetSpecialTexture(kSnapshotTextureKind, snapshot);
    renderSetWidth = w;
    renderSetHeight = h;
}

void RenderTaskSet::CreateShadowSet() {
    const GraphicsManager* g = GetGraphicsManager();
    if (!g) return;
    const std::uint32_t s = g->shadowMapSize;
    // Slot 0 is the atlas, twice as high as wide; slots 1-2 are the colour and 3-4 the depth
    // targets of the two cascades. BindShadowTargets relies on this order.
    shadow[0] = CreateRenderTarget(s, s * 2, 9);
    shadow[1] = CreateRenderTarget(s, s, 9);
    shadow[2] = CreateRenderTarget(s, s, 9);
    shadow[3] = CreateRenderTarget(s, s, 15);
    shadow[4] = CreateRenderTarget(s, s, 15);
}

void RenderTaskSet::ReleaseChain() {
    for (Target*& t : chain) Release(t);
    chainWidth = chainHeight = 0;
}

void RenderTaskSet::ReleaseRenderSet() {
    // A capture point still holding the snapshot's surface would copy into a freed one.
    if (FadeSnapshot* capture = GetFadeSnapshot(); capture && snapshot) {
        // Comparing surfaces leaves a capture aimed at some other target untouched. This must come
        // before the release below, which clears snapshot.
        if (capture->snap1Target == snapshot->levelSurface) capture->snap1Target = nullptr;
        if (capture->snap2Target == snapshot->levelSurface) capture->snap2Target = nullptr;
    }
    // The list holds the addresses of the members, so Release can null the members themselves.
    for (Target** t : {&sceneCopy, &fadeCopy, &filterPair[0], &filterPair[1], &spareTarget, &sceneColor, &sceneDepth,
                       &depthCopy, &halfDepth, &halfPair[0], &halfPair[1], &quarterPair[0], &quarterPair[1], &snapshot})
        Release(*t);
    renderSetWidth = renderSetHeight = 0;
}

void RenderTaskSet::ReleaseShadowSet() {
    // The renderer must not keep drawing into targets that are gone.
    if (::Varn::Kiva::Engine::Dw::Renderer::DrawContext* context = ::Varn::Kiva::Engine::Dw::Renderer::GetDrawContext()) {
        // The context's pointers are compared while the slots still hold their targets, so this
        // has to precede the release loop. Pointers to other textures are kept.
        for (Target* t : shadow) {
            if (!t) continue;
            if (context->shadowAtlas == t) context->shadowAtlas = nullptr;
            for (int i = 0; i < 2; ++i) {
                if (context->cascadeColour[i] == t) context->cascadeColour[i] = nullptr;
                if (context->cascadeDepth[i] == t) context->cascadeDepth[i] = nullptr;
            }
        }
    }
    for (Target*& t : shadow) Release(t);
}

void RenderTaskSet::AttachScreens() {
    // Only missing screens are added, so calling this again does no harm to those already there.
    if (auto* screens = EffectScreens())
        for (std::int32_t i = 0; i < kEffectScreens; ++i)
            if (!screens->GetScreenItem(i)) screens->AddScreen(i);
}

void RenderTaskSet::DetachScreens() {
    if (auto* screens = EffectScreens())
        for (std::int32_t i = 0; i < kEffectScreens; ++i) screens->RemoveScreen(i);
}

void RenderTaskSet::PublishEffectsCamera() {
    auto* screens = EffectScreens();
    if (!screens) return;
    if (auto* item = screens->GetCurrentScreenItem(); item && item->IsActive()) item->ApplyToRenderer(0);
}

void RenderTaskSet::BeginMultiSample() {
    if (!SceneDrawing()) return;
    // The camera and the effects screens come from the world's main view (no renderer in this
    // build); the effects' draws of this frame see the camera the screens took from it.
    NoteNoRenderer();
    PublishEffectsCamera();
    // The open scene is closed before the targets change and a new one opened afterwards;
    // EndMultiSample does the same on the way back.
    RI::EndScene();
    RI::SetColorTarget(0, sceneColor ? sceneColor->levelSurface : nullptr);
    // Colour slots 1-3 are emptied so that targets bound earlier do not receive the scene's
    // output.
    for (std::uint32_t i = 1; i < 4; ++i) RI::SetColorTarget(i, nullptr);
    RI::SetDepthTarget(sceneDepth ? sceneDepth->levelSurface : nullptr);
    RI::BeginScene();
    NoteNoEffects();
}

void RenderTaskSet::EndMultiSample() {
    if (!SceneDrawing()) return;
    RI::EndScene();
    // The back buffer is bound before the copy, so sceneColor is no longer the current target when
    // it is read.
    RI::SetBackBufferAsTarget();
    if (sceneColor && sceneCopy) RI::CopySurface(sceneColor->levelSurface, sceneCopy->levelSurface);
    // The local snapshot is the fade capture and hides the member texture of the same name. The
    // flag is set even if the copy above was skipped.
    if (FadeSnapshot* snapshot = GetFadeSnapshot()) snapshot->snap2CopiesScene = 1;
    RI::BeginScene();
}

// A screen is on while the world has a camera of its number (the screen id is the camera's
// index). The screens' rectangles and the screen pass have no counterpart in the effects
// screens yet.
void RenderTaskSet::UpdateScreens() {
    auto* screens = EffectScreens();
    if (!screens) return;
    // The cast is unchecked and relies on the context's world being an IWorld.
    auto* world = static_cast<Common::ISceneObject::IWorld*>(screens->GetContext()->GetWorld());
    Common::ISceneObject::ICameraContainer* cameras = world ? world->GetCameraContainer() : nullptr;
    const std::int32_t count = cameras ? cameras->GetActiveCameraCount() : 0;
    // With two active cameras screens 0 and 1 are on, 2 and 3 off; without a world or a camera
    // container all four are switched off.
    for (std::int32_t i = 0; i < kEffectScreens; ++i)
        if (auto* item = screens->GetScreenItem(i)) item->SetActive(i < count);
}

// ---- ShadowTaskSet ----

ShadowTaskSet::ShadowTaskSet() {
    if (gShadowTaskSet) plat::os::fatal("[ShadowTaskSet] a second shadow task set was created");
    gShadowTaskSet = this;
    nodes[0].Set<&ShadowTaskSet::BeginShadow>(this, DRAW_SHADOW_BEGIN, Common::kMainThreadSlot, "DRAW_SHADOW_BEGIN");
    nodes[1].Set<&ShadowTaskSet::EndShadow>(this, DRAW_SHADOW_END, Common::kMainThreadSlot, "DRAW_SHADOW_END");
}

ShadowTaskSet::~ShadowTaskSet() {
    // Unlinking comes first, since the nodes call back into this object.
    Detail::UnlinkTaskNodes(nodes, 2);
    if (gShadowTaskSet == this) gShadowTaskSet = nullptr;
}

ShadowTaskSet* GetShadowTaskSet() { return gShadowTaskSet; }

void ShadowTaskSet::Register() { Detail::AddTaskNodes(nodes, 2); }
void ShadowTaskSet::Unregister() { Detail::UnlinkTaskNodes(nodes, 2); }

void ShadowTaskSet::BeginShadow() {
    if (!SceneDrawing() || !IsShadowEnabled()) return;
    NoteNoRenderer();
}

// Copies the current targets into this set and the draw context, or nulls if there is no
// render-task set. ReleaseShadowSet clears the context's pointers, so newly created shadow targets
// reach it only through another call here.
void ShadowTaskSet::BindShadowTargets() {
    boundCascades = 2;
    const RenderTaskSet* set = GetRenderTaskSet();
    for (std::uint32_t i = 0; i < RenderTaskSet::kShadowCount; ++i) boundTargets[i] = set ? set->shadow[i] : nullptr;
    if (::Varn::Kiva::Engine::Dw::Renderer::DrawContext* context = ::Varn::Kiva::Engine::Dw::Renderer::GetDrawContext()) {
        context->shadowAtlas = boundTargets[0];
        context->cascadeColour[0] = boundTargets[1];
        context->cascadeColour[1] = boundTargets[2];
        context->cascadeDepth[0] = boundTargets[3];
        context->cascadeDepth[1] = boundTargets[4];
    }
}

void ShadowTaskSet::SetVector(const float value[4]) {
    // A null pointer keeps the previous vector.
    if (value) std::memcpy(vector_, value, sizeof vector_);
}

// ---- CameraParameter ----

void CameraParameter::Initialize() {
    aspect = nearClip = farClip = fieldOfView = orthographicWidth = 0.0f;
    for (std::uint32_t& w : reserved) w = 0;
    // Indices 0, 5, 10 and 15 are the diagonal, giving an identity matrix.
    for (int i = 0; i < 16; ++i) projection[i] = (i % 5 == 0) ? 1.0f : 0.0f;
}

// Builds the matrix as m[row][column] for column vectors, looking down negative z, with depth
// first in -1..1. The fields are divided by unchecked: aspect must not be 0, the clip distances
// must differ, and the field of view or orthographic width in use must not be 0.
void CameraParameter::UpdateProjection(std::int32_t mode) {
    float m[4][4] = {};
    const float n = nearClip, f = farClip;
    if (mode == 0) {
        // The field of view is vertical and in radians; a quarter turn gives a scale of 1.
        const float yScale = 1.0f / std::tan(fieldOfView * 0.5f);
        m[0][0] = yScale / aspect;
        m[1][1] = yScale;
        // With n = 1 and f = 3 the row is (-2, -3), and (-1.5, -1.5) after the depth step below: z
        // = -1 then maps to 0 and z = -3 to 3 / 3 = 1.
        m[2][2] = (f + n) / (n - f);
        m[2][3] = 2.0f * f * n / (n - f);
        m[3][2] = -1.0f;
    } else if (mode == 1) {
        const float halfWidth = orthographicWidth * 0.5f;
        // A width of 20 at aspect 2 gives halves of 10 and 5, so the scales are 0.1 and 0.2.
        const float halfHeight = halfWidth / aspect;
        m[0][0] = 1.0f / halfWidth;
        m[1][1] = 1.0f / halfHeight;
        m[2][2] = -2.0f / (f - n);
        m[2][3] = -(f + n) / (f - n);
        m[3][3] = 1.0f;
    } else {
        ::Varn::Kiva::Engine::EngineLog("意図しないモードが指定されました。\n\n", 2);
        plat::os::fatal("[CameraParameter] projection mode %d", mode);
    }
    // Depth from -1..1 to 0..1: z' = 0.5 z + 0.5 w.
    for (int c = 0; c < 4; ++c) m[2][c] = m[2][c] * 0.5f + m[3][c] * 0.5f;
    // Stores the matrix column by column: the depth offset m[2][3] lands in projection[14].
    for (int r = 0; r < 4; ++r)
        for (int c = 0; c < 4; ++c) projection[c * 4 + r] = m[r][c];
}

}  // namespace Varn::Kiva::Engine::Fw::Framework::Graphics
