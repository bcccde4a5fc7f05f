// Genesis buffers: fixed arrays of birth entries that generator controls record and later
// hand to their controls. Each effect links its entries of a buffer into one list (first and
// last index, 16-bit links); the manager's per-frame clear empties every effect's lists, and
// an entry taken out of its list no longer names an owner. A ring buffer reuses its oldest
// entry when full, first taking it out of the list of the effect that held it; a sure buffer
// grows by 256 entries instead and, when that allocation fails, drops the birth with one
// level-2 line per clear. Not locked: one buffer is added to from one thread at a time (the
// context lock while threaded).
#pragma once
#include <Kiva/Engine/Vfx/Common/Object.h>

#include <cstdint>

namespace Varn::Kiva::Engine::Vfx::Kax::Control {
class ControlNode;
}

namespace Varn::Kiva::Engine::Vfx::Kax::Graph {

class GenesisManager;

struct GenesisList {
    std::int16_t first = -1;
    std::int16_t last = -1;
    bool IsEmpty() const { return first < 0; }
};

// One per effect: its list in buffer 0 (ring) and in buffer 1 (sure). The manager that holds
// the entries and the clear it saw last: a tag older than the manager's last clear names
// entries that are gone and reads as empty.
struct GenesisTag {
    GenesisList lists[2];
    GenesisManager* manager = nullptr;
    std::uint32_t clears = 0;
};

struct alignas(16) GenesisEntry {
    Control::ControlNode* sourceOwner;  // the emitting graph's control node (may be null)
    void* source;                       // the emitting genesis work
    std::uint32_t value;                // the birth's age at the end of the frame, in ticks
    std::int16_t previous;
    std::int16_t next;
};
static_assert(sizeof(GenesisEntry) == 32, "genesis entries keep their 64-bit size");

class IGenesisBuffer {
public:
    virtual ~IGenesisBuffer() = default;
    virtual void ClearEntries() = 0;
    virtual bool Realloc(std::int32_t capacity) = 0;
    virtual bool ReallocReserved() = 0;
    virtual std::int32_t GetCapacity() const = 0;
    virtual std::int32_t GetCount() const = 0;
    virtual GenesisEntry* GetEntry(std::int32_t index) const = 0;
    virtual std::int32_t IndexOf(const GenesisEntry* entry) const = 0;
    // Records one birth in list; false when it was dropped.
    virtual bool Add(GenesisList* list, std::uint32_t value, void* source, Control::ControlNode* owner) = 0;
    virtual void SetFlag() = 0;
    virtual void ClearFlag() = 0;
    virtual std::uint8_t GetFlag() const = 0;
};

class BaseGenesisBuffer : public Common::Object, public IGenesisBuffer {
public:
    static constexpr std::int32_t kGrowth = 256;

    // The entry array is allocated here (category 1); capacity 0 when that fails.
    BaseGenesisBuffer(GenesisManager* manager, std::int32_t capacity, std::uint8_t flag);
    ~BaseGenesisBuffer() override;
    BaseGenesisBuffer(const BaseGenesisBuffer&) = delete;
    BaseGenesisBuffer& operator=(const BaseGenesisBuffer&) = delete;

    bool ReallocReserved() override { return Realloc(reserved_); }
    std::int32_t GetCapacity() const override { return capacity_; }
    std::int32_t GetCount() const override { return count_; }
    GenesisEntry* GetEntry(std::int32_t index) const override;
    std::int32_t IndexOf(const GenesisEntry* entry) const override;
    void SetFlag() override { flag_ = 1; }
    void ClearFlag() override { flag_ = 0; }
    std::uint8_t GetFlag() const override { return flag_; }
    GenesisEntry* EntryAt(std::int32_t index) const { return entries_ + index; }

protected:
    // Fills entry index and appends it to list; marks the owner's control and unit.
    void LinkEntry(GenesisList* list, std::int32_t index, std::uint32_t value, void* source,
                   Control::ControlNode* owner);

