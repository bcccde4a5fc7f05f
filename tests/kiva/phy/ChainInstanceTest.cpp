// The controller instance base (blends, fixed steps, pause) and the chain instance built from
// writer-made chain records over the cloth library.
#include <gtest/gtest.h>

#include <memory>

#include <Kiva/Engine/Kinet/ClothDynamics/CapsuleChainObject.h>
#include <Kiva/Engine/Kinet/ClothDynamics/ChainObject.h>
#include <Kiva/Engine/Kinet/ClothDynamics/ClothConstraints.h>
#include <Kiva/Engine/Kinet/Controller/BaseInstance.h>
#include <Kiva/Engine/Kinet/Controller/ChainInstance.h>

#include "InstanceTestSupport.h"

namespace {

using namespace insttest;
namespace Cloth = Varn::Kiva::Engine::Kinet::ClothDynamics;

// Exposes what the tests need from the base: a count of AdvanceTime calls, which shows how many
// fixed steps one Update was cut into, and a direct way to set the weight.
struct Probe : Ctl::BaseInstance {
    explicit Probe(Ctl::PhysicsInstance* owner = nullptr) : BaseInstance(8, owner) {}
    void AdvanceTime(float step) override {
        ++steps;
        BaseInstance::AdvanceTime(step);
    }
    // Writes the weight without starting a blend, so a case can begin from a partial weight that
    // SetBlend then has to pick up.
    void SetWeight(float w) { weight_ = w; }
    int steps = 0;
};

TEST(BaseInstance, BlendsStartFromTheCurrentWeightAndEndAtTheirTarget) {
    // One blend: from is the weight set before SetBlend, startElapsed is where the clock must then
    // stand, and the three weights are those expected at the start, at half the duration and after
    // the end.
    struct Case {
        int curve;
        float duration;
        bool in;
        float from, startElapsed, startWeight, halfWeight, endWeight;
    };
    // A blend that starts part way enters its curve at the matching time. For the first row,
    // weight 0.25 on a linear 0.5 s blend is 0.25 x 0.5 = 0.125 s in.
    const Case cases[] = {
        {1, 0.5f, true, 0.25f, 0.125f, 0.25f, 0.5f, 1.0f},     // linear in, from a quarter
        {1, 0.4f, false, 1.0f, 0.0f, 1.0f, 0.5f, 0.0f},        // linear out
        {2, 0.6f, false, 1.0f, 0.0f, 1.0f, 0.75f, 0.0f},       // fast start out: 1 - t^2/T^2
        {2, 0.6f, true, 0.0f, 0.0f, 0.0f, 0.75f, 1.0f},        // fast start in
        {3, 0.6f, true, 0.0f, 0.0f, 0.0f, 0.25f, 1.0f},        // slow start in: t^2/T^2
        {3, 0.6f, false, 1.0f, 0.0f, 1.0f, 0.25f, 0.0f},       // slow start out
        {7, 0.2f, false, 0.0f, 0.0f, 1.0f, 1.0f, 0.0f},        // unknown curve: 1 at once, ends at T
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "curve " << c.curve << (c.in ? " in" : " out"));
        Probe p;
        p.SetWeight(c.from);
        p.SetBlend(c.curve, c.duration, c.in);
        // The starting clock is checked for the known curves only; for curve 7 the test fixes just
        // the weights.
        if (c.curve <= 3) {
            EXPECT_NEAR(c.startElapsed, p.GetElapsed(), 1e-6f);
        }
        // Evaluates the curve with no time added, which shows that a known curve does not jump at
        // its start. Curve 7 does: it goes from 0 to 1 here.
        p.UpdateBlend();
        EXPECT_NEAR(c.startWeight, p.GetWeight(), 1e-5f);
        // For curves 1 to 3 the step leads to exactly half the duration, whatever the starting
        // clock: 0.25 - 0.125 = 0.125 s in the first row. For curve 7 the two GetElapsed terms
        // cancel, so the step is simply half the duration.
        p.AdvanceTime(c.duration / 2 - p.GetElapsed() + (c.curve <= 3 ? 0.0f : p.GetElapsed()));
        EXPECT_NEAR(c.halfWeight, p.GetWeight(), 1e-5f);
        EXPECT_TRUE(p.IsBlending());
        // A whole duration on top of the half overshoots the end on purpose: the weight must land
        // exactly on its target and the clock must stop at the duration instead of running past
        // it.
        p.AdvanceTime(c.duration);
        EXPECT_FALSE(p.IsBlending());
        EXPECT_EQ(c.endWeight, p.GetWeight());
        EXPECT_FLOAT_EQ(c.duration, p.GetElapsed());
    }
    // The quarter-way linear blend needs 0.375 s more.
    Probe p;
    p.SetWeight(0.25f);
    p.SetBlend(1, 0.5f, true);
    // The clock starts at 0.125, so this brings it to 0.495, just short of 0.5; the 0.006 below
    // takes it over the end.
    p.AdvanceTime(0.37f);
    EXPECT_TRUE(p.IsBlending());
    p.AdvanceTime(0.006f);
    EXPECT_FALSE(p.IsBlending());
    EXPECT_EQ(1.0f, p.GetWeight());
    // A duration of 0 sets the weight at once.
    p.SetBlend(2, 0.0f, false);
    EXPECT_EQ(0.0f, p.GetWeight());
    EXPECT_FALSE(p.IsBlending());
    p.Enable(0.0f, 1);
    EXPECT_EQ(1.0f, p.GetWeight());
    EXPECT_TRUE(p.IsEnabled());
}

