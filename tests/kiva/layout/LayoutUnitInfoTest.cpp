// Unit trees: expansion of writer-built unit records into units and member instances, the
// rotation store, look-ups, activity, the refused ancestor loop and the unit-tree base object.
#include <Kiva/Engine/Common/Math/Matrix44.h>
#include <Kiva/Engine/Lay/Calyra/Layout/LayoutBaseObjectManager.h>
#include <Kiva/Engine/Lay/Calyra/Layout/LayoutUnitInfo.h>
#include <Kiva/Engine/Lay/Calyra/Layout/UnitTreeBaseObject.h>

#include <cmath>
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
using laytest::LybWriter;

constexpr const char* kTriggerPath = "BaseObjects/TriggerBox/TriggerBoxBaseObject";

// Finds and creates base objects in a real base-object manager, as a layout does.
class UnitLayout : public L::testdoubles::NullLayoutManager {
public:
    // A base object is known by the address of its record, so members that name the same record
    // find the one already registered, and only the first of them leads to a creation.
    L::ILayoutBaseObject* FindBaseObjectByRecord(const L::LayoutRecordRef& r) override {
        return manager->FindBaseObjectByAddress(r.Address());
    }
    L::ILayoutBaseObject* CreateBaseObject(const L::LayoutRecordRef& r, L::ILayoutSetupListener* listener) override {
        // The listener argument carries the instance's creation word, so it is kept as a number
        // and not called. It is noted before the type look-up, so words counts every attempt, even
        // one that finds no type.
        words.push_back(reinterpret_cast<std::uintptr_t>(listener));
        std::int32_t type = 0;
        if (!Lay::GetLayoutObjectFactory()->GetTypeForClass(L::GetRecordClassCrc(r.chunk, r.offset), &type))
            return nullptr;
        L::ILayoutBaseObject* object = manager->CreateBaseObject(type);
        object->SetData(r.chunk, r.offset);
        // Registering takes a reference, and the Release after it gives up the creator's own. The
        // caller therefore gets a pointer that the registry keeps alive, not a reference it has to
        // release. Releasing before registering would destroy the object.
        manager->RegisterBaseObject(r.Address(), object);
        object->Release();  // the registry holds it
        return object;
    }
    L::ILayoutBaseObjectManager* manager = nullptr;
    std::vector<std::uintptr_t> words;
};

class LayoutUnitInfoTest : public laytest::FactoryFixture {
protected:
    void SetUp() override {
        FactoryFixture::SetUp();
        manager_ = factory_->CreateBaseObjectManager();
        manager_->SetLayoutManager(&layout_);
        layout_.manager = manager_;
    }
    void TearDown() override {
        // The root goes first, because its units and members hold references to base objects. The
        // registry then drops its own, and the manager is destroyed last. Tests that never call
        // Place have no root. The counts come after all this and must be 0 for instances and units
        // alike.
        if (root_) root_->Release();
        manager_->ClearRegistry();
        manager_->DestroyAllBaseObjects();
        factory_->DestroyBaseObjectManager(manager_);
        EXPECT_EQ(Live("InstObj"), 0);
        EXPECT_EQ(Live("UnitInfo"), 0);
        FactoryFixture::TearDown();
    }
    // Builds the image with a unit tree of `root`, an instance placing it with type data
    // for keys 1..4 (key 3 hidden), and places it.
    void Place(const LybWriter::Unit& root, bool typeData = true) {
        // Records that the tree refers to must already be in the writer, so tests call Trigger
        // before Place. The image is kept in a member because the chunk is a view into it and the
        // units read their records through that view.
        definition_ = w_.UnitTree("Tree01", root);
        instanceRecord_ = w_.Instance("TreeInst", definition_, {}, 0x1 | 0x2, 0, 0, 96);
        if (typeData) w_.UnitTypeData(instanceRecord_, {{1, 1}, {2, 1}, {3, 0}, {4, 1}});
        built_ = w_.Build(1);
        chunk_ = L::OpenLayoutChunk(built_.image.data(), std::uint32_t(built_.image.size()), "t");
        ASSERT_FALSE(chunk_.IsEmpty());
        // The tree's own base object is created with a null listener, so the first entry in words
        // is the tree and those after it come from members.
        L::ILayoutBaseObject* tree = layout_.CreateBaseObject({chunk_, definition_}, nullptr);
        ASSERT_NE(tree, nullptr);
        ASSERT_EQ(tree->GetType(), 18);
        // Creating the instance only ties it to its record. Initialize, given the tree as base
        // object, is what expands the units, so the unit info is fetched after it.
        root_ = factory_->CreateInstanceObject({chunk_, instanceRecord_});
        L::LayoutInstanceObjectCreateInfo info;
        info.binary = {chunk_, instanceRecord_};
        info.baseObject = tree;
        info.layout = &layout_;
        info.creationWord = 0x77;
        ASSERT_TRUE(root_->Initialize(info));
        unit_ = root_->GetUnitInfo();
        ASSERT_NE(unit_, nullptr);
    }
    std::uint32_t Trigger(const char* name) { return w_.Record({kTriggerPath, "BaseObjects/BaseObject"}, name, 40); }
    static LybWriter::UnitMember Member(std::uint32_t base, std::uint32_t key, const char* id) {
        LybWriter::UnitMember m;
        m.baseRecord = base;
        m.key = key;
        m.id = id;
        return m;
    }

