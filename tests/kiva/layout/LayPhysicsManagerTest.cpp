// The layout's physics bridge over a real physics world reached through the layout world's
// scene: pooled rigid-body handles, shapes, ray casts, contacts routed to listeners and the
// attribute tables and items of mesh collision data.
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <cmath>
#include <memory>
#include <thread>
#include <vector>

#include <Kiva/Engine/Common/ISceneObject/IWorld.h>
#include <Kiva/Engine/Common/Math/Quaternion.h>
#include <Kiva/Engine/Kinet/Controller/PhysicsHost.h>
#include <Kiva/Engine/Kinet/RigidDynamics/RigidBody.h>
#include <Kiva/Engine/Kinet/RigidDynamics/Shape.h>
#include <Kiva/Engine/Kinet/RigidDynamics/World.h>
#include <Kiva/Engine/Lay/Calyra/API/LayoutAPI.h>
#include <Kiva/Engine/Lay/Calyra/API/LayoutSystem.h>
#include <Kiva/Engine/Lay/Calyra/Layout/LayoutInstanceObject.h>
#include <Kiva/Engine/Lay/Calyra/Layout/LayoutInstanceObjectProperty.h>
#include <Kiva/Engine/Lay/Default/External/Kinet/LayPhysicsManager.h>

#include <Kiva/Engine/Dw/SceneGraph/Resource/ResourceNode.h>
#include <Kiva/Engine/Kinet/Controller/PhysicsResourceImage.h>

#include "../memory/LogCapture.h"
#include <writers/PhbWriter.h>
#include "MeshItemWriter.h"
#include "NullWorld.h"

namespace {

namespace Lay = Varn::Kiva::Engine::Lay::Calyra;
namespace L = Lay::Layout;
namespace DK = Varn::Kiva::Engine::Lay::Default::External::Kinet;
namespace CK = Lay::External::Kinet;
namespace RD = Varn::Kiva::Engine::Kinet::RigidDynamics;
namespace Ctl = Varn::Kiva::Engine::Kinet::Controller;
namespace SO = Varn::Kiva::Engine::Common::ISceneObject;
using Vector = Varn::Kiva::Engine::Math::Vector;
using Matrix44 = Varn::Kiva::Engine::Math::Matrix44;
using Quaternion = Varn::Kiva::Engine::Math::Quaternion;
using Manager = DK::LayPhysicsManager;

// The game world as the layout sees it: only its physics host is asked for.
struct Scene : laytest::NullWorld {};

class PhysicsBridgeTest : public ::testing::Test {
protected:
    // Later steps rely on earlier ones: the scene needs the running host, the layout system is
    // given the scene, and the manager comes last. TearDown goes through them in reverse, so the
    // manager is deleted while the layout system and the host still exist.
    void SetUp() override {
        host = std::make_unique<Ctl::PhysicsHost>();
        ASSERT_TRUE(host->Initialize());
        scene.host = host.get();
        ASSERT_EQ(0, Lay::InitializeLayoutSystem(nullptr, nullptr));
        Lay::GetLayoutSystem()->Initialize(&scene, nullptr);
        manager = new (Lay::LayTag("Kiva.Lay.Extrn.Kinet")) Manager();
        ASSERT_NE(nullptr, manager);
    }
    void TearDown() override {
        delete manager;
        Lay::TerminateLayoutSystem(nullptr);
        host.reset();
        // The forced failure is set outside the fixture's objects, so it is cleared here in case a
        // test ended before using it up.
        DK::testing::FailHandleAllocations(0);
    }
    RD::World* World() { return host->GetWorld(); }
    // The box reaches one unit from its centre on each axis, so one placed at y = -5 has its top
    // at -4. The test that asks for the body must delete it, and do so before the host goes.
    RD::RigidBody* BoxAt(const Vector& at, std::uint8_t group = 0) {
        RD::RigidBody* b = World()->CreateRigidBody();
        b->AddBoxShape(Vector(1, 1, 1, 0))->SetCollisionGroup(group);
        b->SetPosition(at);
        return b;
    }
    // Casts straight down from above the origin and accepts every group. The fourth component of
    // the direction is not zero, yet the tests expect the same hit as for a plain downward ray.
    Manager::RaycastQuery Down(float y, float length = 100.0f) {
        return Manager::RaycastQuery{{0, y, 0, 0}, {0, -1, 0, 7}, length, ~0u};
    }

