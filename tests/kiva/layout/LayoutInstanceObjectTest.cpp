// Instance objects: records, transforms with the layout's override store, visibility,
// listeners, the reference count, the property and unit routes, and the dump.
#include <Kiva/Engine/Common/Math/Matrix44.h>
#include <Kiva/Engine/Dw/SceneGraph/Resource/ResourceNode.h>
#include <Kiva/Engine/Lay/Calyra/API/LayoutAPI.h>
#include <Kiva/Engine/Lay/Calyra/Display/MotionUtils.h>
#include <Kiva/Engine/Lay/Calyra/Layout/LayoutBaseObject.h>
#include <Kiva/Engine/Lay/Calyra/Layout/LayoutBaseObjectCreator.h>
#include <Kiva/Engine/Lay/Calyra/Layout/LayoutBaseObjectManager.h>
#include <Kiva/Engine/Lay/Calyra/Layout/LayoutInstanceObject.h>
#include <Kiva/Engine/Lay/Calyra/Layout/LayoutInstanceObjectProperty.h>
#include <Kiva/Engine/Lay/Calyra/Layout/LayoutObjectFactory.h>
#include <Kiva/Engine/Lay/Calyra/Layout/LayoutSetupListener.h>
#include <gtest/gtest.h>

#include <array>
#include <functional>
#include <string>
#include <vector>

#include "DrawableDoubles.h"
#include "LayoutDoubles.h"
#include "LayoutTestSupport.h"
#include <writers/LybWriter.h>

