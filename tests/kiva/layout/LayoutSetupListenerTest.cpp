// The setup listener's resource requests, the request and resolve routines over base
// objects, the ray-cast record's hit-body reference, and the shared numeric tests.
#include <Kiva/Engine/Common/Math/Matrix44.h>
#include <Kiva/Engine/Common/Math/Vector.h>
#include <Kiva/Engine/Lay/Calyra/API/LayoutAPI.h>
#include <Kiva/Engine/Lay/Calyra/Common/MinMaxPosition.h>
#include <Kiva/Engine/Lay/Calyra/External/LayExternalManagers.h>
#include <Kiva/Engine/Lay/Calyra/Layout/BGModelBaseObject.h>
#include <Kiva/Engine/Lay/Calyra/Layout/LayoutBaseObject.h>
#include <Kiva/Engine/Lay/Calyra/Layout/LayoutResourceBindInfo.h>
#include <Kiva/Engine/Lay/Calyra/Layout/LayoutSetupListener.h>
#include <Kiva/Engine/Memory/Space.h>
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <string>
#include <vector>

#include "LayoutDoubles.h"
#include "LayoutTestSupport.h"

namespace {

namespace Lay = laytest::Lay;
namespace L = Lay::Layout;
namespace Kinet = Lay::External::Kinet;
namespace Math = Varn::Kiva::Engine::Math;
using Node = Varn::Kiva::Engine::Dw::SceneGraph::Resource::ResourceNode;

Node* FakeNode(std::uintptr_t n) { return reinterpret_cast<Node*>(n * 16); }

std::string NameText(const FixedName& name) { return std::string(name.chars, strnlen(name.chars, 16)); }

// Finds "found" names only, answering a node numbered by the lookup; records every lookup.
class RecordingBinder : public laytest::L::testdoubles::NullReferenceOperations<laytest::L::LayoutBinder> {
public:
    ResourceNode* FindResource(std::uint32_t typeCode, const ::FixedName& name) override {
        lookups.push_back(NameText(name));
        codes.push_back(typeCode);
        return NameText(name).rfind("found", 0) == 0 ? FakeNode(lookups.size()) : nullptr;
    }
    std::vector<std::string> lookups;
    std::vector<std::uint32_t> codes;
};

class ITestBaseObject : public L::ILayoutBaseObject {};

// A base object with the requests a test gives it (names null where the text is null).
class RequestingObject : public L::LayoutBaseObject<ITestBaseObject> {
public:
    explicit RequestingObject(std::vector<const char*> names) {
        for (const char* n : names) {
            names_.push_back(n ? FixedName::fromText(n) : FixedName{});
            present_.push_back(n != nullptr);
        }
    }
    std::int32_t GetType() override { return 15; }
    std::int32_t GetResourceCount() override { return std::int32_t(names_.size()); }
    const FixedName* GetResourceName(std::int32_t i) override { return present_[std::size_t(i)] ? &names_[std::size_t(i)] : nullptr; }
    std::uint32_t GetResourceTypeCode(std::int32_t i) override { return 0x76696E73u + std::uint32_t(i); }

private:
    std::vector<FixedName> names_;
    std::vector<bool> present_;
};

class BinderLayout : public L::testdoubles::NullLayoutManager {
public:
    explicit BinderLayout(L::LayoutBinder* binder) : binder_(binder) {}
    L::LayoutBinder* GetBinder() override { return binder_; }
    std::uint32_t GetLayoutId() override { return 1; }
    bool SetupBaseObjectResources(L::ILayoutBaseObject* object, L::ILayoutResourceBindInfo* info) override {
        std::vector<Node*> nodes;
        for (std::uint32_t i = 0; i < info->GetBoundNodeCount(); ++i) nodes.push_back(info->GetBoundNode(i));
        given.push_back(nodes);
        objects.push_back(object);
        return true;
    }
    std::vector<std::vector<Node*>> given;
    std::vector<L::ILayoutBaseObject*> objects;

private:
    L::LayoutBinder* binder_;
};

class ListBindInfo : public L::ILayoutResourceBindInfo {
public:
    std::int32_t AddResource(ResourceNode* node) override {
        nodes.push_back(node);
        return std::int32_t(nodes.size() - 1);
    }
    std::int32_t FindResource(const char*, std::uint32_t, std::uintptr_t) override { return -1; }
    std::uint32_t GetBoundNodeCount() override { return std::uint32_t(nodes.size()); }
    ResourceNode* GetBoundNode(std::uint32_t i) override { return nodes[i]; }
    ResourceNode* GetBoundNodeAt(std::uint32_t i) override { return nodes[i]; }
    void ClearResources() override { nodes.clear(); }
    bool IsUsable() override { return true; }
    std::vector<Node*> nodes;
};

// "Kiva.Lay" blocks of the backing space: allocated and freed bytes.
std::uint32_t gKeyBytesTaken = 0, gKeyBytesFreed = 0;
void OnAlloc(std::uint32_t size, const char* label) {
    if (label && std::strcmp(label, "Kiva.Lay") == 0) gKeyBytesTaken += size;
}
void OnFree(std::uint32_t size, const char* label) {
    if (label && std::strcmp(label, "Kiva.Lay") == 0) gKeyBytesFreed += size;
}

// The default listener, watching the backing space while it answers.
class WatchingListener : public L::DefaultSetupListenerWithReferenceResource {
public:
    void RequestResources(L::LayoutResourceRequest* request) override {
        takenDuring = gKeyBytesTaken - gKeyBytesFreed;
        keyCount = request->keyCount;
        id = request->id;
        DefaultSetupListenerWithReferenceResource::RequestResources(request);
    }
    std::uint32_t takenDuring = 0;
    std::uint32_t keyCount = 0;
    std::string id;
};

class LayoutSetupListenerTest : public laytest::LayMemoryFixture {
protected:
    void SetUp() override {
        LayMemoryFixture::SetUp();
        auto* factory = new (Lay::LayTag("Kiva.Lay.Factory")) L::LayoutObjectFactory();
        factory->SetCore(new laytest::LayoutCore(&trace));
        Lay::SetLayoutObjectFactory(factory);
        world = new (Lay::LayTag("Kiva.Lay.Layout.World")) L::LayoutWorld();
        Lay::SetLayoutWorld(world);
        ASSERT_NE(world->CreateLayout(), nullptr);  // id 1
    }
    void TearDown() override {
        Lay::SetLayoutWorld(nullptr);
        Lay::SetLayoutObjectFactory(nullptr);
        LayMemoryFixture::TearDown();
    }
    laytest::Trace trace;
    L::LayoutWorld* world = nullptr;
};

TEST(ReduceResourceName, KeepsTheLast15Characters) {
    EXPECT_EQ(NameText(L::ReduceResourceName("abcdefghijKLMNOPQRST")), "fghijKLMNOPQRST");
    EXPECT_EQ(NameText(L::ReduceResourceName("short")), "short");
    const char full[16] = {'0', '1', '2', '3', '4', '5', '6', '7', '8', '9', 'a', 'b', 'c', 'd', 'e', 'f'};
    EXPECT_EQ(NameText(L::ReduceResourceName(full, 16)), "123456789abcdef") << "a full 16-byte name, no terminator";
    EXPECT_EQ(NameText(L::ReduceResourceName(nullptr)), "");
}

TEST_F(LayoutSetupListenerTest, RequestsResolveWhileTheLayoutIsInTheWorld) {
    L::DefaultSetupListenerWithReferenceResource listener;
    ASSERT_NE(listener.GetChronograph(), nullptr);
    EXPECT_STREQ(listener.GetChronograph()->GetRoot()->GetName(), "Root");

    RecordingBinder binder;
    const FixedName found = FixedName::fromText("found_a"), missing = FixedName::fromText("other");
    const L::LayoutResourceKey keys[2] = {{0x76696E73u, &found}, {0x6C656166u, &missing}};
    L::LayoutResourceResults results;
    L::LayoutResourceRequest request;
    request.keyCount = 2;
    request.keys = keys;
    request.binder = &binder;
    request.results = &results;

    request.layoutId = 1;
    listener.RequestResources(&request);
    ASSERT_EQ(results.GetCount(), 2u);
    EXPECT_EQ(results[0], FakeNode(1));
    EXPECT_EQ(results[1], nullptr);
    EXPECT_EQ(binder.lookups, (std::vector<std::string>{"found_a", "other"}));
    EXPECT_EQ(binder.codes, (std::vector<std::uint32_t>{0x76696E73u, 0x6C656166u}));

    request.layoutId = 9;  // not in the world: sized, every entry unresolved
    listener.RequestResources(&request);
    ASSERT_EQ(results.GetCount(), 2u);
    EXPECT_EQ(results[0], nullptr);
    EXPECT_EQ(results[1], nullptr);
    EXPECT_EQ(binder.lookups.size(), 2u);

    request.keyCount = 0;
    listener.RequestResources(&request);
    EXPECT_EQ(results.GetCount(), 0u) << "no keys: emptied";
    request.keyCount = 2;
    request.binder = nullptr;
    results.Resize(3);
    listener.RequestResources(&request);
    EXPECT_EQ(results.GetCount(), 0u) << "no binder: emptied";
}

// A background model: request 0 is the model, request i + 1 part i (unless a test moves one).
class TestBGModel : public L::LayoutBaseObject<L::IBGModelBaseObject> {
public:
    TestBGModel(const char* model, std::vector<const char*> parts) {
        names_.push_back(FixedName::fromText(model));
        for (const char* p : parts) names_.push_back(FixedName::fromText(p));
        partNodes.assign(parts.size(), FakeNode(999));
    }
    std::int32_t GetType() override { return 2; }
    std::int32_t GetResourceCount() override { return std::int32_t(names_.size()); }
    const FixedName* GetResourceName(std::int32_t i) override { return &names_[std::size_t(i)]; }
    std::uint32_t GetResourceTypeCode(std::int32_t i) override { return i == 0 ? 0x00627274u : 0x0062746Du; }
    void SetModelNode(ResourceNode* node) override {
        model = node;
        ++modelSets;
    }
    std::uint32_t GetPartCount() override { return std::uint32_t(partNodes.size()); }
    void SetPartNode(std::uint32_t part, ResourceNode* node) override {
        if (part < partNodes.size()) partNodes[part] = node;
    }
    void ReleasePartNodes() override {
        ++releases;
        for (Node*& n : partNodes) n = nullptr;
    }
    std::int32_t PartToResourceIndex(std::int32_t part) override { return part == movedPart ? 99 : part + 1; }
    // The rest of the model table is not used by resolution.
    const FixedName* GetModelResourceName() override { return nullptr; }
    const ResourceNode* GetModelNode() const override { return model; }
    ResourceNode* GetModelNode() override { return model; }
    std::uint32_t GetDataWord44() override { return 0; }
    std::uint32_t GetDataWord52() override { return 0; }
    const FixedName* GetPartResourceName(std::int32_t) override { return nullptr; }
    std::uint8_t GetPartKind(std::int32_t) override { return 0; }
    std::uint32_t GetPartWord8(std::int32_t) override { return 0; }
    ResourceNode* GetPartNode(std::int32_t) override { return nullptr; }
    std::int32_t ResourceIndexToPart(std::int32_t index) override { return index - 1; }
    bool HasMotionPart() override { return false; }
    std::int32_t GetMotionPart() override { return -1; }
    bool IsPartGlobalTimed(std::int32_t) override { return false; }
    std::int32_t GetPartTimeOffset(std::int32_t) override { return 0; }
    bool IsPartTimeRandom(std::int32_t) override { return false; }
    Node* model = FakeNode(999);
    std::vector<Node*> partNodes;
    int modelSets = 0, releases = 0;
    std::int32_t movedPart = -1;

private:
    std::vector<FixedName> names_;
};

TEST_F(LayoutSetupListenerTest, BackgroundModelsTakeTheirModelAndPartsAtTheirRequestIndices) {
    RecordingBinder binder;
    BinderLayout layout(&binder);
    WatchingListener listener;

    TestBGModel lone("found_model", {"found_a"});
    L::ResolveBaseObjectResources(&lone, &layout, nullptr);
    EXPECT_EQ(lone.releases, 1) << "the bindings are dropped first";
    EXPECT_EQ(lone.model, nullptr);
    EXPECT_EQ(lone.partNodes[0], nullptr);
    EXPECT_TRUE(binder.lookups.empty()) << "nothing is asked without a listener";

    TestBGModel rock("found_model", {"found_a", "missing", "found_b"});
    L::ResolveBaseObjectResources(&rock, &layout, &listener);
    EXPECT_EQ(listener.keyCount, 4u);
    EXPECT_EQ(binder.lookups, (std::vector<std::string>{"found_model", "found_a", "missing", "found_b"}));
    EXPECT_EQ(rock.model, FakeNode(1));
    EXPECT_EQ(rock.partNodes, (std::vector<Node*>{FakeNode(2), nullptr, FakeNode(4)}));
    EXPECT_EQ(rock.modelSets, 1);

    TestBGModel moved("found_model", {"found_a", "found_b"});
    moved.movedPart = 1;  // names a request index past the results
    L::ResolveBaseObjectResources(&moved, &layout, &listener);
    EXPECT_EQ(moved.partNodes, (std::vector<Node*>{FakeNode(6), nullptr}));
}

TEST_F(LayoutSetupListenerTest, MoreThan128RequestsTakeABackingBlockForTheCall) {
    RecordingBinder binder;
    BinderLayout layout(&binder);
    Varn::Kiva::Engine::Memory::Space* backing = Lay::GetLayoutMemoryBackingSpace();
    backing->SetHooks(&OnAlloc, &OnFree, nullptr);
    for (std::size_t count : {std::size_t(128), std::size_t(129)}) {
        std::vector<std::string> texts(count);
        std::vector<const char*> names;
        for (std::size_t i = 0; i < count; ++i) {
            texts[i] = (i % 2 ? "found" : "miss") + std::to_string(i);
            names.push_back(texts[i].c_str());
        }
        RequestingObject object(names);
        WatchingListener listener;
        L::LayoutResourceResults results;
        gKeyBytesTaken = gKeyBytesFreed = 0;
        ASSERT_TRUE(L::RequestBaseObjectResources(&object, &layout, &listener, &results));
        EXPECT_EQ(listener.keyCount, count);
        if (count > L::kLocalResourceKeys)
            EXPECT_GE(listener.takenDuring, count * sizeof(L::LayoutResourceKey)) << "a block while it runs";
        else
            EXPECT_EQ(listener.takenDuring, 0u) << "kept on the stack";
        EXPECT_EQ(gKeyBytesFreed, gKeyBytesTaken) << "and freed afterwards";
        ASSERT_EQ(results.GetCount(), count);
        EXPECT_EQ(results[0], nullptr);
        EXPECT_NE(results[1], nullptr);
        EXPECT_EQ(listener.id, "");
    }
    backing->SetHooks(nullptr, nullptr, nullptr);
    L::LayoutResourceResults results;
    RequestingObject object({"found"});
    EXPECT_FALSE(L::RequestBaseObjectResources(&object, &layout, nullptr, &results)) << "no listener";
    EXPECT_EQ(results.GetCount(), 0u);
}

TEST_F(LayoutSetupListenerTest, ListResolutionKeepsIndicesAndReportsANullName) {
    RecordingBinder binder;
    BinderLayout layout(&binder);
    RequestingObject first({"found1", nullptr, "found3"}), none({}), second({"missing"});
    Lay::Common::TDynamicPointerArray<L::ILayoutBaseObject> list;
    list.PushBack(&first);
    list.PushBack(nullptr);
    list.PushBack(&none);
    list.PushBack(&second);
    ListBindInfo info;
    info.nodes.push_back(FakeNode(99));  // emptied first
    memtest::LogCapture log;
    L::ResolveBaseObjectListResources(&layout, &info, list);
    ASSERT_EQ(log.Lines().size(), 1u);
    EXPECT_EQ(log.Lines()[0].first, 2);
    EXPECT_NE(log.Lines()[0].second.find("[Lay]"), std::string::npos);
    ASSERT_EQ(layout.objects.size(), 2u) << "only base objects with requests";
    EXPECT_EQ(layout.objects[0], &first);
    EXPECT_EQ(layout.given[0], (std::vector<Node*>{FakeNode(1), nullptr, FakeNode(2)}));
    EXPECT_EQ(layout.given[1], (std::vector<Node*>{nullptr}));
    EXPECT_TRUE(info.nodes.empty()) << "emptied after each base object";

    BinderLayout unbound(nullptr);
    L::ResolveBaseObjectListResources(&unbound, &info, list);
    EXPECT_TRUE(unbound.objects.empty()) << "nothing without a binder";
}

// Every operation of Kinet::ILayRigidBodyManipulator answering nothing; doubles override what a test needs.
class NullRigidBody : public Kinet::ILayRigidBodyManipulator {
public:
    void SetPosition(const Math::Vector& position) override {}
    void GetPosition(Math::Vector* out) override {}
    void SetOrientation(const Math::Quaternion& orientation) override {}
    void GetOrientation(Math::Quaternion* out) override {}
    void SetRotation(const Math::Vector& angles) override {}
    void GetRotation(Math::Vector* out) override {}
    void SetRotationMatrix(const Math::Matrix44& matrix) override {}
    void GetRotationMatrix(Math::Matrix44* out) override {}
    void GetMatrix(Math::Matrix44* out) override {}
    bool AddShape(const Kinet::LayShapeDescriptor& descriptor) override { return false; }
    void RemoveAllShapes() override {}
    void SetActive(bool active) override {}
    bool IsActive() override { return false; }
    void Unnamed14(std::uintptr_t) override {}
    bool HasBody() override { return false; }
    void Unnamed16(std::uintptr_t) override {}
    bool Unnamed17() override { return false; }
    void SetQueryable(bool queryable) override {}
    void SetPairEnabled(bool enabled) override {}
    void SetBodySwitchA(bool on) override {}
    bool GetBodySwitchA() override { return false; }
    void SetCollisionGroup(std::uint32_t group) override {}
    void AddCollisionListener(Kinet::ILayRigidBodyCollisionListener* listener) override {}
    void RemoveCollisionListener(Kinet::ILayRigidBodyCollisionListener* listener) override {}
    void ClearCollisionListeners() override {}
    void SetBodySwitchB(bool on) override {}
    bool GetBodySwitchB() override { return false; }
    void SetBodySwitchC(bool on) override {}
    bool GetBodySwitchC() override { return false; }
    bool IsTriangleMesh() override { return false; }
    const void* GetTriangleMeshData() override { return nullptr; }
    void SetUserData(void* data) override {}
    void* GetUserData() override { return nullptr; }
    void SetLayoutOwner(L::ILayoutInstanceObject* owner) override {}
    L::ILayoutInstanceObject* GetLayoutOwner() override { return nullptr; }
    void SetShapeUserValue(std::uint32_t value) override {}
    std::int64_t GetBodyId() override { return 0; }
    bool IsSameBody(Kinet::ILayRigidBodyManipulator* other) override { return false; }
    ::Varn::Kiva::Engine::Kinet::RigidDynamics::RigidBody* GetBody() override { return nullptr; }
    void AddRef() override {}
    void Release() override {}
};
class CountedBody : public NullRigidBody {
public:
    explicit CountedBody(int* count) : count_(count) {}
    void AddRef() override { ++*count_; }
    void Release() override { --*count_; }

private:
    int* count_;
};

TEST(RaycastResult, HoldsOneReferenceOnItsHitBody) {
    int a = 1, b = 1;
    CountedBody bodyA(&a), bodyB(&b);
    {
        Lay::External::ILayPhysicsManager::RaycastResult result;
        EXPECT_EQ(result.triangle, 0xFFFFu);
        EXPECT_EQ(result.GetHitBody(), nullptr);
        result.SetHitBody(&bodyA);
        EXPECT_EQ(a, 2);
        result.SetHitBody(&bodyA);
        EXPECT_EQ(a, 2) << "the same body again";
        result.SetHitBody(&bodyB);
        EXPECT_EQ(a, 1);
        EXPECT_EQ(b, 2);
        EXPECT_EQ(result.GetHitBody(), &bodyB);
    }
    EXPECT_EQ(b, 1) << "destruction releases it";
}

TEST(LayoutNumericTests, BoxesSidesAndRanges) {
    Lay::Common::MinMaxPosition pair;
    for (int i = 0; i < 4; ++i) {
        EXPECT_EQ(pair.minimum[i], 0.0f);
        EXPECT_EQ(pair.maximum[i], 0.0f);
    }
    const Math::Vector a[2] = {{0, 0, 0, 1}, {1, 1, 1, 1}};
    const Math::Vector touching[2] = {{1, 0, 0, 7}, {2, 1, 1, -7}};
    const Math::Vector apart[2] = {{1.001f, 0, 0, 1}, {2, 1, 1, 1}};
    const Math::Vector above[2] = {{0, 2, 0, 1}, {1, 3, 1, 1}};
    EXPECT_TRUE(Lay::Common::BoxesOverlap(a, touching)) << "touching on a face";
    EXPECT_FALSE(Lay::Common::BoxesOverlap(a, apart));
    EXPECT_FALSE(Lay::Common::BoxesOverlap(above, a));

    Math::Matrix44 halfTurn;
    halfTurn.makeRotationY(3.14159265f);
    halfTurn.setTranslation(Math::Vector(0, 0, 0, 1));
    EXPECT_FALSE(Lay::Common::IsOnPositiveZSide(Math::Vector(0, 0, 1, 1), halfTurn));
    EXPECT_TRUE(Lay::Common::IsOnPositiveZSide(Math::Vector(0, 0, -1, 1), halfTurn));
    Math::Matrix44 flat;
    flat.setIdentity();
    flat[2] = Math::Vector(0, 0, 0, 0);
    EXPECT_FALSE(Lay::Common::IsOnPositiveZSide(Math::Vector(0, 0, 1, 1), flat)) << "no inverse";

    EXPECT_TRUE(Lay::Common::NearlyEqual(1.0f, 1.05f, 0.1f));
    EXPECT_FALSE(Lay::Common::NearlyEqual(1.0f, 1.1f, 0.1f));
    EXPECT_TRUE(Lay::Common::AreAllAxesClose(Math::Vector(2, 2.01f, 1.995f, 0), 0.05f));
    EXPECT_FALSE(Lay::Common::AreAllAxesClose(Math::Vector(2, 2, 3, 0), 0.05f));
    EXPECT_TRUE(Lay::Common::IsBelow128(127));
    EXPECT_FALSE(Lay::Common::IsBelow128(128));
    EXPECT_TRUE(Lay::Common::IsBelow64(63));
    EXPECT_FALSE(Lay::Common::IsBelow64(64));
    EXPECT_EQ(Lay::Common::Max16(-3, 2), 2);
    EXPECT_EQ(Lay::Common::Min16(-3, 2), -3);
}

}  // namespace
