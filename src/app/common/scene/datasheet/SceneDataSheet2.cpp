/*
 * Queues field and scene commands in a fixed ring and carries them out later, in the order they
 * were pushed. The push functions pack their arguments into one command record, and runCommands
 * takes the records out and hands them to runSheetCommand, which unpacks the same payload offsets,
 * so both sides must change together. Floor moves go to the scene's script call, and the other
 * kinds go to the installed target. Activations and deactivations also carry a request id taken
 * from the scene, which is given back if the ring refuses the command.
 */
#include <app/common/scene/core/Scene.h>
#include <app/common/scene/datasheet/SceneDataSheet2.h>
#include <util/lib_sys/DebugLog.h>

#include <atomic>
#include <cstring>
#include <mutex>
#include <set>
#include <string_view>

namespace vireo::scene {
namespace {
std::atomic<ISheetCommandTarget*> gTarget{nullptr};

// The set compares addresses, not text, so a message is held back only when the same pointer comes
// in again; pass string literals. The lock covers the set alone, and the print runs after it is
// released.
void logAbsent(const char* what) {
    static std::mutex guard;
    static std::set<const char*> logged;
    {
        std::lock_guard<std::mutex> lock(guard);
        if (!logged.insert(what).second) return;
    }
    debugPrintf("[SceneDataSheet] %s is not built yet: the command is dropped\n", what);
}

// A fresh request id from the scene's task ids; 0 when there is no scene or no id.
std::int32_t newRequestId() {
    Scene* scene = Scene::getInstance();
    if (scene == nullptr) {
        debugPrintf("[SceneDataSheet] no scene gives a request id\n");
        return 0;
    }
    return std::int32_t(scene->nextTaskId());
}

// Undoes newRequestId for a command that never entered the ring, since nothing else would then
// hand the id back to the scene.
void giveBackRequestId(std::int32_t id) {
    if (Scene* scene = Scene::getInstance()) scene->releaseTaskId(std::uint32_t(id));
}

// The length is bounded by the array, so a name that fills it without a terminator is still read
// correctly. The view points into the name and must not outlive it.
std::string_view nameText(const FixedName& name) {
    return std::string_view(name.chars, strnlen(name.chars, sizeof(name.chars)));
}
}  // namespace

void setSheetCommandTarget(ISheetCommandTarget* target) {
    gTarget.store(target);
}

ISheetCommandTarget* sheetCommandTarget() {
    return gTarget.load();
}

bool SceneDataSheetCommandRing::pushCommand(const SceneDataSheetCommand& command) {
    // One slot stays empty, because read_ == write_ already means an empty ring. With read_ 0 and
    // write_ 639, next wraps to 0 and the push is refused with 639 commands pending.
    const std::uint16_t next = std::uint16_t((write_ + 1) % kCapacity);
    if (next == read_) {
        const std::string_view name = nameText(command.name);
        debugPrintf("[SceneDataSheet] pushSceneDataSheetCommand can't push command <%.*s>\n", int(name.size()),
                    name.data());
        return false;
    }
    records_[write_] = command;
    write_ = next;
    ++count_;
    return true;
}

bool SceneDataSheetCommandRing::pushCreateFromSpec(const FixedName& instanceId, const FixedName& specName) {
    SceneDataSheetCommand c;
    c.kind = kSheetCommandCreateFromSpec;
    c.name = instanceId;
    // The spec name sits at payload offset 0, where runSheetCommand reads it for this kind; the
    // activation and floor kinds keep their second name at offset 16.
    std::memcpy(c.payload, &specName, sizeof specName);
    return pushCommand(c);
}

bool SceneDataSheetCommandRing::pushRemove(const FixedName& name) {
    SceneDataSheetCommand c;
    c.kind = kSheetCommandRemove;
    c.name = name;
    return pushCommand(c);
}

std::int32_t SceneDataSheetCommandRing::pushActivateChara(const FixedName& name, const std::uint8_t* spawnRecord,
                                                          const FixedName& instanceName,
                                                          SheetCommandCounterOwner* owner, std::int32_t flags) {
    SceneDataSheetCommand c;
    c.kind = kSheetCommandActivateChara;
    c.name = name;
    c.value = flags;
    // Payload layout of this kind: the instance name from byte 16, then the 64-byte spawn record
    // in bytes 32 to 95. A null spawnRecord leaves those bytes zero.
    std::memcpy(c.payload + 16, &instanceName, sizeof instanceName);
    if (spawnRecord != nullptr) std::memcpy(c.payload + 32, spawnRecord, kSpawnRecordSize);
    // The id must be in the record before the push, because the ring stores a copy. That is why a
    // refused push has to return the id afterwards.
    c.requestId = newRequestId();
    if (c.requestId == 0) return 0;
    if (pushCommand(c)) {
        // Counted only once queued: the owner waits for as many creations as it counts.
        if (owner != nullptr) ++owner->groupValue;
        return c.requestId;
    }
    giveBackRequestId(c.requestId);
    return 0;
}

std::int32_t SceneDataSheetCommandRing::pushDeactivateChara(const FixedName& name, std::int32_t effectFlag) {
    SceneDataSheetCommand c;
    c.kind = kSheetCommandDeactivateChara;
    c.name = name;
    // Only zero or non-zero matters here: runSheetCommand turns it into a bool.
    c.pointer = std::uintptr_t(effectFlag);
    c.requestId = newRequestId();
    if (c.requestId == 0) return 0;
    if (pushCommand(c)) return c.requestId;
    giveBackRequestId(c.requestId);
    return 0;
}

bool SceneDataSheetCommandRing::pushMoveFloor(const FixedName& floorName, const FixedName& commandName) {
    const std::string_view floor = nameText(floorName), command = nameText(commandName);
    debugPrintf("[SceneDataSheet] push command for MoveFloor <%.*s - %.*s>\n", int(floor.size()), floor.data(),
                int(command.size()), command.data());
    SceneDataSheetCommand c;
    c.kind = kSheetCommandMoveFloor;
    c.name = floorName;
    std::memcpy(c.payload + 16, &commandName, sizeof commandName);
    return pushCommand(c);
}

// Takes no request id and answers 0 whether or not the command was queued. A negative value
// survives the trip through pointer, since the cast back to 32 bits restores it.
std::int32_t SceneDataSheetCommandRing::pushActivateAlpha(const FixedName& name, std::int32_t value) {
    SceneDataSheetCommand c;
    c.kind = kSheetCommandActivateAlpha;
    c.name = name;
    c.pointer = std::uintptr_t(value);
    pushCommand(c);
    return 0;
}

void SceneDataSheetCommandRing::pushMessageRefresh() {
    ISheetCommandTarget* target = gTarget.load();
    if (target == nullptr) return logAbsent("the field message manager");
    if (!target->canRefreshMessages()) return;
    SceneDataSheetCommand c;
    c.kind = kSheetCommandMessageRefresh;
    // Cleared only after canRefreshMessages agreed, so a blocked refresh leaves the flag as it
    // was. The value travels at payload offset 96, just past the spawn record's area.
    const std::int32_t value = target->clearMessageFlag();
    std::memcpy(c.payload + 96, &value, sizeof value);
    pushCommand(c);
}

std::int32_t SceneDataSheetCommandRing::requestNpcActivate(std::uint32_t selector, const FixedName& name,
                                                           std::int32_t flags) {
    ISheetCommandTarget* target = gTarget.load();
    if (target == nullptr) {
        logAbsent("the field AI");
        return 0;
    }
    // For mob and object NPCs the low 16 bits are the number: selector 0x10005 is mob 5, known
    // when there are at least 6 mobs. The mob bit wins if both bits are set.
    const std::int32_t number = std::int32_t(selector & 0xFFFFu);
    const std::int32_t count = (selector & kNpcMob)      ? target->mobNpcCount()
                               : (selector & kNpcObject) ? target->objectNpcCount()
                                                         : target->missionNpcCount();
    // A mission NPC's number is the whole selector.
    const bool known = (selector & (kNpcMob | kNpcObject)) ? number < count : std::int64_t(selector) < count;
    // The target is asked for a record only after the number passed the count check, and it fills
    // this zeroed buffer, which pushActivateChara copies into the command.
    std::uint8_t spawn[kSpawnRecordSize] = {};
    if (!known || !target->getNpcSpawnRecord(selector, spawn)) {
        const std::string_view text = nameText(name);
        reportDebugError(nullptr, __FILE__, __LINE__, 1, "[SceneDataSheet] requestNpcActivate: no NPC 0x%x for <%.*s>",
                         selector, int(text.size()), text.data());
        return 0;
    }
    return pushActivateChara(name, spawn, FixedName{}, nullptr, flags);
}

std::int32_t SceneDataSheetCommandRing::requestNpcDeactivate(const FixedName& name) {
    return pushDeactivateChara(name, 0);
}

void SceneDataSheetCommandRing::runCommands() {
    // Commands pushed by a command's work land behind read_ and run in this same pass.
    while (read_ != write_) {
        // Copied out, and read_ moved on, before the command runs: its work may push new commands,
        // and one of them may reuse this slot.
        const SceneDataSheetCommand command = records_[read_];
        read_ = std::uint16_t((read_ + 1) % kCapacity);
        --count_;
        runSheetCommand(command);
    }
}

void SceneDataSheetCommandRing::runSheetCommand(const SceneDataSheetCommand& c) {
    // Handled ahead of the target check, because a floor move needs only the scene and works with
    // no target installed.
    if (c.kind == kSheetCommandMoveFloor) {
        FixedName command;
        std::memcpy(&command, c.payload + 16, sizeof command);
        // callScript takes C strings, so both names are cut to at most 15 characters and a
        // terminator.
        command.chars[15] = 0;
        FixedName floor = c.name;
        floor.chars[15] = 0;
        debugPrintf("[SceneDataSheet] run command for MoveFloor <%s - %s>\n", floor.c_str(), command.c_str());
        if (Scene* scene = Scene::getInstance())
            scene->callScript(floor.c_str(), command.c_str());
        else
            logAbsent("the scene's script call");
        return;
    }
    // An unknown kind is dropped here silently, before a missing target could be logged for it.
    if (c.kind < 0 || c.kind > kSheetCommandMessageRefresh) return;
    ISheetCommandTarget* target = gTarget.load();
    if (target == nullptr) return logAbsent("the field object manager");
    FixedName second;
    switch (c.kind) {
        case kSheetCommandCreateFromSpec:
            std::memcpy(&second, c.payload, sizeof second);
            target->createFromSpec(c.name, second);
            break;
        case kSheetCommandRemove:
            target->remove(c.name);
            break;
        case kSheetCommandActivateChara:
            std::memcpy(&second, c.payload + 16, sizeof second);
            target->activateChara(c.name, c.payload + 32, second, c.value, c.requestId);
            break;
        case kSheetCommandDeactivateChara:
            target->deactivateChara(c.name, c.pointer != 0, c.requestId);
            break;
        case kSheetCommandActivateAlpha:
            target->activateAlpha(c.name, std::int32_t(c.pointer));
            break;
        case kSheetCommandMessageRefresh: {
            std::int32_t value;
            std::memcpy(&value, c.payload + 96, sizeof value);
            target->refreshMessages(value);
            break;
        }
    }
}

}  // namespace vireo::scene
