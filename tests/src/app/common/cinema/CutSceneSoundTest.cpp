// A story cutscene's sounds through their owners: the cut's sound plan loads its bank, by the
// sound dictionary's file, into the cut's own group of the sound root's storage (the load
// command run for the loader's request); the cinema plays the schedule on the cutscene
// player with the game's listeners, whose sound clip finds the bank there and plays it on the
// sound driver, heard in the audio rig's capture, while the manager follows the cut scene and
// loads the plan's later banks in time; once the cutscene has ended and its data is let go,
// the group and its banks are gone. A bank the plan does not load is not played.
#include <app/common/cinema/CinemaContext.h>
#include <app/common/cinema/CinemaController.h>
#include <app/common/cinema/CutResourceListener.h>
#include <app/common/main/ScriptTaskIdServer.h>
#include <app/common/sound/AsyncRegistrant.h>
#include <app/common/sound/cut/CutResourceManager.h>
#include <app/common/sound/cut/CutSoundPlan.h>
#include <app/common/sound/thread/LoadCommand.h>
#include <util/lib_sys/DebugLog.h>
#include <util/lib_sys/ThreadUtil.h>

#include <Kiva/Engine/Common/ISceneObject/IInquiryPackResource.h>
#include <Kiva/Engine/Common/ISceneObject/IWorld.h>
#include <Kiva/Engine/Cut/CutScenePlayer/CutSceneObject.h>
#include <Kiva/Engine/Cut/CutScenePlayer/CutScenePlayer.h>
#include <Kiva/Engine/Cut/Plugins/SoundClips.h>
#include <Kiva/Engine/Cut/Scheduler/CutSceneResourceNode.h>
#include <Kiva/Engine/Memory/Alternative/ResourceHeaps.h>
#include <Kiva/Engine/Memory/EngineLog.h>
#include <Kiva/Engine/Sd/Driver/SoundContainer.h>
#include <Kiva/Engine/Sd/Driver/SoundDriver.h>

#include <gtest/gtest.h>

#include <array>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cmath>
#include <cstring>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "../../../../kiva/memory/MovableTestSupport.h"
#include "../sound/SoundRootFixture.h"
#include <writers/CutPlanWriter.h>
#include <writers/ScheduleWriter.h>