    GenesisManager* manager_;
    GenesisEntry* entries_ = nullptr;
    std::uint8_t flag_;
    std::uint32_t reserved_ = 0;
    std::int32_t capacity_ = 0;
    std::int32_t count_ = 0;
};

class SureGenesisBuffer : public BaseGenesisBuffer {
public:
    SureGenesisBuffer(GenesisManager* manager, std::int32_t capacity) : BaseGenesisBuffer(manager, capacity, 1) {}
    void ClearEntries() override {
        count_ = 0;
        reported_ = false;
    }
    // Grows the array to capacity, keeping the entries (category 1); false when it fails.
    bool Realloc(std::int32_t capacity) override;
    bool Add(GenesisList* list, std::uint32_t value, void* source, Control::ControlNode* owner) override;

private:
    bool reported_ = false;
};

class RingGenesisBuffer : public BaseGenesisBuffer {
public:
    RingGenesisBuffer(GenesisManager* manager, std::int32_t capacity) : BaseGenesisBuffer(manager, capacity, 0) {}
    void ClearEntries() override { count_ = 0, head_ = 0; }
    bool Realloc(std::int32_t capacity) override;  // a ring keeps its size: false
    GenesisEntry* GetEntry(std::int32_t index) const override;
    bool Add(GenesisList* list, std::uint32_t value, void* source, Control::ControlNode* owner) override;
    std::int32_t GetHead() const { return head_; }

private:
    std::int32_t head_ = 0;
};

// The context's two genesis buffers and the effects' chains through them.
class GenesisManager : public Common::Object {
public:
    static constexpr std::int32_t kRingCapacity = 4096;
    static constexpr std::int32_t kSureCapacity = 1024;

    // Builds the ring (buffer 0) and the sure buffer (1).
    GenesisManager(std::int32_t ringCapacity = kRingCapacity, std::int32_t sureCapacity = kSureCapacity);
    ~GenesisManager() override;
    GenesisManager(const GenesisManager&) = delete;
    GenesisManager& operator=(const GenesisManager&) = delete;

    // Clears both buffers; every effect's chains are then empty.
    void ClearAll();
    IGenesisBuffer* GetBuffer(std::int32_t index) const { return index >= 0 && index < 2 ? buffers_[index] : nullptr; }
    // Records a birth in the effect's chain of buffer (0 or 1).
    bool CallBuffer(std::int32_t buffer, GenesisTag* tag, std::uint32_t value, void* source,
                    Control::ControlNode* owner);
    // The buffer owning entry; "strange tag." stops when none does.
    BaseGenesisBuffer* FindBuffer(const GenesisEntry* entry) const;
    std::int32_t GetBufferIndex(const IGenesisBuffer* buffer) const;  // "strange buffer." stops

    struct Iterator {
        std::int32_t buffer = -1;
        GenesisEntry* current = nullptr;
        std::int32_t next = -1;
    };
    void BeginIteration(const GenesisTag* tag, Iterator* iterator) const;
    GenesisEntry* Next(const GenesisTag* tag, Iterator* iterator) const;
    // Takes entry out of the chain of tag (the entry then has no owner); a first entry the
    // chain does not start with stops ("[GenesisManager] weird UserInfo.").
    void Unlink(GenesisTag* tag, GenesisEntry* entry);
    // Takes every entry of tag's chains whose owner is owner (every entry for null) out.
    void UnlinkAll(GenesisTag* tag, const Control::ControlNode* owner);
    // Whether tag's chains are this manager's and of the current clear.
    bool IsCurrent(const GenesisTag* tag) const { return tag->manager == this && tag->clears == clears_; }
    // The chain the entry's owner (through its unit and effect) keeps in buffer, or null.
    static GenesisList* OwnerList(const GenesisEntry* entry, std::int32_t buffer);

private:
    // A stale tag becomes this manager's, empty.
    void Refresh_(GenesisTag* tag) const;

    BaseGenesisBuffer* buffers_[2] = {};
    std::int32_t count_ = 0;
    std::uint32_t clears_ = 1;
};

}  // namespace Varn::Kiva::Engine::Vfx::Kax::Graph
