/*
 * Tests how a cut's plan is turned into sound requests and releases as the cut plays. A plan is
 * written to bytes and added to the manager, which reads it into a scheduler for that cut; frame
 * times and block entries then move the scheduler along a route of blocks. The registrant double
 * logs the resulting calls as text, and the queue double stands in for loads made without a plan.
 * Host settings are static values that each test can change before it adds a plan.
 */
#include <app/common/sound/AsyncRegistrant.h>
#include <app/common/sound/SoundResourceNode.h>
#include <app/common/sound/cut/CutResourceManager.h>
#include <plat/os/Process.h>

#include <Kiva/Engine/Memory/AllocTag.h>

#include <atomic>
#include <chrono>
#include <map>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include <writers/CutPlanWriter.h>
#include "SoundTestHeaps.h"

using namespace vireo::sound;
using namespace vireo::sound::cut;
using Varn::Kiva::Engine::Dw::SceneGraph::ReferencePtr;

namespace {

FixedName N(const std::string& text) { return FixedName::fromText(text.c_str()); }
std::string S(const FixedName& name) { return name.c_str(); }
// Plan times and frame times share one unit, with 300000 of them to a second.
constexpr std::uint32_t kSecond = 300000;

// Records every request and release; nodes exist for the names given.
class RegistrantDouble final : public IAsyncRegistrant {
public:
    bool cancelRequest(thread::LoadTicket*) override { return false; }
    void cancelGroup(const FixedName& group) override { log("cancelGroup " + S(group)); }
    void waitForLoads(const FixedName&, std::int32_t) override {}
    void update() override {}
    // Returns no ticket, so the code under test has to manage with a null one.
    thread::LoadTicket* request(const FixedName& group, const FixedName& name, std::int32_t value) override {
        log("request " + S(group) + "/" + S(name) + " " + std::to_string(value));
        return nullptr;
    }
    thread::LoadTicket* requestGroupPair(const FixedName&, const FixedName*, std::int32_t, std::int32_t) override {
        return nullptr;
    }
    bool release(const FixedName& group, const FixedName& name) override {
        log("release " + S(group) + "/" + S(name));
        return true;
    }
    // Answers with a new node when "group/name" is in the table and with an empty reference
    // otherwise. Adding a name to the table therefore plays the part of a finished load.
    ReferencePtr<SoundResourceNode> getResourceNode(const FixedName& group, const FixedName& name) override {
        std::lock_guard<std::mutex> g(lock);
        if (!nodes.count(S(group) + "/" + S(name))) return {};
        return new (Varn::Kiva::Engine::Memory::MakeTag(kSoundResourceNodeLabel)) SoundResourceNode(name, 5, nullptr);
    }
    void releaseGroup(const FixedName& group) override { log("releaseGroup " + S(group)); }
    void log(const std::string& line) {
        std::lock_guard<std::mutex> g(lock);
        calls.push_back(line);
    }
    // Empties the log while handing it over, so an expectation covers the calls since the previous
    // take().
    std::vector<std::string> take() {
        std::lock_guard<std::mutex> g(lock);
        std::vector<std::string> out;
        out.swap(calls);
        return out;
    }
    std::mutex lock;
    std::vector<std::string> calls;
    std::map<std::string, bool> nodes;
};

class QueueDouble final : public ISoundLoadQueue {
public:
    // Ids count up from 1, so the first load a test causes has id 1.
    std::uint32_t requestSoundBank(const FixedName& group, const FixedName& name, std::int32_t, bool, bool) override {
        std::lock_guard<std::mutex> g(lock);
        loads.push_back(S(group) + "/" + S(name));
        return next++;
    }
    std::uint32_t requestSoundBankPair(const FixedName&, const FixedName&, const FixedName&) override { return 0; }
    bool cancel(std::uint32_t) override { return false; }
    // An id counts as pending while it is above finishedUpTo. Setting that to 1 finishes the first
    // load and no other.
    bool isValidId(std::uint32_t id) override { return id > finishedUpTo; }
    std::mutex lock;
    std::vector<std::string> loads;
    std::uint32_t next = 1;
    std::atomic<std::uint32_t> finishedUpTo{0};
};

// These values are static so that the host callbacks can read them without capturing anything.
// They survive from test to test, which is why SetUp() resets them.
struct Host {
    static inline std::int32_t freeSlots = 128;
    static inline std::int32_t area = 0;
};

class CutSoundTest : public SoundHeapsTest {
protected:
    void SetUp() override {
        SoundHeapsTest::SetUp();
        Host::freeSlots = 128;
        Host::area = 0;
        CutSoundHost host;
        host.freeLoaderSlots = [] { return Host::freeSlots; };
        host.areaSetting = [] { return Host::area; };
        // The host is installed before the manager is built and taken away after it is destroyed,
        // so the manager doesn't run without its callbacks.
        setCutSoundHost(host);
        manager = std::make_unique<CutResourceManager>(&registrant, &queue);
    }
    void TearDown() override {
        manager.reset();
        setCutSoundHost({});
        SoundHeapsTest::TearDown();
    }
    // The bytes are gone when this returns while the cut plays on, so the manager has to keep its
    // own copy of whatever it needs from them.
    bool add(const cutplan::Plan& plan, const char* cut = "ev001") {
        const std::vector<std::uint8_t> bytes = cutplan::write(plan);
        return manager->addCutData(N(cut), bytes.data(), std::uint32_t(bytes.size()), false);
    }
    RegistrantDouble registrant;
    QueueDouble queue;
    std::unique_ptr<CutResourceManager> manager;
};

// A version is one digit or three: "4" gives 4 and "105" gives 105, while two digits or a letter
// give -1. Area settings 1, 3, 4 and 6 select language code 3; other values, negative ones
// included, fall back to 2.
TEST(CutPlan, VersionDigitsAndLanguageCodes) {
    struct Case {
        std::uint8_t bytes[3];
        std::int32_t version;
    };
    const Case cases[] = {{{'4', 0, 0}, 4}, {{'1', '0', '5'}, 105}, {{'3', 0, 0}, 3}, {{'x', 0, 0}, -1}, {{'1', '0', 0}, -1}};
    for (const Case& c : cases) EXPECT_EQ(planVersion(c.bytes), c.version) << c.bytes[0];
    for (std::int32_t area : {1, 3, 4, 6}) EXPECT_EQ(ResourceScheduler::languageOf(area), 3) << area;
    for (std::int32_t area : {-5, 0, 2, 5, 7}) EXPECT_EQ(ResourceScheduler::languageOf(area), 2) << area;
}

TEST(CutPlan, EveryTruncationOfAPlanIsRefusedAndVersion3RecordsAreShorter) {
    cutplan::Plan plan;
    plan.blocks = {{"b0", 0, 0, kSecond, {{1, "se_a", 5}, {3, "se_b", 7, true}}, {1}},
                   {"b1", 1, kSecond + 1, 2 * kSecond, {{1, "se_c", kSecond + 1, false, true}}, {0, 1}}};
    // The same plan is written in both versions. They must read back alike except for the preload
    // flag, which the shorter version 3 record can't carry.
    for (char v : {'3', '4'}) {
        plan.version[0] = v;
        const std::vector<std::uint8_t> bytes = cutplan::write(plan);
        Plan read;
        std::string why;
        ASSERT_EQ(readPlan(bytes.data(), std::uint32_t(bytes.size()), &read, &why), PlanResult::kOk) << why;
        EXPECT_EQ(read.version, v - '0');
        ASSERT_EQ(read.blocks.size(), 2u);
        EXPECT_EQ(S(read.blocks[0].resources[1].name), "se_b");
        EXPECT_TRUE(read.blocks[0].resources[1].resident);
        EXPECT_EQ(read.blocks[0].resources[1].language, 3);
        EXPECT_EQ(read.blocks[1].resources[0].preload, v == '4') << "version 3 has no preload flag";
        EXPECT_EQ(read.blocks[1].links, (std::vector<std::int32_t>{0, 1}));
        // Tries each length from 0 to one byte less than the whole, so every count and record is
        // cut off at some point.
        for (std::size_t cut = 0; cut < bytes.size(); ++cut) {
            std::vector<std::uint8_t> part(bytes.begin(), bytes.begin() + std::ptrdiff_t(cut));
            EXPECT_NE(readPlan(part.data(), std::uint32_t(part.size()), &read, nullptr), PlanResult::kOk) << cut;
        }
    }
}

// Resident and preload entries are requested first, with value 20 and whatever their time. The
// rest follow with value 10 once they fall inside a window of 2 s ahead: at time 0 that takes the
// entries at 0 and 1 s, but not the one at exactly 2 s.
TEST_F(CutSoundTest, StartRequestsResidentAndPreloadThenTheWindowAheadAndNotTheEntryAtItsEnd) {
    cutplan::Plan plan;
    plan.blocks = {{"b0", 0, 0, 3 * kSecond,
                    {{1, "se_a", 0}, {1, "se_b", kSecond}, {1, "se_c", 2 * kSecond}, {1, "se_d", 3 * kSecond},
                     {1, "se_res", 3 * kSecond, true}, {1, "se_pre", 3 * kSecond, false, true},
                     {3, "se_jp", 0}}, {}}};
    ASSERT_TRUE(add(plan));
    EXPECT_EQ(registrant.take(),
              (std::vector<std::string>{"request ev001/se_res 20", "request ev001/se_pre 20", "request ev001/se_a 10",
                                        "request ev001/se_b 10"}))
        << "tag 3 has no entry under code 2; the entry at exactly 2 s waits";
    // At 1 s the window reaches to 3 s, so the entry at 2 s is now inside and the one at exactly 3
    // s still waits.
    manager->onFrame(N("ev001"), kSecond, false);
    EXPECT_EQ(registrant.take(), std::vector<std::string>{"request ev001/se_c 10"});
    manager->onFrame(N("ev001"), kSecond / 2, false);
    EXPECT_TRUE(registrant.take().empty()) << "a time before the last does nothing";
    // At 1.5 s the window would reach 3.5 s and take in the entry at 3 s, so it's the skipping
    // flag that holds the request back.
    manager->onFrame(N("ev001"), kSecond * 3 / 2, true);
    EXPECT_TRUE(registrant.take().empty()) << "nothing is requested while skipping";
}

TEST_F(CutSoundTest, LanguageCode3TakesItsOwnTag) {
    // Area setting 4 gives language code 3. Entries with tag 3 and with the common tag 1 are
    // requested in plan order, and tag 2 is left out.
    Host::area = 4;
    cutplan::Plan plan;
    plan.blocks = {{"b0", 0, 0, 9 * kSecond, {{3, "se_3", 0}, {2, "se_2", 0}, {1, "se_all", 0}}, {}}};
    ASSERT_TRUE(add(plan));
    EXPECT_EQ(registrant.take(), (std::vector<std::string>{"request ev001/se_3 10", "request ev001/se_all 10"}));
}

// The first block uses up 1 s of the opening 2 s step. What is left goes on to the first child
// alone, so just se_1 is requested when the plan is added.
TEST_F(CutSoundTest, ABlockWithThreeLinksMakesThreeChildrenAndOnlyTheFirstGetsTheRestOfTheStep) {
    cutplan::Plan plan;
    plan.blocks = {{"b0", 0, 0, kSecond, {}, {1, 2, 3}},
                   {"b1", 1, kSecond + 1, 9 * kSecond, {{1, "se_1", kSecond + 1}}, {}},
                   {"b2", 2, kSecond + 1, 9 * kSecond, {{1, "se_2", kSecond + 1}}, {}},
                   {"b3", 3, kSecond + 1, 9 * kSecond, {{1, "se_3", kSecond + 1}}, {}}};
    ASSERT_TRUE(add(plan));
    EXPECT_EQ(registrant.take(), std::vector<std::string>{"request ev001/se_1 10"});
    std::int32_t children = 0;
    manager->withScheduler(N("ev001"), [&](ResourceScheduler& s) {
        // Children hang on the root's child pointer and are chained through sibling.
        for (PassagePoint* p = s.route().root->child; p != nullptr; p = p->sibling) ++children;
    });
    EXPECT_EQ(children, 3);
    // The next step reaches the other two; entering block 2 releases what block 1 loaded.
    manager->onFrame(N("ev001"), kSecond / 3, false);
    EXPECT_EQ(registrant.take(), (std::vector<std::string>{"request ev001/se_2 10", "request ev001/se_3 10"}));
    // Entering block 2 makes its point the new root. The two other branches are dropped and their
    // sounds released, while se_2 stays loaded.
    manager->onBlockEnter(N("ev001"), 2);
    EXPECT_EQ(registrant.take(), (std::vector<std::string>{"release ev001/se_1", "release ev001/se_3"}));
    manager->withScheduler(N("ev001"), [&](ResourceScheduler& s) { EXPECT_EQ(s.route().root->block->id, 2); });
}

// Adding the plan has already covered 0 to 2 s. A single frame moves the window on by at most 2 s,
// here to 4 s, so the entry at 3 s is requested and the one at 4.5 s is not, although the frame
// time jumped to 10 s.
TEST_F(CutSoundTest, AJumpOfTenSecondsAdvancesTwo) {
    cutplan::Plan plan;
    plan.blocks = {{"b0", 0, 0, 30 * kSecond,
                    {{1, "se_1s", kSecond}, {1, "se_3s", 3 * kSecond}, {1, "se_45", 9 * kSecond / 2}}, {}}};
    ASSERT_TRUE(add(plan));
    registrant.take();
    manager->onFrame(N("ev001"), 10 * kSecond, false);
    EXPECT_EQ(registrant.take(), std::vector<std::string>{"request ev001/se_3s 10"});
}

TEST_F(CutSoundTest, AHoldAllPlanKeepsEverythingUntilTheCutIsRemoved) {
    cutplan::Plan plan;
    plan.holdAll = true;
    plan.blocks = {{"b0", 0, 0, kSecond, {{1, "se_a", 0}}, {1, 2}},
                   {"b1", 1, kSecond + 1, 2 * kSecond, {{1, "se_b", kSecond + 1}}, {}},
                   {"b2", 2, kSecond + 1, 2 * kSecond, {}, {}}};
    ASSERT_TRUE(add(plan));
    // With holdAll, the sounds of every block are requested up front with value 20. The ordinary
    // window then asks for those within reach again with value 10, so se_a and se_b each appear
    // twice.
    EXPECT_EQ(registrant.take(),
              (std::vector<std::string>{"request ev001/se_a 20", "request ev001/se_b 20", "request ev001/se_a 10",
                                        "request ev001/se_b 10"}));
    // Dropping the branch to block 1 and giving back se_a would both cause a release in an
    // ordinary plan. Here neither does.
    manager->onBlockEnter(N("ev001"), 2);
    manager->releaseResource(N("se_a"), N("ev001"), false);
    EXPECT_TRUE(registrant.take().empty());
    // The end of the event only makes the scheduler inactive. The sounds go with removeCutData(),
    // which cancels the group's loads before it releases the group.
    manager->onEventEnd(N("ev001"));
    manager->withScheduler(N("ev001"), [](ResourceScheduler& s) { EXPECT_FALSE(s.isActive()); });
    manager->removeCutData(N("ev001"));
    EXPECT_EQ(registrant.take(), (std::vector<std::string>{"cancelGroup ev001", "releaseGroup ev001"}));
    EXPECT_FALSE(manager->hasScheduler(N("ev001")));
}

TEST_F(CutSoundTest, ASecondAddReportsAndChangesNothing) {
    cutplan::Plan plan;
    plan.blocks = {{"b0", 0, 0, kSecond, {{1, "se_a", 0}}, {}}};
    ASSERT_TRUE(add(plan));
    registrant.take();
    // With the changed name, a second add that replaced the first would show up as a request for
    // se_other.
    plan.blocks[0].resources[0].name = "se_other";
    plat::os::testing::DebugOutputCapture capture;
    EXPECT_FALSE(add(plan));
    EXPECT_NE(capture.Text().find("は既に読み込み済み"), std::string::npos) << capture.Text();
    EXPECT_TRUE(registrant.take().empty());
    EXPECT_EQ(manager->schedulerCount(), 1);
}

// No cut called ev_none was added, so its sounds go through the shared group cutACC. With 9 free
// loader slots the load is refused and with 10 it is made.
TEST_F(CutSoundTest, CutAccLoadsCountReferencesAndAreRefusedWhileTheLoaderIsNearlyFull) {
    Host::freeSlots = 9;
    {
        plat::os::testing::DebugOutputCapture capture;
        EXPECT_EQ(manager->getResourceNode(N("ev_none"), N("se_x"), true).Get(), nullptr);
        EXPECT_NE(capture.Text().find("キューがめっちゃ少ないです。読み込みやめときます（rid: se_x）"), std::string::npos)
            << capture.Text();
    }
    EXPECT_TRUE(queue.loads.empty());
    Host::freeSlots = 10;
    manager->getResourceNode(N("ev_none"), N("se_x"), true);
    EXPECT_EQ(queue.loads, std::vector<std::string>{"cutACC/se_x"});
    // Stands for the end of the load. The next call gets the node and raises the count from 1 to
    // 2.
    registrant.nodes["cutACC/se_x"] = true;
    EXPECT_NE(manager->getResourceNode(N("ev_none"), N("se_x"), true).Get(), nullptr);
    EXPECT_EQ(manager->extraCount(N("se_x")), 2);
    // The first release lowers the count from 2 to 1 and sends nothing. The second brings it to 0
    // and releases the sound, and a third is reported.
    manager->releaseResource(N("se_x"), N("ev_none"), false);
    EXPECT_TRUE(registrant.take().empty());
    manager->releaseResource(N("se_x"), N("ev_none"), false);
    EXPECT_EQ(registrant.take(), std::vector<std::string>{"release cutACC/se_x"});
    plat::os::testing::DebugOutputCapture capture;
    manager->releaseResource(N("se_x"), N("ev_none"), false);
    EXPECT_NE(capture.Text().find("refCounterが0以下になっちゃったけど？(se_x)"), std::string::npos) << capture.Text();
}

TEST_F(CutSoundTest, AFinishedCutAccLoadWithoutANodeIsReportedAndDropped) {
    manager->getResourceNode(N("ev_none"), N("se_y"), true);
    // The load with id 1 is now over, yet the registrant has no node for it, which is how a failed
    // load looks to the manager. It drops its entry, so the count is back at 0.
    queue.finishedUpTo = 1;
    plat::os::testing::DebugOutputCapture capture;
    EXPECT_EQ(manager->getResourceNode(N("ev_none"), N("se_y"), false).Get(), nullptr);
    EXPECT_NE(capture.Text().find("読み込みがたまたま失敗"), std::string::npos) << capture.Text();
    EXPECT_EQ(manager->extraCount(N("se_y")), 0);
}

TEST_F(CutSoundTest, DamagedPlansAreRefusedWholeAndTheCutLoadsItsSoundsThroughCutAcc) {
    cutplan::Plan good;
    good.blocks = {{"b0", 0, 0, kSecond, {{1, "se_a", 0}}, {0}}};
    const std::vector<std::uint8_t> bytes = cutplan::write(good);
    // The sizes are a 24-byte header, a 40-byte block, a 40-byte resource and a 12-byte link
    // record, 116 bytes together. The patched offsets below rely on this layout.
    ASSERT_EQ(bytes.size(), 24u + 40 + 40 + 12);
    // Writes a 32-bit word with the high byte first. The vector is taken by value, so each case
    // patches its own copy of the good plan.
    auto put = [](std::vector<std::uint8_t> b, std::size_t at, std::uint32_t w) {
        for (int i = 0; i < 4; ++i) b[at + std::size_t(i)] = std::uint8_t(w >> (24 - 8 * i));
        return b;
    };
    cutplan::Plan unknownLink = good;
    unknownLink.blocks[0].links = {99};
    cutplan::Plan backwards = good;
    backwards.blocks[0].start = 10;
    backwards.blocks[0].end = 5;
    cutplan::Plan v1 = good, v2 = good;
    v1.version[0] = '1';
    v2.version[0] = '2';
    struct Case {
        const char* what;
        std::vector<std::uint8_t> plan;
        const char* report;
    };
    // Offset 20 is the block count in the header and 60 the resource count, the last word of the
    // block record at 24. The link record starts at 104 with its block id, and its link count
    // follows at 108.
    const Case cases[] = {
        {"truncated header", std::vector<std::uint8_t>(bytes.begin(), bytes.begin() + 20), "壊れている"},
        {"n past the end", put(bytes, 20, 1000), "壊れている"},
        {"m past the end", put(bytes, 60, 1000), "壊れている"},
        {"k past the end", put(bytes, 108, 1000), "壊れている"},
        {"link record for block 99", put(bytes, 104, 99), "壊れている"},
        {"link to block 99", cutplan::write(unknownLink), "壊れている"},
        {"end before start", cutplan::write(backwards), "壊れている"},
        {"version 1", cutplan::write(v1), "のサウンドデータのバージョンが古い"},
        {"version 2", cutplan::write(v2), "多言語化未対応のバージョンです"},
    };
    for (const Case& c : cases) {
        // An exact-size copy, so that a read past the entry is caught under AddressSanitizer.
        std::vector<std::uint8_t> entry(c.plan);
        plat::os::testing::DebugOutputCapture capture;
        EXPECT_FALSE(manager->addCutData(N("ev_bad"), entry.data(), std::uint32_t(entry.size()), false)) << c.what;
        EXPECT_NE(capture.Text().find(c.report), std::string::npos) << c.what << ": " << capture.Text();
        EXPECT_NE(capture.Text().find("ev_bad"), std::string::npos) << c.what;
        EXPECT_FALSE(manager->hasScheduler(N("ev_bad"))) << c.what;
    }
    // None of the refused plans may have requested a sound before its damage was noticed.
    EXPECT_TRUE(registrant.take().empty());
    manager->getResourceNode(N("ev_bad"), N("se_a"), true);
    EXPECT_EQ(queue.loads, std::vector<std::string>{"cutACC/se_a"});
}

// Following the link uses up no time, so a loop that runs until the step is spent would never end
// here. The time limit turns such a hang into a failure if the calls return late.
TEST_F(CutSoundTest, ASelfLinkedZeroLengthBlockAdvancesAndStops) {
    cutplan::Plan plan;
    plan.blocks = {{"b0", 0, 0, 0, {{1, "se_z", 0}}, {0}}};
    const auto begin = std::chrono::steady_clock::now();
    ASSERT_TRUE(add(plan));
    // Thirty frames of 10000 units are one second of play at 30 frames a second.
    for (int f = 1; f <= 30; ++f) manager->onFrame(N("ev001"), std::int64_t(f) * 10000, false);
    manager->onBlockEnter(N("ev001"), 0);
    manager->advance(N("ev001"), 600000);
    EXPECT_LT(std::chrono::steady_clock::now() - begin, std::chrono::seconds(5));
}

// Short blocks that each link to every block: each step would multiply the route's points.
// The route stops at its limit with one report (the plan is damaged, not the program).
TEST_F(CutSoundTest, ABranchingCycleOfShortBlocksStopsAtTheRoutesLimit) {
    cutplan::Plan plan;
    // Each block lasts one unit: block 3 runs from 6 to 7. With eight links per block the levels
    // grow as 1, 8, 64, 512, 4096, so the fourth step down would already pass the limit of 1024
    // points.
    for (std::int32_t b = 0; b < 8; ++b)
        plan.blocks.push_back({"b" + std::to_string(b), b, std::uint32_t(b * 2), std::uint32_t(b * 2 + 1), {},
                               {0, 1, 2, 3, 4, 5, 6, 7}});
    const auto begin = std::chrono::steady_clock::now();
    plat::os::testing::DebugOutputCapture capture;
    ASSERT_TRUE(add(plan));
    for (int f = 1; f <= 5; ++f) manager->onFrame(N("ev001"), std::int64_t(f) * 700000, false);
    manager->withScheduler(N("ev001"), [&](ResourceScheduler& s) {
        EXPECT_LE(s.livePoints(), ResourceScheduler::kMaxPoints);
        // The lower bound shows that the route did branch out, and wasn't simply cut short at the
        // start.
        EXPECT_GT(s.livePoints(), 64);
    });
    const std::string text = capture.Text();
    const std::string report = "cut [ev001]: its route holds 1024 points; blocks further on are not read";
    EXPECT_NE(text.find(report), std::string::npos) << text;
    EXPECT_EQ(text.find(report), text.rfind(report)) << "once";
    EXPECT_LT(std::chrono::steady_clock::now() - begin, std::chrono::seconds(10));
}

// Block 0 links to block 1 twice, which gives the root two children on the same block. Each child
// requests se_1 for itself, so dropping one branch must release it exactly once.
TEST_F(CutSoundTest, TwoRootChildrenOnTheEnteredBlockKeepTheFirst) {
    cutplan::Plan plan;
    plan.blocks = {{"b0", 0, 0, kSecond, {}, {1, 1}},
                   {"b1", 1, kSecond + 1, 2 * kSecond, {{1, "se_1", kSecond + 1}}, {}}};
    ASSERT_TRUE(add(plan));
    // Adding the plan served the first child; this frame lets the second one make its request too.
    // The log is then emptied so that only the release remains to be seen.
    manager->onFrame(N("ev001"), kSecond / 2, false);
    registrant.take();
    plat::os::testing::DebugOutputCapture capture;
    manager->onBlockEnter(N("ev001"), 1);
    EXPECT_NE(capture.Text().find("cutのブロック接続情報が不正"), std::string::npos) << capture.Text();
    EXPECT_EQ(registrant.take(), std::vector<std::string>{"release ev001/se_1"}) << "the second branch goes back";
    manager->withScheduler(N("ev001"), [](ResourceScheduler& s) {
        EXPECT_EQ(s.route().root->block->id, 1);
        EXPECT_EQ(s.route().root->sibling, nullptr);
    });
}

// A loader thread adds and removes the cut, a clip thread asks for and gives back a node, and this
// thread plays frames. The cut may vanish between two calls, so the results in the loops aren't
// checked; the test is that the calls get along and the end state is right.
TEST_F(CutSoundTest, LoadersAddAndRemoveWhileTheCutPlaysAndClipsAskForNodes) {
    cutplan::Plan plan;
    plan.blocks = {{"b0", 0, 0, 60 * kSecond, {{1, "se_a", kSecond}, {1, "se_b", 5 * kSecond}}, {}}};
    const std::vector<std::uint8_t> bytes = cutplan::write(plan);
    std::atomic<bool> stop{false};
    const auto until = std::chrono::steady_clock::now() + std::chrono::milliseconds(300);
    std::thread loader([&] {
        while (!stop) {
            manager->addCutData(N("ev_t"), bytes.data(), std::uint32_t(bytes.size()), false);
            manager->removeCutData(N("ev_t"));
        }
    });
    std::thread clips([&] {
        while (!stop) {
            manager->getResourceNode(N("ev_t"), N("se_a"), false);
            manager->releaseResource(N("se_a"), N("ev_t"), false);
        }
    });
    for (std::int64_t f = 0; std::chrono::steady_clock::now() < until; ++f) {
        manager->onFrame(N("ev_t"), f * 10000, false);
        // Now and then a block entry replaces the route's root while the other threads are busy.
        if (f % 50 == 0) manager->onBlockEnter(N("ev_t"), 0);
    }
    stop = true;
    // Both threads are joined before the manager they use can be destroyed.
    loader.join();
    clips.join();
    // Each round of the loader ends with a removal, so the cut is already gone here and this call
    // also covers removing an unknown one.
    manager->removeCutData(N("ev_t"));
    EXPECT_FALSE(manager->hasScheduler(N("ev_t")));
}

}  // namespace
