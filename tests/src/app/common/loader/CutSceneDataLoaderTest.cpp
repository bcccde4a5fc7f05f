// The cutscene data loader over an archive of schedule packages and packs made by
// vireo-pack's package writer, with copying node factories, a cinema double and the memory
// budget watched.
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <algorithm>
#include <string>
#include <thread>
#include <vector>

#include <Kiva/Engine/Dw/SceneGraph/Resource/ResourceFactory.h>
#include <Kiva/Engine/Dw/SceneGraph/Resource/ResourceRoot.h>
#include <Kiva/Engine/Memory/AllocTag.h>
#include <Kiva/Engine/Memory/Alternative/ISpace.h>
#include <Kiva/Engine/Memory/Alternative/SystemHeapSpace.h>
#include <app/common/loader/AsyncLoader.h>
#include <app/common/loader/CutSceneDataLoader.h>
#include <app/common/loader/CutSceneSchedule.h>
#include <app/common/loader/LoaderRecordPools.h>
#include <app/common/loader/PackedResource.h>
#include <app/common/main/AppGameMemoryStateChecker.h>
#include <app/common/main/ScriptTaskIdServer.h>
#include <plat/os/Clock.h>
#include <plat/os/Process.h>
#include <plat/os/Thread.h>
#include <util/lib_gf/FileIdProbe.h>
#include <util/lib_sys/DebugOptions.h>

#include "../io/IoFixture.h"
#include "KvqWriter.h"

using namespace vireo::loader;
namespace Alt = Varn::Kiva::Engine::Memory::Alternative;
namespace SG = Varn::Kiva::Engine::Dw::SceneGraph;
namespace SGR = Varn::Kiva::Engine::Dw::SceneGraph::Resource;