    // Declared first and therefore destroyed last, so log output stays captured while the other
    // members go.
    memtest::LogCapture quiet;
    Scene scene;
    std::unique_ptr<Ctl::PhysicsHost> host;
    Manager* manager = nullptr;
};

TEST_F(PhysicsBridgeTest, TheHandlePoolStartsWithThirtyTwoAndGrows) {
    EXPECT_EQ(32u, manager->GetPoolCount());
    std::vector<DK::LayRigidBodyManipulator*> live;
    // The 33rd request finds the pool empty and makes a new handle. That handle stays in the pool
    // when it is released, so the count ends at 33 and not at 32.
    for (int i = 0; i < 33; ++i) {
        live.push_back(manager->AcquireManipulator());
        ASSERT_NE(nullptr, live.back());
        EXPECT_EQ(1, live.back()->GetRefCount());
    }
    EXPECT_EQ(0u, manager->GetPoolCount());
    // The count goes from 1 to 2 and back to 1. A handle returns to the pool on its last release,
    // so the pool must still be empty.
    live[0]->AddRef();
    live[0]->Release();
    EXPECT_EQ(0u, manager->GetPoolCount());
    for (auto* h : live) h->Release();
    EXPECT_EQ(33u, manager->GetPoolCount());
    manager->ReleaseAll();
    EXPECT_EQ(0u, manager->GetPoolCount());
    // This call yields no handle, and nothing reaches the pool as a side effect.
    EXPECT_EQ(nullptr, manager->AcquireManipulator(nullptr, true));
    EXPECT_EQ(0u, manager->GetPoolCount());
}

TEST_F(PhysicsBridgeTest, OwnershipDecidesWhetherReleasingDeletesTheBody) {
    const std::int32_t before = World()->GetRigidBodyCount();
    CK::ILayRigidBodyManipulator* owned = manager->CreateRigidBody();
    ASSERT_NE(nullptr, owned);
    EXPECT_TRUE(owned->HasBody());
    EXPECT_EQ(before + 1, World()->GetRigidBodyCount());
    auto* h = static_cast<DK::LayRigidBodyManipulator*>(owned);
    EXPECT_TRUE(h->OwnsBody());
    // If attaching the same body again took the new ownership value, the release below would leave
    // the body in the world and the count would stay one too high.
    h->AttachBody(h->GetBody(), false);  // the same body: nothing changes
    EXPECT_TRUE(h->OwnsBody());
    // The identifier is the body's address, so it holds no longer than the body does.
    EXPECT_EQ(reinterpret_cast<std::intptr_t>(h->GetBody()), h->GetBodyId());
    owned->Release();
    EXPECT_EQ(before, World()->GetRigidBodyCount());

    // A ray-cast result's handle never owns the world's body.
    RD::RigidBody* ground = BoxAt(Vector(0, -5, 0, 1));
    host->OnFrame(10000);
    {
        // The inner scope ends the result and gives its handle back before the body count is
        // checked. The ground must still be there, since that handle did not own it.
        Manager::RaycastResult result;
        ASSERT_TRUE(manager->Raycast(Down(0), result, 0));
        ASSERT_NE(nullptr, result.GetHitBody());
        EXPECT_EQ(ground, result.GetHitBody()->GetBody());
        // The box is centred at -5 and reaches one unit up, so the ray meets it at -4 with the
        // normal pointing up.
        EXPECT_FLOAT_EQ(-4.0f, result.position[1]);
        EXPECT_FLOAT_EQ(1.0f, result.normal[1]);
        // A box has no triangles, and a hit on one reports this value in their place.
        EXPECT_EQ(0xFFFFu, result.triangle);
        EXPECT_EQ(ground->GetFirstShape(), result.shape);
    }
    EXPECT_EQ(before + 1, World()->GetRigidBodyCount());
    EXPECT_EQ(0, ground->Callback().kind);  // a handle not owning the body never touched its callback
    // Nothing hit: false, the result untouched.
    Manager::RaycastResult missed;
    // The value 42 marks the result so that any write would show. The ray starts at -20, below the
    // box, and travels away from it.
    missed.position[0] = 42.0f;
    EXPECT_FALSE(manager->Raycast(Down(-20), missed, 0));
    EXPECT_EQ(42.0f, missed.position[0]);
    delete ground;
}

TEST_F(PhysicsBridgeTest, AHitWithoutAHandleKeepsNoStaleBody) {
    RD::RigidBody* first = BoxAt(Vector(0, -5, 0, 1));
    RD::RigidBody* second = BoxAt(Vector(10, -5, 0, 1));
    host->OnFrame(10000);
    Manager::RaycastResult result;
    ASSERT_TRUE(manager->Raycast(Down(0), result, 0));
    ASSERT_NE(nullptr, result.GetHitBody());
    std::vector<DK::LayRigidBodyManipulator*> taken;
    while (manager->GetPoolCount()) taken.push_back(manager->AcquireManipulator());
    // With the pool drained above, the next handle has to be allocated, and this makes that one
    // allocation fail.
    DK::testing::FailHandleAllocations(1);
    Manager::RaycastQuery q = Down(0);
    // Moves the ray over the second body while the result still holds the handle of the first.
    q.origin[0] = 10.0f;
    ASSERT_TRUE(manager->Raycast(q, result, 0));
    EXPECT_FLOAT_EQ(10.0f, result.position[0]);
    // The cast still reports a hit and writes its position, but the body and shape are null.
    // Keeping the old ones would pair the new position with the first body.
    EXPECT_EQ(nullptr, result.GetHitBody());
    EXPECT_EQ(nullptr, result.shape);
    // The taken handles belong to the manager's pool and go back before TearDown deletes the
    // manager.
    for (auto* h : taken) h->Release();
    delete first;
    delete second;
}

TEST_F(PhysicsBridgeTest, ShapesByKind) {
    CK::ILayRigidBodyManipulator* h = manager->CreateRigidBody();
    ASSERT_NE(nullptr, h);
    struct Case {
        std::uint32_t kind;
        float x, y, z;
        bool made;
        RD::ShapeKind shape;
    };
    // Negative box sizes are accepted and come out as 1, 2, 3. Kind 9 needs a node in the
    // descriptor's data and gets none here, and kind 10 makes no shape; for these two rows the
    // last column is not looked at.
    const Case cases[] = {{0, -1, 2, -3, true, RD::kBox},     {1, 0.5f, 0, 0, true, RD::kSphere},
                          {2, 0, 2, 0, true, RD::kPlane},     {3, 0.5f, 2, 0, true, RD::kCapsule},
                          {4, 0.5f, 2, 0, true, RD::kCylinder}, {5, 1, 2, 3, true, RD::kEllipse},
                          {6, 1, 2, 3, true, RD::kHemiSphere}, {7, 0, 0, 0, true, RD::kConvex},
                          {9, 1, 1, 1, false, RD::kBox},      {10, 1, 1, 1, false, RD::kBox}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.kind);
        CK::LayShapeDescriptor d;
        d.kind = c.kind, d.x = c.x, d.y = c.y, d.z = c.z;
        EXPECT_EQ(c.made, h->AddShape(d));
        if (!c.made) continue;
        RD::Shape* last = h->GetBody()->GetFirstShape();  // new shapes go first
        EXPECT_EQ(c.shape, last->GetType());
        if (c.kind == 0) {
            const Vector e = last->GetExtents();
            EXPECT_EQ(1.0f, e.x);
            EXPECT_EQ(2.0f, e.y);
            EXPECT_EQ(3.0f, e.z);
        }
        if (c.kind == 2) {
            // The plane is given as (0, 2, 0) and is stored with length one.
            EXPECT_FLOAT_EQ(1.0f, last->GetExtents().y);  // normalised
        }
    }
    EXPECT_FALSE(h->IsTriangleMesh());
    // This switch works the opposite way to the body's own flag: false makes the body overlap
    // only.
    h->SetBodySwitchA(false);
    EXPECT_FALSE(h->GetBodySwitchA());
    EXPECT_TRUE(h->GetBody()->IsOverlapOnly());
    h->SetBodySwitchB(true);
    EXPECT_TRUE(h->GetBodySwitchB());
    h->SetBodySwitchC(true);
    EXPECT_TRUE(h->GetBodySwitchC());
    h->SetQueryable(false);
    // The setting is kept on the shapes and not on the body, and it is inverted there: not
    // queryable means that the exempt flag is set.
    EXPECT_TRUE(h->GetBody()->GetFirstShape()->GetShapeData()->flags & RD::kShapeQueryExempt);
    h->RemoveAllShapes();
    EXPECT_EQ(nullptr, h->GetBody()->GetFirstShape());
    h->Release();
}

