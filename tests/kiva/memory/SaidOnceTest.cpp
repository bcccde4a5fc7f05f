/*
 * Many threads ask SaidOnce objects to log the same messages at the same moment, and a counting
 * sink put in place of the engine log callback shows how often each line got through. The callback
 * is a plain function pointer, so the sink finds its object through a static pointer, which allows
 * one CountingLog at a time. Counts are kept by level and text under a mutex, because lines arrive
 * from several threads.
 */
#include <gtest/gtest.h>

#include <atomic>
#include <map>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include <Kiva/Engine/Memory/SaidOnce.h>

namespace {

namespace Engine = Varn::Kiva::Engine;

// Counts the lines the engine log receives, from any thread.
class CountingLog {
public:
    CountingLog() : previous_(Engine::engineLogCallback) {
        // The pointer is set before the callback is installed, since Sink uses it without a null
        // check; the destructor undoes the two in reverse order.
        current = this;
        Engine::engineLogCallback = &Sink;
    }
    ~CountingLog() {
        Engine::engineLogCallback = previous_;
        current = nullptr;
    }
    std::map<std::string, int> Counts() {
        std::lock_guard<std::mutex> hold(lock_);
        return counts_;
    }

private:
    static int Sink(const char* text, int level) {
        std::lock_guard<std::mutex> hold(current->lock_);
        ++current->counts_[std::to_string(level) + " " + text];
        return 0;
    }
    static inline CountingLog* current = nullptr;
    Engine::EngineLogFunction previous_;
    std::mutex lock_;
    std::map<std::string, int> counts_;
};

TEST(SaidOnce, EachMessageIsSaidOnceWhenManyThreadsAskAtOnce) {
    CountingLog log;
    Engine::SaidOnce icon, playTime;
    std::atomic<int> firsts{0};
    // Every thread spins on this flag until all ten exist, so that their first calls fall close
    // together.
    std::atomic<bool> go{false};
    std::vector<std::thread> threads;
    for (int t = 0; t < 8; ++t) {
        threads.emplace_back([&] {
            while (!go.load()) std::this_thread::yield();
            for (int i = 0; i < 2000; ++i) {
                icon.Log("icon absent\n", 5);
                playTime.Log("play time absent\n", 2);
            }
        });
    }
    Engine::SaidOnce counted;
    threads.emplace_back([&] {
        while (!go.load()) std::this_thread::yield();
        for (int i = 0; i < 2000; ++i) firsts += counted.First() ? 1 : 0;
    });
    threads.emplace_back([&] {
        while (!go.load()) std::this_thread::yield();
        for (int i = 0; i < 2000; ++i) firsts += counted.First() ? 1 : 0;
    });
    go = true;
    for (std::thread& t : threads) t.join();
    // The maps must be equal, so a repeated line or an unexpected extra one fails as well as a
    // lost one.
    const std::map<std::string, int> expected = {{"5 icon absent\n", 1}, {"2 play time absent\n", 1}};
    EXPECT_EQ(log.Counts(), expected);
    EXPECT_EQ(firsts.load(), 1);
}

// Two absent answers asked in turn: the second one is said too, not swallowed by the first.
TEST(SaidOnce, TwoMessagesAreBothSaid) {
    CountingLog log;
    Engine::SaidOnce first, second;
    for (int i = 0; i < 3; ++i) {
        first.Log("first\n", 5);
        second.Log("second\n", 5);
    }
    const std::map<std::string, int> expected = {{"5 first\n", 1}, {"5 second\n", 1}};
    EXPECT_EQ(log.Counts(), expected);
    // Log has already used up the one first answer, so First and Log draw on the same state.
    EXPECT_FALSE(first.First());
    EXPECT_FALSE(second.First());
}

}  // namespace
