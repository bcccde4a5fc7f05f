/*
 * Runs model actors and the clips that create, animate and delete their models, using a scheduler
 * started from a schedule image written in memory. Build writes that image from actor and clip
 * records, and Frames steps the scheduler one Execute at a time. The world and motion listener are
 * fakes that append to one shared event list, so a test can compare the exact order of creation,
 * playing, stopping and deletion. Engine log lines are caught the same way through a replaced
 * callback. Both lists are reached through file-level pointers that are set before a test and
 * cleared after it.
 */
#include <Kiva/Engine/Common/ISceneObject/IReferenceResource.h>
#include <Kiva/Engine/Common/ISceneObject/IWorld.h>
#include <Kiva/Engine/Cut/CutScenePlayer/CutSceneObject.h>
#include <Kiva/Engine/Cut/Listeners/CutCharacterListener.h>
#include <Kiva/Engine/Cut/Listeners/CutMotionListener.h>
#include <Kiva/Engine/Cut/Plugins/IClipListenerHolder.h>
#include <Kiva/Engine/Cut/Plugins/ICutResourceListener.h>
#include <Kiva/Engine/Cut/Plugins/LoadClips.h>
#include <Kiva/Engine/Cut/Plugins/ModelActors.h>
#include <Kiva/Engine/Cut/Registry.h>
#include <Kiva/Engine/Cut/Scheduler/ClipListenerHolderContainer.h>
#include <Kiva/Engine/Cut/Scheduler/SchedulerFactory.h>
#include <Kiva/Engine/Cut/Scheduler/SchedulerParameter.h>
#include <Kiva/Engine/Memory/EngineLog.h>

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "../common/NullActor.h"
#include "CutTestClips.h"
#include "ScheduleStart.h"
#include <writers/ScheduleWriter.h>

