// Where an actor's head and limbs point: entries of a target point (in the world or on a joint
// of another scene actor), a strength, a priority, a layer, an optional duration and the
// physics IK objects they drive, kept per action part sorted by priority and applied once a
// frame (lowest first, so the highest priority wins). Entries come from one process-wide pool
// of 128 under one lock; callers hold them as 32-bit handles (pool index and a generation),
// never as addresses. Apply and cleanup run on the thread that updates the actor.
#pragma once
#include <Kiva/Engine/Common/Math/Vector.h>
#include <util/lib_sys/ThreadUtil.h>

#include <cstdint>

namespace vireo::scene {

struct IkTargetEntry {
    IkTargetEntry* next = nullptr;      // toward lower priority
    IkTargetEntry* previous = nullptr;  // toward higher priority
    // Bits 0-7 layer bits (bit n-1 for layer n, bit 7 set on creation), 8-19 priority,
    // 20-21 reference mode (0 world point, 1 or 2 a point on a joint), 22 active.
    std::uint32_t control = 0;
    std::int32_t reference = -1;
    float strength = 0.0f;
    std::int32_t objectIndex = -1;  // -1: every object
    std::int32_t jointIndex = 0;
    std::int32_t extra = 0;
    float target[3] = {0.0f, 0.0f, 0.0f};
    std::int32_t reserved = 0;
    std::int32_t duration = 0;  // ticks (300,000 a second); 0 until removed
    std::int32_t elapsed = 0;
    std::uint32_t generation = 0;

    static constexpr std::uint32_t kActive = 1u << 22;
    std::uint32_t layerBits() const { return control & 0xFFu; }
    std::uint32_t priority() const { return (control >> 8) & 0xFFFu; }
    std::uint32_t mode() const { return (control >> 20) & 0x3u; }
};

class IkTargetEntryPool {
public:
    static constexpr std::int32_t kEntries = 128;
    static constexpr std::uint32_t kLayerWord = 511;

    // Made once (zeroed entries, reference handles -1) by the actor interface; the same pool
    // afterwards. instance() is null until then.
    static IkTargetEntryPool* createOnce();
    static IkTargetEntryPool* instance();

    // Under the lock: every entry free, count 0, layer word 511.
    void reset();
    // The first free entry, zeroed (reference -1) and counted; null when all 128 are used.
    // Callers hold the lock.
    IkTargetEntry* allocate();
    // False for an address outside the entries (nothing changes). Callers hold the lock.
    bool release(IkTargetEntry* entry);
    // A handle names entry index and generation; -1 for null.
    std::int32_t handleOf(const IkTargetEntry* entry) const;
    // The live entry a handle names; null for -1, a stale generation or a free entry.
    IkTargetEntry* entryOf(std::int32_t handle);
    std::int32_t count() const { return count_; }
    std::uint32_t layerWord() const { return layerWord_; }
    void setLayerWord(std::uint32_t word) { layerWord_ = word; }
    ThreadUtil::MutexEx* lock() { return &mutex_; }

private:
    IkTargetEntryPool();
    ThreadUtil::MutexEx mutex_;
    std::uint32_t layerWord_ = kLayerWord;
    IkTargetEntry entries_[kEntries];
    std::uint32_t used_[kEntries / 32] = {};
    std::int32_t count_ = 0;
};

// What the caller fills to add an entry.
struct IkTargetDesc {
    std::uint8_t layer = 1;        // 1-7
    std::uint8_t priorityLow = 0;  // priority = layer x 256 + this, 12 bits
    std::uint8_t mode = 0;         // 0 world point, 1 or 2 a point on a joint of the reference
    float strength = 1.0f;
    std::int32_t reference = -1;
    std::int32_t objectIndex = -1;
    const char* objectName = nullptr;  // when given, the index by name (-1 when absent)
    std::int32_t jointIndex = 0;
    const char* jointName = nullptr;  // when given, the joint of the reference by name
    float target[3] = {0.0f, 0.0f, 0.0f};
    std::int32_t extra = 0;
    std::int32_t duration = 0;
};

// The objects apply drives: the physics objects of the main part's instance and the IK
// items of its model (kind 5 and 3 take targets, kind 5 switches).
class IIkTargetObjects {
public:
    virtual ~IIkTargetObjects() = default;
    virtual std::int32_t objectCount() = 0;
    virtual std::int32_t objectKind(std::int32_t index) = 0;  // 7 IK object, 4 chain, 0 none
    virtual const char* objectName(std::int32_t index) = 0;   // "" when none
    // Only IK objects take strengths and targets.
    virtual void setObjectStrength(std::int32_t index, float strength) = 0;
    virtual void setObjectTarget(std::int32_t index, const Varn::Kiva::Engine::Math::Vector& point) = 0;
    virtual void enableObject(std::int32_t index, float blend) = 0;
    virtual void disableObject(std::int32_t index, float blend) = 0;
    virtual bool hasIkItems() = 0;
    virtual void setItemTargets(const Varn::Kiva::Engine::Math::Vector& point) = 0;
    virtual void switchItems(bool on, float blend) = 0;
};

class ActorIkTargetList {
public:
    ActorIkTargetList() { resetFields(); }
    ActorIkTargetList(const ActorIkTargetList&) = delete;
    ActorIkTargetList& operator=(const ActorIkTargetList&) = delete;
    ~ActorIkTargetList();

