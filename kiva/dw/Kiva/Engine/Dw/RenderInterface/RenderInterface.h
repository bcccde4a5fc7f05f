// The render interface: the engine's one device (over plat::gpu) on the game window, its
// frame (begin, scenes, clear, present), windowed and borderless full-screen presentation,
// device loss and reset, fences and GPU timers, surface copies, and the device-state caches
// that the state helpers (StateCache.h) write. It reports through the engine log.
//
// Main thread only, as is every caller; the device itself tolerates resource creation from
// other threads.
#pragma once
#include <cstdint>
#include <memory>

#include <Kiva/Engine/Memory/Object.h>

#include <plat/gpu/Gpu.h>
#include <plat/window/Window.h>

namespace Varn::Kiva::Engine::Dw::RenderInterface {

// The owner of a created object; the Create functions fill it and reset it on failure.
template <class T>
using OwnedPtr = std::unique_ptr<T>;

// Engine format codes (index into the engine's format table).
constexpr std::uint32_t kFormatA8R8G8B8 = 4;
constexpr std::uint32_t kFormatA16B16G16R16F = 7;
constexpr std::uint32_t kFormatR32F = 9;
constexpr std::uint32_t kFormatD16 = 12;
constexpr std::uint32_t kFormatD24S8 = 15;

// Texture usage: 1 render target, 2 depth-stencil; 0 a plain (managed) texture.
constexpr std::uint32_t kUsageRenderTarget = 1;
constexpr std::uint32_t kUsageDepthStencil = 2;
// Further texture usage bits, passed on to the device: mip levels made by the device, a
// dynamic texture, a write-only one. Other bits are ignored.
constexpr std::uint32_t kUsageAutoGenMipmap = 0x200;
constexpr std::uint32_t kUsageDynamic = 0x10000;
constexpr std::uint32_t kUsageWriteOnly = 0x20000;

// Pool codes of CreateTexture: 0 lets the device choose (video memory on the Ex device,
// managed on the plain one), 1 system memory. kPoolManaged is CreateTexture2D's own choice.
constexpr std::uint32_t kPoolDefault = 0;
constexpr std::uint32_t kPoolSystem = 1;
constexpr std::uint32_t kPoolManaged = 0x100;

// What a surface was made from: usage bit 0 render target, bit 1 depth-stencil; the pool code;
// the size; one level; the engine format code; multisample 0 none, 1 two, 2 four samples.
struct SurfaceDesc {
    std::uint32_t usage = 0;
    std::uint32_t pool = 0;
    std::uint32_t width = 0, height = 0;
    std::uint32_t levels = 1;
    std::uint32_t format = 0;
    std::uint32_t multisample = 0;
};

namespace D3d9 {
class SurfaceImp {
public:
    SurfaceDesc desc{};
    ::plat::gpu::Surface* surface = nullptr;  // null while a reset of the plain device is pending
    // True when the wrapper made its device surface; false when the surface belongs to
    // somebody else (the back buffer, a texture level) and is never released here.
    bool owned = false;

protected:
    SurfaceImp() = default;
    ~SurfaceImp();
};
}  // namespace D3d9

namespace Detail {
template <class Imp, class Base>
class Surface : public Imp, public Base {
protected:
    Surface() = default;
};
}  // namespace Detail

// A render target or depth-stencil surface: one of its own (CreateSurface), or a wrapper of
// the back buffer or of a texture's level 0. Surfaces of their own are remade empty after a
// reset of the plain device; the object stays valid across it.
class Surface final : public Detail::Surface<D3d9::SurfaceImp, ::Varn::Kiva::Engine::Memory::Object> {
public:
    // A wrapper of a device surface that belongs to somebody else; null for a null surface.
    static Surface* Wrap(::plat::gpu::Surface* surface, const SurfaceDesc& desc);
    ~Surface() override;
    // Copies the pixels of a 4-byte format into width x height x 4 bytes of caller memory,
    // rows without gaps. A surface the device cannot read back stops the program.
    void ReadPixels(void* destination) const;

