/*
 * Keeps a captured picture in special texture 1 and draws it over the screen at a given strength.
 * A request sets the capture point and a wait; update counts the wait down, hands the texture's
 * surface to the fade snapshot and marks the picture ready on a later update, and only then does
 * drawing use it. While the texture is held, update also installs the manager as the snapshot the
 * filters follow. The draw task can overwrite the picture with the "#backup" texture on request.
 */
#include <app/common/gui/filter/GuiSnapManager.h>

#include <app/common/gui/filter/GuiCaptureStream.h>
#include <app/common/gui/filter/GuiSnapManagerProduct.h>
#include <app/common/gui/manager/GuiManager.h>
#include <app/common/gui/render/GuiTextureManager.h>
#include <app/common/gui/util/GuiGeometryUtil.h>

#include <Kiva/Engine/Dw/RenderInterface/Drawing.h>
#include <Kiva/Engine/Dw/RenderInterface/RenderInterface.h>
#include <Kiva/Engine/Dw/RenderInterface/StateCache.h>
#include <Kiva/Engine/Fw/Graphics/FadeTasks.h>
#include <Kiva/Engine/Dw/Renderer/RendererResources.h>
#include <Kiva/Engine/Memory/SaidOnce.h>
#include <plat/gpu/Gpu.h>
#include <util/lib_sys/DebugLog.h>

#include <algorithm>

#include <new>