TEST(BaseInstance, FixedStepsFollowTheFrameLength) {
    // Pairs of frame time and expected steps. A frame of a thirtieth of a second or less still
    // gets one whole step, unless it is zero or nearly so; 0.05 s, one and a half thirtieths, gets
    // two.
    const std::pair<float, int> frames[] = {{0.000009f, 0}, {0.0176f, 1}, {1.0f / 60, 1}, {1.0f / 30, 1},
                                            {0.05f, 2},     {0.1f, 3},     {0.0f, 0}};
    for (const auto& [time, steps] : frames) {
        // A new probe for each row keeps the count at zero and lets no time carry over from the
        // row before.
        Probe p;
        p.Update(time);
        EXPECT_EQ(steps, p.steps) << time;
    }
}

// The rates multiply. With 2 x 0.5 = 1 the clock gains the plain 0.25; with 2 x 2 = 4 a step of
// 0.1 gains 0.4, which gives 0.65. While paused, the same step adds nothing.
TEST_F(HostTest, TheBlendClockRunsByBothRatesUnlessPaused) {
    Ctl::PhysicsInstance owner(host.get());
    owner.SetRateA(2.0f);
    owner.SetRateB(0.5f);
    Probe p(&owner);
    p.Enable(1.0f, 1);
    p.AdvanceTime(0.25f);
    EXPECT_FLOAT_EQ(0.25f, p.GetElapsed());
    owner.SetRateB(2.0f);
    p.AdvanceTime(0.1f);
    EXPECT_FLOAT_EQ(0.65f, p.GetElapsed());
    p.Pause();
    p.AdvanceTime(0.1f);
    EXPECT_FLOAT_EQ(0.65f, p.GetElapsed());
    p.Resume();
    EXPECT_FALSE(p.IsPaused());
    // Compares the whole state word, so Resume has to clear the pause without disturbing the
    // enabled and output bits.
    EXPECT_EQ(Ctl::BaseInstance::kStateEnabled | Ctl::BaseInstance::kStateOutput, p.GetState());
}

