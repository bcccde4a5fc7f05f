// The motion resource node and its containers, over binaries written by the fixture writer:
// magic and version, structure, allocator rule, packed stream, moves, the container table,
// damaged binaries and concurrent builds.
#include <Kiva/Engine/Dw/Animation/AnimationResourceNode.h>
#include <Kiva/Engine/Dw/Animation/Curve.h>
#include <Kiva/Engine/Dw/Animation/MotionCurveContainer.h>
#include <Kiva/Engine/Dw/Animation/PackedJointStream.h>
#include <Kiva/Engine/Memory/Alternative/Handle.h>
#include <Kiva/Engine/Memory/Alternative/ResourceHeaps.h>
#include <gtest/gtest.h>

#include <chrono>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <thread>

#include "../../memory/MovableTestSupport.h"
#include "../SceneGraph/SceneGraphTestSupport.h"
#include <writers/MotionWriter.h>
#include <writers/PackedStreamWriter.h>

namespace {

namespace A = ::Varn::Kiva::Engine::Dw::Animation;
namespace Alt = ::Varn::Kiva::Engine::Memory::Alternative;
using motiontest::Channel;
using motiontest::CompressedStream;
using motiontest::Motion;
using motiontest::Target;

// Every encoding, with named and custom channels.
Target EveryEncoding(const std::string& name) {
    Target t;
    t.name = name;
    // Four bits are set (0, 1, 2 and 8), matching the four leading records that take their names
    // from the mask. Changing the mask shifts the point where custom names begin, so the loop that
    // starts at 4 below must follow it.
    t.mask = 0x0007 | 0x0100;  // tx, ty, tz, qrot
    CompressedStream s{true, 1.0f, 2.0f, {{{0, 0}, {200, 0x7FFF}}, {{10, 0x8FFF}}}};
    CompressedStream s8{false, 0.0f, 1.0f, {{{3, 0x10}, {60, 0x70}}}};
    // The index is the record's position in the target, not its encoding: c[3] holds code 5 and
    // c[4] code 4. The damaged-binary test picks records by this position, such as records[1][8]
    // for the code 10 stream and records[1][3] for a quantised one, so reordering the array would
    // aim its damage at the wrong encoding.
    Channel c[12];
    c[0].code = 0, c[0].constant = 2.5f;
    c[1].code = 2, c[1].hermite = {{0, 0, 0, 1}, {30, 3, 0.5f, 0}};
    c[2].code = 3, c[2].keys16 = {{0, 0, 100}, {2, 40, -500}};
    c[3].code = 5, c[3].wMode = true,
    c[3].quantised = {{motiontest::QuantisedKey(20000, 1234567, 2, 1)}, {motiontest::QuantisedKey(90000, 3000000, 8, 7)}};
    c[4].code = 4, c[4].keys16 = {{1, 0, 0}, {5, 50, 0}}, c[4].customName = "MoveRatio";
    c[5].code = 6, c[5].quantised = {{motiontest::QuantisedKey(5, 77, 0, 0), motiontest::QuantisedKey(100000, 5000, 1, 20)}};
    c[6].code = 7, c[6].steps = {{0, 1}, {12, 4}}, c[6].customName = "stepper";
    c[7].code = 8, c[7].quats = {{0, 0, 0, 0, 1}, {40, 0, 0.6f, 0, 0.8f}};
    c[8].code = 10, c[8].streams = {s};
    c[9].code = 11, c[9].streams = {s8, s, s8, s};
    c[10].code = 12, c[10].random = {10, 0, 0, 5, 0, 0, 0};
    c[11].code = 14;
    // Fills in names just where none was set: c[5] becomes "custom5", while c[4] and c[6] keep
    // "MoveRatio" and "stepper". The naming test relies on these strings.
    for (int i = 4; i < 12; ++i)
        if (c[i].customName.empty()) c[i].customName = "custom" + std::to_string(i);
    // The mask names the first four records.
    t.channels = {c[0], c[1], c[2], c[3], c[4], c[5], c[6], c[7], c[8], c[9], c[10], c[11]};
    return t;
}

// Root has one channel and the second target twelve, so one container holds 13 curves, a number
// the on-demand test counts on. The second target shares the name "MoveRatio" with one of its own
// channels, so a target lookup by that name must still give target 1.
Motion Standard(std::uint32_t version = 66) {
    Motion m;
    m.version = version;
    m.endFrame = 60.0f;
    Target root;
    root.name = "Root";
    // One bit for the one record below. A mask with more bits than records makes the binary a
    // damaged one, as the 0x0003 case further down shows.
    root.mask = 0x0001;
    Channel tx;
    tx.code = 7, tx.steps = {{0, 5}, {10, 7}};
    root.channels = {tx};
    m.targets = {root, EveryEncoding("MoveRatio")};
    return m;
}

// Samples every curve of a container at a table of times.
std::vector<float> Sample(const A::MotionCurveContainer* c) {
    // Values are appended in a fixed order of track, target, channel and time, so two results can
    // be compared element by element. Each sampled curve adds 48 floats: eight times, with two
    // evaluations and four quaternion components at each.
    std::vector<float> out;
    for (std::uint32_t t = 0; t < c->GetTrackCount(); ++t) {
        for (std::uint32_t k = 0; k < c->GetTargetCount(t); ++k) {
            // The set is used without a null check, so callers must pass containers whose targets
            // have channels, as those of Standard do.
            const A::ChannelSet* set = c->GetCurve(t, k);
            for (std::uint16_t i = 0; i < set->count; ++i) {
                A::ICurve* curve = set->curves[i];
                if (curve->GetKind() == A::kRandomCurve) continue;  // its state moves
                // The times reach outside the motion on both sides: -2 lies before frame 0, and
                // 300 and 1000 lie past the end frame of 60. The fractional ones fall between
                // whole frames.
                for (float time : {-2.0f, 0.0f, 0.5f, 3.0f, 17.25f, 40.0f, 300.0f, 1000.0f}) {
                    out.push_back(curve->Evaluate(time));
                    out.push_back(curve->Evaluate(double(time)));
                    A::Quaternion q;
                    curve->EvaluateRotation(q, time);
                    out.insert(out.end(), {q.x, q.y, q.z, q.w});
                }
            }
        }
    }
    return out;
}

// Counts the two allocation calls separately, so a test can tell the node object, which comes
// through the tagged call, from the curve block, which comes through the plain one. Both use the
// same C allocation, so the single Free serves either.
class CountingAllocator : public A::IAnimationAllocator {
public:
    void* AllocateTagged(std::size_t size, const Varn::Kiva::Engine::Memory::AllocTag&) override {
        ++tagged;
        // std::aligned_alloc wants a size that is a multiple of the alignment, so the size is
        // rounded up to the next 16: 100 becomes 115 with the low four bits cleared, which is 112,
        // and 112 stays 112.
        return std::aligned_alloc(16, (size + 15) & ~std::size_t(15));
    }
    void* Allocate(std::size_t size) override {
        ++plain;
        lastSize = size;
        return std::aligned_alloc(16, (size + 15) & ~std::size_t(15));
    }
    void Free(void* block) override {
        // Counted on each call, so comparing frees with tagged plus plain shows a block freed
        // twice as well as one left behind.
        ++frees;
        std::free(block);
    }
    int tagged = 0, plain = 0, frees = 0;
    std::size_t lastSize = 0;
};

// Gives each test its own movable heap for the node data and checks afterwards that the number of
// live curves is back where it began. Nodes and on-demand containers must therefore be gone when
// the test body ends.
class AnimationNodeTest : public ::testing::Test {
protected:
    void SetUp() override {
        // Node data copied from memory lands in this heap, which is what lets Move shift it by
        // compacting heap_.
        Alt::SetResourceSeparateHeap(heap_.Get());
        liveBefore_ = A::GetCurveLiveCount();
    }
    void TearDown() override {
        // The heap is a member and dies with the fixture, so the global setting must stop pointing
        // at it first.
        Alt::SetResourceSeparateHeap(nullptr);
        // References held in the test body's locals have ended by now, so a higher count means
        // that some container kept its curves.
        EXPECT_EQ(A::GetCurveLiveCount(), liveBefore_);
    }

