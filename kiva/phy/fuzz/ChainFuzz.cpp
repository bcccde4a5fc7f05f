// libFuzzer entry over a cloth chain built the way a resource builder builds one: counts,
// parents, flags, parameters, angle limits, pins, nails, springs and force records all come
// from the input. The chain is stepped and its envelope operator written into a skeleton.
#include <cstddef>
#include <cstdint>
#include <vector>

#include <Kiva/Engine/Kinet/ClothDynamics/ChainEnvelopeOperator.h>
#include <Kiva/Engine/Kinet/ClothDynamics/ChainObject.h>
#include <Kiva/Engine/Kinet/ClothDynamics/ClothConstraints.h>
#include <Kiva/Engine/Kinet/ClothDynamics/ClothForces.h>
#include <Kiva/Engine/Kinet/ClothDynamics/ClothGroup.h>

#include "ChainFuzzInput.h"
#include "SkeletonDouble.h"

namespace {

namespace CD = Varn::Kiva::Engine::Kinet::ClothDynamics;
using Vector = Varn::Kiva::Engine::Math::Vector;

using chainfuzz::Input;

}  // namespace

// Same course as a builder: chain, operator, constraints, forces, then the run. Each part is
// offered to the group first and deleted here if refused. The group is destroyed before the
// skeleton, which is declared ahead of it.
extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    Input in{data, size};
    phytest::SkeletonDouble skeleton;
    static const char* names[] = {"j0", "j1", "j2", "j3", "j4", "j5", "j6", "j7"};
    skeleton.AddJoint("root", -1, Vector(0, 0, 0, 1));
    // Parent j is the joint added just before, since the root takes index 0. The result is one
    // line from the root down to j7.
    for (int j = 0; j < 8; ++j) skeleton.AddJoint(names[j], j, Vector(0, -1, 0, 1));

    // Up to 9 particles and 2 angle limits; an empty chain is possible and goes through the same
    // steps.
    const int count = in.Byte() % 10, limits = in.Byte() % 3;
    CD::ClothGroup group;
    auto* chain = new CD::ChainObject(count, limits);
    if (!group.AddObject(chain)) {
        chain->Release();
        delete chain;
        return 0;
    }
    chain->SetIterationCount(in.Byte() % 6);
    chain->Header()->chainFlags = in.Byte() & 15;
    chain->SetDamping(in.Float());
    chain->SetStretchLimit(in.Float());
    chain->SetHorizontalFactor(in.Float());
    chain->SetMaxSpeed(in.Float());
    std::vector<const char*> jointNames;
    for (int i = 0; i < count; ++i) {
        // Any value from -128 to 127, so a particle may name itself, a later particle or one that
        // does not exist as its parent.
        chain->SetParent(i, in.Signed());
        chain->SetForceScale(i, 1.0f);
        chain->SetWindScale(i, in.Float());
        chain->SetOperatorFlag(i, in.Byte() & 1);
        chain->SetLinkLength(i, in.Float());
        if (in.Byte() & 1) chain->SetPoseOffset(i, in.Vec(1.0f));
        // The ninth particle wraps round: 8 % 8 = 0, so it can share j0 with the first.
        jointNames.push_back(in.Byte() & 1 ? nullptr : names[i % 8]);
    }
    for (int a = 0; a < limits; ++a) {
        CD::LinkAngleLimit limit{};
        limit.particle = in.Signed();
        // The comma operator runs left to right, which keeps the four vectors in input order.
        limit.axisX = in.Vec(0), limit.axisY = in.Vec(0), limit.axisZ = in.Vec(0), limit.limits = in.Vec(0);
        chain->SetAngleLimit(in.Signed(), limit);
    }
    auto* op = new CD::ChainEnvelopeOperator(chain, jointNames.data(), in.Signed(), &skeleton, in.Byte() & 1, true);
    if (group.AddOperator(op))
        chain->SetOperator(op);
    else
        delete op;
    // All three counts are read before any container is made, so a container that fails does not
    // change the counts of the others.
    const int pinCount = in.Byte() % 3, nailCount = in.Byte() % 3, springCount = in.Byte() % 3;
    if (auto* pins = CD::ConstContainer<CD::PinConstraint>::Create(pinCount)) {
        if (group.AddConstraintContainer(pins)) {
            for (int k = 0; k < pinCount; ++k)
                if (pins->Get(k)->Attach(chain, in.Signed(), nullptr))
                    pins->Get(k)->SetBone(&skeleton, names[in.Byte() % 8], in.Vec(0));
        } else {
            delete pins;
        }
    }
    if (auto* nails = CD::ConstContainer<CD::NailConstraint>::Create(nailCount)) {
        if (group.AddConstraintContainer(nails)) {
            // Nails get a null bone name with an offset, where pins get a named joint.
            for (int k = 0; k < nailCount; ++k)
                if (nails->Get(k)->Attach(chain, in.Signed(), nullptr, in.Float(), in.Float()))
                    nails->Get(k)->SetBone(&skeleton, nullptr, in.Vec(0));
        } else {
            delete nails;
        }
    }
    if (auto* springs = CD::ConstContainer<CD::SpringConstraint>::Create(springCount)) {
        if (group.AddConstraintContainer(springs)) {
            // Both ends are on this same chain and their indices are independent, so a spring may
            // join a particle to itself.
            for (int k = 0; k < springCount; ++k)
                springs->Get(k)->Attach(chain, in.Signed(), chain, in.Signed(), in.Float(), in.Float());
        } else {
            delete springs;
        }
    }
    for (int f = in.Byte() % 3; f > 0; --f) {
        std::uint8_t record[72] = {};
        // The first 12 bytes stay zero and the other 60 come from the input, or are 0 past its
        // end.
        for (std::size_t b = 12; b < sizeof record; ++b) record[b] = in.Byte();
        // Brings this byte into 0 to 4, so 7 becomes 2; the other bytes stay as read.
        record[12] %= 5;
        CD::IForce* force = CD::CreateForce(&skeleton, record);
        // A record that yields no force has still used its 60 bytes, so the next one starts after
        // them.
        if (!force) continue;
        if (!group.AddForce(force)) {
            delete force;
            continue;
        }
        chain->AttachForce(force, in.Signed());
    }
    if (CD::IForce* gravity = CD::CreateDefaultGravity(&skeleton)) {
        if (group.AddForce(gravity))
            chain->AttachForce(gravity, -1);
        else
            delete gravity;
    }
    // Comes last, so the reset and all frames run with every constraint and force in place.
    chainfuzz::ResetAndStep(in, chain, group);
    return 0;
}
