// The game's cutscene clips over the engine's scheduler: the registration table, the two-call
// factory, the lifecycle of immediate, span and resident clips, the camera mode of the camera
// clips and the show and hide clips, on schedules written by the schedule fixture writer.
#include <app/common/cinema/CinemaController.h>
#include <app/common/cinema/CutCameraListener.h>
#include <app/common/cinema/cutclip/VireoActionEffectClip.h>
#include <app/common/cinema/cutclip/CutClipCommon.h>
#include <app/common/cinema/cutclip/CutClipRegistry.h>
#include <app/common/cinema/cutclip/CutClipVireoCamera.h>
#include <app/common/cinema/cutclip/CutClipVireoDetectAnyKey.h>
#include <app/common/cinema/cutclip/CutClipVireoEffectTurnOff.h>
#include <app/common/cinema/cutclip/CutClipLight.h>
#include <app/common/cinema/cutclip/CutClipVireoFade.h>
#include <app/common/cinema/cutclip/CutClipVireoMotion.h>
#include <app/common/cinema/cutclip/CutClipVireoMovie.h>
#include <app/common/cinema/cutclip/CutClipVireoPlacement.h>
#include <app/common/cinema/cutclip/VireoIKTargetClip.h>
#include <app/common/cinema/cutclip/CutClipVireoParty.h>
#include <app/common/cinema/cutclip/CutClipVireoPlain.h>
#include <app/common/cinema/cutclip/CutClipVireoProxyActor.h>
#include <app/common/cinema/cutclip/CutClipVireoShowHide.h>
#include <app/common/cinema/cutclip/CutClipVireoSkip.h>
#include <app/common/cinema/cutclip/VireoFaceClips.h>
#include <app/common/cinema/cutclip/VireoPhysicsOnOffClip.h>
#include <app/common/field/FieldApiMarker.h>
#include <app/common/main/ScriptTaskIdServer.h>
#include <util/lib_sys/DebugLog.h>
#include <util/lib_sys/ScreenMessages.h>

#include <Kiva/Engine/Cut/CutScenePlayer/CutSceneObject.h>
#include <Kiva/Engine/Cut/CutScenePlayer/CutScenePlayer.h>
#include <Kiva/Engine/Cut/Listeners/CutCharacterListener.h>
#include <Kiva/Engine/Cut/Listeners/CutEffectListener.h>
#include <Kiva/Engine/Cut/Plugins/ActorClips.h>
#include <Kiva/Engine/Cut/Listeners/CutResourceListener.h>
#include <Kiva/Engine/Cut/Plugins/CameraClips.h>
#include <Kiva/Engine/Cut/Plugins/CameraResourceNode.h>
#include <Kiva/Engine/Common/ISceneObject/IWorld.h>
#include <Kiva/Engine/Memory/Alternative/ResourceHeaps.h>
#include <Kiva/Engine/Cut/Plugins/EffectClips.h>
#include <Kiva/Engine/Cut/Plugins/IClipListenerHolder.h>
#include <Kiva/Engine/Cut/Plugins/LightSchedulers.h>
#include <Kiva/Engine/Cut/Plugins/MotionClips.h>
#include <Kiva/Engine/Cut/Plugins/SoundClips.h>
#include <Kiva/Engine/Cut/Registry.h>
#include <Kiva/Engine/Cut/Scheduler/ClipListenerHolderContainer.h>
#include <Kiva/Engine/Cut/Scheduler/SchedulerFactory.h>
#include <Kiva/Engine/Memory/EngineLog.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "../../../../kiva/common/NullActor.h"
#include "../../../../kiva/memory/MovableTestSupport.h"
#include "../scene/SceneFixture.h"
#include "ClipListenerFixture.h"
#include "CameraContainerFixture.h"
#include <writers/CameraWriter.h>
#include <writers/GameClipWriter.h>
#include <writers/ScheduleWriter.h>

