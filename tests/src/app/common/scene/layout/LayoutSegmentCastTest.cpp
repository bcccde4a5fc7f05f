// The map services' layout collision cast as the running game answers it: a segment cast
// against the current data sheet's layout over a real physics world, whose attribute face
// answers its area values by name.
#include <Kiva/Engine/Kinet/RigidDynamics/RigidBody.h>
#include <Kiva/Engine/Kinet/RigidDynamics/Shape.h>
#include <Kiva/Engine/Kinet/RigidDynamics/World.h>
#include <Kiva/Engine/Lay/Calyra/External/LayExternalObjectManager.h>
#include <Kiva/Engine/Lay/Calyra/Layout/AttributeBaseObject.h>
#include <Kiva/Engine/Lay/Calyra/Layout/LayoutInstanceObject.h>
#include <Kiva/Engine/Lay/Calyra/Layout/LayoutManager.h>
#include <Kiva/Engine/Lay/Calyra/Layout/LayoutWorld.h>
#include <Kiva/Engine/Lay/Calyra/Resource/LayResourceNode.h>
#include <Kiva/Engine/Lay/Default/External/Kinet/LayPhysicsManager.h>
#include <app/common/ds/Datasheet.h>
#include <app/common/scene/datasheet/SceneDataSheet.h>
#include <app/common/scene/datasheet/SceneLayoutSegmentCast.h>
#include <app/common/scene/himove/SceneObjectHiMoveCommon.h>
#include <app/common/scene/layout/AttributeInstanceObject.h>
#include <app/common/scene/layout/VireoLayoutInstanceObject.h>
#include <util/lib_sys/ScreenMessages.h>
#include <writers/GameLayoutRecordWriter.h>

#include <Kiva/Engine/Fw/SceneObject/Controllers/SceneObjectResourceNodes.h>
#include <Kiva/Engine/Fw/SceneObject/ResourceSceneGraph.h>

#include <cmath>
#include <fstream>
#include <iterator>
#include <memory>
#include <string>

#include "DemoSheets.h"
#include "GameLayoutFixture.h"
#include "LayoutBuildSupport.h"

