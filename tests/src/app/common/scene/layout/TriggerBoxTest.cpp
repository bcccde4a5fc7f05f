// Trigger boxes on the scene and a real physics world: source masks read back from the
// shapes, the contact and gate protocols through the scene data sheet onto the bound
// callbacks, the ghost body and gate recording, the minimum trigger height, and kind state.
#include <Kiva/Engine/Kinet/Controller/PhysicsHost.h>
#include <Kiva/Engine/Kinet/RigidDynamics/Records.h>
#include <Kiva/Engine/Kinet/RigidDynamics/RigidBody.h>
#include <Kiva/Engine/Kinet/RigidDynamics/Shape.h>
#include <Kiva/Engine/Kinet/RigidDynamics/World.h>
#include <Kiva/Engine/Lay/Calyra/API/LayoutAPI.h>
#include <Kiva/Engine/Lay/Calyra/API/LayoutSystem.h>
#include <Kiva/Engine/Lay/Calyra/Layout/LayoutObjectFactory.h>
#include <Kiva/Engine/Lay/Default/External/LayExternalManagerConnector.h>
#include <app/common/scene/action/SceneActorActionPlayer.h>
#include <app/common/scene/action/SceneActorParts.h>
#include <app/common/scene/datasheet/SceneDataSheetActivation.h>
#include <app/common/scene/datasheet/SceneDataSheetMapLoad.h>
#include <app/common/scene/layout/TriggerBoxInstanceObject.h>
#include <app/common/scene/layout/VireoLayoutBaseObjects.h>
#include <app/common/scene/layout/VireoLayoutManager.h>
#include <Kiva/Engine/Lay/Default/External/Kinet/CollisionUtils.h>
#include <writers/GameLayoutRecordWriter.h>
#include <writers/LybWriter.h>

#include "NullWorld.h"
#include "SceneFixture.h"

#include <cmath>
#include <cstring>
#include <list>
#include <memory>
#include <type_traits>

namespace vireo::scene::test {
namespace {

namespace Lay = ::Varn::Kiva::Engine::Lay::Calyra;
namespace L = Lay::Layout;
namespace CK = Lay::External::Kinet;
namespace RD = ::Varn::Kiva::Engine::Kinet::RigidDynamics;
namespace Ctl = ::Varn::Kiva::Engine::Kinet::Controller;
namespace DE = ::Varn::Kiva::Engine::Lay::Default::External;
using ::Varn::Kiva::Engine::Math::Vector;
using Layout::GameRecord;
using Layout::TriggerBoxInstanceObjectBase;

// An instance whose transform the test sets; the scale may be written back.
class PlacedBox : public L::LayoutInstanceObject {
public:
    // The three getters hand out the plain members, and SetLocalScale stores into the same scale
    // they read. The minimum height tests depend on this: a raised height written by the box shows
    // up in the next GetLocalScale.
    void GetLocalTranslation(Vector* out) override { *out = translation; }
    void GetLocalRotation(Vector* out) override { *out = Vector(0, 0, 0, 0); }
    void GetLocalScale(Vector* out) override { *out = scale; }
    void SetLocalScale(const Vector& v) override { scale = v; }
    const char* GetId() override { return "box01"; }
    Vector translation{0, 0, 0, 1};
    Vector scale{2, 2, 2, 0};
};

// Keeps every invocation's event, the box word of value A and the first word of value B.
class Journal : public SceneCallback {
public:
    // The defaulted comparison lets a test check event, box word and second word in one EXPECT_EQ
    // against a literal Call.
    struct Call {
        std::int32_t event;
        std::uint32_t box, second;
        bool operator==(const Call&) const = default;
    };
    // Runs while the scene works through its callback requests, so calls keeps the order of
    // delivery. The first and third arguments are ignored, and of each value only word 0 is kept.
    std::int32_t invoke(std::int32_t, std::int32_t code, std::int32_t, const SceneValue16& a,
                        const SceneValue16& b) override {
        calls.push_back({code, a.words[0], b.words[0]});
        return 0;
    }
    std::vector<std::int32_t> events() const {
        std::vector<std::int32_t> e;
        for (const Call& c : calls) e.push_back(c.event);
        return e;
    }
    std::vector<Call> calls;
};

// A body handle double over a real rigid body, for reports the test makes itself.
class Handle : public CK::ILayRigidBodyManipulator {
public:
    // Borrows the body and does not delete it. GetBody is the answer that matters here, because
    // the user data, the group and the owner are all reached through the real body; the rest are
    // fixed replies that change nothing.
    explicit Handle(RD::RigidBody* body) : body_(body) {}
    void SetPosition(const Vector&) override {}
    void GetPosition(Vector* out) override { *out = Vector(0, 0, 0, 1); }
    void SetOrientation(const ::Varn::Kiva::Engine::Math::Quaternion&) override {}
    void GetOrientation(::Varn::Kiva::Engine::Math::Quaternion*) override {}
    void SetRotation(const Vector&) override {}
    void GetRotation(Vector*) override {}
    void SetRotationMatrix(const ::Varn::Kiva::Engine::Math::Matrix44&) override {}
    void GetRotationMatrix(::Varn::Kiva::Engine::Math::Matrix44* out) override { out->setIdentity(); }
    void GetMatrix(::Varn::Kiva::Engine::Math::Matrix44* out) override { out->setIdentity(); }
    bool AddShape(const CK::LayShapeDescriptor&) override { return false; }
    void RemoveAllShapes() override {}
    void SetActive(bool) override {}
    bool IsActive() override { return true; }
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
    std::int64_t GetBodyId() override { return 1; }
    // Compares handles, not bodies: two Handle objects over the same rigid body count as
    // different.
    bool IsSameBody(CK::ILayRigidBodyManipulator* o) override { return o == this; }
    RD::RigidBody* GetBody() override { return body_; }
    // Counting is left empty because contact() and cross() build the handle on the stack, where
    // its lifetime ends with the call.
    void AddRef() override {}
    void Release() override {}

private:
    RD::RigidBody* body_;
};

// Fixture that owns everything a trigger box needs. Reports reach a box in two ways: through the
// physics world, by moving a body and calling OnFrame, or directly through contact() and cross().
// Either way the resulting events wait in the scene until delivered() runs them, so a test that
// forgets delivered() sees an empty journal.
class TriggerBoxTest : public SceneTest {
protected:
    void SetUp() override {
        SceneTest::SetUp();
        host_ = std::make_unique<Ctl::PhysicsHost>();
        ASSERT_TRUE(host_->Initialize());
        // The null world must know the host before the layout system is initialized with that
        // world, since the collision bodies of placed boxes are made in the host's physics world.
        world_.host = host_.get();
        ASSERT_EQ(0, Lay::InitializeLayoutSystem(&DE::SetupDefaultExternalManagers, nullptr));
        Lay::GetLayoutSystem()->Initialize(&world_, nullptr);
        ASSERT_TRUE(Layout::registerGameBaseObjectCreators());
        // The minimum height is global state that outlives the test, so it is saved here and put
        // back in TearDown.
        heightBefore_ = getMinimumTriggerHeight();
        journal_ = std::make_unique<Journal>();  // registers with the scene made above
        player_ = scene_->createObject(kSceneObjectActor);
        object(player_)->setRole(SceneObject::kRolePlayer);
        object(player_)->rename(name("pc"));
        other_ = scene_->createObject(kSceneObjectActor);
        object(other_)->rename(name("npc"));
        // Both actors listen to all four events. When a test sees no call for the second actor,
        // the box's own player check is the cause and not a missing subscription.
        for (std::int32_t h : {player_, other_})
            for (std::int32_t e : {17, 18, 19, 27}) object(h)->addTrigger(journal_->id(), e, 0, 1);
    }
    void TearDown() override {
        // The triggers go while the journal still has its id. An actor may already be gone, as
        // after deleteObject in a test, hence the null check.
        for (std::int32_t h : {player_, other_})
            if (SceneObject* o = object(h))
                for (std::int32_t e : {17, 18, 19, 27}) o->removeTrigger(journal_->id(), e, 1, 0);
        journal_.reset();
        // The order follows who points at whom. Boxes refer to their layout instances and
        // instances to their base objects, so they go in that sequence. Bodies carry a pointer to
        // a part's user data, and parts point at their controllers, so bodies go before parts_ and
        // parts_ before owners_.
        boxes_.clear();
        for (auto* i : instances_) delete i;
        for (auto* b : bases_) b->Release();
        for (RD::RigidBody* b : bodies_) delete b;
        parts_.clear();
        owners_.clear();
        // The layout system and the bodies have to be gone before the host, which holds the
        // physics world they were made in.
        Lay::TerminateLayoutSystem(&DE::TerminateDefaultExternalManagers);
        host_.reset();
        // The setter adds 0.1 to what it is given, so the saved value is passed 0.1 lower. A saved
        // 7.0 goes in as 6.9 and comes out as 7.0 again.
        setMinimumTriggerHeight(heightBefore_ - 0.1f);
        // The record bytes live in this fixture and are freed with it, so their address ranges are
        // taken back first. A later test may get the same addresses for other records.
        for (auto& r : records_) Layout::forgetRecordRange(r.data(), r.data() + r.size());
        SceneTest::TearDown();
    }
    SceneObject* object(std::int32_t h) { return scene_->findObject(h); }

