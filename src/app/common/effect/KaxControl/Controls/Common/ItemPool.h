// A fixed pool of equal-sized items laid over one caller buffer: the items are threaded on a
// free list and a used list by 16-bit links, so taking and returning one costs a few index
// writes and the used items can be walked newest first. Link n heads the free list, link
// n + 1 the used list; bit 15 of a link's previous field marks its item in use, and bit 14
// set there means no previous item, so a pool holds at most kMaxCapacity items.
#pragma once
#include <cstddef>
#include <cstdint>

namespace vireo::effect::KaxControl::Controls {

struct ItemLink {
    std::int16_t next;
    std::uint16_t previous;  // low 15 bits the index (0x7fff none), bit 15 in use
};

class ItemPool {
public:
    static constexpr std::uint16_t kNone = 0x7fff;
    static constexpr std::uint16_t kInUse = 0x8000;
    static constexpr std::uint16_t kMaxCapacity = 16381;
    // Bytes a pool of that many items needs, this header included.
    static std::size_t requiredSize(std::uint16_t itemSize, std::uint16_t capacity);
    // Builds the pool in the buffer (of requiredSize bytes). A missing buffer, a zero item
    // size or a capacity of 0 or above kMaxCapacity stops the program.
    static ItemPool* init(std::uint16_t itemSize, std::uint16_t capacity, void* buffer);
    // The index of the item taken (the freed last comes back first), -1 when none is free
    // (reported at level 3).
    std::int32_t allocate();
    // Returns a used item; free or invalid indices are ignored.
    void free(std::int32_t index);
    bool inUse(std::int32_t index) const;
    void* item(std::int32_t index) const;
    // The newest used item, then the next older; -1 at the end.
    std::int32_t firstUsed() const { return links_[capacity_ + 1].next; }
    std::int32_t nextUsed(std::int32_t index) const { return links_[index].next; }
    std::uint16_t capacity() const { return capacity_; }
    std::uint16_t usedCount() const { return used_; }

    // List primitives: only a node with neither neighbour is inserted (false otherwise);
    // unlink keeps the node's in-use bit.
    bool insertAfter(std::int32_t head, std::int32_t index);
    void unlink(std::int32_t index);
    // Link i (i up to capacity + 1), for checks.
    ItemLink link(std::int32_t index) const { return links_[index]; }

private:
    std::uint8_t* items_;
    ItemLink* links_;
    std::uint16_t itemSize_;
    std::uint16_t capacity_;
    std::uint16_t used_;
};

}  // namespace vireo::effect::KaxControl::Controls
