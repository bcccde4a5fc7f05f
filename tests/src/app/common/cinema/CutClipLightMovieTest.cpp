// The game's lighting, actor-option and movie clips on schedules written by the fixture
// writer, run through the scheduler over a live scene: the renderer values and the SH
// override they hand the cinema services (and put back), the actor posts they make on a
// bound character, and the movie clips over a recording movie player.
#include <app/common/cinema/CinemaController.h>
#include <app/common/cinema/CinemaMovie.h>
#include <app/common/cinema/cutclip/CutClipLight.h>
#include <app/common/cinema/cutclip/CutClipRegistry.h>
#include <app/common/cinema/cutclip/CutClipVireoActionState.h>
#include <app/common/cinema/cutclip/CutClipVireoMovie.h>
#include <app/common/ds/Datasheet.h>
#include <app/common/ds/DatasheetRegistry.h>
#include <app/common/main/ScriptTaskIdServer.h>
#include <app/common/cinema/cutclip/CutClipVireoPlacement.h>
#include <app/common/scene/action/SceneActorParts.h>
#include <app/common/scene/api/SceneApi.h>
#include <app/common/scene/object/SceneObject.h>
#include <util/lib_sys/DelegateQueue.h>

#include <Kiva/Engine/Cut/CutScenePlayer/CutSceneObject.h>
#include <Kiva/Engine/Cut/Listeners/CutCharacterListener.h>
#include <Kiva/Engine/Cut/Listeners/CutBGListener.h>
#include <Kiva/Engine/Cut/Listeners/CutResourceListener.h>
#include <Kiva/Engine/Cut/Listeners/CutScheduleListener.h>
#include <Kiva/Engine/Cut/Plugins/IClipListenerHolder.h>
#include <Kiva/Engine/Cut/Scheduler/ClipListenerHolderContainer.h>
#include <Kiva/Engine/Cut/Scheduler/CutSceneResourceNode.h>
#include <Kiva/Engine/Memory/Alternative/ResourceHeaps.h>
#include <Kiva/Engine/Cut/Scheduler/Scheduler.h>
#include <Kiva/Engine/Fw/Framework/Movie/IPlayer.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "ClipScheduleFixture.h"
#include "../../../../kiva/memory/MovableTestSupport.h"
#include "../scene/SceneFixture.h"
#include <writers/ClipCurvesWriter.h>
#include <writers/GameClipWriter.h>
#include <KvqWriter.h>
#include <writers/ScheduleWriter.h>

