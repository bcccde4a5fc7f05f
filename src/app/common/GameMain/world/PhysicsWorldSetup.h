// The game world's physics set-up: the one place the physics host is made (with its world,
// cloth managers, IK ray cast and lists) and finalised. The game world owns one. It steps
// the world once a frame from its own task, between the application's physics lock rows;
// without that step the world's ray trees never hold the bodies placed in it.
#pragma once

#include <Kiva/Engine/Common/TaskNode.h>
#include <Kiva/Engine/Kinet/Controller/PhysicsHost.h>

namespace vireo {

class PhysicsWorldSetup {
public:
    // Null (one log line) when the physics world cannot be initialised. The step tasks go
    // into the published task table; without one they stay out (one log line).
    static PhysicsWorldSetup* Create();
    static void Destroy(PhysicsWorldSetup* setup);  // null does nothing

    Varn::Kiva::Engine::Kinet::Controller::PhysicsHost* GetHost() { return &host_; }

    // Row 402: a frame of nonzero ticks steps the host by ticks / 300000 seconds; a null or
    // zero tick count does nothing. Row 454 (cloth) does nothing.
    void UpdateModelPhysics(std::int32_t* ticks);
    void UpdateClothPhysics(std::int32_t*) {}
    const Varn::Kiva::Engine::Common::TaskNode& GetModelPhysicsTask() const { return tasks_[0]; }
    const Varn::Kiva::Engine::Common::TaskNode& GetClothPhysicsTask() const { return tasks_[1]; }

private:
    PhysicsWorldSetup();
    ~PhysicsWorldSetup();

    Varn::Kiva::Engine::Kinet::Controller::PhysicsHost host_;
    Varn::Kiva::Engine::Common::TaskNode tasks_[2];
};

}  // namespace vireo