// One kind-4 object: a plain chain of three particles (two options, a bone, a chain-wide
// sphere, a particle sphere and a particle gravity force), a capsule chain of two particles,
// a wind force for every chain and the constraints given.
struct ChainImage : Image {
    // Offsets of the main records within w.bytes, not pointers; a test that needs an address adds
    // the offset to the start of the bytes.
    std::size_t object, chain, capsule;
    // The constraints callback runs once the chains are written and before Finish, so it can add
    // records to the same image. With the default null the object has no constraint list.
    explicit ChainImage(std::vector<std::size_t> (*constraints)(Image&) = nullptr, bool enabled = false) {
        object = Object(4, "hair", enabled, 60);
        auto& w = this->w;
        const std::size_t particleSphere = Sphere("j1", 0.1f), chainSphere = Sphere("j0", 0.2f);
        const std::size_t gravity = w.Take(32);
        w.Ref(gravity + 8, w.Name("j2"));
        w.Byte(gravity + 12, 1);
        w.F32(gravity + 20, -1.0f), w.F32(gravity + 28, 1.0f);
        chain = w.Take(68);
        const std::size_t particles = w.Take(3 * 36);
        // Radius, wind scale and collision flags differ from particle to particle, so a wrong
        // record stride or a mixed-up index shows in the checks. Only particle 0 lists a sphere
        // and only particle 1 a force; the other lists are empty.
        for (int i = 0; i < 3; ++i) {
            const std::size_t p = particles + 36 * std::size_t(i);
            w.Ref(p, w.Name("j" + std::to_string(i)));
            w.RefList(p + 4, i == 0 ? std::vector<std::size_t>{particleSphere} : std::vector<std::size_t>{});
            w.RefList(p + 12, i == 1 ? std::vector<std::size_t>{gravity} : std::vector<std::size_t>{});
            w.F32(p + 20, 0.5f + float(i));
            w.F32(p + 24, 0.25f * float(i + 1));
            w.F32(p + 28, 0.75f);
            w.U32(p + 32, std::uint32_t(i + 1));
        }
        w.List(chain + 8, particles, 3);
        w.RefList(chain + 16, {chainSphere});
        // Four consecutive floats, 0.1 to 0.4, come back as gravity scale, link stiffness, damping
        // and stretch limit. As no two are equal, swapped fields would be noticed.
        for (int k = 0; k < 4; ++k) w.F32(chain + 24 + 4 * std::size_t(k), 0.1f * float(k + 1));
        w.F32(chain + 44, 0.5f);
        w.Byte(chain + 48, 1), w.Byte(chain + 49, 0), w.Byte(chain + 50, 4), w.Byte(chain + 51, 3);
        w.F32(chain + 52, 0.6f);
        // Two 32-byte options for three particles, so the last particle has none and must fall
        // back to its default parent.
        const std::size_t options = w.Take(64);
        w.F32(options, 1), w.F32(options + 4, 2), w.F32(options + 8, 3);
        w.U32(options + 12, 3);
        // 0xFFFF is read back as parent -1, which makes particle 0 a root. The second option
        // stores 0 in the same place and so hangs particle 1 from particle 0.
        w.U16(options + 16, 0xFFFF);
        w.F32(options + 20, 0.4f);
        const std::size_t pose = w.Take(28);
        // The float at 20 is the y of the rest direction that the test reads back as 1. The
        // capsule pose further down sets the float at 16 instead, which gives x.
        w.F32(pose + 12, 1.0f), w.F32(pose + 20, 1.0f);
        w.Ref(options + 24, pose);
        w.U16(options + 32 + 16, 0);
        w.U32(options + 32 + 12, 4);
        w.F32(options + 32 + 20, 0.3f);
        w.List(chain + 56, options, 2);
        const std::size_t bones = w.Take(8), bone = w.Take(52);
        w.U16(bone, 1);
        // These set the first vector to (1, 0, 0) and the second to (0, 1, 0). Their cross product
        // is (0, 0, 1), hence the expected axisZ.z of 1.
        w.F32(bone + 4, 1), w.F32(bone + 20, 1);
        for (int k = 0; k < 3; ++k) w.F32(bone + 28 + 4 * std::size_t(k), 0.5f), w.F32(bone + 40 + 4 * std::size_t(k), 9);
        w.List(bones, bone, 1);
        w.Ref(chain + 64, bones);
        w.List(object + 24, chain, 1);

        capsule = w.Take(112);
        // Capsule particles use a 64-byte stride, unlike the 36 bytes of the plain chain. They
        // start at joint j2, so both chains share that joint.
        const std::size_t cp = w.Take(2 * 64);
        for (int i = 0; i < 2; ++i) {
            const std::size_t p = cp + 64 * std::size_t(i);
            w.Ref(p, w.Name("j" + std::to_string(i + 2)));
            w.F32(p + 20, 0.05f);
            w.F32(p + 24, 0.5f), w.F32(p + 28, 1.5f), w.U32(p + 32, 9);
            w.F32(p + 36, 0.0f), w.F32(p + 40, 0.25f), w.F32(p + 44, 0.0f);
            w.Byte(p + 48, i == 1);
        }
        const std::size_t cpose = w.Take(28);
        w.F32(cpose + 12, 1.0f), w.F32(cpose + 16, 1.0f);
        // Only the first capsule particle refers to a pose; the capsule's rest axis is taken from
        // it.
        w.Ref(cp + 52, cpose);
        w.List(capsule + 8, cp, 2);
        const std::size_t seg = w.Take(36);
        // One segment from particle 0 to particle 1. Its radius 0.3 and extra length 0.2 are
        // lengths, so at the fixture's scale of 2 they come back as 0.6 and 0.4.
        w.U32(seg, 0), w.U32(seg + 4, 1), w.F32(seg + 8, 0.3f), w.U32(seg + 12, 1), w.F32(seg + 16, 0.2f);
        w.Byte(seg + 20, 7);
        w.F32(seg + 24, 0.9f);
        w.List(capsule + 16, seg, 1);
        w.U32(capsule + 24, 1);
        for (int k = 0; k < 5; ++k) w.F32(capsule + 36 + 4 * std::size_t(k), 0.01f * float(k + 1));
        w.Byte(capsule + 56, 0), w.Byte(capsule + 57, 1), w.Byte(capsule + 58, 3), w.Byte(capsule + 59, 1);
        w.F32(capsule + 60, 0.06f), w.F32(capsule + 64, 0.07f);
        const std::size_t pairs = w.Take(4);
        w.U16(pairs, 0), w.U16(pairs + 2, 1);
        // The list count is the number of indices, not of pairs: two 16-bit entries describe the
        // single pair (0, 1).
        w.List(capsule + 68, pairs, 2);
        const std::size_t cbone = w.Take(52);
        w.U16(cbone, 0);
        w.F32(cbone + 4, 1), w.F32(cbone + 20, 1);
        w.List(capsule + 76, cbone, 1);
        w.List(object + 52, capsule, 1);

        const std::size_t wind = w.Take(72);
        w.Byte(wind + 12, 2);
        // Fourteen floats from offset 16 fill the record exactly to its end: 16 + 14 x 4 = 72.
        for (int k = 0; k < 14; ++k) w.F32(wind + 16 + 4 * std::size_t(k), 1.0f);
        w.RefList(object + 32, {wind});
        if (constraints) w.RefList(object + 40, constraints(*this));
        // Zero here tests the lower bound: GetCountValue must then report 1.
        w.Byte(object + 48, 0);
        Finish();
    }
};

