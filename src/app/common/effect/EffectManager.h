// The game's effect manager. Its arrival tells the effects bridges that effects ending on
// their own are released by their holders at once.
#pragma once
#include <Kiva/Engine/Common/FixedName.h>

#include <cstdint>
#include <vector>

namespace Varn::Kiva::Engine::Common::ISceneObject {
class IEffect;
}

namespace vireo::effect {

// The manager's commands on a background block's effects.
constexpr std::int32_t kBgBlockEffectsOn = 26;
constexpr std::int32_t kBgBlockEffectsOff = 27;

struct BgBlockCommand {
    std::int32_t command;
    std::int32_t location;
    std::int32_t block;
};

// Queues a block command under the manager's lock; any thread.
void queueBgBlockCommand(std::int32_t command, std::int32_t location, std::int32_t block);
// The commands queued so far, oldest first; empties the queue (the manager's frame runs them).
std::vector<BgBlockCommand> takeBgBlockCommands();

// The background's block events: each prints its line ("[VIREO EFFECT] onCreateBgBlock loc %d
// block %d \n" and the like). The blocks' own effects come with the effect packs.
void onCreateBgBlock(std::int32_t location, std::int32_t block, const char* name);
void onReleaseBgBlock(std::int32_t location, std::int32_t block, const char* name);
void onShowBgBlock(std::int32_t location, std::int32_t block, const char* name);
void onHideBgBlock(std::int32_t location, std::int32_t block, const char* name);

// The mesh-group mask of the simple effect that owns this scene-side effect; -1 when no
// simple effect owns it (the manager keeps no effects yet, so none does).
std::int32_t getEffectMeshMask(const Varn::Kiva::Engine::Common::ISceneObject::IEffect* effect);

// The manager's pause flag: while it is set, simple effects give their movements 0 seconds.
bool isEffectManagerPaused();
void setEffectManagerPaused(bool paused);

// Commands on one simple effect by uid, queued for the manager's frame (command 7 destroys
// it). Any thread, under the manager's lock.
constexpr std::int32_t kEffectCommandDestroy = 7;
// Command 33 links a field effect to its background's tag value.
constexpr std::int32_t kEffectCommandLinkFieldEffect = 33;
struct EffectObjectCommand {
    std::int32_t command;
    std::int32_t uid;
    std::int32_t value;
};
void queueEffectObjectCommand(std::int32_t command, std::int32_t uid, std::int32_t value = 0);

// The word that pauses field effects: while it is set, blocks do not switch them back on.
bool areFieldEffectsPaused();
void setFieldEffectsPaused(bool paused);
// The effect resource node of that name and resource kind loaded for a map block; null when
// none is. The manager's resource lists answer through the installed finder; without one
// nothing is found (said once).
void* findEffectResourceNode(const FixedName& name, std::int32_t kind, std::int32_t block);
using EffectResourceNodeFinder = void* (*)(const FixedName& name, std::int32_t kind, std::int32_t block);
void setEffectResourceNodeFinder(EffectResourceNodeFinder finder);
// The commands queued so far, oldest first; empties the queue (the manager's frame runs them).
std::vector<EffectObjectCommand> takeEffectObjectCommands();

class EffectManager {
public:
    // Turns the process-wide effect auto-release switch on.
    EffectManager();
    EffectManager(const EffectManager&) = delete;
    EffectManager& operator=(const EffectManager&) = delete;
};

}  // namespace vireo::effect
