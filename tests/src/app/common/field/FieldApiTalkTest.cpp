// Talks through the field API: TalkToObject's kinds and fall-backs with a talk-manager double
// that records what it is asked, the talk cone with the seeded program random source, the
// debug lines, and the requests posted to the field root's queue.
#include <app/common/field/FieldApiObject.h>
#include <app/common/field/FieldApiTalk.h>
#include <app/common/field/FieldTalkManager.h>
#include <app/common/field/FieldTalkRecord.h>
#include <app/common/ds/Datasheet.h>
#include <app/common/ds/DatasheetRegistry.h>
#include <gtest/gtest.h>
#include <util/lib_gf/ProgramRandom.h>

#include <cmath>
#include <cstring>
#include <fstream>
#include <set>
#include <sstream>

#include "FieldApiFixture.h"
#include "KvqWriter.h"

namespace vireo::field::test {
namespace {

using Varn::Kiva::Engine::Math::Vector;

// Knows the talk ids it is given for any kind and scenario, and records every question.
class TalkDouble : public FieldTalkManager {
public:
    bool chooseTalkId(const FixedName& base, std::int32_t kind, std::int32_t scenario, bool,
                      FixedName* out) override {
        asked.push_back(std::string(base.c_str()) + "/" + std::to_string(kind) + "/" +
                        std::to_string(scenario));
        *out = FixedName{};
        if (!known.count(base.c_str())) return false;
        *out = name(known[base.c_str()].c_str());
        return true;
    }
    bool hasTalkRecord(const FixedName& id) override { return !id.isEmpty(); }
    std::vector<std::string> asked;
    std::map<std::string, std::string> known;
};

class Availability : public api::ITalkAvailability {
public:
    explicit Availability(bool answer) : answer(answer) {}
    bool isAvailable(const FixedName& id) override {
        seen = id.c_str();
        return answer;
    }
    bool answer;
    std::string seen;
};

class FieldApiTalkTest : public FieldApiTest {
protected:
    void SetUp() override {
        FieldApiTest::SetUp();
        root_->setTalkManager(&talk_);
        Gf::randomSeed(1234);
    }
    void TearDown() override {
        FieldInterface::rootQueue()->run();
        if (root_) root_->setTalkManager(nullptr);
        FieldApiTest::TearDown();
    }
    // A talker with a scene object at (x, 0, z) and the actor's numbers and record name.
    std::int32_t talker(const char* objectName, std::int32_t a, std::int32_t b, std::int32_t c,
                        const char* record, float x = 0, float z = 5) {
        const std::int32_t handle = scene::api::CreateObject(scene::kSceneObjectNull);
        const std::int32_t id = make(objectName, handle);
        scene::api::SetObjectMatrix(handle, translation(x, 0, z), 0);
        scene_->runMainCommandLists();
        host_.actors[handle] = HostDoubles::Actor{{a, b, c}, record};
        return id;
    }
    api::TalkRequest request(const char* object, const char* direct = "", std::int32_t scenario = 3) {
        api::TalkRequest r;
        r.objectName = name(object);
        r.listenerName = name("pc1");
        r.directId = name(direct);
        r.scenario = scenario;
        r.marked = 1;  // available whatever the cone, unless a test says otherwise
        return r;
    }
    // Ends the talk and lets the manager finish it.
    void finish(const FixedName& id) {
        api::RequestEndTalk(id);
        FieldInterface::rootQueue()->run();
        root_->talkManager().update();
    }
    // Runs the queue; the running talk of the handle.
    const FieldTalkManager::ActiveTalk* started(TalkHandle* handle) {
        FieldInterface::rootQueue()->run();
        for (std::int32_t i = 0; i < FieldTalkManager::kActiveTalks; ++i)
            if (talk_.active(i).used && talk_.active(i).handle == handle) return &talk_.active(i);
        return nullptr;
    }
    TalkDouble talk_;
};

TEST_F(FieldApiTalkTest, TheActorsNumbersGiveTheKindScenarioAndValue) {
    struct Case {
        const char* label;
        std::int32_t a, b, c;
        bool markObject;
        bool direct;
        const char* asked;  // the base-name question when not direct
        std::int32_t value;
    } const cases[] = {
        {"marked object", 1200, 0, 7, true, true, "", -1},
        {"40 with B -1", 40, -1, 7, false, true, "", -1},
        {"0", 0, 0, 7, false, true, "", -1},
        {"1200", 1200, 0, 7, false, false, "npc_base/99/1200", 7},
        {"40 with B 2", 40, 2, 5, false, false, "npc_base/42/3", 5},
        {"12", 12, 9, 4, false, false, "npc_base/12/0", 4},
    };
    talk_.known["npc_base"] = "t_table";
    int n = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        const std::string objectName = "npc" + std::to_string(n++);
        const std::int32_t id = talker(objectName.c_str(), c.a, c.b, c.c, "npc_base");
        if (c.markObject) api::MarkObject(id);
        talk_.asked.clear();
        api::TalkRequest r = request(objectName.c_str(), "t_direct");
        r.marked = 0;
        r.availability = nullptr;
        // Straight ahead of the player: available.
        TalkHandle* handle = api::TalkToObject(r);
        ASSERT_NE(nullptr, handle);
        const FieldTalkManager::ActiveTalk* t = started(handle);
        ASSERT_NE(nullptr, t);
        EXPECT_STREQ(c.direct ? "t_direct" : "t_table", t->talkId.c_str());
        EXPECT_EQ(c.direct ? std::vector<std::string>{} : std::vector<std::string>{c.asked}, talk_.asked);
        EXPECT_EQ(c.value, t->value);
        EXPECT_EQ(0u, t->flags & FieldTalkManager::kTalkMarked);
        EXPECT_STREQ(objectName.c_str(), t->object.c_str());
        EXPECT_EQ(0, t->mode);
        finish(t->talkId);
    }
    EXPECT_EQ(nullptr, api::TalkToObject(request("nobody", "t_direct")));
}

TEST_F(FieldApiTalkTest, CandidatesZeroDirectIdsAndTheSubSheetFallBacks) {
    // The talk table "t_talk" with sub-sheets 0-3; row bytes select rows of each.
    ds::Datasheet* table = makeWordSheet(
        "t_talk", nullptr,
        {{"base_a", 0x00010000u}, {"base_b", 0x01000000u}, {"base_k", 0x00000100u}, {"base_z", 0x00000001u}});
    makeWordSheet("t_talk0", "t_talk", {{"aaa_zero"}, {"bbb_zero"}});
    makeWordSheet("t_talk1", "t_talk", {{"eee_one"}, {"fff_one"}});
    makeWordSheet("t_talk2", "t_talk", {{"ggg_two"}, {"hhh_two"}});
    makeWordSheet("t_talk3", "t_talk", {{"kkk_three"}, {"lll_three"}});
    host_.talkTable = table;
    struct Case {
        const char* label;
        const char* record;
        std::int32_t a;
        std::vector<std::string> known;  // cut names the double knows
        std::vector<std::string> asked;
        const char* talk;  // null: not found
    } const cases[] = {
        {"sub-sheet 2", "base_a", 12, {"hhh"}, {"base_a/12/0", "hhh/12/0"}, "t_hhh"},
        {"sub-sheet 3 after 2", "base_b", 12, {"lll"}, {"base_b/12/0", "ggg/12/0", "lll/12/0"}, "t_lll"},
        {"kind 11 takes sub-sheet 1", "base_k", 11, {"fff"}, {"base_k/11/0", "fff/11/0"}, "t_fff"},
        {"sub-sheet 0 last",
         "base_z",
         12,
         {"bbb"},
         {"base_z/12/0", "ggg/12/0", "kkk/12/0", "bbb/12/0"},
         "t_bbb"},
        {"nothing known", "base_a", 12, {}, {"base_a/12/0", "hhh/12/0", "kkk/12/0", "aaa/12/0"}, nullptr},
        {"no table row", "base_none", 12, {}, {"base_none/12/0"}, nullptr},
    };
    int n = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        talk_.known.clear();
        for (const std::string& k : c.known) talk_.known[k] = "t_" + k;
        talk_.asked.clear();
        const std::string objectName = "npc" + std::to_string(n++);
        talker(objectName.c_str(), c.a, 0, 1, c.record);
        TalkHandle* handle = api::TalkToObject(request(objectName.c_str()));
        EXPECT_EQ(c.asked, talk_.asked);
        if (!c.talk) {
            EXPECT_EQ(nullptr, handle);
            continue;
        }
        const FieldTalkManager::ActiveTalk* t = started(handle);
        ASSERT_NE(nullptr, t);
        EXPECT_STREQ(c.talk, t->talkId.c_str());
        EXPECT_NE(0u, t->flags & FieldTalkManager::kTalkMarked);  // the request's marked flag
        finish(t->talkId);
    }

