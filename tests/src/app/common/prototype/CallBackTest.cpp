// The event queue: order, events posted while draining, deleted callbacks, feedback sounds
// through a sound service double, posting from several threads, and the fatal misuses.
#include "KitFixture.h"

#include <app/common/sound/SoundInterface.h>
#include <app/common/sound/driver/SoundService.h>

#include <atomic>
#include <cstring>
#include <string>
#include <thread>
#include <vector>

namespace vireo::PrototypeMenu::test {
namespace {

using CallBackTest = KitTest;

// Logs slot calls in arrival order so that a test can compare a whole sequence at once. Two fields
// steer the drain from inside: answer is what onKey hands back to the dispatcher, and postOnChange
// makes onChange queue a further event for the same object.
struct Recorder : CallBack {
    std::int32_t onKey(std::int32_t key, std::intptr_t v1, std::intptr_t v2) override {
        calls.push_back({kEventKey, key, v1, v2});
        return answer;
    }
    void onOpen() override { calls.push_back({kEventOpen, 0, 0, 0}); }
    void onChange() override {
        calls.push_back({kEventChange, 0, 0, 0});
        // This runs while the queue is being drained, so the new event joins behind those already
        // waiting. The order test expects the key event before it, and expects it to arrive within
        // the same dispatch call.
        if (postOnChange) postCallBackEvent(this, kEventExtra, 0, 0, 0);
    }
    void onExtra() override { calls.push_back({kEventExtra, 0, 0, 0}); }
    struct Call {
        std::int32_t kind, key;
        std::intptr_t v1, v2;
        // EXPECT_EQ on two vectors of Call needs this comparison.
        bool operator==(const Call& o) const { return kind == o.kind && key == o.key && v1 == o.v1 && v2 == o.v2; }
    };
    std::vector<Call> calls;
    std::int32_t answer = 0;
    bool postOnChange = false;
};

// Open and change are posted with key -1 but expected as zeros, because their slots take no
// arguments and the recorder fills in 0. The key event carries its 7, 40 and 41 through unchanged.
TEST_F(CallBackTest, EventsArriveInOrderWithThoseTheSlotsPost) {
    Recorder r;
    r.postOnChange = true;
    postCallBackEvent(&r, kEventOpen, -1, 0, 0);
    postCallBackEvent(&r, kEventChange, -1, 0, 0);
    postCallBackEvent(&r, kEventKey, 7, 40, 41);
    dispatchCallBackEvents();
    const std::vector<Recorder::Call> expected = {
        {kEventOpen, 0, 0, 0}, {kEventChange, 0, 0, 0}, {kEventKey, 7, 40, 41}, {kEventExtra, 0, 0, 0}};
    EXPECT_EQ(r.calls, expected);
    // The event posted during the drain is counted too, so nothing is left over for a later call.
    EXPECT_EQ(manager_->events.count, 0);
}

TEST_F(CallBackTest, ADeletedCallbackIsNeverCalled) {
    Recorder kept;
    Recorder* gone = new Recorder;
    postCallBackEvent(gone, kEventOpen, -1, 0, 0);
    postCallBackEvent(&kept, kEventOpen, -1, 0, 0);
    postCallBackEvent(gone, kEventChange, -1, 0, 0);
    // Queued events of the object go away here, not at the next drain: three are waiting, two of
    // them for gone, so the count must already be 1 before anything is dispatched.
    EXPECT_EQ(deleteCallBackLocked(gone), 0);
    EXPECT_EQ(manager_->events.count, 1);
    dispatchCallBackEvents();
    EXPECT_EQ(kept.calls.size(), 1u);
}

// Records what the sound layer is asked to play.
class SoundDouble final : public sound::driver::ISoundService {
public:
    void update() override {}
    bool isLoaded(const FixedName&, const FixedName&) override { return true; }
    void play2d(sound::SoundHandle*, const FixedName& group, const FixedName& name, float, std::uint8_t) override {
        // The length is capped at 16 characters, so the read stops there even when a name has no
        // terminator.
        played.push_back(std::string(group.chars, strnlen(group.chars, 16)) + "/" +
                         std::string(name.chars, strnlen(name.chars, 16)));
    }
    void play2dFrom(sound::SoundHandle*, const FixedName&, const FixedName&, float, float, std::uint8_t) override {}
    void play3d(sound::SoundHandle*, const FixedName&, const FixedName&, const float*, float, std::uint8_t, float,
                float) override {}
    void play3dBound(sound::SoundHandle*, const FixedName&, const FixedName&, std::uint32_t, std::uint32_t, const float*,
                     float, std::uint8_t) override {}
    void stop(const FixedName&, const FixedName&, float) override {}
    void stopAll(float) override {}
    bool play3dByKey(const FixedName&, const FixedName&, const FixedName&, const float*, float, std::uint8_t) override {
        return false;
    }
    bool stopByKey(const FixedName&, float) override { return false; }
    bool setVolume(const FixedName&, const FixedName&, float, float) override { return false; }
    float getValue(const FixedName&, const FixedName&) override { return 0.0f; }
    bool pause(const FixedName&, const FixedName&, float) override { return false; }
    bool resume(const FixedName&, const FixedName&, float) override { return false; }
    bool setLevel(const FixedName&, const FixedName&, float) override { return false; }
    bool getStreamProgress(const FixedName&, const FixedName&, std::uint32_t*, std::uint32_t*) override { return false; }
    void stopAllExceptKept(float) override {}
    void selectKeptBank(const FixedName&, const FixedName&) override {}
    void stopEverything(float) override {}
    std::vector<std::string> played;
};

// The number onKey returns selects the sound: 3 plays the move sound and 1 the decide sound, while
// 0, -1 and 7 stay silent.
TEST_F(CallBackTest, OnKeyAnswersPlayTheirFeedbackSound) {
    SoundDouble service;
    sound::SoundInterface sound(nullptr, &service, nullptr);
    sound::SoundInterface::setInstance(&sound);
    struct Case {
        std::int32_t answer;
        std::vector<std::string> played;
    } cases[] = {
        {3, {"resident/se_move"}},
        {1, {"resident/se_decide"}},
        {2, {}},  // the second sound id is empty
        {7, {}},
        {0, {}},
        {-1, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.answer);
        Recorder r;
        r.answer = c.answer;
        // Without this reset the sounds would pile up, and the second case would see se_move as
        // well as se_decide.
        service.played.clear();
        postCallBackEvent(&r, kEventKey, 7, 0, 0);
        dispatchCallBackEvents();
        EXPECT_EQ(service.played, c.played);
    }
    // The instance points at a local of this test, so it is cleared before that object goes out of
    // scope. Otherwise a later dispatch could reach a dead object.
    sound::SoundInterface::setInstance(nullptr);
}

constexpr std::size_t kPerThread = 2000;
struct Counter : CallBack {
    std::int32_t onKey(std::int32_t key, std::intptr_t v1, std::intptr_t) override {
        // The key is the posting thread and v1 its running number, which gives every event its own
        // slot: event 5 of thread 2 lands in 2 * 2000 + 5 = 4005.
        seen[std::size_t(key) * kPerThread + std::size_t(v1)].fetch_add(1);
        return 0;
    }
    std::atomic<int> seen[4 * kPerThread] = {};
};

TEST_F(CallBackTest, FourPostingThreadsDeliverEveryEventOnce) {
    auto* counter = new Counter;
    std::atomic<int> done{0};
    std::vector<std::thread> posters;
    for (int t = 0; t < 4; ++t)
        posters.emplace_back([&, t] {
            for (std::size_t i = 0; i < kPerThread; ++i) postCallBackEvent(counter, kEventKey, t, std::intptr_t(i), 0);
            // Raised only after the thread's last post, so a count of 4 means that all 8000 events
            // have been queued, though not yet that they were delivered.
            done.fetch_add(1);
        });
    // Bounded: the posters finish in well under this many drains.
    for (int round = 0; round < 1000000 && done.load() < 4; ++round) dispatchCallBackEvents();
    for (std::thread& t : posters) t.join();
    // Picks up events posted after the last drain of the loop; with the threads joined, no more
    // can follow.
    dispatchCallBackEvents();
    // A 0 would be a lost event and a 2 one delivered twice.
    for (const auto& s : counter->seen) ASSERT_EQ(s.load(), 1);
    delete counter;
}

TEST_F(CallBackTest, DeletingACallbackFromItsOwnSlotStops) {
    struct SelfDeleting : CallBack {
        std::int32_t onKey(std::int32_t, std::intptr_t, std::intptr_t) override {
            // The object goes away while the dispatcher is still inside its slot. The expected
            // message shows that dispatchLock is held at that point and that deleting a callback
            // asks for it again.
            delete this;
            return 0;
        }
    };
    EXPECT_DEATH(
        {
            postCallBackEvent(new SelfDeleting, kEventKey, 0, 0, 0);
            dispatchCallBackEvents();
        },
        "dispatchLock taken again");
}

// The block holds both the post and the drain, so the test accepts a stop in either. The pattern
// includes the 9, so the message has to name the offending kind.
TEST_F(CallBackTest, AnEventOfAnUnknownKindStops) {
    Recorder r;
    EXPECT_DEATH(
        {
            postCallBackEvent(&r, 9, 0, 0, 0);
            dispatchCallBackEvents();
        },
        "unknown kind 9");
}

}  // namespace
}  // namespace vireo::PrototypeMenu::test