namespace {

// Runs CutSceneDataLoader over a small archive of schedules and packs and checks references, label
// lookup, budgets and threading. SetUp installs process-wide services and creates a loader without
// a manager, so most tests see the result as soon as a request returns. The threaded tests add an
// AsyncLoaderManager and poll until its loader is idle. Hooks write to file-level variables, and
// TearDown deletes the loader before it checks that pools and budgets are back where they started.
// The last test reads schedule packages without any loader.
FixedName N(const char* text) { return FixedName::fromText(text); }

const Varn::Kiva::Engine::Memory::AllocTag kTag = Varn::Kiva::Engine::Memory::MakeTag("Test.CutNode");
// The first letter picks the file category in eventId, and the middle part is a zone code that
// gZoneCodes has to know.
constexpr const char* kCut = "ev_z010_010";
constexpr const char* kOther = "cs_z020_020";

// Atomic, like the two counters below, because hooks and factories may run on a loader thread
// while the test thread reads or sets them.
std::atomic<std::uint32_t> gAdvanceUs{0};
// How many more times the playing hook answers that the cutscene is running; it stops at zero and
// is not lowered further.
std::atomic<std::int32_t> gPlayingPolls{0};
std::atomic<std::int32_t> gVleafPushes{0};
std::vector<std::string> gDropped;
std::vector<std::string> gSound;

// Copies the bytes; each node moves the manual clock on, when one is set.
class CopyFactory : public SGR::IResourceNodeFactory {
public:
    void CreateNodeFromMemory(SG::ReferencePtr<SGR::ResourceNode>& out, const std::uint32_t* type, const char*,
                              const void* data, std::uint32_t size, std::int32_t) override {
        auto* node = new (kTag) SGR::DefaultResourceNode;
        node->SetResourceType(*type);
        node->CopyData(data, std::int32_t(size));
        out = node;
        // Whole milliseconds: 5000 gives a sleep of 5. Under a manual clock whose sleeps advance
        // it, this makes building an entry cost time without real waiting.
        if (gAdvanceUs) plat::os::sleepMilliseconds(gAdvanceUs / 1000);
    }
    // The factory gets a plain pointer to the bytes, which CreateNodeFromMemory copies, so the
    // node does not depend on the package's memory.
    bool TakesHandle() const override { return false; }
};

// A failed build is recorded as a test failure with the writer's message, and the test goes on
// with whatever was written.
std::vector<std::uint8_t> xkq(const std::vector<vireo::pack::XkqEntrySpec>& entries) {
    std::vector<std::uint8_t> out;
    std::string error;
    EXPECT_TRUE(vireo::pack::buildTypedXkq(entries, &out, &error)) << error;
    return out;
}

// Makes records of 32 bytes, 16 for the label and 16 for the entry name. Shorter texts are padded
// with zeros; a text of 16 characters fills its field and has no terminator.
std::vector<std::uint8_t> aliasRecords(const std::vector<std::pair<std::string, std::string>>& rows) {
    std::vector<std::uint8_t> out;
    for (const auto& row : rows) {
        std::uint8_t record[32] = {};
        std::memcpy(record, row.first.data(), std::min<std::size_t>(row.first.size(), 16));
        std::memcpy(record + 16, row.second.data(), std::min<std::size_t>(row.second.size(), 16));
        out.insert(out.end(), record, record + 32);
    }
    return out;
}

// Leaves out the terminator, so the size is that of the text: "SR" gives two bytes.
std::vector<std::uint8_t> bytes(const char* text) { return std::vector<std::uint8_t>(text, text + std::strlen(text)); }

// Four special entries with the "!!" prefix at most, and one ordinary entry, cam_a. The label
// lbl_gone points at an entry that is in none of the packs, for the lookup that has to fail.
std::vector<std::uint8_t> schedulePackage(bool withSound = true) {
    std::vector<vireo::pack::XkqEntrySpec> entries = {
        {"!!cutreslist", "", aliasRecords({{"lbl_hero", "hero_md"}, {"lbl_gone", "absent_md"}}), ""},
        {"!!cutvins", "", std::vector<std::uint8_t>(48, 9), ""},
        {"!!cutsch", "", std::vector<std::uint8_t>(64, 3), ""},
        {"cam_a", "scx", std::vector<std::uint8_t>(8, 1), ""},
    };
    if (withSound) entries.push_back({"!!cutsndrsinf", "", bytes("SRB-info"), ""});
    return xkq(entries);
}

// A null pack gives the id of the schedule file itself. Names that begin with 'e' go to category
// 11, others to 12.
std::uint64_t eventId(const char* name, const char* pack, std::uint32_t number = 0) {
    return FileIdProbe::makeFileId(name[0] == 'e' ? 11 : 12, N(name), number, pack);
}

// Zone codes "z010" and "z020" sit in slots 5 and 6.
class ZoneCodes : public IFileIdServices {
public:
    // Codes other than the two known ones give -1, for no slot.
    std::int32_t slotOfZoneCode(const FixedName& code) override {
        return code == N("z010") ? 5 : code == N("z020") ? 6 : -1;
    }
};
// Lives at file level because FileIdProbe is given its address, which has to stay valid until
// TearDown takes it back.
ZoneCodes gZoneCodes;

std::size_t count(const std::string& text, const std::string& what) {
    std::size_t n = 0;
    for (std::size_t at = text.find(what); at != std::string::npos; at = text.find(what, at + 1)) ++n;
    return n;
}

class CutSceneLoading : public vireo::io::test::ControllerFixture {
protected:
    void SetUp() override {
        ControllerFixture::SetUp();
        // In this style the child of a death test starts the test program anew instead of going on
        // from a bare fork, which matters once other threads may be running.
        GTEST_FLAG_SET(death_test_style, "threadsafe");
        vireo::main::initScriptTaskIds(0);
        // Installed ahead of the eventId calls below, whose names carry zone codes.
        FileIdProbe::setServices(&gZoneCodes);
        sliceBefore_ = getModelInitTimeSlice();
        // Long enough for the small packs here to build within one main thread call; the test of
        // the large pack shortens it.
        setModelInitTimeSlice(20000);
        vireo::setDebugOptionBits(vireo::kDebugLogWord, vireo::kDebugLogSwitch, true);
        space_ = Alt::createSystemHeapSpace("TestCutHeap");
        setLoaderMemoryChecker(&checker_);
        factories_ = new (kTag) SGR::ResourceFactorySet;
        // The entries of type "md" are found under kind 1 in the tests. Each kind gets a factory
        // object of its own.
        for (std::int32_t kind : {1, 3, 9})
            factories_->RegisterFactory(getPackResourceTypeCode(kind), new (kTag) CopyFactory);
        PackBuildServices build;
        build.factories = factories_;
        build.effectsEnabled = [] { return true; };
        setPackBuildServices(build);
        CutSceneServices services;
        // Answers true as many times as gPlayingPolls says and lowers it each time, so a test sets
        // how long an unload has to wait.
        services.cutscenePlaying = [](const FixedName&) {
            if (gPlayingPolls <= 0) return false;
            --gPlayingPolls;
            return true;
        };
        services.pushVleafBuild = [](ResourceNode*) { ++gVleafPushes; };
        services.dropActorResources = [](const FixedName& n) { gDropped.push_back(n.c_str()); };
        services.loadSoundResources = [](const FixedName& n, const std::uint8_t* info, std::uint32_t size) {
            // The information has no terminator, so the string is built with its size. The record
            // for kCut reads "ev_z010_010:SRB-info".
            gSound.push_back(std::string(n.c_str()) + ":" + std::string(reinterpret_cast<const char*>(info), size));
        };
        services.waitFrame = [] { std::this_thread::sleep_for(std::chrono::milliseconds(1)); };
        CutSceneDataLoader::setServices(services);
        gAdvanceUs = 0;
        gPlayingPolls = 0;
        gVleafPushes = 0;
        gDropped.clear();
        gSound.clear();
        // The pools are shared by the whole process, so TearDown compares with these starting
        // counts and not with zero.
        resourcesStart_ = packResourcePool().inUse();
        containersStart_ = packContainerPool().inUse();

        std::vector<vireo::pack::PackEntry> files;
        auto add = [&](std::uint64_t id, std::vector<std::uint8_t> data) {
            files.push_back(vireo::io::test::entry(id, std::move(data), false, "ev/" + std::to_string(files.size())));
        };
        add(eventId(kCut, nullptr), schedulePackage());
        add(eventId(kOther, nullptr), schedulePackage());
        add(eventId("ev_z010_030", nullptr), schedulePackage(false));
        // Four entries, so that the test of the large pack can expect at least four main thread
        // calls.
        add(eventId(kCut, "a01"), xkq({{"hero_md", "md", std::vector<std::uint8_t>(32, 4), ""},
                                       {"prop_md", "md", std::vector<std::uint8_t>(32, 5), ""},
                                       {"prop2_md", "md", std::vector<std::uint8_t>(32, 6), ""},
                                       {"prop3_md", "md", std::vector<std::uint8_t>(32, 7), ""}}));
        add(eventId(kCut, "b00"), xkq({{"fx_md", "md", std::vector<std::uint8_t>(16, 1), ""}}));
        add(eventId(kCut, "b01"), xkq({{"fx2_md", "md", std::vector<std::uint8_t>(16, 2), ""}}));
        add(eventId(kOther, "a01"), xkq({{"other_md", "md", std::vector<std::uint8_t>(16, 2), ""}}));
        // Registered under number 1 alone, so a check for this event file that looked only at
        // number 0 would miss it.
        add(eventId(kCut, "c01", 1), std::vector<std::uint8_t>(8, 0));  // a texture bank only
        ASSERT_EQ(vireo::io::kAddListOk, registerPack(vireo::io::test::buildOrFail(files), 0, "sys/ev.bin"));
        controller_->setDefaultMethodIndex(vireo::io::kMethodImage);
        loader_ = new CutSceneDataLoader(space_, nullptr, nullptr);
    }
    void TearDown() override {
        // Deleting the loader gives back what a test left loaded, so it has to come before the
        // pool and budget checks, and before the heap and the factories go.
        delete loader_;
        delete manager_;
        EXPECT_EQ(resourcesStart_, packResourcePool().inUse());
        EXPECT_EQ(containersStart_, packContainerPool().inUse());
        // Category 8 carries the packs and category 9 the schedules, as the tests of the single
        // loads show.
        EXPECT_EQ(0, checker_.getMainCurrent(8));
        EXPECT_EQ(0, checker_.getMainCurrent(9));
        // The services are static and outlive the loader; empty ones keep this test's hooks from
        // being called in the next.
        CutSceneDataLoader::setServices(CutSceneServices{});
        setPackBuildServices(PackBuildServices{});
        setModelInitTimeSlice(sliceBefore_);
        delete factories_;
        setLoaderMemoryChecker(nullptr);
        Alt::destroyAlternativeSpace(space_);
        vireo::main::testing::resetScriptTaskIds();
        FileIdProbe::setServices(nullptr);
        vireo::setDebugOptionBits(vireo::kDebugLogWord, vireo::kDebugLogSwitch, false);
        ControllerFixture::TearDown();
    }
    template <class F>
    static bool eventually(F condition) {
        const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(10);
        while (!condition()) {
            if (std::chrono::steady_clock::now() > end) return false;
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
        return true;
    }

    Alt::ISpace* space_ = nullptr;
    vireo::AppGameMemoryStateChecker checker_;
    SGR::ResourceFactorySet* factories_ = nullptr;
    CutSceneDataLoader* loader_ = nullptr;
    AsyncLoaderManager* manager_ = nullptr;
    std::uint32_t resourcesStart_ = 0;
    std::uint32_t containersStart_ = 0;
    std::uint32_t sliceBefore_ = 0;
};

TEST_F(CutSceneLoading, ASecondRequestOnlyCountsAndTheLastUnloadFrees) {
    loader_->requestSchedule(N(kCut), 0);
    // The exact size is not fixed here; the value is kept so that the second request can be shown
    // to add nothing.
    const std::int32_t charged = checker_.getMainCurrent(9);
    EXPECT_GT(charged, 0);
    EXPECT_TRUE(loader_->hasSchedule(N(kCut)));
    EXPECT_NE(nullptr, loader_->findScheduleNode(N(kCut)));  // what the cinema plays
    EXPECT_EQ(nullptr, loader_->findScheduleNode(N(kOther)));
    EXPECT_EQ((std::vector<std::string>{std::string(kCut) + ":SRB-info"}), gSound);
    loader_->requestSchedule(N(kCut), 0);
    EXPECT_EQ(charged, checker_.getMainCurrent(9));  // not read again
    // The sound information is handed over when the schedule is read, not once per request.
    EXPECT_EQ(1u, gSound.size());

    std::vector<FixedName> names;
    EXPECT_EQ(0, loader_->packResourceNames(N(kCut), N("a01"), &names));  // not loaded yet
    // Two requests need two unloads: the first leaves the pack and its nodes in place, the second
    // removes them.
    loader_->requestPack(N(kCut), N("a01"));
    loader_->requestPack(N(kCut), N("a01"));
    EXPECT_TRUE(loader_->hasPack(N(kCut), N("a01")));
    // The pack's resources by name, for the cutscene that loaded it only.
    EXPECT_EQ(4, loader_->packResourceNames(N(kCut), N("a01"), &names));
    std::vector<std::string> listed;
    for (const FixedName& n : names) listed.push_back(n.c_str());
    // Sorted first, so the test does not depend on the order in which the loader lists the names.
    std::sort(listed.begin(), listed.end());
    EXPECT_EQ((std::vector<std::string>{"hero_md", "prop2_md", "prop3_md", "prop_md"}), listed);
    EXPECT_EQ(0, loader_->packResourceNames(N(kOther), N("a01"), &names));
    loader_->unloadPack(N(kCut), N("a01"));
    EXPECT_TRUE(loader_->hasPack(N(kCut), N("a01")));
    EXPECT_NE(nullptr, loader_->findNode(1, N("prop_md")));
    loader_->unloadPack(N(kCut), N("a01"));
    EXPECT_FALSE(loader_->hasPack(N(kCut), N("a01")));
    EXPECT_EQ(nullptr, loader_->findNode(1, N("prop_md")));
    // One call for each of the four models. The unload that only lowered the count dropped
    // nothing, or there would be more.
    EXPECT_EQ(4u, gDropped.size());  // the actors drop each model of the pack

    loader_->unloadSchedule(N(kCut));
    EXPECT_TRUE(loader_->hasSchedule(N(kCut)));
    loader_->unloadSchedule(N(kCut));
    EXPECT_FALSE(loader_->hasSchedule(N(kCut)));
    EXPECT_EQ(nullptr, loader_->findScheduleNode(N(kCut)));
    EXPECT_FALSE(loader_->hasAnySchedule());
    EXPECT_EQ(0, checker_.getMainCurrent(9));
}

TEST_F(CutSceneLoading, ALabelResolvesOnlyOnceItsPackIsBuilt) {
    loader_->requestSchedule(N(kCut), 0);
    FixedName entry;
    // The schedule already brings the label, but it resolves only when a built pack holds the
    // entry it names.
    EXPECT_EQ(0, loader_->findEntryName(1, N("lbl_hero"), &entry));
    loader_->requestPack(N(kCut), N("a01"));
    EXPECT_EQ(1, loader_->findEntryName(1, N("lbl_hero"), &entry));
    EXPECT_EQ(N("hero_md"), entry);
    EXPECT_EQ(0, loader_->findEntryName(0, N("lbl_hero"), &entry));  // another kind
    EXPECT_EQ(0, loader_->findEntryName(1, N("lbl_gone"), &entry));  // its entry is in no pack
    FixedName label;
    // The opposite direction, from entry name to label. It answers for kind 7 as well, although
    // findEntryName accepts this entry only as kind 1.
    EXPECT_EQ(1, loader_->resolveAlias(7, &label, N("hero_md")));
    EXPECT_EQ(N("lbl_hero"), label);
    // Labels already in the list are not added again, and the result is the number added: 0 with
    // lbl_hero present, 1 after the clear.
    std::vector<FixedName> labels{N("lbl_hero")};
    EXPECT_EQ(0, loader_->collectAliases(1, &labels));  // already listed
    labels.clear();
    EXPECT_EQ(1, loader_->collectAliases(1, &labels));
    EXPECT_EQ(std::vector<FixedName>{N("lbl_hero")}, labels);

    // Gone with its pack: the label names nothing any more.
    loader_->unloadPack(N(kCut), N("a01"));
    EXPECT_EQ(0, loader_->findEntryName(1, N("lbl_hero"), &entry));
    loader_->unloadSchedule(N(kCut));
    // The alias list belongs to the schedule, so once that is unloaded the entry name leads to no
    // label either.
    EXPECT_EQ(0, loader_->resolveAlias(1, &label, N("hero_md")));
}

TEST_F(CutSceneLoading, ASecondBPackIsReportedAndItsVleafsAreNotQueuedAgain) {
    loader_->requestSchedule(N(kCut), 0);
    plat::os::testing::DebugOutputCapture capture;
    loader_->requestPack(N(kCut), N("b00"));
    EXPECT_EQ(1, gVleafPushes.load());
    EXPECT_EQ(0u, count(capture.Text(), "bパックが複数存在します"));
    loader_->requestPack(N(kCut), N("b01"));
    // Still 1: the second b pack loads but queues no further build.
    EXPECT_EQ(1, gVleafPushes.load());
    EXPECT_EQ(1u, count(capture.Text(), "bパックが複数存在します <ev_z010_010>"));
    // Packs are charged to category 8, apart from the schedule, so a zero after the unload shows
    // that both b packs went.
    EXPECT_GT(checker_.getMainCurrent(8), 0);
    // The schedule's unload takes its packs with it and their references.
    loader_->unloadSchedule(N(kCut));
    EXPECT_FALSE(loader_->hasPack(N(kCut), N("b00")));
    EXPECT_FALSE(loader_->references().hasReference(N(kCut), "b00"));
    EXPECT_EQ(0, checker_.getMainCurrent(8));
}

TEST_F(CutSceneLoading, ALargePackBuildsOverSeveralMainThreadCalls) {
    // Time now moves only through sleeps, so the number of slices does not depend on the speed of
    // the machine.
    plat::os::testing::ManualClock clock(1000);
    clock.SetSleepAdvances(true);
    // Shorter than the 5000 microseconds that each entry costs, so a slice is used up after one
    // entry and the four entries of a01 need at least four calls.
    setModelInitTimeSlice(4000);
    gAdvanceUs = 5000;
    // The counter runs on through the process, so only the difference across the request is
    // compared.
    const std::uint32_t before = vireo::loader::testing::mainThreadCallCount();
    loader_->requestPack(N(kCut), N("a01"));
    const std::uint32_t calls = vireo::loader::testing::mainThreadCallCount() - before;
    EXPECT_GE(calls, 4u);  // one entry per slice
    gAdvanceUs = 0;
    setModelInitTimeSlice(20000);
    const std::uint32_t again = vireo::loader::testing::mainThreadCallCount();
    // One entry, no added time and a long slice: a single call is enough.
    loader_->requestPack(N(kOther), N("a01"));
    EXPECT_EQ(1u, vireo::loader::testing::mainThreadCallCount() - again);
    // The pack of kCut is still there after the pack of the same name was loaded for the other
    // cutscene.
    EXPECT_NE(nullptr, loader_->findNode(1, N("prop3_md")));
    // Drops the packs and their reference counters together, without one unload per request.
    loader_->unloadAll();
    EXPECT_FALSE(loader_->hasPack(N(kCut), N("a01")));
    EXPECT_EQ(0u, loader_->references().counterCount());
}

TEST_F(CutSceneLoading, AMissingFileRegistersNothingAndItsUnloadLeavesOthersAlone) {
    loader_->requestSchedule(N(kCut), 0);
    loader_->requestSchedule(N("ev_z010_099"), 0);
    EXPECT_FALSE(loader_->hasSchedule(N("ev_z010_099")));
    // The request is counted although no schedule was registered, so the unload that follows has a
    // reference to give back.
    EXPECT_TRUE(loader_->references().hasReference(N("ev_z010_099"), nullptr));
    loader_->unloadSchedule(N("ev_z010_099"));
    EXPECT_TRUE(loader_->hasSchedule(N(kCut)));
    // A missing name that begins another cutscene's name: its unload leaves that one whole.
    loader_->requestPack(N(kCut), N("a01"));
    // "ev_z010_01" is "ev_z010_010" without its last character. Names have to be compared whole,
    // or this unload would take the schedule and pack of kCut with it.
    loader_->requestSchedule(N("ev_z010_01"), 0);
    loader_->unloadSchedule(N("ev_z010_01"));
    EXPECT_TRUE(loader_->hasSchedule(N(kCut)));
    EXPECT_TRUE(loader_->hasPack(N(kCut), N("a01")));
    FixedName entry;
    EXPECT_EQ(1, loader_->findEntryName(1, N("lbl_hero"), &entry));
    // An empty pack name asks for the schedule file itself.
    EXPECT_FALSE(loader_->hasEventFile(N("ev_z010_099"), FixedName{}));
    EXPECT_TRUE(loader_->hasEventFile(N(kCut), FixedName{}));
    EXPECT_TRUE(loader_->hasEventFile(N(kCut), N("c01")));  // its texture bank alone
    loader_->unloadSchedule(N(kCut));
}

TEST_F(CutSceneLoading, AnEmptyNameLoadsAndUnloadsNothing) {
    loader_->requestSchedule(N(kCut), 0);
    plat::os::testing::DebugOutputCapture capture;
    loader_->requestSchedule(FixedName{}, 0);
    loader_->unloadSchedule(FixedName{});
    loader_->unloadPack(FixedName{}, N("a01"));
    // One report for each of the three calls with an empty name.
    EXPECT_EQ(3u, count(capture.Text(), "without a cutscene name"));
    EXPECT_TRUE(loader_->hasSchedule(N(kCut)));
    // Only the schedule of kCut is counted; the empty name has made no counter.
    EXPECT_EQ(1u, loader_->references().counterCount());
    FixedName entry;
    loader_->requestPack(N(kCut), N("a01"));
    EXPECT_EQ(1, loader_->findEntryName(1, N("lbl_hero"), &entry));
    loader_->unloadSchedule(N(kCut));
}

TEST_F(CutSceneLoading, AWrongLengthNameIsReportedAndStillLoads) {
    plat::os::testing::DebugOutputCapture capture;
    // Twelve characters, one more than "cs_z020_020". The report quotes the name as it was given.
    loader_->requestSchedule(N("cs_z020_0200"), 1);  // flag bit 0: no sound information needed
    EXPECT_EQ(1u, count(capture.Text(), "カットシーン <cs_z020_0200> の名前間違ってます！"));
    loader_->unloadSchedule(N("cs_z020_0200"));
}

TEST_F(CutSceneLoading, ScheduleWithoutSoundInformationStops) {
    // The statement runs in a child process, so the request that stops there leaves no reference
    // or schedule in this one.
    EXPECT_DEATH(loader_->requestSchedule(N("ev_z010_030"), 0), "no sound resource information");
    // With flag bit 0 set the same package loads without its sound information.
    loader_->requestSchedule(N("ev_z010_030"), 1);
    EXPECT_TRUE(loader_->hasSchedule(N("ev_z010_030")));
    loader_->unloadSchedule(N("ev_z010_030"));
}

TEST_F(CutSceneLoading, UnloadWaitsOnALoaderThreadAndIsQueuedFromTheMainThread) {
    manager_ = new AsyncLoaderManager;
    // The loader from SetUp has no manager and could not queue an unload, so it is replaced by one
    // that has.
    delete loader_;
    loader_ = new CutSceneDataLoader(space_, manager_, nullptr);
    AsyncLoadServices services;
    services.cutsceneLoader = loader_;
    manager_->setServices(services);
    AsyncLoader* five = manager_->loader(5);
    // The boolean chooses between loading, true, and unloading, false, as in the request further
    // down.
    five->requestCutsceneData(N(kCut), nullptr, nullptr, true, 0);
    // Both conditions are needed: a request that has left the queue may still be executing.
    ASSERT_TRUE(eventually([&] { return five->isIdle(0) && !five->isExecuting(0); }));
    ASSERT_TRUE(loader_->hasSchedule(N(kCut)));

    {
        plat::os::testing::DebugOutputCapture capture;
        // Set before the request is queued, because the loader thread may start on it at once.
        gPlayingPolls = 3;
        five->requestCutsceneData(N(kCut), nullptr, nullptr, false, 0);
        ASSERT_TRUE(eventually([&] { return five->isIdle(0) && !five->isExecuting(0); }));
        // Three frames of waiting, one report.
        EXPECT_EQ(1u, count(capture.Text(), "がまだ動いているのにスケジュールデータをアンロードしようとしました。"));
        EXPECT_FALSE(loader_->hasSchedule(N(kCut)));
    }

    // The second round shows that the report is given once per wait and is not silenced for good
    // by the first.
    for (int round = 0; round < 2; ++round) {
        SCOPED_TRACE(round);
        plat::os::testing::DebugOutputCapture capture;
        five->requestCutsceneData(N(kCut), nullptr, nullptr, true, 0);
        ASSERT_TRUE(eventually([&] { return five->isIdle(0) && !five->isExecuting(0); }));
        gPlayingPolls = 3;
        loader_->unloadSchedule(N(kCut));  // the main thread: returns at once and queues the unload
        ASSERT_TRUE(eventually([&] { return five->isIdle(0) && !five->isExecuting(0); }));
        EXPECT_FALSE(loader_->hasSchedule(N(kCut)));
        // Zero shows that the queued unload waited until the hook no longer reported the cutscene
        // as playing.
        EXPECT_EQ(0, gPlayingPolls.load());
        // The queued wait on the loader thread says nothing more; the next wait is told again.
        EXPECT_EQ(1u, count(capture.Text(), "がまだ動いているのにスケジュールデータをアンロードしようとしました。"));
    }
}

std::vector<int> gBudgets;
// The hook answers false while the old value is above zero: from 3 that makes three refusals, then
// true, which leaves -1.
std::atomic<int> gNotReadyPolls{0};

TEST_F(CutSceneLoading, PopulationBudgetsFollowTheCommandsAndTheSchedules) {
    CutSceneServices services;
    services.setPopulationBudget = [](PopulationBudget b) { gBudgets.push_back(int(b)); };
    services.populationReady = [] { return gNotReadyPolls-- <= 0; };
    services.waitFrame = [] {};
    // Replaces the whole set, so the playing, sound and actor hooks from SetUp are empty for this
    // test.
    CutSceneDataLoader::setServices(services);
    gBudgets.clear();
    manager_ = new AsyncLoaderManager;
    AsyncLoadServices withCut;
    // The manager gets the fixture's loader, which itself knows no manager. Direct calls further
    // down therefore still finish before they return.
    withCut.cutsceneLoader = loader_;
    manager_->setServices(withCut);
    AsyncLoader* zero = manager_->loader(0);
    gNotReadyPolls = 3;  // the loader thread waits until the population reports ready
    zero->requestPopulationBudgetExtended(nullptr);
    zero->requestPopulationBudgetNormal();
    ASSERT_TRUE(eventually([&] { return zero->isIdle(0) && !zero->isExecuting(0); }));
    // Below zero only if the loader polled until the population was ready and did not go on after
    // the first refusal.
    EXPECT_LT(gNotReadyPolls.load(), 0);
    EXPECT_EQ(gBudgets, (std::vector<int>{int(PopulationBudget::Larger), int(PopulationBudget::Normal)}));

    gBudgets.clear();
    loader_->requestSchedule(N(kCut), 0);
    loader_->unloadSchedule(N(kCut));
    loader_->unloadAll();
    // The request asks for the cutscene budget and the last unload restores it. Unloading
    // everything restores it once more, although nothing is loaded by then.
    EXPECT_EQ(gBudgets, (std::vector<int>{int(PopulationBudget::Cutscene), int(PopulationBudget::Restore),
                                         int(PopulationBudget::Restore)}));
    // Without a population the commands change nothing and count as ready at once.
    CutSceneDataLoader::setServices(CutSceneServices{});
    zero->requestPopulationBudgetNormal();
    ASSERT_TRUE(eventually([&] { return zero->isIdle(0) && !zero->isExecuting(0); }));
}

// The loader manager is idle only while the population is settled: a budget request keeps it
// busy until the population's ready bit is set again, and a budget changed without waiting
// (the unload of everything) keeps it busy too.
std::atomic<bool> gPopulationReady{true};
TEST_F(CutSceneLoading, ABudgetRequestKeepsTheLoadersBusyUntilThePopulationIsReadyAgain) {
    CutSceneServices services;
    // Changing the budget clears the ready bit, and only the test sets it again, so the test
    // decides how long the population stays unsettled.
    services.setPopulationBudget = [](PopulationBudget) { gPopulationReady = false; };
    services.populationReady = [] { return gPopulationReady.load(); };
    services.waitFrame = [] { std::this_thread::sleep_for(std::chrono::milliseconds(1)); };
    CutSceneDataLoader::setServices(services);
    gPopulationReady = true;
    manager_ = new AsyncLoaderManager;
    AsyncLoadServices withCut;
    withCut.cutsceneLoader = loader_;
    manager_->setServices(withCut);
    EXPECT_TRUE(manager_->isIdle(0));
    manager_->loader(5)->requestPopulationBudgetNormal();
    // The request runs on a loader thread, so the test first waits until the hook has been called.
    ASSERT_TRUE(eventually([&] { return !gPopulationReady.load(); }));
    // Checked over at least 20 milliseconds, so that a manager which is busy only for a moment
    // would be noticed.
    for (int i = 0; i < 20; ++i) {
        EXPECT_FALSE(manager_->isIdle(0));
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    gPopulationReady = true;
    EXPECT_TRUE(eventually([&] { return manager_->isIdle(0); }));

    // Returns with the bit still clear: a wait here would not end, since this same thread has to
    // set the bit again.
    loader_->unloadAll();
    EXPECT_FALSE(gPopulationReady.load());
    EXPECT_FALSE(manager_->isIdle(0));
    gPopulationReady = true;
    EXPECT_TRUE(manager_->isIdle(0));
    CutSceneDataLoader::setServices(CutSceneServices{});
}

TEST(CutSchedulePackage, ListsTheSpecialEntriesAndRefusesDamage) {
    std::vector<std::uint8_t> package = schedulePackage();
    CutScheduleContents contents;
    ASSERT_TRUE(readCutSchedulePackage(package.data(), std::uint32_t(package.size()), &contents));
    // The entries with the "!!" prefix go to their own fields, so only cam_a is left in the list.
    ASSERT_EQ(1u, contents.entries.size());
    EXPECT_EQ(N("cam_a"), contents.entries[0].name);
    EXPECT_EQ(0, std::memcmp("scx", contents.entries[0].type, 3));
    ASSERT_EQ(2u, contents.aliases.size());
    EXPECT_EQ(N("lbl_gone"), contents.aliases[1].label);
    EXPECT_EQ(N("absent_md"), contents.aliases[1].entryName);
    EXPECT_EQ(48u, contents.vinsSize);
    EXPECT_EQ(64u, contents.scheduleSize);
    EXPECT_TRUE(contents.soundInfoValid);

    // A 16-character label is read as 15; a partial last record is left out.
    std::vector<std::uint8_t> aliases = aliasRecords({{"abcdefghijklmnop", "entry_with_16chr"}});
    // The list becomes 32 + 20 = 52 bytes long, one whole record and a remainder too short to be a
    // second.
    aliases.resize(aliases.size() + 20, 'x');
    std::vector<std::uint8_t> odd = xkq({{"!!cutreslist", "", aliases, ""}, {"!!cutsndrsinf", "", bytes("SR"), ""}});
    // The contents from the first read are replaced, not added to: one alias remains, not three.
    ASSERT_TRUE(readCutSchedulePackage(odd.data(), std::uint32_t(odd.size()), &contents));
    ASSERT_EQ(1u, contents.aliases.size());
    EXPECT_EQ(N("abcdefghijklmno"), contents.aliases[0].label);
    // The sound entry is present with only the two bytes "SR", and is not accepted as valid.
    EXPECT_FALSE(contents.soundInfoValid);

    const std::vector<std::uint8_t> stored = schedulePackage();
    // Lengths from an empty file upwards, each shorter than the stored package.
    for (std::size_t cut : {std::size_t(0), std::size_t(10), std::size_t(40), std::size_t(170)}) {
        std::vector<std::uint8_t> truncated(stored.begin(), stored.begin() + std::ptrdiff_t(cut));
        EXPECT_FALSE(readCutSchedulePackage(truncated.data(), std::uint32_t(truncated.size()), &contents)) << cut;
        // A refused package also clears what the earlier read had left in the contents, so old
        // aliases are not taken for new ones.
        EXPECT_TRUE(contents.aliases.empty());
    }
}

}  // namespace
