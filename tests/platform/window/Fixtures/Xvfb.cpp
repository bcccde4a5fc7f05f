/*
 * Runs a private X server for tests, starts programs on it and observes their windows from
 * outside. Server::start forks Xvfb and learns the display number through a pipe; that display
 * string is what the other functions take to reach the server. The X functions open their own
 * connection for each call, while a Watcher keeps one for repeated looks. All of them swap Xlib's
 * error handler, which is shared by the whole process, and put the previous one back when done, so
 * their uses should nest and not overlap across threads.
 */
#include "Xvfb.h"

#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/prctl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <thread>

extern char** environ;

namespace xvfb {
namespace {

using Clock = std::chrono::steady_clock;

// Waits for the child at most timeoutMs; kills it when it overstays. True when it ended by
// itself.
bool waitBounded(pid_t pid, int* status, int timeoutMs) {
    const auto deadline = Clock::now() + std::chrono::milliseconds(timeoutMs);
    while (Clock::now() < deadline) {
        // waitpid has no timeout of its own, so the child is polled without blocking.
        const pid_t r = waitpid(pid, status, WNOHANG);
        if (r == pid) return true;
        if (r < 0) return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    kill(pid, SIGKILL);
    // The killed child still has to be reaped or it would remain as a zombie. This wait may block,
    // as SIGKILL cannot be ignored.
    waitpid(pid, status, 0);
    return false;
}

// An inherited DISPLAY is left out rather than overridden, so the program finds a single one. The
// comparison is anchored at the start of the entry, so WAYLAND_DISPLAY is kept.
std::vector<std::string> environmentWith(const std::string& display) {
    std::vector<std::string> env = {"DISPLAY=" + display};
    for (char** e = environ; *e; ++e)
        if (std::strncmp(*e, "DISPLAY=", 8) != 0) env.push_back(*e);
    return env;
}

// The pointers lead into the strings' own buffers, so the vector must outlive the result and stay
// unchanged. The closing null marks the end of the list for the spawn call.
std::vector<char*> pointers(std::vector<std::string>& strings) {
    std::vector<char*> out;
    for (std::string& s : strings) out.push_back(s.data());
    out.push_back(nullptr);
    return out;
}

}  // namespace

bool Server::start(std::string* error) {
    int fds[2];
    if (pipe(fds) != 0) {
        *error = "no pipe";
        return false;
    }
    // Xvfb picks a free display number and writes it to the descriptor once it listens. It
    // ends with this process, even one that ends without cleaning up.
    const pid_t parent = getpid();
    pid_ = fork();
    if (pid_ < 0) {
        close(fds[0]);
        close(fds[1]);
        *error = "no fork";
        return false;
    }
    if (pid_ == 0) {
        // Only calls that are safe between fork and exec.
        prctl(PR_SET_PDEATHSIG, SIGTERM);
        // If the parent ended before prctl took effect, no death signal would ever come. A changed
        // parent id reveals that, and the child leaves.
        if (getppid() != parent) _exit(127);
        // The signal mask survives exec. Clearing it lets SIGTERM reach Xvfb even when the test
        // process had it blocked.
        sigset_t none;
        sigemptyset(&none);
        sigprocmask(SIG_SETMASK, &none, nullptr);
        // Gives the pipe's write end the fixed number named in the -displayfd argument below.
        dup2(fds[1], 3);
        const int null = open("/dev/null", O_RDWR);
        dup2(null, 0);
        dup2(null, 1);
        dup2(null, 2);
        execlp("Xvfb", "Xvfb", "-displayfd", "3", "-screen", "0", "1280x1024x24", "-nolisten", "tcp",
               (char*)nullptr);
        // Reached only when exec fails. _exit skips the exit handlers and buffered output copied
        // from the parent.
        _exit(127);
    }
    // While the parent held its own write end, the pipe would never report its end if Xvfb died,
    // and the loop below would run to its full bound.
    close(fds[1]);
    std::string number;
    // The bound is one only a hang reaches: a loaded machine may take seconds to start it.
    const auto deadline = Clock::now() + std::chrono::seconds(60);
    // The number may arrive in pieces, so it is complete only once the newline is there.
    while (Clock::now() < deadline && number.find('\n') == std::string::npos) {
        pollfd p{fds[0], POLLIN, 0};
        if (poll(&p, 1, 100) <= 0) continue;
        char buffer[16];
        const ssize_t n = read(fds[0], buffer, sizeof buffer);
        if (n <= 0) break;  // Xvfb ended before it listened
        number.append(buffer, std::size_t(n));
    }
    close(fds[0]);
    if (number.find('\n') == std::string::npos) {
        stop();
        *error = "Xvfb did not start listening (is the xvfb package installed?)";
        return false;
    }
    // "99\n" becomes ":99".
    display_ = ":" + number.substr(0, number.find('\n'));
    return true;
}

void Server::stop() {
    // Makes a second call harmless. It also matters for kill, where a pid of 0 or -1 addresses a
    // whole group of processes.
    if (pid_ <= 0) return;
    kill(pid_, SIGTERM);
    int status = 0;
    waitBounded(pid_, &status, 5000);
    pid_ = -1;
}

// Output goes to a temporary file, not a pipe, so a program that prints a lot cannot block while
// nobody reads. The file is unlinked at once and vanishes when its last descriptor closes. The
// arguments must not be empty, as the first names the program.
RunResult run(const std::string& display, const std::vector<std::string>& arguments, int timeoutMs) {
    RunResult result;
    char path[] = "/tmp/xvfb-run-XXXXXX";
    const int out = mkstemp(path);
    if (out < 0) return result;
    unlink(path);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, out, 1);
    posix_spawn_file_actions_adddup2(&actions, out, 2);
    posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
    std::vector<std::string> args = arguments;
    std::vector<char*> argv = pointers(args);
    std::vector<std::string> env = environmentWith(display);
    std::vector<char*> envp = pointers(env);
    pid_t pid = -1;
    const int spawned = posix_spawnp(&pid, args[0].c_str(), &actions, nullptr, argv.data(), envp.data());
    posix_spawn_file_actions_destroy(&actions);
    if (spawned != 0) {
        close(out);
        result.output = args[0] + " does not start";
        return result;
    }
    int status = 0;
    result.ran = waitBounded(pid, &status, timeoutMs);
    // A program ended by a signal gives -1, whether it crashed or was killed for overstaying; ran
    // tells the two apart.
    result.exitCode = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    // The child wrote through the same file offset, which now stands at the end of its output.
    lseek(out, 0, SEEK_SET);
    char buffer[4096];
    ssize_t n;
    while ((n = read(out, buffer, sizeof buffer)) > 0) result.output.append(buffer, std::size_t(n));
    close(out);
    return result;
}

// Asks as a window manager would when the user closes a window, so the program may still decline.
// True means that the message was sent, not that the window closed.
bool requestClose(const std::string& display, unsigned long window) {
    Display* x = XOpenDisplay(display.c_str());
    if (!x) return false;
    // A window that has gone meanwhile is an answer, not a reason for Xlib to end the test.
    XErrorHandler previous = XSetErrorHandler([](Display*, XErrorEvent*) { return 0; });
    XEvent e{};
    e.xclient.type = ClientMessage;
    e.xclient.window = window;
    e.xclient.message_type = XInternAtom(x, "WM_PROTOCOLS", False);
    e.xclient.format = 32;
    e.xclient.data.l[0] = long(XInternAtom(x, "WM_DELETE_WINDOW", False));
    e.xclient.data.l[1] = CurrentTime;
    const bool sent = XSendEvent(x, window, False, NoEventMask, &e) != 0;
    // Errors arrive asynchronously; syncing brings them in while the quiet handler is still set.
    XSync(x, False);
    XCloseDisplay(x);
    XSetErrorHandler(previous);
    return sent;
}

bool grabWindow(const std::string& display, unsigned long window, std::vector<unsigned>* pixels, int* width,
                int* height) {
    Display* x = XOpenDisplay(display.c_str());
    if (!x) return false;
    XErrorHandler previous = XSetErrorHandler([](Display*, XErrorEvent*) { return 0; });
    XWindowAttributes attributes{};
    XImage* image = nullptr;
    // A failed request leaves the image null, and the caller's outputs are then untouched.
    if (XGetWindowAttributes(x, window, &attributes) && attributes.width > 0 && attributes.height > 0)
        image = XGetImage(x, window, 0, 0, unsigned(attributes.width), unsigned(attributes.height), AllPlanes,
                          ZPixmap);
    if (image) {
        *width = image->width;
        *height = image->height;
        pixels->resize(std::size_t(image->width) * std::size_t(image->height));
        // Pixels are stored row by row, so at a width of 320, column 5 of row 2 is element 645.
        // The mask keeps the low 24 bits.
        for (int row = 0; row < image->height; ++row)
            for (int column = 0; column < image->width; ++column)
                (*pixels)[std::size_t(row) * std::size_t(image->width) + std::size_t(column)] =
                    unsigned(XGetPixel(image, column, row) & 0xFFFFFF);
    }
    const bool grabbed = image != nullptr;
    if (image) XDestroyImage(image);
    XSync(x, False);
    XSetErrorHandler(previous);
    XCloseDisplay(x);
    return grabbed;
}

namespace {

// The window's title: _NET_WM_NAME, else WM_NAME (SDL's message boxes set WM_NAME as UTF-8,
// which xdotool cannot read).
std::string titleOf(Display* x, Window w) {
    Atom type = 0;
    int format = 0;
    unsigned long count = 0, after = 0;
    unsigned char* data = nullptr;
    std::string title;
    // The length counts units of four bytes, so up to 4096 bytes of title are read. A missing
    // property still returns Success but with format 0, which leads to the WM_NAME branch.
    if (XGetWindowProperty(x, w, XInternAtom(x, "_NET_WM_NAME", False), 0, 1024, False,
                           XInternAtom(x, "UTF8_STRING", False), &type, &format, &count, &after,
                           &data) == Success &&
        data && format == 8) {
        title.assign(reinterpret_cast<const char*>(data), count);
    } else {
        char* name = nullptr;
        if (XFetchName(x, w, &name) && name) title = name;
        if (name) XFree(name);
    }
    if (data) XFree(data);
    return title;
}

// A mapped window with the title at most two levels under the root; 0 when none.
Window findMapped(Display* x, Window parent, const std::string& title, int depth) {
    Window root = 0, up = 0, *children = nullptr;
    unsigned int count = 0;
    if (!XQueryTree(x, parent, &root, &up, &children, &count)) return 0;
    Window found = 0;
    for (unsigned int i = 0; i < count && !found; ++i) {
        XWindowAttributes a{};
        // Nothing inside an unmapped window can be viewable, so its whole subtree is skipped.
        if (!XGetWindowAttributes(x, children[i], &a) || a.map_state != IsViewable) continue;
        if (titleOf(x, children[i]) == title)
            found = children[i];
        else if (depth > 1)
            found = findMapped(x, children[i], title, depth - 1);
    }
    if (children) XFree(children);
    return found;
}

}  // namespace

Watcher::Watcher(const std::string& display) {
    x_ = XOpenDisplay(display.c_str());
    // Windows come and go while the tree is walked: a vanished one is skipped, not fatal.
    if (x_) previous_ = reinterpret_cast<void*>(XSetErrorHandler([](Display*, XErrorEvent*) { return 0; }));
}

// The connection closes before the old handler returns, so errors from the last requests still
// meet the quiet one. Without a connection the handler was never swapped.
Watcher::~Watcher() {
    if (!x_) return;
    XCloseDisplay(static_cast<Display*>(x_));
    XSetErrorHandler(reinterpret_cast<XErrorHandler>(previous_));
}

unsigned long Watcher::findWindow(const std::string& title, int timeoutMs) {
    if (!x_) return 0;
    Display* x = static_cast<Display*>(x_);
    const auto deadline = Clock::now() + std::chrono::milliseconds(timeoutMs);
    for (;;) {
        // The look comes before the deadline check, so even a timeout of 0 looks once. Depth 2
        // also finds a window placed inside a window manager's frame.
        if (const Window found = findMapped(x, DefaultRootWindow(x), title, 2)) return found;
        if (Clock::now() >= deadline) return 0;
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
}

std::vector<unsigned long> Watcher::stacking() {
    std::vector<unsigned long> out;
    if (!x_) return out;
    Display* x = static_cast<Display*>(x_);
    Window root = 0, up = 0, *children = nullptr;
    unsigned int count = 0;
    // XQueryTree lists the children from bottom to top, so the last element is the topmost window.
    if (XQueryTree(x, DefaultRootWindow(x), &root, &up, &children, &count))
        out.assign(children, children + count);
    if (children) XFree(children);
    return out;
}

unsigned long findWindow(const std::string& display, const std::string& title, int timeoutMs) {
    // A loaded server may turn a connection away for a moment: opening is tried again
    // within the same bound.
    const auto deadline = Clock::now() + std::chrono::milliseconds(timeoutMs);
    for (;;) {
        // A Watcher connects only in its constructor, so each try needs a new one.
        Watcher watcher(display);
        if (watcher.opened()) {
            // Only the time left is passed on: with 300 of 1000 ms spent on connecting, the search
            // gets 700. Clamping at zero still allows one look.
            const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now()).count();
            return watcher.findWindow(title, int(std::max<long long>(left, 0)));
        }
        if (Clock::now() >= deadline) return 0;
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
}

}  // namespace xvfb
