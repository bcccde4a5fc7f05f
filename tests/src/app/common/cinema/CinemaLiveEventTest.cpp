// Live events over recording services: the talk chains read from talk records (every index
// checked), the names of a line, and the event's program with its questions, skips and loops.
#include <app/common/cinema/CinemaApi.h>
#include <app/common/cinema/CinemaContextAutomatic.h>
#include <app/common/cinema/CinemaController.h>
#include <app/common/main/ScriptTaskIdServer.h>
#include <util/lib_sys/DebugLog.h>
#include <util/lib_sys/ScreenMessages.h>

#include <gtest/gtest.h>

#include <cstring>
#include <map>
#include <memory>
#include <string>
#include <vector>

namespace {

using vireo::cinema::AutomaticTalkCameraRequest;
using vireo::cinema::CinemaContextAutomatic;
using vireo::cinema::CinemaController;
using vireo::cinema::LiveEventDescription;
using Req = AutomaticTalkCameraRequest;

FixedName N(const char* text) { return FixedName::fromText(text); }

// Whether a report holding the fragment is listed on screen.
bool reported(const char* fragment) {
    // The message list outlives a single test, so SetUp clears it; otherwise a report from an
    // earlier test could satisfy this search. A row that cannot be fetched is passed over, and
    // strstr matches the fragment anywhere in the text.
    for (std::int32_t row = 0; row < vireo::screenMessageRowCount(); ++row) {
        vireo::ScreenMessage m{};
        if (vireo::getScreenMessage(row, &m) && std::strstr(m.text, fragment)) return true;
    }
    return false;
}

// A talk record: 15 little-endian words and the name-table indices in their fields.
struct TalkRecord {
    // 60 zero bytes make 15 words, so an index or flag a test does not set reads as 0. Index 0 is
    // the empty string in the fixture's name columns.
    std::vector<std::uint8_t> bytes = std::vector<std::uint8_t>(60, 0);
    // Replaces the whole word, low byte first: setWord(1, 0x01020304) puts 04 03 02 01 in bytes 4
    // to 7. Indices and flags already in that word are lost, so use orWord for words that hold
    // several fields.
    void setWord(int i, std::uint32_t v) {
        for (int b = 0; b < 4; ++b) bytes[std::size_t(4 * i + b)] = std::uint8_t(v >> (8 * b));
    }
    std::uint32_t word(int i) const {
        std::uint32_t v = 0;
        for (int b = 0; b < 4; ++b) v |= std::uint32_t(bytes[std::size_t(4 * i + b)]) << (8 * b);
        return v;
    }
    // Adds bits without clearing any, which lets one word carry an index and flags together.
    // Setting the same index twice merges the values: speaker(1) then speaker(2) leaves 3.
    void orWord(int i, std::uint32_t v) { setWord(i, word(i) | v); }
    // The speaker takes 9 bits from bit 12 of word 7, so speaker(1) stores 0x1000. The setters
    // return a reference to the record so that calls can be chained; a larger index is cut by the
    // mask, 512 becoming 0.
    TalkRecord& speaker(std::uint32_t index) { orWord(7, (index & 0x1FF) << 12); return *this; }
    TalkRecord& listener(std::uint32_t index) { orWord(8, (index & 0x1FF) << 13); return *this; }
    TalkRecord& third(std::uint32_t index) { orWord(9, index & 0x1FF); return *this; }
    TalkRecord& line(std::uint32_t index) { orWord(10, index & 0x1FFF); return *this; }
    // The 13-bit index occupies bits 16 to 28 of word 11, just below bits 29 and 30, which the
    // camera test uses as flags.
    TalkRecord& next(std::uint32_t index) { orWord(11, (index & 0x1FFF) << 16); return *this; }
    TalkRecord& camera(std::uint32_t index) { orWord(14, index & 0x1FF); return *this; }
};

// Records the calls it receives as text lines, so tests can compare both content and order.
// leaveSkip and eventValue leave no entry.
struct TalkManager : vireo::cinema::ICinemaTalkManager {
    std::vector<std::string> log;
    std::int32_t openAnswer = 1;
    std::uint32_t lineTask = 0;
    void enterSkip() override { log.push_back("skip"); }
    void leaveSkip() override {}
    void announceTalk(const FixedName& id, std::int32_t) override { log.push_back(std::string("talk ") + id.c_str()); }
    void announceName(const FixedName& n) override { log.push_back(std::string("name ") + n.c_str()); }
    void announceFirstName(const FixedName& n, const FixedName& id) override {
        log.push_back(std::string("first ") + n.c_str() + " " + id.c_str());
    }
    std::int32_t openEvent(const FixedName& n) override {
        log.push_back(std::string("open ") + n.c_str());
        return openAnswer;
    }
    void applyPlacement() override { log.push_back("apply"); }
    void forgetPlacement() override { log.push_back("forget"); }
    // Logs id, names and value in one line, such as "line t1 npc_a>pc1 42". An empty name leaves
    // nothing on its side of the ">".
    std::uint32_t startLine(const FixedName& first, const FixedName& second, const FixedName& id,
                            vireo::cinema::IAutomaticCinemaActionEvent*, std::int32_t value) override {
        log.push_back(std::string("line ") + id.c_str() + " " + first.c_str() + ">" + second.c_str() + " " +
                      std::to_string(value));
        return lineTask;
    }
    std::int32_t eventValue() override { return 42; }
    // Picks the entries that start with the prefix, in call order: rfind with position 0 can only
    // match at the start. "line" therefore finds "line t1 ..." but not an entry with the word
    // further in.
    std::vector<std::string> only(const char* prefix) const {
        std::vector<std::string> out;
        for (const auto& l : log) {
            if (l.rfind(prefix, 0) == 0) out.push_back(l);
        }
        return out;
    }
};

// Answers the event's service calls from plain fields that a test sets beforehand, and logs the
// calls that change something. The lookups mostly leave no entry, so exact log comparisons stay
// short.
struct Services : vireo::cinema::CinemaServices {
    std::map<std::string, TalkRecord> records;
    std::map<int, std::vector<std::string>> names;  // name table by column
    std::vector<std::string> log;
    std::uint32_t appFlags = 0;
    std::int32_t yesNoAnswer = 0, questionAnswer = 1, choice = 3;
    std::vector<std::string> quizRecords;
    bool quizLoaded = false;
    std::uint32_t random = 0;
    std::int32_t zone = 14;