    LybWriter w_;
    LybWriter::Built built_;
    L::ChunkView chunk_;
    std::uint32_t definition_ = 0, instanceRecord_ = 0;
    L::ILayoutBaseObjectManager* manager_ = nullptr;
    UnitLayout layout_;
    L::ILayoutInstanceObject* root_ = nullptr;
    L::ILayoutUnitInfo* unit_ = nullptr;
};

TEST_F(LayoutUnitInfoTest, RotationIsKeptInStepsOfOneHundredTwentyEighthDegree) {
    L::LayoutUnitInfo unit;
    const float nan = std::numeric_limits<float>::quiet_NaN();
    const float inf = std::numeric_limits<float>::infinity();
    struct Case {
        // A stored step is 1/128 of a degree, and angles are first brought into the half turn on
        // either side of zero. A quarter turn is 90 * 128 = 11520. 4 radians are about 229.18
        // degrees, which becomes -130.82 and then -16744. Three full turns plus 0.5 radians leave
        // 28.65 degrees, or 3667. Values that are not finite are stored as 0 with one report.
        float angle;
        std::int16_t stored;
        int reports;
    } cases[] = {{float(M_PI / 2), 11520, 0}, {4.0f, -16744, 0}, {-4.0f, 16744, 0}, {0.0f, 0, 0},
                 {3.0f * 6.2831853f + 0.5f, 3667, 0}, {nan, 0, 1}, {inf, 0, 1}, {-inf, 0, 1}, {1e30f, 0, 0}};
    for (const Case& c : cases) {
        memtest::LogCapture log;
        unit.SetLocalRotation(Math::Vector(c.angle, 0, 0, 0));
        // At 1e30 a float is far too coarse to hold a meaningful angle, so only the range is
        // checked: 180 * 128 = 23040 on either side of zero. The other cases may be off by one
        // step.
        EXPECT_NEAR(unit.GetStoredRotation()[0], c.stored, c.angle == 1e30f ? 23040 : 1) << c.angle;
        EXPECT_EQ(int(log.Lines().size()), c.reports) << c.angle;
    }
    unit.SetLocalRotation(Math::Vector(float(M_PI / 2), 0, 0, 0));
    EXPECT_EQ(unit.GetStoredRotation()[0], 11520);
    Math::Vector back;
    unit.GetLocalRotation(&back);
    EXPECT_FLOAT_EQ(back.x, 1.5707963f);
    unit.SetLocalRotation(Math::Vector(4.0f, 0, 0, 0));
    EXPECT_EQ(unit.GetStoredRotation()[0], -16744);
}

// Without a record the id is -1, and since a look-up begins with the unit itself, asking for -1
// finds this one. Initialize refuses an empty record.
TEST_F(LayoutUnitInfoTest, AUnitWithoutRecordAnswersMinusOneAndFindsItself) {
    L::LayoutUnitInfo unit;
    EXPECT_EQ(unit.GetUnitId(), -1);
    EXPECT_EQ(unit.GetUnitName(), nullptr);
    EXPECT_EQ(unit.FindUnitById(-1), &unit);
    EXPECT_EQ(unit.FindMemberByKey(1), nullptr) << "no table";
    EXPECT_FALSE(unit.Initialize(L::LayoutRecordRef{}, nullptr, nullptr, 0));
}

