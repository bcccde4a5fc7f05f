/*
 * Checks how LazyPlayer plays sounds whose data may still be loading. The player asks
 * RegistrantDouble for a load and gets a ticket; once the ticket is done it plays through
 * ServiceDouble and returns the load's reference. Commands that have to wait for a load, or for
 * the end of a sound with a listener, stay in a queue that update works through. A test controls
 * both ends by hand: finishAll completes the loads, and the service's playing flag ends the
 * sounds. Listener notes the reports in the order they arrive.
 */
#include <app/common/sound/AsyncRegistrant.h>
#include <app/common/sound/SoundResourceNode.h>
#include <app/common/sound/driver/SoundService.h>
#include <app/common/sound/lazy/LazyPlayer.h>
#include <plat/os/Process.h>

#include <map>
#include <string>
#include <vector>

#include "SoundTestHeaps.h"

using namespace vireo::sound;
using namespace vireo::sound::lazy;
using thread::LoadTicket;
using Varn::Kiva::Engine::Dw::SceneGraph::ReferencePtr;

namespace {

FixedName N(const std::string& text) { return FixedName::fromText(text.c_str()); }
bool has(const std::string& text, const std::string& part) { return text.find(part) != std::string::npos; }

// Loads the test finishes by hand; names "loaded" beforehand are answered at once.
class RegistrantDouble final : public IAsyncRegistrant {
public:
    // Counts each attempt, including one that comes too late. A ticket that is already done cannot
    // be cancelled and gives false.
    bool cancelRequest(LoadTicket* ticket) override {
        ++cancels;
        if (ticket->isDone()) return false;
        ticket->cancel();
        return true;
    }
    void cancelGroup(const FixedName&) override {}
    void waitForLoads(const FixedName&, std::int32_t) override {}
    void update() override {}
    LoadTicket* request(const FixedName& group, const FixedName& name, std::int32_t value) override {
        // Both checks run for each request in the file: the player must ask in the group "general"
        // and with the value 20.
        EXPECT_EQ(group, N("general"));
        EXPECT_EQ(value, 20);
        LoadTicket* ticket = LoadTicket::create(name);
        ticket->addRef();  // the caller's
        // A name marked as loaded gets a ticket that is complete before the player sees it, which
        // takes the player down its immediate path. Other tickets carry a second reference, so
        // they stay alive in the waiting list even if the player lets go of its own.
        if (loaded.count(name.chars)) {
            ticket->complete(nullptr);
        } else {
            ticket->addRef();  // ours, to finish later
            waiting.push_back(ticket);
        }
        return ticket;
    }
    LoadTicket* requestGroupPair(const FixedName&, const FixedName*, std::int32_t, std::int32_t) override {
        return nullptr;
    }
    bool release(const FixedName& group, const FixedName& name) override {
        // Kept as "group/name", so the tests can check that a load is given back, and how often.
        released.push_back(std::string(group.chars) + "/" + name.chars);
        return true;
    }
    ReferencePtr<SoundResourceNode> getResourceNode(const FixedName&, const FixedName&) override { return {}; }
    void releaseGroup(const FixedName&) override {}

    void finishAll() {
        for (LoadTicket* t : waiting) {
            // A ticket that is already done is not completed again, but the reference held by the
            // waiting list is dropped in either case.
            if (!t->isDone()) t->complete(nullptr);
            t->release();
        }
        // Without this, the calls from TearDown and the destructor would release the same tickets
        // a second time.
        waiting.clear();
    }
    ~RegistrantDouble() override { finishAll(); }

    std::map<std::string, bool> loaded;
    std::vector<LoadTicket*> waiting;
    std::vector<std::string> released;
    int cancels = 0;
};

// A proxy whose sound plays until the test ends it.
class PlayingProxy final : public driver::NullSoundControllerProxy {
public:
    // The flag belongs to the service double and is read through the pointer at each question. One
    // change therefore ends all sounds of that service at once, and the flag must outlive the
    // handles.
    explicit PlayingProxy(bool* playing) : playing_(playing) {}
    bool isValid() override { return *playing_; }
    bool isPlaying() override { return *playing_; }

private:
    bool* playing_;
};

class ServiceDouble final : public driver::ISoundService {
public:
    void update() override {}
    bool isLoaded(const FixedName&, const FixedName&) override { return true; }
    void play2d(SoundHandle* out, const FixedName& group, const FixedName& name, float, std::uint8_t) override {
        record(out, group, name);
    }
    void play2dFrom(SoundHandle* out, const FixedName& group, const FixedName& name, float, float,
                    std::uint8_t) override {
        record(out, group, name);
    }
    void play3d(SoundHandle* out, const FixedName& group, const FixedName& name, const float[4], float, std::uint8_t,
                float, float) override {
        record(out, group, name);
    }
    void play3dBound(SoundHandle* out, const FixedName& group, const FixedName& name, std::uint32_t, std::uint32_t,
                     const float[4], float, std::uint8_t) override {
        record(out, group, name);
    }
    void stop(const FixedName&, const FixedName&, float) override {}
    void stopAll(float) override {}
    bool play3dByKey(const FixedName&, const FixedName&, const FixedName&, const float[4], float,
                     std::uint8_t) override {
        return true;
    }
    bool stopByKey(const FixedName&, float) override { return true; }
    bool setVolume(const FixedName&, const FixedName&, float, float) override { return true; }
    float getValue(const FixedName&, const FixedName&) override { return 0.0f; }
    bool pause(const FixedName&, const FixedName&, float) override { return true; }
    bool resume(const FixedName&, const FixedName&, float) override { return true; }
    bool setLevel(const FixedName&, const FixedName&, float) override { return true; }
    bool getStreamProgress(const FixedName&, const FixedName&, std::uint32_t*, std::uint32_t*) override {
        return false;
    }
    void stopAllExceptKept(float) override {}
    void selectKeptBank(const FixedName&, const FixedName&) override {}
    void stopEverything(float) override {}