class ChainTest : public HostTest {
protected:
    // The joint proxy and the scale are set before Load because the chains are built during it,
    // from both. The cast relies on object 0 being of kind 4, the only object in a ChainImage. The
    // returned chain belongs to instance and must not be deleted or used after instance is reset.
    Ctl::ChainInstance* Load(ChainImage& image) {
        instance = std::make_unique<Ctl::PhysicsInstance>(host.get());
        instance->SetJointProxy(&skeleton);
        instance->SetScale(2.0f);
        EXPECT_TRUE(instance->Load(image.w.bytes.data(), image.w.bytes.size(), nullptr));
        return static_cast<Ctl::ChainInstance*>(instance->GetObjectInstance(0));
    }
    // The instance was created on the host, so it goes first, before the base fixture tears down.
    void TearDown() override {
        instance.reset();
        HostTest::TearDown();
    }
    // Declared before instance, and so destroyed after it: the instance holds a pointer to this
    // skeleton.
    CountingSkeleton skeleton;
    std::unique_ptr<Ctl::PhysicsInstance> instance;
};

// Lengths such as radii, link lengths and rest lengths come back doubled by the scale of 2, while
// factors, limits and pose offsets come back as written. A change to the builder must keep each
// value on its side of that line.
TEST_F(ChainTest, EveryRecordValueReachesItsChainOperationScaled) {
    ChainImage image;
    Ctl::ChainInstance* chain = Load(image);
    ASSERT_NE(nullptr, chain);
    EXPECT_EQ(4, chain->GetKind());
    EXPECT_EQ(1, chain->GetCountValue());  // 0 is kept as 1
    ASSERT_EQ(2u, chain->GetChainObjects().Size());
    auto* c = static_cast<Cloth::ChainObject*>(chain->GetChainObjects()[0]);
    ASSERT_EQ(Cloth::kChainObjectKind, c->GetKind());
    EXPECT_EQ(4, c->GetIterationCount());
    EXPECT_FLOAT_EQ(0.1f, c->GetGravityScale());
    EXPECT_FLOAT_EQ(0.2f, c->GetLinkStiffness());
    EXPECT_FLOAT_EQ(0.3f, c->GetDamping());
    EXPECT_FLOAT_EQ(0.4f, c->GetStretchLimit());
    EXPECT_FLOAT_EQ(0.5f, c->GetHorizontalFactor());
    EXPECT_FLOAT_EQ(0.6f, c->GetMaxSpeed());
    EXPECT_EQ(Cloth::kChainStretchLimit | Cloth::kChainContinuousCollision | Cloth::kChainKeepVelocity,
              c->Header()->chainFlags);
    for (int i = 0; i < 3; ++i) {
        SCOPED_TRACE(i);
        const Cloth::ChainParticle* p = c->Particle(i);
        EXPECT_FLOAT_EQ(0.25f * float(i + 1), p->windScale);
        EXPECT_FLOAT_EQ(0.75f, p->forceScale);
        EXPECT_EQ(std::uint32_t(i + 1), p->collisionFlags);
        // The written radii 0.5, 1.5 and 2.5 become 1, 3 and 5.
        EXPECT_FLOAT_EQ(2.0f * (0.5f + float(i)), p->radius);
    }
    // Options: position, switch, limit (scaled) and pose for particle 0; the shorter list
    // leaves particle 2 hanging from particle 1.
    EXPECT_EQ(-1, c->GetParent(0));
    EXPECT_EQ(0, c->GetParent(1));
    EXPECT_EQ(1, c->GetParent(2));
    const Vector offset = c->GetPoseOffset(0);
    EXPECT_EQ(Vector(1, 2, 3, 1).x, offset.x);
    EXPECT_EQ(3.0f, offset.z);
    EXPECT_TRUE(c->IsOperatorFlag(0));
    EXPECT_FALSE(c->IsOperatorFlag(1));
    EXPECT_FLOAT_EQ(0.6f, c->GetLinkLength(1));
    EXPECT_TRUE(c->Particle(1)->flags & Cloth::kParticleKeepLength);
    EXPECT_FALSE(c->Particle(0)->flags & Cloth::kParticleKeepLength);
    EXPECT_FALSE(c->Particle(2)->flags & Cloth::kParticleKeepLength);
    EXPECT_EQ(1u, c->GetBinding(0)->flags & 1u);
    EXPECT_FLOAT_EQ(1.0f, c->GetRestDirection(0).y);
    ASSERT_EQ(1, c->GetAngleLimitCount());
    EXPECT_EQ(1, c->GetAngleLimit(0)->particle);
    EXPECT_FLOAT_EQ(1.0f, c->GetAngleLimit(0)->axisZ.z);  // V1 x V2
    EXPECT_FLOAT_EQ(0.5f, c->GetAngleLimit(0)->limits.y);
    EXPECT_FLOAT_EQ(9.0f, c->GetAngleLimit(0)->extra.x);
    // Collisions: the particle's on particle 0, the chain's on every particle.
    ASSERT_EQ(2u, c->GetCollisions().Size());
    // The order matters: the particle's own sphere is added before the chain-wide one, which is
    // marked by particle -1.
    EXPECT_EQ(0, c->GetCollisions()[0].particle);
    EXPECT_EQ(-1, c->GetCollisions()[1].particle);
    ASSERT_NE(nullptr, c->GetOperator());

    auto* k = static_cast<Cloth::CapsuleChainObject*>(chain->GetChainObjects()[1]);
    ASSERT_EQ(Cloth::kCapsuleChainObjectKind, k->GetKind());
    EXPECT_EQ(3, k->GetIterationCount());
    const Cloth::CapsuleChainHeader* h = k->Header();
    EXPECT_FLOAT_EQ(0.01f, h->gravityScale);
    EXPECT_FLOAT_EQ(0.02f, h->linkStiffness);
    EXPECT_FLOAT_EQ(0.03f, h->damping);
    EXPECT_FLOAT_EQ(0.04f, h->stretchLimit);
    EXPECT_FLOAT_EQ(0.05f, h->horizontalFactor);
    EXPECT_FLOAT_EQ(0.06f, h->maxSpeed);
    EXPECT_FLOAT_EQ(0.07f, h->pairStiffness);
    // The debug drawing bit is masked out, so the check does not depend on it; all other bits must
    // match exactly.
    EXPECT_EQ(Cloth::kCapsuleChainLinkSprings | Cloth::kCapsuleChainContinuousCollision,
              h->flags & ~Cloth::kCapsuleChainDebugDraw);
    EXPECT_EQ(0, k->GetLinkStart(0));
    EXPECT_EQ(1, k->GetLinkEnd(0));
    EXPECT_FLOAT_EQ(0.6f, k->GetLinkRadius(0));
    EXPECT_FLOAT_EQ(0.4f, k->GetLinkExtraLength(0));
    EXPECT_TRUE(k->HasLinkNoStretchLimit(0));
    EXPECT_TRUE(k->IsLinkNeighbour(0));
    EXPECT_FLOAT_EQ(1.8f, k->GetLinkRestLength(0));
    EXPECT_FLOAT_EQ(1.0f, k->GetCapsuleRestAxis(0).x);  // the pose of the segment's first particle
    EXPECT_EQ(0, k->GetPairA(0));
    EXPECT_EQ(1, k->GetPairB(0));
    EXPECT_FLOAT_EQ(1.5f, k->GetForceScale(1));
    EXPECT_FLOAT_EQ(0.5f, k->GetWindScale(0));
    EXPECT_EQ(9u, k->GetCollisionFlags(1));
    EXPECT_FLOAT_EQ(0.1f, k->GetRadius(0));
    EXPECT_FLOAT_EQ(0.25f, k->GetPoseOffset(1).y);
    EXPECT_EQ(0, k->GetAngleLimit(0)->particle);
    ASSERT_NE(nullptr, k->GetOperator());

    // Forces: the particle's gravity, the wind for every chain and the default gravity.
    EXPECT_EQ(3u, chain->GetGroup().Forces().Size());
    EXPECT_EQ(2u, chain->GetOperators().Size());
    EXPECT_EQ(3u, c->GetForces().Size());  // particle gravity, wind, default gravity
    EXPECT_EQ(2u, k->GetForces().Size());
}