// A scene-graph node carrying a physics resource image, read through its own resolver.
struct PhysicsNode : Varn::Kiva::Engine::Dw::SceneGraph::Resource::ResourceNode, Ctl::IPhysicsResourceImage {
    // Turns byte offsets from the start of the image into pointers and back. An offset stays
    // usable when the image is copied, as long as the base is set to the new storage.
    struct Offsets : Ctl::NodeMemoryPointer {
        const void* ToPointer(Handle h) const override { return base + h; }
        Handle ToOffset(const void* p) const override { return Handle(static_cast<const unsigned char*>(p) - base); }
        const unsigned char* base = nullptr;
    };
    void* GetPhysicsImage() override { return image.empty() ? nullptr : image.data(); }
    std::size_t GetPhysicsImageSize() override { return image.size(); }
    Ctl::NodeMemoryPointer* GetPhysicsImagePointer() override {
        // The base is taken anew on each request, because assigning the image can move the
        // vector's storage.
        pointer.base = image.data();
        return &pointer;
    }
    std::vector<unsigned char> image;
    Offsets pointer;
};

TEST_F(PhysicsBridgeTest, KindNineBuildsTheFirstShapeOfTheNodesPhysicsResource) {
    // An object of another kind, then a body whose capsule is the first shape.
    phbtest::PhbWriter w(true);
    w.Header(286);
    const float at[3] = {0, 0, 0};
    // The volume comes first in the object list and holds a ball, while the body comes second and
    // holds the capsule. Taking simply the first object would give a sphere, which the type check
    // further down would catch.
    const std::size_t volume = w.Object(2, "volume", true, 0, 40);
    const std::size_t body = w.Object(1, "body", true, 0, 40);
    const std::size_t capsule = w.Shape(3, "pole", "", 64, at, at);
    // This is the capsule's radius; with the scale's x of 2 it has to come out as 1.0.
    w.F32(capsule + 40, 0.5f);
    w.F32(capsule + 44, 2.0f);
    const std::size_t entries = w.Take(12);
    w.Ref(entries, capsule);
    // Attaches the one-entry list to the body. The entry refers to the capsule, so the shape is
    // reached through the list and not by its place in the image.
    w.List(body + 24, entries, 1);
    const std::size_t ball = w.Shape(1, "ball", "", 60, at, at);
    w.F32(ball + 40, 0.75f);
    const std::size_t volumeEntries = w.Take(12);
    w.Ref(volumeEntries, ball);
    w.List(volume + 24, volumeEntries, 1);
    w.Objects({volume, body});

    namespace SG = Varn::Kiva::Engine::Dw::SceneGraph;
    const auto tag = Varn::Kiva::Engine::Memory::MakeTag("Test");
    auto* node = new (tag) PhysicsNode;
    node->image = w.bytes;
    SG::ReferencePtr<SG::Resource::ResourceNode> hold(node);
    SG::ReferencePtr<SG::Resource::ResourceNode> plain(new (tag) SG::Resource::ResourceNode);
    SG::ReferencePtr<SG::Resource::ResourceNode> empty(new (tag) PhysicsNode);

    CK::ILayRigidBodyManipulator* h = manager->CreateRigidBody();
    ASSERT_NE(nullptr, h);
    CK::LayShapeDescriptor d;
    d.kind = 9;
    // Three ways of having no physics data are tried: a node of a plain type, a physics node whose
    // image is empty, and no node at all. Each must be refused without leaving a shape on the
    // body.
    for (const void* other : {static_cast<const void*>(plain.Get()), static_cast<const void*>(empty.Get()),
                              static_cast<const void*>(nullptr)}) {
        d.data = other;
        EXPECT_FALSE(h->AddShape(d));
    }
    EXPECT_EQ(nullptr, h->GetBody()->GetFirstShape());
    // The field is an untyped pointer, so the node has to be converted to its ResourceNode base
    // first. The type has two bases, and the reader can rely only on the address of the one it
    // expects.
    d.data = static_cast<SG::Resource::ResourceNode*>(node);
    d.scale[0] = 2.0f;
    ASSERT_TRUE(h->AddShape(d));
    const RD::Shape* made = h->GetBody()->GetFirstShape();
    ASSERT_NE(nullptr, made);
    EXPECT_EQ(RD::kCapsule, made->GetType());
    EXPECT_FLOAT_EQ(1.0f, made->GetExtents().x);  // the radius times the scale's x
    // A damaged image makes nothing.
    node->image[8] ^= 0xFF;
    // The same node worked a moment ago and was then changed in place, so the image has to be
    // checked on each call and not just the first time.
    EXPECT_FALSE(h->AddShape(d));
    h->Release();
}

