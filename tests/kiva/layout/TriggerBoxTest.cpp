// Trigger boxes over a real physics world: shapes by kind and scale, the overlap-only body
// in group 5, world matrices, and contacts and crossings delivered by the world's step.
#include <Kiva/Engine/Lay/Calyra/Layout/BoxShape.h>
#include <Kiva/Engine/Lay/Calyra/Layout/TriggerBoxBaseObject.h>

#include "BoxPlacementSupport.h"

namespace {

using namespace boxtest;

// One delivered notification, copied out of the callback's info so that a test can examine it
// after the call has returned. Contacts leave side at 0, so side says something only when what is
// "cross".
struct Event {
    std::string what;  // "enter", "stay", "leave", "cross"
    std::uint8_t side = 0;
    CK::ILayRigidBodyManipulator* other = nullptr;
    L::ILayoutInstanceObject* instance = nullptr;
    RD::RigidBody* body = nullptr;  // the other body while the event lasts
};

// Appends contacts and crossings to one list in the order they arrive, so tests can check how the
// two kinds interleave as well as how many came.
class Recorder : public L::ITriggerBoxEventListener {
public:
    void OnTriggerContact(L::TriggerContactKind kind, const L::TriggerContactInfo* info) override {
        // The kind indexes this table directly, so it must be 0 to 2 by the time it gets here. The
        // raw kind 7 sent in a later test arrives as "enter", which shows that the property maps
        // it first.
        static const char* names[] = {"enter", "stay", "leave"};
        events.push_back({names[kind], 0, info->other, info->instance, info->other->GetBody()});
    }
    void OnTriggerCrossing(const L::TriggerCrossingInfo* info) override {
        events.push_back({"cross", info->side, info->other, info->instance, info->other->GetBody()});
    }
    // Reduces the events to their names, so a whole sequence can be compared in one expectation
    // and a failure prints readably.
    std::vector<std::string> Kinds() const {
        std::vector<std::string> k;
        for (const auto& e : events) k.push_back(e.what);
        return k;
    }
    std::vector<Event> events;
};

// A handle double for contact events: position, activity and id are the test's.
class Other : public CK::ILayRigidBodyManipulator {
public:
    void SetPosition(const Vector& p) override { position = p; }
    void GetPosition(Vector* out) override { *out = position; }
    void SetOrientation(const Varn::Kiva::Engine::Math::Quaternion&) override {}
    void GetOrientation(Varn::Kiva::Engine::Math::Quaternion*) override {}
    void SetRotation(const Vector&) override {}
    void GetRotation(Vector*) override {}
    void SetRotationMatrix(const Matrix44&) override {}
    // The double is never rotated; its matrix below is a pure translation to position.
    void GetRotationMatrix(Matrix44* out) override { out->setIdentity(); }
    void GetMatrix(Matrix44* out) override { Matrix44::makeTranslation(*out, position); }
    bool AddShape(const CK::LayShapeDescriptor&) override { return false; }
    void RemoveAllShapes() override {}
    void SetActive(bool a) override { active = a; }
    bool IsActive() override { return active; }
    void Unnamed14(std::uintptr_t) override {}
    bool HasBody() override { return true; }
    void Unnamed16(std::uintptr_t) override {}
    bool Unnamed17() override { return true; }
    void SetQueryable(bool) override {}
    void SetPairEnabled(bool) override {}
    void SetBodySwitchA(bool) override {}
    bool GetBodySwitchA() override { return true; }
    void SetCollisionGroup(std::uint32_t) override {}
    void AddCollisionListener(CK::ILayRigidBodyCollisionListener*) override {}
    void RemoveCollisionListener(CK::ILayRigidBodyCollisionListener*) override {}
    void ClearCollisionListeners() override {}
    void SetBodySwitchB(bool) override {}
    bool GetBodySwitchB() override { return false; }
    void SetBodySwitchC(bool) override {}
    bool GetBodySwitchC() override { return false; }
    bool IsTriangleMesh() override { return false; }
    const void* GetTriangleMeshData() override { return nullptr; }
    void SetUserData(void*) override {}
    void* GetUserData() override { return nullptr; }
    void SetLayoutOwner(L::ILayoutInstanceObject*) override {}
    L::ILayoutInstanceObject* GetLayoutOwner() override { return nullptr; }
    void SetShapeUserValue(std::uint32_t) override {}
    // The history is looked up by this id: a contact from this double is found again with
    // FindHistory(77).
    std::int64_t GetBodyId() override { return id; }
    bool IsSameBody(CK::ILayRigidBodyManipulator* o) override { return o == this; }
    // There is no physics body behind this handle, so events recorded from it carry a null body.
    RD::RigidBody* GetBody() override { return nullptr; }
    // Reference counting does nothing here because the test fixture holds the double by value and
    // ends its life.
    void AddRef() override {}
    void Release() override {}