    void setOwner(std::int32_t handle) { owner_ = handle; }
    std::int32_t owner() const { return owner_; }

    // The entry's handle, or -1: no pool, a full pool, an owner without an engine actor, or a
    // reference mode other than 0 whose reference has no engine actor or is the owner's.
    std::int32_t add(const IkTargetDesc& desc);
    // Whether the handle names an entry of this list (a stale handle names none).
    bool find(std::int32_t handle);
    void remove(std::int32_t handle);
    void removeLayer(std::int32_t layer);
    void setDuration(std::int32_t handle, std::int32_t ticks);
    // Every entry back to the pool; the start values again.
    void reset();
    void setIkItemDrive(bool on);
    // Once a frame before apply: a vanished owner resets the list (and is forgotten), an owner
    // without a physics instance resets it; otherwise entries whose reference vanished are
    // marked and the first marked entry from the head leaves (one a call).
    void cleanup();
    // The same once the owner is known to live, with whether it has a physics instance.
    void cleanupWith(bool hasPhysics);
    // The frame's drive over the owner's main part; nothing without its physics instance.
    void apply(std::int32_t ticks);
    // The same over the given objects (the frame's work once the owner's objects are found).
    void applyTo(IIkTargetObjects& objects, std::int32_t ticks);
    void setEligible(std::int32_t index) { eligible_ |= 1u << (index & 31); }
    void clearEligible(std::int32_t index) { eligible_ &= ~(1u << (index & 31)); }

    std::int32_t count() const { return count_; }
    // The entry handles in list order (head first); at most capacity written, count returned.
    std::int32_t handles(std::int32_t* out, std::int32_t capacity);
    std::uint32_t drivenMask() const { return previousMask_; }
    float lastStrength() const { return lastStrength_; }
    void setEnabled(bool on) { enabled_ = on ? 1 : 0; }
    void setLayerMask(std::uint8_t mask) { layerMask_ = mask; }

private:
    void resetFields();
    void resetUnlocked();
    bool contains(const IkTargetEntry* entry) const;
    void unlink(IkTargetEntry* entry);
    void removeUnlocked(IkTargetEntry* entry);
    // The reference joint's world point for a mode 1 or 2 entry; false when it is gone.
    bool referencePoint(const IkTargetEntry& entry, Varn::Kiva::Engine::Math::Vector* out) const;

    std::int32_t owner_ = -1;
    IkTargetEntry* head_ = nullptr;
    IkTargetEntry* tail_ = nullptr;
    std::int32_t count_ = 0;
    std::uint8_t enabled_ = 1;
    std::uint8_t ikItemDrive_ = 0;
    std::uint32_t previousMask_ = 0;
    std::uint32_t frameMask_ = 0;
    std::uint32_t eligible_ = 0xFFFFFFFFu;
    float lastStrength_ = 0.0f;
    std::uint8_t layerMask_ = 255;
    std::int32_t value_ = -1;
};

}  // namespace vireo::scene
