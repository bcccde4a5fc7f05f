// The layout manager on writer-built layouts: set-up from a node, settings, records by
// class, divide-map rebuild infos, blocks built at once and in steps on the manual clock,
// shared folders, transform overrides, release with rebinding, dump and finalisation.
#include <Kiva/Engine/Common/Math/Aabb.h>
#include <Kiva/Engine/Common/Math/Vector.h>
#include <Kiva/Engine/Dw/SceneGraph/Resource/ResourceNode.h>
#include <Kiva/Engine/Lay/Calyra/Common/Chronograph.h>
#include <Kiva/Engine/Lay/Calyra/Layout/LayoutBlockManager.h>
#include <Kiva/Engine/Lay/Calyra/Layout/LayoutInstanceSharedFolder.h>
#include <Kiva/Engine/Lay/Calyra/Layout/LayoutManagerImpl.h>
#include <Kiva/Engine/Lay/Calyra/Layout/LayoutWorld.h>
#include <Kiva/Engine/Lay/Calyra/Resource/LayResourceNode.h>
#include <plat/os/Clock.h>

#include <limits>
#include <string>
#include <vector>

#include "../memory/LogCapture.h"
#include "LayoutBuildSupport.h"
#include "LayoutDoubles.h"
#include <writers/LybWriter.h>

namespace {

namespace L = laytest::L;
namespace Math = laytest::LMath;
namespace Lay = Varn::Kiva::Engine::Lay::Calyra;
namespace LR = Lay::Resource;
namespace SG = Varn::Kiva::Engine::Dw::SceneGraph;
using laytest::LybWriter;

// Records give one of these paths first and the common BaseObjects/BaseObject path second. In the
// tests below, objects of the trigger path count as type 8 and those of the chip path as type 1.
constexpr const char* kTrigger = "BaseObjects/TriggerBox/TriggerBoxBaseObject";
constexpr const char* kChip = "BaseObjects/BG/BGChipBaseObject";
constexpr const char* kScreenEnv = "BaseObjects/ScreenEnv/ScreenEnvBaseObject";
constexpr const char* kSlow = "BaseObjects/Slow/SlowBaseObject";

// Keeps the pair of settings values from each set-up it hears, in call order, so a second set-up
// with the same listener appends a second pair.
class SettingsListener : public L::ILayoutSetupListener {
public:
    void OnSettings(std::uint32_t main, std::uint32_t background) override { seen.push_back({main, background}); }
    // The chronograph is lent, not handed over: it is a member, so the listener has to outlive any
    // build that uses it.
    Lay::Common::Chronograph* GetChronograph() override { return &chronograph; }
    std::vector<std::pair<std::uint32_t, std::uint32_t>> seen;
    Lay::Common::Chronograph chronograph;
};

// A base object whose set-up takes 7 ms of the manual clock.
class ISlowObject : public L::ILayoutBaseObject {};
// Its counter and clock are static because the layout creates these objects through the creator,
// so a test has no pointer to an object before its set-up runs.
class SlowObject : public L::LayoutBaseObject<ISlowObject> {
public:
    std::int32_t GetType() override { return 21; }
    void Setup(const L::LayoutSetupContext&) override {
        ++gSetups;
        // Without a clock the set-up is only counted and no time passes, so tests that don't care
        // about time can leave the pointer null.
        if (gClock) gClock->AdvanceMicroseconds(7000);
    }
    // Both statics outlive a single test. The fixture zeroes the counter, while the clock pointer
    // is cleared by the tests that set it, since it points to a local of theirs.
    static int gSetups;
    static plat::os::testing::ManualClock* gClock;
};
int SlowObject::gSetups = 0;
plat::os::testing::ManualClock* SlowObject::gClock = nullptr;

class SlowCreator : public L::LayoutBaseObjectCreator {
public:
    // The type number 21 is the one SlowObject::GetType returns, and the path is the one that slow
    // records name first.
    SlowCreator() : LayoutBaseObjectCreator(21, kSlow) {}
    L::ILayoutBaseObject* CreateBaseObject() override { return new (Lay::LayTag("Kiva.Lay.Layout.BaseObj")) SlowObject; }
};

// Writes the events of a layout as short texts in the order they arrive, so one comparison checks
// which events came, how often and in what order.
class Told : public L::ILayoutManagerListener {
public:
    void OnLayoutFinalize() override { trace.push_back("finalize"); }
    void OnBlockReleased(L::ILayoutBlock* block) override {
        // Reads the position during the release callback, so the block must still be intact at
        // that point. Only x is written: a block at (0,0,0) gives the text block 0.
        trace.push_back("block " + std::to_string(block->GetPosition()->x));
    }
    void OnSharedFolderRemoved(L::ILayoutInstanceSharedFolder*) override { trace.push_back("folder"); }
    std::vector<std::string> trace;
};

// The values that SettingsRecord writes. The defaults describe a grid of 4 x 1 x 3 blocks of 100 x
// 10 x 100 units from the origin, so x runs from 0 to 400 and z from 0 to 300.
struct Settings {
    const char* name = "Settings";
    std::uint32_t env = 0;
    float origin[3] = {0, 0, 0};
    float size[3] = {100, 10, 100};
    std::uint32_t counts[3] = {4, 1, 3};
    // Each pair is a key and its value, looked up later with FindSettingsValue. When empty, the
    // record gets neither table pointer nor count.
    std::vector<std::pair<std::uint32_t, std::uint32_t>> table;
};

// A test first adds records to the writer, then calls Node or SetUpLayout, which builds the image
// from everything added so far. The Chip and Trigger records are in each image, so a layout set up
// here has at least those two base objects.
class LayoutManagerTest : public laytest::FactoryFixture {
protected:
    void SetUp() override {
        FactoryFixture::SetUp();
        ASSERT_TRUE(laytest::ReplaceCreator(factory_, new (Lay::LayTag("Kiva.Lay.Factory.BaseObjCtr")) SlowCreator));
        // The counter is static and would otherwise still hold the set-ups of an earlier test.
        SlowObject::gSetups = 0;
        layout_ = static_cast<L::LayoutManager*>(factory_->CreateLayout(nullptr));
        ASSERT_NE(layout_, nullptr);
        chip_ = w_.Record({kChip, "BaseObjects/BaseObject"}, "Chip", 40);
        trigger_ = w_.Record({kTrigger, "BaseObjects/BaseObject"}, "Trigger", 40);
    }
    // The layout goes first because it holds a reference to the node, then the fixture drops its
    // own. Only after that are the live objects of each kind expected to be zero. A test that
    // destroys the layout itself has to null the pointer.
    void TearDown() override {
        if (layout_) factory_->DestroyLayout(layout_);
        node_ = {};
        for (const char* c : {"InstObj", "UnitInfo", "SharedFolder", "BaseObj", "BaseObjMgr", "Block", "BlockMgr",
                              "LayoutMgr"})
            EXPECT_EQ(Live(c), 0) << c;
        FactoryFixture::TearDown();
    }
    // Writes a settings record of 136 bytes and returns its offset. Origin, size and counts are
    // three consecutive 4-byte values each, from offsets 80, 96 and 112; the size along z, for
    // example, lands at 96 + 4 * 2 = 104.
    std::uint32_t SettingsRecord(const Settings& s) {
        const std::uint32_t r = w_.Record({"MiscObjects/LaySettings/LaySettingsObject"}, s.name, 136);
        for (std::uint32_t i = 0; i < 3; ++i) {
            w_.F32(r + 80 + 4 * i, s.origin[i]);
            w_.F32(r + 96 + 4 * i, s.size[i]);
            w_.U32(r + 112 + 4 * i, s.counts[i]);
        }
        w_.U32(r + 60, s.env);
        if (!s.table.empty()) {
            const auto n = std::uint32_t(s.table.size());
            // Each table entry takes 8 bytes, the key first and the value 4 bytes later. Two
            // entries need 16 bytes, and the value of the second one sits at offset 12.
            const std::uint32_t t = w_.Alloc(8 * n);
            for (std::uint32_t i = 0; i < n; ++i) {
                w_.U32(t + 8 * i, s.table[i].first);
                w_.U32(t + 8 * i + 4, s.table[i].second);
            }
            // The record refers to the table through the pointer at offset 128 and its number of
            // entries at 132. Both have to match, as the table itself carries no length.
            w_.Pointer(r, 136, 128, t);
            w_.U32(r + 132, n);
        }
        return r;
    }
    // Writes a folder record for one block coordinate, with the instances in it as children.
    // Several folders may name the same coordinate; the layout then gathers them in one rebuild
    // info.
    std::uint32_t DivideMap(const char* name, std::int16_t x, std::int16_t y, std::int16_t z,
                            const std::vector<std::uint32_t>& children) {
        const std::uint32_t r = w_.Record({"RefObjects/SharedFolder/DivideMap/DivideMapFolderObject",
                                           "RefObjects/SharedFolder/SharedFolderObject"},
                                          name, 60);
        // The cast through the unsigned 16-bit type keeps the sign out of the upper half of the
        // word: -1 is stored as 0x0000FFFF, not as 0xFFFFFFFF.
        w_.U32(r + 48, std::uint32_t(std::uint16_t(x)));
        w_.U32(r + 52, std::uint32_t(std::uint16_t(y)));
        w_.U32(r + 56, std::uint32_t(std::uint16_t(z)));
        if (!children.empty()) w_.Children(r, 60, children);
        return r;
    }
    // Writes an instance of the base record at the given offset; y keeps the default of the
    // placement. With flags 0x3 the instance goes into the root folder at set-up, while with 0x1
    // it is reached only through a folder that lists it.
    std::uint32_t Placed(const char* name, std::uint32_t base, float x, float z, std::uint8_t flags = 0x1) {
        LybWriter::Placement p;
        p.position[0] = x;
        p.position[2] = z;
        return w_.Instance(name, base, p, flags);
    }
    // Builds the image into a node (of type code type) and keeps it.
    L::LayoutResourceNode* Node(std::uint32_t type = LR::GetLayoutResourceTypeCode()) {
        // The image is held in a member and so remains after this call, until the next call to
        // Node replaces it.
        built_ = w_.Build(1);
        // Refills node_ with the new node, so an earlier node lives on only if something else
        // still refers to it.
        factory_node_.CreateNodeFromMemory(node_, &type, "map01", built_.image.data(),
                                           std::uint32_t(built_.image.size()), 0);
        return node_.Get();
    }
    // Swallows the log of the set-up, such as the banner for a layout without blocks. Tests that
    // check those lines call SetupFromNode themselves under a capture of their own.
    bool SetUpLayout() {
        memtest::LogCapture quiet;
        return layout_->SetupFromNode(Node(), &listener_);
    }
    // Counts the lines equal to the whole text, including the line break at its end; a line that
    // merely contains the text does not count.
    static std::size_t Count(const memtest::LogCapture& log, const std::string& text) {
        std::size_t n = 0;
        for (const auto& l : log.Lines()) n += l.second == text;
        return n;
    }