namespace {

namespace Eng = ::Varn::Kiva::Engine;
namespace S = Eng::Cut::Scheduler;
namespace Pl = Eng::Cut::Plugins;
namespace L = Eng::Cut::Listeners;
namespace P = Eng::Cut::CutScenePlayer;
namespace cc = vireo::cinema::cutclip;
using cuttest::Bytes;

// Length of one frame in schedule ticks. The fades turn ticks into milliseconds at 300 to 1, so 30
// frames are 300300 ticks or 1001 ms, 60 frames are 2002 ms, and 3 frames are 30030 ticks, whose
// 100.1 ms the fade test expects as 100.
constexpr std::int32_t F = 10010;

// The controller is an id server: the ids exist once for the whole run.
void InitialiseOnce() {
    // Both the fixtures and single tests come through here, so it has to bear repeated calls in
    // one process. The debug log is set up again on each call, while the task ids are made just
    // when the guard finds none.
    vireo::initDebugLog();
    if (!vireo::main::scriptTaskIdsInitialised()) vireo::main::initScriptTaskIds(1);
}

// Points at the running fixture's lines_ between SetUp and TearDown and is null otherwise. Record
// tests it first, so a log line that arrives outside a fixture is dropped instead of written into
// a vector that is gone.
std::vector<std::pair<std::string, int>>* gLines = nullptr;
// The engine's log callback is a plain function pointer and can carry no object, which is why the
// destination is a global. Text and level are copied into the vector, so nothing depends on how
// long the engine keeps its buffer.
int Record(const char* text, int level) {
    if (gLines) gLines->emplace_back(text, level);
    return 0;
}

// The cinema services the clips reach, writing each call to a journal.
struct Services : vireo::cinema::CinemaServices {
    // One journal for the services and, through pointers set in SetUp, for the character and
    // effect listeners too. Sharing it lets a test compare the order of calls across all three
    // with a single vector.
    std::vector<std::string> calls;
    void postCameraOverride(bool on) override { calls.push_back(on ? "override on" : "override off"); }
    void setAllBackgroundVisible(bool visible) override { calls.push_back(visible ? "bg show" : "bg hide"); }
    // Answers true for whatever name it gets, so a clip takes the object as found. A test that
    // expects no call therefore proves that the clip stopped before it asked.
    bool setBackgroundObjectVisible(const FixedName& name, bool visible) override {
        calls.push_back(std::string(visible ? "object show " : "object hide ") + name.c_str());
        return true;
    }
    bool setLayoutInstanceVisible(const FixedName& name, bool visible) override {
        calls.push_back(std::string(visible ? "layout show " : "layout hide ") + name.c_str());
        return true;
    }
    // The GUI's fade layers: each start is journaled; `fading` is what the layers answer.
    bool fading = false;
    // The question is journaled as well as the fades, under the word "fading?". Tests that count
    // fades match the prefix "fade ", which this text does not have, so the repeated polling of a
    // running clip does not disturb their counts.
    bool fadeActive(std::int32_t target) override {
        calls.push_back("fading? " + std::to_string(target));
        return fading;
    }
    // A direction of 0 is written as "out" and other values as "in". Target 1, direction 0, black,
    // 100 ms and curve 0 become "fade 1 out 0,0,0 100ms curve 0". to_string widens the colour
    // bytes to int, so they appear as numbers and not as characters.
    void layerFade(std::int32_t target, std::int32_t direction, std::uint8_t r, std::uint8_t g, std::uint8_t b,
                   std::int32_t time, std::int32_t curve) override {
        calls.push_back("fade " + std::to_string(target) + (direction ? " in " : " out ") + std::to_string(r) + "," +
                        std::to_string(g) + "," + std::to_string(b) + " " + std::to_string(time) + "ms curve " +
                        std::to_string(curve));
    }
    // Takes neither a colour nor a direction, so its text shows "in own colour" where layerFade
    // writes direction and colour. The two calls can thus be told apart in the journal.
    void layerOwnFade(std::int32_t target, std::int32_t time, std::int32_t curve) override {
        calls.push_back("fade " + std::to_string(target) + " in own colour " + std::to_string(time) + "ms curve " +
                        std::to_string(curve));
    }
    void resetScreenFades() override { calls.push_back("reset fades"); }
    // Main and zone states and the configuration's skip-cancel switch.
    std::int32_t main = -1, zone = -1;
    bool skipCancel = false;
    std::int32_t mainState() override { return main; }
    std::int32_t zoneState() override { return zone; }
    bool skipCancelEnabled() override { return skipCancel; }
    bool input = false;
    bool anyInput() override { return input; }
    void playResidentSound2d(const FixedName& name) override { calls.push_back(std::string("sound ") + name.c_str()); }
};

// Keeps the two listener entry points apart in the journal: plain visibility is "visible 0" or
// "visible 1", while the call that also covers attached things is "pause" or "resume". The suffix
// "with scheduler" appears just when the clip passed a scheduler that is not null.
class Characters : public L::CutCharacterListener {
public:
    // Must be set before a schedule runs, since the overrides use it without a check. SetUp aims
    // it at the journal of the services, which outlives this listener because it is declared
    // earlier in the fixture.
    std::vector<std::string>* calls = nullptr;
    void SetVisible(IClip*, IScheduleActor*, bool visible) override {
        calls->push_back(visible ? "visible 1" : "visible 0");
    }
    void SetVisibleWithAttached(IClip*, IScheduleActor*, Scheduler* scheduler, bool visible) override {
        calls->push_back(std::string(visible ? "resume" : "pause") + (scheduler ? " with scheduler" : ""));
    }
};

class Effects : public L::CutEffectListener {
public:
    std::vector<std::string>* calls = nullptr;
    void ShowEffect(IClip*, IScheduleActor*, IEffect*) override { calls->push_back("turn off"); }
};

using Holder = cliptest::ListenerHolder;

// The clip type names of the fixtures' schedules, by string index.
enum Type : std::uint8_t {
    kShowHide,
    kAllbg,
    kBgObject,
    kTargetMap,
    kCamera,
    kLocalCamera,
    kTurnOff,
    kFade,
    kAllClFade,
    kStopSkip,
    kParty,
    kAnyKey,
    kMiniGame,
    // Sizes the name array and bounds the loop in Build. An enumerator added above it without a
    // name would leave a null pointer at the end of kTypeNames.
    kTypeCount
};
const char* const kTypeNames[kTypeCount] = {"ShowHideClip",    "VireoAllbgShowHideClip",
                                            "VireoBgShowHideClip", "VireoTargetMapEffectShowHideClip",
                                            "CameraClip",      "LocalCameraClip",
                                            "EffectTurnOffClip",
                                            "VireoFadeClip",   "VireoAllClFadeClip",
                                            "StopSkipClip",    "VireoPartyClip",
                                            "VireoDetectAnyKeyClip", "VireoMiniGameClip"};

// Writes a four-byte head whose first byte is the entry count, then eight bytes per entry: the
// kind as 32 bits and the visible flag at offset 4. The single entry {0, 1} gives 12 bytes. The
// count is cut to one byte, so it is faithful up to 255 entries.
Bytes AllbgFields(const std::vector<std::pair<std::uint32_t, std::uint8_t>>& entries) {
    Bytes b(4, 0);
    b[0] = static_cast<std::uint8_t>(entries.size());
    for (const auto& e : entries) {
        Bytes entry(8, 0);
        cuttest::Put32(entry, 0, e.first);
        entry[4] = e.second;
        b.insert(b.end(), entry.begin(), entry.end());
    }
    return b;
}

// Mode 0 hides the named layout and mode 1 shows it. A restore value of 1 makes the clip do the
// opposite when it exits, and 0 leaves the layout as the clip set it.
struct LayoutEntry {
    const char* name;
    std::uint8_t mode, restore;
};
// Here the head is eight bytes, with the count again in the first, and an entry is 20: the name in
// a 16-byte field, then mode and restore, then zeros up to the full size. Three layouts make 8 +
// 60 = 68 bytes.
Bytes TargetMapFields(const std::vector<LayoutEntry>& entries) {
    Bytes b(8, 0);
    b[0] = static_cast<std::uint8_t>(entries.size());
    for (const LayoutEntry& e : entries) {
        Bytes entry;
        cuttest::AddText(entry, e.name, 16);
        entry.push_back(e.mode);
        entry.push_back(e.restore);
        entry.resize(20, 0);
        b.insert(b.end(), entry.begin(), entry.end());
    }
    return b;
}

Bytes CameraFields() {
    Bytes b(16, 0);  // end at 16 goes first; camera id 0, no bind
    return b;
}

// Runs clips through a real scheduler against journaling services. A test calls Build, advances
// with Frames and reads services_.calls, the clip's state or the log. Build replaces image_ and
// reopens binary_, so tests that loop over cases drop scheduler_ and then object_ before they
// build again.
class CutClipTest : public ::testing::Test {
protected:
    void SetUp() override {
        InitialiseOnce();
        controller_ = std::make_unique<vireo::cinema::CinemaController>(&services_);
        // The controller is also published globally, which is how clips created by the factory can
        // find it without being handed a pointer. TearDown withdraws it again.
        vireo::cinema::setCinemaController(controller_.get());
        characters_.calls = &services_.calls;
        effects_.calls = &services_.calls;
        holder_.characters = &characters_;
        holder_.effects = &effects_;
        // The order matters: the engine's clips go in first and the game's after them, so that a
        // name both sides use, such as CameraClip or ShowHideClip, ends up creating the game's
        // class.
        Pl::RegistActorClips(clips_);
        Pl::RegistCameraClips(clips_);
        cc::registerGameClips(clips_);
        // Put in by hand under the name that kTurnOff refers to, so the effect test runs the
        // game's turn-off clip.
        clips_.Regist("EffectTurnOffClip", &S::CreateClip<cc::VireoEffectTurnOffClip>);
        // The former callback is kept so that TearDown can put it back. From here on engine log
        // lines reach lines_, where Lines counts them.
        saved_ = Eng::engineLogCallback;
        Eng::engineLogCallback = &Record;
        gLines = &lines_;
        vireo::testing::clearScreenMessages();
    }
    void TearDown() override {
        // The scheduler is dropped first, while its owner object, the listeners and the controller
        // still exist for clips that end with it. Left to member destruction, object_ would go
        // before scheduler_, because it is declared later.
        scheduler_.reset();
        object_.reset();
        // The global pointer is cleared before the controller is destroyed, so at no moment does
        // it lead to a dead object.
        vireo::cinema::setCinemaController(nullptr);
        controller_.reset();
        Eng::engineLogCallback = saved_;
        gLines = nullptr;
        vireo::testing::clearScreenMessages();
    }
    // One block of `frames` frames; actor 0 a common actor, actor 1 an action actor.
    S::Scheduler* Build(const std::vector<Bytes>& clips, std::uint8_t version = 1, std::int32_t frames = 10) {
        cuttest::ScheduleSpec s;
        s.strings = {"CommonActor", "ActionActor"};
        for (const char* name : kTypeNames) s.strings.push_back(name);
        s.actorTypes = {{0, 1}, {1, 1}};
        s.actors = {cuttest::ActorRecord(0, 5), cuttest::ActorRecord(1, 6)};
        // Emptied first so that the position in the list equals the Type value; an entry already
        // there would shift each type that follows.
        s.clipTypes.clear();
        // Strings 0 and 1 are the actor types, so clip type t has its name at 2 + t; kFade, 7,
        // uses string 9. The version argument reaches all types except the two camera ones, which
        // stay at 2. The show and hide test uses it to run a background object clip at revision 2.
        for (std::uint16_t t = 0; t < kTypeCount; ++t)
            s.clipTypes.push_back({static_cast<std::uint16_t>(2 + t), t == kCamera || t == kLocalCamera ? 2 : version});
        cuttest::BlockSpec b;
        b.length = frames * F;
        b.clips = clips;
        s.blocks = {b};
        // The bytes are kept in a member because the binary is opened over a pointer to them, and
        // the scheduler goes on running after Build has returned.
        image_ = cuttest::WriteSchedule(s);
        cuttest::Bytes& image = image_;
        if (!binary_.Open(image.data(), image.size())) return nullptr;
        S::SchedulerFactory factory(&binary_, S::kFullSchedule, actors_, clips_);
        scheduler_.reset(factory.Create(-1));
        if (!scheduler_) return nullptr;
        object_ = std::make_unique<P::CutSceneObject>(scheduler_.get());
        // Owner and listener holders are attached before the status becomes playing, so the first
        // Execute already finds them. A clip at time 0 enters in that very call and reaches for
        // its listeners.
        scheduler_->SetOwner(object_.get());
        scheduler_->SetClipListenerHolders(&holders_);
        scheduler_->SetStatus(S::kPlaying);
        return scheduler_.get();
    }
    // One Execute is one frame, and the first one runs at time 0. A clip that starts at F
    // therefore enters in the second call, and Frames(4) covers the times 0, F, 2F and 3F.
    void Frames(int n) {
        for (int i = 0; i < n; ++i) scheduler_->Execute();
    }
    // Adds the comparison as 0 or 1, so a line that holds the text twice still counts once.
    // Matching on a part of the line lets tests leave out the rest of the message.
    int Lines(const std::string& text) const {
        int n = 0;
        for (const auto& line : lines_) n += line.first.find(text) != std::string::npos;
        return n;
    }
    // Does the same for on-screen messages. Rows that yield no message are passed over, and SetUp
    // clears the rows so that reports from an earlier test are not counted.
    int Reports(const std::string& text) const {
        int n = 0;
        for (std::int32_t row = 0; row < vireo::screenMessageRowCount(); ++row) {
            vireo::ScreenMessage m{};
            if (vireo::getScreenMessage(row, &m) && std::strstr(m.text, text.c_str())) ++n;
        }
        return n;
    }

