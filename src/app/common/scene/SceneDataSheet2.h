// The scene data sheet's ring of deferred sheet commands: requests to create, remove or drive
// field objects, queued where they arise and carried out in order by the data sheet's frame
// update, where the field may be called. 640 records, at most 639 pending; no lock: pushes
// and the drain stay on the game update path. What the commands do is carried out by the
// target the game installs over the field's object manager and activator (the field sits
// above the scene); without one each kind is dropped with one log line.
#pragma once
#include <Kiva/Engine/Common/FixedName.h>

#include <cstdint>

namespace vireo::scene {

constexpr std::int32_t kSpawnRecordSize = 64;

// One queued command. pointer is pointer-sized in memory; nothing here is stored.
struct SceneDataSheetCommand {
    std::int32_t kind = 0;
    std::uintptr_t pointer = 0;
    std::int32_t requestId = 0;
    std::int32_t value = 0;
    FixedName name{};
    std::uint8_t payload[104] = {};
};

enum SceneDataSheetCommandKind : std::int32_t {
    kSheetCommandCreateFromSpec = 0,
    kSheetCommandRemove = 1,
    kSheetCommandActivateChara = 2,
    kSheetCommandDeactivateChara = 3,
    kSheetCommandMoveFloor = 4,
    kSheetCommandActivateAlpha = 5,
    kSheetCommandMessageRefresh = 6,
};

// The field's side of the commands, installed by the game (null: none).
class ISheetCommandTarget {
public:
    virtual ~ISheetCommandTarget() = default;
    virtual void createFromSpec(const FixedName& instanceId, const FixedName& specName) = 0;
    virtual void remove(const FixedName& name) = 0;
    virtual void activateChara(const FixedName& name, const std::uint8_t* spawnRecord, const FixedName& instanceName,
                               std::int32_t flags, std::int32_t requestId) = 0;
    virtual void deactivateChara(const FixedName& name, bool effect, std::int32_t requestId) = 0;
    virtual void activateAlpha(const FixedName& name, std::int32_t value) = 0;
    // Kind 6: sets the flag word the pusher cleared and hands value on unless blocked.
    virtual void refreshMessages(std::int32_t value) = 0;
    // The pusher's checks of kind 6: false while a blocking state is set or the message
    // manager is not ready. clearMessageFlag clears the flag word and answers the value.
    virtual bool canRefreshMessages() = 0;
    virtual std::int32_t clearMessageFlag() = 0;
    // The field AI's NPCs: counts, and the 64-byte spawn record of one (false when none).
    virtual std::int32_t missionNpcCount() = 0;
    virtual std::int32_t mobNpcCount() = 0;
    virtual std::int32_t objectNpcCount() = 0;
    virtual bool getNpcSpawnRecord(std::uint32_t selector, std::uint8_t* out) = 0;
};
void setSheetCommandTarget(ISheetCommandTarget* target);
ISheetCommandTarget* sheetCommandTarget();

// A creation counter of an activation record, incremented by pushActivateChara.
struct SheetCommandCounterOwner {
    std::int32_t groupValue = 0;
};

class SceneDataSheetCommandRing {
public:
    static constexpr std::int32_t kCapacity = 640;
    static constexpr std::uint32_t kNpcMob = 1u << 16;
    static constexpr std::uint32_t kNpcObject = 1u << 17;

    // Stores a copy; false (with the log line naming the command's object) when 639 are
    // pending: nothing is stored.
    bool pushCommand(const SceneDataSheetCommand& command);
    // The pushers. Those handing out request ids answer 0 when the command was not queued
    // (full ring, no id): callers treat 0 as refused.
    bool pushCreateFromSpec(const FixedName& instanceId, const FixedName& specName);
    bool pushRemove(const FixedName& name);
    std::int32_t pushActivateChara(const FixedName& name, const std::uint8_t* spawnRecord,
                                   const FixedName& instanceName, SheetCommandCounterOwner* owner,
                                   std::int32_t flags);
    std::int32_t pushDeactivateChara(const FixedName& name, std::int32_t effectFlag);
    bool pushMoveFloor(const FixedName& floorName, const FixedName& commandName);
    std::int32_t pushActivateAlpha(const FixedName& name, std::int32_t value);
    void pushMessageRefresh();
    // selector: bit 16 a mob NPC, bit 17 an object NPC (number in the low 16 bits), else a
    // mission NPC. A selector naming no NPC is refused (0, reported): selectors come from
    // scripts.
    std::int32_t requestNpcActivate(std::uint32_t selector, const FixedName& name, std::int32_t flags);
    std::int32_t requestNpcDeactivate(const FixedName& name);

    // Carries out the pending commands in order, including those pushed while it runs.
    void runCommands();
    static void runSheetCommand(const SceneDataSheetCommand& command);
    void reset() { read_ = write_ = count_ = 0; }
    std::int32_t pendingCount() const { return count_; }

private:
    SceneDataSheetCommand records_[kCapacity];
    std::uint16_t read_ = 0;
    std::uint16_t write_ = 0;
    std::uint16_t count_ = 0;
};

}  // namespace vireo::scene
