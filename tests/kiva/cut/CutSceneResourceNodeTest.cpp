/*
 * Builds schedule images with the test writer, turns them into resource nodes through the node
 * factory, and checks the nodes, their binary views and the schedulers made from them. The fixture
 * sends node memory to a small heap that can be compacted, and places a filler allocation ahead of
 * each node it makes. Freeing that filler and compacting moves the node's block, which lets tests
 * check that nothing keeps a stale address. Engine log output is captured for the length of a
 * test, so refusals can be matched by text and level.
 */
#include <Kiva/Engine/Cut/Scheduler/Actor.h>
#include <Kiva/Engine/Cut/Scheduler/ClipListenerHolderContainer.h>
#include <Kiva/Engine/Cut/Scheduler/ResourceReference.h>
#include <Kiva/Engine/Cut/Scheduler/CutSceneResourceNode.h>
#include <Kiva/Engine/Cut/Scheduler/SchedulerFactory.h>
#include <Kiva/Engine/Memory/Alternative/ResourceHeaps.h>
#include <Kiva/Engine/Memory/EngineLog.h>

#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "../memory/MovableTestSupport.h"
#include "CutTestClips.h"
#include <writers/ScheduleWriter.h>

namespace {

namespace Eng = ::Varn::Kiva::Engine;
namespace S = Eng::Cut::Scheduler;
namespace Alt = Eng::Memory::Alternative;
namespace SG = Eng::Dw::SceneGraph;
using cuttest::Bytes;

// The log callback is a plain function with no context argument, so it finds the running test's
// list through this pointer. While it is null, log lines are dropped.
std::vector<std::pair<std::string, int>>* gLines = nullptr;
int Record(const char* text, int level) {
    if (gLines) gLines->emplace_back(text, level);
    return 0;
}

class CutSceneNodeTest : public ::testing::Test {
protected:
    // The heap is installed before a test body can create a node, and the previous callback is
    // kept so that TearDown can put it back for later tests.
    void SetUp() override {
        Alt::SetResourceSeparateHeap(heap_.Get());
        saved_ = Eng::engineLogCallback;
        Eng::engineLogCallback = &Record;
        gLines = &lines_;
    }
    void TearDown() override {
        // Frees the fillers a test left in place. A test that frees one itself must also pop it
        // from the list, or it would be freed twice here.
        for (Alt::IHandle* filler : fillers_) heap_->FreeHandle(filler);
        Eng::engineLogCallback = saved_;
        gLines = nullptr;
        Alt::SetResourceSeparateHeap(nullptr);
    }
    // The filler is allocated before the node copies its bytes, so freeing it later leaves a gap
    // that CompactLow can close by moving the node's block. The result is an empty pointer when
    // the factory makes no node.
    SG::ReferencePtr<SG::Resource::ResourceNode> Make(const char* kind, const Bytes& bytes) {
        fillers_.push_back(heap_->AllocateHandle(4096, 128, "filler"));
        std::uint32_t type = SG::Resource::MakeTypeCode(kind);
        SG::ReferencePtr<SG::Resource::ResourceNode> out;
        factory_.CreateNodeFromMemory(out, &type, "cut", bytes.data(), std::uint32_t(bytes.size()), 0);
        return out;
    }
    // The cast is unchecked, so it may only be given a node that comes from the scene factory. The
    // first test confirms the type with IsKindOf, also for an unknown type code.
    static S::CutSceneResourceNode* Cut(const SG::ReferencePtr<SG::Resource::ResourceNode>& node) {
        return static_cast<S::CutSceneResourceNode*>(node.Get());
    }