    // A node (one reference held) made from a copy of the bytes, above a filler block that
    // Move frees.
    sgtest::SG::ReferencePtr<A::AnimationResourceNode> FromMemory(const std::vector<std::uint8_t>& bytes,
                                                                   const char* name = "motion") {
        // The filler has to be allocated before the node so that freeing it opens a gap below the
        // data. Without that gap compaction might have nothing to close and Move would return
        // false.
        fillers_.push_back(heap_->AllocateHandle(4096, 128, "filler"));
        return sgtest::SG::ReferencePtr<A::AnimationResourceNode>(
            factory_.CreateFromMemory(&A::kTypeMotion, name, bytes.data(), std::uint32_t(bytes.size()), nullptr));
    }
    // Moves every unpinned block of the heap down; true when the node's data moved.
    bool Move(A::AnimationResourceNode* node) {
        // Taken before compaction, because the result is simply whether the node now reports a
        // different address. Pointers a test fetched earlier from the node or its containers go
        // stale when this returns true.
        const unsigned char* before = node->GetData();
        if (!fillers_.empty()) {
            // The newest filler goes first, the one made with the latest node. In a loop that
            // builds and moves one node per pass, each pass frees its own filler.
            heap_->FreeHandle(fillers_.back());
            fillers_.pop_back();
        }
        heap_->CompactLow();
        return node->GetData() != before;
    }

