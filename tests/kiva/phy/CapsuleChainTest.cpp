// Capsule chains: the block, the step's sub-steps and link order, the builder's index checks,
// allocation failure, the envelope operator over the skeleton double, and the sphere and
// capsule collisions against the chain's links.
#include <cmath>
#include <cstring>
#include <functional>
#include <random>
#include <memory>
#include <string>
#include <vector>

#include <Kiva/Engine/Kinet/ClothDynamics/CapsuleChainEnvelopeOperator.h>
#include <Kiva/Engine/Kinet/ClothDynamics/CapsuleChainObject.h>
#include <Kiva/Engine/Kinet/ClothDynamics/CapsuleCollisions.h>
#include <Kiva/Engine/Kinet/ClothDynamics/ChainObject.h>
#include <Kiva/Engine/Kinet/ClothDynamics/ClothConstraints.h>
#include <Kiva/Engine/Kinet/ClothDynamics/ClothForces.h>
#include <Kiva/Engine/Kinet/ClothDynamics/ClothGroup.h>
#include <Kiva/Engine/Kinet/ClothDynamics/EllipsoidCollisions.h>
#include <Kiva/Engine/Kinet/ClothDynamics/PlaneCollisions.h>
#include <Kiva/Engine/Kinet/ClothDynamics/SphereCollisions.h>
#include <Kiva/Engine/Kinet/ClothDynamics/CollisionShared.h>
#include <Kiva/Engine/Kinet/RigidDynamics/collision/detail/RayTests.h>

#include "ClothTestSupport.h"
#include "PhyTestSupport.h"
#include "SkeletonDouble.h"

