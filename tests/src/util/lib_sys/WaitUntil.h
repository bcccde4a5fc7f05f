// Time-bounded polling for the lib_sys tests.
#pragma once
#include <chrono>
#include <thread>

namespace vireo::test {

// Polls the predicate on the calling thread, sleeping between tries, until it holds or the limit
// passes.
template <typename Predicate>
bool waitUntil(Predicate predicate, std::chrono::milliseconds limit = std::chrono::seconds(10)) {
    auto deadline = std::chrono::steady_clock::now() + limit;
    while (!predicate()) {
        // Reached only after a failed try, so even a zero limit tests the predicate once.
        if (std::chrono::steady_clock::now() > deadline) return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    return true;
}

}  // namespace vireo::test