TEST_F(LayoutUnitInfoTest, SetupPlacesMembersAndChildUnitsFromTheRecords) {
    const std::uint32_t box = Trigger("Box");
    const std::uint32_t notBase = w_.Record({"MiscObjects/Other"}, "Other", 40);
    LybWriter::Unit root;
    root.id = 7;
    root.name = "RootUnit";
    root.placement.position[0] = 10.0f;
    // Three members, of which two are placed: the record of the second does not list
    // BaseObjects/BaseObject, so it is skipped without an attempt to create a base object. Key 3
    // is placed but hidden by its type data, and so still counts as a member.
    root.members = {Member(box, 1, "M1"), Member(notBase, 2, "NoBase"), Member(box, 3, "Hidden")};
    LybWriter::Unit child;
    child.id = 8;
    child.members = {Member(box, 4, "Deep")};
    root.children = {child};
    Place(root);

    EXPECT_EQ(unit_->GetUnitId(), 7);
    EXPECT_STREQ(unit_->GetUnitName(), "RootUnit");
    ASSERT_EQ(unit_->GetMemberCount(), 2u) << "the record without BaseObjects/BaseObject places nothing";
    ASSERT_EQ(unit_->GetChildUnitCount(), 1u);
    L::ILayoutInstanceObject* m1 = unit_->GetMember(0);
    EXPECT_STREQ(m1->GetId(), "M1");
    EXPECT_EQ(m1->GetRefCount(), 1u) << "the unit holds the only reference";
    EXPECT_EQ(m1->GetUnitRoot(), unit_);
    EXPECT_TRUE(m1->IsVisible());
    EXPECT_FALSE(unit_->GetMember(1)->IsVisible()) << "key 3's type data hides it";
    EXPECT_EQ(m1->GetBaseObject(), manager_->FindBaseObjectByAddress(L::LayoutRecordRef{chunk_, box}.Address()));
    EXPECT_EQ(m1->GetBaseObject()->GetRefCount(), 4) << "registry, three members share one base object";
    EXPECT_EQ(layout_.words.size(), 2u) << "the tree and the box, each created once";
    EXPECT_EQ(layout_.words[1], 0x77u) << "the creation word reaches the base object's creation";

    // Key 4 belongs to the child unit, yet the root finds it, because members at all levels enter
    // their key in one table. The look-up by id has no such table behind it here and goes into
    // child units only when told to.
    EXPECT_EQ(unit_->FindMemberByKey(4), unit_->GetChildUnit(0)->GetMember(0)) << "registered in the root's table";
    EXPECT_EQ(unit_->FindMemberById("M1", false), m1);
    EXPECT_EQ(unit_->FindMemberById("Deep", false), nullptr);
    EXPECT_EQ(unit_->FindMemberById("Deep", true), unit_->GetChildUnit(0)->GetMember(0));
    EXPECT_EQ(unit_->FindUnitById(8), unit_->GetChildUnit(0));
    EXPECT_EQ(unit_->FindUnitById(99), nullptr);

    L::ILayoutUnitInfo::BaseObjectList bases;
    unit_->CollectBaseObjects(&bases, false);
    EXPECT_EQ(bases.GetCount(), 1u) << "type 8 has resources";
    // The second call also visits the child unit, whose member uses the same box, and the list
    // still holds it once.
    unit_->CollectBaseObjects(&bases, true);
    EXPECT_EQ(bases.GetCount(), 1u) << "once";
}