TEST_F(ChainTest, HostFlagSixWithholdsTheDefaultGravity) {
    // Has to be set before Load, since the default gravity is added while the chain is built. The
    // particle gravity and the wind remain, which makes two.
    host->SetFlags(Ctl::PhysicsHost::kFlagNoDefaultGravity);
    ChainImage image;
    Ctl::ChainInstance* chain = Load(image);
    ASSERT_NE(nullptr, chain);
    EXPECT_EQ(2u, chain->GetGroup().Forces().Size());
    host->SetFlags(0);
}

// Writes one valid pin, spring and nail, then records that must be turned away: an unknown type, a
// chain index and a particle index out of range, and an empty type.
std::vector<std::size_t> Constraints(Image& image) {
    auto& w = image.w;
    std::vector<std::size_t> out;
    // Pins (type 1) and nails (type 3) share this 40-byte layout. For the nail, 0.2 at offset 32
    // is a length and returns as 0.4 after scaling; 0.3 at offset 36 is a stiffness and stays 0.3.
    auto pinOrNail = [&](std::uint16_t type, std::uint16_t chain, std::uint16_t particle) {
        const std::size_t c = w.Take(40);
        w.U16(c + 8, type), w.U16(c + 12, chain), w.U16(c + 14, particle);
        w.Ref(c + 16, w.Name("j0"));
        w.F32(c + 24, 0.1f);
        w.F32(c + 32, 0.2f), w.F32(c + 36, 0.3f);
        out.push_back(c);
    };
    pinOrNail(1, 0, 2);
    const std::size_t spring = w.Take(28);
    // Joins particle 0 of chain 0 to particle 1 of chain 1. Capsule chains are numbered after the
    // plain ones, so chain 1 is the capsule chain.
    w.U16(spring + 8, 2), w.U16(spring + 12, 0), w.U16(spring + 14, 0), w.U16(spring + 16, 1), w.U16(spring + 18, 1);
    w.F32(spring + 20, 0.5f), w.F32(spring + 24, 0.7f);
    out.push_back(spring);
    pinOrNail(3, 1, 0);
    const std::size_t unknown = w.Take(12);
    w.U16(unknown + 8, 4);
    out.push_back(unknown);
    pinOrNail(1, 7, 0);  // chain 7 of two
    pinOrNail(3, 0, 3);  // particle 3 of three
    const std::size_t none = w.Take(12);
    out.push_back(none);  // type 0 is skipped quietly
    return out;
}

