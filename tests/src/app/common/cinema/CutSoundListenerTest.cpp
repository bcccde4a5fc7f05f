// The game's cutscene sound listener over recording services: music stops with their
// reports, fades and field-music records, listed stops, the music parameter and the voice
// versions of bound characters.
#include <app/common/cinema/CinemaServices.h>
#include <app/common/cinema/CutResourceListener.h>
#include <app/common/cinema/CutSoundListener.h>
#include <app/common/main/RegionSettings.h>
#include <app/common/sound/AsyncRegistrant.h>
#include <app/common/sound/SoundResourceNode.h>
#include <app/common/sound/cut/CutResourceManager.h>
#include <app/common/cinema/cutclip/CutClipVireoProxyActor.h>
#include <util/lib_sys/DebugLog.h>
#include <util/lib_sys/ScreenMessages.h>

#include <Kiva/Engine/Memory/EngineLog.h>
#include <Kiva/Engine/Dw/SceneGraph/Resource/ResourceNode.h>

#include <gtest/gtest.h>

#include <cstring>
#include <set>
#include <string>
#include <vector>

namespace {

using vireo::cinema::CutSoundListener;
namespace Res = ::Varn::Kiva::Engine::Dw::SceneGraph::Resource;

FixedName N(const char* text) { return FixedName::fromText(text); }

// True when a readable screen message contains the fragment. strstr matches part of a text, so a
// caller can pass just "[se_gone]" with some words around it. Rows for which getScreenMessage
// returns false are skipped. Messages left by an earlier step count too, so a test that expects
// false needs a cleared screen.
bool reported(const char* fragment) {
    for (std::int32_t row = 0; row < vireo::screenMessageRowCount(); ++row) {
        vireo::ScreenMessage m{};
        if (vireo::getScreenMessage(row, &m) && std::strstr(m.text, fragment)) return true;
    }
    return false;
}

// Stands in for the game's services and writes what the listener does to the music into one log,
// in call order, so that a test checks the sequence as well as the values. Pure queries such as
// isMusic and musicState leave no line; their answers come from the fields, which a test sets
// before the call.
struct Services : vireo::cinema::CinemaServices {
    std::set<std::string> music{"bgm_field"};
    std::int32_t state = 1;
    std::vector<std::string> log;
    std::set<std::string> unavailable;
    bool isMusic(const FixedName& n) override { return music.count(n.c_str()) != 0; }
    std::int32_t musicState(const FixedName&) override { return state; }
    void stopMusic(const FixedName& n, float s) override {
        // Turns the fade back into the listener's ticks: 90000 ticks arrive as 90000 / 300000 =
        // 0.3 and are logged as 90000. The added half absorbs float error, which the cast to int
        // could otherwise turn into 89999.
        log.push_back(std::string("stop ") + n.c_str() + " " + std::to_string(int(s * 300000.0f + 0.5f)));
    }
    FixedName currentMusic() override { return N("bgm_now"); }
    void setMusicParameter(float v, float s) override {
        // The value is cut to whole hundredths without rounding. That suits 0.5 and 0.25, which
        // are exact in binary and log as 50 and 25; an inexact value could log one lower.
        log.push_back("parameter " + std::to_string(int(v * 100)) + " " + std::to_string(int(s * 300000.0f + 0.5f)));
    }
    void recordMusicStop(const FixedName& n, std::int32_t layer) override {
        log.push_back(std::string("record ") + n.c_str() + " " + std::to_string(layer));
    }
    // Every name counts as available until a test lists it in unavailable.
    bool soundNameAvailable(const FixedName& n) override { return unavailable.count(n.c_str()) == 0; }
    bool hasOffset = false;
    float offset = 0.0f;
    bool starts = true;
    // Without a configured offset the output stays untouched, so the caller has to go by the
    // result and keep its own offset.
    bool configuredMusicOffset(float* out) override {
        if (hasOffset) *out = offset;
        return hasOffset;
    }
    bool playMusic(const FixedName& n, float from) override {
        // The start position is logged in tenths: 2.5 gives 25 and 12.0 gives 120. The line is
        // written before the result is known, so a refused start shows in the log as well.
        log.push_back(std::string("play ") + n.c_str() + " " + std::to_string(int(from * 10.0f)));
        return starts;
    }
    std::int32_t musicId = 0;
    // Goes through playMusic, so a start logs the same line whether or not the caller asks for an
    // id. A refused start gives id 0.
    bool playMusicWithId(const FixedName& n, float from, std::int32_t* id) override {
        *id = starts ? musicId : 0;
        return playMusic(n, from);
    }
    void recordMusicPlay(const FixedName& n, std::int32_t layer) override {
        log.push_back(std::string("cut play ") + n.c_str() + " " + std::to_string(layer));
    }
};

// The listener keeps a pointer to services, so services is declared first: it is built before the
// listener and destroyed after it.
class SoundListener : public ::testing::Test {
protected:
    void SetUp() override {
        vireo::initDebugLog();
        vireo::testing::clearScreenMessages();
    }
    Services services;
    CutSoundListener listener{&services};
};

// State 1 brings the report and state 3 does not, but the report holds nothing back: each case
// logs the stop and then its record. A fade of 0 reaches the music manager as 20000 ticks, a
// fifteenth of a second, while 90000 passes unchanged.
TEST_F(SoundListener, MusicStopsReportUnlessStoppedByTheirClip) {
    Res::ResourceNode node;
    node.SetName("bgm_field");
    struct Case {
        std::int32_t state;
        std::int32_t fade;
        bool report;
        const char* stop;
    } cases[] = {{1, 0, true, "stop bgm_field 20000"}, {3, 0, false, "stop bgm_field 20000"},
                 {3, 90000, false, "stop bgm_field 90000"}};
    for (const Case& c : cases) {
        // Without this, the message of the first case would still be on the screen and the later
        // cases, which expect none, would fail.
        vireo::testing::clearScreenMessages();
        services.log.clear();
        services.state = c.state;
        // The player, object and clip are null and the controller is empty: on this path the
        // music's name comes from the node alone.
        listener.StopSound(nullptr, nullptr, nullptr, {}, &node, c.fade, false);
        EXPECT_EQ((std::vector<std::string>{c.stop, "record bgm_field 1"}), services.log);
        EXPECT_EQ(c.report, reported("BgmStopクリップを使用してください [bgm_field]"));
    }
    // Not music: the engine's stop, nothing of the music manager.
    services.log.clear();
    // Only the name changes. It is not in services.music, and that alone takes the stop away from
    // the music manager.
    node.SetName("se_door");
    listener.StopSound(nullptr, nullptr, nullptr, {}, &node, 0, false);
    EXPECT_TRUE(services.log.empty());
}

// The clip asks for 2.5, logged as 25; a configured offset of 12.0 takes its place and is logged
// as 120. In the last case the manager refuses the start: StartSound returns false, yet the cut's
// play is still recorded.
TEST_F(SoundListener, MusicStartsThroughTheMusicManagerFromItsOffset) {
    Res::ResourceNode music, effect;
    music.SetName("bgm_field");
    effect.SetName("se_door");
    struct Case {
        bool configured;
        bool starts;
        const char* play;
    } cases[] = {{false, true, "play bgm_field 25"}, {true, true, "play bgm_field 120"},
                 {true, false, "play bgm_field 120"}};
    for (const Case& c : cases) {
        services.log.clear();
        services.hasOffset = c.configured;
        services.offset = 12.0f;
        services.starts = c.starts;
        // Music gets an empty controller at creation, since the music manager plays it and there
        // is no engine sound to control.
        EXPECT_TRUE(listener.CreateSound(nullptr, nullptr, nullptr, nullptr, &music, 3).IsEmpty());
        EXPECT_EQ(listener.StartSound(nullptr, nullptr, nullptr, {}, &music, 2.5f, 1.0f, 0, 1, 1, false, false),
                  c.starts);
        EXPECT_EQ(services.log, (std::vector<std::string>{c.play, "cut play bgm_field 1"})) << c.play;
    }
    // Any other sound keeps the engine's start and leaves the music alone.
    services.log.clear();
    // services.starts is still false from the last case, so the true here cannot have come from
    // the music services.
    EXPECT_TRUE(listener.StartSound(nullptr, nullptr, nullptr, {}, &effect, 2.5f, 1.0f, 0, 1, 1, false, false));
    EXPECT_TRUE(services.log.empty());
}

// The engine's start takes its controller read only and its readiness check stays "ready"; the
// game's own start hands back a controller of the playing music.
TEST_F(SoundListener, TheGamesMusicStartGivesTheMusicsControllerAndTheEngineSlotsKeepTheirMeaning) {
    Res::ResourceNode music;
    music.SetName("bgm_field");
    services.musicId = 77;
    CutSoundListener::SoundController controller;
    // An id unlike 77, so that the check below shows the controller was really overwritten.
    controller.id = 5;
    EXPECT_TRUE(listener.startMusic(N("bgm_field"), 2.5f, &controller));
    EXPECT_EQ(controller.id, 77);
    EXPECT_EQ(services.log, (std::vector<std::string>{"play bgm_field 25", "cut play bgm_field 1"}));
    services.starts = false;
    // A refused start also clears the controller, which still held 77 from the start before.
    EXPECT_FALSE(listener.startMusic(N("bgm_field"), 2.5f, &controller));
    EXPECT_TRUE(controller.IsEmpty());
    services.starts = true;
    const CutSoundListener::SoundController given{};
    EXPECT_TRUE(listener.StartSound(nullptr, nullptr, nullptr, given, &music, 2.5f, 1.0f, 0, 1, 1, false, false));
    EXPECT_TRUE(given.IsEmpty());
    EXPECT_TRUE(listener.IsSoundReady(nullptr, nullptr, nullptr, &music));
    // Readiness does not depend on the node: even a null one is answered with true.
    EXPECT_TRUE(listener.IsSoundReady(nullptr, nullptr, nullptr, nullptr));
}

TEST_F(SoundListener, AMissingSoundIsReportedUnlessTheScheduleStops) {
    // The silent call has to come first, because the message of the second call stays on the
    // screen and would be found by the check for none.
    listener.SoundHook4(nullptr, nullptr, nullptr, N("se_gone"), 0, true);
    EXPECT_FALSE(reported("se_gone"));
    listener.SoundHook4(nullptr, nullptr, nullptr, N("se_gone"), 0, false);
    EXPECT_TRUE(reported("[se_gone]が読み込まれていない"));
}

// With the flag set, the fade is dropped: 60000 becomes a stop at 0, and 30000 a parameter change
// at 0. These stops are recorded before they are made, the reverse of StopSound, and the expected
// log depends on that order. Listed names are handled one after another, each with its record and
// its stop.
TEST_F(SoundListener, CurrentAndListedMusicStopAndTheParameterFades) {
    listener.SoundHook9(nullptr, nullptr, nullptr, 60000, false, 0);
    listener.SoundHook9(nullptr, nullptr, nullptr, 60000, true, 0);
    const FixedName names[2] = {N("bgm_a"), N("bgm_b")};
    listener.SoundHook10(nullptr, nullptr, nullptr, 30000, 2, names);
    listener.SetBGMVolume(nullptr, nullptr, nullptr, 0.5f, 30000, false, 0);
    listener.SetBGMVolume(nullptr, nullptr, nullptr, 0.25f, 30000, true, 0);
    EXPECT_EQ((std::vector<std::string>{"record bgm_now 1", "stop bgm_now 60000", "record bgm_now 1",
                                        "stop bgm_now 0", "record bgm_a 1", "stop bgm_a 30000", "record bgm_b 1",
                                        "stop bgm_b 30000", "parameter 50 30000", "parameter 25 0"}),
              services.log);
}

TEST_F(SoundListener, ListedMusicWithoutNamesStops) {
    const FixedName names[1] = {N("bgm_a")};
    // The names pointer is valid, so it is the count of 0 that ends the program. EXPECT_DEATH runs
    // the call in a child process and matches the message there, so the test run itself goes on.
    EXPECT_DEATH(listener.SoundHook10(nullptr, nullptr, nullptr, 0, 0, names), "music stop with 0 names");
}

// The version is the four characters after "p_hy_" in the binding, and it replaces the four after
// "fp_" in the sound: "b123" turns "fp_a000_x" into "fp_b123_x". The binding therefore needs nine
// characters, and the sound an underscore after its version. The result says whether the name
// changed, so a name already of that version gives false, and a refused name stays as it was.
TEST_F(SoundListener, VoiceVersionsFollowTheBinding) {
    struct Case {
        const char* sound;
        const char* binding;
        bool changed;
        const char* result;
    } cases[] = {
        {"fp_a000_x", "p_hy_b123", true, "fp_b123_x"},
        {"fp_b123_x", "p_hy_b123", false, "fp_b123_x"},   // already this version
        {"fp_a000_x", "p_hy", false, "fp_a000_x"},        // binding too short
        {"fp_a000_x", "p_hy_b12", false, "fp_a000_x"},    // eight characters
        {"fp_a000x", "p_hy_b123", false, "fp_a000x"},     // no underscore after the version
        {"vo_a000_x", "p_hy_b123", false, "vo_a000_x"},
        {"fp_a000_x", "p_xx_b123", false, "fp_a000_x"},
    };
    for (const Case& c : cases) {
        FixedName name = N(c.sound);
        EXPECT_EQ(c.changed, CutSoundListener::voiceVersion(N(c.binding), &name)) << c.sound << " " << c.binding;
        EXPECT_EQ(N(c.result), name) << c.sound << " " << c.binding;
    }
}

TEST_F(SoundListener, PrepareSoundRenamesForTheBoundActorWithTheFlag) {
    std::uint8_t record[64] = {};
    record[0] = 36;
    vireo::cinema::cutclip::VireoProxyActor proxy(record, nullptr, {});
    proxy.boundName = N("p_hy_b123");
    FixedName name = N("fp_a000_x");
    EXPECT_FALSE(listener.PrepareSound(nullptr, &proxy, nullptr, nullptr, name, 0, 0));  // no flag
    EXPECT_EQ(N("fp_a000_x"), name);
    EXPECT_TRUE(listener.PrepareSound(nullptr, &proxy, nullptr, nullptr, name, 0, 0x10));
    EXPECT_EQ(N("fp_b123_x"), name);
    // No line of that version: the plain line of the voice.
    services.unavailable = {"fp_c456_x"};
    // The name is still "fp_b123_x" from the step before. The new binding makes it "fp_c456_x",
    // which is unavailable, so the last two digits of the version become 00 and the result is
    // "fp_c400_x". That still counts as a rename.
    proxy.boundName = N("p_hy_c456");
    EXPECT_TRUE(listener.PrepareSound(nullptr, &proxy, nullptr, nullptr, name, 0, 0x10));
    EXPECT_EQ(N("fp_c400_x"), name);
    EXPECT_FALSE(listener.PrepareSound(nullptr, nullptr, nullptr, nullptr, name, 0, 0x10));  // no binding
}

// ---- The resource listener's language filter

std::vector<std::string>* gEngineLines = nullptr;
// The engine's log takes a plain function pointer, which cannot carry a test's vector, so the
// lines go through gEngineLines and are dropped while it is null. The level is put in front of the
// text, which makes a one-digit level the first character of the line.
int recordEngineLine(const char* text, int level) {
    if (gEngineLines) gEngineLines->push_back(std::to_string(level) + " " + text);
    return 0;
}

// A language from 0 to 7 is tested against the bit of its own number: 3 needs 1 << 3 = 0x8.
// Languages 8 and 10, and -1, fall back to bit 0, so 10 is refused with 0x400. In area 3, language
// 0 uses bit 1 instead, while language 3 keeps its own bit. Language 11 is refused even with every
// bit set.
TEST(ResourceListener, LanguageMaskFollowsTheSettings) {
    using vireo::cinema::CutResourceListener;
    struct Case {
        std::int32_t language, area;
        std::uint32_t mask;
        bool allowed;
    } cases[] = {
        {0, 0, 0x1, true},   {0, 0, 0x2, false},  {3, 0, 0x8, true},   {3, 0, 0x1, false},
        {7, 0, 0x80, true},  {8, 0, 0x1, true},   {10, 0, 0x1, true},  {10, 0, 0x400, false},
        {-1, 0, 0x1, true},  {0, 3, 0x2, true},   {0, 3, 0x1, false},  {3, 3, 0x8, true},
        {11, 0, 0xFFFFFFFF, false},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(c.allowed, CutResourceListener::languageAllows(c.mask, c.language, c.area))
            << c.language << " " << c.area << " " << c.mask;
    }
    std::vector<std::string> lines;
    gEngineLines = &lines;
    // The callback is global, so the old one is kept and put back as soon as the one call under
    // test is done.
    const auto saved = ::Varn::Kiva::Engine::engineLogCallback;
    ::Varn::Kiva::Engine::engineLogCallback = &recordEngineLine;
    EXPECT_FALSE(CutResourceListener::languageAllows(1, 12, 0));
    ::Varn::Kiva::Engine::engineLogCallback = saved;
    // Cleared before the ASSERT below, which can leave the test early; the pointer would otherwise
    // outlive the local vector it points to.
    gEngineLines = nullptr;
    ASSERT_EQ(1u, lines.size());
    EXPECT_NE(std::string::npos, lines[0].find("[ERROR][CinemaCutSceneListener:1720] 未対応の言語モードです。12"));
    EXPECT_EQ('3', lines[0][0]);
    // Through the slot, with the game's settings.
    vireo::main::testing::resetRegionSettings();
    // Language 3 in area 0 selects mask bit 0x8, so the first IsResourceReady below passes and the
    // second, with 0x1, does not. The settings are global and are reset before and after, to keep
    // them out of other tests.
    vireo::main::setLanguage(3);
    vireo::main::setArea(0);
    vireo::main::markRegionSettingsReady();
    CutResourceListener listener;
    std::uint32_t word = 0;
    EXPECT_TRUE(listener.IsResourceReady(nullptr, nullptr, FixedName{}, &word, 0x8));
    EXPECT_FALSE(listener.IsResourceReady(nullptr, nullptr, FixedName{}, &word, 0x1));
    vireo::main::testing::resetRegionSettings();
}

// The game sound's registrant as the cutscene resources reach it: nodes of the general group
// for the names given.
class Registrant final : public vireo::sound::IAsyncRegistrant {
public:
    std::set<std::string> names;
    bool cancelRequest(vireo::sound::thread::LoadTicket*) override { return false; }
    void cancelGroup(const FixedName&) override {}
    void waitForLoads(const FixedName&, std::int32_t) override {}
    void update() override {}
    vireo::sound::thread::LoadTicket* request(const FixedName&, const FixedName&, std::int32_t) override {
        // No ticket is given out, so nothing can be loaded through this registrant; a sound is
        // found only if getResourceNode already knows its name.
        return nullptr;
    }
    vireo::sound::thread::LoadTicket* requestGroupPair(const FixedName&, const FixedName*, std::int32_t,
                                                       std::int32_t) override {
        return nullptr;
    }
    bool release(const FixedName&, const FixedName&) override { return false; }
    ::Varn::Kiva::Engine::Dw::SceneGraph::ReferencePtr<vireo::sound::SoundResourceNode> getResourceNode(
        const FixedName& group, const FixedName& name) override {
        // Another group or an unlisted name gives an empty pointer, the case of a sound that is
        // not resident.
        if (std::string(group.c_str()) != "general" || !names.count(name.c_str())) return {};
        // Each call makes a new node and keeps no reference to it, so the reference count a test
        // reads is that of the code under test alone. Bank id 9 is what the envelope has to pass
        // on.
        return new (::Varn::Kiva::Engine::Memory::MakeTag("Test.Sound")) vireo::sound::SoundResourceNode(name, 9, nullptr);
    }
    void releaseGroup(const FixedName&) override {}
};

// The game's preparation and continuous music reach the cut sound resources; without them,
// or without the music's sound resource, nothing is held and continuous music is reported.
TEST(SoundListenerResources, PreparedSoundsAndContinuousMusicGoToTheCutSoundResources) {
    vireo::initDebugLog();
    vireo::testing::clearScreenMessages();
    CutSoundListener listener;
    Res::ResourceNode node;
    node.SetName("bgm_loop");
    // No cut resource manager is set yet, so there is nobody to hold the sound and the preparation
    // is refused.
    EXPECT_FALSE(listener.prepareCutSound(nullptr, N("se_door"), 3, false));
    EXPECT_EQ(listener.continuousMusic(nullptr, N("bgm_loop"), &node), 0);
    EXPECT_EQ(listener.continuousMusic(nullptr, N("bgm_loop"), nullptr), 0);
    EXPECT_TRUE(reported("ACCデータにBGMの垂れ流し設定が記述してある [bgm_loop]"));

    Registrant registrant;
    registrant.names = {"se_door", "bgm_loop"};
    vireo::sound::cut::CutResourceManager manager(&registrant, nullptr);
    // The global pointer now refers to a local manager, so it has to be set back to null before
    // the test returns.
    vireo::sound::cut::setCutResourceManager(&manager);
    EXPECT_TRUE(listener.prepareCutSound(nullptr, N("se_door"), 3, false));
    EXPECT_TRUE(listener.prepareCutSound(nullptr, N("se_door"), 3, true));
    EXPECT_FALSE(listener.prepareCutSound(nullptr, N("se_gone"), 3, true));
    // An empty name is refused even though a manager is there.
    EXPECT_FALSE(listener.prepareCutSound(nullptr, FixedName{}, 3, false));
    EXPECT_EQ(manager.extraCount(N("se_door")), 0);  // resident: nothing extra to load
    // The same call gave 0 above; now the registrant has a resource for the music, and the manager
    // takes it.
    EXPECT_EQ(listener.continuousMusic(nullptr, N("bgm_loop"), &node), 1);
    vireo::sound::cut::setCutResourceManager(nullptr);
}

TEST(ResourceListener, CutsceneSoundsComeFromTheGameSoundInAnEnvelope) {
    using Ptr = ::Varn::Kiva::Engine::Dw::SceneGraph::ReferencePtr<Res::ResourceNode>;
    using vireo::cinema::CutResourceListener;
    CutResourceListener listener;
    // The first letter goes into the lowest byte: 'f' 0x66, 'c' 0x63 and twice 's' 0x73 make
    // 0x73736366.
    const std::uint32_t fcss = std::uint32_t('f') | std::uint32_t('c') << 8 | std::uint32_t('s') << 16 |
                               std::uint32_t('s') << 24;
    EXPECT_EQ(fcss, CutResourceListener::kTypeCutSound);
    // No game sound: nothing to find.
    EXPECT_EQ(listener.FindResource(nullptr, nullptr, nullptr, N("se_door"), fcss), nullptr);

    Registrant registrant;
    registrant.names = {"se_door"};
    vireo::sound::cut::CutResourceManager manager(&registrant, nullptr);
    vireo::sound::cut::setCutResourceManager(&manager);
    {
        // The pointer lives only in this block, so the envelope and the node it wraps are let go
        // while the manager and the registrant still exist.
        Ptr found(listener.FindResource(nullptr, nullptr, nullptr, N("se_door"), fcss));
        // The cast tells the envelope from a bare SoundResourceNode: the caller has to get the
        // wrapper, with the name and bank id readable through it.
        auto* envelope = dynamic_cast<SoundResourceNodeEnvelope*>(found.Get());
        ASSERT_NE(envelope, nullptr);
        EXPECT_STREQ(envelope->GetName(), "se_door");
        EXPECT_EQ(envelope->GetBankId(), 9u);
        // The envelope holds the only reference on the game sound's node.
        EXPECT_EQ(envelope->wrapped()->GetRefCount(), 1u);
        EXPECT_EQ(found->GetRefCount(), 1u);
    }
    // An unknown sound gives null and not an envelope around nothing.
    EXPECT_EQ(listener.FindResource(nullptr, nullptr, nullptr, N("se_gone"), fcss), nullptr);
    // Another type code keeps the engine's search (nothing without a reference).
    EXPECT_EQ(listener.FindResource(nullptr, nullptr, nullptr, N("se_door"), 0x73736366u ^ 1u), nullptr);
    vireo::sound::cut::setCutResourceManager(nullptr);
}

}  // namespace