    // A direct object: a zero candidate list and a zero direct id fall back to the table; a
    // candidate list that holds names gives one of them.
    talk_.known = {{"hhh", "t_hhh"}};
    talker("direct", 0, 0, 0, "base_a");
    FixedName none[1] = {};
    api::TalkRequest r = request("direct", "");
    r.candidates = none;
    talk_.asked.clear();
    EXPECT_STREQ("t_hhh", started(api::TalkToObject(r))->talkId.c_str());
    EXPECT_EQ((std::vector<std::string>{"base_a/0/3", "hhh/0/3"}), talk_.asked);
    FixedName list[3] = {name("t_one"), name("t_two"), FixedName{}};
    r.candidates = list;
    finish(name("t_hhh"));
    const std::string chosen = started(api::TalkToObject(r))->talkId.c_str();
    EXPECT_TRUE(chosen == "t_one" || chosen == "t_two") << chosen;
}

TEST_F(FieldApiTalkTest, ChooseCandidateAvoidsTheEightRecentIds) {
    FieldTalkManager manager;
    std::vector<std::string> picks;
    for (int round = 0; round < 40; ++round) {
        FixedName list[9];
        for (int i = 0; i < 9; ++i) list[i] = name(("t" + std::to_string(i)).c_str());
        FixedName out;
        ASSERT_TRUE(manager.chooseCandidate(&out, list, 9));
        // Nine candidates and eight remembered: the pick is never one of the last eight.
        for (std::size_t back = 1; back <= 8 && back <= picks.size(); ++back)
            EXPECT_NE(picks[picks.size() - back], out.c_str()) << round;
        picks.push_back(out.c_str());
    }
    EXPECT_EQ(9u, std::set<std::string>(picks.begin(), picks.end()).size());
    // With every candidate recent, one of them is still chosen.
    FixedName few[2] = {name("t0"), name("t1")};
    FixedName out;
    EXPECT_TRUE(manager.chooseCandidate(&out, few, 2));
    EXPECT_FALSE(out.isEmpty());
    EXPECT_FALSE(manager.chooseCandidate(&out, few, 0));
}

