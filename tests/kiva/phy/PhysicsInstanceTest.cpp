// Physics instances and the host: slots, loading, stepping, the host's frame, and the
// overlap, static-body, clipping and IK ray-cast instances in a real world.
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <memory>
#include <mutex>
#include <thread>

#include <Kiva/Engine/Kinet/Controller/BodyInstances.h>
#include <Kiva/Engine/Kinet/Controller/ChainInstance.h>
#include <Kiva/Engine/Kinet/Controller/PhbResource.h>
#include <Kiva/Engine/Kinet/RigidDynamics/RigidBody.h>
#include <Kiva/Engine/Kinet/RigidDynamics/Shape.h>
#include <Kiva/Engine/Kinet/RigidDynamics/World.h>

#include "InstanceTestSupport.h"

namespace {

using namespace insttest;
namespace RD = Varn::Kiva::Engine::Kinet::RigidDynamics;

// Answers the offset of the new record in the image, which tests use to patch its fields before
// Finish.
std::size_t Wind(Image& image, const std::string& name, bool enabled = true) {
    return image.Object(9, name, enabled, 32);
}
std::size_t EmptyChain(Image& image, bool enabled) { return image.Object(4, "chain", enabled, 60); }

// The callers declare the image before the instance, so the bytes outlive the instance that was
// loaded from them.
bool Load(Ctl::PhysicsInstance& instance, std::vector<unsigned char>& bytes) {
    return instance.Load(bytes.data(), bytes.size(), nullptr);
}

// Slot arithmetic: four slots with one freed, then three more objects. The first takes the hole at
// 2 and the other two are appended, so the count goes from 4 to 6 and not to 7.
TEST_F(HostTest, ALaterImageFillsFreedSlotsFirstThenAppends) {
    Image first, second;
    for (const char* n : {"a0", "a1", "a2", "a3"}) Wind(first, n);
    for (const char* n : {"b0", "b1", "b2"}) Wind(second, n);
    Ctl::PhysicsInstance instance(host.get());
    EXPECT_TRUE(host->HasInstance(&instance));
    ASSERT_TRUE(Load(instance, first.Finish()));
    ASSERT_EQ(4, instance.GetSlotCount());
    instance.RemoveObject(2);
    // A removed slot still counts and keeps its index. It answers a null instance and an empty
    // name, so later slots do not shift.
    EXPECT_EQ(nullptr, instance.GetObjectInstance(2));
    EXPECT_STREQ("", instance.GetObjectName(2));
    ASSERT_TRUE(Load(instance, second.Finish()));
    ASSERT_EQ(6, instance.GetSlotCount());
    const char* expected[] = {"a0", "a1", "b0", "a3", "b1", "b2"};
    for (int i = 0; i < 6; ++i) {
        EXPECT_STREQ(expected[i], instance.GetObjectName(i)) << i;
        EXPECT_EQ(9, instance.GetObjectKind(i)) << i;
        EXPECT_EQ(0, static_cast<Ctl::WindGroupInstance*>(instance.GetObjectInstance(i))->GetElementCount());
    }
    // A refused image changes nothing.
    std::vector<unsigned char> broken = second.w.bytes;
    // The byte is changed in a copy, so the image that was loaded above stays intact.
    broken[8] = 0x77;
    EXPECT_FALSE(Load(instance, broken));
    EXPECT_EQ(6, instance.GetSlotCount());
    // AddObject takes the first free slot and answers it.
    instance.RemoveObject(1);
    // The record is passed by address inside the image. Slot 1 is the only free one, so "b0" now
    // stands in slots 1 and 2.
    EXPECT_EQ(1, instance.AddObject(second.w.bytes.data() + second.objects[0]));
    EXPECT_STREQ("b0", instance.GetObjectName(1));
    EXPECT_EQ(-1, instance.AddObject(nullptr));
}

// Handles are offsets from a base the test moves, as a resource node's resolver does.
struct BaseResolver : Ctl::NodeMemoryPointer {
    // A handle is a byte distance from base, and ToOffset is the inverse for addresses in the same
    // block. Changing base redirects the handles already given out, so it must be set before the
    // first load.
    const void* ToPointer(Handle h) const override { return base + h; }
    Handle ToOffset(const void* a) const override { return Handle(static_cast<const unsigned char*>(a) - base); }
    const unsigned char* base = nullptr;
};

TEST_F(HostTest, EachImageIsReadThroughItsOwnResolverAfterItMoves) {
    Image first, second, other;
    for (const char* n : {"a0", "a1"}) Wind(first, n);
    for (const char* n : {"b0", "b1"}) Wind(second, n);
    for (const char* n : {"c0", "c1"}) Wind(other, n);  // the same layout, other names
    std::vector<unsigned char>& a = first.Finish();
    std::vector<unsigned char>& b = second.Finish();
    std::vector<unsigned char>& c = other.Finish();
    // The copy of c over b further down needs equal sizes to replace the whole block.
    ASSERT_EQ(b.size(), c.size());
    // The third image must be a valid one, so that a read from the wrong place gives a name such
    // as "c0" and not garbage.
    ASSERT_NE(nullptr, Ctl::CheckPhbHeader(c.data(), c.size()));
    BaseResolver ra, rb;
    ra.base = a.data();
    rb.base = b.data();
    Ctl::PhysicsInstance instance(host.get());
    ASSERT_TRUE(instance.Load(a.data(), a.size(), &ra));
    ASSERT_TRUE(instance.Load(b.data(), b.size(), &rb));
    // The instance goes on reporting the resolver of its first load, though the second image is
    // read through its own.
    EXPECT_EQ(&ra, instance.GetResolver());
    // The second image's block moves; its old place now holds other bytes.
    std::vector<unsigned char> moved = b;
    // The order matters: the bytes are copied, the base is moved to the copy, and then the old
    // place is overwritten. Nothing reads the instance in between.
    rb.base = moved.data();
    std::copy(c.begin(), c.end(), b.begin());
    const char* expected[] = {"a0", "a1", "b0", "b1"};
    for (int i = 0; i < 4; ++i) EXPECT_STREQ(expected[i], instance.GetObjectName(i)) << i;
    EXPECT_EQ(2, instance.FindObject("b0"));
    // The old block now holds "c0" where "b0" was, so finding it would mean that a slot still
    // reads the old address.
    EXPECT_EQ(-1, instance.FindObject("c0"));
    // An added record reads as a plain address; the loaded ones keep their resolvers.
    instance.RemoveObject(0);
    // Slot 0 held a record read through ra. Reusing it must drop that resolver too, or the plain
    // address of "c1" would be taken for an offset.
    EXPECT_EQ(0, instance.AddObject(c.data() + other.objects[1]));
    EXPECT_STREQ("c1", instance.GetObjectName(0));
    EXPECT_STREQ("a1", instance.GetObjectName(1));
    EXPECT_STREQ("b0", instance.GetObjectName(2));
}

// The five slots tell three cases apart: slot 1 has an empty name, slot 2 has none, and index 99
// is no slot at all. The name lookup answers "", null and "" for them.
TEST_F(HostTest, NamesKindsAndIndicesOutsideTheSlots) {
    Image image;
    Wind(image, "a");
    Wind(image, "");
    const std::size_t nameless = Wind(image, "x");
    // Clears the record's name reference before the image is finished, which is what makes slot 2
    // nameless.
    image.w.U32(nameless + 4, 0);
    image.Object(7, "ik", true, 36);
    image.Object(7, "ik2", false, 36);
    Ctl::PhysicsInstance instance(host.get());
    ASSERT_TRUE(Load(instance, image.Finish()));
    EXPECT_EQ(1, instance.FindObject(""));
    EXPECT_EQ(0, instance.FindObject("a"));
    EXPECT_EQ(-1, instance.FindObject("b"));
    // A null name matches nothing, not even the nameless slot 2.
    EXPECT_EQ(-1, instance.FindObject(nullptr));
    EXPECT_EQ(nullptr, instance.GetObjectName(2));
    // Kind 7 gets its IK instance (without IK object records here), enabled as its byte says.
    EXPECT_EQ(3, instance.FindObject("ik"));
    ASSERT_NE(nullptr, instance.GetObjectInstance(3));
    EXPECT_EQ(7, instance.GetObjectKind(3));
    EXPECT_TRUE(instance.GetObjectInstance(3)->IsEnabled());
    EXPECT_FALSE(instance.GetObjectInstance(4)->IsEnabled());
    instance.SetIKObjectsValue(3, 1.0f);  // no kind here takes a target weight
    // Indices outside the slots do nothing and are reported.
    handler.messages.clear();
    struct Call {
        const char* what;
        void (*run)(Ctl::PhysicsInstance&);
    };
    // The indices lie on both sides of the valid range 0 to 4: 5 is the first one past the end,
    // and -1 and -7 lie below it. Each name in the table is also part of the message expected from
    // its call.
    const Call calls[] = {
        {"GetObjectName", [](Ctl::PhysicsInstance& p) { EXPECT_STREQ("", p.GetObjectName(99)); }},
        {"GetObjectKind", [](Ctl::PhysicsInstance& p) { EXPECT_EQ(0, p.GetObjectKind(-1)); }},
        {"EnableObject", [](Ctl::PhysicsInstance& p) { p.EnableObject(5, 0.0f, 1); }},
        {"DisableObject", [](Ctl::PhysicsInstance& p) { p.DisableObject(99, 0.0f, 1); }},
        {"EnableObjectOutput", [](Ctl::PhysicsInstance& p) { p.EnableObjectOutput(99, 0.0f, 1); }},
        {"DisableObjectOutput", [](Ctl::PhysicsInstance& p) { p.DisableObjectOutput(99, 0.0f, 1); }},
        {"PauseObject", [](Ctl::PhysicsInstance& p) { p.PauseObject(99); }},
        {"ResumeObject", [](Ctl::PhysicsInstance& p) { p.ResumeObject(99); }},
        {"UpdateObject", [](Ctl::PhysicsInstance& p) { p.UpdateObject(99, 1.0f); }},
        {"RemoveObject", [](Ctl::PhysicsInstance& p) { p.RemoveObject(-7); }},
        {"CreateObjectInstance", [](Ctl::PhysicsInstance& p) { p.CreateObjectInstance(1000); }},
        {"SetLookAtAngles", [](Ctl::PhysicsInstance& p) { p.SetLookAtAngles(99, 0, nullptr); }},
    };
    for (const Call& c : calls) {
        // Emptied for each call, so a message left by an earlier one cannot satisfy the check.
        handler.messages.clear();
        c.run(instance);
        EXPECT_TRUE(Said(std::string("PhysicsInstance::") + c.what + ": no object")) << c.what;
    }
    // The bad indices given to RemoveObject and CreateObjectInstance neither dropped nor added a
    // slot.
    EXPECT_EQ(5, instance.GetSlotCount());
}

// Three slots of kinds 1, 2 and 4 are stepped in different ways, and the skeleton's commit counter
// runs 0, 1, 2, 2. The counter is never reset, so each expected value includes the commits before
// it.
TEST_F(HostTest, PhasesAndRangesCommitTheJointsWhereTheyShould) {
    Image image;
    image.Bodies(1, "solid", true, {{image.Sphere("j1", 0.5f), "co_x"}});
    image.Bodies(2, "volume", true, {{image.Sphere("j2", 0.5f), ""}});
    EmptyChain(image, false);
    CountingSkeleton skeleton;
    Ctl::PhysicsInstance instance(host.get());
    instance.SetJointProxy(&skeleton);
    ASSERT_TRUE(Load(instance, image.Finish()));
    EXPECT_EQ(1, instance.GetObjectKind(0));
    EXPECT_EQ(2, instance.GetObjectKind(1));
    EXPECT_EQ(4, instance.GetObjectKind(2));
    instance.Step(0, 1.0f / 30);  // no IK instance: nothing advances, nothing commits
    EXPECT_EQ(0, skeleton.commits);
    // Slot 0 was loaded enabled and the chain in slot 2 disabled; the cached state tells them
    // apart after a step in which nothing advanced.
    EXPECT_TRUE(instance.GetObjectInstance(0)->GetCachedLive());
    EXPECT_FALSE(instance.GetObjectInstance(2)->GetCachedLive());
    instance.Step(1, 1.0f / 30);  // after the chain only
    EXPECT_EQ(1, skeleton.commits);
    // The range takes in all three slots yet adds a single commit, not one for each object.
    instance.StepRange(0, 3, 1.0f / 30);  // once at the end
    EXPECT_EQ(2, skeleton.commits);
    instance.StepPhase(2, 3, 1.0f / 30);  // no such phase
    EXPECT_EQ(2, skeleton.commits);
    EXPECT_TRUE(instance.HasObjectInstance(instance.GetObjectInstance(1)));
    EXPECT_FALSE(instance.HasObjectInstance(nullptr));
}

// Each pair is listed once but holds in both directions: {5, 9} clears bit 9 in the mask of group
// 5 and bit 5 in the mask of group 9. Three pairs join a group with itself, so 3 + 13 * 2 = 29 of
// the 1024 bits must be off and the rest on.
TEST_F(HostTest, InitializeSwitchesOffExactlyTheSixteenPairs) {
    const int quiet[16][2] = {{1, 1}, {2, 1}, {2, 2},  {2, 5},  {5, 1},  {5, 5},  {5, 9},  {5, 4},
                              {4, 6}, {4, 7}, {4, 8}, {10, 1}, {10, 5}, {10, 6}, {10, 7}, {10, 8}};
    for (int a = 0; a < 32; ++a)
        for (int b = 0; b < 32; ++b) {
            bool off = false;
            for (const auto& q : quiet) off |= (q[0] == a && q[1] == b) || (q[0] == b && q[1] == a);
            // Bit b of group a's mask says whether the two collide. Checking every combination
            // also catches a pair that was switched off by mistake.
            EXPECT_EQ(!off, bool((host->GetWorld()->GetGroupCollisionMask(std::uint8_t(a)) >> b) & 1)) << a << "," << b;
        }
    // Mask 6 is binary 110, the bits of groups 1 and 2.
    EXPECT_EQ(6u, host->GetDefaultIKRaycast()->GetMask());
    host->SetIKRaycastMask(3);
    EXPECT_EQ(3u, host->GetDefaultIKRaycast()->GetMask());
    EXPECT_FALSE(host->HasInstance(nullptr));
}

TEST_F(HostTest, TheFrameStepsInstancesUnlessFlagsHoldIt) {
    Image image;
    EmptyChain(image, false);
    Ctl::PhysicsInstance instance(host.get());
    ASSERT_TRUE(Load(instance, image.Finish()));
    // The chain was loaded disabled and has to be enabled before its elapsed time can move.
    instance.EnableObject(0, 1.0f, 1);
    Ctl::BaseInstance* chain = instance.GetObjectInstance(0);
    struct Case {
        std::uint32_t flags, ticks;
        float advance;
    };
    // 10000 ticks make 1/30 second, so a second has 300000 ticks and 20000 ticks make 1/15. Each
    // of the three flags alone must hold the time at zero for the same 10000 ticks.
    const Case cases[] = {{0, 0, 0.0f},
                          {0, 10000, 1.0f / 30},
                          {Ctl::PhysicsHost::kFlagStop8, 10000, 0.0f},
                          {Ctl::PhysicsHost::kFlagStop10, 10000, 0.0f},
                          {Ctl::PhysicsHost::kFlagHoldInstances, 10000, 0.0f},
                          {0, 20000, 1.0f / 15}};
    for (const Case& c : cases) {
        host->SetFlags(c.flags);
        // All cases share one chain whose time keeps adding up, so the difference over the frame
        // is compared and not the total.
        const float before = chain->GetElapsed();
        host->OnFrame(c.ticks);
        EXPECT_NEAR(c.advance, chain->GetElapsed() - before, 1e-6f) << c.flags << " " << c.ticks;
    }
    host->SetFlags(0);
    // Constructing an instance is enough to register it with the host, without a load. It comes
    // after the first one, at index 1.
    Ctl::PhysicsInstance second(host.get());
    EXPECT_EQ(2u, host->GetInstanceCount());
    EXPECT_EQ(&second, host->GetInstance(1));
}

// Records what an instance's overlap callback receives.
struct OverlapLog {
    struct Entry {
        RD::RigidBody* own;
        RD::RigidBody* other;
        // In these tests 0 or 1 comes while the bodies overlap and 2 when the overlap ends.
        std::uintptr_t state;
    };
    std::vector<Entry> entries;
    static void Record(void* user, const Ctl::OverlapRecord* r) {
        // The fields are copied out of the record, so the entries can be examined after the
        // callback has returned. The user pointer is the log that was given to SetOverlapCallback.
        static_cast<OverlapLog*>(user)->entries.push_back({r->own, r->other, r->state});
    }
};

struct Owner : Ctl::IPhysicsOwner {
    // Each owner answers its own address, so a test can tell which model a body leads to.
    void* GetOwnerObject() override { return this; }
};

class OverlapTest : public HostTest {
protected:
    // Two volumes on joints j1 and j2 (or none), one model each unless said.
    std::vector<unsigned char>& Volumes(Image& image, float radius = 0.75f) {
        // The two joints are one unit apart and the default radii add up to 1.5, so a model's own
        // two spheres overlap. The returned bytes belong to the image, which must outlive their
        // use.
        image.Bodies(2, "volume", true, {{image.Sphere("j1", radius), ""}, {image.Sphere("j2", radius), ""}});
        return image.Finish();
    }
};

bool Contains(const Ctl::BodyList& bodies, const RD::RigidBody* b) {
    for (const RD::RigidBody* x : bodies)
        if (x == b) return true;
    return false;
}

TEST_F(OverlapTest, VolumesOfTwoModelsReportToTheirOwnInstances) {
    Image imageA, imageB;
    CountingSkeleton skeletonA, skeletonB;
    Owner ownerA, ownerB;
    OverlapLog logA, logB;
    Ctl::PhysicsInstance a(host.get()), b(host.get());
    a.SetJointProxy(&skeletonA), b.SetJointProxy(&skeletonB);
    a.SetOwnerObject(&ownerA), b.SetOwnerObject(&ownerB);
    a.SetOverlapCallback(&logA, &OverlapLog::Record), b.SetOverlapCallback(&logB, &OverlapLog::Record);
    // j1 at y = -1 and j2 at y = -2 in both skeletons: each model's own volumes overlap too.
    ASSERT_TRUE(Load(a, Volumes(imageA)));
    ASSERT_TRUE(Load(b, Volumes(imageB)));
    auto* va = static_cast<Ctl::OverlapInstance*>(a.GetObjectInstance(0));
    auto* vb = static_cast<Ctl::OverlapInstance*>(b.GetObjectInstance(0));
    ASSERT_EQ(2u, va->GetBodies().Size());
    // The host's masks do not switch group 10 off against itself, so they are not what keeps a
    // model's own pair from being reported.
    EXPECT_EQ(10, va->GetBodies()[0]->GetFirstShape()->GetCollisionGroup());
    host->OnFrame(10000);
    host->OnFrame(10000);
    // An empty log would let the loops below pass without a check, and entries[0] is read later,
    // so the test stops here if nothing was recorded.
    ASSERT_FALSE(logA.entries.empty());
    ASSERT_FALSE(logB.entries.empty());
    for (const auto& e : logA.entries) {
        // Both ends are checked: own must be a body of the receiving instance and other one of the
        // other model. A report of a model's own pair would fail the second check.
        EXPECT_TRUE(Contains(va->GetBodies(), e.own));
        EXPECT_TRUE(Contains(vb->GetBodies(), e.other));
        EXPECT_LE(e.state, 1u);
    }
    for (const auto& e : logB.entries) {
        EXPECT_TRUE(Contains(vb->GetBodies(), e.own));
        EXPECT_TRUE(Contains(va->GetBodies(), e.other));
    }
    // A record made by hand from logged bodies shows that the lookups work from the body pointers,
    // outside the callback.
    const Ctl::OverlapRecord record{logA.entries[0].own, logA.entries[0].other, 0};
    EXPECT_EQ(va, Ctl::OverlapContact::GetOverlapInstance(&record));
    EXPECT_EQ(&ownerA, Ctl::OverlapContact::GetOverlapGameObject(&record));
    EXPECT_EQ(&ownerB, Ctl::OverlapContact::GetOtherGameObject(&record));
    EXPECT_EQ(&ownerB, Ctl::GetBodyGameObject(vb->GetBodies()[1]));
    // Moving B away ends the overlaps.
    skeletonB.joints[0].translation = Vector(100, 0, 0, 1);
    skeletonB.joints[0].dirty = true;
    // The joints below the moved one depend on it, so all of them are marked for recomputing.
    for (auto& j : skeletonB.joints) j.dirty = true;
    // Drops the entries from before the move, so the state 2 sought below must come from the two
    // frames that follow.
    logA.entries.clear();
    host->OnFrame(10000);
    host->OnFrame(10000);
    bool ended = false;
    // Other states may still turn up among the entries; one ended overlap is enough.
    for (const auto& e : logA.entries) ended |= e.state == 2;
    EXPECT_TRUE(ended);
}

// The two spheres do overlap, by the same radii and joints as in the test above. The empty log
// therefore means that the pair was held back, not that the spheres missed each other.
TEST_F(OverlapTest, OneModelsVolumesNeverReport) {
    Image image;
    CountingSkeleton skeleton;
    OverlapLog log;
    Ctl::PhysicsInstance a(host.get());
    a.SetJointProxy(&skeleton);
    a.SetOverlapCallback(&log, &OverlapLog::Record);
    ASSERT_TRUE(Load(a, Volumes(image)));
    for (int i = 0; i < 3; ++i) host->OnFrame(10000);
    EXPECT_TRUE(log.entries.empty());
}

TEST_F(OverlapTest, EnableDisableEnableReusesTheBodiesAndNoProxyKeepsThemAtTheOrigin) {
    Image image;
    Ctl::PhysicsInstance a(host.get());
    ASSERT_TRUE(Load(a, Volumes(image)));
    auto* v = static_cast<Ctl::OverlapInstance*>(a.GetObjectInstance(0));
    ASSERT_EQ(2u, v->GetBodies().Size());
    // The pointer is kept across disable and enable; finding it again in the list shows that the
    // bodies were reused and not made anew.
    RD::RigidBody* first = v->GetBodies()[0];
    a.DisableObject(0, 0.0f, 1);
    EXPECT_FALSE(first->IsActive());
    EXPECT_FALSE(v->IsLive());
    a.EnableObject(0, 0.0f, 1);
    EXPECT_EQ(first, v->GetBodies()[0]);
    EXPECT_TRUE(first->IsActive());
    host->OnFrame(10000);
    for (RD::RigidBody* b : v->GetBodies()) {
        // The entries name j1 and j2, but without a proxy there is no joint to follow, so both
        // bodies sit at the origin.
        EXPECT_EQ(0.0f, b->GetData()->position.x);
        EXPECT_EQ(0.0f, b->GetData()->position.y);
        EXPECT_TRUE(b->IsOverlapOnly());
    }
    a.DisableObjectOutput(0, 0.0f, 1);
    EXPECT_FALSE(first->IsBothSidesReport());
    // Releasing empties the list, unlike DisableObject, which left the bodies in place but
    // inactive. The pointer first is not used past this point.
    v->SetBodiesReleased(true);
    EXPECT_EQ(0u, v->GetBodies().Size());
    v->SetBodiesReleased(false);
    EXPECT_EQ(2u, v->GetBodies().Size());
}

TEST_F(OverlapTest, AShapelessEntryKeepsItsPlaceInTheJointList) {
    Image image;
    // Shape reference 0 means that the entry has no shape.
    image.Bodies(2, "volume", true, {{0, ""}, {image.Sphere("j3", 0.5f), ""}});
    CountingSkeleton skeleton;
    Ctl::PhysicsInstance a(host.get());
    a.SetJointProxy(&skeleton);
    ASSERT_TRUE(Load(a, image.Finish()));
    auto* v = static_cast<Ctl::OverlapInstance*>(a.GetObjectInstance(0));
    // The shapeless entry still gets a body, so body index and entry index stay equal. If it were
    // left out, entry 1 would become body 0 and could be matched with the wrong joint.
    ASSERT_EQ(2u, v->GetBodies().Size());
    EXPECT_EQ(nullptr, v->GetBodies()[0]->GetFirstShape());
    EXPECT_EQ(0.0f, v->GetBodies()[0]->GetData()->position.y);
    EXPECT_FLOAT_EQ(-4.0f, v->GetBodies()[1]->GetData()->position.y);  // entry 1 on j3
}

TEST_F(HostTest, StaticBodiesTakeGroupsByClassNameAndFollowTheirOwnEntrysJoint) {
    Image image;
    // The joints are deliberately out of order (j1, j3, j2, j1) and the first entry has no shape,
    // so an index that is off by one shows up as a wrong height or group.
    image.Bodies(1, "solid", true,
                 {{0, "bgnone"},
                  {image.Sphere("j1", 0.5f), "ik_foot"},
                  {image.Sphere("j3", 0.5f), "co"},
                  {image.Box("j2", 1.0f), "bgwall"},
                  {image.Sphere("j1", 0.5f), "xyz"}});
    CountingSkeleton skeleton;
    Ctl::PhysicsInstance instance(host.get());
    instance.SetJointProxy(&skeleton);
    // Set before the load, because the bodies are built during it.
    instance.SetScale(2.0f);
    ASSERT_TRUE(Load(instance, image.Finish()));
    auto* s = static_cast<Ctl::StaticBodyInstance*>(instance.GetObjectInstance(0));
    ASSERT_EQ(5u, s->GetBodies().Size());
    EXPECT_EQ(nullptr, s->GetBodies()[0]->GetFirstShape());
    // Group 9 is what the body has before SetUserDataAndGroups runs. That call then moves
    // "ik_foot" to 13 and "bgwall" to 17, while "co" and "xyz" end on 9.
    EXPECT_EQ(9, s->GetBodies()[1]->GetFirstShape()->GetCollisionGroup());
    EXPECT_FLOAT_EQ(0.5f, s->GetBodies()[1]->GetFirstShape()->GetExtents().x);  // the builder scales no sphere
    int user = 0;
    s->SetUserDataAndGroups(&user, 5);
    // The -1 is a filler for body 0, which has no shape to ask for a group; the loop starts at 1.
    const int groups[] = {-1, 13, 9, 17, 9};
    for (int i = 1; i < 5; ++i) {
        EXPECT_EQ(groups[i], s->GetBodies()[std::size_t(i)]->GetFirstShape()->GetCollisionGroup()) << i;
        EXPECT_EQ(&user, s->GetBodies()[std::size_t(i)]->GetUserData());
    }
    instance.StepAll(1.0f / 30);
    // Joint j(k) hangs k + 1 units below the root; entry 2 is on j3 even after the shapeless
    // first entry.
    EXPECT_FLOAT_EQ(-2.0f, s->GetBodies()[1]->GetData()->position.y);
    EXPECT_FLOAT_EQ(-4.0f, s->GetBodies()[2]->GetData()->position.y);
    EXPECT_FLOAT_EQ(-3.0f, s->GetBodies()[3]->GetData()->position.y);
    // The body without a shape follows no joint and stays at height zero.
    EXPECT_EQ(0.0f, s->GetBodies()[0]->GetData()->position.y);
    // Disable keeps the bodies, inactive; Enable re-activates them.
    RD::RigidBody* kept = s->GetBodies()[1];
    instance.DisableObject(0, 0.0f, 1);
    EXPECT_FALSE(kept->IsActive());
    instance.EnableObject(0, 0.0f, 1);
    EXPECT_EQ(kept, s->GetBodies()[1]);
    EXPECT_TRUE(kept->IsActive());
}

TEST_F(HostTest, WithoutAProxyStaticBodiesStayWhereTheyWereMade) {
    Image image;
    // The shape is given the offset (3, 4, 5), so the zeros expected below show that it reached
    // neither the body's position nor the local pose.
    image.Bodies(1, "solid", true, {{image.Sphere("j1", 0.5f, Vector(3, 4, 5, 1)), "x"}});
    Ctl::PhysicsInstance instance(host.get());
    ASSERT_TRUE(Load(instance, image.Finish()));
    instance.StepAll(1.0f / 30);
    auto* s = static_cast<Ctl::StaticBodyInstance*>(instance.GetObjectInstance(0));
    EXPECT_EQ(0.0f, s->GetBodies()[0]->GetData()->position.x);
    const Matrix44 local = s->GetBodies()[0]->GetFirstShape()->GetShapeData()->local;
    EXPECT_EQ(0.0f, local[3].x);  // the local pose is reset to identity
    EXPECT_EQ(1.0f, local[0].x);
}

// Shapes of other types: nothing of them past the type word is read (the image check vouches
// for no more), and they add nothing to the bounds.
TEST_F(HostTest, ClippingShapesOfOtherTypesAreEmpty) {
    CountingSkeleton skeleton;
    Image image;
    const std::size_t o = image.Object(8, "clip", true, 32);
    const std::size_t sphere = image.Sphere("root", 1.0f);
    const float none[3] = {0, 0, 0};
    // The unused types stand in the same list as a real sphere, so the test also shows that they
    // do not stop the shapes beside them from counting.
    const std::size_t nine = image.w.Shape(9, "", "", 40, none, none);
    // Takes four bytes, room for the type word and nothing more.
    const std::size_t thirteen = image.w.Take(4);
    image.w.U32(thirteen, 13);
    image.w.RefList(o + 24, {sphere, nine, thirteen});
    std::vector<unsigned char> exact(image.Finish());
    Ctl::PhysicsInstance instance(host.get());
    instance.SetJointProxy(&skeleton);
    ASSERT_TRUE(Load(instance, exact));
    instance.StepAll(1.0f / 30);
    // These are the limits of the sphere of radius 1 at the root alone.
    EXPECT_EQ(-1.0f, skeleton.bounds.min.x);
    EXPECT_EQ(1.0f, skeleton.bounds.max.y);
}

TEST_F(HostTest, ClippingVolumesRebuildTheModelBoundsOnlyWhileActive) {
    // Adds a joint two units above the root, so the two shapes reach different heights. The
    // skeleton is shared by both rounds, while image and instance are made anew in each.
    struct Skeleton : CountingSkeleton {
        Skeleton() { AddJoint("top", 0, Vector(0, 2, 0, 1)); }
    } skeleton;
    for (bool active : {true, false}) {
        SCOPED_TRACE(active);
        Image image;
        const std::size_t o = image.Object(8, "clip", active, 32);
        image.w.RefList(o + 24, {image.Sphere("top", 1.0f), image.Box("root", 1.0f)});
        Ctl::PhysicsInstance instance(host.get());
        instance.SetJointProxy(&skeleton);
        ASSERT_TRUE(Load(instance, image.Finish()));
        // Values that no shape here could give. They also tell rebuilding from growing: bounds
        // merely extended from these would keep a maximum of 8.
        skeleton.bounds.min = Vector(7, 7, 7, 0);
        skeleton.bounds.max = Vector(8, 8, 8, 0);
        instance.StepAll(1.0f / 30);
        if (active) {
            // The sphere at "top" spans y from 1 to 3 and the box at the root from -1 to 1,
            // together -1 to 3. On x and z both span -1 to 1.
            EXPECT_EQ(-1.0f, skeleton.bounds.min.x);
            EXPECT_EQ(-1.0f, skeleton.bounds.min.y);
            EXPECT_EQ(-1.0f, skeleton.bounds.min.z);
            EXPECT_EQ(1.0f, skeleton.bounds.max.x);
            EXPECT_EQ(3.0f, skeleton.bounds.max.y);
            EXPECT_EQ(1.0f, skeleton.bounds.max.z);
        } else {
            // With the object disabled the values set above must survive the step.
            EXPECT_EQ(7.0f, skeleton.bounds.min.x);
            EXPECT_EQ(8.0f, skeleton.bounds.max.y);
        }
    }
}

TEST_F(HostTest, TheIKRayCastQueriesMaskSixWithoutFilter) {
    RD::World* world = host->GetWorld();
    RD::RigidBody* near = world->CreateRigidBody();
    RD::RigidBody* far = world->CreateRigidBody();
    // The boxes differ in group and distance: the one in group 0 is nearer to the ray's start, so
    // a cast that ignored the mask would return it first.
    near->AddBoxShape(Vector(1, 1, 1, 0))->SetCollisionGroup(0);
    far->AddBoxShape(Vector(1, 1, 1, 0))->SetCollisionGroup(2);
    near->SetPosition(Vector(0, -3, 0, 1));
    far->SetPosition(Vector(0, -6, 0, 1));
    host->OnFrame(10000);
    const Vector origin(0, 0, 0, 1), down(0, -1, 0, 0);
    Varn::Kiva::Engine::Kinet::IKDynamics::IKRaycastHit hit;
    // Cast fills the caller's hit and answers the same pointer.
    ASSERT_EQ(&hit, host->GetIKRaycast()->Cast(&hit, nullptr, &origin, &down, 100.0f));
    EXPECT_EQ(1u, hit.hit);
    EXPECT_EQ(far, hit.body);
    // The far box is centred at -6 with half size 1, so its top face is at -5. The ray passed
    // through the near box, whose group 0 is not in mask 6.
    EXPECT_FLOAT_EQ(-5.0f, hit.position.y);
    // Mask 1 has just bit 0 set, so the near box in group 0 is now the one that can be hit.
    host->SetIKRaycastMask(1);
    Varn::Kiva::Engine::Kinet::IKDynamics::IKRaycastHit second;
    host->GetIKRaycast()->Cast(&second, nullptr, &origin, &down, 100.0f);
    EXPECT_EQ(near, second.body);
    const Vector up(0, 1, 0, 0);
    // The hit struct still holds the near box from the cast before, so a zero afterwards shows
    // that a miss overwrites the old result.
    host->GetIKRaycast()->Cast(&second, nullptr, &origin, &up, 100.0f);
    EXPECT_EQ(0u, second.hit);
    // The test created these bodies itself and deletes them while the host's world still exists.
    delete near;
    delete far;
}

TEST_F(HostTest, BodyOwnersLeadToTheirGameObjects) {
    struct GameOwner : Ctl::IBodyGameOwner {
        void* GetGameObject() override { return this; }
    } game;
    RD::RigidBody* body = host->GetWorld()->CreateRigidBody();
    EXPECT_EQ(nullptr, Ctl::GetBodyGameObject(nullptr));
    EXPECT_EQ(nullptr, Ctl::GetBodyGameObject(body));
    // The second argument decides how the owner pointer is read. Under 1 it leads to the game
    // object; the same pointer under 3 gives null.
    body->SetOwner(&game, 1);
    EXPECT_EQ(&game, Ctl::GetBodyGameObject(body));
    body->SetOwner(&game, 3);
    EXPECT_EQ(nullptr, Ctl::GetBodyGameObject(body));
    delete body;
}

// Two models stepped by the host while another thread casts rays between the steps.
TEST_F(HostTest, InstancesSteppedWhileAnotherThreadQueriesBetweenSteps) {
    Image imageA, imageB;
    // Both models have a volume on j2, so they overlap across models and fill the log. The solid
    // box is there for the vertical ray to meet.
    imageA.Bodies(1, "solid", true, {{imageA.Box("j1", 0.5f), "x"}});
    imageA.Bodies(2, "volume", true, {{imageA.Sphere("j2", 0.5f), ""}});
    imageB.Bodies(2, "volume", true, {{imageB.Sphere("j2", 0.5f), ""}});
    CountingSkeleton skeletonA, skeletonB;
    OverlapLog log;
    Ctl::PhysicsInstance a(host.get()), b(host.get());
    a.SetJointProxy(&skeletonA), b.SetJointProxy(&skeletonB);
    a.SetOverlapCallback(&log, &OverlapLog::Record);
    ASSERT_TRUE(Load(a, imageA.Finish()));
    ASSERT_TRUE(Load(b, imageB.Finish()));
    // Guards turn and stop. The frame itself runs without the lock, which works because turn is
    // even then and the other thread does nothing but wait.
    std::mutex m;
    std::condition_variable cv;
    int turn = 0;  // even: the stepping thread, odd: the querying thread
    std::atomic<int> hits{0};
    bool stop = false;
    std::thread query([&] {
        const Vector origin(0, 5, 0, 1), down(0, -1, 0, 0);
        for (;;) {
            std::unique_lock<std::mutex> lock(m);
            // The condition is tested again on every wake, so an early or missed notification does
            // no harm. The thread ends on stop or after ten seconds without a turn, so it cannot
            // wait forever.
            if (!cv.wait_for(lock, std::chrono::seconds(10), [&] { return turn % 2 == 1 || stop; }) || stop) return;
            RD::RaycastHit hit;
            host->GetWorld()->RaycastDirection(&hit, &origin, &down, ~0u, 100.0f, nullptr, 0, nullptr);
            if (hit.body) ++hits;
            // Passes the turn back after the ray is done, still under the lock, so no step can
            // start during the query.
            ++turn;
            cv.notify_all();
        }
    });
    // Bounds the whole run. On a machine too slow for it the loop ends early and the frame count
    // below fails, where the test would otherwise go on.
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(60);
    int frames = 0;
    for (; frames < 500 && std::chrono::steady_clock::now() < deadline; ++frames) {
        host->OnFrame(5000);
        std::unique_lock<std::mutex> lock(m);
        ++turn;
        cv.notify_all();
        // Waiting releases the mutex, which lets the query thread in. A timeout leaves the loop
        // before the frame is counted.
        if (!cv.wait_for(lock, std::chrono::seconds(10), [&] { return turn % 2 == 0; })) break;
    }
    {
        // The inner block releases the lock before the join. Held any longer, it would keep the
        // query thread from waking to see stop, and the join would never return.
        std::lock_guard<std::mutex> lock(m);
        stop = true;
        cv.notify_all();
    }
    query.join();
    EXPECT_EQ(500, frames);
    // One ray is cast for each frame, so equal numbers mean that no query missed the bodies and no
    // turn was skipped.
    EXPECT_EQ(500, hits.load());
    EXPECT_FALSE(log.entries.empty());
}

}  // namespace