namespace {

namespace Eng = ::Varn::Kiva::Engine;
namespace S = Eng::Cut::Scheduler;
namespace Pl = Eng::Cut::Plugins;
namespace P = Eng::Cut::CutScenePlayer;
namespace L = Eng::Cut::Listeners;
namespace SO = Eng::Common::ISceneObject;
using cuttest::Bytes;
using Node = Eng::Dw::SceneGraph::Resource::ResourceNode;

// Schedule times in the records are multiples of this, so a clip placed at 2 * F starts at 20020.
constexpr std::int32_t F = 10010;

// The log callback is a plain function with no user data, so it finds the running test's list
// through this pointer. While it is null, Record drops the line.
std::vector<std::pair<std::string, int>>* gLines = nullptr;
int Record(const char* text, int level) {
    if (gLines) gLines->emplace_back(text, level);
    return 0;
}

std::vector<std::string>* gEvents = nullptr;  // what the world and the motion listener did, in order

// Keeps what the actor under test told it, for the tests to read back. The node is held as a raw
// pointer, so this fake adds nothing to the node's reference count.
struct Model : kivatest::NullActor {
    std::string name;
    Node* model = nullptr;
    bool visible = true;
    const char* GetName() const override { return name.c_str(); }
    bool CreateModel(ResourceNode* root) override {
        model = root;
        return true;
    }
    void SetVisible(bool v) override { visible = v; }
};

// Owns the objects it hands out and keeps them until the fixture dies, even after DestroyActor. A
// test can therefore still compare pointers to a deleted object, and live tells how many are not
// yet destroyed.
struct Objects : SO::IActorContainer {
    std::vector<std::unique_ptr<Model>> made;
    int live = 0;
    SO::IActor* CreateActor(const char* name, std::int32_t) override {
        made.push_back(std::make_unique<Model>());
        made.back()->name = name;
        ++live;
        if (gEvents) gEvents->push_back(std::string("create ") + name);
        return made.back().get();
    }
    // Nothing is freed here. A null actor leaves live alone but still records the event.
    void DestroyActor(SO::IActor* actor) override {
        if (actor) --live;
        if (gEvents) gEvents->push_back("destroy");
    }
    SO::IActor* GetActor(std::int32_t) override { return nullptr; }
    std::int32_t GetActorCount() override { return live; }
    SO::IActor* FindActor(const char*) override { return nullptr; }
    SO::IWorld* GetWorld() override { return nullptr; }
    bool AddActor(SO::IActor*) override { return false; }
    bool RemoveActor(SO::IActor*) override { return false; }
};

// The actor container is the one service this world offers; the other getters answer null.
struct World : SO::IWorld {
    Objects objects;
    SO::IActorContainer* GetActorContainer() override { return &objects; }
    SO::IResourceSceneGraph* GetResourceSceneGraph() override { return nullptr; }
    SO::ICameraContainer* GetCameraContainer() override { return nullptr; }
    SO::IApplicationConfiguration* GetConfiguration() override { return nullptr; }
    SO::IPhysicsSystem* GetPhysicsSystem() override { return nullptr; }
    SO::IDrawManager* GetDrawManager() override { return nullptr; }
    SO::IDrawLayerManager* GetDrawLayerManager() override { return nullptr; }
    SO::IBGLayoutController* GetBGLayoutController() override { return nullptr; }
    std::int32_t Unused() override { return 0; }
    Eng::Kinet::Controller::PhysicsHost* GetPhysicsHost() override { return nullptr; }
};

// The schedule's reference resource: every name it is asked for is the one node.
struct References : SO::IReferenceResource {
    // A test sets this to null to make the look-up of a valid model index fail.
    Node* node = nullptr;
    std::int32_t GetResourceCount(std::uint32_t) override { return 0; }
    std::int32_t GetReferenceCount() override { return 0; }
    ResourceNode* GetReference(std::int32_t) override { return nullptr; }
    ResourceNode* FindResource(std::uint32_t, const ::FixedName&) override { return node; }
    std::int32_t GetResources(ResourceNode**, std::int32_t, std::uint32_t, std::int32_t) override { return 0; }
    void AddReference(ResourceNode*, std::int32_t) override {}
    void RemoveReference(ResourceNode*) override {}
    void ClearReferences() override {}
    bool AddListener(SO::IReferenceResourceListener*) override { return false; }
    bool RemoveListener(SO::IReferenceResourceListener*) override { return false; }
};

// Serves the motion clip's look-ups with the same node, whatever the name or type. Aliases find
// nothing.
struct Resources : Pl::ICutResourceListener {
    Node* node = nullptr;
    void RequestResource(IClip*, IScheduleActor*, ResourceReference*, const std::uint32_t (&)[4]) override {}
    std::int32_t ReleaseResource(IClip*, IScheduleActor*, ResourceReference*, std::int32_t) override { return 0; }
    ResourceNode* FindResource(IClip*, IScheduleActor*, ResourceReference*, const ::FixedName&,
                               std::uint32_t) override {
        return node;
    }
    ResourceNode* FindResourceAlias(IClip*, IScheduleActor*, ResourceReference*, const ::FixedName&,
                                    std::uint32_t) override {
        return nullptr;
    }
    bool IsResourceReady(IClip*, IScheduleActor*, const ::FixedName&, std::uint32_t*, std::uint32_t) override {
        return true;
    }
};

// The layer is fixed at 2, so "play 2" and "stop 2" in the events show that the clip passes on the
// layer it was given by FindMotionLayer.
struct Motions : L::CutMotionListener {
    std::int32_t FindMotionLayer(IClip*, IScheduleActor*, ResourceNode*) override { return 2; }
    void PlayMotionChecked(IClip*, IScheduleActor*, std::int32_t layer, std::int32_t) override {
        if (gEvents) gEvents->push_back("play " + std::to_string(layer));
    }
    void StopMotion(IClip*, IScheduleActor*, std::int32_t layer) override {
        if (gEvents) gEvents->push_back("stop " + std::to_string(layer));
    }
};

// The three listeners start out null and are wired by SetUp; the rest of the interface comes from
// EmptyHolder.
class Holder : public cuttest::EmptyHolder {
public:
    Pl::ICutCharacterListener* characters = nullptr;
    Pl::ICutMotionListener* motions = nullptr;
    Pl::ICutResourceListener* resources = nullptr;
    Pl::ICutCharacterListener* GetCharacterListener() override { return characters; }
    Pl::ICutMotionListener* GetMotionListener() override { return motions; }
    Pl::ICutResourceListener* GetResourceListener() override { return resources; }
};

// A model actor record: name at 4, model resource index at 32.
Bytes ModelRecord(std::uint8_t type, const std::string& name, std::int32_t model) {
    Bytes b = cuttest::ActorRecord(type, 1, 0, Bytes(8, 0));
    // The name field holds 16 characters, bytes 4 to 19. A longer name is cut there and gets no
    // terminator.
    for (std::size_t i = 0; i < name.size() && i < 16; ++i) b[4 + i] = static_cast<std::uint8_t>(name[i]);
    cuttest::Put32(b, 32, static_cast<std::uint32_t>(model));
    return b;
}

// These values are positions in Build's actorTypes list, whose entries start with a position in
// its strings: kMap is 1, entry 1 is {1, 1}, and string 1 is "MapActor". Reordering either list
// means changing these too.
enum : std::uint8_t { kCharacter = 0, kMap = 1, kSound = 2, kLayout = 3 };
// Positions in Build's clipTypes, read the same way: kDelete is 2, entry 2 is {6, 1}, and string 6
// is "DeleteModelClip".
enum : std::uint8_t { kMotion = 0, kCreate = 1, kDelete = 2 };

class ModelActorsTest : public ::testing::Test {
protected:
    void SetUp() override {
        Pl::RegistModelActors(actors_, clips_);
        Pl::RegistLoadClips(clips_);
        // node_ holds one reference, so a count of 1 in the tests means that nothing else holds
        // the node.
        node_ = new (Eng::Memory::MakeTag("test")) Node;
        references_.node = node_.Get();
        resources_.node = node_.Get();
        holder_.characters = &characters_;
        holder_.motions = &motions_;
        holder_.resources = &resources_;
        // The callback is global to the process, so the previous one is kept for TearDown to put
        // back.
        saved_ = Eng::engineLogCallback;
        Eng::engineLogCallback = &Record;
        gLines = &lines_;
        gEvents = &events_;
    }
    void TearDown() override {
        // Destroying the scheduler can delete a model that an actor still holds. It happens while
        // gEvents is set and the world is alive, so that deletion is still recorded.
        scheduler_.reset();
        object_.reset();
        Eng::engineLogCallback = saved_;
        gLines = nullptr;
        gEvents = nullptr;
    }
    // Writes a schedule with one block and starts it, replacing what an earlier call in the same
    // test started. Returns null when the start fails, which is why callers assert on the result.
    S::Scheduler* Build(const std::vector<Bytes>& actors, const std::vector<Bytes>& clips = {},
                        std::int32_t length = 10 * F) {
        cuttest::ScheduleSpec s;
        s.strings = {"CharacterActor", "MapActor", "SoundActor", "LayoutActor", "MotionClip_", "CreateModelClip",
                     "DeleteModelClip"};
        s.actorTypes = {{0, 1}, {1, 1}, {2, 1}, {3, 1}};
        s.clipTypes = {{4, 1}, {5, 1}, {6, 1}};
        s.actors = actors;
        // Records name their resource by position here: 0 is the model, 1 the motion. Any other
        // index has no entry.
        s.resourceIds = {{"model_a", 0x6d6f64}, {"motion_a", 0x6d6f74}};
        cuttest::BlockSpec b;
        b.length = length;
        b.clips = clips;
        // One gid for each clip, counted up from 20, so three clips get 20, 21 and 22.
        for (std::size_t i = 0; i < clips.size(); ++i) s.clipGids.push_back(static_cast<std::uint32_t>(20 + i));
        s.blocks = {b};
        image_ = cuttest::WriteSchedule(s);
        if (!cuttest::StartSchedule(image_,
                                    cuttest::ScheduleSlots{binary_, actors_, clips_, scheduler_, object_},
                                    &holders_, [&](S::SchedulerFactory& factory) {
                                        // The reference resource answers the model look-up, and
                                        // the parameter carries the world in which the objects are
                                        // created.
                                        factory.SetReferenceResource(&references_);
                                        factory.SetSchedulerParameter(&parameter_);
                                    }))
            return nullptr;
        return scheduler_.get();
    }
    void Frames(int n) {
        for (int i = 0; i < n; ++i) scheduler_->Execute();
    }
    // The caller gives the text without its line break, which is added here. The log level is not
    // compared.
    int Count(const std::string& line) const {
        int n = 0;
        for (const auto& l : lines_) n += l.first == line + "\n";
        return n;
    }

