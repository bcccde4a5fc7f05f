// The edges of keys or pad buttons made between two reads, kept in order and handed out so
// that a reader that looks once a frame sees every press and every release once, at any frame
// rate: each read applies the oldest edges up to the first that would change a key a second
// time or bring a second press. A tap inside one frame so reads down in one read and up in the
// next, and two presses made between two reads come a read apart, in their order. Edges made
// at one instant (one poll of a pad) form a group that goes whole. A key keeps at most four
// edges waiting (two taps): a key that flickers or is hammered faster than the reads can show
// drops its two oldest (its final state stays right), so it holds the others back little.
// Keys are numbered 0 to 255. Not thread-safe: the owner locks.
#pragma once
#include <cstdint>

namespace vireo::io {

class InputEdgeQueue {
public:
    static constexpr std::uint32_t kCapacity = 128;
    static constexpr std::uint32_t kKeyCount = 256;
    static constexpr std::uint8_t kDown = 0x80;  // a key's byte in a state while down
    static constexpr std::uint32_t kWaitingPerKey = 4;

    // Appends an edge; withPrevious joins it to the group of the edge before. False when the
    // queue is full: the edge is dropped and overflowed() tells it until clear().
    bool push(std::uint8_t key, bool down, bool withPrevious = false);
    // Applies the edges due for one read to state (256 bytes, kDown while down), which the
    // caller keeps from read to read. True when a key changed.
    bool take(std::uint8_t state[kKeyCount]);
    // The state once every waiting edge is applied.
    void finalState(const std::uint8_t state[kKeyCount], std::uint8_t out[kKeyCount]) const;
    std::uint32_t size() const { return count_; }
    bool overflowed() const { return overflowed_; }
    // Forgets every edge and the overflow (the caller takes its state from the device).
    void clear();

private:
    struct Edge {
        std::uint8_t key;
        bool down;
        std::uint32_t group;
    };
    const Edge& at(std::uint32_t i) const { return edges_[(head_ + i) % kCapacity]; }
    void removeAt(std::uint32_t i);
    std::uint32_t waiting(std::uint8_t key) const;

    Edge edges_[kCapacity] = {};
    std::uint32_t head_ = 0;
    std::uint32_t count_ = 0;
    std::uint32_t nextGroup_ = 0;
    bool overflowed_ = false;
};

}  // namespace vireo::io
