// Cloth chains: the shared rotation helpers, the joint cone limit, groups and managers, the
// chain step, constraints, forces and the envelope operator over the skeleton double.
#include <cmath>
#include <cstring>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include <Kiva/Engine/Kinet/Base/Misc/KinetMath.h>
#include <Kiva/Engine/Kinet/ClothDynamics/ChainEnvelopeOperator.h>
#include <Kiva/Engine/Kinet/ClothDynamics/ChainObject.h>
#include <Kiva/Engine/Kinet/ClothDynamics/ClothConstraints.h>
#include <Kiva/Engine/Kinet/ClothDynamics/ClothForces.h>
#include <Kiva/Engine/Kinet/ClothDynamics/ClothGroup.h>
#include <Kiva/Engine/Kinet/ClothDynamics/ConeLimit.h>

#include "ClothTestSupport.h"
#include "PhyTestSupport.h"
#include "SkeletonDouble.h"

namespace {

using namespace phytest;
namespace CD = Varn::Kiva::Engine::Kinet::ClothDynamics;

constexpr float kPi = 3.14159265f;

Matrix44 Identity() {
    Matrix44 m;
    m.setIdentity();
    return m;
}

// Row 0 crossed with row 1, dotted with row 2: +1 for a proper rotation and -1 when the matrix
// mirrors, which a check of mapped directions alone would not show.
float Det3(const Matrix44& m) {
    const Vector c = K::Cross3(m.row[0], m.row[1]);
    return K::Dot3(c, m.row[2]);
}

// Compares x, y and z and ignores w, so a test that cares about w, such as the nlerp one, has to
// check it separately.
void ExpectNear(const Vector& a, const Vector& b, float tol = 1e-5f) {
    EXPECT_NEAR(a.x, b.x, tol);
    EXPECT_NEAR(a.y, b.y, tol);
    EXPECT_NEAR(a.z, b.z, tol);
}

class ClothTest : public LibraryTest {
protected:
    // Lines the library printed (the text of each three-part message).
    int PrintedLines() const {
        // Messages arrive in threes, and an incomplete group at the end is not counted: 5 messages
        // give 1. Writing the bound as i + 2 < size() also keeps an empty list from underflowing
        // the unsigned size.
        int n = 0;
        for (std::size_t i = 0; i + 2 < handler.messages.size(); i += 3) ++n;
        return n;
    }
};

// ---- shared helpers ----

TEST(KinetMathTest, RotationBetweenTurnsFromOntoToWithoutReflection) {
    // A right angle, two exactly opposite pairs, an identical pair and an oblique pair. For the
    // opposite pairs the cross product of the two vectors is zero, so it cannot supply the
    // rotation axis.
    struct Case {
        Vector from, to;
    } cases[] = {
        {{1, 0, 0, 0}, {0, 1, 0, 0}},
        {{1, 0, 0, 0}, {-1, 0, 0, 0}},
        {{0, 1, 0, 0}, {0, -1, 0, 0}},
        {{0, 0, 1, 0}, {0, 0, 1, 0}},
        {{0.6f, 0.8f, 0, 0}, {0, 0.6f, 0.8f, 0}},
    };
    for (const Case& c : cases) {
        Matrix44 m;
        K::RotationBetween(m, c.from, c.to);
        // A reflection can also carry from onto to, so the determinant is checked beside the
        // mapped direction.
        EXPECT_NEAR(Det3(m), 1.0f, 1e-5f);
        Vector out;
        m.transformDirection(out, c.from);
        ExpectNear(out, c.to);
    }
    Matrix44 m;
    // A zero vector has no direction to turn from, and the result must be the identity rather than
    // NaN.
    K::RotationBetween(m, Vector(), Vector(1, 0, 0, 0));
    ExpectNear(m.row[0], Vector(1, 0, 0, 0));
    ExpectNear(m.row[1], Vector(0, 1, 0, 0));
    ExpectNear(m.row[2], Vector(0, 0, 1, 0));
}

TEST(KinetMathTest, WrapAngleAndNlerp) {
    // The ends of the range wrap too: an angle of exactly plus or minus pi comes out with the
    // opposite sign. Beyond them one full turn is taken off, so 4.0 becomes about -2.283.
    EXPECT_FLOAT_EQ(K::WrapAngle(3.14159274f), -3.14159274f);
    EXPECT_FLOAT_EQ(K::WrapAngle(-3.14159274f), 3.14159274f);
    EXPECT_NEAR(K::WrapAngle(4.0f), 4.0f - 6.28318548f, 1e-6f);
    EXPECT_FLOAT_EQ(K::WrapAngle(1.0f), 1.0f);

    // p has length 2, so getting a unit quaternion back at t = 0 proves that the result is
    // normalised. qn lies just in the opposite hemisphere from the identity, with a dot product of
    // -0.01.
    const Vector p(0, 0, 0, 2), q(0, 1, 0, 0), qn(0, -1, 0, -0.01f);
    Vector out;
    K::kinetNlerpQuaternion(out, p, q, 0.0f);
    ExpectNear(out, Vector(0, 0, 0, 1));
    EXPECT_NEAR(out.w, 1.0f, 1e-6f);
    K::kinetNlerpQuaternion(out, p, q, 1.0f);
    ExpectNear(out, q);
    K::kinetNlerpQuaternion(out, Vector(0, 0, 0, 1), qn, 1.0f);
    // Guards the test's own input: if this dot product were not negative, the sign flip expected
    // on the next line would not be exercised.
    EXPECT_LT(K::Dot4(Vector(0, 0, 0, 1), qn), 0.0f);
    ExpectNear(out, Vector(0, 1, 0, 0), 1e-3f);  // -q normalised
}

TEST(KinetMathTest, QuaternionRoundTripAllBranches) {
    const Vector axes[] = {{1, 0, 0, 0}, {0, 1, 0, 0}, {0, 0, 1, 0}, {0.6f, 0, 0.8f, 0}};
    // The trace of a rotation is 1 + 2cos(angle): about 2.91 at 0.3, 0.17 at 2.0 and -1.0 at 3.1.
    // The last angle takes the conversion away from a positive trace, and the different axes then
    // change which diagonal element is largest.
    for (const Vector& axis : axes)
        for (float angle : {0.3f, 2.0f, 3.1f}) {
            Matrix44 m, back;
            K::RotationAboutAxis(m, axis, angle);
            K::RotationFromQuaternion(back, K::QuaternionFromRotation(m));
            // Matrices are compared instead of quaternions because q and -q stand for the same
            // rotation.
            for (int r = 0; r < 3; ++r) ExpectNear(back.row[r], m.row[r], 1e-4f);
        }
}

// ---- cone limit ----

TEST(ConeLimitTest, Table) {
    CD::LinkAngleLimit limit{};
    limit.axisX = Vector(0, 0, 1, 0);  // rest axis
    limit.axisY = Vector(1, 0, 0, 0);  // h
    limit.axisZ = Vector(0, 1, 0, 0);  // m
    // limits.y is the cosine of the widest angle allowed from the rest axis, here 0.866 for 30
    // degrees. A point straight along h has cosine 0, below that, so it gets pulled back; a point
    // on the rest axis has cosine 1 and stays.
    limit.limits = Vector(0, std::cos(kPi / 6), -1.0f, 0);
    const Matrix44 rows = Identity();
    const Vector pivot(0, 0, 0, 1);

    // At the pivot and on the rest axis: unchanged.
    ExpectNear(CD::ApplyConeLimit(limit, rows, pivot, pivot), pivot);
    ExpectNear(CD::ApplyConeLimit(limit, rows, pivot, Vector(0, 0, 2, 1)), Vector(0, 0, 2, 1));
    // Straight along h: back to 30 degrees from the rest axis, same distance.
    const Vector r = CD::ApplyConeLimit(limit, rows, pivot, Vector(2, 0, 0, 1));
    // The correction turns the point about the pivot without shortening it: (2, 0, 0) ends near
    // (1, 0, 1.732), still 2 away.
    EXPECT_NEAR(std::sqrt(r.x * r.x + r.y * r.y + r.z * r.z), 2.0f, 1e-4f);
    EXPECT_NEAR(std::atan2(r.x, r.z), kPi / 6, 1e-4f);
    // Behind the pivot with non-negative limits: to the front.
    CD::LinkAngleLimit both = limit;
    both.limits = Vector(0, 0.9f, 0.9f, 0);
    // The point is about 1.01 from the pivot with z = -1, so a z above 0.5 means it has crossed
    // over to the side of the rest axis.
    const Vector behind = CD::ApplyConeLimit(both, rows, pivot, Vector(0.1f, 0.1f, -1, 1));
    EXPECT_GT(behind.z, 0.5f);
    // Both corrections with D^2 + H^2 > 1: M is 0, the result in the plane of the side axes.
    both.limits = Vector(0, 0.5f, 0.5f, 0);
    const Vector side = CD::ApplyConeLimit(both, rows, pivot, Vector(0.1f, 0.1f, -1, 1));
    EXPECT_NEAR(side.z, 0.0f, 1e-6f);
    EXPECT_GT(side.x, 0.0f);
}

// ---- groups and managers ----

struct Recorder {
    // Shared log of the recording doubles below. They hold it by reference and some write to it
    // while being destroyed, so a test declares it before the group that owns them; locals are
    // destroyed in reverse order.
    std::vector<std::string> events;
};

// A force that logs its clock advances and its own destruction, which shows both when the group
// drives it and when it is deleted.
class RecordingForce : public CD::IForce {
public:
    RecordingForce(Recorder& r, const char* name) : IForce(CD::kWindKind), r_(r), name_(name) {}
    ~RecordingForce() override { r_.events.push_back(std::string("delete ") + name_); }
    float GetStrength() const override { return 1; }
    void SetStrength(float) override {}
    // std::to_string prints a float with six decimals, which is why the expected text reads
    // "advance a 0.500000".
    void Advance(float t) override { r_.events.push_back(std::string("advance ") + name_ + " " + std::to_string(t)); }
    void DebugDraw() override {}
    Recorder& r_;
    const char* name_;
};

// A constraint that logs its group solve under an id. r starts null and SolveGroup dereferences
// it, so it has to be set before anything solves the constraint.
class RecordingConstraint : public CD::IConstraint {
public:
    RecordingConstraint() : IConstraint(CD::kSpringKind) {}
    void Release() override {}
    void SolveGroup() override { r->events.push_back("solve " + std::to_string(id)); }
    void Solve(CD::IObject*) override {}
    void SetDebugDraw(bool on) override { debug = on; }
    bool IsDebugDraw() const override { return debug; }
    void Update() override {}
    void Translate(const Vector&) override {}
    void Reset() override {}
    void DebugDraw() override {}
    Recorder* r = nullptr;
    int id = 0;
    // On by default, so a constraint shows up in debug reports until a test turns it off.
    bool debug = true;
};

// Hands out constraints stored inside itself, with ids counting up from base, so the order of
// solving can be read from the log.
class RecordingContainer : public CD::IConstContainer {
public:
    RecordingContainer(Recorder& r, int count, int base) : r_(r), count_(count) {
        // The array holds four items, so count must not exceed 4.
        for (int i = 0; i < count; ++i) items_[i].r = &r, items_[i].id = base + i;
    }
    void Release() override { r_.events.push_back("release container"); }
    CD::IConstraint* GetConstraint(int i) override { return &items_[i]; }
    int GetCount() const override { return count_; }
    Recorder& r_;
    int count_;
    RecordingConstraint items_[4];
};

class RecordingObject : public CD::ChainObject {
public:
    // kind_ is overwritten after the base constructor has run, which lets a real chain pose as
    // another kind of object.
    RecordingObject(Recorder& r, std::uint32_t kind) : ChainObject(1, 0), r_(r) { kind_ = kind; }
    void Release() override {
        // Logged first, then passed on to the chain's own Release so that it still does its work.
        r_.events.push_back("release object");
        ChainObject::Release();
    }
    Recorder& r_;
};

class RecordingOperator : public CD::IOperator {
public:
    explicit RecordingOperator(Recorder& r) : r_(r) {}
    void Release() override { r_.events.push_back("release operator"); }
    int GetKind() const override { return 0; }
    bool IsEnabled() const override { return true; }
    void SetEnabled(bool) override {}
    Recorder& r_;
};

TEST_F(ClothTest, GroupPrepareRunsForcesThenGroupSolvesAndClearKeepsOrder) {
    Recorder rec;
    auto* group = new CD::ClothGroup();
    // Reaches the forces as the amount by which their clocks advance: 0.5 in the log below.
    group->timeRatio = 0.5f;
    ASSERT_TRUE(group->AddForce(new RecordingForce(rec, "a")));
    ASSERT_TRUE(group->AddConstraintContainer(new RecordingContainer(rec, 2, 10)));
    ASSERT_TRUE(group->AddConstraintContainer(new RecordingContainer(rec, 1, 20)));
    ASSERT_TRUE(group->AddObject(new RecordingObject(rec, CD::kChainObjectKind)));
    ASSERT_TRUE(group->AddOperator(new RecordingOperator(rec)));
    group->PrepareStep();
    // Forces advance before any constraint solves, and the containers follow in the order they
    // were added, each from its first constraint to its last.
    EXPECT_EQ(rec.events, (std::vector<std::string>{"advance a 0.500000", "solve 10", "solve 11", "solve 20"}));
    rec.events.clear();
    delete group;
    // Containers go before objects. That order matters because a pin detaches itself from its
    // chain when it is destroyed, so the chain must still exist at that point.
    EXPECT_EQ(rec.events, (std::vector<std::string>{"release container", "release container", "release object",
                                                    "delete a", "release operator"}));
}

TEST_F(ClothTest, ListsGrowByHalfToMultiplesOfFourAndRemoveKeepsOrder) {
    Recorder rec;
    CD::ClothGroup group;
    std::vector<RecordingForce*> forces;
    // Each growth adds half the capacity and rounds up to a multiple of four: 4 + 2 = 6 gives 8, 8
    // + 4 gives 12, and 12 + 6 = 18 gives 20. Adds 1, 5, 9 and 13 are the ones that find the list
    // full.
    const std::size_t expected[] = {4, 8, 12, 20};
    int check = 0;
    for (int i = 1; i <= 13; ++i) {
        forces.push_back(new RecordingForce(rec, "f"));
        ASSERT_TRUE(group.AddForce(forces.back()));
        if (i == 1 || i == 5 || i == 9 || i == 13) {
            EXPECT_EQ(group.Forces().Capacity(), expected[check]);
            ++check;
        }
    }
    EXPECT_TRUE(group.RemoveForce(forces[3]));
    // A second removal finds nothing and returns false. The pointer is still valid here because
    // the force is deleted only at the end of the test.
    EXPECT_FALSE(group.RemoveForce(forces[3]));
    // The later entries close up by one place instead of the last one being moved into the gap.
    EXPECT_EQ(group.Forces()[3], forces[4]);
    // Removing a force hands it back to the caller; those still in the list go with the group.
    delete forces[3];
}

TEST_F(ClothTest, AnAddTheAllocatorRefusesIsReportedAndNotOwned) {
    Recorder rec;
    CD::ClothGroup group;
    // Built before the allocator starts refusing, so that the refusal falls on the add.
    auto* force = new RecordingForce(rec, "f");
    allocator.refuse = true;
    EXPECT_FALSE(group.AddForce(force));
    allocator.refuse = false;
    EXPECT_EQ(group.Forces().Size(), 0u);
    EXPECT_EQ(PrintedLines(), 1);
    // After a failed add the caller still owns the force. Had the group kept it as well, it would
    // be deleted twice.
    delete force;
}

TEST_F(ClothTest, StepObjectsByKindOffsetAndWeight) {
    SkeletonDouble skeleton;
    skeleton.AddJoint("root", -1, Vector(0, 0, 0, 1));
    Recorder rec;
    CD::ClothGroup group;
    auto* chain = new CD::ChainObject(1, 0);
    auto* other = new RecordingObject(rec, 7);
    const char* names[] = {"root"};
    // The operator is registered twice for different reasons: SetOperator links it to the chain,
    // while AddOperator makes the group its owner.
    auto* op = new CD::ChainEnvelopeOperator(chain, names, 1, &skeleton, true, true);
    chain->SetOperator(op);
    ASSERT_TRUE(group.AddObject(chain));
    ASSERT_TRUE(group.AddObject(other));
    ASSERT_TRUE(group.AddOperator(op));
    // With no iterations the step does not consume the accumulator, so what StepObjects added can
    // be read afterwards.
    chain->SetIterationCount(0);
    group.StepObjects(Vector(1, 2, 3, 0), false, 0.0f, false);
    EXPECT_FLOAT_EQ(chain->Particle(0)->accumulator.y, 0.0f);  // force scale 0 at construction
    // The offset is multiplied by the particle's force scale. The first call therefore added
    // nothing, and the 2.0 below comes from the second call alone.
    chain->SetForceScale(0, 1.0f);
    group.StepObjects(Vector(1, 2, 3, 0), false, 0.0f, false);
    EXPECT_FLOAT_EQ(chain->Particle(0)->accumulator.y, 2.0f);
    EXPECT_FLOAT_EQ(other->Particle(0)->accumulator.y, 0.0f);  // other kinds are skipped
    EXPECT_FLOAT_EQ(op->GetWeight(), 1.0f);                     // no operator without applyOperator
    // With applyOperator set, the weight argument is passed to the operator and replaces its
    // initial 1.
    group.StepObjects(Vector(), true, 0.0f, false);
    EXPECT_FLOAT_EQ(op->GetWeight(), 0.0f);
    // A negative weight must not reach the operator as -1; it reads 0 afterwards.
    group.StepObjects(Vector(), true, -1.0f, false);
    EXPECT_FLOAT_EQ(op->GetWeight(), 0.0f);
}

// Writes each report as text into a list owned by the test, so the list can be compared as a
// whole.
class CountingSink : public CD::IClothDebugSink {
public:
    explicit CountingSink(std::vector<std::string>& out) : out_(out) {}
    void ReportCollision(CD::ICollision*) override { out_.push_back("collision"); }
    void ReportConstraint(CD::IConstraint* c) override {
        // The cast holds because the constraints in the test that uses this sink are all
        // RecordingConstraint objects.
        out_.push_back("constraint " + std::to_string(static_cast<RecordingConstraint*>(c)->id));
    }
    void ReportObject(CD::IObject*) override { out_.push_back("object"); }
    std::vector<std::string>& out_;
};

TEST_F(ClothTest, ManagerReportsInOrderOnlyWithASink) {
    Recorder rec;
    std::vector<std::string> report;
    auto* manager = new CD::ClothManager();
    auto* group = new CD::ClothGroup();
    ASSERT_TRUE(manager->AddGroup(group));
    auto* shared = new RecordingConstraint();
    // The manager steps later in this test, so the log has to be set even though only the debug
    // report is compared.
    shared->r = &rec, shared->id = 1;
    ASSERT_TRUE(manager->AddConstraint(shared));
    ASSERT_TRUE(group->AddObject(new RecordingObject(rec, CD::kChainObjectKind)));
    auto* container = new RecordingContainer(rec, 2, 30);
    // Id 31 is switched off and must be missing from the report, while its neighbour, id 30,
    // stays.
    container->items_[1].debug = false;
    ASSERT_TRUE(group->AddConstraintContainer(container));
    manager->ReportDebug();
    EXPECT_TRUE(report.empty());
    manager->SetDebugSink(new CountingSink(report));
    manager->ReportDebug();
    // The manager's own constraints come first, then the group's objects, then the constraints in
    // the group's containers.
    EXPECT_EQ(report, (std::vector<std::string>{"constraint 1", "object", "constraint 30"}));
    manager->Step();
    delete manager;
}

// ---- chain step ----

// A straight chain along -y from the origin, links of length 1, particle 0 pinned by flag.
CD::ChainObject* MakeChain(int n) {
    // The caller owns the result and has to call Release before deleting it. Force scales start at
    // 0, so they are raised to 1 here; otherwise forces would not act on the particles.
    auto* chain = new CD::ChainObject(n, 0);
    for (int i = 0; i < n; ++i) {
        // Particle 0 gets -1, which means no parent; each other particle hangs from the one before
        // it.
        chain->SetParent(i, i - 1);
        chain->SetForceScale(i, 1.0f);
        chain->ResetParticle(i, Vector(0, -float(i), 0, 1));
    }
    return chain;
}

TEST_F(ClothTest, FreshBlockHeaderDefaults) {
    CD::ChainObject chain(3, 2);
    const CD::ChainHeader& h = *chain.Header();
    // The block is a 64-byte header, then 144 bytes per particle, then 96 per angle limit, then
    // the bindings. For 3 particles and 2 limits the offsets are 64, 496 and 688.
    EXPECT_EQ(h.particleOffset, 64u);
    EXPECT_EQ(h.angleLimitOffset, 64u + 144 * 3);
    EXPECT_EQ(h.bindingOffset, 64u + 144 * 3 + 96 * 2);
    EXPECT_FLOAT_EQ(h.gravityScale, 0.35f);
    EXPECT_EQ(h.chainFlags, 3u);
    EXPECT_EQ(chain.GetIterationCount(), 1);
    // The iteration count shares its 32-bit word with the top four bits. Setting -2 must leave
    // those bits as they are, and reading it back must restore the sign from the lower bits.
    chain.Header()->iterations |= 0xA0000000u;
    chain.SetIterationCount(-2);
    EXPECT_EQ(chain.GetIterationCount(), -2);
    EXPECT_EQ(chain.Header()->iterations >> 28, 0xAu);
}

TEST_F(ClothTest, FreshParticleIntegratesWithRisingMobility) {
    CD::ChainObject chain(1, 0);
    chain.SetForceScale(0, 1.0f);
    // Removes velocity carried between iterations, so the distance covered is simply the sum of
    // the separate pushes.
    chain.SetDamping(1.0f);  // no carried velocity
    chain.SetIterationCount(5);
    // One push per iteration: a constant force through an external force record.
    CD::ExForce push(Vector(1, 0, 0, 0));
    ASSERT_TRUE(chain.AttachForce(&push, -1));
    chain.Step(nullptr, 1.0f);
    // Steps of 0, 0.3, 0.6, 0.9, 1.0.
    EXPECT_NEAR(chain.Particle(0)->position.x, 2.8f, 1e-5f);
}

TEST_F(ClothTest, TimeRatioZeroMovesNothingAndZeroesVelocity) {
    CD::ChainObject* chain = MakeChain(3);
    chain->SetMaxSpeed(1.0f);
    // Together with gravity this gives the step something to move. At time ratio 0 the positions
    // must stay and this velocity must come out as exactly 0, not NaN.
    chain->Particle(2)->velocity = Vector(1, 1, 1, 0);
    CD::GravityForce g(Vector(0, -1, 0, 0));
    chain->AttachForce(&g, -1);
    chain->Step(nullptr, 0.0f);
    for (int i = 0; i < 3; ++i) {
        ExpectNear(chain->Particle(i)->position, Vector(0, -float(i), 0, 1));
        ExpectNear(chain->Particle(i)->velocity, Vector());
    }
    chain->Release();
    delete chain;
}

TEST_F(ClothTest, GravityAddsScaledPushPerFreeParticle) {
    CD::ChainObject chain(2, 0);
    chain.SetForceScale(0, 1.0f), chain.SetForceScale(1, 1.0f);
    chain.Particle(1)->flags |= CD::kParticleFixed;
    // With link springs and the stretch limit off, gravity alone can move particle 0, so its
    // displacement can be compared with an exact number.
    chain.SetLinkSpringsOn(false);
    chain.SetStretchLimitOn(false);
    CD::GravityForce g(Vector(0, -1, 0, 0));
    ASSERT_TRUE(chain.AttachForce(&g, -1));
    chain.SetIterationCount(0);
    chain.Step(nullptr, 1.0f);  // no iteration: nothing moves
    EXPECT_FLOAT_EQ(chain.Particle(0)->accumulator.y, 0.0f);
    // A fresh particle has mobility 0 and would not move in its first iteration; 1 lets the whole
    // push through.
    chain.Particle(0)->mobility = 1.0f;
    chain.Particle(0)->gravityFactor = 1.0f;  // a fresh block's is 0 until the first integration
    chain.SetDamping(1.0f);
    chain.SetIterationCount(1);
    chain.Step(nullptr, 1.0f);
    // Direction -1 times the default gravity scale 0.35, with strength, force scale, mobility and
    // gravity factor all 1. Particle 1 has the fixed flag and stays.
    EXPECT_NEAR(chain.Particle(0)->position.y, -0.35f, 1e-6f);
    EXPECT_FLOAT_EQ(chain.Particle(1)->position.y, 0.0f);
}

TEST_F(ClothTest, VelocityDampingWithHorizontalFactor) {
    struct Case {
        Vector velocity, move, expected;
    } cases[] = {
        // Speeding up: 0.6 of x and z, 0.3 of y.
        {{0, 0, 0, 0}, {1, 1, 1, 0}, {0.6f, 0.3f, 0.6f, 0}},
        // Slowing down: 0.3 of everything.
        {{2, 2, 2, 0}, {-1, -1, -1, 0}, {0.3f, 0.3f, 0.3f, 0}},
    };
    // In both rows velocity plus move is 1 on every axis, so the expected numbers are the kept
    // share itself: 0.3, doubled to 0.6 on x and z by the horizontal factor of 2 when the particle
    // speeds up.
    for (const Case& c : cases) {
        CD::ChainObject chain(1, 0);
        chain.SetHorizontalFactor(2.0f);
        chain.Particle(0)->mobility = 1.0f;
        chain.Particle(0)->velocity = c.velocity;
        // The carried velocity goes into the accumulator and moves the particle; add the rest.
        chain.Particle(0)->accumulator = Vector(c.move.x - c.velocity.x, c.move.y - c.velocity.y,
                                                c.move.z - c.velocity.z, 0);
        chain.Step(nullptr, 1.0f);
        ExpectNear(chain.Particle(0)->velocity, c.expected);
    }
}

TEST_F(ClothTest, StretchLimitSkipsParticleZeroAndKeepsVelocityOnBitThree) {
    for (bool keep : {false, true}) {
        CD::ChainObject chain(2, 0);
        chain.SetParent(0, 1);  // particle 0 never takes the limit, even with a parent
        chain.SetParent(1, 0);
        chain.SetLinkSpringsOn(false);
        chain.Particle(0)->linkLength = 1.0f;
        chain.Particle(1)->linkLength = 1.0f;
        // Current and previous positions are set alike, so the particles start without any motion
        // of their own.
        chain.Particle(0)->position = chain.Particle(0)->previousPosition = Vector(0, 0, 0, 1);
        chain.Particle(1)->position = chain.Particle(1)->previousPosition = Vector(0, -3, 0, 1);
        if (keep) chain.Header()->chainFlags |= CD::kChainKeepVelocity;
        chain.SetDamping(1.0f);
        chain.Step(nullptr, 1.0f);
        // The particle starts 3 away on a link of length 1 and is brought back to 1.2 times the
        // link length. Particle 0 is just as far from its parent and does not move.
        EXPECT_NEAR(chain.Particle(1)->position.y, -1.2f, 1e-5f);
        EXPECT_FLOAT_EQ(chain.Particle(0)->position.y, 0.0f);
    }
}

// Counts the two calls separately, because updating a collision and colliding with it run at
// different rates.
class CountingCollision : public CD::ICollision {
public:
    CountingCollision() : ICollision(0) {}
    void Update() override { ++updates; }
    void CollideParticles(CD::IObject*, int) override { ++collides; }
    int updates = 0, collides = 0;
};

TEST_F(ClothTest, CollisionEntryOutsideTheChainNeverRuns) {
    CD::ChainObject chain(2, 0);
    CountingCollision inside, outside;
    chain.AttachCollision(&inside, -1);
    // Index 2 is one past the end of a two-particle chain.
    chain.AttachCollision(&outside, 2);
    chain.SetIterationCount(3);
    chain.Step(nullptr, 1.0f);
    EXPECT_EQ(inside.updates, 1);
    // Update runs once per step, but CollideParticles runs once per iteration. It takes the whole
    // chain in one call; a call per particle would give 6.
    EXPECT_EQ(inside.collides, 3);
    EXPECT_EQ(outside.collides, 0);
}

TEST_F(ClothTest, PinnedChainHangsStraightDownUnderDefaultGravity) {
    CD::ClothGroup group;
    auto* chain = new CD::ChainObject(8, 0);
    ASSERT_TRUE(group.AddObject(chain));
    for (int i = 0; i < 8; ++i) {
        chain->SetParent(i, i - 1);
        chain->SetForceScale(i, 1.0f);
        // The links are 0.5 long and lie along x, so the chain has to swing down a quarter turn
        // and settle.
        chain->ResetParticle(i, Vector(float(i) * 0.5f, 0, 0, 1));  // start out sideways
    }
    chain->SetIterationCount(4);
    auto* pins = CD::ConstContainer<CD::PinConstraint>::Create(1);
    ASSERT_NE(pins, nullptr);
    ASSERT_TRUE(group.AddConstraintContainer(pins));
    Vector anchor(0, 0, 0, 1);
    // Holds particle 0 at the origin. Without it the whole chain would fall and never hang.
    ASSERT_TRUE(pins->Get(0)->Attach(chain, 0, &anchor));
    auto* gravity = new CD::GravityForce(Vector(0, -1, 0, 0));
    ASSERT_TRUE(group.AddForce(gravity));
    // Both calls are needed: AddForce gives gravity to the group, and AttachForce makes it act on
    // this chain, with -1 standing for all particles.
    ASSERT_TRUE(chain->AttachForce(gravity, -1));
    // Enough steps for the sideways swing to die out before the positions are checked.
    for (int frame = 0; frame < 300; ++frame) group.Step();
    for (int i = 1; i < 8; ++i) {
        const Vector& a = chain->Particle(i - 1)->position;
        const Vector& b = chain->Particle(i)->position;
        const float len = std::sqrt((a.x - b.x) * (a.x - b.x) + (a.y - b.y) * (a.y - b.y) + (a.z - b.z) * (a.z - b.z));
        // A link may stretch to 1.2 times its length, so 0.6 here, plus a small tolerance.
        EXPECT_LE(len, 0.5f * 1.2f + 1e-4f);
        EXPECT_NEAR(b.x, 0.0f, 1e-3f);
        EXPECT_NEAR(b.z, 0.0f, 1e-3f);
        EXPECT_LT(b.y, a.y);
    }
}

// ---- constraints ----

TEST_F(ClothTest, PinOutsideTheChainFixesNothingAndAttachRefuses) {
    CD::ChainObject chain(3, 0);
    auto* pins = CD::ConstContainer<CD::PinConstraint>::Create(3);
    ASSERT_NE(pins, nullptr);
    // Valid indices are 0 to 2. A refused pin must not be entered in the chain's constraint list
    // either, since the chain would otherwise refer to a pin that was never attached.
    EXPECT_FALSE(pins->Get(0)->Attach(&chain, -1, nullptr));
    EXPECT_FALSE(pins->Get(1)->Attach(&chain, 3, nullptr));
    EXPECT_EQ(chain.GetConstraints().Size(), 0u);
    EXPECT_TRUE(pins->Get(2)->Attach(&chain, 1, nullptr));
    EXPECT_TRUE(chain.Particle(1)->flags & CD::kParticleFixed);
    EXPECT_EQ(chain.Particle(1)->collisionFlags & 1u, 1u);
    // The chain has to outlive the pins, because each pin reaches back into it to remove its
    // entry.
    delete pins;  // each pin detaches itself
    EXPECT_EQ(chain.GetConstraints().Size(), 0u);
}

TEST_F(ClothTest, NailSolvesAgainstCurrentThenPreviousPoint) {
    SkeletonDouble skeleton;
    skeleton.AddJoint("bone", -1, Vector(0, 0, 0, 1));
    CD::ChainObject chain(1, 0);
    auto* nails = CD::ConstContainer<CD::NailConstraint>::Create(1);
    CD::NailConstraint& nail = *nails->Get(0);
    ASSERT_TRUE(nail.Attach(&chain, 0, nullptr, 1.0f, 1.0f));
    nail.SetBone(&skeleton, "bone", Vector(0, 0, 0, 0));
    // The pull is measured from previousPosition; position itself is left alone and plays no part
    // in the expected value.
    chain.Particle(0)->previousPosition = Vector(0, -2, 0, 1);
    nail.Update();
    nail.Solve(&chain);
    // The first Update has no earlier point to keep, so the previous point equals the one just
    // made. The particle is 2 below it and is pulled up by 1.
    EXPECT_NEAR(chain.Particle(0)->accumulator.y, 1.0f, 1e-6f);  // pulled towards the point just made
    // Solve adds to the accumulator, so it is cleared to let the next value stand alone.
    chain.Particle(0)->accumulator = Vector();
    skeleton.joints[0].translation = Vector(0, -10, 0, 1);
    skeleton.joints[0].dirty = true;
    nail.Update();
    nail.Solve(&chain);
    // The second Update moved the new point to y = -10 but kept 0 as the previous one, and Solve
    // uses the previous one. Using the new point would pull the particle downwards.
    EXPECT_NEAR(chain.Particle(0)->accumulator.y, 1.0f, 1e-6f);  // still the previous point
    nail.Translate(Vector(5, 0, 0, 0));
    Vector point, particle;
    nail.GetEndpoints(point, particle);
    EXPECT_FLOAT_EQ(point.x, 5.0f);
    // Translate shifts the current point alone; it takes Reset to bring the previous point up to
    // it.
    EXPECT_FLOAT_EQ(nail.GetPreviousTarget().x, 0.0f);
    nail.Reset();
    EXPECT_FLOAT_EQ(nail.GetPreviousTarget().x, 5.0f);
    delete nails;
}

TEST_F(ClothTest, SpringBetweenObjectsActsWithinTheSameParticleDoesNothing) {
    CD::ChainObject a(4, 0), b(4, 0);
    a.Particle(3)->previousPosition = Vector(0, 0, 0, 1);
    b.Particle(3)->previousPosition = Vector(2, 0, 0, 1);
    auto* springs = CD::ConstContainer<CD::SpringConstraint>::Create(2);
    ASSERT_TRUE(springs->Get(0)->Attach(&a, 3, &b, 3, 1.0f, 0.5f));
    // Both ends on one particle give a separation of zero, which has no direction. Solving it must
    // leave the accumulator at 0 and not produce NaN.
    ASSERT_TRUE(springs->Get(1)->Attach(&a, 3, &a, 3, 1.0f, 0.5f));
    springs->Get(1)->SolveGroup();
    EXPECT_FLOAT_EQ(a.Particle(3)->accumulator.x, 0.0f);
    springs->Get(0)->SolveGroup();
    // Twice the rest length, stiffness 0.5: a quarter of the separation, each end towards the other.
    EXPECT_FLOAT_EQ(a.Particle(3)->accumulator.x, 0.5f);
    EXPECT_FLOAT_EQ(b.Particle(3)->accumulator.x, -0.5f);
    // Four particles make 3 the last valid index, so 4 is refused.
    EXPECT_FALSE(springs->Get(1)->Attach(&a, 4, &b, 0, 1.0f, 0.5f));
    delete springs;
}

// ---- forces ----

TEST_F(ClothTest, GravityWithoutBoneKeepsLocalDirectionAndStrengthScalesPush) {
    SkeletonDouble skeleton;
    // The quaternion (0, 0, 0.7071, 0.7071) is a quarter turn about z.
    skeleton.AddJoint("root", -1, Vector(3, 0, 0, 1), Vector(0, 0, 0.7071068f, 0.7071068f));
    CD::GravityForce g(Vector(0, -1, 0, 0));
    // Without a bone name there is nothing to follow, so the world direction stays equal to the
    // local one.
    g.SetBone(&skeleton, nullptr, Identity());
    g.UpdateFromBone();
    Vector w;
    g.GetWorldDirection(w);
    ExpectNear(w, Vector(0, -1, 0, 0));
    g.SetBone(&skeleton, "root", Identity());
    g.UpdateFromBone();
    g.GetWorldDirection(w);
    // A quarter turn about z carries -y onto the x axis. The absolute value leaves the sense of
    // rotation open.
    EXPECT_NEAR(std::fabs(w.x), 1.0f, 1e-5f);  // turned with the bone

    CD::ChainObject chain(1, 0);
    chain.SetForceScale(0, 1.0f);
    chain.Particle(0)->mobility = 1.0f;
    chain.Particle(0)->gravityFactor = 1.0f;
    chain.SetDamping(1.0f);
    CD::GravityForce strong(Vector(0, -1, 0, 0));
    strong.SetStrength(2.0f);
    chain.AttachForce(&strong, 0);
    chain.Step(nullptr, 1.0f);
    // Strength doubles the usual push: 2 times the gravity scale 0.35 is 0.7.
    EXPECT_NEAR(chain.Particle(0)->position.y, -0.7f, 1e-6f);
}

TEST_F(ClothTest, WindClockAndOscillationAndNoPushOnChains) {
    // Four values per axis in the order base, amplitude, period, phase, then one extra parameter.
    // Only x has an amplitude and a period here, both 1.
    CD::WindForce wind(0, 1, 1, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0);
    for (int i = 0; i < 45; ++i) wind.Advance(1.0f);
    EXPECT_FLOAT_EQ(wind.GetClock(), 45.0f);
    Vector v;
    wind.ComputeWind(v);
    // The clock counts degrees for a period of 1, so 45 advances of 1 give sin(45 degrees), about
    // 0.707.
    EXPECT_NEAR(v.x, std::sin(kPi / 4), 1e-5f);
    EXPECT_FLOAT_EQ(v.y, 0.0f);  // period 0: the phase alone

    CD::ChainObject chain(1, 0);
    chain.SetForceScale(0, 1.0f);
    chain.Particle(0)->mobility = 1.0f;
    chain.AttachForce(&wind, -1);
    chain.Step(nullptr, 1.0f);
    // Wind is attached to the whole chain and the particle is free to move, yet it stays: this
    // force type does not push chain particles.
    ExpectNear(chain.Particle(0)->position, Vector());
}

// A force record as the resource lays it out: name reference at 8, type byte at 12, body at 16.
std::vector<std::uint8_t> ForceRecord(std::uint8_t type, std::vector<float> body, const char* bone) {
    // The buffer starts zeroed, so a record without a bone keeps a name reference of 0.
    std::vector<std::uint8_t> r(16 + 4 * body.size(), 0);
    r[12] = type;
    std::memcpy(r.data() + 16, body.data(), 4 * body.size());
    if (bone) {
        // The reference is relative to its own field at byte 8, so it stays correct when the
        // buffer is moved. For the wind record with 14 floats the name starts at 16 + 56 = 72,
        // which is stored as 64. It must be taken before the name is appended.
        const std::int32_t rel = std::int32_t(r.size()) - 8;
        std::memcpy(r.data() + 8, &rel, 4);
        // The + 1 copies the terminating zero as well.
        r.insert(r.end(), bone, bone + std::strlen(bone) + 1);
    }
    return r;
}

TEST_F(ClothTest, ForceFactoryMakesTheThreeTypesAndNothingElse) {
    SkeletonDouble skeleton;
    skeleton.AddJoint("root", -1, Vector(0, 0, 0, 1));
    skeleton.AddJoint("spine", 0, Vector(0, 1, 0, 1), Vector(0, 0, 0.7071068f, 0.7071068f));
    // Three direction values followed by the strength, 2, which shows up as a world direction of
    // length 2.
    auto gravity = ForceRecord(1, {0, -1, 0, 2}, nullptr);
    auto wind = ForceRecord(2, {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 0.5f, 2}, "spine");
    auto push = ForceRecord(3, {1, 0, 0, 3}, "spine");
    auto other = ForceRecord(4, {1, 0, 0, 3}, nullptr);

    std::unique_ptr<CD::IForce> g(CD::CreateForce(&skeleton, gravity.data()));
    ASSERT_NE(g, nullptr);
    EXPECT_EQ(g->GetKind(), CD::kGravityKind);
    auto* gf = static_cast<CD::GravityForce*>(g.get());
    gf->UpdateFromBone();
    Vector v;
    gf->GetWorldDirection(v);
    ExpectNear(v, Vector(0, -2, 0, 0));

    std::unique_ptr<CD::IForce> w(CD::CreateForce(&skeleton, wind.data()));
    ASSERT_NE(w, nullptr);
    auto* wf = static_cast<CD::WindForce*>(w.get());
    EXPECT_EQ(w->GetKind(), CD::kWindKind);
    // The last float, 2, multiplies base and amplitude: base x is 1 * 2 and amplitude y is 6 * 2.
    // The period of z stays at 11, because strength changes how hard the wind blows and not its
    // rhythm.
    EXPECT_FLOAT_EQ(wf->GetBase(0), 2.0f);       // base and amplitude scaled
    EXPECT_FLOAT_EQ(wf->GetAmplitude(1), 12.0f);
    EXPECT_FLOAT_EQ(wf->GetPeriod(2), 11.0f);
    EXPECT_FLOAT_EQ(wf->GetExtraParameter(), 0.5f);

    std::unique_ptr<CD::IForce> x(CD::CreateForce(&skeleton, push.data()));
    ASSERT_NE(x, nullptr);
    auto* xf = static_cast<CD::ExForce*>(x.get());
    xf->UpdateFromBone();
    xf->GetWorldVector(v);
    // The push of 3 along x is turned onto y by the spine's quarter turn about z.
    EXPECT_NEAR(std::fabs(v.y), 3.0f, 1e-5f);  // turned by the spine

    // An unknown type gives null without printing anything. The single line counted at the end of
    // the test belongs to the refused allocation.
    EXPECT_EQ(CD::CreateForce(&skeleton, other.data()), nullptr);
    std::unique_ptr<CD::GravityForce> d(CD::CreateDefaultGravity(&skeleton));
    d->UpdateFromBone();
    d->GetWorldDirection(v);
    ExpectNear(v, Vector(0, -1, 0, 0));
    allocator.refuse = true;
    EXPECT_EQ(CD::CreateForce(&skeleton, gravity.data()), nullptr);
    allocator.refuse = false;
    EXPECT_EQ(PrintedLines(), 1);
}

// ---- index checks, one table ----

TEST_F(ClothTest, IndicesOutsideTheChainAreRefusedWithOneLine) {
    CD::ChainObject chain(2, 1);
    CD::LinkAngleLimit limit{};
    // The chain has particles 0 and 1 and one limit record, so this limit names a particle outside
    // it. It serves both limit cases: record 0 with a bad particle, and record 1, which does not
    // exist.
    limit.particle = 2;
    CD::ExForce force(Vector(1, 0, 0, 0));
    struct Case {
        const char* what;
        std::function<void()> call;
    } cases[] = {
        {"SetParent above", [&] { chain.SetParent(1, 2); }},
        {"SetParent itself", [&] { chain.SetParent(1, 1); }},
        {"SetParent below -1", [&] { chain.SetParent(0, -2); }},
        {"SetAngleLimit particle", [&] { chain.SetAngleLimit(0, limit); }},
        {"SetAngleLimit record", [&] { chain.SetAngleLimit(1, limit); }},
        {"SetRadius", [&] { chain.SetRadius(2, 1.0f); }},
        {"SetForceScale", [&] { chain.SetForceScale(-2, 1.0f); }},
        {"AddForce", [&] { chain.AddForce(Vector(1, 0, 0, 0), 2); }},
        {"AttachForce", [&] { EXPECT_FALSE(chain.AttachForce(&force, 5)); }},
        {"SetLinkLength", [&] { chain.SetLinkLength(9, 1.0f); }},
    };
    // The size of the whole block: a 64-byte header, 304 bytes for each of 2 particles (144 for
    // the particle record and 160 for its binding) and 96 for the limit, 768 in all.
    std::vector<std::uint8_t> before(64 + 304 * 2 + 96);
    std::memcpy(before.data(), chain.Header(), before.size());
    for (const Case& c : cases) {
        // Cleared for each case, so that every refused call has to print exactly one line of its
        // own.
        handler.messages.clear();
        c.call();
        EXPECT_EQ(PrintedLines(), 1) << c.what;
        // Compares the whole block, so a setter that writes part of its data before refusing is
        // caught too.
        EXPECT_EQ(std::memcmp(before.data(), chain.Header(), before.size()), 0) << c.what;
    }
}

// ---- allocation failure ----

TEST_F(ClothTest, FailingEachAllocationWhileBuildingLeavesNothingBehind) {
    SkeletonDouble skeleton;
    skeleton.AddJoint("a", -1, Vector(0, 0, 0, 1));
    skeleton.AddJoint("b", 0, Vector(0, -1, 0, 1));
    const char* names[] = {"a", "b"};
    // Round n makes the nth allocation fail. A round whose n is beyond the number of allocations
    // taken completes the build, which checks normal teardown in the same way.
    for (int n = 1; n <= 12; ++n) {
        allocator.failAt = n;
        allocator.taken = 0;
        handler.messages.clear();
        {
            CD::ClothGroup group;
            auto* chain = new CD::ChainObject(2, 0);
            // new can return null here, hence the test for it. A chain the group did not accept is
            // still ours, so it is released, deleted and cleared to skip the rest of the round.
            if (chain && !group.AddObject(chain)) chain->Release(), delete chain, chain = nullptr;
            if (chain) {
                chain->SetParent(1, 0);
                auto* op = new CD::ChainEnvelopeOperator(chain, names, 2, &skeleton, true, true);
                // The chain learns of the operator only after the group has taken it. In the other
                // order a failed add would leave the chain pointing at a deleted operator.
                if (op && group.AddOperator(op))
                    chain->SetOperator(op);
                else
                    delete op;
                PinPullAndStep(group, chain);
            }
        }
        allocator.failAt = 0;
        // Checked after the inner scope has closed, because the group frees what it owns in its
        // destructor.
        EXPECT_EQ(allocator.live.load(), 0) << n;
        EXPECT_LE(PrintedLines(), 1) << n;
    }
}

// ---- envelope operator ----

// A vertical chain of three joints hanging down the y axis, one particle per joint.
struct Rig {
    // The rig has no group, so it owns the chain and the operator itself and frees them by hand.
    SkeletonDouble skeleton;
    CD::ChainObject* chain = nullptr;
    CD::ChainEnvelopeOperator* op = nullptr;
    explicit Rig(int n = 3) {
        skeleton.AddJoint("root", -1, Vector(0, 0, 0, 1));
        std::vector<const char*> names;
        static const char* all[] = {"j0", "j1", "j2", "j3"};
        // n may be at most 4, the number of names in the table.
        for (int i = 0; i < n; ++i) {
            // The root is joint 0, so particle i belongs to joint i + 1, whose parent is joint i.
            // j0 sits on the root itself and each later joint hangs 1 below the one above.
            skeleton.AddJoint(all[i], i, Vector(0, i == 0 ? 0.0f : -1.0f, 0, 1));
            names.push_back(all[i]);
        }
        chain = new CD::ChainObject(n, 0);
        // Parents have to be in place before the operator is built, because its constructor reads
        // the chain to make the bindings.
        for (int i = 0; i < n; ++i) chain->SetParent(i, i - 1);
        op = new CD::ChainEnvelopeOperator(chain, names.data(), n, &skeleton, true, true);
        chain->SetOperator(op);
    }
    ~Rig() {
        delete op;
        chain->Release();
        delete chain;
    }
};

TEST_F(ClothTest, OperatorBindsRestFramesAndPlacesParticles) {
    Rig rig;
    for (int i = 0; i < 3; ++i) {
        const CD::ChainBinding& b = *rig.chain->GetBinding(i);
        EXPECT_EQ(b.joint, i + 1);
        ExpectNear(rig.chain->Particle(i)->position, Vector(0, -float(i), 0, 1));
    }
    ExpectNear(rig.chain->GetBinding(0)->restDirection, Vector(0, -1, 0, 0));
    EXPECT_EQ(rig.chain->GetBinding(1)->rigidLink, 1);
}

TEST_F(ClothTest, ApplyWritesRestRotationTimesSwingAndRefreshesOnce) {
    Rig rig;
    // Swing the second particle out to +x.
    rig.chain->Particle(1)->position = Vector(1, 0, 0, 1);
    rig.op->Apply(rig.chain, true);
    Matrix44 local;
    rig.skeleton.GetJointLocalMatrix(&local, 1);
    Vector d;
    local.transformDirection(d, Vector(0, -1, 0, 0));
    ExpectNear(d, Vector(1, 0, 0, 0), 1e-4f);
    // One refresh, starting at the chain's top joint, covers all the joints below it; refreshing
    // per joint would list more entries.
    EXPECT_EQ(rig.skeleton.refreshes, (std::vector<int>{1}));
    // A next particle on the rest direction: the identity swing.
    rig.chain->Particle(1)->position = Vector(0, -1, 0, 1);
    rig.chain->Particle(2)->position = Vector(0, -2, 0, 1);
    rig.op->Apply(rig.chain, false);
    rig.skeleton.GetJointLocalMatrix(&local, 2);
    ExpectNear(local.row[1], Vector(0, 1, 0, 0), 1e-4f);
}

TEST_F(ClothTest, ApplyDoesNothingWhenOffOrWeightlessOrEmpty) {
    Rig rig;
    rig.chain->Particle(1)->position = Vector(1, 0, 0, 1);
    rig.op->SetEnabled(false);
    rig.op->Apply(rig.chain, true);
    // Switched back on so that the next call is stopped by its zero weight alone. The weight is
    // restored in the same way before the empty chain is tried.
    rig.op->SetEnabled(true);
    rig.op->SetWeight(0.0f);
    rig.op->Apply(rig.chain, true);
    CD::ChainObject empty(0, 0);
    rig.op->SetWeight(1.0f);
    rig.op->Apply(&empty, true);
    EXPECT_EQ(rig.skeleton.writes, 0);
    EXPECT_TRUE(rig.skeleton.refreshes.empty());
}

TEST_F(ClothTest, LastParticleDrivesNoJointWithRigidJoints) {
    Rig rig(3);
    rig.op->Apply(rig.chain, false);
    // A joint is aimed at the next particle, and the last of the three has none, so two joints are
    // written.
    EXPECT_EQ(rig.skeleton.writes, 2);
    Rig single(1);
    single.op->Apply(single.chain, false);
    // A chain of one particle still writes its single joint, and the fixed flag stops even that,
    // so the count stays at 1.
    EXPECT_EQ(single.skeleton.writes, 1);
    single.chain->Particle(0)->flags |= CD::kParticleFixed;
    single.op->Apply(single.chain, false);
    EXPECT_EQ(single.skeleton.writes, 1);
}

// Joint j0 at the origin with j1 below it; particles 2.. are twist neighbours of particle 0.
struct TwistRig {
    SkeletonDouble skeleton;
    CD::ChainObject* chain = nullptr;
    CD::ChainEnvelopeOperator* op = nullptr;
    explicit TwistRig(int neighbours) {
        skeleton.AddJoint("root", -1, Vector(0, 0, 0, 1));
        skeleton.AddJoint("j0", 0, Vector(0, 0, 0, 1));
        skeleton.AddJoint("j1", 1, Vector(0, -1, 0, 1));
        // Particles 0 and 1 form the link that belongs to the joints; the others are there to
        // measure twist.
        const int n = 2 + neighbours;
        chain = new CD::ChainObject(n, 0);
        chain->SetParent(1, 0);
        std::vector<const char*> names = {"j0", "j1"};
        for (int k = 2; k < n; ++k) {
            chain->SetParent(k, 0);
            // Marks the particle as a twist neighbour. This and the parent must be set before the
            // operator's constructor collects the neighbours.
            chain->SetOperatorFlag(k, true);
            // Neighbours have no joint of their own, so their names are null, but the list still
            // needs one entry per particle.
            names.push_back(nullptr);
        }
        op = new CD::ChainEnvelopeOperator(chain, names.data(), n, &skeleton, true, true);
    }
    // Puts neighbour k at the angle about particle 0's rest direction (rest angles are 0).
    void Turn(int k, float angle) {
        const CD::ChainBinding& b = *chain->GetBinding(0);
        // A point on the unit circle spanned by the binding's two reference axes; angle 0 lies on
        // referenceX. No centre is added because particle 0 is at the origin.
        chain->Particle(k)->position =
            Vector(std::cos(angle) * b.referenceX.x + std::sin(angle) * b.referenceY.x,
                   std::cos(angle) * b.referenceX.y + std::sin(angle) * b.referenceY.y,
                   std::cos(angle) * b.referenceX.z + std::sin(angle) * b.referenceY.z, 1);
    }
    ~TwistRig() {
        delete op;
        chain->Release();
        delete chain;
    }
};

TEST_F(ClothTest, TwistFollowsTheCircularMeanOfTheNeighbours) {
    struct Case {
        float a, b;
        float row0x;  // x of the written rotation's row 0: -1 for a half turn, 1 for none
    } cases[] = {{3.1f, -3.1f, -1.0f}, {0.1f, -0.1f, 1.0f}};
    for (const Case& c : cases) {
        TwistRig rig(2);
        ASSERT_EQ(rig.chain->GetBinding(0)->neighbourCount, 2);
        rig.Turn(2, c.a);
        rig.Turn(3, c.b);
        rig.op->Apply(rig.chain, false);
        EXPECT_EQ(rig.skeleton.writes, 1);  // a particle followed by a neighbour drives nothing
        Matrix44 local;
        rig.skeleton.GetJointLocalMatrix(&local, 1);
        EXPECT_NEAR(local.row[0].x, c.row0x, 2e-3f);
        EXPECT_NEAR(local.row[1].y, 1.0f, 1e-4f);  // about the rest direction only
    }
    TwistRig five(5);
    // A binding holds at most four neighbours. Of particles 2 to 6 the first four are kept, so the
    // last slot holds 5 and particle 6 is left out.
    EXPECT_EQ(five.chain->GetBinding(0)->neighbourCount, 4);
    EXPECT_EQ(five.chain->GetBinding(0)->neighbours[3], 5);
}

TEST_F(ClothTest, AngleLimitedParticleMovesTheNextBackInsideInTheChainToo) {
    Rig rig(2);
    // The rig lends its skeleton here. The limit needs a chain built with room for one limit
    // record, which the rig's own chain lacks.
    CD::ChainObject limited(2, 1);
    limited.SetParent(1, 0);
    CD::LinkAngleLimit limit{};
    limit.particle = 0;
    limit.axisX = Vector(0, -1, 0, 0);
    limit.axisY = Vector(1, 0, 0, 0);
    limit.axisZ = Vector(0, 0, 1, 0);
    limit.limits = Vector(0, std::cos(kPi / 6), -1, 0);
    limited.SetAngleLimit(0, limit);
    const char* names[] = {"j0", "j1"};
    CD::ChainEnvelopeOperator op(&limited, names, 2, &rig.skeleton, true, true);
    limited.Particle(1)->position = Vector(1, 0, 0, 1);  // 90 degrees out
    // Apply also writes the corrected position back to the particle, so the simulation carries on
    // from inside the cone.
    op.Apply(&limited, false);
    const Vector& p = limited.Particle(1)->position;
    // The angle is measured from the rest axis -y towards +x: 90 degrees is reduced to the limit
    // of 30.
    EXPECT_NEAR(std::atan2(p.x, -p.y), kPi / 6, 1e-3f);
}

TEST_F(ClothTest, DebugDrawShowsPosePointsAndLinksOfVisibleParticles) {
    Rig rig(3);
    RecordingRenderer renderer;
    rig.chain->DebugDraw(&rig.skeleton);  // no renderer: nothing
    K::SetDebugRenderer(&renderer);
    rig.chain->SetParticleVisibility(2, false, false);
    rig.chain->SetParticleVisibility(1, true, true);
    rig.chain->Particle(1)->position = Vector(5, 5, 5, 1);  // the simulation is not what is drawn
    rig.chain->DebugDraw(&rig.skeleton);
    std::vector<std::string> kinds;
    for (const auto& c : renderer.calls) kinds.push_back(c.what);
    // The two visible particles each give a colour and a sphere, and the hidden one gives no
    // sphere.
    EXPECT_EQ(kinds, (std::vector<std::string>{"colour", "sphere", "colour", "sphere", "colour"}));
    ASSERT_EQ(renderer.calls.size(), 5u);
    EXPECT_EQ(renderer.calls[2].values, (std::vector<float>{1.0f, 1.0f, 1.0f, 0.7f}));  // highlighted
    // Element 13 is the y of the translation in the sphere's 4x4 matrix. It reads -1 from the
    // skeleton's pose, although the particle was moved to 5.
    EXPECT_FLOAT_EQ(renderer.calls[3].values[13], -1.0f);                            // joint j1's pose point
    rig.chain->SetDebugDraw(false);
    renderer.calls.clear();
    rig.chain->DebugDraw(&rig.skeleton);
    EXPECT_TRUE(renderer.calls.empty());
}

TEST_F(ClothTest, NaNParentFrameIsLoggedOncePerJoint) {
    Rig rig(2);
    // The NaN is put in the root, above the chain, so it reaches the chain's joints through their
    // parent frames.
    rig.skeleton.joints[0].rotation = Vector(NAN, 0, 0, 1);
    rig.skeleton.joints[0].dirty = true;
    rig.op->Apply(rig.chain, false);
    ASSERT_EQ(LogLines().size(), 1u);
    EXPECT_EQ(LogLines()[0].first, "######## NaN!!!!!!! @ joint world pose #########\n");
    EXPECT_EQ(LogLines()[0].second, 2);
}

}  // namespace
