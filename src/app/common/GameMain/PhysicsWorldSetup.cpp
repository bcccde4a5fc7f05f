/*
 * Makes the physics host in two steps, allocation and then Initialize, and hands out the object
 * only if both succeed.
 */
#include "PhysicsWorldSetup.h"

#include <new>

#include <Kiva/Engine/Memory/EngineLog.h>

namespace vireo {

PhysicsWorldSetup* PhysicsWorldSetup::Create() {
    auto* setup = new (std::nothrow) PhysicsWorldSetup();
    if (setup && setup->host_.Initialize()) return setup;
    // Serves both failures: deleting null does nothing, while a failed Initialize still goes
    // through the destructor's Finalize.
    delete setup;
    Varn::Kiva::Engine::EngineLog("[VireoWorld] the physics world could not be initialised: no physics host\n", 1);
    return nullptr;
}

void PhysicsWorldSetup::Destroy(PhysicsWorldSetup* setup) { delete setup; }

PhysicsWorldSetup::~PhysicsWorldSetup() { host_.Finalize(); }

}  // namespace vireo
