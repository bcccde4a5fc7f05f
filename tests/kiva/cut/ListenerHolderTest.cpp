/*
 * Checks the default cut listeners by calling them directly and watching what comes out at fake
 * engine objects. Most calls carry a resource reference whose scheduler parameter leads to a fake
 * world and a fake pack inquiry, while the light, actor and schedule calls find their target
 * through a clip, a bound actor or a scheduler. The fakes write down what they are asked or answer
 * with recognisable numbers, so an expectation shows both that a call arrived and that its
 * arguments survived. Many cases also pass a null or unbound link in that chain and expect a
 * neutral answer with nothing recorded.
 */
#include <Kiva/Engine/Common/FixedName.h>
#include <Kiva/Engine/Common/ISceneObject/IInquiryPackResource.h>
#include <Kiva/Engine/Common/ISceneObject/IResourceSceneGraph.h>
#include <Kiva/Engine/Common/ISceneObject/IWorld.h>
#include <Kiva/Engine/Cut/Listeners/CutBGListener.h>
#include <Kiva/Engine/Cut/Listeners/CutCameraListener.h>
#include <Kiva/Engine/Cut/Listeners/CutCharacterListener.h>
#include <Kiva/Engine/Cut/Listeners/CutEffectListener.h>
#include <Kiva/Engine/Cut/Listeners/CutLightListener.h>
#include <Kiva/Engine/Cut/Listeners/CutMotionListener.h>
#include <Kiva/Engine/Cut/Listeners/CutPostEffectListener.h>
#include <Kiva/Engine/Cut/Listeners/CutResourceListener.h>
#include <Kiva/Engine/Cut/Listeners/CutScheduleListener.h>
#include <Kiva/Engine/Cut/Listeners/CutSoundListener.h>
#include <Kiva/Engine/Cut/Listeners/ListenerInstances.h>
#include <Kiva/Engine/Cut/Plugins/LightSchedulers.h>
#include <Kiva/Engine/Cut/Scheduler/Actor.h>
#include <Kiva/Engine/Cut/Scheduler/ResourceReference.h>
#include <Kiva/Engine/Cut/Scheduler/SchedulerParameter.h>
#include <Kiva/Engine/Memory/EngineLog.h>
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "../common/NullActor.h"
#include "CutTestClips.h"

