/*
 * Steps an AsyncRegistrant by hand through a queue double and a real ResourceStorage. A request
 * puts a command into the double and hands back a ticket; the test then moves that command on, and
 * finish() loads its names into the storage before marking it done. The registrant learns of this
 * in update(), which completes the ticket or undoes a cancelled load. Request and pending-cancel
 * counts, together with the storage's data ids, show what is left over. The last test swaps the
 * hand stepping for a loader thread, a frame thread and four game threads.
 */
#include <app/common/sound/AsyncRegistrant.h>
#include <app/common/sound/ResourceStorage.h>
#include <app/common/sound/SoundResourceNode.h>
#include <plat/os/Process.h>
#include <util/lib_sys/ThreadUtil.h>

#include <chrono>
#include <future>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <thread>

#include "DriverBanksDouble.h"
#include "SoundFileFixture.h"

using namespace vireo::sound;
using thread::LoadTicket;

namespace {

FixedName N(const std::string& text) { return FixedName::fromText(text.c_str()); }
bool has(const std::string& text, const std::string& part) { return text.find(part) != std::string::npos; }

// The asynchronous loader: commands queue, start and finish when the test says; a finished
// command has loaded its names into the storage.
class QueueDouble final : public ISoundLoadQueue {
public:
    // Queued and Running count as valid ids, Finished and Cancelled do not. A command can be
    // cancelled while Queued; once Running it has to end by itself.
    enum class State { Queued, Running, Finished, Cancelled };
    struct Command {
        // second stays empty for a single-name request, and finish() skips empty names, so one
        // struct serves both kinds of command.
        FixedName group, first, second;
        bool stream;
        State state;
    };
    std::uint32_t requestSoundBank(const FixedName& group, const FixedName& name, std::int32_t, bool stream,
                                   bool) override {
        std::lock_guard<std::mutex> g(lock);
        // 0 stands for a refused command. Real ids start at 1 and a refusal leaves next alone, so
        // the two cannot be confused.
        if (refuse) return 0;
        commands[next] = {group, name, FixedName{}, stream, State::Queued};
        return next++;
    }
    std::uint32_t requestSoundBankPair(const FixedName& group, const FixedName& first,
                                       const FixedName& second) override {
        std::lock_guard<std::mutex> g(lock);
        if (refuse) return 0;
        commands[next] = {group, first, second, false, State::Queued};
        return next++;
    }
    bool cancel(std::uint32_t id) override {
        std::lock_guard<std::mutex> g(lock);
        ++cancels;
        auto it = commands.find(id);
        // find() rather than operator[], so asking about an unknown id adds no entry. A Running
        // command answers false, which leaves the registrant to undo the load later.
        if (it == commands.end() || it->second.state != State::Queued) return false;
        it->second.state = State::Cancelled;
        return true;
    }
    bool isValidId(std::uint32_t id) override {
        std::lock_guard<std::mutex> g(lock);
        auto it = commands.find(id);
        return it != commands.end() && (it->second.state == State::Queued || it->second.state == State::Running);
    }
    void set(std::uint32_t id, State state) {
        std::lock_guard<std::mutex> g(lock);
        // The id must be one the queue handed out: operator[] would insert a fresh command for any
        // other.
        commands[id].state = state;
    }
    Command command(std::uint32_t id) {
        std::lock_guard<std::mutex> g(lock);
        // Returns a copy made under the lock, so a caller can go on reading the names while
        // another thread changes the state.
        return commands[id];
    }

    std::mutex lock;
    std::map<std::uint32_t, Command> commands;
    std::uint32_t next = 1;
    bool refuse = false;
    int cancels = 0;
};

class RegistrantTest : public SoundFiles {
protected:
    void SetUp() override {
        SoundFiles::SetUp();
        vireo::ThreadUtil::initialize();
        storage = std::make_unique<ResourceStorage>(&banks);
        // The registrant gets plain pointers to the storage and the queue, so both have to exist
        // first and outlive it.
        registrant = std::make_unique<AsyncRegistrant>(storage.get(), &queue);
    }
    void TearDown() override {
        // Destroyed before the storage, because its destructor may still wait for a running load
        // and undo it there.
        registrant.reset();
        storage->releaseAll();
        EXPECT_TRUE(storage->collectReleased());
        storage.reset();
        SoundFiles::TearDown();
    }
    // What the load command leaves: the file in the group.
    void load(const char* group, const std::string& name) {
        SoundBlock* block = MemoryBank::getInstance()->allocate(64);
        MemoryBank::getInstance()->account(block, true);
        // ASSERT_TRUE returns from load() alone: a failed add is reported, but the calling test
        // carries on.
        ASSERT_TRUE(storage->addSingleResource(N(group), N(name), block, block->CreateSubHandle(0, 64, 128, "child")));
    }
    // Runs command id as the loader thread would.
    void finish(std::uint32_t id) {
        const QueueDouble::Command c = queue.command(id);
        if (!c.first.isEmpty()) load(c.group.chars, c.first.chars);
        if (!c.second.isEmpty()) load(c.group.chars, c.second.chars);
        // Set last. From here on isValidId() answers false, and whoever sees that must already
        // find the names in the storage.
        queue.set(id, QueueDouble::State::Finished);
    }
    // next already points past the newest command, hence the minus one. It is read without the
    // queue's lock, so use it where no other thread is making requests.
    std::uint32_t lastId() const { return queue.next - 1; }