TEST_F(ChainTest, ConstraintsAreCountedThenFilledAndStrayOnesReported) {
    ChainImage image(&Constraints);
    Ctl::ChainInstance* chain = Load(image);
    ASSERT_NE(nullptr, chain);
    const auto& containers = chain->GetGroup().Containers();
    // Containers are ordered by kind, not by record: the spring was written before the nail but
    // comes last. The count of one in each shows that no place was kept for the refused records.
    ASSERT_EQ(3u, containers.Size());  // pins, nails, springs: one each
    for (std::size_t i = 0; i < 3; ++i) EXPECT_EQ(1, containers[i]->GetCount());
    Cloth::IObject* object;
    int particle;
    static_cast<Cloth::PinConstraint*>(containers[0]->GetConstraint(0))->GetAttachment(object, particle);
    EXPECT_EQ(chain->GetChainObjects()[0], object);
    EXPECT_EQ(2, particle);
    auto* nail = static_cast<Cloth::NailConstraint*>(containers[1]->GetConstraint(0));
    nail->GetAttachment(object, particle);
    EXPECT_EQ(chain->GetChainObjects()[1], object);
    EXPECT_FLOAT_EQ(0.4f, nail->GetRestLength());
    EXPECT_FLOAT_EQ(0.3f, nail->GetStiffness());
    auto* spring = static_cast<Cloth::SpringConstraint*>(containers[2]->GetConstraint(0));
    Cloth::IObject* second;
    int secondParticle;
    spring->GetAttachment(object, particle, second, secondParticle);
    EXPECT_EQ(chain->GetChainObjects()[0], object);
    EXPECT_EQ(chain->GetChainObjects()[1], second);
    EXPECT_EQ(1, secondParticle);
    EXPECT_FLOAT_EQ(1.0f, spring->GetRestLength());
    EXPECT_FLOAT_EQ(0.7f, spring->GetStiffness());
    EXPECT_TRUE(Said("ChainInstance: Unknown constraint type(4) found"));
    EXPECT_TRUE(Said("chain 7 particle 0 outside the 2 chains built"));
    EXPECT_TRUE(Said("chain 0 particle 3 outside the 2 chains built"));
    // The joints the chain uses, in order: chain shape, particles with their shapes and
    // forces, the capsule chain's particles, the object force, the pin and nail joints.
    std::int16_t joints[32];
    const std::int32_t n = chain->GetJointIndices(joints, 0);
    // In order: chain sphere 1; particle 0 with its sphere 1, 2; particle 1 with its gravity 2, 3;
    // particle 2 3; capsule particles 3, 4; the wind, which names no joint, -1. The last four 1s
    // are the pin and nail records, and the two with stray indices are listed as well.
    const std::vector<std::int16_t> expected = {1, 1, 2, 2, 3, 3, 3, 4, -1, 1, 1, 1, 1};
    ASSERT_EQ(std::int32_t(expected.size()), n);
    EXPECT_EQ(expected, std::vector<std::int16_t>(joints, joints + n));
    // With a null buffer the same count is returned, so a caller can ask for the size first.
    EXPECT_EQ(n, chain->GetJointIndices(nullptr, 0));
}

