// Bounded waits for the thread tests: poll a condition until it holds or the bound passes.
#pragma once
#include <chrono>
#include <thread>

namespace vfxtest {

template <class Predicate>
bool WaitUntil(Predicate predicate, std::chrono::milliseconds bound = std::chrono::milliseconds(10000)) {
    const auto end = std::chrono::steady_clock::now() + bound;
    while (!predicate()) {
        if (std::chrono::steady_clock::now() > end) return false;
        std::this_thread::sleep_for(std::chrono::microseconds(200));
    }
    return true;
}

}  // namespace vfxtest
