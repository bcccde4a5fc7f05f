// Sound-effect placements over the layout sound manager and a recording sound layout:
// the block's page under key 0, sounds made at the instance, switches, values, the bound
// play with its error line, and the page released with its block.
#include <Kiva/Engine/Dw/SceneGraph/Resource/ResourceNode.h>
#include <Kiva/Engine/Lay/Calyra/Layout/LayoutBlock.h>
#include <Kiva/Engine/Lay/Calyra/Layout/LayoutInstanceObjectUtils.h>
#include <Kiva/Engine/Lay/Calyra/Layout/LayoutResourceBindInfo.h>
#include <Kiva/Engine/Lay/Calyra/Layout/SEBaseObject.h>

#include "BindInfoDoubles.h"
#include "BoxPlacementSupport.h"
#include "SoundLayoutDoubles.h"

namespace {

using namespace boxtest;
using sdtest::Page;
using sdtest::Recording;

// Drives sound-effect placements against a recording sound manager and compares what reached it. A
// test writes a record with Sound, places an instance of it, then passes the shared block to the
// instance with PropagateContext. That pass opens a sound page whose id is the block's id, and for
// kind 9 it also makes a sound there. Plays, switches, values and moves then go through the
// instance's property, and PageOf gives the recorded page to check. The manager is installed after
// the base set-up and detached after the base tear-down, so it outlasts the block.
class SEPlacementTest : public BoxFixture {
protected:
    void SetUp() override {
        BoxFixture::SetUp();
        sdtest::SL::SetSoundLayoutManager(&recording);
    }
    void TearDown() override {
        // Instances are deleted before the block they were passed, and the list is emptied so that
        // no deleted pointer stays in it. The manager must still be installed while the block
        // goes, because destroying a block deletes its page there.
        for (auto* i : instances) delete i;
        instances.clear();
        if (block) Lay::GetLayoutObjectFactory()->DestroyBlock(block);
        BoxFixture::TearDown();
        sdtest::SL::SetSoundLayoutManager(nullptr);
    }
    // A sound-effect record of the kind with its data word pointing at a placed record of
    // `size` bytes (first point (1, 2, 3, 1)), flags byte 41 and byte 21.
    L::ISEBaseObject* Sound(std::uint8_t kind, std::uint32_t size = 128, std::uint8_t flags = 0) {
        const std::uint32_t r = writer.Record({L::kClassSoundEffect, "BaseObjects/BaseObject"}, "SE01", 48);
        // A size of 0 still gets 4 bytes, because the size word at byte 0 and the kind at byte 2
        // are written whatever the size is.
        const std::uint32_t placed = writer.Alloc(size ? size : 4);
        writer.U16(placed, std::uint16_t(size));
        writer.U8(placed + 2, kind);
        // The point fills bytes 32 to 47, so a block shorter than 48 bytes goes without one.
        for (std::uint32_t k = 0; k < 4 && size >= 48; ++k) writer.F32(placed + 32 + 4 * k, k == 3 ? 1.0f : float(k + 1));
        writer.Pointer(r, 48, 36, placed);
        const std::uint32_t name = writer.Alloc(16);
        writer.U8(name, 's');
        writer.Pointer(r, 48, 28, name);
        writer.U8(r + 21, 0x21);
        // The kind is stored in the record as well as at byte 2 of the placed block, and the two
        // are kept equal.
        writer.U8(r + 40, kind);
        writer.U8(r + 41, flags);
        return static_cast<L::ISEBaseObject*>(Base(6, r));
    }
    L::ISEInstanceObjectProperty* PropertyOf(L::ILayoutInstanceObject* instance) {
        return static_cast<L::ISEInstanceObjectProperty*>(instance->GetProperty());
    }
    L::ILayoutBlock* Block() {
        // Created on the first call and kept, so later calls in a test give the same block and
        // therefore the same page id.
        if (!block) block = Lay::GetLayoutObjectFactory()->CreateBlock();
        return block;
    }
    // A bound sound node, so that the object's resource id is not 0: the bridge forwards
    // only sound nodes, so the id comes from a sound-effect object the test answers.
    Page* PageOf(std::int32_t id) { return recording.At(id); }