    Surface* nextOwned = nullptr;  // surfaces of their own, remade around resets
    Surface* prevOwned = nullptr;
};

// A 2-D texture or target. Render targets and depth targets are remade empty after a reset of
// the plain device; the object and its `surface` pointer stay valid across it (the pointer
// value may change: read it anew after a Present).
class Texture : public ::Varn::Kiva::Engine::Memory::Object {
public:
    ~Texture() override;
    ::plat::gpu::Texture* texture = nullptr;  // null for depth targets, surfaces, cubes and volumes
    ::plat::gpu::CubeTexture* cube = nullptr;      // kind 2
    ::plat::gpu::VolumeTexture* volume = nullptr;  // kind 1
    std::uint32_t kind = 0;                        // 0 2-D, 1 volume, 2 cube
    std::uint32_t depth = 1;
    ::plat::gpu::Surface* level0 = nullptr;  // level 0 of a target, or the depth surface
    // A wrapper of level 0 for one-level targets (render target or depth-stencil); destroyed
    // before a reset of the plain device and made anew after it: read it anew after a Present.
    Surface* levelSurface = nullptr;
    std::uint32_t width = 0, height = 0, levels = 1, usage = 0, format = 0;
    std::uint32_t pool = kPoolManaged;  // where a plain (non-target) texture lives
    std::uint32_t multisample = 0;      // 0 none, 1 two samples, 2 four samples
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
// A render-target or depth-stencil surface of its own in video memory: usage bit 0 render
// target (17 as the engine passes it), bit 1 depth-stencil (26); neither stops the program.
// On the plain device a reset remakes it empty, so the device can recover while it lives.
// Fills `out` and returns it; null (and `out` empty) when the device refuses it.
Surface* CreateSurface(OwnedPtr<Surface>& out, std::uint32_t width, std::uint32_t height, std::uint32_t usage,
                       std::uint32_t format, std::uint32_t pool, std::uint32_t multisample);
Surface* CreateRenderTargetSurface(OwnedPtr<Surface>& out, std::uint32_t width, std::uint32_t height,
                                   std::uint32_t format, std::uint32_t multisample);
Surface* CreateDepthStencilSurface(OwnedPtr<Surface>& out, std::uint32_t width, std::uint32_t height,
                                   std::uint32_t format, std::uint32_t multisample);
// Cube (square faces of edge; height is not used) and volume textures: video memory on the
// Ex device, managed on the plain one, whatever the pool; never remade at a reset. Null when
// the device refuses them. Free with DestroyTexture.
Texture* CreateCubeTexture(std::uint32_t edge, std::uint32_t height, std::uint32_t levels, std::uint32_t usage,
                           std::uint32_t format, std::uint32_t pool);
Texture* CreateVolumeTexture(std::uint32_t width, std::uint32_t height, std::uint32_t depth, std::uint32_t levels,
                             std::uint32_t usage, std::uint32_t format, std::uint32_t pool);
// Rows of 8-bit samples with their pitch, as a video decoder leaves them.
struct Plane {
    const std::uint8_t* data = nullptr;
    std::uint32_t width = 0, height = 0, pitch = 0;
};
// Copies a plane into level 0 of a one-byte-per-pixel texture (format 5): the part that both
// cover, from the top left. False for a null texture or plane, another format, or a device
// that refuses the copy.
bool UploadTexturePlane(Texture* texture, const Plane& plane);
// Kind 2: DDS file data (TextureLoad.h), in managed memory; null for anything it cannot read.
Texture* CreateTextureOfKind(std::uint32_t kind, const void* data, std::uint32_t size);
// An image file of `size` bytes chosen by its first bytes: "DDS " (as kind 2), "GTEX" with
// embedded levels (TextureLoad.h) or a PNG (a one-level texture in pool code 0, A8R8G8B8 when
// the image has alpha, else X8R8G8B8);
// anything else gives null. `flags` is 0.
Texture* CreateTextureFromMemory(const void* data, std::uint32_t size, std::uint32_t flags);

// Uploads one level (face is for cube textures, not made in this build) of data in the engine
// format; rows of the level's width (blocks for compressed formats), tight. Data of another
// format, or a texture whose size is not a power of two, goes through the converting load;
// otherwise the level is locked and copied in one piece when the pitches agree, row by row
// when not. False for a null texture or data, a level past the last, or a refused lock.
bool UpdateLevel(Texture* texture, std::uint32_t face, std::uint32_t level, std::uint32_t format, const void* data);
// Copies level 0 of one device texture into another of the same width, height and format
// (anything else stops the program), or caller memory of tight rows into level 0.
void CopyTextureLevel(::plat::gpu::Texture* source, ::plat::gpu::Texture* destination);
void CopyTextureLevel(const void* source, ::plat::gpu::Texture* destination);
// Surface::ReadPixels of the back buffer.
void ReadBackBuffer(void* destination);


// ---- Device and frame ----
// Start-up order: Initialize, CreateDevice, then everything else; Finalize is the last call.
// Initialize makes the interface's record and reads the adapter's display mode and caps;
// true, or the program ends (message on stderr, non-zero exit) when the adapter cannot
// answer. Initialize on an initialised interface does nothing.
bool Initialize();
// Creates the device on the window (the Ex device when the system has one) with a 1 x 1
// back buffer and every built-in object; menu may be 0. The program ends when the device
// cannot be made.
void CreateDevice(::plat::window::Window window, ::plat::window::Menu menu);
// Releases everything; afterwards the interface can be initialised again.
void Finalize();
bool IsCreated();                  // a device exists
::plat::gpu::Device* GetDevice();  // null before CreateDevice

// Resolves the last frame's GPU timers, takes the frame's base times, then ResetDeviceState.
void BeginFrame();
// Puts the device and every cache into the known state: no targets, the default textures
// on every sampler, no streams, default render states and shaders.
void ResetDeviceState();

// Window-mode wishes: each records the value and clears the matching applied flag when it
// differs; the next Present applies them.
void SetWindowSize(std::int32_t width, std::int32_t height);
void SetFullScreen(bool on);
// Shows the menu over the full-screen window; ignored when CreateDevice had no menu.
void SetMenuInFullScreen(bool on);
void RequestFrameRedraw();  // redraw the menu bar and frame at the next Present
// The client (presentation) size; 1 x 1 before it is known.
void GetClientSize(std::int32_t* width, std::int32_t* height);
Surface* GetBackBufferSurface();  // borrowed; valid until the next Present

float GetDisplayValue();  // 1.0 after CreateDevice
void SetDisplayValue(float value);

// Asked of the system once, then remembered.
bool IsCompositionEnabled();
// Presents (through the swap chain without waiting while composition is on), applies the
// window-mode wishes, handles device loss (while lost it only tests and resets), shows or
// hides the idle cursor and flips the frame parity.
void Present();
bool IsDeviceLost();
std::uint32_t GetFrameParity();  // 0 or 1, flips at every Present
// The Ex device's vertical-blank wait; otherwise the raster status is polled until the
// blank or a scan-line wrap, for at most 1/50 s. The last device result.
::plat::gpu::Result WaitForVBlank();
// Lets the queued commands reach the GPU; never waits.
void KickCommandBuffer();
// Marks the command stream; WaitFence returns once the GPU has passed the mark. Every
// resource waits on the fence before it releases its device object. The answer that ended
// the wait: Ok (also when no mark is pending), DeviceLost or InvalidCall.
void IssueFence();
::plat::gpu::Result WaitFence();
// Waits until the GPU has finished everything queued; the answer that ended the wait as for
// WaitFence (Ok when there is no device).
::plat::gpu::Result FlushGpu();
// Records when the GPU reaches this point, in CPU microseconds. *result is 0 at once and
// gets the time when its slot is resolved: at the next BeginFrame, or earlier when 128 more
// marks come round to the slot. result must stay valid until then (see DropGpuTimes).
void MarkGpuTime(std::uint64_t* result);
// Forgets pending marks whose result lies in [begin, end): for memory about to be freed.
void DropGpuTimes(const void* begin, const void* end);

// ---- Targets and scenes ----
// The cached target record, bound by the next BeginScene.
void SetColorTarget(std::uint32_t index, Surface* surface);  // index 0 to 3
void SetDepthTarget(Surface* surface);
Surface* GetColorTarget(std::uint32_t index);
Surface* GetDepthTarget();
// Colour target 0 the back buffer, no other target (takes effect at the next BeginScene).
void SetBackBufferAsTarget();
// Binds the cached targets (the 1 x 1 null target when there are none), begins the scene
// and sets the viewport to the size of colour target 0, else the depth target, else 1 x 1.
// The two words are not used. Always true.
bool BeginScene(std::uint32_t = 0, std::uint32_t = 0);
void EndScene(std::uint32_t = 0, std::uint32_t = 0);  // call even when BeginScene failed
bool InScene();
// Clears the bound targets: flags 1 colour (when colour target 0 has a format), 2 depth
// (when there is a depth target), 4 stencil (when the depth target has stencil bits).
void Clear(std::uint32_t flags, const float color[4], float depth, std::uint32_t stencil);
// Whole-surface copy; nothing when both are the same or either is null.
::plat::gpu::Result CopySurface(Surface* source, Surface* destination);
// Rectangle copy (null: the whole surface). Filter 0 point, 1 to 4 linear; equal sizes
// always copy point for point.
void StretchRect(Surface* source, const ::plat::gpu::Rect* sourceRect, Surface* destination,
                 const ::plat::gpu::Rect* destinationRect, std::uint32_t filter);
// The same from the texture's top level, except that filter 2 onto a rectangle at least as
// large in both directions draws with the cubic upscaling shaders in a scene of its own,
// leaving the destination as colour target 0 and no depth target.
void StretchTexture(Texture* texture, const ::plat::gpu::Rect* sourceRect, Surface* destination,
                    const ::plat::gpu::Rect* destinationRect, std::uint32_t filter);
// Draws the three textures (null: the default texture) through a colour matrix over the whole
// destination: rgb = t0.r column0 + t1.r column1 + t2.r column2 + column3, alpha 1 (the
// columns' fourth values are passed on as given). Leaves the destination as colour target 0
// and no depth target.
void ColorMatrixBlit(Texture* texture0, Texture* texture1, Texture* texture2, Surface* destination,
                     const float column0[4], const float column1[4], const float column2[4], const float column3[4]);
// Copies the whole texture into the destination: mode 0 stretches, 1 fits keeping the aspect
// ratio (height / width; 0 means the surface's own) centred, 3 copies one to one centred.
// Any other mode stops the program.
void BlitTextureFit(std::uint32_t mode, Texture* texture, Surface* destination, float sourceAspect,
                    float destinationAspect, std::uint32_t filter);

// ---- Viewport ----
struct Viewport {
    std::uint32_t x = 0, y = 0, width = 1, height = 1;
    float minZ = 0.0f, maxZ = 1.0f;
};
Viewport& CurrentViewport();
std::uint32_t* ViewportModeWords();  // two words
void SetDeviceViewport(const Viewport& viewport);

// ---- Drawing (Drawing.h) ----
Texture* GetDefaultTexture();  // 1 x 1, every bit set
// The special textures by kind 1 to 4 (kind 1 receives the screen snapshots), put in place by
// whoever makes them and borrowed by their users; null for a kind not set or out of range.
void SetSpecialTexture(std::uint32_t kind, Texture* texture);
Texture* GetSpecialTexture(std::uint32_t kind);

}  // namespace Varn::Kiva::Engine::Dw::RenderInterface
