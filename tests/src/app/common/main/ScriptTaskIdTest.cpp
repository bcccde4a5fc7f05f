/*
 * Checks how script task ids are issued, validated and released, and how script callbacks that
 * wait on an id are completed. An id packs the server's kind above a 27-bit counter, and a release
 * goes to the servers that are registered at that moment. Ids, servers, waits and signals live in
 * module-wide state, so both fixtures reset that state after a test and a test body starts from a
 * known counter. The wait tests install a recorder as the static script call and read completions
 * from what it collected, either straight after a release or after a delegate queue has run.
 * Statements expected to stop the program run in a child process, so they leave the test's own
 * state as it was.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include <app/common/main/ScriptStaticCall.h>
#include <app/common/main/ScriptTaskIdServer.h>
#include <plat/os/Process.h>
#include <util/lib_sys/DebugLog.h>
#include <util/lib_sys/DebugOptions.h>
#include <util/lib_sys/DelegateQueue.h>
#include <util/lib_sys/ThreadUtil.h>

using vireo::main::ScriptTaskIdServer;

namespace {

// Heard releases as "name:id", in the order the servers were told. It is global because several
// servers write to it and the order between them is what gets checked.
std::vector<std::string> gHeard;

class Server : public ScriptTaskIdServer {
public:
    Server(std::uint32_t kind, const char* name) : kind_(kind), name_(name) {}
    std::uint32_t getKind() const override { return kind_; }
    void onIdReleased(std::uint32_t id) override { gHeard.push_back(name_ + ":" + std::to_string(id)); }

private:
    std::uint32_t kind_;
    std::string name_;
};

// Each test sets the module up as it needs; the module is put back as before set-up.
class ScriptTaskIds : public ::testing::Test {
protected:
    void SetUp() override { gHeard.clear(); }
    // The reset lets the next test call initScriptTaskIds again, since a second call without it
    // stops the program.
    void TearDown() override {
        vireo::main::testing::resetScriptTaskIds();
        gHeard.clear();
    }
};

}  // namespace

// The counter is stepped before use: 0x7FFFFFE becomes 0x7FFFFFF, and kind 3 shifted left by 27 is
// 0x18000000, giving 0x1FFFFFFF. The next step overflows the 27 bits to 0, so the id is 0x18000000
// and the kind bits stay untouched.
TEST_F(ScriptTaskIds, CounterLowBitsWrapInsideTheKind) {
    vireo::main::initScriptTaskIds(0x7FFFFFE);
    Server s(3, "s");
    EXPECT_EQ(0x1FFFFFFFu, s.issueId());
    EXPECT_EQ(0x18000000u, s.issueId());
    EXPECT_TRUE(ScriptTaskIdServer::isValidId(0x1FFFFFFF));
    EXPECT_TRUE(ScriptTaskIdServer::isValidId(0x18000000));
}

TEST_F(ScriptTaskIds, ReleaseRemovesTheIdAndTellsEveryServerInListOrder) {
    vireo::main::initScriptTaskIds(0);
    Server a(7, "a");
    std::uint32_t id;
    {
        // The inner scope ends this server's life early, so the later part of the test can show
        // that a destroyed server leaves the list and hears nothing more.
        Server b(5, "b");
        EXPECT_EQ(2, ScriptTaskIdServer::getServerCount());
        id = b.issueId();
        EXPECT_EQ((5u << 27) | 1u, id);
        ScriptTaskIdServer::releaseId(id);
        EXPECT_FALSE(ScriptTaskIdServer::isValidId(id));
        EXPECT_EQ((std::vector<std::string>{"a:" + std::to_string(id), "b:" + std::to_string(id)}), gHeard);
    }
    EXPECT_EQ(1, ScriptTaskIdServer::getServerCount());
    // A second release changes nothing in the table but is still heard.
    gHeard.clear();
    ScriptTaskIdServer::releaseId(id);
    EXPECT_EQ((std::vector<std::string>{"a:" + std::to_string(id)}), gHeard);
    gHeard.clear();
    // Id 0 is the exception to the rule that even a dead id is announced: no server hears it.
    ScriptTaskIdServer::releaseId(0);
    EXPECT_TRUE(gHeard.empty());
    EXPECT_FALSE(ScriptTaskIdServer::isValidId(0));  // even though free slots hold 0
}

// The servers stay registered through a clear, so the empty list shows that the drop itself is
// silent, unlike a release.
TEST_F(ScriptTaskIds, ClearDropsEveryIdWithoutTellingAnyone) {
    vireo::main::initScriptTaskIds(100);
    Server s(1, "s");
    std::uint32_t a = s.issueId(), b = s.issueId();
    vireo::main::clearScriptTaskIds();
    EXPECT_FALSE(ScriptTaskIdServer::isValidId(a));
    EXPECT_FALSE(ScriptTaskIdServer::isValidId(b));
    EXPECT_TRUE(gHeard.empty());
}

TEST_F(ScriptTaskIds, ReleasedSlotsAreReusedAndAFullTableStopsTheProgram) {
    vireo::main::initScriptTaskIds(0);
    Server s(2, "s");
    std::vector<std::uint32_t> ids;
    // Fills every slot, so the release below opens exactly one and the next issue closes it again.
    // Only then does a further issue find no room.
    for (std::uint32_t i = 0; i < vireo::main::kScriptTaskIdTableSize; ++i) ids.push_back(s.issueId());
    ScriptTaskIdServer::releaseId(ids[10]);
    std::uint32_t again = s.issueId();  // takes the freed slot
    EXPECT_TRUE(ScriptTaskIdServer::isValidId(again));
    EXPECT_DEATH(s.issueId(), "table full");
}

// The order matters: the first check needs the module not yet set up, the second needs it set up
// once.
TEST_F(ScriptTaskIds, MisuseStopsTheProgram) {
    EXPECT_DEATH(Server(1, "early"), "before initScriptTaskIds");
    vireo::main::initScriptTaskIds(0);
    EXPECT_DEATH(vireo::main::initScriptTaskIds(0), "twice");
}

TEST_F(ScriptTaskIds, KindZeroNeverIssuesTheNeverValidIdZero) {
    // Stepping 0x7FFFFFF gives 0x8000000, whose low 27 bits are 0. With kind 0 the whole id would
    // be 0, the value that is never valid, so the issue moves on to 1.
    vireo::main::initScriptTaskIds(0x7FFFFFF);  // the next counter value ends in 27 zero bits
    Server s(0, "s");
    std::uint32_t id = s.issueId();
    EXPECT_EQ(1u, id);
    EXPECT_TRUE(ScriptTaskIdServer::isValidId(id));
}

namespace {

// Each script call a completed wait makes: the text argument and the callback's name.
struct ScriptCall {
    std::string first;
    std::string scriptId;
};
std::vector<ScriptCall> gCalls;

// Null names are recorded as empty strings. The result is 0 only when no text is passed.
std::int32_t recordCall(const FixedName* first, const FixedName* scriptId, const char* text) {
    gCalls.push_back({first ? first->c_str() : "", scriptId ? scriptId->c_str() : ""});
    return text == nullptr ? 0 : -1;
}

// No script machine runs here: the recorder stands in for it.
class ScriptTaskWaits : public ::testing::Test {
protected:
    void SetUp() override {
        vireo::ThreadUtil::initialize();
        vireo::initDebugLog();
        // The word is saved before the log switch is turned on, so TearDown can put back all its
        // bits and not just that one.
        logWord_ = vireo::debugOptionWord(vireo::kDebugLogWord);
        vireo::setDebugOptionBits(vireo::kDebugLogWord, vireo::kDebugLogSwitch, true);
        vireo::main::initScriptTaskIds(0);
        previous_ = vireo::main::scriptStaticCall();
        vireo::main::setScriptStaticCall(&recordCall);
        gCalls.clear();
    }
    // The script call and the queue are module-wide pointers, so they are put back here to keep
    // one test's recorder or queue from reaching the next.
    void TearDown() override {
        vireo::main::setScriptStaticCall(previous_);
        vireo::main::setScriptTaskWaitQueue(nullptr);
        vireo::main::testing::resetScriptTaskIds();
        vireo::DebugOptionFlags[vireo::kDebugLogWord] = logWord_;
    }
    // Counts exact matches of the callback name, so a test can tell "once" from "twice" as well as
    // from "not at all".
    std::size_t ran(const char* callback) const {
        std::size_t count = 0;
        for (const ScriptCall& call : gCalls) count += call.scriptId == callback;
        return count;
    }
    plat::os::testing::DebugOutputCapture capture_;
    std::uint32_t logWord_ = 0;
    vireo::main::ScriptStaticCall previous_ = nullptr;
};

FixedName name(const char* text) { return FixedName::fromText(text); }

}  // namespace

TEST_F(ScriptTaskWaits, AWaitOnAnIdThatIsNotLiveCompletesAtOnce) {
    vireo::main::waitScriptTask(0x12345678, name("cb_never"));
    EXPECT_EQ(1u, ran("cb_never"));
    ASSERT_EQ(1u, gCalls.size());
    EXPECT_EQ("task0x12345678", gCalls[0].first);  // the id, as the callback's text argument
    EXPECT_EQ(0, vireo::main::getScriptTaskWaitCount());
}

TEST_F(ScriptTaskWaits, WithoutAScriptMachineACompletionRunsNothing) {
    // Replaces the fixture's recorder with no call at all. The wait must still be freed by the
    // release, or its record would stay in use for good.
    vireo::main::setScriptStaticCall(nullptr);
    Server s(4, "s");
    const std::uint32_t id = s.issueId();
    vireo::main::waitScriptTask(id, name("cb_alone"));
    ScriptTaskIdServer::releaseId(id);
    EXPECT_TRUE(gCalls.empty());
    EXPECT_EQ(0, vireo::main::getScriptTaskWaitCount());
    const FixedName callback = name("cb_alone");
    EXPECT_EQ(0, vireo::main::callScriptStatic(nullptr, &callback, nullptr));
}

TEST_F(ScriptTaskWaits, EveryWaiterCompletesOnceOnRelease) {
    Server s(4, "s");
    const std::uint32_t id = s.issueId(), other = s.issueId();
    vireo::main::waitScriptTask(id, name("cb_one"));
    vireo::main::waitScriptTask(other, name("cb_other"));
    vireo::main::waitScriptTask(id, name("cb_two"));
    EXPECT_EQ(3, vireo::main::getScriptTaskWaitCount());
    EXPECT_EQ(0u, ran("cb_one"));
    ScriptTaskIdServer::releaseId(id);
    EXPECT_EQ(1u, ran("cb_one"));
    EXPECT_EQ(1u, ran("cb_two"));
    EXPECT_EQ(0u, ran("cb_other"));
    EXPECT_EQ(1, vireo::main::getScriptTaskWaitCount());
    // The waits on this id were used up by the first release, so repeating it must not run a
    // callback again.
    ScriptTaskIdServer::releaseId(id);
    EXPECT_EQ(1u, ran("cb_one"));
}

// With a queue set, a release only posts the completions. Two waits and two releases must leave 2
// pending entries, not 4, and the records stay in use until the queue has run.
TEST_F(ScriptTaskWaits, QueuedCompletionsRunOnTheMainQueueAndAreNotPostedTwice) {
    vireo::DelegateQueue queue(nullptr, 4096);
    vireo::main::setScriptTaskWaitQueue(&queue);
    Server s(4, "s");
    const std::uint32_t id = s.issueId();
    vireo::main::waitScriptTask(id, name("cb_one"));
    vireo::main::waitScriptTask(id, name("cb_two"));
    ScriptTaskIdServer::releaseId(id);
    ScriptTaskIdServer::releaseId(id);
    EXPECT_EQ(2, queue.getPendingCount());
    EXPECT_EQ(0u, ran("cb_one"));
    queue.run();
    EXPECT_EQ(1u, ran("cb_one"));
    EXPECT_EQ(1u, ran("cb_two"));
    EXPECT_EQ(0, vireo::main::getScriptTaskWaitCount());
    // The queue is a local object, so the module must let go of it before it is destroyed at the
    // end of this body.
    vireo::main::setScriptTaskWaitQueue(nullptr);
}

// Covers a wait in both states at the time of the clear: one whose completion is already posted
// and one whose id is still live.
TEST_F(ScriptTaskWaits, ClearingFreesWaitsAndDropsTheirCallbacks) {
    vireo::DelegateQueue queue(nullptr, 4096);
    vireo::main::setScriptTaskWaitQueue(&queue);
    Server s(4, "s");
    const std::uint32_t posted = s.issueId(), pending = s.issueId();
    vireo::main::waitScriptTask(posted, name("cb_posted"));
    vireo::main::waitScriptTask(pending, name("cb_pending"));
    ScriptTaskIdServer::releaseId(posted);  // its completion waits in the queue
    vireo::main::clearScriptTaskIds();
    EXPECT_EQ(0, vireo::main::getScriptTaskWaitCount());
    // A wait made after the clear may reuse a freed record; the stale completion must not
    // complete it.
    const std::uint32_t fresh = s.issueId();
    vireo::main::waitScriptTask(fresh, name("cb_fresh"));
    queue.run();
    EXPECT_EQ(0u, ran("cb_posted"));
    EXPECT_EQ(0u, ran("cb_fresh"));
    EXPECT_EQ(1, vireo::main::getScriptTaskWaitCount());
    ScriptTaskIdServer::releaseId(pending);
    queue.run();
    EXPECT_EQ(0u, ran("cb_pending"));
    vireo::main::setScriptTaskWaitQueue(nullptr);
    // All 128 records are free again after a clear.
    for (std::uint32_t i = 0; i < vireo::main::kScriptTaskWaitCount - 1; ++i) {
        vireo::main::waitScriptTask(fresh, name("cb_many"));
    }
    EXPECT_EQ(128, vireo::main::getScriptTaskWaitCount());
    EXPECT_DEATH(vireo::main::waitScriptTask(fresh, name("cb_full")), "wait pool full");
}

// One name is a prefix of the other, so a comparison that stopped at the shorter length would mix
// them up. A signal starts at 0 and reads 1 once set.
TEST_F(ScriptTaskWaits, NamedSignals) {
    vireo::main::addScriptSignal("door_open");
    vireo::main::addScriptSignal("door_opened");
    EXPECT_EQ(0u, vireo::main::getScriptSignal("door_open"));
    vireo::main::setScriptSignal("door_open");
    EXPECT_EQ(1u, vireo::main::getScriptSignal("door_open"));
    EXPECT_EQ(0u, vireo::main::getScriptSignal("door_opened"));
    vireo::main::removeScriptSignal("door_open");
    vireo::main::removeScriptSignal("door_open");  // missing: nothing happens
    EXPECT_DEATH(vireo::main::getScriptSignal("door_open"), "does not exist");
    EXPECT_DEATH(vireo::main::setScriptSignal("never"), "does not exist");
    // "door_opened" still holds one entry, so counting from 1 fills the table exactly and the next
    // add has no room.
    for (std::uint32_t i = 1; i < vireo::main::kScriptSignalCount; ++i) {
        vireo::main::addScriptSignal(("s" + std::to_string(i)).c_str());
    }
    EXPECT_DEATH(vireo::main::addScriptSignal("one_too_many"), "signal table full");
}