namespace {

namespace Lay = Varn::Kiva::Engine::Lay::Calyra;
namespace L = Lay::Layout;
namespace Math = Varn::Kiva::Engine::Math;

using Trace = std::vector<std::string>;

class ITestBaseObject : public L::ILayoutBaseObject {};

class TestBaseObject : public L::LayoutBaseObject<ITestBaseObject> {
public:
    TestBaseObject(std::int32_t type, Trace* trace) : type_(type), trace_(trace) {}
    std::int32_t GetType() override { return type_; }
    bool SetupInstance(L::ILayoutInstanceObject* instance, const Math::Matrix44*) override {
        trace_->push_back(std::string("setup ") + instance->GetId());
        return true;
    }
    bool BindResources(L::ILayoutResourceBindInfo*) override {
        core_.Notify(&L::ILayoutBaseObjectListener::OnBaseObjectNotify1);
        return true;
    }

private:
    std::int32_t type_;
    Trace* trace_;
};

class ITestProperty : public L::ILayoutInstanceObjectProperty {};

class TestProperty : public L::LayoutInstanceObjectProperty<ITestProperty> {
public:
    TestProperty(std::int32_t type, Trace* trace) : type_(type), trace_(trace) {}
    ~TestProperty() override { trace_->push_back("property gone"); }
    std::int32_t GetType() override { return type_; }
    void UpdateWorldMatrix(const Math::Matrix44&, L::ILayoutInstanceObject*) override { trace_->push_back("world"); }
    void OnChanged(L::ILayoutInstanceObject*) override { trace_->push_back("changed"); }
    void OnBaseObjectNotify1(L::ILayoutBaseObject*) override { trace_->push_back("bound"); }
    void SetTypeSpecActive(bool active) override { trace_->push_back(active ? "active" : "inactive"); }
    void TerminateTypeSpec() override { trace_->push_back(std::string("terminate ") + Id()); }
    bool InitializeTypeSpec() override { return true; }
    void Dump(Lay::Common::ILayoutStringList* lines) override { lines->Append("test property"); }
    const Drawable* GetShape(std::int32_t i) const override { return Shape(i); }
    Drawable* GetShape(std::int32_t i) override { return Shape(i); }
    std::int32_t GetShapeCount() override { return std::int32_t(shapes.size()); }
    std::vector<Drawable*> shapes;

private:
    Drawable* Shape(std::int32_t i) const {
        return i >= 0 && std::size_t(i) < shapes.size() ? shapes[std::size_t(i)] : nullptr;
    }
    const char* Id() { return GetInstanceObject() ? GetInstanceObject()->GetId() : "?"; }
    std::int32_t type_;
    Trace* trace_;
};

// Base objects of the types a test names; types 1 and 8 have a property.
class TestCreator : public L::LayoutBaseObjectCreator {
public:
    TestCreator(std::int32_t type, const char* path, Trace* trace) : LayoutBaseObjectCreator(type, path), trace_(trace) {}
    L::ILayoutBaseObject* CreateBaseObject() override {
        return new (Lay::LayTag("Kiva.Lay.Layout.BaseObj")) TestBaseObject(GetType(), trace_);
    }
    L::ILayoutInstanceObjectProperty* CreateInstanceObjectProperty() override {
        if (GetType() != 1 && GetType() != 8) return nullptr;
        return new (Lay::LayTag("Kiva.Lay.Layout.InstProp")) TestProperty(GetType(), trace_);
    }

private:
    Trace* trace_;
};

// A unit with members, standing in for the unit info class.
class TestUnit : public L::testdoubles::NullUnitInfo {
public:
    explicit TestUnit(Trace* trace) : trace_(trace) {}
    ~TestUnit() override {
        for (L::ILayoutInstanceObject* m : members) m->Release();
        trace_->push_back("unit gone");
    }
    bool Initialize(const L::LayoutRecordRef& definition, L::ILayoutInstanceObject* root, L::ILayoutManager*,
                    std::uintptr_t word) override {
        trace_->push_back("unit init " + std::to_string(definition.offset) + " " + root->GetId() + " " +
                          std::to_string(word));
        return true;
    }
    void CreateInstanceTable() override { trace_->push_back("table"); }
    void NotifyReleased() override { trace_->push_back("unit released"); }
    std::uint32_t GetMemberCount() override { return std::uint32_t(members.size()); }
    L::ILayoutInstanceObject* GetMember(std::uint32_t i) override { return members[i]; }
    void UpdateWorldMatrix(const Math::Matrix44& world) override { unitWorld = world; }
    void SetActive(std::uintptr_t, bool on) override { trace_->push_back(on ? "unit active" : "unit inactive"); }
    std::vector<L::ILayoutInstanceObject*> members;
    Math::Matrix44 unitWorld;

private:
    Trace* trace_;
};

// The library's core with unit infos made as TestUnits.
class UnitCore : public L::DefaultLayoutObjectFactoryCore {
public:
    UnitCore(L::ILayoutObjectFactory* factory, Trace* trace) : DefaultLayoutObjectFactoryCore(factory), trace_(trace) {}
    L::ILayoutUnitInfo* CreateUnitInfo() override { return last = new TestUnit(trace_); }
    void DestroyUnitInfo(L::ILayoutUnitInfo* unit) override { delete unit; }
    TestUnit* last = nullptr;

private:
    Trace* trace_;
};

// The layout's override store and its post-update request.
class StoreLayout : public L::testdoubles::NullLayoutManager {
public:
    std::int32_t AllocateTransformOverride(std::int32_t kind) override {
        if (kind < 0 || kind > 2) return -1;
        store[std::size_t(kind)].push_back({kind == 2 ? 1.0f : 0.0f, kind == 2 ? 1.0f : 0.0f, kind == 2 ? 1.0f : 0.0f});
        return std::int32_t(store[std::size_t(kind)].size() - 1);
    }
    float* GetTranslationOverride(std::int32_t i) override { return store[0][std::size_t(i)].data(); }
    float* GetRotationOverride(std::int32_t i) override { return store[1][std::size_t(i)].data(); }
    float* GetScaleOverride(std::int32_t i) override { return store[2][std::size_t(i)].data(); }
    void SetTranslationOverride(std::int32_t i, const float* v) override { Write(0, i, v); }
    void SetRotationOverride(std::int32_t i, const float* v) override { Write(1, i, v); }
    void SetScaleOverride(std::int32_t i, const float* v) override { Write(2, i, v); }
    void RequestPostUpdate() override { ++postUpdates; }
    std::vector<std::array<float, 3>> store[3];
    int postUpdates = 0;

private:
    void Write(int kind, std::int32_t i, const float* v) {
        auto& e = store[kind][std::size_t(i)];
        e = {v[0], v[1], v[2]};
    }
};

class Lines : public Lay::Common::ILayoutStringList {
public:
    void Append(const char* line) override { all.emplace_back(line); }
    bool Has(const std::string& line) const {
        for (const auto& l : all)
            if (l == line) return true;
        return false;
    }
    std::vector<std::string> all;
};

class Released : public L::ILayoutInstanceObjectListener {
public:
    Released(Trace* trace, const char* name) : trace_(trace), name_(name) {}
    void OnInstanceObjectReleased(L::ILayoutInstanceObject* instance) override {
        trace_->push_back(name_ + " told " + instance->GetId());
    }

private:
    Trace* trace_;
    std::string name_;
};

class LayoutInstanceObjectTest : public laytest::LayMemoryFixture {
protected:
    void SetUp() override {
        LayMemoryFixture::SetUp();
        ASSERT_EQ(Lay::GetLayoutObjectFactory(), nullptr);
        factory_ = new (Lay::LayTag("Kiva.Lay.Factory")) L::LayoutObjectFactory;
        ASSERT_NE(factory_, nullptr);
        core_ = new (Lay::LayTag("Kiva.Lay.Factory.etc")) UnitCore(factory_, &trace_);
        factory_->SetCore(core_);
        const std::pair<std::int32_t, const char*> types[] = {
            {1, "BaseObjects/BG/BGChipBaseObject"},
            {8, "BaseObjects/TriggerBox/TriggerBoxBaseObject"},
            {18, "RefObjects/UnitTree/UnitTreeObject"}};
        for (auto [type, path] : types) {
            if (L::ILayoutBaseObjectCreator* builtIn = factory_->FindCreator(type)) {
                factory_->UnregisterCreator(type);
                delete builtIn;
            }
            ASSERT_TRUE(laytest::ReplaceCreator(factory_, new (Lay::LayTag("Kiva.Lay.Factory.BaseObjCtr"))
                                                      TestCreator(type, path, &trace_)));
        }
        Lay::SetLayoutObjectFactory(factory_);
        manager_ = factory_->CreateBaseObjectManager();
        manager_->SetLayoutManager(&layout_);

        // One instance record: id, type-data reference and placement; a base-object record.
        baseRecord_ = w_.Record({"BaseObjects/TriggerBox/TriggerBoxBaseObject", "BaseObjects/BaseObject"}, "Box01", 40);
        userData_ = w_.Alloc(8);
        typeData_ = w_.Alloc(8);
        laytest::LybWriter::Placement placement;
        placement = {{1, 2, 3}, {0.5f, 0, 0}, {4, 5, 6}};
        record_ = w_.Instance("Inst01", baseRecord_, placement, 0x1 | 0x2 | 0x4, userData_, typeData_);
        built_ = w_.Build(0);
        chunk_ = L::OpenLayoutChunk(built_.image.data(), std::uint32_t(built_.image.size()), "t");
        ASSERT_FALSE(chunk_.IsEmpty());
    }
    void TearDown() override {
        factory_->DestroyBaseObjectManager(manager_);
        Lay::SetLayoutObjectFactory(nullptr);  // deletes it
        LayMemoryFixture::TearDown();
    }
    // A base object of the type in the layout's manager; the caller holds the creation reference.
    L::ILayoutBaseObject* Base(std::int32_t type) {
        L::ILayoutBaseObject* object = manager_->CreateBaseObject(type);
        EXPECT_NE(object, nullptr);
        object->SetData(chunk_, baseRecord_);
        return object;
    }
    L::LayoutInstanceObject* Make() {
        return static_cast<L::LayoutInstanceObject*>(factory_->CreateInstanceObject(L::LayoutRecordRef{chunk_, record_}));
    }
    // An instance placed from the record on a new base object of the type, which the
    // layout's manager holds too.
    L::LayoutInstanceObject* Placed(std::int32_t type, const Math::Matrix44* parent = nullptr) {
        L::LayoutInstanceObject* instance = Make();
        L::ILayoutBaseObject* base = Base(type);
        L::LayoutInstanceObjectCreateInfo info;
        info.binary = {chunk_, record_};
        info.baseObject = base;
        info.parentMatrix = parent;
        info.layout = &layout_;
        info.creationWord = 5;
        EXPECT_TRUE(instance->Initialize(info));
        return instance;
    }
    std::uint32_t Live(const char* category) {
        L::LayoutFactoryStatistics s;
        factory_->GetStatistics(category, &s);
        return std::uint32_t(s.live);
    }