TEST_F(ChainTest, WithoutAProxyInitializeSaysSoAndBuildsNothing) {
    // Built directly rather than through Load, which would set a proxy.
    Ctl::ChainInstance chain(nullptr, host->GetClothManagerA(), nullptr);
    ChainImage image;
    chain.Initialize(image.w.bytes.data() + image.object, nullptr);
    EXPECT_TRUE(Said("チェインを初期化しようとしましたが、JointProxyが設定されていません。\n"));
    EXPECT_EQ(0u, chain.GetChainObjects().Size());
    EXPECT_EQ(0u, chain.GetGroup().Forces().Size());
}

TEST_F(ChainTest, DisablingKeepsSimulatingUntilItsBlendEnds) {
    ChainImage image(nullptr, true);
    Ctl::ChainInstance* chain = Load(image);
    ASSERT_NE(nullptr, chain);
    EXPECT_TRUE(chain->IsLive());
    chain->Disable(0.5f, 1);
    EXPECT_TRUE(chain->IsSimulating());
    // At a thirtieth of a second, 0.5 s is 15 steps, so 14 leave the blend unfinished. Two more
    // follow instead of one, because fifteen rounded steps may add up to slightly less than 0.5.
    for (int i = 0; i < 14; ++i) chain->AdvanceTime(1.0f / 30);
    EXPECT_TRUE(chain->IsSimulating());
    chain->AdvanceTime(1.0f / 30);
    chain->AdvanceTime(1.0f / 30);
    EXPECT_FALSE(chain->IsSimulating());
    chain->Enable(0.0f, 1);
    EXPECT_TRUE(chain->IsSimulating());
    chain->Disable(0.0f, 1);
    EXPECT_FALSE(chain->IsSimulating());
    // Output likewise.
    chain->EnableOutput(0.0f, 1);
    chain->DisableOutput(0.2f, 1);
    EXPECT_TRUE(chain->IsOutput());
    chain->DisableOutput(0.0f, 1);
    EXPECT_FALSE(chain->IsOutput());
}

TEST_F(ChainTest, HostFlagZeroFreezesEvenTheBlendClock) {
    ChainImage image(nullptr, true);
    Ctl::ChainInstance* chain = Load(image);
    ASSERT_NE(nullptr, chain);
    chain->Disable(1.0f, 1);
    // Set after Disable, so a blend is pending and a clock that still ran would show up. The
    // unchanged commit count shows that no pose was written either.
    host->SetFlags(Ctl::PhysicsHost::kFlagFreezeChains);
    const int commits = skeleton.commits;
    chain->AdvanceTime(0.5f);
    EXPECT_EQ(0.0f, chain->GetElapsed());
    EXPECT_EQ(commits, skeleton.commits);
    host->SetFlags(0);
    chain->AdvanceTime(0.5f);
    EXPECT_FLOAT_EQ(0.5f, chain->GetElapsed());
}

TEST_F(ChainTest, APrerollRunsWholeStepsAndSettlesUntilReleased) {
    ChainImage image(nullptr, true);
    Ctl::ChainInstance* chain = Load(image);
    ASSERT_NE(nullptr, chain);
    chain->RequestPreroll(0.1f, 1);
    EXPECT_TRUE(chain->IsSettling());
    const int commits = skeleton.commits;
    // The request is served here: 0.1 s makes three steps of 1/30, with a single save of the
    // animated joints ahead of them.
    instance->StepRange(0, 1, 1.0f / 30);
    // Three pre-roll steps (each restoring the animated joints and committing), then the
    // step asked for does nothing: the chain is settled. StepRange commits once at its end.
    EXPECT_EQ(1, skeleton.saves);
    EXPECT_EQ(3, skeleton.restores);
    EXPECT_EQ(commits + 3 + 1, skeleton.commits);
    EXPECT_FALSE(chain->IsSettling());
    EXPECT_TRUE(chain->IsSettled());
    instance->StepRange(0, 1, 1.0f / 30);
    // A settled chain adds no commit of its own, so only StepRange's closing one is counted: 4 + 1
    // = 5. After the release the chain commits again, which adds two and gives 7.
    EXPECT_EQ(commits + 5, skeleton.commits);
    instance->ReleaseChains();
    EXPECT_EQ(1, skeleton.discards);
    EXPECT_FALSE(chain->IsSettled());
    instance->StepRange(0, 1, 1.0f / 30);
    EXPECT_EQ(commits + 7, skeleton.commits);
    // A second-mode request does not replace a pending first-mode one.
    chain->RequestPreroll(0.1f, 1);
    chain->RequestPreroll(0.2f, 2);
    // The bits above the low four hold the request's mode, which must still be 1.
    EXPECT_EQ(1, chain->GetRequest() >> 4);
}

