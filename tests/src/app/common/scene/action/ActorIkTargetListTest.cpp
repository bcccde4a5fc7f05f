// An actor's IK target list over real scene actors whose main parts play on engine actors,
// applied to a recording set of physics objects: priorities, durations, vanished references,
// the enable and disable blends, the full pool, stale handles and two threads at once.
#include <Kiva/Engine/Fw/SceneObject/Actor.h>
#include <Kiva/Engine/Memory/EngineLog.h>
#include <app/common/scene/action/ActorIkTargetList.h>
#include <app/common/scene/action/SceneActorActionPlayer.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <string>
#include <thread>
#include <vector>

#include "../SceneFixture.h"

namespace vireo::scene::test {
namespace {

namespace Eng = ::Varn::Kiva::Engine;
using ::Varn::Kiva::Engine::Math::Vector;

// Stands in for the engine's log callback during a test and drops each message.
int quiet(const char*, int) {
    return 0;
}

// Objects by (name, kind) with every call recorded as text.
class RecordingObjects final : public IIkTargetObjects {
public:
    struct Object {
        std::string name;
        std::int32_t kind;
    };
    // An object's place in the vector is the index the list uses for it in every call. The items
    // flag is what hasIkItems answers, so a test can have IK items with no objects at all.
    explicit RecordingObjects(std::vector<Object> objects, bool items = false)
        : objects_(std::move(objects)), items_(items) {}
    std::int32_t objectCount() override { return std::int32_t(objects_.size()); }
    std::int32_t objectKind(std::int32_t i) override { return objects_[std::size_t(i)].kind; }
    const char* objectName(std::int32_t i) override { return objects_[std::size_t(i)].name.c_str(); }
    void setObjectStrength(std::int32_t i, float s) override {
        say("strength " + objects_[i].name + " " + num(s));
    }
    // Records x alone, so tests tell their targets apart by x.
    void setObjectTarget(std::int32_t i, const Vector& p) override {
        say("target " + objects_[i].name + " " + num(p.x));
        // Overwritten by each target call: after applyTo it holds the target that was applied
        // last, which is the one that wins.
        lastX = p.x;
    }
    void enableObject(std::int32_t i, float blend) override {
        say("enable " + objects_[i].name + " " + num(blend));
    }
    void disableObject(std::int32_t i, float blend) override {
        say("disable " + objects_[i].name + " " + num(blend));
    }
    bool hasIkItems() override { return items_; }
    void setItemTargets(const Vector& p) override { say("items " + num(p.x)); }
    void switchItems(bool on, float blend) override {
        say(std::string(on ? "items on " : "items off ") + num(blend));
    }

