// libFuzzer entry over a capsule chain built the way a resource builder builds one: counts,
// links, pairs, rest frames, angle limits, flags and parameters all come from the input, and
// collisions of every kind with parameters from the input are attached to particles, links or
// the whole chain. The chain is stepped in a group and its operator written into a skeleton.
#include <cstddef>
#include <cstdint>
#include <vector>

#include <Kiva/Engine/Kinet/ClothDynamics/CapsuleChainEnvelopeOperator.h>
#include <Kiva/Engine/Kinet/ClothDynamics/CapsuleChainObject.h>
#include <Kiva/Engine/Kinet/ClothDynamics/CapsuleCollisions.h>
#include <Kiva/Engine/Kinet/ClothDynamics/ClothConstraints.h>
#include <Kiva/Engine/Kinet/ClothDynamics/ClothForces.h>
#include <Kiva/Engine/Kinet/ClothDynamics/ClothGroup.h>
#include <Kiva/Engine/Kinet/ClothDynamics/EllipsoidCollisions.h>
#include <Kiva/Engine/Kinet/ClothDynamics/PlaneCollisions.h>
#include <Kiva/Engine/Kinet/ClothDynamics/SphereCollisions.h>

#include "ChainFuzzInput.h"
#include "SkeletonDouble.h"

namespace {

namespace CD = Varn::Kiva::Engine::Kinet::ClothDynamics;
using Vector = Varn::Kiva::Engine::Math::Vector;
using Matrix44 = Varn::Kiva::Engine::Math::Matrix44;

using chainfuzz::Input;

// An index byte taken modulo 8 always lands in this table. The entry point adds one joint to the
// skeleton under each of these names.
const char* const kNames[] = {"j0", "j1", "j2", "j3", "j4", "j5", "j6", "j7"};

// Arguments are read into locals first: the order of the reads is the input's layout.
CD::ICollision* MakeCollision(Input& in, phytest::SkeletonDouble* skeleton) {
    const char* joint = kNames[in.Byte() % 8];
    // Takes one byte when its low bit is clear and two when it is set. The capsule and three-point
    // kinds therefore also get bound with a null second joint.
    const char* other = in.Byte() & 1 ? kNames[in.Byte() % 8] : nullptr;
    // Gives 0 to 8. A value that none of the four tests below matches ends as the three-point
    // plane. Both joint choices are read before the kind, so every kind starts with the same
    // layout.
    const std::uint8_t kind = in.Byte() % 9;
    if (kind == CD::kSphereCollisionKind || kind == CD::kInsideSphereCollisionKind) {
        // Both sphere kinds use the same 28 bytes: centre 12, radius 4, local point 12. The w
        // passed to Vec is fixed and takes no input.
        const Vector centre = in.Vec(1.0f);
        const float radius = in.Float();
        const Vector local = in.Vec(1.0f);
        if (kind == CD::kSphereCollisionKind) {
            auto* c = new CD::SphereCollision(centre, radius);
            if (c) c->BindJoint(skeleton, joint, local);
            return c;
        }
        auto* c = new CD::InsideSphereCollision(centre, radius);
        if (c) c->BindJoint(skeleton, joint, local);
        return c;
    }
    if (kind == CD::kCapsuleCollisionKind || kind == CD::kInsideCapsuleCollisionKind) {
        // Four points and a radius, 52 bytes for either capsule kind. The radius sits between the
        // world ends and the joint-local ends.
        const Vector start = in.Vec(1.0f);
        const Vector end = in.Vec(1.0f);
        const float radius = in.Float();
        const Vector localStart = in.Vec(1.0f);
        const Vector localEnd = in.Vec(1.0f);
        if (kind == CD::kCapsuleCollisionKind) {
            auto* c = new CD::CapsuleCollision(start, end, radius);
            if (c) c->BindJoints(skeleton, joint, localStart, other, localEnd);
            return c;
        }
        auto* c = new CD::InsideCapsuleCollision(start, end, radius);
        if (c) c->BindJoints(skeleton, joint, localStart, other, localEnd);
        return c;
    }
    if (kind == CD::kEllipsoidCollisionKind || kind == CD::kInsideEllipsoidCollisionKind) {
        // Each matrix takes 48 bytes, three floats for each of four rows, with w fixed at 0, 0, 0
        // and 1. The rows go in as read, so they need not form a rotation.
        const Matrix44 world = in.Matrix();
        const Matrix44 local = in.Matrix();
        // The inside kind is held through the plain ellipsoid's pointer, so one bind call below
        // serves both.
        CD::EllipsoidCollision* c = kind == CD::kEllipsoidCollisionKind ? new CD::EllipsoidCollision(world)
                                                                        : new CD::InsideEllipsoidCollision(world);
        if (c) c->BindJoint(skeleton, joint, local);
        return c;
    }
    if (kind == CD::kPlaneCollisionKind || kind == CD::kLockPlaneCollisionKind) {
        const Vector point = in.Vec(1.0f);
        // The normal is not brought to unit length here. Once the input has run out it is the zero
        // vector.
        const Vector normal = in.Vec(0.0f);
        const Vector localPoint = in.Vec(1.0f);
        const Vector localNormal = in.Vec(0.0f);
        CD::PlaneCollision* c = kind == CD::kPlaneCollisionKind ? new CD::PlaneCollision(point, normal)
                                                                : new CD::LockPlaneCollision(point, normal);
        if (c) c->BindJoint(skeleton, joint, localPoint, localNormal);
        return c;
    }
    const bool givenOrder = in.Byte() & 1;
    const Vector p0 = in.Vec(1.0f);
    const Vector p1 = in.Vec(1.0f);
    // Unlike the second joint, the third always has a name. Its byte lies between the second and
    // third points in the input.
    const char* third = kNames[in.Byte() % 8];
    const Vector p2 = in.Vec(1.0f);
    auto* c = new CD::ThreePointPlaneCollision(givenOrder);
    if (c) c->BindJoints(skeleton, joint, p0, other, p1, third, p2);
    return c;
}

}  // namespace

