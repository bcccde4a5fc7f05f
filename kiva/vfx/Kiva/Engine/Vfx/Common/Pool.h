// A key pool packed into one block its owner supplies: the pool object sits at the start and
// its tables follow 64 bytes in. Root keys (0x80000000 | index) head chains of link keys
// (1 to 0xFFFFFF); links grow from the bottom of the cell area and roots, two cells each,
// from its top, so the two ends share one block. Freed keys go to blank lists kept in
// ascending order, and freeing the topmost key lowers its high-water mark. Each link has one
// value slot of the pool's value size. Misuse (a wrong kind of key, a key not in use, a full
// pool) stops the program. No lock: a pool belongs to one owner.
#pragma once
#include <Kiva/Engine/Vfx/Common/Object.h>

#include <cstdint>

namespace Varn::Kiva::Engine::Vfx::Common::Pool {

class BasePool : public Object {
public:
    static constexpr std::uint32_t kHeaderSize = 64;  // the tables start this far into the block
    static constexpr std::uint32_t kMaxCells = 0xFFFFFF;
    static constexpr std::uint32_t kRootBit = 0x80000000u;

    // Build in place at the start of a 16-byte aligned block of blockSize bytes.
    BasePool(std::uint32_t blockSize, std::uint32_t valueSize);
    ~BasePool() override = default;
    BasePool(const BasePool&) = delete;
    BasePool& operator=(const BasePool&) = delete;

    std::uint32_t CreateRootKey();
    std::uint32_t CreateLinkKey(std::uint32_t root);  // appended to the root's chain
    // Returns the link that followed (0 when it was last).
    std::uint32_t FreeLinkKey_(std::uint32_t root, std::uint32_t link);
    void FreeLinkKeys(std::uint32_t root);
    void FreeRootKey(std::uint32_t root);
    std::uint32_t FindLinkKey(std::uint32_t root, const void* value) const;  // 0 when absent
    std::uint32_t GetLinkKeyAt(std::uint32_t root, std::uint32_t n) const;   // 0 when absent
    void DebugPrint() const;

    // The forms of the derived pools, which do nothing (0) for root key 0.
    std::uint32_t CreateLinkKeyTolerant(std::uint32_t root) { return root ? CreateLinkKey(root) : 0; }
    std::uint32_t FreeLinkKeyTolerant(std::uint32_t root, std::uint32_t link) {
        return root ? FreeLinkKey_(root, link) : 0;
    }
    void FreeLinkKeysTolerant(std::uint32_t root) {
        if (root) FreeLinkKeys(root);
    }
    void FreeRootKeyTolerant(std::uint32_t root) {
        if (root) FreeRootKey(root);
    }

    // The value slot of a link (value size bytes).
    void* GetValue(std::uint32_t link) const;
    std::uint32_t GetLinkKeyHead(std::uint32_t root) const;  // first link of the chain, or 0
    std::uint32_t GetNextLinkKey(std::uint32_t link) const;  // 0 at the end

    std::uint32_t GetCellCapacity() const { return cellCapacity_; }
    std::uint32_t GetRootCount() const { return rootCount_; }
    std::uint32_t GetRootHighWater() const { return rootHighWater_; }
    std::uint32_t GetLinkCount() const { return linkCount_; }
    std::uint32_t GetLinkHighWater() const { return linkHighWater_; }
    std::uint32_t GetPeakCells() const { return peakCells_; }
    std::uint32_t GetValueSize() const { return valueSize_; }

protected:
    // The debug print under its banner; each chain line through PrintLinkLine_.
    void DebugPrint_(const char* banner) const;
    virtual void PrintLinkLine_(std::uint32_t n, std::uint32_t link) const;

private:
    // One kind of key (roots or links) for ReturnKey_ and the blank lists.
    struct Kind;

    std::uint32_t* Cells() const;
    std::uint32_t RootCell(std::uint32_t index) const { return cellCapacity_ - 2 * (index + 1); }
    void HasSpace_(std::uint32_t blankHead) const;
    void CheckRoot_(std::uint32_t root) const;
    void RaisePeak_();
    void ReturnKey_(const Kind& kind, std::uint32_t key, std::uint32_t count, std::uint32_t& highWater,
                    std::uint32_t& blankHead, std::uint32_t& blankTail);

    std::uint32_t rootCount_ = 0;
    std::uint32_t rootHighWater_ = 0;
    std::uint32_t blankRootHead_ = 0;
    std::uint32_t blankRootTail_ = 0;
    std::uint32_t linkCount_ = 0;
    std::uint32_t linkHighWater_ = 0;
    std::uint32_t blankLinkHead_ = 0;
    std::uint32_t blankLinkTail_ = 0;
    std::uint32_t cellCapacity_ = 0;
    std::uint32_t peakCells_ = 0;
    std::uint32_t valueSize_ = 0;
};

}  // namespace Varn::Kiva::Engine::Vfx::Common::Pool