namespace {

namespace Eng = ::Varn::Kiva::Engine;
namespace S = Eng::Cut::Scheduler;
namespace P = Eng::Cut::CutScenePlayer;
namespace SO = Eng::Common::ISceneObject;
namespace SG = Eng::Dw::SceneGraph;
namespace Alt = Eng::Memory::Alternative;
namespace rig = plat::audio::testing;

constexpr std::int32_t kFrame = 10010;
constexpr std::int32_t kCutFrames = 90;  // three seconds, a second more than the plan's window

FixedName cutName(const char* text) { return FixedName::fromText(text); }

// How often the text holds the fragment.
int timesIn(const std::string& text, const std::string& fragment) {
    int n = 0;
    for (std::size_t at = text.find(fragment); at != std::string::npos; at = text.find(fragment, at + 1)) ++n;
    return n;
}

struct NoWorld : SO::IWorld {
    SO::IActorContainer* GetActorContainer() override { return nullptr; }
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

struct EveryPack : SO::IInquiryPackResource {
    bool RequestPack(const char*) override { return true; }
    void ReleasePack(const char*) override {}
    bool IsPackLoaded(const char*) override { return true; }
};

// The asynchronous loader's sound commands, each run at once on a game thread of its own, as
// the loader thread would.
class LoadAtOnce final : public vireo::sound::ISoundLoadQueue {
public:
    std::uint32_t requestSoundBank(const FixedName& group, const FixedName& name, std::int32_t, bool stream,
                                   bool) override {
        std::thread loader([&] {
            const std::uint64_t id = vireo::ThreadUtil::getCurrentThreadId();
            vireo::ThreadUtil::registerThread(id);
            vireo::sound::thread::loadResource(group, name, vireo::sound::SoundModule::getResourceStorage(),
                                               vireo::sound::SoundModule::getResourceLoader(), stream);
            vireo::ThreadUtil::unregisterThread(id);
        });
        loader.join();
        std::lock_guard<std::mutex> hold(lock_);
        requested.push_back(std::string(group.c_str()) + "/" + name.c_str());
        return ++next_;
    }
    std::uint32_t requestSoundBankPair(const FixedName&, const FixedName&, const FixedName&) override { return 0; }
    bool cancel(std::uint32_t) override { return false; }
    bool isValidId(std::uint32_t) override { return false; }
    std::vector<std::string> requests() {
        std::lock_guard<std::mutex> hold(lock_);
        return requested;
    }

private:
    std::mutex lock_;
    std::vector<std::string> requested;
    std::uint32_t next_ = 0;
};

// The cutscene loader's data and the cut sound set-up, as the game's services give them.
struct CutServices : vireo::cinema::CinemaServices {
    std::map<std::string, S::CutSceneResourceNode*> data;
    bool findSuccession(const FixedName& name, vireo::cinema::SuccessionRow* row) override {
        if (std::string(name.c_str()) != "suc_default") return false;
        *row = vireo::cinema::SuccessionRow{};
        row->words[0] = 0x1FFu << 9 | 0x1FFu << 18 | 1u << 27 | 1u << 7;  // no trigger, no wait, skippable
        row->words[1] = 0x1FFu | 0x1FFu << 9;
        return true;
    }
    bool cutsceneDataReady(const FixedName& name) override { return data.count(name.c_str()) != 0; }
    S::CutSceneResourceNode* cutsceneData(const FixedName& name) override {
        auto it = data.find(name.c_str());
        return it == data.end() ? nullptr : it->second;
    }
    void cutSoundSetup(const FixedName& name, P::CutSceneObject* object) override {
        vireo::sound::SoundModule::getCutResourceManager()->setup(name, object);
    }
    void cutSoundEventEnd(const FixedName& name, P::CutSceneObject* object) override {
        vireo::sound::SoundModule::getCutResourceManager()->onEventEnd(name, object);
    }
};

class CutSceneSound : public SoundRootTest {
protected:
    void SetUp() override {
        SoundRootTest::SetUp();
        vireo::initDebugLog();
        vireo::ThreadUtil::initialize();  // once per process; game threads register with it
        if (!vireo::main::scriptTaskIdsInitialised()) vireo::main::initScriptTaskIds(1);
        vireo::sound::SoundRootHost host;
        host.loadQueue = &loads_;
        vireo::sound::setSoundRootHost(host);
        vireo::sound::SoundModule::getInstance();
        addFile("se_cut", toneBank(0.5f));
        addFile("se_other", toneBank(0.5f));
        addFile("se_late", toneBank(0.5f));
        // What the game tells the cut sound manager of the cut scenes it follows: the cinema
        // that plays one names it.
        vireo::sound::cut::CutSoundHost cuts;
        cuts.describe = [](P::CutSceneObject* object, FixedName* cut, std::int64_t* ticks, bool* skipping) {
            const auto* cinema = static_cast<const vireo::cinema::CinemaContext*>(object->GetUserData());
            if (!cinema) return false;
            *cut = cinema->name;
            *ticks = S::GetTicksPerFrame();
            *skipping = object->GetSkipFlag();
            return true;
        };
        cuts.freeLoaderSlots = [] { return std::int32_t(128); };
        vireo::sound::cut::setCutSoundHost(cuts);
        Alt::SetResourceSeparateHeap(heap_.Get());
        savedTicks_ = S::GetTicksPerFrame();
        S::SetTicksPerFrame(kFrame);
        P::CutScenePlayer::DestroyInstance();
        P::CutScenePlayer::SetReferenceResourceMaker(nullptr);
        player_ = P::CutScenePlayer::GetInstance();
        ASSERT_NE(player_, nullptr);
        ASSERT_TRUE(player_->Initialize(&world_, &packs_));
        Eng::Cut::Plugins::RegistSoundClips(player_->GetClipFactory());
        controller_ = std::make_unique<vireo::cinema::CinemaController>(&services_);
        controller_->setZoneSync(true);
        controller_->installListeners();
    }
    void TearDown() override {
        vireo::sound::cut::setCutSoundHost({});
        controller_.reset();
        P::CutScenePlayer::DestroyInstance();
        nodes_.clear();
        S::SetTicksPerFrame(savedTicks_);
        Alt::SetResourceSeparateHeap(nullptr);
        rig::setGate(false);
        SoundRootTest::TearDown();
    }
    // A bank of one held tone of 480 Hz at the amplitude.
    static Bytes toneBank(float amplitude) {
        qzbtest::BankSpec spec;
        qzbtest::SoundSpec sound;
        sound.bus = 1;
        sound.tracks = {0};
        sound.lengthMs = 400;
        spec.sounds = {sound};
        std::array<std::uint8_t, 128> param{};
        const float distance = 100.0f;
        std::memcpy(param.data() + 52, &distance, 4);  // little-endian host
        spec.params = {param};
        spec.tracks = {tracktest::Assemble("SelectAudio bank=1 index=0\nNoteOn\nWait ms=400\nKeyOff\nEnd")};
        std::vector<std::int16_t> samples(4800);
        for (std::size_t i = 0; i < samples.size(); ++i)
            samples[i] = std::int16_t(amplitude * 32767.0f * std::sin(2.0 * M_PI * 480.0 * double(i) / 48000.0));
        spec.audio = {qzbtest::PcmAudio(samples, 1, 48000)};
        return qzbtest::Build(spec);
    }
    // The cut's data as its loader hands it over: its plan (the banks at their frames) to the cut
    // sound manager on a loader thread, which waits for the loads, then its schedule.
    void loadCut(const char* name, const std::vector<std::pair<std::string, std::int32_t>>& planned,
                 const char* played) {
        cutplan::Plan plan;
        cutplan::Block block;
        block.name = "block0";
        block.end = std::uint32_t(kCutFrames * kFrame);
        for (const auto& [bank, at] : planned) {
            cutplan::Resource resource;
            resource.name = bank;
            resource.time = std::uint32_t(at * kFrame);
            block.resources.push_back(resource);
        }
        plan.blocks = {block};
        const std::vector<std::uint8_t> bytes = cutplan::write(plan);
        std::atomic<bool> added{false};
        std::thread loader([&] {
            const std::uint64_t id = vireo::ThreadUtil::getCurrentThreadId();
            vireo::ThreadUtil::registerThread(id);  // a game thread, as the loader's are
            vireo::sound::SoundModule::getCutResourceManager()->addCutData(cutName(name), bytes.data(),
                                                                          std::uint32_t(bytes.size()), false);
            vireo::ThreadUtil::unregisterThread(id);
            added = true;
        });
        // The main thread's sound update completes the loads the loader thread waits for.
        const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(20);
        while (!added && std::chrono::steady_clock::now() < until) {
            vireo::sound::SoundModule::updateAsync();
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
        if (!added) {
            std::fprintf(stderr, "the cut's sound loads never completed\n");
            std::abort();
        }
        loader.join();

        cuttest::ScheduleSpec spec;
        spec.strings = {"CommonActor", "SEClip"};
        spec.actorTypes = {{0, 1}};
        spec.clipTypes = {{1, 6}};
        spec.actors = {cuttest::ActorRecord(0, 10)};
        spec.resourceIds = {{played, vireo::sound::cut::kCutSoundType}};
        // End at 16, resource 0 at 20, sound 0 at 24, volume 100 at 28; no other actor or element.
        cuttest::Bytes extra(44, 0);
        cuttest::Put32(extra, 0, std::uint32_t(20 * kFrame));
        cuttest::Put32(extra, 12, 100);
        cuttest::Put16(extra, 32, 0xffff);
        cuttest::Put16(extra, 34, 0xffff);
        spec.blocks[0].length = kCutFrames * kFrame;
        spec.blocks[0].flags = 1;
        spec.blocks[0].clips = {cuttest::ClipRecord(0, 0, 0, 0, extra)};
        spec.clipGids = {1000};
        const cuttest::Bytes image = cuttest::WriteSchedule(spec);
        const std::uint32_t type = SG::Resource::MakeTypeCode("scb");
        SG::ReferencePtr<SG::Resource::ResourceNode> node;
        nodeFactory_.CreateNodeFromMemory(node, &type, name, image.data(), std::uint32_t(image.size()), 0);
        ASSERT_TRUE(node);
        nodes_.push_back(node);
        services_.data[name] = static_cast<S::CutSceneResourceNode*>(node.Get());
    }
    void play(const char* name) {
        const FixedName n = cutName(name), s = cutName("suc_default");
        ASSERT_NE(controller_->createCinema(1, &n, &s, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr), 0u);
    }
    // One application frame with 33 ms of the driver and the mixer kept up with it; the
    // loudest sample mixed.
    float frame() {
        const std::uint32_t delta = kFrame;
        player_->Update(&delta);
        controller_->update();
        controller_->processSkips();
        float peak = 0.0f;
        for (now_ += 33.0; mixed_ <= now_;) {
            if (!rig::runQuantum()) break;
            for (const rig::Quantum& q : rig::capturedQuanta()) {
                for (float v : q.samples) peak = std::fmax(peak, std::fabs(v));
                mixed_ += double(q.samples.size() / q.channels) / 48.0;
            }
            rig::clearCapture();
        }
        return peak;
    }
    static std::int32_t soundsPlaying() {
        return Eng::Sd::SoundSystem::GetSoundDriver()->GetSoundContainer()->GetSoundCount();
    }
    static std::uint32_t bankOf(const char* group, const char* name) {
        return vireo::sound::SoundModule::getResourceStorage()->getDataId(cutName(group), cutName(name));
    }

    LoadAtOnce loads_;
    memtest::SeparateHeap heap_{1 << 20, 0, 64, 512};
    S::CutSceneResourceNodeFactory nodeFactory_;
    std::vector<SG::ReferencePtr<SG::Resource::ResourceNode>> nodes_;
    NoWorld world_;
    EveryPack packs_;
    P::CutScenePlayer* player_ = nullptr;
    CutServices services_;
    std::unique_ptr<vireo::cinema::CinemaController> controller_;
    std::int32_t savedTicks_ = 0;
    double now_ = 0.0, mixed_ = 0.0;
};

TEST_F(CutSceneSound, TheCutsBankLoadsWithItsPlanPlaysThroughTheDriverAndGoesWithTheCut) {
    ASSERT_NO_FATAL_FAILURE(loadCut("ev_test_000", {{"se_cut", 0}, {"se_late", 80}}, "se_cut"));
    // The bank of the plan's first two seconds, then the loader's mark that its loads are through.
    EXPECT_EQ(loads_.requests(), (std::vector<std::string>{"ev_test_000/se_cut", "/"}));
    ASSERT_NE(bankOf("ev_test_000", "se_cut"), 0u) << "the plan's bank is in the cut's group before the cut plays";
    EXPECT_EQ(bankOf("ev_test_000", "se_late"), 0u);

    rig::setGate(true);
    rig::clearCapture();
    plat::os::testing::DebugOutputCapture reports;
    play("ev_test_000");
    float heard = 0.0f;
    std::int32_t mostSounds = 0;
    for (int i = 0; i < 15; ++i) {
        heard = std::fmax(heard, frame());
        mostSounds = std::max(mostSounds, soundsPlaying());
    }
    EXPECT_EQ(mostSounds, 1) << "the clip's sound reached the driver";
    EXPECT_GT(heard, 0.05f) << "the tone is in the rig's capture";
    for (int i = 15; i < 150 && controller_->hasRunning(); ++i) frame();
    EXPECT_FALSE(controller_->hasRunning());
    EXPECT_EQ(timesIn(reports.Text(), "its sound bank"), 0) << "a planned bank is no missing one";
    // As the cut played, its plan's route moved on: the later bank was loaded for it in time.
    EXPECT_EQ(loads_.requests(), (std::vector<std::string>{"ev_test_000/se_cut", "/", "ev_test_000/se_late"}));
    EXPECT_NE(bankOf("ev_test_000", "se_late"), 0u);
    for (int i = 0; i < 300 && soundsPlaying() > 0; ++i) {
        frame();
        settle();
    }
    EXPECT_EQ(soundsPlaying(), 0) << "the clip's end stopped its sound";

    // The cut's data let go: its sounds go with it.
    vireo::sound::SoundModule::getCutResourceManager()->removeCutData(cutName("ev_test_000"));
    EXPECT_FALSE(vireo::sound::SoundModule::getCutResourceManager()->hasScheduler(cutName("ev_test_000")));
    EXPECT_EQ(bankOf("ev_test_000", "se_cut"), 0u);
    EXPECT_EQ(bankOf("ev_test_000", "se_late"), 0u);
    for (int i = 0; i < 200 && !vireo::sound::SoundModule::getResourceStorage()->collectReleased(); ++i) settle();
    EXPECT_TRUE(vireo::sound::SoundModule::getResourceStorage()->collectReleased()) << "the bank left the driver";
}

TEST_F(CutSceneSound, ABankThePlanDoesNotLoadIsNotPlayedAndTheCutStillEnds) {
    memtest::LogCapture engineLog;
    plat::os::testing::DebugOutputCapture reports;
    ASSERT_NO_FATAL_FAILURE(loadCut("ev_test_001", {{"se_other", 0}}, "se_cut"));
    ASSERT_NE(bankOf("ev_test_001", "se_other"), 0u);
    rig::setGate(true);
    play("ev_test_001");
    std::int32_t mostSounds = 0;
    for (int i = 0; i < 150 && (i < 2 || controller_->hasRunning()); ++i) {
        frame();
        mostSounds = std::max(mostSounds, soundsPlaying());
    }
    EXPECT_FALSE(controller_->hasRunning()) << "the cut plays on without the sound";
    EXPECT_EQ(mostSounds, 0);
    EXPECT_EQ(bankOf("ev_test_001", "se_cut"), 0u) << "nothing outside the plan was loaded for the cut";
    EXPECT_NE(engineLog.Text().find("'se_cut'"), std::string::npos) << engineLog.Text();
    // One line names the bank and the cutscene, however many frames the clip asked.
    EXPECT_EQ(timesIn(reports.Text(), "cutscene <ev_test_001>: its sound bank [se_cut] is not loaded"), 1)
        << reports.Text();
    vireo::sound::SoundModule::getCutResourceManager()->removeCutData(cutName("ev_test_001"));
}

}  // namespace