TEST_F(FieldApiTalkTest, TheConeAndTheOneInThreeChance) {
    FieldTalkManager manager;
    manager.addTalkRecord(name("t_known"), FixedName{});
    auto at = [](float degrees) {
        const float r = degrees * 3.1415927f / 180.0f;
        return Vector(10.0f * std::sin(r), 0.0f, 10.0f * std::cos(r), 1.0f);
    };
    for (float degrees : {0.0f, 24.0f, -24.0f})
        for (int i = 0; i < 50; ++i)
            ASSERT_TRUE(manager.isTalkAvailable(name("t_known"), at(degrees))) << degrees;
    EXPECT_TRUE(manager.isTalkAvailable(name("t_known"), Vector(0, 0, 0, 1)));  // at the player
    EXPECT_FALSE(manager.isTalkAvailable(name("t_unknown"), at(0)));
    for (float degrees : {26.0f, 180.0f}) {
        Gf::randomSeed(99);
        int available = 0;
        for (int i = 0; i < 3000; ++i)
            available += manager.isTalkAvailable(name("t_known"), at(degrees)) ? 1 : 0;
        EXPECT_GT(available, 850) << degrees;
        EXPECT_LT(available, 1150) << degrees;
    }
}

TEST_F(FieldApiTalkTest, AnAvailabilityCallbackHasTheLastWord) {
    talker("npc", 0, 0, 0, "npc_base", 0, -5);  // behind the player
    struct Case {
        std::int32_t marked;
        bool answer;
    } const cases[] = {{1, false}, {0, true}, {0, false}};
    for (const Case& c : cases) {
        Availability callback(c.answer);
        api::TalkRequest r = request("npc", "t_direct");
        r.marked = c.marked;
        r.availability = &callback;
        TalkHandle* handle = api::TalkToObject(r);
        EXPECT_EQ(c.answer, handle != nullptr) << c.marked;
        EXPECT_EQ("t_direct", callback.seen);
        FieldInterface::rootQueue()->run();
        if (handle) finish(name("t_direct"));
    }
}

