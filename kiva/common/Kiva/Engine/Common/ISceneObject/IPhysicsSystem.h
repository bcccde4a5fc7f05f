// The world's physics system as the scene objects see it: an option word the application
// sets. BaseWorld owns it and deletes it through this interface (the implementation's
// destructor shuts the physics down).
#pragma once
#include <cstdint>

namespace Varn::Kiva::Engine::Common::ISceneObject {

class IPhysicsSystem {
public:
    // Each model object links and runs its own physics tasks.
    static constexpr std::uint32_t kModelsStepOwnPhysics = 1u << 4;

    virtual ~IPhysicsSystem() = default;
    virtual std::uint32_t GetOptionWord() const = 0;
};

}  // namespace Varn::Kiva::Engine::Common::ISceneObject