// Builds skeleton, group and chain, fills the chain, attaches everything to it and steps it. The
// skeleton is declared before the group, so it is destroyed after it and outlives the operator and
// collisions that were given its address.
extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    Input in{data, size};
    phytest::SkeletonDouble skeleton;
    skeleton.AddJoint("root", -1, Vector(0, 0, 0, 1));
    // With the root at index 0, joint j sits at j + 1, so parent j means the joint before it.
    // Every third joint goes back to the root, which gives three branches: j0-j1-j2, j3-j4-j5 and
    // j6-j7.
    for (int j = 0; j < 8; ++j) skeleton.AddJoint(kNames[j], j % 3 == 0 ? 0 : j, Vector(0.3f * float(j % 3), -0.5f, 0, 1));

    // The counts are drawn independently and each may be 0: up to 11 particles, 13 links, 9
    // capsules, 3 pairs and 3 limits. There can be more capsules than links.
    const int particles = in.Byte() % 12, links = in.Byte() % 14, capsules = in.Byte() % 10;
    const int pairs = in.Byte() % 4, limits = in.Byte() % 4;
    CD::ClothGroup group;
    auto* chain = new CD::CapsuleChainObject(particles, links, capsules, pairs, limits);
    if (!chain) return 0;
    // A refused chain still belongs to this function, which releases and deletes it. After a
    // successful add nothing here deletes it.
    if (!group.AddObject(chain)) {
        chain->Release();
        delete chain;
        return 0;
    }
    // The builder's order: parameters, links, rest frames, pairs, particles, the operator, the
    // whole-chain collisions, the angle limits.
    chain->SetIterationCount(in.Byte() % 6);
    chain->SetStretchLimit(in.Float());
    chain->SetGravityScale(in.Float());
    chain->SetLinkStiffness(in.Float());
    chain->SetDamping(in.Float());
    chain->Header()->flags = in.Byte() & 31;
    chain->SetHorizontalFactor(in.Float());
    chain->SetMaxSpeed(in.Float());
    chain->SetPairStiffness(in.Float());
    // The last pass uses an index equal to the link count, so the setters also meet an index one
    // past the end. A chain without links still gets that pass.
    for (int l = 0; l < chain->GetLinkCount() + 1; ++l) {
        // Particle indices range from -128 to 127, while the chain has at most 11 particles, so
        // negative and too large ends both occur.
        const int start = in.Signed(), end = in.Signed();
        const float radius = in.Float();
        chain->SetLink(l, start, end, radius, in.Byte());
        chain->SetLinkExtraLength(l, in.Float());
        chain->SetLinkNoStretchLimit(l, in.Byte() & 1);
        chain->SetLinkNeighbour(l, in.Byte() & 1);
        chain->SetLinkRestLength(l, in.Float());
        // The flag byte is read only when the index is below the capsule count, so later links
        // take fewer bytes.
        if (l < chain->GetCapsuleCount() && (in.Byte() & 1)) {
            // Read in its own statement because C++ leaves the order in which call arguments are
            // evaluated open.
            const Matrix44 rotation = in.Matrix();
            chain->SetCapsuleRestFrame(l, rotation, in.Vec(0.0f));
        }
    }
    for (int p = 0; p < pairs + 1; ++p) {
        const int a = in.Signed();
        // Multiplying by 257 repeats the byte in both halves of a 16-bit value: 18 (0x12) gives
        // 4626 (0x1212), and 255 gives 65535.
        chain->SetPair(p, a, int(in.Byte()) * 257);
    }
    std::vector<const char*> names;
    for (int i = 0; i < particles; ++i) {
        chain->SetForceScale(i, in.Float());
        chain->SetWindScale(i, in.Float());
        chain->SetCollisionFlags(i, in.Byte());
        chain->SetRadius(i, in.Float());
        if (in.Byte() & 1) chain->SetPoseOffset(i, in.Vec(1.0f));
        // A null entry takes one byte, a named one two. Names may repeat, so several particles can
        // share a joint.
        names.push_back(in.Byte() & 1 ? nullptr : kNames[in.Byte() % 8]);
    }
    const int nameCount = in.Signed();
    const bool rigid = in.Byte() & 1;
    auto* op = new CD::CapsuleChainEnvelopeOperator(chain, names.data(), nameCount, &skeleton, rigid, true);
    // The chain gets the operator only once the group has accepted it. Otherwise it is deleted
    // here, which does nothing for null.
    if (op && group.AddOperator(op))
        chain->SetOperator(op);
    else
        delete op;
    for (int c = in.Byte() % 6; c > 0; --c) {
        CD::ICollision* collision = MakeCollision(in, &skeleton);
        if (!collision) continue;
        // Joining the group comes before attaching to the chain. A refused collision is deleted
        // and its parameter bytes are not read, so the next one starts right after it.
        if (!group.AddCollision(collision)) {
            delete collision;
            continue;
        }
        collision->pushMode = in.Byte() % 3;
        collision->friction = in.Float();
        collision->pushFactor = in.Float();
        if (in.Byte() & 1) collision->SetEnabled(false);
        chain->AttachCollision(collision, in.Signed());
    }
    for (int a = 0; a < limits + 1; ++a) {
        CD::LinkAngleLimit limit{};
        limit.particle = in.Signed();
        limit.axisX = in.Vec(0);
        limit.axisY = in.Vec(0);
        limit.axisZ = in.Vec(0);
        limit.limits = in.Vec(0);
        // The loop variable only counts passes. The slot comes from the input, so one slot may be
        // written twice and another never.
        chain->SetAngleLimit(in.Signed(), limit);
    }
    if (auto* pins = CD::ConstContainer<CD::PinConstraint>::Create(in.Byte() % 3)) {
        if (group.AddConstraintContainer(pins)) {
            for (int k = 0; k < pins->GetCount(); ++k)
                if (pins->Get(k)->Attach(chain, in.Signed(), nullptr)) {
                    // The bone byte and its vector are consumed only after a successful attach.
                    // The name is read first to keep the input order fixed.
                    const char* bone = kNames[in.Byte() % 8];
                    pins->Get(k)->SetBone(&skeleton, bone, in.Vec(0));
                }
        } else {
            delete pins;
        }
    }
    if (CD::IForce* gravity = CD::CreateDefaultGravity(&skeleton)) {
        if (group.AddForce(gravity))
            chain->AttachForce(gravity, in.Byte() & 1 ? -1 : int(in.Byte()) % 16);
        else
            delete gravity;
    }
    // Runs after everything is attached, so the reset sees the finished chain. A byte of 10 gives
    // 10 % 8 = 2 and thus three frames; with no input left it is one frame at ratio 0.
    chainfuzz::ResetAndStep(in, chain, group);
    return 0;
}