namespace {

namespace Eng = ::Varn::Kiva::Engine;
namespace S = Eng::Cut::Scheduler;
namespace L = Eng::Cut::Listeners;
namespace SO = Eng::Common::ISceneObject;
using Node = SO::IResourceSceneGraph::ResourceNode;

// Turns a plain number into a node pointer that serves as an identity. No object lies behind it,
// so the fakes may compare, store and return such a pointer but must not read through it. Distinct
// numbers tell the sources apart: 0x100 is the actor's answer, 0x200 the reference resource's and
// 0x300 the graph's.
Node* At(std::uintptr_t address) {
    return reinterpret_cast<Node*>(address);
}

// Answers a node below the root for one name and records requests and releases.
struct Graph : SO::IResourceSceneGraph {
    std::int32_t CreateNodeAsync(ResourceNode**, std::int32_t, const FixedName&, const char*, IHandle*,
                                 ResourceNode*, std::int32_t) override {
        return kFailed;
    }
    ResourceNode* CreateNode(const FixedName& name16, const char* name, IHandle*, ResourceNode* parent,
                             std::int32_t) override {
        // One entry holds the short name, the full name and a mark for a non-null parent, so a
        // single string comparison covers all three arguments.
        created.push_back(std::string(name16.chars) + "|" + name + (parent ? "|leaf" : ""));
        return At(0x700);
    }
    std::int32_t CreateNodeAsyncFromBytes(ResourceNode**, std::int32_t, const FixedName&, const char*,
                                          const void*, std::uint32_t, ResourceNode*) override {
        return kFailed;
    }
    ResourceNode* CreateNodeFromBytes(const FixedName&, const char*, const void*, std::uint32_t,
                                      ResourceNode*) override {
        return nullptr;
    }
    ResourceNode* AddNode(const char*, const void*, std::uint32_t, ResourceNode*) override { return nullptr; }
    std::int32_t RegisterRequest(const void* description) override {
        const auto* words = static_cast<const std::uint32_t*>(description);
        // Adds the first and the fourth word, so the sum comes out right just when the pointer
        // reaches the graph with its words in place: 1 and 40 give 41.
        requests.push_back(words[0] + words[3]);
        return 1;
    }
    void ReleaseRequest(std::int32_t index) override { released.push_back(index); }
    void RemoveNode(ResourceNode*) override {}
    ResourceNode* FindNodeBelow(const FixedName& name, std::uint32_t, ResourceNode* node) override {
        // A null start node stands for a search from the root. A caller that passed some other
        // node would get null here even for the right name.
        return node == nullptr && std::string(name.chars) == "in_graph" ? At(0x300) : nullptr;
    }
    ResourceNode* FindNode(const FixedName&, std::uint32_t) override { return nullptr; }
    ResourceNode* FindChild(const char*, ResourceNode*) override { return nullptr; }
    std::int32_t CountNodesBelow(std::uint32_t, ResourceNode*) override { return 0; }
    std::int32_t GetResourceCount(std::uint32_t) override { return 0; }
    std::int32_t GetNodesBelow(ResourceNode**, std::int32_t, std::uint32_t, ResourceNode*,
                               std::int32_t) override {
        return 0;
    }
    std::int32_t GetResources(ResourceNode**, std::int32_t, std::uint32_t, std::int32_t) override {
        return 0;
    }
    ResourceNode* GetRoot() override { return nullptr; }
    std::vector<std::uint32_t> requests;
    std::vector<std::string> created;
    std::vector<std::int32_t> released;
};

// Makes one actor per call and records what it is asked.
struct Objects : SO::IActorContainer {
    SO::IActor* CreateActor(const char* name, std::int32_t kind) override {
        asked.push_back(std::string("create ") + name + " " + std::to_string(kind));
        // The container keeps ownership of each light in `made`, and DestroyActor merely notes the
        // call. Pointers handed out therefore stay valid until the World goes away, and a test can
        // still inspect a light after its removal.
        made.push_back(std::make_unique<Light>());
        return made.back().get();
    }
    void DestroyActor(SO::IActor* actor) override { asked.push_back(actor ? "destroy" : "destroy null"); }
    SO::IActor* GetActor(std::int32_t) override { return nullptr; }
    std::int32_t GetActorCount() override { return 0; }
    SO::IActor* FindActor(const char*) override { return nullptr; }
    SO::IWorld* GetWorld() override { return nullptr; }
    bool AddActor(SO::IActor*) override { return false; }
    bool RemoveActor(SO::IActor*) override { return false; }
    // Keeps the last value given to each setter. `visible` starts as true so that a hide request
    // leaves a trace, and `model` starts as null so that a creation without a node can be told
    // from one with it.
    struct Light : kivatest::NullActor {
        bool CreateModel(ResourceNode* root) override {
            model = root;
            return true;
        }
        void SetVisible(bool v) override { visible = v; }
        void SetPosition(const Vector& p) override { position = p; }
        void SetRotation(const Vector& e) override { euler = e; }
        void SetScale(const Vector& s) override { scale = s; }
        ResourceNode* model = nullptr;
        bool visible = true;
        Vector position{}, euler{}, scale{};
    };
    std::vector<std::unique_ptr<Light>> made;
    std::vector<std::string> asked;
};

// Only the actor container and the resource graph are real objects here; the other getters answer
// null or 0. A listener under test that starts using another subsystem needs a fake for it first.
struct World : SO::IWorld {
    SO::IActorContainer* GetActorContainer() override { return &objects; }
    Objects objects;
    SO::IResourceSceneGraph* GetResourceSceneGraph() override { return &graph; }
    SO::ICameraContainer* GetCameraContainer() override { return nullptr; }
    SO::IApplicationConfiguration* GetConfiguration() override { return nullptr; }
    SO::IPhysicsSystem* GetPhysicsSystem() override { return nullptr; }
    SO::IDrawManager* GetDrawManager() override { return nullptr; }
    SO::IDrawLayerManager* GetDrawLayerManager() override { return nullptr; }
    SO::IBGLayoutController* GetBGLayoutController() override { return nullptr; }
    std::int32_t Unused() override { return 0; }
    Eng::Kinet::Controller::PhysicsHost* GetPhysicsHost() override { return nullptr; }
    Graph graph;
};

// Logs the verb with the path, and keeps the answer to a request (`accept`) apart from the answer
// to a readiness question (`loaded`), so a test can tell which of the two a query result came
// from.
struct Inquiry : SO::IInquiryPackResource {
    bool RequestPack(const char* path) override {
        asked.push_back("request " + std::string(path));
        return accept;
    }
    void ReleasePack(const char* path) override { asked.push_back("release " + std::string(path)); }
    bool IsPackLoaded(const char* path) override {
        asked.push_back("loaded " + std::string(path));
        return loaded;
    }
    std::vector<std::string> asked;
    bool accept = true, loaded = false;
};

// An engine actor that holds one resource of its own.
struct Holding : kivatest::NullActor {
    // Ignores the resource type, so the name alone decides whether the actor answers.
    ResourceNode* FindResource(std::uint32_t, const ::FixedName& name) override {
        return std::string(name.chars) == "on_actor" ? At(0x100) : nullptr;
    }
};

class DefaultResourceListeners : public ::testing::Test {
protected:
    void SetUp() override {
        // With no answer from the reference resources, a lookup can fall through to the graph.
        // Tests that want the schedule's own answer set this field themselves.
        references_.answer = nullptr;
        reference_.SetSchedulerParameter(&parameter_);
    }
    ::FixedName Name(const char* text) { return ::FixedName::fromText(text, std::strlen(text)); }