namespace {

using namespace phytest;
namespace CD = Varn::Kiva::Engine::Kinet::ClothDynamics;

// Checks the chain by building very small chains whose results can be worked out by hand, making
// one step, operator call or collision call, and comparing positions, joint rotations or recorded
// calls. CapsuleChainTest makes bare chains and counts printed lines; the operator fixture derived
// from it joins a skeleton, a chain and an operator in Build, and the collision fixture makes a
// chain of one link. Both derived fixtures drop their chain before the base TearDown runs. Objects
// given to a ClothGroup are left to the group, while others are held by the test. The last test
// needs no fixture because it compares pure geometry functions.
constexpr float kPi = 3.14159265f;

// Compares x, y and z only, each against an absolute tolerance. A wrong w passes unnoticed, so
// points and directions can both be given here.
void ExpectNear(const Vector& a, const Vector& b, float tol = 1e-5f) {
    EXPECT_NEAR(a.x, b.x, tol);
    EXPECT_NEAR(a.y, b.y, tol);
    EXPECT_NEAR(a.z, b.z, tol);
}

// Looks at the upper three by three part alone. The translation in row 3 is left out, so a test
// that cares where a joint sits has to compare that row separately.
void ExpectRotationNear(const Matrix44& a, const Matrix44& b, float tol = 1e-4f) {
    for (int r = 0; r < 3; ++r)
        for (int c = 0; c < 3; ++c) EXPECT_NEAR(a.row[r][c], b.row[r][c], tol) << r << "," << c;
}

// Records what the chain's step asks of it.
struct RecordingCollision : CD::ICollision {
    RecordingCollision() : CD::ICollision(CD::kSphereCollisionKind) {}
    // Keeps the index just as the step passed it. A call for the whole chain therefore shows up as
    // one -1, not as one record for each particle.
    void CollideParticles(CD::IObject*, int particle) override { particles.push_back(particle); }
    void CollideLinks(CD::IObject*, int link) override { links.push_back(link); }
    void Update() override { ++updates; }
    std::vector<int> particles, links;
    int updates = 0;
};

// The handler and allocator used by the tests are inherited from LibraryTest. A derived fixture
// that keeps a chain as a member must let it go first in its TearDown and call this class's
// TearDown last, so that the chain ends while the base's setup still stands.
class CapsuleChainTest : public LibraryTest {
protected:
    // Three handler messages make up one printed line. The division rounds down, so one or two
    // stray messages count as no line at all.
    int PrintedLines() const { return int(handler.messages.size() / 3); }
    // particles at (x, 0, 0), x = 0, 1, 2...
    std::unique_ptr<CD::CapsuleChainObject> Make(int particles, int links, int capsules, int pairs = 0,
                                                 int limits = 0) {
        // Links keep their construction defaults here: with two or more particles each runs from
        // particle 0 to 1 with rest length 1. A test that needs another layout must call SetLink
        // itself.
        auto chain = std::make_unique<CD::CapsuleChainObject>(particles, links, capsules, pairs, limits);
        for (int i = 0; i < particles; ++i) chain->ResetParticle(i, Vector(float(i), 0, 0, 1));
        return chain;
    }
};

// ---- the block ----

TEST_F(CapsuleChainTest, BlockHoldsHeaderAndFiveAlignedArraysWithDefaults) {
    auto chain = Make(3, 2, 1, 1, 1);
    const CD::CapsuleChainHeader& h = *chain->Header();
    // In order: the header, 3 particles of 144 bytes, 2 links of 32, one frame of 160, one pair of
    // 16 and one angle limit of 96, together 848. Each offset below is the sum of the sizes before
    // it, for example 80 + 432 = 512 for the links.
    EXPECT_EQ(h.blockSize, 80u + 432u + 64u + 160u + 16u + 96u);
    EXPECT_EQ(h.particleOffset, 80u);
    EXPECT_EQ(h.linkOffset, 512u);
    EXPECT_EQ(h.frameOffset, 576u);
    EXPECT_EQ(h.pairOffset, 736u);
    EXPECT_EQ(h.angleLimitOffset, 752u);
    // Each part's size is a multiple of 16, so once the first particle is aligned the arrays after
    // it are aligned too. A record whose size broke that rule would shift the arrays behind it.
    EXPECT_EQ(reinterpret_cast<std::uintptr_t>(chain->Particle(0)) % 16, 0u);
    EXPECT_EQ(chain->GetIterationCount(), 1);
    EXPECT_EQ(chain->GetReservedWord(), 0);
    EXPECT_FLOAT_EQ(chain->GetGravityScale(), 0.35f);
    EXPECT_FLOAT_EQ(chain->GetLinkStiffness(), 0.5f);
    EXPECT_FLOAT_EQ(chain->GetDamping(), 0.4f);
    EXPECT_FLOAT_EQ(chain->GetStretchLimit(), 1.2f);
    EXPECT_FLOAT_EQ(chain->GetHorizontalFactor(), 1.0f);
    EXPECT_TRUE(chain->IsDebugDraw() && chain->IsStretchLimitOn() && chain->IsLinkSpringsOn());
    EXPECT_FALSE(chain->IsContinuousCollision());
    EXPECT_EQ(chain->Particle(2)->joint, -1);
    EXPECT_FLOAT_EQ(chain->Particle(2)->gravityFactor, 1.0f);
    EXPECT_EQ(chain->GetLinkStart(1), 0);
    EXPECT_EQ(chain->GetLinkEnd(1), 1);
    EXPECT_FLOAT_EQ(chain->GetLinkRestLength(1), 1.0f);
}

TEST_F(CapsuleChainTest, LinkOrderPutsSideLinksFirst) {
    struct Case {
        int links, capsules;
        std::vector<int> order;
    } cases[] = {{3, 0, {0, 1, 2}}, {3, 3, {0, 1, 2}}, {4, 1, {1, 2, 3, 0}}, {4, 2, {2, 3, 0, 1}}};
    // Capsule links have the lowest indices, and the order starts just behind them and wraps
    // round: link = (i + capsules) % links. With 4 links and 1 capsule, position 0 gives link 1
    // and position 3 gives (3 + 1) % 4 = 0. With no side links, or with no capsule links, the
    // order is plain index order.
    for (const Case& c : cases) {
        auto chain = Make(2, c.links, c.capsules);
        for (int i = 0; i < c.links; ++i) EXPECT_EQ(chain->GetLinkByOrder(i), c.order[i]) << c.links << c.capsules;
    }
}

// ---- the builder's indices, and what cannot be had ----

TEST_F(CapsuleChainTest, IndicesOutsideTheChainAreRefusedWithOneLine) {
    auto chain = Make(4, 2, 1, 1, 1);
    chain->SetLink(0, 0, 1, 0.1f, 0);
    chain->SetPair(0, 0, 3);
    // The cases hold this record by reference and run in list order. The first SetAngleLimit case
    // sees particle 2 and fails on the record's content; the second sets it to 0 beforehand, so
    // only the record index 1 is out of range. Reordering the cases would change what they check.
    CD::LinkAngleLimit limit{};
    limit.particle = 2;  // link 2 of 2
    const struct Case {
        const char* what;
        std::function<void()> call;
    } cases[] = {
        {"SetLink end = particle count", [&] { chain->SetLink(1, 0, 4, 0.1f, 0); }},
        {"SetLink negative start", [&] { chain->SetLink(1, -1, 2, 0.1f, 0); }},
        {"SetLink link count", [&] { chain->SetLink(2, 0, 1, 0.1f, 0); }},
        {"SetPair 65535 of 4", [&] { chain->SetPair(0, 65535, 1); }},
        {"SetPair pair count", [&] { chain->SetPair(1, 0, 1); }},
        {"SetAngleLimit link count", [&] { chain->SetAngleLimit(0, limit); }},
        {"SetAngleLimit record count", [&] { limit.particle = 0, chain->SetAngleLimit(1, limit); }},
        {"SetLinkRestLength", [&] { chain->SetLinkRestLength(5, 2.0f); }},
        {"SetLinkNeighbour", [&] { chain->SetLinkNeighbour(-1, true); }},
        {"SetLinkEnabled", [&] { chain->SetLinkEnabled(2, false, true); }},
        {"SetCapsuleRestFrame", [&] { chain->SetCapsuleRestFrame(1, Matrix44(), Vector()); }},
        {"SetRadius", [&] { chain->SetRadius(4, 1.0f); }},
        {"SetPoseOffset", [&] { chain->SetPoseOffset(-1, Vector(1, 1, 1, 1)); }},
        {"ResetParticle", [&] { chain->ResetParticle(4, Vector(1, 1, 1, 1)); }},
        {"AddForce", [&] { chain->AddForce(Vector(1, 0, 0, 0), 4); }},
        {"AttachForce", [&] { EXPECT_FALSE(chain->AttachForce(nullptr, 7)); }},
    };
    // The whole block is copied, not just the field a call aims at, so a refused call that wrote
    // into a neighbouring array would also show up in the comparison.
    const std::uint32_t size = chain->Header()->blockSize;
    std::vector<std::uint8_t> before(size);
    std::memcpy(before.data(), chain->Header(), size);
    for (const Case& c : cases) {
        handler.messages.clear();
        c.call();
        // Exactly one line is wanted: a refusal must not be silent, and it must not be reported
        // twice. The messages are cleared before each call so that the count belongs to that call
        // alone.
        EXPECT_EQ(PrintedLines(), 1) << c.what;
        EXPECT_EQ(std::memcmp(before.data(), chain->Header(), size), 0) << c.what;
    }
}

TEST_F(CapsuleChainTest, CountsThatCannotHoldAreCutAtConstruction) {
    handler.messages.clear();
    // Five capsule links are asked for among two links, so the count drops to two. With both links
    // being capsules the order is (i + 2) % 2 = i, which the loop below confirms.
    CD::CapsuleChainObject more(3, 2, 5, 0, 0);
    EXPECT_EQ(more.GetCapsuleCount(), 2);
    EXPECT_EQ(PrintedLines(), 1);
    for (int i = 0; i < 2; ++i) EXPECT_EQ(more.GetLinkByOrder(i), i);

    handler.messages.clear();
    // Links and pairs need particles to join, so without any particle the 3 links and 2 pairs both
    // drop to zero. The cuts are reported together in one line.
    CD::CapsuleChainObject none(0, 3, 1, 2, 0);
    EXPECT_EQ(none.GetLinkCount(), 0);
    EXPECT_EQ(none.GetPairCount(), 0);
    EXPECT_EQ(PrintedLines(), 1);

    // A lone particle's links start and end on it: stepping reads nothing outside the chain.
    CD::CapsuleChainObject lone(1, 2, 1, 0, 0);
    EXPECT_EQ(lone.GetLinkEnd(1), 0);
    lone.SetIterationCount(3);
    // No result is compared here. Both links have the same particle at each end and so no length,
    // and the three iterations put that case through the step repeatedly.
    lone.Step(nullptr, 1.0f);
}

TEST_F(CapsuleChainTest, EntryBeyondTheLinksCollidesNothing) {
    auto chain = Make(4, 3, 1);
    chain->SetLink(0, 0, 1, 0.1f, 0);
    chain->SetLink(1, 1, 2, 0.1f, 0);
    chain->SetLink(2, 2, 3, 0.1f, 0);
    RecordingCollision c;
    const struct Case {
        // An entry below the particle count names a particle, and the step also hands over the
        // capsule link that ends on it. From the particle count upwards it names a side link: link
        // = capsule count + entry - particle count. With 4 particles and 1 capsule link, entry 5
        // gives 1 + 5 - 4 = 2, while entry 6 gives 3, which is past the last link.
        int entry;
        std::vector<int> links, particles;
    } cases[] = {
        {-1, {-1}, {-1}},
        {1, {0}, {1}},      // particle 1 ends capsule link 0
        {2, {}, {2}},       // ends no capsule link
        {4, {1}, {}},       // particle count + 0 -> link capsuleCount + 0
        {5, {2}, {}},
        {6, {}, {}},        // would be link 3 of 3
        {60000, {}, {}},
    };
    for (const Case& k : cases) {
        c.links.clear(), c.particles.clear();
        // Attaching succeeds even for an entry that reaches nothing, so such entries are passed
        // over during the step and not refused here. Each case detaches with the same entry
        // afterwards; otherwise the next step would record the calls of two attachments.
        ASSERT_TRUE(chain->AttachCollision(&c, k.entry));
        chain->Step(nullptr, 1.0f);
        EXPECT_EQ(c.links, k.links) << k.entry;
        EXPECT_EQ(c.particles, k.particles) << k.entry;
        EXPECT_TRUE(chain->DetachCollision(&c, k.entry));
    }
}

TEST_F(CapsuleChainTest, FailingEachAllocationLeavesNothingBehind) {
    SkeletonDouble skeleton;
    skeleton.AddJoint("a", -1, Vector(0, 0, 0, 1));
    skeleton.AddJoint("b", 0, Vector(0, -1, 0, 1));
    const char* names[] = {"a", "b", nullptr};
    // Each round lets a different allocation fail, counted from zero again through taken. The
    // failure can thus hit the chain, its block, the operator, the sphere or the group's own
    // storage, and each of these has to leave the rest in a state that can be taken apart.
    for (int n = 1; n <= 14; ++n) {
        allocator.failAt = n;
        allocator.taken = 0;
        handler.messages.clear();
        {
            // The group lives in the inner scope so that it has given back what it owns before the
            // live count is read below.
            CD::ClothGroup group;
            auto* chain = new CD::CapsuleChainObject(3, 2, 1, 1, 1);
            // A refused object still belongs to the caller, so it is released and then deleted
            // here. Setting the pointer to null keeps the building steps below away from it; new
            // itself may also have returned null.
            if (chain && !group.AddObject(chain)) chain->Release(), delete chain, chain = nullptr;
            if (chain) {
                chain->SetLink(0, 0, 1, 0.1f, 0);
                chain->SetLink(1, 1, 2, 0.1f, 0);
                chain->SetPair(0, 0, 2);
                auto* op = new CD::CapsuleChainEnvelopeOperator(chain, names, 3, &skeleton, true, true);
                // The chain learns of the operator only once the group has taken it. In the other
                // branch the operator is deleted, and a chain already pointing at it would be left
                // with a dangling pointer. The sphere below follows the same pattern.
                if (op && group.AddOperator(op))
                    chain->SetOperator(op);
                else
                    delete op;
                auto* sphere = new CD::SphereCollision(Vector(0, -0.5f, 0, 1), 0.2f);
                if (sphere && group.AddCollision(sphere))
                    chain->AttachCollision(sphere, -1);
                else
                    delete sphere;
                PinPullAndStep(group, chain);
            }
        }
        allocator.failAt = 0;
        EXPECT_EQ(allocator.live.load(), 0) << n;
        // Some failures may pass without a message, so zero lines are accepted. More than one
        // would mean that later calls kept complaining about the same failure.
        EXPECT_LE(PrintedLines(), 1) << n;
    }
}

TEST_F(CapsuleChainTest, ChainWithoutItsBlockIsEmptyAndInert) {
    // Refusal covers only the construction. It is lifted straight afterwards, so what follows
    // shows the behaviour of the chain without a block and not of a failing allocator.
    allocator.refuse = true;
    handler.messages.clear();
    CD::CapsuleChainObject chain(4, 3, 1, 1, 1);
    allocator.refuse = false;
    EXPECT_EQ(PrintedLines(), 1);
    EXPECT_FALSE(chain.HasBlock());
    EXPECT_EQ(chain.GetParticleCount(), 0);
    EXPECT_EQ(chain.GetLinkCount(), 0);
    // Index 0 is outside a chain with no particles or links, and on a chain with a block such
    // calls print a line each. Here the loss was already reported at construction, so the setters
    // and the step must stay quiet.
    handler.messages.clear();
    chain.SetLink(0, 0, 1, 0.1f, 0);
    chain.SetPair(0, 0, 1);
    chain.SetRadius(0, 1.0f);
    chain.ComputeRestLengths();
    chain.Step(nullptr, 1.0f);
    chain.Reset();
    EXPECT_EQ(PrintedLines(), 0);
}

// ---- the step ----

TEST_F(CapsuleChainTest, ZeroIterationsOnlyRefreshCollisionsAndConstraints) {
    auto chain = Make(2, 1, 1);
    chain->SetIterationCount(0);
    chain->Particle(1)->velocity = Vector(1, 0, 0, 0);
    RecordingCollision c;
    chain->AttachCollision(&c, -1);
    chain->Step(nullptr, 1.0f);
    // With zero iterations Update still runs once, so it belongs to the step and not to the
    // iterations. The particle's velocity of 1 moves nothing, because movement happens inside the
    // iterations.
    EXPECT_EQ(c.updates, 1);
    EXPECT_TRUE(c.particles.empty() && c.links.empty());
    ExpectNear(chain->Particle(1)->position, Vector(1, 0, 0, 1));
}

TEST_F(CapsuleChainTest, PinsFixTheirParticleAndDetachingKeepsIt) {
    auto chain = Make(3, 2, 0);
    auto* pins = CD::ConstContainer<CD::PinConstraint>::Create(2);
    ASSERT_NE(pins, nullptr);
    // Index -1 is no particle, so this attach fails and leaves no trace: the constraint count
    // below is 1 after two attempts, and particle 0 is not marked fixed.
    EXPECT_FALSE(pins->Get(0)->Attach(chain.get(), -1, nullptr));
    EXPECT_TRUE(pins->Get(1)->Attach(chain.get(), 2, nullptr));
    EXPECT_EQ(chain->GetConstraints().Size(), 1u);
    EXPECT_FALSE(chain->Particle(0)->flags & CD::kParticleFixed);
    EXPECT_TRUE(chain->Particle(2)->flags & CD::kParticleFixed);
    EXPECT_TRUE(chain->DetachConstraint(pins->Get(1)));
    EXPECT_FALSE(chain->DetachConstraint(pins->Get(1)));
    // Detaching removes the constraint but does not clear the flag, so the particle stays fixed
    // until the flag is changed by other means. The second detach above returns false because
    // nothing is attached any more.
    EXPECT_TRUE(chain->Particle(2)->flags & CD::kParticleFixed);
    chain->Release();
    // No group owns this container, so the test has to free it: Release first, then delete.
    pins->Release();
    delete pins;
}

TEST_F(CapsuleChainTest, StretchLimitNeverMovesACapsuleLinksStart) {
    struct Case {
        int capsules;
        Vector wantStart, wantEnd;
    } cases[] = {
        {1, {0, 0, 0, 1}, {1.2f, 0, 0, 1}},      // only the end moves
        {0, {0.4f, 0, 0, 1}, {1.6f, 0, 0, 1}},   // a side link shares the correction
    };
    for (const Case& c : cases) {
        auto chain = std::make_unique<CD::CapsuleChainObject>(2, 1, c.capsules, 0, 0);
        chain->SetLink(0, 0, 1, 0.0f, 0);
        // The rest length is set after SetLink and is not measured. With the default limit of 1.2
        // the link may be 1.2 long, but the particles are 2 apart, leaving 0.8 to take back. A
        // capsule link moves its end by the full 0.8, to 1.2; a side link moves each end by 0.4,
        // to 0.4 and 1.6.
        chain->SetLinkRestLength(0, 1.0f);
        // The springs would shorten the link as well, and the positions would then no longer show
        // the limit's correction alone.
        chain->SetLinkSpringsOn(false);
        chain->ResetParticle(0, Vector(0, 0, 0, 1));
        chain->ResetParticle(1, Vector(2, 0, 0, 1));
        chain->Step(nullptr, 1.0f);
        ExpectNear(chain->Particle(0)->position, c.wantStart);
        ExpectNear(chain->Particle(1)->position, c.wantEnd);
    }
}

TEST_F(CapsuleChainTest, VelocityUpdateDampsAndSpringsPull) {
    // Horizontal factor 1: plain damping by (1 - damping) / 2; time ratio 0 moves nothing.
    auto chain = Make(1, 0, 0);
    chain->Particle(0)->velocity = Vector(1, -2, 3, 0);
    chain->Step(nullptr, 0.0f);
    ExpectNear(chain->Particle(0)->velocity, Vector(0.3f, -0.6f, 0.9f, 0));
    ExpectNear(chain->Particle(0)->position, Vector(0, 0, 0, 1));
    // Horizontal factor 2 on a speeding particle: 0.6 of x and z, 0.3 of y.
    chain->SetHorizontalFactor(2.0f);
    chain->ResetParticle(0, Vector(0, 0, 0, 1));
    chain->Particle(0)->velocity = Vector(1, 1, 1, 0);
    chain->Step(nullptr, 1.0f);
    // The factors apply to 2, not to 1: the old velocity of 1 plus the move of 1 made in this
    // step. That gives 0.6 * 2 = 1.2 for x and z and 0.3 * 2 = 0.6 for y. In the first part the
    // time ratio of 0 adds no move, so the factor meets the old velocity alone.
    ExpectNear(chain->Particle(0)->velocity, Vector(1.2f, 0.6f, 1.2f, 0));

    // A pair stretched to twice its rest distance with stiffness 0.5 pulls both ends.
    auto pair = Make(2, 0, 0, 1);
    pair->SetPair(0, 0, 1);
    // The distance is measured from where the particles stand now, 1 apart. It has to happen
    // before particle 1 is moved to 2, or the pair would count as unstretched and pull nothing.
    pair->ComputePairDistances();
    EXPECT_FLOAT_EQ(pair->GetPairRestDistance(0), 1.0f);
    pair->SetPairStiffness(0.5f);
    pair->ResetParticle(1, Vector(2, 0, 0, 1));
    pair->Step(nullptr, 1.0f);
    // The pair is 1 too long, and each end moves by stiffness times that excess, 0.5, towards the
    // other. Together they close the whole gap within one iteration.
    ExpectNear(pair->Particle(0)->position, Vector(0.5f, 0, 0, 1));
    ExpectNear(pair->Particle(1)->position, Vector(1.5f, 0, 0, 1));
}

TEST_F(CapsuleChainTest, RestLengthsFollowGivenAndExtraLengths) {
    auto chain = Make(3, 3, 0);
    chain->SetLink(0, 0, 1, 0, 0);
    chain->SetLink(1, 0, 2, 0, 0);
    chain->SetLink(2, 1, 1, 0, 0);
    chain->SetLinkExtraLength(1, 0.5f);
    chain->SetLinkRestLength(0, 3.0f);
    // A rest length given beforehand is kept, so link 0 stays at 3. The others are measured and
    // their extra length is added: link 1 spans 2 and gets 2 + 0.5 = 2.5. Link 2 starts and ends
    // on the same particle and is held at a small positive minimum, so no rest length of zero
    // arises.
    chain->ComputeRestLengths();
    EXPECT_FLOAT_EQ(chain->GetLinkRestLength(0), 3.0f);
    EXPECT_FLOAT_EQ(chain->GetLinkRestLength(1), 2.5f);
    EXPECT_FLOAT_EQ(chain->GetLinkRestLength(2), 0.00001f);
    // Zero stands for not given, not for a link of no length: the next computation measures the
    // link again and finds 1.
    chain->SetLinkRestLength(0, 0.0f);
    chain->ComputeRestLengths();
    EXPECT_FLOAT_EQ(chain->GetLinkRestLength(0), 1.0f);
}

TEST_F(CapsuleChainTest, WithoutAnOperatorResetTouchesOnlyConstraints) {
    auto chain = Make(2, 1, 1);
    chain->Particle(1)->velocity = Vector(0, 1, 0, 0);
    chain->ApplyOperator(1.0f, true);
    chain->ResetToPose();
    chain->Reset();
    ExpectNear(chain->Particle(1)->position, Vector(1, 0, 0, 1));
    // Reset keeps the velocity too when there is no operator to supply a pose, so a caller cannot
    // count on it to bring such a chain to rest.
    ExpectNear(chain->Particle(1)->velocity, Vector(0, 1, 0, 0));
}

TEST_F(CapsuleChainTest, GroupStepsCapsuleChainsUnderGravity) {
    CD::ClothGroup group;
    auto* chain = new CD::CapsuleChainObject(4, 3, 3, 0, 0);
    ASSERT_TRUE(group.AddObject(chain));
    auto* gravity = new CD::GravityForce(Vector(0, -1, 0, 0));
    ASSERT_TRUE(group.AddForce(gravity));
    chain->AttachForce(gravity, -1);
    auto* pins = CD::ConstContainer<CD::PinConstraint>::Create(1);
    ASSERT_TRUE(group.AddConstraintContainer(pins));
    for (int i = 0; i < 4; ++i) chain->ResetParticle(i, Vector(float(i) * 0.5f, 0, 0, 1));
    for (int l = 0; l < 3; ++l) chain->SetLink(l, l, l + 1, 0.05f, 0);
    // Comes after both placing the particles and setting the links, since the lengths are measured
    // between the ends the links name at that moment. Each link gets 0.5.
    chain->ComputeRestLengths();
    pins->Get(0)->Attach(chain, 0, nullptr);
    chain->SetIterationCount(2);
    group.timeRatio = 1.0f;
    // Enough steps for the damped chain to swing down from its level start and settle. The checks
    // below describe the hanging rest state, so with far fewer steps they could catch it still
    // swinging.
    for (int frame = 0; frame < 300; ++frame) group.Step();
    for (int l = 0; l < 3; ++l) {
        Vector a, b;
        chain->GetLinkEndPositions(l, &a, &b);
        EXPECT_LE(std::sqrt(K::Dot3(Vector(b.x - a.x, b.y - a.y, b.z - a.z, 0), Vector(b.x - a.x, b.y - a.y, b.z - a.z, 0))),
                  0.5f * 1.2f + 1e-4f);
    }
    ExpectNear(chain->Particle(0)->position, Vector(0, 0, 0, 1));
    EXPECT_NEAR(chain->Particle(3)->position.x, 0.0f, 1e-3f);
    // Three links of 0.5 hang 1.5 below the pin, and the stretch limit allows a little more, so
    // the last particle has to be lower than -1.4. A chain that had shortened or was still
    // swinging would miss this.
    EXPECT_LT(chain->Particle(3)->position.y, -1.4f);
}

TEST_F(CapsuleChainTest, AngleLimitBringsANegativeDirectionToThePositiveSide) {
    auto chain = Make(2, 1, 1, 0, 1);
    chain->SetLink(0, 0, 1, 0, 0);
    CD::LinkAngleLimit limit{};
    limit.particle = 0;
    limit.axisX = Vector(1, 0, 0, 0);
    limit.axisY = Vector(0, 1, 0, 0);
    limit.axisZ = Vector(0, 0, 1, 0);
    limit.limits = Vector(0, 0.9f, 0.9f, 0);
    chain->SetAngleLimit(0, limit);
    Matrix44 rows;
    rows.setIdentity();
    // The link points from the origin against axisX, with x = -1. Only the sign of the result is
    // checked, so the exact place on the limit is left open.
    const Vector out = chain->ApplyAngleLimit(0, rows, Vector(0, 0, 0, 1), Vector(-1, 0.1f, 0, 1));
    EXPECT_GT(out.x, 0.0f);
    const Vector inside(0.99f, 0.1f, 0.1f, 1);
    ExpectNear(chain->ApplyAngleLimit(0, rows, Vector(0, 0, 0, 1), inside), inside);
    // Start and end coincide, so the link has no direction to limit. The end must come back
    // unchanged and not as the result of dividing by a zero length.
    ExpectNear(chain->ApplyAngleLimit(0, rows, Vector(0, 0, 0, 1), Vector(0, 0, 0, 1)), Vector(0, 0, 0, 1));
}

TEST_F(CapsuleChainTest, DebugDrawColoursLinksByKind) {
    RecordingRenderer renderer;
    K::SetDebugRenderer(&renderer);
    SkeletonDouble skeleton;
    skeleton.AddJoint("a", -1, Vector(0, 0, 0, 1));
    auto chain = Make(3, 3, 2);
    chain->SetLink(0, 0, 1, 0.1f, 0);
    chain->SetLink(1, 0, 2, 0.1f, 0);
    chain->SetLink(2, 1, 2, 0.1f, 0);
    chain->SetLinkEnabled(1, true, true);
    // Built only for what its construction does to the chain: it gets no joint names and is not
    // applied afterwards.
    CD::CapsuleChainEnvelopeOperator op(chain.get(), nullptr, 0, &skeleton, true, false);
    chain->DebugDraw(&skeleton);
    std::vector<std::vector<float>> colours;
    int capsules = 0;
    for (const auto& call : renderer.calls) {
        if (call.what == "colour") colours.push_back(call.values);
        if (call.what == "capsule-between") ++capsules;
    }
    EXPECT_EQ(capsules, 3);
    const std::vector<std::vector<float>> want = {
        {0.4f, 1.0f, 0.6f, 0.4f}, {1, 1, 1, 0.4f},                          // capsule link
        {0.2f, 0.8f, 0.4f, 0.4f}, {1, 1, 1, 0.7f}, {1, 1, 1, 0.4f},         // highlighted sibling
        {1.0f, 0.7f, 0.0f, 0.4f}, {1, 1, 1, 0.4f},                          // side link
    };
    // Colours are compared as one flat list, so their order matters too. Links are drawn by index,
    // 0, 1, 2, and not in the order the step uses, which for 3 links with 2 capsules would start
    // with side link 2.
    EXPECT_EQ(colours, want);
    renderer.calls.clear();
    chain->SetDebugDraw(false);
    chain->DebugDraw(&skeleton);
    EXPECT_TRUE(renderer.calls.empty());
}

// ---- the envelope operator ----

class CapsuleOperatorTest : public CapsuleChainTest {
protected:
    // Joint a at the origin under the root, b one unit below a; c and d one unit to the -x
    // side of b. Particles 0-3 on a, b, c, d; capsule link 0 from 0 to 1; side links from
    // particle 1 to 2 and 3 (twist neighbours when asked).
    void Build(bool neighbours, bool rigid = false, const char* firstName = "a") {
        // Several tests call Build once for each case, so joints and counters left by the round
        // before must go. Otherwise the joint indices would shift and the write counts would add
        // up.
        skeleton.joints.clear();
        skeleton.refreshes.clear();
        skeleton.writes = 0;
        // The root takes joint index 0, so the joints of particles 0 to 3 are 1 to 4: a particle's
        // joint index is one more than its own.
        skeleton.AddJoint("root", -1, Vector(0, 0, 0, 1));
        skeleton.AddJoint("a", 0, Vector(0, 0, 0, 1));
        skeleton.AddJoint("b", 1, Vector(0, -1, 0, 1));
        skeleton.AddJoint("c", 1, Vector(-1, -1, 0, 1));
        skeleton.AddJoint("d", 1, Vector(-1, -1, 0, 1));
        chain = std::make_unique<CD::CapsuleChainObject>(4, 3, 1, 0, 1);
        chain->SetLink(0, 0, 1, 0.1f, 0);
        chain->SetLink(1, 1, 2, 0.1f, 0);
        // This link is set up the other way round from link 1, with the shared particle 1 as its
        // end. The operator has to find the neighbour at whichever end is not particle 1.
        chain->SetLink(2, 3, 1, 0.1f, 0);
        chain->SetLinkNeighbour(1, neighbours);
        chain->SetLinkNeighbour(2, neighbours);
        names[0] = firstName;
        // Comes after the links and neighbour flags, because construction binds particles to
        // joints, places them there and measures the rest frames from that layout. This is also
        // why Build does not position any particle itself.
        op = std::make_unique<CD::CapsuleChainEnvelopeOperator>(chain.get(), names, 4, &skeleton, rigid, true);
        chain->SetOperator(op.get());
    }
    void TearDown() override {
        // The operator was built with a pointer to the chain, so it goes first, then the chain,
        // and the base fixture last.
        op.reset();
        chain.reset();
        CapsuleChainTest::TearDown();
    }
    Matrix44 JointLocal(int j) { return skeleton.Local(j); }
    // A neighbour at angle th about the rest axis (0, -1, 0) of link 0, around particle 1.
    Vector AtAngle(float th) {
        // referenceX = (-1, 0, 0), referenceY = (0, 0, -1) for that axis.
        return Vector(-std::cos(th), -1.0f, -std::sin(th), 1.0f);
    }