    // A placed trigger box with its base record bytes (17 shape kind, 18 bit 0 gate flag).
    PlacedBox* place(bool gate, Vector scale = Vector(2, 2, 2, 0), const std::vector<std::uint8_t>* param = nullptr) {
        // Writers and built chunks are kept in lists, whose elements do not move when more are
        // added. The base object works on a view into the built chunk, so the bytes must stay
        // where they are until TearDown.
        laytest::LybWriter& writer = writers_.emplace_back();
        const std::uint32_t record = writer.Record({L::kClassTriggerBox, "BaseObjects/BaseObject"}, "Box01", 48);
        writer.U8(record + 17, 0);
        writer.U8(record + 18, gate ? 1 : 0);
        if (param) writer.GameParam(record, 48, *param);
        built_.push_back(writer.Build(0));
        L::ILayoutBaseObject* base = Lay::GetLayoutObjectFactory()->CreateBaseObject(8);
        base->SetData(L::ChunkView(built_.back().Chunk(), built_.back().ChunkLength()), record);
        // Setup runs just for a record that was given a game param; without one the base object
        // keeps only its record data.
        if (param) base->Setup(L::LayoutSetupContext{});
        bases_.push_back(base);
        auto* instance = new (Lay::LayTag("Kiva.Lay.Layout.InstObj")) PlacedBox;
        // Scale and base object are both in place before InitializeTypeSpec, so the instance is
        // set up with its final size and record.
        instance->scale = scale;
        instance->SetBaseObject(base);
        // Ownership passes to the fixture here, before the check below, so the instance is freed
        // even when that check fails.
        instances_.push_back(instance);
        EXPECT_TRUE(instance->InitializeTypeSpec());
        return instance;
    }
    // A GameRecord is a bare pointer and size, so the writer's bytes are copied into records_
    // first. The list keeps that copy at a fixed address, and the writer may be a temporary. Tests
    // may also write through the record, as the folder test does.
    GameRecord info(const laytest::GameRecordWriter& w) {
        records_.push_back(w.bytes);
        return GameRecord{records_.back().data(), records_.back().size()};
    }
    // Places an engine instance, builds the game object of type T over it and initializes it. The
    // kind reaches the constructor only for the base type; a derived type is built from the
    // instance and record alone, so its kind argument merely tells the reader what it is. flags36
    // becomes the word at offset 36 of a 256 byte record.
    template <class T = TriggerBoxInstanceObjectBase>
    T* box(std::int32_t kind, std::uint32_t flags36 = 0, bool gate = false) {
        PlacedBox* engine = place(gate);
        const GameRecord r = info(laytest::InstanceInfo("box01", "", 0, {{36, flags36}}, 256));
        std::unique_ptr<TriggerBoxInstanceObjectBase> made;
        if constexpr (std::is_same_v<T, TriggerBoxInstanceObjectBase>)
            made = std::make_unique<TriggerBoxInstanceObjectBase>(engine, kind, r);
        else
            made = std::make_unique<T>(engine, r);
        T* out = static_cast<T*>(made.get());
        EXPECT_TRUE(made->initialize());
        // boxes_ takes ownership; the returned pointer stays good until TearDown because moving
        // the unique_ptr does not move the object.
        boxes_.push_back(std::move(made));
        return out;
    }
    // Gives null when the instance has no property, no manipulator or no body, so callers assert
    // on the result before they use it.
    static RD::RigidBody* bodyOf(L::ILayoutInstanceObject* instance) {
        auto* p = instance->GetProperty();
        auto* m = p ? p->GetRigidBodyManipulator() : nullptr;
        return m ? m->GetBody() : nullptr;
    }
    // Walks the body's shape chain and collects each user value, which is where the source mask
    // ends up. A null body gives an empty list, so a loop over the result checks nothing unless
    // the list is first known to be filled.
    static std::vector<std::int32_t> shapeValues(RD::RigidBody* body) {
        std::vector<std::int32_t> v;
        for (RD::Shape* s = body ? body->GetFirstShape() : nullptr; s; s = s->GetNext())
            v.push_back(s->GetShapeData()->userValue);
        return v;
    }
    // A body of a scene object: one sphere of the group, carrying the user data of a main part
    // whose controller the handle owns (what an actor's bodies carry in the game).
    RD::RigidBody* bodyFor(std::int32_t handle, std::uint8_t group, std::int32_t userValue = 2) {
        // From a body the scene object is found by user data, then part, then controller, then
        // ownerHandle. The links are a handle and raw pointers, which is why the fixture keeps the
        // controllers and parts alive longer than the body.
        RD::RigidBody* body = host_->GetWorld()->CreateRigidBody();
        body->AddSphereShape(0.5f)->SetCollisionGroup(group);
        owners_.push_back(std::make_unique<SceneActorActionController>());
        owners_.back()->ownerHandle = handle;
        parts_.push_back(std::make_unique<SceneActorActionPlayer>(owners_.back().get(), 0));
        body->SetUserData(&parts_.back()->userData());
        // This value is matched bit by bit against a box's mask. The default 2 shares a bit with
        // mask 30 (2 + 4 + 8 + 16) and none with mask 0.
        body->SetShapeUserValue(userValue);
        // Starts well outside a box of scale 2 at the origin, which reaches from -1 to 1 in x, so
        // the first world step finds no overlap.
        body->SetPosition(Vector(-6, 0, 0, 1));
        bodies_.push_back(body);
        return body;
    }
    // Events are queued by the box and reach the journal only here. The journal is emptied
    // afterwards, so each call returns just what was raised since the previous one.
    std::vector<Journal::Call> delivered() {
        scene_->processCallbackRequests();
        std::vector<Journal::Call> out = journal_->calls;
        journal_->calls.clear();
        return out;
    }
    // Reports contacts straight to the box without a world step, so the mask test done by the
    // physics world plays no part. The numbers are contact kinds: 0 for entering, 1 for staying, 2
    // for leaving, as the events in the table test show.
    void contact(TriggerBoxInstanceObjectBase* b, RD::RigidBody* body, std::initializer_list<int> states) {
        Handle h(body);
        const L::TriggerContactInfo c{&h, b->getLayoutInstance()};
        for (int s : states) b->OnTriggerContact(L::TriggerContactKind(s), &c);
    }
    // The crossing counterpart of contact(): one report, with the side passed along as it is.
    void cross(TriggerBoxInstanceObjectBase* b, RD::RigidBody* body, std::uint8_t side) {
        Handle h(body);
        const L::TriggerCrossingInfo c{&h, b->getLayoutInstance(), side};
        b->OnTriggerCrossing(&c);
    }