    // Declared first and so destroyed last: the controller holds a pointer to it, and both
    // listeners write into its journal.
    Services services_;
    std::unique_ptr<vireo::cinema::CinemaController> controller_;
    Characters characters_;
    Effects effects_;
    Holder holder_;
    S::ClipListenerHolderContainer holders_{&holder_};
    S::RegistClassFactory<S::IClip> clips_;
    S::ActorFactory actors_;
    Bytes image_;
    S::ScheduleBinary binary_;
    std::unique_ptr<S::Scheduler> scheduler_;
    std::unique_ptr<P::CutSceneObject> object_;
    std::vector<std::pair<std::string, int>> lines_;
    Eng::EngineLogFunction saved_ = nullptr;
};

// ---- registration

TEST(GameClipRegistry, TableHoldsEveryNameOnceWithTwelveEngineReplacements) {
    std::set<std::string> names;
    std::set<std::string> replaced;
    for (const cc::GameClipClass& row : cc::gameClipClasses()) {
        // insert reports false in second when the name was there already, so a duplicate row fails
        // with its own name in the message. The size check below would show just that the total is
        // off.
        EXPECT_TRUE(names.insert(row.name).second) << row.name;
        if (row.replacesEngine) replaced.insert(row.name);
    }
    EXPECT_EQ(names.size(), 65u);
    EXPECT_EQ(replaced, (std::set<std::string>{"TextLabelClip", "CameraClip", "LocalCameraClip", "BindActorClip",
                                               "UnbindActorClip", "ShowHideClip", "MovePosClip", "StopSkipClip",
                                               "IKTargetClip", "MotionClip", "ActionClip", "PhysicsResetClip"}));
    // The registered name has a capital L in the middle, although the class it creates is
    // VireoScreenEnvBlendClip. Lookup goes by exact letters, so tidying the spelling in the table
    // would leave schedules that use this name without a clip.
    EXPECT_TRUE(names.count("VireoScreenEnvBLendClip"));
    EXPECT_FALSE(names.count("VireoScreenEnvBlendClip"));
}

TEST(GameClipRegistry, EngineNamesWithAGameClassCreateItAndOthersKeepTheEngineClass) {
    S::RegistClassFactory<S::IClip> clips;
    Pl::RegistActorClips(clips);
    Pl::RegistCameraClips(clips);
    Pl::RegistMotionClips(clips);
    Pl::RegistSoundClips(clips);
    // Taken before the game's clips go in. Afterwards 59 registrations have raised the count by
    // 50, which leaves 9 that took over a name the four engine groups had already put there.
    const std::size_t engineCount = clips.Count();
    EXPECT_EQ(cc::registerGameClips(clips), 59);
    struct Case {
        const char* name;
        // Holds the creating function. CreateClip is a template with one instance per clip class,
        // so comparing function addresses tells which class a name would create, without building
        // a clip.
        Eng::Cut::ClipCreate expected;
    };
    const Case cases[] = {
        {"CameraClip", &S::CreateClip<cc::VireoCameraClip>},
        {"LocalCameraClip", &S::CreateClip<cc::VireoLocalCameraClip>},
        {"ShowHideClip", &S::CreateClip<cc::VireoShowHideClip>},
        {"BindActorClip", &S::CreateClip<cc::VireoProxyActorBindClip>},
        {"UnbindActorClip", &S::CreateClip<cc::VireoProxyActorUnBindClip>},
        {"VireoAllbgShowHideClip", &S::CreateClip<cc::VireoAllbgShowHideClip>},
        {"VireoTargetMapEffectShowHideClip", &S::CreateClip<cc::VireoTargetMapEffectShowHideClip>},
        {"VireoBgShowHideClip", &S::CreateClip<cc::VireoBgShowHideClip>},
        {"VireoFadeClip", &S::CreateClip<vireo::clip::VireoFadeClip>},
        {"VireoAllClFadeClip", &S::CreateClip<vireo::clip::VireoAllClFadeClip>},
        {"StopSkipClip", &S::CreateClip<cc::VireoCancelSkipClip>},
        {"IKTargetClip", &S::CreateClip<cc::VireoIKTargetClip>},
        {"VireoPartyClip", &S::CreateClip<cc::VireoPartyClip>},
        {"VireoPartyInfoClip", &S::CreateClip<cc::VireoPartyInfoClip>},
        {"VireoSetShaderParamClip", &S::CreateClip<vireo::clip::VireoSetShaderParameterClip>},
        {"VireoDetectAnyKeyClip", &S::CreateClip<vireo::cinema::clip::VireoDetectAnyKeyClip>},
        // An engine name the table does not name keeps its class.
        {"MovePosClip", &S::CreateClip<cc::VireoMovePosClip>},
        {"SEClip", &S::CreateClip<Pl::SEClip>},
        // Game names of classes still to come are not registered.
        {"VireoScreenEnvBLendClip", &S::CreateClip<vireo::cinema::clip::VireoScreenEnvBlendClip>},
        {"VireoMiniGameClip", &S::CreateClip<vireo::cinema::clip::VireoMiniGameClip>},
        {"VireoCaptureClip", &S::CreateClip<vireo::cinema::clip::VireoCaptureClip>},
        {"VireoPhysicsOnOffClip", &S::CreateClip<vireo::cinema::clip::VireoPhysicsOnOffClipCinema>},
        {"VireoWindClip", &S::CreateClip<vireo::cinema::clip::VireoWindClip>},
        {"VireoBonePhysicsNoiseGeneratorClip", &S::CreateClip<vireo::clip::VireoBonePhysicsNoiseGeneratorClip>},
        {"VireoFacialEmoteClip", &S::CreateClip<vireo::clip::VireoFacialEmoteClipCinema>},
        {"VireoLookAtClip", &S::CreateClip<vireo::cinema::clip::VireoLookAtClip>},
        {"VireoActionEffectClip", &S::CreateClip<vireo::cinema::clip::VireoActionEffectClip>},
        {"BakedLightScaleClip", &S::CreateClip<cc::BakedLightScaleClip>},
        {"MotionClip", &S::CreateClip<cc::VireoMotionClip>},
        {"ActionClip", &S::CreateClip<cc::VireoActionClip>},
        {"SelectSHClip", &S::CreateClip<cc::SelectSHClip>},
        {"VireoIRTSetupClip", &S::CreateClip<vireo::clip::VireoIRTSetupClip>},
        {"VireoOpenMovieClip", &S::CreateClip<vireo::cinema::clip::VireoOpenMovieClip>},
        {"VireoMovieModeClip", &S::CreateClip<vireo::cinema::clip::VireoMovieModeClip>},
        {"LightControlClip", &S::CreateClip<cc::LightControlClip>},
        {"VireoTransCorrectClip", &S::CreateClip<vireo::clip::VireoTransCorrectClip>},
        {"VireoScreenEnvBlendClip", nullptr},
    };
    // A name nobody registered is found as null, which is what the last row expects for the
    // spelling with a small l.
    for (const Case& c : cases) EXPECT_EQ(clips.Find(c.name), c.expected) << c.name;
    EXPECT_NE(clips.Find("VireoActionPropClip"), nullptr) << "created once the action clips give its class";
    EXPECT_EQ(clips.Count(), engineCount + 50);  // fifty names are new here, nine replace
}

TEST(GameClipRegistry, ControllerInitialiseRegistersInThePlayerOnce) {
    namespace CP = Eng::Cut::CutScenePlayer;
    CP::CutScenePlayer* player = CP::CutScenePlayer::GetInstance();
    ASSERT_NE(player, nullptr);
    // Takes the name out first, so that finding it after onInitialize can be credited to that call
    // and not to something the shared player held before.
    player->GetClipFactory().Remove("VireoAllbgShowHideClip");
    InitialiseOnce();
    vireo::cinema::CinemaController controller;
    controller.onInitialize();
    EXPECT_EQ(player->GetClipFactory().Find("VireoAllbgShowHideClip"),
              &S::CreateClip<cc::VireoAllbgShowHideClip>);
    // With the name removed again, a second onInitialize that registered once more would bring it
    // back. Its absence afterwards shows that the call did nothing.
    player->GetClipFactory().Remove("VireoAllbgShowHideClip");
    controller.onInitialize();  // registers once per run
    EXPECT_EQ(player->GetClipFactory().Find("VireoAllbgShowHideClip"), nullptr);
    // The player is one instance for the whole process, so it is destroyed here rather than left
    // with a changed clip table for later tests.
    CP::CutScenePlayer::DestroyInstance();
}

// ---- the two-call factory

TEST(GameClipFactory, SizingAnswersTheRoundedSizeAndConstructionUsesExactlyTheBlock) {
    // The create function has two uses. With a null arena and a size pointer it writes the rounded
    // size and returns null; with an arena and no size pointer it builds the clip inside the
    // arena. The loop below adds up the first kind of answer, and the second kind must then use
    // precisely that sum.
    S::RegistClassFactory<S::IClip> clips;
    cc::registerGameClips(clips);
    const S::TypeEntry type{};
    // The fourth number of the game records and the fifth of the camera's span record is the clip
    // index, rising from 0 to 4. Reading it back later shows that each clip was built from its own
    // record.
    const std::vector<std::pair<const char*, Bytes>> records = {
        {"VireoAllbgShowHideClip", cuttest::GameClipRecord(0, 0, 0, 0, AllbgFields({{0, 0}}))},
        {"VireoTargetMapEffectShowHideClip", cuttest::GameClipRecord(0, 0, 0, 1, TargetMapFields({{"a", 0, 1}}))},
        {"VireoBgShowHideClip", cuttest::GameClipRecord(0, 0, 0, 2, Bytes(4, 0))},
        {"ShowHideClip", cuttest::GameClipRecord(0, 0, 0, 3, Bytes(4, 0))},
        {"CameraClip", cuttest::SpanClipRecord(0, 0, 0, F, 4, Bytes(16, 0))},
    };
    const std::uint32_t expected[] = {
        S::ArenaSize(sizeof(cc::VireoAllbgShowHideClip)), S::ArenaSize(sizeof(cc::VireoTargetMapEffectShowHideClip)),
        S::ArenaSize(sizeof(cc::VireoBgShowHideClip)), S::ArenaSize(sizeof(cc::VireoShowHideClip)),
        S::ArenaSize(sizeof(cc::VireoCameraClip))};
    std::uint32_t total = 0;
    for (std::size_t k = 0; k < records.size(); ++k) {
        std::uint32_t size = 0;
        Eng::Cut::ClipCreate create = clips.Find(records[k].first);
        ASSERT_NE(create, nullptr);
        EXPECT_EQ(create(records[k].second.data(), type, nullptr, &size), nullptr);
        EXPECT_EQ(size, expected[k]) << records[k].first;
        total += size;
    }
    // The block is 64 bytes longer than the arena is told, and filled with 0xCD. A clip that wrote
    // straight past the sum of the sizes would change the first of those extra bytes, which is
    // checked at the end.
    std::vector<std::uint8_t> block(total + 64, 0xCD);
    S::ScheduleArena arena{total, block.data(), block.data()};
    std::vector<S::ClipBase*> made;
    for (const auto& r : records) made.push_back(clips.Find(r.first)(r.second.data(), type, &arena, nullptr));
    EXPECT_EQ(arena.Used(), total);
    for (S::ClipBase* clip : made) {
        ASSERT_NE(clip, nullptr);
        EXPECT_EQ(clip->GetState(), 0);
    }
    for (std::size_t k = 0; k < made.size(); ++k)
        EXPECT_EQ(made[k]->GetClipIndex(), static_cast<std::int16_t>(k));
    // The clips were built inside the vector's memory, so they are destroyed in place. Deleting
    // them would try to free addresses that were not allocated on their own.
    for (S::ClipBase* clip : made) clip->~ClipBase();
    EXPECT_EQ(block[total], 0xCD);  // nothing past the block

    // An arena without room makes construction return null and leaves the used count at 0, so a
    // failed clip takes nothing from the block.
    S::ScheduleArena none{};
    EXPECT_EQ(clips.Find("VireoBgShowHideClip")(records[2].second.data(), type, &none, nullptr), nullptr);
    EXPECT_EQ(none.Used(), 0u);
}

TEST(GameClipFactory, RecordsShorterThanTheirLayoutAreMisfits) {
    S::RegistClassFactory<S::IClip> clips;
    cc::registerGameClips(clips);
    struct Case {
        const char* name;
        Bytes record;
        bool fits;
    };
    // Fields begin at byte 16 of a record, so record[16] is the entry count. Three entries would
    // need 4 + 24 = 28 field bytes, while this record has 12.
    Bytes allbgThree = cuttest::GameClipRecord(0, 0, 0, 0, AllbgFields({{0, 0}}));
    allbgThree[16] = 3;  // counts three entries, holds one
    // All 21 entries are really present, 4 + 168 = 172 field bytes, and still the record must be
    // refused: the count itself is more than the clip accepts, whatever the record's length.
    Bytes allbgMany = cuttest::GameClipRecord(0, 0, 0, 0, AllbgFields(std::vector<std::pair<std::uint32_t, std::uint8_t>>(21, {0, 0})));
    Bytes allbgNegative = cuttest::GameClipRecord(0, 0, 0, 0, AllbgFields({{0, 0}}));
    // The count byte 0xFF is expected to fit although just one entry follows. Read as 255 it would
    // need 2044 field bytes; as a signed byte it is -1 and asks for no entries.
    allbgNegative[16] = 0xFF;
    Bytes targetTwo = cuttest::GameClipRecord(0, 0, 0, 0, TargetMapFields({{"a", 0, 0}}));
    targetTwo[16] = 2;
    // The rows with bare heads show that a count of 0 is no excuse for a short record: 4 zero
    // bytes for the background clip and 8 for the layout clip are refused, since the layout takes
    // in a first entry. For the camera clip 8 field bytes are too few, where 16 passed the sizing
    // test above.
    const Case cases[] = {
        {"VireoAllbgShowHideClip", cuttest::GameClipRecord(0, 0, 0, 0, AllbgFields({{0, 0}})), true},
        {"VireoAllbgShowHideClip", allbgThree, false},
        {"VireoAllbgShowHideClip", allbgMany, false},
        {"VireoAllbgShowHideClip", allbgNegative, true},
        {"VireoAllbgShowHideClip", cuttest::GameClipRecord(0, 0, 0, 0, Bytes(4, 0)), false},
        {"VireoTargetMapEffectShowHideClip", targetTwo, false},
        {"VireoTargetMapEffectShowHideClip", cuttest::GameClipRecord(0, 0, 0, 0, Bytes(8, 0)), false},
        {"VireoBgShowHideClip", cuttest::GameClipRecord(0, 0, 0, 0, Bytes(2, 0)), false},
        {"ShowHideClip", cuttest::GameClipRecord(0, 0, 0, 0), false},
        {"CameraClip", cuttest::SpanClipRecord(0, 0, 0, F, 0, Bytes(8, 0)), false},
    };
    for (const Case& c : cases) {
        // The sizing call reports a bad record through the size, with kRecordMisfit in place of a
        // number of bytes. No arena is passed, so a record that fits is measured and not built.
        std::uint32_t size = 0;
        clips.Find(c.name)(c.record.data(), S::TypeEntry{}, nullptr, &size);
        EXPECT_EQ(size == Eng::Cut::kRecordMisfit, !c.fits) << c.name << " of " << c.record.size();
    }
}

// ---- lifecycle

TEST(GameClipPatterns, FilteredClipsSitOutBitZeroAndBitTwelve) {
    struct Case {
        std::uint16_t filter;
        bool runs;
    };
    // Bit 0 or bit 12 alone is enough to keep a clip out, and so are both together as 0x1001.
    // Another bit, here 0x0002, does not matter.
    for (const Case c : {Case{0, true}, Case{0x0001, false}, Case{0x1000, false}, Case{0x0002, true}, Case{0x1001, false}})
        EXPECT_EQ(cc::runnableUnderFilter(c.filter), c.runs) << c.filter;
    // The record starts at 100 and ends at 4 * F. The helper must give 40040 as written, so the
    // end is a point in schedule time and not a length to add to the start.
    Bytes record = cuttest::SpanClipRecord(0, 0, 100, 4 * F, 0);
    EXPECT_EQ(cc::spanEndTime(record.data()), 4 * F);
}

TEST_F(CutClipTest, ImmediateClipEntersAndEndsInItsStartFrame) {
    // The clip starts at F, so the first frame at time 0 has to leave the journal empty. The
    // second frame both enters and ends it.
    ASSERT_NE(Build({cuttest::GameClipRecord(kShowHide, 0, F, 0, {1, 0, 0, 0})}), nullptr);
    Frames(1);
    EXPECT_TRUE(services_.calls.empty());
    Frames(1);
    EXPECT_EQ(services_.calls, (std::vector<std::string>{"visible 1"}));
    // The tests read three states: 0 before a clip has entered, 2 while it is active and 4 once it
    // has ended.
    EXPECT_EQ(scheduler_->GetClip(0)->GetState(), 4);
    EXPECT_EQ(scheduler_->ActiveClips().Count(), 0u);
}

TEST_F(CutClipTest, ResidentClipStaysUntilTheScheduleResetsThenExitsOnce) {
    // The block has three frames and two are run, so what keeps the clip active is its own
    // waiting, not the end of the block. An immediate clip would have left the active list by now.
    ASSERT_NE(Build({cuttest::GameClipRecord(kAllbg, 0, 0, 0, AllbgFields({{0, 0}}))}, 1, 3), nullptr);
    Frames(2);
    EXPECT_EQ(services_.calls, (std::vector<std::string>{"bg hide"}));
    EXPECT_EQ(scheduler_->GetClip(0)->GetWaiting(), 2);
    EXPECT_EQ(scheduler_->ActiveClips().Count(), 1u);
    scheduler_->Reset();
    EXPECT_EQ(services_.calls, (std::vector<std::string>{"bg hide", "bg show"}));
    EXPECT_EQ(scheduler_->GetClip(0)->GetState(), 4);
    // The clip is already in state 4, so a second reset must not show the backgrounds again. An
    // exit that ran twice would add a third entry to the journal.
    scheduler_->Reset();
    EXPECT_EQ(services_.calls.size(), 2u);
}

// ---- camera clips

TEST_F(CutClipTest, OverlappingCameraClipsHoldTheCameraModeOnceUntilTheLastRelease) {
    ASSERT_NE(Build({cuttest::SpanClipRecord(kCamera, 0, 0, 3 * F, 0, CameraFields()),
                     cuttest::SpanClipRecord(kLocalCamera, 0, F, 6 * F, 1, CameraFields())}),
              nullptr);
    // Samples the count after each frame. The first clip raises it to 1 at time 0, the second to 2
    // at F, and it falls to 1 at 3F and to 0 at 6F. The service hears of it twice: when the count
    // leaves 0 and when it comes back.
    std::vector<std::int32_t> counts;
    for (int frame = 0; frame < 9; ++frame) {
        Frames(1);
        counts.push_back(controller_->cameraManager().overrideCount());
    }
    EXPECT_EQ(services_.calls, (std::vector<std::string>{"override on", "override off"}));
    EXPECT_EQ(counts, (std::vector<std::int32_t>{1, 2, 2, 1, 1, 1, 0, 0, 0}));  // A ends at 3F, B at F + 5F
}

TEST_F(CutClipTest, ExitedCameraClipKeepsTheModeUntilReleased) {
    ASSERT_NE(Build({cuttest::SpanClipRecord(kCamera, 0, 0, 3 * F, 0, CameraFields())}), nullptr);
    Frames(1);
    S::ClipBase* clip = scheduler_->GetClip(0);
    // The hooks are called by hand with a parameter made over the scheduler, because a normal run
    // would not let the count be read between exit and release. The camera mode belongs to the
    // release: after the exit alone the count is still 1.
    S::ClipParameter parameter(scheduler_.get());
    clip->OnExit(parameter);
    EXPECT_EQ(controller_->cameraManager().overrideCount(), 1);
    clip->OnRelease(parameter);
    EXPECT_EQ(controller_->cameraManager().overrideCount(), 0);
    clip->OnRelease(parameter);  // a second release gives back nothing
    EXPECT_EQ(controller_->cameraManager().overrideCount(), 0);
    EXPECT_EQ(services_.calls, (std::vector<std::string>{"override on", "override off"}));
}

// ---- show and hide

TEST_F(CutClipTest, ShowHideClipsActAsTheirRecordsSay) {
    struct Case {
        const char* what;
        std::vector<Bytes> clips;
        std::uint8_t version;
        // whileOn is the journal after two frames. atEnd is the whole journal after the block has
        // run out and the schedule was reset, so it repeats the entries of whileOn and then adds
        // what the exit did.
        std::vector<std::string> whileOn;
        std::vector<std::string> atEnd;
    };
    // In the first field byte of a ShowHideClip bit 1 picks updates over visibility and bit 0
    // means on: 3 resumes, 2 pauses, 1 shows, 0 hides. The background object's flag works the
    // other way round, with 1 hiding. Hidden maps are shown again at the end, while shown ones are
    // left alone.
    const Case cases[] = {
        {"show", {cuttest::GameClipRecord(kShowHide, 0, 0, 0, {1, 0, 0, 0})}, 1, {"visible 1"}, {"visible 1"}},
        {"hide", {cuttest::GameClipRecord(kShowHide, 0, 0, 0, {0, 0, 0, 0})}, 1, {"visible 0"}, {"visible 0"}},
        {"updates on", {cuttest::GameClipRecord(kShowHide, 0, 0, 0, {3, 0, 0, 0})}, 1, {"resume with scheduler"},
         {"resume with scheduler"}},
        {"updates off", {cuttest::GameClipRecord(kShowHide, 0, 0, 0, {2, 0, 0, 0})}, 1, {"pause with scheduler"},
         {"pause with scheduler"}},
        {"all maps hidden", {cuttest::GameClipRecord(kAllbg, 0, 0, 0, AllbgFields({{0, 0}}))}, 1, {"bg hide"},
         {"bg hide", "bg show"}},
        {"all maps shown", {cuttest::GameClipRecord(kAllbg, 0, 0, 0, AllbgFields({{0, 1}}))}, 1, {"bg show"},
         {"bg show"}},
        {"kind 1 does nothing", {cuttest::GameClipRecord(kAllbg, 0, 0, 0, AllbgFields({{1, 0}, {1, 1}}))}, 1, {}, {}},
        {"background object", {cuttest::GameClipRecord(kBgObject, 0, 0, 0, {0, 0, 1, 0})}, 1,
         {"object hide model_a"}, {"object hide model_a"}},
        {"background object shown", {cuttest::GameClipRecord(kBgObject, 0, 0, 0, {0, 0, 0, 0})}, 1,
         {"object show model_a"}, {"object show model_a"}},
        {"background object at revision 2", {cuttest::GameClipRecord(kBgObject, 0, 0, 0, {0, 0, 1, 0})}, 2, {}, {}},
        {"layouts",
         {cuttest::GameClipRecord(kTargetMap, 0, 0, 0,
                                  TargetMapFields({{"lay_a", 0, 1}, {"lay_b", 1, 0}, {"lay_c", 1, 1}}))},
         1,
         {"layout hide lay_a", "layout show lay_b", "layout show lay_c"},
         {"layout hide lay_a", "layout show lay_b", "layout show lay_c", "layout show lay_a", "layout hide lay_c"}},
    };
    for (const Case& c : cases) {
        services_.calls.clear();
        ASSERT_NE(Build(c.clips, c.version, 3), nullptr) << c.what;
        Frames(2);
        EXPECT_EQ(services_.calls, c.whileOn) << c.what;
        // Together with the two frames before, this makes six on a block of three, so the schedule
        // has run past its end before Reset is called.
        Frames(4);
        scheduler_->Reset();
        EXPECT_EQ(services_.calls, c.atEnd) << c.what;
        scheduler_.reset();
        object_.reset();
    }
}

TEST_F(CutClipTest, ActionActorWithoutSceneObjectOnlyWarns) {
    // Actor 1 is the action actor, and it has been given no owner here, so there is no scene
    // object behind it. The clip must log one warning and leave the character listener alone.
    ASSERT_NE(Build({cuttest::GameClipRecord(kShowHide, 1, 0, 0, {1, 0, 0, 0})}), nullptr);
    Frames(2);
    EXPECT_TRUE(services_.calls.empty());
    EXPECT_EQ(Lines("[WARNING] SetVisible() [SceneObjectHandle < 0] 6"), 1);
}

// An engine actor linked to a scene object of the test's scene, run by an action actor's
// light schedule owner.
class LinkedActor : public kivatest::NullActor, public vireo::scene::ISceneObjectLinkProvider {
public:
    // The game reaches the scene object through this interface and reads the handle from the link.
    // The test fills the handle in from the test scene, so the command can be checked against it.
    const vireo::scene::SceneObjectLink* sceneLink() const override { return &link; }
    vireo::scene::SceneObjectLink link{};
};
// Joins the two worlds: the action actor asks its owner for an actor, gets this VirtualActor, and
// that one carries the engine actor whose link names the scene object.
class LightOwner : public Pl::ILightScheduleOwner {
public:
    Pl::ICutResourceListener* GetResourceTarget() override { return nullptr; }
    S::IScheduleActor* GetOwnerActor() override { return &actor; }
    S::VirtualActor actor;
};

class ShowHideSceneTest : public vireo::scene::test::SceneTest {};

TEST_F(ShowHideSceneTest, ActionActorWithASceneObjectResumesOrPausesIt) {
    InitialiseOnce();
    LinkedActor engine;
    engine.link.handle = scene_->createObject(vireo::scene::kSceneObjectActor);
    LightOwner owner;
    owner.actor.SetIActor(&engine);
    S::RegistClassFactory<S::IClip> clips;
    cc::registerGameClips(clips);
    S::ActorFactory actors;
    // Runs the same schedule twice, changing just the first field byte of the clip: 1 must list
    // command 40 and 0 must list command 41, both with the scene object's handle as first
    // argument.
    for (const std::uint8_t flags : {std::uint8_t{1}, std::uint8_t{0}}) {
        cuttest::ScheduleSpec s;
        s.strings = {"ActionActor", "ShowHideClip"};
        s.actorTypes = {{0, 1}};
        s.actors = {cuttest::ActorRecord(0, 6)};
        s.clipTypes = {{1, 1}};
        cuttest::BlockSpec b;
        b.length = 3 * F;
        b.clips = {cuttest::GameClipRecord(0, 0, 0, 0, {flags, 0, 0, 0})};
        s.blocks = {b};
        const Bytes image = cuttest::WriteSchedule(s);
        S::ScheduleBinary binary;
        ASSERT_TRUE(binary.Open(image.data(), image.size()));
        S::SchedulerFactory factory(&binary, S::kFullSchedule, actors, clips);
        std::unique_ptr<S::Scheduler> scheduler(factory.Create(-1));
        ASSERT_NE(scheduler, nullptr);
        P::CutSceneObject object(scheduler.get());
        scheduler->SetOwner(&object);
        // The cast also proves that the actor type name in the schedule produced an ActionActor,
        // the class that has SetOwner.
        auto* action = dynamic_cast<Pl::ActionActor*>(scheduler->GetActor(0));
        ASSERT_NE(action, nullptr);
        // Has to happen before the first frame, because the clip enters at time 0. Without an
        // owner it would find no scene object and end with a warning in place of a command.
        action->SetOwner(&owner);
        // The command list is not run between the two passes, so the second pass finds the first
        // one's command still there. Comparing with the size before makes the check count what
        // this pass added.
        const std::size_t before = scene_->listedCommands(2).size();
        scheduler->SetStatus(S::kPlaying);
        for (int frame = 0; frame < 2; ++frame) scheduler->Execute();
        const auto listed = scene_->listedCommands(2);
        ASSERT_EQ(listed.size(), before + 1);
        EXPECT_EQ(listed.back().id, flags ? 40 : 41);
        EXPECT_EQ(listed.back().arg(0), engine.link.handle);
        // Destroys the scheduler while its owner object is still alive. At the closing brace the
        // order would be the reverse, since object was declared after scheduler.
        scheduler.reset();
    }
}

TEST_F(CutClipTest, BackgroundObjectOutsideTheNameTableIsReportedAndSkipped) {
    // The first two field bytes are the index into the schedule's resource names, low byte first.
    // Index 5 has no name there, so the clip reports it on the screen and does not call the
    // service with a made-up object.
    ASSERT_NE(Build({cuttest::GameClipRecord(kBgObject, 0, 0, 0, {5, 0, 1, 0})}), nullptr);
    Frames(2);
    EXPECT_TRUE(services_.calls.empty());
    EXPECT_EQ(Reports("resource name 5 is outside"), 1);
}

TEST_F(CutClipTest, EffectTurnOffReportsTargetsThatEndedOrDoNotExist) {
    Bytes turnOff(8, 0);
    // The record holds the number of targets as 16 bits at offset 0 and the clip indices from
    // offset 4, two bytes each.
    cuttest::Put16(turnOff, 0, 2);
    cuttest::Put16(turnOff, 4, 0);   // the show/hide clip, ended by then
    cuttest::Put16(turnOff, 6, 40);  // past the schedule's clips
    ASSERT_NE(Build({cuttest::GameClipRecord(kShowHide, 0, 0, 0, {1, 0, 0, 0}),
                     cuttest::GameClipRecord(kTurnOff, 0, 2 * F, 1, turnOff)}),
              nullptr);
    // The turn-off clip enters at 2F, in the third of these four frames, when the clip with index
    // 0 has long ended. A finished target and an index beyond the two clips are treated alike: one
    // log line for each and no call to the effect listener.
    Frames(4);
    EXPECT_EQ(Lines("CutClipVireoEffectTurnOff:118] EffectTurnOffの対象となるクリップ(index:0)が存在しません。"), 1);
    EXPECT_EQ(Lines("(index:40)"), 1);
    EXPECT_EQ(std::count(services_.calls.begin(), services_.calls.end(), "turn off"), 0);
}

}  // namespace