TEST_F(LayoutUnitInfoTest, WorldMatricesPassDownTheTree) {
    LybWriter::Unit root;
    root.placement.position[0] = 10.0f;
    LybWriter::Unit child;
    child.placement.position[2] = 5.0f;
    root.children = {child};
    Place(root);
    Math::Matrix44 parent;
    parent.setIdentity();
    parent.setTranslation(Math::Vector(100.0f, 0, 0, 1));
    unit_->UpdateWorldMatrix(parent);
    Math::Matrix44 seen;
    unit_->GetChildUnit(0)->GetParentMatrix(&seen);
    // The child's parent matrix is the outer one joined with the root's placement, 100 + 10 = 110.
    // The child's own z of 5 is not part of it and appears only in its local matrix.
    EXPECT_FLOAT_EQ(seen[3].x, 110.0f);
    EXPECT_FLOAT_EQ(seen[3].z, 0.0f);
    Math::Matrix44 local;
    unit_->GetChildUnit(0)->GetLocalMatrix(&local);
    EXPECT_FLOAT_EQ(local[3].z, 5.0f);
}

TEST_F(LayoutUnitInfoTest, InactiveBelowAnInvisibleUnit) {
    const std::uint32_t box = Trigger("Box");
    LybWriter::Unit root;
    root.members = {Member(box, 1, "A")};
    LybWriter::Unit child;
    child.members = {Member(box, 2, "B")};
    root.children = {child};
    Place(root);
    // Visibility alone is not what is checked: SetActive is called after each change, and it is
    // that call which carries the combined state down. With the root invisible, true turns into
    // false for its own member and for the child unit's.
    unit_->SetVisible(false);
    unit_->SetActive(0, true);
    auto* a = static_cast<laytest::PlacedInstance*>(unit_->GetMember(0));
    auto* b = static_cast<laytest::PlacedInstance*>(unit_->GetChildUnit(0)->GetMember(0));
    EXPECT_EQ(a->active, 0);
    EXPECT_EQ(b->active, 0) << "the visible child unit is told false from above";
    unit_->SetVisible(true);
    unit_->SetActive(0, true);
    EXPECT_EQ(a->active, 1);
    EXPECT_EQ(b->active, 1);
}

class ReleasedListener : public L::ILayoutUnitInfoListener {
public:
    void OnUnitInfoReleased(L::ILayoutUnitInfo* unit) override { seen.push_back(unit); }
    std::vector<L::ILayoutUnitInfo*> seen;
};

TEST_F(LayoutUnitInfoTest, ChildUnitsAreToldAndDestroyed) {
    LybWriter::Unit root;
    root.children = {LybWriter::Unit{}, LybWriter::Unit{}};
    Place(root);
    ReleasedListener listener;
    L::ILayoutUnitInfo* first = unit_->GetChildUnit(0);
    first->AddListener(&listener);
    first->AddListener(nullptr);
    EXPECT_EQ(first->GetListenerCount(), 1u);
    // The child is destroyed in this call, after its listener is told. From here on first is just
    // an address to compare. Two units stay alive, the root and the other child.
    unit_->RemoveChildUnit(first);
    EXPECT_EQ(listener.seen, (std::vector<L::ILayoutUnitInfo*>{first}));
    EXPECT_EQ(unit_->GetChildUnitCount(), 1u);
    EXPECT_EQ(Live("UnitInfo"), 2);
}

TEST_F(LayoutUnitInfoTest, AChildArrayLeadingBackToAnAncestorIsRefused) {
    LybWriter::Unit root;
    root.id = 1;
    LybWriter::Unit child;
    child.id = 2;
    root.children = {child};
    const std::uint32_t definition = w_.UnitTree("Loop", root);
    // The child's own child array: one entry, the root unit record itself.
    built_ = w_.Build(1);
    // The root unit record lies 32 bytes into the tree record. In a unit record, +48 points to the
    // child array and +52 holds its length. The array contains the unit records themselves, so its
    // address is also that of the first child.
    const std::uint32_t rootUnit = definition + 32;
    const std::uint32_t childUnit = built_.Read32(rootUnit + 48);
    // Written into the finished image, before the chunk is opened. Unit 1 now leads to unit 2, and
    // unit 2 back to unit 1, which would never end if each array were simply followed.
    built_.U32(childUnit + 48, rootUnit);
    built_.U32(childUnit + 52, 1);
    chunk_ = L::OpenLayoutChunk(built_.image.data(), std::uint32_t(built_.image.size()), "t");
    ASSERT_FALSE(chunk_.IsEmpty());
    L::LayoutUnitInfo* unit = static_cast<L::LayoutUnitInfo*>(factory_->CreateUnitInfo());
    memtest::LogCapture log;
    ASSERT_TRUE(unit->Initialize({chunk_, definition}, nullptr, &layout_, 0));
    ASSERT_EQ(unit->GetChildUnitCount(), 1u);
    EXPECT_EQ(unit->GetChildUnit(0)->GetChildUnitCount(), 0u) << "the loop is not built";
    ASSERT_EQ(log.Lines().size(), 1u);
    EXPECT_EQ(log.Lines()[0].first, 2);
    EXPECT_NE(log.Text().find("its own ancestor"), std::string::npos);
    // This unit was made directly by the factory and not through Place, so TearDown knows nothing
    // of it and the test must destroy it. Its child goes with it.
    factory_->DestroyUnitInfo(unit);
}

