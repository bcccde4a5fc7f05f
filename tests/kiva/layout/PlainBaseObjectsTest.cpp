// Base objects that only answer their record: unit trees, null objects and enemy paths. Each
// is made by its built-in creator from its type path, answers the type data its record names
// (null without a record), has no resources and no instance property, and sets instances up
// by doing nothing.
#include <Kiva/Engine/Lay/Calyra/Layout/EnemyPathBaseObject.h>
#include <Kiva/Engine/Lay/Calyra/Layout/LayoutInstanceObjectProperty.h>
#include <Kiva/Engine/Lay/Calyra/Layout/NullBaseObject.h>
#include <Kiva/Engine/Lay/Calyra/Layout/UnitTreeBaseObject.h>
#include <gtest/gtest.h>

#include "BoxPlacementSupport.h"

namespace {

using namespace boxtest;

class PlainBaseObjectsTest : public BoxFixture {
protected:
    // A record of the class with a type-data block at field; the block's offset.
    std::uint32_t WithTypeData(const std::vector<std::string>& chain, std::uint32_t size, std::uint32_t field,
                               std::uint32_t* record) {
        *record = writer.Record(chain, "Plain01", size);
        const std::uint32_t data = writer.Alloc(8);
        writer.Pointer(*record, size, field, data);
        return data;
    }
    // The creator of the type answers the path and makes an object of the type without property.
    void ExpectCreator(std::int32_t type, const char* path) {
        auto* creator = Lay::GetLayoutObjectFactory()->FindCreator(type);
        ASSERT_NE(nullptr, creator);
        EXPECT_TRUE(creator->IsTypeName(path));
        EXPECT_TRUE(creator->IsTypeNameCrc(laytest::LybWriter::Crc32(path)));
        EXPECT_EQ(nullptr, creator->CreateInstanceObjectProperty());
        L::ILayoutBaseObject* made = creator->CreateBaseObject();
        ASSERT_NE(nullptr, made);
        EXPECT_EQ(type, made->GetType());
        EXPECT_EQ(0u, made->GetTypeData()) << "no record";
        EXPECT_EQ(0u, made->GetResourceTypeCode(0));
        EXPECT_EQ(0, made->GetResourceCount());
        EXPECT_TRUE(made->SetupInstance(nullptr, nullptr));
        creator->DestroyObject(made);
    }
};

TEST_F(PlainBaseObjectsTest, UnitTreesAnswerTheirRecordBodyAndTypeData) {
    ExpectCreator(18, "RefObjects/UnitTree/UnitTreeObject");
    std::uint32_t record = 0;
    const std::uint32_t data = WithTypeData({"RefObjects/UnitTree/UnitTreeObject"}, 104, 100, &record);
    auto* tree = static_cast<L::IUnitTreeBaseObject*>(Base(18, record));
    EXPECT_EQ(record, tree->GetUnitTreeData());
    EXPECT_EQ(record + 32, tree->GetUnitTreeBody());
    EXPECT_EQ(data, tree->GetTypeData());
    L::UnitTreeBaseObject none;
    EXPECT_EQ(0u, none.GetUnitTreeBody());
    EXPECT_EQ(0u, none.GetTypeData());
    // A record too short for its type-data word answers null.
    writer = laytest::LybWriter();
    built = {};
    const std::uint32_t shortRecord = writer.Record({"RefObjects/UnitTree/UnitTreeObject"}, "Short", 32);
    built = writer.Build(0);
    none.SetData(L::ChunkView(built.Chunk(), shortRecord + 64), shortRecord);
    EXPECT_EQ(0u, none.GetTypeData());
}

TEST_F(PlainBaseObjectsTest, NullObjectsAnswerTheWordAt32) {
    ExpectCreator(16, "BaseObjects/Null/NullBaseObject");
    std::uint32_t record = 0;
    const std::uint32_t data = WithTypeData({"BaseObjects/Null/NullBaseObject", "BaseObjects/BaseObject"}, 40, 32, &record);
    L::ILayoutBaseObject* null = Base(16, record);
    EXPECT_NE(nullptr, dynamic_cast<L::INullBaseObject*>(null));
    EXPECT_EQ(data, null->GetTypeData());
    EXPECT_STREQ("Plain01", null->GetId());
    PlacedBox* instance = Place(null);
    EXPECT_EQ(nullptr, instance->GetProperty());
}

TEST_F(PlainBaseObjectsTest, EnemyPathsAnswerTheWordAt28) {
    ExpectCreator(3, "BaseObjects/EnemyPath/EnemyPathBaseObject");
    std::uint32_t record = 0;
    const std::uint32_t data =
        WithTypeData({"BaseObjects/EnemyPath/EnemyPathBaseObject", "BaseObjects/BaseObject"}, 40, 28, &record);
    L::ILayoutBaseObject* path = Base(3, record);
    EXPECT_NE(nullptr, dynamic_cast<L::IEnemyPathBaseObject*>(path));
    EXPECT_EQ(data, path->GetTypeData());
    std::int32_t type = 0;
    EXPECT_TRUE(Lay::GetLayoutObjectFactory()->GetTypeForClassPath("BaseObjects/EnemyPath/EnemyPathBaseObject", &type));
    EXPECT_EQ(3, type);
    // A type-data pointer past the chunk reads null.
    built.U32(record + 28, built.ChunkLength() + 4);
    EXPECT_EQ(0u, path->GetTypeData());
}

}  // namespace