// ---- fades

TEST_F(CutClipTest, FadeClipStartsTheFadeItsRecordNames) {
    // 30 frames of 10,010 ticks are 1,001 ms.
    struct Case {
        // The three texts are what the record stores in its name fields; the clip turns them into
        // the numbers in expected.
        const char* layer;
        const char* kind;
        const char* curve;
        const char* expected;  // "" when nothing starts
    };
    // The layers 3D_AFTER, MENU_AFTER and ZIMAKU_AFTER give targets 0, 1 and 2. The curves LINEAR,
    // FASTIN_SLOWOUT and SLOWIN_FASTOUT give 0, 1 and 2. An unlisted layer or curve falls back to
    // 0, while an unlisted kind starts nothing. A kind without a colour, FadeIn, goes through
    // layerOwnFade.
    const Case cases[] = {
        {"3D_AFTER", "BlackFadeOut", "LINEAR", "fade 0 out 0,0,0 1001ms curve 0"},
        {"MENU_AFTER", "BlackFadeIn", "FASTIN_SLOWOUT", "fade 1 in 0,0,0 1001ms curve 1"},
        {"ZIMAKU_AFTER", "WhiteFadeOut", "SLOWIN_FASTOUT", "fade 2 out 255,255,255 1001ms curve 2"},
        {"ZIMAKU_AFTER", "WhiteFadeIn", "EASE", "fade 2 in 255,255,255 1001ms curve 0"},
        {"MENU_AFTER", "FadeIn", "SLOWIN_FASTOUT", "fade 1 in own colour 1001ms curve 2"},
        {"SKY_AFTER", "BlackFadeOut", "LINEAR", "fade 0 out 0,0,0 1001ms curve 0"},  // unlisted layer: 0
        {"3D_AFTER", "GreyFadeOut", "LINEAR", ""},
        {"3D_AFTER", "BlackFadeOutX", "LINEAR", ""},  // compared over the whole field
    };
    for (const Case& c : cases) {
        services_.calls.clear();
        ASSERT_NE(Build({cuttest::FadeClipRecord(kFade, 0, 0, 0, c.layer, c.kind, c.curve, 30)}, 1, 40), nullptr)
            << c.kind;
        Frames(1);
        ASSERT_FALSE(services_.calls.empty()) << c.kind;
        // A clip that starts a fade does so before it asks whether the layer is busy, so the start
        // is the first entry. For an unknown kind the question about layer 0 comes first instead.
        EXPECT_EQ(services_.calls[0], *c.expected ? c.expected : "fading? 0") << c.layer << " " << c.kind;
        scheduler_.reset();
        object_.reset();
    }
}