TEST_F(FieldApiTalkTest, DebugLinesNeedBothFlagsAndChangeNothing) {
    ds::Datasheet* table = makeWordSheet("t_kinds", nullptr, {{"kind_five", 5u}, {"kind_twelve", 12u}});
    host_.talkTable = table;
    talker("npc", 12, 0, 0, "npc_base");
    talk_.known["npc_base"] = "t_table";
    struct Case {
        bool appFlag;
        std::int32_t requestFlag;
        bool lines;
    } const cases[] = {{false, 0, false}, {true, 0, false}, {false, 1, false}, {true, 1, true}};
    for (const Case& c : cases) {
        host_.debugFlag = c.appFlag;
        api::TalkRequest r = request("npc");
        r.debugPrint = c.requestFlag;
        printed();
        TalkHandle* handle = api::TalkToObject(r);
        const std::string text = printed();
        ASSERT_NE(nullptr, handle);
        EXPECT_STREQ("t_table", started(handle)->talkId.c_str());
        EXPECT_EQ(c.lines, text.find("☆ AUTO-TALK name<npc>") != std::string::npos) << text;
        EXPECT_EQ(c.lines, text.find("★ talker<npc_base>  listener<kind_twelve:12>  scenario<0>  direct<>") !=
                               std::string::npos)
            << text;
        EXPECT_EQ(c.lines ? 2u : 0u, scene::test::countOf(text, std::string(75, '-') + "\n"));
        finish(name("t_table"));
    }
    talk_.known.clear();
    host_.debugFlag = true;
    api::TalkRequest r = request("npc");
    r.debugPrint = 1;
    printed();
    EXPECT_EQ(nullptr, api::TalkToObject(r));
    EXPECT_NE(std::string::npos, printed().find("■ not found talkid\n"));
}

TEST_F(FieldApiTalkTest, EndingTalksAndTheRequestPool) {
    FieldTalkManager& manager = root_->talkManager();
    root_->setTalkManager(nullptr);
    FieldTalkManager& own = root_->talkManager();
    EXPECT_NE(&manager, &own);
    own.addTalkRecord(name("t_a"), name("t_b"));
    own.addTalkRecord(name("t_b"), name("t_c"));
    own.addTalkRecord(name("t_c"), name("t_d"));
    for (const char* id : {"t_a", "t_b", "t_c", "t_d"})
        ASSERT_NE(nullptr, api::StartTalk(name("npc"), name("pc1"), name(id)));
    FieldInterface::rootQueue()->run();
    EXPECT_EQ(1, api::RequestEndTalk(name("t_a")));
    FieldInterface::rootQueue()->run();
    // The id and the two talks chained after it end; the third is left.
    for (std::int32_t i = 0; i < 4; ++i) {
        const FieldTalkManager::ActiveTalk& t = own.active(i);
        EXPECT_EQ(t.talkId != name("t_d"), (t.flags & FieldTalkManager::kTalkEnding) != 0)
            << t.talkId.c_str();
        EXPECT_EQ(1, t.mode);
    }
    // A fifth talk finds no place; its handle goes back.
    const std::int32_t freeBefore = own.freeHandles();
    api::StartTalk(name("npc"), name("pc1"), name("t_e"));
    FieldInterface::rootQueue()->run();
    EXPECT_EQ(freeBefore, own.freeHandles());
    EXPECT_STREQ("t_e", own.displayed().c_str());
    // A skipped cinema marks the running talks skipped.
    own.enterSkip();
    EXPECT_TRUE(own.isSkipping());
    for (std::int32_t i = 0; i < 4; ++i) EXPECT_NE(0u, own.active(i).flags & FieldTalkManager::kTalkSkipped);
    own.leaveSkip();
    EXPECT_FALSE(own.isSkipping());
    // The all-zero id ends the display at once and closes the window.
    EXPECT_EQ(3, api::EndTalk(FixedName{}));
    EXPECT_TRUE(own.displayed().isEmpty());
    EXPECT_EQ(std::vector<std::string>{"close talk window"}, host_.calls);
    own.update();
    EXPECT_EQ(freeBefore + 3, own.freeHandles());
    EXPECT_TRUE(own.active(3).used);

    // The request pool: sixteen posts wait, the seventeenth is refused.
    for (std::int32_t i = 0; i < FieldTalkManager::kRequests; ++i)
        ASSERT_EQ(1, api::RequestEndTalk(name("t_x")));
    EXPECT_EQ(0, api::RequestEndTalk(name("t_x")));
    EXPECT_EQ(0, api::EndTalk(name("t_x")));
    EXPECT_EQ(nullptr,
              api::StartTalkEx(name("npc"), name("pc1"), name("t_y"), nullptr, nullptr, nullptr, 0, 0));
    EXPECT_EQ(freeBefore + 3, own.freeHandles());  // the handle was given back
    FieldInterface::rootQueue()->run();
    EXPECT_EQ(FieldTalkManager::kRequests, own.freeRequests());
    EXPECT_EQ(1, api::EndTalk(name("t_x")));
    // Handles run out too: null, and nothing is posted.
    std::vector<TalkHandle*> held;
    while (TalkHandle* h = own.allocHandle()) held.push_back(h);
    EXPECT_EQ(nullptr, api::StartTalk(name("npc"), name("pc1"), name("t_z")));
    for (TalkHandle* h : held) own.releaseHandle(h);
}

