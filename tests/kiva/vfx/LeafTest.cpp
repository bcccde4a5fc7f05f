// Leaf id tables from writer-built records: lookups, names without length, run-time ids,
// moves, and construction failures for damaged records.
#include "LogCapture.h"

#include <Kiva/Engine/Vfx/Kax/Context.h>
#include <Kiva/Engine/Vfx/Kax/Control/ControlModule.h>
#include <Kiva/Engine/Vfx/Kax/Control/DefaultLeafControl.h>
#include <Kiva/Engine/Vfx/Kax/Data/Leaf.h>
#include <Kiva/Engine/Vfx/Kax/Manager.h>

#include <writers/LeafTableWriter.h>

#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <memory>
#include <tuple>
#include <string>
#include <vector>

namespace {

namespace D = Varn::Kiva::Engine::Vfx::Kax::Data;
namespace Res = Varn::Kiva::Engine::KivaVfx::Resource;
using fixtures::LeafTables;

// Owns the bytes that the leaves under test read. A leaf's names and control parameters point into
// this buffer, so an Image has to outlive the leaves built on it.
struct Image {
    fixtures::RelocationTableWriter w;
    std::uint32_t tables = 0, data = 0;
    explicit Image(const LeafTables& t) {
        std::tie(tables, data) = fixtures::WriteLeafTables(w, t);
        w.Finish(0);
    }
    Res::ChunkView View() { return Res::ChunkView(w.Image().data(), w.Size()); }
};

// Zero for both offsets gives a valid leaf without ids: the count is 0 and the lookups answer
// null. Construction reports through the shared D::LeafConstructError, which a later successful
// construction clears again, so it has to be read before the next leaf is built.
TEST(Leaf, WithoutTablesThereAreNoIds) {
    Image image(LeafTables{});
    D::BaseLeaf leaf(14, nullptr, image.View(), 0, 0);
    EXPECT_FALSE(D::LeafConstructError);
    EXPECT_EQ(leaf.GetActorIdCount(), 0u);
    EXPECT_EQ(leaf.GetActorIdInfo(0), nullptr);
    EXPECT_EQ(leaf.GetActorIdTable(), nullptr);
    EXPECT_TRUE(leaf.IsValidChain());
}

TEST(Leaf, IdTablesFindByNameAndCodeAndSkipEmptyNames) {
    LeafTables t;
    t.actorNames = {"Hero", "", "Boss"};
    // An index picks the entry's name: entry 0 takes name 2 ("Boss"), entry 1 the empty name,
    // entry 2 name 0 ("Hero"). Looking up "Hero" must therefore give the entry, 2, and not the
    // name's position, 0.
    t.actorIndices = {2, 1, 0};
    t.secondaryNames = {"bone"};
    t.secondaryIndices = {0};
    Image image(t);
    D::BaseLeaf leaf(14, nullptr, image.View(), image.tables, image.data);
    ASSERT_FALSE(D::LeafConstructError);
    ASSERT_EQ(leaf.GetActorIdCount(), 3u);
    EXPECT_EQ(leaf.GetActorIdInfo(1)->flags, D::IdInfo::kFlagNoName);
    EXPECT_EQ(leaf.GetActorIdInfo(1)->name, nullptr);
    EXPECT_EQ(leaf.GetActorIdInfo(0)->flags, D::IdInfo::kFlagInData);
    EXPECT_EQ(leaf.GetActorIdInfo(0)->id, 0);
    EXPECT_EQ(leaf.FindActorIdByName("Hero", 4), 2);
    EXPECT_EQ(leaf.FindActorIdByName("", 0), -1) << "a nameless entry is never found";
    // The four letters pack to 0x73736F42, with 'B' (0x42) in the low byte. Packed the other way
    // they make 0x426F7373, which matches nothing.
    EXPECT_EQ(leaf.FindActorIdByCode('B' | 'o' << 8 | 's' << 16 | 's' << 24), 0) << "low byte first";
    EXPECT_EQ(leaf.FindActorIdByCode('s' | 's' << 8 | 'o' << 16 | 'B' << 24), -1);
    EXPECT_EQ(leaf.FindSecondaryIdByName("bone", 4), 0);
    EXPECT_EQ(leaf.GetSecondaryIdCount(), 1u);
}

TEST(Leaf, RunTimeIdsAreMadeOnceAndThenFound) {
    LeafTables own;
    own.actorNames = {"A", "", ""};
    own.actorIndices = {0, 1, 2};
    LeafTables other;
    other.actorNames = {"x", "Torch"};
    other.actorIndices = {0, 1};
    Image ownImage(own), otherImage(other);
    D::BaseLeaf child(14, nullptr, ownImage.View(), ownImage.tables, ownImage.data);
    D::BaseLeaf parent(14, nullptr, otherImage.View(), otherImage.tables, otherImage.data);
    EXPECT_EQ(child.MergeActorId(&parent, 1, 0), 0) << "a named own entry answers itself";
    // Child entry 2 has no name, so parent entry 1, "Torch", gives it one: a new entry goes behind
    // the three read from the data, at position 3, flagged as owned instead of lying in the data.
    const std::uint8_t made = child.MergeActorId(&parent, 1, 2);
    EXPECT_EQ(made, 3);
    ASSERT_EQ(child.GetActorIdCount(), 4u);
    EXPECT_EQ(child.GetActorIdInfo(3)->id, 0x4102);
    EXPECT_EQ(child.GetActorIdInfo(3)->flags, D::IdInfo::kFlagOwned);
    EXPECT_EQ(std::string(child.GetActorIdName(3), 5), "Torch");
    EXPECT_EQ(child.MergeActorId(&parent, 1, 2), 3) << "found, not made again";
    EXPECT_EQ(child.GetActorIdCount(), 4u);
    // Entry 9 is beyond the child's four. The answer 0 is also a valid position, so the value
    // alone does not tell a refusal from entry 0.
    EXPECT_EQ(child.MergeActorId(&parent, 1, 9), 0);
    EXPECT_EQ(child.MergeSecondaryId(&parent, 0, 0), 0) << "no own table";
}

TEST(Leaf, AFullIdTableTakesNoRunTimeId) {
    LeafTables own;
    own.actorNames = {""};
    // All 255 entries point at the one empty name, so a merge for entry 5 would need a new entry.
    // The table already holds the most it takes, so the answer is 0 and the count stays.
    own.actorIndices.assign(255, 0);
    LeafTables other;
    other.actorNames = {"Torch"};
    other.actorIndices = {0};
    Image ownImage(own), otherImage(other);
    D::BaseLeaf child(14, nullptr, ownImage.View(), ownImage.tables, ownImage.data);
    ASSERT_FALSE(D::LeafConstructError);
    D::BaseLeaf parent(14, nullptr, otherImage.View(), otherImage.tables, otherImage.data);
    EXPECT_EQ(child.MergeActorId(&parent, 0, 5), 0);
    EXPECT_EQ(child.GetActorIdCount(), 255u);
}

TEST(Leaf, AMoveShiftsOnlyNamesInTheData) {
    LeafTables own;
    own.actorNames = {"Hero", ""};
    own.actorIndices = {0, 1};
    LeafTables other;
    other.actorNames = {"Torch"};
    other.actorIndices = {0};
    Image ownImage(own), otherImage(other);
    D::BaseLeaf leaf(14, nullptr, ownImage.View(), ownImage.tables, ownImage.data);
    D::BaseLeaf parent(14, nullptr, otherImage.View(), otherImage.tables, otherImage.data);
    // Appends an owned entry at position 2, behind "Hero" and the nameless one. The leaf then
    // holds the three kinds of name Relocate must tell apart: in the data, owned, and null.
    leaf.MergeActorId(&parent, 0, 1);
    const char* inData = leaf.GetActorIdName(0);
    const char* owned = leaf.GetActorIdName(2);
    // The leaf's pointers move here but the bytes do not, so the shifted name is compared as an
    // address and never read. The second call puts the pointers back on the real bytes.
    leaf.Relocate(64);
    EXPECT_EQ(leaf.GetActorIdName(0), inData + 64);
    EXPECT_EQ(leaf.GetActorIdName(2), owned);
    EXPECT_EQ(leaf.GetActorIdName(1), nullptr);
    leaf.Relocate(-64);
}

TEST(Leaf, DamagedRecordsFailTheConstruction) {
    LeafTables base;
    base.actorNames = {"Hero"};
    base.actorIndices = {0};
    struct Case {
        const char* name;
        std::function<void(Image&)> damage;
    };
    // The u16 at data + 16 is where the actor index list starts, low byte first, and the one at
    // data + 20 is its count. In a signed 16-bit field 0xFFFF reads as -1 and 0x8000 as -32768.
    // 0x7FFF stays positive, but 32,767 indices of two bytes run past the image.
    const Case cases[] = {
        {"index beyond the name array", [](Image& i) { i.w.U16(i.w.Image()[i.data + 16] | i.w.Image()[i.data + 17] << 8, 5); }},
        {"negative index", [](Image& i) { i.w.U16(i.w.Image()[i.data + 16] | i.w.Image()[i.data + 17] << 8, 0xFFFF); }},
        {"negative count", [](Image& i) { i.w.U16(i.data + 20, 0x8000); }},
        {"index list past the data", [](Image& i) { i.w.U16(i.data + 20, 0x7FFF); }},
        {"name past the data", [](Image& i) { i.w.U16(i.tables + 8, 300); }},
        {"leaf record past the data", [](Image&) {}},
    };
    for (const Case& c : cases) {
        Image image(base);
        c.damage(image);
        // strcmp is non-zero for the other cases, which keep the real record offset. The last case
        // leaves the bytes whole and starts the record 8 bytes before the end, where it does not
        // fit.
        const std::uint32_t data = std::strcmp(c.name, "leaf record past the data") ? image.data : image.w.Size() - 8;
        D::BaseLeaf leaf(14, nullptr, image.View(), image.tables, data);
        EXPECT_TRUE(D::LeafConstructError) << c.name;
        EXPECT_EQ(leaf.GetActorIdCount(), 0u) << c.name;
    }
    LeafTables many;
    many.actorNames = {"a"};
    // One index more than a table may hold. They all pick the valid name 0, so the count alone
    // makes the construction fail.
    many.actorIndices.assign(256, 0);
    Image image(many);
    D::BaseLeaf leaf(14, nullptr, image.View(), image.tables, image.data);
    EXPECT_TRUE(D::LeafConstructError) << "more than 255 ids";
}

namespace Kax = Varn::Kiva::Engine::Vfx::Kax;
namespace Control = Varn::Kiva::Engine::Vfx::Kax::Control;

constexpr const char* kLife = "Varn/Kiva/Engine/Vfx/KaxControl/Controls/LeafLife";
constexpr const char* kMatrix = "Varn/Kiva/Engine/Vfx/KaxControl/Controls/MatrixLeaf";
constexpr const char* kColor = "Varn/Kiva/Engine/Vfx/KaxControl/Controls/ColorRGBALeaf";

// Merges of "test/Glow": a word each side; the sum goes to the cursor. The size it reports
// and its answer are the test's.
struct GlowMerges {
    int calls = 0;
    bool answer = true;
    // Bytes the merge claims to have used. It writes four whatever this says, so a test can use up
    // the work buffer without supplying that much data.
    std::uint32_t reported = 4;
};
// At file scope because the merge lambda captures nothing. SetUp puts the defaults back, so no
// count or answer carries over to the next test.
GlowMerges glow;

// A context whose modules are the three built-in leaf controls and "test/Glow".
class LeafControls : public ::testing::Test {
protected:
    void SetUp() override {
        glow = {};
        manager = std::make_unique<Kax::Manager>(nullptr);
        manager->CreateDefaultContext();
        context = manager->GetDefaultContext();
        const char* names[4] = {kLife, kMatrix, kColor, "test/Glow"};
        const std::uint32_t sizes[4] = {12, 48, 16, 4};
        for (int i = 0; i < 4; ++i) modules[i].name = names[i], modules[i].leafParameterSize = sizes[i];
        // The first three modules get no merge function, so their controls keep the child's
        // parameters. The size a merge reports afterwards is checked against the room that was
        // left.
        modules[3].leafMergeSize = 4;
        modules[3].leafMerge = [](Control::LeafMergeContext* c, const char*, const void* parent, const char*,
                                  const void* own) {
            ++glow.calls;
            std::uint32_t a = 0, b = 0;
            std::memcpy(&a, parent, 4);
            std::memcpy(&b, own, 4);
            const std::uint32_t sum = a + b;
            std::memcpy(c->cursor, &sum, 4);
            c->size = glow.reported;
            return glow.answer;
        };
        // The context works on this array and not on a copy: a leaf answers &modules[1], and a
        // test may still change modules[3] later. The array has to outlive the manager, which
        // TearDown resets first.
        context->SetControlModules_(modules, 4);
    }
    void TearDown() override { manager.reset(); }
    static std::vector<std::uint8_t> Word(std::uint32_t v) {
        return {std::uint8_t(v), std::uint8_t(v >> 8), std::uint8_t(v >> 16), std::uint8_t(v >> 24)};
    }
    // Built-in controls (parameters of their sizes) and Glow controls of ids 1, 2, ... with
    // the words given.
    static LeafTables Tables(std::vector<std::uint32_t> glows, bool builtIns = true) {
        LeafTables t;
        t.controlNames = {kLife, kMatrix, kColor, "test/Glow"};
        if (builtIns) {
            // A control is its id, its index in controlNames and its parameter. The built-ins are
            // listed as -1, -3, -2, out of their fixed order, so a merge that kept the data's
            // order would show.
            t.controls.push_back({-1, 1, std::vector<std::uint8_t>(48, 0)});
            t.controls.push_back({-3, 0, std::vector<std::uint8_t>(12, 0)});
            t.controls.push_back({-2, 2, std::vector<std::uint8_t>(16, 0)});
        }
        for (std::size_t i = 0; i < glows.size(); ++i)
            t.controls.push_back({std::int16_t(i + 1), 3, Word(glows[i])});
        return t;
    }
    static std::uint32_t WordAt(const void* p) {
        std::uint32_t v = 0;
        std::memcpy(&v, p, 4);
        return v;
    }
    Control::ControlModule modules[4];
    std::unique_ptr<Kax::Manager> manager;
    Kax::Context* context = nullptr;
};

TEST_F(LeafControls, WithoutTablesALeafHasTheThreeBuiltInControls) {
    Image image(LeafTables{});
    D::BaseLeaf leaf(14, context, image.View(), 0, 0);
    ASSERT_FALSE(D::LeafConstructError);
    ASSERT_EQ(leaf.GetControlCount(), 3);
    EXPECT_STREQ(leaf.GetControlModule(0)->name, kLife);
    EXPECT_STREQ(leaf.GetControlModule(1)->name, kMatrix);
    EXPECT_STREQ(leaf.GetControlModule(2)->name, kColor);
    // With no list and no parent, the leaf hands out the context's default table itself; the
    // comparison is of pointers.
    EXPECT_EQ(leaf.MergeLeafControls(), context->GetDefaultLeafControl()->GetTable());
}

TEST_F(LeafControls, ControlsAreFoundByNameAndBuiltInsTakeTheirFixedPositions) {
    Image image(Tables({7, 8}));
    D::BaseLeaf leaf(14, context, image.View(), image.tables, image.data);
    ASSERT_FALSE(D::LeafConstructError);
    ASSERT_EQ(leaf.GetControlCount(), 5);
    EXPECT_EQ(leaf.GetControlModule(0), &modules[1]);
    const Control::LeafControlTable* table = leaf.MergeLeafControls();
    ASSERT_EQ(table->count, 5u);
    // Built-ins come first in fixed order and the others follow in data order, so the words 7 and
    // 8 land at positions 3 and 4.
    const std::int16_t ids[5] = {-3, -1, -2, 1, 2};
    for (int i = 0; i < 5; ++i) EXPECT_EQ(table->Entries()[i].controlId, ids[i]) << i;
    EXPECT_EQ(table->Entries()[0].module, &modules[0]);
    EXPECT_EQ(WordAt(table->Entries()[4].parameter), 8u);
    EXPECT_EQ(glow.calls, 0) << "no parent, no merge";

    // Without the built-ins their positions stay empty.
    Image bare(Tables({9}, false));
    D::BaseLeaf other(14, context, bare.View(), bare.tables, bare.data);
    ASSERT_FALSE(D::LeafConstructError);
    table = other.MergeLeafControls();
    ASSERT_EQ(table->count, 4u);
    EXPECT_EQ(table->Entries()[0].controlId, D::kNoLeafControl);
    EXPECT_EQ(table->Entries()[0].module, nullptr);
    EXPECT_EQ(table->Entries()[3].controlId, 1);
}

TEST_F(LeafControls, AChildMergesWithItsParentOrKeepsItsOwnValue) {
    Image parentImage(Tables({10, 20})), childImage(Tables({1, 2}));
    D::BaseLeaf parent(14, context, parentImage.View(), parentImage.tables, parentImage.data);
    vfxtest::LogCapture log;
    D::BaseLeaf child(14, context, childImage.View(), childImage.tables, childImage.data, &parent);
    ASSERT_FALSE(D::LeafConstructError);
    EXPECT_EQ(glow.calls, 2) << "the construction merges once";
    EXPECT_TRUE(log.Contains("[leaf-merge] succeed. parent(test/Glow), child(test/Glow)"));
    const Control::LeafControlTable* table = child.MergeLeafControls();
    EXPECT_EQ(WordAt(table->Entries()[3].parameter), 11u);
    EXPECT_EQ(WordAt(table->Entries()[4].parameter), 22u);
    // The built-ins have no merge: they keep the child's own blocks.
    EXPECT_GE(static_cast<const std::uint8_t*>(table->Entries()[1].parameter), childImage.w.Image().data());

    glow.answer = false;
    // The merge runs again at this call, so the changed answer takes effect. The refused merge has
    // already written its sum, 11, but the entry must point at the child's own 1.
    table = child.MergeLeafControls();
    EXPECT_TRUE(log.Contains("[leaf-merge] throw.   parent(test/Glow), child(test/Glow)"));
    EXPECT_EQ(WordAt(table->Entries()[3].parameter), 1u);
}

TEST_F(LeafControls, SixtyThreeControlsMergeAndSixtyFourAreRefused) {
    Image fits(Tables(std::vector<std::uint32_t>(60, 1)));
    D::BaseLeaf parent(14, context, fits.View(), fits.tables, fits.data);
    ASSERT_FALSE(D::LeafConstructError);
    D::BaseLeaf child(14, context, fits.View(), fits.tables, fits.data, &parent);
    ASSERT_FALSE(D::LeafConstructError);
    EXPECT_EQ(child.MergeLeafControls()->count, 63u);
    vfxtest::LogCapture log;
    Image over(Tables(std::vector<std::uint32_t>(61, 1)));
    D::BaseLeaf refused(14, context, over.View(), over.tables, over.data);
    EXPECT_TRUE(D::LeafConstructError);
    EXPECT_TRUE(log.Contains("[BaseLeaf] construct error. 64 controls, at most 63."));
    EXPECT_EQ(refused.GetControlCount(), 0);
}

TEST_F(LeafControls, OnceTheWorkBufferIsFullTheControlsKeepTheirOwnValues) {
    modules[3].leafMergeSize = 256;
    glow.reported = 256;
    Image image(Tables(std::vector<std::uint32_t>(60, 5)));
    D::BaseLeaf root(14, context, image.View(), image.tables, image.data);
    D::BaseLeaf middle(14, context, image.View(), image.tables, image.data, &root);
    vfxtest::LogCapture log;
    D::BaseLeaf child(14, context, image.View(), image.tables, image.data, &middle);
    ASSERT_FALSE(D::LeafConstructError);
    // 4,096 bytes hold 16 merges of 256: the middle leaf takes them all.
    EXPECT_EQ(glow.calls, 16 + 16);
    const Control::LeafControlTable* table = child.MergeLeafControls();
    for (std::uint32_t i = 3; i < table->count; ++i) ASSERT_EQ(WordAt(table->Entries()[i].parameter), 5u) << i;
    EXPECT_TRUE(log.Contains("[leaf-merge] throw.   parent(test/Glow), child(test/Glow)"));
}

TEST_F(LeafControls, DamagedOrUnknownControlListsFailTheConstruction) {
    struct Case {
        const char* name;
        std::function<void(LeafTables&)> describe;
    };
    // controls[3] is the Glow control and controls[0] the matrix one. Index 40 is past the four
    // names, and id -3 repeats the life control's.
    const Case cases[] = {
        {"control the context lacks", [](LeafTables& t) { t.controlNames[3] = "test/Gone"; }},
        {"name index past the table", [](LeafTables& t) { t.controls[3].name = 40; }},
        {"negative name index", [](LeafTables& t) { t.controls[3].name = -1; }},
        {"parameter shorter than the module's", [](LeafTables& t) { t.controls[0].parameter.resize(4); }},
        {"built-in listed twice", [](LeafTables& t) { t.controls[3].id = -3; }},
    };
    for (const Case& c : cases) {
        LeafTables t = Tables({1});
        c.describe(t);
        Image image(t);
        if (std::string(c.name) == "parameter shorter than the module's") {
            // The matrix block (48 bytes) is cut short by the end of the image.
            Image cut(t);
            // The record starts with the offset of the control list, low byte first, and the list
            // starts with the parameter offset of its first control, the matrix one. Pointing that
            // 8 bytes before the end leaves 8 of the 48 bytes the module needs.
            const std::uint32_t list = cut.w.Image()[cut.data] | cut.w.Image()[cut.data + 1] << 8;
            cut.w.U32(list, cut.w.Size() - 8);
            D::BaseLeaf leaf(14, context, cut.View(), cut.tables, cut.data);
            EXPECT_TRUE(D::LeafConstructError) << c.name;
            continue;
        }
        D::BaseLeaf leaf(14, context, image.View(), image.tables, image.data);
        EXPECT_TRUE(D::LeafConstructError) << c.name;
        EXPECT_EQ(leaf.GetControlCount(), 0) << c.name;
    }
    // A fourth leaf in a chain.
    Image image(Tables({1}));
    // a, b and c form a chain of three, the longest accepted. d is refused for its depth, as its
    // data is the same.
    D::BaseLeaf a(14, context, image.View(), image.tables, image.data);
    D::BaseLeaf b(14, context, image.View(), image.tables, image.data, &a);
    D::BaseLeaf c(14, context, image.View(), image.tables, image.data, &b);
    ASSERT_FALSE(D::LeafConstructError);
    D::BaseLeaf d(14, context, image.View(), image.tables, image.data, &c);
    EXPECT_TRUE(D::LeafConstructError);
}

using LeafControlsDeathTest = LeafControls;

TEST_F(LeafControlsDeathTest, AMergeThatUsesMoreThanItsRoomStops) {
    // The module asks for 4 bytes, so the merge is allowed to run, and its claim of 5,000 is found
    // too large afterwards. A merge that had really written so much would have left the buffer, so
    // the process stops instead of reporting a failed construction.
    glow.reported = 5000;
    Image image(Tables({1}));
    D::BaseLeaf parent(14, context, image.View(), image.tables, image.data);
    EXPECT_DEATH(D::BaseLeaf child(14, context, image.View(), image.tables, image.data, &parent),
                 "\\[leaf-merge\\] test/Glow used 5000 bytes of the 4096 it had.");
}

}  // namespace
