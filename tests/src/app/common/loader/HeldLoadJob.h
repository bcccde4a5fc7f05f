// A loader job that holds its loader thread until opened: whatever is queued behind it on
// that loader stays pending, as a slow load would. Waits are bounded (10 s), so a test that
// forgets to open it still ends.
#pragma once
#include <chrono>
#include <condition_variable>
#include <mutex>

#include <app/common/loader/AsyncLoader.h>

namespace vireo::loader::test {

class HeldLoadJob : public AsyncLoadJob {
public:
    void run() override {
        std::unique_lock<std::mutex> lock(mutex_);
        started_ = true;
        changed_.notify_all();
        changed_.wait_for(lock, kBound, [this] { return open_; });
    }
    bool waitStarted() {
        std::unique_lock<std::mutex> lock(mutex_);
        return changed_.wait_for(lock, kBound, [this] { return started_; });
    }
    void open() {
        std::lock_guard<std::mutex> lock(mutex_);
        open_ = true;
        changed_.notify_all();
    }

private:
    static constexpr std::chrono::seconds kBound{10};
    std::mutex mutex_;
    std::condition_variable changed_;
    bool started_ = false;
    bool open_ = false;
};

}  // namespace vireo::loader::test
