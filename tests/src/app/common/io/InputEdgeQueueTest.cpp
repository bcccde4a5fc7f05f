#include <app/common/io/InputEdgeQueue.h>

#include <gtest/gtest.h>

#include <string>
#include <vector>

using vireo::io::InputEdgeQueue;

namespace {

// The keys down after each read, as "k1 k2" ("" none).
std::vector<std::string> reads(InputEdgeQueue& queue, int count) {
    std::uint8_t state[InputEdgeQueue::kKeyCount] = {};
    std::vector<std::string> out;
    for (int r = 0; r < count; ++r) {
        queue.take(state);
        std::string line;
        for (std::uint32_t k = 0; k < InputEdgeQueue::kKeyCount; ++k)
            if (state[k] & InputEdgeQueue::kDown) line += (line.empty() ? "" : " ") + std::to_string(k);
        out.push_back(line);
    }
    return out;
}

TEST(InputEdgeQueueTest, GroupsGoWholeAndAKeyHammeredFasterThanTheReadsHoldsTheOthersBackLittle) {
    InputEdgeQueue queue;
    // One poll of a pad: a trigger past both thresholds sets its bits at once.
    queue.push(9, true);
    queue.push(16, true, true);
    queue.push(17, true, true);
    queue.push(9, false);
    queue.push(16, false, true);
    queue.push(17, false, true);
    EXPECT_EQ((std::vector<std::string>{"9 16 17", "", ""}), reads(queue, 3));

    // Key 1 tapped ten times before a read, then key 2 pressed: key 1 keeps its last two taps,
    // and key 2 comes with its last release.
    for (int tap = 0; tap < 10; ++tap) {
        queue.push(1, true);
        queue.push(1, false);
    }
    queue.push(2, true);
    EXPECT_EQ((std::vector<std::string>{"1", "", "1", "2", "2"}), reads(queue, 5));
    std::uint8_t state[InputEdgeQueue::kKeyCount] = {}, last[InputEdgeQueue::kKeyCount];
    queue.push(3, true);
    queue.push(3, false);
    queue.push(4, true);
    queue.finalState(state, last);
    EXPECT_EQ(0, last[3]);
    EXPECT_EQ(InputEdgeQueue::kDown, last[4]);
    EXPECT_EQ(3u, queue.size());
    queue.clear();
    EXPECT_EQ(0u, queue.size());
}

TEST(InputEdgeQueueTest, AFullQueueDropsTheEdgeAndSaysSoUntilCleared) {
    InputEdgeQueue queue;
    for (std::uint32_t k = 0; k < InputEdgeQueue::kCapacity; ++k) EXPECT_TRUE(queue.push(std::uint8_t(k), true));
    EXPECT_FALSE(queue.overflowed());
    EXPECT_FALSE(queue.push(200, true));
    EXPECT_TRUE(queue.overflowed());
    queue.clear();
    EXPECT_FALSE(queue.overflowed());
    EXPECT_TRUE(queue.push(200, true));
}

}  // namespace