    DriverBanks banks;
    QueueDouble queue;
    std::unique_ptr<ResourceStorage> storage;
    std::unique_ptr<AsyncRegistrant> registrant;
};

TEST_F(RegistrantTest, ALoadedResourceIsAnsweredAtOnceWithoutARecord) {
    load("a", "se_here");
    LoadTicket* ticket = registrant->request(N("a"), N("se_here"), 20);
    ASSERT_NE(ticket, nullptr);
    EXPECT_TRUE(ticket->isDone());
    EXPECT_TRUE(ticket->isValid());
    EXPECT_NE(ticket->waitResult(), nullptr) << "the node's data";
    EXPECT_EQ(registrant->requestCount(), 0);
    EXPECT_TRUE(queue.commands.empty());
    // No record stands behind a ticket that was answered at once, so there is nothing to cancel.
    EXPECT_FALSE(registrant->cancelRequest(ticket));
    ticket->release();
    // The caller's reference is given back like any other.
    EXPECT_TRUE(registrant->release(N("a"), N("se_here")));
    // Still non-zero: the release gave back the reference the request took, while the one from
    // load() keeps the resource.
    EXPECT_NE(storage->getDataId(N("a"), N("se_here")), 0u);
}

// The table pins down the name rule: "fanfa" at the end makes bt_fanfa a stream, while in the
// middle of se_fanfa_x it does not.
TEST_F(RegistrantTest, MusicNamesAreRequestedAsStreamsAndARefusedQueueGivesNull) {
    struct Case {
        const char* name;
        bool stream;
    } cases[] = {{"music_field", true}, {"bt_fanfa", true}, {"se_fanfa_x", false}, {"se_step", false}};
    for (const Case& c : cases) {
        LoadTicket* ticket = registrant->request(N("a"), N(c.name), 20);
        ASSERT_NE(ticket, nullptr);
        EXPECT_EQ(queue.command(lastId()).stream, c.stream) << c.name;
        EXPECT_FALSE(ticket->isDone());
        // Takes the record away again, so no open request is left for the registrant's destructor.
        registrant->cancelRequest(ticket);
        ticket->release();
    }
    queue.refuse = true;
    // With the queue answering 0 the caller gets null, not a failed ticket, and has nothing to
    // release. A full record table behaves differently: there a ticket does come back.
    EXPECT_EQ(registrant->request(N("a"), N("se_x"), 20), nullptr);
    const FixedName pair[2] = {N("x"), N("y")};
    EXPECT_EQ(registrant->requestGroupPair(N("a"), pair, 2, 20), nullptr);
}

TEST_F(RegistrantTest, CancellingAQueuedCommandTakesItOutOfTheQueue) {
    LoadTicket* ticket = registrant->request(N("a"), N("se_q"), 20);
    ASSERT_NE(ticket, nullptr);
    EXPECT_EQ(registrant->requestCount(), 1);
    EXPECT_TRUE(registrant->cancelRequest(ticket));
    EXPECT_EQ(queue.command(lastId()).state, QueueDouble::State::Cancelled);
    // The command never started, so the cancel completes the ticket on the spot, without an
    // update() in between.
    EXPECT_TRUE(ticket->isDone());
    EXPECT_FALSE(ticket->isValid());
    EXPECT_EQ(ticket->waitResult(), nullptr);
    EXPECT_EQ(registrant->requestCount(), 0);
    ticket->release();
}

TEST_F(RegistrantTest, UpdateCompletesFinishedCommandsWithTheirData) {
    LoadTicket* ticket = registrant->request(N("a"), N("se_done"), 20);
    // An update that finds the command still queued must leave the ticket open.
    registrant->update();
    EXPECT_FALSE(ticket->isDone()) << "still queued";
    finish(lastId());
    registrant->update();
    EXPECT_TRUE(ticket->isDone());
    EXPECT_TRUE(ticket->isValid());
    // The ticket carries the very pointer the storage node gives out.
    EXPECT_EQ(ticket->waitResult(), storage->getResourceNode(N("a"), N("se_done"))->getSoundData());
    EXPECT_EQ(registrant->requestCount(), 0);
    ticket->release();
}

// In these cases the command has left the Queued state, so the queue refuses the cancel. The
// registrant still accepts it, remembers it as pending and takes the loaded names out again in
// update().
TEST_F(RegistrantTest, CancelsOfRunningOrFinishedLoadsUndoThemAtTheNextUpdate) {
    struct Case {
        const char* what;
        bool pair;
        bool finishedBeforeCancel;
    } cases[] = {{"running, one name", false, false},
                 {"finished before update, one name", false, true},
                 {"running, a group pair", true, false}};
    for (const Case& c : cases) {
        const FixedName names[2] = {N("se_p1"), N("se_p2")};
        LoadTicket* ticket = c.pair ? registrant->requestGroupPair(N("g"), names, 2, 20)
                                    : registrant->request(N("g"), N("se_p1"), 20);
        ASSERT_NE(ticket, nullptr) << c.what;
        const std::uint32_t id = lastId();
        queue.set(id, QueueDouble::State::Running);
        if (c.finishedBeforeCancel) finish(id);
        EXPECT_TRUE(registrant->cancelRequest(ticket)) << c.what;
        // One per command, not per name: the pair with se_p1 and se_p2 also counts as 1.
        EXPECT_EQ(registrant->pendingCancelCount(), 1) << c.what;
        if (!c.finishedBeforeCancel) finish(id);
        registrant->update();
        EXPECT_TRUE(ticket->isDone()) << c.what;
        EXPECT_EQ(registrant->pendingCancelCount(), 0) << c.what;
        EXPECT_EQ(storage->getDataId(N("general"), N("se_p1")), 0u) << c.what << ": the load was undone";
        EXPECT_EQ(storage->getDataId(N("general"), N("se_p2")), 0u) << c.what;
        ticket->release();
    }
}

TEST_F(RegistrantTest, TheDestructorWaitsForACancelledRunningLoadAndThenReturns) {
    LoadTicket* ticket = registrant->request(N("a"), N("se_long"), 20);
    const std::uint32_t id = lastId();
    queue.set(id, QueueDouble::State::Running);
    ASSERT_TRUE(registrant->cancelRequest(ticket));
    // The destructor is expected to block, so it runs on another thread while this one plays the
    // loader.
    auto done = std::async(std::launch::async, [&] { registrant.reset(); });
    EXPECT_EQ(done.wait_for(std::chrono::milliseconds(50)), std::future_status::timeout) << "the load still runs";
    finish(id);
    ASSERT_EQ(done.wait_for(std::chrono::seconds(10)), std::future_status::ready);
    // The ticket outlives its registrant: it can still be read, and its reference still has to be
    // given back.
    EXPECT_TRUE(ticket->isDone());
    EXPECT_EQ(storage->getDataId(N("general"), N("se_long")), 0u);
    ticket->release();
}

TEST_F(RegistrantTest, WaitForLoadsReturnsOnceTheQueueHasRun) {
    LoadTicket* earlier = registrant->request(N("a"), N("se_w"), 20);
    std::atomic<bool> returned{false};
    std::thread worker([&] {
        // The worker registers itself before it waits and unregisters after. The same wait called
        // from the main thread dies, as the end of this test checks.
        const std::uint64_t id = vireo::ThreadUtil::getCurrentThreadId();
        vireo::ThreadUtil::registerThread(id);
        registrant->waitForLoads(N("a"), 20);
        returned = true;
        vireo::ThreadUtil::unregisterThread(id);
    });
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    while (registrant->requestCount() < 2 && std::chrono::steady_clock::now() < deadline) std::this_thread::yield();
    // Two records: the earlier request and the one the wait makes for itself.
    ASSERT_EQ(registrant->requestCount(), 2);
    // Both commands are still queued, so this update must not let the worker out.
    registrant->update();
    EXPECT_FALSE(returned.load());
    // The ids are known because a fresh queue counts from 1: the earlier request took 1 and the
    // wait took 2.
    finish(1);
    finish(2);
    while (!returned && std::chrono::steady_clock::now() < deadline) {
        // There is no frame thread here, so this loop has to call update() for the wait to end.
        registrant->update();
        std::this_thread::yield();
    }
    worker.join();
    EXPECT_TRUE(returned.load());
    EXPECT_TRUE(earlier->isDone());
    earlier->release();
    EXPECT_DEATH(registrant->waitForLoads(N("a"), 20), "main thread");
}

TEST_F(RegistrantTest, TheRecordsWarnFromTheTwoHundredAndFifthAndRefuseWhenFull) {
    std::vector<LoadTicket*> tickets;
    for (int i = 1; i <= AsyncRegistrant::kRequestCapacity; ++i) {
        // A new capture for each request, so a warning is matched to the request that caused it.
        plat::os::testing::DebugOutputCapture capture;
        tickets.push_back(registrant->request(N("a"), N("se_" + std::to_string(i)), 20));
        // The warning begins above four fifths of the capacity: 204 of 256 is 79.7 percent, 205 is
        // 80.1.
        EXPECT_EQ(has(capture.Text(), "The remainder of the container's capacity is a little."), i >= 205) << i;
        if (i == 205) {
            EXPECT_TRUE(has(capture.Text(), "pushRequestInfo_():  ")) << capture.Text();
        }
    }
    plat::os::testing::DebugOutputCapture capture;
    LoadTicket* refused = registrant->request(N("a"), N("se_257"), 20);
    // A full table gives a ticket that is done and invalid, not null, so it must be released like
    // the others.
    ASSERT_NE(refused, nullptr);
    EXPECT_TRUE(refused->isDone());
    EXPECT_FALSE(refused->isValid());
    // The command had already entered the queue when no record could be kept for it, so it has to
    // be cancelled there as well.
    EXPECT_EQ(queue.command(lastId()).state, QueueDouble::State::Cancelled);
    EXPECT_TRUE(has(capture.Text(), "no room for [se_257]")) << capture.Text();
    EXPECT_EQ(registrant->requestCount(), 256);
    refused->release();
    registrant->cancelGroup(N("a"));
    EXPECT_EQ(registrant->requestCount(), 0);
    for (LoadTicket* t : tickets) {
        // Cancelling the group ends the requests but leaves the tickets with their holder, who can
        // read them until release().
        EXPECT_FALSE(t->isValid());
        t->release();
    }
}

}  // namespace

