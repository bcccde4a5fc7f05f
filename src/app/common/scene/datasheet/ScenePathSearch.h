// The scene's path search requests: characters post requests named by a 16-byte key, the
// frame gives them to the three search slots (assignSlots, once per frame) and each slot's
// task advances its request by 100 iterations (processSlot, any worker thread). The requester
// polls findFinished, reads the path from the slot's dynamic info and removes the request,
// which frees the slot.
//
// Threads: the list lock guards adds, removals and look-ups, and the slot tasks take it to
// find their request and to publish its state; a request removed while its slot task works
// on it is unlinked at once and deleted by that task.
#pragma once
#include <cstdint>

#include <Kiva/Engine/Common/FixedName.h>
#include <util/lib_sys/ThreadUtil.h>

namespace vireo::scene {

class SceneIndexPathSearch;

class PathSearchItem {
public:
    virtual ~PathSearchItem() = default;

    PathSearchItem* next = nullptr;
    PathSearchItem* previous = nullptr;
    std::uint32_t start = 0xFFFFFFFFu;
    std::uint32_t goal = 0xFFFFFFFFu;  // away requests: -1 until done, then the result node
    float direction[4] = {};           // away requests: the requester's direction negated
    float minDistance = 0.0f;
    std::uint8_t state = 0;  // 0 waiting, 1 running, 2 done
    std::uint8_t kind = 0;   // 0 between, 1 away
    std::uint8_t restrictedAllowance = 0;
    std::uint32_t requiredAttributes = 0;
    std::uint32_t forbiddenAttributes = 0;
    std::uint32_t destinationExclusion = 0;
    std::int32_t result = 3;
    FixedName key{};
    std::int32_t retried = 0;
    std::int32_t keepResultChain = 0;
    std::int32_t laneFlag = 0;
    std::int32_t slot = -1;
    std::uint64_t created = 0;  // microseconds

private:
    friend class PathSearchRequestList;
    bool busy_ = false;      // its slot task works on it outside the list lock
    bool orphaned_ = false;  // removed meanwhile: the task deletes it
};

class PathSearchRequestList {
public:
    static constexpr std::int32_t kSlots = 3;
    static constexpr std::int32_t kIterationsPerFrame = 100;
    static constexpr std::uint64_t kLeakMicroseconds = 10000000;
    static constexpr std::uint32_t kDefaultBetweenMask = 0x7FFFFFF;
    static constexpr std::uint32_t kDefaultAwayMask = 0xFFFFFFF;
    static constexpr std::uint32_t kRidingBit = 0x1000000;

    // The three searches, slot order; they must outlive the list.
    explicit PathSearchRequestList(SceneIndexPathSearch* const slots[kSlots]);
    ~PathSearchRequestList();
    PathSearchRequestList(const PathSearchRequestList&) = delete;
    PathSearchRequestList& operator=(const PathSearchRequestList&) = delete;

    // false (nothing queued) for an all-zero key or a key already queued.
    bool addBetween(std::uint32_t start, std::uint32_t goal, std::int32_t laneFlag, const FixedName& key,
                    std::uint32_t requiredAttributes, std::uint32_t forbiddenAttributes,
                    std::int32_t restrictedAllowance);
    bool addAway(std::uint32_t start, const float direction[4], std::int32_t laneFlag, float minDistance,
                 const FixedName& key, std::uint32_t requiredAttributes, std::uint32_t forbiddenAttributes,
                 std::uint32_t destinationExclusion, std::int32_t keepResultChain, std::int32_t restrictedAllowance);
    // Releases the key's slot and deletes the request; nothing for an unknown key.
    void remove(const FixedName& key);
    // The done request of key (valid until removed), else null.
    PathSearchItem* findFinished(const FixedName& key);
    bool contains(const FixedName& key);
    void clearAll();
    std::int32_t count();

    // The field's masks, set bit by bit.
    void addExcludedBits(std::uint32_t bits);
    void removeExcludedBits(std::uint32_t bits);
    void clearExcludedBits();
    void addRiderBits(std::uint32_t bits);
    void removeRiderBits(std::uint32_t bits);
    void clearRiderBits();
    std::uint32_t excludedAttributes();
    std::uint32_t riderAttributes();
    std::uint32_t fieldMask(std::int32_t i);  // the three masks only the field reads
    void setFieldMask(std::int32_t i, std::uint32_t value);
    std::uint32_t effectiveRequiredAttributes();
    // Whether the player rides (the field's flag); absent: not riding.
    static void setRidingQuery(bool (*riding)());

    // Once per frame: the leak warning and the slot assignment.
    void assignSlots();
    // Once per frame per slot (0..2), any thread.
    void processSlot(std::int32_t slot);

private:
    PathSearchItem* findLocked(const FixedName& key) const;
    void unlinkLocked(PathSearchItem* item);
    void appendLocked(PathSearchItem* item);
    void dropLocked(PathSearchItem* item);
    void reverseChain(SceneIndexPathSearch* search, std::uint32_t node);

    SceneIndexPathSearch* slots_[kSlots];
    ThreadUtil::MutexEx lock_{};
    PathSearchItem* first_ = nullptr;
    PathSearchItem* last_ = nullptr;
    std::int32_t count_ = 0;
    std::uint32_t excluded_ = 0;
    std::uint32_t rider_ = 0;
    std::uint32_t fieldMasks_[3] = {};
};

}  // namespace vireo::scene
