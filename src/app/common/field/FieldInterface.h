// The field root's services that the database uses: its frame counter, its deferred-call
// queue for owner changes of field characters, and the field characters' switches. No field
// exists in this build: the frame counter stays 0, queued owner changes wait until someone
// runs the queue (running one records the owner against the field index), and the
// field-character calls do nothing.
#pragma once
#include <cstdint>

namespace vireo {
class DelegateQueue;
}

namespace vireo::field {

constexpr std::int32_t kFieldCharaCount = 564;

class FieldInterface {
public:
    // The field root's frame counter; any thread.
    static std::uint32_t getFrameCounter();
    // Queues (never runs inline) the owner change of a field character when the index is not
    // negative and the owners differ.
    static void notifyOwnerChange(std::int32_t fieldIndex, std::int32_t newOwner, std::int32_t oldOwner);
    // The field root's deferred-call queue (main thread); created on first use.
    static DelegateQueue* rootQueue();
    // The owner last applied to a field character through the queue; 0 for none or an index
    // outside 0..563.
    static std::int32_t getAppliedOwner(std::int32_t fieldIndex);
    // The count of map-set changes under way (+1 or -1), kept within 0..1024; any thread.
    static void changeMapChangeCounter(std::int32_t delta);
    static std::int32_t getMapChangeCounter();
    // The field root's riding flag (the player rides the mount); no field root rides in this
    // build, so false.
    static bool isRiding() { return false; }
    // The field services' small request codes: at most kRequestCodes are kept, a later code is
    // ignored (false) until the owner takes the list. Any thread.
    static constexpr std::int32_t kRequestCodes = 8;
    static bool pushFieldRequestCode(std::int32_t code);
    // Copies the kept codes in order into out (room for kRequestCodes), empties the list and
    // answers how many there were.
    static std::int32_t takeFieldRequestCodes(std::int32_t* out);
};

// The field object manager's appearance record: it releases the object it held and keeps
// the given scene object. Any thread.
class FieldObjectManager {
public:
    static void rebindAppearanceObject(std::int32_t sceneObject);
    static std::int32_t getAppearanceObject();  // -1 when none
};

namespace api {
// Enables a live field character below index 564 and re-places it with flags; nothing while
// no field characters exist.
void ActivateFieldChara(std::int32_t fieldIndex, std::uint32_t flags);
void SetFieldCharaEnabled(std::int32_t fieldIndex, bool on);
}  // namespace api

namespace testing {
void setFrameCounter(std::uint32_t value);
// Runs queued owner changes, then forgets every applied owner and the appearance object.
void resetFieldRoot();
}  // namespace testing

}  // namespace vireo::field