    // Members that point at others come after them: parameter_ takes the address of world_, and
    // holders_ that of holder_.
    World world_;
    S::SchedulerParameter parameter_{&world_, nullptr};
    References references_;
    Resources resources_;
    Motions motions_;
    L::CutCharacterListener characters_;
    Holder holder_;
    S::ClipListenerHolderContainer holders_{&holder_};
    S::RegistClassFactory<S::IClip> clips_;
    S::ActorFactory actors_;
    Bytes image_;
    S::ScheduleBinary binary_;
    Eng::Dw::SceneGraph::ReferencePtr<Node> node_;
    std::unique_ptr<S::Scheduler> scheduler_;
    std::unique_ptr<P::CutSceneObject> object_;
    std::vector<std::pair<std::string, int>> lines_;
    std::vector<std::string> events_;
    Eng::EngineLogFunction saved_ = nullptr;
};

TEST_F(ModelActorsTest, CreateBuildsAHiddenNamedObjectOnceAndDeleteRemovesIt) {
    ASSERT_NE(Build({ModelRecord(kCharacter, "hero", 0)}), nullptr);
    S::IScheduleActor* actor = scheduler_->GetActor(0);
    ASSERT_NE(dynamic_cast<Pl::CharacterActor*>(actor), nullptr);
    // Starting the schedule makes no object; that waits for CreateModel.
    EXPECT_EQ(actor->GetIActor(), nullptr);
    ASSERT_TRUE(actor->CreateModel());
    auto* model = static_cast<Model*>(actor->GetIActor());
    ASSERT_NE(model, nullptr);
    EXPECT_EQ(model->name, "hero");
    EXPECT_EQ(model->model, node_.Get());
    // The fake starts out visible, so false proves that the actor hid the object when it made it.
    EXPECT_FALSE(model->visible);
    // One reference is node_'s own and the other was taken by creating the model. It must be given
    // back on deletion, which the count of 1 further down checks.
    EXPECT_EQ(node_->GetRefCount(), 2u);
    EXPECT_FALSE(actor->CreateModel());  // holds one already: nothing new
    EXPECT_EQ(world_.objects.made.size(), 1u);

    EXPECT_TRUE(actor->DeleteModel());
    EXPECT_EQ(actor->GetIActor(), nullptr);
    EXPECT_EQ(world_.objects.live, 0);
    EXPECT_EQ(node_->GetRefCount(), 1u);
    // Deleting with no model held returns false and logs one warning; the successful delete before
    // it logged none.
    EXPECT_FALSE(actor->DeleteModel());
    EXPECT_EQ(Count("[WARNING]生成されていないモデルの削除が呼ばれました。actor=hero"), 1);

    ASSERT_TRUE(actor->CreateModel());  // a fresh object
    EXPECT_EQ(world_.objects.made.size(), 2u);
    // The first object is still kept in made, so the new one cannot share its address and the
    // comparison is meaningful.
    EXPECT_EQ(actor->GetIActor(), world_.objects.made.back().get());
    scheduler_.reset();  // the actor deletes what it still holds
    EXPECT_EQ(world_.objects.live, 0);
    EXPECT_EQ(node_->GetRefCount(), 1u);
}

TEST_F(ModelActorsTest, AMissingModelResourceIsReported) {
    struct Case {
        std::int32_t index;
        bool found;
    };
    // Three ways to end without a resource: a negative index, a valid index whose look-up answers
    // null, and an index past the two resource ids. The last two cases differ in the node: for 7
    // the look-up would succeed if it were made.
    for (const Case& c : {Case{-1, true}, Case{0, false}, Case{7, true}}) {
        // Cleared for each case, so that the expected count of one warning belongs to this index
        // alone.
        lines_.clear();
        references_.node = c.found ? node_.Get() : nullptr;
        ASSERT_NE(Build({ModelRecord(kMap, "rock", c.index)}), nullptr);
        EXPECT_FALSE(scheduler_->GetActor(0)->CreateModel()) << c.index;
        EXPECT_EQ(Count("[WARNING]モデルのResourceが見つかりません。actor=rock"), 1) << c.index;
        EXPECT_EQ(scheduler_->GetActor(0)->GetIActor(), nullptr);
    }
}

TEST_F(ModelActorsTest, ModelClipsDriveTheActorThroughTheDefaultListener) {
    ASSERT_NE(Build({ModelRecord(kCharacter, "hero", 0)},
                    {cuttest::ClipRecord(kCreate, 0, 0, 0), cuttest::ClipRecord(kDelete, 0, 2 * F, 1)}),
              nullptr);
    // The create clip starts at 0 and has done its work by the end of the first frame.
    Frames(1);
    EXPECT_NE(scheduler_->GetActor(0)->GetIActor(), nullptr);
    // Four frames in all, which takes the schedule past the delete clip at 2 * F.
    Frames(3);
    EXPECT_EQ(scheduler_->GetActor(0)->GetIActor(), nullptr);
    EXPECT_EQ(events_, (std::vector<std::string>{"create hero", "destroy"}));
}

// Builds a motion clip record on actor 0. Its own fields are the end time at 0 and the motion's
// resource index at 4. The index argument must match the clip's place in the list given to Build.
Bytes MotionRecord(std::int16_t index, std::int32_t start, std::int32_t end, std::int32_t motion) {
    Bytes b(8, 0);
    cuttest::Put32(b, 0, static_cast<std::uint32_t>(end));
    cuttest::Put32(b, 4, static_cast<std::uint32_t>(motion));
    return cuttest::ClipRecord(kMotion, 0, start, index, b);
}

TEST_F(ModelActorsTest, DeletingTheModelStopsTheMotionAndEndsTheClipFirst) {
    ASSERT_NE(Build({ModelRecord(kCharacter, "hero", 0)},
                    {cuttest::ClipRecord(kCreate, 0, 0, 0), MotionRecord(1, F, 9 * F, 1),
                     cuttest::ClipRecord(kDelete, 0, 3 * F, 2)}),
              nullptr);
    // Enough to create the model at 0 and start the motion at F, so the clip already has its
    // layer.
    Frames(2);
    const auto* clip = static_cast<const Pl::MotionClip_*>(scheduler_->GetClip(1));
    EXPECT_EQ(clip->GetLayer(), 2);
    Frames(3);
    // The deletion at 3 * F marks the clip finished at once; its state changes to 4 in the frame
    // that follows.
    EXPECT_TRUE(clip->IsFinished());
    // The stop has to come before the destroy, because stopping a layer needs a model that still
    // exists.
    EXPECT_EQ(events_, (std::vector<std::string>{"create hero", "play 2", "stop 2", "destroy"}));
    Frames(1);
    EXPECT_EQ(clip->GetState(), 4);  // ended by the scheduler well before its own end
    EXPECT_EQ(static_cast<S::ActorBase*>(scheduler_->GetActor(0))->ListenerCount(), 0u);
}

TEST_F(ModelActorsTest, AMotionClipReleasedAtItsEndStopsItsLayerAndStopsListening) {
    ASSERT_NE(Build({ModelRecord(kCharacter, "hero", 0)},
                    {cuttest::ClipRecord(kCreate, 0, 0, 0), MotionRecord(1, 0, 2 * F, 1)}),
              nullptr);
    // Runs past the clip's end at 2 * F. No delete clip is in this schedule, so the model outlives
    // the motion and the missing "destroy" shows it.
    Frames(5);
    EXPECT_EQ(events_, (std::vector<std::string>{"create hero", "play 2", "stop 2"}));
    EXPECT_EQ(static_cast<S::ActorBase*>(scheduler_->GetActor(0))->ListenerCount(), 0u);
    scheduler_.reset();  // the model goes last and tells nobody
    EXPECT_EQ(events_.back(), "destroy");
}

TEST_F(ModelActorsTest, AScheduleDestroyedWhileItsMotionPlaysLeavesNoListenerBehind) {
    ASSERT_NE(Build({ModelRecord(kCharacter, "hero", 0)},
                    {cuttest::ClipRecord(kCreate, 0, 0, 0), MotionRecord(1, 0, 9 * F, 1)}),
              nullptr);
    Frames(2);
    // The clip lasts until 9 * F, so it is still registered with the actor when the scheduler is
    // destroyed below.
    EXPECT_EQ(static_cast<S::ActorBase*>(scheduler_->GetActor(0))->ListenerCount(), 1u);
    scheduler_.reset();  // clips go first; the model's deletion must not reach the clip
    // A last event other than "destroy" would mean that the deletion had called back into a clip
    // that was already gone.
    EXPECT_EQ(events_.back(), "destroy");
}

TEST_F(ModelActorsTest, ANegativeMotionIndexIsReportedAndEnds) {
    // No create clip is given, and the bad index still gets its own warning and ends the clip in
    // the first frame.
    ASSERT_NE(Build({ModelRecord(kCharacter, "hero", 0)}, {MotionRecord(0, 0, 9 * F, -3)}), nullptr);
    Frames(1);
    EXPECT_EQ(Count("[WARNING][MotionClip_] 不正Resourceです index=-3"), 1);
    EXPECT_EQ(scheduler_->GetClip(0)->GetState(), 4);
}

TEST_F(ModelActorsTest, SoundAndLayoutActorsAreThinKinds) {
    // A create clip aims at the sound actor and a delete clip at the layout actor. Neither may
    // touch the world, hence the empty event list at the end.
    ASSERT_NE(Build({cuttest::ActorRecord(kSound, 1), cuttest::ActorRecord(kLayout, 2)},
                    {cuttest::ClipRecord(kCreate, 0, 0, 0), cuttest::ClipRecord(kDelete, 1, 0, 1)}),
              nullptr);
    Frames(4);
    for (int i = 0; i < 2; ++i) {
        S::IScheduleActor* actor = scheduler_->GetActor(i);
        ASSERT_NE(actor, nullptr);
        EXPECT_EQ(actor->GetIActor(), nullptr);
        EXPECT_FALSE(actor->HasSceneActor());
    }
    EXPECT_NE(dynamic_cast<Pl::SoundActor*>(scheduler_->GetActor(0)), nullptr);
    EXPECT_NE(dynamic_cast<Pl::LayoutActor*>(scheduler_->GetActor(1)), nullptr);
    EXPECT_TRUE(events_.empty());
    // Neither of these two names is registered as an actor type, so a schedule cannot ask for
    // them.
    EXPECT_EQ(actors_.Find("ModelActor"), nullptr);
    EXPECT_EQ(actors_.Find("MotionActor"), nullptr);
}

}  // namespace