    memtest::SeparateHeap heap_{1 << 20};
    A::AnimationResourceNodeFactory factory_;
    sgtest::LogCapture log_;
    std::uint32_t liveBefore_ = 0;
    std::vector<Alt::IHandle*> fillers_;
};

TEST_F(AnimationNodeTest, MagicAndVersionTable) {
    const struct {
        const char* magic;
        std::uint32_t version;
        bool builds;
    } cases[] = {{"MTB ", 66, true}, {"mtb\0", 66, true}, {"MTB ", 49, true}, {"MTB ", 65, true},
                 {"MTB ", 48, false}, {"MTBX", 66, false}, {"mtb ", 66, false}};
    // Version 49 is the lowest that builds and 48 is refused. The magic is matched on all four
    // bytes: lower-case letters pass with a zero byte at the end but not with a space.
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.magic, 4) + " " + std::to_string(c.version));
        Motion m = Standard(c.version);
        // The explicit length of 4 keeps the zero byte in "mtb\0"; assigning the plain C string
        // would stop after three characters.
        m.magic.assign(c.magic, 4);
        // A capture made for each case starts empty, so a line logged by an earlier case can
        // neither satisfy nor spoil the checks below.
        sgtest::LogCapture log;
        auto node = FromMemory(motiontest::WriteMotion(m).bytes, "walk01");
        ASSERT_TRUE(node);
        const A::MotionCurveContainer* container = node->GetContainer();
        ASSERT_NE(container, nullptr);
        if (c.builds) {
            EXPECT_EQ(container->GetTrackCount(), 1);
            EXPECT_EQ(container->GetTargetCount(0), 2u);
            EXPECT_EQ(container->GetEndFrame(), 60.0f);
            EXPECT_TRUE(log.Lines().empty());
        } else {
            // A refused motion still has a container, one with no targets and an end frame of 1.
            // Lookups in it give null or kNoTarget, so a caller need not handle a missing
            // container.
            EXPECT_EQ(container->GetTargetCount(0), 0u);
            EXPECT_EQ(container->GetEndFrame(), 1.0f);
            EXPECT_EQ(container->GetCurve(0, 0), nullptr);
            EXPECT_EQ(container->FindTarget(0, "Root"), A::kNoTarget);
            // The two refusals report differently: an old version logs this exact text at level 3,
            // while a wrong magic logs at level 2. The spelling has to match the engine's message
            // letter by letter.
            if (c.version == 48) {
                EXPECT_TRUE(log.Has(3, "this mtb virsion is not safe : walk01!!!!!!!!!"));
            } else {
                EXPECT_TRUE(log.Has(2, "walk01"));
                EXPECT_EQ(node->GetHeaderTrackCount(), 0);
            }
        }
    }
}

TEST_F(AnimationNodeTest, Versions65And66EvaluateIdentically) {
    auto a = FromMemory(motiontest::WriteMotion(Standard(65)).bytes);
    auto b = FromMemory(motiontest::WriteMotion(Standard(66)).bytes);
    const std::vector<float> sa = Sample(a->GetContainer()), sb = Sample(b->GetContainer());
    ASSERT_FALSE(sa.empty());
    ASSERT_EQ(sa.size(), sb.size());
    for (std::size_t i = 0; i < sa.size(); ++i) {
        // NaN never equals itself, so a plain comparison would fail where both versions give NaN;
        // such a pair counts as equal here.
        if (std::isnan(sa[i])) EXPECT_TRUE(std::isnan(sb[i])) << i;
        else EXPECT_EQ(sa[i], sb[i]) << i;
    }
    EXPECT_EQ(a->GetCurveBlockSize(), b->GetCurveBlockSize());
}

TEST_F(AnimationNodeTest, ChannelNamesFollowTheMaskOrderThenCustomNames) {
    Motion m = Standard();
    Target t;
    t.name = "Bone";
    // The bits are 0, 8 and 13, yet the expected names run tx, rx, qrot. Bit 13 (rx) thus comes
    // before bit 8 (qrot): records follow the engine's own channel order, not rising bit numbers.
    t.mask = (1 << 0) | (1 << 13) | (1 << 8);
    for (int i = 0; i < 5; ++i) {
        Channel c;
        // Each record's constant is its own index, so checking the value beside the name proves
        // that name i went to record i and was not merely present somewhere in the set.
        c.code = 0, c.constant = float(i);
        // The mask names three records, so custom names start at index 3.
        if (i >= 3) c.customName = i == 3 ? "MoveRatio" : "extra";
        t.channels.push_back(c);
    }
    m.targets.push_back(t);
    auto node = FromMemory(motiontest::WriteMotion(m).bytes);
    const A::MotionCurveContainer* c = node->GetContainer();
    const A::ChannelSet* set = c->GetCurve(0, 2);
    ASSERT_NE(set, nullptr);
    ASSERT_EQ(set->count, 5);
    const char* names[] = {"tx", "rx", "qrot", "MoveRatio", "extra"};
    for (int i = 0; i < 5; ++i) {
        EXPECT_STREQ(set->curves[i]->GetName(), names[i]);
        EXPECT_EQ(set->curves[i]->Evaluate(0.0f), float(i));
    }
    const A::ChannelList list = c->GetChannels(0, 2);
    EXPECT_EQ(list.count, 5);
    EXPECT_EQ(list.mask, t.mask);
    const A::ChannelSet* every = c->GetCurve(0, 1);
    const char* everyNames[] = {"tx", "ty", "tz", "qrot", "MoveRatio", "custom5", "stepper"};
    for (int i = 0; i < 7; ++i) EXPECT_STREQ(every->curves[i]->GetName(), everyNames[i]);
}

