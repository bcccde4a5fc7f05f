// The default drawable over an actor-container double: shared actors through instance
// groups, the first member leaving, a scene without actor container, actor release, motion
// handle checks, the slots that reach the model's drawable, and the factory.
#include <Kiva/Engine/Common/ISceneObject/IModelObject.h>
#include <Kiva/Engine/Common/ISceneObject/IMotionController.h>
#include <Kiva/Engine/Common/ISceneObject/IMotionLayerController.h>
#include <Kiva/Engine/Common/ISceneObject/ISpecialMotionController.h>
#include <Kiva/Engine/Common/ISceneObject/IWorld.h>
#include <Kiva/Engine/Dw/Renderer/DrawableObject.h>
#include <Kiva/Engine/Dw/SceneGraph/Resource/ResourceNode.h>
#include <Kiva/Engine/Lay/Calyra/API/LayoutAPI.h>
#include <Kiva/Engine/Lay/Calyra/API/LayoutSystem.h>
#include <Kiva/Engine/Lay/Calyra/Common/LayMemorySpace.h>
#include <Kiva/Engine/Lay/Calyra/External/LayExternalManagers.h>
#include <Kiva/Engine/Lay/Default/External/Dw/LayDefaultDisplayManager.h>
#include <Kiva/Engine/Lay/Default/External/Dw/LayDefaultModelObject.h>
#include <Kiva/Engine/Lay/Default/External/LayExternalManagerConnector.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <string>
#include <vector>

#include "../memory/LogCapture.h"
#include "NullWorld.h"
#include "../common/NullActor.h"
#include "../common/NullMotionController.h"

