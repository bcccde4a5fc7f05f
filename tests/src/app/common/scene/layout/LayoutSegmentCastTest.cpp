// The map services' layout collision cast as the running game answers it: a segment cast
// against the current data sheet's layout over a real physics world, whose attribute face
// answers its area values by name.
#include <Kiva/Engine/Kinet/RigidDynamics/RigidBody.h>
#include <Kiva/Engine/Lay/Calyra/External/LayExternalObjectManager.h>
#include <Kiva/Engine/Lay/Calyra/Layout/AttributeBaseObject.h>
#include <Kiva/Engine/Lay/Calyra/Layout/LayoutInstanceObject.h>
#include <Kiva/Engine/Lay/Calyra/Layout/LayoutManager.h>
#include <Kiva/Engine/Lay/Calyra/Layout/LayoutWorld.h>
#include <Kiva/Engine/Lay/Calyra/Resource/LayResourceNode.h>
#include <Kiva/Engine/Lay/Default/External/Kinet/LayPhysicsManager.h>
#include <app/common/ds/Datasheet.h>
#include <app/common/scene/SceneDataSheet.h>
#include <app/common/scene/SceneLayoutSegmentCast.h>

#include <cmath>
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
        if (!name) return -1;
        const std::string n = name;
        return n == "MainArea" ? 0 : n == "MobNpc" ? 1 : -1;
    }
    std::uint32_t GetValue(std::int32_t column, std::uint32_t row) override { return column == 0 ? 3u : row; }
};
class ChipObject : public L::LayoutBaseObject<laytest::ITestTypeObject> {
public:
    std::int32_t GetType() override { return 1; }
};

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
    void SetUp() override {
        GameLayoutFixture::SetUp();
        L::ILayoutObjectFactory* factory = Lay::GetLayoutObjectFactory();
        ASSERT_TRUE(laytest::ReplaceCreator(factory, new (Lay::LayTag("Kiva.Lay.Factory.BaseObjCtr"))
                                                 Creator<ChipObject, PlainProperty<1>>(1, kChip)));
        ASSERT_TRUE(laytest::ReplaceCreator(factory, new (Lay::LayTag("Kiva.Lay.Factory.BaseObjCtr"))
                                                 Creator<AreaTable, PlainProperty<11>>(11, kAttribute)));
        laytest::LybWriter& w = writers_.emplace_back();
        const std::uint32_t settings = w.Record({"MiscObjects/LaySettings/LaySettingsObject"}, "Settings", 136);
        for (std::uint32_t i = 0; i < 3; ++i) {
            w.F32(settings + 96 + 4 * i, 100.0f);
            w.U32(settings + 112 + 4 * i, 1);
        }
        place(w, "Floor", w.Record({kAttribute, "BaseObjects/BaseObject"}, "Attr", 48), Vector(0, 0, 0, 1));
        place(w, "Rock", w.Record({kChip, "BaseObjects/BaseObject"}, "Chip", 48), Vector(10, 0, 0, 1));
        built_.push_back(w.Build(1));
        const std::uint32_t type = Lay::Resource::GetLayoutResourceTypeCode();
        factory_.CreateNodeFromMemory(node_, &type, "b000", built_.back().image.data(),
                                      std::uint32_t(built_.back().image.size()), 0);
        layout_ = Lay::GetLayoutWorld()->CreateLayout();
        ASSERT_TRUE(layout_->SetupFromNode(node_.Get(), &listener_));
        box(layout_->FindInstanceObjectByName("Floor"), Vector(0, -2, 0, 1));
        box(layout_->FindInstanceObjectByName("Rock"), Vector(10, -2, 0, 1));
        host_->OnFrame(10000);
        ds::DatasheetManager::createInstance();
        ::vireo::scene::test::addDemoTables();
        sheet_ = std::make_unique<SceneDataSheet>();
        sheet_->layoutManager = static_cast<decltype(sheet_->layoutManager)>(layout_);
        setCurrentDataSheet(sheet_.get());
    }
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
    static bool cast(float x, LayoutCollisionHit* hit) {
        const float from[4] = {x, 5.0f, 0.0f, 1.0f}, to[4] = {x, -10.0f, 0.0f, 1.0f};
        return castLayoutCollisionSegment(from, to, 0x101, hit);
    }

    struct SetupListener : L::ILayoutSetupListener {
        void OnSettings(std::uint32_t, std::uint32_t) override {}
        Lay::Common::Chronograph* GetChronograph() override { return &clock; }
        Lay::Common::Chronograph clock;
    } listener_;
    Lay::Resource::LayoutResourceNodeFactory factory_;
    SG::ReferencePtr<SG::Resource::ResourceNode> node_;
    L::ILayoutManager* layout_ = nullptr;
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
    std::int32_t value = -7;
    EXPECT_TRUE(hit.attribute(hit.face, "MainArea", &value));
    EXPECT_EQ(3, value);
    EXPECT_TRUE(hit.attribute(hit.face, "MobNpc", &value));
    EXPECT_EQ(hit.faceIndex, value);
    value = -7;
    EXPECT_FALSE(hit.attribute(hit.face, "LevelArea", &value)) << "no such column";
    EXPECT_EQ(-7, value);
    EXPECT_FALSE(hit.attribute(hit.face, nullptr, &value));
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
    EXPECT_FALSE(castLayoutCollisionSegment(misses[0].from, misses[0].to, 0x101, nullptr));
    // Without a layout or a data sheet nothing is cast.
    sheet_->layoutManager = nullptr;
    EXPECT_FALSE(cast(0.0f, &hit));
    setCurrentDataSheet(nullptr);
    EXPECT_FALSE(cast(0.0f, &hit));
}

}  // namespace
}  // namespace vireo::scene::Layout::test
