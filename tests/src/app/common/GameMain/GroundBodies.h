// The ground the game's ray tests stand on, in a physics world: a floor with its top at 0, a
// 30-degree slope at x 20 and a body of group 2, which nobody stands on, hanging 1 above the
// floor. The caller deletes the bodies.
#pragma once
#include <Kiva/Engine/Kinet/RigidDynamics/RigidBody.h>
#include <Kiva/Engine/Kinet/RigidDynamics/World.h>

#include <cstdint>
#include <vector>

namespace vireo::testing {

// The slope's roll about z.
constexpr float kGroundSlopeRoll = 3.14159265f / 6.0f;

inline std::vector<Varn::Kiva::Engine::Kinet::RigidDynamics::RigidBody*> makeGroundBodies(
    Varn::Kiva::Engine::Kinet::RigidDynamics::World* physics) {
    namespace RD = Varn::Kiva::Engine::Kinet::RigidDynamics;
    using Varn::Kiva::Engine::Math::Vector;
    std::vector<RD::RigidBody*> bodies;
    auto box = [&](const Vector& half, const Vector& at, std::uint8_t group, float roll) {
        RD::RigidBody* body = physics->CreateRigidBody();
        body->AddBoxShape(half);
        body->SetCollisionGroup(group);
        body->SetRotationEuler(Vector(0.0f, 0.0f, roll, 0.0f));
        body->SetPosition(at);
        body->SetActive(true);
        bodies.push_back(body);
    };
    box(Vector(5.0f, 0.5f, 5.0f, 0.0f), Vector(0.0f, -0.5f, 0.0f, 1.0f), 1, 0.0f);  // floor, top at 0
    box(Vector(3.0f, 0.5f, 3.0f, 0.0f), Vector(20.0f, 0.0f, 0.0f, 1.0f), 1, kGroundSlopeRoll);  // the slope
    box(Vector(1.0f, 0.1f, 1.0f, 0.0f), Vector(0.0f, 1.0f, 0.0f, 1.0f), 2, 0.0f);   // another group
    physics->Simulate(1.0f / 30.0f);
    physics->FetchResults();
    return bodies;
}

}  // namespace vireo::testing
