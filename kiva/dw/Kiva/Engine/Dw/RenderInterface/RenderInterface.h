// The render interface: the engine's one device (over plat::gpu) with its back buffer, the
// window-mode wishes applied at Present, render targets, the cached target record bound at
// BeginScene, clears, copies and the scaled copy to the back buffer, GPU waits, and the
// sampler and render-state caches that the state helpers (StateCache.h) write.
//
// This build carries the part the framework's graphics steps need; the renderer's shaders,
// buffers and declarations come with the rest of the drawing engine. Main thread only, as
// is every caller; the device itself tolerates resource creation from other threads.
#pragma once
#include <cstdint>

#include <Kiva/Engine/Memory/Object.h>

namespace plat::gpu {
class Device;
class Surface;
class Texture;
}  // namespace plat::gpu

namespace Varn::Kiva::Engine::Dw::RenderInterface {

using Surface = ::plat::gpu::Surface;

// Engine format codes (index into the engine's format table).
constexpr std::uint32_t kFormatA8R8G8B8 = 4;
constexpr std::uint32_t kFormatA16B16G16R16F = 7;
constexpr std::uint32_t kFormatR32F = 9;
constexpr std::uint32_t kFormatD16 = 12;
constexpr std::uint32_t kFormatD24S8 = 15;

// Texture usage: 1 render target, 2 depth-stencil; 0 a plain (managed) texture.
constexpr std::uint32_t kUsageRenderTarget = 1;
constexpr std::uint32_t kUsageDepthStencil = 2;

// Pool codes of CreateTexture: 0 lets the device choose (video memory on the Ex device,
// managed on the plain one), 1 system memory. kPoolManaged is CreateTexture2D's own choice.
constexpr std::uint32_t kPoolDefault = 0;
constexpr std::uint32_t kPoolSystem = 1;
constexpr std::uint32_t kPoolManaged = 0x100;

// A 2-D texture or target. Render targets and depth targets are remade empty after a reset of
// the plain device; the object and its `surface` pointer stay valid across it (the pointer
// value may change: read it anew after a Present).
class Texture : public ::Varn::Kiva::Engine::Memory::Object {
public:
    ~Texture() override;
    ::plat::gpu::Texture* texture = nullptr;  // null for depth targets
    Surface* surface = nullptr;               // level 0 of a target, or the depth surface
    std::uint32_t width = 0, height = 0, levels = 1, usage = 0, format = 0;
    std::uint32_t pool = kPoolManaged;  // where a plain (non-target) texture lives
    Texture* nextTarget = nullptr;  // registry of targets
    Texture* prevTarget = nullptr;
};

// Creates a texture of the engine format code (4 A8R8G8B8, 7 A16B16G16R16F, 9 R32F, 12 D16,
// 15 D24S8); usage 2 gives a depth-stencil target. Null when the device cannot make it or
// there is no device. Free with DestroyTexture.
Texture* CreateTexture2D(std::uint32_t width, std::uint32_t height, std::uint32_t levels, std::uint32_t usage,
                         std::uint32_t format);
void DestroyTexture(Texture* texture);  // null is ignored
// A plain texture (usage 0) in a pool code, or a target (usage 1 or 2, always in video
// memory); format codes as CreateTexture2D (5 is one 8-bit channel). Null when the device
// cannot make it or there is no device.
Texture* CreateTexture(std::uint32_t width, std::uint32_t height, std::uint32_t levels, std::uint32_t usage,
                       std::uint32_t format, std::uint32_t pool);
// Rows of 8-bit samples with their pitch, as a video decoder leaves them.
struct Plane {
    const std::uint8_t* data = nullptr;
    std::uint32_t width = 0, height = 0, pitch = 0;
};
// Copies a plane into level 0 of a one-byte-per-pixel texture (format 5): the part that both
// cover, from the top left. False for a null texture or plane, another format, or a device
// that refuses the copy.
bool UploadTexturePlane(Texture* texture, const Plane& plane);
// Kind 2: DDS file data (uncompressed 32-bit colour); null for anything it cannot read.
Texture* CreateTextureOfKind(std::uint32_t kind, const void* data, std::uint32_t size);
// An image file of `size` bytes chosen by its first bytes: "DDS " (as kind 2) or a PNG (a
// one-level A8R8G8B8 texture in pool code 0). "GTEX" containers are not read in this build
// (null, said once in the log); anything else gives null. `flags` is 0.
Texture* CreateTextureFromMemory(const void* data, std::uint32_t size, std::uint32_t flags);

namespace Utility {
// Draws the texture over the back buffer at its own size scaled by back-buffer height /
// referenceHeight, centred, in a scene of its own. Nothing without a device or
// texture, or inside another scene.
void DrawFullScreen(Texture* texture, float referenceHeight);
}  // namespace Utility

// ---- Device and window ----
// Creates the device (the Ex variant when the system has one) with a 1 x 1 back buffer.
// False when there is already one or the device cannot be made.
bool CreateDevice(std::int64_t window, bool hasMenu);
void Finalize();  // releases everything; the interface can be created again
bool IsCreated();
::plat::gpu::Device* GetDevice();  // null before CreateDevice

// Window-mode wishes: each stores the value and marks it pending only when it differs.
void SetScreenSize(std::uint32_t width, std::uint32_t height);
void SetFullScreen(bool on);
void SetMenuBarVisible(bool on);
void RequestMenuBarRedraw();
struct WindowState {
    std::uint32_t width = 1, height = 1;  // requested client size of the windowed mode
    bool fullScreen = false;
    bool menuBarVisible = true;
    bool pending = false;            // a wish waits for the next Present
    bool menuRedrawPending = false;
    std::uint32_t menuRedraws = 0;   // menu-bar redraws done by Present
    std::uint32_t modeChanges = 0;   // back-buffer re-creations done by Present
};
const WindowState& GetWindowState();
// The current back-buffer size; 1 x 1 while there is none.
void GetBackBufferSize(std::uint32_t* width, std::uint32_t* height);
Surface* GetBackBufferSurface();  // borrowed; valid until the next Present

float GetBrightness();  // 1.0 until set
void SetBrightness(float value);

// Asked of the system once, then remembered.
bool IsDesktopCompositionEnabled();
// Issues the end-of-frame query and polls it until it completes, the device is lost or the
// call is refused.
void WaitForGpuIdle();
// Presents, then applies pending window wishes (a new back-buffer size resets the device)
// and recovers a lost device. False while the device stays lost.
bool Present();
bool IsDeviceLost();
struct FrameStatistics {
    std::uint32_t presents = 0;
    std::uint32_t scenes = 0;
    std::uint32_t clears = 0;
    std::uint32_t copies = 0;
    std::uint32_t draws = 0;
};
void ResetFrameStatistics();
const FrameStatistics& GetFrameStatistics();
// The Ex device's vertical-blank wait; otherwise the raster status is polled until the
// blank or a scan-line wrap, for at most 1/50 s.
void WaitForVerticalBlank();
// Lets the queued commands reach the GPU (never waits).
void FlushCommands();

// ---- Targets and scenes ----
// The cached target record, bound by the next BeginScene.
void SetColorTarget(std::uint32_t index, Surface* surface);  // index 0 to 3
void SetDepthTarget(Surface* surface);
Surface* GetColorTarget(std::uint32_t index);
Surface* GetDepthTarget();
void SetBackBufferAsTarget();   // colour 0 the back buffer, no other target
void RestoreDefaultTargets();   // the same: the framework's default is the back buffer
// Binds the cached targets (the 1 x 1 null target when colour 0 is none), begins the scene
// and sets the viewport to colour target 0. False when the device refuses.
bool BeginScene();
void EndScene();  // call even when BeginScene failed
bool InScene();
// Clears the bound targets; depth and stencil bits without a depth target are dropped.
void Clear(std::uint32_t flags, const float color[4], float depth, std::uint32_t stencil);
// Whole-surface copy; nothing when both are the same or either is null.
void CopySurface(Surface* destination, Surface* source);
// Copies the texture into the destination: mode 0 stretches, 1 fits keeping the aspect
// ratio (height / width; 0 means the surface's own) centred, 3 copies one to one centred.
// Quality 2 is the better filter. Any other mode stops the program.
void ScaledCopy(std::uint32_t mode, Texture* source, Surface* destination, float sourceAspect,
                float destinationAspect, std::uint32_t quality);

// ---- Viewport ----
struct Viewport {
    std::uint32_t x = 0, y = 0, width = 1, height = 1;
    float minZ = 0.0f, maxZ = 1.0f;
};
Viewport& CurrentViewport();
std::uint32_t* ViewportModeWords();  // two words
void SetDeviceViewport(const Viewport& viewport);

// ---- Drawing ----
// Primitive types as the device's (2 line list, 4 triangle list); format is the vertex
// format id recorded with the draw. Nothing outside a scene.
void DrawPrimitiveUP(std::uint32_t type, std::uint32_t primitiveCount, std::uint32_t format, std::uint32_t stride,
                     const void* vertices);
void SetTransform(std::uint32_t which, const float matrix[16]);  // 256 world, 2 view, 3 projection
void ApplyDefaultVertexShader();
void ApplyDefaultPixelShader();
Texture* GetDefaultTexture();  // 1 x 1, every bit set

}  // namespace Varn::Kiva::Engine::Dw::RenderInterface
