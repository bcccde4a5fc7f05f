// Collision boxes and position markers: solid bodies in the record's group placed with
// their bottom-fit offset, and markers that carry only their type data.
#include <Kiva/Engine/Lay/Calyra/Layout/CollisionBoxBaseObject.h>
#include <Kiva/Engine/Lay/Calyra/Layout/PositionMarkerBaseObject.h>

#include "BoxPlacementSupport.h"

namespace {

using namespace boxtest;
using Handle = Varn::Kiva::Engine::Lay::Default::External::Kinet::LayRigidBodyManipulator;

using CollisionBoxTest = BoxFixture;

// Drives collision boxes from a written record through to the body in the physics world, and
// markers as far as their type data. The box tests make a base object of type 9, place an
// instance, let InitializeTypeSpec or CreateRigidBody make the body, and read shape, offset and
// position back through the property and its manipulator. The cast here is unchecked, so it is
// meant for instances of type 9 bases; a marker's instance has no property to cast.
L::ICollisionBoxInstanceObjectProperty* PropertyOf(L::ILayoutInstanceObject* instance) {
    return static_cast<L::ICollisionBoxInstanceObjectProperty*>(instance->GetProperty());
}

TEST_F(CollisionBoxTest, TheBodyIsSolidInTheRecordsGroup) {
    const std::uint32_t typeData = writer.Alloc(8);
    // Byte 17 comes back below as the shape kind and byte 18 as the collision group.
    const std::uint32_t record = BoxRecord(L::kClassCollisionBox, {{17, 3}, {18, 12}});
    // A collision box takes its type data from the pointer at offset 28, where a marker takes it
    // from 32.
    writer.Pointer(record, 48, 28, typeData);
    auto* base = static_cast<L::CollisionBoxBaseObject*>(static_cast<L::ICollisionBoxBaseObject*>(Base(9, record)));
    EXPECT_EQ(12, base->GetCollisionGroup());
    EXPECT_EQ(3, base->GetShapeKind());
    EXPECT_EQ(typeData, base->GetTypeData());
    PlacedBox* instance = Place(base, Vector(4, 2, 10, 0), Vector(1, 1, 1, 1));
    EXPECT_TRUE(instance->InitializeTypeSpec());
    RD::RigidBody* body = BodyOf(instance);
    ASSERT_NE(nullptr, body);
    EXPECT_FALSE(body->IsOverlapOnly());
    EXPECT_FALSE(body->IsBothSidesReport());
    ASSERT_NE(nullptr, body->GetFirstShape());
    EXPECT_EQ(12, body->GetFirstShape()->GetCollisionGroup());
    // Extents are half sizes: scale x 4 gives 2 and y 2 gives 1. For kind 3 the z extent is a thin
    // 0.05 and not half of the 10.
    ExpectNear(body->GetFirstShape()->GetExtents(), 2, 1, 0.05f);
    Vector offset;
    PropertyOf(instance)->GetBottomFitOffset(&offset);
    // The offset raises the body by half its height, 2 / 2 = 1, so its bottom rests at the
    // instance's translation. From (1, 1, 1) the body's centre therefore lands on (1, 2, 1).
    ExpectNear(offset, 0, 1, 0);
    EXPECT_EQ(1.0f, offset.w);
    Vector at;
    PropertyOf(instance)->GetManipulator()->GetPosition(&at);
    ExpectNear(at, 1, 2, 1);
    instance->TerminateTypeSpec();
    // The handle is gone, but the property itself stays with the instance.
    EXPECT_EQ(nullptr, PropertyOf(instance)->GetManipulator());
}

TEST_F(CollisionBoxTest, KindFiveGivesNoBody) {
    auto* base = Base(9, BoxRecord(L::kClassCollisionBox, {{17, 5}}));
    PlacedBox* instance = Place(base);
    const std::int32_t before = World()->GetRigidBodyCount();
    EXPECT_TRUE(instance->InitializeTypeSpec());  // always true
    // Success from InitializeTypeSpec does not mean there is a body; callers have to test the
    // manipulator for null.
    EXPECT_EQ(nullptr, PropertyOf(instance)->GetManipulator());
    EXPECT_FALSE(PropertyOf(instance)->CreateRigidBody());
    // The count shows that no stray body was left in the world either.
    EXPECT_EQ(before, World()->GetRigidBodyCount());
}

TEST_F(CollisionBoxTest, TheOffsetMovesTheBodyInTheRotatedFrameBeforeTheParent) {
    auto* base = Base(9, BoxRecord(L::kClassCollisionBox, {{17, 0}}));
    // A quarter turn about y: local x runs along world -z, local z along world x.
    PlacedBox* instance = Place(base, Vector(1, 1, 1, 0), Vector(10, 0, 0, 1), Vector(0, 1.5707964f, 0, 0));
    ASSERT_TRUE(PropertyOf(instance)->CreateRigidBody());
    PropertyOf(instance)->SetBottomFitOffset(1, 2, 3);
    Matrix44 parent;
    Matrix44::makeTranslation(parent, Vector(0, 100, 0, 1));
    instance->UpdateWorldMatrix(parent);
    Vector at;
    PropertyOf(instance)->GetManipulator()->GetPosition(&at);
    // The turn takes the offset (1, 2, 3) to (3, 2, -1). Adding the translation (10, 0, 0) gives
    // (13, 2, -1), and the parent's 100 in y gives (13, 102, -1).
    ExpectNear(at, 13, 102, -1, 1e-4f);
    const float* stored = PropertyOf(instance)->GetBottomFitOffset();
    EXPECT_EQ(3.0f, stored[2]);
}

TEST_F(CollisionBoxTest, SettingTheHeldHandleKeepsItsCount) {
    auto* base = Base(9, BoxRecord(L::kClassCollisionBox, {{17, 0}}));
    PlacedBox* instance = Place(base);
    ASSERT_TRUE(instance->InitializeTypeSpec());
    auto* held = static_cast<Handle*>(PropertyOf(instance)->GetManipulator());
    ASSERT_NE(nullptr, held);
    EXPECT_EQ(1, held->GetRefCount());
    // Setting the handle already held must neither count it twice nor let it drop to zero on the
    // way.
    PropertyOf(instance)->SetRigidBodyManipulator(held);
    EXPECT_EQ(1, held->GetRefCount());
    // The test's own reference keeps the handle alive when the property lets go on the next line:
    // 2 falls back to 1.
    held->AddRef();
    PropertyOf(instance)->SetRigidBodyManipulator(nullptr);
    EXPECT_EQ(1, held->GetRefCount());
    held->Release();
}

TEST_F(CollisionBoxTest, DumpNamesTheOffset) {
    auto* base = Base(9, BoxRecord(L::kClassCollisionBox, {{17, 2}}));
    PlacedBox* instance = Place(base, Vector(1, 3, 1, 0));
    ASSERT_TRUE(instance->InitializeTypeSpec());
    struct Lines : Lay::Common::ILayoutStringList {
        void Append(const char* line) override { all.emplace_back(line); }
        std::vector<std::string> all;
    } lines;
    instance->GetProperty()->Dump(&lines);
    ASSERT_EQ(2u, lines.all.size());
    // Scale y is 3, so the offset is 3 / 2 = 1.50; it is the second of the two lines.
    EXPECT_EQ("BottomFit Offset(0.00, 1.50, 0.00)", lines.all[1]);
}

TEST_F(CollisionBoxTest, MarkersCarryTheWordAt32AndNoProperty) {
    // Two separate targets, so reading the pointer at 28 by mistake would give a different value.
    const std::uint32_t at28 = writer.Alloc(8), at32 = writer.Alloc(8);
    const std::uint32_t record = BoxRecord(L::kClassPositionMarker, {});
    writer.Pointer(record, 48, 28, at28);
    writer.Pointer(record, 48, 32, at32);
    L::ILayoutBaseObject* marker = Base(5, record);
    EXPECT_EQ(5, marker->GetType());
    EXPECT_EQ(at32, marker->GetTypeData());
    PlacedBox* instance = Place(marker);
    EXPECT_EQ(nullptr, instance->GetProperty());
    EXPECT_TRUE(marker->SetupInstance(instance, nullptr));
    L::ILayoutBaseObjectCreator* creator = Lay::GetLayoutObjectFactory()->FindCreator(5);
    ASSERT_NE(nullptr, creator);
    EXPECT_EQ(nullptr, creator->CreateInstanceObjectProperty());
    L::ILayoutBaseObject* bare = creator->CreateBaseObject();
    // Without SetData there is no record to read, and the type data is 0.
    EXPECT_EQ(0u, bare->GetTypeData());
    // Made by the creator directly and not by Base, so the fixture does not release it.
    creator->DestroyObject(bare);
}

}  // namespace