TEST_F(PhysicsBridgeTest, AnEmptyHandleAnswersNeutralValues) {
    DK::LayRigidBodyManipulator* h = manager->AcquireManipulator();
    ASSERT_NE(nullptr, h);
    // The outputs are filled with other values first. A getter that returned without writing would
    // leave them, and the check for zero would fail.
    Vector v(9, 9, 9, 9);
    h->GetPosition(&v);
    EXPECT_EQ(0.0f, v.x + v.y + v.z + v.w);
    Quaternion q;
    q.x = 5;
    h->GetOrientation(&q);
    EXPECT_EQ(0.0f, q.x);
    // Without a body the neutral orientation is the identity, with w at 1, while position and
    // rotation are plain zeros.
    EXPECT_EQ(1.0f, q.w);
    v = Vector(9, 9, 9, 9);
    h->GetRotation(&v);
    EXPECT_EQ(0.0f, v.x + v.y + v.z + v.w);
    Matrix44 m;
    m.row[0] = Vector(5, 5, 5, 5);
    h->GetRotationMatrix(&m);
    EXPECT_EQ(1.0f, m.row[0].x);
    EXPECT_EQ(0.0f, m.row[0].y);
    m.row[3] = Vector(5, 5, 5, 5);
    h->GetMatrix(&m);
    EXPECT_EQ(0.0f, m.row[3].x);
    CK::LayShapeDescriptor d;
    EXPECT_FALSE(h->AddShape(d));
    h->RemoveAllShapes();
    h->SetActive(true);
    EXPECT_FALSE(h->IsActive());
    EXPECT_FALSE(h->HasBody());
    EXPECT_TRUE(h->Unnamed17());
    EXPECT_FALSE(h->GetBodySwitchA());
    EXPECT_FALSE(h->GetBodySwitchB());
    EXPECT_FALSE(h->GetBodySwitchC());
    EXPECT_FALSE(h->IsTriangleMesh());
    EXPECT_EQ(nullptr, h->GetTriangleMeshData());
    EXPECT_EQ(nullptr, h->GetUserData());
    EXPECT_EQ(nullptr, h->GetLayoutOwner());
    EXPECT_EQ(0, h->GetBodyId());
    EXPECT_EQ(nullptr, h->GetBody());
    // A null argument does not count as the same body even though this handle has none either, but
    // a handle always matches itself.
    EXPECT_FALSE(h->IsSameBody(nullptr));
    EXPECT_TRUE(h->IsSameBody(h));
    // The setters have no result to check. They must return without reaching for the body that is
    // not there.
    h->SetPosition(Vector(1, 2, 3, 1));
    h->SetQueryable(true), h->SetPairEnabled(true), h->SetCollisionGroup(3), h->SetUserData(&v);
    h->SetShapeUserValue(2), h->SetLayoutOwner(nullptr), h->SetBodySwitchB(true);
    h->Release();
}