namespace {

namespace Eng = ::Varn::Kiva::Engine;
namespace S = Eng::Cut::Scheduler;
namespace P = Eng::Cut::CutScenePlayer;
namespace Pl = Eng::Cut::Plugins;
namespace L = Eng::Cut::Listeners;
namespace cc = vireo::cinema::cutclip;
namespace movie = vireo::cinema::api;
using cliptest::F;
namespace Alt = Eng::Memory::Alternative;
namespace SG = Eng::Dw::SceneGraph;
using cuttest::Bytes;
using Eng::Fw::Framework::Movie::IFile;
using Eng::Fw::Framework::Movie::IPlayer;

// The renderer values and the rest the clips hand the services, as a journal and as state.
struct Services : vireo::cinema::CinemaServices {
    // Tests match entries as whole strings, so floats appear in the std::to_string form with six
    // decimals: a factor of 0.5 reads "baked 0.500000". Changing a format here breaks the Logged()
    // checks that spell it out.
    std::vector<std::string> log;
    std::int32_t labels = 0;
    std::int32_t openTextLabel(const char* text) override {
        log.push_back(std::string("label ") + text);
        // Ids count up from 1, so the first label a test opens is closed as "close 1". A test that
        // runs several schedules sets the counter back to 0 between them to keep that text valid.
        return ++labels;
    }
    void closeTextLabel(std::int32_t id, bool immediate) override {
        log.push_back("close " + std::to_string(id) + (immediate ? " at once" : ""));
    }
    float baked[3] = {1, 1, 1}, environment[3] = {1, 1, 1};
    // A start value that no clip in these tests writes, so reading 7.5 after a clip has run shows
    // that the earlier value was put back.
    float debug = 7.5f;
    // The pointer is compared with null and nothing more. The values are checked through shCopy,
    // so no test reads coefficients through a pointer whose clip may already be released.
    const float* sh = nullptr;
    float shCopy[28] = {};
    bool movies = true;
    float timeScale = 1.0f;
    float hours = -1.0f;  // negative: no world clock
    void setTimeLightScale(float scale) override {
        timeScale = scale;
        log.push_back("time scale " + std::to_string(scale));
    }
    bool worldTimeOfDay(float* out) override {
        // A negative hour reports that there is no clock and leaves the output untouched. A test
        // of an hour-driven clip must set hours first.
        if (hours < 0.0f) return false;
        *out = hours;
        return true;
    }
    std::uint32_t worldFlags = 0;
    vireo::DelegateQueue* queue = nullptr;
    // Only the first factor goes into the journal; the other two can be read from the array alone.
    void setBakedLightScale(float r, float g, float b) override {
        baked[0] = r, baked[1] = g, baked[2] = b;
        log.push_back("baked " + std::to_string(r));
    }
    void setEnvironmentLightScale(float r, float g, float b) override {
        environment[0] = r, environment[1] = g, environment[2] = b;
        log.push_back("environment " + std::to_string(r));
    }
    float lightDebugValue() override { return debug; }
    void setLightDebugValue(float value) override {
        debug = value;
        log.push_back("debug " + std::to_string(value));
    }
    void setShOverride(const float* coefficients) override {
        sh = coefficients;
        // A null pointer means the override is cleared. The copy then keeps the last coefficients,
        // so it says nothing about whether an override is still active.
        if (coefficients)
            for (int k = 0; k < 28; ++k) shCopy[k] = coefficients[k];
        log.push_back(coefficients ? "sh on" : "sh off");
    }
    bool moviePlaybackEnabled() override { return movies; }
    void resetSoundLayoutPending() override { log.push_back("layout reset"); }
    void setSoundLayoutFlag(std::uint32_t word) override { log.push_back("layout flag " + std::to_string(word)); }
    void setEffectHideMask(std::int32_t which, std::uint32_t mask) override {
        log.push_back("hide mask " + std::to_string(which) + " " + std::to_string(mask));
    }
    void setWorldDrawFlag(std::uint32_t flag, bool on) override {
        // Switching on sets the given bits and switching off clears just those, so other world
        // flags survive. The change is not journalled; tests read worldFlags itself.
        worldFlags = on ? worldFlags | flag : worldFlags & ~flag;
    }
    void callScriptFunction(const FixedName& f) override { log.push_back(std::string("script ") + f.c_str()); }
    vireo::DelegateQueue* mainQueue() override { return queue; }
};

// A movie player whose state the test steers.
struct Player : IPlayer {
    // One recorded Play() call. The bounds are in microseconds, and all ones marks a bound that is
    // not set.
    struct Open {
        std::uint32_t hash;
        bool loop;
        std::int32_t ranged;
        std::uint64_t start, end;
    };
    std::vector<Open> opens;
    std::vector<std::string> log;
    bool requested = false, ready = false, playing = false, busy = false;
    std::uint64_t time = 0;
    // Each 64-bit bound arrives as two 32-bit halves and is joined here: low 1001000 with high 0
    // gives 1001000, and two halves of all ones give ~0ull. The first hash word is the only one
    // kept.
    void Play(IFile*, std::uint32_t low, std::uint32_t, std::int32_t, bool loop, std::int32_t ranged,
              std::uint32_t startLow, std::uint32_t startHigh, std::uint32_t endLow, std::uint32_t endHigh) override {
        opens.push_back({low, loop, ranged, std::uint64_t(startHigh) << 32 | startLow,
                         std::uint64_t(endHigh) << 32 | endLow});
        // Opening leaves ready alone, so a clip that waits for the movie goes on waiting until the
        // test sets ready itself.
        requested = busy = true;
    }
    void Start() override {
        log.push_back("start");
        playing = true;
    }
    void SetPause(bool) override {}
    void Reset() override { log.push_back("reset"); }
    // Stopping drops the request but not busy. A clip that waits for the player to become idle is
    // therefore held until the test clears busy.
    void Stop() override {
        log.push_back("stop");
        requested = false;
    }
    void SetVolume(float) override {}
    bool IsBusy() override { return busy; }
    bool IsRequested() override { return requested; }
    bool IsReady() override { return ready; }
    bool IsPlaying() override { return playing; }
    bool HasFrame() override { return ready; }
    bool IsPaused() override { return false; }
    void Draw(Eng::Dw::RenderInterface::Surface*) override {}
    void Update() override {}
    std::uint32_t GetWidth() override { return 0; }
    std::uint32_t GetHeight() override { return 0; }
    std::uint64_t GetDuration() override { return 0; }
    std::uint64_t GetTime() override { return time; }
};

// The character listener answers a joint index per node name.
class Characters : public L::CutCharacterListener {
public:
    // The fixed answer 12 differs from node 0, which the physics follow clip uses when it names no
    // node, so a test can tell a looked-up joint from the default. The names are kept to show how
    // often the clip asks.
    std::int32_t GetJointIndex(IClip*, IScheduleActor*, const char* name) override {
        names.push_back(name ? name : "");
        return 12;
    }
    void SetVisible(IClip*, IScheduleActor* actor, bool visible) override {
        shown.push_back(std::to_string(actor->GetId()) + (visible ? " on" : " off"));
    }
    std::vector<std::string> names;
    std::vector<std::string> shown;
};

// The language filter admits the masks that hold bit 1 (the current language here).
class Resources : public L::CutResourceListener {
public:
    // The mask is recorded before the answer, so a test can also see that the filter was not asked
    // at all. Mask 6 (2 | 4) is admitted and mask 1 is refused.
    bool IsResourceReady(IClip*, IScheduleActor*, const ::FixedName&, std::uint32_t*, std::uint32_t mask) override {
        masks.push_back(mask);
        return (mask & 2u) != 0;
    }
    std::vector<std::uint32_t> masks;
};

// The schedule listener's placements of an actor.
class Schedules : public L::CutScheduleListener {
public:
    void SetScheduleOrigin(IClip*, IScheduleActor*, Scheduler*, const Eng::Math::Matrix44& matrix) override {
        origins.push_back(matrix);
    }
    std::vector<Eng::Math::Matrix44> origins;
};

// Hands out the listeners the tests observe and null for the other kinds. The four pointers are
// not owned and start as null; SetUp() points them at the fixture's members, and a test may null
// one to play a scene without that listener.
class Holder : public Pl::IClipListenerHolder {
public:
    Characters* characters = nullptr;
    Resources* resources = nullptr;
    Schedules* schedules = nullptr;
    L::CutBGListener* background = nullptr;
    Pl::ICutBGListener* GetBGListener() override { return background; }
    Pl::ICutCameraListener* GetCameraListener() override { return nullptr; }
    Pl::ICutDrawEnvListener* GetDrawEnvListener() override { return nullptr; }
    Pl::ICutEffectListener* GetEffectListener() override { return nullptr; }
    Pl::ICutLightListener* GetLightListener() override { return nullptr; }
    Pl::ICutPostEffectListener* GetPostEffectListener() override { return nullptr; }
    Pl::ICutScheduleListener* GetScheduleListener() override { return schedules; }
    Pl::ICutSoundListener* GetSoundListener() override { return nullptr; }
    Pl::ICutCharacterListener* GetCharacterListener() override { return characters; }
    Pl::ICutPackListener* GetPackListener() override { return nullptr; }
    Pl::ICutMotionListener* GetMotionListener() override { return nullptr; }
    Pl::ICutResourceListener* GetResourceListener() override { return resources; }
};

// Clip type names by string index; actor 0 is bound to a scene actor, actor 1 to nothing.
enum Type : std::uint8_t {
    // The values index kTypeNames and the schedule's clip type table alike, so a new type needs
    // its entry in both lists at the same position, before kTypeCount.
    kBaked,
    kEnvironment,
    kDebugValue,
    kSelectSH,
    kDebu,
    kFollow,
    kIrt,
    kOpen,
    kPlay,
    kEnd,
    kMode,
    kActionState,
    kTextLabel,
    kGlobalPos,
    kLightControl,
    kShaderParameter,
    kTypeCount
};
// Build() writes these names into the string table in this order, after the two actor names, and
// the clip factory finds each class by name. A name in the wrong position would make a record run
// as another clip type.
const char* const kTypeNames[kTypeCount] = {"BakedLightScaleClip", "EnvironmentLightScaleClip", "DebugValueClip",
                                            "SelectSHClip",        "DebuClip",                  "PhysicsFollowClip",
                                            "VireoIRTSetupClip",   "VireoOpenMovieClip",        "VireoPlayMovieClip",
                                            "VireoEndMovieClip",   "VireoMovieModeClip",        "VireoActionStateClip",
                                            "TextLabelClip",       "VireoSetGlobalPosClip",     "LightControlClip",
                                            "VireoSetShaderParamClip"};

// Each test describes its clips as records, has Build() write, load and start them as a schedule,
// steps it with Frames(), and then reads what reached the services, the player, the listeners or
// the posted scene calls. Resetting scheduler_ ends the schedule and releases its clips, which is
// how the tests check what is put back.
class LightMovieClipTest : public vireo::scene::test::SceneTest {
protected:
    void SetUp() override {
        SceneTest::SetUp();
        // The guard keeps this to one initialisation when an earlier test in the same process has
        // already done it.
        if (!vireo::main::scriptTaskIdsInitialised()) vireo::main::initScriptTaskIds(1);
        controller_ = std::make_unique<vireo::cinema::CinemaController>(&services_);
        vireo::cinema::setCinemaController(controller_.get());
        // The player, the mode and the mode option are reached through free functions and outlive
        // a fixture, so both ends of a test set them to a known state.
        movie::SetMoviePlayer(&player_);
        movie::SetMovieMode(0);
        movie::SetMovieModeOption(0);
        // The bound actor gets the handle of a real scene object, while the loose one keeps -1.
        // Clips thus meet an actor that exists in the schedule but has no character in the scene.
        bound_.link.handle = scene_->createObject(vireo::scene::kSceneObjectActor);
        unbound_.link.handle = -1;
        gBound = &bound_;
        gUnbound = &unbound_;
        // These names must equal strings 0 and 1 of the table that Build() writes, since the
        // schedule names its actor types through them.
        actors_.Regist("BoundActor", &S::CreateActor<BoundActor>);
        actors_.Regist("LooseActor", &S::CreateActor<LooseActor>);
        cc::registerGameClips(clips_);
        holder_.characters = &characters_;
        holder_.resources = &resources_;
        holder_.schedules = &schedules_;
        holder_.background = &background_;
        // Discards whatever the set-up itself posted, so that the first Posted() of a test holds
        // the clips' calls alone.
        takePosted();
    }
    void TearDown() override {
        // The scheduler goes first because its destruction releases the clips, and they still hand
        // values back through the controller and the movie functions. Clearing those globals
        // earlier would cut the clips off from their services while they are being released.
        scheduler_.reset();
        object_.reset();
        binary_.reset();
        node_.Reset();
        // The separate heap is withdrawn only after the node built from it has been dropped.
        Alt::SetResourceSeparateHeap(nullptr);
        movie::SetMoviePlayer(nullptr);
        movie::SetMovieMode(0);
        movie::SetMovieModeOption(0);
        vireo::cinema::setCinemaController(nullptr);
        controller_.reset();
        gBound = gUnbound = nullptr;
        SceneTest::TearDown();
    }
    // One block of `frames` frames; every clip type at `version` unless `versions` says otherwise.
    S::Scheduler* Build(const std::vector<Bytes>& clips, std::int32_t frames = 10, std::uint8_t version = 1,
                        const std::map<Type, std::uint8_t>& versions = {}) {
        // Any earlier schedule ends here, and the releases of its clips reach services_ and its
        // journal. A test that builds twice has to clear the log if entries from the first run
        // would satisfy its checks.
        scheduler_.reset();
        object_.reset();
        cuttest::ScheduleSpec s;
        // Strings 0 and 1 are the actor type names, so the name of clip type t sits at index 2 +
        // t. The clip type table below relies on this offset: kDebugValue is 2 and its name is
        // string 4.
        s.strings = {"BoundActor", "LooseActor"};
        for (const char* name : kTypeNames) s.strings.push_back(name);
        s.actorTypes = {{0, 1}, {1, 1}};
        // Actor index 0 is the bound actor with id 5 and index 1 the loose one with id 6. Extra
        // actors follow from index 2, so the indices used in the clip records stay valid.
        s.actors = {cuttest::ActorRecord(0, 5), cuttest::ActorRecord(1, 6)};
        s.actors.insert(s.actors.end(), extraActors_.begin(), extraActors_.end());
        s.clipTypes.clear();
        for (std::uint16_t t = 0; t < kTypeCount; ++t) {
            // An entry in versions overrides the common version for one clip type, which lets a
            // test change the revision of a single clip and leave the rest alone.
            const auto chosen = versions.find(static_cast<Type>(t));
            s.clipTypes.push_back({static_cast<std::uint16_t>(2 + t), chosen == versions.end() ? version : chosen->second});
        }
        cuttest::BlockSpec b;
        // Block length and clip times are in ticks, F to a frame; a clip record with start 2 * F
        // begins on the third executed frame.
        b.length = frames * F;
        b.clips = clips;
        s.blocks = {b};
        // The old schedule is closed before image_, the bytes it was opened from, is overwritten.
        cliptest::CloseSchedule(binary_, scheduler_, object_);
        image_ = cuttest::WriteSchedule(s);
        if (!curves_.empty()) {
            // Curves are carved out of the block of a schedule loaded as a resource node.
            s.extraResources = {{"@FCURVE", curves_}};
            image_ = cuttest::WriteSchedule(s);
            // The heap has to be in place before the node is created, because the node is what
            // carves the curves out of the loaded block.
            Alt::SetResourceSeparateHeap(heap_.Get());
            node_ = S::CutSceneResourceNode::CreateCopy(SG::Resource::MakeTypeCode("scb"), image_.data(),
                                                        std::uint32_t(image_.size()), "light");
            // A null result is the failure signal on both load paths. The tests stop on it with
            // ASSERT_NE, so that Frames() is not run on a null scheduler.
            if (!node_ || !node_->GetBinary()) return nullptr;
            S::SchedulerFactory factory(node_.Get(), actors_, clips_);
            scheduler_.reset(factory.Create(-1));
            if (!scheduler_) return nullptr;
            object_ = std::make_unique<P::CutSceneObject>(scheduler_.get());
            // This path makes the owning object by hand, whereas OpenSchedule() is given object_
            // to fill on the other one. Both must leave scheduler_ and object_ set.
            scheduler_->SetOwner(object_.get());
        } else if (!cliptest::OpenSchedule(image_, actors_, clips_, binary_, scheduler_, object_)) {
            return nullptr;
        }
        scheduler_->SetClipListenerHolders(&holders_);
        scheduler_->SetStatus(S::kPlaying);
        return scheduler_.get();
    }
    void Frames(int n) {
        // The first step runs frame 0, so after Frames(1) a clip that starts at F has not begun,
        // and after Frames(3) the frames 0 to 2 have run.
        for (int i = 0; i < n; ++i) scheduler_->Execute();
    }
    // The named actor calls and numbered commands posted since the last call.
    std::vector<std::string> Posted() {
        // Taking the posted calls also empties the record, so each call returns what came since
        // the previous one. A line is the command number, or the call name when the number is 0,
        // then the object and four values: "272 <handle> 77 0 0 0".
        std::vector<std::string> out;
        for (const vireo::scene::SceneApiCall& c : takePosted()) {
            std::string line = c.number ? std::to_string(c.number) : std::string(c.call);
            line += " " + std::to_string(c.object);
            for (int k = 0; k < 4; ++k) line += " " + std::to_string(c.values[k]);
            // The first real is appended only when it is not zero. Expected strings for calls
            // without a real therefore end after the fourth value.
            if (c.reals[0] != 0.0f) line += " " + std::to_string(c.reals[0]);
            out.push_back(line);
        }
        return out;
    }
    // Idle stances (command 133 on the scene's list 4) posted so far.
    std::size_t Stances() const {
        // The scene's list is read and not emptied, so the count covers the whole test. Callers
        // take it before and after a run and compare the difference.
        std::size_t n = 0;
        for (const auto& c : scene_->listedCommands(4)) n += c.id == 133 && c.arg(0) == bound_.link.handle;
        return n;
    }
    bool Logged(const std::string& line) const {
        for (const std::string& l : services_.log)
            if (l == line) return true;
        return false;
    }
    std::int32_t hero() const { return bound_.link.handle; }