TEST_F(CutClipTest, FadeClipLastsWhileItsLayerFadesAndAnUnknownKindEndsAtOnce) {
    // The layers answer "still fading" for as long as the test says so. That separates the length
    // in the record, three frames, from the thing that really ends the clip, which is the layer's
    // answer.
    services_.fading = true;
    ASSERT_NE(Build({cuttest::FadeClipRecord(kFade, 0, 0, 0, "MENU_AFTER", "BlackFadeOut", "LINEAR", 3)}, 1, 40),
              nullptr);
    Frames(5);
    S::ClipBase* clip = scheduler_->GetClip(0);
    EXPECT_EQ(clip->GetState(), 2);  // well past its three frames, the layer still fades
    EXPECT_EQ(scheduler_->ActiveClips().Count(), 1u);
    services_.fading = false;
    Frames(2);
    EXPECT_EQ(clip->GetState(), 4);
    // Five frames went by with the clip active, yet the fade may appear just once: updates ask
    // about the layer and do not start the fade again.
    EXPECT_EQ(std::count(services_.calls.begin(), services_.calls.end(), "fade 1 out 0,0,0 100ms curve 0"), 1);
    scheduler_.reset();
    object_.reset();

    services_.calls.clear();
    services_.fading = false;
    ASSERT_NE(Build({cuttest::FadeClipRecord(kFade, 0, 0, 0, "MENU_AFTER", "Dissolve", "LINEAR", 30)}, 1, 40), nullptr);
    Frames(2);
    EXPECT_EQ(scheduler_->GetClip(0)->GetState(), 4);  // nothing started, so nothing fades
    EXPECT_EQ(std::count_if(services_.calls.begin(), services_.calls.end(),
                            [](const std::string& c) { return c.rfind("fade ", 0) == 0; }),
              0);
}

