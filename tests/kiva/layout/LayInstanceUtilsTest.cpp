// The free functions over placed objects, on writer-built layouts in the default layout
// system with the physics bridge over a real physics world: instances by layout name, ray
// casts reading attribute columns, sound-effect blend boxes, and binding missing resources.
#include <gtest/gtest.h>

#include <map>
#include <memory>
#include <string>
#include <vector>

#include <Kiva/Engine/Common/ISceneObject/IWorld.h>
#include <Kiva/Engine/Kinet/Controller/PhysicsHost.h>
#include <Kiva/Engine/Kinet/RigidDynamics/RigidBody.h>
#include <Kiva/Engine/Lay/Calyra/API/LayoutAPI.h>
#include <Kiva/Engine/Lay/Calyra/API/LayoutSystem.h>
#include <Kiva/Engine/Lay/Calyra/External/LayExternalObjectManager.h>
#include <Kiva/Engine/Lay/Calyra/Layout/LayoutHelper.h>
#include <Kiva/Engine/Memory/EngineLog.h>
#include <Kiva/Engine/Lay/Calyra/Layout/LayoutInstanceObjectUtils.h>
#include <Kiva/Engine/Lay/Calyra/Layout/LayoutResourceBindInfo.h>
#include <Kiva/Engine/Lay/Calyra/Resource/LayResourceNode.h>
#include <Kiva/Engine/Lay/Default/External/Kinet/LayPhysicsManager.h>
#include <Kiva/Engine/Lay/Default/External/LayExternalManagerConnector.h>

#include "LayoutBuildSupport.h"
#include "LayoutDoubles.h"
#include <writers/LybWriter.h>
#include "NullWorld.h"