    // The factory creates actors from the schedule's records and has no way to receive a fixture
    // member, so the scene link is handed over through a static pointer. The loose actor below
    // works the same way.
    class BoundActor final : public S::BaseActorImpl<S::CommonActorRecord> {
    public:
        using BaseActorImpl::BaseActorImpl;
        IActor* GetIActor() const override { return gBound; }
    };
    class LooseActor final : public S::BaseActorImpl<S::CommonActorRecord> {
    public:
        using BaseActorImpl::BaseActorImpl;
        IActor* GetIActor() const override { return gUnbound; }
    };
    // Set in SetUp() and cleared in TearDown(); an actor asked for its link outside that window
    // answers null.
    static inline cliptest::LinkedActor* gBound = nullptr;
    static inline cliptest::LinkedActor* gUnbound = nullptr;

    // Declared before the controller that holds a pointer to it, so it is destroyed after the
    // controller.
    Services services_;
    Player player_;
    std::unique_ptr<vireo::cinema::CinemaController> controller_;
    cliptest::LinkedActor bound_, unbound_;
    Characters characters_;
    // Actors after the bound and the loose one (type 1).
    std::vector<Bytes> extraActors_;
    Resources resources_;
    Schedules schedules_;
    L::CutBGListener background_;
    Holder holder_;
    // Holds the address of holder_, so the listeners that SetUp() assigns later are still the ones
    // the clips get.
    S::ClipListenerHolderContainer holders_{&holder_};
    S::RegistClassFactory<S::IClip> clips_;
    S::ActorFactory actors_;
    Bytes curves_;  // the schedule's "@FCURVE" table, none when empty
    // Declared before node_, so that the memory outlives the node created from it even without the
    // explicit reset in TearDown().
    memtest::SeparateHeap heap_{1 << 20};
    SG::ReferencePtr<S::CutSceneResourceNode> node_;
    Bytes image_;
    std::unique_ptr<S::ScheduleBinary> binary_;
    std::unique_ptr<S::Scheduler> scheduler_;
    std::unique_ptr<P::CutSceneObject> object_;
};

// ---- Light scales, debug value and SH override ----

TEST_F(LightMovieClipTest, LightScalesTintOnlyAtRevisionTwoAndReleaseResetsToOne) {
    struct Case {
        std::uint8_t revision;
        bool tints;
    };
    for (const Case c : {Case{1, false}, Case{2, true}, Case{3, false}}) {
        SCOPED_TRACE(c.revision);
        services_ = Services{};
        // The value 0.25 is neither a clip's factor nor 1, so finding 1 later proves that the
        // release wrote it. The release sets 1 and does not bring back the 0.25 it found.
        services_.baked[0] = services_.environment[0] = 0.25f;  // left by someone else
        ASSERT_NE(Build({cuttest::LightScaleClipRecord(kBaked, 0, 0, 0, 0.5f, 0.6f, 0.7f),
                         cuttest::LightScaleClipRecord(kEnvironment, 0, F, 1, 2.0f, 1.5f, 0.1f)},
                        4, 1, {{kBaked, c.revision}, {kEnvironment, c.revision}}),
                  nullptr);
        // Three frames cover both starts, 0 for the baked clip and F for the environment clip.
        Frames(3);
        // An immediate clip of another revision tints nothing and is released once it ends.
        EXPECT_FLOAT_EQ(services_.baked[0], c.tints ? 0.5f : 1.0f);
        EXPECT_FLOAT_EQ(services_.environment[0], c.tints ? 2.0f : 1.0f);
        // The journal catches a factor that was handed over and then undone, which the final state
        // alone would not show for revisions 1 and 3.
        EXPECT_EQ(Logged("baked 0.500000"), c.tints);
        EXPECT_EQ(Logged("environment 2.000000"), c.tints);
        if (c.tints) {
            EXPECT_FLOAT_EQ(services_.baked[2], 0.7f);
            EXPECT_FLOAT_EQ(services_.environment[1], 1.5f);
            // Resident: active past its start frame, until the schedule ends.
            EXPECT_EQ(scheduler_->GetClip(0)->GetState(), 2);
        }
        scheduler_.reset();  // the schedule ends: every clip is released
        for (int k = 0; k < 3; ++k) {
            EXPECT_FLOAT_EQ(services_.baked[k], 1.0f);
            EXPECT_FLOAT_EQ(services_.environment[k], 1.0f);
        }
    }
}

TEST_F(LightMovieClipTest, DebugValueConstantHoldsOverItsSpanAndThePreviousValueComesBack) {
    ASSERT_NE(Build({cuttest::DebugValueClipRecord(kDebugValue, 0, F, 3 * F, 0, 42.0f)}, 8), nullptr);
    // Only frame 0 has run and the clip starts at F, so the renderer still has its own value.
    Frames(1);
    EXPECT_FLOAT_EQ(services_.debug, 7.5f);
    Frames(2);
    EXPECT_FLOAT_EQ(services_.debug, 42.0f);
    // Eight frames have now run in all, well past the end of the span at 4 * F.
    Frames(5);
    scheduler_.reset();
    EXPECT_FLOAT_EQ(services_.debug, 7.5f);
    int writes = 0;
    // A prefix match that adds 1 for each write of 42; the later write that restores 7.5 is not
    // counted.
    for (const std::string& l : services_.log) writes += l.rfind("debug 42", 0) == 0;
    EXPECT_EQ(writes, 1);  // written once, not every frame
}

TEST_F(LightMovieClipTest, DebugValueCurveIndexOutsideTheResourcesIsReportedAndChangesNothing) {
    // The 1 selects the curve in place of the constant and the last field is its resource index.
    // As an unsigned 16-bit number -5 becomes 65536 - 5 = 65531, the index named in the message,
    // and this schedule has no curve table at all.
    ASSERT_NE(Build({cuttest::DebugValueClipRecord(kDebugValue, 0, 0, 3 * F, 0, 0.0f, 1,
                                                   static_cast<std::uint16_t>(-5))},
                    5),
              nullptr);
    Frames(5);
    EXPECT_FLOAT_EQ(services_.debug, 7.5f);
    EXPECT_NE(screenText().find("DebugValueClip: curve resource 65531 is not in the schedule"), std::string::npos);
    scheduler_.reset();
    EXPECT_FLOAT_EQ(services_.debug, 7.5f);
}

TEST_F(LightMovieClipTest, LightControlEvaluatesItsCurveAtTheWorldHourUntilTheScheduleEnds) {
    // Entry 0: "Root" tx = 2 x hour; entry 1: "Root" without tx.
    curves_ = cuttest::CurveTable({cuttest::WriteClipCurves({cuttest::CurveGroup{"Root", {{"tx", {0.0f, 2.0f}}}}}),
                                   cuttest::WriteClipCurves({cuttest::CurveGroup{"Root", {{"ty", {1.0f, 0.0f}}}}})});
    // The curve has constant 0 and slope 2, so hour 13.5 gives a scale of 27. Unlike the debug
    // value curve, it is read at the time of day and not at the elapsed frame.
    services_.hours = 13.5f;  // 13:30
    Bytes record = cuttest::GameClipRecord(kLightControl, 0, 0, 0, Bytes{0, 0, 0, 0});
    ASSERT_NE(Build({record}, 4), nullptr);
    Frames(3);
    EXPECT_FLOAT_EQ(services_.timeScale, 27.0f);
    // State 2 is the active state. The record has no length, yet the clip is still active after
    // three frames and gives the scale back only when the schedule ends.
    EXPECT_EQ(scheduler_->GetClip(0)->GetState(), 2);
    scheduler_.reset();
    EXPECT_FLOAT_EQ(services_.timeScale, 1.0f);
    struct Case {
        std::uint16_t entry;
        const char* report;
    };
    // Entry 1 exists but lacks the channel the clip reads, and entry 9 lies beyond the two-entry
    // table. Both must leave the scale at 1 and say why on the screen.
    for (const Case c : {Case{1, "has no \"Root\" track with a \"tx\" channel"}, Case{9, "curve resource 9 is not in"}}) {
        SCOPED_TRACE(c.entry);
        // The first run logged a scale of 27, which would defeat the check below that no such
        // value is written.
        services_.log.clear();
        Bytes fields(4, 0);
        // The first byte of the four-byte field carries the entry index, which is enough for the
        // values 1 and 9.
        fields[0] = static_cast<std::uint8_t>(c.entry);
        ASSERT_NE(Build({cuttest::GameClipRecord(kLightControl, 0, 0, 0, fields)}, 4), nullptr);
        Frames(3);
        EXPECT_FLOAT_EQ(services_.timeScale, 1.0f);
        EXPECT_FALSE(Logged("time scale 27.000000"));
        EXPECT_NE(screenText().find(c.report), std::string::npos);
    }
}

TEST_F(LightMovieClipTest, DebugValueCurveFollowsTheElapsedFrames) {
    // Constant 10 and slope 1 over frames: the first step reads frame 0 as 10, and after four
    // steps frame 3 reads 13.
    curves_ = cuttest::CurveTable({cuttest::WriteClipCurves({cuttest::CurveGroup{"Root", {{"tx", {10.0f, 1.0f}}}}})});
    ASSERT_NE(Build({cuttest::DebugValueClipRecord(kDebugValue, 0, 0, 6 * F, 0, 0.0f, 1, 0)}, 10), nullptr);
    Frames(1);
    EXPECT_FLOAT_EQ(services_.debug, 10.0f);  // frame 0 of the curve
    Frames(3);
    EXPECT_FLOAT_EQ(services_.debug, 13.0f);
    // Ten frames have run in all, so the span of six is over before the schedule is released.
    Frames(6);
    scheduler_.reset();
    EXPECT_FLOAT_EQ(services_.debug, 7.5f);
}

TEST_F(LightMovieClipTest, SelectShHandsItsCoefficientsOverAndOneReleaseClearsTheOverride) {
    float first[28], second[28];
    // The two sets agree only at index 0, so the checks can tell which clip's coefficients are in
    // force.
    for (int k = 0; k < 28; ++k) {
        first[k] = 0.5f * float(k);
        second[k] = -float(k);
    }
    ASSERT_NE(Build({cuttest::SelectSHClipRecord(kSelectSH, 0, 0, 0, first),
                     cuttest::SelectSHClipRecord(kSelectSH, 0, 2 * F, 1, second)},
                    6),
              nullptr);
    Frames(1);
    ASSERT_NE(services_.sh, nullptr);
    for (int k = 0; k < 28; ++k) EXPECT_FLOAT_EQ(services_.shCopy[k], first[k]);
    // The second clip starts at 2 * F and replaces the first one's coefficients, although the
    // first is still active.
    Frames(3);
    for (int k = 0; k < 28; ++k) EXPECT_FLOAT_EQ(services_.shCopy[k], second[k]);
    EXPECT_EQ(scheduler_->GetClip(0)->GetState(), 2);  // both resident
    scheduler_.reset();
    EXPECT_EQ(services_.sh, nullptr);
    // If the release of one clip handed the other's coefficients back, the journal would end with
    // "sh on".
    EXPECT_EQ(services_.log.back(), "sh off");
}

// ---- Actor options ----

TEST_F(LightMovieClipTest, DebuClipPostsItsValueOnTheBoundCharacterOnlyOnce) {
    // The same clip on both actors with different values: the single post must carry 77, from the
    // bound actor, and 78 must not appear.
    ASSERT_NE(Build({cuttest::DebuClipRecord(kDebu, 0, F, 0, 77), cuttest::DebuClipRecord(kDebu, 1, F, 1, 78)}, 4),
              nullptr);
    Frames(4);
    const std::vector<std::string> posted = Posted();
    ASSERT_EQ(posted.size(), 1u);
    EXPECT_EQ(posted[0], "272 " + std::to_string(hero()) + " 77 0 0 0");
}

TEST_F(LightMovieClipTest, IrtSetupSetsOptionsOverItsSpanAndPutsThemBackOnExit) {
    // Enable, set options, option bits 2 and 4 on.
    ASSERT_NE(Build({cuttest::IRTSetupClipRecord(kIrt, 0, 0, 2 * F, 0, 0x1 | 0x2 | 0x4 | 0x10),
                     cuttest::IRTSetupClipRecord(kIrt, 1, 0, 2 * F, 1, 0x3)},
                    6),
              nullptr);
    Frames(1);
    const std::string h = std::to_string(hero());
    EXPECT_EQ(Posted(), (std::vector<std::string>{"SetActorIrtEnable " + h + " 1 0 0 0",
                                                  "SetActorIrtOptions " + h + " 1 0 1 0"}));
    Frames(4);
    // The exit sets all three options to 1 and does not post the enable call again.
    EXPECT_EQ(Posted(), (std::vector<std::string>{"SetActorIrtOptions " + h + " 1 1 1 0"}));
}

TEST_F(LightMovieClipTest, IrtSetupWithoutTheOptionBitLeavesTheOptionsAlone) {
    // All three option bits are set (0x1C) but 0x2 is not, so neither the entry nor the exit may
    // post options.
    ASSERT_NE(Build({cuttest::IRTSetupClipRecord(kIrt, 0, 0, 2 * F, 0, 0x1 | 0x1C)}, 5), nullptr);
    Frames(5);
    EXPECT_EQ(Posted(), (std::vector<std::string>{"SetActorIrtEnable " + std::to_string(hero()) + " 1 0 0 0"}));
}

TEST_F(LightMovieClipTest, PhysicsFollowResolvesOnTheFirstUpdateAndFollowsFromTheSecond) {
    struct Case {
        std::int32_t name;
        std::int32_t node;
    };
    // Name -1 means no name: the clip uses node 0 and does not ask the character listener. Name 0
    // is looked up and gives joint 12.
    for (const Case c : {Case{-1, 0}, Case{0, 12}}) {
        SCOPED_TRACE(c.name);
        characters_.names.clear();
        ASSERT_NE(Build({cuttest::PhysicsFollowClipRecord(kFollow, 0, 0, 4 * F, 0, c.name, 0.5f)}, 8), nullptr);
        Frames(1);  // enter and first update: the node only
        EXPECT_TRUE(Posted().empty());
        Frames(1);
        const std::string follow =
            "SetActorPhysicsFollow " + std::to_string(hero()) + " " + std::to_string(c.node) + " 0 0 0 0.500000";
        EXPECT_EQ(Posted(), std::vector<std::string>{follow});
        // One name after two updates shows that the node is resolved once and then reused.
        EXPECT_EQ(characters_.names, c.name < 0 ? std::vector<std::string>{} : std::vector<std::string>{"model_a"});
        Frames(5);
        // One post was already taken above, so these three make four for the four-frame span,
        // although five more frames ran.
        EXPECT_EQ(Posted().size(), 3u);  // the rest of the four-frame span, then no more
    }
}

TEST_F(LightMovieClipTest, PhysicsFollowOfAnotherRevisionOrWithoutABoundCharacterDoesNothing) {
    // The actor is bound and the record is valid, so the type's revision 2 is the only reason left
    // for the clip to do nothing.
    ASSERT_NE(Build({cuttest::PhysicsFollowClipRecord(kFollow, 0, 0, 4 * F, 0, -1, 0.5f)}, 6, 1, {{kFollow, 2}}),
              nullptr);
    Frames(6);
    EXPECT_TRUE(Posted().empty());
    ASSERT_NE(Build({cuttest::PhysicsFollowClipRecord(kFollow, 1, 0, 4 * F, 0, -1, 0.5f)}, 6), nullptr);
    Frames(6);
    EXPECT_TRUE(Posted().empty());
    EXPECT_EQ(count(screenText(), "has no bound character"), 1u);  // once, not every frame
}

TEST_F(LightMovieClipTest, PhysicsFollowNameOutsideTheTableIsReportedAndSkipped) {
    ASSERT_NE(Build({cuttest::PhysicsFollowClipRecord(kFollow, 0, 0, 4 * F, 0, 40, 0.5f)}, 6), nullptr);
    Frames(6);
    EXPECT_TRUE(Posted().empty());
    // The index is checked before the lookup, so the listener is never asked for a name that does
    // not exist.
    EXPECT_TRUE(characters_.names.empty());
    EXPECT_EQ(count(screenText(), "outside the schedule's table"), 1u);
}

// ---- Action state ----

TEST(ActionStateTables, IndicesMapToTheirMotionAndActionIds) {
    using vireo::clip::actionStateActionId;
    using vireo::clip::actionStateMotionId;
    // The samples sit where the numbering changes: 14 is the last of the plain run (0x20000 + 14),
    // 15 jumps to 0x20100, and 21 as well as the largest index give 0x20003.
    const std::pair<std::uint32_t, std::int32_t> motions[] = {{0, 0x20000},  {14, 0x2000E}, {15, 0x20100},
                                                              {17, 0x20104}, {20, 0x20204}, {21, 0x20003},
                                                              {0xFFFFFFFFu, 0x20003}};
    for (const auto& m : motions) EXPECT_EQ(actionStateMotionId(m.first), m.second) << m.first;
    // Index 12 maps to the variant 0x9910B, so the plain ids after it lag the index by one: 13
    // gives 0x9900C and not 0x9900D.
    const std::pair<std::uint32_t, std::int32_t> actions[] = {{0, 0x99000},  {11, 0x9900B}, {12, 0x9910B},
                                                              {13, 0x9900C}, {18, 0x9910E}, {19, 0x99003}};
    for (const auto& a : actions) EXPECT_EQ(actionStateActionId(a.first), a.second) << a.first;
}

TEST_F(LightMovieClipTest, ActionStateKindsPostTheirSequences) {
    const std::string h = std::to_string(hero());
    // The recorded calls come first, then the scene's list in posting order; the idle stance
    // (133) goes to the scene's list 4, counted apart.
    const std::string locked = "SetObjectLocked " + h + " 1 0 0 0", parts = "SetActorPartsMask " + h + " 268435455 0 0 0";
    // The four commands shared by kinds 2 to 6. Their order is part of the check, since the posted
    // lists are compared element by element.
    const std::vector<std::string> halt = {"57 " + h + " 0 0 0 0", "54 " + h + " 127 0 0 0", "57 " + h + " 1 0 0 0",
                                           "141 " + h + " 0 0 0 0"};
    const std::string idle = "140 " + h + " 0 0 0 0", posture = "232 " + h + " 0 0 0 0", reset = "215 " + h + " 0 0 0 0";
    // Builds an expected list as the leading calls, the shared halt commands and then the kind's
    // own ending.
    const auto seq = [&](std::vector<std::string> calls, std::vector<std::string> tail) {
        calls.insert(calls.end(), halt.begin(), halt.end());
        calls.insert(calls.end(), tail.begin(), tail.end());
        return calls;
    };
    struct Case {
        std::uint8_t kind;
        std::uint32_t value;
        std::vector<std::string> posts;
        std::size_t stances;
    };
    // Kinds 0 and 1 turn the value into an id through the tables: 13 becomes action 0x9900C, which
    // is 626700, and 16 becomes motion 0x20103, which is 131331. The other kinds are run with
    // value 0, and kind 7 posts nothing.
    const Case cases[] = {
        {0, 13, {"145 " + h + " 626700 0 0 0"}, 0},  // 0x9900C
        {1, 16, {"140 " + h + " 131331 0 0 0"}, 0},  // 0x20103
        {2, 0, seq({locked}, {idle}), 0},
        {3, 0, seq({locked}, {posture, idle}), 1},  // not in an action: as kind 5
        {4, 0, seq({locked, parts}, {idle, reset}), 0},
        {5, 0, seq({locked}, {posture, idle}), 1},
        {6, 0, seq({locked}, {reset, posture, idle}), 1},
        {7, 0, {}, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(int(c.kind));
        ASSERT_NE(Build({cuttest::ActionStateClipRecord(kActionState, 0, 0, 0, c.kind, c.value)}, 3), nullptr);
        // Stances from the earlier kinds are still in the scene's list, so only the growth during
        // this run counts.
        const std::size_t before = Stances();
        Frames(3);
        EXPECT_EQ(Posted(), c.posts);
        EXPECT_EQ(Stances() - before, c.stances);
        EXPECT_NE(scheduler_->GetClip(0)->GetState(), 2);  // immediate
    }
}

TEST_F(LightMovieClipTest, ActionStateWithoutABoundCharacterDoesNothing) {
    // Kind 5 would post a whole sequence and a stance on the bound actor, so an empty list here
    // comes from the missing character.
    ASSERT_NE(Build({cuttest::ActionStateClipRecord(kActionState, 1, 0, 0, 5)}, 3), nullptr);
    Frames(3);
    EXPECT_TRUE(Posted().empty());
}

TEST_F(LightMovieClipTest, ActionStateKindThreeCutShortHoldsThreeFrames) {
    ASSERT_NE(Build({cuttest::ActionStateClipRecord(kActionState, 0, 0, 0, 3)}, 20), nullptr);
    // The cut is requested before the first frame, so the clip is entered in a schedule that is
    // already being skipped.
    scheduler_->RequestSkip();
    int held = 0;
    for (int i = 0; i < 10; ++i) {
        Frames(1);
        // The clip is looked up again in each frame and may be absent, hence the null test before
        // its state is read.
        if (scheduler_->GetClip(0) && scheduler_->GetClip(0)->GetState() == 2) ++held;
    }
    EXPECT_EQ(held, 3);
    const std::vector<std::string> posted = Posted();
    const std::string h = std::to_string(hero());
    // The parts mask and command 215 are what set this path apart: kind 3 posts neither of them
    // when it is played normally without a running action.
    EXPECT_NE(std::find(posted.begin(), posted.end(), "SetActorPartsMask " + h + " 268435455 0 0 0"), posted.end());
    EXPECT_NE(std::find(posted.begin(), posted.end(), "215 " + h + " 0 0 0 0"), posted.end());
}

TEST_F(LightMovieClipTest, ActionStateKindThreeInAnActionReleasesTheControllerAfterTenFramesAndEndsAfterTwenty) {
    vireo::scene::SceneActorActionController controller;
    controller.stateFlags = 1u << 2;  // still in its action
    vireo::scene::SceneActor* actor = scene_->findActor(hero());
    ASSERT_NE(actor, nullptr);
    // The scene actor now points at a local object. The pointer is cleared again below, before
    // that object goes out of scope and the scene is torn down.
    actor->actionController = &controller;
    ASSERT_NE(Build({cuttest::ActionStateClipRecord(kActionState, 0, 0, 0, 3)}, 40), nullptr);
    const std::string off = "ActorControllerOff " + std::to_string(hero()) + " 1 1 0 0 0.200000";
    int frameOff = -1, frameEnd = -1;
    const std::size_t before = Stances();
    for (int i = 1; i <= 30; ++i) {
        Frames(1);  // a manual frame step
        // Posted() empties the record in every frame, so i is the very step in which the call was
        // made.
        for (const std::string& p : Posted())
            if (p == off) frameOff = i;
        if (frameEnd < 0 && scheduler_->GetClip(0)->GetState() != 2) frameEnd = i;
    }
    actor->actionController = nullptr;
    // Step i sees i - 1 elapsed frames. More than 10 is first reached at step 12 with 11 elapsed,
    // and more than 20 at step 22 with 21 elapsed.
    EXPECT_EQ(frameOff, 12);  // the first update past 10 frames of elapsed time
    EXPECT_EQ(frameEnd, 22);
    EXPECT_EQ(Stances() - before, 1u);  // only at the end
}

// ---- Text label ----

TEST_F(LightMovieClipTest, TextLabelOpensItsScreenOverItsSpanUnlessItsLanguageIsMissing) {
    struct Case {
        std::uint8_t revision;
        std::uint32_t mask;
        bool shown;
    };
    // Revision 1 ignores the mask; revision 2 asks the filter unless the mask is 0.
    for (const Case c : {Case{1, 1, true}, Case{2, 0, true}, Case{2, 2 | 4, true}, Case{2, 1, false}}) {
        SCOPED_TRACE(testing::Message() << int(c.revision) << " " << c.mask);
        services_.log.clear();
        resources_.masks.clear();
        // The text fills its 32-byte field completely, so the clip has to bound it by the field
        // length; the journal must show exactly 32 characters.
        const std::string text(32, 'x');  // a full field, no terminator
        ASSERT_NE(Build({cuttest::TextLabelClipRecord(kTextLabel, 0, 0, 2 * F, 0, text, c.mask)}, 6, c.revision),
                  nullptr);
        Frames(1);
        EXPECT_EQ(Logged("label " + text), c.shown);
        // The filter is asked once at most, and not at all for revision 1 or for mask 0.
        EXPECT_EQ(resources_.masks.size(), c.revision >= 2 && c.mask != 0 ? 1u : 0u);
        Frames(5);
        // The entry carries no " at once", so the label is closed the ordinary way at the end of
        // its span. A label that was never opened is not closed either.
        EXPECT_EQ(Logged("close 1"), c.shown);
        services_.labels = 0;
    }
}

TEST_F(LightMovieClipTest, TextLabelRunsUnderTheFilterAndOpensNothingWhenCutShort) {
    ASSERT_NE(Build({cuttest::TextLabelClipRecord(kTextLabel, 0, 0, 2 * F, 0, "line"),
                     cuttest::DebuClipRecord(kDebu, 0, 0, 1, 5)},
                    6),
              nullptr);
    // The filter keeps the actor option clip from running but lets the text label through.
    scheduler_->SetClipFilter(0x1000);
    Frames(3);
    EXPECT_TRUE(Logged("label line"));
    EXPECT_TRUE(Posted().empty());  // the filtered clip sat out
    ASSERT_NE(Build({cuttest::TextLabelClipRecord(kTextLabel, 0, F, 3 * F, 0, "line")}, 6), nullptr);
    // The first schedule logged the same text, so the journal is emptied before the second one
    // runs.
    services_.log.clear();
    Frames(1);
    // The cut comes after frame 0, while the label starts at F, so the clip is reached only during
    // the skip.
    scheduler_->RequestSkip();
    Frames(4);
    EXPECT_FALSE(Logged("label line"));
}

// ---- Global position ----

TEST(GlobalPositionRow, PacksThreeSigned12BitIntegers) {
    using vireo::cinema::clip::decodeGlobalPosition;
    // The first word holds x in bits 0 to 11 and y in bits 12 to 23, and the second holds z in its
    // low 12 bits. The samples are -1 (0xFFF) and the two limits 2047 (0x7FF) and -2048 (0x800).
    const auto v = decodeGlobalPosition(0xFFFu | (0x7FFu << 12), 0x800u);
    EXPECT_EQ(v.x, -1.0f);
    EXPECT_EQ(v.y, 2047.0f);
    EXPECT_EQ(v.z, -2048.0f);
    EXPECT_EQ(v.w, 1.0f);
    const auto u = decodeGlobalPosition(0xFF000000u | 5u | (7u << 12), 0xFFFFF003u);  // high bits ignored
    EXPECT_EQ(u.x, 5.0f);
    EXPECT_EQ(u.y, 7.0f);
    EXPECT_EQ(u.z, 3.0f);
}

TEST_F(LightMovieClipTest, SetGlobalPosPlacesTheActorAtTheRowsPositionInModeOneOnly) {
    // The manager exists for this test alone and is destroyed at its end, after the last schedule
    // has gone.
    vireo::ds::DatasheetManager::createInstance();
    const vireo::ds::ResidentSchema* schema = vireo::ds::findResidentSchema("r_evnt_glbpos");
    ASSERT_NE(schema, nullptr);
    // Row "gate": x -1 (bits 0xFFF), y 3, z -2.
    const std::string text = "sheet r_evnt_glbpos\nversion " + std::to_string(schema->version) +
                             "\nfield iWord0\nfield iWord1\nrow gate " + std::to_string(0xFFFu | (3u << 12)) + " " +
                             std::to_string(0xFFEu) + "\n";
    vireo::pack::KvqSheet sheet;
    std::string error;
    ASSERT_TRUE(vireo::pack::parseKvqText(text, &sheet, &error)) << error;
    std::vector<std::uint8_t> bytes;
    ASSERT_TRUE(vireo::pack::buildKvq(sheet, false, &bytes, &error)) << error;
    struct Case {
        std::uint8_t mode;
        const char* row;
        bool placed;
    };
    for (const Case c : {Case{1, "gate", true}, Case{0, "gate", false}, Case{2, "gate", false},
                         Case{1, "nowhere", false}}) {
        SCOPED_TRACE(testing::Message() << int(c.mode) << " " << c.row);
        schedules_.origins.clear();
        ASSERT_NE(Build({cuttest::SetGlobalPosClipRecord(kGlobalPos, 0, 0, 0, c.mode, c.row)}, 2), nullptr);
        // True in the first case only. The clip is run once without its sheet, which must place
        // nothing, and then the sheet is added and stays for the remaining cases.
        if (!vireo::ds::DatasheetManager::instance()->find(FixedName::fromText("r_evnt_glbpos"))) {
            Frames(2);
            EXPECT_TRUE(schedules_.origins.empty());  // the sheet is not loaded yet
            auto* package = new std::uint8_t[bytes.size()];
            std::memcpy(package, bytes.data(), bytes.size());
            ASSERT_EQ(0, vireo::ds::DatasheetManager::instance()->addSheet(FixedName::fromText("r_evnt_glbpos"),
                                                                           FixedName{}, package,
                                                                           std::uint32_t(bytes.size()),
                                                                           schema->schema(), false));
            // The clip has already had its turn in the first schedule, so a new one is needed for
            // it to run with the sheet present.
            ASSERT_NE(Build({cuttest::SetGlobalPosClipRecord(kGlobalPos, 0, 0, 0, c.mode, c.row)}, 2), nullptr);
        }
        Frames(2);
        // Stops the case on a mismatch, so the code below does not index an empty list.
        ASSERT_EQ(schedules_.origins.size(), c.placed ? 1u : 0u);
        if (c.placed) {
            const auto& m = schedules_.origins[0];
            // The position is in the last row of the matrix. The check of the first row's x
            // further down shows that the scale is left at 1.
            EXPECT_EQ(m.row[3].x, -1.0f);
            EXPECT_EQ(m.row[3].y, 3.0f);
            EXPECT_EQ(m.row[3].z, -2.0f);
            EXPECT_EQ(m.row[0].x, 1.0f);
        }
    }
    // Without a BG listener the clip does nothing.
    holder_.background = nullptr;
    schedules_.origins.clear();
    // The same record placed the actor in the first case, so the missing listener is the only
    // difference.
    ASSERT_NE(Build({cuttest::SetGlobalPosClipRecord(kGlobalPos, 0, 0, 0, 1, "gate")}, 2), nullptr);
    Frames(2);
    EXPECT_TRUE(schedules_.origins.empty());
    scheduler_.reset();
    vireo::ds::DatasheetManager::destroyInstance();
}

// ---- Movies ----

TEST(MovieClipRange, FramesBecomeMicrosecondsAndAllOnesStaysOpen) {
    EXPECT_EQ(vireo::cinema::clip::movieFramesToMicroseconds(0), 0);
    EXPECT_EQ(vireo::cinema::clip::movieFramesToMicroseconds(30), 1001000);  // 30 frames: 1.001 s
    // One frame is 33366.67 microseconds and the fraction is dropped. All ones is not converted
    // but becomes -1, an open bound.
    EXPECT_EQ(vireo::cinema::clip::movieFramesToMicroseconds(1), 33366);
    EXPECT_EQ(vireo::cinema::clip::movieFramesToMicroseconds(0xFFFFFFFFu), -1);
    // The largest bound: 0xFFFFFFFE x 10010000000 / 300000 without overflow.
    EXPECT_EQ(vireo::cinema::clip::movieFramesToMicroseconds(0xFFFFFFFEu), 143308742043133LL);
}

TEST_F(LightMovieClipTest, OpenMovieNamesRangesAndWaitsUntilPrepared) {
    struct Case {
        const char* name;
        bool ranged;
        std::uint32_t start, end;
        const char* opened;
        std::int32_t rangeFlag;
        std::uint64_t startUs, endUs;
    };
    // "Empty" counts as no name, just like the empty string. A range is passed on when at least
    // one bound is set: 30 and 60 frames become 1001000 and 2002000, while two bounds of all ones
    // count as no range and give flag 0.
    const Case cases[] = {
        {"Empty", false, 0, 0, "", 0, ~0ull, ~0ull},
        {"", false, 0, 0, "", 0, ~0ull, ~0ull},
        {"op_movie", true, 30, 60, "op_movie", 1, 1001000, 2002000},
        {"op_movie", true, 0xFFFFFFFFu, 60, "op_movie", 1, ~0ull, 2002000},  // from the beginning
        {"op_movie", true, 0xFFFFFFFFu, 0xFFFFFFFFu, "op_movie", 0, ~0ull, ~0ull},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // A fresh player is not ready and has no recorded opens, so each case waits again and its
        // entry is at index 0.
        player_ = Player{};
        services_.log.clear();
        ASSERT_NE(Build({cuttest::OpenMovieClipRecord(kOpen, 0, 0, 0, c.name, false, c.ranged, c.start, c.end)}, 10),
                  nullptr);
        Frames(1);
        ASSERT_EQ(player_.opens.size(), 1u);
        EXPECT_EQ(player_.opens[0].hash, movie::MovieNameHash(c.opened));
        EXPECT_EQ(player_.opens[0].ranged, c.rangeFlag);
        EXPECT_EQ(player_.opens[0].start, c.startUs);
        EXPECT_EQ(player_.opens[0].end, c.endUs);
        EXPECT_TRUE(Logged("layout reset"));
        Frames(3);
        EXPECT_EQ(scheduler_->GetClip(0)->GetState(), 2);  // waiting for the movie
        player_.ready = true;
        Frames(1);
        EXPECT_NE(scheduler_->GetClip(0)->GetState(), 2);
        // Closes the movie this case opened, so that the next one does not start with it still
        // open.
        movie::CloseMovie();
    }
}

TEST_F(LightMovieClipTest, PlayMovieDrivesTheScheduleClockFromTheMoviePosition) {
    // The player is set up as if a movie had been opened and prepared, so the play clip can start
    // without an open clip before it.
    player_.requested = player_.ready = true;
    ASSERT_NE(Build({cuttest::MovieClipRecord(kPlay, 0, 0, 0)}, 100), nullptr);
    Frames(1);
    EXPECT_EQ(player_.log, std::vector<std::string>{"start"});
    EXPECT_TRUE(Logged("script _sys_cb_mv_bgn"));
    const std::int64_t entered = scheduler_->GetTimerTime();
    // The movie is 2 s in: the clock moves to 600,000 ticks past the enter time (3/10 tick per
    // microsecond), plus the frame step the clock takes anyway.
    player_.time = 2000000;
    // The clip sets the offset in the first frame and the clock takes it in the second. Two
    // seconds are 2000000 x 3 / 10 = 600000 ticks.
    Frames(2);
    EXPECT_EQ(scheduler_->GetTimerTime(), entered + 600000 + F);
    player_.time = 2100000;
    Frames(2);  // the clock takes the offset the frame after the clip sets it
    EXPECT_EQ(scheduler_->GetTimerTime(), entered + 630000 + F);
    EXPECT_EQ(scheduler_->GetClip(0)->GetState(), 2);
    player_.playing = false;  // the movie ends
    Frames(2);
    EXPECT_NE(scheduler_->GetClip(0)->GetState(), 2);
    EXPECT_TRUE(Logged("layout flag 1"));
}

TEST_F(LightMovieClipTest, PlayMovieInACutShortScheduleStartsPaused) {
    player_.requested = player_.ready = true;
    ASSERT_NE(Build({cuttest::MovieClipRecord(kPlay, 0, 0, 0)}, 10), nullptr);
    // With the cut requested before the first frame, the clip still enters and calls its begin
    // script but must not start the player.
    scheduler_->RequestSkip();
    Frames(1);
    EXPECT_TRUE(player_.log.empty());  // not started: kept paused
    EXPECT_TRUE(Logged("script _sys_cb_mv_bgn"));
}

TEST_F(LightMovieClipTest, EndMovieWithoutAnOpenMovieStillClosesAndEndsOnceIdle) {
    // Nothing is requested, so no movie is open, but the player is still busy and the clip has to
    // wait for it.
    player_.busy = true;
    ASSERT_NE(Build({cuttest::MovieClipRecord(kEnd, 0, 0, 0)}, 10), nullptr);
    Frames(2);
    EXPECT_EQ(player_.log, std::vector<std::string>{"stop"});  // closed, no end of a movie
    EXPECT_FALSE(Logged("script _sys_cb_mv_end"));
    EXPECT_EQ(scheduler_->GetClip(0)->GetState(), 2);
    player_.busy = false;
    Frames(1);
    EXPECT_NE(scheduler_->GetClip(0)->GetState(), 2);
}

TEST_F(LightMovieClipTest, MovieModeHidesTheWorldAndShowsItAgainUnlessTheValueIsSet) {
    // The last three fields are entering or leaving, the mode value and the option. The first clip
    // enters with option 1, and the second leaves at 2 * F with everything 0.
    ASSERT_NE(Build({cuttest::MovieModeClipRecord(kMode, 0, 0, 0, 1, 0, 1),
                     cuttest::MovieModeClipRecord(kMode, 0, 2 * F, 1, 0, 0, 0)},
                    5),
              nullptr);
    Frames(1);
    EXPECT_EQ(services_.worldFlags, 0x100u);
    EXPECT_NE(scene_->switchWord(0) & (1u << 6), 0u);
    EXPECT_TRUE(Logged("hide mask 1 167"));
    EXPECT_EQ(movie::GetMovieModeOption(), 1);
    std::vector<std::string> posted = Posted();
    EXPECT_NE(std::find(posted.begin(), posted.end(), "173 0 5 0 0 0"), posted.end());
    // Three frames have run in all, which includes frame 2 where the leaving clip starts. Each
    // setting made on entry must now be undone.
    Frames(2);
    EXPECT_EQ(services_.worldFlags, 0u);
    EXPECT_EQ(scene_->switchWord(0) & (1u << 6), 0u);
    EXPECT_TRUE(Logged("hide mask 1 0"));
    EXPECT_EQ(movie::GetMovieModeOption(), 0);
    posted = Posted();
    EXPECT_NE(std::find(posted.begin(), posted.end(), "173 1 5 0 0 0"), posted.end());
}

// Leaving movie mode shows the schedule's characters again: those with an id and record byte
// 3 clear; entering it and leaving with the value set show none.
TEST_F(LightMovieClipTest, LeavingMovieModeShowsTheSchedulesCharactersAgain) {
    // Three extra actors test the rule: id 7 has byte 3 set and is left out, id 0xFFFFFFFF counts
    // as no id and is left out, and id 8 qualifies. The fixture's own actors 5 and 6 qualify as
    // well.
    Bytes marked = cuttest::ActorRecord(1, 7);
    marked[3] = 1;
    extraActors_ = {marked, cuttest::ActorRecord(1, 0xFFFFFFFFu), cuttest::ActorRecord(1, 8)};
    ASSERT_NE(Build({cuttest::MovieModeClipRecord(kMode, 0, 0, 0, 1, 0, 1),
                     cuttest::MovieModeClipRecord(kMode, 0, 2 * F, 1, 0, 4, 0),
                     cuttest::MovieModeClipRecord(kMode, 0, 4 * F, 2, 0, 0, 0)},
                    6),
              nullptr);
    // Frames 0 to 2 cover the entering clip and the one that leaves with value 4. The clip that
    // leaves with value 0 starts at 4 * F and is reached by the next two frames.
    Frames(3);
    EXPECT_TRUE(characters_.shown.empty());  // entering, then leaving with value 4
    Frames(2);
    EXPECT_EQ(characters_.shown, (std::vector<std::string>{"5 on", "6 on", "8 on"}));
}

// The shader parameter reaches the bound character's scene object with both texts; a loose
// actor sets nothing, and a record cut inside its texts is reported and sets nothing.
TEST_F(LightMovieClipTest, ShaderParameterReachesTheBoundCharacterWithBothTexts) {
    struct Case {
        std::uint8_t actor;
        std::size_t cut;
        bool set;
        bool reported;
    };
    // The second number is how many bytes are cut from the end of the record. A single missing
    // byte is enough for the record to be reported and the parameter left unset.
    const Case cases[] = {{0, 0, true, false}, {1, 0, false, false}, {0, 1, false, true}, {0, 8, false, true}};
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.actor) + " cut " + std::to_string(c.cut));
        // Cases without a report check that the message is absent, so text from an earlier case
        // must not remain on the screen.
        vireo::testing::clearScreenMessages();
        ASSERT_NE(Build({cuttest::SetShaderParameterClipRecord(kShaderParameter, c.actor, 0, 0, 0.75f, "glow", "body",
                                                               c.cut)},
                        3),
                  nullptr);
        takePosted();
        Frames(2);
        std::vector<vireo::scene::SceneApiCall> set;
        // Filters by name, so other calls posted in these frames do not affect the count.
        for (const vireo::scene::SceneApiCall& call : takePosted())
            if (std::string(call.call) == "SetObjectShaderParameter") set.push_back(call);
        ASSERT_EQ(set.size(), c.set ? 1u : 0u);
        if (c.set) {
            EXPECT_EQ(set[0].object, bound_.link.handle);
            EXPECT_STREQ(set[0].name.c_str(), "glow");
            EXPECT_STREQ(set[0].text.c_str(), "body");
            EXPECT_EQ(set[0].reals[0], 0.75f);
        }
        EXPECT_EQ(screenText().find("ends inside its texts") != std::string::npos, c.reported);
    }
}

