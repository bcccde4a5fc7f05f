// The command handler table: one row per command id, filled once by each command family
// (scene, element, service and clip commands; object and move-control commands; actor
// commands). An id without a row is accepted by the executor and logged once. Also the
// process-wide state mask that command 135 sets.
#pragma once
#include <app/common/animation/MotionPlayParam.h>
#include <app/common/scene/core/SceneCommand.h>

#include <cstddef>
#include <cstdint>

namespace Varn::Kiva::Engine::Cut::Scheduler {
class ClipParameter;
}

namespace vireo::scene {

struct SceneCommandHandlerTable {
    SceneCommandHandler handlers[kSceneCommandIdCount] = {};
};

// Every family's rows; built once by the executor.
SceneCommandHandlerTable buildSceneCommandHandlerTable();

// The mask OR-ed into every scene object's and actor state machine's own mask words where
// their state tests read them: a bit set here acts as if set in every object. Any thread.
std::uint32_t globalStateMask();

// An object's state test of one bit against its own mask words and the global mask.
inline bool testStateMaskBit(const std::uint32_t ownMasks[3], std::int32_t bit) {
    if (bit < 0 || bit > 31) return false;
    const std::uint32_t all = ownMasks[0] | ownMasks[1] | ownMasks[2] | globalStateMask();
    return (all >> bit) & 1u;
}

// The names a prop attachment of kind 1..29 uses: the prop file "<model>.w<kind - 1>.<name>"
// and the node "weapon_<kind - 1>" (kinds 1..9) or "trans" (kinds 10..29), unless an
// attach-point name is given. Both are cut to their buffers and terminated; false for a
// kind outside 1..29.
bool formatPropNames(const char* model, std::int32_t kind, const char* name, const char* attachPoint,
                     char* file, std::size_t fileSize, char* node, std::size_t nodeSize);
// Whether a prop of the kind takes the player flag when the actor is the player.
bool propTakesPlayerFlag(std::int32_t kind);

// The motion play parameter of a record in the form the scene API posts it: slot 0 words 1
// and 2 (its low byte), slot 2 {flags, index, word 3, value 5}, slot 3 {speed, value 6, the
// 16-bit index low byte first}. Rows that use slot 3 otherwise override what they take.
animation::MotionPlayParam readMotionPlayParam(const SceneCommand& record);

// Commands 183 and 193 carry a clip of the cut-scene layer (slot 0) and its scheduler
// (slot 1). That layer, above this one, says how its physics on/off and facial-emote clips
// take the clip parameter the command builds from the scheduler; until it does, the commands
// do nothing and say so once. Main thread.
using SceneClipApplier = void (*)(void* clip, Varn::Kiva::Engine::Cut::Scheduler::ClipParameter& parameter);
void setSceneClipAppliers(SceneClipApplier physicsOnOff, SceneClipApplier facialEmote);

// Command 199 carries a clip owner (slot 0), the clip data its parameter is built from (the
// scheduler, slot 1) and data the command owns (slot 2). The cut-scene layer above says what
// an owner's clip factory is named (and the name's length), how the camera clip and the local
// camera clip apply a parameter with the data, and how that data is deleted. The data is
// deleted whenever it is present; without a deleter it is kept (its allocator is the
// poster's) and said once. Main thread.
using SceneCameraClipApplier = void (*)(void* owner, Varn::Kiva::Engine::Cut::Scheduler::ClipParameter& parameter,
                                        void* data);
struct SceneCameraClipHooks {
    const char* (*factoryName)(void* owner, std::size_t* length) = nullptr;
    SceneCameraClipApplier applyCamera = nullptr;       // "CameraClip"
    SceneCameraClipApplier applyLocalCamera = nullptr;  // "LocalCameraClip"
    void (*deleteData)(void* data) = nullptr;
};
void setSceneCameraClipHooks(const SceneCameraClipHooks& hooks);

class SceneActor;

namespace detail {
// Calls fn for every scene actor whose engine actor hangs directly on the actor's main
// engine actor (its own props and weapons are parts of the actor itself and are not
// counted).
void forEachSubActor(SceneActor& actor, void (*fn)(SceneActor& sub, void* context), void* context);
// The families' rows, one function per handler file.
void fillSceneCommandRows(SceneCommandHandlerTable& table);    // SceneCommandScene.cpp
void fillObjectCommandRows(SceneCommandHandlerTable& table);   // SceneCommandObject.cpp
void fillActorCommandRows(SceneCommandHandlerTable& table);    // SceneCommandActor.cpp
// A bit or part number from a script that lies outside its word, field or table: one report
// naming the command; the command then does nothing.
void reportCommandRange(std::int32_t command, const char* what, std::int32_t value);
}  // namespace detail

}  // namespace vireo::scene
