// Headless windows with the message model the engine speaks: window classes with a window
// procedure, per-thread message queues (post, send, peek, get, dispatch), the default handling
// of close, minimise, system keys and the caption move loop, timers, window geometry on one
// configurable monitor, the cursor and mouse capture. Nothing is shown on a screen; the state
// is real and the test rig (Testing.h) drives input and reads it back.
//
// Message, command and key numbers are those of the Win32 protocol. A window belongs to the
// thread that created it: its messages are queued there and its procedure runs there. Every
// function may be called from any thread unless it says otherwise.
#pragma once
#include <cstdint>

namespace plat::window {

using Window = std::int64_t;  // 0: none
using Menu = std::int64_t;    // 0: none (menus: Menu.h)

struct Message {
    Window window = 0;  // 0 for thread messages (WM_QUIT)
    std::uint32_t message = 0;
    std::uint64_t wParam = 0;
    std::int64_t lParam = 0;
    std::uint32_t time = 0;  // plat::os::milliseconds() when queued
};

struct Rect {
    std::int32_t left, top, right, bottom;
    bool operator==(const Rect&) const = default;
};
struct Point {
    std::int32_t x, y;
    bool operator==(const Point&) const = default;
};

using WindowProc = std::int64_t (*)(Window window, std::uint32_t message, std::uint64_t wParam,
                                    std::int64_t lParam);

namespace msg {
constexpr std::uint32_t kDestroy = 0x0002;
constexpr std::uint32_t kMove = 0x0003;
constexpr std::uint32_t kSize = 0x0005;
constexpr std::uint32_t kActivate = 0x0006;
constexpr std::uint32_t kClose = 0x0010;
constexpr std::uint32_t kQuit = 0x0012;
constexpr std::uint32_t kNcLButtonDown = 0x00A1;
constexpr std::uint32_t kNcLButtonUp = 0x00A2;
constexpr std::uint32_t kNcRButtonDown = 0x00A4;
constexpr std::uint32_t kNcRButtonUp = 0x00A5;
constexpr std::uint32_t kKeyDown = 0x0100;
constexpr std::uint32_t kKeyUp = 0x0101;
constexpr std::uint32_t kSysKeyDown = 0x0104;
constexpr std::uint32_t kSysKeyUp = 0x0105;
constexpr std::uint32_t kCommand = 0x0111;
constexpr std::uint32_t kSysCommand = 0x0112;
constexpr std::uint32_t kTimer = 0x0113;
constexpr std::uint32_t kInitMenuPopup = 0x0117;
constexpr std::uint32_t kMenuSelect = 0x011F;
constexpr std::uint32_t kMouseMove = 0x0200;
constexpr std::uint32_t kLButtonDown = 0x0201;
constexpr std::uint32_t kLButtonUp = 0x0202;
constexpr std::uint32_t kCaptureChanged = 0x0215;
constexpr std::uint32_t kDeviceChange = 0x0219;  // wParam kDeviceNodesChanged: a device came or went
constexpr std::uint32_t kMoving = 0x0216;
constexpr std::uint32_t kEnterSizeMove = 0x0231;
constexpr std::uint32_t kExitSizeMove = 0x0232;
constexpr std::uint32_t kUser = 0x0400;
}  // namespace msg

constexpr std::uint64_t kDeviceNodesChanged = 7;

namespace hit {
constexpr std::uint64_t kClient = 1;
constexpr std::uint64_t kCaption = 2;
constexpr std::uint64_t kMinButton = 8;
constexpr std::uint64_t kMaxButton = 9;
constexpr std::uint64_t kClose = 20;
}  // namespace hit

namespace sc {
constexpr std::uint64_t kMask = 0xFFF0;
constexpr std::uint64_t kMove = 0xF010;
constexpr std::uint64_t kMinimize = 0xF020;
constexpr std::uint64_t kClose = 0xF060;
constexpr std::uint64_t kKeyMenu = 0xF100;
constexpr std::uint64_t kRestore = 0xF120;
}  // namespace sc

namespace vk {
constexpr std::uint64_t kReturn = 0x0D;
constexpr std::uint64_t kMenu = 0x12;  // Alt
constexpr std::uint64_t kF4 = 0x73;
constexpr std::uint64_t kF10 = 0x79;
}  // namespace vk

// Key message lParam bits.
constexpr std::int64_t kKeyAltBit = std::int64_t(1) << 29;     // Alt was held
constexpr std::int64_t kKeyRepeatBit = std::int64_t(1) << 30;  // the key was already down

namespace style {
constexpr std::uint32_t kPopup = 0x80000000u;
constexpr std::uint32_t kVisible = 0x10000000u;
constexpr std::uint32_t kMinimized = 0x20000000u;
constexpr std::uint32_t kCaption = 0x00C00000u;
constexpr std::uint32_t kSystemMenu = 0x00080000u;
constexpr std::uint32_t kMinimizeBox = 0x00020000u;
}  // namespace style

namespace exstyle {
constexpr std::uint32_t kTopmost = 0x00000008u;
constexpr std::uint32_t kWindowEdge = 0x00000100u;
constexpr std::uint32_t kAppWindow = 0x00040000u;
}  // namespace exstyle

// The frame metrics of this window system, fixed so that outer and client sizes are exact:
// a captioned window has a border on each side and a caption above; a menu bar adds its
// height above the client area; a pop-up window has no frame.
constexpr std::int32_t kFrameBorder = 3;
constexpr std::int32_t kCaptionHeight = 20;
constexpr std::int32_t kMenuBarHeight = 20;

// setWindowPos flags (Win32 values).
namespace swp {
constexpr std::uint32_t kNoSize = 0x0001;
constexpr std::uint32_t kNoMove = 0x0002;
constexpr std::uint32_t kNoZOrder = 0x0004;
constexpr std::uint32_t kNoActivate = 0x0010;
constexpr std::uint32_t kFrameChanged = 0x0020;
constexpr std::uint32_t kNoCopyBits = 0x0100;
}  // namespace swp
// Where setWindowPos puts the window in the z-order: Keep changes nothing; Topmost and
// NoTopmost set or clear the topmost extended style.
enum class ZOrder { Keep, Topmost, NoTopmost };

enum class Show { Hide, Normal, Minimize, Restore };

// Classes. The name is copied. False when the name is empty or taken, or proc is null.
bool registerClass(const char* name, WindowProc proc);
bool unregisterClass(const char* name);  // false while a window of it exists

// Creates a window of a registered class on the calling thread; 0 when the class is unknown.
// A top-level window can be found by other processes of this user (findWindow).
Window createWindow(const char* className, const char* title, std::uint32_t style, std::int32_t x,
                    std::int32_t y, std::int32_t width, std::int32_t height, Menu menu);
// Sends WM_DESTROY, then forgets the window, its timers and queued messages; its menu is
// destroyed with it. False for an unknown window.
bool destroyWindow(Window window);
bool isWindow(Window window);
// A window of this class: one of this process first, else one of another process of this user
// (a handle that only setForegroundWindow accepts); 0 when none.
Window findWindow(const char* className);
// Makes the window the foreground one and restores it when minimised (it gets WM_ACTIVATE).
// For a window of another process the request is sent to that process.
bool setForegroundWindow(Window window);
Window getForegroundWindow();

bool getWindowRect(Window window, Rect* out);
bool setWindowPosition(Window window, std::int32_t x, std::int32_t y, std::int32_t width,
                       std::int32_t height);
bool showWindow(Window window, Show show);
bool isVisible(Window window);
bool isMinimized(Window window);
std::uint32_t windowStyle(Window window);  // 0 for an unknown window
bool setWindowStyle(Window window, std::uint32_t style);
std::uint32_t windowExStyle(Window window);  // 0 for an unknown window
bool setWindowExStyle(Window window, std::uint32_t exStyle);
// Grows a client rectangle to the outer rectangle of a window with these styles (the metrics
// above). False for a null rectangle.
bool adjustWindowRectEx(Rect* rect, std::uint32_t style, bool hasMenu, std::uint32_t exStyle);
// The client area {0, 0, width, height}: the outer rectangle less the frame of the window's
// current style and menu. False for an unknown window.
bool getClientRect(Window window, Rect* out);
// Moves, sizes and orders the window as the flags allow. The outer size is cut to the
// desktop limit when the rig sets one. False for an unknown window.
bool setWindowPos(Window window, ZOrder order, std::int32_t x, std::int32_t y, std::int32_t width,
                  std::int32_t height, std::uint32_t flags);
// The rectangle the window has when shown normally (there is no maximised state here).
bool getWindowPlacement(Window window, Rect* normal);
bool setWindowText(Window window, const char* text);
// Copies the title (terminated, cut to outSize); -1 for an unknown window, else its length.
std::int32_t getWindowText(Window window, char* out, std::uint32_t outSize);
// The window takes the menu as its menu bar (the old one is not destroyed).
bool setMenu(Window window, Menu menu);
Menu getMenu(Window window);
// Redraws the menu bar; the rig counts it.
bool drawMenuBar(Window window);

// Queues a message for the window's thread; false for an unknown window.
bool postMessage(Window window, std::uint32_t message, std::uint64_t wParam, std::int64_t lParam);
// Queues WM_QUIT with the code for the calling thread.
void postQuitMessage(int code);
// Runs the window procedure and returns its result: at once on the window's own thread, else
// queued to that thread, which runs it in its next peek or get, while the caller waits. 0 for
// an unknown window.
std::int64_t sendMessage(Window window, std::uint32_t message, std::uint64_t wParam, std::int64_t lParam);
// The calling thread's queue. Sent messages are handled first; then posted messages; then a
// due timer as WM_TIMER. remove false leaves a posted message in place.
bool peekMessage(Message* out, bool remove);
// Waits for a message: 1, or 0 when it is WM_QUIT; -1 when out is null.
int getMessage(Message* out);
// Nothing needs translating here; true for key messages.
bool translateMessage(const Message* message);
// Calls the procedure of the message's window; 0 when it has none.
std::int64_t dispatchMessage(const Message* message);
// The default handling: WM_CLOSE destroys the window; WM_SYSCOMMAND closes (sends WM_CLOSE),
// minimises, restores, runs the caption move loop (SC_MOVE) or opens the keyboard menu
// (SC_KEYMENU); a caption press starts SC_MOVE; caption buttons act when pressed and
// released on the same button; Alt+F4 closes; releasing Alt or F10 opens the keyboard menu;
// a right click on the caption opens the system menu. Alt+Enter does nothing.
//
// The move loop is modal: it runs on the window's thread until the drag ends, sending
// WM_ENTERSIZEMOVE, WM_MOVING with the proposed rectangle (lParam points to a Rect that the
// procedure may change), WM_MOVE, WM_CAPTURECHANGED and WM_EXITSIZEMOVE, and meanwhile it
// dispatches the thread's queued messages and due timers, so timers keep firing.
std::int64_t defWindowProc(Window window, std::uint32_t message, std::uint64_t wParam, std::int64_t lParam);

// Timers: WM_TIMER (wParam id) every period on the window's thread, per the os clock (the
// manual clock in tests). Setting an existing id restarts it. False for an unknown window.
bool setTimer(Window window, std::uint64_t id, std::uint32_t periodMs);
bool killTimer(Window window, std::uint64_t id);

// The one monitor (1920 x 1080 at 0,0 unless the rig sets another).
Rect monitorRect();
// The monitor nearest to the window; false when the query fails (the rig can make it fail).
bool monitorOfWindow(Window window, Rect* out);
Point cursorPosition();
// The cursor display counter: +1 to show, -1 to hide; the cursor shows while it is >= 0.
// Returns the new counter (starts at 0).
int showCursor(bool show);
void setCursorPosition(std::int32_t x, std::int32_t y);
// The pointer's look: the arrow, or a two-headed arrow of a resize (corner to corner, up and
// down, left and right). The display shows it where the window system has the shape.
enum class PointerShape : std::int32_t { Arrow = 0, SizeNwSe = 1, SizeNeSw = 2, SizeNs = 3, SizeWe = 4 };
void setPointerShape(PointerShape shape);
PointerShape pointerShape();
// Returns the previous capture window; releasing sends WM_CAPTURECHANGED to the old one.
Window setCapture(Window window);
bool releaseCapture();
Window getCapture();
// The physical buttons: 0 left, 1 right. The secondary button is the right one unless the
// buttons are swapped.
bool isMouseButtonHeld(int button);
bool areMouseButtonsSwapped();

// SIGINT, SIGTERM and SIGHUP post WM_CLOSE (wParam 0) to this window instead of killing the process;
// 0 stops forwarding (the signals then only set the os termination flag).
void closeOnTermination(Window window);

}  // namespace plat::window