TEST_F(LightMovieClipTest, LeavingMovieModeWithItsValueSetKeepsTheWorldHidden) {
    // The world starts out hidden, as if movie mode had been entered earlier. A leaving clip with
    // value 3 stores that mode and must not clear the flag.
    services_.worldFlags = 0x100;
    ASSERT_NE(Build({cuttest::MovieModeClipRecord(kMode, 0, 0, 0, 0, 3, 0)}, 3), nullptr);
    Frames(1);
    EXPECT_EQ(movie::GetMovieMode(), 3);
    EXPECT_EQ(services_.worldFlags, 0x100u);
    EXPECT_FALSE(Logged("hide mask 1 0"));
}

TEST_F(LightMovieClipTest, MovieClipsDoNothingWithPlaybackSwitchedOff) {
    services_.movies = false;
    // The player is requested, ready and busy, so the clips would have something to act on if
    // playback were enabled.
    player_.requested = player_.ready = player_.busy = true;
    ASSERT_NE(Build({cuttest::OpenMovieClipRecord(kOpen, 0, 0, 0, "op_movie"), cuttest::MovieClipRecord(kPlay, 0, 0, 1),
                     cuttest::MovieClipRecord(kEnd, 0, 0, 2), cuttest::MovieModeClipRecord(kMode, 0, 0, 3, 1)},
                    4),
              nullptr);
    Frames(2);
    EXPECT_TRUE(player_.opens.empty());
    EXPECT_TRUE(player_.log.empty());
    // An empty journal means that not even the layout reset, the script calls or the hide masks
    // were sent.
    EXPECT_TRUE(services_.log.empty());
    EXPECT_EQ(services_.worldFlags, 0u);
    // None of the four may stay active. The open and end clips would otherwise wait for the player
    // and hold on here.
    for (int k = 0; k < 4; ++k) EXPECT_NE(scheduler_->GetClip(k)->GetState(), 2);
}

}  // namespace