    std::unique_ptr<Ctl::PhysicsHost> host_;
    laytest::NullWorld world_;
    // Lists rather than vectors, here and for records_, because references and raw pointers into
    // the elements are handed out and must survive later additions.
    std::list<laytest::LybWriter> writers_;
    std::list<laytest::LybWriter::Built> built_;
    // Base objects are given back with Release, whereas the instances and bodies are deleted
    // directly.
    std::vector<L::ILayoutBaseObject*> bases_;
    std::vector<L::LayoutInstanceObject*> instances_;
    std::vector<std::unique_ptr<TriggerBoxInstanceObjectBase>> boxes_;
    std::list<std::vector<std::uint8_t>> records_;
    std::vector<std::unique_ptr<SceneActorActionController>> owners_;
    std::vector<std::unique_ptr<SceneActorActionPlayer>> parts_;
    std::vector<RD::RigidBody*> bodies_;
    std::unique_ptr<Journal> journal_;
    std::int32_t player_ = -1, other_ = -1;
    float heightBefore_ = 0.0f;
};

TEST(TriggerSourceMask, EachKindGetsItsMask) {
    struct Case {
        std::int32_t kind;
        std::uint32_t flags, mask;
    };
    // 30 is 2 + 4 + 8 + 16. For kinds 0 and 17 flag bit n removes mask bit n + 1: 0x5 has bits 0
    // and 2, which takes out 2 and 8 and leaves 4 + 16. Kind 1 ignores its flags. Kind 9 works the
    // other way round, bits adding sources: 0x1 gives 2 + 4 + 8, and 0x2 adds 16. With bit 28 set
    // the group of three is split, so bits 0 and 27 give 2 + 8 = 0xA, without the 4.
    const Case cases[] = {
        {0, 0x0, 30},           {0, 0xF, 0},           {0, 0x5, 4 + 16},      {17, 0x0, 0x8000001E},
        {17, 0xF, 0x80000000},  {1, 0xF, 30},          {20, 0, 30},           {4, 0, 0},
        {3, 0, 0},              {14, 0, 0},            {18, 0, 0},            {24, 0, 0},
        {5, 0, 0x80000002},     {13, 0, 0x80000002},   {15, 0, 0x80000002},   {26, 0, 0x80000002},
        {16, 0, 2},             {21, 0, 2},            {27, 0, 2},            {28, 0, 2},
        {25, 0, 24},            {9, 0x0, 0x80000000},  {9, 0x1, 0x8000000E},  {9, 0x3, 0x8000001E},
        {9, (1u << 28) | 0x1 | (1u << 27), 0x8000000A},
    };
    for (const Case& c : cases)
        EXPECT_EQ(Layout::triggerSourceMask(c.kind, c.flags), c.mask) << c.kind << " flags " << c.flags;
    // Kind numbers with no table entry answer null, one inside the range of used kinds and one
    // past its last.
    EXPECT_EQ(Layout::findTriggerBoxKind(2), nullptr);
    EXPECT_EQ(Layout::findTriggerBoxKind(29), nullptr);
}

TEST_F(TriggerBoxTest, TheMaskIsWrittenIntoEveryShapeOfTheCollisionPart) {
    struct Case {
        std::uint32_t flags;
        std::int32_t mask;
    };
    // The two ends of the mask: flags 0xF clear all four sources, flags 0 clear none. Even with
    // mask 0 the box keeps its listener, as the parameter byte below shows.
    for (const Case c : {Case{0x0000000F, 0}, Case{0, 30}}) {
        TriggerBoxInstanceObjectBase* b = box(0, c.flags);
        const std::vector<std::int32_t> values = shapeValues(bodyOf(b->getLayoutInstance()));
        // Without this an empty list would let the loop pass with nothing compared.
        ASSERT_FALSE(values.empty());
        for (std::int32_t v : values) EXPECT_EQ(v, c.mask) << c.flags;
        EXPECT_EQ(b->getTriggerParamByte(), 1);  // its own listener
    }
}

TEST_F(TriggerBoxTest, APlayerBodyEnteringAPlacedBoxOnTheWorldStepRaisesEnterAndLeave) {
    TriggerBoxInstanceObjectBase* b = box(0);
    RD::RigidBody* body = bodyFor(player_, 27);
    host_->OnFrame(10000);
    // The first three positions lie inside the box's x range of -1 to 1 and the last one well
    // outside. The overlap thus lasts over three steps before it ends, which checks that staying
    // inside does not raise enter again.
    for (float x : {-0.6f, 0.0f, 0.6f, 6.0f}) {
        body->SetPosition(Vector(x, 1, 0, 1));
        host_->OnFrame(10000);
    }
    const std::vector<Journal::Call> calls = delivered();
    // Kind 0 is silent while the body stays, so four moves give exactly two calls, with 0 as their
    // second word.
    ASSERT_EQ(calls.size(), 2u);
    EXPECT_EQ(calls[0], (Journal::Call{17, b->eventWord(), 0}));
    EXPECT_EQ(calls[1], (Journal::Call{18, b->eventWord(), 0}));
    // The event carries the box as a 32 bit word, and fromEventWord must lead back to the same
    // object.
    EXPECT_EQ(TriggerBoxInstanceObjectBase::fromEventWord(calls[0].box), b);
    EXPECT_EQ(count(printed(), "[OVERLAP_ENTER] <pc / box01>\n"), 1u);
}

TEST_F(TriggerBoxTest, ABodyWhoseUserValueSharesNoBitWithTheMaskNeverReachesTheBox) {
    // Player, group and path are those of the test that does raise events; the mask is what
    // differs. 2 & 0 is 0, so the world itself filters the pair out.
    box(0, 0xF);  // mask 0
    RD::RigidBody* body = bodyFor(player_, 27, 2);
    host_->OnFrame(10000);
    for (float x : {-0.6f, 0.0f, 6.0f}) {
        body->SetPosition(Vector(x, 1, 0, 1));
        host_->OnFrame(10000);
    }
    EXPECT_TRUE(delivered().empty());
}

TEST_F(TriggerBoxTest, ContactKindsRaiseTheirEventsForThePlayerOnly) {
    struct Case {
        std::int32_t kind;
        bool player;
        std::uint8_t group;
        std::vector<std::int32_t> events;
    };
    // Every row gets the same reports: enter, stay, stay, leave. Entering maps to 17, staying to
    // 27 and leaving to 18, and the kind decides which of them are raised: kind 0 the two ends,
    // kinds 15 and 19 the stays, kind 26 all four. The rows after that change one condition each:
    // not the player, another body group, a gate kind.
    const Case cases[] = {
        {0, true, 27, {17, 18}},
        {15, true, 27, {27, 27}},
        {19, true, 27, {27, 27}},
        {26, true, 27, {17, 27, 27, 18}},
        {0, false, 27, {}},
        {0, true, 16, {}},
        {0, true, 6, {}},
        {1, true, 27, {}},  // a gate kind ignores contacts
    };
    for (const Case& c : cases) {
        // Boxes from earlier rows remain at the same place, but no world step runs here, so only
        // the box named in contact() gets a report.
        TriggerBoxInstanceObjectBase* b = box(c.kind);
        contact(b, bodyFor(c.player ? player_ : other_, c.group), {0, 1, 1, 2});
        std::vector<std::int32_t> events;
        for (const Journal::Call& call : delivered()) events.push_back(call.event);
        EXPECT_EQ(events, c.events) << c.kind << " player " << c.player << " group " << int(c.group);
    }
}

TEST_F(TriggerBoxTest, GateCrossingsRaiseNineteenWithTheSideForAnyBody) {
    TriggerBoxInstanceObjectBase* gate = box(17);
    cross(gate, bodyFor(other_, 3), 1);  // no group check for other objects
    cross(gate, bodyFor(player_, 27), 0);
    cross(gate, bodyFor(player_, 16), 1);  // the player's body must be of group 27
    const std::vector<Journal::Call> calls = delivered();
    // Three crossings but two events: the player's body of group 16 is dropped, while the other
    // object passes with group 3. Each event's second word is the side.
    ASSERT_EQ(calls.size(), 2u);
    EXPECT_EQ(calls[0], (Journal::Call{19, gate->eventWord(), 1}));
    EXPECT_EQ(calls[1], (Journal::Call{19, gate->eventWord(), 0}));
    // A contact kind hears no crossing.
    cross(box(0), bodyFor(other_, 27), 1);
    EXPECT_TRUE(delivered().empty());
}

TEST_F(TriggerBoxTest, TheGhostBodyCrossingARecordedGateWritesItsLineAndRaisesNothing) {
    TriggerBoxInstanceObjectBase* gate = box(17);
    RD::RigidBody* ghost = bodyFor(player_, 27);
    RD::RigidBody* walker = bodyFor(player_, 27);
    // The ghost and the walker belong to the same player, so the body pointer is what tells them
    // apart.
    scene_->setGhostBody(ghost);
    cross(gate, walker, 1);  // recorded while recording is on
    EXPECT_TRUE(scene_->isGateRecorded(gate));
    // Empties the event queue and the printed text left by the walker, so the checks below see the
    // ghost's crossing alone.
    delivered();
    printed();
    cross(gate, ghost, 0);
    EXPECT_TRUE(delivered().empty());
    EXPECT_EQ(count(printed(), "[OVERLAP_GATE_GHOST] <pc / box01>\n"), 1u);
    // An unrecorded gate: the ghost's crossing goes through.
    scene_->clearRecordedGates();
    cross(gate, ghost, 1);
    EXPECT_EQ(delivered().size(), 1u);
    // The scene holds a bare pointer and outlives the bodies in TearDown, so it must let go of the
    // ghost before the body is deleted.
    scene_->setGhostBody(nullptr);
    scene_->clearRecordedGates();
}

TEST_F(TriggerBoxTest, TheSeventeenthDistinctGateIsNotRecorded) {
    const void* gates[17];
    for (int i = 0; i < 17; ++i) {
        // Only distinct addresses are needed, so each slot stores its own address and no real gate
        // is built.
        gates[i] = &gates[i];
        scene_->recordGate(gates[i]);
        scene_->recordGate(gates[i]);  // each once
    }
    // 34 calls with 17 distinct gates fill the table. Index 15, the sixteenth gate, still gets in,
    // which it could not if repeats used up places; the one after it is turned away and no older
    // entry gives way.
    EXPECT_EQ(scene_->recordedGateCount(), Scene::kRecordedGateCount);
    EXPECT_TRUE(scene_->isGateRecorded(gates[15]));
    EXPECT_FALSE(scene_->isGateRecorded(gates[16]));
    scene_->clearRecordedGates();
}

TEST_F(TriggerBoxTest, AnEventForAnObjectBeingDeletedIsDropped) {
    TriggerBoxInstanceObjectBase* b = box(0);
    // The body is made first because it keeps the player's handle, not the object. The contact
    // therefore still names the player after the deletion has been asked for, and the event has to
    // be dropped on that account.
    RD::RigidBody* body = bodyFor(player_, 27);
    scene_->deleteObject(player_);
    contact(b, body, {0});
    EXPECT_TRUE(delivered().empty());
}

TEST_F(TriggerBoxTest, AGateBoxIsRaisedToTheMinimumTriggerHeightOnce) {
    // The setter adds 0.1, so 6.9 sets a minimum of 7.0.
    setMinimumTriggerHeight(6.9f);  // as before any map: 7.0
    TriggerBoxInstanceObjectBase* low = box(17, 0, true);
    Vector s;
    low->getLayoutInstance()->GetLocalScale(&s);
    // The box was placed with z 2.0, below the minimum, and initialize() wrote the raised value
    // back into the instance's scale.
    EXPECT_NEAR(s.z, 7.0f, 1e-5f);
    setMinimumTriggerHeight(5.0f);  // a map load with load time scale 5.0
    EXPECT_NEAR(getMinimumTriggerHeight(), 5.1f, 1e-6f);
    // A new box is needed because the minimum is applied when a box is initialized. It is raised
    // from 2.0 to the new 5.1, which shows that the value is read afresh.
    TriggerBoxInstanceObjectBase* after = box(17, 0, true);
    after->getLayoutInstance()->GetLocalScale(&s);
    EXPECT_NEAR(s.z, 5.1f, 1e-5f);
    // A box without the gate flag keeps its height.
    TriggerBoxInstanceObjectBase* plain = box(17, 0, false);
    plain->getLayoutInstance()->GetLocalScale(&s);
    EXPECT_FLOAT_EQ(s.z, 2.0f);
}

TEST_F(TriggerBoxTest, PassiveKindsSetTheirPartAsideAndHearNothing) {
    // A passive kind has no listener (parameter byte 0) and mask 0 in its shapes, and its shapes
    // are moved to group 16. The body itself still exists.
    for (std::int32_t kind : {3, 14, 18}) {
        TriggerBoxInstanceObjectBase* b = box(kind);
        EXPECT_EQ(b->getTriggerParamByte(), 0) << kind;
        for (std::int32_t v : shapeValues(bodyOf(b->getLayoutInstance()))) EXPECT_EQ(v, 0) << kind;
        RD::RigidBody* own = bodyOf(b->getLayoutInstance());
        ASSERT_NE(own, nullptr);
        EXPECT_EQ(own->GetFirstShape()->GetCollisionGroup(), 16) << kind;
    }
}

TEST_F(TriggerBoxTest, ABoxSwitchesItsCollisionPartAndAMapAreaBoxStartsSwitchedOff) {
    TriggerBoxInstanceObjectBase* b = box(0);
    RD::RigidBody* body = bodyOf(b->getLayoutInstance());
    ASSERT_NE(body, nullptr);
    EXPECT_TRUE(b->isEnabled());
    // Switching the box acts on its physics body, so isEnabled() and the body's active state must
    // change together both ways.
    b->setEnabled(false);
    EXPECT_FALSE(b->isEnabled());
    EXPECT_FALSE(body->IsActive());
    b->setEnabled(true);
    EXPECT_TRUE(body->IsActive());
    EXPECT_TRUE(b->isEnabled());
    // This type ends initialize() switched off, unlike the plain box above, and has to be enabled
    // explicitly.
    auto* area = box<Layout::MapAreaInformationBoxInstanceObject>(24);
    EXPECT_FALSE(area->isEnabled());
    EXPECT_FALSE(bodyOf(area->getLayoutInstance())->IsActive());
    area->setEnabled(true);
    EXPECT_TRUE(area->isEnabled());
}

TEST_F(TriggerBoxTest, AHiddenMapAreaBoxAnswersNoContainment) {
    auto* area = box<Layout::MapAreaInformationBoxInstanceObject>(24);
    EXPECT_FALSE(area->isHidden());
    const Vector inside(0, 0.5f, 0, 1);
    // The area box is still switched off at this point, so containment does not depend on the
    // enabled state; hide() is what ends it.
    EXPECT_TRUE(area->testAreaPoint(inside));
    EXPECT_FALSE(area->testAreaPoint(Vector(9, 0, 0, 1)));
    area->hide();
    EXPECT_FALSE(area->testAreaPoint(inside));
    EXPECT_EQ(area->getTriggerParamByte(), 0);
}

TEST_F(TriggerBoxTest, AMapAreaBoxAnswersTheRectangleTestThroughTheInstanceInterface) {
    auto* area = box<Layout::MapAreaInformationBoxInstanceObject>(24);
    // The calls go through the base class so that the virtual overrides are tested, the way code
    // holding a generic instance reaches them.
    const Layout::VireoLayoutInstanceObject* asInstance = area;
    const Vector inside(0, 0.5f, 0, 1);
    const float around[4] = {-1, -1, 1, 1};
    // The comparison with the bounds is strict: the first bound 0 equals the point's own
    // coordinate, and that counts as outside.
    const float edge[4] = {0, -1, 1, 1};  // the point lies on its edge: outside
    EXPECT_TRUE(asInstance->testAreaPoint(inside));
    EXPECT_TRUE(asInstance->testAreaSegment(inside, around, area->getBoxMatrix()));
    EXPECT_FALSE(asInstance->testAreaSegment(inside, edge, area->getBoxMatrix()));
    // The same rectangle as above, but y = 5 lies beyond the box, so both the box and the
    // rectangle must hold the point.
    EXPECT_FALSE(asInstance->testAreaSegment(Vector(0, 5, 0, 1), around, area->getBoxMatrix()));
    EXPECT_FALSE(asInstance->testAreaSegment(inside, nullptr, area->getBoxMatrix()));
    area->hide();
    EXPECT_FALSE(asInstance->testAreaSegment(inside, around, area->getBoxMatrix()));
    // Any other box answers no containment.
    const Layout::VireoLayoutInstanceObject* other = box(0);
    EXPECT_FALSE(other->testAreaPoint(inside));
    EXPECT_FALSE(other->testAreaSegment(inside, around, area->getBoxMatrix()));
}

TEST_F(TriggerBoxTest, AJumpBoxAnswersItsFlagTestsThroughTheInstanceInterface) {
    // Flags at 32: bits 0 (A), 2 (E), 24 (C); B (bit 1) and D (bit 25) clear.
    const GameRecord r = info(laytest::InstanceInfo("jump01", "", 0x01000005, {}, 256));
    auto jump = std::make_unique<Layout::JumpBoxInstanceObject>(place(false), r);
    const Layout::VireoLayoutInstanceObject* asInstance = jump.get();
    jump->initialize();
    EXPECT_TRUE(asInstance->jumpTestA());
    EXPECT_FALSE(asInstance->jumpTestB());
    EXPECT_TRUE(asInstance->jumpTestC());
    EXPECT_FALSE(asInstance->jumpTestD());
    EXPECT_TRUE(asInstance->jumpTestE());
    EXPECT_EQ(asInstance->markerTest1(), 0u);
    // Handed to the fixture so that TearDown destroys the box before the layout instance it was
    // built on.
    boxes_.push_back(std::move(jump));
}

TEST_F(TriggerBoxTest, UnlockingAMapAreaHidesTheInformationBoxesOfEveryUnlockedArea) {
    std::vector<std::unique_ptr<Layout::VireoLayoutInstanceObject>> map;
    // Builds an area box whose number is the word at offset 52 of its record. The engine instance
    // belongs to the fixture, while the game object belongs to the local map.
    auto area = [&](bool withInfo, std::int32_t number) {
        const GameRecord r =
            withInfo ? info(laytest::InstanceInfo("area", "", 0, {{52, std::uint32_t(number)}}, 256)) : GameRecord{};
        map.push_back(std::make_unique<Layout::MapAreaInformationBoxInstanceObject>(place(false), r));
        auto* made = static_cast<Layout::MapAreaInformationBoxInstanceObject*>(map.back().get());
        made->initialize();
        return made;
    };
    auto* three = area(true, 3);
    auto* five = area(true, 5);
    auto* bare = area(false, 0);  // no info: area -1, the bit of 31
    // An instance of another type in the same list, which unlocking has to pass over.
    map.push_back(std::make_unique<Layout::TreasureBoxInstanceObject>(
        place(false), info(laytest::InstanceInfo("chest", "", 0, {{36, 0}}, 256))));
    map.back()->initialize();
    ASSERT_EQ(-1, bare->getAreaNumber());
    ASSERT_EQ(5, five->getAreaNumber());
    Layout::VireoLayoutManager manager;
    // The manager only borrows the list, so the map has to stay alive while the manager is used.
    manager.instances = &map;
    EXPECT_EQ(0u, manager.mapAreaMask);
    manager.unlockMapArea(3);
    // The mask holds one bit per unlocked area: area 3 sets 1 << 3 = 0x8.
    EXPECT_EQ(0x8u, manager.mapAreaMask);
    EXPECT_TRUE(three->isHidden());
    EXPECT_FALSE(five->isHidden());
    EXPECT_FALSE(bare->isHidden());
    manager.unlockMapArea(37);  // the area number is taken modulo 32
    // 37 modulo 32 is 5, so bit 0x20 joins the 0x8 already there. The box with area -1 falls on
    // bit 31 by the same rule and stays visible until that bit is set.
    EXPECT_EQ(0x28u, manager.mapAreaMask);
    EXPECT_TRUE(five->isHidden());
    EXPECT_FALSE(bare->isHidden());
    manager.unlockMapArea(31);
    EXPECT_TRUE(bare->isHidden());
    EXPECT_TRUE(three->isHidden()) << "unlocked areas stay unlocked";
    // These objects are not in boxes_, so they are terminated here, and the map drops them before
    // TearDown deletes their engine instances.
    for (const auto& instance : map) instance->terminate();
}

TEST_F(TriggerBoxTest, LinkWordsStartAtMinusOneAndTheTreasureHasNoItemYet) {
    auto* treasure = box<Layout::TreasureBoxInstanceObject>(15);
    std::int32_t a = 0;
    treasure->getLinkWordA(&a);
    EXPECT_EQ(a, -1);
    EXPECT_EQ(treasure->getLinkWordB(), -1);
    treasure->setLinkWordB(0x30005);
    EXPECT_EQ(treasure->getLinkWordB(), 0x30005);
    EXPECT_EQ(treasure->itemRecordId(), -1);
    std::uint8_t record[16];
    // Filled with a nonzero pattern so that the zeros checked below prove that all 16 bytes were
    // written, not merely left alone.
    std::memset(record, 0xAA, sizeof record);
    treasure->getItemRecord(record);
    for (std::uint8_t byte : record) EXPECT_EQ(byte, 0);
    TriggerBoxInstanceObjectBase* plain = box(0);
    plain->getLinkWordA(&a);
    EXPECT_EQ(a, -1);
    // The second link word differs by type: a plain box answers 0, while the treasure box starts
    // at -1 and keeps what is set.
    EXPECT_EQ(plain->getLinkWordB(), 0);
    EXPECT_TRUE(treasure->queryTriggerFlagA());
    EXPECT_FALSE(plain->queryTriggerFlagA());
    EXPECT_EQ(treasure->getInstanceInfoSize(), 108u);
    EXPECT_EQ(treasure->getBaseParamSize(), 68u);
}

TEST_F(TriggerBoxTest, AFolderSetUpNamesItsTriggerBoxesThatHaveNoFolder) {
    TriggerBoxInstanceObjectBase* unnamed = box(0);
    TriggerBoxInstanceObjectBase* named = box(0);
    // Eight bytes are the seven letters and the closing zero. The name at offset 16 is written
    // into the fixture's own copy of the record.
    std::memcpy(named->instanceInfo().data + 16, "f_other", 8);
    TriggerBoxInstanceObjectBase* annalis = box(26);
    Layout::VireoLayoutInstanceSharedFolder folder;
    folder.name = name("f_area");
    // Three cases in one folder: a box with an empty name, which takes the folder's; one with a
    // name, which keeps it; and a kind 26 box, whose record is left untouched although its name is
    // empty.
    folder.instances = {unnamed, named, annalis};
    EXPECT_TRUE(folder.setUp());  // no folder info: nothing to convert
    EXPECT_STREQ(Layout::readRecordName(unnamed->instanceInfo(), 16).chars, "f_area");
    EXPECT_STREQ(Layout::readRecordName(named->instanceInfo(), 16).chars, "f_other");
    EXPECT_EQ(annalis->instanceInfo().data[16], 0);
}

TEST_F(TriggerBoxTest, TerritoryMissionAndDoorQueriesReadTheirRecords) {
    laytest::GameRecordWriter base = laytest::ParamRecord(4, {{8, 321}}, 80);
    PlacedBox* engine = place(false, Vector(2, 2, 2, 0), &base.bytes);
    // The flags word has its top bit set to show that it is read as signed: 0xFFFFFFFE comes back
    // as -2.
    laytest::GameRecordWriter w = laytest::InstanceInfo("terr", "", 0, {{36, 0xFFFFFFFEu}}, 96);
    w.name(40, "t_name_a").name(56, "t_name_b").u8(72, 9).name(76, "t_name_c");
    Layout::TerritoryBoxInstanceObject territory(engine, info(w));
    ASSERT_TRUE(territory.initialize());
    EXPECT_EQ(territory.getTerritoryValue(), 321);  // no name at 12: the word at 8
    EXPECT_STREQ(territory.getTerritoryName().chars, "t_name_a");
    EXPECT_STREQ(territory.getTerritoryNameB().chars, "t_name_b");
    EXPECT_STREQ(territory.getTerritoryNameC().chars, "t_name_c");
    EXPECT_EQ(territory.getTerritoryByte(), 9);
    EXPECT_EQ(territory.getTerritoryFlags(), -2);
    EXPECT_EQ(territory.sourceMask(), 0u);
    EXPECT_EQ(territory.getTerritoryFolder(), nullptr);  // no data sheet
    // The box is a local object outside boxes_, so TearDown would not reach it and it is
    // terminated by hand.
    territory.terminate();

    // The record has both a number at 8 and a name at 12. The name wins: the value is its hash,
    // not 5.
    laytest::GameRecordWriter named = laytest::ParamRecord(18, {{8, 5}}, 80);
    named.name(12, "t_gate");
    Layout::TerritoryGateBoxInstanceObject gate(place(false, Vector(2, 2, 2, 0), &named.bytes),
                                                info(laytest::InstanceInfo("g", "", 0, {}, 96)));
    ASSERT_TRUE(gate.initialize());
    EXPECT_EQ(gate.getTerritoryValue(), static_cast<std::int32_t>(FixedName::hash(name("t_gate"))));
    EXPECT_EQ(gate.getTriggerParamByte(), 0);  // a passive kind

    // Only the low bits of the word count: 0x1207 is 0x1000 + 0x200 + 7, and 7 is what comes back.
    Layout::MissionBoxInstanceObject mission(place(false), info(laytest::InstanceInfo("m", "", 0, {{36, 0x1207}}, 136)));
    ASSERT_TRUE(mission.initialize());
    EXPECT_EQ(mission.getMissionValue(), 7);
    laytest::GameRecordWriter door = laytest::ParamRecord(20, {{36, 1}, {40, 0xABCD}}, 104);
    Layout::AutoDoorBoxInstanceObject autoDoor(place(false, Vector(2, 2, 2, 0), &door.bytes),
                                               info(laytest::InstanceInfo("d", "", 0, {}, 100)));
    ASSERT_TRUE(autoDoor.initialize());
    EXPECT_EQ(autoDoor.getDoorFlags(), 0xABCDu);
    // No base parameter was given, so there is no record to read the flags from and the query
    // answers 0. It also works before initialize().
    Layout::AutoDoorBoxInstanceObject bare(place(false), info(laytest::InstanceInfo("d2", "", 0, {}, 100)));
    EXPECT_EQ(bare.getDoorFlags(), 0u);
    mission.terminate();
    autoDoor.terminate();
    bare.terminate();
}

TEST_F(TriggerBoxTest, TheCollisionShapeOperationsResizeTheFirstShape) {
    auto* b = box(0);
    RD::RigidBody* body = bodyOf(b->getLayoutInstance());
    ASSERT_NE(body, nullptr);
    RD::Shape* shape = body->GetFirstShape();
    ASSERT_NE(shape, nullptr);
    // The first argument goes to both x and z and the second to y, with w set to 1.
    b->resizeCollisionShape(0.5f, 3.0f);
    // A copy, not a reference, so it keeps these values when the shape is resized again below.
    const Vector p = shape->GetShapeData()->params;
    EXPECT_FLOAT_EQ(p.x, 0.5f);
    EXPECT_FLOAT_EQ(p.y, 3.0f);
    EXPECT_FLOAT_EQ(p.z, 0.5f);
    EXPECT_FLOAT_EQ(p.w, 1.0f);
    EXPECT_FLOAT_EQ(shape->GetShapeData()->local[3].y, 1.0f);
    EXPECT_FLOAT_EQ(shape->GetShapeData()->local[3].x, 0.0f);
    // Here the three sizes go to x, y and z in order, and w returns to 0, so the marker left by
    // the previous resize does not stay behind.
    b->setCollisionShapeSize(1, 2, 3);
    const Vector q = shape->GetShapeData()->params;
    EXPECT_FLOAT_EQ(q.x, 1.0f);
    EXPECT_FLOAT_EQ(q.z, 3.0f);
    EXPECT_FLOAT_EQ(q.w, 0.0f);
    // An instance without a collision body: nothing happens.
    Layout::VireoLayoutInstanceObject byName("loose", 8, 0);
    byName.resizeCollisionShape(1, 1);
    byName.setCollisionShapeSize(1, 1, 1);
}

// ---- Jump boxes ----

namespace CU = DE::Kinet::CollisionUtils;

// Adds jump boxes and hand-made wall triangles to the trigger box fixture. Walls can be given to a
// box directly through setWallTriangles, or gathered from a real triangle mesh body as in the last
// test.
class JumpBoxTest : public TriggerBoxTest {
protected:
    // A jump box at the origin with zero rotation, of that scale and flags word.
    Layout::JumpBoxInstanceObject* jump(Vector scale, std::uint32_t flags = 0, bool withInfo = true) {
        // A builder of its own is needed because a jump box reads its flags from the word at
        // offset 32, while box() fills the one at 36. Without info the record is empty, with no
        // data at all.
        PlacedBox* engine = place(false, scale);
        const GameRecord r = withInfo ? info(laytest::InstanceInfo("box01", "", flags, {}, 52)) : GameRecord{};
        auto made = std::make_unique<Layout::JumpBoxInstanceObject>(engine, r);
        Layout::JumpBoxInstanceObject* out = made.get();
        EXPECT_TRUE(made->initialize());
        boxes_.push_back(std::move(made));
        return out;
    }
    void wall(std::initializer_list<Vector> corners) {
        std::vector<Vector> v(corners);
        // Every three corners make one triangle, and one or two left over are ignored. Triangles
        // are appended, so a second call adds to the earlier walls instead of replacing them.
        for (std::size_t i = 0; i + 2 < v.size(); i += 3) {
            ::Varn::Kiva::Engine::Kinet::RigidDynamics::Detail::Triangle t;
            t.p[0] = v[i], t.p[1] = v[i + 1], t.p[2] = v[i + 2];
            ASSERT_TRUE(walls_.Triangles.PushBack(t));
        }
    }
    static void expectPoint(const Vector& got, float x, float y, float z, const char* what) {
        EXPECT_NEAR(got.x, x, 1e-5f) << what;
        EXPECT_NEAR(got.y, y, 1e-5f) << what;
        EXPECT_NEAR(got.z, z, 1e-5f) << what;
    }
    // Lives as long as the fixture, so a box may keep a pointer to it until TearDown destroys the
    // box.
    CU::LayKinetCollectTriangleMeshPolygonInfoVisitor walls_;
};

TEST_F(JumpBoxTest, AnglesAndTestsComeFromTheFlagsWord) {
    constexpr float kDeg = 3.14159265f / 180.0f;
    struct Case {
        std::uint32_t flags;
        float minAngle, maxAngle;
        bool a, b, c, d, e;
    };
    // Bits 8 to 15 are the minimum angle as a signed byte in degrees and bits 16 to 23 the
    // maximum: 0xF6 is -10, 0x0A is 10 and 0x2D is 45. A maximum of 0 stands for 90 degrees. Bits
    // 0, 1, 24, 25 and 2 feed the five tests in the order of the columns.
    const Case cases[] = {
        {0x00000000, 0.0f, 90 * kDeg, false, false, false, false, false},
        {0x0000F600, -10 * kDeg, 90 * kDeg, false, false, false, false, false},
        {0x002D0A00, 10 * kDeg, 45 * kDeg, false, false, false, false, false},
        {0x03000007, 0.0f, 90 * kDeg, true, true, true, true, true},
        {0x01000002, 0.0f, 90 * kDeg, false, true, true, false, false},
    };
    for (const Case& c : cases) {
        Layout::JumpBoxInstanceObject* box = jump(Vector(2, 1, 4, 0), c.flags);
        // Starting values that no row expects, so a getter that returns true without writing is
        // noticed.
        float lo = 99.0f, hi = 99.0f;
        EXPECT_TRUE(box->getMinAngle(&lo));
        EXPECT_TRUE(box->getMaxAngle(&hi));
        EXPECT_NEAR(lo, c.minAngle, 1e-5f) << std::hex << c.flags;
        EXPECT_NEAR(hi, c.maxAngle, 1e-5f) << std::hex << c.flags;
        EXPECT_EQ(box->jumpTestA(), c.a) << std::hex << c.flags;
        EXPECT_EQ(box->queryTriggerFlagA(), c.a) << std::hex << c.flags;
        EXPECT_EQ(box->jumpTestB(), c.b) << std::hex << c.flags;
        EXPECT_EQ(box->jumpTestC(), c.c) << std::hex << c.flags;
        EXPECT_EQ(box->jumpTestD(), c.d) << std::hex << c.flags;
        EXPECT_EQ(box->jumpTestE(), c.e) << std::hex << c.flags;
    }
    // Bits 28 and 26: the mask takes bit 2 from bit 26.
    EXPECT_EQ(jump(Vector(2, 1, 4, 0), (1u << 28) | (1u << 26))->sourceMask(), 0x80000004u);
    // Without info: no angles; the maximum still writes pi/2, the minimum nothing.
    Layout::JumpBoxInstanceObject* bare = jump(Vector(2, 1, 4, 0), 0, false);
    float lo = 7.0f, hi = 7.0f;
    EXPECT_FALSE(bare->getMinAngle(&lo));
    EXPECT_FALSE(bare->getMaxAngle(&hi));
    EXPECT_EQ(lo, 7.0f);
    EXPECT_NEAR(hi, 90 * kDeg, 1e-6f);
    EXPECT_FALSE(bare->jumpTestA());
}

TEST_F(JumpBoxTest, WithoutWallsThePointsAreTheBackEdgeAndTheSideEnds) {
    Layout::JumpBoxInstanceObject* box = jump(Vector(2, 1, 4, 0));
    // With zero rotation the box faces along +z, which puts its back at negative z.
    EXPECT_NEAR(box->directionX(), 0.0f, 1e-6f);
    EXPECT_NEAR(box->directionZ(), 1.0f, 1e-6f);
    EXPECT_EQ(box->jumpIndex, -1);
    EXPECT_EQ(box->state, 0u);
    Vector pos, neg, ePos, eNeg;
    const Vector c(0, 0, -2, 1);
    // The result is true only when a wall is crossed on both sides of the centre, so it is false
    // here with no walls and false below with one.
    EXPECT_FALSE(box->findWallCrossings(c, Vector(0, 0, -1, 0), Vector(1, 0, 0, 0), c, &pos, &neg, &ePos, &eNeg));
    box->computeJumpPoints();
    // Scale (2, 1, 4) gives half sizes 1, 0.5 and 2. A and B are the ends of the back edge at x =
    // 1 and -1, z = -2, at half the height; C and D are the side ends at the middle of the box, at
    // y = 0.
    expectPoint(box->pointA(), 1, 0.5f, -2, "A");
    expectPoint(box->pointB(), -1, 0.5f, -2, "B");
    expectPoint(box->pointC(), 1, 0, 0, "C");
    expectPoint(box->pointD(), -1, 0, 0, "D");
}

TEST_F(JumpBoxTest, WallsCrossingTheBackPlaneMoveThePoints) {
    Layout::JumpBoxInstanceObject* box = jump(Vector(2, 1, 4, 0));
    // A wall crossing the back plane (z = -2) at x = 0.5 only: A moves, B keeps its end.
    wall({Vector(0.5f, 0, -3, 1), Vector(0.5f, 0, -1, 1), Vector(0.5f, 2, -2, 1)});
    // The box keeps the pointer rather than taking ownership, so triangles added to walls_ later
    // are seen without setting it again.
    box->setWallTriangles(&walls_);
    Vector pos, neg, ePos, eNeg;
    const Vector c(0, 0, -2, 1);
    EXPECT_FALSE(box->findWallCrossings(c, Vector(0, 0, -1, 0), Vector(1, 0, 0, 0), c, &pos, &neg, &ePos, &eNeg));
    box->computeJumpPoints();
    expectPoint(box->pointA(), 0.5f, 0.5f, -2, "A");
    expectPoint(box->pointB(), -1, 0.5f, -2, "B");
    // The wall's outermost vertex lies inside the side: C is that vertex; D keeps its end.
    expectPoint(box->pointC(), 0.5f, 0, -3, "C");
    expectPoint(box->pointD(), -1, 0, 0, "D");
    // A second wall on the other side, reaching past it: both crossings, D the side end.
    wall({Vector(-0.25f, 0, -3, 1), Vector(-0.25f, 0, -1, 1), Vector(-3, 0, -2.5f, 1)});
    EXPECT_TRUE(box->findWallCrossings(c, Vector(0, 0, -1, 0), Vector(1, 0, 0, 0), c, &pos, &neg, &ePos, &eNeg));
    box->computeJumpPoints();
    // The second triangle meets z = -2 twice: at x = -0.25, and on its slanted edge at about x =
    // -2.08. The crossing nearer the centre is taken. Its far vertex at x = -3 lies past the side
    // at -1, so D stays on the side end.
    expectPoint(box->pointB(), -0.25f, 0.5f, -2, "B both sides");
    expectPoint(box->pointD(), -1, 0, 0, "D past the side");
    box->clearWallTriangles();
    EXPECT_EQ(box->wallTriangles(), nullptr);
}

TEST_F(JumpBoxTest, ABoxMirroredInXMeetsAtTheMiddle) {
    // A negative width presets B beyond A: both meet at the back centre.
    Layout::JumpBoxInstanceObject* box = jump(Vector(-2, 1, 4, 0));
    box->computeJumpPoints();
    // Half the width is -1, so A would start at x = -1 and B at x = 1, each on the wrong side of
    // the other. They are brought together at 0 instead.
    expectPoint(box->pointA(), 0, 0.5f, -2, "A");
    expectPoint(box->pointB(), 0, 0.5f, -2, "B");
}

TEST_F(JumpBoxTest, AVerticalZAxisIsReportedAndTheDirectionStaysShort) {
    printed();
    // Called for its base object, which is then taken from bases_; the instance it makes is not
    // used by the box under test.
    PlacedBox* engine = place(false, Vector(2, 1, 4, 0));
    (void)engine;
    struct Upright : PlacedBox {
        // A quarter turn about x points the z axis straight up or down, so almost nothing of it is
        // left in the horizontal plane to make a direction from.
        void GetLocalRotation(Vector* out) override { *out = Vector(1.5707964f, 0, 0, 0); }
    };
    auto* upright = new (Lay::LayTag("Kiva.Lay.Layout.InstObj")) Upright;
    upright->SetBaseObject(bases_.back());
    instances_.push_back(upright);
    EXPECT_TRUE(upright->InitializeTypeSpec());
    Layout::JumpBoxInstanceObject box(upright, info(laytest::InstanceInfo("box01", "", 0, {}, 52)));
    EXPECT_TRUE(box.initialize());
    // The squared length stays close to 0 instead of 1: a direction this short is not stretched to
    // unit length.
    EXPECT_LT(box.directionX() * box.directionX() + box.directionZ() * box.directionZ(), 0.0001f);
    EXPECT_NE(printed().find("ジャンプボックス<box01>のY軸"), std::string::npos);
    box.terminate();
}

TEST_F(JumpBoxTest, TwoCollectorsAreHandedOutUntilAResetAndTheThirdStops) {
    Layout::createTriangleCollectors();
    auto* first = Layout::takeTriangleCollector();
    auto* second = Layout::takeTriangleCollector();
    ASSERT_NE(first, nullptr);
    ASSERT_NE(second, nullptr);
    EXPECT_NE(first, second);
    ::Varn::Kiva::Engine::Kinet::RigidDynamics::Detail::Triangle t{};
    // Leaves data in the first collector so that the emptiness checked after the reset means
    // something.
    ASSERT_TRUE(first->Triangles.PushBack(t));
    ASSERT_TRUE(first->TriangleIds.PushBack(7));
    // The death test runs its statement in a child process, so the failed third take does not
    // alter the collectors used below.
    EXPECT_DEATH(Layout::takeTriangleCollector(), "PolygonVisitor Over");
    Layout::resetTriangleCollectors();
    // A reset starts handing out from the beginning again, with both the triangles and their ids
    // emptied.
    EXPECT_EQ(Layout::takeTriangleCollector(), first);
    EXPECT_EQ(first->Triangles.GetCount(), 0u);
    EXPECT_EQ(first->TriangleIds.GetCount(), 0u);
    Layout::destroyTriangleCollectors();
}

TEST(TriangleCollectors, TheQueryMarginGrowsByOneAndAHalfTheXAndZSizes) {
    // Each size is multiplied by 1.5 and spread along its axis: 2 gives 3 in x and 4 gives 6 in z.
    const Vector m = Layout::jumpQueryMargin(Vector(1, 0, 0, 0), Vector(0, 0, 1, 0), 2, 4);
    EXPECT_FLOAT_EQ(m.x, 3.0f);
    EXPECT_FLOAT_EQ(m.y, 0.0f);
    EXPECT_FLOAT_EQ(m.z, 6.0f);
    // Turned a quarter about y: the sizes change axes, signs do not matter.
    const Vector t = Layout::jumpQueryMargin(Vector(0, 0, -1, 0), Vector(1, 0, 0, 0), 2, 4);
    EXPECT_FLOAT_EQ(t.x, 6.0f);
    EXPECT_FLOAT_EQ(t.z, 3.0f);
}

TEST_F(JumpBoxTest, AWallGivesTheTrianglesThatMeetTheBoxAndTheJumpPointsFollowThem) {
    // The collectors have to exist before gatherWallTriangles, which takes one for the slot it
    // fills.
    Layout::createTriangleCollectors();
    Layout::JumpBoxInstanceObject* box = jump(Vector(2, 1, 4, 0));
    ASSERT_NE(bodyOf(box->getLayoutInstance()), nullptr);
    // 0: a wall at x = 0.5 through the back face; 1: at x = 2.5, inside the query region but
    // outside the box; 2: far away.
    const std::vector<Vector> v = {
        Vector(0.5f, 0, -3, 1), Vector(0.5f, 0, -1, 1),  Vector(0.5f, 2, -2, 1),
        Vector(2.5f, 0, -3, 1), Vector(2.5f, 0, -1, 1),  Vector(2.5f, 2, -2, 1),
        Vector(50, 0, 0, 1),    Vector(51, 0, 0, 1),     Vector(50, 1, 0, 1),
    };
    // No vertices are shared, so triangle n uses vertices 3n to 3n + 2 and the ids reported below
    // follow the order of the list.
    const std::vector<std::uint16_t> idx = {0, 1, 2, 3, 4, 5, 6, 7, 8};
    CU::ByteArray bytes;
    ASSERT_TRUE(CU::BuildTriangleMeshGrid(bytes, v.data(), std::uint32_t(v.size()), idx.data(),
                                          std::uint32_t(idx.size()), nullptr, nullptr, 0));
    RD::RigidBody* wallBody = CU::CreateTriangleMeshBody(host_->GetWorld(), bytes);
    ASSERT_NE(wallBody, nullptr);
    // The body reads the bytes: it goes before them.
    std::unique_ptr<RD::RigidBody> wallOwner(wallBody);
    ASSERT_TRUE(Layout::gatherWallTriangles(wallBody, "wall01", *box, 0));
    auto* collected = box->collectorSlots[0];
    ASSERT_NE(collected, nullptr);
    // The query region reaches 1.5 * 2 = 3 from the centre in x, so the triangle at 2.5 is found
    // by the query, but the box ends at 1 and the exact test throws it out. The one at 0.5
    // remains, with id 0.
    ASSERT_EQ(collected->TriangleIds.GetCount(), 1u);
    EXPECT_EQ(collected->TriangleIds[0], 0);
    ASSERT_EQ(collected->Triangles.GetCount(), 1u);
    EXPECT_EQ(collected->Detector, nullptr);
    // From here the path is that of the hand-made wall test, and the same triangle gives the same
    // points A and B.
    box->setWallTriangles(collected);
    box->computeJumpPoints();
    expectPoint(box->pointA(), 0.5f, 0.5f, -2, "A");
    expectPoint(box->pointB(), -1, 0.5f, -2, "B");
    // A wall of another shape is reported and left out.
    printed();
    RD::RigidBody* sphere = bodyFor(player_, 3);
    // A sphere body has no triangle mesh to visit, so the call fails and slot 1 stays empty.
    EXPECT_FALSE(Layout::gatherWallTriangles(sphere, "rock01", *box, 1));
    EXPECT_EQ(box->collectorSlots[1], nullptr);
    EXPECT_NE(printed().find("wall <rock01> has no triangle-mesh collision"), std::string::npos);
    Layout::resetTriangleCollectors();
    Layout::destroyTriangleCollectors();
}

}  // namespace
}  // namespace vireo::scene::test
