// The IK instance over written PHB images: creation with its reports, blends on the fixed
// step, re-creation, joint lists, the record-indexed look-ups, refused images, and the foot
// placement and foot fixation kinds on a leg and a ray-cast double.
#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <string>
#include <vector>

#include <Kiva/Engine/Kinet/Base/Misc/KinetMath.h>
#include <Kiva/Engine/Kinet/Controller/IK/IKInstance.h>
#include <Kiva/Engine/Kinet/IKDynamics/FootIKObjects.h>
#include <Kiva/Engine/Kinet/IKDynamics/LookAtIKObject.h>
#include <Kiva/Engine/Kinet/IKDynamics/TwoJointIKObjects.h>
#include <Kiva/Engine/Kinet/IKDynamics/TwoJointSolver.h>

#include "IKTestSupport.h"
#include "InstanceTestSupport.h"

namespace {

using namespace iktest;
using Ctl::IK::IKInstance;
using IKD::FootFixationIKObject;
using IKD::FootPlacementIKObject;

constexpr float kStep = 1.0f / 30.0f;
// The fixed end of the report for a record kind that has no object; the resource and record names
// come before it.
const std::string kUnsupported = "はサポートされていません。";

// Each test writes an image, builds an instance over it with Make and steps it on the leg and ray
// doubles. The instance keeps pointing into the image, so the image has to be declared before the
// instance and so be destroyed after it.
class IKInstanceTest : public insttest::HostTest {
protected:
    void SetUp() override {
        HostTest::SetUp();
        // The physics instance is built on the host, so the base SetUp has to run first and
        // TearDown must release them in the opposite order.
        physics = std::make_unique<Ctl::PhysicsInstance>(host.get());
    }
    void TearDown() override {
        physics.reset();
        HostTest::TearDown();
    }
    std::unique_ptr<IKInstance> Make(IKImage& image, Ctl::IJointObjectProxy* joints) {
        // The check has to come before the record is used: it validates the image and also turns a
        // big-endian one into the byte order the instance reads.
        EXPECT_TRUE(image.Check());
        return std::unique_ptr<IKInstance>(
            new IKInstance(physics.get(), joints, nullptr, &raycast, image.Record(), nullptr));
    }
    FootPlacementIKObject* Foot(IKInstance& ik, std::int32_t record) {
        // The cast is unchecked, so the caller must pass the index of a foot placement record that
        // got its object.
        return static_cast<FootPlacementIKObject*>(ik.GetIKObject(record));
    }
    FootFixationIKObject* Fix(IKInstance& ik, std::int32_t record) {
        // As with Foot, the index must belong to a record of this kind that was set up.
        return static_cast<FootFixationIKObject*>(ik.GetIKObject(record));
    }