namespace vireo::scene::Layout::test {
namespace {
namespace Lay = ::Varn::Kiva::Engine::Lay::Calyra;
namespace L = Lay::Layout;
namespace CK = Lay::External::Kinet;
namespace SG = ::Varn::Kiva::Engine::Dw::SceneGraph;
using Vector = ::Varn::Kiva::Engine::Math::Vector;
using Matrix44 = ::Varn::Kiva::Engine::Math::Matrix44;

constexpr const char* kChip = "BaseObjects/BG/BGChipBaseObject";
constexpr const char* kAttribute = "BaseObjects/Attribute/AttributeBaseObject";

struct IPlainProperty : L::ILayoutInstanceObjectProperty {};
// A property with no data and no body of its own: its overrides only report the type number and
// let initialization succeed. The bodies in these tests are attached later by box().
template <std::int32_t Type>
struct PlainProperty : L::LayoutInstanceObjectProperty<IPlainProperty> {
    std::int32_t GetType() override { return Type; }
    void UpdateWorldMatrix(const Matrix44&, L::ILayoutInstanceObject*) override {}
    void TerminateTypeSpec() override {}
    bool InitializeTypeSpec() override { return true; }
    void Dump(Lay::Common::ILayoutStringList*) override {}
};

// An attribute table of two columns: "MainArea" (3 on every row) and "MobNpc" (the row).
class AreaTable : public L::AttributeBaseObject {
public:
    std::int32_t GetType() override { return 11; }
    std::int32_t FindColumn(const char* name) override {
        // The null test has to come first, because building a std::string from a null pointer is
        // undefined; one test does ask for a null name.
        if (!name) return -1;
        const std::string n = name;
        return n == "MainArea" ? 0 : n == "MobNpc" ? 1 : -1;
    }
    // Returning the row itself for "MobNpc" lets a test see which row a cast asked for. Any column
    // but 0 gets the row, even -1, so a caller has to check FindColumn's result first.
    std::uint32_t GetValue(std::int32_t column, std::uint32_t row) override { return column == 0 ? 3u : row; }
};
class ChipObject : public L::LayoutBaseObject<laytest::ITestTypeObject> {
public:
    std::int32_t GetType() override { return 1; }
};

// Makes the base object and the property of one layout type. The number given to the constructor
// has to agree with the one Object and Property report from GetType: 1 for the chip, 11 for the
// attribute table.
template <class Object, class Property>
class Creator : public L::LayoutBaseObjectCreator {
public:
    Creator(std::int32_t type, const char* path) : LayoutBaseObjectCreator(type, path) {}
    L::ILayoutBaseObject* CreateBaseObject() override { return new (Lay::LayTag("Kiva.Lay.Layout.BaseObj")) Object; }
    L::ILayoutInstanceObjectProperty* CreateInstanceObjectProperty() override {
        return new (Lay::LayTag("Kiva.Lay.Layout.InstProp")) Property;
    }
};

class LayoutSegmentCastTest : public GameLayoutFixture {
protected:
    // The order matters: the creators are replaced before the layout is set up, so that its
    // records become the test's own objects, and the instances must exist before box() can be
    // given them as owners. The data sheet comes last, since it needs the finished layout.
    void SetUp() override {
        GameLayoutFixture::SetUp();
        L::ILayoutObjectFactory* factory = Lay::GetLayoutObjectFactory();
        ASSERT_TRUE(laytest::ReplaceCreator(factory, new (Lay::LayTag("Kiva.Lay.Factory.BaseObjCtr"))
                                                 Creator<ChipObject, PlainProperty<1>>(1, kChip)));
        ASSERT_TRUE(laytest::ReplaceCreator(factory, new (Lay::LayTag("Kiva.Lay.Factory.BaseObjCtr"))
                                                 Creator<AreaTable, PlainProperty<11>>(11, kAttribute)));
        laytest::LybWriter& w = writers_.emplace_back();
        const std::uint32_t settings = w.Record({"MiscObjects/LaySettings/LaySettingsObject"}, "Settings", 136);
        // Fills three consecutive floats at 96, 100 and 104 and three integers at 112, 116 and 120
        // of the settings record.
        for (std::uint32_t i = 0; i < 3; ++i) {
            w.F32(settings + 96 + 4 * i, 100.0f);
            w.U32(settings + 112 + 4 * i, 1);
        }
        place(w, "Floor", w.Record({kAttribute, "BaseObjects/BaseObject"}, "Attr", 48), Vector(0, 0, 0, 1));
        place(w, "Rock", w.Record({kChip, "BaseObjects/BaseObject"}, "Chip", 48), Vector(10, 0, 0, 1));
        built_.push_back(w.Build(1));
        const std::uint32_t type = Lay::Resource::GetLayoutResourceTypeCode();
        // The node is made over the image kept in built_, a container that outlives this function,
        // rather than over a local buffer.
        factory_.CreateNodeFromMemory(node_, &type, "b000", built_.back().image.data(),
                                      std::uint32_t(built_.back().image.size()), 0);
        layout_ = Lay::GetLayoutWorld()->CreateLayout();
        ASSERT_TRUE(layout_->SetupFromNode(node_.Get(), &listener_));
        // The boxes reach 1 unit from their centre, so a centre at y = -2 puts the top at y = -1,
        // the height the casts below expect. Floor is boxed before Rock, which fixes their places
        // in handles_.
        box(layout_->FindInstanceObjectByName("Floor"), Vector(0, -2, 0, 1));
        box(layout_->FindInstanceObjectByName("Rock"), Vector(10, -2, 0, 1));
        host_->OnFrame(10000);
        ds::DatasheetManager::createInstance();
        ::vireo::scene::test::addDemoTables();
        sheet_ = std::make_unique<SceneDataSheet>();
        sheet_->layoutManager = static_cast<decltype(sheet_->layoutManager)>(layout_);
        setCurrentDataSheet(sheet_.get());
    }
    // Undoes SetUp from the outside in. The sheet stops being current before it is freed, and lets
    // go of the layout manager before the layouts are destroyed. The bodies are released while
    // their owning instances still exist, and the node is dropped only once no layout is left. The
    // check on sheet_ covers a SetUp that stopped at a failed assertion before the sheet was made.
    void TearDown() override {
        setCurrentDataSheet(nullptr);
        if (sheet_) sheet_->layoutManager = nullptr;
        sheet_.reset();
        ds::DatasheetManager::destroyInstance();
        for (CK::ILayRigidBodyManipulator* h : handles_) h->Release();
        Lay::GetLayoutWorld()->DestroyAllLayouts();
        node_ = {};
        GameLayoutFixture::TearDown();
    }
    static void place(laytest::LybWriter& w, const char* name, std::uint32_t base, Vector at) {
        laytest::LybWriter::Placement p;
        p.position[0] = at.x, p.position[1] = at.y, p.position[2] = at.z;
        p.scale[0] = p.scale[1] = p.scale[2] = 1.0f;
        w.Instance(name, base, p, 0x3);
    }
    // Gives an instance a box body at a fixed place. SetLayoutOwner is what ties the body to the
    // instance; the position is passed separately and is not read from the instance. The handle is
    // kept for TearDown to release.
    void box(L::ILayoutInstanceObject* owner, Vector at) {
        ASSERT_NE(nullptr, owner);
        CK::ILayRigidBodyManipulator* h = Lay::GetLayExternalObjectManager()->GetPhysicsManager()->CreateRigidBody();
        ASSERT_NE(nullptr, h);
        CK::LayShapeDescriptor shape;
        shape.x = shape.y = shape.z = 1.0f;
        ASSERT_TRUE(h->AddShape(shape));
        h->SetPosition(at);
        h->SetLayoutOwner(owner);
        handles_.push_back(h);
    }
    // Casts straight down at z = 0 from y = 5 to y = -10. At x = 0 this meets Floor's top after 6
    // of its 15 units, at x = 10 it meets Rock's, and at x = 5 it passes between them.
    static bool cast(float x, LayoutCollisionHit* hit) {
        const float from[4] = {x, 5.0f, 0.0f, 1.0f}, to[4] = {x, -10.0f, 0.0f, 1.0f};
        return castLayoutCollisionSegment(from, to, 0x101, hit);
    }