namespace vireo::gui::filter {

namespace RI = ::Varn::Kiva::Engine::Dw::RenderInterface;
namespace FwG = ::Varn::Kiva::Engine::Fw::Framework::Graphics;

namespace {
constexpr std::uint32_t kSnapshotTextureKind = 1;
// Blend-table indices: the blend factor and its inverse for colour, one and zero for alpha.
constexpr std::uint32_t kBlendFactor = 11, kInverseBlendFactor = 12, kBlendOne = 1, kBlendZero = 0;
GuiSnapManager* gInstance = nullptr;
bool gRestoreRequested = false;

GuiRenderContext* renderContext() {
    GuiManager* manager = getGuiManager();
    return manager ? &manager->getRenderContext() : nullptr;
}

// Clamps to 0..1 and rounds to the nearest byte, then repeats it in all four channels, so channel
// order does not matter: 0.5 gives 127.5 + 0.5 = 128, or 0x80808080.
std::uint32_t intensityFactor(float intensity) {
    const auto channel = std::uint32_t(std::clamp(intensity, 0.0f, 1.0f) * 255.0f + 0.5f);
    return channel | channel << 8 | channel << 16 | channel << 24;
}

// The renderer's screen pair (vertex colour times stage 0 times "s_color"), with "s_color"
// set to white; false without it, said once: the built-in default programs draw the vertex
// colour only, which over the screen would be a flat veil instead of the picture.
bool screenProgramsWithWhite(RI::VertexShader** vertex, RI::PixelShader** pixel) {
    const ::Varn::Kiva::Engine::Dw::Renderer::RendererResources* resources =
        ::Varn::Kiva::Engine::Dw::Renderer::GetRendererResources();
    ::plat::gpu::Device* device = RI::GetDevice();
    if (!resources || !resources->screenVertexShader || !resources->screenPixelShader || !device) {
        static ::Varn::Kiva::Engine::SaidOnce said;
        said.Log("[guifilter]no screen programs to draw the snapshot with: not drawn\n", 3);
        return false;
    }
    const std::int32_t colorRegister = RI::ConstantRegister(resources->screenPixelShader, "s_color");
    const float white[4] = {1.0f, 1.0f, 1.0f, 1.0f};
    // A negative register means the program has no such constant, and the cast would turn it into
    // a huge index.
    if (colorRegister >= 0) device->SetPixelShaderConstantF(std::uint32_t(colorRegister), white, 1);
    *vertex = resources->screenVertexShader;
    *pixel = resources->screenPixelShader;
    return true;
}

// The full-screen triangle of the framework's fades, half-pixel corrected for the target.
bool drawFullScreenTriangle() {
    RI::VertexShader* vertexShader = nullptr;
    RI::PixelShader* pixelShader = nullptr;
    if (!screenProgramsWithWhite(&vertexShader, &pixelShader)) return false;
    // Without a colour target the correction is worked out for a 1 by 1 target, which avoids a
    // size of zero.
    std::uint32_t width = 1, height = 1;
    if (RI::Surface* target = RI::GetColorTarget(0)) {
        width = target->desc.width;
        height = target->desc.height;
    }
    float corners[15];
    FwG::FullScreenTriangle(width, height, corners);
    struct Vertex {
        float x, y, z;
        std::uint32_t color;
        float u, v;
    };
    Vertex vertices[3];
    for (int i = 0; i < 3; ++i) {
        const float* c = corners + 5 * i;
        // Each corner is five floats, position then texture coordinates; the colour goes between
        // them. White leaves the texture unchanged in the program's product.
        vertices[i] = {c[0], c[1], c[2], 0xFFFFFFFFu, c[3], c[4]};
    }
    RI::renderSetVertexShader(vertexShader);
    RI::renderSetPixelShader(pixelShader);
    RI::SetCullMode(0);
    RI::DrawPrimitiveUP(RI::kPrimitiveTriangles, 3, RI::kVertexPosition | RI::kVertexColor | RI::VertexTexCoords(1),
                        sizeof(Vertex), vertices);
    RI::renderSetVertexShader(nullptr);
    RI::renderSetPixelShader(nullptr);
    return true;
}
}  // namespace

bool GuiSnapManager::screenPrograms(RI::VertexShader** vertex, RI::PixelShader** pixel) {
    return screenProgramsWithWhite(vertex, pixel);
}

void GuiSnapManager::createInstance() {
    if (gInstance) return;
    // A failed allocation leaves the instance null, so callers of getInstance must check for null.
    gInstance = new (std::nothrow) GuiSnapManager();
}

void GuiSnapManager::destroyInstance() {
    if (!gInstance) return;
    gInstance->shutdown();
    if (GuiFilterSnapshot::installed() == gInstance) GuiFilterSnapshot::install(nullptr);
    delete gInstance;
    gInstance = nullptr;
}

GuiSnapManager* GuiSnapManager::getInstance() { return gInstance; }

// Without a GUI manager nothing is made, and a later call can still succeed. Once added, the
// product is destroyed through the manager by its id, never deleted here.
void GuiSnapManager::createProduct() {
    if (product_) return;
    GuiManager* manager = getGuiManager();
    if (!manager) return;
    product_ = new GuiSnapManagerProduct();
    if (!product_) return;
    product_->setFlags(GuiProduct::kFlagPersistent, true);
    manager->addProduct(product_);
}

void GuiSnapManager::shutdown() {
    if (GuiFilterSnapshot::installed() == this) GuiFilterSnapshot::install(nullptr);
    if (product_) {
        if (GuiManager* manager = getGuiManager()) manager->destroyProduct(product_->getId(), true);
        product_ = nullptr;
    }
    enabled_ = false;
    targetHeld_ = false;
    texture_ = nullptr;
}

void GuiSnapManager::requestSnap(std::int32_t sortId, std::int32_t lock, std::int32_t loop, std::int32_t wait) {
    // The lock in force is tested before the new one is stored: a locking request goes through
    // itself, then blocks those after it.
    if (lock_ != 0) return;
    sortId_ = sortId;
    requested_ = true;
    // The old picture stops being drawable at once, since its texture is about to be overwritten.
    ready_ = false;
    loop_ = loop;
    lock_ = lock;
    // Capture points 10 to 12 use the fade snapshot's second target, all others its first. A
    // negative wait picks the default, 0 for these and 1 for the rest.
    lateCapture_ = sortId >= 10 && sortId <= 12;
    if (wait < 0) wait = lateCapture_ ? 0 : 1;
    wait_ = wait;
    if (wait == 0) registerCapturePoint();
    debugPrintf("[guifilter]RequestSnap : SortId=%d lock=%d loop=%d wait=%d\n", sortId, lock, loop, wait);
}

void GuiSnapManager::requestEndSnapLoop() {
    // The last picture stays ready and can still be drawn.
    loop_ = 0;
    debugPrintf("[guifilter]RequestEndSnapLoop\n");
}

void GuiSnapManager::update() {
    if (enabled_) {
        // Looked up again at each update, because the texture in the slot can change.
        texture_ = RI::GetSpecialTexture(kSnapshotTextureKind);
        targetHeld_ = texture_ != nullptr;
    } else {
        texture_ = nullptr;
        targetHeld_ = false;
    }
    // The filters follow the captures only while there is a texture to capture into; without
    // one they keep to their own time instead of waiting for a capture that never comes.
    if (targetHeld_ && !GuiFilterSnapshot::installed())
        GuiFilterSnapshot::install(this);
    else if (!targetHeld_ && GuiFilterSnapshot::installed() == this)
        GuiFilterSnapshot::install(nullptr);
    // Without a texture the countdown stands still rather than running out with nothing to capture
    // into.
    if (!(requested_ || loop_ != 0) || !targetHeld_) return;
    // Ready comes one update after registration, leaving time for the capture. With a wait of 2,
    // the first update lowers it to 1, the second registers and the third marks the picture ready;
    // with 0 the request has registered already and the next update marks it.
    if (wait_ <= 0) {
        requested_ = false;
        ready_ = true;
        return;
    }
    if (wait_-- == 1) registerCapturePoint();
}

void GuiSnapManager::registerCapturePoint() {
    FwG::FadeSnapshot* snapshot = FwG::GetFadeSnapshot();
    Surface* surface = getSnapSurface();
    if (!snapshot || !surface) return;
    if (lateCapture_)
        snapshot->SetSnap2Target(surface);
    else
        snapshot->SetSnap1Target(surface);
}

GuiSnapManager::Texture* GuiSnapManager::heldTexture() const {
    // The render set may remake its targets between two updates: a texture that has left its
    // slot is gone and must not be drawn from.
    return texture_ && RI::GetSpecialTexture(kSnapshotTextureKind) == texture_ ? texture_ : nullptr;
}

GuiSnapManager::Texture* GuiSnapManager::getSnapTexture() const { return ready_ ? heldTexture() : nullptr; }

GuiSnapManager::Surface* GuiSnapManager::getSnapSurface() const {
    // The texture may not be taken yet when the request registers at once.
    Texture* texture = enabled_ ? RI::GetSpecialTexture(kSnapshotTextureKind) : nullptr;
    return texture ? texture->levelSurface : nullptr;
}

// Filters never lock the manager, and -1 leaves the wait to the capture point.
void GuiSnapManager::request(std::int32_t capturePoint, bool loop) { requestSnap(capturePoint, 0, loop ? 1 : 0, -1); }

void GuiSnapManager::draw(float alpha) { drawSnap(alpha); }

void GuiSnapManager::drawSnap(float intensity) {
    Texture* texture = heldTexture();
    // Written as a negation so that a NaN intensity is refused too.
    if (!ready_ || !texture || !(intensity > 0.0f)) return;
    GuiRenderContext* context = renderContext();
    // Geometry still batched in the context has to reach the target first, or it would land on top
    // of the picture.
    if (context) context->flush();
    RI::SetDepthEnable(false);
    RI::SetAlphaTestEnable(false);
    RI::renderSetTexture(0, texture);
    RI::setSamplerLimits(0, 0, 0, 1);
    RI::setSamplerFilter(0, 2, 2, 0, 0);  // linear, no mip levels
    RI::setSamplerAddress(0, 2, 2, 2, 0);
    RI::SetAlphaBlendEnable(true);
    // Colour becomes picture * f + target * (1 - f): intensity 0.25 gives f = 64 / 255, about a
    // quarter picture. Alpha is taken from the picture whole.
    RI::SetBlendFactors(kBlendFactor, kInverseBlendFactor, kBlendOne, kBlendZero);
    RI::SetBlendFactorColor(intensityFactor(intensity));
    drawFullScreenTriangle();
    // The states above were set behind the context's back, so what it remembers of them no longer
    // holds.
    if (context) context->forgetDrawStates();
}

// Only raises a flag; several requests before the next draw task make one restore.
void GuiSnapManager::requestBackupRestore() { gRestoreRequested = true; }

void GuiSnapManager::drawTask() {
    GuiCaptureStream::produceAll();
    const bool restore = gRestoreRequested;
    // Cleared before the checks, so a restore that cannot be done now is dropped, not retried
    // later.
    gRestoreRequested = false;
    Texture* texture = heldTexture();
    if (!restore || !ready_ || !texture || !texture->levelSurface) return;
    GuiTextureManager* textures = GuiTextureManager::getInstance();
    GuiTextureManager::TextureInfo* backup = textures ? textures->getTexture("#backup") : nullptr;
    if (!backup) {
        debugPrintf("[guifilter]no \"#backup\" texture to restore the snapshot from\n");
        return;
    }
    util::ScreenQuad quad;
    if (!screenProgramsWithWhite(&quad.vertexShader, &quad.pixelShader)) return;
    GuiRenderContext* context = renderContext();
    if (context) context->flush();
    // The condition covers the whole "or": textureB is used when it is set or the state is
    // embedded, and textureA otherwise.
    quad.texture = backup->textureB || backup->state == GuiTextureManager::kStateEmbedded ? backup->textureB
                                                                                          : backup->textureA;
    // One and zero: the backup replaces the old picture without blending.
    quad.sourceBlend = 1;
    quad.destinationBlend = 0;
    // Draw into the capture alone, then put the targets back as they were.
    RI::Surface* colors[4];
    // All four colour slots and the depth target are saved, since the code below empties or
    // replaces each of them.
    for (std::uint32_t i = 0; i < 4; ++i) colors[i] = RI::GetColorTarget(i);
    RI::Surface* depth = RI::GetDepthTarget();
    const bool inScene = RI::InScene();
    // Targets are switched between scenes, so an open scene is closed here and reopened at the end
    // only if there was one.
    if (inScene) RI::EndScene();
    RI::SetColorTarget(0, texture->levelSurface);
    for (std::uint32_t i = 1; i < 4; ++i) RI::SetColorTarget(i, nullptr);
    RI::SetDepthTarget(nullptr);
    RI::BeginScene();
    util::drawScreenQuad(quad);
    RI::renderSetVertexShader(nullptr);
    RI::renderSetPixelShader(nullptr);
    RI::EndScene();
    for (std::uint32_t i = 0; i < 4; ++i) RI::SetColorTarget(i, colors[i]);
    RI::SetDepthTarget(depth);
    if (inScene) RI::BeginScene();
    if (context) context->forgetDrawStates();
}

}  // namespace vireo::gui::filter