    SkeletonDouble skeleton;
    const char* names[4] = {"a", "b", "c", "d"};
    std::unique_ptr<CD::CapsuleChainObject> chain;
    std::unique_ptr<CD::CapsuleChainEnvelopeOperator> op;
};

TEST_F(CapsuleOperatorTest, ConstructionBindsPlacesAndMeasuresRestFrames) {
    Build(true);
    EXPECT_EQ(chain->Particle(1)->joint, 2);
    EXPECT_EQ(chain->Particle(1)->parentJoint, 1);
    ExpectNear(chain->Particle(1)->position, Vector(0, -1, 0, 1));
    const CD::CapsuleFrame& f = *chain->GetCapsuleFrame(0);
    ExpectNear(f.restAxis, Vector(0, -1, 0, 0));
    ExpectNear(f.referenceX, Vector(-1, 0, 0, 0));
    // The second reference is the rest axis crossed with the first: (0, -1, 0) x (-1, 0, 0) = (0,
    // 0, -1). Twist angles are counted from referenceX towards referenceY. Both neighbours sit at
    // (-1, 0, 0) from particle 1, right on referenceX, so the rest angle checked below is 0.
    ExpectNear(f.referenceY, Vector(0, 0, -1, 0));
    EXPECT_EQ(f.neighbourCount, 2);
    // Neighbours are stored as particle indices, 2 and 3, and not as the link indices 1 and 2 that
    // carried the flag.
    EXPECT_EQ(f.neighbours[0], 2);
    EXPECT_EQ(f.neighbours[1], 3);
    EXPECT_NEAR(f.restAngles[0], 0.0f, 1e-6f);
    EXPECT_FLOAT_EQ(chain->GetLinkRestLength(0), 1.0f);
    EXPECT_EQ(op->GetKind(), 1);
}

TEST_F(CapsuleOperatorTest, WeightOneWritesRestRotationTimesSwing) {
    Build(false);
    // Moves the link's end from straight below the start to its +x side at the same distance, a
    // quarter turn. The joint's own rest rotation is the identity, so the local rotation must
    // equal the swing alone.
    chain->SetParticlePosition(1, Vector(1, 0, 0, 1));
    op->Apply(chain.get(), true);
    Matrix44 swing;
    K::RotationBetween(swing, Vector(0, -1, 0, 0), Vector(1, 0, 0, 0));
    ExpectRotationNear(JointLocal(1), swing);
    ExpectNear(JointLocal(1).row[3], Vector(0, 0, 0, 1));
    // One subtree refresh per bound particle, in particle order.
    EXPECT_EQ(skeleton.refreshes, (std::vector<int>{1, 2, 3, 4}));
}

TEST_F(CapsuleOperatorTest, EndOnTheRestAxisGivesTheRestRotation) {
    skeleton.AddJoint("root", -1, Vector(0, 0, 0, 1));
    skeleton.AddJoint("a", 0, Vector(0, 0, 0, 1), Vector(0, 0, std::sin(0.2f), std::cos(0.2f)));
    skeleton.AddJoint("b", 1, Vector(0, -1, 0, 1));
    chain = std::make_unique<CD::CapsuleChainObject>(2, 1, 1, 0, 0);
    chain->SetLink(0, 0, 1, 0.1f, 0);
    op = std::make_unique<CD::CapsuleChainEnvelopeOperator>(chain.get(), names, 2, &skeleton, false, true);
    // Read before Apply, which writes this joint. Joint a has a rest rotation of its own, a turn
    // of 0.4 about z, so a result of identity would mean that the rest rotation had been lost.
    const Matrix44 rest = JointLocal(1);
    op->Apply(chain.get(), false);
    ExpectRotationNear(JointLocal(1), rest);
}

TEST_F(CapsuleOperatorTest, TwistFollowsTheNeighboursOnTheNarrowerCut) {
    struct Case {
        // Angles are averaged across the shorter way round the circle. For 3.1 and -3.1 the plain
        // mean would be 0, on the wrong side; taking 3.1 as 3.1 - 2 pi = -3.183 gives a mean of
        // about -pi. The other cases do not cross the seam: 0.3 and 0.5 simply give 0.4.
        float first, second, twist;
    } cases[] = {{3.1f, -3.1f, -kPi}, {0.1f, -0.1f, 0.0f}, {0.3f, 0.5f, 0.4f}};
    for (const Case& c : cases) {
        Build(true);
        chain->SetParticlePosition(2, AtAngle(c.first));
        chain->SetParticlePosition(3, AtAngle(c.second));
        op->Apply(chain.get(), false);
        Matrix44 twist;
        // Particle 1 stays at its rest place, so there is no swing and the joint's whole rotation
        // is the twist about the rest axis.
        K::RotationAboutAxis(twist, Vector(0, -1, 0, 0), c.twist);
        ExpectRotationNear(JointLocal(1), twist, 2e-3f);
    }
}

TEST_F(CapsuleOperatorTest, ZeroDirectionGivesNeitherSwingNorTwist) {
    for (int given = 0; given < 2; ++given) {
        Build(true);
        if (given) {
            Matrix44 identity;
            identity.setIdentity();
            // Here the rest axis is zero, while in the other branch the current direction is. The
            // operator is built again afterwards so that it takes up the frame given here.
            chain->SetCapsuleRestFrame(0, identity, Vector(0, 0, 0, 0));
            op = std::make_unique<CD::CapsuleChainEnvelopeOperator>(chain.get(), names, 4, &skeleton, false, true);
        } else {
            chain->SetParticlePosition(1, chain->Particle(0)->position);  // the end on the start
        }
        chain->SetParticlePosition(2, AtAngle(1.0f));
        chain->SetParticlePosition(3, AtAngle(1.0f));
        op->Apply(chain.get(), false);
        Matrix44 identity;
        identity.setIdentity();
        ExpectRotationNear(JointLocal(1), identity);
        // The joint is still written once, with the rest rotation. A missing direction therefore
        // drops swing and twist, even though both neighbours stand one radian off, but it does not
        // skip the link.
        EXPECT_EQ(skeleton.writes, 1) << given;
    }
}

TEST_F(CapsuleOperatorTest, WeightZeroOrDisabledTouchesNothing) {
    for (int mode = 0; mode < 2; ++mode) {
        Build(true);
        chain->SetParticlePosition(1, Vector(1, 0, 0, 1));
        if (mode == 0)
            chain->ApplyOperator(0.0f, true);
        else
            op->SetEnabled(false), chain->ApplyOperator(-1.0f, true);
        // With weight zero the joint is not even rewritten with its own pose. Construction writes
        // no joint either, so the count covers everything since Build.
        EXPECT_EQ(skeleton.writes, 0);
        EXPECT_TRUE(skeleton.refreshes.empty());
        ExpectNear(chain->Particle(1)->position, Vector(1, 0, 0, 1));
    }
}

TEST_F(CapsuleOperatorTest, HalfWeightBlendsOverTheAnimatedPose) {
    Build(false);
    chain->SetParticlePosition(1, Vector(1, -1, 0, 1));
    chain->ApplyOperator(0.5f, false);
    EXPECT_FLOAT_EQ(op->GetWeight(), 0.5f);
    Matrix44 swing, half;
    K::RotationBetween(swing, Vector(0, -1, 0, 0), K::Normalize4(Vector(1, -1, 0, 0)));
    Matrix44 identity;
    identity.setIdentity();
    // The end lies diagonally from the start, so the full swing is an eighth of a turn. Half
    // weight blends from the animated pose, here the identity, and reaches half that angle.
    K::kinetNlerpRotation(half, identity, swing, 0.5f);
    ExpectRotationNear(JointLocal(1), half);
}

TEST_F(CapsuleOperatorTest, RigidJointsKeepAFixedStartOnItsJoint) {
    Build(false, true);
    chain->Particle(0)->flags |= CD::kParticleFixed;
    Matrix44 identity;
    identity.setIdentity();
    skeleton.SetJointTransform(1, identity, Vector(0, 0.5f, 0, 1));  // the animated joint moved
    // Level with the moved joint and one unit to its +x side, so the direction from the joint is
    // exactly (1, 0, 0). Measured from the particle's old place at the origin, it would be slanted
    // and the expected quarter turn would not come out.
    chain->SetParticlePosition(1, Vector(1, 0.5f, 0, 1));
    op->Apply(chain.get(), true);
    ExpectNear(JointLocal(1).row[3], Vector(0, 0.5f, 0, 1));
    Matrix44 swing;
    K::RotationBetween(swing, Vector(0, -1, 0, 0), Vector(1, 0, 0, 0));
    ExpectRotationNear(JointLocal(1), swing);
}

TEST_F(CapsuleOperatorTest, AngleLimitedLinkPullsItsEndBackIntoTheCone) {
    Build(false);
    CD::LinkAngleLimit limit{};
    limit.particle = 0;
    limit.axisX = Vector(0, -1, 0, 0);
    limit.axisY = Vector(1, 0, 0, 0);
    limit.axisZ = Vector(0, 0, 1, 0);
    limit.limits = Vector(0, 0.5f, 0.5f, 0);
    chain->SetAngleLimit(0, limit);
    // The limit's main axis points down along the rest axis, and this end is a right angle away
    // from it, well outside the limits of 0.5.
    chain->SetParticlePosition(1, Vector(1, 0, 0, 1));
    op->Apply(chain.get(), false);
    const Vector end = chain->Particle(1)->position;
    EXPECT_LT(end.y, -0.1f);
    Matrix44 rows;
    rows.setIdentity();
    // Applying the limit again must change nothing, which shows that the end already lies inside
    // the limits without repeating their formula. Identity rows serve here because the parent
    // joint, the root, is not turned.
    ExpectNear(chain->ApplyAngleLimit(0, rows, Vector(0, 0, 0, 1), end), end, 1e-4f);
}

TEST_F(CapsuleOperatorTest, UnknownJointDrivesNothingAndResetPlacesOnRoot) {
    Build(false, false, "nowhere");
    EXPECT_EQ(chain->Particle(0)->joint, -1);
    chain->SetParticlePosition(1, Vector(1, 0, 0, 1));
    op->Apply(chain.get(), false);
    // Link 0 starts on the particle without a joint, so there is nothing to write even though its
    // end was moved away.
    EXPECT_EQ(skeleton.writes, 0);
    chain->Reset();
    ExpectNear(chain->Particle(0)->position, Vector(0, 0, 0, 1));
    ExpectNear(chain->Particle(1)->position, Vector(0, -1, 0, 1));
}

// A parent joint shrunk to nothing: its inverse is huge.
struct ShrunkSkeleton : SkeletonDouble {
    Matrix44* GetJointWorldMatrix(Matrix44* out, std::int32_t j) override {
        SkeletonDouble::GetJointWorldMatrix(out, j);
        // Scales the three axis rows and leaves the position row as it is. The change is applied
        // to the copy handed out, so the stored joint keeps its own values and returns to normal
        // as soon as shrunk is changed.
        if (j == shrunk)
            for (int r = 0; r < 3; ++r) out->row[r] = Vector(out->row[r].x * 1e-6f, out->row[r].y * 1e-6f, out->row[r].z * 1e-6f, 0);
        return out;
    }
    // Matches no joint index, nor the -1 that stands for no parent, so the skeleton behaves
    // normally until a test picks a joint.
    int shrunk = -5;
};

TEST_F(CapsuleChainTest, DegenerateParentFrameSkipsTheLink) {
    ShrunkSkeleton skeleton;
    skeleton.AddJoint("root", -1, Vector(0, 0, 0, 1));
    skeleton.AddJoint("a", 0, Vector(0, 0, 0, 1));
    skeleton.AddJoint("b", 1, Vector(0, -1, 0, 1));
    const char* names[] = {"a", "b"};
    CD::CapsuleChainObject chain(2, 1, 1, 0, 0);
    chain.SetLink(0, 0, 1, 0.1f, 0);
    CD::CapsuleChainEnvelopeOperator op(&chain, names, 2, &skeleton, false, true);
    // Set only after the operator was built, so the rest frames are measured at normal size and
    // only Apply meets the degenerate parent.
    skeleton.shrunk = 0;
    chain.SetParticlePosition(1, Vector(1, 0, 0, 1));
    op.Apply(&chain, false);
    EXPECT_EQ(skeleton.writes, 0);
    skeleton.shrunk = -5;
    op.Apply(&chain, false);
    // The skip lasts for that call only. With the parent back at its normal size the same link is
    // written again, so nothing has been switched off for good.
    EXPECT_EQ(skeleton.writes, 1);
}

TEST_F(CapsuleChainTest, OperatorNameCountAboveTheParticlesIsCut) {
    SkeletonDouble skeleton;
    skeleton.AddJoint("a", -1, Vector(0, 0, 0, 1));
    const char* names[] = {"a", "a", "a"};
    CD::CapsuleChainObject chain(2, 1, 1, 0, 0);
    handler.messages.clear();
    CD::CapsuleChainEnvelopeOperator op(&chain, names, 3, &skeleton, true, true);
    EXPECT_EQ(PrintedLines(), 1);
    // The two names that fit the particles are still bound: cutting the count drops the surplus
    // third name and not the whole list.
    EXPECT_EQ(chain.Particle(1)->joint, 0);
}

TEST_F(CapsuleChainTest, SiblingsShareOneJointTowardsTheMeanOfTheirEnds) {
    SkeletonDouble skeleton;
    skeleton.AddJoint("root", -1, Vector(0, 0, 0, 1));
    skeleton.AddJoint("a", 0, Vector(0, 0, 0, 1));
    skeleton.AddJoint("b", 1, Vector(-1, -1, 0, 1));
    skeleton.AddJoint("c", 1, Vector(1, -1, 0, 1));
    const char* names[] = {"a", "b", "c"};
    CD::CapsuleChainObject chain(3, 2, 2, 0, 0);
    chain.SetLink(0, 0, 1, 0.1f, 0);
    chain.SetLink(1, 0, 2, 0.1f, 0);
    CD::CapsuleChainEnvelopeOperator op(&chain, names, 3, &skeleton, false, true);
    EXPECT_EQ(chain.GetCapsuleFrame(0)->nextSibling, 1);
    EXPECT_EQ(chain.GetCapsuleFrame(1)->isSibling, 1);
    // The two ends lie at (-1, -1) and (1, -1) from the shared start. Their sideways parts cancel
    // in the mean, leaving straight down as the common rest axis.
    ExpectNear(chain.GetCapsuleFrame(0)->restAxis, Vector(0, -1, 0, 0));
    // Both ends swing to +x together: the joint turns a quarter towards +x once.
    chain.SetParticlePosition(1, Vector(1, 1, 0, 1));
    chain.SetParticlePosition(2, Vector(1, -1, 0, 1));
    op.Apply(&chain, false);
    // Link 1 is marked as a sibling and gets no write of its own. A second write to the shared
    // joint would replace the common direction with that of one link.
    EXPECT_EQ(skeleton.writes, 1);
    Matrix44 swing;
    K::RotationBetween(swing, Vector(0, -1, 0, 0), Vector(1, 0, 0, 0));
    ExpectRotationNear(skeleton.Local(1), swing);
}

// ---- sphere and capsule collisions against links ----

class LinkCollisionTest : public CapsuleChainTest {
protected:
    // A two-particle chain whose one link is a capsule link or a side link.
    void MakeLink(bool capsuleLink, const Vector& a, const Vector& b, float radius = 0.1f) {
        chain = std::make_unique<CD::CapsuleChainObject>(2, 1, capsuleLink ? 1 : 0, 0, 0);
        chain->SetLink(0, 0, 1, radius, 0);
        chain->ResetParticle(0, a);
        chain->ResetParticle(1, b);
    }
    void TearDown() override {
        chain.reset();
        CapsuleChainTest::TearDown();
    }
    const Vector& P(int i) { return chain->Particle(i)->position; }
    std::unique_ptr<CD::CapsuleChainObject> chain;
};

TEST_F(LinkCollisionTest, DiscreteLinkTestsPushByKindOfLink) {
    struct Case {
        const char* name;
        bool sphere, capsuleLink;
        Vector a, b;
        Vector wantA, wantB;
    } cases[] = {
        // Touching only at the start particle: a capsule link is left alone, a side link moves.
        {"capsule, capsule link at its start", false, true, {0, 0.3f, 0, 1}, {0, 2, 0, 1}, {0, 0.3f, 0, 1}, {0, 2, 0, 1}},
        {"capsule, side link at its start", false, false, {0, 0.3f, 0, 1}, {0, 2, 0, 1}, {0, 0.6f, 0, 1}, {0, 2.3f, 0, 1}},
        // Crossing in the middle: the capsule link's end alone takes the push.
        {"capsule, capsule link across", false, true, {0, 0.3f, -1, 1}, {0, 0.3f, 1, 1}, {0, 0.3f, -1, 1}, {0, 0.6f, 1, 1}},
        {"capsule, side link across", false, false, {0, 0.3f, -1, 1}, {0, 0.3f, 1, 1}, {0, 0.6f, -1, 1}, {0, 0.6f, 1, 1}},
        {"sphere, capsule link at its start", true, true, {0, 0.3f, 0, 1}, {0, 2, 0, 1}, {0, 0.3f, 0, 1}, {0, 2, 0, 1}},
        {"sphere, side link at its start", true, false, {0, 0.3f, 0, 1}, {0, 2, 0, 1}, {0, 0.6f, 0, 1}, {0, 2.3f, 0, 1}},
        {"sphere, capsule link across", true, true, {-1, 0.3f, 0, 1}, {1, 0.3f, 0, 1}, {-1, 0.3f, 0, 1}, {1, 0.6f, 0, 1}},
        {"sphere, clear", true, false, {-1, 0.7f, 0, 1}, {1, 0.7f, 0, 1}, {-1, 0.7f, 0, 1}, {1, 0.7f, 0, 1}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        MakeLink(c.capsuleLink, c.a, c.b);
        std::unique_ptr<CD::ICollision> col;
        if (c.sphere)
            col = std::make_unique<CD::SphereCollision>(Vector(0, 0, 0, 1), 0.5f);
        else
            col = std::make_unique<CD::CapsuleCollision>(Vector(-1, 0, 0, 1), Vector(1, 0, 0, 1), 0.5f);
        // Contact begins at 0.5 + 0.1 = 0.6 from the centre or axis. A link at y = 0.3 is thus
        // pushed up by 0.3, while the one at 0.7 is clear. A side link moves as a whole, which is
        // why its far end goes from 2 to 2.3 as well.
        col->CollideLinks(chain.get(), -1);
        ExpectNear(P(0), c.wantA, 1e-4f);
        ExpectNear(P(1), c.wantB, 1e-4f);
        if (!(c.wantB.y == c.b.y)) {
            // Half of the push goes into the velocity: a move of 0.3 gives 0.15. This is checked
            // only in cases where the second particle is expected to move.
            EXPECT_NEAR(chain->Particle(1)->velocity.y, (c.wantB.y - c.b.y) * 0.5f, 1e-4f);
            EXPECT_FLOAT_EQ(chain->Particle(1)->mobility, 0.5f);
        }
    }
}

TEST_F(LinkCollisionTest, LinkRangeAndFlags) {
    chain = std::make_unique<CD::CapsuleChainObject>(3, 2, 0, 0, 0);
    chain->SetLink(0, 0, 1, 0.1f, 1);  // flagged
    chain->SetLink(1, 1, 2, 0.1f, 0);
    chain->ResetParticle(0, Vector(-1, 0.3f, 0, 1));
    chain->ResetParticle(1, Vector(1, 0.3f, 0, 1));
    // Keeps the unflagged link 1 clear of the sphere: its nearest point, (1, 0.3, 0), is about
    // 1.04 from the centre against a reach of 0.6. Any movement of particle 0 must therefore come
    // from link 0.
    chain->ResetParticle(2, Vector(1, 0.3f, 5, 1));
    CD::SphereCollision sphere(Vector(0, 0, 0, 1), 0.5f);
    sphere.CollideLinks(chain.get(), -1);  // the flagged link is left out of the walk
    EXPECT_FLOAT_EQ(P(0).y, 0.3f);
    sphere.CollideLinks(chain.get(), 0);  // named, it collides
    EXPECT_NEAR(P(0).y, 0.6f, 1e-4f);
    // A plain chain has no links.
    CD::ChainObject plain(2, 0);
    sphere.CollideLinks(&plain, -1);
}

TEST_F(LinkCollisionTest, SweptLinksEndOnTheSideTheyCameFrom) {
    for (int kind = 0; kind < 2; ++kind) {
        SCOPED_TRACE(kind ? "capsule" : "sphere");
        MakeLink(false, Vector(-1, -1, 0.1f, 1), Vector(1, -1, 0.1f, 1));
        // Without this the end positions alone would count. At y = -1 the link is already clear of
        // both obstacles, so it would be left below although it passed through them.
        chain->SetContinuousCollision(true);
        chain->Particle(0)->previousPosition = Vector(-1, 1, 0.1f, 1);
        chain->Particle(1)->previousPosition = Vector(1, 1, 0.1f, 1);
        std::unique_ptr<CD::ICollision> col;
        if (kind == 0)
            col = std::make_unique<CD::SphereCollision>(Vector(0, 0, 0, 1), 0.5f);
        else
            col = std::make_unique<CD::CapsuleCollision>(Vector(0, 0, -1, 1), Vector(0, 0, 1, 1), 0.5f);
        col->friction = 1.0f;
        col->CollideLinks(chain.get(), -1);
        // The link ends above, not through the obstacle: on the capsule's surface, and outside
        // the sphere (its move across the contact normal is kept).
        const float reach = 0.6f;
        // The link runs along x over the obstacle's middle, so y and z alone give its distance
        // from the centre. The check below that both ends share them shows that the link was moved
        // without tilting.
        const float y = P(0).y, z = P(0).z;
        ExpectNear(P(1), Vector(1, y, z, 1), 1e-4f);
        EXPECT_GT(y, 0.0f);
        if (kind == 1)
            EXPECT_NEAR(y, reach, 1e-4f);
        else
            EXPECT_GE(std::sqrt(y * y + z * z), reach - 1e-3f);
    }
}

TEST_F(LinkCollisionTest, CapsuleChainParticlesAreSweptBySpheresNotCapsules) {
    for (int kind = 0; kind < 2; ++kind) {
        SCOPED_TRACE(kind ? "capsule" : "sphere");
        chain = std::make_unique<CD::CapsuleChainObject>(1, 0, 0, 0, 0);
        chain->SetContinuousCollision(true);
        chain->SetRadius(0, 0.1f);
        chain->ResetParticle(0, Vector(0, 1, 0, 1));
        // Changes the current position only, and the place set by ResetParticle remains as the
        // start of the sweep. Calling ResetParticle again would leave no path to sweep.
        chain->SetParticlePosition(0, Vector(0, -1, 0, 1));  // jumps across within one iteration
        std::unique_ptr<CD::ICollision> col;
        if (kind == 0)
            col = std::make_unique<CD::SphereCollision>(Vector(0, 0, 0, 1), 0.5f);
        else
            col = std::make_unique<CD::CapsuleCollision>(Vector(0, 0, -1, 1), Vector(0, 0, 1, 1), 0.5f);
        col->friction = 1.0f;
        col->CollideParticles(chain.get(), -1);
        if (kind == 0)
            EXPECT_NEAR(P(0).y, 0.6f, 1e-3f);  // swept: back on the side it came from
        else
            EXPECT_FLOAT_EQ(P(0).y, -1.0f);  // discrete only: clear of the capsule there
    }
}

TEST_F(LinkCollisionTest, ChainStepSweepsItsLinksPastAMovingSphere) {
    CD::ClothGroup group;
    // Owned by the group. The local name hides the fixture's own chain, which stays empty in this
    // test.
    auto* chain = new CD::CapsuleChainObject(2, 1, 0, 0, 0);
    ASSERT_TRUE(group.AddObject(chain));
    chain->SetLink(0, 0, 1, 0.05f, 0);
    chain->ResetParticle(0, Vector(-1, 0, 0, 1));
    chain->ResetParticle(1, Vector(1, 0, 0, 1));
    chain->ComputeRestLengths();
    chain->SetContinuousCollision(true);
    auto* sphere = new CD::SphereCollision(Vector(0, -1, 0, 1), 0.3f);
    ASSERT_TRUE(group.AddCollision(sphere));
    chain->AttachCollision(sphere, -1);
    group.timeRatio = 1.0f;
    // The sphere jumps through the resting link from below in one step.
    sphere->Reset();
    sphere->SetCenter(Vector(0, 1, 0, 1));
    // Unbound, the sphere's Update keeps the move set above.
    group.Step();
    // The sphere finishes at y = 1, a full unit from where the link lay and far beyond the reach
    // of 0.3 + 0.05. A test of the final positions would leave the link at 0; only the sweep can
    // carry it ahead of the sphere.
    EXPECT_GT(chain->Particle(0)->position.y, 1.0f);
    EXPECT_GT(chain->Particle(1)->position.y, 1.0f);
}

// The box test that lets the collisions skip a sweep never skips one that would find contact.
TEST(SweptBoxTest, NeverSkipsASweepThatFindsContact) {
    namespace D = Varn::Kiva::Engine::Kinet::RigidDynamics::Detail;
    // A fixed seed gives the same cases on each run, so the round number printed on a failure is
    // enough to find that case again.
    std::mt19937 random(7);
    std::uniform_real_distribution<float> at(-1.0f, 1.0f), small(0.0f, 0.4f);
    const auto point = [&] { return Vector(at(random), at(random), at(random), 1.0f); };
    const auto near = [&](const Vector& p) {
        return Vector(p.x + at(random) * 0.3f, p.y + at(random) * 0.3f, p.z + at(random) * 0.3f, 1.0f);
    };
    int skipped = 0, hits = 0;
    for (int k = 0; k < 20000; ++k) {
        // The second end and both moved ends stay within 0.3 of their partner in each coordinate.
        // Short segments and short moves keep the boxes small, so many pairs can be skipped; wide
        // boxes would nearly always overlap and test little.
        const Vector a0 = point(), b0 = near(a0), a1 = near(a0), b1 = near(b0);
        const Vector c0 = point(), d0 = near(c0), c1 = near(c0), d1 = near(d0);
        const float reach = small(random);
        float t = 0.0f;
        // The sweeps use slightly less than the reach given to the box test. A contact right at
        // the limit, where rounding decides, therefore cannot fail the comparison.
        const bool segments = D::SweepSegmentAgainstSegment(a0, b0, a1, b1, c0, d0, c1, d1, 0.99f * reach, t);
        const bool sphere = D::SweepSegmentAgainstSphere(c0, a0, b0, a1, b1, 0.999f * reach, t);
        hits += segments + sphere;
        // Each box encloses a segment's ends before and after its move. Only one direction is
        // checked: a skip must mean that there is no contact, while a box that may meet without
        // any contact merely costs a sweep.
        if (!CD::SweptBox(a0, b0, a1, b1).MayMeet(CD::SweptBox(c0, d0, c1, d1), reach)) {
            ++skipped;
            EXPECT_FALSE(segments) << k;
        }
        // The sphere does not move, so its box is the single point c0 and the reach alone gives it
        // size.
        if (!CD::SweptBox(a0, b0, a1, b1).MayMeet(CD::SweptBox(c0, c0, c0, c0), reach)) {
            EXPECT_FALSE(sphere) << k;
        }
    }
    EXPECT_GT(skipped, 1000);  // the test is of some use
    // Guards the other side: if the sweeps hardly ever found contact, the checks above would hold
    // for any box test.
    EXPECT_GT(hits, 100);
}

}  // namespace