    Recording recording;
    // Null until a test first asks for it. A test that destroys the block itself must set this
    // back to null, or TearDown would destroy it a second time.
    L::ILayoutBlock* block = nullptr;
};

TEST_F(SEPlacementTest, TheRecordNamesItsSoundAndKind) {
    L::ISEBaseObject* se = Sound(9, 128, 1);
    EXPECT_EQ(6, se->GetType());
    EXPECT_EQ(9, se->GetPlayMode());
    ASSERT_NE(nullptr, se->GetSoundResourceName());
    EXPECT_EQ('s', se->GetSoundResourceName()->chars[0]);
    EXPECT_EQ(1, se->GetResourceCount());
    EXPECT_EQ(se->GetSoundResourceName(), se->GetResourceName(0));
    EXPECT_EQ(nullptr, se->GetResourceName(1));
    EXPECT_EQ(Varn::Kiva::Engine::Dw::SceneGraph::Resource::MakeTypeCode("hxqf"), se->GetResourceTypeCode(0));
    EXPECT_EQ(0u, se->GetSoundResourceId());  // nothing bound
    PlacedBox* instance = Place(se);
    EXPECT_EQ(0x21, PropertyOf(instance)->GetBaseRecordByte21());
}

TEST_F(SEPlacementTest, KindThreeOpensThePageButMakesNoSound) {
    L::ISEBaseObject* se = Sound(3);
    PlacedBox* instance = Place(se);
    L::ISEInstanceObjectProperty* p = PropertyOf(instance);
    // Placing alone opens no page; the id stays -1 until a block is passed.
    EXPECT_EQ(-1, p->GetSoundPageId());
    instance->PropagateContext(Block(), 0);
    const auto page = std::int32_t(Block()->GetId());
    EXPECT_EQ(page, p->GetSoundPageId());
    ASSERT_NE(nullptr, PageOf(page));
    EXPECT_EQ(1u, PageOf(page)->switches.size());
    const std::uint32_t key = 0;
    ASSERT_NE(nullptr, Block()->FindPropertyValue(key));
    EXPECT_EQ(std::uint32_t(page), *Block()->FindPropertyValue(key));
    EXPECT_TRUE(PageOf(page)->records.empty());
    EXPECT_EQ(-1, p->GetSoundObjectId());
    p->SetSoundSwitchOn();
    p->SendSoundValue(0.5f);  // before any sound: nothing
    EXPECT_TRUE(PageOf(page)->objectSwitches.empty());
    EXPECT_TRUE(PageOf(page)->values.empty());
    // A second block pass finds the page there and does not create it again.
    instance->PropagateContext(Block(), 0);
    EXPECT_EQ(1u, recording.created.size());
}

TEST_F(SEPlacementTest, KindNineMakesItsSoundInThePassAndReplacesItOnPlay) {
    L::ISEBaseObject* se = Sound(9);
    PlacedBox* instance = Place(se, Vector(1, 1, 1, 0), Vector(10, 0, 0, 1));
    L::ISEInstanceObjectProperty* p = PropertyOf(instance);
    instance->PropagateContext(Block(), 0);
    const auto page = std::int32_t(Block()->GetId());
    Page* sounds = PageOf(page);
    ASSERT_NE(nullptr, sounds);
    ASSERT_EQ(1u, sounds->records.size());
    EXPECT_EQ(10, p->GetSoundObjectId());
    float x;
    // Byte 32 of the recorded bytes is the x of the first point: 1 as written by Sound, scaled by
    // 1 and moved by 10, gives 11.
    std::memcpy(&x, sounds->records[0].data() + 32, 4);
    EXPECT_EQ(11.0f, x);  // the first point moved by the instance's place
    EXPECT_TRUE(p->PlaySound());
    // Playing again first removes sound 10, made in the pass, and then makes sound 11, so the
    // placement holds one sound at a time.
    EXPECT_EQ((std::vector<std::pair<std::int32_t, std::int32_t>>{{10, 0}}), sounds->removed);
    EXPECT_EQ(11, p->GetSoundObjectId());
    p->SetSoundSwitchOn();
    p->SetSoundSwitchOff();
    EXPECT_EQ((std::vector<std::pair<std::int32_t, std::int32_t>>{{11, 1}, {11, 0}}), sounds->objectSwitches);
    p->SendSoundValue(0.25f);
    EXPECT_EQ((std::vector<std::vector<float>>{{11, 0.25f, 0}}), sounds->values);
    // A refused creation answers false: the removed object's id is not kept.
    sounds->refuse = true;
    EXPECT_FALSE(p->PlaySound());
    EXPECT_EQ(-1, p->GetSoundObjectId());
    // With the id at -1 there is no sound to stop, which is answered with false.
    EXPECT_FALSE(p->StopSound());
    sounds->refuse = false;
    // Moving the instance moves its sound.
    EXPECT_TRUE(p->PlaySound());
    Matrix44 parent;
    Matrix44::makeTranslation(parent, Vector(0, 5, 0, 1));
    instance->UpdateWorldMatrix(parent);
    ASSERT_FALSE(sounds->positions.empty());
    // The entry is the sound's id followed by a position. The instance stands at (10, 0, 0) and
    // the parent adds (0, 5, 0), giving (10, 5, 0, 1).
    EXPECT_EQ((std::vector<float>{float(p->GetSoundObjectId()), 10, 5, 0, 1}), sounds->positions.back());
    // Terminating twice: the second changes nothing.
    instance->TerminateTypeSpec();
    // Counted after the first termination, so the comparison below sees only what the second one
    // would add.
    const std::size_t removed = sounds->removed.size();
    EXPECT_EQ(-1, p->GetSoundPageId());
    EXPECT_EQ(-1, p->GetSoundObjectId());
    instance->TerminateTypeSpec();
    EXPECT_EQ(removed, sounds->removed.size());
    EXPECT_TRUE(instance->InitializeTypeSpec());
}

using BindInfo = laytest::NodeListBindInfo;

TEST_F(SEPlacementTest, ABoundResourcePlaysVisibleInstancesAndAFailureIsLogged) {
    // Kind 9 takes bank 1 whatever the node, so the bound play makes a sound.
    L::ISEBaseObject* se = Sound(9, 128, 1);
    PlacedBox* instance = Place(se);
    instance->SetVisible(true);
    instance->PropagateContext(Block(), 0);
    const auto page = std::int32_t(Block()->GetId());
    BindInfo info;
    // No node is on offer yet, so nothing can be bound.
    EXPECT_FALSE(se->BindResources(&info));
    auto* node = new (Lay::LayTag("Kiva.Lay.Test")) L::ILayoutResourceBindInfo::ResourceNode();
    // The test's own reference keeps the node alive through both bindings and the unbinding, until
    // the last Release.
    node->AddRef();
    info.nodes = {node};
    quiet.Clear();
    ASSERT_TRUE(se->BindResources(&info));
    EXPECT_EQ(2u, PageOf(page)->records.size());  // one from the pass, one from the binding
    EXPECT_TRUE(quiet.Text().find("PlaySound failed") == std::string::npos);
    // A refused sound does not make the binding fail: it still answers true, and the refusal shows
    // only in the log.
    PageOf(page)->refuse = true;
    quiet.Clear();
    ASSERT_TRUE(se->BindResources(&info));
    EXPECT_NE(std::string::npos, quiet.Text().find("[Lay][SEInstObjProp]Error: PlaySound failed.\n"));
    L::LayoutResourceResults released;
    EXPECT_TRUE(se->UnbindResources(&released));
    // The node was bound twice, yet it is handed back once.
    ASSERT_EQ(1u, released.GetCount());
    EXPECT_EQ(node, released[0]);
    released[0]->Release();
    released.Reset();
    node->Release();
}

TEST_F(SEPlacementTest, BlendWeightsReachEachProperty) {
    L::ISEBaseObject* se = Sound(9);
    PlacedBox* instance = Place(se);
    instance->PropagateContext(Block(), 0);
    Lay::SEBlendResult result;
    result.found = true;
    result.mode = 0;
    result.entry[0].instance = instance;
    result.entry[0].weight = 0.75f;
    Lay::ApplySEBlend(result);
    const auto page = std::int32_t(Block()->GetId());
    ASSERT_EQ(1u, PageOf(page)->values.size());
    // A recorded value starts with the sound's id, so the weight is at index 1.
    EXPECT_EQ(0.75f, PageOf(page)->values[0][1]);
}

TEST_F(SEPlacementTest, DestroyingTheBlockUnregistersThenReleasesItsPage) {
    L::ISEBaseObject* se = Sound(9);
    PlacedBox* instance = Place(se);
    instance->PropagateContext(Block(), 0);
    const auto page = std::int32_t(Block()->GetId());
    ASSERT_NE(nullptr, PageOf(page));
    // The placed instance is still alive here, so the block goes first, the reverse of the order
    // in TearDown.
    Lay::GetLayoutObjectFactory()->DestroyBlock(block);
    block = nullptr;
    EXPECT_EQ(nullptr, PageOf(page));
    EXPECT_EQ((std::vector<std::int32_t>{page}), recording.deleted);
    EXPECT_EQ((std::vector<std::pair<std::int32_t, std::int32_t>>{{-1, 0}}), recording.removedAtDelete);
}

TEST_F(SEPlacementTest, DumpShowsIdsAndTheParent) {
    L::ISEBaseObject* se = Sound(3);
    PlacedBox* instance = Place(se);
    struct Lines : Lay::Common::ILayoutStringList {
        void Append(const char* line) override { all.emplace_back(line); }
        std::vector<std::string> all;
    } lines;
    instance->GetProperty()->Dump(&lines);
    // Two id lines, one heading and the four rows of the matrix make seven.
    ASSERT_EQ(7u, lines.all.size());
    EXPECT_EQ("Sound PageID: -1", lines.all[0]);
    EXPECT_EQ("Sound ObjectID: -1", lines.all[1]);
    EXPECT_EQ("Parent Transform:", lines.all[2]);
    // The instance has been given no parent matrix, so the first and last rows are those of the
    // identity.
    EXPECT_EQ("  1.00, 0.00, 0.00, 0.00", lines.all[3]);
    EXPECT_EQ("  0.00, 0.00, 0.00, 1.00", lines.all[6]);
}

}  // namespace
