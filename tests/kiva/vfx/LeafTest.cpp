// Leaf id tables from writer-built records: lookups, names without length, run-time ids,
// moves, and construction failures for damaged records.
#include <Kiva/Engine/Vfx/Kax/Data/Leaf.h>

#include <writers/LeafTableWriter.h>

#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <tuple>
#include <string>
#include <vector>

namespace {

namespace D = Varn::Kiva::Engine::Vfx::Kax::Data;
namespace Res = Varn::Kiva::Engine::KivaVfx::Resource;
using fixtures::LeafTables;

struct Image {
    fixtures::RelocationTableWriter w;
    std::uint32_t tables = 0, data = 0;
    explicit Image(const LeafTables& t) {
        std::tie(tables, data) = fixtures::WriteLeafTables(w, t);
        w.Finish(0);
    }
    Res::ChunkView View() { return Res::ChunkView(w.Image().data(), w.Size()); }
};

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
    const std::uint8_t made = child.MergeActorId(&parent, 1, 2);
    EXPECT_EQ(made, 3);
    ASSERT_EQ(child.GetActorIdCount(), 4u);
    EXPECT_EQ(child.GetActorIdInfo(3)->id, 0x4102);
    EXPECT_EQ(child.GetActorIdInfo(3)->flags, D::IdInfo::kFlagOwned);
    EXPECT_EQ(std::string(child.GetActorIdName(3), 5), "Torch");
    EXPECT_EQ(child.MergeActorId(&parent, 1, 2), 3) << "found, not made again";
    EXPECT_EQ(child.GetActorIdCount(), 4u);
    EXPECT_EQ(child.MergeActorId(&parent, 1, 9), 0);
    EXPECT_EQ(child.MergeSecondaryId(&parent, 0, 0), 0) << "no own table";
}

TEST(Leaf, AFullIdTableTakesNoRunTimeId) {
    LeafTables own;
    own.actorNames = {""};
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
    leaf.MergeActorId(&parent, 0, 1);
    const char* inData = leaf.GetActorIdName(0);
    const char* owned = leaf.GetActorIdName(2);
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
        const std::uint32_t data = std::strcmp(c.name, "leaf record past the data") ? image.data : image.w.Size() - 8;
        D::BaseLeaf leaf(14, nullptr, image.View(), image.tables, data);
        EXPECT_TRUE(D::LeafConstructError) << c.name;
        EXPECT_EQ(leaf.GetActorIdCount(), 0u) << c.name;
    }
    LeafTables many;
    many.actorNames = {"a"};
    many.actorIndices.assign(256, 0);
    Image image(many);
    D::BaseLeaf leaf(14, nullptr, image.View(), image.tables, image.data);
    EXPECT_TRUE(D::LeafConstructError) << "more than 255 ids";
}

}  // namespace