    static std::string num(float v) {
        char text[32];
        // %g keeps the expected texts short: 1.0f becomes "1", and 0.08f becomes "0.08" because
        // six significant digits hide the float's rounding.
        std::snprintf(text, sizeof text, "%g", double(v));
        return text;
    }
    void say(const std::string& s) { calls.push_back(s); }
    // Compares whole strings, so the number must match as num writes it: "target k_head 2" does
    // not match "target k_head 20".
    bool saw(const std::string& s) const {
        for (const std::string& c : calls)
            if (c == s) return true;
        return false;
    }
    std::vector<std::string> calls;
    float lastX = 0.0f;

private:
    std::vector<Object> objects_;
    bool items_;
};

// A scene actor whose main part plays on an engine actor of its own.
struct Character {
    SceneActor* actor = nullptr;
    SceneActorActionController controller;
    // Owned here: make allocates it and TearDown deletes it after the main part has let go of it.
    Eng::Fw::SceneObject::Actor* engine = nullptr;
};

// owner_ carries the list under test and other_ serves as the reference of its entries, or as the
// owner of a second list. The lists draw on one shared entry pool, which is why tests check the
// pool's count as well as the list's own.
class IkTargetListTest : public SceneTest {
protected:
    void SetUp() override {
        SceneTest::SetUp();
        saved_ = Eng::engineLogCallback;
        Eng::engineLogCallback = &quiet;
        // Starts each test from an empty pool, as several tests compare its count with exact
        // numbers.
        IkTargetEntryPool::createOnce()->reset();
        make(owner_, "hero");
        make(other_, "target");
        list_.setOwner(owner_.actor->handle());
    }
    void TearDown() override {
        // Gives the list's entries back before the actors go, so that the pool check below reports
        // only what a test left behind.
        list_.reset();
        for (Character* c : {&owner_, &other_}) {
            // Unbound before the delete below, or the part would keep a pointer to a destroyed
            // engine actor.
            if (c->controller.mainPart) c->controller.mainPart->bindEngineActor(nullptr);
            // The controller is a member of the fixture, so the scene actor must not keep its
            // address.
            c->actor->actionController = nullptr;
            delete c->engine;
            // removeObject is called with the object table lock held, here and in the test that
            // removes the owner.
            scene_->lock(Scene::kObjectTableLock);
            scene_->removeObject(c->actor->handle());
            scene_->unlock(Scene::kObjectTableLock);
        }
        EXPECT_EQ(0, IkTargetEntryPool::instance()->count()) << "entries left in the pool";
        Eng::engineLogCallback = saved_;
        SceneTest::TearDown();
    }
    // Links the scene actor to its controller, the controller's main part to the engine actor.
    // Unbinding that last link is how a test makes a reference vanish while its scene actor lives
    // on.
    void make(Character& c, const char* name) {
        c.actor = scene_->findActor(scene_->createObject(kSceneObjectActor));
        ASSERT_NE(c.actor, nullptr);
        c.engine = new Eng::Fw::SceneObject::Actor(name, 1, nullptr);
        ASSERT_NE(c.controller.mainPart, nullptr);
        c.controller.mainPart->bindEngineActor(c.engine);
        c.actor->actionController = &c.controller;
    }
    // A world-point entry: mode and reference keep their defaults, so it depends on no other
    // actor. The strength also stays at its default, which the recorded calls show as 1. Duration
    // counts in the units passed to applyTo, and 0 means no end.
    IkTargetDesc point(float x, std::uint8_t layer = 1, std::uint8_t priority = 0,
                       std::int32_t duration = 0) {
        IkTargetDesc d;
        d.layer = layer;
        d.priorityLow = priority;
        d.target[0] = x;
        d.duration = duration;
        return d;
    }
    // Handles from the head of the list to its tail. The buffer has room for the whole pool, so
    // the list always fits.
    std::vector<std::int32_t> order() {
        std::int32_t h[IkTargetEntryPool::kEntries];
        const std::int32_t n = list_.handles(h, IkTargetEntryPool::kEntries);
        return std::vector<std::int32_t>(h, h + n);
    }