    // The four play calls end here, so a test sees the same entry whichever one the player chose.
    // The handle filled in reports a playing sound for as long as the flag is set.
    void record(SoundHandle* out, const FixedName& group, const FixedName& name) {
        played.push_back(std::string(group.chars) + "/" + name.chars);
        auto* proxy = new PlayingProxy(&playing);
        proxy->addRef();
        *out = SoundHandle(proxy, name);
    }
    std::vector<std::string> played;
    bool playing = true;
};

// Start, finish, expiry and cancellation share one list, so a test can compare the whole sequence.
// The player is given only a pointer, so a listener has to outlive its command.
class Listener final : public IListener {
public:
    void onStarted(const SoundHandle& handle, const FixedName& name) override {
        heard.push_back(std::string("started ") + name.chars);
        EXPECT_TRUE(handle.isStarted());
    }
    void onFinished(const FixedName& name) override { heard.push_back(std::string("finished ") + name.chars); }
    void onExpired(const FixedName& name) override { heard.push_back(std::string("expired ") + name.chars); }
    void onCancelled(const FixedName& name) override { heard.push_back(std::string("cancelled ") + name.chars); }
    std::vector<std::string> heard;
};

// Time is passed to update in ticks. Three of these steps make 1.5 seconds.
constexpr std::uint32_t kHalfSecond = driver::kTicksPerSecond / 2;

class LazyPlayerTest : public SoundHeapsTest {
protected:
    void SetUp() override {
        SoundHeapsTest::SetUp();
        player = new LazyPlayer(&service, &registrant);
    }
    void TearDown() override {
        // The player goes first, while the service and the registrant it points to still exist.
        // The tickets left waiting are then dropped before the heaps are torn down.
        delete player;
        registrant.finishAll();
        SoundHeapsTest::TearDown();
    }
    ServiceDouble service;
    RegistrantDouble registrant;
    LazyPlayer* player = nullptr;
};

TEST_F(LazyPlayerTest, ALoadedSoundPlaysAtOnceAndGivesTheLoadsReferenceBack) {
    registrant.loaded["se_ready"] = true;
    Listener listener;
    // Without a listener nobody waits for the end of the sound, so the call answers true, leaves
    // no command behind and gives the load back immediately.
    EXPECT_TRUE(player->requestPlay2d(N("se_ready"), nullptr, 0.0f, true, 1));
    EXPECT_EQ(player->queuedCount(), 0);
    EXPECT_EQ(service.played, (std::vector<std::string>{"general/se_ready"}));
    EXPECT_EQ(registrant.released, (std::vector<std::string>{"general/se_ready"}));

    // With a listener the command waits for the sound's end.
    EXPECT_FALSE(player->requestPlay2d(N("se_ready"), &listener, 0.0f, false, 1));
    EXPECT_EQ(player->queuedCount(), 1);
    EXPECT_EQ(listener.heard, (std::vector<std::string>{"started se_ready"}));
    // The load is long done here, and the command stays only because the sound is still playing.
    // Its end is noticed by the next update after the flag changes.
    player->update(kHalfSecond, 1);
    EXPECT_EQ(player->queuedCount(), 1);
    service.playing = false;
    player->update(kHalfSecond, 1);
    EXPECT_EQ(player->queuedCount(), 0);
    EXPECT_EQ(listener.heard, (std::vector<std::string>{"started se_ready", "finished se_ready"}));
    EXPECT_EQ(registrant.released.size(), 2u) << "one give-back per play";
}

TEST_F(LazyPlayerTest, ALoadSlowerThanTheLimitPlaysNothing) {
    struct Case {
        bool limit;
        int halfSeconds;  // before the load finishes
        // The limit lies somewhere between these two waits: 0.5 s still plays and 1.5 s expires.
        // Without the limit 1.5 s plays as well.
        bool plays;
    } cases[] = {{true, 3, false}, {true, 1, true}, {false, 3, true}};
    for (const Case& c : cases) {
        Listener listener;
        service.played.clear();
        service.playing = true;
        EXPECT_FALSE(player->requestPlay2d(N("se_slow"), &listener, 0.0f, c.limit, 1));
        for (int i = 0; i < c.halfSeconds; ++i) player->update(kHalfSecond, 1);
        EXPECT_TRUE(service.played.empty());
        registrant.finishAll();
        // A step of zero lets the player notice the finished load without adding to the time it
        // has waited.
        player->update(0, 1);
        EXPECT_EQ(service.played.size(), c.plays ? 1u : 0u) << c.limit << " " << c.halfSeconds;
        EXPECT_EQ(listener.heard.front(), c.plays ? "started se_slow" : "expired se_slow");
        // Ending the sound and updating once more empties the queue, so the command is gone before
        // this round's listener is destroyed.
        service.playing = false;
        player->update(0, 1);
        EXPECT_EQ(player->queuedCount(), 0);
    }
}

TEST_F(LazyPlayerTest, CancelByNameCancelsEveryMatchingCommand) {
    Listener a, b, other;
    player->requestPlay2d(N("se_twice"), &a, 0.0f, false, 1);
    player->requestPlay2d(N("se_twice"), &b, 0.0f, false, 1);
    player->requestPlay2d(N("se_else"), &other, 0.0f, false, 1);
    EXPECT_TRUE(player->cancel(N("se_twice")));
    // Nothing with that name is left, so the second call finds no match. The two cancellations
    // counted below are one for each matching command.
    EXPECT_FALSE(player->cancel(N("se_twice")));
    EXPECT_EQ(player->queuedCount(), 1);
    EXPECT_EQ(registrant.cancels, 2);
    EXPECT_TRUE(a.heard.empty()) << "a request the registrant cancelled is not reported";
    // Completes the load of se_else and drops the waiting list's references to the two cancelled
    // tickets.
    registrant.finishAll();
    player->update(0, 1);
    EXPECT_EQ(service.played, (std::vector<std::string>{"general/se_else"}));
    player->clear();  // the listeners go with this body
    EXPECT_EQ(other.heard, (std::vector<std::string>{"started se_else", "cancelled se_else"}));
    // Only se_else gave a load back. The two cancelled requests never played, and their loads
    // ended through cancelRequest and not through release.
    EXPECT_EQ(registrant.released.size(), 1u) << "a played command gives its load back only once";
}

TEST_F(LazyPlayerTest, TheQueueWarnsFromTheTwentySixthAndRefusesTheThirtyThird) {
    // Created at full size, because the player keeps pointers to the elements and a growing vector
    // would move them.
    std::vector<Listener> listeners(33);
    for (int i = 1; i <= 32; ++i) {
        // A new capture for each request ties the warning to that request. The number in the text
        // includes the command just added, hence 26/32 at the twenty-sixth.
        plat::os::testing::DebugOutputCapture capture;
        EXPECT_FALSE(player->requestPlay2d(N("se_" + std::to_string(i)), &listeners[i - 1], 0.0f, false, 1));
        EXPECT_EQ(has(capture.Text(), "The remainder of the container's capacity is a little."), i >= 26) << i;
        if (i == 26) {
            EXPECT_TRUE(has(capture.Text(), "vireo::sound::lazy::LazyPlayer::playOrRequest_():  ")) << capture.Text();
            EXPECT_TRUE(has(capture.Text(), "(26/32)")) << capture.Text();
        }
    }
    plat::os::testing::DebugOutputCapture capture;
    EXPECT_FALSE(player->requestPlay2d(N("se_33"), &listeners[32], 0.0f, false, 1));
    EXPECT_TRUE(has(capture.Text(), "no room for [se_33] (32/32)")) << capture.Text();
    // Even the refused request gets an answer: its listener hears of the cancellation during the
    // call itself, with no update needed.
    EXPECT_EQ(listeners[32].heard, (std::vector<std::string>{"cancelled se_33"}));
    EXPECT_EQ(registrant.cancels, 1) << "its request was cancelled";
    EXPECT_EQ(player->queuedCount(), 32) << "the queued commands are untouched";
    registrant.finishAll();
    // One update starts all 32 waiting sounds, so starting is not spread over several calls.
    player->update(0, 1);
    EXPECT_EQ(service.played.size(), 32u);
    player->clear();  // the listeners go with this body
}

}  // namespace