TEST_F(AnimationNodeTest, TracksTakeTheirChunksInDirectoryOrder) {
    Motion m = Standard();
    // This list fixes the track numbers: Body is track 0 and Face track 1, although the first
    // chunk below belongs to Face.
    m.tracks = {"Body", "Face"};
    m.targets.clear();
    for (const char* spec : {"Face:f0", "Body:b0", "Face:f1", "Body:b1", "Body:b2"}) {
        Target t;
        // The first four characters are the track type, the fifth is the colon, and the name
        // starts at offset 5: "Face:f0" gives "Face" and "f0". Both track names must stay four
        // letters long for this split.
        t.type = std::string(spec, 4);
        t.name = spec + 5;
        t.mask = 1;
        Channel c;
        t.channels = {c};
        m.targets.push_back(t);
    }
    auto node = FromMemory(motiontest::WriteMotion(m).bytes);
    const A::MotionCurveContainer* c = node->GetContainer();
    EXPECT_EQ(node->GetHeaderTrackCount(), 2);
    ASSERT_EQ(c->GetTrackCount(), 2);
    ASSERT_EQ(c->GetTargetCount(0), 3u);
    ASSERT_EQ(c->GetTargetCount(1), 2u);
    EXPECT_STREQ(c->GetTargetName(0, 0), "b0");
    EXPECT_STREQ(c->GetTargetName(0, 2), "b2");
    EXPECT_STREQ(c->GetTargetName(1, 0), "f0");
    EXPECT_STREQ(c->GetTargetName(1, 1), "f1");
    // Index 2 is one past the last track. It gives null, and an empty channel list on the next
    // line, instead of reading beyond the table.
    EXPECT_EQ(c->GetCurve(2, 0), nullptr);
    EXPECT_EQ(c->GetChannels(2, 0).curves, nullptr);
}

TEST_F(AnimationNodeTest, ContainerTable) {
    Motion m = Standard();
    // Bits 0, 6 and 17 are set. Bit 17 answers both the "16 or 17" query and its own; bit 4 is
    // clear, so its query is false, and bit 5 is clear, which is what its query asks for, so that
    // one is true.
    m.flags = 1 | (1 << 17) | (1 << 6);
    Target empty;
    empty.name = "Empty";
    m.targets.push_back(empty);
    auto node = FromMemory(motiontest::WriteMotion(m).bytes);
    const A::MotionCurveContainer* c = node->GetContainer();
    EXPECT_EQ(c->FindTarget(0, "MoveRatio"), 1u);
    EXPECT_EQ(c->FindTarget(0, "Nowhere"), A::kNoTarget);
    // The not-found value can be passed straight on as a target index: it yields a null curve set.
    EXPECT_EQ(c->GetCurve(0, c->FindTarget(0, "Nowhere")), nullptr);
    // Target 2 is the one without channels. It is still counted as a target, but its list has null
    // curves and zero for both count and mask.
    const A::ChannelList none = c->GetChannels(0, 2);
    EXPECT_EQ(none.curves, nullptr);
    EXPECT_EQ(none.count, 0);
    EXPECT_EQ(none.mask, 0);
    // Without second names the result is an empty string, not null, so it can be compared or
    // printed directly.
    EXPECT_STREQ(c->GetTargetSubName(0, 0), "");
    EXPECT_STREQ(c->FindTargetSubName(0, std::uint16_t(c->GetTargetNameId(0, 0))), "");
    EXPECT_EQ(c->GetStartFrame(), 0.0f);
    EXPECT_EQ(c->GetEndFrame(), 60.0f);
    EXPECT_TRUE(c->IsAdditive());
    EXPECT_TRUE(c->QueryHeaderBits16or17());
    EXPECT_TRUE(c->QueryHeaderBit17());
    EXPECT_FALSE(c->QueryHeaderBit4());
    EXPECT_TRUE(c->QueryHeaderBit5Clear());
    EXPECT_TRUE(c->HasDeferredScale());
    // Only targets 0 to 2 exist, so index 7 has no name id and gives kNoTarget.
    EXPECT_EQ(c->GetTargetNameId(0, 7), A::kNoTarget);
    EXPECT_EQ(c->GetPackedStream(), nullptr);
    const A::ChannelList found = c->FindChannelsByNameId(c->GetTargetNameId(0, 1));
    EXPECT_EQ(found.count, 12);
    EXPECT_EQ(c->FindChannelsByNameId(999).curves, nullptr);

    // Second names.
    m.flags = 8;
    // With flag value 8 set, the targets carry a second name beside the first. The lookup by first
    // name must go on working, which the FindTarget check below confirms.
    m.targets[0].subName = "RootSub";
    m.targets[1].subName = "MoveSub";
    auto named = FromMemory(motiontest::WriteMotion(m).bytes);
    const A::MotionCurveContainer* n = named->GetContainer();
    EXPECT_STREQ(n->GetTargetSubName(0, 1), "MoveSub");
    EXPECT_STREQ(n->FindTargetSubName(0, std::uint16_t(n->GetTargetNameId(0, 0))), "RootSub");
    EXPECT_EQ(n->FindTarget(0, "MoveRatio"), 1u);
    EXPECT_FALSE(n->IsAdditive());
}