namespace {

namespace Lay = Varn::Kiva::Engine::Lay::Calyra;
namespace CE = Lay::External;
namespace DE = Varn::Kiva::Engine::Lay::Default::External;
namespace SO = Varn::Kiva::Engine::Common::ISceneObject;
namespace R = Varn::Kiva::Engine::Dw::SceneGraph::Resource;
namespace Math = Varn::Kiva::Engine::Math;
using DE::Dw::LayDefaultModelObject;

// The actors below record what the drawable asks.
using kivatest::NullActor;

// One layer of the motions double.
class TestLayer : public kivatest::NullMotionLayer {
public:
    void SetFrame(float f) override { frame = f; }
    float GetFrame() override { return frame; }
    float GetEndFrame() override { return 40.0f; }
    // Set by the test and never derived from the frame, so reaching frame 40 does not end the
    // layer by itself.
    bool IsEnded() override { return ended; }
    void SetLoop(bool on) override { loop = on; }
    bool IsLoop() override { return loop; }
    bool IsPlaying() override { return playing; }
    void SetTime(float f) override { frame = f; }
    float frame = 0.0f;
    bool ended = false, loop = false, playing = false;
};

// Motions as numbered layers; records the calls the drawable makes.
class TestMotions : public kivatest::NullMotionController {
public:
    std::int32_t LoadMotion(ResourceNode* node) override {
        // A refusal leaves no entry in calls and no layer, so the expected call lists hold
        // successful loads only.
        if (refuse) return -1;
        layers.emplace_back(new TestLayer());
        calls.push_back("load " + std::string(node->GetName()));
        // The new layer's index: 0 for the first motion, 1 for the second. The drawable keeps it
        // as the handle's number.
        return std::int32_t(layers.size() - 1);
    }
    // Only recorded. The layer stays in the vector, so later indices do not shift and a test can
    // still look at it.
    void RemoveLayer(std::int32_t layer) override { calls.push_back("remove " + std::to_string(layer)); }
    void PlayLayer(std::int32_t layer, std::uint8_t) override {
        calls.push_back("play " + std::to_string(layer));
        // The call is recorded even when the index names no layer; At then gives null and nothing
        // changes.
        if (TestLayer* l = At(layer)) l->playing = true;
    }
    void StopLayer(std::int32_t layer) override {
        calls.push_back("stop " + std::to_string(layer));
        if (TestLayer* l = At(layer)) l->playing = false;
    }
    bool StopAllLayers() override {
        calls.push_back("stop all");
        return true;
    }
    void RemoveAllLayers() override { calls.push_back("remove all"); }
    SO::IMotionLayerController* GetLayerController(std::int32_t layer) override { return At(layer); }
    bool AreAllEnded() override { return false; }
    void SetSpeed(float s) override { speed = s; }
    float GetSpeed() override { return speed; }
    void SetEnabled(bool on) override { enabled = on; }
    bool IsEnabled() override { return enabled; }
    void SetLayerFrame(std::int32_t layer, float f) override {
        if (TestLayer* l = At(layer)) l->frame = f;
    }
    TestLayer* At(std::int32_t layer) {
        return layer >= 0 && std::size_t(layer) < layers.size() ? layers[std::size_t(layer)].get() : nullptr;
    }
    std::vector<std::unique_ptr<TestLayer>> layers;
    std::vector<std::string> calls;
    float speed = 1.0f;
    bool enabled = true, refuse = false;
};

// One "bcm" motion; its calls go to the controller's record.
class TestSpecialMotion : public SO::ISpecialMotion {
public:
    // Shares the controller's list, so calls on the controller and on its motions appear in one
    // common order. The list must outlive every use of the motion.
    explicit TestSpecialMotion(std::vector<std::string>& calls) : calls_(calls) {}
    // The conversion to int drops the fraction, so starts of 2.0 and 2.7 both read "start 2".
    void Start(float start) override { calls_.push_back("start " + std::to_string(int(start))); }
    void ApplyStartStep(std::int32_t step) override { calls_.push_back("step " + std::to_string(step)); }
    std::int32_t GetState() override { return state; }
    bool IsPlaybackReady() override { return ready; }
    bool IsLooping() override { return looping; }
    float GetCurrentTime() override { return time; }
    void SetCurrentTime(float t) override { time = t; }
    float GetEndTime() override { return end; }
    void MoveToEnd() override {
        calls_.push_back("to end");
        time = end;
    }
    void Stop() override { calls_.push_back("stop"); }
    void SetLayerFlag(std::uint32_t value) override { layerFlag = value; }
    void SetControllerValue(float value) override { controllerValue = value; }
    std::int32_t state = 1;
    bool ready = true, looping = false;
    // At 10000 units a frame the end is frame 12. The -1 in controllerValue shows that no value
    // has been set yet.
    float time = -1.0f, end = 120000.0f, controllerValue = -1.0f;
    std::uint32_t layerFlag = 0;

private:
    std::vector<std::string>& calls_;
};

// The special controller: owns its motions and records what the drawable asks.
class TestSpecialMotions : public SO::ISpecialMotionController {
public:
    SO::ISpecialMotion* CreateMotion(ResourceNode* resource) override {
        // Recorded before the refusal, unlike LoadMotion, so a refused creation still shows up in
        // the calls.
        calls.push_back("create " + std::string(resource->GetName()));
        if (refuse) return nullptr;
        motions.emplace_back(new TestSpecialMotion(calls));
        return motions.back().get();
    }
    // Records the release but keeps the object, so "#0" goes on meaning the first motion made and
    // the test may still read it.
    void ReleaseMotion(SO::ISpecialMotion* motion) override { calls.push_back("release " + Name(motion)); }
    // Searches by address without reading the motion; clearing known makes the controller deny
    // even its own motions.
    bool HasMotion(SO::ISpecialMotion* motion) override { return known && Name(motion) != "?"; }
    void Reset() override { calls.push_back("reset"); }
    void StopAllMotions() override { calls.push_back("stop all"); }
    void SetActive(bool on) override { active = on; }
    TestSpecialMotion* At(std::size_t i) { return motions.at(i).get(); }
    std::string Name(SO::ISpecialMotion* motion) const {
        for (std::size_t i = 0; i < motions.size(); ++i)
            if (motions[i].get() == motion) return "#" + std::to_string(i);
        return "?";
    }
    std::vector<std::unique_ptr<TestSpecialMotion>> motions;
    std::vector<std::string> calls;
    bool refuse = false, known = true, active = true;
};

// The model object of an actor: a real renderer drawable once the model is "built".
class TestBody : public SO::IModelObject {
public:
    // Null until a test points built at the drawable member, which stands for a model whose
    // drawable does not exist yet.
    Varn::Kiva::Engine::Dw::Renderer::DrawableObject* GetDrawable() const override { return built; }
    void GetWorldBounds(Math::Aabb& out) override { out = {Math::Vector(-1, 0, 2, 1), Math::Vector(3, 4, 5, 1)}; }
    const Math::Vector& GetPosition() const override { return position; }
    const Math::Vector& GetRotation() const override { return rotation; }
    Varn::Kiva::Engine::Dw::Renderer::DrawableObject drawable;
    Varn::Kiva::Engine::Dw::Renderer::DrawableObject* built = nullptr;
    Math::Vector position{7, 8, 9, 1}, rotation{0.5f, 0, 0, 0};
};

class TestActor : public NullActor {
public:
    SO::IMotionController* GetMotionController() override { return &motions; }
    // withBody and withSpecial take an interface away from a living actor, so one test can watch
    // the drawable's answers before and after.
    SO::IModelObject* GetModelObjectInterface() override { return withBody ? &body : nullptr; }
    SO::ISpecialMotionController* GetSpecialMotionController() override {
        return withSpecial ? &special : nullptr;
    }
    TestMotions motions;
    TestSpecialMotions special;
    bool withSpecial = true;
    TestBody body;
    bool withBody = true;
    TestActor(std::string name, std::int32_t kind) : name_(std::move(name)), kind_(kind) {}
    const char* GetName() const override { return name_.c_str(); }
    std::int32_t GetKind() const override { return kind_; }
    bool CreateModel(ResourceNode* root) override {
        // Just the pointer is kept, so a test can compare it with the resource it passed to
        // Create.
        model = root;
        return true;
    }
    void SetVisible(bool on) override { visible = on; }
    bool IsVisible() override { return visible; }
    bool AddListener(SO::IActorListener* l) override {
        listeners.push_back(l);
        return true;
    }
    bool RemoveListener(SO::IActorListener* l) override {
        listeners.erase(std::remove(listeners.begin(), listeners.end(), l), listeners.end());
        return true;
    }
    using NullActor::AddListener;
    using NullActor::RemoveListener;
    std::uintptr_t GetUserData() override { return 77; }
    ResourceNode* model = nullptr;
    // Starts false, so a visible actor proves that the drawable passed the request on.
    bool visible = false;
    std::vector<SO::IActorListener*> listeners;

private:
    std::string name_;
    std::int32_t kind_;
};

class TestActors : public SO::IActorContainer {
public:
    ~TestActors() override {
        // Frees what a test left over without telling listeners, in contrast to DestroyActor,
        // because the drawables may be gone by then.
        for (TestActor* a : live) delete a;
    }
    SO::IActor* CreateActor(const char* name, std::int32_t kind) override {
        live.push_back(new TestActor(name, kind));
        made.push_back(std::string(name) + "/" + std::to_string(kind));
        return live.back();
    }
    // Tells the actor's listeners, as the engine's container does.
    void DestroyActor(SO::IActor* actor) override {
        auto* a = static_cast<TestActor*>(actor);
        // The drawable may unregister itself while being told, which would change the list under
        // the loop.
        const std::vector<SO::IActorListener*> listeners = a->listeners;
        // Told before the delete, so a listener still receives a living actor and can drop its
        // pointer in time.
        for (SO::IActorListener* l : listeners) l->OnActorReleased(a);
        live.erase(std::remove(live.begin(), live.end(), a), live.end());
        delete a;
        ++destroyed;
    }
    SO::IActor* GetActor(std::int32_t) override { return nullptr; }
    std::int32_t GetActorCount() override { return std::int32_t(live.size()); }
    SO::IActor* FindActor(const char*) override { return nullptr; }
    SO::IWorld* GetWorld() override { return nullptr; }
    bool AddActor(SO::IActor*) override { return false; }
    bool RemoveActor(SO::IActor*) override { return false; }
    std::vector<TestActor*> live;
    std::vector<std::string> made;
    int destroyed = 0;
};

class Scene : public laytest::NullWorld {
public:
    SO::IActorContainer* GetActorContainer() override { return withActors ? &actors : nullptr; }
    TestActors actors;
    bool withActors = true;
};

class ModelObjectTest : public ::testing::Test {
protected:
    void SetUp() override {
        memtest::LogCapture quiet;
        // The default managers must be connected before a drawable is made, since the tests reach
        // instance groups through the layout's draw manager.
        ASSERT_EQ(Lay::InitializeLayoutSystem(&DE::SetupDefaultExternalManagers, nullptr), 0);
        // The system gets a pointer to the fixture's scene, which stays valid through TearDown
        // because members are destroyed after it.
        Lay::GetLayoutSystem()->Initialize(&scene_, nullptr);
        model_.SetResourceType(R::MakeTypeCode("brt"));
        model_.SetName("rock");
    }
    void TearDown() override {
        memtest::LogCapture quiet;
        Lay::TerminateLayoutSystem(&DE::TerminateDefaultExternalManagers);
        Lay::SetLayoutMemoryRemainCheck(false);
    }
    // The test owns the result and deletes it in its body, before TearDown ends the layout system.
    static LayDefaultModelObject* Make() { return new (Lay::LayTag("Kiva.Lay")) LayDefaultModelObject(); }
    static CE::ILayDrawManager* Draw() { return Lay::GetLayoutDrawManager(); }
    static Math::Matrix44 At(float x) {
        Math::Matrix44 m;
        m.setIdentity();
        // Row 3 holds the translation, which is why the tests read a position as matrix[3].x.
        m[3] = Math::Vector(x, 0, 0, 1);
        return m;
    }
    Scene scene_;
    R::ResourceNode model_;
};

TEST_F(ModelObjectTest, DrawablesOfOneGroupShareTheFirstOnesActor) {
    LayDefaultModelObject* a = Make();
    LayDefaultModelObject* b = Make();
    ASSERT_TRUE(a->Create(&model_, "rockA", 3, true, "rocks", 9));
    ASSERT_TRUE(b->Create(&model_, "rockB", 3, true, "rocks", 9));
    // Both drawables name the group "rocks", so the second Create finds the first one's group and
    // makes no "rockB" actor.
    ASSERT_EQ(scene_.actors.made, std::vector<std::string>{"rockA/3"});
    TestActor* actor = scene_.actors.live[0];
    EXPECT_EQ(actor->model, &model_);
    EXPECT_TRUE(a->IsVisible());
    EXPECT_EQ(a->GetActorValue(), 77u);
    // The index is the place in the group: 0 for the drawable that brought the actor, 1 for the
    // one that joined.
    EXPECT_EQ(a->GetInstanceIndex(), 0);
    EXPECT_EQ(b->GetInstanceIndex(), 1);
    EXPECT_EQ(a->GetInstanceGroupId(), b->GetInstanceGroupId());
    const std::int32_t id = a->GetInstanceGroupId();
    CE::GeometryInstanceGroup* group = Draw()->FindGeometryInstanceGroup(id);
    ASSERT_NE(group, nullptr);
    EXPECT_EQ(group->MemberCount, 2);
    EXPECT_EQ(group->Value, 9u);

    // A member places itself through the first drawable and keeps its own matrix.
    b->SetWorldMatrix(At(5));
    // The 5 went to the instance, not into b's own matrix, which still reads 0; the first drawable
    // stores its 2 itself.
    EXPECT_EQ(b->GetWorldMatrix()[3].x, 0.0f);
    a->SetWorldMatrix(At(2));
    EXPECT_EQ(a->GetWorldMatrix()[3].x, 2.0f);

    b->Release();
    // Release lowers the count from 2 to 1 and resets b's group id to -1, so the later delete of b
    // has no membership left to give up.
    EXPECT_EQ(Draw()->FindGeometryInstanceGroup(id)->MemberCount, 1);
    EXPECT_EQ(b->GetInstanceGroupId(), -1);
    EXPECT_EQ(scene_.actors.live.size(), 1u) << "the second member had no actor to destroy";
    delete b;
    // The first drawable holds the actor, and by now it is also the last member, so its deletion
    // ends both the actor and the group.
    delete a;
    EXPECT_EQ(Draw()->FindGeometryInstanceGroup(id), nullptr) << "the group goes with its last member";
    EXPECT_TRUE(scene_.actors.live.empty());
}

TEST_F(ModelObjectTest, TheFirstMemberLeavingClearsTheGroupsPointerToIt) {
    LayDefaultModelObject* first = Make();
    LayDefaultModelObject* second = Make();
    ASSERT_TRUE(first->Create(&model_, "a", 0, true, "rocks", 0));
    ASSERT_TRUE(second->Create(&model_, "b", 0, true, "rocks", 0));
    // Read before the first drawable goes, so that the group can be looked up afterwards by id.
    const std::int32_t id = second->GetInstanceGroupId();
    delete first;  // without the fix, the group kept pointing at it
    CE::GeometryInstanceGroup* group = Draw()->FindGeometryInstanceGroup(id);
    ASSERT_NE(group, nullptr);
    // The group lives on with its second member, but code that places an instance must check this
    // pointer for null.
    EXPECT_EQ(group->Prototype, nullptr);
    second->SetWorldMatrix(At(4));  // reads nothing of the deleted drawable (AddressSanitizer)
    EXPECT_EQ(second->GetWorldMatrix()[3].x, 4.0f) << "without a first drawable the matrix is its own";

    // A newcomer makes its own actor and group, which name lookups find from then on.
    LayDefaultModelObject* third = Make();
    ASSERT_TRUE(third->Create(&model_, "c", 0, true, "rocks", 0));
    // Two actors in total, "a" and "c": the second drawable never had one of its own. A group
    // without its first drawable cannot be joined, although its name matches.
    EXPECT_EQ(scene_.actors.made.size(), 2u);
    EXPECT_NE(third->GetInstanceGroupId(), id);
    EXPECT_EQ(third->GetInstanceIndex(), 0);
    // The older group still exists with the second drawable in it. The name now leads to the newer
    // group, while the old one is reached by its id.
    EXPECT_EQ(Draw()->FindGeometryInstanceGroupByName("rocks")->Id, third->GetInstanceGroupId());
    LayDefaultModelObject* fourth = Make();
    ASSERT_TRUE(fourth->Create(&model_, "d", 0, true, "rocks", 0));
    EXPECT_EQ(fourth->GetInstanceGroupId(), third->GetInstanceGroupId());
    // The fourth drawable joins the third one's group, where it is index 1, and not the older
    // group.
    EXPECT_EQ(fourth->GetInstanceIndex(), 1);
    delete fourth;
    delete third;
    delete second;
}

TEST_F(ModelObjectTest, CreateNeedsAResourceAndAScene) {
    LayDefaultModelObject* d = Make();
    EXPECT_FALSE(d->Create(nullptr, "x", 0, true, nullptr, 0));
    // Now the resource is good and the scene is missing, so each lack is shown to be enough by
    // itself to refuse.
    Lay::GetLayoutSystem()->Initialize(nullptr, nullptr);
    EXPECT_FALSE(d->Create(&model_, "x", 0, true, nullptr, 0));
    EXPECT_TRUE(scene_.actors.made.empty());
    delete d;
}

TEST_F(ModelObjectTest, WithoutActorContainerNoActorIsMadeAndAnswersAreNeutral) {
    scene_.withActors = false;
    LayDefaultModelObject* d = Make();
    memtest::LogCapture log;
    // True even though no actor was made, so success does not mean there is an actor. Callers have
    // to cope with a null GetActor.
    EXPECT_TRUE(d->Create(&model_, "x", 0, true, nullptr, 0));
    EXPECT_EQ(d->GetActor(), nullptr);
    EXPECT_FALSE(d->IsVisible());
    EXPECT_FALSE(d->IsReady());
    EXPECT_EQ(d->GetActorValue(), 0u);
    EXPECT_EQ(d->GetDrawableSelector(), -1);
    // Without an actor there is no motion controller to load into, so no handle is made, and the
    // search and the destroy call below have nothing to find.
    EXPECT_EQ(d->CreateMotionHandle(&model_), nullptr);
    EXPECT_EQ(d->FindMotionHandle(R::MakeTypeCode("bca"), "walk"), nullptr);
    EXPECT_FALSE(d->DestroyMotionHandle(nullptr));
    delete d;
}

TEST_F(ModelObjectTest, AnActorDestroyedByItsContainerIsForgotten) {
    LayDefaultModelObject* d = Make();
    // Created with visibility off, which the actor's flag shows; SetVisible below then reaches the
    // same actor.
    ASSERT_TRUE(d->Create(&model_, "x", 0, false, nullptr, 0));
    ASSERT_EQ(scene_.actors.live.size(), 1u);
    EXPECT_FALSE(d->IsVisible());
    d->SetVisible(true);
    EXPECT_TRUE(scene_.actors.live[0]->visible);
    scene_.actors.DestroyActor(scene_.actors.live[0]);
    // The container told the drawable through its listener before freeing the actor. Had the
    // pointer been kept, the delete below would destroy the actor again.
    EXPECT_EQ(d->GetActor(), nullptr);
    delete d;
    EXPECT_EQ(scene_.actors.destroyed, 1) << "not destroyed a second time";
}

TEST_F(ModelObjectTest, InvalidMotionHandlesAreLogged) {
    LayDefaultModelObject* d = Make();
    ASSERT_TRUE(d->Create(&model_, "x", 0, true, nullptr, 0));
    Lay::Display::MotionHandle stranger;
    // A number that no layer has; it comes back in the message, which names the handle by it.
    stranger.number = 4;
    memtest::LogCapture log;
    d->PlayMotion(&stranger, 0.0f);
    d->StopMotion(&stranger);
    EXPECT_FALSE(d->IsMotionPlaying(&stranger));
    // Three calls but two lines: playing and stopping report an unknown handle, while asking
    // whether it plays just answers false.
    ASSERT_EQ(log.Lines().size(), 2u);
    EXPECT_EQ(log.Lines()[0].first, 2);
    EXPECT_EQ(log.Lines()[0].second,
              "[Lay:Animation]Error: MotionHandle(4)が不正。データ出力されてないかも？\n");
    delete d;
}

TEST_F(ModelObjectTest, MotionsAreLayersOfTheActorsMotionController) {
    LayDefaultModelObject* d = Make();
    ASSERT_TRUE(d->Create(&model_, "x", 0, true, nullptr, 0));
    TestMotions& motions = scene_.actors.live[0]->motions;
    R::ResourceNode walk, special;
    walk.SetResourceType(R::MakeTypeCode("bca"));
    walk.SetName("ab_walk_forward_fast");  // 20 characters
    special.SetResourceType(R::MakeTypeCode("bcm"));
    special.SetName("cut");
    Lay::Display::MotionHandle* h = d->CreateMotionHandle(&walk);
    ASSERT_NE(h, nullptr);
    // The number is the layer index that LoadMotion returned, and every later call on the handle
    // goes to that layer.
    EXPECT_EQ(h->number, 0);
    EXPECT_EQ(d->GetMotionHandle(0), h);
    // Long names match on their last 15 characters.
    EXPECT_EQ(d->FindMotionHandle(R::MakeTypeCode("bca"), "zz_walk_forward_fast"), h);
    EXPECT_EQ(d->FindMotionHandle(R::MakeTypeCode("bca"), "ab_walk_forward_slow"), nullptr);
    // The type has to match as well as the name, so the same name under another type finds
    // nothing.
    EXPECT_EQ(d->FindMotionHandle(R::MakeTypeCode("bcm"), "ab_walk_forward_fast"), nullptr);

    d->PlayMotion(h, 5.0f);
    TestLayer* layer = motions.At(0);
    EXPECT_EQ(layer->frame, 5.0f);
    EXPECT_TRUE(d->IsMotionPlaying(h));
    // The layer still says it plays, since the double never clears that flag at the end. The
    // drawable must combine playing, ended and loop.
    layer->ended = true;
    EXPECT_FALSE(d->IsMotionPlaying(h)) << "ended without looping";
    d->SetMotionLayerFlag(h, 128);
    // The flag value 128 switches looping on for a layer; with loop set, ended no longer counts.
    EXPECT_TRUE(layer->loop);
    EXPECT_TRUE(d->IsMotionPlaying(h)) << "a looping layer plays on";
    d->SetMotionFrame(h, -1.0f);
    // The 40 comes from the layer's GetEndFrame, not from the drawable.
    EXPECT_EQ(d->GetMotionFrame(h), 40.0f) << "a negative frame is the last one";
    d->SetMotionFrame(h, 12.0f);
    EXPECT_EQ(d->GetMotionFrame(h), 12.0f);
    d->SetMotionControllerValue(0.0f);
    EXPECT_EQ(d->GetMotionControllerValue(), 0.0f);
    d->SetMotionActive(false);
    EXPECT_FALSE(motions.enabled);
    d->StopMotion(h);
    // Looping is still on, so this false comes from the playing flag that StopLayer cleared.
    EXPECT_FALSE(d->IsMotionPlaying(h));
    d->StopAllMotions();

    // A "bcm" resource needs the special controller and does not fall back to a layer, so without
    // one there is no handle.
    scene_.actors.live[0]->withSpecial = false;
    memtest::LogCapture log;
    EXPECT_EQ(d->CreateMotionHandle(&special), nullptr);
    EXPECT_EQ(d->CreateMotionHandle(&special), nullptr);
    EXPECT_EQ(log.Lines().size(), 1u) << "the missing special controller is said once";
    motions.refuse = true;
    // LoadMotion answered -1, which must give null and not a handle with number -1.
    EXPECT_EQ(d->CreateMotionHandle(&walk), nullptr);
    EXPECT_TRUE(d->DestroyMotionHandle(h));
    // The first call freed the record, so this one must be answered by comparing addresses and
    // never by reading h.
    EXPECT_FALSE(d->DestroyMotionHandle(h));
    // One load for the whole test: the refused one leaves no record, and the "bcm" attempts never
    // came to this controller. The -1 start of a frame change is not a call either.
    EXPECT_EQ(motions.calls, (std::vector<std::string>{"load ab_walk_forward_fast", "play 0", "stop 0", "stop all",
                                                       "remove 0"}));
    delete d;
}

TEST_F(ModelObjectTest, BcmMotionsAreObjectsOfTheSpecialController) {
    LayDefaultModelObject* d = Make();
    ASSERT_TRUE(d->Create(&model_, "x", 0, true, nullptr, 0));
    TestActor* actor = scene_.actors.live[0];
    TestSpecialMotions& special = actor->special;
    R::ResourceNode cut, walk;
    cut.SetResourceType(R::MakeTypeCode("bcm"));
    cut.SetName("cut_open_gate");
    walk.SetResourceType(R::MakeTypeCode("bca"));
    walk.SetName("walk");
    Lay::Display::MotionHandle* h = d->CreateMotionHandle(&cut);
    ASSERT_NE(h, nullptr);
    Lay::Display::MotionHandle* w = d->CreateMotionHandle(&walk);
    ASSERT_NE(w, nullptr);
    // The handle points at the controller's motion and its number stays -1, which marks it as
    // having no layer. Each drawable method picks its path by that.
    EXPECT_EQ(h->special, special.At(0));
    EXPECT_EQ(h->number, -1);
    EXPECT_TRUE(actor->motions.calls == std::vector<std::string>{"load walk"}) << "only the other type is a layer";
    EXPECT_EQ(d->FindMotionHandle(R::MakeTypeCode("bcm"), "cut_open_gate"), h);
    TestSpecialMotion* m = special.At(0);

    d->PlayMotion(h, 2.0f);
    // Start comes first, then the start steps 0 and 1 in that order.
    EXPECT_EQ(special.calls, (std::vector<std::string>{"create cut_open_gate", "start 2", "step 0", "step 1"}));

    // Frames are 10000 time units; a negative frame is the motion's end.
    d->SetMotionFrame(h, 3.0f);
    EXPECT_EQ(m->time, 30000.0f);
    EXPECT_EQ(d->GetMotionFrame(h), 3.0f);
    d->SetMotionFrame(h, 0.5f);
    // Half a frame is 5000 units, so fractions must survive the conversion to time.
    EXPECT_EQ(m->time, 5000.0f);
    d->SetMotionFrame(h, -1.0f);
    EXPECT_EQ(special.calls.back(), "to end");
    // The end of 120000 units divided by 10000 is frame 12.
    EXPECT_EQ(d->GetMotionFrame(h), 12.0f);
    EXPECT_EQ(actor->motions.At(0)->frame, 0.0f) << "the layer is not touched";

    // Playing: known to the controller, started, ready, and looping or before its end.
    struct Case {
        bool known;
        std::int32_t state;
        bool ready, looping;
        float time;
        bool playing;
    } cases[] = {
        {true, 1, true, false, 119999.0f, true},  {true, 1, true, false, 120000.0f, false},
        {true, 1, true, true, 120000.0f, true},   {false, 1, true, true, 0.0f, false},
        {true, 0, true, true, 0.0f, false},       {true, 2, true, true, 0.0f, false},
        {true, 1, false, true, 0.0f, false},
    };
    // Every field is set on each round because the motion keeps its values between cases. Time
    // 119999 is still before the end, 120000 is not unless it loops, and states 0 and 2 fail even
    // when looping.
    for (const Case& c : cases) {
        special.known = c.known;
        m->state = c.state;
        m->ready = c.ready;
        m->looping = c.looping;
        m->time = c.time;
        EXPECT_EQ(d->IsMotionPlaying(h), c.playing)
            << c.known << " state " << c.state << " ready " << c.ready << " loop " << c.looping << " at " << c.time;
    }

    d->SetMotionLayerFlag(h, 128);
    // The value reaches a special motion unchanged, where a layer would turn it into its loop
    // switch.
    EXPECT_EQ(m->layerFlag, 128u);
    EXPECT_FALSE(actor->motions.At(0)->loop);
    // One call serves both kinds: the value goes to each special motion and also to the layer
    // controller as its speed.
    d->SetMotionControllerValue(0.25f);
    EXPECT_EQ(m->controllerValue, 0.25f);
    EXPECT_EQ(actor->motions.speed, 0.25f);
    // Both controllers are switched together, otherwise half of the drawable's motions would run
    // on.
    d->SetMotionActive(false);
    EXPECT_FALSE(special.active);
    EXPECT_FALSE(actor->motions.enabled);
    d->SetMotionActive(true);
    EXPECT_TRUE(special.active);

    special.calls.clear();
    actor->motions.calls.clear();
    d->StopMotion(h);
    d->StopAllMotions();
    // StopMotion goes to this one motion, so the layer list has no "stop" entry; StopAllMotions
    // reaches both controllers.
    EXPECT_EQ(special.calls, (std::vector<std::string>{"stop", "stop all"}));
    EXPECT_EQ(actor->motions.calls, std::vector<std::string>{"stop all"}) << "after the special controller's";

    // A refused motion makes no handle.
    special.refuse = true;
    EXPECT_EQ(d->CreateMotionHandle(&cut), nullptr);
    // The refused creation left the list alone: h is index 0, w is index 1 and the count is 2.
    EXPECT_EQ(d->GetMotionHandle(1), w);
    EXPECT_EQ(d->GetMotionHandleCount(), 2);
    special.refuse = false;

    special.calls.clear();
    EXPECT_TRUE(d->DestroyMotionHandle(h));
    EXPECT_FALSE(d->DestroyMotionHandle(h));
    EXPECT_EQ(d->GetMotionHandle(0), w) << "order kept";
    EXPECT_EQ(d->GetMotionHandleCount(), 1);
    // The special motion is given back to its controller by pointer, once, although the destroy
    // call was made twice.
    EXPECT_EQ(special.calls, std::vector<std::string>{"release #0"});
    EXPECT_TRUE(actor->motions.calls == std::vector<std::string>{"stop all"}) << "no layer removed for it";

    ASSERT_NE(d->CreateMotionHandle(&cut), nullptr);
    special.calls.clear();
    actor->motions.calls.clear();
    d->ReleaseMotionHandles();
    // Releasing everything resets each controller in one call, so no single "release" or "remove"
    // entries appear.
    EXPECT_EQ(special.calls, std::vector<std::string>{"reset"});
    EXPECT_EQ(actor->motions.calls, std::vector<std::string>{"remove all"});
    delete d;
}

TEST_F(ModelObjectTest, BcmHandlesAreCheckedBeforeTheirMotionIsUsed) {
    LayDefaultModelObject* d = Make();
    ASSERT_TRUE(d->Create(&model_, "x", 0, true, nullptr, 0));
    TestSpecialMotions& special = scene_.actors.live[0]->special;
    R::ResourceNode cut;
    cut.SetResourceType(R::MakeTypeCode("bcm"));
    cut.SetName("cut");
    Lay::Display::MotionHandle* h = d->CreateMotionHandle(&cut);
    ASSERT_NE(h, nullptr);
    TestSpecialMotion* m = special.At(0);
    // Seven frames in time units. A drawable that followed the stranger's pointer would answer 7
    // and not the expected 0.
    m->time = 70000.0f;

    // A record the drawable did not make, though its motion is real.
    Lay::Display::MotionHandle stranger;
    stranger.resource = &cut;
    // The special pointer is good but the record is not in the drawable's list, so membership has
    // to be checked and not just the pointer for null.
    stranger.special = m;
    // One of its own whose motion is gone.
    Lay::Display::MotionHandle* empty = h;
    memtest::LogCapture log;
    d->PlayMotion(&stranger, 1.0f);
    d->StopMotion(&stranger);
    d->SetMotionFrame(&stranger, 3.0f);
    d->SetMotionLayerFlag(&stranger, 5);
    EXPECT_FALSE(d->IsMotionPlaying(&stranger));
    EXPECT_EQ(d->GetMotionFrame(&stranger), 0.0f);
    // The reverse case: the record belongs to the drawable but has no motion behind it.
    empty->special = nullptr;
    d->PlayMotion(empty, 1.0f);
    EXPECT_EQ(d->GetMotionFrame(empty), 0.0f);
    // This call walks the drawable's own handles, so it must step over the emptied one; the
    // motion's controllerValue stays -1.
    d->SetMotionControllerValue(2.0f);
    // Play and stop on the stranger and play on the emptied handle make three lines. The frame,
    // flag and playing calls pass silently.
    ASSERT_EQ(log.Lines().size(), 3u);
    for (const auto& line : log.Lines()) {
        EXPECT_EQ(line.first, 2);
        EXPECT_EQ(line.second, "[Lay:Animation]Error: MotionHandle(-1)が不正。データ出力されてないかも？\n");
    }
    EXPECT_EQ(special.calls, std::vector<std::string>{"create cut"}) << "no motion was driven";
    EXPECT_EQ(m->time, 70000.0f);
    EXPECT_EQ(m->layerFlag, 0u);
    EXPECT_EQ(m->controllerValue, -1.0f);
    // The record is still in the list, so destroying it succeeds even though there is no motion to
    // release.
    EXPECT_TRUE(d->DestroyMotionHandle(empty));
    EXPECT_EQ(special.calls, std::vector<std::string>{"create cut"}) << "an empty record releases nothing";
    delete d;
}

TEST_F(ModelObjectTest, BcmMotionsGoWithTheirActor) {
    R::ResourceNode cut;
    cut.SetResourceType(R::MakeTypeCode("bcm"));
    cut.SetName("cut");
    struct Case {
        const char* how;
        bool byContainer;
    } cases[] = {{"destroyed by its container", true}, {"replaced by a new Create", false}};
    for (const Case& c : cases) {
        LayDefaultModelObject* d = Make();
        ASSERT_TRUE(d->Create(&model_, "x", 0, true, nullptr, 0));
        Lay::Display::MotionHandle* h = d->CreateMotionHandle(&cut);
        ASSERT_NE(h, nullptr);
        // The last living actor is the one this round's Create made. The other case gets rid of it
        // by creating again on the same drawable.
        if (c.byContainer) scene_.actors.DestroyActor(scene_.actors.live.back());
        else ASSERT_TRUE(d->Create(&model_, "y", 0, true, nullptr, 0));
        // The old actor's controller and its motion objects are freed: nothing may reach
        // them (AddressSanitizer).
        memtest::LogCapture log;
        d->PlayMotion(h, 0.0f);
        d->SetMotionFrame(h, 3.0f);
        d->SetMotionControllerValue(1.0f);
        EXPECT_FALSE(d->IsMotionPlaying(h)) << c.how;
        EXPECT_EQ(d->GetMotionFrame(h), 0.0f) << c.how;
        // Only PlayMotion reports the dead handle; the frame, speed and playing calls pass over it
        // without a line.
        EXPECT_EQ(log.Lines().size(), 1u) << c.how;
        EXPECT_EQ(d->GetMotionHandle(0), h) << c.how << ": the handle stays until it is destroyed";
        EXPECT_TRUE(d->DestroyMotionHandle(h));
        if (!c.byContainer) {
            // The new actor's controller must hear nothing about the old handle, not even a
            // release when that handle is destroyed.
            EXPECT_TRUE(scene_.actors.live.back()->special.calls.empty()) << c.how;
        }
        delete d;
    }
}

TEST_F(ModelObjectTest, TheFactoryMakesDefaultDrawablesForKindZero) {
    auto* display = new (Lay::LayTag("Kiva.Lay")) DE::Dw::LayDefaultDisplayManager();
    // The factory is handed over to the manager here; the test deletes the drawable and the
    // manager, but not the factory.
    display->RegisterDrawableFactory(new (Lay::LayTag("Kiva.Fw.Framework"))
                                         DE::Dw::LayDefaultModelObjectFactory());
    Lay::Display::ILayoutDrawable* d = display->CreateDrawable(0);
    ASSERT_NE(d, nullptr);
    EXPECT_NE(dynamic_cast<LayDefaultModelObject*>(d), nullptr);
    // The one registered factory declines kind 1, and the manager passes that on as null, so
    // callers must check the result.
    EXPECT_EQ(display->CreateDrawable(1), nullptr);
    delete d;
    delete display;
}

TEST_F(ModelObjectTest, DrawSlotsReachTheModelsDrawableOnceItIsBuilt) {
    LayDefaultModelObject* a = Make();
    ASSERT_TRUE(a->Create(&model_, "rockA", 3, true, nullptr, 0));
    TestActor* actor = scene_.actors.live[0];
    Varn::Kiva::Engine::Dw::Renderer::DrawableObject& d = actor->body.drawable;

    // Before the model has its drawable: neutral answers, nothing written.
    EXPECT_FALSE(a->IsReady());
    // With no drawable behind the model the value is dropped: the getter and the renderer drawable
    // both still read 0.
    a->SetDrawValue(0x1000, 0, 0, 0.0f);
    a->SetDrawableSelector(4);
    EXPECT_EQ(a->GetDrawValue(), 0u);
    EXPECT_EQ(a->GetDrawableSelector(), -1);
    EXPECT_EQ(d.drawValue, 0u);
    Math::Vector transform[2];
    a->GetTransform(transform);
    // Index 0 is the model's position and index 1 its rotation.
    EXPECT_EQ(transform[0].z, 9.0f) << "the model's transform, drawable or not";
    EXPECT_EQ(transform[1].x, 0.5f);

    actor->body.built = &d;
    EXPECT_TRUE(a->IsReady());
    struct Case {
        std::uintptr_t first, second;
        float weight;
        std::uintptr_t stored;
    } cases[] = {{0x1000, 0x2000, 0.5f, 0x2000}, {0x1000, 0x2000, 0.0f, 0x1000}, {0x1000, 0, 1.0f, 0x1000}};
    // One of the two values is stored, with no mixing: the second wins if it is not 0 and the
    // weight is above 0. Weight 0.5 stores 0x2000, weight 0 stores 0x1000, and a second value of 0
    // stores 0x1000 even at weight 1.
    for (const Case& c : cases) {
        a->SetDrawValue(c.first, c.second, 0, c.weight);
        EXPECT_EQ(a->GetDrawValue(), c.stored);
        EXPECT_EQ(d.drawValue, c.stored);
    }

    // The three flags are their bits of the flag word; the others stay as they were.
    d.flags = 0x30 | 0x2;
    a->SetDrawFlagA(false);
    a->SetDrawFlagB(false);
    a->SetDrawFlagC(true);
    // From 0x32, A clears 0x10, B clears 0x20 and C sets 0x200, which leaves 0x202. The 0x2
    // belongs to none of them and has to survive.
    EXPECT_EQ(d.flags, 0x200u | 0x2u);
    a->SetDrawFlagA(true);
    a->SetDrawFlagC(false);
    EXPECT_EQ(d.flags, 0x10u | 0x2u);

    a->SetDrawableSelector(4);
    EXPECT_EQ(a->GetDrawableSelector(), 4);
    EXPECT_FALSE(a->ApplyDrawableData(nullptr, 0, 0));

    Math::Vector bounds[2];
    a->GetWorldBounds(bounds);
    EXPECT_EQ(bounds[0].x, -1.0f);
    EXPECT_EQ(bounds[1].z, 5.0f);
    a->SetWorldMatrix(At(3));
    EXPECT_EQ(d.matrix[3].x, 3.0f) << "the model's drawable is placed";

    // An actor without a model object: the old answers.
    actor->withBody = false;
    EXPECT_FALSE(a->IsReady());
    // The renderer drawable still holds 0x1000 from the last case, so the 0 shows that the model
    // object is asked anew on each call and not remembered.
    EXPECT_EQ(a->GetDrawValue(), 0u);
    a->GetWorldBounds(bounds);
    // Without a model the box shrinks to a point at the drawable's own position, the 3 set by
    // SetWorldMatrix above, so minimum and maximum agree.
    EXPECT_EQ(bounds[0].x, 3.0f);
    EXPECT_EQ(bounds[1].x, 3.0f);
    actor->body.built = nullptr;
    delete a;
}

}  // namespace
