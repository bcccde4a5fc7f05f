/*
 * Swaps a window's procedure and keeps named pointers per window, all in the window's record under
 * the shared state lock. A caller that replaces a procedure keeps the returned one and hands
 * messages on to it through callWindowProc, which takes no lock, so the procedure may call back
 * into this API. The property pointers are only stored and returned; nothing here frees what they
 * point to.
 */
#include <plat/window/Subclass.h>

#include "WindowLocal.h"

namespace plat::window {

using namespace detail;

WindowProc setWindowProc(Window window, WindowProc proc) {
    if (!proc) return nullptr;
    std::lock_guard<std::mutex> g(state().lock);
    WindowRecord* w = findWindowLocked(window);
    if (!w) return nullptr;
    // Read and replaced under one lock, so two threads that subclass at once each get the
    // procedure they displaced.
    WindowProc previous = w->proc;
    w->proc = proc;
    return previous;
}

WindowProc getWindowProc(Window window) {
    std::lock_guard<std::mutex> g(state().lock);
    WindowRecord* w = findWindowLocked(window);
    return w ? w->proc : nullptr;
}

std::int64_t callWindowProc(WindowProc proc, Window window, std::uint32_t message, std::uint64_t wParam,
                            std::int64_t lParam) {
    return proc ? proc(window, message, wParam, lParam) : 0;
}

bool setProperty(Window window, const char* name, void* value) {
    if (!name || !name[0]) return false;
    std::lock_guard<std::mutex> g(state().lock);
    WindowRecord* w = findWindowLocked(window);
    if (!w) return false;
    // A second set under the same name overwrites the pointer without returning the old one.
    w->properties[name] = value;
    return true;
}

void* getProperty(Window window, const char* name) {
    if (!name) return nullptr;
    std::lock_guard<std::mutex> g(state().lock);
    WindowRecord* w = findWindowLocked(window);
    if (!w) return nullptr;
    auto it = w->properties.find(name);
    return it == w->properties.end() ? nullptr : it->second;
}

void* removeProperty(Window window, const char* name) {
    if (!name) return nullptr;
    std::lock_guard<std::mutex> g(state().lock);
    WindowRecord* w = findWindowLocked(window);
    if (!w) return nullptr;
    auto it = w->properties.find(name);
    if (it == w->properties.end()) return nullptr;
    void* value = it->second;
    w->properties.erase(it);
    return value;
}

}  // namespace plat::window