struct Listener : CK::ILayRigidBodyCollisionListener {
    void Unused() override {}
    // The handle for the other body goes back to the pool after the call, so the listener keeps
    // the body pointer and the ownership answer and not the handle itself.
    void OnCollision(const CK::LayRigidBodyCollisionEvent& e) override {
        kinds.push_back(e.kind);
        self = e.self;
        otherBody = e.other ? e.other->GetBody() : nullptr;
        otherOwns = e.other && static_cast<DK::LayRigidBodyManipulator*>(e.other)->OwnsBody();
    }
    std::vector<std::uint32_t> kinds;
    CK::ILayRigidBodyManipulator* self = nullptr;
    RD::RigidBody* otherBody = nullptr;
    // Starts as true, so the later check for false also needs a callback to have happened.
    bool otherOwns = true;
};

struct ITestProperty : L::ILayoutInstanceObjectProperty {};
// An instance property holding the instance's rigid-body handle.
struct BodyProperty : L::LayoutInstanceObjectProperty<ITestProperty> {
    // A plain pointer without a reference of its own; the test keeps the handle alive while the
    // instance is in use.
    CK::ILayRigidBodyManipulator* handle = nullptr;
    std::int32_t GetType() override { return 9; }
    void UpdateWorldMatrix(const Matrix44&, L::ILayoutInstanceObject*) override {}
    void OnChanged(L::ILayoutInstanceObject*) override {}
    void OnBaseObjectNotify1(L::ILayoutBaseObject*) override {}
    void SetTypeSpecActive(bool) override {}
    void TerminateTypeSpec() override {}
    bool InitializeTypeSpec() override { return true; }
    void Dump(Lay::Common::ILayoutStringList*) override {}
    // The instance is the body's layout owner, and this is the link from it back to the handle
    // whose listeners are to be called.
    CK::ILayRigidBodyManipulator* GetRigidBodyManipulator() override { return handle; }
};