TEST_F(CutClipTest, CutShortCutsceneCompletesTheRunningFadeAtOnce) {
    services_.fading = true;
    ASSERT_NE(Build({cuttest::FadeClipRecord(kFade, 0, 0, 0, "3D_AFTER", "BlackFadeOut", "FASTIN_SLOWOUT", 60)}, 1, 80),
              nullptr);
    Frames(3);
    // The stop comes after three of the 60 frames, with the layer still fading. The clip has to
    // finish the picture itself, so it repeats the fade with the same target, direction and colour
    // but with time 0 and curve 0.
    scheduler_->RequestStop();
    Frames(2);
    std::vector<std::string> fades;
    for (const std::string& c : services_.calls)
        if (c.rfind("fade ", 0) == 0) fades.push_back(c);
    // Black to the end: the same fade again, at once and straight.
    EXPECT_EQ(fades, (std::vector<std::string>{"fade 0 out 0,0,0 2002ms curve 1", "fade 0 out 0,0,0 0ms curve 0"}));
    EXPECT_EQ(scheduler_->GetClip(0)->GetState(), 4);
    Frames(3);
    scheduler_->Reset();
    EXPECT_EQ(fades.size(), 2u);
}

TEST_F(CutClipTest, FadeThatEndedOnItsOwnIsNotRestartedByTheScheduleEnd) {
    // The layers are not fading in this test, so the clip is over by itself before the stop is
    // requested. Were it to complete the fade on the stop as a running clip does, a second "fade "
    // entry would appear.
    ASSERT_NE(Build({cuttest::FadeClipRecord(kFade, 0, 0, 0, "3D_AFTER", "WhiteFadeOut", "LINEAR", 2)}, 1, 10), nullptr);
    Frames(4);
    scheduler_->RequestStop();
    Frames(2);
    EXPECT_EQ(std::count_if(services_.calls.begin(), services_.calls.end(),
                            [](const std::string& c) { return c.rfind("fade ", 0) == 0; }),
              1);
}

TEST_F(CutClipTest, AllClearFadeResetsTheLayersOnceAndStaysToTheEnd) {
    ASSERT_NE(Build({cuttest::GameClipRecord(kAllClFade, 0, 0, 0)}, 1, 4), nullptr);
    Frames(2);
    EXPECT_EQ(services_.calls, (std::vector<std::string>{"reset fades"}));
    // Waiting 2 marks a clip that stays active after its work is done. The reset that follows ends
    // it, and the journal must not grow, because this clip has nothing to undo.
    EXPECT_EQ(scheduler_->GetClip(0)->GetWaiting(), 2);
    scheduler_->Reset();
    EXPECT_EQ(services_.calls, (std::vector<std::string>{"reset fades"}));
    EXPECT_EQ(scheduler_->GetClip(0)->GetState(), 4);
}

// ---- skip cancel

TEST(GameSkipCancel, CancelsInTheCinemaDebugStateOrAnEnabledEventIdleZoneState) {
    struct Case {
        std::int32_t main, zone;
        bool enabled, allowed;
    };
    // Main state 13 allows the cancel whatever the zone and the switch are. Main state 5 needs the
    // switch on and zone 14, 17, 43 or 65; the neighbours 15 and 64 are refused. Other main states
    // are refused even with the switch on.
    const Case cases[] = {
        {13, -1, false, true},  {13, 5, true, true},    {5, 14, true, true},   {5, 17, true, true},
        {5, 43, true, true},    {5, 65, true, true},    {5, 14, false, false}, {5, 15, true, false},
        {5, 64, true, false},   {-1, -1, true, false},  {12, 66, true, false},
    };
    for (const Case& c : cases)
        EXPECT_EQ(cc::skipCancelAllowed(c.main, c.zone, c.enabled), c.allowed) << c.main << " " << c.zone << " " << c.enabled;
}

TEST_F(CutClipTest, CancelSkipClipStopsAPendingSkipOnlyWhereTheGameAllows) {
    struct Case {
        const char* what;
        std::int32_t main, zone;
        bool enabled;
        // The stop request expected once the clip has run: kNoStop when it took the pending skip
        // back, kSkip when it left it standing.
        std::uint8_t requestAfter;
    };
    const Case cases[] = {
        {"cinema debug state", 13, 3, false, S::kNoStop},
        {"field event idle, enabled", 5, 14, true, S::kNoStop},
        {"field event idle, not enabled", 5, 14, false, S::kSkip},
        {"outside the four states, enabled", 5, 15, true, S::kSkip},
    };
    for (const Case& c : cases) {
        services_.main = c.main;
        services_.zone = c.zone;
        services_.skipCancel = c.enabled;
        // The clip starts at 2F, so the skip can be requested after the first frame and is already
        // pending when the clip enters. The block has 200 frames, which keeps its own end far from
        // the four that are run.
        ASSERT_NE(Build({cuttest::GameClipRecord(kStopSkip, 0, 2 * F, 0)}, 1, 200), nullptr) << c.what;
        Frames(1);
        scheduler_->RequestSkip();
        ASSERT_EQ(scheduler_->GetStopRequest(), S::kSkip) << c.what;
        Frames(3);
        EXPECT_EQ(scheduler_->GetStopRequest(), c.requestAfter) << c.what;
        scheduler_.reset();
        object_.reset();
    }
}

// ---- party groups

std::vector<std::int32_t>* gGroupBits = nullptr;
// Notes which group the clip asks for and answers that it has 0 names. The choice of groups can
// then be tested without characters to show or hide.
std::int32_t GroupNames(std::int32_t bit, FixedName*, std::int32_t) {
    if (gGroupBits) gGroupBits->push_back(bit);
    return 0;
}

TEST_F(CutClipTest, PartyClipShowsOrHidesTheGroupsItsSwitchesChoose) {
    struct Case {
        std::int32_t mode;
        std::vector<std::uint8_t> switches;
        std::vector<std::int32_t> groupsAsked;
    };
    // Mode 1 and mode 2 ask for the groups whose switch is set, in rising order; modes 0 and 3 ask
    // for none. A switch counts when it is not 0, so the 7 at position 3 chooses group 3 just as a
    // 1 would.
    const Case cases[] = {
        {1, {1, 0, 0, 7, 0, 0, 0, 0, 1}, {0, 3, 8}},
        {2, {0, 1, 1, 0, 0, 0, 0, 0, 0}, {1, 2}},
        {3, {1, 1, 1, 1, 1, 1, 1, 1, 1}, {}},  // other modes change nothing
        {0, {1, 0, 0, 0, 0, 0, 0, 0, 0}, {}},
        {1, {0, 0, 0, 0, 0, 0, 0, 0, 0}, {}},
    };
    std::vector<std::int32_t> bits;
    gGroupBits = &bits;
    vireo::field::api::FieldMarkerHooks hooks;
    hooks.groupNames = &GroupNames;
    vireo::field::api::setFieldMarkerHooks(hooks);
    for (const Case& c : cases) {
        bits.clear();
        ASSERT_NE(Build({cuttest::PartyClipRecord(kParty, 0, 0, 0, c.mode, c.switches)}, 1, 3), nullptr);
        Frames(2);
        EXPECT_EQ(bits, c.groupsAsked) << "mode " << c.mode;
        scheduler_.reset();
        object_.reset();
    }
    // The hooks are global and outlive the test, whereas bits is a local vector. Both the hooks
    // and gGroupBits are put back so that no later call writes into it.
    vireo::field::api::setFieldMarkerHooks({});
    gGroupBits = nullptr;
    // Switch n becomes bit n of the mask: switches 0 and 2 give 1 + 4 = 5.
    EXPECT_EQ(cc::VireoPartyClipData::GroupMask(cuttest::PartyClipRecord(0, 0, 0, 0, 1, {1, 0, 1}).data()), 5u);
}