    bool findSuccession(const FixedName&, vireo::cinema::SuccessionRow* row) override {
        *row = vireo::cinema::SuccessionRow{{0x3FFFFu << 9, 0x3FFFFu, 0}};
        return true;
    }
    bool fieldReady() override { return true; }
    // The pointer leads into the stored record and lasts only until that record is erased,
    // replaced or resized. The size is passed on as it is, so a shortened record reaches the
    // reader as short; for an unknown id it is left unwritten.
    const std::uint8_t* findTalkRecord(const FixedName& id, std::uint32_t* size) override {
        auto it = records.find(id.c_str());
        if (it == records.end()) return nullptr;
        *size = std::uint32_t(it->second.bytes.size());
        return it->second.bytes.data();
    }
    std::uint32_t talkNameCount(std::int32_t column) override {
        // find is used because operator[] would add an empty column on lookup. A column nobody
        // filled counts 0 names.
        auto it = names.find(column);
        return it == names.end() ? 0 : std::uint32_t(it->second.size());
    }
    // No check here: the reader must never ask past the count.
    const char* talkNameAt(std::int32_t column, std::uint32_t index) override {
        // data()[index] does no bounds check, so an index at or above the count is undefined
        // behaviour instead of an exception. The returned text belongs to the table and lasts
        // until that entry changes.
        return names[column].data()[index].c_str();
    }
    std::uint32_t applicationFlags() override { return appFlags; }
    FixedName partyLeader() override { return N("leader"); }
    // Volume and fade are logged in tenths, cut to whole numbers, to keep float formatting out of
    // the expected text: 0.8 and 1.0 appear as "8 10".
    void setBusVolume(std::int32_t layer, std::int32_t bus, float volume, float fade) override {
        log.push_back("bus " + std::to_string(layer) + "/" + std::to_string(bus) + " " +
                      std::to_string(int(volume * 10)) + " " + std::to_string(int(fade * 10)));
    }
    std::uint32_t loadQuizSheet() override {
        log.push_back("quiz load");
        quizLoaded = true;
        return 0;
    }
    std::uint32_t unloadQuizSheet() override {
        log.push_back("quiz unload");
        quizLoaded = false;
        return 0;
    }
    bool quizSheetLoaded() override { return quizLoaded; }
    std::int32_t quizRecordCount() override { return std::int32_t(quizRecords.size()); }
    FixedName quizRecordName(std::int32_t i) override { return N(quizRecords[std::size_t(i)].c_str()); }
    void setZoneQuizName(const FixedName& n) override { log.push_back(std::string("zone quiz ") + n.c_str()); }
    void openActionSelector(const FixedName& n, std::int32_t v) override {
        log.push_back(std::string("selector ") + n.c_str() + " " + std::to_string(v));
    }
    bool selectorChoice(std::int32_t* c) override {
        *c = choice;
        return true;
    }
    // Only choice 3 is right, and 3 is also the default of the choice field, so quizzes succeed
    // unless a test changes it.
    std::int32_t judgeQuiz(const FixedName&, std::int32_t c) override { return c == 3 ? 1 : 0; }
    std::int32_t openQuestion(const char* text, std::int32_t) override {
        log.push_back(std::string("question ") + text);
        return 7;
    }
    // The screen number is ignored; lastYesNo alone picks the answer. createYesNoScreen sets it
    // and closeScreen clears it, so a question opened while a yes/no screen is still open would
    // get the yes/no answer.
    bool screenAnswer(std::int32_t, std::int32_t* answer) override {
        *answer = lastYesNo ? yesNoAnswer : questionAnswer;
        return true;
    }
    std::int32_t createYesNoScreen(const FixedName& n) override {
        log.push_back(std::string("yesno ") + n.c_str());
        lastYesNo = true;
        return 9;
    }
    void closeScreen(std::int32_t) override { lastYesNo = false; }
    // Returns the fixed field value, which makes the choice among quiz candidates repeatable.
    std::uint32_t timeSeededRandom() override { return random; }
    std::int32_t zoneState() override { return zone; }
    void raiseDenyCounter() override { log.push_back("deny+"); }
    void lowerDenyCounter() override { log.push_back("deny-"); }
    bool lastYesNo = false;
};

// Builds a step from names. Unnamed slots are set to the empty name.
LiveEventDescription::Step step(const char* s0, const char* s1 = "", const char* s2 = "", const char* s3 = "") {
    LiveEventDescription::Step st;
    st.setSlot(0, N(s0));
    st.setSlot(1, N(s1));
    st.setSlot(2, N(s2));
    st.setSlot(3, N(s3));
    return st;
}

// Builds a step from numbers. For a loop step these are the repeat count and the distance to jump
// back; for a deny counter step the first word picks the direction.
LiveEventDescription::Step words(std::int32_t w0, std::int32_t w1) {
    LiveEventDescription::Step st;
    st.setWord(0, w0);
    st.setWord(1, w1);
    return st;
}

// Connects the recording services and talk manager to a real controller and scheduler. A test
// fills records and names, adds steps to description, then either collects camera requests
// directly or plays an event, and finally reads the two logs.
class LiveEvent : public ::testing::Test {
protected:
    void SetUp() override {
        vireo::initDebugLog();
        vireo::testing::clearScreenMessages();
        vireo::main::initScriptTaskIds(1);
        // The controller gets pointers to services and talk, members declared before it and
        // therefore destroyed after it. It must be registered with setCinemaController before the
        // scheduler is created.
        controller = std::make_unique<CinemaController>(&services);
        controller->talkManager = &talk;
        vireo::cinema::setCinemaController(controller.get());
        vireo::cinema::createAutomaticScheduler();
        // Names: speakers in column 0, listeners in 1, third names in 2.
        services.names[0] = {"", "npc_a", "npc_b"};
        services.names[1] = {"", "pc1"};
        services.names[2] = {"", "npc_c"};
        services.names[5] = {"", "short", "a much longer line"};
    }
    void TearDown() override {
        // Takes things down in reverse: the scheduler goes first, then the global controller
        // pointer is cleared, and only then is the controller freed, so the pointer never refers
        // to a dead object.
        vireo::cinema::destroyAutomaticScheduler();
        vireo::cinema::setCinemaController(nullptr);
        controller.reset();
        vireo::main::testing::resetScriptTaskIds();
    }
    // Type and step share one index, and the count rises only in the second statement, so the two
    // must stay in this order. The count is not checked against the size of the arrays.
    void add(LiveEventDescription::Step st, std::int32_t type) {
        description.stepTypes[description.stepCount] = type;
        description.steps[description.stepCount++] = st;
    }
    // The default capacity of 32 matches the out[32] arrays of the callers; a smaller array needs
    // its own capacity passed.
    std::int32_t collect(Req* out, std::int32_t capacity = 32) {
        return vireo::cinema::collectCameraRequests(services, &talk, description, out, capacity);
    }
    // The event played to its end (at most limit calls); the calls taken, -1 if it never ends.
    int playOut(CinemaContextAutomatic& event, int limit = 50) {
        for (int call = 1; call <= limit; ++call) {
            if (event.play()) return call;
        }
        return -1;
    }