namespace {

namespace Lay = Varn::Kiva::Engine::Lay::Calyra;
namespace L = Lay::Layout;
namespace LR = Lay::Resource;
namespace CE = Lay::External;
namespace CK = Lay::External::Kinet;
namespace DE = Varn::Kiva::Engine::Lay::Default::External;
namespace DK = DE::Kinet;
namespace SG = Varn::Kiva::Engine::Dw::SceneGraph;
namespace SO = Varn::Kiva::Engine::Common::ISceneObject;
namespace Ctl = Varn::Kiva::Engine::Kinet::Controller;
using Vector = Varn::Kiva::Engine::Math::Vector;
using Matrix44 = Varn::Kiva::Engine::Math::Matrix44;
using laytest::LybWriter;
using Node = SG::Resource::ResourceNode;

// Each path is used twice: SetUp registers a creator under it and Base writes it as the first type
// name of a record. Both sides share the constant, so a changed path stays in step.
constexpr const char* kChip = "BaseObjects/BG/BGChipBaseObject";
constexpr const char* kAttribute = "BaseObjects/Attribute/AttributeBaseObject";
constexpr const char* kSound = "BaseObjects/SE/SEBaseObject";
constexpr const char* kBound = "BaseObjects/Bound/BoundBaseObject";

// Turns a small number into a distinct, non-null, 16-aligned pointer, so 10 becomes address 160.
// The tests only compare these pointers and never read through them. Binder answers with 10 plus
// the digit and BoundObject::FindBoundResource with 50 plus the index, so a pointer also tells
// which of the two supplied it.
Node* FakeNode(std::uintptr_t n) { return reinterpret_cast<Node*>(n * 16); }

struct Scene : laytest::NullWorld {};

// Properties of the test types: the type number, and for sound effects the last value sent.
template <class T, std::int32_t Type>
struct TypeProperty : L::LayoutInstanceObjectProperty<T> {
    // The number comes from the template argument and has to equal the one given to the Creator
    // that makes this property, such as 11 for attributes and 30 for bound objects.
    std::int32_t GetType() override { return Type; }
    void UpdateWorldMatrix(const Matrix44&, L::ILayoutInstanceObject*) override {}
    void TerminateTypeSpec() override {}
    bool InitializeTypeSpec() override {
        // Counts calls instead of setting a flag, because the rebinding test checks that each
        // RebindResources call initializes the property once more.
        ++initialized;
        return true;
    }
    void Dump(Lay::Common::ILayoutStringList*) override {}
    int initialized = 0;
};
struct IPlainProperty : L::ILayoutInstanceObjectProperty {};
using AttributeProperty = TypeProperty<IPlainProperty, 11>;
using BoundProperty = TypeProperty<IPlainProperty, 30>;
struct SoundProperty : L::SEInstanceObjectProperty {
    // Values are appended in order, so a test can tell one send from several and can see that a
    // later blend sent nothing here.
    void SendSoundValue(float value) override { sent.push_back(value); }
    bool InitializeTypeSpec() override {
        ++initialized;
        return true;
    }
    std::vector<float> sent;
    int initialized = 0;
};

// A sound effect without resources.
class SoundObject : public L::LayoutBaseObject<laytest::ITestTypeObject> {
public:
    std::int32_t GetType() override { return 6; }
};

// An attribute table whose value at (column, row) is 1000 * column + row.
class AttributeObject : public L::AttributeBaseObject {
public:
    std::int32_t GetType() override { return 11; }
    std::int32_t FindColumn(const char* name) override {
        // Null and unknown names both give -1. Matching is exact and case-sensitive, and column 0
        // is never handed out.
        if (!name) return -1;
        const std::string n = name;
        return n == "DrawEnv" ? 1 : n == "ShadowID" ? 2 : -1;
    }
    std::uint32_t GetValue(std::int32_t column, std::uint32_t row) override {
        // Column and row can both be read back from the value while the row is below 1000. The
        // ray-cast test uses row 0xFFFF, which gives 2 * 1000 + 65535 = 67535 for ShadowID.
        return 1000u * std::uint32_t(column) + row;
    }
};

// Up to three references: "res0", none, "res2" (types 0x62727400 + i), those listed in bound
// already bound; records the nodes of each bind.
class BoundObject : public L::LayoutBaseObject<laytest::ITestTypeObject> {
public:
    // The middle name stays empty, and GetResourceName returns null for index 1 rather than a
    // pointer to it. That gives the tests a reference that is counted and has a type but has no
    // name.
    BoundObject() : names_{::FixedName::fromText("res0"), {}, ::FixedName::fromText("res2")} {}
    std::int32_t GetType() override { return 30; }
    std::int32_t GetResourceCount() override { return count; }
    const ::FixedName* GetResourceName(std::int32_t i) override { return i == 1 ? nullptr : &names_[i]; }
    std::uint32_t GetResourceTypeCode(std::int32_t i) override { return 0x62727400u + std::uint32_t(i); }
    Node* FindBoundResource(const std::uint32_t* type, const ::FixedName* name) override {
        // Both type and name must match a listed index. With bound = {0}, the type 0x62727400 and
        // "res0" give FakeNode(50), while "res2" gives null. Entries of bound must be 0 to 2,
        // since they index names_.
        for (int i : bound)
            if (*type == 0x62727400u + std::uint32_t(i) && *name == names_[i]) return FakeNode(50 + i);
        return nullptr;
    }
    bool BindResources(L::ILayoutResourceBindInfo* info) override {
        // Copies the nodes by index, nulls included, so a test sees which reference each node
        // belongs to. Nothing is added to bound here, so the same references still count as
        // unbound on the next call unless the test lists them itself.
        std::vector<Node*> nodes;
        for (std::uint32_t i = 0; i < info->GetBoundNodeCount(); ++i) nodes.push_back(info->GetBoundNode(i));
        binds.push_back(nodes);
        return true;
    }
    std::int32_t count = 3;
    std::vector<int> bound;
    std::vector<std::vector<Node*>> binds;

private:
    ::FixedName names_[3];
};

template <class Object, class Property>
class Creator : public L::LayoutBaseObjectCreator {
public:
    // Passes type and path on to the base creator. The type should be the one that Object::GetType
    // and Property::GetType return, as in the registrations in SetUp.
    Creator(std::int32_t type, const char* path) : LayoutBaseObjectCreator(type, path) {}
    L::ILayoutBaseObject* CreateBaseObject() override {
        // Allocates with a tagged new, as the property below does, so Object and Property must
        // both be default constructible.
        return new (Lay::LayTag("Kiva.Lay.Layout.BaseObj")) Object;
    }
    L::ILayoutInstanceObjectProperty* CreateInstanceObjectProperty() override {
        return new (Lay::LayTag("Kiva.Lay.Layout.InstProp")) Property;
    }
};

// Finds "res<i>" for i even; records every name asked.
class Binder : public L::testdoubles::NullReferenceOperations<L::LayoutBinder> {
public:
    ResourceNode* FindResource(std::uint32_t type, const ::FixedName& name) override {
        // The name is recorded before the lookup, so failed requests show up too. The length is
        // capped at 16 because a name that fills the whole array has no terminator.
        asked.emplace_back(name.chars, strnlen(name.chars, 16));
        const std::string n = asked.back();
        // The size test comes first, so n[3] is read only from a four-character name. "res2" gives
        // FakeNode(12), while "res1" and longer names give null. The type is ignored.
        return n.size() == 4 && n.rfind("res", 0) == 0 && (n[3] - '0') % 2 == 0 ? FakeNode(10 + (n[3] - '0'))
                                                                                 : nullptr;
    }
    std::vector<std::string> asked;
};

// Counts ray casts and answers no hit.
class CountingPhysics : public CE::ILayPhysicsManager {
public:
    CK::ILayRigidBodyManipulator* CreateRigidBody() override { return nullptr; }
    bool Raycast(const RaycastQuery&, RaycastResult&, std::int32_t) override {
        // The counter is static, so a test can read it through the class without keeping a pointer
        // to the installed object. SetUp sets it back to 0 because it outlives each test.
        ++casts;
        return false;
    }
    const void* FindAttributeTable(const void*) override { return nullptr; }
    std::uint32_t GetAttributeColumnCount(const void*) override { return 0; }
    const char* GetAttributeColumnName(const void*, std::uint32_t) override { return nullptr; }
    std::uint32_t GetAttributeColumnSize(const void*, std::uint32_t) override { return 0; }
    std::uint32_t GetAttributeColumnStride(const void*, std::uint32_t) override { return 0; }
    const void* GetAttributeColumnData(const void*, std::uint32_t) override { return nullptr; }
    bool GetAttributeColumnFlag(const void*, std::uint32_t) override { return false; }
    const void* FindMeshItem(const void*, std::uint16_t, std::int32_t*) override { return nullptr; }
    void ReleaseAll() override {}
    static int casts;
};
int CountingPhysics::casts = 0;

struct PresetBlend {
    std::uint32_t preset0, preset1;
    float weight0, weight1;
};
class RecordingSound : public CE::ILaySoundManager {
public:
    void Reset() override {}
    void SetManagerParameters(std::uint32_t p0, std::uint32_t p1, float w0, float w1) override {
        // Each call is stored whole and in order. The list is static for the same reason as the
        // ray-cast counter and is cleared in SetUp.
        blends.push_back({p0, p1, w0, w1});
    }
    static std::vector<PresetBlend> blends;
};
std::vector<PresetBlend> RecordingSound::blends;

// Brings up a complete layout system for each test: memory, a physics host, a scene pointing to
// that host, the default external managers and creators for four object types. The helpers write
// records, turn a writer's image into a layout and attach physics boxes to instances. Whatever
// they create is kept in the members below until TearDown.
class InstanceUtilsTest : public laytest::LayMemoryFixture {
protected:
    void SetUp() override {
        // The order matters: the memory fixture comes before any allocation, and the host is
        // running and stored in the scene before the layout system receives the scene. The
        // creators go in last but before any test builds a layout, because a layout needs them to
        // create its objects.
        LayMemoryFixture::SetUp();
        host = std::make_unique<Ctl::PhysicsHost>();
        ASSERT_TRUE(host->Initialize());
        scene.host = host.get();
        ASSERT_EQ(0, Lay::InitializeLayoutSystem(&DE::SetupDefaultExternalManagers, nullptr));
        Lay::GetLayoutSystem()->Initialize(&scene, nullptr);
        L::ILayoutObjectFactory* factory = Lay::GetLayoutObjectFactory();
        ASSERT_TRUE(laytest::ReplaceCreator(factory, new (Lay::LayTag("Kiva.Lay.Factory.BaseObjCtr"))
                                                 laytest::TypeCreator(1, kChip, 0)));
        ASSERT_TRUE(laytest::ReplaceCreator(factory, new (Lay::LayTag("Kiva.Lay.Factory.BaseObjCtr"))
                                                 Creator<AttributeObject, AttributeProperty>(11, kAttribute)));
        ASSERT_TRUE(laytest::ReplaceCreator(factory, new (Lay::LayTag("Kiva.Lay.Factory.BaseObjCtr"))
                                                 Creator<SoundObject, SoundProperty>(6, kSound)));
        ASSERT_TRUE(laytest::ReplaceCreator(factory, new (Lay::LayTag("Kiva.Lay.Factory.BaseObjCtr"))
                                                 Creator<BoundObject, BoundProperty>(30, kBound)));
        CountingPhysics::casts = 0;
        RecordingSound::blends.clear();
    }
    void TearDown() override {
        // Teardown runs from the users down to what they use. Body handles go back while the
        // physics manager that made them still exists, layouts are destroyed before the nodes they
        // were set up from are dropped, and the host goes only after the layout system has ended.
        // The memory fixture closes last.
        for (CK::ILayRigidBodyManipulator* h : handles) h->Release();
        Lay::GetLayoutWorld()->DestroyAllLayouts();
        nodes.clear();
        Lay::TerminateLayoutSystem(&DE::TerminateDefaultExternalManagers);
        host.reset();
        LayMemoryFixture::TearDown();
    }

