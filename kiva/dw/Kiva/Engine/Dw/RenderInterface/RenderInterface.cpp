#include <Kiva/Engine/Dw/RenderInterface/RenderInterface.h>

#include <algorithm>
#include <cmath>
#include <cstring>

#include <Kiva/Engine/Dw/RenderInterface/RenderInterfaceLocal.h>
#include <Kiva/Engine/Memory/EngineLog.h>
#include <Kiva/Engine/Memory/SaidOnce.h>
#include <plat/gpu/Gpu.h>
#include <plat/os/Clock.h>
#include <plat/os/Process.h>
#include <plat/os/Thread.h>

namespace Varn::Kiva::Engine::Dw::RenderInterface {

namespace gpu = ::plat::gpu;
namespace Mem = ::Varn::Kiva::Engine::Memory;

namespace Detail {
Core& core() {
    static Core state;
    return state;
}
}  // namespace Detail

namespace {

using Detail::core;
using Detail::Core;

gpu::Format DeviceFormat(std::uint32_t code) {
    switch (code) {
        case 1: return gpu::Format::X1R5G5B5;
        case 2: return gpu::Format::R5G6B5;
        case 3: return gpu::Format::X8R8G8B8;
        case kFormatA8R8G8B8: return gpu::Format::A8R8G8B8;
        case 5: return gpu::Format::L8;
        case kFormatA16B16G16R16F: return gpu::Format::A16B16G16R16F;
        case 8: return gpu::Format::A32B32G32R32F;
        case kFormatR32F: return gpu::Format::R32F;
        case 10: return gpu::Format::X8B8G8R8;
        case 11: return gpu::Format::A8B8G8R8;
        case kFormatD16:
        case 13: return gpu::Format::D16;
        case 14: return gpu::Format::D24X8;
        case kFormatD24S8: return gpu::Format::D24S8;
        case 16: return gpu::Format::D24FS8;
        case 18: return gpu::Format::G16R16F;
        case 19: return gpu::Format::G16R16;
        case 21: return gpu::Format::A1R5G5B5;
        case 22: return gpu::Format::A4R4G4B4;
        case 24: return gpu::Format::DXT1;
        case 25: return gpu::Format::DXT3;
        case 26: return gpu::Format::DXT5;
        case 27: return gpu::Format::A8L8;
        case 29: return gpu::Format::A2R10G10B10;
        case 34: return gpu::Format::A16B16G16R16;
        default: return gpu::Format::Unknown;
    }
}

// Makes (or remakes after a reset) the device objects of a texture.
bool MakeDeviceObjects(Texture* t) {
    gpu::Device* device = core().device;
    if (!device) return false;
    const gpu::Format format = DeviceFormat(t->format);
    if (t->usage & kUsageDepthStencil) {
        return device->CreateDepthStencilSurface(t->width, t->height, format, 0, &t->surface) == gpu::Result::Ok;
    }
    const bool target = (t->usage & kUsageRenderTarget) != 0;
    gpu::Pool pool = gpu::Pool::Managed;
    if (target) pool = gpu::Pool::Default;
    else if (t->pool == kPoolSystem) pool = gpu::Pool::SystemMem;
    else if (t->pool != kPoolManaged && device->IsEx()) pool = gpu::Pool::Default;
    if (device->CreateTexture(t->width, t->height, t->levels, target ? gpu::kUsageRenderTarget : 0, format, pool,
                              &t->texture) != gpu::Result::Ok)
        return false;
    if (target) t->surface = t->texture->GetSurfaceLevel(0);
    return true;
}

void ReleaseDeviceObjects(Texture* t) {
    // A target still cached or bound goes out of the record first.
    Core& c = core();
    for (Surface*& s : c.colorTargets)
        if (s && s == t->surface) s = nullptr;
    if (c.depthTarget && c.depthTarget == t->surface) c.depthTarget = nullptr;
    if (c.device && t->surface) {
        for (std::uint32_t i = 1; i < gpu::kRenderTargetCount; ++i)
            if (c.device->GetRenderTarget(i) == t->surface) c.device->SetRenderTarget(i, nullptr);
        if (c.device->GetRenderTarget(0) == t->surface && c.backBuffer) c.device->SetRenderTarget(0, c.backBuffer);
        if (c.device->GetDepthStencilSurface() == t->surface) c.device->SetDepthStencilSurface(nullptr);
    }
    if (c.device && t->texture)
        for (std::uint32_t i = 0; i < gpu::kSamplerCount; ++i)
            if (c.device->GetTexture(i) == t->texture) c.device->SetTexture(i, nullptr);
    if (t->surface) t->surface->Release();
    if (t->texture) t->texture->Release();
    t->surface = nullptr;
    t->texture = nullptr;
}

bool IsRegistered(const Texture* t) { return (t->usage & (kUsageRenderTarget | kUsageDepthStencil)) != 0; }

void Register(Texture* t) {
    Core& c = core();
    t->prevTarget = nullptr;
    t->nextTarget = c.targets;
    if (c.targets) c.targets->prevTarget = t;
    c.targets = t;
}

void Unregister(Texture* t) {
    Core& c = core();
    if (t->prevTarget) t->prevTarget->nextTarget = t->nextTarget;
    else if (c.targets == t) c.targets = t->nextTarget;
    if (t->nextTarget) t->nextTarget->prevTarget = t->prevTarget;
    t->nextTarget = t->prevTarget = nullptr;
}

void ReadBackBuffer() {
    Core& c = core();
    c.backBuffer = nullptr;
    if (c.device) c.device->GetBackBuffer(&c.backBuffer);
}

std::uint32_t DesiredWidth() {
    const Core& c = core();
    return c.window.fullScreen ? gpu::adapterDisplayMode().width : std::max(1u, c.window.width);
}
std::uint32_t DesiredHeight() {
    const Core& c = core();
    return c.window.fullScreen ? gpu::adapterDisplayMode().height : std::max(1u, c.window.height);
}

// Releases what a plain device cannot keep over a reset, resets to the wanted back-buffer
// size and remakes the targets (empty). False while the device refuses.
bool ResetDevice() {
    Core& c = core();
    const bool plain = !c.device->IsEx();
    if (plain)
        for (Texture* t = c.targets; t; t = t->nextTarget) ReleaseDeviceObjects(t);
    if (c.endQuery) {
        c.endQuery->Release();
        c.endQuery = nullptr;
    }
    if (c.nullTarget) {
        c.nullTarget->Release();
        c.nullTarget = nullptr;
    }
    gpu::PresentParameters p = c.device->GetPresentParameters();
    p.backBufferWidth = DesiredWidth();
    p.backBufferHeight = DesiredHeight();
    const gpu::Result result = c.device->Reset(p);
    if (result == gpu::Result::Ok) c.deviceLost = false;
    ReadBackBuffer();
    c.device->CreateQuery(gpu::QueryType::Event, &c.endQuery);
    c.device->CreateRenderTarget(1, 1, gpu::Format::A8R8G8B8, 0, &c.nullTarget);
    if (plain)
        for (Texture* t = c.targets; t; t = t->nextTarget) MakeDeviceObjects(t);
    for (Surface*& s : c.colorTargets) s = nullptr;
    c.colorTargets[0] = c.backBuffer;
    c.depthTarget = nullptr;
    return result == gpu::Result::Ok;
}

}  // namespace

Texture::~Texture() {
    if (IsRegistered(this)) Unregister(this);
    ReleaseDeviceObjects(this);
}

namespace {
Texture* NewTexture(std::uint32_t width, std::uint32_t height, std::uint32_t levels, std::uint32_t usage,
                    std::uint32_t format, std::uint32_t pool) {
    if (!core().device || !width || !height) return nullptr;
    Texture* t = new (Mem::MakeTag("Kiva.Dw.RenderInterface.Texture")) Texture();
    if (!t) return nullptr;
    t->width = width;
    t->height = height;
    t->levels = levels ? levels : 1;
    t->usage = usage & (kUsageRenderTarget | kUsageDepthStencil);
    t->format = format;
    t->pool = pool;
    if (!MakeDeviceObjects(t)) {
        delete t;
        return nullptr;
    }
    if (IsRegistered(t)) Register(t);
    return t;
}
}  // namespace

Texture* CreateTexture2D(std::uint32_t width, std::uint32_t height, std::uint32_t levels, std::uint32_t usage,
                         std::uint32_t format) {
    return NewTexture(width, height, levels, usage, format, kPoolManaged);
}

void DestroyTexture(Texture* texture) { delete texture; }

Texture* CreateTexture(std::uint32_t width, std::uint32_t height, std::uint32_t levels, std::uint32_t usage,
                       std::uint32_t format, std::uint32_t pool) {
    return NewTexture(width, height, levels, usage, format, pool == kPoolSystem ? kPoolSystem : kPoolDefault);
}

namespace {
void CopyPlane(const Plane& plane, std::uint32_t width, std::uint32_t height, const gpu::LockedRect& locked) {
    const std::uint32_t w = std::min(width, plane.width), h = std::min(height, plane.height);
    for (std::uint32_t y = 0; y < h; ++y)
        std::memcpy(static_cast<std::uint8_t*>(locked.bits) + std::size_t(y) * locked.pitch,
                    plane.data + std::size_t(y) * plane.pitch, w);
}
}  // namespace

bool UploadTexturePlane(Texture* texture, const Plane& plane) {
    if (!texture || !texture->texture || !plane.data || plane.pitch < plane.width || texture->format != 5)
        return false;
    gpu::LockedRect locked{};
    if (texture->texture->LockRect(0, &locked, nullptr, 0) == gpu::Result::Ok) {
        CopyPlane(plane, texture->width, texture->height, locked);
        texture->texture->UnlockRect(0);
        return true;
    }
    // Video memory cannot be locked: fill a system-memory copy and let the device move it.
    gpu::Device* device = core().device;
    gpu::Texture* staging = nullptr;
    if (!device || device->CreateTexture(texture->width, texture->height, 1, 0, gpu::Format::L8,
                                         gpu::Pool::SystemMem, &staging) != gpu::Result::Ok)
        return false;
    bool ok = staging->LockRect(0, &locked, nullptr, 0) == gpu::Result::Ok;
    if (ok) {
        CopyPlane(plane, texture->width, texture->height, locked);
        staging->UnlockRect(0);
        ok = texture->levels == 1 && device->UpdateTexture(staging, texture->texture) == gpu::Result::Ok;
    }
    staging->Release();
    return ok;
}

bool CreateDevice(std::int64_t window, bool hasMenu) {
    Core& c = core();
    if (c.device) return false;
    gpu::PresentParameters p;
    p.window = window;
    const bool ex = gpu::exDeviceAvailable();
    if (gpu::createDevice(ex, p, &c.device) != gpu::Result::Ok) {
        c.device = nullptr;
        ::Varn::Kiva::Engine::EngineLog("[RenderInterface] the graphics device cannot be created\n", 3);
        return false;
    }
    if (ex) c.device->SetMaximumFrameLatency(1);
    c.hasMenu = hasMenu;
    ReadBackBuffer();
    c.device->ColorFill(c.backBuffer, nullptr, {0, 0, 0, 0});
    c.device->CreateQuery(gpu::QueryType::Event, &c.endQuery);
    c.device->CreateRenderTarget(1, 1, gpu::Format::A8R8G8B8, 0, &c.nullTarget);
    c.colorTargets[0] = c.backBuffer;
    c.brightness = 1.0f;
    c.defaultTexture = CreateTexture2D(1, 1, 1, 0, kFormatA8R8G8B8);
    if (c.defaultTexture) {
        gpu::LockedRect locked{};
        if (c.defaultTexture->texture->LockRect(0, &locked, nullptr, 0) == gpu::Result::Ok) {
            std::memset(locked.bits, 0xFF, 4);
            c.defaultTexture->texture->UnlockRect(0);
        }
    }
    return true;
}

void Finalize() {
    Core& c = core();
    if (!c.device) return;
    if (c.inScene) c.device->EndScene();
    DestroyTexture(c.defaultTexture);
    c.defaultTexture = nullptr;
    // Targets still alive lose their device objects; their owners delete them later.
    for (Texture* t = c.targets; t;) {
        Texture* next = t->nextTarget;
        ReleaseDeviceObjects(t);
        t->nextTarget = t->prevTarget = nullptr;
        t = next;
    }
    c.targets = nullptr;
    if (c.endQuery) c.endQuery->Release();
    if (c.nullTarget) c.nullTarget->Release();
    c.device->Release();
    c = Detail::Core{};
}

bool IsCreated() { return core().device != nullptr; }
gpu::Device* GetDevice() { return core().device; }

void SetScreenSize(std::uint32_t width, std::uint32_t height) {
    WindowState& w = core().window;
    if (w.width == width && w.height == height) return;
    w.width = width;
    w.height = height;
    w.pending = true;
}

void SetFullScreen(bool on) {
    WindowState& w = core().window;
    if (w.fullScreen == on) return;
    w.fullScreen = on;
    w.pending = true;
}

void SetMenuBarVisible(bool on) {
    WindowState& w = core().window;
    if (w.menuBarVisible == on) return;
    w.menuBarVisible = on;
    w.pending = true;
}

void RequestMenuBarRedraw() { core().window.menuRedrawPending = true; }
const WindowState& GetWindowState() { return core().window; }

void GetBackBufferSize(std::uint32_t* width, std::uint32_t* height) {
    const Surface* b = core().backBuffer;
    if (width) *width = b ? b->GetDesc().width : 1;
    if (height) *height = b ? b->GetDesc().height : 1;
}

Surface* GetBackBufferSurface() { return core().backBuffer; }

float GetBrightness() { return core().brightness; }
void SetBrightness(float value) { core().brightness = value; }

bool IsDesktopCompositionEnabled() {
    Core& c = core();
    if (!c.compositionAsked) {
        bool on = false;
        c.composition = gpu::queryComposition(&on) == gpu::Result::Ok && on;
        c.compositionAsked = true;
    }
    return c.composition;
}

void WaitForGpuIdle() {
    Core& c = core();
    if (!c.endQuery) return;
    c.endQuery->Issue();
    for (;;) {
        const gpu::Result r = c.endQuery->GetData(nullptr, 0, true);
        if (r != gpu::Result::Pending) return;
        plat::os::sleepMilliseconds(0);
    }
}

bool Present() {
    Core& c = core();
    if (!c.device) return false;
    if (c.inScene) {
        c.device->EndScene();
        c.inScene = false;
    }
    if (!c.deviceLost) {
        if (c.device->Present() == gpu::Result::DeviceLost) c.deviceLost = true;
        else ++c.statistics.presents;
    }
    WindowState& w = c.window;
    bool modeChanged = false;
    if (w.pending) {
        w.pending = false;
        std::uint32_t bw = 1, bh = 1;
        GetBackBufferSize(&bw, &bh);
        modeChanged = bw != DesiredWidth() || bh != DesiredHeight();
        // A menu-bar change redraws the frame along with the mode.
        w.menuRedrawPending = true;
    }
    if (modeChanged || c.deviceLost) {
        const gpu::Result level = c.device->TestCooperativeLevel();
        if (level == gpu::Result::Ok || level == gpu::Result::DeviceNotReset) {
            if (ResetDevice() && modeChanged) ++w.modeChanges;
        }
        if (c.deviceLost) return false;
    }
    if (w.menuRedrawPending) {
        w.menuRedrawPending = false;
        if (c.hasMenu) ++w.menuRedraws;
    }
    return true;
}

bool IsDeviceLost() { return core().deviceLost; }
void ResetFrameStatistics() { core().statistics = FrameStatistics{}; }
const FrameStatistics& GetFrameStatistics() { return core().statistics; }

void WaitForVerticalBlank() {
    Core& c = core();
    if (!c.device) return;
    if (c.device->IsEx()) {
        c.device->WaitForVBlank();
        return;
    }
    const std::uint64_t start = plat::os::performanceCounter();
    const std::uint64_t limit = plat::os::performanceFrequency() / 50;
    gpu::RasterStatus first{};
    if (c.device->GetRasterStatus(&first) != gpu::Result::Ok) return;
    for (;;) {
        // A short real sleep instead of a bare yield keeps the poll off the processor and
        // lets time pass even when the wait starts inside a blank.
        plat::os::sleepMicroseconds(100);
        gpu::RasterStatus now{};
        if (c.device->GetRasterStatus(&now) != gpu::Result::Ok) return;
        if (now.inVBlank || now.scanLine < first.scanLine) return;
        if (plat::os::performanceCounter() - start >= limit) return;
    }
}

void FlushCommands() {
    Core& c = core();
    if (c.endQuery) c.endQuery->GetData(nullptr, 0, true);
}

void SetColorTarget(std::uint32_t index, Surface* surface) {
    if (index < 4) core().colorTargets[index] = surface;
}
void SetDepthTarget(Surface* surface) { core().depthTarget = surface; }
Surface* GetColorTarget(std::uint32_t index) { return index < 4 ? core().colorTargets[index] : nullptr; }
Surface* GetDepthTarget() { return core().depthTarget; }

void SetBackBufferAsTarget() {
    Core& c = core();
    c.colorTargets[0] = c.backBuffer;
    c.colorTargets[1] = c.colorTargets[2] = c.colorTargets[3] = nullptr;
    c.depthTarget = nullptr;
}

void RestoreDefaultTargets() { SetBackBufferAsTarget(); }

bool BeginScene() {
    Core& c = core();
    if (!c.device) return false;
    Surface* first = c.colorTargets[0] ? c.colorTargets[0] : c.nullTarget;
    if (!first) return false;
    c.device->SetRenderTarget(0, first);
    for (std::uint32_t i = 1; i < 4; ++i) c.device->SetRenderTarget(i, c.colorTargets[i]);
    c.device->SetDepthStencilSurface(c.depthTarget);
    if (c.inScene) c.device->EndScene();
    c.inScene = c.device->BeginScene() == gpu::Result::Ok;
    if (c.inScene) ++c.statistics.scenes;
    c.viewport = {0, 0, first->GetDesc().width, first->GetDesc().height, 0.0f, 1.0f};
    SetDeviceViewport(c.viewport);
    return c.inScene;
}

void EndScene() {
    Core& c = core();
    if (c.device && c.inScene) c.device->EndScene();
    c.inScene = false;
}

bool InScene() { return core().inScene; }

void Clear(std::uint32_t flags, const float color[4], float depth, std::uint32_t stencil) {
    Core& c = core();
    if (!c.device) return;
    Surface* boundDepth = c.device->GetDepthStencilSurface();
    if (!boundDepth) flags &= gpu::kClearTarget;
    else if (!gpu::formatInfo(boundDepth->GetDesc().format).stencil) flags &= ~gpu::kClearStencil;
    if (!flags) return;
    const gpu::Color value = color ? gpu::Color{color[0], color[1], color[2], color[3]} : gpu::Color{0, 0, 0, 0};
    if (c.device->Clear(0, nullptr, flags, value, depth, stencil) == gpu::Result::Ok) ++c.statistics.clears;
}

void CopySurface(Surface* destination, Surface* source) {
    Core& c = core();
    if (!c.device || !destination || !source || destination == source) return;
    if (c.device->StretchRect(source, nullptr, destination, nullptr, gpu::TextureFilter::Point) == gpu::Result::Ok)
        ++c.statistics.copies;
}

void ScaledCopy(std::uint32_t mode, Texture* source, Surface* destination, float sourceAspect,
                float destinationAspect, std::uint32_t quality) {
    Core& c = core();
    if (mode != 0 && mode != 1 && mode != 3) plat::os::fatal("[RenderInterface] scaled copy mode %u", mode);
    if (!c.device || !source || !source->surface || !destination) return;
    const std::int32_t tw = std::int32_t(source->width), th = std::int32_t(source->height);
    const std::int32_t dw = std::int32_t(destination->GetDesc().width);
    const std::int32_t dh = std::int32_t(destination->GetDesc().height);
    gpu::Rect from{0, 0, tw, th}, to{0, 0, dw, dh};
    if (mode == 1) {
        const float textureRatio = float(th) / float(tw), destinationRatio = float(dh) / float(dw);
        const float s = sourceAspect != 0.0f ? sourceAspect : textureRatio;
        const float d = destinationAspect != 0.0f ? destinationAspect : destinationRatio;
        const float kS = s / textureRatio, kD = d / destinationRatio;
        if (d > s) {
            const std::int32_t used = std::int32_t(float(dw) / float(tw) * float(th) * kS / kD);
            to = {0, (dh - used) / 2, dw, (dh - used) / 2 + used};
        } else {
            const std::int32_t used = std::int32_t(float(dh) / float(th) * float(tw) / kS * kD);
            to = {(dw - used) / 2, 0, (dw - used) / 2 + used, dh};
        }
    } else if (mode == 3) {
        const std::int32_t w = std::min(tw, dw), h = std::min(th, dh);
        from = {(tw - w) / 2, (th - h) / 2, (tw - w) / 2 + w, (th - h) / 2 + h};
        to = {(dw - w) / 2, (dh - h) / 2, (dw - w) / 2 + w, (dh - h) / 2 + h};
    }
    // Clamp to the surfaces; an empty rectangle copies nothing.
    to.left = std::max(to.left, 0);
    to.top = std::max(to.top, 0);
    to.right = std::min(to.right, dw);
    to.bottom = std::min(to.bottom, dh);
    if (to.left >= to.right || to.top >= to.bottom || from.left >= from.right || from.top >= from.bottom) return;
    const bool same = (to.right - to.left) == (from.right - from.left) && (to.bottom - to.top) == (from.bottom - from.top);
    const gpu::TextureFilter filter = same ? gpu::TextureFilter::Point
                                           : (quality >= 2 ? gpu::TextureFilter::Anisotropic : gpu::TextureFilter::Linear);
    if (c.device->StretchRect(source->surface, &from, destination, &to, filter) == gpu::Result::Ok)
        ++c.statistics.copies;
}

Viewport& CurrentViewport() { return core().viewport; }
std::uint32_t* ViewportModeWords() { return core().viewportMode; }

void SetDeviceViewport(const Viewport& v) {
    Core& c = core();
    if (!c.device) return;
    c.device->SetViewport({v.x, v.y, std::max(1u, v.width), std::max(1u, v.height), v.minZ, v.maxZ});
}

void DrawPrimitiveUP(std::uint32_t type, std::uint32_t primitiveCount, std::uint32_t format, std::uint32_t stride,
                     const void* vertices) {
    Core& c = core();
    if (!c.device || !c.inScene || !primitiveCount) return;
    c.device->SetVertexFormat(format);
    if (c.device->DrawPrimitiveUP(static_cast<gpu::PrimitiveType>(type), primitiveCount, vertices, stride) ==
        gpu::Result::Ok)
        ++c.statistics.draws;
}

void SetTransform(std::uint32_t which, const float matrix[16]) {
    if (core().device) core().device->SetTransform(which, matrix);
}

void ApplyDefaultVertexShader() {
    if (core().device) core().device->SetVertexShader(nullptr);
}
void ApplyDefaultPixelShader() {
    if (core().device) core().device->SetPixelShader(nullptr);
}

Texture* GetDefaultTexture() { return core().defaultTexture; }

Texture* CreateTextureOfKind(std::uint32_t kind, const void* data, std::uint32_t size) {
    // DDS: "DDS ", a 124-byte header, then level 0 when its pixel format is 32-bit RGB.
    constexpr std::uint32_t kHeader = 128;
    if (kind != 2 || !data || size < kHeader) return nullptr;
    const auto* p = static_cast<const std::uint8_t*>(data);
    auto word = [p](std::uint32_t offset) {
        return std::uint32_t(p[offset]) | std::uint32_t(p[offset + 1]) << 8 | std::uint32_t(p[offset + 2]) << 16 |
               std::uint32_t(p[offset + 3]) << 24;
    };
    if (word(0) != 0x20534444 || word(4) != 124 || word(88) != 32 || word(92) != 0xFF0000 ||
        word(96) != 0xFF00 || word(100) != 0xFF)
        return nullptr;
    const std::uint32_t height = word(12), width = word(16);
    if (!width || !height || width > 8192 || height > 8192) return nullptr;
    if (std::uint64_t(width) * height * 4 > size - kHeader) return nullptr;
    Texture* t = CreateTexture2D(width, height, 1, 0, kFormatA8R8G8B8);
    if (!t) return nullptr;
    gpu::LockedRect locked{};
    if (t->texture->LockRect(0, &locked, nullptr, 0) == gpu::Result::Ok) {
        for (std::uint32_t y = 0; y < height; ++y)
            std::memcpy(static_cast<std::uint8_t*>(locked.bits) + std::size_t(y) * locked.pitch,
                        p + kHeader + std::size_t(y) * width * 4, std::size_t(width) * 4);
        t->texture->UnlockRect(0);
    }
    return t;
}

Texture* CreateTextureFromMemory(const void* data, std::uint32_t size, std::uint32_t) {
    if (!data || size < 4) return nullptr;
    const auto* p = static_cast<const std::uint8_t*>(data);
    if (std::memcmp(p, "DDS ", 4) == 0) return CreateTextureOfKind(2, data, size);
    if (std::memcmp(p, "GTEX", 4) == 0) {
        static ::Varn::Kiva::Engine::SaidOnce said;
        said.Log("[RenderInterface] GTEX textures are not read in this build\n", 5);
        return nullptr;
    }
    static const std::uint8_t kPng[4] = {0x89, 'P', 'N', 'G'};
    gpu::Device* device = core().device;
    if (!device || std::memcmp(p, kPng, 4) != 0) return nullptr;
    const gpu::Pool pool = device->IsEx() ? gpu::Pool::Default : gpu::Pool::Managed;
    gpu::Texture* image = nullptr;
    if (device->CreateTextureFromFileInMemory(data, size, pool, &image) != gpu::Result::Ok) return nullptr;
    Texture* t = new (Mem::MakeTag("Kiva.Dw.RenderInterface.Texture")) Texture();
    if (!t) {
        image->Release();
        return nullptr;
    }
    t->texture = image;
    t->width = image->GetLevelDesc(0).width;
    t->height = image->GetLevelDesc(0).height;
    t->format = kFormatA8R8G8B8;
    t->pool = kPoolDefault;
    return t;
}

namespace Utility {

namespace {
struct ScreenVertex {
    float x, y, z, rhw, u, v;
};
}  // namespace

void DrawFullScreen(Texture* texture, float referenceHeight) {
    Core& c = core();
    if (!c.device || !texture || !texture->texture || !c.backBuffer || c.inScene || !(referenceHeight > 0.0f)) return;
    SetBackBufferAsTarget();
    if (BeginScene()) {
        const float bw = float(c.backBuffer->GetDesc().width), bh = float(c.backBuffer->GetDesc().height);
        const float scale = bh / referenceHeight;
        const float w = float(texture->width) * scale, h = float(texture->height) * scale;
        const float left = (bw - w) / 2 - 0.5f, top = (bh - h) / 2 - 0.5f;
        const ScreenVertex quad[4] = {{left, top, 0, 1, 0, 0},
                                      {left + w, top, 0, 1, 1, 0},
                                      {left, top + h, 0, 1, 0, 1},
                                      {left + w, top + h, 0, 1, 1, 1}};
        c.device->SetTexture(0, texture->texture);
        DrawPrimitiveUP(5, 2, 0x104, sizeof(ScreenVertex), quad);  // a strip of transformed, textured vertices
        c.device->SetTexture(0, nullptr);
    }
    EndScene();
    RestoreDefaultTargets();
}

}  // namespace Utility

}  // namespace Varn::Kiva::Engine::Dw::RenderInterface
