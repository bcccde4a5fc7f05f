// The draw bridge's geometry-instance groups, transform objects and neutral answers.
#include <Kiva/Engine/Lay/Default/External/Dw/LayDrawManager.h>
#include <gtest/gtest.h>

#include <string>

#include "LayoutTestSupport.h"

namespace {

namespace Dw = Varn::Kiva::Engine::Lay::Default::External::Dw;
namespace Math = Varn::Kiva::Engine::Math;
using Drawable = Varn::Kiva::Engine::Lay::Calyra::Display::ILayoutDrawable;

// Drives a LayDrawManager through its group array, transform-object table and occlusion calls,
// reading its public state to see what each call did. Groups are created, looked up by id or name
// and released member by member, and LastGroupId carries the id sequence from one creation to the
// next. Transform objects must be registered under a key before a matrix for that key reaches
// them. The drawables are made-up addresses, 16 for n = 1 and 32 for n = 2, compared as pointers
// and not dereferenced here.
Drawable* FakeDrawable(std::uintptr_t n) { return reinterpret_cast<Drawable*>(n * 16); }

class DrawManagerTest : public laytest::LayMemoryFixture {
protected:
    void TearDown() override {
        // The manager is a fixture member and lives on after TearDown, so its group storage has to
        // go before the base fixture finishes.
        manager.Groups.Reset();
        LayMemoryFixture::TearDown();
    }
    Dw::LayDrawManager manager;
};

TEST_F(DrawManagerTest, GroupsGetIdsFromZeroAndRemovalMovesTheLastIntoPlace) {
    auto* a = manager.CreateGeometryInstanceGroup(FakeDrawable(1), "a", 11);
    ASSERT_NE(a, nullptr);
    EXPECT_EQ(a->Id, 0);
    EXPECT_EQ(a->MemberCount, 0);
    EXPECT_EQ(a->Value, 11u);
    EXPECT_EQ(a->Prototype, FakeDrawable(1));
    EXPECT_EQ(manager.CreateGeometryInstanceGroup(FakeDrawable(2), "b", 0)->Id, 1);
    EXPECT_EQ(manager.CreateGeometryInstanceGroup(FakeDrawable(3), "c", 0)->Id, 2);
    manager.ReleaseGeometryInstanceGroupMember(0);  // count 0 -> -1: goes
    ASSERT_EQ(manager.GetGroupCount(), 2u);
    // Slots 0, 1, 2 held ids 0, 1, 2 and now hold 2, 1. Slot order is not id order, and a pointer
    // such as a no longer stands for its group after a removal.
    EXPECT_EQ(manager.Groups[0].Id, 2) << "the last group takes the first place";
    EXPECT_EQ(manager.FindGeometryInstanceGroup(1)->Prototype, FakeDrawable(2));
    EXPECT_EQ(manager.FindGeometryInstanceGroup(2)->Prototype, FakeDrawable(3));
    EXPECT_EQ(manager.FindGeometryInstanceGroup(0), nullptr);
    EXPECT_EQ(manager.FindGeometryInstanceGroupByName("c")->Id, 2);
    EXPECT_EQ(manager.CreateGeometryInstanceGroup(nullptr, "d", 0)->Id, 3) << "ids go on from the last given";
}

TEST_F(DrawManagerTest, IdsSkipIdsInUseAndWrapAtTheTop) {
    manager.LastGroupId = INT32_MAX - 1;
    EXPECT_EQ(manager.CreateGeometryInstanceGroup(nullptr, "top", 0)->Id, INT32_MAX);
    EXPECT_EQ(manager.CreateGeometryInstanceGroup(nullptr, "zero", 0)->Id, 0);
    // The next candidate is -1 + 1 = 0, which "zero" holds, so the search moves on to 1.
    manager.LastGroupId = -1;
    EXPECT_EQ(manager.CreateGeometryInstanceGroup(nullptr, "one", 0)->Id, 1) << "0 is in use";
}

TEST_F(DrawManagerTest, LongNamesKeepTheir31FirstCharacters) {
    const std::string name40(40, 'n');
    auto* g = manager.CreateGeometryInstanceGroup(nullptr, name40.c_str(), 0);
    ASSERT_NE(g, nullptr);
    EXPECT_EQ(std::string(g->Name), name40.substr(0, 31));
    EXPECT_EQ(manager.FindGeometryInstanceGroupByName(name40.c_str()), nullptr);
    EXPECT_NE(manager.FindGeometryInstanceGroupByName(name40.substr(0, 31).c_str()), nullptr);
    // A 30-character prefix does not match the 31 stored ones: lookup compares whole names, and it
    // does not shorten the name it is given.
    EXPECT_EQ(manager.FindGeometryInstanceGroupByName(name40.substr(0, 30).c_str()), nullptr);
    EXPECT_EQ(manager.FindGeometryInstanceGroupByName(nullptr), nullptr);
}

TEST_F(DrawManagerTest, AGroupGoesWithItsLastMemberAndAnEmptyArrayFreesItsStorage) {
    auto* g = manager.CreateGeometryInstanceGroup(FakeDrawable(1), "g", 0);
    g->MemberCount = 2;
    manager.ReleaseGeometryInstanceGroupMember(g->Id);
    ASSERT_NE(manager.FindGeometryInstanceGroup(0), nullptr);
    EXPECT_EQ(manager.FindGeometryInstanceGroup(0)->MemberCount, 1);
    manager.ReleaseGeometryInstanceGroupMember(0);
    EXPECT_EQ(manager.GetGroupCount(), 0u);
    EXPECT_EQ(manager.GetGroupCapacity(), 0u);
    manager.ReleaseGeometryInstanceGroupMember(7);  // unknown id: nothing
    EXPECT_EQ(manager.GetGroupCount(), 0u);
}

TEST_F(DrawManagerTest, MatricesReachOnlyKnownTransformObjects) {
    Dw::LayTransformObject object;
    // The box has centre (1, 0, -1) and half size (2, 2, 2). Moved by (10, 20, 30), the centre
    // becomes (11, 20, 29) and the half size stays.
    object.localMinimum = Math::Vector(-1, -2, -3, 1);
    object.localMaximum = Math::Vector(3, 2, 1, 1);
    Math::Matrix44 m;
    m.setIdentity();
    m[3] = Math::Vector(10, 20, 30, 1);
    manager.SetObjectMatrix(5, m);  // unknown key
    EXPECT_FALSE(object.changed);
    manager.SetTransformObject(5, &object);
    manager.SetObjectMatrix(4, m);
    EXPECT_FALSE(object.changed);
    manager.SetObjectMatrix(5, m);
    EXPECT_TRUE(object.changed);
    EXPECT_FLOAT_EQ(object.worldCentre.x, 11.0f);
    EXPECT_FLOAT_EQ(object.worldCentre.y, 20.0f);
    EXPECT_FLOAT_EQ(object.worldCentre.z, 29.0f);
    EXPECT_FLOAT_EQ(object.worldExtent.x, 2.0f);
    EXPECT_FLOAT_EQ(object.worldExtent.y, 2.0f);
    EXPECT_FLOAT_EQ(object.worldExtent.z, 2.0f);
    // The object is a local and ends before the manager does, so key 5 must stop pointing at it.
    manager.SetTransformObject(5, nullptr);
}

// Draw-environment containers and wind manipulators are made here too (LayDrawEnvTest).
TEST_F(DrawManagerTest, OccludersAnswerNeutrally) {
    EXPECT_EQ(manager.CreateOcclusionObject(true), -1);
    EXPECT_TRUE(manager.ReleaseOcclusionObject(3));
}

}  // namespace