    L::LayoutManager* layout_ = nullptr;
    LybWriter w_;
    LybWriter::Built built_;
    LR::LayoutResourceNodeFactory factory_node_;
    SG::ReferencePtr<SG::Resource::ResourceNode> node_;
    SettingsListener listener_;
    // Offsets of the two base records in the writer's image, passed to Placed as the base of an
    // instance.
    std::uint32_t chip_ = 0, trigger_ = 0;
};

// Both a node with a foreign type code and a null node have to be turned down before the layout
// takes anything over: no id, no node, no base objects.
TEST_F(LayoutManagerTest, ANodeOfAnotherTypeChangesNothing) {
    Placed("I1", chip_, 10, 10, 0x3);
    const std::uint32_t brt = SG::Resource::MakeTypeCode("brt");
    EXPECT_FALSE(layout_->SetupFromNode(Node(brt), &listener_));
    EXPECT_FALSE(layout_->SetupFromNode(nullptr, &listener_));
    EXPECT_EQ(layout_->GetLayoutId(), 0u);
    EXPECT_EQ(layout_->GetResourceNode(), nullptr);
    EXPECT_EQ(layout_->GetAllBaseObjectCount(), 0);
    EXPECT_EQ(node_->GetRefCount(), 1u) << "no reference taken";
}

// Both settings records have the same class, and the background one is written first, so the main
// values do not win by coming first in the image. The background still supplies its table, because
// the main record has none.
TEST_F(LayoutManagerTest, MainSettingsWinAndTakeTheBackgroundTableWhenTheirsIsEmpty) {
    Settings bg;
    bg.name = "Sky_BG";
    bg.env = 22;
    bg.table = {{5, 50}, {6, 60}};
    Settings main;
    main.env = 11;
    SettingsRecord(bg);
    SettingsRecord(main);
    DivideMap("D", 0, 0, 0, {});
    ASSERT_TRUE(SetUpLayout());
    // Both values arrive together in a single call, the main one first.
    EXPECT_EQ(listener_.seen, (std::vector<std::pair<std::uint32_t, std::uint32_t>>{{11, 22}}));
    EXPECT_EQ(layout_->GetSettingsValue(), 11u);
    EXPECT_EQ(layout_->GetSettingsCount(), 2);
    EXPECT_EQ(layout_->GetSettingsKey(1), 6u);
    EXPECT_EQ(layout_->FindSettingsValue(5), 50u);
    // A key that is not in the table gives 0 instead of an error.
    EXPECT_EQ(layout_->FindSettingsValue(7), 0u);
    // Counts and sizes are asked for by axis: 0 is x with 4 blocks, 2 is z with a size of 100.
    EXPECT_EQ(layout_->GetBlockCount(0), 4);
    EXPECT_FLOAT_EQ(layout_->GetBlockSize(2), 100.0f);
    // Coordinates start at 0, so (3,0,2) is the last block of the grid, and z = 3 is already one
    // past the end and gets no block.
    EXPECT_EQ(layout_->CreateBlock({3, 0, 2}) != nullptr, true) << "a 4 x 3 grid";
    EXPECT_EQ(layout_->CreateBlock({0, 0, 3}), nullptr);
}

// Puts one record of each handled kind into an image and checks where it ends up: in the root
// folder, among the base objects, in a rebuild info, in a shared folder or in the log.
TEST_F(LayoutManagerTest, RecordsAreBuiltByClass) {
    SettingsRecord(Settings{});
    const std::uint32_t always = Placed("Always", trigger_, 5, 5, 0x3);
    Placed("InBlock", chip_, 5, 5, 0x1);
    DivideMap("D1", 1, 0, 1, {});
    // Differs from D1 in y only and still gets a rebuild info of its own, whereas D3 repeats the
    // coordinate of D1 and joins it. Four folders therefore make three infos.
    DivideMap("D2", 1, 7, 1, {});
    DivideMap("D3", 1, 0, 1, {});
    DivideMap("D4", 2, 0, 1, {});
    const std::uint32_t member = Placed("Member", chip_, 1, 1, 0x1);
    const std::uint32_t shared = w_.Record({"RefObjects/SharedFolder/SharedFolderObject"}, "Props", 40);
    // The folder lists one instance that is also in the root folder and one that is not; both have
    // to become its members.
    w_.Children(shared, 40, {member, always});
    w_.Record({"DrawEnvObjects/DrawEnv/DrawEnvObject"}, "Env", 32);
    memtest::LogCapture log;
    ASSERT_TRUE(layout_->SetupFromNode(Node(), &listener_));
    EXPECT_NE(layout_->GetLayoutId(), 0u);
    EXPECT_EQ(layout_->GetRootSharedFolder()->GetInstanceObjectCount(), 1u) << "flag bit 1 only";
    EXPECT_STREQ(layout_->GetRootSharedFolder()->GetInstanceObject(0)->GetId(), "Always");
    EXPECT_EQ(layout_->GetBaseObjectCount(8), 1);
    EXPECT_EQ(layout_->GetBaseObjectCount(1), 1);
    ASSERT_EQ(layout_->GetRebuildInfoCount(), 3u) << "(1,0,1), (1,7,1), (2,0,1)";
    // The first info belongs to (1,0,1) and holds D1 and D3.
    EXPECT_EQ(layout_->GetRebuildInfo(0)->folders.GetCount(), 2u);
    ASSERT_EQ(layout_->GetSharedFolderCount(), 1);
    L::ILayoutInstanceSharedFolder* folder = layout_->FindSharedFolderByName("Props");
    ASSERT_NE(folder, nullptr);
    EXPECT_EQ(folder->GetInstanceObjectCount(), 2u);
    EXPECT_EQ(layout_->FindInstanceObjectByName("Always")->GetRefCount(), 3u) << "container, root and folder";
    // The drawing environment record makes no object and is reported, but the set-up as a whole
    // still succeeds.
    EXPECT_EQ(Count(log, "[Lay:LayoutManager] Failed to Create DrawEnvObject\n"), 1u);
    // The banner about missing blocks must not appear, as the image has divide-map folders.
    EXPECT_EQ(Count(log, "/_/ Blockがないので何も描画されません /_/\n"), 0u);
    const L::LayoutHeaderInfo* header = layout_->GetHeaderInfo();
    EXPECT_STREQ(header->package, "pkg");
    EXPECT_NE(header->chunk, nullptr);
    // One reference is the fixture's own, the other the layout's.
    EXPECT_EQ(node_->GetRefCount(), 2u) << "the layout holds the node";
}

// A placed object whose base class path no creator takes makes no object and one report
// naming the path; the others build as before.
TEST_F(LayoutManagerTest, AnInstanceOfAClassNoCreatorTakesIsReportedOnce) {
    SettingsRecord(Settings{});
    // The second path is one that other base records name too. It does not serve as a fallback:
    // the report names the first path, and no object is made.
    const std::uint32_t stranger = w_.Record({"BaseObjects/Nobody/NobodyBaseObject", "BaseObjects/BaseObject"},
                                             "Stranger", 40);
    Placed("Lost", stranger, 5, 5, 0x3);
    Placed("Kept", trigger_, 6, 6, 0x3);
    DivideMap("D", 0, 0, 0, {});
    memtest::LogCapture log;
    ASSERT_TRUE(layout_->SetupFromNode(Node(), &listener_));
    EXPECT_EQ(Count(log, "[Lay] LayoutManager: no creator makes the class <BaseObjects/Nobody/NobodyBaseObject>\n"),
              1u);
    EXPECT_EQ(layout_->FindInstanceObjectByName("Lost"), nullptr);
    EXPECT_NE(layout_->FindInstanceObjectByName("Kept"), nullptr);
    std::size_t reports = 0;
    // Searches for part of the text, so a report about any other class would be counted as well
    // and break the expected total of one.
    for (const auto& l : log.Lines()) reports += l.second.find("no creator makes") != std::string::npos;
    EXPECT_EQ(reports, 1u) << "the settings and folder records are not reported";
}

TEST_F(LayoutManagerTest, SettingUpFromAnotherNodeDropsWhatTheFirstBuilt) {
    SettingsRecord(Settings{});
    Placed("Always", chip_, 5, 5, 0x3);
    DivideMap("D", 0, 0, 0, {});
    ASSERT_TRUE(SetUpLayout());
    // This extra reference keeps the first node alive once node_ is refilled. Its count can then
    // be read, and a count of 1 shows that the layout no longer holds it.
    SG::ReferencePtr<SG::Resource::ResourceNode> first = node_;
    ASSERT_TRUE(SetUpLayout());  // a second copy of the same image: another node
    EXPECT_EQ(first->GetRefCount(), 1u) << "the first node is let go";
    // The second set-up replaces the earlier results: one info, one root instance and the two base
    // objects Chip and Trigger, not twice as many.
    EXPECT_EQ(layout_->GetRebuildInfoCount(), 1u);
    EXPECT_EQ(layout_->GetRootSharedFolder()->GetInstanceObjectCount(), 1u);
    EXPECT_EQ(layout_->GetAllBaseObjectCount(), 2);
    EXPECT_EQ(Live("InstObj"), 1);
}

// Folders with equal coordinates are gathered, so the coordinate is listed once however many
// folders name it.
TEST_F(LayoutManagerTest, ThreeFoldersOfOneCoordinateMakeOneRebuildInfo) {
    SettingsRecord(Settings{});
    for (const char* name : {"A", "B", "C"}) DivideMap(name, 2, 0, 1, {});
    ASSERT_TRUE(SetUpLayout());
    ASSERT_EQ(layout_->GetRebuildInfoCount(), 1u);
    EXPECT_EQ(layout_->GetRebuildInfo(0)->folders.GetCount(), 3u);
    EXPECT_TRUE(layout_->HasBlockRebuildInfo({2, 0, 1}));
    // With three folders there is no block resource although the rebuild info exists. The test
    // with twenty folders gets one for its block.
    EXPECT_EQ(layout_->GetBlockResource({2, 0, 1}), nullptr) << "fewer than four folders";
    Lay::Common::TDynamicArray<L::LayoutBlockCoordinate> coordinates;
    layout_->GetBlockCoordinates(&coordinates);
    ASSERT_EQ(coordinates.GetCount(), 1u);
    EXPECT_EQ(coordinates[0], (L::LayoutBlockCoordinate{2, 0, 1}));
}

// Each of the 20 folders holds one instance of its own, so a dropped folder would show up as a
// missing instance in the rebuilt block.
TEST_F(LayoutManagerTest, MoreThanSixteenFoldersOfOneBlockAreAllKept) {
    SettingsRecord(Settings{});
    std::vector<std::string> names;
    for (int i = 0; i < 20; ++i) names.push_back("F" + std::to_string(i));
    for (int i = 0; i < 20; ++i) {
        // The x positions run from 5 to 24, which keeps all instances inside block (0,0,0).
        const std::uint32_t inst = Placed(("I" + std::to_string(i)).c_str(), chip_, 5.0f + i, 5.0f);
        DivideMap(names[std::size_t(i)].c_str(), 0, 0, 0, {inst});
    }
    ASSERT_TRUE(SetUpLayout());
    EXPECT_EQ(layout_->GetRebuildInfo(0)->folders.GetCount(), 20u);
    EXPECT_NE(layout_->GetBlockResource({0, 0, 0}), nullptr);
    memtest::LogCapture quiet;
    ASSERT_TRUE(layout_->RebuildBlock({0, 0, 0}));
    EXPECT_EQ(layout_->FindBlock({0, 0, 0})->GetInstanceObjectCount(), 20u) << "no instance lost";
}

// A second rebuild must replace the block and its instances, not add to them, while the base
// objects live on through both.
TEST_F(LayoutManagerTest, RebuildBlockTwiceLeavesOneBlock) {
    SettingsRecord(Settings{});
    const std::uint32_t a = Placed("A", chip_, 150, 50);
    const std::uint32_t b = Placed("B", trigger_, 160, 60);
    // The folder says y = 9 although the grid has one layer. The rebuild is asked for with that 9,
    // but the block is logged and found at (1,0,0).
    DivideMap("D", 1, 9, 0, {a, b});
    ASSERT_TRUE(SetUpLayout());
    memtest::LogCapture log;
    ASSERT_TRUE(layout_->RebuildBlock({1, 9, 0}));
    ASSERT_TRUE(layout_->RebuildBlock({1, 9, 0}));
    EXPECT_EQ(layout_->GetLoadedBlockCount(), 1);
    EXPECT_EQ(Count(log, "BlockPos(1,0,0)\n"), 2u);
    L::ILayoutBlock* block = layout_->FindBlock({1, 0, 0});
    ASSERT_NE(block, nullptr);
    EXPECT_EQ(block->GetInstanceObjectCount(), 2u);
    // Only A is of type 1. The container would list two instances here if the one from the first
    // build had stayed in it.
    EXPECT_EQ(layout_->GetInstanceObjectsOfType(1)->GetCount(), 1u) << "the released instance left the container";
    auto* base = static_cast<laytest::TypeObject*>(layout_->FindBaseObjectById("Chip"));
    // The base object hears of each of the two block builds but of only one layout build, because
    // the set-up ran once.
    EXPECT_EQ(base->blocksBuilt, 2);
    EXPECT_EQ(base->layoutsBuilt, 1);
    // The coordinate lies inside the 4 x 3 grid, yet no folder names it, so there is nothing to
    // build from.
    EXPECT_FALSE(layout_->RebuildBlock({3, 0, 0})) << "no rebuild info";
    Math::Aabb box;
    // The box spans 140 to 170 in x and 40 to 70 in z, which takes in A at (150, 50) and B at
    // (160, 60).
    box.set(Math::Vector(140, -1, 40, 1), Math::Vector(170, 1, 70, 1));
    L::ILayoutBlock::InstanceList found;
    block->CollectInstanceObjectsInBox(box, &found);
    EXPECT_EQ(found.GetCount(), 2u) << "indexed in the block's tree";
}

// Missing folders are no failure: the set-up returns true and writes exactly these four lines,
// with nothing before, between or after them.
TEST_F(LayoutManagerTest, ALayoutWithoutDivideMapFoldersSaysSo) {
    SettingsRecord(Settings{});
    memtest::LogCapture log;
    ASSERT_TRUE(layout_->SetupFromNode(Node(), &listener_));
    const char* lines[] = {"/_/_/_/_/_/_/_/_/_/_/_/_/_/_/_/_/_/_/_/_/\n", "/_/ Blockがないので何も描画されません /_/\n",
                           "/_/ LayoutToolでブロック分割してね    /_/\n", "/_/_/_/_/_/_/_/_/_/_/_/_/_/_/_/_/_/_/_/_/\n"};
    ASSERT_EQ(log.Lines().size(), 4u);
    for (int i = 0; i < 4; ++i) EXPECT_EQ(log.Lines()[std::size_t(i)].second, lines[i]);
}

// Dumps first without a node, where the lines for reference count and package are left out and the
// size is 0, then again after a set-up.
TEST_F(LayoutManagerTest, DumpWithoutANode) {
    laytest::Lines lines;
    layout_->Dump(&lines);
    EXPECT_TRUE(lines.Has("Resource Node Addr: 0x00000000"));
    EXPECT_FALSE(lines.HasPrefix("Resource Node RefCount"));
    EXPECT_FALSE(lines.HasPrefix("Package"));
    EXPECT_TRUE(lines.Has("File Size: 0(0 KB)"));
    SettingsRecord(Settings{});
    ASSERT_TRUE(SetUpLayout());
    // Without clearing, the lines of the first dump would still be searched along with those of
    // the second.
    lines.all.clear();
    layout_->Dump(&lines);
    EXPECT_TRUE(lines.Has("Resource Node RefCount: 2"));
    EXPECT_TRUE(lines.Has("Project Version: 1.0"));
}

// The argument of the allocation selects the kind of override: 0 translation, 1 rotation, 2 scale.
// Each kind numbers its entries from 0, so the first scale and the first rotation entry are both 0
// although translations are in use.
TEST_F(LayoutManagerTest, TransformOverridesReuseFreedEntries) {
    for (int i = 0; i < 5; ++i) EXPECT_EQ(layout_->AllocateTransformOverride(0), i);
    // Kinds outside 0 to 2 give -1, which is never a valid index.
    EXPECT_EQ(layout_->AllocateTransformOverride(3), -1);
    EXPECT_EQ(layout_->AllocateTransformOverride(-1), -1);
    EXPECT_TRUE(layout_->ReleaseTransformOverride(0, 3));
    std::uint32_t mark;
    // A freed entry is recognised by a mark in its first word. The word is copied out and compared
    // bit by bit, not as a float.
    std::memcpy(&mark, layout_->GetTranslationOverride(3), 4);
    EXPECT_EQ(mark, 0x7F810101u);
    // Entry 3 was freed before entry 1, so the next allocation returns 1 although 3 has been free
    // for longer.
    EXPECT_TRUE(layout_->ReleaseTransformOverride(0, 1));
    EXPECT_EQ(layout_->AllocateTransformOverride(0), 1) << "the hint is the last freed";
    EXPECT_EQ(layout_->AllocateTransformOverride(0), 3) << "then the first free mark from the start";
    // Entries 1 and 3 are in use again, so none of the five is free and the list grows by one.
    EXPECT_EQ(layout_->AllocateTransformOverride(0), 5);
    // Taking an entry again overwrites the mark: a translation starts at 0 and a scale at 1.
    EXPECT_EQ(layout_->GetTranslationOverride(3)[0], 0.0f);
    EXPECT_EQ(layout_->AllocateTransformOverride(2), 0);
    EXPECT_EQ(layout_->GetScaleOverride(0)[1], 1.0f);
    const float v[3] = {1, 2, 3};
    layout_->SetRotationOverride(layout_->AllocateTransformOverride(1), v);
    EXPECT_EQ(layout_->GetRotationOverride(0)[2], 3.0f);
    // Only rotation entry 0 exists, so an index below or beyond it gives null.
    EXPECT_EQ(layout_->GetRotationOverride(-1), nullptr);
    EXPECT_EQ(layout_->GetRotationOverride(9), nullptr);
}

// Each slow set-up costs 7 ms. The third record still starts with 14 ms spent and the fourth does
// not with 21 ms, so the slice ends somewhere between those two. With three records per step, 500
// need at least 167 steps.
TEST_F(LayoutManagerTest, BuildTimeSlicedStopsWhenTheSliceIsSpentAndResumes) {
    plat::os::testing::ManualClock clock;
    SlowObject::gClock = &clock;
    SettingsRecord(Settings{});
    for (int i = 0; i < 500; ++i) w_.Record({kSlow, "BaseObjects/BaseObject"}, ("S" + std::to_string(i)).c_str(), 40);
    DivideMap("D", 0, 0, 0, {});
    layout_->BeginSetup(nullptr);
    // An empty chunk cannot be built, and the call says so by returning false.
    ASSERT_TRUE(layout_->BuildFromChunk(L::ChunkView{}, &listener_) == false);
    // Drive the steps through StepSetup, which needs a binder.
    int deleted = 0;
    layout_->BeginSetup(new laytest::TestBinder(&deleted));
    bool success = false;
    EXPECT_FALSE(layout_->StepSetup(Node(), &listener_, &success)) << "state 0: the node is taken";
    EXPECT_FALSE(layout_->StepSetup(node_.Get(), &listener_, &success)) << "phase 0: header and settings";
    EXPECT_EQ(layout_->GetBuildPhase(), 1);
    EXPECT_FALSE(layout_->StepSetup(node_.Get(), &listener_, &success));
    EXPECT_EQ(SlowObject::gSetups, 3) << "the fourth record found 21 ms spent";
    EXPECT_FALSE(layout_->StepSetup(node_.Get(), &listener_, &success));
    EXPECT_EQ(SlowObject::gSetups, 6) << "resumed at the fourth";
    int calls = 2;
    // The limit on calls ends the loop if the phase never moves on, so a stuck build fails the
    // test instead of hanging it.
    while (layout_->GetBuildPhase() == 1 && calls < 1000) {
        EXPECT_FALSE(layout_->StepSetup(node_.Get(), &listener_, &success));
        ++calls;
    }
    EXPECT_EQ(SlowObject::gSetups, 500);
    EXPECT_EQ(layout_->GetBuildPhase(), 2);
    // Phase 2 is the last one: only now does the step report that it has finished, with the result
    // in the flag.
    EXPECT_TRUE(layout_->StepSetup(node_.Get(), &listener_, &success));
    EXPECT_TRUE(success);
    EXPECT_EQ(layout_->GetAllBaseObjectCount(), 502) << "with the fixture's two";
    // The clock is a local of this test, so the static pointer to it must be cleared before the
    // test ends.
    SlowObject::gClock = nullptr;
    layout_->Finalize();
    EXPECT_EQ(deleted, 0) << "the binder stays the layout's";
}

// The return value means that there is nothing more to step, not that it went well; the outcome is
// in the flag. Both cases here finish at once and fail.
TEST_F(LayoutManagerTest, StepSetupWithoutBinderOrWithAWrongNodeFails) {
    bool success = true;
    EXPECT_TRUE(layout_->StepSetup(Node(), &listener_, &success));
    EXPECT_FALSE(success);
    int deleted = 0;
    layout_->BeginSetup(new laytest::TestBinder(&deleted));
    // Set back to true, so that the false expected below can come only from this call.
    success = true;
    EXPECT_TRUE(layout_->StepSetup(Node(SG::Resource::MakeTypeCode("brt")), &listener_, &success));
    EXPECT_FALSE(success);
    layout_->BeginSetup(new laytest::TestBinder(&deleted));
    EXPECT_EQ(deleted, 1) << "a different binder replaces the old one";
}

// Steps through the rebuild of one block, then tries a coordinate without folders, then lets the
// core refuse the memory for the block.
TEST_F(LayoutManagerTest, RebuildBlockAsyncStepsThroughItsStates) {
    plat::os::testing::ManualClock clock;
    SettingsRecord(Settings{});
    const std::uint32_t a = Placed("A", chip_, 50, 50);
    DivideMap("D", 0, 0, 0, {a});
    ASSERT_TRUE(SetUpLayout());
    memtest::LogCapture log;
    bool success = false;
    std::vector<int> states;
    bool finished = false;
    for (int i = 0; i < 10 && !finished; ++i) {
        // The state is noted before each call. The first call moves it from 0 to 1, the second
        // creates the block and stays in 1, the third adds the instances and moves it to 2, and
        // the fourth reports the end.
        states.push_back(layout_->GetRebuildBlockState());
        finished = layout_->RebuildBlockAsync(&success, {0, 0, 0});
    }
    EXPECT_EQ(states, (std::vector<int>{0, 1, 1, 2}));
    EXPECT_TRUE(success);
    EXPECT_EQ(layout_->GetRebuildBlockState(), 2);
    EXPECT_TRUE(layout_->RebuildBlockAsync(&success, {0, 0, 0})) << "stays finished";
    EXPECT_EQ(layout_->GetRebuildBlockState(), 2);
    EXPECT_EQ(layout_->FindBlock({0, 0, 0})->GetInstanceObjectCount(), 1u);
    // A finished rebuild stays finished on further calls, so it has to be reset before another
    // block can be requested.
    layout_->ResetRebuildBlockAsync();
    EXPECT_EQ(layout_->GetRebuildBlockState(), 0);
    // Block (3,0,2) is in the grid, but no folder names it: the first call already ends the
    // rebuild, without success.
    EXPECT_TRUE(layout_->RebuildBlockAsync(&success, {3, 0, 2}));
    EXPECT_FALSE(success) << "no rebuild info";

    core_->refuseBlocks = true;
    log.Clear();
    finished = false;
    for (int i = 0; i < 10 && !finished; ++i) finished = layout_->RebuildBlockAsync(&success, {0, 0, 0});
    EXPECT_TRUE(finished);
    EXPECT_FALSE(success);
    EXPECT_EQ(Count(log, "[Lay] Blockのメモリ確保に失敗したようです\n"), 1u);
    // The block from the earlier rebuild is gone as well. A refused rebuild does not leave the old
    // block in place.
    EXPECT_EQ(layout_->FindBlock({0, 0, 0}), nullptr);
    core_->refuseBlocks = false;
}

TEST_F(LayoutManagerTest, RebuildBlockAsyncSpreadsInstancesOverSlices) {
    plat::os::testing::ManualClock clock;
    SlowObject::gClock = &clock;
    SettingsRecord(Settings{});
    const std::uint32_t slowBase = w_.Record({kSlow, "BaseObjects/BaseObject"}, "SlowBase", 40);
    std::vector<std::uint32_t> children;
    for (int i = 0; i < 3; ++i) {
        // Each instance needs a base object of its own so that each creation takes 7 ms.
        const std::uint32_t base = i == 0 ? slowBase : w_.Record({kSlow, "BaseObjects/BaseObject"}, "SB", 40);
        children.push_back(Placed(("A" + std::to_string(i)).c_str(), base, 10.0f + i, 10.0f));
    }
    const std::uint32_t d = DivideMap("D", 0, 0, 0, {});
    // The children are attached after the folder record has been written; offset 60 is the end of
    // that record, the same place DivideMap uses.
    w_.Children(d, 60, children);
    // Base objects are created by the build already; the block's instances are not.
    ASSERT_TRUE(SetUpLayout());
    memtest::LogCapture quiet;
    bool success = false;
    EXPECT_FALSE(layout_->RebuildBlockAsync(&success, {0, 0, 0}));
    // After the second call the block can be found but is still empty; the instances arrive with
    // the third.
    EXPECT_FALSE(layout_->RebuildBlockAsync(&success, {0, 0, 0})) << "creates the block";
    EXPECT_EQ(layout_->FindBlock({0, 0, 0})->GetInstanceObjectCount(), 0u);
    EXPECT_FALSE(layout_->RebuildBlockAsync(&success, {0, 0, 0}));
    EXPECT_EQ(layout_->FindBlock({0, 0, 0})->GetInstanceObjectCount(), 3u);
    SlowObject::gClock = nullptr;
}

// A and B are released with their block. The base object of A has no other user and is listed,
// while that of B is still used by Root and must not be.
TEST_F(LayoutManagerTest, ReleaseAndCollectRebindableListsOnlyBaseObjectsNothingElseHolds) {
    SettingsRecord(Settings{});
    const std::uint32_t onlyHere = w_.Record({kTrigger, "BaseObjects/BaseObject"}, "OnlyHere", 40);
    const std::uint32_t a = Placed("A", onlyHere, 10, 10);
    const std::uint32_t b = Placed("B", trigger_, 20, 20);
    Placed("Root", trigger_, 30, 30, 0x3);  // keeps trigger_ referenced outside the block
    DivideMap("D", 0, 0, 0, {a, b});
    ASSERT_TRUE(SetUpLayout());
    memtest::LogCapture quiet;
    ASSERT_TRUE(layout_->RebuildBlock({0, 0, 0}));
    Told told;
    layout_->AddListener(&told);
    Lay::Common::TDynamicArray<L::ReleaseBlockAndRebindableInfo_*> out;
    // Block (1,0,1) was never built, so the call fails. It adds nothing to the list and tells no
    // listener: the single entry and single event below come from the second call.
    EXPECT_FALSE(layout_->ReleaseBlockAndCollectRebindable({1, 0, 1}, &out));
    ASSERT_TRUE(layout_->ReleaseBlockAndCollectRebindable({0, 0, 0}, &out));
    ASSERT_EQ(out.GetCount(), 1u);
    EXPECT_STREQ(out[0]->id, "OnlyHere");
    EXPECT_EQ(out[0]->resourceCount, 2);
    // The base object is only reported, not destroyed: the layout still finds it under its id
    // after the block has gone.
    EXPECT_EQ(out[0]->object, layout_->FindBaseObjectById("OnlyHere"));
    EXPECT_EQ(told.trace, (std::vector<std::string>{"block 0"}));
    EXPECT_EQ(layout_->FindBlock({0, 0, 0}), nullptr);
    EXPECT_EQ(layout_->FindInstanceObjectByName("A"), nullptr) << "dropped by the container";
    EXPECT_NE(layout_->FindInstanceObjectByName("Root"), nullptr);
    // The list holds plain pointers, and the caller has to delete the entries.
    for (auto* info : out) delete info;
    // The listener is a local, while the layout lives until TearDown, so it has to be taken off
    // the list before it goes out of scope.
    layout_->RemoveListener(&told);
}

TEST_F(LayoutManagerTest, SharedFoldersAreRefusedWhileAllAreDestroyed) {
    Told told;
    layout_->AddListener(&told);
    L::ILayoutInstanceSharedFolder* f = layout_->CreateSharedFolder();
    ASSERT_NE(f, nullptr);
    f->SetName("Named");
    EXPECT_EQ(layout_->FindSharedFolderByName("Named"), f);
    // Asks for a new folder from inside the release of another one, the moment when the layout is
    // emptying its list and must not take on a new entry.
    class Creator : public L::ILayoutInstanceSharedFolderListener {
    public:
        void OnSharedFolderReleased(L::ILayoutInstanceSharedFolder*) override { made = layout->CreateSharedFolder(); }
        L::LayoutManager* layout = nullptr;
        // Starts with a value that is not null, so the null expected later proves that the
        // callback ran and was refused a folder.
        L::ILayoutInstanceSharedFolder* made = reinterpret_cast<L::ILayoutInstanceSharedFolder*>(1);
    } creator;
    creator.layout = layout_;
    f->AddListener(&creator);
    memtest::LogCapture log;
    layout_->DestroyAllSharedFolders();
    EXPECT_EQ(creator.made, nullptr);
    EXPECT_EQ(log.Text(), "[Lay] LayoutManagerでSharedFolder全削除中にSharedFolder生成を呼び出しましたがスキップ\n");
    EXPECT_EQ(told.trace, (std::vector<std::string>{"folder"}));
    EXPECT_EQ(layout_->GetSharedFolderCount(), 0);
    // A null folder is accepted and ignored.
    layout_->DestroySharedFolder(nullptr);
    // Both listeners are locals of this test and must not stay registered when it ends.
    layout_->RemoveAllListeners();
}

TEST_F(LayoutManagerTest, PositionsAndBlockCoordinatesStayInRange) {
    Settings s;
    // Moves the grid to x from -100 to 300, so a position and its block number no longer line up
    // by plain division: x = 250 is (250 + 100) / 100 = 3.5, which is block 3.
    s.origin[0] = -100.0f;
    SettingsRecord(s);
    ASSERT_TRUE(SetUpLayout());
    const float nan = std::numeric_limits<float>::quiet_NaN();
    // The expected block is also given for positions outside the grid, because the coordinate is
    // computed there too. Values too large for 16 bits stop at 32767 or -32768, and a NaN gives
    // -32768.
    struct Case {
        Math::Vector position;
        bool inside;
        L::LayoutBlockCoordinate block;
    } cases[] = {
        {{-50, 0, 50, 1}, true, {0, 0, 0}},
        {{250, 0, 250, 1}, true, {3, 0, 2}},
        {{-201, 0, 0, 1}, false, {-1, 0, 0}},  // -1.01 truncated toward zero
        {{1e30f, 0, 0, 1}, false, {32767, 0, 0}},
        {{-1e30f, 0, 0, 1}, false, {-32768, 0, 0}},
        {{nan, 0, 0, 1}, false, {-32768, 0, 0}},
    };
    for (const Case& c : cases) {
        L::LayoutBlockCoordinate out;
        layout_->GetBlockCoordinate(&out, c.position);
        // The coordinate is optional here: with null only the answer inside or outside is
        // returned.
        EXPECT_EQ(layout_->PositionToBlock(c.position, nullptr), c.inside) << c.position.x;
        EXPECT_EQ(out.x, c.block.x) << c.position.x;
        EXPECT_EQ(out.z, c.block.z) << c.position.x;
    }
    Math::Vector bounds[2];
    // The first vector is the lower corner, the second the upper one. For block (1,0,2), x starts
    // at -100 + 1 * 100 = 0 and z ends at (2 + 1) * 100 = 300.
    layout_->GetBlockBounds({1, 0, 2}, bounds);
    EXPECT_FLOAT_EQ(bounds[0].x, 0.0f);
    EXPECT_FLOAT_EQ(bounds[1].z, 300.0f);
    EXPECT_TRUE(layout_->ContainsPosition(Math::Vector(0, 0, 0, 1)));
}

// Builds a layout with each kind of content, finalises it and checks three things: the order in
// which listeners hear of it, the objects still alive, and the bytes held under each memory label.
TEST_F(LayoutManagerTest, FinalizeLeavesNothingBehind) {
    Settings s;
    SettingsRecord(s);
    const std::uint32_t a = Placed("A", chip_, 50, 50);
    // Belongs to the root folder, the shared folder and the block at once, so it goes away only
    // when all of them have let go of it.
    const std::uint32_t b = Placed("B", trigger_, 60, 60, 0x3);
    const std::uint32_t shared = w_.Record({"RefObjects/SharedFolder/SharedFolderObject"}, "Props", 40);
    w_.Children(shared, 40, {a, b});
    DivideMap("D", 0, 0, 0, {a, b});
    // Returns the live bytes of each label that has a counter, in label order, so that two results
    // can be compared position by position.
    const auto labelsBefore = [&] {
        std::vector<std::uint64_t> v;
        for (int i = 0; i < 36; ++i) {  // the resource labels that follow hold the test's node
            Lay::LayMemoryCounter c;
            if (Lay::LayMemorySpace::GetLabelCounter(i, &c)) v.push_back(c.liveBytes);
        }
        return v;
    };
    // Counted from before the layout existed: what Finalize keeps (array storage, the root
    // folder) goes with the layout object.
    factory_->DestroyLayout(layout_);
    Lay::LayMemorySpace::ReleaseUnusedPools();
    const std::vector<std::uint64_t> before = labelsBefore();
    layout_ = static_cast<L::LayoutManager*>(factory_->CreateLayout(nullptr));
    ASSERT_TRUE(SetUpLayout());
    memtest::LogCapture quiet;
    ASSERT_TRUE(layout_->RebuildBlock({0, 0, 0}));
    // Runs one update and one post-update, so that what is finalised is a layout that has been in
    // use and not just built.
    layout_->RequestUpdate();
    const std::uint32_t step = 10;
    layout_->Update(&step);
    layout_->PostUpdate();
    Told told;
    layout_->AddListener(&told);
    layout_->Finalize();
    // Listeners are told of the finalisation before anything is taken down, then the shared folder
    // goes and the block last.
    EXPECT_EQ(told.trace, (std::vector<std::string>{"finalize", "folder", "block 0"}));
    for (const char* c : {"InstObj", "UnitInfo", "BaseObj", "Block"}) EXPECT_EQ(Live(c), 0) << c;
    EXPECT_EQ(Live("SharedFolder"), 1) << "the root folder lives with the layout";
    EXPECT_EQ(layout_->GetResourceNode(), nullptr);
    EXPECT_EQ(node_->GetRefCount(), 1u);
    EXPECT_FALSE(layout_->RebuildBlock({0, 0, 0})) << "the records went with the node";
    factory_->DestroyLayout(layout_);
    // Keeps TearDown from destroying the layout a second time.
    layout_ = nullptr;
    const std::vector<std::uint64_t> after = labelsBefore();
    ASSERT_EQ(after.size(), before.size());
    // A label may end with fewer bytes than before, but not with more.
    for (std::size_t i = 0; i < after.size(); ++i) EXPECT_LE(after[i], before[i]) << "label " << i;
}

TEST_F(LayoutManagerTest, FlaggedScreenEnvironmentsOverEveryLayoutOfTheWorld) {
    const std::uint32_t plain = w_.Record({kScreenEnv, "BaseObjects/BaseObject"}, "Plain", 40);
    const std::uint32_t flagged = w_.Record({kScreenEnv, "BaseObjects/BaseObject"}, "Flagged", 40);
    // One record has only bit 0x10 set in the byte at offset 16, the other all four bits below it.
    // Only the first may be collected, so the other bits must not count.
    w_.U8(flagged + 16, 0x10);
    w_.U8(plain + 16, 0x0F);
    SettingsRecord(Settings{});
    // These layouts belong to a world of their own, not to the fixture, and both are set up from
    // the same node. The collection therefore has to find one flagged object in each.
    auto* world = new (Lay::LayTag("Kiva.Lay.Layout.World")) L::LayoutWorld;
    Lay::SetLayoutWorld(world);
    L::ILayoutManager* first = world->CreateLayout();
    L::ILayoutManager* second = world->CreateLayout();
    ASSERT_NE(second, nullptr);
    {
        memtest::LogCapture quiet;
        ASSERT_TRUE(first->SetupFromNode(Node(), &listener_));
        ASSERT_TRUE(second->SetupFromNode(node_.Get(), &listener_));
    }
    Lay::Common::TDynamicPointerArray<L::ILayoutBaseObject> list;
    L::CollectFlaggedScreenEnvBaseObjects(&list);
    ASSERT_EQ(list.GetCount(), 2u);
    // The result follows the order in which the layouts were created.
    EXPECT_EQ(list[0], first->FindBaseObjectById("Flagged"));
    EXPECT_EQ(list[1], second->FindBaseObjectById("Flagged"));
    Lay::SetLayoutWorld(nullptr);  // deletes the world with its layouts
}

TEST_F(LayoutManagerTest, InstanceQueriesIteratorAndFramePasses) {
    SettingsRecord(Settings{});
    Placed("Root1", chip_, 5, 5, 0x3);
    Placed("Root2", trigger_, 6, 6, 0x3);
    const std::uint32_t member = Placed("Member", chip_, 1, 1, 0x1);
    const std::uint32_t shared = w_.Record({"RefObjects/SharedFolder/SharedFolderObject"}, "Props", 40);
    w_.Children(shared, 40, {member});
    ASSERT_TRUE(SetUpLayout());
    L::ILayoutInstanceObject* root1 = layout_->FindInstanceObjectByName("Root1");
    ASSERT_NE(root1, nullptr);
    EXPECT_EQ(layout_->FindInstanceObjectByTypeAndName(1, "Root1"), root1);
    // The name exists but belongs to type 1; a search under type 8 must not return it.
    EXPECT_EQ(layout_->FindInstanceObjectByTypeAndName(8, "Root1"), nullptr);
    // The hash is the CRC-32 of the name, and the name is passed along with it.
    EXPECT_EQ(layout_->FindInstanceObjectByHashAndName(LybWriter::Crc32("Root1"), "Root1"), root1);
    EXPECT_EQ(layout_->FindInstanceObjectByName("Nobody"), nullptr);
    EXPECT_EQ(layout_->GetInstanceObjectsOfType(1)->GetCount(), 2u);
    EXPECT_EQ(layout_->GetInstanceCount(), 3);
    // The walk goes type by type, not in the order of the image: Root1 and Member of type 1 come
    // first, then Root2 of type 8, although Root2 was written before Member.
    std::vector<std::pair<std::int32_t, std::string>> walked;
    L::LayoutInstanceIterator* it = layout_->CreateInstanceIterator();
    for (; !it->IsEnd(); it->Next()) {
        std::int32_t type = 0;
        L::ILayoutInstanceObject* instance = nullptr;
        ASSERT_TRUE(it->Current(&type, &instance));
        walked.emplace_back(type, instance->GetId());
    }
    // The iterator was created for the caller and is given back with Release once the walk is
    // over.
    it->Release();
    ASSERT_EQ(walked.size(), 3u);
    EXPECT_EQ(walked[0].first, 1);
    EXPECT_EQ(walked[2], (std::pair<std::int32_t, std::string>{8, "Root2"}));

    L::LayoutInstanceList rootInstances;
    layout_->CollectRootFolderInstances(&rootInstances);
    // Member is only in the shared folder, so it does not count among the root instances.
    EXPECT_EQ(rootInstances.GetCount(), 2u);
    // The post-update pass activates the root folder's and every shared folder's instances once.
    layout_->PostUpdate();
    EXPECT_EQ(static_cast<laytest::PlacedInstance*>(root1)->active, 1);
    auto* m = static_cast<laytest::PlacedInstance*>(layout_->FindInstanceObjectByName("Member"));
    EXPECT_EQ(m->active, 1);
    // Sets a value the pass would overwrite with 1, so it shows whether the next pass touched the
    // instance.
    m->active = -1;
    layout_->PostUpdate();
    EXPECT_EQ(m->active, -1) << "only when requested";
    layout_->RequestPostUpdate();
    layout_->PostUpdate();
    EXPECT_EQ(m->active, 1);
}

TEST_F(LayoutManagerTest, TheListenerPairOfTheReferenceResourceIsRefused) {
    memtest::LogCapture log;
    // The cast selects the overload for this listener type, which a plain null would not do.
    // Adding and removing are both refused, with one log line each.
    EXPECT_FALSE(layout_->AddListener(static_cast<Varn::Kiva::Engine::Common::ISceneObject::IReferenceResourceListener*>(nullptr)));
    EXPECT_FALSE(layout_->RemoveListener(static_cast<Varn::Kiva::Engine::Common::ISceneObject::IReferenceResourceListener*>(nullptr)));
    EXPECT_EQ(log.Lines().size(), 2u);
    EXPECT_EQ(layout_->GetReferenceCount(), 0) << "no binder";
    int deleted = 0;
    auto* binder = new laytest::TestBinder(&deleted);
    // The layout takes over the binder even when the set-up fails, so the caller must not delete
    // it afterwards.
    EXPECT_FALSE(layout_->SetupWithBinder(nullptr, binder, &listener_));
    EXPECT_EQ(deleted, 1) << "no node: the binder is deleted";
}

}  // namespace