    // Declared first and therefore destroyed last, after the members below it. Nodes held in a
    // test body are gone even earlier, before TearDown runs.
    memtest::SeparateHeap heap_{1 << 20};
    S::CutSceneResourceNodeFactory factory_;
    std::vector<Alt::IHandle*> fillers_;
    std::vector<std::pair<std::string, int>> lines_;
    Eng::EngineLogFunction saved_ = nullptr;
};

// A small valid schedule with one clip in block 0. clipGids takes one entry per clip, and 4242 is
// a value that is easy to recognise when it is read back.
cuttest::ScheduleSpec Sample() {
    cuttest::ScheduleSpec s;
    s.blocks[0].clips = {cuttest::ClipRecord(0, 0, 0, 0)};
    s.clipGids = {4242};
    return s;
}

// The unknown code "xyz" falls back to the full kind. The last two cases pair a code with the
// other form of image: the node still exists and keeps the kind of its code, but it has no binary
// and a line is logged.
TEST_F(CutSceneNodeTest, KindFollowsTheTypeCodeAlone) {
    const Bytes image = cuttest::WriteSchedule(Sample());
    const Bytes light = cuttest::WriteLightSchedule(cuttest::LightSpec{});
    struct Case {
        const char* type;
        S::ScheduleKind kind;
        bool checked;
        const Bytes* bytes;
    };
    // Each kind is checked in its own form: a full image is no motion schedule.
    for (const Case& c : {Case{"scb", S::ScheduleKind::Full, true, &image},
                          Case{"mcb", S::ScheduleKind::Motion, true, &light},
                          Case{"acb", S::ScheduleKind::Action, true, &light},
                          Case{"xyz", S::ScheduleKind::Full, true, &image},
                          Case{"scb", S::ScheduleKind::Full, false, &light},
                          Case{"mcb", S::ScheduleKind::Motion, false, &image}}) {
        SCOPED_TRACE(c.type);
        // The cases share one log, so it is emptied to make the final check speak for this case
        // alone.
        lines_.clear();
        auto node = Make(c.type, *c.bytes);
        ASSERT_TRUE(node);
        EXPECT_TRUE(SG::IsKindOf(node.Get(), S::CutSceneResourceNode::typeInfo));
        // The motion and action kinds have node types of their own. A full schedule must match
        // neither, although it still is a CutSceneResourceNode.
        EXPECT_EQ(SG::IsKindOf(node.Get(), S::MccResourceNode::typeInfo), c.kind == S::ScheduleKind::Motion);
        EXPECT_EQ(SG::IsKindOf(node.Get(), S::AccResourceNode::typeInfo), c.kind == S::ScheduleKind::Action);
        EXPECT_EQ(Cut(node)->GetKind(), c.kind);
        EXPECT_EQ(Cut(node)->GetBinary() != nullptr, c.checked);
        EXPECT_EQ(node->GetResourceType(), SG::Resource::MakeTypeCode(c.type));
        EXPECT_EQ(lines_.empty(), c.checked);  // a refused image says why
    }
}

// The binary pointer is fetched once and used again after the move, so the test covers both the
// refreshed address and the lasting identity of the binary object.
TEST_F(CutSceneNodeTest, CopiedImageIsCheckedAndFollowsItsBlock) {
    Bytes image = cuttest::WriteSchedule(Sample());
    auto node = Make("scb", image);
    ASSERT_TRUE(node);
    const S::ScheduleBinary* binary = Cut(node)->GetBinary();
    ASSERT_NE(binary, nullptr);
    // The view must lie over the node's own copy and not over the caller's buffer, which may go
    // away after creation.
    EXPECT_NE(binary->Data(), image.data());
    const std::uint8_t* before = binary->Data();
    // The last filler is the one Make placed ahead of this node. It is popped so that TearDown
    // does not free it again.
    heap_->FreeHandle(fillers_.back());
    fillers_.pop_back();
    heap_->CompactLow();
    // Without a real move the checks below would pass for nothing, so an unchanged address stops
    // the test.
    ASSERT_NE(Cut(node)->GetBlock()->GetAddress(), before) << "the block did not move";
    EXPECT_EQ(binary->Data(), Cut(node)->GetBlock()->GetAddress());
    EXPECT_STREQ(binary->ClipTypeName(0), "IfClip");
    EXPECT_EQ(binary->ClipGid(0), 4242u);
}

// Two schedulers play equal images in step, and one image is moved in the middle of play. Equal
// journals on each frame show that the move has no effect on the clips.
TEST_F(CutSceneNodeTest, ASchedulerPlaysOnWhenItsBlockMoves) {
    cuttest::ScheduleSpec s;
    s.strings = {"CommonActor", "RecClip"};
    s.clipTypes = {{1, 1}};
    s.actors = {cuttest::ActorRecord(0, 5)};
    s.blocks[0].length = 12 * 10010;
    // Clip k starts at frame 2k and ends at 2k + 3, so the clips run 0 to 3, 2 to 5, 4 to 7 and 6
    // to 9. Neighbours overlap, and at the move some clips have begun while others have yet to
    // enter.
    for (std::int16_t k = 0; k < 4; ++k)
        s.blocks[0].clips.push_back(cuttest::ClipRecord(0, 0, 2 * k * 10010, k, cuttest::RecExtra((2 * k + 3) * 10010)));
    s.clipGids = {1, 2, 3, 4};
    const Bytes image = cuttest::WriteSchedule(s);
    auto still = Make("scb", image);
    // Made second, so its filler is the last in the list. The filler of the other node stays
    // allocated throughout.
    auto moving = Make("scb", image);
    ASSERT_TRUE(still && moving);
    S::ActorFactory actors;
    S::RegistClassFactory<S::IClip> clips;
    clips.Regist("RecClip", &S::CreateClip<cuttest::RecClip>);
    std::unique_ptr<S::Scheduler> a(S::SchedulerFactory(Cut(still), actors, clips).Create());
    std::unique_ptr<S::Scheduler> b(S::SchedulerFactory(Cut(moving), actors, clips).Create());
    ASSERT_TRUE(a && b);
    a->SetStatus(S::kPlaying);
    b->SetStatus(S::kPlaying);
    std::vector<std::string> journalA, journalB;
    // The block lasts 12 frames. Fourteen passes carry both schedulers beyond its end, so the
    // ended status can be checked afterwards.
    for (int frame = 0; frame < 14; ++frame) {
        if (frame == 3) {
            const void* before = Cut(moving)->GetBlock()->GetAddress();
            heap_->FreeHandle(fillers_.back());
            fillers_.pop_back();
            heap_->CompactLow();
            ASSERT_NE(Cut(moving)->GetBlock()->GetAddress(), before) << "the block did not move";
        }
        // Both schedulers write through one global journal pointer, so it has to be switched
        // before each Execute. It is null again before the comparison.
        cuttest::gJournal = &journalA;
        a->Execute();
        cuttest::gJournal = &journalB;
        b->Execute();
        cuttest::gJournal = nullptr;
        EXPECT_EQ(journalA, journalB) << "frame " << frame;
    }
    EXPECT_EQ(b->GetStatus(), S::kEnded);
    const auto* start = static_cast<const std::uint8_t*>(Cut(moving)->GetBlock()->GetAddress());
    // Record pointers held by clips and actors must have been carried over to the new address.
    // They lie strictly inside the block, because the image does not begin with a clip or an actor
    // record.
    const std::uint8_t* record = static_cast<S::ClipBase*>(b->GetClip(3))->GetRecord();
    EXPECT_TRUE(record > start && record < start + image.size());
    const std::uint8_t* actor = static_cast<S::ActorBase*>(b->GetActor(0))->GetRecord();
    EXPECT_TRUE(actor > start && actor < start + image.size());
}

// Looks up the same image once through the prepared tables and once by walking the chunks, and
// expects equal offsets and sizes from both.
TEST_F(CutSceneNodeTest, AFullScheduleBuildsItsTablesOnceAndTheyAgreeWithTheChunkWalk) {
    cuttest::ScheduleSpec s = Sample();
    s.actors = {cuttest::ActorRecord(0, 5), cuttest::ActorRecord(0, 6, 0, Bytes(12, 1))};
    // Three blocks with the middle one emptied leave two clips, hence two ids below. An empty
    // block must still keep its place in the table.
    s.blocks = {s.blocks[0], s.blocks[0], s.blocks[0]};
    s.blocks[1].clips.clear();
    s.instances = {cuttest::Instance{}, cuttest::Instance{}};
    // The second instance refers to block 2 and has a connection, so the two instances differ in
    // content and a table that mixed them up would show.
    s.instances[1].block = 2;
    s.instances[1].connections = {cuttest::Connection{}};
    s.tracks = {cuttest::TrackSpec{}, cuttest::TrackSpec{0, {}}, cuttest::TrackSpec{0, {}}};
    s.clipGids = {1, 2};
    const Bytes image = cuttest::WriteSchedule(s);
    auto node = Make("scb", image);
    ASSERT_TRUE(node);
    const S::ScheduleBinary* binary = Cut(node)->GetBinary();
    ASSERT_NE(binary, nullptr);
    EXPECT_TRUE(binary->HasIndex());
    const S::CutSceneResourceData* data = Cut(node)->GetResourceData();
    ASSERT_NE(data, nullptr);
    EXPECT_EQ(data->Size(), S::CutSceneResourceData::CalcScheduleSize(binary->Layout()));

    S::ScheduleBinary walked;  // the same bytes without the tables
    ASSERT_TRUE(walked.Open(image.data(), image.size()));
    // The two views lie at different addresses, so offsets from each start are compared and not
    // pointers. A failed ASSERT leaves only this lambda, not the test.
    auto same = [&](const std::uint8_t* indexed, std::size_t a, const std::uint8_t* plain, std::size_t b) {
        ASSERT_TRUE(indexed && plain);
        EXPECT_EQ(indexed - binary->Data(), plain - walked.Data());
        EXPECT_EQ(a, b);
    };
    // Runs one past the last block and track. Index 3 must give null for those, and indices 2 and
    // 3 must give null for instances and actors, of which there are two.
    for (std::uint32_t i = 0; i <= 3; ++i) {
        SCOPED_TRACE(i);
        std::size_t a = 0, b = 0;
        if (i < 3) {
            const std::uint8_t* x = binary->Block(i, &a);
            const std::uint8_t* y = walked.Block(i, &b);
            same(x, a, y, b);
            same(binary->Track(i), 0, walked.Track(i), 0);
        } else {
            EXPECT_EQ(binary->Block(i), nullptr);
            EXPECT_EQ(binary->Track(i), nullptr);
        }
        if (i < 2) {
            const std::uint8_t* x = binary->Instance(i, &a);
            const std::uint8_t* y = walked.Instance(i, &b);
            same(x, a, y, b);
            same(binary->Actor(i), 0, walked.Actor(i), 0);
        } else {
            EXPECT_EQ(binary->Instance(i), nullptr);
            EXPECT_EQ(binary->Actor(i), nullptr);
        }
    }
    // Light schedules share no tables.
    auto light = Make("mcb", cuttest::WriteLightSchedule(cuttest::LightSpec{}));
    ASSERT_TRUE(light && Cut(light)->GetBinary());
    // A light schedule is valid without shared data, so callers have to expect null here even when
    // the binary exists.
    EXPECT_EQ(Cut(light)->GetResourceData(), nullptr);
    EXPECT_FALSE(Cut(light)->GetBinary()->HasIndex());
}

// A bad reference inside the image costs the binary but not the node, so callers must test
// GetBinary as well as the node. The reason is logged exactly once, at level 3.
TEST_F(CutSceneNodeTest, ABrokenImageGivesANodeWithoutABinary) {
    cuttest::ScheduleSpec s = Sample();
    // Points the instance at a block the sample does not have.
    s.instances[0].block = 9;
    auto node = Make("scb", cuttest::WriteSchedule(s));
    ASSERT_TRUE(node);
    EXPECT_EQ(Cut(node)->GetBinary(), nullptr);
    ASSERT_EQ(lines_.size(), 1u);
    EXPECT_EQ(lines_[0].second, 3);
    EXPECT_NE(lines_[0].first.find("block instance"), std::string::npos);
}

// CreateNode works on the caller's block in place, unlike CreateNodeFromMemory, which copies.
// Ownership stays with the test, which frees the block itself.
TEST_F(CutSceneNodeTest, AnAdoptedBlockIsNeverFreedAndItsReleaseIsForgotten) {
    Bytes image = cuttest::WriteSchedule(Sample());
    Alt::IHandle* block = heap_->AllocateHandle(std::uint32_t(image.size()), 16, "adopted");
    ASSERT_NE(block, nullptr);
    std::memcpy(block->GetAddress(), image.data(), image.size());
    std::uint32_t type = SG::Resource::MakeTypeCode("scb");
    {
        // The inner scope destroys this node before the bytes are compared, which shows that
        // dropping the node leaves the block alone.
        SG::ReferencePtr<SG::Resource::ResourceNode> node(factory_.CreateNode(&type, "adopted", block, 0));
        ASSERT_TRUE(node);
        EXPECT_NE(Cut(node)->GetBinary(), nullptr);
    }
    // Still ours: reading and freeing it is sound.
    EXPECT_EQ(std::memcmp(block->GetAddress(), image.data(), image.size()), 0);
    // The same block can be adopted again once the first node is gone.
    SG::ReferencePtr<SG::Resource::ResourceNode> node(factory_.CreateNode(&type, "adopted", block, 0));
    // The notice a space gives when it frees the block under its listeners.
    Cut(node)->OnHandleReleased(block, 0);
    heap_->FreeHandle(block);
    // After the notice the node must hold neither the block nor a view into it, since that memory
    // has now been freed.
    EXPECT_EQ(Cut(node)->GetBlock(), nullptr);
    EXPECT_EQ(Cut(node)->GetBinary(), nullptr);
}

// An image refused at creation is looked at again when its block moves, and is refused again. The
// messages differ only in the SCB, MCB or ACB wording.
TEST_F(CutSceneNodeTest, ARefusedRevisionIsReportedInItsKindsWordsWhenTheBlockMoves) {
    cuttest::ScheduleSpec full = Sample();
    full.revision = 1;
    cuttest::LightSpec light;
    light.revision = 1;
    const struct {
        const char* type;
        Bytes image;
        const char* line;
    } cases[] = {
        {"scb", cuttest::WriteSchedule(full), "[ERROR]SCBバイナリのリビジョンが違います。bin:1 != rev:2\n"},
        {"mcb", cuttest::WriteLightSchedule(light), "[ERROR]MCBバイナリのリビジョンが違います。bin:1 != rev:2\n"},
        {"acb", cuttest::WriteLightSchedule(light), "[ERROR]ACBバイナリのリビジョンが違います。bin:1 != rev:2\n"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.type);
        auto node = Make(c.type, c.image);
        ASSERT_TRUE(node);
        EXPECT_EQ(Cut(node)->GetBinary(), nullptr);
        // Drops what creation logged, so the single line counted below comes from the move.
        lines_.clear();
        const void* before = Cut(node)->GetBlock()->GetAddress();
        // Each pass frees and pops the filler its own Make added, so back() belongs to the current
        // node.
        heap_->FreeHandle(fillers_.back());
        fillers_.pop_back();
        heap_->CompactLow();
        ASSERT_NE(Cut(node)->GetBlock()->GetAddress(), before) << "the block did not move";
        ASSERT_EQ(lines_.size(), 1u);
        EXPECT_EQ(lines_[0], (std::pair<std::string, int>{c.line, 3}));
        EXPECT_EQ(Cut(node)->GetBinary(), nullptr);
    }
}

// A scheduler made with a parent uses the parent's listener holders and reference resource, but
// keeps its own resource node.
TEST_F(CutSceneNodeTest, ASubScheduleTakesOverItsParentsHoldersAndReferences) {
    auto parentNode = Make("scb", cuttest::WriteSchedule(Sample()));
    auto childNode = Make("scb", cuttest::WriteSchedule(Sample()));
    S::ActorFactory actors;
    S::RegistClassFactory<S::IClip> clips;
    cuttest::AskedReferences references;
    cuttest::EmptyHolder holder;
    S::ClipListenerHolderContainer holders(&holder);
    S::SchedulerFactory parentFactory(Cut(parentNode), actors, clips);
    parentFactory.SetReferenceResource(&references);
    parentFactory.SetClipListenerHolders(&holders);
    // The factory hands over what was set on it, so both setters have to run before Create.
    std::unique_ptr<S::Scheduler> parent(parentFactory.Create());
    ASSERT_TRUE(parent);

    // The factory is a temporary that ends with this statement, so the child must already hold all
    // it took from the parent.
    std::unique_ptr<S::Scheduler> child(S::SchedulerFactory(Cut(childNode), actors, clips, parent.get()).Create());
    ASSERT_TRUE(child);
    EXPECT_EQ(child->GetClipListenerHolders(), &holders);
    ASSERT_NE(child->GetResourceReference(), nullptr);
    EXPECT_EQ(child->GetResourceReference()->GetResourceNode(), Cut(childNode));
    EXPECT_EQ(child->GetResourceReference()->GetReferenceResource(), &references);
    ::FixedName name{};
    // The name starts zeroed, so the seven copied characters stay terminated when AskedReferences
    // reads them as a C string.
    std::memcpy(name.chars, "model_a", 7);
    EXPECT_EQ(child->GetResourceReference()->FindResourceByName(nullptr, name, 0x6d6f64), references.answer);
    // The kind is written in decimal, so the recorded entry is "model_a/7171940". It shows that
    // the child's lookup reached the parent's resource with name and kind unchanged.
    EXPECT_EQ(references.asked, (std::vector<std::string>{"model_a/" + std::to_string(0x6d6f64)}));

    // A null node ends the process in the constructor. The death test runs the statement in a
    // child process, so this test goes on.
    EXPECT_DEATH(S::SchedulerFactory(nullptr, actors, clips), "needs a resource node");

    // Without a parent nothing is taken over.
    std::unique_ptr<S::Scheduler> alone(S::SchedulerFactory(Cut(childNode), actors, clips, nullptr).Create());
    ASSERT_TRUE(alone);
    EXPECT_EQ(alone->GetClipListenerHolders(), nullptr);
    // The reference object exists even without a parent; just the resource behind it is null.
    EXPECT_EQ(alone->GetResourceReference()->GetReferenceResource(), nullptr);
}

// Empty input leaves the pointer empty. This differs from a broken image, which still gives a
// node, only one without a binary.
TEST_F(CutSceneNodeTest, NothingToCopyGivesNoNode) {
    std::uint32_t type = SG::Resource::MakeTypeCode("scb");
    SG::ReferencePtr<SG::Resource::ResourceNode> out;
    factory_.CreateNodeFromMemory(out, &type, "none", nullptr, 0, 0);
    EXPECT_FALSE(out);
}

}  // namespace