TEST_F(AnimationNodeTest, OnDemandContainersAreReleasedOnceAndCurvesGoBackToTheirHeaps) {
    auto node = FromMemory(motiontest::WriteMotion(Standard()).bytes);
    const std::uint32_t withOwn = A::GetCurveLiveCount();
    A::MotionCurveContainer* extra = node->BuildCurveContainer();
    ASSERT_NE(extra, nullptr);
    EXPECT_NE(extra, node->GetContainer());
    // Root's one curve plus the twelve of the other target. A second container has its own curves
    // and does not share those of the node's container.
    EXPECT_EQ(A::GetCurveLiveCount(), withOwn + 13);
    EXPECT_EQ(Sample(extra), Sample(node->GetContainer()));
    node->ReleaseCurveContainer(extra);
    // Releasing null is accepted and changes no count.
    node->ReleaseCurveContainer(nullptr);
    EXPECT_EQ(A::GetCurveLiveCount(), withOwn);
    node.Reset();  // the own container goes with the node (checked in TearDown)
}

TEST_F(AnimationNodeTest, MovingTheDataKeepsEveryCurveAnswering) {
    auto node = FromMemory(motiontest::WriteMotion(Standard()).bytes);
    A::MotionCurveContainer* onDemand = node->BuildCurveContainer();
    const std::vector<float> before = Sample(node->GetContainer());
    // The move leaves the old bytes behind; poison them to catch a curve still reading there.
    std::vector<unsigned char> old(node->GetData(), node->GetData() + 64);
    const unsigned char* oldData = node->GetData();
    ASSERT_TRUE(Move(node.Get()));
    // This writes through an address the data has left. It depends on the moved data ending below
    // that address: a motion longer than the distance moved would have its live bytes overwritten
    // here.
    std::memset(const_cast<unsigned char*>(oldData), 0xEE, 64);
    // The node's own container needs no call after a move. The on-demand one is rebound by its
    // user, and the test samples it only after RebindCurves.
    EXPECT_EQ(Sample(node->GetContainer()), before);
    node->RebindCurves(onDemand);
    EXPECT_EQ(Sample(onDemand), before);
    node->ReleaseCurveContainer(onDemand);
}

TEST_F(AnimationNodeTest, PackedStreamBelowVersion66IsAlignedOnceAndKeepsItsSize) {
    // A stream longer than 16 bytes, and the same stream as the first build converts it.
    packtest::Stream s;
    s.layoutA = false;
    packtest::Entry e;
    e.records = {packtest::Constant(11, 3, 1.5f), packtest::Rest(22, 3)};
    s.groups = {{e}};
    const std::vector<std::uint8_t> stored = packtest::WriteStream(s).bytes;
    // The conversion works in place, so it runs on a copy and the stored bytes stay available for
    // writing into the motions.
    std::vector<std::uint8_t> converted = stored;
    A::ConvertPackedJointStreamB(converted.data());
    const std::uint32_t size = std::uint32_t(stored.size());
    // The later comparisons mean something only if conversion changes the bytes. If both forms
    // were equal, a stream left unconverted would pass unnoticed.
    ASSERT_NE(stored, converted);
    // Two misaligned starts and one already aligned, so the conversion is checked both with and
    // without a shift.
    for (int misalign : {4, 13, 0}) {
        SCOPED_TRACE(misalign);
        Motion m = Standard(65);
        m.spu = true;
        m.spuStream = stored;
        m.spuMisalign = misalign;
        auto node = FromMemory(motiontest::WriteMotion(m).bytes);
        const A::MotionCurveContainer* c = node->GetContainer();
        const unsigned char* stream = c->GetPackedStream();
        ASSERT_NE(stream, nullptr);
        EXPECT_EQ(reinterpret_cast<std::uintptr_t>(stream) % 16, 0u);
        EXPECT_EQ(c->GetPackedStreamSize(), size);
        EXPECT_EQ(std::vector<std::uint8_t>(stream, stream + size), converted);
        // A second build and a rebind after a move take the stream where it now lies.
        A::MotionCurveContainer* again = node->BuildCurveContainer();
        // Both containers point at the same bytes in the node. The second build must neither shift
        // nor convert them again, which the comparison with the once-converted copy would reveal.
        EXPECT_EQ(again->GetPackedStream(), stream);
        EXPECT_EQ(again->GetPackedStreamSize(), size);
        EXPECT_EQ(std::vector<std::uint8_t>(again->GetPackedStream(), again->GetPackedStream() + size), converted);
        node->ReleaseCurveContainer(again);
        ASSERT_TRUE(Move(node.Get()));
        // The stream is fetched from the container again because the local pointer still holds the
        // address from before the move.
        EXPECT_EQ(c->GetPackedStreamSize(), size);
        EXPECT_EQ(std::vector<std::uint8_t>(c->GetPackedStream(), c->GetPackedStream() + size), converted);
        EXPECT_FALSE(node->GetFlags() & A::AnimationResourceNode::kStreamBigEndian);
    }
    // From version 66 the stream is used where it lies.
    Motion m = Standard(66);
    m.spu = true;
    m.spuStream = stored;
    m.spuMisalign = 4;
    auto node = FromMemory(motiontest::WriteMotion(m).bytes);
    // The remainder stays at the written 4, showing that this version's stream was not shifted to
    // a 16-byte boundary.
    EXPECT_EQ(reinterpret_cast<std::uintptr_t>(node->GetContainer()->GetPackedStream()) % 16, 4u);
    EXPECT_EQ(node->GetContainer()->GetPackedStreamSize(), size);
}