TEST_F(PhysicsBridgeTest, ContactsReachTheListenersOfALayoutOwnedBody) {
    CK::ILayRigidBodyManipulator* trigger = manager->CreateRigidBody();
    ASSERT_NE(nullptr, trigger);
    CK::LayShapeDescriptor box;
    box.kind = 0, box.x = box.y = box.z = 1.0f;
    ASSERT_TRUE(trigger->AddShape(box));
    trigger->SetBodySwitchA(false);  // overlap only
    trigger->SetBodySwitchC(true);   // reports overlaps
    Listener listener, removed;
    // The sequence covers removal at both ends: first the last entry is removed, then the first,
    // whose place is taken by the one behind it. The null listener is not stored, so one entry
    // remains at index 0.
    trigger->AddCollisionListener(&removed);
    trigger->AddCollisionListener(&listener);
    trigger->AddCollisionListener(nullptr);
    trigger->RemoveCollisionListener(&listener);  // the last takes its index: none left after it
    trigger->AddCollisionListener(&listener);
    trigger->RemoveCollisionListener(&removed);
    auto* h = static_cast<DK::LayRigidBodyManipulator*>(trigger);
    ASSERT_EQ(1u, h->GetListenerCount());
    EXPECT_EQ(&listener, h->GetListener(0));
    // The visitor covers x from -0.5 to 1.5 and the trigger -1 to 1, so the two overlap from the
    // start.
    RD::RigidBody* visitor = BoxAt(Vector(0.5f, 0, 0, 1));

    // Owner kind other than 3: nothing is called.
    trigger->GetBody()->SetOwner(&listener, 2);
    host->OnFrame(10000);
    EXPECT_TRUE(listener.kinds.empty());

    auto* instance = new (Lay::LayTag("Kiva.Lay.Layout.InstObj")) L::LayoutInstanceObject();
    auto* property = new (Lay::LayTag("Kiva.Lay.Layout.InstProp")) BodyProperty();
    property->handle = trigger;
    instance->SetInstanceProperty(property);
    // Replaces the owner set above. The property is in place by now, so the next frame can find
    // the handle through the instance.
    trigger->SetLayoutOwner(instance);
    EXPECT_EQ(instance, trigger->GetLayoutOwner());
    // Taken before the frames, so that a handle borrowed for the other body and not returned would
    // show as a smaller count.
    const std::size_t pooled = manager->GetPoolCount();
    host->OnFrame(10000);
    host->OnFrame(10000);
    ASSERT_FALSE(listener.kinds.empty());
    EXPECT_EQ(trigger, listener.self);
    EXPECT_EQ(visitor, listener.otherBody);
    EXPECT_FALSE(listener.otherOwns);
    EXPECT_EQ(pooled, manager->GetPoolCount());  // the other's handle went back
    // A ray cast hitting the trigger leaves its contact handler in place.
    {
        Manager::RaycastResult hit;
        Manager::RaycastQuery q = Down(10);
        // At x = -0.75 the ray is inside the trigger's range, which begins at -1, and outside the
        // visitor's, which begins at -0.5.
        q.origin[0] = -0.75f;  // over the trigger only
        q.groupMask = 1;
        trigger->SetQueryable(true);
        ASSERT_TRUE(manager->Raycast(q, hit, 0));
        EXPECT_EQ(trigger->GetBody(), hit.GetHitBody()->GetBody());
    }
    // The hit used a second handle on the same body, now released. Had that release cleared the
    // callback, contacts would no longer reach the trigger's listeners.
    EXPECT_EQ(4, trigger->GetBody()->Callback().kind);
    visitor->SetPosition(Vector(50, 0, 0, 1));
    host->OnFrame(10000);
    // Once the visitor has moved out of reach, the last event has kind 2, which reports the end of
    // the overlap.
    EXPECT_EQ(2u, listener.kinds.back());
    // The owner is cleared before the instance is released, so the body is not left with a pointer
    // to it. Releasing the trigger then deletes its own body, while the visitor must be deleted by
    // hand.
    trigger->SetLayoutOwner(nullptr);
    trigger->ClearCollisionListeners();
    EXPECT_EQ(0u, h->GetListenerCount());
    instance->Release();
    trigger->Release();
    delete visitor;
}

