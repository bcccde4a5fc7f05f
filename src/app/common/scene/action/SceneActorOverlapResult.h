// What the overlap bodies of one owner touched during one frame. Mode 1 (actors): how far and
// where the owner must be pushed out of other actors, strongest push per other actor, averaged
// at the frame's end. Mode 2 (attacks, obstacles): per touched object and shape group, the
// contact farthest from that object's position. At most 16 records a frame.
//
// A contact arrives with both sides resolved by whoever feeds it (the overlap controller looks
// the bodies up in its entries): a side without an owner record, a controller or a second
// entry says so in its fields, and the result ignores the contact as the owner would.
// Contacts are written without a lock on the frame's physics reporting; endFrame and the
// readers run on the scene update thread after it.
#pragma once
#include <cstdint>

#include <Kiva/Engine/Common/Math/Vector.h>

namespace vireo::scene {

struct OverlapSide {
    std::int32_t handle = -1;           // scene-object handle, -1: no owner record
    bool hasController = false;         // the owner's scene object has an overlap controller
    std::int32_t secondEntryFlags = -1; // the body's second acdb entry's flags, -1: none
    bool hasUserData = false;           // the body carries its entry indices
    std::int32_t shapeGroup = 0;        // of the body's entry in its owner's own resource
    std::uint8_t attribute = 0;         // the first entry's attribute byte
    float weight = 0.0f;                // the scene object's weight
    bool hasBody = false;
    const void* body = nullptr;
    Varn::Kiva::Engine::Math::Vector ownerPosition;
    Varn::Kiva::Engine::Math::Vector bodyPosition;
    const char* ownerName = "";
};

struct OverlapContact {
    Varn::Kiva::Engine::Math::Vector point;
    Varn::Kiva::Engine::Math::Vector normal;
    float depth = 0.0f;
    OverlapSide a;  // the side whose result receives the contact
    OverlapSide b;
    Varn::Kiva::Engine::Math::Vector position;  // instead of side A's body position when it has none
};

struct OverlapRecord {
    Varn::Kiva::Engine::Math::Vector point;
    Varn::Kiva::Engine::Math::Vector normal;
    Varn::Kiva::Engine::Math::Vector vector;    // mode 1 the push, mode 2 point - other position
    Varn::Kiva::Engine::Math::Vector position;  // mode 1 the other's body, mode 2 side A's
    std::int32_t key1 = -1;                     // the other object's handle
    std::int32_t key2 = -1;                     // 0 in mode 1, the other's shape group in mode 2
    const void* body = nullptr;
    std::uint8_t attribute = 0;
    std::uint8_t flags[3] = {};
};

class SceneActorOverlapResult {
public:
    static constexpr std::int32_t kRecords = 16;
    static constexpr std::int32_t kShapeGroups = 8;

    void init();
    void setMode(std::int32_t mode) { mode_ = std::uint8_t(mode); }
    std::int32_t mode() const { return mode_; }
    void setOwner(void* owner) { owner_ = owner; }
    void* owner() const { return owner_; }
    void clearRecords() { count_ = 0; }
    // Mode 1: a push; mode 2: a shape-group hit; other modes: nothing.
    void addContact(const OverlapContact& contact);
    void endFrame();
    // out = the average push of the last frame; returns that frame's record count.
    std::int32_t getAveragePush(Varn::Kiva::Engine::Math::Vector* out) const;
    // The record with both keys, or a reset one appended; null (with a report) when full.
    OverlapRecord* findOrAddRecord(std::int32_t key1, std::int32_t key2);
    std::int32_t recordCount() const { return count_; }
    const OverlapRecord& record(std::int32_t i) const { return records_[i]; }

private:
    void addActorPush(const OverlapContact& c);
    void addShapeGroupHit(const OverlapContact& c);

    OverlapRecord records_[kRecords];
    Varn::Kiva::Engine::Math::Vector average_{0.0f, 0.0f, 0.0f, 1.0f};
    std::uint8_t mode_ = 0;
    std::uint8_t count_ = 0;
    std::uint8_t previousCount_ = 0;
    void* owner_ = nullptr;
};

}  // namespace vireo::scene