TEST_F(FieldApiTalkTest, RequestsQueuedWhenTheRootGoesAreTakenOffTheQueue) {
    root_->setTalkManager(nullptr);
    ASSERT_NE(nullptr, api::StartTalk(name("npc"), name("pc1"), name("t_a")));
    ASSERT_EQ(1, api::RequestEndTalk(name("t_a")));
    FieldInterface::destroy();
    root_ = nullptr;
    // Running the queue now must not reach the deleted manager (the sanitizers see it).
    FieldInterface::rootQueue()->run();
    root_ = FieldInterface::create();
    EXPECT_EQ(FieldTalkManager::kRequests, root_->talkManager().freeRequests());
}

namespace field_api_talk_test {
// The talk display double: every overheard line shown, with the id it answers, and every end.
struct TalkDisplayRecord {
    std::vector<std::string> shown;
    std::vector<std::int32_t> ended;
    std::int32_t nextId = 40;
};
TalkDisplayRecord gDisplay;

// A talk record's words index its sheet's name table: the speaker (its linked row) at word 7
// bits 12-20, the line text at word 10 bits 0-12, the next record at half-word 23.
const char* fakeNames(std::int32_t column, std::uint32_t index) {
    static std::string out;
    out = "c" + std::to_string(column) + "_" + std::to_string(index);
    return index == 0 ? "" : out.c_str();
}
}  // namespace field_api_talk_test

TEST_F(FieldApiTalkTest, OverheardLinesReachTheTalkDisplayOnTheQueueAndEndWithTheirTalk) {
    field_api_talk_test::gDisplay = field_api_talk_test::TalkDisplayRecord{};
    api::FieldHostHooks hooks = api::fieldHostHooks();
    hooks.showTalkLine = [](const FixedName& speaker, const FixedName& textId) {
        field_api_talk_test::gDisplay.shown.push_back(std::string(speaker.c_str()) + ":" + textId.c_str());
        return field_api_talk_test::gDisplay.nextId++;
    };
    hooks.endTalkLine = [](std::int32_t id) { field_api_talk_test::gDisplay.ended.push_back(id); };
    api::setFieldHostHooks(hooks);

    ASSERT_TRUE(talk_.postOverheardLine(name("c001"), name("$tk_a")));
    EXPECT_TRUE(field_api_talk_test::gDisplay.shown.empty());  // only where the queue runs
    FieldInterface::rootQueue()->run();
    ASSERT_EQ(std::vector<std::string>{"c001:$tk_a"}, field_api_talk_test::gDisplay.shown);
    EXPECT_EQ(40, talk_.overheardLineId(name("$tk_a")));
    EXPECT_FALSE(talk_.postOverheardLine(name("c001"), FixedName{}));  // no text, no request

    // Ending the talk by its id ends the shown line, once.
    ASSERT_EQ(1, api::RequestEndTalk(name("$tk_a")));
    FieldInterface::rootQueue()->run();
    EXPECT_EQ(std::vector<std::int32_t>{40}, field_api_talk_test::gDisplay.ended);
    EXPECT_EQ(-1, talk_.overheardLineId(name("$tk_a")));
    ASSERT_EQ(1, api::RequestEndTalk(name("$tk_a")));
    FieldInterface::rootQueue()->run();
    EXPECT_EQ(1u, field_api_talk_test::gDisplay.ended.size());

    // Five lines: the oldest is forgotten (the log ends it itself), the four newest stay.
    for (const char* id : {"$tk_1", "$tk_2", "$tk_3", "$tk_4", "$tk_5"})
        ASSERT_TRUE(talk_.postOverheardLine(name("c002"), name(id)));
    FieldInterface::rootQueue()->run();
    EXPECT_EQ(6u, field_api_talk_test::gDisplay.shown.size());
    EXPECT_EQ(-1, talk_.overheardLineId(name("$tk_1")));
    EXPECT_EQ(45, talk_.overheardLineId(name("$tk_5")));
    EXPECT_EQ(1u, field_api_talk_test::gDisplay.ended.size());

    // Without a display the line is dropped, and nothing is remembered.
    hooks.showTalkLine = nullptr;
    api::setFieldHostHooks(hooks);
    ASSERT_TRUE(talk_.postOverheardLine(name("c001"), name("$tk_b")));
    FieldInterface::rootQueue()->run();
    EXPECT_EQ(-1, talk_.overheardLineId(name("$tk_b")));
}