TEST_F(ChainTest, WindDrawsNewOscillatorsOnlyOutsideARequest) {
    ChainImage image(nullptr, true);
    Ctl::ChainInstance* chain = Load(image);
    ASSERT_NE(nullptr, chain);
    // The strength comes first, followed by base and span pairs for frequency A, amplitude A,
    // frequency B and amplitude B. Zero spans take the randomness out, so the drawn values can be
    // compared exactly.
    const float params[9] = {0.5f, 1.0f, 0.0f, 2.0f, 0.0f, 3.0f, 0.0f, 4.0f, 0.0f};
    Vector before;
    chain->GetChainObjects()[0]->GetParticlePosition(&before, 0);
    chain->ApplyWind(Vector(1, 0, 0, 0), params, 1.0f, 1.0f, 0);
    const auto& w = chain->GetWindChannel(0);
    // Every phase started at 2 pi, so each oscillator drew: frequency and amplitude are the
    // parameter bases (the random spans are 0).
    for (int j = 0; j < 4; ++j) {
        EXPECT_EQ(1.0f, w.frequencyA[j]);
        EXPECT_EQ(2.0f, w.amplitudeA[j]);
        EXPECT_EQ(3.0f, w.frequencyB[j]);
        EXPECT_EQ(4.0f, w.amplitudeB[j]);
        EXPECT_EQ(0.0f, w.phaseA[j]);
    }
    EXPECT_EQ(0.5f, w.strength);
    EXPECT_EQ(1.0f, w.direction.x);
    // With phases 0 each chain object moves by strength x a x b along d.
    Vector after;
    chain->GetChainObjects()[0]->GetParticlePosition(&after, 0);
    // The shift is strength 0.5 times wind scale 0.25, or 0.125 along x.
    EXPECT_FLOAT_EQ(before.x + 0.5f * 0.25f, after.x);  // times particle 0's wind scale
    // A zero direction changes nothing.
    chain->ApplyWind(Vector(0, 0, 0, 0), params, 1.0f, 1.0f, 0);
    EXPECT_EQ(0.0f, chain->GetWindChannel(0).phaseA[0]);
    instance->ReleaseChains();
    // Releasing the chains also clears the wind channel.
    EXPECT_EQ(0.0f, chain->GetWindChannel(0).strength);
}

}  // namespace

namespace {

TEST_F(ChainTest, UpdateRebuildsWithTheCurrentScaleAndKeepsTheEnabledState) {
    ChainImage image(nullptr, true);
    Ctl::ChainInstance* chain = Load(image);
    ASSERT_NE(nullptr, chain);
    instance->SetScale(3.0f);
    instance->UpdateObject(0, 1.0f / 30);
    ASSERT_EQ(2u, chain->GetChainObjects().Size());
    // The objects are fetched again because the update replaced them; the chain instance itself
    // stays the same. The radius is now 0.5 x 3 = 1.5, not the 1 it had at the loading scale of 2.
    auto* c = static_cast<Cloth::ChainObject*>(chain->GetChainObjects()[0]);
    EXPECT_FLOAT_EQ(1.5f, c->Particle(0)->radius);
    EXPECT_TRUE(chain->IsEnabled());
    EXPECT_TRUE(chain->IsSimulating());
}

TEST_F(ChainTest, DebugDrawingFollowsTheSelectionTable) {
    ChainImage image(nullptr, true);
    Ctl::ChainInstance* chain = Load(image);
    ASSERT_NE(nullptr, chain);
    chain->DebugDraw();  // no renderer: nothing
    phytest::RecordingRenderer renderer;
    Varn::Kiva::Engine::Kinet::SetDebugRenderer(&renderer);
    chain->DebugDraw();
    EXPECT_FALSE(renderer.calls.empty());
    Ctl::ChainDebugSelection& selection = Ctl::GetChainDebugSelection();
    // The selection is shared beyond this test, so a copy is kept and put back at the end. The
    // renderer is a local object, and its registration must likewise be cleared before it goes out
    // of scope.
    const Ctl::ChainDebugSelection saved = selection;
    selection.collisions = selection.forces = selection.constraints = selection.objects = 0;
    renderer.calls.clear();
    chain->DebugDraw();
    EXPECT_TRUE(renderer.calls.empty());
    selection = saved;
    Varn::Kiva::Engine::Kinet::SetDebugRenderer(nullptr);
}

}  // namespace
