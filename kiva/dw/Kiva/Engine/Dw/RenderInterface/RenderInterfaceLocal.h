// Private to kiva/dw: the render interface's record, its global device objects and the
// device-state caches.
#pragma once
#include <Kiva/Engine/Common/Math/Matrix44.h>
#include <Kiva/Engine/Dw/RenderInterface/Drawing.h>
#include <Kiva/Engine/Dw/RenderInterface/RenderInterface.h>
#include <Kiva/Engine/Dw/RenderInterface/StateCache.h>
#include <Kiva/Engine/Memory/Object.h>

#include <atomic>
#include <mutex>
#include <vector>

namespace Varn::Kiva::Engine::Dw::RenderInterface::Detail {

constexpr std::uint32_t kKickQueries = 32;
constexpr std::uint32_t kGpuTimers = 128;

struct KickSlot {
    bool issued = false;
    ::plat::gpu::Query* query = nullptr;
};

struct GpuTimer {
    std::uint64_t* result = nullptr;  // where the resolved time goes; null when free
    ::plat::gpu::Query* query = nullptr;
};

// The one process-wide record, alive from Initialize to Finalize.
struct CoreState : ::Varn::Kiva::Engine::Memory::Object {
    bool exAvailable = false;
    ::plat::gpu::DisplayMode displayMode{};
    ::plat::gpu::Caps caps{};
    std::atomic<bool> deviceLost{false};  // the loaders poll it from their threads
    ::plat::window::Window window = 0;
    ::plat::window::Menu menu = 0;
    bool modeApplied = false;
    bool fullScreen = false;
    bool styleApplied = false;
    bool menuInFullScreen = false;
    bool topmostApplied = false;
    bool isForeground = false;
    bool sizeApplied = false;
    std::int32_t requestedWidth = 1, requestedHeight = 1;
    bool positionValid = false;
    std::int32_t windowLeft = 0, windowTop = 0;
    bool clientSizeValid = false;
    std::int32_t clientWidth = 1, clientHeight = 1;
    bool menuHeightValid = false;
    std::int32_t menuHeight = 0;
    bool cursorValid = false;
    std::int32_t lastCursorX = 0, lastCursorY = 0;
    std::uint64_t lastCursorMove = 0;
    bool frameRedrawRequest = false;
    ::plat::gpu::PresentParameters presentParameters{};
    float displayValue = 0.0f;
    ::plat::gpu::Surface* backBuffer = nullptr;  // borrowed from the device
    RenderInterface::Surface* backBufferSurface = nullptr;  // its wrapper
    Texture* nullTarget = nullptr;
    ::plat::gpu::Buffer* sequentialIndices = nullptr;
    KickSlot kickQueries[kKickQueries];
    std::uint32_t kickIndex = 0;
    GpuTimer gpuTimers[kGpuTimers];
    std::uint32_t gpuTimerWrite = 0, gpuTimerRead = 0;
    ::plat::gpu::Query* timestampQuery = nullptr;
    ::plat::gpu::Query* fenceQuery = nullptr;
    ::plat::gpu::Query* flushQuery = nullptr;
    // Resources waiting on the fence may be destroyed on loader threads while the main thread
    // issues the fence or remakes its query at a reset: the lock keeps the query alive.
    std::atomic<bool> fencePending{false};
    std::mutex fenceLock;
    std::uint64_t timestampFrequency = 0;
    std::uint64_t frameGpuBase = 0;
    std::uint64_t frameCpuBase = 0;
    bool compositionAsked = false;
    bool composition = false;
};

// The global device objects beside the record, and the device-state caches.
struct Core {
    CoreState* state = nullptr;
    ::plat::gpu::Device* device = nullptr;
    Texture* registry = nullptr;  // default-pool textures, released and remade around resets
    RenderInterface::Surface* surfaces = nullptr;  // surfaces of their own, released and remade around resets
    Texture* defaultTexture = nullptr;  // 1 x 1, every bit set
    Texture* unitTexture = nullptr;     // 1 x 1 R32F holding 1.0
    ::plat::gpu::Buffer* zeroBuffer = nullptr;  // 4 bytes of zero for missing attributes
    ::plat::gpu::VertexDeclaration* emptyDeclaration = nullptr;  // only the end marker
    std::uint32_t frameParity = 0;
    bool cursorShown = true;
    // Caches.
    bool inScene = false;
    RenderInterface::Surface* colorTargets[4] = {};
    RenderInterface::Surface* depthTarget = nullptr;
    Viewport viewport;
    std::uint32_t viewportMode[2] = {};
    SamplerRecord samplers[kSamplerStages + kVertexSamplers];
    RenderStateRecord renderStates;
    StreamRecord streams[::plat::gpu::kStreamCount];
    Math::Matrix44 transforms[3];  // world, view, projection
    VertexShader* customVertex = nullptr;
    PixelShader* customPixel = nullptr;
    // Built-in shader pairs and the registers of the constants they take (-1: absent).
    VertexShader* builtinVertex[kBuiltinShaderCount] = {};
    PixelShader* builtinPixel[kBuiltinShaderCount] = {};
    std::int32_t worldRegister = -1, viewProjectionRegister = -1;
    struct CachedDeclaration {
        std::uint32_t flags;
        ::plat::gpu::VertexDeclaration* declaration;
    };
    std::vector<CachedDeclaration> declarations;
};

// Built-in shaders and immediate-drawing objects (Drawing.cpp): made by CreateDevice, released
// by Finalize.
void CreateDrawingObjects();
void ReleaseDrawingObjects();
// Streams, shaders and transforms to their reset state (ResetDeviceState).
void ResetDrawingState();
// Clear's path for float targets: a triangle over the target with the solid-colour pair.
void DrawSolidClear(const float rgba[4]);
// StretchTexture's upscale with the cubic filter; both rectangles given.
void DrawUpscale(Texture* texture, const ::plat::gpu::Rect& from, RenderInterface::Surface* destination,
                 const ::plat::gpu::Rect& to);

Core& core();

// Device usage of engine texture usage bits (0x1, 0x2, 0x200, 0x10000, 0x20000).
std::uint32_t DeviceUsageOf(std::uint32_t usage);

// Texture device objects (Textures.cpp): made at creation and again after a reset of the
// plain device; released before such a reset.
bool MakeDeviceObjects(Texture* texture);
void ReleaseDeviceObjects(Texture* texture);
// The same for a surface of its own (a wrapper releases nothing).
bool MakeDeviceSurface(RenderInterface::Surface* surface);
void ReleaseDeviceSurface(RenderInterface::Surface* surface);
// Drops a wrapper from the target caches and a device surface from the device's bindings.
void Unbind(const RenderInterface::Surface* wrapper, const ::plat::gpu::Surface* surface);

}  // namespace Varn::Kiva::Engine::Dw::RenderInterface::Detail
