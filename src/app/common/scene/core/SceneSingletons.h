// The process-wide services the scene makes when they do not exist yet, each under its own
// lock with a second check inside (GfThreadSafeSingleton). Only their lifetimes are here;
// their work comes with the wind, path-search, movement and actor layers:
// - WindCoordinator (wind sources and currents) and JumpTargetInfo (jump targets of path
//   search) and PathSearchStorageManager (high-level movement storage) outlive the scene;
// - NativeFsmRegistry (the actors' four native state machines) is destroyed with the scene.
#pragma once
#include <Kiva/Engine/Common/Math/Vector.h>
#include <app/common/scene/datasheet/WindCoordinator.h>
#include <util/lib_gf/GfThreadSafeSingleton.h>
#include <util/lib_sys/ThreadUtil.h>

#include <atomic>
#include <cstdint>

namespace vireo::scene {

class ActorFsmContext;
class INativeFsm;
struct FsmScriptValue;

class JumpTargetInfo : public Gf::GfThreadSafeSingleton<JumpTargetInfo, ThreadUtil::MutexEx> {
public:
    // No path search exists yet: no object has a jump target.
    bool findJumpTarget(std::int32_t /*handle*/, Varn::Kiva::Engine::Math::Vector* /*out*/) const {
        return false;
    }
};

class PathSearchStorageManager
    : public Gf::GfThreadSafeSingleton<PathSearchStorageManager, ThreadUtil::MutexEx> {
public:
    static constexpr std::int32_t kStateBytes = 20;
    // The map deletion's two clears: the state bytes, then the whole storage. The stored
    // movement records come with the movement layer; until then there is nothing else to drop.
    void clearState() {
        for (std::uint8_t& b : state_) b = 0;
    }
    void reset() {
        clearState();
        ++resets_;
    }
    std::int32_t resetCount() const { return resets_; }
    std::uint8_t* state() { return state_; }

private:
    std::uint8_t state_[kStateBytes] = {};
    std::int32_t resets_ = 0;
};

class NativeFsmRegistry : public Gf::GfThreadSafeSingleton<NativeFsmRegistry, ThreadUtil::MutexEx> {
public:
    static constexpr std::int32_t kMachines = 4;
    // The class names of the registered machines, in registration order.
    static const char* machineName(std::int32_t index) {
        static const char* const kNames[kMachines] = {"PcDefaultNativeFsm", "EmDefaultNativeFsm",
                                                      "EmFlyNativeFsm", "TreasureDefaultNativeFsm"};
        return index >= 0 && index < kMachines ? kNames[index] : nullptr;
    }
    // The machine of a class text: a machine's name, else (texts longer than 6 characters)
    // characters 5 and 6 "pc" 0, "em" 1, "tr" 3; -1 otherwise.
    static std::int32_t findIndex(const char* text);
    // Whether the native machine rather than the script handles the pair; event 2 also
    // advances float register B7 of the context (capped at 128).
    static bool handlesEvent(ActorFsmContext& context, std::int32_t state, std::int32_t event);
    // Index -1: result {0, 0}.
    static void invoke(ActorFsmContext& context, std::int32_t index, const FsmScriptValue* args,
                       std::int32_t count, FsmScriptValue* result);
    static INativeFsm* machine(std::int32_t index);
};

}  // namespace vireo::scene