    std::unique_ptr<Ctl::PhysicsInstance> physics;
    RaycastDouble raycast;
    Leg leg;
};

std::size_t TwoJoint(phbtest::PhbWriter& w, const std::string& name, const char* a, const char* b, const char* c) {
    // The second argument is the kind stored in the record and the last its size in bytes. Record
    // kinds and object types are numbered apart: this kind 1 is reported as object type 8.
    const std::size_t o = phbtest::IKObjectHead(w, 1, name, 48);
    phbtest::JointRef(w, o + 12, a), phbtest::JointRef(w, o + 16, b), phbtest::JointRef(w, o + 20, c);
    return o;
}

// A nested entry (kind byte 0) with joint names at 12, 16 and 20.
std::size_t Entry(phbtest::PhbWriter& w, const char* a, const char* b = "", const char* c = "") {
    // Its 24 bytes end right behind the third joint reference, so nothing that a foot placement
    // record stores further on is there.
    const std::size_t e = phbtest::IKObjectHead(w, 0, "", 24);
    phbtest::JointRef(w, e + 12, a), phbtest::JointRef(w, e + 16, b), phbtest::JointRef(w, e + 20, c);
    return e;
}

// A leg entry of the hip kinds (a foot placement record) with joint names at 12, 16 and 20.
std::size_t LegEntry(phbtest::PhbWriter& w, const char* a, const char* b, const char* c) {
    phbtest::FootPlacementFields f;
    // The names go in by field, so a test may put any joint in any of them; the collection test
    // swaps hip and ankle to show the reading order.
    f.name = "", f.hip = a, f.knee = b, f.ankle = c;
    return phbtest::WriteFootPlacement(w, f);
}

// ---- Creation ----

TEST_F(IKInstanceTest, RecordsMakeTheirObjectsInRecordOrder) {
    IKImage image;
    image.Begin("legs");
    phbtest::FootPlacementFields left, right;
    left.name = "left", right.name = "right";
    phbtest::FootFixationFields fix;
    // Kind 3 has no object, so it is reported and leaves a gap in the record indices but not in
    // the object list.
    const std::size_t odd = phbtest::IKObjectHead(image.w, 3, "odd", 116);
    image.Finish({phbtest::WriteFootPlacement(image.w, left), odd, phbtest::WriteFootFixation(image.w, fix),
                  TwoJoint(image.w, "arm", "hip", "knee", "ankle"), phbtest::WriteFootPlacement(image.w, right)});
    auto ik = Make(image, &leg);
    EXPECT_TRUE(Said("物理Resource(legs)中のIKObject(odd)はサポートされていません。"));
    EXPECT_EQ(1, CountSaid(kUnsupported));
    // Five records give four objects. GetObjects is packed, while GetIKObject counts records, so
    // past the refused record 1 the two indices differ by one: record 4 is object 3.
    ASSERT_EQ(4u, ik->GetObjects().Size());
    EXPECT_EQ(ik->GetIKObject(0), ik->GetObjects()[0]);
    EXPECT_EQ(ik->GetIKObject(2), ik->GetObjects()[1]);
    EXPECT_EQ(ik->GetIKObject(3), ik->GetObjects()[2]);
    EXPECT_EQ(ik->GetIKObject(4), ik->GetObjects()[3]);
    // Pools are per object type and filled in record order, so the second foot placement, record
    // 4, sits in element 1.
    EXPECT_EQ(ik->GetPools().Get(IKD::kFootPlacementType, 1), ik->GetIKObject(4));
    EXPECT_EQ(ik->GetPools().Get(IKD::kTwoJointType, 0), ik->GetIKObject(3));
    // One object type per record index, with -1 for the refused record.
    const std::int32_t types[] = {4, -1, 5, 8, 4};
    for (int i = 0; i < 5; ++i) EXPECT_EQ(types[i], ik->GetIKObjectType(i)) << i;
    EXPECT_EQ(5, ik->GetIKObjectCount());
    EXPECT_EQ(4, ik->FindIKObject("right"));
    EXPECT_EQ(-1, ik->FindIKObject("nobody"));
    EXPECT_EQ(1u, ik->GetPools().GetCount(IKD::kTwoJointType));
    EXPECT_EQ(1u, ik->GetPools().GetSize(IKD::kTwoJointType));
    EXPECT_EQ(0u, ik->GetPools().GetSize(IKD::kLookAtType));
    EXPECT_FALSE(ik->IsLive());
    EXPECT_FALSE(ik->IsEnabled());
    for (std::size_t i = 0; i < ik->GetObjects().Size(); ++i) EXPECT_EQ(&leg, ik->GetObjects()[i]->GetJoints());
}

TEST_F(IKInstanceTest, WithoutJointProxyEveryRecordFailsAndTakesItsElement) {
    IKImage image;
    image.Begin();
    image.Finish({phbtest::WriteFootPlacement(image.w, {}), phbtest::WriteFootFixation(image.w, {}),
                  phbtest::WriteFootPlacement(image.w, {})});
    // Without joints the set-up of all three objects fails, and each failure is reported under its
    // kind's name.
    auto ik = Make(image, nullptr);
    EXPECT_EQ(2, CountSaid("FootPlacementIKObject初期化に失敗"));
    EXPECT_EQ(1, CountSaid("FootFixationIKObject初期化に失敗"));
    EXPECT_EQ(0u, ik->GetObjects().Size());
    // The failed objects keep their pool elements, so the pool shows 2 while the object list is
    // empty.
    EXPECT_EQ(2u, ik->GetPools().GetSize(IKD::kFootPlacementType));
    EXPECT_EQ(nullptr, ik->GetIKObject(0));
    ik->Enable(0, 1);
    ik->AdvanceTime(kStep);  // nothing to step, nothing breaks
}

TEST_F(IKInstanceTest, EmptyIKRecordAndMissingRecord) {
    IKImage image;
    image.Begin();
    image.Finish({});
    auto ik = Make(image, &leg);
    EXPECT_EQ(0, ik->GetIKObjectCount());
    EXPECT_EQ(-1, ik->FindIKObject("foot"));
    EXPECT_EQ(0, ik->CollectJoints(nullptr, 0));
    // An instance without any IK record must answer like one whose list is empty, and a rebuild
    // must not read through the null record.
    IKInstance none(physics.get(), &leg, nullptr, &raycast, nullptr, nullptr);
    EXPECT_EQ(0, none.GetIKObjectCount());
    EXPECT_EQ(0, none.CollectJoints(nullptr, 0));
    EXPECT_EQ(-1, none.FindIKObject("foot"));
    none.Update(0);
}

// Look-ups by record index, zero entries and pools that cannot be had.
TEST_F(IKInstanceTest, RecordIndicesReachOnlyTheirOwnObjects) {
    IKImage image;
    image.Begin("legs");
    // The 0 in the list is a record without an offset and kind 5 has no object. Both keep their
    // index, so the fixation is record 3 although it is the second object.
    image.Finish({phbtest::WriteFootPlacement(image.w, {}), 0, phbtest::IKObjectHead(image.w, 5, "five", 116),
                  phbtest::WriteFootFixation(image.w, {})});
    auto ik = Make(image, &leg);
    EXPECT_TRUE(Said("IK object record 1 of legs is empty"));
    EXPECT_EQ(1u, ik->GetPools().GetSize(IKD::kFootPlacementType));
    EXPECT_EQ(1u, ik->GetPools().GetSize(IKD::kFootFixationType));
    const std::int32_t count = ik->GetIKObjectCount();
    EXPECT_EQ(4, count);
    // Indices before and after the list, the empty record 1, the refused record 2 and the smallest
    // int. The last is written as a difference because 2147483648 does not fit an int.
    const std::int32_t absent[] = {-1, count, count + 100, 1, 2, -2147483647 - 1};
    for (std::int32_t i : absent) {
        EXPECT_EQ(nullptr, ik->GetIKObject(i)) << i;
        EXPECT_EQ(-1, ik->GetIKObjectType(i)) << i;
    }
    EXPECT_EQ(IKD::kFootFixationType, ik->GetIKObjectType(3));
    EXPECT_EQ(ik->GetObjects()[1], ik->GetIKObject(3));
}

TEST_F(IKInstanceTest, APoolThatCannotBeHadFailsEveryRecordOfItsKind) {
    struct Case {
        int failAt;
        const char* failing;
        int failures;
        std::size_t live;
    };
    // The foot placement pool is allocated first, then the foot fixation pool.
    const Case cases[] = {{1, "FootPlacementIKObject初期化に失敗", 2, 1}, {2, "FootFixationIKObject初期化に失敗", 1, 2}};
    for (const Case& c : cases) {
        // CountSaid runs over the collected messages, so those of the case before must go.
        handler.messages.clear();
        IKImage image;
        image.Begin();
        image.Finish({phbtest::WriteFootPlacement(image.w, {}), phbtest::WriteFootFixation(image.w, {}),
                      phbtest::WriteFootPlacement(image.w, {})});
        ASSERT_TRUE(image.Check());
        // Counting starts again here, after the image is written, so that 1 and 2 name the pools
        // and not allocations made earlier.
        allocator.taken = 0;
        allocator.failAt = c.failAt;
        {
            IKInstance ik(physics.get(), &leg, nullptr, &raycast, image.Record(), nullptr);
            // Allocation has to work again before the rebuild at the end of the block, which may
            // allocate too.
            allocator.failAt = 0;
            EXPECT_EQ(c.failures, CountSaid(c.failing)) << c.failAt;
            EXPECT_EQ(c.live, ik.GetObjects().Size());
            ik.Enable(0, 1);
            for (int i = 0; i < 3; ++i) ik.AdvanceTime(kStep);
            ik.Update(0);
        }
    }
}

// ---- Blends on the fixed step ----

class IKBlendTest : public IKInstanceTest {
protected:
    void SetUp() override {
        IKInstanceTest::SetUp();
        image.Begin();
        // The ground lies at the height of the resting ankle, within reach of the placement's ray.
        raycast.Ground(-1.0f);
        image.Finish({phbtest::WriteFootPlacement(image.w, {}), phbtest::WriteFootFixation(image.w, {})});
        ik = Make(image, &leg);
    }
    void TearDown() override {
        // The instance refers to the physics instance, so it goes first.
        ik.reset();
        IKInstanceTest::TearDown();
    }
    IKImage image;
    std::unique_ptr<IKInstance> ik;
};

TEST_F(IKBlendTest, InstantDisableStopsEveryObjectInTheCall) {
    ik->Enable(0, 1);
    EXPECT_TRUE(ik->IsLive());
    EXPECT_FLOAT_EQ(1.0f, ik->GetWeight());
    ik->AdvanceTime(kStep);
    // A blend time of 0 must take full effect in the call itself: no step lies between this and
    // the checks.
    ik->Disable(0, 1);
    EXPECT_FALSE(ik->IsLive());
    EXPECT_FLOAT_EQ(0.0f, ik->GetWeight());
    EXPECT_TRUE(ik->GetIKObject(0)->IsIdle());
    EXPECT_TRUE(ik->GetIKObject(1)->IsIdle());
}

TEST_F(IKBlendTest, BlendOutKeepsLegsRunningUntilTheWeightReachesZero) {
    ik->Enable(0, 1);
    ik->AdvanceTime(kStep);
    ik->Disable(0.5f, 1);
    int steps = 0;
    // 0.5 s at 30 steps a second makes 15 steps. The bound of 40 ends the loop if the weight never
    // reaches zero.
    while (ik->IsLive() && steps < 40) {
        // The objects must go on running during the blend-out, since stopping them early would
        // make the leg jump; they are idle once the weight is 0.
        EXPECT_FALSE(ik->GetIKObject(0)->IsIdle()) << steps;
        ik->AdvanceTime(kStep);
        ++steps;
    }
    EXPECT_EQ(15, steps);
    EXPECT_FLOAT_EQ(0.0f, ik->GetWeight());
    EXPECT_TRUE(ik->GetIKObject(0)->IsIdle());
    EXPECT_TRUE(ik->GetIKObject(1)->IsIdle());
    EXPECT_FLOAT_EQ(0.0f, ik->GetIKObject(0)->GetInstanceWeight());
}

TEST_F(IKBlendTest, EnableWhileRunningDoesNotActivateAgain) {
    ik->Enable(0, 1);
    ik->AdvanceTime(kStep);
    ik->AdvanceTime(kStep);
    FootFixationIKObject* fix = Fix(*ik, 1);
    // The first step finds the joints and the second captures the ankle, so two steps are needed
    // before it is fixed.
    ASSERT_TRUE(fix->IsFixed());
    ik->Enable(0.2f, 1);
    EXPECT_TRUE(fix->IsFixed());  // Activate would have asked for a new capture
    ik->Disable(0.5f, 1);
    ik->Enable(0.2f, 1);  // still blending out: running but not enabled, so activated again
    EXPECT_FALSE(fix->IsFixed());
}

TEST_F(IKBlendTest, SkipBitAndPausedBitFreezeTheStep) {
    ik->Enable(0.5f, 1);
    ik->AdvanceTime(kStep);
    const float weight = ik->GetWeight(), elapsed = ik->GetElapsed();
    const int writes = leg.writes;
    const std::size_t rays = raycast.rays.size();
    // With the host's skip bit set a step must change nothing at all, so weight, elapsed time,
    // joint writes and ray count are compared exactly and not within a tolerance.
    host->SetFlags(host->GetFlags() | Ctl::PhysicsHost::kFlagSkipIK);
    for (int i = 0; i < 3; ++i) ik->AdvanceTime(kStep);
    EXPECT_EQ(weight, ik->GetWeight());
    EXPECT_EQ(elapsed, ik->GetElapsed());
    EXPECT_EQ(writes, leg.writes);
    EXPECT_EQ(rays, raycast.rays.size());
    host->SetFlags(host->GetFlags() & ~Ctl::PhysicsHost::kFlagSkipIK);

    // The qualified call sets the base class's paused bit. The instance's own Pause does something
    // else: it holds the objects and leaves that bit clear.
    ik->BaseInstance::Pause();
    const float own = ik->GetIKObject(0)->GetWeight();
    for (int i = 0; i < 3; ++i) ik->AdvanceTime(kStep);
    EXPECT_EQ(weight, ik->GetWeight());
    // The paused bit reaches the objects as a time scale of 0, which keeps their own weights where
    // they were.
    EXPECT_EQ(0.0f, ik->GetIKObject(0)->GetTimeScale());
    EXPECT_EQ(own, ik->GetIKObject(0)->GetWeight());
    ik->BaseInstance::Resume();
    // After the resume the next step passes the physics instance's rate on to the objects as their
    // time scale.
    physics->SetRateA(2.0f);
    ik->AdvanceTime(kStep);
    EXPECT_EQ(2.0f, ik->GetIKObject(0)->GetTimeScale());
}

TEST_F(IKBlendTest, PauseHoldsAndResumeReleasesTheObjects) {
    ik->Enable(0, 1);
    ik->AdvanceTime(kStep);
    // Holding works on the objects: the instance itself is not paused and its steps go on.
    ik->Pause();
    EXPECT_TRUE(Foot(*ik, 0)->IsHolding());
    EXPECT_FALSE(ik->IsPaused());
    ik->Resume();
    EXPECT_FALSE(Foot(*ik, 0)->IsHolding());
}

TEST_F(IKInstanceTest, UpdateRebuildsKeepingRaycastWorkAndTheEnabledState) {
    IKImage image;
    image.Begin();
    std::vector<std::size_t> records;
    // Two more than the 256 objects whose raycast work is carried over a rebuild, so that both
    // sides of the limit are checked.
    for (int i = 0; i < 258; ++i) records.push_back(phbtest::WriteFootFixation(image.w, {}));
    image.Finish(records);
    auto ik = Make(image, &leg);
    ASSERT_EQ(258u, ik->GetObjects().Size());
    // Numbers from 1 up serve as work pointers, so none of them is null and a lost one can be told
    // from a kept one.
    for (std::size_t i = 0; i < 258; ++i)
        ik->GetObjects()[i]->SetRaycastWork(reinterpret_cast<void*>(std::uintptr_t(i + 1)));
    ik->Enable(0.5f, 1);
    ik->AdvanceTime(kStep);
    // One step into a blend of 0.5 s the weight is about 1/15. The rebuild keeps the enabled state
    // but not the running blend, so the weight is 1 afterwards.
    ik->Update(0);
    for (std::size_t i = 0; i < 256; ++i)
        EXPECT_EQ(reinterpret_cast<void*>(std::uintptr_t(i + 1)), ik->GetObjects()[i]->GetRaycastWork()) << i;
    EXPECT_EQ(nullptr, ik->GetObjects()[256]->GetRaycastWork());
    EXPECT_EQ(nullptr, ik->GetObjects()[257]->GetRaycastWork());
    EXPECT_TRUE(ik->IsEnabled());
    EXPECT_TRUE(ik->IsLive());
    EXPECT_FLOAT_EQ(1.0f, ik->GetWeight());
    EXPECT_EQ(258u, ik->GetPools().GetSize(IKD::kFootFixationType));  // the same elements, set up again
    // The same for the other state: a disabled instance must not come back live from the rebuild.
    ik->Disable(0, 1);
    ik->Update(0);
    EXPECT_FALSE(ik->IsEnabled());
    EXPECT_FALSE(ik->IsLive());
    EXPECT_FLOAT_EQ(0.0f, ik->GetWeight());
}

TEST_F(IKInstanceTest, UpdateFollowsMovedResourceMemory) {
    IKImage image;
    image.Begin();
    image.Finish({phbtest::WriteFootFixation(image.w, {})});
    ASSERT_TRUE(image.Check());
    std::vector<unsigned char> first = image.Bytes();
    MovingPointer pointer;
    pointer.base = first.data();
    IKInstance ik(physics.get(), &leg, nullptr, &raycast, first.data() + image.ik, &pointer);
    std::vector<unsigned char> second = first;
    // Overwriting the old copy turns a read through a stale address into wrong data; left alone,
    // it would still look right.
    std::fill(first.begin(), first.end(), 0xEE);  // the old copy is gone
    pointer.base = second.data();
    // The rebuild fetches the IK record through the moved base and sets the objects up from there,
    // so their records must lie inside the second copy.
    ik.Update(0);
    EXPECT_EQ(second.data() + image.ik, ik.GetIKRecord());
    ASSERT_EQ(1u, ik.GetObjects().Size());
    EXPECT_EQ(second.data() + (ik.GetObjects()[0]->GetRecord() - second.data()), ik.GetObjects()[0]->GetRecord());
    EXPECT_GE(ik.GetObjects()[0]->GetRecord(), second.data());
    EXPECT_LT(ik.GetObjects()[0]->GetRecord(), second.data() + second.size());
}

// ---- Joints ----

TEST_F(IKInstanceTest, CollectJointsListsEveryNameByKind) {
    struct Case {
        const char* what;
        std::function<std::size_t(phbtest::PhbWriter&)> write;
        // Joint indices in the order in which the names are listed, with -1 for an empty name or
        // one the leg does not have.
        std::vector<std::int16_t> want;
    };
    // The casts are needed because the braced lists of int16 below do not accept a narrowing from
    // int.
    const std::int16_t hip = std::int16_t(leg.hip), knee = std::int16_t(leg.knee), ankle = std::int16_t(leg.ankle);
    const std::vector<Case> cases = {
        {"two-joint", [](phbtest::PhbWriter& w) { return TwoJoint(w, "arm", "hip", "nope", "ankle"); },
         {hip, -1, ankle}},
        {"foot placement",
         [](phbtest::PhbWriter& w) {
             phbtest::FootPlacementFields f;
             f.fourth = "toe";
             return phbtest::WriteFootPlacement(w, f);
         },
         {hip, knee, ankle, -1}},
        {"foot fixation", [](phbtest::PhbWriter& w) { return phbtest::WriteFootFixation(w, {}); }, {hip, knee, ankle}},
        {"joint fixation",
         [](phbtest::PhbWriter& w) {
             const std::size_t o = phbtest::IKObjectHead(w, 8, "jf", 24);
             phbtest::JointRef(w, o + 12, "knee"), phbtest::JointRef(w, o + 16, "");
             return o;
         },
         {knee, -1}},
        {"hip adjustment with two legs",
         [](phbtest::PhbWriter& w) {
             const std::size_t o = phbtest::IKObjectHead(w, 10, "hips", 36);
             phbtest::JointRef(w, o + 12, "root");
             // A leg entry's names are listed from offset 20 back to 12. The first entry, written
             // ankle, knee, hip, gives hip, knee, ankle; the second, written toe, empty, knee,
             // gives knee, -1, -1. The 0 in front is the root joint.
             w.RefList(o + 24, {LegEntry(w, "ankle", "knee", "hip"), LegEntry(w, "toe", "", "knee")});
             return o;
         },
         {0, hip, knee, ankle, knee, -1, -1}},
        {"refused kind", [](phbtest::PhbWriter& w) { return phbtest::IKObjectHead(w, 12, "later", 16); }, {}},
    };
    for (const Case& c : cases) {
        IKImage image;
        image.Begin();
        image.Finish({c.write(image.w)});
        auto ik = Make(image, &leg);
        const std::int32_t n = std::int32_t(c.want.size());
        // A null buffer with room for 0 asks just for the count, so a caller can size its buffer
        // first.
        EXPECT_EQ(n, ik->CollectJoints(nullptr, 0)) << c.what;
        // Two elements more than needed, filled with 77, show a write past the given capacity.
        std::vector<std::int16_t> out(c.want.size() + 2, 77);
        EXPECT_EQ(n, ik->CollectJoints(out.data(), n)) << c.what;
        EXPECT_EQ(c.want, std::vector<std::int16_t>(out.begin(), out.begin() + n)) << c.what;
        EXPECT_EQ(77, out[std::size_t(n)]) << c.what;
        std::vector<std::int16_t> small(3, 77);
        // With room for one index the call still returns the full count but writes one element.
        EXPECT_EQ(n, ik->GetJointIndices(small.data(), 1)) << c.what;
        // The refused kind lists no joints, so for it even the first element keeps its 77.
        EXPECT_EQ(n ? c.want[0] : 77, small[0]) << c.what;
        EXPECT_EQ(77, small[1]) << c.what;
    }
}

TEST_F(IKInstanceTest, LookAtJointsAreFoundOnlyInLookAtRecords) {
    IKImage image;
    image.Begin();
    const std::size_t direction = phbtest::IKObjectHead(image.w, 4, "aim", 84);
    phbtest::DirectionChainFields neck;
    neck.joint = "neck";
    // This "neck" is element 0 of a direction record that comes first. The 1 found below for the
    // same name shows that the search passes such records over and returns the position inside the
    // look-at list.
    image.w.RefList(direction + 12, {phbtest::WriteDirectionChainJoint(image.w, neck)});
    const std::size_t look = phbtest::IKObjectHead(image.w, 2, "look", 136);
    phbtest::LookAtJointFields spine, neckJoint;
    spine.joint = "spine";
    image.w.RefList(look + 12,
                    {phbtest::WriteLookAtJoint(image.w, spine), phbtest::WriteLookAtJoint(image.w, neckJoint), 0});
    phbtest::JointRef(image.w, look + 20, "head"), phbtest::JointRef(image.w, look + 112, "eye");
    image.Finish({direction, look});
    auto ik = Make(image, &leg);
    EXPECT_EQ(1, ik->FindLookAtJoint("neck"));
    EXPECT_EQ(0, ik->FindLookAtJoint("spine"));
    // "head" is a joint the look-at record names itself and not an entry of its list, so it is not
    // found.
    EXPECT_EQ(-1, ik->FindLookAtJoint("head"));
    EXPECT_EQ(-1, ik->FindLookAtJoint(nullptr));
    EXPECT_EQ(2 + 1 + 2 + 2, ik->CollectJoints(nullptr, 0));
}

// ---- Refused images ----

TEST_F(IKInstanceTest, DamagedIKPartsAreRefusedBeforeUse) {
    // Each damage function gets a sound image and spoils one thing. The check has to notice it,
    // since building walks the same offsets, counts and names.
    struct Case {
        const char* what;
        std::function<void(IKImage&)> damage;
    };
    const std::vector<Case> cases = {
        {"object record past the image",
         [](IKImage& im) {
             // References are stored relative to their own field, so the list's place is the
             // field's address plus its value, read here from its two low bytes. The list's first
             // entry is then made to point 1 MiB ahead.
             const std::size_t array = im.ik + 24 + std::size_t(im.w.bytes[im.ik + 24] | im.w.bytes[im.ik + 25] << 8);
             im.w.U32(array, 0x00100000u);
         }},
        {"nested count past the image",
         [](IKImage& im) {
             const std::size_t hips = phbtest::IKObjectHead(im.w, 10, "hips", 36);
             im.w.RefList(hips + 24, {LegEntry(im.w, "hip", "", "")});
             // The count follows the reference of a list, so offset 28 holds the number of legs.
             // 0x01000000 claims over 16 million entries where one was written.
             im.w.U32(hips + 28, 0x01000000u);
             im.w.RefList(im.ik + 24, {hips});
         }},
        {"name without its end",
         [](IKImage& im) {
             const std::size_t foot = phbtest::WriteFootPlacement(im.w, {});
             im.w.RefList(im.ik + 24, {foot});
             // Taken after everything else, so the image ends with the last letter of the name and
             // no zero byte follows. The order matters: anything written later could supply the
             // missing end.
             const std::size_t tail = im.w.Take(4, 1);
             std::memcpy(im.w.bytes.data() + tail, "knee", 4);
             im.w.Ref(foot + 16, tail);
         }},
        {"entry name without its end",
         [](IKImage& im) {
             const std::size_t hips = phbtest::IKObjectHead(im.w, 11, "hips", 28);
             const std::size_t leg = LegEntry(im.w, "ankle", "", "");
             im.w.RefList(hips + 20, {leg});
             im.w.RefList(im.ik + 24, {hips});
             // The same missing end, this time in a name of a nested leg entry, which is reached
             // through the outer record's list.
             const std::size_t tail = im.w.Take(3, 1);
             std::memcpy(im.w.bytes.data() + tail, "hip", 3);
             im.w.Ref(leg + 20, tail);
         }},
        {"kind record shorter than its kind",
         [](IKImage& im) {
             const std::size_t foot = phbtest::WriteFootPlacement(im.w, {});
             im.w.RefList(im.ik + 24, {foot});
             im.w.bytes.resize(foot + 100);
         }},
        {"leg entry too short for its leg fields",
         [](IKImage& im) {
             const std::size_t hips = phbtest::IKObjectHead(im.w, 11, "hips", 28);
             im.w.RefList(hips + 20, {Entry(im.w, "ankle", "knee", "hip")});
             im.w.RefList(im.ik + 24, {hips});
             im.w.bytes.resize(im.w.bytes.size() + 40);
         }},
        {"hip adjustment without its flag bytes",
         [](IKImage& im) {
             const std::size_t hips = phbtest::IKObjectHead(im.w, 10, "hips", 32);
             im.w.RefList(im.ik + 24, {hips});
             im.w.bytes.resize(hips + 32);
         }},
        {"refused kind named past the image",
         [](IKImage& im) {
             const std::size_t odd = phbtest::IKObjectHead(im.w, 3, "odd", 116);
             // The report for a refused kind prints the record's name, so the name has to be
             // checked even though no object is built from the record.
             im.w.U32(odd, 0x7FFFFFF0u);
             im.w.RefList(im.ik + 24, {odd});
         }},
    };
    for (const Case& c : cases) {
        handler.messages.clear();
        IKImage image;
        image.Begin();
        // The image is sound at this point, so a refusal can come from the damage alone.
        image.Finish({phbtest::WriteFootFixation(image.w, {})});
        c.damage(image);
        EXPECT_EQ(nullptr, Ctl::CheckPhbHeader(image.Bytes().data(), image.Bytes().size())) << c.what;
        EXPECT_TRUE(Said("PHB image refused")) << c.what;
        // Loading must refuse the same bytes and leave no slot behind. A new physics instance for
        // each case keeps the slot count free of earlier loads.
        Ctl::PhysicsInstance other(host.get());
        other.SetJointProxy(&leg);
        EXPECT_FALSE(other.Load(image.Bytes().data(), image.Bytes().size(), nullptr)) << c.what;
        EXPECT_EQ(0, other.GetSlotCount()) << c.what;
    }
}

TEST_F(IKInstanceTest, ABigEndianImageIsConvertedAndBuilt) {
    IKImage image(true);
    image.Begin("legs");
    const std::size_t hips = phbtest::IKObjectHead(image.w, 11, "hips", 28);
    image.w.RefList(hips + 20, {LegEntry(image.w, "ankle", "knee", "hip")});
    image.Finish({phbtest::WriteFootPlacement(image.w, {}), hips, phbtest::WriteFootFixation(image.w, {})});
    // The conversion happens here and has to precede the construction, which reads the record in
    // native order.
    ASSERT_TRUE(image.Check());
    IKInstance ik(physics.get(), &leg, nullptr, &raycast, image.Record(), nullptr);
    EXPECT_EQ(3u, ik.GetObjects().Size());
    EXPECT_EQ(0, CountSaid(kUnsupported));
    // Four names from the foot placement, the hip record's own joint, three from its leg entry and
    // three from the fixation make 11.
    EXPECT_EQ(4 + 1 + 3 + 3, ik.CollectJoints(nullptr, 0));
    EXPECT_FLOAT_EQ(0.5f, Foot(ik, 0)->GetRayStart());
}

TEST_F(IKInstanceTest, KindSevenObjectsOfALoadedResourceGetTheirInstance) {
    insttest::Image image;
    const std::size_t ik = image.Object(7, "legs", true, 36);
    image.w.RefList(ik + 24, {phbtest::WriteFootFixation(image.w, {})});
    auto& bytes = image.Finish();
    // Loading builds the IK instance, and objects set up without joints fail, so the proxy has to
    // be there first.
    physics->SetJointProxy(&leg);
    ASSERT_TRUE(physics->Load(bytes.data(), bytes.size(), nullptr));
    EXPECT_EQ(Ctl::kIKKind, physics->GetObjectKind(0));
    auto* instance = static_cast<IKInstance*>(physics->GetObjectInstance(0));
    ASSERT_NE(nullptr, instance);
    // The instance gets its ray caster and context value from the host and not from the caller of
    // Load.
    EXPECT_EQ(host->GetIKRaycast(), instance->GetRaycast());
    EXPECT_EQ(&host->GetIKList(), instance->GetContextValue());
    // No Enable is called here: the loaded instance is live at once.
    EXPECT_TRUE(instance->IsLive());
    physics->StepAll(kStep);
    // The fixation needs two steps, one to find its joints and one to capture the ankle.
    physics->StepAll(kStep);
    EXPECT_TRUE(Fix(*instance, 0)->IsFixed());
    EXPECT_FALSE(Said("stay without an instance"));
}

// The host's target reaches the two-joint objects of the slot's IK instance, which reach it.
TEST_F(IKInstanceTest, TargetsFromThePhysicsInstanceReachTheTwoJointObjects) {
    insttest::Image image;
    const std::size_t ik = image.Object(7, "arms", true, 36);
    image.w.RefList(ik + 24, {phbtest::WriteTwoJoint(image.w, {}), phbtest::WriteFootFixation(image.w, {})});
    auto& bytes = image.Finish();
    physics->SetJointProxy(&leg);
    ASSERT_TRUE(physics->Load(bytes.data(), bytes.size(), nullptr));
    auto* instance = static_cast<IKInstance*>(physics->GetObjectInstance(0));
    ASSERT_NE(nullptr, instance);
    auto* arm = static_cast<IKD::TwoJointIKObject*>(instance->GetIKObject(0));
    ASSERT_NE(nullptr, arm);
    // Given with w = 0 and stored as a point with w = 1. Its length is sqrt(0.09 + 0.64) = 0.854,
    // less than the leg's length of 1, so the ankle can reach it.
    physics->SetIKObjectsVector(0, Vector(0.3f, -0.8f, 0, 0));
    physics->SetIKObjectsValue(0, 0.5f);  // no kind here takes it: nothing breaks
    ExpectNear(Vector(0.3f, -0.8f, 0, 1), arm->GetTarget(), 0);
    physics->SetIKObjectsVector(5, Vector(9, 9, 9, 0));  // no such slot: refused with a warning
    EXPECT_TRUE(Said("SetIKObjectsVector: no object 5"));
    for (int k = 0; k < 3; ++k) physics->StepAll(kStep);
    ExpectNear(Vector(0.3f, -0.8f, 0, 1), leg.World(leg.ankle), 2e-3f);
}

// The physics instance hands look-at limits and joint poses to the slot's IK instance; other
// slots and indices outside the slots change nothing.
TEST_F(IKInstanceTest, LookAtSettingsFromThePhysicsInstanceReachTheLookAtObject) {
    insttest::Image image;
    const std::size_t ik = image.Object(7, "head", true, 36);
    phbtest::LookAtJointFields neck;
    // The chain joint has to exist in the leg double, and the knee does.
    neck.joint = "knee";
    image.w.RefList(ik + 24, {phbtest::WriteFootFixation(image.w, {}),
                              phbtest::WriteLookAt(image.w, {}, {phbtest::WriteLookAtJoint(image.w, neck)})});
    auto& bytes = image.Finish();
    physics->SetJointProxy(&leg);
    ASSERT_TRUE(physics->Load(bytes.data(), bytes.size(), nullptr));
    auto* instance = static_cast<IKInstance*>(physics->GetObjectInstance(0));
    ASSERT_NE(nullptr, instance);
    auto* lookAt = static_cast<IKD::LookAtIKObject*>(instance->GetIKObject(1));
    ASSERT_NE(nullptr, lookAt);
    const float rad = 3.14159265f / 180;
    const float limits[4] = {-30, 45, -20, 10};
    // Degrees in, radians stored: the first element is the limit up and the last the limit left,
    // so 10 becomes about 0.1745.
    physics->SetLookAtAngles(0, 1, limits);
    EXPECT_NEAR(-30 * rad, lookAt->GetLimitUp(), 1e-6f);
    EXPECT_NEAR(10 * rad, lookAt->GetLimitLeft(), 1e-6f);
    const float others[4] = {1, 1, 1, 1};
    physics->SetLookAtAngles(5, 1, others);
    EXPECT_TRUE(Said("SetLookAtAngles: no object 5"));
    physics->SetLookAtAngles(0, 0, others);  // the foot fixation: ignored
    // Neither the call for the missing slot nor the one for the fixation may have changed the
    // limits set before.
    EXPECT_NEAR(10 * rad, lookAt->GetLimitLeft(), 1e-6f);

    IKD::LookAtJointDegrees degrees;
    for (auto& p : degrees.poses) p = Vector(90, 0, 0, 5);
    // The name is turned into a chain index first, which is 0 here as the list has one entry. With
    // a time of 0 the pose holds at once: 90 degrees read back as pi / 2, and the w of 5 is stored
    // as 0.
    physics->SetLookAtTarget(0, 1, instance->FindLookAtJoint("knee"), degrees, 0.0f);
    EXPECT_NEAR(3.14159265f / 2, lookAt->GetChainJoint(0).poses[0].x, 1e-5f);
    EXPECT_FLOAT_EQ(0.0f, lookAt->GetChainJoint(0).poses[0].w);
    // A negative slot is refused with a report, like one past the end.
    physics->SetLookAtTarget(-1, 1, 0, degrees, 0.0f);
    EXPECT_TRUE(Said("SetLookAtTarget: no object -1"));
}

// Look-at limits and poses from the host go to look-at entries only, in radians; the -1 of
// an unknown joint name changes nothing.
TEST_F(IKInstanceTest, LookAtLimitsAndPosesReachOnlyLookAtObjects) {
    IKImage image;
    image.Begin();
    phbtest::LookAtJointFields neck;
    neck.joint = "knee";
    const std::size_t look = phbtest::WriteLookAt(image.w, {}, {phbtest::WriteLookAtJoint(image.w, neck)});
    image.Finish({phbtest::WriteFootFixation(image.w, {}), look});
    auto ik = Make(image, &leg);
    ASSERT_EQ(2u, ik->GetObjects().Size());
    auto* lookAt = static_cast<IKD::LookAtIKObject*>(ik->GetIKObject(1));
    ik->SetLookAtLimits(1, Vector(-30, 45, -20, 10));
    EXPECT_NEAR(-30 * 3.14159265f / 180, lookAt->GetLimitUp(), 1e-6f);
    EXPECT_NEAR(10 * 3.14159265f / 180, lookAt->GetLimitLeft(), 1e-6f);
    ik->SetLookAtLimits(0, Vector(1, 1, 1, 1));   // foot fixation: ignored
    ik->SetLookAtLimits(7, Vector(1, 1, 1, 1));   // past the list: ignored
    IKD::LookAtJointDegrees degrees;
    for (auto& p : degrees.poses) p = Vector(90, 0, 0, 5);
    // The unknown name gives -1, and the check below shows that chain joint 0 is not changed in
    // its place.
    ik->SetLookAtJointParams(1, ik->FindLookAtJoint("nothing"), degrees, 0.0f);
    EXPECT_FLOAT_EQ(0.0f, lookAt->GetChainJoint(0).poses[0].x);
    ik->SetLookAtJointParams(1, ik->FindLookAtJoint("knee"), degrees, 0.0f);
    EXPECT_NEAR(3.14159265f / 2, lookAt->GetChainJoint(0).poses[0].x, 1e-5f);
    EXPECT_FLOAT_EQ(0.0f, lookAt->GetChainJoint(0).poses[0].w);
    // Drops what the host has set and returns to the record's values: a zero pose and 60 degrees
    // to the left.
    lookAt->ResetParameters();
    EXPECT_FLOAT_EQ(0.0f, lookAt->GetChainJoint(0).poses[0].x);
    EXPECT_NEAR(60 * 3.14159265f / 180, lookAt->GetLimitLeft(), 1e-6f);
    // Disabling stops the look at once; it turns back before letting go.
    ik->Enable(0, 1);
    ik->AdvanceTime(kStep);
    ik->Disable(0.5f, 1);
    EXPECT_TRUE(lookAt->IsStopping());
}

// ---- Foot placement ----

class FootPlacementTest : public IKInstanceTest {
protected:
    std::unique_ptr<IKInstance> Start(phbtest::FootPlacementFields f = {}) {
        IKImage image;
        image.Begin();
        image.Finish({phbtest::WriteFootPlacement(image.w, f)});
        // The local image ends with this function, so the bytes the instance points into are kept
        // in the fixture. When the outer vector grows, the inner ones are moved and their buffers
        // stay in place, so records from earlier calls remain valid.
        images.push_back(image.Bytes());
        std::vector<unsigned char>& bytes = images.back();
        EXPECT_NE(nullptr, Ctl::CheckPhbHeader(bytes.data(), bytes.size()));
        auto ik = std::unique_ptr<IKInstance>(
            new IKInstance(physics.get(), &leg, nullptr, &raycast, bytes.data() + image.ik, nullptr));
        ik->GetIKObject(0)->SetRaycastWork(&work);
        // Enabled with no blend, so the instance weight is 1 from the first step.
        ik->Enable(0, 1);
        return ik;
    }
    std::vector<std::vector<unsigned char>> images;
    int work = 0;
};

TEST_F(FootPlacementTest, GroundBelowTheAnkleLeavesTheAnimatedPose) {
    // The ankle belongs 0.1 above the ground, at -1.1 here. The animated ankle at -1 is already
    // higher, so nothing is raised.
    raycast.Ground(-1.2f);
    auto ik = Start();
    ik->AdvanceTime(kStep);
    FootPlacementIKObject* foot = Foot(*ik, 0);
    EXPECT_FALSE(foot->IsRaised());
    ExpectNear(Vector(0, -1, 0, 1), foot->GetTarget(), 1e-6f, "target");
    ExpectNear(Vector(0, -1, 0, 1), leg.World(leg.ankle), 1e-4f, "ankle");
    ASSERT_EQ(1u, raycast.rays.size());
    EXPECT_EQ(&work, raycast.rays[0].work);
    EXPECT_EQ(0, raycast.rays[0].probe);
    ExpectNear(Vector(0, -0.5f, 0, 1), raycast.rays[0].start, 1e-6f, "start");
    ExpectNear(Vector(0, -1, 0, 0), raycast.rays[0].direction, 1e-6f, "direction");
    // The ray starts 0.5 above the ankle and ends at -1.5, so it does hit the ground at -1.2; the
    // pose is left alone although there is a hit.
    EXPECT_FLOAT_EQ(1.0f, raycast.rays[0].length);
}

TEST_F(FootPlacementTest, SlopesLiftTheAnkleByTheCorrectedOffset) {
    struct Case {
        float ny, lengths;
    };
    // The offset is divided by the normal's y, up to twice its length: 1 / 0.8 = 1.25 and 1 / 0.5
    // = 2, while 1 / 0.3 = 3.33 is cut to 2. For 0.8 the ankle comes to -0.95 + 0.125 = -0.825.
    const Case cases[] = {{1.0f, 1.0f}, {0.8f, 1.25f}, {0.5f, 2.0f}, {0.3f, 2.0f}};
    for (const Case& c : cases) {
        raycast.planes.clear();
        raycast.Slope(Vector(0, -0.95f, 0, 1), c.ny);
        Leg fresh;
        // The solved pose of the case before would otherwise be the animated pose of this one.
        leg = fresh;
        auto ik = Start();
        ik->AdvanceTime(kStep);
        FootPlacementIKObject* foot = Foot(*ik, 0);
        EXPECT_TRUE(foot->IsRaised()) << c.ny;
        EXPECT_TRUE(foot->HasAlignmentContact()) << c.ny;
        const Vector want(0, -0.95f + 0.1f * c.lengths, 0, 1);
        ExpectNear(want, foot->GetTarget(), 1e-5f, "target");
        ExpectNear(want, leg.World(leg.ankle), 1e-4f, "ankle");
        EXPECT_NEAR(want.y, foot->GetLastTargetHeight(), 1e-5f);
        EXPECT_NEAR(c.ny, foot->GetGroundNormal().y, 1e-6f);
    }
}

TEST_F(FootPlacementTest, AlignmentAnglesAreClampedPerAxis) {
    struct Case {
        float lowerY, upperY, limit;  // degrees
    };
    // Tight limits, wide limits, and a y range that does not contain 0. In the last case the
    // wanted y angle of 0 is pulled up to 10 degrees, so the clamp itself turns the foot.
    const Case cases[] = {{-30, 30, 5}, {-30, 30, 60}, {10, 20, 5}};
    for (const Case& c : cases) {
        raycast.planes.clear();
        raycast.Slope(Vector(0, -0.95f, 0, 1), 0.8f);
        Leg fresh;
        leg = fresh;
        phbtest::FootPlacementFields f;
        // Without a blend time the alignment has its full share in the single step taken.
        f.blendTime = 0;
        f.upper[0] = f.upper[2] = c.limit, f.lower[0] = f.lower[2] = -c.limit;
        f.lower[1] = c.lowerY, f.upper[1] = c.upperY;
        auto ik = Start(f);
        ik->AdvanceTime(kStep);
        // The ankle's local rotation was the identity: its world frame before the turn was the knee's.
        Matrix44 knee;
        leg.GetJointWorldMatrix(&knee, leg.knee);
        // The ankle's local rotation is relative to the knee, so the ground normal is brought into
        // the knee's frame before its angles from the up axis are taken.
        const Vector n = K::Normalize4(IKD::InFrame(knee, Foot(*ik, 0)->GetGroundNormal()));
        Vector a;
        IKD::DirectionAngleDelta(a, Vector(0, 1, 0, 0), n);
        const float rad = 3.14159265f / 180, lim = c.limit * rad;
        const auto clamp = [](float v, float lo, float hi) { return v < lo ? lo : (v > hi ? hi : v); };
        const Vector want(clamp(a.x, -lim, lim), clamp(0.0f, c.lowerY * rad, c.upperY * rad), clamp(a.z, -lim, lim), 0);
        Matrix44 expected, got;
        K::EulerRotationXYZ(expected, want.x, want.y, want.z);
        got = leg.Local(leg.ankle);
        for (int r = 0; r < 3; ++r)
            for (int k = 0; k < 3; ++k) EXPECT_NEAR(expected.row[r][k], got.row[r][k], 1e-5f) << c.limit;
        // The object also keeps the rotation it wrote, and that copy must agree with the joint.
        for (int r = 0; r < 3; ++r)
            for (int k = 0; k < 3; ++k) EXPECT_NEAR(expected.row[r][k], Foot(*ik, 0)->GetSavedAnkle().row[r][k], 1e-5f);
    }
}

TEST_F(FootPlacementTest, NoHitResetsTheNormalAndFadesTheAlignment) {
    raycast.Slope(Vector(0, -0.95f, 0, 1), 0.8f);
    auto ik = Start();
    FootPlacementIKObject* foot = Foot(*ik, 0);
    for (int i = 0; i < 3; ++i) {
        leg.Animate();
        ik->AdvanceTime(kStep);
    }
    EXPECT_FLOAT_EQ(1.0f, foot->GetWeight());
    raycast.planes.clear();
    // The weight falls by 1/3 a step and then stays at 0. The normal does not fade with it but is
    // straight up from the first step without a hit.
    const float want[] = {0.6666666f, 0.3333333f, 0.0f, 0.0f};
    for (float w : want) {
        leg.Animate();
        ik->AdvanceTime(kStep);
        EXPECT_NEAR(w, foot->GetWeight(), 1e-6f);
        EXPECT_FALSE(foot->IsRaised());
        ExpectNear(Vector(0, 1, 0, 0), foot->GetGroundNormal(), 0.0f, "normal");
    }
    EXPECT_EQ(0u, foot->GetLastHit().hit);
}

TEST_F(FootPlacementTest, HeldFootKeepsItsHeightAndCastsNoRay) {
    raycast.Slope(Vector(0, -0.95f, 0, 1), 0.8f);
    auto ik = Start();
    FootPlacementIKObject* foot = Foot(*ik, 0);
    ik->AdvanceTime(kStep);
    const float height = foot->GetLastTargetHeight();
    ik->Pause();
    const std::size_t rays = raycast.rays.size();
    // The body moves sideways while the foot is held: the ankle must follow in x and z and keep
    // the height stored before.
    leg.MoveRoot(Vector(0.1f, 0, 0.05f, 0));
    for (int i = 0; i < 3; ++i) ik->AdvanceTime(kStep);
    EXPECT_EQ(rays, raycast.rays.size());
    ExpectNear(Vector(0.1f, height, 0.05f, 1), leg.World(leg.ankle), 1e-4f, "held ankle");
    ik->Resume();
    ik->AdvanceTime(kStep);
    // Three held steps cast nothing, and the first step after the resume casts one ray.
    EXPECT_EQ(rays + 1, raycast.rays.size());
}

TEST_F(FootPlacementTest, LegWithoutAnkleCarriesTheEndOffset) {
    // This leg ends at the knee joint, so the foot is a point carried 0.5 below it in the knee's
    // frame.
    Leg noAnkle(0.5f, 0.5f, false, false);
    leg = noAnkle;
    raycast.Ground(-0.9f);
    phbtest::FootPlacementFields f;
    f.ankle = "";
    auto ik = Start(f);
    ik->AdvanceTime(kStep);
    FootPlacementIKObject* foot = Foot(*ik, 0);
    EXPECT_TRUE(foot->IsRaised());
    Matrix44 knee;
    leg.GetJointWorldMatrix(&knee, leg.knee);
    Vector end;
    knee.transformPoint(end, Vector(0, -0.5f, 0, 1));
    // The ground at -0.9 plus the offset of 0.1 puts the carried end at -0.8, the same sum as for
    // a leg with an ankle.
    ExpectNear(Vector(0, -0.8f, 0, 1), end, 1e-4f, "carried end");
    ik->Pause();
    EXPECT_TRUE(foot->IsHolding());
    ik->AdvanceTime(kStep);
    knee = Matrix44();
    leg.GetJointWorldMatrix(&knee, leg.knee);
    knee.transformPoint(end, Vector(0, -0.5f, 0, 1));
    EXPECT_NEAR(-0.8f, end.y, 1e-4f);
}

TEST_F(FootPlacementTest, MissingHipKeepsItWaiting) {
    phbtest::FootPlacementFields f;
    // The leg double has no joint of this name, so the object never leaves its waiting state and
    // neither casts rays nor writes joints.
    f.hip = "pelvis";
    auto ik = Start(f);
    for (int i = 0; i < 3; ++i) ik->AdvanceTime(kStep);
    EXPECT_TRUE(Foot(*ik, 0)->IsWaiting());
    EXPECT_EQ(0, leg.writes);
    EXPECT_TRUE(raycast.rays.empty());
}

// ---- Foot fixation ----

TEST_F(IKInstanceTest, FixedFootStaysWhileTheBodyMoves) {
    IKImage image;
    image.Begin();
    image.Finish({phbtest::WriteFootFixation(image.w, {})});
    auto ik = Make(image, &leg);
    ik->Enable(0, 1);
    ik->AdvanceTime(kStep);  // waiting: joints found
    ik->AdvanceTime(kStep);  // capture
    Matrix44 fixed;
    leg.GetJointWorldMatrix(&fixed, leg.ankle);
    for (int i = 0; i < 60; ++i) {
        // Over 60 steps the root moves by (0.18, -0.24, 0.06). The ankle is compared with the
        // first capture and not with the step before, so a slow drift would show as well.
        leg.MoveRoot(Vector(0.003f, -0.004f, 0.001f, 0));
        ik->AdvanceTime(kStep);
        Matrix44 now;
        leg.GetJointWorldMatrix(&now, leg.ankle);
        for (int r = 0; r < 4; ++r)
            for (int c = 0; c < 3; ++c) ASSERT_NEAR(fixed.row[r][c], now.row[r][c], 1e-4f) << "step " << i;
    }
    // Out of reach: a straight leg towards the fixed point.
    leg.MoveRoot(Vector(0, 0.8f, 0, 0));
    ik->AdvanceTime(kStep);
    const Vector hip = leg.World(leg.hip), ankle = leg.World(leg.ankle), at = fixed.row[3];
    const Vector to(at.x - hip.x, at.y - hip.y, at.z - hip.z, 0);
    const float d = std::sqrt(K::Dot3(to, to));
    // The two bones together are 1 long, so the straight leg ends one unit from the hip along the
    // direction to the fixed point.
    ExpectNear(Vector(hip.x + to.x / d, hip.y + to.y / d, hip.z + to.z / d, 1), ankle, 5e-4f, "straight");
}

TEST_F(IKInstanceTest, FixationWithAMissingJointWaitsAndWritesNothing) {
    IKImage image;
    image.Begin();
    phbtest::FootFixationFields f;
    f.ankle = "heel";
    image.Finish({phbtest::WriteFootFixation(image.w, f)});
    auto ik = Make(image, &leg);
    ik->Enable(0, 1);
    for (int i = 0; i < 3; ++i) ik->AdvanceTime(kStep);
    // Pausing an object that still waits must not make it hold, as it has no captured pose to
    // write.
    ik->Pause();
    ik->AdvanceTime(kStep);
    EXPECT_TRUE(Fix(*ik, 0)->IsWaiting());
    EXPECT_EQ(0, leg.writes);
}

TEST_F(IKInstanceTest, DebugDrawFollowsTheKindMask) {
    IKImage image;
    image.Begin();
    image.Finish({phbtest::WriteFootPlacement(image.w, {}), phbtest::WriteFootFixation(image.w, {})});
    auto ik = Make(image, &leg);
    ik->Enable(0, 1);
    ik->AdvanceTime(kStep);
    // The second step lets the fixation capture and solve, so that both objects have a result to
    // draw.
    ik->AdvanceTime(kStep);
    phytest::RecordingRenderer renderer;
    ik->DebugDraw();  // no renderer
    K::SetDebugRenderer(&renderer);
    ik->DebugDraw();
    EXPECT_EQ(18u, renderer.calls.size());  // nine calls per solved result
    auto& settings = Ctl::IK::IKDebugSettings::Get();
    settings.SetKind(IKD::kFootFixationType, false);
    renderer.calls.clear();
    ik->DebugDraw();
    // The settings are shared by the whole process, so the bit is set again for the tests that run
    // later.
    settings.SetKind(IKD::kFootFixationType, true);
    EXPECT_EQ(9u, renderer.calls.size());
    // The fixation is type 5, so this asks for 37, which lies outside the nine kinds and counts as
    // on.
    EXPECT_TRUE(settings.IsKindOn(IKD::kFootFixationType + 32));
}

// The debug drawing starts with the nine object kinds on and both renderer switches 0
// (depth test off is bit 0 set; the shape flag is bit 1, clear).
TEST(IKDebugSettingsStart, NineKindsOnAndBothRendererSwitchesOff) {
    const auto& settings = Ctl::IK::IKDebugSettings::Get();
    // 0x1FF has its nine low bits set, one for each kind. The value is read from the shared
    // settings, so it holds just as long as earlier tests put back what they switch.
    EXPECT_EQ(0x1FFu, settings.kindMask);
    EXPECT_EQ(1u, settings.flags & 3u);
}

}  // namespace