TEST_F(LayoutUnitInfoTest, DepthIsBounded) {
    // 80 nested units in the data: 64 levels are built.
    LybWriter::Unit chain;
    for (int i = 0; i < 80; ++i) {
        LybWriter::Unit outer;
        // Each round wraps the chain so far in a new unit, so the outermost unit is made last and
        // gets id 80 - 79 = 1.
        outer.id = std::uint32_t(80 - i);
        outer.children = {chain};
        chain = outer;
    }
    Place(chain);
    // Counting starts at 1 for the root itself. Each step goes down to the only child, until a
    // unit has none.
    int depth = 1;
    for (L::ILayoutUnitInfo* at = unit_; at->GetChildUnitCount(); at = at->GetChildUnit(0)) ++depth;
    EXPECT_EQ(depth, 64);
}

TEST_F(LayoutUnitInfoTest, AMemberKeyWithoutTypeDataIsPlacedVisibleWithAReport) {
    const std::uint32_t box = Trigger("Box");
    LybWriter::Unit root;
    root.members = {Member(box, 9, "Orphan")};
    memtest::LogCapture log;
    // With no type data in the instance record, key 9 finds nothing. The member is still placed,
    // visible and with a type data reference of 0, and the log names the key.
    Place(root, false);
    ASSERT_EQ(unit_->GetMemberCount(), 1u);
    EXPECT_TRUE(unit_->GetMember(0)->IsVisible());
    EXPECT_EQ(unit_->GetMember(0)->GetTypeDataRef(), 0u);
    EXPECT_NE(log.Text().find("member key 9 has no type data"), std::string::npos);
}

TEST_F(LayoutUnitInfoTest, UnitTreeBaseObjectAnswersItsRecord) {
    L::UnitTreeBaseObject none;
    // Without a record both offsets are 0, while the type is 18 all the same, as it belongs to the
    // class and not to the data.
    EXPECT_EQ(none.GetUnitTreeBody(), 0u);
    EXPECT_EQ(none.GetTypeData(), 0u);
    EXPECT_EQ(none.GetType(), 18);
    LybWriter::Unit root;
    Place(root);
    auto* tree = static_cast<L::IUnitTreeBaseObject*>(root_->GetBaseObject());
    EXPECT_EQ(tree->GetUnitTreeData(), definition_);
    // The body is the root unit record, 32 bytes after the start of the tree record.
    EXPECT_EQ(tree->GetUnitTreeBody(), definition_ + 32);
    EXPECT_EQ(tree->GetResourceCount(), 0);
    std::int32_t type = 0;
    EXPECT_TRUE(factory_->GetTypeForClassPath("RefObjects/UnitTree/UnitTreeObject", &type));
    EXPECT_EQ(type, 18);
    // The record's name list decides its class: the CRC of the first name is what leads to the
    // type, while the other look-up searches the list for a given path. A unit tree does not list
    // BaseObjects/BaseObject.
    EXPECT_TRUE(L::NameListContains(chunk_, definition_, "RefObjects/UnitTree/UnitTreeObject"));
    EXPECT_FALSE(L::NameListContains(chunk_, definition_, "BaseObjects/BaseObject"));
    EXPECT_EQ(L::NameListFirstCrc(chunk_, definition_), LybWriter::Crc32("RefObjects/UnitTree/UnitTreeObject"));
}

}  // namespace
