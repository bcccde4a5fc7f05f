// The stage-height store: published once, read by effect workers while the battle writes.
#include <gtest/gtest.h>

#include <app/common/effect/object/EffectStageHeight.h>

#include <atomic>
#include <chrono>
#include <thread>
#include <vector>

namespace {

namespace fx = vireo::effect;

// A single store is created, reached through a global getter and destroyed again. Each test makes
// its own store, since destruction leaves the getter returning null. Readers fetch the pointer
// through the getter while a writer changes the height, so destruction must wait until the readers
// are done.
TEST(EffectStageHeightTest, CreationPublishesAStoreAtZeroAndDestructionClearsIt) {
    fx::EffectStageHeight* store = fx::createEffectStageHeight();
    ASSERT_NE(store, nullptr);
    EXPECT_EQ(fx::getEffectStageHeight(), store);
    EXPECT_EQ(store->getHeight(), 0.0f);
    store->setHeight(12.5f);
    EXPECT_EQ(fx::getEffectStageHeight()->getHeight(), 12.5f);
    fx::destroyEffectStageHeight();
    EXPECT_EQ(fx::getEffectStageHeight(), nullptr);
}

TEST(EffectStageHeightTest, FourWorkersReadWhileOneThreadWrites) {
    fx::EffectStageHeight* store = fx::createEffectStageHeight();
    ASSERT_NE(store, nullptr);
    std::atomic<bool> stop{false};
    std::atomic<int> bad{0};
    std::atomic<long> reads{0};
    std::vector<std::thread> workers;
    for (int i = 0; i < 4; ++i) {
        // The workers hold references to locals of this test and use the store, so they must be
        // joined before either goes away.
        workers.emplace_back([&] {
            while (!stop.load()) {
                const float h = fx::getEffectStageHeight()->getHeight();
                // Only whole heights are ever written.
                if (h != static_cast<float>(static_cast<int>(h)) || h < 0.0f) bad.fetch_add(1);
                reads.fetch_add(1);
            }
        });
    }
    const auto until = std::chrono::steady_clock::now() + std::chrono::milliseconds(200);
    // Values run from 0 to 999 and wrap, all exactly representable as float, so a fractional or
    // negative reading can only be a damaged one.
    for (int n = 0; std::chrono::steady_clock::now() < until; n = (n + 1) % 1000) store->setHeight(static_cast<float>(n));
    // The loop ends at an unpredictable value; this write makes the final check definite.
    store->setHeight(0.0f);
    stop.store(true);
    for (auto& t : workers) t.join();
    EXPECT_EQ(bad.load(), 0);
    EXPECT_GT(reads.load(), 0);
    EXPECT_EQ(store->getHeight(), 0.0f);
    fx::destroyEffectStageHeight();
}

TEST(EffectStageHeightDeathTest, DestroyingTheStoreWhileItsLockIsHeldStops) {
    // The statement runs in a child process, so the store and the held lock do not reach the tests
    // in this one. The child must die with "still held" in its error output.
    EXPECT_DEATH(
        {
            fx::EffectStageHeight* store = fx::createEffectStageHeight();
            vireo::ThreadUtil::MutexEx::lock(&store->lock());
            fx::destroyEffectStageHeight();
        },
        "still held");
}

}  // namespace