TEST_F(PhysicsBridgeTest, AttributeTablesAnswerTheirColumnsWithinTheirItem) {
    const auto table = meshitems::AttributeTable(
        {{"DrawEnv", {1, 2, 3}, 1}, {"ShadowID", {7, 8, 9}, 0}, {"Other", {4}, 1}});
    // The first item has another kind, so the table has to be found by kind and not by position.
    // The two equal tables let the search below go on past the first.
    auto mesh = meshitems::MeshWithItems({{12, {1, 2, 3, 4}}, {30, table}, {30, table}});
    const void* t = manager->FindAttributeTable(mesh.data());
    ASSERT_NE(nullptr, t);
    EXPECT_EQ(3u, manager->GetAttributeColumnCount(t));
    const char* names[] = {"DrawEnv", "ShadowID", "Other"};
    for (std::uint32_t i = 0; i < 3; ++i) {
        EXPECT_STREQ(names[i], manager->GetAttributeColumnName(t, i));
        EXPECT_EQ(4u, manager->GetAttributeColumnStride(t, i));
    }
    // The size is in bytes: three values of four bytes each make 12.
    EXPECT_EQ(12u, manager->GetAttributeColumnSize(t, 1));
    EXPECT_EQ(8u, static_cast<const std::uint32_t*>(manager->GetAttributeColumnData(t, 1))[1]);
    EXPECT_TRUE(manager->GetAttributeColumnFlag(t, 0));
    EXPECT_FALSE(manager->GetAttributeColumnFlag(t, 1));
    // Column 3 of three, and a null table.
    EXPECT_EQ(nullptr, manager->GetAttributeColumnName(t, 3));
    EXPECT_EQ(0u, manager->GetAttributeColumnSize(t, 3));
    EXPECT_EQ(0u, manager->GetAttributeColumnStride(t, 3));
    EXPECT_EQ(nullptr, manager->GetAttributeColumnData(t, 3));
    EXPECT_FALSE(manager->GetAttributeColumnFlag(t, 3));
    EXPECT_EQ(0u, manager->GetAttributeColumnCount(nullptr));
    EXPECT_EQ(nullptr, manager->GetAttributeColumnName(nullptr, 0));
    EXPECT_EQ(nullptr, manager->FindAttributeTable(nullptr));
    // Items by kind from a position.
    std::int32_t at = 0;
    // The position is both input and output. The search starts at 0, skips the item of kind 12 and
    // writes back 1, the index of the item it found.
    EXPECT_EQ(t, manager->FindMeshItem(mesh.data(), 30, &at));
    EXPECT_EQ(1, at);
    at = 2;
    // The start position itself is included, so to go on after a hit the caller must add one
    // first. Starting at 3, behind the last item, finds nothing.
    EXPECT_NE(nullptr, manager->FindMeshItem(mesh.data(), 30, &at));
    EXPECT_EQ(2, at);
    at = 3;
    EXPECT_EQ(nullptr, manager->FindMeshItem(mesh.data(), 30, &at));
    EXPECT_EQ(nullptr, manager->FindMeshItem(mesh.data(), 0x10000 - 1, nullptr));
    EXPECT_NE(nullptr, manager->FindMeshItem(mesh.data(), 12, nullptr));
    EXPECT_EQ(nullptr, manager->FindMeshItem(nullptr, 12, nullptr));
    // A table whose column name or data lies outside its item is refused.
    struct Damage {
        std::size_t at;
        std::uint32_t value;
    };
    // Each row overwrites one 32-bit field of the table. The values near the upper limit matter
    // because adding to them can wrap: 0xFFFFFFF0 plus 16 is 0 in 32 bits, which a simple sum
    // compared with the item size would let through.
    const Damage damages[] = {{12, 1000}, {16, 0xFFFFFFF0u}, {32 + 4, 5000}, {32 + 32, 4000}, {32 + 40, 0xFFFFFFFFu}};
    for (const Damage& d : damages) {
        // Works on a fresh copy, so each refusal comes from one damaged field and not from those
        // before it.
        auto bad = table;
        meshitems::Put32(bad, d.at, d.value);
        auto damaged = meshitems::MeshWithItems({{30, bad}});
        // The table is checked when it is looked up, so a damaged one is refused before a column
        // is asked for.
        EXPECT_EQ(nullptr, manager->FindAttributeTable(damaged.data())) << d.at;
    }
    // A name without its terminator inside the item.
    auto unterminated = table;
    unterminated.resize(unterminated.size() - 8);
    auto cut = meshitems::MeshWithItems({{30, unterminated}});
    EXPECT_EQ(nullptr, manager->FindAttributeTable(cut.data()));
    // A directory past the data's total size.
    meshitems::Put32(mesh, 120, 0x7FFFFFF0u);
    // This damage is made in the shared mesh itself, so it has to come after all the lookups that
    // need it intact.
    EXPECT_EQ(nullptr, manager->FindAttributeTable(mesh.data()));
}

TEST_F(PhysicsBridgeTest, HandlesAreTakenAndGivenBackFromManyThreads) {
    std::atomic<bool> stop{false};
    std::vector<std::thread> threads;
    std::atomic<int> cycles{0};
    for (int t = 0; t < 4; ++t)
        threads.emplace_back([&] {
            while (!stop.load()) {
                // Four threads with two handles each hold at most eight at a time, well within the
                // initial 32, so the handles can be passed between threads through the pool.
                DK::LayRigidBodyManipulator* a = manager->AcquireManipulator();
                DK::LayRigidBodyManipulator* b = manager->AcquireManipulator();
                if (a) a->Release();
                if (b) b->Release();
                ++cycles;
            }
        });
    std::this_thread::sleep_for(std::chrono::milliseconds(200));
    stop = true;
    for (auto& t : threads) t.join();
    EXPECT_GT(cycles.load(), 0);
    // Every thread has returned its handles by now. A lower number would mean that one was lost
    // when two threads changed the pool together.
    EXPECT_GE(manager->GetPoolCount(), 32u);
}

}  // namespace