    // GetChronograph hands out a pointer into the listener itself, so the listener must live as
    // long as that pointer is used; as a fixture member it lasts for the whole test.
    struct SetupListener : L::ILayoutSetupListener {
        void OnSettings(std::uint32_t, std::uint32_t) override {}
        Lay::Common::Chronograph* GetChronograph() override { return &clock; }
        Lay::Common::Chronograph clock;
    } listener_;
    Lay::Resource::LayoutResourceNodeFactory factory_;
    SG::ReferencePtr<SG::Resource::ResourceNode> node_;
    // Not owned here: the layout world creates it and DestroyAllLayouts ends it, after which this
    // pointer must not be used.
    L::ILayoutManager* layout_ = nullptr;
    // Index 0 is Floor's body and index 1 is Rock's; the line cast test relies on this order to
    // set their groups.
    std::vector<CK::ILayRigidBodyManipulator*> handles_;
    std::unique_ptr<SceneDataSheet> sheet_;
};

TEST_F(LayoutSegmentCastTest, AnAttributeFaceAnswersItsValuesByName) {
    LayoutCollisionHit hit;
    ASSERT_TRUE(cast(0.0f, &hit));
    EXPECT_FLOAT_EQ(-1.0f, hit.position[1]);
    ASSERT_TRUE(hit.hasAttributes);
    ASSERT_NE(nullptr, hit.attribute);
    EXPECT_NE(nullptr, hit.rigidBody);
    EXPECT_NE(nullptr, hit.shape);
    // The odd starting value shows whether a lookup wrote to it: it must change for a known column
    // and stay -7 for an unknown one.
    std::int32_t value = -7;
    EXPECT_TRUE(hit.attribute(hit.face, "MainArea", &value));
    EXPECT_EQ(3, value);
    EXPECT_TRUE(hit.attribute(hit.face, "MobNpc", &value));
    // The table answers "MobNpc" with the row it is asked for, so equality here proves that the
    // index of the face that was hit is the row that gets read.
    EXPECT_EQ(hit.faceIndex, value);
    value = -7;
    EXPECT_FALSE(hit.attribute(hit.face, "LevelArea", &value)) << "no such column";
    EXPECT_EQ(-7, value);
    EXPECT_FALSE(hit.attribute(hit.face, nullptr, &value));
}

// An interest marker finds its definition in the data sheet's NPC-interest table (the demo
// defines "look_demo" with index 63) when its info is set up; a name the table lacks is
// reported and an empty one is not.
TEST_F(LayoutSegmentCastTest, AnInterestMarkerFindsItsDefinitionOrReportsItsName) {
    struct Case {
        const char* definition;
        std::int32_t index;
        bool reported;
    };
    // The three cases separate a name that is found, a name that is missing and no name at all.
    // The last two both leave the index at -1 and differ only in whether a message appears.
    for (const Case c : {Case{"look_demo", 63, false}, Case{"look_none", -1, true}, Case{"", -1, false}}) {
        laytest::GameRecordWriter w(100);
        // The record is 100 bytes long, with the marker's own name at 0 and the name of its
        // definition at 68.
        w.name(0, "int01").name(68, c.definition);
        std::vector<std::uint8_t> bytes = w.bytes;
        ::vireo::testing::clearScreenMessages();
        {
            // The marker only needs some engine instance to stand on, so Floor's serves.
            // Construction alone must leave the index at -1; the lookup happens in initialize().
            // The inner block destroys the marker before its record bytes are forgotten and freed.
            InterestMarkerInstanceObject marker(layout_->FindInstanceObjectByName("Floor"),
                                                GameRecord{bytes.data(), bytes.size()});
            EXPECT_EQ(marker.interestIndex, -1);
            marker.initialize();
            EXPECT_EQ(marker.interestIndex, c.index) << c.definition;
        }
        // The next case's vector may be given the same address, so nothing noted about this range
        // may outlast the bytes.
        forgetRecordRange(bytes.data(), bytes.data() + bytes.size());
        std::string text;
        ScreenMessage m{};
        // Gathers every screen row into one string, so the checks do not depend on the row in
        // which the message lands or on how many rows it takes.
        for (std::int32_t row = 0; row < screenMessageRowCount(); ++row)
            if (getScreenMessage(row, &m)) text += std::string(m.text) + "\n";
        EXPECT_EQ(text.find("にせってされていません") != std::string::npos, c.reported) << c.definition << ": " << text;
        if (c.reported) {
            EXPECT_NE(text.find("<int01 - look_none>"), std::string::npos) << text;
        }
    }
}

TEST_F(LayoutSegmentCastTest, MissesAndBodiesWithoutAttributesGiveNoAttributes) {
    // A plain body is hit, yet has no attribute set.
    LayoutCollisionHit rock;
    ASSERT_TRUE(cast(10.0f, &rock));
    EXPECT_FALSE(rock.hasAttributes);
    EXPECT_EQ(nullptr, rock.attribute);
    EXPECT_FLOAT_EQ(10.0f, rock.position[0]);

    struct Case {
        const char* what;
        float from[4], to[4];
    };
    const float nan = std::nanf("");
    // Each of these must fail without reporting attributes. "only w differs" has the same x, y and
    // z at both ends, so it counts as having no length even though the four floats are not equal.
    // "not a number" would pass over Floor if its x were 0.
    const Case misses[] = {{"nothing below", {5, 5, 0, 1}, {5, -10, 0, 1}},
                           {"no length", {0, 5, 0, 1}, {0, 5, 0, 1}},
                           {"only w differs", {0, 5, 0, 1}, {0, 5, 0, 0}},
                           {"not a number", {nan, 5, 0, 1}, {0, -10, 0, 1}}};
    for (const Case& c : misses) {
        LayoutCollisionHit hit;
        EXPECT_FALSE(castLayoutCollisionSegment(c.from, c.to, 0x101, &hit)) << c.what;
        EXPECT_FALSE(hit.hasAttributes) << c.what;
    }
    LayoutCollisionHit hit;
    // A null result pointer is allowed on a miss: the call just answers false.
    EXPECT_FALSE(castLayoutCollisionSegment(misses[0].from, misses[0].to, 0x101, nullptr));
    // Without a layout or a data sheet nothing is cast.
    sheet_->layoutManager = nullptr;
    // The same cast hits Floor while the sheet is complete, so each of these failures comes from
    // the piece just taken away. TearDown accepts both being cleared already.
    EXPECT_FALSE(cast(0.0f, &hit));
    setCurrentDataSheet(nullptr);
    EXPECT_FALSE(cast(0.0f, &hit));
}

// A ground probe starts inside its own character, whose body shares the layout's physics
// world without being the layout's: the cast goes through such bodies, whether it starts in
// them or meets them on the way, to the attribute face below, and a layout body that is no
// attribute face still stops it.
TEST_F(LayoutSegmentCastTest, CharactersBodiesAreCastThroughToTheLayoutsFaceBelow) {
    namespace RD = ::Varn::Kiva::Engine::Kinet::RigidDynamics;
    RD::RigidBody* walker = host_->GetWorld()->CreateRigidBody();
    RD::RigidBody* beside = host_->GetWorld()->CreateRigidBody();
    ASSERT_NE(nullptr, walker);
    ASSERT_NE(nullptr, beside);
    // The extents are half sizes, so walker fills y from 0 to 1.6 around x = 0, and a cast from y
    // = 1 starts inside it. The second body fills y from 1.2 to 2.8 above Rock, in the way of a
    // cast from y = 5. Neither has a layout owner.
    walker->AddBoxShape(Vector(0.3f, 0.8f, 0.3f, 0))->SetCollisionGroup(8);
    walker->SetPosition(Vector(0, 0.8f, 0, 1));
    beside->AddBoxShape(Vector(0.3f, 0.8f, 0.3f, 0))->SetCollisionGroup(16);
    beside->SetPosition(Vector(10, 2.0f, 0, 1));
    // The bodies were added after the frame run in SetUp, so another one is run before casting.
    host_->OnFrame(10000);
    struct Case {
        const char* what;
        float x, fromY;
        bool attributes;
        float hitY;
    } cases[] = {
        {"from inside a character", 0.0f, 1.0f, true, -1.0f},
        {"through a character below the start", 0.0f, 5.0f, true, -1.0f},
        {"through a character onto a plain layout body", 10.0f, 5.0f, false, -1.0f},
    };
    for (const Case& c : cases) {
        const float from[4] = {c.x, c.fromY, 0.0f, 1.0f}, to[4] = {c.x, -10.0f, 0.0f, 1.0f};
        LayoutCollisionHit hit;
        ASSERT_TRUE(castLayoutCollisionSegment(from, to, 0x101, &hit)) << c.what;
        EXPECT_EQ(c.attributes, hit.hasAttributes) << c.what;
        EXPECT_NEAR(c.hitY, hit.position[1], 1e-4f) << c.what;
        // Only the Floor cases may call the lookup; a plain body leaves the function pointer null.
        if (c.attributes) {
            std::int32_t area = -1;
            ASSERT_NE(nullptr, hit.attribute) << c.what;
            EXPECT_TRUE(hit.attribute(hit.face, "MainArea", &area)) << c.what;
            EXPECT_EQ(3, area) << c.what;
        }
    }
    // Only characters below: nothing of the layout is hit.
    const float from[4] = {0.0f, 1.0f, 0.0f, 1.0f}, to[4] = {0.0f, 0.1f, 0.0f, 1.0f};
    LayoutCollisionHit hit;
    EXPECT_FALSE(castLayoutCollisionSegment(from, to, 0x101, &hit));
    // The test created these bodies in the fixture's world, so it deletes them before TearDown
    // takes the fixture apart.
    delete walker;
    delete beside;
}

// The data sheet's masked line cast over the same layout: the floor's attribute body and the
// rock's chip body answer their instance; a body no layout placed (a character's) answers its
// shape's group and no instance; the mask keeps groups out; the direction form reaches as far
// as the end form; the move parts' line test blocks on the rock and passes beside it.
TEST_F(LayoutSegmentCastTest, TheLineCastAnswersBodiesOfTheMaskedGroupsWithTheirInstances) {
    // Floor moves to group 2 and Rock to group 18. A mask selects group g through bit g, so 1u <<
    // 18, or 0x40000, picks Rock alone.
    handles_[0]->SetCollisionGroup(2);
    handles_[1]->SetCollisionGroup(18);
    namespace RD = ::Varn::Kiva::Engine::Kinet::RigidDynamics;
    RD::RigidBody* character = host_->GetWorld()->CreateRigidBody();
    ASSERT_NE(nullptr, character);
    // With half sizes of 0.5 around y = 0.5 the top is at y = 1, so the cast from y = 3 should
    // report a distance of 2. At z = 10 it stands clear of both layout boxes.
    character->AddBoxShape(Vector(0.5f, 0.5f, 0.5f, 0))->SetCollisionGroup(7);
    character->SetPosition(Vector(0, 0.5f, 10, 1));
    host_->OnFrame(10000);
    MapServiceHooks hooks;
    // raycastLayout gets its answer through this hook, so it has to be installed before the cases
    // run.
    hooks.castLayoutRay = &castLayoutRaySegment;
    setMapServiceHooks(hooks);

    struct Case {
        const char* what;
        // With length 0, second is the end point; otherwise it is a direction and length says how
        // far to go. The direction need not be a unit vector: {0, -3, 0, 0} with length 15 still
        // reports 6 to Floor's top, not 2. With {0, -1, 0, 0} and length 5 the ray ends at y = 0,
        // one unit short.
        float from[4], second[4], length;
        std::uint32_t mask;
        const char* instance;  // null: no layout instance
        std::int32_t group;    // -1: no hit
        float hitY, distance;
    } cases[] = {
        {"floor, to a point", {0, 5, 0, 1}, {0, -10, 0, 1}, 0.0f, ~0u, "Floor", 2, -1.0f, 6.0f},
        {"floor, along a direction", {0, 5, 0, 1}, {0, -3, 0, 0}, 15.0f, ~0u, "Floor", 2, -1.0f, 6.0f},
        {"direction too short", {0, 5, 0, 1}, {0, -1, 0, 0}, 5.0f, ~0u, nullptr, -1, 0, 0},
        {"rock", {10, 5, 0, 1}, {10, -10, 0, 1}, 0.0f, 1u << 18, "Rock", 18, -1.0f, 6.0f},
        {"rock's group masked out", {10, 5, 0, 1}, {10, -10, 0, 1}, 0.0f, ~(1u << 18), nullptr, -1, 0, 0},
        {"a character", {0, 3, 10, 1}, {0, -3, 10, 1}, 0.0f, (1u << 7) | 0x40004u, nullptr, 7, 1.0f, 2.0f},
        {"nothing below", {5, 5, 0, 1}, {5, -10, 0, 1}, 0.0f, ~0u, nullptr, -1, 0, 0},
        {"no length", {0, 5, 0, 1}, {0, 5, 0, 1}, 0.0f, ~0u, nullptr, -1, 0, 0},
        {"zero direction", {0, 5, 0, 1}, {0, 0, 0, 0}, 10.0f, ~0u, nullptr, -1, 0, 0},
        {"not a number", {std::nanf(""), 5, 0, 1}, {0, -10, 0, 1}, 0.0f, ~0u, nullptr, -1, 0, 0},
    };
    for (const Case& c : cases) {
        LayoutRayHit hit;
        // A value no cast would give, so that the zero expected after a miss shows that the call
        // itself reset the record.
        hit.distance = -7.0f;
        const bool found = sheet_->raycastLayout(c.from, c.second, c.length, &hit, c.mask);
        ASSERT_EQ(c.group >= 0, found) << c.what;
        if (!found) {
            EXPECT_EQ(nullptr, hit.shape) << c.what << ": a miss clears the record";
            EXPECT_EQ(0.0f, hit.distance) << c.what;
            continue;
        }
        EXPECT_EQ(c.group, hit.collisionGroup) << c.what;
        EXPECT_NE(nullptr, hit.shape) << c.what;
        EXPECT_NE(nullptr, hit.rigidBody) << c.what;
        EXPECT_FLOAT_EQ(c.hitY, hit.position[1]) << c.what;
        EXPECT_FLOAT_EQ(1.0f, hit.normal[1]) << c.what;
        EXPECT_NEAR(c.distance, hit.distance, 1e-4f) << c.what;
        // For the character this stays null: a body without a layout owner is still a hit, but it
        // carries no instance.
        void* expected = c.instance != nullptr ? layout_->FindInstanceObjectByName(c.instance) : nullptr;
        EXPECT_EQ(expected, hit.instance) << c.what;
    }

    // The move parts' sight line 0.4 above the ground: the rock stands in the way, beside it
    // the line is clear.
    using Vec = ::Varn::Kiva::Engine::Math::Vector;
    HiMoveRayHit sight;
    // Rock fills x from 9 to 11, y from -3 to -1 and z from -1 to 1. A level line from x = 7 at y
    // = -1.6 enters it after 2 units, while the same line at z = 3 goes past.
    EXPECT_TRUE(hiMoveCastRay(Vec(7, -1.6f, 0, 1), Vec(13, -1.6f, 0, 1), 0.0f, &sight, 0x40000));
    EXPECT_NEAR(2.0f, sight.distance, 1e-4f);
    EXPECT_EQ(18, sight.collisionGroup);
    EXPECT_FALSE(hiMoveCastRay(Vec(7, -1.6f, 3, 1), Vec(13, -1.6f, 3, 1), 0.0f, &sight, 0x40000));
    EXPECT_FALSE(sight.hit);
    // Without the hook nothing is hit; without a data sheet nothing is cast.
    setMapServiceHooks({});
    LayoutRayHit hit;
    // This segment hit Floor in the first case, so the failure can only come from the missing
    // hook. The hook is then put back, so that the two casts after it fail for want of a data
    // sheet alone.
    EXPECT_FALSE(sheet_->raycastLayout(cases[0].from, cases[0].second, 0.0f, &hit, ~0u));
    setMapServiceHooks(hooks);
    setCurrentDataSheet(nullptr);
    EXPECT_FALSE(hiMoveCastRay(Vec(7, -1.6f, 0, 1), Vec(13, -1.6f, 0, 1), 0.0f, &sight, ~0));
    EXPECT_FALSE(castLayoutRaySegment(cases[0].from, cases[0].second, ~0u, &hit));
    // The hooks are not part of the fixture and TearDown does not reset them, so each test that
    // sets them clears them itself.
    setMapServiceHooks({});
    delete character;
}

// The path search's ground ray over the same layout: the attribute instance answers the path
// block it was told by name, any other body none; a name of no attribute instance tells nobody.
TEST_F(LayoutSegmentCastTest, ThePathRayAnswersThePathBlockTheAttributeInstanceWasTold) {
    using Vec = ::Varn::Kiva::Engine::Math::Vector;
    // Floor gets an attribute instance and Rock a plain one, which is the difference the path
    // block depends on. The sheet owns both wrappers, and TearDown frees the sheet before the
    // engine instances they were built on are destroyed.
    sheet_->layoutInstances.push_back(
        std::make_unique<AttributeInstanceObjectBase>(layout_->FindInstanceObjectByName("Floor"), GameRecord{}));
    sheet_->layoutInstances.push_back(
        std::make_unique<VireoLayoutInstanceObject>(layout_->FindInstanceObjectByName("Rock")));
    MapServiceHooks hooks;
    hooks.castLayoutRay = &castLayoutRaySegment;
    setMapServiceHooks(hooks);
    const Vec down(0.0f, -1.0f, 0.0f, 0.0f);
    PathRayHit hit;
    ASSERT_TRUE(castPathLayoutRay(Vec(0, 5, 0, 1), down, 20.0f, ~0u, &hit));
    EXPECT_EQ(-1, hit.pathBlock) << "not told yet";
    // Only the first call may have an effect: Rock exists but is no attribute instance, and no
    // instance is called "Nowhere". The later casts would show 4 overwritten or 5 turning up on
    // Rock.
    tellAttributeInstancePathBlock(FixedName::fromText("Floor"), 4);
    tellAttributeInstancePathBlock(FixedName::fromText("Rock"), 5);
    tellAttributeInstancePathBlock(FixedName::fromText("Nowhere"), 6);
    ASSERT_TRUE(castPathLayoutRay(Vec(0, 5, 0, 1), down, 20.0f, ~0u, &hit));
    EXPECT_EQ(4, hit.pathBlock);
    EXPECT_NE(nullptr, hit.shape);
    EXPECT_EQ(0, hit.shapeType) << "a box";
    // A box has no triangles, so there is neither an index nor corners to give.
    EXPECT_EQ(-1, hit.triangle);
    EXPECT_FLOAT_EQ(-1.0f, hit.position.y);
    EXPECT_FALSE(hit.hasCorners);
    ASSERT_TRUE(castPathLayoutRay(Vec(10, 5, 0, 1), down, 20.0f, ~0u, &hit));
    EXPECT_EQ(-1, hit.pathBlock) << "no attribute instance";
    // From y = 5 a length of 5 ends at y = 0, above the top at -1. The record still holds the
    // previous hit on Rock, so the null shape below proves that a miss clears it.
    EXPECT_FALSE(castPathLayoutRay(Vec(0, 5, 0, 1), down, 5.0f, ~0u, &hit)) << "too short";
    EXPECT_EQ(nullptr, hit.shape);
    EXPECT_FALSE(castPathLayoutRay(Vec(0, 5, 0, 1), down, 20.0f, 0u, &hit)) << "no group";
    setMapServiceHooks({});
}

// The demo block's layout as vireo-pack writes it, with the engine's own attribute objects:
// the ground's area face takes its body from the "bhp" collision model the binder finds, so a
// cast from above the player's start answers the face's main area.
class DemoAreaFaceTest : public GameLayoutFixture {
protected:
    // Loads both files and makes their nodes but no layout yet, because each test chooses in
    // build() whether the model can be found. The creators are left as the base fixture has them,
    // so the attribute objects are the engine's own.
    void SetUp() override {
        GameLayoutFixture::SetUp();
        layoutBytes_ = readFile(DEMO_LAYOUT);
        modelBytes_ = readFile(DEMO_AREA_MODEL);
        ASSERT_FALSE(layoutBytes_.empty()) << DEMO_LAYOUT;
        ASSERT_FALSE(modelBytes_.empty()) << DEMO_AREA_MODEL;
        const std::uint32_t type = Lay::Resource::GetLayoutResourceTypeCode();
        layoutFactory_.CreateNodeFromMemory(node_, &type, "b000", layoutBytes_.data(),
                                            std::uint32_t(layoutBytes_.size()), 0);
        ASSERT_NE(nullptr, node_.Get());
        const std::uint32_t bhp = SG::Resource::MakeTypeCode("bhp");
        modelFactory_.CreateNodeFromMemory(model_, &bhp, "b000_area", modelBytes_.data(),
                                           std::uint32_t(modelBytes_.size()), 0);
        ASSERT_NE(nullptr, model_.Get());
        ds::DatasheetManager::createInstance();
        ::vireo::scene::test::addDemoTables();
        sheet_ = std::make_unique<SceneDataSheet>();
    }
    // Follows the same order as the first fixture: the sheet is detached and freed, then the
    // layouts go, and only then the two nodes they were built from.
    void TearDown() override {
        setCurrentDataSheet(nullptr);
        if (sheet_) sheet_->layoutManager = nullptr;
        sheet_.reset();
        ds::DatasheetManager::destroyInstance();
        Lay::GetLayoutWorld()->DestroyAllLayouts();
        node_ = {};
        model_ = {};
        GameLayoutFixture::TearDown();
    }
    // A file that cannot be opened gives an empty vector and no error, which is why SetUp checks
    // for emptiness and prints the path.
    static std::vector<std::uint8_t> readFile(const char* path) {
        std::ifstream in(path, std::ios::binary);
        return std::vector<std::uint8_t>(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    }
    // The layout over a binder that holds the collision model or nothing.
    void build(bool withModel) {
        auto* binder = new ::Varn::Kiva::Engine::Fw::SceneObject::ReferenceResource(nullptr);
        // The binder is the only way the layout learns of the model; without the reference the
        // layout is still set up, but the area face gets no body.
        if (withModel) binder->AddReference(model_.Get(), 0);
        layout_ = Lay::GetLayoutWorld()->CreateLayout();
        ASSERT_TRUE(layout_->SetupWithBinder(
            static_cast<Lay::Layout::LayoutResourceNode*>(node_.Get()), binder, &listener_));
        // As in the first fixture, a frame is run before any cast, and the sheet becomes current
        // only once it holds the finished layout.
        host_->OnFrame(10000);
        sheet_->layoutManager = static_cast<decltype(sheet_->layoutManager)>(layout_);
        setCurrentDataSheet(sheet_.get());
    }
    static bool castDown(float x, float z, LayoutCollisionHit* hit) {
        const float from[4] = {x, 5.0f, z, 1.0f}, to[4] = {x, -10.0f, z, 1.0f};
        return castLayoutCollisionSegment(from, to, 0x101, hit);
    }

    struct SetupListener : L::ILayoutSetupListener {
        void OnSettings(std::uint32_t, std::uint32_t) override {}
        Lay::Common::Chronograph* GetChronograph() override { return &clock; }
        Lay::Common::Chronograph clock;
    } listener_;
    // Declared ahead of the nodes made from them, so they are destroyed after the nodes.
    std::vector<std::uint8_t> layoutBytes_, modelBytes_;
    Lay::Resource::LayoutResourceNodeFactory layoutFactory_;
    ::Varn::Kiva::Engine::Fw::SceneObject::Controllers::PhysicsResourceNodeFactory modelFactory_;
    SG::ReferencePtr<SG::Resource::ResourceNode> node_, model_;
    L::ILayoutManager* layout_ = nullptr;
    std::unique_ptr<SceneDataSheet> sheet_;
};

TEST_F(DemoAreaFaceTest, ACastAboveThePlayersStartMeetsTheGroundsAreaFace) {
    build(true);
    L::ILayoutInstanceObject* face = layout_->FindInstanceObjectByName("area_ground");
    ASSERT_NE(nullptr, face);
    L::IAttributeBaseObject* area = L::AsAttributeBaseObject(face->GetBaseObject());
    ASSERT_NE(nullptr, area);
    // The same node that build() put in the binder must come back, which shows that the face found
    // its model there.
    EXPECT_EQ(model_.Get(), static_cast<L::AttributeBaseObject*>(area)->GetCollisionNode());
    // Its instance owns a body of the model's triangle mesh.
    ASSERT_NE(nullptr, face->GetProperty());
    CK::ILayRigidBodyManipulator* body = face->GetProperty()->GetRigidBodyManipulator();
    ASSERT_NE(nullptr, body);
    EXPECT_TRUE(body->IsTriangleMesh());
    // The start marker stands at (0, 0, 6); the face lies over both of the ground's triangles.
    struct Case {
        float x, z;
    };
    // The first point is over the start, the other two lie towards opposite corners, to reach both
    // triangles.
    for (const Case c : {Case{0.0f, 6.0f}, Case{-15.0f, 15.0f}, Case{15.0f, -15.0f}}) {
        SCOPED_TRACE(std::to_string(c.x) + ", " + std::to_string(c.z));
        LayoutCollisionHit hit;
        ASSERT_TRUE(castDown(c.x, c.z, &hit));
        ASSERT_TRUE(hit.hasAttributes);
        EXPECT_NEAR(0.01f, hit.position[1], 1e-4f);
        // The face has two triangles, so the row is 0 or 1. The values below are expected at all
        // three points, so they must not depend on which triangle was met.
        EXPECT_GE(hit.faceIndex, 0);
        EXPECT_LE(hit.faceIndex, 1);
        std::int32_t value = -1;
        EXPECT_TRUE(hit.attribute(hit.face, "MainArea", &value));
        EXPECT_EQ(1, value);
        EXPECT_TRUE(hit.attribute(hit.face, "MobNpc", &value));
        EXPECT_EQ(0, value);
        // The player's encounter reads the demo encounter area off the hit row.
        EXPECT_TRUE(hit.attribute(hit.face, "BattleArea", &value));
        EXPECT_EQ(2, value);
    }
    // Past the ground's edge nothing is met.
    LayoutCollisionHit hit;
    EXPECT_FALSE(castDown(30.0f, 6.0f, &hit));
}

TEST_F(DemoAreaFaceTest, WithoutItsCollisionModelTheFaceHasNoBody) {
    build(false);
    L::IAttributeBaseObject* area = L::AsAttributeBaseObject(layout_->FindInstanceObjectByName("area_ground")->GetBaseObject());
    ASSERT_NE(nullptr, area);
    EXPECT_EQ(nullptr, static_cast<L::AttributeBaseObject*>(area)->GetCollisionNode());
    // The value is the one the casts read with the model present, so the table comes from the
    // layout and does not need the collision node.
    EXPECT_EQ(1u, area->GetValueByName("MainArea", 0)) << "its table still reads";
    // The map's ground box still stands below it, but no face of the area.
    LayoutCollisionHit hit;
    ASSERT_TRUE(castDown(0.0f, 6.0f, &hit));
    // The tolerance of 1e-4 is far smaller than the 0.01 between the box's top and the face, so
    // the two cannot be confused.
    EXPECT_NEAR(0.0f, hit.position[1], 1e-4f) << "the box's top, not the face at 0.01";
    EXPECT_FALSE(hit.hasAttributes);
}

}  // namespace
}  // namespace vireo::scene::Layout::test