    Vector position{0, 0, 0, 1};
    bool active = true;
    std::int64_t id = 77;
};

using TriggerBoxTest = BoxFixture;

TEST(BoxShapeTest, ShapesAndBottomFitByKindAndScale) {
    struct Case {
        std::uint8_t kind;
        Vector scale;
        std::uint32_t shape;
        float x, y, z, h;
    };
    // Half extents come from halving the scale, and h is half the height: scale y 4 gives h 2.
    // Kind 2 takes its radius from x alone (3 / 2 = 1.5), keeps the full height 5 and ignores z.
    // Kind 3 has a fixed half thickness of 0.05 whatever z is. In the first kind 1 case the
    // components spread over 0.006 and give one radius; a difference of 0.02 in the second is
    // enough to change the shape.
    const Case cases[] = {
        {0, {2, 4, 6, 0}, 0, 1, 2, 3, 2},
        {1, {2, 2.005f, 1.999f, 0}, 1, 1, 1, 0, 1},           // agrees within 0.01: a sphere
        {1, {2, 2.02f, 2, 0}, 5, 1, 1.01f, 1, 1.01f},         // an ellipse
        {2, {3, 5, 7, 0}, 4, 1.5f, 5, 0, 2.5f},
        {3, {4, 2, 10, 0}, 0, 2, 1, 0.05f, 1},
        {4, {2, 3, 4, 0}, 6, 1, 3, 2, 1.5f},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(int(c.kind));
        CK::LayShapeDescriptor d;
        // No valid fit is negative, so -1 shows whether MakeBoxShape wrote the value.
        float h = -1;
        ASSERT_TRUE(L::MakeBoxShape(c.kind, c.scale, &d, &h));
        EXPECT_EQ(c.shape, d.kind);
        EXPECT_EQ(2000.0f, d.creation);
        EXPECT_NEAR(c.x, d.x, 1e-6f);
        EXPECT_NEAR(c.y, d.y, 1e-6f);
        EXPECT_NEAR(c.z, d.z, 1e-6f);
        EXPECT_NEAR(c.h, h, 1e-6f);
    }
    CK::LayShapeDescriptor d;
    float h = -1;
    // An unknown kind is refused and the fit output stays untouched, so a caller has to set its
    // own default beforehand.
    EXPECT_FALSE(L::MakeBoxShape(5, Vector(1, 1, 1, 0), &d, &h));
    EXPECT_EQ(-1.0f, h);
}

TEST_F(TriggerBoxTest, TheRecordGivesKindTrackingAndTypeData) {
    const std::uint32_t typeData = writer.Alloc(8);
    // Byte 17 holds the shape kind and byte 18 the tracking switch. 0xFF checks that a nonzero
    // value other than 1 also turns tracking on.
    const std::uint32_t record = BoxRecord(L::kClassTriggerBox, {{17, 3}, {18, 0xFF}});
    writer.Pointer(record, 48, 28, typeData);
    auto* box = static_cast<L::ITriggerBoxBaseObject*>(Base(8, record));
    ASSERT_NE(nullptr, box);
    EXPECT_EQ(8, box->GetType());
    EXPECT_EQ(3, box->GetShapeKind());
    EXPECT_TRUE(box->IsCrossingTracked());
    EXPECT_EQ(typeData, box->GetTypeData());
    auto* creator = Lay::GetLayoutObjectFactory()->FindCreator(8);
    ASSERT_NE(nullptr, creator);
    EXPECT_TRUE(creator->IsTypeName("BaseObjects/TriggerBox/TriggerBoxBaseObject"));
    // Only the case of the last letter differs, so this fails if the comparison ignores case or
    // stops before the end of the name.
    EXPECT_FALSE(creator->IsTypeName("BaseObjects/TriggerBox/TriggerBoxBaseObjecT"));

    // A base object made straight from the factory has been given no record, and its getters must
    // answer with zeros instead of reading through one. The test created it, so the test releases
    // it at the end.
    auto* empty = static_cast<L::ITriggerBoxBaseObject*>(Lay::GetLayoutObjectFactory()->CreateBaseObject(8));
    EXPECT_EQ(0, empty->GetShapeKind());
    EXPECT_FALSE(empty->IsCrossingTracked());
    EXPECT_EQ(0u, empty->GetTypeData());
    EXPECT_EQ(nullptr, empty->CreateInstanceRigidBody(nullptr, nullptr));
    empty->Release();
}

TEST_F(TriggerBoxTest, TheBodyIsAnOverlapOnlyGroupFiveBodyLiftedByItsBottomFit) {
    auto* base = Base(8, BoxRecord(L::kClassTriggerBox, {{17, 0}}));
    // Three different scale components and a quarter turn about y make a swapped axis or a wrong
    // order of scale and rotation show up in the numbers below.
    PlacedBox* instance = Place(base, Vector(2, 4, 6, 0), Vector(10, 20, 30, 1), Vector(0, 1.5707964f, 0, 0));
    auto* property = static_cast<L::ITriggerBoxInstanceObjectProperty*>(instance->GetProperty());
    ASSERT_NE(nullptr, property);
    EXPECT_EQ(8, property->GetType());
    // The handle comes into being in InitializeTypeSpec, not when the instance is placed.
    EXPECT_EQ(nullptr, property->GetManipulator());
    EXPECT_TRUE(instance->InitializeTypeSpec());
    RD::RigidBody* body = BodyOf(instance);
    ASSERT_NE(nullptr, body);
    EXPECT_EQ(property->GetManipulator(), property->GetRigidBodyManipulator());
    // The count is still 1 after both getters were called, so they hand out the handle without
    // adding a reference.
    EXPECT_EQ(1, static_cast<Varn::Kiva::Engine::Lay::Default::External::Kinet::LayRigidBodyManipulator*>(
                     property->GetManipulator())
                     ->GetRefCount());
    EXPECT_TRUE(body->IsOverlapOnly());
    EXPECT_TRUE(body->IsBothSidesReport());
    EXPECT_EQ(instance, property->GetManipulator()->GetLayoutOwner());
    ASSERT_NE(nullptr, body->GetFirstShape());
    EXPECT_EQ(5, body->GetFirstShape()->GetCollisionGroup());
    ExpectNear(body->GetFirstShape()->GetExtents(), 1, 2, 3);
    // Half of scale y: 4 / 2 = 2. The instance origin is at the bottom of the box, so the body's
    // centre is at y = 20 + 2 = 22.
    ExpectNear(property->GetBottomFitOffset(), 0, 2, 0);
    Vector at;
    property->GetManipulator()->GetPosition(&at);
    ExpectNear(at, 10, 22, 30);

    // The world matrix lifts by h / sy before the scale.
    Matrix44 world, inverse;
    property->GetWorldMatrix(&world);
    // The lift in unscaled space is 2 / 4 = 0.5, and the scale of 4 turns it back into 2, which
    // gives the same y of 22 as the body. Row 0 is the x axis of length 2 after the quarter turn,
    // now pointing along negative world z.
    ExpectNear(world.row[3], 10, 22, 30, 1e-4f);
    ExpectNear(world.row[1], 0, 4, 0, 1e-5f);
    ExpectNear(world.row[0], 0, 0, -2, 1e-5f);
    // The inverse maps the lifted centre, not the instance origin, to local zero. Point tests in
    // box space depend on that.
    property->GetInverseWorldMatrix(&inverse);
    Vector back;
    inverse.transformPoint(back, Vector(10, 22, 30, 1));
    ExpectNear(back, 0, 0, 0, 1e-4f);

    // Front side: z in the body's frame (turned a quarter about y: local z is world x).
    EXPECT_TRUE(property->IsOnFrontSide(Vector(11, 22, 30, 1)));
    // The centre is at x = 10, so x = 11 has a positive local z and x = 9 a negative one.
    EXPECT_FALSE(property->IsOnFrontSide(Vector(9, 22, 30, 1)));

    // A parent moves the body; OnChanged repeats it with the stored parent.
    Matrix44 parent;
    Matrix44::makeTranslation(parent, Vector(100, 0, 0, 1));
    instance->UpdateWorldMatrix(parent);
    property->GetManipulator()->GetPosition(&at);
    ExpectNear(at, 110, 22, 30);
    // No parent is passed this time. The result (0 + 100, 0 + 2, 0) shows that the parent from
    // UpdateWorldMatrix was kept and the bottom fit was added again.
    instance->translation = Vector(0, 0, 0, 1);
    instance->SetChanged(true);
    property->GetManipulator()->GetPosition(&at);
    ExpectNear(at, 100, 2, 0);

    property->TerminateTypeSpec();
    EXPECT_EQ(nullptr, property->GetManipulator());
}

TEST_F(TriggerBoxTest, AnUnknownKindGetsABodyWithoutShape) {
    auto* base = Base(8, BoxRecord(L::kClassTriggerBox, {{17, 5}}));
    PlacedBox* instance = Place(base, Vector(2, 2, 2, 0));
    // Initialising succeeds even though no shape could be made, so success does not promise a
    // shape and GetFirstShape has to be checked for null.
    EXPECT_TRUE(instance->InitializeTypeSpec());
    RD::RigidBody* body = BodyOf(instance);
    ASSERT_NE(nullptr, body);
    EXPECT_EQ(nullptr, body->GetFirstShape());
    auto* property = static_cast<L::ITriggerBoxInstanceObjectProperty*>(instance->GetProperty());
    // With no shape there is no fit, and the offset must be zero rather than a leftover value.
    ExpectNear(property->GetBottomFitOffset(), 0, 0, 0);
}

TEST_F(TriggerBoxTest, ListenersAreAddedOnceEachAndRemovedBySwapping) {
    auto* base = Base(8, BoxRecord(L::kClassTriggerBox, {}));
    auto* property = static_cast<L::ITriggerBoxInstanceObjectProperty*>(Place(base)->GetProperty());
    Recorder a, b, c;
    property->AddEventListener(&a);
    property->AddEventListener(nullptr);
    property->AddEventListener(&b);
    property->AddEventListener(&c);
    ASSERT_EQ(3u, property->GetEventListenerCount());
    // Removal moves the last entry into the gap: a, b, c becomes c, b. The order of listeners is
    // therefore not kept. Removing null, or a listener that is already gone, changes nothing.
    property->RemoveEventListener(&a);
    property->RemoveEventListener(nullptr);
    property->RemoveEventListener(&a);
    ASSERT_EQ(2u, property->GetEventListenerCount());
    EXPECT_EQ(&c, property->GetEventListener(0));
    EXPECT_EQ(&b, property->GetEventListener(1));
    property->ClearEventListeners();
    EXPECT_EQ(0u, property->GetEventListenerCount());
}

// Contacts through the real world step. The world reports no stays for a group-5 body that is
// in its search tree, so a body crossing the box gives an enter and then a leave.
TEST_F(TriggerBoxTest, TheWorldStepReportsEnterAndLeave) {
    auto* base = Base(8, BoxRecord(L::kClassTriggerBox, {{17, 0}}));
    // The scale of 2 lifts the body by 1, so an origin at y = -1 centres the box on the world
    // origin, with its faces at -1 and 1.
    PlacedBox* instance = Place(base, Vector(2, 2, 2, 0), Vector(0, -1, 0, 1));
    ASSERT_TRUE(instance->InitializeTypeSpec());
    auto* property = static_cast<L::ITriggerBoxInstanceObjectProperty*>(instance->GetProperty());
    Recorder recorder;
    property->AddEventListener(&recorder);

    // Group 5 meets only the shapes whose user value shares a bit with its own.
    property->GetManipulator()->SetShapeUserValue(1);
    RD::RigidBody* visitor = World()->CreateRigidBody();
    visitor->AddSphereShape(0.75f)->SetCollisionGroup(0);
    // The value 1 shares its bit with the box's value. Without a common bit the pair would be
    // skipped and no event would arrive.
    visitor->SetShapeUserValue(1);
    visitor->SetPosition(Vector(-5, 0, 0, 1));
    // At x = -5 the sphere reaches only to -4.25, well clear of the box, so this step must report
    // nothing.
    host->OnFrame(10000);
    EXPECT_TRUE(recorder.events.empty());
    // Each place straddles a face of the box (half extent 1).
    const float path[] = {-0.6f, 0.6f, 5.0f};
    // With radius 0.75 the sphere spans -1.35 to 0.15, then -0.15 to 1.35, then 4.25 to 5.75. The
    // first place enters, the second still overlaps and adds no event, and the third leaves.
    for (float x : path) {
        visitor->SetPosition(Vector(x, 0, 0, 1));
        host->OnFrame(10000);
    }
    EXPECT_EQ((std::vector<std::string>{"enter", "leave"}), recorder.Kinds());
    ASSERT_FALSE(recorder.events.empty());
    EXPECT_EQ(instance, recorder.events.front().instance);
    EXPECT_EQ(visitor, recorder.events.front().body);
    // The test owns the visitor, and deletes it only after its address has been compared with the
    // recorded one.
    delete visitor;
}

// Feeds contacts straight to the property's collision listener, without a world step, so kinds and
// positions can be chosen freely, stays included. Make has to run before Contact, which needs the
// handle that Make stores.
class CrossingTest : public TriggerBoxTest {
protected:
    void Make(bool tracked) {
        auto* base = Base(8, BoxRecord(L::kClassTriggerBox, {{17, 0}, {18, std::uint8_t(tracked ? 1 : 0)}}));
        instance = Place(base, Vector(2, 2, 2, 0));
        // A failed assertion in this helper leaves only the helper; the calling test goes on with
        // property still null.
        ASSERT_TRUE(instance->InitializeTypeSpec());
        // The concrete type is needed for FindHistory and GetHistoryCount, which the tests use to
        // look at the stored positions.
        property = static_cast<L::TriggerBoxInstanceObjectProperty*>(
            static_cast<L::ITriggerBoxInstanceObjectProperty*>(instance->GetProperty()));
        property->AddEventListener(&recorder);
        // This is the box's own handle. It is sent as the first party of each contact, with other
        // as the second.
        listener = property->GetManipulator();
    }
    // A contact of the given kind from `other` at z, sent as the physics bridge sends it.
    void Contact(std::uint32_t kind, float z) {
        // Only z varies, because a crossing is decided by the side of local z = 0 on which the
        // other body lies.
        other.position = Vector(0, 0, z, 1);
        // The property's own listener is the one registered on its handle.
        auto* handle = static_cast<Varn::Kiva::Engine::Lay::Default::External::Kinet::LayRigidBodyManipulator*>(listener);
        ASSERT_EQ(1u, handle->GetListenerCount());
        handle->GetListener(0)->OnCollision(CK::LayRigidBodyCollisionEvent{kind, listener, &other});
    }
    PlacedBox* instance = nullptr;
    L::TriggerBoxInstanceObjectProperty* property = nullptr;
    CK::ILayRigidBodyManipulator* listener = nullptr;
    Recorder recorder;
    Other other;
};

TEST_F(CrossingTest, TrackedContactsRecordHistoryAndReportCrossings) {
    Make(true);
    Contact(0, -1.0f);
    EXPECT_EQ((std::vector<std::string>{"enter"}), recorder.Kinds());
    ASSERT_NE(nullptr, property->FindHistory(77));
    Contact(1, -0.5f);  // same side
    EXPECT_EQ((std::vector<std::string>{"enter", "stay"}), recorder.Kinds());
    Contact(1, 0.5f);  // beyond local z = 0
    // The contact is delivered before the crossing it causes, so one call can add two events.
    // Going from -0.5 to 0.5 reports side 1, the side with positive z.
    ASSERT_EQ((std::vector<std::string>{"enter", "stay", "stay", "cross"}), recorder.Kinds());
    EXPECT_EQ(1, recorder.events.back().side);
    EXPECT_EQ(&other, recorder.events.back().other);
    Contact(7, -0.5f);  // an unknown kind counts as enter, and crosses back
    ASSERT_EQ(6u, recorder.events.size());
    // Kind 7 moves z from 0.5 back to -0.5, which adds "enter" at index 4 and a crossing with side
    // 0 at index 5.
    EXPECT_EQ("enter", recorder.events[4].what);
    EXPECT_EQ(0, recorder.events[5].side);
    Contact(2, -0.5f);
    // A leave drops the entry for the body, so the history does not grow with bodies that have
    // gone.
    EXPECT_EQ(nullptr, property->FindHistory(77));
    EXPECT_EQ(0u, property->GetHistoryCount());
    Contact(2, -0.5f);  // a leave without history does nothing more
    recorder.events.clear();
    // The last contact was at -0.5, but its entry was dropped by the leave. With no earlier
    // position to compare, 0.5 only starts a new history.
    Contact(0, 0.5f);  // starts again: no crossing
    EXPECT_EQ((std::vector<std::string>{"enter"}), recorder.Kinds());
}

TEST_F(CrossingTest, UntrackedContactsOnlyReachOnTriggerContact) {
    Make(false);
    Contact(0, -1.0f);
    // The move from -1 to 1 passes the plane, yet without tracking it gives neither a crossing nor
    // a history entry.
    Contact(1, 1.0f);
    EXPECT_EQ((std::vector<std::string>{"enter", "stay"}), recorder.Kinds());
    EXPECT_EQ(0u, property->GetHistoryCount());
}

TEST_F(CrossingTest, AnInactiveBodyIsRecordedButNotReported) {
    Make(true);
    other.active = false;
    Contact(0, -1.0f);
    // This passes from -1 to 1 while inactive. Listeners hear nothing, but the stored positions
    // still shift: current becomes 1 and previous -1 (index 2 is z).
    Contact(1, 1.0f);
    EXPECT_TRUE(recorder.events.empty());
    const auto* entry = property->FindHistory(77);
    ASSERT_NE(nullptr, entry);
    EXPECT_EQ(1.0f, entry->current[2]);
    EXPECT_EQ(-1.0f, entry->previous[2]);
    other.active = true;
    Contact(1, -1.0f);  // crosses back relative to the recorded position
    // A stay and a crossing to side 0. Had the inactive contact not been recorded, the last known
    // z would be -1 and this move to -1 would cross nothing.
    ASSERT_EQ(2u, recorder.events.size());
    EXPECT_EQ(0, recorder.events[1].side);
}

TEST_F(TriggerBoxTest, DumpNamesTheHandleAndTheBottomFit) {
    auto* base = Base(8, BoxRecord(L::kClassTriggerBox, {{17, 1}}));
    PlacedBox* instance = Place(base, Vector(3, 3, 3, 0));
    ASSERT_TRUE(instance->InitializeTypeSpec());
    struct Lines : Lay::Common::ILayoutStringList {
        // Copies each line into a string, so the text need not outlive the call.
        void Append(const char* line) override { all.emplace_back(line); }
        std::vector<std::string> all;
    } lines;
    instance->GetProperty()->Dump(&lines);
    ASSERT_EQ(2u, lines.all.size());
    // Only the start of the line is compared, since the address after it changes between runs.
    // rfind with position 0 matches at the beginning or not at all.
    EXPECT_EQ(0u, lines.all[0].rfind("RigidBody Manip: 0x", 0));
    // A scale of 3 on each axis makes a sphere of radius 1.5, which is also its bottom fit,
    // printed with two decimals.
    EXPECT_EQ("BottomFit Offset(0, 1.50, 0)", lines.all[1]);
}

}  // namespace