    Trace trace_;
    L::LayoutObjectFactory* factory_ = nullptr;
    UnitCore* core_ = nullptr;
    L::ILayoutBaseObjectManager* manager_ = nullptr;
    StoreLayout layout_;
    laytest::LybWriter w_;
    laytest::LybWriter::Built built_;
    L::ChunkView chunk_;
    std::uint32_t record_ = 0, baseRecord_ = 0, userData_ = 0, typeData_ = 0;
};

TEST_F(LayoutInstanceObjectTest, FreshInstanceAnswersItsInitialState) {
    L::LayoutInstanceObject* instance = Make();
    ASSERT_NE(instance, nullptr);
    EXPECT_TRUE(instance->IsVisible());
    EXPECT_FALSE(instance->IsChanged());
    EXPECT_TRUE(instance->IsInitTypeSpecOnResBound());
    EXPECT_EQ(instance->GetRefCount(), 1u);
    for (int kind = 0; kind < 3; ++kind) {
        EXPECT_FALSE(instance->HasTransformOverride(kind));
        EXPECT_EQ(instance->GetTransformOverrideHandle(kind), -1);
    }
    EXPECT_STREQ(instance->GetId(), "");
    EXPECT_EQ(instance->GetIdCrc(), 0u);
    EXPECT_EQ(instance->GetBaseObject(), nullptr);
    EXPECT_EQ(instance->GetUserDataBinary(), 0u);
    EXPECT_FALSE(instance->GetBinaryFlag1());
    EXPECT_EQ(instance->GetRoot(), instance);
    instance->Release();
    EXPECT_EQ(Live("InstObj"), 0u);
}

TEST_F(LayoutInstanceObjectTest, InitializeBindsTheRecordBaseObjectAndProperty) {
    L::LayoutInstanceObject* instance = Placed(8);
    EXPECT_STREQ(instance->GetId(), "Inst01");
    EXPECT_EQ(instance->GetIdCrc(), laytest::LybWriter::Crc32("Inst01"));
    EXPECT_EQ(instance->GetTypeDataRef(), record_ + 20);
    EXPECT_EQ(instance->GetUserDataBinary(), userData_);
    EXPECT_EQ(instance->GetBaseTypeDataBinary(), typeData_);
    EXPECT_TRUE(instance->GetBinaryFlag1());
    EXPECT_TRUE(instance->IsBaseObjectType(8));
    ASSERT_NE(instance->GetProperty(), nullptr);
    EXPECT_EQ(instance->GetProperty()->GetInstanceObject(), instance);
    // Set up by its base object (flag bit 2 asks for it), then placed.
    EXPECT_EQ(trace_, (Trace{"setup Inst01", "world"}));

    L::ILayoutBaseObject* base = instance->GetBaseObject();
    EXPECT_EQ(base->GetRefCount(), 2) << "the manager's and the instance's";
    L::LayoutInstanceArray found;
    base->CollectInstanceObjects(&found);
    ASSERT_EQ(found.GetCount(), 1u);
    EXPECT_EQ(found[0], instance);
    trace_.clear();
    base->BindResources(nullptr);
    EXPECT_EQ(trace_, (Trace{"bound"})) << "notification 2 reaches the property";

    Math::Vector v;
    instance->GetLocalTranslation(&v);
    EXPECT_EQ(v.x, 1.0f);
    EXPECT_EQ(v.z, 3.0f);
    EXPECT_EQ(v.w, 1.0f);
    instance->GetLocalScale(&v);
    EXPECT_EQ(v.y, 5.0f);
    instance->Release();
    EXPECT_EQ(Live("InstObj"), 0u);
    EXPECT_EQ(Live("InstProp"), 0u);
    EXPECT_EQ(Live("BaseObj"), 1u) << "the manager still holds its base object";
}

TEST_F(LayoutInstanceObjectTest, OverridesLiveInTheLayoutStoreAndLeaveTheRecordAlone) {
    L::LayoutInstanceObject* instance = Placed(8);
    trace_.clear();
    instance->SetLocalScale(Math::Vector(2, 2, 2, 0));
    Math::Vector v;
    instance->GetLocalScale(&v);
    EXPECT_EQ(v.x, 2.0f);
    EXPECT_EQ(v.z, 2.0f);
    EXPECT_EQ(v.w, 1.0f);
    instance->GetBinaryLocalScale(&v);
    EXPECT_EQ(v.x, 4.0f) << "the record keeps its value";
    EXPECT_TRUE(instance->IsChanged());
    EXPECT_EQ(trace_, (Trace{"changed"}));
    EXPECT_TRUE(instance->HasTransformOverride(L::kOverrideScale));
    EXPECT_FALSE(instance->HasTransformOverride(L::kOverrideTranslation));
    ASSERT_EQ(layout_.store[2].size(), 1u);

    // Scale 2, no rotation, translation (1, 0, 0): the point (1, 0, 0) lands on (3, 0, 0).
    instance->SetLocalRotation(Math::Vector(0, 0, 0, 0));
    instance->SetLocalTranslation(Math::Vector(1, 0, 0, 0));
    Math::Matrix44 m;
    instance->GetLocalMatrix(&m);
    Math::Vector p;
    m.transformPoint(p, Math::Vector(1, 0, 0, 1));
    EXPECT_FLOAT_EQ(p.x, 3.0f);
    EXPECT_FLOAT_EQ(p.y, 0.0f);
    EXPECT_FLOAT_EQ(p.z, 0.0f);
    instance->SetLocalScale(Math::Vector(3, 3, 3, 0));
    EXPECT_EQ(layout_.store[2].size(), 1u) << "the handle stays the instance's";
    instance->Release();
}

TEST_F(LayoutInstanceObjectTest, VisibilityTellsTheLayoutOnlyOnAChange) {
    L::LayoutInstanceObject* instance = Placed(8);
    trace_.clear();
    instance->SetVisible(true);
    EXPECT_EQ(layout_.postUpdates, 0);
    instance->SetVisible(false);
    EXPECT_EQ(layout_.postUpdates, 1);
    EXPECT_FALSE(instance->IsVisible());
    instance->SetVisibleFlag(true);
    EXPECT_EQ(layout_.postUpdates, 1) << "the flag alone never tells";
    instance->SetActive(true);
    instance->SetVisibleFlag(false);
    instance->SetActive(true);
    instance->SetActive(false);
    EXPECT_EQ(trace_, (Trace{"active", "inactive", "inactive"}));
    instance->Release();
}

TEST_F(LayoutInstanceObjectTest, ListenersAreToldOnceEachAtReleaseBeforeTheTypeSpecEnds) {
    L::LayoutInstanceObject* instance = Placed(8);
    Released a(&trace_, "a"), b(&trace_, "b");
    instance->AddListener(&a);
    instance->AddListener(&a);
    EXPECT_EQ(instance->GetListenerCount(), 2u);
    instance->RemoveListener(&a);
    EXPECT_EQ(instance->GetListenerCount(), 1u);
    instance->AddListener(&b);
    instance->AddListener(nullptr);
    EXPECT_EQ(instance->GetListenerCount(), 2u);
    trace_.clear();
    instance->AddRef();
    instance->Release();
    EXPECT_TRUE(trace_.empty());
    instance->Release();
    EXPECT_EQ(trace_, (Trace{"a told Inst01", "b told Inst01", "terminate Inst01", "property gone"}));
    EXPECT_EQ(Live("InstObj"), 0u);
}

TEST_F(LayoutInstanceObjectTest, CountIsFullWidthSoThreeHundredHoldersKeepTheInstance) {
    L::LayoutInstanceObject* instance = Placed(8);
    for (int i = 0; i < 300; ++i) instance->AddRef();
    for (int i = 0; i < 299; ++i) instance->Release();
    EXPECT_EQ(instance->GetRefCount(), 2u);
    EXPECT_EQ(Live("InstObj"), 1u);
    instance->Release();
    EXPECT_EQ(instance->GetRefCount(), 1u);
    instance->Release();
    EXPECT_EQ(Live("InstObj"), 0u);
}

TEST_F(LayoutInstanceObjectTest, SettingTheSameBaseObjectAgainRebuildsThePropertyAndKeepsTheObject) {
    L::LayoutInstanceObject* instance = Make();
    L::ILayoutBaseObject* base = factory_->CreateBaseObject(8);  // outside any manager
    instance->SetBaseObject(base);
    base->Release();
    ASSERT_EQ(base->GetRefCount(), 1) << "the instance's reference is the only one";
    trace_.clear();
    instance->SetBaseObject(base);
    ASSERT_EQ(Live("BaseObj"), 1u) << "not destroyed on the way";
    EXPECT_EQ(base->GetRefCount(), 1);
    EXPECT_EQ(base->GetListenerCount(), 1u);
    EXPECT_EQ(trace_, (Trace{"property gone"}));
    EXPECT_NE(instance->GetProperty(), nullptr);
    EXPECT_EQ(Live("InstProp"), 1u);
    instance->SetBaseObject(nullptr);
    EXPECT_EQ(instance->GetProperty(), nullptr);
    EXPECT_EQ(Live("BaseObj"), 0u) << "its last reference went with the instance's";
    instance->Release();
}

TEST_F(LayoutInstanceObjectTest, ModelOnlyRequestsOnOtherTypesAreReported) {
    L::LayoutInstanceObject* instance = Placed(8);
    memtest::LogCapture log;
    instance->SetNodeVisible(0, 0, 1.0f);
    EXPECT_FALSE(instance->SetNodeVisibleOnShape(0, 0, 1.0f, 0));
    ASSERT_EQ(log.Lines().size(), 2u);
    EXPECT_EQ(log.Lines()[0].first, 2);
    EXPECT_EQ(log.Lines()[0].second,
              "[Lay][InstObj] Shapeを持っていないタイプ(Base:8)のInstanceにSetNodeVisible発行\n");
    instance->Release();

    L::LayoutInstanceObject* model = Placed(1);
    log.Clear();
    EXPECT_FALSE(model->SetNodeVisibleOnShape(0, 0, 1.0f, 0)) << "a model without a shape";
    EXPECT_TRUE(log.Lines().empty());
    model->Release();
}

TEST_F(LayoutInstanceObjectTest, NodeVisibilityReachesTheModelShapeOfItsIndex) {
    L::LayoutInstanceObject* model = Placed(1);
    auto* property = static_cast<TestProperty*>(model->GetProperty());
    laytest::RecordingDrawable shape0, shape1;
    property->shapes = {&shape0, &shape1};
    memtest::LogCapture log;
    EXPECT_TRUE(model->SetNodeVisibleOnShape(7, 9, 0.5f, 1));
    model->SetNodeVisible(3, 4, 1.0f);
    EXPECT_FALSE(model->SetNodeVisibleOnShape(1, 1, 1.0f, 2)) << "no shape at that index";
    EXPECT_EQ(shape1.nodeRequests, std::vector<std::string>{"7 9 0.500000"});
    EXPECT_EQ(shape0.nodeRequests, std::vector<std::string>{"3 4 1.000000"});
    EXPECT_TRUE(log.Lines().empty());
    property->shapes.clear();
    model->Release();
}

TEST_F(LayoutInstanceObjectTest, ShapeBoundsMergeEveryPartIntoTheBox) {
    const Math::Vector start[2] = {{0, 0, 0, 1}, {1, 1, 1, 1}};
    Math::Vector box[2] = {start[0], start[1]};
    L::LayoutInstanceObject* bare = Make();
    EXPECT_FALSE(L::MergeShapeBounds(bare, box)) << "no property";
    EXPECT_FALSE(L::MergeShapeBounds(nullptr, box));
    bare->Release();
    L::LayoutInstanceObject* model = Placed(1);
    EXPECT_FALSE(L::MergeShapeBounds(model, box)) << "a property without parts";
    EXPECT_EQ(box[0].x, 0.0f);
    EXPECT_EQ(box[1].z, 1.0f);

    auto* property = static_cast<TestProperty*>(model->GetProperty());
    laytest::RecordingDrawable a, b;
    a.minimum = {-2, 0.5f, 0, 0};
    a.maximum = {0.5f, 3, 0.5f, 0};
    b.minimum = {0.25f, -1, 0.5f, 0};
    b.maximum = {4, 0.5f, 0.75f, 0};
    property->shapes = {&a, &b};
    ASSERT_TRUE(L::MergeShapeBounds(model, box));
    EXPECT_EQ(box[0].x, -2.0f);
    EXPECT_EQ(box[0].y, -1.0f);
    EXPECT_EQ(box[0].z, 0.0f);
    EXPECT_EQ(box[1].x, 4.0f);
    EXPECT_EQ(box[1].y, 3.0f);
    EXPECT_EQ(box[1].z, 1.0f);
    EXPECT_EQ(box[0].w, 1.0f) << "w is not a bound";
    property->shapes.clear();
    model->Release();
}

TEST_F(LayoutInstanceObjectTest, InstanceMotionFormsWorkOnModelPartsAndReportOtherTypes) {
    namespace MU = Lay::Display::MotionUtils;
    namespace R = Varn::Kiva::Engine::Dw::SceneGraph::Resource;
    R::ResourceNode walk;
    walk.SetResourceType(R::MakeTypeCode("bca"));
    walk.SetName("walk");

    L::LayoutInstanceObject* box = Placed(8);
    memtest::LogCapture log;
    EXPECT_FALSE(MU::PlayInstanceMotion(box, 0, nullptr, 0));
    EXPECT_FALSE(MU::IsInstanceMotionResourcePlaying(box, &walk, 0));
    EXPECT_FALSE(MU::SetInstanceNodeVisible(box, 1, 1, 0));
    ASSERT_EQ(log.Lines().size(), 3u);
    EXPECT_EQ(log.Lines()[0].second, "[Lay][InstObj] Motionを扱えないタイプ(Base:8)のInstanceにMotion発行\n");
    EXPECT_EQ(log.Lines()[1].second,
              "[Lay][InstObj] Motionを扱えないタイプ(Base:8)のInstanceにIsPlayingMotion発行\n");
    EXPECT_EQ(log.Lines()[2].second,
              "[Lay][InstObj] Shapeを持っていないタイプ(Base:8)のInstanceにSetNodeVisible発行\n");
    box->Release();

    L::LayoutInstanceObject* model = Placed(1);
    auto* property = static_cast<TestProperty*>(model->GetProperty());
    laytest::RecordingDrawable part0, part1;
    property->shapes = {&part0, &part1};
    log.Clear();
    MU::PlayMotionOptions options;
    options.atEnd = 1;
    EXPECT_TRUE(MU::PlayInstanceMotionResource(model, &walk, &options, 1));
    ASSERT_EQ(part1.handles.size(), 1u);
    EXPECT_TRUE(part0.handles.empty());
    EXPECT_EQ(part1.handles[0]->layerFlags, std::vector<std::uint32_t>{128});
    EXPECT_EQ(part1.handles[0]->frame, -1.0f);
    EXPECT_EQ(part1.speeds, std::vector<float>{0.0f});
    EXPECT_TRUE(MU::IsInstanceMotionResourcePlaying(model, &walk, 1));
    EXPECT_FALSE(MU::IsInstanceMotionResourcePlaying(model, &walk, 0));
    EXPECT_FALSE(MU::PlayInstanceMotionResource(model, &walk, nullptr, 2)) << "no drawable for that part";
    EXPECT_TRUE(MU::RemoveInstanceMotion(model, &walk, 1));
    EXPECT_TRUE(part1.handles.empty());
    EXPECT_TRUE(MU::SetInstanceNodeVisible(model, 5, 0, 0));
    EXPECT_EQ(part0.nodeRequests, std::vector<std::string>{"5 0 0.000000"});
    EXPECT_TRUE(log.Lines().empty());
    property->shapes.clear();
    model->Release();
}

// Each adapter form passes its part of the options: the layer flags, frame and speed show
// (flag, value, pause, from end) as the motion request got them.
TEST_F(LayoutInstanceObjectTest, MotionAndShapeAdaptersPassTheirFormsOptionsToShapeZero) {
    namespace MU = Lay::Display::MotionUtils;
    namespace R = Varn::Kiva::Engine::Dw::SceneGraph::Resource;
    R::ResourceNode walk;
    walk.SetResourceType(R::MakeTypeCode("bca"));
    walk.SetName("walk");
    MU::PlayMotionOptions given;
    given.optionFlag = 1;
    given.option = 7;
    given.pause = 1;
    given.atEnd = 1;
    given.startTime = 5;

    L::LayoutInstanceObject* model = Placed(1);
    auto* property = static_cast<TestProperty*>(model->GetProperty());
    laytest::RecordingDrawable part0, part1;
    property->shapes = {&part0, &part1};
    using Play = std::function<bool()>;
    struct Case {
        const char* form;
        Play play;
        std::vector<std::uint32_t> flags;
        float frame, speed;
    } cases[] = {
        {"resource", [&] { return model->PlayMotionResource(&walk, &given); }, {128, 7}, 0.0f, 1.0f},
        {"resource, null options", [&] { return model->PlayMotionResource(&walk, nullptr); }, {128}, 0.0f, 1.0f},
        {"default", [&] { return model->PlayMotionResourceDefault(&walk); }, {128, 1}, 0.0f, 0.0f},
        {"from end", [&] { return model->PlayMotionResourceFromEnd(&walk, &given); }, {128, 7}, -1.0f, 0.0f},
        {"from end, null options", [&] { return model->PlayMotionResourceFromEnd(&walk, nullptr); }, {128}, 0.0f,
         1.0f},
    };
    memtest::LogCapture log;
    for (const Case& c : cases) {
        part0.handles.clear();
        part0.speeds.clear();
        ASSERT_TRUE(c.play()) << c.form;
        ASSERT_EQ(part0.handles.size(), 1u) << c.form;
        EXPECT_EQ(part0.handles[0]->layerFlags, c.flags) << c.form;
        EXPECT_EQ(part0.handles[0]->frame, c.frame) << c.form;
        EXPECT_EQ(part0.speeds, std::vector<float>{c.speed}) << c.form;
    }
    EXPECT_TRUE(part1.handles.empty()) << "shape 0 only";
    EXPECT_TRUE(model->IsPlayingMotionResource(&walk));
    EXPECT_TRUE(model->StopMotionResource(&walk));
    EXPECT_FALSE(model->IsPlayingMotionResource(&walk));
    EXPECT_TRUE(model->SetShapeNodeVisible(3, 1));
    EXPECT_EQ(part0.nodeRequests, std::vector<std::string>{"3 1 0.000000"});
    EXPECT_EQ(model->SetShapeMaskBit(33), 1);
    EXPECT_EQ(model->SetShapeMaskBit(4), 1);
    EXPECT_EQ(part0.modelValues, (std::vector<std::uint32_t>{2, 16}));
    EXPECT_TRUE(log.Lines().empty());
    property->shapes.clear();
    EXPECT_EQ(model->SetShapeMaskBit(1), 0) << "no shape";
    EXPECT_FALSE(model->PlayMotionResourceDefault(&walk));
    model->Release();

    L::LayoutInstanceObject* box = Placed(8);
    log.Clear();
    EXPECT_EQ(box->SetShapeMaskBit(1), 0);
    EXPECT_FALSE(box->PlayMotionDefault(0));
    EXPECT_FALSE(box->IsPlayingMotion(0));
    ASSERT_EQ(log.Lines().size(), 3u);
    EXPECT_EQ(log.Lines()[0].second,
              "[Lay][InstObj] Shapeを持っていないタイプ(Base:8)のInstanceにSetNodeVisible発行\n");
    EXPECT_EQ(log.Lines()[1].second, "[Lay][InstObj] Motionを扱えないタイプ(Base:8)のInstanceにMotion発行\n");
    box->Release();
}

TEST_F(LayoutInstanceObjectTest, UnitTreeInstancesRootTheirUnitAndReleaseItsMembersTypeSpec) {
    Math::Matrix44 parent;
    parent.setIdentity();
    parent.setTranslation(Math::Vector(10, 0, 0, 1));
    L::LayoutInstanceObject* root = Placed(18, &parent);
    TestUnit* unit = core_->last;
    ASSERT_NE(unit, nullptr);
    EXPECT_EQ(root->GetUnitInfo(), unit);
    EXPECT_EQ(root->GetUnitRoot(), unit);
    EXPECT_EQ(root->GetProperty(), nullptr) << "unit trees have no property";
    EXPECT_EQ(trace_, (Trace{"table", "unit init " + std::to_string(baseRecord_) + " Inst01 5"}));
    // The unit gets the root's world matrix: its local placement, then the parent.
    Math::Vector origin;
    unit->unitWorld.transformPoint(origin, Math::Vector(0, 0, 0, 1));
    EXPECT_FLOAT_EQ(origin.x, 11.0f);

    // A member of the unit, as the unit would place it.
    L::LayoutInstanceObject* member = Make();
    member->SetChunk(chunk_);
    member->SetUnitMemberBinary(record_);
    member->SetBaseObject(Base(8));
    unit->members.push_back(member);
    EXPECT_STREQ(member->GetId(), "Inst01") << "named by its unit-member record";

    root->SetActive(true);
    trace_.clear();
    root->Release();
    // The member's type spec ends in the tree walk, before the unit goes; the unit's own
    // release of its member then ends the member.
    EXPECT_EQ(trace_, (Trace{"terminate Inst01", "unit released", "terminate Inst01", "property gone", "unit gone"}));
    EXPECT_EQ(Live("InstObj"), 0u);
    EXPECT_EQ(Live("UnitInfo"), 0u);
}

TEST_F(LayoutInstanceObjectTest, DestroyingTheOwnUnitClearsTheUnitRootPointingAtIt) {
    L::LayoutInstanceObject* root = Placed(18);
    ASSERT_NE(root->GetUnitRoot(), nullptr);
    root->DestroyUnitInfo();
    EXPECT_EQ(root->GetUnitInfo(), nullptr);
    EXPECT_EQ(root->GetUnitRoot(), nullptr) << "no pointer to the destroyed unit is kept";
    EXPECT_EQ(Live("UnitInfo"), 0u);
    root->Release();
}

TEST_F(LayoutInstanceObjectTest, DumpListsTheInstanceWithItsOverrides) {
    L::LayoutInstanceObject* instance = Placed(8);
    instance->SetLocalScale(Math::Vector(2, 2, 2, 0));
    Lines lines;
    instance->Dump(&lines);
    EXPECT_TRUE(lines.Has("Instance Object ID: Inst01"));
    EXPECT_TRUE(lines.Has("BaseObject Type: 8"));
    EXPECT_TRUE(lines.Has("BaseObject ID: Box01"));
    EXPECT_TRUE(lines.Has("Local Trans: 1.00, 2.00 3.00"));
    EXPECT_TRUE(lines.Has("Local Scale: 2.00, 2.00 2.00"));
    EXPECT_TRUE(lines.Has("Visible: o"));
    EXPECT_TRUE(lines.Has("InitTypeSpecOnResBound: o"));
    EXPECT_TRUE(lines.Has("RefCount: 1"));
    ASSERT_GE(lines.all.size(), 2u);
    EXPECT_EQ(lines.all[lines.all.size() - 2], "-- Type Specific --");
    EXPECT_EQ(lines.all.back(), "test property");
    instance->Release();

    L::LayoutInstanceObject* bare = Make();
    Lines none;
    bare->Dump(&none);
    EXPECT_TRUE(none.Has("BaseObject Type: --"));
    EXPECT_TRUE(none.Has("BaseObject ID: ----"));
    EXPECT_TRUE(none.Has("Visible: o"));
    bare->Release();
}

TEST_F(LayoutInstanceObjectTest, PropertyValuesTakeKeysBelow128) {
    L::LayoutInstanceObject* instance = Make();
    EXPECT_TRUE(instance->IsValidPropertyKey(127));
    EXPECT_FALSE(instance->IsValidPropertyKey(128));
    std::uint32_t* at = instance->SetPropertyValue(5, 7);
    ASSERT_NE(at, nullptr);
    EXPECT_EQ(instance->SetPropertyValue(5, 9), at);
    EXPECT_EQ(*instance->FindPropertyValue(5), 9u);
    instance->RemovePropertyValue(5);
    EXPECT_EQ(instance->FindPropertyValue(5), nullptr);
    instance->Release();
}

}  // namespace
