#include <Kiva/Engine/Fw/Physics/PhysicsManager.h>

#include <Kiva/Engine/Fw/FwLocal.h>

namespace Varn::Kiva::Engine::Fw::Framework::Physics {
namespace {
std::atomic<bool> gNoted{false};
}

PhysicsManager::PhysicsManager() {
    Detail::LogAbsentOnce(gNoted, "[PhysicsManager] no physics engine in this build: nothing started\n");
}

}  // namespace Varn::Kiva::Engine::Fw::Framework::Physics