TEST(FieldTalkRecordTest, TheLinkedNameLineTextAndNextRecordComeFromTheNameTable) {
    std::uint8_t record[60] = {};
    auto put32 = [&](int word, std::uint32_t v) {
        for (int b = 0; b < 4; ++b) record[4 * word + b] = std::uint8_t(v >> (8 * b));
    };
    put32(7, 0xABCu | (5u << 12) | (0x7u << 21));  // bits outside the field are not read
    put32(10, 0xE000u | 0x123u);
    record[46] = 0x09;
    record[47] = 0xE0;  // half-word 23: 0xE009, index 9
    const FieldTalkRecord full(record, sizeof record, &field_api_talk_test::fakeNames);
    EXPECT_STREQ(full.getLinkedName().c_str(), "c0_5");
    EXPECT_STREQ(full.textId().c_str(), "c5_291");
    EXPECT_STREQ(full.nextName().c_str(), "c8_9");
    // A short record reads 0 past its end: index 0, the empty name; no record reads nothing.
    const FieldTalkRecord shortRecord(record, 40, &field_api_talk_test::fakeNames);
    EXPECT_STREQ(shortRecord.getLinkedName().c_str(), "c0_5");
    EXPECT_TRUE(shortRecord.textId().isEmpty());
    EXPECT_TRUE(shortRecord.nextName().isEmpty());
    EXPECT_TRUE(FieldTalkRecord(nullptr, 60, &field_api_talk_test::fakeNames).getLinkedName().isEmpty());
    EXPECT_TRUE(FieldTalkRecord(record, 60, nullptr).textId().isEmpty());
}

// The demo's talk lines written by the sheet writer and read by the record reader: the layout
// the demo's sheet text declares is the one the field and the live events read.
// The demo's "r_talk" sheet, built by the sheet writer and added to the data-sheet manager
// once for the executable (null on a failure, which the caller reports).
const ds::Datasheet* demoTalkSheet(std::string* error) {
    ds::DatasheetManager* manager = ds::DatasheetManager::instance();
    if (const ds::Datasheet* sheet = manager->find(name("r_talk"))) return sheet;
    std::ifstream in(DEMO_SHEETS "/r_talk.txt", std::ios::binary);
    std::stringstream text;
    text << in.rdbuf();
    pack::KvqSheet kvq;
    std::vector<std::uint8_t> bytes;
    if (!pack::parseKvqText(text.str(), &kvq, error) || !pack::buildKvq(kvq, false, &bytes, error)) return nullptr;
    const ds::ResidentSchema* schema = ds::findResidentSchema("r_talk");
    if (!schema || schema->recordSize != 60u) return *error = "the r_talk schema", nullptr;
    auto* package = new std::uint8_t[bytes.size()];
    std::memcpy(package, bytes.data(), bytes.size());
    if (manager->addSheet(name("r_talk"), FixedName{}, package, std::uint32_t(bytes.size()), schema->schema(), false) != 0)
        return *error = "addSheet", nullptr;
    return manager->find(name("r_talk"));
}

