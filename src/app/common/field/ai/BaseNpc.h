// The common part of the pooled NPCs (mob and object NPCs): the chara spec they are bound to
// with its eight part records, the field-object slot they hold while shown, the flags word of
// their step machine and the task ids the step waits on. What they need of the field comes
// through the population's world (IMissionNpcWorld). Field thread only.
#pragma once
#include <Kiva/Engine/Common/FixedName.h>
#include <Kiva/Engine/Common/Math/Matrix44.h>

#include <cstdint>

namespace vireo::field::ai {

class IMissionNpcWorld;
class MissionNpcManager;

struct BaseNpc {
    static constexpr std::uint32_t kStateMask = 7u, kShown = 1u << 3, kHasSpec = 1u << 4, kRetire = 1u << 5,
                                   kTimedMotion = 1u << 7, kAltSearch = 1u << 8, kKind769 = 1u << 9,
                                   kModeA = 1u << 10, kModeB = 1u << 11;
    static constexpr std::int32_t kParts = 8;
    static constexpr std::int32_t kActionStateBusy = 36;

    BaseNpc() { matrix.setIdentity(); }

    std::int32_t fieldObject = -1;            // the bound field-object slot; -1 while not shown
    FixedName instance{};                     // the layout instance (its id is the object name)
    const std::uint8_t* specRecord = nullptr;  // null when no spec of that name exists
    const std::uint8_t* parts[kParts] = {};   // from sub-sheets 4-9, 18 and 19; null when unnamed
    FixedName specName{};
    std::uint32_t flags = 0;                  // bits 0-2 step state, see the constants
    float motionTime = 0.0f;
    Varn::Kiva::Engine::Math::Matrix44 matrix;
    std::uint32_t pathKey[4] = {};
    FixedName point{};                        // the claimed destination point
    std::int32_t motionTask = -1, activationTask = -1;
    std::int32_t scriptTaskId = -1;
    FixedName scriptName{};                   // "mn_<object name>"
    static constexpr std::uint32_t kIndexShift = 12, kIndexMask = 0x7fu;  // the pool index, bits 12-18

    std::int32_t state() const { return std::int32_t(flags & kStateMask); }
    void setState(std::int32_t s) { flags = (flags & ~kStateMask) | (std::uint32_t(s) & kStateMask); }
    const FixedName& objectName() const { return instance; }

    // Pool set-up: the index in bits 12-18, every other flag, the slot, the spec and the tasks
    // cleared, the matrix identity, the script name "mn_<object name>".
    void init(std::int32_t index);
    // The step machine starts (state 1); a script task id is issued and kept, the database
    // character of the object name takes the spec and its field object is refreshed.
    std::int32_t start(IMissionNpcWorld& world);
    // The start's task ends once the NPC is shown, or when it leaves before that.
    void endStart(IMissionNpcWorld& world);
    // What the NPC answers the field: retire requested or the alternate bit; retire requested;
    // the field object's scene handle and id (-1 none).
    bool retireOrAltSearch() const { return (flags & (kRetire | kAltSearch)) != 0; }
    bool retireRequested() const { return (flags & kRetire) != 0; }
    std::int32_t sceneHandle(IMissionNpcWorld& world) const;
    std::int32_t fieldObjectId() const { return fieldObject >= 0 ? fieldObject : -1; }
    // Stores the name and binds the spec and its parts ("e" names and a missing spec reported);
    // with a spec, bits 10 and 11 cleared, bit 4 set and bit 8 drawn at random.
    void setSpec(IMissionNpcWorld& world, const FixedName& name);
    // The budget test of the manager, then for a shown NPC the clock hold, the view, and for any
    // NPC the busy action state; otherwise whether it has a spec.
    bool canActivate(const MissionNpcManager& manager, IMissionNpcWorld& world) const;
    // Binds the field object of the object name with the state word (kind << 16) | index, flips
    // bit 8 and registers the activation; the activation task id (-1 none).
    std::int32_t activate(IMissionNpcWorld& world, std::uint32_t kind, std::int32_t index);
    // The field object's state word to -1, the shown bit cleared and the slot given up; a
    // running timed-motion task ends; the scene data sheet hears that NPC 0x10000 | index left.
    void deactivate(IMissionNpcWorld& world);
    // While bit 7 is set and the timed-motion task runs: command 212 while the motion time
    // does not go back; the task ends when frozen, while the clock is held, at a time of 0 or
    // less, or out of view.
    void watchTimedMotion(IMissionNpcWorld& world, bool frozen);
};

}  // namespace vireo::field::ai
