/*
 * Runs the Direct3D 9 device, its window and the frame loop on one shared Core record. Initialize
 * makes the state, CreateDevice the device and built-in objects, and Finalize takes both down.
 * Size, mode and menu setters only record wishes; Present shows the picture, then applies them,
 * and resets the device after a mode change or loss. Target setters likewise only store pointers,
 * which BeginScene binds. Queries provide GPU times, fences and flushes, and are released before a
 * reset. Clears and copies go to the device, or to drawing code where the device call is not
 * enough.
 */
#include <Kiva/Engine/Dw/RenderInterface/RenderInterface.h>

#include <algorithm>
#include <cstring>

#include <Kiva/Engine/Dw/RenderInterface/DeferredCommands.h>
#include <Kiva/Engine/Dw/RenderInterface/PixelFormat.h>
#include <Kiva/Engine/Dw/RenderInterface/RenderInterfaceLocal.h>
#include <Kiva/Engine/Memory/AllocTag.h>
#include <Kiva/Engine/Memory/EngineLog.h>
#include <Kiva/Engine/Memory/Space.h>
#include <plat/gpu/Gpu.h>
#include <plat/os/Clock.h>
#include <plat/os/Process.h>
#include <plat/os/Thread.h>
#include <plat/window/Window.h>

namespace Varn::Kiva::Engine::Dw::RenderInterface {

namespace gpu = ::plat::gpu;
namespace win = ::plat::window;
namespace Mem = ::Varn::Kiva::Engine::Memory;

namespace Detail {
// A function-local static is built on the first call, so code running during static initialisation
// can use it as well.
Core& core() {
    static Core state;
    return state;
}
}  // namespace Detail

namespace {

using Detail::core;
using Detail::Core;
using Detail::CoreState;

// A Direct3D 9 pure device does not answer most state queries, so values needed later, such as the
// chosen targets and the viewport, are kept in Core. The multithreaded flag makes the runtime
// serialise calls from several threads.
constexpr std::uint32_t kBehaviour =
    gpu::kCreateHardwareVertexProcessing | gpu::kCreatePureDevice | gpu::kCreateMultithreaded;
// Full screen here is a captionless topmost window covering the monitor, not an exclusive display
// mode. ApplyWindowMode uses the popup bit to tell the two styles apart.
constexpr std::uint32_t kFullScreenStyle = win::style::kPopup | win::style::kSystemMenu | win::style::kMinimizeBox;
constexpr std::uint32_t kWindowedStyle = win::style::kCaption | win::style::kSystemMenu | win::style::kMinimizeBox;
constexpr std::uint32_t kWindowedExStyle = win::exstyle::kAppWindow | win::exstyle::kWindowEdge;
// How often a windowed placement is tried again when the desktop cut the window: each try
// fits the client size to what the desktop allowed, so the second normally fits.
constexpr int kMaxPlacements = 4;
constexpr win::Rect kFallbackMonitor{0, 0, 1280, 720};

// Null before Initialize and after Finalize. Public functions that use it test for that; the
// helpers below mostly do not, and must run only while the state exists.
CoreState* state() { return core().state; }

// Results that end a wait: done, lost or refused. Another result counts as not ready and keeps
// PollQuery going.
bool Finished(gpu::Result r) {
    return r == gpu::Result::Ok || r == gpu::Result::DeviceLost || r == gpu::Result::InvalidCall;
}

// Polls a query with flush until it completes, the device is lost or the call is refused.
gpu::Result PollQuery(gpu::Query* query, void* data, std::uint32_t size) {
    for (;;) {
        const gpu::Result r = query->GetData(data, size, true);
        if (Finished(r)) return r;
        // Gives up the rest of the time slice between tries. There is no time limit: the loop ends
        // only with one of the Finished results.
        plat::os::sleepMilliseconds(0);
    }
}

void ReleaseQuery(gpu::Query*& query) {
    if (query) query->Release();
    query = nullptr;
}

// Fills only an empty slot, so CreateQueries can run again without leaking a live query.
void CreateQuery(gpu::QueryType type, gpu::Query*& query) {
    if (!query && core().device) core().device->CreateQuery(type, &query);
}

void AcquireBackBuffer() {
    CoreState* s = state();
    gpu::Device* d = core().device;
    // A back buffer already held is kept, so after a reset DropBackBuffer must have run first or
    // the old one would stay in use.
    if (s->backBuffer || !d) return;
    if (d->GetBackBuffer(&s->backBuffer) != gpu::Result::Ok) {
        s->backBuffer = nullptr;
        return;
    }
    d->ColorFill(s->backBuffer, nullptr, {0, 0, 0, 0});
    const gpu::SurfaceDesc& back = s->backBuffer->GetDesc();
    // The wrapper carries the engine index, 3 for X8R8G8B8 for example; a device format without a
    // row gives -1 and is stored as 0, the "none" format.
    const std::int32_t format = EngineFormatOf(back.format);
    s->backBufferSurface = Surface::Wrap(
        s->backBuffer, SurfaceDesc{kUsageRenderTarget, kPoolDefault, back.width, back.height, 1,
                                   format < 0 ? 0u : std::uint32_t(format), back.multisample});
}

// The back buffer's wrapper goes (dropping itself from the target cache).
void DropBackBuffer() {
    CoreState* s = state();
    delete s->backBufferSurface;
    s->backBufferSurface = nullptr;
    s->backBuffer = nullptr;
}

void CreateQueries() {
    CoreState* s = state();
    CreateQuery(gpu::QueryType::Timestamp, s->timestampQuery);
    {
        // IssueFence and WaitFence use the fence query under this same lock, so it cannot change
        // while one of them works with it.
        std::lock_guard<std::mutex> fence(s->fenceLock);
        CreateQuery(gpu::QueryType::Event, s->fenceQuery);
    }
    CreateQuery(gpu::QueryType::Event, s->flushQuery);
    for (Detail::KickSlot& k : s->kickQueries) {
        if (!k.query) k.issued = false;
        CreateQuery(gpu::QueryType::Event, k.query);
    }
    s->fencePending = false;
}

// Writes the slot's time (when it holds a result and the frequency is known) and frees it.
void ResolveTimer(Detail::GpuTimer& timer) {
    CoreState* s = state();
    if (!timer.result) return;
    // With a frequency of 27,000,000, a stamp 54,000 ticks past the frame's GPU base is 2,000
    // microseconds, which is added to the frame's CPU base. When the time cannot be read, the
    // caller keeps the 0 that MarkGpuTime stored.
    if (s->timestampFrequency && timer.query) {
        std::uint64_t stamp = 0;
        if (PollQuery(timer.query, &stamp, 8) == gpu::Result::Ok) {
            // Signed: a stamp taken before the frame's base gives an earlier time.
            const std::int64_t ticks = std::int64_t(stamp - s->frameGpuBase);
            *timer.result = std::uint64_t(ticks * 1000000 / std::int64_t(s->timestampFrequency)) + s->frameCpuBase;
        }
    }
    // Cleared even after a failed read, so the slot is free and the caller's memory is not written
    // again.
    timer.result = nullptr;
}

void ReleaseQueries() {
    CoreState* s = state();
    for (Detail::KickSlot& k : s->kickQueries) {
        ReleaseQuery(k.query);
        k.issued = false;
    }
    for (Detail::GpuTimer& t : s->gpuTimers) {
        // Pending times are read while their query still exists; after the release they would be
        // lost.
        ResolveTimer(t);
        ReleaseQuery(t.query);
    }
    ReleaseQuery(s->timestampQuery);
    {
        std::lock_guard<std::mutex> fence(s->fenceLock);
        ReleaseQuery(s->fenceQuery);
        s->fencePending = false;
    }
    ReleaseQuery(s->flushQuery);
}

void Fatal(const char* what) {
    plat::os::fatal("[RenderInterface] %s: Direct3D 9 graphics are not available; the program cannot run", what);
}

// Asked afresh each time, so full screen covers whichever monitor the window is on now.
win::Rect MonitorRect() {
    win::Rect r{};
    if (!win::monitorOfWindow(state()->window, &r)) r = kFallbackMonitor;
    return r;
}

// At least 1 in each direction, so the empty client area of a minimised window is not recorded as
// a zero size.
void SetClientSize(std::int32_t width, std::int32_t height) {
    CoreState* s = state();
    s->clientWidth = std::max(width, 1);
    s->clientHeight = std::max(height, 1);
    s->clientSizeValid = true;
}

void MeasureMenuHeight() {
    CoreState* s = state();
    if (s->menuHeightValid) return;
    // The menu's height is the difference between two frames computed around an empty client area,
    // one with a menu and one without: if they come out 20 and 0 high, the menu takes 20 lines. It
    // is measured once and kept.
    win::Rect with{0, 0, 0, 0}, without{0, 0, 0, 0};
    win::adjustWindowRectEx(&with, kFullScreenStyle, true, win::exstyle::kTopmost);
    win::adjustWindowRectEx(&without, kFullScreenStyle, false, win::exstyle::kTopmost);
    s->menuHeight = (with.bottom - with.top) - (without.bottom - without.top);
    s->menuHeightValid = true;
}

void PlaceFullScreen(const win::Rect& m) {
    CoreState* s = state();
    const win::Window w = s->window;
    // A size requested but not yet applied makes the old window position useless, so the next
    // PlaceWindowed centres the window anew.
    if (!s->sizeApplied) s->positionValid = false;
    // Hidden while style, size and menu change, so the steps in between are not seen.
    win::showWindow(w, win::Show::Hide);
    win::setWindowStyle(w, kFullScreenStyle);
    win::setWindowExStyle(w, win::exstyle::kTopmost);
    // A new window style takes effect in the frame only when the position call carries
    // kFrameChanged.
    win::setWindowPos(w, win::ZOrder::Topmost, m.left, m.top, m.right - m.left, m.bottom - m.top,
                      win::swp::kNoCopyBits | win::swp::kFrameChanged);
    win::setMenu(w, 0);
    win::drawMenuBar(w);
    win::showWindow(w, win::Show::Normal);
    s->styleApplied = true;
    s->frameRedrawRequest = false;
    SetClientSize(m.right - m.left, m.bottom - m.top);
}

void PlaceWindowed(const win::Rect& m) {
    CoreState* s = state();
    const win::Window w = s->window;
    std::int32_t width = s->requestedWidth, height = s->requestedHeight;
    // Each pass places the window, measures what the desktop made of it, and leaves when the outer
    // size matches, cannot be read, or the fourth try is over.
    for (int attempt = 0;; ++attempt) {
        win::Rect outer{0, 0, width, height};
        // The requested size is the client area; frame and menu are added here to get the outer
        // size that the window calls take.
        win::adjustWindowRectEx(&outer, kWindowedStyle, s->menu != 0, kWindowedExStyle);
        const std::int32_t outerWidth = outer.right - outer.left, outerHeight = outer.bottom - outer.top;
        if (!s->positionValid) {
            s->positionValid = true;
            s->windowLeft = (m.left + m.right - outerWidth) / 2;
            // A window taller than its monitor would be centred with its caption above the top
            // edge: on 1080 lines an outer height of 1119 gives -19, which is raised to 0.
            s->windowTop = std::max((m.top + m.bottom - outerHeight) / 2, 0);
        }
        win::showWindow(w, win::Show::Hide);
        win::setWindowStyle(w, kWindowedStyle);
        win::setWindowExStyle(w, kWindowedExStyle);
        win::setWindowPos(w, win::ZOrder::NoTopmost, s->windowLeft, s->windowTop, outerWidth, outerHeight,
                          win::swp::kNoCopyBits | win::swp::kFrameChanged);
        win::setMenu(w, s->menu);
        win::drawMenuBar(w);
        win::showWindow(w, win::Show::Normal);
        win::Rect actual{};
        const bool known = win::getWindowRect(w, &actual);
        const std::int32_t actualWidth = actual.right - actual.left, actualHeight = actual.bottom - actual.top;
        if (!known || (actualWidth == outerWidth && actualHeight == outerHeight) || attempt + 1 >= kMaxPlacements) {
            s->styleApplied = true;
            s->frameRedrawRequest = false;
            win::Rect client{};
            // The measured client area wins over the requested one, since the desktop may have cut
            // the window on the last try too.
            if (win::getClientRect(w, &client)) SetClientSize(client.right, client.bottom);
            else SetClientSize(width, height);
            return;
        }
        // The desktop limited the window: fit the client size to what it allowed, keeping the
        // requested aspect ratio, and place it again (centred anew).
        const std::int32_t availableWidth = actualWidth + width - outerWidth;
        // The frame's share is taken off again. Asking for 1920 x 1080 with a frame of 16 x 39 and
        // getting 1936 x 1056 leaves 1920 x 1017; the wanted ratio 0.5625 is above the available
        // 0.53, so the height limits and the next try is 1808 x 1017.
        const std::int32_t availableHeight = actualHeight + height - outerHeight;
        const float ratio = float(s->requestedHeight) / float(s->requestedWidth);
        const float availableRatio = float(availableHeight) / float(std::max(availableWidth, 1));
        if (ratio < availableRatio) {
            width = availableWidth;
            height = std::int32_t(float(availableWidth) * ratio);
        } else {
            width = std::int32_t(float(availableHeight) / ratio);
            height = availableHeight;
        }
        width = std::max(width, 1);
        height = std::max(height, 1);
        s->positionValid = false;
    }
}

// Present step 6: returns true when the window mode was (re)applied.
bool ApplyWindowMode() {
    CoreState* s = state();
    // SetWindowSize clears one flag and SetFullScreen the other, so either request is enough to
    // place the window again.
    if (s->modeApplied && s->sizeApplied) return false;
    const win::Rect m = MonitorRect();
    const win::Window w = s->window;
    const bool windowedNow = (win::windowStyle(w) & win::style::kPopup) == 0;
    // Before a window is left or resized its current place is saved, so the user's own moves
    // survive a trip to full screen. A position not yet chosen is left for PlaceWindowed to
    // centre.
    if (windowedNow && s->positionValid && (s->fullScreen || !s->sizeApplied)) {
        win::Rect normal{};
        if (win::getWindowPlacement(w, &normal)) {
            s->windowLeft = normal.left;
            s->windowTop = normal.top;
        }
    }
    if (s->fullScreen) PlaceFullScreen(m);
    else PlaceWindowed(m);
    s->sizeApplied = true;
    s->clientSizeValid = true;
    s->modeApplied = true;
    return true;
}

void ReleaseForReset() {
    Core& c = core();
    // A plain Direct3D 9 device refuses Reset while default-pool objects exist, so textures and
    // surfaces give theirs up first. An Ex device keeps them through a reset. Queries and the back
    // buffer are dropped in both cases.
    if (!c.device->IsEx()) {
        for (Texture* t = c.registry; t; t = t->nextTarget) Detail::ReleaseDeviceObjects(t);
        for (Surface* t = c.surfaces; t; t = t->nextOwned) Detail::ReleaseDeviceSurface(t);
    }
    ReleaseQueries();
    // The back buffer belongs to the device; its wrapper goes, and cached pointers to it.
    DropBackBuffer();
}

// Present steps 9 and 10: false while the device stays lost.
bool TestAndReset() {
    Core& c = core();
    CoreState* s = c.state;
    const gpu::Result level = c.device->TestCooperativeLevel();
    // Ok occurs here too, when a mode change rather than a loss asks for the reset.
    if (level == gpu::Result::Ok || level == gpu::Result::DeviceNotReset) {
        win::Rect client{};
        if (win::getClientRect(s->window, &client)) {
            // The back buffer follows the client area, so presents need no scaling; when that area
            // cannot be read, the last known size serves.
            s->presentParameters.backBufferWidth = std::uint32_t(std::max(client.right, 1));
            s->presentParameters.backBufferHeight = std::uint32_t(std::max(client.bottom, 1));
        } else {
            s->presentParameters.backBufferWidth = std::uint32_t(s->clientWidth);
            s->presentParameters.backBufferHeight = std::uint32_t(s->clientHeight);
        }
        if (c.device->Reset(s->presentParameters) == gpu::Result::Ok) s->deviceLost = false;
    }
    // Still lost: nothing is remade, and the next Present comes back here.
    if (s->deviceLost) return false;
    AcquireBackBuffer();
    CreateQueries();
    if (!c.device->IsEx()) {
        // Textures that still have their device objects are passed over, so live ones are not made
        // twice.
        for (Texture* t = c.registry; t; t = t->nextTarget)
            if (!t->texture && !t->level0) Detail::MakeDeviceObjects(t);
        for (Surface* t = c.surfaces; t; t = t->nextOwned) Detail::MakeDeviceSurface(t);
    }
    return true;
}

void ApplyTopmostAndRedraw() {
    CoreState* s = state();
    const win::Window w = s->window;
    const bool foreground = w != 0 && win::getForegroundWindow() == w;
    // A change of foreground makes the stacking order due again: a full-screen window leaves the
    // topmost band when another program comes forward, and returns to it with the focus.
    if (foreground != s->isForeground) {
        s->isForeground = foreground;
        s->topmostApplied = false;
    }
    if (s->modeApplied && !s->topmostApplied) {
        if (s->fullScreen)
            win::setWindowPos(w, foreground ? win::ZOrder::Topmost : win::ZOrder::NoTopmost, 0, 0, 0, 0,
                              win::swp::kNoActivate | win::swp::kNoMove | win::swp::kNoSize);
        s->topmostApplied = true;
    }
    if (s->modeApplied && s->frameRedrawRequest) {
        win::drawMenuBar(w);
        // Position, size and order stay as they are; the call serves only to have the system
        // recompute and repaint the frame.
        win::setWindowPos(w, win::ZOrder::Keep, 0, 0, 0, 0,
                          win::swp::kFrameChanged | win::swp::kNoActivate | win::swp::kNoZOrder | win::swp::kNoMove |
                              win::swp::kNoSize);
        s->frameRedrawRequest = false;
    }
}

void UpdateIdleCursor() {
    Core& c = core();
    CoreState* s = c.state;
    const win::Point p = win::cursorPosition();
    // Only an unmoved cursor over settled, foreground full screen without the menu counts as
    // still. Otherwise the time of the last move is renewed, which keeps the cursor visible over a
    // normal window.
    const bool still = s->modeApplied && s->fullScreen && s->styleApplied && !s->menuInFullScreen &&
                       s->topmostApplied && s->isForeground && s->cursorValid && p.x == s->lastCursorX &&
                       p.y == s->lastCursorY;
    s->lastCursorX = p.x;
    s->lastCursorY = p.y;
    s->cursorValid = true;
    const std::uint64_t now = plat::os::performanceCounter();
    if (!still) s->lastCursorMove = now;
    // Five seconds without a move hide it. The window call is made on changes only, so hides and
    // shows stay paired and Finalize can undo a last hide with one call.
    const bool show = now - s->lastCursorMove < 5 * plat::os::performanceFrequency();
    if (show != c.cursorShown) {
        c.cursorShown = show;
        win::showCursor(show);
    }
}

}  // namespace

// ---- Device and frame ----

bool Initialize() {
    Core& c = core();
    if (c.state) return true;
    c.registry = nullptr;
    CoreState* s = new (Mem::MakeTag("Kiva.Dw.RenderInterface")) CoreState();
    if (!s) plat::os::fatal("[RenderInterface] no memory for the interface record");
    c.state = s;
    s->exAvailable = gpu::exDeviceAvailable();
    // Mode and limits are read before a device exists: CreateDevice takes its back-buffer format
    // from the one and its target and stream counts from the other.
    if (gpu::getAdapterDisplayMode(&s->displayMode) != gpu::Result::Ok) Fatal("the adapter's display mode is unknown");
    if (gpu::getDeviceCaps(&s->caps) != gpu::Result::Ok) Fatal("the adapter's capabilities are unknown");
    return true;
}

void CreateDevice(win::Window window, win::Menu menu) {
    Core& c = core();
    CoreState* s = c.state;
    if (!s) plat::os::fatal("[RenderInterface] CreateDevice before Initialize");
    if (c.device) return;
    s->window = window;
    s->menu = menu;
    gpu::PresentParameters& p = s->presentParameters;
    p = gpu::PresentParameters{};
    // Only 1 x 1 at first: the real size comes from TestAndReset once Present has applied a window
    // mode.
    p.backBufferWidth = p.backBufferHeight = 1;
    p.backBufferFormat = s->displayMode.format;
    p.window = window;
    // Windowed even for full screen, which is done through the window's style and size. The
    // interval of 1 makes presents wait for the vertical blank.
    p.windowed = true;
    p.presentationInterval = 1;
    gpu::setProfilingOptions(1);
    if (gpu::createDevice(s->exAvailable, p, &c.device, kBehaviour) != gpu::Result::Ok) {
        c.device = nullptr;
        Fatal(s->exAvailable ? "the Ex device cannot be created" : "the device cannot be created");
    }
    // At most one frame may queue ahead of the GPU, which shortens the delay to the screen; the
    // plain device has no such setting.
    if (c.device->IsEx()) c.device->SetMaximumFrameLatency(1);
    AcquireBackBuffer();
    // Target 0 is left alone, since Direct3D 9 requires one there; the others and the vertex
    // streams start unbound.
    for (std::uint32_t i = 1; i < s->caps.numSimultaneousRenderTargets; ++i) c.device->SetRenderTarget(i, nullptr);
    for (std::uint32_t i = 0; i < s->caps.maxStreams; ++i) {
        c.device->SetStreamSource(i, nullptr, 0, 0);
        c.device->SetStreamSourceFreq(i, 1);
    }
    // Stays 0 when the query is unavailable or fails. That turns GPU timing off, and MarkGpuTime
    // then leaves its results at 0.
    s->timestampFrequency = 0;
    gpu::Query* frequency = nullptr;
    if (c.device->CreateQuery(gpu::QueryType::TimestampFrequency, &frequency) == gpu::Result::Ok) {
        frequency->Issue();
        if (PollQuery(frequency, &s->timestampFrequency, 8) != gpu::Result::Ok) s->timestampFrequency = 0;
        frequency->Release();
    }
    CreateQueries();
    SetDisplayValue(1.0f);

    // Built-in objects: the default and unit textures, the zero buffer and the sequential
    // indices, and the target bound when no other is.
    const gpu::Pool pool = c.device->IsEx() ? gpu::Pool::Default : gpu::Pool::Managed;
    c.defaultTexture = CreateTexture(1, 1, 1, 0, kFormatA8R8G8B8, kPoolDefault);
    c.unitTexture = CreateTexture(1, 1, 1, 0, kFormatR32F, kPoolDefault);
    // Both formats take 4 bytes a pixel: all bits set reads as opaque white in A8R8G8B8, and the
    // float's bytes read as 1.0 in R32F.
    const std::uint32_t allBits = 0xFFFFFFFFu;
    const float one = 1.0f;
    const std::pair<Texture*, const void*> fills[] = {{c.defaultTexture, &allBits}, {c.unitTexture, &one}};
    for (const auto& [texture, bits] : fills) {
        if (!texture || !texture->texture) continue;
        gpu::LockedRect locked{};
        if (texture->texture->LockRect(0, &locked, nullptr, 0) == gpu::Result::Ok) {
            std::memcpy(locked.bits, bits, 4);
            texture->texture->UnlockRect(0);
        } else {
            // Video memory cannot be locked: fill a system-memory copy and let the device move it.
            gpu::Texture* staging = nullptr;
            const gpu::Format format = texture->texture->GetLevelDesc(0).format;
            if (c.device->CreateTexture(1, 1, 1, 0, format, gpu::Pool::SystemMem, &staging) == gpu::Result::Ok) {
                if (staging->LockRect(0, &locked, nullptr, 0) == gpu::Result::Ok) {
                    std::memcpy(locked.bits, bits, 4);
                    staging->UnlockRect(0);
                    c.device->UpdateTexture(staging, texture->texture);
                }
                staging->Release();
            }
        }
    }
    const gpu::VertexElement end{gpu::decl::kEndStream, 0, gpu::decl::kUnused, 0, 0, 0};
    if (c.device->CreateVertexDeclaration(&end, &c.emptyDeclaration) != gpu::Result::Ok) c.emptyDeclaration = nullptr;
    void* bytes = nullptr;
    // Managed buffers outlive a reset, so ReleaseForReset need not handle them. Direct3D 9Ex has
    // no managed pool, but there default-pool objects survive instead.
    if (c.device->CreateVertexBuffer(4, gpu::kUsageWriteOnly, pool, &c.zeroBuffer) == gpu::Result::Ok &&
        c.zeroBuffer->Lock(0, 0, &bytes, 0) == gpu::Result::Ok) {
        std::memset(bytes, 0, 4);
        c.zeroBuffer->Unlock();
    }
    // 65,536 indices of 2 bytes make 131,072 bytes. Entry i holds i, so an indexed draw can walk
    // the vertices in plain order; the last value, 65,535, is the largest that 16 bits hold.
    if (c.device->CreateIndexBuffer(131072, gpu::kUsageWriteOnly, false, pool, &s->sequentialIndices) ==
            gpu::Result::Ok &&
        s->sequentialIndices->Lock(0, 0, &bytes, 0) == gpu::Result::Ok) {
        auto* indices = static_cast<std::uint16_t*>(bytes);
        for (std::uint32_t i = 0; i < 65536; ++i) indices[i] = std::uint16_t(i);
        s->sequentialIndices->Unlock();
    }
    s->nullTarget = CreateTexture(1, 1, 1, kUsageRenderTarget, kFormatA8R8G8B8, kPoolDefault);
    // The built-in shader pairs and the declarations of the common vertex formats.
    Detail::CreateDrawingObjects();
}

void Finalize() {
    Core& c = core();
    CoreState* s = c.state;
    if (!s) return;
    ResetDeferredCommands();
    if (c.device) {
        if (c.inScene) c.device->EndScene();
        Detail::ReleaseDrawingObjects();
        if (s->sequentialIndices) s->sequentialIndices->Release();
        if (c.zeroBuffer) c.zeroBuffer->Release();
        if (c.emptyDeclaration) c.emptyDeclaration->Release();
        DestroyTexture(c.defaultTexture);
        DestroyTexture(c.unitTexture);
        DestroyTexture(s->nullTarget);
        // Pending times are written through their callers' pointers here, so those must still be
        // valid or have been dropped with DropGpuTimes.
        ReleaseQueries();
        // Textures still alive lose their device objects; their owners delete them later.
        for (Texture* t = c.registry; t;) {
            Texture* next = t->nextTarget;
            Detail::ReleaseDeviceObjects(t);
            t->nextTarget = t->prevTarget = nullptr;
            t = next;
        }
        for (Surface* t = c.surfaces; t;) {
            Surface* next = t->nextOwned;
            Detail::ReleaseDeviceSurface(t);
            t->nextOwned = t->prevOwned = nullptr;
            t = next;
        }
        c.surfaces = nullptr;
        DropBackBuffer();
        c.device->Release();
    }
    // Undoes a hide from UpdateIdleCursor, which would otherwise outlast the interface.
    if (!c.cursorShown) win::showCursor(true);
    delete s;
    c = Core{};
}

bool IsCreated() { return core().device != nullptr; }
gpu::Device* GetDevice() { return core().device; }

void BeginFrame() {
    Core& c = core();
    CoreState* s = c.state;
    if (!s || !c.device) return;
    bool resolved = false;
    // The slots are read before the frame's time bases change below, because ResolveTimer measures
    // against them.
    if (s->timestampFrequency) {
        // Every pending slot, oldest first: after more than a ring of marks in one frame the
        // read position no longer tells where the pending slots end.
        for (std::uint32_t i = 0; i < Detail::kGpuTimers; ++i) {
            Detail::GpuTimer& t = s->gpuTimers[(s->gpuTimerRead + i) % Detail::kGpuTimers];
            resolved = resolved || t.result != nullptr;
            ResolveTimer(t);
        }
        s->gpuTimerRead = s->gpuTimerWrite;
    }
    s->frameCpuBase = plat::os::microseconds();
    if (resolved && s->timestampQuery) {
        s->timestampQuery->Issue();
        PollQuery(s->timestampQuery, &s->frameGpuBase, 8);
    }
    ResetDeviceState();
}

// The result is written later, by BeginFrame, by ReleaseQueries or when the ring comes round to
// this slot, so the pointer must stay valid until then. It reads 0 until its time is known.
void MarkGpuTime(std::uint64_t* result) {
    CoreState* s = state();
    if (!result) return;
    *result = 0;
    if (!s || !core().device) return;
    Detail::GpuTimer& t = s->gpuTimers[s->gpuTimerWrite];
    // After a full ring of marks this slot is still pending; its older time is fetched now,
    // waiting for the GPU if needed, before the slot is taken over.
    ResolveTimer(t);
    t.result = result;
    if (s->timestampFrequency) {
        CreateQuery(gpu::QueryType::Timestamp, t.query);
        if (t.query) {
            t.query->Issue();
            // No data is wanted yet; the flush sends the stamp on its way without waiting for it.
            t.query->GetData(nullptr, 0, true);
        }
    }
    s->gpuTimerWrite = (s->gpuTimerWrite + 1) % Detail::kGpuTimers;
}

// For memory about to go away: a slot whose pointer lies from begin up to but not including end
// forgets it, so ResolveTimer will not write there. The slot's query stays for reuse.
void DropGpuTimes(const void* begin, const void* end) {
    CoreState* s = state();
    if (!s) return;
    const auto* from = static_cast<const std::uint8_t*>(begin);
    const auto* to = static_cast<const std::uint8_t*>(end);
    for (Detail::GpuTimer& t : s->gpuTimers) {
        const auto* at = reinterpret_cast<const std::uint8_t*>(t.result);
        if (at && at >= from && at < to) t.result = nullptr;
    }
}

// Pushes queued commands to the GPU without waiting, by asking once for an event's data with the
// flush flag. Slots are used in turn, and one whose event is still outstanding is asked again
// rather than reissued.
void KickCommandBuffer() {
    CoreState* s = state();
    if (!s) return;
    Detail::KickSlot& k = s->kickQueries[s->kickIndex];
    if (k.query) {
        if (!k.issued) {
            k.query->Issue();
            k.issued = true;
        }
        if (Finished(k.query->GetData(nullptr, 0, true))) k.issued = false;
    }
    s->kickIndex = (s->kickIndex + 1) % Detail::kKickQueries;
}

// One query serves for fences, so a new fence replaces the last and WaitFence waits for the
// newest.
void IssueFence() {
    CoreState* s = state();
    if (!s) return;
    std::lock_guard<std::mutex> fence(s->fenceLock);
    if (!s->fenceQuery) return;
    s->fenceQuery->Issue();
    s->fencePending = true;
}

gpu::Result WaitFence() {
    CoreState* s = state();
    if (!s || !s->fencePending) return gpu::Result::Ok;
    std::lock_guard<std::mutex> fence(s->fenceLock);
    gpu::Result r = gpu::Result::Ok;
    // Tested again under the lock, since another thread may have finished the wait meanwhile. The
    // lock is held through the poll, so IssueFence blocks until it ends.
    if (s->fenceQuery && s->fencePending) r = PollQuery(s->fenceQuery, nullptr, 0);
    s->fencePending = false;
    return r;
}

// An event completes after the commands issued before it, so waiting for a new one drains the GPU.
// Without a query the answer is Ok at once.
gpu::Result FlushGpu() {
    CoreState* s = state();
    if (!s || !s->flushQuery) return gpu::Result::Ok;
    s->flushQuery->Issue();
    return PollQuery(s->flushQuery, nullptr, 0);
}

gpu::Result WaitForVBlank() {
    gpu::Device* d = core().device;
    if (!d) return gpu::Result::InvalidCall;
    if (d->IsEx()) return d->WaitForVBlank();
    const std::uint64_t start = plat::os::performanceCounter();
    // The limit of 1/50 second, 20 ms, is longer than a 60 Hz frame of 16.7 ms, so at that rate a
    // blank falls within it.
    const std::uint64_t limit = plat::os::performanceFrequency() / 50;
    gpu::RasterStatus first{};
    gpu::Result r = d->GetRasterStatus(&first);
    if (r != gpu::Result::Ok) return r;
    for (;;) {
        // A short real sleep instead of a bare yield keeps the poll off the processor and
        // lets time pass under the manual clock too.
        plat::os::sleepMicroseconds(100);
        gpu::RasterStatus now{};
        r = d->GetRasterStatus(&now);
        // A blank that passes between two polls is missed by inVBlank but shows in the scan line:
        // 900 at first and 12 now means the scan has started over. Reaching the time limit also
        // returns Ok.
        if (r != gpu::Result::Ok || now.inVBlank || now.scanLine < first.scanLine) return r;
        if (plat::os::performanceCounter() - start >= limit) return r;
    }
}

bool IsCompositionEnabled() {
    CoreState* s = state();
    if (!s) return false;
    // Asked once and remembered; a failed query counts as off.
    if (!s->compositionAsked) {
        bool on = false;
        s->composition = gpu::queryComposition(&on) == gpu::Result::Ok && on;
        s->compositionAsked = true;
    }
    return s->composition;
}

// ---- Window mode and present ----

void SetWindowSize(std::int32_t width, std::int32_t height) {
    CoreState* s = state();
    if (!s || (s->requestedWidth == width && s->requestedHeight == height)) return;
    // At least 1, because PlaceWindowed divides by the width and by the ratio. The window itself
    // changes in a later Present.
    s->requestedWidth = std::max(width, 1);
    s->requestedHeight = std::max(height, 1);
    s->sizeApplied = false;
}

void SetFullScreen(bool on) {
    CoreState* s = state();
    if (!s || s->fullScreen == on) return;
    s->fullScreen = on;
    s->modeApplied = false;
}

void SetMenuInFullScreen(bool on) {
    CoreState* s = state();
    // Without a menu there is nothing to switch. Clearing styleApplied makes Present either grow
    // the window for the menu or cover the monitor again.
    if (!s || !s->menu || s->menuInFullScreen == on) return;
    s->menuInFullScreen = on;
    s->styleApplied = false;
}

void RequestFrameRedraw() {
    if (CoreState* s = state()) s->frameRedrawRequest = true;
}

// Either pointer may be null. Until a size is known the answer is 1 x 1, which callers can divide
// by.
void GetClientSize(std::int32_t* width, std::int32_t* height) {
    const CoreState* s = state();
    const bool known = s && s->clientSizeValid;
    if (width) *width = known ? s->clientWidth : 1;
    if (height) *height = known ? s->clientHeight : 1;
}

Surface* GetBackBufferSurface() { return state() ? state()->backBufferSurface : nullptr; }

float GetDisplayValue() { return state() ? state()->displayValue : 0.0f; }
void SetDisplayValue(float value) {
    if (CoreState* s = state()) s->displayValue = value;
}

bool IsDeviceLost() { return state() && state()->deviceLost; }
std::uint32_t GetFrameParity() { return core().frameParity; }

void Present() {
    Core& c = core();
    CoreState* s = c.state;
    if (!s || !c.device) return;
    if (!s->deviceLost) {
        MeasureMenuHeight();
        const win::Window w = s->window;
        win::Rect m = MonitorRect();
        if (s->modeApplied && s->fullScreen && !s->menuInFullScreen && !s->styleApplied) {
            // The menu was just hidden: cover the monitor again.
            win::setWindowPos(w, win::ZOrder::Topmost, m.left, m.top, m.right - m.left, m.bottom - m.top,
                              win::swp::kNoCopyBits);
            win::setMenu(w, 0);
            win::drawMenuBar(w);
            s->styleApplied = true;
            SetClientSize(m.right - m.left, m.bottom - m.top);
        }
        // With the menu over full screen the picture keeps its place while the menu covers
        // its top strip.
        const bool menuShown = s->styleApplied && s->fullScreen && s->menuInFullScreen;
        const std::int32_t mw = m.right - m.left, mh = m.bottom - m.top;
        // On 1920 x 1080 with a menu of 20 lines, rows 20 to 1080 of the back buffer go to rows 0
        // to 1060 of the client area. That area starts 20 lines lower on the screen, so the pixels
        // stay where they were.
        const gpu::Rect source{0, s->menuHeight, mw, mh}, destination{0, 0, mw, mh - s->menuHeight};
        const gpu::Rect* from = menuShown ? &source : nullptr;
        const gpu::Rect* to = menuShown ? &destination : nullptr;
        const gpu::Result presented = IsCompositionEnabled() ? c.device->Present(from, to, true, true)
                                                             : c.device->Present(from, to);
        if (presented == gpu::Result::DeviceLost) s->deviceLost = true;

        // Done after the present, so the finished frame is handed over before the window changes.
        const bool modeChanged = ApplyWindowMode();
        if (!s->styleApplied && s->fullScreen && s->menuInFullScreen) {
            m = MonitorRect();
            // The window grows by the menu's height, to 1100 lines on a 1080-line monitor with a
            // 20-line menu, so the client area below the menu keeps the monitor's full height and
            // the back buffer needs no reset.
            win::setWindowPos(w, win::ZOrder::Topmost, m.left, m.top, m.right - m.left,
                              m.bottom - m.top + s->menuHeight, win::swp::kNoCopyBits);
            win::setMenu(w, s->menu);
            win::drawMenuBar(w);
            SetClientSize(m.right - m.left, m.bottom - m.top);
            s->styleApplied = true;
        }
        // A loss releases the objects once, here; while the device stays lost, later calls go
        // straight to TestAndReset.
        if (modeChanged || s->deviceLost) ReleaseForReset();
        if (modeChanged || s->deviceLost) {
            if (!TestAndReset()) return;
        }
    } else if (!TestAndReset()) {
        return;
    }
    ApplyTopmostAndRedraw();
    UpdateIdleCursor();
    // Flips only when a frame gets this far; the early returns for a lost device leave it as it
    // was.
    c.frameParity ^= 1u;
}

// ---- Targets and scenes ----

void SetColorTarget(std::uint32_t index, Surface* surface) {
    // Takes effect at the next BeginScene; an index past 3 is ignored.
    if (index < 4) core().colorTargets[index] = surface;
}
void SetDepthTarget(Surface* surface) { core().depthTarget = surface; }
Surface* GetColorTarget(std::uint32_t index) { return index < 4 ? core().colorTargets[index] : nullptr; }
Surface* GetDepthTarget() { return core().depthTarget; }

void SetBackBufferAsTarget() {
    Core& c = core();
    c.colorTargets[0] = c.state ? c.state->backBufferSurface : nullptr;
    c.colorTargets[1] = c.colorTargets[2] = c.colorTargets[3] = nullptr;
    c.depthTarget = nullptr;
}

bool BeginScene(std::uint32_t, std::uint32_t) {
    Core& c = core();
    gpu::Device* d = c.device;
    if (!d || !c.state) return true;
    Surface* sized = nullptr;
    const auto device = [](Surface* t) { return t ? t->surface : nullptr; };
    if (c.colorTargets[0]) {
        d->SetRenderTarget(0, device(c.colorTargets[0]));
        for (std::uint32_t i = 1; i < 4; ++i) d->SetRenderTarget(i, device(c.colorTargets[i]));
        d->SetDepthStencilSurface(device(c.depthTarget));
        sized = c.colorTargets[0];
    } else if (!c.depthTarget) {
        // Direct3D 9 needs something in target 0, so with neither colour nor depth chosen the 1 x
        // 1 target is bound.
        Texture* null = c.state->nullTarget;
        if (null && null->level0) d->SetRenderTarget(0, null->level0);
        d->SetDepthStencilSurface(nullptr);
    } else {
        d->SetRenderTarget(0, nullptr);
        d->SetDepthStencilSurface(device(c.depthTarget));
        sized = c.depthTarget;
    }
    d->BeginScene();
    d->SetRenderState(gpu::kRenderStateScissorTestEnable, c.renderStates.scissor);
    // Changing target 0 resets the device's viewport, so the record in Core is brought to the same
    // full-target rectangle; without a sized target it is 1 x 1.
    const std::uint32_t w = sized ? sized->desc.width : 1, h = sized ? sized->desc.height : 1;
    c.viewport = {0, 0, w, h, 0.0f, 1.0f};
    SetDeviceViewport(c.viewport);
    c.inScene = true;
    return true;
}

void EndScene(std::uint32_t, std::uint32_t) {
    Core& c = core();
    if (c.device) c.device->EndScene();
    c.inScene = false;
}

bool InScene() { return core().inScene; }

// Flags are 1 for colour, 2 for depth and 4 for stencil; a null colour means all zeros. A part
// whose target is missing is left out of the mask, since Direct3D 9 fails the entire clear when
// depth or stencil is asked for without a buffer.
void Clear(std::uint32_t flags, const float color[4], float depth, std::uint32_t stencil) {
    Core& c = core();
    if (!c.device || !flags) return;
    const PixelFormatInfo* colour = c.colorTargets[0] ? GetPixelFormat(c.colorTargets[0]->desc.format) : nullptr;
    const std::int32_t depthFormat = c.depthTarget ? std::int32_t(c.depthTarget->desc.format) : -1;
    std::uint32_t mask = 0;
    if ((flags & 1) && colour && colour->device != gpu::Format::Unknown) mask |= gpu::kClearTarget;
    if ((flags & 2) && depthFormat > 0) mask |= gpu::kClearDepth;
    // Formats 15 and 16 are D24S8 and D24FS8, the table's rows with stencil bits.
    if ((flags & 4) && (depthFormat == 15 || depthFormat == 16)) mask |= gpu::kClearStencil;
    if (!mask) return;
    const float rgba[4] = {color ? color[0] : 0.0f, color ? color[1] : 0.0f, color ? color[2] : 0.0f,
                           color ? color[3] : 0.0f};
    // All zeros and all ones pass through 8 bits unchanged, so even a float target can take the
    // plain device clear for them.
    const bool zero = rgba[0] == 0.0f && rgba[1] == 0.0f && rgba[2] == 0.0f && rgba[3] == 0.0f;
    const bool ones = rgba[0] == 1.0f && rgba[1] == 1.0f && rgba[2] == 1.0f && rgba[3] == 1.0f;
    if (colour && colour->isFloat && !zero && !ones) {
        // The packed colour of the device clear cannot hold what a float target can: clear to
        // zero, then draw the colour over the whole target.
        c.device->Clear(0, nullptr, mask, {0, 0, 0, 0}, depth, stencil);
        Detail::DrawSolidClear(rgba);
        return;
    }
    // Through the packed 8-bit colour, as the device clear takes it.
    float packed[4];
    // Clamped, then cut down to a whole step: 0.5 becomes 127.5, then 127, and goes out as
    // 127/255, while 2.0 goes out as 1.0.
    for (int i = 0; i < 4; ++i)
        packed[i] = float(std::uint32_t(std::clamp(rgba[i] * 255.0f, 0.0f, 255.0f))) / 255.0f;
    c.device->Clear(0, nullptr, mask, {packed[0], packed[1], packed[2], packed[3]}, depth, stencil);
}

// ---- Copies ----

gpu::Result CopySurface(Surface* source, Surface* destination) {
    if (source == destination) return gpu::Result::Ok;
    StretchRect(source, nullptr, destination, nullptr, 0);
    return gpu::Result::Ok;
}

namespace {
void StretchDevice(gpu::Surface* source, const gpu::Rect* sourceRect, gpu::Surface* destination,
                   const gpu::Rect* destinationRect, std::uint32_t filter) {
    gpu::Device* d = core().device;
    if (!d || !source || !destination) return;
    const gpu::SurfaceDesc& sd = source->GetDesc();
    const gpu::SurfaceDesc& dd = destination->GetDesc();
    const gpu::Rect from = sourceRect ? *sourceRect : gpu::Rect{0, 0, std::int32_t(sd.width), std::int32_t(sd.height)};
    const gpu::Rect to =
        destinationRect ? *destinationRect : gpu::Rect{0, 0, std::int32_t(dd.width), std::int32_t(dd.height)};
    const bool wholeSource = from.left == 0 && from.top == 0 && from.right == std::int32_t(sd.width) &&
                             from.bottom == std::int32_t(sd.height);
    const bool wholeDestination = to.left == 0 && to.top == 0 && to.right == std::int32_t(dd.width) &&
                                  to.bottom == std::int32_t(dd.height);
    // A whole copy between equal sizes goes without rectangles, and a surface copied onto itself
    // needs nothing.
    if (wholeSource && wholeDestination && sd.width == dd.width && sd.height == dd.height) {
        if (source != destination) d->StretchRect(source, nullptr, destination, nullptr, gpu::TextureFilter::Point);
        return;
    }
    // Without scaling there is nothing to filter, so point sampling is forced and pixels come
    // across exact.
    if (from.right - from.left == to.right - to.left && from.bottom - from.top == to.bottom - to.top) filter = 0;
    // A filter other than 0 means linear here, including a 2 that StretchTexture did not draw
    // itself.
    d->StretchRect(source, sourceRect, destination, destinationRect,
                   filter == 0 ? gpu::TextureFilter::Point : gpu::TextureFilter::Linear);
}
}  // namespace

void StretchRect(Surface* source, const gpu::Rect* sourceRect, Surface* destination,
                 const gpu::Rect* destinationRect, std::uint32_t filter) {
    if (!source || !destination) return;
    StretchDevice(source->surface, sourceRect, destination->surface, destinationRect, filter);
}

void StretchTexture(Texture* texture, const gpu::Rect* sourceRect, Surface* destination,
                    const gpu::Rect* destinationRect, std::uint32_t filter) {
    if (!texture || !texture->texture) return;
    if (filter == 2 && destination) {
        // Enlargements with filter 2 are drawn with the cubic upscaling shaders.
        const gpu::Rect from =
            sourceRect ? *sourceRect : gpu::Rect{0, 0, std::int32_t(texture->width), std::int32_t(texture->height)};
        const gpu::Rect to = destinationRect ? *destinationRect
                                             : gpu::Rect{0, 0, std::int32_t(destination->desc.width),
                                                         std::int32_t(destination->desc.height)};
        // Both directions must keep or gain size: 1280 x 720 to 1920 x 1080 is drawn cubic, while
        // 1280 x 720 to 1920 x 600 goes on to the linear device stretch.
        if (to.right - to.left >= from.right - from.left && to.bottom - to.top >= from.bottom - from.top) {
            Detail::DrawUpscale(texture, from, destination, to);
            return;
        }
    }
    if (!destination) return;
    // GetSurfaceLevel adds a reference, given back below once the copy is issued.
    gpu::Surface* top = texture->texture->GetSurfaceLevel(0);
    if (!top) return;
    StretchDevice(top, sourceRect, destination->surface, destinationRect, filter);
    top->Release();
}

// Mode 0 stretches the whole texture over the whole destination, 1 fits it and leaves the bars
// untouched, and 3 centres it unscaled and crops what does not fit. Another mode is fatal even
// with null arguments, since it is tested first.
void BlitTextureFit(std::uint32_t mode, Texture* texture, Surface* destination, float sourceAspect,
                    float destinationAspect, std::uint32_t filter) {
    if (mode != 0 && mode != 1 && mode != 3) plat::os::fatal("[RenderInterface] texture fit mode %u", mode);
    if (!texture || !destination) return;
    const std::int32_t tw = std::int32_t(texture->width), th = std::int32_t(texture->height);
    const std::int32_t dw = std::int32_t(destination->desc.width);
    const std::int32_t dh = std::int32_t(destination->desc.height);
    if (tw <= 0 || th <= 0 || dw <= 0 || dh <= 0) return;
    gpu::Rect from{0, 0, tw, th}, to{0, 0, dw, dh};
    if (mode == 1) {
        // Ratios are height over width. An aspect of 0 means the surface's own shape; another
        // value gives the shape it is meant to be seen in, and kS and kD carry that correction,
        // being 1 without one.
        const float textureRatio = float(th) / float(tw), destinationRatio = float(dh) / float(dw);
        const float s = sourceAspect != 0.0f ? sourceAspect : textureRatio;
        const float d = destinationAspect != 0.0f ? destinationAspect : destinationRatio;
        const float kS = s / textureRatio, kD = d / destinationRatio;
        if (d > s) {
            // The terms reduce to dh * s / d. A 1280 x 720 texture on 1024 x 768 has s 0.5625 and
            // d 0.75, so 576 lines are used and the rectangle runs from 96 to 672.
            const std::int32_t used = std::int32_t(float(dw) / float(tw) * float(th) * kS / kD);
            to = {0, (dh - used) / 2, dw, (dh - used) / 2 + used};
        } else {
            // The other way round the width shrinks to dw * d / s: 1024 x 768 on 1280 x 720 uses
            // 960 columns, from 160 to 1120.
            const std::int32_t used = std::int32_t(float(dh) / float(th) * float(tw) / kS * kD);
            to = {(dw - used) / 2, 0, (dw - used) / 2 + used, dh};
        }
    } else if (mode == 3) {
        // A 512 x 512 texture on 256 x 1024 copies its columns 128 to 384 and all its rows, to
        // rows 256 to 768.
        const std::int32_t w = std::min(tw, dw), h = std::min(th, dh);
        from = {(tw - w) / 2, (th - h) / 2, (tw - w) / 2 + w, (th - h) / 2 + h};
        to = {(dw - w) / 2, (dh - h) / 2, (dw - w) / 2 + w, (dh - h) / 2 + h};
    }
    auto clamp = [](gpu::Rect& r, std::int32_t w, std::int32_t h) {
        r.left = std::max(r.left, 0);
        r.top = std::max(r.top, 0);
        r.right = std::min(r.right, w);
        r.bottom = std::min(r.bottom, h);
        return r.left < r.right && r.top < r.bottom;
    };
    // Both rectangles are trimmed to their surfaces; an empty one, such as a fit rounded down to 0
    // lines, draws nothing.
    if (!clamp(from, tw, th) || !clamp(to, dw, dh)) return;
    StretchTexture(texture, &from, destination, &to, filter);
}

}  // namespace Varn::Kiva::Engine::Dw::RenderInterface