    World world_;
    Inquiry inquiry_;
    // The parameter and the reference hold pointers to the members above them, so they are
    // declared later and destroyed earlier than what they point to.
    S::SchedulerParameter parameter_{&world_, &inquiry_};
    cuttest::AskedReferences references_;
    S::ResourceReference reference_{nullptr, nullptr, &references_, nullptr};
};

TEST_F(DefaultResourceListeners, FindLooksAtTheBoundActorThenTheScheduleThenTheGraph) {
    L::CutResourceListener listener;
    Holding engine;
    S::VirtualActor actor;
    actor.SetIActor(&engine);
    // Each row removes one source to show which comes next. With the actor bound, "on_actor" gives
    // 0x100 although the reference would answer 0x200; without the actor the same name gives
    // 0x200. "in_graph" reaches 0x300 once the reference answers null, and "nowhere" misses in all
    // three places.
    struct Case {
        const char* name;
        S::IScheduleActor* actor;
        Node* answer;  // the schedule's reference resource's answer
        Node* expected;
    } cases[] = {
        {"on_actor", &actor, At(0x200), At(0x100)},  {"elsewhere", &actor, At(0x200), At(0x200)},
        {"on_actor", nullptr, At(0x200), At(0x200)}, {"in_graph", nullptr, nullptr, At(0x300)},
        {"in_graph", &actor, nullptr, At(0x300)},    {"nowhere", &actor, nullptr, nullptr},
    };
    for (const Case& c : cases) {
        references_.answer = c.answer;
        EXPECT_EQ(listener.FindResource(nullptr, c.actor, &reference_, Name(c.name), 7), c.expected)
            << c.name;
        // The alias lookup must follow the same search order as the plain one, so both run on the
        // same rows.
        EXPECT_EQ(listener.FindResourceAlias(nullptr, c.actor, &reference_, Name(c.name), 7), c.expected)
            << c.name;
    }
    // A null reference ends the search before the actor is asked: this actor does hold "on_actor",
    // yet the result is null.
    EXPECT_EQ(listener.FindResource(nullptr, &actor, nullptr, Name("on_actor"), 7), nullptr);
    // A schedule made without the player's parameter: no graph to search.
    S::ResourceReference bare(nullptr, nullptr, &references_, nullptr);
    // Cleared so that the null below can come only from the missing parameter and not be hidden by
    // an answer from the shared `references_`. With a parameter the same name would give 0x300.
    references_.answer = nullptr;
    EXPECT_EQ(listener.FindResource(nullptr, nullptr, &bare, Name("in_graph"), 7), nullptr);
}

TEST_F(DefaultResourceListeners, RequestsAndReleasesGoToTheGraphAndReadinessIsBitZero) {
    L::CutResourceListener listener;
    const std::uint32_t words[4] = {1, 2, 3, 40};
    listener.RequestResource(nullptr, nullptr, &reference_, words);
    EXPECT_EQ(listener.ReleaseResource(nullptr, nullptr, &reference_, 5), 0);
    // No reference means no path to a graph, so this request is dropped and the list below still
    // has one entry.
    listener.RequestResource(nullptr, nullptr, nullptr, words);
    EXPECT_EQ(world_.graph.requests, std::vector<std::uint32_t>{41});
    EXPECT_EQ(world_.graph.released, std::vector<std::int32_t>{5});
    std::uint32_t word = 0;
    // The two calls differ in the last argument alone. 3 is binary 11 and has bit zero set, so the
    // resource is ready; 2 is binary 10 and is not, even though it is nonzero.
    EXPECT_TRUE(listener.IsResourceReady(nullptr, nullptr, Name("x"), &word, 3));
    EXPECT_FALSE(listener.IsResourceReady(nullptr, nullptr, Name("x"), &word, 2));
}

TEST_F(DefaultResourceListeners, TheScheduleAsksItsResourceListenerFirst) {
    // Stands in for a listener that answers by itself. It keeps the reference it was given, to
    // prove that the schedule passes itself along and not a null or a copy.
    struct First : L::CutResourceListener {
        ResourceNode* FindResource(IClip*, IScheduleActor*, ResourceReference* reference, const ::FixedName&,
                                   std::uint32_t) override {
            asker = reference;
            return At(0x900);
        }
        ResourceReference* asker = nullptr;
    } first;
    references_.answer = At(0x200);
    EXPECT_EQ(reference_.FindResourceByName(&first, Name("a"), 7), At(0x900));
    EXPECT_EQ(first.asker, &reference_);
    // The reference resources had 0x200 on offer. An empty list shows they were not even consulted
    // once the listener had answered, so the order is a true short cut and not a choice made
    // afterwards.
    EXPECT_TRUE(references_.asked.empty());
}

TEST_F(DefaultResourceListeners, PackQueriesForwardToTheParametersInquiry) {
    L::CutPackListener listener;
    // The number in the name selects the operation: 0 requests a pack, 2 asks whether it is loaded
    // and 1 releases it. The Short forms leave out one argument and do the same work. The first
    // two pass on the inquiry's answer, while both release calls return 0.
    EXPECT_EQ(listener.QueryPack0(nullptr, nullptr, &reference_, 0, "a.pack", nullptr), 1);
    inquiry_.accept = false;
    // A refusal changes the result to 0, but the request still went out, which is why "request
    // b.pack" appears in the list below.
    EXPECT_EQ(listener.QueryPack0Short(nullptr, nullptr, &reference_, "b.pack", nullptr), 0);
    EXPECT_EQ(listener.QueryPack2(nullptr, nullptr, &reference_, 0, "a.pack", nullptr), 0);
    inquiry_.loaded = true;
    EXPECT_EQ(listener.QueryPack2Short(nullptr, nullptr, &reference_, "a.pack", nullptr), 1);
    EXPECT_EQ(listener.QueryPack1(nullptr, nullptr, &reference_, 0, "a.pack", nullptr), 0);
    EXPECT_EQ(listener.QueryPack1Short(nullptr, nullptr, &reference_, "b.pack", nullptr), 0);
    EXPECT_EQ(inquiry_.asked,
              (std::vector<std::string>{"request a.pack", "request b.pack", "loaded a.pack", "loaded a.pack",
                                        "release a.pack", "release b.pack"}));
    // Without a parameter, or a path, nothing is asked.
    S::ResourceReference bare(nullptr, nullptr, nullptr, nullptr);
    EXPECT_EQ(listener.QueryPack2(nullptr, nullptr, &bare, 0, "a.pack", nullptr), 0);
    EXPECT_EQ(listener.QueryPack0(nullptr, nullptr, &reference_, 0, nullptr, nullptr), 0);
    EXPECT_EQ(listener.QueryPack0(nullptr, nullptr, nullptr, 0, "a.pack", nullptr), 0);
    // Still the six entries from before, so the three calls above returned 0 without touching the
    // inquiry.
    EXPECT_EQ(inquiry_.asked.size(), 6u);
}

TEST(ListenerInstances, TheHolderHandsOutTheDefaultsAndNeverAFifthKind) {
    L::ListenerInstances instances;
    // The holder is made before the listeners exist and is not rebuilt afterwards. It answers null
    // first and the defaults later, so it must look into the instances on each call and cannot
    // keep pointers taken at construction.
    L::ClipListenerHolder holder(&instances);
    EXPECT_EQ(holder.GetBGListener(), nullptr);
    instances.CreateDefaultListeners();
    EXPECT_NE(dynamic_cast<L::CutBGListener*>(holder.GetBGListener()), nullptr);
    EXPECT_NE(dynamic_cast<L::CutCameraListener*>(holder.GetCameraListener()), nullptr);
    EXPECT_NE(dynamic_cast<L::CutDrawEnvListener*>(holder.GetDrawEnvListener()), nullptr);
    EXPECT_NE(dynamic_cast<L::CutEffectListener*>(holder.GetEffectListener()), nullptr);
    EXPECT_NE(dynamic_cast<L::CutPostEffectListener*>(holder.GetPostEffectListener()), nullptr);
    EXPECT_NE(dynamic_cast<L::CutPackListener*>(holder.GetPackListener()), nullptr);
    EXPECT_NE(dynamic_cast<L::CutResourceListener*>(holder.GetResourceListener()), nullptr);
    EXPECT_NE(dynamic_cast<L::CutCharacterListener*>(holder.GetCharacterListener()), nullptr);
    EXPECT_NE(dynamic_cast<L::CutScheduleListener*>(holder.GetScheduleListener()), nullptr);
    // This slot stays null even after the defaults are made, so callers have to check it for null.
    EXPECT_EQ(holder.GetUnusedListener(), nullptr);
    EXPECT_NE(dynamic_cast<L::CutLightListener*>(holder.GetLightListener()), nullptr);
    EXPECT_NE(dynamic_cast<L::CutSoundListener*>(holder.GetSoundListener()), nullptr);
    EXPECT_NE(dynamic_cast<L::CutMotionListener*>(holder.GetMotionListener()), nullptr);
    // Making them again replaces (and frees) the first set.
    auto* first = holder.GetBGListener();
    instances.CreateDefaultListeners();
    // Checks just for a non-null listener. Comparing with the old pointer would prove nothing,
    // since the allocator may hand out the freed address again.
    EXPECT_NE(holder.GetBGListener(), nullptr);
    (void)first;
    // A holder without instances must answer null and not read through the null pointer.
    L::ClipListenerHolder none(nullptr);
    EXPECT_EQ(none.GetResourceListener(), nullptr);
}

// Notes each notification as a word, with the flag or value where there is one, so one list
// comparison checks both the order and the arguments.
struct Handler : Eng::Cut::Plugins::IActionScheduleHandler {
    void OnActionStart(IScheduleObject*) override { calls.push_back("start"); }
    void OnActionEnd(IScheduleObject*, std::int32_t flag) override {
        calls.push_back("end " + std::to_string(flag));
    }
    void OnActionWaitBegin(IScheduleObject*) override { calls.push_back("wait"); }
    void OnActionWaitEnd(IScheduleObject*) override { calls.push_back("resume"); }
    void OnActionData(IScheduleObject*, std::intptr_t value) override {
        calls.push_back("data " + std::to_string(value));
    }
    std::vector<std::string> calls;
};

// Each method returns a different number, and the ones with an argument add it: an end with flag 2
// gives 12 and data 5 gives 105. Since the listener hands the result back, the number names the
// method that was reached.
struct Notifications : L::IScheduleNotifications {
    using IScheduleObject = SO::IScheduleObject;
    std::int32_t NotifyStart(IScheduleObject*) override { return 1; }
    std::int32_t NotifyEnd(IScheduleObject*, std::int32_t flag) override { return 10 + flag; }
    std::int32_t NotifyWaitBegin(IScheduleObject*) override { return 3; }
    std::int32_t NotifyWaitEnd(IScheduleObject*) override { return 4; }
    std::int32_t NotifyData(IScheduleObject*, std::intptr_t value) override { return static_cast<std::int32_t>(100 + value); }
    bool AddScheduleListener(SO::IScheduleListener*) override { return false; }
    bool RemoveScheduleListener(SO::IScheduleListener*) override { return false; }
    bool AddMccListener(SO::IMccListener*) override { return false; }
    bool RemoveMccListener(SO::IMccListener*) override { return false; }
    bool AddAccListener(SO::IAccListener*) override { return false; }
    bool RemoveAccListener(SO::IAccListener*) override { return false; }
};

TEST(DefaultScheduleListener, ActionNotificationsReachTheActionSchedulesHandlerOnly) {
    L::CutScheduleListener listener;
    Eng::Cut::Plugins::AccScheduler action(nullptr, nullptr, nullptr);
    S::Scheduler motion(nullptr, S::kMotionSchedule, nullptr, nullptr);
    // A made-up address that is passed through to the handler, which does not read it.
    auto* object = reinterpret_cast<SO::IScheduleObject*>(std::uintptr_t{0x50});
    // Must do nothing quietly. If this call were kept and delivered later, the list below would
    // begin with two starts.
    listener.NotifyActionScheduleStart(nullptr, nullptr, &action, object);  // no handler yet
    Handler handler;
    action.SetHandler(&handler);
    listener.NotifyActionScheduleStart(nullptr, nullptr, &action, object);
    listener.NotifyActionScheduleWaitBegin(nullptr, nullptr, &action, object);
    listener.NotifyActionScheduleWaitEnd(nullptr, nullptr, &action, object);
    listener.NotifyActionScheduleData(nullptr, nullptr, &action, object, 7);
    // This call takes no flag, so the handler receives 0 and the entry reads "end 0".
    listener.NotifyActionScheduleEnd(nullptr, nullptr, &action, object);
    // A schedule of the motion kind has no action handler, so the listener must tell the kinds
    // apart before using the pointer as an action schedule. The null schedule after it is skipped
    // in the same way.
    listener.NotifyActionScheduleStart(nullptr, nullptr, &motion, object);
    listener.NotifyActionScheduleStart(nullptr, nullptr, nullptr, object);
    EXPECT_EQ(handler.calls, (std::vector<std::string>{"start", "wait", "resume", "data 7", "end 0"}));
}

TEST(DefaultScheduleListener, ScheduleNotificationsNeedABoundActorAndPlaceTheOrigin) {
    // Returns the same target for whatever actor it is given. The zeros expected for the unbound
    // and the null actor therefore come from the listener's own check, as this target would have
    // answered 1 and 105.
    struct Forwarding : L::CutScheduleListener {
        L::IScheduleNotifications* GetNotifications(IScheduleActor*) override { return &to; }
        Notifications to;
    } listener;
    kivatest::NullActor engine;
    S::VirtualActor bound, unbound;
    bound.SetIActor(&engine);
    EXPECT_EQ(listener.NotifyScheduleStart(nullptr, &bound, nullptr), 1);
    EXPECT_EQ(listener.NotifyScheduleEnd(nullptr, &bound, nullptr, 2), 12);
    EXPECT_EQ(listener.NotifyScheduleWaitBegin(nullptr, &bound, nullptr), 3);
    EXPECT_EQ(listener.NotifyScheduleWaitEnd(nullptr, &bound, nullptr), 4);
    EXPECT_EQ(listener.NotifyScheduleData(nullptr, &bound, nullptr, 5), 105);
    EXPECT_EQ(listener.NotifyScheduleStart(nullptr, &unbound, nullptr), 0);
    EXPECT_EQ(listener.NotifyScheduleData(nullptr, nullptr, nullptr, 5), 0);
    // The default asks the bound engine actor, which has no schedule controller here.
    L::CutScheduleListener plain;
    EXPECT_EQ(plain.NotifyScheduleStart(nullptr, &bound, nullptr), 0);
    // An engine actor that does offer notifications. It shows the default route: the plain
    // listener asks the bound actor for its target, and end flag 3 comes back as 13.
    struct Scheduled : kivatest::NullActor {
        SO::IScheduleNotifications* GetScheduleNotifications() override { return &to; }
        Notifications to;
    } scheduled;
    bound.SetIActor(&scheduled);
    EXPECT_EQ(plain.NotifyScheduleEnd(nullptr, &bound, nullptr, 3), 13);

    S::Scheduler schedule(nullptr, S::kFullSchedule, nullptr, nullptr);
    Eng::Math::Matrix44 placed;
    placed.setIdentity();
    // The fourth row of the matrix carries the position, so y must come back as 8. The other rows
    // are the identity, which as a quaternion has w equal to 1.
    placed[3] = Eng::Math::Vector{7, 8, 9, 1};
    plain.SetScheduleOrigin(nullptr, nullptr, &schedule, placed);
    // A null schedule is ignored; the origin checked below comes from the call before.
    plain.SetScheduleOrigin(nullptr, nullptr, nullptr, placed);
    EXPECT_EQ(schedule.GetOriginPosition().y, 8.0f);
    EXPECT_EQ(schedule.GetOriginRotation().w, 1.0f);
}

TEST_F(DefaultResourceListeners, LightsAreKindFiveObjectsOfTheSchedulesWorld) {
    L::CutLightListener listener;
    S::Scheduler schedule(nullptr, S::kFullSchedule, nullptr, nullptr);
    schedule.SetResourceReference(&reference_);
    // The schedule destroys the reference it holds; this one is the fixture's.
    struct Detach {
        // Declared after the schedule, so its destructor runs first. That also holds when an
        // ASSERT leaves the test early, and without it the fixture's reference would be destroyed
        // twice.
        S::Scheduler& schedule;
        ~Detach() { schedule.SetResourceReference(nullptr); }
    } detach{schedule};
    std::uint8_t record[24] = {24};
    cuttest::RecClip clip(record, S::TypeEntry{});
    S::ClipParameter parameter(&schedule);
    // Needed before AddLight, which gets no reference and has to find the world through the clip's
    // schedule. The clip `lone` at the end skips this step and gets no light.
    clip.OnEnter(parameter);  // the clip now belongs to the schedule

    EXPECT_EQ(
        listener.CreateLightModel(&clip, nullptr, &reference_, "scene_light_model_01", nullptr, At(0x10)),
        At(0x700));
    // Without a reference there is no graph to create in; the list below confirms that "x" did not
    // reach it.
    EXPECT_EQ(listener.CreateLightModel(&clip, nullptr, nullptr, "x", nullptr, nullptr), nullptr);
    // The full name has 20 characters, and the short one keeps the last 15 of them, so the front
    // is cut and the distinguishing number at the end survives. The full name travels beside it,
    // and "leaf" shows that the parent node was passed on.
    EXPECT_EQ(world_.graph.created, std::vector<std::string>{"_light_model_01|scene_light_model_01|leaf"});

    SO::IActor* light = listener.AddLight(&clip, nullptr, "sun", At(0x700));
    ASSERT_NE(light, nullptr);
    // Valid because this fake container makes nothing but Light objects.
    auto* made = static_cast<Objects::Light*>(light);
    EXPECT_EQ(made->model, At(0x700));
    listener.SetLightVisible(&clip, nullptr, light, 0);
    EXPECT_FALSE(made->visible);
    // A quaternion with x and w both at the square root of one half is a quarter turn about x. The
    // light takes Euler angles in radians, so the expected x is pi / 2, about 1.5708, with a small
    // tolerance for the conversion.
    const float s = std::sqrt(0.5f);
    listener.SetLightTransform(&clip, light, Eng::Math::Vector{1, 2, 3, 1}, Eng::Math::Quaternion{s, 0, 0, s},
                               Eng::Math::Vector{1, 1, 1, 1});
    EXPECT_EQ(made->position.z, 3.0f);
    EXPECT_NEAR(made->euler.x, 1.5707964f, 1e-4f);
    EXPECT_EQ(made->scale.y, 1.0f);
    // No motion controller on this light; no light at all.
    EXPECT_EQ(listener.AddLightMotion(&clip, nullptr, light, At(0x20), true), -1);
    // A null light gives 0, whereas a light that exists but cannot take a motion gives -1, so the
    // two results must not be merged.
    EXPECT_EQ(listener.AddLightMotion(&clip, nullptr, nullptr, At(0x20), true), 0);
    EXPECT_EQ(listener.GetLightMotionLayer(&clip, nullptr, light, 0), nullptr);
    listener.RemoveLight(&clip, nullptr, light);
    // Must stop before the container, or the list below would also hold "destroy null".
    listener.RemoveLight(&clip, nullptr, nullptr);
    EXPECT_EQ(world_.objects.asked, (std::vector<std::string>{"create sun 5", "destroy"}));
    // A clip outside any schedule reaches no world.
    cuttest::RecClip lone(record, S::TypeEntry{});
    EXPECT_EQ(listener.AddLight(&lone, nullptr, "moon", nullptr), nullptr);
}

TEST(DefaultSoundListener, FadesAndVolumesReachTheControllerInTheirUnits) {
    // Overrides the three calls that would go to the sound driver, so the values can be read after
    // the listener has converted them. The volume text is cut to four characters, turning
    // "0.500000" into "0.50".
    struct Recording : L::CutSoundListener {
        void Play(const SoundController& c, float volume, std::uint32_t fade) override {
            calls.push_back("play " + std::to_string(c.id) + " " + std::to_string(volume).substr(0, 4) + " " +
                            std::to_string(fade));
        }
        void Stop(const SoundController& c, std::uint32_t fade) override {
            calls.push_back("stop " + std::to_string(c.id) + " " + std::to_string(fade));
        }
        void SetVolume(const SoundController& c, float volume, std::int32_t ms) override {
            calls.push_back("volume " + std::to_string(c.id) + " " + std::to_string(volume).substr(0, 4) +
                            " " + std::to_string(ms));
        }
        std::vector<std::string> calls;
    } listener;
    Eng::Sd::Driver::SoundController sound;
    sound.id = 9;
    // A start fade of 0 arrives as 1, while 3000 arrives unchanged, so the lowest fade passed on
    // here is 1.
    EXPECT_TRUE(listener.StartSound(nullptr, nullptr, nullptr, sound, nullptr, 0.0f, 0.5f, 0, 0, 0, false, false));
    EXPECT_TRUE(listener.StartSound(nullptr, nullptr, nullptr, sound, nullptr, 0.0f, 1.0f, 3000, 0, 0, false, false));
    // A negative stop fade is raised to 0; unlike at the start, 0 is allowed here. 600 passes as
    // it is.
    listener.StopSound(nullptr, nullptr, nullptr, sound, nullptr, -5, false);
    listener.StopSound(nullptr, nullptr, nullptr, sound, nullptr, 600, false);
    // The volume time is scaled down by 300 and the rest is dropped: 300000 becomes 1000, and 299
    // becomes 0, an immediate change.
    listener.SetSoundVolume(nullptr, nullptr, nullptr, sound, 0.25f, 300000);
    listener.SetSoundVolume(nullptr, nullptr, nullptr, sound, 0.25f, 299);
    EXPECT_EQ(listener.calls,
              (std::vector<std::string>{"play 9 0.50 1", "play 9 1.00 3000", "stop 9 0", "stop 9 600",
                                        "volume 9 0.25 1000", "volume 9 0.25 0"}));
    // Without a running driver no sound is made; an empty controller ignores everything.
    L::CutSoundListener plain;
    const Eng::Sd::Driver::SoundController made = plain.CreateSound(nullptr, nullptr, nullptr, nullptr, nullptr, 12);
    EXPECT_TRUE(made.IsEmpty());
    // Starting an empty controller still reports success, so the result does not tell a caller
    // whether a sound is audible.
    EXPECT_TRUE(plain.StartSound(nullptr, nullptr, nullptr, made, nullptr, 0.0f, 1.0f, 0, 0, 0, false, false));
    plain.StopSound(nullptr, nullptr, nullptr, made, nullptr, 0, false);
    // A missing sound counts as ready, so nothing waits for it, while preparing one fails without
    // a driver.
    EXPECT_TRUE(plain.IsSoundReady(nullptr, nullptr, nullptr, nullptr));
    ::FixedName soundName{};
    EXPECT_FALSE(plain.PrepareSound(nullptr, nullptr, nullptr, nullptr, soundName, 0, 0));
}

// The log callback is a plain function and cannot carry state, so the target list has to be
// reachable through a global. Null means that lines are discarded.
std::vector<std::string>* gLogged = nullptr;
int Logged(const char* text, int) {
    if (gLogged) gLogged->push_back(text);
    return 0;
}

TEST(DefaultMotionListener, WithoutABoundActorNothingIsLoaded) {
    L::CutMotionListener listener;
    S::VirtualActor unbound;
    // -1 means no layer, which keeps it apart from layer 0.
    EXPECT_EQ(listener.FindMotionLayer(nullptr, &unbound, At(0x10)), -1);
    EXPECT_EQ(listener.FindMotionLayer(nullptr, nullptr, At(0x10)), -1);
    Eng::Cut::Plugins::MccScheduler schedule(nullptr, nullptr, nullptr);
    EXPECT_EQ(listener.GetMotionLength(nullptr, &unbound, &schedule), 0.0f);
    EXPECT_EQ(listener.GetMotionLength(nullptr, &unbound, nullptr), 0.0f);
    std::vector<std::string> lines;
    // The callback is shared by the whole process, so it is saved here and put back below.
    // `gLogged` is cleared as well, because `lines` dies with this test.
    const Eng::EngineLogFunction saved = Eng::engineLogCallback;
    Eng::engineLogCallback = &Logged;
    gLogged = &lines;
    listener.AddMotion(nullptr, &unbound, &schedule);  // the schedule reports the missing actor
    listener.AddMotion(nullptr, &unbound, nullptr);
    listener.PlayMotionChecked(nullptr, &unbound, 0, 1);
    listener.StopMotion(nullptr, &unbound, 0);
    listener.SetMotionControllerValue(nullptr, &unbound, 1);
    gLogged = nullptr;
    Eng::engineLogCallback = saved;
    // One line for five calls: just the AddMotion with a schedule reports the missing actor. The
    // one with a null schedule and the three motion controls return silently.
    EXPECT_EQ(lines, std::vector<std::string>{"[ERROR]MccScheduler:CreateMotion NONE IActor\n"});
}

}  // namespace