TEST_F(FieldApiTalkTest, TheDemoTalkLinesReadAsTheirRecordsSay) {
    std::string error;
    const ds::Datasheet* sheet = demoTalkSheet(&error);
    ASSERT_NE(sheet, nullptr) << error;
    struct Line {
        const char* id;
        const char* speaker;
        const char* next;
        bool dramatic;
    };
    const Line lines[] = {
        {"$tk_well_01", "c002", "$tk_well_02", false}, {"$tk_well_02", "c003", "$tk_well_03", false},
        {"$tk_well_03", "c002", "", false},            {"$tk_gate_dr", "c001", "$tk_gate_dr2", true},
        {"$tk_gate_dr2", "c001", "", true},
    };
    for (const Line& l : lines) {
        const std::uint8_t* record = sheet->findRecord(name(l.id));
        ASSERT_NE(record, nullptr) << l.id;
        const FieldTalkRecord line(record, 60, &FieldTalkRecord::sheetNameAt);
        EXPECT_STREQ(line.getLinkedName().c_str(), l.speaker) << l.id;
        EXPECT_STREQ(line.textId().c_str(), l.id) << l.id;
        EXPECT_STREQ(line.nextName().c_str(), l.next) << l.id;
        EXPECT_EQ(line.isDramatic(), l.dramatic) << l.id;
    }
}

// The talk manager knows the talk data's records through the host's hook: a script's talk
// by a demo id is available in front of the player and ends its chain.
TEST_F(FieldApiTalkTest, TheTalkManagerAnswersFromTheTalkData) {
    std::string error;
    ASSERT_NE(demoTalkSheet(&error), nullptr) << error;
    FieldTalkManager manager;
    EXPECT_FALSE(manager.hasTalkRecord(name("$tk_well_01")));  // no hook: only given records
    api::FieldHostHooks hooks = api::fieldHostHooks();
    hooks.talkRecord = [](const FixedName& id, std::uint32_t* size) -> const std::uint8_t* {
        const ds::Datasheet* sheet = ds::DatasheetManager::instance()->find(name("r_talk"));
        *size = 60;
        return sheet ? sheet->findRecord(id) : nullptr;
    };
    api::setFieldHostHooks(hooks);
    EXPECT_TRUE(manager.hasTalkRecord(name("$tk_well_01")));
    EXPECT_FALSE(manager.hasTalkRecord(name("$tk_none")));
    EXPECT_FALSE(manager.hasTalkRecord(FixedName{}));
    EXPECT_STREQ(manager.nextTalk(name("$tk_well_01")).c_str(), "$tk_well_02");
    EXPECT_STREQ(manager.nextTalk(name("$tk_well_02")).c_str(), "$tk_well_03");
    EXPECT_TRUE(manager.nextTalk(name("$tk_well_03")).isEmpty());
    FixedName chosen{};
    EXPECT_TRUE(manager.chooseTalkId(name("$tk_well_01"), 0, 0, false, &chosen));
    EXPECT_STREQ(chosen.c_str(), "$tk_well_01");
    EXPECT_TRUE(manager.isTalkAvailable(name("$tk_well_01"), Vector(0, 0, 0, 1)));
    EXPECT_FALSE(manager.isTalkAvailable(name("$tk_none"), Vector(0, 0, 0, 1)));
    // A given record still comes first.
    manager.addTalkRecord(name("$tk_well_01"), name("t_given"));
    EXPECT_STREQ(manager.nextTalk(name("$tk_well_01")).c_str(), "t_given");
    hooks.talkRecord = nullptr;
    api::setFieldHostHooks(hooks);
}

TEST_F(FieldApiTalkTest, TheRunningTimeCountsTheFieldsWholeMilliseconds) {
    const std::uint32_t start = root_->runningTimeMs();
    root_->updateFrame(300 * 16 + 150);  // 16.5 ms: 16 now, the half carried
    EXPECT_EQ(start + 16, root_->runningTimeMs());
    root_->updateFrame(150);
    EXPECT_EQ(start + 17, root_->runningTimeMs());
    root_->updateFrame(-300);  // a negative frame counts as none
    EXPECT_EQ(start + 17, root_->runningTimeMs());
}

}  // namespace
}  // namespace vireo::field::test