// A motion of one target with n constant channels (custom names past the mask).
std::vector<std::uint8_t> ConstantChannels(int n) {
    Motion m;
    Target t;
    t.name = "Many";
    // With an empty mask no record gets a standard name, so each channel needs a custom one. Using
    // the same name for all of them is allowed.
    t.mask = 0;
    for (int i = 0; i < n; ++i) {
        Channel c;
        c.customName = "k";
        t.channels.push_back(c);
    }
    m.targets = {t};
    return motiontest::WriteMotion(m).bytes;
}

TEST_F(AnimationNodeTest, AllocatorTakesCurveBlocksUpTo8192Bytes) {
    // Find the channel count whose curve block is exactly the limit.
    auto probe = FromMemory(ConstantChannels(0));
    // A target without channels gives the fixed part of the block size; each constant channel then
    // adds one pointer.
    const std::uint32_t base = probe->GetCurveBlockSize();
    // The limit can be hit exactly only if the remainder divides evenly. With a limit of 8192, a
    // base of 200 and 8-byte pointers, 7992 / 8 gives 999 channels, and one more makes 8200.
    ASSERT_EQ((A::kAllocatorBlockLimit - base) % sizeof(void*), 0u);
    const int atLimit = int((A::kAllocatorBlockLimit - base) / sizeof(void*));
    for (int extra : {0, 1}) {
        SCOPED_TRACE(extra);
        std::vector<std::uint8_t> bytes = ConstantChannels(atLimit + extra);
        Alt::Handle handle(bytes.data(), std::uint32_t(bytes.size()), 128);
        CountingAllocator allocator;
        A::AnimationAllocatorHolder holder{&allocator};
        sgtest::LogCapture log;
        // The name contains "f_fa", which makes a node with an allocator build its container at
        // attach. With another name there would be no container to check here.
        A::AnimationResourceNode* node = factory_.CreateOnHandle(&A::kTypeMotion, "e0f_fa01", &handle, &holder);
        ASSERT_NE(node, nullptr);
        EXPECT_EQ(node->GetCurveBlockSize(), A::kAllocatorBlockLimit + extra * sizeof(void*));
        ASSERT_NE(node->GetContainer(), nullptr);
        EXPECT_EQ(node->GetContainer()->GetCurve(0, 0)->count, atLimit + extra);
        EXPECT_EQ(allocator.tagged, 1);  // the node itself
        // A block of exactly the limit still comes from the allocator; one pointer more and it is
        // taken elsewhere, with the flag clear and the message logged.
        EXPECT_EQ(allocator.plain, extra ? 0 : 1);
        EXPECT_EQ(bool(node->GetFlags() & A::AnimationResourceNode::kBlockFromAllocator), extra == 0);
        EXPECT_EQ(log.Has(3, "e0f_fa01がバイナリが古くてメモリを多く消費してます　コンバートしなおしてください"), extra == 1);
        A::AnimationResourceNode::DestroyWithAllocator(node, &allocator);
        // At the limit this means two frees, node and block; past it just one, as the larger block
        // must not be handed to an allocator that never supplied it.
        EXPECT_EQ(allocator.frees, allocator.tagged + allocator.plain);
    }
}

