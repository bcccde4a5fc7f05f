// The game world's physics set-up: the one place the physics host is made (with its world,
// cloth managers, IK ray cast and lists) and finalised. The game world owns one.
#pragma once

#include <Kiva/Engine/Kinet/Controller/PhysicsHost.h>

namespace vireo {

class PhysicsWorldSetup {
public:
    // Null (one log line) when the physics world cannot be initialised.
    static PhysicsWorldSetup* Create();
    static void Destroy(PhysicsWorldSetup* setup);  // null does nothing

    Varn::Kiva::Engine::Kinet::Controller::PhysicsHost* GetHost() { return &host_; }

private:
    PhysicsWorldSetup() = default;
    ~PhysicsWorldSetup();

    Varn::Kiva::Engine::Kinet::Controller::PhysicsHost host_;
};

}  // namespace vireo