    // Writes the settings record that each test layout starts with. The loop fills three floats at
    // offsets 96, 100 and 104 and three integers at 112, 116 and 120, all inside the 136 bytes.
    static std::uint32_t Settings(LybWriter& w) {
        const std::uint32_t r = w.Record({"MiscObjects/LaySettings/LaySettingsObject"}, "Settings", 136);
        for (std::uint32_t i = 0; i < 3; ++i) {
            w.F32(r + 96 + 4 * i, 100.0f);
            w.U32(r + 112 + 4 * i, 1);
        }
        return r;
    }
    // The record names its own type first and the common base type second. The default of 48 bytes
    // has room for the fields that Sound writes at offsets 36 and 40.
    static std::uint32_t Base(LybWriter& w, const char* path, const char* name, std::uint32_t size = 48) {
        return w.Record({path, "BaseObjects/BaseObject"}, name, size);
    }
    // Only x, y and z of the position are written; w is dropped. The scale is the same on all
    // axes, and the blend-box tests depend on that to get from world to local distances. Clearing
    // the lowest bit of flags, as 0x2 does, gives the hidden box of those tests.
    static std::uint32_t Place(LybWriter& w, const char* name, std::uint32_t base, Vector at, float scale = 1.0f,
                               std::uint8_t flags = 0x3) {
        LybWriter::Placement p;
        p.position[0] = at.x, p.position[1] = at.y, p.position[2] = at.z;
        p.scale[0] = p.scale[1] = p.scale[2] = scale;
        return w.Instance(name, base, p, flags);
    }
    // A layout of the world set up from the writer's image, named name; with a binder when given.
    L::ILayoutManager* Layout(LybWriter& w, const char* name, L::LayoutBinder* binder = nullptr) {
        // The built image is kept in the fixture because the node is created over its bytes. It
        // lives until the fixture is destroyed, which is after TearDown has dropped the nodes.
        images.push_back(w.Build(1));
        std::uint32_t type = LR::GetLayoutResourceTypeCode();
        SG::ReferencePtr<Node> node;
        nodeFactory.CreateNodeFromMemory(node, &type, name, images.back().image.data(),
                                         std::uint32_t(images.back().image.size()), 0);
        nodes.push_back(node);
        L::ILayoutManager* layout = Lay::GetLayoutWorld()->CreateLayout();
        // Holds back the log lines of the setup, so that they don't mix with what a test captures
        // itself. A failed setup is reported, but the layout is still returned, so callers look up
        // their instances and assert that they are non-null.
        memtest::LogCapture quiet;
        const bool ok = binder ? layout->SetupWithBinder(node.Get(), binder, &listener)
                               : layout->SetupFromNode(node.Get(), &listener);
        EXPECT_TRUE(ok);
        return layout;
    }
    // The downcast holds only while the default physics manager is installed. A test that installs
    // another one must not call this or Box afterwards.
    DK::LayPhysicsManager* Physics() {
        return static_cast<DK::LayPhysicsManager*>(Lay::GetLayExternalObjectManager()->GetPhysicsManager());
    }
    // A box of half extents 1 at the position, owned by the instance.
    CK::ILayRigidBodyManipulator* Box(L::ILayoutInstanceObject* owner, Vector at) {
        CK::ILayRigidBodyManipulator* h = Physics()->CreateRigidBody();
        EXPECT_NE(nullptr, h);
        // With half extents of 1, a box placed at y = -2 reaches from -3 to -1, so a ray from
        // above meets it at y = -1. The owner set below is what lets a hit be traced back to a
        // layout instance. TearDown releases the handle.
        CK::LayShapeDescriptor box;
        box.x = box.y = box.z = 1.0f;
        EXPECT_TRUE(h->AddShape(box));
        h->SetPosition(at);
        h->SetLayoutOwner(owner);
        handles.push_back(h);
        return h;
    }

