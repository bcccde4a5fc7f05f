// A virtual X server for tests that need a real window system: Xvfb (Debian xvfb) on a
// display number it picks itself, and the window-system tools the tests drive it with
// (xdotool; a close request as a window manager sends it). A missing tool is a failure, not
// a skip: the test scripts install them. Every wait here is bounded.
#pragma once
#include <sys/types.h>

#include <string>
#include <vector>

namespace xvfb {

class Server {
public:
    // Starts Xvfb with one 1280 x 1024 screen and waits (at most 60 s) until it takes
    // clients. False with the reason in *error.
    bool start(std::string* error);
    // Stops it (SIGTERM, then SIGKILL after 5 s); also done by the destructor.
    void stop();
    ~Server() { stop(); }
    // ":N" once started.
    const std::string& display() const { return display_; }

private:
    pid_t pid_ = -1;
    std::string display_;
};

struct RunResult {
    bool ran = false;  // started and ended within the time
    int exitCode = -1;
    std::string output;  // standard output, then standard error
};
// Runs a program found on PATH with DISPLAY set, for at most timeoutMs.
RunResult run(const std::string& display, const std::vector<std::string>& arguments, int timeoutMs = 10000);

// Asks the window to close as a window manager does when its close button is pressed
// (WM_PROTOCOLS with WM_DELETE_WINDOW). False when the display does not open.
bool requestClose(const std::string& display, unsigned long window);

// What the window shows now, as 0xRRGGBB words, width a row, rows top to bottom (its size in
// *width and *height). False when the display does not open or the window cannot be read.
bool grabWindow(const std::string& display, unsigned long window, std::vector<unsigned>* pixels, int* width,
                int* height);

// Polls the window tree until a mapped window with the exact title shows (at most
// timeoutMs); 0 when none did.
unsigned long findWindow(const std::string& display, const std::string& title, int timeoutMs = 10000);

// The same through a connection opened beforehand. SDL shows a message box from a forked
// child, which opens a connection of its own: a connection being opened on another thread at
// that moment would leave the child waiting forever on Xlib's lock.
class Watcher {
public:
    explicit Watcher(const std::string& display);
    ~Watcher();
    Watcher(const Watcher&) = delete;
    Watcher& operator=(const Watcher&) = delete;
    // False when the display did not open.
    bool opened() const { return x_ != nullptr; }
    unsigned long findWindow(const std::string& title, int timeoutMs = 10000);
    // The root's children from the bottom of the stack to the top.
    std::vector<unsigned long> stacking();

private:
    void* x_ = nullptr;         // the Display
    void* previous_ = nullptr;  // the error handler before ours
};

}  // namespace xvfb
