// The window system's shared state, private to platform/window. One lock guards all of it;
// window procedures always run with the lock released.
#pragma once
#include <plat/os/Thread.h>
#include <plat/window/Menu.h>
#include <plat/window/Testing.h>
#include <plat/window/TextInputTesting.h>
#include <plat/window/Window.h>

#include <condition_variable>
#include <cstdint>
#include <deque>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

namespace plat::window::detail {

struct SentMessage {
    Message message;
    std::int64_t result = 0;
    bool done = false;
};

struct Timer {
    Window window;
    std::uint64_t id;
    std::uint32_t period;
    std::uint64_t due;  // os clock in milliseconds, 64-bit
};

struct Queue {
    std::deque<Message> posted;
    std::deque<SentMessage*> sent;
    std::vector<Timer> timers;
    std::condition_variable wake;
};

struct Drag {
    Point from{};
    std::vector<Point> path;
    std::uint32_t stepMs = 0;
};

// A window's input-method editor: the state the rig reads back as it is.
using ImeContext = testing::ImeState;

struct WindowRecord {
    std::string className;
    WindowProc proc = nullptr;
    plat::os::ThreadId thread = 0;
    Rect rect{};
    std::uint32_t style = 0;
    std::uint32_t exStyle = 0;
    std::string title;
    Menu menu = 0;
    std::uint64_t pressedButton = 0;  // caption button pressed for the default handling
    bool hasDrag = false;
    Drag drag;
    testing::WindowState counters;  // only the counter fields are used
    std::map<std::string, void*> properties;
    ImeContext ime;
    // Hidden by showWindow while it was shown: its owner changes its mode (style, place, menu)
    // before it shows it again, and the display carries out only what it then shows.
    bool hiddenForChange = false;
};

struct MenuItemRecord {
    std::u16string text;
    std::uint32_t id = 0;
    std::uintptr_t data = 0;
    bool checked = false;
    Menu submenu = 0;
};

struct MenuRecord {
    bool popup = false;
    bool placed = false;  // is some item's submenu
    std::vector<MenuItemRecord> items;
};

struct State {
    std::mutex lock;
    std::condition_variable sentDone;
    std::map<std::string, WindowProc> classes;
    std::map<Window, WindowRecord> windows;
    std::map<Menu, MenuRecord> menus;
    std::map<plat::os::ThreadId, std::unique_ptr<Queue>> queues;
    std::map<Window, std::string> remoteWindows;  // handle -> socket path of the other process
    std::int64_t nextWindow = 0x10000;
    std::int64_t nextMenu = 0x20000;
    std::int64_t nextRemote = 0;
    Window foreground = 0;
    Window capture = 0;
    Point cursor{0, 0};
    Rect monitor{0, 0, 1920, 1080};
    std::int32_t desktopWidth = 0, desktopHeight = 0;  // 0: no limit
    bool monitorQueryFails = false;
    int cursorCount = 0;
    PointerShape pointerShape = PointerShape::Arrow;
    bool cursorWarped = false;  // setCursorPosition moved it; the display moves the pointer
    bool buttonHeld[2] = {false, false};
    bool buttonsSwapped = false;
    Window terminationTarget = 0;
    bool imeLayout = false;  // the keyboard layout has an input-method editor
    std::deque<testing::LoggedMessage> log;
};

constexpr std::size_t kLogLimit = 16384;  // the oldest entries go first
constexpr std::int64_t kRemoteWindowBase = std::int64_t(1) << 56;

State& state();
Queue& queueOf(plat::os::ThreadId thread);  // lock held
std::uint64_t nowMs();
void logMessage(Window window, std::uint32_t message, std::uint64_t wParam, std::int64_t lParam,
                bool sent);                     // lock held
WindowRecord* findWindowLocked(Window window);  // lock held; null when unknown
// The default handling of character and input-method messages (TextInput.cpp); lock not held.
bool defTextInputProc(Window window, std::uint32_t message, std::uint64_t wParam, std::int64_t lParam,
                      std::int64_t* result);
// Menus: destroys a menu and its submenus (lock held).
void destroyMenuLocked(Menu menu);
MenuItemRecord* findItemLocked(Menu menu, std::uint32_t item, bool byPosition);
// Message boxes (MessageBox.cpp): ends the open ones with 0 and forgets them all (lock held).
void resetMessageBoxesLocked();
// Ends the open box with that serial with the button's id; nothing when it is closed already.
// Lock not held.
void endMessageBox(std::uint64_t serial, int result);

// Cross-process lookup of windows by class (Remote.cpp). Lock not held for any of these.
void publishClass(const std::string& className);
void unpublishClass(const std::string& className);
void unpublishAll();
std::string findRemote(const std::string& className);  // socket path or ""
bool sendForegroundRequest(const std::string& path);
// Called by the listener when another process asks for the front.
void foregroundRequested(const std::string& className);

// The real display (Display.cpp). Each does nothing while no display is open or off the
// display thread. Lock not held.
void displayCreate(Window window);
void displayDestroy(Window window);
void displaySync(Window window);   // title, geometry, visibility and minimised state
void displayPump();                // turns SDL's events into posted messages
void displayRaise(Window window);  // raises the window and asks for the input focus
void displayCursor();              // the cursor's visibility, position and capture
void displayTextInputPoint();      // the focused window's composition window, to SDL
// Shows the box on the desktop from a thread of its own, which ends the box with the button
// pressed (endMessageBox). Nothing without a desktop (no display, or SDL's offscreen driver).
void displayMessageBox(std::uint64_t serial, const std::string& caption, const std::string& text,
                       std::uint32_t style);
void displayForgetAll();

}  // namespace plat::window::detail
