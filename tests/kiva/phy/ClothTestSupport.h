// Cloth set-ups shared by the chain tests of both kinds.
#pragma once
#include <Kiva/Engine/Kinet/ClothDynamics/ClothConstraints.h>
#include <Kiva/Engine/Kinet/ClothDynamics/ClothForces.h>
#include <Kiva/Engine/Kinet/ClothDynamics/ClothGroup.h>

namespace phytest {

// Pins particle 0 of the chain and pulls every particle down, each item dropped when it
// cannot be had or the group refuses it, then steps the group once: the end of the
// allocation-failure walks, where any allocation may be the one refused.
inline void PinPullAndStep(Varn::Kiva::Engine::Kinet::ClothDynamics::ClothGroup& group,
                           Varn::Kiva::Engine::Kinet::ClothDynamics::IObject* chain) {
    namespace CD = Varn::Kiva::Engine::Kinet::ClothDynamics;
    auto* pins = CD::ConstContainer<CD::PinConstraint>::Create(1);
    if (pins && group.AddConstraintContainer(pins))
        pins->Get(0)->Attach(chain, 0, nullptr);
    else
        delete pins;
    auto* g = new CD::GravityForce(Varn::Kiva::Engine::Math::Vector(0, -1, 0, 0));
    if (g && group.AddForce(g))
        chain->AttachForce(g, -1);
    else
        delete g;
    group.Step();
}

}  // namespace phytest
