#include <SDL.h>
#include <SDL_syswm.h>
#include <SDL_vulkan.h>
#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <plat/input/SdlKeys.h>
#include <plat/input/SdlPads.h>
#include <plat/os/Process.h>
#include <plat/window/Display.h>
#include <plat/window/Testing.h>
#include <plat/window/TextInput.h>

#include <atomic>
#include <csignal>
#include <cstdlib>
#include <cstring>
#include <string>
#include <utility>
#include <vector>

#include "WindowLocal.h"

namespace plat::window {

using namespace detail;

namespace {

// Frame pixels, from the C heap rather than the program's memory spaces: a frame is
// megabytes that no space's budget plans for. Grows only; moved by swapping.
struct Pixels {
    std::uint32_t* words = nullptr;
    std::size_t capacity = 0;
    Pixels() = default;
    Pixels(const Pixels&) = delete;
    Pixels& operator=(const Pixels&) = delete;
    Pixels(Pixels&& other) noexcept { swap(other); }
    Pixels& operator=(Pixels&& other) noexcept {
        swap(other);  // the other frees what was here
        return *this;
    }
    ~Pixels() { std::free(words); }
    void swap(Pixels& other) noexcept {
        std::swap(words, other.words);
        std::swap(capacity, other.capacity);
    }
    // False when the memory is not there; the contents are then as they were.
    bool reserve(std::size_t count) {
        if (count <= capacity) return true;
        auto* grown = static_cast<std::uint32_t*>(std::realloc(words, count * 4));
        if (!grown) return false;
        words = grown;
        capacity = count;
        return true;
    }
};

struct Shown {
    SDL_Window* sdl = nullptr;
    Rect rect{};
    Rect frame{};  // the frame the client area was taken from: a menu or style change moves it
    std::string title;
    std::uint32_t style = 0;
    bool fullScreen = false;
    // Full screen through the window manager (SDL's desktop full screen); without a manager
    // the window covers the monitor by its geometry alone.
    bool managedFullScreen = false;
    Rect windowed{};  // the geometry full screen began from, which the manager puts back
    // Back from the manager's full screen, until the window system reports the window again or
    // the engine asks for another geometry: the engine's steps back to the geometry it had
    // (its style, its place, its menu) are the manager's to carry out.
    bool returning = false;
    // Hidden by the engine since the last pump: the pump hides it unless it has shown again.
    bool hidePending = false;
    // Made at the first frame: a window that is never drawn into needs no renderer.
    SDL_Renderer* renderer = nullptr;
    SDL_Texture* texture = nullptr;
    std::uint32_t textureWidth = 0, textureHeight = 0;
    bool rendererFailed = false;
    Pixels upload;  // swapped with the pending frame: no copy per frame
};

// Frames handed over by any thread, waiting for the display thread.
struct Frame {
    Pixels pixels;
    std::uint32_t width = 0, height = 0;
    bool fresh = false;
    SDL_Window* sdl = nullptr;  // for Vulkan surfaces, which any thread may ask for
};
struct Frames {
    std::mutex lock;
    std::map<Window, Frame> pending;  // one entry for each window on the display
};

Frames& frames() {
    static Frames f;
    return f;
}

// Only the display thread touches these (and SDL's video), except open and thread: any
// thread's pump reads them to learn whether it is the display thread (a message box's thread
// pumps its own queue while the main thread opens or loses the display).
struct DisplayState {
    std::atomic<bool> open{false};
    std::atomic<plat::os::ThreadId> thread{0};
    std::map<Window, Shown> windows;
    bool cursorShown = true;  // as SDL has it
    bool mouseCaptured = false;
    PointerShape shapeShown = PointerShape::Arrow;
    SDL_Cursor* shapes[5] = {};  // made at first use; null where the driver has none
    bool ioHooked = false;  // our handlers of a broken X connection are in place
    bool vulkan = false;    // SDL has the Vulkan loader: windows are made for Vulkan surfaces
    // Where the input method shows its composition, as last given to SDL.
    Window textInputWindow = 0;
    Point textInputAt{};
};

// Set by Xlib, on the thread whose call found the X connection broken (the server ended).
std::atomic<bool> gDisplayLost{false};

int onXConnectionBroken(::Display*) {
    return 0;
}  // said once by displayLost instead
// Xlib would end the process here; returning leaves a connection that fails every call.
void onXConnectionBrokenExit(::Display*, void*) {
    gDisplayLost = true;
}

DisplayState& display() {
    static DisplayState d;
    return d;
}

bool onDisplayThread() {
    const DisplayState& d = display();
    return d.open && !gDisplayLost && d.thread == plat::os::currentThreadId();
}

void logLine(const std::string& text) {
    plat::os::debugOutput(("[window] " + text + "\n").c_str());
}

Window windowOfSdl(std::uint32_t sdlId) {
    for (const auto& [id, shown] : display().windows)
        if (SDL_GetWindowID(shown.sdl) == sdlId) return id;
    return 0;
}

void destroyShown(Shown& shown) {
    if (shown.texture) SDL_DestroyTexture(shown.texture);
    if (shown.renderer) SDL_DestroyRenderer(shown.renderer);
    SDL_DestroyWindow(shown.sdl);
    shown = Shown{};
}

// On X11 a server that ends would make Xlib end the process from inside whatever SDL call
// found out; with these the call fails instead and the pump closes the windows in order.
void hookConnection(SDL_Window* sdl) {
    DisplayState& d = display();
    if (d.ioHooked) return;
    SDL_SysWMinfo info;
    SDL_VERSION(&info.version);
    if (!SDL_GetWindowWMInfo(sdl, &info) || info.subsystem != SDL_SYSWM_X11) return;
    XSetIOErrorHandler(&onXConnectionBroken);
    XSetIOErrorExitHandler(info.info.x11.display, &onXConnectionBrokenExit, nullptr);
    // A request written after the server has gone would raise SIGPIPE, which ends the process
    // before Xlib's handler is asked: ignored, the write fails and the handler runs.
    std::signal(SIGPIPE, SIG_IGN);
    d.ioHooked = true;
}

// Whether a window manager runs on the window's display (one that can take a window to full
// screen and back). Only X11 can be without one; other window systems always manage.
bool windowManaged(SDL_Window* sdl) {
    SDL_SysWMinfo info;
    SDL_VERSION(&info.version);
    if (!SDL_GetWindowWMInfo(sdl, &info) || info.subsystem != SDL_SYSWM_X11) return true;
    ::Display* x = info.info.x11.display;
    const Atom check = XInternAtom(x, "_NET_SUPPORTING_WM_CHECK", True);
    if (check == None) return false;
    Atom type = None;
    int format = 0;
    unsigned long count = 0, left = 0;
    unsigned char* data = nullptr;
    const bool found = XGetWindowProperty(x, DefaultRootWindow(x), check, 0, 1, False, XA_WINDOW, &type,
                                          &format, &count, &left, &data) == Success &&
                       type == XA_WINDOW && count == 1;
    if (data) XFree(data);
    return found;
}

// The display went away: its windows get WM_CLOSE, the road of a close from the window
// system, and stay as headless ones; SDL's video is not touched again (every call would
// fail). True when it has gone.
bool displayLost() {
    if (!gDisplayLost) return false;
    DisplayState& d = display();
    if (!d.open || d.thread != plat::os::currentThreadId()) return true;
    logLine("the display went away: its windows close");
    std::vector<Window> windows;
    for (const auto& [id, shown] : d.windows) windows.push_back(id);
    // The SDL objects are left as they are: freeing them would talk to the server again.
    d.windows.clear();
    {
        std::lock_guard<std::mutex> g(frames().lock);
        frames().pending.clear();
    }
    plat::input::sdl::closeControllers();
    d.open = false;
    d.thread = 0;
    for (Window w : windows) postMessage(w, msg::kClose, 0, 0);
    return true;
}

void showPending(Window window, Shown& shown) {
    std::uint32_t width = 0, height = 0;
    {
        std::lock_guard<std::mutex> g(frames().lock);
        auto it = frames().pending.find(window);
        if (it == frames().pending.end() || !it->second.fresh) return;
        shown.upload.swap(it->second.pixels);
        width = it->second.width;
        height = it->second.height;
        it->second.fresh = false;
    }
    if (shown.rendererFailed) return;
    if (!shown.renderer) {
        // A window made for Vulkan surfaces gets SDL's software renderer on the window's own
        // pixels: an OpenGL one would make the window again, under a new id.
        const bool vulkanWindow = (SDL_GetWindowFlags(shown.sdl) & SDL_WINDOW_VULKAN) != 0;
        shown.renderer = SDL_CreateRenderer(shown.sdl, -1, vulkanWindow ? SDL_RENDERER_SOFTWARE : 0);
        if (!shown.renderer) {
            shown.rendererFailed = true;
            logLine(std::string("a window shows no frames: ") + SDL_GetError());
            return;
        }
    }
    if (!shown.texture || shown.textureWidth != width || shown.textureHeight != height) {
        if (shown.texture) SDL_DestroyTexture(shown.texture);
        shown.texture = SDL_CreateTexture(shown.renderer, SDL_PIXELFORMAT_ARGB8888,
                                          SDL_TEXTUREACCESS_STREAMING, int(width), int(height));
        shown.textureWidth = shown.texture ? width : 0;
        shown.textureHeight = shown.texture ? height : 0;
        if (!shown.texture) {
            logLine(std::string("a frame is not shown: ") + SDL_GetError());
            return;
        }
        // The frame keeps its aspect in a window of another: SDL centres it, the bars black.
        SDL_RenderSetLogicalSize(shown.renderer, int(width), int(height));
        SDL_SetRenderDrawColor(shown.renderer, 0, 0, 0, 255);
    }
    SDL_UpdateTexture(shown.texture, nullptr, shown.upload.words, int(width * 4));
    SDL_RenderClear(shown.renderer);
    SDL_RenderCopy(shown.renderer, shown.texture, nullptr, nullptr);
    SDL_RenderPresent(shown.renderer);
}

Rect frameOf(std::uint32_t windowStyle, bool hasMenu) {
    Rect frame{0, 0, 0, 0};
    adjustWindowRectEx(&frame, windowStyle, hasMenu, 0);
    return frame;
}

std::int64_t makePoint(std::int32_t x, std::int32_t y) {
    return std::int64_t((std::uint32_t(std::uint16_t(y)) << 16) | std::uint16_t(x));
}

// Mouse moves replace a move still waiting at the end of the window's queue, so a storm of
// them costs one message.
void postMouseMove(Window window, std::int64_t lParam) {
    {
        std::lock_guard<std::mutex> g(state().lock);
        WindowRecord* w = findWindowLocked(window);
        if (!w) return;
        Queue& q = queueOf(w->thread);
        if (!q.posted.empty() && q.posted.back().window == window &&
            q.posted.back().message == msg::kMouseMove) {
            q.posted.back().lParam = lParam;
            q.posted.back().time = std::uint32_t(nowMs());
            return;
        }
    }
    postMessage(window, msg::kMouseMove, 0, lParam);
}

void postKey(Window window, const SDL_KeyboardEvent& key) {
    const std::uint8_t virtualKey = plat::input::sdl::virtualKey(key.keysym.scancode);
    if (!virtualKey) return;
    const std::uint8_t index = plat::input::sdl::keyStateIndex(key.keysym.scancode);
    const bool down = key.type == SDL_KEYDOWN;
    const bool alt = (key.keysym.mod & KMOD_ALT) != 0;
    const bool system = alt || virtualKey == vk::kMenu || virtualKey == vk::kF10;
    std::int64_t lParam = 1 | (std::int64_t(index & 0x7F) << 16);
    if (index & 0x80) lParam |= std::int64_t(1) << 24;  // extended key
    if (alt) lParam |= kKeyAltBit;
    if (down && key.repeat) lParam |= kKeyRepeatBit;
    if (!down) lParam |= (std::int64_t(1) << 30) | (std::int64_t(1) << 31);
    const std::uint32_t message =
        down ? (system ? msg::kSysKeyDown : msg::kKeyDown) : (system ? msg::kSysKeyUp : msg::kKeyUp);
    postMessage(window, message, virtualKey, lParam);
    // The keys whose characters SDL's text events leave out, as translating the key gives them.
    const bool controlCharacter = virtualKey == vk::kBack || virtualKey == 0x09 ||
                                  virtualKey == vk::kReturn || virtualKey == vk::kEscape;
    if (down && !alt && controlCharacter) postMessage(window, msg::kChar, virtualKey, lParam);
}

// The units of a UTF-8 text (SDL's text events), through SDL's own converter.
std::u16string utf16Of(const char* utf8) {
    std::u16string out;
    if (!utf8 || !*utf8) return out;
    char* converted = SDL_iconv_string("UTF-16LE", "UTF-8", utf8, std::strlen(utf8) + 1);
    if (!converted) return out;
    for (const char* p = converted;; p += 2) {
        const char16_t unit = char16_t(std::uint8_t(p[0]) | std::uint8_t(p[1]) << 8);
        if (!unit) break;
        out.push_back(unit);
    }
    SDL_free(converted);
    return out;
}

// Typed text: characters, or the end of the composition the input method was showing.
void textInput(Window window, const char* utf8) {
    const std::u16string text = utf16Of(utf8);
    if (text.empty()) return;
    bool composing = false;
    {
        std::lock_guard<std::mutex> g(state().lock);
        WindowRecord* w = findWindowLocked(window);
        if (!w) return;
        composing = w->ime.composing;
        if (composing) {
            w->ime.composing = false;
            w->ime.composition.clear();
            w->ime.result = text;
        }
    }
    if (composing) {
        postMessage(window, msg::kImeComposition, text.back(), gcs::kResultString);
        postMessage(window, msg::kImeEndComposition, 0, 0);
        return;
    }
    for (char16_t unit : text) postMessage(window, msg::kChar, unit, 1);
}

// The input method's composition so far; empty text ends it without a result.
void textEditing(Window window, const char* utf8) {
    const std::u16string text = utf16Of(utf8);
    bool starting = false, ending = false;
    {
        std::lock_guard<std::mutex> g(state().lock);
        WindowRecord* w = findWindowLocked(window);
        if (!w) return;
        if (text.empty()) {
            ending = w->ime.composing;
            w->ime.composing = false;
            w->ime.composition.clear();
        } else {
            starting = !w->ime.composing;
            if (starting) w->ime.result.clear();  // a new composition replaces the last result
            w->ime.composing = true;
            w->ime.composition = text;
        }
    }
    if (ending) {
        postMessage(window, msg::kImeComposition, 0, 0);
        postMessage(window, msg::kImeEndComposition, 0, 0);
        return;
    }
    if (text.empty()) return;
    if (starting) postMessage(window, msg::kImeStartComposition, 0, 0);
    postMessage(window, msg::kImeComposition, text.back(), gcs::kCompositionString);
}

// The window system changed the window: the record follows, then the message goes out.
void windowEvent(Window window, const SDL_WindowEvent& e) {
    switch (e.event) {
        case SDL_WINDOWEVENT_CLOSE:
            // The same road as a termination signal: the engine's close handling decides.
            postMessage(window, msg::kClose, 0, 0);
            break;
        case SDL_WINDOWEVENT_RESIZED: {
            {
                std::lock_guard<std::mutex> g(state().lock);
                WindowRecord* w = findWindowLocked(window);
                if (!w) return;
                const Rect frame = frameOf(w->style, w->menu != 0);
                w->rect.right = w->rect.left + e.data1 + (frame.right - frame.left);
                w->rect.bottom = w->rect.top + e.data2 + (frame.bottom - frame.top);
                Shown& shown = display().windows[window];
                shown.rect = w->rect;
                shown.returning = false;
            }
            postMessage(window, msg::kSize, 0, makePoint(e.data1, e.data2));
            break;
        }
        case SDL_WINDOWEVENT_MOVED: {
            std::lock_guard<std::mutex> g(state().lock);
            WindowRecord* w = findWindowLocked(window);
            if (!w) return;
            const Rect frame = frameOf(w->style, w->menu != 0);
            const std::int32_t x = e.data1 + frame.left, y = e.data2 + frame.top;
            w->rect = Rect{x, y, x + (w->rect.right - w->rect.left), y + (w->rect.bottom - w->rect.top)};
            display().windows[window].rect = w->rect;
            display().windows[window].returning = false;
            break;
        }
        case SDL_WINDOWEVENT_MINIMIZED:
        case SDL_WINDOWEVENT_RESTORED: {
            const bool minimized = e.event == SDL_WINDOWEVENT_MINIMIZED;
            {
                std::lock_guard<std::mutex> g(state().lock);
                WindowRecord* w = findWindowLocked(window);
                if (!w || ((w->style & style::kMinimized) != 0) == minimized) return;
                if (minimized)
                    w->style |= style::kMinimized;
                else
                    w->style &= ~style::kMinimized;
                display().windows[window].style = w->style;
            }
            postMessage(window, msg::kSize, minimized ? 1 : 0, 0);
            break;
        }
        case SDL_WINDOWEVENT_FOCUS_GAINED:
        case SDL_WINDOWEVENT_FOCUS_LOST: {
            const bool gained = e.event == SDL_WINDOWEVENT_FOCUS_GAINED;
            {
                std::lock_guard<std::mutex> g(state().lock);
                State& s = state();
                if (gained) {
                    if (s.foreground == window) return;
                    s.foreground = window;
                } else {
                    if (s.foreground != window) return;
                    s.foreground = 0;
                }
            }
            postMessage(window, msg::kActivate, gained ? 1 : 0, 0);
            break;
        }
        default:
            break;
    }
}

}  // namespace

bool openDisplay(bool forceHeadless) {
    DisplayState& d = display();
    if (d.open) return true;
    if (forceHeadless) {
        logLine("headless windows: asked for with --headless");
        return false;
    }
    const char* x11 = std::getenv("DISPLAY");
    const char* wayland = std::getenv("WAYLAND_DISPLAY");
    if ((!x11 || !*x11) && (!wayland || !*wayland)) {
        logLine("headless windows: neither DISPLAY nor WAYLAND_DISPLAY is set");
        return false;
    }
    // Termination signals stay ours: they close the main window.
    SDL_SetHint(SDL_HINT_NO_SIGNAL_HANDLERS, "1");
    SDL_SetHint(SDL_HINT_QUIT_ON_LAST_WINDOW_CLOSE, "0");
    if (SDL_InitSubSystem(SDL_INIT_VIDEO) != 0) {
        logLine(std::string("headless windows: the display does not open: ") + SDL_GetError());
        return false;
    }
    // With no server behind the name SDL falls back to its offscreen driver, where nobody
    // sees the window and nobody can close it: that is no display, unless it was asked for.
    const char* asked = std::getenv("SDL_VIDEODRIVER");
    const char* driver = SDL_GetCurrentVideoDriver();
    const bool invisible =
        !driver || std::strcmp(driver, "offscreen") == 0 || std::strcmp(driver, "dummy") == 0;
    if (invisible && (!asked || !*asked)) {
        SDL_QuitSubSystem(SDL_INIT_VIDEO);
        logLine(std::string("headless windows: the display \"") + (x11 && *x11 ? x11 : wayland) +
                "\" does not open");
        return false;
    }
    d.thread = plat::os::currentThreadId();
    d.open = true;
    // Windows that the graphics device can present to directly; without the loader they are
    // shown through copies of the frames only.
    // (Without it the graphics device says once that it shows copies, and why.)
    d.vulkan = SDL_Vulkan_LoadLibrary(nullptr) == 0;
    // Their copies go straight to the window system's pixels (not through an OpenGL window).
    if (d.vulkan) SDL_SetHint(SDL_HINT_FRAMEBUFFER_ACCELERATION, "0");
    d.cursorShown = true;
    d.mouseCaptured = false;
    d.textInputWindow = 0;
    // The primary monitor is the one monitor the windows know.
    SDL_Rect bounds{};
    if (SDL_GetDisplayBounds(0, &bounds) == 0 && bounds.w > 0 && bounds.h > 0) {
        std::lock_guard<std::mutex> g(state().lock);
        state().monitor = Rect{bounds.x, bounds.y, bounds.x + bounds.w, bounds.y + bounds.h};
    }
    // Pads come with the display; without them the keyboard still plays.
    plat::input::sdl::openControllers();
    return true;
}

void closeDisplay() {
    DisplayState& d = display();
    if (!onDisplayThread()) return;
    // Taken from other threads first (surfaces are made from there).
    {
        std::lock_guard<std::mutex> g(frames().lock);
        frames().pending.clear();
    }
    for (auto& [id, shown] : d.windows) destroyShown(shown);
    d.windows.clear();
    plat::input::sdl::closeControllers();
    for (SDL_Cursor*& cursor : d.shapes) {
        if (cursor) SDL_FreeCursor(cursor);
        cursor = nullptr;
    }
    d.shapeShown = PointerShape::Arrow;
    if (d.vulkan) SDL_Vulkan_UnloadLibrary();
    d.vulkan = false;
    SDL_QuitSubSystem(SDL_INIT_VIDEO);
    d.open = false;
    d.thread = 0;
}

bool displayOpen() {
    return display().open;
}

bool showFrame(Window window, const std::uint32_t* pixels, std::uint32_t width, std::uint32_t height) {
    if (!pixels || !width || !height) return false;
    std::lock_guard<std::mutex> g(frames().lock);
    auto it = frames().pending.find(window);
    if (it == frames().pending.end()) return false;
    Frame& frame = it->second;
    const std::size_t words = std::size_t(width) * height;
    if (!frame.pixels.reserve(words)) return false;
    std::memcpy(frame.pixels.words, pixels, words * 4);
    frame.width = width;
    frame.height = height;
    frame.fresh = true;
    return true;
}

std::uint64_t createVulkanSurface(Window window, void* instance, std::string* why) {
    std::string none;
    if (!why) why = &none;
    // Under the frames' lock: the display thread lets a window go only after taking it.
    std::lock_guard<std::mutex> g(frames().lock);
    auto it = frames().pending.find(window);
    if (it == frames().pending.end() || !it->second.sdl) return *why = "the window is not on the display", 0;
    if (!(SDL_GetWindowFlags(it->second.sdl) & SDL_WINDOW_VULKAN))
        return *why = std::string("the display (SDL's ") + SDL_GetCurrentVideoDriver() + ") makes no Vulkan surfaces", 0;
    VkSurfaceKHR surface{};
    if (!SDL_Vulkan_CreateSurface(it->second.sdl, static_cast<VkInstance>(instance), &surface))
        return *why = std::string("no Vulkan surface of the window: ") + SDL_GetError(), 0;
    return std::uint64_t(surface);
}

void detail::displayCreate(Window window) {
    if (!onDisplayThread()) return;
    std::string title;
    {
        std::lock_guard<std::mutex> g(state().lock);
        WindowRecord* w = findWindowLocked(window);
        if (!w) return;
        title = w->title;
    }
    const std::uint32_t flags = SDL_WINDOW_HIDDEN | SDL_WINDOW_RESIZABLE;
    SDL_Window* sdl = nullptr;
    if (display().vulkan) sdl = SDL_CreateWindow(title.c_str(), SDL_WINDOWPOS_UNDEFINED, SDL_WINDOWPOS_UNDEFINED, 1, 1,
                                                 flags | SDL_WINDOW_VULKAN);
    if (!sdl) sdl = SDL_CreateWindow(title.c_str(), SDL_WINDOWPOS_UNDEFINED, SDL_WINDOWPOS_UNDEFINED, 1, 1, flags);
    if (!sdl) {
        logLine(std::string("a window stays headless: ") + SDL_GetError());
        return;
    }
    hookConnection(sdl);
    {
        std::lock_guard<std::mutex> g(frames().lock);
        frames().pending[window] = Frame{};
        frames().pending[window].sdl = sdl;
    }
    Shown& shown = display().windows[window];
    shown.sdl = sdl;
    shown.title = title;
    shown.rect = Rect{0, 0, 0, 0};
    shown.style = 0;
    displaySync(window);
}

void detail::displayDestroy(Window window) {
    if (!onDisplayThread()) return;
    auto it = display().windows.find(window);
    if (it == display().windows.end()) return;
    {
        std::lock_guard<std::mutex> g(frames().lock);
        frames().pending.erase(window);
    }
    destroyShown(it->second);
    display().windows.erase(it);
}

void detail::displaySync(Window window) {
    if (!onDisplayThread()) return;
    auto it = display().windows.find(window);
    if (it == display().windows.end()) return;
    Shown& shown = it->second;
    Rect rect{};
    std::string title;
    std::uint32_t windowStyle = 0;
    Rect frame{};
    Rect monitor{};
    bool held = false;
    {
        std::lock_guard<std::mutex> g(state().lock);
        WindowRecord* w = findWindowLocked(window);
        if (!w) return;
        rect = w->rect;
        title = w->title;
        windowStyle = w->style;
        frame = frameOf(w->style, w->menu != 0);
        monitor = state().monitor;
        held = w->hiddenForChange;
    }
    // A window hidden to change its mode (full screen, border, geometry) gets it when it shows
    // again: the engine changes the mode step by step between the hide and the show, and only
    // what it shows is the window's (a step on the way would reach the window manager, which
    // keeps it for the way back). The hide itself waits for the next pump, so that a window
    // shown again within the frame never leaves the screen, where a manager would place it anew.
    if (held) {
        if (title != shown.title) SDL_SetWindowTitle(shown.sdl, title.c_str());
        shown.title = title;
        shown.hidePending = (shown.style & style::kVisible) != 0;
        return;
    }
    shown.hidePending = false;
    // A frameless window that covers the monitor is the game's full screen: it becomes the
    // window system's full screen on the window's monitor, without a change of mode.
    const bool popup = (windowStyle & style::kPopup) != 0;
    // The road back from full screen changes the style before the geometry: until the window
    // leaves the monitor's geometry it stays full screen.
    const bool fullScreen = rect == monitor && (popup || shown.fullScreen);
    // With a window manager full screen is the manager's, and goes first and comes back first:
    // the manager (and SDL) keep the window's windowed frame, place and size from the moment
    // full screen begins and put them back when it ends, so nothing of the monitor's geometry
    // may reach the window before, and the place it comes back to is not set again (the frame's
    // size, unknown just then, would move it down by its title bar each time). Without a
    // manager there is no full screen of that kind: a borderless window covers the monitor.
    bool geometry = !(rect == shown.rect) || !(frame == shown.frame);
    if (fullScreen && !shown.fullScreen) {
        shown.fullScreen = true;
        shown.returning = false;
        shown.managedFullScreen = windowManaged(shown.sdl);
        shown.windowed = shown.rect;
        if (shown.managedFullScreen) SDL_SetWindowFullscreen(shown.sdl, SDL_WINDOW_FULLSCREEN_DESKTOP);
    } else if (!fullScreen && shown.fullScreen) {
        shown.fullScreen = false;
        if (shown.managedFullScreen) {
            SDL_SetWindowFullscreen(shown.sdl, 0);
            shown.returning = true;
        }
    }
    if (shown.returning && geometry) {
        if (rect == shown.windowed)
            geometry = false;
        else
            shown.returning = false;
    }
    const bool managedNow = shown.fullScreen && shown.managedFullScreen;
    // A full screen window's border and geometry are the manager's until it comes back.
    if (popup != ((shown.style & style::kPopup) != 0) && !managedNow)
        SDL_SetWindowBordered(shown.sdl, popup ? SDL_FALSE : SDL_TRUE);
    // Only what changed goes to the window system, so our own changes echo no events back.
    if (title != shown.title) SDL_SetWindowTitle(shown.sdl, title.c_str());
    if (geometry && !managedNow) {
        const int width = std::max(1, (rect.right - rect.left) - (frame.right - frame.left));
        const int height = std::max(1, (rect.bottom - rect.top) - (frame.bottom - frame.top));
        SDL_SetWindowSize(shown.sdl, width, height);
        SDL_SetWindowPosition(shown.sdl, rect.left - frame.left, rect.top - frame.top);
    }
    const std::uint32_t changed = windowStyle ^ shown.style;
    if (changed & style::kVisible) {
        if (windowStyle & style::kVisible)
            SDL_ShowWindow(shown.sdl);
        else
            SDL_HideWindow(shown.sdl);
    }
    if (changed & style::kMinimized) {
        if (windowStyle & style::kMinimized)
            SDL_MinimizeWindow(shown.sdl);
        else
            SDL_RestoreWindow(shown.sdl);
    }
    shown.title = title;
    shown.rect = rect;
    shown.frame = frame;
    shown.style = windowStyle;
}

void detail::displayPump() {
    if (displayLost() || !onDisplayThread()) return;
    SDL_Event e;
    while (SDL_PollEvent(&e)) {
        if (displayLost()) return;
        switch (e.type) {
            case SDL_WINDOWEVENT:
                plat::input::sdl::feedEvent(&e);
                if (const Window w = windowOfSdl(e.window.windowID)) windowEvent(w, e.window);
                break;
            case SDL_KEYDOWN:
            case SDL_KEYUP:
                plat::input::sdl::feedEvent(&e);
                if (const Window w = windowOfSdl(e.key.windowID)) postKey(w, e.key);
                break;
            case SDL_MOUSEMOTION: {
                plat::input::sdl::feedEvent(&e);
                const Window w = windowOfSdl(e.motion.windowID);
                if (!w) break;
                {
                    std::lock_guard<std::mutex> g(state().lock);
                    const Rect& r = display().windows[w].rect;
                    state().cursor = Point{r.left + e.motion.x, r.top + e.motion.y};
                }
                postMouseMove(w, makePoint(e.motion.x, e.motion.y));
                break;
            }
            case SDL_MOUSEBUTTONDOWN:
            case SDL_MOUSEBUTTONUP: {
                plat::input::sdl::feedEvent(&e);
                const bool down = e.type == SDL_MOUSEBUTTONDOWN;
                {
                    std::lock_guard<std::mutex> g(state().lock);
                    if (e.button.button == SDL_BUTTON_LEFT) state().buttonHeld[0] = down;
                    if (e.button.button == SDL_BUTTON_RIGHT) state().buttonHeld[1] = down;
                }
                const Window w = windowOfSdl(e.button.windowID);
                if (w && e.button.button == SDL_BUTTON_LEFT)
                    postMessage(w, down ? msg::kLButtonDown : msg::kLButtonUp, down ? 1 : 0,
                                makePoint(e.button.x, e.button.y));
                break;
            }
            case SDL_MOUSEWHEEL:
                plat::input::sdl::feedEvent(&e);
                break;
            case SDL_TEXTINPUT:
                if (const Window w = windowOfSdl(e.text.windowID)) textInput(w, e.text.text);
                break;
            case SDL_TEXTEDITING:
                if (const Window w = windowOfSdl(e.edit.windowID)) textEditing(w, e.edit.text);
                break;
            default:
                // Controllers: a device that came or went is told to every window, as the
                // window system tells its top-level windows.
                if (plat::input::sdl::feedEvent(&e))
                    for (const auto& [id, shown] : display().windows)
                        postMessage(id, msg::kDeviceChange, kDeviceNodesChanged, 0);
                break;
        }
    }
    if (displayLost()) return;
    for (auto& [id, shown] : display().windows) {
        if (!shown.hidePending) continue;
        shown.hidePending = false;
        bool hidden = false;
        {
            std::lock_guard<std::mutex> g(state().lock);
            const WindowRecord* w = findWindowLocked(id);
            hidden = w && !(w->style & style::kVisible);
        }
        if (!hidden) continue;
        SDL_HideWindow(shown.sdl);
        shown.style &= ~style::kVisible;
    }
    displayCursor();
    displayTextInputPoint();
    // After the events, so that the frame goes to the window's current size.
    for (auto& [id, shown] : display().windows) showPending(id, shown);
}

void detail::displayRaise(Window window) {
    if (!onDisplayThread()) return;
    auto it = display().windows.find(window);
    if (it != display().windows.end()) SDL_RaiseWindow(it->second.sdl);
}

void detail::displayCursor() {
    if (!onDisplayThread()) return;  // the display thread's next pump applies it
    DisplayState& d = display();
    bool shown = true, captured = false, warped = false;
    Point at{};
    PointerShape shape = PointerShape::Arrow;
    {
        std::lock_guard<std::mutex> g(state().lock);
        State& s = state();
        shape = s.pointerShape;
        shown = s.cursorCount >= 0;
        captured = s.capture != 0 && d.windows.count(s.capture) != 0;
        warped = s.cursorWarped;
        s.cursorWarped = false;
        at = s.cursor;
    }
    if (shown != d.cursorShown) {
        SDL_ShowCursor(shown ? SDL_ENABLE : SDL_DISABLE);
        d.cursorShown = shown;
    }
    if (captured != d.mouseCaptured) {
        // Refused by drivers without a pointer of their own; the record keeps the capture.
        SDL_CaptureMouse(captured ? SDL_TRUE : SDL_FALSE);
        d.mouseCaptured = captured;
    }
    if (warped) SDL_WarpMouseGlobal(at.x, at.y);
    if (shape != d.shapeShown) {
        static constexpr SDL_SystemCursor kSystem[] = {SDL_SYSTEM_CURSOR_ARROW, SDL_SYSTEM_CURSOR_SIZENWSE,
                                                       SDL_SYSTEM_CURSOR_SIZENESW, SDL_SYSTEM_CURSOR_SIZENS,
                                                       SDL_SYSTEM_CURSOR_SIZEWE};
        const auto index = static_cast<std::size_t>(shape);
        SDL_Cursor* cursor = nullptr;
        if (shape == PointerShape::Arrow) {
            cursor = SDL_GetDefaultCursor();
        } else {
            if (!d.shapes[index]) d.shapes[index] = SDL_CreateSystemCursor(kSystem[index]);
            cursor = d.shapes[index];
        }
        // A driver without system cursors keeps its arrow; the record keeps the shape.
        if (cursor) SDL_SetCursor(cursor);
        d.shapeShown = shape;
    }
}

// The focused window's composition window goes to SDL's input-method rectangle (in the
// window's client coordinates, as both take it) when it changed; SDL has one for the keyboard
// focus.
void detail::displayTextInputPoint() {
    if (!onDisplayThread()) return;
    DisplayState& d = display();
    Window window = 0;
    Point at{};
    {
        std::lock_guard<std::mutex> g(state().lock);
        window = state().foreground;
        const WindowRecord* w = window ? findWindowLocked(window) : nullptr;
        if (!w || !w->ime.hasCompositionWindow || !d.windows.count(window)) return;
        at = w->ime.compositionWindow;
    }
    if (window == d.textInputWindow && at == d.textInputAt) return;
    SDL_Rect rect{at.x, at.y, 1, 1};
    SDL_SetTextInputRect(&rect);
    d.textInputWindow = window;
    d.textInputAt = at;
}

bool testing::shownTextInputPoint(Window* window, Point* at) {
    const DisplayState& d = display();
    if (!d.textInputWindow) return false;
    if (window) *window = d.textInputWindow;
    if (at) *at = d.textInputAt;
    return true;
}

void detail::displayForgetAll() {
    if (!onDisplayThread()) return;
    // Taken from other threads first (surfaces are made from there).
    {
        std::lock_guard<std::mutex> g(frames().lock);
        frames().pending.clear();
    }
    for (auto& [id, shown] : display().windows) destroyShown(shown);
    display().windows.clear();
    SDL_PumpEvents();
    SDL_FlushEvents(SDL_FIRSTEVENT, SDL_LASTEVENT);
}

}  // namespace plat::window
