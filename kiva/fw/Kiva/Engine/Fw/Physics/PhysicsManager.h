// Holds the physics engine context from construction to destruction and gives it a debug
// renderer and a message filter. The physics engine does not exist in this build yet: the
// manager holds nothing and says so once in the engine log.
#pragma once

#include <Kiva/Engine/Memory/Object.h>

namespace Varn::Kiva::Engine::Fw::Framework::Physics {

class PhysicsManager : public ::Varn::Kiva::Engine::Memory::Object {
public:
    PhysicsManager();
    ~PhysicsManager() override = default;
};

}  // namespace Varn::Kiva::Engine::Fw::Framework::Physics