    Eng::EngineLogFunction saved_ = nullptr;
    Character owner_, other_;
    ActorIkTargetList list_;
};

TEST_F(IkTargetListTest, AddNeedsTheOwnersAndAnotherReferencesEngineActor) {
    IkTargetDesc onSelf = point(1.0f);
    onSelf.mode = 1;
    onSelf.reference = owner_.actor->handle();
    EXPECT_EQ(-1, list_.add(onSelf)) << "the owner as its own reference";
    // Differs from the refused entry only in its reference, so the reference alone decides the
    // answer.
    IkTargetDesc nowhere = onSelf;
    nowhere.reference = -1;
    EXPECT_EQ(-1, list_.add(nowhere));
    IkTargetDesc onOther = onSelf;
    onOther.reference = other_.actor->handle();
    const std::int32_t h = list_.add(onOther);
    EXPECT_GE(h, 0);
    EXPECT_TRUE(list_.find(h));
    // Even a world point, which needs no reference, is refused while the list has no owner.
    ActorIkTargetList orphan;
    EXPECT_EQ(-1, orphan.add(point(1.0f))) << "no owner";
    // One entry for the one accepted add: the three refused ones took nothing from the pool.
    EXPECT_EQ(1, IkTargetEntryPool::instance()->count());
}

// Higher priorities lie nearer the head and are applied later; of two equal ones the newest
// is applied first, so the older has the last word.
TEST_F(IkTargetListTest, EqualPrioritiesApplyTheNewestFirstSoTheOlderWins) {
    const std::int32_t older = list_.add(point(1.0f, 1, 5));
    const std::int32_t newer = list_.add(point(2.0f, 1, 5));
    const std::int32_t low = list_.add(point(3.0f, 1, 4));
    EXPECT_EQ((std::vector<std::int32_t>{older, newer, low}), order());
    RecordingObjects objects({{"k_head", 7}});
    // The list is walked from tail to head: low writes 3, newer writes 2 and older writes 1, each
    // over the one before.
    list_.applyTo(objects, 10000);
    EXPECT_FLOAT_EQ(1.0f, objects.lastX) << "the older of the equal pair wins";
    // Every entry sends its strength and then its target, but the object is enabled once, after
    // the last entry, however many drove it.
    EXPECT_EQ((std::vector<std::string>{"strength k_head 1", "target k_head 3", "strength k_head 1",
                                        "target k_head 2", "strength k_head 1", "target k_head 1",
                                        "enable k_head 0.3"}),
              objects.calls);
    // With 256 priorities to a layer, layer 2 priority 0 counts as 512 and layer 1 priority 5 as
    // 261, so the new entry goes to the head.
    const std::int32_t layer2 = list_.add(point(4.0f, 2, 0));
    EXPECT_EQ(layer2, order().front()) << "layer 2 priorities (512 and up) lie above layer 1";
    list_.removeLayer(1);
    EXPECT_EQ((std::vector<std::int32_t>{layer2}), order());
}

// A duration expires on its frame (which still drives) and the next cleanup removes it;
// duration 0 stays.
TEST_F(IkTargetListTest, ADurationExpiresOnItsFrameAndLeavesAtTheNextCleanup) {
    const std::int32_t lasting = list_.add(point(1.0f));
    // Two steps of 10000 use up the 20000. The entry sits in layer 2, so while it lives it is
    // applied after the lasting one and its target wins.
    const std::int32_t timed = list_.add(point(2.0f, 2, 0, 20000));
    RecordingObjects objects({{"k_head", 7}});
    list_.applyTo(objects, 10000);
    // True stands for a physics instance being present. After one step 10000 is left, so this
    // cleanup keeps the entry.
    list_.cleanupWith(true);
    EXPECT_TRUE(list_.find(timed));
    // Cleared so that the check below sees the calls of this frame alone.
    objects.calls.clear();
    list_.applyTo(objects, 10000);
    EXPECT_TRUE(objects.saw("target k_head 2")) << "applied on the frame it expires";
    list_.cleanupWith(true);
    EXPECT_FALSE(list_.find(timed));
    EXPECT_TRUE(list_.find(lasting));
    objects.calls.clear();
    list_.applyTo(objects, 10000);
    // The timed entry would have written 2 last; 1 shows that it no longer drives.
    EXPECT_FLOAT_EQ(1.0f, objects.lastX);
    // Without a physics instance the list empties.
    list_.cleanupWith(false);
    EXPECT_EQ(0, list_.count());
}

// A reference that loses its engine actor stops driving at once; its entries leave one per
// cleanup.
TEST_F(IkTargetListTest, AVanishedReferenceStopsAtOnceAndItsEntriesLeaveOnePerFrame) {
    IkTargetDesc d = point(0.5f);
    d.mode = 2;
    d.reference = other_.actor->handle();
    list_.add(d);
    // The same description twice makes two entries, which is what lets the cleanups below show
    // that one leaves at a time.
    list_.add(d);
    // Priority 200 in the same layer puts this above the two reference entries, and it depends on
    // no actor.
    list_.add(point(9.0f, 1, 200));
    RecordingObjects objects({{"a_arm", 7}});
    list_.applyTo(objects, 10000);
    EXPECT_TRUE(objects.saw("target a_arm 0.5"));
    // The scene actor and its handle remain; only the engine actor behind them is gone.
    other_.controller.mainPart->bindEngineActor(nullptr);
    objects.calls.clear();
    list_.applyTo(objects, 10000);
    EXPECT_FALSE(objects.saw("target a_arm 0.5"));
    EXPECT_TRUE(objects.saw("target a_arm 9"));
    // applyTo skips the dead entries without removing them. Removal is left to the cleanups, which
    // take the count from 3 to 2 to 1 and then leave it there.
    EXPECT_EQ(3, list_.count());
    list_.cleanupWith(true);
    EXPECT_EQ(2, list_.count());
    list_.cleanupWith(true);
    EXPECT_EQ(1, list_.count());
    list_.cleanupWith(true);
    EXPECT_EQ(1, list_.count()) << "the world-point entry stays";
    // A vanished owner empties and forgets the list.
    scene_->lock(Scene::kObjectTableLock);
    scene_->removeObject(owner_.actor->handle());
    scene_->unlock(Scene::kObjectTableLock);
    // TearDown uses owner_.actor, so it needs a live actor in place of the removed one. The list
    // is not told of the new actor and still holds the old handle.
    owner_.actor = scene_->findActor(scene_->createObject(kSceneObjectActor));
    // Unlike cleanupWith, this form is not told about physics. It finds the owner's handle dead,
    // drops the entry that was left and sets the owner to -1.
    list_.cleanup();
    EXPECT_EQ(0, list_.count());
    EXPECT_EQ(-1, list_.owner());
}

// Kind-7 objects that start or stop being driven are switched once: k by 0.3 (0.0 at
// strength 0) and 0.4, a by 0.08 both ways; a chain takes the drive but is never switched;
// names of other letters are not driven.
TEST_F(IkTargetListTest, NewlyDrivenAndUndrivenObjectsAreSwitchedWithTheirBlends) {
    // The strength selects the blend with which a k object is enabled: 0 at strength 0, 0.3
    // otherwise. The a object gets 0.08 in both rounds.
    struct Case {
        float strength;
        const char* enableK;
    } cases[] = {{0.0f, "enable k_head 0"}, {0.5f, "enable k_head 0.3"}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.strength);
        // One object for each rule: two switched kinds of name, one name that is never driven, and
        // a chain of kind 4 that receives targets but no switch.
        RecordingObjects objects({{"k_head", 7}, {"a_arm", 7}, {"x_tail", 7}, {"k_chain", 4}});
        IkTargetDesc d = point(1.0f);
        d.strength = c.strength;
        const std::int32_t h = list_.add(d);
        list_.applyTo(objects, 10000);
        EXPECT_TRUE(objects.saw(c.enableK));
        EXPECT_TRUE(objects.saw("enable a_arm 0.08"));
        EXPECT_TRUE(objects.saw("target k_chain 1"));
        EXPECT_FALSE(objects.saw("target x_tail 1"));
        // Both blends are tested, so the chain is caught whichever round would have enabled it.
        EXPECT_FALSE(objects.saw("enable k_chain 0.3") || objects.saw("enable k_chain 0"));
        objects.calls.clear();
        list_.applyTo(objects, 10000);
        // rfind with position 0 matches at the start of the text only, so this counts the calls
        // that begin with "enable".
        EXPECT_EQ(0u, std::count_if(objects.calls.begin(), objects.calls.end(),
                                    [](const std::string& s) { return s.rfind("enable", 0) == 0; }))
            << "driven again: no switch";
        // With its only entry gone, the next applyTo drives nothing. The exact comparison below
        // also proves that no strength or target is sent, and that neither the chain nor x_tail is
        // disabled.
        list_.remove(h);
        objects.calls.clear();
        list_.applyTo(objects, 10000);
        EXPECT_EQ((std::vector<std::string>{"disable k_head 0.4", "disable a_arm 0.08"}), objects.calls);
    }
    // An object outside the eligibility mask is left alone.
    RecordingObjects objects({{"k_head", 7}});
    // Takes object index 0, the only one here, out of the mask. The entry added next stays in the
    // list but produces no call, neither target nor enable.
    list_.clearEligible(0);
    list_.add(point(1.0f));
    list_.applyTo(objects, 10000);
    EXPECT_TRUE(objects.calls.empty());
}

TEST_F(IkTargetListTest, IkItemsTakeTargetsAndSwitchWithTheDriveFlag) {
    RecordingObjects objects({}, true);
    // The flag is set before the first applyTo, which then sends the items their target and
    // switches them on after it.
    list_.setIkItemDrive(true);
    const std::int32_t h = list_.add(point(2.0f));
    list_.applyTo(objects, 10000);
    EXPECT_EQ((std::vector<std::string>{"items 2", "items on 0.3"}), objects.calls);
    list_.remove(h);
    objects.calls.clear();
    // Nothing drives the items now, so they are switched off and get no further target. The blend
    // is 0.3 in both directions.
    list_.applyTo(objects, 10000);
    EXPECT_EQ((std::vector<std::string>{"items off 0.3"}), objects.calls);
}

TEST_F(IkTargetListTest, AFullPoolAnswersMinusOneAndStaleHandlesAreIgnored) {
    std::vector<std::int32_t> handles;
    for (std::int32_t i = 0; i < IkTargetEntryPool::kEntries; ++i)
        handles.push_back(list_.add(point(float(i))));
    EXPECT_EQ(IkTargetEntryPool::kEntries, IkTargetEntryPool::instance()->count());
    EXPECT_EQ(-1, list_.add(point(1.0f)));
    // Removing one entry from the full pool leaves exactly one free, so the next add has to reuse
    // it.
    const std::int32_t stale = handles.front();
    list_.remove(stale);
    EXPECT_FALSE(list_.find(stale));
    const std::int32_t reused = list_.add(point(5.0f));
    EXPECT_NE(stale, reused) << "the same entry under a new generation";
    // The low eight bits name the entry and match; the handles differ in the bits above, which is
    // how the old one is recognised as stale.
    EXPECT_EQ(stale & 0xFF, reused & 0xFF);
    // Both calls carry the old generation and must do nothing. Had they gone by the low bits
    // alone, they would have removed or shortened the new entry.
    list_.remove(stale);
    list_.setDuration(stale, 10);
    EXPECT_TRUE(list_.find(reused));
    EXPECT_EQ(IkTargetEntryPool::kEntries, list_.count());
    // Another list's handle is not this list's.
    ActorIkTargetList other;
    // This list has a valid owner, so its refusal of the handle is due to the entry belonging to
    // list_.
    other.setOwner(other_.actor->handle());
    EXPECT_FALSE(other.find(reused));
    other.remove(reused);
    EXPECT_TRUE(list_.find(reused));
    list_.reset();
    EXPECT_EQ(0, IkTargetEntryPool::instance()->count());
}

// Two lists adding and removing at once keep the pool's count exact (time-bounded).
TEST_F(IkTargetListTest, TwoThreadsAddingAndRemovingKeepThePoolExact) {
    ActorIkTargetList second;
    second.setOwner(other_.actor->handle());
    std::atomic<int> failures{0};
    // Each thread works on its own list, so only the pool is shared between them. The lambda
    // captures this for point(), which reads no fixture state and can be called from both threads.
    const auto worker = [&failures, this](ActorIkTargetList* list) {
        for (int round = 0; round < 2000; ++round) {
            // Layers run from 1 to 7 and the priority wraps at 256 (round 300 gives 44), so
            // entries land at the head, in the middle and at the tail.
            const std::int32_t h = list->add(point(1.0f, 1 + round % 7, std::uint8_t(round)));
            if (h < 0 || !list->find(h)) ++failures;
            if (round % 3 == 0) list->remove(h);
            // A list is emptied once it reaches 41 entries, so the two together hold at most 82.
            // The pool must have room for that many, or an add would answer -1 and count as a
            // failure.
            if (list->count() > 40) list->reset();
        }
        // Leaves the list empty, so that any count left in the pool at the end is an entry lost
        // between the threads.
        list->reset();
    };
    const auto begin = std::chrono::steady_clock::now();
    std::thread a(worker, &list_);
    std::thread b(worker, &second);
    a.join();
    b.join();
    EXPECT_LT(std::chrono::steady_clock::now() - begin, std::chrono::seconds(20));
    EXPECT_EQ(0, failures.load());
    EXPECT_EQ(0, IkTargetEntryPool::instance()->count());
}

}  // namespace
}  // namespace vireo::scene::test
