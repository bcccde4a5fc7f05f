// Fixed blocks of equal-sized items threaded on two index-linked lists, free and used, with
// usage statistics: controls that keep many small records take one block of work memory and
// never allocate per record. An array is one or more block records in a row; the first one
// describes the array. Link n of a block of capacity n heads its free list, link n + 1 its
// used list. Exhaustion is not an error: findFree answers null and the caller stops.
#pragma once
#include <cstddef>
#include <cstdint>

namespace vireo::effect::KaxControl::Controls {

struct ArrayLink {
    std::int16_t next;
    std::int16_t previous;
};

// Work memory of one control instance (the engine's counted blocks); tests give their own.
class ControlMemory {
public:
    virtual ~ControlMemory() = default;
    virtual void* allocate(std::size_t size) = 0;  // 16-byte aligned, or null
    virtual void release(void* block) = 0;         // null ignored
    // The control the blocks belong to, for reports (may be null).
    virtual const void* work() const = 0;
};

// The engine's work memory of a control.
class WorkMemory final : public ControlMemory {
public:
    explicit WorkMemory(const void* work) : work_(work) {}
    void* allocate(std::size_t size) override;
    void release(void* block) override;
    const void* work() const override { return work_; }

private:
    const void* work_;
};

// Links are 16-bit indices: with the two heads a block holds at most this many items.
inline constexpr std::uint32_t kMaxLinkArrayBlockItems = 32765;

struct LinkArray {
    ArrayLink* links;
    std::uint8_t* data;
    std::uint16_t capacity;
    std::uint16_t itemSize;
    std::int16_t peak;
    std::uint8_t blockCount;
    std::uint8_t blockIndex;
    std::int16_t usedCount;  // kept by the array's user
    std::int16_t wellSized;  // set once the peak reached the total capacity

    // Bytes of one block's data: items, then capacity + 2 links.
    static std::size_t blockBytes(std::uint32_t capacity, std::uint32_t itemSize);
    // Allocates and threads this block ("null ptr" at level 2 on failure).
    bool allocateBlock(ControlMemory& memory, std::uint8_t blocks, std::uint8_t index, std::uint16_t count,
                       std::uint16_t size);
    void initBlock(std::uint8_t blocks, std::uint8_t index, std::uint16_t count, void* blockData, std::uint16_t size);

    std::int32_t freeHead() const { return capacity; }
    std::int32_t usedHead() const { return capacity + 1; }
    void* item(std::int32_t index) const { return data + static_cast<std::size_t>(index) * itemSize; }
    // Only a node with neither neighbour is inserted; false otherwise.
    bool insertAfter(std::int32_t head, std::int32_t node);
    void unlink(std::int32_t node);

    // Across the array from *block on (the first record): a free item's index, its block in
    // *block; -1 when every block is full.
    std::int32_t findFree(std::int32_t* block);
    std::int32_t totalCount() const;
    std::int32_t usedTotal() const;
    void updatePeak();
};

// A one-block array for count items of itemSize bytes (capped by the 2^30-byte rule and by
// the link width); null when memory fails.
LinkArray* createLinkArray(ControlMemory& memory, std::uint32_t count, std::uint32_t itemSize);
// Reports unused capacity at level 4 (when the printer shows such lines), then frees it all.
void destroyLinkArray(ControlMemory& memory, LinkArray* array);

class TextSink {
public:
    virtual ~TextSink() = default;
    virtual void line(const char* text) = 0;
};
void printLinkArrayInfo(TextSink& sink, const LinkArray* array);

}  // namespace vireo::effect::KaxControl::Controls