    struct SetupListener : L::ILayoutSetupListener {
        void OnSettings(std::uint32_t, std::uint32_t) override {}
        Lay::Common::Chronograph* GetChronograph() override { return &clock; }
        Lay::Common::Chronograph clock;
    } listener;
    Scene scene;
    std::unique_ptr<Ctl::PhysicsHost> host;
    LR::LayoutResourceNodeFactory nodeFactory;
    std::vector<LybWriter::Built> images;
    std::vector<SG::ReferencePtr<Node>> nodes;
    std::vector<CK::ILayRigidBodyManipulator*> handles;
};

// Two layouts share the name map01 and the order of the Layout calls decides which one is
// searched. "Gate" exists only in the second of them, so finding nothing there shows that the
// search stops at the first layout whose name matches.
TEST_F(InstanceUtilsTest, InstancesAreFoundInTheFirstLayoutOfTheName) {
    LybWriter a, b, c;
    for (LybWriter* w : {&a, &b, &c}) Settings(*w);
    Place(a, "Door", Base(a, kChip, "Chip"), Vector(1, 0, 0, 1));
    Place(b, "Gate", Base(b, kChip, "Chip"), Vector(2, 0, 0, 1));
    Place(c, "Gate", Base(c, kChip, "Chip"), Vector(3, 0, 0, 1));
    L::ILayoutManager* first = Layout(a, "map01");
    Layout(b, "map01");
    L::ILayoutManager* other = Layout(c, "map02");

    EXPECT_EQ(first->FindInstanceObjectByName("Door"), Lay::FindInstanceObject("map01", "Door"));
    EXPECT_NE(nullptr, Lay::FindInstanceObject("map01", "Door"));
    EXPECT_EQ(nullptr, Lay::FindInstanceObject("map01", "Gate")) << "the second map01 is never searched";
    EXPECT_EQ(other->FindInstanceObjectByName("Gate"), Lay::FindInstanceObject("map02", "Gate"));
    EXPECT_EQ(nullptr, Lay::FindInstanceObject("map03", "Door"));
    // A null instance name finds nothing. The next check uses a prefix of both layout names and
    // shows that the whole name has to match.
    EXPECT_EQ(nullptr, Lay::FindInstanceObject("map01", nullptr));
    EXPECT_EQ(nullptr, Lay::FindInstanceObject("map0", "Door"));
}

TEST_F(InstanceUtilsTest, TheCurrentLayoutNameIsTheFirstLayoutsName) {
    char name[Lay::LayoutHelper::kNameSize];
    // Filling the buffer with 'x' makes the empty-string check meaningful: it passes only if the
    // call wrote a terminator even though no layout exists.
    std::memset(name, 'x', sizeof name);
    Lay::LayoutHelper::getCurrentLayoutName(name);
    EXPECT_STREQ("", name);  // no layout yet
    LybWriter a, b;
    for (LybWriter* w : {&a, &b}) Settings(*w);
    Place(a, "Door", Base(a, kChip, "Chip"), Vector(1, 0, 0, 1));
    Place(b, "Gate", Base(b, kChip, "Chip"), Vector(2, 0, 0, 1));
    // Fifteen characters and the terminator take 16 bytes, so the check below would catch a name
    // cut short by one. The second layout must not replace the answer.
    Layout(a, "map_fifteen_chr");  // 15 characters
    Layout(b, "map02");
    Lay::LayoutHelper::getCurrentLayoutName(name);
    EXPECT_STREQ("map_fifteen_chr", name);
}

namespace {
// The log callback is a plain function pointer and can't carry state, so the text is collected in
// a global. The test clears it before use.
std::string gHelperLog;
int keepHelperLog(const char* text, int) {
    gHelperLog += text;
    return 0;
}
}  // namespace

// Slot 0 of the table holds the count and the ids follow from slot 1. The pointer is fetched once
// and read after each set, so it has to refer to the live table and not to a copy. No layout
// system is needed, hence the plain TEST.
TEST(LayoutHelperCubeMapIds, TheTableKeepsACountAndAtMost41IdsAndSaysOnceWhenCut) {
    const int* table = Lay::LayoutHelper::getCubeMapIdTable();
    // Expects a table nobody has filled yet, with -1 even in the count slot, so no other code in
    // the process may have set ids before this point. The bound is inclusive because the count
    // takes one slot on top of the capacity.
    for (int i = 0; i <= Lay::LayoutHelper::kCubeMapIdCapacity; ++i) EXPECT_EQ(table[i], -1) << i;
    const int three[] = {42, 7, 11};
    Lay::LayoutHelper::setCubeMapIds(3, three);
    EXPECT_EQ(table[0], 3);
    EXPECT_EQ(table[1], 42);
    EXPECT_EQ(table[3], 11);
    EXPECT_EQ(table[4], -1);
    auto* before = ::Varn::Kiva::Engine::engineLogCallback;
    ::Varn::Kiva::Engine::engineLogCallback = &keepHelperLog;
    gHelperLog.clear();
    int sixty[60];
    for (int i = 0; i < 60; ++i) sixty[i] = 100 + i;
    // The same oversized list is set twice, so a message written on each call would be counted
    // twice below. The previous callback is put back before the checks.
    Lay::LayoutHelper::setCubeMapIds(60, sixty);
    Lay::LayoutHelper::setCubeMapIds(60, sixty);
    ::Varn::Kiva::Engine::engineLogCallback = before;
    EXPECT_EQ(table[0], 41);
    EXPECT_EQ(table[1], 100);
    // 41 of the 60 ids fit, so the last one kept is sixty[40] = 100 + 40 = 140, stored in slot 41.
    EXPECT_EQ(table[41], 140);
    std::size_t said = 0;
    for (std::size_t at = gHelperLog.find("60 cube-map block ids"); at != std::string::npos;
         at = gHelperLog.find("60 cube-map block ids", at + 1))
        ++said;
    EXPECT_EQ(said, 1u) << gHelperLog;
    Lay::LayoutHelper::setCubeMapIds(0, nullptr);
    EXPECT_EQ(table[0], 0);
}

// Two boxes stand below the rays: one owned by an attribute instance at x = 0, the other by an
// ordinary instance at x = 10. Only the first makes RaycastCollision return true. The blocks also
// limit the life of each hit record, which the handle count at the end depends on.
TEST_F(InstanceUtilsTest, RayCastsReadTheHitAttributeColumns) {
    LybWriter w;
    Settings(w);
    Place(w, "Floor", Base(w, kAttribute, "Attr"), Vector(0, 0, 0, 1));
    Place(w, "Rock", Base(w, kChip, "Chip"), Vector(10, 0, 0, 1));
    L::ILayoutManager* layout = Layout(w, "map01");
    L::ILayoutInstanceObject* floor = layout->FindInstanceObjectByName("Floor");
    L::ILayoutInstanceObject* rock = layout->FindInstanceObjectByName("Rock");
    ASSERT_NE(nullptr, floor);
    ASSERT_NE(nullptr, rock);
    CK::ILayRigidBodyManipulator* floorBody = Box(floor, Vector(0, -2, 0, 1));
    CK::ILayRigidBodyManipulator* rockBody = Box(rock, Vector(10, -2, 0, 1));
    host->OnFrame(10000);
    const std::uint32_t id = layout->GetLayoutId();

    {
        Lay::LayoutRaycastQuery q;
        q.start = Vector(0, 5, 0, 1), q.end = Vector(0, -10, 0, 1), q.filter = ~0u, q.layoutId = id;
        // Columns are read only on request. With both flags set, the hit looks up DrawEnv and
        // ShadowID in the attribute object of the instance it struck.
        q.wantDrawEnv = q.wantShadowId = 1;
        Lay::LayoutRaycastHit hit;
        ASSERT_TRUE(Lay::RaycastCollision(q, hit, 0));
        EXPECT_FLOAT_EQ(-1.0f, hit.position.y);
        EXPECT_FLOAT_EQ(1.0f, hit.normal.y);
        EXPECT_EQ(0xFFFFu, hit.attributeIndex);  // a box has no triangles
        // The bodies are compared, not the handles, because the hit record holds a handle of its
        // own from the pool to the same body.
        EXPECT_EQ(floorBody->GetBody(), hit.GetCollisionObject()->GetBody());
        EXPECT_EQ(floorBody->GetBody()->GetFirstShape(), hit.hitShape);
        EXPECT_EQ(floor, hit.hitInstance);
        // ShadowID is column 2 and the row is the hit's attribute index, so the value is 2000 +
        // 65535 = 67535. DrawEnv is not copied the same way: the raw value would be 1000 + 65535,
        // yet the result is 0 without a container to resolve it.
        EXPECT_EQ(2000u + 0xFFFFu, hit.shadowId);
        EXPECT_EQ(0u, hit.drawEnv) << "no draw-environment container in the layout";
    }
    {
        // The segment form asks for no columns.
        Lay::LayoutRaycastHit hit;
        ASSERT_TRUE(Lay::RaycastCollision(Vector(0, 5, 0, 1), Vector(0, -10, 0, 1), ~0u, id, hit, 0));
        EXPECT_EQ(floor, hit.hitInstance);
        EXPECT_EQ(0u, hit.shadowId);
    }
    {
        // Anything but an attribute instance: filled, yet false.
        Lay::LayoutRaycastHit hit;
        // A false result does not mean an empty record. Position, body and shape describe the
        // rock, but hitInstance stays null although the body has an owner, so a caller has to look
        // at the fields to tell this from a miss.
        EXPECT_FALSE(Lay::RaycastCollision(Vector(10, 5, 0, 1), Vector(10, -10, 0, 1), ~0u, id, hit, 0));
        EXPECT_FLOAT_EQ(-1.0f, hit.position.y);
        EXPECT_FLOAT_EQ(10.0f, hit.position.x);
        EXPECT_EQ(rockBody->GetBody(), hit.GetCollisionObject()->GetBody());
        EXPECT_EQ(rockBody->GetBody()->GetFirstShape(), hit.hitShape);
        EXPECT_EQ(nullptr, hit.hitInstance);
    }
    // Misses, zero-length segments and unknown layouts leave the record as constructed.
    struct Case {
        const char* what;
        Vector start, end;
        std::uint32_t layout;
    };
    // The third case shows that only x, y and z count towards the length: its end points differ in
    // w alone and are treated as one point. In the last case the ray would hit the floor, but id +
    // 100 belongs to no layout here, so the body is not reported.
    const Case misses[] = {{"nothing below", Vector(5, 5, 0, 1), Vector(5, -10, 0, 1), id},
                           {"zero length", Vector(0, 5, 0, 1), Vector(0, 5, 0, 1), id},
                           {"only w differs", Vector(0, 5, 0, 1), Vector(0, 5, 0, 0), id},
                           {"unknown layout", Vector(0, 5, 0, 1), Vector(0, -10, 0, 1), id + 100}};
    for (const Case& c : misses) {
        Lay::LayoutRaycastHit hit;
        EXPECT_FALSE(Lay::RaycastCollision(c.start, c.end, ~0u, c.layout, hit, 0)) << c.what;
        EXPECT_EQ(nullptr, hit.GetCollisionObject()) << c.what;
        EXPECT_EQ(nullptr, hit.hitShape) << c.what;
        // These are the values of a newly built record: position y 0 and w 1, and a normal
        // pointing up. The normal alone therefore can't show that something was hit, since a flat
        // floor gives the same y.
        EXPECT_FLOAT_EQ(0.0f, hit.position.y) << c.what;
        EXPECT_FLOAT_EQ(1.0f, hit.position.w) << c.what;
        EXPECT_FLOAT_EQ(1.0f, hit.normal.y) << c.what;
    }
    // Every hit record gave its handle back.
    const std::size_t pooled = Physics()->GetPoolCount();
    {
        Lay::LayoutRaycastHit hit;
        ASSERT_TRUE(Lay::RaycastCollision(Vector(0, 5, 0, 1), Vector(0, -10, 0, 1), ~0u, id, hit, 0));
        EXPECT_EQ(pooled - 1, Physics()->GetPoolCount());
    }
    EXPECT_EQ(pooled, Physics()->GetPoolCount());
}

TEST_F(InstanceUtilsTest, AZeroLengthSegmentNeverReachesThePhysicsSide) {
    LybWriter w;
    Settings(w);
    L::ILayoutManager* layout = Layout(w, "map01");
    // The layout is set up first, with the default managers, and the counting manager is installed
    // afterwards. No boxes are created in this test, so TearDown has no handles to release.
    DE::testing::InstallExternalManagers(nullptr, nullptr, nullptr, new CountingPhysics);
    Lay::LayoutRaycastHit hit;
    EXPECT_FALSE(Lay::RaycastCollision(Vector(1, 2, 3, 1), Vector(1, 2, 3, 1), ~0u, layout->GetLayoutId(), hit, 0));
    EXPECT_EQ(0, CountingPhysics::casts);
    // Moving the end by 1 in z makes the segment real and the count rises to 1. This shows that
    // the counter is connected, so the 0 above comes from the length check.
    EXPECT_FALSE(Lay::RaycastCollision(Vector(1, 2, 3, 1), Vector(1, 2, 4, 1), ~0u, layout->GetLayoutId(), hit, 0));
    EXPECT_EQ(1, CountingPhysics::casts);
}

class SoundBlendTest : public InstanceUtilsTest {
protected:
    // A sound-effect base of play mode mode; for blend boxes (mode 10) its block: kind byte,
    // then two names or two presets.
    static std::uint32_t Sound(LybWriter& w, const char* name, std::uint8_t mode, int blockKind = -1,
                               const char* first = nullptr, const char* second = nullptr,
                               std::uint8_t preset0 = 0, std::uint8_t preset1 = 0) {
        const std::uint32_t r = Base(w, kSound, name);
        w.U8(r + 40, mode);
        if (blockKind >= 0) {
            // Joins both names with their terminators: "Near" and "Far" give 9 bytes, hence a
            // block of 11, with the names starting at offset 2. Two null names still give two zero
            // bytes, which is just the room the two presets of kind 1 need at offsets 2 and 3.
            const std::string names = std::string(first ? first : "") + '\0' + (second ? second : "") + '\0';
            const std::uint32_t block = w.Alloc(std::uint32_t(2 + names.size()));
            w.U8(block, std::uint8_t(blockKind));
            if (blockKind == 1) {
                w.U8(block + 2, preset0);
                w.U8(block + 3, preset1);
            } else {
                for (std::size_t i = 0; i < names.size(); ++i) w.U8(block + 2 + std::uint32_t(i), std::uint8_t(names[i]));
            }
            // Runs only when a block was requested. With the default kind of -1 the record keeps
            // its mode but has no pointer at offset 36.
            w.Pointer(r, 48, 36, block);
        }
        return r;
    }
    void SetUp() override {
        InstanceUtilsTest::SetUp();
        LybWriter w;
        Settings(w);
        const std::uint32_t plain = Sound(w, "Plain", 3);
        // Near and Far are the targets that the named boxes refer to. They stand well away from
        // the boxes, and the boxes are 10 apart with a half size of 1, so no test point lies in
        // two of them.
        Place(w, "Near", plain, Vector(50, 0, 0, 1));
        Place(w, "Far", plain, Vector(60, 0, 0, 1));
        Place(w, "Named", Sound(w, "NamedBox", 10, 0, "Near", "Far"), Vector(0, 0, 0, 1), 2.0f);
        Place(w, "Presets", Sound(w, "PresetBox", 10, 1, nullptr, nullptr, 5, 9), Vector(10, 0, 0, 1), 2.0f);
        Place(w, "Odd", Sound(w, "OddBox", 10, 2, "Near", "Far"), Vector(20, 0, 0, 1), 2.0f);
        Place(w, "Hidden", Sound(w, "HiddenBox", 10, 0, "Near", "Far"), Vector(30, 0, 0, 1), 2.0f, 0x2);
        // This one carries a complete named block but has mode 3. It shows that the mode decides
        // whether an object is a blend box, not the presence of a block.
        Place(w, "Loud", Sound(w, "LoudBox", 3, 0, "Near", "Far"), Vector(40, 0, 0, 1), 2.0f);
        layout = Layout(w, "map01");
        near = layout->FindInstanceObjectByName("Near");
        far = layout->FindInstanceObjectByName("Far");
        ASSERT_NE(nullptr, near);
        ASSERT_NE(nullptr, far);
    }
    SoundProperty* PropertyOf(L::ILayoutInstanceObject* instance) {
        // The cast relies on the creator for kSound, which pairs SoundObject with SoundProperty,
        // so it may be used only on sound instances.
        return static_cast<SoundProperty*>(instance->GetProperty());
    }
    L::ILayoutManager* layout = nullptr;
    L::ILayoutInstanceObject* near = nullptr;
    L::ILayoutInstanceObject* far = nullptr;
};

// At scale 2 a box reaches 1 unit from its centre, which is 0.5 in local space. The first weight
// is local z + 0.5, so z = 1 gives 1, z = 0 gives 0.5 and z = -1 gives 0, and the second weight is
// the rest. Points on a face count as inside, while y = 1.01 is outside.
TEST_F(SoundBlendTest, TheFirstBlendBoxHoldingThePointGivesItsWeights) {
    struct Case {
        const char* what;
        Vector point;
        std::uint8_t found;
        std::uint32_t mode;
        float weight0;
        bool named;
    };
    const Case cases[] = {
        {"on the far face, named", Vector(0, 0, 1, 1), 1, 0, 1.0f, true},
        {"centre, named", Vector(0, 0, 0, 1), 1, 0, 0.5f, true},
        {"on the near face, presets", Vector(10, 1, -1, 1), 1, 1, 0.0f, false},
        {"just outside", Vector(0, 1.01f, 0, 1), 0, 0, 0.0f, false},
        {"unknown block kind", Vector(20, 0, 0, 1), 0, 0, 0.0f, false},
        {"hidden box", Vector(30, 0, 0, 1), 0, 0, 0.0f, false},
        {"not a blend box", Vector(40, 0, 0, 1), 0, 0, 0.0f, false},
    };
    for (const Case& c : cases) {
        Lay::SEBlendResult r;
        // The result starts with non-zero values, so the cases that find nothing also prove that
        // the call clears these fields and doesn't leave them as they were.
        r.found = 7, r.mode = 7, r.entry[0].preset = 7;
        Lay::FindSEBlendAtPosition(c.point, &r);
        EXPECT_EQ(c.found, r.found) << c.what;
        EXPECT_EQ(c.mode, r.mode) << c.what;
        EXPECT_FLOAT_EQ(c.weight0, r.entry[0].weight) << c.what;
        EXPECT_FLOAT_EQ(c.found ? 1.0f - c.weight0 : 0.0f, r.entry[1].weight) << c.what;
        EXPECT_EQ(c.named ? near : nullptr, r.entry[0].instance) << c.what;
        EXPECT_EQ(c.named ? far : nullptr, r.entry[1].instance) << c.what;
        // Presets are filled only for a preset box and instances only for a named one; the other
        // pair stays zero or null. On a miss both are empty and both weights are 0.
        EXPECT_EQ(c.found && !c.named ? 5u : 0u, r.entry[0].preset) << c.what;
        EXPECT_EQ(c.found && !c.named ? 9u : 0u, r.entry[1].preset) << c.what;
    }
}

TEST_F(SoundBlendTest, BlendsReachTheSoundSide) {
    DE::testing::InstallExternalManagers(nullptr, new RecordingSound, nullptr, nullptr);
    // World z of 0.5 divided by the scale of 2 gives local 0.25, so Near gets 0.75 and Far 0.25. A
    // named blend goes to the properties of the two instances, and the sound manager hears nothing
    // of it.
    Lay::UpdateSEBlendAtPosition(Vector(0, 0, 0.5f, 1));  // local z = 0.25
    EXPECT_EQ(std::vector<float>{0.75f}, PropertyOf(near)->sent);
    EXPECT_EQ(std::vector<float>{0.25f}, PropertyOf(far)->sent);
    EXPECT_TRUE(RecordingSound::blends.empty());

    Lay::UpdateSEBlendAtPosition(Vector(10, 0, 0, 1));
    // No box holds this point, yet the sound manager is still called, with zero presets and zero
    // weights, so an earlier preset blend doesn't stay in force. This accounts for the second
    // entry checked below.
    Lay::UpdateSEBlendAtPosition(Vector(100, 0, 0, 1));
    ASSERT_EQ(2u, RecordingSound::blends.size());
    EXPECT_EQ(5u, RecordingSound::blends[0].preset0);
    EXPECT_EQ(9u, RecordingSound::blends[0].preset1);
    EXPECT_FLOAT_EQ(0.5f, RecordingSound::blends[0].weight0);
    EXPECT_FLOAT_EQ(0.5f, RecordingSound::blends[0].weight1);
    EXPECT_EQ(0u, RecordingSound::blends[1].preset0 + RecordingSound::blends[1].preset1);
    EXPECT_EQ(0.0f, RecordingSound::blends[1].weight0 + RecordingSound::blends[1].weight1);
    EXPECT_EQ(1u, PropertyOf(near)->sent.size());

    // Without a sound bridge a blend is dropped quietly.
    DE::testing::InstallExternalManagers(nullptr, nullptr, nullptr, nullptr);
    // There is nothing to compare here; the check is that the call returns with no sound manager
    // installed.
    Lay::UpdateSEBlendAtPosition(Vector(10, 0, 0, 1));
}

class BindMissingTest : public InstanceUtilsTest {
protected:
    void SetUp() override {
        InstanceUtilsTest::SetUp();
        LybWriter w;
        Settings(w);
        Place(w, "Thing", Base(w, kBound, "Bound"), Vector(0, 0, 0, 1));
        binder = new Binder;
        layout = Layout(w, "map01", binder);
        instance = static_cast<L::LayoutInstanceObject*>(layout->FindInstanceObjectByName("Thing"));
        ASSERT_NE(nullptr, instance);
        // The cast is valid because the creator for kBound makes BoundObject. The two clear calls
        // drop whatever the layout setup recorded, so each test counts only its own binds and
        // lookups.
        base = static_cast<BoundObject*>(instance->GetBaseObject());
        base->binds.clear();
        binder->asked.clear();
    }
    // This count is not reset after setup, so tests take its value first and compare differences.
    int Initialized() { return static_cast<BoundProperty*>(instance->GetProperty())->initialized; }
    Binder* binder = nullptr;  // owned by the layout
    L::ILayoutManager* layout = nullptr;
    L::LayoutInstanceObject* instance = nullptr;
    BoundObject* base = nullptr;
};

// The object has three references and the middle one has no name. It can't be looked up, so the
// binder is not asked for it, one failure is logged with its type and its slot stays null. The
// node for "res2" therefore arrives at index 2 and does not move up to 1.
TEST_F(BindMissingTest, EveryReferenceKeepsItsIndex) {
    memtest::LogCapture log;
    instance->BindMissingResources();
    ASSERT_EQ(1u, base->binds.size());
    EXPECT_EQ((std::vector<Node*>{FakeNode(10), nullptr, FakeNode(12)}), base->binds[0]);
    EXPECT_EQ((std::vector<std::string>{"res0", "res2"}), binder->asked);
    EXPECT_EQ((std::vector<std::pair<int, std::string>>{
                  {2, "[Lay:InstObjUtil:BindInfo] ResID:(null) ResType:0x62727401 -> failed.\n"}}),
              log.Lines());

    // A bound reference is not asked again and holds its place with no node.
    base->bound = {0};
    binder->asked.clear();
    instance->BindMissingResources();
    ASSERT_EQ(2u, base->binds.size());
    EXPECT_EQ((std::vector<Node*>{nullptr, nullptr, FakeNode(12)}), base->binds[1]);
    EXPECT_EQ((std::vector<std::string>{"res2"}), binder->asked);
}

// Each call initializes the property again, three times in all, but only the last two bind. Null
// and empty text are different here: null binds, while "" skips the binding and does nothing but
// initialize.
TEST_F(BindMissingTest, RebindingBindsUnlessGivenTheEmptyText) {
    memtest::LogCapture quiet;
    const int before = Initialized();
    instance->RebindResources("");
    EXPECT_TRUE(base->binds.empty());
    EXPECT_EQ(before + 1, Initialized());
    instance->RebindResources(nullptr);
    EXPECT_EQ(1u, base->binds.size());
    instance->RebindResources("res2");
    EXPECT_EQ(2u, base->binds.size());
    EXPECT_EQ(before + 3, Initialized());
}

TEST_F(BindMissingTest, NothingIsBoundWhenNothingIsMissing) {
    memtest::LogCapture log;
    // With one reference that is already bound, and then with no references at all, BindResources
    // is not called even with an empty list. The count of 1 also keeps the nameless reference at
    // index 1 out of the walk, so no failure is logged.
    base->count = 1;
    base->bound = {0};
    instance->BindMissingResources();
    base->count = 0;
    instance->BindMissingResources();
    EXPECT_TRUE(base->binds.empty());
    EXPECT_TRUE(binder->asked.empty());
    EXPECT_TRUE(log.Lines().empty());
}

}  // namespace