// ---- any key

TEST_F(CutClipTest, DetectAnyKeyStaysUntilInputThenPlaysThePageSoundOnce) {
    ASSERT_NE(Build({cuttest::GameClipRecord(kAnyKey, 0, 0, 0)}, 1, 40), nullptr);
    Frames(6);  // an immediate clip, still active without input
    S::ClipBase* clip = scheduler_->GetClip(0);
    EXPECT_EQ(clip->GetState(), 2);
    EXPECT_EQ(clip->GetWaiting(), 2);
    EXPECT_TRUE(services_.calls.empty());
    services_.input = true;
    // One frame would do to notice the input. The others show that the sound is played once and
    // not again while the input stays true.
    Frames(3);
    EXPECT_EQ(services_.calls, (std::vector<std::string>{"sound system_page"}));
    EXPECT_EQ(clip->GetState(), 4);
}

TEST_F(CutClipTest, DetectAnyKeyInACutShortCutsceneEndsOnItsFirstUpdateWithThePageSound) {
    ASSERT_NE(Build({cuttest::GameClipRecord(kAnyKey, 0, 2 * F, 0)}, 1, 40), nullptr);
    Frames(1);
    // The skip is pending before the clip enters at 2F, and input stays false throughout. So it is
    // the skip that ends the clip, which otherwise would wait, and it still plays the page sound
    // as if a key had come.
    scheduler_->RequestSkip();
    Frames(4);
    EXPECT_EQ(services_.calls, (std::vector<std::string>{"sound system_page"}));
    EXPECT_EQ(scheduler_->GetClip(0)->GetState(), 4);
}

// ---- clips of the base's work only

TEST_F(CutClipTest, MiniGameClipLastsToTheEndTimeOfItsRecord) {
    ASSERT_NE(Build({cuttest::SpanClipRecord(kMiniGame, 0, F, 4 * F, 0, Bytes(20, 0))}, 1, 40), nullptr);
    S::ClipBase* clip = scheduler_->GetClip(0);
    ASSERT_NE(clip, nullptr);
    EXPECT_EQ(clip->GetEndTime(), 4 * F);
    // One state per frame over seven frames. At time 0 the clip has not entered, at F, 2F and 3F
    // it is active, and from 4F on it is on its way out. That makes exactly three samples of state
    // 2, since the end time is not part of the span.
    std::vector<int> states;
    for (int frame = 0; frame < 7; ++frame) {
        Frames(1);
        states.push_back(clip->GetState());
    }
    EXPECT_EQ(states.front(), 0);
    EXPECT_EQ(states.back(), 4);
    EXPECT_EQ(std::count(states.begin(), states.end(), 2), 3);
}

TEST(GameCaptureClip, AnswersAsAConnectedKeyboardWithModifiersDown) {
    const Bytes record = cuttest::GameClipRecord(0, 0, 0, 0, Bytes(20, 0));
    // A record is 16 bytes of header plus its fields, here 16 + 20 = 36.
    ASSERT_EQ(record.size(), 36u);
    vireo::cinema::clip::VireoCaptureClip clip(record.data(), S::TypeEntry{});
    // The clip itself implements the keyboard interface, so it can be handed over wherever a
    // keyboard is expected. The calls below go through that interface and not through the clip's
    // own type.
    vireo::io::keyboard::IKeyboard& keyboard = clip;
    const std::uint32_t code = 7;
    EXPECT_TRUE(keyboard.isConnected());
    EXPECT_TRUE(keyboard.isModifierDown(&code));
}

// ---- bound cameras handed over to the scene

namespace {

namespace SO = Eng::Common::ISceneObject;
namespace SG = Eng::Dw::SceneGraph;
namespace Alt = Eng::Memory::Alternative;
using Eng::Math::Matrix44;
using Eng::Math::Vector;

// Keeps the last view matrix and counts how often it was set; the other setters drop their value.
// The projection getter has to return a reference to some matrix, so it gives out the view, and
// its content means nothing.
class WorldCamera : public SO::ICamera {
public:
    explicit WorldCamera(const char* cameraName) : name(cameraName) {}
    SO::ICameraContainer* GetContainer() override { return nullptr; }
    const char* GetName() const override { return name.c_str(); }
    void SetPriority(std::int32_t) override {}
    std::int32_t GetPriority() const override { return 0; }
    void SetViewMatrix(const Matrix44& matrix) override {
        view = matrix;
        ++views;
    }
    const Matrix44& GetViewMatrix() const override { return view; }
    void SetProjectionMatrix(const Matrix44&) override {}
    const Matrix44& GetProjectionMatrix() const override { return view; }
    std::int32_t GetIndex() override { return 0; }
    float GetValue() const override { return 0.0f; }
    void SetValue(float) override {}
    std::string name;
    int views = 0;
    Matrix44 view;
};

using WorldCameras = cliptest::MadeCameras<WorldCamera>;

// The game's camera listener over the test's world cameras, counting bound placements.
class GameCameras : public vireo::cinema::CutCameraListener {
public:
    using CutCameraListener::CutCameraListener;
    WorldCameras world;
    int placed = 0;
    float lastEyeX = 0.0f;
    void SetCameraLookAtRelative(IClip* clip, IScheduleActor* actor, ICamera* camera, const char* name,
                                 const Vector& position, const Vector& target, const Vector& up, float roll,
                                 const Matrix44& origin, const Pl::CameraBindState& bind) override {
        // Counts the call and then passes it on to the real listener, so the camera is placed as
        // in the game while the test can see how often and where.
        ++placed;
        // The eye is given relative to the origin, so its x plus the origin's translation, row 3,
        // is the position in the world: 1 + 5 = 6 here. Rotation is left out of the sum, which
        // holds because the joint's matrix is a pure translation.
        lastEyeX = position.x + origin[3].x;
        CutCameraListener::SetCameraLookAtRelative(clip, actor, camera, name, position, target, up, roll, origin,
                                                   bind);
    }

protected:
    // Hands out the test's container whatever resource is asked for, so cameras the listener makes
    // can be counted in world.made.
    ICameraContainer* GetCameraContainer(ResourceReference*) override { return &world; }
};

class CameraResources : public L::CutResourceListener {
public:
    // The one node given for each lookup, whatever its name or type. It is a plain pointer; the
    // fixture's node_ owns the resource and has to outlive the schedule.
    ResourceNode* node = nullptr;
    ResourceNode* FindResource(IClip*, IScheduleActor*, ResourceReference*, const ::FixedName&,
                               std::uint32_t) override {
        return node;
    }
};

// One joint, "head", at x = 5.
class HeadJoint : public L::CutCharacterListener {
public:
    std::int32_t GetJointIndex(IClip*, IScheduleActor*, const char* joint) override {
        // Another joint name yields -1, so a clip that read the wrong string from its record would
        // not get the joint. GetJointMatrix does not look at the index and returns the same matrix
        // for all.
        return std::strcmp(joint, "head") == 0 ? 7 : -1;
    }
    bool GetJointMatrix(IClip*, IScheduleActor*, std::int32_t, Matrix44& out) override {
        Matrix44::makeTranslation(out, Vector{5, 0, 0, 1});
        return true;
    }
};

class CameraHolder : public Holder {
public:
    // These three are null until SetUp fills them in, and the getters below replace the base
    // holder's answers with them.
    Pl::ICutCameraListener* cameras = nullptr;
    Pl::ICutResourceListener* resources = nullptr;
    Pl::ICutCharacterListener* joints = nullptr;
    Pl::ICutCameraListener* GetCameraListener() override { return cameras; }
    Pl::ICutResourceListener* GetResourceListener() override { return resources; }
    Pl::ICutCharacterListener* GetCharacterListener() override { return joints; }
};

// A bound camera clip record of the given type (bind actor 1, joint string 2 "head", follow
// every frame) lasting `frames` frames.
Bytes BoundCameraRecord(std::uint8_t type, std::int32_t frames) {
    // Offsets here count from the start of the fields, after the record's header. The end time is
    // at 0, the bind flag at 12, the bind actor at 18 and the joint's string index at 20. Four
    // frames are written as an end time of 40040.
    Bytes b(48, 0);
    cuttest::Put32(b, 0, static_cast<std::uint32_t>(frames * F));
    b[12] = 1;  // bind
    cuttest::Put16(b, 14, 9);
    cuttest::Put16(b, 18, 1);
    cuttest::Put16(b, 20, 2);
    return cuttest::ClipRecord(type, 0, 0, 0, b);
}

// Drives one bound camera clip together with a scene. A frame of the scheduler lists a command,
// and runCommandList(2) carries it out, so a test can look at the state in between. The base
// fixture supplies scene_, and its SetUp and TearDown enclose this one's.
class CameraHandOverTest : public vireo::scene::test::SceneTest {
protected:
    void SetUp() override {
        SceneTest::SetUp();
        InitialiseOnce();
        // The heap is set before the camera node is created from memory further down, and TearDown
        // drops the node before it takes the heap away again.
        Alt::SetResourceSeparateHeap(heap_.Get());
        controller_ = std::make_unique<vireo::cinema::CinemaController>(&services_);
        controller_->cameraManager().createCameras();
        // The listener is built over the controller's camera manager, so TearDown destroys it
        // before the controller.
        cameras_ = std::make_unique<GameCameras>(controller_->cameraManager());
        cc::registerGameClips(clips_);
        holder_.cameras = cameras_.get();
        holder_.resources = &resources_;
        holder_.joints = &joints_;
        cameratest::Camera c;
        // Track 0 switches; the eye sits at x = 1 looking down -z.
        c.curves = cameratest::WriteCurves({cameratest::Track{{"tx", {0, 0}}}, cameratest::Track{{"tx", {1, 0}}},
                                            cameratest::Track{{"tz", {-10, 0}}}});
        // The numbers are track indices, not positions: the eye follows track 1, which holds tx =
        // 1, and the aim follows track 2, which holds tz = -10.
        cameratest::CameraRecord r;
        r.eye = {1};
        r.aim = {2};
        c.cameras = {r};
        const Bytes image = cameratest::WriteCamera(c).bytes;
        factory_.CreateNodeFromMemory(node_, &Pl::kTypeCamera, "cam_a", image.data(), std::uint32_t(image.size()),
                                      0);
        resources_.node = node_.Get();
    }
    void TearDown() override {
        // The schedule goes first, since its clips reach the node, the listeners and the
        // controller. Those follow in that order, and the scene of the base fixture goes last.
        scheduler_.reset();
        object_.reset();
        node_.Reset();
        cameras_.reset();
        controller_.reset();
        Alt::SetResourceSeparateHeap(nullptr);
        SceneTest::TearDown();
    }
    // One bound camera clip of the named class, four frames long, over a ten-frame block.
    S::Scheduler* Build(const char* clipClass) {
        // Drops an earlier schedule before image_ and binary_ are reused, so a test can call Build
        // in a loop without cleaning up itself.
        scheduler_.reset();
        object_.reset();
        cuttest::ScheduleSpec s;
        // The order is fixed by the numbers in the records: the joint is string 2 and the clip
        // class string 3. The entry "unused" just holds place 1 so that "head" lands on 2.
        s.strings = {"CommonActor", "unused", "head", clipClass};
        s.actorTypes = {{0, 1}};
        // Two actors are needed because the clip belongs to actor 0 while its camera is bound to
        // actor 1.
        s.actors = {cuttest::ActorRecord(0, 5), cuttest::ActorRecord(0, 6)};
        s.clipTypes = {{3, 4}};
        s.blocks[0].length = 10 * F;
        s.blocks[0].clips = {BoundCameraRecord(0, 4)};
        s.clipGids = {1000};
        s.resourceIds = {{"cam_a", Pl::kTypeCamera}};
        image_ = cuttest::WriteSchedule(s);
        if (!binary_.Open(image_.data(), image_.size())) return nullptr;
        S::SchedulerFactory factory(&binary_, S::kFullSchedule, actors_, clips_);
        scheduler_.reset(factory.Create(-1));
        if (!scheduler_) return nullptr;
        object_ = std::make_unique<P::CutSceneObject>(scheduler_.get());
        scheduler_->SetOwner(object_.get());
        scheduler_->SetClipListenerHolders(&holders_);
        scheduler_->SetStatus(S::kPlaying);
        return scheduler_.get();
    }
    // Counts the commands with id 199 in list 2, the ones a clip leaves behind when it hands a
    // bound camera to the scene. Other commands in the same list do not disturb the count.
    std::size_t Listed199() {
        std::size_t n = 0;
        for (const auto& c : scene_->listedCommands(2)) n += c.id == 199;
        return n;
    }