namespace {

// Four game threads request and cancel the same names while a loader thread runs commands
// and the frame thread updates; everything ends cancelled or released, in bounded time.
TEST_F(RegistrantTest, ThreadsRequestAndCancelTheSameNames) {
    std::atomic<bool> stop{false};
    std::thread loaderThread([&] {
        while (!stop) {
            std::uint32_t id = 0;
            {
                std::lock_guard<std::mutex> g(queue.lock);
                for (auto& [key, c] : queue.commands)
                    if (c.state == QueueDouble::State::Queued) {
                        // Marked Running under the same lock that found it Queued. Otherwise a
                        // game thread could cancel the command after the loader had picked it.
                        c.state = QueueDouble::State::Running;
                        id = key;
                        break;
                    }
            }
            if (id) {
                const QueueDouble::Command c = queue.command(id);
                // Several commands may carry the same name, so the loader first tries to acquire
                // it and loads it when that fails.
                if (!c.first.isEmpty() && !storage->acquireResource(c.group, c.first)) load(c.group.chars, c.first.chars);
                queue.set(id, QueueDouble::State::Finished);
            } else {
                std::this_thread::yield();
            }
        }
    });
    std::thread frame([&] {
        while (!stop) {
            registrant->update();
            std::this_thread::yield();
        }
    });
    std::vector<std::thread> games;
    for (int t = 0; t < 4; ++t) {
        games.emplace_back([&, t] {
            for (int round = 0; round < 200; ++round) {
                // Four threads share three names: in round 0 they take se_0, se_1, se_2 and se_0,
                // so threads 0 and 3 meet on the same name in each round.
                const std::string name = "se_" + std::to_string((round + t) % 3);
                LoadTicket* ticket = registrant->request(N("g"), N(name), 20);
                if (!ticket) continue;
                // A false answer means the request was already settled and its reference belongs
                // to this thread, which must give it back for the final ids to be 0.
                if (round % 2 == 0 && !registrant->cancelRequest(ticket)) registrant->release(N("g"), N(name));
                if (round % 2 == 1) {
                    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
                    while (!ticket->isDone() && std::chrono::steady_clock::now() < deadline) std::this_thread::yield();
                    EXPECT_TRUE(ticket->isDone());
                    // An invalid ticket brought no reference, so releasing the name then would
                    // take away one that belongs to another thread.
                    if (ticket->isValid()) registrant->release(N("g"), N(name));
                }
                // The ticket has a reference of its own, apart from the one on the resource.
                ticket->release();
            }
        });
    }
    for (auto& g : games) g.join();
    // The last cancels of running loads end once their commands have run.
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    // The loader and frame threads must keep running here: a pending cancel needs its command
    // finished and then an update().
    while ((registrant->requestCount() != 0 || registrant->pendingCancelCount() != 0) &&
           std::chrono::steady_clock::now() < deadline)
        std::this_thread::yield();
    stop = true;
    loaderThread.join();
    frame.join();
    EXPECT_EQ(registrant->requestCount(), 0);
    EXPECT_EQ(registrant->pendingCancelCount(), 0);
    for (const char* name : {"se_0", "se_1", "se_2"})
        EXPECT_EQ(storage->getDataId(N("g"), N(name)), 0u) << name << ": every reference was given back";
}

}  // namespace