TEST_F(AnimationNodeTest, FactoryRulesForHandlesAndAllocators) {
    std::vector<std::uint8_t> bytes = motiontest::WriteMotion(Standard()).bytes;
    Alt::Handle handle(bytes.data(), std::uint32_t(bytes.size()), 128);
    EXPECT_FALSE(factory_.TakesHandle());
    {
        // No allocator: builds at attach, never frees the caller's handle.
        sgtest::SG::ReferencePtr<sgtest::SG::Resource::ResourceNode> node(factory_.CreateNode(&A::kTypeMotion, "m", &handle, 0));
        auto* motion = sgtest::SG::DownCast<A::AnimationResourceNode>(node.Get());
        ASSERT_NE(motion, nullptr);
        EXPECT_NE(motion->GetContainer(), nullptr);
        // Masking with both flags and comparing with both demands that each is set; a plain truth
        // test would pass with either one.
        EXPECT_EQ(motion->GetFlags() & (A::AnimationResourceNode::kCallerHandle | A::AnimationResourceNode::kStreamBigEndian),
                  A::AnimationResourceNode::kCallerHandle | A::AnimationResourceNode::kStreamBigEndian);
    }
    CountingAllocator allocator;
    A::AnimationAllocatorHolder holder{&allocator};
    // An allocator and a name without "f_fa": no build at attach, the allocator is dropped.
    A::AnimationResourceNode* lazy = factory_.CreateOnHandle(&A::kTypeMotion, "e0walk", &handle, &holder);
    ASSERT_NE(lazy, nullptr);
    EXPECT_EQ(lazy->GetContainer(), nullptr);
    // As the node keeps no allocator, whoever destroys it has to name the one its memory came
    // from, as DestroyWithAllocator does below.
    EXPECT_EQ(lazy->GetAllocator(), nullptr);
    // The node is returned with no reference held, so the test destroys it explicitly instead of
    // putting it in a ReferencePtr.
    EXPECT_EQ(lazy->GetRefCount(), 0u);
    // Skipping the build at attach does not rule it out later: a container can still be made on
    // demand, and it is released before the node goes.
    A::MotionCurveContainer* built = lazy->BuildCurveContainer();
    EXPECT_EQ(built->GetTargetCount(0), 2u);
    lazy->ReleaseCurveContainer(built);
    A::AnimationResourceNode::DestroyWithAllocator(lazy, &allocator);
    // From memory with an allocator: the node comes from it, nothing is built, no allocator kept.
    A::AnimationResourceNode* copy = factory_.CreateFromMemory(&A::kTypeMotion, "e0f_fa", bytes.data(),
                                                               std::uint32_t(bytes.size()), &holder);
    ASSERT_NE(copy, nullptr);
    // This name also contains "f_fa", yet nothing is built: the name rule that applies to
    // CreateOnHandle has no effect on this path.
    EXPECT_EQ(copy->GetContainer(), nullptr);
    EXPECT_EQ(copy->GetAllocator(), nullptr);
    // The data is a copy aligned to 128 bytes, so the node does not depend on the source vector's
    // storage.
    EXPECT_NE(copy->GetData(), bytes.data());
    EXPECT_EQ(reinterpret_cast<std::uintptr_t>(copy->GetData()) % 128, 0u);
    A::AnimationResourceNode::DestroyWithAllocator(copy, &allocator);
    EXPECT_EQ(allocator.frees, allocator.tagged + allocator.plain);
    // The tree build's path: a counted node whose container exists.
    sgtest::SG::ReferencePtr<sgtest::SG::Resource::ResourceNode> out;
    factory_.CreateNodeFromMemory(out, &A::kTypeMotion, "tree", bytes.data(), std::uint32_t(bytes.size()), 0);
    ASSERT_TRUE(out);
    EXPECT_EQ(out->GetResourceType(), A::kTypeMotion);
    EXPECT_STREQ(out->GetName(), "tree");
}