    // Declared before the other members and so destroyed after them, which keeps the memory in
    // place for resources that came from it.
    memtest::SeparateHeap heap_{1 << 20};
    Services services_;
    std::unique_ptr<vireo::cinema::CinemaController> controller_;
    std::unique_ptr<GameCameras> cameras_;
    CameraResources resources_;
    HeadJoint joints_;
    CameraHolder holder_;
    S::ClipListenerHolderContainer holders_{&holder_};
    S::RegistClassFactory<S::IClip> clips_;
    S::ActorFactory actors_;
    Pl::CameraResourceNodeFactory factory_;
    SG::ReferencePtr<SG::Resource::ResourceNode> node_;
    Bytes image_;
    S::ScheduleBinary binary_;
    std::unique_ptr<S::Scheduler> scheduler_;
    std::unique_ptr<P::CutSceneObject> object_;
};

}  // namespace

TEST_F(CameraHandOverTest, TheSceneCommandPlacesABoundCameraAndFreesItsBlockOnce) {
    ASSERT_NE(Build("CameraClip"), nullptr);
    // The counter of live blocks is global, so the tests compare with the value found at the start
    // instead of assuming 0.
    const std::int32_t live = vireo::cinema::liveBoundCameraBlocks();
    scheduler_->Execute();  // enters and hands the first placement over
    EXPECT_EQ(cameras_->placed, 0);  // the clip leaves the bound camera to the scene
    ASSERT_EQ(Listed199(), 1u);
    EXPECT_EQ(vireo::cinema::liveBoundCameraBlocks(), live + 1);
    const auto command = scene_->listedCommands(2).back();
    // The slots hold untyped addresses. The clip is converted to IClip first because that is the
    // base whose address was stored; a pointer to another base of the same object could differ.
    EXPECT_EQ(command.slots[0].asPointer(), static_cast<S::IClip*>(scheduler_->GetClip(0)));
    EXPECT_EQ(command.slots[1].asPointer(), scheduler_.get());
    scene_->runCommandList(2);
    EXPECT_EQ(cameras_->placed, 1);
    EXPECT_FLOAT_EQ(cameras_->lastEyeX, 6.0f);  // the camera's eye at x = 1 over the joint at 5
    ASSERT_EQ(cameras_->world.made.size(), 1u);
    EXPECT_EQ(vireo::cinema::liveBoundCameraBlocks(), live);  // freed, once
    // The clip lasts four frames and follows its joint, so the second frame lists a new command
    // with a block of its own. The total is 2 and not 3, which shows that the first command was
    // not carried out again.
    scheduler_->Execute();
    scene_->runCommandList(2);
    EXPECT_EQ(cameras_->placed, 2);
    EXPECT_EQ(vireo::cinema::liveBoundCameraBlocks(), live);
}

TEST_F(CameraHandOverTest, TheClipTypesWholeNameDecidesWhetherTheSceneAppliesIt) {
    // Every case is the game's camera clip class under a type name of the schedule; the
    // block is freed whether or not the name matches.
    struct Case {
        const char* name;
        bool applies;
    };
    const Case cases[] = {{"CameraClip", true},
                          {"LocalCameraClip", true},
                          {"CameraClipX", false},
                          {"Camera", false},
                          {"VireoCameraClip", false}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The name is removed and then registered anew with the same class for each case. The
        // passes thus differ in nothing but the type name in the schedule. CameraClipX and Camera
        // are one too long and one too short, which rules out a comparison by prefix.
        clips_.Remove(c.name);
        ASSERT_TRUE(clips_.Regist(c.name, &S::CreateClip<cc::VireoCameraClip>));
        ASSERT_NE(Build(c.name), nullptr);
        cameras_->placed = 0;
        const std::int32_t live = vireo::cinema::liveBoundCameraBlocks();
        scheduler_->Execute();
        // The clip makes a block under each of these names; the name is judged later, when the
        // command runs. A command that is not applied still has to give its block back, or the
        // count would stay one higher.
        EXPECT_EQ(vireo::cinema::liveBoundCameraBlocks(), live + 1);
        scene_->runCommandList(2);
        EXPECT_EQ(cameras_->placed, c.applies ? 1 : 0);
        EXPECT_EQ(vireo::cinema::liveBoundCameraBlocks(), live);
    }
}

TEST_F(CameraHandOverTest, WithoutASceneTheClipPlacesTheCameraItselfAndNoBlockIsMade) {
    ASSERT_NE(Build("CameraClip"), nullptr);
    vireo::scene::Scene* scene = scene_;
    // The fixture's pointer is cleared before the scene is deleted, after Build, so the schedule
    // itself is the same as in the other tests. With no scene to take a command, the camera is
    // placed during Execute, and the count is 1 without a command list being run.
    scene_ = nullptr;
    delete scene;
    const std::int32_t live = vireo::cinema::liveBoundCameraBlocks();
    scheduler_->Execute();
    EXPECT_EQ(cameras_->placed, 1);
    EXPECT_EQ(vireo::cinema::liveBoundCameraBlocks(), live);
    scene_ = new vireo::scene::Scene;  // for the fixture's tear-down
}

TEST_F(CameraHandOverTest, AClipThatWentAwayBeforeTheSceneRanIsNotTouchedAndTheBlockStillGoes) {
    // A clip can go away in two ways between listing and running its command: it is released while
    // the schedule lives on, or it is destroyed along with the scheduler.
    for (const bool destroyed : {false, true}) {
        SCOPED_TRACE(destroyed);
        ASSERT_NE(Build("CameraClip"), nullptr);
        const std::int32_t live = vireo::cinema::liveBoundCameraBlocks();
        scheduler_->Execute();
        ASSERT_EQ(vireo::cinema::liveBoundCameraBlocks(), live + 1);
        // Kept as a bare address, since in the second pass the clip is destroyed before the last
        // lookup. The address serves as a key for boundCameraClipWaiting and is not followed. It
        // is taken as IClip to match the pointer the command carries.
        const void* clip = static_cast<S::IClip*>(scheduler_->GetClip(0));
        ASSERT_TRUE(vireo::cinema::boundCameraClipWaiting(clip));
        if (destroyed) {
            scheduler_.reset();  // the schedule and its clips are gone
            object_.reset();
        } else {
            S::ClipParameter parameter(scheduler_.get());
            scheduler_->GetClip(0)->OnRelease(parameter);
        }
        EXPECT_FALSE(vireo::cinema::boundCameraClipWaiting(clip));
        // The command is still in the list and still holds the old addresses. It must learn from
        // the waiting record that the clip is gone, place nothing, and free the block all the
        // same.
        scene_->runCommandList(2);
        EXPECT_EQ(cameras_->placed, 0);
        EXPECT_EQ(vireo::cinema::liveBoundCameraBlocks(), live);
        cameras_->placed = 0;
    }
}