    Services services;
    TalkManager talk;
    std::unique_ptr<CinemaController> controller;
    LiveEventDescription description;
};

TEST_F(LiveEvent, TalkRecordsBecomeCameraRequests) {
    TalkRecord a;
    // line(1) names "short" in column 5, which earns kShortLine below; record b uses the longer
    // text and does not get the flag.
    a.speaker(1).listener(1).third(1).line(1);
    a.orWord(11, 1u << 29);          // fade
    a.setWord(12, 0x1ABCDEF);        // duration, bit 24 set: no depth of field
    services.records["t_a"] = a;
    TalkRecord b;
    b.speaker(2).line(2);
    b.orWord(11, 1u << 30);  // explicit camera points
    const float points[7] = {1, 2, 3, 4, 5, 6, 0.8f};
    for (int i = 0; i < 7; ++i) {
        std::uint32_t bits;
        // memcpy takes over the exact bits of the float; reading it through an integer pointer
        // would break the aliasing rules.
        std::memcpy(&bits, &points[i], 4);
        b.setWord(i, bits);
    }
    services.records["t_b"] = b;
    add(step("t_a"), 0);
    add(step("t_b"), 0);
    Req out[32];
    ASSERT_EQ(2, collect(out));
    EXPECT_EQ(N("npc_a"), out[0].firstName);
    EXPECT_EQ(N("pc1"), out[0].secondName);
    EXPECT_EQ(N("npc_c"), out[0].thirdName);
    EXPECT_EQ(N("t_a"), out[0].talkId);
    // Only the low 24 bits of word 12 are the duration: 0x1ABCDEF without bit 24 is 0xABCDEF.
    EXPECT_EQ(0xABCDEFu, out[0].duration);
    EXPECT_EQ(Req::kFade | Req::kCamera | Req::kShortLine, out[0].flags);
    EXPECT_EQ(N("npc_b"), out[1].firstName);
    EXPECT_TRUE(out[1].secondName.isEmpty());
    EXPECT_EQ(Req::kCamera | Req::kExplicitPoints | Req::kDepthOfField, out[1].flags);
    // Record b leaves bit 24 of word 12 clear, so depth of field is on together with explicit
    // points. That is reported, yet the flag stays in the request.
    EXPECT_TRUE(reported("遠景カメラなのに被写界深度"));
    // Words 0 to 2 are the camera point and words 3 to 5 the look point, so z is 3 and the look
    // point's x is 4. Word 6 is halved: 0.8 gives a field of view of 0.4.
    EXPECT_EQ(3.0f, out[1].cameraPoint.z);
    EXPECT_EQ(4.0f, out[1].lookPoint.x);
    EXPECT_FLOAT_EQ(0.4f, out[1].fieldOfView);
    // For each record the talk is announced first, then the listener, the speaker and the first
    // name. A missing listener is still announced, as "name " with nothing after it.
    EXPECT_EQ((std::vector<std::string>{"talk t_a", "name pc1", "name npc_a", "first npc_a t_a", "talk t_b",
                                        "name ", "name npc_b", "first npc_b t_b"}),
              talk.log);
}

TEST_F(LiveEvent, CameraFlagFollowsTheApplicationFlags) {
    TalkRecord plain;
    plain.speaker(1);
    TalkRecord marked = plain;
    // Bit 11 lies just below the speaker index in word 7, so orWord keeps speaker 1 in place.
    marked.orWord(7, 1u << 11);
    services.records["t_plain"] = plain;
    services.records["t_marked"] = marked;
    add(step("t_plain"), 0);
    add(step("t_marked"), 0);
    struct Case {
        std::uint32_t appFlags;
        bool plainCamera, markedCamera;
    } cases[] = {{0, true, true}, {1u << 14, false, true}, {1u << 14 | 1u << 16, true, true}};
    // With no application flags both records get the camera. Bit 14 limits it to records marked
    // with bit 11, and bit 16 lifts that limit again.
    for (const Case& c : cases) {
        services.appFlags = c.appFlags;
        Req out[32];
        ASSERT_EQ(2, collect(out));
        EXPECT_EQ(c.plainCamera, (out[0].flags & Req::kCamera) != 0) << c.appFlags;
        EXPECT_EQ(c.markedCamera, (out[1].flags & Req::kCamera) != 0) << c.appFlags;
    }
}

TEST_F(LiveEvent, NamedCameraReplacesTheSubjects) {
    // Camera names are looked up in column 9. The fixture leaves this column out, so other tests
    // get no named camera.
    services.names[9] = {"", "cam_bridge"};
    TalkRecord r;
    r.speaker(1).listener(1).third(1).camera(1);
    services.records["t1"] = r;
    add(step("t1"), 0);
    Req out[32];
    ASSERT_EQ(1, collect(out));
    EXPECT_EQ(N("cam_bridge"), out[0].firstName);
    EXPECT_TRUE(out[0].secondName.isEmpty());
    EXPECT_TRUE(out[0].thirdName.isEmpty());
    EXPECT_NE(0u, out[0].flags & Req::kNamedCamera);
}

TEST_F(LiveEvent, ChainsFollowNextIdsAndStopAtAMissingRecordOr32Lines) {
    // Ids of following talks come from column 8. Entry i + 1 is "t" followed by i + 1, so record
    // t0 leads to t1, t1 to t2, and so on up to t39, which names a t40 without a record.
    services.names[8] = {""};
    for (int i = 0; i < 40; ++i) {
        services.names[8].push_back("t" + std::to_string(i + 1));
        TalkRecord r;
        r.speaker(1).next(std::uint32_t(i + 1));
        services.records["t" + std::to_string(i)] = r;
    }
    add(step("t0"), 0);
    Req out[32];
    EXPECT_EQ(32, collect(out));
    // 32 requests cover t0 to t31, although the chain has 40 records.
    EXPECT_EQ(N("t31"), out[31].talkId);
    // A record naming a talk id that has none ends the chain there, without counting.
    services.records.erase("t3");
    // With t3 gone, t0, t1 and t2 still give requests; t2 names the missing id, which is reported.
    EXPECT_EQ(3, collect(out));
    // A step without any record.
    EXPECT_TRUE(reported("talkid <t3>"));
    // Without this reset the t0 step would stay in front and still give its three requests.
    description = LiveEventDescription{};
    add(step("t_none"), 0);
    EXPECT_EQ(0, collect(out));
}

TEST_F(LiveEvent, IndicesOutsideTheNameTableGiveEmptyNames) {
    TalkRecord r;
    // Each index fits its bit field, 511 and 8191 being the largest possible, but lies past the
    // names available. Since talkNameAt does not check, the reader has to compare with
    // talkNameCount first. The bad next index also ends the chain after one request.
    r.speaker(1).listener(300).third(511).line(8000).next(8191).camera(400);
    services.records["t1"] = r;
    add(step("t1"), 0);
    Req out[32];
    ASSERT_EQ(1, collect(out));
    EXPECT_EQ(N("npc_a"), out[0].firstName);
    EXPECT_TRUE(out[0].secondName.isEmpty());
    EXPECT_TRUE(out[0].thirdName.isEmpty());
    EXPECT_EQ(0u, out[0].flags & Req::kNamedCamera);
    // A record cut short: the words past it read 0.
    TalkRecord shortRecord;
    shortRecord.speaker(2);
    // 32 bytes keep words 0 to 7, so the speaker in word 7 is the last word left. The duration in
    // word 12 is cut off and reads 0. Resizing comes last because a setter for a later word would
    // write past the shortened vector.
    shortRecord.bytes.resize(32);
    services.records["t1"] = shortRecord;
    ASSERT_EQ(1, collect(out));
    EXPECT_EQ(N("npc_b"), out[0].firstName);
    EXPECT_EQ(0u, out[0].duration);
}

TEST_F(LiveEvent, NamesOfALine) {
    // The chained setters return a reference to the temporary record. Assigning copies it before
    // the statement ends; keeping the reference instead would leave it dangling.
    services.records["t1"] = TalkRecord{}.speaker(1).listener(1);
    services.records["t_nobody"] = TalkRecord{};
    // The overrides cross over: overrideA replaces the second name and overrideB the first.
    // Without a speaker or a record the result is "lasttarget" and the party leader, and in the
    // t_none row the overrides have no effect.
    struct Case {
        const char* talkId;
        const char* overrideA;
        const char* overrideB;
        const char* first;
        const char* second;
    } cases[] = {
        {"t1", "", "", "npc_a", "pc1"},
        {"t1", "npc_x", "", "npc_a", "npc_x"},
        {"t1", "", "npc_y", "npc_y", "pc1"},
        {"t_nobody", "", "", "lasttarget", "leader"},  // no speaker
        {"t_none", "npc_x", "npc_y", "lasttarget", "leader"},  // no record
    };
    for (const Case& c : cases) {
        FixedName first, second;
        // The null talk manager lets the names be resolved with nobody to announce them to.
        vireo::cinema::resolveTalkNames(services, nullptr, N(c.talkId), N(c.overrideA), N(c.overrideB), &first,
                                        &second);
        EXPECT_EQ(N(c.first), first) << c.talkId;
        EXPECT_EQ(N(c.second), second) << c.talkId;
    }
}

TEST_F(LiveEvent, AnEventWithoutCamerasEndsAtOnce) {
    add(step("screen"), 8);
    CinemaContextAutomatic event(controller.get(), &description);
    EXPECT_TRUE(event.play());
    EXPECT_EQ(2, event.phase);
    EXPECT_EQ(0, event.programState);  // the program never ran
    EXPECT_TRUE(talk.only("open").empty());
    // The bus is lowered to 0.8 and brought back to 1.0, both with a fade of 1.0, even though no
    // line was played.
    EXPECT_EQ((std::vector<std::string>{"bus 7/1 8 10", "bus 7/1 10 10"}), services.log);
    EXPECT_TRUE(event.isIdle());
}

TEST_F(LiveEvent, AProgramPlaysItsLinesAndOpensTheEvent) {
    services.records["t1"] = TalkRecord{}.speaker(1).listener(1);
    services.records["t2"] = TalkRecord{}.speaker(2);
    add(step("t1"), 0);
    add(step("t2", "npc_z"), 0);
    CinemaContextAutomatic event(controller.get(), &description);
    EXPECT_EQ(1, playOut(event));
    // The event is opened once for both steps, under the id of the second one.
    EXPECT_EQ((std::vector<std::string>{"open t2"}), talk.only("open"));
    // npc_z in slot 1 replaces the first name npc_b. The second name of t2 stays empty, as the
    // leader is not filled in when the record has a speaker. 42 comes from eventValue.
    EXPECT_EQ((std::vector<std::string>{"line t1 npc_a>pc1 42", "line t2 npc_z> 42"}), talk.only("line"));
    EXPECT_EQ(1, vireo::cinema::getAutomaticScheduler()->eventOpened);
    EXPECT_EQ((std::vector<std::string>{"forget"}), talk.only("forget"));
    // The scheduler took the two lines' cameras.
    EXPECT_EQ(2, vireo::cinema::getAutomaticScheduler()->taskCount());
}

TEST_F(LiveEvent, LoopStepRepeatsWhileTheAnswerIsNotZero) {
    services.records["t1"] = TalkRecord{}.speaker(1);
    add(step("t1"), 0);
    add(step("yn"), 6);  // answer "no" (0): result 1
    // Two repeats, jumping back two steps: from index 2 to index 0. With the first pass this makes
    // three lines and three yes/no screens.
    add(words(2, 2), 7);
    CinemaContextAutomatic event(controller.get(), &description);
    EXPECT_EQ(1, playOut(event));
    EXPECT_EQ(3u, talk.only("line").size());
    EXPECT_EQ(3u, std::count(services.log.begin(), services.log.end(), "yesno yn"));
    // The repeat count is used up in the event's own description, going from 2 to 0.
    EXPECT_EQ(0, event.description.steps[2].word(0));
}

TEST_F(LiveEvent, SkippedQuestionsTakeTheirDefaultAnswers) {
    struct Case {
        std::vector<std::int32_t> types;
        std::int32_t result;
    } cases[] = {{{6, 1}, 0}, {{6, 3}, 0}, {{1, 6}, 1}};
    // Each case starts from an empty description. The pairs {6, 1} and {1, 6} hold the same types
    // but give 0 and 1, so the order of the questions matters.
    for (const Case& c : cases) {
        description = LiveEventDescription{};
        services.records["t1"] = TalkRecord{}.speaker(1);
        add(step("t1"), 0);
        for (std::int32_t type : c.types) add(step(type == 1 ? "q_1" : "yn"), type);
        CinemaContextAutomatic event(controller.get(), &description);
        event.skip();
        // Cleared after construction and skip, because skip itself leaves an entry in the talk
        // log; what follows comes from playing alone.
        services.log.clear();
        talk.log.clear();
        EXPECT_EQ(1, playOut(event));
        EXPECT_EQ(c.result, event.getResult());
        EXPECT_TRUE(talk.only("line").empty());
        for (const auto& line : services.log) {
            EXPECT_TRUE(line.rfind("yesno", 0) != 0 && line.rfind("question", 0) != 0 &&
                        line.rfind("selector", 0) != 0)
                << line;
        }
    }
}

TEST_F(LiveEvent, QuizzesKeepFiveNamesAndChooseFromTheSheet) {
    services.records["t1"] = TalkRecord{}.speaker(1);
    add(step("t1"), 0);
    // Six quiz steps against room for five names: the sixth is played but not kept, so quizCount
    // stops at 5.
    for (int i = 0; i < 6; ++i) {
        LiveEventDescription::Step st = step(("qz" + std::to_string(i) + "_1").c_str());
        st.setWord(4, 2);
        add(st, 1);
    }
    // The text up to the underscore selects candidates: qz0_1 matches qz0_007 and qz0_009, and 5 %
    // 2 = 1 takes the latter. qz1_1 has one candidate, qz1_002. qz4_1 has none and keeps its own
    // name.
    services.quizRecords = {"qa_001", "qz0_007", "qz0_009", "qz1_002"};
    services.random = 5;  // 5 % 2: the second candidate
    CinemaContextAutomatic event(controller.get(), &description);
    EXPECT_EQ(1, playOut(event));
    EXPECT_EQ(5, event.quizCount);
    EXPECT_EQ(N("qz0_009"), event.quizNames[0]);
    EXPECT_EQ(N("qz1_002"), event.quizNames[1]);
    EXPECT_EQ(N("qz4_1"), event.quizNames[4]);
    EXPECT_EQ(1, event.getResult());  // choice 3 is right
    // All quiz steps share one load and one unload of the sheet.
    EXPECT_EQ(1u, std::count(services.log.begin(), services.log.end(), "quiz load"));
    EXPECT_EQ(1u, std::count(services.log.begin(), services.log.end(), "quiz unload"));
    EXPECT_FALSE(services.quizLoaded);
}

TEST_F(LiveEvent, ABadQuizNameIsReportedAndKept) {
    services.records["t1"] = TalkRecord{}.speaker(1);
    add(step("t1"), 0);
    // "quiz" has no underscore and "q_x1" has a letter after it. Both are reported and kept,
    // although the sheet below holds records that begin with them.
    add(step("quiz"), 1);
    add(step("q_x1"), 1);
    services.quizRecords = {"quiz_1", "q_x1_2"};
    services.quizLoaded = true;
    CinemaContextAutomatic event(controller.get(), &description);
    EXPECT_EQ(1, playOut(event));
    EXPECT_TRUE(reported("quiz-liveid <quiz>"));
    EXPECT_TRUE(reported("quiz-liveid <q_x1>"));
    EXPECT_EQ(N("quiz"), event.quizNames[0]);
    EXPECT_EQ(N("q_x1"), event.quizNames[1]);
}

TEST_F(LiveEvent, ALoopJumpPastTheProgramEndsTheEvent) {
    services.records["t1"] = TalkRecord{}.speaker(1);
    add(step("t1"), 0);
    add(step("yn"), 6);
    // A negative distance jumps forward: 2 - (-4) = 6, while the last step has index 3.
    add(words(3, -4), 7);  // forward, past the three steps
    add(step("t1"), 0);
    CinemaContextAutomatic event(controller.get(), &description);
    EXPECT_EQ(1, playOut(event));
    EXPECT_TRUE(reported("jumps past the program"));
    EXPECT_EQ(1u, talk.only("line").size());  // the step after the loop never ran
    EXPECT_EQ(9, event.programState);
}

TEST_F(LiveEvent, ALoopJumpBeforeTheProgramStops) {
    services.records["t1"] = TalkRecord{}.speaker(1);
    add(step("t1"), 0);
    add(step("yn"), 6);
    // 2 - 5 = -3 lies before the first step. Unlike a jump past the end, this stops the process,
    // so the event is built and played inside EXPECT_DEATH, which runs it in a child process.
    add(words(1, 5), 7);
    EXPECT_DEATH(
        {
            CinemaContextAutomatic event(controller.get(), &description);
            playOut(event);
        },
        "jumps before the program");
}

TEST_F(LiveEvent, DenyCounterStepsWaitForTheIdleZone) {
    services.records["t1"] = TalkRecord{}.speaker(1);
    add(step("t1"), 0);
    add(words(1, 0), 9);
    add(words(0, 0), 9);
    services.zone = 3;
    CinemaContextAutomatic event(controller.get(), &description);
    EXPECT_FALSE(event.play());
    // The first entry is the bus volume and is left out of the comparison. While the zone is 3,
    // "deny-" has been logged but "deny+" has not, and play returns false.
    EXPECT_EQ((std::vector<std::string>{"deny-"}), std::vector<std::string>(services.log.begin() + 1,
                                                                          services.log.end()));
    services.zone = 14;
    EXPECT_TRUE(event.play());
    EXPECT_EQ(1u, std::count(services.log.begin(), services.log.end(), "deny+"));
}

TEST_F(LiveEvent, ActionsTriggerTasksAndTheFirstCameraPlacesOnce) {
    CinemaContextAutomatic event(controller.get(), &description);
    // Called twice, but the placement is applied and forgotten only once.
    event.onFirstCamera();
    event.onFirstCamera();
    EXPECT_EQ((std::vector<std::string>{"apply", "forget"}), talk.log);
    event.skip();
    EXPECT_EQ(1, event.skipped);
    EXPECT_EQ("skip", talk.log.back());
}

TEST_F(LiveEvent, CreateCinemaMakesAnAutomaticContext) {
    services.records["t1"] = TalkRecord{}.speaker(1);
    add(step("t1"), 0);
    controller->setZoneSync(true);
    CinemaController::AutomaticRequest request;
    request.description = &description;
    const FixedName name = N("live_01"), none{};
    const std::uint32_t id = controller->createCinema(3, &name, &none, nullptr, nullptr, &none, &none, nullptr, &request);
    ASSERT_NE(0u, id);
    // Checked before the first update, while the context still exists.
    EXPECT_TRUE(vireo::cinema::api::HasAutomaticCinema());
    EXPECT_EQ(3, controller->findContext(name)->getKind());
    // Updates until neither contexts nor running cinemas remain. The bound of 100 frames makes a
    // cinema that never ends fail the check below instead of looping forever.
    for (int frame = 0; frame < 100 && (controller->hasContexts() || controller->hasRunning()); ++frame) {
        controller->update();
    }
    EXPECT_FALSE(controller->hasContexts());
    EXPECT_EQ(1u, talk.only("line").size());
}

}  // namespace