// Damaged binaries: each gives the empty container with a report.
TEST_F(AnimationNodeTest, DamagedBinariesPlayAsEmptyMotions) {
    // The writer also returns where the directory, payloads and records lie, so the cases can
    // damage a chosen field. The offsets hold for this unmodified layout.
    const motiontest::Written good = motiontest::WriteMotion(Standard(66));
    // Writes the lowest byte first: 99 becomes 63 00 00 00 in hexadecimal. The position must leave
    // four bytes inside the buffer, as nothing checks it.
    auto put32 = [](std::vector<std::uint8_t>& b, std::size_t at, std::uint32_t v) {
        for (int i = 0; i < 4; ++i) b[at + i] = std::uint8_t(v >> (8 * i));
    };
    struct Case {
        const char* what;
        std::vector<std::uint8_t> bytes;
    };
    std::vector<Case> cases;
    // Each case starts from a fresh copy of the good bytes, so it carries one kind of damage and
    // its refusal can be traced to that.
    auto add = [&](const char* what, auto change) {
        std::vector<std::uint8_t> b = good.bytes;
        change(b);
        cases.push_back({what, b});
    };
    add("truncated directory", [&](auto& b) { b.resize(good.directory + 6); });
    add("chunk offset past the end", [&](auto& b) { put32(b, good.directory + 4 + 4, std::uint32_t(b.size() + 8)); });
    add("string index past the count", [&](auto& b) { put32(b, good.targetPayloads[0], 99); });
    // Sets a 16-bit total to 3, low byte first, while the motion has 13 channels.
    add("channel total too small", [&](auto& b) { b[48] = 3, b[49] = 0; });
    add("encoding 9", [&](auto& b) { b[good.records[0][0]] = 9; });
    add("compressed block count past its record", [&](auto& b) { b[good.records[1][8] + 2] = 0x7F; });
    add("quantised key count past its record", [&](auto& b) { b[good.records[1][3] + 2] = 250; });
    add("key count past the end", [&](auto& b) { b[good.records[1][1] + 3] = 0xFF; });
    add("truncated in a record", [&](auto& b) { b.resize(good.records[1][9] + 5); });
    add("type name without terminator", [&](auto& b) {
        // The name's offset is pointed at the last byte of the file and that byte is made
        // non-zero, so the string would run past the end.
        put32(b, good.directory + 20, std::uint32_t(b.size() - 1));
        b.back() = 'x';
    });
    {
        Motion m = Standard();
        m.headerCurveCountOverride = 3;
        cases.push_back({"Curve count mismatch", motiontest::WriteMotion(m).bytes});
        m = Standard();
        m.targets[0].mask = 0x0003;  // two named channels, one record
        cases.push_back({"mask with more bits than channels", motiontest::WriteMotion(m).bytes});
        m = Standard();
        m.spu = true;
        m.spuStream = {1, 2, 3, 4};
        m.spuSizeOverride = 1000;
        cases.push_back({"SpuBinary size past the end", motiontest::WriteMotion(m).bytes});
        m = Standard();
        m.channelTotalOverride = 40;
        cases.push_back({"channel total too large", motiontest::WriteMotion(m).bytes});
        m = Standard(65);
        // Within a block the frames must not fall; here 9 is followed by 4. Index 8 is the
        // compressed channel set up in EveryEncoding.
        m.targets[1].channels[8].streams[0].blocks[0] = {{9, 1}, {4, 2}};
        cases.push_back({"compressed frames falling", motiontest::WriteMotion(m).bytes});
        // The Root chunk moved into the packed stream, which the first build shifts in place.
        m = Standard(65);
        m.spu = true;
        m.spuMisalign = 4;
        m.spuStream.assign(64, 0);
        const motiontest::Written first = motiontest::WriteMotion(m);
        // The first write serves to find the chunks. The bytes from Root's chunk up to the next
        // one are then copied into the stream, and the directory entry is pointed there after a
        // second write.
        m.spuStream.assign(first.bytes.begin() + long(first.targetPayloads[0] - 4),
                           first.bytes.begin() + long(first.targetPayloads[1] - 4));
        // Trimmed or padded back to 64 bytes, the size used for the first write, so the stream
        // takes the same room in the second.
        m.spuStream.resize(64);
        motiontest::Written overlapping = motiontest::WriteMotion(m);
        put32(overlapping.bytes, overlapping.directory + 4 + 4, std::uint32_t(overlapping.spuPayload + 16));
        cases.push_back({"chunk inside the packed stream", overlapping.bytes});
    }
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        sgtest::LogCapture log;
        auto node = FromMemory(c.bytes, "broken");
        ASSERT_TRUE(node);
        EXPECT_TRUE(node->IsRefused());
        EXPECT_TRUE(log.Has(2, "broken"));
        // A general report would not show why the motion was refused, so this case also asks for
        // the overlap message. It is found by its text, and renaming the case without changing
        // this string would silently drop the check.
        if (std::string(c.what) == "chunk inside the packed stream") {
            EXPECT_TRUE(log.Has(2, "shares bytes"));
        }
        const A::MotionCurveContainer* container = node->GetContainer();
        ASSERT_NE(container, nullptr);
        EXPECT_EQ(container->GetTargetCount(0), 0u);
        EXPECT_EQ(container->GetEndFrame(), 1.0f);
        EXPECT_EQ(node->GetHeaderTrackCount(), 0);
        // A refused node still answers a build request, and again with an empty container, so the
        // refusal holds beyond the first build.
        A::MotionCurveContainer* again = node->BuildCurveContainer();
        EXPECT_EQ(again->FindTarget(0, "Root"), A::kNoTarget);
        node->ReleaseCurveContainer(again);
    }
    // The good file really is good.
    auto node = FromMemory(good.bytes);
    // If the undamaged file were refused too, the cases above would prove nothing about their
    // damage.
    EXPECT_FALSE(node->IsRefused());
}

TEST_F(AnimationNodeTest, TwoThreadsBuildAndReleaseContainersOfOneNode) {
    auto node = FromMemory(motiontest::WriteMotion(Standard()).bytes);
    const std::uint32_t live = A::GetCurveLiveCount();
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(60);
    std::vector<std::thread> threads;
    for (int t = 0; t < 2; ++t) {
        threads.emplace_back([&] {
            for (int i = 0; i < 300 && std::chrono::steady_clock::now() < deadline; ++i) {
                A::MotionCurveContainer* c = node->BuildCurveContainer();
                // A container that has curves but the wrong number of targets is not released, so
                // its curves stay in the live count and fail the last check.
                if (c && c->GetTargetCount(0) == 2) node->ReleaseCurveContainer(c);
            }
        });
    }
    // The threads use the node and the deadline by reference, so both must outlive them, and the
    // live count is settled only once they have ended.
    for (auto& t : threads) t.join();
    // The loops stop at the deadline, so reaching it means the builds took too long, and the test
    // fails even if the count is right.
    EXPECT_LT(std::chrono::steady_clock::now(), deadline);
    EXPECT_EQ(A::GetCurveLiveCount(), live);
}

}  // namespace
